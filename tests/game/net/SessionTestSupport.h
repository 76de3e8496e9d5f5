// Fakes for the session-layer tests: a scriptable session with a room, and
// recording stand-ins for the message and player slot managers.
#pragma once

#include "net/CMessageManager.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/CNetRoom.h"
#include "net/CNetSession.h"
#include "net/NetBitBuffer.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sessiontest {

// Peer id i has bit i (ids 0 to 31).
class TestSession : public CNetSession {
public:
    int ownId = -1;
    int hostId = -1;
    bool connected = true;
    int nextId = 1;
    int leaves = 0;
    std::vector<uint64_t> joinedKeys;
    CNetRoom room;

    int GetTransportKind(int index) override { return (index >= 0 && index < 3) ? NET_KIND_UDP : 0; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return ownId; }
    void SetOwnPeerId(int id) override { ownId = id; }
    int GetHostPeerId() override { return hostId; }
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    int AllocatePeerId() override { return nextId++; }
    bool IsConnected() override { return connected; }
    CNetRoom* GetLobbyState() override { return &room; }
    int LeaveSession() override {
        ++leaves;
        return 0;
    }
    int HostSession(bool, CNetRoom& r) override {
        ownId = hostId = 0;
        room = r;
        return 0;
    }
    int JoinSession(const CNetRoomFilter&) override { return 0; }
    int JoinFoundSession(uint64_t key) override {
        joinedKeys.push_back(key);
        return 0;
    }

    // Own and host ids, started, and a fresh peer mask.
    void Be(int own, int host) {
        ownId = own;
        hostId = host;
        SetStarted(true);
        MarkPeerMaskStale();
    }
};

struct SlotCalls {
    std::vector<std::pair<int, int>> added;
    int resets = 0;
    int updates = 0;
    int currentOwner = -1;
};

class RecordingSlotManager : public CNetPlayerSlotManager {
public:
    static SlotCalls& Calls() {
        static SlotCalls calls;
        return calls;
    }
    explicit RecordingSlotManager(int max) : CNetPlayerSlotManager(max) {}
    void Update() override { ++Calls().updates; }
    int AddPlayer(int peer, int local) override {
        Calls().added.push_back({peer, local});
        return 0;
    }
    void ResetAll() override { ++Calls().resets; }
    int GetCurrentSlotOwner() override { return Calls().currentOwner; }
};

struct MessageCalls {
    std::vector<bool> clears;
    int purges = 0;
    int outboxUpdates = 0;
};

class RecordingMessageManager : public CMessageManager {
public:
    static MessageCalls& Calls() {
        static MessageCalls calls;
        return calls;
    }
    void PurgeInbox() override { ++Calls().purges; }
    void UpdateOutbox() override { ++Calls().outboxUpdates; }
    void Clear(bool full) override { Calls().clears.push_back(full); }
};

inline void InstallRecordingManagers() {
    RecordingSlotManager::Calls() = SlotCalls();
    RecordingMessageManager::Calls() = MessageCalls();
    CNetPlayerSlotManager::SetFactory([](int max) -> CNetPlayerSlotManager* { return new RecordingSlotManager(max); });
    CMessageManager::SetFactory([]() -> CMessageManager* { return new RecordingMessageManager(); });
}

inline void ClearEventSets() {
    CNetSession::GetGameEvents().Clear();
    CNetSession::GetSessionEvents().Clear();
}

// Everything process-wide that a session-layer test may have touched, gone.
inline void TearDownSessionLayer() {
    nettest::TearDownNetStack();
    CNetPlayerSlotManager::Destroy();
    CMessageManager::Destroy();
    CNetPlayerSlotManager::SetFactory(nullptr);
    CMessageManager::SetFactory(nullptr);
    CNetSession::SetFactory(nullptr);
    ClearEventSets();
}

