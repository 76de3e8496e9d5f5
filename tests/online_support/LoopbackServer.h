// Servers on 127.0.0.1 with an ephemeral port for the online libraries' tests. Each accepted
// connection runs a script of steps (send, send in pieces, send one byte at a time, wait, read,
// close, reset, stay silent, stall the TLS handshake); connection n runs script n, the last one
// for every later connection. With TLS the server does the handshake first, with the given
// certificate. A server can also never accept, with its backlog full, so connects hang.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace online_test {

struct ServerStep {
    enum class Kind { Send, SendSplit, SendBytewise, Delay, Read, Close, Reset, StaySilent, StallHandshake, AckEvery };

    // Sends the bytes in one write.
    static ServerStep Send(std::string bytes) { return {Kind::Send, std::move(bytes), 0, 0}; }
    // Sends the bytes in the given number of writes, 10 ms apart.
    static ServerStep SendSplit(std::string bytes, size_t pieces) {
        return {Kind::SendSplit, std::move(bytes), pieces, 10};
    }
    // Sends the bytes one write per byte, 1 ms apart.
    static ServerStep SendBytewise(std::string bytes) { return {Kind::SendBytewise, std::move(bytes), 0, 1}; }
    static ServerStep Delay(int ms) { return {Kind::Delay, {}, 0, ms}; }
    // Reads exactly count bytes (kept in Received()).
    static ServerStep Read(size_t count) { return {Kind::Read, {}, count, 0}; }
    // Closes the connection (after a TLS close notification).
    static ServerStep Close() { return {Kind::Close, {}, 0, 0}; }
    // Closes with a reset.
    static ServerStep Reset() { return {Kind::Reset, {}, 0, 0}; }
    // Keeps the connection open and does nothing more until the server stops.
    static ServerStep StaySilent() { return {Kind::StaySilent, {}, 0, 0}; }
    // As the first step of a TLS server: never answers the handshake.
    static ServerStep StallHandshake() { return {Kind::StallHandshake, {}, 0, 0}; }
    // Until the peer closes: reads blocks of count bytes (not kept) and answers each with one
    // byte.
    static ServerStep AckEvery(size_t count) { return {Kind::AckEvery, {}, count, 0}; }

    Kind kind;
    std::string data;
    size_t count;
    int ms;
};
using ConnectionScript = std::vector<ServerStep>;

struct LoopbackServerOptions {
    bool tls = false;
    std::string certFile;
    std::string keyFile;
    // Listens with a full backlog and never accepts.
    bool neverAccept = false;
    // When not 0, the receive buffer of every accepted connection (so that a peer that does not
    // read fills it soon).
    int receiveBufferBytes = 0;
    // When not 0, the newest TLS version the server speaks (TLS1_2_VERSION, say).
    int maxTlsVersion = 0;
};

class LoopbackServer {
public:
    // A script that ends without closing keeps reading (what arrives is kept) until the peer
    // closes or the server stops.
    explicit LoopbackServer(std::vector<ConnectionScript> scripts, LoopbackServerOptions options = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return port; }
    // Connections accepted so far.
    size_t Accepted() const;
    // What connection n has read so far.
    std::string Received(size_t connection) const;
    // True once connection n has finished its script and closed.
    bool Finished(size_t connection) const;
    // The server name (SNI) connection n sent in its TLS handshake; empty when none.
    std::string ServerName(size_t connection) const;
    // The TLS version and cipher suite connection n agreed on ("TLSv1.3 TLS_AES_128_GCM_SHA256");
    // empty before its handshake and without TLS.
    std::string Protocol(size_t connection) const;

private:
    struct Connection;
    void AcceptLoop();
    void Serve(Connection* c, const ConnectionScript& script);
    bool SendAll(Connection* c, const char* data, size_t length);
    // Reads up to wanted bytes into out (and, with keep, into the connection's record).
    bool ReadSome(Connection* c, size_t wanted, std::string* out, bool keep = true);

    LoopbackServerOptions options;
    std::vector<ConnectionScript> scripts;
    int listenFd = -1;
    uint16_t port = 0;
    SSL_CTX* context = nullptr;
    std::vector<int> fillers;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<std::thread> threads;
    std::thread acceptThread;
};

// Calls the condition until it holds, sleeping a millisecond between calls, for at most the given
// real time (generous: the machine may be loaded). True when it held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

}  // namespace online_test
