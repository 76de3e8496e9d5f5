// Controller cursors against event logs: presses and releases on labelled and plain "btn" clips,
// sliding off, the option flags, handled events, disabled controllers and script-made buttons.
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/MenuHarness.h"

#include "swfplayer/sprite_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_cursor_test {

using namespace swfplayer;
using Log = std::vector<std::string>;

// btn_a (20..60, 20..60) animates by "pressed" and "released"; btn_b (100..140, 20..60) has no
// labels; plain (20..60, 100..140) has no "btn" in its name; cursor (150..190, 100..140) follows
// controller 1. Nothing covers (160..200, 150..200).
std::string buttonsMovie() {
    // Both animated states of sprite 2 take two frames, counting from 0: "pressed" is frame 1 and
    // runs into the Stop of frame 2, "released" is frame 3 and runs into the Stop of frame 4. The
    // playing frame before each Stop lets a test see a button in mid-animation. The text ends
    // inside an open actions block, which the lines after it fill and close.
    std::string text = R"(movie version=8 width=200 height=200 rate=30
shape id=1 w=40 h=40 fill=ff0000
sprite id=2
place depth=1 id=1
actions
Stop
endactions
frame
label pressed
frame
actions
Stop
endactions
frame
label released
frame
actions
Stop
endactions
frame
endsprite
sprite id=3
place depth=1 id=1
actions
Stop
endactions
frame
endsprite
place depth=1 id=2 x=20 y=20 name=btn_a
place depth=2 id=3 x=100 y=20 name=btn_b
place depth=3 id=3 x=20 y=100 name=plain
place depth=4 id=3 x=150 y=100 name=cursor
actions
)";
    // A handler reports itself as "fscommand btn_a.onPress|". No roll-over or focus handler is
    // listed, so those events show in the logs without an fscommand line after them.
    const std::vector<std::string> handlers = {"onPress", "onRelease", "onReleaseOutside", "on_clicked", "onDragOut"};
    text += menutest::reportingHandlers("btn_a", handlers);
    text += menutest::reportingHandlers("btn_b", handlers);
    text += "endactions\nframe\n";
    return text;
}

class MenuCursor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Menu.LoadMovie(menutest::writeMovie(Folder, "buttons", buttonsMovie())));
        // The handlers are set by the script of the main timeline's first frame, so the movie is
        // advanced before any cursor input. Emptying the log afterwards leaves each test with its
        // own lines.
        Menu.Step(1);
        Menu.TakeLog();
    }

    // One cursor sample per entry: x, y, down.
    struct Sample {
        float x, y;
        bool down;
    };
    // No Step runs between the samples, so whatever needs the movie to advance, such as a click
    // waiting for an animation, is missing from the returned log. The index picks the controller
    // and shows up as "c0" or "c1" in the event lines.
    Log run(const std::vector<Sample>& samples, int index = 0) {
        for (const Sample& s : samples) Menu.Touch(s.x, s.y, s.down, index);
        return Menu.TakeLog();
    }

    // Declared before Menu and therefore destroyed after it, so the folder with the movie file
    // outlasts the menu that loaded it.
    qxtest::TempDir Folder;
    MenuHarness Menu;
};

