// Movie clip children and properties: placing at occupied depths, replacement and removal by id,
// copies and clips made by script, the frame properties, enumeration, variables by path, hit
// tests with the "hitzone" and "btn" rules, nested blend modes, the nesting limit and the dump.
#include "PlayTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_geom.h"
#include "swfplayer/display_dump.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/sprite_definition.h"

#include "swf/SwfTimelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace movie_clip_children_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using playtest::PlayedMovie;

namespace {

// This id and the next one stay clear of 1, 2 and 3, which the movies in these tests already use
// for their shape and sprites.
constexpr int BOX = 50;

// Adds box definitions to a played movie: id 50 covers 0..100 px, id 51 covers 0..20 px.
void add_boxes(PlayedMovie& movie) {
    // Box limits are in twips, 20 to the pixel, so 2000 is 100 px and 400 is 20 px.
    movie.def()->add_character(BOX, new playtest::box_def(movie.player(), 0, 2000, 0, 2000));
    movie.def()->add_character(BOX + 1, new playtest::box_def(movie.player(), 0, 400, 0, 400));
}

// Placement records of the timeline outlive the characters that point at them; a script-like
// placement gives the character its own copy instead.
character* place(sprite_instance* parent, int id, const char* name, int depth, float x = 0, float y = 0) {
    const rt_string text(name);
    // The null records mean no matrix or colour transform is pointed at, so nothing here has to
    // outlive the call except the character itself. The result is null for an unknown id, and also
    // when the depth already holds the same id and name, in which case x and y are not applied.
    character* ch = parent->add_display_object(id, &text, nullptr, depth, true, nullptr, nullptr, nullptr, 0, 0);
    if (!ch) return nullptr;
    matrix m;
    // Callers think in pixels and the matrix holds twips: an x of 10 is stored as 200.
    m.set(0, 2, x * 20.0f);
    m.set(1, 2, y * 20.0f);
    ch->set_matrix(m);
    return ch;
}

// The looping clip movie with sprite 3, an empty one-frame clip, before the end tag: clips of it
// find the boxes in the movie's dictionary.
sw::Movie holderMovie() {
    sw::Movie m = sw::loopingClipMovie();
    sw::Timeline empty;
    empty.showFrame();
    empty.end();
    sw::Timeline define;
    define.defineSprite(3, empty);
    // The last tag is the end tag, so inserting one before it keeps the definition inside the part
    // of the movie that is read.
    m.tags().insert(m.tags().end() - 1, define.tags().front());
    return m;
}

// Gives null both when nothing was placed and when the character is no sprite, so a test should
// assert the result before placing children in it.
sprite_instance* holder(sprite_instance* parent, const char* name, int depth) {
    character* ch = place(parent, 3, name, depth);
    return ch && ch->is(AS_SPRITE) ? static_cast<sprite_instance*>(ch) : nullptr;
}

// The movie with an export of its sprite 2 under the name given, before the end tag.
sw::Movie withExport(sw::Movie m, const std::string& name) {
    // The movie comes in by value, so the tag is added to a copy and the caller's movie stays as
    // it was.
    sw::Timeline exports;
    exports.exportAssets({{2, name}});
    m.tags().insert(m.tags().end() - 1, exports.tags().front());
    return m;
}

// Returns the stack in push order, bottom entry first. top(n) counts down from the top, so with a
// top index of 2 the loop reads top(2), top(1), top(0). Each text is copied into a std::string
// before scratch is used again.
std::vector<std::string> stack_texts(as_environment* env) {
    std::vector<std::string> out;
    rt_string scratch;
    for (int i = 0; i < env->stack_size(); i++) out.push_back(env->top(env->get_top_index() - i).convert_to_string(scratch).c_str());
    return out;
}

// gtest builds a new fixture for each test, so an expected count of 1 covers the messages of that
// test alone.
class MovieClipChildren : public testing::Test {
protected:
    swftest::LogRecorder log;
};

} // namespace

