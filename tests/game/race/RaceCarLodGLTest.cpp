// A generated AI race car drawn for real on OpenGL ES 2.0 (Mesa, headless) at each level of detail
// its distance from the active camera chooses: the box level shows body paint where the cabin
// stands, the low level glass on the roof and the side, the full level its roof panel in paint
// over glass sides (seen from above and from the side), and beyond the hide distance nothing is drawn.
#include "game/race/RaceCarGLSupport.h"

#include "race/RaceCarRaceHooks.h"
#include "render/SceneUtilities.h"

#include "scene/CCameraSceneNode.h"

#include <cmath>
#include <map>

// Everything below stays inside this file when unity builds join test files.
namespace race_car_lod_gl_test {

using namespace gles2test;
using namespace racecartest;

constexpr int kWidth = 64;
constexpr int kHeight = 64;
const Pixel kClear{255, 0, 40, 255};

char g_sceneToken;

class RaceCarLodGL : public RaceCarGLFixture<kWidth, kHeight> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RaceCarGLFixture::SetUp());
        RaceCarRaceHooks& hooks = GetRaceCarRaceHooks();
        hooks.activeCameraPosition = [this](float p[3]) {
            p[0] = LodCamera.X, p[1] = LodCamera.Y, p[2] = LodCamera.Z;
            return true;
        };
        hooks.inFrustum = [](RaceCar&) { return true; };
        hooks.raceType = [] { return 2; }; // no rank markers over the roof
    }
    void TearDown() override {
        GetRaceCarRaceHooks() = RaceCarRaceHooks();
        RaceCarGLFixture::TearDown();
    }
    // The scene drawn through a camera at from looking at to; the pixel at the middle.
    Pixel Draw(const core::vector3df& from, const core::vector3df& to) {
        auto* camera = new scene::CCameraSceneNode(-1, from, to);
        camera->setAspectRatio(1.f);
        camera->setFOV(0.3f);
        camera->setNearValue(10.f);
        camera->setFarValue(10000.f);
        if (from.X == to.X && from.Z == to.Z) camera->setUpVector(core::vector3df(0.f, 0.f, 1.f));
        Smgr->Root->addChild(camera);
        Smgr->setActiveCamera(camera);
        Smgr->animate(0.f);
        Driver->beginScene();
        clear(SColor(255, 0, 40, 255)); // red 255, green 0, blue 40
        Smgr->drawAll(nullptr, false, false, true);
        Driver->endScene();
        LastPrimitives = Driver->getPrimitiveCountDrawn(0);
        Smgr->setActiveCamera(nullptr);
        camera->remove();
        camera->drop();
        return pixel(kWidth / 2, kHeight / 2);
    }

    core::vector3df LodCamera;
    u32 LastPrimitives = 0;
};

TEST_F(RaceCarLodGL, EachDistanceDrawsItsLevelsMesh) {
    inRace(42);
    g_deviceDetailSettings.deviceRow = 12;
    auto car = raceCar(1, 1, LogicCar::kModeAI);
    ASSERT_NE(car->m_pRootNode, nullptr);
    ASSERT_NE(car->m_pNodes[RaceCar::kLowRes], nullptr);
    car->m_pScene = reinterpret_cast<TrackScene*>(&g_sceneToken);
    car->SetVisible(false); // the driver would show through the glass
    car->PlaceNode();
    Smgr->Root->addChild(car->m_pRootNode);
    // Heights from the generated levels: the glasshouse stands on the body's belt.
    const float bodyTop = 16.f + 62.f;
    scene::ISceneNode* low = FindMeshSceneNode(car->m_pNodes[RaceCar::kLowRes]);
    ASSERT_NE(low, nullptr);
    const float cabinTop = low->getBoundingBox().MaxEdge.Y;
    ASSERT_GT(cabinTop, bodyTop + 10.f);

    // The body paint with its reflection draws bright, the tinted glass dark. Every level has the
    // same outline (a painted roof over glass sides); the coarser the level, the fewer triangles.
    auto kind = [&](const Pixel& p) {
        if (pixelNear(p, kClear, 3)) return 'c';
        return p[0] >= 55 ? 'p' : 'g';
    };
    struct Case {
        float distanceSq;
        int lod;
        char top, side;
    } cases[] = {
        {1.0e7f, 2, 'p', 'g'},   // roof in paint, glass sides
        {2.0e7f, 2, 'p', 'g'},   // at the low threshold: still full
        {3.0e7f, 1, 'p', 'g'},   // the low level: the same outline, coarser
        {4.0e7f, 1, 'p', 'g'},
        {1.0e8f, 0, 'p', 'g'},   // the blocks: body, glasshouse with its roof, wheels
        {2.25e8f, 0, 'p', 'g'},  // the hide distance itself keeps the blocks
        {2.3e8f, -1, 'c', 'c'},  // hidden: nothing drawn
    };
    std::map<int, u32> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distanceSq);
        LodCamera.set(std::sqrt(c.distanceSq), 0.f, 0.f);
        car->UpdateLevelOfDetail();
        ASSERT_EQ(car->m_lod, c.lod);
        car->UpdateVisibility(33);
        const Pixel top = Draw({0.f, 3000.f, 0.f}, {0.f, 0.f, 0.f});
        drawn[c.lod] = LastPrimitives;
        const Pixel side = Draw({3000.f, (bodyTop + cabinTop) * 0.5f, 0.f}, {0.f, (bodyTop + cabinTop) * 0.5f, 0.f});
        EXPECT_EQ(kind(top), c.top) << top[0] << "," << top[1] << "," << top[2];
        EXPECT_EQ(kind(side), c.side) << side[0] << "," << side[1] << "," << side[2];
    }
    EXPECT_GT(drawn[2], drawn[1]);
    EXPECT_GT(drawn[1], drawn[0]);
    EXPECT_GT(drawn[0], 0u);
    EXPECT_EQ(drawn[-1], 0u);
    car->m_pRootNode->remove();
}

} // namespace race_car_lod_gl_test
