/*
 * Relays frames between TCP clients: a client says hello with a session id, learns of the
 * advertised servers in that session, asks one for a link and, once accepted, sends data through
 * the broker. Start opens the listening socket and a wake pipe and runs Serve on a thread of its
 * own. Serve polls, passes received bytes to the client's frame reader and whole frames to
 * State::Handle, then expires requests and reaps dead clients. State is local to Serve, so it
 * needs no lock. Clients that fail are only marked dead until Reap removes them, so references to
 * them stay valid while frames are handled.
 */
#include "platform/peer/PeerBroker.h"

#include "platform/peer/PeerFrame.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace platform::peer {
namespace {

// The steady clock keeps request deadlines right when the system time is changed.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the broker holds for a client that reads slower than it is sent to; past it the client
// is dropped, so that one client never holds up the others.
constexpr size_t kMaxQueuedBytes = size_t(1) << 20;

// One connection. id, name and sessionId are set by the hello; until then Find does not return the
// client and it takes no part in visibility.
struct Client {
    int fd = -1;
    std::string out;      // bytes not yet taken by the socket
    size_t outOffset = 0; // where they start in out
    uint32_t id = 0;
    bool hello = false;
    // Set on any failure and not undone. Sending and lookup skip a dead client at once, while its
    // socket stays open until Reap.
    bool dead = false;
    uint32_t mode = 0;
    bool available = false;
    std::string sessionId;
    std::string name;
    // Ids of linked peers. A link is entered on both sides, so changes must keep the two sets
    // matching.
    std::set<uint32_t> connected;
    // Ids this client was last told are available; RefreshVisibility sends only the differences
    // from this set.
    std::set<uint32_t> toldAvailable;
    FrameReader reader;
};

// A connect request waiting for the server's answer, identified by its from and to ids.
struct Pending {
    uint32_t from = 0;
    uint32_t to = 0;
    int64_t deadline = 0; // 0: stalled, never times out
    // Only a request the server has been sent can be answered; OnAnswer skips the others.
    bool forwarded = false;
};

} // namespace

struct PeerBroker::State {
    const BrokerOptions& options;
    // A map keeps references to its elements valid when others are added or erased, which the
    // handlers rely on when they hold a Client& across calls.
    std::map<int, Client> clients; // by descriptor
    std::vector<Pending> pending;
    bool refuse = false;
    bool stall = false;
    std::mt19937 random;

    explicit State(const BrokerOptions& o) : options(o) {
        // A nonzero idSeed makes the sequence of random ids repeatable. Otherwise the clock and
        // the process id are mixed, so that brokers started together differ.
        uint32_t seed = o.idSeed ? o.idSeed : uint32_t(NowMs()) ^ uint32_t(getpid()) << 16;
        random.seed(seed);
    }

    Client* Find(uint32_t id) {
        // A client without an id yet also has id 0, so 0 must not match anyone.
        if (id == 0) return nullptr;
        for (auto& [fd, c] : clients)
            if (c.hello && !c.dead && c.id == id) return &c;
        return nullptr;
    }

    // Ids are never 0 and never the all-peers id; kept below 2^31 so the text forms agree.
    uint32_t NewId() {
        for (;;) {
            uint32_t id = random() & 0x7FFFFFFFu;
            if (id != 0 && !Find(id)) return id;
        }
    }

    // Queues the frame for the client and sends what its socket takes now; never waits.
    void SendTo(Client& c, const Frame& f) {
        if (c.dead) return;
        const size_t before = c.out.size();
        if (!EncodeFrame(f, c.out)) return;
        // Counts only unsent bytes: with out at 1,100,000 bytes and outOffset at 100,000,
        // 1,000,000 are owed, which is under the limit of 1,048,576.
        if (c.out.size() - c.outOffset > kMaxQueuedBytes) {
            // It does not read: dropped with what it was owed.
            c.out.resize(before);
            c.dead = true;
            return;
        }
        Flush(c);
    }

