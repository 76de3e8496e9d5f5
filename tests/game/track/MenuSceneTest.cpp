// The garage's menu scene over the sample "Garage.bdae": what the scene file becomes (the baked
// grid, the kept "_node" nodes, the animation, the light), the camera presets with their
// transition moves and sounds, the touch nodes of states 13 to 17, and a scene file that does not
// load.
#include "game/track/MenuSceneSupport.h"

#include "race/ScriptManager.h"
#include "render/GameSceneManager.h"
#include "track/TrackScene.h"
#include "render/TrackGridNode.h"

#include "scene/CLightSceneNode.h"
#include "scene/CTriangleSelector.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ITriangleSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_scene_test {

namespace {

using namespace menuscenetest;
using zorvik::scene::ISceneNode;

// Top-level nodes all named "_node": nothing to bake.
const char* kNodesOnlyScene = R"({
 "meshes": [{"name": "Box", "box": [10, 10, 10], "color": [255, 0, 0, 255]}],
 "nodes": [{"name": "First_node", "mesh": "Box"}, {"name": "Second_node", "mesh": "Box"}]})";

void expectNear(const vector3df& a, const vector3df& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.X, b.X, tolerance) << what;
    EXPECT_NEAR(a.Y, b.Y, tolerance) << what;
    EXPECT_NEAR(a.Z, b.Z, tolerance) << what;
}

class GarageScene : public MenuSceneFixture {};

TEST_F(GarageScene, TheFileIsLoadedWithoutLightsItsStaticNodesBakedAndItsTouchNodesKept) {
    MenuScene* scene = loadState(kStatePreset2);
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(g_loadedSceneName, "Garage.bdae");
    ASSERT_NE(scene->m_pSecondRoot, nullptr);
    // The static meshes left the file's root for the grid node.
    EXPECT_NE(dynamic_cast<TrackGridNode*>(scene->m_pExtraRoot), nullptr);
    EXPECT_EQ(manager->getSceneNodeFromName("Garage_Floor"), nullptr);
    EXPECT_EQ(manager->getSceneNodeFromName("Garage_BackWall"), nullptr);
    EXPECT_NE(manager->getSceneNodeFromName("Console_node"), nullptr);
    EXPECT_NE(manager->getSceneNodeFromName("SelectableMenuCar"), nullptr);
    EXPECT_NE(manager->getSceneNodeFromName("camera02_node"), nullptr);
    // The file's animation is the scene's, and one light of the scene's own.
    EXPECT_NE(dynamic_cast<ClipAnimator*>(scene->m_pSceneAnimation), nullptr);
    zorvik::core::array<ISceneNode*> lights;
    manager->getRootSceneNode()->getSceneNodesFromType(zorvik::scene::ESNT_LIGHT, lights);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0], scene->m_pLightNode);
    auto& light = dynamic_cast<zorvik::scene::CLightSceneNode*>(scene->m_pLightNode)->getLight();
    EXPECT_EQ(light.Type, zorvik::video::ELT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.AmbientColor.r, 1.f);
    EXPECT_FLOAT_EQ(light.SpecularColor.g, 0.f);
}

TEST_F(GarageScene, TopLevelNodesAllNamedNodeLeaveNoGridNode) {
    ASSERT_NO_FATAL_FAILURE(registerScene("NodesOnly.bdae", kNodesOnlyScene));
    enter(kStatePreset2);
    MenuScene scene("NodesOnly.bdae");
    EXPECT_NE(scene.m_pSecondRoot, nullptr);
    EXPECT_EQ(scene.m_pExtraRoot, nullptr);
    EXPECT_NE(manager->getSceneNodeFromName("First_node"), nullptr);
    EXPECT_NE(manager->getSceneNodeFromName("Second_node"), nullptr);
}

