/*
 * Turns particle positions in place around a pivot point, with a separate speed in degrees for
 * each axis. The sines and cosines are worked out once per call and shared by the whole batch, so
 * the loop itself needs no trigonometry.
 */
#include "ParticleAffectorShared.h"
#include "scene/CParticleEmitterCommon.h"
#include "scene/CRotateParticleAffector.h"

#include "zorvikMath.h"

#include <cmath>

namespace zorvik::scene {

namespace {

// Sine and cosine of an angle in degrees, computed in double.
void sinCosDegrees(f32 degrees, f32& s, f32& c) {
    const f64 radians = static_cast<f64>(degrees) * core::PI64 / 180.0;
    s = static_cast<f32>(std::sin(radians));
    c = static_cast<f32>(std::cos(radians));
}

} // namespace

CRotateParticleAffector::CRotateParticleAffector(const core::vector3df& speed, const core::vector3df& pivotPoint)
    : m_pivotPoint(pivotPoint), m_speed(speed) {}

void CRotateParticleAffector::affect(u32 now, SParticle* particles, u32 count) {
    f32 dt = 0.f;
    // The clock call must stay first in this condition: behind the other checks, short-circuiting
    // would skip it while the affector is disabled or has no particles.
    if (!advanceAffectorClock(m_lastTime, now, dt) || !m_enabled || count == 0 || !particles) return;

    f32 sx = 0.f, cx = 1.f, sy = 0.f, cy = 1.f, sz = 0.f, cz = 1.f;
    if (m_speed.X != 0.f) sinCosDegrees(m_speed.X * dt, sx, cx);
    if (m_speed.Y != 0.f) sinCosDegrees(m_speed.Y * dt, sy, cy);
    if (m_speed.Z != 0.f) sinCosDegrees(m_speed.Z * dt, sz, cz);
    const core::vector3df& o = m_pivotPoint;

    for (u32 i = 0; i < count; ++i) {
        core::vector3df& pos = particles[i].pos;
        // Each turn works on the result of the one before, and turns about different axes do not
        // commute, so changing the order X, Y, Z changes the motion.
        if (m_speed.X != 0.f) rotateParticlePoint(pos, EParticlePlane::YZ, sx, cx, o);
        if (m_speed.Y != 0.f) rotateParticlePoint(pos, EParticlePlane::XZ, sy, cy, o);
        if (m_speed.Z != 0.f) rotateParticlePoint(pos, EParticlePlane::XY, sz, cz, o);
    }
}

} // namespace zorvik::scene
