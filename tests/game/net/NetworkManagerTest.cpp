// The network manager over a recording game: sessions by mode, the session events, the time-outs,
// the lobby data, the race messages, the results and the hand-over, the car stream.
#include "NetworkManagerSupport.h"

#include "net/DeviceDetailValue.h"
#include "net/NetBitBuffer.h"
#include "net/NetEvents.h"
#include "profile/Profile.h"
#include "race/DeviceDetailSettings.h"

#include <gtest/gtest.h>

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace network_manager_test {

using namespace nmtest;

namespace {

using Strings = std::vector<std::string>;

// Sessions by mode, recording their starts and stops; mode 3 has none unless asked.
struct ModeLog {
    Strings lines;
    bool online = false;
};
ModeLog& Log() {
    static ModeLog log;
    return log;
}

class ModeSession : public sessiontest::TestSession {
public:
    explicit ModeSession(int mode) : m_mode(mode) {}
    int Start(int maxPlayers) override {
        Log().lines.push_back("start " + std::to_string(m_mode) + " max " + std::to_string(maxPlayers));
        SetStarted(true);
        return 0;
    }
    int Stop() override {
        if (IsStarted()) Log().lines.push_back("stop " + std::to_string(m_mode));
        SetStarted(false);
        return 0;
    }

private:
    int m_mode;
};

class SessionModes : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        CNetSession::SetInstance(nullptr);
        m_session = nullptr;
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
        m_clock->SetNetworkGameActive(false);
        Log() = ModeLog();
        CNetSession::SetFactory([](int mode) -> CNetSession* {
            if (mode == NET_SESSION_MODE_ONLINE && !Log().online) return nullptr;
            return new ModeSession(mode);
        });
    }
};

} // namespace

