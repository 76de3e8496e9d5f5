// The Bluetooth controller over an in-process peer broker, on a virtual network clock; the other
// side of each case is a raw peer client.
#include "net/CBluetoothController.h"

#include "BluetoothTestSupport.h"

#include "platform/peer/PeerBroker.h"
#include "platform/peer/PeerClient.h"
#include "support/HelperProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace peer = platform::peer;

namespace {

uint32_t gBtNow = 1000;
uint32_t BtVirtualNow() { return gBtNow; }

// Takes the first report of that id; its data when asked.
bool BtTakeReport(int id, std::vector<uint8_t>* data = nullptr, int ms = 30000) {
    return bttest::WaitUntil([&] {
        CEventQueue& q = BluetoothEventQueue();
        if (!q.Find(id, false)) return false;
        if (data) {
            data->assign(512, 0);
            int n = q.GetData(id, data->data(), int(data->size()));
            data->resize(n > 0 ? size_t(n) : 0);
        }
        q.Take(id);
        return true;
    }, ms);
}

uint32_t BtReportId(const std::vector<uint8_t>& data) {
    uint32_t id = 0;
    if (data.size() >= 4) std::memcpy(&id, data.data() + data.size() - 4, 4);
    return id;
}

class BluetoothControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bttest::StartBroker(broker));
        CBluetoothController::SetTimeSource(&BtVirtualNow);
        gBtNow = 1000;
        SetBluetoothDisplayName("Bluetooth Device");
    }
    void TearDown() override {
        bt.DestroySession();
        CBluetoothController::SetTimeSource(nullptr);
        bttest::ResetBroker();
    }
    // The controller joins and connects to a raw server.
    void JoinRawServer() {
        ASSERT_TRUE(host.Open(broker.Port(), peer::kModeServer, "Host|m=1|"));
        bt.SetMode(CBluetoothController::MODE_JOIN);
        ASSERT_TRUE(bt.IsCreated());
        std::vector<uint8_t> data;
        ASSERT_TRUE(BtTakeReport(BT_PEER_AVAILABLE, &data));
        BluetoothPeerReport report;
        ASSERT_TRUE(DecodeBluetoothPeerReport(data.data(), int(data.size()), report));
        EXPECT_EQ(report.peer, host.client.OwnId());
        EXPECT_EQ(report.name, "Host|m=1|");
        ASSERT_EQ(bt.ConnectToPeer(host.client.OwnId()), 1);
        ASSERT_TRUE(BtTakeReport(BT_PEER_CONNECTED, &data));
        EXPECT_EQ(BtReportId(data), host.client.OwnId());
        ASSERT_TRUE(bttest::WaitUntil([&] { return bt.IsConnected(); }));
    }

    peer::PeerBroker broker;
    CBluetoothController bt;
    bttest::RawPeer host;
};

} // namespace

TEST(BluetoothReportTest, NamesAreCutAndZeroFilled) {
    struct Case {
        std::string name;
        std::string expect;
    } cases[] = {{"", ""}, {"Kart|m=17|", "Kart|m=17|"}, {std::string(255, 'a'), std::string(255, 'a')},
                 {std::string(300, 'b'), std::string(255, 'b')}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = EncodeBluetoothPeerReport(c.name, 0xABCDEF01u);
        ASSERT_EQ(bytes.size(), 260u);
        EXPECT_EQ(bytes[255], 0);
        BluetoothPeerReport r;
        ASSERT_TRUE(DecodeBluetoothPeerReport(bytes.data(), int(bytes.size()), r));
        EXPECT_EQ(r.name, c.expect);
        EXPECT_EQ(r.peer, 0xABCDEF01u);
    }
    BluetoothPeerReport r;
    uint8_t small[4] = {};
    EXPECT_FALSE(DecodeBluetoothPeerReport(small, 4, r));
}

