// The HTTP client against a loopback HTTP/1.1 server that parses what it receives with Beast:
// connection reuse, host switches, closes, the request text on the wire, refusals, the time-out on
// the replaced clock, hostile replies, and HTTPS with the test CA.
#include "Externals/KVOnline/Http/HttpTestSupport.h"

#include "BaseLib/Configuration.h"
#include "BaseLib/KVXProxy.h"

namespace http_component_test {

using namespace KVBaseLib;
using namespace http_test;
using online_test::ChunkedResponseText;
using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::HttpTestServer;
using online_test::WaitUntil;
using transport_test::PumpUntil;

using HttpComponentTest = HttpFixture;

// Runs three requests one after another against a script for a single connection. The replies come
// whole, in pieces and byte by byte, so the result must not depend on how the reads fall. The
// accepted count at the end proves that no send opened a second connection.
TEST_F(HttpComponentTest, TwoSendsShareOneConnectionHoweverTheRepliesAreCut) {
    const std::string second = HttpResponseText(200, "OK", "second body", {{"X-Part", "2"}});
    const std::string third = HttpResponseText(201, "Created", "third");
    // The status line "HTTP/1.1 200 OK" with its CR LF is 17 bytes long, so the cuts fall inside
    // that line, right after it, one byte into what follows, and just before the last body byte.
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "first")),
                            HttpReply::Split(second, {1, 17, 18, second.size() - 1}), HttpReply::Bytewise(third)}});
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    const std::string urls[] = {Url(server.Port(), "/a"), Url(server.Port(), "/b/c"), Url(server.Port(), "/d")};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(i == 2 ? component.SendByPost(urls[i], "x=1") : component.SendByGet(urls[i]));
        ASSERT_TRUE(PumpEvents(component, heard, i + 1));
        EXPECT_EQ(component.GetState(), KVXHttpComponent::kConnected);
        EXPECT_FALSE(component.IsWaiting());
    }
    ASSERT_EQ(heard.Count(), 3u);
    EXPECT_EQ(heard.events[0].body, "first");
    EXPECT_EQ(heard.events[0].url, urls[0]);
    EXPECT_EQ(heard.events[1].body, "second body");
    // Header names are stored in lower case: the server sent X-Part and the map holds x-part. The
    // keys that begin with response_ are taken from the status line and share the map.
    EXPECT_EQ(heard.events[1].headers.at("x-part"), "2");
    EXPECT_EQ(heard.events[1].headers.at("response_ver"), "HTTP/1.1");
    EXPECT_EQ(heard.events[2].responseCode, 201);
    EXPECT_EQ(heard.events[2].body, "third");
    for (const HeardEvent& e : heard.events) {
        EXPECT_EQ(e.type, KVXHttpEventResponseReady::kType);
        EXPECT_EQ(e.message, "");
        EXPECT_FALSE(e.hasCause);
    }
    EXPECT_EQ(server.Accepted(), 1u);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    // The raw text is compared because Host is written without a blank after its colon and a GET
    // carries Content-Length: 0. The parsed host further down would not show a change in that
    // blank.
    EXPECT_EQ(requests[0].raw, "GET /a HTTP/1.1\r\nHost:" + host + "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(requests[1].target, "/b/c");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, "x=1");
    for (const auto& r : requests) {
        EXPECT_EQ(r.parseError, "");
        EXPECT_EQ(r.Field("Host"), host);
        EXPECT_EQ(r.version, 11u);
    }
}

