// The chase camera of a scene camera in mode 3 over a car of the test data: where it sits and
// looks behind the car at every heading, the speed widening, the boost shake amplitudes, the speed
// shake drawn every second frame, the springs only in views that have them, the player's car
// hidden by view 6 only once its transition ends, the follow reset and the tilt roll.
#include "game/race/CarTestSupport.h"
#include "game/track/SceneCameraSupport.h"

#include "race/CarRaceHooks.h"
#include "race/DrivingModel.h"
#include "race/LogicCar.h"

#include "core/GameStatics.h"
#include "core/MotionInput.h"
#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace chase_camera_test {

namespace {

using namespace scenecamtest;
using zorvik::core::vector3df;

constexpr float kPi = 3.14159265f;
// Radians per degree: multiply to get radians, divide to get degrees. The node's field of view and
// m_fTiltRoll are in radians, the tables of this file in degrees.
constexpr float kDeg = kPi / 180.f;
// Speed widening, boost shake and tilt roll work in this state and stay at zero in kStateStart,
// which the tests use as the counter-case.
constexpr int kStateRace = 42;
constexpr int kStateStart = 41;

// The camera reaches the car through hooks and links whose lambdas capture the fixture. A test can
// therefore change orientation, calibration or carPresent at any time and the next call sees the
// new value, without installing anything again.
class ChaseCameraTest : public CameraGameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CameraGameFixture::SetUp());
        // Starts from empty hooks, so nothing that another test installed, such as a control type,
        // reaches this one.
        GetCarRaceHooks() = CarRaceHooks();
        GetCarRaceHooks().orientation = [this] { return orientation; };
        GetCarRaceHooks().optionNumber = [this](const char*) { return calibration; };
        car = cartest::MakeCar(LogicCar::kModeAI);
        root = new zorvik::scene::CEmptySceneNode();
        car->SetRootNode(root);
        root->drop();
        CameraCarLinks& links = GetCameraCarLinks();
        links.car = [this](int32_t index, bool traffic) -> LogicCar* {
            // Answers for index 0 as a non-traffic car while carPresent is set. Every other
            // request gets null, which is how the tests take the followed car away.
            return index == 0 && !traffic && carPresent ? car.get() : nullptr;
        };
        links.setPlayerCarVisible = [this](bool visible) { shown.push_back(visible); };
        ASSERT_NO_FATAL_FAILURE(enter(kStateRace));
        scene = makeScene();
        camera = scene->GetCamera(0);
        camera->Setup(3, 3, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        scene->SetActiveCamera(0);
        node = camera->GetCameraNode();
        ASSERT_NE(node, nullptr);
        // Drops visibility calls recorded while the camera was set up, so a test compares just the
        // calls it causes itself.
        shown.clear();
        // A fixed seed, set after Setup so that draws made there cannot shift the sequence. The
        // speed shake test runs its own generator from the same number and has to stay in step
        // with it.
        SeedCameraRandom(1234u);
        m_savedFrameDelta = g_nFrameDelta;
    }
    void TearDown() override {
        g_nFrameDelta = m_savedFrameDelta;
        // The hooks hold lambdas that point into this fixture, so they are emptied before the
        // fixture goes away.
        GetCarRaceHooks() = CarRaceHooks();
        car.reset();
        // The accelerometer outlives the test object, so the tilt left by a test is set back to
        // zero for the next one.
        if (Accelerometer* accelerometer = Accelerometer::FindInstance()) accelerometer->Update(0.f, 0.f, 0.f);
        CameraGameFixture::TearDown();
    }

    // The car at a place and heading, its node placed as the race places it, at a speed.
    void place(const vector3df& position, float yaw, float kmh = 0.f) {
        car->Place(position, yaw);
        car->SetSpeed(kmh);
        car->m_bSnapNode = true;
        car->PlaceNode();
    }
    vector3df forward() const { return car->ToWorld(vector3df(0.f, 0.f, 1.f)); }
    vector3df right() const { return car->ToWorld(vector3df(1.f, 0.f, 0.f)); }
    // Calls UpdateChase directly, so each count is exactly one chase step of dt milliseconds, and
    // the mode handling of Update stays out of the result.
    void frames(int count, int32_t dt = 33) {
        for (int i = 0; i < count; ++i) camera->UpdateChase(dt);
    }
    float fovDegrees() const { return node->getFOV() / kDeg; }

    std::unique_ptr<cartest::TestCar> car;
    zorvik::scene::ISceneNode* root = nullptr;
    Scene* scene = nullptr;
    SceneCamera* camera = nullptr;
    zorvik::scene::ICameraSceneNode* node = nullptr;
    std::vector<bool> shown;
    bool carPresent = true;
    int orientation = 4;
    double calibration = 0.0;

