// The game-facing menu class: the nine natives as movies call them, the calls back into the movie
// (cursor state, key state, language change) and two objects each reached by their own movie.
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/MenuHarness.h"

#include "swfplayer/as_object.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_game_test {

using namespace swfplayer;
using Log = std::vector<std::string>;

const char* kNatives = R"(movie version=8 width=200 height=200 rate=30
shape id=1 w=40 h=40 fill=ff0000
sprite id=2
place depth=1 id=1
frame
endsprite
place depth=1 id=2 name=panel
actions
Push "panel"
GetVariable
Push "onChangeLanguage"
DefineFunction "" (lang) {
Push "FSCommand:lang"
Push "lang"
GetVariable
GetURL2 0
}
SetMember
DefineFunction "onReceiveCursorState" (i, d) {
Push "FSCommand:cursor"
Push "d"
GetVariable
GetURL2 0
}
DefineFunction "onReceiveKeyState" (a, b, c) {
Push "FSCommand:key"
Push "b"
GetVariable
GetURL2 0
}
Push "r_missing" "x_unknown" 1 "getString"
CallFunction
SetVariable
Push "r_known" "hello" "grp" 2 "getString"
CallFunction
SetVariable
Push 5 1 "playSound"
CallFunction
Pop
Push true 0.5 "horn" 3 "playSound"
CallFunction
Pop
Push "r_refused" "xx" 1 "setLanguage"
CallFunction
SetVariable
Push "r_accepted" "fr" 1 "setLanguage"
CallFunction
SetVariable
Push "r_two" "fr" "fr" 2 "setLanguage"
CallFunction
SetVariable
Push "r_cursor" 7 1 "getCursorState"
CallFunction
TypeOf
SetVariable
Push "r_key" 16 65 2 "getKeyState"
CallFunction
SetVariable
Push 12 "score" 2 "setGameData"
CallFunction
Pop
Push 0 "getGameData"
CallFunction
Pop
Push "r_preload" 0 "preloadGlyphs"
CallFunction
SetVariable
endactions
frame
)";

class MenuGame : public ::testing::Test {
protected:
    // The movie is written on the first call and reused, so two menus in one test load the same
    // file. A failed assertion here ends this helper, not the test that called it.
    void load(MenuHarness& menu) {
        if (Path.empty()) Path = menutest::writeMovie(Folder, "natives", kNatives);
        ASSERT_TRUE(menu.LoadMovie(Path));
    }
    // A root variable as text.
    std::string var(MenuHarness& menu, const char* name) {
        as_value v;
        // The marker tells a variable that was never set from one holding an empty text, as
        // r_missing does.
        if (!menu.GetRootMovie()->get_member(rt_string(name), &v)) return "(none)";
        rt_string scratch;
        return v.convert_to_string(scratch).c_str();
    }

    qxtest::TempDir Folder;
    std::string Path;
};

TEST_F(MenuGame, NativesForwardTheirArgumentsToTheVirtualOperations) {
    MenuHarness menu;
    // These answers decide both branches: "hello" has a text and "x_unknown" has none, "fr" is
    // accepted and "xx" refused.
    menu.strings = {{"hello", "Hi"}};
    menu.languages = {"fr"};
    menu.keyStateAnswer = 7;
    load(menu);
    menu.Step(1);
    // The lines follow the script's order. The number 5 is no sound name, so that call arrives
    // with an empty name and the defaults 1 and false. The script calls setLanguage three times
    // but two calls show up, because the one with two arguments never reaches the virtual
    // operation. getCursorState(7) leaves no line either.
    EXPECT_EQ(menu.TakeLog(), (Log{"getString null x_unknown", "getString grp hello", "playSound  1 false",
                                   "playSound horn 0.5 true", "setLanguage xx", "setLanguage fr", "fscommand lang|fr",
                                   "getKeyState 65 16", "setGameData score 12", "getGameData null undefined"}));
    struct Case {
        const char* variable;
        const char* value;
    };
    // r_cursor holds the result of TypeOf, so "undefined" is the type of what getCursorState gave
    // for index 7. r_two is false although "fr" is an accepted language, because of its second
    // argument.
    const Case cases[] = {{"r_missing", ""},        {"r_known", "Hi"},    {"r_refused", "false"},
                          {"r_accepted", "true"},   {"r_two", "false"},   {"r_cursor", "undefined"},
                          {"r_key", "7"},           {"r_preload", "true"}};
    for (const Case& c : cases) EXPECT_EQ(var(menu, c.variable), c.value) << c.variable;
}

TEST_F(MenuGame, ARefusedLanguageSendsNoChange) {
    MenuHarness menu;
    // No language was given to the harness, so even "fr" is refused and the panel's
    // onChangeLanguage is not called.
    load(menu);
    menu.Step(1);
    EXPECT_TRUE(menutest::linesStarting(menu.TakeLog(), "fscommand lang").empty());
    EXPECT_EQ(var(menu, "r_accepted"), "false");
}

