// The HTTP client's request bytes as a loopback server records them, replies, refusals, TLS.
#include "PlayerTestSupport.h"

#include "BaseLib/Configuration.h"
#include "Online/KVXPlayerHttp.h"
#include "Online/KVXPlayerTlsSocket.h"
#include "online_support/HttpTestServer.h"
#include "online_support/TestCertificateAuthority.h"

namespace {

using online_test::HttpReply;
using online_test::HttpResponseText;
using online_test::HttpTestServer;
using online_test::WaitUntil;
using xplayer_test::PlayerFixture;

class PlayerHttpTest : public PlayerFixture {
protected:
    static bool Finish(KVXPlayerHttp& http) {
        return WaitUntil([&] {
            http.Run();
            return !http.IsBusy();
        });
    }
    static std::string Base(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }
};

TEST_F(PlayerHttpTest, EveryRequestMethodSendsItsExactBytes) {
    const std::string ok = HttpResponseText(200, "OK", "f|1|r|s|");
    HttpTestServer server({{HttpReply::Whole(ok).ThenClose()}});
    const std::string host = Base(server.Port());
    const std::string url = "http://" + host + "/ope/s.php";
    const std::string data = std::string("\x00\x01 binary\r\n", 11);
    const std::string part = "------KV_HTTP_POST_AVI\r\nContent-Disposition: form-data; name=\"file\"; "
                             "filename=\"clip.avi\"\r\nContent-Type: video/avi\r\n\r\n" +
                             data + "\r\n------KV_HTTP_POST_AVI--\r\n";
    struct Case {
        const char* name;
        std::function<int32_t(KVXPlayerHttp&)> send;
        std::string bytes;
        bool post;
        // The ranged download's cookie line ("Set Cookie:0...") is not a valid field to a strict
        // parser; the bytes are still the ones the service reads.
        bool strictParserRefuses = false;
    };
    const std::vector<Case> cases = {
        {"GET with version", [&](KVXPlayerHttp& h) { return h.sendByGet(url.c_str(), "b=abc"); },
         "GET " + url + "?b=abc&v=3 HTTP/1.1\r\nHost: " + host + "\r\n\r\n", false},
        {"GET without version", [&](KVXPlayerHttp& h) { return h.sendByGetWithNoVer(url.c_str(), "b=abc"); },
         "GET " + url + "?b=abc HTTP/1.1\r\nHost: " + host + "\r\n\r\n", false},
        {"form POST with version", [&](KVXPlayerHttp& h) { return h.sendByPost(url.c_str(), "b=xyz"); },
         "POST " + url + " HTTP/1.1\r\nHost: " + host +
             "\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: 9\r\n\r\nb=xyz&v=3",
         true},
        {"form POST without version",
         [&](KVXPlayerHttp& h) { return h.sendByPostWithNoVer(url.c_str(), "{\"a\":1}", "application/json"); },
         "POST " + url + " HTTP/1.1\r\nHost: " + host +
             "\r\nContent-type: application/json\r\nContent-length: 7\r\n\r\n{\"a\":1}",
         true},
        {"form POST without version, default type",
         [&](KVXPlayerHttp& h) { return h.sendByPostWithNoVer(url.c_str(), "b=1", nullptr); },
         "POST " + url + " HTTP/1.1\r\nHost: " + host +
             "\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: 3\r\n\r\nb=1",
         true},
        {"multipart upload",
         [&](KVXPlayerHttp& h) {
             int32_t length = static_cast<int32_t>(data.size());
             int32_t r = h.sendFileByPost(url.c_str(), "b=q", reinterpret_cast<const uint8_t*>(data.data()), length,
                                          "clip.avi");
             EXPECT_EQ(length, h.GetSendLength());
             return r;
         },
         "POST " + url + "?b=q&v=3 HTTP/1.1\r\nHost: " + host +
             "\r\nAccept: */*\r\nContent-Type: multipart/form-data; boundary=----KV_HTTP_POST_AVI\r\n"
             "Content-length: " +
             std::to_string(part.size()) + "\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n\r\n" + part,
         true},
        {"ranged download",
         [&](KVXPlayerHttp& h) { return h.downloadFile(host.c_str(), "/files/a.bin", "id=7", "http://r/", 100, 199); },
         "GET /files/a.bin HTTP/1.1\r\nHost:" + host +
             "\r\nReferer:http://r/\r\nAccept:*/*\r\nUser-Agent:Quorvex\r\nConnection:Keep-Alive\r\n"
             "Set Cookie:0id=7\r\nRange: bytes=100-199\r\n\r\n",
         false, true},
        {"download from a byte on",
         [&](KVXPlayerHttp& h) { return h.downloadFile(host.c_str(), "/a", nullptr, nullptr, 5, 5); },
         "GET /a HTTP/1.1\r\nHost:" + host +
             "\r\nAccept:*/*\r\nUser-Agent:Quorvex\r\nConnection:Keep-Alive\r\nRange: bytes=5-\r\n\r\n",
         false},
        {"whole download", [&](KVXPlayerHttp& h) { return h.downloadFile(host.c_str(), "/a", nullptr, nullptr, -1, 0); },
         "GET /a HTTP/1.1\r\nHost:" + host + "\r\nAccept:*/*\r\nUser-Agent:Quorvex\r\nConnection:Keep-Alive\r\n\r\n",
         false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        KVXPlayerHttp http(host.c_str(), "3", "/ope/s.php");
        ASSERT_EQ(c.send(http), 1) << c.name;
        EXPECT_EQ(http.IsPostRequest(), c.post) << c.name;
        ASSERT_TRUE(Finish(http)) << c.name;
        ASSERT_FALSE(http.HasError()) << c.name;
        ASSERT_NE(http.GetResponse(), nullptr) << c.name;
        EXPECT_STREQ(http.GetResponse(), "f|1|r|s|") << c.name;
        EXPECT_EQ(http.GetResponseLength(), 8) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == i + 1; })) << c.name;
        auto recorded = server.Requests()[i];
        EXPECT_EQ(recorded.raw, c.bytes) << c.name;
        EXPECT_EQ(recorded.parseError.empty(), !c.strictParserRefuses) << c.name << ": " << recorded.parseError;
    }
}