// Four sends go through one component, which keeps its connection only while host and port stay
// the same. AllowLookup precedes the three sends that need a new connection and is left out before
// the one that must reuse the old one.
TEST_F(HttpComponentTest, AnotherHostOrPortReplacesTheConnection) {
    // In a server script each inner list holds the replies of one accepted connection. This server
    // expects two connections, with one reply on the first and two on the second, and the sends
    // below must spread over them exactly like that.
    HttpTestServer first({{HttpReply::Whole(HttpResponseText(200, "OK", "1"))},
                          {HttpReply::Whole(HttpResponseText(200, "OK", "1")), HttpReply::Whole(HttpResponseText(200, "OK", "1"))}});
    HttpTestServer second({{HttpReply::Whole(HttpResponseText(200, "OK", "2"))}});
    UseTestResolver();
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    ASSERT_TRUE(component.SendByGet(Url(first.Port(), "/")));
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    // The same server under another name is another host.
    AllowLookup();
    ASSERT_TRUE(component.SendByGet(Url(first.Port(), "/", "http", "localhost")));
    EXPECT_EQ(component.GetHost(), "localhost");
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(first.Accepted(), 2u);
    EXPECT_TRUE(WaitUntil([&] { return first.Closed(0); }));
    // The same name in other letters is the same host.
    ASSERT_TRUE(component.SendByGet(Url(first.Port(), "/", "HTTP", "LocalHost")));
    EXPECT_EQ(component.GetHost(), "localhost");
    ASSERT_TRUE(PumpEvents(component, heard, 3));
    EXPECT_EQ(first.Accepted(), 2u);
    // Another port.
    AllowLookup();
    ASSERT_TRUE(component.SendByGet(Url(second.Port(), "/", "http", "localhost")));
    ASSERT_TRUE(PumpEvents(component, heard, 4));
    EXPECT_EQ(second.Accepted(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return first.Closed(1); }));
    EXPECT_EQ(heard.events[3].body, "2");
    for (const auto& e : heard.events) EXPECT_EQ(e.type, KVXHttpEventResponseReady::kType);
}

// A response with Connection: close is delivered as a normal answer but leaves the component in
// kDropped instead of kConnected. The next send to the same host must act on that and connect anew
// rather than write into the old connection.
TEST_F(HttpComponentTest, ConnectionCloseLeavesStateFiveAndTheNextSendConnectsAgain) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "bye", {{"Connection", "close"}}))},
                           {HttpReply::Whole(HttpResponseText(404, "Not Found", "missing"))}});
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/x")));
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    EXPECT_EQ(heard.Last().body, "bye");
    EXPECT_EQ(component.GetState(), KVXHttpComponent::kDropped);
    // Waiting for the close first matters: otherwise the updates that follow could run before
    // there was anything to notice, and the unchanged event count would prove nothing.
    EXPECT_TRUE(WaitUntil([&] { return server.Closed(0); }));
    // The server's close after such a response raises nothing.
    for (int i = 0; i < 20; ++i) component.Update();
    EXPECT_EQ(heard.Count(), 1u);

    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/y")));
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(server.Accepted(), 2u);
    const HeardEvent& missing = heard.Last();
    // An HTTP error status is still a ready response. Only a failure of the transport, of parsing
    // or of time gives another event type.
    EXPECT_EQ(missing.type, KVXHttpEventResponseReady::kType);
    EXPECT_EQ(missing.responseCode, 404);
    EXPECT_EQ(missing.headers.at("response_msg"), "Not Found");
    EXPECT_EQ(missing.body, "missing");
    EXPECT_EQ(component.GetState(), KVXHttpComponent::kConnected);
}