TEST_F(BluetoothControllerTest, WithoutAConnectedPeerNothingIsSentOrReceived) {
    CBluetoothController none;
    char buf[16];
    // no session at all
    EXPECT_EQ(none.OwnPeerId(), 0u);
    EXPECT_EQ(none.SendToAll("x", 1, 0), -1);
    EXPECT_EQ(none.Receive(5, buf, sizeof buf, 0), -1);
    EXPECT_EQ(none.ConnectToPeer(5), 0);
    EXPECT_EQ(none.StartAdvertising(), 0);
    // a session, but nobody connected
    bt.SetMode(CBluetoothController::MODE_JOIN);
    ASSERT_TRUE(bt.IsCreated());
    // The link opens in the background: the own id comes with the broker's welcome.
    EXPECT_TRUE(bttest::WaitUntil([&] { return bt.OwnPeerId() != 0; }));
    EXPECT_TRUE(bt.IsClient());
    EXPECT_EQ(bt.ConnectedPeerId(), 0u);
    EXPECT_EQ(bt.Receive(5, buf, sizeof buf, 0), -1);
    EXPECT_EQ(bt.SendToConnected("x", 1, 0), -1);
    EXPECT_EQ(bt.DisplayNameForPeer(0), "");
}

TEST_F(BluetoothControllerTest, NoBrokerMeansNoSessionAndBluetoothOff) {
    broker.Stop();
    bt.SetMode(CBluetoothController::MODE_HOST);
    // The failure comes from the peer client's thread, and the player is to be told of it.
    ASSERT_TRUE(BtTakeReport(BT_BROKER_NOT_ANSWERING, nullptr));
    EXPECT_FALSE(bt.IsCreated());
    EXPECT_FALSE(bt.IsBluetoothEnabled());
    EXPECT_EQ(bt.SendToAll("x", 1, 1), -1);
}

TEST_F(BluetoothControllerTest, SelectorsSplitPacketsIntoTheirQueues) {
    JoinRawServer();
    uint32_t h = host.client.OwnId();
    EXPECT_EQ(bt.ConnectedPeerId(), h);
    host.Send(0, "abc");
    host.Send(0, "");         // selector only: an empty packet
    ASSERT_TRUE(host.client.Send({}, "", 0)); // no selector at all: ignored
    host.Send(1, "xyz");
    host.Send(0, std::string(4097, 'L')); // over the receive buffer: dropped
    host.Send(0, std::string(4096, 'M'));
    host.Send(1, "end");
    std::vector<char> buf(5000);
    std::vector<std::string> one;
    ASSERT_TRUE(bttest::WaitUntil([&] {
        int n = bt.Receive(h, buf.data(), int(buf.size()), 1);
        if (n > 0) one.emplace_back(buf.data(), size_t(n));
        return one.size() == 2;
    }));
    EXPECT_EQ(one, (std::vector<std::string>{"xyz", "end"}));
    EXPECT_EQ(bt.Receive(h, buf.data(), int(buf.size()), 0), 3);
    EXPECT_EQ(std::string(buf.data(), 3), "abc");
    EXPECT_EQ(bt.Receive(h, buf.data(), int(buf.size()), 0), 0); // the empty packet
    EXPECT_EQ(bt.Receive(h, buf.data(), int(buf.size()), 0), 4096);
    EXPECT_EQ(buf[4095], 'M');
    EXPECT_EQ(bt.Receive(h, buf.data(), int(buf.size()), 0), 0);
    EXPECT_EQ(bt.Receive(h, buf.data(), int(buf.size()), 1), 0);

    // sends carry the selector byte
    ASSERT_EQ(bt.SendToConnected("hi", 2, 1), 0);
    ASSERT_EQ(bt.SendToAll("yo", 2, 0), 0);
    ASSERT_TRUE(bttest::WaitUntil([&] { return host.Count() == 2; }));
    EXPECT_EQ(host.received[0], std::string("\1hi", 3));
    EXPECT_EQ(host.received[1], std::string("\0yo", 3));
}

