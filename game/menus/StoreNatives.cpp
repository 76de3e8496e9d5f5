/*
 * Answers the main menu's Flash calls about money, stars, store products and menu changes, reading
 * arguments from the fn_call and replying through its result. The tracking and pack-location calls
 * set sPurchaseSource, which NativeBuyAStoreItem later sends with its purchase report. Both calls
 * that choose a product end by handing its id to IAPGlue as the pending item.
 * NativeSetStarPreValue has to run before NativeBuyStarUnlock, which computes from the value it
 * stored.
 */
#include "menus/StoreNatives.h"

#include "menus/CareerNatives.h"
#include "menus/GS_MenuMain.h"
#include "menus/StoreAlerts.h"
#include "menus/TextManager.h"
#include "menus/T_SWFManager.h"

#include "core/Game.h"
#include "core/GameShell.h"
#include "net/COnlineMatchmaker.h"
#include "profile/CareerManager.h"
#include "profile/GameTracking.h"
#include "profile/IAPGlue.h"
#include "profile/IAPToolsManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "profile/StoreHooks.h"

#include "Online/XPlayerUtils.h"
#include "os.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_value.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t kMenuTrackingEvent = 1661;
constexpr int32_t kStorePurchaseReportEvent = 20225;
constexpr int32_t kStoreMovieId = 21;
constexpr std::size_t kMaxItemIdLength = 255;
constexpr int32_t kPackOwnedAlertText = 0x20306;
constexpr int32_t kStoreTitleText = 0x2025D;

void changeState(int32_t id) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}

// A missing argument reads as empty text, so a movie may pass fewer arguments than the native
// reads.
std::string textArg(const swfplayer::fn_call& fn, int n) {
    if (n >= fn.nargs) return std::string();
    return fn.arg(n).to_string();
}

int32_t totalStars() {
    CareerManager* career = CareerManager::FindInstance();
    return career ? career->GetTotalStars() : 0;
}

} // namespace

const int32_t kStoreLanguageCodes[9] = {0, 1, 4, 2, 3, 7, 5, 6, 8};
int32_t sStarPreValue = 0;

void SendMenuTrackingEvent(int32_t value) { TrackEvent(kMenuTrackingEvent, 0, 0, value); }

// Numbers 10 to 39 are folded onto slots first: 12 becomes slot 2, the starpack at index 2; 21
// becomes slot 7, the moneypack at index 1; 31 becomes slot 12, the first sponsorpack. Other
// numbers are used as slots unchanged. Slot 5 and slots outside 0 to 13 choose nothing.
std::string ServerItemIdForNumber(int32_t number) {
    int32_t slot = number;
    if (number >= 10 && number <= 19)
        slot = number - 10;
    else if (number >= 20 && number <= 29)
        slot = number - 14;
    else if (number >= 30 && number <= 39)
        slot = number - 19;
    const char* kind = nullptr;
    int32_t element = 0;
    if (slot >= 0 && slot <= 4) {
        kind = "starpack";
        element = slot;
    } else if (slot >= 6 && slot <= 10) {
        kind = "moneypack";
        element = slot - 6;
    } else if (slot == 11) {
        kind = "upgradepack";
    } else if (slot == 12) {
        kind = "sponsorpack";
    } else if (slot == 13) {
        kind = "decalpack";
    }
    if (!kind) return std::string();
    const std::vector<KV_PRODUCT> products = IAPToolsManager::Get()->GetKVProducts(kind);
    // The catalogue may hold fewer products than the number asks for; the caller then gets an
    // empty id.
    if (element >= static_cast<int32_t>(products.size())) return std::string();
    return products[static_cast<std::size_t>(element)].id.substr(0, kMaxItemIdLength);
}

void NativeGetMoney(const swfplayer::fn_call& fn) {
    Profile* profile = GetCurrentProfile();
    fn.result->set_double(profile ? profile->m_money : 0);
}

void NativeGetStars(const swfplayer::fn_call& fn) { fn.result->set_double(totalStars()); }

void NativeSetStarPreValue(const swfplayer::fn_call& fn) { sStarPreValue = NativeIntArg(fn, 0); }

void NativeBuyStarUnlock(const swfplayer::fn_call& fn) {
    // Whole division drops the remainder: a pre-value of 23 gives 15 * 4 = 60, so a player with 42
    // stars gets 18. With 55 stars the difference is 5, and the answer is raised to the minimum of
    // 10. The product is taken in 64 bits so that a large pre-value cannot overflow it.
    const int64_t needed = 15 * int64_t(sStarPreValue / 5) - totalStars();
    fn.result->set_double(static_cast<double>(needed < 10 ? 10 : needed));
}

void NativeSetState(const swfplayer::fn_call& fn) {
    CareerManager* career = CareerManager::FindInstance();
    if (!career) return;
    career->SetCupState(NativeIntArg(fn, 0), 1);
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
}

void NativeSetPackLocation(const swfplayer::fn_call& fn) { sPurchaseSource = NativeIntArg(fn, 0); }

