// The driving model on collision worlds built in code: rest, top speed and the boosted cap, the
// engine speed through the gears, braking distance, reverse, wall crashes by speed and angle, the
// state rules, halting and input caps, heading angles, the network correction, drift, ledges and
// landings, lost floors and kill zones, the traffic form, the sub-step carry, determinism, a
// seeded property run, and the checks of the drive and torque parts.
#include "game/race/PackFileFixture.h"
#include "game/track/CollisionWorldSupport.h"
#include "support/TestSupport.h"

#include "CarPackWriter.h"
#include "race/CarFileNames.h"
#include "race/CollisionDrivingWorld.h"
#include "race/DeviceDetailSettings.h"
#include "race/DriveFigures.h"
#include "race/DrivingModel.h"
#include "core/ItemManagers.h"
#include "net/CNetworkClock.h"
#include "track/CollisionWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace driving_model_test {

using namespace worldscene;
using core::triangle3df;
using core::vector3df;
using namespace carfiles;

// Drives the car model on collision worlds made in code and compares speeds, positions, flags and
// crash states with figures worked out from the drive data. A test builds a TestTrack, which
// installs its world and neutral settings process-wide, then creates cars, sets them down with
// place(), writes inputs or velocities straight into their fields and calls Update in 33 ms
// frames. The track must exist before its cars and outlive them. Positions are in centimetres and
// drive velocities in metres per second, with Z pointing forward. Later tests put packed files,
// the sample catalogue and the measured menu figures through the same model.
constexpr int kFrameMs = 33;
constexpr float kPi = 3.14159265f;

// A collision world of a floor and walls built in code, installed for the cars; the cars read
// the default drive data.
class TestTrack {
public:
    // The logger goes in first so that messages from building the world are recorded. Clearing the
    // model's world override lets the cars use the collision world installed just before. The
    // remaining settings are process-wide and may hold values from another test, so they are all
    // set here: no catalogues, no network game, a race that is not held at its start, and the
    // plain sub-step.
    TestTrack(const std::vector<triangle3df>& floor, const std::vector<triangle3df>& walls = {}) {
        m_logger.install();
        PlacedNode* collision = group("collision");
        m_track = group("track");
        addSurface(collision, "Collision_Floor", floor);
        if (!walls.empty()) addWall(collision, "Collision_Wall", walls);
        m_world = std::make_unique<CollisionWorld>(collision, m_track);
        CollisionWorld::SetInstance(m_world.get());
        DrivingModel::SetWorld(nullptr);
        DrivingModel::SetCatalogues(nullptr, nullptr);
        DrivingModel::SetNetworkGameQuery([] { return false; });
        DrivingModel::SetRaceKind(2);
        g_deviceDetailSettings.physicsScale = 1.f;
    }
    // The order matters: the cars' settings and the world instance are cleared before the world
    // they could reach is destroyed, and the track node, which the world was built on, is dropped
    // after it. The logger goes last and still records messages from the teardown.
    ~TestTrack() {
        DrivingModel::SetWorld(nullptr);
        DrivingModel::SetNetworkGameQuery(nullptr);
        CollisionWorld::SetInstance(nullptr);
        m_world.reset();
        m_track->drop();
        m_logger.uninstall();
    }
    CollisionWorld& World() { return *m_world; }
    qxtest::RecordingLogger& Log() { return m_logger; }

private:
    qxtest::RecordingLogger m_logger;
    // Holds the reference that the destructor drops. The world below is built with this node, so
    // it must not be dropped while the world lives.
    PlacedNode* m_track;
    std::unique_ptr<CollisionWorld> m_world;
};

// A flat floor at height 0 over a long strip along +z.
std::vector<triangle3df> flatFloor() { return quad(-5000, -5000, 5000, 1000000, 0); }

void place(DrivingModel& car, const vector3df& position, float yaw) {
    car.SetPosition(position);
    vector3df angles(0.f, yaw, 0.f);
    car.WrapAngles(angles, true);
    // The ground step comes last so that it works from the new position and heading, not from
    // those the constructor left.
    car.GroundStep(0, true);
}

float kmh(float metresPerSecond) { return metresPerSecond * 3.6f; }

TEST(DrivingModel, CarAtRestStaysAtRest) {
    TestTrack track(flatFloor());
    DrivingModel car(0, 0, false, nullptr, -1);
    place(car, {0, 0, 0}, 0.f);
    // A hundred frames are 3.3 s, long enough for a small drift per frame to add up and show in
    // the checks below.
    for (int f = 0; f < 100; ++f) car.Update(kFrameMs, true);
    EXPECT_FLOAT_EQ(car.m_position.X, 0.f);
    EXPECT_FLOAT_EQ(car.m_position.Y, 0.f);
    EXPECT_FLOAT_EQ(car.m_position.Z, 0.f);
    EXPECT_EQ(car.GetSpeed(true), 0.f);
    EXPECT_EQ(car.m_angles.X, 0.f);
    EXPECT_EQ(car.m_angles.Z, 0.f);
    EXPECT_EQ(car.m_flagWord & DrivingModel::kFlagAirborne, 0u);
    EXPECT_EQ(car.m_crashState, 0);
}

// The extremes of one run. Scaled speeds include the data's speed factor and are compared with the
// top speed times that factor; raw speeds leave it out. The rpm fields cover the frames in which
// engine speed follows road speed.
struct TopSpeedRun {
    float maxScaled = 0.f;
    float maxRaw = 0.f;
    int highestGear = 0;
    int rpmChecks = 0;
    float worstRpmError = 0.f;
};

// Full throttle for 80 s on the straight; nitro keeps level 2 with a full reserve when asked.
TopSpeedRun fullThrottle(bool nitro) {
    TestTrack track(flatFloor());
    DrivingModel car(0, 0, false, nullptr, -1);
    place(car, {0, 0, 0}, 0.f);
    const DriveData& d = car.GetDriveData();
    TopSpeedRun run;
    // 80000 / 33 gives 2424 frames. The strip reaches 10 km ahead of the start, so a car would
    // have to average 450 km/h to run off its end in that time.
    for (int f = 0; f < 80000 / kFrameMs; ++f) {
        car.m_throttle = 100.f;
        if (nitro) {
            // The reserve is refilled before the level is asked for, so nitro cannot run dry
            // during the run and the speed cap is what limits the car.
            car.m_nitroReserve = DrivingModel::kNitroReserveMax;
            car.SetNitroLevel(2);
        }
        car.Update(kFrameMs, true);
        run.maxScaled = std::max(run.maxScaled, car.GetSpeed(false));
        run.maxRaw = std::max(run.maxRaw, car.GetSpeed(true));
        run.highestGear = std::max(run.highestGear, car.m_gear);
        // During a gear change or a limiter cut the engine speed departs from the road speed, so
        // those frames are left out.
        if (car.m_shift == 0 && car.m_limiterMs == 0) {
            // The gear ratio is the speed in km/h per 1000 rpm: 60 km/h in a gear of ratio 15
            // gives 4000 rpm, if that lies between the minimum and the ceiling. Gear 0 is reverse,
            // so forward gear g uses ratio g - 1.
            const float expected =
                std::clamp(1000.f * car.GetSpeed(true) / d.GearRatio(car.m_gear - 1), d.Value(kDriveMinRpm),
                           d.Value(kDriveRpmCeiling));
            run.worstRpmError = std::max(run.worstRpmError, std::fabs(car.m_rpm - expected));
            ++run.rpmChecks;
        }
    }
    return run;
}

