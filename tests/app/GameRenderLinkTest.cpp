// Where the shell meets the game's rendering: the application frame counter, the render record
// the shell keeps current, the game scene manager as the device's scene manager and the screen
// fader drawing through it.
#include "app/GameApp.h"
#include "core/Game.h"
#include "core/GameRenderLink.h"
#include "app/MainLoop.h"
#include "core/ScreenFader.h"
#include "core/StateStack.h"

#include "game/core/DebugOverlayFrame.h"
#include "game/core/HeadlessGame.h"

#include "race/DeviceDetailSettings.h"
#include "render/GameEngineObjectFactory.h"
#include "render/GameRenderValues.h"
#include "render/GameSceneManager.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace game_render_link_test {

namespace {

// A GameApp whose outside steps do nothing.
struct QuietApp {
    GameApp app;
    bool reactivate = false;
    // The stateUpdate step captures this object and reads reactivate on each call, so a test can
    // flip the flag between frames, but the object must not be copied or moved.
    QuietApp() {
        FrameSteps& s = app.Steps();
        s.deviceRun = [] { return true; };
        s.stateUpdate = [this] { return reactivate; };
        // The clock stands still, so the tests here depend on the number of frames and not on
        // time.
        s.realTime = [] { return 1000u; };
        s.gameUpdate = [](int32_t) {};
        s.draw = [] {};
        s.drawExternal = [] {};
        s.externalConnected = [] { return false; };
        s.networkGameActive = [] { return false; };
        s.raceKind = [] { return 0; };
        s.closeConnection = [] {};
    }
};

TEST(GameRenderLink, EveryFrameAdvancesTheCounterAndRefreshesTheRecord) {
    QuietApp q;
    // The record is shared by the whole process; clearing it keeps a count left by another test
    // from passing for this one's.
    GetGameRenderValues() = GameRenderValues();
    q.app.Update();
    q.app.Update();
    EXPECT_EQ(q.app.GetFrameCounter(), 2u);
    EXPECT_EQ(GetGameRenderValues().frameCounter, 2u);
    // A reactivating frame counts, but draws nothing and leaves the record.
    q.reactivate = true;
    // The counter goes from 2 to 3 while the record stays at 2, so counting has to come before the
    // early return for a reactivated frame and the refresh after it.
    q.app.Update();
    EXPECT_EQ(q.app.GetFrameCounter(), 3u);
    EXPECT_EQ(GetGameRenderValues().frameCounter, 2u);
    // A paused frame outside a network game is no frame.
    q.reactivate = false;
    q.app.Pause();
    // networkGameActive answers false here, so the paused frame must end before the counter is
    // touched.
    q.app.Update();
    EXPECT_EQ(q.app.GetFrameCounter(), 3u);
}

TEST(GameRenderLink, TheRecordFollowsTheGameAndTheDeviceModel) {
    HeadlessGame headless;
    headless.Prepare();
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    // The game's fields have to be set before UpdateGameRenderValues, which takes them over into
    // the record when called.
    game->m_nCurrentTrack = 4;
    game->m_bMultiplayerRace = true;
    g_deviceDetailSettings = DeviceDetailSettings();
    ApplyDeviceDetailSettings(true);
    // Called directly, without an application frame; the 0 passed in is what frameCounter must
    // show below.
    UpdateGameRenderValues(0);
    const GameRenderValues& v = GetGameRenderValues();
    EXPECT_EQ(v.stateId, StateStack::ManageInstance()->GetCurrentId());
    EXPECT_EQ(v.currentTrack, 4);
    EXPECT_TRUE(v.networkFlag);
    EXPECT_EQ(v.driverType, 1);
    EXPECT_EQ(v.frameCounter, 0u);
    EXPECT_EQ(v.deviceModel, GetDeviceModelId());
    // Forced low: the detail values are row 0's.
    EXPECT_EQ(v.detailModel, 0);
    EXPECT_TRUE(v.detail.oldDevice);
    EXPECT_EQ(v.detail.skidTrailSegments, 16);
    EXPECT_EQ(v.detail.nitroTrailSegments, 5);
    EXPECT_TRUE(v.detail.smallScreen) << "64 x 48";
    headless.Release();
    // The record and the detail settings outlive the headless game, so both go back to their
    // defaults for the tests that follow.
    GetGameRenderValues() = GameRenderValues();
    g_deviceDetailSettings = DeviceDetailSettings();
}

// Every device row's detail values, as the effects expect them.
TEST(GameRenderLink, DetailValuesFollowTheSettingsOfEveryRow) {
    struct Row {
        bool oldDevice, high, meshShadow;
        int32_t skid, nitro;
    };
    // The position in the table is the model id given to ApplyDeviceDetailSettings. Rows 0, 1, 5
    // and 6 are old devices, rows 11 to 13 have high detail, and row 4 is the only newer one
    // without a mesh shadow. A row added to kDeviceRowCount but not here would be zero-filled and
    // fail on its trail segments.
    const Row rows[kDeviceRowCount] = {
        {true, false, false, 16, 5},  {true, false, false, 10, 3},  {false, false, true, 24, 6},
        {false, false, true, 24, 6},  {false, false, false, 24, 6}, {true, false, false, 10, 3},
        {true, false, false, 10, 3},  {false, false, true, 24, 6},  {false, false, true, 24, 6},
        {false, false, true, 24, 6},  {false, false, true, 24, 6},  {false, true, true, 24, 6},
        {false, true, true, 24, 6},   {false, true, true, 24, 6},
    };
    for (int32_t row = 0; row < kDeviceRowCount; ++row) {
        DeviceDetailInputs in;
        in.modelId = row;
        // Fresh settings on each turn keep one row's values from leaking into the next.
        DeviceDetailSettings settings;
        ApplyDeviceDetailSettings(in, nullptr, settings);
        const DeviceDetailValues d = DetailValuesFromSettings(settings);
        const Row& e = rows[row];
        EXPECT_EQ(d.oldDevice, e.oldDevice) << row;
        // The high column stands for three values that switch together: effects, road light map
        // and neon shadow.
        EXPECT_EQ(d.highDetailEffects, e.high) << row;
        EXPECT_EQ(d.roadLightMap, e.high) << row;
        EXPECT_EQ(d.neonShadow, e.high) << row;
        EXPECT_EQ(d.meshShadow, e.meshShadow) << row;
        EXPECT_EQ(d.skidTrailSegments, e.skid) << row;
        EXPECT_EQ(d.nitroTrailSegments, e.nitro) << row;
        EXPECT_FALSE(d.smallScreen) << row << ": no render target";
    }
    DeviceDetailSettings small;
    // The loop only ever sees smallScreen false, so the true case is set by hand.
    small.smallScreen = 1;
    EXPECT_TRUE(DetailValuesFromSettings(small).smallScreen);
}

TEST(GameRenderLink, TheGamesDeviceHasTheGameSceneManager) {
    // Checked before the game is created, so the factory must already be active by the time the
    // device and its scene manager are made.
    EXPECT_EQ(zorvik::CEngineObjectFactory::getActive(), &GameEngineObjectFactory::instance());
    HeadlessGame headless;
    headless.Prepare();
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    // The cast gives null for any other kind of scene manager, so the assertion after it proves
    // the type.
    auto* manager = dynamic_cast<GameSceneManager*>(game->m_pSceneManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetGameSceneManager(), manager);
    EXPECT_EQ(manager->Driver->getClearStencil(), 127);
    headless.Release();
    // The manager may be gone after Release, so only the accessor is asked, and the old pointer is
    // not followed.
    EXPECT_EQ(GetGameSceneManager(), nullptr);
}

TEST(GameRenderLink, TheFaderDrawsTheFadeQuadOfTheGameSceneManager) {
    qxtest::RecordingLogger log;
    OverlayFrame frame;
    ASSERT_NE(frame.driver, nullptr);
    ScreenFader f;
    f.Start(0, 510, 0, false);
    // A single step of 510, the same number given to Start, takes the fade to its end, alpha 255,
    // where nothing beneath should show through.
    f.Update(510);
    ASSERT_EQ(f.GetAlpha(), 255);
    // White underneath makes a missed pixel obvious: it would read about 255 where the covered
    // ones read near 0.
    frame.clear(1.f, 1.f, 1.f);
    f.Render();
    frame.read();
    // Nine points, the corners, edge middles and centre, catch a quad that stops short of any
    // side. Each colour channel may be off by 2 for rounding.
    for (int y : {0, frame.height / 2, frame.height - 1})
        for (int x : {0, frame.width / 2, frame.width - 1})
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(frame.at(x, y)[c], 0, 2) << x << "," << y;
    // Black pixels alone do not tell who drew them, so the manager is also asked for its fade
    // material.
    auto* manager = GetGameSceneManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->getFadeMaterial()) << "drawn through the game scene manager";
}

} // namespace

}  // namespace game_render_link_test
