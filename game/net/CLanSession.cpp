/*
 * Runs a session on the local network. Hosts answer broadcast queries with announcements, joiners
 * collect these in a table of found sessions and connect to one by its key, and connected peers
 * replicate the lobby state and a record of each peer. Update sends the queries, expires stale
 * entries, replaces a lost host and links the peers to each other, while the stream methods carry
 * the replicated state. Start must come before HostSession or JoinSession, and both begin with a
 * lobby reset. The found table is guarded by m_listMutex, which has to be released before
 * connecting.
 */
#include "net/CLanSession.h"

#include "net/CNetConnection.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetworkClock.h"
#include "net/CTransportManager.h"
#include "net/NetBitBuffer.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the lowest byte first on every machine: 0x1234 in 2 bytes becomes 34 12. Bytes above the
// count are dropped, and the count must not exceed 4.
void PutLe(uint8_t* out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLe(const uint8_t* in, int bytes) {
    uint32_t v = 0;
    // The cast comes before the shift so that a byte of 0x80 or more is not shifted into the sign
    // bit of an int.
    for (int i = 0; i < bytes; ++i) v |= uint32_t(in[i]) << (8 * i);
    return v;
}

namespace lan_session {
// The data is the raw int, so a reader fetches it with GetData into an int and checks for that
// size.
void PostId(CEventQueue& queue, int event, int id) {
    queue.Post(event, &id, sizeof(id));
}
} // namespace lan_session

// Null when there is no session or when the current one is not a LAN session, so the handlers made
// in Start can run at any time and do nothing then.
CLanSession* Lan() {
    return dynamic_cast<CLanSession*>(CNetSession::FindInstance());
}

} // namespace

LanLobbyState::LanLobbyState() {
    AddMember(&gameStarted);
    AddMember(&closed);
    AddMember(&successor);
    AddMember(&idCounter);
}

// An id of -1 marks a free record; Free puts it back.
LanPeerRecord::LanPeerRecord() : peerId(-1) {
    AddMember(&peerId);
    AddMember(&address);
}

void LanPeerRecord::Free() {
    peerId.Set(-1);
    address.Set(NetAddress());
}

// Fills seven fields of 4 bytes, 28 in all. A port takes the first 2 bytes of its field, and the
// memset leaves the other 2 at zero. The kind mask comes last, at offset 24.
void LanWriteAddress(uint8_t* out, const NetAddress& a) {
    std::memset(out, 0, LanAnnouncement::kAddressBytes);
    PutLe(out + 0, a.GetPort(NET_KIND_TCP), 2);
    PutLe(out + 4, a.GetIp(NET_KIND_TCP), 4);
    PutLe(out + 8, a.GetPort(NET_KIND_UDP), 2);
    PutLe(out + 12, a.GetIp(NET_KIND_UDP), 4);
    PutLe(out + 16, a.GetId(NET_KIND_BLUETOOTH_A), 4);
    PutLe(out + 20, a.GetId(NET_KIND_BLUETOOTH_B), 4);
    PutLe(out + 24, a.GetKindMask(), 4);
}

NetAddress LanReadAddress(const uint8_t* in) {
    NetAddress a;
    // The mask is read first because it decides which fields count: a kind the sender did not have
    // stays absent instead of turning into an address of zeros.
    const uint32_t mask = GetLe(in + 24, 4);
    if (mask & NetAddress::KindBit(NET_KIND_TCP)) a.SetIp(NET_KIND_TCP, GetLe(in + 4, 4), uint16_t(GetLe(in, 2)));
    if (mask & NetAddress::KindBit(NET_KIND_UDP)) a.SetIp(NET_KIND_UDP, GetLe(in + 12, 4), uint16_t(GetLe(in + 8, 2)));
    if (mask & NetAddress::KindBit(NET_KIND_BLUETOOTH_A)) a.SetId(NET_KIND_BLUETOOTH_A, GetLe(in + 16, 4));
    if (mask & NetAddress::KindBit(NET_KIND_BLUETOOTH_B)) a.SetId(NET_KIND_BLUETOOTH_B, GetLe(in + 20, 4));
    return a;
}

// The type byte is followed by the address in bytes 1 to 28, the host id from 29, the player count
// from 33, the state at 37 and then the room. Gives the total length, or -1 when the packet does
// not fit.
int LanWriteAnnouncement(uint8_t* out, int size, const LanAnnouncement& a, const CNetRoom& room) {
    if (size < LanAnnouncement::kFixedBytes) return -1;
    std::memset(out, 0, LanAnnouncement::kFixedBytes);
    out[0] = LAN_PACKET_ANNOUNCE;
    LanWriteAddress(out + 1, a.address);
    PutLe(out + 29, uint32_t(a.hostId), 4);
    PutLe(out + 33, uint32_t(a.playerCount), 4);
    // Closed wins over racing, so a session that is both is sent as closed.
    out[37] = a.closed ? 1 : (a.racing ? 2 : 0);
    // Sized to what is left of the packet after the fixed part, so the room's bytes cannot run
    // past the caller's buffer.
    NetBitBuffer buffer(size - LanAnnouncement::kFixedBytes);
    if (!room.WriteWithFlags(buffer, 7) || buffer.HasError()) return -1;
    return LanAnnouncement::kFixedBytes + buffer.CopyOut(out + LanAnnouncement::kFixedBytes);
}

