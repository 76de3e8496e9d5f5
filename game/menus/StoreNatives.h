// The main menu's store, currency and screen natives: money and stars, the star-unlock values,
// choosing and buying store products with their purchase reports, the purchase source, menu
// tracking, leaving the store and other menus, the rate and update checks, leaving the splash
// screen, the text keyboard and two device queries.
#pragma once

#include <cstdint>
#include <string>

namespace swfplayer {
struct fn_call;
}

// Store language code by game language 1..9.
extern const int32_t kStoreLanguageCodes[9];
// A star count the menus hand over before "NativeBuyStarUnlock".
extern int32_t sStarPreValue;

// The server product id a "sendServerItemID" number chooses; empty when it chooses none.
std::string ServerItemIdForNumber(int32_t number);

// The state leaving the splash screen goes to: 6 (the update offer) when the latest version is
// greater, byte by byte, than both the running and the stored version; else 7 with the update
// notice pending, else 5.
int32_t SplashReleaseState(const std::string& current, const std::string& latest, const std::string& stored,
                           bool updateNotice);

// Tracking event 1661 with the parameters 0, value.
void SendMenuTrackingEvent(int32_t value);

void NativeGetMoney(const swfplayer::fn_call& fn);
void NativeGetStars(const swfplayer::fn_call& fn);
void NativeSetStarPreValue(const swfplayer::fn_call& fn);
void NativeBuyStarUnlock(const swfplayer::fn_call& fn);
void NativeSetState(const swfplayer::fn_call& fn);
void NativeSetPackLocation(const swfplayer::fn_call& fn);
void NativeSendTracking(const swfplayer::fn_call& fn);
void NativeSendServerItemId(const swfplayer::fn_call& fn);
void NativeBuyAStoreItem(const swfplayer::fn_call& fn);
void NativeGetAStoreMenu(const swfplayer::fn_call& fn);
void NativeAStoreBack(const swfplayer::fn_call& fn);
void NativeBackFromOptionMenu(const swfplayer::fn_call& fn);
void NativeGotoPopout(const swfplayer::fn_call& fn);
void NativePassUpdateAvailable(const swfplayer::fn_call& fn);
void NativeSetStatusBarHidden(const swfplayer::fn_call& fn);
void NativeIsMultiConnectionOnline(const swfplayer::fn_call& fn);
void NativeDoesDeviceSupportBluetooth(const swfplayer::fn_call& fn);