TEST_F(BluetoothControllerTest, QueuesHoldAtMost256UnreadPackets) {
    JoinRawServer();
    uint32_t h = host.client.OwnId();
    for (int i = 0; i < 257; ++i) host.Send(0, std::to_string(i));
    for (int i = 0; i < 10; ++i) host.Send(1, "s" + std::to_string(i));
    char buf[64];
    int got1 = 0;
    ASSERT_TRUE(bttest::WaitUntil([&] {
        while (bt.Receive(h, buf, sizeof buf, 1) > 0) ++got1;
        return got1 == 10;
    }));
    // the 257th selector-0 packet was dropped; selector 1 kept queueing
    for (int i = 0; i < 256; ++i) {
        int n = bt.Receive(h, buf, sizeof buf, 0);
        ASSERT_GT(n, 0) << i;
        EXPECT_EQ(std::string(buf, size_t(n)), std::to_string(i));
    }
    EXPECT_EQ(bt.Receive(h, buf, sizeof buf, 0), 0);
    // selector 1 has the same cap
    for (int i = 0; i < 300; ++i) host.Send(1, std::to_string(i));
    host.Send(0, "marker");
    ASSERT_TRUE(bttest::WaitUntil([&] { return bt.Receive(h, buf, sizeof buf, 0) > 0; }));
    int count = 0;
    while (bt.Receive(h, buf, sizeof buf, 1) > 0) ++count;
    EXPECT_EQ(count, 256);
}

TEST_F(BluetoothControllerTest, APendingAttemptIsRetriedFiveTimesThenReportedFailed) {
    ASSERT_TRUE(host.Open(broker.Port(), peer::kModeServer, "Host|m=1|"));
    ASSERT_TRUE(host.client.StallRequests(true));
    bt.SetMode(CBluetoothController::MODE_JOIN);
    ASSERT_TRUE(BtTakeReport(BT_PEER_AVAILABLE));
    uint32_t h = host.client.OwnId();
    ASSERT_EQ(bt.ConnectToPeer(h), 1);
    EXPECT_TRUE(bt.IsConnecting());
    uint32_t time = 0;
    int retries = -1;
    for (int round = 0; round <= 5; ++round) {
        ASSERT_TRUE(bt.GetAttempt(h, time, retries));
        EXPECT_EQ(time, gBtNow) << round;
        gBtNow += 40000;
        bt.Update(); // exactly 40 s: still waiting
        ASSERT_TRUE(bt.GetAttempt(h, time, retries));
        EXPECT_NE(time, 0u);
        EXPECT_FALSE(bt.IsReconnecting());
        gBtNow += 1;
        bt.Update(); // expired: cancelled, the retry waits 3 s
        ASSERT_TRUE(bt.GetAttempt(h, time, retries));
        EXPECT_EQ(time, 0u);
        EXPECT_TRUE(bt.IsReconnecting());
        EXPECT_TRUE(bt.IsConnecting());
        gBtNow += 3000;
        bt.Update();
        EXPECT_TRUE(bt.IsReconnecting()) << round;
        gBtNow += 1;
        bt.Update();
        EXPECT_FALSE(bt.IsReconnecting());
        ASSERT_TRUE(bt.GetAttempt(h, time, retries));
        if (round < 5) {
            EXPECT_EQ(retries, round + 1);
            EXPECT_FALSE(BluetoothEventQueue().Find(BT_CONNECT_FAILED, false)) << round;
        }
    }
    // after five retries the sixth expiry reports the failure instead
    EXPECT_EQ(retries, 0);
    std::vector<uint8_t> data;
    ASSERT_TRUE(BtTakeReport(BT_CONNECT_FAILED, &data));
    EXPECT_EQ(BtReportId(data), h);
    EXPECT_FALSE(BluetoothEventQueue().Find(BT_CONNECT_FAILED, false));
}

