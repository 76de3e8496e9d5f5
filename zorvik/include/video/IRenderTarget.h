// Base of everything the driver draws into: the target's size and its viewport, kept inside it.
#pragma once

#include "IReferenceCounted.h"
#include "dimension2d.h"
#include "rect.h"

namespace zorvik::video {

class IVideoDriver;

class IRenderTarget : public IReferenceCounted {
public:
    IRenderTarget(IVideoDriver* driver, const core::dimension2di& size)
        : m_driver(driver), m_size(size), m_viewport(0, 0, size.Width, size.Height) {}
    ~IRenderTarget() override = default;

    // Stores r clamped to (0, 0, width, height) without inverting it; the driver applies it
    // when this target is the current one.
    virtual void setViewport(const core::recti& r);
    // Makes this target the graphics API's drawing target.
    virtual void bind() = 0;
    // Leaves it.
    virtual void unbind() = 0;

    IVideoDriver* getVideoDriver() const { return m_driver; }
    const core::dimension2di& getSize() const { return m_size; }
    const core::recti& getViewport() const { return m_viewport; }

protected:
    IVideoDriver* m_driver;
    core::dimension2di m_size;
    core::recti m_viewport;
};

} // namespace zorvik::video
