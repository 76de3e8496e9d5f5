/*
 * Runs a scripted HTTP server on blocking sockets, with one thread accepting and one thread per
 * connection reading requests and writing replies. Serve loops over ReadRequest, which pulls bytes
 * through ReadMore, and hands a scripted or computed reply to Answer, which writes through
 * SendAll; a false from ReadRequest or Answer ends the loop. The mutex guards the connection list
 * and the recorded requests, which tests read through the getters, while waiting loops poll the
 * atomic stop flag. Both lists only grow until destruction, so indexes keep their meaning.
 */
#include "online_support/HttpTestServer.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace online_test {

namespace http = boost::beast::http;

// Held through a unique_ptr, so its address stays put while the vector of connections grows and a
// serving thread can keep a raw pointer to it.
struct HttpTestServer::Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    size_t index = 0;
    bool closed = false;
};

namespace {

constexpr int kPollMs = 20;

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter for bytes from 0x80 up, because tolower is undefined for a negative char.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string HeaderLines(const HeaderList& headers) {
    std::string out;
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    return out;
}

}  // namespace

std::string HttpResponseText(int code, const std::string& reason, const std::string& body, const HeaderList& headers) {
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + HeaderLines(headers) + "\r\n" + body;
}

std::string ChunkedResponseText(int code, const std::string& reason, const std::vector<std::string>& chunks,
                                const HeaderList& headers) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nTransfer-Encoding: chunked\r\n" +
                      HeaderLines(headers) + "\r\n";
    for (const std::string& chunk : chunks) {
        std::string size;
        // Builds the hexadecimal size from its last digit: 26 gives 'a' (26 % 16 = 10), then '1'
        // in front, so "1a". The size.empty() test makes an empty piece yield "0", which a reader
        // takes for the last chunk.
        for (size_t n = chunk.size(); n > 0 || size.empty(); n /= 16) size.insert(size.begin(), kHex[n % 16]);
        out += size + "\r\n" + chunk + "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string RecordedRequest::Field(const std::string& name) const {
    for (const auto& [n, v] : fields)
        if (SameName(n, name)) return v;
    return {};
}

size_t RecordedRequest::FieldCount(const std::string& name) const {
    size_t count = 0;
    for (const auto& field : fields) count += SameName(field.first, name) ? 1 : 0;
    return count;
}

// The destructor does not run when a constructor throws, so the failing branches release what was
// set up before them.
HttpTestServer::HttpTestServer(std::vector<HttpScript> s, HttpTestServerOptions o)
    : options(std::move(o)), scripts(std::move(s)) {
    // AcceptLoop indexes with scripts.size() - 1, which would wrap around on an empty list.
    if (scripts.empty()) scripts.push_back({});
    if (options.tls) {
        context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_file(context, options.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            if (context) SSL_CTX_free(context);
            throw std::runtime_error("HTTP test server: cannot load the certificate");
        }
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int reuse = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listenFd, 64) != 0) {
        ::close(listenFd);
        if (context) SSL_CTX_free(context);
        throw std::runtime_error("HTTP test server: cannot listen");
    }
    // The address was bound with port 0, which lets the system pick a free port; getsockname
    // fetches the choice.
    socklen_t size = sizeof(address);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    // Started last, because the loop uses the socket, the context and the scripts at once.
    acceptThread = std::thread([this] { AcceptLoop(); });
}

// The order matters: once the accept thread is joined, no connection or thread can be added.
// Shutting the sockets down then ends reads and writes still blocked in connection threads, and
// only after joining those are the SSL objects, descriptors and context released.
HttpTestServer::~HttpTestServer() {
    stopping.store(true);
    if (acceptThread.joinable()) acceptThread.join();
    {
        // Released before the joins, since Serve takes the same lock on its way out.
        std::lock_guard<std::mutex> guard(lock);
        for (auto& c : connections)
            if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    }
    for (std::thread& t : threads) t.join();
    for (auto& c : connections) {
        if (c->ssl) SSL_free(c->ssl);
        if (c->fd >= 0) ::close(c->fd);
    }
    ::close(listenFd);
    if (context) SSL_CTX_free(context);
}

size_t HttpTestServer::Accepted() const {
    std::lock_guard<std::mutex> guard(lock);
    return connections.size();
}

std::vector<RecordedRequest> HttpTestServer::Requests() const {
    std::lock_guard<std::mutex> guard(lock);
    return requests;
}

size_t HttpTestServer::RequestCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return requests.size();
}

bool HttpTestServer::Closed(size_t n) const {
    std::lock_guard<std::mutex> guard(lock);
    return n < connections.size() && connections[n]->closed;
}

// Sleeps in slices of at most 5 ms, so a stop cuts a long pause short.
void HttpTestServer::SleepUnlessStopping(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
}

void HttpTestServer::AcceptLoop() {
    while (!stopping.load()) {
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> guard(lock);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->index = connections.size();
        // Clamped to the last script: with two scripts, connections 0, 1, 2 and 3 use scripts 0,
        // 1, 1 and 1. The reference stays valid because the scripts do not change after
        // construction.
        const HttpScript& script = scripts[std::min(connections.size(), scripts.size() - 1)];
        Connection* raw = c.get();
        connections.push_back(std::move(c));
        threads.emplace_back([this, raw, &script] { Serve(raw, script); });
    }
}

