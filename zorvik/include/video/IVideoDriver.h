// The engine's rendering interface and its API-independent base: frame counters and statistics,
// options and feature bits, the owned managers, the render-target stack, the screen orientation,
// texture-descriptor validation, the immediate draws, material binding and the batching of small
// static draws into append buffers. Concrete drivers implement the pure operations.
//
// The append-buffer sizes come from the device's creation parameters (the engine's defaults
// without a device).
#pragma once

#include "CMatrix4.h"
#include "IReferenceCounted.h"
#include "aabbox3d.h"
#include "dimension2d.h"
#include "position2d.h"
#include "rect.h"
#include "scene/CAppendMeshBuffer.h"
#include "triangle3d.h"
#include "video/CDriverBufferCache.h"
#include "video/CMaterial.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CFPSCounter.h"
#include "video/CImage.h"
#include "video/CLight.h"
#include "video/CVertexAttributeMap.h"
#include "video/CVertexStreams.h"
#include "video/EBufferTypes.h"
#include "video/EDriverFeatures.h"
#include "video/EDriverOptions.h"
#include "video/EDriverTypes.h"
#include "video/ERenderStateEnums.h"
#include "video/IBuffer.h"
#include "video/IRenderTarget.h"
#include "video/IShaderManager.h"
#include "video/ITexture.h"
#include "video/SColor.h"
#include "video/SPrimitiveStream.h"
#include "video/SExposedVideoData.h"
#include "video/SMaterialTechniqueMap.h"
#include "zorvikString.h"

#include <bitset>

#include <boost/intrusive_ptr.hpp>
#include <boost/scoped_ptr.hpp>

namespace zorvik {
class IDevice;
}

namespace zorvik::video {

class C2DRenderer;
class CGlobalMaterialParameterManager;
class CMaterialRenderer;
class CTextureManager;
class IFramebuffer;
class IMaterialCallback;
class IRenderBuffer;
class IShader;
struct SRenderTargetState;

// Bits of the driver's internal flag word.
enum E_DRIVER_INTERNAL_FLAG : u32 {
    // A full clear is pending (consumed by the OpenGL ES drivers' clearBuffers).
    EDIF_FULL_CLEAR_PENDING = 0x1,
    // drawMeshBuffer is drawing; the texture-commit draw is suppressed meanwhile.
    EDIF_DRAWING_MESH_BUFFER = 0x2,
    // pushRenderTarget is binding a target; the texture-commit draw is suppressed meanwhile.
    EDIF_BINDING_RENDER_TARGET = 0x4,
    // The rotation reached an append buffer laid out for another attribute list: the baker must
    // lay it out again before appending.
    EDIF_REBIND_BATCH_BAKER = 0x8,
    EDIF_OWNS_RENDERER_MANAGER = 0x10,
    // The texture manager and the global parameter manager.
    EDIF_OWNS_TEXTURE_MANAGERS = 0x20
};

enum E_RENDER_MODE : s32 { ERM_NONE = 0, ERM_2D = 1, ERM_3D = 2 };

// Bits of the clear masks of swapBuffers, present and clearBuffers.
enum E_CLEAR_BUFFER : u32 { ECB_COLOR = 1, ECB_DEPTH = 2, ECB_STENCIL = 4, ECB_ALL = 7 };

class IVideoDriver : public IReferenceCounted {
public:
    static constexpr u16 InvalidId = 0xFFFF;
    static constexpr u8 NoTechnique = 255;
    static constexpr u32 MaxDynamicLights = 8;
    static constexpr u32 DefaultBatchVertexLimit = 175;
    // Bytes of vertex and index data of each of the two batching append buffers.
    static constexpr u32 DefaultBatchVertexBytes = 65536;
    static constexpr u32 DefaultBatchIndexBytes = 8192;
    // Largest vertex count a batch may reach: its indices are 16-bit.
    static constexpr u32 MaxBatchVertices = 65535;
    // Built-in renderer of the texture-commit draw.
    static constexpr u32 ForceCommitTextureRenderer = 16;

    ~IVideoDriver() override;

    // Frame: frame number + 1 and the per-frame counters to 0.
    virtual bool beginScene();
    // Feeds the frame statistics with the real time and the per-frame counters.
    virtual bool endScene();
    virtual bool begin2D() = 0;
    virtual bool end2D() = 0;

