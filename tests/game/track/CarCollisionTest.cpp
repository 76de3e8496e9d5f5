// Car-versus-car contacts: the footprint test of two bodies and the response of two driving
// models (separation shared by mass, the walls' correction, the arcade speed rules, the reaction
// shares).
#include "game/race/CarTestSupport.h"

#include "race/DrivingModel.h"
#include "track/CCollisionBody.h"
#include "track/CollisionWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace car_collision_test {

using zorvik::core::vector3df;

CCollisionBody body(float x, float z, float halfLength, float halfWidth) {
    CCollisionBody b;
    b.Set(vector3df(x, 0.f, z), vector3df(0.f, 0.f, 1.f), vector3df(1.f, 0.f, 0.f), halfLength, halfWidth);
    return b;
}

TEST(CarCollision, SpherePreTestPassesOnEqualityOnly) {
    // Radius 5 each (3-4-5 footprints).
    const CCollisionBody a = body(0.f, 0.f, 3.f, 4.f);
    EXPECT_TRUE(CollisionWorld::SpheresTouch(a, body(10.f, 0.f, 3.f, 4.f)));
    EXPECT_TRUE(CollisionWorld::SpheresTouch(a, body(6.f, 8.f, 3.f, 4.f)));
    EXPECT_FALSE(CollisionWorld::SpheresTouch(a, body(10.001f, 0.f, 3.f, 4.f)));
    CCollisionBody high = body(0.f, 0.f, 3.f, 4.f);
    high.m_centre.Y = 10.5f;
    EXPECT_FALSE(CollisionWorld::SpheresTouch(a, high));
}

TEST(CarCollision, BoxBoxContactPicksTheCheapestAxisAndMarksTheFaces) {
    // Nose to tail along the length axis, 50 units of overlap.
    const CCollisionBody a = body(0.f, 0.f, 200.f, 100.f), b = body(0.f, 350.f, 200.f, 100.f);
    vector3df pushA, pushB, point, axis;
    uint32_t flagsA = 0, flagsB = 0;
    ASSERT_TRUE(CollisionWorld::BoxBoxContact(a, vector3df(), 0.25f, b, vector3df(), 0.75f, pushA, pushB, point, flagsA,
                                              flagsB, axis));
    EXPECT_EQ(flagsA, 0x10u);
    EXPECT_EQ(flagsB, 0x20u | 0x40u);
    // 8 units clear plus the overlap, shared by the weights.
    EXPECT_FLOAT_EQ(pushA.Z, -58.f * 0.25f);
    EXPECT_FLOAT_EQ(pushB.Z, 58.f * 0.75f);
    EXPECT_FLOAT_EQ(axis.Z, -1.f);
    // B's back corner on its - width side.
    EXPECT_FLOAT_EQ(point.X, -100.f);
    EXPECT_FLOAT_EQ(point.Z, 150.f);
    // Apart: no contact, and TestBodyPair agrees.
    EXPECT_FALSE(CollisionWorld::BoxBoxContact(a, vector3df(), 0.5f, body(0.f, 500.f, 200.f, 100.f), vector3df(), 0.5f,
                                               pushA, pushB, point, flagsA, flagsB, axis));
    EXPECT_TRUE(CollisionWorld::TestBodyPair(a, b, vector3df(), vector3df(), 0.5f, 0.5f));
    EXPECT_FALSE(CollisionWorld::TestBodyPair(a, body(0.f, 401.f, 200.f, 100.f), vector3df(), vector3df(), 0.5f, 0.5f));
}

TEST(CarCollision, ContactOnTheOtherBodysAxisMarksTheCornerOfTheFirst) {
    // A's corner pokes 10.7 units into the long face of B, turned 45 degrees.
    const float c = std::sqrt(0.5f);
    const CCollisionBody a = body(0.f, 0.f, 50.f, 50.f);
    CCollisionBody b;
    b.Set(vector3df(100.f * c, 0.f, 100.f * c), vector3df(-c, 0.f, c), vector3df(c, 0.f, c), 300.f, 40.f);
    vector3df pushA, pushB, point, axis;
    uint32_t flagsA = 0, flagsB = 0;
    ASSERT_TRUE(CollisionWorld::BoxBoxContact(a, vector3df(), 0.5f, b, vector3df(), 0.5f, pushA, pushB, point, flagsA,
                                              flagsB, axis));
    // B's width axis: B is hit on its - width side, A on its front and + width corner.
    EXPECT_EQ(flagsB, 0x40u);
    EXPECT_EQ(flagsA, 0x10u | 0x80u);
    EXPECT_FLOAT_EQ(point.X, 50.f);
    EXPECT_FLOAT_EQ(point.Z, 50.f);
    // 8 units clear plus the depth, half each, along B's width axis.
    const float depth = 40.f + 50.f * std::sqrt(2.f) - 100.f;
    EXPECT_NEAR(pushA.X, -c * (depth + 8.f) * 0.5f, 1e-3f);
    EXPECT_NEAR(pushB.Z, c * (depth + 8.f) * 0.5f, 1e-3f);
    EXPECT_NEAR(axis.X, -c, 1e-6f);
}

