// The platform socket on loopback.
#include "PlayerTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>

namespace {

using online_test::LoopbackServer;
using online_test::LoopbackServerOptions;
using online_test::ServerStep;
using online_test::WaitUntil;
using xplayer_test::PlayerFixture;

// Lookups the test steers: names in the failing set never resolve, others give 127.0.0.1; every
// asked name is kept.
struct Lookups {
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Asked() {
        static std::vector<std::string> asked;
        return asked;
    }
    static bool Resolve(const char* name, in_addr* address) {
        std::lock_guard<std::mutex> guard(Lock());
        Asked().push_back(name);
        if (std::string(name).find("invalid") != std::string::npos) return false;
        address->s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    static size_t Count(const std::string& name) {
        std::lock_guard<std::mutex> guard(Lock());
        size_t n = 0;
        for (const auto& a : Asked()) n += a == name ? 1 : 0;
        return n;
    }
};

class SocketLoopbackTest : public PlayerFixture {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> guard(Lookups::Lock());
            Lookups::Asked().clear();
        }
        previous = CIPhoneSocket::SetResolver(&Lookups::Resolve);
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        CIPhoneSocket::SetResolver(previous);
        CIPhoneSocket::SetInterfaceSource({});
    }
    // A port nothing listens on.
    static uint16_t ClosedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    // Calls ConnectTo until it reports the connection or the attempt ends.
    static bool ConnectSoon(CIPhoneSocket& s, uint16_t port) {
        WaitUntil([&] { return s.ConnectTo("127.0.0.1", port) == 1 || s.GetConnecting() == 3; }, 10000);
        return s.GetConnecting() == KVXPlayerSocket::kConnectDone;
    }
    CIPhoneSocket::Resolver previous = nullptr;
};

