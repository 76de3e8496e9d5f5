// A generated race car's effects drawn for real on OpenGL ES 2.0 (Mesa, headless): driving with
// its rear wheels sliding it leaves skid ribbons whose read-back darkness follows the alpha table,
// its rank badge shows the track's image of its position, and its projected shadow darkens the
// floor under it.
#include "game/race/RaceCarGLSupport.h"

#include "race/RaceCarRaceHooks.h"
#include "render/CarProjectedShadowNode.h"
#include "render/ReflectionPlaneNode.h"
#include "render/TintedMeshSceneNode.h"
#include "render/GameRenderValues.h"
#include "render/SceneUtilities.h"
#include "render/Trail.h"
#include "track/TrackScene.h"
#include "TextureGenerator.h"

#include "scene/CCameraSceneNode.h"

#include <algorithm>
#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_effects_gl_test {

using namespace gles2test;
using namespace racecartest;
using zorvik::core::vector3df;

constexpr int kWidth = 64;
constexpr int kHeight = 64;
constexpr u8 kFloor = 200;

// A plain image of one colour in the car folder.
void writeImage(const char* name, int r, int g, int b) {
    Json::Value d(Json::objectValue);
    d["width"] = 4;
    d["height"] = 4;
    Json::Value fill(Json::objectValue);
    fill["type"] = "fill";
    for (int c : {r, g, b, 255}) fill["color"].append(c);
    d["layers"].append(fill);
    std::string error;
    EXPECT_TRUE(qxtools::writeTextureImage(d, carFolder() + "/" + name, &error)) << error;
}

class RaceCarEffectsGL : public RaceCarGLFixture<kWidth, kHeight> {
protected:
    void SetUp() override {
        static const bool written = [] {
            for (const char* name : {"DefaultEffects", "CustomEffects"})
                qxtest::writeFileBytes(carFolder() + "/" + name + ".bdae", scenetest::compileContentEffects(name));
            writeImage("QxWhite.tga", 255, 255, 255);
            writeImage("QxRankRed.tga", 255, 0, 0);
            writeImage("QxRankGreen.tga", 0, 255, 0);
            return true;
        }();
        (void)written;
        ASSERT_NO_FATAL_FAILURE(RaceCarGLFixture::SetUp());
        inRace(42);
        Track = std::make_unique<TrackScene>(-1);
        RaceCarRaceHooks& race = GetRaceCarRaceHooks();
        race.activeCameraIndex = [] { return 0; };
        race.pauseLook = [] { return false; };
        race.raceCar = [this](int i) -> RaceCar* { return i == 0 ? First : nullptr; };
        race.rankImage = [this](int position) -> video::ITexture* {
            return position == 2 ? Red.get() : position == 3 ? Green.get() : nullptr;
        };
        Red = Driver->getTextureManager()->getTexture("QxRankRed.tga");
        Green = Driver->getTextureManager()->getTexture("QxRankGreen.tga");
    }
    void TearDown() override {
        Cars.clear();
        Track.reset();
        Red = Green = nullptr;
        GetRaceCarRaceHooks() = RaceCarRaceHooks();
        RaceCarGLFixture::TearDown();
    }
    RaceCar& Car(int carId, int slot) {
        const int mode = slot == 0 ? 0 : 1;
        Cars.push_back(std::make_unique<RaceCar>(carId, Track.get(), slot, slot == 0, mode, slot != 0, mode != 1,
                                                 nullptr, -1, nullptr, nullptr));
        RaceCar& car = *Cars.back();
        if (slot == 0) First = &car;
        if (car.m_pRootNode && !car.m_pRootNode->getParent()) Smgr->Root->addChild(car.m_pRootNode);
        return car;
    }
    scene::CCameraSceneNode* Look(const vector3df& from, const vector3df& to) {
        auto* camera = new scene::CCameraSceneNode(-1, from, to);
        camera->setAspectRatio(static_cast<f32>(kWidth) / kHeight);
        camera->setNearValue(10.f);
        camera->setFarValue(20000.f);
        Smgr->Root->addChild(camera);
        camera->drop();
        Smgr->setActiveCamera(camera);
        return camera;
    }
    // One frame of the game scene manager (its trail slots included).
    void Draw() {
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(kFloor, kFloor, kFloor, 255));
        Smgr->drawAll(nullptr, false, false, true);
        Driver->endScene();
    }
    // The pixel a world point lands on (y from the top).
    Pixel At(scene::CCameraSceneNode* camera, const vector3df& p) {
        camera->updateAbsolutePosition();
        camera->render(nullptr);
        const core::matrix4 m = camera->getProjectionMatrix() * camera->getViewMatrix();
        const float* M = m.pointer();
        const float x = M[0] * p.X + M[4] * p.Y + M[8] * p.Z + M[12];
        const float y = M[1] * p.X + M[5] * p.Y + M[9] * p.Z + M[13];
        const float w = M[3] * p.X + M[7] * p.Y + M[11] * p.Z + M[15];
        const int px = static_cast<int>((x / w * 0.5f + 0.5f) * kWidth);
        const int py = static_cast<int>((1.f - (y / w * 0.5f + 0.5f)) * kHeight);
        return pixel(std::clamp(px, 0, kWidth - 1), std::clamp(py, 0, kHeight - 1));
    }

    std::unique_ptr<TrackScene> Track;
    std::vector<std::unique_ptr<RaceCar>> Cars;
    RaceCar* First = nullptr;
    boost::intrusive_ptr<video::ITexture> Red, Green;
};

