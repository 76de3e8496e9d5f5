// The launcher's --online-config option: the configuration server's address, and a run of the
// game that fetches the configuration from it (and, without the option, sends nothing).
#include "app/AppDelegate.h"
#include "app/GameApp.h"
#include "app/Launcher.h"
#include "app/MainLoop.h"

#include "game/core/HeadlessGame.h"
#include "LaunchArgs.h"
#include "online_support/HttpTestServer.h"
#include "online_support/LoopbackServer.h"
#include "support/TestSupport.h"

#include "OnlineLib/Uzo.h"
#include "app/Connectivity.h"
#include "net/COnlineSession.h"
#include "net/QuellariumManager.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"
#include "BaseLib/Configuration.h"
#include "platform/net/Connectivity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace online_launch_option_test {

using KVonlineLib::ConfigServerAddress;
using KVonlineLib::ServerConfig;

TEST(OnlineLaunchOption, ConfigurationServerAddress) {
    struct Row {
        std::vector<std::string> words;
        bool ok;
        const char* host;
        uint16_t port;
    };
    const Row rows[] = {
        {{}, true, "", 20001},
        {{"--online-config", "config.example"}, true, "config.example", 20001},
        {{"--online-config", "127.0.0.1:8080"}, true, "127.0.0.1", 8080},
        {{"--online-config", "config.example:0"}, false, "", 0},
        {{"--online-config", "config.example:65536"}, false, "", 0},
        {{"--online-config", "config.example:80x"}, false, "", 0},
        {{"--online-config", "config.example:"}, false, "", 0},
        {{"--online-config", ":8080"}, false, "", 0},
        {{"--online-config", "http://config.example"}, false, "", 0},
        {{"--online-config", "a/b"}, false, "", 0},
        {{"--online-config", "user@host"}, false, "", 0},
        {{"--online-config", "two words"}, false, "", 0},
        {{"--online-config"}, false, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.empty() ? std::string("none") : row.words.back());
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords(row.words, options), row.ok);
        if (!row.ok) continue;
        ConfigServerAddress address;
        std::string error;
        if (options.onlineConfig.empty()) {
            EXPECT_STREQ(row.host, "");
            continue;
        }
        ASSERT_TRUE(ServerConfig::ParseAddress(options.onlineConfig, address, error)) << error;
        EXPECT_EQ(address.scheme, "http");
        EXPECT_EQ(address.host, row.host);
        EXPECT_EQ(address.port, row.port);
        EXPECT_EQ(address.path, "/config/");
    }
}

// A run that waits for something the game sends ends when it has arrived (or after a minute, a
// bound against a hang), not after a fixed number of frames the sender may not get a turn in.
class StopWhen {
public:
    explicit StopWhen(std::function<bool()> arrived)
        : m_thread([arrived = std::move(arrived)] {
              online_test::WaitUntil(arrived, 60000);
              app::RequestTermination();
          }) {}
    ~StopWhen() { m_thread.join(); }

private:
    std::thread m_thread;
};

int RunMenus(const qxtest::TempDir& tmp, const std::string& name, const std::vector<std::string>& extra,
             std::function<bool()> until = {}) {
    std::vector<std::string> args = {"quorvex",       "--headless",
                                     "--menus",       "--frames",
                                     until ? "1000000" : "60", "--data-dir",
                                     qxtest::binaryDir() + "/content", "--documents-dir",
                                     tmp.file(name + "-docs"), "--frame-dir",
                                     tmp.file(name + "-frames"), "--screensize",
                                     "64x48"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    int status = 0;
    {
        std::optional<StopWhen> stop;
        if (until) stop.emplace(until);
        status = app::runLauncher(static_cast<int>(argv.size()), argv.data());
    }
    testing::internal::GetCapturedStdout();
    app::ClearTerminationRequest();
    return status;
}

// With the option the game fetches its configuration over plain HTTP while it runs, and its
// teardown removes the glue; without it nothing is sent.
TEST(OnlineLaunchRun, GameFetchesTheConfigurationOnlyWhenAServerIsSet) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    online_test::HttpTestServer server(
        {{online_test::HttpReply::Whole(online_test::HttpResponseText(200, "OK", R"({"status":"ok"})"))}});

    EXPECT_EQ(RunMenus(tmp, "dormant", {}), 0);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(QuellariumManager::FindInstance(), nullptr);

    EXPECT_EQ(RunMenus(tmp, "live", {"--online-config", "127.0.0.1:" + std::to_string(server.Port())},
                       [&] { return server.RequestCount() >= 1; }),
              0);
    ASSERT_TRUE(online_test::WaitUntil([&] { return server.RequestCount() == 1; }));
    const auto requests = server.Requests();
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/config/0%3A0%3A%3A");
    EXPECT_EQ(QuellariumManager::FindInstance(), nullptr);
    ServerConfig::SetAddress(ConfigServerAddress());
}

