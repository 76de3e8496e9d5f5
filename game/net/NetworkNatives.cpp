// The multiplayer menus' natives: registered by name in the Flash player's native registry, each
// acting on the network manager.
#include "net/NetworkNatives.h"

#include "net/CNetPlayerSlotManager.h"
#include "net/CNetSession.h"
#include "net/COnlineSession.h"
#include "net/NetworkManager.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_value.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Each native reads its script arguments, then either forwards to the network manager or builds a
// script array and hands it back through fn.result. The arrays hold rows whose columns are known
// only by position, so the order of the push calls is what the movie depends on. Friend requests,
// invitations, joining a friend's room and the online room search do nothing unless OnlineOnly()
// holds. RegisterNetworkNatives ties the bodies to their script names; the state they change lives
// in the manager and the session.
std::string NetShortName(const std::string& name, size_t keep);

namespace {

namespace network_natives {
NetworkManager& Manager() { return NetworkManager::GetInstance(); }
} // namespace network_natives

// Both tests are needed: a network game can be active in another session mode, where the online
// calls have no meaning.
bool OnlineOnly() {
    return NetworkManager::IsNetworkGameActive() && NetworkManager::SessionMode() == NET_SESSION_MODE_ONLINE;
}

// A script number as a signed 32-bit integer by truncation; NaN and numbers out of range give 0.
int32_t IntArg(const swfplayer::fn_call& fn, int n) {
    // A missing argument reads as 0, just like a number that cannot be converted.
    if (n >= fn.nargs) return 0;
    const double v = fn.arg(n).to_number();
    // The lower limit is one below the smallest int32 because the cast truncates toward zero:
    // -2147483648.5 still gives -2147483648, and 2147483647.9 gives 2147483647. Casting a double
    // beyond these limits is undefined behaviour in C++, so the test must come before the cast.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) return 0;
    return static_cast<int32_t>(v);
}

bool BoolArg(const swfplayer::fn_call& fn, int n) { return n < fn.nargs && fn.arg(n).to_bool(); }

// The script arrays are created for a player, so natives that return a list check this for null
// first and leave the result untouched without one.
swfplayer::player* PlayerOf(const swfplayer::fn_call& fn) { return fn.env ? fn.env->get_player() : nullptr; }

} // namespace

void NativeMultiNothing(const swfplayer::fn_call&) {}

// Returns up to five rows of seven columns: shortened name, the constant 1, the room's slot value
// 1, player count, false, index and state text.
void NativeMultiGetArrRoomList(const swfplayer::fn_call& fn) {
    swfplayer::player* p = PlayerOf(fn);
    if (!p || !fn.result) return;
    NetworkManager& manager = network_natives::Manager();
    // Must come before the loop, since the rows and their indexes are taken from m_rooms as it
    // stands after this call.
    manager.RefreshRoomList();
    auto* list = new swfplayer::as_array(p);
    // With eight rooms known, only indexes 0 to 4 are listed.
    for (size_t i = 0; i < manager.m_rooms.size() && i < 5; ++i) {
        const tRoomInfo& room = manager.m_rooms[i];
        // One byte more than the 16 asked for, and zeroed, so the name is terminated even when it
        // fills all 16.
        char name[17] = {};
        room.room.GetString(3, name, 16);
        auto* row = new swfplayer::as_array(p);
        row->push(swfplayer::as_value(NetShortName(name, NetworkManager::kSeatNameLength).c_str()));
        row->push(swfplayer::as_value(1));
        row->push(swfplayer::as_value(room.room.GetSlot(1)));
        row->push(swfplayer::as_value(room.playerCount));
        row->push(swfplayer::as_value(false));
        // This is the room's place in m_rooms, so it names the same room only until that list next
        // changes.
        row->push(swfplayer::as_value(static_cast<int>(i)));
        // Why the room takes nobody now ("Full", "Racing"); empty for a room that can be joined.
        row->push(swfplayer::as_value(manager.RoomStateText(room).c_str()));
        list->push(swfplayer::as_value(row));
    }
    fn.result->set_as_object(list);
}

void NativeMultiRefreshRoom(const swfplayer::fn_call&) { network_natives::Manager().RefreshSlots(); }

void NativeMultiKickPlayer(const swfplayer::fn_call& fn) { network_natives::Manager().KickPlayer(IntArg(fn, 0)); }

void NativeMultiAddFriend(const swfplayer::fn_call& fn) {
    if (!OnlineOnly()) return;
    NetworkManager& manager = network_natives::Manager();
    const int32_t row = IntArg(fn, 0);
    // The row comes from the script and indexes a fixed table, so its range is checked before use.
    // In the main menu state the request is ignored.
    if (row < 0 || row >= NetRaceResults::kRows || manager.Bridge().CurrentStateName() == "GS_MenuMain") return;
    const NetRaceResults& r = manager.GetResults();
    // Names sit in fixed fields of 16 characters that may be full and unterminated, so the length
    // is bounded instead of searching for a terminator.
    const std::string name(r.names[row], strnlen(r.names[row], 16));
    if (name.empty()) return;
    // The callback is installed by PrepareOnlineSession; before that there is nothing to call.
    if (manager.m_onlineFriendRequest) manager.m_onlineFriendRequest(name);
    std::snprintf(manager.m_recentFriends[manager.m_recentFriendIndex], 16, "%s", name.c_str());
    // The recent names form a ring of five: after index 4 comes 0 again, so a sixth request
    // overwrites the oldest. RefreshOnlineSlot reads the ring to withhold the friend option for
    // these players.
    manager.m_recentFriendIndex = (manager.m_recentFriendIndex + 1) % 5;
}

