// The server configuration and the login component against the player-script server on loopback:
// the configuration table, the saved file and its fallback, the two file readers, the login text,
// the keep-alive on the replaced clock and the account replies.
#include "LobbyTestSupport.h"

#include "BaseLib/Configuration.h"
#include "Online/KVXPlayerServerConfig.h"
#include "Online/XPlayerConfigFile.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"
#include "platform/device/Documents.h"

#include <fstream>
#include <sstream>

namespace xplayer_test {
namespace {

using online_test::PlayerRequest;
using online_test::PlayerScriptServer;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServerConfigTest : public PlayerFixture {
protected:
    ServerConfigTest() {
        platform::device::setDocumentsPath(folder.path);
        folder.Write("oconf.bar", "QZN: 4242\nGAME_PARAM_COUNT:1\n");
        KVXPlayerSereverConfig::ResetProcessState();
    }
    ~ServerConfigTest() override {
        KVXPlayerSereverConfig::ResetProcessState();
        KVXPlayerSereverConfig::SetScriptAddress("");
        platform::device::setDocumentsPath("");
        XPlayerSetGameVersion("");
        XPlayerSetGameId(0);
    }
    static std::string Address(const PlayerScriptServer& server) {
        return "http://127.0.0.1:" + std::to_string(server.Port());
    }
    std::string SavedPath() const { return folder.path + "/serverConfig.sav"; }
    bool Pump(KVXPlayerWebComponent& component) {
        return online_test::WaitUntil([&] {
            component.Update();
            return !listener.reports.empty();
        });
    }
    static PlayerScriptServer::Answer Reply(std::string body) {
        return [body](const PlayerRequest&) { return PlayerScriptServer::Body(body); };
    }

    ScratchFolder folder;
    RecordingListener listener;
};

TEST_F(ServerConfigTest, ConfigurationReplies) {
    struct Case {
        const char* name;
        std::string reply;
        Report::Kind kind;
        int32_t code;
        bool saved;
    };
    const Case cases[] = {
        {"the three keys", "f|1|r|s|XplayerURL|u1|type|t|XPPHPVerNo|3|", Report::Success, 0, true},
        {"without type", "f|1|r|s|XplayerURL|u1|XPPHPVerNo|3|", Report::Failure, 40, false},
        {"an empty value and a duplicate",
         "f|1|r|s|configured|1|latest||XplayerURL|u1|XplayerURL|u2|type|t|XPPHPVerNo|3|", Report::Success, 0, true},
        {"a failure with code 101 stores its pairs", "f|1|r|e|101|latest|2.0|", Report::Failure, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVXPlayerSereverConfig::ResetProcessState();
        std::remove(SavedPath().c_str());
        listener.reports.clear();
        PlayerScriptServer server({{{'f', 1}, Reply(c.reply)}});
        KVXPlayerSereverConfig::SetScriptAddress(Address(server));
        KVXPlayerSereverConfig config("1.2.3");
        config.SetListener(&listener);
        EXPECT_EQ(config.GetGameId(), 4242);
        int32_t result = -7;
        ASSERT_EQ(config.GetWebConfig(&result), 1);
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(Pump(config));
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_EQ(listener.reports[0].kind, c.kind);
        EXPECT_EQ(listener.reports[0].id, 1);
        if (c.kind == Report::Failure) EXPECT_EQ(listener.reports[0].code, c.code);
        EXPECT_EQ(KVXPlayerSereverConfig::IsConfigured(), c.saved);
        EXPECT_EQ(std::ifstream(SavedPath()).good(), c.saved);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].text, "f|1|i|4242|v|1.2.3|");
        EXPECT_NE(server.Requests()[0].http.target.find("/ope/ServerConfig.php"), std::string::npos) << server.Requests()[0].http.target;
    }
    // The last case kept "latest"; the duplicate case kept the first value.
    EXPECT_EQ(KVXPlayerSereverConfig::GetLatestVersion(), "2.0");
    KVXPlayerSereverConfig::ResetProcessState();
    PlayerScriptServer server({{{'f', 1}, Reply(cases[2].reply)}});
    KVXPlayerSereverConfig::SetScriptAddress(Address(server));
    KVXPlayerSereverConfig config("1.2.3");
    config.SetListener(&listener);
    int32_t result = 0;
    listener.reports.clear();
    config.GetWebConfig(&result);
    ASSERT_TRUE(Pump(config));
    EXPECT_EQ(KVXPlayerSereverConfig::GetXplayerURL(), "u1");
    EXPECT_EQ(KVXPlayerSereverConfig::GetXPPHPVerNo(), "3");
    EXPECT_EQ(KVXPlayerSereverConfig::GetValue("latest"), "");
    EXPECT_EQ(KVXPlayerSereverConfig::GetValue("configured"), "");
    // A second request answers at once and sends nothing.
    KVXPlayerSereverConfig again("1.2.3");
    EXPECT_EQ(again.GetWebConfig(&result), 1);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(again.IsPending());
    EXPECT_EQ(server.Requests().size(), 1u);
}

// An address with a path names the script itself; a bare host gets the usual script path.
TEST_F(ServerConfigTest, AnAddressWithAPathNamesTheScript) {
    const struct {
        const char* suffix;
        const char* target;
    } cases[] = {
        {"", "/ope/ServerConfig.php"},
        {"/config.php", "/config.php"},
        {"/game/online/config.php", "/game/online/config.php"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        KVXPlayerSereverConfig::ResetProcessState();
        listener.reports.clear();
        PlayerScriptServer server({{{'f', 1}, Reply("f|1|r|s|XplayerURL|u1|type|t|XPPHPVerNo|3|")}});
        KVXPlayerSereverConfig::SetScriptAddress(Address(server) + c.suffix);
        KVXPlayerSereverConfig config("1.2.3");
        config.SetListener(&listener);
        int32_t result = -7;
        ASSERT_EQ(config.GetWebConfig(&result), 1);
        ASSERT_TRUE(Pump(config));
        ASSERT_EQ(server.Requests().size(), 1u);
        // The request names the whole address: the server's, then the script's path.
        const std::string target = server.Requests()[0].http.target;
        EXPECT_EQ(target.substr(0, target.find('?')), Address(server) + c.target) << target;
    }
}

TEST_F(ServerConfigTest, SavedFileLayout) {
    PlayerScriptServer server({{{'f', 1}, Reply("f|1|r|s|XplayerURL|https://p.example/x.php|type|t|XPPHPVerNo|3|a|b:c|")}});
    KVXPlayerSereverConfig::SetScriptAddress(Address(server));
    KVXPlayerSereverConfig config("9.9");
    config.SetListener(&listener);
    int32_t result;
    config.GetWebConfig(&result);
    ASSERT_TRUE(Pump(config));
    const auto& today = config.GetToday();
    // Keys in descending bytewise order: "type", "a", "XplayerURL", "XPPHPVerNo".
    const std::string expected = "GameVer: 9.9\r\nQZN: 4242\r\nDate: " + std::to_string(today.year) + "-" + std::to_string(today.day) +
               "\r\ntype: t\r\na: b:c\r\nXplayerURL: https://p.example/x.php\r\nXPPHPVerNo: 3\r\n";
    EXPECT_EQ(ReadWhole(SavedPath()), expected);
    EXPECT_FALSE(std::ifstream(SavedPath() + ".tmp").good());

    // Read back: every value whole (':' inside kept), GameVer an entry, the date stored.
    KVXPlayerSereverConfig::ResetProcessState();
    KVXPlayerSereverConfig reader("9.9");
    EXPECT_EQ(reader.loadConfigFromLocal(), 1);
    EXPECT_EQ(KVXPlayerSereverConfig::GetValue("a"), "b:c");
    EXPECT_EQ(KVXPlayerSereverConfig::GetValue("GameVer"), "9.9");
    EXPECT_EQ(KVXPlayerSereverConfig::GetXplayerURL(), "https://p.example/x.php");
    EXPECT_EQ(reader.GetStoredDate().year, today.year);
    EXPECT_EQ(reader.GetStoredDate().day, today.day);
}

TEST_F(ServerConfigTest, OverlongPairsAndFailedWrites) {
    // A key over 31 characters is refused; a pair whose line would pass 254 characters stays in
    // the map but out of the file.
    const std::string longValue(253, 'v');
    PlayerScriptServer server({{{'f', 1}, Reply("f|1|r|s|" + std::string(32, 'k') + "|x|big|" + longValue +
                                                "|XplayerURL|u1|type|t|XPPHPVerNo|3|")}});
    KVXPlayerSereverConfig::SetScriptAddress(Address(server));
    folder.Write("serverConfig.sav", "previous");
    // The temporary file's place taken by a folder: the write fails and the old file stays whole.
    std::filesystem::create_directory(SavedPath() + ".tmp");
    KVXPlayerSereverConfig config("1.0");
    config.SetListener(&listener);
    int32_t result;
    config.GetWebConfig(&result);
    ASSERT_TRUE(Pump(config));
    EXPECT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(KVXPlayerSereverConfig::GetValue(std::string(32, 'k').c_str()), "");
    EXPECT_EQ(KVXPlayerSereverConfig::GetValue("big"), longValue);
    EXPECT_EQ(ReadWhole(SavedPath()), "previous");
    EXPECT_TRUE(debug.Has("SaveProfile(), Error creating file"));
    std::filesystem::remove(SavedPath() + ".tmp");
    EXPECT_EQ(config.saveConfigToLocal(), 1);
    std::string saved = ReadWhole(SavedPath());
    EXPECT_EQ(saved.find("big:"), std::string::npos);
    EXPECT_NE(saved.find("XplayerURL: u1\r\n"), std::string::npos);
    EXPECT_TRUE(debug.Has("line of big over 254 characters left out"));
}

TEST_F(ServerConfigTest, FallsBackToTheSavedFile) {
    folder.Write("serverConfig.sav",
                 "GameVer: 1\r\nQZN: 4242\r\nDate: 112-45\r\nXplayerURL: https://h/x\r\ntype: t\r\nXPPHPVerNo: 3\r\n");
    struct Case {
        const char* name;
        bool silent;
    };
    for (Case c : {Case{"transport error", false}, Case{"no answer for 18001 ms", true}}) {
        SCOPED_TRACE(c.name);
        KVXPlayerSereverConfig::ResetProcessState();
        listener.reports.clear();
        std::unique_ptr<online_test::LoopbackServer> server;
        if (c.silent)
            server = std::make_unique<online_test::LoopbackServer>(
                std::vector<online_test::ConnectionScript>{{online_test::ServerStep::StaySilent()}});
        else
            server = std::make_unique<online_test::LoopbackServer>(
                std::vector<online_test::ConnectionScript>{{online_test::ServerStep::Reset()}});
        KVXPlayerSereverConfig::SetScriptAddress("http://127.0.0.1:" + std::to_string(server->Port()));
        KVXPlayerSereverConfig config("1.0");
        config.SetListener(&listener);
        int32_t result;
        ASSERT_EQ(config.GetWebConfig(&result), 1);
        if (c.silent) {
            ASSERT_TRUE(online_test::WaitUntil([&] {
                config.Update();
                return server->Accepted() > 0;
            }));
            for (int i = 0; i < 20; ++i) config.Update();
            clock.advanceMs(18000);
            config.Update();
            EXPECT_TRUE(listener.reports.empty());
            clock.advanceMs(1);
        }
        ASSERT_TRUE(Pump(config));
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_EQ(listener.reports[0].kind, Report::Success);
        EXPECT_EQ(listener.reports[0].id, 1);
        EXPECT_EQ(listener.reports[0].length, 0);
        EXPECT_TRUE(KVXPlayerSereverConfig::IsConfigured());
        EXPECT_EQ(config.GetStoredDate().year, 112);
        EXPECT_EQ(config.GetStoredDate().day, 45);
    }
    // Without a usable file the listener hears the time-out or the error.
    std::remove(SavedPath().c_str());
    KVXPlayerSereverConfig::ResetProcessState();
    listener.reports.clear();
    online_test::LoopbackServer reset({{online_test::ServerStep::Reset()}});
    KVXPlayerSereverConfig::SetScriptAddress("http://127.0.0.1:" + std::to_string(reset.Port()));
    KVXPlayerSereverConfig config("1.0");
    config.SetListener(&listener);
    int32_t result;
    config.GetWebConfig(&result);
    ASSERT_TRUE(Pump(config));
    EXPECT_EQ(listener.reports[0].kind, Report::Error);
    EXPECT_TRUE(debug.Has("loadConfigFromLocal - " + SavedPath() + " not found"));
}

TEST_F(ServerConfigTest, RefusalsBeforeSending) {
    // No script address: the saved file is the only answer; here there is none.
    KVXPlayerSereverConfig config("1.0");
    config.SetListener(&listener);
    int32_t result = 5;
    EXPECT_EQ(config.GetWebConfig(&result), 1);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Error);
    // An empty version or no game id refuses.
    KVXPlayerSereverConfig noVersion("");
    EXPECT_EQ(noVersion.GetWebConfig(&result), 0);
    EXPECT_EQ(result, -1);
    std::remove((folder.path + "/oconf.bar").c_str());
    XPlayerSetGameId(0);
    KVXPlayerSereverConfig noConstants("1.0");
    EXPECT_EQ(noConstants.Initialize(), 0);
    EXPECT_EQ(noConstants.GetWebConfig(&result), 0);
    EXPECT_EQ(result, -1);
    // A version over 49 characters is refused, not cut.
    KVXPlayerSereverConfig longVersion(std::string(50, 'v').c_str());
    EXPECT_STREQ(XPlayerGetGameVersion(), "");
    EXPECT_TRUE(debug.Has("game version over 49 characters refused"));
}

TEST(ConfigFileReader, Lines) {
    struct Case {
        const char* name;
        std::string text;
        XPlayerConfigLines lines;
    };
    const Case cases[] = {
        {"CR dropped, leading blanks removed, trailing kept", "a:  1 \r\n  b:2\n", {{"a", "1 "}, {"b", "2"}}},
        {"':' inside the value", "XPlayMPURL: socket://h:5/x\n", {{"XPlayMPURL", "socket://h:5/x"}}},
        {"reading stops at the empty line", "a:1\n\nb:2\n", {{"a", "1"}}},
        {"CR LF empty line stops too", "a:1\r\n\r\nb:2\r\n", {{"a", "1"}}},
        {"no ':' skipped", "junk\na:1", {{"a", "1"}}},
        {"key of 31 kept, 32 refused", std::string(31, 'k') + ":1\n" + std::string(32, 'k') + ":2\n",
         {{std::string(31, 'k'), "1"}}},
        {"value of 255 kept, 256 refused", "a:" + std::string(255, 'v') + "\nb:" + std::string(256, 'v') + "\n",
         {{"a", std::string(255, 'v')}}},
        {"empty value kept for the caller", "a:\n", {{"a", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XPlayerParseConfigText(c.text), c.lines);
    }
}

class LoginTest : public ServerConfigTest {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<online_test::TestCertificateAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override { sConfiguration.SetCAFileFullPath(authority->CaFile().c_str()); }
    void TearDown() override {
        sConfiguration.SetCAFileFullPath(nullptr);
        ServerConfigTest::TearDown();
    }
    std::unique_ptr<PlayerScriptServer> SecureServer(std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> table) {
        online_test::HttpTestServerOptions tls;
        tls.tls = true;
        tls.certFile = authority->Server().certFile;
        tls.keyFile = authority->Server().keyFile;
        auto server = std::make_unique<PlayerScriptServer>(std::move(table), tls);
        UseService("https://127.0.0.1:" + std::to_string(server->Port()) + "/ope/xplayer.php");
        XPlayerSetGameId(77);
        return server;
    }
    static std::unique_ptr<online_test::TestCertificateAuthority> authority;
};
std::unique_ptr<online_test::TestCertificateAuthority> LoginTest::authority;

TEST_F(LoginTest, LoginTextAndReply) {
    auto server = SecureServer({{{'f', 15}, Reply("f|15|r|s|u|Racer|t|9|un|U1|gct|G|rest|")}});
    XPlayerSetGameVersion("");
    KVXPlayerLogin login;
    login.SetListener(&listener);
    ASSERT_EQ(login.Login("bob", "hunter2", nullptr, 0, nullptr, nullptr, false), 1);
    ASSERT_TRUE(Pump(login));
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].text, "f|15|i|77|u|bob|p|hunter2|un|1|n|1|kvlive|0|");
    EXPECT_FALSE(debug.Has("hunter2"));
    EXPECT_TRUE(debug.Has("[Login] f|15|i|77|u|bob|p|***|un|1|n|1|kvlive|0|\n"));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Success);
    EXPECT_EQ(listener.reports[0].payload, "rest|");
    EXPECT_TRUE(login.IsLoggedIn());
    EXPECT_STREQ(login.GetUserName(), "Racer");
    EXPECT_EQ(login.GetKeepAliveValue(), 9);
    EXPECT_EQ(login.GetUn(), "U1");
    EXPECT_EQ(login.GetN(), "");
    EXPECT_EQ(login.GetGct(), "G");
}

