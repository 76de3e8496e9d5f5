// The service request base against the loopback HTTP server: one request at a time, every outcome
// as one event delivered one per Update in order, the idle drop, the request guard, the
// keep-alive header; and the shared records (events, credentials, client ids, host and port).
#include "OnlineLib/APIBase.h"

#include "Externals/KVOnline/Transport/TransportTestSupport.h"
#include "online_support/HttpTestServer.h"

#include <gtest/gtest.h>

namespace api_base_test {

using namespace KVonlineLib;
using namespace KVBaseLib;
using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::HttpTestServer;
using transport_test::PumpUntil;

// A service that answers every 200 reply with the events it is told to raise.
class TestService : public APIBase {
public:
    // A service starts Uninitialized and refuses requests. Setting Idle here lets most tests send
    // without calling Initialize first; passing false keeps the initial state.
    explicit TestService(bool ready = true) {
        if (ready) SetState(Idle);
    }
    // Runs for a 200 reply and turns it into eventsPerReply numbered events: body "r" with a count
    // of 3 gives "r#0", "r#1" and "r#2". Dispatch puts them in line, and later Update calls hand
    // them to the listeners.
    bool OnResponseSuccess(KVXHttpEventResponseReady& reply) override {
        replies.push_back(reply.body);
        for (int i = 0; i < eventsPerReply; ++i) {
            APIBaseEvent e(APIBaseEvent::kSuccess);
            e.SetOpCode(GetOpCode());
            e.SetResponse(reply.body + "#" + std::to_string(i));
            Dispatch(e);
        }
        return true;
    }

    int eventsPerReply = 1;
    // Bodies of the replies that reached OnResponseSuccess; it stays empty when a request fails,
    // which the failure test checks.
    std::vector<std::string> replies;
};

// The values of one event, copied inside the handler so that a test can check them after the event
// is gone.
struct Delivered {
    int32_t type;
    APIBaseEvent::OpCode opCode;
    int32_t status;
    std::string message;
    std::string response;
};

class Listener {
public:
    // Registers for types 0 to 3 unless told otherwise, so an event of type 7 finds no listener.
    // Calling it for a second service adds that service's events to the same list.
    void Listen(APIBase& service, std::initializer_list<int32_t> types = {0, 1, 2, 3}) {
        for (int32_t type : types) service.AddMemberListener(type, this, &Listener::On);
    }
    // The cast relies on the services dispatching APIBaseEvent objects for the registered types.
    // The event is stored before onEvent runs, so the callback already finds it counted in heard.
    void On(EventDispatcher&, KVXEvent& e) {
        auto& event = static_cast<APIBaseEvent&>(e);
        heard.push_back({event.type, event.opCode, event.status, event.message, event.response});
        if (onEvent) onEvent();
    }
    std::vector<Delivered> heard;
    std::function<void()> onEvent;
};

class APIBaseTest : public transport_test::TransportFixture {
protected:
    // Moves the test clock on by the lookup guard time. Tests call it before a request that has to
    // open a new connection, and skip it where the open one is used again.
    void AllowLookup() { clock.advanceMs(KVXSockPosixImp::kLookupGuardMs); }
    std::string Url(uint16_t port, const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    // The count is the total in heard, not the number of new events, so a test that goes on with
    // the same listener waits for 2 after it has seen 1, or clears the list first.
    bool PumpHeard(TestService& service, Listener& listener, size_t count) {
        return PumpUntil(service, [&] { return listener.heard.size() >= count; });
    }
};

// Covers both refusals: before the service is ready and while a request is under way. Neither may
// disturb what the service holds.
TEST_F(APIBaseTest, RequestsNeedAnIdleService) {
    TestService fresh(false);
    Listener listener;
    listener.Listen(fresh);
    EXPECT_EQ(fresh.GetState(), APIBase::Uninitialized);
    EXPECT_FALSE(fresh.GetRequest(APIBaseEvent::OP_GET_CONFIG, "http://127.0.0.1:1/"));
    EXPECT_FALSE(fresh.PostRequest(APIBaseEvent::OP_DEL_MSG, "http://127.0.0.1:1/", "b", {}, {}));
    // A request refused in this state does not even create the HTTP client.
    EXPECT_EQ(fresh.GetHttpClient(), nullptr);
    EXPECT_TRUE(fresh.Update());
    EXPECT_TRUE(listener.heard.empty());

    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "done"))}});
    AllowLookup();
    TestService service;
    listener.Listen(service);
    ASSERT_TRUE(service.GetRequest(APIBaseEvent::OP_LOCATE, Url(server.Port(), "/locate"), {{"service", "message"}}));
    EXPECT_EQ(service.GetState(), APIBase::Waiting);
    // The refusal leaves the running request alone: the operation code stays OP_LOCATE, and the
    // server ends up with one request, not two.
    EXPECT_FALSE(service.GetRequest(APIBaseEvent::OP_RCV_MSG, Url(server.Port(), "/other")));
    EXPECT_EQ(service.GetOpCode(), APIBaseEvent::OP_LOCATE);
    ASSERT_TRUE(PumpHeard(service, listener, 1));
    EXPECT_EQ(listener.heard[0].type, APIBaseEvent::kSuccess);
    EXPECT_EQ(listener.heard[0].opCode, APIBaseEvent::OP_LOCATE);
    EXPECT_EQ(listener.heard[0].response, "done#0");
    EXPECT_EQ(service.GetState(), APIBase::Idle);
    ASSERT_EQ(server.RequestCount(), 1u);
    // Parameters of a GET are appended to the path as a query.
    EXPECT_EQ(server.Requests()[0].target, "/locate?service=message");
}

