// The configuration component (members kept as texts, the first value of a name kept) and the
// locator (exactly one host and one port), read directly and fetched from loopback servers.
#include "Externals/KVOnline/Services/ServicesTestSupport.h"

#include "OnlineLib/Strovel.h"

#include <gtest/gtest.h>

namespace services_test {
namespace {

using namespace KVonlineLib;

// Calls the static reader directly, with no server, and compares the whole map, so an unexpected
// extra name fails a case just as a missing one does.
TEST(ConfigurationReply, MembersAreKeptAsTexts) {
    struct Case {
        const char* name;
        const char* body;
        bool read;
        std::map<std::string, std::string> values;
    };
    // A null keeps its name with an empty text, while a real, an array or an object leaves no
    // entry at all. So "none" is expected as "", but "r", "a" and "o" are absent.
    const Case cases[] = {
        {"status and locator", R"({"status":"ok","strovel":"https://loc.example:8443"})", true,
         {{"status", "ok"}, {"strovel", "https://loc.example:8443"}}},
        {"integer, booleans, null", R"({"n":5,"neg":-7,"yes":true,"no":false,"none":null})", true,
         {{"n", "5"}, {"neg", "-7"}, {"yes", "true"}, {"no", "false"}, {"none", ""}}},
        {"reals, arrays and objects skipped", R"({"r":1.5,"a":[1],"o":{"k":"v"},"kept":"x"})", true,
         {{"kept", "x"}}},
        {"comments allowed", "{ // the locator\n\"strovel\":\"u\" /* end */ }", true, {{"strovel", "u"}}},
        {"not JSON", "<html>busy</html>", false, {}},
        {"truncated", R"({"strovel":"u)", false, {}},
        {"an array root", R"([{"strovel":"u"}])", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored name is never overwritten, so each case needs its own map. With a shared one,
        // "strovel" from the first case would hide the value "u" expected later.
        std::map<std::string, std::string> values;
        EXPECT_EQ(UzoComponent::ReadConfiguration(c.body, values), c.read);
        EXPECT_EQ(values, c.values);
    }
    // A second reply adds names but never changes a stored value.
    std::map<std::string, std::string> values;
    ASSERT_TRUE(UzoComponent::ReadConfiguration(R"({"strovel":"first"})", values));
    ASSERT_TRUE(UzoComponent::ReadConfiguration(R"({"strovel":"second","status":"late"})", values));
    EXPECT_EQ(values.at("strovel"), "first");
    EXPECT_EQ(values.at("status"), "late");
}

// Ports must fit 16 bits: 65535 is the last one taken, and 65536, 70000 and -1 are refused instead
// of wrapped. A wrapped 70000 would come out as 4464 and look like a real port.
TEST(LocatorAnswer, ExactlyOneHostAndOnePort) {
    struct Case {
        const char* body;
        bool wellFormed;
        const char* host;
        uint16_t port;
    };
    // The number is read leniently and the shape strictly. An empty port gives 0 and " 443x" gives
    // 443, but an empty host or a second colon refuses the whole answer.
    const Case cases[] = {
        {"auth.example:8443", true, "auth.example", 8443},
        {"auth.example:", true, "auth.example", 0},
        {"10.1.2.3:65535", true, "10.1.2.3", 65535},
        {"auth.example: 443x", true, "auth.example", 443},
        {"auth.example", false, "", 0},
        {"a:b:c", false, "", 0},
        {"", false, "", 0},
        {"auth.example:70000", false, "", 0},
        {"auth.example:65536", false, "", 0},
        {"auth.example:-1", false, "", 0},
        {"auth.example:99999999999999999999999", false, "", 0},
        {":8443", false, "", 0},
        {":80", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(StrovelComponent::ReadAnswer(c.body, host, port), c.wellFormed);
        // A refused answer may not leave half an address behind: "auth.example:70000" has a
        // readable host, yet host must still be empty and port 0.
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
}

class ConfigAndLocatorTest : public ServicesFixture {};

TEST_F(ConfigAndLocatorTest, ConfigurationIsFetchedOverPlainHttpAndKeepsFirstValues) {
    StartServices();
    UzoComponent* uzo = ServerConfig::Instance();
    auto requests = config->server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The last path segment is the client id, built from the four client_id fields of
    // Credentials() joined with colons: 12, 3, "game" and "ios".
    EXPECT_EQ(SplitTarget(requests[0].target).path, "/config/12:3:game:ios");
    EXPECT_EQ(uzo->GetStatus(), "ok");
    const std::string firstLocator = uzo->GetStrovelUrl();
    EXPECT_EQ(firstLocator, "https://localhost:" + std::to_string(locator->Port()));
    // An unknown name reads as an empty text, so GetValue cannot tell it from a member that was
    // sent as null.
    EXPECT_EQ(uzo->GetValue("never sent"), "");

    // A second fetch adds names and keeps the locator; a reply that is not JSON changes nothing.
    SetConfigBody(R"({"strovel":"https://elsewhere:1","motd":5})");
    ASSERT_TRUE(uzo->Initialize(Credentials(), 8));
    // The wait is on "motd" because the locator text has been stored since the first fetch and
    // would end the pump at once.
    ASSERT_TRUE(Pump(*uzo, [&] { return !uzo->GetValue("motd").empty(); }));
    EXPECT_EQ(uzo->GetStrovelUrl(), firstLocator);
    EXPECT_EQ(uzo->GetValue("motd"), "5");
    SetConfigBody("not json at all");
    ASSERT_TRUE(uzo->Initialize(Credentials(), 8));
    // This is the third request, after the one in StartServices and the "motd" one. The count
    // shows that it reached the server, and the idle check that its reply has been dealt with.
    ASSERT_TRUE(Pump(*uzo, [&] { return config->server->RequestCount() == 3 && uzo->IsIdle(); }));
    // The three names are "status" and "strovel" from the first reply and "motd" from the second.
    EXPECT_EQ(uzo->GetValues().size(), 3u);
}

TEST_F(ConfigAndLocatorTest, NoConfigurationServerKeepsTheServicesDormant) {
    // The default address already has a scheme, a port and a path, yet Initialize refuses it and
    // leaves the log line checked below.
    ServerConfig::SetAddress(ConfigServerAddress());
    EXPECT_EQ(ServerConfig::GetAddress().scheme, "http");
    EXPECT_EQ(ServerConfig::GetAddress().port, 20001);
    EXPECT_EQ(ServerConfig::GetAddress().path, "/config/");
    EXPECT_FALSE(ServerConfig::Instance()->Initialize(Credentials(), 8));
    EXPECT_TRUE(Logged("No configuration server set: the online services stay dormant."));
    // The slash inside the client id becomes %2F, so the id stays a single path segment, while its
    // colons are kept as they are.
    EXPECT_EQ(UzoComponent::ConfigUrl({"http", "cfg.example", 20001, "/config/"}, "1:2:a/b:c"),
              "http://cfg.example:20001/config/1:2:a%2Fb:c");
    // Port 80 is the default of http and is left out of the address; 20001 above has to be spelled
    // out.
    EXPECT_EQ(UzoComponent::ConfigUrl({"http", "cfg.example", 80, "/c/"}, "x"), "http://cfg.example/c/x");
}

TEST_F(ConfigAndLocatorTest, SendlocateBeforeAnyConfigurationSendsNothing) {
    StrovelComponent strovel;
    EventRecorder events;
    events.Listen(strovel);
    EXPECT_EQ(strovel.GetState(), APIBase::Idle);
    // The refusal is reported by the return value and a notice in the log only: no HTTP client is
    // made and no event follows.
    EXPECT_FALSE(strovel.Sendlocate("auth"));
    EXPECT_TRUE(Logged("Get strovel url error, you MUST first initialize ServerConfig::Instance().",
                       KVBaseLib::Log::KVONLINE_LOG_NOTICE));
    EXPECT_EQ(strovel.GetHttpClient(), nullptr);
    // A few updates give a delayed event the chance to show up before the list is checked.
    for (int i = 0; i < 3; ++i) strovel.Update();
    EXPECT_TRUE(events.heard.empty());
}

TEST_F(ConfigAndLocatorTest, LocatorAnswersBecomeEvents) {
    StartServices();
    struct Case {
        std::string body;
        int32_t type;
        int32_t status;
        std::string host;
        uint16_t port;
    };
    // The order of the rows matters. The third follows two that stored a host, so its empty host
    // and zero port show that a refused answer also clears the earlier address.
    const Case cases[] = {
        {"svc.example:8443", 0, 0, "svc.example", 8443},
        {"svc.example:", 0, 0, "svc.example", 0},
        {"svc.example", 1, 1, "", 0},
        {"a:1:2", 1, 1, "", 0},
        {"", 1, 1, "", 0},
        {"svc.example:70000", 1, 1, "", 0},
        {":80", 1, 1, "", 0},
    };
    StrovelComponent strovel;
    EventRecorder events;
    events.Listen(strovel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SetLocatorAnswer("my service", c.body);
        events.heard.clear();
        ASSERT_TRUE(strovel.Sendlocate("my service"));
        ASSERT_TRUE(PumpHeard(strovel, events, 1));
        const Heard& h = events.heard[0];
        EXPECT_EQ(h.type, c.type);
        EXPECT_EQ(h.status, c.status);
        EXPECT_EQ(h.opCode, APIBaseEvent::OP_LOCATE);
        // The listener gets the raw answer even when it was refused, so the text that failed can
        // still be seen.
        EXPECT_EQ(h.response, c.body);
        EXPECT_EQ(strovel.GetHost(), c.host);
        EXPECT_EQ(strovel.GetPort(), c.port);
    }
    auto requests = locator->server->Requests();
    ASSERT_FALSE(requests.empty());
    // The space in the service name goes out as %20, not as a plus sign. The scripted locator
    // decodes it again before it looks up "my service".
    EXPECT_EQ(requests[0].target, "/locate?service=my%20service");
}

}  // namespace
}  // namespace services_test
