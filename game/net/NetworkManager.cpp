// The network manager's object, its sessions, the per-frame update with the lobby state step and
// the reactions to session, clock and player-slot events.
#include "net/NetworkManager.h"

#include "net/CLobbySlotManager.h"
#include "net/CMatchmaker.h"
#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/COnlineSession.h"
#include "net/CSyncPointManager.h"
#include "net/CTransportManager.h"
#include "net/NetEvents.h"

#include "platform/net/Connectivity.h"

#include <cstring>
#include <vector>

const int32_t NetworkManager::kTrackIds[kTrackCount] = {1, 3, 6, 4, 2, 8, 9, 5, 7, 12, 11, 10};

NetworkManager& NetworkManager::GetInstance() {
    static NetworkManager instance;
    return instance;
}

NetworkManager::NetworkManager() : m_results(new NetRaceResults), m_pBridge(&GetGameNetBridge()) {}

NetworkManager::~NetworkManager() {
    CloseConnection();
    delete m_results;
    m_results = nullptr;
    m_rooms.clear();
}

void NetworkManager::SetBridge(NetGameBridge* bridge) { m_pBridge = bridge ? bridge : &GetGameNetBridge(); }

int32_t NetworkManager::OwnPeerId() {
    CNetSession* session = CNetSession::FindInstance();
    return session ? session->GetOwnPeerId() : -1;
}

int32_t NetworkManager::SessionMode() { return CNetSession::GetMode(); }

bool NetworkManager::IsNetworkGameActive() {
    const CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}

void NetworkManager::SetNetworkGameActive(bool on) { CNetworkClock::GetInstance()->SetNetworkGameActive(on); }

void NetworkManager::ArmLobbyTimeout(bool on) {
    if (on) m_lobbyTimeout = kLobbyTimeoutMs;
    m_bLobbyTimeoutArmed = on;
}

void NetworkManager::ShowError(int32_t textId, const char* page) { ShowErrorText(textId, Bridge().GetText(textId), page); }

void NetworkManager::ShowErrorText(int32_t textId, const std::string& text, const char* page) {
    Bridge().MenuCall("showErrorMessage", {NetMenuValue::String(text), NetMenuValue::String(page)});
    char id[16];
    std::snprintf(id, sizeof id, "%X", unsigned(textId));
    Bridge().DebugPrint(("NetworkManager: told " + std::string(id) + " \"" + text + "\"\n").c_str());
}

bool NetworkManager::StartSession(int32_t mode) {
    CNetworkClock* clock = CNetworkClock::GetInstance();
    clock->Start();
    CNetSession::DestroyInstance();
    CNetSession::SetMode(mode);
    CNetSession* session = CNetSession::GetInstance();
    if (!session) {
        // No session of this kind in this build: nothing starts and the game stays off line.
        char line[96];
        std::snprintf(line, sizeof line, "NetworkManager: no session for mode %d\n", mode);
        Bridge().DebugPrint(line);
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
        return false;
    }
    session->Stop();
    if (mode == NET_SESSION_MODE_LAN) {
        // Two games on a machine without a network still find each other, over loopback.
        std::vector<platform::net::InterfaceAddress> interfaces;
        const bool networkUp = platform::net::connectivityBackend().listInterfaces(interfaces) &&
                               platform::net::firstNetworkInterface(interfaces) != nullptr;
        // Loopback chosen here for want of a network gives way to the network once it is up.
        static bool s_movedToLoopback = false;
        NetTransportSettings current = CTransportManager::GetSettings();
        if (s_movedToLoopback && networkUp && !IsLanLocalOnly()) {
            current.broadcastIpv4 = CTransportManager::kBroadcastIpv4;
            current.advertisedIpv4 = 0;
            s_movedToLoopback = false;
        }
        const NetTransportSettings settings = LanTransportSettings(current, IsLanLocalOnly(), networkUp);
        if (settings.broadcastIpv4 != current.broadcastIpv4) {
            s_movedToLoopback = true;
            Bridge().DebugPrint(networkUp ? "NetworkManager: LAN play on this machine\n"
                                          : "NetworkManager: no network interface; LAN play over loopback\n");
        }
        CTransportManager::SetSettings(settings);
    }
    const int players = mode == NET_SESSION_MODE_BLUETOOTH ? kBluetoothPlayers : kMaxPlayers;
    const bool online = mode == NET_SESSION_MODE_ONLINE;
    if (online) PrepareOnlineSession();
    // The online session answers its configuration request's state (-1, 0 or 1); it stays either way.
    const int started = session->Start(players);
    if (!online && started != 0) {
        Bridge().DebugPrint("NetworkManager: the session did not start\n");
        CNetSession::DestroyInstance();
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
        return false;
    }
    // An online session without the service's configuration stays quiet: it is kept (a login
    // attempt then fails as a network error) but no network game runs.
    clock->SetNetworkGameActive(!(online && started == -1));
    m_bSessionStarted = false;
    m_bStartSignal = false;
    return true;
}

