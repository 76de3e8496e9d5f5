// The collision box's derived data and the physics body's placement, angle wrapping, impulses and
// the two integrations with their decay and friction rules.
#include "track/PhysicsBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace physics_body_test {

using zorvik::core::vector3df;

constexpr float kPi = 3.14159265f;

// Until the first Update the derived fields hold constructor values unrelated to the extents. With
// every extent still zero, Update then collapses the bounds to the origin, and zero angles turn
// forward from -z to +z.
TEST(CollisionBox, FreshBoxKeepsItsDefaultBoundsUntilTheFirstUpdate) {
    CollisionBox box;
    EXPECT_EQ(box.m_dirty, 0xFFFFu);
    EXPECT_EQ(box.m_bounds, zorvik::core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
    EXPECT_EQ(box.m_forward, vector3df(0.f, 0.f, -1.f));
    box.Update();
    EXPECT_EQ(box.m_dirty, 0u);
    EXPECT_EQ(box.m_bounds, zorvik::core::aabbox3df(0.f, 0.f, 0.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(box.m_radius, 0.f);
    EXPECT_EQ(box.m_forward, vector3df(0.f, 0.f, 1.f));
}

// The extents read as front, rear, the +side and -side widths, then height. At this yaw corner 0
// is position + 200 forward + 90 side, so x = 10 + 200 and z = -20 - 90. Corner 1 takes the other
// width against the side axis: z = -20 + 80. The reference points follow the same pattern with
// their own four extents and no height.
TEST(CollisionBox, YawedBoxPlacesBoundsCornersAndReferencePoints) {
    CollisionBox box;
    box.SetBodyExtents(200.f, 150.f, 90.f, 80.f, 120.f);
    box.SetReferenceExtents(130.f, 120.f, 70.f, 60.f);
    box.SetPosition({10.f, 5.f, -20.f});
    box.SetAngles({0.f, kPi / 2, 0.f}, {0.f, 0.f, 0.f});
    box.Update();
    // yaw 90 degrees: forward +x, side -z
    EXPECT_NEAR(box.m_forward.X, 1.f, 1e-6f);
    EXPECT_NEAR(box.m_side.Z, -1.f, 1e-6f);
    const vector3df expectCorners[4] = {{210.f, 5.f, -110.f}, {210.f, 5.f, 60.f}, {-140.f, 5.f, -110.f}, {-140.f, 5.f, 60.f}};
    const vector3df expectReference[4] = {{140.f, 5.f, -90.f}, {140.f, 5.f, 40.f}, {-110.f, 5.f, -90.f}, {-110.f, 5.f, 40.f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(box.m_corners[i].getDistanceFrom(expectCorners[i]), 0.f, 1e-3f) << i;
        // The second four corners repeat the first four without adding the height, so code that
        // needs the box's top cannot take it from them.
        EXPECT_EQ(box.m_corners[i + 4], box.m_corners[i]) << i;
        EXPECT_NEAR(box.m_referencePoints[i].getDistanceFrom(expectReference[i]), 0.f, 1e-3f) << i;
    }
    EXPECT_NEAR(box.m_bounds.MinEdge.X, -140.f, 1e-3f);
    EXPECT_NEAR(box.m_bounds.MaxEdge.X, 210.f, 1e-3f);
    EXPECT_NEAR(box.m_bounds.MinEdge.Z, -110.f, 1e-3f);
    EXPECT_NEAR(box.m_bounds.MaxEdge.Z, 60.f, 1e-3f);
    EXPECT_NEAR(box.m_bounds.MaxEdge.Y, 125.f, 1e-3f); // the height over the first corner only
    // The first extent of each pair, here also the larger one, goes in with the height: 40000 +
    // 8100 + 14400 = 62500, a radius of 250.
    EXPECT_NEAR(box.m_radius, std::sqrt(200.f * 200.f + 90.f * 90.f + 120.f * 120.f), 1e-3f);
}

// Each setter flags only the parts that depend on it, and Update rebuilds just those. Corners and
// bounds can therefore disagree for a while after an extent change.
TEST(CollisionBox, OnlyTheFlaggedPartsAreRebuilt) {
    CollisionBox box;
    box.SetBodyExtents(1.f, 1.f, 1.f, 1.f, 1.f);
    box.Update();
    const vector3df corner = box.m_corners[0];
    // a new body extent alone rebuilds bounds and radius, not the corners
    box.SetBodyExtents(5.f, 5.f, 5.f, 5.f, 5.f);
    box.Update();
    // The corner still has the old extent of 1 while the bounds below already reach 5, so the
    // bounds cannot have been taken from the stored corners.
    EXPECT_EQ(box.m_corners[0], corner);
    EXPECT_NEAR(box.m_radius, std::sqrt(75.f), 1e-4f);
    EXPECT_NEAR(box.m_bounds.MaxEdge.Z, 5.f, 1e-5f);
    // a move rebuilds them
    box.SetPosition({1.f, 0.f, 0.f});
    box.Update();
    // The move was along x only. The corner's z goes from 1 to 5 because the rebuild picks up the
    // extents set before it.
    EXPECT_NEAR(box.m_corners[0].Z, 5.f, 1e-5f);
}

// The same angles reach two separate results: the box derives its axes in Update, while the body
// turns vectors through its heading. If the order or sign of rotations changed in only one of
// them, this comparison would fail.
TEST(CollisionBox, AxesEqualTheHeadingOfTheSameAnglesOnRandomAngles) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(0.f, 6.28f);
    for (int i = 0; i < 200; ++i) {
        const vector3df a(angle(rng), angle(rng), angle(rng));
        PhysicsBody body;
        // WrapAngles writes to its argument, so it needs a vector that can be changed.
        vector3df copy = a;
        body.WrapAngles(copy, false);
        // Wrapping only flags the box; without this call the axes would still be the
        // constructor's.
        body.m_box.Update();
        const vector3df axes[3] = {body.m_box.m_side, body.m_box.m_up, body.m_box.m_forward};
        const vector3df locals[3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(body.ToWorld(locals[k]).getDistanceFrom(axes[k]), 1e-5f) << i << " axis " << k;
    }
}

// A later corner wins only when it is strictly nearer, so the result does not depend on chance
// when a point lies midway. The corners share one height, so the point's own y, such as the 9
// below, adds the same amount to each distance.
TEST(CollisionBox, NearestCornerPrefersTheEarlierOnTies) {
    CollisionBox box;
    box.SetBodyExtents(2.f, 2.f, 1.f, 1.f, 0.f);
    box.Update();
    // corners (x, z): 0 (1, 2), 1 (-1, 2), 2 (1, -2), 3 (-1, -2)
    struct Case {
        vector3df Point;
        int Corner;
    } cases[] = {{{1.f, 0.f, 0.f}, 0},  // as far from 0 as from 2
                 {{0.f, 0.f, 2.f}, 0},  // 0 and 1
                 {{0.f, 0.f, 0.f}, 0},  // all four
                 {{-1.f, 0.f, -1.f}, 3}, {{-0.9f, 0.f, 2.5f}, 1}, {{0.1f, 9.f, -2.f}, 2}};
    for (const Case& c : cases) EXPECT_EQ(box.GetNearestCorner(c.Point), c.Corner) << c.Point.X << "," << c.Point.Z;
}

// The result range is half open: 0 is allowed, a full turn is not. That matters for -1e-9, where
// adding a turn in float rounds to exactly kTwoPi and must still come out as 0. Infinities and NaN
// also become 0 rather than spreading into the heading.
TEST(PhysicsBody, WrapAnglesReducesEveryInputIntoOneTurn) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float In;
        float Out;
    } cases[] = {{PhysicsBody::kTwoPi, 0.f},
                 {-0.1f, PhysicsBody::kTwoPi - 0.1f},
                 {7.f * kPi, kPi},
                 {1.f, 1.f},
                 {-3.f * PhysicsBody::kTwoPi - 0.5f, PhysicsBody::kTwoPi - 0.5f},
                 {1e30f, std::fmod(1e30f, PhysicsBody::kTwoPi)},
                 {-1e-9f, 0.f},
                 {inf, 0.f},
                 {-inf, 0.f},
                 {std::nanf(""), 0.f}};
    for (const Case& c : cases) {
        PhysicsBody body;
        vector3df angles(c.In, c.In, c.In);
        body.WrapAngles(angles, false);
        // The tolerance covers float error from taking off several turns, as in 7 pi minus three
        // turns.
        EXPECT_NEAR(body.m_angles.Y, c.Out, 2e-5f) << c.In;
        EXPECT_GE(body.m_angles.X, 0.f) << c.In;
        EXPECT_LT(body.m_angles.X, PhysicsBody::kTwoPi) << c.In;
        // The caller's vector receives the wrapped angles too, so caller, body and box agree after
        // the call.
        EXPECT_EQ(angles, body.m_angles) << c.In;
        EXPECT_EQ(body.m_box.m_angles, body.m_angles);
        EXPECT_TRUE(body.m_box.m_dirty & CollisionBox::DIRTY_ANGLES);
    }
}

// Pitch and roll are left out of the heading and zeroed in the caller's vector, yet stay in
// m_angles. Code that needs the full tilt must read it from the body, since the heading no longer
// holds it.
TEST(PhysicsBody, YawOnlyHeadingClearsTheCallersPitchAndRoll) {
    PhysicsBody body;
    vector3df angles(0.3f, kPi / 2, 0.2f);
    body.WrapAngles(angles, true);
    EXPECT_EQ(angles.X, 0.f);
    EXPECT_EQ(angles.Z, 0.f);
    EXPECT_NEAR(body.m_angles.X, 0.3f, 1e-6f); // the body keeps them
    // The matrix carries a flag that promises identity and lets matrix code take shortcuts. It has
    // to be cleared once a rotation is written.
    EXPECT_FALSE(body.m_heading.getDefinitelyIdentityMatrix());
    EXPECT_LT(body.ToWorld({0.f, 0.f, 1.f}).getDistanceFrom({1.f, 0.f, 0.f}), 1e-6f);
    EXPECT_LT(body.ToLocal({1.f, 0.f, 0.f}).getDistanceFrom({0.f, 0.f, 1.f}), 1e-6f);
    EXPECT_LT(body.ToWorld({0.f, 1.f, 0.f}).getDistanceFrom({0.f, 1.f, 0.f}), 1e-6f);
}

// The step is given in milliseconds and kept in seconds. The step scale is relative to a 33 ms
// step, which gives 1.
TEST(PhysicsBody, TimeStepAndVelocityHelpers) {
    PhysicsBody body;
    body.SetTimeStep(33);
    EXPECT_FLOAT_EQ(body.m_timeStep, 0.033f);
    EXPECT_NEAR(body.m_stepScale, 1.f, 1e-5f);
    body.m_velocity = {10.f, 0.f, 0.f};
    body.m_impactVelocity = {0.f, 2.f, 0.f};
    body.m_stepVelocity = {0.f, 0.f, 3.f};
    // The factor scales only m_velocity: 10 x 2 on x, while the impact and step parts are added
    // unscaled.
    EXPECT_EQ(body.GetVelocity(2.f), vector3df(20.f, 2.f, 3.f));
    // The sum of the three velocities, (10, 2, 3), times 0.033 s.
    EXPECT_LT(body.GetStepDisplacement(1.f).getDistanceFrom(vector3df(0.33f, 0.066f, 0.099f)), 1e-6f);
}

// Persistent impulses go to the impact velocity, which outlives the step; the others go to the
// step velocity, which the integration clears. Keeping the largest compares lengths with the
// target vector alone, and the impulse replaces it only when strictly longer.
TEST(PhysicsBody, LinearImpulsesAddOrKeepTheLargest) {
    struct Case {
        bool Persistent, KeepLargest;
        vector3df Start, Impulse, Impact, Step;
    } cases[] = {
        {true, false, {1.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {1.f, 2.f, 0.f}, {1.f, 0.f, 0.f}},
        {false, false, {1.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {1.f, 0.f, 0.f}, {1.f, 2.f, 0.f}},
        {true, true, {3.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {3.f, 0.f, 0.f}, {3.f, 0.f, 0.f}},  // shorter: kept
        {true, true, {3.f, 0.f, 0.f}, {0.f, 3.f, 0.f}, {3.f, 0.f, 0.f}, {3.f, 0.f, 0.f}},  // as long: kept
        {true, true, {3.f, 0.f, 0.f}, {0.f, 4.f, 0.f}, {0.f, 4.f, 0.f}, {3.f, 0.f, 0.f}},  // longer: replaces
        {false, true, {3.f, 0.f, 0.f}, {0.f, 0.f, 5.f}, {3.f, 0.f, 0.f}, {0.f, 0.f, 5.f}},
    };
    for (const Case& c : cases) {
        PhysicsBody body;
        body.m_impactVelocity = c.Start;
        // Both vectors start equal, so a change to the one that was not addressed would show.
        body.m_stepVelocity = c.Start;
        body.AddLinearImpulse(c.Impulse, c.Persistent, c.KeepLargest);
        EXPECT_EQ(body.m_impactVelocity, c.Impact) << c.Persistent << c.KeepLargest << c.Impulse.Y;
        EXPECT_EQ(body.m_stepVelocity, c.Step) << c.Persistent << c.KeepLargest << c.Impulse.Y;
    }
    PhysicsBody body;
    body.AddAngularImpulse(1.f, 2.f, 3.f, true);
    body.AddAngular({1.f, 1.f, 1.f}, false);
    EXPECT_EQ(body.m_angularVelocity, vector3df(1.f, 2.f, 3.f));
    EXPECT_EQ(body.m_stepAngularVelocity, vector3df(1.f, 1.f, 1.f));
}

// Movement and turning use the velocities as they were before this step's decay. The step
// velocities act once and are then cleared.
TEST(PhysicsBody, IntegrateMovesTurnsAndDecays) {
    PhysicsBody body;
    body.SetTimeStep(100);
    body.m_velocity = {10.f, 0.f, 0.f};
    body.m_impactVelocity = {300.f, 0.f, 400.f}; // length 500, shortened by 100
    body.m_stepVelocity = {0.f, 5.f, 0.f};
    body.m_angularVelocity = {0.f, 30.f, 0.f};   // above 100 x 0.1 = 10: shortened to 20
    body.m_stepAngularVelocity = {0.f, 1.f, 0.f};
    body.m_fading = 10.f;
    body.Integrate();
    // x is (10 + 300) x 0.1; with the impact already shortened to 240 it would have been 25.
    EXPECT_LT(body.m_position.getDistanceFrom({31.f, 0.5f, 40.f}), 1e-4f);
    EXPECT_EQ(body.m_box.m_position, body.m_position);
    // The lasting spin is multiplied by the step scale on top of the time, 30 x 0.1 x 30.30303 =
    // 90.9, while the step spin adds only 1 x 0.1. The sum is then wrapped into one turn.
    const float yaw = std::fmod(30.f * 0.1f * 30.30303f + 0.1f, PhysicsBody::kTwoPi);
    EXPECT_NEAR(body.m_angles.Y, yaw, 1e-4f);
    EXPECT_LT(body.m_angularVelocity.getDistanceFrom({0.f, 20.f, 0.f}), 1e-4f);
    // Shortening works on the length and keeps the direction: 500 becomes 400, so both components
    // shrink to 0.8 of their value.
    EXPECT_LT(body.m_impactVelocity.getDistanceFrom({240.f, 0.f, 320.f}), 1e-3f);
    EXPECT_EQ(body.m_stepVelocity, vector3df());
    EXPECT_EQ(body.m_stepAngularVelocity, vector3df());
    EXPECT_NEAR(body.m_fading, 10.f - 0.85f * 10.f * 0.1f, 1e-5f);

    // small velocities stop; fading below 1 ends at once
    body.m_angularVelocity = {0.f, 5.f, 0.f};
    // Below the 100 that a step takes off, so the vector becomes zero; subtracting anyway would
    // turn it round. The spin of 5 stops likewise, against a limit of 10.
    body.m_impactVelocity = {0.f, 90.f, 0.f};
    body.m_fading = 0.5f;
    body.Integrate();
    EXPECT_EQ(body.m_angularVelocity, vector3df());
    EXPECT_EQ(body.m_impactVelocity, vector3df());
    EXPECT_EQ(body.m_fading, 0.f);
}

// Here friction works on each component separately, not on the length. Spin loses its factor x
// 0.00009 at this 30 ms step and stops at zero: in the medium case a roll of 0.001 would lose 25 x
// 0.00009 = 0.00225, so it ends at 0. An impact y above the threshold is left whole, as the 6 in
// that case shows.
TEST(PhysicsBody, FrictionIntegrationPerAxis) {
    struct Case {
        bool Strong, Medium, Stop;
        vector3df Impact, ImpactAfter;
        vector3df Angular, AngularAfter;
    } cases[] = {
        // strong: every impact component up to 25 is zeroed, the others' x and z lose 25
        {true, false, false, {25.f, -20.f, 30.f}, {0.f, 0.f, 5.f}, {1.f, 1.f, 1.f}, {1.f - 0.0045f, 1.f - 0.0045f, 1.f - 0.00225f}},
        {true, false, false, {-60.f, 80.f, 50.f}, {-35.f, 80.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        // medium: threshold 5; yaw factor 5, roll 25
        {false, true, false, {5.f, 6.f, -7.f}, {0.f, 6.f, -2.f}, {-1.f, 1.f, 0.001f}, {-1.f + 0.00009f, 1.f - 0.00045f, 0.f}},
        // plain: threshold 1; factors 1, 1, 5
        {false, false, false, {1.f, 0.5f, 2.5f}, {0.f, 0.f, 1.5f}, {0.5f, -0.5f, 0.5f}, {0.5f - 0.00009f, -0.5f + 0.00009f, 0.5f - 0.00045f}},
        // stop clears both
        {false, false, true, {100.f, 100.f, 100.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        PhysicsBody body;
        body.SetTimeStep(30);
        body.m_impactVelocity = c.Impact;
        body.m_angularVelocity = c.Angular;
        body.m_stepVelocity = {1.f, 1.f, 1.f};
        body.m_fading = 7.f;
        body.IntegrateWithFriction(c.Strong, c.Medium, c.Stop);
        EXPECT_LT(body.m_impactVelocity.getDistanceFrom(c.ImpactAfter), 1e-4f) << c.Strong << c.Medium << c.Stop;
        EXPECT_LT(body.m_angularVelocity.getDistanceFrom(c.AngularAfter), 1e-6f) << c.Strong << c.Medium << c.Stop;
        EXPECT_EQ(body.m_stepVelocity, vector3df());
        // Unlike Integrate, this path leaves the fading value alone.
        EXPECT_EQ(body.m_fading, 7.f);
    }
}

class RecordingProbe : public IFloorProbe {
public:
    bool ProbeFloorPoints(CollisionBox& box, bool deep, bool pickLowest, bool writeHeights) override {
        ++Calls;
        // Copied during the call, so the test sees where the box stood when the floor was probed,
        // not where it ended up.
        Position = box.m_position;
        Deep = deep;
        PickLowest = pickLowest;
        WriteHeights = writeHeights;
        return Answer;
    }
    int Calls = 0;
    vector3df Position;
    bool Deep = false, PickLowest = false, WriteHeights = false, Answer = true;
};

// Placement clears the old motion, wraps the angles and moves the box before asking the probe,
// whose answer becomes the return value.
TEST(PhysicsBody, PlacementResetsWrapsAndDropsOntoTheFloor) {
    PhysicsBody body;
    EXPECT_FALSE(body.SetPlacement({1.f, 2.f, 3.f}, {0.f, 1.f, 0.f}, false, false)); // no probe: no floor
    RecordingProbe probe;
    // The probe is set on the class and so is shared by all bodies. This one is a local object, so
    // it is taken out again below; otherwise later tests would call through a dangling pointer.
    PhysicsBody::SetFloorProbe(&probe);
    body.m_velocity = {5.f, 5.f, 5.f};
    body.m_fading = 3.f;
    const bool placed = body.SetPlacement({4.f, 5.f, 6.f}, {0.f, -0.5f, 0.f}, true, true);
    PhysicsBody::SetFloorProbe(nullptr);
    EXPECT_TRUE(placed);
    EXPECT_EQ(probe.Calls, 1);
    // Both placement flags were true, so this shows that the options arrive set, not which flag
    // drives which option.
    EXPECT_TRUE(probe.Deep && probe.PickLowest && probe.WriteHeights);
    EXPECT_EQ(probe.Position, vector3df(4.f, 5.f, 6.f));
    EXPECT_EQ(body.m_velocity, vector3df());
    EXPECT_EQ(body.m_fading, 0.f);
    EXPECT_NEAR(body.m_angles.Y, PhysicsBody::kTwoPi - 0.5f, 1e-6f);
}

} // namespace physics_body_test
