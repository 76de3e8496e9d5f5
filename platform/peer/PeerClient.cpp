/*
 * Links a client to the local peer broker: a reader thread connects, sends the hello, waits for
 * the welcome and then turns incoming frames into listener calls. Begin has to come first, and
 * Open is Begin plus a wait for the outcome. Callers send through Write, which hands bytes to the
 * socket or leaves them in m_out and wakes the reader through a pipe. m_ioMutex guards the queue
 * and the socket, m_peerMutex the peer table; the two are not held together, and neither is held
 * during a listener call. The functions at the end find or spawn the broker process.
 */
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

#include <algorithm>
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

// A non-blocking TCP socket whose connection has begun; -1 (errno set) when it could not begin.
int BeginConnect(const std::string& host, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    // inet_pton takes only a dotted IPv4 address, so a host name such as "localhost" ends here
    // with EINVAL and is not looked up.
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // EINPROGRESS is the normal answer of a non-blocking connect; the real outcome is read later
    // in AwaitConnect.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        // close may overwrite errno, and ConnectLink decides by it whether to start a broker, so
        // it is kept across the close.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Without this, small frames could be held back until earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Milliseconds left for poll, rounded down: 2.9 ms gives 2, and a deadline already passed gives 0.
// It must not go negative, since poll would then wait without end; the cap of 1 << 30 keeps the
// value within an int.
int MsLeft(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(std::min<long long>(left.count(), 1 << 30)) : 0;
}

// Waits for the connection's outcome; 0 connected, 1 stopped (the wake pipe, with stop set),
// -1 failed (errno set, ETIMEDOUT at the deadline). Wakes without stop are drained and waited on.
int AwaitConnect(int fd, int wake, std::chrono::steady_clock::time_point until, const std::atomic<bool>* stop) {
    for (;;) {
        // ConnectWithTimeout passes -1 as the wake descriptor; poll skips negative descriptors and
        // leaves their revents at 0.
        pollfd p[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
        const int r = ::poll(p, 2, MsLeft(until));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (p[1].revents) {
            char drain[64];
            while (::read(wake, drain, sizeof drain) > 0) {}
            if (stop && *stop) return 1;
            // One poll can report both a wake and the connection's outcome, so the outcome is
            // still read below when it is there. Otherwise the wait goes on towards the same fixed
            // deadline, which wakes do not extend.
            if (!p[0].revents) continue;
        }
        if (r == 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        // A socket becomes writable when its connection fails as well, so only SO_ERROR tells the
        // two apart; a refused connection shows up here as ECONNREFUSED.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
        if (err == 0) return 0;
        errno = err;
        return -1;
    }
}

// A connection within the time-out; -1 on failure.
int ConnectWithTimeout(const std::string& host, int port, int timeoutMs) {
    const int fd = BeginConnect(host, port);
    if (fd < 0) return -1;
    if (AwaitConnect(fd, -1, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), nullptr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

PeerClient::~PeerClient() { Close(); }

// Returns once the reader thread runs, not once the link is open. Bad options are reported here
// through error; what goes wrong later arrives through OnOpenFailed. Any earlier session is closed
// first.
bool PeerClient::Begin(const PeerSessionOptions& options, PeerListener* listener, std::string* error) {
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The hello puts a NUL between session id and name, so an id holding one would be split in the
    // wrong place. The id "room" with the name "Ann" makes 4 + 1 + 3 = 8 bytes.
    if (options.sessionId.empty() || options.sessionId.find('\0') != std::string::npos)
        return fail("a session id is needed");
    in_addr probe{};
    if (options.port <= 0 || options.port > 65535 || ::inet_pton(AF_INET, options.host.c_str(), &probe) != 1)
        return fail("no peer broker at " + options.host + ":" + std::to_string(options.port));
    Frame hello;
    hello.type = FrameType::Hello;
    hello.value = options.mode;
    hello.bytes = options.sessionId + '\0' + options.displayName.substr(0, kMaxNameBytes);
    std::string out;
    if (!EncodeFrame(hello, out)) return fail("the hello does not fit in a frame");
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
    {
        // The hello is queued before the thread exists, so it is ahead of whatever Write appends
        // while the link opens.
        std::lock_guard<std::mutex> lock(m_ioMutex);
        m_out = std::move(out);
        m_connected = false;
        m_overflow = false;
        m_openError.clear();
    }
    m_listener = listener;
    // Close has just set m_stop, so it is cleared again. Both flags must be set before the thread
    // starts: the reader's loops test them, and Open waits on m_opening.
    m_stop = false;
    m_opening = true;
    m_reader = std::thread([this, options] { Run(options); });
    return true;
}

// Blocks until EndOpening clears m_opening, whether the link opened, failed or was closed
// meanwhile. Open may return before the listener's OnOpened has run, because the waiter is
// notified first.
bool PeerClient::Open(const PeerSessionOptions& options, PeerListener* listener, std::string* error) {
    if (!Begin(options, listener, error)) return false;
    std::unique_lock<std::mutex> lock(m_ioMutex);
    m_openDone.wait(lock, [this] { return !m_opening; });
    if (m_open) return true;
    if (error) *error = m_openError;
    return false;
}

// Stops the reader, then frees what it used; the order matters, because the reader polls both the
// pipe and the socket. It can be called again without effect, since the descriptors are set to -1
// once closed.
void PeerClient::Close() {
    m_stop = true;
    Wake();
    // A listener callback runs on the reader thread and may call Close; a thread cannot join
    // itself, so it is detached in that case.
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id()) m_reader.join();
    else if (m_reader.joinable()) m_reader.detach();
    for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_ioMutex);
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_out.clear();
        m_connected = false;
        m_opening = false;
    }
    m_open = false;
    m_ownId = 0;
    std::lock_guard<std::mutex> lock(m_peerMutex);
    m_peers.clear();
}

// Makes the reader's poll return so that it looks again at m_stop, m_overflow and m_out. Before
// Begin has made the pipe this does nothing.
void PeerClient::Wake() {
    if (m_wake[1] < 0) return;
    char b = 1;
    // A full pipe already holds a wake.
    (void)!::write(m_wake[1], &b, 1);
}

// True means the frame was sent or queued, not that the broker or a peer has received it. Frames
// are also taken while the link opens and then follow the hello.
bool PeerClient::Write(const Frame& frame) {
    std::string bytes;
    if (!EncodeFrame(frame, bytes)) return false;
    std::lock_guard<std::mutex> lock(m_ioMutex);
    if (!(m_open || m_opening) || m_overflow) return false;
    // Sending directly is allowed only with an empty queue; otherwise this frame would overtake
    // older ones or land in the middle of a half-sent one.
    if (m_fd >= 0 && m_connected && m_out.empty()) {
        // Straight out when nothing waits: the socket takes what it can without waiting.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // The caller only gets false; ending the session and telling the listener is left to
            // the reader thread.
            Wake();
            return false;
        }
        // The socket may take part of a frame: of 100 bytes with 60 taken, the other 40 go to the
        // queue and must be the next bytes sent.
        if (n > 0) bytes.erase(0, size_t(n));
        if (bytes.empty()) return true;
    }
    m_out += bytes;
    // The limit counts what waits after this frame is added, and a queue exactly at the limit is
    // still accepted. Dropping the queue may cut a frame in two, so m_overflow refuses later
    // writes until Begin resets it.
    if (m_out.size() > kMaxQueuedBytes) {
        // The broker stopped reading: the link is given up, nothing more is taken.
        m_overflow = true;
        m_out.clear();
        Wake();
        return false;
    }
    // The reader may be in a poll that does not ask for POLLOUT; the wake makes it go round and
    // ask for it.
    Wake();
    return true;
}

// The caller must hold m_ioMutex. True means the queue is empty or the socket is full for now, so
// m_out has to be checked afterwards; false means the link is broken.
bool PeerClient::Flush() {
    while (!m_out.empty()) {
        const ssize_t n = ::send(m_fd, m_out.data(), m_out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_out.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Tries to connect, and after a refusal starts a broker at most once and tries again. Each attempt
// has its own full deadline. When stopped it returns false and leaves reason empty, and Run fills
// in "closed".
bool PeerClient::ConnectLink(const PeerSessionOptions& options, std::string& reason) {
    const std::string where = options.host + ":" + std::to_string(options.port);
    bool startTried = false;
    for (;;) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(options.timeoutMs, 1));
        int fd = BeginConnect(options.host, options.port);
        const int r = fd < 0 ? -1 : AwaitConnect(fd, m_wake[0], until, &m_stop);
        // Taken at once, before the close below can change errno.
        const int error = errno;
        if (r == 0) {
            std::lock_guard<std::mutex> lock(m_ioMutex);
            m_fd = fd;
            m_connected = true;
            return true;
        }
        if (fd >= 0) ::close(fd);
        if (m_stop || r == 1) return false;
        if (error == ETIMEDOUT) {
            reason = "the peer broker at " + where + " did not take the connection";
            return false;
        }
        // Only a refused connection shows that nothing listens on the port; a time-out has already
        // returned above. The callback gets m_stop so that it can give up early when the client
        // closes.
        if (error == ECONNREFUSED && options.startBroker && !startTried) {
            startTried = true;
            if (options.startBroker(m_stop) && !m_stop) continue;
            if (m_stop) return false;
        }
        reason = "no peer broker at " + where;
        return false;
    }
}

// Ends the opening phase exactly once per attempt, releasing a waiting Open before it calls the
// listener. On failure the socket is closed and queued frames are dropped.
void PeerClient::EndOpening(bool opened, const std::string& reason) {
    {
        std::lock_guard<std::mutex> lock(m_ioMutex);
        if (!opened) {
            m_openError = reason;
            if (m_fd >= 0) ::close(m_fd);
            m_fd = -1;
            m_connected = false;
            m_out.clear();
        }
        // Both flags change under the lock that Write holds when it tests them, so on success no
        // frame is refused in between.
        m_open = opened;
        m_opening = false;
    }
    m_openDone.notify_all();
    // Once Close has set m_stop, the outcome is no longer reported to the listener. The lock is
    // released by now, so the callback may itself send.
    if (m_listener && !m_stop) {
        if (opened) m_listener->OnOpened(m_ownId);
        else m_listener->OnOpenFailed(reason);
    }
}

// Body of the reader thread: connect, wait for the welcome, then serve until stopped or broken. A
// failure before the welcome ends in EndOpening, a later one in LinkLost.
void PeerClient::Run(PeerSessionOptions options) {
    std::string reason;
    if (!ConnectLink(options, reason)) {
        if (m_stop) reason = "closed";
        EndOpening(false, reason);
        return;
    }
    // The welcome must be there by the deadline, however slowly its bytes come.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(options.timeoutMs, 1));
    FrameReader reader;
    bool broken = false;
    while (!m_stop && !broken) {
        short events = POLLIN;
        int fd;
        {
            std::lock_guard<std::mutex> lock(m_ioMutex);
            if (m_overflow) {
                if (m_opening) reason = "the peer broker does not read what it is sent";
                broken = true;
                break;
            }
            if (!Flush()) {
                reason = "the peer broker closed the link";
                broken = true;
                break;
            }
            // POLLOUT is asked for only while bytes wait; an idle socket is nearly always writable
            // and poll would return at once, over and over.
            if (!m_out.empty()) events |= POLLOUT;
            fd = m_fd;
        }
        pollfd p[2] = {{fd, events, 0}, {m_wake[0], POLLIN, 0}};
        // Once open there is no time limit, so the thread sleeps until the broker sends something
        // or Wake writes to the pipe.
        const int r = ::poll(p, 2, m_opening ? MsLeft(until) : -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            reason = "poll";
            broken = true;
            break;
        }
        // The pipe is emptied before m_stop and the queue are looked at again, so a wake that
        // comes after the drain still ends the next poll.
        if (p[1].revents) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {}
        }
        if (m_stop) break;
        if (r == 0 && m_opening) {
            reason = "the peer broker did not answer within " + std::to_string(options.timeoutMs) + " ms";
            broken = true;
            break;
        }
        // Only a wake or a writable socket: the next round's Flush does the sending.
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[8192];
        const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (got <= 0) {
            reason = "the peer broker closed the link";
            broken = true;
            break;
        }
        reader.Feed(buf, size_t(got));
        Frame f;
        FrameReader::Result result;
        // One read can hold several frames or only part of one. m_opening is tested anew for each
        // frame, so frames that arrive right behind the welcome are already dispatched.
        while (!broken && (result = reader.Next(f)) == FrameReader::Result::Frame) {
            if (!m_opening) {
                Dispatch(f);
                continue;
            }
            // The welcome comes first.
            if (f.type == FrameType::Error) {
                reason = "the peer broker refused: " + f.bytes;
                broken = true;
            } else if (f.type != FrameType::Welcome || f.peer == 0) {
                reason = "the peer broker did not welcome this client";
                broken = true;
            } else {
                // Set before EndOpening, which passes it to OnOpened and lets Open return.
                m_ownId = f.peer;
                EndOpening(true, {});
            }
        }
        if (!broken && result == FrameReader::Result::Error) {
            reason = "bad frame from the peer broker: " + reader.Error();
            broken = true;
        }
    }
    // A requested stop comes before any failure seen in the same round, so closing does not report
    // a lost session.
    if (m_stop) {
        if (m_opening) EndOpening(false, "closed");
        return;
    }
    if (m_opening) EndOpening(false, reason);
    else LinkLost();
}

// Runs on the reader thread when an open link breaks. The lost peers are gathered under the lock
// and reported after it, so the listener can query this client from its callbacks.
void PeerClient::LinkLost() {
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
    {
        std::lock_guard<std::mutex> lock(m_ioMutex);
        // Cleared before the callbacks, so anything the listener tries to send from them is
        // refused. The socket itself stays open until Close.
        m_open = false;
        m_out.clear();
    }
    if (m_listener) {
        for (auto& [id, name] : lost) m_listener->OnPeerState(id, kPeerDisconnected, name);
        m_listener->OnSessionFailed(kErrorBluetoothOff);
    }
}

bool PeerClient::SetAvailable(bool available) {
    // Also while the link opens: it goes out after the hello.
    return Write(ControlFrame(FrameType::Available, 0, available ? 1 : 0));
}

// True means only that the request was taken. The outcome comes later, as a PeerState or
// ConnectFailed frame handled in Dispatch.
bool PeerClient::Connect(uint32_t peer, uint32_t timeoutMs) {
    if (!(m_open || m_opening)) return false;
    // Connecting before the request leaves: the broker's answer may come back on the reader
    // thread before Write returns, and a failure must find the attempt to end it.
    uint32_t before;
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        auto& k = m_peers[peer];
        before = k.state;
        // A peer that is already connected keeps its state, so asking again does not make it look
        // unconnected.
        if (k.state != kPeerConnected) k.state = kPeerConnecting;
    }
    if (Write(ControlFrame(FrameType::Connect, peer, timeoutMs))) return true;
    std::lock_guard<std::mutex> lock(m_peerMutex);
    auto& k = m_peers[peer];
    // The lock was free during Write, so the reader may have changed the state; only an attempt
    // still marked as connecting is put back.
    if (k.state == kPeerConnecting) k.state = before;
    return false;
}

