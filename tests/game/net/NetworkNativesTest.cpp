// The multiplayer menus' natives called through the Flash player's native registry, and the room
// search that they and the menus start.
#include "NetworkManagerSupport.h"

#include "net/NetworkNatives.h"
#include "support/NativeCallSupport.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"

#include <gtest/gtest.h>

#include <initializer_list>

// Everything below stays inside this file when unity builds join test files.
namespace network_natives_test {

using namespace nmtest;
using swfplayer::as_value;
using Strings = std::vector<std::string>;

namespace {

// The manager the natives reach is the process-wide one; the test gives it the recording game.
class NativesTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        NetworkManager::GetInstance().SetBridge(&game);
        m_player = new swfplayer::player;
        m_env = new swfplayer::as_environment(m_player.get_ptr());
        RegisterNetworkNatives();
    }
    void TearDown() override {
        NetworkManager& shared = NetworkManager::GetInstance();
        shared.ClearPlayers();
        shared.m_rooms.clear();
        shared.SetBridge(nullptr);
        delete m_env;
        m_player = nullptr;
        swfplayer::clear_native_tables();
        ManagerTest::TearDown();
    }
    NetworkManager& Shared() { return NetworkManager::GetInstance(); }
    as_value Call(const char* name, std::initializer_list<as_value> args = {}) {
        as_value fn;
        EXPECT_TRUE(swfplayer::get_registered_native(swfplayer::BUILTIN_OBJECT_METHOD, name, &fn)) << name;
        auto* native = static_cast<swfplayer::as_c_function*>(fn.to_object());
        if (!native) return as_value();
        return qxtest::CallNative(m_env, native->m_func, args, name);
    }
    // An array of arrays as text: [a,b,...] per row, strings quoted.
    static std::string Text(const as_value& v) {
        auto* array = dynamic_cast<swfplayer::as_array*>(v.to_object());
        if (!array) {
            if (v.is_string()) return "\"" + std::string(v.to_string()) + "\"";
            if (v.is_bool()) return v.to_bool() ? "true" : "false";
            char n[32];
            std::snprintf(n, sizeof n, "%g", v.to_number());
            return n;
        }
        std::string out = "[";
        for (int i = 0; i < array->size(); ++i) out += (i ? "," : "") + Text(array->elements()[i]);
        return out + "]";
    }

    swfplayer::smart_ptr<swfplayer::player> m_player;
    swfplayer::as_environment* m_env = nullptr;
};

} // namespace

TEST_F(NativesTest, TheRoomListShowsTheFirstFiveRoomsAndWhyAFullOneTakesNobody) {
    m_session->AddRoom(11, "Ann", 2, 3);
    m_session->AddRoom(12, "Bartholomew", 1, 0);
    m_session->AddRoom(13, "Full", 6, 1);
    m_session->AddRoom(14, "Private", 2, 1, true);
    m_session->AddRoom(15, "Cid", 3, 11);
    m_session->AddRoom(16, "Dee", 4, 5);
    m_session->AddRoom(17, "Eve", 5, 6);
    m_session->AddRoom(18, "Fay", 1, 7);
    // The last element says why a room takes nobody (the text of "Full"); empty for the others.
    EXPECT_EQ(Text(Call("Multi_getArrRoomList")),
              "[[\"Ann\",1,3,2,false,0,\"\"],[\"Bartholomew\",1,0,1,false,1,\"\"],[\"Full\",1,1,6,false,2,\"T4014A\"],"
              "[\"Cid\",1,11,3,false,3,\"\"],[\"Dee\",1,5,4,false,4,\"\"]]");
    // Seven rooms are listed, five shown; the friends-only room of a stranger is not offered.
    EXPECT_EQ(Shared().m_rooms.size(), 7u);
}

