// The test peer's network-manager role: the game's network manager on the real LAN stack, with a
// stand-in game behind its bridge (a lobby, a race state, cars that drive along x at a speed of
// their own), printing one JSON line per event.
#include "ManagerPeer.h"
#include "PeerText.h"

#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/COnlineLobbyListener.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"
#include "net/NetGameBridge.h"
#include "net/NetworkManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t g_start = 0;
std::set<std::string> g_events;

void Print(const char* event, const std::string& fields = std::string()) {
    g_events.insert(event);
    CNetSession* s = CNetSession::FindInstance();
    std::printf("{\"t\":%lld,\"event\":\"%s\",\"id\":%d,\"host\":%d%s%s}\n", (long long)(SteadyMs() - g_start), event,
                s ? s->GetOwnPeerId() : -1, s ? s->GetHostPeerId() : -1, fields.empty() ? "" : ",", fields.c_str());
    std::fflush(stdout);
}

// The stand-in game: the menus until the race loads, then the race; the cars are points on x.
class PeerGame : public NetGameBridge {
public:
    explicit PeerGame(std::string name) : m_name(std::move(name)) {}

    std::string CurrentStateName() override { return m_state; }
    int CurrentStateId() override { return m_id; }
    void ChangeState(int id) override {
        if (id != NetworkManager::kStateRaceLoad) return;
        m_state = "GS_Race";
        m_id = id;
        m_loadMs = SteadyMs();
        Print("race_load", "\"racers\":" + std::to_string(m_racers));
    }
    void PrepareNetworkRace(int32_t, const int32_t carIds[6]) override {
        m_racers = 0;
        for (int i = 0; i < 6; ++i) m_racers += carIds[i] != -2 ? 1 : 0;
    }
    bool RacePaused() override { return m_paused; }
    void ShowConnectionLost(int32_t reason, bool) override {
        m_paused = true;
        Print("connection_lost", "\"reason\":" + std::to_string(reason));
    }
    void ResumeWithCarControl(int32_t, bool) override {
        m_paused = false;
        Print("resumed");
    }
    // Called for each remote car once every player's controls are in (the race start's wait).
    bool ApplyCarControls(int carIndex, const int32_t*, const int32_t*) override {
        ++m_controls;
        Print("controls", "\"car\":" + std::to_string(carIndex));
        return true;
    }
    int ControlsApplied() const { return m_controls; }
    void ShowPlayerLeftMessage(const std::string& name) override { Print("player_left", "\"name\":" + NetPeerQuoted(name)); }
    bool HasRaceCar(int i) override { return m_state == "GS_Race" && i >= 0 && i < m_racers; }
    void WriteCarState(int i, NetCarStruct& s) override {
        s.m_car[NetCarStruct::kPosX].Set(m_x[i]);
        s.m_car[NetCarStruct::kPosY].Set(float(i == 0 ? NetworkManager::OwnPeerId() : 1000 + i));
    }
    void ApplyCarState(int i, const NetCarStruct& s) override {
        // Every new sender of a car's state is printed, the first one too, whatever its id: a state
        // that was never filled (id 0) must show.
        const int who = int(s.m_car[NetCarStruct::kPosY].Get());
        const auto seen = m_seen.find(i);
        if (seen != m_seen.end() && seen->second == who) return;
        m_seen[i] = who;
        Print("car_state", "\"car\":" + std::to_string(i) + ",\"peer\":" + std::to_string(who));
    }
    void RemoveRaceCar(int i) override {
        Print("car_removed", "\"car\":" + std::to_string(i));
        --m_racers;
        std::map<int, int> seen;
        for (auto& [car, who] : m_seen)
            if (car != i) seen[car > i ? car - 1 : car] = who;
        m_seen = seen;
    }
    std::string GetText(int32_t id) override { return id == NetworkManager::kTextAiName ? "AI %d" : ""; }
    int CarIndexById(int32_t id) override { return id; }
    int32_t CarParam(int, int n) override { return n == 11 ? 1 : 0; }
    int32_t SelectedCarId() override { return 7; }
    std::string PlayerName() override { return m_name; }
    std::string VersionString() override { return "1.0"; }
    std::string FormatRaceTime(int32_t ms) override { return std::to_string(ms); }
    void DebugPrint(const char* line) override { std::fprintf(stderr, "%s", line); }
    void ConsolePrint(const char* line) override { std::fprintf(stderr, "%s\n", line); }

