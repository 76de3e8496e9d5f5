#include "scene/CAttractParticleAffector.h"

namespace zorvik::scene {

CAttractParticleAffector::CAttractParticleAffector(const core::vector3df& point, f32 speed, bool attract,
                                                   bool affectX, bool affectY, bool affectZ)
    : m_point(point), m_speed(speed), m_affectX(affectX), m_affectY(affectY), m_affectZ(affectZ),
      m_attract(attract) {}

void CAttractParticleAffector::affect(u32 now, SParticle* particles, u32 count) {
    // A recorded time of 0 marks the first call.
    if (m_lastTime == 0) {
        m_lastTime = now;
        return;
    }
    const u32 previous = m_lastTime;
    m_lastTime = now;
    if (!m_enabled || count == 0 || !particles) return;

    const f32 dt = static_cast<f32>(now - previous) / 1000.f;
    for (u32 i = 0; i < count; ++i) {
        SParticle& p = particles[i];
        core::vector3df d = m_point - p.pos;
        if (d.getLengthSQ() != 0.f) d.normalize();
        d *= m_speed * dt;
        if (!m_attract) d = -d;
        if (m_affectX) p.pos.X += d.X;
        if (m_affectY) p.pos.Y += d.Y;
        if (m_affectZ) p.pos.Z += d.Z;
    }
}

} // namespace zorvik::scene
