// The oriented box that stands for a car or a movable track object in the collision tests. It
// keeps a base point, Euler angles and extents, and rebuilds what follows from them (axes, world
// bounds, radius, flat corners, the four reference points under the wheels) only when a dirty bit
// says so. It also keeps the floor found under each reference point.
#pragma once

#include "aabbox3d.h"
#include "vector3d.h"

#include <cstdint>

class CollisionBox {
public:
    enum EDirty : uint32_t {
        DIRTY_BODY_EXTENTS = 0x1,
        DIRTY_REFERENCE_EXTENTS = 0x2,
        DIRTY_POSITION = 0x4,
        DIRTY_ANGLES = 0x8,
    };

    CollisionBox();
    virtual ~CollisionBox() = default;
    CollisionBox(const CollisionBox&) = default;
    CollisionBox& operator=(const CollisionBox&) = default;

    // Rebuilds what the dirty bits call for, then clears them all.
    void Update();
    // The flat corner (0 to 3) nearest to the point; the earlier one on a tie.
    int GetNearestCorner(const zorvik::core::vector3df& point) const;

    // Writers that mark what they change.
    void SetPosition(const zorvik::core::vector3df& position) {
        m_position = position;
        m_dirty |= DIRTY_POSITION;
    }
    void SetAngles(const zorvik::core::vector3df& base, const zorvik::core::vector3df& extra) {
        m_angles = base;
        m_extraAngles = extra;
        m_dirty |= DIRTY_ANGLES;
    }
    void SetExtraAngles(const zorvik::core::vector3df& extra) {
        m_extraAngles = extra;
        m_dirty |= DIRTY_ANGLES;
    }
    void SetBodyExtents(float front, float back, float sidePlus, float sideMinus, float height) {
        m_front = front;
        m_back = back;
        m_sidePlus = sidePlus;
        m_sideMinus = sideMinus;
        m_height = height;
        m_dirty |= DIRTY_BODY_EXTENTS;
    }
    void SetReferenceExtents(float front, float back, float sidePlus, float sideMinus) {
        m_refFront = front;
        m_refBack = back;
        m_refSidePlus = sidePlus;
        m_refSideMinus = sideMinus;
        m_dirty |= DIRTY_REFERENCE_EXTENTS;
    }

    uint32_t m_dirty = 0xFFFF;
    // Counts the updates that had something to rebuild.
    uint32_t m_revision = 0;
    zorvik::core::aabbox3df m_bounds{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    float m_radius = 0.f;
    // Body extents: front and back along forward, the sides along side, height along up.
    float m_front = 0.f, m_back = 0.f, m_sidePlus = 0.f, m_sideMinus = 0.f, m_height = 0.f;
    // Where the reference points sit.
    float m_refFront = 0.f, m_refBack = 0.f, m_refSidePlus = 0.f, m_refSideMinus = 0.f;
    // At the base height: front/+side, front/-side, back/+side, back/-side, then the same again.
    zorvik::core::vector3df m_corners[8];
    zorvik::core::vector3df m_referencePoints[4];
    // The floor under each reference point.
    int m_surface[4] = {0, 0, 0, 0};
    float m_colour[4][3] = {{1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}};
    uint8_t m_route[4] = {0, 0, 0, 0};
    zorvik::core::vector3df m_forward{0.f, 0.f, -1.f};
    zorvik::core::vector3df m_side{1.f, 0.f, 0.f};
    zorvik::core::vector3df m_up{0.f, 1.f, 0.f};
    zorvik::core::vector3df m_position;
    // Pitch, yaw, roll in radians; the angle of each axis is base + extra.
    zorvik::core::vector3df m_angles;
    zorvik::core::vector3df m_extraAngles;

private:
    // The axes of yaw a, roll b and pitch c.
    void updateAxes(double a, double b, double c);

    // The angle sums (yaw, roll, pitch) the axes were last made from.
    double m_axesAngles[3] = {0.0, 0.0, 0.0};
    bool m_axesKept = false;
};