private:
    int32_t m_savedFrameDelta = 0;
};

TEST_F(ChaseCameraTest, SitsBehindTheCarAndLooksAheadOfItAtEveryHeading) {
    for (const float yaw : {0.f, kPi / 2.f, kPi, 4.f, 5.5f}) {
        // Asks for a snap, which the single frame below uses up. Without it the camera would still
        // carry its state from the previous heading. At yaw 0 the camera belongs at (1000, 250,
        // -2480) and the target at (1000, 180, -1695).
        camera->Reset();
        const vector3df at(1000.f, 50.f, -2000.f);
        place(at, yaw);
        frames(1);
        // View 3: camera offset (0, 200, -480), target offset (0, 130, 305) in the car's frame.
        const vector3df expectedCamera = at + vector3df(0.f, 200.f, 0.f) - forward() * 480.f;
        const vector3df expectedTarget = at + vector3df(0.f, 130.f, 0.f) + forward() * 305.f;
        const vector3df c = node->getPosition();
        const vector3df t = node->getTarget();
        EXPECT_NEAR(c.X, expectedCamera.X, 0.5f) << yaw;
        EXPECT_NEAR(c.Y, expectedCamera.Y, 0.5f) << yaw;
        EXPECT_NEAR(c.Z, expectedCamera.Z, 0.5f) << yaw;
        EXPECT_NEAR(t.X, expectedTarget.X, 0.5f) << yaw;
        EXPECT_NEAR(t.Y, expectedTarget.Y, 0.5f) << yaw;
        EXPECT_NEAR(t.Z, expectedTarget.Z, 0.5f) << yaw;
        EXPECT_NEAR(node->getUpVector().Y, 1.f, 1e-4f) << yaw;
        EXPECT_NEAR(fovDegrees(), 60.f, 1e-3f);
        EXPECT_FALSE(camera->m_bSnap);
    }
}

TEST_F(ChaseCameraTest, WithoutTheFollowedCarTheFrameIsSkipped) {
    place(vector3df(0.f, 0.f, 0.f), 0.f, 100.f);
    frames(1);
    const vector3df before = node->getPosition();
    const uint32_t seed = GetCameraRandomSeed();
    place(vector3df(5000.f, 0.f, 5000.f), 1.f, 100.f);
    carPresent = false;
    frames(3);
    EXPECT_EQ(node->getPosition(), before);
    // Random values are drawn even at 100 km/h, where the shake amplitude is 0, so an unchanged
    // seed after three frames shows that the skipped frame ends before the shake and not merely
    // that nothing moved.
    EXPECT_EQ(GetCameraRandomSeed(), seed);
    // A traffic car of that index is another car.
    carPresent = true;
    // The link returns null for a traffic request, so the camera has no car again although
    // carPresent is true.
    camera->m_bFollowsTraffic = true;
    frames(1);
    EXPECT_EQ(node->getPosition(), before);
}

