// The portal's web component: the configuration file, the exact request bytes, the reply split
// and the 18001 ms time-out, against HTTP servers on loopback.
#include "PortalTestSupport.h"

#include "online_support/HttpTestServer.h"

#include <memory>

namespace {

using kvlive::KVXPlayerWebComponent;
using kvlive_test::RecordingObserver;
using kvlive_test::Report;
using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::HttpTestServer;
using online_test::HttpTestServerOptions;
using online_test::WaitUntil;

// A server answering every request with the body held in `body`.
struct BodyServer {
    // The responder captures this, so the address of the struct must not change while the server
    // exists; the mutex member already rules out copying and moving.
    BodyServer() {
        HttpTestServerOptions options;
        // The body is read when a request is answered, not when the server is made, so one server
        // can give a different reply to each request.
        options.responder = [this](const online_test::RecordedRequest&) {
            std::lock_guard<std::mutex> guard(lock);
            return HttpReply::Whole(HttpResponseText(200, "OK", body));
        };
        server = std::make_unique<HttpTestServer>(std::vector<online_test::HttpScript>{}, std::move(options));
    }
    // Takes the same lock as the responder. A test calls it before it sends the request the body
    // is meant for.
    void Set(const std::string& b) {
        std::lock_guard<std::mutex> guard(lock);
        body = b;
    }
    std::mutex lock;
    std::string body;
    // Declared last and so destroyed first, while the lock and body that the responder uses still
    // exist.
    std::unique_ptr<HttpTestServer> server;
};

class PortalWebComponentTest : public kvlive_test::PortalFixture {};

TEST_F(PortalWebComponentTest, ConfigurationTable) {
    // A key that the text leaves out, or whose value is refused, is expected as 0 or an empty
    // string. The host keeps its port ("h.example:8080") and the path starts at the slash after
    // it.
    struct Case {
        const char* name;
        std::string text;
        int32_t gameId;
        std::string url, host, path, version, gameVersion;
    } cases[] = {
        {"LF", "QZN:7\nXPlayerURL:http://H/p/q\nXPPHPVerNo:3\nGameVer:1.2\n", 7, "http://H/p/q", "H", "/p/q", "3", "1.2"},
        {"CR LF", "QZN:7\r\nXPlayerURL:http://H/p/q\r\nXPPHPVerNo:3\r\nGameVer:1.2\r\n", 7, "http://H/p/q", "H", "/p/q", "3",
         "1.2"},
        {"blank after the colon", "XPlayerURL: http://h.example:8080/a/b.php\n", 0, "http://h.example:8080/a/b.php",
         "h.example:8080", "/a/b.php", "", ""},
        {"blanks before the key", "  \tQZN:  42\n", 42, "", "", "", "", ""},
        {"stops at the first empty line", "QZN:1\n\nXPPHPVerNo:9\n", 1, "", "", "", "", ""},
        {"stops at an empty CR line", "QZN:1\r\n\r\nXPPHPVerNo:9\r\n", 1, "", "", "", "", ""},
        {"CR only", "QZN:5\rXPPHPVerNo:4\r", 5, "", "", "", "4", ""},
        {"a later key replaces", "QZN:1\nQZN:2\n", 2, "", "", "", "", ""},
        {"colons in the value", "GameVer:a:b:c\n", 0, "", "", "", "", "a:b:c"},
        {"no host", "XPlayerURL:nothing\n", 0, "nothing", "", "", "", ""},
        {"unknown keys and lines without a colon", "Other:x\nno colon\nQZN:3\n", 3, "", "", "", "", ""},
        {"a game id that is no number", "QZN:7x\n", 0, "", "", "", "", ""},
        {"a value over 255 characters", "XPPHPVerNo:" + std::string(256, 'v') + "\nQZN:8\n", 8, "", "", "", "", ""},
        {"empty", "", 0, "", "", "", "", ""},
    };
    // Some rows pin down choices that are easy to break. A CR LF pair must count as one line end,
    // or the empty line between the two would stop the parse after QZN. "7x" gives 0, not 7. The
    // value of 256 characters is dropped, but the parse goes on to the next line and still finds
    // game id 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvlive::KVXPlayerConfig config = kvlive::ParseConfigText(c.text);
        EXPECT_EQ(config.gameId, c.gameId);
        EXPECT_EQ(config.url, c.url);
        EXPECT_EQ(config.host, c.host);
        EXPECT_EQ(config.path, c.path);
        EXPECT_EQ(config.version, c.version);
        EXPECT_EQ(config.gameVersion, c.gameVersion);
    }
}

