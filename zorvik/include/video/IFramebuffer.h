// The screen target: origin and margin place the logical screen inside the physical surface.
#pragma once

#include "position2d.h"
#include "video/IRenderTarget.h"

namespace zorvik::video {

class IFramebuffer : public IRenderTarget {
public:
    IFramebuffer(IVideoDriver* driver, const core::dimension2di& size) : IRenderTarget(driver, size) {}
    ~IFramebuffer() override = default;

    // Leaving the screen target does nothing.
    void unbind() override {}

    const core::position2di& getOrigin() const { return m_origin; }
    // By how much the physical surface exceeds the logical size.
    const core::dimension2di& getMargin() const { return m_margin; }

    void setOrigin(const core::position2di& origin) { m_origin = origin; }
    void setMargin(const core::dimension2di& margin) { m_margin = margin; }
    // The size alone; the viewport is left to setViewport.
    void setSize(const core::dimension2di& size) { m_size = size; }

protected:
    core::position2di m_origin;
    core::dimension2di m_margin;
};

} // namespace zorvik::video