// Two driving models with round extents (half length 200, half width 50), placed on a heading.
class CarPair : public ::testing::Test {
protected:
    void SetUp() override {
        DrivingModel::SetCatalogues(nullptr, nullptr);
        DrivingModel::SetNetworkGameQuery([] { return false; });
        a = make();
        b = make();
    }
    void TearDown() override { DrivingModel::SetNetworkGameQuery(nullptr); }

    static std::unique_ptr<DrivingModel> make() {
        auto car = std::make_unique<DrivingModel>(0, 1, false, nullptr, -1);
        car->SetDriveData(cartest::TestDriveData());
        car->m_box.SetBodyExtents(200.f, 200.f, 50.f, 50.f, 130.f);
        car->m_mass = 1000.f;
        return car;
    }
    static void place(DrivingModel& car, const vector3df& position, float yaw, float kmh) {
        car.SetPosition(position);
        car.m_previousPosition = position;
        vector3df angles(0.f, yaw, 0.f);
        car.WrapAngles(angles, true);
        const vector3df f = car.ToWorld(vector3df(0.f, 0.f, 1.f));
        car.m_heading[0] = f.X;
        car.m_heading[1] = f.Z;
        car.m_driveVelocity = vector3df(0.f, 0.f, kmh / 3.6f);
    }
    bool collide(const CollisionWorld::CarWallTest& walls = nullptr) {
        return CollisionWorld::CollideCarPair(*a, *b, walls);
    }

    std::unique_ptr<DrivingModel> a, b;
};

TEST_F(CarPair, NoseToTailMovesTheCarsApartByTheOverlapPlusTheMarginSharedByMass) {
    struct Row {
        float massA, massB, moveA, moveB;
    };
    // 50 units of overlap; the zero mass sum shares evenly.
    const Row rows[] = {{1000.f, 1000.f, 29.f, 29.f}, {1000.f, 3000.f, 14.5f, 43.5f}, {0.f, 0.f, 29.f, 29.f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.massA);
        SetUp();
        a->m_mass = row.massA;
        b->m_mass = row.massB;
        place(*a, {0.f, 0.f, 0.f}, 0.f, 0.f);
        place(*b, {0.f, 0.f, 350.f}, 0.f, 0.f);
        ASSERT_TRUE(collide());
        const float behind = std::fabs(a->m_position.Z), ahead = std::fabs(b->m_position.Z - 350.f);
        EXPECT_NEAR(behind, row.moveA, 1e-3f);
        EXPECT_NEAR(ahead, row.moveB, 1e-3f);
        EXPECT_NEAR(std::fabs(b->m_position.Z - a->m_position.Z), 408.f, 1e-3f);
        EXPECT_TRUE(std::isfinite(a->m_position.X) && std::isfinite(b->m_position.X));
        // The car behind was hit on its front, the one ahead on a back corner.
        EXPECT_EQ(a->m_contactFlags & 0x30u, 0x10u);
        EXPECT_EQ(b->m_contactFlags & 0x30u, 0x20u);
    }
}