// Depth 1 already holds id 2 named "clip". Only the first case matches both, so the same object
// stays and takes the new matrix; a differing name or a differing id each bring in a new
// character.
TEST_F(MovieClipChildren, APlacementAtAnOccupiedDepthOnlyMovesWhenIdAndNameAreTheSame) {
    const struct {
        int id;
        const char* name;
        bool moved;
    } cases[] = {{2, "clip", true}, {2, "other", false}, {1, "clip", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.name);
        // Each case loads its own movie, because a replacement would change what the next case
        // finds at depth 1.
        PlayedMovie movie(sw::loopingClipMovie());
        sprite_instance* root_clip = movie.clip();
        character* before = root_clip->get_display_list().get_character_at_depth(1);
        const rt_string name(c.name);
        // The character may keep pointing at this matrix, and a plain local would be destroyed
        // before the movie declared above it. Static storage outlives both.
        static matrix m;
        m.set(0, 2, 777.0f);
        character* made = root_clip->add_display_object(c.id, &name, nullptr, 1, true, nullptr, &m, nullptr, 0, 0);
        character* now = root_clip->get_display_list().get_character_at_depth(1);
        // A null result here stands for a move and not for a failure; the pointer comparison after
        // it tells the two apart.
        EXPECT_EQ(made == nullptr, c.moved);
        EXPECT_EQ(now == before, c.moved);
        // A replacement must push the old character out, so the list holds one entry in every
        // case, and the new matrix applies whether the character was moved or replaced.
        EXPECT_EQ(root_clip->get_display_list().size(), 1);
        EXPECT_FLOAT_EQ(now->get_matrix().m_[0][2], 777.0f);
        EXPECT_EQ(now->get_id(), c.id);
    }
}

TEST_F(MovieClipChildren, UnknownCharacterIdsAreLoggedAndLeaveTheChildrenAlone) {
    PlayedMovie movie(sw::loopingClipMovie());
    // Comparing the whole tree as text catches a change to any child's placement or play state,
    // not just to the number of children.
    const std::string before = dump_display_tree(movie.clip());
    const rt_string name("x");
    EXPECT_EQ(movie.clip()->add_display_object(99, &name, nullptr, 3, true, nullptr, nullptr, nullptr, 0, 0), nullptr);
    // Depth 1 is occupied on purpose: a replacement that fails must not have removed the old
    // character first.
    movie.clip()->replace_display_object(98, &name, 1, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(dump_display_tree(movie.clip()), before);
    EXPECT_EQ(log.count("sprite::add_display_object(): unknown cid = 99\n"), 1);
    EXPECT_EQ(log.count("sprite::replace_display_object(): unknown cid = 98\n"), 1);
}

TEST_F(MovieClipChildren, ReplacementAndRemovalByIdDepthAndCharacter) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* root_clip = movie.clip();
    // Depth 7 is free in this movie, so the square is added next to the clip at depth 1. Its 10 px
    // offset is the 200 twips read back after the replacement.
    place(root_clip, 1, "square", 7, 10, 10);
    ASSERT_EQ(playtest::depths(root_clip), (std::vector<int>{1, 7}));

    // Replacing keeps the placement of what stood there when no records are given.
    const rt_string renamed("round");
    root_clip->replace_display_object(2, &renamed, 7, nullptr, nullptr, nullptr, 0, 0);
    character* replaced = root_clip->get_display_list().get_character_at_depth(7);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->get_id(), 2);
    EXPECT_STREQ(replaced->get_name().c_str(), "round");
    EXPECT_FLOAT_EQ(replaced->get_matrix().m_[0][2], 200.0f);

    // Removal by depth takes the expected id as its second argument and does nothing on a
    // mismatch: depth 7 holds id 2 by now, so asking for id 1 leaves it.
    root_clip->remove_display_object(7, 1); // another id at that depth: stays
    EXPECT_EQ(playtest::depths(root_clip), (std::vector<int>{1, 7}));
    root_clip->remove_display_object(7, 2);
    EXPECT_EQ(playtest::depths(root_clip), (std::vector<int>{1}));
    // This overload takes the character itself, so neither depth nor id has to be known.
    root_clip->remove_display_object(movie.child("clip"));
    EXPECT_TRUE(playtest::depths(root_clip).empty());
}