    // One quad with the current material, textured with its first texture parameter if any.
    virtual void draw2DImage(const core::recti& destination, const core::recti& source, const SColor colors[4],
                             const core::recti* clip) = 0;

    // 0, 2 or 8 for the drivers the device makes.
    virtual E_DRIVER_TYPE getDriverType() const = 0;
    virtual u32 getReservedLimit() const { return 0xFFFFFFFF; }
    virtual u32 getReservedCount() const { return 0; }
    virtual u32 getReservedLimit2() const = 0;

    // Stores the matrix as given; getTransform returns it unchanged.
    virtual void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) = 0;
    virtual const core::matrix4& getTransform(E_TRANSFORMATION_STATE state) const = 0;

    // Re-applies the whole cached state after foreign code changed the graphics API's.
    virtual void restoreState() = 0;

    virtual void createBuffer(boost::intrusive_ptr<IBuffer>& out, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size,
                              void* data, bool ownsData) = 0;

    // Stores the screen size.
    virtual void onResize(const core::dimension2di& size);

    // Null in the base; drivers with a screen framebuffer make it.
    virtual IRenderTarget* createScreenRenderTarget(const core::dimension2di& size, u32 apiFramebuffer);
    virtual IRenderBuffer* createRenderBuffer(E_PIXEL_FORMAT format, const core::dimension2di& size) = 0;
    // A target with the texture as colour attachment 0.
    virtual IRenderTarget* createTextureRenderTarget(const boost::intrusive_ptr<ITexture>& texture, u32 mipLevel) = 0;
    // An empty target to which attachments are added.
    virtual IRenderTarget* createRenderTarget() = 0;

    // Appends the target and binds it.
    virtual void pushRenderTarget(const boost::intrusive_ptr<IRenderTarget>& target);
    // Unbinds and removes the top target and binds the new top; the screen target (element 0)
    // is never removed: with one element it is returned and left in place.
    virtual boost::intrusive_ptr<IRenderTarget> popRenderTarget();
    // Resizes the screen framebuffer (element 0) to the physical surface size.
    virtual void resizeScreenRenderTarget(const core::dimension2di& size);

    // Reads the current render target back.
    virtual boost::intrusive_ptr<CImage> createScreenShot() = 0;
    virtual u32 getReservedCount2() const = 0;

    // Sets or clears option bits (E_DRIVER_OPTION); clearing EDO_BATCHING flushes the batch first.
    virtual void setOption(u32 bits, bool on);

    // Calls present with the mask.
    virtual bool swapBuffers(u32 clearMask) = 0;
    // E_CLEAR_BUFFER bits.
    virtual void clearBuffers(u32 mask) = 0;
    // Frees what nothing uses any more: the 2D renderer's textures, the renderer manager's unused
    // renderers and shared instances, the unused fallback textures and every texture that only the
    // texture manager holds.
    virtual void releaseUnusedResources();