// Must stay in step with LanWriteAnnouncement. A packet that ends with the fixed part is refused,
// as it holds no room. When the room fails to read, the header values are already in the output,
// so the results count only on true.
bool LanReadAnnouncement(const uint8_t* data, int length, LanAnnouncement& out, CNetRoom& room) {
    if (!data || length <= LanAnnouncement::kFixedBytes || data[0] != LAN_PACKET_ANNOUNCE) return false;
    out.address = LanReadAddress(data + 1);
    out.hostId = int32_t(GetLe(data + 29, 4));
    out.playerCount = int32_t(GetLe(data + 33, 4));
    out.closed = data[37] == 1;
    out.racing = data[37] == 2;
    NetBitBuffer buffer(length - LanAnnouncement::kFixedBytes);
    buffer.SetData(data + LanAnnouncement::kFixedBytes, length - LanAnnouncement::kFixedBytes);
    return room.Read(buffer) && !buffer.HasError();
}

void CLanSession::Install() {
    CNetSession::SetFactory([](int mode) -> CNetSession* {
        return mode == NET_SESSION_MODE_LAN ? new CLanSession() : nullptr;
    });
}

CLanSession::CLanSession() {
    ResetLobby();
}

CLanSession::~CLanSession() = default;

// In milliseconds, as the division by 1000 in Update expects; 0 without a clock.
int CLanSession::LocalTime() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock ? clock->GetLocalTime() : 0;
}

// Puts the session back to belonging to nobody. The own, host and successor ids get three
// different negative values, so comparing any two of them gives no match until real ids arrive.
void CLanSession::ResetLobby() {
    m_bDiscovery = false;
    m_lastQuery = 0;
    m_bQueried = false;
    m_ownId = -1;
    m_hostId = -2;
    // Started and closed together keep the lobby locked, so it is not announced as open until
    // SetLobbyOpen has run.
    m_lobby.gameStarted.Set(true);
    m_lobby.closed.Set(true);
    m_lobby.idCounter.Set(0);
    m_lobby.successor.Set(-3);
    {
        CNetMutexLock lock(m_listMutex);
        m_found.clear();
    }
    for (LanPeerRecord& record : m_records) record.Free();
    MarkPeerMaskStale();
}

// Every channel goes over UDP: a connection becomes connected only once each kind of
// its address has been confirmed by a handshake, and handshakes travel over UDP.
int CLanSession::GetTransportKind(int index) {
    return (index >= 0 && index <= 2) ? NET_KIND_UDP : 0;
}

namespace {

// Connecting uses this reduced address because each kind in it must be confirmed by a UDP
// handshake; a TCP part left in would keep the connection from completing.
NetAddress UdpPart(const NetAddress& address) {
    NetAddress out;
    out.CopyKind(NET_KIND_UDP, address);
    return out;
}

} // namespace

// Sixteen ids share one bit: 1 to 16 give bit 0, 17 to 32 bit 1, and 35 gives (35 - 1) / 16 = 2.
// Ids below 1 or above 512 have no bit and give 0.
uint32_t CLanSession::PeerBit(int peerId) {
    if (peerId < 1) return 0u;
    const int bit = (peerId - 1) / 16;
    return bit < 32 ? (1u << bit) : 0u;
}

int CLanSession::CountSeats() {
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // Starts at 1 for this side, which has no connection to itself.
    int seats = 1;
    if (!connections) return seats;
    // Held from collecting the ids to the last state read, as the connection pointers are used in
    // between.
    CNetMutexLock lock(NetConnectionMutex());
    for (int id : connections->CollectPeerIds(true)) {
        CNetConnection* connection = connections->FindByPeerId(id);
        if (connection && connection->GetState() != CNetConnection::STATE_CLOSED &&
            connection->GetState() != CNetConnection::STATE_NEW)
            ++seats;
    }
    return seats;
}

// An unknown peer counts as closed, the same answer as without a connection manager.
int CLanSession::GetConnectionState(int peerId) {
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (!connections) return CNetConnection::STATE_CLOSED;
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = connections->FindByPeerId(peerId);
    return connection ? connection->GetState() : CNetConnection::STATE_CLOSED;
}

