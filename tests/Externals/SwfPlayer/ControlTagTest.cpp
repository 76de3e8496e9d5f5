// Frame control records run forward and in reverse on a movie clip stand-in.
#include "PlayerDefsTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/execute_tags.h"
#include "swfplayer/tag_loader.h"

#include <gtest/gtest.h>

#include <functional>

// Everything below stays inside this file when unity builds join test files.
namespace control_tag_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using swfdefs::frame_tags;
using swfdefs::loaded_movie;
using swfdefs::recording_target;

namespace {

// Fixture that loads a small movie, hands its records to the tests and lets a recording target
// note every call they make. Nothing is drawn: the tests judge a record purely by the operation,
// arguments and pointers that reach m_calls.
class ControlTags : public testing::Test {
protected:
    void SetUp() override {
        // The loader table is shared by the whole process, so it is emptied before the standard
        // loaders go in and again in TearDown; other tests then neither leave entries here nor
        // inherit any.
        clear_tag_loaders();
        register_standard_tag_loaders();
    }
    void TearDown() override { clear_tag_loaders(); }
    // Writes a one-frame movie from what fill adds, loads it and returns the records of frame 0 in
    // file order. The loaded movie is kept in the fixture so that the returned pointers can be
    // used after the call; a second call replaces it, so pointers from an earlier call must not be
    // used afterwards.
    std::vector<execute_tag*> load(const std::function<void(sw::Movie&)>& fill) {
        sw::Movie mv;
        fill(mv);
        mv.showFrame();
        mv.end();
        movie = std::make_unique<loaded_movie>(mv);
        return frame_tags(movie->get(), 0);
    }
    swftest::LogRecorder log;
    recording_target target;
    std::unique_ptr<loaded_movie> movie;
};

} // namespace

// The fields present in a PlaceObject2 record choose the operation: a character alone adds, the
// move flag alone moves, and both together replace.
TEST_F(ControlTags, PlaceRecordsCallAddMoveOrReplace) {
    sw::PlaceObject add;
    add.depth = 2;
    add.characterId = 5;
    add.ratio = 32768;
    add.clipDepth = 7;
    add.name = "btn";
    sw::PlaceObject move;
    move.depth = 2;
    move.move = true;
    move.matrix = sw::Matrix{};
    sw::PlaceObject replace;
    replace.depth = 2;
    replace.characterId = 6;
    replace.move = true;
    auto tags = load([&](sw::Movie& mv) {
        mv.placeObject2(add);
        mv.placeObject2(move);
        mv.placeObject2(replace);
        mv.placeObject(5, 3, sw::Matrix{});
    });
    ASSERT_EQ(tags.size(), 4u);
    for (execute_tag* t : tags) t->execute(&target);
    ASSERT_EQ(target.m_calls.size(), 4u);

    const auto& a = target.m_calls[0];
    EXPECT_EQ(a.m_op, "add");
    EXPECT_EQ(a.m_id, 5);
    EXPECT_EQ(a.m_depth, 2);
    EXPECT_EQ(a.m_name, "btn");
    EXPECT_TRUE(a.m_replace);
    // Optional fields the record lacks reach the target as null pointers, not as identity values.
    EXPECT_EQ(a.m_matrix, nullptr);
    EXPECT_EQ(a.m_cxform, nullptr);
    EXPECT_EQ(a.m_effect, nullptr);
    // The 16-bit ratio is scaled by 65535, so 32768 arrives as about 0.500008; the tolerance is
    // tight enough to tell that from exactly 0.5.
    EXPECT_NEAR(a.m_ratio, 32768.0f / 65535.0f, 1e-6);
    EXPECT_EQ(a.m_clip_depth, 7);

    const auto& m = target.m_calls[1];
    EXPECT_EQ(m.m_op, "move");
    // Compares addresses: the target is handed the matrix held by the record itself. The matrix
    // was set explicitly above, since a record without one would give null.
    EXPECT_EQ(m.m_matrix, static_cast<place_object_2*>(tags[1])->get_matrix());
    EXPECT_EQ(m.m_ratio, 0.0f);

    EXPECT_EQ(target.m_calls[2].m_op, "replace");
    EXPECT_EQ(target.m_calls[2].m_id, 6);
    EXPECT_EQ(target.m_calls[2].m_name, ""); // the shared empty name

    // The first PlaceObject form never replaces what stands at its depth.
    EXPECT_EQ(target.m_calls[3].m_op, "add");
    EXPECT_FALSE(target.m_calls[3].m_replace);
    EXPECT_NE(target.m_calls[3].m_matrix, nullptr);
}

TEST_F(ControlTags, StateOnlyExecutionIsTheSameOperation) {
    sw::PlaceObject add;
    add.depth = 1;
    add.characterId = 1;
    auto tags = load([&](sw::Movie& mv) {
        mv.placeObject2(add);
        mv.removeObject2(1);
    });
    for (execute_tag* t : tags) t->execute_state(&target);
    ASSERT_EQ(target.m_calls.size(), 2u);
    EXPECT_EQ(target.m_calls[0].m_op, "add");
    EXPECT_EQ(target.m_calls[1].m_op, "remove");
    // RemoveObject2 stores a depth and no character, which the target sees as id -1.
    EXPECT_EQ(target.m_calls[1].m_id, -1);
}

