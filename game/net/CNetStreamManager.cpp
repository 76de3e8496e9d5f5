/*
 * Carries up to eight registered streams in numbered packets, with one sequence per peer, and
 * tells the streams which packets arrived or were lost. OnPacket queues incoming data; ReceiveTick
 * takes it off, collects the acks from the headers and hands the sections to the read handlers.
 * SendTick reports those acks and the timed-out packets, then writes one packet per connected
 * peer, with acks drawn from its PeerState. Just the received queue is guarded by m_mutex; the two
 * ticks share m_peers, m_sendTimes and m_acknowledged without it, so they belong on one thread.
 */
#include "net/CNetStreamManager.h"

#include "net/CNetConnectionManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/NetChannels.h"

#include <atomic>

namespace {

struct StreamEntry {
    bool registered = false;
    CNetStreamManager::WriteHandler write;
    CNetStreamManager::ReadHandler read;
    CNetStreamManager::PacketHandler acknowledged;
    CNetStreamManager::PacketHandler lost;
};

// The table is static rather than part of the manager, so registrations outlive Destroy. An index
// is also the stream's bit in the masks and its place in a packet.
StreamEntry g_streams[CNetStreamManager::kMaxStreams];
std::atomic<CNetStreamManager*> g_streamManager{nullptr};

// Peer 3 with sequence 7 gives 0x00030007. The ticks get the peer back as key >> 16, so an id must
// fit 16 bits to come back whole.
uint32_t PacketKey(int peerId, uint16_t sequence) {
    return (uint32_t(peerId & 0xFFFF) << 16) | sequence;
}

namespace net_stream_manager {

int LocalTime() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock ? clock->GetLocalTime() : 0;
}

int NetworkTime() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock ? clock->GetNetworkTime() : 0;
}

} // namespace net_stream_manager

} // namespace

// Order and widths must match NetReadReliableHeader; they add up to 104 bits, or 13 bytes.
bool NetWriteReliableHeader(NetBitBuffer& buffer, const NetReliableHeader& header) {
    buffer.WriteUInt(header.sequence, 16);
    buffer.WriteUInt(header.ack, 16);
    buffer.WriteUInt(header.ackBits, 32);
    buffer.WriteUInt(header.senderId, 16);
    buffer.WriteUInt(header.receiverId, 16);
    return buffer.WriteUInt(header.streamMask, 8);
}

bool NetReadReliableHeader(NetBitBuffer& buffer, NetReliableHeader& header) {
    if (buffer.GetUnreadBits() < kNetReliableHeaderBits) {
        buffer.SetErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN);
        return false;
    }
    header.sequence = uint16_t(buffer.ReadUInt(16));
    header.ack = uint16_t(buffer.ReadUInt(16));
    header.ackBits = buffer.ReadUInt(32);
    header.senderId = uint16_t(buffer.ReadUInt(16));
    header.receiverId = uint16_t(buffer.ReadUInt(16));
    header.streamMask = uint8_t(buffer.ReadUInt(8));
    return true;
}

// Negative means sequence is newer than last, positive that it is that many steps older. Wrapping
// is part of the arithmetic: last 65535 and sequence 2 give 65533, read as -3, so 2 is three steps
// ahead.
int NetSequenceDelta(uint16_t last, uint16_t sequence) {
    return int(int16_t(uint16_t(last - sequence)));
}

CNetStreamManager* CNetStreamManager::GetInstance() {
    return g_streamManager.load();
}

int CNetStreamManager::Create() {
    if (g_streamManager.load()) return 0;
    CNetStreamManager* manager = new CNetStreamManager();
    g_streamManager.store(manager);
    NetSetKnownPeerHandler(NET_CHANNEL_RELIABLE, 0, [](int peerId, const uint8_t* data, int length) {
        if (CNetStreamManager* streams = CNetStreamManager::GetInstance()) streams->OnPacket(peerId, data, length);
    });
    manager->m_bInitialised = true;
    return 0;
}

void CNetStreamManager::Destroy() {
    CNetStreamManager* manager = g_streamManager.load();
    if (!manager) return;
    NetClearChannel(NET_CHANNEL_RELIABLE);
    {
        // The handler runs under the connection mutex; once it is held, no handler uses the manager.
        CNetMutexLock lock(NetConnectionMutex());
        g_streamManager.store(nullptr);
    }
    delete manager;
}

bool CNetStreamManager::IsActive() {
    CNetStreamManager* manager = g_streamManager.load();
    return manager && manager->m_bInitialised;
}

int CNetStreamManager::RegisterStream(int index, WriteHandler write, ReadHandler read, PacketHandler acknowledged,
                                      PacketHandler lost) {
    // A taken slot keeps its handlers, so replacing them needs UnregisterStream first.
    if (index < 0 || index >= kMaxStreams || g_streams[index].registered) return 0;
    StreamEntry& entry = g_streams[index];
    entry.registered = true;
    entry.write = std::move(write);
    entry.read = std::move(read);
    entry.acknowledged = std::move(acknowledged);
    entry.lost = std::move(lost);
    return 0;
}

