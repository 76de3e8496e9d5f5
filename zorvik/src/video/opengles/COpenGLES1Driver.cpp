/*
 * Drives the fixed-function pipeline of OpenGL ES 1.1 on top of the 2.0 driver base, turning a
 * pass's shader keys and parameter bindings into GL state. m_fixed mirrors what GL was last told,
 * so many setters compare with it before they call GL. applyPass sends the render state, binds the
 * shader and feeds the first binding group. For each pass drawPrimitives then sends the remaining
 * bindings and matrices, points GL at the vertex streams, draws, and undoes its matrix pushes. The
 * matrix mode rests at MODELVIEW except while texture matrices are pushed for a draw.
 */
#include "video/opengles/COpenGLES1Driver.h"

#include "os.h"
#include "platform/gl/GLContext.h"
#include "video/CFixedGLShaderManager.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CLight.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CVertexAttributeMap.h"
#include "video/IFramebuffer.h"
#include "video/ITexture.h"
#include "video/MaterialParameterValues.h"
#include "video/opengles/CCommonGLBuffer.h"
#include "video/opengles/COpenGLES1SoftGen.h"
#include "zorvikMemory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zorvik::video {

namespace {

// The pass and technique applyPass handled last. Both indices are u8 there, so the start value
// 0xFFFFFFFF equals none of them and the first pass sends its render state.
u32 s_lastAppliedPass = 0xFFFFFFFF;
u32 s_lastAppliedTechnique = 0xFFFFFFFF;

// 1/255, so that byte 255 becomes 1.0 and byte 51 becomes 0.2.
constexpr f32 kByteToFloat = 0.003921569f;

const GLenum kShadeModel[2] = {gles1::FLAT, gles1::SMOOTH};
// Entry 0 is no GL fog mode. Both users test for EFM_NONE before they index the table, so the 0 is
// not meant to reach GL.
const GLenum kFogMode[4] = {0, gles1::LINEAR, gles1::EXP, gles1::EXP2};
const GLenum kHint[3] = {GL_FASTEST, GL_NICEST, GL_DONT_CARE};
const GLenum kEnvMode[6] = {gles1::MODULATE, GL_REPLACE, gles1::DECAL, GL_BLEND, gles1::ADD, gles1::COMBINE};
const GLenum kCombine[8] = {gles1::MODULATE, GL_REPLACE, gles1::ADD, gles1::ADD_SIGNED, gles1::INTERPOLATE,
                            gles1::SUBTRACT, gles1::DOT3_RGB, 0};
const GLenum kSource[4] = {GL_TEXTURE, gles1::CONSTANT, gles1::PREVIOUS, gles1::PRIMARY_COLOR};
const GLenum kOperand[4] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

// A mode of 6 or more gives 0 instead of a read past the end of the table.
GLenum envModeGL(u32 mode) { return mode < 6 ? kEnvMode[mode] : 0; }

void toFloats(SColor c, f32 out[4]) {
    out[0] = c.r * kByteToFloat;
    out[1] = c.g * kByteToFloat;
    out[2] = c.b * kByteToFloat;
    out[3] = c.a * kByteToFloat;
}

bool sameColor(SColor a, SColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A colour value as bytes: color as stored, colorf and float4 x 255 truncated.
SColor colorValue(u32 valueType, const u8* values) {
    if (valueType == ESPVT_COLOR) return loadValue<SColor>(values);
    f32 f[4];
    std::memcpy(f, values, sizeof(f));
    // The product is cut to an integer before it is clamped: 0.5 gives 127, 1.2 gives 306 and then
    // 255, and -0.1 gives -25 and then 0.
    auto b = [](f32 v) { return static_cast<u8>(std::clamp(static_cast<s32>(v * 255.0f), 0, 255)); };
    return SColor(b(f[0]), b(f[1]), b(f[2]), b(f[3]));
}

bool isColorType(u32 t) { return t == ESPVT_COLOR || t == ESPVT_COLORF || t == ESPVT_FLOAT4; }

// An int is converted by value. Any other type is read as a float from its first four bytes, so a
// float4 yields its first component.
f32 floatValue(u32 valueType, const u8* values) {
    if (valueType == ESPVT_INT) return static_cast<f32>(loadValue<s32>(values));
    return loadValue<f32>(values);
}

// Callback for clearMissingExtensions, with the driver passed as user. The position of a name in
// the null-terminated name table is its E_GL_EXTENSION value, so the table and the enumeration
// must keep the same order. A name that is not in the table counts as unsupported.
bool hasExtensionBit(const char* name, void* user) {
    const CCommonGLDriverBase* driver = static_cast<const CCommonGLDriverBase*>(user);
    const char* const* names = getGLExtensionNames();
    for (u32 i = 0; names[i]; ++i)
        if (std::strcmp(names[i], name) == 0) return driver->queryExtension(static_cast<E_GL_EXTENSION>(i));
    return false;
}

// The result is 0 for a null buffer and for a buffer that is not a CCommonGLBuffer, because the
// dynamic_cast gives null in both cases. Callers read 0 as "no buffer object, use client memory".
GLuint glNameOf(IBuffer* buffer) {
    const CCommonGLBuffer* gl = dynamic_cast<const CCommonGLBuffer*>(buffer);
    return gl ? gl->getGLName() : 0;
}

// With a buffer object bound, base is null and the result is the bare byte offset, which GL
// expects in place of a pointer. With client memory it is a real address. Adding as integers
// avoids pointer arithmetic on null.
const void* offsetPointer(const u8* base, std::size_t offset) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + offset);
}

// Requires a non-null context in user; loadDispatch passes no callback at all when it has no
// context.
void* contextProcAddress(const char* name, void* user) {
    return static_cast<platform::gl::IGLContext*>(user)->getProcAddress(name);
}

// A stream OpenGL can draw from: a buffer object, or client data.
const SVertexStream* usableStream(const CVertexStreams& streams, const u8* map, u32 attribute) {
    // The map gives a stream index per attribute. NoStream and an index past the stream count are
    // both treated as absent, since a map may be paired with streams that have fewer entries.
    const u8 index = map[attribute];
    if (index == CVertexAttributeMap::NoStream || index >= streams.getStreamCount()) return nullptr;
    const SVertexStream* s = &streams.getStreams()[index];
    IBuffer* b = s->Buffer.get();
    if (!b || s->ValueType >= EVAVT_COUNT) return nullptr;
    // Without a buffer object the vertices have to come from client memory, so a client-only or
    // unnamed buffer that holds no data cannot be drawn from.
    if ((b->isClientOnly() || !glNameOf(b)) && !b->getData()) return nullptr;
    return s;
}

// What an array-fed unit reads: the next texture coordinate (k counts them), or the normal when
// its coordinates are generated from normals.
u32 arrayUnitAttribute(u32 texGen, u32& k) {
    // k advances only for units that read real coordinates. Units with generators none, normal,
    // none thus get EVA_TEXCOORD0, EVA_NORMAL and EVA_TEXCOORD0 + 1. setupDrawTransforms and
    // setupClientArrays both walk the array units in the same order with k starting at 0, and must
    // keep doing so, or a unit's matrix would belong to another stream than its pointer.
    if (texGen != ETGM_NONE) return EVA_NORMAL;
    return EVA_TEXCOORD0 + k++;
}