TEST_F(HttpComponentTest, TheUrlDecidesSchemePortAndPath) {
    struct Case {
        std::string url;
        bool https;
        uint16_t port;
        const char* requestLine;
    };
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "")),
                            HttpReply::Whole(HttpResponseText(200, "OK", "")),
                            HttpReply::Whole(HttpResponseText(200, "OK", "")),
                            HttpReply::Whole(HttpResponseText(200, "OK", ""))}});
    const std::string p = std::to_string(server.Port());
    // Sent to the server: the empty path, the root, an upper-case scheme, a query-like path.
    const Case sent[] = {
        {"http://127.0.0.1:" + p, false, server.Port(), "GET  HTTP/1.1"},
        {"http://127.0.0.1:" + p + "/", false, server.Port(), "GET / HTTP/1.1"},
        {"HTTP://127.0.0.1:" + p + "/Upper/", false, server.Port(), "GET /Upper/ HTTP/1.1"},
        {"hTTp://127.0.0.1:" + p + "/a b?c", false, server.Port(), "GET /a%20b%3Fc HTTP/1.1"},
    };
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    // The sends share one connection, so requests[i] belongs to sent[i]. The question mark in the
    // last URL goes out as %3F, like any other character of the path: no query is split off the
    // URL, and parameters are passed separately.
    for (size_t i = 0; i < std::size(sent); ++i) {
        SCOPED_TRACE(sent[i].url);
        ASSERT_TRUE(component.SendByGet(sent[i].url));
        ASSERT_TRUE(PumpEvents(component, heard, i + 1));
        EXPECT_EQ(heard.Last().type, KVXHttpEventResponseReady::kType);
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), i + 1);
        EXPECT_EQ(requests[i].raw.substr(0, requests[i].raw.find("\r\n")), sent[i].requestLine);
    }
    // Beast (like any strict server) refuses the empty target; the client sends what it was told.
    EXPECT_NE(server.Requests()[0].parseError, "");
    EXPECT_EQ(server.Accepted(), 1u);

    // Default and explicit ports, read before any connection is made (nothing connects before
    // an Update).
    const Case ports[] = {
        {"http://example.test/x", false, 80, nullptr},
        {"https://example.test/x", true, 443, nullptr},
        {"HTTPS://example.test:8080", true, 8080, nullptr},
        {"http://example.test:8080/", false, 8080, nullptr},
    };
    // A fresh component for each URL keeps one case from influencing the next. Without a port in
    // the URL the scheme supplies it, 80 or 443, while an explicit 8080 wins under both schemes.
    for (const Case& c : ports) {
        SCOPED_TRACE(c.url);
        KVXHttpComponent fresh;
        ASSERT_TRUE(fresh.SendByGet(c.url));
        EXPECT_EQ(fresh.GetHost(), "example.test");
        EXPECT_EQ(fresh.GetPort(), c.port);
        auto* direct = dynamic_cast<KVXProxyNone*>(fresh.GetProxy());
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(direct->GetRemotePort(), c.port);
    }
}

