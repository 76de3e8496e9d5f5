// Affector that gives each particle a spin angle.
#pragma once

#include "scene/IParticleAffector.h"

namespace zorvik::scene {

class ISpinParticleAffector : public IParticleAffector {
public:
    // Milliseconds per full turn; stored as a whole number.
    virtual void setSpinTime(f32 spinTime) = 0;
    // Percent by which a particle's period may fall short of the spin time, drawn at birth.
    virtual void setVariation(f32 variation) = 0;
    virtual f32 getSpinTime() const = 0;
    virtual f32 getVariation() const = 0;

    EParticleAffectorType getType() const override { return EPAT_SPIN; }
};

} // namespace zorvik::scene
