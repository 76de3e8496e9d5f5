// What a game state asks of the current scene, in order: the camera set-up of the four views when
// its page activates, the frame's slots and the active camera's update, the paused path, touches,
// the camera event, and the scene deleted when the state is left for good.
#include "game/track/SceneCameraSupport.h"

#include "core/GamePage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace base_state_scene_test {

namespace {

using namespace scenecamtest;

std::vector<std::string> gLog;

class RecordingScene : public Scene {
public:
    explicit RecordingScene(const char* name) : Scene(name) {}
    ~RecordingScene() override { gLog.push_back("scene deleted"); }
    void UpdateActiveCamera(int32_t dt) override {
        gLog.push_back("scene 3 " + std::to_string(dt));
        Scene::UpdateActiveCamera(dt);
    }
    void Update(int32_t dt) override { gLog.push_back("scene 4 " + std::to_string(dt)); }
    void UpdateScene(int32_t dt) override { gLog.push_back("scene 5 " + std::to_string(dt)); }
    void UpdateSounds(int32_t dt) override { gLog.push_back("scene 8 " + std::to_string(dt)); }
    void ApplyStateCamera(bool force, int32_t index) override {
        gLog.push_back("scene 9 " + std::to_string(force) + " " + std::to_string(index));
        Scene::ApplyStateCamera(force, index);
    }
    void OnTouch(int32_t phase, int32_t x, int32_t y, int32_t slot) override {
        gLog.push_back("scene 12 " + std::to_string(phase) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                       std::to_string(slot));
    }
    void MarkCamerasDirty() override {
        gLog.push_back("scene 20");
        Scene::MarkCamerasDirty();
    }
};

class RecordingPage : public GamePage {
public:
    void OnSceneLoaded() override { gLog.push_back("page scene loaded"); }
    void Activate() override { gLog.push_back("page activate"); }
    void Update(int dt) override { gLog.push_back("page update " + std::to_string(dt)); }
    void UpdateScene(int dt) override { gLog.push_back("page update scene " + std::to_string(dt)); }
    void OnTouch(int phase, int, int, int) override { gLog.push_back("page touch " + std::to_string(phase)); }
    void OnCameraEvent() override { gLog.push_back("page camera event"); }
    void Deactivate() override { gLog.push_back("page deactivate"); }
};

// The plain state with the base behaviour.
class PlainState : public BaseState {
public:
    void OnSceneUnload() override { gLog.push_back("state scene unload"); }
};

// State 33: the plain state object, page 2, the scene "NewGarage.bdae" and camera preset 12 (the
// first-person camera).
class BaseStateScene : public CameraGameFixture {
protected:
    void SetUp() override {
        CameraGameFixture::SetUp();
        gLog.clear();
        sGameStates[GetStateInfo(33)->stateObject].state = &m_state;
        m_savedPage = sGamePages[2];
        sGamePages[2] = &m_page;
    }
    void TearDown() override {
        game->DeleteScene();
        if (StateStack* stack = StateStack::FindInstance()) stack->PopAll();
        sGamePages[2] = m_savedPage;
        CameraGameFixture::TearDown();
    }
    RecordingScene* loadScene(const char* name) {
        auto* scene = new RecordingScene(name);
        scene->CreateCameras();
        game->SetScene(scene);
        return scene;
    }

    PlainState m_state;
    RecordingPage m_page;
    GamePage* m_savedPage = nullptr;
};

std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(gLog);
    return out;
}

} // namespace

