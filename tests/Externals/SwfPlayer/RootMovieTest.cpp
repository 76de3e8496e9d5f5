// The root of a played movie: its frame clock with and without catch-up, the collection every
// 2 s of movie time, the three fit modes and the stage mapping, the drawing bracket, the frame
// rate setting, URL variables and stages without size.
#include "AsObjectTestSupport.h"
#include "PlayTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/as_object.h"
#include "swfplayer/display_dump.h"
#include "swfplayer/movie_definition_sub.h"

#include "swf/SwfTimelines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace root_movie_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using playtest::PlayedMovie;

namespace {

// A movie of the given stage and frame rate with `frames` empty frames.
sw::Movie stageMovie(int width, int height, double fps = 30, int frames = 100) {
    sw::Movie m;
    // Stage sizes arrive in pixels and the header holds twips, 20 to a pixel, so a width of 480 is
    // stored as 9600. A zero width or height passes through unchanged, which the test of stages
    // without size relies on.
    m.header().xMax = width * 20;
    m.header().yMax = height * 20;
    m.header().frameRate = fps;
    for (int i = 0; i < frames; i++) m.showFrame();
    m.end();
    return m;
}

// A missing object or member gives NAN. NAN compares unequal to every number, so the float
// expectations fail on it instead of passing by accident on a default such as 0.
double member_number(as_object* obj, const char* name) {
    as_value v;
    if (!obj || !obj->get_member(rt_string(name), &v)) return NAN;
    return v.to_number();
}

std::string member_text(as_object* obj, const char* name) {
    as_value v;
    if (!obj->get_member(rt_string(name), &v)) return "<none>";
    rt_string scratch;
    return v.convert_to_string(scratch).c_str();
}

} // namespace