TEST_F(MenuGame, CursorStateIsReportedOnPressAndReleaseOnly) {
    MenuHarness menu;
    load(menu);
    menu.Step(1);
    menu.TakeLog();
    // Three samples with the cursor down and one up give two reports: the moves at x 35 and 40
    // change the position but not the down state.
    menu.Touch(30, 30, true);
    menu.Touch(35, 30, true);
    menu.Touch(40, 30, true);
    menu.Touch(40, 30, false);
    EXPECT_EQ(menutest::linesStarting(menu.TakeLog(), "fscommand cursor"),
              (Log{"fscommand cursor|1", "fscommand cursor|0"}));
    // A disabled controller still reports, since the cursor is stored first.
    menu.Touch(10, 10, true, 2);
    EXPECT_EQ(menutest::linesStarting(menu.TakeLog(), "fscommand cursor"), (Log{"fscommand cursor|1"}));

    menu.Touch(50, 60, true, 0);
    as_object* state = menu.getCursorState(0);
    ASSERT_NE(state, nullptr);
    as_value x, y, down;
    ASSERT_TRUE(state->get_member(rt_string("x"), &x));
    ASSERT_TRUE(state->get_member(rt_string("y"), &y));
    ASSERT_TRUE(state->get_member(rt_string("state"), &down));
    EXPECT_DOUBLE_EQ(x.to_number(), 50);
    EXPECT_DOUBLE_EQ(y.to_number(), 60);
    EXPECT_DOUBLE_EQ(down.to_number(), 1);
    // The same object comes back on each call and is kept up to date, while index 3 does not share
    // it. Indices run from 0 to 3; others give null.
    EXPECT_EQ(menu.getCursorState(0), state);
    EXPECT_NE(menu.getCursorState(3), state);
    EXPECT_EQ(menu.getCursorState(4), nullptr);
    EXPECT_EQ(menu.getCursorState(-1), nullptr);
    menu.Unload();
    EXPECT_EQ(menu.getCursorState(0), nullptr);
}

TEST_F(MenuGame, KeyStateReachesTheRootMovie) {
    MenuHarness menu;
    load(menu);
    menu.Step(1);
    menu.TakeLog();
    // The three values differ so that a mix-up of the fields would show: the movie reports its
    // second parameter, which must be 65.
    menu.SendKeyState(RenderFXGame::KeyState{0, 65, 2});
    EXPECT_EQ(menu.TakeLog(), (Log{"fscommand key|65"}));
}

TEST_F(MenuGame, TwoObjectsEachReachTheirOwnNatives) {
    MenuHarness first, second;
    first.strings = {{"hello", "first"}};
    second.strings = {{"hello", "second"}};
    load(first);
    load(second);
    first.Step(1);
    second.Step(1);
    EXPECT_EQ(var(first, "r_known"), "first");
    EXPECT_EQ(var(second, "r_known"), "second");
    // Two lines each, for "x_unknown" and "hello": neither object saw a call from the other's
    // script.
    EXPECT_EQ(menutest::linesStarting(first.TakeLog(), "getString").size(), 2u);
    EXPECT_EQ(menutest::linesStarting(second.TakeLog(), "getString").size(), 2u);
    // The default answers of the base class.
    RenderFXGame plain;
    EXPECT_FALSE(plain.playSound(RenderFXGame::SoundRequest()));
    EXPECT_EQ(plain.getString(nullptr, "x"), nullptr);
    EXPECT_FALSE(plain.setLanguage("fr"));
    EXPECT_EQ(plain.getKeyState(RenderFXGame::KeyState()), 0);
    EXPECT_EQ(plain.getCursorState(0), nullptr);
    EXPECT_TRUE(plain.MenuQuery());
    // With 0x40 as the default, a menu plays no button labels and sends no focus events until
    // SetFlags clears it.
    EXPECT_EQ(plain.GetFlags(), 0x40);
    EXPECT_TRUE(plain.GetController(0).enabled);
    EXPECT_FALSE(plain.GetController(3).enabled);
}

// The game leaves the menu when the movie sets "score": the object unloads from inside the script.
class LeavingMenu : public MenuHarness {
public:
    // The harness takes in name and value before Unload, since both come from the script whose
    // movie is about to go.
    bool setGameData(const char* name, const as_value& value) override {
        MenuHarness::setGameData(name, value);
        Unload();
        return true;
    }
};

TEST_F(MenuGame, ANativeMayUnloadTheObjectWhoseScriptCalledIt) {
    LeavingMenu menu;
    load(menu);
    menu.Step(1);
    // The script calls getGameData right after setGameData, so a line for it would mean that a
    // native still found the unloaded object.
    EXPECT_FALSE(menu.IsLoaded());
    // The script ran on in its own player; the natives after the unload reached no object.
    EXPECT_EQ(menutest::linesStarting(menu.TakeLog(), "getGameData").size(), 0u);
    // Advancing and touching an object without a movie must do nothing and log nothing.
    menu.Step(2);
    menu.Touch(30, 30, true);
    EXPECT_TRUE(menu.TakeLog().empty());
}

} // namespace menu_game_test