// The product a * b cut down to its upper 3x3 part. Normals must not be moved by the translation
// in elements 12 to 14, and the bottom row is reset so that the result stays affine. An operand
// flagged as identity saves the multiplication.
core::matrix4 multiplyRotation(const core::matrix4& a, const core::matrix4& b) {
    core::matrix4 r(core::matrix4::EM4CONST_NOTHING);
    if (a.getDefinitelyIdentityMatrix()) r = b;
    else if (b.getDefinitelyIdentityMatrix()) r = a;
    else r.setProduct(a, b);
    r[3] = r[7] = r[11] = 0.0f;
    r[12] = r[13] = r[14] = 0.0f;
    r[15] = 1.0f;
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

COpenGLES1DriverBase::COpenGLES1DriverBase(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl,
                                           const SGLES1Dispatch& gl1)
    : COpenGLES2DriverBase(device, shaderManager, gl), m_gl1(gl1) {}

COpenGLES1DriverBase::~COpenGLES1DriverBase() = default;

// Returns false when fixed-function entry points are missing or the context is 2.0 or later;
// create then drops the driver. The order matters: extensions are parsed before the features that
// query them, and the features are set before the format table and the default state are built.
bool COpenGLES1DriverBase::init(const core::dimension2di& screenSize) {
    m_screenSize = screenSize;
    if (!m_gl1.complete()) {
        os::Log::write("OpenGL|ES driver init", "fixed-function entry points missing", 3);
        return false;
    }

    const char* version = getGLString(m_gl, GL_VERSION);
    const char* digits = version ? version : "";
    // Skips a textual prefix up to the first ASCII digit, so "OpenGL ES-CM 1.1" is parsed from
    // "1.1".
    while (*digits && !(static_cast<unsigned char>(*digits) < 0x80 && std::isdigit(static_cast<unsigned char>(*digits))))
        ++digits;
    unsigned major = 0, minor = 0;
    // The version becomes major * 100 + minor: "1.1" gives 101 and "2.0" gives 200, which is above
    // 199 and refused. A string without digits leaves 0, which passes with the warning.
    if (std::sscanf(digits, "%u.%u", &major, &minor) >= 1) major *= 100;
    m_glVersion = major + minor;
    if (m_glVersion >= 101)
        os::Log::write("    OpenGL|ES driver version is 1.1 or better.", 1);
    else
        os::Log::write("    Warning: OpenGL|ES driver version is not 1.1 or better.", 2);
    if (m_glVersion > 199) return false;

    parseExtensions(getGLString(m_gl, GL_EXTENSIONS));
    // Runs after parseExtensions because its callback answers from the parsed extension bits.
    clearMissingExtensions(m_gl, &hasExtensionBit, this);
    const bool filterAnisotropic = anisotropyWanted();
    if (filterAnisotropic) {
        GLfloat anisotropy = 0.0f;
        m_gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        m_maxAnisotropy = anisotropy;
    }
    GLint units = 0;
    m_gl.GetIntegerv(gles1::MAX_TEXTURE_UNITS, &units);
    // The count bounds the loops over m_fixed.TexEnv, so it is clamped to MaxTextureUnits however
    // many units GL reports. A negative answer becomes 0.
    m_textureUnitCount = static_cast<u32>(std::clamp<GLint>(units, 0, MaxTextureUnits));
    GLint stencilBits = 0;
    m_gl.GetIntegerv(GL_STENCIL_BITS, &stencilBits);

    m_features.reset();
    // The base's 2D texture bit goes with the reset; without it no texture could be added.
    m_features.set(EDF_TEXTURE_2D);
    m_features.set(EDF_TEXTURE);
    if (m_textureUnitCount >= 2) m_features.set(EDF_MULTITEXTURE);
    if (queryExtension(EGLX_ARB_framebuffer_object) || queryExtension(EGLX_EXT_framebuffer_object) ||
        queryExtension(EGLX_OES_framebuffer_object)) {
        m_features.set(EDF_MIPMAP_GENERATION);
        m_features.set(EDF_RENDER_TARGETS);
    }
    const bool stencilExt =
        queryExtension(EGLX_OES_stencil1) || queryExtension(EGLX_OES_stencil4) || queryExtension(EGLX_OES_stencil8);
    // A stencil buffer counts as present when the screen already has stencil bits, or when render
    // targets exist and one of the stencil formats can be attached to them.
    m_features.set(EDF_STENCIL_BUFFER, (queryFeature(EDF_RENDER_TARGETS) && stencilExt) || stencilBits > 0);
    m_features.set(EDF_TEXTURE_NON_SQUARE);
    if (queryExtension(EGLX_ARB_texture_non_power_of_two) || queryExtension(EGLX_OES_texture_npot) ||
        queryExtension(EGLX_APPLE_texture_2D_limited_npot))
        m_features.set(EDF_TEXTURE_NPOT);
    if (queryExtension(EGLX_EXT_texture3D) || queryExtension(EGLX_OES_texture_3D)) m_features.set(EDF_TEXTURE_3D);
    if (queryExtension(EGLX_OES_texture_cube_map)) m_features.set(EDF_TEXTURE_CUBE);
    if (queryExtension(EGLX_ARB_texture_rectangle) || queryExtension(EGLX_NV_texture_rectangle))
        m_features.set(EDF_TEXTURE_RECT);
    if (filterAnisotropic) m_features.set(EDF_TEXTURE_ANISOTROPY);
    if (queryExtension(EGLX_OES_blend_subtract) || queryExtension(EGLX_EXT_blend_minmax))
        m_features.set(EDF_BLEND_EQUATION);
    if (queryExtension(EGLX_OES_blend_func_separate)) {
        // Separate blend factors are offered when there is no blend equation to keep in step, or
        // when the equation can be separate too. With a shared equation only, the feature stays
        // off and the log says so.
        if (!queryFeature(EDF_BLEND_EQUATION) || queryExtension(EGLX_OES_blend_equation_separate))
            m_features.set(EDF_BLEND_SEPARATE);
        else
            os::Log::write("OpenGL|ES driver init", "separate blend func without separate blend equation not supported",
                           3);
    }
    m_features.set(EDF_TEXTURE_COMMIT_BY_DRAW);
    // Without the extension there is no blend equation entry point at all.
    if (!queryFeature(EDF_BLEND_EQUATION)) m_gl.BlendEquation = nullptr;

    m_maxColorAttachments = 1;
    fillFormatTable();
    {
        SGLFormatInfo& stencil = m_formats[EPF_STENCIL8];
        const bool s8 = queryExtension(EGLX_OES_stencil8), s4 = queryExtension(EGLX_OES_stencil4),
                   s1 = queryExtension(EGLX_OES_stencil1);
        // Picks the deepest stencil format available: with 4 and 1 bit supported but not 8,
        // stencil render targets use EPF_STENCIL4. Render buffers are given a format for 8 bits
        // only.
        stencil.RenderTargetFormat = s8 ? EPF_STENCIL8 : (s4 ? EPF_STENCIL4 : (s1 ? EPF_STENCIL1 : EPF_UNKNOWN));
        stencil.RenderBufferFormat = s8 ? gles1::STENCIL_INDEX8 : 0;
    }

    logDriverInformation(version);

    GLint lights = 0;
    m_gl.GetIntegerv(gles1::MAX_LIGHTS, &lights);
    const u16 hardwareLights = static_cast<u16>(std::max<GLint>(lights, 0));
    initGlobalParameters(hardwareLights, std::min<u32>(hardwareLights, 8), static_cast<u32>(std::max<GLint>(stencilBits, 0)));

    // The false makes the pointer adopt the reference that comes with the new target instead of
    // adding a second one, which would keep the target alive after its last user.
    boost::intrusive_ptr<IRenderTarget> screen(createScreenRenderTarget(screenSize, 0), false);
    pushRenderTarget(screen);

    // GL assumes rows aligned to 4 bytes. With 1, a 3 pixel wide row of 3-byte pixels is read as 9
    // bytes and not 12. m_unpackAlignment records the value sent.
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_unpackAlignment = 1;
    // Has to come before restoreState, which loops over the clip planes counted here.
    initFixedFunctionDefaults();

    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_boundBuffers[EBT_VERTEX]);
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_boundBuffers[EBT_INDEX]);
    restoreState();
    clearBuffers(ECB_COLOR);
    initImmediateBuffers();
    return true;
}

void COpenGLES1DriverBase::initFixedFunctionDefaults() {
    f32* ambient = m_fixed.LightModelAmbient;
    // The scene ambient starts at zero. GL is called only when the cached value differs from it,
    // and cache and GL are set together.
    if (std::any_of(ambient, ambient + 4, [](f32 v) { return std::fabs(v) > 1e-6f; })) {
        std::fill(ambient, ambient + 4, 0.0f);
        m_gl1.LightModelfv(gles1::LIGHT_MODEL_AMBIENT, ambient);
    }
    m_gl.Hint(gles1::PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // All three bits are set so that the first draw loads both the modelview and the projection
    // matrix.
    m_transformDirty = ETD_VIEW | ETD_WORLD | ETD_PROJECTION;
    m_renderMode = ERM_3D;
    // The position array is switched on once here. setupClientArrays keeps its bit in every mask
    // and no other code here turns it off, so a draw sets just the pointer.
    m_gl1.EnableClientState(gles1::VERTEX_ARRAY);
    m_enabledAttributes |= ECA_POSITION;
    // Establishes the resting matrix mode. setupDrawTransforms loads the modelview without
    // selecting a mode, so code that switches to another matrix has to switch back.
    m_gl1.MatrixMode(gles1::MODELVIEW);
    GLint planes = 0;
    m_gl.GetIntegerv(gles1::MAX_CLIP_PLANES, &planes);
    m_maxUserClipPlanes = static_cast<u32>(std::clamp<GLint>(planes, 0, 6));
    const GLfloat attenuation[3] = {0.0f, 0.0f, 10.01f};
    m_gl1.PointParameterfv(gles1::POINT_DISTANCE_ATTENUATION, attenuation);
    m_gl1.PointParameterf(gles1::POINT_FADE_THRESHOLD_SIZE, 60.0f);
    // Bit u means that unit u's texture matrix is known to be the identity. Starting with no bit
    // set costs at most one LoadIdentity per unit and assumes nothing about the context.
    m_identityTextureMatrices = 0;
}

// ---------------------------------------------------------------------------------------------
// State

void COpenGLES1DriverBase::setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) {
    switch (state) {
    case ETS_VIEW:
        // The flush must come before the store, so that primitives batched so far are drawn with
        // the old view. The projection follows the same order, while a new world matrix only marks
        // its bit.
        flushBatch();
        m_transforms[ETS_VIEW] = matrix;
        m_transformDirty |= ETD_VIEW;
        break;
    case ETS_WORLD:
        m_transforms[ETS_WORLD] = matrix;
        m_transformDirty |= ETD_WORLD;
        break;
    case ETS_PROJECTION:
        flushBatch();
        m_transforms[ETS_PROJECTION] = matrix;
        m_transformDirty |= ETD_PROJECTION;
        break;
    default: break;
    }
}

void COpenGLES1DriverBase::setBlendEquation(E_BLEND_EQUATION equation) {
    // The first test also protects the entry point, which is null without the feature. The last
    // keeps EBE_SEPARATE and higher values from indexing the GL table.
    if (!queryFeature(EDF_BLEND_EQUATION) || equation == m_blendEquation || equation >= EBE_SEPARATE) return;
    flushBatch();
    m_gl.BlendEquation(gltables::BlendEquation[equation]);
    m_blendEquation = equation;
}

void COpenGLES1DriverBase::setPointSize(f32 size) {
    if (size == m_pointSize) return;
    // Batched points still belong to the old size, so they are drawn before it changes.
    flushBatch();
    m_gl1.PointSize(size);
    m_pointSize = size;
}

