/*
 * Checks how the promo sender builds its game-info link, keeps the install date in dateI and keeps
 * a log of failed sends in dateS. The fixture sets hosts, locale, clock and paths, then a factory
 * gives each sender a transport that records its post and plays a scripted result. A test calls
 * send and reads back the recorded link and body and the two files in its temporary folder. One
 * test swaps the scripted transport for the real one and talks to a loopback TLS server. The last
 * tests call the text helpers for versions, encoding and locales directly, without the fixture.
 */
#include "services/promo/GameInfoSender.h"
#include "services/promo/PromoLinks.h"

#include "BaseLib/KVXSockImp.h"
#include "online_support/HttpTestServer.h"
#include "online_support/TestCertificateAuthority.h"
#include "BaseLib/Configuration.h"
#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "support/TestSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// 2026-03-04 05:06:07 UTC
constexpr long long kWallUs = 1772600767LL * 1000000;

// Owned by the fixture and shared by reference with the transports, so the record survives the
// sender and transport of each send.
struct ScriptedPosts {
    struct Post {
        std::string url;
        std::string body;
    };
    std::vector<Post> posts;
    // Indexed like posts: outcomes[n] is the result of the nth post, so a test that clears posts
    // starts again at the first outcome.
    std::vector<bool> outcomes;  // per post; success when missing
};

// Post only starts a send and the result is there after the next Update, so the sender has to poll
// as it would with a real connection.
class ScriptedTransport : public promo::IGameInfoTransport {
public:
    explicit ScriptedTransport(ScriptedPosts& s) : m_s(s) {}
    bool Post(const std::string& url, const std::string& body) override {
        // Taken before the push, so it is the position of this very post and picks the matching
        // outcome later.
        m_index = m_s.posts.size();
        m_s.posts.push_back({url, body});
        return true;
    }
    void Update() override { m_finished = true; }
    bool Finished() const override { return m_finished; }
    bool Succeeded() const override { return m_index >= m_s.outcomes.size() || m_s.outcomes[m_index]; }
    const std::string& Error() const override { return m_error; }

private:
    ScriptedPosts& m_s;
    std::size_t m_index = 0;
    bool m_finished = false;
    std::string m_error = "refused";
};

class GameInfoSenderTest : public ::testing::Test {
protected:
    // The state set here belongs to the process and not to the fixture, so each test must start by
    // setting all of it. The sender keeps state between its objects too, such as the last valid
    // game code, which is why it is reset last.
    void SetUp() override {
        // The expected dates are written in UTC; tzset makes the C library take up the changed TZ.
        setenv("TZ", "UTC", 1);
        tzset();
        setenv("LANG", "fr_CA.UTF-8", 1);
        // By the POSIX rules LC_ALL outranks LANG, so a value from the surrounding environment
        // could hide the locale each test chooses.
        unsetenv("LC_ALL");
        platform::device::setDocumentsPath(dir.path().string());
        platform::device::setBundlePath(dir.path().string());
        platform::device::setDeviceModelName("iPad3,1");
        promo::SetSystemVersionText("6.1 rc");
        promo::SetPromoHosts({"promo.test", "", "", ""});
        promo::SetGameInfoTransportFactory([this] { return std::make_unique<ScriptedTransport>(script); });
        sendInfoInterface::ResetSharedState();
    }
    // The factory holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override {
        promo::SetGameInfoTransportFactory({});
        promo::SetPromoHosts({});
        promo::SetSystemVersionText({});
        platform::device::setDocumentsPath({});
        platform::device::setBundlePath({});
        platform::device::setDeviceModelName({});
    }
    // One whole send: the call, then its post.
    void send(int language, const char* version, const std::string& code, bool resume) {
        sendInfoInterface sender;
        sender.IGPSendGameInfo(language, version, code, resume);
        // Update returns true while there is work left. The limit of ten keeps a sender that never
        // ends from hanging the test; the scripted transport is finished after one Update.
        for (int i = 0; i < 10 && sender.Update(); ++i) {
        }
    }
    std::string failureLog() const { return qxtest::readFileBytes(dir.file("dateS")); }

    qxtest::TempDir dir;
    platform::clock::ManualTimeSource clock{0, kWallUs};
    // Points at the clock above, so it must be declared after it: members are destroyed in reverse
    // order, and the time source is then released before the clock goes.
    platform::clock::ScopedTimeSource useClock{&clock};
    ScriptedPosts script;
};

