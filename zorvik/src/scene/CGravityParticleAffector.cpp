/*
 * Sets particle motion to a mix of the gravity vector and the particle's start vector, weighted by
 * age.
 */
#include "scene/CGravityParticleAffector.h"

#include "IAttributes.h"
#include "ParticleAffectorShared.h"
#include "zorvikMath.h"

namespace zorvik::scene {

CGravityParticleAffector::CGravityParticleAffector(const core::vector3df& gravity, u32 timeForceLost)
    : m_timeForceLost(static_cast<f32>(timeForceLost)), m_gravity(gravity) {}

void CGravityParticleAffector::affect(u32 now, SParticle* particles, u32 count) {
    if (!m_enabled || count == 0 || !particles) return;
    for (u32 i = 0; i < count; ++i) {
        SParticle& p = particles[i];
        f32 c = 1.f;
        // With a lost time of 1000, an age of 250 gives c = 0.25, and ages from 1000 on give 1. A
        // lost time of 0 skips the division and leaves c at 1.
        if (m_timeForceLost != 0.f) c = core::clamp(static_cast<f32>(now - p.startTime) / m_timeForceLost, 0.f, 1.f);
        // At c = 0 the result is pure gravity, at c = 1 the start vector. The vector is
        // overwritten, so changes made to it earlier are lost.
        p.vector = m_gravity + (p.startVector - m_gravity) * c;
    }
}

void CGravityParticleAffector::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    if (!out) return;
    out->addVector3d("Gravity", m_gravity);
    out->addFloat("TimeForceLost", m_timeForceLost);
}

s32 CGravityParticleAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in,
                                                    const io::SAttributeOptions*) {
    const s32 n = countAttributesInOrder(in, startIndex, {"Gravity", "TimeForceLost"});
    if (n > 0) m_gravity = in->getVector3dAt(startIndex);
    if (n > 1) m_timeForceLost = in->getFloatAt(startIndex + 1);
    return startIndex + n;
}

} // namespace zorvik::scene
