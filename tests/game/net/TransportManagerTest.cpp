#include "net/CTransportManager.h"

#include "net/CNetSocket.h"
#include "net/CTcpTransport.h"
#include "net/CUdpTransport.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

// Everything below stays inside this file when unity builds join test files.
namespace transport_manager_test {

using namespace nettest;

namespace {

struct Received {
    int channel;
    NetAddress from;
    std::vector<uint8_t> payload;
};

class TransportManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CNetworkClock::SetInstance(new FakeClock());
        CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH); // no worker thread: the test polls
    }
    void TearDown() override { TearDownNetStack(); }

    CTransportManager* Manager() {
        if (!CTransportManager::GetInstance()) CTransportManager::Create();
        return CTransportManager::GetInstance();
    }

    // Records every frame of the channels on the unknown-sender handlers.
    void Record(std::initializer_list<int> channels) {
        for (int c : channels)
            NetSetUnknownSenderHandler(c, 0, [this, c](const NetAddress& from, const uint8_t* d, int n) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.push_back({c, from, std::vector<uint8_t>(d, d + n)});
            });
    }
    size_t ReceivedCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received.size();
    }
    uint16_t PublishedUdpPort() { return Manager()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP); }

    std::mutex m_mutex;
    std::vector<Received> m_received;
};

TEST_F(TransportManagerTest, OpeningAKindTwiceCreatesItsTransportsOnce) {
    CTransportManager* m = Manager();
    ASSERT_EQ(m->OpenKind(NET_KIND_UDP), 0);
    ASSERT_EQ(m->CountTransports(), 2);
    m->OpenKind(NET_KIND_UDP);
    EXPECT_EQ(m->CountTransports(), 2);
    const auto* receiveOnly = dynamic_cast<CUdpTransport*>(m->GetTransport(0));
    ASSERT_NE(receiveOnly, nullptr);
    EXPECT_EQ(const_cast<CUdpTransport*>(receiveOnly)->GetSocket().GetLocalPort(), CTransportManager::kDiscoveryPort);
    EXPECT_EQ(receiveOnly->GetFlags(), uint32_t(CTransport::FLAG_RECEIVE_ONLY));
    EXPECT_NE(PublishedUdpPort(), 0);

    m->Shutdown();
    EXPECT_EQ(m->CountTransports(), 0);
    m->Init();
    m->OpenKind(NET_KIND_UDP);
    EXPECT_EQ(m->CountTransports(), 2) << "opened again after Shutdown";
}

TEST_F(TransportManagerTest, UnbuiltBluetoothKindOpensThroughItsFactory) {
    CTransportManager* m = Manager();
    EXPECT_EQ(m->OpenKind(NET_KIND_BLUETOOTH_A), -1) << "no factory installed";
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_B, [](uint32_t flags) -> CTransport* {
        return new RecordingTransport(NET_KIND_BLUETOOTH_B, flags, nullptr, 0);
    });
    EXPECT_EQ(m->OpenKind(NET_KIND_BLUETOOTH_B), 0);
    ASSERT_EQ(m->CountTransports(), 1);
    EXPECT_EQ(m->GetTransport(0)->GetFlags(), uint32_t(CTransport::FLAG_PUBLISHED));
    EXPECT_EQ(m->OpenKind(9), -1);
}

TEST_F(TransportManagerTest, DatagramWithThreeFramesDeliversAllInOrder) {
    Record({2, 3, 9});
    Manager()->OpenKind(NET_KIND_UDP);
    RawUdpPeer peer;
    std::vector<uint8_t> datagram;
    for (int c : {3, 2, 9}) {
        const auto f = Frame(c, {uint8_t(c), uint8_t(c + 1)});
        datagram.insert(datagram.end(), f.begin(), f.end());
    }
    peer.SendRaw(PublishedUdpPort(), datagram);
    ASSERT_TRUE(WaitFor([&] { return ReceivedCount() >= 3; }, [&] { Manager()->Update(); }));
    std::lock_guard<std::mutex> lock(m_mutex);
    ASSERT_EQ(m_received.size(), 3u);
    EXPECT_EQ(m_received[0].channel, 3);
    EXPECT_EQ(m_received[1].channel, 2);
    EXPECT_EQ(m_received[2].channel, 9);
    EXPECT_EQ(m_received[2].payload, (std::vector<uint8_t>{9, 10}));
    EXPECT_TRUE(NetAddress::Match(m_received[0].from, peer.Address())) << "sender is the datagram's source";
}

