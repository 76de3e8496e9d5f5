/*
 * Keeps a table of connections to remote peers, one slot per peer bit, and decides who gets into
 * it. Handshake frames from unknown senders enter at OnHandshake, which answers a joiner that
 * echoes cookies without storing anything, opens a bounded half-open join for one that does not,
 * and completes joins on their confirm. Closing a connection only changes its state; a later
 * Update takes it out of the table, drops its transports and deletes it. The slots and the two
 * maps of source records are shared under the connection mutex, which has to be re-enterable
 * because locked methods call others that lock it again. The session should exist before Create,
 * since Start reads the transport kinds from it.
 */
#include "net/CNetConnectionManager.h"

#include "net/CNetConnection.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"
#include "net/NetHandshake.h"

#include <atomic>
#include <iterator>
#include <random>

namespace {
// Atomic because GetInstance reads it without the connection mutex; null before Create and again
// after Destroy.
std::atomic<CNetConnectionManager*> g_connections{nullptr};

// b must lie between 1 and 63, since a shift by 64 is undefined; the hash passes 13 to 32.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash-2-4 of whole 64-bit words: a keyed hash whose outputs tell nothing of the key.
uint64_t KeyedHash(const uint64_t key[2], const uint64_t* words, int count) {
    // Each half of the key goes into two of the four state words, so the whole state depends on
    // the key before the first message word arrives.
    uint64_t v0 = 0x736f6d6570736575ull ^ key[0], v1 = 0x646f72616e646f6dull ^ key[1];
    uint64_t v2 = 0x6c7967656e657261ull ^ key[0], v3 = 0x7465646279746573ull ^ key[1];
    auto round = [&] {
        v0 += v1, v1 = Rotl(v1, 13), v1 ^= v0, v0 = Rotl(v0, 32);
        v2 += v3, v3 = Rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = Rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = Rotl(v1, 17), v1 ^= v2, v2 = Rotl(v2, 32);
    };
    // One message word: mixed into v3, stirred by two rounds (the 2 of 2-4), then mixed into v0.
    // Both halves of this step are needed to match SipHash.
    auto absorb = [&](uint64_t m) {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    };
    for (int i = 0; i < count; ++i) absorb(words[i]);
    // SipHash ends with a word that holds the byte length in its top byte. Three words give 24
    // there; the lower bytes stay 0 because whole words leave no tail.
    absorb(uint64_t(count * 8) << 56);
    v2 ^= 0xff;
    // The 4 of 2-4: closing rounds after the 0xff mark, before the state is folded into one word.
    for (int i = 0; i < 4; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// A closed connection stays in its slot until Update collects it, so a non-null slot alone does
// not mean it is taken. A freshly created one in STATE_NEW already counts as live.
bool IsLive(const CNetConnection* connection) {
    return connection && connection->GetState() != CNetConnection::STATE_CLOSED;
}

// A half-open join of a joiner without a cookie: it has proved nothing yet.
bool IsUnprovenHalfOpen(const CNetConnection* connection) {
    return connection && connection->GetState() == CNetConnection::STATE_ACCEPTING && !connection->IsProven();
}
} // namespace

CNetConnectionManager* CNetConnectionManager::GetInstance() {
    return g_connections.load();
}

// A second call keeps the same object but runs Start again, which deletes all connections and
// source records and draws a new cookie key.
int CNetConnectionManager::Create() {
    CNetConnectionManager* manager = g_connections.load();
    if (!manager) {
        manager = new CNetConnectionManager();
        g_connections.store(manager);
    }
    manager->Start();
    return 0;
}

// Shutdown comes first and runs without the mutex held here, because it waits for the worker
// thread to end. The pointer is cleared before the delete, so later lookups get null instead of a
// dead object.
void CNetConnectionManager::Destroy() {
    CNetConnectionManager* manager = g_connections.load();
    if (!manager) return;
    manager->Shutdown();
    {
        CNetMutexLock lock(NetConnectionMutex());
        g_connections.store(nullptr);
    }
    delete manager;
}

CNetConnectionManager::CNetConnectionManager() = default;

// After Shutdown the slots are already null, and deleting null does nothing.
CNetConnectionManager::~CNetConnectionManager() {
    for (auto& slot : m_slots) {
        delete slot;
        slot = nullptr;
    }
}

// The handshake handler is installed early, but OnHandshake drops frames until m_bStarted is set
// at the end, when the transports are open. A failure to create the transports returns -1 before
// that flag is touched.
int CNetConnectionManager::Start() {
    // The manager is looked up for each frame rather than captured, so a frame that comes after
    // Destroy finds null and is dropped.
    NetSetUnknownSenderHandler(NET_CHANNEL_HANDSHAKE, 0, [](const NetAddress& from, const uint8_t* data, int length) {
        if (CNetConnectionManager* manager = CNetConnectionManager::GetInstance()) manager->OnHandshake(from, data, length);
    });
    // An empty handler: frames from unknown senders on this channel end here.
    NetSetUnknownSenderHandler(NET_CHANNEL_NONE, 0, [](const NetAddress&, const uint8_t*, int) {});
    CNetSession* session = CNetSession::GetInstance();
    // The position in m_kinds is the transport index that GetChannelKind later looks up. Without a
    // session the kinds are 0.
    for (int i = 0; i < 3; ++i) m_kinds[i] = session ? session->GetTransportKind(i) : 0;
    {
        CNetMutexLock lock(NetConnectionMutex());
        for (auto& slot : m_slots) {
            delete slot;
            slot = nullptr;
        }
        m_sources.clear();
        m_rests.clear();
        std::random_device random;
        // Each call of random gives 32 bits, so two fill a word. A new key makes cookies handed
        // out before this start worthless.
        for (uint64_t& word : m_cookieKey) word = (uint64_t(random()) << 32) ^ random();
    }
    if (CTransportManager::Create() != 0) return -1;
    CTransportManager* transports = CTransportManager::GetInstance();
    for (int kind : m_kinds) transports->OpenKind(kind);
    m_bStarted = true;
    return 0;
}

void CNetConnectionManager::Shutdown() {
    // Channels go first so that no frame arriving meanwhile creates a connection.
    NetClearChannel(NET_CHANNEL_HANDSHAKE);
    NetClearChannel(NET_CHANNEL_NONE);
    {
        CNetMutexLock lock(NetConnectionMutex());
        m_bStarted = false;
        for (auto& slot : m_slots)
            if (slot) slot->Close();
        for (auto& slot : m_slots) {
            delete slot;
            slot = nullptr;
        }
        m_sources.clear();
        m_rests.clear();
    }
    // Not under the connection mutex: the worker thread is joined here.
    CTransportManager::Destroy();
    // Cleared last, so that events queued during the teardown do not outlive it.
    m_events.Clear();
}

// Maps a peer id to its table index through the session's peer bit. Gives -1 without a session,
// for a negative id, or for a bit outside the table; callers must test for that before indexing.
int CNetConnectionManager::SlotOf(int peerId) const {
    CNetSession* session = CNetSession::GetInstance();
    if (!session || peerId < 0) return -1;
    const int index = NetPeerBitIndex(session->PeerBit(peerId));
    return (index >= 0 && index < kMaxConnections) ? index : -1;
}

// Hands back whatever the slot holds, even a closed connection or one with another id, so callers
// rule out a live stranger first. The table keeps ownership. The caller holds the connection
// mutex.
CNetConnection* CNetConnectionManager::GetOrCreate(int peerId) {
    const int slot = SlotOf(peerId);
    if (slot < 0) return nullptr;
    if (!m_slots[slot]) m_slots[slot] = new CNetConnection();
    return m_slots[slot];
}

// The id is compared as well, because the slot may hold a new connection whose id is still unset,
// or another peer's. The result can be a closed connection, so callers check the state.
CNetConnection* CNetConnectionManager::FindByPeerId(int peerId) {
    const int slot = SlotOf(peerId);
    if (slot < 0) return nullptr;
    CNetConnection* connection = m_slots[slot];
    return (connection && connection->GetPeerId() == peerId) ? connection : nullptr;
}

// Returns the first match in slot order, closed ones included. This is unambiguous only as long as
// no two joins share an address, which the join paths enforce for new connections.
CNetConnection* CNetConnectionManager::FindByAddress(const NetAddress& address) {
    for (CNetConnection* connection : m_slots)
        if (connection && NetAddress::Match(connection->GetAddress(), address)) return connection;
    return nullptr;
}

int CNetConnectionManager::GetChannelKind(int channel) const {
    return m_kinds[NetGetChannelTransportIndex(channel)];
}

// Without a clock the time is 0.
int CNetConnectionManager::Now() const {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock ? clock->GetLocalTime() : 0;
}

// Groups senders by IP alone, UDP before TCP, with the kind placed above the 32 address bits. An
// IP value of 5 gives 0x100000005 for UDP and 0x200000005 for TCP, so the two never collide.
uint64_t CNetConnectionManager::SourceKey(const NetAddress& address) {
    if (address.HasKind(NET_KIND_UDP)) return (uint64_t(1) << 32) | address.GetIp(NET_KIND_UDP);
    if (address.HasKind(NET_KIND_TCP)) return (uint64_t(2) << 32) | address.GetIp(NET_KIND_TCP);
    return address.Identity();
}

// Finds or creates the record of one source, making room when the map is full. An existing record
// comes back unchanged; only a new one starts its window at now. The reference lasts until the
// record is erased, which a later call on the same map may do. The caller holds the connection
// mutex.
CNetConnectionManager::SourceRecord& CNetConnectionManager::Source(std::map<uint64_t, SourceRecord>& records,
                                                                   uint64_t key, int now) {
    auto found = records.find(key);
    if (found != records.end()) return found->second;
    // Forged sources are many: records that say nothing any more go first, then the oldest.
    if (records.size() >= kMaxSourceRecords) {
        for (auto it = records.begin(); it != records.end();) {
            // Both must hold: no rest still running, and a notice window that has run out.
            // Dropping a record sooner would let its source start again with a clean count.
            const bool quiet = (!it->second.resting || now - it->second.restUntil >= 0) &&
                               now - it->second.noticeWindow >= kSourceRestMs;
            it = quiet ? records.erase(it) : std::next(it);
        }
        if (records.size() >= kMaxSourceRecords) records.erase(records.begin());
    }
    SourceRecord& record = records[key];
    record.noticeWindow = now;
    return record;
}

// With restUntil at 5000 the address still rests at 4999 and is free at 5000. Rests are kept by
// full identity, not by SourceKey.
bool CNetConnectionManager::IsSourceResting(const NetAddress& address) {
    CNetMutexLock lock(NetConnectionMutex());
    auto found = m_rests.find(address.Identity());
    return found != m_rests.end() && found->second.resting && Now() - found->second.restUntil < 0;
}

int CNetConnectionManager::CountHalfOpen() {
    CNetMutexLock lock(NetConnectionMutex());
    int count = 0;
    for (CNetConnection* connection : m_slots)
        if (IsUnprovenHalfOpen(connection)) ++count;
    return count;
}

// Compares by SourceKey, so several addresses with the same IP share one limit. Joins that
// answered a challenge are not counted.
int CNetConnectionManager::CountHalfOpenFrom(const NetAddress& address) {
    CNetMutexLock lock(NetConnectionMutex());
    const uint64_t key = SourceKey(address);
    int count = 0;
    for (CNetConnection* connection : m_slots)
        if (IsUnprovenHalfOpen(connection) && SourceKey(connection->GetAddress()) == key) ++count;
    return count;
}

// Reports a refusal to the session only for lack of a seat, and at most kMaxRefusalNotices times
// per source in a window of kSourceRestMs. The first refusal after the window has run out opens a
// new one and resets the count.
void CNetConnectionManager::RefuseJoin(const NetAddress& from, bool noSeat) {
    CNetSession* session = CNetSession::GetInstance();
    if (!noSeat || !session) return;
    const int now = Now();
    SourceRecord& record = Source(m_sources, SourceKey(from), now);
    if (now - record.noticeWindow >= kSourceRestMs) {
        record.noticeWindow = now;
        record.notices = 0;
    }
    if (record.notices >= kMaxRefusalNotices) return;
    ++record.notices;
    session->OnJoinRefused(from);
}

// The cookie is computed from address, token, id and time slice, so it can be checked later by
// computing it again and nothing has to be stored. A confirm that differs in one of these does not
// match. An id of -1 enters the hash as 0xFFFFFFFF.
uint64_t CNetConnectionManager::MakeCookie(const NetAddress& address, uint64_t token, int id, int now) const {
    const uint32_t epoch = uint32_t(now) / uint32_t(kCookieEpochMs);
    const uint64_t words[3] = {address.Identity(), token, (uint64_t(uint32_t(id)) << 32) | epoch};
    const uint64_t cookie = KeyedHash(m_cookieKey, words, 3);
    // 0 stands for "no challenge".
    return cookie ? cookie : 1;
}

// A closed connection does not block its id, and an unused id passes. FindByPeerId sees only a
// connection with this very id, so callers check separately for another peer in the same slot.
bool CNetConnectionManager::MayTakeId(int id, uint64_t token, const NetAddress& from) {
    CNetSession* session = CNetSession::GetInstance();
    if (id < 0 || !session || id == session->GetOwnPeerId()) return false;
    // Not the id of a peer that joined with another token or is connected from another address.
    CNetConnection* existing = FindByPeerId(id);
    if (IsLive(existing) && existing->GetJoinToken() != token) return false;
    if (existing && existing->GetState() == CNetConnection::STATE_CONNECTED && !NetAddress::Match(existing->GetAddress(), from))
        return false;
    return true;
}

// Replies with an accept that carries a cookie, sent straight through the transport because no
// connection exists yet. Own id and the echoed token are what the joiner checks in its accept
// branch.
void CNetConnectionManager::Challenge(const NetAddress& from, const NetHandshakePacket& request) {
    CNetSession* session = CNetSession::GetInstance();
    CTransportManager* transports = CTransportManager::GetInstance();
    if (!session || !transports) return;
    // Asked early, so that no challenge goes out for an id that Admit would turn down.
    if (request.id >= 0 && !MayTakeId(request.id, request.token, from)) return;
    NetHandshakePacket challenge;
    challenge.type = NET_HANDSHAKE_ACCEPT;
    challenge.id = session->GetOwnPeerId();
    // No id is given yet: only the admission gives one.
    challenge.other = request.id >= 0 ? request.id : -1;
    challenge.token = request.token;
    challenge.hasCookie = true;
    challenge.cookie = MakeCookie(from, request.token, request.id, Now());
    uint8_t payload[kNetHandshakeBufferSize];
    const int size = NetWriteHandshake(challenge, payload, sizeof(payload));
    if (size > 0)
        transports->SendToKind(GetChannelKind(NET_CHANNEL_HANDSHAKE), from, NET_CHANNEL_HANDSHAKE, payload, size);
}

// Ends one unproven join per call, the lowest slot first. Since an expired join no longer counts
// as half-open, a loop on this function runs out after as many passes as there are such joins.
bool CNetConnectionManager::YieldHalfOpen() {
    for (CNetConnection* connection : m_slots)
        if (IsUnprovenHalfOpen(connection)) {
            connection->Expire();
            return true;
        }
    return false;
}

// Turns a confirm with a valid cookie into an accepting connection. The cookie is checked before
// anything in the table changes, so a false one cannot push out another join.
void CNetConnectionManager::Admit(const NetAddress& from, const NetHandshakePacket& confirm) {
    CNetSession* session = CNetSession::GetInstance();
    if (!session || session->IsGameStarted()) return;
    const int now = Now();
    // The current and the previous time slice are both accepted, otherwise a cookie made just
    // before a boundary would fail at once. A cookie thus lasts between one and two slices,
    // depending on when in its slice it was made.
    if (confirm.cookie != MakeCookie(from, confirm.token, confirm.id, now) &&
        confirm.cookie != MakeCookie(from, confirm.token, confirm.id, now - kCookieEpochMs))
        return;
    // A repeated confirm of a join let in already changes nothing.
    for (CNetConnection* connection : m_slots)
        if (IsLive(connection) && connection->GetJoinToken() == confirm.token) return;
    int id = confirm.id;
    if (id >= 0) {
        if (!MayTakeId(id, confirm.token, from)) return;
    } else {
        // Seats held by joins that proved nothing are given up before this one is refused.
        id = session->AllocatePeerId();
        while (id < 0 && YieldHalfOpen()) id = session->AllocatePeerId();
        if (id < 0) {
            RefuseJoin(from, true);
            return;
        }
    }
    const int slot = SlotOf(id);
    if (slot < 0) return;
    // The slot can still belong to another join even though the id was allowed. An unproven one
    // gives way; a proven or connected one keeps its place.
    if (IsLive(m_slots[slot]) && m_slots[slot]->GetJoinToken() != confirm.token) {
        if (!IsUnprovenHalfOpen(m_slots[slot])) return;
        // Expired but not deleted: AcceptFrom finds the same object in the slot and starts it
        // again.
        m_slots[slot]->Expire();
    }
    // Half-open joins from this very address proved nothing: they were forged, or this joiner's
    // own earlier attempts. One connection an address.
    for (CNetConnection* connection : m_slots)
        if (IsUnprovenHalfOpen(connection) && NetAddress::Match(connection->GetAddress(), from)) connection->Expire();
    if (AcceptFrom(id, from, confirm.token) != 0) return;
    // Marked only after a successful accept. From here the join is not counted as half-open,
    // cannot be yielded, and does not put its address to rest if it runs out.
    if (CNetConnection* connection = FindByPeerId(id)) connection->SetProven(true);
}

// Works in two passes: under the mutex it ages the connections and moves closed ones out of the
// table, then, with the mutex released, it removes their transports and deletes them.
void CNetConnectionManager::Update() {
    std::vector<CNetConnection*> closed;
    {
        CNetMutexLock lock(NetConnectionMutex());
        const int now = Now();
        for (auto& slot : m_slots) {
            if (!slot) continue;
            // A join left unconfirmed after all its answers ends; an address that proved nothing
            // rests.
            if (slot->HasExpired(now)) {
                // The rest falls on the exact address, so a neighbour with the same IP is not held
                // up by it. A proven join that runs out is ended without a rest.
                if (!slot->IsProven()) {
                    SourceRecord& record = Source(m_rests, slot->GetAddress().Identity(), now);
                    record.resting = true;
                    record.restUntil = now + kSourceRestMs;
                }
                slot->Expire();
            }
            slot->Update();
            if (slot->GetState() == CNetConnection::STATE_CLOSED) {
                // Out of the table before the mutex is released, so no later lookup can return a
                // connection about to be deleted.
                closed.push_back(slot);
                slot = nullptr;
            }
        }
    }
    // Transports are removed outside the connection mutex: the table mutex is always taken first.
    CTransportManager* transports = CTransportManager::GetInstance();
    for (CNetConnection* connection : closed) {
        // Needs the address held by the connection, so it comes before the delete.
        if (transports) transports->RemoveTransports(connection->GetAddress());
        delete connection;
    }
}

// The mutex covers only the lookup or creation of the slot; Connect runs after it is released.
// Returns -1 when the id has no slot.
int CNetConnectionManager::ConnectTo(int peerId, const NetAddress& address) {
    CNetConnection* connection;
    {
        CNetMutexLock lock(NetConnectionMutex());
        connection = GetOrCreate(peerId);
    }
    if (!connection) return -1;
    return connection->Connect(peerId, address);
}

// Turns joins down once the game has started. It takes over whatever object sits in the slot
// without looking at its state, so the callers' checks must come first.
int CNetConnectionManager::AcceptFrom(int peerId, const NetAddress& address, uint64_t joinToken) {
    CNetSession* session = CNetSession::GetInstance();
    if (session && session->IsGameStarted()) return -1;
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = GetOrCreate(peerId);
    if (!connection) return -1;
    return connection->Accept(peerId, address, joinToken);
}

// An unknown peer gives 0, the same as a closed connection, so 0 is no proof that anything went
// out.
int CNetConnectionManager::SendTo(int channel, int peerId, const void* data, int len) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = FindByPeerId(peerId);
    return connection ? connection->Send(channel, data, len) : 0;
}

// Counts connections whose Send did not return a negative value; a result of 0 counts too.
int CNetConnectionManager::SendToAllConnected(int channel, const void* data, int len) {
    CNetMutexLock lock(NetConnectionMutex());
    int sent = 0;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_CONNECTED &&
            connection->Send(channel, data, len) >= 0)
            ++sent;
    return sent;
}