// Gives the next id whose bit no peer uses, or -1. HostSession calls this for the host itself
// while the own id is still -1, which skips the seat test.
int CLanSession::AllocatePeerId() {
    // A full session takes nobody more: a joiner past the maximum would make every member's
    // session over-full. Joiners still shaking hands hold their seats.
    if (IsLocalHost() && m_ownId >= 0 && CountSeats() >= GetMaxPlayers()) return -1;
    const uint32_t mask = GetAllPeersMask();
    // Ids stay within 8 bits: the race messages carry them so.
    // The counter goes round the 17 x 16 ids, so no number of joins ever wears it out.
    for (int tries = 0; tries < 17 * 16; ++tries) {
        const int c = int(uint32_t(m_lobby.idCounter.Get()) % (17u * 16u));
        // Moved on before the id is tested, so a rejected id is not tried again at once. The
        // counter is part of the replicated lobby, which lets a successor carry on from the last
        // host's place.
        m_lobby.idCounter.Set((c + 1) % (17 * 16));
        // Steps by 16 so that neighbouring counter values land on different bits: 0, 1 and 2 give
        // ids 1, 17 and 33, and 17 starts the next round with id 2. The highest value, 271, gives
        // 272, which the range test below drops.
        const int id = (c % 17) * 16 + c / 17 + 1;
        if (id > kMaxPeerId || id < 1) continue;
        // The bit must be free, not just the id: while peer 1 is in, ids 2 to 16 are passed over
        // too, because records are indexed by bit.
        if ((PeerBit(id) & mask) == 0) return id;
    }
    return -1;
}

int CLanSession::Start(int maxPlayers) {
    // Read before the base class starts the session; afterwards a first start could not be told
    // from a repeated one. A repeated start passes on the new maximum and keeps lobby and
    // handlers.
    const bool wasStarted = IsStarted();
    CNetSession::Start(maxPlayers);
    if (!wasStarted) {
        // The handlers look the session up for each datagram instead of holding a pointer, so one
        // that outlasts this object does not reach into it.
        NetSetUnknownSenderHandler(NET_CHANNEL_DISCOVERY_A, 2, [](const NetAddress& from, const uint8_t* d, int n) {
            if (CLanSession* lan = Lan()) lan->OnDiscovery(from, d, n);
        });
        NetSetUnknownSenderHandler(NET_CHANNEL_DISCOVERY_B, 1, [](const NetAddress& from, const uint8_t* d, int n) {
            if (CLanSession* lan = Lan()) lan->OnDiscovery(from, d, n);
        });
        NetSetKnownPeerHandler(NET_CHANNEL_HOST_CHANGE, 1, [](int peer, const uint8_t* d, int n) {
            if (CLanSession* lan = Lan()) lan->OnHostChange(peer, d, n);
        });
        ResetLobby();
        GetSessionEvents().Post(NET_SESSION_STARTED);
    }
    return 0;
}

// Clears the three channels on which Start set handlers.
int CLanSession::Stop() {
    CNetSession::Stop();
    NetClearChannel(NET_CHANNEL_DISCOVERY_A);
    NetClearChannel(NET_CHANNEL_DISCOVERY_B);
    NetClearChannel(NET_CHANNEL_HOST_CHANGE);
    return 0;
}

int CLanSession::HostSession(bool open, CNetRoom& room) {
    if (!IsStarted()) return -1;
    // Has to come before the id is allocated, since it wipes the ids and sets the counter back to
    // 0.
    ResetLobby();
    m_bDiscovery = true;
    // Equal own and host ids make this side the host. With no other peer present the fresh counter
    // gives id 1.
    m_ownId = m_hostId = AllocatePeerId();
    m_bGameStartedSnapshot = false;
    // SetLobbyOpen changes nothing while the session is frozen, so this flag is cleared before the
    // call.
    m_bFrozen = false;
    SetLobbyOpen(open);
    lan_session::PostId(GetSessionEvents(), NET_SESSION_JOINED, m_ownId);
    m_room = room;
    const int bit = NetPeerBitIndex(PeerBit(m_ownId));
    if (bit >= 0) {
        // The host fills in its own record, which WriteStream then sends to the peers with the
        // address.
        m_records[bit].peerId.Set(m_ownId);
        if (CTransportManager* transports = CTransportManager::GetInstance())
            m_records[bit].address.Set(transports->GetLocalAddress(0));
    }
    MarkPeerMaskStale();
    // A lobby hosted as not open sends nothing here and stays unlisted.
    if (!IsLobbyLocked()) Announce(false);
    return 0;
}

// Starts the search and connects to nobody: Update sends the queries, and JoinFoundSession later
// takes a key from the table.
int CLanSession::JoinSession(const CNetRoomFilter& filter) {
    if (!IsStarted()) return -1;
    ResetLobby();
    m_filter = filter;
    m_bDiscovery = true;
    if (GetFoundCount() > 0) GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
    return 0;
}

