// The connection: address checks, partial sends and their offsets, the pieces of long buffers,
// receive errors, and TLS over loopback servers with certificates from the test CA (trusted,
// unknown CA, wrong name, expired, no TLS at all, a handshake that never ends, long data both
// ways).
#include "Externals/KVOnline/Transport/TransportTestSupport.h"

#include "BaseLib/Configuration.h"
#include "BaseLib/KVXConnect.h"
#include "online_support/TestCertificateAuthority.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

// Everything below stays inside this file when unity builds join test files.
namespace connect_test {

using namespace KVBaseLib;
using namespace transport_test;
using online_test::CertificateFiles;
using online_test::ConnectionScript;
using online_test::LoopbackServer;
using online_test::LoopbackServerOptions;
using online_test::ServerStep;
using online_test::TestCertificateAuthority;
using online_test::WaitUntil;

using ConnectTest = TransportFixture;

// Tests KVXTcpConnect at three levels: alone on a ScriptedSocket, by direct Connect calls against
// a loopback server, and inside a KVXSessionTcp whose events a recorder collects. The connection's
// own limits run on the fixture's clock, which moves only by hand, while the servers run in real
// time and are waited for with PumpUntil or WaitUntil. Tests that open a real connection first
// advance that clock by kLookupGuardMs, so that a new name lookup may start. The TLS tests share
// one certificate authority, made once for their suite.
TEST_F(ConnectTest, ConnectNeedsAHostAndAPort) {
    struct Case {
        const char* host;
        int32_t port;
        const char* logged;
    };
    // The expected texts show what the constructor kept. A null host drops the valid port 80 as
    // well, and port 70000 drops the host too, so both log "(null)" and 0. Port 0 is different:
    // the name "game.test" is kept and only Connect turns it down.
    for (Case c : {Case{nullptr, 80, "server name((null)) or port(0) error"},
                   Case{"game.test", 0, "server name(game.test) or port(0) error"},
                   Case{"game.test", 70000, "server name((null)) or port(0) error"}}) {
        KVXTcpConnect connection(c.host, c.port);
        EXPECT_EQ(connection.Connect(), 0) << c.logged;
        // A second attempt gives the same result, so the first one has not changed the
        // connection's state.
        EXPECT_EQ(connection.Connect(), 0) << c.logged;
        EXPECT_TRUE(Logged(c.logged, Log::KVONLINE_LOG_ERROR)) << c.logged;
    }
}

TEST_F(ConnectTest, SetConnectAddrKeepsTheHostAndChecksThePort) {
    KVXTcpConnect connection("game.test", 80);
    const char* stored = connection.GetHost();
    connection.SetConnectAddr("game.test", 443);
    // Compares the pointers, not the text: setting the same host again must leave the stored
    // string where it is, so a pointer obtained earlier stays valid.
    EXPECT_EQ(connection.GetHost(), stored);
    EXPECT_EQ(connection.GetPort(), 443);
    // A port out of range rejects the whole call, so the valid host passed with it is not taken
    // either.
    for (int32_t bad : {70000, -1}) {
        connection.SetConnectAddr("other.test", bad);
        EXPECT_STREQ(connection.GetHost(), "game.test");
        EXPECT_EQ(connection.GetPort(), 443);
    }
    // A null host is ignored without a crash, and the host set earlier remains.
    connection.SetConnectAddr(nullptr, 80);
    EXPECT_STREQ(connection.GetHost(), "game.test");
    connection.SetConnectAddr("other.test", 8080);
    EXPECT_STREQ(connection.GetHost(), "other.test");
    EXPECT_EQ(connection.GetPort(), 8080);
}

TEST_F(ConnectTest, SendsContinueFromWhereTheSocketStopped) {
    const std::string data = Pattern(100);
    // The script lists what the socket's send returns, call by call, with errorNumber as the errno
    // behind a -1. Once the script is used up, the socket takes everything it is given.
    struct Case {
        const char* name;
        std::vector<int32_t> script;
        int32_t errorNumber;
        std::vector<int32_t> results;  // of consecutive SendData calls
        uint16_t remainingAfter;       // after the last call
        bool idleAfter;
        std::vector<std::string> sent;
    };
    // In the first case the socket takes 60 of 100 bytes, so the second call must start at offset
    // 60 and send 40. EAGAIN gives -2 and keeps the 40 bytes for a later call. EPIPE gives -1 and
    // drops the data, which leaves the connection idle with nothing remaining. Calls that failed
    // are not in the list of sent data.
    const Case cases[] = {
        {"60 then the rest", {60}, 0, {60, 40}, 0, true, {data.substr(0, 60), data.substr(60)}},
        {"60, would block, rest", {60, -1}, EAGAIN, {60, -2}, 40, false, {data.substr(0, 60)}},
        {"broken pipe drops the data", {-1}, EPIPE, {-1}, 0, true, {}},
        {"all at once", {}, 0, {100}, 0, true, {data}},
    };
    for (const Case& c : cases) {
        KVXTcpConnect connection("game.test", 80);
        // The test keeps a plain pointer and does not delete the socket; it reads the recorded
        // calls while the connection is still alive.
        auto* socket = new ScriptedSocket();
        socket->sendScript = c.script;
        socket->errorNumber = c.errorNumber;
        connection.SetSockImp(socket);
        ByteBuffer buffer;
        buffer.Write(data.data(), static_cast<uint32_t>(data.size()));
        EXPECT_EQ(connection.SetSendData(buffer), 100u);
        EXPECT_EQ(connection.GetSendTotal(), 100);
        EXPECT_FALSE(connection.IsSendIdle());
        for (size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(connection.SendData(), c.results[i]) << c.name << " call " << i;
            // Checks the state between the two calls: after a partial send the rest is still held
            // and the connection is not idle.
            if (i == 0 && c.results.size() > 1 && c.results[0] == 60) {
                EXPECT_EQ(connection.GetSendRemaining(), 40) << c.name;
                EXPECT_FALSE(connection.IsSendIdle()) << c.name;
            }
        }
        EXPECT_EQ(connection.GetSendRemaining(), c.remainingAfter) << c.name;
        EXPECT_EQ(connection.IsSendIdle(), c.idleAfter) << c.name;
        EXPECT_EQ(socket->sendCalls, c.sent) << c.name;
    }
}

TEST_F(ConnectTest, SetSendDataTakesAtMostTheSendBufferFromAnOffset) {
    KVXTcpConnect connection("game.test", 80);
    const std::string data = Pattern(70000);
    ByteBuffer buffer;
    buffer.Write(data.data(), static_cast<uint32_t>(data.size()));
    // The return value is the number of bytes taken, which may be less than the buffer holds. The
    // caller has to come back with that number as the offset.
    EXPECT_EQ(connection.SetSendData(buffer), KVXConnect::kSendBufferSize);
    EXPECT_EQ(connection.GetSendTotal(), 65535);
    // The second call takes the last 4465 bytes. The total then reads 4465 and not 70000, so a new
    // piece replaces the previous one instead of being added to it.
    EXPECT_EQ(connection.SetSendData(buffer, 65535), 70000u - 65535u);
    EXPECT_EQ(connection.GetSendTotal(), 70000 - 65535);
}

TEST_F(ConnectTest, WithTlsALongBufferGoesInPiecesOfWholeRecords) {
    struct Case {
        uint32_t size;
        bool tls;
        std::vector<uint32_t> pieces;
    };
    // With TLS, each piece but the last is a multiple of the 16384-byte record: 32768 is two
    // records and 49152 is three. For 200000 bytes, three pieces of 49152 leave 52544, which fits
    // the send buffer and goes as one. A buffer of 65535 needs no split. Without TLS the pieces
    // simply fill the buffer, so 65536 becomes 65535 and 1.
    const Case cases[] = {
        {65535, true, {65535}},
        {65536, true, {32768, 32768}},
        {70000, true, {49152, 20848}},
        {200000, true, {49152, 49152, 49152, 52544}},
        {65536, false, {65535, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.tls ? " with TLS" : " without TLS"));
        KVXTcpConnect connection("game.test", 80);
        // No TLS connection is made, so SendData hands the pieces to the socket as they are.
        auto* socket = new ScriptedSocket();
        connection.SetSockImp(socket);
        connection.SetUseSSL(c.tls ? 1 : 0);
        const std::string data = Pattern(c.size, 3);
        ByteBuffer buffer;
        buffer.Write(data.data(), c.size);
        std::vector<uint32_t> pieces;
        // The offset advances by the piece just taken, which is why a piece of 0 bytes has to stop
        // the test: the loop would never end.
        for (uint32_t at = 0; at < c.size; at += pieces.back()) {
            pieces.push_back(connection.SetSendData(buffer, at));
            ASSERT_GT(pieces.back(), 0u);
            EXPECT_EQ(connection.GetSendTotal(), pieces.back());
            // Each piece must have left completely before the next SetSendData, which would
            // otherwise overwrite the part still waiting.
            EXPECT_EQ(connection.SendData(), static_cast<int32_t>(pieces.back()));
        }
        EXPECT_EQ(pieces, c.pieces);
        std::string sent;
        for (const std::string& piece : socket->sendCalls) sent += piece;
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 200000 bytes twice.
        EXPECT_TRUE(sent == data);
    }
}

TEST_F(ConnectTest, HandleErrorTellsTheKind) {
    KVXTcpConnect connection("game.test", 80);
    struct Case {
        int32_t kind;
        int32_t result;
        const char* logged;
    };
    // The results -1 and -2 are the same ones SendData returns for a broken and a blocked socket,
    // and -3 tells an end of stream apart from both. An unknown kind such as 7 gives 0, and no log
    // text is checked for it. The log texts have to match the code's own spelling.
    for (Case c : {Case{0, -3, "returned EOF from [game.test: 80]."}, Case{1, -1, "failed ["},
                   Case{2, -2, " got EAGAIN form [game.test:80]."}, Case{7, 0, nullptr}}) {
        EXPECT_EQ(connection.HandleError(c.kind), c.result) << c.kind;
        if (c.logged) EXPECT_TRUE(Logged(c.logged, Log::KVONLINE_LOG_ERROR)) << c.kind;
    }
}

// Points the process-wide configuration at the test CA for the length of each test. TearDown has
// to put back both the CA path and the certificate check, because later tests in the same process
// read the same configuration.
class TlsConnectTest : public TransportFixture {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override {
        TransportFixture::SetUp();
        sConfiguration.SetCAFileFullPath(authority->CaFile().c_str());
    }
    void TearDown() override {
        sConfiguration.SetCAFileFullPath(nullptr);
        sConfiguration.SetCertificateCheck(ConfigurationComponent::kDefaultCertificateCheck);
        TransportFixture::TearDown();
    }
    // Options for a server that presents the given certificate; the caller picks a good or a bad
    // one from the authority.
    static LoopbackServerOptions Tls(const CertificateFiles& files) {
        LoopbackServerOptions o;
        o.tls = true;
        o.certFile = files.certFile;
        o.keyFile = files.keyFile;
        return o;
    }

