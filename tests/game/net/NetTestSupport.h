// Fakes and helpers shared by the networking tests: a settable clock, a
// scripted session, recording transports and a raw UDP peer on loopback.
#pragma once

#include "net/CNetConnection.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CNetworkClock.h"
#include "net/CTransport.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"
#include "net/NetHandshake.h"
#include "net/TransportFrame.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nettest {

inline uint32_t Loopback() {
    return htonl(INADDR_LOOPBACK);
}

// A UDP port that was free a moment ago, for discovery. It lies below the system's ephemeral
// range, so that no socket opened on port 0 elsewhere (a test peer's, another test's) shares it
// and hears this test's broadcasts.
inline uint16_t FreeUdpPort() {
    int low = 32768, high = 60999;
    if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d %d", &low, &high) != 2) low = 32768;
        std::fclose(f);
    }
    const int top = low - 1;
    const int bottom = std::max(1024, top - 12000);
    std::mt19937 random(uint32_t(getpid()) * 2654435761u ^
                        uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 1000 && top > bottom; ++attempt) {
        const uint16_t candidate = uint16_t(bottom + int(random() % uint32_t(top - bottom + 1)));
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        sa.sin_port = htons(candidate);
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
        close(fd);
        if (free) return candidate;
    }
    return 0;
}

class FakeClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return m_now.load(); }
    void Set(uint32_t ms) { m_now.store(ms); }
    void Advance(uint32_t ms) { m_now.fetch_add(ms); }

private:
    std::atomic<uint32_t> m_now{100000};
};

class FakeSession : public CNetSession {
public:
    int kinds[3] = {NET_KIND_UDP, NET_KIND_UDP, NET_KIND_UDP};
    std::atomic<bool> gameStarted{false};
    std::atomic<int> ownId{-1};
    std::atomic<int> hostId{-1};
    std::atomic<int> nextId{1};

    int GetTransportKind(int index) override { return (index >= 0 && index < 3) ? kinds[index] : 0; }
    bool IsGameStarted() override { return gameStarted.load(); }
    int GetOwnPeerId() override { return ownId.load(); }
    void SetOwnPeerId(int id) override { ownId.store(id); }
    int GetHostPeerId() override { return hostId.load(); }
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    int AllocatePeerId() override { return nextId.fetch_add(1); }
};

struct SentFrame {
    int transportTag;
    NetAddress to;
    std::vector<uint8_t> bytes;
};

// A shared log of what recording transports were asked to send.
struct SendLog {
    std::mutex mutex;
    std::vector<SentFrame> frames;

