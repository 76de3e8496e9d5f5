// Movie clip definitions (DefineSprite): nested timelines, labels, refused tags, owner lookups
// and the empty timeline of clips made by script.
#include "PlayerDefsTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/execute_tags.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_definition.h"
#include "swfplayer/stream.h"
#include "swfplayer/tag_loader.h"

#include <gtest/gtest.h>

#include <functional>

// Everything below stays inside this file when unity builds join test files.
namespace movie_clip_def_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using swfdefs::frame_tags;
using swfdefs::loaded_movie;

namespace {

class MovieClipDef : public testing::Test {
protected:
    void SetUp() override {
        // The loader table is shared by the whole process, so it is emptied before the standard
        // loaders go in, whatever an earlier test left there.
        clear_tag_loaders();
        register_standard_tag_loaders();
    }
    void TearDown() override { clear_tag_loaders(); }

    // A movie with shape 1 and sprite 2 made of the given tags.
    std::unique_ptr<loaded_movie> load_sprite(const std::function<void(sw::Timeline&)>& fill, int frame_count = -1) {
        sw::Movie mv;
        mv.defineShapeRect(1, sw::ShapeRect{0, 100, 0, 100});
        sw::Timeline sprite;
        fill(sprite);
        sprite.end();
        mv.defineSprite(2, sprite, frame_count);
        mv.exportAssets({{1, "box"}});
        mv.showFrame();
        mv.end();
        return std::make_unique<loaded_movie>(mv);
    }
    sprite_definition* sprite(loaded_movie& m) {
        character_def* def = m->get_character_def(2);
        // Null when id 2 is absent or is another kind of character. The pointer belongs to the
        // movie, so it is good only while the movie or a smart pointer keeps the definition alive.
        return def && def->is(AS_SPRITE_DEF) ? static_cast<sprite_definition*>(def) : nullptr;
    }
    swftest::LogRecorder log;
};

// Lists one entry per tag of the frame in order, with -1 for a tag that places nothing, so the
// result shows order as well as depths.
std::vector<int> place_depths(sprite_definition* def, int frame) {
    std::vector<int> out;
    for (execute_tag* t : frame_tags(def, frame)) out.push_back(t->is_place_tag() ? t->get_place_depth() : -1);
    return out;
}

} // namespace

TEST_F(MovieClipDef, AnswersItsKinds) {
    auto m = load_sprite([](sw::Timeline& t) { t.showFrame(); });
    sprite_definition* s = sprite(*m);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->is(AS_SPRITE_DEF));
    EXPECT_TRUE(s->is(AS_MOVIE_DEF_SUB));
    EXPECT_TRUE(s->is(AS_CHARACTER_DEF));
    // A sprite shares AS_MOVIE_DEF_SUB with whole movies but must not answer to AS_MOVIE_DEF, or
    // code would cast it to a type it is not.
    EXPECT_FALSE(s->is(AS_MOVIE_DEF));
    EXPECT_FALSE(s->is(AS_OBJECT));
}

TEST_F(MovieClipDef, FrameCountZeroPlaysAsOneFrame) {
    auto m = load_sprite([](sw::Timeline& t) { t.showFrame(); }, 0);
    EXPECT_EQ(sprite(*m)->get_frame_count(), 1);
    // Frames are indexed from zero, so with the count raised to 1 the index 0 has a list and 1
    // gives null.
    EXPECT_NE(sprite(*m)->frame_tags(0), nullptr);
    EXPECT_EQ(sprite(*m)->frame_tags(1), nullptr);
}