TEST_F(PlayerHttpTest, PortEightyKeepsTheWireAsItWas) {
    KVXPlayerHttp http("player.example", "3", "/s.php");
    ASSERT_EQ(http.sendByGet("http://player.example/s.php", "b=abc"), 1);
    EXPECT_EQ(http.GetRequestBytes(), "GET http://player.example/s.php?b=abc&v=3 HTTP/1.1\r\nHost: player.example\r\n\r\n");
    EXPECT_EQ(http.GetSocket()->GetPort(), 80);
    EXPECT_EQ(http.GetSocket()->GetHostNameText(), "player.example");
    http.abort();
    XPlayerUrlParts parts;
    ASSERT_TRUE(XPlayerSplitUrl("HTTPS://h.example/a/b", parts));
    EXPECT_TRUE(parts.tls);
    EXPECT_EQ(parts.port, 443);
    EXPECT_EQ(parts.path, "/a/b");
}

TEST_F(PlayerHttpTest, AGetLongerThan1024BytesGoesWhole) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "x"))}});
    const std::string host = Base(server.Port());
    const std::string url = "http://" + host + "/s.php";
    std::string query = "b=" + std::string(4000, 'Q');
    KVXPlayerHttp http(host.c_str(), "3", "/s.php");
    ASSERT_EQ(http.sendByGet(url.c_str(), query.c_str()), 1);
    ASSERT_TRUE(Finish(http));
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 1; }));
    EXPECT_EQ(server.Requests()[0].target, url + "?" + query + "&v=3");
}

