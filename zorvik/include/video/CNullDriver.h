// The video driver that draws nothing: driver type EDT_NULL, and the base of the spatial
// clustering driver. Buffers and textures exist as client copies only, render states read back
// fixed defaults, draws do nothing; the frame statistics and the render-target stack of the base
// work as usual.
// Mesh draws take the base's path (batching stays off, so they reach drawPrimitives, which draws
// nothing); draw2DLine does nothing. The null driver makes no immediate buffers.
// onMaterialReleased keeps the base's behaviour: a released material is forgotten.
#pragma once

#include "video/IVideoDriver.h"

#include <cstddef>

namespace zorvik::video {

class CNullDriver : public IVideoDriver {
public:
    // The driver of type EDT_NULL. screenSize is the device's window size, the size of the null
    // screen framebuffer.
    CNullDriver(IDevice* device, const core::dimension2di& screenSize);
    // Without a device (tests, tools): as above.
    CNullDriver(std::nullptr_t, const core::dimension2di& screenSize)
        : CNullDriver(static_cast<IDevice*>(nullptr), screenSize) {}
    // Shares the source driver's device, renderer, texture and global parameter managers and
    // default light (not owned); no name, no description, no global parameters.
    CNullDriver(IVideoDriver* source, const core::dimension2di& screenSize);
    ~CNullDriver() override;

    // Leaves the frame number and the per-frame counters alone.
    bool beginScene() override { return true; }
    bool begin2D() override { return true; }
    bool end2D() override { return true; }
    void draw2DImage(const core::recti&, const core::recti&, const SColor[4], const core::recti*) override {}
    void draw2DLine(const core::position2di&, const core::position2di&, SColor) override {}

    E_DRIVER_TYPE getDriverType() const override { return EDT_NULL; }
    u32 getReservedCount() const override { return 0; }
    u32 getReservedLimit2() const override { return 5; }
    u32 getReservedCount2() const override { return 0; }
    u32 getMaxUserClipPlanes() const override { return 0; }

    // Only view, world and projection exist: other states are ignored and read as the identity.
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) override;
    const core::matrix4& getTransform(E_TRANSFORMATION_STATE state) const override;

    void restoreState() override {}

    // A CNullBuffer over the given client data.
    void createBuffer(boost::intrusive_ptr<IBuffer>& out, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size,
                      void* data, bool ownsData) override;

    IRenderTarget* createScreenRenderTarget(const core::dimension2di&, u32) override { return nullptr; }
    IRenderBuffer* createRenderBuffer(E_PIXEL_FORMAT, const core::dimension2di&) override { return nullptr; }
    IRenderTarget* createTextureRenderTarget(const boost::intrusive_ptr<ITexture>&, u32) override { return nullptr; }
    IRenderTarget* createRenderTarget() override { return nullptr; }
    boost::intrusive_ptr<CImage> createScreenShot() override { return nullptr; }

    bool swapBuffers(u32) override { return true; }
    void clearBuffers(u32) override {}
    bool present(u32) override { return false; }

