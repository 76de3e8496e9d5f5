// Fixture of the scene and camera tests: a game with its engine device (off-screen OpenGL ES 2.0,
// 64 x 48), the state tables with a named do-nothing state in every slot, and a way to make any
// state id current, so the scene code reads the state id, row and name it would in the game.
#pragma once

#include "core/BaseState.h"
#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "support/TestSupport.h"
#include "track/Scene.h"
#include "track/SceneCamera.h"

#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "zorvikTask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace scenecamtest {

// The sequence of the cameras' generators (chase camera, crash view), draw by draw.
struct Lcg {
    uint32_t seed;
    float next() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 16) / 65535.f;
    }
};

class NamedState : public BaseState {
public:
    NamedState(const char* name) : m_name(name) {}
    const char* GetName() override { return m_name; }
    void Enter() override {}
    void Exit(bool) override {}
    void Update(int) override {}

private:
    const char* m_name;
};

class CameraGameFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        m_startDir = std::filesystem::current_path();
        sScreenWidth = kWidth;
        sScreenHeight = kHeight;
        sDriverType = 1;
        SetResourcePath(qxtest::binaryDir() + "/content");
        Game::Create();
        game = Game::GetInstance();
        ASSERT_TRUE(game && game->GetDevice());
        manager = dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager());
        ASSERT_NE(manager, nullptr);
        BuildStateTables();
        for (int slot = 1; slot < kGameStateCount; ++slot) {
            m_saved[slot] = sGameStates[slot].state;
            sGameStates[slot].state = &m_states[slot];
        }
        m_swapped = true;
    }
    void TearDown() override {
        game->DeleteScene();
        if (StateStack* stack = StateStack::FindInstance()) stack->PopAll();
        if (m_swapped)
            for (int slot = 1; slot < kGameStateCount; ++slot) sGameStates[slot].state = m_saved[slot];
        GetCameraCarLinks() = CameraCarLinks();
        game->KeyState::Reset();
        Game::Destroy();
        zorvik::task::CTaskQueue::instance().reset();
        std::filesystem::current_path(m_startDir);
        SetResourcePath("");
    }

    // Makes the state id current.
    static void enter(int id) {
        StateStack* stack = StateStack::ManageInstance();
        stack->RequestChange(id, false);
        stack->Update();
        ASSERT_EQ(stack->GetCurrentId(), id);
    }

    // A scene of the game with its five cameras.
    Scene* makeScene(const char* name = "TRACK_SCENE") {
        auto* scene = new Scene(name);
        scene->CreateCameras();
        game->SetScene(scene);
        return scene;
    }

    Game* game = nullptr;
    zorvik::scene::CSceneManager* manager = nullptr;
    NamedState m_states[kGameStateCount] = {"none", "BaseState", "GS_Init", "GS_MenuMain", "GS_Race", "GS_Video"};
    BaseState* m_saved[kGameStateCount] = {};
    bool m_swapped = false;
    std::filesystem::path m_startDir;
};

} // namespace scenecamtest
