/*
 * Turns a box's base point, angles and extents into the world-space data that collision tests
 * read. The setters only store values and mark bits; Update then makes the axes first, because
 * bounds, corners and reference points are all laid out along them. Code that reads those results
 * must call Update after the last setter, or it sees the old placement.
 */
#include "track/CollisionBox.h"

#include <cmath>
#include <cstring>

using zorvik::core::vector3df;

CollisionBox::CollisionBox() = default;

// At zero angles the axes are side +X, up +Y and forward +Z; a yaw of 90 degrees alone turns
// forward to +X and side to -Z.
void CollisionBox::updateAxes(double a, double b, double c) {
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    m_side.set(static_cast<float>(ca * cb), static_cast<float>(ca * sb), static_cast<float>(-sa));
    m_up.set(static_cast<float>(sc * sa * cb - cc * sb), static_cast<float>(sc * sa * sb + cc * cb),
             static_cast<float>(sc * ca));
    m_forward.set(static_cast<float>(cc * sa * cb + sc * sb), static_cast<float>(cc * sa * sb - sc * cb),
                  static_cast<float>(cc * ca));
}

void CollisionBox::Update() {
    // Nothing it is made from changed: everything below stands as it is.
    if (m_dirty == 0) return;
    ++m_revision;
    if (m_dirty & DIRTY_ANGLES) {
        const double c = static_cast<double>(m_angles.X) + m_extraAngles.X; // pitch
        const double a = static_cast<double>(m_angles.Y) + m_extraAngles.Y; // yaw
        const double b = static_cast<double>(m_angles.Z) + m_extraAngles.Z; // roll
        // The axes of the angles last turned into axes are kept: the angles are set again every step,
        // mostly to what they were.
        const double angles[3] = {a, b, c};
        // m_axesKept covers the first run: the kept angles start as zeros, so a box at zero angles
        // would match them and keep its initial forward of -Z instead of the +Z that updateAxes
        // gives.
        if (!m_axesKept || std::memcmp(angles, m_axesAngles, sizeof(angles)) != 0) {
            std::memcpy(m_axesAngles, angles, sizeof(angles));
            m_axesKept = true;
            updateAxes(a, b, c);
        }
    }
    const vector3df frontPlus = m_position + m_forward * m_front + m_side * m_sidePlus;
    const vector3df frontMinus = m_position + m_forward * m_front - m_side * m_sideMinus;
    const vector3df backPlus = m_position - m_forward * m_back + m_side * m_sidePlus;
    const vector3df backMinus = m_position - m_forward * m_back - m_side * m_sideMinus;
    if (m_dirty & (DIRTY_BODY_EXTENTS | DIRTY_POSITION | DIRTY_ANGLES)) {
        m_bounds.reset(m_position);
        m_bounds.addInternalPoint(frontPlus);
        m_bounds.addInternalPoint(frontMinus);
        m_bounds.addInternalPoint(backPlus);
        m_bounds.addInternalPoint(backMinus);
        m_bounds.addInternalPoint(frontPlus + m_up * m_height);
    }
    if (m_dirty & (DIRTY_REFERENCE_EXTENTS | DIRTY_POSITION | DIRTY_ANGLES)) {
        const vector3df flat[4] = {frontPlus, frontMinus, backPlus, backMinus};
        for (int i = 0; i < 4; ++i) {
            m_corners[i].set(flat[i].X, m_position.Y, flat[i].Z);
            m_corners[i + 4] = m_corners[i];
        }
        // Written afresh, so heights that ProbeFloorPoints stored here are lost at the next move
        // or turn.
        m_referencePoints[0] = m_position + m_forward * m_refFront + m_side * m_refSidePlus;
        m_referencePoints[1] = m_position + m_forward * m_refFront - m_side * m_refSideMinus;
        m_referencePoints[2] = m_position - m_forward * m_refBack + m_side * m_refSidePlus;
        m_referencePoints[3] = m_position - m_forward * m_refBack - m_side * m_refSideMinus;
    }
    // Moving or turning does not change the radius. It is measured from the base point, hence the
    // longer of each pair: front 2, back 1, sides 1 and height 2 give sqrt(4 + 1 + 4) = 3.
    if (m_dirty & DIRTY_BODY_EXTENTS) {
        const float length = m_front > m_back ? m_front : m_back;
        const float width = m_sidePlus > m_sideMinus ? m_sidePlus : m_sideMinus;
        const float sum = length * length + width * width + m_height * m_height;
        m_radius = sum > 0.f ? std::sqrt(sum) : 0.f;
    }
    m_dirty = 0;
}

int CollisionBox::GetNearestCorner(const vector3df& point) const {
    // Corners 4 to 7 repeat the first four, so they are not searched.
    int nearest = 0;
    float best = point.getDistanceFromSQ(m_corners[0]);
    for (int i = 1; i < 4; ++i) {
        const float d = point.getDistanceFromSQ(m_corners[i]);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}