TEST_F(SocketLoopbackTest, AConnectedSocketBlocksAgain) {
    LoopbackServer server({{ServerStep::Read(5000)}});
    CIPhoneSocket s(nullptr, 0, nullptr);
    ASSERT_EQ(s.CreateTCPSocket(), 1);
    EXPECT_EQ(s.GetKind(), KVXPlayerSocket::kKindStream);
    ASSERT_TRUE(ConnectSoon(s, server.Port()));
    int flags = ::fcntl(s.GetDescriptor(), F_GETFL, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    // A further call does nothing.
    EXPECT_EQ(s.ConnectTo("127.0.0.1", server.Port()), 0);

    std::string data = xplayer_test::Pattern(5000);
    ASSERT_EQ(s.Select(KVXPlayerSocket::kSelectWrite), 1);
    EXPECT_TRUE(s.IsSet());
    EXPECT_EQ(s.Send(data.data(), 5000), 5000);
    EXPECT_TRUE(debug.Has("]\n[5000]\n"));
    EXPECT_FALSE(debug.Has(data.substr(0, 64)));
    EXPECT_TRUE(WaitUntil([&] { return server.Received(0).size() == 5000; }));
    EXPECT_EQ(server.Received(0), data);
}

TEST_F(SocketLoopbackTest, ARefusedConnectEndsTheAttempt) {
    uint16_t port = ClosedPort();
    for (bool byName : {false, true}) {
        CIPhoneSocket s("127.0.0.1", port, nullptr);
        ASSERT_EQ(s.CreateTCPSocket(), 1);
        WaitUntil([&] {
            int32_t r = byName ? s.ConnectByName("127.0.0.1", 0) : s.ConnectTo("127.0.0.1", port);
            return r == 1 || s.GetConnecting() == 3;
        });
        EXPECT_EQ(s.GetConnecting(), KVXPlayerSocket::kConnectFailed) << byName;
        EXPECT_EQ(s.GetState(), KVXPlayerSocket::kError) << byName;
        EXPECT_EQ(s.GetDescriptor(), -1) << byName;
        EXPECT_EQ(s.GetLastError(), ECONNREFUSED) << byName;
    }
}

TEST_F(SocketLoopbackTest, ConnectGivesUpAfter30000MsWhileConnectToWaits) {
    LoopbackServerOptions options;
    options.neverAccept = true;
    LoopbackServer server({}, options);
    CIPhoneSocket timed("127.0.0.1", server.Port(), nullptr);
    CIPhoneSocket patient(nullptr, 0, nullptr);
    ASSERT_EQ(timed.CreateTCPSocket(), 1);
    ASSERT_EQ(patient.CreateTCPSocket(), 1);
    EXPECT_EQ(timed.ConnectByName("127.0.0.1", 0), 0);
    EXPECT_EQ(patient.ConnectTo("127.0.0.1", server.Port()), 0);
    ASSERT_EQ(timed.GetConnecting(), KVXPlayerSocket::kConnectInProgress);
    clock.advanceMs(30000);
    EXPECT_EQ(timed.ConnectByName("127.0.0.1", 0), 0);
    EXPECT_EQ(timed.GetConnecting(), KVXPlayerSocket::kConnectInProgress);
    clock.advanceMs(1);
    EXPECT_EQ(timed.ConnectByName("127.0.0.1", 0), 0);
    EXPECT_EQ(timed.GetConnecting(), KVXPlayerSocket::kConnectFailed);
    EXPECT_EQ(timed.GetState(), KVXPlayerSocket::kError);
    EXPECT_EQ(timed.GetDescriptor(), -1);
    clock.advanceMs(600000);
    EXPECT_EQ(patient.ConnectTo("127.0.0.1", server.Port()), 0);
    EXPECT_EQ(patient.GetConnecting(), KVXPlayerSocket::kConnectInProgress);
    EXPECT_GE(patient.GetDescriptor(), 0);
}

TEST_F(SocketLoopbackTest, TheRequestMachineGivesUpConnectingAt30001Ms) {
    LoopbackServerOptions options;
    options.neverAccept = true;
    LoopbackServer server({}, options);
    struct Nothing : KVXPlayerSocketObserver {
        const uint8_t* GetSendData() override { return nullptr; }
        int32_t GetSendLength() override { return 0; }
        void OnReceive(const uint8_t*, int32_t) override {}
        void SetResponseLength(int32_t) override {}
    } observer;
    CIPhoneSocket s("127.0.0.1", server.Port(), &observer);
    s.Start();
    s.Run();
    s.Run();
    ASSERT_EQ(s.GetState(), KVXPlayerSocket::kConnecting);
    clock.advanceMs(30000);
    s.Run();
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kConnecting);
    clock.advanceMs(1);
    s.Run();
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kError);
}

TEST_F(SocketLoopbackTest, AnUnresolvableNameGivesUpAt10000Ms) {
    CIPhoneSocket s("nowhere.invalid", 80, nullptr);
    ASSERT_EQ(s.CreateTCPSocket(), 1);
    EXPECT_EQ(s.ConnectByName("nowhere.invalid", 80), 0);
    for (int step = 0; step < 10; ++step) {
        clock.advanceMs(999);
        // Let the lookup of this step end, so every call asks again.
        EXPECT_TRUE(WaitUntil([] { return !CIPhoneSocket::IsLookupRunning(); }));
        EXPECT_EQ(s.ConnectByName("nowhere.invalid", 80), 0);
        ASSERT_EQ(s.GetConnecting(), KVXPlayerSocket::kConnectNone) << step;
        ASSERT_GE(s.GetDescriptor(), 0);
    }
    clock.advanceMs(10);
    EXPECT_EQ(s.ConnectByName("nowhere.invalid", 80), 0);
    EXPECT_EQ(s.GetConnecting(), KVXPlayerSocket::kConnectFailed);
    EXPECT_EQ(s.GetState(), KVXPlayerSocket::kError);
    EXPECT_EQ(s.GetDescriptor(), -1);
    EXPECT_GE(Lookups::Count("nowhere.invalid"), 2u);
    EXPECT_TRUE(debug.Has("CIPhoneSocket::ConnectByName(): GetHostByName() err = "));
}

