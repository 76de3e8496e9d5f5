// The state and page slots made once at start-up.
#include "core/BaseState.h"
#include "core/GamePage.h"
#include "core/StateFactory.h"
#include "menus/RaceFlowPages.h"
#include "menus/RaceHudPage.h"

#include "menus/LanguagePage.h"
#include "menus/MenuPages.h"
#include "menus/MultiplayerPages.h"
#include "menus/OptionsPage.h"
#include "menus/RaceResultPages.h"
#include "menus/ShowroomPages.h"
#include "menus/UnlocksPage.h"
#include "race/RaceEndPages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace state_factory_test {

namespace {

// A state slot counts as empty only when its push flag is clear too, so a flag left behind by a
// free is also noticed.
bool AllSlotsEmpty() {
    for (const GameStateEntry& entry : sGameStates)
        if (entry.state || entry.push) return false;
    for (GamePage* page : sGamePages)
        if (page) return false;
    return true;
}

// The first call clears whatever an earlier test left, so the second one is sure to run on empty
// tables.
TEST(StateFactory, FreeingTablesThatWereNeverBuiltDoesNothing) {
    FreeStateTables();
    ASSERT_TRUE(AllSlotsEmpty());
    FreeStateTables();
    EXPECT_TRUE(AllSlotsEmpty());
}

// Frees before building because a build keeps slots that are already filled; without that, objects
// from an earlier test could be the ones examined.
TEST(StateFactory, BuildsEachStateSlotWithItsObject) {
    FreeStateTables();
    BuildStateTables();
    EXPECT_EQ(sGameStates[0].state, nullptr);
    // Indexed by slot. Slot 0 stays null and has no name, so the loop below starts at 1.
    const char* names[kGameStateCount] = {nullptr, "BaseState", "GS_Init", "GS_MenuMain", "GS_Race", "GS_Video"};
    std::set<BaseState*> distinct;
    for (int i = 1; i < kGameStateCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(sGameStates[i].state, nullptr);
        EXPECT_STREQ(sGameStates[i].state->GetName(), names[i]);
        EXPECT_FALSE(sGameStates[i].push);
        // Nothing has been entered yet, so a new state has neither a page nor flags.
        EXPECT_EQ(sGameStates[i].state->GetPage(), nullptr);
        EXPECT_EQ(sGameStates[i].state->GetFlags(), 0u);
        distinct.insert(sGameStates[i].state);
    }
    // The set drops duplicates, so 5 means that slots 1 to 5 hold five different objects and none
    // is shared.
    EXPECT_EQ(distinct.size(), 5u);
    FreeStateTables();
    EXPECT_TRUE(AllSlotsEmpty());
}

// Checks which page slots are filled, then the class behind the slots that have a page type of
// their own. A new page needs its index in the condition below as well as a type check.
TEST(StateFactory, PagesThatKeepEveryDefaultAreDistinctObjects) {
    FreeStateTables();
    BuildStateTables();
    std::set<GamePage*> store;
    for (int i = 0; i < kGamePageCount; ++i) {
        SCOPED_TRACE(i);
        // The pages of every default, the race chain (6, 8 to 14), the race's end pages (15, 16),
        // the pages after a race (17, 30, 31), the first language (32) and the menu pages (1, 5,
        // 20, 24, 25, 29, 33), the multiplayer menu (21) and results (18), the unlocks screen (19)
        // and the showroom's (2, 3).
        const bool built = i == 7 || i == 19 || (i >= 26 && i <= 28) || (i >= 15 && i <= 18) || i == 21 || i == 30 ||
                           i == 31 ||
                           i == 32 || i == 6 || (i >= 8 && i <= 14) || i == 1 || i == 5 || i == 20 || i == 24 ||
                           i == 25 || i == 29 || i == 33 || i == 2 || i == 3;
        // Compares in both directions: an unexpected page fails just as a missing one does. Of the
        // indices up to 33, the condition leaves 0, 4, 22 and 23 empty.
        EXPECT_EQ(sGamePages[i] != nullptr, built);
        // Slots 26 to 28 have no type check below, so they are told apart by address; the set must
        // end with three entries.
        if (i >= 26 && i <= 28) store.insert(sGamePages[i]);
    }
    EXPECT_EQ(store.size(), 3u);
    EXPECT_FALSE(sGamePages[7]->NeedsReactivate());
    // dynamic_cast gives null for an empty slot as well as for an unrelated class, so each of
    // these lines checks presence and type together.
    EXPECT_NE(dynamic_cast<GP_RaceResults*>(sGamePages[15]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceOutro*>(sGamePages[16]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceResult*>(sGamePages[17]), nullptr);
    EXPECT_NE(dynamic_cast<GP_NextEvent*>(sGamePages[30]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceSummary*>(sGamePages[31]), nullptr);
    EXPECT_NE(dynamic_cast<GP_Showroom*>(sGamePages[2]), nullptr);
    EXPECT_NE(dynamic_cast<GP_ShowroomCar*>(sGamePages[3]), nullptr);
    EXPECT_NE(dynamic_cast<GP_Language*>(sGamePages[32]), nullptr);
    EXPECT_NE(dynamic_cast<GP_Unlocks*>(sGamePages[19]), nullptr);
    EXPECT_NE(dynamic_cast<GP_MenuScreen*>(sGamePages[1]), nullptr);
    EXPECT_NE(dynamic_cast<GP_CarSetupCamera*>(sGamePages[5]), nullptr);
    EXPECT_NE(dynamic_cast<GP_CupList*>(sGamePages[20]), nullptr);
    EXPECT_NE(dynamic_cast<GP_Options*>(sGamePages[24]), nullptr);
    EXPECT_NE(dynamic_cast<GP_Paint*>(sGamePages[29]), nullptr);
    // Slots 25 and 33 are both filled with this class.
    EXPECT_NE(dynamic_cast<GP_InfoScreen*>(sGamePages[25]), nullptr);
    EXPECT_NE(dynamic_cast<GP_InfoScreen*>(sGamePages[33]), nullptr);
    EXPECT_NE(dynamic_cast<GP_MultiplayerMenu*>(sGamePages[21]), nullptr);
    EXPECT_NE(dynamic_cast<GP_MultiplayerResults*>(sGamePages[18]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceStart*>(sGamePages[6]), nullptr);
    // Page 6 asks to be activated again when it is already current, unlike page 7 above.
    EXPECT_TRUE(sGamePages[6]->NeedsReactivate());
    EXPECT_NE(dynamic_cast<GP_RaceTutorial*>(sGamePages[8]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceCountdown*>(sGamePages[9]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceHud*>(sGamePages[10]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceWreck*>(sGamePages[11]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceTakedown*>(sGamePages[12]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceCameraCut*>(sGamePages[13]), nullptr);
    EXPECT_NE(dynamic_cast<GP_RaceSlowMotion*>(sGamePages[14]), nullptr);
    FreeStateTables();
}

// Building twice must leave the first objects in place. Copies of the tables are compared by
// pointer: objects made beside the live ones would have other addresses, and the first set would
// be lost to FreeStateTables.
TEST(StateFactory, BuildsTheSlotsOnce) {
    FreeStateTables();
    BuildStateTables();
    GameStateEntry states[kGameStateCount];
    GamePage* pages[kGamePageCount];
    // Copies pointers, not objects; the tables still hold what FreeStateTables releases at the
    // end.
    std::copy(std::begin(sGameStates), std::end(sGameStates), states);
    std::copy(std::begin(sGamePages), std::end(sGamePages), pages);
    BuildStateTables();
    for (int i = 0; i < kGameStateCount; ++i) EXPECT_EQ(sGameStates[i].state, states[i].state) << i;
    for (int i = 0; i < kGamePageCount; ++i) EXPECT_EQ(sGamePages[i], pages[i]) << i;
    FreeStateTables();
    EXPECT_TRUE(AllSlotsEmpty());
}

} // namespace

}  // namespace state_factory_test
