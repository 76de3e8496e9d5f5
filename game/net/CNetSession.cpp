/*
 * Keeps the one process-wide session and supplies the base behaviour that concrete sessions build
 * on: start and stop order, the per-frame update, and replication of the room description and peer
 * table over one stream. The stream callbacks look the session up at call time and forward to its
 * virtual methods, which write and read the room first and the table second. On the host the table
 * is filled from the connections, a client takes it from the host, and on both a comparison with
 * the last seen ids produces the joined and left events. Host and JoinFound clear old peer state
 * and settle who owns the table before the concrete session takes over.
 */
#include "net/CNetSession.h"

#include "net/CMatchmaker.h"
#include "net/CMessageManager.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/NetBitBuffer.h"
#include "net/NetEvents.h"

#include <atomic>

namespace {
std::atomic<CNetSession*> g_session{nullptr};
std::atomic<int> g_mode{NET_SESSION_MODE_NONE};
CNetSession::Factory g_factory = nullptr;

void PostId(CEventQueue& queue, int event, int id) {
    queue.Post(event, &id, sizeof(id));
}
} // namespace

CNetSession* CNetSession::GetInstance() {
    CNetSession* session = g_session.load();
    // Without a factory this answers like FindInstance and leaves the mode untouched.
    if (session || !g_factory) return session;
    int mode = g_mode.load();
    if (mode == NET_SESSION_MODE_NONE) {
        mode = NET_SESSION_MODE_LAN;
        g_mode.store(mode);
    }
    session = g_factory(mode);
    // A factory that returns null leaves nothing installed, so the next call tries again.
    if (session) g_session.store(session);
    return session;
}

CNetSession* CNetSession::FindInstance() {
    return g_session.load();
}

void CNetSession::SetInstance(CNetSession* session) {
    CNetSession* old = g_session.exchange(session);
    // Installing the current session again must not delete it. The exchange comes first, so
    // FindInstance no longer hands out the old session while its destructor runs.
    if (old != session) delete old;
}

void CNetSession::SetFactory(Factory factory) {
    g_factory = factory;
}

// The session stays installed while it stops, so that the handlers still
// running during Stop find it; it is unhooked only before the delete.
void CNetSession::DestroyInstance() {
    CNetSession* session = g_session.load();
    if (!session) return;
    session->Stop();
    // Comes after Stop, which still looks up the matchmaker to stop it.
    CMatchmaker::DestroyInstance();
    // If a handler replaced the session during Stop, SetInstance has already deleted the old one;
    // the failed exchange then prevents a second delete and leaves the new session installed.
    if (g_session.compare_exchange_strong(session, nullptr)) delete session;
}

void CNetSession::SetMode(int mode) {
    g_mode.store(mode);
}

int CNetSession::GetMode() {
    return g_mode.load();
}

bool CNetSession::IsHost() {
    CNetSession* session = g_session.load();
    return session && session->IsLocalHost();
}

bool CNetSession::IsHostId(int peerId) {
    CNetSession* session = g_session.load();
    // The sign test matters because an unset id and an unset host id, both -1, would otherwise
    // compare equal.
    return session && peerId >= 0 && peerId == session->GetHostPeerId();
}

CEventQueue& CNetSession::GetGameEvents() {
    static CEventQueue events(1);
    return events;
}

CEventQueue& CNetSession::GetSessionEvents() {
    static CEventQueue events(1);
    return events;
}

CNetSession::CNetSession() = default;
CNetSession::~CNetSession() = default;

bool CNetSession::IsLocalHost() {
    if (!m_bStarted) return false;
    const int own = GetOwnPeerId();
    return own >= 0 && own == GetHostPeerId();
}

// Operations that every concrete session supplies; these answers belong to a session that has none.
int CNetSession::JoinFoundSession(uint64_t) { return -1; }
int CNetSession::HostSession(bool, CNetRoom&) { return -1; }
int CNetSession::JoinSession(const CNetRoomFilter&) { return -1; }
int CNetSession::LeaveSession() { return 0; }
int CNetSession::DisconnectPeer(int) { return -1; }
int CNetSession::SetLobbyOpen(bool) { return 0; }
int CNetSession::StartGame() { return 0; }
int CNetSession::OpenLobby() { return 0; }
int CNetSession::CloseLobby() { return 0; }
bool CNetSession::IsLobbyLocked() { return false; }
void CNetSession::GetPeerName(std::string& out, int) { out.clear(); }
int CNetSession::GetPlayerCount() { return 0; }
bool CNetSession::IsConnected() { return false; }
bool CNetSession::IsPeerConnected(int) { return false; }
void CNetSession::GetFoundSessions(std::vector<NetFoundSessionInfo>& out) { out.clear(); }
CNetRoom* CNetSession::GetLobbyState() { return nullptr; }

