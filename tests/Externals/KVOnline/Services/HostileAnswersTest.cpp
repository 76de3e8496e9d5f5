// Hostile answers from each service (truncated, oversized, malformed, none at all): each ends in
// one failure event, the component takes the next request, and the access token stays.
#include "Externals/KVOnline/Services/ServicesTestSupport.h"

#include "OnlineLib/Strovel.h"

#include <gtest/gtest.h>

namespace services_test {
namespace {

using namespace KVonlineLib;

// Malformed is a complete 200 reply whose body cannot be used; the other three kinds never deliver
// a complete reply.
enum class Hostile { Truncated, Oversized, Malformed, Silent };

struct HostileCase {
    const char* name;
    Hostile kind;
    int32_t type;
    int32_t status;
};

// Type and status are those of a failed request in general. Two tests depart from the malformed
// row: a locator reports status 1 for it, and the configuration component raises no event.
const HostileCase kCases[] = {
    {"truncated", Hostile::Truncated, APIBaseEvent::kIoError, 3},
    {"oversized", Hostile::Oversized, APIBaseEvent::kIoError, 3},
    {"malformed", Hostile::Malformed, APIBaseEvent::kHttpFailure, 0},
    {"never answers", Hostile::Silent, APIBaseEvent::kTimeout, 2},
};

// Works as a one-shot switch: Arm sets the kind, the next request that reaches Answer uses it up,
// and later ones get the good body. One server can thus serve both the failure and the recovery
// after it.
class HostileAnswersTest : public ServicesFixture {
protected:
    // Answers the next request of a server with the hostile reply, the ones after it normally.
    HttpReply Answer(const std::string& good, const std::string& malformed) {
        // Testing the flag, clearing it and reading the kind happen under one lock, so two
        // requests can never both take the hostile reply.
        std::lock_guard<std::mutex> guard(modeLock);
        if (!hostile) return Ok(good);
        hostile = false;
        switch (kind) {
        case Hostile::Truncated:
            // Fifty bytes are promised, but five are sent before the connection closes, so the
            // body ends short.
            return HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n" + good.substr(0, 5)).ThenClose();
        case Hostile::Oversized:
            // Only the announced length is large: 17000000 bytes are declared and just the good
            // body follows. The error must therefore not depend on that many bytes arriving.
            return HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 17000000\r\n\r\n" + good);
        case Hostile::Malformed: return Ok(malformed);
        case Hostile::Silent: return HttpReply::Never();
        }
        // Each kind returns inside the switch; this return covers the path behind it, so the
        // function has a result on every path.
        return Ok(good);
    }
    void Arm(Hostile k) {
        std::lock_guard<std::mutex> guard(modeLock);
        kind = k;
        hostile = true;
    }
    // Pumps until one event is heard; a silent server is waited out on the clock.
    void Expect(APIBase& service, EventRecorder& events, const HostileCase& c, APIBaseEvent::OpCode op,
                const std::function<size_t()>& requestCount, size_t requestsBefore) {
        if (c.kind == Hostile::Silent) {
            // The request has to reach the server before the clock moves. If it timed out earlier,
            // the hostile mode could stay armed and spoil the recovery request instead.
            ASSERT_TRUE(Pump(service, [&] { return requestCount() > requestsBefore; }));
            // One millisecond past the limit is enough to time the request out, without waiting
            // that long in real time.
            clock.advanceMs(KVBaseLib::KVXHttpComponent::kRequestTimeoutMs + 1);
        }
        // A failed ASSERT leaves only this helper. It guards the index below, but the calling test
        // goes on.
        ASSERT_TRUE(PumpHeard(service, events, 1));
        EXPECT_EQ(events.heard[0].type, c.type);
        EXPECT_EQ(events.heard[0].status, c.status);
        EXPECT_EQ(events.heard[0].opCode, op);
        // Both end states are right: a failed request leaves a ready component idle, while a
        // failure during set-up drops it back to Uninitialized.
        EXPECT_TRUE(service.IsIdle() || service.GetState() == APIBase::Uninitialized);
        events.heard.clear();
    }