    // Render state. Setters compare with their cached value and, only when it differs, flush the
    // pending batch before applying the new one.
    virtual bool getBlendEnable() const = 0;
    virtual void setBlendEnable(bool enable) = 0;
    virtual SColor getBlendColor() const = 0;
    virtual void setBlendColor(SColor color) = 0;
    virtual E_BLEND_EQUATION getBlendEquation() const = 0;
    virtual void setBlendEquation(E_BLEND_EQUATION equation) = 0;
    virtual void getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const = 0;
    virtual void setBlendFunc(E_BLEND_FACTOR source, E_BLEND_FACTOR destination) = 0;
    virtual void getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const = 0;
    virtual void setColorMask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual SColor getClearColor() const = 0;
    virtual void setClearColor(SColor color) = 0;
    virtual bool getCullEnable() const = 0;
    virtual void setCullEnable(bool enable) = 0;
    virtual E_CULL_FACE getCullFace() const = 0;
    virtual void setCullFace(E_CULL_FACE face) = 0;
    virtual E_FRONT_FACE getFrontFace() const = 0;
    virtual void setFrontFace(E_FRONT_FACE face) = 0;
    virtual bool getDepthTestEnable() const = 0;
    virtual void setDepthTestEnable(bool enable) = 0;
    virtual E_COMPARE_FUNCTION getDepthFunc() const = 0;
    virtual void setDepthFunc(E_COMPARE_FUNCTION function) = 0;
    virtual bool getDepthWriteMask() const = 0;
    virtual void setDepthWriteMask(bool enable) = 0;
    virtual f32 getClearDepth() const = 0;
    virtual void setClearDepth(f32 depth) = 0;
    virtual void getDepthRange(f32& zNear, f32& zFar) const = 0;
    virtual void setDepthRange(f32 zNear, f32 zFar) = 0;
    virtual bool getDitherEnable() const = 0;
    virtual void setDitherEnable(bool enable) = 0;
    virtual f32 getLineWidth() const = 0;
    virtual void setLineWidth(f32 width) = 0;
    virtual f32 getPointSize() const = 0;
    virtual void setPointSize(f32 size) = 0;
    virtual E_FILL_MODE getFillMode() const = 0;
    virtual void setFillMode(E_FILL_MODE mode) = 0;
    virtual u32 getShadeMode() const = 0;
    virtual void setShadeMode(u32 mode) = 0;
    virtual bool getPolygonOffsetFillEnable() const = 0;
    virtual void setPolygonOffsetFillEnable(bool enable) = 0;
    virtual bool getPolygonOffsetLineEnable() const = 0;
    virtual void setPolygonOffsetLineEnable(bool enable) = 0;
    virtual bool getPolygonOffsetPointEnable() const = 0;
    virtual void setPolygonOffsetPointEnable(bool enable) = 0;
    virtual void getPolygonOffset(f32& factor, f32& units) const = 0;
    virtual void setPolygonOffset(f32 factor, f32 units) = 0;
    virtual bool getSampleAlphaToCoverageEnable() const = 0;
    virtual void setSampleAlphaToCoverageEnable(bool enable) = 0;
    virtual bool getSampleCoverageEnable() const = 0;
    virtual void setSampleCoverageEnable(bool enable) = 0;
    virtual bool getSampleCoverageInvert() const = 0;
    virtual void setSampleCoverageInvert(bool invert) = 0;
    virtual f32 getSampleCoverageValue() const = 0;
    virtual void setSampleCoverageValue(f32 value) = 0;
    virtual bool getScissorTestEnable() const = 0;
    virtual void setScissorTestEnable(bool enable) = 0;
    // Mapped by the screen orientation.
    virtual const core::recti& getScissorRect() const = 0;
    virtual void setScissorRect(const core::recti& rect) = 0;
    virtual bool getStencilTestEnable() const = 0;
    virtual void setStencilTestEnable(bool enable) = 0;
    virtual E_COMPARE_FUNCTION getStencilFunc() const = 0;
    virtual void setStencilFunc(E_COMPARE_FUNCTION function) = 0;
    virtual u8 getStencilRef() const = 0;
    virtual void setStencilRef(u8 ref) = 0;
    virtual u8 getStencilFuncMask() const = 0;
    virtual void setStencilFuncMask(u8 mask) = 0;
    virtual E_STENCIL_OP getStencilFailOp() const = 0;
    virtual void setStencilFailOp(E_STENCIL_OP op) = 0;
    virtual E_STENCIL_OP getStencilDepthFailOp() const = 0;
    virtual void setStencilDepthFailOp(E_STENCIL_OP op) = 0;
    virtual E_STENCIL_OP getStencilPassOp() const = 0;
    virtual void setStencilPassOp(E_STENCIL_OP op) = 0;
    virtual u8 getStencilWriteMask() const = 0;
    virtual void setStencilWriteMask(u8 mask) = 0;
    virtual u8 getClearStencil() const = 0;
    virtual void setClearStencil(u8 value) = 0;

    virtual void getRenderTargetState(SRenderTargetState& out) const = 0;
    virtual void setRenderTargetState(const SRenderTargetState& state) = 0;

    // Applies a viewport; called by IRenderTarget::setViewport for the current target.
    virtual void setViewport(const core::recti& viewport) = 0;
    virtual u32 getMaxUserClipPlanes() const = 0;

    // Immediate draws. The client-side immediate buffers point at the caller's (or a temporary)
    // array for the draw only; nothing is copied. They do nothing before initImmediateBuffers.
    virtual void draw3DLine(const core::vector3df& start, const core::vector3df& end, SColor color);
    // Two 16-bit indices per line into positions and colours.
    virtual void draw3DLines(const core::vector3df* positions, const u16* indices, const SColor* colors,
                             u32 vertexCount, u32 lineCount);
    // Its three edges.
    virtual void draw3DTriangle(const core::triangle3df& triangle, SColor color);
    // Its twelve edges.
    virtual void draw3DBox(const core::aabbox3df& box, SColor color);
    // At z = 0.
    virtual void draw2DLine(const core::position2di& start, const core::position2di& end, SColor color);
    virtual void draw2DLines(const core::position2di* points, const u16* indices, const SColor* colors,
                             u32 pointCount, u32 lineCount);
    // A strip over the whole viewport with identity world, view and projection; the corners in the
    // order (-1,-1), (-1,1), (1,-1), (1,1).
    void drawScreenQuad(const SColor colors[4]);

