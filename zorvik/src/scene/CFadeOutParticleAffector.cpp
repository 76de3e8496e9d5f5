/*
 * Blends particle colours towards a target colour during the last m_fadeOutTime units before each
 * particle ends.
 */
#include "scene/CFadeOutParticleAffector.h"

#include "IAttributes.h"
#include "ParticleAffectorShared.h"
#include "zorvikMath.h"

namespace zorvik::scene {

// A time of 0 becomes 1, which keeps the division in affect defined.
CFadeOutParticleAffector::CFadeOutParticleAffector(const video::SColor& targetColor, u32 fadeOutTime)
    : m_targetColor(targetColor), m_fadeOutTime(fadeOutTime ? static_cast<f32>(fadeOutTime) : 1.f) {}

void CFadeOutParticleAffector::affect(u32 now, SParticle* particles, u32 count) {
    if (!m_enabled || count == 0 || !particles) return;
    for (u32 i = 0; i < count; ++i) {
        SParticle& p = particles[i];
        const f32 left = static_cast<f32>(p.endTime - now);
        // Particles with at least the full fade time left keep their current colour.
        if (!(left < m_fadeOutTime)) continue;
        // With a fade time of 1000 and 250 left, the weight is 1 - 0.25 = 0.75. Blending starts
        // from startColor, not the current colour, so repeated calls do not accumulate.
        const f32 weight = 1.f - core::clamp(left / m_fadeOutTime, 0.f, 1.f);
        p.color.r = blendColorByte(p.startColor.r, m_targetColor.r, weight);
        p.color.g = blendColorByte(p.startColor.g, m_targetColor.g, weight);
        p.color.b = blendColorByte(p.startColor.b, m_targetColor.b, weight);
        p.color.a = blendColorByte(p.startColor.a, m_targetColor.a, weight);
    }
}

void CFadeOutParticleAffector::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addColor("TargetColor", m_targetColor);
    out->addFloat("FadeOutTime", m_fadeOutTime);
}

s32 CFadeOutParticleAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in,
                                                    const io::SAttributeOptions*) {
    // Values are read by position, so the time is read only when both names were counted.
    const s32 n = countAttributesInOrder(in, startIndex, {"TargetColor", "FadeOutTime"});
    if (n > 0) m_targetColor = in->getColorAt(startIndex);
    if (n > 1) m_fadeOutTime = in->getFloatAt(startIndex + 1);
    return startIndex + n;
}

} // namespace zorvik::scene