TEST_F(MovieClipChildren, FramePropertiesCountFromOneAndEnabledIsWritable) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* clip = movie.child("clip");
    // A clip made by script counts as having one frame, already loaded, which is why its three
    // frame properties all read 1.
    sprite_instance* empty = movie.clip()->create_empty_movie_clip(rt_string("empty"), 20);
    ASSERT_NE(empty, nullptr);
    const struct {
        sprite_instance* clip;
        const char* property;
        double value;
    } cases[] = {
        {clip, "_currentframe", 1}, {clip, "_totalframes", 3}, {clip, "_framesloaded", 3},
        {empty, "_currentframe", 1}, {empty, "_totalframes", 1}, {empty, "_framesloaded", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        as_value v;
        ASSERT_TRUE(c.clip->get_member(rt_string(c.property), &v));
        EXPECT_EQ(v.to_number(), c.value);
    }
    movie.frame(2);
    as_value v;
    // The property counts from one, while the display dump counts from zero: after the same two
    // frames the dump shows this clip as 1/3.
    ASSERT_TRUE(clip->get_member(rt_string("_currentframe"), &v));
    EXPECT_EQ(v.to_number(), 2);

    ASSERT_TRUE(clip->get_member(rt_string("enabled"), &v));
    EXPECT_TRUE(v.to_bool());
    // The capital letter checks that the property name ignores case, and the 0.0 that a number is
    // converted to a truth value.
    clip->set_member(rt_string("Enabled"), as_value(0.0));
    EXPECT_FALSE(clip->get_enabled());
    // The Transform object is made on first read and kept.
    ASSERT_TRUE(clip->get_member(rt_string("transform"), &v));
    ASSERT_TRUE(v.to_object() && v.to_object()->is(AS_TRANSFORM));
    EXPECT_EQ(static_cast<as_transform*>(v.to_object())->get_target(), clip);
    // The getter hands back the very object the property read gave, so script can hold on to it
    // and still compare it.
    EXPECT_EQ(clip->get_transform_object(), v.to_object());
    EXPECT_FALSE(clip->get_member(rt_string("nothing"), &v));
    // A child's name comes before the clip's own members.
    clip->set_member(rt_string("empty"), as_value(5.0));
    // The root has a child called "empty", so reading the name gives that child and not the 5
    // written here. The spelling "EMPTY" shows that child names ignore case too.
    movie.clip()->set_member(rt_string("empty"), as_value(5.0));
    ASSERT_TRUE(movie.clip()->get_member(rt_string("EMPTY"), &v));
    EXPECT_EQ(v.to_object(), empty);
}

TEST_F(MovieClipChildren, EnumerationListsTheMembersThenTheNamedChildren) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* root_clip = movie.clip();
    // The unnamed child sits between depths 1 and 30. If it were listed, its entry would fall
    // between "clip" and "holder" and break the comparison of the last two names.
    place(root_clip, 1, "", 9);
    root_clip->create_empty_movie_clip(rt_string("holder"), 30);
    as_environment env(movie.player());
    root_clip->enumerate(&env);
    const std::vector<std::string> names = stack_texts(&env);
    // Own members first ($version), then children by depth; unnamed children are left out.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{"clip", "holder"}));
    // The search ends where the two child names begin, so "$version" is only accepted ahead of
    // them.
    EXPECT_NE(std::find(names.begin(), names.end() - 2, "$version"), names.end() - 2);
}