// The garage's room as the scene file holds it: its walls, floor and ceiling close it on every
// side but the front (z 1500), so from every place the garage's cameras stand or pass (the main
// menu's, the car pages', the desk's and the moves between them) every look ends on the room's
// own geometry, or leaves through the front; and no static triangle lies wholly beyond the side
// wall (x -900) or the back wall (z -700), where no camera sees it.
TEST_F(GarageScene, TheRoomIsClosedToEveryCameraAndHoldsNothingBeyondItsWalls) {
    auto* scenes = dynamic_cast<GameSceneManager*>(game->GetSceneManager());
    ASSERT_NE(scenes, nullptr);
    ISceneNode* root = scenes->AddColladaScene(nullptr, "Garage.bdae", 0, nullptr, nullptr, nullptr, true);
    ASSERT_NE(root, nullptr);
    std::vector<zorvik::core::triangle3df> room;
    for (ISceneNode* child : root->getChildren()) {
        const char* name = child->getName();
        auto* mesh = dynamic_cast<zorvik::scene::IMeshSceneNode*>(child);
        // The static meshes: the top-level nodes the menu scene bakes (no "_node" in the name).
        if (!mesh || !mesh->getMesh() || !name || std::strstr(name, "_node")) continue;
        child->updateAbsolutePosition();
        boost::intrusive_ptr<zorvik::scene::CTriangleSelector> selector(
            new zorvik::scene::CTriangleSelector(mesh->getMesh(), child, false), false);
        std::vector<zorvik::core::triangle3df> triangles(static_cast<size_t>(selector->getTriangleCount()));
        zorvik::s32 count = 0;
        const zorvik::core::matrix4& world = child->getAbsoluteTransformation();
        selector->getTriangles(triangles.data(), static_cast<zorvik::s32>(triangles.size()), count, &world);
        triangles.resize(static_cast<size_t>(count));
        for (const auto& t : triangles) {
            // Wholly beyond: on the far side, touching the wall's plane at most (the walls themselves
            // lie in it).
            auto beyond = [](float a, float b, float c, float wall) {
                return std::max({a, b, c}) <= wall && std::min({a, b, c}) < wall;
            };
            EXPECT_FALSE(beyond(t.pointA.X, t.pointB.X, t.pointC.X, -900.f) ||
                         beyond(t.pointA.Z, t.pointB.Z, t.pointC.Z, -700.f))
                << name << " has a triangle beyond the walls at " << t.pointA.X << ", " << t.pointA.Y << ", "
                << t.pointA.Z;
        }
        room.insert(room.end(), triangles.begin(), triangles.end());
    }
    ASSERT_GT(room.size(), 100u);

    // The nearest hit of a ray (both faces), or a negative distance.
    auto hit = [&room](const vector3df& from, const vector3df& dir) {
        float nearest = -1.f;
        for (const auto& t : room) {
            const vector3df e1 = t.pointB - t.pointA, e2 = t.pointC - t.pointA;
            const vector3df p = dir.crossProduct(e2);
            const float det = e1.dotProduct(p);
            if (std::fabs(det) < 1e-6f) continue;
            const vector3df s = from - t.pointA;
            const float u = s.dotProduct(p) / det;
            const vector3df q = s.crossProduct(e1);
            const float v = dir.dotProduct(q) / det;
            const float d = e2.dotProduct(q) / det;
            // A small margin: a look along the edge between two parts hits one of them.
            if (u < -1e-4f || v < -1e-4f || u + v > 1.f + 1e-4f || d <= 0.f) continue;
            if (nearest < 0.f || d < nearest) nearest = d;
        }
        return nearest;
    };
    // The clips' three places and the middles of the moves between them.
    const vector3df places[] = {{0.f, 300.f, 1200.f}, {0.f, 150.f, 500.f}, {500.f, 100.f, 0.f},
                                {0.f, 225.f, 850.f}, {250.f, 125.f, 250.f}};
    for (const vector3df& from : places) {
        for (int a = 0; a < 48; ++a) {
            for (int b = -11; b <= 11; ++b) {
                const float yaw = static_cast<float>(a) * 2.f * 3.14159265f / 48.f + 0.013f;
                const float pitch = static_cast<float>(b) * 3.14159265f / 24.f + 0.007f;
                const vector3df dir(std::cos(pitch) * std::sin(yaw), std::sin(pitch), -std::cos(pitch) * std::cos(yaw));
                const float d = hit(from, dir);
                if (d >= 0.f) continue;
                // Nothing hit: the look must leave through the open front.
                const float toFront = dir.Z > 0.f ? (1500.f - from.Z) / dir.Z : -1.f;
                const vector3df out = from + dir * toFront;
                EXPECT_TRUE(toFront > 0.f && out.X > -900.f && out.X < 1500.f && out.Y > 0.f && out.Y < 1200.f)
                    << "a look from " << from.X << ", " << from.Y << ", " << from.Z << " towards " << dir.X << ", "
                    << dir.Y << ", " << dir.Z << " leaves the room through a wall";
            }
        }
    }
    scenes->RemoveSceneNode(root, nullptr);
}

