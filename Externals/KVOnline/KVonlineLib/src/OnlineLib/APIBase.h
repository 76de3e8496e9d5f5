// The base of every online-service client: it owns the service's HTTP client, sends one request
// at a time tagged with an op code, turns every outcome into an APIBaseEvent, queues the events
// and hands them to the game's listeners one per Update, outside the HTTP client's callbacks. It
// drops the HTTP connection after keepAlive idle seconds and abandons a request that waited more
// than 30 s.
#pragma once

#include "BaseLib/EventDispatcher.h"
#include "BaseLib/KVXHttpComponent.h"
#include "BaseLib/ThreadSafeBlockQueue.h"

#include <cstdint>
#include <string>

namespace KVonlineLib {

using KVBaseLib::HttpStringMap;

class APIBaseEvent : public KVBaseLib::KVXEvent {
public:
    enum OpCode : int32_t {
        OP_NONE = -1,
        OP_GET_CONFIG = 0,
        OP_MESSAGE_READY = 1,
        OP_AUTH_READY = 2,
        OP_LOCATE = 3,
        OP_EQUIPMENT_REGISTRATION = 4,
        OP_SND_MSG_2_USER = 5,
        OP_RCV_MSG = 6,
        OP_DEL_MSG = 7,
        OP_SND_MSG_2_ENDPOINT = 8,
        OP_AUTHORIZE = 19,
        OP_CHECK_ACCOUNT_EXISTS = 20,
        OP_ADD_CREDENTIALS = 21,
        OP_PENDING_ADD_CREDENTIALS = 22,
        OP_ADD_PERMISSION = 23,
        OP_PENDING_ADD_PERMISSION = 24,
        OP_AUTHENTICATE = 25,
        OP_ENCRYPT_TOKEN = 26,
        OP_VERIFY_TOKEN = 27,
        OP_CREATE_ACCOUNT = 28,
        OP_PENDING_CHANGE_CREDENTIAL = 29,
        OP_CHANGE_CREDENTIAL = 30,
        OP_RETRIEVE_PASSWORD = 31,
    };

    // type: 0 success or a readiness notice, 1 HTTP failure, 2 time-out, 3 I/O error.
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kHttpFailure = 1;
    static constexpr int32_t kTimeout = 2;
    static constexpr int32_t kIoError = 3;

    explicit APIBaseEvent(int32_t eventType) : KVXEvent(eventType) {}
    APIBaseEvent(const APIBaseEvent& other) = default;
    // Copies the four values; the type stays.
    APIBaseEvent& operator=(const APIBaseEvent& other);
    KVBaseLib::KVXEvent* Clone() const override { return new APIBaseEvent(*this); }

    OpCode GetOpCode() const { return opCode; }
    void SetOpCode(OpCode op) { opCode = op; }
    int32_t GetStatus() const { return status; }
    // 200 is stored as 0.
    void SetStatus(int32_t value) { status = value == 200 ? 0 : value; }
    void SetMessage(const std::string& text) { message = text; }
    void SetResponse(const std::string& text) { response = text; }

    OpCode opCode = OP_NONE;
    // 0 on success, else the HTTP status, 2 for a time-out, 3 for an I/O error.
    int32_t status = 0;
    std::string message;
    std::string response;
};

// The credentials a service's Initialize takes; the four numbers and texts make the client id.
struct AuthorizeParam {
    int32_t client_id_number1 = 0;
    int32_t client_id_number2 = 0;
    std::string client_id_text1;
    std::string client_id_text2;
    std::string grant_type;
    std::string username;
    std::string password;
    std::string credential_type;

    // The four credential texts are all set (the client-id parts are not looked at).
    bool isInit() const {
        return !grant_type.empty() && !username.empty() && !password.empty() && !credential_type.empty();
    }
};

class APIBase : public KVBaseLib::EventDispatcher {
public:
    enum State : int32_t { Uninitialized = 0, Initializing = 1, Idle = 2, Waiting = 3 };

    static constexpr int32_t kDefaultKeepAliveSeconds = 8;
    static constexpr uint32_t kRequestTimeoutSeconds = 30;

    APIBase();
    ~APIBase() override;

    // Queues a copy of the event for a later Update; always true.
    bool Dispatch(KVBaseLib::KVXEvent& e) override;
    // The pump, once per frame: runs the HTTP client, the idle and request time-outs, then
    // delivers at most one queued event. True when none waited, else whether a listener took it.
    virtual bool Update();
    // Stores the keep-alive seconds (-1: never drop, and ask the server to keep the connection).
    virtual bool Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds);
    // Every 200 reply; the service decodes the body by opCode and raises its events.
    virtual bool OnResponseSuccess(KVBaseLib::KVXHttpEventResponseReady& reply) = 0;
    virtual bool IsIdle() { return state == Idle; }
    virtual void OnResponseReady(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);

    // One request; false when not Idle (nothing happens) or when the HTTP client refuses it (the
    // request then stays Waiting until the request time-out ends it).
    bool PostRequest(APIBaseEvent::OpCode op, const std::string& url, const std::string& body,
                     const HttpStringMap& parameters, const HttpStringMap& headers);
    bool GetRequest(APIBaseEvent::OpCode op, const std::string& url, const HttpStringMap& parameters,
                    const HttpStringMap& headers);
    bool GetRequest(APIBaseEvent::OpCode op, const std::string& url, const HttpStringMap& parameters);
    bool GetRequest(APIBaseEvent::OpCode op, const std::string& url);

    // The host, and ":port" unless the port is 80.
    void SetHostPort(const std::string& hostName, uint16_t portNumber);
    void SetState(int32_t newState);
    // "n1:n2:text1:text2", whatever the texts' length.
    static std::string MakeClientId(const AuthorizeParam& param);

    int32_t GetState() const { return state; }
    APIBaseEvent::OpCode GetOpCode() const { return opCode; }
    const std::string& GetHostPort() const { return hostPort; }
    int32_t GetKeepAlive() const { return keepAlive; }
    KVBaseLib::KVXHttpComponent* GetHttpClient() const { return httpClient; }

    void OnIoError(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void OnRequestTimeout(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);

protected:
    // Makes the HTTP client when there is none.
    void PrepareHttp();
    // The headers with "Connection: Keep-Alive" added when the connection is never dropped.
    HttpStringMap RequestHeaders(const HttpStringMap& headers) const;
    // Whole seconds since lastActivity.
    uint32_t SecondsSinceActivity() const;
    void RaiseEvent(int32_t type, int32_t status, const std::string& message, const std::string& response);

    int32_t state = Uninitialized;
    // platform::clock::MonotonicMs of the last state change.
    int64_t lastActivity = 0;
    KVBaseLib::EventQueue events;
    KVBaseLib::KVXHttpComponent* httpClient = nullptr;
    std::string scope;
    std::string serviceName;
    APIBaseEvent::OpCode opCode = APIBaseEvent::OP_NONE;
    std::string hostPort;
    int32_t keepAlive = kDefaultKeepAliveSeconds;
};

}  // namespace KVonlineLib
