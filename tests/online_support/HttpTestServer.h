// An HTTP/1.1 server on 127.0.0.1 for the HTTP client's tests, plain or with TLS. It parses every
// request with Boost.Beast (independently of the client's own code), records it, and answers from
// a script of replies: connection n uses script n (the last script for later ones), and the k-th
// request of a connection gets the script's k-th reply. Requests past the script are recorded and
// left unanswered. A request Beast refuses is recorded with Beast's error up to its empty line and
// answered like any other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace online_test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A response with its "Content-Length".
std::string HttpResponseText(int code, const std::string& reason, const std::string& body,
                             const HeaderList& headers = {});
// A response in chunked transfer coding, one chunk per piece, then the zero-size chunk.
std::string ChunkedResponseText(int code, const std::string& reason, const std::vector<std::string>& chunks,
                                const HeaderList& headers = {});

struct HttpReply {
    // The bytes in one write.
    static HttpReply Whole(std::string bytes) { return HttpReply(std::move(bytes)); }
    // The bytes cut at the given offsets, the pieces 10 ms apart.
    static HttpReply Split(std::string bytes, std::vector<size_t> cuts) {
        HttpReply r(std::move(bytes));
        r.cuts = std::move(cuts);
        return r;
    }
    // One byte per write, msPerByte apart.
    static HttpReply Slowly(std::string bytes, int msPerByte) {
        HttpReply r(std::move(bytes));
        r.msPerByte = msPerByte;
        return r;
    }
    static HttpReply Bytewise(std::string bytes) { return Slowly(std::move(bytes), 1); }
    // No answer; the connection stays open until the peer closes it or the server stops.
    static HttpReply Never() {
        HttpReply r({});
        r.never = true;
        return r;
    }
    // A reset instead of an answer.
    static HttpReply Reset() { return HttpReply({}).ThenReset(); }

    // After the bytes: close the connection (the end of a response without length, or a cut one).
    HttpReply& ThenClose() {
        closeAfter = true;
        return *this;
    }
    HttpReply& ThenReset() {
        resetAfter = true;
        return *this;
    }

    std::string bytes;
    std::vector<size_t> cuts;
    int msPerByte = 0;
    bool never = false;
    bool closeAfter = false;
    bool resetAfter = false;

private:
    explicit HttpReply(std::string b) : bytes(std::move(b)) {}
};
using HttpScript = std::vector<HttpReply>;

struct RecordedRequest {
    size_t connection = 0;
    std::string method;
    std::string target;
    unsigned version = 0;
    HeaderList fields;
    std::string body;
    // The request's bytes as they came.
    std::string raw;
    // Beast's message when it refused the request; empty when it parsed.
    std::string parseError;

    // The first field of that name (any case); empty when none.
    std::string Field(const std::string& name) const;
    size_t FieldCount(const std::string& name) const;
};

struct HttpTestServerOptions {
    bool tls = false;
    std::string certFile;
    std::string keyFile;
    // When set, every request is answered with what it returns (on the connection's thread, so it
    // may wait) instead of from the scripts.
    std::function<HttpReply(const RecordedRequest&)> responder;
};

class HttpTestServer {
public:
    explicit HttpTestServer(std::vector<HttpScript> scripts, HttpTestServerOptions options = {});
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    uint16_t Port() const { return port; }
    size_t Accepted() const;
    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;
    // True once connection n has been closed by the peer or the script.
    bool Closed(size_t connection) const;

private:
    struct Connection;
    void AcceptLoop();
    void Serve(Connection* c, const HttpScript& script);
    // Reads the next request into out; false when the connection ended first.
    bool ReadRequest(Connection* c, std::string& pending, RecordedRequest& out);
    bool ReadMore(Connection* c, std::string& pending);
    bool SendAll(Connection* c, const char* data, size_t length);
    bool Answer(Connection* c, const HttpReply& reply);
    void SleepUnlessStopping(int ms);

    HttpTestServerOptions options;
    std::vector<HttpScript> scripts;
    int listenFd = -1;
    uint16_t port = 0;
    SSL_CTX* context = nullptr;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<RecordedRequest> requests;
    std::vector<std::thread> threads;
    std::thread acceptThread;
};

}  // namespace online_test
