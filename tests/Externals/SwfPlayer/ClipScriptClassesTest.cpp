// The clip methods and script classes seen from the player's side: what the drawing methods leave
// in the clip's canvas, dragging and the frame rate, clips made by the MovieClip constructor and by
// attachMovie, a movie loaded into a clip, frame scripts added by script, a Color or Transform whose
// clip was collected, and the Key object's listener list.
#include "swfplayer/as_color.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_geom.h"
#include "swfplayer/as_key.h"
#include "swfplayer/as_native.h"
#include "swfplayer/canvas.h"
#include "swfplayer/global_object.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include "PlayTestSupport.h"
#include "SwfTestSupport.h"

#include "swf/SwfDescription.h"
#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace clip_script_classes_test {

using namespace swfplayer;

// Points at the running test's m_log, and is null between tests so that capture drops messages
// then.
std::string* g_log = nullptr;
// Keeps errors only; ordinary log output is ignored, so a test that expects an empty log may still
// trace.
void capture(bool is_error, const char* text) {
    if (g_log && is_error) *g_log += text;
}

// The one movie file the opener serves, by its path.
std::string g_served_path;
// The bytes served for g_served_path. They have to be set before the player asks for the file.
std::vector<std::uint8_t> g_served_movie;
// Any path but the served one gives null, which stands for a file that can't be opened.
rt_file* open_served_movie(const char* path) {
    return path && g_served_path == path ? swftest::makeMemoryFile(g_served_movie) : nullptr;
}

// Two clips "a" and "b" of a one-frame sprite exported as "sym", under a root at 30 frames per
// second; scripts run in the root clip's environment.
class ClipScriptClasses : public testing::Test {
protected:
    // Each test gets a freshly played movie. The log callback is installed before the description
    // is parsed and played, so errors from starting the movie are in m_log too.
    void SetUp() override {
        if (!get_registered_native(BUILTIN_SPRITE_METHOD, rt_string("play"), nullptr)) register_builtin_methods();
        g_log = &m_log;
        m_old_log = get_log_callback();
        set_log_callback(capture);
        qxtools::swf::MovieDescription d;
        std::string error;
        ASSERT_TRUE(qxtools::swf::parseMovieDescription("movie version=8 width=100 height=100 rate=30\n"
                                                        "shape id=2 w=10 h=10 fill=ff0000\n"
                                                        "sprite id=1 frames=1\nplace depth=1 id=2\nframe\nendsprite\n"
                                                        "export 1=sym\n"
                                                        "place depth=1 id=1 name=a\nplace depth=2 id=1 name=b x=30\n"
                                                        "frame\n",
                                                        "", &d, &error))
            << error;
        m_movie = std::make_unique<playtest::PlayedMovie>(d.movie);
        // The player has to know the root before scripts run, as the tests reach it through names
        // such as _root and _global.
        player()->set_root(root());
        env = m_movie->clip()->get_environment();
    }
    // Undone in reverse: the environment pointer belongs to the root clip and the player's root to
    // the movie, so both are cleared before the movie is destroyed. The previous log callback
    // comes back last, so errors during destruction still go to m_log.
    void TearDown() override {
        env = nullptr;
        player()->set_root(nullptr);
        m_movie.reset();
        set_log_callback(m_old_log);
        g_log = nullptr;
    }

    // Assembles and runs the text; the value it leaves on top of the stack (undefined if none).
    as_value eval(const std::string& text) { return playtest::evalActions(env, text); }
    // "clip.method(args)" with the arguments already written as a Push line (last argument first).
    as_value call(const std::string& clip, const std::string& method, const std::string& push_args, int nargs) {
        // For example, call("b", "moveTo", "2 1", 2) gives "Push 2 1", then "Push 2" with the
        // clip's name, and so runs b.moveTo(1, 2). The arguments are pasted in as text, so they
        // may hold further lines, such as a GetVariable followed by another Push.
        std::string text = push_args.empty() ? "" : "Push " + push_args + "\n";
        text += "Push " + std::to_string(nargs) + " \"" + clip + "\"\nGetVariable\nPush \"" + method +
                "\"\nCallMethod\n";
        return eval(text);
    }
    sprite_instance* clip(const char* name) { return m_movie->child(name); }
    // Null when the clip or its canvas is missing. get_drawing_canvas is asked only after
    // get_canvas has found one.
    canvas* canvas_of(const char* name) {
        character* ch = clip(name) ? clip(name)->get_canvas() : nullptr;
        return ch ? get_drawing_canvas(clip(name)) : nullptr;
    }
    // Hands over the collected errors and empties the log, so the next check sees only what was
    // logged since.
    std::string take_log() {
        std::string s;
        s.swap(m_log);
        return s;
    }