TEST_F(ChaseCameraTest, SpeedWidensTheFieldOfViewAtMostAQuarterDegreePerFrame) {
    struct Case {
        int state;
        float kmh;
        float widening;
    };
    // Between 160 and 400 km/h the widening rises linearly from 0 to 35 degrees and is capped
    // there: 300 km/h gives (300 - 160) / 240 x 35 = 20.4167.
    const Case cases[] = {
        {kStateRace, 100.f, 0.f},      {kStateRace, 160.f, 0.f},  {kStateRace, 300.f, 20.416666f},
        {kStateRace, 400.f, 35.f},     {kStateRace, 520.f, 35.f}, {kStateStart, 400.f, 0.f},
    };
    for (const Case& c : cases) {
        enter(c.state);
        // Brings the widening back to 0. Left over from the previous speed, it would break the
        // check of the first step.
        camera->Reset();
        place(vector3df(0.f, 0.f, 0.f), 0.f, c.kmh);
        frames(1);
        EXPECT_NEAR(camera->m_fSpeedWidening, std::min(c.widening, 0.25f), 1e-4f) << c.kmh;
        // With the frame above this makes 200 steps of at most 0.25 degrees. The full 35 degrees
        // need 140 of them, so each case has settled.
        frames(199);
        EXPECT_NEAR(camera->m_fSpeedWidening, c.widening, 1e-3f) << c.kmh << " in state " << c.state;
        EXPECT_NEAR(fovDegrees(), 60.f + c.widening, 1e-2f) << c.kmh;
    }
}