TEST_F(BaseStateScene, TheStateDrivesTheSceneInOrder) {
    RecordingScene* scene = loadScene("NewGarage.bdae");
    enter(33);
    EXPECT_EQ(take(), (std::vector<std::string>{"page scene loaded", "scene 9 0 0", "scene 9 0 1", "scene 9 0 2",
                                                "scene 9 0 3", "page activate"}));
    // The cameras of the four views took the state's preset: the first-person camera.
    for (int n = 0; n < 4; ++n) {
        ASSERT_NE(scene->GetCamera(n)->GetCameraNode(), nullptr) << n;
        EXPECT_EQ(scene->GetCamera(n)->m_nMode, 2) << n;
    }
    EXPECT_EQ(scene->GetCamera(4)->GetCameraNode(), nullptr);
    scene->SetActiveCamera(0);
    SceneCamera* camera = scene->GetCamera(0);
    camera->GetCameraNode()->setTarget(zorvik::core::vector3df(0, 0, 100));
    camera->m_moveInput[1] = 1.f;

    // The first update after Enter passes 1 ms to the scene.
    m_state.Update(40);
    EXPECT_EQ(take(), (std::vector<std::string>{"scene 3 1", "page update 1", "scene 4 1", "page update scene 1",
                                                "scene 8 1"}));
    EXPECT_NEAR(camera->GetCameraNode()->getPosition().Z, 0.5f, 1e-4f) << "the active camera's update";
    m_state.Update(40);
    EXPECT_EQ(take(), (std::vector<std::string>{"scene 3 40", "page update 40", "scene 4 40", "page update scene 40",
                                                "scene 8 40"}));
    EXPECT_NEAR(camera->GetCameraNode()->getPosition().Z, 20.5f, 1e-3f);

    // Paused: only the viewports step; no page or camera update.
    scene->m_bPaused = true;
    m_state.Update(40);
    EXPECT_EQ(take(), (std::vector<std::string>{"scene 5 40"}));
    EXPECT_NEAR(camera->GetCameraNode()->getPosition().Z, 20.5f, 1e-3f);
    scene->m_bPaused = false;

    // The scene update of a further view: slot 5, then the active camera.
    m_state.UpdateScene(10);
    EXPECT_EQ(take(), (std::vector<std::string>{"scene 5 10"}));
    EXPECT_NEAR(camera->GetCameraNode()->getPosition().Z, 25.5f, 1e-3f);

    m_state.OnTouch(1, 20, 30, 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"scene 12 1 20 30 0", "page touch 1"}));

    // A camera that arrived marks the cameras dirty; the next frame re-applies the preset.
    m_state.OnCameraEvent(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"scene 20", "page camera event"}));
    EXPECT_TRUE(camera->m_bPresetDirty);
    m_state.OnCameraEvent(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"page camera event"}));

    // Leaving the state for good deletes the scene.
    enter(1);
    const std::vector<std::string> log = take();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "page deactivate");
    EXPECT_EQ(log[1], "state scene unload");
    EXPECT_EQ(log[2], "scene deleted");
    EXPECT_EQ(game->GetScene(), nullptr);
    EXPECT_STREQ(g_loadedSceneName, "NO_LOADED_SCENE");
}

TEST_F(BaseStateScene, TouchesReachTheSceneOnlyWhileOneIsLoaded) {
    loadScene("NO_LOADED_SCENE");
    enter(33);
    take();
    m_state.OnTouch(0, 1, 2, 3);
    EXPECT_EQ(take(), (std::vector<std::string>{"page touch 0"}));
    // Entering loaded the state's own scene; the state's scene is compared with the loaded one's
    // name.
    EXPECT_STREQ(g_loadedSceneName, "NewGarage.bdae");
    EXPECT_FALSE(m_state.SceneNeedsLoad());
    game->DeleteScene();
    loadScene("Garage.bdae");
    EXPECT_TRUE(m_state.SceneNeedsLoad());
    game->DeleteScene();
    loadScene("NewGarage.bdae");
    EXPECT_FALSE(m_state.SceneNeedsLoad());
}

TEST_F(BaseStateScene, AStateWithoutASceneUnloadsTheOneLoaded) {
    loadScene("Garage.bdae");
    // State 49: no scene; its page activation unloads the loaded one.
    sGameStates[GetStateInfo(49)->stateObject].state = &m_state;
    enter(49);
    const std::vector<std::string> log = take();
    EXPECT_NE(std::find(log.begin(), log.end(), "scene deleted"), log.end());
    EXPECT_EQ(game->GetScene(), nullptr);
    EXPECT_STREQ(g_loadedSceneName, "NO_LOADED_SCENE");
}

} // namespace base_state_scene_test