TEST_F(MovieClipDef, FramesKeepTheirControlTagsInFileOrder) {
    auto m = load_sprite([](sw::Timeline& t) {
        sw::PlaceObject p;
        p.characterId = 1;
        p.depth = 1;
        t.placeObject2(p);
        t.frameLabel("start");
        // The same record is written again with only the depth changed, after a label, so the two
        // placements stay apart in the file.
        p.depth = 2;
        t.placeObject2(p);
        t.setBackgroundColor({1, 2, 3, 255});
        t.showFrame();
        t.removeObject2(1);
        t.frameLabel("end");
        t.showFrame();
        t.showFrame();
    });
    sprite_definition* s = sprite(*m);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_frame_count(), 3);
    EXPECT_EQ(s->get_loaded_frame_count(), 3);
    // The label leaves no entry in the list; the -1 is the background colour tag, which keeps its
    // place after the two placements.
    EXPECT_EQ(place_depths(s, 0), (std::vector<int>{1, 2, -1}));
    ASSERT_EQ(frame_tags(s, 1).size(), 1u);
    EXPECT_TRUE(frame_tags(s, 1)[0]->is_remove_tag());
    // A frame without control tags has an empty list and still counts as a frame.
    EXPECT_TRUE(frame_tags(s, 2).empty());
    int frame = -1;
    EXPECT_TRUE(s->find_frame_label("START", &frame));
    EXPECT_EQ(frame, 0);
    EXPECT_TRUE(s->find_frame_label("end", &frame));
    EXPECT_EQ(frame, 1);
    EXPECT_FALSE(s->find_frame_label("middle", &frame));
    // The out pointer may be null when a caller only wants to know whether the label exists.
    EXPECT_TRUE(s->find_frame_label("start", nullptr));
    // The movie's own labels are its own.
    EXPECT_FALSE(m->get()->find_frame_label("start", &frame));
    // The movie's first frame holds only definitions and an export, and none of these become
    // control tags.
    EXPECT_TRUE(frame_tags(m->get(), 0).empty());
}

TEST_F(MovieClipDef, LabelsDifferingInCaseAreOneLabelAndTheLaterWins) {
    auto m = load_sprite([](sw::Timeline& t) {
        t.frameLabel("Intro");
        t.showFrame();
        t.frameLabel("INTRO");
        t.showFrame();
    });
    int frame = -1;
    EXPECT_TRUE(sprite(*m)->find_frame_label("intro", &frame));
    // "Intro" was stored for frame 0 and "INTRO" replaced it with frame 1, so any spelling now
    // leads to the second frame.
    EXPECT_EQ(frame, 1);
    EXPECT_EQ(log.count("add_frame_name(1, 'INTRO') -- frame name already assigned to frame 0; overriding\n"), 1);
}

TEST_F(MovieClipDef, LookupsGoToTheOwningMovie) {
    auto m = load_sprite([](sw::Timeline& t) { t.showFrame(); });
    sprite_definition* s = sprite(*m);
    EXPECT_EQ(s->get_owner(), m->get());
    EXPECT_EQ(s->get_character_def(1), m->get()->get_character_def(1));
    // The export comes after the sprite in the file, yet the sprite finds it, because the lookup
    // goes to the owner when it is asked.
    EXPECT_EQ(s->find_export("box"), m->get()->get_character_def(1));
    EXPECT_EQ(s->swf_version(), m->get()->swf_version());
    EXPECT_FLOAT_EQ(s->frames_per_second(), 30);
    EXPECT_FLOAT_EQ(s->width_in_pixels(), 1);
    EXPECT_FLOAT_EQ(s->height_in_pixels(), 1);
    // A sprite definition does not start a root of its own, so callers must expect null here.
    EXPECT_EQ(s->make_root(), nullptr);
    EXPECT_EQ(s->bitmap_count(), 0);
    EXPECT_EQ(s->frame_init_tags(0), nullptr);
    EXPECT_FALSE(s->uses_init_actions());
}

TEST_F(MovieClipDef, DefinitionKeptByAClipOutlivesItsMovieWithoutLookups) {
    // Declared outside the block so that this reference survives the movie, as a clip on stage
    // might.
    smart_ptr<sprite_definition> kept;
    {
        auto m = load_sprite([](sw::Timeline& t) { t.showFrame(); });
        kept = sprite(*m);
    }
    // Once the movie is gone the owner reads null, and each lookup that would go through it
    // answers with null or zero instead of reaching into the destroyed movie.
    EXPECT_EQ(kept->get_owner(), nullptr);
    EXPECT_EQ(kept->get_character_def(1), nullptr);
    EXPECT_EQ(kept->find_export("box"), nullptr);
    EXPECT_EQ(kept->swf_version(), 0);
    EXPECT_FLOAT_EQ(kept->frames_per_second(), 0);
}

