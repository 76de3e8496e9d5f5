// A particle system of the particle-system manager: one object composed of its models over the
// shared core. update drives the models in a fixed order; every model draws from the system's one
// random state, which a reset restores to the seed, so a reset replays the same particles.
#pragma once

#include "ps/CBirthModel.h"
#include "ps/CColorModel.h"
#include "ps/CEmitterShapeModel.h"
#include "ps/CForceModel.h"
#include "ps/CLifeModel.h"
#include "ps/CMotionModel.h"
#include "ps/CParticleRenderModel.h"
#include "ps/CSizeModel.h"
#include "ps/CSpinModel.h"

namespace zorvik::ps {

template <class TRenderModel>
class CParticleSystem : public CBirthModel,
                        public CSizeModel,
                        public CColorModel,
                        public CEmitterShapeModel,
                        public CMotionModel,
                        public CForceModel,
                        public CSpinModel,
                        public CLifeModel,
                        public TRenderModel {
public:
    // Seeded with the process-wide default seed (getDefaultRandomSeed, 123456789 unless set).
    CParticleSystem();

    s32* getRandomState() override { return &RandomState; }
    const core::matrix4* getNodeTransform() const override { return NodeTransform; }

    // RandomState = RandomSeed, clock at 0, then the reset step of every model in this order:
    // birth, size, colour, shape, motion, forces, spin, life, render.
    void reset() override;
    // Advances to t seconds: a t before the clock resets first; then emission, the init steps on
    // the new particles (life, colour, size, positions, forces, motion, spin, render), ageing and
    // removal, and the update steps on all (colour, size, forces, motion, spin, render). A t that
    // is not finite is ignored.
    void update(f32 t) override;

    // Places the domain, turns directions and spin axes.
    void setNodeTransform(const core::matrix4* transform) override { NodeTransform = transform; }
    // Folded into the generator's range.
    void setRandomSeed(s64 seed) override { RandomState = RandomSeed = normaliseRandomSeed(seed); }

    s32 RandomState;
    s32 RandomSeed;
    const core::matrix4* NodeTransform = nullptr;
};

template <class TRenderModel>
CParticleSystem<TRenderModel>::CParticleSystem() : RandomState(getDefaultRandomSeed()), RandomSeed(RandomState) {}

template <class TRenderModel>
void CParticleSystem<TRenderModel>::reset() {
    RandomState = RandomSeed;
    this->resetModels();
}

template <class TRenderModel>
void CParticleSystem<TRenderModel>::update(f32 t) {
    // updateLife removes the dead itself.
    if (this->emitAndAge(t)) this->updateModels();
}

using CBillboardParticleSystem = CParticleSystem<CBillboardRenderModel>;
using CMeshParticleSystem = CParticleSystem<CMeshRenderModel>;

extern template class CParticleSystem<CBillboardRenderModel>;
extern template class CParticleSystem<CMeshRenderModel>;

} // namespace zorvik::ps