TEST_F(GarageScene, AFileThatDoesNotLoadLeavesAnEmptySceneWhoseCameraIsCreated) {
    MenuScene* scene = nullptr;
    {
        enter(kStatePreset2);
        auto* made = new MenuScene("NoSuchGarage.bdae");
        made->CreateCameras();
        game->SetScene(made);
        scene = made;
    }
    EXPECT_EQ(scene->m_pSecondRoot, nullptr);
    EXPECT_EQ(scene->m_pExtraRoot, nullptr);
    EXPECT_EQ(scene->m_pSceneAnimation, nullptr);
    EXPECT_NE(scene->m_pLightNode, nullptr);
    // The preset's camera node is not there: an owned "createdCam" instead.
    scene->ApplyStateCamera(true, 0);
    SceneCamera* camera = camera0();
    ASSERT_NE(camera->GetCameraNode(), nullptr);
    EXPECT_TRUE(camera->m_bOwnsNode);
    EXPECT_STREQ(camera->GetCameraNode()->getName(), "createdCam");
    run(200);
    game->DeleteScene();
    EXPECT_STREQ(g_loadedSceneName, kNoSceneName);
}

TEST_F(GarageScene, FromPresetTwoToPresetFourTheMovePlaysWithItsSoundThenTheLoopingIdle) {
    ASSERT_NE(loadState(kStatePreset2), nullptr);
    SceneCamera* camera = camera0();
    EXPECT_EQ(camera->m_pPreset, GetMenuCameraPreset(2));
    EXPECT_EQ(camera->m_nMode, 1);
    EXPECT_FALSE(camera->m_bOwnsNode);
    EXPECT_STREQ(camera->GetCameraNode()->getName(), "camera02_node");
    EXPECT_STREQ(currentClip(), "camera02_idle02");
    run(300);
    expectNear(camera->GetCameraNode()->getAbsolutePosition(), {0.f, 150.f, 500.f}, 1.f, "preset 2's place");
    EXPECT_TRUE(sounds.empty());

    enter(kStatePreset4);
    auto* scene = dynamic_cast<MenuScene*>(game->GetScene());
    scene->ApplyStateCamera(false, 0);
    EXPECT_EQ(camera->m_pTransitionPreset, &sMenuCameraPresets[19]);
    EXPECT_EQ(camera->m_nMode, -2);
    EXPECT_STREQ(currentClip(), "camera02_anim02");
    EXPECT_EQ(sounds, std::vector<int32_t>{kCameraMoveSound});
    // No touches while the camera moves.
    EXPECT_FALSE(scene->m_bTouchEnabled);

    // The move ends, the state's camera event marks the cameras, and the idle of preset 4 follows.
    run(1200);
    EXPECT_EQ(camera->m_pTransitionPreset, nullptr);
    EXPECT_EQ(camera->m_pPreset, GetMenuCameraPreset(4));
    EXPECT_EQ(camera->m_nMode, 1);
    EXPECT_STREQ(currentClip(), "camera02_idle03");
    EXPECT_TRUE(scene->m_bTouchEnabled);
    expectNear(camera->GetCameraNode()->getAbsolutePosition(), {500.f, 100.f, 0.f}, 1.f, "preset 4's place");
    // The idle loops: the camera stays in it and the sound was played once.
    run(2500);
    EXPECT_EQ(camera->m_pPreset, GetMenuCameraPreset(4));
    EXPECT_STREQ(currentClip(), "camera02_idle03");
    EXPECT_EQ(sounds, std::vector<int32_t>{kCameraMoveSound});
    // The up node gives the camera's up vector.
    expectNear(camera->GetCameraNode()->getUpVector(), {0.f, 1.f, 0.f}, 0.01f, "up vector");
}

