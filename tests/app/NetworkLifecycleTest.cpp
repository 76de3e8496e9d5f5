// The application's network steps around its life cycle: the session at launch, the Wi-Fi check
// on coming back and the loss told on the multiplayer menu, over scripted connectivity. (Going to
// the background keeps the game's network: GameAppTest's kept pause.)
#include "app/Alerts.h"
#include "app/AppShell.h"
#include "app/Connectivity.h"
#include "core/Game.h"
#include "app/GameApp.h"

#include "game/core/HeadlessGame.h"

#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CTransportManager.h"
#include "net/NetGameBridge.h"
#include "net/NetworkManager.h"
#include "platform/net/Connectivity.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace network_lifecycle_test {

namespace {

using platform::net::InterfaceAddress;
using platform::net::ScriptedConnectivityBackend;
using Strings = std::vector<std::string>;

const InterfaceAddress kLoopback{"lo", "127.0.0.1", true, true};
const InterfaceAddress kWlan{"wlan0", "192.168.0.7", true, false};

// A started session of a mode that records its stop.
class StartedSession : public CNetSession {
public:
    explicit StartedSession(int* stops) : m_stops(stops) { SetStarted(true); }
    int Stop() override {
        if (IsStarted()) ++*m_stops;
        SetStarted(false);
        return 0;
    }
    int GetTransportKind(int) override { return 0; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return 1; }
    void SetOwnPeerId(int) override {}
    int GetHostPeerId() override { return 1; }
    uint32_t PeerBit(int id) override { return id >= 0 && id < 32 ? 1u << id : 0u; }
    int AllocatePeerId() override { return 2; }

private:
    int* m_stops;
};

// The manager's menu calls and log lines.
class RecordingBridge : public NetGameBridge {
public:
    Strings menu;
    Strings log;
    void MenuCall(const char* function, const NetMenuArgs&) override { menu.push_back(function); }
    void DebugPrint(const char* line) override { log.push_back(line); }
};

class NetworkLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // The game reaches the shell as it does in the program.
        InstallAppShell();
        m_backend = std::make_shared<ScriptedConnectivityBackend>();
        platform::net::setConnectivityBackend(m_backend);
        GetConnectivityTests() = ConnectivityTests();
        GetConnectivityTests().modelId = [] { return 3; };
        // No session of any mode unless a test installs one.
        CNetSession::SetFactory([](int) -> CNetSession* { return nullptr; });
        NetworkManager::GetInstance().SetBridge(&m_bridge);
        m_log.install();
    }
    void TearDown() override {
        m_log.uninstall();
        NetworkManager& network = NetworkManager::GetInstance();
        network.CloseConnection();
        network.m_bConnectionLostPending = false;
        network.SetBridge(nullptr);
        CNetSession::SetInstance(nullptr);
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
        CNetSession::SetFactory(nullptr);
        CNetworkClock::Shutdown();
        g_bRemoteLaunchPending = false;
        GetConnectivityTests() = ConnectivityTests();
        platform::net::setConnectivityBackend(nullptr);
    }
    void Connect(bool wifi, bool cellular) {
        m_backend->interfaces = wifi ? std::vector<InterfaceAddress>{kLoopback, kWlan} : std::vector<InterfaceAddress>{kLoopback};
        m_backend->linkLocal = wifi;
        m_backend->status = wifi       ? platform::net::ReachableViaWiFi
                            : cellular ? platform::net::ReachableViaWWAN
                                       : platform::net::NotReachable;
    }
    // A running network game of the mode (0: none).
    void Play(int mode) {
        if (mode == NET_SESSION_MODE_NONE) return;
        CNetSession::SetMode(mode);
        CNetSession::SetInstance(new StartedSession(&m_stops));
        CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    }

    std::shared_ptr<ScriptedConnectivityBackend> m_backend;
    RecordingBridge m_bridge;
    qxtest::RecordingLogger m_log;
    int m_stops = 0;
};

} // namespace