TEST_F(ControlTags, ReverseMoveWithoutEarlierPlaceRestoresIdentity) {
    sw::PlaceObject move;
    move.depth = 4;
    move.move = true;
    move.matrix = sw::Matrix{false, 1, 1, false, 0, 0, 100, 0};
    // The ratio is the move's own, 65535 / 65535 = 1.0. Reversing resets matrix and colour
    // transform but passes this value through.
    move.ratio = 65535;
    auto tags = load([&](sw::Movie& mv) { mv.placeObject2(move); });
    tags[0]->execute_state_reverse(&target, 3);
    // With no earlier record at depth 4, undoing the move still issues one move, carrying identity
    // values in place of the record's matrix.
    ASSERT_EQ(target.m_calls.size(), 1u);
    const auto& c = target.m_calls[0];
    EXPECT_EQ(c.m_op, "move");
    EXPECT_EQ(c.m_depth, 4);
    ASSERT_NE(c.m_matrix, nullptr);
    EXPECT_TRUE(c.m_matrix->is_identity());
    ASSERT_NE(c.m_cxform, nullptr);
    EXPECT_TRUE(c.m_cxform->is_identity());
    EXPECT_FLOAT_EQ(c.m_ratio, 1.0f);
}

TEST_F(ControlTags, ReverseMoveRestoresThePreviousRecordsValues) {
    sw::PlaceObject add;
    add.depth = 4;
    add.characterId = 1;
    add.matrix = sw::Matrix{false, 1, 1, false, 0, 0, 20, 0};
    sw::PlaceObject move;
    move.depth = 4;
    move.move = true;
    move.matrix = sw::Matrix{false, 1, 1, false, 0, 0, 40, 0};
    auto tags = load([&](sw::Movie& mv) {
        mv.placeObject2(add);
        mv.placeObject2(move);
    });
    tags[1]->execute_state_reverse(&target, 1);
    // One recorded call also shows that a reversed move does not ask the target for an earlier
    // record, which a reversed replace or remove does through find_previous.
    ASSERT_EQ(target.m_calls.size(), 1u);
    EXPECT_EQ(target.m_calls[0].m_matrix, static_cast<place_object_2*>(tags[0])->get_matrix());
    // The add had no colour transform, so identity stands in for it.
    EXPECT_TRUE(target.m_calls[0].m_cxform->is_identity());
}

TEST_F(ControlTags, ReversePlaceRemovesWhatItPlaced) {
    sw::PlaceObject add;
    add.depth = 6;
    add.characterId = 3;
    auto tags = load([&](sw::Movie& mv) {
        mv.placeObject2(add);
        mv.placeObject(3, 7, sw::Matrix{});
    });
    tags[0]->execute_state_reverse(&target, 0);
    tags[1]->execute_state_reverse(&target, 0);
    ASSERT_EQ(target.m_calls.size(), 2u);
    EXPECT_EQ(target.m_calls[0].m_op, "remove");
    EXPECT_EQ(target.m_calls[0].m_depth, 6);
    EXPECT_EQ(target.m_calls[0].m_id, -1);
    EXPECT_EQ(target.m_calls[1].m_id, 3); // the first form names its character
}

TEST_F(ControlTags, ReverseReplaceAndRemoveRunThePreviousRecordOrLog) {
    sw::PlaceObject earlier;
    earlier.depth = 2;
    earlier.characterId = 1;
    sw::PlaceObject replace;
    replace.depth = 2;
    replace.characterId = 9;
    replace.move = true;
    auto tags = load([&](sw::Movie& mv) {
        mv.placeObject2(earlier);
        mv.placeObject2(replace);
        mv.removeObject(9, 2);
    });

    // Nothing earlier: both log and change nothing.
    tags[1]->execute_state_reverse(&target, 5);
    tags[2]->execute_state_reverse(&target, 6);
    // The numbers in the message are the frame passed in and the depth of the record.
    EXPECT_TRUE(log.contains("reverse REPLACE can't find previous replace or add tag(5, 2)\n"));
    EXPECT_TRUE(log.contains("reverse REMOVE can't find previous replace or add tag(6, 2)\n"));
    ASSERT_EQ(target.m_calls.size(), 2u);
    EXPECT_EQ(target.m_calls[0].m_op, "find_previous");
    // The replace looks up by depth alone and passes -1, although it has character 9 itself; the
    // RemoveObject record names its character, so its lookup below carries 9.
    EXPECT_EQ(target.m_calls[0].m_id, -1);
    EXPECT_EQ(target.m_calls[0].m_frame, 5);
    EXPECT_EQ(target.m_calls[1].m_id, 9);

    // With an earlier record it runs that record's state on the target.
    target.m_calls.clear();
    // The recording target answers find_previous with this record, so the lookup now succeeds and
    // is followed by the add of character 1.
    target.m_previous = tags[0];
    tags[1]->execute_state_reverse(&target, 5);
    ASSERT_EQ(target.m_calls.size(), 2u);
    EXPECT_EQ(target.m_calls[1].m_op, "add");
    EXPECT_EQ(target.m_calls[1].m_id, 1);
}

TEST_F(ControlTags, BackgroundColourTakesTheTargetsAlpha) {
    struct Case {
        float alpha;
        int expected;
    };
    // The alpha is scaled to 0..255 and rounded: 0.5 * 255 = 127.5 gives 128, where truncation
    // would give 127, and 0.2 gives 51. The alpha of 255 given to the writer has no effect on the
    // result.
    for (const Case& c : {Case{0.5f, 128}, Case{1.0f, 255}, Case{0.0f, 0}, Case{0.2f, 51}}) {
        auto tags = load([&](sw::Movie& mv) { mv.setBackgroundColor({200, 100, 50, 255}); });
        target.m_background_alpha = c.alpha;
        tags[0]->execute(&target);
        EXPECT_EQ(target.m_background, rgba(200, 100, 50, static_cast<std::uint8_t>(c.expected))) << c.alpha;
    }
}

}  // namespace control_tag_test
