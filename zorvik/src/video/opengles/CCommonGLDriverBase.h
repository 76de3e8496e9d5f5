// What both OpenGL ES drivers share between the IVideoDriver base and their own code: the cache
// of OpenGL render state with its getters and value-comparing setters, the per-format OpenGL
// table, the extension bits found at start-up, the six transform matrices, the conversion of
// rectangles and projections to OpenGL conventions, the enumerant tables, the bound-buffer and
// texture-unit caches and the quad of 2D image drawing.
//
// Every OpenGL call goes through the dispatch table handed to the constructor.
// Not here: OpenGL textures and render targets (their classes plug into setTexture,
// getTextureGLName and createScreenRenderTarget).
#pragma once

#include "video/IVideoDriver.h"
#include "video/SRenderTargetState.h"
#include "video/opengles/GLDispatch.h"
#include "video/opengles/GLExtensions.h"

#include <bitset>

namespace zorvik::video {

// One per pixel format: what textures, render targets and render buffers of it are made as.
struct SGLFormatInfo {
    // The format a texture of this format is created in (EPF_UNKNOWN: cannot be created).
    u16 TextureFormat = EPF_UNKNOWN;
    // The same for render targets and render buffers.
    u16 RenderTargetFormat = EPF_UNKNOWN;
    u32 InternalFormat = 0;
    u32 Format = 0;
    u32 Type = 0;
    // 0 when this format cannot be a render buffer.
    u32 RenderBufferFormat = 0;
};

// Engine codes to OpenGL enumerants.
namespace gltables {
// Index type 0, 1, 2: 8-, 16-, 32-bit.
extern const GLenum IndexType[3];
extern const GLenum BlendFactor[EBLF_COUNT];
extern const GLenum BlendEquation[EBE_SEPARATE];
extern const GLenum CullFace[ECULL_COUNT];
extern const GLenum CompareFunction[ECMP_SEPARATE];
extern const GLenum TextureType[ETT_COUNT];
extern const GLenum TextureFilter[ETF_COUNT];
extern const GLenum TextureWrap[ETC_COUNT];
extern const GLenum BufferType[2];
extern const GLenum BufferUsage[3];
// Primitive type 0..8; quads (8) have no OpenGL type and are emulated.
extern const GLenum PrimitiveType[9];
// Vertices per primitive for primitive types 4..8 (index 0 is type 4).
extern const u32 VerticesPerPrimitive[5];
extern const GLenum StencilOp[ESO_SEPARATE];
// E_BUFFER_MAP_ACCESS 2 and 3 at indices 0 and 1.
extern const GLenum MapAccess[2];
extern const GLenum VertexValueType[EVAVT_COUNT];
extern const GLenum FrontFace[EFF_COUNT];
// What a shader reads for an attribute the vertex streams do not provide.
extern const GLfloat DefaultVertexAttribute[EVA_COUNT][4];
} // namespace gltables

class CCommonGLDriverBase : public IVideoDriver {
public:
    // Transformation states after the three of every driver: the projection, world and view
    // matrices that begin2D saves and end2D restores.
    enum : u32 { ETS_SAVED_PROJECTION = 3, ETS_SAVED_WORLD = 4, ETS_SAVED_VIEW = 5, TransformCount = 6 };
    static constexpr u32 MaxTextureUnits = 4;

    ~CCommonGLDriverBase() override;

    const SGLDispatch& getGL() const { return m_gl; }
    // Whether the driver still exists (objects that outlive their driver make no OpenGL call).
    static bool isLive(const CCommonGLDriverBase* driver);

    const core::matrix4& getTransform(E_TRANSFORMATION_STATE state) const override;
    u32 getReservedLimit2() const override { return m_reservedLimit2; }

