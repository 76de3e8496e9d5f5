// The keys, the controller and the mouse over the sample menu movies, through the view's input
// as a player's keys come: the focus walks the main menu's buttons, Return presses each one into
// its screen, Esc goes back from it, Esc closes the pop-ups first and asks before quitting, the
// mouse's hover moves the focus, and a tap whose press and release arrive in one frame is a tap.
#include "game/core/SwfGameSupport.h"

#include "app/Alerts.h"
#include "app/AppDelegate.h"
#include "app/AppShell.h"
#include "app/GameApp.h"
#include "app/ViewInput.h"
#include "core/InputKind.h"
#include "core/StateFactory.h"
#include "core/TextEntryRequest.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "menus/GS_MenuMain.h"
#include "menus/GarageLoader.h"
#include "menus/MenuNavigator.h"
#include "menus/OptionsPage.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "platform/device/Documents.h"
#include "platform/input/InputSource.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "track/MenuScene.h"
#include "zorvikTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_keys_game_test {

using namespace swfgametest;

class NoCar final : public MenuCar {
public:
    void SetNodeVisible(bool) override {}
    void SetBodyVisible(bool) override {}
    void SetNodeName(const char*) override {}
    void AttachToScene() override {}
    void DetachFromScene() override {}
    void PlaceAt(zorvik::scene::ISceneNode*) override {}
    void SetYaw(float) override {}
    void ClearFrameFlags() override {}
    zorvik::scene::ISceneNode* GetNode() override { return nullptr; }
};

class NoCarFactory final : public MenuCarFactory {
public:
    MenuCar* Build(int32_t, const std::atomic<bool>*) override { return new NoCar(); }
};

constexpr int kKeyUp = 38, kKeyDown = 40, kKeyLeft = 37, kKeyRight = 39, kKeyTab = 9, kKeyReturn = 13,
              kKeySpace = 32, kKeyEsc = 27, kKeyBackspace = 8;