TEST_F(MovieClipDef, DefiningTagsInsideASpriteAreRefusedAndLost) {
    struct Case {
        std::function<void(sw::Timeline&)> write;
        const char* message;
    };
    const Case cases[] = {
        {[](sw::Timeline& t) { t.defineShapeRect(5, sw::ShapeRect{0, 1, 0, 1}); }, "add_character tag appears in sprite tags!\n"},
        {[](sw::Timeline& t) { t.defineFont2(5, "Arial", false, false); }, "add_font tag appears in sprite tags!\n"},
        {[](sw::Timeline& t) { t.defineBitsLossless2(5, 1, 1, {1, 2, 3, 255}); }, "add_bc appears in sprite tags!\n"},
        {[](sw::Timeline& t) { t.exportAssets({{1, "again"}}); }, "can't export from sprite\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The recorder lives for the whole test, so it is emptied to make the count of 1 hold for
        // each case alone.
        log.clear();
        auto m = load_sprite([&](sw::Timeline& t) {
            c.write(t);
            t.showFrame();
        });
        EXPECT_EQ(log.count(c.message), 1);
        // All four lookups run for every case, so a tag that slipped into the movie under a
        // different kind would be noticed too.
        EXPECT_EQ(m->get()->get_character_def(5), nullptr);
        EXPECT_EQ(m->get()->get_font(5), nullptr);
        EXPECT_EQ(m->get()->find_bitmap_character(5), nullptr);
        EXPECT_EQ(m->get()->find_export("again"), nullptr);
        // The frame after the refused tag is still read, so a refusal costs that one tag and not
        // the rest of the sprite.
        EXPECT_EQ(sprite(*m)->get_frame_count(), 1);
    }
}

TEST_F(MovieClipDef, SoundDefinedInsideASpriteIsRefused) {
    struct output : sound_handler {
        // Returns 0 as the sound's id; the one deletion counted at the end shows that 0 is treated
        // as a real sound and released.
        int create_sound(const void*, int, int, int, int, bool) override { return 0; }
        void append_sound(int, const void*, int) override {}
        void play_sound(int, int) override {}
        void stop_sound(int) override {}
        void delete_sound(int) override { deleted++; }
        int deleted = 0;
    } out;
    // Set before loading, because the sound is created while the tag is read.
    set_sound_handler(&out);
    {
        auto m = load_sprite([](sw::Timeline& t) {
            t.defineSound(5, 3, 0, false, false, 1, {0});
            t.showFrame();
        });
        EXPECT_EQ(log.count("add sam appears in sprite tags!\n"), 1);
        EXPECT_EQ(m->get()->find_sound(5), nullptr);
    }
    EXPECT_EQ(out.deleted, 1); // the refused sample released its sound
    // The handler is a local object, so the global pointer to it must be cleared before the test
    // returns.
    set_sound_handler(nullptr);
}

TEST_F(MovieClipDef, UnknownTagsInsideASpriteAreMessagesNotErrors) {
    auto m = load_sprite([](sw::Timeline& t) {
        t.raw(150, {1, 2, 3});
        t.showFrame();
    });
    // An assertion, since the loop below would pass without checking anything if the line were
    // missing.
    ASSERT_EQ(log.count("*** no tag loader for type 150\n"), 1);
    for (const auto& line : log.lines())
        if (line.text == "*** no tag loader for type 150\n") EXPECT_FALSE(line.error);
    EXPECT_EQ(sprite(*m)->get_frame_count(), 1);
}

TEST_F(MovieClipDef, ControlTagAfterTheLastFrameIsDropped) {
    auto m = load_sprite(
        [](sw::Timeline& t) {
            // Belongs to frame 0, the only frame the sprite declares, so this one is kept.
            t.removeObject2(1);
            t.showFrame();
            // Read after the first frame was shown, so it would go to index 1, which a count of 1
            // does not have.
            t.removeObject2(2); // frame 1 of a one-frame sprite
            t.showFrame();
        },
        1);
    EXPECT_EQ(frame_tags(sprite(*m), 0).size(), 1u);
    EXPECT_EQ(sprite(*m)->frame_tags(1), nullptr);
    EXPECT_TRUE(log.contains("beyond the frame count 1 dropped"));
}

TEST_F(MovieClipDef, DroppedPlaceRecordLeavesNoDanglingDepthValue) {
    auto m = load_sprite(
        [](sw::Timeline& t) {
            sw::PlaceObject p;
            p.depth = 1;
            p.characterId = 1;
            p.matrix = sw::Matrix{};
            t.placeObject2(p);
            t.showFrame();
            // Both records are for depth 1, so the dropped one competes with the kept one for the
            // same entry in the depth table.
            p.matrix->translateX = 40; // in a frame past the count: dropped
            t.placeObject2(p);
            t.showFrame();
        },
        1);
    sprite_definition* s = sprite(*m);
    // The cast relies on the first tag of frame 0 being the placeObject2 record written above.
    auto* kept = static_cast<place_object_2*>(frame_tags(s, 0)[0]);
    const matrix* const* mat = s->m_depth_matrices.find_value(1);
    ASSERT_NE(mat, nullptr);
    // Compares addresses, not values: the table points into the placement records, so an entry
    // from the dropped record would point at something the timeline does not keep.
    EXPECT_EQ(*mat, kept->get_matrix());
}

TEST_F(MovieClipDef, EmptyTimelineHasOneFrameWithOneInertTag) {
    // With neither a player nor an owner, the definition has to supply its own timeline.
    smart_ptr<sprite_definition> empty(new sprite_definition(nullptr, nullptr));
    EXPECT_EQ(empty->get_frame_count(), 1);
    EXPECT_EQ(empty->get_loaded_frame_count(), 1);
    auto tags = frame_tags(empty.get_ptr(), 0);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_FALSE(tags[0]->is_place_tag());
    EXPECT_FALSE(tags[0]->is_action_tag());
    swfdefs::recording_target target;
    tags[0]->execute(&target);
    // Running the tag on a recording target leaves no calls, so playing this frame changes nothing
    // in the clip.
    EXPECT_TRUE(target.m_calls.empty());
    EXPECT_EQ(empty->get_character_def(1), nullptr);
    EXPECT_EQ(empty->frame_tags(1), nullptr);
}

TEST_F(MovieClipDef, SpriteInsideASpriteIsReadButRefused) {
    auto m = load_sprite([](sw::Timeline& t) {
        sw::Timeline inner;
        inner.showFrame();
        inner.end();
        // The inner sprite has a complete timeline of its own, so it is refused for where it
        // stands and not for being malformed.
        t.defineSprite(7, inner);
        t.showFrame();
    });
    EXPECT_EQ(log.count("add_character tag appears in sprite tags!\n"), 1);
    EXPECT_EQ(m->get()->get_character_def(7), nullptr);
}

TEST_F(MovieClipDef, TruncatedSpriteEndsItsLoop) {
    // A DefineSprite whose nested tag claims more bytes than the sprite holds.
    sw::Movie mv;
    mv.raw(sw::TAG_DEFINE_SPRITE, {2, 0, 1, 0, 0xBF, 0x25, 0xFF, 0xFF, 0xFF, 0x00});
    mv.showFrame();
    mv.end();
    loaded_movie m(mv);
    ASSERT_NE(m->get_character_def(2), nullptr);
    // The movie goes on after the damaged sprite and reaches its own frame, so the broken length
    // does not swallow the tags that follow.
    EXPECT_EQ(m->get_frame_count(), 1);
    EXPECT_EQ(m->get_loading_frame(), 1);
}

}  // namespace movie_clip_def_test