TEST_F(TransportManagerTest, DatagramWithAnOverlongSecondFrameDeliversOnlyTheFirst) {
    Record({2, 3});
    Manager()->OpenKind(NET_KIND_UDP);
    RawUdpPeer peer;
    auto first = Frame(2, {1});
    auto second = Frame(3, {2});
    second[4] = 0x7F; // longer than the datagram
    first.insert(first.end(), second.begin(), second.end());
    peer.SendRaw(PublishedUdpPort(), first);
    peer.SendFrame(PublishedUdpPort(), 2, {0xEE}); // marks the end
    ASSERT_TRUE(WaitFor([&] { return ReceivedCount() >= 2; }, [&] { Manager()->Update(); }));
    std::lock_guard<std::mutex> lock(m_mutex);
    ASSERT_EQ(m_received.size(), 2u);
    EXPECT_EQ(m_received[0].payload, (std::vector<uint8_t>{1}));
    EXPECT_EQ(m_received[1].payload, (std::vector<uint8_t>{0xEE}));
}

TEST_F(TransportManagerTest, PingIsAnsweredOnChannelEightToTheSender) {
    Manager()->OpenKind(NET_KIND_UDP);
    RawUdpPeer peer;
    peer.SendFrame(PublishedUdpPort(), NET_CHANNEL_PING, {});
    std::vector<uint8_t> answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (answer.empty() && std::chrono::steady_clock::now() < deadline) {
        Manager()->Update();
        peer.Receive(answer, 2);
    }
    EXPECT_EQ(answer, Frame(NET_CHANNEL_PONG, {}));
}

TEST_F(TransportManagerTest, PollingNeedsTheWorkerOrAnUpdateInBluetoothMode) {
    Record({2});
    CTransportManager* m = Manager();
    EXPECT_FALSE(m->HasWorkerThread());
    m->OpenKind(NET_KIND_UDP);
    RawUdpPeer peer;
    peer.SendFrame(PublishedUdpPort(), 2, {1});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ReceivedCount(), 0u) << "nothing polls in mode 2";
    m->Update();
    EXPECT_TRUE(WaitFor([&] { return ReceivedCount() == 1; }, [&] { m->Update(); }));
}

TEST_F(TransportManagerTest, WorkerThreadPollsOutsideBluetoothMode) {
    CNetSession::SetMode(NET_SESSION_MODE_LAN);
    Record({2});
    CTransportManager* m = Manager();
    EXPECT_TRUE(m->HasWorkerThread());
    m->OpenKind(NET_KIND_UDP);
    RawUdpPeer peer;
    peer.SendFrame(PublishedUdpPort(), 2, {1});
    EXPECT_TRUE(WaitFor([&] { return ReceivedCount() == 1; }));
}

TEST_F(TransportManagerTest, SendsGoThroughTheSendQueueToTheAddress) {
    CTransportManager* m = Manager();
    m->OpenKind(NET_KIND_UDP);
    RawUdpPeer peer;
    ASSERT_GT(m->SendToKind(NET_KIND_UDP, peer.Address(), 4, "\x01\x02", 2), 0);
    std::vector<uint8_t> got;
    ASSERT_TRUE(peer.Receive(got, kHangGuardMs));
    EXPECT_EQ(got, Frame(4, {1, 2}));
    EXPECT_EQ(m->SendToKind(NET_KIND_UDP, peer.Address(), 4, got.data(), 4089), -1);
    NetAddress tcpOnly;
    tcpOnly.MakeIp(NET_KIND_TCP, Loopback(), 1);
    EXPECT_EQ(m->SendToKind(NET_KIND_TCP, tcpOnly, 4, "x", 1), -1) << "no transport reaches it";
}