// Sends the cached state to GL without comparing, for use when GL may not match the cache. The
// cache is read and not changed, apart from the texture bindings, which are forgotten. Values used
// as table indices are masked or clamped first.
void COpenGLES1DriverBase::restoreState() {
    const SGLES1Dispatch& g = m_gl1;
    enableCap(gles1::LIGHTING, m_fixed.LightingEnable);
    // Enabled lights form a prefix: with a count of 2, lights 0 and 1 are switched on and the rest
    // off. bindFixedGLShader relies on this when it switches only the difference between two
    // counts.
    for (u32 i = 0; i < m_hardwareLightCount; ++i) enableCap(gles1::LIGHT0 + i, i < m_fixed.EnabledLightCount);
    g.LightModelfv(gles1::LIGHT_MODEL_AMBIENT, m_fixed.LightModelAmbient);
    g.LightModelf(gles1::LIGHT_MODEL_TWO_SIDE, m_fixed.TwoSidedLighting ? 1.0f : 0.0f);
    enableCap(gles1::NORMALIZE, m_fixed.NormalizeEnable);
    enableCap(gles1::COLOR_MATERIAL, m_fixed.ColorMaterialEnable);
    g.ShadeModel(kShadeModel[m_fixed.ShadeModel & 1]);
    enableCap(gles1::FOG, m_fixed.FogEnable);
    if (m_fixed.FogMode != EFM_NONE) g.Fogf(gles1::FOG_MODE, static_cast<f32>(kFogMode[m_fixed.FogMode & 3]));
    m_gl.Hint(gles1::FOG_HINT, kHint[std::min<u32>(m_fixed.FogHint, 2)]);
    g.Fogf(gles1::FOG_START, m_fixed.FogStart);
    g.Fogf(gles1::FOG_END, m_fixed.FogEnd);
    g.Fogf(gles1::FOG_DENSITY, m_fixed.FogDensity);

    // The texture bindings are forgotten, so the next setTexture on a unit cannot be skipped
    // because of a stale record.
    forgetTextureUnits(0);
    for (u32 u = 0; u < m_textureUnitCount; ++u) {
        setActiveTextureUnit(u);
        enableCap(GL_TEXTURE_2D, u < m_fixed.ActiveTextureUnitCount);
        const SFixedGLTexEnv& e = m_fixed.TexEnv[u];
        g.TexEnvi(gles1::TEXTURE_ENV, gles1::TEXTURE_ENV_MODE, static_cast<GLint>(envModeGL(e.Mode)));
        g.TexEnvi(gles1::TEXTURE_ENV, gles1::COMBINE_RGB, static_cast<GLint>(kCombine[e.getRGBCombineMode()]));
        g.TexEnvi(gles1::TEXTURE_ENV, gles1::COMBINE_ALPHA, static_cast<GLint>(kCombine[e.getAlphaCombineMode()]));
        for (u32 a = 0; a < 3; ++a) {
            g.TexEnvi(gles1::TEXTURE_ENV, gles1::SRC0_RGB + a, static_cast<GLint>(kSource[e.getRGBSource(a)]));
            g.TexEnvi(gles1::TEXTURE_ENV, gles1::SRC0_ALPHA + a, static_cast<GLint>(kSource[e.getAlphaSource(a)]));
            g.TexEnvi(gles1::TEXTURE_ENV, gles1::OPERAND0_RGB + a, static_cast<GLint>(kOperand[e.getRGBOperand(a)]));
            g.TexEnvi(gles1::TEXTURE_ENV, gles1::OPERAND0_ALPHA + a,
                      static_cast<GLint>(kOperand[e.getAlphaOperand(a)]));
        }
        g.TexEnvf(gles1::TEXTURE_ENV, gles1::RGB_SCALE, e.RGBScale);
        g.TexEnvf(gles1::TEXTURE_ENV, gles1::ALPHA_SCALE, e.AlphaScale);
    }
    for (u32 p = 0; p < m_maxUserClipPlanes; ++p) enableCap(gles1::CLIP_PLANE0 + p, m_fixed.ClipPlaneEnable[p]);
    enableCap(gles1::ALPHA_TEST, m_fixed.AlphaTestEnable);
    g.AlphaFunc(gltables::CompareFunction[std::min<u32>(m_fixed.AlphaFunc, ECMP_SEPARATE - 1)], m_fixed.AlphaRef);

    // The render state, as the 2.0 driver sends it, and the point size.
    resendRenderState();
    g.PointSize(m_pointSize);
}

// Works on a copy because three fields need special handling here. The blend colour comes from the
// driver and not from the pass, the point size is a fixed-function call, and an unsupported blend
// equation is replaced by the cached one, so that the base is handed no change of equation.
void COpenGLES1DriverBase::applyRenderState1(const SRenderState& state) {
    SRenderState adjusted = state;
    adjusted.BlendColor = m_blendColor;
    if (state.getBlendEnable() && state.getBlendEquation() != EBE_ADD && !queryFeature(EDF_BLEND_EQUATION)) {
        os::Log::write("Blend equation not supported", "ignoring", 3);
    }
    if (!queryFeature(EDF_BLEND_EQUATION)) adjusted.setBlendEquation(static_cast<E_BLEND_EQUATION>(m_blendEquation));
    if (state.PointSize != m_pointSize) {
        m_gl1.PointSize(state.PointSize);
        m_pointSize = state.PointSize;
    }
    applyRenderState(adjusted);
}