    std::mutex modeLock;
    Hostile kind = Hostile::Malformed;
    bool hostile = false;
};

TEST_F(HostileAnswersTest, Configuration) {
    StartServices();
    const std::string good = R"({"strovel":"https://first","extra":"x"})";
    // The handler uses the good body by reference. That string is declared before the server and
    // so outlives it.
    auto server = std::make_unique<ScriptedService>(
        false, nullptr, [&](const RecordedRequest&) { return Answer(good, R"({"strovel":)"); });
    ConfigServerAddress address;
    address.host = "127.0.0.1";
    address.port = server->Port();
    // The address has to be in place before Initialize, or the request would go to the server that
    // StartServices set.
    ServerConfig::SetAddress(address);
    UzoComponent uzo;
    EventRecorder events;
    events.Listen(uzo);
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Arm(c.kind);
        size_t before = server->server->RequestCount();
        ASSERT_TRUE(uzo.Initialize(Credentials(), 8));
        if (c.kind == Hostile::Malformed) {
            // A reply that is not JSON is ignored: no event and nothing stored.
            ASSERT_TRUE(Pump(uzo, [&] { return uzo.IsIdle(); }));
            // Extra updates make sure that the ignored reply does not raise an event late.
            for (int i = 0; i < 3; ++i) uzo.Update();
            EXPECT_TRUE(events.heard.empty());
        } else {
            Expect(uzo, events, c, APIBaseEvent::OP_GET_CONFIG, [&] { return server->server->RequestCount(); }, before);
        }
        EXPECT_TRUE(uzo.GetValues().empty());
        ASSERT_TRUE(uzo.Initialize(Credentials(), 8));
        ASSERT_TRUE(Pump(uzo, [&] { return !uzo.GetStrovelUrl().empty(); }));
        EXPECT_EQ(uzo.GetStrovelUrl(), "https://first");
        uzo.Clear();
    }
}

TEST_F(HostileAnswersTest, LocatorAndAuthorization) {
    StartServices();
    const std::string authAddress = "localhost:" + std::to_string(auth->Port());
    auto hostileLocator = std::make_unique<ScriptedService>(true, &authority->Server(), [&](const RecordedRequest&) {
        // As a locator answer this JSON text has two colons, so it is refused just like "a:b:c".
        return Answer(authAddress, R"({"host":"a","port":1})");
    });
    // The configuration now names the hostile locator.
    SetConfigBody("{\"strovel\":\"https://localhost:" + std::to_string(hostileLocator->Port()) + "\"}");
    // A later reply never replaces a stored locator. The test relies on setting the address again
    // to drop the one StartServices fetched, and takes the instance only afterwards.
    ServerConfig::SetAddress(ServerConfig::GetAddress());
    UzoComponent* uzo = ServerConfig::Instance();
    ASSERT_TRUE(uzo->Initialize(Credentials(), 8));
    ASSERT_TRUE(Pump(*uzo, [&] { return !uzo->GetStrovelUrl().empty(); }));

    TavonComponent tavon;
    EventRecorder events;
    events.Listen(tavon);
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(std::string("locator ") + c.name);
        Arm(c.kind);
        size_t before = hostileLocator->server->RequestCount();
        ASSERT_TRUE(tavon.Initialize(Credentials(), 8));
        HostileCase expected = c;
        // The locator's answer arrives whole and is refused for its shape, which is reported as
        // status 1 and not 0.
        if (c.kind == Hostile::Malformed) expected.status = 1;
        Expect(tavon, events, expected, APIBaseEvent::OP_LOCATE, [&] { return hostileLocator->server->RequestCount(); },
               before);
        EXPECT_EQ(tavon.GetState(), APIBase::Uninitialized);
        // The armed reply is used up by now, so this set-up gets the good address. The next round
        // then starts from a component that is already ready.
        ReadyTavon(tavon, events);
    }

    // The authorization service, with a token in hand.
    SetAuthAnswer([&](const RecordedRequest&) { return Answer(R"({"access_token":"KEEP"})", R"({"access_token":)"); });
    // Nothing is armed at this point, so the good body is served and "KEEP" becomes the token to
    // be defended.
    ASSERT_TRUE(tavon.SendAuthorize(Credentials(), "auth", "", ""));
    ASSERT_TRUE(PumpHeard(tavon, events, 1));
    ASSERT_EQ(tavon.GetAccessToken(), "KEEP");
    events.heard.clear();
    // The oversized reply carries this whole body, so a token taken from a failed reply would show
    // up as "NEW".
    SetAuthAnswer([&](const RecordedRequest&) { return Answer(R"({"access_token":"NEW"})", R"({"access_token":)"); });
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(std::string("authorization ") + c.name);
        Arm(c.kind);
        size_t before = AuthRequests().size();
        ASSERT_TRUE(tavon.AddCredentials("u", "p", "mail", Credentials()));
        Expect(tavon, events, c, APIBaseEvent::OP_AUTHORIZE, [&] { return AuthRequests().size(); }, before);
        EXPECT_EQ(tavon.GetAccessToken(), "KEEP");
        // What was expected for the failed request must be gone before the next one is sent.
        EXPECT_TRUE(tavon.GetExpectedReplies().empty());
        // This request is answered with the "NEW" body too. The check for "KEEP" in the following
        // round shows that a verification does not replace the stored token.
        ASSERT_TRUE(tavon.SendVerifyToken("KEEP", "n"));
        ASSERT_TRUE(PumpHeard(tavon, events, 1));
        EXPECT_EQ(events.heard[0].type, APIBaseEvent::kSuccess);
        EXPECT_EQ(events.heard[0].opCode, APIBaseEvent::OP_VERIFY_TOKEN);
        events.heard.clear();
    }
}

TEST_F(HostileAnswersTest, MessageRetrieve) {
    StartServices();
    const std::string good = R"([{"id":"1","body":"b"}])";
    // The malformed body opens an array and an object and closes neither, so no part of it may be
    // delivered as a message.
    SetMessageAnswer([&](const RecordedRequest&) { return Answer(good, R"([{"id":"1",)"); });
    PellinComponent pellin;
    EventRecorder events;
    events.Listen(pellin);
    ASSERT_TRUE(pellin.Initialize(Credentials(), 8));
    ASSERT_TRUE(PumpHeard(pellin, events, 1));
    ASSERT_EQ(events.heard[0].opCode, APIBaseEvent::OP_MESSAGE_READY);
    events.heard.clear();
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Arm(c.kind);
        size_t before = MessageRequests().size();
        ASSERT_TRUE(pellin.SendRcvMsg("mail", true));
        Expect(pellin, events, c, APIBaseEvent::OP_RCV_MSG, [&] { return MessageRequests().size(); }, before);
        // "T-auth" is what the authorization service of the fixture hands out by default; a failed
        // retrieve must not cost the component its token.
        EXPECT_EQ(pellin.GetAccessTokenCopy(), "T-auth");
        // The next request goes out without a new Initialize, so the failure must have left the
        // set-up intact.
        ASSERT_TRUE(pellin.SendRcvMsg("mail", true));
        ASSERT_TRUE(PumpHeard(pellin, events, 1));
        EXPECT_EQ(events.heard[0].type, APIBaseEvent::kSuccess);
        ASSERT_EQ(events.heard[0].messages.size(), 1u);
        EXPECT_EQ(events.heard[0].messages[0].id, "1");
        events.heard.clear();
    }
}

}  // namespace
}  // namespace services_test
