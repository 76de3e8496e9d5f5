#include "OnlineLib/APIBase.h"

#include "BaseLib/KVXPorting.h"
#include "BaseLib/Log.h"
#include "platform/clock/Clock.h"

namespace KVonlineLib {

using namespace KVBaseLib;

namespace {

int64_t Now() { return static_cast<int64_t>(platform::clock::MonotonicMs()); }
}  // namespace

APIBaseEvent& APIBaseEvent::operator=(const APIBaseEvent& other) {
    if (this != &other) {
        opCode = other.opCode;
        status = other.status;
        message = other.message;
        response = other.response;
    }
    return *this;
}

APIBase::APIBase() : lastActivity(Now()) {}

APIBase::~APIBase() {
    delete httpClient;
    httpClient = nullptr;
    KVXEvent* queued = nullptr;
    while (events.Dequeue(queued, 0) == 0) delete queued;
}

bool APIBase::Dispatch(KVXEvent& e) {
    events.Enqueue(e.Clone());
    return true;
}

bool APIBase::Initialize(const AuthorizeParam&, int32_t keepAliveSeconds) {
    keepAlive = keepAliveSeconds;
    return true;
}

void APIBase::SetState(int32_t newState) {
    state = newState;
    lastActivity = Now();
}

uint32_t APIBase::SecondsSinceActivity() const {
    return static_cast<uint32_t>(platform::clock::ElapsedMsSince(static_cast<uint64_t>(lastActivity)) / 1000);
}

void APIBase::SetHostPort(const std::string& hostName, uint16_t portNumber) {
    hostPort = hostName;
    if (portNumber != 80) hostPort += ":" + std::to_string(portNumber);
}

std::string APIBase::MakeClientId(const AuthorizeParam& param) {
    return std::to_string(param.client_id_number1) + ":" + std::to_string(param.client_id_number2) + ":" +
           param.client_id_text1 + ":" + param.client_id_text2;
}

HttpStringMap APIBase::RequestHeaders(const HttpStringMap& headers) const {
    HttpStringMap sent = headers;
    if (keepAlive != -1) return sent;
    for (const auto& entry : sent)
        if (KV_API_STRCASECMP(entry.first.c_str(), "Connection") == 0) return sent;
    sent["Connection"] = "Keep-Alive";
    return sent;
}

void APIBase::PrepareHttp() {
    if (httpClient) return;
    httpClient = CreateHttpComponent();
    if (!httpClient) return;
    httpClient->AddMemberListener(KVXHttpEventResponseReady::kType, this, &APIBase::OnResponseReady);
    httpClient->AddMemberListener(KVXHttpEventIoError::kType, this, &APIBase::OnIoError);
    httpClient->AddMemberListener(KVXHttpEventRequestTimeout::kType, this, &APIBase::OnRequestTimeout);
}

bool APIBase::PostRequest(APIBaseEvent::OpCode op, const std::string& url, const std::string& body,
                          const HttpStringMap& parameters, const HttpStringMap& headers) {
    if (!IsIdle()) return false;
    PrepareHttp();
    if (!httpClient) return false;
    opCode = op;
    HttpStringMap sent = RequestHeaders(headers);
    SetState(Waiting);
    return httpClient->SendByPost(url, body, parameters, sent);
}

bool APIBase::GetRequest(APIBaseEvent::OpCode op, const std::string& url, const HttpStringMap& parameters,
                         const HttpStringMap& headers) {
    if (!IsIdle()) return false;
    PrepareHttp();
    if (!httpClient) return false;
    opCode = op;
    HttpStringMap sent = RequestHeaders(headers);
    SetState(Waiting);
    return httpClient->SendByGet(url, parameters, sent);
}

bool APIBase::GetRequest(APIBaseEvent::OpCode op, const std::string& url, const HttpStringMap& parameters) {
    return GetRequest(op, url, parameters, HttpStringMap());
}

bool APIBase::GetRequest(APIBaseEvent::OpCode op, const std::string& url) {
    return GetRequest(op, url, HttpStringMap(), HttpStringMap());
}

void APIBase::RaiseEvent(int32_t type, int32_t status, const std::string& message, const std::string& response) {
    APIBaseEvent e(type);
    e.SetOpCode(opCode);
    e.SetStatus(status);
    e.SetMessage(message);
    e.SetResponse(response);
    Dispatch(e);
}

void APIBase::OnResponseReady(EventDispatcher&, KVXEvent& e) {
    SetState(Idle);
    auto& reply = static_cast<KVXHttpEventResponseReady&>(e);
    if (reply.responseCode == 200) {
        KVXHttpEventResponseReady copy(reply);
        OnResponseSuccess(copy);
        return;
    }
    auto reason = reply.headers.find("response_msg");
    RaiseEvent(APIBaseEvent::kHttpFailure, reply.responseCode,
               reason != reply.headers.end() ? reason->second : reply.message, reply.body);
}

void APIBase::OnIoError(EventDispatcher&, KVXEvent& e) {
    auto& failure = static_cast<KVXHttpEventIoError&>(e);
    if (httpClient) httpClient->Close();
    SetState(Idle);
    KV_LOG(kError, "%s %s", failure.message.c_str(), failure.reason.c_str());
    RaiseEvent(APIBaseEvent::kIoError, 3, "", "");
}

void APIBase::OnRequestTimeout(EventDispatcher&, KVXEvent&) {
    if (httpClient) httpClient->Close();
    SetState(Idle);
    KV_LOG(kError, "%s", "Timeout");
    RaiseEvent(APIBaseEvent::kTimeout, 2, "", "");
}

bool APIBase::Update() {
    if (httpClient) {
        httpClient->Update();
        if (state == Idle && keepAlive != -1 && SecondsSinceActivity() > static_cast<uint32_t>(keepAlive)) {
            KV_LOG(kNotice, "IDLE Timeout(%ds), Closing HTTP", keepAlive);
            delete httpClient;
            httpClient = nullptr;
        }
    }
    if (state == Waiting && SecondsSinceActivity() > kRequestTimeoutSeconds) {
        KV_LOG(kNotice, "Request Timeout(%ds), Closing HTTP", static_cast<int>(kRequestTimeoutSeconds));
        delete httpClient;
        httpClient = nullptr;
        SetState(Idle);
        RaiseEvent(APIBaseEvent::kTimeout, 2, "Request timeout", "");
    }
    KVXEvent* next = nullptr;
    if (events.Dequeue(next, 0) != 0) return true;
    bool delivered = EventDispatcher::Dispatch(*next);
    delete next;
    return delivered;
}

}  // namespace KVonlineLib