// The file has to be written before the component is constructed: nothing is called between the
// constructor and the check that the configuration is loaded. The address names no port, so the
// socket must show 80.
TEST_F(PortalWebComponentTest, TheComponentReadsItsFileFromThePortalFolder) {
    WriteConfig("QZN: 7\r\nXPlayerURL: http://portal.example/kvlive/x.php\r\nXPPHPVerNo: 3\r\n");
    KVXPlayerWebComponent c;
    EXPECT_TRUE(c.GetConfig().loaded);
    EXPECT_EQ(c.GetGameId(), 7);
    EXPECT_EQ(c.GetConfig().host, "portal.example");
    EXPECT_EQ(c.Http().Socket().GetPort(), 80);
}

// With no file the component can still be constructed and called. The refused send returns 1 and
// prints a message, and after one Update the listener holds exactly one error, with the component
// no longer enabled.
TEST_F(PortalWebComponentTest, AMissingFileLeavesItUnconfiguredAndTheNextUpdateReportsAnError) {
    RecordingObserver observer;
    KVXPlayerWebComponent c;
    c.SetListener(&observer);
    EXPECT_FALSE(c.GetConfig().loaded);
    EXPECT_TRUE(print.Has("[KVXPlayerUser] load config - oconf.bar not found \n"));
    EXPECT_EQ(c.SendByGet("f|86|i|0|u|u1|"), 1);
    EXPECT_TRUE(print.Has("KVXPlayerHttp::sendByGet() invalid parameters\n"));
    c.Update();
    ASSERT_EQ(observer.reports.size(), 1u);
    EXPECT_EQ(observer.reports[0].kind, "error");
    EXPECT_FALSE(c.IsEnabled());
}

// Each address breaks one rule: a scheme other than http, port 0, a port above 65535, an empty
// host, or a blank inside the path.
TEST_F(PortalWebComponentTest, AddressesTheSenderCannotServeAreRefused) {
    for (const char* url : {"https://127.0.0.1:1/kvlive/x.php", "ftp://127.0.0.1/x", "http://127.0.0.1:0/x",
                            "http://127.0.0.1:99999/x", "http:///x", "http://h/x y"}) {
        SCOPED_TRACE(url);
        WriteConfig(std::string("QZN:7\nXPlayerURL:") + url + "\nXPPHPVerNo:3\n");
        // Observer and component are new for each address, because the component takes its
        // configuration when constructed and the report count must start at zero.
        RecordingObserver observer;
        KVXPlayerWebComponent c;
        c.SetListener(&observer);
        c.SendByGet("f|86|i|7|u|u1|");
        // The socket is still idle after the send, so the address is refused before a connection
        // is begun. The error reaches the listener by way of Update.
        EXPECT_EQ(c.Http().Socket().GetState(), kvlive::KVXPlayerSocket::kIdle);
        c.Update();
        ASSERT_EQ(observer.reports.size(), 1u);
        EXPECT_EQ(observer.reports[0].kind, "error");
    }
}

