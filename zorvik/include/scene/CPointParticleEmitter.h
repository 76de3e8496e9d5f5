// Emitter of type 0 ("Point"): one particle at a time at the origin of the node's space, kept in
// a single record that each emission overwrites.
#pragma once

#include "scene/CParticleEmitterCommon.h"

namespace zorvik::scene {

class CPointParticleEmitter : public CParticleEmitterBase<IParticleEmitter> {
public:
    CPointParticleEmitter(const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                          const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 minLifeTime,
                          u32 maxLifeTime, s32 maxAngleDegrees);

    // 0 or 1; out points at the internal record.
    u32 emit(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;
    EParticleEmitterType getType() const override { return EPET_POINT; }
    u32 getMinLifeTime() const { return m_settings.minLifeTime; }
    u32 getMaxLifeTime() const { return m_settings.maxLifeTime; }
    s32 getMaxAngleDegrees() const { return m_settings.maxAngleDegrees; }

    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    using IParticleEmitter::deserializeAttributes;
    // Reads by name; returns the index of "MaxAngleDegrees", or -1 when it is missing.
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              const io::SAttributeOptions* options = nullptr) override;

private:
    SParticle m_particle;
};

} // namespace zorvik::scene
