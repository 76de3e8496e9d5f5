// One race frame of the driving models on the generated benchmark track's collision world: six
// racers at full throttle with steering (sub-steps, four wheel probes, the wall contact pass) and
// seven traffic cars moved by their owners' step velocities. The race's budget is 1 ms game-side
// for every racer and traffic car of a frame, so one iteration here must stay well below it.
#include "BenchmarkTrackScene.h"
#include "race/DrivingModel.h"
#include "track/CollisionWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zorvik;

// Builds the benchmark scene once and steps it for two benchmarks. The constructor loads the
// track, collects road points and creates the thirteen cars; Frame then drives every car and puts
// back those that halted or whose turn has come. Both benchmarks get the same instance from
// race(), so car positions and the random state carry over from one to the other. They look at
// Error before they touch Cars, which stays empty when set-up stops early.
struct Race {
    std::unique_ptr<CollisionWorld> World;
    std::vector<core::vector3df> Road;
    std::vector<std::unique_ptr<DrivingModel>> Cars;
    std::string Error;
    std::mt19937 Rng{777};

    Race() {
        boost::intrusive_ptr<collada::CRootSceneNode> root = benchtrack::loadCollisionScene(QX_TRACKS_DIR, Error);
        if (!root) return;
        root->grab(); // the world's reference
        World = std::make_unique<CollisionWorld>(root.get(), nullptr);
        CollisionWorld::SetInstance(World.get());
        if (World->GetFloors().empty() || !World->GetFloors()[0].selector) {
            Error = "no collision floor";
            return;
        }
        // Each road triangle gives its centroid, the mean of the corners, so a car starts inside a
        // triangle and not on an edge.
        for (const TriangleSection& t : World->GetFloors()[0].selector->getTriangleList())
            if (t.surfaceType == 0) Road.push_back((t.triangle.pointA + t.triangle.pointB + t.triangle.pointC) / 3.f);
        if (Road.empty()) {
            Error = "no road";
            return;
        }
        DrivingModel::SetNetworkGameQuery([] { return false; });
        for (int i = 0; i < 13; ++i) {
            Cars.push_back(std::make_unique<DrivingModel>(0, i < 6 ? 1 : 5, i >= 6, nullptr, -1));
            Cars.back()->m_drivenIndex = i;
            Place(*Cars.back());
        }
    }

    void Place(DrivingModel& car) {
        // The upper bound is inclusive, hence the minus one. Road must not be empty here, or the
        // bound would wrap; the constructor returns before it makes a car in that case.
        std::uniform_int_distribution<size_t> pick(0, Road.size() - 1);
        std::uniform_real_distribution<float> yaw(0.f, 6.28f);
        car.Reset();
        car.SetHalted(false);
        car.Respawn();
        car.SetPosition(Road[pick(Rng)]);
        core::vector3df angles(0.f, yaw(Rng), 0.f);
        car.WrapAngles(angles, true);
        car.GroundStep(0, true);
    }

    void Frame(int frame) {
        for (size_t i = 0; i < Cars.size(); ++i) {
            DrivingModel& car = *Cars[i];
            if (car.IsTraffic()) {
                car.AddLinearImpulse(car.ToWorld(core::vector3df(0.f, 0.f, 1500.f)), false, false);
            } else {
                car.m_throttle = 100.f;
                // The sign flips every 30 frames and neighbours steer opposite ways: at frame 0
                // car 0 gets -0.05 and car 1 gets 0.05, at frame 30 they swap.
                car.m_steering = (frame / 30 + static_cast<int>(i)) % 2 ? 0.05f : -0.05f;
            }
            car.Update(33, !car.IsTraffic());
            // The factor 17 spreads the scheduled placements: car 0 is due at frame 0, car 1 at
            // frame 223. The largest offset is 12 * 17 = 204, below 240, so no two cars are due in
            // the same frame.
            if ((frame + static_cast<int>(i) * 17) % 240 == 0 || (car.m_stateWord & DrivingModel::kStateHalted))
                Place(car);
        }
    }
};

Race& race() {
    static Race* r = new Race();
    return *r;
}

void BM_RaceFrameOfThirteenCars(benchmark::State& state) {
    Race& r = race();
    if (!r.Error.empty()) {
        state.SkipWithError(r.Error.c_str());
        return;
    }
    int frame = 0;
    for (auto _ : state) r.Frame(frame++);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(r.Cars.size()));
}
BENCHMARK(BM_RaceFrameOfThirteenCars)->Unit(benchmark::kMicrosecond);

void BM_OneRacerFrame(benchmark::State& state) {
    Race& r = race();
    if (!r.Error.empty()) {
        state.SkipWithError(r.Error.c_str());
        return;
    }
    DrivingModel& car = *r.Cars[0];
    int frame = 0;
    for (auto _ : state) {
        car.m_throttle = 100.f;
        car.m_steering = (frame / 30) % 2 ? 0.05f : -0.05f;
        car.Update(33, true);
        // The increment comes first, so the first scheduled placement follows 240 updates and not
        // the first one.
        if (++frame % 240 == 0 || (car.m_stateWord & DrivingModel::kStateHalted)) r.Place(car);
    }
}
BENCHMARK(BM_OneRacerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
