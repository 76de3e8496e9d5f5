/*
 * Binds the names that menu movies call to C++ bodies, and holds the bodies that steer the main
 * menu: career choice, leaving the splash screen and text entry. Registration walks the tables and
 * hands each filled entry to one sink; a movie's call then arrives as an fn_call. The bodies look
 * up the shared menu, game and profile objects on each call instead of keeping pointers to them.
 * Selecting a car and starting a race both go through ApplySelectedCareerEvent, which turns the
 * movie's selection into fields of Game and so runs before the state change is requested.
 */
#include "menus/MenuNatives.h"

#include "menus/AStorePage.h"
#include "menus/CareerNatives.h"
#include "menus/FlashDataBase.h"
#include "menus/MenuPanels.h"
#include "menus/GS_MenuMain.h"
#include "menus/RaceResultPages.h"
#include "menus/StoreNatives.h"
#include "menus/TextManager.h"
#include "menus/TuningKits.h"

#include "core/Game.h"
#include "core/GameShell.h"
#include "core/TextEntryRequest.h"
#include "net/CNetworkClock.h"
#include "net/NetworkNatives.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "sound/SoundMusicNatives.h"

#include "Online/KVXPlayerServerConfig.h"
#include "os.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Read when RegisterMenuNatives runs, so a registrar set later has no effect on names already
// registered.
MenuNativeRegistrar sRegistrar = nullptr;

// A table entry needs a function taking an fn_call, so this wrapper and the next two adapt calls
// that take no arguments.
void nativeResetProfile(const swfplayer::fn_call&) { ProfileManager::NativeResetProfile(); }
void nativeTrackResetProfile(const swfplayer::fn_call&) { ProfileManager::NativeTrackResetProfile(); }
void nativeGetRate(const swfplayer::fn_call& fn) { fn.result->set_bool(IsRatePromptDue()); }

namespace menu_natives {
// Without a clock object there is no network game: the answer is false and a career race may
// start.
bool networkGameActive() {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock && clock->IsNetworkGameActive();
}
} // namespace menu_natives

namespace menu_natives {
// The one way the bodies below ask for a state; without a Game the request is dropped silently.
// This namespace lies inside the unnamed one, so its helpers are visible in this source file only.
void changeState(int32_t id) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}
} // namespace menu_natives

} // namespace