    // Wrappers over the device's 2D renderer (nothing without one). Corner colours: upper left,
    // lower left, lower right, upper right; colors null: white.
    void draw2DRectangle(const core::recti& rect, SColor upperLeft, SColor lowerLeft, SColor lowerRight,
                         SColor upperRight, const core::recti* clip);
    void draw2DRectangle(SColor color, const core::recti& rect, const core::recti* clip);
    void draw2DImage(ITexture* texture, const core::recti& destination, const core::recti& source,
                     const core::recti* clip, const SColor* colors, bool useTextureAlpha);
    void draw2DImage(ITexture* texture, const core::position2di& position, const core::recti& source,
                     const core::recti* clip, SColor color, bool useTextureAlpha);
    // The whole texture at the position, white, unclipped, without texture alpha.
    void draw2DImage(ITexture* texture, const core::position2di& position);
    // The device's 2D renderer, or null.
    C2DRenderer* get2DRenderer() const;
    // Clips an image quad, its texture coordinates and (when given) its corner colours against the
    // clip rectangle, edge by edge; false, with nothing changed, when they do not touch.
    static bool clipImageRect(core::recti& destination, core::rectf& texCoords, const core::recti& clip,
                              SColor* colors);

    // The entry of every mesh draw: nothing for 0 elements; the batch path while EDO_BATCHING is
    // on; otherwise drawPrimitives. extra and mapReference are passed on by the spatial
    // clustering driver only.
    virtual void drawMeshBuffer(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives,
                                u32 extra = 0,
                                const boost::intrusive_ptr<CMaterialVertexAttributeMap>& mapReference = NoMapReference);

    // Dynamic geometry: the caller writes the vertices of the streams' buffers itself before the
    // draw, every frame. Answers DynamicGeometryReady (4) when every record of mask in the streams
    // has a buffer with client memory covering vertices [firstVertex, firstVertex + vertexCount);
    // any other answer (8) means nothing may be drawn from them this frame. The OpenGL ES drivers
    // back such a buffer by a streamed buffer object, filled anew at each draw.
    static constexpr u32 DynamicGeometryReady = 4;
    static constexpr u32 DynamicGeometryRefused = 8;
    virtual u32 beginDynamicGeometry(u32 firstVertex, u32 vertexCount, u32 mask,
                                     const boost::intrusive_ptr<CVertexStreams>* streams);
    // Ends the dynamic draw begun with the same streams and mask.
    virtual void endDynamicGeometry(u32 firstVertex, const boost::intrusive_ptr<CVertexStreams>* streams, u32 mask);

    // Makes a material current (technique 255: none given). With batching on the material is
    // snapshotted and its batch material committed instead; the baker is chosen or kept here.
    void setMaterial(const boost::intrusive_ptr<CMaterial>& material, u8 technique,
                     const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap);
    // The commit step: stores the material, technique and map as current and applies the pass
    // (or only its render state when the committed material is unchanged).
    void setCurrentMaterial(CMaterial* material, u8 technique, const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap);

    // Draws the pending batch and moves to the next append buffer; always true. Without an append
    // buffer, or with nothing appended, nothing is drawn and the buffer stays current.
    virtual bool flushBatch();

    // Staging of software-processed vertex streams (mode 0 temporary, mode 1 cached). Result bits:
    // 4 the caller writes the vertex data into the staged streams; 1 the streams point at a source
    // segment; 8 nothing could be staged; 9 the cache holds other data; 16 nothing to stage.
    virtual boost::intrusive_ptr<CDriverBufferCache> createStreamBufferCache();
    virtual u32 acquireStreamBuffer(u32 mode, u32 start, u32 end, u32 mask, CVertexStreams* streams,
                                    boost::intrusive_ptr<CDriverBufferCache>* cacheSlot, bool allocate);
    virtual void releaseStreamBuffer(u32 mode, CVertexStreams* streams, u32 start, u32 mask, CDriverBufferCache* cache);

