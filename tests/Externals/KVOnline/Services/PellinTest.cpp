// The message component: its set-up through its own authentication and locator, the request
// paths and parameters, the retrieve reader, re-initialisation and set-up failures.
#include "Externals/KVOnline/Services/ServicesTestSupport.h"

#include "OnlineLib/Strovel.h"

#include <gtest/gtest.h>

#include <atomic>

namespace services_test {
namespace {

using namespace KVonlineLib;

// Fills the fields of both push transports at once, so that a test can see which ones a transport
// picks and which it leaves out.
Message SampleMessage() {
    Message m;
    m.from = "me";
    m.body = "hello";
    m.replyTo = "r";
    m.attachment = "att";
    // The order in the braces counts: sound, launch button, template, template arguments and
    // badge, as the expected X_ parameters show.
    m.apns = {"ding", "Open", "tpl", "a,b", "3"};
    // The first text is a name and the second its value: "collapse" and "k1" go out as
    // X_collapse=k1.
    m.c2dm = {"collapse", "k1"};
    return m;
}

// The transport text is compared exactly. The c2dm fields are sent for "c2dn", while "c2dm",
// "mail" and an empty text get the four common parameters only.
TEST(PellinMessageParams, TransportSpellings) {
    struct Case {
        const char* transport;
        std::map<std::string, std::string> params;
    };
    const std::map<std::string, std::string> base = {
        {"from", "me"}, {"body", "hello"}, {"reply_to", "r"}, {"attachment", "att"}};
    // Adds the common parameters to those of one transport. A map insert leaves a name that is
    // already there alone, so the transport's own value would win.
    auto with = [&](std::map<std::string, std::string> more) {
        more.insert(base.begin(), base.end());
        return more;
    };
    const Case cases[] = {
        {"apns", with({{"X_sound", "ding"}, {"X_launch_button", "Open"}, {"X_template", "tpl"},
                       {"X_template_args", "a,b"}, {"X_badge", "3"}})},
        {"c2dn", with({{"X_collapse", "k1"}})},
        {"c2dm", base},
        {"mail", base},
        {"", base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transport);
        HttpStringMap params;
        PellinComponent::AddMessageParams(SampleMessage(), c.transport, params);
        EXPECT_EQ(params, HttpStringMap(c.params.begin(), c.params.end()));
    }
    // A key already present is kept.
    HttpStringMap params{{"from", "first"}};
    PellinComponent::AddMessageParams(SampleMessage(), "mail", params);
    EXPECT_EQ(params.at("from"), "first");
}

TEST(PellinRetrieveReply, MessagesAndTheirExtras) {
    using Msg = PellinRetrieveMessagesEvent::Message;
    std::vector<Msg> messages;
    // The result only tells whether the text was JSON. Valid JSON of another shape returns true
    // and yields no messages, as the loop below shows.
    EXPECT_FALSE(PellinComponent::ReadMessages("not json", messages));
    // Five hundred opening brackets are both unclosed and deeply nested; the reader has to return
    // false and not crash on the depth.
    EXPECT_FALSE(PellinComponent::ReadMessages(std::string(500, '['), messages));
    // Messages are taken only from the elements of a root array, so even a single complete message
    // object yields nothing.
    for (const char* empty : {"[]", "{}", R"({"id":"1","body":"b"})", "null", "\"text\"", "7"}) {
        SCOPED_TRACE(empty);
        messages.clear();
        EXPECT_TRUE(PellinComponent::ReadMessages(empty, messages));
        EXPECT_TRUE(messages.empty());
    }
    messages.clear();
    ASSERT_TRUE(PellinComponent::ReadMessages(
        R"([{"id":"m1","created":"2026-12-19","to_deliver_on":"soon","to":"rider","from":"shop","body":"{}",
             "reply_to":"rt","attachment":"at","replace_label":"rl","payload":"pl"},
            "a bare string", 12, null,
            {"id":7,"priority":3,"note":null,"urgent":true,"score":1.5,"tags":["a"],"meta":{"k":"v"},"body":null},
            {"id":2.5,"from":["x"]}])",
        messages));
    // Six elements go in and three come out: the bare string, 12 and null are dropped. Index 1 is
    // therefore the object with id 7.
    ASSERT_EQ(messages.size(), 3u);
    const Msg& full = messages[0];
    EXPECT_EQ(full.id, "m1");
    EXPECT_EQ(full.created, "2026-12-19");
    EXPECT_EQ(full.toDeliverOn, "soon");
    EXPECT_EQ(full.to, "rider");
    EXPECT_EQ(full.from, "shop");
    // The body stays the text it was sent as, even when that text is JSON itself.
    EXPECT_EQ(full.body, "{}");
    EXPECT_EQ(full.replyTo, "rt");
    EXPECT_EQ(full.attachment, "at");
    EXPECT_EQ(full.replaceLabel, "rl");
    EXPECT_EQ(full.payload, "pl");
    EXPECT_TRUE(full.extras.empty());
    const Msg& extras = messages[1];
    // A whole number is accepted where a text is expected, so 7 becomes "7", while the real 2.5 of
    // the last message leaves its id empty.
    EXPECT_EQ(extras.id, "7");
    EXPECT_EQ(extras.body, "");
    EXPECT_EQ(extras.payload, "");
    // Six members of this object have no field of their own, and two of them stay: 3 and true. The
    // null, 1.5, the array and the object are dropped. The configuration reader differs here, as
    // it keeps the name of a null.
    EXPECT_EQ(extras.extras, (std::map<std::string, std::string>{{"priority", "3"}, {"urgent", "true"}}));
    // Members without a text form are left empty and never reach the extras.
    EXPECT_EQ(messages[2].id, "");
    EXPECT_EQ(messages[2].from, "");
    EXPECT_TRUE(messages[2].extras.empty());
}

