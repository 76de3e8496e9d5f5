// The local peer broker and its client over real loopback sockets.
#include "platform/peer/PeerBroker.h"
#include "platform/peer/PeerClient.h"
#include "platform/peer/PeerFrame.h"
#include "support/HostileBroker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform::peer;

namespace {

struct Event {
    std::string kind; // state, request, failed, session, data
    uint32_t peer = 0;
    uint32_t value = 0;
    std::string text;
};

// Records the reports and, when set, answers connection requests.
class Recorder : public PeerListener {
public:
    PeerClient* client = nullptr;
    int answer = 0; // 0 none, 1 accept, 2 refuse

    void OnOpened(uint32_t ownId) override { Push({"opened", ownId, 0, ""}); }
    void OnOpenFailed(const std::string& reason) override { Push({"open failed", 0, 0, reason}); }
    void OnPeerState(uint32_t peer, uint32_t state, const std::string& name) override { Push({"state", peer, state, name}); }
    void OnConnectionRequest(uint32_t peer, const std::string& name) override {
        if (answer == 1) client->Accept(peer);
        if (answer == 2) client->Refuse(peer);
        Push({"request", peer, 0, name});
    }
    void OnConnectionFailed(uint32_t peer, uint32_t code) override { Push({"failed", peer, code, ""}); }
    void OnSessionFailed(uint32_t code) override { Push({"session", 0, code, ""}); }
    void OnData(uint32_t peer, const uint8_t* data, size_t length) override {
        Push({"data", peer, 0, std::string(reinterpret_cast<const char*>(data), length)});
    }

    // The first event of that kind (and state, for states), taken; false after the time-out.
    // (The time-out guards against a hang: the event is expected long before it.)
    bool Wait(const std::string& kind, Event* out = nullptr, int value = -1, int ms = 30000) {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            for (auto it = m_events.begin(); it != m_events.end(); ++it)
                if (it->kind == kind && (value < 0 || it->value == uint32_t(value))) {
                    if (out) *out = *it;
                    m_events.erase(it);
                    return true;
                }
            if (m_cv.wait_until(lock, until) == std::cv_status::timeout) return false;
        }
    }
    bool None(const std::string& kind, int ms = 300) { return !Wait(kind, nullptr, -1, ms); }

private:
    void Push(Event e) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(e));
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Event> m_events;
};

class PeerBrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        BrokerOptions o;
        o.port = 0;
        o.allowControl = true;
        ASSERT_TRUE(broker.Start(o));
    }
    PeerSessionOptions Options(uint32_t mode, const std::string& name, const std::string& id = "KorvalisBT") {
        PeerSessionOptions s;
        s.port = broker.Port();
        s.mode = mode;
        s.displayName = name;
        s.sessionId = id;
        return s;
    }
    // A server that advertises and a client that has seen it.
    void OpenPair(int answer = 1) {
        serverRec.client = &server;
        serverRec.answer = answer;
        ASSERT_TRUE(server.Open(Options(kModeServer, "Host|m=1|"), &serverRec));
        ASSERT_TRUE(server.SetAvailable(true));
        ASSERT_TRUE(client.Open(Options(kModeClient, "Korvalis Device"), &clientRec));
        Event e;
        ASSERT_TRUE(clientRec.Wait("state", &e, kPeerAvailable));
        EXPECT_EQ(e.peer, server.OwnId());
        EXPECT_EQ(e.text, "Host|m=1|");
    }
    void Connect() {
        ASSERT_TRUE(client.Connect(server.OwnId(), 30000));
        ASSERT_TRUE(clientRec.Wait("state", nullptr, kPeerConnected));
        ASSERT_TRUE(serverRec.Wait("state", nullptr, kPeerConnected));
    }

    // The recorders outlive the clients, whose reader threads report to them until they close.
    PeerBroker broker;
    Recorder serverRec, clientRec;
    PeerClient server, client;
};

} // namespace

