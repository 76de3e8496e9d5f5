/*
 * Connects the store glue to the menus by filling its table of screen calls. The panel and movie
 * calls look up the current menu or the movie manager when they run and do nothing when there is
 * none, so the table can be filled before either exists.
 */
#include "menus/StoreDeliveryScreens.h"

#include "menus/FlashDataBase.h"
#include "menus/GS_MenuMain.h"
#include "menus/T_SWFManager.h"
#include "menus/UnlocksPage.h"

#include "profile/IAPGlue.h"
#include "profile/StoreHooks.h"

namespace {

constexpr int32_t kTuningMovie = 18;
constexpr int32_t kStoreMovie = 21;

void SetUnlockRequired(bool on) {
    const int index = FlashDataBase::FindVariable("unlock_required");
    if (index >= 0) FlashDataBase::ManageInstance()->SetBool(index, on);
}

} // namespace

void InstallStoreDeliveryScreens() {
    IAPGlueScreens& screens = GetIAPGlueScreens();
    screens.refreshCarPanel = [] {
        if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->RefreshCarPanel(menu->m_shownCarIndex);
    };
    screens.buyShownCar = [] {
        if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->BuyShownCar();
    };
    screens.refreshDecalPanel = [] {
        if (GS_MenuMain* menu = GS_MenuMain::GetCurrent()) menu->RefreshDecalPanel(menu->m_shownCarIndex);
    };
    screens.callRoot = [](const char* method) {
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->CallMethod(kTuningMovie, "_root", method, nullptr, 0);
    };
    screens.refreshStorePage = [] {
        if (T_SWFManager* movies = T_SWFManager::FindInstance())
            movies->CallMethod(kStoreMovie, "_root", "refreshPacks", nullptr, 0);
    };
    screens.openUnlocks = [](int32_t returnState) {
        // The variable is on only while StoreChangeState runs, so a later entry to state 51 does
        // not find it left on. SetUnlockRequired skips an unknown variable, and the state still
        // changes.
        SetUnlockRequired(true);
        StoreChangeState(51);
        SetUnlockRequired(false);
        SetUnlocksReturnState(returnState);
    };
}