TEST_F(BluetoothControllerTest, AHostNeverConnectsAndIgnoresItsOwnReports) {
    bttest::RawPeer other;
    ASSERT_TRUE(other.Open(broker.Port(), peer::kModeServer, "Other|m=1|"));
    bt.SetMode(CBluetoothController::MODE_HOST);
    ASSERT_TRUE(bt.IsServer());
    ASSERT_TRUE(bttest::WaitUntil([&] { return bt.OwnPeerId() != 0; }));
    EXPECT_EQ(bt.ConnectToPeer(other.client.OwnId()), 0);
    uint32_t t;
    int r;
    EXPECT_FALSE(bt.GetAttempt(other.client.OwnId(), t, r));
    // reports of one's own id as available are ignored, others' are posted; the broker's own
    // report of the other peer may come in at any time as well
    bt.OnPeerState(bt.OwnPeerId(), peer::kPeerAvailable, "me");
    bt.OnPeerState(other.client.OwnId(), peer::kPeerAvailable, "Other|m=1|");
    std::vector<uint8_t> data;
    ASSERT_TRUE(BtTakeReport(BT_PEER_AVAILABLE, &data));
    do {
        EXPECT_EQ(BtReportId(data), other.client.OwnId());
    } while (BtTakeReport(BT_PEER_AVAILABLE, &data, 0));
}

TEST_F(BluetoothControllerTest, AHostAcceptsWhileAdvertisingAndSeesTwoPeersAsNone) {
    SetBluetoothDisplayName("|m=1|");
    bt.SetMode(CBluetoothController::MODE_HOST);
    ASSERT_TRUE(bt.IsCreated());
    bttest::RawPeer a, b;
    ASSERT_TRUE(a.Open(broker.Port(), peer::kModeClient, "A"));
    ASSERT_TRUE(b.Open(broker.Port(), peer::kModeClient, "B"));
    ASSERT_TRUE(bttest::WaitUntil([&] { return !a.client.PeersInState(peer::kPeerAvailable).empty(); }));
    ASSERT_TRUE(bttest::WaitUntil([&] { return b.client.StateOf(bt.OwnPeerId()) == peer::kPeerAvailable; }));
    EXPECT_EQ(a.client.DisplayName(bt.OwnPeerId()), "|m=1|");
    ASSERT_TRUE(a.client.Connect(bt.OwnPeerId(), 30000));
    ASSERT_TRUE(BtTakeReport(BT_PEER_CONNECTED));
    ASSERT_TRUE(bttest::WaitUntil([&] { return bt.ConnectedPeerId() == a.client.OwnId(); }));
    // connected: the host takes nobody more (its own thread says so after the connection's
    // report), though it stays in view of the other joiner, whose request it refuses
    ASSERT_TRUE(bttest::WaitUntil([&] { return !bt.JoinersWanted(); }));
    EXPECT_EQ(b.client.StateOf(bt.OwnPeerId()), peer::kPeerAvailable);
    ASSERT_TRUE(b.client.Connect(bt.OwnPeerId(), 30000));
    ASSERT_TRUE(bttest::WaitUntil([&] { return b.client.StateOf(bt.OwnPeerId()) != peer::kPeerConnecting; }));
    EXPECT_NE(b.client.StateOf(bt.OwnPeerId()), peer::kPeerConnected);
    // advertising again lets it in; with two peers there is no single connected peer
    ASSERT_EQ(bt.StartAdvertising(), 1);
    EXPECT_TRUE(bt.JoinersWanted());
    ASSERT_TRUE(b.client.Connect(bt.OwnPeerId(), 30000));
    ASSERT_TRUE(bttest::WaitUntil([&] { return bt.HasPeersInState(CBluetoothController::STATE_CONNECTED) && bt.ConnectedPeerId() == 0; }));
    a.Send(0, "from a");
    b.Send(0, "from b");
    char buf[32];
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(bt.Receive(bt.ConnectedPeerId(), buf, sizeof buf, 0), 0);
    // a host in client mode takes no requests: the mode change drops the server session
    bt.SetMode(CBluetoothController::MODE_JOIN);
    EXPECT_TRUE(bt.IsClient());
    EXPECT_EQ(bt.ConnectedPeerId(), 0u);
}