    bool getBlendEnable() const override { return false; }
    void setBlendEnable(bool) override {}
    SColor getBlendColor() const override { return SColor(); }
    void setBlendColor(SColor) override {}
    E_BLEND_EQUATION getBlendEquation() const override { return EBE_ADD; }
    void setBlendEquation(E_BLEND_EQUATION) override {}
    void getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const override;
    void setBlendFunc(E_BLEND_FACTOR, E_BLEND_FACTOR) override {}
    void getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const override;
    void setColorMask(bool, bool, bool, bool) override {}
    SColor getClearColor() const override { return SColor(); }
    void setClearColor(SColor) override {}
    bool getCullEnable() const override { return false; }
    void setCullEnable(bool) override {}
    E_CULL_FACE getCullFace() const override { return ECULL_BACK; }
    void setCullFace(E_CULL_FACE) override {}
    E_FRONT_FACE getFrontFace() const override { return EFF_COUNTERCLOCKWISE; }
    void setFrontFace(E_FRONT_FACE) override {}
    bool getDepthTestEnable() const override { return false; }
    void setDepthTestEnable(bool) override {}
    E_COMPARE_FUNCTION getDepthFunc() const override { return ECMP_LESS; }
    void setDepthFunc(E_COMPARE_FUNCTION) override {}
    bool getDepthWriteMask() const override { return true; }
    void setDepthWriteMask(bool) override {}
    f32 getClearDepth() const override { return 0.0f; }
    void setClearDepth(f32) override {}
    void getDepthRange(f32& zNear, f32& zFar) const override;
    void setDepthRange(f32, f32) override {}
    bool getDitherEnable() const override { return false; }
    void setDitherEnable(bool) override {}
    f32 getLineWidth() const override { return 1.0f; }
    void setLineWidth(f32) override {}
    f32 getPointSize() const override { return 1.0f; }
    void setPointSize(f32) override {}
    E_FILL_MODE getFillMode() const override { return EFILL_FILL; }
    void setFillMode(E_FILL_MODE) override {}
    u32 getShadeMode() const override { return 0; }
    void setShadeMode(u32) override {}
    bool getPolygonOffsetFillEnable() const override { return false; }
    void setPolygonOffsetFillEnable(bool) override {}
    bool getPolygonOffsetLineEnable() const override { return false; }
    void setPolygonOffsetLineEnable(bool) override {}
    bool getPolygonOffsetPointEnable() const override { return false; }
    void setPolygonOffsetPointEnable(bool) override {}
    void getPolygonOffset(f32& factor, f32& units) const override;
    void setPolygonOffset(f32, f32) override {}
    bool getSampleAlphaToCoverageEnable() const override { return false; }
    void setSampleAlphaToCoverageEnable(bool) override {}
    bool getSampleCoverageEnable() const override { return false; }
    void setSampleCoverageEnable(bool) override {}
    bool getSampleCoverageInvert() const override { return false; }
    void setSampleCoverageInvert(bool) override {}
    f32 getSampleCoverageValue() const override { return 0.0f; }
    void setSampleCoverageValue(f32) override {}
    bool getScissorTestEnable() const override { return false; }
    void setScissorTestEnable(bool) override {}
    // The viewport of the current render target.
    const core::recti& getScissorRect() const override;
    void setScissorRect(const core::recti&) override {}
    bool getStencilTestEnable() const override { return false; }
    void setStencilTestEnable(bool) override {}
    E_COMPARE_FUNCTION getStencilFunc() const override { return ECMP_ALWAYS; }
    void setStencilFunc(E_COMPARE_FUNCTION) override {}
    u8 getStencilRef() const override { return 0; }
    void setStencilRef(u8) override {}
    u8 getStencilFuncMask() const override { return 0xFF; }
    void setStencilFuncMask(u8) override {}
    E_STENCIL_OP getStencilFailOp() const override { return ESO_KEEP; }
    void setStencilFailOp(E_STENCIL_OP) override {}
    E_STENCIL_OP getStencilDepthFailOp() const override { return ESO_KEEP; }
    void setStencilDepthFailOp(E_STENCIL_OP) override {}
    E_STENCIL_OP getStencilPassOp() const override { return ESO_KEEP; }
    void setStencilPassOp(E_STENCIL_OP) override {}
    u8 getStencilWriteMask() const override { return 0xFF; }
    void setStencilWriteMask(u8) override {}
    u8 getClearStencil() const override { return 0; }
    void setClearStencil(u8) override {}

    void getRenderTargetState(SRenderTargetState&) const override {}
    void setRenderTargetState(const SRenderTargetState&) override {}
    void setViewport(const core::recti&) override {}

    // Draws nothing.
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>&, const SPrimitiveStream&) override {
        return false;
    }
    // A CNullTexture for the descriptor.
    void createTextureImpl(boost::intrusive_ptr<ITexture>& out, const c8* name, const STextureDesc& desc) override;
    void applyMaterialPass() override {}
    void applyMaterialRenderState(CMaterialRenderer*) override {}

    // Extension points of this driver and the spatial clustering driver; they do nothing and
    // nothing calls them.
    virtual void reservedNoOp1() {}
    virtual void reservedNoOp2() {}
    virtual void reservedNoOp3() {}

protected:
    // The view, world and projection matrices.
    core::matrix4 m_matrices[ETS_COUNT];

private:
    // Zeroes the exposed data and pushes a null framebuffer of the screen size.
    void initScreenTarget(const core::dimension2di& screenSize);
};

// The driver the device makes for EDT_NULL, with one reference.
CNullDriver* createNullDriver(IDevice* device, const core::dimension2di& screenSize);

} // namespace zorvik::video