    swfplayer::player* player() const { return m_movie->player(); }
    swfplayer::root* root() const { return m_movie->root(); }

    // Owns the player, the root and the clips that the other members and the tests point into.
    std::unique_ptr<playtest::PlayedMovie> m_movie;
    as_environment* env = nullptr;
    std::string m_log;
    log_callback m_old_log = nullptr;
};

// Runs beginFill and lineStyle with missing, ordinary and out-of-range arguments and reads the
// newest style back from the canvas.
TEST_F(ClipScriptClasses, FillAndLineStylesClampTheirAlphaAndWidth) {
    struct fill_case {
        const char* push;
        int nargs;
        rgba expected;
    };
    // Pushed as alpha, then colour. Alpha is a percentage clamped to 0..100 and scaled to 255 with
    // the fraction dropped: 150 gives 255, -5 gives 0, and 50 gives 127.5, stored as 127. Without
    // arguments the fill is opaque black.
    const fill_case fills[] = {
        {"", 0, rgba(0, 0, 0, 255)},
        {"1193046", 1, rgba(0x12, 0x34, 0x56, 255)},
        {"150 16711680", 2, rgba(255, 0, 0, 255)},
        {"50 16711680", 2, rgba(255, 0, 0, 127)},
        {"-5 65280", 2, rgba(0, 255, 0, 0)},
    };
    for (const fill_case& f : fills) {
        call("a", "beginFill", f.push, f.nargs);
        canvas* c = canvas_of("a");
        ASSERT_NE(c, nullptr);
        // The current style is a one-based index in which 0 means no style, hence the check before
        // the subtraction.
        ASSERT_GT(c->m_current_fill, 0);
        EXPECT_EQ(c->get_fill_styles()[c->m_current_fill - 1].m_color, f.expected) << f.push;
    }

    struct line_case {
        const char* push;
        int nargs;
        int width;
        rgba color;
    };
    // Pushed as alpha, colour, width. The width is clamped to 0..255 pixels and stored in twips,
    // 20 to the pixel: 300 becomes 255 * 20 = 5100, -2 becomes 0, and 1.5 becomes 30. In the
    // second row 3 is the colour, which is why blue is 3.
    const line_case lines[] = {
        {"300", 1, 5100, rgba(0, 0, 0, 255)},
        {"3 -2", 2, 0, rgba(0, 0, 3, 255)},
        {"50 255 3", 3, 60, rgba(0, 0, 255, 127)},
        {"250 255 1.5", 3, 30, rgba(0, 0, 255, 255)},
    };
    for (const line_case& l : lines) {
        call("a", "lineStyle", l.push, l.nargs);
        canvas* c = canvas_of("a");
        ASSERT_GT(c->m_current_line, 0) << l.push;
        const stroke_style& s = c->get_line_styles()[c->m_current_line - 1];
        EXPECT_EQ(s.m_width, l.width) << l.push;
        EXPECT_EQ(s.m_color, l.color) << l.push;
    }
    // lineStyle without arguments turns the line off: the index goes back to 0.
    call("a", "lineStyle", "", 0);
    EXPECT_EQ(canvas_of("a")->m_current_line, 0);
}

