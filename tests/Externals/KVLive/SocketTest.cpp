// The portal's socket on loopback: the host cache and its lookups, the exchange's states, the
// reply's length header and bounds, and the thin POSIX slots.
#include "PortalTestSupport.h"

#include "online_support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>

#include <atomic>
#include <memory>

namespace {

using kvlive::CIPhoneSocket;
using kvlive::KVXPlayerSocket;
using online_test::HttpReply;
using online_test::HttpTestServer;
using online_test::WaitUntil;

// Hands the socket one fixed request and keeps a copy of each body it delivers. GetSendData points
// into the request member, so the sink has to outlive the exchange; the tests declare it before
// the socket, which is therefore destroyed first.
class Sink : public kvlive::KVXPlayerSocketObserver {
public:
    explicit Sink(std::string r = "GET /p HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") : request(std::move(r)) {}
    const char* GetSendData() override { return request.data(); }
    int32_t GetSendLength() override { return static_cast<int32_t>(request.size()); }
    void OnReceive(const char* data, int32_t length) override {
        // The length is used rather than a terminator, so a body such as "a\0b\0\0c" is kept with
        // all six bytes.
        bodies.emplace_back(data, static_cast<size_t>(length));
    }
    std::string request;
    std::vector<std::string> bodies;
};

void CacheLoopback(const char* name) {
    in_addr a{};
    inet_pton(AF_INET, "127.0.0.1", &a);
    kvlive::HostCacheAdd(name, &a, sizeof a);
}

// Counts resolver calls. A lookup runs beside the test's own thread, so the counter is atomic; a
// test that compares it sets it to 0 first.
std::atomic<int> g_resolves{0};
bool FailingResolver(const char*, in_addr*) {
    ++g_resolves;
    return false;
}
bool LoopbackResolver(const char*, in_addr* a) {
    ++g_resolves;
    // inet_pton answers 1 only for success; 0 (bad text) and -1 (unknown family) must both count
    // as a failed lookup.
    return inet_pton(AF_INET, "127.0.0.1", a) == 1;
}

class PortalSocketTest : public kvlive_test::PortalFixture {
protected:
    // Each Run moves the exchange on by a step, so it is called until the state is done, error or
    // closed. The caller asserts the result, because a wait that gives up leaves the socket busy.
    bool RunUntilIdle(KVXPlayerSocket& s) {
        return WaitUntil([&] {
            s.Run();
            return !s.IsBusy();
        });
    }
};

TEST_F(PortalSocketTest, ACachedHostResolvesAndCreatesInOneRun) {
    CacheLoopback("portal.test");
    Sink sink;
    CIPhoneSocket s("portal.test", 80, &sink);
    s.Start();
    // One Run has to take the cached address and create the socket, which is why the state is
    // already kConnecting and the descriptor valid with no lookup started.
    s.Run();
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kConnecting);
    EXPECT_GE(s.GetDescriptor(), 0);
    EXPECT_EQ(s.LookupsStarted(), 0);
    EXPECT_TRUE(print.Has("GetHostByName() Existed portal.test \n"));
}

