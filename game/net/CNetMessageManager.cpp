/*
 * Carries messages between peers over one stream of the packet channel. Queue puts a message in
 * the outbox, WriteStream copies what a peer still lacks into its next packet and notes which
 * messages went into it, and SettlePacket uses that note when the packet is acknowledged or lost.
 * Incoming messages pass through ReadStream to HandleReceived, which drops duplicates, fills the
 * inbox and lets the host queue a relay copy. UpdateOutbox and PurgeInbox delete what is finished.
 * Both lists own their messages, and where the outbox lock is combined with another, the outbox
 * lock is taken first.
 */
#include "net/CNetMessageManager.h"

#include "net/CMessage.h"
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/NetBitBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Packets awaiting acknowledgement beyond this many are forgotten, oldest first.
constexpr size_t kMaxPacketRecords = 4096;
constexpr int kPacketBits = 8 * (CNetStreamManager::kMaxPacketBytes - 1);

namespace net_message_manager {
CNetSession* Session() { return CNetSession::FindInstance(); }

int OwnId() {
    CNetSession* s = Session();
    return s ? s->GetOwnPeerId() : -1;
}
} // namespace net_message_manager

int HostId() {
    CNetSession* s = net_message_manager::Session();
    return s ? s->GetHostPeerId() : -1;
}

// The only place where single messages leave a list. Other code just sets m_bDone, so list
// iterators elsewhere stay valid.
void DeleteDone(std::list<CMessage*>& list) {
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->m_bDone) {
            delete *it;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void DeleteAll(std::list<CMessage*>& list) {
    for (CMessage* m : list) delete m;
    list.clear();
}

} // namespace

void CNetMessageManager::Install() {
    CMessageManager::SetFactory([]() -> CMessageManager* { return new CNetMessageManager(); });
}

CNetMessageManager::CNetMessageManager() {
    // Remembered because the destructor must give back only a stream that this object registered
    // itself.
    m_bOwnsStream = !CNetStreamManager::IsStreamRegistered(kStream);
    if (m_bOwnsStream)
        CNetStreamManager::RegisterStreamOf(kStream, this);
    Clear(true);
}

CNetMessageManager::~CNetMessageManager() {
    if (m_bOwnsStream) CNetStreamManager::UnregisterStream(kStream);
    Clear(true);
}

void CNetMessageManager::Queue(CMessage* message) {
    if (!message) return;
    // A local-only message never enters the outbox: HandleReceived puts a clone in the inbox and
    // deletes the original, so the caller must not use the pointer afterwards.
    if (message->m_bLocalOnly) {
        HandleReceived(message, false);
        return;
    }
    {
        CNetMutexLock lock(m_outboxMutex);
        // The sender counts as served from the start, so the message does not wait for an
        // acknowledgement from its own peer.
        message->SetAckedBy(net_message_manager::OwnId());
        m_outbox.push_back(message);
        // Lower numbers go first. std::list::sort is stable, so messages of equal priority keep
        // the order in which they were queued.
        m_outbox.sort([](const CMessage* a, const CMessage* b) { return a->m_priority < b->m_priority; });
    }
    if (message->m_bUrgent)
        if (CNetStreamManager* channel = CNetStreamManager::GetInstance()) channel->ForceSend();
}

void CNetMessageManager::Broadcast(CMessage* message) {
    if (!message) return;
    message->SetDestination(0xFFFFFFFFu);
    Queue(message);
}

void CNetMessageManager::SendTo(CMessage* message, int peerId) {
    if (!message) return;
    if (peerId == net_message_manager::OwnId()) {
        // A message to oneself skips the outbox and goes into the inbox as it is, without a clone.
        PutInInbox(message);
        return;
    }
    CNetSession* s = net_message_manager::Session();
    message->SetDestination(s ? s->PeerBit(peerId) : 0u);
    Queue(message);
}

// Returns the oldest unfinished message of the type, or null. The inbox still owns it, and
// PurgeInbox deletes it once it is done or expired, so the pointer must not be kept beyond that.
CMessage* CNetMessageManager::FindMessage(const char* typeName) {
    const int typeId = CMessage::FindMessageType(typeName);
    if (typeId < 0) return nullptr;
    CNetMutexLock lock(m_inboxMutex);
    for (CMessage* m : m_inbox)
        if (m->m_typeId == typeId && !m->m_bDone) return m;
    return nullptr;
}