bool CNetSession::GetFoundSession(CNetRoom& out, uint64_t) {
    // The room is emptied even though the answer is false, so the caller cannot mistake earlier
    // contents for a result.
    out.Reset();
    return false;
}

void CNetSession::GetOnlineUsers(std::vector<std::string>& out, bool) {
    out.clear();
}

void CNetSession::RequestRefresh() {
    GetSessionEvents().Post(NET_SESSION_REFRESH);
}

int CNetSession::InviteAll(const std::string&, const std::string&) {
    GetSessionEvents().Post(NET_SESSION_ONLINE_A);
    return 0;
}

int CNetSession::OnlineRequest() {
    GetSessionEvents().Post(NET_SESSION_ONLINE_B);
    return 0;
}

void CNetSession::FreePeerTable() {
    for (int i = 0; i < m_peerTable.GetCount(); ++i) {
        NetStructPeerRecord& record = m_peerTable.GetRecord(i);
        record.Free();
        // Forgetting the last seen id along with the record keeps the next SyncPeerTable from
        // reporting departures for peers of an earlier session.
        record.lastSeenId = -1;
    }
    m_bPeerMaskStale = true;
}

int CNetSession::Start(int maxPlayers) {
    // Starting again rebuilds nothing; it repeats the started event for whoever waits for it.
    if (m_bStarted) {
        GetGameEvents().Post(NET_GAME_SESSION_STARTED);
        return 0;
    }
    // The callbacks capture no session and ask FindInstance each time, so a packet handled after
    // the session was replaced reaches the new one, and with none installed the write reports
    // false.
    CNetStreamManager::RegisterStream(
        kSessionStream,
        [](int peer, uint16_t sequence, NetBitBuffer& buffer) {
            CNetSession* session = FindInstance();
            return session && session->WriteStream(peer, sequence, buffer);
        },
        [](int peer, uint16_t sequence, NetBitBuffer& buffer) {
            if (CNetSession* session = FindInstance()) session->ReadStream(peer, sequence, buffer);
        },
        [](int peer, uint16_t sequence) {
            if (CNetSession* session = FindInstance()) session->OnPacketAcked(peer, sequence);
        },
        [](int peer, uint16_t sequence) {
            if (CNetSession* session = FindInstance()) session->OnPacketLost(peer, sequence);
        });
    m_maxPlayers = maxPlayers;
    m_bGameStartedSnapshot = false;
    m_bFrozen = false;
    // Cleared before the matchmaker starts, so that events posted from there on are kept.
    GetGameEvents().Clear();
    GetSessionEvents().Clear();
    if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->Start();
    CNetConnectionManager::Create();
    if (CNetRoom* room = GetLobbyState()) room->Reset();
    FreePeerTable();
    m_peerTable.SetLocalOwnerAll(false);
    return 0;
}

int CNetSession::Stop() {
    // Leaving comes first, while the stream and the managers destroyed below still exist.
    if (IsConnected()) LeaveSession();
    CNetStreamManager::UnregisterStream(kSessionStream);
    // From here IsLocalHost answers false and Update no longer touches the managers.
    m_bStarted = false;
    CNetPlayerSlotManager::Destroy();
    CMessageManager::Destroy();
    CNetStreamManager::Destroy();
    CNetConnectionManager::Destroy();
    if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->Stop();
    GetGameEvents().Clear();
    GetSessionEvents().Clear();
    if (CNetRoom* room = GetLobbyState()) room->Reset();
    FreePeerTable();
    // Posted last, since the Clear above would have discarded it.
    GetGameEvents().Post(NET_GAME_SESSION_STOPPED);
    return 0;
}

int CNetSession::Update() {
    // The clock is driven even before the session has started, unlike the managers below.
    if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->DriveSession(*this);
    if (m_bStarted) {
        if (CNetConnectionManager* connections = CNetConnectionManager::GetInstance()) connections->Update();
        if (CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance()) slots->Update();
        if (CMatchmaker* matchmaker = CMatchmaker::GetInstance()) matchmaker->Update();
        // Runs after the connection update, so the table reflects the connections as they stand in
        // this frame.
        SyncPeerTable();
    }
    m_bPeerMaskStale = true;
    return 0;
}

