/*
 * Runs scripted connections for tests of online clients. The constructor opens the listener and
 * starts AcceptLoop, which gives each connection a Connection record and a thread of its own;
 * Serve does the TLS handshake if asked for, then carries out the script step by step. The lock
 * guards the records, which the accessors read while Serve is still filling them in. Waits for
 * incoming data are split into short polls that check the stopping flag, and the destructor shuts
 * the sockets down to wake what is still blocked, so that the threads can be joined.
 */
#include "online_support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace online_test {

// Held by unique_ptr, so the pointer a serving thread uses stays valid while the vector grows.
// Records stay until the destructor, which also closes fd and frees ssl; only a Reset closes fd
// earlier and leaves -1.
struct LoopbackServer::Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string received;
    std::string serverName;
    std::string protocol;
    bool finished = false;
};

namespace {

constexpr int kPollMs = 20;
// A TLS connection reads what the socket holds in one read, up to four whole records of data
// with their headers and tags (the plain server reads up to 64 KiB at a time); record by record
// each would cost a read of its header and one of its body.
constexpr int kTlsReadAheadBytes = 4 * (16384 + 512);

// True also on a hangup or an error, which the read or accept that follows then reports. A stop is
// noticed within about kPollMs, and an interrupted poll is repeated.
bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
    while (!stopping.load()) {
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, kPollMs);
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
    }
    return false;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

LoopbackServer::LoopbackServer(std::vector<ConnectionScript> s, LoopbackServerOptions o)
    : options(std::move(o)), scripts(std::move(s)) {
    // The TLS layer writes to the socket without MSG_NOSIGNAL (an alert to a peer that has
    // closed, say): the broken pipe must fail the write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // AcceptLoop indexes with scripts.size() - 1, which needs at least one script; an empty one
    // just reads until the peer closes.
    if (scripts.empty()) scripts.push_back({});
    if (options.tls) {
        context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_file(context, options.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            // The destructor does not run when a constructor throws, so both throws here free by
            // hand what is open so far.
            if (context) SSL_CTX_free(context);
            throw std::runtime_error("loopback server: cannot load the certificate");
        }
        if (options.maxTlsVersion != 0) SSL_CTX_set_max_proto_version(context, options.maxTlsVersion);
        SSL_CTX_set_read_ahead(context, 1);
        SSL_CTX_set_default_read_buffer_len(context, kTlsReadAheadBytes);
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int reuse = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    // Set before listening, so that accepted connections take it and their window follows it.
    if (options.receiveBufferBytes > 0) {
        ::setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &options.receiveBufferBytes, sizeof(options.receiveBufferBytes));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd, options.neverAccept ? 0 : 64) != 0) {
        ::close(listenFd);
        if (context) SSL_CTX_free(context);
        throw std::runtime_error("loopback server: cannot listen");
    }
    // Port 0 let the kernel choose, so the real port is read back; the fillers below connect to
    // this address too.
    socklen_t size = sizeof(address);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);

    if (options.neverAccept) {
        // Fill the accept queue: further connection requests are dropped and a connect hangs.
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, as a connect to the full queue would otherwise hang this constructor.
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            fillers.push_back(fd);
        }
        return;
    }
    acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stopping.store(true);
    // The accept thread goes first, so that connections and threads no longer grow.
    if (acceptThread.joinable()) acceptThread.join();
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& c : connections) {
            // Wakes threads blocked in a handshake, read or write. It is only a shutdown, since a
            // close would free the descriptor number while those threads still use it.
            if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
        }
    }
    for (std::thread& t : threads) t.join();
    for (auto& c : connections) {
        if (c->ssl) SSL_free(c->ssl);
        if (c->fd >= 0) ::close(c->fd);
    }
    for (int fd : fillers) ::close(fd);
    ::close(listenFd);
    if (context) SSL_CTX_free(context);
}

size_t LoopbackServer::Accepted() const {
    std::lock_guard<std::mutex> guard(lock);
    return connections.size();
}

std::string LoopbackServer::Received(size_t n) const {
    std::lock_guard<std::mutex> guard(lock);
    return n < connections.size() ? connections[n]->received : std::string();
}

std::string LoopbackServer::ServerName(size_t n) const {
    std::lock_guard<std::mutex> guard(lock);
    return n < connections.size() ? connections[n]->serverName : std::string();
}

std::string LoopbackServer::Protocol(size_t n) const {
    std::lock_guard<std::mutex> guard(lock);
    return n < connections.size() ? connections[n]->protocol : std::string();
}

bool LoopbackServer::Finished(size_t n) const {
    std::lock_guard<std::mutex> guard(lock);
    return n < connections.size() && connections[n]->finished;
}

void LoopbackServer::AcceptLoop() {
    while (WaitReadable(listenFd, stopping)) {
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> guard(lock);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        // The size before the push is this connection's index: with 2 scripts, connection 0 takes
        // script 0, and connections 1 and 5 both take script 1. The reference stays valid because
        // scripts does not change after construction.
        const ConnectionScript& script = scripts[std::min(connections.size(), scripts.size() - 1)];
        Connection* raw = c.get();
        connections.push_back(std::move(c));
        threads.emplace_back([this, raw, &script] { Serve(raw, script); });
    }
}

