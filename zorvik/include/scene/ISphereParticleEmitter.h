// Emitter of type 6 ("Sphere"): particles start at random points of a sphere.
#pragma once

#include "scene/IParticleEmitter.h"

namespace zorvik::scene {

class ISphereParticleEmitter : public IParticleEmitter {
public:
    virtual void setCenter(const core::vector3df& center) = 0;
    virtual void setRadius(f32 radius) = 0;
    virtual const core::vector3df& getCenter() const = 0;
    virtual f32 getRadius() const = 0;
    virtual u32 getMinLifeTime() const = 0;
    virtual u32 getMaxLifeTime() const = 0;
    virtual s32 getMaxAngleDegrees() const = 0;
    EParticleEmitterType getType() const override { return EPET_SPHERE; }
};

} // namespace zorvik::scene