TEST_F(RaceCarEffectsGL, SlidingWheelsLeaveRibbonsAsDarkAsTheAlphaTable) {
    auto* trails = new TrailLists(Driver);
    Smgr->setTrailLists(std::unique_ptr<ITrailLists>(trails));
    const boost::intrusive_ptr<video::ITexture> white = Driver->getTextureManager()->getTexture("QxWhite.tga");
    ASSERT_TRUE(white);
    Track->m_trailNodes[0] = trails->CreateTrail(64, white, 40, 24, 0, false);
    ASSERT_TRUE(Track->m_trailNodes[0] && Track->m_trailNodes[0]->GetMaterial());
    RaceCar& car = Car(1, 0);
    ASSERT_EQ(Track->m_trailNodes[0]->GetNodes().size(), 4u);
    car.m_lod = 2;
    const float leftX = car.m_pTrails[0]->getPosition().X, rightX = car.m_pTrails[1]->getPosition().X;
    ASSERT_GT(std::fabs(leftX - rightX), 60.f);
    // Two stretches of 20 frames, 30 units a frame along +z: first the front left wheel on ground
    // 9 (alpha 50) and the rear wheels sliding with slip 0.4 (220), then ground 4 (25) and slip
    // 0.2 (132). The front right and rear left marks stay clear (0), so each side shows one wheel.
    struct Stretch {
        int frontLeftGround;
        float rearSlip;
    } stretches[] = {{9, 0.4f}, {4, 0.2f}};
    float z = 0.f;
    for (const Stretch& s : stretches)
        for (int f = 0; f < 20; ++f) {
            car.m_wheels[0].groundType = s.frontLeftGround;
            car.m_wheels[1].groundType = 0;
            car.m_wheels[2].groundType = 11;
            car.m_wheels[3].groundType = 0;
            car.m_flagWord = DrivingModel::kFlagRearSlide;
            car.m_rearSlip = s.rearSlip;
            car.m_position = vector3df(0.f, 0.f, z);
            car.PlaceNode();
            car.UpdateEffects(33, 0);
            Smgr->animate(0.f);
            z += 30.f;
        }
    // Seen from above the middle of the path, the car far ahead out of view.
    auto* camera = Look(vector3df(0.f, 1400.f, 600.f), vector3df(0.f, 0.f, 601.f));
    camera->setUpVector(vector3df(0.f, 0.f, 1.f));
    Draw();
    EXPECT_GT(Track->m_trailNodes[0]->GetLastDrawnIndexCount(), 0u);
    auto shade = [](int alpha) { return static_cast<int>(kFloor * (1.f - alpha / 255.f) + 0.5f); };
    struct Probe {
        const char* what;
        float x, z;
        int alpha;
    } probes[] = {{"front left on ground 9", leftX, 250.f, 50}, {"rear right slipping 0.4", rightX, 250.f, 220},
                  {"front left on ground 4", leftX, 900.f, 25}, {"rear right slipping 0.2", rightX, 900.f, 132}};
    for (const Probe& p : probes) {
        const Pixel c = At(camera, vector3df(p.x, 0.f, p.z));
        EXPECT_NEAR(c[0], shade(p.alpha), 5) << p.what;
        EXPECT_NEAR(c[1], shade(p.alpha), 5) << p.what;
    }
    // Between the two lines the floor is clean.
    const Pixel between = At(camera, vector3df((leftX + rightX) * 0.5f, 0.f, 600.f));
    EXPECT_NEAR(between[0], kFloor, 2);
}

