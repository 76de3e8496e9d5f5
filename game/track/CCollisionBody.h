// The flat footprint of a moving body or a track object: an oriented rectangle in the horizontal
// plane, tested pairwise by the collision world.
#pragma once

#include "vector3d.h"

#include <cmath>

class CCollisionBody {
public:
    // Copies the values; the radius is the footprint's corner distance from the centre.
    void Set(const zorvik::core::vector3df& centre, const zorvik::core::vector3df& lengthAxis,
             const zorvik::core::vector3df& widthAxis, float halfLength, float halfWidth) {
        m_centre = centre;
        m_lengthAxis = lengthAxis;
        m_widthAxis = widthAxis;
        m_halfLength = halfLength;
        m_halfWidth = halfWidth;
        const float sum = halfLength * halfLength + halfWidth * halfWidth;
        m_radius = sum > 0.f ? std::sqrt(sum) : 0.f;
    }

    zorvik::core::vector3df m_centre;
    zorvik::core::vector3df m_lengthAxis; // unit, along the body's length
    zorvik::core::vector3df m_widthAxis;  // unit, across it
    float m_halfLength = 0.f;
    float m_halfWidth = 0.f;
    float m_radius = 0.f;
};
