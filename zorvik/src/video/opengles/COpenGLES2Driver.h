// The OpenGL ES 2.0 driver: draws with GLSL programs.
//
// COpenGLES2DriverBase holds every 2.0 behaviour except the driver type, the present step and
// what the platform-neutral class supplies (setTransform, restoreState, getMaxUserClipPlanes);
// COpenGLES2DriverGeneric (type 120) is the platform-neutral driver whose present only clears;
// COpenGLES2Driver (type 8) presents through the platform context.
//
// Implements: creation and capabilities (feature bits, format table, log lines), frames and 2D
// mode, pass and render-state application, vertex attribute binding, the draw call with the
// emulation of quads and of line and point fill, clearing, the full state restore, screenshots,
// the textured 2D quad, vertex and index buffers, the screen framebuffer. Uniforms are sent by
// the GLSL uniform uploader, which also keeps the matrices the shaders receive. Textures,
// off-screen render targets and render buffers are their own classes (COpenGLES2Texture,
// COpenGLES2RenderTarget, COpenGLES2RenderBuffer) made here; missing textures are drawn as the
// texture manager's fallback textures.
#pragma once

#include "video/CGLSLShaderManager.h"
#include "video/opengles/CCommonGLDriverBase.h"
#include "video/opengles/CGLSLUniformUploader.h"

namespace platform::gl {
class IGLContext;
}

namespace zorvik::video {

class COpenGLES2DriverBase : public CCommonGLDriverBase, public IGLSLUniformHost {
public:
    ~COpenGLES2DriverBase() override;

    // Reads the context's version, GLSL support, extensions, limits and strings, fills the
    // feature bits and the format table, makes the screen framebuffer, restores the whole state
    // and makes the immediate buffers. False when the context has no GLSL ES.
    bool init(const core::dimension2di& screenSize);

    bool beginScene() override;
    // flushBatch, glFlush, the base's frame statistics.
    bool endScene() override;
    bool begin2D() override;
    bool end2D() override;
    void draw2DImage(const core::recti& destination, const core::recti& source, const SColor colors[4],
                     const core::recti* clip) override;

    u32 getReservedLimit() const override { return 0xFFFFFFFF; }
    u32 getReservedCount2() const override { return 0; }
    bool swapBuffers(u32 clearMask) override { return present(clearMask); }

    void createBuffer(boost::intrusive_ptr<IBuffer>& out, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size,
                      void* data, bool ownsData) override;
    // The screen framebuffer: with name 0, the framebuffer bound now.
    IRenderTarget* createScreenRenderTarget(const core::dimension2di& size, u32 apiFramebuffer) override;
    IRenderBuffer* createRenderBuffer(E_PIXEL_FORMAT format, const core::dimension2di& size) override;
    IRenderTarget* createTextureRenderTarget(const boost::intrusive_ptr<ITexture>& texture, u32 mipLevel) override;
    IRenderTarget* createRenderTarget() override;
    void createTextureImpl(boost::intrusive_ptr<ITexture>& out, const c8* name, const STextureDesc& desc) override;

    // Reads the current render target back as an R8G8B8 image, top row first; null after an
    // OpenGL error.
    boost::intrusive_ptr<CImage> createScreenShot() override;
    void clearBuffers(u32 mask) override;

    // The base's check; an accepted client-only buffer becomes a streamed buffer object (unless its
    // upload failed before), marked for a full upload at the draw.
    u32 beginDynamicGeometry(u32 firstVertex, u32 vertexCount, u32 mask,
                             const boost::intrusive_ptr<CVertexStreams>* streams) override;
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives) override;
    void applyMaterialPass() override;
    void applyMaterialRenderState(CMaterialRenderer* renderer) override;

    // Applies the render state of a pass: changes only, against the cache, without a batch flush.
    void applyRenderState(const SRenderState& state);
    // Binds the attributes of the program from the streams through the attribute map (30
    // entries, 255 = no stream); attributes without data (or client data shorter than vertices
    // [0, vertexEnd)) get their default value.
    void bindVertexAttributes(const IShader* program, const CVertexStreams& streams, const u8* attributeMap,
                              u32 vertexEnd);
    // The OpenGL draw calls of one pass (quads, fill modes); the element buffer is bound already
    // and elementBase is the client index data (null when drawing from a buffer object).
    void drawElements(const SPrimitiveStream& primitives, const u8* elementBase);
    // Uploads a dirty buffer (or commits it when it has no storage yet) before it is drawn from.
    void prepareBufferForDraw(IBuffer* buffer);

