// The web components against the player-script server on loopback.
#include "PlayerTestSupport.h"

#include "BaseLib/Configuration.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <atomic>
#include <condition_variable>

namespace {

using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::PlayerRequest;
using online_test::PlayerScriptServer;
using online_test::WaitUntil;
using xplayer_test::PlayerFixture;
using xplayer_test::RecordingListener;
using xplayer_test::Report;
using xplayer_test::TestComponent;

// Holds the server's answer until released.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        waiting = true;
        wake.wait_for(guard, std::chrono::seconds(30), [this] { return open; });
    }
    bool Waiting() {
        std::lock_guard<std::mutex> guard(lock);
        return waiting;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        wake.notify_all();
    }
    ~Gate() { Open(); }

private:
    std::mutex lock;
    std::condition_variable wake;
    bool waiting = false;
    bool open = false;
};

class WebComponentTest : public PlayerFixture {
protected:
    std::string Url(const PlayerScriptServer& server, const char* scheme = "http") {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(server.Port()) + "/ope/xplayer.php";
    }
    // Updates until the request has ended (with or without a report).
    bool PumpUntilIdle(TestComponent& c) {
        return WaitUntil([&] {
            c.Update();
            return !c.IsPending();
        });
    }
};

TEST_F(WebComponentTest, RepliesReachTheListenerByTheirStatus) {
    struct Case {
        const char* name;
        std::string request;
        std::string reply;
        std::vector<Report> expected;
    };
    const std::vector<Case> cases = {
        {"game function gets 500 more", "g|30|i|77|u|bob|", "g|30|r|s|7|", {{Report::Success, 530, 0, "7|", 2}}},
        {"failure code", "f|52|i|77|u|bob|", "f|52|r|e|-3|", {{Report::Failure, 52, -3}}},
        {"failure without a code", "f|52|i|77|u|bob|", "f|52|r|e", {{Report::Failure, 52, 0}}},
        {"success ending after the status", "f|52|i|77|u|bob|", "f|52|r|s", {{Report::Success, 52, 0, "", 0}}},
        {"third field not r", "f|52|i|77|u|bob|", "f|52|x|s|1|", {{Report::Error}}},
        {"unknown status", "f|52|i|77|u|bob|", "f|52|r|q|1|", {}},
        {"empty body", "f|52|i|77|u|bob|", "", {{Report::Error}}},
        {"first field neither f nor g", "f|52|i|77|u|bob|", "z|52|r|s|", {{Report::Error}}},
        {"reply for another function", "f|52|i|77|u|bob|", "f|53|r|s|1|", {{Report::Error}}},
        {"reply of another kind", "f|52|i|77|u|bob|", "g|52|r|s|1|", {{Report::Error}}},
        {"game reply to the plain function", "g|30|i|77|u|bob|", "f|30|r|s|1|", {{Report::Error}}},
        {"payload with binary bytes", "f|52|i|77|u|bob|", std::string("f|52|r|s|a\0b|", 13),
         {{Report::Success, 52, 0, std::string("a\0b|", 4), 4}}},
    };
    for (const Case& c : cases) {
        PlayerScriptServer::Answer answer = [&c](const PlayerRequest&) { return PlayerScriptServer::Body(c.reply); };
        PlayerScriptServer server({{{'f', 52}, answer}, {{'g', 30}, answer}});
        UseService(Url(server));
        TestComponent component;
        RecordingListener listener;
        component.SetListener(&listener);
        component.SetUserName("bob");
        ASSERT_EQ(component.SendByGet(c.request.c_str()), 1) << c.name;
        EXPECT_TRUE(component.IsPending());
        ASSERT_TRUE(PumpUntilIdle(component)) << c.name;
        ASSERT_EQ(listener.reports.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(listener.reports[i].kind, c.expected[i].kind) << c.name;
            EXPECT_EQ(listener.reports[i].id, c.expected[i].id) << c.name;
            EXPECT_EQ(listener.reports[i].code, c.expected[i].code) << c.name;
            EXPECT_EQ(listener.reports[i].payload, c.expected[i].payload) << c.name;
            EXPECT_EQ(listener.reports[i].length, c.expected[i].length) << c.name;
        }
        // Nothing more follows.
        component.Update();
        EXPECT_EQ(listener.reports.size(), c.expected.size()) << c.name;
        ASSERT_EQ(server.RequestCount(), 1u);
        PlayerRequest seen = server.Requests()[0];
        EXPECT_EQ(seen.text, c.request) << c.name;
        EXPECT_EQ(seen.version, "3");
        EXPECT_EQ(seen.http.method, "GET");
    }
}

