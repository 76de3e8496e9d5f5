// The scene base: the loaded scene's name, the camera slots, the active camera, the state camera
// set-up by state and preset row, dirty marks and what destruction removes and releases.
#include "game/track/SceneCameraSupport.h"

#include "track/MenuCameraPresets.h"

#include "scene/CEmptySceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/CSceneNodeAnimatorRotation.h"

#include <cstring>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace scene_test {

namespace {

using namespace scenecamtest;
using zorvik::scene::ISceneNode;

// Records the state camera set-ups slot 9 asks for.
class RecordingScene : public Scene {
public:
    RecordingScene() : Scene("TRACK_SCENE") {}
    void SetupStateCamera(bool force, int32_t index) override {
        calls.push_back(std::string(force ? "force " : "") + std::to_string(index));
        Scene::SetupStateCamera(force, index);
    }
    std::vector<std::string> calls;
};

ISceneNode* emptyNode(ISceneNode* parent) {
    auto* node = new zorvik::scene::CEmptySceneNode(-1);
    if (parent) {
        parent->addChild(node);
        node->drop();
    }
    return node;
}

class SceneTest : public CameraGameFixture {};

} // namespace

TEST(SceneName, TheLoadedSceneNameFollowsConstructionAndDestruction) {
    struct Case {
        const char* name;
        const char* stored;
        bool track;
    } cases[] = {
        {"TRACK_SCENE", "TRACK_SCENE", true},
        {"Garage.bdae", "Garage.bdae", false},
        {"TRACK_SCENE2", "TRACK_SCENE2", false},
        // 15 characters and the terminator: a longer name is cut.
        {"NewGarageWithALongName.bdae", "NewGarageWithAL", false},
        {"", "", false},
    };
    EXPECT_STREQ(g_loadedSceneName, "NO_LOADED_SCENE");
    for (const Case& c : cases) {
        auto* scene = new Scene(c.name);
        EXPECT_STREQ(g_loadedSceneName, c.stored) << c.name;
        EXPECT_EQ(scene->m_bTrackScene != 0, c.track) << c.name;
        EXPECT_EQ(scene->m_nStepDivisor, 1);
        EXPECT_EQ(scene->GetActiveCameraIndex(), 0);
        for (int i = 0; i < Scene::kCameraCount; ++i) EXPECT_EQ(scene->GetCamera(i), nullptr);
        delete scene;
        EXPECT_STREQ(g_loadedSceneName, "NO_LOADED_SCENE") << c.name;
    }
}

TEST(SceneName, DefaultSlotsAnswerTheirFixedValues) {
    Scene scene("Garage.bdae");
    EXPECT_EQ(scene.GetSunPosition(), zorvik::core::vector3df(0.f, 0.f, 0.f));
    EXPECT_EQ(scene.GetRaceCar(0), nullptr);
    EXPECT_EQ(scene.GetPlayerCar(), nullptr);
    EXPECT_EQ(scene.GetRaceCarAtPosition(1), nullptr);
    EXPECT_EQ(scene.QueryA(), -1);
    EXPECT_EQ(scene.QueryB(), 0);
    EXPECT_EQ(scene.QueryC(), -1);
}

TEST_F(SceneTest, CreateCamerasMakesFiveCamerasWithTheirIndicesAndTheSceneAnimation) {
    Scene* scene = makeScene();
    auto* animation = new zorvik::scene::CSceneNodeAnimatorRotation(0, zorvik::core::quaternion());
    scene->m_pSceneAnimation = animation;
    SceneCamera* first = scene->GetCamera(2);
    scene->CreateCameras();
    for (int i = 0; i < Scene::kCameraCount; ++i) {
        ASSERT_NE(scene->GetCamera(i), nullptr);
        EXPECT_EQ(scene->GetCamera(i)->m_nIndex, i);
        EXPECT_EQ(scene->GetCamera(i)->m_pSceneAnimation, animation);
        EXPECT_EQ(scene->GetCamera(i)->m_nViewMode, 3);
    }
    EXPECT_NE(scene->GetCamera(2), first);
    EXPECT_EQ(scene->GetCamera(5), nullptr);
    EXPECT_EQ(scene->GetCamera(-1), nullptr);
}

TEST_F(SceneTest, AnAbsentCameraLeavesIndexZeroWithoutActivatingCameraZero) {
    enter(42);
    Scene* scene = makeScene();
    scene->GetCamera(0)->Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    scene->GetCamera(3)->Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_EQ(manager->getActiveCamera(), scene->GetCamera(3)->GetCameraNode());
    for (int absent : {5, -1, 99}) {
        scene->SetActiveCamera(absent);
        EXPECT_EQ(scene->GetActiveCameraIndex(), 0) << absent;
        EXPECT_EQ(manager->getActiveCamera(), scene->GetCamera(3)->GetCameraNode()) << absent;
    }
    // In the running race a camera follows the race car of its index and starts fresh.
    SceneCamera* camera = scene->GetCamera(0);
    camera->m_nFollowedCar = 4;
    camera->m_bFollowsTraffic = true;
    camera->m_bSnap = false;
    camera->m_fLean = 3.f;
    scene->SetActiveCamera(0);
    EXPECT_EQ(scene->GetActiveCameraIndex(), 0);
    EXPECT_EQ(manager->getActiveCamera(), camera->GetCameraNode());
    EXPECT_EQ(camera->m_nFollowedCar, 0);
    EXPECT_FALSE(camera->m_bFollowsTraffic);
    EXPECT_TRUE(camera->m_bSnap);
    EXPECT_EQ(camera->m_fLean, 0.f);
}