TEST_F(TransportManagerTest, AddressWithSeveralKindsGetsTheFrameOncePerKindInKindOrder) {
    SendLog log;
    CTransportManager* m = Manager();
    auto* bt = new RecordingTransport(NET_KIND_BLUETOOTH_A, 0, &log, 3);
    auto* tcp = new RecordingTransport(NET_KIND_TCP, 0, &log, 2);
    auto* udp = new RecordingTransport(NET_KIND_UDP, 0, &log, 1);
    m->AddTransport(bt);
    m->AddTransport(tcp);
    m->AddTransport(udp);
    NetAddress to;
    to.SetId(NET_KIND_BLUETOOTH_A, 12);
    to.SetIp(NET_KIND_TCP, Loopback(), 2000);
    to.SetIp(NET_KIND_UDP, Loopback(), 3000);
    m->SendToAddress(5, to, "abc", 3);
    ASSERT_EQ(log.frames.size(), 3u);
    EXPECT_EQ(log.frames[0].transportTag, 1);
    EXPECT_EQ(log.frames[1].transportTag, 2);
    EXPECT_EQ(log.frames[2].transportTag, 3);
    EXPECT_EQ(log.frames[1].bytes, Frame(5, {'a', 'b', 'c'}));

    m->Ping(to);
    ASSERT_EQ(log.frames.size(), 6u);
    EXPECT_EQ(log.frames[3].bytes, Frame(NET_CHANNEL_PING, {}));
}

TEST_F(TransportManagerTest, BroadcastAddressesPerKind) {
    SendLog log;
    CTransportManager* m = Manager();
    m->AddTransport(new RecordingTransport(NET_KIND_UDP, 0, &log, 1));
    m->AddTransport(new RecordingTransport(NET_KIND_BLUETOOTH_B, 0, &log, 4));
    EXPECT_GT(m->Broadcast(NET_KIND_UDP, 2, "q", 1), 0);
    EXPECT_GT(m->Broadcast(NET_KIND_BLUETOOTH_B, 3, "r", 1), 0);
    EXPECT_EQ(m->Broadcast(5, 2, "s", 1), 0);
    EXPECT_EQ(m->Broadcast(NET_KIND_TCP, 2, "t", 1), -1) << "no TCP transport reaches a broadcast";
    ASSERT_EQ(log.frames.size(), 2u);
    EXPECT_EQ(log.frames[0].to.GetIp(NET_KIND_UDP), 0xFFFFFFFFu);
    EXPECT_EQ(log.frames[0].to.GetPort(NET_KIND_UDP), 7651);
    EXPECT_EQ(log.frames[1].to.GetId(NET_KIND_BLUETOOTH_B), 0xFFFFFFFFu);
}

TEST_F(TransportManagerTest, ReceiveOnlyUdpIsNeverChosenForSending) {
    CTransportManager* m = Manager();
    m->OpenKind(NET_KIND_UDP);
    RawUdpPeer peer;
    CTransport* chosen = m->FindTransport(NET_KIND_UDP, peer.Address());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, m->GetTransport(1));
    EXPECT_EQ(m->GetTransport(0)->CanReach(peer.Address()), false);
}

TEST_F(TransportManagerTest, LocalAddressComesFromPublishedTransports) {
    CTransportManager* m = Manager();
    auto* hidden = new RecordingTransport(NET_KIND_BLUETOOTH_A, 0, nullptr, 0);
    hidden->local.MakeId(NET_KIND_BLUETOOTH_A, 1);
    auto* first = new RecordingTransport(NET_KIND_BLUETOOTH_B, CTransport::FLAG_PUBLISHED, nullptr, 0);
    first->local.MakeId(NET_KIND_BLUETOOTH_B, 2);
    auto* later = new RecordingTransport(NET_KIND_BLUETOOTH_B, CTransport::FLAG_PUBLISHED, nullptr, 0);
    later->local.MakeId(NET_KIND_BLUETOOTH_B, 3);
    m->AddTransport(hidden);
    m->AddTransport(first);
    m->AddTransport(later);
    m->OpenKind(NET_KIND_UDP);
    const NetAddress all = m->GetLocalAddress(0);
    EXPECT_FALSE(all.HasKind(NET_KIND_BLUETOOTH_A));
    EXPECT_EQ(all.GetId(NET_KIND_BLUETOOTH_B), 3u) << "a later transport overwrites an earlier one";
    EXPECT_TRUE(all.HasKind(NET_KIND_UDP));
    EXPECT_EQ(all.GetPort(NET_KIND_UDP), PublishedUdpPort());
    EXPECT_EQ(m->GetLocalAddress(NET_KIND_BLUETOOTH_B).GetKindMask(), NetAddress::KindBit(NET_KIND_BLUETOOTH_B));

    EXPECT_EQ(m->AdvertiseLocalAddress(first->local), 0);
}