class PellinTest : public ServicesFixture {
protected:
    // Initializes and pumps until the service is ready (event 1 heard and cleared).
    void Ready(PellinComponent& pellin, EventRecorder& events) {
        // The recorder must already listen to this component and be empty, because the first event
        // heard is taken for the ready one.
        ASSERT_TRUE(pellin.Initialize(Credentials(), 8));
        // Initialize only starts the work. Locating the authentication service, authorizing and
        // locating the message service follow during the updates, and one event reports the end of
        // all three.
        EXPECT_EQ(pellin.GetState(), APIBase::Initializing);
        ASSERT_TRUE(PumpHeard(pellin, events, 1));
        ASSERT_EQ(events.heard[0].type, APIBaseEvent::kSuccess);
        ASSERT_EQ(events.heard[0].opCode, APIBaseEvent::OP_MESSAGE_READY);
        events.heard.clear();
    }
};

TEST_F(PellinTest, SetUpAuthorizesForMessagesAndLocatesTheService) {
    StartServices();
    PellinComponent pellin;
    EventRecorder events;
    events.Listen(pellin);
    AuthorizeParam incomplete = Credentials();
    // A missing password is refused before anything is created. The same component is then set up
    // properly, so the refused call must leave nothing behind.
    incomplete.password.clear();
    EXPECT_FALSE(pellin.Initialize(incomplete, 8));
    EXPECT_EQ(pellin.GetAuth(), nullptr);
    EXPECT_EQ(pellin.GetState(), APIBase::Uninitialized);

    Ready(pellin, events);
    EXPECT_EQ(pellin.GetState(), APIBase::Idle);
    EXPECT_EQ(pellin.GetHostPort(), "localhost:" + std::to_string(message->Port()));
    EXPECT_EQ(pellin.GetAccessTokenCopy(), "T-auth");
    auto authRequests = AuthRequests();
    ASSERT_EQ(authRequests.size(), 1u);
    Target authorize = SplitTarget(authRequests[0].target);
    EXPECT_EQ(authorize.path, "/authorize");
    // Credentials() sets no scope; the component itself asks for "message".
    EXPECT_EQ(authorize.Param("scope"), "message");
    auto located = locator->server->Requests();
    // The order follows from the set-up: the authentication service must be found before it can be
    // asked for a token, and the message service is looked up after that.
    ASSERT_EQ(located.size(), 2u);
    EXPECT_EQ(SplitTarget(located[0].target).Param("service"), "auth");
    EXPECT_EQ(SplitTarget(located[1].target).Param("service"), "message");
    // The token opens the service to whoever holds it, so it must not turn up in the log.
    EXPECT_FALSE(Logged("T-auth"));
}