    // One frame of the game: the race start once loaded, the cars driven and their structures
    // refreshed.
    void Step(NetworkManager& manager, int dt) {
        if (m_id == NetworkManager::kStateRaceLoad && SteadyMs() - m_loadMs >= 300) {
            m_id = NetworkManager::kStateRace;
            // As a game's race start does: its controls and car set-up go to every player, who
            // all wait for everyone's before the race begins.
            manager.SendCarControl();
            manager.RegisterCarStream();
            Print("race_start");
        }
        if (m_id != NetworkManager::kStateRace || m_paused) return;
        for (int i = 0; i < m_racers; ++i) m_x[i] += float(dt) * (1.f + 0.1f * float(i));
        manager.UpdateCarStructs(dt, 0);
    }
    bool InRace() const { return m_id == NetworkManager::kStateRace; }
    // Back in the menus after the results (the results page's way to the lobby).
    void BackToMenus() {
        m_state = "GS_MenuMain";
        m_id = 11;
        m_racers = 0;
        m_x.clear();
        m_seen.clear();
    }

private:
    std::string m_name;
    std::string m_state = "GS_MenuMain";
    int m_id = 11;
    int m_racers = 0;
    bool m_paused = false;
    int m_controls = 0;
    int64_t m_loadMs = 0;
    std::map<int, float> m_x;
    std::map<int, int> m_seen;
};

// Every human row has a time (finished or departed).
bool ResultsComplete(const NetRaceResults& r) {
    int done = 0;
    for (int i = 0; i < NetRaceResults::kRows; ++i) done += r.keys[i] >= 0 && r.times[i] >= 0 ? 1 : 0;
    return r.humanCount > 0 && done >= r.humanCount;
}

std::string ResultsJson(NetworkManager& manager) {
    manager.SortResults();
    const NetRaceResults& r = manager.GetResults();
    std::string rows = "[";
    for (int i = 0; i < NetRaceResults::kRows; ++i) {
        if (r.names[i][0] == 0) continue;
        if (rows.size() > 1) rows += ",";
        rows += "[" + NetPeerQuoted(r.names[i]) + "," + std::to_string(r.times[i]) + "]";
    }
    return "\"rows\":" + rows + "]";
}

} // namespace

