/*
 * Plays a lobby server for one client at a time on a background thread. Loop polls the listener
 * and the client, cuts the byte stream into length-prefixed frames and passes them to HandleFrame,
 * which records each one and sends the reply its type maps to. Calls from a test only change state
 * under m_lock (the reply table, the queue of raw bytes, the close request), and Loop picks the
 * last two up at the start of a pass. m_ssl decides whether bytes go through TLS or straight to
 * the socket.
 */
#include "online_support/LobbyTestServer.h"
#include "online_support/ServerSetup.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace online_test {

namespace {

// Big-endian, so the bytes 00 0A read as 10. The cast to uint8_t stops a byte of 0x80 or more from
// being sign-extended into the higher bits. The caller makes sure that at + count lies within
// bytes.
uint32_t ReadBig(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

std::string LobbyTestServer::Int(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string LobbyTestServer::Short(int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string LobbyTestServer::Byte(uint8_t value) { return std::string(1, static_cast<char>(value)); }

std::string LobbyTestServer::Bytes16(const std::string& text) {
    return Short(static_cast<int16_t>(text.size())) + text;
}

// The length counts the two lead bytes, the type and the fields but not itself: type 20 with
// Int(0) has a body of 2 + 4 + 4 = 10 bytes, so 00 0A goes first and the frame takes 12.
std::string LobbyTestServer::Frame(uint32_t type, const std::string& fields) {
    std::string body = std::string("\x01\x02", 2) + Int(static_cast<int32_t>(type)) + fields;
    return Short(static_cast<int16_t>(body.size())) + body;
}

void LobbyTestServer::ResetReplies() {
    std::lock_guard<std::mutex> guard(m_lock);
    const std::string ok = Int(0);
    // Request type → reply type and fields.
    m_replies = {
        {1, {2, Int(1234)}},
        {3, {4, ""}},
        {5, {6, ok}},
        {9, {10, ok}},
        {11, {12, ok + Int(7)}},
        {15, {16, ok + Int(1) + Bytes16("host") + Bytes16("detail") + Byte(1) + Bytes16("p")}},
        {19, {20, ok}},
        {24, {25, ok}},
        {33, {34, ok}},
        {36, {37, ok}},
        {39, {40, ok}},
        {42, {43, ok}},
        {52, {53, ok + Int(0)}},
        {96, {97, ok + Int(0)}},
        {97, {98, ok + Int(0)}},
    };
}

LobbyTestServer::LobbyTestServer(LobbyTestServerOptions options) {
    ResetReplies();
    m_context = ServerTlsContext(options.certFile, options.keyFile);
    m_listen = ListenOnLoopback(8, m_port);
    m_thread = std::thread([this] { Loop(); });
}

LobbyTestServer::~LobbyTestServer() {
    m_stop = true;
    // After the join Loop no longer uses m_client or m_ssl, so the rest needs no lock.
    if (m_thread.joinable()) m_thread.join();
    if (m_client >= 0) CloseConnection(m_client);
    ::close(m_listen);
    if (m_context) SSL_CTX_free(m_context);
}

// Must not take m_lock, since Loop calls it with the lock held when a new connection replaces the
// old one.
void LobbyTestServer::CloseConnection(int fd) {
    if (m_ssl) {
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    ::close(fd);
}

long LobbyTestServer::ReadSome(int fd, char* buffer, size_t size) {
    if (m_ssl) {
        int got = SSL_read(m_ssl, buffer, static_cast<int>(size));
        return got > 0 ? got : 0;
    }
    return static_cast<long>(::recv(fd, buffer, size, 0));
}

std::string LobbyTestServer::Address() const {
    return std::string(m_context ? "tls" : "socket") + "://127.0.0.1:" + std::to_string(m_port);
}

void LobbyTestServer::SetReply(uint32_t requestType, uint32_t replyType, std::string fields) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[requestType] = {replyType, std::move(fields), false};
}

void LobbyTestServer::SetSilent(uint32_t requestType) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[requestType].silent = true;
}

// Loop takes the queue over in its next pass and drops it when no client is connected, so wait for
// Accepted() to rise before calling this.
void LobbyTestServer::Inject(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_injected.push_back(bytes);
}

void LobbyTestServer::CloseClient() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_closeRequested = true;
}

std::vector<LobbyTestServer::Message> LobbyTestServer::Received() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

bool LobbyTestServer::WaitForMessages(size_t count, int timeoutMs) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Received().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void LobbyTestServer::SendAll(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t sent = m_ssl ? SSL_write(m_ssl, bytes.data() + at, static_cast<int>(bytes.size() - at))
                             : ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return;
        at += static_cast<size_t>(sent);
    }
}

// A body shorter than 6 bytes is still recorded, as type 0 without fields. Bytes 0 and 1 are
// skipped unchecked, so 01 02 00 00 00 13 gives type 19 and empty fields.
void LobbyTestServer::HandleFrame(int fd, const std::string& body) {
    Message message;
    if (body.size() >= 6) {
        message.type = ReadBig(body, 2, 4);
        message.fields = body.substr(6);
    }
    Reply reply;
    bool answer = false;
    {
        // The reply is copied out so that the send runs without the lock and a slow client cannot
        // block the test's calls. Recording comes first, so a client that has its answer finds its
        // request in Received().
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.push_back(message);
        auto found = m_replies.find(message.type);
        if (found != m_replies.end() && !found->second.silent) {
            reply = found->second;
            answer = true;
        }
    }
    if (answer) SendAll(fd, Frame(reply.type, reply.fields));
}

void LobbyTestServer::Loop() {
    std::string input;
    while (!m_stop) {
        std::vector<std::string> injected;
        bool close = false;
        int client;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            injected.swap(m_injected);
            close = m_closeRequested;
            m_closeRequested = false;
            client = m_client;
        }
        if (client >= 0) {
            // Queued bytes go out before a requested close, so Inject followed by CloseClient
            // still delivers them.
            for (const auto& bytes : injected) SendAll(client, bytes);
            if (close) {
                CloseConnection(client);
                std::lock_guard<std::mutex> guard(m_lock);
                m_client = client = -1;
                input.clear();
            }
        }
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {client, POLLIN, 0}};
        // Bytes already decrypted sit in the TLS layer, where poll cannot see them, so the pass
        // then goes straight to reading.
        bool buffered = m_ssl && SSL_pending(m_ssl) > 0;
        // The 2 ms timeout bounds how long a stop, an injection or a close request waits on an
        // idle connection.
        int rc = buffered ? 1 : ::poll(fds, client >= 0 ? 2 : 1, 2);
        if (buffered) fds[1].revents = POLLIN;
        if (rc <= 0) continue;
        if (fds[0].revents & POLLIN) {
            int accepted = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (m_client >= 0) CloseConnection(m_client);
                    m_client = -1;
                }
                input.clear();
                // The handshake outside the lock: the client's side moves only while the test
                // thread updates it.
                SSL* ssl = nullptr;
                if (m_context) {
                    ssl = SSL_new(m_context);
                    SSL_set_fd(ssl, accepted);
                    if (SSL_accept(ssl) != 1) {
                        SSL_free(ssl);
                        ::close(accepted);
                        continue;
                    }
                }
                std::lock_guard<std::mutex> guard(m_lock);
                m_ssl = ssl;
                m_client = accepted;
                // Raised after m_client is set, so a test that sees the new count can inject at
                // once.
                ++m_accepted;
            }
            // client and fds[1] still describe the connection from before the accept, so this pass
            // cannot go on to read.
            continue;
        }
        if (client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char block[4096];
            long got = ReadSome(client, block, sizeof block);
            if (got <= 0) {
                CloseConnection(client);
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_client == client) m_client = -1;
                input.clear();
                continue;
            }
            input.append(block, static_cast<size_t>(got));
            // One read can hold part of a frame or several. An 8-byte frame starts with 00 06:
            // after 5 bytes the loop waits for more, while 10 bytes yield the frame and leave 2
            // for the next.
            while (input.size() >= 2) {
                size_t length = ReadBig(input, 0, 2);
                if (input.size() < 2 + length) break;
                std::string body = input.substr(2, length);
                input.erase(0, 2 + length);
                HandleFrame(client, body);
            }
        }
    }
}

}  // namespace online_test
