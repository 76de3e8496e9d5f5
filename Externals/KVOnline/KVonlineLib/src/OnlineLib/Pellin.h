// The message service client: registers devices for push delivery, sends messages to a user or a
// device endpoint, retrieves the signed-in player's messages (optionally deleting them) and
// deletes one. It sets itself up through components it owns: an authentication component for the
// scope "message" and a locator for the service "message".
#pragma once

#include "OnlineLib/APIBase.h"

#include <map>
#include <string>
#include <vector>

namespace KVonlineLib {

class StrovelComponent;
class TavonComponent;

struct BaseMsg {
    std::string from;
    std::string body;
    std::string replyTo;
    std::string attachment;
};

// Apple push attachment.
struct APNS_AttachMsg {
    std::string sound;
    std::string launchButton;
    std::string templateName;
    std::string templateArgs;
    std::string badge;
};

// Android push attachment.
struct C2DM_AttachMsg {
    std::string key;
    std::string value;
};

struct Message : BaseMsg {
    APNS_AttachMsg apns;
    C2DM_AttachMsg c2dm;
};

class PellinRetrieveMessagesEvent : public APIBaseEvent {
public:
    struct Message {
        std::string id;
        std::string created;
        std::string toDeliverOn;
        std::string to;
        std::string from;
        std::string body;
        std::string replyTo;
        std::string attachment;
        std::string payload;
        std::string replaceLabel;
        // The message's other members with a text form, by name.
        std::map<std::string, std::string> extras;
    };

    explicit PellinRetrieveMessagesEvent(int32_t eventType) : APIBaseEvent(eventType) { opCode = OP_RCV_MSG; }
    PellinRetrieveMessagesEvent(const PellinRetrieveMessagesEvent&) = default;
    KVBaseLib::KVXEvent* Clone() const override { return new PellinRetrieveMessagesEvent(*this); }
    const std::vector<Message>& GetMessages() const { return messages; }

    std::vector<Message> messages;
};

class Pellin : public APIBase {
public:
    // Made by the caller, who owns it.
    static Pellin* Create();

    virtual bool SendEquipmentRegistration(const std::string& transport, const std::string& endpoint,
                                           const std::string& locale) = 0;
    virtual bool SendSndMsg2User(const Message& message, const std::string& transport, const std::string& username,
                                 const std::string& credentialType, const std::string& replaceLabel,
                                 const std::string& delay, const std::string& payload) = 0;
    virtual bool SendRcvMsg(const std::string& transport, bool deleteAfterReading) = 0;
    virtual bool SendDelMsg(const std::string& transport, const std::string& messageId) = 0;
    virtual bool SendSndMsg2Endpoint(const Message& message, const std::string& transport,
                                     const std::string& endpoint, const std::string& payload) = 0;
};

class PellinComponent : public Pellin {
public:
    PellinComponent();
    ~PellinComponent() override;

    // Pumps the owned components, then (when both delivered or had nothing) the base.
    bool Update() override;
    // False, with nothing changed, unless the credentials are complete; otherwise starts the
    // set-up that ends in a type-0 event with op code 1.
    bool Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds) override;
    bool OnResponseSuccess(KVBaseLib::KVXHttpEventResponseReady& reply) override;

    bool SendEquipmentRegistration(const std::string& transport, const std::string& endpoint,
                                   const std::string& locale) override;
    bool SendSndMsg2User(const Message& message, const std::string& transport, const std::string& username,
                         const std::string& credentialType, const std::string& replaceLabel, const std::string& delay,
                         const std::string& payload) override;
    bool SendRcvMsg(const std::string& transport, bool deleteAfterReading) override;
    bool SendDelMsg(const std::string& transport, const std::string& messageId) override;
    bool SendSndMsg2Endpoint(const Message& message, const std::string& transport, const std::string& endpoint,
                             const std::string& payload) override;

    // The events of the owned components.
    void HandleResponse(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);

    // The parameters a message adds for a transport ("c2dn" and "apns" add their attachment's).
    static void AddMessageParams(const Message& message, const std::string& transport, HttpStringMap& parameters);
    // Reads a retrieve reply; false when it is not JSON. A root that is not an array gives no
    // messages; elements that are not objects and members without a text form are skipped.
    static bool ReadMessages(const std::string& body, std::vector<PellinRetrieveMessagesEvent::Message>& out);

    const std::string& GetAccessTokenCopy() const { return accessToken; }
    TavonComponent* GetAuth() const { return auth; }
    StrovelComponent* GetLocator() const { return locator; }

private:
    bool Send(const char* operation, APIBaseEvent::OpCode op, bool get, const std::string& path,
              const HttpStringMap& parameters);

    StrovelComponent* locator = nullptr;
    TavonComponent* auth = nullptr;
    std::string accessToken;
    std::string lastResponse;
    AuthorizeParam authParam;
};

}  // namespace KVonlineLib