TEST_F(LoginTest, LoginOptionalFieldsInOrder) {
    auto server = SecureServer({{{'f', 15}, Reply("f|15|r|e|5|")}});
    XPlayerSetGameVersion("2.1");
    KVXPlayerLogin login;
    login.SetListener(&listener);
    ASSERT_EQ(login.Login("bob", "pw", "dev1", 3, "dd", "ll", true), 1);
    ASSERT_TRUE(Pump(login));
    EXPECT_EQ(server->Requests()[0].text, "f|15|i|77|u|bob|p|pw|o|3|d|dd|un|1|n|1|l|ll|udid|dev1|kvlive|1|ver|2.1|");
    EXPECT_EQ(login.GetLastL(), "ll");
    EXPECT_EQ(listener.reports[0].kind, Report::Failure);
    EXPECT_EQ(listener.reports[0].code, 5);
    EXPECT_FALSE(login.IsLoggedIn());
}

TEST_F(LoginTest, RefusedLogins) {
    auto server = SecureServer({{{'f', 15}, Reply("f|15|r|s|x|")}});
    KVXPlayerLogin login;
    login.SetListener(&listener);
    EXPECT_EQ(login.Login("bob", nullptr, nullptr, 0, nullptr, nullptr, false), 0);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].kind, Report::Failure);
    EXPECT_EQ(listener.reports[0].id, 15);
    EXPECT_EQ(listener.reports[0].code, -100);
    // A reply without "u" and "t" is failure 40.
    listener.reports.clear();
    login.Login("bob", "pw", nullptr, 0, nullptr, nullptr, false);
    ASSERT_TRUE(Pump(login));
    EXPECT_EQ(listener.reports[0].code, 40);
    EXPECT_FALSE(login.IsLoggedIn());
    EXPECT_EQ(server->Requests().size(), 1u);
    // An http:// service address is refused for the login.
    UseService("http://127.0.0.1:1/ope/xplayer.php");
    KVXPlayerLogin plain;
    plain.SetListener(&listener);
    listener.reports.clear();
    EXPECT_EQ(plain.Login("bob", "pw", nullptr, 0, nullptr, nullptr, false), 0);
    EXPECT_EQ(listener.reports[0].code, kXPlayerErrorNeedsTls);
    EXPECT_FALSE(debug.Has("|pw|"));
}