TEST_F(ClipScriptClasses, PenMovesAreInTwipsAndClearDropsTheCanvas) {
    // Clearing a clip that has never drawn must not create a canvas for it.
    call("b", "clear", "", 0);
    EXPECT_EQ(clip("b")->get_canvas(), nullptr);
    call("b", "moveTo", "2 1", 2);
    call("b", "lineTo", "4 3", 2);
    canvas* c = canvas_of("b");
    ASSERT_NE(c, nullptr);
    // lineTo(3, 4) ends at 3 * 20 = 60 and 4 * 20 = 80 twips.
    EXPECT_FLOAT_EQ(c->m_current_x, 60.0f);
    EXPECT_FLOAT_EQ(c->m_current_y, 80.0f);
    // curveTo(4, 5, 6, 7) takes the control point first; the pen ends on the anchor (6, 7), which
    // is 120 and 140 twips.
    call("b", "curveTo", "7 6 5 4", 4);
    EXPECT_FLOAT_EQ(c->m_current_x, 120.0f);
    EXPECT_FLOAT_EQ(c->m_current_y, 140.0f);
    // Too few arguments leave the pen where it is.
    call("b", "lineTo", "9", 1);
    EXPECT_FLOAT_EQ(c->m_current_x, 120.0f);
    // The canvas is itself an entry in the clip's display list, so clear takes exactly one child
    // away.
    const int children = clip("b")->get_display_list().size();
    call("b", "clear", "", 0);
    EXPECT_EQ(clip("b")->get_canvas(), nullptr);
    EXPECT_EQ(clip("b")->get_display_list().size(), children - 1);
    // The next drawing method makes a new canvas.
    call("b", "moveTo", "0 0", 2);
    EXPECT_NE(canvas_of("b"), nullptr);
}

TEST_F(ClipScriptClasses, DragBoundsAndTheFrameRateReachTheRoot) {
    // Reads as startDrag(true, 10, 20, 30, 40): lock to centre, then left, top, right and bottom.
    call("b", "startDrag", "40 30 20 10 true", 5);
    const drag_state& drag = root()->get_drag_state();
    EXPECT_EQ(drag.m_character.get_ptr(), clip("b"));
    EXPECT_TRUE(drag.m_lock_center);
    EXPECT_TRUE(drag.m_bound);
    EXPECT_FLOAT_EQ(drag.m_bound_x0, 10);
    EXPECT_FLOAT_EQ(drag.m_bound_y0, 20);
    EXPECT_FLOAT_EQ(drag.m_bound_x1, 30);
    EXPECT_FLOAT_EQ(drag.m_bound_y1, 40);
    // Another clip's stopDrag leaves the drag alone.
    call("a", "stopDrag", "", 0);
    EXPECT_EQ(root()->get_drag_state().m_character.get_ptr(), clip("b"));
    call("b", "stopDrag", "", 0);
    EXPECT_EQ(root()->get_drag_state().m_character.get_ptr(), nullptr);

    // A second argument is enough to switch the bounds on. The sides that were not passed get wide
    // limits, here -199980 for the top and 199980 for the right.
    call("a", "startDrag", "false 5", 2);
    EXPECT_TRUE(root()->get_drag_state().m_bound);
    EXPECT_FLOAT_EQ(root()->get_drag_state().m_bound_y0, -199980);
    EXPECT_FLOAT_EQ(root()->get_drag_state().m_bound_x1, 199980);
    // A new startDrag replaces the whole state, so the bounds and the lock of the previous drag
    // don't carry over.
    call("a", "startDrag", "", 0);
    EXPECT_FALSE(root()->get_drag_state().m_bound);
    EXPECT_FALSE(root()->get_drag_state().m_lock_center);

    call("a", "setFPS", "12", 1);
    EXPECT_FLOAT_EQ(root()->get_frame_time(), 1.0f / 12);
    // Neither a rate of 500 nor a call with two arguments is accepted, so the frame time stays at
    // the 1/12 second set before.
    call("a", "setFPS", "500", 1);
    call("a", "setFPS", "20 20", 2);
    EXPECT_FLOAT_EQ(root()->get_frame_time(), 1.0f / 12);
}

