// The socket: name lookup on its thread with the host cache, the 2 s guard and the 10 s time-out,
// the non-blocking connect and its 30 s time-out, Select's refusals.
#include "Externals/KVOnline/Transport/TransportTestSupport.h"

#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace sock_imp_test {

using namespace KVBaseLib;
using namespace transport_test;
using online_test::LoopbackServer;
using online_test::LoopbackServerOptions;
using online_test::ServerStep;
using online_test::WaitUntil;

// Name lookup state (the flag, the thread, the cache and the guard) belongs to KVXSockPosixImp as
// a class, not to one socket, so these tests reach it through static calls. The steered resolver
// goes in during SetUp, and TransportFixture's destructor puts the earlier one back.
class SockImpTest : public TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        UseTestResolver();
    }
    // Starts a lookup of the name and waits until it has ended; the record is then cached.
    KVXHostRecordPtr Resolve(const std::string& name) {
        // Moves past the guard left by an earlier lookup; inside it the next call would start
        // nothing and the name would never reach the cache.
        clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
        // The first call only starts the thread and answers null; the answer comes from the cache
        // on the second call. A name that is already cached would fail this expectation, so use
        // Resolve once per name while the cache lives.
        EXPECT_EQ(KVXSockPosixImp::GetHostByName(name.c_str()), nullptr);
        EXPECT_TRUE(WaitUntil([] { return !KVXSockPosixImp::IsLookupThreadRunning(); }));
        return KVXSockPosixImp::GetHostByName(name.c_str());
    }
    // Calls ConnectByName until the state leaves the given one.
    int32_t ConnectUntilStateLeaves(KVXSockImp& s, const char* host, uint16_t port, int32_t from) {
        int32_t result = 0;
        // Whether the wait succeeded is not reported: the caller gets the result of the last
        // ConnectByName and has to check the state itself.
        WaitUntil([&] {
            result = s.ConnectByName(host, port);
            return s.GetConnectState() != from;
        });
        return result;
    }
};

TEST_F(SockImpTest, ConnectsThroughTheLookupAndTheCacheToALoopbackServer) {
    LoopbackServer server({{ServerStep::StaySilent()}});
    KVXSockPosixImp socket;
    ASSERT_EQ(socket.CreateSocket(KVXSockImp::kTypeTcp), 1);
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    EXPECT_EQ(ConnectUntilStateLeaves(socket, "game.test", server.Port(), KVXSockImp::kConnectIdle), 0);
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnecting);
    EXPECT_TRUE(Logged("start get server:game.test."));
    EXPECT_TRUE(Logged("start connect to game.test[127.0.0.1]:" + std::to_string(server.Port()) + "."));
    // The call that completes the connect returns 1 once; later calls return 0.
    EXPECT_EQ(ConnectUntilStateLeaves(socket, "game.test", server.Port(), KVXSockImp::kConnecting), 1);
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnected);
    EXPECT_EQ(socket.ConnectByName("game.test", server.Port()), 0);
    // The system completes a TCP connect before the server's thread has accepted it, so the count
    // may lag behind the client's state.
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 1; }));
    EXPECT_FALSE(KVXSockPosixImp::IsLookupFlagSet());
    EXPECT_EQ(KVXSockPosixImp::CachedHostCount(), 1u);

    // A second socket finds the name in the cache: no new lookup.
    KVXSockPosixImp second;
    ASSERT_EQ(second.CreateSocket(KVXSockImp::kTypeTcp), 1);
    // The clock has not moved since the first lookup, so the guard would still hold back a new
    // one. Leaving the idle state therefore already shows that the cache answered.
    EXPECT_EQ(ConnectUntilStateLeaves(second, "game.test", server.Port(), KVXSockImp::kConnectIdle), 0);
    EXPECT_EQ(second.GetConnectState(), KVXSockImp::kConnecting);
    EXPECT_EQ(TestResolver::Get().Calls().size(), 1u);
}

