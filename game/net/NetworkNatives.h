// The multiplayer menus' natives, registered by name for the menu movies. The main menu's
// registration table names these bodies too.
#pragma once

namespace swfplayer {
struct fn_call;
}

// "Multi_Play_Now", "Multi_Find_Friend", "Multi_Leaderboard", "Multi_QuitLobby" and
// "Multi_getAvailableTracks": nothing.
void NativeMultiNothing(const swfplayer::fn_call& fn);
void NativeMultiGetArrRoomList(const swfplayer::fn_call& fn);
void NativeMultiRefreshRoom(const swfplayer::fn_call& fn);
void NativeMultiKickPlayer(const swfplayer::fn_call& fn);
void NativeMultiAddFriend(const swfplayer::fn_call& fn);
void NativeMultiToggleReadyStatus(const swfplayer::fn_call& fn);
void NativeQueryLeaderboardData(const swfplayer::fn_call& fn);
void NativeEndRaceMultiInfos(const swfplayer::fn_call& fn);
void NativeQueryAcademyChallenge(const swfplayer::fn_call& fn);
void NativeQueryFriendsList(const swfplayer::fn_call& fn);
void NativeMultiInviteFriend(const swfplayer::fn_call& fn);
void NativeJoinFriendRoom(const swfplayer::fn_call& fn);
void NativeStartRaceAcademy(const swfplayer::fn_call& fn);
void NativeSetLvlFirstTime(const swfplayer::fn_call& fn);
void NativeRefreshOnlineRooms(const swfplayer::fn_call& fn);
void NativeQueryAcademyLeaderboard(const swfplayer::fn_call& fn);
void NativeAcademyGoNextWeek(const swfplayer::fn_call& fn);
void NativeAcademyGoPreviousWeek(const swfplayer::fn_call& fn);
void NativeIgmCheckMultiplayer(const swfplayer::fn_call& fn);
// The login page's remember-me box and password retrieval.
void NativeLoginRememberIsCheck(const swfplayer::fn_call& fn);
void NativeSendKvLivePassword(const swfplayer::fn_call& fn);

// Registers every native of the multiplayer menus under the name the menus call.
void RegisterNetworkNatives();
