// Fragments counted draw by draw for the benchmarks of whole drawn frames, filed under the group
// that drew them (DrawGroup): the frame render's pass, the kind and name of the node it was drawing
// and the material, or, outside the scene, the target drawn into and the material. The game's draws
// come through the two entry points defined here (the engine's table takes their addresses), which
// hand on to the library's. Include it in one source of a benchmark executable only.
#pragma once

#include "core/Game.h"
#include "core/GameAccessors.h"
#include "race/RaceCar.h"

#include "FrameBenchSupport.h"

#include "scene/CSceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CMaterial.h"
#include "video/IVideoDriver.h"
#include "IDevice.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>

namespace benchsupport {

struct DrawCounting {
    benchsupport::FragmentQuery* query = nullptr; // set while a count runs
    std::map<std::string, double> fragments;
};
inline DrawCounting& Counting() {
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
inline std::string CarOf(zorvik::scene::ISceneNode* node) {
    const int32_t count = GetRaceCarCount();
    for (zorvik::scene::ISceneNode* n = node; n; n = n->getParent())
        for (int32_t i = 0; i < count; ++i)
            if (RaceCar* car = GetRaceCar(i); car && car->GetRootNode() == n) return i == 0 ? " (player's car)" : " (other cars)";
    return {};
}

inline std::string DrawGroup() {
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

// Runs the frame once per iteration with every draw counted and sets one counter a group, in
// fragments per pixel of the frame, and "all draws", their sum (the frame's count but for the
// clears). Skips the case on a context without the pipeline statistics query.
template <typename Frame>
void CountDrawGroups(benchmark::State& state, double pixelsPerFrame, Frame frame) {
    FragmentQuery query;
    if (!query.Usable()) {
        state.SkipWithError("no pipeline statistics query on this context");
        return;
    }
    DrawCounting& c = Counting();
    c.fragments.clear();
    int64_t frames = 0;
    c.query = &query;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    c.query = nullptr;
    const double pixels = pixelsPerFrame * static_cast<double>(frames);
    double total = 0;
    for (const auto& [group, fragments] : c.fragments) {
        state.counters[group] = frames > 0 ? fragments / pixels : 0;
        total += fragments;
    }
    state.counters["all draws"] = frames > 0 ? total / pixels : 0;
}

} // namespace benchsupport

extern "C" {
GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, const void*)>(dlsym(RTLD_NEXT, "glDrawElements"));
    benchsupport::CountedDraw([&] { real(mode, count, type, indices); });
}
GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = reinterpret_cast<void (*)(GLenum, GLint, GLsizei)>(dlsym(RTLD_NEXT, "glDrawArrays"));
    benchsupport::CountedDraw([&] { real(mode, first, count); });
}
}