bool COpenGLES1DriverBase::setTexture(u32 unit, ITexture* texture, E_TEXTURE_TYPE type) {
    // Read before the base call, which replaces the binding; afterwards the comparison could no
    // longer tell whether the texture is new on this unit.
    ITexture* previous = getBoundTexture(type, unit);
    const bool result = COpenGLES2DriverBase::setTexture(unit, texture, type);
    // The unit's bias follows each texture bound onto it, onto an empty or forgotten unit too.
    if (texture && previous != texture && unit < 4 && queryExtension(EGLX_EXT_texture_lod_bias) &&
        texture->getLODBias() != m_fixed.TextureLODBias[unit]) {
        // The bias is state of the texture unit and not of the texture, hence the cache per unit.
        // If unit 0 holds 0 and a texture with -1 is bound, -1 is sent; a following texture that
        // also has -1 sends nothing.
        setActiveTextureUnit(unit);
        m_gl1.TexEnvf(gles1::TEXTURE_FILTER_CONTROL, gles1::TEXTURE_LOD_BIAS, texture->getLODBias());
        m_fixed.TextureLODBias[unit] = texture->getLODBias();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Passes and fixed-function shaders

void COpenGLES1DriverBase::applyMaterialPass() { applyPass(0); }

void COpenGLES1DriverBase::applyPass(u8 passIndex) {
    CMaterial* material = m_currentMaterial;
    if (!material) return;
    CMaterialRenderer* renderer = material->getRenderer();
    const u8 technique = getDrawTechnique(material, m_currentTechnique);
    const SMaterialTechnique* t = renderer->getTechnique(technique);
    SRenderPass* pass = renderer->getPass(technique, passIndex);
    if (!t || !pass) return;
    // The render state may be skipped only if the same pass and technique of the same renderer
    // were applied last and nothing in the state changed. A technique with several passes always
    // resends it, because its other passes have overwritten the state in between.
    if (!m_committedMaterial || m_committedMaterial->getRenderer() != renderer || t->PassCount > 1 ||
        pass->StateChanged || passIndex != s_lastAppliedPass || technique != s_lastAppliedTechnique) {
        applyRenderState1(pass->RenderState);
        pass->StateChanged = 0;
    }
    s_lastAppliedPass = passIndex;
    s_lastAppliedTechnique = technique;

    // A shader of another class becomes null here. bindFixedGLShader then clears the current
    // shader, and drawPrimitives leaves the pass out.
    FixedGLShader* shader = dynamic_cast<FixedGLShader*>(pass->Shader.get());
    if (shader != m_currentShader) bindFixedGLShader(shader);
    // The shader is bound first because applyBinding looks at its keys and at the colour
    // generation mode that binding sets. This group is sent on each call, even when the render
    // state was skipped.
    if (shader) applyParameterBindings(shader, material, pass->Bindings, pass->FirstGroupSize);
}

void COpenGLES1DriverBase::applyMaterialRenderState(CMaterialRenderer* renderer) {
    if (!renderer) return;
    u8 technique = m_currentTechnique;
    // A technique override that is unset or unknown to this renderer falls back to the current
    // material's own technique, or to 0 without a material.
    if (technique == NoTechnique || !renderer->getTechnique(technique))
        technique = m_currentMaterial ? m_currentMaterial->getTechnique() : 0;
    SRenderPass* pass = renderer->getPass(technique, 0);
    if (!pass) return;
    applyRenderState1(pass->RenderState);
    pass->StateChanged = 0;
}

void COpenGLES1DriverBase::setColorMaterial(bool enable) {
    if (enable == (m_fixed.ColorMaterialEnable != 0)) return;
    if (enable) {
        m_gl.Enable(gles1::COLOR_MATERIAL);
    } else {
        // While colour material is on, GL overwrites the ambient and diffuse material with the
        // vertex colour. When it goes off, GL no longer holds what the cache says, so both colours
        // are sent again here; otherwise sendColor would skip them as unchanged.
        m_gl.Disable(gles1::COLOR_MATERIAL);
        f32 c[4];
        toFloats(m_fixed.MaterialAmbient, c);
        m_gl1.Materialfv(GL_FRONT_AND_BACK, gles1::AMBIENT, c);
        toFloats(m_fixed.MaterialDiffuse, c);
        m_gl1.Materialfv(GL_FRONT_AND_BACK, gles1::DIFFUSE, c);
    }
    m_fixed.ColorMaterialEnable = enable;
}

// Selects the unit for the coordinate array calls. GL keeps it apart from the unit chosen by
// setActiveTextureUnit, so one cannot stand in for the other.
void COpenGLES1DriverBase::setClientActiveTexture(u32 unit) {
    if (m_fixed.ClientActiveTextureUnit == unit) return;
    m_gl1.ClientActiveTexture(GL_TEXTURE0 + unit);
    m_fixed.ClientActiveTextureUnit = unit;
}

// Moves GL from the bound shader's state to the new one by sending differences. Vertex and
// fragment keys are compared by address, so shaders that share a key block skip that half
// entirely. Null only clears the current shader and leaves the GL state and its cache as they are.
void COpenGLES1DriverBase::bindFixedGLShader(FixedGLShader* shader) {
    FixedGLShader* bound = dynamic_cast<FixedGLShader*>(m_currentShader);
    const SGLES1Dispatch& g = m_gl1;
    if (!shader) {
        m_currentShader = nullptr;
        return;
    }
    const SFixedGLVertexAttributes* vertex = shader->getVertexAttributeKey();
    if (vertex && (!bound || bound->getVertexAttributeKey() != vertex)) {
        const SFixedGLVertexAttributes w = *vertex;
        const u32 lights = w.getLightCount();
        if (lights == 0) {
            // Without lights only the master switch goes off. The single lights keep their enable
            // state and EnabledLightCount keeps its value, so the next lit shader can still work
            // from the difference.
            if (m_fixed.LightingEnable) m_gl.Disable(gles1::LIGHTING);
            m_fixed.LightingEnable = 0;
        } else {
            if (!m_fixed.LightingEnable) m_gl.Enable(gles1::LIGHTING);
            m_fixed.LightingEnable = 1;
            // At most one of the two loops runs. Going from 3 lights to 1 disables lights 1 and 2;
            // going from 2 to 4 enables lights 2 and 3.
            for (u32 i = lights; i < m_fixed.EnabledLightCount; ++i) m_gl.Disable(gles1::LIGHT0 + i);
            for (u32 i = m_fixed.EnabledLightCount; i < lights; ++i) m_gl.Enable(gles1::LIGHT0 + i);
            m_fixed.EnabledLightCount = static_cast<u8>(lights);
            if (w.getLightModelTwoSideEnable() != (m_fixed.TwoSidedLighting != 0)) {
                g.LightModelf(gles1::LIGHT_MODEL_TWO_SIDE, w.getLightModelTwoSideEnable() ? 1.0f : 0.0f);
                m_fixed.TwoSidedLighting = w.getLightModelTwoSideEnable();
            }
            setColorMaterial(w.getColorMaterialEnable());
        }
        if (w.getNormalizeEnable() != (m_fixed.NormalizeEnable != 0)) {
            enableCap(gles1::NORMALIZE, w.getNormalizeEnable());
            m_fixed.NormalizeEnable = w.getNormalizeEnable();
        }
        if (w.getShadeModel() != m_fixed.ShadeModel) {
            g.ShadeModel(kShadeModel[w.getShadeModel() & 1]);
            m_fixed.ShadeModel = w.getShadeModel();
        }
        const u32 fog = w.getFogMode();
        auto sendHint = [&] {
            if (w.getFogHint() != m_fixed.FogHint) {
                m_gl.Hint(gles1::FOG_HINT, kHint[std::min<u32>(w.getFogHint(), 2)]);
                m_fixed.FogHint = w.getFogHint();
            }
        };
        if (fog == m_fixed.FogMode) {
            // The hint is sent only for shaders that use fog. With fog off the cache keeps the old
            // hint, so a later fog shader still sees the difference.
            if (fog != EFM_NONE) sendHint();
        } else if (fog == EFM_NONE) {
            m_gl.Disable(gles1::FOG);
            m_fixed.FogEnable = 0;
        } else {
            if (!m_fixed.FogEnable) m_gl.Enable(gles1::FOG);
            m_fixed.FogEnable = 1;
            g.Fogf(gles1::FOG_MODE, static_cast<f32>(kFogMode[fog]));
            sendHint();
        }
        m_fixed.FogMode = fog;
        bool textureMode = false;
        for (u32 u = 0; u < 4; ++u) {
            m_fixed.TexGen[u] = w.getTexGenMode(u);
            // Units with a coordinate generator start from an identity texture matrix, so that a
            // matrix left by an earlier shader does not distort the generated coordinates. Units
            // already known to be identity are skipped.
            if (m_fixed.TexGen[u] != ETGM_NONE && !(m_identityTextureMatrices & (1u << u))) {
                if (!textureMode) g.MatrixMode(gles1::TEXTURE_MATRIX_MODE);
                textureMode = true;
                setActiveTextureUnit(u);
                g.LoadIdentity();
                m_identityTextureMatrices |= static_cast<u8>(1u << u);
            }
        }
        if (textureMode) g.MatrixMode(gles1::MODELVIEW);
        m_fixed.ColorGenMode = w.getColorGenMode();
        // Light and constant colour belonged to the previous shader. They are reset here and
        // filled again by the bindings applied after this call; until then the constant is opaque
        // black.
        m_fixed.ColorGenLight = nullptr;
        m_fixed.ColorGenConstantColor = SColor(0, 0, 0, 255);
    }

    const SFixedGLFragmentAttributes* fragment = shader->getFragmentAttributeKey();
    if (fragment && (!bound || bound->getFragmentAttributeKey() != fragment)) {
        // The block holds four unit records; larger counts are cut to the units that exist.
        const u32 n = std::min<u32>(fragment->getUsedUnitCount(), m_textureUnitCount);
        const u32 c = m_fixed.ActiveTextureUnitCount;
        // Used units also form a prefix. With 1 unit active before and 3 now, units 1 and 2 get
        // texturing enabled here; in the other direction the loop further down disables them.
        for (u32 u = 0; u < n; ++u) {
            const SFixedGLTexEnv& e = fragment->Units[u];
            SFixedGLTexEnv& cached = m_fixed.TexEnv[u];
            setActiveTextureUnit(u);
            if (u >= c) m_gl.Enable(GL_TEXTURE_2D);
            if (std::memcmp(&e, &cached, sizeof(e)) == 0) continue;
            if (e.Mode != cached.Mode) {
                g.TexEnvi(gles1::TEXTURE_ENV, gles1::TEXTURE_ENV_MODE, static_cast<GLint>(envModeGL(e.Mode)));
                cached.Mode = e.Mode;
                refreshDerivedFlags(cached);
            }
            // The combiner settings matter to GL only in combine mode. Leaving them unsent keeps
            // the cached ones equal to what GL holds, so a later combine unit still sends the
            // right differences.
            if (e.Mode != ETEM_COMBINE) continue;
            // Sends one combiner value and stores it in the cached record through set. Combine
            // modes and sources also refresh the record's derived flags; operands do not.
            auto sendEnv = [&](GLenum pname, u32 now, u32 then, GLenum value, auto set, bool refresh) {
                if (now == then) return;
                g.TexEnvi(gles1::TEXTURE_ENV, pname, static_cast<GLint>(value));
                set(now);
                if (refresh) refreshDerivedFlags(cached);
            };
            sendEnv(gles1::COMBINE_RGB, e.getRGBCombineMode(), cached.getRGBCombineMode(), kCombine[e.getRGBCombineMode()],
                    [&](u32 v) { cached.setRGBCombineMode(v); }, true);
            sendEnv(gles1::COMBINE_ALPHA, e.getAlphaCombineMode(), cached.getAlphaCombineMode(),
                    kCombine[e.getAlphaCombineMode()], [&](u32 v) { cached.setAlphaCombineMode(v); }, true);
            for (u32 a = 0; a < 3; ++a) {
                sendEnv(gles1::OPERAND0_RGB + a, e.getRGBOperand(a), cached.getRGBOperand(a), kOperand[e.getRGBOperand(a)],
                        [&](u32 v) { cached.setRGBOperand(a, v); }, false);
                sendEnv(gles1::OPERAND0_ALPHA + a, e.getAlphaOperand(a), cached.getAlphaOperand(a),
                        kOperand[e.getAlphaOperand(a)], [&](u32 v) { cached.setAlphaOperand(a, v); }, false);
                sendEnv(gles1::SRC0_RGB + a, e.getRGBSource(a), cached.getRGBSource(a), kSource[e.getRGBSource(a)],
                        [&](u32 v) { cached.setRGBSource(a, v); }, true);
                sendEnv(gles1::SRC0_ALPHA + a, e.getAlphaSource(a), cached.getAlphaSource(a), kSource[e.getAlphaSource(a)],
                        [&](u32 v) { cached.setAlphaSource(a, v); }, true);
            }
            if (e.RGBScale != cached.RGBScale) {
                g.TexEnvf(gles1::TEXTURE_ENV, gles1::RGB_SCALE, e.RGBScale);
                cached.RGBScale = e.RGBScale;
            }
            if (e.AlphaScale != cached.AlphaScale) {
                g.TexEnvf(gles1::TEXTURE_ENV, gles1::ALPHA_SCALE, e.AlphaScale);
                cached.AlphaScale = e.AlphaScale;
            }
        }
        for (u32 u = n; u < c; ++u) {
            setActiveTextureUnit(u);
            m_gl.Disable(GL_TEXTURE_2D);
        }
        m_fixed.ActiveTextureUnitCount = n;
        if (fragment->getAlphaTestEnable() != (m_fixed.AlphaTestEnable != 0)) {
            enableCap(gles1::ALPHA_TEST, fragment->getAlphaTestEnable());
            m_fixed.AlphaTestEnable = fragment->getAlphaTestEnable();
        }
        // The planes switched on are packed from 0. If the key has bits 0 and 2 set, GL planes 0
        // and 1 end up enabled.
        u32 enabled = 0;
        for (u32 p = 0; p < m_maxUserClipPlanes; ++p) {
            if (!fragment->getClipPlaneEnable(p)) continue;
            if (!m_fixed.ClipPlaneEnable[enabled]) {
                m_gl.Enable(gles1::CLIP_PLANE0 + enabled);
                m_fixed.ClipPlaneEnable[enabled] = 1;
            }
            ++enabled;
        }
        // Walks from the last plane down to the first unused one. The decrement inside the test
        // keeps the unsigned index from wrapping when enabled is 0.
        for (u32 j = m_maxUserClipPlanes; j-- > enabled;) {
            if (m_fixed.ClipPlaneEnable[j]) {
                m_gl.Disable(gles1::CLIP_PLANE0 + j);
                m_fixed.ClipPlaneEnable[j] = 0;
            }
        }
    }

    if (bound) {
        // Only arrays the old shader read, the new one does not, and GL still has on. Bit 2 << u
        // is the coordinate array of unit u, so 0x1E covers units 0 to 3. The position array is
        // left alone.
        const u32 off = bound->getClientArrayMask() & ~shader->getClientArrayMask() & m_enabledAttributes;
        for (u32 u = 0; u < 4; ++u) {
            if (!(off & (2u << u))) continue;
            setClientActiveTexture(u);
            g.DisableClientState(gles1::TEXTURE_COORD_ARRAY);
        }
        if (off & ECA_NORMAL) g.DisableClientState(gles1::NORMAL_ARRAY);
        if (off & ECA_COLOR) g.DisableClientState(gles1::COLOR_ARRAY);
        m_enabledAttributes &= ~(off & (0x1Eu | ECA_NORMAL | ECA_COLOR));
    }
    m_currentShader = shader;
}

// ---------------------------------------------------------------------------------------------
// Parameters

void COpenGLES1DriverBase::sendColor(GLenum pname, SColor color, SColor& cached) {
    if (sameColor(color, cached)) return;
    f32 c[4];
    toFloats(color, c);
    m_gl1.Materialfv(GL_FRONT_AND_BACK, pname, c);
    cached = color;
}

// Sends one value by the semantic of the material or global parameter, while target names the slot
// through its SubID. A value type that does not fit a semantic is ignored in the cases that test
// for it. textureMode is shared across a run of bindings: it turns true when GL is switched to
// texture matrices, and the caller must then return to MODELVIEW.
void COpenGLES1DriverBase::applyBinding(const SShaderParameter& target, u32 semantic, u32 valueType, const u8* values,
                                        bool& textureMode) {
    const SGLES1Dispatch& g = m_gl1;
    const u32 sub = target.SubID;
    switch (semantic) {
    case ESPT_TEXTURE: {
        if (valueType < ESPVT_SAMPLER2D || valueType > ESPVT_SAMPLERRECT || sub >= MaxTextureUnits) return;
        // Relies on sampler value types and texture types being listed in the same order:
        // ESPVT_SAMPLER2D maps to type 0, the next sampler to type 1.
        const E_TEXTURE_TYPE type = static_cast<E_TEXTURE_TYPE>(valueType - ESPVT_SAMPLER2D);
        boost::intrusive_ptr<ITexture> texture(loadTexture(values));
        // The second argument tells a texture that failed its upload from one that was not given.
        // It is computed before the assignment replaces the pointer.
        if (!texture || texture->hasFlags(ETXF_COMMIT_FAILED)) texture = getFallbackTexture(type, texture != nullptr);
        setTexture(sub, texture.get(), type);
        return;
    }
    case ESPT_TEXTURE_MATRIX: {
        if (sub >= 4 || valueType != ESPVT_FLOAT4X4) return;
        const core::matrix4* chunk = loadMatrixChunk(values);
        // A missing matrix chunk stands for the identity. If the unit is already known to hold it,
        // nothing is sent, not even the switch of unit and mode.
        const bool identity = !chunk || readMatrixChunk(chunk).getDefinitelyIdentityMatrix();
        if (identity && (m_identityTextureMatrices & (1u << sub))) return;
        setActiveTextureUnit(sub);
        if (!textureMode) g.MatrixMode(gles1::TEXTURE_MATRIX_MODE);
        textureMode = true;
        if (identity) {
            g.LoadIdentity();
            m_identityTextureMatrices |= static_cast<u8>(1u << sub);
        } else {
            const core::matrix4& m = readMatrixChunk(chunk);
            // The engine keeps a 2D offset in the third column, but GL multiplies (s, t, 0, 1),
            // which picks offsets up from the fourth. Elements 8 and 9 therefore move to 12 and
            // 13: with m[8] = 0.25 and no scaling or rotation, s = 0.5 becomes 0.75.
            const GLfloat gl[16] = {m[0], m[1], 0, 0, m[4], m[5], 0, 0, 0, 0, 1, 0, m[8], m[9], 0, 1};
            g.LoadMatrixf(gl);
            m_identityTextureMatrices &= static_cast<u8>(~(1u << sub));
        }
        return;
    }
    case ESPT_TEXTURE_ENV_COLOR: {
        if (sub >= 4 || !isColorType(valueType)) return;
        setActiveTextureUnit(sub);
        const SColor c = colorValue(valueType, values);
        if (sameColor(c, m_fixed.TexEnvColor[sub])) return;
        f32 f[4];
        toFloats(c, f);
        g.TexEnvfv(gles1::TEXTURE_ENV, gles1::TEXTURE_ENV_COLOR, f);
        m_fixed.TexEnvColor[sub] = c;
        return;
    }
    case ESPT_AMBIENT_COLOR:
        if (isColorType(valueType)) sendColor(gles1::AMBIENT, colorValue(valueType, values), m_fixed.MaterialAmbient);
        return;
    case ESPT_DIFFUSE_COLOR: {
        if (!isColorType(valueType)) return;
        const SColor c = colorValue(valueType, values);
        const FixedGLShader* shader = dynamic_cast<const FixedGLShader*>(m_currentShader);
        const SFixedGLVertexAttributes* w = shader ? shader->getVertexAttributeKey() : nullptr;
        // Diffuse is a material colour only when lights are on and vertex colours do not replace
        // it. Otherwise it becomes the constant vertex colour, which setupClientArrays sends when
        // a shader wants colours and the mesh has none.
        if (w && w->getLightCount() > 0 && !w->getColorMaterialEnable())
            sendColor(gles1::DIFFUSE, c, m_fixed.MaterialDiffuse);
        else
            m_fixed.ConstantVertexColor = c;
        return;
    }
    case ESPT_SPECULAR_COLOR:
        if (isColorType(valueType)) sendColor(gles1::SPECULAR, colorValue(valueType, values), m_fixed.MaterialSpecular);
        return;
    case ESPT_EMISSION_COLOR:
        if (isColorType(valueType)) sendColor(gles1::EMISSION, colorValue(valueType, values), m_fixed.MaterialEmission);
        return;
    case ESPT_SHININESS: {
        const f32 v = floatValue(valueType, values);
        if (v == m_fixed.MaterialShininess) return;
        g.Materialf(GL_FRONT_AND_BACK, gles1::SHININESS, v);
        m_fixed.MaterialShininess = v;
        return;
    }
    case ESPT_ALPHA_REF: {
        const FixedGLShader* shader = dynamic_cast<const FixedGLShader*>(m_currentShader);
        // GL takes function and reference in one call, but they come from different places: the
        // function from the shader's fragment key, the reference from the parameter. A change of
        // either one sends both.
        const u32 func = shader && shader->getFragmentAttributeKey() ? shader->getFragmentAttributeKey()->getAlphaFunc()
                                                                      : m_fixed.AlphaFunc;
        const f32 ref = floatValue(valueType, values);
        if (ref == m_fixed.AlphaRef && func == m_fixed.AlphaFunc) return;
        g.AlphaFunc(gltables::CompareFunction[std::min<u32>(func, ECMP_SEPARATE - 1)], ref);
        m_fixed.AlphaRef = ref;
        m_fixed.AlphaFunc = func;
        return;
    }
    case ESPT_COLORGEN_CONSTANT_COLOR:
        if (isColorType(valueType)) m_fixed.ColorGenConstantColor = colorValue(valueType, values);
        return;
    case ESPT_LIGHT: {
        if (valueType != ESPVT_LIGHT) return;
        const CLight* light = loadLight(values);
        // With colour generation the light feeds the vertex colours computed in setupClientArrays,
        // so it is only remembered. Otherwise target.Semantic selects which part of the light goes
        // to GL light number sub.
        if (m_fixed.ColorGenMode != ECGM_NONE)
            m_fixed.ColorGenLight = light;
        else
            setLightParameter(sub, light, target.Semantic);
        return;
    }
    case ESPT_SCENE_AMBIENT_LIGHT: {
        f32 v[4];
        if (valueType == ESPVT_COLOR)
            toFloats(loadValue<SColor>(values), v);
        else if (valueType == ESPVT_COLORF || valueType == ESPVT_FLOAT4)
            std::memcpy(v, values, sizeof(v));
        else
            return;
        bool differs = false;
        // Ambient is compared with a tolerance of 1e-6 per component, so rounding noise does not
        // cause a call.
        for (u32 i = 0; i < 4; ++i) differs |= std::fabs(v[i] - m_fixed.LightModelAmbient[i]) > 1e-6f;
        if (!differs) return;
        g.LightModelfv(gles1::LIGHT_MODEL_AMBIENT, v);
        std::memcpy(m_fixed.LightModelAmbient, v, sizeof(v));
        return;
    }
    case ESPT_FOG_DENSITY: {
        const f32 v = floatValue(valueType, values);
        if (v == m_fixed.FogDensity) return;
        g.Fogf(gles1::FOG_DENSITY, v);
        m_fixed.FogDensity = v;
        return;
    }
    case ESPT_FOG_START_END: {
        // A float4 is accepted too; its first two components are start and end, and the rest is
        // ignored.
        if (valueType != ESPVT_FLOAT2 && valueType != ESPVT_FLOAT4) return;
        f32 v[2];
        std::memcpy(v, values, sizeof(v));
        if (v[0] != m_fixed.FogStart) {
            g.Fogf(gles1::FOG_START, v[0]);
            m_fixed.FogStart = v[0];
        }
        if (v[1] != m_fixed.FogEnd) {
            g.Fogf(gles1::FOG_END, v[1]);
            m_fixed.FogEnd = v[1];
        }
        return;
    }
    case ESPT_FOG_COLOR: {
        if (!isColorType(valueType)) return;
        const SColor c = colorValue(valueType, values);
        if (sameColor(c, m_fixed.FogColor)) return;
        f32 f[4];
        toFloats(c, f);
        g.Fogfv(gles1::FOG_COLOR, f);
        m_fixed.FogColor = c;
        return;
    }
    case ESPT_CLIP_PLANE: {
        if (valueType != ESPVT_FLOAT4 || sub >= 6) return;
        f32 v[4];
        std::memcpy(v, values, sizeof(v));
        // Sent without comparing, because GL transforms the plane with the modelview matrix
        // current at this call. The same numbers can mean another plane after a camera move.
        g.ClipPlanef(gles1::CLIP_PLANE0 + sub, v);
        return;
    }
    default: return;
    }
}

void COpenGLES1DriverBase::applyParameterBindings(FixedGLShader* shader, const CMaterial* material, const u32* bindings,
                                                  u32 count) {
    if (!shader || !material || !bindings) return;
    const CMaterialRenderer* renderer = material->getRenderer();
    if (!renderer) return;
    bool textureMode = false;
    for (u32 b = 0; b < count; ++b) {
        const u32 word = bindings[b];
        // A binding word holds the material parameter in its high half and the shader parameter in
        // its low 15 bits; bit 15 is masked off. 0x00030002 and 0x00038002 both feed shader
        // parameter 2 from material parameter 3.
        const u16 parameterIndex = static_cast<u16>(word >> 16);
        const SShaderParameter* target = shader->getParameter(0, static_cast<u16>(word & 0x7FFF));
        const SMaterialParameterDesc* desc = renderer->getParameterDesc(parameterIndex);
        const u8* values = material->getParameterValues(parameterIndex);
        // A binding whose target, description or value is missing is skipped on its own, so the
        // ones after it still apply.
        if (!target || !desc || !values || desc->getElementCount() == 0) continue;
        applyBinding(*target, desc->Semantic, desc->ValueType, values, textureMode);
    }
    // Switching back once after the loop spares a mode change per texture matrix when several
    // follow each other.
    if (textureMode) m_gl1.MatrixMode(gles1::MODELVIEW);
}

void COpenGLES1DriverBase::applyGlobalParameterBindings(FixedGLShader* shader,
                                                        const CGlobalMaterialParameterManager* globals,
                                                        const u32* bindings, u32 count) {
    if (!shader || !globals || !bindings) return;
    bool textureMode = false;
    for (u32 b = 0; b < count; ++b) {
        const u32 word = bindings[b];
        const u16 id = static_cast<u16>(word >> 16);
        const SShaderParameter* target = shader->getParameter(0, static_cast<u16>(word & 0x7FFF));
        const CGlobalMaterialParameterManager::SParameter& desc = globals->getParameterDesc(id);
        const u8* values = globals->getValuePointer(id);
        // An id without a global parameter is recognised by the type ESPVT_NONE, because its
        // description is returned by reference and cannot be null.
        if (!target || desc.ValueType == ESPVT_NONE || !values || desc.ArraySize == 0) continue;
        applyBinding(*target, desc.Semantic, desc.ValueType, values, textureMode);
    }
    if (textureMode) m_gl1.MatrixMode(gles1::MODELVIEW);
}

// Sends one property of a light, chosen by subtype, to GL light index. Single floats are compared
// with the cache. Position and direction are sent each time, because GL transforms them with the
// modelview matrix current at the call; prepareDraw loads the bare view matrix for that purpose.
void COpenGLES1DriverBase::setLightParameter(u32 index, const CLight* light, u32 subtype) {
    if (!light || index >= 8) return;
    const SGLES1Dispatch& g = m_gl1;
    SFixedGLLightCache& c = m_fixed.Lights[index];
    const GLenum id = gles1::LIGHT0 + index;
    const core::matrix4& t = light->getTransformation();
    auto setFloat = [&](GLenum pname, f32 v, f32& cached) {
        if (v == cached) return;
        g.Lightf(id, pname, v);
        cached = v;
    };
    auto sendColor4 = [&](GLenum pname, const SColorf& colour, f32* cached) {
        const f32 v[4] = {colour.r, colour.g, colour.b, colour.a};
        std::memcpy(cached, v, sizeof(v));
        g.Lightfv(id, pname, cached);
    };
    switch (subtype) {
    case ESPT_LIGHT_POSITION: {
        const bool directional = light->Type == ELT_DIRECTIONAL;
        // GL tells the light types apart by w. With 0 the vector is a direction, taken from the
        // third column of the light's matrix; with 1 it is a point, taken from the translation in
        // the fourth.
        const f32 v[4] = {directional ? t[8] : t[12], directional ? t[9] : t[13], directional ? t[10] : t[14],
                          directional ? 0.0f : 1.0f};
        std::memcpy(c.Position, v, sizeof(v));
        g.Lightfv(id, gles1::POSITION, c.Position);
        return;
    }
    case ESPT_LIGHT_DIRECTION:
        c.SpotDirection[0] = t[8];
        c.SpotDirection[1] = t[9];
        c.SpotDirection[2] = t[10];
        g.Lightfv(id, gles1::SPOT_DIRECTION, c.SpotDirection);
        return;
    case ESPT_LIGHT_ATTENUATION:
        setFloat(gles1::CONSTANT_ATTENUATION, light->Attenuation.X, c.ConstantAttenuation);
        setFloat(gles1::LINEAR_ATTENUATION, light->Attenuation.Y, c.LinearAttenuation);
        setFloat(gles1::QUADRATIC_ATTENUATION, light->Attenuation.Z, c.QuadraticAttenuation);
        return;
    case ESPT_LIGHT_AMBIENT_COLOR: sendColor4(gles1::AMBIENT, light->AmbientColor, c.Ambient); return;
    case ESPT_LIGHT_DIFFUSE_COLOR: sendColor4(gles1::DIFFUSE, light->DiffuseColor, c.Diffuse); return;
    case ESPT_LIGHT_SPECULAR_COLOR: sendColor4(gles1::SPECULAR, light->SpecularColor, c.Specular); return;
    case ESPT_LIGHT_SPOT_EXPONENT:
        // Lights other than spots get exponent 0 and, below, cutoff 180, which GL defines as even
        // light in all directions. Sending them matters because the slot may have held a spot
        // light before.
        setFloat(gles1::SPOT_EXPONENT, light->Type == ELT_SPOT ? light->Falloff : 0.0f, c.SpotExponent);
        return;
    case ESPT_LIGHT_SPOT_CUTOFF:
        setFloat(gles1::SPOT_CUTOFF, light->Type == ELT_SPOT ? light->OuterCone : 180.0f, c.SpotCutoff);
        return;
    default: return;
    }
}

// ---------------------------------------------------------------------------------------------
// Draws

bool COpenGLES1DriverBase::drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams,
                                          const SPrimitiveStream& primitives) {
    const u8* elementBase = nullptr;
    // When beginDraw reports true, the matrices in GL can no longer be relied on, so all of them
    // are reloaded for this draw.
    if (beginDraw(primitives, elementBase)) m_transformDirty = ETD_VIEW | ETD_WORLD | ETD_PROJECTION;

    CMaterial* material = m_currentMaterial;
    // Drawable means no index buffer at all, indices in a buffer object, or indices in client
    // memory with a base address from beginDraw.
    const bool indexUsable = !primitives.IndexBuffer || glNameOf(primitives.IndexBuffer.get()) || elementBase;
    if (material && streams && indexUsable) {
        CMaterialRenderer* renderer = material->getRenderer();
        const u8 technique = getDrawTechnique(material, m_currentTechnique);
        const SMaterialTechnique* t = renderer->getTechnique(technique);
        const u32 passCount = t ? t->PassCount : 0;
        for (u32 p = 0; p < passCount; ++p) {
            u8 builtMap[EVA_COUNT];
            const u8* map = passAttributeTable(*streams, p, builtMap);
            // Pass 0 is not applied in this loop, so it must be current before the loop starts;
            // later passes replace its state here.
            if (p > 0) applyPass(static_cast<u8>(p));
            SRenderPass* pass = renderer->getPass(technique, static_cast<u8>(p));
            if (!pass || !dynamic_cast<FixedGLShader*>(m_currentShader)) continue;
            // Positions are read from client memory or a buffer without further checks.
            if (!usableStream(*streams, map, EVA_POSITION)) continue;
            SDrawRecord record;
            // The order is fixed. The bindings sent by prepareDraw set the colours and the light
            // that setupClientArrays uses. Generated arrays stay in the record until GL has read
            // them in drawElements, and only then does restoreDrawTransforms release them.
            record.PushMask = prepareDraw(*pass, material, *streams, map);
            setupClientArrays(*streams, map, primitives, record);
            drawElements(primitives, elementBase);
            restoreDrawTransforms(record);
        }
    }
    m_internalFlags &= ~static_cast<u32>(EDIF_DRAWING_MESH_BUFFER);
    // The result is true even when passes were skipped or nothing could be drawn.
    return true;
}

u32 COpenGLES1DriverBase::prepareDraw(const SRenderPass& pass, const CMaterial* material, const CVertexStreams& streams,
                                      const u8* map) {
    FixedGLShader* shader = static_cast<FixedGLShader*>(m_currentShader);
    const SFixedGLVertexAttributes* w = shader->getVertexAttributeKey();
    if (w && w->getLightCount() > 0) {
        // GL moves light positions to eye space with the modelview of the moment, so the view
        // alone must be loaded while the bindings are sent. With the world matrix included, lights
        // would move with each object. Marking the world dirty makes setupDrawTransforms load the
        // full product afterwards.
        m_gl1.LoadMatrixf(m_transforms[ETS_VIEW].pointer());
        m_transformDirty |= ETD_WORLD;
    }
    // OpenGL leaves out the stage of a unit without a complete texture. A unit that reads no
    // texture but combines an environment colour the pass feeds as one (its parameter still of
    // that semantic: a binding that re-typed it has a record of its own) gets a complete texture
    // so that its stage runs; others are left out as before.
    if (const SFixedGLFragmentAttributes* fragment = shader->getFragmentAttributeKey()) {
        const u32 n = std::min<u32>(fragment->getUsedUnitCount(), m_textureUnitCount);
        for (u32 u = 0; u < n; ++u) {
            const SFixedGLTexEnv& unit = fragment->Units[u];
            if (unit.readsTexture() || !unit.readsConstant()) continue;
            bool fed = false;
            for (u16 i = 0; i < shader->getParameterCount(0) && !fed; ++i) {
                const SShaderParameter* p = shader->getParameter(0, i);
                fed = p->Semantic == ESPT_TEXTURE_ENV_COLOR && p->SubID == u;
            }
            if (!fed) continue;
            if (boost::intrusive_ptr<ITexture> filler = getFallbackTexture(ETT_2D, false))
                setTexture(u, filler.get(), ETT_2D);
        }
    }
    if (pass.Bindings) {
        // The binding array holds three runs in a row: the first group, already sent by applyPass,
        // then the second group, then the globals. With sizes 4, 3 and 2, the second group starts
        // at 4 and the globals at 7.
        const u32* second = pass.Bindings + pass.FirstGroupSize;
        applyParameterBindings(shader, material, second, pass.SecondGroupSize);
        applyGlobalParameterBindings(shader, getGlobalMaterialParameterManager(), second + pass.SecondGroupSize,
                                     pass.GlobalGroupSize);
    }
    // Comes after the bindings, because they may load texture matrices. Loaded later, such a
    // matrix would replace the pushed product and lose the de-quantisation.
    return setupDrawTransforms(streams, map);
}

// Loads the dirty matrices and stacks the corrections this draw needs. The returned mask records
// the pushes for restoreDrawTransforms: bit 0 for the modelview, bit 1 + u for the texture matrix
// of unit u.
u32 COpenGLES1DriverBase::setupDrawTransforms(const CVertexStreams& streams, const u8* map) {
    const SGLES1Dispatch& g = m_gl1;
    const core::matrix4& view = m_transforms[ETS_VIEW];
    const core::matrix4& world = m_transforms[ETS_WORLD];
    if (m_transformDirty & (ETD_VIEW | ETD_WORLD)) {
        if (world.getDefinitelyIdentityMatrix()) {
            g.LoadMatrixf(view.pointer());
        } else if (view.getDefinitelyIdentityMatrix()) {
            g.LoadMatrixf(world.pointer());
        } else {
            core::matrix4 modelView(core::matrix4::EM4CONST_NOTHING);
            // View times world, so that a vertex passes through the world matrix first. The two
            // branches before it save the product when one factor is flagged as identity.
            modelView.setProduct(view, world);
            g.LoadMatrixf(modelView.pointer());
        }
        m_transformDirty &= static_cast<u16>(~(ETD_VIEW | ETD_WORLD));
    }
    if (m_transformDirty & ETD_PROJECTION) {
        core::matrix4 projection(core::matrix4::EM4CONST_NOTHING);
        convertProjection(m_transforms[ETS_PROJECTION], projection);
        g.MatrixMode(gles1::PROJECTION);
        g.LoadMatrixf(projection.pointer());
        g.MatrixMode(gles1::MODELVIEW);
        m_transformDirty &= static_cast<u16>(~ETD_PROJECTION);
    }

    u32 mask = 0;
    const SVertexDequantization* blocks = streams.getDequantizationBlocks();
    // Multiplies scale and offset onto the right of the current matrix, so they act on the raw
    // vertex first. With scale 0.01 and offset -5, a stored 1000 becomes 5 before any other
    // transform.
    auto dequantize = [&](const SVertexDequantization& b) {
        core::matrix4 m;
        m[0] = b.Scale[0];
        m[5] = b.Scale[1];
        m[10] = b.Scale[2];
        m[12] = b.Offset[0];
        m[13] = b.Offset[1];
        m[14] = b.Offset[2];
        m[15] = 1.0f;
        g.MultMatrixf(m.pointer());
    };
    if (streams.getFlags() & EVSF_QUANTIZED_POSITION) {
        // The push keeps the plain modelview underneath. After the pop, the next pass can use it
        // as it is, although its dirty bits are already clear.
        g.PushMatrix();
        dequantize(blocks[0]);
        mask |= 1;
    }

    const FixedGLShader* shader = static_cast<const FixedGLShader*>(m_currentShader);
    bool textureMode = false;
    u32 k = 0;
    for (const u8* it = shader->getArrayUnitsBegin(); it != shader->getArrayUnitsEnd(); ++it) {
        const u32 u = *it;
        if (u >= 4) continue;
        const u32 attribute = arrayUnitAttribute(m_fixed.TexGen[u], k);
        if (attribute >= EVA_COUNT) continue;
        const u8 index = map[attribute];
        if (index == CVertexAttributeMap::NoStream || index >= streams.getStreamCount()) continue;
        const SVertexStream& s = streams.getStreams()[index];
        const u32 c = s.Attribute;
        // Block 0 belongs to the positions and block c to texture coordinate attribute c, whose
        // quantisation is flagged by bit 2 + c. The attribute is read from the stream itself,
        // since the map may lead to a stream of another attribute.
        if (c >= EVA_TEXCOORD0 && c <= streams.getTexCoordBlockCount() && (streams.getFlags() & (1u << (2 + c)))) {
            if (!textureMode) g.MatrixMode(gles1::TEXTURE_MATRIX_MODE);
            textureMode = true;
            setActiveTextureUnit(u);
            g.PushMatrix();
            dequantize(blocks[c]);
            mask |= 2u << u;
            continue;
        }
        if (c != EVA_NORMAL) continue;
        if (!textureMode) g.MatrixMode(gles1::TEXTURE_MATRIX_MODE);
        textureMode = true;
        // Turns normals into coordinates: rotated to view space, x becomes 0.5x + 0.5 and y
        // becomes -0.5y + 0.5. A normal facing along z lands in the middle at (0.5, 0.5), and one
        // pointing up at (0.5, 0).
        core::matrix4 r = multiplyRotation(view, world);
        for (u32 col = 0; col < 3; ++col) {
            r[col * 4 + 0] *= 0.5f;
            r[col * 4 + 1] *= -0.5f;
        }
        r[12] = 0.5f;
        r[13] = 0.5f;
        r[14] = 0.0f;
        setActiveTextureUnit(u);
        g.LoadMatrixf(r.pointer());
        m_identityTextureMatrices &= static_cast<u8>(~(1u << u));
        if (s.ValueType != EVAVT_FLOAT) {
            // GL does not normalise integer texture coordinates, so the matrix has to. A byte b
            // becomes (2b + 1) / 255: 127 gives 1 and -128 gives -1. Types other than float and
            // byte use the 16-bit range.
            const f32 scale = s.ValueType == EVAVT_BYTE ? 2.0f / 255.0f : 2.0f / 65535.0f;
            const f32 offset = s.ValueType == EVAVT_BYTE ? 1.0f / 255.0f : 1.0f / 65535.0f;
            const SVertexDequantization d{{scale, scale, scale}, {offset, offset, offset}};
            g.PushMatrix();
            dequantize(d);
            mask |= 2u << u;
        }
    }
    // If a texture matrix was pushed, the mode stays on texture matrices, because
    // restoreDrawTransforms pops them without selecting it. Nothing between the two calls may
    // change the matrix mode.
    if (textureMode && !(mask & 0x1E)) g.MatrixMode(gles1::MODELVIEW);
    return mask;
}

void COpenGLES1DriverBase::restoreDrawTransforms(SDrawRecord& record) {
    bool popped = false;
    // Texture matrices are popped first, while the mode still points at them. Only after the
    // return to MODELVIEW can the position push be popped from the right stack.
    for (u32 u = 0; u < 4; ++u) {
        if (!(record.PushMask & (2u << u))) continue;
        setActiveTextureUnit(u);
        m_gl1.PopMatrix();
        popped = true;
    }
    if (popped) m_gl1.MatrixMode(gles1::MODELVIEW);
    if (record.PushMask & 1) m_gl1.PopMatrix();
    // Generated arrays live in process buffers owned by the record. Clearing the slots and the
    // mask makes a second call on the same record do nothing.
    for (void*& slot : record.TexCoords) {
        if (slot) memory::releaseProcessBuffer(slot);
        slot = nullptr;
    }
    if (record.Colors) memory::releaseProcessBuffer(record.Colors);
    record.Colors = nullptr;
    record.PushMask = 0;
}

void COpenGLES1DriverBase::setupClientArrays(const CVertexStreams& streams, const u8* map,
                                             const SPrimitiveStream& primitives, SDrawRecord& record) {
    const SGLES1Dispatch& g = m_gl1;
    const FixedGLShader* shader = static_cast<const FixedGLShader*>(m_currentShader);
    const u32 wanted = shader->getClientArrayMask() | ECA_POSITION;
    // wanted is what the shader reads. mask starts equal to it and loses the bits of attributes
    // replaced by a constant, while on, further down, follows what GL has enabled at each moment.
    u32 mask = wanted;
    const IBuffer* previous = nullptr;
    const u8* base = nullptr;
    auto bindStream = [&](const SVertexStream& s) -> const void* {
        IBuffer* buffer = s.Buffer.get();
        // Streams interleaved in one buffer bind it once. The buffer is prepared before its name
        // is read, and base stays null for a buffer object, so the pointer becomes an offset. GL
        // notes the bound buffer at each pointer call, so the binding has to be right before that
        // call.
        if (buffer != previous) {
            prepareBufferForDraw(buffer);
            const GLuint name = buffer->isClientOnly() ? 0 : glNameOf(buffer);
            base = name ? nullptr : static_cast<const u8*>(buffer->getData());
            bindBuffer(EBT_VERTEX, name);
            previous = buffer;
        }
        return offsetPointer(base, s.Offset);
    };
    // What OpenGL has enabled while the arrays are set up.
    u32 on = m_enabledAttributes;
    auto setArray = [&](u32 bit, GLenum array) {
        if (on & bit) return;
        g.EnableClientState(array);
        on |= bit;
    };
    auto clearArray = [&](u32 bit, GLenum array) {
        if (!(on & bit)) return;
        g.DisableClientState(array);
        on &= ~bit;
    };
    // A unit without coordinates reads a constant (0, 0, 0, 0) instead of an array. The client
    // unit is selected only if its array is really on and has to be disabled.
    auto noTexCoords = [&](u32 u) {
        os::Log::writef(2, "missing tex coord component for unit %d", static_cast<int>(u));
        if (on & (2u << u)) {
            setClientActiveTexture(u);
            clearArray(2u << u, gles1::TEXTURE_COORD_ARRAY);
        }
        g.MultiTexCoord4f(GL_TEXTURE0 + u, 0, 0, 0, 0);
        mask &= ~(2u << u);
    };

    // Positions.
    if (const SVertexStream* p = usableStream(streams, map, EVA_POSITION)) {
        const void* pointer = bindStream(*p);
        g.VertexPointer(p->ComponentCount, gltables::VertexValueType[p->ValueType], p->Stride, pointer);
    }

    // Units fed from arrays.
    u32 k = 0;
    for (const u8* it = shader->getArrayUnitsBegin(); it != shader->getArrayUnitsEnd(); ++it) {
        const u32 u = *it;
        if (u >= 4) continue;
        const u32 attribute = arrayUnitAttribute(m_fixed.TexGen[u], k);
        const u8 index = attribute < EVA_COUNT ? map[attribute] : CVertexAttributeMap::NoStream;
        if (index == CVertexAttributeMap::NoStream || index >= streams.getStreamCount()) {
            noTexCoords(u);
            continue;
        }
        const SVertexStream* s = usableStream(streams, map, attribute);
        if (!s) continue;
        setClientActiveTexture(u);
        setArray(2u << u, gles1::TEXTURE_COORD_ARRAY);
        const void* pointer = bindStream(*s);
        g.TexCoordPointer(s->ComponentCount, gltables::VertexValueType[s->ValueType], s->Stride, pointer);
    }

    // Generated units.
    const u8* generated = shader->getGeneratedUnitsBegin();
    if (generated != shader->getGeneratedUnitsEnd()) {
        // Generated coordinates are in client memory. With a buffer object still bound, GL would
        // take their address as an offset into it. Clearing previous makes the next stream bind
        // its buffer again.
        bindBuffer(EBT_VERTEX, 0);
        previous = nullptr;
        const SSoftGenInput in{&m_transforms[ETS_VIEW], &m_transforms[ETS_WORLD], map, &streams, &primitives};
        for (; generated != shader->getGeneratedUnitsEnd(); ++generated) {
            const u32 u = *generated;
            if (u >= 4) continue;
            if (softTexGen(in, m_fixed.TexGen[u], &record.TexCoords[u])) {
                setClientActiveTexture(u);
                setArray(2u << u, gles1::TEXTURE_COORD_ARRAY);
                // Two tightly packed floats per vertex, hence stride 0 and an element size of 8
                // bytes; generated colours below have four floats and 16 bytes.
                g.TexCoordPointer(2, GL_FLOAT, 0, softGenArrayBase(record.TexCoords[u], primitives.FirstVertex, 8));
            } else {
                noTexCoords(u);
            }
        }
    }

    // Normals.
    if (wanted & ECA_NORMAL) {
        const SVertexStream* n = usableStream(streams, map, EVA_NORMAL);
        if (!n) {
            os::Log::write("missing normal component", 2);
            clearArray(ECA_NORMAL, gles1::NORMAL_ARRAY);
            // A mesh without normals is lit as if each vertex faced along +z.
            g.Normal3f(0, 0, 1);
            mask &= ~ECA_NORMAL;
        } else {
            setArray(ECA_NORMAL, gles1::NORMAL_ARRAY);
            const void* pointer = bindStream(*n);
            g.NormalPointer(gltables::VertexValueType[n->ValueType], n->Stride, pointer);
        }
    }

    // Colours.
    auto noColors = [&](SColor c) {
        clearArray(ECA_COLOR, gles1::COLOR_ARRAY);
        g.Color4ub(c.r, c.g, c.b, c.a);
        mask &= ~ECA_COLOR;
    };
    const u32 mode = m_fixed.ColorGenMode;
    if (wanted & ECA_COLOR) {
        if (mode == ECGM_OS_DIRECTIONAL_LIGHT && m_fixed.ColorGenLight) {
            // For this mode one vector serves the whole draw, so it goes out as a constant colour
            // and the array stays off.
            const core::vector3df d = softColorGenLightVector(m_transforms[ETS_WORLD], m_fixed.ColorGenLight, mode);
            clearArray(ECA_COLOR, gles1::COLOR_ARRAY);
            g.Color4f(d.X, d.Y, d.Z, 1.0f);
            mask &= ~ECA_COLOR;
        } else if (mode >= ECGM_OS_POINT_LIGHT && mode <= ECGM_TS_POINT_LIGHT) {
            const SSoftGenInput in{&m_transforms[ETS_VIEW], &m_transforms[ETS_WORLD], map, &streams, &primitives};
            if (softColorGen(in, mode, m_fixed.ColorGenLight, &record.Colors)) {
                setArray(ECA_COLOR, gles1::COLOR_ARRAY);
                // Nothing is bound through bindStream after this point, so previous does not need
                // a reset as it did for the generated coordinates.
                bindBuffer(EBT_VERTEX, 0);
                g.ColorPointer(4, GL_FLOAT, 0, softGenArrayBase(record.Colors, primitives.FirstVertex, 16));
            } else {
                // If no colours could be generated, the draw falls back to the constant vertex
                // colour, the one a diffuse parameter sets for unlit shaders.
                noColors(m_fixed.ConstantVertexColor);
            }
        } else if (const SVertexStream* c = usableStream(streams, map, EVA_COLOR0)) {
            setArray(ECA_COLOR, gles1::COLOR_ARRAY);
            const void* pointer = bindStream(*c);
            g.Color4ub(255, 255, 255, 255);
            g.ColorPointer(4, gltables::VertexValueType[c->ValueType], c->Stride, pointer);
        } else {
            noColors(m_fixed.ConstantVertexColor);
        }
    } else if (mode == ECGM_CONSTANT_COLOR) {
        clearArray(ECA_COLOR, gles1::COLOR_ARRAY);
        const SColor c = m_fixed.ColorGenConstantColor;
        g.Color4f(c.r * kByteToFloat, c.g * kByteToFloat, c.b * kByteToFloat, c.a * kByteToFloat);
        mask &= ~ECA_COLOR;
    }

    // Arrays the new mask drops that are still on.
    const u32 off = on & ~mask;
    for (u32 u = 0; u < 4; ++u)
        if (off & (2u << u)) {
            setClientActiveTexture(u);
            clearArray(2u << u, gles1::TEXTURE_COORD_ARRAY);
        }
    // When the bit is not in off, the argument is 0 and clearArray returns without calling GL.
    clearArray(off & ECA_NORMAL, gles1::NORMAL_ARRAY);
    clearArray(off & ECA_COLOR, gles1::COLOR_ARRAY);
    m_enabledAttributes = mask;
}

// ---------------------------------------------------------------------------------------------
// The driver on a platform context

COpenGLES1Driver::COpenGLES1Driver(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl,
                                   const SGLES1Dispatch& gl1, platform::gl::IGLContext* context)
    : COpenGLES1DriverBase(device, shaderManager, gl, gl1), m_context(context) {}

COpenGLES1Driver::~COpenGLES1Driver() = default;

void COpenGLES1Driver::loadDispatch(platform::gl::IGLContext* context, SGLDispatch& gl, SGLES1Dispatch& gl1) {
    // The 2.0 table is filled first, because the next call adapts it to OpenGL ES 1.x; the other
    // way round the adapted entries would be overwritten. Without a context no lookup callback is
    // passed.
    gl = COpenGLES2Driver::loadDispatch(context);
    applyGLES1EntryPoints(gl, context ? &contextProcAddress : nullptr, context);
    loadGLES1Dispatch(gl1, context ? &contextProcAddress : nullptr, context);
}

COpenGLES1Driver* COpenGLES1Driver::create(IDevice* device, const core::dimension2di& screenSize,
                                           platform::gl::IGLContext* context, const SGLDispatch* gl,
                                           const SGLES1Dispatch* gl1) {
    SGLDispatch table;
    SGLES1Dispatch table1;
    loadDispatch(context, table, table1);
    // A table given by the caller replaces the loaded one as a whole; entries are not merged.
    if (gl) table = *gl;
    if (gl1) table1 = *gl1;
    COpenGLES1Driver* driver = new COpenGLES1Driver(device, new CFixedGLShaderManager(), table, table1, context);
    if (!driver->init(screenSize)) {
        // Dropping the reference from new destroys the half-initialised driver. Callers have to
        // expect null, while on success they receive the driver with that reference.
        driver->drop();
        return nullptr;
    }
    return driver;
}

bool COpenGLES1Driver::present(u32 clearMask) {
    // The swap comes before the clear: the finished frame is shown first, and the clear prepares
    // the buffer for the next one. Without a context only the clear happens, and a mask of 0 skips
    // that too.
    if (m_context) m_context->swapBuffers();
    if (clearMask) clearBuffers(clearMask);
    return true;
}

IVideoDriver* createOpenGLES1Driver(IDevice* device, const core::dimension2di& screenSize,
                                    platform::gl::IGLContext* context) {
    // Uses the entry points loaded from the context, with no tables of its own. The result is null
    // when init refuses the context.
    return COpenGLES1Driver::create(device, screenSize, context);
}

} // namespace zorvik::video
