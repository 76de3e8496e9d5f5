// The network manager's race side: the received messages, the race start, the results block, the
// players who leave, the race master's election, the shared-screen agreement.
#include "net/NetworkManager.h"

#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetSession.h"

#include <cstdio>
#include <cstring>

namespace {

namespace network_race {
// The caller gives the message up either way: it goes to the manager, or is deleted here when none
// is active. Don't touch the pointer after the call.
void Broadcast(CMessage* message) {
    if (!message) return;
    if (CMessageManager::IsActive())
        CMessageManager::GetInstance()->Broadcast(message);
    else
        delete message;
}
} // namespace network_race

// Gives null when no manager is active or the type can't be created, so callers test the result
// before filling it in. The cast is unchecked: the type name and the template argument must name
// the same message.
template <class Message> Message* Create(const char* type) {
    return CMessageManager::IsActive() ? static_cast<Message*>(CMessage::CreateByName(type, true)) : nullptr;
}

bool LocalSessionMode() {
    const int mode = NetworkManager::SessionMode();
    return mode == NET_SESSION_MODE_LAN || mode == NET_SESSION_MODE_BLUETOOTH;
}

} // namespace

// The text's first "%d" becomes the number; a text without one gets it appended. The text comes
// from the text packs and is never used as a format.
std::string NetFormatNumbered(const std::string& text, int32_t number) {
    // With the number 3, "Car %d" gives "Car 3", "Car" gives "Car 3" and an empty text gives "3".
    // A second "%d" stays in the text as it is.
    const std::string digits = std::to_string(number);
    const size_t at = text.find("%d");
    if (at == std::string::npos) return text.empty() ? digits : text + " " + digits;
    return text.substr(0, at) + digits + text.substr(at + 2);
}

// Turns a car index from a message into this device's index, or -1 when the sender may not speak
// for that car. Each device numbers its own car 0 (see OnLoadRace), so a received 0 means the
// sender's car and is looked up through the sender's record.
int NetworkManager::ResolveMessageCar(int32_t carIndex, int32_t sender) {
    PlayerInfo* from = FindPlayer(sender);
    if (carIndex == 0) return from ? from->m_carIndex : -1;
    // Other car indexes name the AI cars, which sit after the human players' cars on every
    // device, and only their driver (the race master) sends them.
    const int humans = GetPlayerCount();
    // With two humans only 2 to 5 pass. An index of 1 names some other human's car, and which one
    // it is differs from device to device, so it can't be translated.
    if (carIndex < humans || carIndex >= kMaxPlayers) return -1;
    if (!from || !from->m_bMaster) return -1;
    return carIndex;
}

