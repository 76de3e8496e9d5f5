// The crash view of a scene camera over a car of the test data on a straight centre route: where
// the camera stands and looks, two views in a row drawing different places, a car driving against
// its line framed from the mirrored side, and a duration of 0 giving the end values without a
// blend.
#include "game/race/CarTestSupport.h"
#include "game/track/CollisionWorldSupport.h"
#include "game/track/SceneCameraSupport.h"

#include "race/LogicCar.h"
#include "track/NavLineManager.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace crash_view_test {

namespace {

using namespace scenecamtest;
using zorvik::core::vector3df;

constexpr float kPi = 3.14159265f;

class CrashView : public CameraGameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CameraGameFixture::SetUp());
        NavLineManager* lines = NavLineManager::ManageInstance();
        zorvik::scene::ISceneNode* route = worldscene::group("root");
        worldscene::addLine(route, "CENTER_ROUTE", {{0, 0, 0}, {0, 0, 20000}, {4000, 0, 20000}, {4000, 0, 0}});
        ASSERT_TRUE(lines->Load(route));
        lines->BuildLines(nullptr);
        route->drop();
        car = cartest::MakeCar(LogicCar::kModeAI);
        root = new zorvik::scene::CEmptySceneNode();
        car->SetRootNode(root);
        root->drop();
        GetCameraCarLinks().car = [this](int32_t index, bool traffic) -> LogicCar* {
            return index == 0 && !traffic ? car.get() : nullptr;
        };
        ASSERT_NO_FATAL_FAILURE(enter(44));
        scene = makeScene();
        camera = scene->GetCamera(0);
        camera->Setup(3, 3, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        scene->SetActiveCamera(0);
    }
    void TearDown() override {
        car.reset();
        NavLineManager::ManageInstance(true);
        CameraGameFixture::TearDown();
    }
    // The car on the first segment (along +z) at a heading.
    void place(float yaw) {
        car->Place(vector3df(0.f, 0.f, 5000.f), yaw);
        car->m_navLine = NavLineManager::kCentreRoute;
        car->m_navPoint = 0;
        car->m_bSnapNode = true;
        car->PlaceNode();
        root->updateAbsolutePosition();
    }
    // The camera position of a view whose draws came from the seed, over the view's basis (the
    // lane's direction and the up vector it keeps).
    vector3df expectedPosition(uint32_t seed, float s, const vector3df& p) const {
        Lcg r{seed};
        const float distance = -(r.next() * 5.f + 10.f) * 100.f;
        const float orbit = r.next() * 135.f * s * kPi / 180.f;
        const float height = (2.f * r.next() + 1.f) * 100.f;
        const CrashViewState& v = camera->m_crashView;
        const vector3df e = p + v.up * height + v.forward * distance;
        const float dx = e.X - p.X, dz = e.Z - p.Z;
        return {dx * std::cos(orbit) - dz * std::sin(orbit) + p.X, e.Y, dx * std::sin(orbit) + dz * std::cos(orbit) + p.Z};
    }
    // The view's basis: unit vectors, the side one level, up pointing up.
    void expectBasis(float s) const {
        const CrashViewState& v = camera->m_crashView;
        EXPECT_NEAR(v.forward.getLength(), 1.f, 1e-4f);
        EXPECT_NEAR(v.right.Y, 0.f, 1e-6f);
        EXPECT_GE(v.up.Y, 0.f);
        // The side vector is s x (F.z, 0, -F.x).
        EXPECT_NEAR(v.right.X, s * v.forward.Z / std::hypot(v.forward.X, v.forward.Z), 1e-4f);
        EXPECT_NEAR(v.right.Z, -s * v.forward.X / std::hypot(v.forward.X, v.forward.Z), 1e-4f);
    }

    std::unique_ptr<cartest::TestCar> car;
    zorvik::scene::ISceneNode* root = nullptr;
    Scene* scene = nullptr;
    SceneCamera* camera = nullptr;
};