void CNetSession::SyncPeerTable() {
    if (!IsConnected()) return;
    if (IsLocalHost()) {
        CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
        std::vector<int> ids = connections ? connections->CollectPeerIds(true) : std::vector<int>();
        const int own = GetOwnPeerId();
        const int host = GetHostPeerId();
        // Adds this side explicitly, so that the host gets a record without depending on the
        // connection list.
        ids.push_back(own);
        for (int id : ids) {
            if (id < 0) continue;
            // A peer's record is found by the number of its bit: a bit of 0x8 leads to record 3.
            NetStructPeerRecord* record = m_peerTable.FindRecord(NetPeerBitIndex(PeerBit(id)));
            // An occupied record is left alone. A newcomer with the same bit has to wait until the
            // old peer has been freed.
            if (!record || record->peerId.Get() >= 0) continue;
            // The host is exempt from the connection test, here and in the loop below, because it
            // needs no connection to itself.
            if (id != host && !(connections && connections->IsPeerConnected(id))) continue;
            record->peerId.Set(id);
            // Value and data are reset so that the newcomer does not inherit those of the record's
            // previous peer.
            record->peerValue.Set(0u);
            record->peerData.SetData(nullptr, 0);
        }
        // Freeing after filling means a record emptied here is refilled at the next sync at the
        // earliest, so the departure is reported in between.
        for (int i = 0; i < m_peerTable.GetCount(); ++i) {
            NetStructPeerRecord& record = m_peerTable.GetRecord(i);
            const int id = record.peerId.Get();
            if (id >= 0 && id != host && !(connections && connections->IsPeerConnected(id))) record.Free();
        }
    }
    // A record whose id was replaced between two looks (a client sees only the
    // latest value) reports the old peer's departure before the new one's arrival.
    CEventQueue& events = GetSessionEvents();
    for (int i = 0; i < m_peerTable.GetCount(); ++i) {
        NetStructPeerRecord& record = m_peerTable.GetRecord(i);
        const int id = record.peerId.Get();
        // With 3 last seen, a record now holding 5 posts left 3 and joined 5, while one now
        // holding -1 posts left 3 alone. An unchanged id posts nothing.
        if (id == record.lastSeenId) continue;
        if (record.lastSeenId >= 0) PostId(events, NET_SESSION_PEER_LEFT, record.lastSeenId);
        if (id >= 0) PostId(events, NET_SESSION_PEER_JOINED, id);
        record.lastSeenId = id;
    }
}

bool CNetSession::AcceptsRoomFrom(int peerId) {
    CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance();
    const int owner = slots ? slots->GetCurrentSlotOwner() : -1;
    // While this side owns the current slot even the host's copy is refused, so incoming data
    // cannot overwrite the room this side is editing. Without a slot manager the owner is -1 and
    // nothing is accepted.
    if (owner < 0 || owner == GetOwnPeerId()) return false;
    return peerId == owner || (peerId >= 0 && peerId == GetHostPeerId());
}