    // Render state: getters read the cache; setters compare with it, and on a change flush the
    // batch, call OpenGL and store the value.
    bool getBlendEnable() const override { return m_blendEnable; }
    void setBlendEnable(bool enable) override;
    SColor getBlendColor() const override { return m_blendColor; }
    void setBlendColor(SColor color) override;
    E_BLEND_EQUATION getBlendEquation() const override { return static_cast<E_BLEND_EQUATION>(m_blendEquation); }
    void setBlendEquation(E_BLEND_EQUATION equation) override;
    void getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const override;
    void setBlendFunc(E_BLEND_FACTOR source, E_BLEND_FACTOR destination) override;
    void getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const override;
    void setColorMask(bool red, bool green, bool blue, bool alpha) override;
    SColor getClearColor() const override { return m_clearColor; }
    void setClearColor(SColor color) override;
    bool getCullEnable() const override { return m_cullEnable; }
    void setCullEnable(bool enable) override;
    E_CULL_FACE getCullFace() const override { return static_cast<E_CULL_FACE>(m_cullFace); }
    void setCullFace(E_CULL_FACE face) override;
    E_FRONT_FACE getFrontFace() const override { return static_cast<E_FRONT_FACE>(m_frontFace); }
    // While a flipped (off-screen) target is bound the opposite winding is sent.
    void setFrontFace(E_FRONT_FACE face) override;
    bool getDepthTestEnable() const override { return m_depthTestEnable; }
    void setDepthTestEnable(bool enable) override;
    E_COMPARE_FUNCTION getDepthFunc() const override { return static_cast<E_COMPARE_FUNCTION>(m_depthFunc); }
    void setDepthFunc(E_COMPARE_FUNCTION function) override;
    bool getDepthWriteMask() const override { return m_depthWrite; }
    void setDepthWriteMask(bool enable) override;
    f32 getClearDepth() const override { return m_clearDepth; }
    void setClearDepth(f32 depth) override;
    void getDepthRange(f32& zNear, f32& zFar) const override;
    void setDepthRange(f32 zNear, f32 zFar) override;
    bool getDitherEnable() const override { return m_ditherEnable; }
    void setDitherEnable(bool enable) override;
    f32 getLineWidth() const override { return m_lineWidth; }
    void setLineWidth(f32 width) override;
    // Cached only (the 2.0 driver passes it to shaders).
    f32 getPointSize() const override { return m_pointSize; }
    void setPointSize(f32 size) override;
    // Cached only; the draw path reads it.
    E_FILL_MODE getFillMode() const override { return static_cast<E_FILL_MODE>(m_fillMode); }
    void setFillMode(E_FILL_MODE mode) override;
    u32 getShadeMode() const override { return m_shadeMode; }
    void setShadeMode(u32 mode) override;
    bool getPolygonOffsetFillEnable() const override { return m_polygonOffsetFill; }
    void setPolygonOffsetFillEnable(bool enable) override;
    // No such OpenGL state: the setters do nothing, the getters read the initial false.
    bool getPolygonOffsetLineEnable() const override { return m_polygonOffsetLine; }
    void setPolygonOffsetLineEnable(bool) override {}
    bool getPolygonOffsetPointEnable() const override { return m_polygonOffsetPoint; }
    void setPolygonOffsetPointEnable(bool) override {}
    void getPolygonOffset(f32& factor, f32& units) const override;
    void setPolygonOffset(f32 factor, f32 units) override;
    bool getSampleAlphaToCoverageEnable() const override { return m_sampleAlphaToCoverage; }
    void setSampleAlphaToCoverageEnable(bool enable) override;
    bool getSampleCoverageEnable() const override { return m_sampleCoverage; }
    void setSampleCoverageEnable(bool enable) override;
    bool getSampleCoverageInvert() const override { return m_sampleCoverageInvert; }
    void setSampleCoverageInvert(bool invert) override;
    f32 getSampleCoverageValue() const override { return m_sampleCoverageValue; }
    void setSampleCoverageValue(f32 value) override;
    bool getScissorTestEnable() const override { return m_scissorTestEnable; }
    void setScissorTestEnable(bool enable) override;
    const core::recti& getScissorRect() const override { return m_scissorRect; }
    // Converted to OpenGL's origin (empty rectangles allowed); compared with the orientation.
    void setScissorRect(const core::recti& rect) override;
    bool getStencilTestEnable() const override { return m_stencilTestEnable; }
    void setStencilTestEnable(bool enable) override;
    E_COMPARE_FUNCTION getStencilFunc() const override { return static_cast<E_COMPARE_FUNCTION>(m_stencilFunc); }
    void setStencilFunc(E_COMPARE_FUNCTION function) override;
    u8 getStencilRef() const override { return m_stencilRef; }
    void setStencilRef(u8 ref) override;
    u8 getStencilFuncMask() const override { return m_stencilReadMask; }
    void setStencilFuncMask(u8 mask) override;
    E_STENCIL_OP getStencilFailOp() const override { return static_cast<E_STENCIL_OP>(m_stencilFail); }
    void setStencilFailOp(E_STENCIL_OP op) override;
    E_STENCIL_OP getStencilDepthFailOp() const override { return static_cast<E_STENCIL_OP>(m_stencilDepthFail); }
    void setStencilDepthFailOp(E_STENCIL_OP op) override;
    E_STENCIL_OP getStencilPassOp() const override { return static_cast<E_STENCIL_OP>(m_stencilPass); }
    void setStencilPassOp(E_STENCIL_OP op) override;
    u8 getStencilWriteMask() const override { return m_stencilWriteMask; }
    void setStencilWriteMask(u8 mask) override;
    u8 getClearStencil() const override { return m_clearStencil; }
    void setClearStencil(u8 value) override;