TEST_F(PlayerHttpTest, TextsThatWouldBreakTheRequestAreRefused) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "x"))}});
    const std::string host = Base(server.Port());
    const std::string url = "http://" + host + "/s.php";
    struct Case {
        const char* name;
        const char* version;
        std::function<int32_t(KVXPlayerHttp&)> send;
    };
    int32_t length = 3;
    const uint8_t bytes[3] = {1, 2, 3};
    const std::vector<Case> cases = {
        {"null URL", "3", [](KVXPlayerHttp& h) { return h.sendByGet(nullptr, "b=1"); }},
        {"null query", "3", [&](KVXPlayerHttp& h) { return h.sendByGet(url.c_str(), nullptr); }},
        {"line break in the query", "3", [&](KVXPlayerHttp& h) { return h.sendByGet(url.c_str(), "b=1\r\nX: y"); }},
        {"blank in the URL", "3", [&](KVXPlayerHttp& h) { return h.sendByGetWithNoVer((url + " x").c_str(), "b"); }},
        {"version adding a parameter", "3&admin=1", [&](KVXPlayerHttp& h) { return h.sendByGet(url.c_str(), "b=1"); }},
        {"version with a line break", "3\r\nX: y", [&](KVXPlayerHttp& h) { return h.sendByPost(url.c_str(), "b"); }},
        {"content type with a line break", "3",
         [&](KVXPlayerHttp& h) { return h.sendByPostWithNoVer(url.c_str(), "b", "text/plain\r\nX: y"); }},
        {"file name closing its quote", "3",
         [&](KVXPlayerHttp& h) { return h.sendFileByPost(url.c_str(), "b=1", bytes, length, "a\"; name=\"x"); }},
        {"cookie with a line break", "3",
         [&](KVXPlayerHttp& h) { return h.downloadFile(host.c_str(), "/a", "c\r\nX: y", nullptr, -1, 0); }},
        {"referer with a line break", "3",
         [&](KVXPlayerHttp& h) { return h.downloadFile(host.c_str(), "/a", nullptr, "r\nX: y", -1, 0); }},
        {"path with a blank", "3", [&](KVXPlayerHttp& h) { return h.downloadFile(host.c_str(), "/a b", 0, 0, -1, 0); }},
        {"other scheme", "3", [](KVXPlayerHttp& h) { return h.sendByGet("ftp://h/x", "b=1"); }},
        {"port 0", "3", [](KVXPlayerHttp& h) { return h.sendByGet("http://h:0/x", "b=1"); }},
        {"port over 65535", "3", [](KVXPlayerHttp& h) { return h.sendByGet("http://h:65616/x", "b=1"); }},
        {"user in the host", "3", [](KVXPlayerHttp& h) { return h.sendByGet("http://u@h/x", "b=1"); }},
        {"empty host", "3", [](KVXPlayerHttp& h) { return h.sendByGet("http:///x", "b=1"); }},
    };
    for (const Case& c : cases) {
        KVXPlayerHttp http(host.c_str(), c.version, "/s.php");
        EXPECT_EQ(c.send(http), 0) << c.name;
        EXPECT_EQ(http.GetSocket()->GetState(), KVXPlayerSocket::kIdle) << c.name;
        EXPECT_FALSE(http.IsBusy()) << c.name;
    }
    EXPECT_TRUE(debug.Has("KVXPlayerHttp::sendByGet() invalid parameters\n"));
    EXPECT_EQ(server.Accepted(), 0u);
}

TEST_F(PlayerHttpTest, RepliesOfAnyStatusAndFormArrive) {
    struct Case {
        const char* name;
        HttpReply reply;
        std::string body;
    };
    std::vector<Case> cases;
    cases.push_back({"404 with its body", HttpReply::Whole(HttpResponseText(404, "Not Found", "missing")), "missing"});
    cases.push_back({"chunked at the close",
                     HttpReply::Whole(online_test::ChunkedResponseText(200, "OK", {"f|1|", "r|s|"})).ThenClose(),
                     "f|1|r|s|"});
    cases.push_back({"header bytewise", HttpReply::Bytewise(HttpResponseText(200, "OK", "ab")), "ab"});
    cases.push_back({"other case at the close",
                     HttpReply::Whole("HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello").ThenClose(), "hello"});
    cases.push_back({"large body", HttpReply::Whole(HttpResponseText(200, "OK", std::string(300000, 'z'))),
                     std::string(300000, 'z')});
    for (Case& c : cases) {
        HttpTestServer server({{c.reply}});
        const std::string host = Base(server.Port());
        KVXPlayerHttp http(host.c_str(), "3", "/");
        ASSERT_EQ(http.sendByGet(("http://" + host + "/").c_str(), "b=1"), 1);
        ASSERT_TRUE(Finish(http)) << c.name;
        ASSERT_FALSE(http.HasError()) << c.name;
        ASSERT_NE(http.GetResponse(), nullptr) << c.name;
        EXPECT_EQ(std::string(http.GetResponse(), static_cast<size_t>(http.GetResponseLength())), c.body) << c.name;
    }
}

