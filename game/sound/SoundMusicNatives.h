// The menus' own-music natives: the Flash pages browse the device's music library (songs,
// artists, playlists), choose an item and play or pause it, through the sound engine's music
// bridge. The browsing state lives in SoundManager.
#pragma once

namespace swfplayer {
struct fn_call;
}

// Items of a pending page (the library's count still being read), at most.
constexpr int kMusicPendingPageCap = 64;

void IpodGetPage(const swfplayer::fn_call& fn);
void IpodGetNext(const swfplayer::fn_call& fn);
void IpodGetPrevious(const swfplayer::fn_call& fn);
void IpodGetInfo(const swfplayer::fn_call& fn);
void IpodSelectCollectionType(const swfplayer::fn_call& fn);
void IpodSelectItem(const swfplayer::fn_call& fn);
void IpodPlayStopClicked(const swfplayer::fn_call& fn);

// Registers the seven natives under the names the menus call.
void RegisterMusicNatives();
