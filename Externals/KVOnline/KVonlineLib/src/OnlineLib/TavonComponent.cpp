#include "OnlineLib/Tavon.h"

#include "BaseLib/Log.h"
#include "BaseLib/RequestRedaction.h"
#include "OnlineLib/ServiceText.h"
#include "OnlineLib/Strovel.h"

namespace KVonlineLib {

using namespace KVBaseLib;

namespace {

bool IsMarker(APIBaseEvent::OpCode op) {
    return op == APIBaseEvent::OP_PENDING_ADD_CREDENTIALS || op == APIBaseEvent::OP_PENDING_ADD_PERMISSION ||
           op == APIBaseEvent::OP_PENDING_CHANGE_CREDENTIAL;
}

// "/" credential type ":" user name, each made one path segment.
std::string AccountPath(const std::string& credentialType, const std::string& username) {
    return "/" + PathSegment(credentialType) + ":" + PathSegment(username);
}
}  // namespace

Tavon* Tavon::Create() { return new TavonComponent(); }

TavonComponent::TavonComponent() {
    scope = "auth";
    serviceName = "auth";
}

TavonComponent::~TavonComponent() {
    delete locator;
    locator = nullptr;
}

bool TavonComponent::Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds) {
    delete locator;
    locator = new StrovelComponent();
    for (int32_t type = 0; type <= 3; ++type) locator->AddMemberListener(type, this, &TavonComponent::HandleResponse);
    accessToken.clear();
    if (!locator->Sendlocate(serviceName)) return false;
    SetState(Initializing);
    return APIBase::Initialize(param, keepAliveSeconds);
}

void TavonComponent::HandleResponse(EventDispatcher&, KVXEvent& e) {
    APIBaseEvent event(static_cast<APIBaseEvent&>(e));
    KV_LOG(kTrace, "Event type:%d", event.type);
    if (event.type == APIBaseEvent::kSuccess) {
        SetHostPort(locator->GetHost(), locator->GetPort());
        KV_LOG(kNotice, "GetHostPort: [%s]", hostPort.c_str());
        if (hostPort.empty()) return;
        SetState(Idle);
        APIBaseEvent ready(APIBaseEvent::kSuccess);
        ready.SetOpCode(APIBaseEvent::OP_AUTH_READY);
        Dispatch(ready);
        return;
    }
    SetState(Uninitialized);
    forwarding = true;
    Dispatch(event);
    forwarding = false;
}

bool TavonComponent::Update() {
    if (locator && !locator->Update()) return false;
    return APIBase::Update();
}

bool TavonComponent::Dispatch(KVXEvent& e) {
    // The request in flight failed: its entry, and the marker behind an authorization, would
    // otherwise make the next success be read as another request's reply.
    if (e.type != APIBaseEvent::kSuccess && !forwarding) expectedReplies.clear();
    return APIBase::Dispatch(e);
}

bool TavonComponent::Send(APIBaseEvent::OpCode op, bool get, const std::string& path,
                          const HttpStringMap& parameters) {
    const std::string url = "https://" + hostPort + path;
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "op %d %s", static_cast<int>(op), RedactRequestText(url).c_str());
    const bool wasIdle = IsIdle();
    expectedReplies.push_back(op);
    bool sent = get ? GetRequest(op, url, parameters) : PostRequest(op, url, std::string(), parameters, {});
    // Refused before anything went out: no reply and no failure event will come for it. (A send
    // the HTTP client refused ends in the request guard's failure event, which drops the entry.)
    if (!sent && !wasIdle) expectedReplies.pop_back();
    return sent;
}

bool TavonComponent::SendAuthorize(const AuthorizeParam& param, const std::string& authScope,
                                   const std::string& forUsername, const std::string& forCredentialType) {
    HttpStringMap p;
    p["client_id"] = MakeClientId(param);
    p["username"] = param.username;
    p["password"] = param.password;
    p["grant_type"] = param.grant_type;
    p["credential_type"] = param.credential_type;
    p["scope"] = authScope;
    if (!forUsername.empty()) p["for_username"] = forUsername;
    if (!forCredentialType.empty()) p["for_credential_type"] = forCredentialType;
    return Send(APIBaseEvent::OP_AUTHORIZE, true, "/authorize", p);
}

