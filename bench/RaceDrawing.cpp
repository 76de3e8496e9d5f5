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
#include "race/RaceCar.h"

#include "FrameBenchSupport.h"
#include "HeadlessFrameGame.h"
#include "RaceBenchSupport.h"

#include "render/GameSceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/IVideoDriver.h"
#include "IDevice.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <benchmark/benchmark.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kStepMs = 33;
constexpr uint32_t kSeed = 20261218u;
// Frames run before the measured ones: the countdown and the start, into the driving.
constexpr int kWarmUpFrames = 180;

// Fragments counted draw by draw, filed under the group that drew them: the frame render's pass
// and the kind of node it was drawing, or, outside the scene, the target drawn into. The game's
// draws come through these two entry points (the engine's table takes their addresses), which
// hand on to the library's.
struct DrawCounting {
    benchsupport::FragmentQuery* query = nullptr; // set while a count runs
    std::map<std::string, double> fragments;
};
DrawCounting& Counting() {
    static DrawCounting c;
    return c;
}

// The frame render's pass and entry, members the scene manager keeps to itself.
struct SceneManagerPeek : zorvik::scene::CSceneManager {
    static zorvik::s32 pass(const zorvik::scene::CSceneManager& m) { return m.*(&SceneManagerPeek::CurrentRenderPass); }
    static zorvik::scene::ISceneNode* node(const zorvik::scene::CSceneManager& m) {
        return (m.*(&SceneManagerPeek::CurrentEntry)).Node;
    }
};

// Which car a node belongs to: " (player's car)" under the player's car's root, " (other cars)"
// under another car's, nothing otherwise.
std::string CarOf(zorvik::scene::ISceneNode* node) {
    const int32_t count = GetRaceCarCount();
    for (zorvik::scene::ISceneNode* n = node; n; n = n->getParent())
        for (int32_t i = 0; i < count; ++i)
            if (RaceCar* car = GetRaceCar(i); car && car->GetRootNode() == n) return i == 0 ? " (player's car)" : " (other cars)";
    return {};
}

std::string DrawGroup() {
    static const std::map<zorvik::s32, const char*> passes = {{0, "camera"}, {2, "sky"}, {4, "solid"}, {8, "transparent"}};
    Game* game = Game::GetInstance();
    auto* manager = game ? dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager()) : nullptr;
    const zorvik::s32 pass = manager ? SceneManagerPeek::pass(*manager) : zorvik::scene::ENP_COUNT;
    if (manager && pass < zorvik::scene::ENP_COUNT) {
        std::string group = passes.count(pass) ? passes.at(pass) : std::to_string(pass);
        if (zorvik::scene::ISceneNode* node = SceneManagerPeek::node(*manager)) {
            int status = 0;
            char* name = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
            group += std::string(" ") + (name ? name : typeid(*node).name());
            std::free(name);
            if (node->getName() && *node->getName()) group += std::string(" '") + node->getName() + "'";
            group += CarOf(node);
        }
        zorvik::video::IVideoDriver* driver = game->GetDevice() ? game->GetDevice()->getVideoDriver() : nullptr;
        if (zorvik::video::CMaterial* material = driver ? driver->getCurrentMaterial() : nullptr) {
            // A batch is drawn with the driver's batch material, when a later entry ends it.
            if (material == driver->getBatchMaterial().get() && driver->getLastBatchedMaterial()) {
                material = driver->getLastBatchedMaterial();
                group += " batch of";
            }
            group += std::string(" [") + material->getName().c_str();
            if (material->getRenderer()) group += std::string(" / ") + material->getRenderer()->getName();
            group += "]";
        }
        return group;
    }
    GLint framebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::string group = "after the scene, target " + std::to_string(framebuffer) + " " + std::to_string(viewport[2]) +
                        "x" + std::to_string(viewport[3]);
    zorvik::video::IVideoDriver* driver = game && game->GetDevice() ? game->GetDevice()->getVideoDriver() : nullptr;
    if (zorvik::video::CMaterial* material = driver ? driver->getCurrentMaterial() : nullptr)
        group += std::string(" [") + material->getName().c_str() + "]";
    return group;
}

template <class Draw>
void CountedDraw(Draw draw) {
    DrawCounting& c = Counting();
    if (!c.query) {
        draw();
        return;
    }
    c.query->Begin();
    draw();
    c.fragments[DrawGroup()] += static_cast<double>(c.query->End());
}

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

// The same count draw by draw, filed by group (DrawGroup): one counter a group, fragments per pixel
// of the frame; the groups' sum is the frame's count but for the clears.
void BM_RaceDrawingFragmentGroups(benchmark::State& state) {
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
    DrawCounting& c = Counting();
    c.fragments.clear();
    int64_t frames = 0;
    c.query = &query;
    for (auto _ : state) {
        s.Frame();
        ++frames;
    }
    c.query = nullptr;
    const double pixels = static_cast<double>(s.width) * static_cast<double>(s.height) * static_cast<double>(frames);
    double total = 0;
    for (const auto& [group, fragments] : c.fragments) {
        state.counters[group] = frames > 0 ? fragments / pixels : 0;
        total += fragments;
    }
    state.counters["all draws"] = frames > 0 ? total / pixels : 0;
}

} // namespace

extern "C" {
GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, const void*)>(dlsym(RTLD_NEXT, "glDrawElements"));
    CountedDraw([&] { real(mode, count, type, indices); });
}
GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = reinterpret_cast<void (*)(GLenum, GLint, GLsizei)>(dlsym(RTLD_NEXT, "glDrawArrays"));
    CountedDraw([&] { real(mode, first, count); });
}
}

// Arguments: the graphics detail step (3 the default row 12, 2 the lighter step, row 11), the
// target's width and height.
BENCHMARK(BM_RaceDrawing)
    ->ArgNames({"step", "width", "height"})
    ->Args({kDetailHigh, 1280, 720})
    ->Args({kDetailMedium, 1280, 720})
    ->Args({kDetailHigh, 480, 320})
    ->Args({kDetailMedium, 480, 320})
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RaceDrawingFragments)
    ->ArgNames({"step", "width", "height"})
    ->Args({kDetailHigh, 1280, 720})
    ->Args({kDetailMedium, 1280, 720})
    ->Args({kDetailHigh, 480, 320})
    ->Args({kDetailMedium, 480, 320})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RaceDrawingFragmentGroups)
    ->ArgNames({"step", "width", "height"})
    ->Args({kDetailHigh, 1280, 720})
    ->Args({kDetailHigh, 480, 320})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