    // Sends queued bytes until the socket would block; false when the link failed.
    static bool Flush(Client& c) {
        while (!c.dead && c.outOffset < c.out.size()) {
            const ssize_t n =
                ::send(c.fd, c.out.data() + c.outOffset, c.out.size() - c.outOffset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                c.outOffset += size_t(n);
                continue;
            }
            // Interrupted before anything was sent: try again. A full socket buffer instead ends
            // the loop, and Serve asks for POLLOUT to carry on later.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            c.dead = true;
        }
        if (c.outOffset == c.out.size()) {
            c.out.clear();
            c.outOffset = 0;
        } else if (c.outOffset > (size_t(64) << 10)) {
            c.out.erase(0, c.outOffset);
            c.outOffset = 0;
        }
        return !c.dead;
    }

    void SendState(Client& to, const Client& about, uint32_t state) {
        Frame f;
        f.type = FrameType::PeerState;
        f.peer = about.id;
        f.value = state;
        f.bytes = about.name;
        SendTo(to, f);
    }

    void SendFailed(Client& to, uint32_t peer, uint32_t code) {
        Frame f;
        f.type = FrameType::ConnectFailed;
        f.peer = peer;
        f.value = code;
        SendTo(to, f);
    }

    void SendError(Client& to, uint32_t code, const std::string& why) {
        Frame f;
        f.type = FrameType::Error;
        f.value = code;
        f.bytes = why;
        SendTo(to, f);
    }

    // Only servers and peers can be seen and joined; a client in the client mode stays hidden even
    // if it sets itself available.
    static bool Advertises(const Client& c) {
        return c.hello && !c.dead && c.available && (c.mode == kModeServer || c.mode == kModePeer);
    }

    // Tells every client which servers of its session id it can see now.
    void RefreshVisibility() {
        for (auto& [fd, viewer] : clients) {
            if (!viewer.hello || viewer.dead) continue;
            // The set is built afresh and compared with toldAvailable, so calling this after any
            // change is enough and calling it twice sends nothing new.
            std::set<uint32_t> now;
            for (auto& [fd2, other] : clients) {
                if (&other == &viewer || !Advertises(other) || other.sessionId != viewer.sessionId) continue;
                now.insert(other.id);
            }
            for (uint32_t id : viewer.toldAvailable)
                if (!now.count(id)) {
                    Client* gone = Find(id);
                    Client stand;
                    stand.id = id;
                    SendState(viewer, gone ? *gone : stand, kPeerUnavailable);
                }
            // Find cannot return null here: the ids in now belong to live clients, and sending to
            // the viewer can mark only the viewer dead.
            for (uint32_t id : now)
                if (!viewer.toldAvailable.count(id)) SendState(viewer, *Find(id), kPeerAvailable);
            viewer.toldAvailable = std::move(now);
        }
    }

    // Removes the link from both sides and tells both. A side that is already dead is skipped by
    // SendTo, so this also serves clients being reaped.
    void Unlink(Client& a, uint32_t otherId) {
        Client* b = Find(otherId);
        a.connected.erase(otherId);
        // Each side's last word of the other is "disconnected": one that is still available is
        // told available again by the next visibility refresh.
        a.toldAvailable.erase(otherId);
        if (b) {
            b->connected.erase(a.id);
            b->toldAvailable.erase(a.id);
            SendState(*b, a, kPeerDisconnected);
            SendState(a, *b, kPeerDisconnected);
        } else {
            Client stand;
            stand.id = otherId;
            SendState(a, stand, kPeerDisconnected);
        }
    }

    void UnlinkAll(Client& c) {
        // Copied because Unlink erases from c.connected, which would invalidate the loop's
        // iterator.
        std::set<uint32_t> links = c.connected;
        for (uint32_t id : links) Unlink(c, id);
    }

    // For a client that is leaving: its own requests vanish silently, while those waiting on it
    // are answered with a failure so their senders do not wait for the deadline.
    void DropPending(uint32_t id) {
        std::vector<Pending> keep;
        for (const Pending& p : pending) {
            if (p.from == id) continue;
            if (p.to == id) {
                if (Client* from = Find(p.from)) SendFailed(*from, p.to, kErrorUnknownPeer);
                continue;
            }
            keep.push_back(p);
        }
        pending.swap(keep);
    }

    void Forward(Pending& p) {
        Client* to = Find(p.to);
        Client* from = Find(p.from);
        // Leaves forwarded false, so the request can only end by its deadline, a cancel or one
        // side leaving.
        if (!to || !from) return;
        Frame f;
        f.type = FrameType::Request;
        f.peer = from->id;
        f.bytes = from->name;
        SendTo(*to, f);
        p.forwarded = true;
    }

