// The Bluetooth transports over the process's Bluetooth session and an in-process peer broker;
// the other side is a raw peer client that speaks the one-byte selector packets.
#include "net/CBluetoothController.h"
#include "net/CBluetoothTransport.h"
#include "net/NetChannels.h"
#include "net/TransportFrame.h"

#include "platform/peer/PeerBroker.h"
#include "platform/peer/PeerClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peer = platform::peer;

namespace {

constexpr int kTestChannel = NET_CHANNEL_ONLINE; // nothing else listens in these tests

bool BtTransportWait(const std::function<bool()>& done, int ms = 3000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

class BtServerPeer : public peer::PeerListener {
public:
    // The reader thread reports into the members below: it stops before they go.
    ~BtServerPeer() override { client.Close(); }
    peer::PeerClient client;
    std::mutex mutex;
    std::vector<std::string> packets;
    void OnConnectionRequest(uint32_t id, const std::string&) override { client.Accept(id); }
    void OnData(uint32_t, const uint8_t* data, size_t n) override {
        std::lock_guard<std::mutex> lock(mutex);
        packets.emplace_back(reinterpret_cast<const char*>(data), n);
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return packets.size();
    }
    // A transport frame on the channel behind the selector byte.
    void SendFrame(uint8_t selector, const std::string& payload) {
        uint8_t frame[kNetFrameMaxSize + 1];
        frame[0] = selector;
        int n = NetWriteFrame(frame + 1, kNetFrameMaxSize, kTestChannel, payload.data(), int(payload.size()));
        ASSERT_GT(n, 0);
        ASSERT_TRUE(client.Send({}, frame, size_t(n) + 1));
    }
};

struct Received {
    NetAddress from;
    std::string payload;
};

class BluetoothTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        peer::BrokerOptions o;
        o.port = 0;
        o.allowControl = true;
        ASSERT_TRUE(broker.Start(o));
        CBluetoothController::SetBroker("127.0.0.1", broker.Port());
        BluetoothEventQueue().Clear();
        NetSetUnknownSenderHandler(kTestChannel, 0, [this](const NetAddress& from, const uint8_t* d, int n) {
            received.push_back({from, std::string(reinterpret_cast<const char*>(d), size_t(n))});
        });
        peer::PeerSessionOptions s;
        s.port = broker.Port();
        s.mode = peer::kModeServer;
        s.sessionId = "KorvalisBT";
        s.displayName = "Host|m=1|";
        ASSERT_TRUE(server.client.Open(s, &server));
        ASSERT_TRUE(server.client.SetAvailable(true));
    }
    void TearDown() override {
        NetClearChannel(kTestChannel);
        CBluetoothController::DestroyInstance();
        CBluetoothController::SetBroker("127.0.0.1", 47810);
        BluetoothEventQueue().Clear();
    }

    peer::PeerBroker broker;
    BtServerPeer server;
    std::vector<Received> received;
};

} // namespace

