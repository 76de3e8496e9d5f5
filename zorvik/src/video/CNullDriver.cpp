/*
 * Implements the video driver interface with null buffers, textures and a null framebuffer, and
 * answers state queries with fixed values. Transforms are really stored and can be read back. A
 * driver is built either on its own or from a source driver, whose managers and default light it
 * then shares; both ways finish by pushing a screen target, from which getScissorRect takes its
 * rectangle.
 */
#include "video/CNullDriver.h"

#include "video/CGenericShaderManager.h"
#include "video/CNullBuffer.h"
#include "video/CNullFramebuffer.h"
#include "video/CNullTexture.h"

namespace zorvik::video {

CNullDriver::CNullDriver(IDevice* device, const core::dimension2di& screenSize)
    : IVideoDriver(device, new CGenericShaderManager()) {
    m_driverName = "NullDriver";
    m_driverDescription = "Not available on this driver.";
    initScreenTarget(screenSize);
    initGlobalParameters(1, 1, 0);
}

// Every shared object becomes null when there is no source, while the shader manager is new in
// both cases. The global parameters are not initialised here, since their manager is the source's.
CNullDriver::CNullDriver(IVideoDriver* source, const core::dimension2di& screenSize)
    : IVideoDriver(source ? source->getDevice() : nullptr, new CGenericShaderManager(),
                   source ? source->getMaterialRendererManager() : nullptr,
                   source ? source->getTextureManager() : nullptr,
                   source ? source->getGlobalMaterialParameterManager() : nullptr,
                   source ? source->getDefaultLight() : nullptr) {
    initScreenTarget(screenSize);
}

CNullDriver::~CNullDriver() = default;

void CNullDriver::initScreenTarget(const core::dimension2di& screenSize) {
    m_exposedData = SExposedVideoData();
    // The new framebuffer's first reference is taken over, not counted twice, before the target is
    // pushed.
    boost::intrusive_ptr<IRenderTarget> screen(new CNullFramebuffer(this, screenSize), false);
    pushRenderTarget(screen);
}

void CNullDriver::setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& matrix) {
    // A state out of range is ignored here and reads back as the identity matrix in getTransform.
    if (state < ETS_COUNT) m_matrices[state] = matrix;
}

const core::matrix4& CNullDriver::getTransform(E_TRANSFORMATION_STATE state) const {
    return state < ETS_COUNT ? m_matrices[state] : core::kIdentityMatrix;
}

void CNullDriver::createBuffer(boost::intrusive_ptr<IBuffer>& out, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size,
                               void* data, bool ownsData) {
    out = boost::intrusive_ptr<IBuffer>(new CNullBuffer(type, usage, size, data, ownsData), false);
}

void CNullDriver::createTextureImpl(boost::intrusive_ptr<ITexture>& out, const c8* name, const STextureDesc& desc) {
    out = boost::intrusive_ptr<ITexture>(new CNullTexture(name, this, desc), false);
}

void CNullDriver::getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const {
    // One and zero mean that the source replaces the destination, as without blending.
    source = EBLF_ONE;
    destination = EBLF_ZERO;
}

void CNullDriver::getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const {
    red = green = blue = alpha = true;
}

void CNullDriver::getDepthRange(f32& zNear, f32& zFar) const {
    zNear = 0.0f;
    zFar = 1.0f;
}

void CNullDriver::getPolygonOffset(f32& factor, f32& units) const {
    factor = 0.0f;
    units = 1.0f;
}

const core::recti& CNullDriver::getScissorRect() const {
    // Needed because a reference is returned: without a current target there is no viewport to
    // refer to.
    static const core::recti none;
    const IRenderTarget* target = getCurrentRenderTarget();
    return target ? target->getViewport() : none;
}

CNullDriver* createNullDriver(IDevice* device, const core::dimension2di& screenSize) {
    return new CNullDriver(device, screenSize);
}

} // namespace zorvik::video
