// Affector that blends the colour toward a target near the end of a particle's life.
#pragma once

#include "scene/IParticleAffector.h"

namespace zorvik::scene {

class IFadeOutParticleAffector : public IParticleAffector {
public:
    virtual void setTargetColor(const video::SColor& targetColor) = 0;
    // Milliseconds before the end of life at which the blend starts.
    virtual void setFadeOutTime(f32 fadeOutTime) = 0;
    virtual const video::SColor& getTargetColor() const = 0;
    virtual f32 getFadeOutTime() const = 0;

    EParticleAffectorType getType() const override { return EPAT_FADE_OUT; }
};

} // namespace zorvik::scene
