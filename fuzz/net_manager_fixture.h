// The network manager of the fuzz target and of its seeds: four human players (peer ids 0 to 3,
// host 0) and two AI players on a game whose race cars 0 to 5 all exist.
#pragma once

#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/NetGameBridge.h"
#include "net/NetworkManager.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class NetFuzzGame : public NetGameBridge {
public:
    bool race = false;
    bool dialog = false;
    bool paused = false;
    std::string CurrentStateName() override { return race ? "GS_Race" : "GS_MenuMain"; }
    int CurrentStateId() override { return race ? NetworkManager::kStateRace : 11; }
    bool RaceDialogShown() override { return dialog; }
    bool RacePaused() override { return paused; }
    void ShowConnectionLost(int32_t, bool) override { paused = true; }
    void ResumeWithCarControl(int32_t, bool) override { paused = false; }
    bool HasRaceCar(int i) override { return i >= 0 && i < 6; }
    std::string GetText(int32_t) override { return "AI %d"; }
    int CarIndexById(int32_t id) override { return id >= 0 && id < 64 ? id : -1; }
    int32_t CarParam(int index, int n) override { return index * 7 + n; }
    int32_t SelectedCarId() override { return 5; }
    std::string PlayerName() override { return "Fuzzer"; }
    uint32_t NowMs() override { return ++now; }
    void DebugPrint(const char*) override {}
    void ConsolePrint(const char*) override {}
    uint32_t now = 1;
};

// Keeps what arrives for the manager to find; what the manager sends is dropped.
class NetFuzzMessages : public CMessageManager {
public:
    void Queue(CMessage* message) override { delete message; }
    void Broadcast(CMessage* message) override { delete message; }
    void SendTo(CMessage* message, int) override { delete message; }
    CMessage* FindMessage(const char* type) override {
        for (auto& m : inbox)
            if (!m->m_bDone && m->m_name == type) return m.get();
        return nullptr;
    }
    void PurgeInbox() override {
        std::vector<std::unique_ptr<CMessage>> kept;
        for (auto& m : inbox)
            if (!m->m_bDone) kept.push_back(std::move(m));
        inbox.swap(kept);
    }
    std::vector<std::unique_ptr<CMessage>> inbox;
};

// The four players and two AI players, car indexes as a race load gives them on side `own`.
inline void NetFuzzFillManager(NetworkManager& manager, int own) {
    manager.ClearPlayers();
    for (int id = 0; id <= 3; ++id) {
        auto* p = new PlayerInfo;
        p->m_ownerKey = id;
        p->m_carId = 10 + id;
        std::snprintf(p->m_name, sizeof p->m_name, "Player%d", id);
        manager.m_players.push_back(p);
    }
    manager.AddAIPlayer(20);
    manager.AddAIPlayer(21);
    int next = 1;
    for (PlayerInfo* p : manager.m_players) p->m_carIndex = p->m_ownerKey == own ? 0 : next++;
    manager.m_players[0]->m_bMaster = true;
    manager.m_bRaceMaster = own == 0;
    manager.m_bFillWithAI = true;
    manager.ResetRaceResults();
}
