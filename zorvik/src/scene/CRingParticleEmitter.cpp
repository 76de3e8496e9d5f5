/*
 * Supplies random start positions on a flat ring around a centre, parallel to the XZ plane, and
 * leaves the direction, rate, colour and life time settings to the base class.
 */
#include "scene/CRingParticleEmitter.h"

#include "os.h"

namespace zorvik::scene {

CRingParticleEmitter::CRingParticleEmitter(const core::vector3df& center, f32 radius, f32 ringThickness,
                                           const core::vector3df& direction, u32 minParticlesPerSecond,
                                           u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                           const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                           s32 maxAngleDegrees)
    : CShapeParticleEmitter(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                            minLifeTime, maxLifeTime, maxAngleDegrees),
      m_center(center), m_radius(radius), m_ringThickness(ringThickness) {}

core::vector3df CRingParticleEmitter::makePosition() {
    // The half thickness is drawn in thousandths and scaled back: a thickness of 2 passes 1000,
    // which stands for 1 unit. The coin toss below then decides between the inner and outer side.
    f32 offset = randomParticleOffset(m_ringThickness * 0.5f * 1000.f) * 0.001f;
    if (os::Random::next() % 2 == 1) offset = -offset;
    const f32 r = m_radius + offset;
    core::vector3df pos = m_center + core::vector3df(r, 0.f, r);
    // Angles come in 3600 steps of 0.1 degrees, from 0 to 359.9.
    const f64 angle = static_cast<f64>(static_cast<f32>(static_cast<u32>(os::Random::next()) % 3600) * 0.1f);
    rotateParticlePoint(pos, EParticlePlane::XZ, angle, m_center);
    return pos;
}

} // namespace zorvik::scene
