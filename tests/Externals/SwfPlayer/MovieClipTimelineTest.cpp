// Movie clips playing their timelines: frame advance and looping, gotos both ways, the goto loop
// limit, frame actions by label and number, init actions, clip events and the load event.
#include "AsObjectTestSupport.h"
#include "PlayTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/display_dump.h"
#include "swfplayer/event_id.h"

#include "swf/SwfTimelines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace movie_clip_timeline_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using playtest::PlayedMovie;

namespace {

// Six frames whose placements depend on their order: each frame marks itself with an action.
//   0: place 1 | 1: place 2 | 2: move 1 | 3: remove 2, place 2 elsewhere | 4: move 1, place 4 |
//   5: remove 4, place 6
sw::Movie ladderMovie() {
    sw::Movie m;
    m.defineShapeRect(1, sw::ShapeRect{0, 200, 0, 200});
    m.placeObject2(sw::placement(1, 1));
    m.showFrame();
    m.doAction(playtest::actions({playtest::mark("f1")}));
    m.placeObject2(sw::placement(2, 1, 100));
    m.showFrame();
    m.doAction(playtest::actions({playtest::mark("f2")}));
    m.placeObject2(sw::placement(1, {}, 200));
    m.showFrame();
    m.doAction(playtest::actions({playtest::mark("f3")}));
    m.removeObject2(2);
    m.placeObject2(sw::placement(2, 1, 300));
    m.showFrame();
    m.doAction(playtest::actions({playtest::mark("f4")}));
    m.placeObject2(sw::placement(1, {}, 400));
    m.placeObject2(sw::placement(4, 1, 500));
    m.showFrame();
    m.doAction(playtest::actions({playtest::mark("f5")}));
    m.removeObject2(4);
    m.placeObject2(sw::placement(6, 1, 600));
    m.showFrame();
    m.end();
    return m;
}

// The root clip's children as the dump shows them (without the root clip's own line).
std::string children(PlayedMovie& movie) {
    const std::string tree = dump_display_tree(movie.clip());
    return tree.substr(tree.find('\n') + 1);
}

int g_events = 0;
int g_enters = 0;
void count_event(const fn_call&) { g_events++; }
void count_enter(const fn_call&) { g_enters++; }

class MovieClipTimeline : public testing::Test {
protected:
    void SetUp() override {
        g_events = 0;
        g_enters = 0;
    }
    playtest::ActionRecorder recorder;
    swftest::LogRecorder log;
};

} // namespace

TEST_F(MovieClipTimeline, AThreeFrameClipShowsItsFramesInOrderAndTheWrapRemovesWhatFrameZeroDoesNotPlace) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* clip = movie.child("clip");
    ASSERT_NE(clip, nullptr);
    const struct {
        int frame;
        std::vector<int> depths;
    } steps[] = {
        {0, {1}},    // the first advance does not move the frame
        {1, {1, 2}}, // frame 1 adds depth 2
        {2, {2}},    // frame 2 removes depth 1
        {0, {1}},    // the wrap removes depth 2, which frame 0 does not place, and places depth 1 again
    };
    for (const auto& step : steps) {
        movie.frame();
        // The root's own wrap places the clip again with the same id and name: it is only moved.
        ASSERT_EQ(movie.child("clip"), clip);
        EXPECT_EQ(clip->get_current_frame(), step.frame);
        EXPECT_EQ(playtest::depths(clip), step.depths);
    }
}

TEST_F(MovieClipTimeline, GotoBackUndoesTheFramesBetweenAndGotoForwardRunsThemStateOnly) {
    PlayedMovie forward(ladderMovie());
    std::vector<std::string> played(6);
    played[0] = children(forward);
    for (int f = 1; f < 6; f++) {
        forward.frame(f == 1 ? 2 : 1); // the first advance keeps frame 0
        played[f] = children(forward);
    }
    recorder.take();

    sprite_instance* clip = forward.clip();
    ASSERT_EQ(clip->get_current_frame(), 5);
    EXPECT_EQ(clip->goto_frame(2), 2);
    EXPECT_EQ(children(forward), played[2]);
    EXPECT_EQ(clip->get_play_state(), 1);
    // The target frame's actions wait for the next advance.
    EXPECT_EQ(clip->get_goto_action_list().size(), 1);
    EXPECT_TRUE(recorder.take().empty());
    forward.frame();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"f2"});

    clip->goto_frame(5);
    EXPECT_EQ(children(forward), played[5]);
    forward.frame();
    // Frames 3 and 4 ran state only: their actions were dropped.
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"f5"});
    EXPECT_FALSE(log.contains("can't find previous"));
}

