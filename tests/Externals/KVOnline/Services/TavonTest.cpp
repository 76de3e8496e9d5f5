// The authentication component against loopback servers: located through the configuration and
// the locator, its twelve operations with their paths and parameters, the authorize-first chains,
// the token of the last authorization, and the expected-reply queue after refusals and failures.
#include "Externals/KVOnline/Services/ServicesTestSupport.h"

#include "OnlineLib/Strovel.h"

#include <gtest/gtest.h>

#include <atomic>

namespace services_test {
namespace {

using namespace KVonlineLib;

// Runs a TavonComponent against the fixture's loopback servers and checks each exchange from both
// ends: what the authentication server recorded and what the EventRecorder heard. A test calls
// StartServices first, sets the server's answer, attaches the recorder, and then locates the
// component through ReadyTavon, or through Initialize where locating is expected to fail. Sends
// only start a request, so PumpHeard has to step the component until the event arrives. The
// recorded requests and heard events pile up during a test, which is why the loops clear the
// events and count the requests. The answer functions run on the servers' threads, so the state
// they share with a test body is copied, locked or atomic.
class TavonTest : public ServicesFixture {};

// Every request of the table, its method, path and query (keys in the order the request line
// carries them) and the event it ends in.
TEST_F(TavonTest, RequestsCarryTheirPathsAndParameters) {
    StartServices();
    const std::string tokenReply = R"({"access_token":"T9"})";
    // The function runs on the server's thread, so it holds its own copy of the token reply. Other
    // paths are echoed, for example "reply to /encrypt_token", which ties a heard response to the
    // request that caused it.
    SetAuthAnswer([tokenReply](const RecordedRequest& r) {
        std::string path = SplitTarget(r.target).path;
        return Ok(path == "/authorize" ? tokenReply : "reply to " + path);
    });
    TavonComponent tavon;
    EventRecorder events;
    events.Listen(tavon);
    ReadyTavon(tavon, events);
    EXPECT_EQ(tavon.GetHostPort(), "localhost:" + std::to_string(auth->Port()));

    // The lambdas in the table refer to this object, so it has to stay alive and unchanged until
    // the loop has run them.
    AuthorizeParam p = Credentials();
    using Query = std::vector<std::pair<std::string, std::string>>;
    // The send is stored as a function because only one request may be outstanding: building the
    // table must not send anything.
    struct Case {
        const char* name;
        std::function<bool()> send;
        const char* method;
        std::string path;
        Query query;
        APIBaseEvent::OpCode op;
    };
    // Queries are compared as ordered lists, so a key in another place fails as much as a missing
    // one. The path puts the credential type before the user name: SendCheckAccountExists("rider",
    // "mail") asks for /mail:rider. Optional values differ by operation: an empty nonce is left
    // out of encrypt_token but sent as an empty parameter to verify.
    const Case cases[] = {
        {"authorize with a credential type for another user",
         [&] { return tavon.SendAuthorize(p, "message", "", "phone"); }, "GET", "/authorize",
         {{"client_id", "12:3:game:ios"}, {"credential_type", "mail"}, {"for_credential_type", "phone"},
          {"grant_type", "password"}, {"password", "s3cret"}, {"scope", "message"}, {"username", "rider"}},
         APIBaseEvent::OP_AUTHORIZE},
        {"authorize for a user", [&] { return tavon.SendAuthorize(p, "auth", "friend", ""); }, "GET", "/authorize",
         {{"client_id", "12:3:game:ios"}, {"credential_type", "mail"}, {"for_username", "friend"},
          {"grant_type", "password"}, {"password", "s3cret"}, {"scope", "auth"}, {"username", "rider"}},
         APIBaseEvent::OP_AUTHORIZE},
        {"account exists", [&] { return tavon.SendCheckAccountExists("rider", "mail"); }, "GET", "/mail:rider", {},
         APIBaseEvent::OP_CHECK_ACCOUNT_EXISTS},
        {"authenticate", [&] { return tavon.SendAuthenticate("rider", "pw", "mail"); }, "POST",
         "/mail:rider/authenticate", {{"password", "pw"}}, APIBaseEvent::OP_AUTHENTICATE},
        {"encrypt without a nonce", [&] { return tavon.SendEncyptToken("tok", ""); }, "POST", "/encrypt_token",
         {{"access_token", "tok"}}, APIBaseEvent::OP_ENCRYPT_TOKEN},
        {"encrypt with a nonce", [&] { return tavon.SendEncyptToken("tok", "n1"); }, "POST", "/encrypt_token",
         {{"access_token", "tok"}, {"nonce", "n1"}}, APIBaseEvent::OP_ENCRYPT_TOKEN},
        {"verify always sends the nonce", [&] { return tavon.SendVerifyToken("tok", ""); }, "GET", "/verify",
         {{"access_token", "tok"}, {"nonce", ""}}, APIBaseEvent::OP_VERIFY_TOKEN},
        {"create account sends all four", [&] { return tavon.SendCreateAccount("rider", "pw", "mail", "", "", "en"); },
         "POST", "/mail:rider",
         {{"contact_address", ""}, {"contact_address_type", ""}, {"language", "en"}, {"password", "pw"}},
         APIBaseEvent::OP_CREATE_ACCOUNT},
        {"change credential sends what is set",
         [&] { return tavon.SendChangeCredential("rider", "mail", "tok", "", "a@b.example", ""); }, "POST",
         "/me/credentials/mail:rider", {{"access_token", "tok"}, {"new_contact_address", "a@b.example"}},
         APIBaseEvent::OP_CHANGE_CREDENTIAL},
        {"retrieve password", [&] { return tavon.SendRetrievePassword("rider", "mail"); }, "POST",
         "/mail:rider/password", {}, APIBaseEvent::OP_RETRIEVE_PASSWORD},
        {"a user name cannot add path segments", [&] { return tavon.SendCheckAccountExists("../../admin", "a/b"); },
         "GET", "/a%2Fb:..%2F..%2Fadmin", {}, APIBaseEvent::OP_CHECK_ACCOUNT_EXISTS},
    };
    // The server's record is never emptied, so its size must equal this count. The first case
    // expects exactly one request, which also shows that locating the component sent nothing to
    // the authentication server.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PumpHeard waits for a total number of events, so one left from the previous case would
        // end the wait before this reply came.
        events.heard.clear();
        ASSERT_TRUE(c.send());
        ++sent;
        ASSERT_TRUE(PumpHeard(tavon, events, 1));
        auto requests = AuthRequests();
        // This has to stop the test on a mismatch, because back() below needs at least one
        // request.
        ASSERT_EQ(requests.size(), sent);
        const RecordedRequest& r = requests.back();
        EXPECT_EQ(r.method, c.method);
        // POST operations carry their parameters in the query as well, so the body is empty for
        // both methods.
        EXPECT_TRUE(r.body.empty());
        Target t = SplitTarget(r.target);
        EXPECT_EQ(t.path, c.path);
        EXPECT_EQ(t.query, c.query);
        const Heard& h = events.heard[0];
        EXPECT_EQ(h.type, APIBaseEvent::kSuccess);
        EXPECT_EQ(h.opCode, c.op);
        EXPECT_EQ(h.response, c.op == APIBaseEvent::OP_AUTHORIZE ? tokenReply : "reply to " + c.path);
        // The token of an encrypt reply is the whole body as received, not a JSON member. The
        // recorder fills it only when the event really is a TavonEncryptTokenEvent.
        if (c.op == APIBaseEvent::OP_ENCRYPT_TOKEN) EXPECT_EQ(h.token, h.response);
        // The entry queued by the send must be gone once its event has been heard; a leftover
        // would be matched with the next case's reply.
        EXPECT_TRUE(tavon.GetExpectedReplies().empty());
    }
    // The token came from the two authorize cases at the top of the table. The later replies are
    // plain text and must not have touched it.
    EXPECT_EQ(tavon.GetAccessToken(), "T9");
    // No password, token or nonce reached the log.
    EXPECT_FALSE(Logged("s3cret"));
    // The equals sign matters: "tok" alone would also match inside names such as access_token and
    // encrypt_token, while "=tok" matches only a logged value.
    EXPECT_FALSE(Logged("=tok"));
    EXPECT_FALSE(Logged("=n1"));
    // Shows that the parameters were logged in masked form, so the checks above did not pass
    // merely because nothing had been logged.
    EXPECT_TRUE(Logged("password=***"));
}

// The authorize-first operations: no event 19 in between, the follow-up carries the new token.
TEST_F(TavonTest, AuthorizeFirstOperationsSendTheirRequestWithTheNewToken) {
    StartServices();
    SetAuthAnswer([](const RecordedRequest& r) {
        std::string path = SplitTarget(r.target).path;
        return Ok(path == "/authorize" ? R"({"access_token":"fresh"})" : "done " + path);
    });
    TavonComponent tavon;
    EventRecorder events;
    events.Listen(tavon);
    ReadyTavon(tavon, events);
    // The scope belongs to the authorization sent first; the path, query and op code belong to the
    // request that follows it.
    struct Case {
        const char* name;
        std::function<bool()> start;
        const char* scope;
        std::string path;
        std::vector<std::pair<std::string, std::string>> query;
        APIBaseEvent::OpCode op;
    };
    AuthorizeParam p = Credentials();
    // The access_token of each expected query is "fresh", the value from the /authorize reply, so
    // a follow-up sent before that reply was read could not match. Change credential gets an empty
    // contact address here and leaves that parameter out.
    const Case cases[] = {
        {"change credential", [&] { return tavon.ChangeCredential("rider", "mail", p, "newpw", "", "sms"); },
         "auth_credential", "/me/credentials/mail:rider",
         {{"access_token", "fresh"}, {"new_contact_address_type", "sms"}, {"new_password", "newpw"}},
         APIBaseEvent::OP_CHANGE_CREDENTIAL},
        {"add credentials", [&] { return tavon.AddCredentials("rider2", "pw2", "phone", p); }, "auth",
         "/me/credentials",
         {{"access_token", "fresh"}, {"credential_type", "phone"}, {"password", "pw2"}, {"username", "rider2"}},
         APIBaseEvent::OP_ADD_CREDENTIALS},
        {"add permission", [&] { return tavon.AddPermission("rider", "mail", p, "message"); }, "auth",
         "/me/permissions",
         {{"access_token", "fresh"}, {"credential_type", "mail"}, {"scope", "message"}, {"username", "rider"}},
         APIBaseEvent::OP_ADD_PERMISSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.heard.clear();
        // Requests of earlier cases stay in the record, so this case's pair is found at the
        // indexes before and before + 1.
        size_t before = AuthRequests().size();
        ASSERT_TRUE(c.start());
        // Both entries are queued at the start: one for the authorization and one for the
        // operation that is to follow it.
        ASSERT_EQ(tavon.GetExpectedReplies().size(), 2u);
        ASSERT_TRUE(PumpHeard(tavon, events, 1));
        // A few more steps give a surplus event the chance to show up before the count is checked.
        // An event for the authorization itself would have come first and taken index 0.
        for (int i = 0; i < 3; ++i) tavon.Update();
        ASSERT_EQ(events.heard.size(), 1u);
        EXPECT_EQ(events.heard[0].opCode, c.op);
        EXPECT_EQ(events.heard[0].response, "done " + c.path);
        auto requests = AuthRequests();
        ASSERT_EQ(requests.size(), before + 2);
        Target authorize = SplitTarget(requests[before].target);
        EXPECT_EQ(authorize.path, "/authorize");
        EXPECT_EQ(authorize.Param("scope"), c.scope);
        // Has is false only when the key is missing altogether; a key sent with an empty value
        // would count as present.
        EXPECT_FALSE(authorize.Has("for_username"));
        EXPECT_FALSE(authorize.Has("for_credential_type"));
        Target followUp = SplitTarget(requests[before + 1].target);
        EXPECT_EQ(requests[before + 1].method, "POST");
        EXPECT_EQ(followUp.path, c.path);
        EXPECT_EQ(followUp.query, c.query);
        EXPECT_TRUE(tavon.GetExpectedReplies().empty());
    }
}

// The token of the last authorization: replies without one keep it and still end in event 19; a
// reply that is not JSON keeps it and ends in a failure.
TEST_F(TavonTest, AuthorizationRepliesAndTheToken) {
    // The test thread changes the reply between cases while the server's thread reads it, so both
    // sides take the lock.
    std::string reply;
    std::mutex lock;
    StartServices();
    SetAuthAnswer([&](const RecordedRequest&) {
        std::lock_guard<std::mutex> guard(lock);
        return Ok(reply);
    });
    TavonComponent tavon;
    EventRecorder events;
    events.Listen(tavon);
    ReadyTavon(tavon, events);
    // Being located and ready does not bring a token; only an authorization does.
    EXPECT_EQ(tavon.GetAccessToken(), "");
    struct Case {
        const char* body;
        int32_t type;
        const char* token;
    };
    // The order of the cases matters, because they share one component and each expected token
    // builds on the last. A1 survives a reply without a token and one with null, A2 replaces it,
    // and the cut-off A3 reply fails and leaves A2. The array is valid JSON without a token, so it
    // counts as a success.
    const Case cases[] = {
        {R"({"access_token":"A1","expires_in":3600})", 0, "A1"},
        {R"({"expires_in":3600})", 0, "A1"},
        {R"({"access_token":null})", 0, "A1"},
        {R"({"access_token":"A2"})", 0, "A2"},
        {R"({"access_token":"A3)", 1, "A2"},
        {R"([1,2])", 0, "A2"},
        {"<html>", 1, "A2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        {
            std::lock_guard<std::mutex> guard(lock);
            reply = c.body;
        }
        events.heard.clear();
        ASSERT_TRUE(tavon.SendAuthorize(Credentials(), "auth", "", ""));
        ASSERT_TRUE(PumpHeard(tavon, events, 1));
        EXPECT_EQ(events.heard[0].type, c.type);
        EXPECT_EQ(events.heard[0].opCode, APIBaseEvent::OP_AUTHORIZE);
        // The body is passed on unchanged even when it could not be parsed.
        EXPECT_EQ(events.heard[0].response, c.body);
        EXPECT_EQ(tavon.GetAccessToken(), c.token);
        // The component has to be idle after a failure too, or the next case's send would be
        // refused.
        EXPECT_TRUE(tavon.IsIdle());
        EXPECT_TRUE(tavon.GetExpectedReplies().empty());
    }
    // A new Initialize empties the token.
    events.heard.clear();
    ReadyTavon(tavon, events);
    EXPECT_EQ(tavon.GetAccessToken(), "");
}

// Port 80 is left out of the URLs; an empty host is a malformed answer whatever the port.
TEST_F(TavonTest, LocatedHostAndPort) {
    StartServices();
    struct Case {
        const char* answer;
        bool located;
        const char* hostPort;
        // The URL a request is sent to (empty: nothing can be sent).
        const char* url;
    };
    // An answer counts only with both a host and a port: "auth.example" without a port fails just
    // like ":80" without a host. A failed answer leaves the host and port string empty.
    const Case cases[] = {
        {"auth.example:80", true, "auth.example", "https://auth.example/verify"},
        {"auth.example:8443", true, "auth.example:8443", "https://auth.example:8443/verify"},
        {":80", false, "", ""},
        {":8443", false, "", ""},
        {"auth.example", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The answer has to be in place before Initialize, which is what asks the locator. Each
        // case uses a new component, so nothing located earlier carries over.
        SetLocatorAnswer("auth", c.answer);
        TavonComponent tavon;
        EventRecorder events;
        events.Listen(tavon);
        ASSERT_TRUE(tavon.Initialize(Credentials(), 8));
        ASSERT_TRUE(PumpHeard(tavon, events, 1));
        const Heard& h = events.heard[0];
        if (c.located) {
            EXPECT_EQ(h.type, APIBaseEvent::kSuccess);
            EXPECT_EQ(h.opCode, APIBaseEvent::OP_AUTH_READY);
            EXPECT_EQ(tavon.GetState(), APIBase::Idle);
            ASSERT_TRUE(tavon.SendVerifyToken("t", "n"));
            EXPECT_TRUE(Logged(std::string("op 27 ") + c.url));
        } else {
            EXPECT_EQ(h.type, APIBaseEvent::kHttpFailure);
            EXPECT_EQ(h.status, 1);
            EXPECT_EQ(h.opCode, APIBaseEvent::OP_LOCATE);
            EXPECT_EQ(h.response, c.answer);
            EXPECT_EQ(tavon.GetState(), APIBase::Uninitialized);
            // A component that was not located refuses the send at once and queues no expected
            // reply for it.
            EXPECT_FALSE(tavon.SendVerifyToken("t", "n"));
            EXPECT_TRUE(tavon.GetExpectedReplies().empty());
        }
        EXPECT_EQ(tavon.GetHostPort(), c.hostPort);
    }
    // Without a configuration there is nothing to locate with.
    ServerConfig::SetAddress(ConfigServerAddress());
    TavonComponent tavon;
    EXPECT_FALSE(tavon.Initialize(Credentials(), 8));
    EXPECT_EQ(tavon.GetState(), APIBase::Uninitialized);
}

// A refused send and a failed request leave nothing in the expected replies, so the next success
// is handled under its own op code.
TEST_F(TavonTest, RefusalsAndFailuresLeaveNoStaleEntries) {
    StartServices();
    std::atomic<bool> failAuthorize{true};
    // Only /authorize fails; the other paths still succeed, so the requests after the failure can
    // show whether anything was left behind.
    SetAuthAnswer([&](const RecordedRequest& r) {
        std::string path = SplitTarget(r.target).path;
        if (path == "/authorize" && failAuthorize) return HttpReply::Whole(HttpResponseText(500, "Busy", "later"));
        return Ok("ok " + path);
    });
    TavonComponent tavon;
    EventRecorder events;
    events.Listen(tavon);
    ReadyTavon(tavon, events);

    // Refused while a request is outstanding: nothing queued for it.
    ASSERT_TRUE(tavon.SendVerifyToken("t", "n"));
    EXPECT_FALSE(tavon.SendRetrievePassword("rider", "mail"));
    EXPECT_FALSE(tavon.AddCredentials("a", "b", "c", Credentials()));
    // The one entry is the verification's. AddCredentials would have queued two, so a refusal that
    // came after queueing would show here.
    ASSERT_EQ(tavon.GetExpectedReplies().size(), 1u);
    ASSERT_TRUE(PumpHeard(tavon, events, 1));
    EXPECT_EQ(events.heard[0].opCode, APIBaseEvent::OP_VERIFY_TOKEN);
    EXPECT_TRUE(tavon.GetExpectedReplies().empty());

    // The authorization of an add-credentials fails: its entry and marker go with the failure.
    events.heard.clear();
    ASSERT_TRUE(tavon.AddCredentials("rider2", "pw2", "phone", Credentials()));
    ASSERT_TRUE(PumpHeard(tavon, events, 1));
    EXPECT_EQ(events.heard[0].type, APIBaseEvent::kHttpFailure);
    EXPECT_EQ(events.heard[0].status, 500);
    // The message is the reason phrase of the status line, "Busy", and not the body "later".
    EXPECT_EQ(events.heard[0].message, "Busy");
    // The failure is reported for the step that failed. A success would have been reported under
    // the op code of the add-credentials request instead.
    EXPECT_EQ(events.heard[0].opCode, APIBaseEvent::OP_AUTHORIZE);
    EXPECT_TRUE(tavon.GetExpectedReplies().empty());

    // The next request's success is its own, and no add-credentials request follows it.
    events.heard.clear();
    ASSERT_TRUE(tavon.SendCheckAccountExists("rider", "mail"));
    ASSERT_TRUE(PumpHeard(tavon, events, 1));
    // If the marker had survived the failure, this success could set off the add-credentials
    // request; the extra steps give it time to do so.
    for (int i = 0; i < 3; ++i) tavon.Update();
    ASSERT_EQ(events.heard.size(), 1u);
    EXPECT_EQ(events.heard[0].type, APIBaseEvent::kSuccess);
    EXPECT_EQ(events.heard[0].opCode, APIBaseEvent::OP_CHECK_ACCOUNT_EXISTS);
    EXPECT_EQ(events.heard[0].response, "ok /mail:rider");
    for (const auto& r : AuthRequests()) EXPECT_NE(SplitTarget(r.target).path, "/me/credentials");

    // A send the HTTP client refuses ends in the request guard's failure, which drops its entry.
    events.heard.clear();
    tavon.SetHostPort("bad host", 443);
    ASSERT_FALSE(tavon.SendVerifyToken("t", "n"));
    // Moves only the fixture's clock, so the guard runs out without a real wait. Although the send
    // returned false, the listener still gets an event for it.
    clock.advanceMs(31000);
    ASSERT_TRUE(PumpHeard(tavon, events, 1));
    EXPECT_EQ(events.heard[0].type, APIBaseEvent::kTimeout);
    EXPECT_EQ(events.heard[0].message, "Request timeout");
    EXPECT_TRUE(tavon.GetExpectedReplies().empty());
}

}  // namespace
}  // namespace services_test