// The strings are the names the movies call, so they must keep their spelling even where the C++
// name differs, as with "Splash_Sreen_Release" and NativeSplashScreenRelease. The array's size
// comes from the header: one entry too many does not compile, while one too few leaves a null
// entry at the end that registration skips. Several multiplayer names share NativeMultiNothing,
// which keeps them registered.
const MenuNativeEntry kMenuNatives[kMenuNativeCount] = {
    {"resetProfile", nativeResetProfile},
    {"trackResetProfile", nativeTrackResetProfile},
    {"getLanguage", NativeGetLanguage},
    {"getArrLockedCup", NativeGetArrLockedCup},
    {"getArrCupName", NativeGetArrCupName},
    {"getArrSelectedCupEvents", NativeGetArrSelectedCupEvents},
    {"career_SelectCar", NativeCareerSelectCar},
    {"career_StartRace", NativeCareerStartRace},
    {"career_Back", NativeCareerBack},
    {"getArrCupIsNew", NativeGetArrCupIsNew},
    {"career_PrevCar", NativeCareerPrevCar},
    {"career_NextCar", NativeCareerNextCar},
    {"getRaceTrackString", NativeGetRaceTrackString},
    {"GetAccelerationTitle", NativeGetAccelerationTitle},
    {"Splash_Sreen_Release", NativeSplashScreenRelease},
    {"SetCurrentSponsor", NativeSetCurrentSponsor},
    {"GetCurrentSponsor", NativeGetCurrentSponsor},
    {"GetNextSponsor", NativeGetNextSponsor},
    {"GetPreviousSponsor", NativeGetPreviousSponsor},
    {"GetNumberSponsor", NativeGetNumberSponsor},
    {"Multi_Play_Now", NativeMultiNothing},
    {"Multi_Find_Friend", NativeMultiNothing},
    {"Multi_Leaderboard", NativeMultiNothing},
    {"Multi_QuitLobby", NativeMultiNothing},
    {"Multi_getAvailableTracks", NativeMultiNothing},
    {"Multi_getArrRoomList", NativeMultiGetArrRoomList},
    {"Multi_Refresh_Room", NativeMultiRefreshRoom},
    {"Multi_Kick_Player", NativeMultiKickPlayer},
    {"Multi_Add_Friend", NativeMultiAddFriend},
    {"Multi_Toggle_Ready_Status", NativeMultiToggleReadyStatus},
    {"queryLeaderboardData", NativeQueryLeaderboardData},
    {"NativeEndRaceMultiInfos", NativeEndRaceMultiInfos},
    {"queryAcademyChallenge", NativeQueryAcademyChallenge},
    {"queryFriendsList", NativeQueryFriendsList},
    {"Multi_Invite_Friend", NativeMultiInviteFriend},
    {"Join_Friend_Room", NativeJoinFriendRoom},
    {"StartRaceAcademy", NativeStartRaceAcademy},
    {"ReleaseAcademyCar", NativeReleaseAcademyCar},
    {"Set_lvl_FirstTime", NativeSetLvlFirstTime},
    {"refreshOnlineRooms", NativeRefreshOnlineRooms},
    {"queryAcademyLeaderboard", NativeQueryAcademyLeaderboard},
    {"AcademyGoNextWeek", NativeAcademyGoNextWeek},
    {"AcademyGoPreviousWeek", NativeAcademyGoPreviousWeek},
    {"Multi_login_remember_isCheck", NativeLoginRememberIsCheck},
    {"Multi_SendKvLive_Password", NativeSendKvLivePassword},
    {"login_fill_username_password", NativeLoginFillUsernamePassword},
    {"Multi_Comfirm_Name_Pass", NativeMultiConfirmNamePass},
    {"igm_check_multiplayer", NativeIgmCheckMultiplayer},
    {"pressTextField", NativePressTextField},
    {"getRaceType", NativeGetRaceType},
    {"getTrackName", NativeGetTrackName},
    {"getTrackCountry", NativeGetTrackCountry},
    {"GetCreditsString", NativeGetCreditsString},
    {"FormatIntWithUnit", NativeFormatIntWithUnit},
    {"GetBuyConfirmation", NativeGetBuyConfirmation},
    {"NativeBuyStarUnlock", NativeBuyStarUnlock},
    {"NativeGotoPopout", NativeGotoPopout},
    {"back_from_option_menu", NativeBackFromOptionMenu},
    {"back_from_quickrace_menu", NativeBackFromQuickRaceMenu},
    {"on_IPad", NativeOnIPad},
    {"GetCareerInfos", NativeGetCareerInfos},
    {"get_star_condition_cup", NativeGetStarConditionCup},
    {"GetTrackState", NativeGetTrackState},
    {"GetCameraSettings", NativeGetCameraSettings},
    {"isMultiConnectionOnline", NativeIsMultiConnectionOnline},
    {"isMultiBluetooth", NativeIsMultiBluetooth},
    {"isAcademy", NativeIsAcademy},
    {"doesDeviceSupportsBluetooth", NativeDoesDeviceSupportBluetooth},
    {"isHost", NativeIsHost},
    {"InitTuning", NativeInitTuning},
    {"BuyKit", NativeBuyKit},
    {"SelectKit", NativeSelectKit},
    {"SelectKitCash", NativeSelectKitCash},
    {"setStatusBarHidden", NativeSetStatusBarHidden},
    {"sendServerItemID", NativeSendServerItemId},
    {"NativeBuyAStoreItem", NativeBuyAStoreItem},
    {"NativeSendTracking", NativeSendTracking},
    {"NativeSetPackLocation", NativeSetPackLocation},
    {"NativePassNew", NativePassNew},
    {"NativeSetState", NativeSetState},
    {"NativeGetAStoreMenu", NativeGetAStoreMenu},
    {"NativePassGreyOut", NativePassGreyOut},
    {"NativeAStoreBack", NativeAStoreBack},
    {"NativeSetStarPreValue", NativeSetStarPreValue},
    {"NativeGetRate", nativeGetRate},
    {"NativeGetStars", NativeGetStars},
    {"NativeGetMoney", NativeGetMoney},
    {"NativePassSponsorUnlocked", NativePassSponsorUnlocked},
    {"NativePassTuningUnlocked", NativePassTuningUnlocked},
    {"NativePassDecalUnlocked", NativePassDecalUnlocked},
    {"NativeGetUpdateChoice", NativeGetUpdateChoice},
    {"NativePassUpdateAvalible", NativePassUpdateAvailable},
    {"IpodPlayStopClicked", IpodPlayStopClicked},
    {"IpodGetInfo", IpodGetInfo},
    {"IpodGetNext", IpodGetNext},
    {"IpodGetPrevious", IpodGetPrevious},
    {"IpodSelectCollectionType", IpodSelectCollectionType},
    {"IpodSelectItem", IpodSelectItem},
    {"IpodGetPage", IpodGetPage},
    {"get_rss_text", NativeGetRssText},
};