// Joins by key, and a refusal posts the event that names its reason. Success means the connection
// was asked for; NET_SESSION_JOINED follows once it stands and this side has its id.
int CLanSession::JoinFoundSession(uint64_t key) {
    FoundSession target;
    {
        CNetMutexLock lock(m_listMutex);
        auto it = m_found.find(key);
        if (it == m_found.end()) {
            GetSessionEvents().Post(NET_SESSION_FOUND_GONE);
            return -1;
        }
        // Compared with this side's own maximum: with 4, a session of 3 is tried and one of 4 is
        // refused.
        if (it->second.playerCount >= GetMaxPlayers()) {
            GetSessionEvents().Post(NET_SESSION_FULL);
            return -1;
        }
        if (it->second.racing) {
            GetSessionEvents().Post(NET_SESSION_RACING);
            return -1;
        }
        // Copied because the entry may be erased as soon as the mutex is released.
        target = it->second;
    }
    // Connecting takes the transport table's and the connections' mutexes, which the discovery
    // handler holds when it takes the list's: the list is let go first.
    m_hostId = target.hostId;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    const int result = connections ? connections->ConnectTo(m_hostId, UdpPart(target.address)) : -1;
    // Ends the queries and the expiry in Update, as well as the events about found sessions, until
    // discovery is turned on again.
    m_bDiscovery = false;
    MarkPeerMaskStale();
    return result;
}

// Broadcasts the room with the current player count. Gives -1 without transports or when the room
// does not fit the packet, otherwise the broadcast's result.
int CLanSession::Announce(bool closed, bool racing) {
    CTransportManager* transports = CTransportManager::GetInstance();
    if (!transports) return -1;
    LanAnnouncement a;
    a.address = transports->GetLocalAddress(0);
    a.hostId = m_ownId;
    a.playerCount = GetPlayerCount();
    a.closed = closed;
    a.racing = racing;
    uint8_t packet[kMaxAnnouncementBytes];
    const int n = LanWriteAnnouncement(packet, sizeof(packet), a, m_room);
    if (n < 0) return -1;
    return transports->Broadcast(NET_KIND_UDP, NET_CHANNEL_DISCOVERY_A, packet, n);
}

// Sends the announcement to one address instead of broadcasting it. A joiner that was refused
// finds the full player count in it and gives up in its OnDiscovery.
int CLanSession::AnnounceTo(const NetAddress& to) {
    CTransportManager* transports = CTransportManager::GetInstance();
    if (!transports || !to.HasKind(NET_KIND_UDP)) return -1;
    LanAnnouncement a;
    a.address = transports->GetLocalAddress(0);
    a.hostId = m_ownId;
    a.playerCount = GetPlayerCount();
    a.closed = false;
    uint8_t packet[kMaxAnnouncementBytes];
    const int n = LanWriteAnnouncement(packet, sizeof(packet), a, m_room);
    if (n < 0) return -1;
    return transports->SendToKind(NET_KIND_UDP, UdpPart(to), NET_CHANNEL_DISCOVERY_A, packet, n);
}

void CLanSession::OnJoinRefused(const NetAddress& from) {
    // Only a session full of players that are in says so; seats held by joins still shaking
    // hands free up soon, and the joiner asks again.
    if (IsLocalHost() && GetPlayerCount() >= GetMaxPlayers()) AnnounceTo(from);
}