TEST_F(SockImpTest, AnUnresolvableNameFailsAtTenSecondsAndClearsTheFlag) {
    TestResolver::Get().Fail("nowhere.test");
    KVXSockPosixImp socket;
    ASSERT_EQ(socket.CreateSocket(KVXSockImp::kTypeTcp), 1);
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    EXPECT_EQ(socket.ConnectByName("nowhere.test", 80), 0);
    // The replaced clock stands still while this waits in real time, so the thread's end and the
    // time-out can be checked apart.
    ASSERT_TRUE(WaitUntil([] { return !KVXSockPosixImp::IsLookupThreadRunning(); }));
    // The failed lookup leaves the flag set until the time-out.
    EXPECT_TRUE(KVXSockPosixImp::IsLookupFlagSet());
    // 9,999 ms after the lookup began: one short of the limit, so the call still only reports that
    // it is waiting.
    clock.advanceMs(KVXSockPosixImp::kLookupTimeoutMs - 1);
    EXPECT_EQ(socket.ConnectByName("nowhere.test", 80), 0);
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnectIdle);
    EXPECT_TRUE(Logged("Waiting..."));
    // Now exactly 10,000 ms have passed. The lookup time-out strikes on reaching its limit, while
    // the connect time-out strikes only beyond its own.
    clock.advanceMs(1);
    EXPECT_EQ(socket.ConnectByName("nowhere.test", 80), 0);
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnectFailed);
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_TRUE(Logged("Time out.", Log::KVONLINE_LOG_ERROR));
    EXPECT_FALSE(KVXSockPosixImp::IsLookupFlagSet());
}

TEST_F(SockImpTest, ACachedNameWaitsWhileAnotherLookupRuns) {
    // The cache lives only as long as some socket does, so this otherwise idle one keeps it for
    // the whole test.
    KVXSockPosixImp keepCache;
    ASSERT_NE(Resolve("first.test"), nullptr);
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    // Blocking has to come before the second lookup starts, or that lookup could end before the
    // checks below run.
    TestResolver::Get().Block();
    EXPECT_EQ(KVXSockPosixImp::GetHostByName("second.test"), nullptr);
    EXPECT_TRUE(KVXSockPosixImp::IsLookupFlagSet());
    // The name is cached, yet the answer is null: a running lookup thread holds back cached names
    // too.
    EXPECT_EQ(KVXSockPosixImp::GetHostByName("first.test"), nullptr);
    EXPECT_TRUE(Logged("The gethostbyname thread is running."));
    // Without the release the lookup thread would stay in the resolver for up to 30 s.
    TestResolver::Get().Release();
    ASSERT_TRUE(WaitUntil([] { return !KVXSockPosixImp::IsLookupThreadRunning(); }));
    KVXHostRecordPtr first = KVXSockPosixImp::GetHostByName("first.test");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "first.test");
    EXPECT_EQ(first->address.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_NE(KVXSockPosixImp::GetHostByName("second.test"), nullptr);
}

TEST_F(SockImpTest, LookupsStartAtMostOncePerTwoSeconds) {
    KVXSockPosixImp keepCache;
    ASSERT_NE(Resolve("a.test"), nullptr);
    // 1,999 ms after the lookup of a.test: the call answers null, sets no flag and never reaches
    // the resolver.
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs - 1);
    EXPECT_EQ(KVXSockPosixImp::GetHostByName("b.test"), nullptr);
    EXPECT_FALSE(KVXSockPosixImp::IsLookupFlagSet());
    EXPECT_EQ(TestResolver::Get().Calls().size(), 1u);
    // At exactly 2,000 ms the guard is open again.
    clock.advanceMs(1);
    EXPECT_EQ(KVXSockPosixImp::GetHostByName("b.test"), nullptr);
    ASSERT_TRUE(WaitUntil([] { return !KVXSockPosixImp::IsLookupThreadRunning(); }));
    EXPECT_EQ(TestResolver::Get().Calls(), (std::vector<std::string>{"a.test", "b.test"}));
}