// Goes by the channel's transport kind and not through the table, so it needs neither connections
// nor the mutex. Gives -1 when there is no transport manager.
int CNetConnectionManager::Broadcast(int channel, const void* data, int len) {
    CTransportManager* transports = CTransportManager::GetInstance();
    return transports ? transports->Broadcast(GetChannelKind(channel), channel, data, len) : -1;
}

// The object stays in its slot until the next Update, so pointers held by a caller under the mutex
// remain valid.
void CNetConnectionManager::ClosePeer(int peerId) {
    CNetMutexLock lock(NetConnectionMutex());
    if (CNetConnection* connection = FindByPeerId(peerId)) connection->Close();
}

void CNetConnectionManager::CloseAll() {
    CNetMutexLock lock(NetConnectionMutex());
    for (CNetConnection* connection : m_slots)
        if (connection) connection->Close();
}

// The notify flag travels in the packet's other field as 1 or 0, and the receiver hands it on to
// RemovePeer. The packet is written once and the same bytes go to each connected peer. The caller
// holds the connection mutex.
void CNetConnectionManager::SendRemoved(int removedId, bool notify) {
    NetHandshakePacket packet;
    packet.type = NET_HANDSHAKE_PEER_REMOVED;
    packet.id = removedId;
    packet.other = notify ? 1 : 0;
    uint8_t payload[kNetHandshakeBufferSize];
    const int size = NetWriteHandshake(packet, payload, sizeof(payload));
    if (size < 0) return;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_CONNECTED)
            connection->Send(NET_CHANNEL_HANDSHAKE, payload, size);
}