// Empties the inbox one message type at a time, so the order of the loops, not the order of
// arrival, decides what is handled first. Each message is marked done before its checks, so a
// refused one counts as handled too.
void NetworkManager::HandleMessages() {
    if (!CMessageManager::IsActive()) return;
    CMessageManager* inbox = CMessageManager::GetInstance();
    NetGameBridge& game = Bridge();
    const int32_t own = OwnPeerId();
    CNetSession* session = CNetSession::FindInstance();
    const int32_t host = session ? session->GetHostPeerId() : -1;

    while (auto* m = static_cast<MsgCarControl*>(inbox->FindMessage("MsgCarControl"))) {
        m->m_bDone = true;
        const int32_t peer = m->GetPeerId();
        // A player's controls come from that player.
        if (peer != m->m_sender) continue;
        // The local player's own message only marks it ready; the settings are copied for the
        // others alone, since ApplyCarControls leaves the local car out.
        for (PlayerInfo* p : m_players) {
            if (p->m_ownerKey != peer) continue;
            p->m_bReady = true;
            if (peer != own) {
                for (int i = 0; i < PlayerInfo::kControlCount; ++i) p->m_controlSettings[i] = m->GetControl(i);
                for (int i = 0; i < PlayerInfo::kSetupCount; ++i) p->m_carSetup[i] = m->GetSetup(i);
            }
        }
        char line[96];
        std::snprintf(line, sizeof line, "NetworkManager: the controls of %d are in%s\n", int(peer),
                      AreAllPlayersReady() ? "; every player is ready" : "");
        game.DebugPrint(line);
        // The controls wait until the last player is ready and then go to all the remote cars
        // together. A message that comes in after that applies them again.
        if (AreAllPlayersReady()) ApplyCarControls();
    }
    const bool race = game.CurrentStateId() == kStateRace;
    while (auto* m = static_cast<MsgCarInput*>(inbox->FindMessage("MsgCarInput"))) {
        m->m_bDone = true;
        if (!race) return;
        // Only the owner's own word about its car counts, and the local car is never driven from
        // the network. Everything else ends as a null record and is passed over.
        PlayerInfo* p = m->GetOwnerId() == m->m_sender && m->m_sender != own ? FindPlayer(m->m_sender) : nullptr;
        if (!p || p->m_carIndex < 0 || !game.HasRaceCar(p->m_carIndex)) continue;
        int32_t values[7];
        for (int i = 0; i < 7; ++i) values[i] = m->GetValue(i);
        game.ApplyCarInputMessage(p->m_carIndex, values);
    }
    while (auto* m = static_cast<MsgCarState*>(inbox->FindMessage("MsgCarState"))) {
        m->m_bDone = true;
        if (!race) return;
        // Set before the sender is checked, so a car state for an unknown or absent car still
        // counts as a sign of life.
        m_lastReceiveTime = NowMs();
        PlayerInfo* p = m->GetOwnerId() == m->m_sender && m->m_sender != own ? FindPlayer(m->m_sender) : nullptr;
        if (!p || p->m_carIndex < 0 || !game.HasRaceCar(p->m_carIndex)) continue;
        float floats[3];
        int32_t ints[5];
        for (int i = 0; i < 3; ++i) floats[i] = m->GetFloatValue(i);
        for (int i = 0; i < 5; ++i) ints[i] = m->GetIntValue(i);
        game.ApplyCarStateMessage(p->m_carIndex, floats, ints);
    }
    while (auto* m = static_cast<MsgLoadRace*>(inbox->FindMessage("MsgLoadRace"))) {
        m->m_bDone = true;
        OnLoadRace(*m);
    }
    while (CMessage* m = inbox->FindMessage("MsgLobbyReady")) {
        m->m_bDone = true;
        // Online, each member tells the owner once it knows every player of the room.
        if (SessionMode() == NET_SESSION_MODE_ONLINE) m_onlineReadyPeers.insert(m->m_sender);
    }
    // Runs on every call and not only after a MsgLobbyReady.
    if (SessionMode() == NET_SESSION_MODE_ONLINE) OnlineLoadWhenReady();
    while (auto* m = static_cast<MsgGetLobbyUserInfo*>(inbox->FindMessage("MsgGetLobbyUserInfo"))) {
        m->m_bDone = true;
        // The request reaches everyone, but only the player it names answers. The message is sent
        // directly, because SendLobbyUserInfo would publish the user parameter instead when
        // online.
        if (m->GetPeerId() == own) SendLobbyUserInfoMessage();
    }
    while (CMessage* m = inbox->FindMessage("MsgLobbyUserInfo")) {
        m->m_bDone = true;
        OnLobbyUserInfo(*m);
    }
    while (CMessage* m = inbox->FindMessage("MsgPauseGame")) {
        m->m_bDone = true;
        if (m_bSecondScreenMode && InRace() && !game.RacePaused()) game.ShowConnectionLost(0, false);
    }
    while (CMessage* m = inbox->FindMessage("MsgQuitToLobby")) m->m_bDone = true;
    while (CMessage* m = inbox->FindMessage("MsgResumeGame")) {
        m->m_bDone = true;
        if (InRace() && game.RacePaused() && LocalSessionMode()) game.ResumeWithCarControl(1, false);
    }
    while (CMessage* m = inbox->FindMessage("MsgSkipTrackPreview")) {
        m->m_bDone = true;
        game.SkipTrackPreview();
    }
    while (auto* m = static_cast<MsgStartRace*>(inbox->FindMessage("MsgStartRace"))) {
        m->m_bDone = true;
        // The race master decides the mode, so it ignores this message. On the others
        // SetSecondScreenMode changes the flag without sending anything, so the message isn't
        // echoed.
        if (m_bRaceMaster) continue;
        const int32_t value = m->GetInt(0);
        if (value == 1) SetSecondScreenMode(true);
        if (value == 2) SetSecondScreenMode(false);
    }
    while (auto* m = static_cast<MsgSyncPing*>(inbox->FindMessage("MsgSyncPing"))) {
        m->m_bDone = true;
        OnSyncPing(*m);
    }
    while (auto* m = static_cast<MsgTotalTime*>(inbox->FindMessage("MsgTotalTime"))) {
        m->m_bDone = true;
        const int32_t key = m->GetPeerId();
        // A human's time comes from that human; the AI's times from the race master.
        const PlayerInfo* from = FindPlayer(m->m_sender);
        // Keys from 0 up are peer ids; negative ones count the AI cars, -1 being the first. The
        // host is accepted for AI times even when its record has no master flag.
        const bool trusted = key >= 0 ? key == m->m_sender : (from && from->m_bMaster) || m->m_sender == host;
        if (!trusted) continue;
        game.ConsolePrint("MESSAGE_TYPE_E");
        AddRaceResult(m->GetTotalTimeMs(), key, true);
        // The finisher may have been the race master, and a finished master has to hand the AI
        // cars on.
        ElectRaceMaster();
    }
    while (auto* m = static_cast<MsgSetNitroLevel*>(inbox->FindMessage("MsgSetNitroLevel"))) {
        m->m_bDone = true;
        // Gives -1 when the sender may not set this car, which drops the message.
        const int car = ResolveMessageCar(m->GetCarId(), m->m_sender);
        if (car >= 0 && game.HasRaceCar(car)) game.SetCarNitroLevel(car, m->GetLevel());
    }
    while (auto* m = static_cast<MsgSetLap*>(inbox->FindMessage("MsgSetLap"))) {
        m->m_bDone = true;
        const int car = ResolveMessageCar(m->GetCarId(), m->m_sender);
        if (car >= 0 && game.HasRaceCar(car)) game.SetCarLap(car, m->GetLap());
    }
}

