/*
 * Recomputes the size of live particles from a target size, a per-particle variation, and linear
 * ramps after birth and before death. The size is derived afresh on every call, so nothing
 * accumulates between frames. The attribute pair saves and restores the four settings by position,
 * so both sides must keep the same order.
 */
#include "scene/CSizeParticleAffector.h"

#include "IAttributes.h"
#include "ParticleAffectorShared.h"

namespace zorvik::scene {

CSizeParticleAffector::CSizeParticleAffector(f32 targetSize, f32 variation, u32 growForTime, u32 fadeForTime)
    : m_targetSize(targetSize), m_variation(variation), m_growForTime(static_cast<f32>(growForTime)),
      m_fadeForTime(static_cast<f32>(fadeForTime)) {}

void CSizeParticleAffector::affect(u32 now, SParticle* particles, u32 count) {
    if (!m_enabled || count == 0 || !particles) return;
    for (u32 i = 0; i < count; ++i) {
        SParticle& p = particles[i];
        const f32 v = particleVariation(now, p.startTime, m_variation, p.sizeVariation);
        // The variation is a percentage taken off the target: target 10 with v 20 gives 8, and a
        // negative v enlarges.
        const f32 s = m_targetSize + m_targetSize * v / -100.f;
        p.size = s;
        const f32 age = static_cast<f32>(now - p.startTime);
        if (m_growForTime > 0.f && age < m_growForTime) p.size = s * age / m_growForTime;
        const f32 left = static_cast<f32>(p.endTime - now);
        // The fade scales the full size s, not the grown one, so it overrides the growth where the
        // two spans overlap. With s 8, a fade time of 1000 and 250 left, the size is 2.
        if (m_fadeForTime > 0.f && left < m_fadeForTime) p.size = s * left / m_fadeForTime;
    }
}

void CSizeParticleAffector::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addFloat("TargetSize", m_targetSize);
    out->addFloat("Variation", m_variation);
    out->addFloat("GrowForTime", m_growForTime);
    out->addFloat("FadeForTime", m_fadeForTime);
}

s32 CSizeParticleAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in, const io::SAttributeOptions*) {
    const s32 n =
        countAttributesInOrder(in, startIndex, {"TargetSize", "Variation", "GrowForTime", "FadeForTime"});
    if (n > 0) m_targetSize = in->getFloatAt(startIndex);
    if (n > 1) m_variation = in->getFloatAt(startIndex + 1);
    if (n > 2) m_growForTime = in->getFloatAt(startIndex + 2);
    if (n > 3) m_fadeForTime = in->getFloatAt(startIndex + 3);
    return startIndex + n;
}

} // namespace zorvik::scene