TEST(PeerFrameTest, RoundTripsEveryField) {
    Frame f;
    f.type = FrameType::Send;
    f.peer = 0x12345678;
    f.value = 40000;
    f.peers = {7, 0xFFFFFFFEu};
    f.bytes = std::string("\0\1payload", 9);
    std::string wire = EncodeFrame(f);
    ASSERT_EQ(wire.size(), 4 + kFrameFixedBytes + 8 + 9);
    FrameReader r;
    // fed one byte at a time, the frame comes out only when whole
    Frame out;
    for (size_t i = 0; i < wire.size(); ++i) {
        EXPECT_EQ(r.Next(out), FrameReader::Result::NeedMore) << i;
        r.Feed(wire.data() + i, 1);
    }
    ASSERT_EQ(r.Next(out), FrameReader::Result::Frame);
    EXPECT_EQ(out.type, FrameType::Send);
    EXPECT_EQ(out.peer, f.peer);
    EXPECT_EQ(out.value, f.value);
    EXPECT_EQ(out.peers, f.peers);
    EXPECT_EQ(out.bytes, f.bytes);
    EXPECT_EQ(r.Next(out), FrameReader::Result::NeedMore);
}

TEST(PeerFrameTest, RefusesBrokenFrames) {
    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string fixedRest = le(1) + le(2) + std::string("\0\0", 2);
    struct Case {
        const char* what;
        std::string wire;
    } cases[] = {
        {"length below the fixed part", le(10) + std::string(10, '\1')},
        {"length over the limit", le(uint32_t(kMaxFrameBytes) + 1)},
        {"huge length", le(0xFFFFFFFFu)},
        {"unknown type 0", le(11) + std::string(1, '\0') + fixedRest},
        {"unknown type 99", le(11) + std::string(1, char(99)) + fixedRest},
        {"too many listed peers", le(11 + 33 * 4) + std::string(1, '\7') + le(0) + le(0) + std::string("\x21\0", 2) + std::string(33 * 4, '\0')},
        {"listed peers past the end", le(13) + std::string(1, '\7') + le(0) + le(0) + std::string("\2\0", 2) + "ab"},
    };
    for (const Case& c : cases) {
        FrameReader r;
        r.Feed(c.wire.data(), c.wire.size());
        Frame out;
        EXPECT_EQ(r.Next(out), FrameReader::Result::Error) << c.what;
        EXPECT_FALSE(r.Error().empty()) << c.what;
        // the reader stays broken
        std::string good = EncodeFrame(Frame{FrameType::Available, 0, 1, {}, {}});
        r.Feed(good.data(), good.size());
        EXPECT_EQ(r.Next(out), FrameReader::Result::Error) << c.what;
    }
    Frame tooMany;
    tooMany.type = FrameType::Send;
    tooMany.peers.resize(kMaxListedPeers + 1);
    EXPECT_TRUE(EncodeFrame(tooMany).empty());
}

TEST_F(PeerBrokerTest, ServerAndClientConnectAndExchangeDataInOrder) {
    OpenPair();
    EXPECT_NE(server.OwnId(), 0u);
    EXPECT_NE(client.OwnId(), 0u);
    EXPECT_NE(server.OwnId(), client.OwnId());
    // a client is not advertised to the server
    EXPECT_TRUE(serverRec.None("state"));
    ASSERT_TRUE(client.Connect(server.OwnId(), 30000));
    Event req;
    ASSERT_TRUE(serverRec.Wait("request", &req));
    EXPECT_EQ(req.peer, client.OwnId());
    EXPECT_EQ(req.text, "Korvalis Device");
    ASSERT_TRUE(clientRec.Wait("state", nullptr, kPeerConnected));
    ASSERT_TRUE(serverRec.Wait("state", nullptr, kPeerConnected));
    EXPECT_EQ(client.PeersInState(kPeerConnected), std::vector<uint32_t>{server.OwnId()});
    EXPECT_EQ(server.DisplayName(client.OwnId()), "Korvalis Device");
    for (int i = 0; i < 50; ++i) {
        std::string m = "c" + std::to_string(i);
        ASSERT_TRUE(client.Send({}, m.data(), m.size()));
    }
    std::string back = "to the client";
    ASSERT_TRUE(server.Send({client.OwnId()}, back.data(), back.size()));
    for (int i = 0; i < 50; ++i) {
        Event d;
        ASSERT_TRUE(serverRec.Wait("data", &d));
        EXPECT_EQ(d.text, "c" + std::to_string(i));
        EXPECT_EQ(d.peer, client.OwnId());
    }
    Event d;
    ASSERT_TRUE(clientRec.Wait("data", &d));
    EXPECT_EQ(d.text, back);
}

