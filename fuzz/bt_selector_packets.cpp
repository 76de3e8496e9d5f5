// Packets from a connected Bluetooth peer, as the session delivers them, through the selector
// queues and both transports' frame readers. The input is a list of packets, each a 16-bit
// little-endian length and its bytes.
#include "net/CBluetoothController.h"
#include "net/CBluetoothTransport.h"
#include "net/NetChannels.h"

#include "platform/peer/PeerBroker.h"
#include "platform/peer/PeerClient.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

namespace peer = platform::peer;

volatile uint32_t g_sum = 0;

class Accepting : public peer::PeerListener {
public:
    peer::PeerClient client;
    void OnConnectionRequest(uint32_t id, const std::string&) override { client.Accept(id); }
};

struct World {
    peer::PeerBroker broker;
    Accepting host;
    CBluetoothTransportA* a = nullptr;
    CBluetoothTransportB* b = nullptr;
    uint32_t hostId = 0;
};

World* Setup() {
    auto* w = new World;
    peer::BrokerOptions o;
    o.port = 0;
    if (!w->broker.Start(o)) std::abort();
    CBluetoothController::SetBroker("127.0.0.1", w->broker.Port());
    peer::PeerSessionOptions s;
    s.port = w->broker.Port();
    s.mode = peer::kModeServer;
    s.sessionId = "KorvalisBT";
    s.displayName = "Host|m=1|";
    if (!w->host.client.Open(s, &w->host) || !w->host.client.SetAvailable(true)) std::abort();
    w->hostId = w->host.client.OwnId();
    for (int c = 0; c < kNetChannelCount; ++c)
        NetSetUnknownSenderHandler(c, 0, [](const NetAddress&, const uint8_t* d, int n) {
            for (int i = 0; i < n; ++i) g_sum = g_sum + d[i];
        });
    w->a = new CBluetoothTransportA(CTransport::FLAG_PUBLISHED);
    w->b = new CBluetoothTransportB(0);
    CBluetoothController* bt = CBluetoothController::GetInstance();
    bt->SetMode(CBluetoothController::MODE_JOIN);
    bt->ConnectToPeer(w->hostId);
    for (int i = 0; i < 500 && !bt->IsConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!bt->IsConnected()) std::abort();
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = Setup();
    CBluetoothController* bt = CBluetoothController::GetInstance();
    size_t at = 0;
    while (at + 2 <= size) {
        size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        if (n > size - at) n = size - at;
        bt->OnData(world->hostId, data + at, n);
        at += n;
    }
    // a poll stops at an empty packet; the next poll goes on after it
    for (int i = 0; i < 600; ++i) {
        world->a->Poll();
        world->b->Poll();
    }
    // everything was taken
    char buf[8];
    if (bt->Receive(world->hostId, buf, sizeof buf, 0) != 0 || bt->Receive(world->hostId, buf, sizeof buf, 1) != 0)
        std::abort();
    return 0;
}