TEST_F(CarPair, SpeedRulesScaleTheDrivingVelocityByAngleAndCountdown) {
    struct Row {
        const char* what;
        float kmhA, kmhB, sideImpact;
        int countdownB;
        vector3df placeB;
        float yawB;
        float factorA, factorB;
        int countdownAfterB;
    };
    const float kHalfPi = 1.5707964f;
    const Row rows[] = {
        // B ahead, hit from behind with dv 30: pushed along; A slowed by the same rule.
        {"fresh countdown", 80.f, 50.f, 0.f, 0, {0.f, 0.f, 350.f}, 0.f, 1.f - 30.f / 80.f * 0.55f,
         1.f + 30.f / 50.f * 0.55f, 500},
        {"running countdown", 80.f, 50.f, 0.f, 300, {0.f, 0.f, 350.f}, 0.f, 1.f - 30.f / 80.f * 0.55f, 1.f, 300},
        // A at 0.5 km/h is not scaled.
        {"slow car", 0.5f, 30.f, 0.f, 0, {0.f, 0.f, 350.f}, 0.f, 1.f, 1.f + 29.5f / 30.f * 0.55f, 500},
        // B's tail 10 units into A's side: A is slowed by its side-impact value 4.
        {"side hit", 50.f, 50.f, 4.f, 0, {240.f, 0.f, 0.f}, kHalfPi, 0.8f, 1.f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        a->m_sideImpact = row.sideImpact;
        place(*a, {0.f, 0.f, 0.f}, 0.f, row.kmhA);
        place(*b, row.placeB, row.yawB, row.kmhB);
        b->m_impactCountdown = row.countdownB;
        const float beforeA = a->m_driveVelocity.Z, beforeB = b->m_driveVelocity.Z;
        ASSERT_TRUE(collide());
        EXPECT_NEAR(a->m_driveVelocity.Z, beforeA * row.factorA, 1e-4f);
        EXPECT_NEAR(b->m_driveVelocity.Z, beforeB * row.factorB, 1e-4f);
        EXPECT_EQ(b->m_impactCountdown, row.countdownAfterB);
    }
}

TEST_F(CarPair, TheWallCorrectionOfTheFirstCarIsSharedAndTheSecondWallTestSkipped) {
    place(*a, {0.f, 0.f, 0.f}, 0.f, 0.f);
    place(*b, {0.f, 0.f, 350.f}, 0.f, 0.f);
    int tests = 0;
    // A wall behind z = -10 pushes a box back in front of it.
    auto walls = [&tests](CollisionBox& box) {
        ++tests;
        if (box.m_position.Z >= -10.f) return false;
        box.SetPosition(vector3df(box.m_position.X, box.m_position.Y, -10.f));
        return true;
    };
    ASSERT_TRUE(collide(walls));
    EXPECT_EQ(tests, 1);
    // A moved back 29 and was pushed 19 forward; B gets the same 19 on its own 29.
    EXPECT_NEAR(a->m_position.Z, -10.f, 1e-3f);
    EXPECT_NEAR(b->m_position.Z, 350.f + 29.f + 19.f, 1e-3f);
    // The boxes follow the cars, not the wall test's trial positions.
    EXPECT_NEAR(a->m_box.m_position.Z, a->m_position.Z, 1e-3f);
    EXPECT_NEAR(b->m_box.m_position.Z, b->m_position.Z, 1e-3f);
}

TEST_F(CarPair, ReactionSharesFollowTheVelocitiesAlongTheirDifference) {
    struct Row {
        float velocityA;
        float shareA;
    };
    // Velocities of 0.1 or less along the difference share evenly; otherwise clamped to 0.2..0.8.
    const Row rows[] = {{300.f, 0.8f}, {0.05f, 0.5f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.velocityA);
        SetUp();
        place(*a, {0.f, 0.f, 0.f}, 0.f, 0.f);
        place(*b, {0.f, 0.f, 350.f}, 0.f, 0.f);
        a->m_velocity = vector3df(row.velocityA, 0.f, 0.f);
        ASSERT_TRUE(collide());
        const float da = std::fabs(a->m_driveVelocity.X), db = std::fabs(b->m_driveVelocity.X);
        ASSERT_GT(da + db, 0.f);
        EXPECT_NEAR(da / (da + db), row.shareA, 1e-4f);
    }
}

TEST_F(CarPair, ApartCarsAreLeftUntouched) {
    place(*a, {0.f, 0.f, 0.f}, 0.f, 50.f);
    place(*b, {0.f, 0.f, 420.f}, 0.f, 20.f);
    EXPECT_FALSE(collide());
    EXPECT_EQ(a->m_position.Z, 0.f);
    EXPECT_EQ(b->m_position.Z, 420.f);
    EXPECT_EQ(a->m_contactFlags, 0u);
    EXPECT_FLOAT_EQ(b->m_driveVelocity.Z, 20.f / 3.6f);
}

} // namespace car_collision_test
