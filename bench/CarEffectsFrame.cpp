// Six race cars on the game's frame render over the null driver, each carrying its projected
// body shadow (two buffers), its neon glow and six ribbons (four skid marks in the skid trail,
// two nitro streaks in the nitro trail): whole frames (the cars move, the trails update after the
// animation step, the lists are rebuilt and drawn), and the trail update of the 36 ribbons alone.
// After warm-up neither may allocate: the "allocs" counter counts the measured heap allocations
// (malloc wrapped at link time) and an allocating run fails.
#include "BenchSupport.h"
#include "MallocCounter.h"
#include "render/CarProjectedShadowNode.h"
#include "render/GameSceneManager.h"
#include "render/NeonShadowNode.h"
#include "render/Trail.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CMesh.h"
#include "scene/CMeshBuffer.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace zorvik;
using namespace zorvik::scene;
using namespace zorvik::video;

namespace {

constexpr int kCars = 6;

// Root, Neon and Shadow are borrowed: run drops its own reference once each is attached, and the
// scene graph keeps them alive. Ribbons still carry the reference from new, which run gives back
// at the end.
struct SCar {
    ISceneNode* Root = nullptr;
    NeonShadowNode* Neon = nullptr;
    CarBodyProjectedShadowNode* Shadow = nullptr;
    std::vector<TrailSceneNode*> Ribbons;
};

boost::intrusive_ptr<IMesh> bodyMesh() {
    boost::intrusive_ptr<CMesh> mesh(new CMesh(), false);
    // The false makes the pointer adopt the reference that new already gave the object; adding
    // another would leave the count one too high and leak it.
    for (int i = 0; i < 2; ++i) mesh->addMeshBuffer(boost::intrusive_ptr<IMeshBuffer>(new CMeshBuffer(), false));
    return mesh;
}

// Picks what a step does once the cars have moved: animate and draw everything, or update the
// trails alone.
enum EWork { WholeFrames, TrailUpdates };

void run(benchmark::State& state, EWork work) {
    initCleanupCallbacks();
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(480, 320)), false);
    boost::intrusive_ptr<GameSceneManager> smgr(new GameSceneManager(driver.get(), nullptr, nullptr, nullptr), false);
    GameRenderValues values;
    values.frameCounter = 1;
    smgr->setRenderValues(&values);
    auto* camera = new CCameraSceneNode(-1, core::vector3df(0.f, 300.f, -900.f), core::vector3df(0.f, 0.f, 0.f));
    smgr->Root->addChild(camera);
    camera->drop();
    smgr->setActiveCamera(camera);

    auto* lists = dynamic_cast<TrailLists*>(smgr->getTrailLists());
    Trail* skid = lists->CreateTrail(24, nullptr, 48, 24, 0, false);
    skid->SetFadeTail(true);
    Trail* nitro = lists->CreateTrail(6, nullptr, 60, 32, 1, true);
    nitro->SetFadeTail(true);
    nitro->SetFadeHead(true);

    std::vector<SCar> cars(kCars);
    for (int c = 0; c < kCars; ++c) {
        SCar& car = cars[c];
        // Cars stand 150 apart, centred on x = 0: car 0 at -375, car 5 at 5 * 150 - 375 = 375.
        car.Root = new CMeshSceneNode(nullptr, -1, core::vector3df(c * 150.f - 375.f, 0.f, 0.f), core::quaternion(),
                                      core::vector3df(1.f, 1.f, 1.f));
        smgr->Root->addChild(car.Root);
        car.Root->drop();
        car.Neon = new NeonShadowNode(driver.get(), 80.f, 180.f);
        car.Root->addChild(car.Neon);
        car.Neon->drop();
        car.Shadow = new CarBodyProjectedShadowNode(driver.get(), bodyMesh(), car.Root, core::vector3df(80000.f, 5000.f, 80000.f),
                                                    -1, core::vector3df(0.f, 0.f, 0.f), core::quaternion(),
                                                    core::vector3df(1.f, 1.f, 1.f));
        smgr->Root->addChild(car.Shadow);
        car.Shadow->drop();
        for (int r = 0; r < 6; ++r) {
            auto* ribbon = r < 4 ? new TrailSceneNode() : new TrailSceneNode(0.25f, r == 5);
            // Odd r sits at x = 40 and even r at -40; r 0 and 1 at z = 70, the rest at -70. The
            // nitro ribbons (r 4 and 5) therefore share the places of skid ribbons 2 and 3.
            ribbon->setPosition(core::vector3df(r % 2 ? 40.f : -40.f, 0.f, r < 2 ? 70.f : -70.f));
            ribbon->SetColour(SColor(255, 255, 255, 200));
            car.Root->addChild(ribbon);
            (r < 4 ? skid : nitro)->AddNode(ribbon);
            car.Ribbons.push_back(ribbon);
        }
    }

    float t = 0.f;
    auto step = [&] {
        t += 1.f;
        for (int c = 0; c < kCars; ++c) {
            SCar& car = cars[c];
            // Each step moves the car 12 along z and sways it by up to 80 either side of its lane,
            // so the ribbons keep moving. After the warm-up t is 40 and z is 480.
            car.Root->setPosition(core::vector3df(c * 150.f - 375.f + 80.f * std::sin(t * 0.05f), 0.f, t * 12.f));
            // The root goes first because the ribbons are its children. TrailUpdates never calls
            // animate, so their absolute positions have to be refreshed here, before UpdateTrails.
            car.Root->updateAbsolutePosition();
            for (TrailSceneNode* ribbon : car.Ribbons) ribbon->updateAbsolutePosition();
            car.Neon->update(car.Root, core::vector3df(80000.f, 5000.f, 80000.f));
            car.Shadow->setGroundTriangle(0.f, 0.f, 0.f, 0.f, 0.f, 100.f, 100.f, 0.f, 0.f);
        }
        if (work == WholeFrames) {
            ++values.frameCounter;
            smgr->animate(0.f);
            smgr->drawAll(nullptr, false, false, true);
        } else {
            lists->UpdateTrails();
        }
    };
    // These steps run outside the timed loop, so storage first allocated in them is not counted.
    for (int i = 0; i < 40; ++i) step();

    u64 allocations = 0;
    for (auto _ : state) {
        // The count is read right around step, which keeps allocations made by the benchmark loop
        // itself out of the sum.
        const u64 before = benchsupport::mallocCount();
        step();
        allocations += benchsupport::mallocCount() - before;
    }
    // The sum covers all iterations, so a single allocation in any one of them fails the run.
    if (allocations != 0) state.SkipWithError("a frame allocated after warm-up");
    state.counters["allocs"] = static_cast<double>(allocations);
    // Taken from the trails rather than from the constants: 6 * 4 skid plus 6 * 2 nitro ribbons
    // should read 36.
    state.counters["ribbons"] = static_cast<double>(skid->GetNodes().size() + nitro->GetNodes().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));

    for (SCar& car : cars)
        for (TrailSceneNode* ribbon : car.Ribbons) ribbon->drop();
    // Released by hand because values, whose address the manager was given, is declared later and
    // would otherwise be destroyed before it.
    smgr = nullptr;
}

void BM_CarEffectsFrame(benchmark::State& state) { run(state, WholeFrames); }
void BM_CarTrailUpdate(benchmark::State& state) { run(state, TrailUpdates); }

} // namespace

BENCHMARK(BM_CarEffectsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarTrailUpdate)->Unit(benchmark::kMicrosecond);