void NativeMultiInviteFriend(const swfplayer::fn_call& fn) {
    if (!OnlineOnly() || fn.nargs < 1) return;
    NetworkManager& manager = network_natives::Manager();
    if (manager.m_onlineInvite) manager.m_onlineInvite(fn.arg(0).to_string());
    manager.Bridge().TrackEvent(14487, 20227);
}

void NativeMultiToggleReadyStatus(const swfplayer::fn_call&) { network_natives::Manager().ToggleReady(); }

void NativeJoinFriendRoom(const swfplayer::fn_call& fn) {
    if (!OnlineOnly() || fn.nargs < 1) return;
    NetworkManager& manager = network_natives::Manager();
    const std::string name = fn.arg(0).to_string();
    // While this flag is set, OnlineRelist stops its periodic room search, which would otherwise
    // compete with the search by name.
    manager.m_bJoinFriendPending = true;
    if (COnlineSession* session = COnlineSession::Find()) session->FindRoomByName(name);
    manager.m_state = NetworkManager::kStateSearching;
    // Bounded by the field's own size, so a long name is cut and still terminated.
    std::snprintf(manager.m_friendRoomName, sizeof manager.m_friendRoomName, "%s", name.c_str());
}

void NativeRefreshOnlineRooms(const swfplayer::fn_call&) {
    if (OnlineOnly()) network_natives::Manager().SearchRooms();
}

// Each name is wrapped in a row of one column, the same list-of-rows shape as the other lists.
// Without a session the script gets an empty list, not a missing result.
void NativeQueryFriendsList(const swfplayer::fn_call& fn) {
    swfplayer::player* p = PlayerOf(fn);
    if (!p || !fn.result) return;
    std::vector<std::string> friends;
    if (CNetSession* session = CNetSession::FindInstance()) session->GetOnlineUsers(friends, true);
    auto* list = new swfplayer::as_array(p);
    for (const std::string& name : friends) {
        auto* row = new swfplayer::as_array(p);
        row->push(swfplayer::as_value(name.c_str()));
        list->push(swfplayer::as_value(row));
    }
    fn.result->set_as_object(list);
}

// Only starts the request: nothing goes into fn.result, and the answer arrives later through the
// session. The arguments are the board kind, whether to centre on the player, and the track index.
void NativeQueryLeaderboardData(const swfplayer::fn_call& fn) {
    network_natives::Manager().QueryLeaderboard(IntArg(fn, 0), BoolArg(fn, 1), IntArg(fn, 2));
}

void NativeQueryAcademyChallenge(const swfplayer::fn_call&) { network_natives::Manager().RequestAcademyChallenge(); }

void NativeQueryAcademyLeaderboard(const swfplayer::fn_call& fn) { network_natives::Manager().RequestAcademyRanks(BoolArg(fn, 0)); }

void NativeAcademyGoNextWeek(const swfplayer::fn_call&) { network_natives::Manager().AcademyGoNextWeek(); }

void NativeAcademyGoPreviousWeek(const swfplayer::fn_call&) { network_natives::Manager().AcademyGoPreviousWeek(); }

void NativeStartRaceAcademy(const swfplayer::fn_call&) { network_natives::Manager().StartRaceAcademy(); }

void NativeSetLvlFirstTime(const swfplayer::fn_call&) {
    NetworkManager& manager = network_natives::Manager();
    const int32_t points = manager.m_playerLevel;
    // Points below 1 are shown as level 0 without asking the bridge for a level.
    manager.Bridge().MenuCall("set_lvl_after_login", {NetMenuValue::Number(points < 1 ? 0 : manager.Bridge().ComputePlayerLevel(points)),
                                                      NetMenuValue::String("")});
}

void NativeIgmCheckMultiplayer(const swfplayer::fn_call& fn) {
    if (fn.result) fn.result->set_bool(NetworkManager::IsNetworkGameActive());
}