// The main menu over the garage on a 480 x 320 screen of the default device row (the tablet
// variants of the movies), its 3D screens touched through the menu scene's hooks.
class MenuKeys : public SwfGameTest {
protected:
    void SetUp() override {
        InstallAppShell();
        m_headless.SetScreenSize(480, 320);
        SwfGameTest::SetUp();
        m_savedDocuments = platform::device::documentsPath();
        platform::device::setDocumentsPath(m_documents.path().string());
        zorvik::task::startWorkerThreads(1);
        GarageLoader::Get().SetFactory(&m_factory);
        m_game->GetProfileManager()->SelectSlot(1);
        GetCurrentProfile()->SetLanguage(1);
        InstallMenuSceneHooks();
        m_game->m_nDeviceModel = 12;
        app::SetAlertMode(app::AlertMode::Scripted);
        app::ClearAlerts();
        menu = dynamic_cast<GS_MenuMain*>(sGameStates[3].state);
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override {
        stack().PopAll();
        menu->UnloadGarage();
        GarageLoader::Get().SetFactory(nullptr);
        zorvik::task::CTaskQueue::instance().quit();
        zorvik::task::joinWorkerThreads();
        platform::device::setDocumentsPath(m_savedDocuments);
        app::ClearAlerts();
        app::SetAlertMode(app::AlertMode::Headless);
        app::ClearTerminationRequest();
        SwfGameTest::TearDown();
    }
    StateStack& stack() { return *m_game->GetStateStack(); }
    void frame() {
        stack().Update();
        m_game->Update(34);
    }
    // Enters the state as the menu's buttons do and runs the camera's move to its place.
    void enter(int id) {
        if (stack().GetTop() == menu) {
            m_game->ChangeState(id, true, true);
        } else {
            m_game->ChangeState(id, true, false);
            stack().Update();
            if (stack().GetCurrentId() != id) stack().RequestChange(id, true);
        }
        for (int k = 0; k < 80; ++k) frame();
        ASSERT_EQ(stack().GetCurrentId(), id);
        // A frame drawn, as the program draws every one: the camera's view of the screens.
        m_game->BeginScreen();
        m_game->Render();
        m_game->GetDevice()->getVideoDriver()->endScene();
    }
    // A key's press and release as the view's input hands them on, then a frame.
    void key(int code, bool shift = false) {
        platform::input::Event e;
        e.kind = platform::input::EventKind::Key;
        e.keyCode = code;
        e.shift = shift;
        e.pressed = true;
        DispatchInputEvent(e);
        e.pressed = false;
        DispatchInputEvent(e);
        frame();
    }
    void pad(platform::input::PadButton button, int code) {
        platform::input::Event e;
        e.kind = platform::input::EventKind::Key;
        e.keyCode = code;
        e.fromController = true;
        e.padButton = button;
        e.pressed = true;
        DispatchInputEvent(e);
        e.pressed = false;
        DispatchInputEvent(e);
        frame();
    }
    void hover(int x, int y) {
        platform::input::Event e;
        e.kind = platform::input::EventKind::Hover;
        e.x = static_cast<float>(x);
        e.y = static_cast<float>(y);
        DispatchInputEvent(e);
        frame();
    }
    // The state the frames after asked for: the pending request, else a changed current id; -1.
    int requested(const std::function<void()>& action) {
        const int before = stack().GetCurrentId();
        action();
        if (stack().GetRequestKind() != StateStack::None) return stack().GetPendingId();
        return stack().GetCurrentId() != before ? stack().GetCurrentId() : -1;
    }
    MenuNavigator& navigator() { return m_manager->GetNavigator(); }
    std::string focus() { return navigator().GetFocusName(); }
    // Tab until the focus is on the button; false when a whole round does not reach it.
    bool tabTo(const std::string& name) {
        const std::size_t count = navigator().CollectTargets(*m_manager).size() + 1;
        for (std::size_t i = 0; i < count && focus() != name; ++i) key(kKeyTab);
        return focus() == name;
    }
    // The screen rectangle of a button the keys reach.
    const MenuNavigator::Target* target(const std::vector<MenuNavigator::Target>& targets, const std::string& name) {
        for (const MenuNavigator::Target& t : targets)
            if (t.name == name) return &t;
        return nullptr;
    }

    GS_MenuMain* menu = nullptr;
    qxtest::TempDir m_documents;
    std::string m_savedDocuments;
    NoCarFactory m_factory;
};

TEST_F(MenuKeys, TheMainMenusButtonsAreReachedByTabAndPressedByReturnThenEscGoesBack) {
    struct Row {
        const char* button;
        int opens;  // the state Return asks for
        // The page's back button there, and the state it leads to (-2: whatever a tap on it does).
        const char* back;
        int backTo;
    };
    const Row rows[] = {
        {"btnCareer", 9, "btn_back", 5},
        {"btnMultiplayer", 11, "btn_back", 5},
        {"btn_i", 37, "btn_close_info", 5},
        {"btnQuickRace", 35, "btn_back", -2},
        {"btnOptions", 21, "btn_back", -2},
        {"btnAStore", 22, "btn_close_store", -2},
        {"btnGarage", 33, "btn_back", -2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        enter(5);
        ASSERT_TRUE(tabTo(row.button));
        // The focused button is drawn lit, in the movie that shows it.
        ASSERT_NE(navigator().GetFocusMovie(), nullptr);
        EXPECT_EQ(navigator().GetFocusMovie()->GetHighlight(), navigator().GetFocus());
        EXPECT_EQ(requested([&] { key(kKeyReturn); }), row.opens);
        // Esc does what a tap on the page's back button does.
        enter(row.opens);
        const std::vector<MenuNavigator::Target> targets = navigator().CollectTargets(*m_manager);
        const MenuNavigator::Target* back = target(targets, row.back);
        ASSERT_NE(back, nullptr) << row.back;
        const int x = static_cast<int>(back->CentreX()), y = static_cast<int>(back->CentreY());
        const int byTap = requested([&] {
            stack().TouchTop(0, x, y, 0);
            frame();
            stack().TouchTop(2, x, y, 0);
            frame();
        });
        if (row.backTo != -2) EXPECT_EQ(byTap, row.backTo);
        enter(row.opens);
        EXPECT_EQ(requested([&] { key(kKeyEsc); }), byTap);
    }
}

TEST_F(MenuKeys, ArrowsMoveToTheNearestButtonInTheirDirectionAndTabFollowsTheReadingOrder) {
    enter(5);
    // The first key shows the focus where the page starts it (its main action, Career, not the
    // first button in reading order, the store's "Get more") without moving it.
    key(kKeyDown);
    const std::vector<MenuNavigator::Target> targets = navigator().CollectTargets(*m_manager);
    ASSERT_GE(targets.size(), 10u);
    EXPECT_EQ(targets.front().name, "addCash_btn");
    EXPECT_EQ(focus(), "btnCareer");
    // Reading order: rows from the top, each from the left.
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const MenuNavigator::Target& a = targets[i - 1];
        const MenuNavigator::Target& b = targets[i];
        const bool sameRow = b.CentreY() - a.CentreY() <= (a.y1 - a.y0) * 0.5f;
        EXPECT_TRUE(sameRow ? a.CentreX() <= b.CentreX() : a.CentreY() < b.CentreY()) << a.name << " then " << b.name;
    }
    struct Step {
        int key;
        const char* from;
        const char* to;
    };
    // The main menu's left column, from its last button across the bottom row and back.
    const Step steps[] = {
        {kKeyDown, "btnCareer", "btnQuickRace"},
        {kKeyDown, "btnQuickRace", "btnMultiplayer"},
        {kKeyUp, "btnMultiplayer", "btnQuickRace"},
        {kKeyRight, "btnMoreGames", "btn_previous_vehicle"},
        {kKeyLeft, "btn_previous_vehicle", "btnMoreGames"},
        {kKeyRight, "btn_previous_vehicle", "btn_next_vehicle"},
        {kKeyRight, "btn_next_vehicle", "btn_tunning"},
        {kKeyLeft, "btn_tunning", "btn_next_vehicle"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.from) + " " + std::to_string(s.key));
        ASSERT_TRUE(tabTo(s.from));
        key(s.key);
        EXPECT_EQ(focus(), s.to);
    }
    // Nothing beyond the edge: the focus stays.
    ASSERT_TRUE(tabTo("btnCareer"));
    const std::string left = focus();
    key(kKeyLeft);
    EXPECT_EQ(focus(), left);
    // Tab and Shift+Tab walk the order both ways, round the end.
    ASSERT_TRUE(tabTo(targets.back().name));
    key(kKeyTab);
    EXPECT_EQ(focus(), targets.front().name);
    key(kKeyTab, true);
    EXPECT_EQ(focus(), targets.back().name);
    // The controller's d-pad moves and its A presses, as the keys do.
    ASSERT_TRUE(tabTo("btnCareer"));
    pad(platform::input::PadButton::DpadDown, kKeyDown);
    EXPECT_EQ(focus(), "btnQuickRace");
    EXPECT_EQ(requested([&] { pad(platform::input::PadButton::A, kKeyUp); }), 35);
}

