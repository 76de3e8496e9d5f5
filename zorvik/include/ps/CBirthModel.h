// How many particles are born: a rate per second with a random variation, a fractional carry
// between updates, and a cap on the live count.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

class CBirthModel : public virtual IParticleSystemCore {
public:
    // The live count a system holds at most: the cap after a reset's variation, and the count an
    // uncapped system ("MaxParticles" 0) stops at.
    static constexpr s32 kMaxCap = 16384;
    static constexpr s32 kMaxUncapped = 1 << 20;

    CBirthModel();

    // Carry 0, no particles, one draw varying "MaxParticles" from its base value (the one last
    // written by name), kept within 1 .. kMaxCap (a base of 0 stays "no limit"); room reserved.
    void resetBirth() override;
    // One draw per call. Births trunc(a) + trunc(b) with a = e rate + carry and
    // b = e (2r - 1) variation; the rest carries (and may be negative). A cap below the live count
    // cuts the array to the cap and births nothing.
    SParticle* emit() override;

    f32 BirthRate = 1.f;
    f32 BirthRateVariation = 0.f;
    s32 MaxParticlesVariation = 0;
    s32 MaxParticles = 1;

    // Elapsed time of the last emission and the fractional births carried to the next.
    f32 getElapsed() const { return m_elapsed; }
    f32 getCarry() const { return m_carry; }

private:
    f32 m_elapsed = 0.f;
    f32 m_carry = 0.f;
    // "MaxParticles" as written by name, and the value the last reset stored.
    s32 m_maxParticlesBase = 1;
    s32 m_maxParticlesApplied = 1;
};

} // namespace zorvik::ps
