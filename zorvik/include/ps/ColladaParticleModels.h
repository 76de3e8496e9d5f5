// The models of a Collada particle system: birth (a rate with a carry, no random draw), life,
// size (growth and fade), colour (a track along the particle's own animation time), emitter shape
// (shared with the other family), motion (a direction deviated by three rotations), forces (shared)
// and spin (period, phase, axis). Every random value comes from the system's one state.
#pragma once

#include "ps/CEmitterShapeModel.h"
#include "ps/CForceModel.h"
#include "ps/ColladaParticleSystemCore.h"

namespace zorvik::collada::particle_system {

// d turned by three rotations of random angles within +-variation x 90 degrees (three draws): about
// Z, then X, then Y.
core::vector3df deviate(const core::vector3df& d, f32 variation, s32& state);

class CBirthModel : public virtual IParticleSystemCore {
public:
    // The count an uncapped system ("MaxParticles" 0) stops at.
    static constexpr s32 kMaxUncapped = 1 << 20;
    // Room reserved at a reset at most (a larger cap grows the array as it fills).
    static constexpr s32 kMaxReserved = 16384;

    CBirthModel();

    // Carry 0, no particles, room for "MaxParticles".
    void resetBirth() override;
    // c = DeltaTime x BirthRate + carry; trunc(c) particles are born, the rest carries. The count
    // is capped at MaxParticles unless it is 0 (a negative cap counts as 1); a cap below the live
    // count cuts the array to the cap and births nothing. A c that is not finite births nothing
    // and clears the carry.
    SParticle* emit() override;

    f32 BirthRate = 1.f;
    s32 MaxParticles = 1;
    f32 BirthCarry = 0.f;
};

class CSizeModel : public virtual IParticleSystemCore {
public:
    CSizeModel();

    void resetSize() override {}
    // One draw per particle: TargetSize = "TargetSize" + centred("TargetSize" x "SizeVariation");
    // Size 0 while it has to grow, else the target.
    void initSize(SParticle* first, SParticle* last) override;
    // The target, grown over the first SizeGrowthTime seconds and faded over the last SizeFadeTime
    // seconds of the life (the fade wins where both apply).
    void updateSize(SParticle* first, SParticle* last) override;

    f32 TargetSize = 1.f;
    f32 SizeVariation = 0.f;
    f32 SizeGrowthTime = 0.f;
    f32 SizeFadeTime = 0.f;
};

class CColorModel : public virtual IParticleSystemCore {
public:
    CColorModel();

    bool hasDiffuseColorTrack() const override { return DiffuseColorTrack != nullptr; }

    void resetColor() override {}
    // Only with a track: the particle's offset and length, one draw each for a non-zero spread.
    void initColor(SParticle* first, SParticle* last) override;
    // With a diffuse colour track: the track at the particle's animation time into Color. Key
    // mapping 1 maps the life onto the particle's animation length (times AnimScaleMultiplier),
    // other values run the track over the age.
    void updateColor(SParticle* first, SParticle* last) override;

    // The particle's animation time in seconds.
    f32 getAnimationTime(const SParticle& p) const;

    const collada::SAnimationChannel* TextureTransformTrack = nullptr;
    const collada::SAnimationChannel* DiffuseColorTrack = nullptr;
    s32 AnimKeyMappingType = 0;
    f32 AnimOffset = 0.f;
    f32 AnimOffsetVariation = 0.f;
    f32 AnimLength = 0.f;
    f32 AnimLengthVariation = 0.f;
    f32 AnimScaleMultiplier = 1.f;
    // Stored for the scene files; nothing reads it.
    f32 AnimScaleMultiplierVariation = 0.f;
};

using CEmitterShapeModel = ps::TEmitterShapeModel<IParticleSystemCore>;

class CMotionModel : public virtual IParticleSystemCore {
public:
    CMotionModel();

    void resetMotion() override {}
    // Per particle: one draw for the speed spread (when Speed x SpeedVariation is not 0); a
    // non-zero Direction deviated (three draws when DirectionVariation > 0) and turned by the
    // node's rotation, or a random direction (three draws) not turned; Velocity = the direction
    // normalised x the speed.
    void initMotion(SParticle* first, SParticle* last) override;
    // Position += Velocity x DeltaTime.
    void updateMotion(SParticle* first, SParticle* last) override;

    core::vector3df Direction;
    // Fraction of a half turn.
    f32 DirectionVariation = 0.f;
    f32 Speed = 0.f;
    f32 SpeedVariation = 0.f;
};

using CForceModel = ps::TForceModel<IParticleSystemCore>;

// The spin: no spin or alignment query is answered here (the core's answers stay).
class CSpinModel : public virtual IParticleSystemCore {
public:
    CSpinModel();

    void resetSpin() override {}
    // Per particle: the period and the start angle (one draw each for a non-zero spread), then the
    // axis: type 0 random (three draws), type 2 the velocity, others "SpinAxis"; any but type 0
    // deviated by SpinAxisVariation when it is positive; normalised (a zero axis stays zero).
    void initSpin(SParticle* first, SParticle* last) override;
    // One turn per SpinPeriod seconds (none for a period of 0).
    void updateSpin(SParticle* first, SParticle* last) override;

    // Seconds per turn.
    f32 SpinTime = 0.f;
    f32 SpinVariation = 0.f;
    // Radians.
    f32 SpinPhase = 0.f;
    f32 SpinPhaseVariation = 0.f;
    core::vector3df SpinAxis;
    // Fraction of a half turn.
    f32 SpinAxisVariation = 0.f;
    // 0 random, 1 SpinAxis, 2 the velocity.
    s32 SpinAxisType = 0;
};

class CLifeModel : public virtual IParticleSystemCore {
public:
    CLifeModel();

    void resetLife() override {}
    // One draw per particle: Age 0, LifeTime = Life + centred(LifeVariation) (seconds).
    void initLife(SParticle* first, SParticle* last) override;
    // Ages every particle; the system removes the dead afterwards.
    void updateLife(SParticle* first, SParticle* last) override;

    f32 Life = 0.f;
    f32 LifeVariation = 0.f;
};

} // namespace zorvik::collada::particle_system

namespace zorvik::ps {
extern template class TEmitterShapeModel<collada::particle_system::IParticleSystemCore>;
}
