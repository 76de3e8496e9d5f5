// The particle record of the particle-system manager's systems.
#pragma once

#include "vector3d.h"

namespace zorvik::ps {

struct SParticle {
    // World position; the force objects rely on position and velocity coming first.
    core::vector3df Position;
    // Units per second.
    core::vector3df Velocity;
    // Unit emission direction.
    core::vector3df Direction;
    // Packed colour, red in the lowest byte.
    u32 Color = 0xFFFFFFFFu;
    // Flip-book frame: left u, top v, right u, bottom v.
    f32 UVRect[4] = {0.f, 0.f, 1.f, 1.f};
    // The particle's own track offset and length.
    f32 AnimOffset = 0.f;
    f32 AnimLength = 0.f;
    // Seconds.
    f32 Age = 0.f;
    f32 Life = 0.f;
    core::vector3df Size;
    // Size at birth before scaling.
    core::vector3df BaseSize;
    // Degrees per second.
    f32 Spin = 0.f;
    // Radians.
    f32 Angle = 0.f;
    core::vector3df SpinAxis;
    // Radians, used by the alignment to the motion.
    f32 AngleOffset = 0.f;
    // Spin speed at birth, degrees per second.
    f32 BaseSpin = 0.f;
    // Rotation pivot scaled by the size ratio.
    core::vector3df Pivot;
    // Jitter amplitude.
    f32 MotionRandom = 0.f;
    // Squared distance to the view point.
    f32 SortKey = 0.f;
};

// What every new particle starts as: all zero but the opaque white colour and the whole texture.
inline constexpr SParticle kDefaultParticle{};

} // namespace zorvik::ps