// Compares whole requests byte for byte, so a change in header order, letter case or line ends
// fails here. The port differs from run to run, so the expected strings are built from the one the
// server reports.
TEST_F(PortalWebComponentTest, GoldenBytesOfGetAndPost) {
    BodyServer s;
    s.Set("f|86|r|s|");
    WriteConfigFor(s.server->Port());
    RecordingObserver observer;
    KVXPlayerWebComponent c;
    c.SetListener(&observer);
    const std::string port = std::to_string(s.server->Port());
    const std::string url = "http://127.0.0.1:" + port + "/kvlive/xplayer.php";

    // The trailing bar is added to a GET text before it is encoded.
    c.SendByGet("f|86|i|7|u|u1");
    // The first exchange must be over before the server's body changes, since a reply carrying id
    // 66 would not be accepted for request 86.
    ASSERT_TRUE(Pump(c));
    // The expected blob is made from the text with its last bar, although the text sent above
    // lacks it.
    std::string blob = kvlive::String2Blob("f|86|i|7|u|u1|");
    s.Set("f|66|r|s|");
    c.SendByPost("f|66|i|7|u|u1|k|key|d|v|");
    ASSERT_TRUE(Pump(c));
    // The POST text already ends in a bar and is encoded as it stands. The fields are the same b
    // and v that a GET puts in its address.
    std::string body = "b=" + kvlive::String2Blob("f|66|i|7|u|u1|k|key|d|v|") + "&v=3";

    std::vector<online_test::RecordedRequest> requests = s.server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The request line carries the whole URL, not just the path, and the Host line includes the
    // port because it is not 80.
    EXPECT_EQ(requests[0].raw, "GET " + url + "?b=" + blob + "&v=3 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n");
    // Content-length counts only the body: the blob plus 6 characters, two for "b=" and four for
    // "&v=3".
    EXPECT_EQ(requests[1].raw, "POST " + url + " HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                                   "\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_EQ(observer.reports.size(), 2u);
    EXPECT_EQ(observer.reports[0].id, 86);
    EXPECT_EQ(observer.reports[1].id, 66);
}

// The counterpart of the golden test, where the Host line has a port. The request text can be read
// as soon as SendByGet returns, so no server is needed and nothing is pumped.
TEST_F(PortalWebComponentTest, PortEightyKeepsThePlainHostLine) {
    WriteConfig("QZN:7\nXPlayerURL:http://portal.example/kvlive/x.php\nXPPHPVerNo:3\n");
    KVXPlayerWebComponent c;
    c.SendByGet("f|86|i|7|u|u1|");
    EXPECT_EQ(c.Http().RequestText(), "GET http://portal.example/kvlive/x.php?b=" + kvlive::String2Blob("f|86|i|7|u|u1|") +
                                          "&v=3 HTTP/1.1\r\nHost: portal.example\r\n\r\n");
    EXPECT_EQ(c.Http().Socket().GetPort(), 80);
    // The request was never pumped to an end, so it is dropped here before the component goes
    // away.
    c.Cancel();
}

// The text is 3012 characters: 11 before the name, 3000 in it and the closing bar. Finding the
// blob together with the "&v=3" behind it shows that nothing was cut off the end.
TEST_F(PortalWebComponentTest, AGetLongerThan1024BytesGoesWhole) {
    BodyServer s;
    s.Set("f|86|r|s|");
    WriteConfigFor(s.server->Port());
    KVXPlayerWebComponent c;
    std::string text = "f|86|i|7|u|" + std::string(3000, 'n') + "|";
    c.SendByGet(text);
    ASSERT_TRUE(Pump(c));
    ASSERT_EQ(s.server->Requests().size(), 1u);
    EXPECT_NE(s.server->Requests()[0].target.find("b=" + kvlive::String2Blob(text) + "&v=3"), std::string::npos);
}

// A reply is read as letter, number, "r", then "s" or "e", then the rest. The letter g adds 500 to
// the number, so "g|3|" is reported as 503. After "s" the rest is passed on untouched, bars
// included ("x|" stays "x|"); after "e" it is the failure code, as in 64.
TEST_F(PortalWebComponentTest, ReplyTable) {
    struct Case {
        // Only the start of the request; the loop appends "i|7|u|u1|" to it.
        const char* request;
        std::string reply;
        // The reports expected, in order. An empty list means the exchange ends without telling
        // the listener anything, as for the result letter "q".
        std::vector<Report> want;
    } cases[] = {
        {"f|86|", "f|86|r|s|1^a^b^5^c", {{"success", 86, "1^a^b^5^c", 0}}},
        {"g|3|", "g|3|r|s|", {{"success", 503, "", 0}}},
        {"f|65|", "f|65|r|e|64|", {{"failure", 65, "", 64}}},
        {"f|86|", "x|86|r|s|", {{"error", 0, "", 0}}},
        {"f|86|", "", {{"error", 0, "", 0}}},
        {"f|86|", "f|86|r|s|", {{"success", 86, "", 0}}},
        {"f|86|", "f|86|r|s", {{"success", 86, "", 0}}},
        {"g|5|", "g|5|r|s|x|", {{"success", 505, "x|", 0}}},
        {"f|86|", "f|86|r|q|1|", {}},
        {"f|86|", "f|86|x|s|", {{"error", 0, "", 0}}},
        // Only the reply to the request under way is taken.
        {"f|65|", "f|1|r|s|XPlayerURL|http://elsewhere/|", {{"error", 0, "", 0}}},
        {"f|86|", "g|86|r|s|", {{"error", 0, "", 0}}},
        {"g|5|", "f|505|r|s|", {{"error", 0, "", 0}}},
        {"f|86|", "f||r|s|", {{"error", 0, "", 0}}},
    };
    // One server serves all rows. The letter is compared as well as the number: "f|505|" is
    // refused for "g|5|", although both come to 505.
    BodyServer s;
    WriteConfigFor(s.server->Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " <- " + c.reply);
        s.Set(c.reply);
        RecordingObserver observer;
        // A new component for each row, so no state from the row before can decide the result.
        KVXPlayerWebComponent component;
        component.SetListener(&observer);
        component.SendByGet(std::string(c.request) + "i|7|u|u1|");
        ASSERT_TRUE(Pump(component));
        // Must stop the test on a mismatch, because the loop below indexes the reports by the
        // expected count.
        ASSERT_EQ(observer.reports.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(observer.reports[i].kind, c.want[i].kind);
            EXPECT_EQ(observer.reports[i].id, c.want[i].id);
            EXPECT_EQ(observer.reports[i].text, c.want[i].text);
            EXPECT_EQ(observer.reports[i].code, c.want[i].code);
        }
    }
}