TEST_F(PeerBrokerTest, DataGoesOnlyToConnectedListedPeers) {
    OpenPair();
    Recorder otherRec;
    PeerClient other;
    ASSERT_TRUE(other.Open(Options(kModeClient, "Other"), &otherRec));
    ASSERT_TRUE(otherRec.Wait("state", nullptr, kPeerAvailable));
    Connect();
    std::string m = "only connected";
    ASSERT_TRUE(server.Send({other.OwnId(), client.OwnId()}, m.data(), m.size()));
    ASSERT_TRUE(clientRec.Wait("data"));
    EXPECT_TRUE(otherRec.None("data"));
    // another session id sees nothing of this one
    Recorder strangerRec;
    PeerClient stranger;
    ASSERT_TRUE(stranger.Open(Options(kModeClient, "S", "OtherGame"), &strangerRec));
    EXPECT_TRUE(strangerRec.None("state"));
    ASSERT_TRUE(stranger.Connect(server.OwnId(), 30000));
    Event f;
    ASSERT_TRUE(strangerRec.Wait("failed", &f));
    EXPECT_EQ(f.value, kErrorUnknownPeer);
}

TEST_F(PeerBrokerTest, RequestsAreRefusedTimedOutOrStalled) {
    OpenPair(2);
    ASSERT_TRUE(client.Connect(server.OwnId(), 30000));
    Event f;
    ASSERT_TRUE(clientRec.Wait("failed", &f));
    EXPECT_EQ(f.peer, server.OwnId());
    EXPECT_EQ(f.value, kErrorRefused);
    // a server that never answers: the broker's time-out
    serverRec.answer = 0;
    ASSERT_TRUE(client.Connect(server.OwnId(), 200));
    ASSERT_TRUE(clientRec.Wait("failed", &f));
    EXPECT_EQ(f.value, kErrorTimedOut);
    // the broker refuses at once, the server never hears of it
    serverRec.answer = 1;
    ASSERT_TRUE(client.RefuseRequests(true));
    ASSERT_TRUE(client.Connect(server.OwnId(), 30000));
    ASSERT_TRUE(clientRec.Wait("failed", &f));
    EXPECT_EQ(f.value, kErrorRefused);
    EXPECT_TRUE(serverRec.Wait("request")); // the earlier timed-out one
    EXPECT_TRUE(serverRec.Wait("request"));
    EXPECT_TRUE(serverRec.None("request"));
    // stalled: nothing comes back until cancelled
    ASSERT_TRUE(client.RefuseRequests(false));
    ASSERT_TRUE(client.StallRequests(true));
    ASSERT_TRUE(client.Connect(server.OwnId(), 100));
    EXPECT_TRUE(clientRec.None("failed", 400));
    EXPECT_TRUE(serverRec.None("request"));
    EXPECT_EQ(client.StateOf(server.OwnId()), kPeerConnecting);
    ASSERT_TRUE(client.Cancel(server.OwnId()));
    ASSERT_TRUE(client.StallRequests(false));
    Connect();
}

// The broker answers a request to a server that stopped advertising at once; the answer can
// reach the reader thread before Connect returns, and must still end the attempt.
TEST_F(PeerBrokerTest, AnAnswerFasterThanTheRequestStillEndsTheAttempt) {
    OpenPair();
    ASSERT_TRUE(server.SetAvailable(false));
    ASSERT_TRUE(clientRec.Wait("state", nullptr, kPeerUnavailable));
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(client.Connect(server.OwnId(), 30000));
        Event f;
        ASSERT_TRUE(clientRec.Wait("failed", &f));
        EXPECT_EQ(f.value, kErrorUnknownPeer);
        ASSERT_NE(client.StateOf(server.OwnId()), kPeerConnecting) << "attempt " << i;
    }
}

