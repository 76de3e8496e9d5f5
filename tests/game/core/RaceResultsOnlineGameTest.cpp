// The results of an online race in the headless game over the sample content, with the online
// session logged in to the player service and the lobby on loopback (TLS with the test
// authority): the results page sends the race time and the experience to the leaderboards in one
// request, publishes the new level to the room, and tracks the level reached; an academy
// challenge submits its race time instead and goes straight to the multiplayer results.
#include "game/core/RaceGameSupport.h"

#include "game/net/SessionTestSupport.h"

#include "BaseLib/Configuration.h"
#include "core/GameAcademy.h"
#include "Online/CIPhoneSocket.h"
#include "Online/KVXPlayerMPLobby.h"
#include "Online/KVXPlayerServerConfig.h"
#include "Online/XPlayerConfig.h"
#include "Online/XPlayerUtils.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"
#include "net/NetEvents.h"
#include "net/NetworkManager.h"
#include "online_support/LobbyTestServer.h"
#include "online_support/LoopbackServer.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/QuietPing.h"
#include "online_support/TestCertificateAuthority.h"
#include "profile/GameTracking.h"
#include "race/RaceCar.h"
#include "race/RaceEndPages.h"
#include "race/ScriptManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_results_online_game_test {

using online_test::LobbyTestServer;
using online_test::PlayerRequest;
using online_test::PlayerScriptServer;
using LS = online_test::LobbyTestServer;

namespace {

PlayerScriptServer::Answer Reply(std::string body) {
    return [body](const PlayerRequest&) { return PlayerScriptServer::Body(body); };
}

} // namespace

class RaceResultsOnlineGame : public RaceGameTest {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }

    void SetUp() override {
        RaceGameTest::SetUp();
        if (HasFatalFailure()) return;
        folder = m_documents.file("online");
        std::filesystem::create_directories(folder);
        XPlayerSetSavePathPrefix(folder + "/");
        std::ofstream(folder + "/oconf.bar") << "QZN: 4242\nGAME_PARAM_COUNT: 2\nGAME_PARAM_TYPE: 1|1\n";
        KVXPlayerSereverConfig::ResetProcessState();
        XPlayerConfigClear();
        sConfiguration.SetCAFileFullPath(authority->CaFile().c_str());
        KVXPlayerMPLobby::SetPingFactory(&online_test::QuietPing);
        KVXPlayerMPLobby::SetRequireTls(true);
        clock = new nettest::FakeClock();
        CNetworkClock::SetInstance(clock);
        clock->Start();
        sessiontest::InstallRecordingManagers();
        // The academy reaches the game through the game's own hooks, as the application sets them.
        online::SetAcademyHooks(MakeGameAcademyHooks());
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        COnlineMatchmaker::Install();
        online::VersionText() = "1.0";
        session = new COnlineSession();
        CNetSession::SetInstance(session);

        lobby = std::make_unique<LobbyTestServer>(
            online_test::LobbyTestServerOptions{authority->Server().certFile, authority->Server().keyFile});
        online_test::HttpTestServerOptions tls;
        tls.tls = true;
        tls.certFile = authority->Server().certFile;
        tls.keyFile = authority->Server().keyFile;
        scripts = std::make_unique<PlayerScriptServer>(
            std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer>{
                {{'f', 15}, Reply("f|15|r|s|u|Alice|t|9|un|42|")},
                {{'f', 107}, Reply("f|107|r|s|127.0.0.1:" + std::to_string(lobby->Port()))},
                {{'f', 17}, Reply("f|17|r|s|")},
                {{'f', 61}, Reply("f|61|r|s|0|")},
                {{'f', 110}, Reply("f|110|r|s|")},
                {{'g', 101}, Reply("g|101|r|s|")}},
            tls);
        config = std::make_unique<PlayerScriptServer>(std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer>{
            {{'f', 1}, Reply("f|1|r|s|XplayerURL|https://127.0.0.1:" + std::to_string(scripts->Port()) +
                             "/ope/xplayer.php|type|t|XPPHPVerNo|3|")}});
        online::SetConfigurationHost("http://127.0.0.1:" + std::to_string(config->Port()));
    }
    void TearDown() override {
        NetworkManager& network = NetworkManager::GetInstance();
        network.m_bAcademyMode = network.m_bAcademyResult = false;
        network.m_playerLevel = -1;
        sessiontest::TearDownSessionLayer();
        online::SetAcademyHooks({});
        CMatchmaker::DestroyInstance();
        CMatchmaker::SetFactory(nullptr);
        online::DestroyProcessObjects();
        online::LobbyEvents().Clear();
        online::SetConfigurationHost("");
        online::VersionText().clear();
        KVXPlayerSereverConfig::ResetProcessState();
        XPlayerConfigClear();
        KVXPlayerMPLobby::SetPingFactory(nullptr);
        sConfiguration.SetCAFileFullPath(nullptr);
        XPlayerSetSavePathPrefix("");
        EXPECT_TRUE(online_test::WaitUntil([] { return !CIPhoneSocket::IsLookupRunning(); }));
        RaceGameTest::TearDown();
    }

    bool Pump(const std::function<bool()>& done) {
        return online_test::WaitUntil(
            [&] {
                clock->Advance(1);
                session->Update();
                return done();
            },
            30000);
    }
    // The session started, the player logged in and in a room of its own.
    void LogInAndHost() {
        ASSERT_EQ(session->Start(6), 0);
        ASSERT_TRUE(Pump([&] { return session->AreComponentsCreated() && session->IsStarted(); }));
        COnlineMatchmaker& matchmaker = *COnlineMatchmaker::Find();
        ASSERT_EQ(matchmaker.Login("alice", "secret", "x"), 1);
        ASSERT_TRUE(Pump([&] { return matchmaker.IsLoggedIn(); }));
        lobby->SetReply(11, 12, LS::Int(0) + LS::Int(7));
        CNetRoom room;
        room.SetSlot(1, 4);
        ASSERT_EQ(session->Host(true, room), 0);
        ASSERT_TRUE(Pump([&] { return session->IsConnected(); }));
    }
    // The race won, as a network game: the race end leads to the results page (47).
    void EndOnlineRace() {
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
            RaceCar* car = scene->GetRaceCar(i);
            car->m_lap = game->m_nLapCount + 1;
            car->m_racePosition = i + 1;
            car->m_raceProgress = 100 - i;
        }
        ScriptManager::FindInstance()->Reset();
        clock->SetNetworkGameActive(true);
        ASSERT_TRUE(race->CheckRaceEnd(true, true));
        for (int f = 0; f < 10 && StateId() != GS_Race::kStateResults; ++f) Frame();
        ASSERT_EQ(StateId(), GS_Race::kStateResults);
        // The results page builds its screen as it is activated, in the state's next update.
        Frame();
    }
    std::vector<PlayerRequest> RequestsOf(char kind, int32_t number) {
        std::vector<PlayerRequest> out;
        for (const PlayerRequest& r : scripts->Requests())
            if (r.kind == kind && r.number == number) out.push_back(r);
        return out;
    }

    static std::unique_ptr<online_test::TestCertificateAuthority> authority;
    std::string folder;
    nettest::FakeClock* clock = nullptr;
    COnlineSession* session = nullptr;
    std::unique_ptr<PlayerScriptServer> scripts;
    std::unique_ptr<PlayerScriptServer> config;
    std::unique_ptr<LobbyTestServer> lobby;
};
std::unique_ptr<online_test::TestCertificateAuthority> RaceResultsOnlineGame::authority;