TEST_F(PellinTest, RequestsCarryTheirPathsAndParameters) {
    StartServices();
    // The answer repeats the path it was asked for, which ties each event to its own request. It
    // is also no JSON, and that matters for the retrieves.
    SetMessageAnswer([](const RecordedRequest& r) { return Ok("done " + SplitTarget(r.target).path); });
    PellinComponent pellin;
    EventRecorder events;
    events.Listen(pellin);
    Ready(pellin, events);
    using Query = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::function<bool()> send;
        const char* method;
        std::string path;
        Query query;
        APIBaseEvent::OpCode op;
    };
    // The senders below hold this message and the component by reference and run only in the loop,
    // so both have to live until it ends.
    const Message m = SampleMessage();
    // The query is compared as a list, so its order counts: names are sorted with capitals first,
    // hence X_badge before access_token. Empty values are sent as well, such as delay, payload and
    // replace_label in the send to a user.
    const Case cases[] = {
        {"register a device", [&] { return pellin.SendEquipmentRegistration("apns", "dev1", "en_GB"); }, "POST",
         "/transports/apns/endpoints/dev1", {{"access_token", "T-auth"}, {"locale", "en_GB"}},
         APIBaseEvent::OP_EQUIPMENT_REGISTRATION},
        {"send to user 42 by mail", [&] { return pellin.SendSndMsg2User(m, "apns", "42", "mail", "", "", ""); },
         "POST", "/messages/apns/mail:42",
         {{"X_badge", "3"}, {"X_launch_button", "Open"}, {"X_sound", "ding"}, {"X_template", "tpl"},
          {"X_template_args", "a,b"}, {"access_token", "T-auth"}, {"attachment", "att"}, {"body", "hello"},
          {"delay", ""}, {"from", "me"}, {"payload", ""}, {"replace_label", ""}, {"reply_to", "r"}},
         APIBaseEvent::OP_SND_MSG_2_USER},
        {"retrieve and keep", [&] { return pellin.SendRcvMsg("mail", false); }, "GET", "/messages/mail/me",
         {{"access_token", "T-auth"}}, APIBaseEvent::OP_RCV_MSG},
        {"retrieve and delete", [&] { return pellin.SendRcvMsg("mail", true); }, "GET", "/messages/mail/me",
         {{"access_token", "T-auth"}, {"delete", "true"}}, APIBaseEvent::OP_RCV_MSG},
        {"delete one", [&] { return pellin.SendDelMsg("mail", "m/1"); }, "POST", "/messages/mail/me/m%2F1",
         {{"access_token", "T-auth"}}, APIBaseEvent::OP_DEL_MSG},
        {"send to an endpoint", [&] { return pellin.SendSndMsg2Endpoint(m, "c2dn", "dev2", "pl"); }, "POST",
         "/messages/c2dn/endpoints/dev2",
         {{"X_collapse", "k1"}, {"access_token", "T-auth"}, {"attachment", "att"}, {"body", "hello"},
          {"client_id", "12:3:game:ios"}, {"from", "me"}, {"payload", "pl"}, {"reply_to", "r"}},
         APIBaseEvent::OP_SND_MSG_2_ENDPOINT},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.heard.clear();
        ASSERT_TRUE(c.send());
        // No update has run since the send, so the first request is still open and a second one is
        // refused. The number of requests checked below would reveal one that went out anyway.
        EXPECT_FALSE(pellin.SendRcvMsg("mail", false));
        ++sent;
        ASSERT_TRUE(PumpHeard(pellin, events, 1));
        auto requests = MessageRequests();
        ASSERT_EQ(requests.size(), sent);
        EXPECT_EQ(requests.back().method, c.method);
        Target t = SplitTarget(requests.back().target);
        EXPECT_EQ(t.path, c.path);
        EXPECT_EQ(t.query, c.query);
        const Heard& h = events.heard[0];
        // The retrieve answers are not JSON here: they end as failed retrieves.
        EXPECT_EQ(h.type, c.op == APIBaseEvent::OP_RCV_MSG ? APIBaseEvent::kHttpFailure : APIBaseEvent::kSuccess);
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.opCode, c.op);
        // The raw answer is handed over in each case, also for a retrieve that failed because the
        // text could not be read.
        EXPECT_EQ(h.response, "done " + c.path);
        EXPECT_TRUE(pellin.IsIdle());
    }
}

TEST_F(PellinTest, RetrievedMessagesArriveInOneEvent) {
    StartServices();
    // The server's handler reads this index while the test changes it between rounds, so it has to
    // be atomic.
    std::atomic<int> reply{0};
    const char* replies[] = {"[]", "{}", R"({"id":"x"})",
                             R"([{"id":"1","body":"{\"gifts\":[]}","priority":3,"note":null},"bare"])"};
    SetMessageAnswer([&](const RecordedRequest&) { return Ok(replies[reply.load()]); });
    PellinComponent pellin;
    EventRecorder events;
    events.Listen(pellin);
    Ready(pellin, events);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(replies[i]);
        // The index is set before the request is sent, so the handler answers with the reply of
        // this round.
        reply = i;
        events.heard.clear();
        ASSERT_TRUE(pellin.SendRcvMsg("mail", true));
        ASSERT_TRUE(PumpHeard(pellin, events, 1));
        const Heard& h = events.heard[0];
        EXPECT_EQ(h.type, APIBaseEvent::kSuccess);
        EXPECT_EQ(h.opCode, APIBaseEvent::OP_RCV_MSG);
        EXPECT_EQ(h.response, replies[i]);
        // The first three replies are valid JSON with no array element to read, so they succeed
        // with an empty list. Text that is not JSON ends as kHttpFailure instead.
        if (i < 3) {
            EXPECT_TRUE(h.messages.empty());
        } else {
            // Only the object counts: the bare string beside it is dropped, and its null "note"
            // stays out of the extras.
            ASSERT_EQ(h.messages.size(), 1u);
            EXPECT_EQ(h.messages[0].body, "{\"gifts\":[]}");
            EXPECT_EQ(h.messages[0].extras, (std::map<std::string, std::string>{{"priority", "3"}}));
        }
    }
}

