// The game's frame render over 5k registering nodes on the null driver: frames that rebuild the
// viewport's lists (walk, culling, sorting, drawing) and frames that draw the kept lists again,
// next to the engine's own frame of the same tree. After warm-up frames the game's frames must
// not allocate: the "allocs" counter counts the heap allocations of the measured frames (malloc
// is wrapped at link time, as for bench/RenderList), and a frame that allocates fails.
#include "BenchSupport.h"
#include "MallocCounter.h"
#include "render/GameSceneManager.h"
#include "scene/CCameraSceneNode.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

// Registers one entry of its pass each walk and draws nothing.
class CRegisteringNode : public ISceneNode {
public:
    CRegisteringNode(const core::vector3df& position, s32 pass, const boost::intrusive_ptr<CMaterial>& material,
                     void* data, s32 layer)
        : ISceneNode(-1, position, core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f)), Pass(pass),
          Material(material), Data(data), Layer(layer) {}
    // Group nodes come through here as well, with pass -1, a null material and null data.
    bool onRegisterSceneNode() override {
        if (CSceneManager* m = getSceneManager())
            m->registerNodeForRendering(this, Material, Data, Pass, nullptr, Layer);
        return true;
    }
    void render(void*) override {}
    // The data pointer carries a small number and is never dereferenced: a value of 5 gives a size
    // of 40, and a group's null gives 0.
    s32 getBatchSize(void* data) const override { return static_cast<s32>(reinterpret_cast<intptr_t>(data)) * 8; }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    s32 Pass;
    boost::intrusive_ptr<CMaterial> Material;
    void* Data;
    s32 Layer;
    // A member because getBoundingBox returns a reference to it; each node has the same box, 40
    // units along every side.
    core::aabbox3df Box{-20.f, -20.f, -20.f, 20.f, 20.f, 20.f};
};

// The first two kinds run GameSceneManager and differ only in the last argument of drawAll; the
// third runs the plain CSceneManager.
enum EFrame { RebuildFrames, ReuseFrames, EngineFrames };

