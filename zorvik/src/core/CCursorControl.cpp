/*
 * Keeps the cursor position in pixels and converts it to and from fractions of the window, or of a
 * reference rectangle while one is set. Moves end in the two-integer moveTo, which just stores the
 * point, and moveToRelative scales by the window size.
 */
#include "CCursorControl.h"

namespace zorvik {

// A zero extent gets an inverse of 0, so relativePosition gives 0 on that axis instead of dividing
// by zero.
CCursorControl::CCursorControl(s32 width, s32 height, IDevice* device)
    : m_width(width), m_height(height), m_invWidth(width ? 1.0f / static_cast<f32>(width) : 0.0f),
      m_invHeight(height ? 1.0f / static_cast<f32>(height) : 0.0f), m_device(device) {}

void CCursorControl::moveToRelative(f32 x, f32 y) {
    moveTo(static_cast<s32>(static_cast<f32>(m_width) * x), static_cast<s32>(static_cast<f32>(m_height) * y));
}

void CCursorControl::moveTo(const core::position2di& position) {
    if (position != m_position) moveTo(position.X, position.Y);
}

void CCursorControl::moveTo(s32 x, s32 y) { m_position = core::position2di(x, y); }

core::vector2df CCursorControl::relativePosition() const {
    if (m_useReferenceRect)
        return core::vector2df(static_cast<f32>(m_position.X) / static_cast<f32>(m_referenceRect.getWidth()),
                               static_cast<f32>(m_position.Y) / static_cast<f32>(m_referenceRect.getHeight()));
    return core::vector2df(static_cast<f32>(m_position.X) * m_invWidth, static_cast<f32>(m_position.Y) * m_invHeight);
}

void CCursorControl::setReferenceArea(const core::recti* area) {
    if (!area) {
        m_useReferenceRect = false;
        return;
    }
    m_referenceRect = *area;
    m_useReferenceRect = true;
    // Never an empty or odd extent: the relative position divides by it.
    const s32 h = m_referenceRect.getHeight();
    // Growing the lower right corner keeps the origin in place: a height of 101 becomes 102.
    if (h == 0 || (h & 1)) m_referenceRect.LowerRightCorner.Y += 1;
    const s32 w = m_referenceRect.getWidth();
    if (w == 0 || (w & 1)) m_referenceRect.LowerRightCorner.X += 1;
}

} // namespace zorvik