TEST_F(SockImpTest, TheCacheEndsWithTheLastSocket) {
    // Held by pointer so that each socket can be ended at a chosen point.
    auto one = std::make_unique<KVXSockPosixImp>();
    auto two = std::make_unique<KVXSockPosixImp>();
    ASSERT_NE(Resolve("kept.test"), nullptr);
    one.reset();
    EXPECT_EQ(KVXSockPosixImp::CachedHostCount(), 1u);
    two.reset();
    EXPECT_EQ(KVXSockPosixImp::CachedHostCount(), 0u);
    KVXSockPosixImp fresh;
    // Resolve expects null from its first call, so it also shows that the new socket did not
    // inherit the old cache.
    ASSERT_NE(Resolve("kept.test"), nullptr);
    EXPECT_EQ(TestResolver::Get().Calls().size(), 2u);
}

TEST_F(SockImpTest, AnEleventhNameReplacesTheOldest) {
    KVXSockPosixImp keepCache;
    // Eleven names, host0 to host10. Each Resolve steps over the guard, so each one gets its own
    // lookup.
    for (int i = 0; i <= 10; ++i) {
        ASSERT_NE(Resolve("host" + std::to_string(i) + ".test"), nullptr) << i;
    }
    EXPECT_EQ(KVXSockPosixImp::CachedHostCount(), KVXSockPosixImp::kCacheSize);
    // host1 is the second oldest; finding it shows that only one entry made room.
    EXPECT_NE(KVXSockPosixImp::GetHostByName("host1.test"), nullptr);
    EXPECT_NE(KVXSockPosixImp::GetHostByName("host10.test"), nullptr);
    // host0 is gone: asking for it inside the guard finds nothing and starts nothing.
    EXPECT_EQ(KVXSockPosixImp::GetHostByName("host0.test"), nullptr);
    EXPECT_EQ(TestResolver::Get().Calls().size(), 11u);
}

TEST_F(SockImpTest, NamesOfUpTo1024CharactersAreLookedUp) {
    KVXSockPosixImp keepCache;
    const std::string longest(1024, 'a');
    const std::string tooLong(1025, 'b');
    // Opens the guard first, so that the null below can only come from the name's length.
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    EXPECT_EQ(KVXSockPosixImp::GetHostByName(tooLong.c_str()), nullptr);
    // (the log keeps the first 1,022 characters of a message)
    EXPECT_TRUE(Logged("server name invalid:" + tooLong.substr(0, 1000), Log::KVONLINE_LOG_ERROR));
    EXPECT_FALSE(KVXSockPosixImp::IsLookupFlagSet());
    EXPECT_NE(Resolve(longest), nullptr);
    EXPECT_EQ(TestResolver::Get().Calls(), std::vector<std::string>{longest});

    // A connect to the refused name fails at once.
    KVXSockPosixImp socket;
    ASSERT_EQ(socket.CreateSocket(KVXSockImp::kTypeTcp), 1);
    // Unlike a name that cannot be resolved, this one does not wait for the 10 s time-out.
    EXPECT_EQ(socket.ConnectByName(tooLong.c_str(), 80), 0);
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnectFailed);
}

TEST_F(SockImpTest, AListenerThatNeverAcceptsFailsTheConnectAt30001Ms) {
    LoopbackServerOptions options;
    options.neverAccept = true;
    LoopbackServer server({}, options);
    KVXSockPosixImp socket;
    ASSERT_EQ(socket.CreateSocket(KVXSockImp::kTypeTcp), 1);
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    ConnectUntilStateLeaves(socket, "127.0.0.1", server.Port(), KVXSockImp::kConnectIdle);
    ASSERT_EQ(socket.GetConnectState(), KVXSockImp::kConnecting);
    // At exactly 30,000 ms the connect is still allowed to go on; one more millisecond ends it.
    clock.advanceMs(30000);
    EXPECT_EQ(socket.ConnectByName("127.0.0.1", server.Port()), 0);
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnecting);
    clock.advanceMs(1);
    EXPECT_EQ(socket.ConnectByName("127.0.0.1", server.Port()), 0);
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnectFailed);
    EXPECT_EQ(socket.GetDescriptor(), -1);
    // Only the replaced clock has moved, so this number comes from the socket's own time-out and
    // not from the system.
    EXPECT_EQ(socket.GetLastError(), ETIMEDOUT);
}