TEST(DrivingModel, FullThrottleReachesTopSpeedAndTheEngineFollowsTheGears) {
    const DriveData& d = DefaultDriveData();
    const TopSpeedRun run = fullThrottle(false);
    const float top = d.Value(kDriveTopSpeed) * d.Value(kDriveSpeedFactor);
    EXPECT_GE(run.maxScaled, top * 0.97f);
    EXPECT_LE(run.maxScaled, top * 1.03f);
    // rpm = 1000 v / r in whatever gear the box holds, up to the top gears
    EXPECT_GE(run.highestGear, d.GearCount() - 1);
    // Guards the error bound on the next line, which would hold trivially if hardly any frame had
    // been compared.
    EXPECT_GT(run.rpmChecks, 1000);
    EXPECT_LT(run.worstRpmError, 1.f);
}

TEST(DrivingModel, NitroNeverPassesTheBoostedFactorTimesTopSpeed) {
    const DriveData& d = DefaultDriveData();
    const TopSpeedRun run = fullThrottle(true);
    const float boostedTop = d.Value(kDriveTopSpeed) * d.Value(kDriveBoostedSpeedFactor);
    // The raw speed is the one to compare, because the cap is the top speed times the boosted
    // factor and the scaled speed already contains a factor of its own.
    EXPECT_LE(run.maxRaw, boostedTop);
    // and nitro does carry the car past its plain top speed
    EXPECT_GT(run.maxRaw, d.Value(kDriveTopSpeed) * 1.05f);
}

TEST(DrivingModel, BrakesFromHundredToRestWithinTheBrakingDistance) {
    TestTrack track(flatFloor());
    DrivingModel car(0, 0, false, nullptr, -1);
    place(car, {0, 0, 0}, 0.f);
    const float v = 100.f / 3.6f;
    car.m_driveVelocity.Z = v;
    int frames = 0;
    // The frame limit ends the loop after 33 s if the brakes never bring the car to rest; the
    // ASSERT behind it then fails the test instead of letting it hang.
    while (car.GetSpeed(true) > 0.f && frames < 1000) {
        car.m_brake = 100.f;
        car.Update(kFrameMs, true);
        ++frames;
    }
    ASSERT_LT(frames, 1000);
    const float metres = car.m_position.Z / 100.f;
    // The distance for constant braking from v at rate a is v * v / (2 a). From 27.8 m/s a rate of
    // 10 m/s² would give about 38.6 m. The car may stop shorter than that, but by no more than a
    // fifth.
    const float limit = v * v / (2.f * car.GetDriveData().Value(kDriveBrake));
    EXPECT_LE(metres, limit);
    EXPECT_GE(metres, 0.8f * limit);
    // standing on the brake lets the car reverse
    EXPECT_NE(car.m_flagWord & DrivingModel::kFlagMayReverse, 0u);
}

TEST(DrivingModel, ReverseGearGivesNegativeSpeed) {
    TestTrack track(flatFloor());
    DrivingModel car(0, 0, false, nullptr, -1);
    // Starts 500 m along the strip, as the floor ends only 50 m behind the origin and the car is
    // about to go backwards.
    place(car, {0, 0, 50000}, 0.f);
    for (int f = 0; f < 90; ++f) {
        // Gear 0 is reverse: the throttle then pushes the car backwards. The 90 frames last just
        // under 3 s, and the checks want a speed between -10 and -30 km/h by their end.
        car.m_gear = 0;
        car.m_throttle = 100.f;
        car.Update(kFrameMs, true);
    }
    EXPECT_LT(car.GetSpeed(false), -10.f);
    EXPECT_GE(car.GetSpeed(true), -30.f);
    EXPECT_LT(car.m_position.Z, 50000.f);
    EXPECT_TRUE(car.m_bReversing);
}