TEST_F(NativesTest, AFriendsRoomIsJoinedOnlyWhenItIsTheOneRoomFound) {
    struct Case {
        const char* name;
        std::vector<const char*> hosts;
        bool joins;
        bool searching;
        Strings errors;
    };
    const Case cases[] = {
        {"one room, the friend's", {"Ann"}, true, false, {}},
        {"two rooms, one the friend's", {"Ann", "Bob"}, false, true, {}},
        {"two rooms of the same name", {"Ann", "Ann"}, false, true, {}},
        {"one room, another's", {"Bob"}, false, true, {}},
        {"none", {}, false, false, {"showErrorMessage(\"T40072\",\"Multi_menu\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_session->found.clear();
        m_session->joinedKeys.clear();
        uint64_t key = 100;
        // The friend's room is friends-only: the friend's own search still sees it.
        for (const char* host : c.hosts) m_session->AddRoom(key++, host, 2, 4, std::string(host) == "Ann");
        game.menu.clear();
        NetworkManager& net = Shared();
        net.m_rooms.clear();
        net.m_bJoinFriendPending = true;
        std::snprintf(net.m_friendRoomName, sizeof net.m_friendRoomName, "Ann");
        net.m_state = NetworkManager::kStateSearching;
        // A room list that did not change since it was shown needs a change to be looked at.
        net.m_bRoomsChanged = c.hosts.empty();
        net.Update(16);
        EXPECT_EQ(!m_session->joinedKeys.empty(), c.joins);
        EXPECT_EQ(net.m_bJoinFriendPending, c.searching);
        Strings errors;
        for (const std::string& m : game.menu)
            if (m.rfind("showErrorMessage", 0) == 0) errors.push_back(m);
        EXPECT_EQ(errors, c.errors);
        if (c.joins) {
            EXPECT_EQ(net.m_state, NetworkManager::kStateJoining);
            EXPECT_EQ(net.m_trackIndex, 4);
            EXPECT_EQ(net.m_trackId, 2);
            EXPECT_TRUE(net.m_bFriendsOnly);
        }
    }
}

TEST_F(NativesTest, PlayNowJoinsTheFullestRoomOrSaysThereIsNone) {
    NetworkManager& net = Shared();
    net.m_bPlayNowPending = true;
    net.m_state = NetworkManager::kStateSearching;
    net.m_bRoomsChanged = true;
    net.Update(16);
    EXPECT_NE(std::find(game.menu.begin(), game.menu.end(), "play_now_success(false)"), game.menu.end());
    EXPECT_FALSE(net.m_bPlayNowPending);
    m_session->AddRoom(21, "Ann", 2, 0);
    m_session->AddRoom(22, "Bob", 4, 0);
    m_session->AddRoom(23, "Cid", 4, 0);
    net.m_bPlayNowPending = true;
    net.m_state = NetworkManager::kStateSearching;
    net.Update(16);
    EXPECT_EQ(m_session->joinedKeys, (std::vector<uint64_t>{22}));
}

TEST_F(NativesTest, TheEndOfRaceNativeListsTheSortedResults) {
    NetworkManager& net = Shared();
    Be(17, 1);
    for (int id : {1, 17, 33}) {
        auto* p = new PlayerInfo;
        p->m_ownerKey = id;
        std::snprintf(p->m_name, sizeof p->m_name, "P%d", id);
        p->m_level = 250;
        net.m_players.push_back(p);
    }
    net.m_playerLevel = 1000;
    net.AddAIPlayer(41);
    net.ResetRaceResults();
    net.AddRaceResult(65000, 1, false);
    net.AddRaceResult(0, 33, false);
    net.AddRaceResult(61000, -1, false);
    EXPECT_EQ(Text(Call("NativeEndRaceMultiInfos")),
              "[[1,\"AI 1\",\"t61000\",0,false,false],[2,\"P1\",\"t65000\",3,false,false],"
              "[3,\"P17\",\"T4004F\",11,false,true],[4,\"P33\",\"T40050\",3,false,false]]");
}

TEST_F(NativesTest, ReadyToggleKickAndTheMultiplayerCheck) {
    EXPECT_EQ(Text(Call("igm_check_multiplayer")), "true");
    Call("Multi_Toggle_Ready_Status");
    EXPECT_TRUE(Shared().m_bReady);
    ASSERT_EQ(Messages().sent.size(), 1u);
    EXPECT_EQ(Messages().sent[0]->m_name, "MsgLobbyUserInfo");
    // No player slot of that peer: nobody is disconnected.
    Call("Multi_Kick_Player", {as_value(17)});
    EXPECT_EQ(m_session->disconnects, 0);
    Call("Multi_Refresh_Room");
    EXPECT_EQ(game.menu.size(), 6u);
    // Online-only natives do nothing in a LAN game.
    Call("Join_Friend_Room", {as_value("Ann")});
    EXPECT_FALSE(Shared().m_bJoinFriendPending);
    m_clock->SetNetworkGameActive(false);
    EXPECT_EQ(Text(Call("igm_check_multiplayer")), "false");
}

} // namespace network_natives_test