    // Draws one point with the "Force Commit Texture" renderer so that the graphics API really
    // uploads the texture; only while EDO_FORCE_COMMIT_TEXTURE is on. The current material stays.
    void forceCommitTexture(ITexture* texture);

    // Each driver's initialisation calls it once its features are known: immediate buffers and
    // stream sets, the texture-commit point, the two batching append buffers.
    void initImmediateBuffers();
    // Called first by every concrete driver's destructor.
    void releaseResources();

    // Sphere-map texture coordinates of count vertices (matrix: 16 floats, translation in 12..14;
    // normalMatrix: 16 floats or null). Each array advances by its own stride in bytes.
    static void computeSphereMapTexCoords(const f32* matrix, const f32* normalMatrix, u32 count, const void* positions,
                                          u32 positionStride, const void* normals, u32 normalStride, void* texCoords,
                                          u32 texCoordStride);

    // Append buffers: the first one added becomes current.
    void addAppendBuffer(const boost::intrusive_ptr<scene::CAppendMeshBuffer>& buffer);
    // Unmaps and drops every append buffer; nothing is current afterwards.
    void releaseAppendBuffers();
    // Flushes, then drops the batch baker and the batch material.
    void releaseBatchObjects();
    u32 getAppendBufferCount() const { return static_cast<u32>(m_appendBuffers.size()); }
    scene::CAppendMeshBuffer* getAppendBuffer(u32 index) const {
        return index < m_appendBuffers.size() ? m_appendBuffers[index].get() : nullptr;
    }
    scene::CAppendMeshBuffer* getCurrentAppendBuffer() const { return m_currentAppendBuffer; }
    u32 getCurrentAppendBufferIndex() const { return m_currentAppendBufferIndex; }
    const boost::intrusive_ptr<CMaterial>& getBatchMaterial() const { return m_batchMaterial; }
    const IBatchBaker* getBatchBaker() const { return m_batchBaker.get(); }
    CMaterial* getLastBatchedMaterialSnapshot() const { return m_lastBatchedMaterialSnapshot; }
    CMaterial* getLastBatchedMaterial() const { return m_lastBatchedMaterial; }
    u8 getLastBatchedTechnique() const { return m_lastBatchedTechnique; }
    const boost::intrusive_ptr<CVertexStreams>& getImmediateStreams(u32 set) const { return m_immediateStreams[set < 3 ? set : 0]; }
    const boost::intrusive_ptr<IBuffer>& getImmediateBuffer(u32 index) const { return m_immediateBuffers[index < 3 ? index : 0]; }
    u32 getTemporaryBufferCount() const { return static_cast<u32>(m_temporaryBuffers.size()); }
    const boost::intrusive_ptr<CVertexStreams>& getSinglePointStreams() const { return m_singlePointStreams; }

    // The null map reference of drawMeshBuffer.
    static const boost::intrusive_ptr<CMaterialVertexAttributeMap> NoMapReference;