// Each entry must be turned down inside the send call itself: it returns false, makes no proxy and
// leaves no request pending. No server is needed, because nothing may reach the network.
TEST_F(HttpComponentTest, RefusedUrlsAndRequestsTouchNoConnection) {
    struct Case {
        std::string url;
        HttpStringMap parameters;
        HttpStringMap headers;
        std::string body;
        const char* logged;
    };
    // The port 65616 is 65536 + 80, so a number cut down to 16 bits would pass as 80. The three
    // credential entries put the secret into a parameter, a header and the body in turn, since
    // plain http must be refused for each of these places.
    const Case cases[] = {
        {"example.test/x", {}, {}, "", "Parse URL failed:url:example.test/x"},
        {"http:/example.test", {}, {}, "", "Parse URL failed:url:http:/example.test"},
        {"http:x/example.test/", {}, {}, "", "Parse URL failed:url:http:x/example.test/"},
        {"ftp://example.test/x", {}, {}, "", "Only support http/https: url:ftp://example.test/x"},
        {"http:///x", {}, {}, "", "Parse domain and port failed:url:http:///x"},
        {"http://:8080/x", {}, {}, "", "Parse domain and port failed:url:http://:8080/x"},
        {"http://a:1:2/", {}, {}, "", "Parse domain and port failed:url:http://a:1:2/"},
        {"http://a:/", {}, {}, "", "Parse domain and port failed:url:http://a:/"},
        {"http://a:http/", {}, {}, "", "Parse domain and port failed:url:http://a:http/"},
        {"http://a:0/", {}, {}, "", "Parse domain and port failed:url:http://a:0/"},
        {"http://a:65616/", {}, {}, "", "Parse domain and port failed:url:http://a:65616/"},
        {"http://user@a/", {}, {}, "", "Parse domain and port failed:url:http://user@a/"},
        {"http://a b/", {}, {}, "", "Parse domain and port failed:url:http://a b/"},
        {"http://a/login", {{"password", "hunter2"}}, {}, "", "Credentials only over https: url:http://a/login"},
        {"http://a/login", {}, {{"Authorization", "Bearer x"}}, "", "Credentials only over https"},
        {"http://a/login", {}, {}, "{\"access_token\":\"t0k\"}", "Credentials only over https"},
        {"http://a/x", {}, {{"X", "1\r\nInjected: 1"}}, "", "Refused request: CR, LF or NUL in the value of the header X"},
        {"http://a/x", {{"k\r\n", "v"}}, {}, "", "Refused request: control character or blank in the parameter name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        recorder->Take();
        KVXHttpComponent component;
        const bool sent = c.body.empty() ? component.SendByGet(c.url, c.parameters, c.headers)
                                         : component.SendByPost(c.url, c.body, c.parameters, c.headers);
        EXPECT_FALSE(sent);
        EXPECT_EQ(component.GetProxy(), nullptr);
        EXPECT_EQ(component.GetPendingRequest(), "");
        // This has to come before the Take below, which empties the recorder. The expected text
        // may be just a part of the message, as in the shorter credential entries.
        EXPECT_TRUE(Logged(c.logged, Log::KVONLINE_LOG_ERROR)) << c.logged;
        for (const auto& r : recorder->Take()) {
            EXPECT_EQ(r.message.find("hunter2"), std::string::npos);
            EXPECT_EQ(r.message.find("t0k"), std::string::npos);
        }
    }
}

// Covers both sides of the moment the request goes out: before it, a new send replaces the pending
// one; after it, a new send is refused until the answer has arrived.
TEST_F(HttpComponentTest, OneRequestAtATime) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "for b")),
                            HttpReply::Whole(HttpResponseText(200, "OK", "for c"))}});
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    // A send before the first one went out replaces it.
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/a")));
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/b")));
    // From here to the refused sends the component is not updated, so it is still awaiting even if
    // the server has already answered. That makes the refusal independent of timing.
    ASSERT_TRUE(PumpUntil(component, [&] { return component.GetState() == KVXHttpComponent::kAwaitingResponse; }));
    // A send while the answer is awaited is refused, and the awaited answer still comes, also
    // when the refused send named another server.
    recorder->Take();
    EXPECT_FALSE(component.SendByGet(Url(server.Port(), "/c")));
    EXPECT_FALSE(component.SendByGet("http://elsewhere.test:1/"));
    EXPECT_TRUE(Logged("Waiting response.", Log::KVONLINE_LOG_ERROR));
    EXPECT_EQ(component.GetHost(), "127.0.0.1");
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    EXPECT_EQ(heard.Last().body, "for b");
    EXPECT_EQ(heard.Last().url, Url(server.Port(), "/b"));
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/c")));
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(heard.Last().body, "for c");
    // Two requests only: /a was replaced before it was written, and the refused sends left nothing
    // behind that could go out later.
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/b");
    EXPECT_EQ(requests[1].target, "/c");
    EXPECT_EQ(server.Accepted(), 1u);
}