TEST_F(WebComponentTest, InitializeSplitsTheServiceAddress) {
    UseService("http://player.example:8080/ope/xplayer.php", "12");
    XPlayerSetGameId(4321);
    TestComponent component;
    EXPECT_EQ(component.GetUrl(), "http://player.example:8080/ope/xplayer.php");
    EXPECT_EQ(component.GetHost(), "player.example:8080");
    EXPECT_EQ(component.GetPath(), "/ope/xplayer.php");
    EXPECT_EQ(component.GetVersion(), "12");
    EXPECT_EQ(component.GetGameId(), 4321);
    EXPECT_EQ(component.GetHttp()->GetSocket()->GetPort(), 8080);
    EXPECT_EQ(component.GetUserName(), nullptr);
    component.SetUserName("ann");
    EXPECT_STREQ(component.GetUserName(), "ann");
    UseService("http://" + std::string(250, 'h') + "/x");
    TestComponent tooLong;
    EXPECT_EQ(tooLong.GetUrl(), "");
}

TEST_F(WebComponentTest, AFormPostCarriesTheEncodedText) {
    PlayerScriptServer server({{{'g', 113}, [](const PlayerRequest&) { return PlayerScriptServer::Body("g|113|r|s|ok"); }}});
    UseService(Url(server));
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    ASSERT_EQ(component.SendByPost("g|113|i|77|u|bob|p|1|t|2|l|3|"), 1);
    ASSERT_TRUE(PumpUntilReport(component, listener));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(listener.reports[0].id, 613);
    EXPECT_EQ(listener.reports[0].payload, "ok");
    PlayerRequest seen = server.Requests()[0];
    EXPECT_EQ(seen.http.method, "POST");
    EXPECT_EQ(seen.text, "g|113|i|77|u|bob|p|1|t|2|l|3|");
    EXPECT_EQ(seen.Value("l"), "3");
    EXPECT_EQ(seen.version, "3");
    // A POST is not a timed GET: the last GET number is untouched.
    EXPECT_EQ(component.GetLastFunctionId(), -1);
}

TEST_F(WebComponentTest, AGetAnsweredAt18000MsIsParsed) {
    Gate gate;
    PlayerScriptServer server({{{'f', 52}, [&gate](const PlayerRequest&) {
                                    gate.Wait();
                                    return PlayerScriptServer::Body("f|52|r|s|done");
                                }}});
    UseService(Url(server));
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    ASSERT_EQ(component.SendByGet("f|52|i|77|u|bob|"), 1);
    ASSERT_TRUE(WaitUntil([&] {
        component.Update();
        return gate.Waiting();
    }));
    clock.advanceMs(18000);
    component.Update();
    EXPECT_TRUE(component.IsPending());
    gate.Open();
    ASSERT_TRUE(PumpUntilReport(component, listener));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(listener.reports[0].payload, "done");
}

TEST_F(WebComponentTest, AGetStillBusyAt18001MsTimesOutWithItsNumber) {
    PlayerScriptServer server({{{'g', 30}, [](const PlayerRequest&) { return HttpReply::Never(); }}});
    UseService(Url(server));
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    ASSERT_EQ(component.SendByGet("g|30|i|77|u|bob|"), 1);
    EXPECT_EQ(component.GetLastFunctionId(), 30);
    ASSERT_TRUE(WaitUntil([&] {
        component.Update();
        return server.RequestCount() == 1;
    }));
    clock.advanceMs(18000);
    component.Update();
    EXPECT_TRUE(listener.reports.empty());
    clock.advanceMs(1);
    component.Update();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Timeout);
    EXPECT_EQ(listener.reports[0].id, 30);
    EXPECT_FALSE(component.IsPending());
    EXPECT_EQ(component.GetLastFunctionId(), -1);
    EXPECT_TRUE(debug.Has("KVXPlayerWebComponent::Cancel()!!\n"));
}

