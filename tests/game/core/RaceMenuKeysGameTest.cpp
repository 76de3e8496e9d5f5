// The menus' keys in a race over the sample content: Esc pauses through the HUD's pause button,
// the keys then walk the pause menu alone, Esc again runs the race on, and the pause menu's way
// back to the menus asks first.
#include "game/core/RaceGameSupport.h"

#include "core/InputKind.h"
#include "menus/FlashDataBase.h"
#include "menus/MenuNavigator.h"
#include "menus/RaceHudPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarRaceHooks.h"
#include "scene/ICameraSceneNode.h"
#include "swfplayer/character.h"
#include "track/SceneCamera.h"
#include "support/RecordingGameShell.h"

#include <gtest/gtest.h>

#include <array>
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

// Restart from the pause menu: the new start shows the race camera behind the player's car, as
// the first start does (the state's camera used to take over after it and hang at the origin).
TEST_F(RaceMenuKeys, RestartFromThePauseMenuStartsAgainBehindThePlayersCar) {
    StartRace(1);
    for (int f = 0; f < 30; ++f) Frame();
    Key(MenuKey::Back);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    Frame();
    Key(MenuKey::Down);
    ASSERT_EQ(Focus(), "restart_btn");
    Key(MenuKey::Press);
    for (int f = 0; f < 20 && StateId() != GS_Race::kStateCountdown; ++f) Frame();
    ASSERT_EQ(StateId(), GS_Race::kStateCountdown);
    auto cameraToCar = [this]() -> float {
        SceneCamera* camera = scene->GetActiveCamera();
        if (!camera || !camera->GetCameraNode()) return 1e9f;
        return (camera->GetCameraNode()->getAbsolutePosition() - scene->GetRaceCar(0)->m_position).getLength();
    };
    // Every frame of the new start, the countdown's included, looks at the car from within 20 m.
    for (int f = 0; f < 400 && StateId() != GS_Race::kStateRace; ++f) {
        Frame();
        ASSERT_LT(cameraToCar(), 2000.f) << "countdown frame " << f;
    }
    ASSERT_EQ(StateId(), GS_Race::kStateRace);
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(scene->GetActiveCamera()->m_nFollowedCar, 0);
    EXPECT_LT(cameraToCar(), 2000.f);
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

// A network race: the pause menu has no Restart (a click on it changes nothing either), and
// giving the race up leaves the network game first.
TEST_F(RaceMenuKeys, ANetworkRacesPauseMenuHasNoRestartAndLeavingEndsTheNetworkGame) {
    int leaves = 0;
    GS_Race::GetServices().networkGame = [] { return true; };
    GS_Race::GetServices().leaveNetworkGame = [&] { ++leaves; };
    StartRace(1);
    Key(MenuKey::Back);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    Frame();
    T_SWFMovie* menu = T_SWFManager::FindInstance()->GetMovie(MenuNavigator::kInGameMenuMovie);
    ASSERT_NE(menu, nullptr);
    swfplayer::character* restart = menu->FindCharacter("igm_panel.restart_btn");
    ASSERT_NE(restart, nullptr);
    EXPECT_FALSE(restart->get_visible());
    EXPECT_EQ(Focus(), "resume_btn");
    for (const char* name : {"custom_controls_btn", "return_btn"}) {
        Key(MenuKey::Down);
        EXPECT_EQ(Focus(), name);
    }
    FlashDataBase::FindInstance()->SetString(0, "restart_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame) << "no restart in a network race";
    EXPECT_EQ(game->GetStateStack()->GetRequestKind(), StateStack::None);
    Key(MenuKey::Press);
    ASSERT_EQ(shell.alerts.size(), 1u);
    ASSERT_TRUE(shell.Answer(1));
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(game->GetStateStack()->GetPendingId(), 5);
}

// A lost connection holds the race under its message, whose OK (the keys' Back too) leaves the
// network game for the multiplayer menu; a resume by the race's master takes the message away.
// While a network race starts, Esc asks whether to leave it.
TEST_F(RaceMenuKeys, AConnectionLossIsToldWithAWayOutAndTheStartCanBeLeft) {
    int leaves = 0;
    GS_Race::GetServices().networkGame = [] { return true; };
    GS_Race::GetServices().leaveNetworkGame = [&] { ++leaves; };
    StartRace(1);
    T_SWFMovie* menu = T_SWFManager::FindInstance()->GetMovie(MenuNavigator::kInGameMenuMovie);
    ASSERT_NE(menu, nullptr);
    swfplayer::character* panel = menu->FindCharacter("lost_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->get_visible());
    race->ShowConnectionLost(GS_Race::kReasonConnectionTimeout, true);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuConnectionLost);
    EXPECT_TRUE(race->m_bPaused);
    EXPECT_TRUE(panel->get_visible());
    // The master's resume: the message goes, the race runs on.
    race->ResumeWithCarControl(1, false);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(panel->get_visible());
    EXPECT_FALSE(race->m_bPaused);
    // Lost again, over the pause menu: the keys reach the message's OK alone; Back presses it.
    Key(MenuKey::Back);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    race->ShowConnectionLost(GS_Race::kReasonConnectionLost, true);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuConnectionLost);
    Key(MenuKey::Next);
    EXPECT_EQ(Focus(), "btn_lostConnectionOk");
    Key(MenuKey::Back);
    for (int f = 0; f < 200 && StateId() != GS_Race::kMultiplayerMenuState; ++f) Frame();
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(StateId(), GS_Race::kMultiplayerMenuState);
    EXPECT_FALSE(race->m_bConnectionLostShown);

    // The start of a network race: Esc asks, and yes leaves the race and its network game.
    StartRace(1, GS_Race::kStateCountdown);
    const size_t asked = shell.alerts.size();
    Key(MenuKey::Back);
    ASSERT_EQ(shell.alerts.size(), asked + 1);
    EXPECT_EQ(shell.alerts.back().title, "Leave race");
    ASSERT_TRUE(shell.Answer(1));
    EXPECT_EQ(leaves, 2);
    EXPECT_EQ(game->GetStateStack()->GetPendingId(), 5);
}

// The pause menu's Controls off a touch screen: the controls page names, for the device in use and
// in the player's language, what accelerates, brakes, steers, fires the nitro, changes the camera
// and pauses; Esc goes back to the pause menu. A finger on a touch screen opens the layout editor.
TEST_F(RaceMenuKeys, ThePauseMenusControlsNameTheControlsOfTheDeviceInUseInThePlayersLanguage) {
    game->GetProfileManager()->SelectSlot(1);
    // The profile's control scheme as the application object hooks it to the race.
    struct Hooks {
        Hooks() {
            GetCarRaceHooks().controlType = [] {
                const Profile* profile = GetCurrentProfile();
                return profile ? static_cast<int>(profile->GetControlType()) : 0;
            };
            GetCarRaceHooks().setControlType = [](int type) {
                if (Profile* profile = GetCurrentProfile()) profile->SetControlType(type);
            };
        }
        ~Hooks() { GetCarRaceHooks() = CarRaceHooks(); }
    } hooks;
    NoteInputKind(InputKind::Touch);
    StartRace(1);
    // The player drives on the keys: the car takes the keyboard's scheme (the two-button one).
    NoteInputKind(InputKind::Keyboard);
    game->SetKey(true, GP_RaceHud::kKeyAccelerate, 0);
    for (int f = 0; f < 5; ++f) Frame();
    game->SetKey(false, GP_RaceHud::kKeyAccelerate, 0);
    Frame();
    Key(MenuKey::Back);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    Frame();
    Key(MenuKey::Down);
    Key(MenuKey::Down);
    ASSERT_EQ(Focus(), "custom_controls_btn");
    Key(MenuKey::Press);
    ASSERT_EQ(race->m_menuMode, GS_Race::kMenuControls);
    T_SWFMovie* menu = T_SWFManager::FindInstance()->GetMovie(MenuNavigator::kInGameMenuMovie);
    ASSERT_NE(menu, nullptr);
    auto shown = [&](const char* path) {
        swfplayer::character* ch = menu->FindCharacter(path);
        return ch && ch->get_visible();
    };
    auto text = [&](const std::string& path) {
        swfplayer::character* ch = menu->FindCharacter(path.c_str());
        return ch ? std::string(ch->to_string()) : std::string("(missing)");
    };
    EXPECT_TRUE(shown("controls_panel"));
    EXPECT_FALSE(shown("igm_panel"));
    EXPECT_FALSE(shown("custom_panel"));
    EXPECT_EQ(race->HudShownIn(GS_Race::kStateRace, false, InputKind::Keyboard, race->m_menuMode).hud, false)
        << "drawn alone, as the pause menu is";

    struct Page {
        const char* what;
        InputKind input;
        bool mouse;
        int32_t language;
        const char* device;
        std::array<const char*, 6> rows;
    };
    const Page pages[] = {
        {"keyboard", InputKind::Keyboard, false, 1, "Keyboard",
         {"Up arrow", "Down arrow / Shift / Ctrl", "Left arrow / Right arrow", "Space", "Page Down", "Page Up"}},
        {"controller", InputKind::Controller, false, 1, "Controller",
         {"A / Right trigger / D-pad up", "B / Left trigger / D-pad down", "Left stick / D-pad left / D-pad right",
          "X / Right shoulder button", "Y", "Start"}},
        {"keyboard in French", InputKind::Keyboard, false, 2, "Clavier",
         {"Flèche haut", "Flèche bas / Maj / Ctrl", "Flèche gauche / Flèche droite", "Espace", "Page suivante",
          "Page précédente"}},
        // The keyboard's scheme followed the keys: the mouse takes its own (the wheel scheme).
        {"mouse", InputKind::Touch, true, 1, "Mouse",
         {"By itself", "Left side of the screen", "Steering wheel", "Right side of the screen", "Camera button",
          "Pause button"}},
    };
    TextManager* texts = TextManager::GetInstance();
    ASSERT_NE(texts, nullptr);
    const Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->GetControlType(), 3);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.what);
        ASSERT_EQ(texts->SetLanguageIndex(page.language), 0);
        NoteTouchFromMouse(page.mouse);
        NoteInputKind(page.input);
        Frame();
        EXPECT_EQ(text("controls_panel.txt_controls_device"), page.device);
        for (size_t i = 0; i < page.rows.size(); ++i)
            EXPECT_EQ(text("controls_panel.txt_keys_" + std::to_string(i)), page.rows[i]) << "row " << i;
    }
    ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    NoteTouchFromMouse(false);
    NoteInputKind(InputKind::Keyboard);
    EXPECT_EQ(text("controls_panel.txt_action_0"), "Accelerate") << "the rows' captions";

    // Esc: back to the pause menu, which the controller's B or Esc then closes.
    Key(MenuKey::Back);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuInGame);
    EXPECT_TRUE(shown("igm_panel"));
    EXPECT_FALSE(shown("controls_panel"));

    // With a finger on a touch screen the same button opens the touch controls' layout editor.
    NoteInputKind(InputKind::Touch);
    FlashDataBase::FindInstance()->SetString(0, "custom_controls_btn");
    race->OnFlashEvent("buttonClick", nullptr);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuHudEditor);
    EXPECT_TRUE(shown("custom_panel"));
    EXPECT_FALSE(shown("controls_panel"));
    NoteInputKind(InputKind::Keyboard);
}

TEST_F(RaceMenuKeys, EscBeforeTheRaceRunsPausesNothing) {
    StartRace(1, GS_Race::kStateCountdown);
    Key(MenuKey::Back);
    EXPECT_EQ(race->m_menuMode, GS_Race::kMenuNone);
    EXPECT_FALSE(race->m_bPaused);
}

} // namespace race_menu_keys_game_test