TEST_F(MenuKeys, EscClosesThePopUpsFirstAndOnTheMainMenuAsksBeforeQuitting) {
    // The gift notification over the main menu closes.
    enter(5);
    m_game->RefundGiftReceived("cash", 500, "A present");
    frame();
    ASSERT_TRUE(m_game->m_bNotificationShown);
    EXPECT_EQ(requested([&] { key(kKeyEsc); }), -1);
    EXPECT_FALSE(m_game->m_bNotificationShown);
    EXPECT_TRUE(app::AlertHistory().empty()) << "the pop-up went, nothing asked";

    // Then Esc asks; its cancel button (Esc again) keeps the game, its quit button (Return) ends it.
    key(kKeyEsc);
    ASSERT_EQ(app::AlertHistory().size(), 1u);
    EXPECT_EQ(app::AlertHistory()[0].buttons, (std::vector<std::string>{"Cancel", "Quit"}));
    EXPECT_EQ(app::AlertHistory()[0].message, "Quit the game?");
    key(kKeyEsc);
    EXPECT_EQ(app::AlertHistory()[0].answer, 0);
    EXPECT_FALSE(app::IsTerminationRequested());
    EXPECT_EQ(stack().GetCurrentId(), 5);
    key(kKeyBackspace);
    ASSERT_EQ(app::AlertHistory().size(), 2u);
    key(kKeyReturn);
    EXPECT_EQ(app::AlertHistory()[1].answer, 1);
    EXPECT_TRUE(app::IsTerminationRequested()) << "the program ends in order, as closing the window does";
    app::ClearTerminationRequest();

    // The information screen's X and the upgrade notice's cancel (a saved choice) are its way back.
    const struct {
        int state;
        int backTo;
    } pages[] = {{37, 5}, {6, 5}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.state);
        enter(p.state);
        EXPECT_EQ(requested([&] { key(kKeyEsc); }), p.backTo);
    }
    EXPECT_EQ(app::AlertHistory().size(), 2u) << "no page but the main menu asks";
}