TEST_F(MovieClipTimeline, GotosToTheCurrentFrameOrOutsideTheTimelineOnlyStop) {
    sw::Movie m = ladderMovie();
    for (int target : {3, 99, -1, 6}) {
        SCOPED_TRACE(target);
        PlayedMovie movie(m);
        movie.frame(4);
        sprite_instance* clip = movie.clip();
        ASSERT_EQ(clip->get_current_frame(), 3);
        const std::string before = children(movie);
        recorder.take();
        clip->goto_frame(target);
        EXPECT_EQ(clip->get_current_frame(), 3);
        EXPECT_EQ(clip->get_play_state(), 1);
        EXPECT_EQ(children(movie), before);
        EXPECT_EQ(clip->get_goto_action_list().size(), 0);
        movie.frame();
        EXPECT_TRUE(recorder.take().empty());
        EXPECT_EQ(clip->get_current_frame(), 3);
    }
}

TEST_F(MovieClipTimeline, GotosThatQueueGotosStopAfterTwelvePassesWithOneMessagePerAdvance) {
    sw::Movie m;
    m.showFrame();
    m.doAction(playtest::actions({playtest::mark("one"), playtest::gotoFrame(2)}));
    m.showFrame();
    m.doAction(playtest::actions({playtest::mark("two"), playtest::gotoFrame(1)}));
    m.showFrame();
    m.end();
    PlayedMovie movie(m);
    movie.frame();
    movie.clip()->goto_frame(1);
    recorder.take();
    const char* message = "stop recursive loop gotoAndPlay/gotoAndStop (more than 10)\n";

    movie.frame();
    EXPECT_EQ(recorder.take().size(), 12u);
    EXPECT_EQ(log.count(message), 1);
    // What the twelfth pass queued waits for the next advance, which loops again.
    EXPECT_EQ(movie.clip()->get_goto_action_list().size(), 1);
    movie.frame();
    EXPECT_EQ(log.count(message), 2);
    for (const auto& line : log.lines())
        if (line.text == message) EXPECT_FALSE(line.error);
}

TEST_F(MovieClipTimeline, CallFrameActionsRunsOnlyTheActionsOfTheFrameWithoutMovingIt) {
    sw::Movie m;
    m.defineShapeRect(1, sw::ShapeRect{0, 200, 0, 200});
    for (int f = 0; f < 5; f++) {
        if (f == 1) m.frameLabel("intro");
        m.doAction(playtest::actions({playtest::mark("frame " + std::to_string(f))}));
        m.placeObject2(sw::placement(10 + f, 1));
        m.showFrame();
    }
    m.end();
    const struct {
        as_value frame;
        const char* ran; // null: unknown frame
    } cases[] = {
        {as_value(rt_string("intro")), "frame 1"},
        {as_value(3.0), "frame 2"},                // numbers count from 1
        {as_value(rt_string("3")), "frame 3"},     // a text that is no label is the index itself
        {as_value(rt_string("INTRO")), "frame 1"}, // labels ignore letter case
        {as_value(0.0), nullptr},
        {as_value(6.0), nullptr},
        {as_value(rt_string("outro")), nullptr},
    };
    for (const auto& c : cases) {
        PlayedMovie movie(m);
        recorder.take();
        log.clear();
        sprite_instance* clip = movie.clip();
        rt_string scratch;
        const std::string text = c.frame.convert_to_string(scratch).c_str();
        SCOPED_TRACE(text);
        clip->call_frame_actions(c.frame);
        if (c.ran) {
            EXPECT_EQ(recorder.take(), std::vector<std::string>{c.ran});
            EXPECT_FALSE(log.contains("unknown frame"));
        } else {
            EXPECT_TRUE(recorder.take().empty());
            EXPECT_EQ(log.count("error: call_frame('" + text + "') -- unknown frame\n"), 1);
        }
        EXPECT_EQ(clip->get_current_frame(), 0);
        EXPECT_EQ(playtest::depths(clip), std::vector<int>{10});
        // Frame 0's own queued action is still waiting, untouched.
        EXPECT_EQ(clip->get_action_list().size(), 1);
    }
}

