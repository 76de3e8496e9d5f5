// Render-list build and sort: 2k to 20k entries registered into the solid, transparent, light and
// shadow lists (seeded layers, materials, positions), then sorted and walked by the scene
// manager's passes with nodes that draw nothing. After warm-up frames a frame must not allocate:
// the "allocs" counter counts the engine heap allocations of the measured frames (malloc is
// wrapped at link time), and a frame that allocates fails the benchmark.
#include "BenchSupport.h"
#include "MallocCounter.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

// Draws nothing; its render data is its secondary sort key.
class CBenchNode : public ISceneNode {
public:
    explicit CBenchNode(const core::vector3df& position)
        : ISceneNode(-1, position, core::quaternion(0.f, 0.f, 0.f, 1.f), core::vector3df(1.f, 1.f, 1.f)) {}
    void render(void*) override { ++Rendered; }
    s32 getRenderDataSortKey(void* data) const override { return static_cast<s32>(reinterpret_cast<intptr_t>(data)); }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    core::aabbox3df Box;
    static inline u64 Rendered = 0;
};

struct SEntry {
    CBenchNode* Node;
    s32 Pass;
    u32 Material;
    void* Data;
    s32 Layer;
};

void BM_RenderListBuildAndSort(benchmark::State& state) {
    const u32 count = static_cast<u32>(state.range(0));
    initCleanupCallbacks();
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(64, 64)), false);
    boost::intrusive_ptr<CSceneManager> smgr(new CSceneManager(driver.get(), nullptr), false);

    std::vector<boost::intrusive_ptr<CMaterial>> materials = benchsupport::makeBenchMaterials(driver.get());

    // Seeded scene: 60% solid, 25% transparent, 10% shadow, 5% light entries.
    std::mt19937 rng(1234567u);
    std::uniform_real_distribution<f32> coordinate(-500.f, 500.f);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> layer(0, 3);
    std::uniform_int_distribution<u32> solidMaterial(0, 11);
    std::uniform_int_distribution<u32> blendMaterial(12, 15);
    std::uniform_int_distribution<int> data(0, 63);
    std::vector<boost::intrusive_ptr<CBenchNode>> nodes;
    std::vector<SEntry> entries;
    for (u32 i = 0; i < count; ++i) {
        nodes.emplace_back(new CBenchNode(core::vector3df(coordinate(rng), coordinate(rng), coordinate(rng))), false);
        const int p = percent(rng);
        SEntry e{nodes.back().get(), ENP_SOLID, solidMaterial(rng), reinterpret_cast<void*>(intptr_t(data(rng))),
                 layer(rng)};
        if (p >= 60 && p < 85) {
            e.Pass = ENP_TRANSPARENT;
            e.Material = blendMaterial(rng);
        } else if (p >= 85 && p < 95) {
            e.Pass = ENP_SHADOW;
        } else if (p >= 95) {
            e.Pass = ENP_LIGHT;
        }
        entries.push_back(e);
    }

    const boost::intrusive_ptr<CMaterial> none;
    auto frame = [&] {
        for (const SEntry& e : entries) {
            const bool drawn = e.Pass == ENP_SOLID || e.Pass == ENP_TRANSPARENT;
            smgr->registerNodeForRendering(e.Node, drawn ? materials[e.Material] : none, e.Data, e.Pass, nullptr,
                                           e.Layer);
        }
        smgr->renderPasses(driver.get());
    };
    // Warm-up: the lists reach their size (the first frame allocates, which also shows the
    // counting works).
    const u64 warmUpStart = benchsupport::mallocCount();
    for (int i = 0; i < 3; ++i) frame();
    const u64 warmUpAllocations = benchsupport::mallocCount() - warmUpStart;

    u64 allocations = 0;
    for (auto _ : state) {
        const u64 before = benchsupport::mallocCount();
        frame();
        allocations += benchsupport::mallocCount() - before;
    }
    if (allocations != 0) state.SkipWithError("a frame allocated after warm-up");
    state.counters["allocs"] = static_cast<double>(allocations);
    state.counters["warmup_allocs"] = static_cast<double>(warmUpAllocations);
    state.counters["entries"] = count;
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(count),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    materials.clear();
    smgr = nullptr;
}

} // namespace

BENCHMARK(BM_RenderListBuildAndSort)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