TEST_F(MovieClipChildren, VariablesByPathReadStringsOnlyAndWriteStrings) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* root_clip = movie.clip();
    root_clip->set_variable("title", "Race");
    // A number is stored on purpose: get_variable gives empty text for it instead of "3", the same
    // answer as for a name that does not exist.
    root_clip->set_member(rt_string("laps"), as_value(3.0));
    // The label lives on the child, so it can only be reached by a dotted path, either relative to
    // the root clip or starting from _root.
    movie.child("clip")->set_member(rt_string("label"), as_value(rt_string("Go")));
    const struct {
        const char* path;
        const char* text;
    } cases[] = {{"title", "Race"}, {"laps", ""}, {"clip.label", "Go"}, {"_root.clip.label", "Go"}, {"missing", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(root_clip->get_variable(c.path), c.text);
    }
    root_clip->set_variable(nullptr, "x");
    // The cast gives the null a string type for overload resolution. A null path and a null value
    // each log one line, and "title" keeps its earlier text.
    root_clip->set_variable("title", static_cast<const char*>(nullptr));
    EXPECT_EQ(log.count("error: NULL path_to_var passed to set_variable()\n"), 1);
    EXPECT_EQ(log.count("error: NULL passed to set_variable('title', NULL)\n"), 1);
    EXPECT_STREQ(root_clip->get_variable("title"), "Race");
}

TEST_F(MovieClipChildren, CopiesKeepTheSourcesPlacementAndMembersAndTheRootCannotBeCopied) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* source = movie.child("clip");
    cxform tint;
    // Sets the first channel's multiplier to one half, a value that differs from the identity's 1,
    // so a copy that lost the colour transform would show.
    tint.set(0, 0, 0.5f);
    source->set_cxform(tint);
    source->set_member(rt_string("speed"), as_value(7.0));
    character* copy = source->clone_character(rt_string("copy"), 12);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(movie.child("copy"), copy);
    EXPECT_EQ(copy->get_depth(), 12);
    // A copy of a clip defined in the movie shares the definition; only the state of the instance
    // is duplicated.
    EXPECT_EQ(copy->get_character_def(), source->get_character_def());
    EXPECT_FLOAT_EQ(copy->get_cxform().m_[0][0], 0.5f);
    EXPECT_FLOAT_EQ(copy->get_matrix().m_[0][2], source->get_matrix().m_[0][2]);
    as_value v;
    ASSERT_TRUE(copy->get_member(rt_string("speed"), &v));
    EXPECT_EQ(v.to_number(), 7.0);

    // A clip made empty by script is copied with an empty timeline of its own.
    sprite_instance* empty = movie.clip()->create_empty_movie_clip(rt_string("empty"), 20);
    // Unlike the copy above, this one must not share its definition with the source, although both
    // report a single frame.
    character* empty_copy = empty->clone_character(rt_string("empty2"), 21);
    ASSERT_NE(empty_copy, nullptr);
    EXPECT_EQ(empty_copy->get_frame_count(), 1);
    EXPECT_NE(empty_copy->get_character_def(), empty->get_character_def());

    // The root clip is refused with a null result and one log line, so callers have to check what
    // clone_character returns.
    EXPECT_EQ(movie.clip()->clone_character(rt_string("root2"), 5), nullptr);
    EXPECT_EQ(log.count("can't clone _root\n"), 1);
}

TEST_F(MovieClipChildren, AttachedSymbolsAdvanceOnceAndReplaceMeSwapsTheClip) {
    PlayedMovie movie(withExport(sw::loopingClipMovie(), "Looper"));
    // The symbol is exported as "Looper" and asked for as "looper", so export names are matched
    // without regard to case.
    sprite_instance* attached = movie.clip()->attach_movie(rt_string("looper"), rt_string("a"), 40);
    ASSERT_NE(attached, nullptr);
    // No frame has been played since the attach, so the first advance happened inside attach_movie
    // itself.
    EXPECT_TRUE(attached->has_advanced_once());
    EXPECT_EQ(attached->get_frame_count(), 3);
    EXPECT_EQ(movie.clip()->attach_movie(rt_string("missing"), rt_string("b"), 41), nullptr);
    // The symbol is found from a nested clip through its parents.
    EXPECT_NE(movie.child("clip")->find_exported_resource(rt_string("Looper")), nullptr);

    character_def* shape = movie.def()->get_character_def(1);
    // The new character takes over both depth 40 and the name "a". From here on attached is no
    // longer the clip at that depth, so the test does not touch it again.
    character* replacement = attached->replace_me(shape);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(movie.clip()->get_display_list().get_character_at_depth(40), replacement);
    EXPECT_STREQ(replacement->get_name().c_str(), "a");
    // A plain character definition cannot stand in for the root clip: the call logs and returns
    // null. Only a loaded movie can take that place, as the next test shows.
    EXPECT_EQ(movie.clip()->replace_me(shape), nullptr);
    EXPECT_EQ(log.count("character can't replace _root\n"), 1);
}