void CNetMessageManager::PurgeInbox() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    const int count = clock ? clock->GetUpdateCount() : 0;
    CNetMutexLock lock(m_inboxMutex);
    for (CMessage* m : m_inbox)
        if (m->IsExpired(count)) m->m_bDone = true;
    DeleteDone(m_inbox);
}

void CNetMessageManager::UpdateOutbox() {
    const bool host = CNetSession::IsHost();
    const int own = net_message_manager::OwnId();
    CNetMutexLock lock(m_outboxMutex);
    for (CMessage* m : m_outbox) {
        // The host's own messages reach its inbox here and not through the wire. Recording the
        // sequence first makes this happen once, although a reliable message stays in the outbox
        // over many passes.
        if (host && m->IsFromHost() && m->IsAddressedTo(own) && !WasReceived(m->m_sender, m->m_sequence)) {
            RecordReceived(m->m_sender, m->m_sequence);
            if (CMessage* copy = m->Clone()) PutInInbox(copy);
            m->SetAckedBy(own);
        }
        // An unreliable message goes at the first pass, sent or not, so it can only be in packets
        // written between Queue and that pass.
        if (!m->m_bReliable || m->IsFullyAcked()) m->m_bDone = true;
    }
    DeleteDone(m_outbox);
}

void CNetMessageManager::Clear(bool full) {
    {
        CNetMutexLock lock(m_outboxMutex);
        DeleteAll(m_outbox);
    }
    {
        CNetMutexLock lock(m_inboxMutex);
        DeleteAll(m_inbox);
    }
    CNetMutexLock packets(m_packetMutex);
    CNetMutexLock received(m_receiveMutex);
    m_packets.clear();
    // A partial clear keeps the sender records, so late repeats of messages already handled are
    // still recognised.
    if (full) {
        m_senders.clear();
        CMessage::ResetSequenceCounter();
    }
}

// The section is a 1 bit, then a 1 bit before each message and a closing 0; an empty outbox writes
// a single 0. The result is true whenever the outbox holds something, even if no message was due
// for this peer.
bool CNetMessageManager::WriteStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    CNetMutexLock lock(m_outboxMutex);
    if (m_outbox.empty()) {
        buffer.WriteBit(0);
        return false;
    }
    buffer.WriteBit(1);
    CNetSession* s = net_message_manager::Session();
    const bool host = CNetSession::IsHost();
    const uint32_t bit = s ? s->PeerBit(peerId) : 0u;
    std::vector<MessageId> written;
    for (CMessage* m : m_outbox) {
        // A message already in a packet on its way to this peer waits until that packet is
        // settled.
        if (m->m_bDone || bit == 0 || (m->m_ackedMask & bit) || (m->m_inFlightMask & bit)) continue;
        // Sessions are star-shaped: a non-host hands every message to the host.
        const bool addressee = host ? (m->m_destination & bit) != 0 : peerId == HostId();
        if (!addressee) continue;
        // The reliable channel drops a section that takes its packet past the packet limit;
        // one byte stays free for the remaining streams' bits.
        const int room = std::min(buffer.GetFreeBits(), kPacketBits - buffer.GetBitsWritten());
        // Counts the bit before the message and the closing 0 as well: 10 bytes of payload need 90
        // bits plus 8 for each header byte.
        const int need = 1 + 8 + 8 * (CMessage::kHeaderBytes + m->GetPayloadSize()) + 1;
        // Skips this message but goes on, so a smaller one further back can still use the room.
        // The skipped one stays in the outbox for a later packet.
        if (room < need) continue;
        buffer.WriteBit(1);
        m->Serialize(buffer);
        written.push_back({m->m_sender, m->m_sequence});
        // Priority 0 is never marked as in flight, so such a message is repeated in every packet
        // to the peer that has room until it is acknowledged or removed.
        if (m->m_priority != 0) m->SetInFlight(peerId, true);
    }
    buffer.WriteBit(0);
    if (!written.empty()) {
        CNetMutexLock packets(m_packetMutex);
        m_packets[{peerId, sequence}] = std::move(written);
        while (m_packets.size() > kMaxPacketRecords) m_packets.erase(m_packets.begin());
    }
    return true;
}

void CNetMessageManager::ReadStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    (void)sequence;
    if (!buffer.ReadBit()) return;
    // Star shape: the host takes from each peer only what that peer sent itself; the
    // others take only what comes from the host.
    const bool host = CNetSession::IsHost();
    while (buffer.ReadBit()) {
        CMessage* message = CMessage::Deserialize(buffer);
        // Without a readable message the start of the next one is unknown, so the rest of the
        // section is given up. Messages handled before it stay.
        if (!message) return;
        const bool trusted = host ? message->m_sender == peerId : peerId == HostId();
        if (!trusted || message->IsLocalOnly()) {
            delete message;
            continue;
        }
        HandleReceived(message, true);
    }
}

