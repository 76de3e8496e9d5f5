// The body attitude of a car: rest, the roll a steady lateral acceleration settles at and how fast
// it moves, the tilt factor, the ground jitter and the wheel-pair rule, the rough-ground pitch,
// the wheel spins, the body orientation, and the node placement that eases and jumps after a
// respawn.
#include "game/race/CarTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace body_attitude_test {

using namespace cartest;
using zorvik::core::quaternion;

float Roll(TestCar& car, int dtMs) {
    float roll = 0.f, pitch = 0.f, skid = 0.f;
    car.ComputeBodyTilt(dtMs, &roll, &pitch, &skid);
    return roll;
}

void ExpectSameRotation(const quaternion& a, const quaternion& b, float eps = 1e-5f) {
    const float dot = std::fabs(a.dotProduct(b));
    EXPECT_NEAR(dot, 1.f, eps) << a.X << " " << a.Y << " " << a.Z << " " << a.W << " / " << b.X << " " << b.Y << " "
                               << b.Z << " " << b.W;
}

TEST(BodyAttitude, ACarAtRestKeepsItsBodyAndWheelsStill) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModeAI, 1);
    car->Place({0, 0, 0}, 0.f);
    for (int f = 0; f < 90; ++f) {
        car->Update(33);
        car->GroundStep(33, false);
        float roll = 1.f, pitch = 1.f, skid = 0.f;
        car->ComputeBodyTilt(33, &roll, &pitch, &skid);
        car->UpdateWheelSpin();
        ASSERT_EQ(roll, 0.f) << f;
        ASSERT_EQ(pitch, 0.f) << f;
        ASSERT_EQ(skid, 0.f);
        ASSERT_EQ(car->m_frontWheelSpin, 0.f);
        ASSERT_EQ(car->m_rearWheelSpin, 0.f);
    }
}

TEST(BodyAttitude, SteadyLateralAccelerationSettlesAt18DegreesTimesTheStiffnessNoFasterThan60PerSecond) {
    CarWorld world;
    struct Row {
        float tiltSource, factor;
    } rows[] = {{1.f, 1.f}, {0.6f, 1.f}, {0.4f, 0.6f}, {0.1f, 0.2f}};
    for (const Row& row : rows) {
        auto car = MakeCar(LogicCar::kModeAI, 1);
        DriveData d = TestDriveData();
        d.values[carfiles::kDriveTiltFactor] = row.tiltSource;
        car->SetDriveData(d);
        float last = 0.f, fastest = 0.f;
        for (int f = 0; f < 300; ++f) {
            car->m_lateralAccel = 1.f; // the reference value
            car->m_longitudinalAccel = 0.f;
            const float roll = Roll(*car, 33);
            fastest = std::max(fastest, std::fabs(roll - last));
            last = roll;
        }
        EXPECT_NEAR(last, 18.f * kDeg * row.factor * (1.f - 0.25f), 1e-4f) << row.tiltSource;
        EXPECT_LE(fastest, 33.f * 0.0010471976f * (1.f - 0.25f) + 1e-6f);
        EXPECT_NEAR(car->m_bodyAttitude[LogicCar::kAttPitch], 0.f, 1e-5f);
        // and back to level once the acceleration is gone
        for (int f = 0; f < 300; ++f) {
            car->m_lateralAccel = 0.f;
            last = Roll(*car, 33);
        }
        EXPECT_NEAR(last, 0.f, 1e-5f);
    }
    // braking pitches the nose down: 16 degrees at most, 2 more from the slower second filter, at
    // most 40 degrees a second
    auto car = MakeCar(LogicCar::kModeAI, 1);
    float pitch = 0.f, last = 0.f, fastest = 0.f;
    for (int f = 0; f < 300; ++f) {
        car->m_longitudinalAccel = -3.f;
        float roll = 0.f;
        car->ComputeBodyTilt(33, &roll, &pitch, nullptr);
        fastest = std::max(fastest, std::fabs(pitch - last));
        last = pitch;
    }
    EXPECT_NEAR(pitch, (16.f + 2.f) * kDeg * (1.f - 0.5f), 1e-4f);
    EXPECT_LE(fastest, 33.f * 0.00069813174f * 0.5f + 1e-6f);
}