// A host closes just the named peer. Elsewhere the outcome depends on the id: with own id 3,
// removing 5 closes the connection to 5 if there is one, while removing 3 means this side is out
// and closes everything.
void CNetConnectionManager::RemovePeer(int peerId, bool notify) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetSession* session = CNetSession::GetInstance();
    const bool host = CNetSession::IsHost();
    const int own = session ? session->GetOwnPeerId() : -1;
    CNetConnection* connection = FindByPeerId(peerId);
    // Sent before the close, while the removed peer still counts as connected and so is told as
    // well.
    if (host && connection && connection->GetState() == CNetConnection::STATE_CONNECTED) SendRemoved(peerId, notify);
    if (host || peerId != own) {
        if (connection) connection->Close();
    } else {
        CloseAll();
    }
    // Posted even when no connection was found, because a side that is not the host may hear of
    // the removal of a peer it has no connection to.
    if (notify) m_events.Post(NET_EVENT_REMOVED, &peerId, sizeof(peerId));
}

// An unknown peer gives a default address; a closed one still gives its own until Update collects
// it.
NetAddress CNetConnectionManager::GetPeerAddress(int peerId) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = FindByPeerId(peerId);
    return connection ? connection->GetAddress() : NetAddress();
}

bool CNetConnectionManager::IsPeerConnected(int peerId) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = FindByPeerId(peerId);
    return connection && connection->GetState() == CNetConnection::STATE_CONNECTED;
}

