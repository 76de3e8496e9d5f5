/*
 * Emits at most one particle per call, always from the origin, using a single member particle as
 * the output buffer. The settings held by the base class decide when a particle is due and what it
 * starts with, and the same settings are saved and loaded as attributes.
 */
#include "scene/CPointParticleEmitter.h"

namespace zorvik::scene {

CPointParticleEmitter::CPointParticleEmitter(const core::vector3df& direction, u32 minParticlesPerSecond,
                                             u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                             const video::SColor& maxStartColor, u32 minLifeTime, u32 maxLifeTime,
                                             s32 maxAngleDegrees)
    : CParticleEmitterBase(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                           minLifeTime, maxLifeTime, maxAngleDegrees) {}

u32 CPointParticleEmitter::emit(u32 now, u32 timeSinceLastCall, SParticle*& outArray) {
    f32 interval = 0.f;
    if (!isParticleEmissionDue(m_settings, timeSinceLastCall, interval)) return 0;
    // The saved-up time is cleared whole, not reduced by one interval, so a long frame gives one
    // particle instead of a burst.
    m_settings.timeAccumulator = 0;
    // The position is never touched: it stays at the origin.
    startParticle(m_particle, m_settings, now, nullptr);
    // The caller receives a pointer into this emitter, so the particle must be used or copied
    // before the next emission overwrites it.
    outArray = &m_particle;
    return 1;
}

void CPointParticleEmitter::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions*) const {
    writeParticleEmitterAttributes(m_settings, out);
}

s32 CPointParticleEmitter::deserializeAttributes(s32, io::IAttributes* in, const io::SAttributeOptions*) {
    return readParticleEmitterAttributes(m_settings, in);
}

} // namespace zorvik::scene