// A member answers each ping with a broadcast while the network game is active. The host answers
// by a countdown per player, kept in m_pingCount, and takes a ping only from the player it names.
void NetworkManager::OnSyncPing(MsgSyncPing& message) {
    const int32_t own = OwnPeerId();
    if (!CNetSession::IsHost()) {
        if (!IsNetworkGameActive()) return;
        if (auto* answer = Create<MsgSyncPing>("MsgSyncPing")) {
            answer->SetPeerId(own);
            network_race::Broadcast(answer);
        }
        return;
    }
    PlayerInfo* player = FindPlayer(message.GetPeerId());
    if (!player || message.GetPeerId() != message.m_sender) return;
    // A new round: the counter goes to 10 and this answer is broadcast. The next nine pings bring
    // it down to 1 and are answered to that player alone; the one that brings it to 0 gets no
    // answer, and the ping after it starts again here.
    if (player->m_pingCount < 1) {
        player->m_pingCount = 10;
        if (auto* answer = Create<MsgSyncPing>("MsgSyncPing")) {
            answer->SetPeerId(own);
            network_race::Broadcast(answer);
        }
        return;
    }
    --player->m_pingCount;
    if (player->m_pingCount >= 1)
        if (auto* answer = Create<MsgSyncPing>("MsgSyncPing")) {
            answer->SetPeerId(own);
            // Create only returns a message while the manager is active, so the instance needs no
            // check of its own.
            CMessageManager::GetInstance()->SendTo(answer, player->m_ownerKey);
        }
}

