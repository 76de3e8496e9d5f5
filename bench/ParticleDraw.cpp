// One frame of the scene-file particle nodes at steady state: the system's update, the fill of the
// output buffers and the draw between the driver's dynamic-geometry begin and end, for about 1k
// and 10k billboards and 1k box-mesh particles of the 'daeg' family, and 1k and 10k spinning,
// growing and fading billboards of the Collada family ('daep'), on the null driver and on Mesa's
// OpenGL ES 2.0 (headless). The classic node's frame at the same counts is bench_ParticleUpdate's
// BM_ParticleFrame (1000 and 10000 per second over one-second lives).
// Counters: live particles, draw calls of the last frame.
#include "GLBenchSupport.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "collada/IParticleSceneNode.h"
#include "collada/ParticleSystemSharedBuffers.h"
#include "ps/ParticleSharedBuffers.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/SceneCompiler.h"
#include "scene/SceneFileWriter.h"
#include "video/CNullDriver.h"
#include "video/OpenGLESDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace zorvik;

namespace {

constexpr u32 kFrameMs = 16;

// One emitter of rate particles a second living one second, drawn with a vertex-colour effect.
// The Collada family's sparks spin, grow, fade and take their colour from a track.
std::string description(u32 rate, bool mesh, bool collada) {
    std::ostringstream s;
    s << R"({"effects": [{"name": "VC", "techniques": [{"name": "Default", "passes": [{"renderState": {"blend": true, "depthWrite": false},
      "glsl": {"vertex": {"name": "VC.vsh", "source": "attribute highp vec4 Vertex;\nattribute lowp vec4 Color;\nuniform highp mat4 WorldViewProjectionMatrix;\nvarying lowp vec4 vColor;\nvoid main() { vColor = Color; gl_Position = WorldViewProjectionMatrix * Vertex; }\n"},
               "fragment": {"name": "VC.fsh", "source": "varying lowp vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n"}},
      "fixed": {"vertex": {"ShadeModel": "Smooth"}}}]}]}],
      "materials": [{"name": "Colour", "effect": "VC"}],
      "meshes": [{"name": "Box", "box": [0.2, 0.2, 0.2], "color": [200, 120, 60, 255]}],
      "emitters": [{"id": "E", )";
    if (collada) {
        s << R"("family": "collada", "EmitterType": 0, "Width": 10, "Height": 1, "RadiusLength": 10, "BirthRate": )"
          << rate << R"(, "MaxParticles": )" << rate * 3 / 2
          << R"(, "Life": 1, "LifeVariation": 0.2, "TargetSize": 0.5, "SizeVariation": 0.2, "SizeGrowthTime": 0.2,
          "SizeFadeTime": 0.3, "Speed": 3, "SpeedVariation": 0.3, "Direction": [0, 1, 0], "DirectionVariation": 0.2,
          "AnimKeyMappingType": 1, "AnimLength": 1, "SpinTime": 0.8, "SpinVariation": 0.3, "material": "Colour"}],
          "nodes": [{"name": "N", "emitter": "E"}],
          "animation": {"channels": [{"target": "Colour", "type": "color", "times": [0, 1000],
            "values": [1, 1, 0.6, 1, 0.8, 0.1, 0, 0]}]}})";
        return s.str();
    }
    s << (mesh ? R"("kind": "mesh", "mesh": "Box", "SpinTime": 120, "SpinAxis": [0, 1, 0], )" : "")
      << R"("EmitterType": 0, "Width": 10, "Height": 1, "RadiusLength": 10, "BirthRate": )" << rate
      << R"(, "MaxParticles": )" << rate * 3 / 2
      << R"(, "Life": 1, "TargetSize": [0.5, 0.5, 0.5], "SizeScale": [1, 1, 1], "Speed": 3, "SpeedScale": 1,
      "Direction": [0, 1, 0], "DirectionVariation": [0.3, 0, 0.3], "TextureSubDiviseH": 4, "TextureSubDiviseV": 2,
      "material": "Colour"}],
      "nodes": [{"name": "N", "emitter": "E"}]})";
    return s.str();
}