TEST_F(MenuKeys, SpaceOnTheSplashScreenDoesWhatATapDoesThere) {
    enter(4);
    EXPECT_EQ(requested([&] { key(kKeySpace); }), 5);
    // The W key (the race's win key) and the others of the developers do nothing on the menus.
    enter(5);
    for (int code : {87, 65, 113, 114, 115, 116, 117})
        EXPECT_EQ(requested([&] {
                      platform::input::Event e;
                      e.kind = platform::input::EventKind::Key;
                      e.keyCode = code;
                      e.pressed = true;
                      DispatchInputEvent(e);
                      frame();
                      e.pressed = false;
                      DispatchInputEvent(e);
                      frame();
                  }),
                  -1)
            << code;
    key(kKeySpace);
    EXPECT_NE(stack().GetCurrentId(), 38) << "space goes to the focused button, not straight into a race";
}

TEST_F(MenuKeys, TheMouseHoverMovesTheFocusAndATapInOneFrameIsATap) {
    enter(5);
    const std::vector<MenuNavigator::Target> targets = navigator().CollectTargets(*m_manager);
    const MenuNavigator::Target* career = target(targets, "btnCareer");
    const MenuNavigator::Target* options = target(targets, "btnOptions");
    ASSERT_NE(career, nullptr);
    ASSERT_NE(options, nullptr);
    const int cx = static_cast<int>(career->CentreX()), cy = static_cast<int>(career->CentreY());
    hover(cx, cy);
    EXPECT_EQ(focus(), "btnCareer");
    EXPECT_FALSE(navigator().IsKeyMode());
    EXPECT_EQ(navigator().GetFocusMovie()->GetHighlight(), navigator().GetFocus());
    // Off every button the highlight goes.
    hover(240, 160);
    EXPECT_EQ(focus(), "");
    // A key brings the focus back: where the page starts it when none is focused.
    key(kKeyTab);
    EXPECT_EQ(focus(), "btnCareer");

    // Press and release before one frame (a touchpad's tap): the button does its job.
    const int ox = static_cast<int>(options->CentreX()), oy = static_cast<int>(options->CentreY());
    EXPECT_EQ(requested([&] {
                  stack().TouchTop(0, ox, oy, 0);
                  stack().TouchTop(2, ox, oy, 0);
                  frame();
              }),
              21);
    // The same on nothing presses nothing.
    enter(5);
    EXPECT_EQ(requested([&] {
                  stack().TouchTop(0, 240, 160, 0);
                  stack().TouchTop(2, 240, 160, 0);
                  frame();
              }),
              -1);
}

