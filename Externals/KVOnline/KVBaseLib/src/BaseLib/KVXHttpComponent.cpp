/*
 * Drives one HTTP request at a time through a state variable. A send call validates the URL and
 * request parts, readies a proxy connection and queues the built text. Update then pumps the
 * proxy, whose events move the state on, and afterwards checks the time-out, hands over the queued
 * request or delivers the finished response. The handlers and Update share state, waiting,
 * pendingRequest and connectionDown, and these are settled before an event is dispatched, so a
 * listener may send again from inside it.
 */
#include "BaseLib/KVXHttpComponent.h"

#include "BaseLib/KVXPorting.h"
#include "BaseLib/KVXProxy.h"
#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"
#include "platform/clock/Clock.h"

#include <cctype>

namespace KVBaseLib {

namespace {


bool SameText(const std::string& a, const std::string& b) { return KV_API_STRCASECMP(a.c_str(), b.c_str()) == 0; }

// Header names match in any case, and a name that counts as a secret parameter counts as a secret
// header too.
bool IsHeaderSecret(const std::string& name) {
    return SameText(name, "authorization") || SameText(name, "proxy-authorization") || SameText(name, "cookie") ||
           IsSecretParameterName(name);
}

// A port in decimal, 1 to 65535.
bool ReadPort(const std::string& text, uint16_t& port) {
    // Five digits at most keep the value at 99999 or less, so the sum below cannot overflow.
    // "00080" is read as 80, while "000080" is refused for its length.
    if (text.empty() || text.size() > 5) return false;
    uint32_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    // Refuses 0 and 65536 to 99999. The caller's port is written only on success, so a refused
    // text leaves it as it was.
    if (value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool CarriesCredentials(const HttpStringMap& parameters, const HttpStringMap& headers, const std::string& body) {
    for (const auto& entry : parameters)
        if (IsSecretParameterName(entry.first)) return true;
    for (const auto& entry : headers)
        if (IsHeaderSecret(entry.first)) return true;
    // The body counts as secret when redaction would change it, so this test and the log's
    // redaction follow the same rules.
    return !body.empty() && RedactRequestText(body) != body;
}

KVXHttpComponent* CreateHttpComponent() { return new KVXHttpComponent(); }

KVXHttpComponent::~KVXHttpComponent() {
    delete proxy;
    proxy = nullptr;
    for (KVXProxy* old : retired) delete old;
    retired.clear();
}

bool KVXHttpComponent::SendByGet(const std::string& u) { return SendByGet(u, HttpStringMap(), HttpStringMap()); }

bool KVXHttpComponent::SendByGet(const std::string& u, const HttpStringMap& parameters) {
    return SendByGet(u, parameters, HttpStringMap());
}

bool KVXHttpComponent::SendByGet(const std::string& u, const HttpStringMap& parameters, const HttpStringMap& headers) {
    return Send(false, u, std::string(), parameters, headers);
}

bool KVXHttpComponent::SendByPost(const std::string& u, const std::string& body) {
    return SendByPost(u, body, HttpStringMap(), HttpStringMap());
}

bool KVXHttpComponent::SendByPost(const std::string& u, const std::string& body, const HttpStringMap& parameters,
                                  const HttpStringMap& headers) {
    return Send(true, u, body, parameters, headers);
}

bool KVXHttpComponent::ParseUrl(const std::string& u, Target& target) {
    const std::string shown = RedactRequestText(u);
    std::vector<std::string> parts = SplitString(u, "/", "", -1);
    if (parts.size() < 3 || !parts[1].empty()) {
        KV_LOG(kError, "Parse URL failed:url:%s", shown.c_str());
        return false;
    }
    if (SameText(parts[0], "https:")) {
        target.isHttps = true;
    } else if (SameText(parts[0], "http:")) {
        target.isHttps = false;
    } else {
        KV_LOG(kError, "Only support http/https: url:%s", shown.c_str());
        return false;
    }
    std::vector<std::string> authority = SplitString(parts[2], ":", "", -1);
    // One colon at most is accepted, so an IPv6 literal such as "[::1]" is refused.
    bool valid = !authority.empty() && authority.size() <= 2 && !authority[0].empty();
    // The scheme's default stands unless the URL names a port, which ReadPort then writes over it.
    target.port = target.isHttps ? 443 : 80;
    if (valid && authority.size() == 2) valid = ReadPort(authority[1], target.port);
    if (valid) {
        for (char c : authority[0]) {
            // Without the unsigned cast, bytes above 0x7F would be negative where char is signed
            // and fail the test below. Blanks and control characters are refused, which keeps line
            // breaks out of the host, and '@' rules out the user:password@host form.
            unsigned char b = static_cast<unsigned char>(c);
            if (b <= 0x20 || b == 0x7F || c == '@') valid = false;
        }
    }
    if (!valid) {
        KV_LOG(kError, "Parse domain and port failed:url:%s", shown.c_str());
        return false;
    }
    target.host = authority[0];
    target.path.clear();
    // Each piece gets its slash back. A URL that ends after the host leaves the path empty.
    for (size_t i = 3; i < parts.size(); ++i) {
        target.path += '/';
        target.path += parts[i];
    }
    return true;
}

// A listener may start a send to another server while the old proxy's Update is still on the call
// stack. Deleting that proxy then would pull the object from under its own running method, so it
// is disconnected and parked until Update has returned.
void KVXHttpComponent::RetireProxy() {
    if (!proxy) return;
    if (proxyUpdateDepth > 0) {
        proxy->EndConnect();
        retired.push_back(proxy);
    } else {
        delete proxy;
    }
    proxy = nullptr;
}

bool KVXHttpComponent::PrepareConnection(const Target& target) {
    // Scheme, host and port must all match, so a TLS request cannot reuse a plain connection. A
    // connection still being set up also counts as usable: the request waits in the queue for
    // OnConnectSuccess.
    if (proxy && SameText(target.host, host) && target.port == port && target.isHttps == connectionTls) {
        if (!connectionDown) return true;
        // The kept connection is gone: connect it again.
        state = kNoConnection;
        connectionDown = proxy->BeginConnect() == 0;
        return !connectionDown;
    }
    host = target.host;
    port = target.port;
    connectionTls = target.isHttps;
    RetireProxy();
    state = kNoConnection;
    proxy = CreateProxy(host.c_str(), port, g_proxySetting, target.isHttps ? 1 : 0);
    if (!proxy) return false;
    // The listeners are attached before BeginConnect so that no event of the new connection is
    // missed.
    proxy->AddMemberListener(KVXProxyEvent::kConnected, this, &KVXHttpComponent::OnConnectSuccess);
    proxy->AddMemberListener(KVXProxyEvent::kDataReceived, this, &KVXHttpComponent::OnDataRecv);
    proxy->AddMemberListener(KVXProxyEvent::kConnectFailed, this, &KVXHttpComponent::OnIoError);
    proxy->AddMemberListener(KVXProxyEvent::kVerificationFailed, this, &KVXHttpComponent::OnIoError);
    proxy->AddMemberListener(KVXProxyEvent::kDisconnected, this, &KVXHttpComponent::OnDisconnect);
    connectionDown = proxy->BeginConnect() == 0;
    return !connectionDown;
}

bool KVXHttpComponent::Send(bool isPost, const std::string& u, const std::string& body,
                            const HttpStringMap& parameters, const HttpStringMap& headers) {
    // Refused before anything is touched: the request in flight keeps its connection.
    if (state == kAwaitingResponse) {
        KV_LOG(kError, "Waiting response.");
        return false;
    }
    Target target;
    if (!ParseUrl(u, target)) return false;
    // Checked before PrepareConnection, so a request with, say, a token parameter to an http URL
    // is refused without opening a connection.
    if (!target.isHttps && CarriesCredentials(parameters, headers, body)) {
        KV_LOG(kError, "Credentials only over https: url:%s", RedactRequestText(u).c_str());
        return false;
    }
    std::string refused = CheckRequestParts(target.host, parameters, headers);
    if (!refused.empty()) {
        KV_LOG(kError, "Refused request: %s", refused.c_str());
        return false;
    }
    if (!PrepareConnection(target)) return false;
    url = u;
    ResetResponse();
    // Must follow PrepareConnection, which sets host and port. On a reused connection the host
    // keeps the spelling it was first given.
    pendingRequest = BuildRequest(isPost, host, port, target.path, parameters, headers, body);
    return true;
}

// Clears everything before dispatching, so a request sent by the listener is not wiped afterwards.
// The reason is taken by value because ResetResponse runs before it is used and could otherwise
// change a text taken from the parser.
void KVXHttpComponent::FailRequest(const char* message, KVXEvent* cause, std::string reason) {
    pendingRequest.clear();
    waiting = false;
    state = kNoConnection;
    connectionDown = true;
    ResetResponse();
    if (proxy) proxy->EndConnect();
    KV_LOG(kError, "%s %s: url:%s", message, reason.c_str(), RedactRequestText(url).c_str());
    KVXHttpEventIoError e;
    e.message = message;
    e.reason = reason;
    e.cause = cause;
    Dispatch(e);
}

void KVXHttpComponent::Update() {
    if (proxy) {
        // A depth rather than a flag, because a listener may call Update again. Only the outermost
        // call frees the retired proxies.
        ++proxyUpdateDepth;
        KVXProxy* pumped = proxy;
        pumped->Update();
        --proxyUpdateDepth;
        if (proxyUpdateDepth == 0) {
            for (KVXProxy* old : retired) delete old;
            retired.clear();
        }
    }
    if (waiting) {
        // Counted from the hand-over to the proxy, so time spent connecting is not included. With
        // the default of 30000, the request fails at 30001 ms. The pump above runs first, so a
        // response completed in this same call still wins.
        if (platform::clock::ElapsedMsSince(sentAt) > requestTimeoutMs) {
            connectionClose = false;
            state = kDropped;
            // The connection is given up, so a late answer cannot be taken for the next request's
            // response. With no proxy left, connectionDown is cleared and the next send creates a
            // new one.
            RetireProxy();
            connectionDown = false;
            waiting = false;
            pendingRequest.clear();
            ResetResponse();
            KVXHttpEventRequestTimeout e;
            Dispatch(e);
        }
        return;
    }
    if (state == kConnected && !pendingRequest.empty() && proxy) {
        // Both are set before BeginSend, so a failure raised inside it would count against this
        // request. The text stays in pendingRequest until the outcome is known; leaving kConnected
        // is what prevents a second sending.
        waiting = true;
        state = kAwaitingResponse;
        proxy->BeginSend(reinterpret_cast<const uint8_t*>(pendingRequest.data()),
                         static_cast<uint32_t>(pendingRequest.size()));
        sentAt = platform::clock::MonotonicMs();
        return;
    }
    if (state != kResponseComplete) return;
    const std::string code = GetHeader("response_code");
    // Exactly three digits are accepted: "200" passes, "20" and "2x0" do not. The conversion below
    // therefore sees digits only.
    bool validCode = code.size() == 3;
    for (char c : code) validCode = validCode && std::isdigit(static_cast<unsigned char>(c));
    if (!validCode) {
        FailRequest("IO error.", nullptr,
                    code.empty() ? "response without a status code" : "malformed status code");
        return;
    }
    waiting = false;
    // The event holds its own copies, since ResetResponse runs before the dispatch. Dispatching
    // comes last so that the listener finds the state ready for its next send.
    KVXHttpEventResponseReady e;
    e.responseCode = KV_API_ATOI(code.c_str());
    e.url = url;
    e.body = buffer;
    e.headers = headers;
    if (connectionClose || connectionDown) {
        if (proxy) proxy->EndConnect();
        state = kDropped;
        connectionDown = true;
        // A request queued after the response came needs the connection back.
        if (!pendingRequest.empty() && proxy) {
            state = kNoConnection;
            connectionDown = proxy->BeginConnect() == 0;
        }
    } else {
        state = kConnected;
    }
    ResetResponse();
    Dispatch(e);
}

// Drops a request without dispatching an event for it. The fields are cleared before EndConnect,
// so a disconnect event raised by it would find no request to fail. The proxy object is kept for a
// later send to the same target.
void KVXHttpComponent::Close() {
    state = kClosedByOwner;
    waiting = false;
    connectionDown = true;
    pendingRequest.clear();
    ResetResponse();
    if (proxy) proxy->EndConnect();
}

void KVXHttpComponent::OnConnectSuccess(EventDispatcher&, KVXEvent&) {
    state = kConnected;
    connectionDown = false;
    KV_LOG(kTrace, "%s", "");
}

void KVXHttpComponent::OnDataRecv(EventDispatcher&, KVXEvent& e) {
    auto& data = static_cast<KVXProxyEventReceiveData&>(e);
    if (state != kAwaitingResponse) {
        // Nothing is awaited (or the response is already complete): not part of any response.
        KV_LOG(kTrace, "%d bytes without a request", data.GetDataLength());
        return;
    }
    if (Log::IsEnabled(kTrace) && data.GetData())
        KV_LOG(kTrace, "%s", RedactRequestText(reinterpret_cast<const char*>(data.GetData())).c_str());
    bool complete = ParseResponse(data.GetData(), data.GetDataLength());
    // Tested before completeness, so a response the parser refused is never delivered.
    if (HasParseError()) {
        FailRequest("IO error.", &e, GetParseError());
        return;
    }
    if (complete) {
        // Delivery is left to Update, after the pump has returned. Clearing waiting stops the
        // time-out and lets Update reach the delivery step.
        state = kResponseComplete;
        pendingRequest.clear();
        waiting = false;
    }
}

void KVXHttpComponent::OnIoError(EventDispatcher&, KVXEvent& e) {
    auto& failure = static_cast<KVXProxyEvent&>(e);
    connectionDown = true;
    if (!waiting && pendingRequest.empty()) {
        // No request is hit: a response already complete is still delivered.
        if (state != kResponseComplete) state = kNoConnection;
        return;
    }
    std::string reason = e.type == KVXProxyEvent::kVerificationFailed ? "proxy verification failed"
                                                                        : "connection failed or broke";
    // A zero code adds nothing; code 104, for example, gives "connection failed or broke (error
    // 104)".
    if (failure.errorCode != 0) reason += " (error " + std::to_string(failure.errorCode) + ")";
    FailRequest("IO error.", &e, reason);
}

// A close can be the regular end of a response, a failure or harmless. With a response already
// complete or nothing queued, only connectionDown changes, and Update still delivers what is
// complete.
void KVXHttpComponent::OnDisconnect(EventDispatcher&, KVXEvent& e) {
    connectionDown = true;
    if (state == kAwaitingResponse && parseState == 1 && !hasLength) {
        // The close ends a response without a length.
        FinishBodyAtClose();
        if (HasParseError()) {
            FailRequest("IO error.", &e, GetParseError());
            return;
        }
        state = kResponseComplete;
        waiting = false;
        pendingRequest.clear();
        return;
    }
    // Reached with a request queued or unanswered, including a response cut off before its
    // announced length.
    if (waiting || !pendingRequest.empty()) FailRequest("Remote disconnect.", &e, "the server closed the connection");
}

}  // namespace KVBaseLib