    void OnConnect(Client& c, const Frame& f) {
        Client* to = Find(f.peer);
        // An unknown id, the client itself, a hidden client and one of another session get the
        // same answer, so the asker cannot tell which it was.
        if (!to || to == &c || !Advertises(*to) || to->sessionId != c.sessionId) {
            SendFailed(c, f.peer, kErrorUnknownPeer);
            return;
        }
        // Already linked: nothing is sent, and no second request reaches the server.
        if (c.connected.count(to->id)) return;
        if (refuse) {
            SendFailed(c, f.peer, kErrorRefused);
            return;
        }
        // A repeated request is ignored and keeps the first one's deadline.
        for (const Pending& p : pending)
            if (p.from == c.id && p.to == to->id) return;
        Pending p;
        p.from = c.id;
        p.to = to->id;
        // In milliseconds; a frame value of 0 means 40 seconds.
        uint32_t timeout = f.value ? f.value : 40000;
        // A request made while stalling is on is not forwarded, and turning stalling off later
        // does not forward it either, since Forward is called only from here.
        p.deadline = stall ? 0 : NowMs() + timeout;
        if (!stall) Forward(p);
        // Stored after Forward so that the copy in the list carries the forwarded flag.
        pending.push_back(p);
    }

    // The server's answer to a forwarded request.
    void OnAnswer(Client& server, uint32_t from, bool accept) {
        for (size_t i = 0; i < pending.size(); ++i) {
            // Copied because the entry is erased below before its ids are finished with.
            Pending p = pending[i];
            if (p.to != server.id || p.from != from || !p.forwarded) continue;
            // Erasing the entry makes the first answer final; a second accept or refuse finds
            // nothing and has no effect.
            pending.erase(pending.begin() + long(i));
            Client* joiner = Find(from);
            if (!joiner) return;
            if (!accept) {
                SendFailed(*joiner, server.id, kErrorRefused);
                return;
            }
            joiner->connected.insert(server.id);
            server.connected.insert(joiner->id);
            SendState(*joiner, server, kPeerConnected);
            SendState(server, *joiner, kPeerConnected);
            RefreshVisibility();
            return;
        }
    }

    void OnSend(Client& c, const Frame& f) {
        Frame out;
        out.type = FrameType::Data;
        // Data carries the sender's id as the broker knows it, not one supplied in the frame.
        out.peer = c.id;
        out.bytes = f.bytes;
        std::set<uint32_t> targets;
        // No listed peers means all linked ones. Listed ids that are not linked are dropped, and
        // the set sends once to an id listed twice.
        if (f.peers.empty()) targets = c.connected;
        for (uint32_t id : f.peers)
            if (c.connected.count(id)) targets.insert(id);
        for (uint32_t id : targets)
            if (Client* to = Find(id)) SendTo(*to, out);
    }

    // A new display name: every client that sees this one available hears it again, named anew.
    void OnRename(Client& c, const Frame& f) {
        c.name = f.bytes.substr(0, kMaxNameBytes);
        for (auto& [fd, viewer] : clients)
            if (&viewer != &c && viewer.hello && !viewer.dead && viewer.toldAvailable.count(c.id))
                SendState(viewer, c, kPeerAvailable);
    }

    void OnControl(Client& c, const Frame& f) {
        // The error goes out before dead is set, because SendTo does nothing for a dead client.
        // Handle and Serve keep the same order.
        if (!options.allowControl) {
            SendError(c, kErrorNotAllowed, "control commands are not allowed on this broker");
            c.dead = true;
            return;
        }
        switch (f.type) {
        case FrameType::DropLink:
            if (Client* t = Find(f.peer)) UnlinkAll(*t);
            RefreshVisibility();
            break;
        case FrameType::RefuseRequests: refuse = f.value != 0; break;
        case FrameType::StallRequests: stall = f.value != 0; break;
        case FrameType::FailSession:
            if (Client* t = Find(f.peer)) {
                Frame out;
                out.type = FrameType::SessionFailed;
                out.value = f.value;
                SendTo(*t, out);
                // The failure frame goes first, so the target learns of the failed session before
                // its links are reported as disconnected.
                UnlinkAll(*t);
                RefreshVisibility();
            }
            break;
        default: break;
        }
    }