TEST_F(ClipScriptClasses, ConstructedAndAttachedClips) {
    // new MovieClip(): under the root clip without a place in its display list; clips answer
    // instanceof MovieClip.
    as_value made = eval("Push 0 \"MovieClip\"\nNewObject");
    // The result has to be a sprite before the cast below.
    as_object* obj = made.to_object();
    ASSERT_TRUE(obj && obj->is(AS_SPRITE));
    auto* fresh = static_cast<sprite_instance*>(obj);
    EXPECT_EQ(fresh->get_parent(), m_movie->clip());
    EXPECT_EQ(fresh->get_id(), 0);
    // Still only "a" and "b": the new clip knows its parent, but the parent doesn't list it.
    EXPECT_EQ(m_movie->clip()->get_display_list().size(), 2);
    EXPECT_TRUE(eval("Push \"a\"\nGetVariable\nPush \"MovieClip\"\nGetVariable\nInstanceOf").to_bool());

    // attachMovie: the exported symbol at the script depth with the init object's members.
    as_value attached = eval("Push \"k\" 7 1\nInitObject\nPush 3 \"c\" \"sym\" 4 \"_root\"\nGetVariable\n"
                             "Push \"attachMovie\"\nCallMethod");
    sprite_instance* c = clip("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(attached.to_object(), c);
    // Script depths are stored with 16384 added, so depth 3 becomes 16387. The text field further
    // down, made at depth 6, gets 16390 the same way.
    EXPECT_EQ(c->get_depth(), 16387);
    EXPECT_EQ(eval("Push \"c\"\nGetVariable\nPush \"k\"\nGetMember").to_number(), 7);
    // The two failures differ: an unknown symbol gives null and logs no error, while a wrong
    // argument count gives undefined and the message checked below.
    EXPECT_TRUE(call("_root", "attachMovie", "4 \"x\" \"nosuch\"", 3).is_null());
    EXPECT_EQ(clip("x"), nullptr);
    EXPECT_TRUE(call("_root", "attachMovie", "\"x\" \"sym\"", 2).is_undefined());
    EXPECT_EQ(take_log(), "attachMovie needs 3 or 4 args\n");

    // duplicateMovieClip with an init object; createTextField with the wrong count.
    eval("Push \"k\" 9 1\nInitObject\nPush 5 \"d\" 3 \"a\"\nGetVariable\nPush \"duplicateMovieClip\"\nCallMethod");
    ASSERT_NE(clip("d"), nullptr);
    EXPECT_EQ(eval("Push \"d\"\nGetVariable\nPush \"k\"\nGetMember").to_number(), 9);
    EXPECT_TRUE(call("_root", "createTextField", "1 \"t\"", 2).is_null());
    EXPECT_EQ(take_log(), "createTextField: the number of arguments must be 6\n");
    // Reads as createTextField("t", 6, 10, 20, 30, 40).
    as_value field = call("_root", "createTextField", "40 30 20 10 6 \"t\"", 6);
    ASSERT_TRUE(field.to_object() && field.to_object()->is(AS_EDIT_TEXT));
    EXPECT_EQ(static_cast<character*>(field.to_object())->get_depth(), 16390);

    // unloadMovie takes the clip out of its parent.
    call("d", "unloadMovie", "", 0);
    EXPECT_EQ(clip("d"), nullptr);
}

// Serves a small movie from memory and loads it into "a", after two loads that have to leave the
// clip as it was.
TEST_F(ClipScriptClasses, LoadMovieReplacesTheClipWithTheLoadedMovie) {
    qxtools::swf::Movie next;
    // Three frames tell the loaded movie apart from the one-frame sprite it replaces.
    for (int i = 0; i < 3; i++) next.showFrame();
    next.end();
    g_served_movie = next.build(false);
    g_served_path = "menus/next.swf";
    register_file_opener_callback(open_served_movie);
    // The script asks for "next.swf"; with this directory in front the opener receives
    // "menus/next.swf", the path it serves.
    player()->set_working_directory("menus/");

    // With no argument or with a file that can't be opened the old clip stays: one frame, and 0
    // bytes since it was not loaded from a file.
    call("a", "loadMovie", "", 0);
    call("a", "loadMovie", "\"missing.swf\"", 1);
    ASSERT_NE(clip("a"), nullptr);
    EXPECT_EQ(clip("a")->get_frame_count(), 1);
    EXPECT_EQ(call("a", "getBytesTotal", "", 0).to_number(), 0);

    call("a", "loadMovie", "\"next.swf\"", 1);
    // Looked up again by name, because the clip found before the load has been replaced. The new
    // one takes over the name "a" and depth 1.
    sprite_instance* loaded = clip("a");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_depth(), 1);
    EXPECT_EQ(loaded->get_frame_count(), 3);
    EXPECT_EQ(call("a", "getBytesTotal", "", 0).to_number(), static_cast<double>(g_served_movie.size()));
    EXPECT_EQ(call("a", "getBytesLoaded", "", 0).to_number(), static_cast<double>(g_served_movie.size()));
    // The fixture doesn't know about the opener, so the test that installed it takes it back.
    register_file_opener_callback(nullptr);
}