bool PeerClient::Cancel(uint32_t peer) {
    if (!Write(ControlFrame(FrameType::Cancel, peer, 0))) return false;
    std::lock_guard<std::mutex> lock(m_peerMutex);
    auto it = m_peers.find(peer);
    // Only a pending attempt goes back to available; if the connection was made in the meantime,
    // it stays connected.
    if (it != m_peers.end() && it->second.state == kPeerConnecting) it->second.state = kPeerAvailable;
    return true;
}

// The peer table is not touched here; the state changes when the broker reports it in a PeerState
// frame.
bool PeerClient::Accept(uint32_t peer) { return Write(ControlFrame(FrameType::Accept, peer, 0)); }

bool PeerClient::Refuse(uint32_t peer) { return Write(ControlFrame(FrameType::Refuse, peer, 0)); }

// The data is copied into the frame, so the caller may reuse its buffer on return. One frame
// carries the whole peer list, and a list above kMaxListedPeers is refused, not split.
bool PeerClient::Send(const std::vector<uint32_t>& peers, const void* data, size_t length) {
    if (peers.size() > kMaxListedPeers) return false;
    Frame f;
    f.type = FrameType::Send;
    f.peers = peers;
    f.bytes.assign(static_cast<const char*>(data), length);
    return Write(f);
}

