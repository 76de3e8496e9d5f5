#include <gtest/gtest.h>

#include "platform/peer/PeerClient.h"

#include "net/CLanSession.h"
#include "net/CNetConnection.h"
#include "net/NetChannels.h"
#include "net/NetHandshake.h"
#include "net/TransportFrame.h"

#include "online_support/LobbyRoomServer.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"
#include "support/HelperProcess.h"
#include "support/Wait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace net_process_test {

namespace {

// The discovery port of one scenario, held for its lifetime. It lies below the system's
// ephemeral range, so no socket that another test or peer opens on port 0 can take it (its
// discovery broadcasts would reach that socket's process); a scenario running at the same time
// finds it taken, because the holder stays bound, and picks another.
class DiscoveryPort {
public:
    DiscoveryPort() {
        int low = 32768, high = 60999;
        if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
            if (std::fscanf(f, "%d %d", &low, &high) != 2) low = 32768;
            std::fclose(f);
        }
        const int top = low - 1;
        const int bottom = std::max(1024, top - 12000);
        std::mt19937 random(uint32_t(getpid()) * 2654435761u ^
                            uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 1000 && m_holder < 0; ++attempt) {
            const int candidate = top > bottom ? bottom + int(random() % uint32_t(top - bottom + 1)) : 0;
            // A plain bind fails while any socket, the holder of another scenario included, has it.
            const int probe = Bind(uint16_t(candidate), false);
            if (probe < 0) continue;
            close(probe);
            m_holder = Bind(uint16_t(candidate), true);
            if (m_holder >= 0) m_port = uint16_t(candidate);
        }
    }
    ~DiscoveryPort() {
        if (m_holder >= 0) close(m_holder);
    }
    DiscoveryPort(const DiscoveryPort&) = delete;
    DiscoveryPort& operator=(const DiscoveryPort&) = delete;

    // 0 when none could be had.
    uint16_t Get() const { return m_port; }

private:
    // The peers bind their discovery sockets with address reuse, so the holder must allow it too.
    static int Bind(uint16_t port, bool shared) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        sa.sin_port = htons(port);
        if (port == 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    int m_holder = -1;
    uint16_t m_port = 0;
};

// One line printed by a peer.
struct Line {
    std::string event;
    int id = -1;
    int host = -1;
    int data = -1;
    int from = -1;
    int n = -1;
};

int Field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

std::string EventOf(const std::string& line) {
    const std::string key = "\"event\":\"";
    const size_t at = line.find(key);
    if (at == std::string::npos) return std::string();
    const size_t end = line.find('"', at + key.size());
    return line.substr(at + key.size(), end - at - key.size());
}

class Peers {
public:
    explicit Peers(std::vector<std::string> link) : m_port(m_discovery.Get()), m_link(std::move(link)) {
        EXPECT_NE(m_port, 0) << "no discovery port";
    }
    ~Peers() {
        for (pid_t pid : m_pids)
            if (pid > 0) kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            if (pid > 0) waitpid(pid, nullptr, 0);
        // Standard output is one JSON object a line, whatever the peer did (a line cut by a kill
        // has no end and is left out).
        for (size_t i = 0; i < m_files.size(); ++i) {
            std::ifstream in(m_files[i], std::ios::binary);
            const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            size_t start = 0;
            for (size_t end = all.find('\n'); end != std::string::npos; start = end + 1, end = all.find('\n', start)) {
                const std::string line = all.substr(start, end - start);
                EXPECT_TRUE(line.size() >= 2 && line.front() == '{' && line.back() == '}')
                    << "peer " << i << " printed a line that is no JSON object: " << line;
            }
        }
        // A failed scenario shows what each peer printed.
        if (::testing::Test::HasFailure())
            for (size_t i = 0; i < m_files.size(); ++i) {
                std::ifstream in(m_files[i]);
                std::string text;
                while (std::getline(in, text))
                    if (text.find("\"message\"") == std::string::npos) std::printf("peer %zu: %s\n", i, text.c_str());
            }
        for (const std::string& f : m_files) std::remove(f.c_str());
    }

    // Starts a peer with a script; its index.
    int Start(const std::vector<std::string>& script, const std::vector<std::string>& options = {}) {
        const int index = int(m_pids.size());
        const std::string out = ::testing::TempDir() + "qxnetpeer_" + std::to_string(getpid()) + "_" +
                                std::to_string(m_port) + "_" + std::to_string(index) + ".log";
        std::vector<std::string> args = {QX_NETPEER, "--port", std::to_string(m_port), "--seed",
                                         std::to_string(index + 1)};
        args.insert(args.end(), m_link.begin(), m_link.end());
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), script.begin(), script.end());
        qxtest::HelperOptions io;
        io.out = out;
        const pid_t pid = qxtest::startHelper(args, io);
        EXPECT_GT(pid, 0) << "cannot start " << QX_NETPEER;
        m_pids.push_back(pid);
        m_files.push_back(out);
        return index;
    }
    void Kill(int index) {
        if (m_pids[size_t(index)] <= 0) return;
        kill(m_pids[size_t(index)], SIGKILL);
        waitpid(m_pids[size_t(index)], nullptr, 0);
        m_pids[size_t(index)] = -1;
    }
    // Stops a peer as a starved machine would, until Resume: what reaches it meanwhile waits
    // in its sockets and is heard late.
    void Pause(int index) {
        if (m_pids[size_t(index)] > 0) kill(m_pids[size_t(index)], SIGSTOP);
    }
    void Resume(int index) {
        if (m_pids[size_t(index)] > 0) kill(m_pids[size_t(index)], SIGCONT);
    }
    // Waits for every peer to exit; what is left at the time-out is killed. False on a time-out.
    bool WaitAll(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool all = true;
        for (pid_t& pid : m_pids) {
            while (pid > 0) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    pid = -1;
                } else if (std::chrono::steady_clock::now() >= deadline) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    pid = -1;
                    all = false;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        }
        return all;
    }
    std::vector<Line> Lines(int index) {
        std::vector<Line> out;
        std::ifstream in(m_files[size_t(index)]);
        std::string text;
        while (std::getline(in, text)) {
            Line l;
            l.event = EventOf(text);
            l.id = Field(text, "id");
            l.host = Field(text, "host");
            l.data = Field(text, "data");
            l.from = Field(text, "from");
            l.n = Field(text, "n");
            out.push_back(l);
        }
        return out;
    }
    std::vector<Line> Events(int index, const std::string& event) {
        std::vector<Line> out;
        for (const Line& l : Lines(index))
            if (l.event == event) out.push_back(l);
        return out;
    }
    // Waits until the peer has printed the event (at most the time-out); false when it did not.
    bool WaitForEvent(int index, const std::string& event, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Events(index, event).empty()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // Waits until the peer has printed the event at least count times; false at the time-out.
    bool WaitForEvents(int index, const std::string& event, size_t count, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Events(index, event).size() < count) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // The whole lines of an event.
    std::vector<std::string> Raw(int index, const std::string& event) {
        std::vector<std::string> out;
        std::ifstream in(m_files[size_t(index)]);
        std::string text;
        while (std::getline(in, text))
            if (EventOf(text) == event) out.push_back(text);
        return out;
    }
    uint16_t Port() const { return m_port; }
    // The own id of the peer's "joined" line, or -1.
    int JoinedId(int index) {
        const std::vector<Line> joined = Events(index, "joined");
        return joined.empty() ? -1 : joined.front().id;
    }

private:
    DiscoveryPort m_discovery;
    uint16_t m_port;
    std::vector<std::string> m_link;
    std::vector<pid_t> m_pids;
    std::vector<std::string> m_files;
};

const std::vector<std::string> kLossy = {"--loss", "0.1", "--dup", "0.05", "--reorder", "0.05",
                                         "--delay", "40", "--jitter", "20"};

