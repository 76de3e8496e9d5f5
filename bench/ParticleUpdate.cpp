// One frame of the classic particle node at steady state: a box emitter refilling what ages out,
// with no affector or with the four whose values scene files keep plus attract and rotate, for a
// few particle counts (rate × life). Counter: live particles.
// Beside it one update of a scene-file billboard system with every model active (box domain,
// direction and speed spread, jitter, colour track, flip-book, spin) at the same counts; after
// warm-up an update must not allocate: "allocs" counts the heap allocations of the measured
// updates (malloc is wrapped at link time) and an update that allocates fails the benchmark.
#include "MallocCounter.h"
#include "collada/SSceneDocument.h"
#include "ps/CParticleSystem.h"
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
    ->ArgsProduct({{1000, 5000, 10000, 15000}, {0, 1}})
    ->ArgNames({"perSecond", "affectors"})
    ->Unit(benchmark::kMicrosecond);

void BM_PsBillboardUpdate(benchmark::State& state) {
    const f32 rate = static_cast<f32>(state.range(0));
    collada::SAnimationChannel colour;
    colour.Components = 4;
    colour.Times = {0, 500, 1000};
    colour.Values = {1.f, 1.f, 0.8f, 1.f, 1.f, 0.5f, 0.2f, 0.8f, 0.3f, 0.3f, 0.3f, 0.f};
    core::matrix4 node;
    node.setTranslation({5.f, 0.f, -3.f});

    ps::CBillboardParticleSystem system;
    system.setNodeTransform(&node);
    system.setProperty("BirthRate", rate);
    system.setProperty("BirthRateVariation", rate * 0.1f);
    // Room for the peaks of the varied rate and life.
    system.setProperty("MaxParticles", static_cast<s32>(rate * 1.5f));
    system.setProperty("Life", 1.f);
    system.setProperty("LifeVariation", 0.2f);
    system.setProperty("EmitterType", 0);
    system.setProperty("Width", 10.f);
    system.setProperty("Height", 1.f);
    system.setProperty("RadiusLength", 10.f);
    system.setProperty("TargetSize", core::vector3df(0.5f, 0.5f, 0.f));
    system.setProperty("SizeVariation", core::vector3df(0.1f, 0.1f, 0.f));
    system.setProperty("SizeScale", core::vector3df(1.f));
    system.setProperty("Direction", core::vector3df(0.f, 1.f, 0.f));
    system.setProperty("DirectionVariation", core::vector3df(0.3f, 0.f, 0.3f));
    system.setProperty("Speed", 4.f);
    system.setProperty("SpeedVariation", 1.f);
    system.setProperty("SpeedScale", 1.f);
    system.setProperty("MotionRandom", 0.5f);
    system.setProperty("MotionRandomScale", 1.f);
    system.setProperty("DiffuseColorTrack", static_cast<const collada::SAnimationChannel*>(&colour));
    system.setProperty("TextureSubDiviseH", 4);
    system.setProperty("TextureSubDiviseV", 2);
    system.setProperty("SpinTime", 90.f);
    system.setProperty("SpinVariation", 30.f);
    system.setProperty("SpinScale", 1.f);
    system.setProperty("SpinPivotPoint", core::vector3df(0.2f, 0.f, 0.f));
    core::matrix4 view;
    view.setTranslation({0.f, 2.f, 20.f});
    system.setProperty("ViewMatrix", view);
    system.reset();

    // Two seconds: the array is full and turns over.
    constexpr f32 kStep = 1.f / 60.f;
    f32 now = 0.f;
    for (u32 i = 0; i < 120; ++i) system.update(now += kStep);

    u64 allocations = 0;
    for (auto _ : state) {
        const u64 before = benchsupport::mallocCount();
        system.update(now += kStep);
        allocations += benchsupport::mallocCount() - before;
        benchmark::DoNotOptimize(system.Particles.data());
    }
    if (allocations != 0) state.SkipWithError("an update allocated after warm-up");
    state.counters["particles"] = static_cast<double>(system.getParticleCount());
    state.counters["allocs"] = static_cast<double>(allocations);
}

BENCHMARK(BM_PsBillboardUpdate)->Arg(1000)->Arg(10000)->ArgName("perSecond")->Unit(benchmark::kMicrosecond);

} // namespace