TEST_F(APIBaseTest, EventsReachTheListenersOnePerUpdateInOrder) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "r"))}});
    AllowLookup();
    TestService service;
    // One reply now raises three events at once, which is what makes the order and the pace of
    // delivery visible.
    service.eventsPerReply = 3;
    Listener listener;
    listener.Listen(service);
    ASSERT_TRUE(service.PostRequest(APIBaseEvent::OP_SND_MSG_2_USER, Url(server.Port(), "/send"), "body", {}, {}));
    ASSERT_TRUE(PumpHeard(service, listener, 1));
    // Pumping stopped at the first event, so exactly one here means that the Update which
    // delivered it left the other two waiting.
    EXPECT_EQ(listener.heard.size(), 1u);
    EXPECT_TRUE(service.Update());
    EXPECT_EQ(listener.heard.size(), 2u);
    EXPECT_TRUE(service.Update());
    ASSERT_EQ(listener.heard.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listener.heard[i].response, "r#" + std::to_string(i));
        EXPECT_EQ(listener.heard[i].opCode, APIBaseEvent::OP_SND_MSG_2_USER);
    }
    // With nothing left to deliver, Update still returns true and the count stays at 3.
    EXPECT_TRUE(service.Update());
    EXPECT_EQ(listener.heard.size(), 3u);
    // An event nobody listens to is dropped, and that Update says so.
    APIBaseEvent unheard(7);
    service.Dispatch(unheard);
    // False is reported just for the Update that drops the event; the next one finds the line
    // empty and returns true again.
    EXPECT_FALSE(service.Update());
    EXPECT_TRUE(service.Update());
}

TEST_F(APIBaseTest, AListenerMaySendTheNextRequest) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "one")),
                            HttpReply::Whole(HttpResponseText(200, "OK", "two"))}});
    AllowLookup();
    TestService service;
    Listener listener;
    listener.Listen(service);
    bool sentFromHandler = false;
    // Runs inside the delivery of the first event, so the service must be Idle again before its
    // listeners are called, or this request would be refused. The size check stops the second
    // reply from sending a third request.
    listener.onEvent = [&] {
        if (listener.heard.size() == 1)
            sentFromHandler = service.GetRequest(APIBaseEvent::OP_RCV_MSG, Url(server.Port(), "/2"));
    };
    ASSERT_TRUE(service.GetRequest(APIBaseEvent::OP_RCV_MSG, Url(server.Port(), "/1")));
    ASSERT_TRUE(PumpHeard(service, listener, 2));
    EXPECT_TRUE(sentFromHandler);
    EXPECT_EQ(listener.heard[1].response, "two#0");
    // Both requests travelled over one connection, so sending from a handler does not force a new
    // one.
    EXPECT_EQ(server.Accepted(), 1u);
}