std::string compile(const std::string& text) {
    Json::Value source;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    Json::parseFromStream(builder, in, &source, &errors);
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    if (!qxtools::scene::compileSceneSource(source, ".", writer, &error)) return {};
    return writer.finish();
}

void frame(benchmark::State& state, video::IVideoDriver* driver) {
    const u32 rate = static_cast<u32>(state.range(0));
    const bool mesh = state.range(1) != 0;
    const bool collada = state.range(2) != 0;
    const std::string bytes = compile(description(rate, mesh, collada));
    if (bytes.empty()) {
        state.SkipWithError("the scene description did not compile");
        return;
    }
    auto* files = new collada::CResFileManager(nullptr);
    {
        collada::CColladaDatabase database(collada::CResFile::loadFromMemory(bytes.data(), bytes.size(), "bench.bdae", 0));
        boost::intrusive_ptr<collada::CRootSceneNode> root = database.constructScene(driver);
        boost::intrusive_ptr<scene::CSceneManager> smgr(new scene::CSceneManager(driver, nullptr), false);
        auto* camera = new scene::CCameraSceneNode(-1, core::vector3df(0.f, 3.f, -20.f), core::vector3df(0.f, 2.f, 0.f));
        smgr->Root->addChild(camera);
        camera->drop();
        smgr->setActiveCamera(camera);
        smgr->Root->addChild(root.get());

        // Two seconds of frames: the array is full and turns over.
        u32 now = 0;
        auto step = [&] {
            root->onAnimate(now += kFrameMs);
            driver->beginScene();
            smgr->drawAll();
            driver->endScene();
        };
        for (u32 i = 0; i < 2000 / kFrameMs; ++i) step();
        for (auto _ : state) step();
        if (auto* node = dynamic_cast<collada::IParticleSceneNode*>(root->getParticleNodes().front()))
            state.counters["particles"] = static_cast<double>(node->getParticleCount());
        state.counters["drawCalls"] = static_cast<double>(driver->getDrawCallCount());
        root->remove();
    }
    ps::releaseSharedBuffers();
    collada::particle_system::releaseSharedBuffers();
    files->drop();
}

void BM_PsNodeFrameNullDriver(benchmark::State& state) {
    initCleanupCallbacks();
    boost::intrusive_ptr<video::CNullDriver> driver(new video::CNullDriver(nullptr, core::dimension2di(640, 480)), false);
    frame(state, driver.get());
}

void BM_PsNodeFrameMesa(benchmark::State& state) {
    initCleanupCallbacks();
    std::unique_ptr<platform::gl::IGLContext> context = benchsupport::makeES2Context(state, 640, 480);
    if (!context) return;
    video::IVideoDriver* driver = video::createOpenGLES2Driver(nullptr, core::dimension2di(640, 480), context.get());
    if (!driver) {
        state.SkipWithError("no OpenGL ES 2.0 driver");
        return;
    }
    frame(state, driver);
    driver->drop();
}

void BM_ColladaNodeFrameNullDriver(benchmark::State& state) { BM_PsNodeFrameNullDriver(state); }
void BM_ColladaNodeFrameMesa(benchmark::State& state) { BM_PsNodeFrameMesa(state); }

// {particles per second (= live count at steady state), mesh, Collada family}
#define PARTICLE_COUNTS \
    ->Args({1000, 0, 0})->Args({10000, 0, 0})->Args({1000, 1, 0})->ArgNames({"perSecond", "mesh", "collada"})
#define COLLADA_COUNTS ->Args({1000, 0, 1})->Args({10000, 0, 1})->ArgNames({"perSecond", "mesh", "collada"})
BENCHMARK(BM_PsNodeFrameNullDriver) PARTICLE_COUNTS->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsNodeFrameMesa) PARTICLE_COUNTS->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColladaNodeFrameNullDriver) COLLADA_COUNTS->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColladaNodeFrameMesa) COLLADA_COUNTS->Unit(benchmark::kMicrosecond);

} // namespace