// Handles both packet types of discovery: a host answers queries and ignores announcements, its
// own included, while the other side turns announcements into table entries.
void CLanSession::OnDiscovery(const NetAddress& from, const uint8_t* data, int length) {
    if (!data || length < 1) return;
    if (data[0] == LAN_PACKET_QUERY) {
        // A host whose race runs answers too, so that its room is listed as racing rather than
        // missing; a closed lobby that is not racing stays unlisted.
        if (IsLocalHost() && !IsLobbyLocked()) Announce(false);
        else if (IsLocalHost() && IsGameStarted()) Announce(false, true);
        return;
    }
    if (data[0] != LAN_PACKET_ANNOUNCE || IsLocalHost()) return;
    LanAnnouncement a;
    CNetRoom room;
    if (!LanReadAnnouncement(data, length, a, room)) return;
    // The host is reached at the address the datagram came from, on the announced ports.
    const uint32_t sourceIp = from.GetIp(NET_KIND_UDP);
    if (from.HasKind(NET_KIND_UDP) && sourceIp != 0) {
        if (a.address.HasKind(NET_KIND_UDP)) a.address.SetIp(NET_KIND_UDP, sourceIp, a.address.GetPort(NET_KIND_UDP));
        if (a.address.HasKind(NET_KIND_TCP)) a.address.SetIp(NET_KIND_TCP, sourceIp, a.address.GetPort(NET_KIND_TCP));
    }
    // A session that is over-full, or full while this side still waits for its host to take it
    // (no id given yet: the host takes nobody more then), is given up. Announcements leave from
    // the socket the peer is connected on: only that address may say so.
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    const int state = connections && a.hostId >= 0 ? GetConnectionState(a.hostId) : CNetConnection::STATE_CLOSED;
    // A member accepts a session that is exactly full: with a maximum of 4 it stays at 4 players
    // and leaves at 5. A joiner without an id is shut out at 4 already, since none of those seats
    // is its own.
    const bool overFull = state == CNetConnection::STATE_CONNECTED && a.playerCount > GetMaxPlayers();
    const bool shutOut =
        state == CNetConnection::STATE_CONNECTING && m_ownId < 0 && a.playerCount >= GetMaxPlayers();
    if (overFull || shutOut) {
        const NetAddress peer = connections->GetPeerAddress(a.hostId);
        if (peer.HasKind(NET_KIND_UDP) && from.HasKind(NET_KIND_UDP) && peer.GetIp(NET_KIND_UDP) == sourceIp &&
            peer.GetPort(NET_KIND_UDP) == from.GetPort(NET_KIND_UDP)) {
            // Done before the list mutex is taken, which keeps to the lock order that
            // JoinFoundSession relies on.
            connections->RemovePeer(a.hostId, false);
            GetSessionEvents().Post(NET_SESSION_FULL);
        }
    }
    // RemoveFound and AddFound do not lock for themselves; they count on this lock.
    CNetMutexLock lock(m_listMutex);
    if (a.closed)
        RemoveFound(a.address);
    else
        AddFound(a, room);
}

// Finds the entry by its whole address. This works because OnDiscovery puts the source IP into
// opening and closing announcements alike.
void CLanSession::RemoveFound(const NetAddress& address) {
    for (auto it = m_found.begin(); it != m_found.end(); ++it)
        if (it->second.address == address) {
            // The erase makes the iterator invalid, so the loop must be left right after.
            m_found.erase(it);
            if (m_bDiscovery) GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
            return;
        }
}

// Refreshes the entry with the same address or adds a new one. The filter is asked for new entries
// alone, so a listed session stays listed even if its room no longer matches.
void CLanSession::AddFound(const LanAnnouncement& a, const CNetRoom& room) {
    const int now = LocalTime();
    for (auto& [key, found] : m_found)
        if (found.address == a.address) {
            found.lastHeard = now;
            // The players, the race and the room (its host's name among them) as announced now.
            const bool changed = found.playerCount != a.playerCount || found.racing != a.racing;
            found.playerCount = a.playerCount;
            found.racing = a.racing;
            found.room = room;
            // A change in the room alone is stored without an event.
            if (changed && m_bDiscovery) GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
            return;
        }
    if (!m_filter.Matches(room)) return;
    FoundSession found;
    found.hostId = a.hostId;
    found.address = a.address;
    found.lastHeard = now;
    if (CTransportManager* transports = CTransportManager::GetInstance()) found.name = transports->GetHostName(a.address);
    found.playerCount = a.playerCount;
    // Milliseconds from the last query to this first answer; later announcements leave it as it
    // is.
    found.age = now - m_lastQuery;
    found.room = room;
    found.racing = a.racing;
    // The key comes from a counter that ResetLobby does not restart, so a key from an earlier
    // search does not hit a newer entry. A session that expired and is heard again gets a new key.
    m_found[uint64_t(m_keyCounter++)] = found;
    if (m_bDiscovery) GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
}

bool CLanSession::GetFoundAddress(uint64_t key, NetAddress& out) {
    CNetMutexLock lock(m_listMutex);
    auto it = m_found.find(key);
    if (it == m_found.end()) return false;
    out = it->second.address;
    return true;
}

size_t CLanSession::GetFoundCount() {
    CNetMutexLock lock(m_listMutex);
    return m_found.size();
}

void CLanSession::OnHostChange(int peerId, const uint8_t* data, int length) {
    // The packet is the type byte and the new host's id in 4 bytes.
    if (!data || length < 5 || data[0] != LAN_PACKET_HOST_CHANGE) return;
    const int newHost = int32_t(GetLe(data + 1, 4));
    // Only the new host itself announces the change.
    if (newHost != peerId || newHost < 1) return;
    m_hostId = newHost;
    MarkPeerMaskStale();
    lan_session::PostId(GetSessionEvents(), NET_SESSION_HOST_CHANGED, newHost);
}

