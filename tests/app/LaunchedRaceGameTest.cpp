// The race the launcher starts without the menus: its slots, seed and results, the pause key, the
// next race of a window, and the digest file the launcher checks before the game starts.
#include "core/Game.h"
#include "core/LaunchedRace.h"

#include "app/Launcher.h"
#include "game/core/RaceGameSupport.h"
#include "net/CNetworkClock.h"
#include "net/NetworkManager.h"
#include "race/RaceCar.h"
#include "render/TextFormatting.h"
#include "track/TrafficManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace launched_race_game_test {

TEST(LaunchedRacePaths, TheDigestFileIsMadeBeforeTheGameOrRefused) {
    qxtest::TempDir tmp;
    std::filesystem::create_directories(tmp.file("folder"));
    const struct {
        std::string path;
        const char* error; // null: accepted
    } rows[] = {
        {tmp.file("digests.txt"), nullptr},
        {tmp.file("folder"), "is a folder"},
        {tmp.file("missing/digests.txt"), "cannot write the state digest file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        app::LaunchOptions o;
        o.dataDir = qxtest::binaryDir() + "/content";
        o.stateHashPath = row.path;
        std::string error;
        EXPECT_EQ(app::checkLaunchPaths(o, error), row.error == nullptr) << error;
        if (row.error) {
            EXPECT_NE(error.find(row.error), std::string::npos) << error;
        } else {
            EXPECT_TRUE(std::filesystem::is_regular_file(row.path));
            EXPECT_TRUE(std::filesystem::path(o.stateHashPath).is_absolute());
        }
    }
}

class LaunchedRaceGame : public RaceGameTest {
protected:
    void TearDown() override {
        ResetLaunchedRaceCount();
        RaceGameTest::TearDown();
    }
    // The launched race from its load to the running race.
    void Launch(int opponents, uint32_t seed) {
        RaceLaunch& launch = GetRaceLaunch();
        launch.trackIndex = 0;
        launch.opponents = opponents;
        launch.seed = seed;
        launch.autopilot = true;
        StartLaunchedRace(*game);
        for (int f = 0; f < 500 && StateId() != GS_Race::kStateRace; ++f) Frame();
        race = GS_Race::FindInstance();
        ASSERT_EQ(StateId(), GS_Race::kStateRace);
        scene = race->GetTrackScene();
        ASSERT_NE(scene, nullptr);
    }
};

TEST_F(LaunchedRaceGame, TheLaunchSetsTheRacersAndSeedsTheWorld) {
    RaceLaunch& launch = GetRaceLaunch();
    launch.trackIndex = 0;
    launch.opponents = 2;
    launch.seed = 99;
    StartLaunchedRace(*game);
    // The world's generators take the launch's seed before the load draws from them.
    ASSERT_NE(TrafficManager::FindInstance(), nullptr);
    EXPECT_EQ(TrafficManager::FindInstance()->Random().state, 99u);
    EXPECT_EQ(GetLaunchedRaceCount(), 1);
    for (int k = 1; k < 6; ++k) EXPECT_EQ(game->m_carIndices[k], k <= 2 ? -1 : GS_Race::kAbsentRacer) << k;
    for (int f = 0; f < 500 && StateId() != GS_Race::kStateRace; ++f) {
        Frame();
        if (StateId() == GS_Race::kStateCountdown) EXPECT_TRUE(IsLaunchedRaceRunning());
    }
    race = GS_Race::FindInstance();
    ASSERT_EQ(StateId(), GS_Race::kStateRace);
    EXPECT_EQ(race->GetTrackScene()->GetRaceCarCount(), 3);
    EXPECT_TRUE(IsLaunchedRaceRunning());
    EXPECT_FALSE(IsLaunchedRaceFinished());
    // The next race of the run takes the next seed.
    RestartLaunchedRace(*race);
    EXPECT_EQ(TrafficManager::FindInstance()->Random().state, 100u);
    EXPECT_EQ(GetLaunchedRaceCount(), 2);
}

TEST_F(LaunchedRaceGame, ThePauseKeyHoldsTheRunningRaceAndLetsItGo) {
    EXPECT_FALSE(HandleRaceKey(kPauseRaceKey, true)) << "outside a race the key is the menus'";
    Launch(1, 5);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_FALSE(HandleRaceKey(38, true)) << "other keys are the game's";
    EXPECT_FALSE(HandleRaceKey(kReturnKey, true)) << "Return turns only the tutorial's pages";
    EXPECT_TRUE(HandleRaceKey(kPauseRaceKey, true));
    EXPECT_TRUE(race->m_bPaused);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame) << "the pause menu shows";
    EXPECT_TRUE(HandleRaceKey(kPauseRaceKey, false)) << "the key's release changes nothing";
    EXPECT_TRUE(race->m_bPaused);
    const int32_t clock = scene->m_raceClock.GetTime();
    const zorvik::core::vector3df at = scene->GetRaceCar(1)->m_position;
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_EQ(scene->m_raceClock.GetTime(), clock);
    EXPECT_EQ(scene->GetRaceCar(1)->m_position, at);
    HandleRaceKey(kPauseRaceKey, true);
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_GT(scene->m_raceClock.GetTime(), clock);
}

