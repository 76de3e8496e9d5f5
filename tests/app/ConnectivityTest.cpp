// The game's connectivity questions over scripted platform answers.
#include "app/AppShell.h"
#include "app/Connectivity.h"
#include "core/Game.h"
#include "app/GameApp.h"

#include "game/core/HeadlessGame.h"

#include "platform/device/SystemInfo.h"
#include "platform/net/Connectivity.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace connectivity_test {

namespace {

using platform::net::InterfaceAddress;
using platform::net::ScriptedConnectivityBackend;

// Checks the game's answers about Wi-Fi, internet, cellular and Bluetooth by scripting what the
// platform reports and comparing return values, stored flags and log lines. Each test writes
// interfaces, link, status or peer session into the shared backend, then asks through the free
// functions, the connectivity object, GameApp or Game::Init. The answers and flags live in one
// object that outlasts a test, so set-up and tear-down both replace it with a fresh one. Some
// questions depend on what an earlier one stored, so the order of calls within a test matters.
class ConnectivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game reaches the shell as it does in the program.
        InstallAppShell();
        m_backend = std::make_shared<ScriptedConnectivityBackend>();
        // The fixture keeps its own pointer to the installed backend, so a test can change the
        // scripted answers between two questions without installing it again.
        platform::net::setConnectivityBackend(m_backend);
        ConnectivityTests& t = GetConnectivityTests();
        t = ConnectivityTests();
        // The model is read through the fixture each time it is asked for, so changing m_model
        // takes effect at the next question.
        t.modelId = [this] { return m_model; };
    }
    void TearDown() override {
        // This also drops the model callback, which holds a pointer to the fixture and must not
        // outlive it.
        GetConnectivityTests() = ConnectivityTests();
        platform::net::setConnectivityBackend(nullptr);
    }

    std::shared_ptr<ScriptedConnectivityBackend> m_backend;
    // Model 3 is one that can have peer sessions, so tests that leave it alone reach the backend's
    // peer answer.
    int m_model = 3;
    qxtest::RecordingLogger m_log;
};

// The two flags after the address are "up" and "loopback", in that order.
const InterfaceAddress kLoopback{"lo", "127.0.0.1", true, true};
const InterfaceAddress kWlan{"wlan0", "192.168.0.7", true, false};