void CNetMessageManager::HandleReceived(CMessage* message, bool fromWire) {
    const int own = net_message_manager::OwnId();
    bool fresh = true;
    {
        // Check and record happen under one lock, so two threads cannot both find the same message
        // fresh. The helpers lock the same mutex again, which works because CNetMutex is
        // recursive.
        CNetMutexLock lock(m_receiveMutex);
        if (fromWire) {
            fresh = !WasReceived(message->m_sender, message->m_sequence);
            if (fresh) RecordReceived(message->m_sender, message->m_sequence);
        }
    }
    if (!fresh) {
        delete message;
        return;
    }
    if (!fromWire || message->IsAddressedTo(own))
        if (CMessage* copy = message->Clone()) PutInInbox(copy);
    if (fromWire && CNetSession::IsHost() && message->NeedsRelay())
        if (CMessage* relay = message->Clone()) Queue(relay);
    delete message;
}

bool CNetMessageManager::WasReceived(int32_t sender, int32_t sequence) {
    CNetMutexLock lock(m_receiveMutex);
    auto it = m_senders.find(sender);
    if (it == m_senders.end()) return false;
    // Widened to 64 bits so that the difference of two 32-bit numbers cannot overflow.
    const int64_t below = int64_t(it->second.highest) - int64_t(sequence);
    if (below >= kDuplicateWindow) return true;
    return it->second.seen.count(sequence) != 0;
}

void CNetMessageManager::RecordReceived(int32_t sender, int32_t sequence) {
    CNetMutexLock lock(m_receiveMutex);
    auto found = m_senders.find(sender);
    if (found == m_senders.end()) {
        SenderRecord& record = m_senders[sender];
        record.highest = sequence;
        record.seen.insert(sequence);
        return;
    }
    SenderRecord& record = found->second;
    record.seen.insert(sequence);
    if (sequence > record.highest) {
        record.highest = sequence;
        // Keeps the set small and in step with WasReceived: with a highest of 5000 the floor is
        // 904, so 904 and below are erased and count as received by distance, while 905 is still
        // looked up.
        const int64_t floor = int64_t(sequence) - kDuplicateWindow;
        while (!record.seen.empty() && int64_t(*record.seen.begin()) <= floor) record.seen.erase(record.seen.begin());
    }
}

void CNetMessageManager::PutInInbox(CMessage* message) {
    CNetMutexLock lock(m_inboxMutex);
    m_inbox.push_back(message);
}

void CNetMessageManager::SettlePacket(int peerId, uint16_t sequence, bool acked) {
    std::vector<MessageId> ids;
    {
        CNetMutexLock lock(m_packetMutex);
        auto it = m_packets.find({peerId, sequence});
        if (it == m_packets.end()) return;
        ids = std::move(it->second);
        m_packets.erase(it);
    }
    // Taken only after the packet lock is released. WriteStream locks the outbox first and the
    // packets second, so holding both here in the other order could deadlock.
    CNetMutexLock lock(m_outboxMutex);
    // Messages that have left the outbox meanwhile are simply not found. A loss clears the
    // in-flight mark, which lets the next WriteStream send the message again.
    for (CMessage* m : m_outbox) {
        if (std::find(ids.begin(), ids.end(), MessageId{m->m_sender, m->m_sequence}) == ids.end()) continue;
        if (acked)
            m->SetAckedBy(peerId);
        else
            m->SetInFlight(peerId, false);
    }
}

void CNetMessageManager::OnPacketAcked(int peerId, uint16_t sequence) { SettlePacket(peerId, sequence, true); }

void CNetMessageManager::OnPacketLost(int peerId, uint16_t sequence) { SettlePacket(peerId, sequence, false); }

size_t CNetMessageManager::GetOutboxCount() {
    CNetMutexLock lock(m_outboxMutex);
    return m_outbox.size();
}

size_t CNetMessageManager::GetInboxCount() {
    CNetMutexLock lock(m_inboxMutex);
    return m_inbox.size();
}

size_t CNetMessageManager::GetPacketRecordCount() {
    CNetMutexLock lock(m_packetMutex);
    return m_packets.size();
}
