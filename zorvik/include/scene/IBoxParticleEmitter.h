// Emitter of type 2 ("Box"): particles start at random points of an axis-aligned box.
#pragma once

#include "aabbox3d.h"
#include "scene/IParticleEmitter.h"

namespace zorvik::scene {

class IBoxParticleEmitter : public IParticleEmitter {
public:
    virtual void setBox(const core::aabbox3df& box) = 0;
    virtual const core::aabbox3df& getBox() const = 0;
    virtual u32 getMinLifeTime() const = 0;
    virtual u32 getMaxLifeTime() const = 0;
    virtual s32 getMaxAngleDegrees() const = 0;
    EParticleEmitterType getType() const override { return EPET_BOX; }
};

} // namespace zorvik::scene