// Builds the result table in one of two shapes: up to kRows rows of six columns for a normal race,
// or a single row of five columns for an academy result.
void NativeEndRaceMultiInfos(const swfplayer::fn_call& fn) {
    swfplayer::player* p = PlayerOf(fn);
    if (!p || !fn.result) return;
    NetworkManager& manager = network_natives::Manager();
    NetGameBridge& game = manager.Bridge();
    // Sorting comes first because the row number is sent as the finishing place.
    manager.SortResults();
    const NetRaceResults& r = manager.GetResults();
    auto timeText = [&](int32_t ms) {
        // The stored time doubles as a status: 0 gives the text for a player who left, a negative
        // value the text for no time, and only positive values are formatted.
        if (ms == 0) return game.GetText(NetworkManager::kTextLeft);
        if (ms < 0) return game.GetText(NetworkManager::kTextNoTime);
        return game.FormatRaceTime(ms);
    };
    auto level = [&](int32_t points) { return points < 1 ? 0 : game.ComputePlayerLevel(points); };
    auto* list = new swfplayer::as_array(p);
    const int32_t own = NetworkManager::OwnPeerId();
    if (!manager.m_bAcademyResult) {
        for (int row = 0; row < NetRaceResults::kRows; ++row) {
            // An empty name marks an unused row. The place comes from the row index and not from a
            // count of rows sent, so skipping a row does not renumber those after it.
            if (r.names[row][0] == 0) continue;
            auto* entry = new swfplayer::as_array(p);
            entry->push(swfplayer::as_value(row + 1));
            entry->push(swfplayer::as_value(std::string(r.names[row], strnlen(r.names[row], 16)).c_str()));
            entry->push(swfplayer::as_value(timeText(r.times[row]).c_str()));
            entry->push(swfplayer::as_value(level(r.levels[row])));
            // Friend requests are the online session's.
            entry->push(swfplayer::as_value(false));
            // The own row is recognised by peer id, because names need not be unique.
            entry->push(swfplayer::as_value(r.keys[row] == own));
            list->push(swfplayer::as_value(entry));
        }
    } else {
        // The single row takes time and level from row 0 but the name from the game, and has no
        // own-row column, since it can only be the local player.
        auto* entry = new swfplayer::as_array(p);
        entry->push(swfplayer::as_value(1));
        entry->push(swfplayer::as_value(game.PlayerName().c_str()));
        entry->push(swfplayer::as_value(game.FormatRaceTime(r.times[0]).c_str()));
        entry->push(swfplayer::as_value(level(r.levels[0])));
        entry->push(swfplayer::as_value(false));
        list->push(swfplayer::as_value(entry));
    }
    fn.result->set_as_object(list);
}

void NativeLoginRememberIsCheck(const swfplayer::fn_call& fn) {
    // Without a session the choice is dropped. OnlineLogin later carries the session's setting
    // over to the session it opens.
    if (COnlineSession* session = COnlineSession::Find()) session->SetRemember(BoolArg(fn, 0));
}

void NativeSendKvLivePassword(const swfplayer::fn_call&) {
    COnlineSession* session = COnlineSession::Find();
    NetworkManager& manager = network_natives::Manager();
    const std::string name = manager.Bridge().LoginPageUserName();
    // The reminder goes to the account of the name typed: without one the player is told so.
    if (name.empty())
        manager.ShowError(NetworkManager::kTextTypeUserNameFirst, "menu_10");
    else if (session)
        session->SendPasswordReminder(name);
}

void RegisterNetworkNatives() {
    swfplayer::register_native_function("Multi_login_remember_isCheck", NativeLoginRememberIsCheck);
    swfplayer::register_native_function("Multi_SendKvLive_Password", NativeSendKvLivePassword);
    // These names share the empty body, so a menu calling them finds a registered native that does
    // nothing.
    for (const char* name : {"Multi_Play_Now", "Multi_Find_Friend", "Multi_Leaderboard", "Multi_QuitLobby",
                             "Multi_getAvailableTracks"})
        swfplayer::register_native_function(name, NativeMultiNothing);
    swfplayer::register_native_function("Multi_getArrRoomList", NativeMultiGetArrRoomList);
    swfplayer::register_native_function("Multi_Refresh_Room", NativeMultiRefreshRoom);
    swfplayer::register_native_function("Multi_Kick_Player", NativeMultiKickPlayer);
    swfplayer::register_native_function("Multi_Add_Friend", NativeMultiAddFriend);
    swfplayer::register_native_function("Multi_Invite_Friend", NativeMultiInviteFriend);
    swfplayer::register_native_function("Multi_Toggle_Ready_Status", NativeMultiToggleReadyStatus);
    swfplayer::register_native_function("Join_Friend_Room", NativeJoinFriendRoom);
    swfplayer::register_native_function("refreshOnlineRooms", NativeRefreshOnlineRooms);
    swfplayer::register_native_function("queryFriendsList", NativeQueryFriendsList);
    swfplayer::register_native_function("queryLeaderboardData", NativeQueryLeaderboardData);
    swfplayer::register_native_function("queryAcademyChallenge", NativeQueryAcademyChallenge);
    swfplayer::register_native_function("queryAcademyLeaderboard", NativeQueryAcademyLeaderboard);
    swfplayer::register_native_function("AcademyGoNextWeek", NativeAcademyGoNextWeek);
    swfplayer::register_native_function("AcademyGoPreviousWeek", NativeAcademyGoPreviousWeek);
    swfplayer::register_native_function("StartRaceAcademy", NativeStartRaceAcademy);
    swfplayer::register_native_function("Set_lvl_FirstTime", NativeSetLvlFirstTime);
    swfplayer::register_native_function("igm_check_multiplayer", NativeIgmCheckMultiplayer);
    swfplayer::register_native_function("NativeEndRaceMultiInfos", NativeEndRaceMultiInfos);
}