// Sets up the whole race from the host's message: slots, car indexes, AI records, results and the
// car list. All checks come before the first change, so a refused message leaves the lobby as it
// was.
void NetworkManager::OnLoadRace(MsgLoadRace& message) {
    NetGameBridge& game = Bridge();
    CNetSession* session = CNetSession::FindInstance();
    const int32_t host = session ? session->GetHostPeerId() : -1;
    // Only the host starts a race.
    if (session && message.m_sender != host) {
        game.DebugPrint("NetworkManager: MsgLoadRace from a peer that is not the host refused\n");
        return;
    }
    NetRaceSettings settings;
    settings.aiCount = message.GetSetting(0);
    for (int i = 0; i < NetRaceSettings::kMaxAI; ++i) settings.aiCarIds[i] = message.GetSetting(1 + i);
    // Six ids and six slots: an AI count or a slot beyond them would index past the race's places.
    bool valid = settings.aiCount >= 0 && settings.aiCount <= NetRaceSettings::kMaxAI;
    for (int i = 0; i < kMaxPlayers; ++i) valid = valid && message.GetPlayerSlot(i) <= kMaxPlayers - 1;
    if (!valid) {
        game.DebugPrint("NetworkManager: MsgLoadRace with an AI count above 6 or a slot above 5 refused\n");
        return;
    }
    m_lastReceiveTime = 0;
    m_bLobbyTimeoutArmed = false;
    m_hostStartTimeout = 0;
    const int mode = SessionMode();
    if (mode == NET_SESSION_MODE_LAN) {
        // On a LAN the host drives the AI cars; a device without an active network game is its own
        // master.
        m_bRaceMaster = CNetSession::IsHost() || !IsNetworkGameActive();
        m_bRoomOwner = m_bRaceMaster;
    }
    const int humans = GetPlayerCount();
    // Players are matched by peer id and not by position, since the lists may be ordered
    // differently on each device. Ids without a record here are skipped.
    for (int i = 0; i < humans && i < kMaxPlayers; ++i) {
        PlayerInfo* p = FindPlayer(message.GetPlayerPeerId(i));
        if (!p) continue;
        p->m_slot = message.GetPlayerSlot(i);
        p->m_bFinished = false;
        if (mode == NET_SESSION_MODE_LAN) p->m_bMaster = p->m_ownerKey == host;
    }
    // Car indexes: the local player's car is 0, the other humans follow in list order.
    const int32_t own = OwnPeerId();
    // With the list 1, 2, 3 and the local player 2, the cars become 1, 0, 2. The numbering is
    // therefore different on each device, which is why ResolveMessageCar translates it.
    int next = 1;
    for (PlayerInfo* p : m_players) {
        p->m_carIndex = p->m_ownerKey == own ? 0 : next++;
        p->ForgetCarState();
    }
    m_raceSettings = settings;
    m_carStructTimer = m_controlStructTimer = 0;
    for (int i = 0; i < NetRaceSettings::kMaxAI; ++i) m_aiCarStructTimers[i] = m_aiControlTimers[i] = 0;
    // The old records must go first: AddAIPlayer takes its key, slot and car index from the
    // current counts. With two humans and three AI cars the AI get indexes 2, 3 and 4.
    // ResetRaceResults comes after, as it writes a row for each of them.
    ClearAIPlayers();
    for (int i = 0; i < settings.aiCount; ++i) AddAIPlayer(settings.aiCarIds[i]);
    ResetRaceResults();
    // The race's cars in car-index order: the humans, the AI, the rest absent.
    int32_t cars[kMaxPlayers] = {-2, -2, -2, -2, -2, -2};
    // Two humans and one AI give the local car, the other human's car, the AI's car and three
    // times -2.
    for (const PlayerInfo* p : m_players)
        if (p->m_carIndex >= 0 && p->m_carIndex < kMaxPlayers) cars[p->m_carIndex] = p->m_carId;
    for (const PlayerInfo* ai : m_aiPlayers)
        if (ai->m_carIndex >= 0 && ai->m_carIndex < kMaxPlayers) cars[ai->m_carIndex] = ai->m_carId;
    m_bMultiplayerRace = true;
    m_bHasNextRoom = true;
    game.PrepareNetworkRace(m_trackId, cars);
    game.ChangeState(kStateRaceLoad);
}

// Copies the sender's car, level, master flag and name into its record. An unknown sender's data
// is dropped, but the online check below still runs.
void NetworkManager::OnLobbyUserInfo(CMessage& message) {
    auto& info = static_cast<MsgLobbyUserInfo&>(message);
    const int index = GetPlayerIndex(message.m_sender);
    if (index >= 0) {
        PlayerInfo* p = m_players[size_t(index)];
        p->m_carId = info.GetCarValue(0);
        for (int i = 0; i < 3; ++i) p->m_carValues[i] = info.GetCarValue(1 + i);
        p->m_carExtra = info.GetCarValue(4);
        p->m_level = info.GetLevel();
        p->m_bMaster = info.IsMaster();
        // The 16 name bytes may fill the field: the name keeps 15 and its terminator.
        const std::string name = info.GetPlayerName();
        std::memset(p->m_name, 0, sizeof p->m_name);
        std::memcpy(p->m_name, name.data(), std::min<size_t>(name.size(), sizeof p->m_name - 1));
        // A seat's player may move with what arrived (the host's flag): every seat again.
        RefreshSlots();
    }
    CheckOnlineReady();
}

// Needs at least two humans. The slots are the players' positions in this device's list and are
// sent along, so that the receivers take them over instead of counting their own.
void NetworkManager::SendLoadRace() {
    if (GetPlayerCount() < 2) return;
    if (CNetSession* session = CNetSession::FindInstance()) session->StartGame();
    // Must come before the settings are copied into the message. PickAICars replaces the whole
    // block, the AI count included.
    if (m_bFillWithAI) PickAICars(m_raceSettings);
    auto* load = Create<MsgLoadRace>("MsgLoadRace");
    for (int i = 0; i < GetPlayerCount(); ++i) m_players[size_t(i)]->m_slot = i;
    if (!load) return;
    // All six places are always written. Empty ones carry peer id 0 and slot 0, which pass the
    // slot check in OnLoadRace.
    for (int i = 0; i < kMaxPlayers; ++i) {
        const PlayerInfo* p = i < GetPlayerCount() ? m_players[size_t(i)] : nullptr;
        load->SetPlayerPeerId(i, p ? p->m_ownerKey : 0);
        load->SetPlayerSlot(i, p ? p->m_slot : 0);
    }
    load->SetSetting(0, m_raceSettings.aiCount);
    for (int i = 0; i < NetRaceSettings::kMaxAI; ++i) load->SetSetting(1 + i, m_raceSettings.aiCarIds[i]);
    network_race::Broadcast(load);
}

