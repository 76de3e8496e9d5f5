// What the online services' tests share: loopback servers for the configuration (plain HTTP),
// the locator, and the authentication and message services (HTTPS with the test CA), a listener
// that records every event, and a fixture whose names all resolve to 127.0.0.1.
#pragma once

#include "OnlineLib/APIBase.h"
#include "OnlineLib/Pellin.h"
#include "OnlineLib/Tavon.h"
#include "OnlineLib/Uzo.h"

#include "BaseLib/Configuration.h"

#include "Externals/KVOnline/Transport/TransportTestSupport.h"
#include "online_support/HttpTestServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace services_test {

using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::HttpTestServer;
using online_test::RecordedRequest;

struct Heard {
    int32_t type;
    KVonlineLib::APIBaseEvent::OpCode opCode;
    int32_t status;
    std::string message;
    std::string response;
    std::string token;
    std::vector<KVonlineLib::PellinRetrieveMessagesEvent::Message> messages;
};

class EventRecorder {
public:
    void Listen(KVonlineLib::APIBase& service) {
        for (int32_t type = 0; type <= 3; ++type) service.AddMemberListener(type, this, &EventRecorder::On);
    }
    void On(KVBaseLib::EventDispatcher&, KVBaseLib::KVXEvent& e) {
        auto& event = static_cast<KVonlineLib::APIBaseEvent&>(e);
        Heard h{event.type, event.opCode, event.status, event.message, event.response, {}, {}};
        if (auto* t = dynamic_cast<KVonlineLib::TavonEncryptTokenEvent*>(&e)) h.token = t->token;
        if (auto* m = dynamic_cast<KVonlineLib::PellinRetrieveMessagesEvent*>(&e)) h.messages = m->GetMessages();
        heard.push_back(std::move(h));
    }
    std::vector<Heard> heard;
};

// A server whose every answer comes from a function of the request (method and target).
struct ScriptedService {
    using Answer = std::function<HttpReply(const RecordedRequest&)>;
    ScriptedService(bool tls, const online_test::CertificateFiles* files, Answer answer) {
        online_test::HttpTestServerOptions o;
        o.tls = tls;
        if (files) {
            o.certFile = files->certFile;
            o.keyFile = files->keyFile;
        }
        o.responder = std::move(answer);
        server = std::make_unique<HttpTestServer>(std::vector<online_test::HttpScript>{}, o);
    }
    uint16_t Port() const { return server->Port(); }
    std::unique_ptr<HttpTestServer> server;
};

inline HttpReply Ok(const std::string& body) { return HttpReply::Whole(HttpResponseText(200, "OK", body)); }

// The target with its query taken apart: path and parameters in the order they came.
struct Target {
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    std::string Param(const std::string& key) const {
        for (const auto& [k, v] : query)
            if (k == key) return v;
        return "<absent>";
    }
    bool Has(const std::string& key) const { return Param(key) != "<absent>"; }
};
Target SplitTarget(const std::string& target);
// %XX decoded once.
std::string Decode(const std::string& text);

class ServicesFixture : public transport_test::TransportFixture {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override;
    void TearDown() override;

    // The configuration server (plain HTTP) names the locator at https://localhost:<port>; the
    // locator answers each service name with the address of the matching server. The
    // configuration is fetched before the test body runs.
    void StartServices();
    // The locator's answer for a service name; an unlisted name is answered with the address of
    // the message server ("message") or the authentication server (any other).
    void SetLocatorAnswer(const std::string& service, const std::string& body);
    // How the authentication and message servers answer (by default a token and an empty list).
    void SetAuthAnswer(std::function<HttpReply(const RecordedRequest&)> answer);
    void SetMessageAnswer(std::function<HttpReply(const RecordedRequest&)> answer);
    void SetConfigBody(const std::string& body);

    // Each pump first lets the process-wide name lookup start again (one per 2 s of the clock).
    bool Pump(KVonlineLib::APIBase& service, const std::function<bool()>& done) {
        clock.advanceMs(KVBaseLib::KVXSockPosixImp::kLookupGuardMs);
        return transport_test::PumpUntil(service, done);
    }
    bool PumpHeard(KVonlineLib::APIBase& service, EventRecorder& recorder, size_t count) {
        return Pump(service, [&] { return recorder.heard.size() >= count; });
    }
    // Locates and readies a fresh authentication component (event 2 heard and cleared).
    void ReadyTavon(KVonlineLib::TavonComponent& tavon, EventRecorder& recorder);
    KVonlineLib::AuthorizeParam Credentials() const;

    std::vector<RecordedRequest> AuthRequests() const { return auth->server->Requests(); }
    std::vector<RecordedRequest> MessageRequests() const { return message->server->Requests(); }

    std::unique_ptr<ScriptedService> config;
    std::unique_ptr<ScriptedService> locator;
    std::unique_ptr<ScriptedService> auth;
    std::unique_ptr<ScriptedService> message;
    // Read by the servers' threads: every change goes through the lock.
    std::mutex answerLock;
    std::map<std::string, std::string> locatorAnswers;
    std::function<HttpReply(const RecordedRequest&)> authAnswer;
    std::function<HttpReply(const RecordedRequest&)> messageAnswer;
    std::string configBody;
    static std::unique_ptr<online_test::TestCertificateAuthority> authority;
};

}  // namespace services_test