TEST_F(WebComponentTest, APostThatMovesIsNotCutButOneThatStallsIs) {
    Gate gate;
    PlayerScriptServer server({{{'g', 112}, [&gate](const PlayerRequest&) {
                                    gate.Wait();
                                    return PlayerScriptServer::Body("g|112|r|s|late");
                                }},
                               {{'g', 113}, [](const PlayerRequest&) { return HttpReply::Never(); }}});
    UseService(Url(server));
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    ASSERT_EQ(component.SendByPost("g|112|i|77|u|bob|"), 1);
    ASSERT_TRUE(WaitUntil([&] {
        component.Update();
        return gate.Waiting();
    }));
    clock.advanceMs(20000);
    component.Update();
    EXPECT_TRUE(component.IsPending());
    EXPECT_TRUE(listener.reports.empty());
    gate.Open();
    ASSERT_TRUE(PumpUntilReport(component, listener));
    EXPECT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(listener.reports[0].id, 612);

    listener.reports.clear();
    ASSERT_EQ(component.SendByPost("g|113|i|77|u|bob|"), 1);
    ASSERT_TRUE(WaitUntil([&] {
        component.Update();
        return server.RequestCount() == 2;
    }));
    clock.advanceMs(59999);
    component.Update();
    EXPECT_TRUE(listener.reports.empty());
    clock.advanceMs(1);
    component.Update();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Timeout);
    EXPECT_EQ(listener.reports[0].id, 113);
    EXPECT_FALSE(component.IsPending());
}

TEST_F(WebComponentTest, CancelOnAnIdleComponentReportsNothing) {
    UseService("http://127.0.0.1:1/x");
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    component.Cancel();
    component.Update();
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(component.GetLastFunctionId(), -1);
    EXPECT_FALSE(component.IsPending());
}

TEST_F(WebComponentTest, ATransferErrorIsReportedOnce) {
    UseService("http://127.0.0.1:1/x");
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    ASSERT_EQ(component.SendByGet("f|52|i|77|u|bob|"), 1);
    ASSERT_TRUE(PumpUntilReport(component, listener));
    component.Update();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Error);
}

TEST_F(WebComponentTest, RequestsWithoutAHeadAreRefused) {
    UseService("http://127.0.0.1:1/x");
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    for (const char* text : {"", "x|1|", "f||", "f|12345678|", "f|1a|", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(component.SendByGet(text), 0) << (text ? text : "null");
        EXPECT_FALSE(component.IsPending());
    }
    ASSERT_EQ(listener.reports.size(), 6u);
    EXPECT_EQ(listener.reports[0].kind, Report::Failure);
    EXPECT_EQ(listener.reports[0].code, kXPlayerErrorArgument);
    // A script version that would add to the query is refused before anything is sent.
    UseService("http://127.0.0.1:1/x", "3&admin=1");
    TestComponent badVersion;
    badVersion.SetListener(&listener);
    EXPECT_EQ(badVersion.SendByGet("f|52|i|77|"), 0);
    EXPECT_EQ(listener.reports.back().id, 52);
    EXPECT_EQ(listener.reports.back().code, kXPlayerErrorArgument);
}

TEST(RequestTextTest, LoginDataAndItsRedaction) {
    struct Case {
        const char* text;
        bool loginData;
        const char* logged;
    };
    const Case cases[] = {
        {"f|15|i|7|u|bob|p|secret|o|1|", true, "f|15|i|7|u|bob|p|***|o|1|"},
        {"f|16|i|7|u|bob|t|99|", true, "f|16|i|7|u|bob|t|99|"},
        {"f|11|i|7|u|bob|", true, "f|11|i|7|u|bob|"},
        {"f|77|i|7|u|bob|password|x|", true, "f|77|i|7|u|bob|password|***|"},
        {"g|112|i|7|u|bob|p|10|t|1|", false, "g|112|i|7|u|bob|p|***|t|1|"},
        {"f|52|i|7|u|password|", false, "f|52|i|7|u|password|"},
        {"f|150|i|7|", false, "f|150|i|7|"},
        {"a=1&password=x", false, "a=1&password=***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XPlayerCarriesLoginData(c.text), c.loginData) << c.text;
        EXPECT_EQ(XPlayerRedactRequestText(c.text), c.logged) << c.text;
    }
}

TEST_F(WebComponentTest, LoginDataNeverGoesToAPlainAddress) {
    PlayerScriptServer server({{{'f', 15}, [](const PlayerRequest&) { return PlayerScriptServer::Body("f|15|r|s|"); }}});
    UseService(Url(server));
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    const std::string text = "f|15|i|77|u|bob|p|hunter2|";
    EXPECT_EQ(component.SendByGet(text.c_str()), 0);
    EXPECT_EQ(component.SendByPost(text.c_str()), 0);
    EXPECT_FALSE(component.IsPending());
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].kind, Report::Failure);
    EXPECT_EQ(listener.reports[0].id, 15);
    EXPECT_EQ(listener.reports[0].code, kXPlayerErrorNeedsTls);
    component.Update();
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(debug.Has("hunter2"));
    EXPECT_FALSE(debug.Has(String2BlobText(text)));
    EXPECT_TRUE(debug.Has("carries login data and goes only to an https address"));
}