// Gives every racer a row before the start. A time of -1 means no result yet, 0 a player who left,
// and above 0 a finish. Human rows are keyed by peer id, AI rows by -(humanCount + j): with two
// humans the AI keys are -2, -3 and so on, clear of the -1 of empty rows.
void NetworkManager::ResetRaceResults() {
    NetRaceResults& r = *m_results;
    r = NetRaceResults();
    // Taken once for the race. The AI keys are built from it and read back with it, so it must not
    // follow GetPlayerCount, which shrinks when someone leaves.
    r.humanCount = GetPlayerCount();
    auto fill = [&](int row, const char* name, int32_t key, int32_t level) {
        r.times[row] = -1;
        std::memset(r.names[row], 0, sizeof r.names[row]);
        std::snprintf(r.names[row], sizeof r.names[row], "%s", name);
        r.keys[row] = key;
        r.levels[row] = level;
    };
    int row = 0;
    const int32_t own = OwnPeerId();
    // Academy mode gets a single row, the local player's, and no rows for AI records.
    if (m_bAcademyMode) {
        const PlayerInfo* self = GetLocalPlayer();
        fill(row++, self ? self->m_name : "", own, m_playerLevel);
    } else {
        for (const PlayerInfo* p : m_players) {
            if (row >= NetRaceResults::kRows) break;
            fill(row++, p->m_name, p->m_ownerKey, p->m_ownerKey == own ? m_playerLevel : p->m_level);
        }
        const std::string pattern = Bridge().GetText(kTextAiName);
        for (size_t j = 0; j < m_aiPlayers.size() && row < NetRaceResults::kRows; ++j)
            fill(row++, NetFormatNumbered(pattern, int32_t(j) + 1).c_str(), -(r.humanCount + int32_t(j)),
                 m_aiPlayers[j]->m_level);
    }
    for (; row < NetRaceResults::kRows; ++row) {
        r.times[row] = -1;
        std::memset(r.names[row], 0, sizeof r.names[row]);
        r.keys[row] = -1;
    }
}

// Finds a car's finishing time through the row's key and the record behind it. Rows without a time
// and players who left are skipped, so -1 covers both of these as well as an unknown car.
int32_t NetworkManager::ResultTimeOfCar(int32_t carIndex, int32_t* key) {
    const NetRaceResults& r = *m_results;
    for (int row = 0; row < NetRaceResults::kRows; ++row) {
        if (r.times[row] < 1) continue;
        // A player's row is keyed by its peer id, an AI's by its place after the players.
        const PlayerInfo* player = nullptr;
        if (r.keys[row] >= 0) {
            player = FindPlayer(r.keys[row]);
        } else {
            // The reverse of the key made in ResetRaceResults: -3 with two humans gives 3 - 2 = 1,
            // the second AI.
            const int32_t ai = -r.keys[row] - r.humanCount;
            if (ai >= 0 && ai < GetAIPlayerCount()) player = m_aiPlayers[size_t(ai)];
        }
        if (player && player->m_carIndex == carIndex) {
            if (key) *key = r.keys[row];
            return r.times[row];
        }
    }
    return -1;
}

