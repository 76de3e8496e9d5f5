#include "platform/peer/PeerClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform::peer {
namespace {

// A control frame that carries no more than a peer and a value.
Frame ControlFrame(FrameType type, uint32_t peer, uint32_t value) {
    Frame f;
    f.type = type;
    f.peer = peer;
    f.value = value;
    return f;
}

// A blocking TCP connection with a time-out; -1 on failure.
int ConnectWithTimeout(const std::string& host, int port, int timeoutMs) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return -1;
        }
    }
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

PeerClient::~PeerClient() { Close(); }

bool PeerClient::Open(const PeerSessionOptions& options, PeerListener* listener, std::string* error) {
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return false;
    };
    if (options.sessionId.empty() || options.sessionId.find('\0') != std::string::npos)
        return fail("a session id is needed");
    m_fd = ConnectWithTimeout(options.host, options.port, options.timeoutMs);
    if (m_fd < 0) return fail("no peer broker at " + options.host + ":" + std::to_string(options.port));
    Frame hello;
    hello.type = FrameType::Hello;
    hello.value = options.mode;
    hello.bytes = options.sessionId + '\0' + options.displayName.substr(0, kMaxNameBytes);
    if (!Write(hello)) return fail("the broker closed the link");
    // The welcome comes first; read it here before the reader thread starts.
    FrameReader reader;
    Frame f;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    for (;;) {
        FrameReader::Result r = reader.Next(f);
        if (r == FrameReader::Result::Frame) break;
        if (r == FrameReader::Result::Error) return fail("bad frame from the broker: " + reader.Error());
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) != 1) return fail("the broker did not answer");
        // One byte at a time, so that nothing after the welcome is taken from the stream here.
        char b;
        if (::recv(m_fd, &b, 1, 0) != 1) return fail("the broker closed the link");
        reader.Feed(&b, 1);
    }
    if (f.type == FrameType::Error) return fail("the broker refused: " + f.bytes);
    if (f.type != FrameType::Welcome || f.peer == 0) return fail("the broker did not welcome this client");
    m_ownId = f.peer;
    m_listener = listener;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) return fail("pipe");
    m_stop = false;
    m_open = true;
    m_reader = std::thread([this] { ReaderMain(); });
    return true;
}

void PeerClient::Close() {
    m_stop = true;
    if (m_wake[1] >= 0) {
        char b = 1;
        (void)!::write(m_wake[1], &b, 1);
    }
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id()) m_reader.join();
    else if (m_reader.joinable()) m_reader.detach();
    for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    m_open = false;
    m_ownId = 0;
    std::lock_guard<std::mutex> lock(m_peerMutex);
    m_peers.clear();
}