TEST_F(PlayerHttpTest, ARefusedReplyEndsInErrorWithNothingKept) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", std::string(5000, 'y')))}});
    const std::string host = Base(server.Port());
    KVXPlayerHttp http(host.c_str(), "3", "/");
    http.SetBodyLimit(4096);
    ASSERT_EQ(http.sendByGet(("http://" + host + "/").c_str(), "b=1"), 1);
    ASSERT_TRUE(Finish(http));
    EXPECT_TRUE(http.HasError());
    EXPECT_EQ(http.GetResponse(), nullptr);
    EXPECT_EQ(http.GetResponseLength(), 0);
    EXPECT_EQ(http.GetSocket()->GetReplyError(), "Content-Length over the limit");
    EXPECT_TRUE(debug.Has("XSocket::Run(): reply refused: Content-Length over the limit\n"));
}

class PlayerHttpsTest : public PlayerHttpTest {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override { sConfiguration.SetCAFileFullPath(authority->CaFile().c_str()); }
    void TearDown() override {
        sConfiguration.SetCAFileFullPath(nullptr);
        PlayerHttpTest::TearDown();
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
std::unique_ptr<online_test::TestCertificateAuthority> PlayerHttpsTest::authority;

TEST_F(PlayerHttpsTest, RequestsGoOverVerifiedTls) {
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", std::string(7000, 's')))}},
                          Tls(authority->Server()));
    for (const char* name : {"127.0.0.1", "localhost"}) {
        const std::string host = std::string(name) + ":" + std::to_string(server.Port());
        KVXPlayerHttp http(host.c_str(), "3", "/s.php");
        std::string body(5000, 'p');
        ASSERT_EQ(http.sendByPost(("https://" + host + "/s.php").c_str(), body), 1);
        ASSERT_TRUE(Finish(http)) << name;
        ASSERT_FALSE(http.HasError()) << name;
        EXPECT_EQ(std::string(http.GetResponse(), static_cast<size_t>(http.GetResponseLength())), std::string(7000, 's'));
        EXPECT_EQ(http.GetSendPercent(), 100);
    }
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 2; }));
    EXPECT_EQ(server.Requests()[0].body, std::string(5000, 'p') + "&v=3");
    // The encrypted request's bytes never reach the log.
    EXPECT_FALSE(debug.Has("pppppppp"));
    EXPECT_EQ(OnlineLogText().find("pppppppp"), std::string::npos);
}

// A reply of more records than one receive takes (102,400 bytes) on a connection the server keeps
// open: what the TLS layer holds after the last read from the socket still arrives.
TEST_F(PlayerHttpsTest, AReplyLongerThanOneReceiveArrivesWhole) {
    const std::string body(300 * 1024, 'r');
    HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", body))}}, Tls(authority->Server()));
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    KVXPlayerHttp http(host.c_str(), "3", "/s.php");
    ASSERT_EQ(http.sendByPost(("https://" + host + "/s.php").c_str(), std::string(10, 'p')), 1);
    ASSERT_TRUE(Finish(http));
    ASSERT_FALSE(http.HasError());
    EXPECT_TRUE(std::string(http.GetResponse(), static_cast<size_t>(http.GetResponseLength())) == body);
}

TEST_F(PlayerHttpsTest, AnUntrustedCertificateEndsTheRequest) {
    for (const auto* files : {&authority->UnknownCa(), &authority->Expired(), &authority->OtherHost()}) {
        HttpTestServer server({{HttpReply::Whole(HttpResponseText(200, "OK", "x"))}}, Tls(*files));
        const std::string host = Base(server.Port());
        KVXPlayerHttp http(host.c_str(), "3", "/");
        ASSERT_EQ(http.sendByGet(("https://" + host + "/").c_str(), "b=1"), 1);
        ASSERT_TRUE(Finish(http));
        EXPECT_TRUE(http.HasError());
        auto* tls = dynamic_cast<KVXPlayerTlsSocket*>(http.GetSocket());
        ASSERT_NE(tls, nullptr);
        EXPECT_TRUE(tls->IsCertificateRejected());
        EXPECT_EQ(server.RequestCount(), 0u);
    }
}

}  // namespace