    void Add(int tag, const NetAddress& to, const void* data, int len) {
        std::lock_guard<std::mutex> lock(mutex);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        frames.push_back({tag, to, std::vector<uint8_t>(bytes, bytes + len)});
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

// A transport of any kind that records its sends and can reach what it is told.
class RecordingTransport : public CTransport {
public:
    RecordingTransport(int kind, uint32_t flags, SendLog* log, int tag)
        : CTransport(flags), m_kind(kind), m_log(log), m_tag(tag) {}
    ~RecordingTransport() override {
        if (destroyed) *destroyed = true;
    }

    int Send(const NetAddress& to, const void* data, int len) override {
        if (m_log) m_log->Add(m_tag, to, data, len);
        return len;
    }
    void Poll() override { ++polls; }
    NetAddress GetLocalAddress() override { return local; }
    NetAddress GetRemoteAddress() override { return remote; }
    int GetKind() override { return m_kind; }
    bool IsConnected() override { return true; }
    bool CanReach(const NetAddress& address) override { return reachAll || NetAddress::Match(remote, address); }
    bool Matches(const NetAddress& address) override { return !remote.IsEmpty() && NetAddress::Match(remote, address); }
    int Connect(const NetAddress& address) override {
        ++connects;
        return connectResult;
    }

    NetAddress local;
    NetAddress remote;
    bool reachAll = true;
    int connectResult = 0;
    std::atomic<int> polls{0};
    int connects = 0;
    bool* destroyed = nullptr;

private:
    int m_kind;
    SendLog* m_log;
    int m_tag;
};

struct ParsedFrame {
    int channel = -1;
    std::vector<uint8_t> payload;
};

class FrameCollector : public INetFrameSink {
public:
    void OnFrame(int channel, const uint8_t* payload, int length) override {
        frames.push_back({channel, std::vector<uint8_t>(payload, payload + length)});
    }
    std::vector<ParsedFrame> frames;
};

inline std::vector<uint8_t> Frame(int channel, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(payload.size() + kNetFrameHeaderSize);
    const int n = NetWriteFrame(out.data(), int(out.size()), channel, payload.data(), int(payload.size()));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

// A plain UDP socket on loopback standing for a remote device.
class RawUdpPeer {
public:
    // Bound to a loopback address of its own choosing (network order), 127.0.0.1 by default:
    // 127.0.0.2 and up stand for other machines.
    explicit RawUdpPeer(uint32_t ip = Loopback()) : m_ip(ip) {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = ip;
        bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        socklen_t len = sizeof(sa);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len);
        m_port = ntohs(sa.sin_port);
    }
    ~RawUdpPeer() { close(m_fd); }
    RawUdpPeer(const RawUdpPeer&) = delete;
    RawUdpPeer& operator=(const RawUdpPeer&) = delete;

    uint16_t Port() const { return m_port; }
    NetAddress Address() const {
        NetAddress a;
        a.MakeIp(NET_KIND_UDP, m_ip, m_port);
        return a;
    }

    void SendRaw(uint16_t port, const std::vector<uint8_t>& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = Loopback();
        to.sin_port = htons(port);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    void SendFrame(uint16_t port, int channel, const std::vector<uint8_t>& payload) {
        SendRaw(port, Frame(channel, payload));
    }

    // The next datagram within the time-out, or false.
    bool Receive(std::vector<uint8_t>& out, int timeoutMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        uint8_t buffer[8192];
        const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
        if (n < 0) return false;
        out.assign(buffer, buffer + n);
        return true;
    }

    // Frames of the next datagram on the channel, skipping others, within the time-out.
    bool ReceiveOn(int channel, std::vector<uint8_t>& payload, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<uint8_t> datagram;
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now())
                                     .count());
            if (!Receive(datagram, left > 0 ? left : 0)) return false;
            FrameCollector collector;
            NetParseFrames(datagram.data(), int(datagram.size()), collector);
            for (auto& frame : collector.frames)
                if (frame.channel == channel) {
                    payload = frame.payload;
                    return true;
                }
        }
        return false;
    }

    // Drops whatever has arrived.
    void Drain() {
        std::vector<uint8_t> ignored;
        while (Receive(ignored, 0)) {}
    }

private:
    uint32_t m_ip;
    int m_fd = -1;
    uint16_t m_port = 0;
};

// How long a test waits for something that must happen: a guard against a hang, never a
// measure of speed (CI runs on loaded machines).
constexpr int kHangGuardMs = 30000;
// How long a test listens to be sure that something does not happen.
constexpr int kQuietMs = 300;

// Waits until the condition holds, running the step between checks; false on time-out.
inline bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& step = {},
                    int timeoutMs = kHangGuardMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Everything process-wide that a networking test may have created, gone.
inline void TearDownNetStack() {
    CNetStreamManager::Destroy();
    CNetConnectionManager::Destroy();
    CTransportManager::Destroy();
    for (int i = 0; i < CNetStreamManager::kMaxStreams; ++i) CNetStreamManager::UnregisterStream(i);
    for (int c = 0; c < kNetChannelCount; ++c) NetClearChannel(c);
    CNetSession::DestroyInstance();
    CNetSession::SetMode(NET_SESSION_MODE_NONE);
    CNetworkClock::SetInstance(nullptr);
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_A, nullptr);
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_B, nullptr);
}

