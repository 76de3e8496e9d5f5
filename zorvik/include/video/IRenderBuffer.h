// Storage that is only rendered into, never sampled: the colour, depth or stencil attachment of
// an off-screen render target that needs no texture.
#pragma once

#include "IReferenceCounted.h"
#include "dimension2d.h"
#include "video/EPixelFormat.h"

namespace zorvik::video {

class IVideoDriver;

class IRenderBuffer : public IReferenceCounted {
public:
    IRenderBuffer(IVideoDriver* driver, E_PIXEL_FORMAT format, const core::dimension2di& size)
        : m_format(format), m_width(size.Width), m_height(size.Height), m_driver(driver) {}
    ~IRenderBuffer() override = default;

    // Drops the graphics API's storage; the next attach makes it again.
    virtual void releaseGLStorage() = 0;

    E_PIXEL_FORMAT getPixelFormat() const { return m_format; }
    s32 getWidth() const { return m_width; }
    s32 getHeight() const { return m_height; }
    core::dimension2di getSize() const { return core::dimension2di(m_width, m_height); }
    IVideoDriver* getVideoDriver() const { return m_driver; }

protected:
    E_PIXEL_FORMAT m_format;
    s32 m_width;
    s32 m_height;
    IVideoDriver* m_driver;
};

} // namespace zorvik::video