TEST(DrivingModel, WallHitsCrashByNormalSpeedAndHeadOnAngle) {
    // The crash speed applies to the part of the velocity along the wall's normal. Dividing by the
    // cosine in the slanted cases makes that part crash + 5, so at 31 and 25 degrees the speed
    // suffices and the angle alone decides. The limit lies between those two.
    const float crash = DefaultDriveData().Value(kDriveCrashSpeed);
    const float thirtyOne = 31.f * kPi / 180.f;
    struct Case {
        const char* what;
        float speedKmh;
        float yaw;
        bool crashes;
    } cases[] = {
        {"head-on one below the crash speed", crash - 1.f, 0.f, false},
        {"head-on one above", crash + 1.f, 0.f, true},
        {"31 degrees off head-on, the wall-normal part above", (crash + 5.f) / std::cos(thirtyOne), thirtyOne, false},
        {"25 degrees off, the wall-normal part above", (crash + 5.f) / std::cos(25.f * kPi / 180.f),
         25.f * kPi / 180.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTrack track(flatFloor(), wall({-3000, 0, 2000}, {3000, 0, 2000}, -100, 1000, {0, 0, -1}));
        DrivingModel car(0, 0, false, nullptr, -1);
        // The car's centre starts 330 cm before the wall, near enough to reach it within the four
        // frames of the loop.
        place(car, {0, 0, 2000.f - 330.f}, c.yaw);
        car.m_driveVelocity.Z = c.speedKmh / 3.6f;
        bool crashed = false, scraped = false;
        // The loop ends on the crash frame so that the state checked afterwards is that frame's.
        // The scrape is remembered across frames because its bit need not still be set when the
        // loop ends.
        for (int f = 0; f < 4 && !crashed; ++f) {
            car.Update(kFrameMs, true);
            crashed = car.m_crashState == DrivingModel::kCrashWreck;
            scraped = scraped || (car.m_stateWord & DrivingModel::kStateWallScrape);
        }
        EXPECT_EQ(crashed, c.crashes);
        EXPECT_TRUE(scraped || crashed);
        if (c.crashes) {
            EXPECT_EQ(car.m_hitKind, DrivingModel::kHitWall);
            EXPECT_NE(car.m_stateWord & DrivingModel::kStateHalted, 0u);
        } else {
            // pushed out and bounced back: never through the wall
            EXPECT_LT(car.m_position.Z, 2000.f - 200.f);
            // The drive velocity is in the car's own axes, so it is turned into world axes before
            // its direction is compared with the wall's.
            EXPECT_LT(car.ToWorld(car.m_driveVelocity).Z, 0.f);
        }
    }
}

TEST(DrivingModel, SetStateFollowsNetworkAndSpeedRules) {
    TestTrack track(flatFloor());
    struct Case {
        const char* what;
        bool network;
        int raceKind;
        bool onlyWhenFast;
        float speedKmh;
        int expected;
    } cases[] = {
        {"network game", true, 2, false, 100.f, 0},
        {"held at the start", false, 1, false, 100.f, 0},
        {"only when fast at 79", false, 2, true, 79.f, 0},
        {"only when fast at 80", false, 2, true, 80.f, 7},
        {"plain request at rest", false, 2, false, 0.f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The query and the race kind belong to the class, not to a car, so they are set anew for
        // each row and the race kind is put back after the loop.
        DrivingModel::SetNetworkGameQuery([&] { return c.network; });
        DrivingModel::SetRaceKind(c.raceKind);
        DrivingModel car(0, 0, false, nullptr, -1);
        float z = c.speedKmh / 3.6f;
        car.m_driveVelocity.Z = z;
        // Dividing by 3.6 and multiplying again can land a hair under the wanted speed, and the
        // row at exactly 80 km/h would then test the wrong side of the limit. The velocity climbs
        // by the smallest float steps until the model reports at least the asked speed.
        while (car.GetSpeed(false) < c.speedKmh) {
            z = std::nextafter(z, 1000.f);
            car.m_driveVelocity.Z = z;
        }
        car.SetState(7, c.onlyWhenFast);
        EXPECT_EQ(car.m_crashState, c.expected);
    }
    DrivingModel::SetRaceKind(2);
}

TEST(DrivingModel, ReleasingTheHaltZeroesInputsAndCapInputsLowersDeformation) {
    TestTrack track(flatFloor());
    DrivingModel car(0, 0, false, nullptr, -1);
    car.SetHalted(true);
    EXPECT_NE(car.m_stateWord & DrivingModel::kStateHalted, 0u);
    car.m_throttle = 60.f;
    car.m_brake = 20.f;
    car.m_steering = 0.2f;
    car.m_inputWord = 0x1F;
    // Nonzero values go into every field that the release is expected to clear; fields still at
    // zero would pass the checks without being touched.
    car.m_crashMs = 900;
    car.SetHalted(false);
    EXPECT_EQ(car.m_stateWord & DrivingModel::kStateHalted, 0u);
    EXPECT_EQ(car.m_throttle, 0.f);
    EXPECT_EQ(car.m_brake, 0.f);
    EXPECT_EQ(car.m_steering, 0.f);
    EXPECT_EQ(car.m_inputWord, 0u);
    EXPECT_EQ(car.m_crashMs, 0);
    // A car that is not halted keeps driving: the release changes nothing (the race events
    // release the halt every frame while the car stands on flagged ground).
    car.m_throttle = 60.f;
    car.m_steering = 0.2f;
    car.m_inputWord = 0x1;
    car.m_crashMs = 300;
    car.SetHalted(false);
    EXPECT_EQ(car.m_throttle, 60.f);
    EXPECT_EQ(car.m_steering, 0.2f);
    EXPECT_EQ(car.m_inputWord, 0x1u);
    EXPECT_EQ(car.m_crashMs, 300);

    car.SetControlInput(0, 0.8f);
    car.SetControlInput(1, 0.3f);
    // The setters may mark inputs as changed, so the mask is cleared to leave the marks of the cap
    // alone. A cap of 0.5 lowers input 0 from 0.8 and marks bit 0, while input 1 at 0.3 is already
    // below it and stays unmarked, giving 0x1.
    car.m_inputDirty = 0;
    car.CapInputs(0.5f);
    EXPECT_FLOAT_EQ(car.m_controlInputs[0], 0.5f);
    EXPECT_FLOAT_EQ(car.m_controlInputs[1], 0.3f);
    EXPECT_EQ(car.m_inputDirty, 0x1u);
    car.CapInputs(0.f);
    EXPECT_EQ(car.m_controlInputs[0], 0.f);
    EXPECT_EQ(car.m_controlInputs[1], 0.f);
}

TEST(DrivingModel, HeadingAngleBetweenCars) {
    TestTrack track(flatFloor());
    // The angle is unsigned and ignores full turns: headings of 2 and 2 + 2 pi give 0, and -pi/2
    // against pi/2 gives pi.
    struct Case {
        float yawA, yawB, expected;
    } cases[] = {
        {0.f, 0.f, 0.f}, {0.f, kPi / 2, kPi / 2}, {0.3f, 0.3f + kPi, kPi}, {1.2345679f, 1.2345679f, 0.f},
        {2.f, 2.f + 2.f * kPi, 0.f}, {-kPi / 2, kPi / 2, kPi},
    };
    for (const Case& c : cases) {
        DrivingModel a(0, 0, false, nullptr, -1), b(0, 0, false, nullptr, -1);
        place(a, {0, 0, 0}, c.yawA);
        place(b, {0, 0, 1000}, c.yawB);
        const float angle = a.GetHeadingAngleTo(b);
        // For equal headings rounding can push a cosine just above 1, and the arc cosine of such a
        // value is NaN. The row with 1.2345679 twice looks for that.
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.expected, 1e-3f) << c.yawA << " " << c.yawB;
    }
}

TEST(DrivingModel, NetworkCorrectionEasesOverThreeHundredMsOrJumps) {
    TestTrack track(flatFloor());
    DrivingModel car(0, 2, false, nullptr, -1);
    place(car, {100, 0, 200}, 0.5f);
    const vector3df target(400, 0, 50);
    const float targetYaw = 0.8f;
    // Corrections are rates per millisecond. X has to go from 100 to 400 in 300 ms, so its rate is
    // 1; Z goes from 200 to 50, a rate of -0.5. The indexing reads X, Y and Z as three floats in a
    // row.
    for (int i = 0; i < 3; ++i) car.m_netCorrection[i] = ((&target.X)[i] - (&car.m_position.X)[i]) / 300.f;
    car.m_netCorrection[3] = (targetYaw - car.m_angles.Y) / 300.f;
    car.m_netCorrectionMs = 300;
    for (int f = 0; f < 9; ++f) car.FrameStep(kFrameMs); // 297 ms
    EXPECT_GT(car.m_position.getDistanceFrom(target), 1.f);
    EXPECT_EQ(car.m_netCorrectionMs, 3);
    // Only 3 ms remain of this 33 ms frame's correction. Applying the rates for the whole frame
    // would carry X to 430 instead of 400, so the step must stop at the remaining time. The
    // counter then reads -1, which stands for no correction.
    car.FrameStep(kFrameMs);
    EXPECT_LT(car.m_position.getDistanceFrom(target), 1e-2f);
    EXPECT_NEAR(car.m_angles.Y, targetYaw, 1e-4f);
    EXPECT_EQ(car.m_netCorrectionMs, -1);
    // the next frame leaves it there
    car.FrameStep(kFrameMs);
    EXPECT_LT(car.m_position.getDistanceFrom(target), 1e-2f);

    // a far correction jumps at once, the yaw given in [-pi, pi]
    car.m_netCorrection[0] = 5000.f;
    car.m_netCorrection[1] = 0.f;
    car.m_netCorrection[2] = -7000.f;
    car.m_netCorrection[3] = -1.f;
    // With 600 ms the four values are taken as the target itself and not as rates: the car stands
    // at (5000, 0, -7000) after one frame. The yaw of -1 comes out as 2 pi - 1, since the model
    // keeps its angles from 0 up to 2 pi.
    car.m_netCorrectionMs = 600;
    car.FrameStep(kFrameMs);
    EXPECT_EQ(car.m_position, vector3df(5000.f, 0.f, -7000.f));
    EXPECT_NEAR(car.m_angles.Y, 2.f * kPi - 1.f, 1e-5f);
    EXPECT_EQ(car.m_netCorrectionMs, -1);
}

TEST(DrivingModel, DriftBitOnlyAboveForty) {
    struct Case {
        float speedKmh, sideSpeed;
        bool drifting;
    } cases[] = {{60.f, 6.f, true}, {45.f, 6.f, true}, {38.f, 6.f, false}, {60.f, 0.f, false}};
    // The rows separate speed from slip. At 38 km/h a side speed of 6 m/s gives about 30 degrees
    // of slip, more than the 20 degrees at 60 km/h, and still no drift, so the speed limit
    // decides. The last row is fast but has no side speed.
    for (const Case& c : cases) {
        TestTrack track(flatFloor());
        DrivingModel car(0, 0, false, nullptr, -1);
        place(car, {0, 0, 0}, 0.f);
        car.m_driveVelocity.set(c.sideSpeed, 0.f, c.speedKmh / 3.6f);
        car.Update(kFrameMs, true);
        EXPECT_EQ((car.m_flagWord & DrivingModel::kFlagDrifting) != 0, c.drifting) << c.speedKmh << " " << c.sideSpeed;
        if (c.drifting) {
            EXPECT_GT(car.m_driftAngle, 0.f);
            EXPECT_GT(car.m_driftAmount, car.GetDriveData().Value(kDriveDriftSlip));
        }
    }
}

TEST(DrivingModel, LedgeGivesAirborneBitsAndOneLandingPulse) {
    std::vector<triangle3df> floor = quad(-2000, -2000, 2000, 3000, 0);
    // The second slab begins where the first ends, at Z = 3000, but 3 m lower, so the car drives
    // off an edge and finds ground again beneath it.
    for (const triangle3df& t : quad(-2000, 3000, 2000, 20000, -300)) floor.push_back(t);
    TestTrack track(floor);
    DrivingModel car(0, 0, false, nullptr, -1);
    place(car, {0, 0, 0}, 0.f);
    car.m_driveVelocity.Z = 60.f / 3.6f;
    int airborneFrames = 0, landings = 0;
    for (int f = 0; f < 150; ++f) {
        car.m_throttle = 30.f;
        car.Update(kFrameMs, true);
        // The airborne flag is a mask that may hold more than one bit, so the whole mask is
        // compared. A free fall of 3 m takes about 0.78 s, some 23 frames, well over the ten asked
        // for below.
        if ((car.m_flagWord & DrivingModel::kFlagAirborne) == DrivingModel::kFlagAirborne) ++airborneFrames;
        // The landing flag is a pulse: a flag that stayed set would be counted again in the next
        // frame and break the count of one. It must also not appear together with an airborne bit.
        if (car.m_flagWord & DrivingModel::kFlagLanding) {
            ++landings;
            EXPECT_EQ(car.m_flagWord & DrivingModel::kFlagAirborne, 0u);
        }
    }
    EXPECT_GT(airborneFrames, 10);
    EXPECT_EQ(landings, 1);
    EXPECT_NEAR(car.m_position.Y, -300.f, 0.5f);
    EXPECT_GT(car.m_position.Z, 3300.f);
    EXPECT_EQ(car.m_crashState, 0);
}

TEST(DrivingModel, LostFloorCrashesAfterFifteenHundredMs) {
    // The only floor lies 500 m away from the car, so its wheels find no ground from the first
    // frame on.
    TestTrack track(quad(50000, 50000, 51000, 51000, 0));
    DrivingModel car(0, 0, false, nullptr, -1);
    place(car, {0, 0, 0}, 0.f);
    for (int f = 0; f < 45; ++f) car.Update(kFrameMs, true); // 1485 ms
    EXPECT_EQ(car.m_crashState, 0);
    // The 46th frame brings the time to 1518 ms and past the limit; after 45 frames it stood at
    // 1485 ms.
    car.Update(kFrameMs, true);
    EXPECT_EQ(car.m_crashState, DrivingModel::kCrashWreck);
    EXPECT_EQ(car.m_hitKind, DrivingModel::kHitFell);
}

// The real world's floor with the surface kind of every point on the +x side replaced.
class SurfaceWorld : public CollisionDrivingWorld {
public:
    explicit SurfaceWorld(int surface) : m_surface(surface) {}
    // The base probe runs first because it fills in the box's points and surfaces; replacing a
    // surface earlier would be undone by it. The hit results are passed on unchanged, so only the
    // kind of ground differs. A car placed at X = 0 heading along Z has one side on the replaced
    // surface.
    bool ProbeWheels(CollisionBox& box, bool deep, bool pickLowest, bool hits[4]) override {
        const bool any = CollisionDrivingWorld::ProbeWheels(box, deep, pickLowest, hits);
        for (int i = 0; i < 4; ++i)
            if (box.m_referencePoints[i].X > 0.f) box.m_surface[i] = m_surface;
        return any;
    }

private:
    int m_surface;
};

TEST(DrivingModel, SurfacesSetGroundBitsAndTheKillZoneCrashes) {
    struct Case {
        int surface;
        uint32_t flag;
        // The kill-zone row has a flag of 0, which makes the flag check hold trivially; for that
        // row the crash state and the hit kind are what is tested.
        bool crashes;
    } cases[] = {{3, DrivingModel::kFlagSand, false}, {2, DrivingModel::kFlagGrass, false},
                 {9, DrivingModel::kFlagMud, false}, {14, 0, true}};
    for (const Case& c : cases) {
        TestTrack track(flatFloor());
        SurfaceWorld world(c.surface);
        DrivingModel::SetWorld(&world);
        DrivingModel car(0, 0, false, nullptr, -1);
        place(car, {0, 0, 0}, 0.f);
        car.Update(kFrameMs, true);
        EXPECT_EQ(car.m_flagWord & c.flag, c.flag) << c.surface;
        EXPECT_EQ(car.m_crashState == DrivingModel::kCrashWreck, c.crashes) << c.surface;
        if (c.crashes) EXPECT_EQ(car.m_hitKind, DrivingModel::kHitFell);
        // The world is a local of this round, so the model has to let go of its address before it
        // goes out of scope.
        DrivingModel::SetWorld(nullptr);
    }
}

TEST(DrivingModel, TrafficMovesOnlyByItsImpulses) {
    TestTrack track(flatFloor());
    DrivingModel car(3, 1, true, nullptr, -1);
    EXPECT_TRUE(car.IsTraffic());
    place(car, {0, 0, 0}, 0.f);
    // Ten frames of full throttle and nitro must leave the traffic car where it stands. This also
    // shows that later movement comes from the impulses alone.
    for (int f = 0; f < 10; ++f) {
        car.m_throttle = 100.f;
        car.m_nitroReserve = DrivingModel::kNitroReserveMax;
        car.SetNitroLevel(2);
        car.Update(kFrameMs, true);
    }
    EXPECT_FLOAT_EQ(car.m_position.X, 0.f);
    EXPECT_FLOAT_EQ(car.m_position.Z, 0.f);
    for (int f = 1; f <= 10; ++f) {
        // An impulse lasts for one frame: 500 cm/s over 0.033 s moves the car 16.5 cm, and ten of
        // them 165 cm. If they added up in the velocity, the distance would grow with the square
        // of the frame count instead.
        car.AddLinearImpulse(vector3df(0.f, 0.f, 500.f), false, false);
        car.Update(kFrameMs, true);
        EXPECT_NEAR(car.m_position.Z, 500.f * 0.033f * static_cast<float>(f), 1e-2f);
    }
    EXPECT_FLOAT_EQ(car.m_position.X, 0.f);
}

TEST(DrivingModel, SubStepCarryStaysExact) {
    // Time that does not fill a sub-step waits for the next frame. The plain sub-step is 11 ms:
    // frames of 10, 10 and 3 leave 10, then 20 - 11 = 9, then 12 - 11 = 1. At scale 2 it is 22 ms:
    // 33 leaves 11, the next 33 makes 44 and leaves 0, and 34 leaves 12.
    struct Case {
        float physicsScale;
        int frames[3];
        int carry[3];
    } cases[] = {{1.f, {33, 33, 34}, {0, 0, 1}}, {2.f, {33, 33, 34}, {11, 0, 12}}, {1.f, {10, 10, 3}, {10, 9, 1}}};
    for (const Case& c : cases) {
        TestTrack track(flatFloor());
        g_deviceDetailSettings.physicsScale = c.physicsScale;
        DrivingModel car(0, 0, false, nullptr, -1);
        place(car, {0, 0, 0}, 0.f);
        for (int i = 0; i < 3; ++i) {
            car.Update(c.frames[i], true);
            EXPECT_EQ(car.m_stepCarryMs, c.carry[i]) << c.physicsScale << " frame " << i;
        }
    }
    g_deviceDetailSettings.physicsScale = 1.f;
}

// The state a frame leaves, as bits.
std::vector<uint32_t> stateBits(const DrivingModel& car) {
    // Comparing bit patterns is stricter than comparing floats: 0 and -0 differ, and a NaN equals
    // another with the same bits, so a NaN shared by both cars does not show up as a difference in
    // state.
    const float values[] = {car.m_position.X,      car.m_position.Y,      car.m_position.Z, car.m_angles.X,
                            car.m_angles.Y,        car.m_angles.Z,        car.m_driveVelocity.X,
                            car.m_driveVelocity.Z, car.m_yawRate,         car.m_rpm,
                            car.m_nitroReserve,    car.m_verticalSpeed,   car.m_throttle};
    std::vector<uint32_t> out;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        out.push_back(bits);
    }
    out.push_back(car.m_flagWord);
    out.push_back(car.m_stateWord);
    out.push_back(static_cast<uint32_t>(car.m_gear));
    return out;
}