// The country comes from LANG (fr_CA gives CA) and the language from the number passed in (1 gives
// FR). Spaces are taken out of both version texts, "1.0.2 v" becoming 1.0.2v, and the comma and
// colons are percent-encoded in the link, while the dateI file holds the plain date.
TEST_F(GameInfoSenderTest, FirstCallWritesTheInstallDateAndBuildsTheLink) {
    send(1, "1.0.2 v", "QRVX", false);
    EXPECT_EQ(qxtest::readFileBytes(dir.file("dateI")), "2026-03-04_05:06:07");
    ASSERT_EQ(script.posts.size(), 1u);
    EXPECT_EQ(script.posts[0].url,
              "https://promo.test/redir/iphoneloading.php?game=QRVX&country=CA&lg=FR&ver=1.7.0&d=iPad3%2C1&f=6.1rc"
              "&udid=&date_r=2026-03-04_05%3A06%3A07&g_ver=1.0.2v&ddate=2026-03-04_05%3A06%3A07");
    EXPECT_EQ(script.posts[0].body, "&data=");

    // the install date never changes afterwards
    clock.advanceMs(86400000);
    send(1, "1.0.2v", "QRVX", true);
    ASSERT_EQ(script.posts.size(), 2u);
    EXPECT_NE(script.posts[1].url.find("&date_r=2026-03-04_05%3A06%3A07&"), std::string::npos);
    // One day later only ddate has moved on, to 03-05, while date_r still gives the day of
    // installation.
    EXPECT_NE(script.posts[1].url.find("&ddate=2026-03-05_05%3A06%3A07&resume=1"), std::string::npos);
    EXPECT_EQ(script.posts[1].url.substr(script.posts[1].url.size() - 9), "&resume=1");
}

TEST_F(GameInfoSenderTest, LinkValuesAreEncodedAndCountryFallsBack) {
    struct Case {
        const char* lang;
        int language;
        std::string code;
        std::string expectCountry;
        std::string expectLanguage;
        std::string expectCode;
    };
    // The rows must stay in this order: "AB" is too short to be taken, so the last row expects
    // QXY, left by the row before it through a different sender object. A locale without a country
    // gives XX, and the language follows the index even where LANG names another, as in the pt_BR
    // row.
    const Case cases[] = {
        {"C", 0, "QRVX", "XX", "EN", "QRVX"},
        {"de_DE@euro", 2, "Q&X=1", "DE", "DE", "Q%26X%3D1"},
        {"pt_BR.UTF-8", 12, "Q X Y", "BR", "EN", "QXY"},  // an index outside 0..9 is 0; spaces go
        {"ja", 5, "AB", "XX", "JP", "QXY"},                // a short code keeps the earlier one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        // Without this, posts[0] would still be the link of the first row.
        script.posts.clear();
        send(c.language, "1", c.code, false);
        ASSERT_EQ(script.posts.size(), 1u);
        const std::string& url = script.posts[0].url;
        EXPECT_NE(url.find("?game=" + c.expectCode + "&country=" + c.expectCountry + "&lg=" + c.expectLanguage + "&"),
                  std::string::npos)
            << url;
        EXPECT_NE(url.find("&udid=&"), std::string::npos);
    }
}