bool TavonComponent::SendCheckAccountExists(const std::string& username, const std::string& credentialType) {
    return Send(APIBaseEvent::OP_CHECK_ACCOUNT_EXISTS, true, AccountPath(credentialType, username), {});
}

bool TavonComponent::AddCredentials(const std::string& username, const std::string& password,
                                    const std::string& credentialType, const AuthorizeParam& param) {
    addCredentials.username = username;
    addCredentials.password = password;
    addCredentials.credential_type = credentialType;
    if (!SendAuthorize(param, scope, std::string(), std::string())) return false;
    expectedReplies.push_back(APIBaseEvent::OP_PENDING_ADD_CREDENTIALS);
    return true;
}

bool TavonComponent::AddPermission(const std::string& username, const std::string& credentialType,
                                   const AuthorizeParam& param, const std::string& permissionScope) {
    addPermission.username = username;
    addPermission.credential_type = credentialType;
    addPermission.scope = permissionScope;
    if (!SendAuthorize(param, scope, std::string(), std::string())) return false;
    expectedReplies.push_back(APIBaseEvent::OP_PENDING_ADD_PERMISSION);
    return true;
}

bool TavonComponent::SendAuthenticate(const std::string& username, const std::string& password,
                                      const std::string& credentialType) {
    HttpStringMap p;
    p["password"] = password;
    return Send(APIBaseEvent::OP_AUTHENTICATE, false, AccountPath(credentialType, username) + "/authenticate", p);
}

bool TavonComponent::SendEncyptToken(const std::string& token, const std::string& nonce) {
    HttpStringMap p;
    p["access_token"] = token;
    if (!nonce.empty()) p["nonce"] = nonce;
    return Send(APIBaseEvent::OP_ENCRYPT_TOKEN, false, "/encrypt_token", p);
}

bool TavonComponent::SendVerifyToken(const std::string& token, const std::string& nonce) {
    HttpStringMap p;
    p["access_token"] = token;
    p["nonce"] = nonce;
    return Send(APIBaseEvent::OP_VERIFY_TOKEN, true, "/verify", p);
}

bool TavonComponent::SendCreateAccount(const std::string& username, const std::string& password,
                                       const std::string& credentialType, const std::string& contactAddress,
                                       const std::string& contactAddressType, const std::string& language) {
    HttpStringMap p;
    p["password"] = password;
    p["contact_address"] = contactAddress;
    p["contact_address_type"] = contactAddressType;
    p["language"] = language;
    return Send(APIBaseEvent::OP_CREATE_ACCOUNT, false, AccountPath(credentialType, username), p);
}

bool TavonComponent::ChangeCredential(const std::string& username, const std::string& credentialType,
                                      const AuthorizeParam& param, const std::string& newPassword,
                                      const std::string& newContactAddress,
                                      const std::string& newContactAddressType) {
    changeCredential.username = username;
    changeCredential.credential_type = credentialType;
    changeCredential.new_password = newPassword;
    changeCredential.new_contact_address = newContactAddress;
    changeCredential.new_contact_address_type = newContactAddressType;
    if (!SendAuthorize(param, "auth_credential", std::string(), std::string())) return false;
    expectedReplies.push_back(APIBaseEvent::OP_PENDING_CHANGE_CREDENTIAL);
    return true;
}

bool TavonComponent::SendChangeCredential(const std::string& username, const std::string& credentialType,
                                          const std::string& token, const std::string& newPassword,
                                          const std::string& newContactAddress,
                                          const std::string& newContactAddressType) {
    HttpStringMap p;
    p["access_token"] = token;
    if (!newPassword.empty()) p["new_password"] = newPassword;
    if (!newContactAddress.empty()) p["new_contact_address"] = newContactAddress;
    if (!newContactAddressType.empty()) p["new_contact_address_type"] = newContactAddressType;
    return Send(APIBaseEvent::OP_CHANGE_CREDENTIAL, false, "/me/credentials" + AccountPath(credentialType, username),
                p);
}

bool TavonComponent::SendRetrievePassword(const std::string& username, const std::string& credentialType) {
    return Send(APIBaseEvent::OP_RETRIEVE_PASSWORD, false, AccountPath(credentialType, username) + "/password", {});
}