TEST_F(MovieClipTimeline, InitActionsAreQueuedOncePerFrameAndOnlyThoseOfFrameZeroRun) {
    sw::Movie m;
    m.doInitAction(2, playtest::actions({playtest::mark("init 0")}));
    m.doAction(playtest::actions({playtest::mark("frame 0")}));
    m.showFrame();
    m.doInitAction(2, playtest::actions({playtest::mark("init 1")}));
    m.showFrame();
    m.end();
    PlayedMovie movie(m);
    sprite_instance* clip = movie.clip();
    ASSERT_NE(clip->get_queued_init_actions(), nullptr);
    EXPECT_EQ(clip->get_queued_init_actions()->size(), 1);

    movie.frame();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"init 0", "frame 0"}));
    EXPECT_EQ(clip->get_queued_init_actions()->size(), 0);
    // Frame 1 queues its init actions once, however often it comes back; they never run.
    for (int i = 0; i < 3; i++) {
        movie.frame(2);
        clip->goto_frame(0);
        clip->goto_frame(1);
        clip->set_play_state(0);
    }
    EXPECT_EQ(clip->get_queued_init_actions()->size(), 1);
    for (const std::string& ran : recorder.take()) EXPECT_NE(ran, "init 1");
}

TEST_F(MovieClipTimeline, TheRootClipGetsTheLoadEventTwiceInItsFirstFrameAndEnterFrameFromTheSecond) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* clip = movie.clip();
    clip->set_member(rt_string("onLoad"), astest::native_value(count_event));
    clip->set_member(rt_string("onEnterFrame"), astest::native_value(count_enter));
    EXPECT_TRUE(clip->has_enter_frame_handler());
    movie.frame();
    EXPECT_EQ(g_events, 2);
    EXPECT_EQ(g_enters, 0);
    movie.frame(3);
    EXPECT_EQ(g_events, 2);
    EXPECT_EQ(g_enters, 3);
    // The handler keeps the clip in the per-frame advance.
    EXPECT_TRUE(clip->get_need_advance());
}

TEST_F(MovieClipTimeline, MouseHandlerNamesMakeAClipTakeMouseInputAndOthersDoNot) {
    const struct {
        const char* name;
        bool takes;
    } cases[] = {{"onRelease", true}, {"ONPRESS", true},   {"onRollOver", true}, {"onReleaseOutside", true},
                 {"onKeyPress", true}, {"onEnterFrame", false}, {"onLoad", false}, {"release", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedMovie movie(sw::loopingClipMovie());
        sprite_instance* clip = movie.child("clip");
        EXPECT_FALSE(clip->takes_mouse_input());
        clip->set_member(rt_string(c.name), as_value(1.0));
        EXPECT_EQ(clip->takes_mouse_input(), c.takes);
    }
}

TEST_F(MovieClipTimeline, FrameScriptsRunAfterTheFrameActionsOfTheirFrame) {
    PlayedMovie movie(ladderMovie());
    sprite_instance* clip = movie.clip();
    smart_ptr<as_c_function> script(new as_c_function(movie.player(), count_event));
    clip->add_frame_script(2, script.get_ptr());
    clip->add_frame_script(99, script.get_ptr()); // outside the timeline: ignored
    movie.frame(3);                                // frames 0, 1, 2
    EXPECT_EQ(g_events, 1);
    movie.frame(6); // 3, 4, 5, 0, 1, 2
    EXPECT_EQ(g_events, 2);
}

} // namespace movie_clip_timeline_test
