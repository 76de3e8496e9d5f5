// Affector that blends the particle vector from a gravity vector back to its start vector.
#pragma once

#include "scene/IParticleAffector.h"

namespace zorvik::scene {

class IGravityParticleAffector : public IParticleAffector {
public:
    // Age in milliseconds from which a particle moves with its start vector again.
    virtual void setTimeForceLost(f32 timeForceLost) = 0;
    virtual void setGravity(const core::vector3df& gravity) = 0;
    virtual f32 getTimeForceLost() const = 0;
    virtual const core::vector3df& getGravity() const = 0;

    EParticleAffectorType getType() const override { return EPAT_GRAVITY; }
};

} // namespace zorvik::scene
