/*
 * Sends an ordered list of members to each peer as deltas and tracks, with one bit per peer, what
 * was sent and what was acknowledged. A real change leaves only the owner's bit set; WriteMembers
 * then writes the members whose sent bit is clear, and RecordPacket remembers them under the
 * packet's sequence. OnPacketAcked or OnPacketLost later uses that record to confirm the members
 * or make them pending again. The shared change counter tells both whether a value changed after
 * the packet was written. Both ends need the same members in the same order, since the stream
 * holds no member ids.
 */
#include "net/NetStruct.h"

#include "net/CNetSession.h"
#include "net/NetBitBuffer.h"

namespace {

// Orders changes and written packets; main thread only.
uint64_t g_changeCounter = 0;

// Gives 0 for a negative peer or without a session. A zero bit matches no sent mask, so
// WriteMembers then treats every member as unsent.
uint32_t PeerBitOf(int peer) {
    CNetSession* session = CNetSession::FindInstance();
    return (session && peer >= 0) ? session->PeerBit(peer) : 0u;
}

uint32_t RelevantPeers() {
    CNetSession* session = CNetSession::FindInstance();
    return session ? session->GetAllPeersMask() : 0u;
}

// One bit of written data; fails (read-overrun flag) at the end of the written bits.
bool ReadDataBit(NetBitBuffer& buffer, bool& bit) {
    if (buffer.GetUnreadBits() < 1) {
        buffer.SetErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN);
        return false;
    }
    bit = buffer.ReadBit() != 0;
    return true;
}

} // namespace

NetStructMember::NetStructMember(uint32_t bits) : m_bits(bits) {}

NetStructMember::~NetStructMember() = default;

void NetStructMember::MarkChanged() {
    m_bDirty = true;
    m_acknowledged = m_ownerMask;
    m_sent = m_ownerMask;
    // With the counter at 5 the change gets stamp 5 and the counter moves to 6. A packet recorded
    // next gets 6 and so counts as carrying the change; a later change, stamped 6 or higher, makes
    // that record out of date.
    m_stamp = g_changeCounter;
    ++g_changeCounter;
}

bool NetReadMember(NetStructMember& member, NetBitBuffer& buffer) {
    if (member.GetBits() > 1) {
        bool present = false;
        if (!ReadDataBit(buffer, present) || !present) return false;
    }
    return member.Read(buffer);
}

uint64_t NetStruct::GetChangeCounter() {
    return g_changeCounter;
}

NetStruct::NetStruct() = default;
NetStruct::~NetStruct() = default;

// The list isn't copied because its pointers refer to the other object's members.
NetStruct::NetStruct(const NetStruct& other)
    : m_history(other.m_history), m_bLocalOwner(other.m_bLocalOwner), m_bReceived(other.m_bReceived),
      m_receivedMembers(other.m_receivedMembers) {}

NetStruct& NetStruct::operator=(const NetStruct& other) {
    if (this != &other) {
        m_history = other.m_history;
        m_bLocalOwner = other.m_bLocalOwner;
        m_bReceived = other.m_bReceived;
        m_receivedMembers = other.m_receivedMembers;
    }
    return *this;
}

// Stores the pointer without owning it, so the member must stay alive while this structure uses
// it. The call order fixes both the stream order and the member's bit in the member masks.
void NetStruct::AddMember(NetStructMember* member) {
    if (!member || m_memberCount >= kMaxMembers) return;
    m_members[m_memberCount++] = member;
}

NetStructMember* NetStruct::GetMember(int index) const {
    return (index >= 0 && index < m_memberCount) ? m_members[index] : nullptr;
}

uint64_t NetStruct::AllMembersMask() const {
    // Three members give 7. A shift by the full 64 bits would be undefined, hence the separate
    // case.
    return m_memberCount >= 64 ? ~uint64_t(0) : ((uint64_t(1) << m_memberCount) - 1);
}

size_t NetStruct::GetHistorySize(int peer) const {
    auto it = m_history.find(peer);
    return it == m_history.end() ? 0 : it->second.size();
}

void NetStruct::SetLocalOwner(bool own) {
    if (!own) {
        m_bLocalOwner = false;
        m_bReceived = false;
        m_receivedMembers = 0;
        return;
    }
    if (m_bLocalOwner) return;
    CNetSession* session = CNetSession::FindInstance();
    const uint32_t ownBit = session ? PeerBitOf(session->GetOwnPeerId()) : 0u;
    for (int i = 0; i < m_memberCount; ++i) {
        m_members[i]->m_ownerMask = ownBit;
        // Marking after the owner mask is set leaves only the own bit as delivered, so the other
        // peers are due the full state.
        m_members[i]->MarkChanged();
    }
    m_bLocalOwner = true;
}

void NetStruct::ResetDelivery(uint32_t peerMask) {
    ++g_changeCounter;
    // The acknowledged bits stay, so IsAcknowledged can still be true while members are pending
    // again.
    for (int i = 0; i < m_memberCount; ++i) m_members[i]->m_sent &= ~peerMask;
}