// A joiner that left its host, or lost it, finds it again: the broker tells it the host is
// available after telling it disconnected, and a joiner looking anew is told of every host it
// was told of before.
TEST_F(BluetoothControllerTest, AJoinerThatLeftFindsItsHostAgain) {
    JoinRawServer();
    ASSERT_EQ(bt.DisconnectAll(), 1);
    std::vector<uint8_t> data;
    ASSERT_TRUE(BtTakeReport(BT_PEER_DISCONNECTED, &data));
    EXPECT_EQ(BtReportId(data), host.client.OwnId());
    ASSERT_TRUE(BtTakeReport(BT_PEER_AVAILABLE, &data));
    EXPECT_EQ(BtReportId(data), host.client.OwnId());
    ASSERT_TRUE(bttest::WaitUntil([&] { return bt.IsPeerInState(host.client.OwnId(), CBluetoothController::STATE_AVAILABLE); }));
    // Long after the broker's report: looking again reports the host again, with its name.
    BluetoothEventQueue().Clear();
    bt.ReportAvailablePeers();
    ASSERT_TRUE(BtTakeReport(BT_PEER_AVAILABLE, &data, 0));
    BluetoothPeerReport report;
    ASSERT_TRUE(DecodeBluetoothPeerReport(data.data(), int(data.size()), report));
    EXPECT_EQ(report.peer, host.client.OwnId());
    EXPECT_EQ(report.name, "Host|m=1|");
    // A host renamed is reported again under its new name.
    ASSERT_TRUE(host.client.Rename("Host|m=1|p=2|"));
    ASSERT_TRUE(BtTakeReport(BT_PEER_AVAILABLE, &data));
    ASSERT_TRUE(DecodeBluetoothPeerReport(data.data(), int(data.size()), report));
    EXPECT_EQ(report.name, "Host|m=1|p=2|");
}

TEST_F(BluetoothControllerTest, ADroppedLinkAndASessionFailureAreReported) {
    JoinRawServer();
    uint32_t h = host.client.OwnId();
    ASSERT_TRUE(host.client.DropLink(h));
    std::vector<uint8_t> data;
    ASSERT_TRUE(BtTakeReport(BT_PEER_DISCONNECTED, &data));
    BluetoothPeerReport r;
    ASSERT_TRUE(DecodeBluetoothPeerReport(data.data(), int(data.size()), r));
    EXPECT_EQ(r.peer, h);
    EXPECT_EQ(r.name, "Host|m=1|");
    EXPECT_FALSE(bt.IsConnected());
    // a refused request is a connection failure at once
    ASSERT_TRUE(host.client.RefuseRequests(true));
    ASSERT_EQ(bt.ConnectToPeer(h), 1);
    ASSERT_TRUE(BtTakeReport(BT_CONNECT_FAILED, &data));
    EXPECT_EQ(BtReportId(data), h);
    // the Bluetooth-off failure
    EXPECT_TRUE(bt.IsBluetoothEnabled());
    ASSERT_TRUE(host.client.FailSession(bt.OwnPeerId(), peer::kErrorBluetoothOff));
    ASSERT_TRUE(bttest::WaitUntil([&] { return !bt.IsBluetoothEnabled(); }));
}

