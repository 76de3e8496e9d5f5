// Stand-ins for the network manager's tests: a recording game behind the manager's bridge, a
// message manager whose outbox and inbox the test reads and fills, and a session that reports
// found rooms.
#pragma once

#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/NetGameBridge.h"
#include "net/NetworkManager.h"

#include "SessionTestSupport.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nmtest {

// Menu calls as text: showErrorMessage("T60107","menu_3"), numbers without decimals.
inline std::string Describe(const char* function, const NetMenuArgs& args) {
    std::string out = std::string(function) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ",";
        const NetMenuValue& a = args[i];
        if (a.kind == NetMenuValue::kString) {
            out += "\"" + a.text + "\"";
        } else if (a.kind == NetMenuValue::kBool) {
            out += a.flag ? "true" : "false";
        } else {
            char n[32];
            std::snprintf(n, sizeof n, "%g", a.number);
            out += n;
        }
    }
    return out + ")";
}

// The game as the manager sees it: states, race flags, cars by index, the menu, texts ("T"
// and the id in hex), a catalogue and a settable monotonic clock. Every call is recorded.
class RecordingGame : public NetGameBridge {
public:
    std::string stateName;
    int stateId = 0;
    bool dialog = false;
    bool paused = false;
    bool resultsLoaded = false;
    bool external = false;
    uint32_t now = 5000;
    std::set<int> cars;
    std::map<int, int> carOwnIndex;
    std::vector<std::string> menu;
    std::vector<std::string> race;
    std::vector<std::string> carCalls;
    // Where each car is along x when the manager asks the car for its state.
    std::map<int, float> carX;
    std::vector<std::string> results;
    std::vector<std::string> console;
    std::vector<int> states;
    int32_t preparedTrack = -1;
    std::vector<int32_t> preparedCars;
    int32_t selectedCar = 3;
    std::string playerName = "Driver";
    // Car id c sits at catalogue index c; its class is c / 10 and its paint preset 0.
    std::map<int, std::map<int, int32_t>> params;
    std::vector<int32_t> carsInRange;
    uint32_t random = 0;