class SecureComponentTest : public WebComponentTest {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override { sConfiguration.SetCAFileFullPath(authority->CaFile().c_str()); }
    void TearDown() override {
        sConfiguration.SetCAFileFullPath(nullptr);
        WebComponentTest::TearDown();
    }
    static std::unique_ptr<online_test::TestCertificateAuthority> authority;
};
std::unique_ptr<online_test::TestCertificateAuthority> SecureComponentTest::authority;

TEST_F(SecureComponentTest, LoginDataGoesOverVerifiedTlsAndIsNotLogged) {
    online_test::HttpTestServerOptions tls;
    tls.tls = true;
    tls.certFile = authority->Server().certFile;
    tls.keyFile = authority->Server().keyFile;
    PlayerScriptServer server(
        {{{'f', 15}, [](const PlayerRequest& r) { return PlayerScriptServer::Body("f|15|r|s|u|" + r.Value("u") + "|t|5|"); }}},
        tls);
    UseService(Url(server, "https"));
    TestComponent component;
    RecordingListener listener;
    component.SetListener(&listener);
    const std::string text = "f|15|i|77|u|bob|p|hunter2|";
    ASSERT_EQ(component.SendByGet(text.c_str()), 1);
    ASSERT_TRUE(PumpUntilReport(component, listener));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(listener.reports[0].payload, "u|bob|t|5|");
    EXPECT_EQ(server.Requests()[0].Value("p"), "hunter2");
    const std::string blob = String2BlobText(text);
    EXPECT_FALSE(debug.Has("hunter2"));
    EXPECT_FALSE(debug.Has(blob));
    EXPECT_TRUE(debug.Has("SendByGet b=***\n"));
    EXPECT_EQ(OnlineLogText().find(blob), std::string::npos);
}

TEST_F(WebComponentTest, HostileRepliesEndInAnErrorOrTimeOutWithNothingStored) {
    struct Case {
        const char* name;
        HttpReply reply;
        Report::Kind kind;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nf|52|r|s|").ThenClose(),
                     Report::Error});
    cases.push_back({"oversized", PlayerScriptServer::Body("f|52|r|s|" + std::string(5000, 'o')), Report::Error});
    cases.push_back({"malformed fields", PlayerScriptServer::Body("no fields at all"), Report::Error});
    cases.push_back({"huge Content-Length",
                     HttpReply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nf|52|r|s|"), Report::Error});
    cases.push_back({"header never ending", HttpReply::Whole("HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'x')),
                     Report::Error});
    cases.push_back({"reset", HttpReply::Reset(), Report::Error});
    cases.push_back({"one byte per second", HttpReply::Slowly(HttpResponseText(200, "OK", "f|52|r|s|x"), 1000),
                     Report::Timeout});
    for (Case& c : cases) {
        std::atomic<int> served{0};
        PlayerScriptServer server({{{'f', 52}, [&](const PlayerRequest&) {
                                        return served++ == 0 ? c.reply : PlayerScriptServer::Body("f|52|r|s|fine");
                                    }}});
        UseService(Url(server));
        TestComponent component;
        component.GetHttp()->SetBodyLimit(4096);
        RecordingListener listener;
        component.SetListener(&listener);
        ASSERT_EQ(component.SendByGet("f|52|i|77|u|bob|"), 1);
        if (c.kind == Report::Timeout) {
            ASSERT_TRUE(WaitUntil([&] {
                component.Update();
                return server.RequestCount() == 1;
            }));
            clock.advanceMs(18001);
        }
        ASSERT_TRUE(PumpUntilReport(component, listener)) << c.name;
        ASSERT_EQ(listener.reports.size(), 1u) << c.name;
        EXPECT_EQ(listener.reports[0].kind, c.kind) << c.name;
        EXPECT_FALSE(component.IsPending()) << c.name;
        // The next request works.
        listener.reports.clear();
        ASSERT_EQ(component.SendByGet("f|52|i|77|u|bob|"), 1);
        ASSERT_TRUE(PumpUntilReport(component, listener)) << c.name;
        ASSERT_EQ(listener.reports.size(), 1u) << c.name;
        EXPECT_EQ(listener.reports[0].kind, Report::Success) << c.name;
        EXPECT_EQ(listener.reports[0].payload, "fine") << c.name;
    }
}

}  // namespace
