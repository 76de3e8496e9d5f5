// A car never leaves the world. With the barriers taken away (as where a car gets over them or
// through an opening), the player's car is sent straight on at every bend of two sample tracks,
// Up held and no steering: it leaves the road, meets the ground beyond it (it never falls through
// the world) and is back on the road within 5 s of race time each time, and with Up never let go
// it picks up speed within 1 s of being put back. The same from under the
// road, past the world's edge and nosed into a barrier with the accelerator held. Every case runs
// in a single race and again with the crash rules of a network race (no wreck takes effect there,
// so only the lost-car rule brings a car back). Launched races of the application object, solo,
// without road traffic, at a fixed 33 ms step.
#include "LapDrives.h"

#include "race/DrivingModel.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"

#include <cmath>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace lost_car_test {

using namespace lap_drives;
using zorvik::core::vector3df;

constexpr int kBackWithinMs = 5000;
// The most a case runs before it counts as lost for good.
constexpr int kCaseMs = 12000;
constexpr float kPi = 3.14159265f;

class LostCar : public LapRace {
protected:
    void TearDown() override {
        DrivingModel::SetNetworkGameQuery(nullptr);
        LapRace::TearDown();
    }

    // The race on the track, its barriers gone.
    RaceCar* StartWithoutBarriers(int track) {
        RaceSetup setup;
        setup.track = track;
        setup.laps = 3;
        Launch(setup, false);
        if (HasFatalFailure() || !RunToStart()) return nullptr;
        CollisionWorld* world = CollisionWorld::GetInstance();
        if (!world || !world->HasGround()) return nullptr;
        world->SetWallEnabled("Collision_Wall", false);
        return PlayerCar();
    }

    static NavLineManager& Lines() { return *NavLineManager::ManageInstance(); }

    // The bends of the centre route: where it turns more than 25 degrees over 80 m, one point (the
    // sharpest) for each.
    static std::vector<int> Bends() {
        NavLineManager& nav = Lines();
        const int n = nav.GetPointCount(0);
        const float spacing = nav.GetLineLength(0) / static_cast<float>(n);
        const int half = std::max(1, static_cast<int>(4000.f / spacing));
        auto turn = [&](int i) {
            const vector3df a = nav.GetSegmentDirection(0, (i - half + n) % n, false);
            const vector3df b = nav.GetSegmentDirection(0, (i + half) % n, false);
            return std::fabs(std::atan2(a.X * b.Z - a.Z * b.X, a.X * b.X + a.Z * b.Z));
        };
        std::vector<int> bends;
        int best = -1;
        float sharpest = 0.f;
        for (int i = 0; i <= n; ++i) {
            const float t = i < n ? turn(i) : 0.f;
            if (t > 25.f * kPi / 180.f) {
                if (t > sharpest) sharpest = t, best = i;
            } else if (best >= 0) {
                bends.push_back(best);
                best = -1;
                sharpest = 0.f;
            }
        }
        return bends;
    }

    // The car put down on the road's middle at a point of the centre route, heading along it.
    static void PutOnRoute(RaceCar& car, int point, float speed) {
        car.SetPosition(Lines().GetPoint(0, point));
        car.SetNavLine(0, false);
        car.SetNavPoint(point, false);
        car.PlaceAlongLine(0.f, true);
        car.m_driveVelocity.set(0.f, 0.f, speed);
    }
    // The car put down anywhere, heading `yaw`, its place on the route found.
    static void PutAt(RaceCar& car, const vector3df& at, float yaw, float speed) {
        car.SetPosition(at);
        vector3df angles(0.f, yaw, 0.f);
        car.WrapAngles(angles, true);
        car.SetNavLine(0, true);
        car.m_driveVelocity.set(0.f, 0.f, speed);
        car.m_verticalSpeed = 0.f;
    }

    // Where the car is against the road: off it (beyond the floor's edge, or well below it) or on
    // it (within the road's half width, at its height, on its wheels, driving).
    struct Where {
        bool off = false, on = false;
    };
    static Where Locate(const RaceCar& car) {
        NavLineManager& nav = Lines();
        const int point = nav.FindNearestSegment(0, car.m_position).end;
        Where w;
        if (point < 0) return w;
        const float lateral = std::fabs(nav.GetLateralOffset(0, point, car.m_position));
        const float below = nav.GetPoint(0, point).Y - car.m_position.Y;
        w.off = lateral > 1500.f || below > 300.f;
        w.on = lateral < 1100.f && std::fabs(below) < 250.f && !(car.m_flagWord & DrivingModel::kFlagAirborne) &&
               car.m_crashState == 0 && !(car.m_stateWord & DrivingModel::kStateHalted);
        return w;
    }

    struct Outcome {
        bool left = false;
        // The race time from leaving the road to being back on it; -1 never back.
        int backMs = -1;
        // The car stood on something while off the road (it met the ground).
        bool landed = false;
        // Back on the road, Up still held from before: the race time until the car has gained
        // 5 km/h (the respawn keeps the accelerator working); -1 never within kPickUpMs.
        int pickUpMs = -1;
    };
    static constexpr int kPickUpMs = 1000;
    // Up held, the wheel straight, until the car is back on the road after it left it.
    Outcome Drive(RaceCar& car) {
        Outcome out;
        int leftAtMs = 0;
        for (int ms = 0; ms < kCaseMs; ms += m_stepMs) {
            Wish w;
            w.accelerate = true;
            PressKeys(w);
            Frame();
            if (StateId() != GS_Race::kStateRace) continue;
            const Where where = Locate(car);
            if (!out.left && where.off) {
                out.left = true;
                leftAtMs = ms;
            }
            if (out.left && where.off && !(car.m_flagWord & DrivingModel::kFlagAirborne)) out.landed = true;
            if (out.left && where.on) {
                out.backMs = ms - leftAtMs;
                break;
            }
        }
        if (out.backMs >= 0) {
            const float from = std::fabs(car.GetSpeed(false));
            for (int ms = 0; ms <= kPickUpMs; ms += m_stepMs) {
                if (std::fabs(car.GetSpeed(false)) >= from + 5.f) {
                    out.pickUpMs = ms;
                    break;
                }
                Wish w;
                w.accelerate = true;
                PressKeys(w);
                Frame();
            }
        }
        PressKeys(Wish());
        // A few frames on the road before the next case.
        for (int f = 0; f < 10; ++f) Frame();
        return out;
    }