// A click on the options' language button puts the next language's button in its place: the keys
// go on from there, whether the mouse moved onto it or rested there while the keys moved away.
TEST_F(MenuKeys, AfterAClickTheKeysGoOnFromTheClickedButton) {
    struct Row {
        const char* what;
        bool hoverFirst;
    };
    const Row rows[] = {{"the mouse moved onto it", true}, {"the mouse rested while the keys moved", false}};
    // The desktop's options (the language among them) show in a window.
    GetOptionsWindowHooks() = {[] { return true; }, [] { return false; }, [](bool) {}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        enter(21);
        const std::vector<MenuNavigator::Target> before = navigator().CollectTargets(*m_manager);
        const MenuNavigator::Target* english = target(before, "btn_language_english");
        ASSERT_NE(english, nullptr);
        const int x = static_cast<int>(english->CentreX()), y = static_cast<int>(english->CentreY());
        if (row.hoverFirst) {
            hover(x, y);
            EXPECT_EQ(focus(), "btn_language_english");
        } else {
            key(kKeyTab);
            ASSERT_NE(focus(), "");
            ASSERT_NE(focus(), "btn_language_english");
        }
        // The mouse's press and release as the window hands them on; the fixture has no GameApp,
        // so the game takes them as the app would pass them.
        platform::input::Event e;
        e.kind = platform::input::EventKind::Touch;
        e.fromMouse = true;
        e.touchId = 7;
        e.x = static_cast<float>(x);
        e.y = static_cast<float>(y);
        for (int phase : {0, 2}) {
            e.phase = phase;
            DispatchInputEvent(e);
            if (!GetGameApp()) m_game->Push(phase, x, y, reinterpret_cast<const void*>(e.touchId));
            frame();
        }
        frame();
        EXPECT_EQ(TextManager::GetInstance()->GetLanguageIndex(), 2) << "the click changed the language";
        EXPECT_EQ(focus(), "btn_language_french") << "the focus is on the clicked place";
        // The next key goes on from the clicked button, not from the page's start.
        const std::vector<MenuNavigator::Target> after = navigator().CollectTargets(*m_manager);
        std::size_t at = 0;
        while (at < after.size() && after[at].name != "btn_language_french") ++at;
        ASSERT_LT(at, after.size());
        key(kKeyTab);
        EXPECT_EQ(focus(), after[(at + 1) % after.size()].name);
        EXPECT_TRUE(navigator().IsKeyMode());
        // Back to English for the next row and test, as the game changes it.
        navigator().GetFocusMovie()->setLanguage("english");
        frame();
        ASSERT_EQ(TextManager::GetInstance()->GetLanguageIndex(), 1);
    }
    GetOptionsWindowHooks() = {};
}

TEST_F(MenuKeys, InTheShowroomTheArrowsLookAroundAndTheMouseDragsTheStick) {
    enter(5);
    ASSERT_TRUE(tabTo("btnGarage"));
    key(kKeyReturn);
    enter(33);
    // The arrows turn the free look; the focus stays where Tab puts it.
    key(kKeyTab);
    const std::string focused = focus();
    ASSERT_NE(focused, "");
    for (int code : {kKeyDown, kKeyRight, kKeyUp, kKeyLeft}) {
        key(code);
        EXPECT_EQ(focus(), focused) << code;
    }
    // With the keys in use the touch pads hide; the mouse counts as touch (the view's input notes
    // each press as one), so they show again.
    EXPECT_EQ(target(navigator().CollectTargets(*m_manager), "look_stick"), nullptr);
    NoteInputKind(InputKind::Touch);
    frame();
    // The stick pad follows a drag of the mouse: its offset while held, nothing once let go.
    const std::vector<MenuNavigator::Target> targets = navigator().CollectTargets(*m_manager);
    const MenuNavigator::Target* stick = target(targets, "look_stick");
    ASSERT_NE(stick, nullptr);
    const int x = static_cast<int>(stick->CentreX()), y = static_cast<int>(stick->CentreY());
    const int reach = static_cast<int>((stick->x1 - stick->x0) * 0.4f);
    FlashDataBase& flash = *FlashDataBase::ManageInstance();
    stack().TouchTop(0, x, y, 0);
    frame();
    stack().TouchTop(1, x + reach, y, 0);
    frame();
    frame();
    EXPECT_GT(flash.GetNumber(FlashDataBase::FindVariable("joysticX")), 0.5);
    EXPECT_NEAR(flash.GetNumber(FlashDataBase::FindVariable("joysticY")), 0.0, 0.1);
    stack().TouchTop(2, x + reach, y, 0);
    frame();
    EXPECT_EQ(flash.GetNumber(FlashDataBase::FindVariable("joysticX")), 0.0);
    NoteInputKind(InputKind::Keyboard);
}