TEST_F(BluetoothControllerTest, TheFirstSessionWithoutABrokerStartsOne) {
    const int port = broker.Port();
    broker.Stop();
    CBluetoothController::SetBrokerProgram(QX_PEERBROKER, true);
    bt.SetMode(CBluetoothController::MODE_HOST);
    CBluetoothController::SetBrokerProgram("");
    // The broker is started on the peer client's thread, and welcomes the session once it runs.
    EXPECT_TRUE(bttest::WaitUntil([&] { return bt.OwnPeerId() != 0 || !bt.IsCreated(); }));
    const int pid = CBluetoothController::StartedBrokerPid();
    // The started broker goes at the end of the test, also when a check below fails.
    struct StopBroker {
        int pid;
        ~StopBroker() {
            if (pid <= 0) return;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stop{pid};
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(bt.IsCreated());
    EXPECT_TRUE(bt.IsBluetoothEnabled());
    EXPECT_TRUE(peer::ProbeBroker("127.0.0.1", port, 30000));
    bt.DestroySession();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    stop.pid = 0;
    EXPECT_FALSE(peer::ProbeBroker("127.0.0.1", port, 200));
}

// A broker started for a test ends with the process that started it, even one killed hard (as a
// test binary is on a time-out); one started for the machine's games stays for the others.
TEST_F(BluetoothControllerTest, AStartedBrokerTiedToItsStarterEndsWhenTheStarterIsKilled) {
    const int port = broker.Port();
    broker.Stop();
    // The started broker is an orphan once its starter is gone: it comes back to this process,
    // which sees it end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Unset {
        ~Unset() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } unset;
    const struct {
        const char* name;
        bool tied;
    } cases[] = {{"tied to its starter", true}, {"for the machine's games", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The starter: a session that finds no broker starts one, then waits to be killed.
        const qxtest::Starter starter = qxtest::forkStarter([&]() -> pid_t {
            CBluetoothController::SetBrokerProgram(QX_PEERBROKER, c.tied);
            bt.SetMode(CBluetoothController::MODE_HOST);
            bttest::WaitUntil([&] { return bt.OwnPeerId() != 0 || !bt.IsCreated(); });
            return bt.IsCreated() ? CBluetoothController::StartedBrokerPid() : 0;
        });
        ASSERT_GE(starter.pid, 0);
        kill(starter.pid, SIGKILL);
        waitpid(starter.pid, nullptr, 0);
        const pid_t pid = starter.started;
        ASSERT_GT(pid, 0) << "the starter started no broker";
        if (c.tied) {
            const bool ended = bttest::WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; });
            EXPECT_TRUE(ended) << "the broker outlived its starter";
            if (!ended) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            EXPECT_FALSE(peer::ProbeBroker("127.0.0.1", port, 200));
        } else {
            EXPECT_TRUE(peer::ProbeBroker("127.0.0.1", port, 30000));
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the machine's broker stays";
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
}

// The Bluetooth button's question: a broker that answers is enough; without one the program is
// started once, and without a program the answer is no.
TEST_F(BluetoothControllerTest, EnsuringTheBrokerFindsOrStartsIt) {
    const int port = broker.Port();
    const int before = CBluetoothController::StartedBrokerPid();
    EXPECT_TRUE(CBluetoothController::EnsureBroker());
    EXPECT_EQ(CBluetoothController::StartedBrokerPid(), before) << "the running broker is used";
    broker.Stop();
    EXPECT_FALSE(CBluetoothController::EnsureBroker()) << "no broker and no program";
    CBluetoothController::SetBrokerProgram(QX_PEERBROKER, true);
    EXPECT_TRUE(CBluetoothController::EnsureBroker());
    CBluetoothController::SetBrokerProgram("");
    const int pid = CBluetoothController::StartedBrokerPid();
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, before);
    EXPECT_TRUE(peer::ProbeBroker("127.0.0.1", port, 500));
    EXPECT_TRUE(CBluetoothController::EnsureBroker()) << "found the second time";
    EXPECT_EQ(CBluetoothController::StartedBrokerPid(), pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

TEST_F(BluetoothControllerTest, OnlyAnAdvertisingHostAcceptsConnectionRequests) {
    // a peer-mode session is advertised by the broker but is no host: it refuses
    bt.CreateSession("KorvalisBT", CBluetoothController::MODE_PEER);
    ASSERT_TRUE(bt.IsPeer());
    struct Asker : peer::PeerListener {
        std::atomic<uint32_t> failed{0};
        void OnConnectionFailed(uint32_t, uint32_t code) override { failed = code; }
    } asker;
    peer::PeerClient client;
    peer::PeerSessionOptions o;
    o.port = broker.Port();
    o.sessionId = "KorvalisBT";
    ASSERT_TRUE(client.Open(o, &asker));
    ASSERT_TRUE(bttest::WaitUntil([&] { return client.StateOf(bt.OwnPeerId()) == peer::kPeerAvailable; }));
    ASSERT_TRUE(client.Connect(bt.OwnPeerId(), 30000));
    ASSERT_TRUE(bttest::WaitUntil([&] { return asker.failed.load() != 0; }));
    EXPECT_EQ(asker.failed.load(), peer::kErrorRefused);
    EXPECT_FALSE(bt.IsConnected());
    EXPECT_FALSE(BluetoothEventQueue().Find(BT_PEER_CONNECTED, false));
}