void NetworkManager::ResetLobbyFields() {
    m_state = kStateIdle;
    m_bRoomsChanged = false;
    m_bRaceMaster = false;
    m_bConnectionLostPending = false;
    m_playerLevel = -1;
}

void NetworkManager::InitConnection(int32_t mode) {
    Bridge().DebugPrint("NetworkManager: InitConnection()\n");
    if (mode >= NET_SESSION_MODE_LAN && mode <= NET_SESSION_MODE_ONLINE) {
        if (mode == NET_SESSION_MODE_ONLINE) Bridge().DebugPrint("NetworkManager: InitPartial() - MATCHING_KVLIVE\n");
        CNetworkClock* clock = CNetworkClock::GetInstance();
        const int current = CNetSession::GetMode();
        // A session of another mode ends first; the active mode's session is left alone.
        const bool other = current != mode && current >= NET_SESSION_MODE_LAN && current <= NET_SESSION_MODE_ONLINE;
        if (clock->IsNetworkGameActive() && other) {
            CNetSession::SetMode(NET_SESSION_MODE_NONE);
            if (CNetSession* session = CNetSession::FindInstance()) session->Stop();
            clock->SetNetworkGameActive(false);
        }
        if (!clock->IsNetworkGameActive()) StartSession(mode);
    }
    ResetLobbyFields();
}

void NetworkManager::InitPartial() {
    Bridge().DebugPrint("NetworkManager: InitPartial()\n");
    CNetworkClock* clock = CNetworkClock::GetInstance();
    if (clock->IsNetworkGameActive()) clock->SetNetworkGameActive(false);
    StartSession(NET_SESSION_MODE_ONLINE);
}

void NetworkManager::CloseConnection() {
    ClearPlayers();
    CNetSession* session = CNetSession::FindInstance();
    if (session && session->IsStarted()) {
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->SetNetworkGameActive(false);
        session->Stop();
        if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->Stop();
        if (SessionMode() == NET_SESSION_MODE_ONLINE) online::LobbyEvents().Clear();
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
    }
    m_lastReceiveTime = 0;
    m_bRaceMaster = false;
    m_bMultiplayerRace = false;
    m_bHasNextRoom = false;
    m_bLoginAwaitsConfiguration = false;
    // The owner's start wait ends with its connection.
    m_bLobbyTimeoutArmed = false;
}

// As the connection-lost OK does: the race's players and flags go with the session, so that
// the next room starts from nothing of this race (a race taken over from a lost host included).
void NetworkManager::RestartBluetoothSession() {
    CloseConnection();
    if (CNetSession* session = CNetSession::FindInstance()) session->Stop();
    if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->SetNetworkGameActive(false);
    InitConnection(NET_SESSION_MODE_BLUETOOTH);
}

void NetworkManager::RaceConnectionLoss() {
    if (!InRace()) return;
    if (!Bridge().RaceDialogShown())
        Bridge().ShowConnectionLost(12, true);
    else
        m_bConnectionLostPending = true;
}