TEST(DrivingModel, SameDataAndInputsStayBitIdenticalWhateverTheContactOrder) {
    TestTrack track(flatFloor(), wall({-3000, 0, 60000}, {3000, 0, 60000}, -100, 1000, {0, 0, -1}));
    DrivingModel a(0, 0, false, nullptr, -1), b(0, 0, false, nullptr, -1);
    DrivingModel x(0, 1, false, nullptr, -1), y(0, 1, false, nullptr, -1), z(0, 1, false, nullptr, -1);
    a.m_drivenIndex = b.m_drivenIndex = 0;
    // The contact lists are ordered by these indices and not by the order of recording, so y (2)
    // comes before x (4) and z (9). The values are distinct so that the order is unambiguous.
    x.m_drivenIndex = 4;
    y.m_drivenIndex = 2;
    z.m_drivenIndex = 9;
    place(a, {0, 0, 0}, 0.f);
    place(b, {0, 0, 0}, 0.f);
    // The fixed seed repeats the same inputs on every run. One draw serves both cars; drawing
    // separately for a and b would make their inputs differ.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    for (int f = 0; f < 400; ++f) {
        const float throttle = 100.f * unit(rng), steer = (unit(rng) - 0.5f) * 0.6f, brake = unit(rng) < 0.1f ? 80.f : 0.f;
        for (DrivingModel* car : {&a, &b}) {
            car->m_throttle = throttle;
            car->m_brake = brake;
            car->m_steering = steer;
        }
        // Contacts happen in frames 7, 57 and so on to 357, eight times in the run, with plain
        // driving in between where a difference would grow.
        if (f % 50 == 7) {
            // the same contacts, recorded in different orders
            DrivingModel* order1[3] = {&x, &y, &z};
            DrivingModel* order2[3] = {&z, &x, &y};
            for (int k = 0; k < 3; ++k) {
                a.AddTouched(order1[k]);
                a.SetCarValue(order1[k], static_cast<uint32_t>(order1[k]->m_drivenIndex * 10));
                b.AddTouched(order2[k]);
                b.SetCarValue(order2[k], static_cast<uint32_t>(order2[k]->m_drivenIndex * 10));
            }
            // Reactions are applied in the order of the contact list. Float sums depend on the
            // order of their terms, so two lists in different orders could part the cars in the
            // last bits.
            for (DrivingModel* car : {&a, &b})
                for (DrivingModel* other : car->Touched())
                    car->CollisionReaction(0.5f, vector3df(100.f, 0.f, -300.f), 0.4f, 0.2f, other);
            ASSERT_EQ(a.Touched(), b.Touched());
            EXPECT_EQ(a.Touched()[0], &y);
            EXPECT_EQ(a.Touched()[2], &z);
            EXPECT_EQ(a.GetCarValue(&z), 90u);
            a.ClearTouched();
            b.ClearTouched();
        }
        a.Update(kFrameMs, true);
        b.Update(kFrameMs, true);
        // ASSERT stops at the first frame that differs; the frames after it would differ too and
        // bury the place where it began.
        ASSERT_EQ(stateBits(a), stateBits(b)) << "frame " << f;
    }
}