    std::string CurrentStateName() override { return stateName; }
    int CurrentStateId() override { return stateId; }
    void ChangeState(int id) override { states.push_back(id); }
    void PrepareNetworkRace(int32_t trackId, const int32_t carIds[6]) override {
        preparedTrack = trackId;
        preparedCars.assign(carIds, carIds + 6);
    }
    bool RaceDialogShown() override { return dialog; }
    bool RacePaused() override { return paused; }
    void ShowConnectionLost(int32_t reason, bool broadcast) override {
        race.push_back("lost " + std::to_string(reason) + (broadcast ? " broadcast" : ""));
        paused = true;
    }
    void ResumeWithCarControl(int32_t control, bool broadcast) override {
        race.push_back("resume " + std::to_string(control) + (broadcast ? " broadcast" : ""));
        paused = false;
    }
    void ShowPlayerLeftMessage(const std::string& name) override { race.push_back("left " + name); }
    bool HasRaceCar(int i) override { return cars.count(i) != 0; }
    void SetCarControlMode(int i, int mode) override {
        carCalls.push_back("mode " + std::to_string(i) + " " + std::to_string(mode));
    }
    void SetCarNitroLevel(int i, int32_t level) override {
        carCalls.push_back("nitro " + std::to_string(i) + " " + std::to_string(level));
    }
    void SetCarLap(int i, int32_t lap) override { carCalls.push_back("lap " + std::to_string(i) + " " + std::to_string(lap)); }
    void StopCarTimer(int i) override { carCalls.push_back("stop " + std::to_string(i)); }
    void WriteCarState(int i, NetCarStruct& s) override { s.m_car[NetCarStruct::kPosX].Set(carX[i]); }
    void ApplyCarState(int i, const NetCarStruct& s) override {
        carCalls.push_back("state " + std::to_string(i) + " " + std::to_string(int(s.m_car[NetCarStruct::kPosX].Get())));
    }
    bool ApplyCarControls(int i, const int32_t settings[9], const int32_t setup[10]) override {
        carCalls.push_back("controls " + std::to_string(i) + " " + std::to_string(settings[0]) + " " +
                           std::to_string(setup[0]));
        return true;
    }
    void RemoveRaceCar(int i) override {
        carCalls.push_back("remove " + std::to_string(i));
        // The scene's later cars move down by one.
        std::set<int> moved;
        for (int c : cars)
            if (c != i) moved.insert(c > i ? c - 1 : c);
        cars = moved;
    }
    void SetCarOwnIndex(int i) override { carCalls.push_back("index " + std::to_string(i)); }
    void MenuCall(const char* function, const NetMenuArgs& args) override { menu.push_back(Describe(function, args)); }
    bool ResultsMovieLoaded() override { return resultsLoaded; }
    void ResultsCall(const char* function, bool value) override {
        results.push_back(std::string(function) + (value ? "(true)" : "(false)"));
    }
    // Texts a test gives; the others read "T<id in hex>".
    std::map<int32_t, std::string> texts;
    std::string GetText(int32_t id) override {
        if (auto it = texts.find(id); it != texts.end()) return it->second;
        char text[16];
        std::snprintf(text, sizeof text, "T%X", unsigned(id));
        return id == NetworkManager::kTextAiName ? "AI %d" : text;
    }
    int CarIndexById(int32_t id) override { return id >= 0 && id < 100 ? id : -1; }
    int32_t CarParam(int index, int n) override {
        auto car = params.find(index);
        if (car != params.end()) {
            auto value = car->second.find(n);
            if (value != car->second.end()) return value->second;
        }
        if (index < 0) return 0;
        if (n == 11) return index / 10;
        if (n >= 59 && n <= 61) return index * 100 + n;
        if (n == 43) return index + 1;
        return 0;
    }
    std::string CarText(int index, int pair, int j) override {
        return "Car" + std::to_string(index) + "/" + std::to_string(pair) + std::to_string(j);
    }
    void CarIdsInRange(int32_t lo, int32_t hi, std::vector<int32_t>& out) override {
        out.clear();
        for (int32_t id : carsInRange)
            if (id / 10 >= lo && id / 10 <= hi) out.push_back(id);
    }
    int32_t SelectedCarId() override { return selectedCar; }
    std::string PlayerName() override { return playerName; }
    int32_t ComputePlayerLevel(int32_t points) override { return points / 100 + 1; }
    bool ExternalDisplayConnected() override { return external; }
    uint32_t NowMs() override { return now; }
    uint32_t Random() override { return random++; }
    void DebugPrint(const char* line) override { console.push_back(line); }
    void ShowAlert(const std::string& title, const std::string& text, const std::string& button) override {
        alerts.push_back(title + "|" + text + "|" + button);
    }
    std::vector<std::string> alerts;
    void ConsolePrint(const char* line) override { console.push_back(line); }
    std::string FormatRaceTime(int32_t ms) override { return "t" + std::to_string(ms); }
};

// A message manager that keeps what is sent and hands out what the test delivers.
class TestMessages : public CMessageManager {
public:
    static TestMessages* Get() { return static_cast<TestMessages*>(CMessageManager::FindInstance()); }

    void Queue(CMessage* message) override { sent.emplace_back(message); }
    void Broadcast(CMessage* message) override {
        message->SetDestination(0xFFFFFFFFu);
        Queue(message);
    }
    void SendTo(CMessage* message, int peerId) override {
        sentTo.push_back(peerId);
        Queue(message);
    }
    CMessage* FindMessage(const char* type) override {
        for (auto& m : inbox)
            if (!m->m_bDone && m->m_name == type) return m.get();
        return nullptr;
    }
    // A message of the type from the sender, filled by the caller, into the inbox.
    template <class Message> Message& Deliver(const char* type, int sender) {
        auto* m = static_cast<Message*>(CMessage::CreateByName(type, true));
        m->m_sender = sender;
        inbox.emplace_back(m);
        return *m;
    }
    // The names of the sent messages with their first payload word, then emptied.
    std::vector<std::string> TakeSent() {
        std::vector<std::string> out;
        for (auto& m : sent) out.push_back(m->m_name + " " + std::to_string(m->GetInt(0)));
        sent.clear();
        return out;
    }
    template <class Message> Message* LastSent(const char* type) {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if ((*it)->m_name == type) return static_cast<Message*>(it->get());
        return nullptr;
    }