TEST_F(PeerBrokerTest, DroppedLinksAndSessionFailuresReachBothSides) {
    OpenPair();
    Connect();
    ASSERT_TRUE(client.DropLink(server.OwnId()));
    ASSERT_TRUE(clientRec.Wait("state", nullptr, kPeerDisconnected));
    ASSERT_TRUE(serverRec.Wait("state", nullptr, kPeerDisconnected));
    // the server still advertises: the client is told it available again, and connects again
    Event again;
    ASSERT_TRUE(clientRec.Wait("state", &again, kPeerAvailable));
    EXPECT_EQ(again.peer, server.OwnId());
    EXPECT_EQ(again.text, "Host|m=1|");
    Connect();
    ASSERT_TRUE(client.FailSession(client.OwnId(), kErrorBluetoothOff));
    Event s;
    ASSERT_TRUE(clientRec.Wait("session", &s));
    EXPECT_EQ(s.value, kErrorBluetoothOff);
    ASSERT_TRUE(serverRec.Wait("state", nullptr, kPeerDisconnected));
    // a server that goes away is unavailable to those who saw it
    uint32_t serverId = server.OwnId();
    server.Close();
    Event u;
    ASSERT_TRUE(clientRec.Wait("state", &u, kPeerUnavailable));
    EXPECT_EQ(u.peer, serverId);
}

// A server that is renamed is told again, with its new name, to every client that sees it, a
// connected one too; clients that do not see it (another session) hear nothing.
TEST_F(PeerBrokerTest, ARenamedServerIsToldAgainToThoseWhoSeeIt) {
    OpenPair();
    Recorder otherRec;
    PeerClient other;
    ASSERT_TRUE(other.Open(Options(kModeClient, "Korvalis Device", "AnotherGame"), &otherRec));
    Connect();
    ASSERT_TRUE(server.Rename("Host|m=1|p=2|"));
    Event e;
    ASSERT_TRUE(clientRec.Wait("state", &e, kPeerAvailable));
    EXPECT_EQ(e.peer, server.OwnId());
    EXPECT_EQ(e.text, "Host|m=1|p=2|");
    EXPECT_EQ(client.DisplayName(server.OwnId()), "Host|m=1|p=2|");
    // the link stays as it was
    EXPECT_EQ(client.StateOf(server.OwnId()), kPeerConnected);
    EXPECT_TRUE(otherRec.None("state"));
    // a name past the limit is cut
    ASSERT_TRUE(server.Rename(std::string(300, 'n')));
    ASSERT_TRUE(clientRec.Wait("state", &e, kPeerAvailable));
    EXPECT_EQ(e.text, std::string(kMaxNameBytes, 'n'));
    other.Close();
}

TEST_F(PeerBrokerTest, ClientSeesEveryPeerDisconnectedWhenTheBrokerGoes) {
    OpenPair();
    Connect();
    broker.Stop();
    Event e;
    ASSERT_TRUE(clientRec.Wait("state", &e, kPeerDisconnected));
    EXPECT_EQ(e.peer, server.OwnId());
    ASSERT_TRUE(clientRec.Wait("session", &e));
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.Send({}, "x", 1));
}

