// The longest main-thread frame while the garage shows a car and its two neighbours whose
// builds take 200 ms each: built by the loader on the engine's worker (the frame only polls and
// runs the loader's deletions and fences), against the same builds on the main thread.
#include "menus/GarageLoader.h"

#include "zorvikTask.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBuildMs = 200;
constexpr int kFrameWorkMs = 2;

class SlowCar final : public MenuCar {
public:
    void SetNodeVisible(bool) override {}
    void SetBodyVisible(bool) override {}
    void SetNodeName(const char*) override {}
    void AttachToScene() override {}
    void DetachFromScene() override {}
    void PlaceAt(zorvik::scene::ISceneNode*) override {}
    void SetYaw(float) override {}
    void ClearFrameFlags() override {}
};

class SlowFactory final : public MenuCarFactory {
public:
    MenuCar* Build(int32_t, const std::atomic<bool>* abort) override {
        const auto end = Clock::now() + std::chrono::milliseconds(kBuildMs);
        while (Clock::now() < end && !(abort && abort->load())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return new SlowCar();
    }
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A frame of the menu: its own work, then the garage's polling.
void menuWork() { std::this_thread::sleep_for(std::chrono::milliseconds(kFrameWorkMs)); }

void BM_GarageLoaderLongestFrame(benchmark::State& state) {
    zorvik::task::CTaskQueue::instance().reset();
    zorvik::task::startWorkerThreads(1);
    SlowFactory factory;
    GarageLoader& loader = GarageLoader::Get();
    loader.SetFactory(&factory);
    int32_t sorted[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    double longest = 0, total = 0;
    int frames = 0;
    for (auto _ : state) {
        loader.SetNoNeighbours(false);
        loader.Request(3, sorted, 8, nullptr);
        loader.StartLoading();
        MenuCar* car = nullptr;
        // Frames until the car and both neighbours are loaded and the loader rests.
        while (!loader.TakeReady(car) || loader.IsRunning()) {
            const auto start = Clock::now();
            menuWork();
            GarageLoader::RunMainTasks();
            loader.TakeReady(car);
            const double frame = ms(Clock::now() - start);
            longest = std::max(longest, frame);
            total += frame;
            ++frames;
        }
        state.PauseTiming();
        loader.Abort();
        GarageLoader::PumpUntilIdle();
        loader.DeleteCache(nullptr);
        state.ResumeTiming();
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["mean_frame_ms"] = frames ? total / frames : 0.0;
    loader.SetFactory(nullptr);
    zorvik::task::CTaskQueue::instance().quit();
    zorvik::task::joinWorkerThreads();
    zorvik::task::CTaskQueue::instance().reset();
}
BENCHMARK(BM_GarageLoaderLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MainThreadBuildsLongestFrame(benchmark::State& state) {
    SlowFactory factory;
    double longest = 0;
    for (auto _ : state) {
        // The shown car and its two neighbours built in the frame that asks for them.
        const auto start = Clock::now();
        menuWork();
        for (int k = 0; k < 3; ++k) delete factory.Build(k, nullptr);
        longest = std::max(longest, ms(Clock::now() - start));
    }
    state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_MainThreadBuildsLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