TEST_F(ClipScriptClasses, FrameScriptsAddedByScriptRunWhenTheirFrameIsReached) {
    // Sets a.n to 0 and defines count, which adds 1 to n on whatever object it is called with as
    // this. A call with another this would leave a.n unchanged.
    eval("Push \"a\"\nGetVariable\nPush \"n\" 0\nSetMember\n"
         "DefineFunction \"count\" () {\n  Push \"this\"\n  GetVariable\n  Push \"n\" \"this\"\n  GetVariable\n"
         "  Push \"n\"\n  GetMember\n  Increment\n  SetMember\n}\n");
    // Frames outside the timeline and a wrong count change nothing.
    call("a", "addFrameScript", "\"count\"\nGetVariable\nPush 1", 2);
    call("a", "addFrameScript", "0", 1);
    root()->advance(root()->get_frame_time());
    EXPECT_EQ(eval("Push \"a\"\nGetVariable\nPush \"n\"\nGetMember").to_number(), 0);
    // The current frame's script runs on the next advance, with the clip as this, once.
    call("a", "addFrameScript", "\"count\"\nGetVariable\nPush 0", 2);
    // Two advances and a count of 1: the script is not repeated while the clip stays on the frame.
    root()->advance(root()->get_frame_time());
    root()->advance(root()->get_frame_time());
    EXPECT_EQ(eval("Push \"a\"\nGetVariable\nPush \"n\"\nGetMember").to_number(), 1);
    EXPECT_EQ(take_log(), "");
}

TEST_F(ClipScriptClasses, ColorAndTransformOfACollectedClipDoNothing) {
    // The clip returned by createEmptyMovieClip stays on the stack and becomes the argument of new
    // Color. The second half stores new flash.geom.Transform(c) in "tr".
    eval("Push \"col\" 0 \"c\" 2 \"_root\"\nGetVariable\nPush \"createEmptyMovieClip\"\nCallMethod\n"
         "Push 1 \"Color\"\nNewObject\nSetVariable\n"
         "Push \"tr\" \"c\"\nGetVariable\nPush 1 \"flash\"\nGetVariable\nPush \"geom\"\nGetMember\n"
         "Push \"Transform\"\nNewMethod\nSetVariable");
    // While the clip lives and has no tint, the colour reads as 0xFFFFFF.
    EXPECT_EQ(eval("Push 0 \"col\"\nGetVariable\nPush \"getRGB\"\nCallMethod").to_number(), 16777215);
    call("c", "removeMovieClip", "", 0);
    // A collection as the root runs it.
    player()->advance_mark();
    m_movie->clip()->mark_reachable();
    player()->collect_garbage();
    ASSERT_EQ(clip("c"), nullptr);
    EXPECT_TRUE(eval("Push 0 \"col\"\nGetVariable\nPush \"getRGB\"\nCallMethod").is_undefined());
    EXPECT_TRUE(eval("Push 0 \"col\"\nGetVariable\nPush \"getTransform\"\nCallMethod").is_undefined());
    // The Transform keeps its members and ignores writes.
    as_value before = eval("Push \"tr\"\nGetVariable\nPush \"matrix\"\nGetMember");
    eval("Push \"tr\"\nGetVariable\nPush \"matrix\" 0 \"flash\"\nGetVariable\nPush \"geom\"\nGetMember\n"
         "Push \"Matrix\"\nNewMethod\nSetMember");
    as_value after = eval("Push \"tr\"\nGetVariable\nPush \"matrix\"\nGetMember");
    EXPECT_TRUE(before.to_object() && before.to_object() == after.to_object());
    EXPECT_TRUE(eval("Push \"tr\"\nGetVariable\nPush \"concatenatedColorTransform\"\nGetMember").is_object());
}