TEST_F(SceneTest, OutsideTheRunningRaceActivationKeepsTheFollowedCar) {
    enter(41);
    Scene* scene = makeScene();
    SceneCamera* camera = scene->GetCamera(1);
    camera->Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    camera->m_nFollowedCar = 4;
    camera->m_bSnap = false;
    scene->SetActiveCamera(1);
    EXPECT_EQ(scene->GetActiveCameraIndex(), 1);
    EXPECT_EQ(game->GetActiveCamera(), camera);
    EXPECT_EQ(game->GetCamera(1), camera);
    EXPECT_EQ(manager->getActiveCamera(), camera->GetCameraNode());
    EXPECT_EQ(camera->m_nFollowedCar, 4);
    EXPECT_FALSE(camera->m_bSnap);
}

TEST_F(SceneTest, ApplyStateCameraDoesNothingInState22) {
    RecordingScene scene;
    scene.CreateCameras();
    for (int id : {22, 21, 42}) {
        enter(id);
        scene.calls.clear();
        scene.ApplyStateCamera(true, 2);
        scene.ApplyStateCamera(false, 1);
        if (id == 22)
            EXPECT_TRUE(scene.calls.empty());
        else
            EXPECT_EQ(scene.calls, (std::vector<std::string>{"force 2", "1"})) << id;
    }
}

TEST_F(SceneTest, StateCameraSetUpByStateAndPresetRow) {
    Scene* scene = makeScene();
    ISceneNode* attached = emptyNode(manager->getRootSceneNode());
    scene->m_pAttachedNode = attached;
    SceneCamera* camera = scene->GetCamera(1);

    // State 49 has camera row 0: nothing happens, not even the attachment.
    enter(49);
    scene->SetupStateCamera(true, 1);
    EXPECT_EQ(g_nScriptCameraIndex, 1);
    EXPECT_EQ(camera->GetCameraNode(), nullptr);
    EXPECT_EQ(camera->m_nPresetIndex, 0);
    EXPECT_EQ(attached->getParent(), manager->getRootSceneNode());

    // State 43 (row 13, the chase camera) initialises the camera from its preset.
    enter(43);
    scene->SetupStateCamera(false, 1);
    ASSERT_NE(camera->GetCameraNode(), nullptr);
    EXPECT_EQ(camera->m_nPresetIndex, 13);
    EXPECT_EQ(camera->m_nMode, 3);
    EXPECT_EQ(camera->m_pPreset, GetMenuCameraPreset(13));
    EXPECT_NEAR(camera->GetCameraNode()->getFOV(), SceneCamera::kChaseFov, 1e-6f);
    EXPECT_EQ(attached->getParent(), camera->GetCameraNode());

    // The same row again keeps the camera; force sets it up anew.
    zorvik::scene::ICameraSceneNode* node = camera->GetCameraNode();
    node->grab();
    scene->SetupStateCamera(false, 1);
    EXPECT_EQ(camera->GetCameraNode(), node);
    scene->SetupStateCamera(true, 1);
    EXPECT_NE(camera->GetCameraNode(), node);
    EXPECT_EQ(node->getParent(), nullptr) << "the owned node left the graph";
    node->drop();
    // A refresh sets the camera up again: its old node goes, with the attached node under it, which
    // the scene still holds.
    attached->grab();
    const int held = attached->getReferenceCount();
    camera->MarkDirty();
    camera->RefreshPreset();
    EXPECT_EQ(attached->getParent(), nullptr);
    EXPECT_EQ(attached->getReferenceCount(), held - 1);
    attached->drop();

    // State 42 never re-initialises, but still attaches.
    enter(42);
    manager->getRootSceneNode()->addChild(attached);
    node = camera->GetCameraNode();
    scene->SetupStateCamera(true, 1);
    EXPECT_EQ(camera->GetCameraNode(), node);
    EXPECT_EQ(camera->m_nPresetIndex, 13);
    EXPECT_EQ(attached->getParent(), node);

    // A preset taking its camera from the race script is set up every time (state 47, row 15).
    enter(47);
    scene->SetupStateCamera(false, 1);
    EXPECT_EQ(camera->m_nPresetIndex, 15);
    camera->m_nMode = 77;
    scene->SetupStateCamera(false, 1);
    EXPECT_EQ(camera->m_nMode, 1);
    // An index without a camera is left alone.
    scene->SetupStateCamera(true, 7);
    EXPECT_EQ(g_nScriptCameraIndex, 7);
}

