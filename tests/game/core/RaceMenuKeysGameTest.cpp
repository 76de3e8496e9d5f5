// The menus' keys in a race over the sample content: Esc pauses through the HUD's pause button,
// the keys then walk the pause menu alone, Esc again runs the race on, and the pause menu's way
// back to the menus asks first.
#include "game/core/RaceGameSupport.h"

#include "menus/MenuNavigator.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "support/RecordingGameShell.h"

#include <gtest/gtest.h>

#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace race_menu_keys_game_test {

class RaceMenuKeys : public RaceGameTest {
protected:
    void Key(MenuKey key) {
        T_SWFManager* movies = T_SWFManager::FindInstance();
        ASSERT_NE(movies, nullptr);
        movies->QueueMenuKey(key);
        Frame();
    }
    std::string Focus() { return T_SWFManager::FindInstance()->GetNavigator().GetFocusName(); }
    int32_t FocusMovie() {
        const T_SWFMovie* movie = T_SWFManager::FindInstance()->GetNavigator().GetFocusMovie();
        return movie ? movie->m_nMovieId : 0;
    }

    RecordingGameShell shell;
};

TEST_F(RaceMenuKeys, EscPausesTheKeysWalkThePauseMenuAndEscAgainRunsTheRaceOn) {
    StartRace(1);
    for (int f = 0; f < 5; ++f) Frame();
    // While the race runs the keys press none of the HUD's buttons.
    for (MenuKey key : {MenuKey::Press, MenuKey::Down, MenuKey::Next}) Key(key);
    EXPECT_EQ(Focus(), "");
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(race->m_bPaused);

    Key(MenuKey::Back);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    EXPECT_TRUE(race->m_bPaused);
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
    // The pause button's click comes once its animation has played, as after a touch: the next
    // frame shows the focus on the pause menu's first button. The keys stay in that menu.
    Frame();
    EXPECT_EQ(Focus(), "resume_btn");
    EXPECT_EQ(FocusMovie(), MenuNavigator::kInGameMenuMovie);
    const char* const down[] = {"restart_btn", "custom_controls_btn", "return_btn", "return_btn"};
    for (const char* name : down) {
        Key(MenuKey::Down);
        EXPECT_EQ(Focus(), name);
        EXPECT_EQ(FocusMovie(), MenuNavigator::kInGameMenuMovie);
    }
    Key(MenuKey::Back);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(race->m_bPaused);
    EXPECT_EQ(Focus(), "") << "the pause menu's buttons went with it";
    EXPECT_TRUE(shell.alerts.empty());

    // Return on the resume button runs the race on as Esc does.
    Key(MenuKey::Back);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    Key(MenuKey::Press);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(race->m_bPaused);
}

TEST_F(RaceMenuKeys, ThePauseMenusWayBackToTheMenusAsksFirst) {
    StartRace(1);
    Key(MenuKey::Back);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    Frame();
    for (int k = 0; k < 3; ++k) Key(MenuKey::Down);
    ASSERT_EQ(Focus(), "return_btn");
    Key(MenuKey::Press);
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].title, "Leave race");
    EXPECT_EQ(shell.alerts[0].buttons, (std::vector<std::string>{"Cancel", "Leave"}));
    // Asked, nothing changed yet; cancelled, the pause menu stays.
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    EXPECT_EQ(game->GetStateStack()->GetRequestKind(), StateStack::None);
    ASSERT_TRUE(shell.Answer(0));
    Frame();
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    EXPECT_EQ(StateId(), GS_Race::kStateRace);
    // Asked again and left: a quick race goes back to the main menu, the race running no more.
    Key(MenuKey::Press);
    ASSERT_EQ(shell.alerts.size(), 2u);
    ASSERT_TRUE(shell.Answer(1));
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_EQ(game->GetStateStack()->GetPendingId(), 5);
}

TEST_F(RaceMenuKeys, LeavingThroughThePauseMenuGoesBackWhereTheRaceCameFrom) {
    struct Row {
        int32_t eventIndex;
        int32_t menu;
        const char* what;
    };
    // A career event goes back to the career menu, a quick race to the main menu.
    const Row rows[] = {{0, 9, "career event"}, {-1, 5, "quick race"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game->SetRaceType(0, row.eventIndex);
        StartRace(1);
        ASSERT_EQ(game->m_bEventRace, row.eventIndex != -1);
        Key(MenuKey::Back);
        ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
        Frame();
        for (int k = 0; k < 3; ++k) Key(MenuKey::Down);
        ASSERT_EQ(Focus(), "return_btn");
        Key(MenuKey::Press);
        ASSERT_FALSE(shell.alerts.empty());
        ASSERT_TRUE(shell.Answer(1));
        EXPECT_EQ(game->GetStateStack()->GetPendingId(), row.menu);
        // The menu asked for comes up before the next race starts.
        for (int f = 0; f < 200 && StateId() != row.menu; ++f) Frame();
        EXPECT_EQ(StateId(), row.menu);
    }
}

TEST_F(RaceMenuKeys, EscBeforeTheRaceRunsPausesNothing) {
    StartRace(1, GS_Race::kStateCountdown);
    Key(MenuKey::Back);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(race->m_bPaused);
}

} // namespace race_menu_keys_game_test