int RunManagerPeer(const std::vector<std::string>& script, const std::string& name, int64_t start) {
    g_start = start;
    PeerGame game(name);
    NetworkManager& manager = NetworkManager::GetInstance();
    manager.SetBridge(&game);
    bool wasMaster = false;
    bool loginSent = false;
    bool failed = false;
    bool joinAsked = false;
    size_t step = 0;
    int64_t last = SteadyMs();
    CNetworkClock* clock = CNetworkClock::GetInstance();
    while (step <= script.size()) {
        const int64_t now = SteadyMs();
        const int dt = int(now - last);
        last = now;
        const bool active = clock->IsNetworkGameActive();
        if (active) clock->PreUpdate();
        if (active) {
            clock->Update();
            // A resume reaches the manager this frame; the peer notes who sent it.
            if (CMessageManager::IsActive())
                if (CMessage* m = CMessageManager::GetInstance()->FindMessage("MsgResumeGame"))
                    Print("resume_from", "\"from\":" + std::to_string(m->m_sender));
        }
        manager.Update(dt);
        game.Step(manager, dt);
        if (clock->IsNetworkGameActive()) clock->PostUpdate();
        if (manager.m_bRaceMaster != wasMaster && game.InRace()) {
            wasMaster = manager.m_bRaceMaster;
            if (wasMaster) Print("master");
        }
        if (step == script.size()) break;
        const std::string& s = script[step];
        bool done = true;
        if (s[0] == '@') {
            done = SteadyMs() - g_start >= std::atoll(s.c_str() + 1);
        } else if (s == "lan") {
            manager.InitConnection(NET_SESSION_MODE_LAN);
            Print("lan", std::string("\"active\":") + (clock->IsNetworkGameActive() ? "true" : "false"));
        } else if (s == "bluetooth") {
            manager.InitConnection(NET_SESSION_MODE_BLUETOOTH);
            Print("bluetooth", std::string("\"active\":") + (clock->IsNetworkGameActive() ? "true" : "false"));
        } else if (s == "online") {
            manager.InitConnection(NET_SESSION_MODE_ONLINE);
            Print("online", std::string("\"active\":") + (clock->IsNetworkGameActive() ? "true" : "false"));
        } else if (s.rfind("login:", 0) == 0) {
            // The login page's road, once the service's configuration is in.
            COnlineSession* online = COnlineSession::Find();
            COnlineMatchmaker* matchmaker = COnlineMatchmaker::Find();
            if (!loginSent) {
                done = false;
                if (online && online->AreComponentsCreated()) {
                    manager.OnlineLogin(s.c_str() + 6, "pw", "");
                    loginSent = true;
                }
            } else {
                done = matchmaker && matchmaker->IsLoggedIn();
                if (done) Print("logged_in");
            }
        } else if (s.rfind("joinname:", 0) == 0) {
            // A friend's room by its owner's name, as the invitation road does.
            const std::string owner = s.substr(9);
            manager.m_bJoinFriendPending = true;
            std::snprintf(manager.m_friendRoomName, sizeof manager.m_friendRoomName, "%s", owner.c_str());
            if (COnlineSession* online = COnlineSession::Find()) online->FindRoomByName(owner);
            manager.m_state = NetworkManager::kStateSearching;
        } else if (s.rfind("members:", 0) == 0) {
            done = int(online::LobbyListener().GetMembers().size()) >= std::atoi(s.c_str() + 8);
            if (done) Print("members", "\"data\":" + std::to_string(online::LobbyListener().GetMembers().size()));
        } else if (s == "start") {
            // The owner's start button (button 13's online branch).
            manager.StartOnlineGame();
            Print("start");
        } else if (s == "host") {
            manager.HostRoom(0, false, false);
            Print("hosting");
        } else if (s == "join") {
            // Play now until a room is joined: a search that found nothing yet asks again.
            if (!joinAsked) {
                manager.m_bPlayNowPending = true;
                manager.SearchRooms();
                joinAsked = true;
            }
            done = manager.m_state == NetworkManager::kStateJoining || manager.m_state == NetworkManager::kStateLobby;
            if (!done && !manager.m_bPlayNowPending && manager.m_state == NetworkManager::kStateSearching)
                manager.m_bPlayNowPending = true;
            if (done) joinAsked = false;
        } else if (s.rfind("players:", 0) == 0) {
            const int n = std::atoi(s.c_str() + 8);
            bool known = manager.GetPlayerCount() == n;
            for (int i = 0; i < manager.GetPlayerCount() && known; ++i) known = manager.GetPlayer(i)->m_carId >= 0;
            done = known;
            if (done) Print("lobby", "\"players\":" + std::to_string(n));
        } else if (s == "load") {
            manager.SendLoadRace();
        } else if (s == "race") {
            done = game.InRace();
        } else if (s.rfind("finish:", 0) == 0) {
            manager.SendTotalTime(std::atoi(s.c_str() + 7));
            Print("finished", "\"ms\":" + std::string(s.c_str() + 7));
        } else if (s == "results") {
            done = ResultsComplete(manager.GetResults());
            if (done) Print("results", ResultsJson(manager));
        } else if (s == "nextroom") {
            // The multiplayer results' lobby button outside the online mode: the room of the race
            // opened for the next one, the remote players dropped until their lobby data comes.
            manager.UnregisterCarStream();
            game.BackToMenus();
            manager.m_bCameraAnnounceSuppressed = manager.m_bHasNextRoom;
            if (manager.m_bHasNextRoom) manager.ReopenRoomForNextRace();
            manager.DeleteRemotePlayers();
            Print("next_room", std::string("\"room\":") + (manager.m_bHasNextRoom ? "true" : "false"));
        } else if (s == "mainmenu") {
            // The multiplayer results' Main menu: over Bluetooth the session starts again.
            game.BackToMenus();
            manager.RestartBluetoothSession();
            Print("main_menu", std::string("\"active\":") + (clock->IsNetworkGameActive() ? "true" : "false"));
        } else if (s.rfind("controls:", 0) == 0) {
            // Every player's controls were in this many times (once a remote car, a race).
            done = game.ControlsApplied() >= std::atoi(s.c_str() + 9);
        } else if (s == "lobbyinfo") {
            manager.SendLobbyUserInfo();
        } else if (s.rfind("wait:", 0) == 0) {
            done = g_events.count(s.substr(5)) != 0;
        } else if (s == "exit") {
            done = true;
        } else {
            Print("error", NetPeerUnknownStep(s));
            failed = true;
            break;
        }
        if (done) ++step;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    Print("exit");
    manager.UnregisterCarStream();
    manager.CloseConnection();
    manager.SetBridge(nullptr);
    CNetworkClock::Shutdown();
    return failed ? 1 : 0;
}