TEST_F(PellinTest, ASecondInitializeReplacesTheFirstSetUp) {
    StartServices();
    PellinComponent pellin;
    EventRecorder events;
    events.Listen(pellin);
    ASSERT_TRUE(pellin.Initialize(Credentials(), 8));
    TavonComponent* firstAuth = pellin.GetAuth();
    ASSERT_NE(firstAuth, nullptr);
    // The second call comes before any update, while the first set-up is still under way.
    ASSERT_TRUE(pellin.Initialize(Credentials(), 8));
    // Only null is ruled out. Comparing with the first pointer would prove little, since a new
    // object can be placed at an address that has been freed.
    EXPECT_NE(pellin.GetAuth(), nullptr);
    ASSERT_TRUE(PumpHeard(pellin, events, 1));
    // Twenty more updates give anything left of the first set-up time to raise a second event,
    // which the size check would catch.
    for (int i = 0; i < 20; ++i) pellin.Update();
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_EQ(events.heard[0].opCode, APIBaseEvent::OP_MESSAGE_READY);
    // One authorization in all means that the first set-up was dropped before it asked for a
    // token.
    EXPECT_EQ(AuthRequests().size(), 1u);
}

TEST_F(PellinTest, SetUpFailuresReachTheGameAndRefuseRequests) {
    StartServices();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        APIBaseEvent::OpCode op;
        int32_t type;
        int32_t status;
    };
    // The answers stay in place from case to case, so the order matters. The failures move
    // backwards through the set-up: in the last case the 403 and "no colon" are still set, but
    // locating "auth" fails first and ends it.
    const Case cases[] = {
        {"the message service cannot be located", [&] { SetLocatorAnswer("message", "no colon"); },
         APIBaseEvent::OP_LOCATE, APIBaseEvent::kHttpFailure, 1},
        {"the authorization is refused",
         [&] { SetAuthAnswer([](const RecordedRequest&) { return HttpReply::Whole(HttpResponseText(403, "Forbidden", "")); }); },
         APIBaseEvent::OP_AUTHORIZE, APIBaseEvent::kHttpFailure, 403},
        {"the authentication service cannot be located", [&] { SetLocatorAnswer("auth", "a:b:c"); },
         APIBaseEvent::OP_LOCATE, APIBaseEvent::kHttpFailure, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Each case takes a new component, so the Uninitialized state at its end stems from this
        // failure alone.
        PellinComponent pellin;
        EventRecorder events;
        events.Listen(pellin);
        ASSERT_TRUE(pellin.Initialize(Credentials(), 8));
        ASSERT_TRUE(PumpHeard(pellin, events, 1));
        EXPECT_EQ(events.heard[0].type, c.type);
        // A refused authorization passes on its HTTP status, 403, while a locator answer of the
        // wrong shape gives 1.
        EXPECT_EQ(events.heard[0].status, c.status);
        EXPECT_EQ(events.heard[0].opCode, c.op);
        EXPECT_EQ(pellin.GetState(), APIBase::Uninitialized);
        EXPECT_FALSE(pellin.SendRcvMsg("mail", false));
        EXPECT_FALSE(pellin.SendDelMsg("mail", "1"));
    }
    // Without a configuration the set-up fails at once, with an event.
    ServerConfig::SetAddress(ConfigServerAddress());
    PellinComponent pellin;
    EventRecorder events;
    events.Listen(pellin);
    // The call returns true although nothing can be located; the failure is told by the OP_LOCATE
    // event. Incomplete credentials, in contrast, make it return false with no set-up begun.
    EXPECT_TRUE(pellin.Initialize(Credentials(), 8));
    ASSERT_TRUE(PumpHeard(pellin, events, 1));
    EXPECT_EQ(events.heard[0].opCode, APIBaseEvent::OP_LOCATE);
    EXPECT_EQ(pellin.GetState(), APIBase::Uninitialized);
}

}  // namespace
}  // namespace services_test
