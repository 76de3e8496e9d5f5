// Particle size: a base size at birth with a random spread per axis, scaled by a constant or by a
// track over the particle's life.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

class CSizeModel : public virtual IParticleSystemCore {
public:
    CSizeModel();

    void resetSize() override {}
    // Three draws per particle (x, y, z): BaseSize = TargetSize + (2r - 1) SizeVariation;
    // Size = BaseSize * SizeScale.
    void initSize(SParticle* first, SParticle* last) override;
    // Size = BaseSize * the track over life when SizeScaleOverLife is set and there is a track,
    // else BaseSize * SizeScale.
    void updateSize(SParticle* first, SParticle* last) override;

    core::vector3df TargetSize;
    core::vector3df SizeVariation;
    s32 SizeScaleOverLife = 0;
    const collada::SAnimationChannel* SizeScaleTrack = nullptr;
    core::vector3df SizeScale;
};

} // namespace zorvik::ps
