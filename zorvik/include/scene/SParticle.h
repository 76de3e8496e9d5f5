// The particle record of the classic particle system node.
#pragma once

#include "vector3d.h"
#include "video/SColor.h"

namespace zorvik::scene {

struct SParticle {
    core::vector3df pos;
    // Displacement per millisecond.
    core::vector3df vector;
    u32 startTime = 0;
    u32 endTime = 0;
    video::SColor color;
    video::SColor startColor;
    core::vector3df startVector;
    f32 size = 0.f;
    // Percent.
    f32 sizeVariation = 0.f;
    // Radians.
    f32 spinAngle = 0.f;
    // Percent.
    f32 spinVariation = 0.f;
};

} // namespace zorvik::scene
