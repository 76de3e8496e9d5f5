// The connection: address checks, partial sends and their offsets, receive errors, and TLS over
// loopback servers with certificates from the test CA (trusted, unknown CA, wrong name, expired,
// no TLS at all, a handshake that never ends).
#include "Externals/KVOnline/Transport/TransportTestSupport.h"

#include "BaseLib/Configuration.h"
#include "BaseLib/KVXConnect.h"
#include "online_support/TestCertificateAuthority.h"

#include <cerrno>
#include <chrono>
#include <memory>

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

TEST_F(ConnectTest, ConnectNeedsAHostAndAPort) {
    struct Case {
        const char* host;
        int32_t port;
        const char* logged;
    };
    for (Case c : {Case{nullptr, 80, "server name((null)) or port(0) error"},
                   Case{"game.test", 0, "server name(game.test) or port(0) error"},
                   Case{"game.test", 70000, "server name((null)) or port(0) error"}}) {
        KVXTcpConnect connection(c.host, c.port);
        EXPECT_EQ(connection.Connect(), 0) << c.logged;
        EXPECT_EQ(connection.Connect(), 0) << c.logged;
        EXPECT_TRUE(Logged(c.logged, Log::KVONLINE_LOG_ERROR)) << c.logged;
    }
}

TEST_F(ConnectTest, SetConnectAddrKeepsTheHostAndChecksThePort) {
    KVXTcpConnect connection("game.test", 80);
    const char* stored = connection.GetHost();
    connection.SetConnectAddr("game.test", 443);
    EXPECT_EQ(connection.GetHost(), stored);
    EXPECT_EQ(connection.GetPort(), 443);
    for (int32_t bad : {70000, -1}) {
        connection.SetConnectAddr("other.test", bad);
        EXPECT_STREQ(connection.GetHost(), "game.test");
        EXPECT_EQ(connection.GetPort(), 443);
    }
    connection.SetConnectAddr(nullptr, 80);
    EXPECT_STREQ(connection.GetHost(), "game.test");
    connection.SetConnectAddr("other.test", 8080);
    EXPECT_STREQ(connection.GetHost(), "other.test");
    EXPECT_EQ(connection.GetPort(), 8080);
}

TEST_F(ConnectTest, SendsContinueFromWhereTheSocketStopped) {
    const std::string data = Pattern(100);
    struct Case {
        const char* name;
        std::vector<int32_t> script;
        int32_t errorNumber;
        std::vector<int32_t> results;  // of consecutive SendData calls
        uint16_t remainingAfter;       // after the last call
        bool idleAfter;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"60 then the rest", {60}, 0, {60, 40}, 0, true, {data.substr(0, 60), data.substr(60)}},
        {"60, would block, rest", {60, -1}, EAGAIN, {60, -2}, 40, false, {data.substr(0, 60)}},
        {"broken pipe drops the data", {-1}, EPIPE, {-1}, 0, true, {}},
        {"all at once", {}, 0, {100}, 0, true, {data}},
    };
    for (const Case& c : cases) {
        KVXTcpConnect connection("game.test", 80);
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
    EXPECT_EQ(connection.SetSendData(buffer), KVXConnect::kSendBufferSize);
    EXPECT_EQ(connection.GetSendTotal(), 65535);
    EXPECT_EQ(connection.SetSendData(buffer, 65535), 70000u - 65535u);
    EXPECT_EQ(connection.GetSendTotal(), 70000 - 65535);
}

TEST_F(ConnectTest, HandleErrorTellsTheKind) {
    KVXTcpConnect connection("game.test", 80);
    struct Case {
        int32_t kind;
        int32_t result;
        const char* logged;
    };
    for (Case c : {Case{0, -3, "returned EOF from [game.test: 80]."}, Case{1, -1, "failed ["},
                   Case{2, -2, " got EAGAIN form [game.test:80]."}, Case{7, 0, nullptr}}) {
        EXPECT_EQ(connection.HandleError(c.kind), c.result) << c.kind;
        if (c.logged) EXPECT_TRUE(Logged(c.logged, Log::KVONLINE_LOG_ERROR)) << c.kind;
    }
}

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
        recorder->Take();
        sConfiguration.SetCertificateCheck(c.certificateCheck);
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
            server = std::make_unique<LoopbackServer>(
                std::vector<ConnectionScript>{{ServerStep::Send("HTTP/1.1 400 Bad Request\r\n\r\n"), ServerStep::Close()}});
            break;
        }
        clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
        KVXSessionTcp session(SessionParams(c.host, server->Port(), SessionParams::kTls));
        SessionRecorder events;
        events.Listen(session);
        session.Start();
        ASSERT_TRUE(PumpUntil(session, [&] { return !events.events.empty(); }));
        auto* connection = static_cast<KVXTcpConnect*>(session.GetConnection());
        if (c.connects) {
            EXPECT_EQ(events.events[0].type, KVXSessionEventConnectSuccess::kType);
            EXPECT_EQ(connection->GetNonBlockConnectState(), KVXSockImp::kConnected);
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
            EXPECT_EQ(connection->IsCertificateRejected(), c.server != Server::PlainTcp);
            session.Update();
            EXPECT_EQ(session.GetState(), KVXSession::kIdle);
        }
    }
}

TEST_F(TlsConnectTest, AStalledHandshakeFailsAt30001MsAndClosesPromptly) {
    LoopbackServer server({{ServerStep::StallHandshake()}}, Tls(authority->Server()));
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXTcpConnect connection("127.0.0.1", server.Port());
    ASSERT_EQ(connection.CreateSocket(), 1);
    connection.SetUseSSL(1);
    ASSERT_TRUE(WaitUntil([&] {
        EXPECT_EQ(connection.Connect(), 0);
        return connection.IsTcpConnected();
    }));
    EXPECT_EQ(connection.Connect(), 0);  // the handshake runs on its thread
    clock.advanceMs(30000);
    EXPECT_EQ(connection.Connect(), 0);
    EXPECT_NE(connection.GetNonBlockConnectState(), KVXSockImp::kConnectFailed);
    clock.advanceMs(1);
    EXPECT_EQ(connection.Connect(), 0);
    EXPECT_EQ(connection.GetNonBlockConnectState(), KVXSockImp::kConnectFailed);
    EXPECT_TRUE(Logged(" timeout\n", Log::KVONLINE_LOG_ERROR));

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.CloseSocket(), 1);
    // A hang guard: a close that waited for the stalled handshake would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(connection.GetSockImp()->GetDescriptor(), -1);
}

TEST_F(TlsConnectTest, ANewSocketClearsARejection) {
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
    EXPECT_EQ(connection.Connect(), 0);
    connection.CloseSocket();
    ASSERT_EQ(connection.CreateSocket(), 1);
    EXPECT_FALSE(connection.IsCertificateRejected());
    EXPECT_EQ(connection.GetUseSSL(), 0);
}

}  // namespace connect_test