TEST_F(APIBaseTest, FailuresBecomeTypedEvents) {
    uint16_t closedPort;
    {
        // Opening a server and letting it go yields a port number where nothing listens any more,
        // which the I/O error row needs.
        HttpTestServer gone({});
        closedPort = gone.Port();
    }
    // The replies are used up in the order of the rows below: 404, 500, then one that never comes.
    // The rows therefore cannot be reordered without changing this list.
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(404, "Not Found", "no such page")),
                            HttpReply::Whole(HttpResponseText(500, "", "")), HttpReply::Never()}});
    struct Case {
        const char* name;
        std::string url;
        int32_t type;
        int32_t status;
        const char* message;
        const char* response;
        // Clock milliseconds to move once the request is out (0: none).
        uint64_t advance;
    };
    // The time-out row expects an empty message, which tells the HTTP client's own time-out from
    // the request guard's, whose event says "Request timeout".
    const Case cases[] = {
        {"a 404 with its reason and body", Url(server.Port(), "/a"), APIBaseEvent::kHttpFailure, 404, "Not Found",
         "no such page", 0},
        {"a 500 with an empty reason", Url(server.Port(), "/b"), APIBaseEvent::kHttpFailure, 500, "", "", 0},
        {"the HTTP client's time-out", Url(server.Port(), "/c"), APIBaseEvent::kTimeout, 2, "", "",
         KVXHttpComponent::kRequestTimeoutMs + 1},
        {"an I/O error", Url(closedPort, "/d"), APIBaseEvent::kIoError, 3, "", "", 0},
    };
    AllowLookup();
    TestService service;
    Listener listener;
    listener.Listen(service);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.heard.clear();
        AllowLookup();
        ASSERT_TRUE(service.GetRequest(APIBaseEvent::OP_VERIFY_TOKEN, c.url));
        if (c.advance) {
            // The clock may move only once the request has reached the server. The time-out row is
            // the third one, hence 3; a row added before it that also reaches this server changes
            // the number.
            ASSERT_TRUE(PumpUntil(service, [&] { return server.RequestCount() == 3; }));
            clock.advanceMs(c.advance);
        }
        ASSERT_TRUE(PumpHeard(service, listener, 1));
        const Delivered& d = listener.heard[0];
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.response, c.response);
        EXPECT_EQ(d.opCode, APIBaseEvent::OP_VERIFY_TOKEN);
        EXPECT_EQ(service.GetState(), APIBase::Idle);
        // A failure is turned into an event by the base alone, without passing through
        // OnResponseSuccess.
        EXPECT_TRUE(service.replies.empty());
    }
    // Nothing more follows, not even the request guard.
    listener.heard.clear();
    // 40 s is beyond the 31 s at which the request guard acts, so a guard left running after one
    // of the failures would show up as a further event.
    clock.advanceMs(40000);
    for (int i = 0; i < 5; ++i) service.Update();
    EXPECT_TRUE(listener.heard.empty());
}

// A URL scheme that cannot be sent makes GetRequest return false, yet the request counts as begun:
// the service is Waiting and keeps the operation code. A false return therefore does not promise
// that no event will follow. The guard ends the wait.
TEST_F(APIBaseTest, ARefusedSendEndsWithRequestTimeoutAt31Seconds) {
    TestService service;
    Listener listener;
    listener.Listen(service);
    EXPECT_FALSE(service.GetRequest(APIBaseEvent::OP_AUTHORIZE, "ftp://auth.test/authorize"));
    EXPECT_EQ(service.GetState(), APIBase::Waiting);
    EXPECT_NE(service.GetHttpClient(), nullptr);
    // The guard needs more than 30 whole seconds: 30,999 ms count as 30 and do nothing, one
    // millisecond more makes 31.
    clock.advanceMs(30999);
    EXPECT_TRUE(service.Update());
    EXPECT_TRUE(listener.heard.empty());
    clock.advanceMs(1);
    service.Update();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].type, APIBaseEvent::kTimeout);
    EXPECT_EQ(listener.heard[0].status, 2);
    EXPECT_EQ(listener.heard[0].message, "Request timeout");
    EXPECT_EQ(listener.heard[0].opCode, APIBaseEvent::OP_AUTHORIZE);
    // The guard drops the HTTP client along with the request, so the next request has to create a
    // new one.
    EXPECT_EQ(service.GetHttpClient(), nullptr);
    EXPECT_EQ(service.GetState(), APIBase::Idle);
    EXPECT_TRUE(Logged("Request Timeout(30s), Closing HTTP", Log::KVONLINE_LOG_NOTICE));
}