    void Handle(Client& c, const Frame& f) {
        if (!c.hello) {
            if (f.type == FrameType::Hello) {
                // The hello carries the session id and the name with a zero byte between: for
                // "abc\0Ann" zero is 3, giving session "abc" and name "Ann". An empty session id
                // is refused.
                size_t zero = f.bytes.find('\0');
                if (zero == std::string::npos || zero == 0 ||
                    (f.value != kModeServer && f.value != kModeClient && f.value != kModePeer)) {
                    SendError(c, kErrorBadFrame, "hello needs a session id, a name and a mode");
                    c.dead = true;
                    return;
                }
                c.sessionId = f.bytes.substr(0, zero);
                c.name = f.bytes.substr(zero + 1, kMaxNameBytes);
                c.mode = f.value;
                // Drawn while hello is still false, so Find compares the new id only with those of
                // greeted clients.
                c.id = NewId();
                c.hello = true;
                Frame w;
                w.type = FrameType::Welcome;
                w.peer = c.id;
                // Sent before the visibility refresh, so the client knows its own id before it
                // hears of others.
                SendTo(c, w);
                RefreshVisibility();
                return;
            }
            // Control frames pass without a hello, so a controlling connection need not join a
            // session. The range test relies on the control types being consecutive in FrameType.
            if (f.type < FrameType::DropLink || f.type > FrameType::FailSession) {
                SendError(c, kErrorBadFrame, "hello first");
                c.dead = true;
                return;
            }
        }
        switch (f.type) {
        case FrameType::Available:
            c.available = f.value != 0;
            RefreshVisibility();
            break;
        case FrameType::Connect: OnConnect(c, f); break;
        case FrameType::Cancel:
            for (size_t i = 0; i < pending.size(); ++i)
                if (pending[i].from == c.id && pending[i].to == f.peer) {
                    // The server is not told of the cancel; if it answers later, OnAnswer finds no
                    // entry.
                    pending.erase(pending.begin() + long(i));
                    break;
                }
            break;
        case FrameType::Accept: OnAnswer(c, f.peer, true); break;
        case FrameType::Refuse: OnAnswer(c, f.peer, false); break;
        case FrameType::Send: OnSend(c, f); break;
        case FrameType::Rename: OnRename(c, f); break;
        case FrameType::Disconnect:
            // Peer 0 means all links. A peer that is not linked is ignored, which keeps Unlink
            // from reporting a disconnect that did not happen.
            if (f.peer == 0) UnlinkAll(c);
            else if (c.connected.count(f.peer)) Unlink(c, f.peer);
            RefreshVisibility();
            break;
        case FrameType::DropLink:
        case FrameType::RefuseRequests:
        case FrameType::StallRequests:
        case FrameType::FailSession: OnControl(c, f); break;
        // Also catches a second hello, since the first one is handled above and returns.
        default:
            SendError(c, kErrorBadFrame, "a broker frame type sent to the broker");
            c.dead = true;
            break;
        }
    }

    void Expire() {
        int64_t now = NowMs();
        std::vector<Pending> keep;
        for (const Pending& p : pending) {
            // Deadline 0 marks a stalled request and is tested first; otherwise now would always
            // be past it.
            if (p.deadline != 0 && now >= p.deadline) {
                if (Client* from = Find(p.from)) SendFailed(*from, p.to, kErrorTimedOut);
                continue;
            }
            keep.push_back(p);
        }
        pending.swap(keep);
    }

    void Reap() {
        // Searches from the start again after each removal, because telling the others can mark
        // more clients dead.
        for (;;) {
            auto it = clients.begin();
            while (it != clients.end() && !it->second.dead) ++it;
            if (it == clients.end()) return;
            Client& c = it->second;
            if (c.hello) {
                // Runs while c is still in the map, as its id and name go into the frames sent to
                // its peers.
                UnlinkAll(c);
                DropPending(c.id);
                c.hello = false;
            }
            ::close(c.fd);
            clients.erase(it);
            RefreshVisibility();
        }
    }
};

PeerBroker::~PeerBroker() { Stop(); }

