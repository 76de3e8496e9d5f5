// The proxy chain: the direct proxy's events over a loopback server, its refusals, restarting
// the same session, the descriptions, and an element in front of it re-raising its events.
#include "Externals/KVOnline/Transport/TransportTestSupport.h"

#include <cerrno>

// Everything below stays inside this file when unity builds join test files.
namespace proxy_test {

using namespace KVBaseLib;
using namespace transport_test;
using online_test::LoopbackServer;
using online_test::ServerStep;
using online_test::WaitUntil;

using ProxyTest = TransportFixture;

// An element in front of the direct proxy, forwarding what it is given.
class RelayProxy : public KVXProxy {
public:
    using KVXProxy::KVXProxy;
    int32_t BeginSend(const uint8_t* data, uint32_t length) override {
        return nextProxy ? nextProxy->BeginSend(data, length) : 0;
    }
    int32_t EndConnect() override { return nextProxy ? nextProxy->EndConnect() : 0; }
};

TEST_F(ProxyTest, DataGoesBothWaysAsProxyEvents) {
    const std::string reply = Pattern(300, 9);
    LoopbackServer server({{ServerStep::Read(9), ServerStep::Send(reply)}});
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    std::unique_ptr<KVXProxy> proxy(CreateProxy("127.0.0.1", server.Port(), nullptr, 0));
    ASSERT_NE(dynamic_cast<KVXProxyNone*>(proxy.get()), nullptr);
    ProxyRecorder events;
    events.Listen(*proxy);
    EXPECT_EQ(proxy->BeginConnect(), 1);
    ASSERT_TRUE(PumpUntil(*proxy, [&] { return events.Count(KVXProxyEvent::kConnected) == 1; }));
    for (const char* part : {"one", "two", "six"}) {
        EXPECT_EQ(proxy->BeginSend(reinterpret_cast<const uint8_t*>(part), 3), 0);
    }
    ASSERT_TRUE(PumpUntil(*proxy, [&] { return events.Count(KVXProxyEvent::kDataReceived) == 1; }));
    EXPECT_EQ(events.Count(KVXProxyEvent::kDataSent), 3u);
    EXPECT_EQ(server.Received(0), "onetwosix");
    const RecordedEvent& data = events.events.back();
    EXPECT_EQ(data.type, KVXProxyEvent::kDataReceived);
    EXPECT_EQ(data.bytes.size(), 300u);
    EXPECT_TRUE(data.bytes == reply);
    EXPECT_EQ(events.terminators, std::vector<uint8_t>{0});
    for (const auto& e : events.events) {
        if (e.type == KVXProxyEvent::kDataSent) EXPECT_EQ(e.description, "KVXProxyNone::OnTcpSendComplete");
    }
}

TEST_F(ProxyTest, FailuresAndClosesArriveAsTypesOneAndTwo) {
    int port;
    {
        LoopbackServer gone({});
        port = gone.Port();
    }
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXProxyNone refused("127.0.0.1", static_cast<uint16_t>(port), nullptr, 0);
    ProxyRecorder events;
    events.Listen(refused);
    ASSERT_EQ(refused.BeginConnect(), 1);
    ASSERT_TRUE(PumpUntil(refused, [&] { return !events.events.empty(); }));
    EXPECT_EQ(events.events[0].type, KVXProxyEvent::kConnectFailed);
    EXPECT_EQ(events.events[0].value, ECONNREFUSED);
    EXPECT_EQ(events.events[0].description, "KVXProxyNone::OnSocketIoError");

    LoopbackServer closing({{ServerStep::Close()}});
    KVXProxyNone closed("127.0.0.1", closing.Port(), nullptr, 0);
    ProxyRecorder closeEvents;
    closeEvents.Listen(closed);
    ASSERT_EQ(closed.BeginConnect(), 1);
    ASSERT_TRUE(PumpUntil(closed, [&] { return closeEvents.Count(KVXProxyEvent::kDisconnected) == 1; }));
    EXPECT_EQ(closeEvents.events.back().description, "KVXProxyNone::OnDisconnect");
}

TEST_F(ProxyTest, BeginSendBeforeBeginConnectIsRefused) {
    KVXProxyNone proxy("127.0.0.1", 80, nullptr, 0);
    EXPECT_EQ(proxy.BeginSend(reinterpret_cast<const uint8_t*>("x"), 1), 0);
    EXPECT_EQ(proxy.GetSession(), nullptr);
    EXPECT_TRUE(Logged("Session is NULL.", Log::KVONLINE_LOG_NOTICE));
    EXPECT_EQ(proxy.Update(), 1);
    EXPECT_EQ(proxy.EndConnect(), 0);
}

TEST_F(ProxyTest, ASessionThatCannotBeMadeFailsBeginConnect) {
    KVXProxyNone proxy("127.0.0.1", 0, nullptr, 0);
    EXPECT_EQ(proxy.BeginConnect(), 0);
    // Asking again reports the failure again instead of waiting for events that never come.
    EXPECT_EQ(proxy.BeginConnect(), 0);
    EXPECT_EQ(proxy.Update(), 1);
}

TEST_F(ProxyTest, BeginConnectTwiceRestartsTheOneSession) {
    LoopbackServer server({{ServerStep::StaySilent()}});
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    KVXProxyNone proxy("127.0.0.1", server.Port(), nullptr, 0);
    ProxyRecorder events;
    events.Listen(proxy);
    ASSERT_EQ(proxy.BeginConnect(), 1);
    ASSERT_TRUE(PumpUntil(proxy, [&] { return events.Count(KVXProxyEvent::kConnected) == 1; }));
    KVXSessionTcp* first = proxy.GetSession();
    ASSERT_EQ(proxy.BeginConnect(), 1);
    EXPECT_EQ(proxy.GetSession(), first);
    ASSERT_TRUE(PumpUntil(proxy, [&] { return events.Count(KVXProxyEvent::kConnected) == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return server.Accepted() == 2; }));
    proxy.EndConnect();
    EXPECT_EQ(first->GetState(), KVXSession::kIdle);
}

TEST_F(ProxyTest, DescriptionsAndCreateProxy) {
    ProxyInfo enabled;
    enabled.enabled = 1;
    enabled.proxyHost = "proxy.test";
    enabled.proxyPort = 8080;
    ProxyInfo off = enabled;
    off.enabled = 0;
    ProxyInfo noHost = enabled;
    noHost.proxyHost.clear();
    ProxyInfo same = enabled;
    same.proxyHost = ProxyInfo::kSameWithRemoteName;
    struct Case {
        const ProxyInfo* setting;
        const char* description;
    };
    for (Case c : {Case{nullptr, "No proxy"}, Case{&off, "No proxy"}, Case{&noHost, "No proxy"},
                   Case{&enabled, "[proxy.test:8080]"}, Case{&same, "[game.test:8080]"}}) {
        RelayProxy relay("game.test", 443, c.setting, 1);
        EXPECT_EQ(relay.GetDescription(), c.description);
    }
    EXPECT_EQ(CreateProxy("game.test", 443, &enabled, 0), nullptr);
    std::unique_ptr<KVXProxy> direct(CreateProxy("game.test", 443, &off, 1));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetRemoteHost(), "game.test");
    EXPECT_EQ(direct->GetRemotePort(), 443);
    EXPECT_EQ(g_proxySetting, nullptr);
}