inline std::vector<uint8_t> Encode(const NetHandshakePacket& p) {
    std::vector<uint8_t> out(kNetHandshakeBufferSize);
    const int n = NetWriteHandshake(p, out.data(), int(out.size()));
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

inline NetHandshakePacket Packet(int type, int id, int other = -1, uint64_t token = 0) {
    NetHandshakePacket p;
    p.type = type;
    p.id = id;
    p.other = other;
    p.token = token;
    return p;
}

// A join request from the raw peer to the local UDP port, the transports polled while it waits
// for the accept; the id handed out, or -1 when none came in time (pass kQuietMs where no
// answer is expected).
inline int RequestJoin(RawUdpPeer& peer, uint16_t port, uint64_t token, int timeoutMs = kHangGuardMs) {
    peer.SendFrame(port, NET_CHANNEL_HANDSHAKE, Encode(Packet(NET_HANDSHAKE_REQUEST, -1, 1, token)));
    NetHandshakePacket answer;
    const bool answered = WaitFor(
        [&] {
            std::vector<uint8_t> payload;
            return peer.ReceiveOn(NET_CHANNEL_HANDSHAKE, payload, 5) &&
                   NetReadHandshake(payload.data(), int(payload.size()), answer) &&
                   answer.type == NET_HANDSHAKE_ACCEPT;
        },
        [&] { CTransportManager::GetInstance()->Update(); }, timeoutMs);
    return answered ? answer.other : -1;
}

// A started connection manager over loopback UDP with a fake clock and session;
// the test polls the transports itself.
class NetStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock = new FakeClock();
        CNetworkClock::SetInstance(m_clock);
        CNetSession::SetMode(NET_SESSION_MODE_BLUETOOTH); // the test polls the transports itself
        m_session = new FakeSession();
        m_session->SetStarted(true);
        CNetSession::SetInstance(m_session);
    }
    void TearDown() override { TearDownNetStack(); }

    CNetConnectionManager* Start() {
        EXPECT_EQ(CNetConnectionManager::Create(), 0);
        return CNetConnectionManager::GetInstance();
    }
    uint16_t OurPort() {
        return CTransportManager::GetInstance()->GetLocalAddress(NET_KIND_UDP).GetPort(NET_KIND_UDP);
    }
    void Poll() { CTransportManager::GetInstance()->Update(); }
    void Send(RawUdpPeer& peer, const NetHandshakePacket& p) { peer.SendFrame(OurPort(), NET_CHANNEL_HANDSHAKE, Encode(p)); }
    bool Expect(RawUdpPeer& peer, NetHandshakePacket& out, int type, int timeoutMs = kHangGuardMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<uint8_t> payload;
        // Keeps this side polling while it waits, as its worker thread would.
        while (std::chrono::steady_clock::now() < deadline) {
            if (CTransportManager::GetInstance()) Poll();
            if (!peer.ReceiveOn(NET_CHANNEL_HANDSHAKE, payload, 5)) continue;
            if (NetReadHandshake(payload.data(), int(payload.size()), out) && out.type == type) return true;
        }
        return false;
    }
    // Pumps the transports until the manager has a connection for the id.
    bool WaitForConnection(int id) {
        return WaitFor([&] { return !CNetConnectionManager::GetInstance()->GetPeerAddress(id).IsEmpty(); },
                       [&] { Poll(); });
    }
    int State(int id) {
        CNetMutexLock lock(NetConnectionMutex());
        CNetConnection* c = CNetConnectionManager::GetInstance()->FindByPeerId(id);
        return c ? c->GetState() : -1;
    }
    bool TakeEvent(CEventQueue& q, int id, int* data = nullptr) {
        if (data && q.GetData(id, data, sizeof(*data)) != int(sizeof(*data))) return false;
        return q.Take(id) == 1;
    }

    // This side hosts (id 0) and lets the raw peer join; returns the id it got.
    int Join(RawUdpPeer& peer, uint64_t token) {
        m_session->ownId = 0;
        m_session->hostId = 0;
        Send(peer, Packet(NET_HANDSHAKE_REQUEST, -1, 0, token));
        NetHandshakePacket accept;
        if (!Expect(peer, accept, NET_HANDSHAKE_ACCEPT)) return -1;
        Send(peer, Packet(NET_HANDSHAKE_CONFIRM, accept.other, 0, token));
        const int id = accept.other;
        WaitFor(
            [&] {
                CNetConnectionManager::GetInstance()->Update();
                return State(id) == CNetConnection::STATE_CONNECTED;
            },
            [&] { Poll(); });
        peer.Drain();
        CNetConnectionManager::GetInstance()->GetEventQueue().Clear();
        return id;
    }

    FakeClock* m_clock = nullptr;
    FakeSession* m_session = nullptr;
};

} // namespace nettest
