// The HTTP/1.1 client of the online libraries, for one server at a time: it parses http and https
// URLs, connects through the proxy chain (TLS for https, always verified), keeps the connection
// for the next request to the same scheme, host and port, sends one request at a time from Update
// and reports each request's outcome as one event: the response (type 0), an I/O error (type 1,
// "IO error." or "Remote disconnect.") or the time-out 30 s (or the wait set) after sending
// (type 2, "Timeout").
// Single-threaded: everything runs inside the owner's calls and the proxy's events, which the
// proxy raises while Update pumps it.
//
// Beyond the plain protocol: a refused send touches no connection; a connection that failed,
// closed or was closed is connected again by the next send to it; an error or close ends the
// request it hit with one event and leaves nothing pending; a response the parser refuses, or
// one without a status code, is an I/O error naming the reason; plain http never carries
// credentials.
#pragma once

#include "BaseLib/KVXHttpProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KVBaseLib {

class KVXProxy;

class KVXHttpEvent : public KVXEvent {
public:
    explicit KVXHttpEvent(int32_t eventType) : KVXEvent(eventType) {}

    // The lower layer's event behind this one; valid only while this one is dispatched.
    KVXEvent* cause = nullptr;
};

class KVXHttpEventResponseReady : public KVXHttpEvent {
public:
    static constexpr int32_t kType = 0;
    KVXHttpEventResponseReady() : KVXHttpEvent(kType) {}
    KVXHttpEventResponseReady(const KVXHttpEventResponseReady&) = default;

    int32_t responseCode = 0;
    std::string body;
    std::string url;
    // The status-line keys and the header names in lower case.
    HttpStringMap headers;
    std::string message;
};

class KVXHttpEventIoError : public KVXHttpEvent {
public:
    static constexpr int32_t kType = 1;
    KVXHttpEventIoError() : KVXHttpEvent(kType) {}

    // "IO error." or "Remote disconnect."
    std::string message;
    // What went wrong, for the log and the curious.
    std::string reason;
};

class KVXHttpEventRequestTimeout : public KVXHttpEvent {
public:
    static constexpr int32_t kType = 2;
    KVXHttpEventRequestTimeout() : KVXHttpEvent(kType) {}

    std::string message = "Timeout";
};

class KVXHttpComponent : public KVXHttp {
public:
    static constexpr uint64_t kRequestTimeoutMs = 30000;

    // state
    static constexpr int32_t kNoConnection = 0;
    static constexpr int32_t kConnected = 1;
    static constexpr int32_t kAwaitingResponse = 2;
    static constexpr int32_t kResponseComplete = 3;
    static constexpr int32_t kClosedByOwner = 4;
    static constexpr int32_t kDropped = 5;

    KVXHttpComponent() = default;
    ~KVXHttpComponent() override;

    using KVXHttp::SendByGet;
    using KVXHttp::SendByPost;
    // True when the request was accepted (it goes out from a later Update, once connected).
    bool SendByGet(const std::string& url) override;
    bool SendByGet(const std::string& url, const HttpStringMap& parameters) override;
    bool SendByGet(const std::string& url, const HttpStringMap& parameters, const HttpStringMap& headers) override;
    bool SendByPost(const std::string& url, const std::string& body) override;
    bool SendByPost(const std::string& url, const std::string& body, const HttpStringMap& parameters,
                    const HttpStringMap& headers) override;
    void Update() override;
    // Ends the connection and forgets a queued request; the next send connects again.
    void Close() override;

    // How long a sent request waits for its response (kRequestTimeoutMs unless set; at least 1 ms).
    void SetRequestTimeoutMs(uint64_t ms) { requestTimeoutMs = ms ? ms : 1; }
    uint64_t GetRequestTimeoutMs() const { return requestTimeoutMs; }

    int32_t GetState() const { return state; }
    bool IsWaiting() const { return waiting; }
    const std::string& GetHost() const { return host; }
    uint16_t GetPort() const { return port; }
    const std::string& GetUrl() const { return url; }
    const std::string& GetPendingRequest() const { return pendingRequest; }
    KVXProxy* GetProxy() const { return proxy; }

private:
    struct Target {
        bool isHttps = false;
        std::string host;
        uint16_t port = 0;
        std::string path;
    };

    bool Send(bool isPost, const std::string& url, const std::string& body, const HttpStringMap& parameters,
              const HttpStringMap& headers);
    // Splits the URL; false (and the reason logged) when it is refused.
    static bool ParseUrl(const std::string& url, Target& target);
    // Reuses the connection to the target or makes one; false when none could be started.
    bool PrepareConnection(const Target& target);
    void RetireProxy();
    // Ends the request in flight or queued with an I/O error event, dropping the connection.
    void FailRequest(const char* message, KVXEvent* cause, std::string reason);

    void OnConnectSuccess(EventDispatcher& sender, KVXEvent& e);
    void OnDataRecv(EventDispatcher& sender, KVXEvent& e);
    void OnIoError(EventDispatcher& sender, KVXEvent& e);
    void OnDisconnect(EventDispatcher& sender, KVXEvent& e);

    std::string host;
    uint16_t port = 0;
    bool connectionTls = false;
    std::string url;
    KVXProxy* proxy = nullptr;
    bool waiting = false;
    int32_t state = kNoConnection;
    std::string pendingRequest;
    // platform::clock::MonotonicMs when the request went to the proxy.
    uint64_t sentAt = 0;
    uint64_t requestTimeoutMs = kRequestTimeoutMs;
    // The proxy's connection failed, closed or was ended; the next send connects again.
    bool connectionDown = false;
    // Proxies replaced while one of them raised an event, deleted once its Update returned.
    std::vector<KVXProxy*> retired;
    int32_t proxyUpdateDepth = 0;
};

// A new component, owned by the caller.
KVXHttpComponent* CreateHttpComponent();

// True when parameters, headers or body hold a secret (a password, token, nonce, the
// authorization header), which only a TLS connection may carry.
bool CarriesCredentials(const HttpStringMap& parameters, const HttpStringMap& headers, const std::string& body);

}  // namespace KVBaseLib
