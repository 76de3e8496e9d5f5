// The race slot holds the race state, the main menu's slot the main menu state. Page slots hold objects for the pages that override nothing
// (GP_Hints and the three store pages), the race chain's pages and the pages after a race; the
// other page classes are not part of the game yet and their slots stay empty.
#include "core/StateFactory.h"

#include "core/BaseState.h"
#include "core/GS_Init.h"
#include "core/GS_Video.h"
#include "core/GameAlloc.h"
#include "core/GamePage.h"

#include "menus/AStorePage.h"
#include "menus/GS_MenuMain.h"
#include "menus/LanguagePage.h"
#include "menus/MenuPages.h"
#include "menus/MultiplayerPages.h"
#include "menus/OptionsPage.h"
#include "menus/RaceFlowPages.h"
#include "menus/RaceHudPage.h"
#include "menus/RaceResultPages.h"
#include "menus/ShowroomPages.h"
#include "menus/UnlocksPage.h"
#include "race/RaceEndPages.h"
#include "race/GS_Race.h"

#include <new>

GameStateEntry sGameStates[kGameStateCount] = {};
GamePage* sGamePages[kGamePageCount] = {};

namespace {

template <typename T>
T* MakeSlotObject() {
    return new (GameHint{}) T();
}

template <typename T>
void FreeSlotObject(T*& object) {
    if (!object) return;
    object->~T();
    GameDelete(object, 0);
    object = nullptr;
}

bool TablesBuilt() {
    for (const GameStateEntry& entry : sGameStates)
        if (entry.state) return true;
    for (GamePage* page : sGamePages)
        if (page) return true;
    return false;
}

} // namespace

void BuildStateTables() {
    if (TablesBuilt()) return;

    sGameStates[0] = {nullptr, false};
    sGameStates[1] = {MakeSlotObject<BaseState>(), false};
    sGameStates[2] = {MakeSlotObject<GS_Init>(), false};
    sGameStates[3] = {MakeSlotObject<GS_MenuMain>(), false};
    sGameStates[4] = {MakeSlotObject<GS_Race>(), false};
    sGameStates[5] = {MakeSlotObject<GS_Video>(), false};

    // GP_Hints (7) and the store pages (26 to 28) keep every default.
    sGamePages[7] = MakeSlotObject<GamePage>();
    sGamePages[26] = MakeSlotObject<GP_AStore>();
    sGamePages[27] = MakeSlotObject<GP_AStore>();
    sGamePages[28] = MakeSlotObject<GP_AStore>();
    // The first-language screen.
    sGamePages[32] = MakeSlotObject<GP_Language>();
    // The menu pages.
    sGamePages[1] = MakeSlotObject<GP_MenuScreen>();
    sGamePages[5] = MakeSlotObject<GP_CarSetupCamera>();
    sGamePages[20] = MakeSlotObject<GP_CupList>();
    sGamePages[24] = MakeSlotObject<GP_Options>();
    sGamePages[29] = MakeSlotObject<GP_Paint>();
    sGamePages[25] = MakeSlotObject<GP_InfoScreen>();
    sGamePages[33] = MakeSlotObject<GP_InfoScreen>();
    // The multiplayer menu and the multiplayer results.
    sGamePages[21] = MakeSlotObject<GP_MultiplayerMenu>();
    sGamePages[18] = MakeSlotObject<GP_MultiplayerResults>();
    // The showroom's overview and close-up.
    sGamePages[2] = MakeSlotObject<GP_Showroom>();
    sGamePages[3] = MakeSlotObject<GP_ShowroomCar>();
    // The race chain: preview, tutorial, countdown, racing, the crash views.
    sGamePages[6] = MakeSlotObject<GP_RaceStart>();
    sGamePages[8] = MakeSlotObject<GP_RaceTutorial>();
    sGamePages[9] = MakeSlotObject<GP_RaceCountdown>();
    sGamePages[10] = MakeSlotObject<GP_RaceHud>();
    sGamePages[11] = MakeSlotObject<GP_RaceWreck>();
    sGamePages[12] = MakeSlotObject<GP_RaceTakedown>();
    sGamePages[13] = MakeSlotObject<GP_RaceCameraCut>();
    sGamePages[14] = MakeSlotObject<GP_RaceSlowMotion>();
    // The pages after a race.
    sGamePages[15] = MakeSlotObject<GP_RaceResults>();
    sGamePages[16] = MakeSlotObject<GP_RaceOutro>();
    sGamePages[17] = MakeSlotObject<GP_RaceResult>();
    sGamePages[30] = MakeSlotObject<GP_NextEvent>();
    sGamePages[31] = MakeSlotObject<GP_RaceSummary>();
    // The unlocks screen.
    sGamePages[19] = MakeSlotObject<GP_Unlocks>();
}

void FreeStateTables() {
    for (GameStateEntry& entry : sGameStates) {
        FreeSlotObject(entry.state);
        entry.push = false;
    }
    for (GamePage*& page : sGamePages) FreeSlotObject(page);
}