// A won online race: one request to the leaderboards with the race time on the track's board and
// the experience with the win on board 0; the new level to the room through the lobby; the level
// reached tracked.
TEST_F(RaceResultsOnlineGame, AWonRaceSendsItsScoresAndTheNewLevel) {
    ASSERT_NO_FATAL_FAILURE(StartRace(1));
    ASSERT_NO_FATAL_FAILURE(LogInAndHost());
    // The experience is earned from the race's driving actions: the win's among them.
    TrackingRecorder tracking;
    ASSERT_NO_FATAL_FAILURE(EndOnlineRace());
    NetworkManager& network = NetworkManager::GetInstance();
    EXPECT_FALSE(network.m_bAcademyResult);
    const int32_t sum = ScriptManager::FindInstance()->GetActionTotalSum();
    ASSERT_GE(sum, 500);
    const int32_t earned = sum / 500;
    EXPECT_EQ(network.m_playerLevel, earned) << "the stored total was none: it starts from 0";
    const int32_t raceTime = scene->GetRaceCar(0)->m_chrono.GetTime();

    ASSERT_TRUE(Pump([&] { return !RequestsOf('f', 110).empty(); }));
    const std::string text = RequestsOf('f', 110).front().text;
    const std::string board = "l|" + std::to_string(game->m_nCurrentTrack + 1) + "|t|2|sl|0|s|" + std::to_string(raceTime) + "|";
    const std::string experience = "l|0|t|1|sl|0|s|" + std::to_string(earned) + "|l|0|t|1|sl|1|s|1|l|0|t|1|sl|2|s|1|";
    EXPECT_NE(text.find(board + experience), std::string::npos) << text;

    // The user parameter with the new level reaches the room (lobby request 36).
    ASSERT_TRUE(Pump([&] {
        for (const auto& m : lobby->Received())
            if (m.type == 36 && m.fields.find(" " + std::to_string(earned) + " 0 0") != std::string::npos) return true;
        return false;
    }));
    int levelUps = 0;
    for (const auto& call : tracking.Calls()) levelUps += call.eventId == kTrackingLevelUp;
    EXPECT_EQ(levelUps, 1);
}

// An academy challenge submits the race time to the academy board and goes on to the multiplayer
// results, marked as an academy result.
TEST_F(RaceResultsOnlineGame, AnAcademyChallengeSubmitsItsRaceTime) {
    ASSERT_NO_FATAL_FAILURE(StartRace(0));
    ASSERT_NO_FATAL_FAILURE(LogInAndHost());
    NetworkManager& network = NetworkManager::GetInstance();
    network.m_bAcademyMode = true;
    ASSERT_NO_FATAL_FAILURE(EndOnlineRace());
    EXPECT_TRUE(network.m_bAcademyResult);
    EXPECT_EQ(game->GetStateStack()->GetPendingId(), kStateAfterNetworkResults);
    const int32_t raceTime = scene->GetRaceCar(0)->m_chrono.GetTime();
    ASSERT_TRUE(Pump([&] { return !RequestsOf('g', 101).empty(); }));
    const std::string text = RequestsOf('g', 101).front().text;
    EXPECT_NE(text.find("|s|" + std::to_string(raceTime) + "|rl|5|"), std::string::npos) << text;
    EXPECT_TRUE(RequestsOf('f', 110).empty()) << "no leaderboard scores for a challenge";
}

} // namespace race_results_online_game_test