bool PeerBroker::Start(const BrokerOptions& options, std::string* error) {
    // Joins an earlier serving thread before m_options is replaced, because its State holds a
    // reference to them.
    Stop();
    m_options = options;
    m_stop = false;
    auto fail = [&](const char* what) {
        // errno is read before the close below, which could change it.
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (m_listen >= 0) ::close(m_listen);
        m_listen = -1;
        return false;
    };
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0) return fail("socket");
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(options.port));
    if (::inet_pton(AF_INET, options.host.c_str(), &addr.sin_addr) != 1) {
        // inet_pton returns 0 for a malformed address without setting errno, so a value is put
        // there for the message.
        errno = EINVAL;
        return fail("address");
    }
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
    if (::listen(m_listen, 16) != 0) return fail("listen");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    // Read back from the socket, so that with port 0 m_port holds the port the system chose.
    m_port = ntohs(addr.sin_port);
    // The pipe exists before the thread starts, since Serve polls its read end from the first
    // round.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) return fail("pipe");
    m_thread = std::thread([this] { Serve(); });
    return true;
}

// Blocks until Serve returns, which takes a Stop from elsewhere or a failed poll.
void PeerBroker::Run() {
    if (m_thread.joinable()) m_thread.join();
}

void PeerBroker::Stop() {
    m_stop = true;
    // The flag is set before the byte is written, so the woken loop sees it. Without the byte,
    // Serve would notice only when poll returns for another reason.
    if (m_wake[1] >= 0) {
        char b = 1;
        (void)!::write(m_wake[1], &b, 1);
    }
    // Joined before the descriptors are closed, because Serve is still polling them until it
    // returns.
    if (m_thread.joinable()) m_thread.join();
    for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        // Reset to -1 so that another Stop, such as the one in the destructor, closes nothing
        // twice.
        fd = -1;
    }
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
}

void PeerBroker::Serve() {
    State state(m_options);
    while (!m_stop) {
        // Rebuilt each round: entry 0 is the listening socket, entry 1 the wake pipe, and clients
        // start at 2. POLLOUT is asked for only while bytes are owed, as poll would otherwise
        // return at once each time.
        std::vector<pollfd> fds;
        fds.push_back({m_listen, POLLIN, 0});
        fds.push_back({m_wake[0], POLLIN, 0});
        for (auto& [fd, c] : state.clients)
            fds.push_back({fd, short(POLLIN | (c.outOffset < c.out.size() ? POLLOUT : 0)), 0});
        // The 20 ms limit lets Expire run when no traffic arrives, so a request can outlive its
        // deadline by about that much.
        int n = ::poll(fds.data(), fds.size(), 20);
        if (n < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            // Every socket is non-blocking: no client can hold the loop up.
            for (int taken = 0; taken < 64; ++taken) {
                int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) break;
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // Clients accepted now are not in fds and are first read in the next round.
                state.clients[fd].fd = fd;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            // Descriptors of clients are closed only in Reap, after this loop, so a number in fds
            // cannot have passed to a newer connection meanwhile.
            auto it = state.clients.find(fds[i].fd);
            if (it == state.clients.end()) continue;
            Client& c = it->second;
            if (fds[i].revents & POLLOUT) State::Flush(c);
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || c.dead) continue;
            char buf[16384];
            ssize_t got = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            // Nothing to read yet is not a failure; a result of 0 below means the other end has
            // closed.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (got <= 0) {
                c.dead = true;
                continue;
            }
            c.reader.Feed(buf, size_t(got));
            Frame f;
            // One read may hold several frames or part of one. Whole frames are handled in order,
            // and the remainder waits in the reader for the next read.
            for (;;) {
                FrameReader::Result r = c.reader.Next(f);
                if (r == FrameReader::Result::NeedMore) break;
                if (r == FrameReader::Result::Error) {
                    state.SendError(c, kErrorBadFrame, c.reader.Error());
                    c.dead = true;
                    break;
                }
                state.Handle(c, f);
                // Frames after the one that ended the client are not handled.
                if (c.dead) break;
            }
        }
        state.Expire();
        // Runs after Expire, so clients whose link failed while being told of a time-out go in the
        // same round.
        state.Reap();
    }
    // On the way out the sockets are just closed: clients get no disconnect frames, and queued
    // bytes are discarded.
    for (auto& [fd, c] : state.clients) ::close(fd);
}

} // namespace platform::peer