int CNetConnectionManager::CountConnections() {
    CNetMutexLock lock(NetConnectionMutex());
    int count = 0;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_CONNECTED) ++count;
    return count;
}

// For a host, or with all set, this lists occupied slots in whatever state, half-open and closed
// ones included. Otherwise it gives the host's id alone, or nothing while the host is unknown.
std::vector<int> CNetConnectionManager::CollectPeerIds(bool all) {
    std::vector<int> ids;
    if (all || CNetSession::IsHost()) {
        CNetMutexLock lock(NetConnectionMutex());
        for (CNetConnection* connection : m_slots)
            if (connection) ids.push_back(connection->GetPeerId());
    } else if (CNetSession* session = CNetSession::GetInstance()) {
        if (session->GetHostPeerId() >= 0) ids.push_back(session->GetHostPeerId());
    }
    return ids;
}

// The time is read once, so that all connections are measured against the same moment; each
// decides for itself whether a heartbeat is due.
void CNetConnectionManager::SendHeartbeats() {
    CNetMutexLock lock(NetConnectionMutex());
    CNetworkClock* clock = CNetworkClock::FindInstance();
    const int now = clock ? clock->GetLocalTime() : 0;
    for (CNetConnection* connection : m_slots)
        if (connection) connection->Heartbeat(now);
}