TEST(BodyAttitude, WheelPairsOnTheGroundKindTiltTheBodyAtAnySpeed) {
    CarWorld world;
    // grass (kind 2) under the wheels marked 1; records 0 front left, 1 front right, 2 back left,
    // 3 back right
    struct Row {
        int on[4];
        float pitchDegrees, rollDegrees;
    } rows[] = {
        {{1, 0, 1, 0}, 5.f, 0.f},   {{0, 1, 0, 1}, -5.f, 0.f},  {{0, 0, 1, 1}, 0.f, 2.5f},
        {{1, 1, 0, 0}, 0.f, -2.5f}, {{1, 0, 1, 1}, 5.f, 1.25f}, {{1, 1, 1, 1}, 0.f, 0.f},
        {{0, 0, 0, 0}, 0.f, 0.f},
    };
    for (float kmh : {0.f, 3.f, 100.f, 300.f}) {
        for (const Row& row : rows) {
            auto car = MakeCar(LogicCar::kModeAI, 1);
            car->SetSpeed(kmh);
            car->m_flagWord |= DrivingModel::kFlagGrass;
            for (int w = 0; w < 4; ++w) car->m_wheels[w].groundType = row.on[w] ? 2 : 0;
            Roll(*car, 40);
            // the random part is at most a degree, scaled by the speed
            const float jitter = kmh < 5.f ? 0.f : std::min(1.f, kmh / 200.f) * kDeg + 1e-6f;
            EXPECT_NEAR(car->m_bodyAttitude[LogicCar::kAttJitterPitch], row.pitchDegrees * kDeg, jitter) << kmh;
            EXPECT_NEAR(car->m_bodyAttitude[LogicCar::kAttJitterRoll], row.rollDegrees * kDeg, jitter) << kmh;
        }
    }
}

TEST(BodyAttitude, GroundJitterGrowsWithSpeedAndHoldsFor40Ms) {
    CarWorld world;
    struct Row {
        uint32_t flags;
        float kmh;
        float pitchMin, pitchMax, rollLimit; // degrees
    } rows[] = {
        {DrivingModel::kFlagSand, 4.9f, 0.f, 0.f, 0.f},
        {DrivingModel::kFlagSand, 100.f, -0.5f, 0.5f, 0.5f},
        {DrivingModel::kFlagMud, 300.f, -1.f, 1.f, 1.f},
        {DrivingModel::kFlagSnow | DrivingModel::kFlagThickSnow, 50.f, -0.25f, 0.25f, 0.25f},
        {DrivingModel::kFlagRoughDown, 100.f, -2.5f, 0.f, 0.f},
        {DrivingModel::kFlagRoughUp, 100.f, 0.f, 2.5f, 0.f},
        {DrivingModel::kFlagRoughUp, 2.f, 0.f, 0.f, 0.f},
        {DrivingModel::kFlagGravel, 200.f, 0.f, 0.f, 0.f}, // no kind: level
    };
    for (const Row& row : rows) {
        auto car = MakeCar(LogicCar::kModeAI, 1);
        car->SetSpeed(row.kmh);
        car->m_flagWord |= row.flags;
        bool moved = false;
        for (int k = 0; k < 200; ++k) {
            Roll(*car, 40);
            const float p = car->m_bodyAttitude[LogicCar::kAttJitterPitch] / kDeg;
            const float r = car->m_bodyAttitude[LogicCar::kAttJitterRoll] / kDeg;
            ASSERT_GE(p, row.pitchMin - 1e-4f) << row.flags;
            ASSERT_LE(p, row.pitchMax + 1e-4f) << row.flags;
            ASSERT_LE(std::fabs(r), row.rollLimit + 1e-4f) << row.flags;
            moved = moved || p != 0.f || r != 0.f;
        }
        EXPECT_EQ(moved, row.pitchMax - row.pitchMin > 0.f) << row.flags;
    }
    // the offsets hold until the 40 ms countdown runs out
    auto car = MakeCar(LogicCar::kModeAI, 1);
    car->SetSpeed(200.f);
    car->m_flagWord |= DrivingModel::kFlagSand;
    Roll(*car, 10);
    const float held = car->m_bodyAttitude[LogicCar::kAttJitterPitch];
    for (int t = 10; t < 40; t += 10) {
        Roll(*car, 10);
        EXPECT_EQ(car->m_bodyAttitude[LogicCar::kAttJitterPitch], held);
    }
}

TEST(BodyAttitude, WheelsSpinWithTheDrivenSpeedAndFreelyInACrash) {
    CarWorld world;
    struct Row {
        float front, rear; // m/s
        bool reversing;
        int crash, stateId;
        float frontSpin, rearSpin;
    } rows[] = {
        {3.f, 6.f, false, 0, 42, -10.f, -20.f}, {-3.f, 6.f, false, 0, 42, 0.f, -20.f},
        {3.f, 6.f, true, 0, 42, 10.f, 20.f},    {-3.f, -6.f, true, 0, 42, 0.f, 0.f},
        {3.f, 6.f, false, 7, 42, 15.f, 15.f},   {3.f, 6.f, false, 7, 38, -10.f, -20.f}, // held at the start
    };
    for (const Row& row : rows) {
        world.stateId = row.stateId;
        auto car = MakeCar(LogicCar::kModeAI, 1);
        car->m_wheelRadius = 0.3f;
        car->m_frontWheelSpeed = row.front;
        car->m_rearWheelSpeed = row.rear;
        car->m_bReversing = row.reversing;
        car->m_crashState = row.crash;
        car->DrivingModel::m_frontWheelAngle = 0.2f;
        car->CarModel::m_frontWheelAngle = car->m_rearWheelAngle = 1.f;
        car->UpdateWheelSpin();
        EXPECT_NEAR(car->m_frontWheelSpin, row.frontSpin, 1e-4f);
        EXPECT_NEAR(car->m_rearWheelSpin, row.rearSpin, 1e-4f);
        EXPECT_FLOAT_EQ(car->m_steer, -0.2f);
        const bool crashed = row.crash != 0 && row.stateId == 42;
        EXPECT_EQ(car->m_rearWheelAngle, crashed ? 10.f : 1.f);
        EXPECT_EQ((car->m_flags & CarModel::kFlagShowroomSpin) != 0, crashed);
        if (crashed) {
            // only the first crashed frame sets the angles
            car->m_rearWheelAngle = 3.f;
            car->UpdateWheelSpin();
            EXPECT_EQ(car->m_rearWheelAngle, 3.f);
        }
    }
}

