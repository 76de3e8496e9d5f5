// The launcher's store options: the backend a --store value names and the store server's address,
// and runs of the game that start the store on them.
#include "app/AppDelegate.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "app/Launcher.h"
#include "app/MainLoop.h"

#include "game/core/HeadlessGame.h"
#include "LaunchArgs.h"
#include "game/profile/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace store_launch_option_test {

TEST(StoreLaunchOption, StoreNamesABackendAndServerAnAddress) {
    struct Row {
        std::vector<std::string> words;
        bool ok;
        const char* store;
        const char* server;
    };
    const Row rows[] = {
        {{}, true, "offline", ""},
        {{"--store", "offline"}, true, "offline", ""},
        {{"--store", "local"}, true, "local", ""},
        {{"--store", "local:/tmp/list.json"}, true, "local:/tmp/list.json", ""},
        {{"--store", "local:"}, false, "", ""},
        {{"--store", "appstore"}, false, "", ""},
        {{"--store"}, false, "", ""},
        {{"--store-server", "https://store.example:8443"}, true, "offline", "https://store.example:8443"},
        {{"--store-server", "http://127.0.0.1:8080"}, true, "offline", "http://127.0.0.1:8080"},
        {{"--store-server", "ftp://store.example"}, false, "", ""},
        {{"--store-server", "http://store.example/path"}, false, "", ""},
        {{"--store-server", "http://store.example:0"}, false, "", ""},
        {{"--store-server"}, false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.empty() ? std::string("none") : row.words.back());
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords(row.words, options), row.ok);
        // Reading the options sets nothing yet.
        EXPECT_EQ(GetStoreServer(), "");
        if (!row.ok) continue;
        EXPECT_EQ(options.store, row.store);
        EXPECT_EQ(options.storeServer, row.server);
    }
}

// The launcher run in this process, headless in the menus for a few frames, its standard output
// and exit status kept.
struct StoreRun {
    int status = -1;
    std::string out;
};

StoreRun runGame(const qxtest::TempDir& tmp, const std::string& name, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"quorvex",
                                     "--headless",
                                     "--verbose",
                                     "--menus",
                                     "--frames",
                                     "120",
                                     "--data-dir",
                                     qxtest::binaryDir() + "/content",
                                     "--documents-dir",
                                     tmp.file(name + "-docs"),
                                     "--frame-dir",
                                     tmp.file(name + "-frames"),
                                     "--screensize",
                                     "64x48"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    StoreRun run;
    testing::internal::CaptureStdout();
    run.status = app::runLauncher(static_cast<int>(argv.size()), argv.data());
    run.out = testing::internal::GetCapturedStdout();
    app::ClearTerminationRequest();
    return run;
}

// A product list that does not read stops the run before any game exists.
TEST(StoreLaunchRun, LocalProductListThatDoesNotReadStopsTheRun) {
    qxtest::TempDir tmp;
    qxtest::writeFileBytes(tmp.file("broken.json"), "{\"products\": [");
    for (const std::string& list : {tmp.file("missing.json"), tmp.file("broken.json")}) {
        SCOPED_TRACE(list);
        const StoreRun run = runGame(tmp, "bad", {"--store", "local:" + list});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(GetGameApp(), nullptr);
        EXPECT_EQ(run.out.find("quorvex: done"), std::string::npos) << run.out;
    }
}

// The game starts the store on the chosen backend: with the store server's list in, the local
// backend answers with the sample packs, the offline one with its error; nothing is bought. Without
// a server nothing is sent.
TEST(StoreLaunchRun, GameStartsTheStoreOnTheChosenBackendAndServer) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    // A network is there, whatever the machine has.
    auto network = std::make_shared<platform::net::ScriptedConnectivityBackend>();
    network->linkLocal = true;
    platform::net::setConnectivityBackend(network);
    store_test::StoreTestServer server;
    std::mutex lock;
    std::vector<std::string> log;
    SetStoreLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        log.push_back(line);
    });
    auto logged = [&](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string storeLine;
        bool listAsked;     // the server's product list was asked for
        bool productsFound; // the platform store answered with the packs
        bool productsFailed; // the platform store answered with its error
    };
    const Case cases[] = {
        {"offline by default", {"--store-server", server.Base()},
         "quorvex: store offline, store server " + server.Base(), true, false, true},
        {"local", {"--store", "local", "--store-server", server.Base()},
         "quorvex: store local, store server " + server.Base(), true, true, false},
        // Without a server the local store lists its own packs: nothing is asked of anyone.
        {"local without a server", {"--store", "local"}, "quorvex: store local, store server none", false, true, false},
    };
    auto lastServerRun = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(lock);
            log.clear();
        }
        // The HTTP library starts name lookups at least 2 s apart, and the game's end drops the
        // names it knew: each run that talks to the server starts that long after the last.
        if (c.listAsked) {
            std::this_thread::sleep_until(lastServerRun + std::chrono::milliseconds(2100));
            lastServerRun = std::chrono::steady_clock::now();
        }
        const size_t listRequests = server.Count("consumablelist");
        const StoreRun run = runGame(tmp, "run", c.options);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(c.storeLine + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(server.Count("consumablelist") > listRequests, c.listAsked);
        EXPECT_EQ(logged("CStore: didReceiveResponse"), c.productsFound);
        if (c.productsFound) {
            EXPECT_TRUE(logged("CStore: id=qx.starpack.10"));
        }
        EXPECT_EQ(logged("CStore: didFailWithError"), c.productsFailed);
        EXPECT_FALSE(logged("CStore: buy"));
        EXPECT_EQ(server.Count("transaction") + server.Count("online_transaction"), 0u);
        // The run's store settings end with it.
        EXPECT_EQ(GetStoreServer(), "");
        EXPECT_STREQ(platform::store::storeBackend().name(), "offline");
    }
    SetStoreLogSink({});
    platform::store::setStoreBackend(nullptr);
    platform::net::setConnectivityBackend(nullptr);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    headless.Release();
}

} // namespace store_launch_option_test