// The limit is exclusive. The clock starts at 5000, so at 23000 exactly 18000 ms have passed and
// the request is still alive; at 23001 it is cancelled.
TEST_F(PortalWebComponentTest, EighteenThousandMsWaitAndTheNextMillisecondCancelsForGetAndPost) {
    for (bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        platform::clock::ManualTimeSource clock(5000);
        // Installed before the component exists, so that all its time readings come from the
        // manual clock. The clock is declared first and therefore outlives this scope object.
        platform::clock::ScopedTimeSource scoped(&clock);
        HttpTestServer server({{HttpReply::Never()}});
        WriteConfigFor(server.Port());
        RecordingObserver observer;
        KVXPlayerWebComponent c;
        c.SetListener(&observer);
        if (post)
            c.SendByPost("f|66|i|7|u|u1|k|k|d|v|");
        else
            c.SendByGet("f|86|i|7|u|u1|");
        // Updates until the component is waiting for the reply. The clock has not been moved yet,
        // so the whole wait is measured from 5000.
        ASSERT_TRUE(WaitUntil([&] {
            c.Update();
            return c.Http().Socket().GetState() == kvlive::KVXPlayerSocket::kReceiving;
        }));
        clock.advanceMs(18000);
        c.Update();
        EXPECT_TRUE(observer.reports.empty());
        EXPECT_TRUE(c.IsEnabled());
        clock.advanceMs(1);
        c.Update();
        ASSERT_EQ(observer.reports.size(), 1u);
        EXPECT_EQ(observer.reports[0].kind, "timeout");
        // The time-out names the request it ended, though the component's own function id is back
        // to -1 by then.
        EXPECT_EQ(observer.reports[0].id, post ? 66 : 86);
        EXPECT_FALSE(c.IsEnabled());
        EXPECT_EQ(c.GetFunctionId(), -1);
        EXPECT_EQ(c.Http().Socket().GetState(), kvlive::KVXPlayerSocket::kClosed);
        // A further Update must not report the same time-out again.
        c.Update();
        EXPECT_EQ(observer.reports.size(), 1u);
    }
}

TEST_F(PortalWebComponentTest, ANewSendReplacesTheRequestUnderWay) {
    // The first connection is never answered and the second gets the reply for 85.
    HttpTestServer server({{HttpReply::Never()}, {HttpReply::Whole(HttpResponseText(200, "OK", "f|85|r|s|done"))}});
    WriteConfigFor(server.Port());
    RecordingObserver observer;
    KVXPlayerWebComponent c;
    c.SetListener(&observer);
    c.SendByGet("f|86|i|7|u|u1|");
    // Waits until the first request is out and its reply awaited, so that it takes the silent
    // script and the second send gets the one that answers.
    ASSERT_TRUE(WaitUntil([&] {
        c.Update();
        return c.Http().Socket().GetState() == kvlive::KVXPlayerSocket::kReceiving;
    }));
    c.SendByGet("f|85|i|7|u|u1|t|1|");
    ASSERT_TRUE(Pump(c));
    // Exactly one report: the replaced request ends silently, with neither an error nor a
    // time-out.
    ASSERT_EQ(observer.reports.size(), 1u);
    EXPECT_EQ(observer.reports[0].kind, "success");
    EXPECT_EQ(observer.reports[0].id, 85);
    EXPECT_EQ(observer.reports[0].text, "done");
    // Connection 0 is the abandoned one. The server may notice the close a little later, hence the
    // wait in place of a direct check.
    EXPECT_TRUE(WaitUntil([&] { return server.Closed(0); }));
}

// A reset connection still brings the exchange to an end: Pump succeeds and the listener gets one
// error, with no need to wait for the time-out.
TEST_F(PortalWebComponentTest, AConnectionFailureIsAnError) {
    HttpTestServer server({{HttpReply::Reset()}});
    WriteConfigFor(server.Port());
    RecordingObserver observer;
    KVXPlayerWebComponent c;
    c.SetListener(&observer);
    c.SendByGet("f|86|i|7|u|u1|");
    ASSERT_TRUE(Pump(c));
    ASSERT_EQ(observer.reports.size(), 1u);
    EXPECT_EQ(observer.reports[0].kind, "error");
}

}  // namespace
