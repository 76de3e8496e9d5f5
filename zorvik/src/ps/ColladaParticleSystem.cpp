#include "ps/ColladaParticleSystem.h"

#include <cmath>
#include <utility>

namespace zorvik::ps {
template class TParticleSystemCore<collada::particle_system::SParticle>;
}

namespace zorvik::collada::particle_system {

CParticleSystemController::CParticleSystemController()
    : RandomState(ps::getDefaultRandomSeed()), RandomSeed(RandomState) {}

void CParticleSystemController::reset() {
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

void CParticleSystemController::update(f32 t) {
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
    removeDead();

    updateColor(begin(), end());
    updateSize(begin(), end());
    applyForces(begin(), end());
    updateMotion(begin(), end());
    updateSpin(begin(), end());
    updateRender(begin(), end());
}

void CParticleSystemController::removeDead() {
    const auto alive = [](const SParticle& p) { return p.Age >= 0.f && p.Age < p.LifeTime; };
    SParticle* front = begin();
    SParticle* back = end();
    while (front < back) {
        if (alive(*front)) {
            ++front;
            continue;
        }
        --back;
        while (back > front && !alive(*back)) --back;
        if (back == front) break;
        std::swap(*front, *back);
        ++front;
    }
    Particles.resize(static_cast<size_t>(front - begin()));
}

template class CParticleSystem<CBillboardRenderModel>;
template class CParticleSystem<CMeshRenderModel>;

} // namespace zorvik::collada::particle_system