TEST_F(CrashView, WithoutABlendTheCameraStandsBesideAndAboveTheCarAndLooksAtIt) {
    place(0.f);
    SeedCrashViewRandom(77u);
    camera->StartCrashView(0, 0, false, -1);
    EXPECT_EQ(camera->m_nFollowKind, 1);
    camera->Update(33);
    expectBasis(1.f);
    const vector3df p = root->getAbsolutePosition();
    const vector3df e = camera->GetCameraNode()->getPosition();
    const vector3df expected = expectedPosition(77u, 1.f, p);
    EXPECT_NEAR(e.X, expected.X, 0.05f);
    EXPECT_NEAR(e.Y, expected.Y, 0.05f);
    EXPECT_NEAR(e.Z, expected.Z, 0.05f);
    EXPECT_EQ(camera->GetCameraNode()->getTarget(), p);
    EXPECT_NEAR(camera->GetCameraNode()->getFOV(), 20.f * kPi / 180.f, 1e-5f);
    // The fifth draw is the roll.
    Lcg r{77u};
    for (int i = 0; i < 4; ++i) r.next();
    EXPECT_NEAR(camera->m_fRoll, r.next() * 40.f - 20.f, 1e-4f);
    // No blend runs with a duration of 0; five draws were made.
    EXPECT_EQ(camera->m_crashView.blendDuration, 0);
    Lcg five{77u};
    for (int i = 0; i < 5; ++i) five.next();
    EXPECT_EQ(GetCrashViewRandomSeed(), five.seed);
}

TEST_F(CrashView, TwoViewsInARowStandApartAndAgainstTheLineTheOrbitIsMirrored) {
    place(0.f);
    SeedCrashViewRandom(5u);
    camera->StartCrashView(0, 0, false, -1);
    camera->Update(33);
    const vector3df first = camera->GetCameraNode()->getPosition();
    camera->StartCrashView(0, 0, false, -1);
    camera->Update(33);
    const vector3df second = camera->GetCameraNode()->getPosition();
    EXPECT_GT((first - second).getLength(), 1.f);

    // The same draws for a car driving against its line: the orbit turns the other way.
    const float forwardOrbit = camera->m_crashView.pairs[1][0];
    place(kPi);
    SeedCrashViewRandom(5u);
    camera->StartCrashView(0, 0, false, -1);
    camera->Update(33);
    EXPECT_GE(camera->m_crashView.pairs[1][0], -135.f);
    EXPECT_LE(camera->m_crashView.pairs[1][0], 0.f);
    Lcg r{5u};
    r.next();
    EXPECT_NEAR(camera->m_crashView.pairs[1][0], -r.next() * 135.f, 1e-3f);
    EXPECT_GE(forwardOrbit, 0.f);
    // The side vector is mirrored too.
    expectBasis(-1.f);
}

TEST_F(CrashView, ABlendStartsFromTheViewTheCameraShowedAndEndsAtTheCrashView) {
    place(0.f);
    camera->GetCameraNode()->setPosition(vector3df(0.f, 500.f, 3000.f));
    camera->GetCameraNode()->setTarget(vector3df(0.f, 0.f, 5000.f));
    camera->GetCameraNode()->updateAbsolutePosition();
    const int32_t saved = g_nFrameDelta;
    g_nFrameDelta = 100;
    SeedCrashViewRandom(9u);
    camera->StartCrashView(0, 1000, false, -1);
    camera->UpdateCrashView(0);
    // At the blend's start the camera is where it was.
    const vector3df start = camera->GetCameraNode()->getPosition();
    EXPECT_NEAR(start.Y, 500.f, 0.01f);
    EXPECT_NEAR(start.Z, 3000.f, 0.01f);
    for (int i = 0; i < 12; ++i) camera->Update(100);
    EXPECT_EQ(camera->m_crashView.blendDuration, -1);
    EXPECT_EQ(camera->m_crashView.blendElapsed, -1);
    const vector3df expected = expectedPosition(9u, 1.f, root->getAbsolutePosition());
    EXPECT_NEAR(camera->GetCameraNode()->getPosition().Y, expected.Y, 0.05f);
    EXPECT_NEAR(camera->GetCameraNode()->getPosition().Z, expected.Z, 0.05f);
    g_nFrameDelta = saved;
}

} // namespace

} // namespace crash_view_test
