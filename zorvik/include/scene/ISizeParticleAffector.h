// Affector that gives each particle a size that grows in and fades out.
#pragma once

#include "scene/IParticleAffector.h"

namespace zorvik::scene {

class ISizeParticleAffector : public IParticleAffector {
public:
    virtual void setTargetSize(f32 targetSize) = 0;
    // Percent by which a particle's size may fall short of the target, drawn at birth.
    virtual void setVariation(f32 variation) = 0;
    virtual void setGrowForTime(f32 growForTime) = 0;
    virtual void setFadeForTime(f32 fadeForTime) = 0;
    virtual f32 getTargetSize() const = 0;
    virtual f32 getVariation() const = 0;
    virtual f32 getGrowForTime() const = 0;
    virtual f32 getFadeForTime() const = 0;

    EParticleAffectorType getType() const override { return EPAT_SIZE; }
};

} // namespace zorvik::scene