TEST_F(MovieClipChildren, ALoadedMovieReplacesAChildClipOrBecomesTheNewRoot) {
    PlayedMovie movie(sw::loopingClipMovie());
    // Reads a movie straight from bytes in memory. The smart pointers returned keep the
    // definitions alive for the whole test, since the characters below are built from them.
    auto load = [&](const std::vector<std::uint8_t>& bytes) {
        smart_ptr<movie_def_impl> def(new movie_def_impl(movie.player(), 0, 1));
        def->read(swftest::makeMemoryFile(bytes));
        return def;
    };
    smart_ptr<movie_def_impl> other = load(sw::loopingClipMovie().build(true));
    // These bytes break off inside the header, so the definition exists but has no usable content.
    smart_ptr<movie_def_impl> broken = load({'F', 'W', 'S', 8, 0, 0});

    character* replaced = movie.child("clip")->replace_me(other.get_ptr());
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(movie.clip()->get_display_list().get_character_at_depth(1), replaced);
    EXPECT_EQ(replaced->get_character_def(), other.get_ptr());
    // The name "clip" carries over to the loaded movie, so later lookups by name find the new
    // character.
    EXPECT_EQ(movie.child("clip"), replaced);
    EXPECT_EQ(replaced->get_frame_count(), 3);

    // Replacing with the unreadable movie still gives a clip, one with a single frame, instead of
    // leaving depth 1 empty.
    character* empty = movie.child("clip")->replace_me(broken.get_ptr());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_frame_count(), 1);

    // For the root clip the replacement goes one level up: the player gets a new root object, and
    // the returned clip is the movie of that root.
    character* new_root_clip = movie.clip()->replace_me(other.get_ptr());
    ASSERT_NE(new_root_clip, nullptr);
    root* now = movie.player()->get_root();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, movie.root());
    EXPECT_EQ(now->get_root_movie(), new_root_clip);
}