void CNetStreamManager::UnregisterStream(int index) {
    if (index >= 0 && index < kMaxStreams) g_streams[index] = StreamEntry();
}

bool CNetStreamManager::IsStreamRegistered(int index) {
    return index >= 0 && index < kMaxStreams && g_streams[index].registered;
}

uint8_t CNetStreamManager::GetLocalStreamMask() {
    uint8_t mask = 0;
    for (int i = 0; i < kMaxStreams; ++i)
        if (g_streams[i].registered) mask |= uint8_t(1u << i);
    return mask;
}

CNetStreamManager::CNetStreamManager() = default;
CNetStreamManager::~CNetStreamManager() = default;

void CNetStreamManager::ForceSend() {
    m_lastSendTime = 0;
    m_bForceSend = true;
}

void CNetStreamManager::OnPacket(int peerId, const uint8_t* data, int length) {
    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    if (!connections || !connections->IsPeerConnected(peerId)) return;
    QueuePacket(peerId, data, length);
}

void CNetStreamManager::QueuePacket(int peerId, const uint8_t* data, int length) {
    if (!data || length <= 0) return;
    Received packet;
    packet.peerId = peerId;
    packet.buffer = std::make_unique<NetBitBuffer>(kReceiveBufferBytes);
    packet.buffer->SetData(data, length);
    CNetMutexLock lock(m_mutex);
    if (m_received.size() >= kMaxQueuedPackets) return;
    m_received.push_back(std::move(packet));
}

size_t CNetStreamManager::GetQueuedCount() {
    CNetMutexLock lock(m_mutex);
    return m_received.size();
}

const CNetStreamManager::PeerState* CNetStreamManager::FindPeerState(int peerId) const {
    auto it = m_peers.find(peerId);
    return it == m_peers.end() ? nullptr : &it->second;
}

CNetStreamManager::PeerState& CNetStreamManager::StateFor(int peerId) {
    auto it = m_peers.find(peerId);
    if (it != m_peers.end()) return it->second;
    PeerState& state = m_peers[peerId];
    // A new state starts with the other round's mark, so the next SendTick that gets past its
    // pacing drops it unless its peer is among the targets.
    state.roundMark = uint8_t(m_roundMark ^ 1u);
    return state;
}

// The queue is taken out under the mutex and worked on without it, so that the
// stream handlers may call into the connection manager (whose mutex the
// receiving thread holds while it queues).
void CNetStreamManager::ReceiveTick() {
    std::list<Received> packets;
    {
        CNetMutexLock lock(m_mutex);
        packets.swap(m_received);
    }
    while (!packets.empty()) {
        // The packet that stopped the tick is dropped; the rest go back in front of anything
        // queued meanwhile, which keeps the order of arrival.
        if (!ProcessPacket(packets.front())) {
            packets.pop_front();
            CNetMutexLock lock(m_mutex);
            m_received.splice(m_received.begin(), packets);
            return;
        }
        packets.pop_front();
    }
}

bool CNetStreamManager::ProcessPacket(Received& packet) {
    NetBitBuffer& buffer = *packet.buffer;
    NetReliableHeader header;
    if (!NetReadReliableHeader(buffer, header)) return true;
    // The header's sender must be the connection the packet came from.
    if (header.senderId != uint16_t(packet.peerId)) return true;
    const int sender = packet.peerId;
    PeerState& state = StateFor(sender);
    // Taken before the receiver and duplicate tests, so the peer's streams become known even from
    // a packet that is then ignored.
    state.streamMask = header.streamMask;

    CNetSession* session = CNetSession::GetInstance();
    const int own = session ? session->GetOwnPeerId() : -1;
    if (own < 0 || header.receiverId != uint16_t(own)) return true;
    const int d = NetSequenceDelta(state.lastReceived, header.sequence);
    // This test has to come before the shift below, which is defined for d from 0 to 31 only.
    if (d >= kReceiveWindow) return true;
    if (d >= 0 && (state.receivedBits & (1u << d))) return true;

    // Bit i acknowledges sequence ack - i: ack 100 with bits 101 binary covers 100 and 98. Later
    // headers repeat the same acks, and erasing the send time makes each count once. The handlers
    // hear of it in SendTick.
    for (int i = 0; i < 32; ++i) {
        if (!(header.ackBits & (1u << i))) continue;
        const uint32_t key = PacketKey(sender, uint16_t(header.ack - i));
        auto it = m_sendTimes.find(key);
        if (it != m_sendTimes.end()) {
            m_sendTimes.erase(it);
            m_acknowledged.push_back(key);
        }
    }

    for (int i = 0; i < kMaxStreams; ++i) {
        if (!buffer.ReadBit()) continue;
        // Sections are read without a length, so with no reader there is no telling where the next
        // one starts. Returning here also leaves the sequence unrecorded.
        if (!g_streams[i].read) return false;
        g_streams[i].read(sender, header.sequence, buffer);
    }

    // Recorded after the sections are read, so an ack means they were handed over. Bit 0 stands
    // for lastReceived and bit n for n steps before it: from lastReceived 10 with bits 1, sequence
    // 13 gives d = -3 and bits 1001 binary, that is 13 and 10.
    if (d < 0) {
        state.lastReceived = header.sequence;
        const int shift = -d;
        state.receivedBits = shift >= 32 ? 0u : (state.receivedBits << shift);
        state.receivedBits |= 1u;
    } else {
        state.receivedBits |= 1u << d;
    }
    state.receivedBits &= 0xFFFFu;
    return true;
}

