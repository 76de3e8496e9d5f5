// Session traffic from arbitrary peers: [role][records...], each record
// [kind][peer][length low][length high][payload]. Kind 0 is a stream-0 section
// (room description and peer table), kind 1 a clock sample on channel 1.
// Role bit 0: this side (id 2) is a client of host 1, else the host (id 0);
// bits 1-2: the current player slot's owner (0 none). Peers 1 to 3 are connected.
#include "net/CNetConnection.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetPlayerSlotManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CTransport.h"
#include "net/CTransportManager.h"
#include "net/NetBitBuffer.h"
#include "net/NetChannels.h"

#include <cstddef>
#include <cstdint>

namespace {

// Runs a session as host or client with connected peers and feeds it two kinds of traffic: session
// stream sections read directly, and clock samples dispatched by sender address. After each record
// the clock advances, the peer table is synced, the clock drives the session, and a stream section
// is written and reported lost. The doubles share global instances, so setup order matters:
// session and slots first, then connections, then the clock start and resync.
class FuzzClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return now; }
    uint32_t now = 50000;
};

class FuzzSession : public CNetSession {
public:
    int GetTransportKind(int) override { return NET_KIND_BLUETOOTH_A; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return own; }
    void SetOwnPeerId(int id) override { own = id; }
    int GetHostPeerId() override { return host; }
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    int AllocatePeerId() override { return -1; }
    bool IsConnected() override { return true; }
    CNetRoom* GetLobbyState() override { return &room; }
    int own = 0;
    int host = 0;
    CNetRoom room;
};

// A global because the slot factory is a captureless lambda that passes only the maximum; -1 means
// no owner.
int g_slotOwner = -1;

class FuzzSlots : public CNetPlayerSlotManager {
public:
    explicit FuzzSlots(int max) : CNetPlayerSlotManager(max) {}
    int GetCurrentSlotOwner() override { return g_slotOwner; }
};

class NullTransport : public CTransport {
public:
    explicit NullTransport(uint32_t flags) : CTransport(flags) {}
    int Send(const NetAddress&, const void*, int len) override { return len; }
    void Poll() override {}
    NetAddress GetLocalAddress() override {
        NetAddress a;
        a.MakeId(NET_KIND_BLUETOOTH_A, 1000);
        return a;
    }
    NetAddress GetRemoteAddress() override { return NetAddress(); }
    int GetKind() override { return NET_KIND_BLUETOOTH_A; }
    bool IsConnected() override { return true; }
    bool CanReach(const NetAddress&) override { return true; }
    bool Matches(const NetAddress&) override { return false; }
};

// Connecting and dispatching both use this mapping, so a clock sample from peer 3 arrives from id
// 103, the address its connection was confirmed with. The local address, 1000, lies outside the
// range.
NetAddress PeerAddress(int id) {
    NetAddress a;
    a.MakeId(NET_KIND_BLUETOOTH_A, uint32_t(100 + id));
    return a;
}

// Accepted and confirmed, so connected after one update.
void ConnectPeer(CNetConnectionManager* manager, int id) {
    manager->AcceptFrom(id, PeerAddress(id), uint64_t(id));
    // The lock covers both the lookup and the use of the pointer it returns. A null result means
    // there is no connection for the id, and the confirm is skipped.
    CNetMutexLock lock(NetConnectionMutex());
    if (CNetConnection* connection = manager->FindByPeerId(id)) connection->Confirm(PeerAddress(id));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    auto* clock = new FuzzClock();
    CNetworkClock::SetInstance(clock);
    CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH);
    auto* session = new FuzzSession();
    const bool client = (data[0] & 1) != 0;
    // The client takes id 2 and leaves 1 for its host, while the host keeps 0.
    session->own = client ? 2 : 0;
    session->host = client ? 1 : 0;
    session->SetStarted(true);
    CNetSession::SetInstance(session);
    // A first byte of 5 has bit 0 set and 2 in the next two bits: a client that owns the current
    // slot itself. A value of 0 becomes -1 below, so peer 0 is not chosen as owner.
    g_slotOwner = (data[0] >> 1) & 3;
    if (g_slotOwner == 0) g_slotOwner = -1;
    CNetPlayerSlotManager::SetFactory([](int max) -> CNetPlayerSlotManager* { return new FuzzSlots(max); });
    CNetPlayerSlotManager::Create(4);
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_A, [](uint32_t flags) -> CTransport* {
        return new NullTransport(flags);
    });
    CNetConnectionManager::Create();
    CNetConnectionManager* manager = CNetConnectionManager::GetInstance();
    // A side does not connect to itself: the client, id 2, gets peers 1 and 3, and the host gets
    // all three.
    for (int id = 1; id <= 3; ++id)
        if (id != session->own) ConnectPeer(manager, id);
    // The update completes the connections, so they are up before the clock starts and resyncs.
    manager->Update();
    clock->Start();
    clock->SetNetworkGameActive(true);
    if (!client) session->GetPeerTable().SetLocalOwnerAll(true);
    clock->Resync();

    size_t pos = 1;
    int sequence = 0;
    while (pos + 4 <= size) {
        const int kind = data[pos] & 1;
        // The range 0 to 4 is wider than the connected peers, so records can also come from ids
        // with no connection, such as 4.
        const int peer = data[pos + 1] % 5;
        const size_t length = size_t(data[pos + 2]) | (size_t(data[pos + 3]) << 8);
        pos += 4;
        const size_t take = length < size - pos ? length : size - pos;
        if (kind == 0) {
            NetBitBuffer buffer(4088);
            buffer.SetData(data + pos, int(take));
            // Reads and writes draw on one counter, so a stream record followed by its write uses
            // two numbers, while a clock record uses one.
            session->ReadStream(peer, ++sequence, buffer);
        } else {
            NetDispatchFrame(NET_CHANNEL_CLOCK, PeerAddress(peer), data + pos, int(take));
        }
        pos += take;
        clock->now += 30;
        session->SyncPeerTable();
        clock->DriveSession(*session);
        NetBitBuffer out(2048);
        // With the ids set at the start, both roles write to peer 1: the host picks it directly
        // and the client has it as host. That matches the peer named in the loss report below,
        // which carries the same sequence number.
        session->WriteStream(session->host == session->own ? 1 : session->host, ++sequence, out);
        session->OnPacketLost(1, sequence);
        // Makes the next record work from a freshly computed peer mask instead of one kept from
        // before.
        session->MarkPeerMaskStale();
    }
    clock->GetNetworkTime();

    CNetSession::DestroyInstance();
    CNetPlayerSlotManager::SetFactory(nullptr);
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_A, nullptr);
    // The event queues are static and outlive the session, so they are emptied to keep one input's
    // events out of the next run.
    CNetSession::GetGameEvents().Clear();
    CNetSession::GetSessionEvents().Clear();
    CNetSession::SetMode(NET_SESSION_MODE_NONE);
    CNetworkClock::SetInstance(nullptr);
    return 0;
}