void NetStruct::ResetDeliveryToAll() {
    ResetDelivery(RelevantPeers());
}

bool NetStruct::HasPendingFor(int peer) {
    // A structure not owned here has nothing to send to a real peer, but a negative peer id still
    // gets it.
    if (!m_bLocalOwner) return peer < 0;
    const uint32_t relevant = RelevantPeers();
    const uint32_t bit = PeerBitOf(peer);
    for (int i = 0; i < m_memberCount; ++i) {
        NetStructMember* m = m_members[i];
        // Drops the bits of peers outside the session's mask, so this query also changes the
        // members it visits.
        m->m_acknowledged &= relevant;
        m->m_sent &= relevant;
        if ((m->m_sent & bit) == 0) return true;
    }
    return peer < 0;
}

// Take members of 8, 1 and 8 bits with only the third unsent. The section bit 1, a presence bit 0,
// the one-bit value, a presence bit 1 and 8 value bits make 12 bits; carried is 6 against a full
// mask of 7, so the result is WRITE_DELTA.
int NetStruct::WriteMembers(bool enabled, NetBitBuffer& buffer, int peer, int sequence) {
    if (!enabled || !HasPendingFor(peer)) {
        buffer.WriteBit(0);
        return WRITE_NOTHING;
    }
    buffer.WriteBit(1);
    const uint32_t bit = PeerBitOf(peer);
    uint64_t carried = 0;
    for (int i = 0; i < m_memberCount && !buffer.HasError(); ++i) {
        NetStructMember* m = m_members[i];
        const bool multiBit = m->GetBits() > 1;
        // One-bit members are written even when already sent, since the reader expects their value
        // without a presence bit.
        if (multiBit && (m->m_sent & bit) != 0) {
            buffer.WriteBit(0);
            continue;
        }
        if (multiBit) buffer.WriteBit(1);
        m->Write(buffer);
        carried |= uint64_t(1) << i;
    }
    if (!buffer.HasError())
        for (int i = 0; i < m_memberCount; ++i) m_members[i]->m_sent |= bit;
    RecordPacket(peer, sequence, carried);
    return carried == AllMembersMask() ? WRITE_FULL : WRITE_DELTA;
}

void NetStruct::RecordPacket(int peer, int sequence, uint64_t mask) {
    std::map<int, tPacketHistory>& records = m_history[peer];
    // The test runs before the insert, so 33 records can stand. The next packet drops them all,
    // goes unrecorded itself and makes everything pending for the whole session, not just this
    // peer. Later acks for the dropped sequences find nothing.
    if (records.size() > kMaxHistory) {
        records.clear();
        ResetDeliveryToAll();
        return;
    }
    tPacketHistory& record = records[sequence];
    record.stamp = g_changeCounter;
    record.mask = mask;
}

int NetStruct::WriteStream(NetBitBuffer& buffer, int peer, int sequence) {
    return WriteMembers(true, buffer, peer, sequence);
}

int NetStruct::WriteStreamIf(bool enabled, NetBitBuffer& buffer, int peer, int sequence) {
    return WriteMembers(enabled, buffer, peer, sequence);
}

void NetStruct::WriteNothing(NetBitBuffer& buffer) {
    buffer.WriteBit(0);
}

// Same layout as WriteMembers with every member carried, but no sent bit or history record
// changes.
int NetStruct::WriteFull(NetBitBuffer& buffer) {
    buffer.WriteBit(1);
    for (int i = 0; i < m_memberCount && !buffer.HasError(); ++i) {
        if (m_members[i]->GetBits() > 1) buffer.WriteBit(1);
        m_members[i]->Write(buffer);
    }
    return buffer.HasError() ? WRITE_NOTHING : WRITE_FULL;
}

// A member cut short by the end of the data ends the section: the members
// before it keep what they read, it and those after it are left alone.
int NetStruct::ReadMembers(bool accept, NetBitBuffer& buffer, int peer) {
    bool present = false;
    if (!ReadDataBit(buffer, present) || !present) return 0;
    if (!accept) {
        for (int i = 0; i < m_memberCount; ++i) {
            const int before = buffer.GetBitsRead();
            m_members[i]->Skip(buffer);
            if (buffer.GetBitsRead() == before && buffer.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN)) break;
        }
        return 0;
    }
    const uint32_t bit = PeerBitOf(peer);
    bool all = true;
    for (int i = 0; i < m_memberCount; ++i) {
        NetStructMember* m = m_members[i];
        bool carried = true;
        if (m->GetBits() > 1 && !ReadDataBit(buffer, carried)) break;
        if (carried && !m->Read(buffer)) break;
        if (!carried) all = false;
        if (carried) m_receivedMembers |= uint64_t(1) << i;
        // Has to follow Read: a changed value calls MarkChanged, which resets both masks. The
        // sender already holds this value, so it need not get it back.
        m->m_acknowledged |= bit;
        m->m_sent |= bit;
        m_bReceived = true;
    }
    return all ? WRITE_FULL : WRITE_DELTA;
}

