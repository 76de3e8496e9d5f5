// How long particles live: a life with a random spread, ageing, and removal of the dead.
#pragma once

#include "ps/IParticleSystemCore.h"

namespace zorvik::ps {

class CLifeModel : public virtual IParticleSystemCore {
public:
    CLifeModel();

    void resetLife() override {}
    // One draw per particle: Age 0, Life = Life + r LifeVariation - LifeVariation / 2.
    void initLife(SParticle* first, SParticle* last) override;
    // Ages every particle by DeltaTime and removes those with Age >= Life or Age < 0; the
    // survivors keep their order. The whole array is aged whatever range is given.
    void updateLife(SParticle* first, SParticle* last) override;

    f32 Life = 0.f;
    // Full width of the random life range.
    f32 LifeVariation = 0.f;
};

} // namespace zorvik::ps