TEST_F(BluetoothTransportTest, FramesTravelOnTheSelectorOfEachTransport) {
    CBluetoothTransportA a(CTransport::FLAG_PUBLISHED);
    CBluetoothTransportB b(0);
    EXPECT_EQ(a.GetKind(), NET_KIND_BLUETOOTH_A);
    EXPECT_EQ(b.GetKind(), NET_KIND_BLUETOOTH_B);
    EXPECT_EQ(a.GetSocket().Selector(), 0);
    EXPECT_EQ(b.GetSocket().Selector(), 1);
    CBluetoothController* bt = CBluetoothController::GetInstance();
    bt->SetMode(CBluetoothController::MODE_JOIN);
    ASSERT_TRUE(bt->IsCreated());
    NetAddress host;
    host.MakeId(NET_KIND_BLUETOOTH_A, server.client.OwnId());
    // not connected: nothing to send or poll, nothing reachable
    uint8_t frame[64];
    int n = NetWriteFrame(frame, sizeof frame, kTestChannel, "hi", 2);
    EXPECT_EQ(a.Send(host, frame, n), -1);
    EXPECT_FALSE(a.CanReach(host));
    ASSERT_TRUE(BtTransportWait([&] { return !server.client.OwnId() || bt->DisplayNameForPeer(server.client.OwnId()) != ""; }));
    EXPECT_EQ(a.Connect(host), 1);
    ASSERT_TRUE(BtTransportWait([&] { return a.IsConnected(); }));
    EXPECT_TRUE(a.CanReach(host));
    EXPECT_EQ(a.Connect(host), 0); // reachable already
    EXPECT_EQ(a.GetRemoteAddress().GetId(NET_KIND_BLUETOOTH_A), server.client.OwnId());
    EXPECT_EQ(a.GetLocalAddress().GetId(NET_KIND_BLUETOOTH_A), bt->OwnPeerId());

    NetAddress all;
    all.MakeId(NET_KIND_BLUETOOTH_B, NetAddress::kAllPeers);
    struct Reach {
        const char* what;
        CBluetoothTransport* t;
        NetAddress address;
        bool expect;
    } reach[] = {
        {"A, all peers of kind 4 only", &a, all, false},
        {"B, all peers of kind 4", &b, all, true},
        {"B, the host as kind 3", &b, host, false},
    };
    for (const Reach& r : reach) EXPECT_EQ(r.t->CanReach(r.address), r.expect) << r.what;

    server.SendFrame(0, "for A");
    server.SendFrame(1, "for B");
    server.SendFrame(0, std::string()); // an empty frame payload still is a frame
    ASSERT_TRUE(BtTransportWait([&] {
        a.Poll();
        b.Poll();
        return received.size() == 3;
    }));
    EXPECT_EQ(received[0].payload, "for A");
    EXPECT_TRUE(received[0].from.HasKind(NET_KIND_BLUETOOTH_A));
    EXPECT_EQ(received[0].from.GetId(NET_KIND_BLUETOOTH_A), server.client.OwnId());
    EXPECT_EQ(received[1].payload, "");
    EXPECT_EQ(received[2].payload, "for B");
    EXPECT_TRUE(received[2].from.HasKind(NET_KIND_BLUETOOTH_B));

    ASSERT_GT(a.Send(host, frame, n) + 1, 0);
    ASSERT_GT(b.Send(all, frame, n) + 1, 0);
    ASSERT_TRUE(BtTransportWait([&] { return server.Count() == 2; }));
    EXPECT_EQ(server.packets[0][0], '\0');
    EXPECT_EQ(server.packets[1][0], '\1');
    EXPECT_EQ(server.packets[0].substr(1), std::string(reinterpret_cast<char*>(frame), size_t(n)));

    // closed: -1 and unreachable, and closing twice is refused
    EXPECT_EQ(b.Close(), 0);
    EXPECT_EQ(b.Close(), -1);
    EXPECT_EQ(b.Send(all, frame, n), -1);
    EXPECT_EQ(b.Connect(all), -1);
    EXPECT_FALSE(b.CanReach(all));
}

TEST_F(BluetoothTransportTest, WithTwoPeersConnectedNothingIsReceived) {
    CBluetoothTransportA a(CTransport::FLAG_PUBLISHED);
    CBluetoothController* bt = CBluetoothController::GetInstance();
    SetBluetoothDisplayName("|m=1|");
    bt->SetMode(CBluetoothController::MODE_HOST);
    ASSERT_TRUE(bt->IsCreated());
    server.client.Close();
    std::vector<std::unique_ptr<BtServerPeer>> joiners;
    for (int i = 0; i < 2; ++i) {
        auto j = std::make_unique<BtServerPeer>();
        peer::PeerSessionOptions s;
        s.port = broker.Port();
        s.mode = peer::kModeClient;
        s.sessionId = "KorvalisBT";
        ASSERT_TRUE(j->client.Open(s, j.get()));
        ASSERT_EQ(bt->StartAdvertising(), 1);
        ASSERT_TRUE(BtTransportWait([&] { return j->client.StateOf(bt->OwnPeerId()) == peer::kPeerAvailable; }));
        ASSERT_TRUE(j->client.Connect(bt->OwnPeerId(), 5000));
        ASSERT_TRUE(BtTransportWait([&] { return j->client.StateOf(bt->OwnPeerId()) == peer::kPeerConnected; }));
        j->SendFrame(0, "from joiner");
        joiners.push_back(std::move(j));
    }
    ASSERT_TRUE(BtTransportWait([&] { return bt->HasPeersInState(CBluetoothController::STATE_CONNECTED) && bt->ConnectedPeerId() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(a.GetRemoteAddress().GetId(NET_KIND_BLUETOOTH_A), 0u);
    a.Poll();
    EXPECT_TRUE(received.empty());
    SetBluetoothDisplayName("Bluetooth Device");
}