TEST_F(NetworkLifecycle, BackOnTheWayAWiFiGameWithoutWiFiIsClosedWithAnAlert) {
    const struct {
        const char* name;
        int mode;
        bool wifi;
        bool closed;
        bool onThisMachine = false;
    } cases[] = {
        {"LAN game, Wi-Fi gone", NET_SESSION_MODE_LAN, false, true},
        {"LAN game, Wi-Fi still there", NET_SESSION_MODE_LAN, true, false},
        {"LAN game on this machine needs loopback alone", NET_SESSION_MODE_LAN, false, false, true},
        {"Bluetooth game needs no Wi-Fi", NET_SESSION_MODE_BLUETOOTH, false, false},
        {"no network game", NET_SESSION_MODE_NONE, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetTransportSettings settings;
        if (c.onThisMachine) settings = LanTransportSettings(settings, true, false);
        CTransportManager::SetSettings(settings);
        m_stops = 0;
        m_bridge.menu.clear();
        m_log.clear();
        app::ClearAlerts();
        Connect(c.wifi, false);
        Play(c.mode);
        CheckWifiSessionOnResume();
        EXPECT_EQ(m_stops, c.closed ? 1 : 0);
        EXPECT_EQ(NetworkManager::IsNetworkGameActive(), c.mode != NET_SESSION_MODE_NONE && !c.closed);
        EXPECT_EQ(m_bridge.menu, c.closed ? Strings{"goto_Multi_Root"} : Strings{});
        // The game's alert, its message and button empty: no text packs here.
        ASSERT_EQ(app::AlertHistory().size(), c.closed ? 1u : 0u);
        if (c.closed) EXPECT_EQ(app::AlertHistory()[0].message, "");
        NetworkManager::GetInstance().CloseConnection();
        CNetSession::SetInstance(nullptr);
    }
    CTransportManager::SetSettings(NetTransportSettings());
}

TEST_F(NetworkLifecycle, AMarkedLossIsToldOnTheMultiplayerMenuOnly) {
    const struct {
        const char* name;
        bool marked;
        const char* top;
        int32_t id;
        bool told;
    } cases[] = {
        {"multiplayer menu", true, "GS_MenuMain", 11, true},
        {"another menu page", true, "GS_MenuMain", 12, false},
        {"the race", true, "GS_Race", 11, false},
        {"no state", true, nullptr, 11, false},
        {"nothing marked", false, "GS_MenuMain", 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkManager& network = NetworkManager::GetInstance();
        m_stops = 0;
        m_bridge.menu.clear();
        Play(NET_SESSION_MODE_LAN);
        network.m_bConnectionLostPending = c.marked;
        EXPECT_EQ(ShowDeferredConnectionLoss(c.top, c.id), c.told);
        EXPECT_EQ(m_bridge.menu, c.told ? Strings{"showErrorMessage"} : Strings{});
        EXPECT_EQ(m_stops, c.told ? 1 : 0);
        // Told once: the mark is gone; untold, it waits.
        EXPECT_EQ(network.m_bConnectionLostPending, c.marked && !c.told);
        network.CloseConnection();
        CNetSession::SetInstance(nullptr);
    }
}

TEST_F(NetworkLifecycle, TheLaunchOpensTheOnlineSessionOnlyWithAConnection) {
    HeadlessGame headless;
    headless.Prepare();
    Game::Create();
    ASSERT_NE(Game::GetInstance(), nullptr);
    const struct {
        const char* name;
        bool wifi;
        bool cellular;
        bool invitation;
        Strings lines;
    } cases[] = {
        {"Wi-Fi", true, false, false, {"NetworkManager: InitPartial()\n", "NetworkManager: no session for mode 3\n"}},
        {"cellular", false, true, false, {"NetworkManager: InitPartial()\n", "NetworkManager: no session for mode 3\n"}},
        {"launched by an invitation",
         true,
         false,
         true,
         {"NetworkManager: InitConnection()\n", "NetworkManager: InitPartial() - MATCHING_KVLIVE\n",
          "NetworkManager: no session for mode 3\n"}},
        {"no connection", false, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_bridge.log.clear();
        Connect(c.wifi, c.cellular);
        g_bRemoteLaunchPending = c.invitation;
        Game::GetInstance()->InitNetworkOnLaunch();
        EXPECT_EQ(m_bridge.log, c.lines);
        // Without an online session nothing runs and the game stays off line.
        EXPECT_FALSE(NetworkManager::IsNetworkGameActive());
        EXPECT_EQ(CNetSession::GetMode(), NET_SESSION_MODE_NONE);
    }
    headless.Release();
}

} // namespace network_lifecycle_test
