// The Bluetooth transports over the process's Bluetooth session and an in-process peer broker;
// the other side is a raw peer client that speaks the one-byte selector packets.
#include "net/CBluetoothController.h"
#include "net/CBluetoothTransport.h"
#include "net/NetChannels.h"
#include "net/TransportFrame.h"

#include "BluetoothTestSupport.h"

#include "platform/peer/PeerBroker.h"
#include "platform/peer/PeerClient.h"

#include <gtest/gtest.h>

#include <algorithm>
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

struct Received {
    NetAddress from;
    std::string payload;
};

class BluetoothTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bttest::StartBroker(broker));
        NetSetUnknownSenderHandler(kTestChannel, 0, [this](const NetAddress& from, const uint8_t* d, int n) {
            received.push_back({from, std::string(reinterpret_cast<const char*>(d), size_t(n))});
        });
        ASSERT_TRUE(server.Open(broker.Port(), peer::kModeServer, "Host|m=1|"));
    }
    void TearDown() override {
        NetClearChannel(kTestChannel);
        CBluetoothController::DestroyInstance();
        bttest::ResetBroker();
    }

    peer::PeerBroker broker;
    bttest::RawPeer server;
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
    ASSERT_TRUE(bttest::WaitUntil([&] { return !server.client.OwnId() || bt->DisplayNameForPeer(server.client.OwnId()) != ""; }));
    EXPECT_EQ(a.Connect(host), 1);
    ASSERT_TRUE(bttest::WaitUntil([&] { return a.IsConnected(); }));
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

    server.SendFrame(0, kTestChannel, "for A");
    server.SendFrame(1, kTestChannel, "for B");
    server.SendFrame(0, kTestChannel, std::string()); // an empty frame payload still is a frame
    ASSERT_TRUE(bttest::WaitUntil([&] {
        a.Poll();
        b.Poll();
        return received.size() == 3;
    }));
    // Each transport keeps its own frames in order; the two transports' frames may interleave.
    std::stable_partition(received.begin(), received.end(),
                          [](const Received& r) { return !r.from.HasKind(NET_KIND_BLUETOOTH_B); });
    EXPECT_EQ(received[0].payload, "for A");
    EXPECT_TRUE(received[0].from.HasKind(NET_KIND_BLUETOOTH_A));
    EXPECT_EQ(received[0].from.GetId(NET_KIND_BLUETOOTH_A), server.client.OwnId());
    EXPECT_EQ(received[1].payload, "");
    EXPECT_EQ(received[2].payload, "for B");
    EXPECT_TRUE(received[2].from.HasKind(NET_KIND_BLUETOOTH_B));

    ASSERT_GT(a.Send(host, frame, n) + 1, 0);
    ASSERT_GT(b.Send(all, frame, n) + 1, 0);
    ASSERT_TRUE(bttest::WaitUntil([&] { return server.Count() == 2; }));
    EXPECT_EQ(server.received[0][0], '\0');
    EXPECT_EQ(server.received[1][0], '\1');
    EXPECT_EQ(server.received[0].substr(1), std::string(reinterpret_cast<char*>(frame), size_t(n)));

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
    std::vector<std::unique_ptr<bttest::RawPeer>> joiners;
    for (int i = 0; i < 2; ++i) {
        joiners.push_back(std::make_unique<bttest::RawPeer>());
        ASSERT_TRUE(joiners.back()->Open(broker.Port(), peer::kModeClient, ""));
    }
    auto seen = [&](bttest::RawPeer& j, uint32_t state) {
        return bttest::WaitUntil([&] { return j.client.StateOf(bt->OwnPeerId()) == state; });
    };
    for (size_t i = 0; i < joiners.size(); ++i) {
        bttest::RawPeer& j = *joiners[i];
        bttest::RawPeer* next = i + 1 < joiners.size() ? joiners[i + 1].get() : nullptr;
        // Advertising again takes the host out of view and back: a request sent between the two
        // finds no host. The joiner asks once it has heard both.
        const int heard = j.states;
        ASSERT_EQ(bt->StartAdvertising(), 1);
        ASSERT_TRUE(bttest::WaitUntil([&] {
            return j.states >= heard + 2 && j.client.StateOf(bt->OwnPeerId()) == peer::kPeerAvailable;
        }));
        if (next) ASSERT_TRUE(seen(*next, peer::kPeerAvailable));
        ASSERT_TRUE(j.client.Connect(bt->OwnPeerId(), 30000));
        ASSERT_TRUE(seen(j, peer::kPeerConnected));
        // The host takes nobody more once a joiner is in, on its own thread: the next
        // advertising lets the next joiner in only after that, or the host's stop would end it.
        if (next) ASSERT_TRUE(bttest::WaitUntil([&] { return !bt->JoinersWanted(); }));
        j.SendFrame(0, kTestChannel, "from joiner");
    }
    ASSERT_TRUE(bttest::WaitUntil([&] { return bt->HasPeersInState(CBluetoothController::STATE_CONNECTED) && bt->ConnectedPeerId() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(a.GetRemoteAddress().GetId(NET_KIND_BLUETOOTH_A), 0u);
    a.Poll();
    EXPECT_TRUE(received.empty());
    SetBluetoothDisplayName("Bluetooth Device");
}
