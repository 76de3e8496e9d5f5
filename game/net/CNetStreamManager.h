// The reliable channel on channel 6: numbered packets per peer with
// acknowledgement bits, carrying the sections of up to eight registered streams.
#pragma once

#include "net/CNetMutex.h"
#include "net/NetBitBuffer.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

struct NetReliableHeader {
    uint16_t sequence = 0;
    uint16_t ack = 0;
    uint32_t ackBits = 0;
    uint16_t senderId = 0;
    uint16_t receiverId = 0;
    uint8_t streamMask = 0;
};

constexpr int kNetReliableHeaderBits = 104;

bool NetWriteReliableHeader(NetBitBuffer& buffer, const NetReliableHeader& header);
// False when the buffer holds less than a whole header.
bool NetReadReliableHeader(NetBitBuffer& buffer, NetReliableHeader& header);

// The difference last - sequence in 16-bit sequence space, as a signed value.
int NetSequenceDelta(uint16_t last, uint16_t sequence);

class CNetStreamManager {
public:
    static constexpr int kMaxStreams = 8;
    static constexpr int kMaxPacketBytes = 1400;
    static constexpr int kReceiveBufferBytes = 4088;
    static constexpr int kSendBufferBytes = 2048;
    static constexpr int kSendIntervalMs = 62;
    static constexpr int kLossMs = 1000;
    static constexpr int kReceiveWindow = 32;
    // Received packets waiting for the next tick beyond this many are dropped.
    static constexpr size_t kMaxQueuedPackets = 512;

    using WriteHandler = std::function<bool(int peerId, uint16_t sequence, NetBitBuffer& buffer)>;
    using ReadHandler = std::function<void(int peerId, uint16_t sequence, NetBitBuffer& buffer)>;
    using PacketHandler = std::function<void(int peerId, uint16_t sequence)>;

    struct PeerState {
        uint16_t lastSent = 0;
        uint16_t lastReceived = 0;
        uint32_t receivedBits = 0;
        uint8_t streamMask = 0;
        uint8_t roundMark = 0;
    };

    static CNetStreamManager* GetInstance();
    static int Create();
    static void Destroy();
    static bool IsActive();

    static int RegisterStream(int index, WriteHandler write, ReadHandler read, PacketHandler acknowledged,
                              PacketHandler lost);
    // Registers an object's WriteStream, ReadStream, OnPacketAcked and OnPacketLost.
    template <class T> static int RegisterStreamOf(int index, T* owner) {
        return RegisterStream(
            index, [owner](int peer, uint16_t seq, NetBitBuffer& b) { return owner->WriteStream(peer, seq, b); },
            [owner](int peer, uint16_t seq, NetBitBuffer& b) { owner->ReadStream(peer, seq, b); },
            [owner](int peer, uint16_t seq) { owner->OnPacketAcked(peer, seq); },
            [owner](int peer, uint16_t seq) { owner->OnPacketLost(peer, seq); });
    }
    static void UnregisterStream(int index);
    static bool IsStreamRegistered(int index);
    static uint8_t GetLocalStreamMask();

    CNetStreamManager();
    ~CNetStreamManager();
    CNetStreamManager(const CNetStreamManager&) = delete;
    CNetStreamManager& operator=(const CNetStreamManager&) = delete;

    void ReceiveTick();
    void SendTick();
    void ForceSend();

    // The channel-6 handler: queues a packet of a connected peer.
    void OnPacket(int peerId, const uint8_t* data, int length);
    // Queues a packet as received from the peer, without the connection test.
    void QueuePacket(int peerId, const uint8_t* data, int length);

    const PeerState* FindPeerState(int peerId) const;
    size_t GetQueuedCount();
    size_t GetPendingCount() const { return m_sendTimes.size(); }

private:
    struct Received {
        int peerId;
        std::unique_ptr<NetBitBuffer> buffer;
    };

    // False when the tick has to stop at this packet.
    bool ProcessPacket(Received& packet);
    PeerState& StateFor(int peerId);

    CNetMutex m_mutex;
    std::list<Received> m_received;
    int m_lastSendTime = 0;
    bool m_bForceSend = false;
    std::map<int, PeerState> m_peers;
    std::map<uint32_t, int> m_sendTimes;
    std::vector<uint32_t> m_acknowledged;
    uint8_t m_roundMark = 0;
    bool m_bInitialised = false;
};