    // The actual draw with the current material; counts a draw call (a 2D one in render mode 1,
    // else a 3D one, setting render mode 2) and adds the primitives to the frame counters.
    virtual bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>& streams,
                                const SPrimitiveStream& primitives) = 0;
    // Called by addTexture once the descriptor passed validation.
    virtual void createTextureImpl(boost::intrusive_ptr<ITexture>& out, const c8* name, const STextureDesc& desc) = 0;
    // Applies pass 0 of the current material as the committed one.
    virtual void applyMaterialPass() = 0;
    // Applies again only the render state of the first pass of the renderer's current technique.
    virtual void applyMaterialRenderState(CMaterialRenderer* renderer) = 0;
    // Forgets the material if it is the current or the committed one.
    virtual void onMaterialReleased(CMaterial* material);
    // Forgets the shader if it is the current one.
    virtual void onShaderReleased(IShader* shader);
    // Shows the frame; a non-zero mask clears afterwards.
    virtual bool present(u32 clearMask) = 0;

    // Validates the descriptor against the feature set, then makes the texture through
    // createTextureImpl. Null, after an error line, when the descriptor is refused.
    boost::intrusive_ptr<ITexture> addTexture(const c8* name, const STextureDesc& desc);

    // Called by each driver's initialisation: stores the counts and adds the dynamic-light
    // ("DynamicLight0".."DynamicLight<n-1>", holding the default light), "SceneAmbientLight" and
    // fog ("FogColor<i>", "FogDensity<i>", "FogStartEnd<i>", i = 0..3) global parameters, each
    // with one binding. n is capped at MaxDynamicLights.
    void initGlobalParameters(u32 hardwareLights, u32 dynamicLights, u32 stencilBits);
    // Sets the light into the next free dynamic-light parameter and returns the new number of
    // lights set; once every parameter holds a light nothing changes.
    u32 addDynamicLight(const boost::intrusive_ptr<CLight>& light);
    // The light set at index i (not referenced), or null for an index at or past the number set.
    CLight* getDynamicLight(u32 index) const;
    // Every parameter that holds a light gets the default light again; none are set afterwards.
    void deleteAllDynamicLights();

    // Quarter turns 0 to 3; rotates the screen framebuffer's size, visible area and viewport.
    void setScreenOrientation(s32 orientation);
    // Places the logical screen on a rectangle of the physical surface (as the current
    // orientation shows it), clipped to the surface; its viewport becomes the whole logical
    // screen and the rest of the surface its margin. An area of nothing left changes nothing.
    void setScreenArea(const core::recti& area);
    // The next clearBuffers first clears the whole surface, the margin's bands included.
    void requestFullClear() { m_internalFlags |= EDIF_FULL_CLEAR_PENDING; }
    s32 getScreenOrientation() const { return m_orientation; }
    // Changes whenever the screen framebuffer's logical screen moves on the surface (orientation,
    // origin, margin or size): a rectangle the driver sent for the screen before means another
    // place on the surface now.
    u32 getScreenMappingSerial() const { return m_screenMappingSerial; }

    // Logical to physical coordinates of the screen framebuffer (and back) for the current
    // orientation; unchanged without a screen framebuffer or with orientation 0 and no margin.
    core::position2di mapPointToPhysical(const core::position2di& p) const;
    core::recti mapRectToPhysical(const core::recti& r) const;
    core::recti mapRectToLogical(const core::recti& r) const;
    // The same for an explicit orientation, surface size, origin and margin.
    static core::position2di mapPointToPhysical(const core::position2di& p, s32 orientation,
                                                const core::dimension2di& size, const core::position2di& origin,
                                                const core::dimension2di& margin);
    static core::position2di mapPointToLogical(const core::position2di& p, s32 orientation,
                                               const core::dimension2di& size, const core::position2di& origin,
                                               const core::dimension2di& margin);
    static core::recti mapRectToPhysical(const core::recti& r, s32 orientation, const core::dimension2di& size,
                                         const core::position2di& origin, const core::dimension2di& margin);
    static core::recti mapRectToLogical(const core::recti& r, s32 orientation, const core::dimension2di& size,
                                        const core::position2di& origin, const core::dimension2di& margin);

    // Rotates and mirrors a projection for the screen orientation while at most the screen target
    // is bound; matrices for other targets are left alone.
    void mapOrientedMatrix(core::matrix4& matrix) const;

    u32 getOptions() const { return m_options; }
    // True when every bit of bits is set.
    bool getOption(u32 bits) const { return (m_options & bits) == bits; }
    bool queryFeature(E_DRIVER_FEATURE feature) const {
        return static_cast<u32>(feature) < EDF_COUNT && m_features.test(feature);
    }
    const std::bitset<EDF_COUNT>& getFeatures() const { return m_features; }

    CFPSCounter& getFPSCounter() { return m_fpsCounter; }
    const CFPSCounter& getFPSCounter() const { return m_fpsCounter; }
    u32 getDrawCalls() const { return m_fpsCounter.DrawCalls; }
    // Mode 0: last frame, 1: per second, 2: since start; anything else 0.
    u32 getPrimitiveCountDrawn(u32 mode) const;
    u32 getFrameNumber() const { return m_frameNumber; }
    u32 getPrimitivesDrawn() const { return m_primitivesDrawn; }
    u32 getDrawCallCount() const { return m_drawCalls; }
    u32 getDrawCall2DCount() const { return m_drawCalls2D; }
    u32 getTextureBindingCount() const { return m_textureBindings; }

    const core::stringc& getName() const { return m_driverName; }
    const core::stringc& getDescription() const { return m_driverDescription; }
    // The renderer OpenGL names (GL_RENDERER); empty for drivers without one.
    const core::stringc& getRendererName() const { return m_rendererName; }
    const core::dimension2di& getScreenSize() const { return m_screenSize; }
    u32 getTextureUnitCount() const { return m_textureUnitCount; }
    s32 getRenderMode() const { return m_renderMode; }
    u32 getInternalFlags() const { return m_internalFlags; }
    const SExposedVideoData& getExposedVideoData() const { return m_exposedData; }
    u8 getStencilBits() const { return m_stencilBits; }
    u16 getHardwareLightCount() const { return m_hardwareLightCount; }
    u16 getDynamicLightParameterCount() const { return m_dynamicLightParameterCount; }
    u16 getDynamicLightCount() const { return m_dynamicLightCount; }
    u16 getFirstDynamicLightId() const { return m_firstDynamicLightId; }
    u16 getSceneAmbientLightId() const { return m_sceneAmbientLightId; }
    u16 getFogColorId(u32 set) const { return set < 4 ? m_fogColorIds[set] : InvalidId; }
    const boost::intrusive_ptr<CLight>& getDefaultLight() const { return m_defaultLight; }

    u32 getRenderTargetCount() const { return static_cast<u32>(m_renderTargets.size()); }
    // The last element of the stack, or null.
    IRenderTarget* getCurrentRenderTarget() const {
        return m_renderTargets.empty() ? nullptr : m_renderTargets.back().get();
    }
    // Element 0 when it is a screen framebuffer, else null.
    IFramebuffer* getScreenRenderTarget() const;

    IDevice* getDevice() const { return m_device; }
    IShaderManager* getShaderManager() const { return m_shaderManager.get(); }
    CMaterialRendererManager* getMaterialRendererManager() const { return m_materialRendererManager; }
    CTextureManager* getTextureManager() const { return m_textureManager; }
    CGlobalMaterialParameterManager* getGlobalMaterialParameterManager() const { return m_globalParameterManager; }
    const SMaterialTechniqueMap& getTechniqueMap() const { return m_techniqueMap; }

    CMaterial* getCurrentMaterial() const { return m_currentMaterial; }
    CMaterial* getCommittedMaterial() const { return m_committedMaterial; }
    u8 getCurrentTechnique() const { return m_currentTechnique; }
    u8 getCommittedTechnique() const { return m_committedTechnique; }
    IShader* getCurrentShader() const { return m_currentShader; }
    const boost::intrusive_ptr<CVertexAttributeMap>* getCurrentVertexAttributeMap() const { return m_currentAttributeMap; }

    IMaterialCallback* getMaterialCallback() const { return m_materialCallback; }
    void setMaterialCallback(IMaterialCallback* callback) { m_materialCallback = callback; }
    u32 getBatchVertexLimit() const { return m_batchVertexLimit; }
    void setBatchVertexLimit(u32 limit) { m_batchVertexLimit = limit; }