bool PeerClient::Write(const Frame& frame) {
    std::string out;
    if (!EncodeFrame(frame, out)) return false;
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_fd < 0) return false;
    size_t at = 0;
    while (at < out.size()) {
        ssize_t n = ::send(m_fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

bool PeerClient::SetAvailable(bool available) {
    return m_open && Write(ControlFrame(FrameType::Available, 0, available ? 1 : 0));
}

bool PeerClient::Connect(uint32_t peer, uint32_t timeoutMs) {
    if (!m_open) return false;
    // Connecting before the request leaves: the broker's answer may come back on the reader
    // thread before Write returns, and a failure must find the attempt to end it.
    uint32_t before;
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        auto& k = m_peers[peer];
        before = k.state;
        if (k.state != kPeerConnected) k.state = kPeerConnecting;
    }
    if (Write(ControlFrame(FrameType::Connect, peer, timeoutMs))) return true;
    std::lock_guard<std::mutex> lock(m_peerMutex);
    auto& k = m_peers[peer];
    if (k.state == kPeerConnecting) k.state = before;
    return false;
}

bool PeerClient::Cancel(uint32_t peer) {
    if (!m_open || !Write(ControlFrame(FrameType::Cancel, peer, 0))) return false;
    std::lock_guard<std::mutex> lock(m_peerMutex);
    auto it = m_peers.find(peer);
    if (it != m_peers.end() && it->second.state == kPeerConnecting) it->second.state = kPeerAvailable;
    return true;
}

bool PeerClient::Accept(uint32_t peer) { return m_open && Write(ControlFrame(FrameType::Accept, peer, 0)); }

bool PeerClient::Refuse(uint32_t peer) { return m_open && Write(ControlFrame(FrameType::Refuse, peer, 0)); }

bool PeerClient::Send(const std::vector<uint32_t>& peers, const void* data, size_t length) {
    if (!m_open || peers.size() > kMaxListedPeers) return false;
    Frame f;
    f.type = FrameType::Send;
    f.peers = peers;
    f.bytes.assign(static_cast<const char*>(data), length);
    return Write(f);
}

bool PeerClient::Disconnect(uint32_t peer) { return m_open && Write(ControlFrame(FrameType::Disconnect, peer, 0)); }

bool PeerClient::Rename(const std::string& name) {
    if (!m_open) return false;
    Frame f;
    f.type = FrameType::Rename;
    f.bytes = name.substr(0, kMaxNameBytes);
    return Write(f);
}

std::vector<uint32_t> PeerClient::PeersInState(uint32_t state) {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    std::vector<uint32_t> out;
    for (auto& [id, k] : m_peers)
        if (k.state == state) out.push_back(id);
    return out;
}

uint32_t PeerClient::StateOf(uint32_t peer) {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    auto it = m_peers.find(peer);
    return it == m_peers.end() ? uint32_t(kPeerUnavailable) : it->second.state;
}

std::string PeerClient::DisplayName(uint32_t peer) {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    auto it = m_peers.find(peer);
    return it == m_peers.end() ? std::string() : it->second.name;
}

bool PeerClient::DropLink(uint32_t peer) { return m_open && Write(ControlFrame(FrameType::DropLink, peer, 0)); }

bool PeerClient::RefuseRequests(bool on) { return m_open && Write(ControlFrame(FrameType::RefuseRequests, 0, on)); }

bool PeerClient::StallRequests(bool on) { return m_open && Write(ControlFrame(FrameType::StallRequests, 0, on)); }

bool PeerClient::FailSession(uint32_t peer, uint32_t code) {
    return m_open && Write(ControlFrame(FrameType::FailSession, peer, code));
}

void PeerClient::Dispatch(const Frame& f) {
    switch (f.type) {
    case FrameType::PeerState: {
        {
            std::lock_guard<std::mutex> lock(m_peerMutex);
            auto& k = m_peers[f.peer];
            if (!f.bytes.empty()) k.name = f.bytes.substr(0, kMaxNameBytes);
            // Advertising reports leave a link as it is; only a disconnect ends it.
            bool advert = f.value == kPeerAvailable || f.value == kPeerUnavailable;
            if (!(advert && (k.state == kPeerConnected || k.state == kPeerConnecting))) k.state = f.value;
        }
        if (m_listener) m_listener->OnPeerState(f.peer, f.value, f.bytes.substr(0, kMaxNameBytes));
        break;
    }
    case FrameType::Request:
        {
            std::lock_guard<std::mutex> lock(m_peerMutex);
            m_peers[f.peer].name = f.bytes.substr(0, kMaxNameBytes);
        }
        if (m_listener) m_listener->OnConnectionRequest(f.peer, f.bytes.substr(0, kMaxNameBytes));
        break;
    case FrameType::ConnectFailed:
        {
            std::lock_guard<std::mutex> lock(m_peerMutex);
            auto it = m_peers.find(f.peer);
            if (it != m_peers.end() && it->second.state == kPeerConnecting) it->second.state = kPeerAvailable;
        }
        if (m_listener) m_listener->OnConnectionFailed(f.peer, f.value);
        break;
    case FrameType::SessionFailed:
        if (m_listener) m_listener->OnSessionFailed(f.value);
        break;
    case FrameType::Data:
        if (m_listener) m_listener->OnData(f.peer, reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size());
        break;
    default: break; // Error is followed by the broker closing the link
    }
}

void PeerClient::ReaderMain() {
    FrameReader reader;
    while (!m_stop) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[1].revents) break;
        char buf[8192];
        ssize_t got = ::recv(m_fd, buf, sizeof buf, 0);
        if (got <= 0) break;
        reader.Feed(buf, size_t(got));
        Frame f;
        FrameReader::Result r;
        while ((r = reader.Next(f)) == FrameReader::Result::Frame) Dispatch(f);
        if (r == FrameReader::Result::Error) break;
    }
    if (!m_stop) {
        // The broker went away: every connected peer is gone with it.
        std::vector<std::pair<uint32_t, std::string>> lost;
        {
            std::lock_guard<std::mutex> lock(m_peerMutex);
            for (auto& [id, k] : m_peers)
                if (k.state == kPeerConnected) {
                    k.state = kPeerDisconnected;
                    lost.emplace_back(id, k.name);
                }
        }
        m_open = false;
        if (m_listener) {
            for (auto& [id, name] : lost) m_listener->OnPeerState(id, kPeerDisconnected, name);
            m_listener->OnSessionFailed(kErrorBluetoothOff);
        }
    }
}

bool ProbeBroker(const std::string& host, int port, int timeoutMs) {
    int fd = ConnectWithTimeout(host, port, timeoutMs);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int LifelineFd() {
    // Made once per process and never closed: both ends close-on-exec, so only a program given
    // the read end on purpose holds it, and the write end goes only with this process. A forked
    // child makes its own: the write end it inherited is its parent's lifeline too.
    static std::mutex lock;
    static pid_t owner = 0;
    static int readEnd = -1;
    std::lock_guard<std::mutex> guard(lock);
    if (owner == ::getpid()) return readEnd;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    // Above the broker's own number, so that handing it over is a real copy.
    readEnd = ::fcntl(fds[0], F_DUPFD_CLOEXEC, kBrokerLifelineFd + 1);
    ::close(fds[0]);
    owner = ::getpid();
    return readEnd;
}

bool StartDetachedBroker(const std::string& program, int port, int timeoutMs, int* pidOut, bool endWithThisProcess) {
    if (pidOut) *pidOut = 0;
    if (ProbeBroker("127.0.0.1", port, 100)) return true;
    const int lifeline = endWithThisProcess ? LifelineFd() : -1;
    if (endWithThisProcess && lifeline < 0) return false;
    std::string portText = std::to_string(port);
    const std::string watchText = std::to_string(kBrokerLifelineFd);
    std::vector<const char*> argv = {program.c_str(), "--port", portText.c_str()};
    if (lifeline >= 0) {
        argv.push_back("--watch-fd");
        argv.push_back(watchText.c_str());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    // dup2 clears close-on-exec on the copy: the broker keeps only that one.
    if (lifeline >= 0) posix_spawn_file_actions_adddup2(&actions, lifeline, kBrokerLifelineFd);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    if (pidOut) *pidOut = int(pid);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (ProbeBroker("127.0.0.1", port, 100)) return true;
        // A broker that could not listen (the port taken meanwhile) has ended: nothing to wait for.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            if (pidOut) *pidOut = 0;
            return ProbeBroker("127.0.0.1", port, 100);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One that never answered is not left running on its own.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (pidOut) *pidOut = 0;
    return false;
}

} // namespace platform::peer
