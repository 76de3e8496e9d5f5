// Connection handshakes from arbitrary senders: records of [length][sender id][payload]
// are dispatched on channel 5 in order, with connection updates in between.
#include "net/CNetConnectionManager.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CTransport.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetHandshake.h"

#include <cstddef>
#include <cstdint>

namespace {

// Plays one side of the connection handshake against scripted senders. The first byte sets the
// role, then each record is dispatched as a handshake frame, the clock moves on, and the
// connection manager updates and sends heartbeats. The session, clock and transport are
// stand-alone doubles that the manager reaches through global instances and a factory, so they are
// installed before it is created and removed after it is destroyed.
class FuzzClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return now; }
    uint32_t now = 50000;
};

class FuzzSession : public CNetSession {
public:
    int GetTransportKind(int) override { return NET_KIND_BLUETOOTH_A; }
    bool IsGameStarted() override { return gameStarted; }
    int GetOwnPeerId() override { return own; }
    void SetOwnPeerId(int id) override { own = id; }
    int GetHostPeerId() override { return host; }
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    // Ids run from 1 to 31 and then -1, which keeps them inside the 32 bits of PeerBit; 0 is the
    // host's own id.
    int AllocatePeerId() override { return next < 32 ? next++ : -1; }
    int own = 0;
    int host = 0;
    int next = 1;
    bool gameStarted = false;
};

// Sends nowhere; reaches every address of its kind.
class NullTransport : public CTransport {
public:
    explicit NullTransport(uint32_t flags) : CTransport(flags) {}
    // Reporting the full length makes each send look successful, though nothing leaves the
    // process.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    auto* clock = new FuzzClock();
    CNetworkClock::SetInstance(clock);
    CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH);
    auto* session = new FuzzSession();
    session->SetStarted(true);
    // The first byte chooses this side's role: host, joiner, or host with the game started.
    session->own = data[0] % 3 == 1 ? -1 : 0;
    // A first byte of 4 leaves remainder 1: a joiner with own id -1 and host 5. A byte of 5 leaves
    // 2: host 0 with the game started.
    session->host = data[0] % 3 == 1 ? 5 : 0;
    session->gameStarted = data[0] % 3 == 2;
    CNetSession::SetInstance(session);
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_A, [](uint32_t flags) -> CTransport* {
        return new NullTransport(flags);
    });
    CNetConnectionManager::Create();
    CNetConnectionManager* manager = CNetConnectionManager::GetInstance();
    // The joiner must open its connection first, so that later records from id 5 can act as the
    // host's replies.
    if (data[0] % 3 == 1) {
        NetAddress host;
        host.MakeId(NET_KIND_BLUETOOTH_A, 5);
        manager->ConnectTo(5, host);
    }

    size_t pos = 1;
    while (pos + 2 <= size) {
        const size_t length = data[pos];
        NetAddress from;
        // Eight sender ids are enough for repeats and include 5, the address the joiner connects
        // to: a byte of 13 gives 5.
        from.MakeId(NET_KIND_BLUETOOTH_A, data[pos + 1] % 8);
        pos += 2;
        const size_t take = length < size - pos ? length : size - pos;
        NetDispatchFrame(NET_CHANNEL_HANDSHAKE, from, data + pos, int(take));
        pos += take;
        // The declared length, not the bytes taken, sets the time step, so the input controls the
        // gaps between updates: 0 moves the clock by 70 and 255 by 10270.
        clock->now += 70 + uint32_t(length) * 40;
        manager->Update();
        manager->SendHeartbeats();
    }
    manager->CountConnections();
    manager->CollectPeerIds(true);

    // Teardown is the reverse of setup, so the manager goes while the session and clock it was
    // created with are still installed.
    CNetConnectionManager::Destroy();
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_A, nullptr);
    CNetSession::DestroyInstance();
    CNetSession::SetMode(NET_SESSION_MODE_NONE);
    CNetworkClock::SetInstance(nullptr);
    return 0;
}