// The clock is moved by hand, so the 30 seconds cost no real time. The first scripted connection
// stays silent and the second answers, which lets the same test show the recovery.
TEST_F(HttpComponentTest, TheRequestTimesOutAfter30SecondsOnTheClock) {
    HttpTestServer server({{HttpReply::Never()}, {HttpReply::Whole(HttpResponseText(200, "OK", "again"))}});
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/slow")));
    ASSERT_TRUE(PumpUntil(component, [&] { return server.RequestCount() == 1; }));
    // A step of the time of day changes nothing.
    clock.setWallMicroseconds(0);
    // The limit itself is still in time: at exactly kRequestTimeoutMs no event may come, and one
    // millisecond more makes the very next Update raise it.
    clock.advanceMs(KVXHttpComponent::kRequestTimeoutMs);
    for (int i = 0; i < 10; ++i) component.Update();
    EXPECT_EQ(heard.Count(), 0u);
    clock.advanceMs(1);
    component.Update();
    ASSERT_EQ(heard.Count(), 1u);
    EXPECT_EQ(heard.Last().type, KVXHttpEventRequestTimeout::kType);
    EXPECT_EQ(heard.Last().message, "Timeout");
    EXPECT_EQ(component.GetState(), KVXHttpComponent::kDropped);
    // A time-out discards the proxy, unlike Close, which keeps it. The next send therefore has to
    // make a new one.
    EXPECT_EQ(component.GetProxy(), nullptr);
    EXPECT_FALSE(component.IsWaiting());
    EXPECT_TRUE(WaitUntil([&] { return server.Closed(0); }));
    // The next send to the same server connects anew.
    AllowLookup();
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/slow")));
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(heard.Last().body, "again");
    EXPECT_EQ(server.Accepted(), 2u);
}

// Without a length the client cannot tell that a body is complete until the server closes. If the
// replies lacked ThenClose, both requests would run into the time-out, even the chunked one, whose
// last chunk does not end it.
TEST_F(HttpComponentTest, BodiesWithoutLengthEndAtTheClose) {
    HttpTestServer server(
        {{HttpReply::Split(ChunkedResponseText(200, "OK", {"hello", " world", std::string(300, 'z')}), {30, 52, 60})
              .ThenClose()},
         {HttpReply::Whole("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the end").ThenClose()}});
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/chunked")));
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    EXPECT_EQ(heard.Last().type, KVXHttpEventResponseReady::kType);
    // The body is the joined chunk data without the size lines. The third chunk of 300 bytes has
    // the size 12c in hex, so it also covers a size of several digits.
    EXPECT_EQ(heard.Last().body, "hello world" + std::string(300, 'z'));
    EXPECT_EQ(component.GetState(), KVXHttpComponent::kDropped);
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/plain")));
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(heard.Last().body, "until the end");
    EXPECT_EQ(server.Accepted(), 2u);
}

// A reply that ends its request with an error event, after which nothing more is heard and the
// next request (on a new connection) works.
struct HostileCase {
    const char* name;
    HttpReply reply;
    int32_t type;
    const char* message;
    // Only the beginning of the event's reason is compared, and an empty string here matches
    // whatever reason is given.
    const char* reason;
    // Real milliseconds between clock steps of one second, 0 when the clock is not moved.
    int trickle;
};