TEST_F(LoginTest, KeepAliveLobbyServerAndLogout) {
    auto server = SecureServer({
        {{'f', 15}, Reply("f|15|r|s|u|bob|t|4|")},
        {{'f', 16}, Reply("f|16|r|s|x|12|")},
        {{'f', 17}, Reply("f|17|r|s|bye|")},
        {{'f', 107}, Reply("f|107|r|s|10.0.0.1|5555|")},
    });
    KVXPlayerLogin login;
    login.SetListener(&listener);
    login.Login("bob", "pw", nullptr, 0, nullptr, nullptr, false);
    ASSERT_TRUE(Pump(login));
    listener.reports.clear();
    clock.advanceMs(90000);
    login.Update();
    EXPECT_FALSE(login.IsPending());
    clock.advanceMs(1);
    login.Update();
    EXPECT_TRUE(login.IsPending());
    ASSERT_TRUE(Pump(login));
    EXPECT_EQ(server->Requests().back().text, "f|16|i|77|u|bob|");
    EXPECT_EQ(login.GetKeepAliveValue(), 12);

    listener.reports.clear();
    login.SendGetLobbyServer();
    ASSERT_TRUE(Pump(login));
    EXPECT_EQ(server->Requests().back().text, "f|107|i|77|u|bob|");
    EXPECT_EQ(listener.reports[0].payload, "10.0.0.1|5555|");
    listener.reports.clear();
    login.SendGetLobbyServer("gc", "H", "V");
    ASSERT_TRUE(Pump(login));
    EXPECT_EQ(server->Requests().back().text, "f|107|i|77|u|gc|ver|V|hu|H|");

    listener.reports.clear();
    login.Logout();
    EXPECT_FALSE(login.IsLoggedIn());
    ASSERT_TRUE(Pump(login));
    EXPECT_EQ(server->Requests().back().text, "f|17|i|77|u|bob|");
    EXPECT_EQ(listener.reports[0].payload, "bye|");
    // Logged out: no more keep-alives.
    size_t sent = server->Requests().size();
    clock.advanceMs(100000);
    login.Update();
    EXPECT_FALSE(login.IsPending());
    EXPECT_EQ(server->Requests().size(), sent);
}

