// The start-up road through the game object: GS_Init hands over to the main menu, GS_Video to the
// garage menu; both clear the screen to black.
#include "core/BaseState.h"
#include "core/DebugKeys.h"
#include "core/GS_Init.h"
#include "core/GS_Video.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "services/push/KVAppleMain.h"

#include "game/core/HeadlessGame.h"

#include "IDevice.h"
#include "video/IVideoDriver.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace initial_states_test {

namespace {

class InitialStates : public ::testing::Test {
protected:
    void SetUp() override {
        m_headless.Prepare();
        Game::Create();
        m_game = Game::GetInstance();
        ASSERT_NE(m_game, nullptr);
        ASSERT_NE(m_game->GetDevice(), nullptr);
        m_game->Init();
    }
    void TearDown() override { m_headless.Release(); }

    StateStack& stack() { return *m_game->GetStateStack(); }
    // One frame of the loop: the stack applies its request, then the game runs.
    void frame(int dtMs) {
        stack().Update();
        m_game->Update(dtMs);
    }

    std::array<unsigned char, 4> pixel() {
        std::array<unsigned char, 4> rgba{};
        glReadPixels(sScreenWidth / 2, sScreenHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    qxtest::RecordingLogger m_logger;
    HeadlessGame m_headless;
    Game* m_game = nullptr;
};

TEST_F(InitialStates, GameStartsInInitAndReachesTheMainMenuAfter100Ms) {
    EXPECT_EQ(stack().GetPendingId(), 1);
    stack().Update();
    ASSERT_NE(m_game->GetCurrentState(), nullptr);
    ASSERT_STREQ(m_game->GetCurrentState()->GetName(), "GS_Init");
    auto& init = static_cast<GS_Init&>(*m_game->GetCurrentState());
    EXPECT_EQ(init.GetElapsed(), 0);

    // 60 frames a second: 96 ms after seven updates, 112 after eight.
    for (int n = 1; n <= 7; ++n) {
        m_game->Update(16);
        EXPECT_EQ(stack().GetRequestKind(), StateStack::None) << n;
    }
    // The deltas are summed as given: the first update is not shortened to 1 ms.
    EXPECT_EQ(init.GetElapsed(), 112);
    m_game->Update(16);
    EXPECT_EQ(stack().GetRequestKind(), StateStack::Replace);
    EXPECT_EQ(stack().GetPendingId(), 4);
    // Asked again on every update until the stack applies it.
    m_game->Update(16);
    EXPECT_EQ(stack().GetPendingId(), 4);

    EXPECT_FALSE(stack().Update());
    EXPECT_EQ(stack().GetCurrentId(), 4);
    EXPECT_EQ(m_game->GetCurrentState(), sGameStates[3].state);
    EXPECT_EQ(stack().GetDepth(), 1u);
}

TEST_F(InitialStates, RegistrationIsArmedAfterLoadingOnlyWhileAllowed) {
    ASSERT_NE(m_game->m_pAppleMain, nullptr);
    // Without a network at launch the game never steps it, so the arming stays in sight.
    const bool network = g_bNetworkAtStart;
    g_bNetworkAtStart = false;
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "on" : "off");
        SetPushRegistrationEnabled(allowed);
        m_game->m_pAppleMain->SetEndState();
        m_game->ChangeState(1, true, true);
        stack().Update();
        ASSERT_EQ(stack().GetCurrentId(), 1);
        for (int n = 0; n < 20 && stack().GetCurrentId() != 4; ++n) frame(50);
        ASSERT_EQ(stack().GetCurrentId(), 4);
        EXPECT_EQ(m_game->m_pAppleMain->IsStarted(), allowed);
        EXPECT_EQ(m_game->m_pAppleMain->GetState(), allowed ? KVAppleMain::Init : KVAppleMain::End);
        // A language change re-arms it only while allowed.
        m_game->m_pAppleMain->SetEndState();
        m_game->RestartPushRegistration();
        EXPECT_EQ(m_game->m_pAppleMain->GetState(), allowed ? KVAppleMain::Init : KVAppleMain::End);
        frame(16);
        EXPECT_EQ(m_game->m_pAppleMain->GetState(), allowed ? KVAppleMain::Init : KVAppleMain::End);
    }
    SetPushRegistrationEnabled(false);
    g_bNetworkAtStart = network;
}

TEST_F(InitialStates, StartUpRoadWithLongFrames) {
    int frames = 0;
    while (stack().GetCurrentId() != 4 && frames < 100) {
        frame(33);
        ++frames;
    }
    EXPECT_EQ(stack().GetCurrentId(), 4);
    // Elapsed passes 100 ms at the fifth update (132); the change is applied by the sixth frame.
    EXPECT_EQ(frames, 6);
}

TEST_F(InitialStates, InitCountsAgainWhenEnteredAgain) {
    frame(500);
    auto& init = static_cast<GS_Init&>(*m_game->GetCurrentState());
    m_game->ChangeState(33, false, true);
    frame(16);
    m_game->ChangeState(54, false, true);
    stack().Update();
    ASSERT_EQ(m_game->GetCurrentState(), &init);
    EXPECT_EQ(init.GetElapsed(), 0);
    m_game->Update(50);
    EXPECT_EQ(stack().GetRequestKind(), StateStack::None);
}

TEST_F(InitialStates, VideoHandsOverToTheGarageMenuAtItsFirstUpdate) {
    stack().Update();
    m_game->ChangeState(2, false, true);
    stack().Update();
    ASSERT_STREQ(m_game->GetCurrentState()->GetName(), "GS_Video");
    EXPECT_STREQ(m_game->GetCurrentState()->GetVideoName(), "LOGO_Korvalis_iPhone_480x320.m4v");
    EXPECT_EQ(stack().GetRequestKind(), StateStack::None);
    m_game->Update(16);
    EXPECT_EQ(stack().GetPendingId(), 3);
    stack().Update();
    EXPECT_EQ(stack().GetCurrentId(), 3);
    EXPECT_EQ(m_game->GetCurrentState(), sGameStates[3].state);
}

TEST_F(InitialStates, InitAndVideoClearTheScreenToTransparentBlack) {
    zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        m_game->ChangeState(id, false, true);
        stack().Update();
        driver->setClearColor(zorvik::video::SColor(200, 100, 50, 255));
        driver->clearBuffers(zorvik::video::ECB_COLOR);
        ASSERT_EQ(pixel(), (std::array<unsigned char, 4>{200, 100, 50, 255}));
        stack().RenderTop();
        EXPECT_EQ(pixel(), (std::array<unsigned char, 4>{0, 0, 0, 0}));
        EXPECT_EQ(driver->getClearColor(), zorvik::video::SColor(0, 0, 0, 0));
    }
}

TEST_F(InitialStates, TabAlonePrintsTheMemoryStatisticsWithTheDebugKeys) {
    stack().Update();
    struct Case {
        uint32_t keys;
        bool debugKeys;
        bool printed;
    };
    // Tab is the menus' key for a player; the statistics are a developers' key.
    const Case cases[] = {{1u << 23, true, true},
                          {(1u << 23) | 2u, true, false},
                          {2u, true, false},
                          {1u << 23, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << (c.debugKeys ? " with" : " without") << " the debug keys");
        SetDebugKeysEnabled(c.debugKeys);
        m_game->Reset();
        m_game->SetKey(true, c.keys);
        testing::internal::CaptureStdout();
        m_game->KeyState::Update();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Memory Stats") != std::string::npos, c.printed) << out;
    }
    SetDebugKeysEnabled(false);
}

} // namespace

}  // namespace initial_states_test