bool PeerClient::Disconnect(uint32_t peer) { return Write(ControlFrame(FrameType::Disconnect, peer, 0)); }

bool PeerClient::Rename(const std::string& name) {
    // Unlike the other requests, a rename is refused while the link is still opening; the hello
    // already carries a name then.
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
    // An unknown peer reads as unavailable. find is used, not operator[], so that asking does not
    // add an entry that PeersInState would list.
    return it == m_peers.end() ? uint32_t(kPeerUnavailable) : it->second.state;
}

std::string PeerClient::DisplayName(uint32_t peer) {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    auto it = m_peers.find(peer);
    return it == m_peers.end() ? std::string() : it->second.name;
}

bool PeerClient::DropLink(uint32_t peer) { return Write(ControlFrame(FrameType::DropLink, peer, 0)); }

bool PeerClient::RefuseRequests(bool on) { return Write(ControlFrame(FrameType::RefuseRequests, 0, on)); }

bool PeerClient::StallRequests(bool on) { return Write(ControlFrame(FrameType::StallRequests, 0, on)); }

bool PeerClient::FailSession(uint32_t peer, uint32_t code) {
    return Write(ControlFrame(FrameType::FailSession, peer, code));
}

// Runs on the reader thread for frames after the welcome. The table is updated first and the
// listener called after the lock is released, so a query from the callback sees the new state.
void PeerClient::Dispatch(const Frame& f) {
    switch (f.type) {
    case FrameType::PeerState: {
        {
            std::lock_guard<std::mutex> lock(m_peerMutex);
            auto& k = m_peers[f.peer];
            // An empty name means no news about it, and the known one is kept; the listener still
            // gets the empty string.
            if (!f.bytes.empty()) k.name = f.bytes.substr(0, kMaxNameBytes);
            // Advertising reports leave a link as it is; only a disconnect ends it.
            bool advert = f.value == kPeerAvailable || f.value == kPeerUnavailable;
            // For a peer that is connecting, a kPeerAvailable report leaves it connecting, while
            // kPeerDisconnected is stored. The listener is told the reported value in both cases.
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
            // The attempt is over, so the peer can be asked again; a peer in another state is left
            // alone.
            if (it != m_peers.end() && it->second.state == kPeerConnecting) it->second.state = kPeerAvailable;
        }
        if (m_listener) m_listener->OnConnectionFailed(f.peer, f.value);
        break;
    case FrameType::SessionFailed:
        if (m_listener) m_listener->OnSessionFailed(f.value);
        break;
    case FrameType::Data:
        // The pointer is into the frame that the reader loop reuses, so a listener that needs the
        // bytes after the call must copy them.
        if (m_listener) m_listener->OnData(f.peer, reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size());
        break;
    default: break; // Error is followed by the broker closing the link
    }
}

// Connects and hangs up without a hello, so true says that something listens on the port, not that
// it is a broker.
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
    // After a fork the child still has the parent's value in owner, while getpid gives its own, so
    // it goes on to make a new pipe.
    if (owner == ::getpid()) return readEnd;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    // Above the broker's own number, so that handing it over is a real copy.
    readEnd = ::fcntl(fds[0], F_DUPFD_CLOEXEC, kBrokerLifelineFd + 1);
    ::close(fds[0]);
    owner = ::getpid();
    return readEnd;
}

// Returns true once something answers on the port. A pid of 0 with true means that the listener
// found is not a child started here, so the caller has no process to end.
bool StartDetachedBroker(const std::string& program, int port, int timeoutMs, int* pidOut, bool endWithThisProcess,
                         const std::atomic<bool>* stop) {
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
    // A session of its own keeps the broker out of this terminal's signals, such as Ctrl-C.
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
    // posix_spawn returns its error number directly and does not report through errno.
    if (rc != 0) return false;
    if (pidOut) *pidOut = int(pid);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until && !(stop && *stop)) {
        if (ProbeBroker("127.0.0.1", port, 100)) return true;
        // A broker that could not listen (the port taken meanwhile) has ended: nothing to wait for.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            if (pidOut) *pidOut = 0;
            return ProbeBroker("127.0.0.1", port, 100);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One that never answered (or was given up) is not left running on its own.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (pidOut) *pidOut = 0;
    return false;
}

} // namespace platform::peer
