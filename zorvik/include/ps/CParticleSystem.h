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

#include <cmath>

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
    Time = PreviousTime = DeltaTime = 0.f;
    resetBirth();
    resetSize();
    resetColor();
    resetShape();
    resetMotion();
    resetForces();
    resetSpin();
    resetLife();
    resetRender();
}

template <class TRenderModel>
void CParticleSystem<TRenderModel>::update(f32 t) {
    if (!std::isfinite(t)) return;
    if (t < Time) reset();
    PreviousTime = Time;
    Time = t;
    DeltaTime = Time - PreviousTime;

    // emit may move the array: its answer and the end are taken after it.
    SParticle* first = emit();
    SParticle* last = end();
    initLife(first, last);
    initColor(first, last);
    initSize(first, last);
    initPositions(first, last);
    initForces(first, last);
    initMotion(first, last);
    initSpin(first, last);
    initRender(first, last);

    updateLife(begin(), end());

    updateColor(begin(), end());
    updateSize(begin(), end());
    applyForces(begin(), end());
    updateMotion(begin(), end());
    updateSpin(begin(), end());
    updateRender(begin(), end());
}

using CBillboardParticleSystem = CParticleSystem<CBillboardRenderModel>;
using CMeshParticleSystem = CParticleSystem<CMeshRenderModel>;

extern template class CParticleSystem<CBillboardRenderModel>;
extern template class CParticleSystem<CMeshRenderModel>;

} // namespace zorvik::ps
