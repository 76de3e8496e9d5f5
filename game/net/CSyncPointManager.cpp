/*
 * Runs a two-phase barrier between the host and its peers over replicated structures: one shared
 * record holds the open id and a release flag, and one record per peer slot holds a reached flag.
 * Sync only changes the local copies. WriteStream and ReadStream carry them between machines, and
 * ownership decides who may set what: the authority owns every record, another peer just its own
 * flag. A barrier therefore needs repeated Sync calls with stream traffic in between, first to
 * collect the raised flags and then to see them lowered again.
 */
#include "net/CSyncPointManager.h"

#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/NetBitBuffer.h"

namespace {

bool NetworkGameActive() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}

} // namespace

CSyncPointManager::NetStructSyncPoint::NetStructSyncPoint() {
    AddMember(&m_id);
    AddMember(&m_bReleased);
}

void CSyncPointManager::NetStructSyncPoint::Reset() {
    m_id.Set(0u);
    m_bReleased.Set(false);
}

CSyncPointManager::NetStructMemberSync::NetStructMemberSync() {
    AddMember(&m_bReached);
}

CSyncPointManager& CSyncPointManager::GetInstance() {
    static CSyncPointManager manager;
    return manager;
}

CSyncPointManager::CSyncPointManager() : m_bInitialised(true) {}

CSyncPointManager::~CSyncPointManager() {
    Unregister();
    m_bInitialised = false;
}

// Both refusals come before the index is stored, so a refused call leaves the earlier registration
// in place.
int CSyncPointManager::Register(int streamIndex) {
    if (streamIndex < 0 || streamIndex >= CNetStreamManager::kMaxStreams) return -1;
    if (CNetStreamManager::IsStreamRegistered(streamIndex)) return 1;
    m_streamIndex = streamIndex;
    return CNetStreamManager::RegisterStreamOf(streamIndex, this);
}

void CSyncPointManager::Unregister() {
    if (m_streamIndex >= 0 && m_streamIndex < CNetStreamManager::kMaxStreams &&
        CNetStreamManager::IsStreamRegistered(m_streamIndex))
        CNetStreamManager::UnregisterStream(m_streamIndex);
    m_streamIndex = kNoStream;
}

void CSyncPointManager::ResetState() {
    m_syncPoint.Reset();
    for (NetStructMemberSync& peer : m_peers) peer.m_bReached.Set(false);
}

bool CSyncPointManager::IsAuthority() {
    return !NetworkGameActive() || CNetSession::IsHost();
}

// Gives -1 without a session; Sync then leaves the flags alone.
int CSyncPointManager::OwnSlot() {
    CNetSession* session = CNetSession::FindInstance();
    return session ? NetPeerBitIndex(session->PeerBit(session->GetOwnPeerId())) : -1;
}

bool CSyncPointManager::AllFlagsAre(bool reached, uint32_t participants) {
    CNetSession* session = CNetSession::FindInstance();
    // A participant bit outside the session's peer mask is not waited for. If no bit remains, the
    // answer is true for either flag value.
    const uint32_t relevant = (session ? session->GetAllPeersMask() : 0u) & participants;
    for (int i = 0; i < kMaxPeers; ++i)
        if ((relevant & (1u << i)) && m_peers[i].m_bReached.Get() != reached) return false;
    return true;
}

bool CSyncPointManager::Sync(int id, uint32_t participants) {
    if (!NetworkGameActive()) return true;
    const unsigned open = m_syncPoint.m_id.Get();
    // Another id is still open: the caller waits, and its flag stays unchanged.
    if (open != 0 && open != unsigned(id)) return false;
    const int own = OwnSlot();
    NetStructBool* reached = own >= 0 ? &m_peers[own].m_bReached : nullptr;
    auto setReached = [&](bool value) {
        if (reached) reached->Set(value);
    };
    if (!IsAuthority()) {
        if (open == 0) {
            setReached(false);
            return false;
        }
        // The lowered flag is also the acknowledgement the authority waits for before it closes
        // the point.
        if (m_syncPoint.m_bReleased.Get()) {
            setReached(false);
            return true;
        }
        setReached(true);
        return false;
    }
    if (open == unsigned(id) && m_syncPoint.m_bReleased.Get()) {
        // The authority passes last. If flags were still raised when the id was freed, the next
        // barrier could be released before its peers arrived.
        if (!AllFlagsAre(false, participants)) {
            setReached(false);
            return false;
        }
        m_syncPoint.m_id.Set(0u);
        m_syncPoint.m_bReleased.Set(false);
        return true;
    }
    // Opening falls through to the release test. With the host's slot as the sole relevant one,
    // call 1 opens and releases, call 2 lowers its flag, and call 3 closes the point and returns
    // true.
    if (open == 0) {
        m_syncPoint.m_id.Set(unsigned(id));
        m_syncPoint.m_bReleased.Set(false);
        setReached(true);
    }
    if (AllFlagsAre(true, participants)) m_syncPoint.m_bReleased.Set(true);
    return false;
}

bool CSyncPointManager::WriteStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    const bool authority = IsAuthority();
    const int own = OwnSlot();
    bool wrote = false;
    m_syncPoint.ResetDeliveryToAll();
    m_syncPoint.SetLocalOwner(authority);
    wrote |= m_syncPoint.WriteStream(buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    for (int i = 0; i < kMaxPeers; ++i) {
        m_peers[i].ResetDeliveryToAll();
        // Ownership is worked out again on each write, as the authority and own slot come from the
        // current session.
        m_peers[i].SetLocalOwner(authority || i == own);
        wrote |= m_peers[i].WriteStream(buffer, peerId, sequence) != NetStruct::WRITE_NOTHING;
    }
    return wrote;
}

void CSyncPointManager::ReadStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    (void)sequence;
    if (m_onReceive)
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) m_onReceive(uint32_t(clock->GetLocalTime()));
    const bool authority = IsAuthority();
    const int own = OwnSlot();
    // The authority takes from each peer only that peer's own flag.
    CNetSession* session = CNetSession::FindInstance();
    const int senderSlot = session ? NetPeerBitIndex(session->PeerBit(peerId)) : -1;
    m_syncPoint.ReadStreamIf(!authority, buffer, peerId, 0);
    // Records are visited in the order WriteStream uses, with refusal passed as a condition
    // instead of skipping the call. A peer's own slot is excluded so that the authority's older
    // copy can't overwrite the local flag.
    for (int i = 0; i < kMaxPeers; ++i)
        m_peers[i].ReadStreamIf(i != own && (!authority || i == senderSlot), buffer, peerId, 0);
}

void CSyncPointManager::OnPacketAcked(int peerId, uint16_t sequence) {
    m_syncPoint.OnPacketAcked(peerId, sequence);
    for (NetStructMemberSync& peer : m_peers) peer.OnPacketAcked(peerId, sequence);
}

void CSyncPointManager::OnPacketLost(int peerId, uint16_t sequence) {
    m_syncPoint.OnPacketLost(peerId, sequence);
    for (NetStructMemberSync& peer : m_peers) peer.OnPacketLost(peerId, sequence);
}