bool TavonComponent::SendAddCredentials() {
    HttpStringMap p;
    p["username"] = addCredentials.username;
    p["password"] = addCredentials.password;
    p["credential_type"] = addCredentials.credential_type;
    p["access_token"] = GetAccessToken();
    return Send(APIBaseEvent::OP_ADD_CREDENTIALS, false, "/me/credentials", p);
}

bool TavonComponent::SendAddPermission() {
    HttpStringMap p;
    p["username"] = addPermission.username;
    p["credential_type"] = addPermission.credential_type;
    p["scope"] = addPermission.scope;
    p["access_token"] = GetAccessToken();
    return Send(APIBaseEvent::OP_ADD_PERMISSION, false, "/me/permissions", p);
}

bool TavonComponent::ReadAuthorization(const std::string& body, std::string& token, bool& hasToken) {
    hasToken = false;
    Json::Value root;
    if (!ReadJson(body, root)) return false;
    if (!root.isObject()) return true;
    const Json::Value& member = root["access_token"];
    std::string text;
    if (member.isNull() || !JsonValueText(member, text)) return true;
    token = text;
    hasToken = true;
    return true;
}

void TavonComponent::OnAuthorizeReply(const std::string& body) {
    bool hasToken = false;
    if (!ReadAuthorization(body, accessToken, hasToken)) {
        // Not JSON: the token stays; the failure drops a waiting follow-up so the sign-in ends
        // with an event instead of silently.
        APIBaseEvent failure(APIBaseEvent::kHttpFailure);
        failure.SetOpCode(APIBaseEvent::OP_AUTHORIZE);
        failure.SetResponse(body);
        Dispatch(failure);
        return;
    }
    if (!expectedReplies.empty()) return;
    APIBaseEvent done(APIBaseEvent::kSuccess);
    done.SetOpCode(APIBaseEvent::OP_AUTHORIZE);
    done.SetResponse(body);
    Dispatch(done);
}

bool TavonComponent::OnResponseSuccess(KVXHttpEventResponseReady& reply) {
    const std::string body = reply.body;
    if (Log::IsEnabled(kTrace)) KV_LOG(kTrace, "%s", RedactRequestText(body).c_str());
    while (!expectedReplies.empty()) {
        APIBaseEvent::OpCode op = expectedReplies.front();
        expectedReplies.pop_front();
        switch (op) {
        case APIBaseEvent::OP_AUTHORIZE: OnAuthorizeReply(body); break;
        case APIBaseEvent::OP_ENCRYPT_TOKEN: {
            TavonEncryptTokenEvent e(APIBaseEvent::kSuccess);
            e.SetResponse(body);
            e.token = body;
            Dispatch(e);
            break;
        }
        case APIBaseEvent::OP_CHECK_ACCOUNT_EXISTS:
        case APIBaseEvent::OP_ADD_CREDENTIALS:
        case APIBaseEvent::OP_ADD_PERMISSION:
        case APIBaseEvent::OP_AUTHENTICATE:
        case APIBaseEvent::OP_VERIFY_TOKEN:
        case APIBaseEvent::OP_CREATE_ACCOUNT:
        case APIBaseEvent::OP_CHANGE_CREDENTIAL:
        case APIBaseEvent::OP_RETRIEVE_PASSWORD: {
            APIBaseEvent e(APIBaseEvent::kSuccess);
            e.SetOpCode(op);
            e.SetResponse(body);
            Dispatch(e);
            break;
        }
        case APIBaseEvent::OP_PENDING_ADD_CREDENTIALS: SendAddCredentials(); return true;
        case APIBaseEvent::OP_PENDING_ADD_PERMISSION: SendAddPermission(); return true;
        case APIBaseEvent::OP_PENDING_CHANGE_CREDENTIAL:
            SendChangeCredential(changeCredential.username, changeCredential.credential_type, accessToken,
                                 changeCredential.new_password, changeCredential.new_contact_address,
                                 changeCredential.new_contact_address_type);
            return true;
        default: break;
        }
        if (!expectedReplies.empty() && !IsMarker(expectedReplies.front())) break;
    }
    return true;
}

}  // namespace KVonlineLib