TEST_F(ProxyTest, AnElementInFrontReRaisesTheDirectProxysEvents) {
    RelayProxy alone("game.test", 80, nullptr, 0);
    EXPECT_EQ(alone.BeginConnect(), 0);
    EXPECT_TRUE(Logged("You need set nextproxy for tcp/ip\n", Log::KVONLINE_LOG_ERROR));

    const std::string reply = "pong";
    LoopbackServer server({{ServerStep::Read(4), ServerStep::Send(reply), ServerStep::Close()}});
    ProxyInfo setting;
    setting.enabled = 1;
    setting.proxyHost = "127.0.0.1";
    setting.proxyPort = server.Port();
    clock.advanceMs(KVXSockPosixImp::kLookupGuardMs);
    RelayProxy relay("game.test", 80, &setting, 0);
    ASSERT_NE(relay.GetNextProxy(), nullptr);
    ProxyRecorder events;
    events.Listen(relay);
    ASSERT_EQ(relay.BeginConnect(), 1);
    ASSERT_TRUE(PumpUntil(relay, [&] { return events.Count(KVXProxyEvent::kConnected) == 1; }));
    relay.BeginSend(reinterpret_cast<const uint8_t*>("ping"), 4);
    ASSERT_TRUE(PumpUntil(relay, [&] { return events.Count(KVXProxyEvent::kDisconnected) == 1; }));
    EXPECT_EQ(events.Bytes(), reply);
    EXPECT_EQ(events.Count(KVXProxyEvent::kDataSent), 1u);
    EXPECT_EQ(events.events.back().description,
              "[127.0.0.1:" + std::to_string(server.Port()) + "]KVXProxyNone::OnDisconnect");
}

}  // namespace proxy_test