int NetStruct::ReadStream(NetBitBuffer& buffer, int peer, int sequence) {
    const int result = ReadMembers(true, buffer, peer);
    if (m_bReceived)
        for (int i = 0; i < m_memberCount; ++i) m_members[i]->OnReceived(sequence);
    return result;
}

int NetStruct::ReadStreamIf(bool accept, NetBitBuffer& buffer, int peer, int sequence) {
    return accept ? ReadStream(buffer, peer, sequence) : SkipStream(buffer);
}

int NetStruct::ReadFull(NetBitBuffer& buffer) {
    return ReadMembers(true, buffer, -1);
}

bool NetStruct::SkipSection(NetBitBuffer& buffer) {
    bool present = false;
    if (!ReadDataBit(buffer, present) || !present) return false;
    for (int i = 0; i < m_memberCount; ++i) {
        const int before = buffer.GetBitsRead();
        m_members[i]->Skip(buffer);
        if (buffer.GetBitsRead() == before && buffer.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN)) break;
    }
    return true;
}

int NetStruct::SkipStream(NetBitBuffer& buffer) {
    SkipSection(buffer);
    return 0;
}

bool NetStruct::TakeChanged() {
    bool changed = false;
    for (int i = 0; i < m_memberCount; ++i) {
        changed |= m_members[i]->m_bDirty;
        m_members[i]->m_bDirty = false;
    }
    return changed;
}

// Shares its flags with TakeChanged: whichever runs first clears them for both. Changes in members
// 0 and 2 give 5.
uint32_t NetStruct::TakeChangedMask() {
    uint32_t mask = 0;
    for (int i = 0; i < m_memberCount; ++i) {
        if (m_members[i]->m_bDirty) mask |= 1u << i;
        m_members[i]->m_bDirty = false;
    }
    return mask;
}

bool NetStruct::IsAcknowledged() {
    if (!m_bLocalOwner) return true;
    CNetSession* session = CNetSession::FindInstance();
    const bool host = session && session->IsLocalHost();
    // The host waits for every peer, a client only for the host. Without a session nothing is
    // needed and the answer is true.
    const uint32_t needed = host ? RelevantPeers() : (session ? PeerBitOf(session->GetHostPeerId()) : 0u);
    for (int i = 0; i < m_memberCount; ++i)
        if ((m_members[i]->m_acknowledged & needed) != needed) return false;
    return true;
}

bool NetStruct::IsAcknowledgedBy(int peer) {
    if (!m_bLocalOwner) return true;
    const uint32_t bit = PeerBitOf(peer);
    for (int i = 0; i < m_memberCount; ++i)
        if ((m_members[i]->m_acknowledged & bit) != bit) return false;
    return true;
}

void NetStruct::MarkDeliveredTo(int peer) {
    const uint32_t bit = PeerBitOf(peer);
    for (int i = 0; i < m_memberCount; ++i) {
        m_members[i]->m_acknowledged |= bit;
        m_members[i]->m_sent |= bit;
    }
}

int NetStruct::GetMaxBits() {
    int bits = 1;
    for (int i = 0; i < m_memberCount; ++i) bits += int(m_members[i]->GetBits());
    return bits;
}

int NetStruct::GetMaxBytes() {
    return (GetMaxBits() + 7) / 8;
}

uint64_t NetStruct::OnPacketAcked(int peer, int sequence) {
    auto peerIt = m_history.find(peer);
    if (peerIt == m_history.end()) return 0;
    auto it = peerIt->second.find(sequence);
    if (it == peerIt->second.end()) return 0;
    // Copied because the erase destroys the entry; a second ack for the same sequence then finds
    // nothing and returns 0.
    const tPacketHistory record = it->second;
    peerIt->second.erase(it);
    const uint32_t bit = PeerBitOf(peer);
    uint64_t touched = 0;
    for (int i = 0; i < m_memberCount; ++i) {
        if (!(record.mask & (uint64_t(1) << i))) continue;
        NetStructMember* m = m_members[i];
        // The value changed after this packet was written, so the ack is for an older one.
        if (m->m_stamp >= record.stamp) continue;
        m->m_acknowledged |= bit;
        m->m_sent |= bit;
        touched |= uint64_t(1) << i;
    }
    return touched;
}

uint64_t NetStruct::OnPacketLost(int peer, int sequence) {
    auto peerIt = m_history.find(peer);
    if (peerIt == m_history.end()) return 0;
    auto it = peerIt->second.find(sequence);
    if (it == peerIt->second.end()) return 0;
    const tPacketHistory record = it->second;
    peerIt->second.erase(it);
    const uint32_t bit = PeerBitOf(peer);
    uint64_t touched = 0;
    for (int i = 0; i < m_memberCount; ++i) {
        if (!(record.mask & (uint64_t(1) << i))) continue;
        NetStructMember* m = m_members[i];
        // No resend when the peer already confirmed the value, or when a newer change has replaced
        // what this packet carried.
        if ((m->m_acknowledged & bit) != 0 || m->m_stamp >= record.stamp) continue;
        // The next write to this peer carries the member's current value again.
        m->m_sent &= ~bit;
        touched |= uint64_t(1) << i;
    }
    return touched;
}
