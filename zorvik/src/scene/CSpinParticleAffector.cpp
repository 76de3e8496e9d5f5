/*
 * Derives a particle's spin angle from its age alone, as the fraction of its own period that has
 * passed, so the result does not depend on the frame rate. The spin time is kept as a whole number
 * and travels through the attributes as a float.
 */
#include "scene/CSpinParticleAffector.h"

#include "IAttributes.h"
#include "ParticleAffectorShared.h"

namespace zorvik::scene {

namespace {
constexpr f32 kSpinPi = 3.1415927f;
}

CSpinParticleAffector::CSpinParticleAffector(u32 spinTime, f32 variation)
    : m_spinTime(spinTime ? spinTime : 1000u), m_variation(variation) {}

void CSpinParticleAffector::setSpinTime(f32 spinTime) { m_spinTime = truncateToU32(spinTime); }

void CSpinParticleAffector::affect(u32 now, SParticle* particles, u32 count) {
    if (!m_enabled || count == 0 || !particles) return;
    const f32 t = static_cast<f32>(m_spinTime);
    for (u32 i = 0; i < count; ++i) {
        SParticle& p = particles[i];
        const f32 v = particleVariation(now, p.startTime, m_variation, p.spinVariation);
        // The angle is cleared first, so a period below 1 leaves the particle unturned and never
        // reaches the remainder by zero.
        p.spinAngle = 0.f;
        const s32 period = truncateToS32(t + t * v / -100.f);
        if (period >= 1) {
            // With spin time 1000 and v 20 the period is 800; at age 1000 the phase is 200, a
            // quarter turn of about 1.57 radians.
            const s32 phase = static_cast<s32>((now - p.startTime) % static_cast<u32>(period));
            p.spinAngle = static_cast<f32>(phase) / static_cast<f32>(period) * kSpinPi * 2.f;
        }
    }
}

void CSpinParticleAffector::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addFloat("SpinTime", static_cast<f32>(m_spinTime));
    out->addFloat("Variation", m_variation);
}

s32 CSpinParticleAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in, const io::SAttributeOptions*) {
    const s32 n = countAttributesInOrder(in, startIndex, {"SpinTime", "Variation"});
    if (n > 0) setSpinTime(in->getFloatAt(startIndex));
    if (n > 1) m_variation = in->getFloatAt(startIndex + 1);
    return startIndex + n;
}

} // namespace zorvik::scene