TEST_F(ConnectivityTest, AnswersFollowTheNetworkSituation) {
    using platform::net::ReachabilityStatus;
    const struct {
        const char* name;
        std::vector<InterfaceAddress> interfaces;
        bool readable;
        bool linkLocal;
        ReachabilityStatus status;
        // The internet answer is false on a cellular link, while the WWAN answer is true on Wi-Fi
        // as well as on cellular.
        bool wifi, internet, wwan;
        const char* line;
    } cases[] = {
        {"cellular only", {kLoopback}, true, false, platform::net::ReachableViaWWAN, false, false, true,
         "A gateway to the host server is working via WWAN."},
        {"wi-fi", {kLoopback, kWlan}, true, true, platform::net::ReachableViaWiFi, true, true, true,
         "A gateway to the host server is working via WIFI."},
        {"down", {kLoopback}, true, false, platform::net::NotReachable, false, false, false,
         "A gateway to the host server is down."},
        {"interface without an address", {kLoopback, {"wlan0", "", true, false}}, true, true,
         platform::net::NotReachable, false, false, false, "A gateway to the host server is down."},
        {"interface down", {kLoopback, {"wlan0", "192.168.0.7", false, false}}, true, true,
         platform::net::NotReachable, false, false, false, "A gateway to the host server is down."},
        {"no link", {kLoopback, kWlan}, true, false, platform::net::NotReachable, false, false, false,
         "A gateway to the host server is down."},
        {"list unreadable", {kWlan}, false, true, platform::net::NotReachable, false, false, false,
         "A gateway to the host server is down."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_backend->interfaces = c.interfaces;
        m_backend->interfacesReadable = c.readable;
        m_backend->linkLocal = c.linkLocal;
        m_backend->status = c.status;
        // Five rows expect the same "is down" line, so a line kept from an earlier row would
        // satisfy a later one.
        m_log.clear();
        EXPECT_EQ(CheckWifiConnection(), c.wifi);
        EXPECT_EQ(CheckInternet(), c.internet);
        // Checked before the WWAN question, so the line has to come from the two questions above.
        // It names WWAN even in the row where the internet answer is false.
        EXPECT_TRUE(m_log.contains(c.line));
        EXPECT_EQ(CheckInternetThroughWWAN(), c.wwan);
        // Either answer lets the game go online.
        EXPECT_EQ(c.internet || c.wwan, c.status != platform::net::NotReachable);
    }
}

TEST_F(ConnectivityTest, WifiAddressIsTheFirstUpNonLoopbackInterfaceAndEveryCandidateIsLogged) {
    // eth0 comes before wlan0 but is down, and eth1 is up but comes later, so wlan0 gives the
    // address. The log still names eth0, and only loopback is left out.
    m_backend->interfaces = {kLoopback, {"eth0", "10.1.2.3", false, false}, kWlan, {"eth1", "10.9.9.9", true, false}};
    EXPECT_EQ(GetConnectivityTests().getWiFiIPAddress(), "192.168.0.7");
    EXPECT_TRUE(m_log.contains("192.168.0.7 wlan0"));
    EXPECT_TRUE(m_log.contains("10.9.9.9 eth1"));
    EXPECT_TRUE(m_log.contains("10.1.2.3 eth0"));
    EXPECT_FALSE(m_log.contains("127.0.0.1"));
}

TEST_F(ConnectivityTest, WwanTestKeepsTheStoredAnswerOnlyForUnknownStatus) {
    // The stored answer is shared by both questions.
    m_backend->status = platform::net::ReachableViaWiFi;
    EXPECT_TRUE(CheckInternet());
    m_backend->status = platform::net::ReachableViaWWAN;
    EXPECT_FALSE(CheckInternet());
    // Must be read before the WWAN question, which overwrites this same field with true for the
    // unchanged cellular status.
    EXPECT_FALSE(GetConnectivityTests().internetIsaccessible);
    EXPECT_TRUE(CheckInternetThroughWWAN());
    EXPECT_TRUE(GetConnectivityTests().internetIsaccessible);
}

TEST_F(ConnectivityTest, OldestModelsReportNoPeerSessionsWithoutTryingOne) {
    // The backend would grant a session, so a false answer below can only come from the model.
    m_backend->peerSession = true;
    for (int model : {0, 5}) {
        m_model = model;
        EXPECT_FALSE(CheckBluetoothSupported()) << model;
    }
    EXPECT_EQ(m_backend->peerSessionAttempts, 0);
    // The model is still 5 here, from the last pass of the loop, and the connection question makes
    // no attempt either.
    EXPECT_FALSE(CheckBluetoothConnection());
    EXPECT_EQ(m_backend->peerSessionAttempts, 0);

    // Model -1 counts as able, so only the listed old models are refused, not every unusual value.
    for (int model : {-1, 1, 3, 7, 13}) {
        m_model = model;
        EXPECT_TRUE(CheckBluetoothSupported()) << model;
    }
    // With an able model the platform's own answer decides.
    m_backend->peerSession = false;
    m_model = 3;
    EXPECT_FALSE(CheckBluetoothSupported());
}

TEST_F(ConnectivityTest, ConnectionTestSetsTheFlagAndFailuresClearWhatTheyShould) {
    ConnectivityTests& t = GetConnectivityTests();
    m_backend->peerSession = true;
    // Support is asked first because the connection question answers false while the stored
    // support value is 0.
    ASSERT_TRUE(CheckBluetoothSupported());
    EXPECT_TRUE(CheckBluetoothConnection());

    // A late failure that the link cannot be enabled clears the flag; other failures only log.
    t.sessionDidFailWithError(123, "timed out");
    EXPECT_TRUE(t.bluetoothConnection);
    EXPECT_TRUE(m_log.contains("BluetoothController:: session:didFailWithError timed out"));
    t.sessionDidFailWithError(ConnectivityTests::kErrorCannotEnable, "cannot enable");
    EXPECT_FALSE(t.bluetoothConnection);
    EXPECT_TRUE(m_log.contains("BluetoothController:: session:didFailWithError cannot enable"));

    // No session: the connection flag is still set by the test, the support value drops.
    m_backend->peerSession = false;
    // Support was still stored from before, so this call answers true although its attempt fails
    // and sets support to 0. The next call finds that 0 and answers false.
    EXPECT_TRUE(CheckBluetoothConnection());
    EXPECT_EQ(t.bluetoothSupported, 0);
    EXPECT_FALSE(CheckBluetoothConnection());
    EXPECT_FALSE(t.bluetoothConnection);
}

// The application object's forwards answer what the connectivity tests answer, in every
// situation, and ask the same platform questions.
TEST_F(ConnectivityTest, ApplicationForwardsAnswerWhatThePlatformSideAnswers) {
    using platform::net::ReachabilityStatus;
    const struct {
        const char* name;
        std::vector<InterfaceAddress> interfaces;
        bool linkLocal;
        ReachabilityStatus status;
        bool peerSession;
        bool wifi, internet, wwan, bluetooth;
    } cases[] = {
        {"wi-fi and a peer", {kLoopback, kWlan}, true, platform::net::ReachableViaWiFi, true, true, true, true, true},
        {"cellular only", {kLoopback}, false, platform::net::ReachableViaWWAN, false, false, false, true, false},
        {"nothing", {kLoopback}, false, platform::net::NotReachable, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_backend->interfaces = c.interfaces;
        m_backend->linkLocal = c.linkLocal;
        m_backend->status = c.status;
        m_backend->peerSession = c.peerSession;
        EXPECT_EQ(GameApp::IsWifiConnected(), c.wifi);
        EXPECT_EQ(GameApp::HasInternetConnection(), c.internet);
        EXPECT_EQ(GameApp::HasInternetThroughWWAN(), c.wwan);
        // The counter runs on across the rows, so each row measures from its own starting value.
        const int attempts = m_backend->peerSessionAttempts;
        EXPECT_EQ(GameApp::IsBluetoothSupported(), c.bluetooth);
        EXPECT_EQ(GameApp::IsBluetoothConnected(), c.bluetooth);
        // With a peer, both questions try a session, giving 2 attempts. Without one, the support
        // question tries once and the connection question stops at the missing support, giving 1.
        EXPECT_EQ(m_backend->peerSessionAttempts, attempts + (c.bluetooth ? 2 : 1));
    }
    // Without a model given, the view's model decides: an iPod1,1 has no peer sessions.
    GetConnectivityTests().modelId = nullptr;
    platform::device::setDeviceModelName("iPod1,1");
    m_backend->peerSession = true;
    const int attempts = m_backend->peerSessionAttempts;
    EXPECT_FALSE(GameApp::IsBluetoothSupported());
    EXPECT_EQ(m_backend->peerSessionAttempts, attempts);
    // The model name is not part of what TearDown resets, so it is set back here.
    platform::device::setDeviceModelName("");

    // The arguments are message, title and button, while the log puts the title first.
    GameApp::ShowAlert("Connection lost", "Network", "OK");
    EXPECT_TRUE(m_log.contains("Network: Connection lost [OK]"));
}

// Game::Init records whether a network was there: Wi-Fi or the cellular network.
TEST_F(ConnectivityTest, GameInitRecordsTheNetworkAtStart) {
    // The Wi-Fi row has status NotReachable and still expects true, so Wi-Fi is judged by address
    // and link, not by the reachability status. A link with only the loopback interface does not
    // count.
    const struct {
        const char* name;
        std::vector<InterfaceAddress> interfaces;
        bool linkLocal;
        platform::net::ReachabilityStatus status;
        bool atStart;
    } cases[] = {
        {"wi-fi", {kLoopback, kWlan}, true, platform::net::NotReachable, true},
        {"cellular", {kLoopback}, false, platform::net::ReachableViaWWAN, true},
        {"none", {kLoopback}, false, platform::net::NotReachable, false},
        {"a link without an address", {kLoopback}, true, platform::net::NotReachable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_backend->interfaces = c.interfaces;
        m_backend->linkLocal = c.linkLocal;
        m_backend->status = c.status;
        // The flag is a global that keeps its value between rows, so a true from the row before
        // must not carry over.
        g_bNetworkAtStart = false;
        HeadlessGame headless;
        headless.Prepare();
        Game::Create();
        ASSERT_NE(Game::GetInstance(), nullptr);
        EXPECT_TRUE(Game::GetInstance()->Init());
        EXPECT_EQ(g_bNetworkAtStart, c.atStart);
        // Each row creates and initialises its own game, so the last one is released before the
        // next row starts.
        headless.Release();
    }
    g_bNetworkAtStart = false;
}

} // namespace

}  // namespace connectivity_test