// Time adds up until it covers a frame of 1/30 s. Four calls of 0.01 s reach 0.01, 0.02, 0.03 and
// 0.04, so the fourth runs a frame and leaves about 0.0067 s. With catch-up, 0.1 s runs three
// frames and leaves nothing. Without it, one frame runs and the expected remainder is still 0, so
// the other two frame times are dropped rather than played later.
TEST(RootMovie, TheFrameClockRunsOneFrameOrCatchesUpAndKeepsTheRemainder) {
    const float frame = 1.0f / 30.0f;
    const struct {
        const char* what;
        std::vector<float> deltas;
        bool catch_up;
        std::vector<int> frames_after; // frames run after each call
        float remainder;               // after the last call
    } cases[] = {
        {"0.1 s without catch-up", {0.1f}, false, {1}, 0.0f},
        {"0.1 s with catch-up", {0.1f}, true, {3}, 0.0f},
        {"0.01 s four times", {0.01f, 0.01f, 0.01f, 0.01f}, false, {0, 0, 0, 1}, 0.04f - frame},
        {"0.05 s with catch-up keeps the rest", {0.05f}, true, {1}, 0.05f - frame},
        {"one frame time", {frame}, false, {1}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayedMovie movie(stageMovie(480, 320));
        movie.frame(); // the first frame: the clip's first advance keeps frame 0
        ASSERT_EQ(movie.clip()->get_current_frame(), 0);
        for (std::size_t i = 0; i < c.deltas.size(); i++) {
            // The clip stands on frame 0 here, so its frame number equals the count of frames run
            // since. The movie's 100 frames keep the clip from looping within a case, which would
            // break that equality.
            movie.root()->advance(c.deltas[i], c.catch_up);
            EXPECT_EQ(movie.clip()->get_current_frame(), c.frames_after[i]) << "after call " << i;
        }
        EXPECT_NEAR(movie.root()->get_time_remainder(), c.remainder, 1e-4f);
    }
}

TEST(RootMovie, GarbageIsCollectedEveryTwoSecondsOfMovieTimeInCallsThatRunAFrame) {
    // At 10 frames per second a step of 0.1 s is exactly one frame, so the steps below count
    // frames and tenths of a second alike.
    PlayedMovie movie(stageMovie(480, 320, 10));
    root* r = movie.root();
    r->advance(0.1f); // the first frame collects at once
    EXPECT_FLOAT_EQ(r->get_collection_timer(), 2.0f);

    // A cycle only the heap holds, and an object the root clip reaches.
    weak_ptr<as_object> orphan;
    {
        // Each object holds the other through "peer", so reference counts alone would not release
        // the pair. The weak pointer watches one of them without keeping it alive, and the raw
        // pointers end with the block.
        as_object* a = new as_object(movie.player());
        as_object* b = new as_object(movie.player());
        a->set_member(rt_string("peer"), as_value(b));
        b->set_member(rt_string("peer"), as_value(a));
        orphan = a;
    }
    weak_ptr<as_object> kept(new as_object(movie.player()));
    // The root clip's member is what makes this object reachable; the weak pointer adds no
    // ownership. It shows that the collection takes unreachable objects and leaves the others.
    movie.clip()->set_member(rt_string("kept"), as_value(kept.get_ptr()));

    // Nineteen frames bring the time since the first collection to 1.9 s. The last tenth is then
    // split into two halves of 0.05 s, so that the first half runs no frame and the second
    // completes both the frame and the 2 s.
    for (int i = 0; i < 19; i++) r->advance(0.1f);
    EXPECT_NE(orphan.get_ptr(), nullptr) << "1.9 s after the last collection";
    r->advance(0.05f); // 1.95 s: no frame runs, nothing is collected
    r->advance(0.05f); // 2.0 s and a frame: collected
    EXPECT_EQ(orphan.get_ptr(), nullptr);
    EXPECT_NE(kept.get_ptr(), nullptr);
    EXPECT_FLOAT_EQ(r->get_collection_timer(), 2.0f);
}

TEST(RootMovie, AdvanceListenersAdvanceOnEveryCallAndLiveThroughCollections) {
    // Sums the time it is given, so the total shows both that calls arrived and how long each one
    // said it was.
    struct ticker : as_object {
        explicit ticker(player* p) : as_object(p) {}
        void advance(float dt) override { m_total += dt; }
        float m_total = 0;
    };
    PlayedMovie movie(stageMovie(480, 320));
    root* r = movie.root();
    weak_ptr<ticker> kept(new ticker(movie.player()));
    weak_ptr<ticker> dropped(new ticker(movie.player()));
    // Both objects join the list and one leaves before any advance. Nothing else in the test owns
    // either of them, so whether each survives the collection depends on the list alone.
    r->get_advance_listeners().add(kept.get_ptr());
    r->get_advance_listeners().add(dropped.get_ptr());
    r->get_advance_listeners().remove(dropped.get_ptr());
    r->advance(0.01f); // no frame runs, the listeners still advance
    r->advance(0.1f);  // a frame and the first collection
    ASSERT_NE(kept.get_ptr(), nullptr);
    // 0.01 + 0.1 gives 0.11: the listener gets the full time of each call. Frame times would have
    // given 0 for the first call and about 0.033 for the second.
    EXPECT_FLOAT_EQ(kept.get_ptr()->m_total, 0.11f);
    EXPECT_EQ(dropped.get_ptr(), nullptr); // only the heap held it
}

// On 1024 x 768 a 480 x 320 stage has the ratios 1024 / 480 = 2.1333 and 768 / 320 = 2.4. Mode 2
// takes the smaller: the height 682.67 is cut to 682 and centred at (768 - 682) / 2 = 43. Mode 1
// takes the larger: the width becomes 1152 and starts at (1024 - 1152) / 2 = -64, off the screen.
// Mode 0 fills the viewport and reports the larger ratio as its scale. Orientations 1 and 3 swap
// the stage's sides before the same arithmetic.
TEST(RootMovie, FitModesMapTheStageOntoTheScreenAndScreenToStageInvertsIt) {
    const struct {
        int mode;
        int orientation; // -1: no render handler
        int vw, vh;
        int x0, y0, w, h;
        float scale;
    } cases[] = {
        {2, -1, 1024, 768, 0, 43, 1024, 682, 2.1333333f},
        {2, 0, 1024, 768, 0, 43, 1024, 682, 2.1333333f},
        {2, 2, 1024, 768, 0, 43, 1024, 682, 2.1333333f},
        {1, -1, 1024, 768, -64, 0, 1152, 768, 2.4f},
        {0, -1, 1024, 768, 0, 0, 1024, 768, 2.4f},
        {7, -1, 1024, 768, 0, 0, 1024, 768, 2.4f}, // unknown modes stretch
        {2, 1, 768, 1024, 43, 0, 682, 1024, 2.1333333f}, // a rotated screen sees a 320 x 480 stage
        {1, 3, 768, 1024, 0, -64, 768, 1152, 2.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " orientation " + std::to_string(c.orientation));
        playtest::ScopedHandler handler;
        // The handler is chosen before the movie is made and the fit is set, because the fitted
        // area depends on the orientation the handler reports. Without a handler the stage is
        // expected unrotated, as with orientations 0 and 2.
        if (c.orientation < 0)
            set_render_handler(nullptr);
        else
            handler.handler.m_orientation = c.orientation;
        PlayedMovie movie(stageMovie(480, 320));
        root* r = movie.root();
        r->set_display_viewport(0, 0, c.vw, c.vh);
        r->set_display_viewport_fit(0, 0, c.vw, c.vh, c.mode);
        int x0, y0, w, h;
        r->get_fitted_area(&x0, &y0, &w, &h);
        EXPECT_EQ(x0, c.x0);
        EXPECT_EQ(y0, c.y0);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_NEAR(r->screen_scale(), c.scale, 1e-4f);
        // The mapping checks below expect the corners of an unrotated 480 x 320 stage, so the
        // rotated cases stop after the fitted area.
        if (c.orientation == 1 || c.orientation == 3) continue;

        // The fitted area's corners are the stage's corners.
        float sx = static_cast<float>(c.x0), sy = static_cast<float>(c.y0);
        r->screen_to_stage(&sx, &sy);
        EXPECT_NEAR(sx, 0.0f, 1e-3f);
        EXPECT_NEAR(sy, 0.0f, 1e-3f);
        // The far corner shows that the inverse divides by the fitted size over the stage size,
        // not by screen_scale(). In mode 2 that is 682 / 320 = 2.13125, and (725 - 43) / 2.13125
        // is 320. Dividing by 2.13333 would give about 319.69 and miss the tolerance.
        sx = static_cast<float>(c.x0 + c.w);
        sy = static_cast<float>(c.y0 + c.h);
        r->screen_to_stage(&sx, &sy);
        EXPECT_NEAR(sx, 480.0f, 1e-3f);
        EXPECT_NEAR(sy, 320.0f, 1e-3f);

        // Scripts see the visible part of the stage.
        as_value viewport;
        ASSERT_TRUE(movie.player()->get_global()->get_member(rt_string("Viewport"), &viewport));
        // The viewport's own corners, not those of the fitted area, are what scripts see. In mode
        // 1 the left edge 0 maps to 64 / 2.4 = 26.67 and the right edge 1024 to 1088 / 2.4 =
        // 453.33, since part of the stage is cut off at both sides.
        float left = 0, top = 0, right = static_cast<float>(c.vw), bottom = static_cast<float>(c.vh);
        r->screen_to_stage(&left, &top);
        r->screen_to_stage(&right, &bottom);
        EXPECT_FLOAT_EQ(member_number(viewport.to_object(), "xMin"), left);
        EXPECT_FLOAT_EQ(member_number(viewport.to_object(), "yMin"), top);
        EXPECT_FLOAT_EQ(member_number(viewport.to_object(), "xMax"), right);
        EXPECT_FLOAT_EQ(member_number(viewport.to_object(), "yMax"), bottom);
    }
}

// Checks the Viewport object against plain numbers instead of screen_to_stage, so an error shared
// by both would still show. The 43 pixel band is 43 / 2.13125 = 20.18 stage units, which puts yMin
// at -20.18 and yMax at 340.18.
TEST(RootMovie, ShrinkFitLeavesBandsAboveAndBelowTheStage) {
    PlayedMovie movie(stageMovie(480, 320));
    movie.root()->set_display_viewport(0, 0, 1024, 768);
    movie.root()->set_display_viewport_fit(0, 0, 1024, 768, 2);
    as_value viewport;
    ASSERT_TRUE(movie.player()->get_global()->get_member(rt_string("Viewport"), &viewport));
    EXPECT_NEAR(member_number(viewport.to_object(), "xMin"), 0.0, 1e-3);
    EXPECT_NEAR(member_number(viewport.to_object(), "yMin"), -43.0 / (682.0 / 320.0), 1e-3);
    EXPECT_NEAR(member_number(viewport.to_object(), "xMax"), 480.0, 1e-3);
    EXPECT_NEAR(member_number(viewport.to_object(), "yMax"), (768.0 - 43.0) / (682.0 / 320.0), 1e-3);
}

TEST(RootMovie, DisplayBracketsTheFrameOnTheRenderHandlerWithTheMappedStage) {
    playtest::ScopedHandler scoped;
    playtest::recording_handler& h = scoped.handler;
    PlayedMovie movie(stageMovie(480, 320));
    root* r = movie.root();
    r->set_display_viewport(0, 0, 1024, 768);
    r->set_display_viewport_fit(0, 0, 1024, 768, 2);
    EXPECT_FALSE(r->first_frame_done());
    r->display();
    EXPECT_TRUE(r->first_frame_done()); // a display before the first frame runs it
    // The order matters: blend mode and context are reset before the frame begins, and the context
    // is reset once more after it ends. The movie's frames are empty, so no drawing calls stand
    // between begin and end.
    EXPECT_EQ(h.m_calls, (std::vector<std::string>{"blend 0", "context null", "begin 0 0 1024 768", "end",
                                                    "context null"}));
    // Stage corners in twips on the viewport: x as is, y scaled by 768 / 682 less the band.
    EXPECT_NEAR(h.m_corners[0], 0.0f, 0.01f);
    // The corners come as x0, x1, y0, y1. The stage width of 480 pixels is 9600 twips and fills
    // the viewport's width exactly.
    EXPECT_NEAR(h.m_corners[1], 9600.0f, 0.01f);
    EXPECT_NEAR(h.m_corners[2], -20.0f * 43.0f / (682.0f / 320.0f), 0.01f);
    // In numbers, 6400 * 768 / 682 is 7207.04, less 403.52 twips for the band, which leaves
    // 6803.52. That is the 340.18 units of the visible bottom edge times 20.
    EXPECT_NEAR(h.m_corners[3], 6400.0f * 768.0f / 682.0f - 20.0f * 43.0f / (682.0f / 320.0f), 0.05f);

    // Clearing the record first means that any call a hidden movie still made, even a begin and
    // end pair, would be seen.
    h.m_calls.clear();
    r->show(false);
    EXPECT_FALSE(r->is_shown());
    r->display();
    EXPECT_TRUE(h.m_calls.empty());
}

TEST(RootMovie, TextFieldsDeferredWhileTextIsOnTopAreDrawnAfterEverythingElse) {
    playtest::ScopedHandler scoped;
    PlayedMovie movie(stageMovie(480, 320));
    // Defers itself while text goes on top, as text fields do.
    struct deferring : character {
        // Created directly with the id -1 rather than from a definition, and put into the display
        // list by hand below.
        deferring(player* p, character* parent) : character(p, parent, -1, KIND_EDIT_TEXT) {}
        // Runs twice in a frame when text goes on top. The first call, in the normal pass, hands
        // the character to the root. The second comes while drawing_deferred() is true and draws.
        // Without that second condition it would defer itself again instead of drawing.
        void display() override {
            root* r = get_player()->get_root();
            if (r->text_on_top() && !r->drawing_deferred())
                r->defer_display(this);
            else
                dynamic_cast<playtest::recording_handler*>(get_render_handler())->m_calls.push_back("text");
        }
    };
    sprite_instance* clip = movie.clip();
    // The box goes in at depth 5 and the text at depth 1, so plain depth order draws the text
    // first. Only deferring can put it after the box, which makes the two orders tell the modes
    // apart.
    movie.def()->add_character(50, new playtest::box_def(movie.player(), 0, 100, 0, 100));
    const rt_string box("box");
    clip->add_display_object(50, &box, nullptr, 5, true, nullptr, nullptr, nullptr, 0, 0);
    clip->get_display_list().add_display_object(new deferring(movie.player(), clip), 1, true, nullptr, nullptr,
                                                nullptr, 0, 0);
    const struct {
        bool on_top;
        std::vector<std::string> draws;
    } cases[] = {{false, {"text", "draw box"}}, {true, {"draw box", "text"}}};
    for (const auto& c : cases) {
        movie.root()->set_text_on_top(c.on_top);
        // The record is emptied before each display so that the second case does not see the calls
        // of the first.
        scoped.handler.m_calls.clear();
        movie.root()->display();
        // Keeps the text marker and the calls that start with "draw", because rfind with position
        // 0 matches at the start alone. The calls that open and close the frame are left out of
        // the comparison.
        std::vector<std::string> draws;
        for (const std::string& call : scoped.handler.m_calls)
            if (call == "text" || call.rfind("draw", 0) == 0) draws.push_back(call);
        EXPECT_EQ(draws, c.draws);
        // The closing context reset must still come last when deferred text was drawn, so the
        // deferred pass belongs inside the bracket. The deferred state must also be off again, or
        // text in the next frame would skip deferring.
        EXPECT_EQ(scoped.handler.m_calls.back(), "context null");
        EXPECT_FALSE(movie.root()->drawing_deferred());
    }
}

// Both ends of the range count as valid: 1 gives a frame time of 1 s and 120 gives 1/120 s. For 0,
// 0.5, 121 and NAN the movie stays at its own 30 frames per second. NAN needs care in a range
// check, since every ordered comparison with it is false.
TEST(RootMovie, FrameRatesFromOneToOneHundredTwentyAreAccepted) {
    const struct {
        float fps;
        float frame_time;
    } cases[] = {{0, 1 / 30.0f}, {0.5f, 1 / 30.0f}, {1, 1.0f}, {120, 1 / 120.0f}, {121, 1 / 30.0f}, {NAN, 1 / 30.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        PlayedMovie movie(stageMovie(480, 320));
        movie.root()->set_frame_rate(c.fps);
        EXPECT_FLOAT_EQ(movie.root()->get_frame_time(), c.frame_time);
        EXPECT_FLOAT_EQ(movie.root()->movie_frame_rate(), 1.0f / c.frame_time);
    }
}

// A comma separates the pairs and an ampersand does not, so "a=1&b=2" is one variable whose value
// is "1&b=2". A name without an equals sign makes no member, while "a=" makes one with an empty
// string.
TEST(RootMovie, UrlVariablesBecomeStringMembersOfTheRootClipBeforeTheFirstFrame) {
    const struct {
        const char* text;
        std::vector<std::pair<const char*, const char*>> members;
    } cases[] = {
        {"a=1,b=two", {{"a", "1"}, {"b", "two"}}},
        {"a", {{"a", "<none>"}}},
        {"a=1&b=2", {{"a", "1&b=2"}, {"b", "<none>"}}},
        {"a=,b=2", {{"a", ""}, {"b", "2"}}},
        {"", {{"a", "<none>"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PlayedMovie movie(stageMovie(480, 320));
        // The text has to be set before the first frame, which is what turns it into members of
        // the root clip.
        movie.player()->set_url_variables(c.text);
        movie.frame();
        for (const auto& [name, value] : c.members) {
            EXPECT_EQ(member_text(movie.clip(), name), value) << name;
            as_value v;
            if (movie.clip()->get_member(rt_string(name), &v)) {
                // Even a value such as "1" that reads as a number must stay a string, since
                // scripts treat the two types differently, for instance when adding.
                EXPECT_TRUE(v.is_string());
            }
        }
    }
}

// A zero stage side would be a divisor in the scale, and a zero viewport side would give a scale
// of 0 that cannot be inverted. The fit call is therefore expected to change nothing in such
// cases, in any of the three modes.
TEST(RootMovie, AStageOrViewportWithoutSizeKeepsTheScaleAndTheFittedArea) {
    const struct {
        int stage_w, stage_h;
        int vw, vh;
    } cases[] = {{0, 320, 1024, 768}, {480, 0, 1024, 768}, {0, 0, 1024, 768}, {480, 320, 0, 768}, {480, 320, 1024, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage_w) + "x" + std::to_string(c.stage_h) + " on " + std::to_string(c.vw) +
                     "x" + std::to_string(c.vh));
        playtest::ScopedHandler scoped;
        PlayedMovie movie(stageMovie(c.stage_w, c.stage_h));
        root* r = movie.root();
        // Taken before the first fit call, so the comparison is with whatever the root starts with
        // and not with fixed numbers.
        int before[4];
        r->get_fitted_area(&before[0], &before[1], &before[2], &before[3]);
        const float scale = r->screen_scale();
        for (int mode = 0; mode < 3; mode++) r->set_display_viewport_fit(0, 0, c.vw, c.vh, mode);
        int after[4];
        r->get_fitted_area(&after[0], &after[1], &after[2], &after[3]);
        EXPECT_EQ(std::vector<int>(after, after + 4), std::vector<int>(before, before + 4));
        EXPECT_FLOAT_EQ(r->screen_scale(), scale);
        EXPECT_TRUE(std::isfinite(scale) && scale > 0);
        // Mapping a point and drawing a frame both use the stored area and scale, so a division by
        // zero in either would show here as an infinite or NAN result.
        float x = 100, y = 100;
        r->screen_to_stage(&x, &y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
        r->display();
        for (float corner : scoped.handler.m_corners) EXPECT_TRUE(std::isfinite(corner));
    }
}

TEST(RootMovie, DragStateMarksTheDraggedClipAndItsAncestorsAndStopDragClearsIt) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* clip = movie.child("clip");
    // Both flags are turned off first, so that finding them on afterwards can be put down to
    // start_drag.
    movie.clip()->set_need_advance(false);
    clip->set_need_advance(false);
    // The rectangle takes both x values before the y values: 1 and 2 are the horizontal bounds, 3
    // and 4 the vertical ones. The drag state stores them corner by corner, hence 1, 3, 2, 4
    // below.
    movie.root()->start_drag(clip, true, true, rect(1, 2, 3, 4));
    const drag_state& drag = movie.root()->get_drag_state();
    EXPECT_EQ(drag.m_character.get_ptr(), clip);
    EXPECT_TRUE(drag.m_lock_center);
    EXPECT_TRUE(drag.m_bound);
    EXPECT_EQ((std::vector<float>{drag.m_bound_x0, drag.m_bound_y0, drag.m_bound_x1, drag.m_bound_y1}),
              (std::vector<float>{1, 3, 2, 4}));
    EXPECT_TRUE(clip->get_need_advance());
    EXPECT_TRUE(movie.clip()->get_need_advance());
    // The dragged clip itself reports the same state as the root, so code that holds just a clip
    // can ask it.
    drag_state seen;
    clip->get_drag_state(&seen);
    EXPECT_EQ(seen.m_character.get_ptr(), clip);
    // Called on the root clip although its child is being dragged: the drag belongs to the root
    // movie, not to the clip that ends it.
    movie.clip()->stop_drag();
    EXPECT_EQ(movie.root()->get_drag_state().m_character.get_ptr(), nullptr);
}

TEST(RootMovie, ForwardsTheGamesCallsToTheRootClip) {
    PlayedMovie movie(sw::loopingClipMovie());
    root* r = movie.root();
    EXPECT_EQ(r->movie_width(), 480);
    EXPECT_EQ(r->movie_height(), 320);
    EXPECT_EQ(r->movie_version(), 8);
    EXPECT_TRUE(r->jump_to_label("INTRO"));
    EXPECT_FALSE(r->jump_to_label("missing"));
    r->set_playing(1);
    EXPECT_EQ(r->playing(), 1);
    r->set_user_value(42);
    EXPECT_EQ(r->get_user_value(), 42);
    // The state is stored on the root and read back through a child clip, which shows that clips
    // share the one mouse state.
    r->store_mouse_state(10, 20, 1);
    int x, y, buttons;
    movie.child("clip")->get_mouse_state(&x, &y, &buttons);
    EXPECT_EQ((std::vector<int>{x, y, buttons}), (std::vector<int>{10, 20, 1}));
    r->set_variable("title", "hello");
    EXPECT_STREQ(r->get_variable("title"), "hello");
    // Wide text ends with a zero unit and is stored as UTF-8: 0x48 stays the single byte H, while
    // 0xE9 becomes the two bytes C3 A9.
    const std::uint16_t wide[] = {0x48, 0xE9, 0};
    r->set_variable("wide", wide);
    EXPECT_STREQ(r->get_variable("wide"), "H\xC3\xA9");
    // The colour's alpha is a byte and the clip's background alpha a fraction: 51 / 255 = 0.2.
    r->set_background(rgba(10, 20, 30, 51));
    EXPECT_FLOAT_EQ(movie.clip()->get_background_alpha(), 0.2f);
    as_value version;
    EXPECT_TRUE(movie.clip()->get_member(rt_string("$version"), &version));
    EXPECT_TRUE(version.is_string());
}

} // namespace root_movie_test