TEST_F(LaunchedRaceGame, ACarThatFinishedBeforeTheEndKeepsItsOwnFinishTime) {
    Launch(2, 11);
    for (int f = 0; f < 60; ++f) Frame();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    RaceCar* early = scene->GetRaceCar(1);
    ASSERT_NE(early, nullptr);
    ASSERT_EQ(early->m_finishTimeMs, -1);
    early->SetLap(game->m_nLapCount + 1);
    const int32_t finish = early->m_finishTimeMs;
    ASSERT_GE(finish, 0) << "the last lap completed";
    for (int f = 0; f < 90; ++f) Frame();
    EXPECT_EQ(early->m_finishTimeMs, finish) << "once only";
    EXPECT_GT(early->m_chrono.GetTime(), finish) << "the race clock runs on";
    race->CheckRaceEnd(true, true);
    Frame();
    ASSERT_TRUE(IsLaunchedRaceFinished());
    const std::string results = FormatRaceResults(*scene, game->m_nLapCount);
    EXPECT_NE(results.find("car 1 " + FormatRaceTime(finish)), std::string::npos) << results;
    RestartLaunchedRace(*race);
    EXPECT_EQ(early->m_finishTimeMs, -1) << "a new race";
}

// In a network race the results line reads the room's standings, as the results page does: a
// rival whose finish time came from the room (a stand-in that sent it without driving a metre)
// finished with that time and is never out; the finished cars go by those times, equal times by
// the results rows' keys, the rest by place.
TEST_F(LaunchedRaceGame, ANetworkRacesResultsLineTakesTheRoomsFinishTimes) {
    Launch(2, 11);
    for (int f = 0; f < 60; ++f) Frame();
    race->CheckRaceEnd(true, true);
    Frame();
    ASSERT_TRUE(IsLaunchedRaceFinished());
    // The room: the player (peer 3, car 0) and two rivals (peers 5 and 4, cars 1 and 2).
    NetworkManager& network = NetworkManager::GetInstance();
    network.ClearPlayers();
    const int32_t peers[3] = {3, 5, 4};
    for (int car = 0; car < 3; ++car) {
        network.AddNetworkPlayer(peers[car], car == 0);
        network.FindPlayer(peers[car])->m_carIndex = car;
    }
    // The places the race gave the cars: the player first, then cars 1 and 2.
    for (int car = 0; car < 3; ++car) scene->GetRaceCar(car)->SetRacePosition(car + 1);
    const struct {
        const char* name;
        int32_t times[3];  // the room's finish time of each car; -1: none
        const char* line;
    } rows[] = {
        {"no room times: by place, all out", {-1, -1, -1},
         "1. car 0 (player) out after 0 laps, 2. car 1 out after 0 laps, 3. car 2 out after 0 laps"},
        {"a stand-in's time", {-1, 41230, -1},
         "1. car 1 00:41.23, 2. car 0 (player) out after 0 laps, 3. car 2 out after 0 laps"},
        {"all finished, by time", {45000, 41230, 43010},
         "1. car 1 00:41.23, 2. car 2 00:43.01, 3. car 0 (player) 00:45.00"},
        {"equal times by the rows' keys", {41230, 41230, 41230},
         "1. car 0 (player) 00:41.23, 2. car 2 00:41.23, 3. car 1 00:41.23"},
    };
    CNetworkClock* clock = CNetworkClock::GetInstance();
    clock->SetNetworkGameActive(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        network.ResetRaceResults();
        NetRaceResults& r = network.Results();
        for (int car = 0; car < 3; ++car)
            for (int k = 0; k < NetRaceResults::kRows; ++k)
                if (r.keys[k] == peers[car]) r.times[k] = row.times[car];
        EXPECT_EQ(FormatRaceResults(*scene, 1), row.line);
    }
    clock->SetNetworkGameActive(false);
    network.ClearPlayers();
}

TEST_F(LaunchedRaceGame, AnEndedRaceGivesItsResultsAndTheNextRaceStartsAtItsCountdown) {
    Launch(2, 11);
    for (int f = 0; f < 60; ++f) Frame();
    EXPECT_FALSE(IsLaunchedRaceFinished());
    race->CheckRaceEnd(true, true);
    Frame();
    ASSERT_TRUE(IsLaunchedRaceFinished());
    EXPECT_FALSE(IsLaunchedRaceRunning());
    EXPECT_FALSE(HandleRaceKey(kPauseRaceKey, true) && race->m_bPaused) << "no pause once the race is over";
    // Nobody finished a lap: every car is out, the player's car marked.
    const std::string results = FormatRaceResults(*scene, 3);
    EXPECT_TRUE(std::regex_match(
        results, std::regex(R"(1\. car \d( \(player\))? out after 0 laps, 2\. car \d( \(player\))? out after 0 laps, )"
                            R"(3\. car \d( \(player\))? out after 0 laps)")))
        << results;
    EXPECT_NE(results.find("car 0 (player)"), std::string::npos) << results;

    RestartLaunchedRace(*race);
    EXPECT_EQ(GetLaunchedRaceCount(), 2);
    Frame();
    EXPECT_EQ(StateId(), GS_Race::kStateCountdown);
    EXPECT_FALSE(race->m_bRaceOver);
    for (int f = 0; f < 400 && StateId() != GS_Race::kStateRace; ++f) Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateRace);
    const zorvik::core::vector3df start = scene->GetRaceCar(1)->m_position;
    for (int f = 0; f < 60; ++f) Frame();
    EXPECT_GT((scene->GetRaceCar(1)->m_position - start).getLength(), 100.f) << "the cars race again";
}

} // namespace launched_race_game_test
