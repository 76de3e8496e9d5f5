/*
 * Emits particles around a centre point by choosing a distance, turning that point about the
 * centre and then shifting it along the normal.
 */
#include "scene/CCylinderParticleEmitter.h"

#include "os.h"

namespace zorvik::scene {

CCylinderParticleEmitter::CCylinderParticleEmitter(const core::vector3df& center, f32 radius,
                                                   const core::vector3df& normal, f32 length, bool outlineOnly,
                                                   const core::vector3df& direction, u32 minParticlesPerSecond,
                                                   u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                   const video::SColor& maxStartColor, u32 minLifeTime,
                                                   u32 maxLifeTime, s32 maxAngleDegrees)
    : CShapeParticleEmitter(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                            minLifeTime, maxLifeTime, maxAngleDegrees),
      m_center(center), m_normal(normal), m_radius(radius), m_length(length), m_outlineOnly(outlineOnly) {}

core::vector3df CCylinderParticleEmitter::makePosition() {
    // Outline-only draws no value for the distance.
    const f32 distance = m_outlineOnly ? m_radius : randomParticleOffset(m_radius * 1000.f) * 0.001f;
    core::vector3df pos = m_center + core::vector3df(distance, 0.f, distance);
    // The turn is about the Y axis whatever the normal is.
    const f64 angle = static_cast<f64>(static_cast<u32>(os::Random::next()) % 360);
    rotateParticlePoint(pos, EParticlePlane::XZ, angle, m_center);
    // The range is scaled by 1000 for the draw and the result scaled back, as for the distance: a
    // length of 2.5 is drawn as 2500.
    const f32 offset = randomParticleOffset(m_length * 1000.f) * 0.001f;
    // Added after the turn, so the turn does not affect it. The normal is used at its given
    // length: (0, 2, 0) with offset 3 moves the point up by 6.
    pos += m_normal * offset;
    return pos;
}

} // namespace zorvik::scene