TEST_F(SessionModes, EachModeStartsItsSessionAndStopsTheOther) {
    struct Step {
        int mode;
        Strings lines;
        int sessionMode;
        bool active;
    };
    const Step steps[] = {
        {1, {"start 1 max 6"}, 1, true},
        // The active mode's session is left alone.
        {1, {}, 1, true},
        {2, {"stop 1", "start 2 max 2"}, 2, true},
        {1, {"stop 2", "start 1 max 6"}, 1, true},
        // An unknown mode starts and stops nothing.
        {7, {}, 1, true},
        // No online session in this build: the LAN one ends and nothing replaces it.
        {3, {"stop 1"}, 0, false},
        {3, {}, 0, false},
        {2, {"start 2 max 2"}, 2, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        net.m_state = NetworkManager::kStateLobby;
        net.m_bRaceMaster = true;
        net.m_bConnectionLostPending = true;
        net.m_playerLevel = 7;
        Log().lines.clear();
        net.InitConnection(step.mode);
        EXPECT_EQ(Log().lines, step.lines);
        EXPECT_EQ(CNetSession::GetMode(), step.sessionMode);
        EXPECT_EQ(m_clock->IsNetworkGameActive(), step.active);
        // Every mode, the unknown one too, resets the lobby fields.
        EXPECT_EQ(net.m_state, NetworkManager::kStateIdle);
        EXPECT_FALSE(net.m_bRaceMaster);
        EXPECT_FALSE(net.m_bConnectionLostPending);
        EXPECT_EQ(net.m_playerLevel, -1);
    }
    EXPECT_NE(std::find(game.console.begin(), game.console.end(), "NetworkManager: InitPartial() - MATCHING_KVLIVE\n"),
              game.console.end());
}

TEST_F(SessionModes, AnOnlineSessionStartsWhenThereIsOneAndClosingEndsIt) {
    Log().online = true;
    net.InitPartial();
    EXPECT_EQ(Log().lines, (Strings{"start 3 max 6"}));
    EXPECT_TRUE(m_clock->IsNetworkGameActive());
    net.AddNetworkPlayer(-1, true);
    net.CloseConnection();
    EXPECT_EQ(Log().lines, (Strings{"start 3 max 6", "stop 3"}));
    EXPECT_FALSE(m_clock->IsNetworkGameActive());
    EXPECT_EQ(CNetSession::GetMode(), 0);
    EXPECT_EQ(net.GetPlayerCount(), 0);
}

namespace {

// The session events, posted before one update; what the menu and the race saw.
struct EventCase {
    const char* name;
    bool inRace;
    bool dialog;
    std::vector<int> clockEvents;
    Strings menu;
    Strings race;
    bool closed;
};

} // namespace

TEST_F(ManagerTest, ClockEventsGiveTheirReactions) {
    const EventCase cases[] = {
        {"error outside the race", false, false, {NET_EVENT_CLOCK_ERROR_CODE}, {"showErrorMessage(\"T60107\",\"menu_3\")"}, {}, true},
        {"error value outside the race", false, false, {NET_EVENT_CLOCK_ERROR_VALUE}, {"showErrorMessage(\"T60107\",\"menu_3\")"}, {}, true},
        {"error in the race", true, false, {NET_EVENT_CLOCK_ERROR_CODE}, {}, {"lost 12 broadcast"}, false},
        {"error in a race dialog", true, true, {NET_EVENT_CLOCK_ERROR_CODE}, {}, {}, false},
        {"error with the last close outside", false, false,
         {NET_EVENT_CLOCK_ERROR_CODE, NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED}, {}, {}, false},
        // The session still stands (this side hosts): nobody is left to race with, and the race
        // goes on.
        {"last close in the race", true, false, {NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED}, {}, {}, false},
        {"last close outside", false, false, {NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED}, {}, {}, false},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock->GetEventQueue().Clear();
        m_clock->SetNetworkGameActive(true);
        // A LAN game again after a case that closed the connection.
        CNetSession::SetMode(NET_SESSION_MODE_LAN);
        Be(1, 1);
        game.menu.clear();
        game.race.clear();
        game.stateName = c.inRace ? "GS_Race" : "GS_MenuMain";
        game.dialog = c.dialog;
        net.m_bConnectionLostPending = false;
        for (int id : c.clockEvents) m_clock->GetEventQueue().Post(id);
        net.Update(16);
        EXPECT_EQ(game.menu, c.menu);
        EXPECT_EQ(game.race, c.race);
        EXPECT_EQ(!m_clock->IsNetworkGameActive(), c.closed);
        EXPECT_EQ(net.m_bConnectionLostPending, c.dialog);
        for (int id : c.clockEvents) EXPECT_FALSE(m_clock->GetEventQueue().Find(id, false)) << id;
    }
}

TEST_F(ManagerTest, ALossDuringARaceDialogIsShownOnceTheDialogIsGone) {
    game.stateName = "GS_Race";
    game.dialog = true;
    m_clock->GetEventQueue().Post(NET_EVENT_CLOCK_ERROR_CODE);
    net.Update(16);
    net.Update(16);
    EXPECT_TRUE(game.race.empty());
    game.dialog = false;
    net.Update(16);
    net.Update(16);
    EXPECT_EQ(game.race, (Strings{"lost 12 broadcast"}));
}

TEST_F(ManagerTest, OneErrorReportAFrameTheCodeFirst) {
    game.stateName = "GS_Race";
    m_clock->GetEventQueue().Post(NET_EVENT_CLOCK_ERROR_VALUE);
    m_clock->GetEventQueue().Post(NET_EVENT_CLOCK_ERROR_CODE);
    net.Update(16);
    EXPECT_EQ(game.race.size(), 1u);
    EXPECT_FALSE(m_clock->GetEventQueue().Find(NET_EVENT_CLOCK_ERROR_CODE, false));
    EXPECT_TRUE(m_clock->GetEventQueue().Find(NET_EVENT_CLOCK_ERROR_VALUE, false));
    net.Update(16);
    EXPECT_EQ(game.race.size(), 2u);
    EXPECT_FALSE(m_clock->GetEventQueue().Find(NET_EVENT_CLOCK_ERROR_VALUE, false));
}

TEST_F(ManagerTest, GameEventsGiveTheirReactions) {
    struct Case {
        const char* name;
        int event;
        int data;
        int stateBefore;
        Strings menu;
        int stateAfter;
        int playersAfter;
    };
    const Case cases[] = {
        // The lobby is told who hosts by the host change that follows.
        {"host left", NET_GAME_PEER_LEFT, 1, NetworkManager::kStateLobby, {}, NetworkManager::kStateLobby, 1},
        {"found room gone", NET_GAME_FOUND_GONE, 0, NetworkManager::kStateIdle,
         {"showErrorMessage(\"T40072\",\"Multi_menu\")"}, NetworkManager::kStateSearching, 2},
        // A room that filled up while this side was joining it: the search goes on.
        {"room full", NET_GAME_SESSION_FULL, 0, NetworkManager::kStateJoining,
         {"showErrorMessage(\"T40041\",\"Multi_menu\")"}, NetworkManager::kStateSearching, 2},
        {"race begun", NET_GAME_SESSION_RACING, 0, NetworkManager::kStateJoining,
         {"showErrorMessage(\"T4014C\",\"Multi_menu\")"}, NetworkManager::kStateSearching, 2},
        {"own slot active while joining", NET_GAME_LOCAL_SLOT_ACTIVE, 0, NetworkManager::kStateJoining,
         {"gotoLobby()"}, NetworkManager::kStateLobby, 2},
        {"session started while searching", NET_GAME_SESSION_STARTED, 0, NetworkManager::kStateSearching, {},
         NetworkManager::kStateSearching, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Be(17, 1);
        net.ClearPlayers();
        AddPlayers({1, 17});
        game.menu.clear();
        net.m_state = c.stateBefore;
        CNetSession::GetGameEvents().Post(c.event, &c.data, sizeof c.data);
        net.Update(16);
        // Slot refreshes are left out of the comparison.
        Strings menu;
        for (const std::string& m : game.menu)
            if (m.rfind("Multiplayer_changeSlot", 0) != 0) menu.push_back(m);
        EXPECT_EQ(menu, c.menu);
        EXPECT_EQ(net.m_state, c.stateAfter);
        EXPECT_FALSE(CNetSession::GetGameEvents().Find(c.event, false));
        EXPECT_EQ(net.GetPlayerCount(), c.playersAfter);
    }
}

TEST_F(ManagerTest, APeerJoiningAsksForItsDataAndTakesAJoinerToTheLobby) {
    Be(17, 1);
    net.m_state = NetworkManager::kStateJoining;
    const int peer = 33;
    CNetSession::GetGameEvents().Post(NET_GAME_PEER_JOINED, &peer, sizeof peer);
    net.Update(16);
    EXPECT_EQ(net.GetPlayerIndex(33), 0);
    EXPECT_EQ(Messages().TakeSent(), (Strings{"MsgGetLobbyUserInfo 33"}));
    EXPECT_EQ(game.menu.front(), "gotoLobby()");
    EXPECT_EQ(net.m_state, NetworkManager::kStateLobby);
    // A second join event for the same peer changes nothing and sends nothing.
    CNetSession::GetGameEvents().Post(NET_GAME_PEER_JOINED, &peer, sizeof peer);
    net.Update(16);
    EXPECT_EQ(net.GetPlayerCount(), 1);
    EXPECT_TRUE(Messages().TakeSent().empty());
}

TEST_F(ManagerTest, TimeOutsRunOnTheGivenClock) {
    struct Case {
        const char* name;
        int mode;
        int32_t waited;
        bool expired;
    };
    const Case joins[] = {{"LAN just before", NET_SESSION_MODE_LAN, 40000, false},
                          {"LAN at 40001", NET_SESSION_MODE_LAN, 40001, true},
                          {"Bluetooth waits", NET_SESSION_MODE_BLUETOOTH, 400000, false}};
    for (const Case& c : joins) {
        SCOPED_TRACE(c.name);
        CNetSession::SetMode(c.mode);
        game.menu.clear();
        net.m_state = NetworkManager::kStateJoining;
        net.m_joinTimer = 0;
        for (int32_t t = 0; t < c.waited; t += 1000) net.Update(std::min<int32_t>(1000, c.waited - t));
        EXPECT_EQ(net.m_state, c.expired ? NetworkManager::kStateIdle : NetworkManager::kStateJoining);
        EXPECT_EQ(game.menu, c.expired ? Strings{"showErrorMessage(\"T60107\",\"menu_3\")"} : Strings{});
    }
}

TEST_F(ManagerTest, TheLobbyTimeOutEndsTheSessionAfter30000Ms) {
    net.ArmLobbyTimeout(true);
    net.Update(29999);
    EXPECT_TRUE(m_clock->IsNetworkGameActive());
    net.Update(1);
    EXPECT_FALSE(m_clock->IsNetworkGameActive());
    EXPECT_FALSE(net.m_bLobbyTimeoutArmed);
    EXPECT_NE(std::find(game.menu.begin(), game.menu.end(), "showErrorMessage(\"T60107\",\"menu_3\")"), game.menu.end());
    // Disarmed, it never fires.
    game.menu.clear();
    net.ArmLobbyTimeout(false);
    net.Update(100000);
    EXPECT_TRUE(game.menu.empty());
}

TEST_F(ManagerTest, RaceSilenceCountsOnlyFromTheFirstStampOnTheMonotonicClock) {
    Be(17, 1);
    AddPlayers({1, 17});
    InRace(2);
    // No stamp yet: never.
    game.now = 900000;
    net.Update(16);
    EXPECT_TRUE(game.race.empty());
    // A car state from the host stamps the time.
    Messages().Deliver<MsgCarState>("MsgCarState", 1).SetOwnerId(1);
    net.Update(16);
    EXPECT_EQ(net.m_lastReceiveTime, 900000u);
    game.now += 40000;
    net.Update(16);
    EXPECT_TRUE(game.race.empty());
    // A dialog holds the rule back.
    game.now += 1;
    game.dialog = true;
    net.Update(16);
    EXPECT_TRUE(game.race.empty());
    game.dialog = false;
    net.Update(16);
    EXPECT_EQ(game.race, (Strings{"lost 12 broadcast"}));
    EXPECT_FALSE(m_clock->IsNetworkGameActive());
    EXPECT_EQ(net.m_lastReceiveTime, 0u);
}

TEST_F(ManagerTest, PlayerNamesAreShortenedAndTerminated) {
    // The seat shows the record's name whole (15 letters at most).
    struct Case {
        const char* name;
        const char* record;
    };
    const Case cases[] = {
        {"Ann", "Ann"},
        {"Seven77", "Seven77"},
        {"Eight888", "Eight888"},
        {"Fifteen15555555", "Fifteen15555555"},
        {"Sixteen166666666", "Sixteen16666..."},
        {"AVeryLongPlayerNameIndeed", "AVeryLongPla..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net.ClearPlayers();
        game.menu.clear();
        game.playerName = c.name;
        net.AddNetworkPlayer(1, true);
        ASSERT_EQ(net.GetPlayerCount(), 1);
        EXPECT_STREQ(net.m_players[0]->m_name, c.record);
        // Every seat is written again; seat 0 holds the player.
        const std::string seat0 = std::string("Multiplayer_changeSlot(0,false,\"") + c.record +
                                  "\",\"Car3/10\",true,-1,\"\",false,0,1,true)";
        EXPECT_NE(std::find(game.menu.begin(), game.menu.end(), seat0), game.menu.end()) << seat0;
    }
    // The own record's car data: paint values of preset 0 and the decal.
    const PlayerInfo* own = net.m_players[0];
    EXPECT_EQ(own->m_carId, 3);
    EXPECT_EQ(own->m_carValues[0], 359);
    EXPECT_EQ(own->m_carValues[2], 361);
    EXPECT_EQ(own->m_carExtra, 4);
}

TEST_F(ManagerTest, TheOwnCarsPaintValuesFollowItsColourIndexTheCustomColourToo) {
    const struct {
        int32_t index;
        int32_t first;
    } rows[] = {{2, 65}, {9, 86}, {10, 89}, {11, 59}, {-1, 59}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        game.params[3][42] = r.index;
        for (int n = 59; n <= 91; ++n) game.params[3][n] = 1000 + n;
        int32_t carId = -1, values[3] = {}, extra = 0;
        ASSERT_TRUE(net.GetLocalCarInfo(carId, values, extra));
        EXPECT_EQ(carId, 3);
        EXPECT_EQ(values[0], 1000 + r.first);
        EXPECT_EQ(values[2], 1000 + r.first + 2);
    }
}

TEST_F(ManagerTest, LobbySlotsShowPlayersWithCarsAndEmptySlotsOtherwise) {
    AddPlayers({1, 17});
    net.m_players[1]->m_carId = -1;
    net.m_trackIndex = 4;
    net.RefreshSlots();
    ASSERT_EQ(game.menu.size(), 6u);
    EXPECT_EQ(game.menu[0], "Multiplayer_changeSlot(0,false,\"P1\",\"Car10/10\",true,4,\"\",false,0,2,true)");
    // A player whose car is not known yet, and the free slots: eight values.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(game.menu[size_t(i)],
                  "Multiplayer_changeSlot(" + std::to_string(i) + ",true,\"\",\"\",false,4,\"\",false)");
}

TEST_F(ManagerTest, LobbyInfoFillsTheSendersRecordWithATerminatedName) {
    Be(1, 1);
    AddPlayers({1, 17});
    auto& info = Messages().Deliver<MsgLobbyUserInfo>("MsgLobbyUserInfo", 17);
    // All 16 name bytes used.
    std::memcpy(info.GetPayload(), "ABCDEFGHIJKLMNOP", 16);
    const int32_t words[5] = {21, 0x112233, 0x445566, 0x778899, 5};
    for (int i = 0; i < 5; ++i) info.SetCarValue(i, words[i]);
    info.SetLevel(700);
    info.SetMaster(true);
    // From a peer with no record: nothing.
    Messages().Deliver<MsgLobbyUserInfo>("MsgLobbyUserInfo", 49).SetCarValue(0, 99);
    net.Update(16);
    const PlayerInfo* p = net.FindPlayer(17);
    EXPECT_STREQ(p->m_name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(p->m_carId, 21);
    EXPECT_EQ(p->m_carValues[1], 0x445566);
    EXPECT_EQ(p->m_carExtra, 5);
    EXPECT_EQ(p->m_level, 700);
    EXPECT_TRUE(p->m_bMaster);
    EXPECT_EQ(net.GetPlayerCount(), 2);
}

TEST_F(ManagerTest, TheOwnLobbyDataGoesOutWhenAsked) {
    Be(17, 1);
    game.playerName = "Sam";
    net.AddNetworkPlayer(17, false);
    Messages().Deliver<MsgGetLobbyUserInfo>("MsgGetLobbyUserInfo", 1).SetPeerId(33);
    net.Update(16);
    EXPECT_TRUE(Messages().TakeSent().empty());
    Messages().Deliver<MsgGetLobbyUserInfo>("MsgGetLobbyUserInfo", 1).SetPeerId(17);
    net.Update(16);
    auto* info = Messages().LastSent<MsgLobbyUserInfo>("MsgLobbyUserInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetPlayerName(), "Sam");
    EXPECT_EQ(info->GetCarValue(0), 3);
    EXPECT_EQ(info->GetLevel(), -1);
    EXPECT_EQ(info->GetReady(), 1);
    EXPECT_FALSE(info->IsMaster());
}

TEST_F(ManagerTest, ToggleReadyTwicePublishesTwiceAndEndsUnchanged) {
    net.ToggleReady();
    EXPECT_TRUE(net.m_bReady);
    net.ToggleReady();
    EXPECT_FALSE(net.m_bReady);
    ASSERT_EQ(Messages().sent.size(), 2u);
    for (const auto& m : Messages().sent) EXPECT_EQ(m->m_name, "MsgLobbyUserInfo");
}

TEST_F(ManagerTest, LoadRaceIsTakenFromTheHostOnlyAndWithinTheSixPlaces) {
    Be(17, 1);
    AddPlayers({1, 17, 33});
    struct Case {
        const char* name;
        int sender;
        int32_t aiCount;
        int badSlot;
        bool loads;
    };
    const Case cases[] = {{"AI count 7", 1, 7, -1, false},
                          {"slot 6", 1, 2, 6, false},
                          {"not from the host", 33, 2, -1, false},
                          {"negative AI count", 1, -1, -1, false},
                          {"from the host", 1, 2, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.states.clear();
        auto& load = Messages().Deliver<MsgLoadRace>("MsgLoadRace", c.sender);
        const int ids[3] = {1, 17, 33};
        for (int i = 0; i < 3; ++i) {
            load.SetPlayerPeerId(i, ids[i]);
            load.SetPlayerSlot(i, c.badSlot >= 0 && i == 2 ? c.badSlot : 2 - i);
        }
        load.SetSetting(0, c.aiCount);
        load.SetSetting(1, 41);
        load.SetSetting(2, 42);
        net.Update(16);
        EXPECT_EQ(game.states, c.loads ? std::vector<int>{38} : std::vector<int>{});
    }
    // Slots from the message, car indexes with the local player first, the AI after the humans.
    EXPECT_EQ(net.FindPlayer(1)->m_slot, 2);
    EXPECT_EQ(net.FindPlayer(33)->m_slot, 0);
    EXPECT_EQ(net.FindPlayer(17)->m_carIndex, 0);
    EXPECT_EQ(net.FindPlayer(1)->m_carIndex, 1);
    EXPECT_EQ(net.FindPlayer(33)->m_carIndex, 2);
    EXPECT_TRUE(net.FindPlayer(1)->m_bMaster);
    EXPECT_FALSE(net.m_bRaceMaster);
    ASSERT_EQ(net.GetAIPlayerCount(), 2);
    EXPECT_EQ(net.m_aiPlayers[1]->m_carIndex, 4);
    EXPECT_EQ(game.preparedCars, (std::vector<int32_t>{11, 10, 12, 41, 42, -2}));
    EXPECT_EQ(net.GetResults().keys[3], -3);
    EXPECT_STREQ(net.GetResults().names[4], "AI 2");
    // A second load replaces the AI players instead of adding more.
    auto& again = Messages().Deliver<MsgLoadRace>("MsgLoadRace", 1);
    again.SetSetting(0, 1);
    net.Update(16);
    EXPECT_EQ(net.GetAIPlayerCount(), 1);
}

TEST_F(ManagerTest, ALoadedRaceLeavesItsRoomForTheNextWhoseRemotePlayersAreMadeAnew) {
    Be(17, 1);
    AddPlayers({1, 17, 33});
    EXPECT_FALSE(net.m_bHasNextRoom);
    auto& refused = Messages().Deliver<MsgLoadRace>("MsgLoadRace", 33);
    refused.SetSetting(0, 0);
    net.Update(16);
    EXPECT_FALSE(net.m_bHasNextRoom) << "a refused load";
    auto& load = Messages().Deliver<MsgLoadRace>("MsgLoadRace", 1);
    const int ids[3] = {1, 17, 33};
    for (int i = 0; i < 3; ++i) {
        load.SetPlayerPeerId(i, ids[i]);
        load.SetPlayerSlot(i, i);
    }
    load.SetSetting(0, 1);
    load.SetSetting(1, 41);
    net.Update(16);
    EXPECT_TRUE(net.m_bHasNextRoom);
    ASSERT_EQ(net.GetAIPlayerCount(), 1);

    // The remote players and the AI go, the local player stays; the peers still in the session
    // (33 has left) come back as fresh records, each asked for its lobby data.
    net.FindPlayer(1)->m_bFinished = true;
    m_session->peerIds = {1, 17};
    Messages().TakeSent();
    net.DeleteRemotePlayers();
    ASSERT_EQ(net.GetPlayerCount(), 2);
    EXPECT_EQ(net.GetPlayer(0)->m_ownerKey, 17);
    EXPECT_EQ(net.GetPlayer(0)->m_carId, 11);
    EXPECT_EQ(net.GetPlayer(1)->m_ownerKey, 1);
    EXPECT_EQ(net.GetPlayer(1)->m_carId, -1);
    EXPECT_FALSE(net.GetPlayer(1)->m_bFinished);
    EXPECT_EQ(net.GetAIPlayerCount(), 0);
    EXPECT_EQ(Messages().TakeSent(), std::vector<std::string>{"MsgGetLobbyUserInfo 1"});
    EXPECT_TRUE(net.m_bHasNextRoom);
    // Leaving for the room list, or closing, ends the room.
    net.EnterRoomSelection();
    EXPECT_FALSE(net.m_bHasNextRoom);
    net.m_bHasNextRoom = true;
    net.CloseConnection();
    EXPECT_FALSE(net.m_bHasNextRoom);
}

TEST_F(ManagerTest, SendLoadRaceNeedsTwoPlayersAndNamesEachSlot) {
    AddPlayers({1});
    net.SendLoadRace();
    EXPECT_TRUE(Messages().TakeSent().empty());
    EXPECT_EQ(m_session->starts, 0);
    AddPlayers({17, 33});
    net.m_bFillWithAI = true;
    game.carsInRange = {10, 11, 12, 55};
    net.SendLoadRace();
    auto* load = Messages().LastSent<MsgLoadRace>("MsgLoadRace");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(m_session->starts, 1);
    EXPECT_EQ(load->GetPlayerPeerId(1), 17);
    EXPECT_EQ(load->GetPlayerSlot(2), 2);
    EXPECT_EQ(load->GetPlayerPeerId(3), 0);
    // Three AI places, cars of the humans' class (1) only.
    EXPECT_EQ(load->GetSetting(0), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(load->GetSetting(i) / 10, 1);
}

namespace {

struct ResultStep {
    int32_t time;
    int32_t key;
    int32_t returns;
};
struct ResultCase {
    const char* name;
    std::vector<ResultStep> steps;
    // The sorted rows: name and time.
    Strings sorted;
};

std::string Row(const NetRaceResults& r, int i) { return std::string(r.names[i]) + ":" + std::to_string(r.times[i]); }

} // namespace

TEST_F(ManagerTest, RaceResultsAreRecordedAndSortedForTheEndScreen) {
    const ResultCase cases[] = {
        {"two finishes in time order",
         {{50000, 1, 1}, {60000, 17, 1}},
         {"P1:50000", "P17:60000", "P33:-1", "AI 1:-1", "AI 2:-1", ":-1"}},
        {"a faster late report rises",
         {{60000, 1, 1}, {70000, 17, 1}, {55000, 33, 1}},
         {"P33:55000", "P1:60000", "P17:70000", "AI 1:-1", "AI 2:-1", ":-1"}},
        {"the same finish twice is kept once",
         {{60000, 1, 1}, {30000, 1, 0}},
         {"P1:60000", "P17:-1", "P33:-1", "AI 1:-1", "AI 2:-1", ":-1"}},
        {"an unknown key changes nothing",
         {{40000, 99, 1}, {40000, -7, 1}},
         {"P1:-1", "P17:-1", "P33:-1", "AI 1:-1", "AI 2:-1", ":-1"}},
        {"AI finishes by their message keys",
         {{45000, -2, 1}, {47000, -1, 1}, {46000, 17, 1}},
         {"AI 2:45000", "P17:46000", "AI 1:47000", "P33:-1", "P1:-1", ":-1"}},
        {"a departure goes below the finishers and the racers still running",
         {{0, 33, 1}, {50000, 1, 1}},
         {"P1:50000", "P17:-1", "P33:0", "AI 1:-1", "AI 2:-1", ":-1"}},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        net.ClearPlayers();
        AddPlayers({1, 17, 33});
        net.AddAIPlayer(41);
        net.AddAIPlayer(42);
        net.ResetRaceResults();
        for (const ResultStep& s : c.steps) EXPECT_EQ(net.AddRaceResult(s.time, s.key, true), s.returns);
        net.SortResults();
        Strings rows;
        for (int i = 0; i < NetRaceResults::kRows; ++i) rows.push_back(Row(net.GetResults(), i));
        EXPECT_EQ(rows, c.sorted);
    }
}

// A finished race waits for the other players, wherever the list holds the local one: a joiner's
// list starts with the host, who is one of the others.
TEST_F(ManagerTest, TheRaceWaitsForEveryPlayerButTheLocalOne) {
    const struct {
        const char* name;
        int own;
        std::vector<int> finished;
        int retired;  // -1: nobody
        bool done;
    } cases[] = {
        {"the host waits for the joiners", 1, {1, 17}, -1, false},
        {"the host, every joiner finished", 1, {1, 17, 33}, -1, true},
        {"a joiner waits for the host", 17, {17, 33}, -1, false},
        {"a joiner, the host finished", 17, {1, 17, 33}, -1, true},
        {"a joiner, the host left the race", 17, {17, 33}, 1, true},
        {"a joiner's own finish is not waited for", 33, {1, 17}, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.ClearPlayers();
        Be(c.own, 1);
        AddPlayers({1, 17, 33});
        for (int id : c.finished) net.FindPlayer(id)->m_bFinished = true;
        if (c.retired >= 0) net.FindPlayer(c.retired)->m_bRetired = true;
        EXPECT_EQ(net.AreOthersDone(), c.done);
    }
}

TEST_F(ManagerTest, TheLastHumanFinishShowsTheLobbyButton) {
    AddPlayers({1, 17});
    InRace(2);
    net.ResetRaceResults();
    game.resultsLoaded = true;
    net.AddRaceResult(50000, 17, true);
    EXPECT_EQ(game.results, (Strings{"SetPlayersInfos(false)"}));
    net.AddRaceResult(52000, 1, false);
    EXPECT_EQ(game.results, (Strings{"SetPlayersInfos(false)", "ShowLobbyButton(true)"}));
    // Each finisher's timer stops on every device, at the reported time.
    EXPECT_EQ(game.carCalls, (Strings{"stop 1", "stop 0"}));
    EXPECT_EQ(net.GetResults().humanFinishedCount, 2);
}

TEST_F(ManagerTest, FinishTimesAreTakenFromTheirOwnersOnly) {
    Be(33, 1);
    AddPlayers({1, 17, 33});
    net.m_players[0]->m_bMaster = true;
    net.AddAIPlayer(41);
    net.ResetRaceResults();
    // 17 reports a time for 1, and for an AI car it does not drive.
    auto& forged = Messages().Deliver<MsgTotalTime>("MsgTotalTime", 17);
    forged.SetPeerId(1);
    forged.SetTotalTimeMs(1000);
    auto& forgedAi = Messages().Deliver<MsgTotalTime>("MsgTotalTime", 17);
    forgedAi.SetPeerId(-1);
    forgedAi.SetTotalTimeMs(1000);
    auto& own = Messages().Deliver<MsgTotalTime>("MsgTotalTime", 17);
    own.SetPeerId(17);
    own.SetTotalTimeMs(61000);
    auto& ai = Messages().Deliver<MsgTotalTime>("MsgTotalTime", 1);
    ai.SetPeerId(-1);
    ai.SetTotalTimeMs(62000);
    net.Update(16);
    const NetRaceResults& r = net.GetResults();
    EXPECT_EQ(Row(r, 0), "P17:61000");
    EXPECT_EQ(Row(r, 1), "AI 1:62000");
    EXPECT_EQ(r.times[2], -1);
    EXPECT_FALSE(net.FindPlayer(1)->m_bFinished);
}

TEST_F(ManagerTest, TheRaceGoesToTheUnfinishedPlayerWithTheSmallestId) {
    struct Case {
        const char* name;
        int own;
        std::vector<int> finished;
        int master;
        bool takesOver;
    };
    const Case cases[] = {
        {"the master still races", 33, {17}, 1, false},
        {"the host finished: 17 takes over elsewhere", 33, {1}, 17, false},
        {"the host finished: this side takes over", 17, {1}, 17, true},
        {"the host and 17 finished", 33, {1, 17}, 33, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Be(c.own, 1);
        net.ClearPlayers();
        AddPlayers({1, 17, 33});
        net.AddAIPlayer(41);
        InRace(4);
        net.m_players[0]->m_bMaster = true;
        net.m_bRaceMaster = false;
        net.m_bFillWithAI = true;
        for (int id : c.finished) net.FindPlayer(id)->m_bFinished = true;
        game.carCalls.clear();
        game.race.clear();
        game.paused = true;
        Messages().TakeSent();
        net.ElectRaceMaster();
        int masters = 0;
        for (const PlayerInfo* p : net.m_players) masters += p->m_bMaster && !p->m_bFinished ? 1 : 0;
        EXPECT_EQ(masters, 1);
        EXPECT_TRUE(net.FindPlayer(c.master)->m_bMaster);
        EXPECT_EQ(net.m_bRaceMaster, c.takesOver);
        EXPECT_EQ(Messages().TakeSent(), c.takesOver ? Strings{"MsgResumeGame " + std::to_string(c.own)} : Strings{});
        EXPECT_EQ(game.race, c.takesOver ? Strings{"resume 1"} : Strings{});
        // The new master drives the AI car.
        EXPECT_EQ(game.carCalls, c.takesOver ? Strings{"mode 3 1"} : Strings{});
    }
}

TEST_F(ManagerTest, APlayerLeavingTheRaceGetsTimeZeroAndItsCarLeaves) {
    Be(1, 1);
    AddPlayers({1, 17, 33});
    net.AddAIPlayer(41);
    InRace(4);
    net.ResetRaceResults();
    net.m_players[0]->m_bMaster = true;
    net.m_bRaceMaster = true;
    // During a dialog the departure waits.
    game.dialog = true;
    EXPECT_TRUE(net.RemovePlayer(17));
    EXPECT_EQ(net.GetPlayerCount(), 3);
    game.dialog = false;
    net.Update(16);
    EXPECT_EQ(net.GetPlayerIndex(17), -1);
    EXPECT_EQ(game.race, (Strings{"left P17"}));
    EXPECT_EQ(game.carCalls, (Strings{"stop 1", "remove 1", "index 1", "index 2"}));
    EXPECT_EQ(net.FindPlayer(33)->m_carIndex, 1);
    EXPECT_EQ(net.m_aiPlayers[0]->m_carIndex, 2);
    net.SortResults();
    EXPECT_EQ(Row(net.GetResults(), 2), "P17:0");
    // A finished player who leaves keeps the result and stays listed.
    net.AddRaceResult(50000, 33, false);
    EXPECT_TRUE(net.RemovePlayer(33));
    EXPECT_EQ(net.GetPlayerIndex(33), 1);
    // An unknown one: false.
    EXPECT_FALSE(net.RemovePlayer(77));
}

TEST_F(ManagerTest, TheLastOpponentLeavingLeavesThePlayerRacingAlone) {
    Be(17, 1);
    AddPlayers({1, 17});
    InRace(2);
    net.ResetRaceResults();
    const int host = 1;
    CNetSession::GetGameEvents().Post(NET_GAME_PEER_LEFT, &host, sizeof host);
    net.Update(16);
    // Told who left, no connection loss: the race goes on to its results.
    EXPECT_EQ(game.race, (Strings{"left P1"}));
    EXPECT_EQ(net.GetPlayerCount(), 1);
}

// In a race the session outlives what it lost: the players who went are shown leaving and the
// race goes on; only a session that no longer stands is a connection loss.
TEST_F(ManagerTest, ARaceGoesOnWhileItsSessionStands) {
    struct Case {
        const char* name;
        int own, host;
        bool connected;
        int event;
        int code;
        Strings race;
        int playersAfter;
    };
    const Case cases[] = {
        {"the host's last connection closed", 1, 1, true, NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED, 0,
         {"left P17", "left P33"}, 1},
        {"a joiner that took the host over", 17, 17, true, NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED, 0,
         {"left P1", "left P33"}, 1},
        {"the host's connection timed out, taken over", 17, 17, true, NET_EVENT_CLOCK_ERROR_CODE, 5, {}, 3},
        {"a joiner alone without its host", 17, 1, false, NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED, 0,
         {"lost 12 broadcast"}, 3},
        {"this side removed", 17, 17, true, NET_EVENT_CLOCK_ERROR_CODE, 6, {"lost 12 broadcast"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNetSession::SetMode(NET_SESSION_MODE_LAN);
        m_clock->SetNetworkGameActive(true);
        m_clock->GetEventQueue().Clear();
        Be(c.own, c.host);
        m_session->connected = c.connected;
        net.ClearPlayers();
        AddPlayers({1, 17, 33});
        game.cars.clear();
        InRace(3);
        net.ResetRaceResults();
        game.race.clear();
        game.paused = false;
        m_clock->GetEventQueue().Post(c.event, &c.code, sizeof c.code);
        net.Update(16);
        EXPECT_EQ(game.race, c.race);
        EXPECT_EQ(net.GetPlayerCount(), c.playersAfter);
        EXPECT_TRUE(m_clock->IsNetworkGameActive());
    }
    m_session->connected = true;
}

// A lobby whose host left: the player who took the session over hosts, names the room after
// itself and is told so; the others are told who hosts; without anybody taking over, the lobby
// is left for the room list with the host's departure told.
TEST_F(ManagerTest, ALobbyIsToldWhoHostsOnceItsHostLeft) {
    game.texts[NetworkManager::kTextNewHost] = "Now %s hosts";
    game.playerName = "Zoe";
    struct Case {
        const char* name;
        int own, host;
        bool self;
        const char* message;
    };
    const Case cases[] = {
        {"this side took over", 17, 17, true, "showErrorMessage(\"T4014E\",\"Multi_menu\")"},
        {"another player took over", 33, 17, false, "showErrorMessage(\"Now P17 hosts\",\"Multi_menu\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Be(c.own, c.host);
        net.ClearPlayers();
        AddPlayers({17, 33});
        net.m_bRaceMaster = false;
        m_session->room.SetString(3, "Ann", 4);
        game.menu.clear();
        CNetSession::GetGameEvents().Post(NET_GAME_HOST_CHANGED);
        net.Update(16);
        ASSERT_FALSE(game.menu.empty());
        EXPECT_EQ(game.menu.front(), c.message);
        EXPECT_EQ(net.m_bRaceMaster, c.self);
        char host[17] = {};
        m_session->room.GetString(3, host, 16);
        EXPECT_STREQ(host, c.self ? "Zoe" : "Ann") << "the room is advertised under its host's name";
    }
    // Nobody took over: the joiner is told and goes back to the room list.
    Be(33, 17);
    m_session->connected = false;
    net.ClearPlayers();
    AddPlayers({17, 33});
    game.menu.clear();
    const int leaves = m_session->leaves;
    m_clock->GetEventQueue().Post(NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED);
    net.Update(16);
    ASSERT_FALSE(game.menu.empty());
    EXPECT_EQ(game.menu.front(), "showErrorMessage(\"T4006C\",\"Multi_menu\")");
    EXPECT_EQ(m_session->leaves, leaves + 1);
    EXPECT_EQ(net.m_state, NetworkManager::kStateSearching);
    EXPECT_EQ(net.GetPlayerCount(), 0);
    m_session->connected = true;
}

// Rooms that take nobody stay listed with their state; joining one says why and joins nothing,
// play now takes the fullest room that can be joined, and play now without any room says so.
TEST_F(ManagerTest, ARoomThatTakesNobodySaysWhy) {
    struct Case {
        const char* name;
        int mode;
        std::vector<std::pair<int, bool>> rooms; // players, racing
        int join;
        std::vector<uint64_t> joined;
        Strings menu;
    };
    const Case cases[] = {
        {"a full LAN room", NET_SESSION_MODE_LAN, {{6, false}}, 0, {}, {"showErrorMessage(\"T40041\",\"Multi_menu\")"}},
        {"a racing room", NET_SESSION_MODE_LAN, {{2, true}}, 0, {}, {"showErrorMessage(\"T4014C\",\"Multi_menu\")"}},
        {"a full Bluetooth room", NET_SESSION_MODE_BLUETOOTH, {{2, false}}, 0, {}, {"showErrorMessage(\"T40041\",\"Multi_menu\")"}},
        {"play now passes the fuller racing room", NET_SESSION_MODE_LAN, {{5, true}, {2, false}, {3, false}}, -1, {3}, {}},
        {"play now with rooms that take nobody", NET_SESSION_MODE_LAN, {{2, true}, {6, false}}, -1, {},
         {"showErrorMessage(\"T4014C\",\"Multi_menu\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNetSession::SetMode(c.mode);
        m_session->found.clear();
        uint64_t key = 1;
        for (const auto& [players, racing] : c.rooms) {
            m_session->AddRoom(key, "Host", players, 0);
            m_session->found.back().racing = racing;
            ++key;
        }
        net.RefreshRoomList();
        ASSERT_EQ(net.m_rooms.size(), c.rooms.size());
        m_session->joinedKeys.clear();
        net.m_state = NetworkManager::kStateSearching;
        game.menu.clear();
        net.JoinRoom(c.join);
        EXPECT_EQ(m_session->joinedKeys, c.joined);
        EXPECT_EQ(net.m_state, c.joined.empty() ? NetworkManager::kStateSearching : NetworkManager::kStateJoining);
        if (c.joined.empty()) EXPECT_EQ(game.menu, c.menu);
    }
    // The room list's state texts.
    tRoomInfo room;
    EXPECT_EQ(net.RoomStateText(room), "");
    room.full = true;
    EXPECT_EQ(net.RoomStateText(room), "T4014A");
    room.racing = true;
    EXPECT_EQ(net.RoomStateText(room), "T4014B");
    // Play now without any room says that no race could be joined.
    CNetSession::SetMode(NET_SESSION_MODE_LAN);
    m_session->found.clear();
    net.RefreshRoomList();
    net.m_state = NetworkManager::kStateSearching;
    net.m_bPlayNowPending = true;
    net.m_bRoomsChanged = true;
    game.menu.clear();
    net.Update(16);
    EXPECT_EQ(game.menu, (Strings{"multi_initRoomSelection(true)", "play_now_success(false)",
                                  "showErrorMessage(\"T40072\",\"Multi_menu\")"}));
}

TEST_F(ManagerTest, LapAndNitroMessagesNameCarsWithinTheRace) {
    Be(17, 1);
    AddPlayers({1, 17, 33});
    net.AddAIPlayer(41);
    net.AddAIPlayer(42);
    InRace(5);
    net.m_players[0]->m_bMaster = true;
    struct Case {
        int sender;
        int32_t car;
        const char* applied;
    };
    const Case cases[] = {
        {33, 0, "lap 2 4"},   // the sender's own car
        {1, 0, "lap 1 4"},
        {1, 3, "lap 3 4"},    // an AI car, from the master
        {33, 3, nullptr},     // an AI car, from a player who does not drive it
        {1, 2, nullptr},      // a human's car index on the sender's device
        {1, 5, nullptr},      // past the race's cars
        {1, 6, nullptr},
        {1, -1, nullptr},
        {1, 100000, nullptr},
        {99, 0, nullptr},     // nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sender) + " car " + std::to_string(c.car));
        game.carCalls.clear();
        auto& lap = Messages().Deliver<MsgSetLap>("MsgSetLap", c.sender);
        lap.SetCarId(c.car);
        lap.SetLap(4);
        auto& nitro = Messages().Deliver<MsgSetNitroLevel>("MsgSetNitroLevel", c.sender);
        nitro.SetCarId(c.car);
        nitro.SetLevel(2);
        net.Update(16);
        if (c.applied) {
            std::string expectedNitro = c.applied;
            expectedNitro.replace(0, 3, "nitro");
            expectedNitro.back() = '2';
            EXPECT_EQ(game.carCalls, (Strings{expectedNitro, c.applied}));
        } else {
            EXPECT_TRUE(game.carCalls.empty());
        }
    }
}

TEST_F(ManagerTest, ControlsApplyOnceEveryPlayerIsReadyAndOnlyFromTheirOwner) {
    Be(1, 1);
    AddPlayers({1, 17});
    InRace(2);
    auto& forged = Messages().Deliver<MsgCarControl>("MsgCarControl", 1);
    forged.SetPeerId(17);
    net.Update(16);
    EXPECT_FALSE(net.FindPlayer(17)->m_bReady);
    auto& remote = Messages().Deliver<MsgCarControl>("MsgCarControl", 17);
    remote.SetPeerId(17);
    remote.SetControl(0, 2);
    remote.SetSetup(0, 3);
    net.Update(16);
    EXPECT_TRUE(game.carCalls.empty());
    auto& own = Messages().Deliver<MsgCarControl>("MsgCarControl", 1);
    own.SetPeerId(1);
    own.SetControl(0, 9);
    net.Update(16);
    EXPECT_EQ(game.carCalls, (Strings{"controls 1 2 3"}));
    EXPECT_EQ(net.FindPlayer(1)->m_controlSettings[0], 0);
}

TEST_F(ManagerTest, PauseAndResumeMessagesFollowTheSharedScreenAndTheSessionMode) {
    Be(17, 1);
    AddPlayers({1, 17});
    InRace(2);
    Messages().Deliver<MsgPauseGame>("MsgPauseGame", 1);
    net.Update(16);
    EXPECT_TRUE(game.race.empty());
    net.m_bSecondScreenMode = true;
    Messages().Deliver<MsgPauseGame>("MsgPauseGame", 1);
    net.Update(16);
    EXPECT_EQ(game.race, (Strings{"lost 0"}));
    Messages().Deliver<MsgResumeGame>("MsgResumeGame", 1);
    net.Update(16);
    EXPECT_EQ(game.race, (Strings{"lost 0", "resume 1"}));
    // Not paused: nothing to resume.
    Messages().Deliver<MsgResumeGame>("MsgResumeGame", 1);
    net.Update(16);
    EXPECT_EQ(game.race.size(), 2u);
}

TEST_F(ManagerTest, OnlyTheMasterAnnouncesTheSharedScreenAndOnlyOnChanges) {
    AddPlayers({1, 17});
    net.SetSecondScreenMode(true);
    EXPECT_TRUE(Messages().TakeSent().empty());
    net.m_bRaceMaster = true;
    net.SetSecondScreenMode(true);
    EXPECT_TRUE(Messages().TakeSent().empty());
    net.SetSecondScreenMode(false);
    net.SetSecondScreenMode(false);
    EXPECT_EQ(Messages().TakeSent(), (Strings{"MsgStartRace 2"}));
    // One master: the shared screen follows the external display.
    net.m_players[0]->m_bMaster = true;
    game.external = true;
    net.UpdateSecondScreen();
    EXPECT_TRUE(net.m_bSecondScreenMode);
    EXPECT_EQ(Messages().TakeSent(), (Strings{"MsgStartRace 1"}));
    // A client takes the master's agreement and never sends it.
    Be(17, 1);
    net.m_bRaceMaster = false;
    Messages().Deliver<MsgStartRace>("MsgStartRace", 1).SetFlag(false);
    net.Update(16);
    EXPECT_FALSE(net.m_bSecondScreenMode);
    EXPECT_TRUE(Messages().TakeSent().empty());
}

TEST_F(ManagerTest, CarStructsRefreshEveryRaceFrameAndTheAIOnlyOnTheMaster) {
    struct Recorder : RecordingGame {
        Strings writes;
        void WriteCarState(int i, NetCarStruct&) override { writes.push_back("state " + std::to_string(i)); }
        void WriteCarInput(int i, NetCarStruct&, int32_t) override { writes.push_back("input " + std::to_string(i)); }
    } recorder;
    net.SetBridge(&recorder);
    AddPlayers({1, 17});
    net.AddAIPlayer(41);
    recorder.stateId = 42;
    for (int i = 0; i < 3; ++i) recorder.cars.insert(i);
    net.m_players[0]->m_carIndex = 0;
    net.m_aiPlayers[0]->m_carIndex = 2;
    net.UpdateCarStructs(16);
    net.UpdateCarStructs(16);
    EXPECT_EQ(recorder.writes, (Strings{"state 0", "input 0", "state 0", "input 0"}));
    recorder.writes.clear();
    net.m_bRaceMaster = net.m_bFillWithAI = true;
    net.UpdateCarStructs(16);
    EXPECT_EQ(recorder.writes, (Strings{"state 0", "input 0", "state 2", "input 2"}));
    recorder.writes.clear();
    recorder.stateId = 43;
    net.UpdateCarStructs(16);
    EXPECT_TRUE(recorder.writes.empty());
    net.SetBridge(&game);
}

namespace {

// Two peers' managers in one process: the session is switched to the side that acts.
class CarStream : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        hostNet.SetBridge(&hostGame);
        As(1);
        for (int id : {1, 17, 33}) Add(hostNet, id);
        As(17);
        for (int id : {1, 17, 33}) Add(net, id);
        for (NetworkManager* m : {&hostNet, &net}) {
            // Each side makes its AI record as itself, the way its race load does.
            As(m == &hostNet ? 1 : 17);
            m->AddAIPlayer(41);
            int next = 1;
            for (PlayerInfo* p : m->m_players) p->m_carIndex = p->m_ownerKey == (m == &hostNet ? 1 : 17) ? 0 : next++;
            m->m_aiPlayers[0]->m_carIndex = 3;
        }
        hostNet.m_bRaceMaster = true;
        for (RecordingGame* g : {&game, &hostGame}) {
            g->stateId = 42;
            for (int i = 0; i < 4; ++i) g->cars.insert(i);
        }
    }
    void TearDown() override {
        hostNet.ClearPlayers();
        ManagerTest::TearDown();
    }
    void As(int id) { Be(id, 1); }
    void Add(NetworkManager& m, int id) {
        auto* p = new PlayerInfo;
        p->m_ownerKey = id;
        m.m_players.push_back(p);
    }
    static void SetX(PlayerInfo* p, float x) { p->m_carState.m_car[NetCarStruct::kPosX].Set(x); }
    // The host's own car and its AI car (index 3) write their states, the way a race frame does.
    void HostCarsWrite(float own, float ai) {
        As(1);
        hostGame.carX[0] = own;
        hostGame.carX[3] = ai;
        hostNet.m_bFillWithAI = true;
        hostNet.UpdateCarStructs(16);
    }
    // The client's own car writes its state.
    void ClientCarWrites(float x) {
        As(17);
        game.carX[0] = x;
        net.UpdateCarStructs(16);
    }
    // The host hears `from`'s own car at x.
    void HostHears(int from, float x) {
        As(from);
        NetCarStruct sender;
        sender.SetLocalOwner(true);
        sender.m_car[NetCarStruct::kPosX].Set(x);
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        sender.WriteStream(out, 1, 1);
        out.WriteUInt(0, 8);
        NetBitBuffer in = sessiontest::Reread(out);
        As(1);
        hostNet.ReadCarStream(from, 1, in);
        EXPECT_FALSE(in.HasError());
    }
    // The host writes for `to`; that side reads.
    NetBitBuffer HostTo(int to, NetworkManager& reader) {
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        As(1);
        EXPECT_TRUE(hostNet.WriteCarStream(to, 1, out));
        NetBitBuffer in = sessiontest::Reread(out);
        As(to);
        reader.ReadCarStream(1, 1, in);
        EXPECT_FALSE(in.HasError());
        EXPECT_EQ(in.GetUnreadBits() < 8, true);
        return out;
    }

    RecordingGame hostGame;
    NetworkManager hostNet;
};

} // namespace

TEST_F(CarStream, TheHostRelaysEveryoneButTheReceiverAndItsAICars) {
    HostCarsWrite(100.f, 41.f);
    HostHears(33, 333.f);
    HostHears(17, 170.f);
    NetBitBuffer written = HostTo(17, net);
    // Two sections with keys (never the receiver's own), then one AI section.
    NetBitBuffer reread = sessiontest::Reread(written);
    EXPECT_EQ(reread.ReadUInt(8), 2u);
    EXPECT_EQ(game.carCalls, (Strings{"state 1 100", "state 2 333", "state 3 41"}));
    EXPECT_EQ(net.FindPlayer(17)->m_carState.m_car[NetCarStruct::kPosX].Get(), 0.f);
}

TEST_F(CarStream, SectionsOfUnknownOrDepartedPlayersAreReadAndDropped) {
    // 33 left the receiver's list: its section is read past.
    As(17);
    net.RemovePlayer(33);
    HostCarsWrite(100.f, 41.f);
    HostHears(33, 333.f);
    game.carCalls.clear();
    HostTo(17, net);
    EXPECT_EQ(game.carCalls, (Strings{"state 1 100", "state 2 41"}));
    // The master's AI: nothing of its own cars is taken from others.
    As(1);
    NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
    net.m_bRaceMaster = false;
    ClientCarWrites(170.f);
    EXPECT_TRUE(net.WriteCarStream(1, 2, out));
    NetBitBuffer in = sessiontest::Reread(out);
    As(1);
    hostGame.carCalls.clear();
    hostNet.ReadCarStream(17, 2, in);
    EXPECT_EQ(hostGame.carCalls, (Strings{"state 1 170"}));
}

TEST_F(CarStream, AClientWritesOnlyItsOwnCarAndNoAIWhenItIsNotTheMaster) {
    ClientCarWrites(170.f);
    SetX(net.FindPlayer(1), 999.f);
    NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
    EXPECT_TRUE(net.WriteCarStream(1, 1, out));
    NetCarStruct probe;
    NetBitBuffer in = sessiontest::Reread(out);
    probe.ReadStream(in, 17, 0);
    EXPECT_EQ(probe.m_car[NetCarStruct::kPosX].Get(), 170.f);
    EXPECT_EQ(in.ReadUInt(8), 0u);
    EXPECT_EQ(in.GetUnreadBits() < 8, true);
    // Outside the race states nothing is written.
    game.stateId = 47;
    NetBitBuffer none(CNetStreamManager::kMaxPacketBytes);
    EXPECT_FALSE(net.WriteCarStream(1, 1, none));
    EXPECT_EQ(none.GetBitsWritten(), 0);
}

// A record whose car state this side neither wrote from the car nor heard from its owner holds the
// defaults: sent, it would put the others' car of that player at the origin (a car nobody drives).
TEST_F(CarStream, ACarStateNobodyFilledIsNeverSentNorRelayed) {
    // Race start on the host: nobody's car has written yet, and nothing was heard.
    HostTo(17, net);
    EXPECT_TRUE(game.carCalls.empty()) << game.carCalls.front();
    // The client's own record before its car first wrote: the host takes nothing from it.
    As(17);
    NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
    EXPECT_TRUE(net.WriteCarStream(1, 1, out));
    NetBitBuffer in = sessiontest::Reread(out);
    As(1);
    hostNet.ReadCarStream(17, 1, in);
    EXPECT_FALSE(in.HasError());
    EXPECT_TRUE(hostGame.carCalls.empty()) << hostGame.carCalls.front();
    // Once 33 is heard, its car goes on to 17; the host's own car and its AI still wait for theirs.
    HostHears(33, 333.f);
    HostTo(17, net);
    EXPECT_EQ(game.carCalls, (Strings{"state 2 333"}));
    game.carCalls.clear();
    HostCarsWrite(100.f, 41.f);
    HostTo(17, net);
    EXPECT_EQ(game.carCalls, (Strings{"state 1 100", "state 2 333", "state 3 41"}));
}

// The next race's load forgets the last race's car states: until this race's car writes, nothing of
// the old one goes out, and then the state goes out whole.
TEST_F(CarStream, ANewRaceSendsNoCarStateOfTheLastRace) {
    ClientCarWrites(170.f);
    As(17);
    auto& load = Messages().Deliver<MsgLoadRace>("MsgLoadRace", 1);
    const int ids[3] = {1, 17, 33};
    for (int i = 0; i < 3; ++i) {
        load.SetPlayerPeerId(i, ids[i]);
        load.SetPlayerSlot(i, i);
    }
    load.SetSetting(0, 0);
    net.Update(16);
    ASSERT_EQ(game.states, std::vector<int>{38});
    auto hostReads = [&] {
        As(17);
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        EXPECT_TRUE(net.WriteCarStream(1, 2, out));
        NetBitBuffer in = sessiontest::Reread(out);
        As(1);
        hostGame.carCalls.clear();
        hostNet.ReadCarStream(17, 2, in);
        return hostGame.carCalls;
    };
    EXPECT_TRUE(hostReads().empty());
    // The same place as before the load: still sent, since the new state goes out whole.
    ClientCarWrites(170.f);
    EXPECT_EQ(hostReads(), (Strings{"state 1 170"}));
}

// The first packet of a car is lost and the next carries only what changed since: the car is not
// shown with defaults for the members that never came (a car of peer 0 at y 0), and the loss has
// them sent again.
TEST_F(CarStream, ACarIsShownOnlyOnceEveryMemberOfItsStateArrived) {
    auto write = [&](uint16_t sequence) {
        As(17);
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        EXPECT_TRUE(net.WriteCarStream(1, sequence, out));
        return out;
    };
    auto hostReads = [&](const NetBitBuffer& out, uint16_t sequence) {
        NetBitBuffer in = sessiontest::Reread(out);
        As(1);
        hostGame.carCalls.clear();
        hostNet.ReadCarStream(17, sequence, in);
        EXPECT_FALSE(in.HasError());
        return hostGame.carCalls;
    };
    ClientCarWrites(170.f);
    write(1); // lost on the way
    ClientCarWrites(180.f);
    EXPECT_TRUE(hostReads(write(2), 2).empty());
    As(17);
    net.OnCarPacket(1, 1, false);
    EXPECT_EQ(hostReads(write(3), 3), (Strings{"state 1 180"}));
    // Acknowledged, nothing is sent again until the car moves.
    As(17);
    net.OnCarPacket(1, 3, true);
    EXPECT_TRUE(hostReads(write(4), 4).empty());
}

TEST_F(CarStream, HostileSectionsEndTheReadWithoutHarm) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"255 keyed sections and no data", {0xFF}},
        {"a key for the receiver itself", {0x01, 17, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"255 AI sections", {0x00, 0xFF, 0xFF, 0xFF}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.carCalls.clear();
        NetBitBuffer in(CNetStreamManager::kMaxPacketBytes);
        in.SetData(c.bytes.data(), int(c.bytes.size()));
        As(17);
        const float before = net.FindPlayer(17)->m_carState.m_car[NetCarStruct::kPosX].Get();
        net.ReadCarStream(1, 1, in);
        EXPECT_EQ(net.FindPlayer(17)->m_carState.m_car[NetCarStruct::kPosX].Get(), before);
        for (const std::string& call : game.carCalls) EXPECT_NE(call.rfind("state 0", 0), 0u) << call;
    }
}

// The game's own bridge reads the profile's name bytes whole: a name filling all 16 has no
// terminator and is shortened like any long name.
TEST_F(ManagerTest, TheGamesBridgeReadsTheWholeProfileName) {
    const struct {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"Sixteen_Letters!", "Sixteen_Lett..."},
        {"Fifteen_Letters", "Fifteen_Letters"},
        {"Ann", "Ann"},
    };
    Profile profile;
    SetCurrentProfileSource([&profile] { return &profile; });
    net.SetBridge(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::memset(profile.m_playerName, 0, sizeof profile.m_playerName);
        std::memcpy(profile.m_playerName, c.bytes, std::strlen(c.bytes));
        EXPECT_EQ(net.Bridge().PlayerName(), c.bytes);
        net.ClearPlayers();
        net.AddNetworkPlayer(1, true);
        ASSERT_EQ(net.GetPlayerCount(), 1);
        EXPECT_STREQ(net.GetPlayer(0)->m_name, c.shown);
    }
    net.SetBridge(&game);
    SetCurrentProfileSource(nullptr);
}

// Hosting writes the room description the joiners read back; Bluetooth rooms carry 9 name
// characters.
TEST_F(ManagerTest, AHostedRoomIsDescribedAndAJoinReadsItsDescription) {
    const struct {
        const char* name;
        int mode;
        int32_t track;
        bool friendsOnly, fillWithAI;
        const char* hostName;
        int32_t trackId;
    } cases[] = {
        {"LAN", NET_SESSION_MODE_LAN, 4, true, false, "Bartholomew Dri", 2},
        {"Bluetooth", NET_SESSION_MODE_BLUETOOTH, 11, false, true, "Bartholom", 10},
        {"track outside the table", NET_SESSION_MODE_LAN, 12, false, false, "Bartholomew Dri", 1},
    };
    game.playerName = "Bartholomew Driver";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNetSession::SetMode(c.mode);
        AddPlayers({5, 9});
        net.m_bReady = net.m_bSecondScreenMode = net.m_bStartSignal = true;
        net.m_lastReceiveTime = 77;
        game.menu.clear();
        net.HostRoom(c.track, c.friendsOnly, c.fillWithAI);
        EXPECT_EQ(net.GetPlayerCount(), 0) << "the old players are gone";
        EXPECT_EQ(game.menu.size(), 6u) << "the six slots shown empty";
        EXPECT_FALSE(net.m_bReady || net.m_bSecondScreenMode || net.m_bStartSignal || net.m_bWaitHostStart);
        EXPECT_EQ(net.m_lastReceiveTime, 0u);
        EXPECT_EQ(net.m_state, NetworkManager::kStateHosted);
        EXPECT_TRUE(net.m_bRaceMaster);
        EXPECT_EQ(net.m_trackId, c.trackId);
        const CNetRoom& room = m_session->room;
        EXPECT_EQ(room.GetSlot(1), c.track < 12 ? c.track : 0);
        EXPECT_EQ(room.GetSlot(2), c.friendsOnly ? 1 : 0);
        EXPECT_EQ(room.GetSlot(3), c.fillWithAI ? 1 : 0);
        char host[17] = {};
        room.GetString(3, host, 16);
        EXPECT_STREQ(host, c.hostName);

        // A joiner of that room takes its track and flags.
        m_session->found.clear();
        NetFoundSessionInfo info;
        info.key = 40;
        info.name = "Bart";
        info.playerCount = 1;
        info.room = room;
        m_session->found.push_back(info);
        net.RefreshRoomList();
        if (c.friendsOnly) {
            // A stranger's friends-only room is not offered; joining it is refused.
            EXPECT_TRUE(net.m_rooms.empty());
            game.menu.clear();
            net.JoinRoom(0);
            EXPECT_EQ(game.menu.back(), "showErrorMessage(\"T40072\",\"Multi_menu\")");
            continue;
        }
        ASSERT_EQ(net.m_rooms.size(), 1u);
        net.m_bRaceMaster = true;
        net.m_joinTimer = 500;
        m_session->joinedKeys.clear();
        net.JoinRoom(0);
        EXPECT_EQ(m_session->joinedKeys, (std::vector<uint64_t>{40}));
        EXPECT_EQ(net.m_state, NetworkManager::kStateJoining);
        EXPECT_EQ(net.m_joinTimer, 0);
        EXPECT_FALSE(net.m_bRaceMaster);
        EXPECT_TRUE(net.m_bWaitHostStart);
        EXPECT_EQ(net.m_trackIndex, c.track < 12 ? c.track : 0);
        EXPECT_EQ(net.m_trackId, c.trackId);
        EXPECT_EQ(net.m_bFillWithAI, c.fillWithAI);
        EXPECT_FALSE(net.m_bFriendsOnly);
    }
    CNetSession::SetMode(NET_SESSION_MODE_LAN);
}

// The academy lives in the online session: without it (or outside online mode) every value is
// "none" and nothing is asked.
TEST_F(ManagerTest, TheAcademyActsOnlyOnTheOnlineAcademy) {
    NetAcademyComponent academy;
    Strings asked;
    academy.carId = 7;
    academy.challenge = 12;
    academy.currentWeek = 3;
    academy.shownWeek = 3;
    academy.shownWeekStart = 20260105;
    academy.shownWeekEnd = 20260111;
    academy.loginName = "Me";
    academy.entries = {{"Ace", 900, 61000}, {"Me", 800, 62500}};
    academy.requestRankPage = [&](int32_t week, bool around) {
        asked.push_back("ranks " + std::to_string(week) + (around ? " around" : " top"));
    };
    academy.requestChallenge = [&] { asked.push_back("challenge"); };
    net.SetAcademyComponent(&academy);

    // LAN mode: the component is not the session's.
    EXPECT_EQ(net.GetAcademyCarId(), -1);
    EXPECT_EQ(net.GetOnlineAcademyChallenge(), -1);
    net.NextAcademyChallenge();
    net.RequestAcademyRanks(true);
    net.RequestAcademyChallenge();
    net.StartRaceAcademy();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(net.m_bAcademyQueryPending);
    EXPECT_TRUE(game.states.empty());
    EXPECT_EQ(academy.challenge, 12);

    CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
    EXPECT_EQ(net.GetAcademyCarId(), 7);
    const struct {
        int32_t from, to;
    } next[] = {{12, 1}, {-1, 1}, {0, 1}, {11, 12}, {5, 6}, {40, 1}};
    for (const auto& c : next) {
        net.SetAcademyChallenge(c.from);
        net.NextAcademyChallenge();
        EXPECT_EQ(net.GetOnlineAcademyChallenge(), c.to) << c.from;
    }

    // Week buttons stay within the weeks there are and ask with the friends choice.
    net.AcademyGoNextWeek();
    academy.friends = true;
    net.AcademyGoPreviousWeek();
    academy.friends = false;
    net.AcademyGoPreviousWeek();
    net.AcademyGoPreviousWeek();
    net.AcademyGoNextWeek();
    net.RequestAcademyChallenge();
    EXPECT_EQ(asked, (Strings{"ranks 2 around", "ranks 1 top", "ranks 2 top", "challenge"}));
    EXPECT_EQ(academy.shownWeek, 2);

    // The answer is shown by the update once the data is there: the week and ten rows.
    EXPECT_TRUE(net.m_bAcademyQueryPending);
    net.Update(16);
    EXPECT_TRUE(game.menu.empty());
    academy.dataReady = true;
    net.Update(16);
    EXPECT_FALSE(net.m_bAcademyQueryPending);
    ASSERT_EQ(game.menu.size(), 11u);
    EXPECT_EQ(game.menu[0], "setAcademyWeek(\"05/01/2026 - 11/01/2026\",true,true)");
    EXPECT_EQ(game.menu[1], "addAcademyEntry(0,900,\"Ace\",\"t61000\",false)");
    EXPECT_EQ(game.menu[2], "addAcademyEntry(1,800,\"Me\",\"t62500\",true)");
    EXPECT_EQ(game.menu[10], "addAcademyEntry(9,\"-\",\"-\",\"-\",false)");
    net.ResetAcademyWeek();
    EXPECT_EQ(academy.shownWeek, 3);

    // The academy race: this side alone in slot 0 with the academy car on the challenge's track
    // (peer id 1 is never a player online).
    Be(2, 2);
    game.menu.clear();
    net.SetAcademyChallenge(9);
    net.StartRaceAcademy();
    ASSERT_EQ(net.GetPlayerCount(), 1);
    const PlayerInfo* self = net.GetPlayer(0);
    EXPECT_EQ(self->m_ownerKey, 2);
    EXPECT_EQ(self->m_slot, 0);
    EXPECT_TRUE(self->m_bReady && self->m_bChecked && self->m_bMaster);
    EXPECT_FALSE(self->m_bFinished);
    EXPECT_TRUE(net.m_bAcademyMode);
    EXPECT_EQ(game.preparedTrack, 9);
    EXPECT_EQ(game.preparedCars, (std::vector<int32_t>{7, -2, -2, -2, -2, -2}));
    EXPECT_EQ(game.states, (std::vector<int>{38}));
    // Its results hold the own row only.
    net.m_playerLevel = 250;
    net.ResetRaceResults();
    EXPECT_STREQ(net.GetResults().names[0], "Driver");
    EXPECT_EQ(net.GetResults().keys[0], 2);
    EXPECT_EQ(net.GetResults().levels[0], 250);
    for (int row = 1; row < NetRaceResults::kRows; ++row) EXPECT_EQ(net.GetResults().keys[row], -1) << row;
    net.m_bAcademyMode = false;
    net.SetAcademyComponent(nullptr);
}

TEST(DeviceDetailValue, EachModelIndexHasItsValue) {
    struct Case {
        int32_t model;
        float value;
    };
    const Case cases[] = {{-1, -1.f}, {0, 0.7f},  {1, 0.7f},  {2, 0.6f},  {3, 0.4f},  {4, -1.f},
                          {5, 0.7f},  {6, 0.7f},  {7, 0.4f},  {8, -1.f},  {9, 0.4f},  {10, -1.f},
                          {11, 0.1f}, {12, 0.1f}, {13, 0.1f}, {14, -1.f}, {1000, -1.f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(DeviceDetailValueOfModel(c.model), c.value) << c.model;
    // The settings step of the device itself keeps its model; the forced-low one takes model 0.
    GetDeviceDetailHooks().deviceModelId = [] { return 8; };
    ApplyDeviceDetailSettings(false);
    EXPECT_FLOAT_EQ(GetDeviceDetailValue(), -1.f);
    ApplyDeviceDetailSettings(true);
    EXPECT_FLOAT_EQ(GetDeviceDetailValue(), 0.7f);
    GetDeviceDetailHooks().deviceModelId = [] { return -1; };
    ApplyDeviceDetailSettings(false);
    EXPECT_FLOAT_EQ(GetDeviceDetailValue(), -1.f);
    GetDeviceDetailHooks() = DeviceDetailHooks();
}

} // namespace network_manager_test