bool LoopbackServer::SendAll(Connection* c, const char* data, size_t length) {
    while (length > 0) {
        int sent = c->ssl ? SSL_write(c->ssl, data, static_cast<int>(length))
                          : static_cast<int>(::send(c->fd, data, length, MSG_NOSIGNAL));
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// May deliver less than wanted; false means a stop, a close or an error, which ends the script.
bool LoopbackServer::ReadSome(Connection* c, size_t wanted, std::string* out, bool keep) {
    char buffer[65536];
    // Records read ahead lie in the TLS layer, where a poll of the socket does not see them.
    if (!(c->ssl && SSL_has_pending(c->ssl) == 1) && !WaitReadable(c->fd, stopping)) return false;
    size_t n = std::min(wanted, sizeof(buffer));
    int got = c->ssl ? SSL_read(c->ssl, buffer, static_cast<int>(n)) : static_cast<int>(::recv(c->fd, buffer, n, 0));
    if (got <= 0) return false;
    out->append(buffer, static_cast<size_t>(got));
    if (keep) {
        std::lock_guard<std::mutex> guard(lock);
        c->received.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

void LoopbackServer::Serve(Connection* c, const ConnectionScript& script) {
    auto holdUntilStop = [this] {
        while (!stopping.load()) SleepMs(kPollMs);
    };
    size_t first = 0;
    if (options.tls) {
        if (!script.empty() && script[0].kind == ServerStep::Kind::StallHandshake) {
            holdUntilStop();
            return;
        }
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, c->fd);
        {
            std::lock_guard<std::mutex> guard(lock);
            c->ssl = ssl;
        }
        // Runs without the lock, so accessors and the destructor's shutdown can get in while the
        // peer is slow.
        if (SSL_accept(ssl) != 1) {
            ERR_clear_error();
            std::lock_guard<std::mutex> guard(lock);
            c->finished = true;
            return;
        }
        std::lock_guard<std::mutex> guard(lock);
        if (const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) c->serverName = name;
        c->protocol = std::string(SSL_get_version(ssl)) + " " + SSL_get_cipher_name(ssl);
    }
    bool open = true;
    for (size_t i = first; i < script.size() && open && !stopping.load(); ++i) {
        const ServerStep& step = script[i];
        switch (step.kind) {
        case ServerStep::Kind::Send:
            open = SendAll(c, step.data.data(), step.data.size());
            break;
        case ServerStep::Kind::SendSplit: {
            size_t pieces = std::max<size_t>(1, step.count);
            // Rounded up: 10 bytes in 4 pieces give a size of 3 and writes of 3, 3, 3 and 1. The
            // rounding can also give fewer writes than asked, as 10 bytes in 6 pieces go out as
            // five writes of 2.
            size_t size = (step.data.size() + pieces - 1) / pieces;
            for (size_t at = 0; at < step.data.size() && open; at += size) {
                open = SendAll(c, step.data.data() + at, std::min(size, step.data.size() - at));
                SleepMs(step.ms);
            }
            break;
        }
        case ServerStep::Kind::SendBytewise:
            for (size_t at = 0; at < step.data.size() && open; ++at) {
                open = SendAll(c, step.data.data() + at, 1);
                SleepMs(step.ms);
            }
            break;
        case ServerStep::Kind::Delay:
            SleepMs(step.ms);
            break;
        case ServerStep::Kind::Read: {
            // Asks only for what is still due, so bytes past count are left for the next step.
            std::string got;
            while (got.size() < step.count && open) open = ReadSome(c, step.count - got.size(), &got);
            break;
        }
        case ServerStep::Kind::AckEvery: {
            size_t blockRead = 0;
            std::string piece;
            // A read does not cross the end of a block. With count 1000, reads of 600 and 400
            // bytes make one block and one answer; an unfinished last block gets none. open is
            // false when this ends, so steps after it do not run.
            while (open) {
                piece.clear();
                open = ReadSome(c, step.count - blockRead, &piece, false);
                blockRead += piece.size();
                if (open && blockRead == step.count) {
                    blockRead = 0;
                    open = SendAll(c, "k", 1);
                }
            }
            break;
        }
        case ServerStep::Kind::Close:
            if (c->ssl) SSL_shutdown(c->ssl);
            ::shutdown(c->fd, SHUT_RDWR);
            open = false;
            break;
        case ServerStep::Kind::Reset: {
            // Linger with a zero timeout makes close send a reset instead of an orderly end.
            linger l{1, 0};
            ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
            std::lock_guard<std::mutex> guard(lock);
            ::close(c->fd);
            // Keeps the destructor from touching a number the system may have handed out again.
            c->fd = -1;
            open = false;
            break;
        }
        case ServerStep::Kind::StaySilent:
        case ServerStep::Kind::StallHandshake:
            holdUntilStop();
            open = false;
            break;
        }
    }
    // Keep what else arrives until the peer closes.
    std::string rest;
    while (open && ReadSome(c, 65536, &rest)) rest.clear();
    ERR_clear_error();
    std::lock_guard<std::mutex> guard(lock);
    // Reached when the script is done, a step has failed or the server stops; a stalled handshake
    // returns earlier and leaves this false.
    c->finished = true;
}

// Tests the condition before the deadline, so it is called at least once even with a timeout of 0.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace online_test