TEST_F(GarageScene, ATargetWithoutATransitionFromTheCurrentPresetAppliesAtOnce) {
    ASSERT_NE(loadState(kStatePreset2), nullptr);
    enter(kStatePreset1);
    game->GetScene()->ApplyStateCamera(false, 0);
    SceneCamera* camera = camera0();
    EXPECT_EQ(camera->m_pTransitionPreset, nullptr);
    EXPECT_EQ(camera->m_pPreset, GetMenuCameraPreset(1));
    EXPECT_EQ(camera->m_nMode, 1);
    EXPECT_STREQ(currentClip(), "camera02_idle01");
    EXPECT_TRUE(sounds.empty());
}

TEST_F(GarageScene, TheMoveBackFromPresetFourPlaysTheOtherSound) {
    ASSERT_NE(loadState(kStatePreset4), nullptr);
    enter(kStatePreset2);
    game->GetScene()->ApplyStateCamera(false, 0);
    EXPECT_EQ(camera0()->m_pTransitionPreset, &sMenuCameraPresets[23]);
    EXPECT_STREQ(currentClip(), "camera02_anim05");
    EXPECT_EQ(sounds, std::vector<int32_t>{kCameraMoveBackSound});
}

TEST_F(GarageScene, TheCopiedCameraIsPosedAtTheFirstFrameOfItsClip) {
    ASSERT_NE(loadState(kStatePreset2), nullptr);
    SceneCamera* camera = camera0();
    camera->Setup(10, 10, "camera02_node", "camera02_idle03", "Camera02_UpNode", nullptr, nullptr, false);
    zorvik::scene::ICameraSceneNode* node = camera->GetCameraNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(camera->m_bOwnsNode);
    EXPECT_STREQ(node->getName(), "createdCam");
    EXPECT_NE(node, manager->getSceneNodeFromName("camera02_node"));
    // The scene file camera's lens, the clip's first pose.
    auto* source = dynamic_cast<zorvik::scene::ICameraSceneNode*>(manager->getSceneNodeFromName("camera02_node"));
    EXPECT_FLOAT_EQ(node->getFOV(), source->getFOV());
    expectNear(node->getAbsolutePosition(), {500.f, 100.f, 0.f}, 0.5f, "first frame of idle03");
    vector3df target(0.f, -100.f, 0.f);
    node->getAbsoluteTransformation().transformVect(target);
    expectNear(node->getTarget(), target, 0.01f, "target");
    expectNear(node->getUpVector(), {0.f, 1.f, 0.f}, 0.f, "up");
}

TEST_F(GarageScene, TheScriptCameraPresetTakesTheRaceScriptsNamesAndKeepsItsOwnWithoutThem) {
    ASSERT_NE(loadState(kStatePreset2), nullptr);
    ScriptManager* script = ScriptManager::ManageInstance();
    script->SetCameraAnimation("camera02_node", "camera02_anim01", "Camera02_UpNode", nullptr);
    enter(kStateScriptCam);
    game->GetScene()->ApplyStateCamera(false, 0);
    SceneCamera* camera = camera0();
    EXPECT_EQ(camera->m_nMode, 1);
    EXPECT_STREQ(camera->GetCameraNode()->getName(), "camera02_node");
    EXPECT_STREQ(currentClip(), "camera02_anim01");
    EXPECT_EQ(camera->m_pUpNode, manager->getSceneNodeFromName("Camera02_UpNode"));

    // Without a script camera name nothing is found: an owned camera, and no up node.
    script->SetCameraAnimation(nullptr, nullptr, nullptr, nullptr);
    game->GetScene()->ApplyStateCamera(false, 0);
    EXPECT_STREQ(camera->GetCameraNode()->getName(), "createdCam");
    EXPECT_TRUE(camera->m_bOwnsNode);
    EXPECT_EQ(camera->m_pUpNode, nullptr);
    ScriptManager::ManageInstance(true);
}