// Each entry gets its own server, whose second connection answers properly. One round of the loop
// thus shows the error, the silence after it and the recovery.
TEST_F(HttpComponentTest, HostileRepliesEachEndInOneEvent) {
    // The announced length 16777217 is one byte over 16 MiB, and the 70000 header bytes exceed
    // 65536. The two chunk errors need ThenClose because chunks are decoded only at the close. The
    // slow reply has 225 bytes, 17 for the status line, 8 up to the header value and 200 for the
    // value, so at about one byte per clock second it cannot finish within 30 seconds.
    const HostileCase cases[] = {
        {"a header over 64 KiB",
         HttpReply::Whole("HTTP/1.1 200 OK\r\nX-Big: " + std::string(70000, 'h') + "\r\nContent-Length: 0\r\n\r\n"),
         KVXHttpEventIoError::kType, "IO error.", "header block over 65536 bytes", 0},
        {"a length over the default limit", HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\nxx"),
         KVXHttpEventIoError::kType, "IO error.", "body over the limit of 16777216 bytes", 0},
        {"a body cut short of its length", HttpReply::Whole(HttpResponseText(200, "OK", "0123456789").substr(0, 45)).ThenClose(),
         KVXHttpEventIoError::kType, "Remote disconnect.", "the server closed the connection", 0},
        {"a malformed chunk size",
         HttpReply::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nxyz\r\n\r\n").ThenClose(),
         KVXHttpEventIoError::kType, "IO error.", "malformed chunk size \"xyz\"", 0},
        {"a chunk size that overflows",
         HttpReply::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff0\r\nx\r\n").ThenClose(),
         KVXHttpEventIoError::kType, "IO error.", "chunk size overflows", 0},
        {"no status code", HttpReply::Whole("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok"), KVXHttpEventIoError::kType,
         "IO error.", "response without a status code", 0},
        {"a status code that is no number", HttpReply::Whole("HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n"),
         KVXHttpEventIoError::kType, "IO error.", "malformed status code", 0},
        {"a reset", HttpReply::Reset(), KVXHttpEventIoError::kType, "IO error.", "connection failed or broke", 0},
        {"a close without an answer", HttpReply::Whole("").ThenClose(), KVXHttpEventIoError::kType,
         "Remote disconnect.", "the server closed the connection", 0},
        {"never answering", HttpReply::Never(), KVXHttpEventRequestTimeout::kType, "Timeout", "", 1},
        {"one byte per second", HttpReply::Slowly("HTTP/1.1 200 OK\r\nX-Slow: " + std::string(200, 's'), 40),
         KVXHttpEventRequestTimeout::kType, "Timeout", "", 40},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server({{c.reply}, {HttpReply::Whole(HttpResponseText(200, "OK", "fine"))}});
        AllowLookup();
        KVXHttpComponent component;
        HttpRecorder heard;
        heard.Listen(component);
        ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/hostile")));
        if (c.trickle > 0) {
            ASSERT_TRUE(PumpUntil(component, [&] { return server.RequestCount() == 1; }));
            // Each round pauses so that bytes can arrive, reads them with the first Update, then
            // moves the clock by one second and lets the second Update judge the time. Arriving
            // bytes must not extend the deadline: the event is due in round 31, when 31000 ms
            // exceed the 30000, and the bound of 40 only keeps a failing test from running on.
            for (int second = 0; second < 40 && heard.Count() == 0; ++second) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.trickle));
                component.Update();
                clock.advanceMs(1000);
                component.Update();
            }
        } else {
            ASSERT_TRUE(PumpEvents(component, heard, 1));
        }
        ASSERT_EQ(heard.Count(), 1u);
        EXPECT_EQ(heard.Last().type, c.type);
        EXPECT_EQ(heard.Last().message, c.message);
        EXPECT_EQ(heard.Last().reason.rfind(c.reason, 0), 0u) << heard.Last().reason;
        EXPECT_FALSE(component.IsWaiting());
        EXPECT_EQ(component.GetPendingRequest(), "");
        EXPECT_NE(component.GetState(), KVXHttpComponent::kAwaitingResponse);
        // Nothing is left to fire.
        clock.advanceMs(KVXHttpComponent::kRequestTimeoutMs + 1);
        for (int i = 0; i < 5; ++i) component.Update();
        EXPECT_EQ(heard.Count(), 1u);
        AllowLookup();
        ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/next")));
        ASSERT_TRUE(PumpEvents(component, heard, 2));
        EXPECT_EQ(heard.Last().type, KVXHttpEventResponseReady::kType);
        EXPECT_EQ(heard.Last().body, "fine");
        EXPECT_EQ(server.Accepted(), 2u);
    }
}