// Enters a time and places its row among the results; a time of 0 records a departure. Returns 0
// when the row already holds a finish, and 1 otherwise, also for a key nobody has.
int32_t NetworkManager::AddRaceResult(int32_t timeMs, int32_t key, bool refresh) {
    NetGameBridge& game = Bridge();
    NetRaceResults& r = *m_results;
    std::string name;
    PlayerInfo* player = nullptr;
    int32_t rowKey = key;
    if (key >= 0) {
        player = FindPlayer(key);
        if (!player) return 1;
        player->m_bFinished = true;
        name = player->m_name;
    } else if (m_bAcademyMode) {
        // Here the key is already a row key and no record is marked finished. With one human, -1
        // gives 1 + 1 - 1 = 1.
        name = NetFormatNumbered(game.GetText(kTextAiName), 1 - key - r.humanCount);
    } else {
        // Message keys count the AI from -1, while row keys start after the humans. With two
        // humans, -2 is position 1, the second AI, and its row key is -2 + 1 - 2 = -3.
        const int32_t position = -(key + 1);
        if (position >= GetAIPlayerCount()) return 1;
        player = m_aiPlayers[size_t(position)];
        player->m_bFinished = true;
        name = NetFormatNumbered(game.GetText(kTextAiName), -key);
        rowKey = key + 1 - r.humanCount;
    }
    if (LocalSessionMode() && player && player->m_carIndex >= 0 && game.HasRaceCar(player->m_carIndex))
        game.StopCarTimer(player->m_carIndex);
    int i = -1;
    for (int k = 0; k < NetRaceResults::kRows && i < 0; ++k)
        if (r.keys[k] == rowKey) i = k;
    if (i < 0) return 1;
    // The first finish stands: a repeated or later time for the same row changes nothing and isn't
    // counted twice.
    if (r.times[i] > 0) return 0;
    int j = -1;
    // Row i has no finish yet, so the search ends there at the latest and j is never behind i.
    for (int k = 0; k < NetRaceResults::kRows && j < 0; ++k)
        if (r.times[k] < 1 || r.times[k] > timeMs) j = k;
    if (j < 0) return 0;
    if (j == i) {
        r.times[i] = timeMs;
    } else {
        // The two rows change places; the rows between them don't shift. With times 50, 70, 80 and
        // none, a late 60 gives 50, 60, 80, 70, and SortResults is what puts the last two right.
        const int32_t levelI = r.levels[i];
        char nameJ[16];
        std::memcpy(nameJ, r.names[j], sizeof nameJ);
        const int32_t timeJ = r.times[j], keyJ = r.keys[j], levelJ = r.levels[j];
        std::memcpy(r.names[i], nameJ, sizeof nameJ);
        r.times[i] = timeJ;
        r.keys[i] = keyJ;
        r.levels[i] = levelJ;
        r.times[j] = timeMs;
        r.keys[j] = rowKey;
        r.levels[j] = levelI;
        std::memset(r.names[j], 0, sizeof r.names[j]);
        std::snprintf(r.names[j], sizeof r.names[j], "%s", name.c_str());
    }
    // Only real finishes count; a departure's 0 stays out of both counters.
    if (r.times[j] > 0) {
        ++r.finishedCount;
        if (r.keys[j] >= 0) ++r.humanFinishedCount;
    }
    // Every human done: finished, or gone (a departure's time is 0) and never to finish.
    int humansDone = 0;
    for (int k = 0; k < NetRaceResults::kRows; ++k) humansDone += r.keys[k] >= 0 && r.times[k] >= 0 ? 1 : 0;
    const int mode = SessionMode();
    if (mode != NET_SESSION_MODE_BLUETOOTH && humansDone >= r.humanCount && r.humanFinishedCount > 0 &&
        !m_bAcademyResult && game.ResultsMovieLoaded())
        game.ResultsCall("ShowLobbyButton", mode == NET_SESSION_MODE_LAN);
    if (refresh && game.ResultsMovieLoaded()) game.ResultsCall("SetPlayersInfos", false);
    return 1;
}

// Takes a player who left out of the race: result row, car, record, car indexes and, if needed,
// the master's role. Returns false for an unknown peer or when the departure couldn't be entered.
bool NetworkManager::RemovePlayer(int32_t peerId) {
    NetGameBridge& game = Bridge();
    const int index = GetPlayerIndex(peerId);
    if (index < 0) return false;
    PlayerInfo* player = m_players[size_t(index)];
    const bool race = InRace();
    // While a race dialog is shown the removal is only noted in m_pendingRemovals; the record and
    // the car stay untouched.
    if (race && game.RaceDialogShown()) {
        m_pendingRemovals.push_back(peerId);
        return true;
    }
    if (index == 0) SetSecondScreenMode(false);
    // A finished player keeps the record and the car, so ResultTimeOfCar can still find the
    // finish.
    if (player->m_bFinished) {
        game.ConsolePrint("Log1");
        return true;
    }
    // Asked before the record goes. If the leaver was the last one not ready, the others' controls
    // have been waiting for it and are applied once it is gone.
    const bool someUnready = !AreAllPlayersReady();
    bool recorded = true;
    if (race) {
        game.ConsolePrint("MESSAGE_TYPE_D");
        // Has to run while the record exists, since AddRaceResult looks the player up by peer id.
        recorded = AddRaceResult(0, peerId, false) != 0;
    }
    const int32_t carIndex = player->m_carIndex;
    if (carIndex >= 0 && game.HasRaceCar(carIndex)) {
        if (race) game.ShowPlayerLeftMessage(player->m_name);
        if (recorded) game.RemoveRaceCar(carIndex);
    }
    m_players.erase(m_players.begin() + index);
    delete player;
    RefreshSlots();
    // The last opponent gone, the race still goes on to its end and results: the departure was
    // shown, the player races alone, and no silence of the others ends the race.
    if (GetPlayerCount() == 1) m_lastReceiveTime = 0;
    if (someUnready && AreAllPlayersReady()) ApplyCarControls();
    CheckOnlineReady();
    if (!recorded) return false;
    if (carIndex >= 0) {
        // Closes the gap left by the removed car. With humans 0, 1, 2 and AI 3, 4, the loss of car
        // 1 makes human 2 into 1 and the AI into 2 and 3. The AI cars are above all humans, so
        // they move without a comparison and stay right behind them, as ResolveMessageCar expects.
        auto moveDown = [&](PlayerInfo* p) {
            --p->m_carIndex;
            if (game.HasRaceCar(p->m_carIndex)) game.SetCarOwnIndex(p->m_carIndex);
        };
        for (PlayerInfo* p : m_players)
            if (p->m_carIndex > carIndex) moveDown(p);
        for (PlayerInfo* ai : m_aiPlayers) moveDown(ai);
    }
    ElectRaceMaster();
    return true;
}