TEST_F(SceneTest, SettingUpEveryViewsCameraLeavesTheEngineOnTheActiveViewsNode) {
    // A page activation sets up the cameras of the four views in turn; the engine must go on
    // drawing through the active view's node, the one the frame updates, not the last one set up.
    enter(42);
    Scene* scene = makeScene();
    for (int active : {0, 2}) {
        scene->SetActiveCamera(active);
        for (int id : {43, 44, 42, 46}) {
            enter(id);
            for (int32_t n = 0; n < 4; ++n) scene->ApplyStateCamera(true, n);
            SceneCamera* camera = scene->GetActiveCamera();
            ASSERT_NE(camera->GetCameraNode(), nullptr) << active << " " << id;
            EXPECT_EQ(manager->getActiveCamera(), camera->GetCameraNode()) << "active " << active << ", state " << id;
        }
    }
}

TEST_F(SceneTest, DirtyCamerasReapplyTheirPresetOnlyWhenTheActiveOneIsRefreshed) {
    enter(43);
    Scene* scene = makeScene();
    scene->MarkCamerasDirty();
    for (int i = 0; i < Scene::kCameraCount; ++i) EXPECT_TRUE(scene->GetCamera(i)->m_bPresetDirty) << i;
    scene->UpdateActiveCamera(16);
    SceneCamera* active = scene->GetCamera(0);
    EXPECT_FALSE(active->m_bPresetDirty);
    EXPECT_EQ(active->m_nPresetIndex, 13);
    EXPECT_NE(active->GetCameraNode(), nullptr);
    EXPECT_TRUE(scene->GetCamera(1)->m_bPresetDirty);
    EXPECT_EQ(scene->GetCamera(1)->GetCameraNode(), nullptr);
    // Clean: nothing is set up again.
    zorvik::scene::ICameraSceneNode* node = active->GetCameraNode();
    scene->UpdateActiveCamera(16);
    EXPECT_EQ(active->GetCameraNode(), node);
}

TEST_F(SceneTest, DestructionRemovesTheNodesAndReleasesWhatTheSceneHolds) {
    ISceneNode* root = manager->getRootSceneNode();
    auto* scene = new Scene("TRACK_SCENE");
    scene->CreateCameras();
    scene->GetCamera(0)->Setup(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    zorvik::scene::ICameraSceneNode* cameraNode = scene->GetCamera(0)->GetCameraNode();
    cameraNode->grab();

    // The counted roots: the scene's reference and the graph's.
    ISceneNode* mainRoot = emptyNode(root);
    mainRoot->grab();
    ISceneNode* overlay = emptyNode(root);
    overlay->grab();
    scene->m_pMainRoot = mainRoot;
    scene->m_pOverlayRoot = overlay;
    ISceneNode* second = emptyNode(root);
    ISceneNode* extra = emptyNode(root);
    ISceneNode* light = emptyNode(root);
    ISceneNode* attached = emptyNode(root);
    scene->m_pSecondRoot = second;
    scene->m_pExtraRoot = extra;
    scene->m_pLightNode = light;
    scene->m_pAttachedNode = attached;
    auto* animation = new zorvik::scene::CSceneNodeAnimatorRotation(0, zorvik::core::quaternion());
    mainRoot->addAnimator(animation);
    scene->m_pSceneAnimation = animation;  // the creation reference goes to the scene
    // Watch every node and the animation beyond the scene's end.
    for (ISceneNode* n : {mainRoot, overlay, second, extra, light, attached}) n->grab();
    animation->grab();
    const int mainCount = mainRoot->getReferenceCount();
    const int animationCount = animation->getReferenceCount();

    delete scene;
    EXPECT_STREQ(g_loadedSceneName, "NO_LOADED_SCENE");
    EXPECT_EQ(cameraNode->getParent(), nullptr) << "the camera's own node left the graph";
    for (ISceneNode* n : {mainRoot, overlay, second, extra, light, attached}) EXPECT_EQ(n->getParent(), nullptr);
    EXPECT_EQ(mainRoot->getReferenceCount(), mainCount - 2) << "graph and scene references dropped";
    EXPECT_EQ(overlay->getReferenceCount(), 1);
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_TRUE(mainRoot->getAnimators().empty());
    EXPECT_EQ(animation->getReferenceCount(), animationCount - 2) << "the root's and the scene's references";
    EXPECT_EQ(manager->getActiveCamera(), nullptr);
    for (ISceneNode* n : {mainRoot, overlay, second, extra, light, attached}) n->drop();
    animation->drop();
    cameraNode->drop();
}

TEST_F(SceneTest, TheOverlayRootShowsAndHidesAsAWhole) {
    Scene* scene = makeScene();
    ISceneNode* overlay = emptyNode(manager->getRootSceneNode());
    overlay->grab();
    scene->m_pOverlayRoot = overlay;
    scene->SetOverlayVisible(false);
    EXPECT_FALSE(overlay->isVisible());
    scene->SetOverlayVisible(true);
    EXPECT_TRUE(overlay->isVisible());
}

} // namespace scene_test
