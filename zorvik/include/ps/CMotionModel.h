// Particle motion: a direction and speed at birth, turned by the node, and every update a move by
// the velocity (times a constant or a track over life) plus a random jitter.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

class CMotionModel : public virtual IParticleSystemCore {
public:
    CMotionModel();

    void resetMotion() override {}
    // One draw for the whole batch (the jitter amplitude spread, made even for an empty batch);
    // per particle one draw for the speed spread when SpeedVariation is not 0, then three for the
    // direction: Direction + (2r - 1) DirectionVariation turned by the node and normalised, or,
    // when neither is given, a random direction (r - 0.5) not turned.
    void initMotion(SParticle* first, SParticle* last) override;
    // Position += Velocity DeltaTime s, then three draws per particle for the jitter
    // (r - 0.5) MotionRandom m DeltaTime, s and m being the scales (constant or track over life).
    void updateMotion(SParticle* first, SParticle* last) override;

    core::vector3df Direction;
    core::vector3df DirectionVariation;
    f32 MotionRandom = 0.f;
    f32 MotionRandomVariation = 0.f;
    s32 SpeedScaleOverLife = 0;
    s32 MotionRandomScaleOverLife = 0;
    SScale SpeedScale;
    SScale MotionRandomScale;
    f32 Speed = 0.f;
    f32 SpeedVariation = 0.f;
};

} // namespace zorvik::ps