protected:
    // The shader manager's ownership passes to the driver. Without a default light the driver
    // makes an ambient one; without a global parameter manager it makes and owns one (with a
    // given one it looks the dynamic-light, fog and ambient ids up in it); without a renderer
    // manager it makes and owns one; the same for the texture manager.
    IVideoDriver(IDevice* device, IShaderManager* shaderManager, CMaterialRendererManager* rendererManager = nullptr,
                 CTextureManager* textureManager = nullptr,
                 CGlobalMaterialParameterManager* globalParameterManager = nullptr,
                 const boost::intrusive_ptr<CLight>& defaultLight = nullptr);

    core::stringc m_driverName;
    core::stringc m_driverDescription;
    core::stringc m_rendererName;

    u16 m_firstDynamicLightId = InvalidId;
    u16 m_dynamicLightCount = 0;
    u16 m_dynamicLightParameterCount = 0;
    u16 m_hardwareLightCount = 0;

    // What a dynamic-light parameter holds when no light is set.
    boost::intrusive_ptr<CLight> m_defaultLight;

    core::dimension2di m_screenSize;
    u32 m_textureUnitCount = 4;
    u32 m_frameNumber = 0;

    CFPSCounter m_fpsCounter;
    // Per-frame counters, added to while drawing, zeroed by beginScene.
    u32 m_primitivesDrawn = 0;
    u32 m_drawCalls = 0;
    u32 m_drawCalls2D = 0;
    u32 m_textureBindings = 0;

    u32 m_options = EDO_DEFAULT;
    SExposedVideoData m_exposedData;
    std::bitset<EDF_COUNT> m_features;
    s32 m_renderMode = ERM_NONE;

    // Immediate-mode stream sets (interleaved, separate arrays, textured quad) and buffers
    // (vertices, colours, indices), and the pool of temporary vertex buffers.
    boost::intrusive_ptr<CVertexStreams> m_immediateStreams[3];
    boost::intrusive_ptr<IBuffer> m_immediateBuffers[3];
    core::array<boost::intrusive_ptr<IBuffer>> m_temporaryBuffers;

    // Element 0 is the screen framebuffer; the last element is the current target.
    core::array<boost::intrusive_ptr<IRenderTarget>> m_renderTargets;

    IDevice* m_device;
    boost::scoped_ptr<IShaderManager> m_shaderManager;
    CMaterialRendererManager* m_materialRendererManager;
    CTextureManager* m_textureManager;
    CGlobalMaterialParameterManager* m_globalParameterManager;

    const boost::intrusive_ptr<CVertexAttributeMap>* m_currentAttributeMap = nullptr;
    CMaterial* m_currentMaterial = nullptr;
    // The material whose render state was last applied.
    CMaterial* m_committedMaterial = nullptr;
    IShader* m_currentShader = nullptr;
    u8 m_currentTechnique = NoTechnique;
    u8 m_committedTechnique = NoTechnique;

    u16 m_fogColorIds[4] = {InvalidId, InvalidId, InvalidId, InvalidId};

    SMaterialTechniqueMap m_techniqueMap;
    IMaterialCallback* m_materialCallback = nullptr;
    u32 m_batchVertexLimit = DefaultBatchVertexLimit;

    core::array<boost::intrusive_ptr<scene::CAppendMeshBuffer>> m_appendBuffers;
    u32 m_currentAppendBufferIndex = 0;
    scene::CAppendMeshBuffer* m_currentAppendBuffer = nullptr;
    boost::intrusive_ptr<CMaterial> m_batchMaterial;
    boost::intrusive_ptr<const IBatchBaker> m_batchBaker;
    // Owned copy of the last batched material, and that material's identity.
    CMaterial* m_lastBatchedMaterialSnapshot = nullptr;
    CMaterial* m_lastBatchedMaterial = nullptr;
    u8 m_lastBatchedTechnique = NoTechnique;

    u8 m_stencilBits = 0;
    u16 m_sceneAmbientLightId = InvalidId;

    u32 m_internalFlags = 0;
    s32 m_orientation = 0;
    u32 m_screenMappingSerial = 0;

    // The texture-commit draw: one point, and the attribute maps that read it.
    boost::intrusive_ptr<CVertexStreams> m_singlePointStreams;
    boost::intrusive_ptr<CVertexAttributeMap> m_singlePointAttributeMaps[4];

    // Every render buffer the driver made; they remove themselves when destroyed.
    core::array<IRenderBuffer*> m_renderBuffers;

    // The batch path of drawMeshBuffer.
    void drawBatched(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives);
    // Whether the draw fits an empty append buffer (and the per-draw limit when one is given).
    static bool fitsAppendBuffer(const scene::CAppendMeshBuffer& buffer, u32 vertices, u32 triangles, u32 vertexLimit);
    // Whether the draw fits the free part of the append buffer.
    static bool hasRoom(const scene::CAppendMeshBuffer& buffer, u32 vertices, u32 triangles);
    // Bakes one draw into the current append buffer (mapped here when needed) with the current
    // baker; false when nothing could be baked.
    bool bakeIntoAppendBuffer(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives,
                              u32 triangles);
    // After a flush: lays the new current buffer out again when the rotation changed the layout.
    void rebindBatchBakerIfNeeded();
    // Baker and batch material for the material (both released for null).
    void selectBatchBaker(CMaterial* material, u8 technique);
    // Destroys the snapshot of the last batched material and forgets that material.
    void destroyBatchSnapshot();
    // drawPrimitives with EDIF_DRAWING_MESH_BUFFER set around it.
    bool drawPrimitivesFlagged(const boost::intrusive_ptr<CVertexStreams>& streams, const SPrimitiveStream& primitives);

private:
    // The base made the global parameter manager (flag 0x20 also speaks for the texture manager).
    bool m_ownsGlobalParameterManager = false;
    // The base made the texture manager.
    bool m_ownsTextureManager = false;
};

} // namespace zorvik::video