// The online libraries' own lines ("Class:<sender>\t<message>") are part of the run's log: a
// default run keeps them off both outputs, --verbose shows them on standard error.
TEST(OnlineLaunchRun, TheOnlineLibrariesLinesShowOnlyInAVerboseRun) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    online_test::HttpTestServer server(
        {{online_test::HttpReply::Whole(online_test::HttpResponseText(200, "OK", R"({"status":"ok"})"))},
         {online_test::HttpReply::Whole(online_test::HttpResponseText(200, "OK", R"({"status":"ok"})"))}});
    const std::string config = "127.0.0.1:" + std::to_string(server.Port());
    struct Output {
        int status;
        std::string out, err;
    };
    auto run = [&](const std::string& name, bool verbose, size_t requests) {
        std::vector<std::string> args = {"quorvex", "--headless", "--menus", "--frames", "1000000", "--data-dir",
                                         qxtest::binaryDir() + "/content", "--documents-dir", tmp.file(name + "-docs"),
                                         "--frame-dir", tmp.file(name + "-frames"), "--screensize", "64x48",
                                         "--online-config", config};
        if (verbose) args.push_back("--verbose");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Output o;
        {
            const StopWhen stop([&] { return server.RequestCount() >= requests; });
            o.status = app::runLauncher(static_cast<int>(argv.size()), argv.data());
        }
        o.err = testing::internal::GetCapturedStderr();
        o.out = testing::internal::GetCapturedStdout();
        app::ClearTerminationRequest();
        return o;
    };
    const Output quiet = run("quiet", false, 1);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    ASSERT_TRUE(online_test::WaitUntil([&] { return server.RequestCount() == 1; }));
    EXPECT_EQ(quiet.out.find("Class:"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.err.find("Class:"), std::string::npos) << quiet.err;

    const Output loud = run("loud", true, 2);
    ASSERT_EQ(loud.status, 0) << loud.err;
    ASSERT_TRUE(online_test::WaitUntil([&] { return server.RequestCount() == 2; }));
    EXPECT_EQ(loud.out.find("Class:"), std::string::npos) << loud.out;
    // the request the game sent, as the HTTP protocol logs it
    EXPECT_NE(loud.err.find("quorvex: Class:"), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("\tSendHttpData:{"), std::string::npos) << loud.err;
    ServerConfig::SetAddress(ConfigServerAddress());
}

TEST(OnlineLaunchOption, MultiplayerConfigurationScript) {
    const struct {
        std::vector<std::string> words;
        bool ok;
        const char* fault; // in the reason of a refused address
    } rows[] = {
        {{}, true, ""},
        {{"--multiplayer-config", "http://config.example"}, true, ""},
        {{"--multiplayer-config", "https://127.0.0.1:8443"}, true, ""},
        {{"--multiplayer-config", "http://a-b.example:1"}, true, ""},
        {{"--multiplayer-config", "http://config.example:65535"}, true, ""},
        {{"--multiplayer-config", "https://127.0.0.1:47444/config.php"}, true, ""},
        {{"--multiplayer-config", "http://config.example/path"}, true, ""},
        {{"--multiplayer-config", "http://config.example/ope/ServerConfig.php"}, true, ""},
        {{"--multiplayer-config", "config.example"}, false, "needs http://"},
        {{"--multiplayer-config", "ftp://config.example"}, false, "needs http://"},
        {{"--multiplayer-config", "http://"}, false, "no host"},
        {{"--multiplayer-config", "http://:80"}, false, "no host"},
        {{"--multiplayer-config", "http://config.example:0"}, false, "the port \"0\""},
        {{"--multiplayer-config", "http://config.example:65536"}, false, "the port \"65536\""},
        {{"--multiplayer-config", "http://config.example:8x"}, false, "the port \"8x\""},
        {{"--multiplayer-config", "http://config.example:"}, false, "no port"},
        {{"--multiplayer-config", "http://config.example:99999/config.php"}, false, "the port \"99999\""},
        {{"--multiplayer-config", "http://user@config.example"}, false, "user name"},
        {{"--multiplayer-config", "http://two words"}, false, "the host \"two words\""},
        {{"--multiplayer-config", "http://config.example:80?x=1"}, false, "query"},
        {{"--multiplayer-config", "http://config.example/script.php?x=1"}, false, "'?'"},
        {{"--multiplayer-config", "http://config.example/a b"}, false, "character"},
        {{"--multiplayer-config", "http://[::1]:80/x"}, false, "IPv6"},
        {{"--multiplayer-config"}, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words.empty() ? std::string("none") : row.words.back());
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords(row.words, options), row.ok);
        if (row.ok) EXPECT_EQ(options.multiplayerConfig, row.words.empty() ? std::string() : row.words.back());
        if (!row.ok && row.words.size() == 2) {
            std::string error;
            EXPECT_FALSE(online::CheckConfigurationHost(row.words[1], error));
            EXPECT_NE(error.find(row.fault), std::string::npos) << error;
        }
    }
}