void NetworkManager::Update(int32_t elapsedMs) {
    NetGameBridge& game = Bridge();
    // 1, 2: what waited for the race page's dialog.
    if (m_bConnectionLostPending && InRace() && !game.RaceDialogShown()) {
        m_bConnectionLostPending = false;
        game.ShowConnectionLost(12, true);
    }
    if (!m_pendingRemovals.empty() && InRace() && !game.RaceDialogShown()) {
        const std::vector<int32_t> pending = m_pendingRemovals;
        m_pendingRemovals.clear();
        for (int32_t peer : pending) RemovePlayer(peer);
    }
    // 3: the academy's answer, once its data is there.
    if (m_bAcademyQueryPending && Academy() && Academy()->dataReady) {
        ShowAcademyLeaderboard();
        m_bAcademyQueryPending = false;
    }
    // 4: the lobby time-out the menus armed.
    if (m_bLobbyTimeoutArmed) {
        m_lobbyTimeout -= elapsedMs;
        if (m_lobbyTimeout < 1) {
            EnterRoomSelection();
            ShowError(kTextConnectionFailed, "menu_3");
            m_bLobbyTimeoutArmed = false;
            CloseConnection();
        }
    }
    // 5: the wait for the online room owner's start.
    if (!m_bRaceMaster && SessionMode() == NET_SESSION_MODE_ONLINE) OnlineHostStartWait(elapsedMs);
    // 6.
    HandleSessionEvents();
    HandleMessages();
    // 7: a finished human's car drives on with the local AI.
    if (game.CurrentStateId() == kStateRace)
        for (PlayerInfo* player : m_players)
            if (player->m_bFinished && player->m_carIndex >= 0 && game.HasRaceCar(player->m_carIndex))
                game.SetCarControlMode(player->m_carIndex, 1);
    // 8: the lobby state step.
    switch (m_state) {
    case kStatePostConnect:
        CNetworkClock::GetInstance()->GetEventQueue().Post(NET_EVENT_CLOCK_CONNECT);
        m_state = kStateIdle;
        break;
    case kStateConnectSeen:
    case kStateHosted:
    case kStateTransient:
        m_state = kStateIdle;
        break;
    case kStateJoining:
        m_joinTimer += elapsedMs;
        if (m_joinTimer >= kJoinTimeoutMs && SessionMode() != NET_SESSION_MODE_BLUETOOTH) {
            ShowError(kTextConnectionFailed, "menu_3");
            CloseConnection();
            m_state = kStateIdle;
        }
        break;
    case kStateSearching:
        RoomSearchStep();
        if (SessionMode() == NET_SESSION_MODE_ONLINE) OnlineRelist(elapsedMs);
        break;
    case kStateSyncWait:
        if (CSyncPointManager::GetInstance().Sync(1, 0xFFFFFFFFu)) m_state = kStateSynced;
        break;
    case kStateOnlineCheck:
        CheckOnlineReady();
        break;
    default:
        break;
    }
    if (SessionMode() == NET_SESSION_MODE_ONLINE) OnlineSlotsFollowMembers();
    // 9: race silence, on the monotonic clock (a change of the time of day does not end a race).
    if (m_lastReceiveTime > 0 && game.NowMs() - m_lastReceiveTime > kRaceSilenceMs && InRace() &&
        !game.RaceDialogShown()) {
        game.ShowConnectionLost(12, true);
        CloseConnection();
    }
}

namespace {

bool LocalMode() {
    const int mode = NetworkManager::SessionMode();
    return mode == NET_SESSION_MODE_LAN || mode == NET_SESSION_MODE_BLUETOOTH;
}

} // namespace