TEST_F(RaceCarEffectsGL, TheRankBadgeShowsThePositionImage) {
    Car(1, 0);
    RaceCar& ai = Car(1, 1);
    ASSERT_NE(ai.m_pNodes[RaceCar::kRank], nullptr);
    // Only the badge drawn: the body and the rest of the car out of the way.
    for (scene::ISceneNode* node : ai.m_pNodes)
        if (node && node != ai.m_pNodes[RaceCar::kRank]) node->setVisible(false);
    First->m_pRootNode->setVisible(false);
    ai.m_pNodes[RaceCar::kRank]->setVisible(true);
    ai.m_position = vector3df(0.f, 0.f, 0.f);
    ai.PlaceNode();
    Smgr->animate(0.f);
    const core::aabbox3df box = FindMeshSceneNode(ai.m_pNodes[RaceCar::kRank])->getTransformedBoundingBox();
    const vector3df centre = box.getCenter();
    // The badge faces -z: the camera behind the car, level with it.
    auto* camera = Look(centre + vector3df(0.f, 0.f, -300.f), centre);
    for (int position : {2, 3}) {
        ai.SetRacePosition(position);
        ai.UpdateRankBadge();
        Draw();
        const Pixel c = At(camera, centre);
        EXPECT_TRUE(pixelNear(c, position == 2 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255}, 8))
            << position << ": " << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    }
    // Outside the running race the badge hides.
    inRace(47);
    ai.UpdateRankBadge();
    Draw();
    EXPECT_TRUE(pixelNear(At(camera, centre), Pixel{kFloor, kFloor, kFloor, 255}, 2));
}

TEST_F(RaceCarEffectsGL, TheProjectedShadowDarkensTheFloorUnderTheCar) {
    // The frame draw's shader path (stencilled shadow), given back after.
    const int32_t driverType = GetGameRenderValues().driverType;
    GetGameRenderValues().driverType = 1;
    struct Case {
        bool shadows;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        g_deviceDetailSettings.carShadows = c.shadows ? 1 : 0;
        g_deviceDetailSettings.carReflection = 0;
        Cars.clear();
        RaceCar& car = Car(1, 0);
        EXPECT_EQ(car.m_pShadowNode != nullptr, c.shadows);
        // The body and its black shadow plane out of view so that only the floor and the shadow
        // show from above.
        car.m_BodyRootNode->setVisible(false);
        if (car.m_pNodes[RaceCar::kShadowPlane]) car.m_pNodes[RaceCar::kShadowPlane]->setVisible(false);
        car.m_position = vector3df(0.f, 0.f, 0.f);
        car.PlaceNode();
        // The floor under the car, as the collision world's floor query hands it over.
        if (auto* shadow = dynamic_cast<CarBodyProjectedShadowNode*>(car.m_pShadowNode))
            shadow->setGroundTriangle(0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f);
        auto* camera = Look(vector3df(0.f, 2500.f, 0.f), vector3df(0.f, 0.f, 1.f));
        camera->setUpVector(vector3df(0.f, 0.f, 1.f));
        Draw();
        const Pixel under = At(camera, vector3df(0.f, 0.f, 0.f));
        const Pixel far = At(camera, vector3df(900.f, 0.f, 900.f));
        // The shadow halves the floor (its colour's alpha is 0.5), once, and nowhere else.
        if (c.shadows)
            EXPECT_NEAR(under[0], kFloor / 2, 6);
        else
            EXPECT_NEAR(under[0], kFloor, 2);
        EXPECT_NEAR(far[0], kFloor, 2);
        camera->remove();
    }
    GetGameRenderValues().driverType = driverType;
}