// The peer refuses what it cannot run: options that are no numbers or out of range end it before
// anything starts (status 2), and a script step its role does not know ends the run after the
// error event that names the step (status 1), in the LAN and the manager roles alike.
TEST(NetProcessFaults, BadOptionsAndUnknownStepsEndThePeerWithAFailure) {
    DiscoveryPort discovery;
    ASSERT_NE(discovery.Get(), 0);
    const std::string port = std::to_string(discovery.Get());
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {"a port past 16 bits", {"--port", "99999999", "host"}, 2, "qxnetpeer: --port 99999999 is out of range"},
        {"a port that is no number", {"--port", "80x", "host"}, 2, "qxnetpeer: --port needs a number, not \"80x\""},
        {"a loss above 1", {"--port", port, "--loss", "2", "host"}, 2, "qxnetpeer: --loss 2 is out of range"},
        {"no players", {"--port", port, "--max", "0", "host"}, 2, "qxnetpeer: --max 0 is out of range"},
        {"a seed with a fraction", {"--port", port, "--seed", "1.5", "host"}, 2, "--seed 1.5 is out of range"},
        {"an option without its value", {"--port"}, 2, "qxnetpeer: --port needs a value"},
        {"an unknown option", {"--port", port, "--fast", "host"}, 2, "qxnetpeer: unknown option --fast"},
        {"an unknown step of the LAN role", {"--port", port, "hots", "exit"}, 1,
         "\"what\":\"unknown step\",\"step\":\"hots\"}"},
        {"an unknown step of the manager role", {"--port", port, "--manager", "ann", "lna"}, 1,
         "qxnetpeer: unknown script step \"lna\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {QX_NETPEER};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const qxtest::HelperRun run = qxtest::runHelper(argv);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST(NetProcessJoin, AHostAndThreeJoinersGetIdsInOrderAndAFifthIsRefused) {
    // Each step waits for what it needs; the peers stay until the test ends (and is killed then).
    Peers peers({});
    peers.Start({"host", "@600000", "exit"}, {"--max", "4"});
    for (int i = 0; i < 3; ++i) peers.Start({"join", "wait:joined", "@600000", "exit"}, {"--max", "4"});
    ASSERT_TRUE(peers.WaitForEvent(0, "joined", 60000));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(peers.WaitForEvent(i, "joined", 60000)) << "joiner " << i;
    peers.Start({"join", "@600000", "exit"}, {"--max", "4"});
    ASSERT_TRUE(peers.WaitForEvent(4, "full", 60000));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(peers.WaitForEvents(i, "peer_joined", 4, 60000)) << i;
    EXPECT_EQ(peers.JoinedId(0), 1);
    // Ids go out in the order the joiners reach the host, which a loaded machine may shuffle.
    std::vector<int> joiners = {peers.JoinedId(1), peers.JoinedId(2), peers.JoinedId(3)};
    std::sort(joiners.begin(), joiners.end());
    EXPECT_EQ(joiners, (std::vector<int>{17, 33, 49}));
    EXPECT_EQ(peers.Events(4, "full").size(), 1u) << "the fifth is told the session is full";
    EXPECT_EQ(peers.JoinedId(4), -1);
    // Everyone sees every peer of the session.
    for (int i = 0; i < 4; ++i) EXPECT_GE(peers.Events(i, "peer_joined").size(), 4u) << i;
}

// A UDP socket on a loopback address of its own (127.0.0.2 and up stand for other machines).
class UdpSocket {
public:
    explicit UdpSocket(uint32_t hostOrderIp, uint16_t port = 0, bool shared = false) {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        if (shared) setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(hostOrderIp);
        sa.sin_port = htons(port);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0) << std::strerror(errno);
    }
    ~UdpSocket() { close(m_fd); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void SendFrame(uint32_t hostOrderIp, uint16_t port, int channel, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> frame(payload.size() + kNetFrameHeaderSize);
        const int n = NetWriteFrame(frame.data(), int(frame.size()), channel, payload.data(), int(payload.size()));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(hostOrderIp);
        to.sin_port = htons(port);
        sendto(m_fd, frame.data(), size_t(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    // The frames of the datagrams that arrive within the wait (0: only those already there).
    std::vector<std::pair<int, std::vector<uint8_t>>> Receive(int waitMs) {
        std::vector<std::pair<int, std::vector<uint8_t>>> out;
        pollfd p{m_fd, POLLIN, 0};
        while (poll(&p, 1, waitMs) > 0) {
            uint8_t buffer[8192];
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            struct Sink : INetFrameSink {
                std::vector<std::pair<int, std::vector<uint8_t>>>* out;
                void OnFrame(int channel, const uint8_t* payload, int length) override {
                    out->push_back({channel, std::vector<uint8_t>(payload, payload + length)});
                }
            } sink;
            sink.out = &out;
            NetParseFrames(buffer, int(n), sink);
            waitMs = 0;
        }
        return out;
    }

private:
    int m_fd = -1;
};

// The host's transport port, from an announcement asked for by a query on the discovery port;
// 0 when none came.
uint16_t HostTransportPort(Peers& peers) {
    UdpSocket discovery(INADDR_ANY, peers.Port(), true);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < guard) {
        discovery.SendFrame(0x7FFFFFFFu, peers.Port(), NET_CHANNEL_DISCOVERY_A, {2});
        for (const auto& [channel, payload] : discovery.Receive(200)) {
            LanAnnouncement a;
            CNetRoom room;
            if (channel == NET_CHANNEL_DISCOVERY_A && LanReadAnnouncement(payload.data(), int(payload.size()), a, room))
                return a.address.GetPort(NET_KIND_UDP);
        }
    }
    return 0;
}

// Three join requests from forged addresses (one 25-byte datagram each, never confirmed) against a
// real host of four seats: each forged source gets a bounded number of answers, the seats they
// held free up within the join expiry, three real joiners get in and a fourth is told "full".
TEST(NetProcessJoin, ForgedJoinsFreeTheirSeatsAndGetBoundedAnswers) {
    Peers peers({});
    peers.Start({"host", "@600000", "exit"}, {"--max", "4"});
    const uint16_t hostPort = HostTransportPort(peers);
    ASSERT_NE(hostPort, 0) << "the host never announced itself";

    std::vector<std::unique_ptr<UdpSocket>> forgers;
    for (uint32_t ip : {0x7F000002u, 0x7F000003u, 0x7F000004u}) {
        forgers.push_back(std::make_unique<UdpSocket>(ip));
        NetHandshakePacket request;
        request.type = NET_HANDSHAKE_REQUEST;
        request.id = -1;
        request.other = 1;
        request.token = 0x5000u + ip;
        std::vector<uint8_t> payload(kNetHandshakeBufferSize);
        payload.resize(size_t(NetWriteHandshake(request, payload.data(), int(payload.size()))));
        forgers.back()->SendFrame(0x7F000001u, hostPort, NET_CHANNEL_HANDSHAKE, payload);
    }
    for (int i = 0; i < 3; ++i) peers.Start({"join", "wait:joined", "@600000", "exit"}, {"--max", "4"});
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(peers.WaitForEvent(i, "joined", 60000)) << "joiner " << i << " got no seat";
    const int fourth = peers.Start({"join", "@600000", "exit"}, {"--max", "4"});
    ASSERT_TRUE(peers.WaitForEvent(fourth, "full", 60000)) << "the fourth joiner is told the session is full";
    EXPECT_EQ(peers.JoinedId(fourth), -1);
    for (size_t i = 0; i < forgers.size(); ++i) {
        int accepts = 0;
        for (const auto& [channel, payload] : forgers[i]->Receive(300)) {
            NetHandshakePacket p;
            if (channel == NET_CHANNEL_HANDSHAKE && NetReadHandshake(payload.data(), int(payload.size()), p) &&
                p.type == NET_HANDSHAKE_ACCEPT)
                ++accepts;
        }
        EXPECT_GE(accepts, 1) << "forger " << i;
        EXPECT_LE(accepts, CNetConnection::kMaxAcceptAnswers) << "forger " << i;
    }
}

// A flood of forged join requests, half of them with the cookie field and half without, each with
// a token of its own, sent at a steady rate from a thread of the test until it is stopped.
class JoinFlood {
public:
    // sources: the loopback addresses it sends from, one socket each, in turn.
    JoinFlood(uint16_t hostPort, const std::vector<uint32_t>& sources, int perSecond) {
        for (uint32_t ip : sources) m_sockets.push_back(std::make_unique<UdpSocket>(ip));
        m_thread = std::thread([this, hostPort, perSecond] {
            uint64_t token = 0xF00D0000ull;
            size_t next = 0;
            auto due = std::chrono::steady_clock::now();
            while (!m_stop) {
                // Batches every 10 ms make the rate.
                for (int i = 0; i < perSecond / 100; ++i) {
                    NetHandshakePacket request;
                    request.type = NET_HANDSHAKE_REQUEST;
                    request.id = -1;
                    request.other = 1;
                    request.token = ++token;
                    request.hasCookie = token % 2 == 0;
                    std::vector<uint8_t> payload(kNetHandshakeBufferSize);
                    payload.resize(size_t(NetWriteHandshake(request, payload.data(), int(payload.size()))));
                    m_sockets[next++ % m_sockets.size()]->SendFrame(0x7F000001u, hostPort, NET_CHANNEL_HANDSHAKE,
                                                                    payload);
                    ++m_sent;
                }
                due += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(due);
            }
        });
    }
    ~JoinFlood() {
        m_stop = true;
        m_thread.join();
    }
    JoinFlood(const JoinFlood&) = delete;
    JoinFlood& operator=(const JoinFlood&) = delete;
    long Sent() const { return m_sent; }

private:
    std::vector<std::unique_ptr<UdpSocket>> m_sockets;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_sent{0};
    std::thread m_thread;
};

// Forged joins at 500 a second from the joiner's own address (127.0.0.1, where every peer of the
// test lives), then at 3,000 a second from 256 addresses, against a real host of four seats: a
// real joiner gets in during each flood, within 80 of its requests. The bound is in the
// protocol's own time: a joiner asks every 63 ms, so 80 requests are 5 s of asking, however slow
// the machine runs. It holds because a joiner that echoes cookies is challenged without anything
// being held for it, and the flood, which never sees the challenges sent to it, can fill nothing
// its echo would need; only a datagram lost in a full socket costs the joiner one more request.
TEST(NetProcessJoinFlood, ForgedJoinsFromTheJoinersAddressOrManyAddressesNeverKeepARealJoinerOut) {
    Peers peers({});
    peers.Start({"host", "@600000", "exit"}, {"--max", "4"});
    const uint16_t hostPort = HostTransportPort(peers);
    ASSERT_NE(hostPort, 0) << "the host never announced itself";
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 256; ++i) many.push_back(0x7F010000u + i * 3 + 1);
    const struct {
        const char* name;
        std::vector<uint32_t> sources;
        int perSecond;
    } floods[] = {
        {"500 a second from the joiner's address", {0x7F000001u}, 500},
        {"3000 a second from 256 addresses", many, 3000},
    };
    std::set<int> ids;
    for (const auto& f : floods) {
        SCOPED_TRACE(f.name);
        JoinFlood flood(hostPort, f.sources, f.perSecond);
        // The flood is on before the joiner asks.
        while (flood.Sent() < f.perSecond / 5) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int joiner = peers.Start({"join", "wait:joined", "@600000", "exit"}, {"--max", "4"});
        ASSERT_TRUE(peers.WaitForEvent(joiner, "joined", 120000)) << "the joiner never got in";
        const std::vector<std::string> joined = peers.Raw(joiner, "joined");
        const int requests = Field(joined.front(), "requests");
        EXPECT_GE(requests, 1) << joined.front();
        EXPECT_LE(requests, 80) << joined.front();
        EXPECT_GT(flood.Sent(), long(f.perSecond / 5));
        ids.insert(peers.JoinedId(joiner));
    }
    // Forged joins without a cookie hold seats and ids for a while; they give way to real ones.
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids.count(-1), 0u);
    EXPECT_EQ(ids.count(1), 0u);
}

TEST(NetProcessBroadcast, EveryProcessGetsEveryBroadcastExactlyOnceUnderLoss) {
    constexpr int kPeers = 4;
    constexpr int kSends = 20;
    Peers peers(kLossy);
    peers.Start({"host", "@10000", "send:" + std::to_string(kSends), "@25000", "exit"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 1; i < kPeers; ++i)
        peers.Start({"join", "wait:joined", "@10000", "send:" + std::to_string(kSends), "@25000", "exit"});
    EXPECT_TRUE(peers.WaitAll(50000));
    std::vector<int> ids;
    for (int i = 0; i < kPeers; ++i) ids.push_back(peers.JoinedId(i));
    for (int i = 0; i < kPeers; ++i) {
        ASSERT_GT(ids[size_t(i)], 0) << "peer " << i << " never joined";
        std::map<int, std::vector<int>> got; // sender -> numbers
        for (const Line& l : peers.Events(i, "message")) got[l.from].push_back(l.n);
        for (int j = 0; j < kPeers; ++j) {
            if (j == i) {
                EXPECT_EQ(got.count(ids[size_t(j)]), 0u) << "nobody hears its own broadcast";
                continue;
            }
            std::vector<int> numbers = got[ids[size_t(j)]];
            std::sort(numbers.begin(), numbers.end());
            std::vector<int> expected(kSends);
            for (int k = 0; k < kSends; ++k) expected[size_t(k)] = k;
            EXPECT_EQ(numbers, expected) << "peer " << i << " from " << ids[size_t(j)];
        }
    }
}

TEST(NetProcessSync, FourProcessesPassSyncPointOneUnderLoss) {
    Peers peers(kLossy);
    // Everyone has joined before the host opens the barrier: a peer that comes later
    // finds it closed again.
    peers.Start({"host", "@10000", "sync", "wait:synced", "@25000", "exit"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 1; i < 4; ++i) peers.Start({"join", "wait:joined", "@10000", "sync", "wait:synced", "@25000", "exit"});
    EXPECT_TRUE(peers.WaitAll(50000));
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(peers.JoinedId(i), 0) << i;
        EXPECT_EQ(peers.Events(i, "synced").size(), 1u) << i;
    }
}

TEST(NetProcessHostLoss, TheSuccessorTakesOverTellsTheOthersOnceAndReopensTheLobby) {
    Peers peers({});
    peers.Start({"host", "@30000", "exit"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 1; i < 4; ++i) {
        peers.Start({"join", "wait:joined", "@40000", "exit"});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    for (int i = 0; i < 4; ++i) ASSERT_GT(peers.JoinedId(i), 0) << i;
    peers.Kill(0);
    // The connection to the host times out after 15 s of silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(20000));
    std::vector<Line> taken = peers.Events(1, "host");
    ASSERT_EQ(taken.size(), 1u) << "the successor (17) takes over once";
    EXPECT_EQ(taken[0].id, 17);
    for (int i = 2; i < 4; ++i) {
        const std::vector<Line> told = peers.Events(i, "host");
        ASSERT_EQ(told.size(), 1u) << "peer " << i << " is told once";
        EXPECT_EQ(told[0].host, 17);
    }
    // The new host's lobby is open: a newcomer finds it and gets the next id of the session.
    const int late = peers.Start({"join", "wait:joined", "@20000", "exit"});
    ASSERT_TRUE(peers.WaitForEvent(late, "joined", 60000)) << "nobody let the newcomer in";
    const Line joined = peers.Events(late, "joined").front();
    EXPECT_EQ(joined.id, 65);
    EXPECT_EQ(joined.host, 17);
}

// The rows of a peer's "results" line: [["name",ms],...]; empty when it printed none.
std::string ResultRows(Peers& peers, int index) {
    const std::vector<std::string> lines = peers.Raw(index, "results");
    if (lines.empty()) return std::string();
    const size_t at = lines.front().find("\"rows\":");
    return at == std::string::npos ? std::string() : lines.front().substr(at + 7, lines.front().size() - at - 8);
}

// The peers whose car states reached a peer, by the id each state carries.
std::set<int> StatesFrom(Peers& peers, int index) {
    std::set<int> out;
    for (const std::string& line : peers.Raw(index, "car_state")) out.insert(Field(line, "peer"));
    return out;
}

int LobbyId(Peers& peers, int index) {
    const std::vector<Line> lobby = peers.Events(index, "lobby");
    return lobby.empty() ? -1 : lobby.front().id;
}

TEST(NetProcessRace, FourPlayersRaceAndEveryoneShowsTheSameSortedResultsUnderLoss) {
    Peers peers(kLossy);
    // Each finishes at a time of its own, in an order that differs from the order of the times.
    // Everyone stays until the others have the last finish too.
    peers.Start({"--manager", "Hosty", "lan", "host", "players:4", "@12000", "load", "race", "@17000", "finish:61000",
                 "results", "@30000", "exit"});
    // A joiner that searches before the room is up finds none and stays out.
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    const char* names[3] = {"Ann", "Bob", "Cid"};
    const char* finishes[3] = {"finish:59500", "finish:63000", "finish:57000"};
    for (int i = 0; i < 3; ++i) {
        const std::string at = "@" + std::to_string(17500 + 500 * i);
        peers.Start({"--manager", names[i], "lan", "join", "players:4", "race", at, finishes[i], "results", "@30000",
                     "exit"});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    EXPECT_TRUE(peers.WaitAll(60000));
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(LobbyId(peers, i));
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{1, 17, 33, 49})) << "the lobby filled";
    const std::string expected = "[[\"Cid\",57000],[\"Ann\",59500],[\"Hosty\",61000],[\"Bob\",63000]]";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(peers.Events(i, "race_start").size(), 1u);
        // Every other player's car state arrived, and nobody's own came back; no car ever showed a
        // state its player did not send (the peer prints every new sender of a car, id 0 too).
        std::set<int> others(ids.begin(), ids.end());
        others.erase(ids[size_t(i)]);
        EXPECT_EQ(StatesFrom(peers, i), others);
        EXPECT_EQ(ResultRows(peers, i), expected);
    }
}

// After a race the lobby button keeps the room: it opens again, a newcomer joins it and the three
// race the next race together.
TEST(NetProcessRace, TheRoomOfARaceTakesANewcomerForTheNextRace) {
    Peers peers({});
    peers.Start({"--manager", "Hosty", "lan", "host", "players:2", "@5000", "load", "race", "@8000", "finish:40000",
                 "results", "@11000", "nextroom", "@12000", "lobbyinfo", "players:3", "@17000", "load", "race",
                 "@22000", "exit"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    peers.Start({"--manager", "Ann", "lan", "join", "players:2", "race", "@8500", "finish:41000", "results", "@11000",
                 "nextroom", "@12000", "lobbyinfo", "players:3", "race", "@22000", "exit"});
    // The newcomer looks for a room only once the first race is on.
    std::this_thread::sleep_for(std::chrono::milliseconds(9000));
    peers.Start({"--manager", "Bob", "lan", "join", "players:3", "race", "@13000", "exit"});
    EXPECT_TRUE(peers.WaitAll(40000));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> next = peers.Raw(i, "next_room");
        ASSERT_EQ(next.size(), 1u);
        EXPECT_NE(next.front().find("\"room\":true"), std::string::npos) << next.front();
        EXPECT_EQ(peers.Events(i, "race_start").size(), 2u) << "the first race and the next one";
    }
    ASSERT_EQ(peers.Events(2, "race_start").size(), 1u) << "the newcomer races the next race";
    const std::vector<std::string> loads = peers.Raw(0, "race_load");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NE(loads[0].find("\"racers\":2"), std::string::npos) << loads[0];
    EXPECT_NE(loads[1].find("\"racers\":3"), std::string::npos) << loads[1];
}

// The three-player races whose host (Hosty) or last client (Bob) is killed mid-race.
enum class KilledLater { kHost, kClient };

// Starts the race's three peers and returns a second after every one of them started racing.
// Everyone stays after its results until the others have the last finish too.
void RaceUntilAllStarted(Peers& peers, KilledLater killed) {
    if (killed == KilledLater::kHost) {
        peers.Start({"--manager", "Hosty", "lan", "host", "players:3", "@6000", "load", "race", "@60000", "exit"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peers.Start({"--manager", "Ann", "lan", "join", "players:3", "race", "@34000", "finish:70000", "results",
                     "@42000", "exit"});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        peers.Start({"--manager", "Bob", "lan", "join", "players:3", "race", "@35000", "finish:75000", "results",
                     "@42000", "exit"});
    } else {
        peers.Start({"--manager", "Hosty", "lan", "host", "players:3", "@6000", "load", "race", "@32000",
                     "finish:66000", "results", "@40000", "exit"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peers.Start({"--manager", "Ann", "lan", "join", "players:3", "race", "@33000", "finish:65000", "results",
                     "@40000", "exit"});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        peers.Start({"--manager", "Bob", "lan", "join", "players:3", "race", "@60000", "exit"});
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(peers.WaitForEvent(i, "race_start", 60000)) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

// Every peer left removed the killed one's car, and its row keeps time 0 below the finishers: the
// host's car is index 1 on both clients, Bob's the last one (index 2) on the host and Ann.
void ExpectTheKilledCarLeft(Peers& peers, KilledLater killed) {
    const bool host = killed == KilledLater::kHost;
    for (int i = host ? 1 : 0; i < (host ? 3 : 2); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> removed = peers.Raw(i, "car_removed");
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(Field(removed.front(), "car"), host ? 1 : 2);
        if (!host) EXPECT_EQ(peers.Raw(i, "player_left").size(), 1u);
        EXPECT_EQ(ResultRows(peers, i), host ? "[[\"Ann\",70000],[\"Bob\",75000],[\"Hosty\",0]]"
                                             : "[[\"Ann\",65000],[\"Hosty\",66000],[\"Bob\",0]]");
    }
}

TEST(NetProcessRace, TheHostKilledMidRaceHandsTheRaceToTheSmallestUnfinishedId) {
    Peers peers({});
    ASSERT_NO_FATAL_FAILURE(RaceUntilAllStarted(peers, KilledLater::kHost));
    peers.Kill(0);
    EXPECT_TRUE(peers.WaitAll(60000));
    ASSERT_EQ(LobbyId(peers, 1), 17);
    ASSERT_EQ(LobbyId(peers, 2), 33);
    // 17 takes the race over; 33 hears its resume first (later 33 takes over from the finished 17).
    EXPECT_EQ(peers.Events(1, "master").size(), 1u);
    const std::vector<Line> resumes = peers.Events(2, "resume_from");
    ASSERT_FALSE(resumes.empty());
    EXPECT_EQ(resumes.front().from, 17);
    ExpectTheKilledCarLeft(peers, KilledLater::kHost);
}

// Bob is stopped while the host's last frames reach him, so that he hears them late: the successor
// takes over and its table drops the host while Bob's own link to the host is still up. Bob
// still removes the host's car and shows the results.
TEST(NetProcessRace, AClientThatHeardTheKilledHostLastStillSeesItLeave) {
    Peers peers({});
    ASSERT_NO_FATAL_FAILURE(RaceUntilAllStarted(peers, KilledLater::kHost));
    peers.Pause(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    peers.Kill(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    peers.Resume(2);
    EXPECT_TRUE(peers.WaitAll(60000));
    ASSERT_EQ(LobbyId(peers, 1), 17);
    ASSERT_EQ(LobbyId(peers, 2), 33);
    ExpectTheKilledCarLeft(peers, KilledLater::kHost);
}

TEST(NetProcessRace, AClientKilledMidRaceGetsTimeZeroAndItsCarLeaves) {
    Peers peers({});
    ASSERT_NO_FATAL_FAILURE(RaceUntilAllStarted(peers, KilledLater::kClient));
    peers.Kill(2);
    EXPECT_TRUE(peers.WaitAll(60000));
    ExpectTheKilledCarLeft(peers, KilledLater::kClient);
}

// The other client is stopped while the killed one's last heartbeat reaches it, so that it hears
// that heartbeat late: its own link to the killed client outlives the host's, and the host's
// table tells it of the departure first. It still removes the car and shows the results.
TEST(NetProcessRace, AClientThatHeardTheKilledClientLastStillSeesItLeave) {
    Peers peers({});
    ASSERT_NO_FATAL_FAILURE(RaceUntilAllStarted(peers, KilledLater::kClient));
    // Bob sends Ann a heartbeat within every 2 s of quiet between them.
    peers.Pause(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    peers.Kill(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    peers.Resume(1);
    EXPECT_TRUE(peers.WaitAll(60000));
    ExpectTheKilledCarLeft(peers, KilledLater::kClient);
}

} // namespace

} // namespace net_process_test

namespace net_process_test {

// Bluetooth play between processes through a peer broker of the test's own.
class BrokerProcess : public platform::peer::PeerListener {
public:
    BrokerProcess() {
        const std::string portFile =
            ::testing::TempDir() + "qxpeerbroker_" + std::to_string(getpid()) + "_" + std::to_string(++s_count);
        std::remove(portFile.c_str());
        // The broker ends with this process, also when it is killed hard.
        std::vector<std::string> args = {QX_PEERBROKER, "--port",     "0",
                                         "--allow-control", "--port-file", portFile,
                                         "--watch-fd",      std::to_string(platform::peer::kBrokerLifelineFd)};
        qxtest::HelperOptions io;
        io.out = "/dev/null";
        io.handOver.push_back({platform::peer::LifelineFd(), platform::peer::kBrokerLifelineFd});
        m_pid = qxtest::startHelper(args, io);
        const int rc = m_pid > 0 ? 0 : -1;
        EXPECT_EQ(rc, 0) << "cannot start " << QX_PEERBROKER;
        // A hang guard of 30 s: a loaded machine may take a while to start it.
        for (int i = 0; i < 3000 && m_port == 0 && rc == 0; ++i) {
            std::ifstream in(portFile);
            if (!(in >> m_port)) m_port = 0;
            if (m_port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::remove(portFile.c_str());
        EXPECT_NE(m_port, 0) << "the broker did not start";
    }
    ~BrokerProcess() override {
        m_control.Close();
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::vector<std::string> Option() const { return {"--bluetooth", std::to_string(m_port)}; }
    // A control client that watches the session as a joiner would; the first host it sees.
    uint32_t OpenControlAndFindHost(int timeoutMs) {
        platform::peer::PeerSessionOptions o;
        o.port = m_port;
        o.sessionId = "KorvalisBT";
        o.displayName = "control";
        if (!m_control.Open(o, this)) return 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<uint32_t> seen = m_control.PeersInState(platform::peer::kPeerAvailable);
            if (!seen.empty()) return seen.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    platform::peer::PeerClient& Control() { return m_control; }

private:
    static inline int s_count = 0;
    pid_t m_pid = -1;
    int m_port = 0;
    platform::peer::PeerClient m_control;
};

TEST(NetProcessBluetooth, AJoinerFindsTheHostJoinsAs17AndMessagesAndASyncPassBothWays) {
    BrokerProcess broker;
    Peers peers({});
    const int host = peers.Start({"host", "@5000", "send:3", "sync", "@9000", "exit"}, broker.Option());
    const int joiner = peers.Start({"join", "wait:joined", "send:2", "sync", "@9000", "exit"}, broker.Option());
    ASSERT_TRUE(peers.WaitAll(qxtest::kHangGuardMs));
    EXPECT_FALSE(peers.Events(joiner, "found").empty());
    EXPECT_EQ(peers.JoinedId(joiner), 17);
    EXPECT_EQ(peers.JoinedId(host), 1);
    std::set<int> fromHost, fromJoiner;
    for (const Line& l : peers.Events(joiner, "message"))
        if (l.from == 1) fromHost.insert(l.n);
    for (const Line& l : peers.Events(host, "message"))
        if (l.from == 17) fromJoiner.insert(l.n);
    EXPECT_EQ(fromHost, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(fromJoiner, (std::set<int>{0, 1}));
    EXPECT_EQ(peers.Events(host, "synced").size(), 1u);
    EXPECT_EQ(peers.Events(joiner, "synced").size(), 1u);
}

TEST(NetProcessBluetooth, TheJoinerTakesOverWhenTheHostProcessIsKilled) {
    BrokerProcess broker;
    Peers peers({});
    const int host = peers.Start({"host", "@30000", "exit"}, broker.Option());
    const int joiner = peers.Start({"join", "wait:joined", "@12000", "exit"}, broker.Option());
    ASSERT_TRUE(peers.WaitForEvent(joiner, "joined", 60000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the successor is named
    peers.Kill(host);
    ASSERT_TRUE(peers.WaitAll(qxtest::kHangGuardMs));
    const std::vector<Line> took = peers.Events(joiner, "host");
    ASSERT_EQ(took.size(), 1u);
    EXPECT_EQ(took[0].host, 17);
    EXPECT_EQ(took[0].id, 17);
}

TEST(NetProcessBluetooth, ALinkDroppedByTheBrokerClosesTheConnectionsOnBothSides) {
    BrokerProcess broker;
    Peers peers({});
    const int host = peers.Start({"host", "@12000", "exit"}, broker.Option());
    const uint32_t hostId = broker.OpenControlAndFindHost(qxtest::kHangGuardMs);
    ASSERT_NE(hostId, 0u);
    const int joiner = peers.Start({"join", "wait:joined", "@12000", "exit"}, broker.Option());
    ASSERT_TRUE(peers.WaitForEvent(joiner, "joined", 60000));
    ASSERT_TRUE(peers.WaitForEvent(host, "peer_joined", 60000));
    ASSERT_TRUE(broker.Control().DropLink(hostId));
    ASSERT_TRUE(peers.WaitAll(qxtest::kHangGuardMs));
    // the host sees the joiner leave, the joiner loses its connection to the host
    bool joinerLeft = false;
    for (const Line& l : peers.Events(host, "peer_left")) joinerLeft = joinerLeft || l.data == 17;
    EXPECT_TRUE(joinerLeft);
    // (as the successor it then becomes host of its own session)
    bool lost = false;
    for (const std::string& line : peers.Raw(joiner, "state"))
        lost = lost || (Field(line, "id") == 17 && line.find("\"connected\":false") != std::string::npos);
    EXPECT_TRUE(lost);
}

TEST(NetProcessBluetooth, AConnectionRefusedByTheBrokerIsReportedAtOnceAsErrorValueOne) {
    BrokerProcess broker;
    Peers peers({});
    peers.Start({"host", "@8000", "exit"}, broker.Option());
    ASSERT_NE(broker.OpenControlAndFindHost(qxtest::kHangGuardMs), 0u);
    ASSERT_TRUE(broker.Control().RefuseRequests(true));
    const int joiner = peers.Start({"join", "wait:clock_error", "exit"}, broker.Option());
    ASSERT_TRUE(peers.WaitForEvent(joiner, "clock_error", 60000));
    const std::vector<Line> errors = peers.Events(joiner, "clock_error");
    EXPECT_EQ(errors.front().data, 1);
    EXPECT_EQ(peers.JoinedId(joiner), -1);
    ASSERT_TRUE(peers.WaitAll(qxtest::kHangGuardMs));
}

TEST(NetProcessBluetooth, TwoNetworkManagersRaceOverBluetoothAndShowTheSameResults) {
    BrokerProcess broker;
    Peers peers({});
    peers.Start({"--manager", "Hosty", "bluetooth", "host", "players:2", "@6000", "load", "race", "@9000",
                 "finish:61000", "results", "@14000", "exit"},
                broker.Option());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    peers.Start({"--manager", "Ann", "bluetooth", "join", "players:2", "race", "@9500", "finish:59500", "results",
                 "@14000", "exit"},
                broker.Option());
    EXPECT_TRUE(peers.WaitAll(30000));
    EXPECT_EQ(LobbyId(peers, 0), 1);
    EXPECT_EQ(LobbyId(peers, 1), 17);
    const std::string expected = "[[\"Ann\",59500],[\"Hosty\",61000]]";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(peers.Events(i, "bluetooth").size(), 1u);
        EXPECT_EQ(peers.Events(i, "race_start").size(), 1u);
        EXPECT_EQ(StatesFrom(peers, i), (std::set<int>{i == 0 ? 17 : 1}));
        EXPECT_EQ(ResultRows(peers, i), expected);
    }
}

TEST(NetProcessBluetooth, AHostThatLeavesIsToldOnceWhenOnlyItRemains) {
    BrokerProcess broker;
    Peers peers({});
    const int host = peers.Start({"host", "wait:peer_joined", "@3000", "leave", "@7000", "exit"}, broker.Option());
    const int joiner = peers.Start({"join", "wait:joined", "@7000", "exit"}, broker.Option());
    ASSERT_TRUE(peers.WaitAll(qxtest::kHangGuardMs));
    ASSERT_EQ(peers.JoinedId(joiner), 17);
    const std::vector<Line> left = peers.Events(host, "session_left");
    EXPECT_EQ(left.size(), 1u);
    // the host's leaving cut the joiner's link: it takes over its own session, and never left one
    const std::vector<Line> took = peers.Events(joiner, "host");
    ASSERT_EQ(took.size(), 1u);
    EXPECT_EQ(took[0].host, 17);
    EXPECT_TRUE(peers.Events(joiner, "session_left").empty());
}

TEST(NetProcessBluetooth, ALinkDroppedMidRaceLeavesEachSideRacingWithTheOtherGone) {
    BrokerProcess broker;
    Peers peers({});
    peers.Start({"--manager", "Hosty", "bluetooth", "host", "players:2", "@5000", "load", "race", "@14000", "exit"},
                broker.Option());
    const uint32_t hostId = broker.OpenControlAndFindHost(qxtest::kHangGuardMs);
    ASSERT_NE(hostId, 0u);
    peers.Start({"--manager", "Ann", "bluetooth", "join", "players:2", "race", "@14000", "exit"}, broker.Option());
    ASSERT_TRUE(peers.WaitForEvent(0, "race_start", 60000));
    ASSERT_TRUE(peers.WaitForEvent(1, "race_start", 60000));
    ASSERT_TRUE(broker.Control().DropLink(hostId));
    EXPECT_TRUE(peers.WaitAll(30000));
    // each side's session stands (the joiner takes it over): no connection loss, the other
    // player and its car leave the race, which goes on
    const char* others[2] = {"Ann", "Hosty"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(peers.Events(i, "connection_lost").empty());
        const std::vector<std::string> left = peers.Raw(i, "player_left");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_NE(left[0].find(std::string("\"name\":\"") + others[i] + "\""), std::string::npos) << left[0];
        EXPECT_EQ(peers.Events(i, "car_removed").size(), 1u);
    }
}

// The joiner whose host is killed mid-race takes the race over and races on alone; from the results'
// Main menu it finds a new host's room, and in the race start each side gets the other's controls.
TEST(NetProcessBluetooth, AJoinerThatTookOverARaceJoinsANewHostAndTheirControlsCross) {
    BrokerProcess broker;
    Peers peers({});
    const int first = peers.Start(
        {"--manager", "Hosty", "bluetooth", "host", "players:2", "@5000", "load", "race", "@60000", "exit"},
        broker.Option());
    const int joiner = peers.Start({"--manager", "Ann", "bluetooth", "join", "players:2", "race", "controls:1",
                                    "wait:master", "finish:50000", "results", "mainmenu", "join", "players:2", "race",
                                    "controls:2", "@1000", "exit"},
                                   broker.Option());
    ASSERT_TRUE(peers.WaitForEvent(first, "race_start", 60000));
    ASSERT_TRUE(peers.WaitForEvent(joiner, "controls", 60000));
    peers.Kill(first);
    ASSERT_TRUE(peers.WaitForEvent(joiner, "main_menu", 60000));
    // The new host stays a while after the joiner's controls reached it, so that its own reach the
    // joiner before it leaves.
    const int second = peers.Start(
        {"--manager", "Bob", "bluetooth", "host", "players:2", "@3000", "load", "race", "controls:1", "@8000", "exit"},
        broker.Option());
    EXPECT_TRUE(peers.WaitAll(60000));
    EXPECT_EQ(ResultRows(peers, joiner), "[[\"Ann\",50000],[\"Hosty\",0]]");
    const std::vector<Line> lobbies = peers.Events(joiner, "lobby");
    ASSERT_EQ(lobbies.size(), 2u);
    EXPECT_EQ(lobbies[1].id, 17);
    EXPECT_EQ(lobbies[1].host, 1);
    // Each side's race start had the other's controls: the new host's car is 1 on the joiner,
    // the joiner's car 1 on the new host.
    EXPECT_EQ(peers.Events(second, "controls").size(), 1u);
    EXPECT_EQ(peers.Events(joiner, "controls").size(), 2u);
    EXPECT_EQ(peers.Events(second, "race_start").size(), 1u);
    EXPECT_EQ(peers.Events(joiner, "race_start").size(), 2u);
}

// ---- online play: the lobby server in room mode and the player service on loopback ----

// The configuration script (plain), the service's scripts and the lobby (TLS with the test
// authority), and a folder per peer with its oconf.bar.
class OnlineWorld {
public:
    OnlineWorld() {
        online_test::HttpTestServerOptions tls;
        tls.tls = true;
        tls.certFile = authority.Server().certFile;
        tls.keyFile = authority.Server().keyFile;
        lobby = std::make_unique<online_test::LobbyRoomServer>(authority.Server().certFile, authority.Server().keyFile);
        const std::string lobbyAddress = "127.0.0.1:" + std::to_string(lobby->Port());
        using Answer = online_test::PlayerScriptServer::Answer;
        auto body = [](const std::string& text) { return online_test::PlayerScriptServer::Body(text); };
        std::map<std::pair<char, int32_t>, Answer> service = {
            {{'f', 15}, [body](const online_test::PlayerRequest& r) { return body("f|15|r|s|u|" + r.Value("u") + "|t|9|un|7|"); }},
            {{'f', 107}, [body, lobbyAddress](const online_test::PlayerRequest&) { return body("f|107|r|s|" + lobbyAddress); }},
            {{'f', 17}, [body](const online_test::PlayerRequest&) { return body("f|17|r|s|"); }},
            {{'f', 61}, [body](const online_test::PlayerRequest&) { return body("f|61|r|s|0|"); }},
        };
        scripts = std::make_unique<online_test::PlayerScriptServer>(service, tls);
        const std::string configReply = "f|1|r|s|XplayerURL|https://127.0.0.1:" + std::to_string(scripts->Port()) +
                                        "/ope/xplayer.php|type|t|XPPHPVerNo|3|";
        config = std::make_unique<online_test::PlayerScriptServer>(std::map<std::pair<char, int32_t>, Answer>{
            {{'f', 1}, [body, configReply](const online_test::PlayerRequest&) { return body(configReply); }}});
    }
    ~OnlineWorld() {
        for (const std::string& home : homes) {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        }
    }
    // The options of one online peer.
    std::vector<std::string> Options(int maxPlayers = 6) {
        const std::string home = folder.File("peer" + std::to_string(homes.size()));
        std::filesystem::create_directories(home);
        std::ofstream(home + "/oconf.bar") << "QZN: 4242\nGAME_PARAM_COUNT: 2\nGAME_PARAM_TYPE: 1|1\n";
        homes.push_back(home);
        return {"--online", "http://127.0.0.1:" + std::to_string(config->Port()), "--ca", authority.CaFile(), "--home", home,
                "--max", std::to_string(maxPlayers)};
    }
    // The options of one online peer driving a network manager under the player name.
    std::vector<std::string> ManagerOptions(const std::string& name) {
        std::vector<std::string> o = Options();
        o.insert(o.end(), {"--manager", name});
        return o;
    }

    online_test::TestCertificateAuthority authority;
    online_test::TempFolder folder;
    std::unique_ptr<online_test::LobbyRoomServer> lobby;
    std::unique_ptr<online_test::PlayerScriptServer> scripts;
    std::unique_ptr<online_test::PlayerScriptServer> config;
    std::vector<std::string> homes;
};

std::string TableOf(Peers& peers, int index) {
    const std::vector<std::string> tables = peers.Raw(index, "table");
    if (tables.empty()) return std::string();
    const std::string key = "\"table\":\"";
    const size_t at = tables.back().find(key);
    return tables.back().substr(at + key.size(), tables.back().find('"', at + key.size()) - at - key.size());
}

// An owner and three members over a lossy link with delayed lobby replies: they log in, join and
// see each other's user parameters; after the launch the members take 17, 33 and 49 from the
// owner, and every process prints the same table of ids, names and member ids.
TEST(NetProcessOnline, AnOwnerAndThreeMembersRaceWithTheSameTable) {
    OnlineWorld world;
    world.lobby->SetDelay(50);
    Peers peers(kLossy);
    peers.Start({"login:bob", "param:1 1 1 1 1 1 0 0", "host", "members:4", "@8000", "launch", "table", "@25000", "exit"},
                world.Options());
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    const char* names[] = {"carl", "dora", "erin"};
    for (int i = 0; i < 3; ++i)
        peers.Start({std::string("login:") + names[i], "join:bob", "wait:joined", "param:2 2 2 2 2 2 " + std::to_string(i) + " 0",
                     "table", "@25000", "exit"},
                    world.Options());
    EXPECT_TRUE(peers.WaitAll(60000));
    // Ids in the order the members reached the owner, which a loaded machine may shuffle.
    std::vector<int> ids;
    for (int i = 1; i <= 3; ++i) {
        const std::vector<Line> own = peers.Events(i, "own_id");
        ids.push_back(own.empty() ? -1 : own.back().data);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{17, 33, 49}));
    const std::string table = TableOf(peers, 0);
    EXPECT_FALSE(table.empty());
    EXPECT_EQ(std::count(table.begin(), table.end(), ','), 3) << "one slot per member: " << table;
    EXPECT_EQ(table.rfind("1:bob:bob", 0), 0u) << table;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(TableOf(peers, i), table) << "peer " << i;
    // The lobby phase's user parameters reached everyone.
    for (int i = 1; i <= 3; ++i) {
        bool sawOwner = false;
        for (const std::string& line : peers.Raw(i, "member")) sawOwner |= line.find("1 1 1 1 1 1 0 0") != std::string::npos;
        EXPECT_TRUE(sawOwner) << "peer " << i;
    }
    size_t ownerSaw = 0;
    for (const std::string& line : peers.Raw(0, "member")) ownerSaw += line.find("\"param\":\"2 2 2 2 2 2") != std::string::npos;
    EXPECT_GE(ownerSaw, 3u);
}

// A room of two takes one member; the next join is refused as full (16398).
TEST(NetProcessOnline, AJoinToAFullRoomIsRefused) {
    OnlineWorld world;
    Peers peers({});
    peers.Start({"login:bob", "host", "members:2", "@15000", "exit"}, world.Options(2));
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    peers.Start({"login:carl", "join:bob", "wait:joined", "@15000", "exit"}, world.Options(2));
    ASSERT_TRUE(peers.WaitForEvent(1, "joined", 60000));
    peers.Start({"login:dora", "join:bob", "@8000", "exit"}, world.Options(2));
    EXPECT_TRUE(peers.WaitAll(40000));
    EXPECT_EQ(peers.Events(2, "full").size(), 1u);
    EXPECT_TRUE(peers.Events(2, "joined").empty());
    EXPECT_EQ(world.lobby->Count(15), 2u);
}

// After the launch the owner is killed: each member shows the connection loss once.
TEST(NetProcessOnline, AKilledOwnerIsOneConnectionLossForEachMember) {
    OnlineWorld world;
    Peers peers({});
    peers.Start({"login:bob", "host", "members:3", "launch", "table", "@60000", "exit"}, world.Options());
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    for (const char* name : {"carl", "dora"})
        peers.Start({std::string("login:") + name, "join:bob", "wait:joined", "table", "@32000", "exit"}, world.Options());
    ASSERT_TRUE(peers.WaitForEvent(0, "table", 30000));
    ASSERT_TRUE(peers.WaitForEvent(1, "table", 60000));
    ASSERT_TRUE(peers.WaitForEvent(2, "table", 60000));
    peers.Kill(0);
    EXPECT_TRUE(peers.WaitAll(50000));
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(peers.Events(i, "connection_lost").size(), 1u) << "peer " << i;
}

// Three network managers race online: the owner hosts, the others join its room by name, the
// owner starts; after the launch the race loads everywhere and ends with the same sorted results.
TEST(NetProcessOnline, ThreeNetworkManagersRaceAndShowTheSameResults) {
    OnlineWorld world;
    Peers peers({});
    peers.Start({"online", "login:bob", "host", "members:3", "start", "race", "@20000", "finish:60000", "results", "@32000",
                 "exit"},
                world.ManagerOptions("bob"));
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    int i = 0;
    for (const char* name : {"carl", "dora"})
        peers.Start({"online", std::string("login:") + name, "joinname:bob", "race", "@20000",
                     "finish:" + std::to_string(61000 + 1000 * i++), "results", "@32000", "exit"},
                    world.ManagerOptions(name));
    EXPECT_TRUE(peers.WaitAll(60000));
    const std::vector<std::string> owner = peers.Raw(0, "results");
    ASSERT_EQ(owner.size(), 1u);
    const std::string rows = owner[0].substr(owner[0].find("\"rows\""));
    // Sorted by time: the owner's 60000, then 61000 and 62000.
    EXPECT_EQ(rows, "\"rows\":[[\"bob\",60000],[\"carl\",61000],[\"dora\",62000]]}") << rows;
    EXPECT_EQ(peers.Events(0, "race_start").size(), 1u);
    for (int p = 1; p <= 2; ++p) {
        const std::vector<std::string> results = peers.Raw(p, "results");
        ASSERT_EQ(results.size(), 1u) << "peer " << p;
        EXPECT_EQ(results[0].substr(results[0].find("\"rows\"")), rows) << "peer " << p;
    }
}

// A member killed with SIGKILL mid-race: its car leaves and its row gets time 0 on the others,
// whose ids stay as they were.
TEST(NetProcessOnline, AMemberKilledMidRaceGetsTimeZero) {
    OnlineWorld world;
    Peers peers({});
    peers.Start({"online", "login:bob", "host", "members:3", "start", "race", "@30000", "finish:60000", "results", "@40000",
                 "exit"},
                world.ManagerOptions("bob"));
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    peers.Start({"online", "login:carl", "joinname:bob", "race", "@30000", "finish:61000", "results", "@40000", "exit"},
                world.ManagerOptions("carl"));
    peers.Start({"online", "login:dora", "joinname:bob", "race", "@60000", "exit"}, world.ManagerOptions("dora"));
    ASSERT_TRUE(peers.WaitForEvent(2, "race_start", 30000));
    // Each member's start reaches the test on its own time: both are waited for.
    ASSERT_TRUE(peers.WaitForEvent(1, "race_start", 30000));
    const int doraId = peers.Events(2, "race_start").front().id;
    const int carlId = peers.Events(1, "race_start").front().id;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    peers.Kill(2);
    EXPECT_TRUE(peers.WaitAll(60000));
    for (int p = 0; p <= 1; ++p) {
        const std::vector<std::string> results = peers.Raw(p, "results");
        ASSERT_EQ(results.size(), 1u) << "peer " << p;
        EXPECT_NE(results[0].find("[\"dora\",0]"), std::string::npos) << results[0];
        EXPECT_EQ(peers.Events(p, "car_removed").size(), 1u) << "peer " << p;
    }
    EXPECT_EQ(peers.Events(1, "results").front().id, carlId) << "the others keep their ids";
    EXPECT_NE(doraId, carlId);
}

// The lobby server goes away mid-race: every side shows the connection loss.
TEST(NetProcessOnline, ALostLobbyServerEndsTheRaceWithConnectionLoss) {
    OnlineWorld world;
    Peers peers({});
    peers.Start({"online", "login:bob", "host", "members:2", "start", "race", "@25000", "exit"}, world.ManagerOptions("bob"));
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    peers.Start({"online", "login:carl", "joinname:bob", "race", "@25000", "exit"}, world.ManagerOptions("carl"));
    ASSERT_TRUE(peers.WaitForEvent(0, "race_start", 30000));
    ASSERT_TRUE(peers.WaitForEvent(1, "race_start", 60000));
    world.lobby.reset();
    EXPECT_TRUE(peers.WaitForEvent(0, "connection_lost", 60000));
    EXPECT_TRUE(peers.WaitForEvent(1, "connection_lost", 60000));
    EXPECT_TRUE(peers.WaitAll(40000));
}

// ---- online play through the loopback online services tool (tools/qxonlineservers) ----

// The tool as a process of its own: started with an info file, ready once the file names its
// configuration address and CA; stopped by SIGTERM, its output kept.
class OnlineServicesTool {
public:
    OnlineServicesTool() {
        const std::string info = folder.File("info");
        const std::string out = folder.File("stdout");
        qxtest::HelperOptions io;
        io.out = out;
        pid = qxtest::startHelper({QX_ONLINESERVERS, "--info-file", info}, io);
        // The tool writes the file once every server listens (a hang guard only).
        std::string ready;
        for (int i = 0; i < 6000 && ready.empty() && pid > 0; ++i) {
            std::ifstream file(info);
            std::getline(file, ready);
            if (ready.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        config = Text(ready, "config");
        ca = Text(ready, "ca");
    }
    ~OnlineServicesTool() { Stop(); }
    // Ends the tool; what it printed.
    std::string Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            pid = -1;
        }
        std::ifstream in(folder.File("stdout"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The options of one online peer driving a network manager under the player name.
    std::vector<std::string> ManagerOptions(const std::string& name) {
        return {"--online", config, "--ca", ca, "--home", Home(name), "--max", "6", "--manager", name};
    }
    // The options of an online peer that trusts the system's authorities only.
    std::vector<std::string> UntrustingOptions(const std::string& name) {
        return {"--online", config, "--home", Home(name), "--max", "6"};
    }

    online_test::TempFolder folder;
    pid_t pid = -1;
    int status = -1;
    std::string config;
    std::string ca;

private:
    std::string Home(const std::string& name) {
        const std::string home = folder.File("peer-" + name);
        std::filesystem::create_directories(home);
        std::ofstream(home + "/oconf.bar") << "QZN: 4242\nGAME_PARAM_COUNT: 2\nGAME_PARAM_TYPE: 1|1\n";
        return home;
    }
    static std::string Text(const std::string& line, const std::string& key) {
        const std::string mark = "\"" + key + "\":\"";
        const size_t at = line.find(mark);
        if (at == std::string::npos) return {};
        const size_t from = at + mark.size();
        return line.substr(from, line.find('"', from) - from);
    }
};

// Two network managers log in to the tool (verifying its certificates against the CA it made),
// the owner hosts, the other joins its room by name, they race and show the same results; the
// tool prints each login with its name and nothing of the password, and ends on SIGTERM.
TEST(NetProcessOnlineServicesTool, TwoNetworkManagersLogInHostJoinAndRaceThroughTheTool) {
    OnlineServicesTool tool;
    ASSERT_GT(tool.pid, 0);
    ASSERT_FALSE(tool.config.empty()) << "the tool never listened";
    Peers peers({});
    peers.Start({"online", "login:bob", "host", "members:2", "start", "race", "@20000", "finish:60000", "results",
                 "@32000", "exit"},
                tool.ManagerOptions("bob"));
    ASSERT_TRUE(peers.WaitForEvent(0, "hosting", 60000));
    peers.Start({"online", "login:carl", "joinname:bob", "race", "@20000", "finish:61000", "results", "@32000", "exit"},
                tool.ManagerOptions("carl"));
    EXPECT_TRUE(peers.WaitAll(60000));
    const std::vector<std::string> owner = peers.Raw(0, "results");
    ASSERT_EQ(owner.size(), 1u);
    const std::string rows = owner[0].substr(owner[0].find("\"rows\""));
    EXPECT_EQ(rows, "\"rows\":[[\"bob\",60000],[\"carl\",61000]]}") << rows;
    const std::vector<std::string> member = peers.Raw(1, "results");
    ASSERT_EQ(member.size(), 1u);
    EXPECT_EQ(member[0].substr(member[0].find("\"rows\"")), rows);

    const std::string out = tool.Stop();
    EXPECT_EQ(WEXITSTATUS(tool.status), 0) << out;
    for (const char* name : {"bob", "carl"})
        EXPECT_NE(out.find(std::string("{\"event\":\"login\",\"user\":\"") + name + "\",\"accepted\":true}"),
                  std::string::npos)
            << out;
    EXPECT_EQ(out.find("\"pw\""), std::string::npos) << "the password stays out of the output";
    EXPECT_NE(out.find("{\"event\":\"exit\"}"), std::string::npos) << out;
}

// Without the tool's CA the peer still gets the plain configuration, but its login over HTTPS
// fails the certificate check: the matchmaker reports the failure and the tool never sees a login.
TEST(NetProcessOnlineServicesTool, APeerThatDoesNotTrustTheToolsAuthorityCannotLogIn) {
    OnlineServicesTool tool;
    ASSERT_GT(tool.pid, 0);
    ASSERT_FALSE(tool.config.empty()) << "the tool never listened";
    Peers peers({});
    peers.Start({"login:eve", "@60000", "exit"}, tool.UntrustingOptions("eve"));
    ASSERT_TRUE(peers.WaitForEvent(0, "matchmaker", 60000));
    EXPECT_EQ(peers.Events(0, "matchmaker").front().data, 8) << "the network error of a refused certificate";
    EXPECT_TRUE(peers.Events(0, "logged_in").empty());
    const std::string out = tool.Stop();
    EXPECT_EQ(out.find("\"event\":\"login\""), std::string::npos) << out;
}

} // namespace net_process_test