TEST_F(MenuCursor, PressAndReleaseOnALabelledButtonClickWhenItsAnimationStops) {
    // Flag 0x40 would keep the labels from playing, so the flags are cleared to get the animations
    // and the focus events.
    Menu.SetFlags(0);
    EXPECT_EQ(run({{40, 40, false}}), (Log{"focus_in btn_a c0", "roll_over btn_a c0"}));
    EXPECT_EQ(run({{40, 40, true}}), (Log{"press btn_a c0", "fscommand btn_a.onPress|"}));
    character* a = Menu.FindCharacter("btn_a");
    // Frame 1 is the "pressed" label, and play state 0 means the clip is still running towards its
    // Stop.
    EXPECT_EQ(a->get_current_frame(), 1);
    EXPECT_EQ(a->get_play_state(), 0);
    EXPECT_EQ(Menu.GetController(0).pressed.get_ptr(), a);

    EXPECT_EQ(run({{40, 40, false}}), (Log{"release btn_a c0", "fscommand btn_a.onRelease|"}));
    // The release jumps to "released" (frame 3) although "pressed" never reached its Stop. The
    // button moves from the controller's pressed to its clicked, where it waits for the animation
    // to end.
    EXPECT_EQ(a->get_current_frame(), 3);
    EXPECT_EQ(Menu.GetController(0).clicked.get_ptr(), a);
    EXPECT_EQ(Menu.GetController(0).pressed.get_ptr(), nullptr);

    // One step takes the clip from frame 3 to frame 4, whose Stop sets play state 1. That ends the
    // wait: the click is sent and clicked is emptied.
    Menu.Step(1);
    EXPECT_EQ(a->get_play_state(), 1);
    EXPECT_EQ(Menu.TakeLog(), (Log{"clicked btn_a c0", "fscommand btn_a.on_clicked|"}));
    EXPECT_EQ(Menu.GetController(0).clicked.get_ptr(), nullptr);
    // A further step shows that the click is sent once and not again for as long as the clip
    // stands still.
    Menu.Step(1);
    EXPECT_TRUE(Menu.TakeLog().empty());
}