void NetworkManager::HandleClockEvents(bool& stop) {
    CEventQueue& clock = CNetworkClock::GetInstance()->GetEventQueue();
    if (clock.Take(NET_EVENT_CLOCK_CONNECT)) m_state = kStateConnectSeen;
    // At most one error report a frame, the code report first.
    bool error = false;
    int32_t code = 0;
    if (clock.Find(NET_EVENT_CLOCK_ERROR_CODE, false)) {
        clock.GetData(NET_EVENT_CLOCK_ERROR_CODE, &code, sizeof code);
        clock.Take(NET_EVENT_CLOCK_ERROR_CODE);
        error = true;
    } else if (clock.Find(NET_EVENT_CLOCK_ERROR_VALUE, false)) {
        clock.Take(NET_EVENT_CLOCK_ERROR_VALUE);
        error = true;
    }
    const bool lastClosed = clock.Find(NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED, false) != 0;
    if (!error && !lastClosed) return;
    if (lastClosed) clock.Take(NET_EVENT_CLOCK_LAST_CONNECTION_CLOSED);
    // Over the LAN and Bluetooth the session outlives its host: a joiner takes it over (in the
    // session's update, before this). What was lost then is players, not the game; the host's
    // connection timing out (code 5) is such a loss when the session still stands.
    CNetSession* session = CNetSession::FindInstance();
    const bool standing = LocalMode() && session && session->IsConnected();
    if (InRace()) {
        if (standing && (!error || code == kHostTimedOutCode)) {
            // Nobody left to race with: each player who went is shown, and the race goes on.
            if (lastClosed) DepartRemotePlayers();
            return;
        }
        RaceConnectionLoss();
        if (error && SessionMode() == NET_SESSION_MODE_BLUETOOTH) {
            CNetSession::SetMode(NET_SESSION_MODE_NONE);
            if (session) session->Stop();
            CNetworkClock::GetInstance()->SetNetworkGameActive(false);
            InitConnection(NET_SESSION_MODE_BLUETOOTH);
        }
        return;
    }
    if (error && !lastClosed) {
        ShowError(code == NET_ERROR_BROKER_NOT_ANSWERING ? kTextBrokerNotAnswering : kTextConnectionFailed, "menu_3");
        CloseConnection();
        stop = true;
        return;
    }
    // A lobby whose host went without a successor taking over is no room any more.
    if (lastClosed && LocalMode() && !standing && GetPlayerCount() > 0) LeaveRoomOfLostHost();
}

void NetworkManager::DepartRemotePlayers() {
    const int32_t own = OwnPeerId();
    std::vector<int32_t> gone;
    for (const PlayerInfo* p : m_players)
        if (p->m_ownerKey != own) gone.push_back(p->m_ownerKey);
    for (int32_t peer : gone) RemovePlayer(peer);
}

void NetworkManager::LeaveRoomOfLostHost() {
    Bridge().DebugPrint("NetworkManager: the host left the room\n");
    ShowError(kTextHostLeft, "Multi_menu");
    EnterRoomSelection();
}

void NetworkManager::NameRoomAfterLocalPlayer() {
    CNetSession* session = CNetSession::FindInstance();
    CNetRoom* room = session ? session->GetLobbyState() : nullptr;
    if (!room) return;
    std::string name = Bridge().PlayerName();
    const size_t bytes = SessionMode() == NET_SESSION_MODE_BLUETOOTH ? 10 : 16;
    if (name.size() > bytes - 1) name.resize(bytes - 1);
    char field[16] = {};
    std::memcpy(field, name.data(), name.size());
    room->SetString(kRoomHostNameString, field, int(bytes));
}

void NetworkManager::OnHostChanged() {
    CNetSession* session = CNetSession::FindInstance();
    if (!session || !LocalMode()) return;
    const int32_t host = session->GetHostPeerId();
    const bool self = host >= 0 && host == OwnPeerId();
    // The room is advertised under its host's name.
    if (self) NameRoomAfterLocalPlayer();
    // The race hands itself over by its own election; a lobby is told who hosts now.
    if (InRace() || GetPlayerCount() == 0) return;
    if (self) {
        m_bRaceMaster = true;
        // Announced at once, under the new name.
        session->SetLobbyOpen(true);
        ShowError(kTextNowHost, "Multi_menu");
    } else {
        const PlayerInfo* next = FindPlayer(host);
        std::string text = Bridge().GetText(kTextNewHost);
        const size_t at = text.find("%s");
        if (next && at != std::string::npos)
            ShowErrorText(kTextNewHost, text.replace(at, 2, next->m_name), "Multi_menu");
        else
            ShowError(kTextHostLeft, "Multi_menu");
    }
    char line[96];
    std::snprintf(line, sizeof line, "NetworkManager: the host left; %d hosts the room now\n", host);
    Bridge().DebugPrint(line);
    RefreshSlots();
}