// With the option the online session the launch starts asks the script for the configuration;
// without it nothing is sent.
TEST(OnlineLaunchRun, TheMultiplayerConfigurationIsAskedForOnlyWhenAScriptIsSet) {
    HeadlessGame headless;
    headless.Prepare();
    auto backend = std::make_shared<platform::net::ScriptedConnectivityBackend>();
    backend->interfaces = {{"lo", "127.0.0.1", true, true}, {"wlan0", "192.168.0.7", true, false}};
    backend->linkLocal = true;
    backend->status = platform::net::ReachableViaWiFi;
    platform::net::setConnectivityBackend(backend);
    GetConnectivityTests() = ConnectivityTests();
    qxtest::TempDir tmp;
    online_test::PlayerScriptServer script(
        {{{'f', 1}, [](const online_test::PlayerRequest&) { return online_test::PlayerScriptServer::Body("f|1|r|e|9|"); }}});

    EXPECT_EQ(RunMenus(tmp, "quiet", {}), 0);
    EXPECT_EQ(script.RequestCount(), 0u);

    EXPECT_EQ(RunMenus(tmp, "online", {"--multiplayer-config", "http://127.0.0.1:" + std::to_string(script.Port())},
                       [&] { return script.RequestCount() >= 1; }),
              0);
    ASSERT_TRUE(online_test::WaitUntil([&] { return script.RequestCount() >= 1; }));
    EXPECT_EQ(script.Requests()[0].number, 1);
    EXPECT_EQ(script.Requests()[0].Value("i"), "4242");
    online::SetConfigurationHost("");
    GetConnectivityTests() = ConnectivityTests();
    platform::net::setConnectivityBackend(nullptr);
}

// --online-ca takes a file of PEM certificates only: a missing file, a text that is not one, a
// private key, or a certificate followed by a broken one are refused with the option's name.
TEST(OnlineLaunchOption, TrustedAuthorityFile) {
    online_test::TestCertificateAuthority authority;
    qxtest::TempDir tmp;
    const std::string ca = qxtest::readFileBytes(authority.CaFile());
    const std::string certificate = qxtest::readFileBytes(authority.Server().certFile);
    const std::string key = qxtest::readFileBytes(authority.Server().keyFile);
    std::string broken = certificate.substr(0, certificate.size() / 2);
    const struct {
        const char* name;
        std::string content; // none: the file does not exist
        bool exists;
        bool ok;
    } rows[] = {
        {"ca", ca, true, true},
        {"two certificates", ca + certificate, true, true},
        {"missing", "", false, false},
        {"empty", "", true, false},
        {"text", "not a certificate\n", true, false},
        {"key only", key, true, false},
        {"then a broken one", ca + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", true, false},
        {"cut", broken, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = tmp.file(std::string(row.name) + ".pem");
        if (row.exists) std::ofstream(path, std::ios::binary) << row.content;
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords({"--online-ca", path}, options), row.ok);
        EXPECT_EQ(options.onlineCa, row.ok ? path : std::string());
    }
    app::LaunchOptions none;
    EXPECT_TRUE(parseLaunchWords({}, none));
    EXPECT_EQ(none.onlineCa, "");
}

// A launch with --online-ca hands the file to the online libraries, which verify every
// certificate against the system's authorities and it.
TEST(OnlineLaunchRun, TheTrustedAuthorityReachesTheOnlineLibraries) {
    HeadlessGame headless;
    headless.Prepare();
    online_test::TestCertificateAuthority authority;
    qxtest::TempDir tmp;
    sConfiguration.SetCAFileFullPath(nullptr);
    EXPECT_EQ(RunMenus(tmp, "untrusted", {}), 0);
    EXPECT_FALSE(sConfiguration.HasCAFileFullPath());
    EXPECT_EQ(RunMenus(tmp, "trusted", {"--online-ca", authority.CaFile()}), 0);
    ASSERT_TRUE(sConfiguration.HasCAFileFullPath());
    EXPECT_EQ(std::string(sConfiguration.GetCAFileFullPath()), authority.CaFile());
    sConfiguration.SetCAFileFullPath(nullptr);
}

}  // namespace online_launch_option_test