bool HttpTestServer::ReadMore(Connection* c, std::string& pending) {
    char buffer[65536];
    for (;;) {
        if (stopping.load()) return false;
        // Decrypted bytes already held by the SSL object do not show up in poll, so waiting on the
        // socket could stall on data that has arrived.
        if (!(c->ssl && SSL_pending(c->ssl) > 0)) {
            pollfd p{c->fd, POLLIN, 0};
            int rc = ::poll(&p, 1, kPollMs);
            if (rc == 0 || (rc < 0 && errno == EINTR)) continue;
            if (rc < 0) return false;
        }
        int got = c->ssl ? SSL_read(c->ssl, buffer, sizeof buffer)
                         : static_cast<int>(::recv(c->fd, buffer, sizeof buffer, 0));
        if (got <= 0) return false;
        pending.append(buffer, static_cast<size_t>(got));
        return true;
    }
}

// Keeps the bytes in pending until the request is complete, so raw is exactly what came. Bytes
// beyond it, such as a pipelined second request, stay for the next call.
bool HttpTestServer::ReadRequest(Connection* c, std::string& pending, RecordedRequest& out) {
    http::request_parser<http::string_body> parser;
    // Without eager mode the parser stops after the header instead of going on into the body in
    // the same put.
    parser.eager(true);
    parser.header_limit(1u << 20);
    parser.body_limit(std::uint64_t(1) << 28);
    size_t used = 0;
    out.connection = c->index;
    for (;;) {
        if (used < pending.size()) {
            boost::system::error_code error;
            used += parser.put(boost::asio::buffer(pending.data() + used, pending.size() - used), error);
            if (!error && parser.is_done()) break;
            // need_more is no refusal: the parser wants the unconsumed bytes again with more
            // behind them, so they stay in pending until ReadMore has added some.
            if (error && error != http::error::need_more) {
                // Take the request up to its empty line, so the next one can follow.
                out.parseError = error.message();
                size_t end;
                while ((end = pending.find("\r\n\r\n")) == std::string::npos)
                    if (!ReadMore(c, pending)) return false;
                out.raw = pending.substr(0, end + 4);
                pending.erase(0, end + 4);
                return true;
            }
            // Offers the rest of pending before reading again, since it may already complete the
            // request and the peer may send nothing more.
            if (!error) continue;
        }
        if (!ReadMore(c, pending)) return false;
    }
    const auto& request = parser.get();
    out.method = std::string(request.method_string());
    out.target = std::string(request.target());
    out.version = request.version();
    for (const auto& field : request) out.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    out.body = request.body();
    out.raw = pending.substr(0, used);
    pending.erase(0, used);
    return true;
}

// Loops because a write may take only part of the data. MSG_NOSIGNAL turns a plain write to a
// closed peer into an error instead of a SIGPIPE.
bool HttpTestServer::SendAll(Connection* c, const char* data, size_t length) {
    while (length > 0) {
        int sent = c->ssl ? SSL_write(c->ssl, data, static_cast<int>(length))
                          : static_cast<int>(::send(c->fd, data, length, MSG_NOSIGNAL));
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Sends the bytes first, then applies at most one ending, in the order never, reset, close.
// Returns whether the connection can take another request.
bool HttpTestServer::Answer(Connection* c, const HttpReply& reply) {
    const std::string& bytes = reply.bytes;
    bool open = true;
    if (reply.msPerByte > 0) {
        for (size_t i = 0; i < bytes.size() && open && !stopping.load(); ++i) {
            open = SendAll(c, bytes.data() + i, 1);
            SleepUnlessStopping(reply.msPerByte);
        }
    } else if (!reply.cuts.empty()) {
        size_t from = 0;
        std::vector<size_t> cuts = reply.cuts;
        cuts.push_back(bytes.size());
        // Ten bytes with cuts 3 and 7 go out as 0-2, 3-6 and 7-9. Cuts past the end are clamped,
        // and one not beyond the bytes already passed writes nothing.
        for (size_t cut : cuts) {
            cut = std::min(cut, bytes.size());
            if (cut > from && open) open = SendAll(c, bytes.data() + from, cut - from);
            from = std::max(from, cut);
            SleepUnlessStopping(10);
        }
    } else if (!bytes.empty()) {
        open = SendAll(c, bytes.data(), bytes.size());
    }
    if (reply.never) {
        // Wait for the peer's close (or the stop), taking what it sends.
        std::string ignored;
        while (ReadMore(c, ignored)) ignored.clear();
        return false;
    }
    if (reply.resetAfter) {
        // Lingering with a zero timeout makes close send a reset rather than an orderly end.
        linger l{1, 0};
        ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        std::lock_guard<std::mutex> guard(lock);
        ::close(c->fd);
        // Keeps Serve and the destructor off a number the system may already have given to another
        // socket.
        c->fd = -1;
        return false;
    }
    if (reply.closeAfter) {
        if (c->ssl) SSL_shutdown(c->ssl);
        ::shutdown(c->fd, SHUT_RDWR);
        return false;
    }
    return open;
}

void HttpTestServer::Serve(Connection* c, const HttpScript& script) {
    bool open = true;
    if (options.tls) {
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, c->fd);
        {
            std::lock_guard<std::mutex> guard(lock);
            c->ssl = ssl;
        }
        // The handshake runs here rather than in AcceptLoop, so a slow peer holds up only its own
        // connection.
        open = SSL_accept(ssl) == 1;
    }
    std::string pending;
    size_t answered = 0;
    while (open && !stopping.load()) {
        RecordedRequest request;
        if (!ReadRequest(c, pending, request)) break;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Recorded before the reply goes out, so a client that has its answer finds the
            // request in the list.
            requests.push_back(request);
        }
        // Called without the lock, so the responder may use the server's getters.
        if (options.responder) {
            open = Answer(c, options.responder(request));
        } else if (answered < script.size()) {
            open = Answer(c, script[answered++]);
        }
    }
    ERR_clear_error();
    std::lock_guard<std::mutex> guard(lock);
    // The peer sees the end of a connection the server stops serving.
    if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    c->closed = true;
}

}  // namespace online_test
