/*
 * Checks how transport settings are chosen and what they do once in use. The first test calls
 * LanTransportSettings directly with a table of cases and opens no socket. The fixture tests
 * install settings through a static call, then create the manager, open UDP, and look at a
 * received broadcast or at the reported local address. The settings are shared by the whole
 * process, so each fixture test sets them before Create and teardown puts the defaults back.
 */
#include "net/CTransportManager.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

// Everything below stays inside this file when unity builds join test files.
namespace transport_settings_test {

using namespace nettest;

namespace {

class TransportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CNetworkClock::SetInstance(new FakeClock());
        CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH); // the test polls
    }
    void TearDown() override {
        TearDownNetStack();
        CTransportManager::SetSettings(NetTransportSettings());
    }
};

// A LAN game moves to loopback only from the broadcast to everyone, and only when asked to stay on
// this machine or when no network interface is up; its port is kept.
TEST(LanTransportSettings, LoopbackWhenAloneOrAskedAndOtherwiseTheSettingsGiven) {
    NetTransportSettings everyone;
    everyone.discoveryPort = 47001;
    NetTransportSettings own;
    own.broadcastIpv4 = htonl(0x0A0000FFu);
    own.advertisedIpv4 = htonl(0x0A000001u);
    const struct {
        const char* name;
        NetTransportSettings current;
        bool localOnly, networkUp, loopback;
    } cases[] = {
        {"a network", everyone, false, true, false},
        {"no network", everyone, false, false, true},
        {"asked to stay on this machine", everyone, true, true, true},
        {"settings of its own with a network", own, false, true, false},
        {"settings of its own without a network", own, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NetTransportSettings s = LanTransportSettings(c.current, c.localOnly, c.networkUp);
        EXPECT_EQ(s.discoveryPort, c.current.discoveryPort);
        if (c.loopback) {
            EXPECT_EQ(s.broadcastIpv4, htonl(0x7FFFFFFFu));
            EXPECT_EQ(s.advertisedIpv4, htonl(0x7F000001u));
        } else {
            EXPECT_EQ(s.broadcastIpv4, c.current.broadcastIpv4);
            EXPECT_EQ(s.advertisedIpv4, c.current.advertisedIpv4);
        }
    }
}

TEST_F(TransportSettingsTest, DiscoveryGoesToTheConfiguredBroadcastAddressAndPort) {
    NetTransportSettings settings;
    settings.broadcastIpv4 = htonl(0x7FFFFFFFu); // 127.255.255.255
    settings.discoveryPort = FreeUdpPort();
    CTransportManager::SetSettings(settings);
    // The handler and the wait condition both lock this, so the test holds whichever thread
    // delivers the packet.
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> heard;
    NetSetUnknownSenderHandler(NET_CHANNEL_DISCOVERY_A, 0, [&](const NetAddress&, const uint8_t* d, int n) {
        std::lock_guard<std::mutex> lock(mutex);
        heard.emplace_back(d, d + n);
    });
    CTransportManager::Create();
    CTransportManager* m = CTransportManager::GetInstance();
    ASSERT_EQ(m->OpenKind(NET_KIND_UDP), 0);
    const uint8_t query[] = {2};
    ASSERT_GT(m->Broadcast(NET_KIND_UDP, NET_CHANNEL_DISCOVERY_A, query, 1), 0);
    // The discovery socket on the configured port hears its own broadcast.
    EXPECT_TRUE(WaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            // The size must be exactly 1, so a broadcast heard twice before the check does not
            // pass.
            return heard.size() == 1 && heard[0] == std::vector<uint8_t>{2};
        },
        [&] { m->Update(); }));
    // The handler captures mutex and heard by reference and must not run after this body returns,
    // so the channel is cleared while both still exist.
    NetClearChannel(NET_CHANNEL_DISCOVERY_A);
}

TEST_F(TransportSettingsTest, TheAdvertisedAddressReplacesTheSocketsOwn) {
    NetTransportSettings settings;
    settings.discoveryPort = FreeUdpPort();
    settings.advertisedIpv4 = htonl(0x0A000002u); // 10.0.0.2
    CTransportManager::SetSettings(settings);
    CTransportManager::Create();
    CTransportManager* m = CTransportManager::GetInstance();
    m->OpenKind(NET_KIND_UDP);
    const NetAddress local = m->GetLocalAddress(NET_KIND_UDP);
    EXPECT_EQ(local.GetIp(NET_KIND_UDP), htonl(0x0A000002u));
    // The port is chosen when the socket opens, so the test can only require that it is set and
    // differs from the discovery port.
    EXPECT_NE(local.GetPort(NET_KIND_UDP), 0);
    EXPECT_NE(local.GetPort(NET_KIND_UDP), settings.discoveryPort) << "the published socket, not discovery's";
}

} // namespace

} // namespace transport_settings_test