void NetworkManager::HandleSlotEvents() {
    if (!CNetPlayerSlotManager::IsActive()) return;
    CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance();
    CEventQueue& queue = slots->GetEventQueue();
    if (!queue.Find(NET_EVENT_SLOT_ACTIVE, false)) return;
    int32_t index = -1;
    queue.GetData(NET_EVENT_SLOT_ACTIVE, &index, sizeof index);
    queue.Take(NET_EVENT_SLOT_ACTIVE);
    auto* lobby = dynamic_cast<CLobbySlotManager*>(slots);
    NetStructPlayerSlot* slot = lobby ? lobby->GetSlotByIndex(index) : nullptr;
    if (!slot) return;
    AddNetworkPlayer(slot->GetOwner(), false);
    if (m_state == kStateJoining) {
        Bridge().MenuCall("gotoLobby", {});
        RefreshSlots();
        m_state = kStateLobby;
    }
}

void NetworkManager::HandleGameEvents() {
    CEventQueue& events = CNetSession::GetGameEvents();
    CNetSession* session = CNetSession::FindInstance();
    if (events.Take(NET_GAME_SESSION_STARTED)) {
        m_bSessionStarted = true;
        if (m_state == kStateSearching) SearchRooms();
    }
    if (events.Take(NET_GAME_FOUND_CHANGED)) {
        RefreshRoomList();
        m_bRoomsChanged = true;
    }
    if (events.Take(NET_GAME_NONE_FOUND)) {
        m_rooms.clear();
        m_bRoomsChanged = true;
    }
    if (events.Take(NET_GAME_LOCAL_SLOT_ACTIVE)) {
        if (m_state == kStateJoining || CNetSession::IsHost() || !IsNetworkGameActive()) {
            Bridge().MenuCall("gotoLobby", {});
            RefreshSlots();
        }
        m_state = kStateLobby;
    }
    if (events.Find(NET_GAME_PEER_JOINED, false)) {
        int32_t peer = -1;
        events.GetData(NET_GAME_PEER_JOINED, &peer, sizeof peer);
        events.Take(NET_GAME_PEER_JOINED);
        if (SessionMode() == NET_SESSION_MODE_ONLINE && peer > 1)
            if (CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance()) slots->AddPlayer(peer, 0);
        AddNetworkPlayer(peer, false);
        if (m_state == kStateJoining) {
            Bridge().MenuCall("gotoLobby", {});
            RefreshSlots();
            m_state = kStateLobby;
        }
    }
    if (events.Take(NET_GAME_LEFT))
        if (SessionMode() == NET_SESSION_MODE_BLUETOOTH && !CNetSession::IsHost()) m_state = kStateSearching;
    if (events.Take(NET_GAME_HOST_CHANGED)) OnHostChanged();
    if (events.Find(NET_GAME_PEER_LEFT, false)) {
        int32_t peer = -1;
        events.GetData(NET_GAME_PEER_LEFT, &peer, sizeof peer);
        events.Take(NET_GAME_PEER_LEFT);
        RemovePlayer(peer);
    }
    if (events.Take(NET_GAME_FOUND_GONE)) {
        ShowError(kTextRoomGone, "Multi_menu");
        SearchRooms();
    }
    // A room that filled up or began its race while this side was joining it: the search goes on.
    const bool full = events.Take(NET_GAME_SESSION_FULL) != 0;
    const bool racing = events.Take(NET_GAME_SESSION_RACING) != 0;
    if (full || racing) {
        ShowError(full ? kTextRoomFull : kTextRoomRacing, "Multi_menu");
        if (m_state == kStateJoining && SessionMode() != NET_SESSION_MODE_ONLINE) SearchRooms();
    }
    (void)session;
}

void NetworkManager::HandleSessionEvents() {
    bool stop = false;
    HandleClockEvents(stop);
    if (stop) return;
    HandleSlotEvents();
    HandleGameEvents();
    if (SessionMode() == NET_SESSION_MODE_ONLINE) HandleOnlineEvents();
}