TEST(BodyAttitude, BodyOrientationIsTheBodyTiltOverTheChassis) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModeAI, 1);
    car->m_bodyPitch = 0.3f;
    car->m_chassisPitch = 0.1f;
    car->m_bodyRoll = -0.2f;
    car->m_chassisRoll = 0.05f;
    quaternion q;
    car->GetBodyOrientationRotation(&q, true, true);
    quaternion px, rz;
    px.fromAngleAxis(0.2f, {1.f, 0.f, 0.f});
    rz.fromAngleAxis(-0.25f, {0.f, 0.f, 1.f});
    ExpectSameRotation(q, px * rz);
    car->GetBodyOrientationRotation(&q, false, true);
    ExpectSameRotation(q, rz);
    car->GetBodyOrientationRotation(&q, false, false);
    ExpectSameRotation(q, quaternion());
    // two-wheelers and traffic take the body's own angles
    auto traffic = MakeCar(LogicCar::kModeAI, 0, true);
    traffic->m_bodyPitch = 0.3f;
    traffic->m_chassisPitch = 0.1f;
    traffic->GetBodyOrientationRotation(&q, true, false);
    px.fromAngleAxis(0.3f, {1.f, 0.f, 0.f});
    ExpectSameRotation(q, px);
    // the tilt rotation scales the tilt angles
    car->m_lateralAccel = 1.f;
    for (int f = 0; f < 100; ++f) car->GetBodyTiltRotation(33, &q, 0.5f);
    quaternion expected;
    expected.setFromEuler(0.0, 0.0, 0.5 * car->m_bodyTiltOut[0]);
    ExpectSameRotation(q, expected);
}

TEST(BodyAttitude, TheNodeEasesTowardsTheCarAndJumpsAfterARespawn) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModeAI, 1);
    worldscene::PlacedNode* node = worldscene::group("car");
    car->SetRootNode(node);
    node->drop();
    car->Place({1500, 0, 0}, 1.f);
    car->SetNavLine(NavLineManager::kCentreRoute, true);
    auto target = [&] {
        quaternion q;
        q.fromAngleAxis(-car->m_angles.Y, {0.f, 1.f, 0.f});
        return q;
    };
    car->UpdateFrame(33, 0); // the first placement jumps
    ExpectSameRotation(node->getRotation(), target());
    EXPECT_FALSE(car->m_bSnapNode);
    EXPECT_EQ(node->getPosition(), car->m_position);
    ExpectSameRotation(car->GetWorldRotation(), target());

    car->Place({1600, 0, 0}, 2.f);
    car->UpdateFrame(33, 0); // then it eases a quarter of the way
    quaternion quarter;
    quarter.slerp(target(), target(), 1.f);
    quaternion from;
    from.fromAngleAxis(-1.f, {0.f, 1.f, 0.f});
    quarter.slerp(from, target(), 0.25f);
    ExpectSameRotation(node->getRotation(), quarter);
    EXPECT_EQ(node->getPosition(), car->m_position);

    // while respawning the node stays and the world rotation keeps its last value
    const quaternion before = node->getRotation();
    const quaternion world0 = car->GetWorldRotation();
    car->m_respawnMarker = 3;
    car->Place({3000, 0, 0}, 0.5f);
    car->UpdateFrame(33, 0);
    ExpectSameRotation(node->getRotation(), before);
    ExpectSameRotation(car->GetWorldRotation(), world0);
    car->m_respawnMarker = -1;

    // the respawn puts the car back on its line and the node jumps there
    car->PlaceAlongLine(0.f, true);
    car->UpdateFrame(33, 0);
    ExpectSameRotation(node->getRotation(), target());
    EXPECT_EQ(node->getPosition(), car->m_position);

    // showroom cars are placed by their owner
    car->SetControlMode(LogicCar::kModeShowroom);
    car->Place({0, 0, 0}, 0.f);
    car->UpdateFrame(33, 0);
    EXPECT_NE(node->getPosition(), car->m_position);

    // a yaw offset turns the node on top of the body
    car->SetControlMode(LogicCar::kModeAI);
    car->m_yawOffsets[0] = 20.f;
    car->m_yawOffsets[1] = 10.f;
    car->m_bSnapNode = true;
    car->UpdateFrame(33, 0);
    quaternion offset;
    offset.fromAngleAxis(30.f * kDeg, {0.f, 1.f, 0.f});
    ExpectSameRotation(node->getRotation(), offset * target());
    ExpectSameRotation(car->GetWorldRotation(), target()); // the world rotation leaves the offset out
}

} // namespace body_attitude_test
