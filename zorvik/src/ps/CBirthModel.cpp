#include "ps/CBirthModel.h"

#include "ParticleBirth.h"

#include <algorithm>
#include <cmath>

namespace zorvik::ps {

CBirthModel::CBirthModel() {
    Properties.add("BirthRate", &BirthRate, EPT_F32);
    Properties.add("BirthRateVariation", &BirthRateVariation, EPT_F32);
    Properties.add("MaxParticles", &MaxParticles, EPT_S32);
    Properties.add("MaxParticlesVariation", &MaxParticlesVariation, EPT_S32);
}

void CBirthModel::resetBirth() {
    m_carry = 0.f;
    Particles.clear();
    const f32 r = drawRandom();
    // A value different from what the last reset stored was written by name: it is the new base.
    if (MaxParticles != m_maxParticlesApplied) m_maxParticlesBase = MaxParticles;
    if (m_maxParticlesBase == 0) {
        MaxParticles = 0;
    } else {
        const f64 varied = static_cast<f64>(m_maxParticlesBase) +
                           std::trunc((2.0 * static_cast<f64>(r) - 1.0) * static_cast<f64>(MaxParticlesVariation));
        MaxParticles = static_cast<s32>(std::clamp(varied, 1.0, static_cast<f64>(kMaxCap)));
    }
    m_maxParticlesApplied = MaxParticles;
    Particles.reserve(static_cast<size_t>(MaxParticles));
}

SParticle* CBirthModel::emit() {
    const f32 e = Time - PreviousTime;
    m_elapsed = e;
    const f32 r = drawRandom();
    const f32 a = e * BirthRate + m_carry;
    const f32 b = e * (2.f * r - 1.f) * BirthRateVariation;
    if (!std::isfinite(a) || !std::isfinite(b)) {
        // A rate that is not a number births nothing and carries nothing.
        m_carry = 0.f;
        return end();
    }
    const f64 whole = std::trunc(static_cast<f64>(a)) + std::trunc(static_cast<f64>(b));
    m_carry = static_cast<f32>(static_cast<f64>(a + b) - whole);
    if (whole < 1.0) return end();

    return appendBirths(Particles, static_cast<s64>(std::min(whole, static_cast<f64>(kMaxUncapped))), MaxParticles,
                        kMaxUncapped, kDefaultParticle);
}

} // namespace zorvik::ps