void runFrames(benchmark::State& state, EFrame kind) {
    const u32 count = static_cast<u32>(state.range(0));
    initCleanupCallbacks();
    // The false makes the pointer take over the reference that new created instead of adding one,
    // which would leak the driver.
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(480, 320)), false);
    boost::intrusive_ptr<CSceneManager> smgr(kind == EngineFrames
                                                 ? new CSceneManager(driver.get(), nullptr)
                                                 : new GameSceneManager(driver.get(), nullptr, nullptr, nullptr),
                                             false);
    // Null for EngineFrames. The later tests of this pointer choose between the game's path and
    // the engine's.
    auto* game = dynamic_cast<GameSceneManager*>(smgr.get());
    GameRenderValues values;
    values.frameCounter = 1;
    if (game) {
        game->setRenderValues(&values);
        game->setSmallObjectThreshold(1000);
    }
    auto* camera = new CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -600.f), core::vector3df(0.f, 0.f, 0.f));
    smgr->Root->addChild(camera);
    // Gives up the creator's reference; the tree's own keeps the camera alive for the next line.
    camera->drop();
    smgr->setActiveCamera(camera);

    std::vector<boost::intrusive_ptr<CMaterial>> materials = benchsupport::makeBenchMaterials(driver.get());
    // Seeded tree: 60% solid, 30% transparent, 5% light and 5% sky entries in groups of 20 nodes.
    std::mt19937 rng(1234567u);
    // All distributions draw from one generator with a fixed seed, so the three kinds get the same
    // tree. Adding or reordering a draw changes every node after it.
    std::uniform_real_distribution<f32> coordinate(-500.f, 500.f);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> layer(0, 3);
    // Solid materials are indices 0 to 11 and blended ones 12 to 15, so makeBenchMaterials has to
    // supply at least 16.
    std::uniform_int_distribution<u32> solidMaterial(0, 11);
    std::uniform_int_distribution<u32> blendMaterial(12, 15);
    std::uniform_int_distribution<int> data(1, 40);
    ISceneNode* group = nullptr;
    for (u32 i = 0; i < count; ++i) {
        // Opens a new group at i = 0, 20, 40 and so on. With 5000 nodes that makes 250 groups,
        // which the "nodes" counter leaves out.
        if (i % 20 == 0) {
            group = new CRegisteringNode(core::vector3df(0.f, 0.f, 0.f), -1, nullptr, nullptr, 0);
            smgr->Root->addChild(group);
            group->drop();
        }
        // A draw of 0 to 59 is solid, 60 to 89 transparent, 90 to 94 light and 95 to 99 sky.
        const int p = percent(rng);
        s32 pass = ENP_SOLID;
        boost::intrusive_ptr<CMaterial> material = materials[solidMaterial(rng)];
        if (p >= 60 && p < 90) {
            pass = ENP_TRANSPARENT;
            material = materials[blendMaterial(rng)];
        } else if (p >= 90 && p < 95) {
            pass = ENP_LIGHT;
            material = nullptr;
        } else if (p >= 95) {
            pass = ENP_SKY;
            material = nullptr;
        }
        auto* node = new CRegisteringNode(core::vector3df(coordinate(rng), coordinate(rng), coordinate(rng)), pass,
                                          material, reinterpret_cast<void*>(intptr_t(data(rng))), layer(rng));
        group->addChild(node);
        node->drop();
    }
    // Called once here and not in the frame lambda, so the timed frames contain no animation step.
    smgr->animate(0.f);

    auto frame = [&] {
        if (game)
            game->drawAll(nullptr, false, false, kind == RebuildFrames);
        else
            smgr->drawAll();
    };
    const u64 warmUpStart = benchsupport::mallocCount();
    // The warm-up frames take the same path as the timed ones, and their allocations go into a
    // counter of their own, so buffers that grow here do not fail the run.
    for (int i = 0; i < 3; ++i) frame();
    const u64 warmUpAllocations = benchsupport::mallocCount() - warmUpStart;

    u64 allocations = 0;
    for (auto _ : state) {
        // The count is read right around the frame, which keeps allocations by the benchmark
        // library out of the sum.
        const u64 before = benchsupport::mallocCount();
        frame();
        allocations += benchsupport::mallocCount() - before;
    }
    // Only the game's frames fail on an allocation; the engine's are just reported in the counter.
    if (game && allocations != 0) state.SkipWithError("a frame allocated after warm-up");
    state.counters["allocs"] = static_cast<double>(allocations);
    state.counters["warmup_allocs"] = static_cast<double>(warmUpAllocations);
    if (game) {
        // A reference into the manager, so the sizes must be read before smgr is released below.
        // They describe the lists as the last frame left them.
        const GameSceneManager::SViewportLists& lists = game->getLists(0);
        state.counters["entries"] =
            static_cast<double>(lists.Solid.size() + lists.Transparent.size() + lists.Light.size() + lists.Sky.size());
    }
    state.counters["nodes"] = count;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    materials.clear();
    // Released by hand because values is declared after smgr and would be destroyed before it,
    // leaving the manager with a pointer to a dead object. The driver, declared earlier, outlasts
    // both.
    smgr = nullptr;
}

void BM_GameFrameRebuild(benchmark::State& state) { runFrames(state, RebuildFrames); }
// Passes false from the first warm-up frame on, so no frame of this run asks for a rebuild.
void BM_GameFrameReuse(benchmark::State& state) { runFrames(state, ReuseFrames); }
void BM_EngineFrame(benchmark::State& state) { runFrames(state, EngineFrames); }

} // namespace

BENCHMARK(BM_GameFrameRebuild)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameReuse)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFrame)->Arg(5000)->Unit(benchmark::kMicrosecond);