void NativeSendTracking(const swfplayer::fn_call& fn) {
    const int32_t value = NativeIntArg(fn, 0);
    // These two values also choose the purchase source, replacing whatever NativeSetPackLocation
    // stored; the last of the two calls before a purchase is the one reported.
    if (value == 1798)
        sPurchaseSource = 1786;
    else if (value == 1797)
        sPurchaseSource = 1785;
    SendMenuTrackingEvent(value);
}

void NativeSendServerItemId(const swfplayer::fn_call& fn) {
    Profile* profile = GetCurrentProfile();
    const int32_t language = profile ? profile->GetLanguage() : 1;
    // Game languages count from 1 and the table from 0, so language 3 reads entry 2, code 4. A
    // language out of range gives code 0. The language is set even when the number below chooses
    // no product.
    IAPGlue::SetStoreLanguage(language >= 1 && language <= 9 ? kStoreLanguageCodes[language - 1] : 0);
    const int32_t number = NativeIntArg(fn, 0);
    const std::string id = ServerItemIdForNumber(number);
    // The pending item stays as it was when the number chooses nothing.
    if (id.empty()) {
        zorvik::os::Log::writef(1, "sendServerItemID : no product for %d\n", number);
        return;
    }
    IAPGlue::SetPendingItemId(id.c_str());
}

void NativeBuyAStoreItem(const swfplayer::fn_call& fn) {
    IAPToolsManager* catalogue = IAPToolsManager::Get();
    catalogue->updateProgress();
    const std::string kind = textArg(fn, 0);
    const int32_t index = NativeIntArg(fn, 1);
    const char* group = kind == "stars" ? "starpack" : kind == "money" ? "moneypack" : kind == "special" ? "special" : nullptr;
    std::vector<SK_PRODUCT> products;
    // An unknown kind leaves the list empty, so the index check below rejects it along with an
    // index out of range.
    if (group) products = catalogue->GetSKProducts(group);
    if (index < 0 || index >= static_cast<int32_t>(products.size())) {
        zorvik::os::Log::writef(1, "NativeBuyAStoreItem : no such product '%s:%d'\n", kind.c_str(), index);
        return;
    }
    const SK_PRODUCT& product = products[static_cast<std::size_t>(index)];
    const std::string id = product.id;
    // A one-time pack the player has says so instead of being bought again.
    if (IAPGlue::IsPackOwned(id)) {
        TextManager* texts = TextManager::GetInstance();
        const char* format = texts ? texts->GetText(kPackOwnedAlertText) : nullptr;
        const char* title = texts ? texts->GetText(kStoreTitleText) : nullptr;
        StoreShowAlert({title ? title : "", FormatStoreText(format ? format : "", {product.localizedTitle}), {"OK"}});
        return;
    }
    // The report goes out before the id becomes pending, and only for a product that is not
    // already owned.
    TrackEvent(kStorePurchaseReportEvent, 0, 0, id.c_str(), sPurchaseSource);
    IAPGlue::SetPendingItemId(id.c_str());
}

void NativeGetAStoreMenu(const swfplayer::fn_call& fn) {
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    // Without a menu the answer is -1, the same value NativeAStoreBack leaves behind.
    fn.result->set_double(menu ? menu->m_menuLevel : -1);
}

void NativeAStoreBack(const swfplayer::fn_call&) {
    GS_MenuMain* menu = GS_MenuMain::GetCurrent();
    // A level other than -1 means the store movie still has to be sent back to its main page. The
    // level is reset even if no movie manager is found, and the change to state 5 follows in
    // either case.
    if (menu && menu->m_menuLevel != -1) {
        Game* game = Game::GetInstance();
        if (T_SWFManager* movies = game ? game->GetSWFManager() : nullptr)
            movies->CallMethod(kStoreMovieId, "_root", "pushBackToMain", nullptr, 0);
        menu->m_menuLevel = -1;
    }
    changeState(5);
}

void NativeBackFromOptionMenu(const swfplayer::fn_call&) { changeState(8); }

void NativeGotoPopout(const swfplayer::fn_call&) { changeState(25); }

void NativePassUpdateAvailable(const swfplayer::fn_call& fn) {
    if (!GetGameShell().IsWifiConnected() && !GetGameShell().HasInternetThroughWWAN()) {
        fn.result->set_bool(false);
        return;
    }
    const std::string current = GetGameShell().Version();
    const char* known = XPlayerGetGameVersion();
    // Only a difference counts, not which version is greater; with neither Wi-Fi nor WWAN the
    // answer is false before any comparison.
    fn.result->set_bool(current != (known ? known : ""));
}

void NativeSetStatusBarHidden(const swfplayer::fn_call& fn) {
    const bool hidden = fn.nargs > 0 && fn.arg(0).to_bool();
    GetGameShell().SetStatusBarHidden(hidden);
}

void NativeIsMultiConnectionOnline(const swfplayer::fn_call& fn) { fn.result->set_bool(COnlineMatchmaker::Find() != nullptr); }

void NativeDoesDeviceSupportBluetooth(const swfplayer::fn_call& fn) { fn.result->set_bool(GetGameShell().IsBluetoothSupported()); }
