#include "video/IRenderTarget.h"

#include "video/IVideoDriver.h"

#include <algorithm>

namespace zorvik::video {

void IRenderTarget::setViewport(const core::recti& r) {
    m_viewport = r;
    core::position2di& p0 = m_viewport.UpperLeftCorner;
    core::position2di& p1 = m_viewport.LowerRightCorner;
    p1.X = std::min(p1.X, m_size.Width);
    p1.Y = std::min(p1.Y, m_size.Height);
    // A rectangle wholly left of or above the target would otherwise keep negative corners.
    p1.X = std::max(p1.X, 0);
    p1.Y = std::max(p1.Y, 0);
    p0.X = std::max(p0.X, 0);
    p0.Y = std::max(p0.Y, 0);
    // An inverted rectangle collapses to an empty one at its lower right corner.
    p0.Y = std::min(p0.Y, p1.Y);
    p0.X = std::min(p0.X, p1.X);

    if (m_driver && m_driver->getCurrentRenderTarget() == this) m_driver->setViewport(m_viewport);
}

} // namespace zorvik::video
