/*
 * Runs a game lobby over Bluetooth on top of CLanSession. A host puts its room, players and race
 * state into its display name; a joiner parses the names it is told of into m_found, under
 * m_listMutex, and connects to one by key. Update drives the rest: it completes a pending leave,
 * takes over from a lost host, refreshes the host's text and then handles the queued Bluetooth
 * reports. Two kinds of id are in play: the broker's peer ids key m_found and form addresses,
 * while m_ownId and m_hostId are the session's own ids, which travel inside the text.
 */
#include "net/CBluetoothSession.h"

#include "net/BluetoothPeerInfo.h"
#include "net/CBluetoothController.h"
#include "net/CBluetoothTransport.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetworkClock.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"

#include "os.h"

#include <cstdio>
#include <cstring>

namespace {

void PostId(CEventQueue& queue, int event, int id) { queue.Post(event, &id, sizeof(id)); }

// One peer serves both Bluetooth transports, so its id is entered under both kinds.
NetAddress BluetoothAddress(uint32_t peer) {
    NetAddress a;
    a.SetId(NET_KIND_BLUETOOTH_A, peer);
    a.SetId(NET_KIND_BLUETOOTH_B, peer);
    return a;
}

int NetworkTime() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock ? clock->GetNetworkTime() : 0;
}

CBluetoothController& Bt() { return *CBluetoothController::GetInstance(); }

} // namespace

// Has to run before a session is made through the factory. A mode other than LAN or Bluetooth
// gives null.
void CBluetoothSession::Install() {
    CNetSession::SetFactory([](int mode) -> CNetSession* {
        if (mode == NET_SESSION_MODE_LAN) return new CLanSession();
        if (mode == NET_SESSION_MODE_BLUETOOTH) return new CBluetoothSession();
        return nullptr;
    });
    InstallBluetoothTransports();
}

CBluetoothSession::CBluetoothSession() = default;
CBluetoothSession::~CBluetoothSession() = default;

int CBluetoothSession::GetTransportKind(int index) {
    if (index == 0) return NET_KIND_BLUETOOTH_A;
    if (index == 1 || index == 2) return NET_KIND_BLUETOOTH_B;
    return 0;
}

int CBluetoothSession::Start(int maxPlayers) { return CLanSession::Start(maxPlayers); }

int CBluetoothSession::Stop() {
    // Events and channel messages still waiting are dropped, so the next session does not take
    // them for its own.
    GetGameEvents().Clear();
    GetSessionEvents().Clear();
    NetClearChannel(NET_CHANNEL_DISCOVERY_A);
    NetClearChannel(NET_CHANNEL_DISCOVERY_B);
    NetClearChannel(NET_CHANNEL_HOST_CHANGE);
    return CLanSession::Stop();
}

void CBluetoothSession::ReAdvertise() {
    // When this side was a joiner, this closes its link and opens a new one as host under the
    // stored display name. The host's text must therefore be set before ReAdvertise is called.
    Bt().SetMode(CBluetoothController::MODE_HOST);
    if (CTransportManager* transports = CTransportManager::GetInstance())
        transports->AdvertiseLocalAddress(transports->GetLocalAddress(0));
}

int CBluetoothSession::HostSession(bool open, CNetRoom& room) {
    if (!IsStarted()) return -1;
    ResetLobby();
    m_bDiscovery = true;
    m_ownId = m_hostId = AllocatePeerId();
    m_bGameStartedSnapshot = false;
    NetAddress none;
    none.MakeIp(NET_KIND_UDP, 0, 0);
    CTransportManager* transports = CTransportManager::GetInstance();
    m_hostInfo.hostName.Set(transports ? transports->GetHostName(none) : std::string());
    m_hostInfo.playerCount.Set(GetPlayerCount());
    // Set before SetMode, because the link reads the name when it begins. The text is built from
    // the room argument, as m_room still holds the previous room at this point.
    SetBluetoothDisplayName(BuildPeerInfoText(m_ownId, m_hostInfo.hostName.Get(), room));
    Bt().SetMode(CBluetoothController::MODE_HOST);
    ReAdvertise();
    const int bit = NetPeerBitIndex(PeerBit(m_ownId));
    if (bit >= 0) {
        m_records[bit].peerId.Set(m_ownId);
        if (transports) m_records[bit].address.Set(transports->GetLocalAddress(0));
    }
    MarkPeerMaskStale();
    SetLobbyOpen(open);
    PostId(GetSessionEvents(), NET_SESSION_JOINED, m_ownId);
    m_room = room;
    return 0;
}