    // IGLSLUniformHost: samplers bind through the texture-unit cache.
    using CCommonGLDriverBase::setTexture;
    void setTexture(u32 unit, ITexture* texture) override;
    // The texture manager's fallback texture of the type and reason; null without a manager.
    boost::intrusive_ptr<ITexture> getFallbackTexture(E_TEXTURE_TYPE type, bool bindFailed) override;
    void convertProjection(const core::matrix4& in, core::matrix4& out) const override {
        CCommonGLDriverBase::convertProjection(in, out);
    }

    CGLSLUniformUploader& getUniformUploader() { return m_uploader; }
    u32 getMaxVertexAttributes() const { return m_maxVertexAttributes; }
    u32 getGLSLVersion() const { return m_glslCapabilities.Version; }

    // Last applied pass and technique numbers; one pair for the process.
    static u32 getLastAppliedPass();
    static u32 getLastAppliedTechnique();

protected:
    COpenGLES2DriverBase(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl);

    // Applies pass p of the technique: render state (when due), program, first binding group.
    void applyPass(CMaterial* material, u8 technique, u8 pass);
    // The technique the current material draws with.
    u8 getDrawTechnique(const CMaterial* material, u8 technique) const;
    // Fills the format table from the extension bits.
    void fillFormatTable();
    // The restoreState of the platform-neutral class.
    void restoreGLState();
    // Sends every cached render state, the scissor box and the bound buffers again.
    void resendRenderState();
    // Clears with the bits (GL_*_BUFFER_BIT), scissored to the viewport of a screen with margin.
    void clearWithMargin(GLbitfield bits);
    // Start of every draw: counts it (returns true when the render mode switched to 3D), binds
    // the index buffer and gives the client-memory base of its indices (null in a buffer object).
    bool beginDraw(const SPrimitiveStream& primitives, const u8*& elementBase);
    // The attribute → stream table of pass p: the material's own map, else one built from the
    // streams into builtMap.
    const u8* passAttributeTable(const CVertexStreams& streams, u32 pass, u8 (&builtMap)[EVA_COUNT]) const;

    SGLSLESCapabilities m_glslCapabilities;
    u32 m_maxVertexAttributes = 0;
    // The view, world and converted projection copies and the derived matrices.
    CGLSLUniformUploader m_uploader;
};

class COpenGLES2DriverGeneric : public COpenGLES2DriverBase {
public:
    // Driver type 0x78 of the platform-neutral class.
    static constexpr u32 GenericDriverType = 120;

    // The driver on the dispatch table; the shader manager (a GLSL shader manager) passes to
    // it. init is not run yet.
    COpenGLES2DriverGeneric(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl);

    E_DRIVER_TYPE getDriverType() const override { return static_cast<E_DRIVER_TYPE>(GenericDriverType); }
    // Stores the matrix; view and projection flush the batch; marks the derived matrices dirty;
    // the projection is converted for OpenGL.
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) override;
    void restoreState() override;
    u32 getMaxUserClipPlanes() const override { return 6; }
    // Only clears (with a non-zero mask).
    bool present(u32 clearMask) override;
};

class COpenGLES2Driver : public COpenGLES2DriverGeneric {
public:
    // Makes and initialises the driver on the context (current on this thread); null, after the
    // driver was released, when init fails. The table is the real one unless one is given.
    static COpenGLES2Driver* create(IDevice* device, const core::dimension2di& screenSize,
                                    platform::gl::IGLContext* context, const SGLDispatch* gl = nullptr);
    ~COpenGLES2Driver() override;

    E_DRIVER_TYPE getDriverType() const override { return EDT_OGLES2; }
    // Shows the frame through the platform context, then clears with a non-zero mask.
    bool present(u32 clearMask) override;

    // The real dispatch table for the context: core functions from GLESv2, extensions through
    // the context's proc-address query.
    static SGLDispatch loadDispatch(platform::gl::IGLContext* context);

private:
    COpenGLES2Driver(IDevice* device, IShaderManager* shaderManager, const SGLDispatch& gl,
                     platform::gl::IGLContext* context);

    platform::gl::IGLContext* m_context;
};

} // namespace zorvik::video