TEST_F(TransportManagerTest, FullTableDestroysTheTransportItCannotStore) {
    CTransportManager* m = Manager();
    for (int i = 0; i < CTransportManager::kMaxTransports; ++i)
        ASSERT_EQ(m->AddTransport(new RecordingTransport(NET_KIND_BLUETOOTH_A, 0, nullptr, 0)), i);
    bool destroyed = false;
    auto* extra = new RecordingTransport(NET_KIND_BLUETOOTH_A, 0, nullptr, 0);
    extra->destroyed = &destroyed;
    EXPECT_EQ(m->AddTransport(extra), -1);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(m->AddTransport(nullptr), -1);
}

TEST_F(TransportManagerTest, RemoveTransportsDeletesThoseOfThePeer) {
    CTransportManager* m = Manager();
    bool goneA = false, goneB = false;
    auto* a = new RecordingTransport(NET_KIND_BLUETOOTH_A, 0, nullptr, 0);
    a->remote.MakeId(NET_KIND_BLUETOOTH_A, 5);
    a->destroyed = &goneA;
    auto* b = new RecordingTransport(NET_KIND_BLUETOOTH_A, 0, nullptr, 0);
    b->remote.MakeId(NET_KIND_BLUETOOTH_A, 6);
    b->destroyed = &goneB;
    m->AddTransport(a);
    m->AddTransport(b);
    NetAddress peer;
    peer.MakeId(NET_KIND_BLUETOOTH_A, 5);
    m->RemoveTransports(peer);
    EXPECT_TRUE(goneA);
    EXPECT_FALSE(goneB);
    EXPECT_EQ(m->CountTransports(), 1);
}

TEST_F(TransportManagerTest, ConnectToCreatesOnlyMissingKinds) {
    CTransportManager* m = Manager();
    SendLog log;
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_A, [](uint32_t flags) -> CTransport* {
        auto* t = new RecordingTransport(NET_KIND_BLUETOOTH_A, flags, nullptr, 0);
        t->reachAll = false;
        t->connectResult = 7;
        return t;
    });
    auto* tcp = new RecordingTransport(NET_KIND_TCP, 0, &log, 2);
    m->AddTransport(tcp);
    NetAddress peer;
    peer.SetIp(NET_KIND_TCP, Loopback(), 1);
    EXPECT_EQ(m->ConnectTo(peer), 0) << "the kind-2 component is already served";
    EXPECT_EQ(m->CountTransports(), 1);

    peer.SetId(NET_KIND_BLUETOOTH_A, 44);
    EXPECT_EQ(m->ConnectTo(peer), 7);
    EXPECT_EQ(m->CountTransports(), 2);

    m->Shutdown();
    EXPECT_EQ(m->ConnectTo(peer), -1) << "not initialised";
}

TEST_F(TransportManagerTest, TcpFramesArriveWholeAcrossChunks) {
    Record({4});
    CTransportManager* m = Manager();
    m->OpenKind(NET_KIND_TCP);
    const uint16_t port = m->GetLocalAddress(NET_KIND_TCP).GetPort(NET_KIND_TCP);
    ASSERT_NE(port, 0);

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    sa.sin_port = htons(port);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    ASSERT_TRUE(WaitFor([&] { return m->CountTransports() == 2; }, [&] { m->Update(); })) << "accepted";

    std::vector<uint8_t> payload(300);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i);
    const auto frame = Frame(4, payload);
    const auto second = Frame(4, {7});
    ASSERT_EQ(send(client, frame.data(), 100, 0), 100);
    for (int i = 0; i < 5; ++i) m->Update();
    EXPECT_EQ(ReceivedCount(), 0u);
    std::vector<uint8_t> rest(frame.begin() + 100, frame.end());
    rest.insert(rest.end(), second.begin(), second.end());
    ASSERT_EQ(send(client, rest.data(), rest.size(), 0), ssize_t(rest.size()));
    ASSERT_TRUE(WaitFor([&] { return ReceivedCount() == 2; }, [&] { m->Update(); }));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EXPECT_EQ(m_received[0].payload, payload);
        EXPECT_EQ(m_received[1].payload, (std::vector<uint8_t>{7}));
        EXPECT_TRUE(m_received[0].from.HasKind(NET_KIND_TCP));
    }

    // And back: the accepted transport reaches the client's address.
    auto* accepted = m->GetTransport(1);
    ASSERT_NE(accepted, nullptr);
    const NetAddress clientAddress = accepted->GetRemoteAddress();
    EXPECT_EQ(m->SendToKind(NET_KIND_TCP, clientAddress, 4, "hi", 2), 10);
    uint8_t got[16] = {};
    pollfd p{client, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, kHangGuardMs), 0);
    EXPECT_EQ(recv(client, got, sizeof(got), 0), 10);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 10), Frame(4, {'h', 'i'}));
    close(client);
}

