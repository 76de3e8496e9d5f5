// The multiplayer menus' natives, registered by name for the menu movies.
#pragma once

namespace swfplayer {
struct fn_call;
}

void NativeMultiGetArrRoomList(const swfplayer::fn_call& fn);
void NativeEndRaceMultiInfos(const swfplayer::fn_call& fn);

// Registers every native of the multiplayer menus under the name the menus call.
void RegisterNetworkNatives();