TEST_F(PortalSocketTest, AFailedLookupEndsAfterTenSecondsAndTheNextRequestLooksUpAgain) {
    // Time stands still at 1000 until the test moves it, so the ten seconds are checked to the
    // millisecond without being waited for. The clock is declared before the scope that installs
    // it and so outlives it.
    platform::clock::ManualTimeSource clock(1000);
    platform::clock::ScopedTimeSource scoped(&clock);
    g_resolves = 0;
    kvlive::SetHostResolver(FailingResolver);
    Sink sink;
    CIPhoneSocket s("nowhere.test", 80, &sink);
    s.Start();
    s.Run();
    ASSERT_TRUE(WaitUntil([&] { return !s.IsLookupBusy(); }));
    // The failed answer is already in. Further runs must neither end the exchange nor start a
    // second lookup; only the time limit ends it.
    for (int i = 0; i < 5; ++i) s.Run();
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kLookUp);
    EXPECT_EQ(s.LookupsStarted(), 1);
    // At 9999 ms the exchange still waits; one more millisecond makes 10000 and gives kError, so
    // the limit itself already counts as expired.
    clock.advanceMs(9999);
    s.Run();
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kLookUp);
    clock.advanceMs(1);
    s.Run();
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kError);

    // The name resolves now: the next exchange starts a new lookup and goes on.
    kvlive::SetHostResolver(LoopbackResolver);
    s.Start();
    s.Run();
    EXPECT_EQ(s.LookupsStarted(), 2);
    // The answer comes from the lookup's own thread, so the number of runs needed is not fixed and
    // the state is polled.
    ASSERT_TRUE(WaitUntil([&] {
        s.Run();
        return s.GetState() != KVXPlayerSocket::kLookUp;
    }));
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kConnecting);
    // One call of the failing resolver and one of the loopback resolver: the failure was not
    // remembered as an answer for the name.
    EXPECT_EQ(g_resolves.load(), 2);
    EXPECT_TRUE(print.Has("GetHostByName() - Add nowhere.test \n"));
}

TEST_F(PortalSocketTest, AFifthHostReplacesTheOldestEntry) {
    kvlive::SetHostResolver(LoopbackResolver);
    Sink sink;
    // The hosts are looked up strictly one after another, each finished before the next begins.
    // That fixes the order of the entries and makes h1 the oldest when h5 arrives.
    for (const char* name : {"h1", "h2", "h3", "h4", "h5"}) {
        CIPhoneSocket s(name, 80, &sink);
        s.Start();
        ASSERT_TRUE(WaitUntil([&] {
            s.Run();
            return s.GetState() != KVXPlayerSocket::kLookUp;
        })) << name;
        EXPECT_EQ(s.GetState(), KVXPlayerSocket::kConnecting) << name;
    }
    EXPECT_EQ(kvlive::HostCacheCount(), 4u);
    EXPECT_FALSE(kvlive::HostCacheFind("h1"));
    for (const char* name : {"h2", "h3", "h4", "h5"}) EXPECT_TRUE(kvlive::HostCacheFind(name)) << name;
}

TEST_F(PortalSocketTest, ADestroyedSocketJoinsItsRunningLookup) {
    // The pause of 100 ms keeps the lookup running while the test checks IsLookupBusy and then
    // leaves the scope of the socket.
    kvlive::SetHostResolver([](const char*, in_addr* a) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return inet_pton(AF_INET, "127.0.0.1", a) == 1;
    });
    Sink sink;
    {
        // The socket lives in a scope of its own, so its destructor runs while the resolver still
        // sleeps. Because it waits for the lookup, the cache check after the scope cannot come
        // before the late answer.
        CIPhoneSocket s("slow.test", 80, &sink);
        s.Start();
        s.Run();
        EXPECT_TRUE(s.IsLookupBusy());
    }
    // Cancelled: the late answer is not cached.
    EXPECT_FALSE(kvlive::HostCacheFind("slow.test"));
}

// One scripted reply and the state it must lead to: 6 is kDone, 7 is kError. The body is compared
// only for 6; for 7 the sink must have received nothing.
struct ReplyCase {
    const char* name;
    HttpReply reply;
    int32_t state;
    std::string body;
    size_t limit = KVXPlayerSocket::kDefaultBodyLimit;
};

