#include "ps/ColladaParticleSystem.h"

#include <utility>

namespace zorvik::ps {
template class TParticleSystemCore<collada::particle_system::SParticle>;
}

namespace zorvik::collada::particle_system {

CParticleSystemController::CParticleSystemController()
    : RandomState(ps::getDefaultRandomSeed()), RandomSeed(RandomState) {}

void CParticleSystemController::reset() {
    RandomState = RandomSeed;
    resetModels();
}

void CParticleSystemController::update(f32 t) {
    if (!emitAndAge(t)) return;
    removeDead();
    updateModels();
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