const MenuNativeEntry kGameMenuNatives[kGameMenuNativeCount] = {
    {"ShowKitLevelLock", NativeShowKitLevelLock},
    // The multiplayer pages ask it beside "isHost" and "isMultiBluetooth".
    {"isMultiOnline", NativeIsMultiOnline},
};

void SetMenuNativeRegistrar(MenuNativeRegistrar registrar) { sRegistrar = registrar; }

void RegisterMenuNatives() {
    // Both tables go through this one function, so a null body is skipped and the registrar is
    // chosen in the same way for each.
    auto add = [](const MenuNativeEntry& entry) {
        if (!entry.body) return;
        if (sRegistrar)
            sRegistrar(entry.name, entry.body);
        else
            swfplayer::register_native_function(entry.name, entry.body);
    };
    for (const MenuNativeEntry& entry : kMenuNatives) add(entry);
    // The registrar is passed on even when null, so the store page's code gets the same setting as
    // the tables here.
    RegisterAStoreNatives(sRegistrar);
    for (const MenuNativeEntry& entry : kGameMenuNatives) add(entry);
}

// Turns the movie's selectedCup and selectedEvent into the current cup, event id, track id and
// race type. With commit false it only previews the choice; with commit true it also moves a cup
// or event in state 2 to state 1. It returns nothing, so a caller that must know whether the event
// exists looks up m_nEventId afterwards, as StartSelectedCareerRace does.
void GS_MenuMain::ApplySelectedCareerEvent(bool commit) {
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    CareerManager* career = CareerManager::FindInstance();
    EventManager* events = EventManager::FindInstance();
    Game* game = Game::GetInstance();
    if (!career || !events || !game) return;
    const double cupNumber = flash->GetNumber(FlashDataBase::FindVariable("selectedCup"));
    const double eventNumber = flash->GetNumber(FlashDataBase::FindVariable("selectedEvent"));
    // Flash numbers are doubles and may be NaN or infinite, which cannot be cast to an integer;
    // those become 0. Fractions are cut off, so 2.9 selects cup 2.
    const int32_t cup = std::isfinite(cupNumber) ? static_cast<int32_t>(cupNumber) : 0;
    const int32_t eventSlot = std::isfinite(eventNumber) ? static_cast<int32_t>(eventNumber) : 0;
    if (!career->GetCup(cup)) {
        zorvik::os::Log::writef(3, "career: no cup %d to start", cup);
        return;
    }
    // Only state 2 is changed, so a cup in another state keeps it and a repeated start changes
    // nothing more.
    if (commit && career->IsCupState(cup, 2)) career->SetCupState(cup, 1);
    game->m_nCurrentCup = career->GetCupId(cup);
    game->m_nEventId = career->GetCupEventId(cup, eventSlot);
    // Two kinds of number are in play: m_nEventId holds the event's id, while FindEvent gives the
    // position that the EventManager calls and SetRaceType take. A negative position means the id
    // is unknown, and m_nEventId has been overwritten by then.
    const int32_t event = events->FindEvent(game->m_nEventId);
    if (event < 0) {
        zorvik::os::Log::writef(3, "career: cup %d has no event %d", cup, eventSlot);
        return;
    }
    if (commit && events->IsEventState(event, 2)) events->SetEventState(event, 1);
    flash->SetNumber(FV_TRACK_ID, events->GetEventTrackId(event));
    game->SetRaceType(events->GetEventRaceType(event), event);
}

// Passes false, since looking at cars for an event must not yet move the cup or event out of state
// 2. State 13 is requested last, when Game already holds the selection.
void NativeCareerSelectCar(const swfplayer::fn_call&) {
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    if (!menu) return;
    menu->ShowCar();
    menu->ApplySelectedCareerEvent(false);
    menu_natives::changeState(13);
}

// Kept apart from StartSelectedCareerRace because that function must take no arguments to be
// handed to the ownership check as a callback.
void NativeCareerStartRace(const swfplayer::fn_call&) { StartSelectedCareerRace(); }