TEST_F(MovieClipChildren, AHitzoneChildTakesThePressForItsClipAndHidesTheChildrenBelowIt) {
    PlayedMovie movie(holderMovie());
    add_boxes(movie);
    // The "btn" in the name makes this clip a mouse target without any handler, so hits on its
    // children resolve to the clip.
    sprite_instance* button = holder(movie.clip(), "play_btn", 30);
    ASSERT_NE(button, nullptr);
    place(button, BOX, "back", 1);             // 0..100 px, below
    // The 20 px box moved by 40 px covers 40..60 px. Children at lower depths stop counting once
    // it exists, which is why 10,10 finds nothing although "back" covers that point.
    place(button, BOX + 1, "hitzone", 2, 40, 40); // 40..60 px
    place(button, BOX + 1, "badge", 3, 80, 80);   // 80..100 px, above
    const struct {
        float x, y; // pixels
        const char* target;
    } cases[] = {
        {50, 50, "play_btn"}, // inside the hitzone
        {10, 10, nullptr},    // only the child below the hitzone covers it
        {90, 90, "play_btn"}, // a child above the hitzone is still tried
        {150, 150, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // find_mouse_target works in twips: the 50 px case is asked as 1000.
        character* hit = movie.clip()->find_mouse_target(c.x * 20, c.y * 20);
        // EXPECT_STREQ accepts two null pointers as equal, so a miss is compared in the same line
        // as a hit.
        EXPECT_STREQ(hit ? hit->get_name().c_str() : nullptr, c.target);
    }
}

TEST_F(MovieClipChildren, ABtnClipIsTheTargetOnlyWhileItAndItsAncestorsAreEnabled) {
    PlayedMovie movie(holderMovie());
    add_boxes(movie);
    sprite_instance* panel = holder(movie.clip(), "panel", 30);
    sprite_instance* button = holder(panel, "play_btn", 1);
    ASSERT_NE(button, nullptr);
    place(button, BOX, "face", 1);
    const struct {
        const char* disabled; // which clip is disabled, or null
        bool targeted;
    } cases[] = {{nullptr, true}, {"play_btn", false}, {"panel", false}, {"root", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disabled ? c.disabled : "none");
        // All cases share one movie, so each starts by undoing what the case before it disabled.
        for (sprite_instance* s : {movie.clip(), panel, button}) s->set_enabled(true);
        if (c.disabled) {
            sprite_instance* off = std::string(c.disabled) == "root" ? movie.clip()
                                   : std::string(c.disabled) == "panel" ? panel : button;
            // Goes through the member, as a script would, and not through set_enabled.
            off->set_member(rt_string("enabled"), as_value(false));
        }
        // 500 twips is 25 px, inside the 100 px face in both directions.
        character* hit = movie.clip()->find_mouse_target(500, 500);
        // Disabling the button or either ancestor has the same effect: the button stops being the
        // target, yet the search still returns some character.
        EXPECT_EQ(hit == button, c.targeted);
        EXPECT_NE(hit, nullptr); // the face is still hit
        EXPECT_EQ(button->takes_mouse_input(), c.targeted);
    }
    // Without "btn" in its name a clip needs a mouse handler.
    EXPECT_FALSE(panel->takes_mouse_input());
}

TEST_F(MovieClipChildren, BoundsAndHitTestsAgainstPointsAndOtherCharacters) {
    PlayedMovie movie(holderMovie());
    add_boxes(movie);
    sprite_instance* a = holder(movie.clip(), "a", 30);
    sprite_instance* b = holder(movie.clip(), "b", 31);
    ASSERT_NE(b, nullptr);
    // The 20 px box shifted by 10 px spans 200..600 twips on both axes.
    place(a, BOX + 1, "", 1, 10, 10); // 10..30 px in a
    place(b, BOX + 1, "", 1, 30, 0);  // 30..50 px in b: touching a's right edge
    rect bound;
    a->get_bound(&bound);
    EXPECT_EQ((std::vector<float>{bound.m_x_min, bound.m_x_max, bound.m_y_min, bound.m_y_max}),
              (std::vector<float>{200, 600, 200, 600}));
    // In twips a spans 200..600 and b spans 600..1000 across, so they share only the edge at 600;
    // vertically they overlap. Touching counts as a hit.
    EXPECT_TRUE(a->hit_test(b));
    matrix moved;
    // One pixel more puts b at 620..1020, which leaves a gap of 20 twips and ends the hit.
    moved.set(0, 2, 20.0f);
    b->set_matrix(moved);
    EXPECT_FALSE(a->hit_test(b));

    EXPECT_TRUE(a->hit_test(600, 600, false)); // edges included
    // One twip past the right edge is already outside.
    EXPECT_FALSE(a->hit_test(601, 600, false));
    EXPECT_TRUE(a->hit_test(300, 300, true));
    a->set_visible(false);
    // With the last argument true, a point that hit a moment ago misses once the clip is hidden.
    EXPECT_FALSE(a->hit_test(300, 300, true));

    sprite_instance* empty = movie.clip()->create_empty_movie_clip(rt_string("e"), 32);
    empty->get_bound(&bound);
    // A rect with its minimum above its maximum is how an empty clip reports its bounds, so
    // callers must test for that before using width or height.
    EXPECT_GT(bound.m_x_min, bound.m_x_max); // no children: the start values stay
}

TEST_F(MovieClipChildren, AClipInsideABlendedClipDrawsWithTheOuterModeOnly) {
    sw::Movie m;
    m.defineShapeRect(1, sw::ShapeRect{0, 200, 0, 200});
    // Sprite 2 holds the shape; sprite 3 holds sprite 2 with blend mode 5.
    for (int id : {2, 3}) {
        sw::Timeline t;
        sw::PlaceObject p = sw::placement(1, id - 1);
        if (id == 3) p.blendMode = 5;
        t.placeObject3(p);
        t.showFrame();
        t.end();
        m.defineSprite(id, t);
    }
    // Depth 1 gets the nested sprite 3 with mode 3, and depth 2 gets sprite 2 alone with mode 8,
    // so one frame shows a nested and a plain blend next to each other.
    for (int depth : {1, 2}) {
        sw::PlaceObject p = sw::placement(depth, depth == 1 ? 3 : 2);
        p.blendMode = depth == 1 ? 3 : 8;
        m.placeObject3(p);
    }
    m.showFrame();
    m.end();

    // Declared ahead of the movie so that it is destroyed after it and can take every call the
    // movie makes.
    playtest::ScopedHandler scoped;
    PlayedMovie movie(m);
    movie.root()->display();
    std::vector<std::string> blends;
    // Keeps the calls that start with "blend"; other drawing calls do not matter to the order
    // checked here.
    for (const std::string& call : scoped.handler.m_calls)
        if (call.rfind("blend", 0) == 0) blends.push_back(call);
    // The bracket's reset; the outer clip's mode 3 (its child's 5 is not set); the sibling's 8.
    EXPECT_EQ(blends, (std::vector<std::string>{"blend 0", "blend 3", "blend 0", "blend 8", "blend 0"}));
    // After display the player holds no blend mode, which -1 stands for, so the next drawing does
    // not inherit one.
    EXPECT_EQ(movie.player()->get_blend_mode(), -1);
}

TEST_F(MovieClipChildren, ClipsNestAtMostSixtyFourLevelsBelowTheRoot) {
    PlayedMovie movie(sw::selfPlacingMovie());
    int levels = 0;
    // Follows the first child downwards and counts each clip that has one. The root gives 1, and
    // the clip at level 64 has an empty list, which ends the loop at 64.
    for (sprite_instance* at = movie.clip(); at && at->get_display_list().size() > 0; levels++) {
        character* child = at->get_display_list().get_character(0);
        at = child->is(AS_SPRITE) ? static_cast<sprite_instance*>(child) : nullptr;
    }
    EXPECT_EQ(levels, sprite_instance::MAX_NESTING);
    EXPECT_EQ(log.count("instance nesting limit 64 reached; character 2 not placed\n"), 1);
    // Playing on must not repeat the message for the refused placement.
    movie.frame(3);
    EXPECT_EQ(log.count("instance nesting limit 64 reached; character 2 not placed\n"), 1);

    // Clips made by script stop at the same depth.
    sprite_instance* at = movie.clip();
    int made = 0;
    // Each clip is made inside the one before, so made counts levels. The call in the 64th clip
    // returns null, which ends the loop and logs its own message, with the id -1 of a script-made
    // clip.
    while (sprite_instance* next = at->create_empty_movie_clip(rt_string("n"), 1)) {
        at = next;
        made++;
    }
    EXPECT_EQ(made, sprite_instance::MAX_NESTING);
    EXPECT_EQ(log.count("instance nesting limit 64 reached; character -1 not placed\n"), 1);
}

TEST_F(MovieClipChildren, TextFieldsMadeByScriptAreSizedAndPlacedInTwipsAtTheNextFreeDepth) {
    PlayedMovie movie(sw::loopingClipMovie());
    sprite_instance* root_clip = movie.clip();
    const int depth = root_clip->get_next_highest_depth();
    // The movie's own children sit at low depths, and the first depth offered to scripts is still
    // 16384.
    EXPECT_EQ(depth, 16384);
    // Position and size are given in pixels. Across, 10 and 10 + 100 become 200 and 2200 twips;
    // down, 20 and 20 + 30 become 400 and 1000.
    character* field = root_clip->create_text_field(rt_string("label"), depth, 10, 20, 100, 30);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_depth(), depth);
    rect bound;
    field->get_bound(&bound);
    EXPECT_EQ((std::vector<float>{bound.m_x_min, bound.m_x_max, bound.m_y_min, bound.m_y_max}),
              (std::vector<float>{200, 2200, 400, 1000}));
    as_value v;
    ASSERT_TRUE(root_clip->get_member(rt_string("label"), &v));
    EXPECT_EQ(v.to_object(), field);
    // The field now occupies 16384, so the next free depth is one higher.
    EXPECT_EQ(root_clip->get_next_highest_depth(), depth + 1);
}

