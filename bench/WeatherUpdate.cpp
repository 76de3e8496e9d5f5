// One weather step of a race: 1000 rain particles (their triangles rewritten round the camera) and
// 50 screen drops (300 km/h: every drop in use), over the null driver. Counters: particles and
// drops. bench_ParticleUpdate's BM_ParticleFrame/perSecond:1000 is the classic particle node at
// 1000 particles to hold it against.
#include "render/GameSceneManager.h"
#include "render/WeatherManager.h"
#include "scene/CCameraSceneNode.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

using namespace zorvik;

namespace {

void BM_WeatherUpdate(benchmark::State& state) {
    initCleanupCallbacks();
    auto* driver = new video::CNullDriver(nullptr, core::dimension2di(480, 320));
    auto* smgr = new GameSceneManager(driver, nullptr, nullptr, nullptr);
    GameRenderValues values;
    smgr->setRenderValues(&values);
    auto* camera = new scene::CCameraSceneNode(-1, core::vector3df(0.f, 150.f, 0.f), core::vector3df(0.f, 150.f, 1000.f));
    smgr->Root->addChild(camera);
    camera->drop();
    smgr->setActiveCamera(camera);
    camera->updateAbsolutePosition();
    {
        CWeatherManager weather;
        weather.Init(smgr);
        weather.SetWeather(static_cast<int32_t>(state.range(0)), 50, 1000, 90, 3);
        // Past the first respawns: every particle has a life.
        for (int i = 0; i < 200; ++i) weather.Update(16, 300.f);
        for (auto _ : state) {
            weather.Update(16, 300.f);
            benchmark::DoNotOptimize(weather.ParticleVertices());
        }
        state.counters["particles"] = weather.m_nParticles;
        state.counters["drops"] = weather.m_nActiveDrops;
    }
    smgr->drop();
    driver->drop();
}

BENCHMARK(BM_WeatherUpdate)->Arg(1)->Arg(2)->ArgName("type")->Unit(benchmark::kMicrosecond);

} // namespace
