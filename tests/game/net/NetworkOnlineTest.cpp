// The network manager's online branches that need no servers: the user parameter text and the
// room owner's player record in the race phase.
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"

#include "NetworkManagerSupport.h"

#include <gtest/gtest.h>

namespace network_online_test {

TEST(NetUserParameter, TextsTable) {
    struct Case {
        const char* text;
        bool ok;
        int carId;
        int level;
        bool ready;
        bool start;
    };
    const Case cases[] = {
        {"12 1 2 3 4 50 1 0", true, 12, 50, true, false},
        {"-1 0 0 0 0 0 0 1", true, -1, 0, false, true},
        {"12 1 2 3 4 50 1", false, -1, 0, false, false},
        {"12 1 2 3 4 50 1 0 9", false, -1, 0, false, false},
        {"", false, -1, 0, false, false},
        {"a b c d e f g h", false, -1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NetUserParameter p;
        EXPECT_EQ(NetParseUserParameter(c.text, p), c.ok);
        EXPECT_EQ(p.carId, c.carId);
        EXPECT_EQ(p.level, c.level);
        EXPECT_EQ(p.ready, c.ready);
        EXPECT_EQ(p.startSignal, c.start);
        if (c.ok) EXPECT_EQ(NetFormatUserParameter(p), c.text) << "round trip";
    }
}

class OnlineManagerTest : public network_manager_test::ManagerTest {};

// Peer 1 is the room owner in the race phase and gets a player record there; before the launch
// 1 is a member position and is left out.
TEST_F(OnlineManagerTest, PeerOneIsAPlayerOnlyInTheRacePhase) {
    CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
    Be(17, 1);
    net.AddNetworkPlayer(1, false);
    EXPECT_EQ(net.FindPlayer(1), nullptr);
    online::SetAllReady(true);
    net.AddNetworkPlayer(1, false);
    EXPECT_NE(net.FindPlayer(1), nullptr);
    online::SetAllReady(false);
}

// Matchmaker events become the menu's errors; a network error closes the connection.
TEST_F(OnlineManagerTest, MatchmakerEventsShowTheirErrors) {
    struct Case {
        int event;
        const char* text;
        const char* page;
    };
    const Case cases[] = {
        {ONLINE_MM_LOGIN_REFUSED, "T600FC", "menu_10"}, {ONLINE_MM_LOGIN_FAILED, "T600FF", "menu_10"},
        {ONLINE_MM_CONFIG_FAILED, "T6017A", "menu_3"},  {ONLINE_MM_NETWORK_ERROR, "T60107", "menu_3"},
        {ONLINE_MM_TIMEOUT, "T60100", "menu_3"},        {ONLINE_MM_LOBBY_KICKED, "T4004B", "menu_3"},
    };
    CMatchmaker::SetFactory([]() -> CMatchmaker* { return new COnlineMatchmaker(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        game.menu.clear();
        CMatchmaker::GetInstance()->GetEventQueue().Post(c.event);
        net.HandleSessionEvents();
        ASSERT_FALSE(game.menu.empty());
        EXPECT_EQ(game.menu.front(), std::string("showErrorMessage(\"") + c.text + "\",\"" + c.page + "\")");
    }
    CMatchmaker::DestroyInstance();
    CMatchmaker::SetFactory(nullptr);
}

// A login without the multiplayer service's address tells the player at once what is missing and
// sends nothing; the log names the option.
TEST_F(OnlineManagerTest, LoginWithoutTheServiceAddressShowsWhatIsMissingAtOnce) {
    online::SetConfigurationHost("");
    CMatchmaker::SetFactory([]() -> CMatchmaker* { return new COnlineMatchmaker(); });
    net.OnlineLogin("driver", "secret", "");
    ASSERT_EQ(game.alerts.size(), 1u);
    EXPECT_EQ(game.alerts[0], "|T40118|T40029");
    bool logged = false;
    for (const std::string& line : game.console) logged |= line.find("--multiplayer-config") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(net.m_bLoginAwaitsConfiguration);
    // Nothing else follows: no network error is shown later.
    game.menu.clear();
    for (int i = 0; i < 5; ++i) net.HandleSessionEvents();
    EXPECT_TRUE(game.menu.empty());
    EXPECT_EQ(game.alerts.size(), 1u);
    net.CloseConnection();
    CMatchmaker::DestroyInstance();
    CMatchmaker::SetFactory(nullptr);
}

} // namespace network_online_test