TEST_F(GarageScene, TheLightVectorIsTheDefaultOffsetWhateverTheCameraDoesAndTurnsAnyOtherOffset) {
    MenuScene* scene = loadState(kStatePreset2);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->m_lightOffset, vector3df(0.f, 5000.f, 0.f));
    struct Pose {
        vector3df position, target;
    };
    const Pose poses[] = {{{0, 150, 500}, {0, 100, -300}}, {{500, 100, 0}, {-300, 50, 0}}, {{-40, 900, 3}, {7, 0, 90}},
                          {{10, 10, 10}, {10, 500, 10}}};
    SceneCamera* camera = camera0();
    camera->Setup(4, 4, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    for (const Pose& pose : poses) {
        camera->GetCameraNode()->setPosition(pose.position);
        camera->GetCameraNode()->setTarget(pose.target);
        camera->GetCameraNode()->updateAbsolutePosition();
        scene->Update(16);
        expectNear(scene->m_lightVector, {0.f, 5000.f, 0.f}, 0.f, "default offset");
    }
    // An offset along x turns with the heading: a camera looking down -x from +x turns it onto -z.
    const vector3df turned = MenuScene::LightVector({1000.f, 0.f, 0.f}, {500.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
    expectNear(turned, {0.f, 0.f, -1000.f}, 0.01f, "turned offset");
    expectNear(MenuScene::LightVector({1000.f, 0.f, 0.f}, {0.f, 0.f, 500.f}, {0.f, 0.f, 0.f}), {1000.f, 0.f, 0.f},
               0.01f, "camera on +z");
}

class GarageTouches : public MenuSceneFixture {
protected:
    // Camera 0 placed to look at a point.
    void lookAt(const vector3df& from, const vector3df& at) {
        SceneCamera* camera = camera0();
        camera->Setup(4, 4, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        camera->GetCameraNode()->setPosition(from);
        camera->GetCameraNode()->setTarget(at);
        camera->GetCameraNode()->updateAbsolutePosition();
        camera->Activate();
        camera->GetCameraNode()->onRegisterSceneNode();
    }
    ISceneNode* node(const char* name) { return manager->getSceneNodeFromName(name); }
};

TEST_F(GarageTouches, OnlyStatesThirteenToSeventeenRegisterTheCarForTouches) {
    for (int id = 3; id <= 37; ++id) {
        // 33 and 34 show the other garage, which the sample content does not have.
        if (std::strcmp(GetStateInfo(id)->scene, "Garage.bdae") != 0) continue;
        MenuScene* scene = loadState(id);
        ASSERT_NE(scene, nullptr) << id;
        const bool touchable = id >= 13 && id <= 17;
        ISceneNode* car = node("SelectableMenuCar");
        ASSERT_NE(car, nullptr) << id;
        EXPECT_EQ(car->getTriangleSelector() != nullptr, touchable) << id;
        EXPECT_EQ(scene->m_touchNodes[0] == &sMenuTouchNodes[1], touchable) << id;
        for (int slot = 1; slot < kMenuTouchSlots; ++slot) EXPECT_EQ(scene->m_touchNodes[slot], nullptr) << id;
        EXPECT_EQ(node("Console_node")->getTriangleSelector(), nullptr) << id;
        game->DeleteScene();
    }
}

// The sample garage keeps its stand-in car (the node the touch table names) under the turntable.
TEST_F(GarageTouches, ATouchOnTheCarOrItsLowResChildRunsTheCarsRecordOnlyOnPhaseTwo) {
    MenuScene* scene = loadState(kStateTouch);
    ASSERT_NE(scene, nullptr);
    scene->m_bTouchEnabled = true;
    lookAt({0.f, 400.f, 900.f}, {0.f, -120.f, 0.f});
    const zorvik::core::vector2di body = screenPoint({0.f, -120.f, 150.f});
    const zorvik::core::vector2di lowRes = screenPoint({0.f, -10.f, 0.f});
    const zorvik::core::vector2di wall = screenPoint({600.f, 600.f, -700.f});
    struct Case {
        int phase;
        zorvik::core::vector2di point;
        const MenuTouchNode* expected;
    };
    const Case cases[] = {{2, body, &sMenuTouchNodes[1]}, {2, lowRes, &sMenuTouchNodes[1]}, {2, wall, nullptr},
                          {1, body, nullptr},          {3, body, nullptr},           {0, lowRes, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(scene->HandleTouch(c.phase, c.point.X, c.point.Y), c.expected)
            << c.phase << " at " << c.point.X << "," << c.point.Y;
    // While a camera is being set up touches are off; marking the cameras turns them on again.
    scene->OnCameraSetup();
    EXPECT_EQ(scene->HandleTouch(2, body.X, body.Y), nullptr);
    scene->MarkCamerasDirty();
    EXPECT_EQ(scene->HandleTouch(2, body.X, body.Y), &sMenuTouchNodes[1]);
}

TEST_F(GarageTouches, OutsideTheTouchStatesATouchDoesNothing) {
    MenuScene* scene = loadState(kStatePreset2);
    ASSERT_NE(scene, nullptr);
    lookAt({0.f, 400.f, 900.f}, {0.f, -120.f, 0.f});
    const zorvik::core::vector2di body = screenPoint({0.f, -120.f, 150.f});
    EXPECT_EQ(scene->HandleTouch(2, body.X, body.Y), nullptr);
    // The car is still there to be picked by the ray-cast manager itself.
    EXPECT_TRUE(RayCastManager::ManageInstance()->IsNodeHit(body.X, body.Y, node("SelectableMenuCar"), true));
}

class GarageStates : public MenuSceneFixture {};

TEST_F(GarageStates, EnteringMakesTheMenuSceneLeavingDeletesItAndResumingForAnotherTrackReloadsIt) {
    BaseState state;
    ASSERT_NO_FATAL_FAILURE(enter(kStatePreset2));
    state.Enter();
    auto* scene = dynamic_cast<MenuScene*>(game->GetScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(g_loadedSceneName, "Garage.bdae");
    // The page activation set the cameras up with the state's preset.
    EXPECT_EQ(scene->GetCamera(0)->m_pPreset, GetMenuCameraPreset(2));
    // Resuming on the same track keeps the scene.
    scene->m_nStepDivisor = 7;
    game->m_nCurrentTrack = GetCurrentTrackIndex();
    state.Resume();
    EXPECT_EQ(game->GetScene(), scene);
    EXPECT_EQ(game->GetScene()->m_nStepDivisor, 7);
    // Another track: the scene is loaded anew.
    game->m_nCurrentTrack = GetCurrentTrackIndex() + 3;
    state.Resume();
    ASSERT_NE(dynamic_cast<MenuScene*>(game->GetScene()), nullptr);
    EXPECT_EQ(game->GetScene()->m_nStepDivisor, 1);
    game->m_nCurrentTrack = -1;
    state.Exit(true);
    EXPECT_EQ(game->GetScene(), nullptr);
    EXPECT_STREQ(g_loadedSceneName, kNoSceneName);
    // A state without a scene unloads one that is there.
    ASSERT_NO_FATAL_FAILURE(enter(kStatePreset2));
    state.Enter();
    ASSERT_NE(game->GetScene(), nullptr);
    ASSERT_NO_FATAL_FAILURE(enter(49));
    state.ActivatePage(false);
    EXPECT_EQ(game->GetScene(), nullptr);
}

} // namespace

} // namespace menu_scene_test
