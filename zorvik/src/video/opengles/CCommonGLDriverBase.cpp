/*
 * Holds the state common to the OpenGL ES drivers as shadow copies and translates engine
 * enumerants to OpenGL ones through the gltables arrays. The single render-state setters compare
 * with the shadow value, flush batched draws, issue the OpenGL call where there is one and then
 * store the new value. setRenderTargetState applies a whole block of such values at once. Viewport
 * and scissor rectangles are kept in engine coordinates beside a mapping key, and bound buffers
 * and textures are cached by slot. An OpenGL call that bypasses these methods leaves the shadow
 * stale, and later setters may then skip a call that is needed.
 */
#include "video/opengles/CCommonGLDriverBase.h"

#include "os.h"
#include "video/IFramebuffer.h"
#include "video/opengles/CTexture.h"
#include "zorvikMemory.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace zorvik::video {

namespace {

// Enumerants that the OpenGL ES 2.0 headers do not carry.
constexpr GLenum GLTextureRectangle = 0x84F5;
constexpr GLenum GLReadWrite = 0x88BA;
constexpr GLenum GLMin = 0x8007;
constexpr GLenum GLMax = 0x8008;

// Maps 0..255 to 0..1, the range OpenGL takes for colours: 255 gives 1.0 and 51 gives 0.2.
f32 channel(u32 byte) { return static_cast<f32>(byte) / 255.0f; }

// The GL drivers that exist now (one in practice).
constexpr u32 MaxLiveDrivers = 8;
// Null marks a free slot. The constructor fills one, the destructor frees it, and isLive searches
// them.
const CCommonGLDriverBase* s_liveDrivers[MaxLiveDrivers] = {};

} // namespace

namespace gltables {

const GLenum IndexType[3] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
// setBlendFunc turns away EBLF_SEPARATE and above before it indexes this table, so the closing 0
// is not sent from there.
const GLenum BlendFactor[EBLF_COUNT] = {GL_ZERO,
                                        GL_ONE,
                                        GL_SRC_COLOR,
                                        GL_ONE_MINUS_SRC_COLOR,
                                        GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_ALPHA,
                                        GL_DST_COLOR,
                                        GL_ONE_MINUS_DST_COLOR,
                                        GL_DST_ALPHA,
                                        GL_ONE_MINUS_DST_ALPHA,
                                        GL_CONSTANT_COLOR,
                                        GL_ONE_MINUS_CONSTANT_COLOR,
                                        GL_CONSTANT_ALPHA,
                                        GL_ONE_MINUS_CONSTANT_ALPHA,
                                        GL_SRC_ALPHA_SATURATE,
                                        0};
// Sized by EBE_SEPARATE, which therefore has no entry itself. setBlendEquation rejects it before
// indexing.
const GLenum BlendEquation[EBE_SEPARATE] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GLMin, GLMax};
const GLenum CullFace[ECULL_COUNT] = {GL_BACK, GL_FRONT, GL_FRONT_AND_BACK};
// The eight entries cover every value of the 3-bit field that setRenderTargetState reads, so that
// lookup needs no range check.
const GLenum CompareFunction[ECMP_SEPARATE] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum TextureType[ETT_COUNT] = {GL_TEXTURE_2D, GL_TEXTURE_3D_OES, GL_TEXTURE_CUBE_MAP, GLTextureRectangle};
// The first two filters ignore mipmaps. The other four name the filter inside a level first and
// the one between levels second.
const GLenum TextureFilter[ETF_COUNT] = {GL_NEAREST,
                                         GL_LINEAR,
                                         GL_NEAREST_MIPMAP_NEAREST,
                                         GL_LINEAR_MIPMAP_NEAREST,
                                         GL_NEAREST_MIPMAP_LINEAR,
                                         GL_LINEAR_MIPMAP_LINEAR};
// Several engine modes share an OpenGL one: indices 0 and 4 repeat, and 1 to 3 clamp to the edge.
const GLenum TextureWrap[ETC_COUNT] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_REPEAT};
const GLenum BufferType[2] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER};
const GLenum BufferUsage[3] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW};
const GLenum PrimitiveType[9] = {GL_POINTS,         GL_LINE_STRIP,   GL_LINE_LOOP,
                                 GL_LINES,          GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
                                 GL_TRIANGLES,      GL_TRIANGLE_STRIP, 0};
const u32 VerticesPerPrimitive[5] = {1, 1, 3, 2, 4};
// Like the comparisons, eight entries for a 3-bit field. The order is clamping increment, wrapping
// increment, clamping decrement, wrapping decrement.
const GLenum StencilOp[ESO_SEPARATE] = {GL_KEEP, GL_ZERO,      GL_REPLACE,     GL_INCR,
                                        GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
const GLenum MapAccess[2] = {GL_WRITE_ONLY_OES, GLReadWrite};
// Indices 4 and 5 have no OpenGL type here, which puts GL_FLOAT at index 6.
const GLenum VertexValueType[EVAVT_COUNT] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, 0, 0, GL_FLOAT};
const GLenum FrontFace[EFF_COUNT] = {GL_CCW, GL_CW};