TEST_F(APIBaseTest, TheIdleConnectionIsDroppedAfterTheKeepAlive) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "a")),
                            HttpReply::Whole(HttpResponseText(200, "OK", "b"))}});
    AllowLookup();
    TestService service;
    Listener listener;
    listener.Listen(service);
    AuthorizeParam none;
    // Empty credentials are accepted here; what matters to this test is the keep-alive time passed
    // with them.
    ASSERT_TRUE(service.Initialize(none, APIBase::kDefaultKeepAliveSeconds));
    ASSERT_TRUE(service.GetRequest(APIBaseEvent::OP_RCV_MSG, Url(server.Port(), "/")));
    ASSERT_TRUE(PumpHeard(service, listener, 1));
    ASSERT_NE(service.GetHttpClient(), nullptr);
    // With a limited keep-alive time the service adds no Connection header of its own.
    EXPECT_EQ(server.Requests()[0].FieldCount("Connection"), 0u);
    // More than 8 whole seconds of idleness drop it.
    clock.advanceMs(8999);
    // 8,999 ms are 8 whole seconds, which is not more than 8, so the connection survives this
    // Update; at 9,000 ms the next one drops it.
    service.Update();
    EXPECT_NE(service.GetHttpClient(), nullptr);
    clock.advanceMs(1);
    service.Update();
    EXPECT_EQ(service.GetHttpClient(), nullptr);
    EXPECT_TRUE(Logged("IDLE Timeout(8s), Closing HTTP", Log::KVONLINE_LOG_NOTICE));
    // The server notices the close on its own side and in its own time, so the test waits for it.
    EXPECT_TRUE(online_test::WaitUntil([&] { return server.Closed(0); }));
    // The next request makes a new one.
    AllowLookup();
    ASSERT_TRUE(service.GetRequest(APIBaseEvent::OP_RCV_MSG, Url(server.Port(), "/")));
    ASSERT_TRUE(PumpHeard(service, listener, 2));
    // The second accepted connection proves that the dropped one was not used again.
    EXPECT_EQ(server.Accepted(), 2u);
}

// A keep-alive of -1 switches the idle drop off and makes the service send "Connection:
// Keep-Alive", unless the caller supplies that header.
TEST_F(APIBaseTest, KeepAliveMinusOneNeverDropsAndAsksTheServerToKeep) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "a")),
                            HttpReply::Whole(HttpResponseText(200, "OK", "b"))}});
    AllowLookup();
    TestService service;
    Listener listener;
    listener.Listen(service);
    ASSERT_TRUE(service.Initialize(AuthorizeParam(), -1));
    ASSERT_TRUE(service.GetRequest(APIBaseEvent::OP_RCV_MSG, Url(server.Port(), "/")));
    ASSERT_TRUE(PumpHeard(service, listener, 1));
    // An hour of idleness is far beyond the default of 8 seconds, and the client must still be
    // there after several updates.
    clock.advanceMs(3600 * 1000);
    for (int i = 0; i < 3; ++i) service.Update();
    ASSERT_NE(service.GetHttpClient(), nullptr);
    // A Connection header of the caller's own, in any case, is left as it is.
    ASSERT_TRUE(service.PostRequest(APIBaseEvent::OP_DEL_MSG, Url(server.Port(), "/"), "x", {}, {{"connection", "close"}}));
    ASSERT_TRUE(PumpHeard(service, listener, 2));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Field("Connection"), "Keep-Alive");
    // A count of 1 shows that the service recognised the lower-case "connection" as the same
    // header and did not add a second one.
    EXPECT_EQ(requests[1].FieldCount("Connection"), 1u);
    EXPECT_EQ(requests[1].Field("Connection"), "close");
    EXPECT_EQ(server.Accepted(), 1u);
}