// Compares size, which counts live listeners, with slot_count, which also counts entries left
// empty by a removal.
TEST_F(ClipScriptClasses, KeyListenersAreKeptOnceAndRemovedToDeadEntries) {
    as_object* key = eval("Push \"Key\"\nGetVariable").to_object();
    ASSERT_TRUE(key && key->is(AS_KEY));
    listener& listeners = static_cast<as_key*>(key)->get_listeners();
    // Adds the first object twice and removes the second, which was never added; the list must end
    // with one entry. The variable "keep" holds the first object so that later scripts can pass
    // the same one.
    eval("Push 0\nInitObject\nStoreRegister 1\nPop\nPush 0\nInitObject\nStoreRegister 2\nPop\n"
         "Push r:1 1 \"Key\"\nGetVariable\nPush \"addListener\"\nCallMethod\nPop\n"
         "Push r:1 1 \"Key\"\nGetVariable\nPush \"addListener\"\nCallMethod\nPop\n"
         "Push r:2 1 \"Key\"\nGetVariable\nPush \"removeListener\"\nCallMethod\nPop\n"
         "Push \"keep\" r:1\nSetVariable");
    EXPECT_EQ(listeners.size(), 1);
    EXPECT_EQ(listeners.slot_count(), 1);
    eval("Push \"keep\"\nGetVariable\nPush 1 \"Key\"\nGetVariable\nPush \"removeListener\"\nCallMethod");
    EXPECT_EQ(listeners.size(), 0);
    // The removed entry is emptied and not erased, so its slot is still there.
    EXPECT_EQ(listeners.slot_count(), 1);
    // The method copied to another object does nothing there.
    eval("Push \"keep\"\nGetVariable\nPush 1 \"f\" \"Key\"\nGetVariable\nPush \"addListener\"\nGetMember\n"
         "Push 1\nInitObject\nPush \"f\"\nCallMethod");
    EXPECT_EQ(listeners.size(), 0);
    EXPECT_EQ(take_log(), "");
}

TEST_F(ClipScriptClasses, KeyInputFromTheGameReachesTheStateAndTheListeners) {
    // A listener counting its calls in _root.downs and _root.ups.
    eval("Push \"onKeyDown\"\nDefineFunction \"\" () {\nPush \"downs\" \"downs\"\nGetVariable\nIncrement\n"
         "SetVariable\n}\nPush \"onKeyUp\"\nDefineFunction \"\" () {\nPush \"ups\" \"ups\"\nGetVariable\n"
         "Increment\nSetVariable\n}\nPush 2\nInitObject\nStoreRegister 1\nPush \"keep\"\nStackSwap\nSetVariable\n"
         "Push \"downs\" 0\nSetVariable\nPush \"ups\" 0\nSetVariable\n"
         "Push r:1 1 \"Key\"\nGetVariable\nPush \"addListener\"\nCallMethod");
    auto is_down = [&](int code) {
        return call("Key", "isDown", std::to_string(code), 1).to_bool();
    };
    notify_key_event(player(), 37, true);
    EXPECT_TRUE(is_down(37));
    EXPECT_FALSE(is_down(38));
    EXPECT_EQ(call("Key", "getCode", "", 0).to_number(), 37);
    // Code 37 read as a character is '%'.
    EXPECT_STREQ(call("Key", "getAscii", "", 0).to_string(), "%");
    notify_key_event(player(), 37, false);
    EXPECT_FALSE(is_down(37));
    // Releasing a key clears its down state, but the last code is kept.
    EXPECT_EQ(call("Key", "getCode", "", 0).to_number(), 37);
    // Codes beyond the state are ignored.
    notify_key_event(player(), 223, true);
    notify_key_event(player(), -4, true);
    EXPECT_FALSE(is_down(223));
    EXPECT_EQ(call("Key", "getCode", "", 0).to_number(), 37);
    EXPECT_EQ(eval("Push \"downs\"\nGetVariable").to_number(), 1);
    EXPECT_EQ(eval("Push \"ups\"\nGetVariable").to_number(), 1);
    // A script that replaced the global Key hears nothing.
    eval("Push \"_global\"\nGetVariable\nPush \"Key\" 5\nSetMember");
    notify_key_event(player(), 40, true);
    EXPECT_EQ(eval("Push \"downs\"\nGetVariable").to_number(), 1);
    EXPECT_EQ(take_log(), "");
}

} // namespace clip_script_classes_test