TEST_F(LoginTest, AccountReplies) {
    KVXPlayerLogin login;
    login.ParseList("1^2^abc|3^4^");
    ASSERT_EQ(login.GetEntries().size(), 2u);
    EXPECT_EQ(login.GetEntries()[0].first, 1);
    EXPECT_EQ(login.GetEntries()[0].second, 2);
    EXPECT_EQ(login.GetEntries()[0].text, "abc");
    EXPECT_EQ(login.GetEntries()[1].first, 3);
    EXPECT_EQ(login.GetEntries()[1].second, 4);
    EXPECT_EQ(login.GetEntries()[1].text, "");
    login.ParseList("");
    EXPECT_EQ(login.GetEntries().size(), 2u);

    login.ParseUserInfo("A|5|" + std::string(40, 'B') + "|-6|C|D|E");
    EXPECT_EQ(login.GetUserInfo().textA, "A");
    EXPECT_EQ(login.GetUserInfo().numberA, 5);
    EXPECT_EQ(login.GetUserInfo().textB, std::string(31, 'B'));
    EXPECT_EQ(login.GetUserInfo().numberB, -6);
    EXPECT_EQ(login.GetUserInfo().textE, "E");

    // Function 11's failure 48 names a suggested user name, cut to 15 characters.
    auto server = SecureServer({{{'f', 11}, Reply("f|11|r|e|48|u|SuggestedNameThatIsLong|")}});
    KVXPlayerLogin account;
    account.SetListener(&listener);
    ASSERT_EQ(account.SendByGet("f|11|i|77|u|bob|"), 1);
    ASSERT_TRUE(Pump(account));
    EXPECT_EQ(listener.reports[0].code, 48);
    EXPECT_EQ(account.GetSuggestedName(), "SuggestedNameTh");
}

}  // namespace
}  // namespace xplayer_test
