// Emitter of type 3 ("Cylinder"): particles start in a disc turned about the Y axis and are
// pushed a random length along the normal.
#pragma once

#include "scene/IParticleEmitter.h"

namespace zorvik::scene {

class ICylinderParticleEmitter : public IParticleEmitter {
public:
    virtual void setCenter(const core::vector3df& center) = 0;
    virtual void setNormal(const core::vector3df& normal) = 0;
    virtual void setRadius(f32 radius) = 0;
    virtual void setLength(f32 length) = 0;
    virtual void setOutlineOnly(bool outlineOnly) = 0;
    virtual const core::vector3df& getCenter() const = 0;
    virtual const core::vector3df& getNormal() const = 0;
    virtual f32 getRadius() const = 0;
    virtual f32 getLength() const = 0;
    virtual bool getOutlineOnly() const = 0;
    virtual u32 getMinLifeTime() const = 0;
    virtual u32 getMaxLifeTime() const = 0;
    virtual s32 getMaxAngleDegrees() const = 0;
    EParticleEmitterType getType() const override { return EPET_CYLINDER; }
};

} // namespace zorvik::scene