// Keeps an unfinished master if there is one, else takes the unfinished player with the lowest
// peer id. No vote is sent: devices with the same records reach the same choice. A former master's
// flag isn't cleared, so several records can carry it.
void NetworkManager::ElectRaceMaster() {
    PlayerInfo* candidate = nullptr;
    for (PlayerInfo* p : m_players) {
        if (p->m_bMaster && !p->m_bFinished) return;
        if (!p->m_bFinished && (!candidate || p->m_ownerKey < candidate->m_ownerKey)) candidate = p;
    }
    if (!candidate) return;
    candidate->m_bMaster = true;
    // The other devices stop after marking the record, which is enough for ResolveMessageCar to
    // accept AI messages from the new master.
    if (candidate->m_ownerKey != OwnPeerId()) return;
    m_bRaceMaster = true;
    NetGameBridge& game = Bridge();
    // From here on UpdateCarStructs and WriteCarStream cover the AI cars on this side, as both go
    // by m_bRaceMaster.
    if (m_bFillWithAI)
        for (PlayerInfo* ai : m_aiPlayers)
            if (ai->m_carIndex >= 0 && game.HasRaceCar(ai->m_carIndex)) game.SetCarControlMode(ai->m_carIndex, 1);
    if (!LocalSessionMode()) return;
    if (GetPlayerCount() >= 2)
        if (auto* resume = Create<MsgResumeGame>("MsgResumeGame")) {
            resume->SetPeerId(OwnPeerId());
            network_race::Broadcast(resume);
        }
    // The race held for its lost master goes on under this side, also when it races alone now.
    if (game.RacePaused()) game.ResumeWithCarControl(1, false);
}

// Hands the stored settings to the remote cars. The local car is left out, and so are players
// whose car isn't in the race.
void NetworkManager::ApplyCarControls() {
    const int32_t own = OwnPeerId();
    for (PlayerInfo* p : m_players) {
        if (p->m_ownerKey == own || p->m_carIndex < 0 || !Bridge().HasRaceCar(p->m_carIndex)) continue;
        Bridge().ApplyCarControls(p->m_carIndex, p->m_controlSettings, p->m_carSetup);
    }
}

// Stops when nothing changes, so UpdateSecondScreen can call it repeatedly without sending a
// message each time. Only the race master of a LAN or Bluetooth game tells the others.
void NetworkManager::SetSecondScreenMode(bool on) {
    if (on == m_bSecondScreenMode) return;
    m_bSecondScreenMode = on;
    if (!IsNetworkGameActive() || !m_bRaceMaster || !LocalSessionMode()) return;
    if (auto* start = Create<MsgStartRace>("MsgStartRace")) {
        start->SetFlag(on);
        network_race::Broadcast(start);
    }
}

// Runs the mode from the external display, on the race master only. A sole master switches it both
// on and off.
void NetworkManager::UpdateSecondScreen() {
    int masters = 0;
    for (const PlayerInfo* p : m_players) masters += p->m_bMaster ? 1 : 0;
    if (!m_bRaceMaster) return;
    const bool connected = Bridge().ExternalDisplayConnected();
    if (masters == 1) {
        SetSecondScreenMode(connected);
    } else if (masters >= 2) {
        // With several master flags, left by earlier elections, the mode is only ever switched on
        // here, and only while the first player in the list is a master still racing.
        const PlayerInfo* first = m_players.empty() ? nullptr : m_players.front();
        if (connected && first && first->m_bMaster && !first->m_bFinished) SetSecondScreenMode(true);
    }
}