void CNetStreamManager::SendTick() {
    if (!m_bInitialised) return;

    // Acks and losses are reported ahead of the pacing test, so the handlers hear of them even on
    // ticks when no packet is due.
    std::vector<uint32_t> acknowledged;
    acknowledged.swap(m_acknowledged);
    for (uint32_t key : acknowledged)
        for (const StreamEntry& stream : g_streams)
            if (stream.registered && stream.acknowledged) stream.acknowledged(int(key >> 16), uint16_t(key));

    const int now = net_stream_manager::LocalTime();
    for (auto it = m_sendTimes.begin(); it != m_sendTimes.end();) {
        const int peerId = int(it->first >> 16);
        if (m_peers.find(peerId) == m_peers.end()) {
            m_sendTimes.erase(it);
            break;
        }
        // Ages use local time, which clock corrections don't move. The entry is erased before the
        // handlers run, so an ack arriving later finds nothing and a packet called lost isn't also
        // reported as acknowledged.
        if (now - it->second > kLossMs) {
            const uint32_t key = it->first;
            it = m_sendTimes.erase(it);
            for (const StreamEntry& stream : g_streams)
                if (stream.registered && stream.lost) stream.lost(int(key >> 16), uint16_t(key));
            continue;
        }
        ++it;
    }

    // The network time follows the host's clock: joining another host can set it back, and a last
    // send "in the future" would hold every packet (and so every ack) until the new clock got there.
    const int sinceSend = net_stream_manager::NetworkTime() - m_lastSendTime;
    if (!m_bForceSend && sinceSend >= 0 && sinceSend <= kSendIntervalMs) return;

    CNetConnectionManager* connections = CNetConnectionManager::GetInstance();
    CNetSession* session = CNetSession::GetInstance();
    const std::vector<int> targets = connections ? connections->CollectPeerIds(false) : std::vector<int>();
    const int own = session ? session->GetOwnPeerId() : -1;
    const uint8_t localMask = GetLocalStreamMask();
    bool sentAny = false;

    for (int target : targets) {
        if (!connections->IsPeerConnected(target)) continue;
        PeerState& state = StateFor(target);
        const uint16_t sequence = uint16_t(state.lastSent + 1);
        NetBitBuffer buffer(kSendBufferBytes);
        NetReliableHeader header;
        header.sequence = sequence;
        header.ack = state.lastReceived;
        header.ackBits = state.receivedBits;
        header.senderId = uint16_t(own);
        header.receiverId = uint16_t(target);
        header.streamMask = localMask;
        NetWriteReliableHeader(buffer, header);
        // Each slot takes one flag bit: 1 followed by the section, or 0. A new peer's streamMask
        // is 0 until a header of its arrives, so until then it gets 13 header bytes and eight 0
        // bits, which still carry the acks.
        for (int i = 0; i < kMaxStreams; ++i) {
            const StreamEntry& stream = g_streams[i];
            if (stream.registered && stream.write && (state.streamMask & (1u << i))) {
                buffer.Mark();
                buffer.WriteBit(1);
                const bool wrote = stream.write(target, sequence, buffer);
                // A section that fails or takes the packet past 1400 bytes is undone along with
                // its 1 flag, and a 0 takes its place; a smaller section of a later stream may
                // still fit.
                if (!wrote || buffer.HasError() || buffer.GetBytesUsed() > kMaxPacketBytes) {
                    buffer.Rollback();
                    buffer.WriteBit(0);
                }
            } else {
                buffer.WriteBit(0);
            }
        }
        // The sequence is used up and timed even when the send below fails, so the lost handlers
        // can hear of it after kLossMs.
        state.lastSent = sequence;
        m_sendTimes[PacketKey(target, sequence)] = net_stream_manager::LocalTime();
        const int bytes = buffer.GetBytesUsed();
        if (bytes <= kMaxPacketBytes && connections->SendTo(NET_CHANNEL_RELIABLE, target, buffer.GetData(), bytes) >= 0)
            sentAny = true;
    }

    // Targets get the current mark, states with the other mark are erased, then the mark flips.
    // After a round with mark 0 the survivors hold 0; in the next round, with mark 1, a peer no
    // longer among the targets still holds 0 and goes.
    for (int target : targets) {
        auto it = m_peers.find(target);
        if (it != m_peers.end()) it->second.roundMark = m_roundMark;
    }
    for (auto it = m_peers.begin(); it != m_peers.end();)
        it = it->second.roundMark == m_roundMark ? std::next(it) : m_peers.erase(it);
    m_roundMark ^= 1u;
    m_bForceSend = false;
    if (sentAny) m_lastSendTime = net_stream_manager::NetworkTime();
}