int CBluetoothSession::JoinSession(const CNetRoomFilter& filter) {
    if (!IsStarted()) return -1;
    ResetLobby();
    m_filter = filter;
    m_bDiscovery = true;
    // This name carries no host id, so ParsePeerInfoText rejects it and other joiners do not list
    // this device as a host.
    SetBluetoothDisplayName("Korvalis Device");
    Bt().SetMode(CBluetoothController::MODE_JOIN);
    if (CTransportManager* transports = CTransportManager::GetInstance())
        transports->AdvertiseLocalAddress(transports->GetLocalAddress(0));
    const int result = CLanSession::JoinSession(filter);
    // The hosts seen before (while this side was in a room, or before a lost connection) are
    // reported again: the broker tells of a host only when its state changes.
    Bt().ReportAvailablePeers();
    return result;
}

int CBluetoothSession::JoinFoundSession(uint64_t key) {
    FoundSession target;
    {
        CNetMutexLock lock(m_listMutex);
        // The key is the broker's peer id, under which PumpBluetoothEvents stored the host.
        auto it = m_found.find(key);
        if (it == m_found.end()) {
            GetSessionEvents().Post(NET_SESSION_FOUND_GONE);
            return -1;
        }
        // The host's text says whether it takes anybody: a full room and a running race do not.
        if (it->second.racing) {
            GetSessionEvents().Post(NET_SESSION_RACING);
            return -1;
        }
        if (it->second.playerCount >= GetMaxPlayers()) {
            GetSessionEvents().Post(NET_SESSION_FULL);
            return -1;
        }
        // Copied so that the connection is made without holding the list lock.
        target = it->second;
    }
    m_hostId = target.hostId;
    NetAddress address;
    address.MakeId(NET_KIND_BLUETOOTH_A, uint32_t(key));
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    const int result = connections ? connections->ConnectTo(m_hostId, address) : -1;
    // While discovery is off, PumpBluetoothEvents leaves reports of hosts coming and going in the
    // queue.
    m_bDiscovery = false;
    MarkPeerMaskStale();
    return result;
}

int CBluetoothSession::LeaveSession() {
    // Announced first, while the peers are still connected to hear it. NET_SESSION_LEFT follows
    // later, from CheckLeave.
    if (IsLocalHost()) Announce(true);
    Bt().DisconnectAll();
    ResetLobby();
    m_bLeavePending = true;
    return 0;
}

void CBluetoothSession::CheckLeave() {
    // A count of 1 means that only this player is left, so the connections have really gone.
    if (m_bLeavePending && GetPlayerCount() == 1) {
        GetSessionEvents().Post(NET_SESSION_LEFT);
        m_bLeavePending = false;
    }
}

int CBluetoothSession::Update() {
    CNetSession::Update();
    if (!IsStarted()) return -1;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    CheckLeave();
    const bool host = IsLocalHost();
    // The host names its successor in the lobby in advance, so every side can decide alone once
    // the host's connection is gone: only the one whose own id was named takes over.
    if (!host && m_ownId > 0 && m_ownId == m_lobby.successor.Get() && connections &&
        !connections->IsPeerConnected(m_hostId)) {
        m_hostId = m_ownId;
        m_bDiscovery = false;
        {
            CNetMutexLock lock(m_listMutex);
            m_found.clear();
        }
        // The lobby starts over as open and not racing, so that the new host can be joined.
        m_lobby.gameStarted.Set(false);
        m_lobby.closed.Set(false);
        SetBluetoothDisplayName(BuildPeerInfoText(m_ownId, m_hostInfo.hostName.Get(), m_room));
        ReAdvertise();
        MarkPeerMaskStale();
        PostId(GetSessionEvents(), NET_SESSION_HOST_CHANGED, m_ownId);
    }
    // Asked again instead of using host, since the takeover above may just have made this side the
    // host.
    if (IsLocalHost() && connections) {
        const std::vector<int> ids = connections->CollectPeerIds(true);
        // The first connected peer is next in line. With nobody connected the last successor stays
        // named.
        if (!ids.empty() && m_lobby.successor.Get() != ids.front()) m_lobby.successor.Set(ids.front());
    }
    if (IsLocalHost()) RefreshAdvertisement();
    UpdateLobbySteps();
    PumpBluetoothEvents();
    return 0;
}

void CBluetoothSession::RefreshAdvertisement() {
    // The host's text follows its players, its race and its room's name; the broker passes a
    // new text on to those who see the host.
    const bool racing = IsGameStarted();
    const int players = GetPlayerCount();
    const std::string text = BuildPeerInfoText(m_ownId, m_hostInfo.hostName.Get(), m_room, players, racing);
    // Update comes here every time, so the text is compared first and passed on only when
    // something in it changed.
    if (text != GetBluetoothDisplayName()) {
        SetBluetoothDisplayName(text);
        Bt().Rename(text);
    }
    // Worked out anew on each update, so it replaces whatever the controller set on a connect or
    // disconnect. With a maximum of 4, a third player leaves the door open and a fourth closes it.
    Bt().SetJoinersWanted(!IsLobbyLocked() && players < GetMaxPlayers());
}