    static std::unique_ptr<TestCertificateAuthority> authority;
};
std::unique_ptr<TestCertificateAuthority> TlsConnectTest::authority;

// Runs one session per kind of server certificate and expects either a complete exchange or an I/O
// error with the reason in the log.
TEST_F(TlsConnectTest, OnlyAVerifiedPeerConnects) {
    enum class Server { Trusted, UnknownCa, OtherHost, Expired, PlainTcp };
    struct Case {
        const char* name;
        Server server;
        const char* host;
        int32_t certificateCheck;
        bool connects;
        const char* logged;
    };
    // Setting the check to 0 does not let an unknown CA through: that case expects the same
    // rejection as with 1. The trusted certificate has to cover both the name and the address,
    // since the host is matched as whichever of the two was given.
    const Case cases[] = {
        {"trusted, by address", Server::Trusted, "127.0.0.1", 1, true, nullptr},
        {"trusted, by name", Server::Trusted, "localhost", 1, true, nullptr},
        {"unknown CA", Server::UnknownCa, "127.0.0.1", 1, false,
         "certificate verification failed: unable to get local issuer certificate"},
        {"unknown CA with the check set off", Server::UnknownCa, "127.0.0.1", 0, false,
         "certificate verification failed: unable to get local issuer certificate"},
        {"another host's name", Server::OtherHost, "localhost", 1, false,
         "certificate verification failed: hostname mismatch"},
        {"another host's certificate for an address", Server::OtherHost, "127.0.0.1", 1, false,
         "certificate verification failed: IP address mismatch"},
        {"expired", Server::Expired, "127.0.0.1", 1, false, "certificate verification failed: certificate has expired"},
        {"no TLS on the port", Server::PlainTcp, "127.0.0.1", 1, false, "handshake failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes out the earlier cases' log lines. Both unknown CA cases expect the same text, so
        // an old line could otherwise satisfy the second one.
        recorder->Take();
        sConfiguration.SetCertificateCheck(c.certificateCheck);
        // The server answers only after reading 5 bytes, the length of "hello", so receiving
        // "world" proves that data went both ways.
        const ConnectionScript script = {ServerStep::Read(5), ServerStep::Send("world")};
        std::unique_ptr<LoopbackServer> server;
        switch (c.server) {
        case Server::Trusted: server = std::make_unique<LoopbackServer>(std::vector<ConnectionScript>{script}, Tls(authority->Server())); break;
        case Server::UnknownCa:
            server = std::make_unique<LoopbackServer>(std::vector<ConnectionScript>{script}, Tls(authority->UnknownCa()));
            break;
        case Server::OtherHost:
            server = std::make_unique<LoopbackServer>(std::vector<ConnectionScript>{script}, Tls(authority->OtherHost()));
            break;
        case Server::Expired: server = std::make_unique<LoopbackServer>(std::vector<ConnectionScript>{script}, Tls(authority->Expired())); break;
        case Server::PlainTcp:
            // The server sends plain text where the client expects a TLS record, so the handshake
            // fails before there is a certificate to judge.
            server = std::make_unique<LoopbackServer>(
                std::vector<ConnectionScript>{{ServerStep::Send("HTTP/1.1 400 Bad Request\r\n\r\n"), ServerStep::Close()}});
            break;
        }
        clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
        KVXSessionTcp session(SessionParams(c.host, server->Port(), SessionParams::kTls));
        SessionRecorder events;
        events.Listen(session);
        session.Start();
        // Waits for whichever event comes first, so a wrong outcome fails on the type check below
        // instead of running into a timeout.
        ASSERT_TRUE(PumpUntil(session, [&] { return !events.events.empty(); }));
        auto* connection = static_cast<KVXTcpConnect*>(session.GetConnection());
        if (c.connects) {
            EXPECT_EQ(events.events[0].type, KVXSessionEventConnectSuccess::kType);
            EXPECT_EQ(connection->GetNonBlockConnectState(), KVXSockImp::kConnected);
            // An empty buffer goes in first: it must neither hold up the buffer behind it nor add
            // bytes to the stream, which the server sees as exactly "hello".
            session.Enqueue(new ByteBuffer());
            auto* hello = new ByteBuffer();
            hello->Write("hello", 5);
            session.Enqueue(hello);
            EXPECT_TRUE(PumpUntil(session, [&] { return events.Bytes() == "world"; }));
            EXPECT_EQ(server->Received(0), "hello");
            // A name is sent as the server name; an address never is.
            const bool byName = std::string(c.host) != "127.0.0.1";
            EXPECT_EQ(server->ServerName(0), byName ? c.host : "");
        } else {
            EXPECT_EQ(events.events[0].type, KVXSessionEventIoError::kType);
            EXPECT_EQ(connection->GetNonBlockConnectState(), KVXSockImp::kConnectFailed);
            EXPECT_TRUE(Logged(c.logged, Log::KVONLINE_LOG_ERROR)) << c.logged;
            // A rejected certificate is kept apart from other handshake failures: the server
            // without TLS fails as well, but not as a rejection.
            EXPECT_EQ(connection->IsCertificateRejected(), c.server != Server::PlainTcp);
            // The error event comes before the session has settled; one more step takes it to
            // idle.
            session.Update();
            EXPECT_EQ(session.GetState(), KVXSession::kIdle);
        }
    }
}

// Long data both ways over TLS. The reply is seven whole records: a receive takes what the
// socket holds up to its 102400 bytes, which ends inside the seventh record, so the rest waits in
// the TLS layer with nothing more on the socket; it must still arrive (stepped, the reply is on
// the socket before the step that reads it).
TEST_F(TlsConnectTest, LongDataCrossesWholeBothWays) {
    const std::string request = Pattern(200000, 8);
    // On the wire each record takes 16384 + 22 bytes, so the reply is 114842 bytes. A receive of
    // 102400 covers six records (98436 bytes) and 3964 bytes of the seventh.
    const std::string reply = Pattern(7 * KVXConnect::kTlsRecordSize, 9);
    // Seven records of the reply with their headers and tags, and the close's alert record.
    constexpr int kReplyOnTheWire = 7 * (16384 + 22);
    // An alert carries 2 bytes of content on top of the same 22 bytes that each record adds.
    constexpr int kCloseOnTheWire = 24;
    struct Case {
        const char* name;
        bool ownThread;
        bool serverCloses;
    };
    const Case cases[] = {
        {"stepped, the server stays", false, false},
        {"stepped, the server closes", false, true},
        {"on its own thread", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server reads the whole request before it replies, so the two directions do not
        // overlap.
        LoopbackServer server({{ServerStep::Read(request.size()), ServerStep::Send(reply),
                                c.serverCloses ? ServerStep::Close() : ServerStep::StaySilent()}},
                              Tls(authority->Server()));
        clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
        KVXSessionTcp session(SessionParams("127.0.0.1", server.Port(), SessionParams::kTls));
        // In the threaded case the events are recorded on the session's thread while the test
        // reads them here, so the recorder has to lock.
        LockedRecorder events;
        events.Listen(session);
        session.Start();
        // Declared after the session and the recorder, so it is destroyed before them if an
        // assertion leaves the loop body early.
        std::unique_ptr<KVXSessionThread> runner;
        if (c.ownThread) {
            runner = std::make_unique<KVXSessionThread>(session);
            ASSERT_EQ(runner->Start(), 0);
        }
        // A session with its own thread must not be stepped from here as well, so the test then
        // only polls; otherwise PumpUntil does the stepping.
        auto until = [&](const std::function<bool()>& done) { return c.ownThread ? WaitUntil(done) : PumpUntil(session, done); };
        ASSERT_TRUE(until([&] { return events.Count(KVXSessionEventConnectSuccess::kType) == 1; }));
        session.Enqueue(NewBuffer(request));
        // The request leaves in several pieces, yet it counts as one buffer and gives one send
        // complete.
        ASSERT_TRUE(until([&] { return events.Count(KVXSessionEventSendComplete::kType) == 1; }));
        if (!c.ownThread) {
            // Not stepped until the whole reply (and the close) lies on the socket.
            const int fd = session.GetConnection()->GetSockImp()->GetDescriptor();
            const int expected = kReplyOnTheWire + (c.serverCloses ? kCloseOnTheWire : 0);
            // FIONREAD asks the system how many bytes lie unread on the socket, so the test can
            // wait for the reply without making the session read any of it.
            ASSERT_TRUE(WaitUntil([&] {
                int queued = 0;
                return ::ioctl(fd, FIONREAD, &queued) == 0 && queued >= expected;
            }));
        }
        ASSERT_TRUE(until([&] { return events.Bytes().size() >= reply.size(); })) << events.Bytes().size();
        EXPECT_TRUE(events.Bytes() == reply);
        EXPECT_TRUE(server.Received(0) == request);
        // The server's close is reported as a disconnect and not as an error, and only after the
        // whole reply has been delivered.
        if (c.serverCloses) {
            EXPECT_TRUE(until([&] { return events.Count(KVXSessionEventDisconnect::kType) == 1; }));
        } else {
            // The session's own thread is done with it before this thread steps it.
            if (runner) runner->Stop();
            // A peer that stays silent after its reply must not be taken for one that has closed,
            // so the session is still connected after these steps.
            for (int i = 0; i < 20; ++i) session.Update();
            EXPECT_EQ(session.GetState(), KVXSession::kConnected);
        }
        EXPECT_EQ(events.Count(KVXSessionEventIoError::kType), 0u);
        if (runner) runner->Stop();
        session.Stop();
    }
}

// The client's first choice is AES-128-GCM, with TLS 1.3 and with a server that stops at 1.2
// (the test CA's keys are ECDSA keys).
TEST_F(TlsConnectTest, TheSuiteAgreedIsAes128Gcm) {
    // A maxVersion of 0 sets no limit on the server, which then agrees on TLS 1.3. The protocol
    // text holds both the version and the suite as the server saw them.
    struct Case {
        const char* name;
        int maxVersion;
        const char* protocol;
    };
    const Case cases[] = {
        {"TLS 1.3", 0, "TLSv1.3 TLS_AES_128_GCM_SHA256"},
        {"a TLS 1.2 server", TLS1_2_VERSION, "TLSv1.2 ECDHE-ECDSA-AES128-GCM-SHA256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServerOptions options = Tls(authority->Server());
        options.maxTlsVersion = c.maxVersion;
        LoopbackServer server({{ServerStep::Read(5), ServerStep::Send("world")}}, options);
        clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
        KVXSessionTcp session(SessionParams("127.0.0.1", server.Port(), SessionParams::kTls));
        SessionRecorder events;
        events.Listen(session);
        session.Start();
        ASSERT_TRUE(PumpUntil(session, [&] { return events.Count(KVXSessionEventConnectSuccess::kType) == 1; }));
        session.Enqueue(NewBuffer("hello"));
        EXPECT_TRUE(PumpUntil(session, [&] { return events.Bytes() == "world"; }));
        // The TLS 1.2 name also spells out the key exchange and the signature, ECDHE and ECDSA,
        // which a TLS 1.3 suite name leaves out.
        EXPECT_EQ(server.Protocol(0), c.protocol);
        session.Stop();
    }
}

// A piece's records wait in the connection's write buffer while the socket is full, and the
// piece counts as sent only once they have left: a peer that stops reading still gets every byte
// in order, with one send complete a buffer, and no step waits for it.
TEST_F(TlsConnectTest, RecordsHeldUpByAFullSocketGoWholeAndInOrder) {
    // Eight buffers of 65535 bytes make 524280. The server reads the first seven, 458745 bytes,
    // then pauses for 2000 ms before it reads the last.
    constexpr size_t kBuffers = 8;
    const std::string block = Pattern(KVXConnect::kSendBufferSize, 4);
    // Socket buffers far smaller than a buffer's records, and a server that stops reading before
    // the last buffer: its records then wait in the connection. The steps below end with the last
    // send complete, so records still held up at that point would never go.
    const int small = 4096;
    LoopbackServerOptions options = Tls(authority->Server());
    options.receiveBufferBytes = small;
    LoopbackServer server({{ServerStep::Read((kBuffers - 1) * block.size()), ServerStep::Delay(2000),
                            ServerStep::Read(block.size())}},
                          options);
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXSessionTcp session(SessionParams("127.0.0.1", server.Port(), SessionParams::kTls));
    SessionRecorder events;
    events.Listen(session);
    session.Start();
    ASSERT_TRUE(PumpUntil(session, [&] { return events.Count(KVXSessionEventConnectSuccess::kType) == 1; }));
    ::setsockopt(session.GetConnection()->GetSockImp()->GetDescriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    // Clears the log after the connect, so that the EAGAIN line looked for below must come from
    // sending and not from the handshake.
    recorder->Take();
    for (size_t i = 0; i < kBuffers; ++i) session.Enqueue(NewBuffer(block));
    auto slowest = std::chrono::steady_clock::duration::zero();
    // Steps the session by hand in order to time each Update and keep the longest.
    EXPECT_TRUE(WaitUntil([&] {
        const auto start = std::chrono::steady_clock::now();
        session.Update();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        return events.Count(KVXSessionEventSendComplete::kType) == kBuffers;
    }));
    // The limit is half of the server's 2000 ms pause: an Update that blocked until the server
    // read again would go over it.
    EXPECT_LT(slowest, std::chrono::milliseconds(1000)) << "an Update waited for the peer";
    // Guards the test itself: if the socket had never been full, the other checks would pass
    // without having tried the waiting records.
    EXPECT_TRUE(Logged("got EAGAIN form [127.0.0.1:", Log::KVONLINE_LOG_ERROR)) << "the socket never filled";
    EXPECT_EQ(events.Count(KVXSessionEventIoError::kType), 0u);
    // The session is not stepped in this wait, so the bytes still to arrive must already have left
    // the connection.
    ASSERT_TRUE(WaitUntil([&] { return server.Received(0).size() == kBuffers * block.size(); }))
        << server.Received(0).size();
    const std::string received = server.Received(0);
    // Compares block by block, so a failure names the first buffer that was lost or out of order.
    for (size_t i = 0; i < kBuffers; ++i) {
        ASSERT_EQ(received.compare(i * block.size(), block.size(), block), 0) << "block " << i;
    }
    session.Stop();
}

TEST_F(TlsConnectTest, AStalledHandshakeFailsAt30001MsAndClosesPromptly) {
    LoopbackServer server({{ServerStep::StallHandshake()}}, Tls(authority->Server()));
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXTcpConnect connection("127.0.0.1", server.Port());
    ASSERT_EQ(connection.CreateSocket(), 1);
    // TLS has to be switched on after CreateSocket, because a new socket starts with it off.
    connection.SetUseSSL(1);
    // Connect returns 0 while it is still working, so the TCP connection is recognised by
    // IsTcpConnected and not by the result.
    ASSERT_TRUE(WaitUntil([&] {
        EXPECT_EQ(connection.Connect(), 0);
        return connection.IsTcpConnected();
    }));
    EXPECT_EQ(connection.Connect(), 0);  // the handshake runs on its thread
    // The limit is 30000 ms and must be exceeded: at exactly 30000 the handshake may still go on,
    // and 1 ms more makes it fail. The clock stands still between the calls, so the boundary can
    // be hit exactly.
    clock.advanceMs(30000);
    EXPECT_EQ(connection.Connect(), 0);
    EXPECT_NE(connection.GetNonBlockConnectState(), KVXSockImp::kConnectFailed);
    clock.advanceMs(1);
    EXPECT_EQ(connection.Connect(), 0);
    EXPECT_EQ(connection.GetNonBlockConnectState(), KVXSockImp::kConnectFailed);
    EXPECT_TRUE(Logged(" timeout\n", Log::KVONLINE_LOG_ERROR));

    // Measured in real time, since the fixture's clock would not move while CloseSocket was
    // waiting.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.CloseSocket(), 1);
    // A hang guard: a close that waited for the stalled handshake would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The socket object stays with the connection after the close, but its descriptor is reset to
    // -1.
    EXPECT_EQ(connection.GetSockImp()->GetDescriptor(), -1);
}

TEST_F(TlsConnectTest, ANewSocketClearsARejection) {
    // The script has no steps because none are needed: the client turns the certificate down
    // during the handshake, before any data would be exchanged.
    LoopbackServer server({{}}, Tls(authority->UnknownCa()));
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXTcpConnect connection("127.0.0.1", server.Port());
    ASSERT_EQ(connection.CreateSocket(), 1);
    connection.SetUseSSL(1);
    ASSERT_TRUE(WaitUntil([&] {
        connection.Connect();
        return connection.GetNonBlockConnectState() == KVXSockImp::kConnectFailed;
    }));
    EXPECT_TRUE(connection.IsCertificateRejected());
    // Connecting again on the failed socket does not get past the rejection; it takes a new socket
    // to start over.
    EXPECT_EQ(connection.Connect(), 0);
    connection.CloseSocket();
    ASSERT_EQ(connection.CreateSocket(), 1);
    // The rejection belongs to the old socket and must not mark the next attempt. The TLS setting
    // is reset with it, so a caller that reconnects has to set it again.
    EXPECT_FALSE(connection.IsCertificateRejected());
    EXPECT_EQ(connection.GetUseSSL(), 0);
}

}  // namespace connect_test