namespace {

// A link to the broker over a plain socket, for clients that do what PeerClient never does.
class RawLink {
public:
    // A receive buffer of its own (bytes, 0: the system's) is set before connecting.
    RawLink(int port, int receiveBuffer = 0) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawLink() { ::close(m_fd); }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    bool Send(const Frame& f) {
        const std::string wire = EncodeFrame(f);
        for (size_t at = 0; at < wire.size();) {
            const ssize_t n = ::send(m_fd, wire.data() + at, wire.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    }
    // The next frame from the broker within the wait (a hang guard by default); false at the end
    // of the link or the wait.
    bool Next(Frame& out, int waitMs = 30000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            if (m_reader.Next(out) == FrameReader::Result::Frame) return true;
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            pollfd p{m_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
            char buf[16384];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            m_reader.Feed(buf, size_t(n));
        }
    }
    // The next frame of the type, others skipped.
    bool NextOf(FrameType type, Frame& out, int waitMs = 30000) {
        while (Next(out, waitMs))
            if (out.type == type) return true;
        return false;
    }
    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_connected = false;
    FrameReader m_reader;
};

Frame Hello(uint32_t mode, const std::string& name) {
    return Frame{FrameType::Hello, 0, mode, {}, std::string("KorvalisBT") + '\0' + name};
}

} // namespace

// Thirty clients that connect to a server and then never read while the server floods them:
// the broker queues what they do not take and drops each once its queue is full, and a client
// that connects meanwhile is welcomed at once, not after the others' send time-outs.
TEST(PeerBrokerLoadTest, ClientsThatNeverReadDelayNoConnectingClient) {
    PeerBroker broker;
    BrokerOptions o;
    o.port = 0;
    ASSERT_TRUE(broker.Start(o));
    RawLink server(broker.Port());
    ASSERT_TRUE(server.connected());
    ASSERT_TRUE(server.Send(Hello(kModeServer, "Host")));
    Frame f;
    ASSERT_TRUE(server.NextOf(FrameType::Welcome, f));
    const uint32_t serverId = f.peer;
    ASSERT_TRUE(server.Send(Frame{FrameType::Available, 0, 1, {}, {}}));

    constexpr int kStalled = 30;
    std::vector<std::unique_ptr<RawLink>> stalled;
    for (int i = 0; i < kStalled; ++i) {
        stalled.push_back(std::make_unique<RawLink>(broker.Port(), 4096));
        RawLink& c = *stalled.back();
        ASSERT_TRUE(c.Send(Hello(kModeClient, "stalled " + std::to_string(i))));
        ASSERT_TRUE(c.NextOf(FrameType::Welcome, f));
        ASSERT_TRUE(c.Send(Frame{FrameType::Connect, serverId, 30000, {}, {}}));
    }
    // The server takes every request; the stalled clients read nothing from here on.
    int connected = 0;
    while (connected < kStalled) {
        ASSERT_TRUE(server.Next(f)) << connected << " connected";
        if (f.type == FrameType::Request) ASSERT_TRUE(server.Send(Frame{FrameType::Accept, f.peer, 0, {}, {}}));
        if (f.type == FrameType::PeerState && f.value == kPeerConnected) ++connected;
    }

    // The server floods everyone it is connected to, reading what the broker tells it meanwhile.
    std::atomic<bool> stop{false};
    std::atomic<int> dropped{0};
    std::atomic<size_t> flooded{0};
    std::thread flood([&] {
        const Frame data{FrameType::Send, 0, 0, {}, std::string(8000, 'x')};
        const std::string wire = EncodeFrame(data);
        FrameReader reader;
        while (!stop) {
            pollfd p{server.fd(), POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            if (p.revents & POLLIN) {
                char buf[16384];
                const ssize_t n = ::recv(server.fd(), buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) break;
                reader.Feed(buf, size_t(n));
                Frame in;
                while (reader.Next(in) == FrameReader::Result::Frame)
                    if (in.type == FrameType::PeerState && in.value == kPeerDisconnected) ++dropped;
            }
            if ((p.revents & POLLOUT) && ::send(server.fd(), wire.data(), wire.size(), MSG_NOSIGNAL) > 0)
                flooded += wire.size();
        }
    });

    // Newcomers, one after another while the flood runs: each is welcomed at once.
    std::vector<double> delays;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        RawLink newcomer(broker.Port());
        ASSERT_TRUE(newcomer.connected());
        ASSERT_TRUE(newcomer.Send(Hello(kModeClient, "newcomer")));
        ASSERT_TRUE(newcomer.NextOf(FrameType::Welcome, f));
        delays.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Every stalled client is dropped once its queue is full; the server stays.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (dropped < kStalled && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    flood.join();
    EXPECT_EQ(dropped.load(), kStalled);
    EXPECT_GT(flooded.load(), size_t(kStalled) * 8000);
    std::sort(delays.begin(), delays.end());
    EXPECT_LT(delays.front(), 100.0) << "the fastest of five newcomers waited " << delays.front() << " ms";
    EXPECT_LT(delays[delays.size() / 2], 1000.0) << "the median newcomer waited " << delays[delays.size() / 2] << " ms";
    RawLink after(broker.Port());
    ASSERT_TRUE(after.Send(Hello(kModeClient, "after")));
    EXPECT_TRUE(after.NextOf(FrameType::Welcome, f));
}

TEST(PeerBrokerControlTest, ControlAndBadFramesCloseTheLinkWithAnError) {
    PeerBroker broker;
    BrokerOptions o;
    o.port = 0;
    ASSERT_TRUE(broker.Start(o));
    PeerSessionOptions s;
    s.port = broker.Port();
    s.sessionId = "KorvalisBT";
    Recorder rec;
    PeerClient c;
    ASSERT_TRUE(c.Open(s, &rec));
    ASSERT_TRUE(c.RefuseRequests(true));
    // the broker answers with an error and closes: the reader reports the loss
    ASSERT_TRUE(rec.Wait("session"));
    EXPECT_FALSE(c.IsOpen());

    struct Case {
        const char* what;
        std::string wire;
    } cases[] = {
        {"garbage length", std::string("\xFF\xFF\xFF\x7F", 4)},
        {"data before hello", EncodeFrame(Frame{FrameType::Send, 0, 0, {}, "x"})},
        {"hello without a session id", EncodeFrame(Frame{FrameType::Hello, 0, kModeServer, {}, std::string("\0name", 5)})},
        {"hello with a bad mode", EncodeFrame(Frame{FrameType::Hello, 0, 9, {}, std::string("id\0n", 4)})},
        {"a broker-side frame", EncodeFrame(Frame{FrameType::Welcome, 5, 0, {}, {}})},
    };
    for (const Case& k : cases) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(broker.Port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::send(fd, k.wire.data(), k.wire.size(), MSG_NOSIGNAL), ssize_t(k.wire.size()));
        timeval tv{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string got;
        char buf[512];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, size_t(n));
        ::close(fd);
        FrameReader r;
        r.Feed(got.data(), got.size());
        Frame f;
        ASSERT_EQ(r.Next(f), FrameReader::Result::Frame) << k.what;
        EXPECT_EQ(f.type, FrameType::Error) << k.what;
        EXPECT_EQ(f.value, kErrorBadFrame) << k.what;
    }
    // the broker still serves
    PeerClient after;
    EXPECT_TRUE(after.Open(s, nullptr));
}

TEST(PeerBrokerProbeTest, ProbeAndOpenFailWithoutABroker) {
    PeerBroker broker;
    BrokerOptions o;
    o.port = 0;
    ASSERT_TRUE(broker.Start(o));
    int port = broker.Port();
    EXPECT_TRUE(ProbeBroker("127.0.0.1", port, 30000));
    broker.Stop();
    EXPECT_FALSE(ProbeBroker("127.0.0.1", port, 200));
    PeerClient c;
    PeerSessionOptions s;
    s.port = port;
    s.sessionId = "KorvalisBT";
    std::string error;
    EXPECT_FALSE(c.Open(s, nullptr, &error));
    EXPECT_NE(error.find("no peer broker"), std::string::npos);
    // a second broker on a port in use is refused with a reason
    PeerBroker a, b;
    ASSERT_TRUE(a.Start(o));
    BrokerOptions same = o;
    same.port = a.Port();
    EXPECT_FALSE(b.Start(same, &error));
    EXPECT_NE(error.find("bind"), std::string::npos);
}

// A program on the broker's port that accepts and then says nothing, never reads, or sends its
// welcome one byte a second: opening a link to it never waits for it. Begin returns while the
// program still stalls (its opening is given ten minutes, so a caller held up until then would
// never see the program's second second); frames sent meanwhile are taken at once; Close ends
// the opening without a report; and with a short time-out the opening ends in one report.
TEST(PeerClientHostileBroker, AStallingBrokerNeverHoldsUpTheCallerAndTheOpeningEndsInAReport) {
    const struct {
        const char* name;
        qxtest::HostileBroker::Mode mode;
    } cases[] = {
        {"silent", qxtest::HostileBroker::Silent},
        {"never reading", qxtest::HostileBroker::NeverReads},
        {"one byte a second", qxtest::HostileBroker::Trickle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::HostileBroker hostile({c.mode});
        ASSERT_GT(hostile.Port(), 0);
        std::atomic<int> seconds{0};
        hostile.OnSecond([&](int, int second) { seconds = second; });
        PeerSessionOptions s;
        s.port = hostile.Port();
        s.sessionId = "KorvalisBT";
        s.timeoutMs = 600000;
        Recorder rec;
        PeerClient c1;
        ASSERT_TRUE(c1.Begin(s, &rec));
        EXPECT_TRUE(c1.IsOpening());
        EXPECT_TRUE(c1.SetAvailable(true)) << "queued behind the hello";
        const std::string payload(100, 'x');
        EXPECT_TRUE(c1.Send({}, payload.data(), payload.size()));
        // The program has the link and keeps stalling while this thread goes on.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((hostile.Links() < 1 || seconds < 2) && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(seconds.load(), 2);
        EXPECT_TRUE(c1.IsOpening());
        EXPECT_EQ(c1.OwnId(), 0u);
        c1.Close();
        EXPECT_FALSE(c1.IsOpening());
        EXPECT_TRUE(rec.None("open failed", 100)) << "a closed client reports nothing";

        s.timeoutMs = 300;
        PeerClient c2;
        ASSERT_TRUE(c2.Begin(s, &rec));
        Event e;
        ASSERT_TRUE(rec.Wait("open failed", &e));
        EXPECT_NE(e.text.find("did not answer"), std::string::npos) << e.text;
        EXPECT_FALSE(c2.IsOpen());
        EXPECT_FALSE(c2.IsOpening());
        EXPECT_FALSE(c2.SetAvailable(true)) << "nothing is taken for a link that failed";
        EXPECT_TRUE(rec.None("opened", 100));
        EXPECT_TRUE(rec.None("session", 100)) << "a link that never opened is no session failure";
    }
}

// A broker that welcomes and then stops reading: sending never blocks; once what waits passes
// the queue's limit the link is given up as if it had ended.
TEST(PeerClientHostileBroker, ABrokerThatStopsReadingEndsTheLinkInsteadOfBlockingTheSender) {
    qxtest::HostileBroker hostile({qxtest::HostileBroker::WelcomeThenDeaf});
    ASSERT_GT(hostile.Port(), 0);
    PeerSessionOptions s;
    s.port = hostile.Port();
    s.sessionId = "KorvalisBT";
    Recorder rec;
    PeerClient c;
    std::string error;
    ASSERT_TRUE(c.Open(s, &rec, &error)) << error;
    EXPECT_EQ(c.OwnId(), 7u);
    const std::string payload(4000, 'x');
    size_t sent = 0;
    // The kernel's buffers on both sides take some megabytes; the client's own queue then fills.
    while (sent < (size_t(256) << 20) && c.Send({}, payload.data(), payload.size())) sent += payload.size();
    EXPECT_LT(sent, size_t(256) << 20) << "the client took everything it was given";
    ASSERT_TRUE(rec.Wait("session"));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(c.Send({}, payload.data(), payload.size()));
}

// Opening is asynchronous with a real broker too: Begin returns, the welcome is reported, and what
// was sent before it went out after the hello.
TEST_F(PeerBrokerTest, BeginReportsTheWelcomeAndSendsWhatCameBeforeItInOrder) {
    Recorder serverRec, clientRec;
    PeerClient server, client;
    serverRec.client = &server;
    serverRec.answer = 1;
    ASSERT_TRUE(server.Begin(Options(kModeServer, "Host|m=1|"), &serverRec));
    ASSERT_TRUE(server.SetAvailable(true));
    Event opened;
    ASSERT_TRUE(serverRec.Wait("opened", &opened));
    EXPECT_EQ(opened.peer, server.OwnId());
    EXPECT_TRUE(server.IsOpen());
    ASSERT_TRUE(client.Begin(Options(kModeClient, "Korvalis Device"), &clientRec));
    Event e;
    ASSERT_TRUE(clientRec.Wait("state", &e, kPeerAvailable)) << "the server's availability went out after its hello";
    EXPECT_EQ(e.peer, server.OwnId());
}