// The clock stands still, so both entries carry the same date. They differ by the F that a failed
// send with resume set to true puts before the closing #.
TEST_F(GameInfoSenderTest, FailuresAreLoggedAndSentUntilASuccessEmptiesTheLog) {
    script.outcomes = {false, false, true, true};
    send(0, "1", "QRVX", false);
    EXPECT_EQ(failureLog(), "2026-03-04_05:06:07#");
    send(0, "1", "QRVX", true);
    EXPECT_EQ(failureLog(), "2026-03-04_05:06:07#2026-03-04_05:06:07F#");
    send(0, "1", "QRVX", false);
    // The log goes into the body as it stands in the file, without percent-encoding, and the post
    // that succeeds is the one that empties it.
    EXPECT_EQ(script.posts[2].body, "&data=2026-03-04_05:06:07#2026-03-04_05:06:07F#");
    EXPECT_EQ(failureLog(), "");
    send(0, "1", "QRVX", false);
    EXPECT_EQ(script.posts[3].body, "&data=");
}

// From 5000 characters on, a failure adds nothing and the log is still sent whole. The size is
// checked before adding, not after: 4999 characters take a full entry of 20 and end at 5019.
TEST_F(GameInfoSenderTest, AFullFailureLogStaysAsItIs) {
    script.outcomes = {false, false};
    for (std::size_t size : {std::size_t(5000), std::size_t(6000)}) {
        const std::string full(size, 'x');
        qxtest::writeFileBytes(dir.file("dateS"), full);
        send(0, "1", "QRVX", false);
        EXPECT_EQ(failureLog(), full);
        EXPECT_EQ(script.posts.back().body, "&data=" + full);
    }
    // one below the limit still takes an entry
    script.outcomes.push_back(false);
    qxtest::writeFileBytes(dir.file("dateS"), std::string(4999, 'x'));
    send(0, "1", "QRVX", false);
    EXPECT_EQ(failureLog(), std::string(4999, 'x') + "2026-03-04_05:06:07#");
}

TEST_F(GameInfoSenderTest, NoHostSendsNothing) {
    promo::SetPromoHosts({});
    send(0, "1", "QRVX", false);
    EXPECT_TRUE(script.posts.empty());
    // Having no host is not a failed send, so nothing is written to the log either.
    EXPECT_FALSE(std::filesystem::exists(dir.file("dateS")));
}

// Runs the same send through the built-in transport, which an empty factory selects. The server
// answers the first request with 200 and the second with 500, so the order of the two sends
// decides which one fails.
TEST_F(GameInfoSenderTest, PostsOverHttpToALoopbackServer) {
    using online_test::HttpReply;
    online_test::TestCertificateAuthority authority;
    online_test::HttpTestServerOptions tls;
    tls.tls = true;
    tls.certFile = authority.Server().certFile;
    tls.keyFile = authority.Server().keyFile;
    online_test::HttpTestServer server({{HttpReply::Whole(online_test::HttpResponseText(200, "OK", "ok"))},
                                        {HttpReply::Whole(online_test::HttpResponseText(500, "Broken", ""))}},
                                       tls);
    // The server's certificate is issued by the test's own authority, which the client has to know
    // to accept it. The setting is global and is taken back at the end.
    sConfiguration.SetCAFileFullPath(authority.CaFile().c_str());
    promo::SetGameInfoTransportFactory({});
    promo::SetPromoHosts({"127.0.0.1:" + std::to_string(server.Port()), "", "", ""});
    // An entry from an earlier day is put in place, so the test can see it sent in the body and
    // then removed by the success.
    qxtest::writeFileBytes(dir.file("dateS"), "2026-01-01_00:00:00#");
    auto run = [this](sendInfoInterface& sender) {
        // the socket layer spaces its name lookups on the monotonic clock
        clock.advanceMs(KVBaseLib::KVXSockPosixImp::kLookupGuardMs);
        qxtest::waitUntil([&] { return !sender.Update(); });
    };
    {
        sendInfoInterface sender;
        sender.IGPSendGameInfo(0, "1.0v", "QRVX", false);
        run(sender);
    }
    // The log is printed on failure because a send that never reached the server leaves its trace
    // there.
    ASSERT_EQ(server.RequestCount(), 1u) << failureLog();
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    const std::size_t query = request.target.find('?');
    ASSERT_NE(query, std::string::npos);
    EXPECT_EQ(request.target.substr(0, query), "/redir/iphoneloading.php");
    const std::map<std::string, std::string> expected = {
        {"game", "QRVX"}, {"country", "CA"}, {"lg", "EN"}, {"ver", "1.7.0"}, {"d", "iPad3,1"}, {"f", "6.1rc"},
        {"udid", ""}, {"date_r", "2026-03-04_05:06:07"}, {"g_ver", "1.0v"}, {"ddate", "2026-03-04_05:06:07"}};
    // SplitQuery decodes the values, so the expected ones are plain text. Comparing whole maps
    // also shows that nothing else is sent, such as a resume parameter on a first send.
    EXPECT_EQ(promo::SplitQuery(request.target.substr(query + 1)), expected) << request.target;
    EXPECT_EQ(request.body, "&data=2026-01-01_00:00:00#");
    EXPECT_EQ(failureLog(), "");

    // an error status is a failed send
    {
        sendInfoInterface sender;
        sender.IGPSendGameInfo(0, "1.0v", "QRVX", true);
        run(sender);
    }
    // Each run has moved the clock on, so the expected date is formatted from it and not written
    // out.
    EXPECT_EQ(failureLog(), promo::FormatInfoDate(clock.wallMicroseconds()) + "F#");
    sConfiguration.SetCAFileFullPath(nullptr);
}