    void ExpectBack(const Outcome& out, const std::string& what) {
        SCOPED_TRACE(what);
        std::printf("LostCar %s%s: %s, back on the road after %d ms, picking up speed after %d ms\n", what.c_str(),
                    DrivingModel::IsNetworkGame() ? " (network race rules)" : "", out.left ? "left the road" : "stayed",
                    out.backMs, out.pickUpMs);
        ASSERT_TRUE(out.left) << "the car never left the road";
        EXPECT_GE(out.backMs, 0) << "the car never came back to the road";
        EXPECT_LE(out.backMs, kBackWithinMs);
        EXPECT_GE(out.pickUpMs, 0) << "Up held, the car did not pick up speed within 1 s of being back";
    }

    // Both race kinds: a single race, then one with a network race's crash rules.
    template <typename Case>
    void EveryRaceKind(const Case& run) {
        for (bool network : {false, true}) {
            SCOPED_TRACE(network ? "network race rules" : "single race");
            DrivingModel::SetNetworkGameQuery(network ? std::function<bool()>([] { return true; }) : nullptr);
            run();
        }
    }
};

// Alps (hills) and Monaco (a city loop): straight on at every bend.
TEST_F(LostCar, StraightOnAtEveryBendOfTwoTracksTheCarMeetsTheGroundAndIsBackOnTheRoadWithinFiveSeconds) {
    for (int track : {0, 6}) {
        SCOPED_TRACE("track " + std::to_string(track));
        RaceCar* car = StartWithoutBarriers(track);
        ASSERT_NE(car, nullptr);
        const std::vector<int> bends = Bends();
        ASSERT_GE(bends.size(), 4u);
        const int n = Lines().GetPointCount(0);
        const int runUp = static_cast<int>(6000.f / (Lines().GetLineLength(0) / static_cast<float>(n)));
        EveryRaceKind([&] {
            for (int bend : bends) {
                PutOnRoute(*car, (bend - runUp + n) % n, 25.f);
                const Outcome out = Drive(*car);
                ExpectBack(out, "the bend at point " + std::to_string(bend));
                EXPECT_TRUE(out.landed) << "the bend at point " << bend << ": off the road it stood on nothing";
            }
        });
    }
}

// Past the world's edge (the end of the ground), from under the road, and pushed into a barrier.
TEST_F(LostCar, PastTheWorldsEdgeUnderTheRoadOrStuckAtABarrierTheCarIsBackOnTheRoadWithinFiveSeconds) {
    RaceCar* car = StartWithoutBarriers(0);
    ASSERT_NE(car, nullptr);
    CollisionWorld* world = CollisionWorld::GetInstance();
    const zorvik::core::aabbox3df ground = world->GetGroundBounds();
    EveryRaceKind([&] {
        // Out over the edge of the ground, at its height.
        const vector3df edge(ground.MaxEdge.X - 1000.f, ground.MaxEdge.Y + 200.f, (ground.MinEdge.Z + ground.MaxEdge.Z) / 2.f);
        PutAt(*car, edge, kPi / 2.f, 30.f);
        ExpectBack(Drive(*car), "the world's edge");

        // 20 m under the road's middle.
        const int point = Lines().GetPointCount(0) / 3;
        PutAt(*car, Lines().GetPoint(0, point) - vector3df(0.f, 2000.f, 0.f), 0.f, 0.f);
        ExpectBack(Drive(*car), "under the road");
    });

    // The barriers back: the car driven into one from across the road, the accelerator held on.
    // Standing there for 3 s puts it back on the road's middle, heading along it.
    world->SetWallEnabled("Collision_Wall", true);
    EveryRaceKind([&] {
        const int point = Lines().GetPointCount(0) / 2;
        PutOnRoute(*car, point, 0.f);
        const vector3df along = Lines().GetSegmentDirection(0, point, false);
        const vector3df side(-along.Z, 0.f, along.X);
        PutAt(*car, car->m_position + side * 900.f, std::atan2(side.X, side.Z), 0.f);
        Wish up;
        up.accelerate = true;
        bool moving = false;
        int stoppedMs = -1, ms = 0;
        vector3df stood;
        for (; ms < kCaseMs; ms += m_stepMs) {
            PressKeys(up);
            Frame();
            const float speed = std::fabs(car->GetSpeed(false));
            moving = moving || speed > 5.f;
            if (moving && stoppedMs < 0 && speed < 2.f) {
                stoppedMs = ms;
                stood = car->m_position;
            }
            if (stoppedMs >= 0 && (car->m_position - stood).getLength() > 1000.f) break;
        }
        PressKeys(Wish());
        ASSERT_GE(stoppedMs, 0) << "the car never stood at the barrier";
        // The last couple of metres to the barrier count into the 3 s already.
        EXPECT_GE(ms - stoppedMs, RaceCar::kStuckCarMs - 1000) << "put back before it was stuck";
        EXPECT_LE(ms - stoppedMs, kBackWithinMs) << "stuck at the barrier";
        Frame();
        EXPECT_TRUE(Locate(*car).on);
    });
}

} // namespace lost_car_test