TEST_F(TransportManagerTest, TcpConnectReachesAListener) {
    CTransportManager* m = Manager();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof(sa);
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    NetAddress peer;
    peer.MakeIp(NET_KIND_TCP, Loopback(), ntohs(sa.sin_port));
    const int result = m->ConnectTo(peer);
    EXPECT_TRUE(result == 0 || result == 1) << result;
    ASSERT_EQ(m->CountTransports(), 1);
    CTransport* t = m->GetTransport(0);
    EXPECT_TRUE(WaitFor([&] { return t->IsConnected(); }));
    EXPECT_TRUE(t->CanReach(peer));
    EXPECT_EQ(m->SendToKind(NET_KIND_TCP, peer, 3, "z", 1), 9);
    close(listener);
}

TEST_F(TransportManagerTest, HostNames) {
    CTransportManager* m = Manager();
    EXPECT_FALSE(m->GetLocalHostName().empty());
    EXPECT_EQ(m->GetHostName(NetAddress()), "");
    CTransportManager::SetPeerNameResolver([](uint32_t id) { return std::string(id == 3 ? "three" : "other"); });
    NetAddress bt;
    bt.SetId(NET_KIND_BLUETOOTH_B, 4);
    bt.SetId(NET_KIND_BLUETOOTH_A, 3);
    EXPECT_EQ(m->GetHostName(bt), "three") << "kind 3 first";
    CTransportManager::SetPeerNameResolver(nullptr);
    EXPECT_EQ(m->GetHostName(bt), "");
}

TEST(NetSocket, ClosedSocketRefusesIo) {
    CNetSocket s;
    uint32_t ip = Loopback();
    uint8_t buf[8];
    EXPECT_EQ(s.SendTo(&ip, 1, buf, 1), -1);
    EXPECT_EQ(s.Send(buf, 1), -1);
    EXPECT_EQ(s.Recv(buf, 8), -1);
    EXPECT_EQ(s.RecvFrom(&ip, nullptr, buf, 8), -1);
    EXPECT_FALSE(s.IsConnected());
    ASSERT_EQ(s.OpenUdp(0, CNetSocket::OPTION_REUSE), 0);
    EXPECT_EQ(s.SendTo(&ip, 1, nullptr, 0), 0) << "nothing to queue";
    EXPECT_EQ(s.RecvFrom(&ip, nullptr, buf, 8), 0) << "nothing pending";
    s.Close();
    EXPECT_EQ(s.GetDescriptor(), -1);
}

TEST(NetSocket, RefusedConnectClosesTheSocket) {
    // A port with no listener: the connect either fails at once or is under way.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
    close(probe);
    CNetSocket s;
    ASSERT_EQ(s.OpenTcp(0, CNetSocket::OPTION_REUSE), 0);
    uint32_t ip = Loopback();
    const int result = s.Connect(&ip, ntohs(sa.sin_port));
    EXPECT_TRUE(result == 1 || result == -1) << result;
    if (result == -1) EXPECT_FALSE(s.IsOpen());
}

TEST(NetSocket, DeviceAddressIsAnIpv4) {
    const uint32_t ip = CNetSocket::DeviceIpv4();
    EXPECT_NE(ip, 0u);
}

} // namespace

}  // namespace transport_manager_test
