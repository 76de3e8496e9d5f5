// Affector that turns particle positions about a pivot point.
#pragma once

#include "scene/IParticleAffector.h"

namespace zorvik::scene {

class IRotateParticleAffector : public IParticleAffector {
public:
    virtual void setPivotPoint(const core::vector3df& point) = 0;
    // Degrees per second about the X, Y and Z axes.
    virtual void setSpeed(const core::vector3df& speed) = 0;
    virtual const core::vector3df& getPivotPoint() const = 0;
    virtual const core::vector3df& getSpeed() const = 0;

    EParticleAffectorType getType() const override { return EPAT_ROTATE; }
};

} // namespace zorvik::scene
