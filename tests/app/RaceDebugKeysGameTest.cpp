// The developers' race keys in the race the launcher starts without the menus (--race): the
// application object made as the launcher makes it, the race without its pages, the keys through
// the view's input as the window's keyboard gives them. A gives the race camera the view of the
// preset after its own, F shows
// every car on the external screen's HUD, 8 and 9 pause and resume the application, W wins the
// race; none of them does anything without --debug-keys.
#include "app/GameApp.h"
#include "app/ViewInput.h"

#include "core/AirplayHud.h"
#include "core/DebugKeys.h"
#include "core/Game.h"
#include "core/LaunchedRace.h"
#include "core/StateStack.h"
#include "game/core/HeadlessGame.h"
#include "platform/device/Documents.h"
#include "platform/input/InputSource.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceStandings.h"
#include "render/TextFormatting.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"

#include "IDevice.h"
#include "ZudRemoteIODriver.h"
#include "platform/audio/AudioSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_debug_keys_game_test {

constexpr int kStepMs = 33;
constexpr int kKeyA = 65, kKeyF = 70, kKeyW = 87, kKey8 = 56, kKey9 = 57;

class RaceDebugKeys : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        m_game.Prepare();
        m_sink = zud::RemoteIODriver::GetSinkConfig();
        platform::audio::SinkConfig audio = m_sink;
        audio.backend = "null";
        zud::RemoteIODriver::SetSinkConfig(audio);
        SetFixedFrameMs(kStepMs);
        // As the launcher sets them for `--race [--debug-keys]`.
        SetDebugKeysEnabled(GetParam());
        GS_Race::RacePagesEnabled() = false;
        RaceLaunch& launch = GetRaceLaunch();
        launch.trackIndex = 0;
        launch.opponents = 2;
        launch.seed = 7;
        launch.autopilot = true;
        ResetLaunchedRaceCount();
        platform::device::setDocumentsPath(m_documents.file("documents"));
        CreateGameApp("1.0", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        ASSERT_NE(GetGameApp(), nullptr);
    }
    void TearDown() override {
        DestroyGameApp();
        SetDebugKeysEnabled(false);
        SetFixedFrameMs(0);
        GetRaceLaunch() = RaceLaunch();
        ResetLaunchedRaceCount();
        if (CAirplayHud* hud = CAirplayHud::Find()) hud->m_bShowAll = false;
        m_game.Release();
        platform::device::setDocumentsPath("");
        zud::RemoteIODriver::SetSinkConfig(m_sink);
    }
    // The application's frame without its drawing: the device hands the input to the application
    // object, the stack applies a change, the game updates.
    void Frame() {
        if (zorvik::IDevice* device = GetEngineDevice()) device->run();
        if (StateStack* stack = StateStack::FindInstance()) stack->Update();
        if (Game* game = Game::GetInstance()) game->Update(kStepMs);
    }
    int StateId() {
        StateStack* stack = StateStack::FindInstance();
        return stack ? stack->GetCurrentId() : -1;
    }
    void Key(int code, bool down) {
        platform::input::Event e;
        e.kind = platform::input::EventKind::Key;
        e.keyCode = code;
        e.pressed = down;
        DispatchInputEvent(e);
    }
    // A tap of the key, a few frames long, as a person presses it.
    void Tap(int code) {
        Key(code, true);
        for (int f = 0; f < 3; ++f) Frame();
        Key(code, false);
        for (int f = 0; f < 3; ++f) Frame();
    }
    SceneCamera* Camera() {
        Game* game = Game::GetInstance();
        return game ? game->GetActiveCamera() : nullptr;
    }

    HeadlessGame m_game;
    qxtest::TempDir m_documents;
    platform::audio::SinkConfig m_sink;
};

TEST_P(RaceDebugKeys, TheRaceKeysWorkInARaceWithoutItsPages) {
    const bool on = GetParam();
    for (int f = 0; f < 2000 && StateId() != GS_Race::kStateRace; ++f) Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateRace);
    GS_Race* race = GS_Race::FindInstance();
    ASSERT_NE(race, nullptr);
    for (int f = 0; f < 30; ++f) Frame();

    SceneCamera* camera = Camera();
    ASSERT_NE(camera, nullptr);
    const int preset = camera->m_nPresetIndex;
    const int view = camera->m_nViewMode;
    const int next = preset + 1 > 39 ? 0 : preset + 1;
    ASSERT_NE(view, next);
    Tap(kKeyA);
    EXPECT_EQ(Camera()->m_nViewMode, on ? next : view) << "A gives the camera the preset after its own";

    Tap(kKeyF);
    EXPECT_EQ(CAirplayHud::Get()->m_bShowAll, on) << "F shows every car on the external HUD";

    // The keyboard's 8 and 9 give the engine's pause and resume requests of the application.
    Tap(kKey8);
    EXPECT_EQ(GetGameApp()->IsPaused(), on) << "8 pauses the application";
    Tap(kKey9);
    EXPECT_FALSE(GetGameApp()->IsPaused()) << "9 resumes it";

    Tap(kKeyW);
    for (int f = 0; f < 60 && !IsLaunchedRaceFinished(); ++f) Frame();
    EXPECT_EQ(IsLaunchedRaceFinished(), on) << "W wins the race";
    if (on) {
        TrackScene* scene = race->GetTrackScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(FormatRaceResults(*scene, 3).rfind("1. car 0 (player)", 0), 0u) << FormatRaceResults(*scene, 3);
        // The results page's standings: the key's winner finished with its time, the rivals still
        // racing; nobody is out.
        const std::vector<StandingsRow> rows = BuildStandings(*scene, 3);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].car, 0);
        EXPECT_TRUE(rows[0].finished);
        EXPECT_EQ(StandingsTimeText(rows[0]), FormatRaceTime(scene->GetRaceCar(0)->m_finishTimeMs));
        for (const StandingsRow& row : rows) {
            EXPECT_EQ(StandingsTimeText(row).find("out"), std::string::npos) << row.car << ": " << StandingsTimeText(row);
            if (row.car != 0) EXPECT_TRUE(row.racing) << row.car;
        }
    } else {
        EXPECT_EQ(StateId(), GS_Race::kStateRace) << "the race runs on";
    }
}

INSTANTIATE_TEST_SUITE_P(DebugKeys, RaceDebugKeys, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace race_debug_keys_game_test
