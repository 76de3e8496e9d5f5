// One frame of the classic particle node at steady state: a box emitter refilling what ages out,
// with no affector or with the four whose values scene files keep plus attract and rotate, for a
// few particle counts (rate × life). Counter: live particles.
#include "scene/CParticleSystemSceneNode.h"
#include "os.h"

#include <benchmark/benchmark.h>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

constexpr u32 kFrameMs = 16;

void BM_ParticleFrame(benchmark::State& state) {
    const u32 rate = static_cast<u32>(state.range(0));
    const bool affected = state.range(1) != 0;
    os::Random::setSeed(1234);
    auto* node = new CParticleSystemSceneNode(true, -1, core::vector3df(0.f, 0.f, 0.f),
                                              core::vector3df(0.f, 0.f, 0.f), core::vector3df(1.f, 1.f, 1.f));
    IParticleEmitter* emitter = node->createBoxEmitter({-5.f, 0.f, -5.f, 5.f, 1.f, 5.f}, {0.f, 0.01f, 0.f}, rate, rate,
                                                       video::SColor(20, 20, 20, 255),
                                                       video::SColor(240, 240, 240, 128), 1000, 1000, 20);
    node->setEmitter(emitter);
    emitter->drop();
    if (affected) {
        IParticleAffector* affectors[] = {node->createGravityAffector({0.f, -0.01f, 0.f}, 500),
                                          node->createFadeOutAffector(video::SColor(0, 0, 0, 0), 300),
                                          node->createSizeAffector(2.f, 20.f, 100, 200),
                                          node->createSpinAffector(700, 10.f),
                                          node->createAttractAffector({0.f, 10.f, 0.f}, 1.f, true, true, true, true),
                                          node->createRotateAffector({0.f, 30.f, 0.f}, {0.f, 0.f, 0.f})};
        for (IParticleAffector* affector : affectors) {
            node->addAffector(affector);
            affector->drop();
        }
    }
    // Two seconds of frames: the array is full and turns over.
    u32 now = 1;
    for (u32 i = 0; i < 2000 / kFrameMs; ++i) node->updateParticles(now += kFrameMs);

    for (auto _ : state) {
        node->updateParticles(now += kFrameMs);
        benchmark::DoNotOptimize(node->getParticles());
    }
    state.counters["particles"] = static_cast<double>(node->getParticleCount());
    node->drop();
}

BENCHMARK(BM_ParticleFrame)
    ->ArgsProduct({{1000, 5000, 15000}, {0, 1}})
    ->ArgNames({"perSecond", "affectors"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