TEST_F(SocketLoopbackTest, ANamedHostResolvesOffTheCallersThread) {
    LoopbackServer server({{ServerStep::Close()}});
    CIPhoneSocket s("service.test", server.Port(), nullptr);
    ASSERT_EQ(s.CreateTCPSocket(), 1);
    EXPECT_TRUE(WaitUntil([&] { return s.ConnectByName("service.test", 0) == 1 || s.GetConnecting() == 3; }));
    EXPECT_EQ(s.GetConnecting(), KVXPlayerSocket::kConnectDone);
    EXPECT_TRUE(debug.Has("CIPhoneSocket::ConnectByName(): Server address is: 127.0.0.1\n"));
}

TEST_F(SocketLoopbackTest, NamesOver1024CharactersAreNotLookedUp) {
    CIPhoneSocket s(nullptr, 0, nullptr);
    std::string longest(1024, 'n');
    std::string tooLong(1025, 'n');
    EXPECT_EQ(s.GetHostByName(tooLong.c_str()), nullptr);
    EXPECT_EQ(s.GetHostByName(nullptr), nullptr);
    EXPECT_EQ(s.GetHostByName(longest.c_str()), nullptr);  // asked on its thread
    EXPECT_TRUE(WaitUntil([] { return !CIPhoneSocket::IsLookupRunning(); }));
    EXPECT_EQ(Lookups::Count(longest), 1u);
    EXPECT_EQ(Lookups::Count(tooLong), 0u);
    KVXPlayerHostEntryPtr entry = s.GetHostByName(longest.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->address.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(SocketLoopbackTest, SelectRefusesOtherModesAndClosedDescriptors) {
    CIPhoneSocket s(nullptr, 0, nullptr);
    EXPECT_EQ(s.Select(0), -1);
    ASSERT_EQ(s.CreateUDPSocket(), 1);
    EXPECT_EQ(s.Select(2), -1);
    EXPECT_EQ(s.Select(-1), -1);
    EXPECT_EQ(s.Select(KVXPlayerSocket::kSelectRead), 0);
    EXPECT_FALSE(s.IsSet());
}

TEST_F(SocketLoopbackTest, DatagramsTravelBothWays) {
    CIPhoneSocket a(nullptr, 0, nullptr);
    CIPhoneSocket b(nullptr, 0, nullptr);
    ASSERT_EQ(a.CreateUDPSocket(), 1);
    ASSERT_EQ(b.CreateUDPSocket(), 1);
    EXPECT_EQ(a.GetKind(), KVXPlayerSocket::kKindDatagram);
    EXPECT_EQ(a.Bind("127.0.0.1", 0), 0);
    EXPECT_EQ(b.Bind(nullptr, 0), 0);
    int32_t portA = a.GetLocalPort();
    int32_t portB = b.GetLocalPort();
    ASSERT_GT(portA, 0);
    EXPECT_EQ(b.SendTo("ping", 4, "127.0.0.1", portA), 4);
    ASSERT_TRUE(WaitUntil([&] { return a.Select(KVXPlayerSocket::kSelectRead) == 1; }));
    char buffer[16] = {};
    char* from = nullptr;
    int32_t fromPort = 0;
    EXPECT_EQ(a.RecvFromUnkownIP(buffer, sizeof buffer, &from, &fromPort), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    ASSERT_NE(from, nullptr);
    EXPECT_STREQ(from, "127.0.0.1");
    EXPECT_EQ(fromPort, portB);
    delete[] from;
    EXPECT_TRUE(debug.Has("CIPhoneSocket::RecvFromUnkownIP()\n [127.0.0.1:"));
    EXPECT_EQ(a.SendTo("pong", 4, "127.0.0.1", portB), 4);
    ASSERT_TRUE(WaitUntil([&] { return b.Select(KVXPlayerSocket::kSelectRead) == 1; }));
    EXPECT_EQ(b.RecvFrom(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
    EXPECT_EQ(a.SendTo("x", 1, "not-an-address", portB), -1);
    EXPECT_EQ(a.SetBroadcast(), 0);
}

TEST_F(SocketLoopbackTest, BindMovesPastATakenPortAndGivesUp) {
    CIPhoneSocket holder(nullptr, 0, nullptr);
    ASSERT_EQ(holder.CreateTCPSocket(), 1);
    ASSERT_EQ(holder.Bind("127.0.0.1", 0), 0);
    ASSERT_EQ(holder.Listen(4), 0);
    int32_t taken = holder.GetLocalPort();
    CIPhoneSocket s(nullptr, 0, nullptr);
    ASSERT_EQ(s.CreateTCPSocket(), 1);
    int32_t bound = s.Bind("127.0.0.1", taken);
    EXPECT_GT(bound, taken);
    EXPECT_EQ(s.GetLocalPort(), bound);
    // No descriptor: a bounded answer instead of trying every port.
    CIPhoneSocket closed(nullptr, 0, nullptr);
    EXPECT_EQ(closed.Bind(nullptr, 4000), -1);
    EXPECT_EQ(closed.Bind("bad address", 4000), -1);
}

TEST_F(SocketLoopbackTest, AListenerAcceptsWithThePeersAddress) {
    CIPhoneSocket listener(nullptr, 0, nullptr);
    ASSERT_EQ(listener.CreateTCPSocket(), 1);
    ASSERT_EQ(listener.Bind("127.0.0.1", 0), 0);
    ASSERT_EQ(listener.Listen(4), 0);
    CIPhoneSocket client(nullptr, 0, nullptr);
    ASSERT_EQ(client.CreateTCPSocket(), 1);
    ASSERT_TRUE(ConnectSoon(client, static_cast<uint16_t>(listener.GetLocalPort())));
    ASSERT_TRUE(WaitUntil([&] { return listener.Select(KVXPlayerSocket::kSelectRead) == 1; }));
    std::unique_ptr<KVXPlayerSocket> accepted(listener.Accept());
    ASSERT_NE(accepted, nullptr);
    EXPECT_GE(accepted->GetDescriptor(), 0);
    EXPECT_EQ(accepted->GetKind(), KVXPlayerSocket::kKindStream);
    EXPECT_EQ(accepted->GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(accepted->GetPeerPort(), client.GetLocalPort());
    CIPhoneSocket unbound(nullptr, 0, nullptr);
    EXPECT_EQ(unbound.Listen(1), -1);
    EXPECT_TRUE(debug.Has("Listen failed!\n"));
}

TEST_F(SocketLoopbackTest, TheLocalAddressIsTheLastUpInterfaceBesideTheLoopback) {
    using Interface = CIPhoneSocket::Interface;
    struct Case {
        std::vector<Interface> list;
        bool readable;
        int32_t result;
        std::string address;
    };
    const Case cases[] = {
        {{{"lo", true, "127.0.0.1"}, {"eth0", false, "10.0.0.5"}}, true, 1, "unchanged"},
        {{{"lo", true, "127.0.0.1"}, {"eth0", true, "10.0.0.5"}, {"wlan0:1", true, "192.168.1.9"}}, true, 1,
         "192.168.1.9"},
        {{{"eth0", true, "10.0.0.5"}, {"wlan0", false, "192.168.1.9"}}, true, 1, "10.0.0.5"},
        {{}, false, 0, "unchanged"},
    };
    for (const Case& c : cases) {
        CIPhoneSocket::SetInterfaceSource([&c](std::vector<Interface>& out) {
            out = c.list;
            return c.readable;
        });
        CIPhoneSocket s(nullptr, 0, nullptr);
        char out[32] = "unchanged";
        EXPECT_EQ(s.GetLocalIPAddress(out, sizeof out), c.result);
        EXPECT_EQ(std::string(out), c.address);
    }
}

}  // namespace