TEST(APIBaseRecordsTest, CredentialsAreCompleteOnlyWithAllFourTexts) {
    AuthorizeParam full;
    full.grant_type = "password";
    full.username = "ann";
    full.password = "secret";
    full.credential_type = "email";
    EXPECT_TRUE(full.isInit());
    // Pointers to members let one loop empty each required text in turn, starting from a fresh
    // full copy every time.
    std::string AuthorizeParam::*texts[] = {&AuthorizeParam::grant_type, &AuthorizeParam::username,
                                            &AuthorizeParam::password, &AuthorizeParam::credential_type};
    for (auto text : texts) {
        AuthorizeParam one = full;
        (one.*text).clear();
        // A filled client id must not make up for the missing text: isInit does not count the
        // client id fields. The last check says the same for a client id number.
        one.client_id_text1 = "filled";
        EXPECT_FALSE(one.isInit());
    }
    AuthorizeParam empty;
    empty.client_id_number1 = 1;
    EXPECT_FALSE(empty.isInit());
}

TEST(APIBaseRecordsTest, ClientIdsAndHostPorts) {
    AuthorizeParam param;
    param.client_id_number1 = 12;
    param.client_id_number2 = 3;
    param.client_id_text1 = "a";
    param.client_id_text2 = "b";
    // The order is number1, number2, text1, text2, joined by colons.
    EXPECT_EQ(APIBase::MakeClientId(param), "12:3:a:b");
    param.client_id_number1 = -7;
    // A text of 500 characters checks that the id is not cut to a fixed length; the -7 checks that
    // the sign is kept.
    param.client_id_text1 = std::string(500, 'x');
    const std::string id = APIBase::MakeClientId(param);
    EXPECT_EQ(id, "-7:3:" + std::string(500, 'x') + ":b");

    TestService service;
    service.SetHostPort("api.test", 80);
    // Port 80 is left out of the text; another port is appended after a colon.
    EXPECT_EQ(service.GetHostPort(), "api.test");
    service.SetHostPort("api.test", 8443);
    EXPECT_EQ(service.GetHostPort(), "api.test:8443");
}

TEST(APIBaseRecordsTest, EventsCopyTheirValues) {
    APIBaseEvent e(APIBaseEvent::kHttpFailure);
    EXPECT_EQ(e.GetOpCode(), APIBaseEvent::OP_NONE);
    e.SetOpCode(APIBaseEvent::OP_RETRIEVE_PASSWORD);
    e.SetStatus(200);
    // SetStatus(200) leaves the status at 0, so a non-zero status marks something other than plain
    // success. The 503 below is stored.
    EXPECT_EQ(e.GetStatus(), 0);
    e.SetStatus(503);
    e.SetMessage("Service Unavailable");
    e.SetResponse("later");
    // Clone hands over a new object that the caller must delete. The dynamic_cast shows that the
    // copy is still an APIBaseEvent, and not just its base part, so the extra fields survive.
    std::unique_ptr<KVXEvent> clone(e.Clone());
    auto* copy = dynamic_cast<APIBaseEvent*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, APIBaseEvent::kHttpFailure);
    EXPECT_EQ(copy->GetOpCode(), APIBaseEvent::OP_RETRIEVE_PASSWORD);
    EXPECT_EQ(copy->GetStatus(), 503);
    EXPECT_EQ(copy->message, "Service Unavailable");
    EXPECT_EQ(copy->response, "later");
    APIBaseEvent other(APIBaseEvent::kTimeout);
    // Assignment copies the values but not the type: other takes over 503 and "later" and remains
    // a kTimeout event.
    other = e;
    EXPECT_EQ(other.type, APIBaseEvent::kTimeout);
    EXPECT_EQ(other.GetStatus(), 503);
    EXPECT_EQ(other.response, "later");
}

}  // namespace api_base_test
