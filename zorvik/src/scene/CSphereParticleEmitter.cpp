/*
 * Picks start positions for particles by moving a point away from the centre by a random amount
 * and then turning it about the centre in three planes.
 */
#include "scene/CSphereParticleEmitter.h"

#include "os.h"

namespace zorvik::scene {

CSphereParticleEmitter::CSphereParticleEmitter(const core::vector3df& center, f32 radius,
                                               const core::vector3df& direction, u32 minParticlesPerSecond,
                                               u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                               const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                               s32 maxAngleDegrees)
    : CShapeParticleEmitter(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                            minLifeTime, maxLifeTime, maxAngleDegrees),
      m_center(center), m_radius(radius) {}

core::vector3df CSphereParticleEmitter::makePosition() {
    // The offset is drawn in thousandths of a unit and scaled back; the same value goes to all
    // three axes.
    const f32 d = randomParticleOffset(m_radius * 1000.f) * 0.001f;
    core::vector3df pos = m_center + core::vector3df(d, d, d);
    for (EParticlePlane plane : {EParticlePlane::XY, EParticlePlane::YZ, EParticlePlane::XZ}) {
        // The turns change only the direction from the centre, not the distance. Casting to
        // unsigned before the remainder keeps the angle within 0 to 359 whole degrees.
        const f64 angle = static_cast<f64>(static_cast<u32>(os::Random::next()) % 360);
        rotateParticlePoint(pos, plane, angle, m_center);
    }
    return pos;
}

} // namespace zorvik::scene