void CBluetoothSession::RemoveFoundOfPeer(uint32_t peer) {
    const NetAddress address = BluetoothAddress(peer);
    CNetMutexLock lock(m_listMutex);
    for (auto it = m_found.begin(); it != m_found.end();) {
        // Compared by address and not by key; erase returns the next entry, so the loop steps on
        // only when nothing was removed.
        if (NetAddress::Match(it->second.address, address)) it = m_found.erase(it);
        else ++it;
    }
}

void CBluetoothSession::AddOrRefreshFound(uint64_t key, const FoundSession& found) {
    CNetMutexLock lock(m_listMutex);
    for (auto& [k, f] : m_found)
        if (f.address == found.address) {
            f.lastHeard = NetworkTime();
            // A host's new text: its players, its race, its room.
            const bool changed = f.playerCount != found.playerCount || f.racing != found.racing;
            f.playerCount = found.playerCount;
            f.racing = found.racing;
            f.room = found.room;
            f.name = found.name;
            if (changed && m_bDiscovery) GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
            return;
        }
    // The filter decides on new hosts only. One already listed was updated above and stays, even
    // if its new room no longer matches.
    if (!PeerInfoMatchesFilter(m_filter, found.room)) return;
    FoundSession stored = found;
    stored.lastHeard = NetworkTime();
    char had[CNetRoom::kMaxStringBytes + 1] = {};
    char now[CNetRoom::kMaxStringBytes + 1] = {};
    auto it = m_found.find(key);
    if (it != m_found.end()) it->second.room.GetString(0, had, CNetRoom::kMaxStringBytes);
    found.room.GetString(0, now, CNetRoom::kMaxStringBytes);
    m_found[key] = stored;
    zorvik::os::Log::writef(1, "namemap: %s ; namepeer: %s", had, now);
    GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
}

// Takes at most one report of each kind per call; further ones wait for the next Update.
void CBluetoothSession::PumpBluetoothEvents() {
    CEventQueue& queue = BluetoothEventQueue();
    CheckLeave();
    uint8_t data[BluetoothPeerReport::kBytes];
    const bool host = IsLocalHost();
    // A disconnect before the reports of availability: the broker tells a peer that is still
    // there available after telling it disconnected, and that host is found again.
    if (queue.Find(BT_PEER_DISCONNECTED, false)) {
        // Every side takes it, so all connections close once.
        BluetoothPeerReport report;
        const int n = queue.GetData(BT_PEER_DISCONNECTED, data, sizeof data);
        queue.Take(BT_PEER_DISCONNECTED);
        if (!host && DecodeBluetoothPeerReport(data, n, report)) RemoveFoundOfPeer(report.peer);
        if (CNetConnectionManager* connections = CNetConnectionManager::GetInstance()) connections->CloseAll();
    }
    if (m_bDiscovery && !host) {
        if (queue.Find(BT_PEER_AVAILABLE, false)) {
            BluetoothPeerReport report;
            const int n = queue.GetData(BT_PEER_AVAILABLE, data, sizeof data);
            queue.Take(BT_PEER_AVAILABLE);
            FoundSession found;
            if (DecodeBluetoothPeerReport(data, n, report) && ParsePeerInfoText(report.name, found)) {
                // Noted before the filter is applied, so a host whose room does not match still
                // counts as visible and holds back NET_SESSION_NONE_FOUND.
                m_visibleHosts[report.peer] = report.name;
                found.address = BluetoothAddress(report.peer);
                AddOrRefreshFound(report.peer, found);
            }
        }
        if (queue.Find(BT_PEER_UNAVAILABLE, false)) {
            uint32_t peer = 0;
            const int n = queue.GetData(BT_PEER_UNAVAILABLE, &peer, sizeof peer);
            queue.Take(BT_PEER_UNAVAILABLE);
            // A report of another length leaves peer unset, so it is taken from the queue but not
            // acted on.
            if (n == int(sizeof peer)) {
                RemoveFoundOfPeer(peer);
                m_visibleHosts.erase(peer);
                if (m_visibleHosts.empty()) GetSessionEvents().Post(NET_SESSION_NONE_FOUND);
            }
        }
    }
    if (queue.Take(BT_BROKER_NOT_ANSWERING))
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->ReportError(NET_ERROR_BROKER_NOT_ANSWERING, 0);
    if (queue.Find(BT_CONNECT_FAILED, false)) {
        queue.Take(BT_CONNECT_FAILED);
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->ReportError(7, 1);
    }
    // Nothing here acts on a connect; the report is taken only so that it does not stay queued.
    if (queue.Find(BT_PEER_CONNECTED, false)) queue.Take(BT_PEER_CONNECTED);
}