// Does the periodic work in numbered steps, the last four in UpdateLobbySteps. The base class runs
// first, and a session that is not started stops there with -1.
int CLanSession::Update() {
    CNetSession::Update();
    if (!IsStarted()) return -1;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // Taken once for the steps in this method: a side that becomes host in step 3 chooses its own
    // successor at the next update.
    const bool host = IsLocalHost();
    // 1. The successor is the peer in the lowest connection slot.
    if (host && connections) {
        const std::vector<int> ids = connections->CollectPeerIds(true);
        // With no peer left the former successor stays set.
        if (!ids.empty() && m_lobby.successor.Get() != ids.front()) m_lobby.successor.Set(ids.front());
    }
    // 2. Discovery.
    if (!host && m_bDiscovery) {
        const int now = LocalTime();
        size_t count = GetFoundCount();
        // Seconds between queries, growing with the number of sessions found up to the cap. With
        // none found it is 4, and since the division below drops fractions and must exceed it, the
        // next query goes out after 5 full seconds.
        const int interval = std::min(kMaxQueryIntervalS, int(count) + 4);
        if (!m_bQueried || (now - m_lastQuery) / 1000 > interval) {
            // Reported just before asking again, when the query before it has had its whole
            // interval to bring an answer.
            if (m_bQueried && count == 0) GetSessionEvents().Post(NET_SESSION_NONE_FOUND);
            const uint8_t query = LAN_PACKET_QUERY;
            CTransportManager* transports = CTransportManager::GetInstance();
            // The time advances only after a successful broadcast, so a failed one is tried again
            // at the next update.
            if (transports && transports->Broadcast(NET_KIND_UDP, NET_CHANNEL_DISCOVERY_A, &query, 1) > 0) {
                m_lastQuery = now;
                m_bQueried = true;
            }
        }
        CNetMutexLock lock(m_listMutex);
        bool removed = false;
        for (auto it = m_found.begin(); it != m_found.end();) {
            // AddFound renews lastHeard with each announcement, so what goes here is a host that
            // has fallen silent.
            if (now - it->second.lastHeard > kFoundExpiryMs) {
                it = m_found.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        // One event, however many entries expired.
        if (removed) GetSessionEvents().Post(NET_SESSION_FOUND_CHANGED);
    }
    // 3. The successor takes over from a lost host.
    if (!host && m_ownId > 0 && m_ownId == m_lobby.successor.Get() && connections &&
        !connections->IsPeerConnected(m_hostId)) {
        m_hostId = m_ownId;
        // Clearing both flags opens the lobby, so the new host answers queries again.
        m_lobby.gameStarted.Set(false);
        m_lobby.closed.Set(false);
        uint8_t packet[5] = {LAN_PACKET_HOST_CHANGE};
        PutLe(packet + 1, uint32_t(m_ownId), 4);
        // Receivers check that the id in the packet is the sender's, so this side has to send it
        // itself.
        connections->SendToAllConnected(NET_CHANNEL_HOST_CHANGE, packet, sizeof(packet));
        MarkPeerMaskStale();
        lan_session::PostId(GetSessionEvents(), NET_SESSION_HOST_CHANGED, m_ownId);
    }
    UpdateLobbySteps();
    return 0;
}

// Step 6 connects through this hook; the Bluetooth session overrides it to keep the whole address.
NetAddress CLanSession::ConnectAddress(const NetAddress& address) { return UdpPart(address); }

// Steps 4 to 7, run at the end of Update. Step 3 may have made this side the host just before, so
// they ask IsLocalHost afresh.
void CLanSession::UpdateLobbySteps() {
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // 4. Connected.
    if (connections && connections->GetEventQueue().Find(NET_EVENT_CONNECTED, false)) {
        if (!IsLocalHost() && m_ownId >= 0) {
            const int bit = NetPeerBitIndex(PeerBit(m_ownId));
            if (bit >= 0) {
                // A joiner enters its own address here, and WriteStream passes it on so that other
                // peers can connect to it.
                m_records[bit].peerId.Set(m_ownId);
                if (CTransportManager* transports = CTransportManager::GetInstance())
                    m_records[bit].address.Set(transports->GetLocalAddress(0));
            }
            lan_session::PostId(GetSessionEvents(), NET_SESSION_JOINED, m_ownId);
        } else if (IsLocalHost() && !m_lobby.gameStarted.Get() && !m_lobby.closed.Get()) {
            // The player count has changed, so searching joiners are told at once.
            Announce(false);
        }
        connections->GetEventQueue().Take(NET_EVENT_CONNECTED);
    }
    // 5. This side removed.
    int removed = -1;
    if (GetGameEvents().GetData(NET_GAME_PEER_REMOVED, &removed, sizeof(removed)) == int(sizeof(removed)) &&
        removed == m_ownId && m_ownId >= 0)
        lan_session::PostId(GetGameEvents(), NET_GAME_REMOVED_SELF, m_ownId);
    // 6. Every non-host connects to every other peer of the session. Of two peers the one
    // with the lower id asks, so that two requests never cross and refuse each other.
    if (!IsLocalHost() && IsConnected() && connections) {
        for (LanPeerRecord& record : m_records) {
            const int id = record.peerId.Get();
            // Peers 17 and 33 show the rule: 17 connects to 33, while 33 skips 17 as the lower id.
            // TakeChanged clears the mark, so each change of a record leads to one attempt; free
            // records are skipped before that and keep theirs.
            if (id <= 0 || !record.TakeChanged() || id == m_ownId || id < m_ownId || id == m_hostId) continue;
            if (!connections->IsPeerConnected(id)) connections->ConnectTo(id, ConnectAddress(record.address.Get()));
        }
    }
    // 7. Lobby flags changed: the host tells the network.
    if (GetSessionEvents().Take(NET_SESSION_LOBBY_CHANGED) && IsLocalHost())
        if (!(m_lobby.closed.Get() && !m_lobby.gameStarted.Get())) Announce(false, m_lobby.gameStarted.Get());
}

// Writes the base state, the lobby and then the records, the order in which ReadStream takes them;
// change both together. The result tells whether any of them wrote something.
bool CLanSession::WriteStream(int peerId, int sequence, NetBitBuffer& buffer) {
    const bool host = IsLocalHost();
    // The advertised room is the host's: it reaches every peer, so that a successor that takes
    // over advertises the same room (with its protocol magic) and stays findable.
    if (m_room.GetStruct().IsLocallyOwned() != host) m_room.GetStruct().SetLocalOwner(host);
    bool wrote = CNetSession::WriteStream(peerId, sequence, buffer);
    // Ownership follows the host role, so after a change of host the new one writes the lobby.
    m_lobby.SetLocalOwner(host);
    wrote |= m_lobby.WriteStream(buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    for (LanPeerRecord& record : m_records) {
        const int id = record.peerId.Get();
        // The host frees the record of a peer that is no longer connected, which opens the slot
        // for another. Its own record is spared, as it has no connection to itself.
        if (host && id >= 0 && id != m_hostId && !(connections && connections->IsPeerConnected(id))) record.Free();
        // The host may write every record, another peer no more than its own.
        record.SetLocalOwner(host || (id >= 0 && id == m_ownId));
        // The host does not send a peer that peer's own record. The id is read again because Free
        // may just have set it to -1.
        const bool send = !(host && record.peerId.Get() == peerId);
        wrote |= record.WriteStreamIf(send, buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    }
    return wrote;
}

// The host writes the room whole once, before a joiner knows the current player slot; a rule
// that waited for the slot would drop that write for good.
bool CLanSession::AcceptsRoomFrom(int peerId) {
    return !IsLocalHost() && peerId >= 0 && peerId == m_hostId;
}

// Each lobby and record part goes through its read call even when it is not accepted, so that the
// reader follows the writer's order through the buffer.
void CLanSession::ReadStream(int peerId, int sequence, NetBitBuffer& buffer) {
    CNetSession::ReadStream(peerId, sequence, buffer);
    const bool host = IsLocalHost();
    const bool fromHost = peerId >= 0 && peerId == m_hostId;
    // Taken from the host alone, and the host itself takes it from nobody.
    m_lobby.ReadStreamIf(!host && fromHost, buffer, peerId, sequence);
    // A peer's own record comes from that peer; the others from the host.
    const int senderBit = NetPeerBitIndex(PeerBit(peerId));
    const int ownBit = NetPeerBitIndex(PeerBit(m_ownId));
    for (int i = 0; i < kMaxPeers; ++i) {
        // Say this side is 17, in slot 1, and the host is 1. Data from the host may fill each slot
        // but 1, and data from peer 33 fills slot 2 alone. On the host a peer fills just its own
        // slot. An index below 0 matches no slot.
        const bool accept = i != ownBit && (host ? i == senderBit : (fromHost || i == senderBit));
        m_records[i].ReadStreamIf(accept, buffer, peerId, sequence);
    }
}

void CLanSession::OnPacketAcked(int peerId, int sequence) {
    CNetSession::OnPacketAcked(peerId, sequence);
    m_lobby.OnPacketAcked(peerId, sequence);
    for (LanPeerRecord& record : m_records) record.OnPacketAcked(peerId, sequence);
}

// Must reach the same structs that WriteStream wrote under this sequence, as OnPacketAcked does,
// or a lost change would go unnoticed.
void CLanSession::OnPacketLost(int peerId, int sequence) {
    CNetSession::OnPacketLost(peerId, sequence);
    m_lobby.OnPacketLost(peerId, sequence);
    for (LanPeerRecord& record : m_records) record.OnPacketLost(peerId, sequence);
}

int CLanSession::LeaveSession() {
    // Comes first, since the announcement needs the own id and the host role that ResetLobby
    // wipes. Listeners drop the session on receiving it instead of waiting for it to expire.
    if (IsLocalHost()) Announce(true);
    if (CNetConnectionManager* connections = CNetConnectionManager::GetInstance()) connections->CloseAll();
    ResetLobby();
    GetSessionEvents().Post(NET_SESSION_LEFT);
    return 0;
}

int CLanSession::DisconnectPeer(int peerId) {
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (!connections) return -1;
    connections->RemovePeer(peerId, true);
    return 0;
}

// Sets the closed flag and also ends the started state. While frozen it returns 0 with no change
// and no event.
int CLanSession::SetLobbyOpen(bool open) {
    if (IsFrozen()) return 0;
    m_lobby.gameStarted.Set(false);
    m_lobby.closed.Set(!open);
    GetSessionEvents().Post(NET_SESSION_LOBBY_CHANGED);
    return 0;
}

int CLanSession::StartGame() {
    // Has to be read before the flags are set, or it would always be true.
    m_bGameStartedSnapshot = IsLobbyLocked();
    m_lobby.gameStarted.Set(true);
    m_lobby.closed.Set(true);
    GetSessionEvents().Post(NET_SESSION_LOBBY_CHANGED);
    return 0;
}

// Leaves gameStarted as it is, so a lobby opened during a race is still locked.
int CLanSession::OpenLobby() {
    if (IsFrozen()) return 0;
    m_lobby.closed.Set(false);
    GetSessionEvents().Post(NET_SESSION_LOBBY_CHANGED);
    return 0;
}

// Unlike opening, this works while frozen too.
int CLanSession::CloseLobby() {
    m_lobby.closed.Set(true);
    GetSessionEvents().Post(NET_SESSION_LOBBY_CHANGED);
    return 0;
}

bool CLanSession::IsGameStarted() { return m_lobby.gameStarted.Get(); }

bool CLanSession::IsLobbyLocked() { return m_lobby.closed.Get() || m_lobby.gameStarted.Get(); }

// Leaves the text empty when the managers needed for the lookup are absent.
void CLanSession::GetPeerName(std::string& out, int peerId) {
    out.clear();
    CTransportManager* transports = CTransportManager::GetInstance();
    if (!transports) return;
    if (peerId == m_ownId) {
        out = transports->GetLocalHostName();
        return;
    }
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (!connections) return;
    out = transports->GetHostName(connections->GetPeerAddress(peerId));
    // Cuts a peer's name at the first dot, so "phone.local" becomes "phone"; the own name is
    // returned whole.
    const size_t dot = out.find('.');
    if (dot != std::string::npos) out.resize(dot);
}

int CLanSession::GetPlayerCount() {
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    // The 1 is this side, so a host without peers counts as one player.
    return (connections ? connections->CountConnections() : 0) + 1;
}

// A host counts as connected even when it is alone. Another side needs its link to the host.
bool CLanSession::IsConnected() {
    if (IsLocalHost()) return true;
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    return connections && m_hostId >= 0 && connections->IsPeerConnected(m_hostId);
}

bool CLanSession::IsPeerConnected(int peerId) {
    if (peerId >= 0 && peerId == m_ownId) return IsConnected();
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (connections && connections->IsPeerConnected(peerId)) return true;
    // The host relies on its own connections alone. Another peer may also go by the replicated
    // records, which name members it has no direct link to.
    if (IsLocalHost() || !IsConnected()) return false;
    const int bit = NetPeerBitIndex(PeerBit(peerId));
    // The id is compared as well because 16 ids share a slot: asking for 2 while 1 is in the
    // record gives false.
    return bit >= 0 && m_records[bit].peerId.Get() == peerId;
}

// Copies the entries under the lock, so the caller can go through them freely; the key is what
// JoinFoundSession expects.
void CLanSession::GetFoundSessions(std::vector<NetFoundSessionInfo>& out) {
    out.clear();
    CNetMutexLock lock(m_listMutex);
    for (const auto& [key, found] : m_found) {
        NetFoundSessionInfo info;
        info.key = key;
        info.name = found.name;
        info.playerCount = found.playerCount;
        info.room = found.room;
        info.age = found.age;
        info.racing = found.racing;
        out.push_back(info);
    }
}

bool CLanSession::GetFoundSession(CNetRoom& out, uint64_t key) {
    CNetMutexLock lock(m_listMutex);
    auto it = m_found.find(key);
    if (it == m_found.end()) {
        // An unknown key also clears the output, so no room from an earlier call is left in it.
        out.Reset();
        return false;
    }
    out = it->second.room;
    return true;
}