// One row per vertex attribute in enum order: 1 + 16 + 1 + 2 + 4 + 4 + 1 + 1 = 30 rows, and w is 1
// in each. OpenGL's own initial attribute value is (0, 0, 0, 1). Normals, colours, tangents and
// binormals differ from it, and white leaves whatever a shader multiplies by it unchanged.
const GLfloat DefaultVertexAttribute[EVA_COUNT][4] = {
    {0, 0, 0, 1}, // position
    {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
    {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
    {0, 0, 0, 1}, {0, 0, 0, 1}, // texture coordinates 0..15
    {0, 0, 1, 1},               // normal
    {1, 1, 1, 1}, {1, 1, 1, 1}, // colours
    {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, // tangents
    {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, // binormals
    {0, 0, 0, 1},               // skin weights
    {0, 0, 0, 1}};              // skin indices

} // namespace gltables

CCommonGLDriverBase::CCommonGLDriverBase(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl)
    : IVideoDriver(device, shaderManager), m_gl(gl), m_glDevice(device) {
    // The address of m_gl identifies this driver's dispatch. The destructor compares against the
    // same address.
    setCurrentGLDispatch(&m_gl);
    // Takes the first free slot. With all eight in use the driver stays unlisted and isLive
    // answers false for it.
    for (const CCommonGLDriverBase*& slot : s_liveDrivers) {
        if (!slot) {
            slot = this;
            break;
        }
    }
}

CCommonGLDriverBase::~CCommonGLDriverBase() {
    // Cleared only while it is still this driver's, so a dispatch that another driver has made
    // current since then stays in place.
    if (getCurrentGLDispatch() == &m_gl) setCurrentGLDispatch(nullptr);
    for (const CCommonGLDriverBase*& slot : s_liveDrivers)
        if (slot == this) slot = nullptr;
}

bool CCommonGLDriverBase::isLive(const CCommonGLDriverBase* driver) {
    // Free slots hold null, so without this test a null driver would match one of them.
    if (!driver) return false;
    // Compares addresses and never dereferences the driver, so the question may be asked about one
    // that is already destroyed.
    for (const CCommonGLDriverBase* slot : s_liveDrivers)
        if (slot == driver) return true;
    return false;
}

const core::matrix4& CCommonGLDriverBase::getTransform(E_TRANSFORMATION_STATE state) const {
    // A state out of range falls back to the transform at index 0. The unsigned cast turns
    // negative values into large ones, so one comparison covers both ends.
    return m_transforms[static_cast<u32>(state) < TransformCount ? static_cast<u32>(state) : 0u];
}

void CCommonGLDriverBase::enableCap(GLenum cap, bool on) const {
    // Neither compares nor records anything. Callers do both around it.
    if (on)
        m_gl.Enable(cap);
    else
        m_gl.Disable(cap);
}

// ---------------------------------------------------------------------------------------------
// Value-comparing setters

void CCommonGLDriverBase::setBlendEnable(bool enable) {
    // The early return saves the flush as well as the OpenGL call, so repeated equal settings do
    // not break up a batch.
    if (m_blendEnable == enable) return;
    // Draws collected so far were meant for the old state, so they have to go out before OpenGL
    // sees the new one. The other setters flush at the same point for the same reason.
    flushBatch();
    enableCap(GL_BLEND, enable);
    m_blendEnable = enable;
}

void CCommonGLDriverBase::setBlendColor(SColor color) {
    if (m_blendColor == color) return;
    flushBatch();
    m_gl.BlendColor(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    m_blendColor = color;
}

void CCommonGLDriverBase::setBlendEquation(E_BLEND_EQUATION equation) {
    // The range test protects the table lookup. An equation out of range is ignored and the
    // current one stays.
    if (m_blendEquation == equation || equation >= EBE_SEPARATE) return;
    flushBatch();
    m_gl.BlendEquation(gltables::BlendEquation[equation]);
    m_blendEquation = equation;
}

void CCommonGLDriverBase::getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const {
    source = static_cast<E_BLEND_FACTOR>(m_blendSource);
    destination = static_cast<E_BLEND_FACTOR>(m_blendDestination);
}

void CCommonGLDriverBase::setBlendFunc(E_BLEND_FACTOR source, E_BLEND_FACTOR destination) {
    if (source >= EBLF_SEPARATE || destination >= EBLF_SEPARATE) return;
    // Packs both factors into one number to compare them together. Source 4 (source alpha) and
    // destination 5 (one minus source alpha) give 4 + 5 * 256 = 1284. Two different pairs cannot
    // collide while each factor is below 256.
    if (m_blendSource + m_blendDestination * 256u == source + destination * 256u) return;
    flushBatch();
    m_gl.BlendFunc(gltables::BlendFactor[source], gltables::BlendFactor[destination]);
    m_blendSource = source;
    m_blendDestination = destination;
}

void CCommonGLDriverBase::getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const {
    red = m_colorMask[0] != 0;
    green = m_colorMask[1] != 0;
    blue = m_colorMask[2] != 0;
    alpha = m_colorMask[3] != 0;
}

void CCommonGLDriverBase::setColorMask(bool red, bool green, bool blue, bool alpha) {
    // A bool converts to exactly 0 or 1, which makes the bytewise comparison with the stored mask
    // valid.
    const u8 mask[4] = {red, green, blue, alpha};
    if (std::memcmp(mask, m_colorMask, 4) == 0) return;
    flushBatch();
    m_gl.ColorMask(red, green, blue, alpha);
    std::memcpy(m_colorMask, mask, 4);
}

void CCommonGLDriverBase::setClearColor(SColor color) {
    if (m_clearColor == color) return;
    flushBatch();
    m_gl.ClearColor(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    m_clearColor = color;
}

void CCommonGLDriverBase::setCullEnable(bool enable) {
    if (m_cullEnable == enable) return;
    flushBatch();
    enableCap(GL_CULL_FACE, enable);
    m_cullEnable = enable;
}

void CCommonGLDriverBase::setCullFace(E_CULL_FACE face) {
    if (m_cullFace == face || face >= ECULL_COUNT) return;
    flushBatch();
    m_gl.CullFace(gltables::CullFace[face]);
    m_cullFace = face;
}

void CCommonGLDriverBase::setFrontFace(E_FRONT_FACE face) {
    if (m_frontFace == face || face >= EFF_COUNT) return;
    flushBatch();
    // Mirroring the picture vertically reverses the winding, so on a flipped target 1 - face swaps
    // the two entries: counter-clockwise 0 becomes 1.
    m_gl.FrontFace(gltables::FrontFace[m_flippedTarget ? 1 - face : face]);
    // Stores the requested face, not the swapped one, so that setTargetFlipped can derive the
    // OpenGL value again for either orientation.
    m_frontFace = face;
}

void CCommonGLDriverBase::setDepthTestEnable(bool enable) {
    if (m_depthTestEnable == enable) return;
    flushBatch();
    enableCap(GL_DEPTH_TEST, enable);
    m_depthTestEnable = enable;
}

void CCommonGLDriverBase::setDepthFunc(E_COMPARE_FUNCTION function) {
    if (m_depthFunc == function || function >= ECMP_SEPARATE) return;
    flushBatch();
    m_gl.DepthFunc(gltables::CompareFunction[function]);
    m_depthFunc = function;
}

void CCommonGLDriverBase::setDepthWriteMask(bool enable) {
    if (m_depthWrite == enable) return;
    flushBatch();
    m_gl.DepthMask(enable);
    m_depthWrite = enable;
}

void CCommonGLDriverBase::setClearDepth(f32 depth) {
    if (m_clearDepth == depth) return;
    flushBatch();
    m_gl.ClearDepthf(depth);
    m_clearDepth = depth;
}

void CCommonGLDriverBase::getDepthRange(f32& zNear, f32& zFar) const {
    zNear = m_depthNear;
    zFar = m_depthFar;
}

void CCommonGLDriverBase::setDepthRange(f32 zNear, f32 zFar) {
    if (m_depthNear == zNear && m_depthFar == zFar) return;
    flushBatch();
    m_gl.DepthRangef(zNear, zFar);
    m_depthNear = zNear;
    m_depthFar = zFar;
}

void CCommonGLDriverBase::setDitherEnable(bool enable) {
    if (m_ditherEnable == enable) return;
    flushBatch();
    enableCap(GL_DITHER, enable);
    m_ditherEnable = enable;
}

void CCommonGLDriverBase::setLineWidth(f32 width) {
    if (m_lineWidth == width) return;
    flushBatch();
    m_gl.LineWidth(width);
    m_lineWidth = width;
}

void CCommonGLDriverBase::setPointSize(f32 size) {
    if (m_pointSize == size) return;
    // No OpenGL call follows, here or in the fill and shade mode setters. The flush still comes
    // first, so batched draws go out while the old value is held.
    flushBatch();
    m_pointSize = size;
}

void CCommonGLDriverBase::setFillMode(E_FILL_MODE mode) {
    if (m_fillMode == mode || mode >= EFILL_COUNT) return;
    flushBatch();
    m_fillMode = mode;
}

void CCommonGLDriverBase::setShadeMode(u32 mode) {
    if (m_shadeMode == mode) return;
    flushBatch();
    m_shadeMode = mode;
}

void CCommonGLDriverBase::setPolygonOffsetFillEnable(bool enable) {
    if (m_polygonOffsetFill == enable) return;
    flushBatch();
    enableCap(GL_POLYGON_OFFSET_FILL, enable);
    m_polygonOffsetFill = enable;
}

void CCommonGLDriverBase::getPolygonOffset(f32& factor, f32& units) const {
    factor = m_polygonOffsetFactor;
    units = m_polygonOffsetUnits;
}

void CCommonGLDriverBase::setPolygonOffset(f32 factor, f32 units) {
    if (m_polygonOffsetFactor == factor && m_polygonOffsetUnits == units) return;
    flushBatch();
    m_gl.PolygonOffset(factor, units);
    m_polygonOffsetFactor = factor;
    m_polygonOffsetUnits = units;
}

void CCommonGLDriverBase::setSampleAlphaToCoverageEnable(bool enable) {
    if (m_sampleAlphaToCoverage == enable) return;
    flushBatch();
    enableCap(GL_SAMPLE_ALPHA_TO_COVERAGE, enable);
    m_sampleAlphaToCoverage = enable;
}

void CCommonGLDriverBase::setSampleCoverageEnable(bool enable) {
    if (m_sampleCoverage == enable) return;
    flushBatch();
    enableCap(GL_SAMPLE_COVERAGE, enable);
    m_sampleCoverage = enable;
}

void CCommonGLDriverBase::setSampleCoverageInvert(bool invert) {
    if (m_sampleCoverageInvert == invert) return;
    flushBatch();
    // OpenGL takes value and inversion in one call, so each of the two setters sends the other's
    // stored half along unchanged.
    m_gl.SampleCoverage(m_sampleCoverageValue, invert);
    m_sampleCoverageInvert = invert;
}

void CCommonGLDriverBase::setSampleCoverageValue(f32 value) {
    if (m_sampleCoverageValue == value) return;
    flushBatch();
    m_gl.SampleCoverage(value, m_sampleCoverageInvert);
    m_sampleCoverageValue = value;
}

void CCommonGLDriverBase::setScissorTestEnable(bool enable) {
    if (m_scissorTestEnable == enable) return;
    flushBatch();
    enableCap(GL_SCISSOR_TEST, enable);
    m_scissorTestEnable = enable;
}

void CCommonGLDriverBase::setScissorRect(const core::recti& rect) {
    const s32 mapping = getRectangleMapping();
    // The same rectangle can land on other OpenGL coordinates once the screen mapping or the kind
    // of target changes, so both must match before the call is skipped.
    if (m_scissorRect == rect && m_scissorMapping == mapping) return;
    s32 x, y, w, h;
    // Empty rectangles are allowed here, since a scissor of zero size is valid and clips
    // everything away.
    if (!convertRectangle(rect, x, y, w, h, true, false)) return;
    flushBatch();
    m_gl.Scissor(x, y, w, h);
    m_scissorRect = rect;
    m_scissorMapping = mapping;
}

void CCommonGLDriverBase::setStencilTestEnable(bool enable) {
    if (m_stencilTestEnable == enable) return;
    flushBatch();
    enableCap(GL_STENCIL_TEST, enable);
    m_stencilTestEnable = enable;
}

void CCommonGLDriverBase::setStencilFunc(E_COMPARE_FUNCTION function) {
    if (m_stencilFunc == function || function >= ECMP_SEPARATE) return;
    flushBatch();
    // Function, reference and read mask travel in one OpenGL call. The three setters each replace
    // one part and resend the other two from the shadow values.
    m_gl.StencilFunc(gltables::CompareFunction[function], m_stencilRef, m_stencilReadMask);
    m_stencilFunc = function;
}

void CCommonGLDriverBase::setStencilRef(u8 ref) {
    if (m_stencilRef == ref) return;
    flushBatch();
    m_gl.StencilFunc(gltables::CompareFunction[m_stencilFunc], ref, m_stencilReadMask);
    m_stencilRef = ref;
}

void CCommonGLDriverBase::setStencilFuncMask(u8 mask) {
    if (m_stencilReadMask == mask) return;
    flushBatch();
    m_gl.StencilFunc(gltables::CompareFunction[m_stencilFunc], m_stencilRef, mask);
    m_stencilReadMask = mask;
}

void CCommonGLDriverBase::setStencilFailOp(E_STENCIL_OP op) {
    if (m_stencilFail == op || op >= ESO_SEPARATE) return;
    flushBatch();
    // The three stencil operations are also set together, in the order stencil fail, depth fail,
    // pass.
    m_gl.StencilOp(gltables::StencilOp[op], gltables::StencilOp[m_stencilDepthFail], gltables::StencilOp[m_stencilPass]);
    m_stencilFail = op;
}

void CCommonGLDriverBase::setStencilDepthFailOp(E_STENCIL_OP op) {
    if (m_stencilDepthFail == op || op >= ESO_SEPARATE) return;
    flushBatch();
    m_gl.StencilOp(gltables::StencilOp[m_stencilFail], gltables::StencilOp[op], gltables::StencilOp[m_stencilPass]);
    m_stencilDepthFail = op;
}

void CCommonGLDriverBase::setStencilPassOp(E_STENCIL_OP op) {
    if (m_stencilPass == op || op >= ESO_SEPARATE) return;
    flushBatch();
    m_gl.StencilOp(gltables::StencilOp[m_stencilFail], gltables::StencilOp[m_stencilDepthFail], gltables::StencilOp[op]);
    m_stencilPass = op;
}

void CCommonGLDriverBase::setStencilWriteMask(u8 mask) {
    if (m_stencilWriteMask == mask) return;
    flushBatch();
    m_gl.StencilMask(mask);
    m_stencilWriteMask = mask;
}

void CCommonGLDriverBase::setClearStencil(u8 value) {
    if (m_clearStencil == value) return;
    flushBatch();
    m_gl.ClearStencil(value);
    m_clearStencil = value;
}

// ---------------------------------------------------------------------------------------------
// Render-target state

void CCommonGLDriverBase::getRenderTargetState(SRenderTargetState& out) const {
    // Everything is read from the shadow values, so taking a snapshot needs no OpenGL query and no
    // flush.
    out.StencilRef = m_stencilRef;
    out.StencilReadMask = m_stencilReadMask;
    out.StencilWriteMask = m_stencilWriteMask;
    out.ClearStencil = m_clearStencil;
    // Cleared first because the colour mask loop only ORs bits in.
    out.Bits = 0;
    // One bit per channel, red lowest. With only red and alpha writable this adds binary 1001 at
    // ColorMaskShift.
    for (u32 i = 0; i < 4; ++i)
        if (m_colorMask[i]) out.Bits |= 1u << (SRenderTargetState::ColorMaskShift + i);
    out.setField(SRenderTargetState::StencilFuncShift, 7, m_stencilFunc);
    out.setField(SRenderTargetState::StencilFailShift, 7, m_stencilFail);
    out.setField(SRenderTargetState::StencilDepthFailShift, 7, m_stencilDepthFail);
    out.setField(SRenderTargetState::StencilPassShift, 7, m_stencilPass);
    out.setBit(SRenderTargetState::DitherBit, m_ditherEnable);
    out.setBit(SRenderTargetState::ScissorTestBit, m_scissorTestEnable);
    out.setBit(SRenderTargetState::StencilTestBit, m_stencilTestEnable);
    out.ClearColor = m_clearColor;
    out.ClearDepth = m_clearDepth;
    out.DepthNear = m_depthNear;
    out.DepthFar = m_depthFar;
    // Kept in engine coordinates, so setRenderTargetState can convert it again under the mapping
    // in force at that time.
    out.ScissorRect = m_scissorRect;
}

void CCommonGLDriverBase::setRenderTargetState(const SRenderTargetState& state) {
    // Unlike the single setters this method does not flush. Draws still batched would go out under
    // the new state, so they have to be flushed beforehand.
    const bool scissor = state.getBit(SRenderTargetState::ScissorTestBit);
    if (scissor != (m_scissorTestEnable != 0)) {
        enableCap(GL_SCISSOR_TEST, scissor);
        m_scissorTestEnable = scissor;
    }
    const s32 mapping = getRectangleMapping();
    // The mapping is compared too: an unchanged rectangle must be sent again when the target it is
    // converted for has changed.
    if (state.ScissorRect != m_scissorRect || mapping != m_scissorMapping) {
        s32 x, y, w, h;
        if (convertRectangle(state.ScissorRect, x, y, w, h, true, false)) {
            m_gl.Scissor(x, y, w, h);
            m_scissorRect = state.ScissorRect;
            m_scissorMapping = mapping;
        }
    }

    const bool stencil = state.getBit(SRenderTargetState::StencilTestBit);
    if (stencil != (m_stencilTestEnable != 0)) {
        enableCap(GL_STENCIL_TEST, stencil);
        m_stencilTestEnable = stencil;
    }
    // With the test off, function and operations have no effect and are not sent. Their shadow
    // values are left alone too, so they still match OpenGL and a later call with the test on sees
    // the difference.
    if (m_stencilTestEnable) {
        const u8 func = static_cast<u8>(state.getField(SRenderTargetState::StencilFuncShift, 7));
        // One differing part is enough to send all three, as they share a call.
        if (func != m_stencilFunc || state.StencilRef != m_stencilRef || state.StencilReadMask != m_stencilReadMask) {
            m_gl.StencilFunc(gltables::CompareFunction[func], state.StencilRef, state.StencilReadMask);
            m_stencilFunc = func;
            m_stencilRef = state.StencilRef;
            m_stencilReadMask = state.StencilReadMask;
        }
        const u8 fail = static_cast<u8>(state.getField(SRenderTargetState::StencilFailShift, 7));
        const u8 depthFail = static_cast<u8>(state.getField(SRenderTargetState::StencilDepthFailShift, 7));
        const u8 pass = static_cast<u8>(state.getField(SRenderTargetState::StencilPassShift, 7));
        if (fail != m_stencilFail || depthFail != m_stencilDepthFail || pass != m_stencilPass) {
            m_gl.StencilOp(gltables::StencilOp[fail], gltables::StencilOp[depthFail], gltables::StencilOp[pass]);
            m_stencilFail = fail;
            m_stencilDepthFail = depthFail;
            m_stencilPass = pass;
        }
    }

    u8 mask[4];
    // Masking with 1 yields the same 0 or 1 bytes that setColorMask stores, which the memcmp below
    // relies on.
    for (u32 i = 0; i < 4; ++i) mask[i] = (state.Bits >> (SRenderTargetState::ColorMaskShift + i)) & 1u;
    if (std::memcmp(mask, m_colorMask, 4) != 0) {
        m_gl.ColorMask(mask[0], mask[1], mask[2], mask[3]);
        std::memcpy(m_colorMask, mask, 4);
    }
    if (state.ClearColor != m_clearColor) {
        const SColor& c = state.ClearColor;
        m_gl.ClearColor(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
        m_clearColor = c;
    }
    if (state.ClearDepth != m_clearDepth) {
        m_gl.ClearDepthf(state.ClearDepth);
        m_clearDepth = state.ClearDepth;
    }
    if (state.DepthNear != m_depthNear || state.DepthFar != m_depthFar) {
        m_gl.DepthRangef(state.DepthNear, state.DepthFar);
        m_depthNear = state.DepthNear;
        m_depthFar = state.DepthFar;
    }
    const bool dither = state.getBit(SRenderTargetState::DitherBit);
    if (dither != (m_ditherEnable != 0)) {
        enableCap(GL_DITHER, dither);
        m_ditherEnable = dither;
    }
    // Handled outside the stencil test branch because glClear obeys the stencil write mask even
    // while the test is disabled.
    if (state.StencilWriteMask != m_stencilWriteMask) {
        m_gl.StencilMask(state.StencilWriteMask);
        m_stencilWriteMask = state.StencilWriteMask;
    }
    if (state.ClearStencil != m_clearStencil) {
        m_gl.ClearStencil(state.ClearStencil);
        m_clearStencil = state.ClearStencil;
    }
}

s32 CCommonGLDriverBase::getRectangleMapping() const {
    // Key for cached rectangles. With at most one render target it is the screen mapping serial,
    // with the top bit dropped to keep it non-negative: 0x80000005 becomes 5. With more targets
    // the screen mapping plays no part, so one constant serves.
    return getRenderTargetCount() <= 1 ? static_cast<s32>(getScreenMappingSerial() & 0x7fffffffu) : kTargetMapping;
}

void CCommonGLDriverBase::setViewport(const core::recti& viewport) {
    const s32 mapping = getRectangleMapping();
    if (viewport == m_viewportRect && mapping == m_viewportMapping) return;
    s32 x, y, w, h;
    // An empty viewport is refused, which leaves the previous one in force in OpenGL and in the
    // shadow values.
    if (!convertRectangle(viewport, x, y, w, h, false, false)) return;
    m_gl.Viewport(x, y, w, h);
    // Has to be worked out before m_viewportRect is overwritten, as it compares with the old size.
    const bool resized = w != m_viewportRect.getWidth() || h != m_viewportRect.getHeight();
    m_viewportRect = viewport;
    m_viewportMapping = mapping;
    // The 2D projection scales by the viewport size. A viewport that merely moved keeps its
    // projection.
    if (m_renderMode == ERM_2D && resized) setOrthoProjection2D();
}

// ---------------------------------------------------------------------------------------------
// Extensions

void CCommonGLDriverBase::parseExtensions(const char* extensions) {
    // A null string is treated as an empty list, so the strlen below has something to read.
    if (!extensions) extensions = "";
    const std::size_t length = std::strlen(extensions);
    char* text;
    {
        // The braces end the fallback's scope right after the allocation.
        memory::ScopedProcessBufferFallback fallback(true);
        text = static_cast<char*>(memory::allocProcessBuffer(length + 1));
    }
    // Without the buffer no extension is recorded and every bit keeps its former value.
    if (!text) return;
    // The walk cuts tokens by writing terminators into the text, so it needs a writable copy. The
    // extra byte brings the terminator along.
    std::memcpy(text, extensions, length + 1);
    os::Log::write("Available OpenGL extensions:", 1);

    const char* const* names = getGLExtensionNames();
    char* token = text;
    // The walk also ends the last token when no blank follows it.
    for (char* p = text;; ++p) {
        // Read before the blank or terminator is overwritten. Afterwards the two could not be told
        // apart.
        const bool end = *p == '\0';
        if (*p == ' ' || end) {
            *p = '\0';
            // Two blanks in a row or a trailing blank give an empty token, which is skipped.
            if (*token != '\0') {
                for (u32 i = 0; names[i]; ++i) {
                    // Compares whole tokens, so a name that is merely the beginning of a longer
                    // extension name does not count as a match. The index in the name list is also
                    // the bit number, so that list and the extension enum must keep the same
                    // order.
                    if (std::strcmp(token, names[i]) == 0) {
                        m_extensions.set(i);
                        break;
                    }
                }
                // Logged whether or not the name is known.
                os::Log::writef(1, "\t%s", token);
            }
            if (end) break;
            token = p + 1;
        }
    }
    // Both names are folded into one bit, so code asking for BGRA support tests just the APPLE
    // one. The IMG bit reads as unset afterwards.
    if (m_extensions.test(EGLX_IMG_texture_format_BGRA8888)) {
        m_extensions.reset(EGLX_IMG_texture_format_BGRA8888);
        m_extensions.set(EGLX_APPLE_texture_format_BGRA8888);
    }
    memory::releaseProcessBuffer(text);
}

// ---------------------------------------------------------------------------------------------
// Conventions

bool CCommonGLDriverBase::convertRectangle(const core::recti& rect, s32& x, s32& y, s32& width, s32& height,
                                           bool allowEmpty, bool forceScreen) const {
    s32 w = rect.getWidth();
    s32 h = rect.getHeight();
    // A caller that gets false must not use the output values, as none has been written.
    if (!allowEmpty && (w <= 0 || h <= 0)) return false;
    // With more than one render target the rectangle passes through as it is, without orientation
    // mapping or vertical flip. forceScreen takes the screen path all the same.
    if (getRenderTargetCount() > 1 && !forceScreen) {
        x = rect.UpperLeftCorner.X;
        y = rect.UpperLeftCorner.Y;
        width = w;
        height = h;
        return true;
    }

    const core::recti physical = mapRectToPhysical(rect);
    const IFramebuffer* screen = getScreenRenderTarget();
    s32 referenceHeight = 0;
    if (screen) {
        // An odd orientation is a quarter turn: the screen's width runs along the vertical axis,
        // so it supplies the reference height, and the rectangle's sides change places.
        if (getRenderTargetCount() == 1 && (m_orientation & 1)) {
            referenceHeight = screen->getSize().Width + screen->getMargin().Width;
            std::swap(w, h);
        } else {
            referenceHeight = screen->getSize().Height + screen->getMargin().Height;
        }
    } else if (const IRenderTarget* target = getCurrentRenderTarget()) {
        // Without a screen framebuffer the current target's own height is the reference, with no
        // margin added.
        referenceHeight = target->getSize().Height;
    }
    x = physical.UpperLeftCorner.X;
    // Engine rectangles count y down from the top, OpenGL counts up from the bottom and wants the
    // lower edge. With a reference height of 480, a physical top of 10 and a height of 100, y is
    // 480 - 10 - 100 = 370.
    y = referenceHeight - physical.UpperLeftCorner.Y - h;
    width = w;
    height = h;
    return true;
}

void CCommonGLDriverBase::setOrthoProjection2D() {
    const IRenderTarget* target = getCurrentRenderTarget();
    if (!target) return;
    const f32 w = static_cast<f32>(target->getViewport().getWidth());
    const f32 h = static_cast<f32>(target->getViewport().getHeight());
    // An empty viewport has no projection.
    if (w <= 0.0f || h <= 0.0f) return;
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    f32* p = m.pointer();
    // Maps pixels to clip space, x from -1 to 1 and y from 1 at the top to -1 at the bottom. One
    // pixel is 2 / w wide there, so the 0.75 / w below shifts by 0.375 pixel to the right, and the
    // y term shifts by as much downwards.
    p[0] = 2.0f / w;
    p[5] = -2.0f / h;
    // Together with p[14] this sends z from -1..1 to 0..1, the depth range that convertProjection
    // takes as input. That step turns 0.5 and 0.5 into 1 and 0, which gives z back unchanged.
    p[10] = 0.5f;
    p[12] = 0.75f / w - 1.0f;
    p[13] = 1.0f - 0.75f / h;
    p[14] = 0.5f;
    p[15] = 1.0f;
    m.setDefinitelyIdentityMatrix(false);
    setTransform(ETS_PROJECTION, m);
}

void CCommonGLDriverBase::convertProjection(const core::matrix4& in, core::matrix4& out) const {
    out = in;
    f32* m = out.pointer(); // clears the identity byte
    // Converts depth from 0..1 to OpenGL's -1..1, that is z' = 2z - w. A zero m[11] means w does
    // not depend on z, as in an orthographic projection, so the 1 comes off the constant term
    // m[14].
    if (m[11] == 0.0f) {
        m[14] = 2.0f * m[14] - 1.0f;
        m[10] = 2.0f * m[10];
    } else {
        // Here w is taken to equal z, so the 1 comes off the z factor. For near 1 and far 3, m[10]
        // = 1.5 and m[14] = -1.5 become 2 and -3: depth 1 gives (2 - 3) / 1 = -1 and depth 3 gives
        // (6 - 3) / 3 = 1.
        m[10] = 2.0f * m[10] - 1.0f;
        m[14] = 2.0f * m[14];
    }
    if (m_flippedTarget) {
        // These four elements produce the y output, so negating them mirrors the picture. The
        // reversed winding is made up for in setFrontFace and setTargetFlipped.
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Applied last, to the matrix that already has its depth range and flip adjusted.
    mapOrientedMatrix(out);
}

void CCommonGLDriverBase::drawImageQuad(const core::recti& destination, const core::rectf& texCoords,
                                        const SColor colors[4]) {
    const boost::intrusive_ptr<IBuffer>& buffer = m_immediateBuffers[0];
    const boost::intrusive_ptr<CVertexStreams>& streams = m_immediateStreams[2];
    // Nothing is drawn while the immediate buffer or its streams do not exist.
    if (!buffer || !streams) return;

    const f32 x0 = static_cast<f32>(destination.UpperLeftCorner.X);
    const f32 y0 = static_cast<f32>(destination.UpperLeftCorner.Y);
    const f32 x1 = static_cast<f32>(destination.LowerRightCorner.X);
    const f32 y1 = static_cast<f32>(destination.LowerRightCorner.Y);
    const f32 u0 = texCoords.UpperLeftCorner.X, v0 = texCoords.UpperLeftCorner.Y;
    const f32 u1 = texCoords.LowerRightCorner.X, v1 = texCoords.LowerRightCorner.Y;
    // The member order is the vertex layout in memory: texture coordinates, colour, position. The
    // immediate streams used here have to describe the same layout.
    struct Vertex {
        f32 u, v;
        SColor color;
        f32 x, y, z;
    };
    // 8 bytes of texture coordinates, 4 of colour and 12 of position. Padding or a larger SColor
    // would break the layout, and this stops the build then.
    static_assert(sizeof(Vertex) == 24, "24-byte quad vertices");
    // Without colours the image is drawn as it is.
    static const SColor white[4] = {SColor(255, 255, 255, 255), SColor(255, 255, 255, 255),
                                    SColor(255, 255, 255, 255), SColor(255, 255, 255, 255)};
    if (!colors) colors = white;
    // Strip order is bottom right, top right, bottom left, top left. The colours arrive in another
    // order: 0 top left, 1 bottom left, 2 bottom right, 3 top right.
    const Vertex vertices[4] = {{u1, v1, colors[2], x1, y1, 0.0f},
                                {u1, v0, colors[3], x1, y0, 0.0f},
                                {u0, v1, colors[1], x0, y1, 0.0f},
                                {u0, v0, colors[0], x0, y0, 0.0f}};
    // Copied to a member because the buffer is given the address of this memory, and the local
    // array ends with the call.
    std::memcpy(m_imageQuad, vertices, sizeof(vertices));

    buffer->reset(sizeof(m_imageQuad), m_imageQuad, false);
    streams->setVertexCount(4);
    // No index buffer: four consecutive vertices form the two triangles of the strip.
    drawMeshBuffer(streams, SPrimitiveStream(nullptr, 0, 4, 0, 4, EIT_NONE, EPT_TRIANGLE_STRIP));
}

void CCommonGLDriverBase::setTargetFlipped(bool flipped) {
    if ((m_flippedTarget != 0) == flipped) return;
    // Must be set before the projection is sent again, since convertProjection reads it.
    m_flippedTarget = flipped ? 1 : 0;
    // Sent directly because the requested face has not changed, so setFrontFace would return
    // early.
    m_gl.FrontFace(gltables::FrontFace[flipped ? 1 - m_frontFace : m_frontFace]);
    // A copy, since getTransform returns a reference to the stored matrix, the very one that
    // setTransform is about to replace. The projection is set again because its converted form
    // depends on the flip.
    const core::matrix4 projection = getTransform(ETS_PROJECTION);
    setTransform(ETS_PROJECTION, projection);
}

// ---------------------------------------------------------------------------------------------
// Buffer and texture caches

void CCommonGLDriverBase::bindBuffer(E_BUFFER_TYPE type, GLuint name) {
    // Only vertex and index buffers have a binding slot here. Other types are ignored.
    if (type > EBT_INDEX || m_boundBuffers[type] == name) return;
    m_gl.BindBuffer(gltables::BufferType[type], name);
    m_boundBuffers[type] = name;
}

void CCommonGLDriverBase::forgetBoundBuffer(E_BUFFER_TYPE type, GLuint name) {
    // OpenGL resets the binding to 0 when a bound buffer is deleted, and the cache has to follow.
    // Otherwise a new buffer that gets the same name would look bound already and bindBuffer would
    // skip it.
    if (type <= EBT_INDEX && m_boundBuffers[type] == name) m_boundBuffers[type] = 0;
}

void CCommonGLDriverBase::setActiveTextureUnit(u32 unit) {
    if (unit == m_activeTextureUnit) return;
    m_gl.ActiveTexture(GL_TEXTURE0 + unit);
    m_activeTextureUnit = unit;
}

bool CCommonGLDriverBase::setTexture(u32 unit, ITexture* texture, E_TEXTURE_TYPE type) {
    // False means that the unit or type cannot be used. A null texture on a valid unit is a
    // success and unbinds.
    if (unit >= MaxTextureUnits || unit >= m_textureUnitCount || static_cast<u32>(type) >= ETT_COUNT) return false;
    // OpenGL ES 2.0 has no rectangle textures, and 3D ones only with their extension.
    if (type == ETT_RECTANGLE || (type == ETT_3D && !queryExtension(EGLX_OES_texture_3D))) return false;
    CTexture* glTexture = dynamic_cast<CTexture*>(texture);
    // Anything left to apply; the generated-mipmaps bit alone is not.
    auto dirty = [&] { return (texture->getDirtyBits() & ~static_cast<u16>(ETDB_MIPMAPS_GENERATED)) != 0; };
    // The cache compares texture objects, not OpenGL names, with a separate slot for each type on
    // each unit.
    if (m_boundTextures[type][unit] != texture) {
        m_boundTextures[type][unit] = texture;
        // glBindTexture acts on the active unit, so the unit has to be selected first.
        setActiveTextureUnit(unit);
        if (!texture) {
            // Nothing stays sampled from the unit.
            m_gl.BindTexture(gltables::TextureType[type], 0);
            return true;
        }
        if (glTexture) glTexture->setLastBindFrame(m_frameNumber);
        ++m_textureBindings;
        // A committed texture is bound by its name, and bindImpl follows only when changes are
        // pending. Any other texture goes through its own bind.
        if (texture->hasFlags(ETXF_COMMITTED)) {
            m_gl.BindTexture(gltables::TextureType[type], getTextureGLName(texture));
            if (dirty()) texture->bindImpl(false);
        } else {
            texture->bind(false);
            // Textures of no OpenGL class have no storage to bind.
            if (!glTexture) m_gl.BindTexture(gltables::TextureType[type], 0);
        }
        return true;
    }
    if (!texture) return true;
    // Stamped even without a new binding, so a texture that stays bound over many frames still
    // counts as recently used.
    if (glTexture) glTexture->setLastBindFrame(m_frameNumber);
    if (dirty()) {
        // Texture already in place but with changes pending. OpenGL applies texture updates to the
        // active unit's binding, and another unit may have been selected since.
        setActiveTextureUnit(unit);
        texture->bindImpl(false);
    }
    return true;
}

void CCommonGLDriverBase::bindTextureOnUnit(u32 unit, ITexture* texture, E_TEXTURE_TYPE type, GLuint name) {
    if (unit >= MaxTextureUnits || static_cast<u32>(type) >= ETT_COUNT) return;
    // Selected even when the texture is bound already, so the caller can go on with texture calls
    // that act on this unit.
    setActiveTextureUnit(unit);
    if (m_boundTextures[type][unit] == texture) return;
    m_gl.BindTexture(gltables::TextureType[type], name);
    m_boundTextures[type][unit] = texture;
}

void CCommonGLDriverBase::forgetTexture(const ITexture* texture) {
    if (!texture) return;
    // Touches the cache alone. A stale pointer would make a later texture allocated at the same
    // address look bound, and setTexture would then skip its binding.
    for (auto& units : m_boundTextures)
        for (ITexture*& slot : units)
            if (slot == texture) slot = nullptr;
}

void CCommonGLDriverBase::setUnpackAlignment(u32 alignment) {
    // The alignment is the multiple to which OpenGL rounds each source row. At 4, a row of three
    // RGB pixels with 9 bytes is read as 12, so tightly packed rows like that need 1.
    if (alignment == m_unpackAlignment) return;
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(alignment));
    m_unpackAlignment = alignment;
}

void CCommonGLDriverBase::addRenderBuffer(IRenderBuffer* buffer) {
    if (buffer) m_renderBuffers.push_back(buffer);
}

void CCommonGLDriverBase::removeRenderBuffer(IRenderBuffer* buffer) {
    for (auto it = m_renderBuffers.begin(); it != m_renderBuffers.end(); ++it) {
        if (*it == buffer) {
            m_renderBuffers.erase(it);
            // Leaves at once because erase invalidates the iterator. One entry goes per call, and
            // a buffer that is not listed changes nothing.
            return;
        }
    }
}

void CCommonGLDriverBase::forgetTextureUnits(u32 first) {
    // Clears the cache for units from first upwards without an OpenGL call, so the next texture
    // set on one of them is bound anew.
    for (u32 type = 0; type < ETT_COUNT; ++type)
        for (u32 unit = first; unit < MaxTextureUnits; ++unit) m_boundTextures[type][unit] = nullptr;
}

GLuint CCommonGLDriverBase::getTextureGLName(ITexture* texture) {
    const CTexture* glTexture = dynamic_cast<const CTexture*>(texture);
    // The cast yields null for a null texture and for one of another class. Both give 0, the name
    // that unbinds.
    return glTexture ? glTexture->getGLName() : 0;
}

bool CCommonGLDriverBase::anisotropyWanted() {
    if (!queryExtension(EGLX_EXT_texture_filter_anisotropic)) return false;
    const char* renderer = getGLString(m_gl, GL_RENDERER);
    // Both names belong to software rasterizers, where the extra samples of anisotropic filtering
    // cost processor time. If the renderer string is null, the extension alone decides.
    if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"))) {
        os::Log::write("    Anisotropic filtering off on the software rasterizer ", renderer, 1);
        return false;
    }
    return true;
}

void CCommonGLDriverBase::logDriverInformation(const char* version) {
    os::Log::write("Driver informations:", 1);
    m_driverName = version ? version : "";
    // Adds the prefix where it is missing: "ES 2.0" becomes "OpenGL ES 2.0", and a string that
    // already contains "OpenGL " stays as it is.
    if (!std::strstr(m_driverName.c_str(), "OpenGL ")) {
        core::stringc named("OpenGL ");
        named += m_driverName;
        m_driverName = named;
    }
    os::Log::write("    Driver ", m_driverName.c_str(), 1);
    const char* renderer = getGLString(m_gl, GL_RENDERER);
    const char* vendor = getGLString(m_gl, GL_VENDOR);
    m_rendererName = renderer ? renderer : "";
    // The description is set only when both strings are present, whereas the renderer name falls
    // back to an empty text.
    if (renderer && vendor) {
        os::Log::write("    Renderer ", renderer, 1);
        os::Log::write("    Vendor ", vendor, 1);
        m_driverDescription = vendor;
    }
    // Compares the first 11 characters, the length of the literal, so longer renderer names with
    // this beginning match too.
    if (renderer && std::strncmp(renderer, "PowerVR MBX", 11) == 0 && version) {
        const char* parenthesis = std::strchr(version, '(');
        int build = 0;
        // The number right after the first parenthesis is taken as the build: "(48)" sets the flag
        // and "(49)" does not. Without a parenthesis or a number behind it the flag stays as it
        // was.
        if (parenthesis && std::sscanf(parenthesis + 1, "%d", &build) == 1 && build < 49) m_oldPowerVRMBX = 1;
    }
}

} // namespace zorvik::video