    void getRenderTargetState(SRenderTargetState& out) const override;
    // Applies, without flushing, each part that differs from the cache.
    void setRenderTargetState(const SRenderTargetState& state) override;
    // Nothing is sent when the rectangle and orientation are unchanged; an empty rectangle is
    // refused. In 2D mode a size change rebuilds the 2D projection.
    void setViewport(const core::recti& viewport) override;

    // Extension set. parseExtensions logs every token and sets the bit of each known one.
    void parseExtensions(const char* extensions);
    bool queryExtension(E_GL_EXTENSION extension) const {
        return static_cast<u32>(extension) < GLExtensionBitCount && m_extensions.test(extension);
    }
    const std::bitset<GLExtensionBitCount>& getExtensions() const { return m_extensions; }

    // Engine rectangle (origin top left) to OpenGL's (origin bottom left) for the current target;
    // false for an empty rectangle unless allowed.
    bool convertRectangle(const core::recti& rect, s32& x, s32& y, s32& width, s32& height, bool allowEmpty,
                          bool forceScreen) const;
    // The 2D projection for the current render target's viewport, set through setTransform.
    void setOrthoProjection2D();
    // Depth range [0, 1] to [-1, 1], the flip of off-screen targets, the screen orientation.
    void convertProjection(const core::matrix4& in, core::matrix4& out) const;
    // One quad of draw2DImage: vertices (x1, y1), (x1, y0), (x0, y1), (x0, y0) with texture
    // coordinates of the matching corners and colours 2, 3, 1, 0, drawn as a strip through the
    // textured immediate stream set.
    void drawImageQuad(const core::recti& destination, const core::rectf& texCoords, const SColor colors[4]);

    const SGLFormatInfo& getFormatInfo(E_PIXEL_FORMAT format) const {
        return m_formats[static_cast<u32>(format) < EPF_COUNT ? static_cast<u32>(format) : 0u];
    }
    u32 getGLVersion() const { return m_glVersion; }
    f32 getMaxAnisotropy() const { return m_maxAnisotropy; }
    u8 getMaxColorAttachments() const { return m_maxColorAttachments; }
    bool isOldPowerVRMBX() const { return m_oldPowerVRMBX != 0; }
    bool isTargetFlipped() const { return m_flippedTarget != 0; }
    // Set while an off-screen target is bound (render targets set it, the screen clears it). A
    // change sends the front face for the new state and sets the projection again.
    void setTargetFlipped(bool flipped);

    // Buffer bindings per type (vertex, index), through the cache.
    void bindBuffer(E_BUFFER_TYPE type, GLuint name);
    GLuint getBoundBuffer(E_BUFFER_TYPE type) const { return type <= EBT_INDEX ? m_boundBuffers[type] : 0; }
    // The cache forgets name (deleted) so a later bind of a reused name is not skipped.
    void forgetBoundBuffer(E_BUFFER_TYPE type, GLuint name);

    // Texture units: the active unit through the cache, and the texture bound per type and unit.
    void setActiveTextureUnit(u32 unit);
    u32 getActiveTextureUnit() const { return m_activeTextureUnit; }
    // Binds the texture (null: none) on the unit for its type; skipped when already bound there.
    // OpenGL textures plug in through getTextureGLName.
    virtual bool setTexture(u32 unit, ITexture* texture, E_TEXTURE_TYPE type);
    // Forgets the cached bindings of every unit from first on.
    void forgetTextureUnits(u32 first);
    ITexture* getBoundTexture(E_TEXTURE_TYPE type, u32 unit) const {
        return type < ETT_COUNT && unit < MaxTextureUnits ? m_boundTextures[type][unit] : nullptr;
    }
    // The OpenGL texture name of an engine texture; 0 until the texture has OpenGL storage.
    virtual GLuint getTextureGLName(ITexture* texture);
    // Makes the unit active and binds the name there for the type unless the cache holds the
    // texture there already; the cache then holds it. The upload path of textures.
    void bindTextureOnUnit(u32 unit, ITexture* texture, E_TEXTURE_TYPE type, GLuint name);
    // Clears every cached binding of the texture (no OpenGL call).
    void forgetTexture(const ITexture* texture);
    // Sends the unpack alignment when it differs from the cached value, which records it.
    void setUnpackAlignment(u32 alignment);
    // Every render buffer this driver made, kept by the buffers themselves.
    void addRenderBuffer(IRenderBuffer* buffer);
    void removeRenderBuffer(IRenderBuffer* buffer);
    u32 getRenderBufferCount() const { return static_cast<u32>(m_renderBuffers.size()); }
    // The next setViewport sends its rectangle even when it equals the stored one: binding
    // another target changes what the same rectangle means to OpenGL.
    void invalidateViewport() { m_viewportMapping = kNoMapping; }