TEST_F(PortalSocketTest, RepliesTable) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    // 41 header bytes and 2007 body bytes: 2048 in all.
    std::string exact = head + "2007\r\n\r\n";
    // The first 33 bytes are the status line and the field name, then come "2007" and two line
    // ends: 33 + 4 + 4 = 41. The expected body in the table is cut at this offset, so a changed
    // header must fail here first.
    ASSERT_EQ(exact.size(), 41u);
    exact += std::string(2048 - exact.size(), 'e');
    // The size is given because the text would otherwise end at its first zero byte.
    const std::string zeros("a\0b\0\0c", 6);
    // The split offsets are chosen against the header. 20 falls inside the name Content-Length. In
    // "body split" the header has 39 bytes, so cuts at 40 and 43 deliver the body in pieces of 1,
    // 3 and 6 bytes.
    ReplyCase cases[] = {
        {"length as the last header line", HttpReply::Whole("HTTP/1.1 200 OK\r\nX: y\r\nContent-Length: 5\r\n\r\nhello"), 6, "hello"},
        {"length in another case", HttpReply::Whole("HTTP/1.1 200 OK\r\ncontent-LENGTH:5\r\n\r\nhello"), 6, "hello"},
        {"header split over two receives", HttpReply::Split(head + "5\r\nX: 1\r\n\r\nhello", {20}), 6, "hello"},
        {"body split", HttpReply::Split(head + "10\r\n\r\n0123456789", {40, 43}), 6, "0123456789"},
        {"2048 bytes in one piece", HttpReply::Whole(exact), 6, exact.substr(41)},
        {"body holding zero bytes", HttpReply::Whole(head + "6\r\n\r\n" + zeros), 6, zeros},
        {"empty body", HttpReply::Whole(head + "0\r\n\r\n"), 6, ""},
        {"bytes past the length dropped", HttpReply::Whole(head + "3\r\n\r\nabcdef"), 6, "abc"},
        {"no length, closed", HttpReply::Whole("HTTP/1.1 200 OK\r\n\r\nbody").ThenClose(), 7, ""},
        {"shorter than its length", HttpReply::Whole(head + "10\r\n\r\nabc").ThenClose(), 7, ""},
        {"closed inside the header", HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-").ThenClose(), 7, ""},
        {"malformed length", HttpReply::Whole(head + "12x\r\n\r\nabc").ThenClose(), 7, ""},
        {"length over the limit", HttpReply::Whole(head + "101\r\n\r\nabc").ThenClose(), 7, "", 100},
        {"body over the limit", HttpReply::Whole("HTTP/1.1 200 OK\r\n\r\n" + std::string(200, 'x')), 7, "", 100},
        {"header over 64 KiB", HttpReply::Whole("HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'h')), 7, ""},
        {"reset", HttpReply::Reset(), 7, ""},
    };
    for (ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server({{c.reply}});
        Sink sink;
        CIPhoneSocket s("127.0.0.1", server.Port(), &sink);
        // Two cases lower the limit to 100: one announces 101 bytes, just one too many, and the
        // other sends 200 without announcing any length.
        s.SetBodyLimit(c.limit);
        s.Start();
        ASSERT_TRUE(RunUntilIdle(s));
        EXPECT_EQ(s.GetState(), c.state);
        // The exchange gives up its descriptor by itself, after success as after failure.
        EXPECT_EQ(s.GetDescriptor(), -1);
        if (c.state == KVXPlayerSocket::kDone) {
            // However many pieces arrived, the observer hears once, with the whole body.
            ASSERT_EQ(sink.bodies.size(), 1u);
            EXPECT_EQ(sink.bodies[0], c.body);
        } else {
            EXPECT_TRUE(sink.bodies.empty());
            // A refused reply leaves its reason in GetFailure, and the same text goes to the debug
            // print.
            EXPECT_FALSE(s.GetFailure().empty());
            EXPECT_TRUE(print.Has("XSocket::Run(): reply refused: " + s.GetFailure() + "\n"));
        }
    }
}

TEST_F(PortalSocketTest, AConnectedSocketBlocksAgain) {
    // A server that never answers keeps the exchange from finishing, so the states on the way can
    // be looked at.
    HttpTestServer server({{HttpReply::Never()}});
    Sink sink;
    CIPhoneSocket s("127.0.0.1", server.Port(), &sink);
    s.Start();
    s.Run();
    // A dotted address is taken without a lookup.
    ASSERT_EQ(s.GetState(), KVXPlayerSocket::kConnecting);
    EXPECT_EQ(s.LookupsStarted(), 0);
    EXPECT_EQ(kvlive::HostCacheCount(), 0u);
    // This run begins the connection. The descriptor must be non-blocking by then, or a slow peer
    // would hold up the caller inside Run.
    s.Run();
    ASSERT_NE(fcntl(s.GetDescriptor(), F_GETFL, 0) & O_NONBLOCK, 0);
    ASSERT_TRUE(WaitUntil([&] {
        s.Run();
        return s.GetState() == KVXPlayerSocket::kSending;
    }));
    // Once connected, the flag is taken off again before sending, and the connect progress is back
    // at its start value.
    EXPECT_EQ(fcntl(s.GetDescriptor(), F_GETFL, 0) & O_NONBLOCK, 0);
    EXPECT_EQ(s.GetConnectProgress(), KVXPlayerSocket::kConnectNone);
}

TEST_F(PortalSocketTest, TheWholeRequestIsSent) {
    HttpTestServer server({{HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")}});
    // A body this large may be taken by the system in several parts, so the socket has to go on
    // from where the last send stopped.
    std::string body(600000, 'b');
    Sink sink("POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 600000\r\n\r\n" + body);
    CIPhoneSocket s("127.0.0.1", server.Port(), &sink);
    s.Start();
    ASSERT_TRUE(RunUntilIdle(s));
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kDone);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, body);
}

TEST_F(PortalSocketTest, CloseEndsOnlyARunningExchange) {
    // States 1 to 5 become 8.
    for (int32_t target = KVXPlayerSocket::kLookUp; target <= KVXPlayerSocket::kComplete; ++target) {
        SCOPED_TRACE(target);
        // Only the kComplete case needs a real reply; for the earlier states a silent server is
        // enough and cannot push the exchange past the target.
        HttpTestServer server({{target == KVXPlayerSocket::kComplete
                                    ? HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx")
                                    : HttpReply::Never()}});
        Sink sink;
        CIPhoneSocket s("127.0.0.1", server.Port(), &sink);
        s.Start();
        ASSERT_TRUE(WaitUntil([&] {
            // The state is looked at before running, because for a dotted address the first Run
            // already leaves kLookUp and that target would be missed.
            if (s.GetState() == target) return true;
            s.Run();
            return s.GetState() == target;
        }));
        s.Close();
        EXPECT_EQ(s.GetState(), KVXPlayerSocket::kClosed);
        EXPECT_EQ(s.GetDescriptor(), -1);
        EXPECT_FALSE(s.IsBusy());
        // This holds for kComplete too: the body is handed over only by the step that follows that
        // state.
        EXPECT_TRUE(sink.bodies.empty());
    }
    // States 0, 6 and 7 stay.
    Sink sink;
    CIPhoneSocket idle("127.0.0.1", 1, &sink);
    idle.Close();
    EXPECT_EQ(idle.GetState(), KVXPlayerSocket::kIdle);

    HttpTestServer done({{HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx")}});
    CIPhoneSocket s6("127.0.0.1", done.Port(), &sink);
    s6.Start();
    ASSERT_TRUE(RunUntilIdle(s6));
    ASSERT_EQ(s6.GetState(), KVXPlayerSocket::kDone);
    // Close on a finished exchange must not overwrite its result, so a caller can still tell
    // success from failure afterwards.
    s6.Close();
    EXPECT_EQ(s6.GetState(), KVXPlayerSocket::kDone);

    HttpTestServer reset({{HttpReply::Reset()}});
    CIPhoneSocket s7("127.0.0.1", reset.Port(), &sink);
    s7.Start();
    ASSERT_TRUE(RunUntilIdle(s7));
    ASSERT_EQ(s7.GetState(), KVXPlayerSocket::kError);
    s7.Close();
    EXPECT_EQ(s7.GetState(), KVXPlayerSocket::kError);
}

TEST_F(PortalSocketTest, ARefusedConnectionEndsInError) {
    // A port nothing listens on: bind one, then close it.
    CIPhoneSocket probe(nullptr, 0, nullptr);
    ASSERT_TRUE(probe.CreateTcpSocket());
    // Bind returns the port it really got, which may lie above 40000 if that one is taken, so the
    // returned value is used from here on.
    int32_t port = probe.Bind("127.0.0.1", 40000);
    ASSERT_GT(port, 0);
    probe.CloseSocket();
    Sink sink;
    CIPhoneSocket s("127.0.0.1", port, &sink);
    s.Start();
    ASSERT_TRUE(WaitUntil([&] {
        s.Run();
        return !s.IsBusy();
    }));
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kError);
    EXPECT_EQ(s.GetConnectProgress(), 0);
}

TEST_F(PortalSocketTest, ThinSlotsWorkOnLoopback) {
    // Listen and accept.
    CIPhoneSocket listener(nullptr, 0, nullptr);
    ASSERT_TRUE(listener.CreateTcpSocket());
    int32_t port = listener.Bind("127.0.0.1", 41000);
    ASSERT_GT(port, 0);
    EXPECT_EQ(listener.GetLocalPort(), port);
    ASSERT_TRUE(listener.Listen(4));
    CIPhoneSocket client(nullptr, 0, nullptr);
    ASSERT_TRUE(client.CreateTcpSocket());
    // The connect is polled until it returns 1. State 7 also ends the wait, so a failed connect
    // shows up in the next assertion at once.
    ASSERT_TRUE(WaitUntil([&] { return client.ConnectTo("127.0.0.1", port) == 1 || client.GetState() == 7; }));
    ASSERT_EQ(client.GetConnectProgress(), KVXPlayerSocket::kConnectDone);
    std::unique_ptr<KVXPlayerSocket> accepted;
    ASSERT_TRUE(WaitUntil([&] {
        // Accept returns null while no connection is waiting; otherwise the caller owns the new
        // socket, which the unique_ptr deletes.
        accepted.reset(listener.Accept());
        return accepted != nullptr;
    }));
    EXPECT_EQ(accepted->GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(accepted->GetKind(), KVXPlayerSocket::kKindTcp);

    // A taken port moves Bind upward; a socket that cannot bind gives up after a bounded number
    // of ports.
    CIPhoneSocket second(nullptr, 0, nullptr);
    ASSERT_TRUE(second.CreateTcpSocket());
    // The listener still holds this port, so Bind has to try the ones above it.
    int32_t moved = second.Bind("127.0.0.1", port);
    EXPECT_GT(moved, port);
    EXPECT_LT(moved, port + CIPhoneSocket::kBindAttempts);
    EXPECT_EQ(second.Bind("127.0.0.1", 44000), -1);  // already bound
    CIPhoneSocket none(nullptr, 0, nullptr);
    // No socket was created for this object, so every attempt fails and -1 comes back.
    EXPECT_EQ(none.Bind("127.0.0.1", 42000), -1);

    // Datagrams both ways.
    CIPhoneSocket a(nullptr, 0, nullptr), b(nullptr, 0, nullptr);
    ASSERT_TRUE(a.CreateUdpSocket());
    ASSERT_TRUE(b.CreateUdpSocket());
    EXPECT_EQ(a.GetKind(), KVXPlayerSocket::kKindUdp);
    int32_t bPort = b.Bind("127.0.0.1", 43000);
    ASSERT_GT(bPort, 0);
    // a was never bound; the system gives it a local port with this first send, and that is the
    // port b must see as the sender's.
    EXPECT_EQ(a.SendTo("ping", 4, "127.0.0.1", bPort), 4);
    char buffer[16] = {};
    std::string from;
    int32_t fromPort = 0;
    ASSERT_TRUE(WaitUntil([&] { return b.RecvFromAny(buffer, sizeof buffer, from, fromPort) == 4; }));
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(from, "127.0.0.1");
    EXPECT_EQ(fromPort, a.GetLocalPort());
    EXPECT_EQ(a.SendTo("x", 1, "not an address", bPort), -1);
    EXPECT_EQ(a.Select(2), -1);
    EXPECT_TRUE(a.SetBroadcast());

    // The local address is never the loopback one.
    std::string local = "unset";
    EXPECT_EQ(a.GetLocalAddress(local), 1);
    EXPECT_NE(local, "127.0.0.1");
    std::string host;
    // The two slots signal success differently: GetLocalAddress with 1, GetHostName with 0.
    EXPECT_EQ(a.GetHostName(host), 0);
    EXPECT_FALSE(host.empty());
}

}  // namespace
