#include "OnlineLib/Pellin.h"

#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"
#include "OnlineLib/ServiceText.h"
#include "OnlineLib/Strovel.h"
#include "OnlineLib/Tavon.h"

namespace KVonlineLib {

using namespace KVBaseLib;

namespace {

// Inserted in the order given; a key already present is kept.
void Put(HttpStringMap& p, const std::string& key, const std::string& value) { p.emplace(key, value); }
}  // namespace

Pellin* Pellin::Create() { return new PellinComponent(); }

PellinComponent::PellinComponent() {
    scope = "message";
    serviceName = "message";
}

PellinComponent::~PellinComponent() {
    delete locator;
    locator = nullptr;
    delete auth;
    auth = nullptr;
}

bool PellinComponent::Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds) {
    if (!param.isInit()) return false;
    authParam = param;
    delete locator;
    locator = new StrovelComponent();
    for (int32_t type = 0; type <= 3; ++type) locator->AddMemberListener(type, this, &PellinComponent::HandleResponse);
    delete auth;
    auth = new TavonComponent();
    for (int32_t type = 0; type <= 3; ++type) auth->AddMemberListener(type, this, &PellinComponent::HandleResponse);
    // A configuration without a locator makes the authentication refuse at once; the failure
    // is reported like any other set-up failure.
    bool started = auth->Initialize(param, APIBase::kDefaultKeepAliveSeconds);
    SetState(Initializing);
    APIBase::Initialize(param, keepAliveSeconds);
    if (!started) {
        SetState(Uninitialized);
        APIBaseEvent failure(APIBaseEvent::kHttpFailure);
        failure.SetOpCode(APIBaseEvent::OP_LOCATE);
        failure.SetStatus(1);
        Dispatch(failure);
    }
    return true;
}

bool PellinComponent::Update() {
    bool delivered = true;
    if (locator) delivered = locator->Update() && delivered;
    if (auth) delivered = auth->Update() && delivered;
    if (!delivered) return false;
    return APIBase::Update();
}

void PellinComponent::HandleResponse(EventDispatcher&, KVXEvent& e) {
    auto& event = static_cast<APIBaseEvent&>(e);
    if (event.type != APIBaseEvent::kSuccess) {
        SetState(Uninitialized);
        Dispatch(e);
        return;
    }
    switch (event.opCode) {
    case APIBaseEvent::OP_AUTH_READY:
        SetState(Idle);
        auth->SendAuthorize(authParam, scope, std::string(), std::string());
        break;
    case APIBaseEvent::OP_AUTHORIZE:
        accessToken = auth->GetAccessToken();
        SetState(Idle);
        locator->Sendlocate(serviceName);
        // The token itself stays out of the log.
        KV_LOG(kNotice, "GetAccessToken: (%zu characters)", accessToken.size());
        break;
    case APIBaseEvent::OP_LOCATE: {
        SetHostPort(locator->GetHost(), locator->GetPort());
        SetState(Idle);
        KV_LOG(kNotice, "GetHostPort: [%s]", hostPort.c_str());
        APIBaseEvent ready(APIBaseEvent::kSuccess);
        ready.SetOpCode(APIBaseEvent::OP_MESSAGE_READY);
        Dispatch(ready);
        break;
    }
    default: break;
    }
}

void PellinComponent::AddMessageParams(const Message& message, const std::string& transport, HttpStringMap& p) {
    Put(p, "from", message.from);
    Put(p, "body", message.body);
    Put(p, "reply_to", message.replyTo);
    Put(p, "attachment", message.attachment);
    if (transport == "c2dn") {
        Put(p, "X_" + message.c2dm.key, message.c2dm.value);
    } else if (transport == "apns") {
        Put(p, "X_sound", message.apns.sound);
        Put(p, "X_launch_button", message.apns.launchButton);
        Put(p, "X_template", message.apns.templateName);
        Put(p, "X_template_args", message.apns.templateArgs);
        Put(p, "X_badge", message.apns.badge);
    }
}

bool PellinComponent::Send(const char* operation, APIBaseEvent::OpCode op, bool get, const std::string& path,
                           const HttpStringMap& parameters) {
    const std::string url = "https://" + hostPort + path;
    if (Log::IsEnabled(kTrace))
        Log::WriteFormat(__FILE__, operation, __LINE__, kTrace, "%s", RedactRequestText(url).c_str());
    return get ? GetRequest(op, url, parameters) : PostRequest(op, url, std::string(), parameters, {});
}

bool PellinComponent::SendEquipmentRegistration(const std::string& transport, const std::string& endpoint,
                                                const std::string& locale) {
    HttpStringMap p;
    Put(p, "locale", locale);
    Put(p, "access_token", accessToken);
    return Send("SendEquipmentRegistration", APIBaseEvent::OP_EQUIPMENT_REGISTRATION, false,
                "/transports/" + PathSegment(transport) + "/endpoints/" + PathSegment(endpoint), p);
}