// Handles both ends of a join: requests and confirms reach the side that was asked, accepts the
// side that joins. The mutex is held throughout, so the checks on the table still hold when a
// connection is opened or closed.
void CNetConnectionManager::OnHandshake(const NetAddress& from, const uint8_t* data, int length) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetSession* session = CNetSession::GetInstance();
    NetHandshakePacket packet;
    if (!m_bStarted || !session || !NetReadHandshake(data, length, packet)) return;
    const int own = session->GetOwnPeerId();

    switch (packet.type) {
    case NET_HANDSHAKE_REQUEST: {
        if (session->IsGameStarted()) return;
        // A negative id means the joiner has none yet, so its token identifies it. If the first
        // request got id 4, a repeat with -1 finds that connection by token and keeps 4 instead of
        // taking a second seat.
        int id = packet.id;
        CNetConnection* known = nullptr;
        if (id < 0) {
            for (CNetConnection* connection : m_slots)
                if (IsLive(connection) && connection->GetJoinToken() == packet.token) {
                    id = connection->GetPeerId();
                    known = connection;
                    break;
                }
        } else {
            known = FindByPeerId(id);
            if (!IsLive(known)) known = nullptr;
        }
        // A join goes on from its own address only: its token named from elsewhere moves nothing.
        if (known && known->GetState() == CNetConnection::STATE_ACCEPTING && known->GetJoinToken() == packet.token &&
            !NetAddress::Match(known->GetAddress(), from))
            return;
        // A joiner that echoes cookies is challenged: nothing is held for it until it answers.
        if (!known && packet.hasCookie) {
            Challenge(from, packet);
            return;
        }
        // A join without a cookie that would open a new connection: bounded per source and in
        // total, and not for an address resting after a join it left unconfirmed.
        if (!known) {
            auto rest = m_rests.find(from.Identity());
            if (rest != m_rests.end() && rest->second.resting && Now() - rest->second.restUntil < 0) return;
            if (CountHalfOpenFrom(from) >= kMaxHalfOpenPerSource || CountHalfOpen() >= kMaxHalfOpenJoins) return;
            // An address that is some other join's already: one connection an address, so that
            // frames from it are never taken for another peer's.
            for (CNetConnection* connection : m_slots)
                if (IsLive(connection) && NetAddress::Match(connection->GetAddress(), from)) return;
        }
        // Still negative only for a new join that named no id; a known one took its id from its
        // connection above.
        if (id < 0) id = session->AllocatePeerId();
        if (id < 0) {
            RefuseJoin(from, true);
            return;
        }
        // A sender may not take this side's id, nor the id of a peer that joined with another token
        // or is connected from another address.
        if (!MayTakeId(id, packet.token, from)) return;
        // Nor the slot of another join that is still on.
        const int slot = SlotOf(id);
        if (!known && slot >= 0 && IsLive(m_slots[slot]) && m_slots[slot]->GetJoinToken() != packet.token) return;
        // Repeated requests of a known join come here too, and go to Accept on the same connection
        // again.
        AcceptFrom(id, from, packet.token);
        break;
    }
    case NET_HANDSHAKE_ACCEPT: {
        // Only the peer this side asked to join, answering its own token, may give this side an id.
        CNetConnection* connection = FindByAddress(from);
        if (!connection || connection->GetPeerId() != packet.id || connection->GetJoinToken() != packet.token) return;
        const int state = connection->GetState();
        // Connected is allowed because accepts are repeated: if the first confirm was lost, the
        // next accept has to be confirmed again.
        if (state != CNetConnection::STATE_CONNECTING && state != CNetConnection::STATE_CONNECTED) return;
        // A challenge admits nobody yet: its cookie goes back, and the join waits for its accept.
        if (packet.hasCookie && packet.cookie != 0) {
            // The state stays connecting, so the join is still open for the real accept. Once
            // connected, a late challenge is ignored.
            if (state == CNetConnection::STATE_CONNECTING)
                connection->SendHandshake(NET_HANDSHAKE_CONFIRM, true, packet.cookie);
            return;
        }
        // The accept's other field holds the id given to this side; -1 leaves the present id
        // alone.
        if (packet.other >= 0 && packet.other != own) session->SetOwnPeerId(packet.other);
        connection->Confirm(from);
        connection->SendHandshake(NET_HANDSHAKE_CONFIRM);
        break;
    }
    // Serves two steps of a join with a cookie: the first confirm finds no connection and brings
    // the cookie to Admit, which sends an accept; the confirm of that accept then finds the
    // connection and completes it.
    case NET_HANDSHAKE_CONFIRM: {
        CNetConnection* connection = nullptr;
        for (CNetConnection* c : m_slots)
            if (c && c->GetPeerId() == packet.id && c->GetJoinToken() == packet.token &&
                NetAddress::Match(c->GetAddress(), from))
                connection = c;
        if (connection) {
            const int state = connection->GetState();
            if (state != CNetConnection::STATE_ACCEPTING && state != CNetConnection::STATE_CONNECTED) return;
            connection->Confirm(from);
            // A source that completes a join is a real one: whatever it was owed is forgotten.
            m_sources.erase(SourceKey(from));
            // The two maps use different keys, so each record is erased by its own; erasing a
            // missing key does nothing.
            m_rests.erase(from.Identity());
            break;
        }
        // The answer to a challenge.
        if (packet.hasCookie && packet.cookie != 0) Admit(from, packet);
        break;
    }
    case NET_HANDSHAKE_PEER_REMOVED: {
        // Only the host announces removals.
        CNetConnection* connection = FindByAddress(from);
        if (!connection || connection->GetState() != CNetConnection::STATE_CONNECTED ||
            !CNetSession::IsHostId(connection->GetPeerId()))
            return;
        // Here the id names the removed peer, not the sender. If it is this side's own, RemovePeer
        // closes all connections.
        RemovePeer(packet.id, packet.other != 0);
        break;
    }
    case NET_HANDSHAKE_LEAVING: {
        // A peer announces only its own leaving.
        CNetConnection* connection = FindByAddress(from);
        if (!connection || connection->GetState() != CNetConnection::STATE_CONNECTED ||
            connection->GetPeerId() != packet.id)
            return;
        // A host goes through RemovePeer so that the others hear of it, with notify off so that no
        // removal event is posted. Other sides just close their connection to the sender.
        if (CNetSession::IsHost())
            RemovePeer(packet.id, false);
        else
            connection->Close();
        break;
    }
    default: break;
    }
}