// Counts the calls, and its address doubles as the user pointer, so the callback can check that
// the pointer arrives unchanged.
int g_callbacks = 0;
void count_display(const display_info& info, void* user) {
    g_callbacks++;
    EXPECT_EQ(user, &g_callbacks);
    EXPECT_STREQ(info.m_character->get_name().c_str(), "clip");
}

TEST_F(MovieClipChildren, ADisplayCallbackInstalledByPathRunsAfterItsCharacterIsDrawn) {
    playtest::ScopedHandler scoped;
    PlayedMovie movie(sw::loopingClipMovie());
    // The counter is global and keeps its value if the tests are repeated in one process.
    g_callbacks = 0;
    movie.clip()->attach_display_callback("clip", count_display, &g_callbacks);
    // A path that finds nothing must install nothing: the count of 2 after two displays comes from
    // "clip" alone.
    movie.clip()->attach_display_callback("missing", count_display, &g_callbacks);
    movie.root()->display();
    movie.root()->display();
    EXPECT_EQ(g_callbacks, 2);
    // A hidden clip is not drawn, so its callback does not run either.
    movie.child("clip")->set_visible(false);
    movie.root()->display();
    EXPECT_EQ(g_callbacks, 2);
}

TEST_F(MovieClipChildren, TheObjectDumpIndentsTheClipAndItsChildrenAndRestoresThePrefix) {
    PlayedMovie movie(sw::loopingClipMovie());
    rt_string prefix("> ");
    // The dump writes to standard output, so it is captured around this one call.
    testing::internal::CaptureStdout();
    // The prefix is passed in to be lengthened for each level; it has to come back unchanged, or
    // whatever the caller printed next would be indented too far.
    movie.clip()->dump(prefix);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(prefix.c_str(), "> ");
    // The clip two spaces in, its display list two more.
    EXPECT_EQ(out.rfind(">   *** movieclip 0x", 0), 0u);
    EXPECT_NE(out.find(">     *** displaylist ***\n>     clip\n"), std::string::npos);
}