// Only tells the others; this side's race isn't resumed here. Receivers act on it only in a paused
// LAN or Bluetooth race.
void NetworkManager::SendResumeGame() {
    if (!IsNetworkGameActive()) return;
    if (auto* resume = Create<MsgResumeGame>("MsgResumeGame")) {
        resume->SetPeerId(OwnPeerId());
        network_race::Broadcast(resume);
    }
}

// Sends the local control settings and the car's setup. Its arrival is also what marks this player
// ready on the other devices, so their remote controls wait for it.
void NetworkManager::SendCarControl() {
    if (!IsNetworkGameActive()) return;
    auto* control = Create<MsgCarControl>("MsgCarControl");
    if (!control) return;
    NetGameBridge& game = Bridge();
    control->SetPeerId(OwnPeerId());
    int32_t settings[PlayerInfo::kControlCount];
    game.LocalControlSettings(settings);
    for (int i = 0; i < PlayerInfo::kControlCount; ++i) control->SetControl(i, settings[i]);
    const PlayerInfo* own = GetLocalPlayer();
    // The record's car is the one the others were told about; the current selection serves only
    // when there is no local record.
    const int index = game.CarIndexById(own ? own->m_carId : game.SelectedCarId());
    // The car's tuning kit levels, values 47 to 56 of its record.
    for (int i = 0; i < PlayerInfo::kSetupCount; ++i) control->SetSetup(i, game.CarParam(index, 47 + i));
    network_race::Broadcast(control);
}

void NetworkManager::SendTotalTime(int32_t totalMs) {
    if (auto* total = Create<MsgTotalTime>("MsgTotalTime")) {
        total->SetPeerId(OwnPeerId());
        total->SetTotalTimeMs(totalMs);
        network_race::Broadcast(total);
    }
    // Entered directly, so the local result stands even when no message could be made. The
    // election follows because a finished master has to give its role up.
    AddRaceResult(totalMs, OwnPeerId(), true);
    ElectRaceMaster();
}

// Returns true when the car belongs to an AI record, even if nothing was sent, and false for any
// other car.
bool NetworkManager::AnnounceAIFinish(int32_t carIndex, int32_t totalMs) {
    for (size_t j = 0; j < m_aiPlayers.size(); ++j) {
        PlayerInfo* ai = m_aiPlayers[j];
        if (ai->m_carIndex != carIndex) continue;
        // AddRaceResult sets m_bFinished, so each AI is announced once. A device that isn't the
        // master leaves the time to the master's message.
        if (ai->m_bFinished || !m_bRaceMaster) return true;
        const int32_t key = -(int32_t(j) + 1);
        if (auto* total = Create<MsgTotalTime>("MsgTotalTime")) {
            total->SetPeerId(key);
            total->SetTotalTimeMs(totalMs);
            network_race::Broadcast(total);
        }
        AddRaceResult(totalMs, key, true);
        return true;
    }
    return false;
}

// Bubble sort over neighbouring rows, ended by the first pass without a swap. Times 50, 0, -1 (a
// human still racing) and 40 become 40, 50, -1, 0: finishes by time, then the racing human, then
// the one who left.
void NetworkManager::SortResults() {
    NetRaceResults& r = *m_results;
    int length = NetRaceResults::kRows - 1;
    bool swapped = true;
    while (swapped && length > 0) {
        swapped = false;
        for (int a = 0; a < length; ++a) {
            const int b = a + 1;
            // A row without a finish gives way to whatever the next test lets move up. Equal times
            // aren't swapped, so ties keep their order.
            const bool faster = r.times[b] < r.times[a] || r.times[a] < 1;
            // Only a finish moves up, or a human without a result past one who left. Without this
            // test the 0 and -1 rows would count as the fastest times.
            const bool placed = r.times[b] > 0 || (r.times[a] == 0 && r.times[b] < 0 && r.keys[b] > 0);
            if (!faster || !placed) continue;
            char name[16];
            std::memcpy(name, r.names[a], sizeof name);
            std::memcpy(r.names[a], r.names[b], sizeof name);
            std::memcpy(r.names[b], name, sizeof name);
            std::swap(r.times[a], r.times[b]);
            std::swap(r.keys[a], r.keys[b]);
            std::swap(r.levels[a], r.levels[b]);
            swapped = true;
        }
        --length;
    }
}
