// The Linux connectivity backend against real sockets on the loopback interface.
#include "platform/net/Connectivity.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

// Everything below stays inside this file when unity builds join test files.
namespace connectivity_probe_test {

namespace {

using namespace platform::net;

// A listening loopback socket on a free port.
class Listener {
public:
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(m_fd, 4) != 0)
            return;
        socklen_t size = sizeof(a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
    }
    ~Listener() { close(); }
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(ConnectivityProbe, ConnectsToAListeningLoopbackPortAndNotToAClosedOne) {
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const int port = listener.port();
    EXPECT_TRUE(probeTcp("127.0.0.1", port, 30000));

    listener.close();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(probeTcp("127.0.0.1", port, 200));
    // A hang guard only: a refused port answers at once, a probe that waited for the system's own
    // connect time-out would take minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ConnectivityProbe, UnroutableHostGivesUpWithinTheTimeOut) {
    // TEST-NET-1: never answers; the probe must not wait past its time-out.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(probeTcp("192.0.2.1", 9, 100));
    // Far past the time-out (a loaded machine is slow), far below the system's own of minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ConnectivityProbe, RejectsHostsAndPortsThatCannotBeProbed) {
    const struct {
        const char* host;
        int port;
    } cases[] = {{"", 80}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}, {"127.0.0.1", -5}, {"not a host name!", 80}};
    for (const auto& c : cases) EXPECT_FALSE(probeTcp(c.host, c.port, 50)) << c.host << ":" << c.port;
}

TEST(ConnectivityProbe, LinuxBackendReportsReachabilityAndBrokerThroughItsSettings) {
    Listener server;
    Listener broker;
    ASSERT_GT(server.port(), 0);
    ASSERT_GT(broker.port(), 0);
    ProbeSettings settings;
    settings.port = server.port();
    settings.brokerPort = broker.port();
    LinuxConnectivityBackend backend(settings);
    EXPECT_EQ(backend.reachabilityStatus(), ReachableViaWiFi);
    EXPECT_TRUE(backend.openPeerSession());

    server.close();
    broker.close();
    EXPECT_EQ(backend.reachabilityStatus(), NotReachable);
    EXPECT_FALSE(backend.openPeerSession());
}

TEST(ConnectivityProbe, InterfaceListHasTheLoopbackMarkedAndNeverPicksIt) {
    LinuxConnectivityBackend backend;
    std::vector<InterfaceAddress> list;
    ASSERT_TRUE(backend.listInterfaces(list));
    bool sawLoopback = false;
    for (const InterfaceAddress& entry : list)
        if (entry.address == "127.0.0.1") {
            sawLoopback = true;
            EXPECT_TRUE(entry.loopback);
        }
    EXPECT_TRUE(sawLoopback);
    if (const InterfaceAddress* first = firstNetworkInterface(list)) {
        EXPECT_FALSE(first->loopback);
        EXPECT_TRUE(first->up);
    }
    EXPECT_EQ(backend.linkLocalReachable(), firstNetworkInterface(list) != nullptr);
}

TEST(ConnectivityProbe, FirstNetworkInterfaceSkipsDownLoopbackAndAddresslessEntries) {
    const std::vector<InterfaceAddress> list = {{"lo", "127.0.0.1", true, true},
                                                {"eth0", "10.0.0.2", false, false},
                                                {"wlan0", "", true, false},
                                                {"wlan1", "192.168.1.5", true, false},
                                                {"eth1", "10.0.0.9", true, false}};
    const InterfaceAddress* first = firstNetworkInterface(list);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "wlan1");
    EXPECT_EQ(firstNetworkInterface({list[0], list[1], list[2]}), nullptr);
}

} // namespace

}  // namespace connectivity_probe_test
