// The TCP session over loopback servers: queued buffers in order with one send-complete each,
// replies however the server cuts them, the peer's close, failures, Stop while connecting, the
// sessions that cannot be made, and a session on a thread of its own (its wait for work, the
// wake-up a new buffer gives it, its stop).
#include "Externals/KVOnline/Transport/TransportTestSupport.h"

#include "BaseLib/KVXConnect.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>

#include <sys/socket.h>

// Everything below stays inside this file when unity builds join test files.
namespace session_test {

using namespace KVBaseLib;
using namespace transport_test;
using online_test::LoopbackServer;
using online_test::LoopbackServerOptions;
using online_test::ServerStep;
using online_test::WaitUntil;

class SessionTest : public TransportFixture {
protected:
    // A session to the server, started and connected.
    std::unique_ptr<KVXSessionTcp> Connected(const LoopbackServer& server, SessionRecorder& events) {
        clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
        auto session = std::make_unique<KVXSessionTcp>(SessionParams("127.0.0.1", server.Port(), 0));
        events.Listen(*session);
        session->Start();
        EXPECT_EQ(session->GetState(), KVXSession::kConnecting);
        EXPECT_TRUE(PumpUntil(*session, [&] { return session->GetState() != KVXSession::kConnecting; }));
        EXPECT_EQ(session->GetState(), KVXSession::kConnected);
        EXPECT_EQ(events.Count(KVXSessionEventConnectSuccess::kType), 1u);
        return session;
    }
    static ByteBuffer* Buffer(const std::string& bytes) { return NewBuffer(bytes); }
};

TEST_F(SessionTest, QueuedBuffersGoOutInOrderWithOneSendCompleteEach) {
    const std::string a = Pattern(1000, 1), b = Pattern(70000, 2), c = Pattern(3, 3);
    LoopbackServer server({{ServerStep::Read(a.size() + b.size() + c.size())}});
    SessionRecorder events;
    auto session = Connected(server, events);
    session->Enqueue(Buffer(a));
    session->Enqueue(Buffer(b));  // longer than the send buffer: goes in pieces
    session->Enqueue(Buffer(c));
    ASSERT_TRUE(PumpUntil(*session, [&] { return events.Count(KVXSessionEventSendComplete::kType) == 3; }));
    EXPECT_TRUE(WaitUntil([&] { return server.Received(0).size() == a.size() + b.size() + c.size(); }));
    EXPECT_TRUE(server.Received(0) == a + b + c);
    for (int i = 0; i < 20; ++i) session->Update();
    EXPECT_EQ(events.Count(KVXSessionEventSendComplete::kType), 3u);
    EXPECT_EQ(session->GetState(), KVXSession::kConnected);
}

TEST_F(SessionTest, APeerSlowToReadNeverHoldsUpUpdate) {
    // Far more than the socket buffers hold, while the server waits two seconds before reading.
    constexpr size_t kBuffers = 64;
    const std::string block = Pattern(KVXConnect::kSendBufferSize, 4);
    LoopbackServerOptions options;
    options.receiveBufferBytes = 32 * 1024;
    LoopbackServer server({{ServerStep::Delay(2000), ServerStep::Read(kBuffers * block.size())}}, options);
    SessionRecorder events;
    auto session = Connected(server, events);
    const int small = 32 * 1024;
    ::setsockopt(session->GetConnection()->GetSockImp()->GetDescriptor(), SOL_SOCKET, SO_SNDBUF, &small,
                 sizeof(small));
    for (size_t i = 0; i < kBuffers; ++i) session->Enqueue(Buffer(block));
    auto slowest = std::chrono::steady_clock::duration::zero();
    EXPECT_TRUE(WaitUntil([&] {
        const auto start = std::chrono::steady_clock::now();
        session->Update();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        return events.Count(KVXSessionEventSendComplete::kType) == kBuffers;
    }));
    EXPECT_LT(slowest, std::chrono::milliseconds(1000)) << "an Update waited for the peer";
    EXPECT_TRUE(Logged("Sending...", Log::KVONLINE_LOG_TRACE_ALL)) << "the socket never filled";
    EXPECT_EQ(session->GetState(), KVXSession::kConnected);
    ASSERT_TRUE(WaitUntil([&] { return server.Received(0).size() == kBuffers * block.size(); }));
    const std::string received = server.Received(0);
    for (size_t i = 0; i < kBuffers; ++i) {
        ASSERT_EQ(received.compare(i * block.size(), block.size(), block), 0) << "block " << i;
    }
}

TEST_F(SessionTest, RepliesArriveWholeHoweverTheServerCutsThem) {
    struct Case {
        const char* name;
        ServerStep step;
        size_t size;
    };
    const std::string small = Pattern(600, 5);
    const std::string large = Pattern(200 * 1024, 6);
    const Case cases[] = {
        {"one write", ServerStep::Send(small), small.size()},
        {"seven pieces", ServerStep::SendSplit(small, 7), small.size()},
        {"one byte at a time", ServerStep::SendBytewise(small.substr(0, 120)), 120},
        {"200 KiB", ServerStep::Send(large), large.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({{c.step, ServerStep::Close()}});
        SessionRecorder events;
        auto session = Connected(server, events);
        ASSERT_TRUE(PumpUntil(*session, [&] { return events.Count(KVXSessionEventDisconnect::kType) == 1; }));
        const std::string& sent = c.size == large.size() ? large : small;
        EXPECT_TRUE(events.Bytes() == sent.substr(0, c.size)) << events.Bytes().size();
        for (const auto& e : events.events) {
            EXPECT_LE(e.bytes.size(), KVXSession::kMaxReceive);
        }
        EXPECT_EQ(events.events.back().type, KVXSessionEventDisconnect::kType);
    }
}

TEST_F(SessionTest, ThePeersCloseGivesOneDisconnectAndTheNextUpdateEmptiesTheQueue) {
    LoopbackServer server({{ServerStep::Close()}});
    SessionRecorder events;
    auto session = Connected(server, events);
    KVXSockImp* socket = session->GetConnection()->GetSockImp();
    ASSERT_TRUE(WaitUntil([&] { return socket->Select(KVXSockImp::kSelectRead) == 1; }));
    int destroyed = 0;
    session->Enqueue(new CountedBuffer(&destroyed));
    session->Enqueue(new CountedBuffer(&destroyed));
    session->Update();
    EXPECT_EQ(events.Count(KVXSessionEventDisconnect::kType), 1u);
    EXPECT_EQ(session->GetState(), KVXSession::kClosing);
    EXPECT_TRUE(Logged("returned EOF from [127.0.0.1: " + std::to_string(server.Port()) + "]."));
    EXPECT_EQ(destroyed, 0);
    session->Update();
    EXPECT_EQ(session->GetState(), KVXSession::kIdle);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(socket->GetDescriptor(), -1);
    for (int i = 0; i < 5; ++i) session->Update();
    EXPECT_EQ(events.Count(KVXSessionEventDisconnect::kType), 1u);
    EXPECT_EQ(events.Count(KVXSessionEventSendComplete::kType), 0u);
}

TEST_F(SessionTest, AResetOrARefusedConnectRaisesAnIoError) {
    // A reset while connected.
    {
        LoopbackServer server({{ServerStep::Delay(20), ServerStep::Reset()}});
        SessionRecorder events;
        auto session = Connected(server, events);
        ASSERT_TRUE(PumpUntil(*session, [&] { return events.events.size() > 1; }));
        EXPECT_EQ(events.events[1].type, KVXSessionEventIoError::kType);
        EXPECT_EQ(events.events[1].value, ECONNRESET);
    }
    // Nobody listening.
    int port;
    {
        LoopbackServer gone({});
        port = gone.Port();
    }
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXSessionTcp session(SessionParams("127.0.0.1", static_cast<uint16_t>(port), 0));
    SessionRecorder events;
    events.Listen(session);
    session.Start();
    ASSERT_TRUE(PumpUntil(session, [&] { return !events.events.empty(); }));
    EXPECT_EQ(events.events[0].type, KVXSessionEventIoError::kType);
    EXPECT_EQ(events.events[0].value, ECONNREFUSED);
    EXPECT_TRUE(Logged("Connect error.\n", Log::KVONLINE_LOG_ERROR));
}

TEST_F(SessionTest, StopWhileConnectingDiscardsTheQueueWithoutAnEvent) {
    LoopbackServerOptions options;
    options.neverAccept = true;
    LoopbackServer server({}, options);
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXSessionTcp session(SessionParams("127.0.0.1", server.Port(), 0));
    SessionRecorder events;
    events.Listen(session);
    session.Start();
    for (int i = 0; i < 3; ++i) session.Update();
    ASSERT_EQ(session.GetState(), KVXSession::kConnecting);
    int destroyed = 0;
    for (int i = 0; i < 3; ++i) session.Enqueue(new CountedBuffer(&destroyed));
    session.Stop();
    EXPECT_EQ(session.GetState(), KVXSession::kIdle);
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(session.GetConnection()->GetSockImp()->GetDescriptor(), -1);
}

TEST_F(SessionTest, SessionsThatCannotBeMadeStayUnusable) {
    struct Case {
        const char* host;
        uint16_t port;
        int32_t type;
        const char* logged;
    };
    for (Case c : {Case{"127.0.0.1", 0, 0, nullptr}, Case{nullptr, 80, 0, nullptr},
                   Case{"127.0.0.1", 80, 2, "no this socket type\n"}}) {
        KVXSessionTcp session(SessionParams(c.host, c.port, c.type));
        EXPECT_EQ(session.GetState(), KVXSession::kClosing);
        EXPECT_EQ(session.GetConnection(), nullptr);
        EXPECT_EQ(session.Update(), 0);
        session.Start();
        EXPECT_EQ(session.GetState(), KVXSession::kClosing);
        session.Stop();
        EXPECT_EQ(session.Update(), 0);
        if (c.logged) EXPECT_TRUE(Logged(c.logged, Log::KVONLINE_LOG_ERROR));
    }
}

TEST_F(SessionTest, ASendFailureRaisesAnIoErrorBeforeTheClose) {
    KVXSessionTcp session(SessionParams("game.test", 80, 0));
    auto* socket = new ScriptedSocket();
    socket->sendScript = {-1};
    socket->errorNumber = EPIPE;
    session.GetConnection()->SetSockImp(socket);
    SessionRecorder events;
    events.Listen(session);
    session.Start();
    session.Update();
    ASSERT_EQ(session.GetState(), KVXSession::kConnected);
    int destroyed = 0;
    session.Enqueue(new CountedBuffer(&destroyed, "lost"));
    session.Enqueue(new CountedBuffer(&destroyed, "never sent"));
    session.Update();
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[1].type, KVXSessionEventIoError::kType);
    EXPECT_EQ(events.events[1].value, EPIPE);
    EXPECT_EQ(session.GetState(), KVXSession::kClosing);
    session.Update();
    EXPECT_EQ(session.GetState(), KVXSession::kIdle);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(SessionTest, APartialSendFinishesOnALaterUpdate) {
    KVXSessionTcp session(SessionParams("game.test", 80, 0));
    auto* socket = new ScriptedSocket();
    socket->sendScript = {60, -1};
    socket->errorNumber = EAGAIN;
    session.GetConnection()->SetSockImp(socket);
    SessionRecorder events;
    events.Listen(session);
    session.Start();
    session.Update();
    const std::string data = Pattern(100);
    session.Enqueue(Buffer(data));
    session.Update();  // 60 go out
    session.Update();  // would block
    EXPECT_EQ(events.Count(KVXSessionEventSendComplete::kType), 0u);
    session.Update();  // the other 40
    EXPECT_EQ(events.Count(KVXSessionEventSendComplete::kType), 1u);
    EXPECT_EQ(socket->sendCalls, (std::vector<std::string>{data.substr(0, 60), data.substr(60)}));
    EXPECT_EQ(session.GetState(), KVXSession::kConnected);
}

// Runs the call on another thread: true when it returned within WaitUntil's generous limit.
template <class Call>
bool Returns(Call call) {
    auto done = std::async(std::launch::async, call);
    return WaitUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

constexpr int32_t kHourMs = 3600 * 1000;

TEST_F(SessionTest, AWaitForWorkEndsForEveryKindOfWork) {
    LoopbackServer server({{ServerStep::Read(3), ServerStep::Send("reply"), ServerStep::StaySilent()}});
    SessionRecorder events;
    auto session = Connected(server, events);
    ASSERT_TRUE(session->EnableWaiting());
    // A wake-up given before the wait is kept for it, and one wait takes it.
    session->Wake();
    EXPECT_TRUE(Returns([&] { session->WaitForWork(kHourMs); }));
    // A buffer queued before the wait: the socket takes it, so the wait ends at once.
    session->Enqueue(Buffer("abc"));
    EXPECT_TRUE(Returns([&] { session->WaitForWork(kHourMs); }));
    ASSERT_TRUE(PumpUntil(*session, [&] { return events.Count(KVXSessionEventSendComplete::kType) == 1; }));
    // The server's reply makes the socket readable.
    EXPECT_TRUE(Returns([&] { session->WaitForWork(kHourMs); }));
    ASSERT_TRUE(PumpUntil(*session, [&] { return events.Bytes() == "reply"; }));
    // A buffer queued from another thread while the wait runs.
    auto wait = std::async(std::launch::async, [&] { session->WaitForWork(kHourMs); });
    session->Enqueue(Buffer("d"));
    EXPECT_TRUE(WaitUntil([&] { return wait.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // With nothing to do (a wake-up left over taken first) the wait lasts its time: no spinning.
    ASSERT_TRUE(PumpUntil(*session, [&] { return events.Count(KVXSessionEventSendComplete::kType) == 2; }));
    session->WaitForWork(0);
    const auto start = std::chrono::steady_clock::now();
    session->WaitForWork(50);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(session->GetState(), KVXSession::kConnected);
}

TEST_F(SessionTest, ASessionThreadWakesForEachNewBufferAndStopsWithoutWaitingOutItsWait) {
    constexpr int kRounds = 6;
    const std::string block = Pattern(70000, 7);  // longer than the send buffer: two steps
    LoopbackServer server({{ServerStep::Read(kRounds * block.size()), ServerStep::Send("done"), ServerStep::StaySilent()}});
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXSessionTcp session(SessionParams("127.0.0.1", server.Port(), 0));
    LockedRecorder events;
    events.Listen(session);
    session.Start();
    // An hour between turns when nothing happens: every send below goes out on a wake-up.
    auto runner = std::make_unique<KVXSessionThread>(session, kHourMs);
    ASSERT_EQ(runner->Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return events.Count(KVXSessionEventConnectSuccess::kType) == 1; }));
    for (size_t i = 0; i < kRounds; ++i) {
        session.Enqueue(Buffer(block));
        ASSERT_TRUE(WaitUntil([&] { return events.Count(KVXSessionEventSendComplete::kType) == i + 1; })) << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return events.Bytes() == "done"; }));
    std::string expected;
    for (int i = 0; i < kRounds; ++i) expected += block;
    EXPECT_TRUE(server.Received(0) == expected);
    // The thread is waiting out its hour: Stop wakes it and joins.
    EXPECT_TRUE(Returns([&] { runner->Stop(); }));
    EXPECT_EQ(session.GetState(), KVXSession::kConnected);
    session.Stop();
    EXPECT_EQ(session.GetState(), KVXSession::kIdle);
    EXPECT_EQ(events.Count(KVXSessionEventIoError::kType), 0u);
    // A thread destroyed while it runs stops first.
    session.Start();
    runner = std::make_unique<KVXSessionThread>(session, kHourMs);
    ASSERT_EQ(runner->Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return events.Count(KVXSessionEventConnectSuccess::kType) == 2; }));
    EXPECT_TRUE(Returns([&] { runner.reset(); }));
    session.Stop();
}

}  // namespace session_test