// The first body has no length, so the limit has to act on the bytes as they arrive and not on an
// announced size. The second body has exactly 1000 bytes and must pass: the limit is the largest
// size allowed, and it stays set for later requests.
TEST_F(HttpComponentTest, AConfiguredBodyLimitHolds) {
    HttpTestServer server({{HttpReply::Whole("HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'b')).ThenClose()},
                           {HttpReply::Whole(HttpResponseText(200, "OK", std::string(1000, 'c')))}});
    AllowLookup();
    KVXHttpComponent component;
    component.SetBodyLimit(1000);
    HttpRecorder heard;
    heard.Listen(component);
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/big")));
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    EXPECT_EQ(heard.Last().type, KVXHttpEventIoError::kType);
    EXPECT_EQ(heard.Last().reason, "body over the limit of 1000 bytes");
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/fits")));
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(heard.Last().body.size(), 1000u);
}

// The send returns true even though no connection can be made, since connecting starts only in a
// later Update. The failure then arrives as an event.
TEST_F(HttpComponentTest, AFailedConnectIsAnIoErrorAndTheNextSendTriesAgain) {
    uint16_t port;
    {
        // Takes a free port and gives it back when the block ends, so that nothing listens there
        // during the connects below.
        HttpTestServer gone({});
        port = gone.Port();
    }
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    ASSERT_TRUE(component.SendByGet(Url(port, "/")));
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    EXPECT_EQ(heard.Last().type, KVXHttpEventIoError::kType);
    EXPECT_EQ(heard.Last().message, "IO error.");
    EXPECT_TRUE(heard.Last().hasCause);
    // The state is kNoConnection and not kDropped, as there was no established connection to lose.
    EXPECT_EQ(component.GetState(), KVXHttpComponent::kNoConnection);
    EXPECT_FALSE(component.IsWaiting());
    // Nothing follows 30 s later.
    clock.advanceMs(KVXHttpComponent::kRequestTimeoutMs + 1);
    component.Update();
    EXPECT_EQ(heard.Count(), 1u);
    ASSERT_TRUE(component.SendByGet(Url(port, "/")));
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(heard.Last().type, KVXHttpEventIoError::kType);
}

// Close is called while the second request is unanswered, which is when a leftover request or
// deadline could still raise an event.
TEST_F(HttpComponentTest, CloseEndsTheConnectionAndTheNextSendReconnects) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "1")), HttpReply::Never()},
                           {HttpReply::Whole(HttpResponseText(200, "OK", "2"))}});
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/")));
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/")));
    ASSERT_TRUE(PumpUntil(component, [&] { return server.RequestCount() == 2; }));
    // Held to compare identity: Close must leave the same proxy object in place, and the next send
    // must reconnect through it rather than make another.
    KVXProxy* kept = component.GetProxy();
    component.Close();
    EXPECT_EQ(component.GetState(), KVXHttpComponent::kClosedByOwner);
    EXPECT_FALSE(component.IsWaiting());
    EXPECT_EQ(component.GetProxy(), kept);
    EXPECT_TRUE(WaitUntil([&] { return server.Closed(0); }));
    // The abandoned request is past its time-out now, yet the count stays at 1: Close ends it
    // silently, with neither an error nor a time-out event.
    clock.advanceMs(KVXHttpComponent::kRequestTimeoutMs + 1);
    for (int i = 0; i < 5; ++i) component.Update();
    EXPECT_EQ(heard.Count(), 1u);
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/")));
    EXPECT_EQ(component.GetProxy(), kept);
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(heard.Last().body, "2");
    EXPECT_EQ(server.Accepted(), 2u);
}

// ---- HTTPS ----

