// The scene manager's culling test over 10k and 100k nodes scattered around a perspective camera
// (seeded), per culling mode; and the same frustum test on a plain array of boxes for comparison.
// The per-node time is reported as the "per_node" counter.
#include "CMatrix4.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/CCameraSceneNode.h"
#include "scene/SViewFrustum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace zorvik;
using namespace zorvik::scene;

namespace {

// Both getters read the public Frustum member, so a benchmark sets the whole view by assigning
// that one field.
class BenchCamera : public CCameraSceneNode {
public:
    BenchCamera()
        : CCameraSceneNode(-1, core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f)) {}
    void render(void*) override {}
    const core::aabbox3df& getBoundingBox() const override { return Frustum.BoundingBox; }
    const SViewFrustum* getViewFrustum() const override { return &Frustum; }
    bool OnEvent(const SEvent&) override { return false; }
    SViewFrustum Frustum;
};

// A 90 degree camera at the origin looking along +Z, near 1, far 1000.
SViewFrustum cameraFrustum() {
    core::matrix4 projection(core::matrix4::EM4CONST_NOTHING);
    const f32 zNear = 1.f;
    const f32 zFar = 1000.f;
    // Cotangent of half the field of view: cot(45 degrees) = 1, the same on both axes, so the view
    // is square.
    projection[0] = 1.f;
    projection[5] = 1.f;
    // Depth runs from 0 to 1 after the divide by w. Here the term is about 1.001 and element 14
    // about -1.001, so z = 1 gives 0 / 1 = 0 and z = 1000 gives 1000 / 1000 = 1.
    projection[10] = zFar / (zFar - zNear);
    projection[11] = 1.f;
    projection[14] = -(zNear * zFar) / (zFar - zNear);
    projection[15] = 0.f;
    SViewFrustum f;
    f.Matrices[SViewFrustum::ETS_PROJECTION] = projection;
    f.Matrices[SViewFrustum::ETS_VIEW] = core::buildCameraLookAtMatrix(
        core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f), core::vector3df(0.f, 1.f, 0.f));
    f.Matrices[SViewFrustum::ETS_VIEW_PROJECTION].setProduct(projection, f.Matrices[SViewFrustum::ETS_VIEW]);
    f.setFrom(f.Matrices[SViewFrustum::ETS_VIEW_PROJECTION]);
    return f;
}

// Positions in a 2400 x 200 x 2400 slab around the camera: roughly a fifth in view.
std::vector<core::vector3df> scatter(u32 count, u32 seed) {
    // Both benchmarks pass seed 7, so at the same count they test the same points.
    std::mt19937 rng(seed);
    // Seen from above, the view is the wedge |x| < z cut off at z = 1000: 1,000,000 of 5,760,000
    // square units, about 17%.
    std::uniform_real_distribution<f32> xz(-1200.f, 1200.f);
    std::uniform_real_distribution<f32> y(-100.f, 100.f);
    std::vector<core::vector3df> out(count);
    for (core::vector3df& p : out) p.set(xz(rng), y(rng), xz(rng));
    return out;
}

void BM_CullNodes(benchmark::State& state) {
    const s32 mode = static_cast<s32>(state.range(0));
    const u32 count = static_cast<u32>(state.range(1));
    boost::intrusive_ptr<CSceneManager> smgr(new CSceneManager(nullptr, nullptr), false);
    boost::intrusive_ptr<BenchCamera> camera(new BenchCamera(), false);
    camera->Frustum = cameraFrustum();
    smgr->setActiveCamera(camera.get());

    std::vector<ISceneNode*> nodes;
    nodes.reserve(count);
    for (const core::vector3df& p : scatter(count, 7)) {
        CEmptySceneNode* node = new CEmptySceneNode();
        node->setPosition(p);
        node->setAutomaticCulling(mode);
        smgr->Root->addChild(node);
        // Gives up the creation reference only after addChild, so the tree keeps the node alive.
        // The nodes vector holds plain pointers that depend on that tree.
        node->drop();
        nodes.push_back(node);
    }
    // Runs once after every node is placed, and ahead of the loop so that its cost is not timed.
    smgr->Root->onAnimate(0);

    u32 culled = 0;
    for (auto _ : state) {
        // Restarted each iteration, so the counter reports one pass and not a sum over all
        // iterations.
        culled = 0;
        for (ISceneNode* node : nodes) culled += smgr->isCulled(node) ? 1 : 0;
        benchmark::DoNotOptimize(culled);
    }
    state.counters["culled"] = static_cast<double>(culled);
    // The rate flag multiplies count by the iterations and divides by the time; kInvert turns that
    // into seconds per node. 10,000 nodes in 50 us give 5 ns.
    state.counters["per_node"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CullBoxesDirect(benchmark::State& state) {
    const u32 count = static_cast<u32>(state.range(0));
    const SViewFrustum frustum = cameraFrustum();
    std::vector<core::aabbox3df> boxes;
    boxes.reserve(count);
    for (const core::vector3df& p : scatter(count, 7))
        boxes.emplace_back(p - core::vector3df(1.f, 1.f, 1.f), p + core::vector3df(1.f, 1.f, 1.f));
    u32 culled = 0;
    for (auto _ : state) {
        culled = 0;
        // The || skips the plane test for a box that the bounding-box test already rejects.
        for (const core::aabbox3df& b : boxes)
            culled += (frustum.isBoxOutsideBoundingBox(b) || frustum.isBoxOutsideAnyPlane(b)) ? 1 : 0;
        benchmark::DoNotOptimize(culled);
    }
    state.counters["culled"] = static_cast<double>(culled);
    state.counters["per_node"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// Modes 1 (box), 2 (box and six planes), 8 (box and three planes).
BENCHMARK(BM_CullNodes)->ArgsProduct({{1, 2, 8}, {10000, 100000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullBoxesDirect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