TEST(PromoLinks, VersionComparisonIsNumeric) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts are compared as numbers, so 4.10 is above 4.2 because 10 is more than 2. A missing
    // part counts as zero, which makes 4.2 equal to 4.2.0, and an empty text ranks below 4.0.
    const Case cases[] = {{"4.1", "4.2", -1}, {"4.1", "4.0", 1}, {"3.1.3", "4.0", -1}, {"4.10", "4.2", 1},
                          {"4.2", "4.2.0", 0},  {"6.8.0-45-generic", "4.2", 1}, {"", "4.0", -1}};
    for (const Case& c : cases) EXPECT_EQ(promo::CompareVersionTexts(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(PromoLinks, EncodingAndLocales) {
    // Encoding works byte by byte: the two UTF-8 bytes of é become %C3%A9, while letters, digits
    // and the marks - . _ ~ stay as they are.
    EXPECT_EQ(promo::PercentEncode("aZ09-._~ /&=?%\xC3\xA9"), "aZ09-._~%20%2F%26%3D%3F%25%C3%A9");
    // A name without a usable country gives an empty text here; the XX seen in the link is put in
    // later by the sender. Digits are accepted, as in es_419, but "Y!Z" is not.
    const std::pair<const char*, const char*> locales[] = {
        {"en_US.UTF-8", "US"}, {"de_AT@euro", "AT"}, {"C", ""}, {"fr", ""}, {"xx_Y!Z", ""}, {"es_419", "419"}};
    for (const auto& [name, country] : locales) EXPECT_EQ(promo::CountryOfLocaleName(name), country) << name;
    // A percent sign that is not followed by two hex digits is kept as it is, both in the middle
    // (%zz) and where the text ends too early (%4).
    EXPECT_EQ(promo::PercentDecode("a%20b%2Cc%zz%4"), "a b,c%zz%4");
    const std::map<std::string, std::string> split = {{"a", "1"}, {"b", " "}, {"c", ""}};
    // The empty piece between the two & signs is skipped, and a name without = gets an empty
    // value.
    EXPECT_EQ(promo::SplitQuery("a=1&b=%20&&c"), split);
    std::string text = "A-B-A";
    // The replacement contains the text searched for, so the search has to go on behind what was
    // inserted or it would never end.
    promo::ReplaceAll(text, "A", "AA");
    EXPECT_EQ(text, "AA-B-AA");
}

} // namespace
