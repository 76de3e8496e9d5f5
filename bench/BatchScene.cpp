// Frame cost of a batch scene node and of a batch grid node over 20k ground segments (142 x 142
// tiles in four batches) on the null driver, with a camera that stands still (the solid batches
// are drawn from their cached indices) and one that orbits the ground (the visible sets change
// every frame). Counters: segments collected and draw calls per frame.
#include "BenchSupport.h"
#include "os.h"
#include "scene/BatchGround.h"
#include "scene/CBatchGridSceneNode.h"
#include "scene/CBatchSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

constexpr u32 kTiles = 142;
constexpr f32 kTileSize = 10.f;

boost::intrusive_ptr<CMaterial> makeMaterial(IVideoDriver* driver) {
    return CMaterial::allocate(benchsupport::makeBenchRenderer(driver, "BatchBench", false), "ground");
}

// The null driver counting the draws that reach it.
class CBenchDriver : public CNullDriver {
public:
    CBenchDriver() : CNullDriver(nullptr, core::dimension2di(64, 64)) {}
    bool drawPrimitives(const boost::intrusive_ptr<CVertexStreams>&, const SPrimitiveStream&) override {
        ++Draws;
        return true;
    }
    u64 Draws = 0;
};

// A plain batch node over a given mesh.
class CBenchBatchNode : public CBatchSceneNode {
public:
    explicit CBenchBatchNode(const boost::intrusive_ptr<CBatchMesh>& mesh) : CBatchSceneNode(-1, mesh) {
        setAutomaticCulling(EAC_FRUSTUM_BOX);
    }
};

// range(0): 0 batch node, 1 grid node (32 x 32 cells); range(1): 0 static camera, 1 orbiting.
void BM_BatchSceneFrame(benchmark::State& state) {
    const bool grid = state.range(0) != 0;
    const bool orbit = state.range(1) != 0;
    initCleanupCallbacks();
    boost::intrusive_ptr<CBenchDriver> driver(new CBenchDriver(), false);
    boost::intrusive_ptr<CSceneManager> smgr(new CSceneManager(driver.get(), nullptr), false);
    const boost::intrusive_ptr<CMaterial> material = makeMaterial(driver.get());
    const boost::intrusive_ptr<CBatchMesh> mesh = qxtools::makeGroundBatchMesh(driver.get(), kTiles, kTileSize, 2, material);

    CBatchSceneNode* node =
        grid ? static_cast<CBatchSceneNode*>(new CBatchGridSceneNode(32, 32, 1, -1, mesh)) : new CBenchBatchNode(mesh);
    smgr->Root->addChild(node);
    node->drop();
    node->prepare(false);

    const f32 centre = kTiles * kTileSize / 2.f;
    CCameraSceneNode* camera =
        new CCameraSceneNode(-1, core::vector3df(centre, 20.f, centre - 300.f), core::vector3df(centre, 0.f, centre));
    camera->setFarValue(400.f);
    smgr->Root->addChild(camera);
    camera->drop();
    smgr->setActiveCamera(camera);

    f32 angle = 0.f;
    u64 collected = 0;
    u64 frames = 0;
    for (auto _ : state) {
        if (orbit) {
            angle += 0.01f;
            camera->setPosition(core::vector3df(centre + 300.f * std::sin(angle), 20.f, centre - 300.f * std::cos(angle)));
        }
        smgr->animate(0.f);
        os::Timer::tick();
        driver->beginScene();
        smgr->drawAll();
        driver->endScene();
        for (u32 b = 0; b < mesh->getBatchCount(); ++b) collected += node->getBatchRecord(b)->VisibleCount;
        ++frames;
    }
    state.counters["segments"] = benchmark::Counter(static_cast<double>(collected) / static_cast<double>(frames));
    state.counters["draws"] = benchmark::Counter(static_cast<double>(driver->Draws) / static_cast<double>(frames));
    state.SetLabel(std::string(grid ? "grid" : "batch") + (orbit ? ", orbiting camera" : ", static camera"));
}

BENCHMARK(BM_BatchSceneFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