TEST(DrivingModel, RandomInputsKeepEveryValueInItsRange) {
    const unsigned seed = std::random_device{}();
    // The seed is new on every run, so it is put in the trace; writing it in place of the random
    // one repeats a failed run.
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestTrack track(flatFloor(), wall({-600, 0, -5000}, {-600, 0, 100000}, -100, 1000, {1, 0, 0}));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> wide(-500.f, 500.f);
    std::uniform_int_distribution<int> pick(0, 99);
    DrivingModel car(0, pick(rng) < 50 ? 0 : 1, false, nullptr, -1);
    place(car, {0, 0, 0}, 0.f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int f = 0; f < 600; ++f) {
        // Inputs go far outside the range of 0 to 100 on purpose, and about one in twenty is NaN.
        // The gear drawn below runs from -2 to 9 and the nitro level from -2 to 3, which takes in
        // values that no gearbox or nitro stage has.
        car.m_throttle = pick(rng) < 5 ? nan : wide(rng);
        car.m_brake = pick(rng) < 70 ? 0.f : wide(rng);
        car.m_steering = pick(rng) < 5 ? nan : wide(rng) / 500.f;
        car.m_inputWord = static_cast<uint32_t>(pick(rng));
        if (pick(rng) < 3) car.m_gear = pick(rng) % 12 - 2;
        if (pick(rng) < 5) car.SetNitroLevel(pick(rng) % 6 - 2);
        if (pick(rng) < 2) car.m_boostMs = 500;
        if (pick(rng) < 2) car.CollisionReaction(wide(rng) / 500.f, vector3df(wide(rng), 0.f, wide(rng)) * 10.f,
                                                 wide(rng) / 100.f, 0.f, nullptr);
        DriveFloorInfo floor;
        int32_t extra = 0;
        // The input step is called by itself so that its clamping can be checked directly, before
        // Update has worked with the values.
        car.InputStep(1 + pick(rng) % 50, pick(rng) < 50, &floor, &extra, nullptr);
        EXPECT_GE(car.m_throttle, 0.f);
        EXPECT_LE(car.m_throttle, 100.f);
        EXPECT_GE(car.m_brake, 0.f);
        EXPECT_LE(car.m_brake, 100.f);
        car.Update(1 + pick(rng) % 50, pick(rng) < 80);
        if (car.m_stateWord & DrivingModel::kStateRespawn) {
            car.Respawn();
            // The car is released and set back to X = 0, clear of the wall, at the Z it had
            // reached. A car left halted would sit out the remaining frames and test nothing.
            car.SetHalted(false);
            place(car, {0, 0, car.m_position.Z}, car.m_angles.Y);
        }
        const float values[] = {car.m_position.X, car.m_position.Y, car.m_position.Z, car.m_driveVelocity.X,
                                car.m_driveVelocity.Z, car.m_yawRate, car.m_rpm, car.m_verticalSpeed};
        for (float v : values) ASSERT_TRUE(std::isfinite(v)) << "frame " << f;
        ASSERT_GE(car.m_nitroReserve, 0.f);
        ASSERT_LE(car.m_nitroReserve, DrivingModel::kNitroReserveMax);
        for (float a : {car.m_angles.X, car.m_angles.Y, car.m_angles.Z}) {
            ASSERT_GE(a, 0.f) << "frame " << f;
            ASSERT_LT(a, 2.f * kPi) << "frame " << f;
        }
    }
}