TEST_F(ChaseCameraTest, BoostShakeGrowsWithSpeedFromTheStartToTheEndAmplitudes) {
    struct Case {
        float kmh;
        int level;
        int32_t timerMs;
        bool boostFlag;
        bool boostView;
        vector3df shake;
    };
    // The y amplitude grows with speed up to 550 km/h and stays there: at level 1, 325 km/h is
    // halfway from 100 and gives 1.75. At level 2 the timer counts too: going from 1500 to 750 ms
    // takes x from 0.65 to 0.475 and y from 0 to 2. Level 7 behaves like level 0. The flag or the
    // boost view alone is enough; with neither, the result is zero.
    const Case cases[] = {
        {100.f, 0, 0, true, false, {0.f, 0.f, 0.f}},
        {550.f, 0, 0, true, false, {0.1f, 2.5f, 0.f}},
        {600.f, 0, 0, false, true, {0.1f, 2.5f, 0.f}},
        {325.f, 1, 0, true, false, {0.1f, 1.75f, 0.f}},
        {550.f, 2, 1500, true, false, {0.65f, 0.f, 0.f}},
        {550.f, 2, 750, true, false, {0.475f, 2.f, 0.f}},
        {550.f, 7, 0, true, false, {0.1f, 2.5f, 0.f}},
        {550.f, 0, 0, false, false, {0.f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        place(vector3df(0.f, 0.f, 0.f), 0.f, c.kmh);
        car->m_boostLevel = c.level;
        car->m_boostMs = c.timerMs;
        car->m_flagWord = c.boostFlag ? DrivingModel::kFlagSpeedBoost : 0u;
        car->m_bBoostCamera = c.boostView;
        // Called without a frame: it returns amplitudes, not random displacements, so the values
        // can be compared directly.
        const vector3df shake = camera->GetBoostShake();
        EXPECT_NEAR(shake.X, c.shake.X, 1e-4f) << c.kmh << " level " << c.level;
        EXPECT_NEAR(shake.Y, c.shake.Y, 1e-4f) << c.kmh << " level " << c.level;
        EXPECT_NEAR(shake.Z, c.shake.Z, 1e-4f) << c.kmh << " level " << c.level;
    }
    // None while the race starts.
    enter(kStateStart);
    place(vector3df(0.f, 0.f, 0.f), 0.f, 550.f);
    car->m_flagWord = DrivingModel::kFlagSpeedBoost;
    EXPECT_EQ(camera->GetBoostShake(), vector3df(0.f, 0.f, 0.f));
}

TEST_F(ChaseCameraTest, TheTimedBoostViewCountsDownAndMovesTheCameraBack) {
    place(vector3df(0.f, 0.f, 0.f), 0.f, 50.f);
    frames(1);
    // The distance is signed along the car's heading, so it is negative behind the car and moving
    // back makes it smaller.
    const float rest = (node->getPosition() - car->m_position).dotProduct(forward());
    car->m_bBoostCamera = true;
    car->m_boostCameraMs = 90;
    car->m_boostLevel = 1;
    // Two frames of 40 ms take the timer from 90 to 10. The third passes zero and clears the flag,
    // yet the offset still takes its step in that frame, from -15 to -22.5.
    frames(2, 40);
    EXPECT_TRUE(car->m_bBoostCamera);
    EXPECT_EQ(car->m_boostCameraMs, 10);
    // Level 1's offset (0, 10, -25), 7.5 per frame.
    EXPECT_EQ(camera->m_boostOffset, vector3df(0.f, 10.f, -15.f));
    frames(1, 40);
    EXPECT_FALSE(car->m_bBoostCamera);
    EXPECT_EQ(camera->m_boostOffset, vector3df(0.f, 10.f, -22.5f));
    const float boosted = (node->getPosition() - car->m_position).dotProduct(forward());
    EXPECT_LT(boosted, rest - 20.f);
    // At 7.5 per frame, the way back from -22.5 takes three frames, so four are enough to reach
    // zero on each axis.
    frames(4, 40);
    EXPECT_EQ(camera->m_boostOffset, vector3df(0.f, 0.f, 0.f));
}

TEST_F(ChaseCameraTest, TheSpeedShakeTakesANewRandomValueEverySecondFrame) {
    // The reset starts the shake timer again: the next frame draws.
    camera->Reset();
    place(vector3df(0.f, 0.f, 0.f), 0.f, 400.f);
    Lcg lcg{1234u};
    vector3df expected(0.f, 0.f, 0.f);
    for (int frame = 1; frame <= 8; ++frame) {
        if (frame % 2 == 1) {
            // One draw takes three values in the order x, y, z. The y value is drawn although its
            // amplitude is 0; leaving it out would put all later values out of step. The
            // declarators are evaluated from left to right, so the order is fixed.
            const float x = lcg.next(), y = lcg.next(), z = lcg.next();
            // At 400 km/h the full amplitude (9, 0, 6); the value shows on the next frame.
            frames(1);
            EXPECT_EQ(GetCameraRandomSeed(), lcg.seed) << frame;
            EXPECT_NEAR(camera->m_shake.X, expected.X, 1e-5f) << "unchanged on the drawing frame " << frame;
            EXPECT_NEAR(camera->m_shake.Z, expected.Z, 1e-5f) << "unchanged on the drawing frame " << frame;
            // 2r - 1 spreads a value from 0..1 over -1..1, so 0.75 for x gives 9 x 0.5 = 4.5. It
            // is kept for the next, even frame and for the drawing frame after that.
            expected = vector3df(9.f * (2.f * x - 1.f), 0.f * (2.f * y - 1.f), 6.f * (2.f * z - 1.f));
        } else {
            frames(1);
            EXPECT_EQ(GetCameraRandomSeed(), lcg.seed) << frame;
            EXPECT_NEAR(camera->m_shake.X, expected.X, 1e-5f) << frame;
            EXPECT_NEAR(camera->m_shake.Z, expected.Z, 1e-5f) << frame;
        }
    }
    EXPECT_NE(camera->m_shake, vector3df(0.f, 0.f, 0.f));
    // Below 300 km/h the draws go on with amplitude 0.
    camera->Reset();
    place(vector3df(0.f, 0.f, 0.f), 0.f, 250.f);
    frames(4);
    // Frames 1 and 3 of the four draw, three values each. The generator goes on from where the
    // loop above left it, so the two seeds match only if no draw was lost before.
    for (int i = 0; i < 6; ++i) lcg.next();
    EXPECT_EQ(GetCameraRandomSeed(), lcg.seed);
    EXPECT_EQ(camera->m_shake, vector3df(0.f, 0.f, 0.f));
}

TEST_F(ChaseCameraTest, SpringImpulsesMoveOnlyTheViewsWithSprings) {
    struct Case {
        int view;
        bool springs;
    };
    const Case cases[] = {{3, true}, {4, true}, {32, true}, {0, false}, {5, false}, {10, false}, {27, false}};
    for (const Case& c : cases) {
        // Set before Reset, so that the reference frame and the frame with the impulses both start
        // from a fresh follow in the same view.
        camera->m_nViewMode = c.view;
        camera->Reset();
        place(vector3df(300.f, 0.f, 700.f), 1.2f);
        frames(1);
        const vector3df still = node->getPosition();
        const vector3df stillTarget = node->getTarget();
        // The second reset repeats the starting state of the first frame, which leaves the
        // impulses as the one difference between the two positions. That is why views without
        // springs can be compared for exact equality.
        camera->Reset();
        camera->m_springs[SceneCamera::kSpringDistance].velocity += 80.f;
        // The sideways impulse is scaled by the camera's own factor, while distance and height
        // take their values as they are.
        camera->m_springs[SceneCamera::kSpringLateral].velocity -= 40.f * camera->m_impulseFactors[0];
        camera->m_springs[SceneCamera::kSpringHeight].velocity = 30.f;
        frames(1);
        const float moved = (node->getPosition() - still).getLength();
        if (c.springs) {
            EXPECT_GT(moved, 1.f) << "view " << c.view;
            EXPECT_NE(node->getTarget(), stillTarget) << "view " << c.view;
        } else {
            EXPECT_EQ(node->getPosition(), still) << "view " << c.view;
            EXPECT_EQ(node->getTarget(), stillTarget) << "view " << c.view;
        }
    }
}

TEST_F(ChaseCameraTest, ASpringStepFollowsTheDampedOscillatorWithinItsLimits) {
    place(vector3df(0.f, 0.f, 0.f), 0.f);
    // A distance spring pushed beyond its speed limit (100) is stepped from the limit.
    camera->m_springs[SceneCamera::kSpringDistance].velocity = 400.f;
    frames(1, 10);
    const CameraSpring& s = camera->m_springs[SceneCamera::kSpringDistance];
    // x'' = -(90 / 2.2) x - (12 / 2.2) x' from (0, 100) over 0.01 s.
    const double k = 90.0 / 2.2, c = 12.0 / 2.2, h = 0.01;
    double x = 0.0, v = 100.0;
    const auto a = [&](double px, double pv) { return -k * px - c * pv; };
    const double k1x = v, k1v = a(x, v);
    const double k2x = v + h / 2 * k1v, k2v = a(x + h / 2 * k1x, v + h / 2 * k1v);
    const double k3x = v + h / 2 * k2v, k3v = a(x + h / 2 * k2x, v + h / 2 * k2v);
    const double k4x = v + h * k3v, k4v = a(x + h * k3x, v + h * k3v);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    EXPECT_NEAR(s.position, x, 1e-4);
    EXPECT_NEAR(s.velocity, v, 1e-3);
    // A height spring far out is used at its upper limit (35).
    camera->ResetFollow(0);
    camera->m_springs[SceneCamera::kSpringHeight].position = 500.f;
    // One millisecond barely pulls the spring back from 500, so it is still far beyond 35 when the
    // camera height is taken.
    frames(1, 1);
    EXPECT_NEAR(node->getPosition().Y - car->m_position.Y, 200.f + 35.f, 0.01f);
}

TEST_F(ChaseCameraTest, ViewSixHidesThePlayerCarOnlyWhenItsTransitionEnds) {
    place(vector3df(0.f, 0.f, 0.f), 0.f, 80.f);
    // Both the global delta and the argument of frames are 250 ms, so four frames cover the 1000
    // ms transition whichever of the two a step reads.
    g_nFrameDelta = 250;
    camera->m_transitionStart = sCameraPresets[3];
    camera->m_nTransitionDuration = 1000;
    camera->m_nTransitionElapsed = 0;
    camera->m_bTransitionCounting = true;
    camera->m_bTransitionFastTarget = false;
    // SetViewMode leaves the running transition alone and reports nothing yet, since the camera is
    // still on its way into the car.
    camera->SetViewMode(6);
    EXPECT_TRUE(shown.empty());
    frames(4, 250);
    EXPECT_TRUE(shown.empty()) << "the transition ran to its end during these frames";
    EXPECT_EQ(camera->m_nTransitionDuration, -1);
    EXPECT_EQ(camera->m_nTransitionElapsed, -1);
    // The fourth frame finishes the transition but does not hide the car. The frame after it finds
    // no transition running and does so, so the car disappears one frame after the end.
    frames(1, 250);
    EXPECT_EQ(shown, std::vector<bool>{false});
    frames(2, 250);
    EXPECT_EQ(shown, std::vector<bool>{false}) << "hidden once";
    // A view with the car shows it at once.
    camera->SetViewMode(3);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(ChaseCameraTest, ATransitionEasesTheViewAndItsTargetFourTimesFasterWhenAsked) {
    place(vector3df(0.f, 0.f, 0.f), 0.f);
    // A zero delta holds the elapsed time at 500 of 1000, so both frames below look at the same
    // point of the transition.
    g_nFrameDelta = 0;
    camera->m_nViewMode = 3;
    camera->m_transitionStart = sCameraPresets[5];
    camera->m_nTransitionDuration = 1000;
    camera->m_nTransitionElapsed = 500;
    camera->m_bTransitionCounting = true;
    frames(1, 0);
    // Halfway the ease-out has covered three quarters: 40 + 0.75 x 20.
    EXPECT_NEAR(fovDegrees(), 55.f, 1e-3f);
    // Camera offset z from -440 to -480, target y from 20 to 130.
    EXPECT_NEAR((node->getPosition() - car->m_position).dotProduct(forward()), -470.f, 0.05f);
    EXPECT_NEAR(node->getTarget().Y, 20.f + 0.75f * 110.f, 0.05f);
    // At four times the pace, half the time counts as 2, is limited to 1, and the target is at its
    // end height of 130. The field of view keeps the normal pace and stays at 55.
    camera->m_bTransitionFastTarget = true;
    frames(1, 0);
    EXPECT_NEAR(node->getTarget().Y, 130.f, 0.05f);
    EXPECT_NEAR(fovDegrees(), 55.f, 1e-3f);
}

TEST_F(ChaseCameraTest, FollowResetSetsTheSpringsAndThePlayerCarsVisibility) {
    struct Case {
        int view;
        int kind;
        bool sharedView;
        bool visible;
    };
    // The car is hidden in one combination: view 6, follow kind 0 and no shared view. Changing any
    // one of the three shows it.
    const Case cases[] = {{3, 0, false, true}, {6, 0, false, false}, {6, 1, false, true},
                          {6, 2, false, true}, {6, 0, true, true}};
    for (const Case& c : cases) {
        shown.clear();
        camera->m_nViewMode = c.view;
        game->m_bSharedView = c.sharedView;
        // Gives the reset something to clear; the zero checks after the loop would otherwise pass
        // on springs that were never touched.
        camera->m_springs[1].position = 7.f;
        camera->ResetFollow(c.kind);
        EXPECT_EQ(camera->m_nFollowKind, c.kind);
        EXPECT_EQ(shown, std::vector<bool>{c.visible}) << "view " << c.view << " kind " << c.kind;
    }
    game->m_bSharedView = false;
    // Columns are stiffness, mass, damping, speed limit, upper limit and lower limit; rows are the
    // springs by index. Row 0 holds the numbers used by the oscillator test above.
    const float expected[3][6] = {{90.f, 2.2f, 12.f, 100.f, 30.f, 60.f},
                                  {50.f, 1.3f, 10.f, 600.f, 100.f, 100.f},
                                  {100.f, 2.f, 12.f, 2000.f, 35.f, 2000.f}};
    for (int i = 0; i < 3; ++i) {
        const CameraSpring& s = camera->m_springs[i];
        EXPECT_EQ(s.position, 0.f);
        EXPECT_EQ(s.velocity, 0.f);
        EXPECT_EQ((std::vector<float>{s.stiffness, s.mass, s.damping, s.speedLimit, s.upperLimit, s.lowerLimit}),
                  (std::vector<float>(expected[i], expected[i] + 6)))
            << "spring " << i;
    }
}

TEST_F(ChaseCameraTest, TiltingTheDeviceRollsTheCameraPastATwoDegreeDeadZone) {
    struct Case {
        const char* what;
        int state;
        float tiltDegrees;
        int orientation;
        bool sharedView;
        double calibration;
        float rollDegrees;
    };
    // The roll is half of what exceeds the dead zone, measured from the calibration angle and
    // capped at 30: 10 degrees give (10 - 2) / 2 = 4, and calibrated to -6 they give (16 - 2) / 2
    // = 7. At 80 degrees the 39 are cut to 30. Orientation 3 turns the sign around.
    const Case cases[] = {
        {"1 degree", kStateRace, 1.f, 4, false, 0.0, 0.f},
        {"10 degrees", kStateRace, 10.f, 4, false, 0.0, 4.f},
        {"-10 degrees", kStateRace, -10.f, 4, false, 0.0, -4.f},
        {"far over", kStateRace, 80.f, 4, false, 0.0, 30.f},
        {"screen orientation 3", kStateRace, 10.f, 3, false, 0.0, -4.f},
        {"calibrated to 10", kStateRace, 10.f, 4, false, 10.0, 0.f},
        {"calibrated to -6", kStateRace, 10.f, 4, false, -6.0, 7.f},
        {"shared view", kStateRace, 10.f, 4, true, 0.0, 0.f},
        {"race start", kStateStart, 10.f, 4, false, 0.0, 0.f},
    };
    Accelerometer* accelerometer = game->GetAccelerometer();
    ASSERT_NE(accelerometer, nullptr);
    for (const Case& c : cases) {
        enter(c.state);
        orientation = c.orientation;
        calibration = c.calibration;
        game->m_bSharedView = c.sharedView;
        camera->m_fTiltRoll = 0.f;
        const float a = c.tiltDegrees * kDeg;
        accelerometer->Update(std::cos(a), std::sin(a), 0.f);
        // Sets the filtered value to the reading itself, so the filter adds no lag and the first
        // step already sees the full tilt.
        camera->m_filteredAcceleration = vector3df(std::cos(a), std::sin(a), 0.f);
        camera->UpdateTiltRoll(33);
        // Every roll in the table that is not zero is at least 3 degrees away after one step's
        // limit would be exceeded, so the first call moves by the full 40 x 0.033 = 1.32 degrees.
        if (c.rollDegrees != 0.f) {
            // 40 degrees per second at most.
            EXPECT_NEAR(std::fabs(camera->m_fTiltRoll) / kDeg, 1.32f, 1e-3f) << c.what;
        }
        // A thousand steps are 33 seconds, far more than the 30 degree cap needs at that rate, so
        // what remains is the settled roll.
        for (int i = 0; i < 1000; ++i) camera->UpdateTiltRoll(33);
        EXPECT_NEAR(camera->m_fTiltRoll / kDeg, c.rollDegrees, 0.05f) << c.what;
    }
    game->m_bSharedView = false;
}

TEST_F(ChaseCameraTest, TheTiltRollLeansTheUpVectorForTiltControls) {
    place(vector3df(0.f, 0.f, 0.f), 0.f);
    camera->m_fTiltRoll = 0.1f;
    frames(1);
    // The up vector uses -2r and 1 - 2r x r for a roll of r radians: 0.1 gives -0.2 and 0.98. The
    // sine of 0.2 is 0.1987 and would fall outside the tolerance.
    EXPECT_NEAR(node->getUpVector().X, -0.2f, 1e-4f);
    EXPECT_NEAR(node->getUpVector().Y, 1.f - 0.02f, 1e-4f);
    // Touch control types (2 and above) keep the up vector.
    GetCarRaceHooks().controlType = [] { return 2; };
    frames(1);
    EXPECT_NEAR(node->getUpVector().X, 0.f, 1e-5f);
    // The view's roll turns it: view 16 rolls 20 degrees.
    camera->m_nViewMode = 16;
    frames(1);
    EXPECT_NEAR(node->getUpVector().X, -std::sin(20.f * kDeg), 1e-4f);
    EXPECT_NEAR(camera->m_fRoll, 20.f, 1e-5f);
}

} // namespace

} // namespace chase_camera_test
