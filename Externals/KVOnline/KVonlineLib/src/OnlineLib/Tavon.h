// The authentication service client: it locates the service "auth", then sends account,
// credential, permission and token requests over HTTPS and turns each reply into an event. It
// keeps the access token of the last authorization. Three operations authorize first and send
// their request from inside the authorization reply, with the token it brought.
#pragma once

#include "OnlineLib/APIBase.h"

#include <deque>
#include <string>

namespace KVonlineLib {

class StrovelComponent;

struct ParamAddCredentials {
    std::string username;
    std::string password;
    std::string credential_type;
};

struct ParamAddPermission {
    std::string username;
    std::string credential_type;
    std::string scope;
};

struct ParamChangeCredential {
    std::string username;
    std::string credential_type;
    std::string new_password;
    std::string new_contact_address;
    std::string new_contact_address_type;
};

// The reply to an encrypt-token request; token is the whole body.
class TavonEncryptTokenEvent : public APIBaseEvent {
public:
    explicit TavonEncryptTokenEvent(int32_t eventType) : APIBaseEvent(eventType) { opCode = OP_ENCRYPT_TOKEN; }
    TavonEncryptTokenEvent(const TavonEncryptTokenEvent&) = default;
    KVBaseLib::KVXEvent* Clone() const override { return new TavonEncryptTokenEvent(*this); }

    std::string token;
};

class Tavon : public APIBase {
public:
    // Made by the caller, who owns it.
    static Tavon* Create();

    virtual bool SendAuthorize(const AuthorizeParam& param, const std::string& scope, const std::string& forUsername,
                               const std::string& forCredentialType) = 0;
    virtual std::string GetAccessToken() = 0;
    virtual bool SendCheckAccountExists(const std::string& username, const std::string& credentialType) = 0;
    virtual bool AddCredentials(const std::string& username, const std::string& password,
                                const std::string& credentialType, const AuthorizeParam& param) = 0;
    virtual bool AddPermission(const std::string& username, const std::string& credentialType,
                               const AuthorizeParam& param, const std::string& scope) = 0;
    virtual bool SendAuthenticate(const std::string& username, const std::string& password,
                                  const std::string& credentialType) = 0;
    virtual bool SendEncyptToken(const std::string& accessToken, const std::string& nonce) = 0;
    virtual bool SendVerifyToken(const std::string& accessToken, const std::string& nonce) = 0;
    virtual bool SendCreateAccount(const std::string& username, const std::string& password,
                                   const std::string& credentialType, const std::string& contactAddress,
                                   const std::string& contactAddressType, const std::string& language) = 0;
    virtual bool ChangeCredential(const std::string& username, const std::string& credentialType,
                                  const AuthorizeParam& param, const std::string& newPassword,
                                  const std::string& newContactAddress, const std::string& newContactAddressType) = 0;
    virtual bool SendChangeCredential(const std::string& username, const std::string& credentialType,
                                      const std::string& accessToken, const std::string& newPassword,
                                      const std::string& newContactAddress,
                                      const std::string& newContactAddressType) = 0;
    virtual bool SendRetrievePassword(const std::string& username, const std::string& credentialType) = 0;
};

class TavonComponent : public Tavon {
public:
    TavonComponent();
    ~TavonComponent() override;

    // Pumps the locator first; when that reports an undelivered event, stops there for this call.
    bool Update() override;
    // Locates the service afresh and empties the token; false, with the state unchanged, when the
    // locate request did not go out.
    bool Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds) override;
    bool OnResponseSuccess(KVBaseLib::KVXHttpEventResponseReady& reply) override;
    // A failure of the request in flight also drops what it left in the expected replies.
    bool Dispatch(KVBaseLib::KVXEvent& e) override;

    bool SendAuthorize(const AuthorizeParam& param, const std::string& scope, const std::string& forUsername,
                       const std::string& forCredentialType) override;
    std::string GetAccessToken() override { return accessToken; }
    bool SendCheckAccountExists(const std::string& username, const std::string& credentialType) override;
    bool AddCredentials(const std::string& username, const std::string& password, const std::string& credentialType,
                        const AuthorizeParam& param) override;
    bool AddPermission(const std::string& username, const std::string& credentialType, const AuthorizeParam& param,
                       const std::string& scope) override;
    bool SendAuthenticate(const std::string& username, const std::string& password,
                          const std::string& credentialType) override;
    bool SendEncyptToken(const std::string& accessToken, const std::string& nonce) override;
    bool SendVerifyToken(const std::string& accessToken, const std::string& nonce) override;
    bool SendCreateAccount(const std::string& username, const std::string& password, const std::string& credentialType,
                           const std::string& contactAddress, const std::string& contactAddressType,
                           const std::string& language) override;
    bool ChangeCredential(const std::string& username, const std::string& credentialType, const AuthorizeParam& param,
                          const std::string& newPassword, const std::string& newContactAddress,
                          const std::string& newContactAddressType) override;
    bool SendChangeCredential(const std::string& username, const std::string& credentialType,
                              const std::string& accessToken, const std::string& newPassword,
                              const std::string& newContactAddress, const std::string& newContactAddressType) override;
    bool SendRetrievePassword(const std::string& username, const std::string& credentialType) override;

    // The locator's events.
    void HandleResponse(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);

    const std::deque<APIBaseEvent::OpCode>& GetExpectedReplies() const { return expectedReplies; }
    StrovelComponent* GetLocator() const { return locator; }

    // The token of an authorization reply; false (token unchanged) when the body is not JSON,
    // true with hasToken clear when it has no text "access_token".
    static bool ReadAuthorization(const std::string& body, std::string& token, bool& hasToken);

private:
    bool Send(APIBaseEvent::OpCode op, bool get, const std::string& path, const HttpStringMap& parameters);
    bool SendAddCredentials();
    bool SendAddPermission();
    void OnAuthorizeReply(const std::string& body);

    StrovelComponent* locator = nullptr;
    std::string accessToken;
    std::deque<APIBaseEvent::OpCode> expectedReplies;
    ParamAddCredentials addCredentials;
    ParamAddPermission addPermission;
    ParamChangeCredential changeCredential;
    // Set while the locator's own failure is passed on, which concerns no request of ours.
    bool forwarding = false;
};

}  // namespace KVonlineLib