TEST_F(MenuKeys, ATextFieldsPressCoverIsAButtonThatOpensTheTyping) {
    enter(11);
    static TextEntryRequest* sRequest = nullptr;
    TextEntryRequest own;
    sRequest = &own;
    GetMenuMainHooks().textInput = [] { return sRequest; };
    // The multiplayer movie's login field on its page, through the press cover over it.
    m_manager->CallMethod(5, "_root", "gotoLoggin", nullptr, 0);
    frame();
    ASSERT_TRUE(tabTo("UserName_txt_press"));
    key(kKeyReturn);
    EXPECT_STREQ(menu->m_pendingTextField, "UserName_txt");
    EXPECT_TRUE(own.open);
    GetMenuMainHooks().textInput = nullptr;
}

// The login page's keys take its two fields one after the other and then Log in, although the
// tall Log in button reaches into the user name's row; Shift+Tab walks back the same way. Return
// on the password's field opens its secret typing.
TEST_F(MenuKeys, OnTheLoginPageTabTakesTheUserNameThePasswordThenLogIn) {
    enter(11);
    static TextEntryRequest* sRequest = nullptr;
    TextEntryRequest own;
    sRequest = &own;
    GetMenuMainHooks().textInput = [] { return sRequest; };
    m_manager->CallMethod(5, "_root", "gotoLoggin", nullptr, 0);
    frame();
    const std::vector<MenuNavigator::Target> targets = navigator().CollectTargets(*m_manager);
    const MenuNavigator::Target* logIn = target(targets, "btn_comfirm_loggin");
    const MenuNavigator::Target* name = target(targets, "UserName_txt_press");
    ASSERT_NE(logIn, nullptr);
    ASSERT_NE(name, nullptr);
    ASSERT_LT(logIn->y0, name->y1) << "the case: Log in stands beside the user name";
    const struct {
        bool shift;
        const char* to;
    } steps[] = {
        {false, "Password_txt_press"}, {false, "btn_comfirm_loggin"}, {true, "Password_txt_press"},
        {true, "UserName_txt_press"},  {false, "Password_txt_press"},
    };
    ASSERT_TRUE(tabTo("UserName_txt_press"));
    for (const auto& step : steps) {
        key(kKeyTab, step.shift);
        EXPECT_EQ(focus(), step.to) << (step.shift ? "Shift+Tab" : "Tab");
    }
    ASSERT_EQ(focus(), "Password_txt_press");
    key(kKeyReturn);
    EXPECT_STREQ(menu->m_pendingTextField, "Password_txt");
    EXPECT_TRUE(own.open);
    EXPECT_EQ(own.kind, TextEntryRequest::Secret);
    GetMenuMainHooks().textInput = nullptr;
}

TEST_F(MenuKeys, TheButtonsOnTheGaragesScreensAreReachedAndPressed) {
    // The quick race's screen on the side wall: its buttons are in the focus's order with the
    // HUD's, at the place the screen shows them.
    enter(35);
    const std::vector<MenuNavigator::Target> targets = navigator().CollectTargets(*m_manager);
    const MenuNavigator::Target* elimination = target(targets, "btn_last_man_standing");
    ASSERT_NE(elimination, nullptr);
    EXPECT_EQ(elimination->movie, m_manager->GetMovie(6));
    EXPECT_GT(elimination->x1 - elimination->x0, 2.f);
    ASSERT_TRUE(tabTo("btn_last_man_standing"));
    m_game->m_nRaceType = -1;
    EXPECT_EQ(requested([&] { key(kKeyReturn); }), 13);
    EXPECT_EQ(m_game->m_nRaceType, 1);
}

} // namespace menu_keys_game_test