TEST_F(RaceCarEffectsGL, TheReflectionPlaneLightensTheGroundUnderTheCarAndFadesWithHeight) {
    // The car makes its plane over the shadow plane's extents (the game installs this maker).
    g_deviceDetailSettings.carReflection = 1;
    GetRaceCarHooks().makeCarMeshNode = [](const boost::intrusive_ptr<scene::IMesh>& mesh) -> scene::ISceneNode* {
        auto* node = new CarMeshSceneNode(mesh, -1, vector3df(), core::quaternion(), vector3df(1.f, 1.f, 1.f));
        node->setColor(0, 0, 0, 255);
        return node;
    };
    GetRaceCarHooks().makeReflectionPlane = [this](float x, float z) -> scene::ISceneNode* {
        return new ReflectionPlaneNode(Driver, x, z);
    };
    RaceCar& car = Car(1, 0);
    auto* plane = dynamic_cast<ReflectionPlaneNode*>(car.m_pReflectionPlane);
    ASSERT_NE(plane, nullptr);
    float x = 0.f, z = 0.f;
    RaceCar::GetMeshExtentXZ(car.m_pNodes[RaceCar::kShadowPlane], x, z);
    EXPECT_FLOAT_EQ(plane->getExtentX(), x);
    EXPECT_FLOAT_EQ(plane->getExtentZ(), z);
    // Only the plane drawn, seen from above.
    for (scene::ISceneNode* node : car.m_pNodes)
        if (node) node->setVisible(false);
    car.m_BodyRootNode->setVisible(false);
    auto* camera = Look(vector3df(0.f, 2500.f, 0.f), vector3df(0.f, 0.f, 1.f));
    camera->setUpVector(vector3df(0.f, 0.f, 1.f));
    const float light[3] = {1.f, 1.f, 1.f};
    auto lit = [](float alpha) { return static_cast<int>(kFloor + (255 - kFloor) * alpha / 255.f + 0.5f); };
    struct Case {
        float height;
        float alpha;
    } cases[] = {{0.f, ReflectionPlaneNode::kAlpha}, {75.f, ReflectionPlaneNode::kAlpha / 2.f}, {150.f, 0.f}, {400.f, 0.f}};
    for (const Case& c : cases) {
        plane->update(c.height, light);
        Draw();
        EXPECT_NEAR(At(camera, vector3df(0.f, 0.f, 0.f))[0], lit(c.alpha), 3) << c.height;
        EXPECT_NEAR(At(camera, vector3df(x * 2.f, 0.f, 0.f))[0], kFloor, 2) << c.height;
    }
    // A darker ground dims it.
    const float dim[3] = {0.5f, 0.5f, 0.5f};
    plane->update(0.f, dim);
    Draw();
    EXPECT_NEAR(At(camera, vector3df(0.f, 0.f, 0.f))[0], lit(ReflectionPlaneNode::kAlpha / 2.f), 3);
    camera->remove();
    // The visibility pass shows the viewed car's plane and updates it; in the air it goes.
    GetRaceCarRaceHooks().inFrustum = [](RaceCar&) { return true; };
    car.m_lod = 2;
    car.m_heightAboveGround = 75.f;
    car.UpdateVisibility(33);
    EXPECT_TRUE(plane->isVisible());
    EXPECT_FLOAT_EQ(plane->getPosition().Y, ReflectionPlaneNode::kLift - 75.f);
    car.m_heightAboveGround = 200.f;
    car.UpdateVisibility(33);
    EXPECT_FALSE(plane->isVisible());
}

} // namespace race_car_effects_gl_test