// A car file of record 0 with the given drive and torque parts (raw bytes).
std::string carFile(int32_t id, const std::string& drive, const std::string& torque) {
    // Zero parameters except the id are enough for the model to find the record, and the last two
    // parts stay empty.
    int32_t params[kParamCount] = {};
    params[kParamId] = id;
    return qxtools::buildPackFile({qxtools::buildParamPart(params, nullptr), drive, torque, "", ""});
}

std::string floats(const std::vector<float>& values) { return qxtools::buildFloatPart(values); }

TEST(DrivingModel, DriveAndTorquePartsAreCheckedBeforeUse) {
    std::vector<float> good(DefaultDriveData().values, DefaultDriveData().values + kDriveValueCount);
    // The mass tells the file's data from the built-in data: an accepted part gives 1700, a
    // refused one the default mass.
    good[kDriveMass] = 1700.f;
    const std::vector<float> torque = {300.f, 320.f, 340.f};
    auto with = [&](int index, float value) {
        std::vector<float> v = good;
        v[static_cast<size_t>(index)] = value;
        return floats(v);
    };
    std::string shortPart = floats(good);
    // Values take four bytes, so cutting three leaves the last one incomplete while the part still
    // announces the full number.
    shortPart.resize(shortPart.size() - 3);
    const float inf = std::numeric_limits<float>::infinity();
    // The rows draw a line between refusing and correcting. Values that are not finite, or that
    // make no car, such as zero mass or nine gears, are refused. Finite extremes are accepted and
    // limited: 3e-39 is above 0, yet dividing by it can overflow, and two torques of 3e38 overflow
    // when added. A zero ratio matters just for a gear in use.
    struct Case {
        const char* what;
        std::string drive, torque;
        bool refused;
    } cases[] = {
        {"good", floats(good), floats(torque), false},
        {"shorter than its count", shortPart, floats(torque), true},
        {"176 values", floats(std::vector<float>(good.begin(), good.end() - 1)), floats(torque), true},
        {"mass not finite", with(kDriveMass, std::nanf("")), floats(torque), true},
        {"zero mass", with(kDriveMass, 0.f), floats(torque), true},
        {"negative wheel radius", with(kDriveWheelRadius, -0.3f), floats(torque), true},
        {"zero ratio of a used gear", with(kDriveGearRatios + 3, 0.f), floats(torque), true},
        {"nine gears", with(kDriveGearCount, 9.f), floats(torque), true},
        {"no gear", with(kDriveGearCount, 0.f), floats(torque), true},
        {"torque not finite", floats(good), floats({300.f, inf}), true},
        {"empty torque part", floats(good), floats({}), true},
        {"a free value not finite", with(60, inf), floats(torque), true},
        {"an unused gear ratio of 0 is fine", with(kDriveGearRatios + 7, 0.f), floats(torque), false},
        {"a wheelbase next to 0 is brought into range", with(kDriveWheelbase, 3e-39f), floats(torque), false},
        {"a huge torque is brought into range", floats(good), floats({3e38f, 3e38f}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestTrack track(flatFloor());
        PackFileFixture files;
        // The record sits in the first file but has id 7, and the car below is made with 7, so the
        // record is looked up by id and not by position.
        files.files[kCarFileNames[0]] = carFile(7, c.drive, c.torque);
        LayoutCarDataManager catalogue(kCarPartLayout);
        catalogue.SetFileOpener(files.Opener());
        catalogue.Load(".car");
        DrivingModel::SetCatalogues(&catalogue, nullptr);
        // Cleared just before the car is made, so the count of refusals covers this car and not
        // messages from loading the catalogue.
        track.Log().clear();
        DrivingModel car(7, 0, false, nullptr, -1);
        EXPECT_EQ(car.GetDriveData().isDefault, c.refused);
        EXPECT_EQ(track.Log().count("drive data refused"), c.refused ? 1 : 0);
        EXPECT_FLOAT_EQ(car.m_mass, c.refused ? DefaultDriveData().Value(kDriveMass) : 1700.f);
        // whatever the data, the car drives without a fault
        place(car, {0, 0, 0}, 0.f);
        for (int f = 0; f < 30; ++f) {
            car.m_throttle = 100.f;
            car.Update(kFrameMs, true);
        }
        EXPECT_TRUE(std::isfinite(car.m_position.Z));
        EXPECT_GT(car.m_position.Z, 0.f);
        // The catalogue is local to this round; the model's pointer to it has to go before the
        // catalogue does.
        DrivingModel::SetCatalogues(nullptr, nullptr);
    }
}

TEST(DrivingModel, PeerSetUpIsClampedToTheKitLevels) {
    TestTrack track(flatFloor());
    DrivingModel::SetKitBonusSource([](const int32_t* levels, float* stats) {
        // A level of -1 gives 5 * 0 = 0, so an unfitted kit adds nothing, and level 2 gives 15.
        // Six of the ten levels have a stat of their own here.
        for (int s = 0; s < 6; ++s) stats[s] = 5.f * static_cast<float>(levels[s] + 1);
    });
    DrivingModel car(0, 2, false, nullptr, -1);
    // Levels from another player are limited to -1 to 2: 9 and 100000 become 2, and -7 becomes -1.
    // The first level clamped to 2 gives the 15 % of extra top speed checked below.
    const int32_t fromPeer[10] = {9, -7, 1, 2, 0, -1, 100000, 3, -2, 2};
    car.ApplySetup(fromPeer);
    const int32_t expected[10] = {2, -1, 1, 2, 0, -1, 2, 2, -1, 2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(car.m_kitLevels[i], expected[i]) << i;
    // speed kit at level 2: +15 % top speed
    EXPECT_EQ(car.m_topSpeed, static_cast<int32_t>(std::lround(DefaultDriveData().Value(kDriveTopSpeed) * 1.15f)));
    // The source is shared by all cars, so it is removed again or later tests would get these
    // bonuses.
    DrivingModel::SetKitBonusSource(nullptr);
}

TEST(DrivingModel, FittedKitsAndTheEquippedSponsorRaiseTheSetUp) {
    TestTrack track(flatFloor());
    struct FixedClock : CNetworkClock {
        uint32_t GetTimeSource() override { return 0; }
    };
    SponsorMng* sponsors = SponsorMng::ManageInstance();
    sponsors->Init();
    sponsors->SetItemState(0, 1);
    sponsors->SetActiveSponsor(0);
    const float top = DefaultDriveData().Value(kDriveTopSpeed);
    // Kit 0 level 1: +1 % top speed, +2 % power; sponsor 0: +3 % top speed, +2 % power.
    int32_t levels[10] = {1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const struct {
        const int32_t* tuning;
        int sponsor;
        bool network;
        float percent;
    } rows[] = {
        {nullptr, -1, false, 0.f}, {levels, -1, false, 1.f}, {levels, 0, false, 4.f},
        {nullptr, 0, false, 3.f},  {levels, 0, true, 1.f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.percent);
        auto* clock = new FixedClock();
        CNetworkClock::SetInstance(clock);
        // The network state reaches the car through this clock, as the track's own query answers
        // false. It has to be set before the car is built, because the bonuses are worked out in
        // the constructor.
        clock->SetNetworkGameActive(row.network);
        DrivingModel car(0, 2, false, row.tuning, row.sponsor);
        // Kit and sponsor percentages add up: 1 + 3 = 4 in the third row. The last row has the
        // same kit and sponsor in a network game, where the sponsor's part is left out and 1
        // remains.
        EXPECT_EQ(car.m_topSpeed, static_cast<int32_t>(std::lround(top * (1.f + row.percent / 100.f))));
        EXPECT_FLOAT_EQ(car.GetBonuses().stats[1], row.tuning ? 2.f : 0.f);
        CNetworkClock::SetInstance(nullptr);
    }
    // Traffic takes no bonus.
    DrivingModel traffic(0, 2, true, levels, 0);
    EXPECT_FLOAT_EQ(traffic.GetBonuses().sponsor[0], 0.f);
    // Destroys the shared sponsor manager, so the active sponsor set above does not reach later
    // tests.
    SponsorMng::ManageInstance(true);
}

} // namespace driving_model_test

namespace driving_model_test {

// Every car and traffic vehicle of the sample content: accepted, and at full throttle it reaches
// its top speed within 3 % without passing it.
TEST(DrivingModel, SampleCarsReachTheirTopSpeeds) {
    qxtools::CarCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(qxtools::expandCarsDescription(qxtest::sourceDir() + "/content/cars/Cars.json", catalogue, &error))
        << error;
    // Cars of one preset and class share their data: each distinct pair of parts once.
    std::vector<std::pair<std::vector<float>, std::vector<float>>> data;
    auto add = [&](const qxtools::CarFileContents& car) {
        const std::pair<std::vector<float>, std::vector<float>> parts(car.drive, car.torque);
        // Both parts must match exactly to count as the same data. Dropping repeats keeps the test
        // short, since each distinct pair costs a simulated drive of 90 s.
        if (std::find(data.begin(), data.end(), parts) == data.end()) data.push_back(parts);
    };
    for (const qxtools::CarFileContents& car : catalogue.cars) add(car);
    for (const qxtools::CarFileContents& vehicle : catalogue.traffic) add(vehicle);
    TestTrack track(flatFloor());
    for (size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE("vehicle " + std::to_string(i));
        DriveData checked;
        std::string why;
        // The raw values go through the same check as a loaded file, and the car gets the checked
        // copy, so the expected top speed is also read from that copy.
        ASSERT_TRUE(CheckDriveData(data[i].first, data[i].second, checked, &why)) << why;
        DrivingModel car(0, 0, false, nullptr, -1);
        car.SetDriveData(checked);
        place(car, {0, 0, 0}, 0.f);
        float top = 0.f;
        for (int f = 0; f < 90000 / kFrameMs; ++f) {
            car.m_throttle = 100.f;
            car.Update(kFrameMs, false);
            top = std::max(top, car.GetSpeed(false));
        }
        const float expected = checked.Value(kDriveTopSpeed) * checked.Value(kDriveSpeedFactor);
        EXPECT_GE(top, expected * 0.97f);
        EXPECT_LE(top, expected * 1.03f);
    }
}

} // namespace driving_model_test

namespace driving_model_test {

// The menus' figures are what the race's model does: the measurement on its level road gives the
// times and speeds of the same car driven on a track's flat floor (the collision world), and it
// leaves the race's world and step size as they were.
TEST(DriveFigures, TheMeasurementDrivesTheRacesModelAsATrackDoes) {
    TestTrack track(flatFloor());
    IDrivingWorld* world = DrivingModel::GetWorld();
    // An unusual step size is set on purpose: the measurement must put it back afterwards, and its
    // results are later compared with a drive at scale 1, so they must not depend on it.
    g_deviceDetailSettings.physicsScale = 2.f;
    const DriveFigures figures = MeasureDriveFigures(DefaultDriveData());
    EXPECT_EQ(DrivingModel::GetWorld(), world);
    EXPECT_EQ(g_deviceDetailSettings.physicsScale, 2.f);
    g_deviceDetailSettings.physicsScale = 1.f;

    DrivingModel car(0, 0, false, nullptr, -1);
    place(car, {0, 0, 0}, 0.f);
    // Updates of exactly one sub-step leave no time to carry over, so the speed read after a call
    // belongs to the end of that step.
    constexpr int kStep = DrivingModel::kBaseSubStepMs;
    float zeroTo100 = 0.f, top = 0.f, previous = 0.f;
    for (int t = 0; t < 90000; t += kStep) {
        car.m_throttle = 100.f;
        car.Update(kStep, false);
        const float speed = car.GetSpeed(false);
        // Finds the crossing inside the step by a straight line between the speeds at its two
        // ends. With 99 km/h at 5500 ms and 101 one 11 ms step later the time is 5505.5 ms. The
        // test for 0 keeps the first crossing, and previous may be updated only after this line.
        if (zeroTo100 == 0.f && speed >= 100.f) zeroTo100 = (t + kStep * (100.f - previous) / (speed - previous)) / 1000.f;
        previous = speed;
        top = std::max(top, speed);
    }
    float nitro = top;
    // The same car goes on from its top speed, so the nitro figure is the speed reached from there
    // and not from a standing start.
    for (int t = 0; t < 60000; t += kStep) {
        car.m_throttle = 100.f;
        car.m_nitroReserve = DrivingModel::kNitroReserveMax;
        car.SetNitroLevel(2);
        car.Update(kStep, false);
        nitro = std::max(nitro, car.GetSpeed(false));
    }
    EXPECT_NEAR(figures.zeroTo100Kmh, zeroTo100, 0.02f);
    EXPECT_NEAR(figures.topSpeedKmh, top, 0.5f);
    EXPECT_NEAR(figures.nitroSpeedKmh, nitro, 0.5f);
    EXPECT_GT(figures.zeroTo100Kmh, figures.zeroTo60Mph) << "60 mph is 96.6 km/h";
    EXPECT_FLOAT_EQ(figures.gripG, 1.1f) << "the weaker axle's grip";
    // The torque falls to 75 % of its 420 N·m at 7200 rpm and holds there: the most power is at the
    // 7500 rpm ceiling, 315 N·m, 247 kW.
    EXPECT_NEAR(figures.powerHp, 315.f * 7500.f * 2.f * kPi / 60.f / 745.7f, 0.5f);
}

// A car whose engine cannot pull it to 100 km/h has no acceleration time, and the figures of one
// car's data are the same every time.
TEST(DriveFigures, ATimeNeverReachedIsNoneAndTheFiguresRepeat) {
    DriveData slow = DefaultDriveData();
    // A cap of 98 km/h lies between 60 mph and 100 km/h, so one of the two times exists and the
    // other is reported as 0.
    slow.values[kDriveTopSpeed] = 98.f;
    const DriveFigures capped = MeasureDriveFigures(slow);
    EXPECT_EQ(capped.zeroTo100Kmh, 0.f);
    EXPECT_GT(capped.zeroTo60Mph, 0.f) << "60 mph (96.6 km/h) is below the 98 km/h cap";
    EXPECT_NEAR(capped.topSpeedKmh, 98.f, 1.f);
    const DriveFigures again = MeasureDriveFigures(slow);
    // Compares the raw bytes, so a repeated measurement has to agree in the last bit and not
    // merely within a tolerance.
    EXPECT_EQ(std::memcmp(&capped, &again, sizeof capped), 0);
}

// The sample catalogue's cars carry their model's figures, and the prices follow them: a dearer
// car is never worse in every figure the menus show than a cheaper one, and the dearest is not
// worse in any than the cars a new player owns.
TEST(DriveFigures, SampleCarsCarryTheirFiguresAndPricesFollowThem) {
    qxtools::CarCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(qxtools::expandCarsDescription(qxtest::sourceDir() + "/content/cars/Cars.json", catalogue, &error))
        << error;
    struct Shown {
        int32_t price, time, top, nitro, grip;
    };
    std::vector<Shown> shown;
    for (size_t i = 0; i < catalogue.cars.size(); ++i) {
        SCOPED_TRACE("car " + std::to_string(i));
        const qxtools::CarFileContents& car = catalogue.cars[i];
        const int32_t* q = car.params;
        DriveData data;
        std::string why;
        ASSERT_TRUE(CheckDriveData(car.drive, car.torque, data, &why)) << why;
        const DriveFigures f = MeasureDriveFigures(data);
        // The catalogue stores whole numbers: times in hundredths of a second and grip in
        // hundredths of a g, so 4.37 s becomes 437 and 1.1 g becomes 110. Speeds and power are
        // rounded to whole units.
        EXPECT_EQ(q[kParamFigures + kStatAcceleration], std::lround(f.zeroTo100Kmh * 100.f));
        EXPECT_EQ(q[kParamAcceleration60Mph], std::lround(f.zeroTo60Mph * 100.f));
        EXPECT_EQ(q[kParamFigures + kStatTopSpeed], std::lround(f.topSpeedKmh));
        EXPECT_EQ(q[kParamFigures + kStatNitroSpeed], std::lround(f.nitroSpeedKmh));
        EXPECT_EQ(q[kParamFigures + kStatGrip], std::lround(f.gripG * 100.f));
        EXPECT_EQ(q[kParamFigures + kStatPower], std::lround(f.powerHp));
        EXPECT_EQ(q[kParamFigures + kStatPercent], -1);
        // Figures a car can have: every sample car reaches 100 km/h within seconds, about its top
        // speed, and nitro takes it past that.
        EXPECT_GT(q[kParamFigures + kStatAcceleration], 150);
        EXPECT_LT(q[kParamFigures + kStatAcceleration], 1200);
        const float cap = data.Value(kDriveTopSpeed) * data.Value(kDriveSpeedFactor);
        EXPECT_NEAR(q[kParamFigures + kStatTopSpeed], cap, cap * 0.03f);
        EXPECT_GT(q[kParamFigures + kStatNitroSpeed], q[kParamFigures + kStatTopSpeed]);
        shown.push_back({q[kParamPrice], q[kParamFigures + kStatAcceleration], q[kParamFigures + kStatTopSpeed],
                         q[kParamFigures + kStatNitroSpeed], q[kParamFigures + kStatGrip]});
    }
    // Better: a shorter time, higher speeds, more grip.
    auto noWorseAnywhere = [](const Shown& a, const Shown& b) {
        // A lower time is better while the other figures improve upwards, so its comparison points
        // the other way. Together with the next test this says that a beats b outright; alone it
        // also holds for two equal cars, which is allowed.
        return a.time <= b.time && a.top >= b.top && a.nitro >= b.nitro && a.grip >= b.grip;
    };
    auto betterSomewhere = [](const Shown& a, const Shown& b) {
        return a.time < b.time || a.top > b.top || a.nitro > b.nitro || a.grip > b.grip;
    };
    size_t dearest = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        // The dearest car is known only once this loop is done, so the comparison with the owned
        // cars waits for a loop of its own. Of several cars at the highest price the first is
        // kept.
        if (shown[i].price > shown[dearest].price) dearest = i;
        for (size_t j = 0; j < shown.size(); ++j)
            if (shown[j].price < shown[i].price)
                EXPECT_FALSE(noWorseAnywhere(shown[j], shown[i]) && betterSomewhere(shown[j], shown[i]))
                    << "car " << j << " (" << shown[j].price << ") beats the dearer car " << i << " ("
                    << shown[i].price << ") everywhere";
    }
    for (size_t i = 0; i < catalogue.cars.size(); ++i)
        if (catalogue.cars[i].params[kParamInitialState] == 3)
            EXPECT_TRUE(noWorseAnywhere(shown[dearest], shown[i])) << "the dearest car against the owned car " << i;
    // The catalogue keeps the description's prices, handed out anew.
    std::vector<int32_t> prices;
    for (const Shown& s : shown) prices.push_back(s.price);
    // Sorted because the prices are dealt out by figures and not by car index; the two ends of the
    // list are then the lowest and the highest price.
    std::sort(prices.begin(), prices.end());
    EXPECT_EQ(prices.front(), 18000);
    EXPECT_EQ(prices.back(), 274000);
}

} // namespace driving_model_test
