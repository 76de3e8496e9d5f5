// Moves newborn particles with a gravity vector, blending back to their start vector as they age.
#pragma once

#include "scene/IGravityParticleAffector.h"

namespace zorvik::scene {

class CGravityParticleAffector : public IGravityParticleAffector {
public:
    CGravityParticleAffector(const core::vector3df& gravity, u32 timeForceLost);

    // A time of 0 counts as a force already lost: particles keep their start vector.
    void affect(u32 now, SParticle* particles, u32 count) override;

    // "Gravity" (vector3d), "TimeForceLost" (float).
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    using IGravityParticleAffector::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              const io::SAttributeOptions* options = nullptr) override;

    void setTimeForceLost(f32 timeForceLost) override { m_timeForceLost = timeForceLost; }
    void setGravity(const core::vector3df& gravity) override { m_gravity = gravity; }
    f32 getTimeForceLost() const override { return m_timeForceLost; }
    const core::vector3df& getGravity() const override { return m_gravity; }

private:
    f32 m_timeForceLost;
    core::vector3df m_gravity;
};

} // namespace zorvik::scene