class HttpsComponentTest : public HttpFixture {
protected:
    // One authority serves the whole suite. Its certificate files must exist until the last test
    // is done, because the servers and the configured CA path refer to them.
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override {
        HttpFixture::SetUp();
        sConfiguration.SetCAFileFullPath(authority->CaFile().c_str());
    }
    void TearDown() override {
        // Takes this suite's CA path out of the shared configuration, so that it does not carry
        // over into later tests. The order is the reverse of SetUp.
        sConfiguration.SetCAFileFullPath(nullptr);
        HttpFixture::TearDown();
    }
    static online_test::HttpTestServerOptions Tls(const online_test::CertificateFiles& files) {
        online_test::HttpTestServerOptions o;
        o.tls = true;
        o.certFile = files.certFile;
        o.keyFile = files.keyFile;
        return o;
    }
    static std::unique_ptr<online_test::TestCertificateAuthority> authority;
};
std::unique_ptr<online_test::TestCertificateAuthority> HttpsComponentTest::authority;

TEST_F(HttpsComponentTest, RequestsGoOverVerifiedTls) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "secure one")),
                            HttpReply::Bytewise(HttpResponseText(200, "OK", "secure two"))}},
                          Tls(authority->Server()));
    UseTestResolver();
    AllowLookup();
    KVXHttpComponent component;
    HttpRecorder heard;
    heard.Listen(component);
    // The password and the token would be refused over plain http, so this send also shows that
    // https lifts that refusal.
    ASSERT_TRUE(component.SendByPost(Url(server.Port(), "/login", "https", "localhost"), "password=hunter2",
                                     {{"access_token", "t"}}, {}));
    ASSERT_TRUE(PumpEvents(component, heard, 1));
    ASSERT_EQ(heard.Last().type, KVXHttpEventResponseReady::kType);
    EXPECT_EQ(heard.Last().body, "secure one");
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/again", "https", "localhost")));
    ASSERT_TRUE(PumpEvents(component, heard, 2));
    EXPECT_EQ(heard.Last().body, "secure two");
    EXPECT_EQ(server.Accepted(), 1u);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/login?access_token=t");
    EXPECT_EQ(requests[0].body, "password=hunter2");
    // The same host and port without TLS is another connection, which the TLS server refuses.
    AllowLookup();
    // The scheme is part of what identifies a connection. If only host and port were compared,
    // this plain request would go out over the TLS connection that is still open.
    ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/", "http", "localhost")));
    ASSERT_TRUE(PumpEvents(component, heard, 3));
    EXPECT_EQ(heard.Last().type, KVXHttpEventIoError::kType);
    EXPECT_EQ(server.Accepted(), 2u);
    // The trace never shows the secrets.
    for (const auto& r : recorder->Take()) EXPECT_EQ(r.message.find("hunter2"), std::string::npos) << r.message;
}

// Each entry pairs a certificate that must be rejected with the host name to ask for. The server
// is up and listening in each case, so only the check of the certificate can make the request
// fail.
TEST_F(HttpsComponentTest, CertificateFailuresAreIoErrors) {
    struct Case {
        const char* name;
        const online_test::CertificateFiles* files;
        const char* host;
    };
    const Case cases[] = {
        {"unknown CA", &authority->UnknownCa(), "127.0.0.1"},
        {"another host's certificate", &authority->OtherHost(), "localhost"},
        {"expired", &authority->Expired(), "127.0.0.1"},
    };
    UseTestResolver();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "never seen"))}}, Tls(*c.files));
        AllowLookup();
        KVXHttpComponent component;
        HttpRecorder heard;
        heard.Listen(component);
        ASSERT_TRUE(component.SendByGet(Url(server.Port(), "/", "https", c.host)));
        ASSERT_TRUE(PumpEvents(component, heard, 1));
        EXPECT_EQ(heard.Last().type, KVXHttpEventIoError::kType);
        EXPECT_EQ(heard.Last().message, "IO error.");
        EXPECT_TRUE(Logged("certificate verification failed", Log::KVONLINE_LOG_ERROR));
        // Verification has to finish before the first byte of HTTP is written, so that a server
        // which fails it learns neither the path nor the data of the request.
        EXPECT_EQ(server.RequestCount(), 0u);
    }
}

}  // namespace http_component_test