bool PellinComponent::SendSndMsg2User(const Message& message, const std::string& transport,
                                      const std::string& username, const std::string& credentialType,
                                      const std::string& replaceLabel, const std::string& delay,
                                      const std::string& payload) {
    HttpStringMap p;
    AddMessageParams(message, transport, p);
    Put(p, "access_token", accessToken);
    Put(p, "replace_label", replaceLabel);
    Put(p, "delay", delay);
    Put(p, "payload", payload);
    return Send("SendSndMsg2User", APIBaseEvent::OP_SND_MSG_2_USER, false,
                "/messages/" + PathSegment(transport) + "/" + PathSegment(credentialType) + ":" +
                    PathSegment(username),
                p);
}

bool PellinComponent::SendRcvMsg(const std::string& transport, bool deleteAfterReading) {
    HttpStringMap p;
    Put(p, "access_token", accessToken);
    if (deleteAfterReading) Put(p, "delete", "true");
    return Send("SendRcvMsg", APIBaseEvent::OP_RCV_MSG, true, "/messages/" + PathSegment(transport) + "/me", p);
}

bool PellinComponent::SendDelMsg(const std::string& transport, const std::string& messageId) {
    HttpStringMap p;
    Put(p, "access_token", accessToken);
    return Send("SendDelMsg", APIBaseEvent::OP_DEL_MSG, false,
                "/messages/" + PathSegment(transport) + "/me/" + PathSegment(messageId), p);
}

bool PellinComponent::SendSndMsg2Endpoint(const Message& message, const std::string& transport,
                                          const std::string& endpoint, const std::string& payload) {
    HttpStringMap p;
    AddMessageParams(message, transport, p);
    Put(p, "access_token", accessToken);
    Put(p, "payload", payload);
    Put(p, "client_id", MakeClientId(authParam));
    return Send("SendSndMsg2Endpoint", APIBaseEvent::OP_SND_MSG_2_ENDPOINT, false,
                "/messages/" + PathSegment(transport) + "/endpoints/" + PathSegment(endpoint), p);
}

bool PellinComponent::ReadMessages(const std::string& body, std::vector<PellinRetrieveMessagesEvent::Message>& out) {
    Json::Value root;
    if (!ReadJson(body, root)) return false;
    if (!root.isArray()) return true;
    for (const Json::Value& element : root) {
        if (!element.isObject()) continue;
        Json::Value rest = element;
        PellinRetrieveMessagesEvent::Message m;
        struct Field {
            const char* key;
            std::string* into;
        };
        const Field fields[] = {{"id", &m.id},
                                {"created", &m.created},
                                {"to_deliver_on", &m.toDeliverOn},
                                {"to", &m.to},
                                {"from", &m.from},
                                {"body", &m.body},
                                {"reply_to", &m.replyTo},
                                {"attachment", &m.attachment},
                                {"replace_label", &m.replaceLabel},
                                {"payload", &m.payload}};
        for (const Field& f : fields) {
            if (!rest.isMember(f.key)) continue;
            const Json::Value& value = rest[f.key];
            if (!value.isNull()) JsonValueText(value, *f.into);
            rest.removeMember(f.key);
        }
        for (const std::string& name : rest.getMemberNames()) {
            const Json::Value& value = rest[name];
            std::string text;
            if (value.isNull() || !JsonValueText(value, text)) continue;
            m.extras[name] = text;
        }
        out.push_back(std::move(m));
    }
    return true;
}

bool PellinComponent::OnResponseSuccess(KVXHttpEventResponseReady& reply) {
    lastResponse = reply.body;
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "%s", RedactRequestText(lastResponse).c_str());
    switch (opCode) {
    case APIBaseEvent::OP_EQUIPMENT_REGISTRATION:
    case APIBaseEvent::OP_SND_MSG_2_USER:
    case APIBaseEvent::OP_DEL_MSG:
    case APIBaseEvent::OP_SND_MSG_2_ENDPOINT: RaiseEvent(APIBaseEvent::kSuccess, 0, std::string(), lastResponse); break;
    case APIBaseEvent::OP_RCV_MSG: {
        PellinRetrieveMessagesEvent e(APIBaseEvent::kSuccess);
        e.SetResponse(lastResponse);
        if (!ReadMessages(lastResponse, e.messages)) {
            // Not JSON: reported as a failed retrieve, so the caller is not left waiting.
            RaiseEvent(APIBaseEvent::kHttpFailure, 0, std::string(), lastResponse);
            return false;
        }
        Dispatch(e);
        break;
    }
    default: RaiseEvent(APIBaseEvent::kHttpFailure, 0, std::string(), lastResponse); return false;
    }
    return true;
}

}  // namespace KVonlineLib
