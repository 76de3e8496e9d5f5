// The Collada particle systems (the 'daep' nodes of the scene files): their particle record, their
// core (the shared core template over that record, same operations in the same order) and the
// controller, which owns the random state and the node transformation and drives the models'
// steps. Each model lives in ColladaParticleModels.h, the render models in
// ColladaParticleRenderModel.h.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::collada::particle_system {

struct SParticle {
    // World coordinates; the force objects rely on position and velocity coming first.
    core::vector3df Position;
    // Units per second.
    core::vector3df Velocity;
    // Packed colour, red in the lowest byte; written by the diffuse colour track.
    u32 Color = 0xFFFFFFFFu;
    // The particle's own animation start and length, seconds.
    f32 AnimOffset = 0.f;
    f32 AnimLength = 0.f;
    // Seconds since birth; seconds it lives.
    f32 Age = 0.f;
    f32 LifeTime = 0.f;
    // Current and full size (edge of the quad, scale of the mesh).
    f32 Size = 0.f;
    f32 TargetSize = 0.f;
    // Seconds per turn; current angle in radians.
    f32 SpinPeriod = 0.f;
    f32 SpinAngle = 0.f;
    // Unit axis (zero when there is none).
    core::vector3df SpinAxis;
    // Squared distance to the view point.
    f32 SortKey = 0.f;
};

// What every new particle starts as: all zero but the opaque white colour.
inline constexpr SParticle kDefaultParticle{};

using IParticleSystemCore = ps::TParticleSystemCore<SParticle>;
using IParticleForce = ps::TParticleForce<IParticleSystemCore>;

// u x width - width / 2 for one draw u: a value between -width / 2 and width / 2.
inline f32 drawCentred(s32& state, f32 width) { return ps::drawRandom(state) * width - width / 2.f; }

// The primary base of a Collada particle system: the random state (both seeds start at the
// process-wide default seed, 123456789 unless a race set its own), the node transformation and the
// update cycle over the models' steps.
class CParticleSystemController : public virtual IParticleSystemCore {
public:
    CParticleSystemController();

    s32* getRandomState() override { return &RandomState; }
    const core::matrix4* getNodeTransform() const override { return NodeTransform; }
    void setNodeTransform(const core::matrix4* transform) override { NodeTransform = transform; }
    // Folded into the generator's range.
    void setRandomSeed(s64 seed) override { RandomState = RandomSeed = ps::normaliseRandomSeed(seed); }

    // RandomState = RandomSeed, clock at 0, then the reset step of every model in this order:
    // birth, size, colour, shape, motion, forces, spin, life, render.
    void reset() override;
    // Advances to t seconds: a t before the clock resets first; then emission, the init steps on
    // the new particles (life, colour, size, positions, forces, motion, spin, render), ageing, the
    // removal of the dead (each swapped with the last live one), and the update steps on all
    // (colour, size, forces, motion, spin, render). A t that is not finite is ignored.
    void update(f32 t) override;

    s32 RandomState;
    s32 RandomSeed;
    const core::matrix4* NodeTransform = nullptr;

private:
    // A particle lives while 0 <= Age < LifeTime. Walking from the front, each dead particle is
    // swapped with the last live one found walking from the back; the array is cut to the live
    // count.
    void removeDead();
};

} // namespace zorvik::collada::particle_system

namespace zorvik::ps {
extern template class TParticleSystemCore<collada::particle_system::SParticle>;
}