    // Enabled vertex attribute arrays (bit per location).
    u32 getEnabledAttributeMask() const { return m_enabledAttributes; }
    u32 getUnpackAlignment() const { return m_unpackAlignment; }
    // What the cached viewport and scissor rectangles were converted for: the screen's mapping
    // (its serial) while at most one render target is stacked, else kTargetMapping. The same
    // rectangle means another place on the surface when this changes.
    static constexpr s32 kTargetMapping = -1;
    static constexpr s32 kNoMapping = -2;
    s32 getRectangleMapping() const;

protected:
    // Names the driver from the version text, logs the driver, renderer and vendor, and marks
    // early PowerVR MBX drivers.
    void logDriverInformation(const char* version);
    // Anisotropic filtering the context offers and that is worth its cost: a software rasterizer
    // (Mesa's llvmpipe or softpipe) filters each sample many times over, which costs it many
    // times the whole frame on a track seen at a grazing angle, so there it stays off.
    bool anisotropyWanted();
    // The shader manager's ownership passes to the base; the dispatch table is copied.
    CCommonGLDriverBase(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl);

    // The conditional state calls shared by setters, restoreState and render-state application.
    void enableCap(GLenum cap, bool on) const;
    // Stores the vertex attribute array mask.
    void setEnabledAttributeMask(u32 mask) { m_enabledAttributes = mask; }

    SGLDispatch m_gl;

    // Quad of draw2DImage: four vertices of u, v, colour, x, y, z (24 bytes each).
    u8 m_imageQuad[96] = {};

    // OpenGL render-state cache.
    u8 m_blendEnable = 0;
    u8 m_cullEnable = 0;
    u8 m_depthTestEnable = 1;
    u8 m_depthWrite = 1;
    u8 m_ditherEnable = 0;
    u8 m_polygonOffsetFill = 0;
    u8 m_polygonOffsetLine = 0;
    u8 m_polygonOffsetPoint = 0;
    u8 m_sampleAlphaToCoverage = 0;
    u8 m_sampleCoverage = 0;
    u8 m_sampleCoverageInvert = 0;
    u8 m_scissorTestEnable = 0;
    u8 m_stencilTestEnable = 0;
    u32 m_cullFace = ECULL_BACK;
    u32 m_frontFace = EFF_COUNTERCLOCKWISE;
    u32 m_depthFunc = ECMP_LESS_OR_EQUAL;
    u32 m_fillMode = EFILL_FILL;
    u32 m_shadeMode = 0;
    u8 m_colorMask[4] = {1, 1, 1, 1};
    u8 m_stencilFunc = ECMP_ALWAYS;
    u8 m_stencilRef = 0;
    u8 m_stencilReadMask = 255;
    u8 m_stencilFail = ESO_KEEP;
    u8 m_stencilDepthFail = ESO_KEEP;
    u8 m_stencilPass = ESO_KEEP;
    u8 m_stencilWriteMask = 255;
    u8 m_clearStencil = 0;
    u32 m_blendEquation = EBE_ADD;
    u8 m_blendSource = EBLF_ONE;
    u8 m_blendDestination = EBLF_ZERO;
    SColor m_blendColor;
    SColor m_clearColor = SColor(0, 0, 0, 255);
    f32 m_clearDepth = 1.0f;
    f32 m_depthNear = 0.0f;
    f32 m_depthFar = 1.0f;
    f32 m_lineWidth = 1.0f;
    f32 m_pointSize = 1.0f;
    f32 m_polygonOffsetFactor = 0.0f;
    f32 m_polygonOffsetUnits = 1.0f;
    f32 m_sampleCoverageValue = 1.0f;
    core::recti m_scissorRect = core::recti(0, 0, 0, 0);
    s32 m_scissorMapping = 0;
    core::recti m_viewportRect = core::recti(0, 0, 0, 0);
    s32 m_viewportMapping = 0;
    GLuint m_boundBuffers[2] = {0, 0};
    u32 m_activeTextureUnit = 0;
    u32 m_unpackAlignment = 4;
    u32 m_enabledAttributes = 0;

    u32 m_reservedLimit2 = 10;

    core::matrix4 m_transforms[TransformCount];

    // Not referenced.
    ITexture* m_boundTextures[ETT_COUNT][MaxTextureUnits] = {};

    // Whether EDO_BATCHING was on when begin2D ran.
    u8 m_batchingWasOn = 0;
    u8 m_flippedTarget = 0;
    u8 m_maxColorAttachments = 0;
    // major x 100 + minor.
    u32 m_glVersion = 0;
    f32 m_maxAnisotropy = 0.0f;
    SGLFormatInfo m_formats[EPF_COUNT];
    std::bitset<GLExtensionBitCount> m_extensions;
    IDevice* m_glDevice;
    // PowerVR MBX renderer with a driver build below 49.
    u8 m_oldPowerVRMBX = 0;
};

} // namespace zorvik::video