TEST_F(MovieClipChildren, TheDumpShowsEveryCharacterWithItsPlacementAndPlayState) {
    PlayedMovie movie(sw::loopingClipMovie());
    movie.frame(2);
    // State 1 is what the dump prints as "stopped". The root stays untouched, so both words appear
    // in the expected text.
    movie.child("clip")->set_play_state(1);
    // Frames in the dump count from zero, so 1/3 is the second of three. Matrix offsets are in
    // twips, each level indents by two spaces, and characters without a timeline show a dash for
    // frame and play state.
    EXPECT_EQ(dump_root(movie.root()),
              "frame 2\n"
              "- \"\" id=-1 movieclip frame=1/3 playing visible=1 m=[1 0 0; 0 1 0] cx=[1 0 1 0 1 0 1 0]\n"
              "  1 \"clip\" id=2 movieclip frame=1/3 stopped visible=1 m=[1 0 200; 0 1 200] cx=[1 0 1 0 1 0 1 0]\n"
              "    1 \"\" id=1 shape frame=- - visible=1 m=[1 0 0; 0 1 0] cx=[1 0 1 0 1 0 1 0]\n"
              "    2 \"\" id=1 shape frame=- - visible=1 m=[1 0 400; 0 1 0] cx=[1 0 1 0 1 0 1 0]\n"
              "  5 \"\" id=1 shape frame=- - visible=1 m=[1 0 2000; 0 1 2000] cx=[1 0 1 0 1 0 1 0]\n");
}

} // namespace movie_clip_children_test
