// A race drawn whole, frame by frame, in an off-screen target of a window's size (1280 x 720, and
// the phones' 480 x 320) on the default graphics detail (device row 12: the camera-dirt bloom
// over every race frame) and on the lighter step (row 11: the plain copy, drawn straight to the
// screen). One frame is the application's whole frame (the state steps, the race, the drawing of
// the scene, the effects and the HUD) with the drawing finished (glFinish).
//
// Reported per frame: p50 and p90 of the wall time and of the process's CPU time (the software
// rasteriser's threads included), and fps = 1e6 / p50 wall. The fragment counts come from the
// same race run on a desktop OpenGL context of the same renderer (GL_ARB_pipeline_statistics_query
// counts the shaded fragments; OpenGL ES has no such query): fragments_per_pixel is the frames'
// mean count over the target's pixels. Run it with the rasteriser's threads set
// (LP_NUM_THREADS=8) and say the machine's load beside the figures (docs/benchmarks.md).
#include "core/LaunchedRace.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"

#include "FrameBenchSupport.h"
#include "HeadlessFrameGame.h"
#include "RaceBenchSupport.h"

#include "DrawGroupCounting.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kStepMs = 33;
constexpr uint32_t kSeed = 20261218u;
// Frames run before the measured ones: the countdown and the start, into the driving.
constexpr int kWarmUpFrames = 180;

// The application with a race of six on the sample track, on the graphics detail's step, run
// past its start. Counting: the desktop context of the measurements instead of OpenGL ES.
struct RaceDrawSetup : benchsupport::HeadlessFrameGame {
    RaceDrawSetup(int detailStep, int w, int h, bool count)
        : HeadlessFrameGame("qx-bench-race-drawing", detailStep, w, h, count, kStepMs) {
        if (!error.empty()) return;
        benchsupport::StartSampleRace(Game::GetInstance(), kSeed);
        for (int f = 0; f < 2000 && Id() != GS_Race::kStateRace; ++f) Frame();
        if (Id() != GS_Race::kStateRace) {
            error = "the race did not start";
            return;
        }
        for (int f = 0; f < kWarmUpFrames; ++f) Frame();
    }
    ~RaceDrawSetup() { GetRaceLaunch() = RaceLaunch(); }
};

// One game at a time: made again for another case, the last one left to the process's exit.
RaceDrawSetup& Setup(const benchmark::State& state, bool counting) {
    static RaceDrawSetup* setup = nullptr;
    const int step = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    if (!setup || setup->step != step || setup->width != width || setup->height != height ||
        setup->counting != counting) {
        delete setup;
        setup = nullptr;
        setup = new RaceDrawSetup(step, width, height, counting);
    }
    return *setup;
}

// The frame's times on OpenGL ES.
void BM_RaceDrawing(benchmark::State& state) {
    RaceDrawSetup& s = Setup(state, false);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    benchsupport::TimeFrames(state, [&s] { s.Frame(); });
}

// The frame's shaded fragments per pixel, counted on the desktop context.
void BM_RaceDrawingFragments(benchmark::State& state) {
    RaceDrawSetup& s = Setup(state, true);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    benchsupport::FragmentQuery query;
    if (!query.Usable()) {
        state.SkipWithError("no pipeline statistics query on this context");
        return;
    }
    double fragments = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        query.Begin();
        s.Frame();
        fragments += static_cast<double>(query.End());
        ++frames;
    }
    const double pixels = static_cast<double>(s.width) * static_cast<double>(s.height);
    state.counters["fragments_per_pixel"] = frames > 0 ? fragments / static_cast<double>(frames) / pixels : 0;
    state.counters["fragments_per_frame"] = frames > 0 ? fragments / static_cast<double>(frames) : 0;
}

// The same count draw by draw, filed by group (benchsupport::DrawGroup).
void BM_RaceDrawingFragmentGroups(benchmark::State& state) {
    RaceDrawSetup& s = Setup(state, true);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    benchsupport::CountDrawGroups(state, static_cast<double>(s.width) * static_cast<double>(s.height),
                                  [&s] { s.Frame(); });
}

} // namespace

// Arguments: the graphics detail step (3 the default row 12, 2 the lighter step, row 11), the
// target's width and height.
namespace {
// Both steps at both sizes.
void RaceCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"step", "width", "height"})
        ->Args({kDetailHigh, 1280, 720})
        ->Args({kDetailMedium, 1280, 720})
        ->Args({kDetailHigh, 480, 320})
        ->Args({kDetailMedium, 480, 320})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
} // namespace

BENCHMARK(BM_RaceDrawing)->Apply(RaceCases)->Iterations(150);
BENCHMARK(BM_RaceDrawingFragments)->Apply(RaceCases)->Iterations(30);
BENCHMARK(BM_RaceDrawingFragmentGroups)
    ->ArgNames({"step", "width", "height"})
    ->Args({kDetailHigh, 1280, 720})
    ->Args({kDetailHigh, 480, 320})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