    std::vector<std::unique_ptr<CMessage>> sent;
    std::vector<std::unique_ptr<CMessage>> inbox;
    std::vector<int> sentTo;
};

// A test session that reports found rooms.
class RoomSession : public sessiontest::TestSession {
public:
    std::vector<NetFoundSessionInfo> found;
    int disconnects = 0;
    int starts = 0;
    // The session's peer ids when set; otherwise the peer table's.
    std::vector<int> peerIds;
    void GetFoundSessions(std::vector<NetFoundSessionInfo>& out) override { out = found; }
    void CollectPeerIds(std::vector<int>& out) override {
        if (peerIds.empty())
            sessiontest::TestSession::CollectPeerIds(out);
        else
            out = peerIds;
    }
    int DisconnectPeer(int) override {
        ++disconnects;
        return 0;
    }
    int StartGame() override {
        ++starts;
        return 0;
    }

    void AddRoom(uint64_t key, const char* host, int players, int track, bool friendsOnly = false) {
        NetFoundSessionInfo info;
        info.key = key;
        info.name = host;
        info.playerCount = players;
        info.room.SetSlot(1, track);
        info.room.SetSlot(2, friendsOnly ? 1 : 0);
        info.room.SetString(3, host, int(std::strlen(host)) + 1);
        found.push_back(info);
    }
};

// A manager on a recording game and message manager, in a LAN session that this process joins as
// `own` with host `host`, the network game active.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock = new nettest::FakeClock();
        CNetworkClock::SetInstance(m_clock);
        m_session = new RoomSession();
        CNetSession::SetInstance(m_session);
        CNetSession::SetMode(NET_SESSION_MODE_LAN);
        sessiontest::ClearEventSets();
        CMessageManager::SetFactory([]() -> CMessageManager* { return new TestMessages(); });
        CMessageManager::Create();
        m_clock->SetNetworkGameActive(true);
        Be(1, 1);
        net.SetBridge(&game);
    }
    void TearDown() override {
        net.ClearPlayers();
        CMessageManager::Destroy();
        CMessageManager::SetFactory(nullptr);
        sessiontest::TearDownSessionLayer();
    }
    void Be(int own, int host) { m_session->Be(own, host); }
    TestMessages& Messages() { return *TestMessages::Get(); }
    // Human players by peer id, in list order, with car ids 10 + i and names "P<id>".
    void AddPlayers(std::initializer_list<int> ids) {
        int i = 0;
        for (int id : ids) {
            auto* p = new PlayerInfo;
            p->m_ownerKey = id;
            p->m_carId = 10 + i++;
            std::snprintf(p->m_name, sizeof p->m_name, "P%d", id);
            net.m_players.push_back(p);
        }
    }
    // The race state 42 with cars 0 to n - 1 and car indexes as the race load gives them.
    void InRace(int cars) {
        game.stateName = "GS_Race";
        game.stateId = 42;
        for (int i = 0; i < cars; ++i) game.cars.insert(i);
        int next = 1;
        for (PlayerInfo* p : net.m_players) p->m_carIndex = p->m_ownerKey == m_session->ownId ? 0 : next++;
        for (size_t j = 0; j < net.m_aiPlayers.size(); ++j) net.m_aiPlayers[j]->m_carIndex = next++;
    }

    nettest::FakeClock* m_clock = nullptr;
    RoomSession* m_session = nullptr;
    RecordingGame game;
    NetworkManager net;
};

} // namespace nmtest
