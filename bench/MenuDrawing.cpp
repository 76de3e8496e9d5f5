// A menu frame drawn whole in an off-screen target of a window's size (1280 x 720, and the
// phones' 480 x 320) on the default graphics detail (device row 12) and on the lighter step (row
// 11): the main menu over the garage (its car, the car's mirrored reflection, the 3D screen's
// movie, the 2D menu movie), and the splash screen. The menus are reached as a player reaches
// them (the first language's English button, then the splash screen's button), then run until the
// garage's camera and car are in place. One frame is the application's whole frame with the
// drawing finished (glFinish).
//
// Reported per frame: p50 and p90 of the wall time and of the process's CPU time (the software
// rasteriser's threads included), fps = 1e6 / p50 wall. The fragment counts come from the same
// menus on a desktop OpenGL context of the same renderer (GL_ARB_pipeline_statistics_query):
// fragments_per_pixel is the frames' mean over the target's pixels, split into where they were
// shaded: scene_fpp (the scene's view), reflection_fpp (the garage's mirrored pass), screens_fpp
// (the movies drawn into the 3D screens' textures) and rest_fpp (the clears, the post effects, the
// 2D movies and the overlay). screen_draws is the share of frames that drew a 3D screen's texture.
// BM_MenuDrawingFragmentGroups files the same count draw by draw (benchsupport::DrawGroup: the
// pass, the node's kind and name, the material), one counter a group.
// Run it with the rasteriser's threads set (LP_NUM_THREADS=8) and say the machine's load beside
// the figures (docs/benchmarks.md).
#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "menus/MenuPilot.h"
#include "menus/T_SWFManager.h"
#include "race/DeviceDetailSettings.h"
#include "render/GameSceneManager.h"

#include "DrawGroupCounting.h"
#include "FrameBenchSupport.h"
#include "HeadlessFrameGame.h"

#include "scene/CSceneManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kStepMs = 33;
// The menu states: the splash screen and the main menu over the garage.
constexpr int kSplashState = 4;
constexpr int kMainMenuState = 5;
// Frames run in the menu before the measured ones: the garage's camera move and its car.
constexpr int kWarmUpFrames = 240;

// Where a frame's fragments are counted.
enum Group { kRest, kScene, kReflection, kScreens, kGroups };

// The application in the menu state, on the graphics detail's step. Counting: the desktop context
// of the measurements instead of OpenGL ES.
struct MenuDrawSetup : benchsupport::HeadlessFrameGame {
    int state;

    MenuDrawSetup(int menuState, int detailStep, int w, int h, bool count)
        : HeadlessFrameGame("qx-bench-menu-drawing", detailStep, w, h, count, kStepMs), state(menuState) {
        if (!error.empty()) return;
        // The player's presses up to the menu state; none are made in it.
        MenuPilot pilot;
        for (int f = 0; f < 3000 && Id() != state; ++f) {
            pilot.Step();
            Frame();
        }
        if (Id() != state) {
            error = "the menu state " + std::to_string(state) + " was not reached";
            return;
        }
        for (int f = 0; f < kWarmUpFrames; ++f) Frame();
    }
};

// One game at a time: made again for another case, the last one left to the process's exit.
MenuDrawSetup& Setup(const benchmark::State& state, bool counting) {
    static MenuDrawSetup* setup = nullptr;
    const int menu = static_cast<int>(state.range(0)), step = static_cast<int>(state.range(1));
    const int width = static_cast<int>(state.range(2)), height = static_cast<int>(state.range(3));
    if (!setup || setup->state != menu || setup->step != step || setup->width != width ||
        setup->height != height || setup->counting != counting) {
        delete setup;
        setup = nullptr;
        setup = new MenuDrawSetup(menu, step, width, height, counting);
    }
    return *setup;
}

int64_t ScreenDraws() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    return movies ? movies->GetScreenDrawCount() : 0;
}

// The frame's times on OpenGL ES.
void BM_MenuDrawing(benchmark::State& state) {
    MenuDrawSetup& s = Setup(state, false);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const int64_t draws = ScreenDraws();
    benchsupport::TimeFrames(state, [&s] { s.Frame(); });
    const double frames = static_cast<double>(state.iterations());
    state.counters["screen_draws"] = frames > 0 ? static_cast<double>(ScreenDraws() - draws) / frames : 0;
}

