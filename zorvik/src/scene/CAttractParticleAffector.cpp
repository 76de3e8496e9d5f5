/*
 * Moves particles along the line to a point, toward it or away from it, by speed times elapsed
 * time, on the enabled axes only.
 */
#include "ParticleAffectorShared.h"
#include "scene/CAttractParticleAffector.h"

namespace zorvik::scene {

CAttractParticleAffector::CAttractParticleAffector(const core::vector3df& point, f32 speed, bool attract,
                                                   bool affectX, bool affectY, bool affectZ)
    : m_point(point), m_speed(speed), m_affectX(affectX), m_affectY(affectY), m_affectZ(affectZ),
      m_attract(attract) {}

void CAttractParticleAffector::affect(u32 now, SParticle* particles, u32 count) {
    f32 dt = 0.f;
    // The clock call stands first, so it runs even when the affector is disabled or has no
    // particles.
    if (!advanceAffectorClock(m_lastTime, now, dt) || !m_enabled || count == 0 || !particles) return;

    for (u32 i = 0; i < count; ++i) {
        SParticle& p = particles[i];
        core::vector3df d = m_point - p.pos;
        if (d.getLengthSQ() != 0.f) d.normalize();
        // Direction is normalized before the axis switches apply: d = (3, 4, 0) with a step of 10
        // becomes (6, 8, 0), and with Y off the particle moves 6, not 10.
        d *= m_speed * dt;
        if (!m_attract) d = -d;
        if (m_affectX) p.pos.X += d.X;
        if (m_affectY) p.pos.Y += d.Y;
        if (m_affectZ) p.pos.Z += d.Z;
    }
}

} // namespace zorvik::scene