// The 4-byte data of the first event with the id, or -1.
inline int EventData(CEventQueue& queue, int id) {
    int data = -1;
    if (queue.GetData(id, &data, sizeof(data)) != int(sizeof(data))) return -1;
    return data;
}

// Every event with the id taken out, with its data words in order.
inline std::vector<int> TakeAll(CEventQueue& queue, int id) {
    std::vector<int> out;
    while (queue.Find(id, false)) {
        out.push_back(EventData(queue, id));
        queue.Take(id);
    }
    return out;
}

// The written bits of a buffer as '0'/'1' text.
inline std::string Bits(const NetBitBuffer& buffer, int from = 0) {
    std::string out;
    const uint8_t* data = buffer.GetData();
    for (int i = from; i < buffer.GetBitsWritten(); ++i) out += ((data[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

// A buffer holding what another buffer wrote, ready to read.
inline NetBitBuffer Reread(const NetBitBuffer& written) {
    NetBitBuffer out(written.GetCapacity());
    std::vector<uint8_t> bytes(written.GetCapacity());
    const int n = written.CopyOut(bytes.data());
    out.SetData(bytes.data(), n);
    return out;
}

// A test with a fake clock and an installed, started TestSession.
class SessionLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock = new nettest::FakeClock();
        CNetworkClock::SetInstance(m_clock);
        m_session = new TestSession();
        CNetSession::SetInstance(m_session);
        ClearEventSets();
    }
    void TearDown() override { TearDownSessionLayer(); }

    nettest::FakeClock* m_clock = nullptr;
    TestSession* m_session = nullptr;
};

// A session over loopback UDP in Bluetooth mode (no worker thread: the test
// polls), with recording message and slot managers.
class LoopbackSessionTest : public SessionLayerTest {
protected:
    void SetUp() override {
        SessionLayerTest::SetUp();
        CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH); // the test polls the transports itself
        InstallRecordingManagers();
    }
    // Start, then the session-started event as a concrete session posts it, seen by the driver.
    void StartSession(int maxPlayers = 8) {
        ASSERT_EQ(m_session->Start(maxPlayers), 0);
        CNetSession::GetSessionEvents().Post(NET_SESSION_STARTED);
        m_session->Update();
        ASSERT_TRUE(m_session->IsStarted());
    }
    uint16_t OurPort() { return CTransportManager::GetInstance()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP); }
    void Poll() { CTransportManager::GetInstance()->Update(); }
    void Send(nettest::RawUdpPeer& peer, const NetHandshakePacket& p) { peer.SendFrame(OurPort(), NET_CHANNEL_HANDSHAKE, nettest::Encode(p)); }
    bool Expect(nettest::RawUdpPeer& peer, NetHandshakePacket& out, int type, int timeoutMs = nettest::kHangGuardMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<uint8_t> payload;
        while (std::chrono::steady_clock::now() < deadline) {
            Poll();
            if (!peer.ReceiveOn(NET_CHANNEL_HANDSHAKE, payload, 5)) continue;
            if (NetReadHandshake(payload.data(), int(payload.size()), out) && out.type == type) return true;
        }
        return false;
    }
    // The raw peer joins this side (the host, id 0); the id it was given.
    int Join(nettest::RawUdpPeer& peer, uint64_t token) {
        Send(peer, nettest::Packet(NET_HANDSHAKE_REQUEST, -1, 0, token));
        NetHandshakePacket accept;
        if (!Expect(peer, accept, NET_HANDSHAKE_ACCEPT)) return -1;
        Send(peer, nettest::Packet(NET_HANDSHAKE_CONFIRM, accept.other, 0, token));
        const int id = accept.other;
        nettest::WaitFor([&] { return CNetConnectionManager::GetInstance()->IsPeerConnected(id); },
                [&] {
                    Poll();
                    CNetConnectionManager::GetInstance()->Update();
                });
        peer.Drain();
        return id;
    }
};

} // namespace sessiontest