// Runs in a fixed order: refuse during a network game, check the car, commit the event, save,
// apply the car, prepare the race, then request state 38. The checks come first so that a refused
// start leaves the cup and event states untouched.
void StartSelectedCareerRace() {
    if (menu_natives::networkGameActive()) return;
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    Game* game = Game::GetInstance();
    if (!menu || !game) return;
    // The browsed car races only when the player owns it (the car set-up browses every car).
    if (!menu->CheckBrowsedCarOwned(StartSelectedCareerRace)) return;
    // Remembered because ApplySelectedCareerEvent writes the new id before it knows that the event
    // exists. If the id before was 12 and the new one is not found, 12 is put back and no race
    // starts.
    const int32_t eventBefore = game->m_nEventId;
    menu->ApplySelectedCareerEvent(true);
    EventManager* events = EventManager::FindInstance();
    if (!events || events->FindEvent(game->m_nEventId) < 0) {
        game->m_nEventId = eventBefore;
        return;
    }
    // Saving follows the commit, so the changes from state 2 to 1 are made before the profile is
    // written. Without a ProfileManager the race still starts, unsaved.
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    menu->ApplySelectedCar();
    menu->PrepareRaceStart();
    menu_natives::changeState(38);
}

// Does nothing, yet stays in the table: a null body would leave the name unregistered, while this
// gives the movie a function to call.
void NativeCareerBack(const swfplayer::fn_call&) {}

void NativeOnIPad(const swfplayer::fn_call&) {}

void NativeCareerPrevCar(const swfplayer::fn_call&) {
    if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->PrevCar();
}

void NativeCareerNextCar(const swfplayer::fn_call&) {
    if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->NextCar();
}

void NativeReleaseAcademyCar(const swfplayer::fn_call&) {
    if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->ReleaseAcademyCar();
}

void NativeGetRssText(const swfplayer::fn_call& fn) { fn.result->set_string("Test String"); }

// Picks the state after the splash screen from three version strings and the profile's notice
// flag, and marks any network game as inactive. Without a profile the stored version is empty and
// the flag counts as false.
void NativeSplashScreenRelease(const swfplayer::fn_call&) {
    const std::string current = GetGameShell().Version();
    const std::string latest = KVXPlayerSereverConfig::GetLatestVersion();
    zorvik::os::Log::writef(1, "Current=%s, Latest=%s\n", current.c_str(), latest.c_str());
    Profile* profile = GetCurrentProfile();
    // The profile keeps its version in six bytes, not always terminated.
    const std::string stored =
        profile ? std::string(profile->m_lastRunVersion, strnlen(profile->m_lastRunVersion, sizeof profile->m_lastRunVersion))
                : std::string();
    menu_natives::changeState(SplashReleaseState(current, latest, stored, profile && profile->m_updateNoticePending));
    if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->SetNetworkGameActive(false);
}

// Gives 6 when latest is greater than both the running and the stored version, otherwise 7 or 5 by
// the flag. With current "1.0.0", latest "1.0.2" and stored "1.0.1" the result is 6; once stored
// is "1.0.2" too, the flag decides. It reads no globals, so it can be checked with plain values.
int32_t SplashReleaseState(const std::string& current, const std::string& latest, const std::string& stored,
                           bool updateNotice) {
    if (latest > current && latest > stored) return 6;
    return updateNotice ? 7 : 5;
}

// State 5 is also where SplashReleaseState leads when there is neither a newer version nor a
// notice.
void NativeBackFromQuickRaceMenu(const swfplayer::fn_call&) { menu_natives::changeState(5); }

// Opens text entry for the field the movie names. The field is first noted as pending in the menu,
// then the request gets its kind and starting text, then its place, and Open comes last so that it
// works on a request already filled.
void NativePressTextField(const swfplayer::fn_call& fn) {
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    TextEntryRequest* request = GetMenuTextInput();
    if (!menu || !request) return;
    // A call without arguments gives an empty name, which matches none of the three fields below.
    const char* name = fn.nargs > 0 ? fn.arg(0).to_string() : "";
    menu->SetPendingTextField(name);
    Game* game = Game::GetInstance();
    // The two login fields take their text from Game, so they match only when a Game exists; the
    // player's name comes from the profile and does not need one.
    if (std::strcmp(name, "UserName_txt") == 0 && game) {
        request->kind = TextEntryRequest::Plain;
        request->SetText(game->m_szLoginName);
    } else if (std::strcmp(name, "Password_txt") == 0 && game) {
        request->kind = TextEntryRequest::Secret;
        request->SetText(game->m_szLoginPassword);
    } else if (std::strcmp(name, "ChangeName_txt") == 0) {
        Profile* profile = GetCurrentProfile();
        request->kind = TextEntryRequest::Plain;
        request->SetText(profile ? profile->GetPlayerName() : "");
    }
    LocateTextEntryField(*request, name);
    request->Open();
}