TEST_F(MenuCursor, CursorScriptsAgainstTheirEventLogs) {
    struct Case {
        const char* what;
        int flags;
        std::vector<Sample> samples;
        Log expected;
        bool focusAfter;
    };
    // The point (120, 40) lies on btn_b, (40, 40) on btn_a and (180, 180) on nothing. The second
    // and third cases feed the same samples and part at the lift: with flags 0 it gives
    // release_outside and focus_out, with 0x01 it gives release and clicked, and the focus stays.
    const Case cases[] = {
        {"a button without labels clicks at once",
         0,
         {{120, 40, false}, {120, 40, true}, {120, 40, false}},
         {"focus_in btn_b c0", "roll_over btn_b c0", "press btn_b c0", "fscommand btn_b.onPress|", "release btn_b c0",
          "fscommand btn_b.onRelease|", "clicked btn_b c0", "fscommand btn_b.on_clicked|"},
         true},
        {"sliding off and lifting releases outside and clears the focus",
         0,
         {{120, 40, false}, {120, 40, true}, {180, 180, true}, {180, 180, false}},
         {"focus_in btn_b c0", "roll_over btn_b c0", "press btn_b c0", "fscommand btn_b.onPress|", "drag_out btn_b c0",
          "fscommand btn_b.onDragOut|", "moved btn_b c0", "release_outside btn_b c0",
          "fscommand btn_b.onReleaseOutside|", "focus_out btn_b c0"},
         false},
        {"with flag 0x01 lifting outside still releases and clicks",
         0x01,
         {{120, 40, false}, {120, 40, true}, {180, 180, true}, {180, 180, false}},
         {"focus_in btn_b c0", "roll_over btn_b c0", "press btn_b c0", "fscommand btn_b.onPress|", "drag_out btn_b c0",
          "fscommand btn_b.onDragOut|", "moved btn_b c0", "release btn_b c0", "fscommand btn_b.onRelease|",
          "clicked btn_b c0", "fscommand btn_b.on_clicked|"},
         true},
        {"flag 0x40 touches no label, sends no focus events and clicks at once",
         0x40,
         {{40, 40, false}, {40, 40, true}, {40, 40, false}},
         {"roll_over btn_a c0", "press btn_a c0", "fscommand btn_a.onPress|", "release btn_a c0",
          "fscommand btn_a.onRelease|", "clicked btn_a c0", "fscommand btn_a.on_clicked|"},
         true},
        {"pressing on nothing drops the focus",
         0,
         {{40, 40, false}, {180, 180, true}},
         {"focus_in btn_a c0", "roll_over btn_a c0", "focus_out btn_a c0", "roll_out btn_a c0"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again for each case keeps the focus, hover and clip frames of one case out of
        // the next.
        ASSERT_TRUE(Menu.LoadMovie(Folder.file("buttons.swf")));
        Menu.Step(1);
        Menu.TakeLog();
        Menu.SetFlags(c.flags);
        EXPECT_EQ(run(c.samples), c.expected);
        EXPECT_EQ(Menu.GetController(0).focus != nullptr, c.focusAfter);
        // Holds in each case for its own reason: btn_a is not touched, or 0x40 keeps its labels
        // from playing, or the press lands beside it.
        EXPECT_EQ(Menu.FindCharacter("btn_a")->get_current_frame(), 0);
    }
}

TEST_F(MenuCursor, AHandledEventStopsOnlyItsScriptHandler) {
    Menu.SetFlags(0x40);
    // A handled press is still logged as an event, but btn_b.onPress does not run. The release and
    // the click that follow are not affected.
    Menu.handledTypes = {RenderFXEvent::PRESS};
    EXPECT_EQ(run({{120, 40, false}, {120, 40, true}, {120, 40, false}}),
              (Log{"roll_over btn_b c0", "press btn_b c0", "release btn_b c0", "fscommand btn_b.onRelease|",
                   "clicked btn_b c0", "fscommand btn_b.on_clicked|"}));
    // A refused release sends neither the release nor the click.
    Menu.handledTypes.clear();
    // Unlike a handled event, a refused one leaves no line in the log at all. The cursor is still
    // over btn_b from the samples above, so no new roll_over comes before the press.
    Menu.refusedTypes = {RenderFXEvent::RELEASE};
    EXPECT_EQ(run({{120, 40, true}, {120, 40, false}}), (Log{"press btn_b c0", "fscommand btn_b.onPress|"}));
    // The refused release still lets go of the button, so the controller does not stay stuck in a
    // press.
    EXPECT_EQ(Menu.GetController(0).pressed.get_ptr(), nullptr);
}

TEST_F(MenuCursor, ADisabledControllersCursorClipStillFollows) {
    RenderFX::Controller& c = Menu.GetController(1);
    EXPECT_FALSE(c.enabled);
    c.cursorClip = Menu.FindCharacter("cursor");
    ASSERT_NE(c.cursorClip, nullptr);
    // The samples cross btn_a and press on it, yet a disabled controller sends nothing.
    EXPECT_TRUE(run({{40, 40, false}, {40, 40, true}, {40, 40, false}}, 1).empty());
    Menu.Touch(70, 80, true, 1, 0.5f);
    const matrix& m = c.cursorClip->get_matrix();
    // The matrix holds twips, 20 to a pixel: 70 * 20 = 1400 and 80 * 20 = 1600. The rotation
    // arrives as it was given to Touch.
    EXPECT_FLOAT_EQ(m.m_[0][2], 1400.0f);
    EXPECT_FLOAT_EQ(m.m_[1][2], 1600.0f);
    EXPECT_NEAR(m.get_rotation(), 0.5f, 1e-4);
    EXPECT_EQ(c.focus, nullptr);
    // The cursor itself is stored even while the controller is disabled; what is left out is the
    // focus and the events.
    EXPECT_EQ(c.cursor.down, 1);
    // Lifts the cursor before the controller is enabled, so that the press below is a change from
    // up to down.
    Menu.Touch(70, 80, false, 1);
    // Enabled, the same controller reaches the buttons.
    Menu.SetControllerEnabled(1, true);
    EXPECT_EQ(run({{40, 40, false}, {40, 40, true}}, 1), (Log{"roll_over btn_a c1", "press btn_a c1", "fscommand btn_a.onPress|"}));
}

TEST_F(MenuCursor, AClipWithoutBtnInItsNameReactsOnlyOnceAScriptGaveItAHandler) {
    character* plain = Menu.FindCharacter("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(Menu.IsActive(plain));
    EXPECT_TRUE(run({{40, 120, false}, {40, 120, true}, {40, 120, false}}).empty());

    as_value handler;
    // The function is borrowed from btn_a and has that name built into its report. This is why
    // plain's release logs "btn_a.onRelease", while its press and click, which got no handler, log
    // the bare event.
    ASSERT_TRUE(Menu.FindCharacter("btn_a")->get_member(rt_string("onRelease"), &handler));
    plain->set_member(rt_string("onRelease"), handler);
    EXPECT_TRUE(Menu.IsActive(plain));
    // x is 41 where the samples above ended at 40, so the first sample is a real move over the
    // clip.
    EXPECT_EQ(run({{41, 120, false}, {41, 120, true}, {41, 120, false}}),
              (Log{"roll_over plain c0", "press plain c0", "release plain c0", "fscommand btn_a.onRelease|",
                   "clicked plain c0"}));
}

TEST_F(MenuCursor, FocusOnPressWithFollowingDragMovesTheFocusWhileHeld) {
    // Neither flag is 0x40, so focus events are still sent, but hovering alone no longer sets a
    // focus.
    Menu.SetFlags(0x80 | 0x10);
    EXPECT_TRUE(run({{40, 40, false}}).empty());
    EXPECT_EQ(Menu.GetController(0).focus, nullptr);
    // The focus changes on the press: the hover character rolls out and over again.
    EXPECT_EQ(run({{40, 40, true}}), (Log{"focus_in btn_a c0", "roll_out btn_a c0", "roll_over btn_a c0",
                                          "press btn_a c0", "fscommand btn_a.onPress|"}));
    // Held and moved onto btn_b: the focus follows it.
    run({{120, 40, true}});
    EXPECT_EQ(Menu.GetController(0).focus.get_ptr(), Menu.FindCharacter("btn_b"));
}

// The game's listener unloads the menu (or loads the next one) from inside an event, as a menu
// that changes screens on a click does.
class UnloadingMenu : public MenuHarness {
public:
    // The harness handles the event before the movie goes. Unload or LoadMovie then runs while the
    // Touch or Step that sent the event is still on the stack, so that code must cope with its
    // movie being gone when this returns. With next set, the new movie can send the same event and
    // be replaced in turn.
    void OnEvent(RenderFXEvent& event) override {
        MenuHarness::OnEvent(event);
        if (event.type != unloadOn) return;
        if (next.empty())
            Unload();
        else
            LoadMovie(next);
    }
    // -1 matches no event type and so switches the unloading off.
    int unloadOn = -1;
    std::string next;
};

TEST_F(MenuCursor, AListenerMayUnloadOrReplaceTheMovieInsideAnEvent) {
    // The events one full click sends, in their order. With both flag values and both reactions
    // this makes (5 + 4) * 2 = 18 runs, each with a menu of its own.
    const int types[] = {RenderFXEvent::FOCUS_IN, RenderFXEvent::ROLL_OVER, RenderFXEvent::PRESS,
                         RenderFXEvent::RELEASE, RenderFXEvent::CLICKED};
    for (int flags : {0, 0x40}) {
        for (int type : types) {
            if (flags == 0x40 && type == RenderFXEvent::FOCUS_IN) continue; // not sent with 0x40
            for (bool replace : {false, true}) {
                SCOPED_TRACE(std::to_string(flags) + " " + MenuHarness::EventName(type) + (replace ? " load" : " unload"));
                UnloadingMenu menu;
                ASSERT_TRUE(menu.LoadMovie(Folder.file("buttons.swf")));
                menu.SetFlags(flags);
                menu.unloadOn = type;
                if (replace) menu.next = Folder.file("buttons.swf");
                for (const Sample& s : {Sample{40, 40, false}, Sample{40, 40, true}, Sample{40, 40, false}}) {
                    menu.Touch(s.x, s.y, s.down);
                    // With flags 0 the click waits for the "released" animation to stop, so
                    // without this step a CLICKED run would never reach its unload.
                    menu.Step(1);
                }
                menu.Step(3);
                EXPECT_EQ(menu.IsLoaded(), replace);
                if (replace) {
                    // The new movie starts with clean controllers and takes presses.
                    menu.TakeLog();
                    // Disarmed first, or a ROLL_OVER or PRESS run would replace the movie again
                    // during the check. Filtering for the press line lets one check serve both
                    // flag values, whose focus lines differ.
                    menu.unloadOn = -1;
                    menu.Touch(120, 40, false);
                    menu.Touch(120, 40, true);
                    EXPECT_FALSE(menutest::linesStarting(menu.TakeLog(), "press btn_b").empty());
                }
            }
        }
    }
}

} // namespace menu_cursor_test
