// Affector that pulls particles toward a point or pushes them away from it.
#pragma once

#include "scene/IParticleAffector.h"

namespace zorvik::scene {

class IAttractParticleAffector : public IParticleAffector {
public:
    virtual void setPoint(const core::vector3df& point) = 0;
    virtual void setAttract(bool attract) = 0;
    virtual void setAffectX(bool affect) = 0;
    virtual void setAffectY(bool affect) = 0;
    virtual void setAffectZ(bool affect) = 0;
    virtual const core::vector3df& getPoint() const = 0;
    virtual bool getAttract() const = 0;
    virtual bool getAffectX() const = 0;
    virtual bool getAffectY() const = 0;
    virtual bool getAffectZ() const = 0;
    // Units per second.
    virtual void setSpeed(f32 speed) = 0;
    virtual f32 getSpeed() const = 0;

    EParticleAffectorType getType() const override { return EPAT_ATTRACT; }
};

} // namespace zorvik::scene
