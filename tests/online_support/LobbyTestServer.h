// A lobby server on 127.0.0.1 for the lobby client's tests. It reads 16-bit length frames, keeps
// every message it gets, and answers each with the reply type the lobby protocol gives for it
// (hello 1 → 2, login 5 → 6, create 11 → 12, join 15 → 16, leave 19 → 20, lists 52 → 53,
// 96 → 97, 97 → 98, and so on), a result 0 and the fields set for it. Tests replace replies,
// silence request types, inject raw bytes (notifications, framing faults) and close the client.
// Its encoding is its own: it does not use the client's packet classes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace online_test {

// With a certificate and key, the server runs TLS on every connection.
struct LobbyTestServerOptions {
    std::string certFile;
    std::string keyFile;
};

class LobbyTestServer {
public:
    struct Message {
        uint32_t type = 0;
        // The bytes after the message type.
        std::string fields;
    };
    struct Reply {
        uint32_t type = 0;
        // The bytes after the message type (the result first, where the reply has one).
        std::string fields;
        bool silent = false;
    };

    explicit LobbyTestServer(LobbyTestServerOptions options = {});
    ~LobbyTestServer();
    LobbyTestServer(const LobbyTestServer&) = delete;
    LobbyTestServer& operator=(const LobbyTestServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "socket://127.0.0.1:<port>" ("tls://" with TLS).
    std::string Address() const;

    void SetReply(uint32_t requestType, uint32_t replyType, std::string fields);
    // The default answers again.
    void ResetReplies();
    // The request type gets no answer.
    void SetSilent(uint32_t requestType);
    // Raw bytes to the client connected last.
    void Inject(const std::string& bytes);
    // Closes the client connected last.
    void CloseClient();

    std::vector<Message> Received() const;
    // Waits (real time, generously) until count messages have arrived.
    bool WaitForMessages(size_t count, int timeoutMs = 20000) const;
    size_t Accepted() const { return m_accepted.load(); }

    // Encoders.
    static std::string Int(int32_t value);
    static std::string Short(int16_t value);
    static std::string Byte(uint8_t value);
    static std::string Bytes16(const std::string& text);
    // Length, 1, 2, type, fields.
    static std::string Frame(uint32_t type, const std::string& fields);

private:
    void Loop();
    void HandleFrame(int fd, const std::string& body);
    void SendAll(int fd, const std::string& bytes);
    void CloseConnection(int fd);
    // Reads what is there (TLS or plain); 0 on close or error.
    long ReadSome(int fd, char* buffer, size_t size);

    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_accepted{0};
    mutable std::mutex m_lock;
    int m_client = -1;
    std::string m_pending;
    std::vector<std::string> m_injected;
    bool m_closeRequested = false;
    std::map<uint32_t, Reply> m_replies;
    std::vector<Message> m_received;
    std::thread m_thread;
};

}  // namespace online_test