bool CNetSession::WriteStream(int peerId, int sequence, NetBitBuffer& buffer) {
    bool wrote = false;
    // A session without a room still writes a zero bit in its place, because the reader expects a
    // room section ahead of the peer table.
    if (CNetRoom* room = GetLobbyState())
        wrote = room->WriteStream(buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    else
        buffer.WriteBit(0);
    // The table is written whether or not the room had anything to send, as the reader goes
    // through both sections. The result tells whether either one reported content.
    wrote |= m_peerTable.WriteStream(buffer, peerId, sequence);
    return wrote;
}

// The peer table belongs to the host: on the host, and from anyone but the
// host, its section is consumed without being taken.
void CNetSession::ReadStream(int peerId, int sequence, NetBitBuffer& buffer) {
    const bool acceptRoom = AcceptsRoomFrom(peerId);
    if (CNetRoom* room = GetLobbyState()) {
        // A refused room is still read through, otherwise the peer table behind it would be read
        // from the wrong position.
        room->ReadStreamIf(acceptRoom, buffer, peerId, sequence);
    } else {
        // Without a room of its own, this side lets a throwaway one consume the section.
        CNetRoom scratch;
        scratch.ReadStreamIf(false, buffer, peerId, sequence);
    }
    const bool fromHost = peerId >= 0 && peerId == GetHostPeerId();
    if (fromHost && !IsLocalHost())
        m_peerTable.ReadStream(buffer, peerId, sequence);
    else
        m_peerTable.SkipStream(buffer);
}

void CNetSession::OnPacketAcked(int peerId, int sequence) {
    // One packet carries both sections, so room and table must both learn what became of it; the
    // same holds for a loss.
    if (CNetRoom* room = GetLobbyState()) room->OnPacketAcked(peerId, sequence);
    m_peerTable.OnPacketAcked(peerId, sequence);
}

void CNetSession::OnPacketLost(int peerId, int sequence) {
    if (CNetRoom* room = GetLobbyState()) room->OnPacketLost(peerId, sequence);
    m_peerTable.OnPacketLost(peerId, sequence);
}

void CNetSession::SetPeerValue(int peerId, int value) {
    // Keeps the low 8 bits, so -1 reads back as 255. An id without a record is ignored.
    if (NetStructPeerRecord* record = m_peerTable.FindRecord(NetPeerBitIndex(PeerBit(peerId))))
        record->peerValue.Set(uint32_t(value) & 0xFFu);
}

int CNetSession::GetPeerValue(int peerId) {
    NetStructPeerRecord* record = m_peerTable.FindRecord(NetPeerBitIndex(PeerBit(peerId)));
    return record ? int(record->peerValue.Get() & 0xFFu) : 0;
}

int CNetSession::SetPeerData(int peerId, const void* data, int length) {
    const int index = NetPeerBitIndex(PeerBit(peerId));
    if (index < 0) return -1;
    NetStructPeerRecord* record = m_peerTable.FindRecord(index);
    if (!record) return m_peerTable.GetCount();
    record->peerData.SetData(data, length);
    return 0;
}

void CNetSession::CollectPeerIds(std::vector<int>& out) {
    out.clear();
    for (int i = 0; i < m_peerTable.GetCount(); ++i) {
        const int id = m_peerTable.GetRecord(i).peerId.Get();
        if (id >= 0) out.push_back(id);
    }
}

uint32_t CNetSession::GetAllPeersMask() {
    if (!m_bPeerMaskStale) return m_peerMask;
    const int host = GetHostPeerId();
    // A negative host id contributes no bit, so the mask may be 0 before a host is known.
    uint32_t mask = host >= 0 ? PeerBit(host) : 0u;
    if (IsLocalHost()) {
        for (int i = 0; i < m_peerTable.GetCount(); ++i) {
            const int id = m_peerTable.GetRecord(i).peerId.Get();
            if (id >= 0) mask |= PeerBit(id);
        }
    } else {
        const int own = GetOwnPeerId();
        if (own >= 0) mask |= PeerBit(own);
    }
    m_peerMask = mask;
    // Later calls return the stored mask until Update or MarkPeerMaskStale marks it stale.
    m_bPeerMaskStale = false;
    return mask;
}

bool CNetSession::AreAllPeersIn(uint32_t mask) {
    // With peers 0xB, a mask of 0x3 fails because 0x8 is left over, while 0x1B passes since extra
    // bits do not count. When no peer is known the answer is true.
    return (GetAllPeersMask() & ~mask) == 0;
}

int CNetSession::Host(bool open, CNetRoom& room) {
    // Messages and slot state left from an earlier session are dropped before the new one can use
    // them.
    if (CMessageManager* messages = CMessageManager::FindInstance()) messages->Clear(true);
    if (CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance()) slots->ResetAll();
    FreePeerTable();
    // Must be set before HostSession gets the room, because Join looks for exactly this value in
    // slot 0.
    room.SetSlot(0, CNetRoom::kProtocolMagic);
    m_peerTable.SetLocalOwnerAll(true);
    return HostSession(open, room);
}

int CNetSession::Join(CNetRoomFilter& filter) {
    // Changes the caller's filter and replaces any condition it already had on slot 0. Nothing is
    // reset here, as this begins a search; the resets happen in JoinFound.
    filter.AddIntCondition(0, CNetRoomFilter::CMP_EQUAL, CNetRoom::kProtocolMagic);
    return JoinSession(filter);
}

int CNetSession::JoinFound(uint64_t key) {
    if (CMessageManager* messages = CMessageManager::FindInstance()) messages->Clear(true);
    if (CNetPlayerSlotManager* slots = CNetPlayerSlotManager::GetInstance()) slots->ResetAll();
    FreePeerTable();
    // The records will come from the host, so this side starts with an empty table it does not
    // own.
    m_peerTable.SetLocalOwnerAll(false);
    return JoinFoundSession(key);
}

void CNetSession::Freeze(bool startGame) {
    // The result of StartGame is not consulted: the flag is set either way and stays until the
    // next Start.
    if (startGame) StartGame();
    m_bFrozen = true;
}

int NetPeerBitIndex(uint32_t bit) {
    // Zero has to be caught here, because the loop below would never meet a set bit. For 0x8 it
    // shifts three times and returns 3; with several bits set the lowest one counts.
    if (bit == 0) return -1;
    int index = 0;
    while ((bit & 1u) == 0) {
        bit >>= 1;
        ++index;
    }
    return index;
}