TEST_F(SockImpTest, ARefusedConnectFailsWithTheSystemsErrorNumber) {
    int port;
    {
        // This server lives just long enough to yield a port number; once the block ends nobody
        // listens there.
        LoopbackServer closed({});
        port = closed.Port();
    }
    KVXSockPosixImp socket;
    ASSERT_EQ(socket.CreateSocket(KVXSockImp::kTypeTcp), 1);
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    // Waits for the failed state itself, because a refusal may show at once or only after a spell
    // of connecting.
    WaitUntil([&] {
        socket.ConnectByName("127.0.0.1", static_cast<uint16_t>(port));
        return socket.GetConnectState() == KVXSockImp::kConnectFailed;
    });
    EXPECT_EQ(socket.GetConnectState(), KVXSockImp::kConnectFailed);
    EXPECT_EQ(socket.GetLastError(), ECONNREFUSED);
}

TEST_F(SockImpTest, SelectAndCreateSocketRefuseWhatTheyCannotServe) {
    KVXSockPosixImp socket;
    EXPECT_EQ(socket.Select(KVXSockImp::kSelectRead), -1);  // no descriptor yet
    EXPECT_EQ(socket.CreateSocket(1), 0);
    EXPECT_EQ(socket.GetDescriptor(), -1);
    ASSERT_EQ(socket.CreateSocket(KVXSockImp::kTypeTcp), 1);
    EXPECT_EQ(socket.GetSocketType(), KVXSockImp::kTypeTcp);
    struct Case {
        int32_t mode;
        int32_t expected;
    };
    // The descriptor is open here, so the -1 is owed to the mode alone.
    for (Case c : {Case{2, -1}, Case{-1, -1}, Case{7, -1}}) {
        EXPECT_EQ(socket.Select(c.mode), c.expected) << c.mode;
    }
    EXPECT_EQ(socket.CloseSocket(), 1);
    EXPECT_EQ(socket.Select(KVXSockImp::kSelectWrite), -1);
    EXPECT_EQ(socket.Accept(nullptr, nullptr), 0);
    EXPECT_EQ(socket.Listen(5), 1);
}

TEST_F(SockImpTest, DatagramsTravelBetweenTwoSockets) {
    KVXSockPosixImp receiver;
    KVXSockPosixImp sender;
    ASSERT_EQ(receiver.CreateSocket(KVXSockImp::kTypeUdp), 1);
    ASSERT_EQ(sender.CreateSocket(KVXSockImp::kTypeUdp), 1);
    int32_t port = 0;
    // Any of the ports 47000 to 47099 may be taken, so the loop tries them in turn until Bind
    // returns a positive number, the port in use.
    for (uint16_t candidate = 47000; candidate < 47100 && port <= 0; ++candidate) {
        port = receiver.Bind("127.0.0.1", candidate);
    }
    ASSERT_GT(port, 0);
    EXPECT_EQ(sender.SendTo("ping", 4, "127.0.0.1", static_cast<uint16_t>(port)), 4);
    // A datagram arrives in its own time even on loopback, so the test waits until the socket is
    // readable before it reads.
    ASSERT_TRUE(WaitUntil([&] { return receiver.Select(KVXSockImp::kSelectRead) == 1; }));
    // Zeroed, so that the four received bytes end as a C string.
    char buffer[16] = {};
    char* from = nullptr;
    uint16_t fromPort = 0;
    EXPECT_EQ(receiver.RecvFrom(buffer, sizeof(buffer), &from, &fromPort), 4);
    EXPECT_STREQ(buffer, "ping");
    ASSERT_NE(from, nullptr);
    EXPECT_STREQ(from, "127.0.0.1");
    // The sender was never bound; the system gave it a port when it sent.
    EXPECT_NE(fromPort, 0);
    // RecvFrom hands over an array that the caller has to free with delete[].
    delete[] from;
    EXPECT_EQ(sender.SendTo("x", 1, "not an address", 1), -1);
}

}  // namespace sock_imp_test