// The frame's shaded fragments per pixel, counted on the desktop context, split by the frame
// hooks the game draws through: the scene's passes and the movies drawn into the 3D screens.
void BM_MenuDrawingFragments(benchmark::State& state) {
    MenuDrawSetup& s = Setup(state, true);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    benchsupport::FragmentQuery query;
    if (!query.Usable()) {
        state.SkipWithError("no pipeline statistics query on this context");
        return;
    }
    double fragments[kGroups] = {};
    int group = kRest;
    auto enter = [&](int next) {
        fragments[group] += static_cast<double>(query.End());
        group = next;
        query.Begin();
    };
    FrameDrawHooks& hooks = GetFrameDrawHooks();
    const FrameDrawHooks saved = hooks;
    hooks.renderMovies = [&, movies = saved.renderMovies](int32_t toTargets) {
        enter(toTargets ? kScreens : kRest);
        if (movies) movies(toTargets);
        enter(kRest);
    };
    hooks.drawAll = [&, draw = saved.drawAll](zorvik::scene::ISceneNode* start, bool menu, bool mirrored,
                                              int32_t pass) {
        enter(mirrored ? kReflection : kScene);
        Game* game = Game::GetInstance();
        if (draw)
            draw(start, menu, mirrored, pass);
        else if (auto* manager = dynamic_cast<GameSceneManager*>(game->GetSceneManager()))
            manager->drawAll(start, menu, mirrored, pass != 0);
        else if (auto* engine = dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager()))
            engine->drawAll(start);
        enter(kRest);
    };
    const int64_t draws = ScreenDraws();
    int64_t frames = 0;
    for (auto _ : state) {
        group = kRest;
        query.Begin();
        s.Frame();
        fragments[group] += static_cast<double>(query.End());
        ++frames;
    }
    hooks = saved;
    const double pixels = static_cast<double>(s.width) * static_cast<double>(s.height);
    const double perPixel = frames > 0 ? 1.0 / static_cast<double>(frames) / pixels : 0;
    double total = 0;
    for (double f : fragments) total += f;
    state.counters["fragments_per_pixel"] = total * perPixel;
    state.counters["fragments_per_frame"] = frames > 0 ? total / static_cast<double>(frames) : 0;
    state.counters["scene_fpp"] = fragments[kScene] * perPixel;
    state.counters["reflection_fpp"] = fragments[kReflection] * perPixel;
    state.counters["screens_fpp"] = fragments[kScreens] * perPixel;
    state.counters["rest_fpp"] = fragments[kRest] * perPixel;
    state.counters["screen_draws"] =
        frames > 0 ? static_cast<double>(ScreenDraws() - draws) / static_cast<double>(frames) : 0;
}

// The same count draw by draw, filed by group.
void BM_MenuDrawingFragmentGroups(benchmark::State& state) {
    MenuDrawSetup& s = Setup(state, true);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    benchsupport::CountDrawGroups(state, static_cast<double>(s.width) * static_cast<double>(s.height),
                                  [&s] { s.Frame(); });
}

} // namespace

// Arguments: the menu state (5 the main menu over the garage, 4 the splash screen), the graphics
// detail step (3 the default row 12, 2 the lighter step, row 11), the target's width and height.
namespace {
// The main menu at both sizes and on the lighter step, the splash screen at both sizes.
void MenuCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"menu", "step", "width", "height"})
        ->Args({kMainMenuState, kDetailHigh, 1280, 720})
        ->Args({kMainMenuState, kDetailHigh, 480, 320})
        ->Args({kMainMenuState, kDetailMedium, 1280, 720})
        ->Args({kSplashState, kDetailHigh, 1280, 720})
        ->Args({kSplashState, kDetailHigh, 480, 320})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
} // namespace

BENCHMARK(BM_MenuDrawing)->Apply(MenuCases)->Iterations(100);
BENCHMARK(BM_MenuDrawingFragments)->Apply(MenuCases)->Iterations(30);
BENCHMARK(BM_MenuDrawingFragmentGroups)
    ->ArgNames({"menu", "step", "width", "height"})
    ->Args({kMainMenuState, kDetailHigh, 1280, 720})
    ->Args({kMainMenuState, kDetailHigh, 480, 320})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
