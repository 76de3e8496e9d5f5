// Generic characters, the character interface's defaults, mouse dragging, display callbacks and
// bitmap characters.
#include "PlayerDefsTestSupport.h"

#include "swfplayer/as_function.h"
#include "swfplayer/bitmap_character.h"
#include "swfplayer/character.h"
#include "swfplayer/character_def.h"
#include "swfplayer/generic_character.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace generic_character_test {

using namespace swfplayer;

namespace {

// A definition covering (0..100, 0..50) in its own space.
struct box_def : character_def {
    box_def() : character_def(nullptr) {}
    // All four edges count as inside; the hit tests below rely on that.
    bool point_test_local(float x, float y) override { return x >= 0 && x <= 100 && y >= 0 && y <= 50; }
    void get_bound(rect* r) override { *r = rect(0, 100, 0, 50); }
    // Notes who was drawn and draws nothing, so render calls seen in a test come from elsewhere.
    void display(character* instance) override { displayed.push_back(instance); }
    std::vector<character*> displayed;
};

// The root movie clip's part: mouse position and drag state, and the answers children forward.
struct stage_clip : character {
    // Has no parent and answers as its own root, which ends the chain of calls that children pass
    // upward.
    stage_clip() : character(nullptr, nullptr, -1, KIND_SPRITE) {}
    void get_mouse_state(int* x, int* y, int* buttons) override {
        *x = m_mouse_x;
        *y = m_mouse_y;
        *buttons = 1;
    }
    character* get_root_movie() override { return this; }
    void get_drag_state(drag_state* st) override { *st = m_drag; }
    // Counts the writes as well as storing the state, so a test can tell one store from a store on
    // every drag step.
    void set_drag_state(const drag_state& st) override {
        m_drag = st;
        m_sets++;
    }
    movie_definition_sub* get_movie_definition() override { return m_movie; }
    character_def* find_exported_resource(const rt_string& name) override {
        return name == "box" ? m_export : nullptr;
    }
    int m_mouse_x = 0, m_mouse_y = 0;
    drag_state m_drag;
    int m_sets = 0;
    // Both pointers are borrowed: the test that sets them keeps the targets alive or makes sure
    // they are never followed.
    movie_definition_sub* m_movie = nullptr;
    character_def* m_export = nullptr;
};

// Column 2 of a matrix holds the offset, x in row 0 and y in row 1.
matrix translation(float x, float y) {
    matrix m;
    m.set(0, 2, x);
    m.set(1, 2, y);
    return m;
}

// Gives the same screen point whatever the mouse does, so a drag that follows the anchor cannot be
// mistaken for one that follows the mouse.
struct fixed_anchor : anchor_3d {
    void GetScreenPosition(int* x, int* y) override {
        *x = 7;
        *y = 9;
    }
};

} // namespace

TEST(GenericCharacter, DefaultInstanceOfADefinitionHoldsIt) {
    smart_ptr<box_def> def(new box_def);
    character* ch = def->create_character_instance(nullptr, 12);
    ASSERT_NE(ch, nullptr);
    // The new instance comes back as a raw pointer; this reference is what keeps it alive and
    // later frees it.
    smart_ptr<character> hold(ch);
    // One reference is the test's own, the other is held by the instance.
    EXPECT_EQ(def->get_ref_count(), 2);
    EXPECT_EQ(ch->get_id(), 12);
    EXPECT_EQ(ch->get_character_def(), def.get_ptr());
    EXPECT_EQ(ch->get_kind(), character::KIND_GENERIC);
    EXPECT_FALSE(ch->get_need_advance());
    for (int id : {0, 1, 3}) EXPECT_TRUE(ch->is(id)) << id;
    for (int id : {2, 10, 32}) EXPECT_FALSE(ch->is(id)) << id;
    // Dropping the last reference destroys the instance, which gives back its hold on the
    // definition.
    hold = nullptr;
    EXPECT_EQ(def->get_ref_count(), 1);
}

TEST(GenericCharacter, MouseTargetOnlyWhereTheDefinitionIsHitInLocalSpace) {
    smart_ptr<box_def> def(new box_def);
    smart_ptr<generic_character> ch(new generic_character(nullptr, def.get_ptr(), nullptr, 1));
    matrix m;
    m.set_scale_rotation(2, 2, 0);
    m.set(0, 2, 1000);
    m.set(1, 2, 500);
    ch->set_matrix(m);
    struct Case {
        float x, y;
        bool hit;
    };
    // The point is taken back through the matrix: x 1200 becomes (1200 - 1000) / 2 = 100 and y 600
    // becomes 50, the far corner, still inside. x 1201 gives 100.5, x 999 gives -0.5 and y 601
    // gives 50.5, all outside.
    for (const Case& c : {Case{1000, 500, true}, Case{1200, 600, true}, Case{1201, 600, false}, Case{999, 550, false},
                          Case{1100, 601, false}}) {
        EXPECT_EQ(ch->find_mouse_target(c.x, c.y), c.hit ? ch.get_ptr() : nullptr) << c.x << "," << c.y;
        EXPECT_EQ(ch->contains_point(c.x, c.y), c.hit);
    }
}

TEST(GenericCharacter, DisplayDrawsTheDefinitionThenTheCallback) {
    swfdefs::scoped_render_handler render;
    smart_ptr<box_def> def(new box_def);
    smart_ptr<generic_character> ch(new generic_character(nullptr, def.get_ptr(), nullptr, 1));
    ch->display();
    EXPECT_EQ(def->displayed.size(), 1u);
    // Without a callback the handler is not told of external drawing at all.
    EXPECT_TRUE(render.handler.m_calls.empty());

    // The callback is a lambda without captures and cannot reach the local vector. A static
    // pointer can be used there without a capture, and is set anew on each run.
    static std::vector<std::string>* order;
    std::vector<std::string> seen;
    order = &seen;
    ch->set_matrix(translation(30, 40));
    ch->set_display_callback(
        [](const display_info& info, void* user) {
            order->push_back("callback");
            // The address is only a marker to compare; it is never followed.
            EXPECT_EQ(user, reinterpret_cast<void*>(0x55));
            // The character has no parent, so its world matrix is its own offset of 30, 40.
            EXPECT_FLOAT_EQ(info.m_world_matrix.m_[0][2], 30);
            EXPECT_NE(info.m_character, nullptr);
        },
        reinterpret_cast<void*>(0x55));
    ch->display();
    EXPECT_EQ(def->displayed.size(), 2u);
    EXPECT_EQ(seen, (std::vector<std::string>{"callback"}));
    // The list covers both displays. The first added nothing, and the second wraps the callback in
    // one begin and end pair.
    EXPECT_EQ(render.handler.m_calls, (std::vector<std::string>{"begin_external_drawing", "end_external_drawing"}));
}

TEST(GenericCharacter, AttachingACallbackMakesTheOwnRecordAndKeepsTheLook) {
    smart_ptr<box_def> def(new box_def);
    smart_ptr<generic_character> ch(new generic_character(nullptr, def.get_ptr(), nullptr, 1));
    const matrix placed = translation(5, 6);
    cxform tint;
    tint.set(0, 0, 0.5f);
    // The character keeps the addresses of these two values and makes no copy, so it does not need
    // a record of its own yet.
    ch->set_matrix_ptr(&placed);
    ch->set_cxform_ptr(&tint);
    EXPECT_EQ(ch->get_custom(), nullptr);
    ch->set_display_callback([](const display_info&, void*) {}, nullptr);
    character_custom* custom = ch->get_custom();
    ASSERT_NE(custom, nullptr);
    // The new record starts out neutral and does not take over the placed values. That a record
    // exists therefore does not mean its matrix and colour transform are in use.
    EXPECT_TRUE(custom->m_matrix.is_identity());
    EXPECT_TRUE(custom->m_cxform.is_identity());
    EXPECT_EQ(custom->m_effect.m_blend_mode, 0);
    EXPECT_EQ(custom->m_effect.m_filters.size(), 0);
    EXPECT_TRUE(custom->m_name.empty());
    EXPECT_EQ(custom->m_anchor, nullptr);
    // Still the placed values.
    EXPECT_EQ(&ch->get_matrix(), &placed);
    EXPECT_EQ(&ch->get_cxform(), &tint);
}

TEST(CharacterDefaults, BareCharacterAnswersTheDefaultTable) {
    // No player, no parent and no definition, so each answer below is the base class's own.
    smart_ptr<character> ch(new character(nullptr, nullptr, 3, character::KIND_GENERIC));
    EXPECT_EQ(ch->get_environment(), nullptr);
    EXPECT_FLOAT_EQ(ch->get_screen_scale(), 1.0f);
    EXPECT_EQ(ch->get_movie_definition(), nullptr);
    EXPECT_EQ(ch->find_exported_resource("box"), nullptr);
    EXPECT_EQ(ch->call_method_args("f", "%d", 1), nullptr);
    EXPECT_TRUE(ch->call_method("f", nullptr, 0).empty());
    EXPECT_EQ(ch->get_play_state(), 1);
    EXPECT_FALSE(ch->goto_labeled_frame("x"));
    EXPECT_EQ(ch->find_previous_replace_or_add_tag(0, 1, 1), nullptr);
    // A bare nullptr would fit both overloads; the casts choose one each.
    EXPECT_EQ(ch->replace_me(static_cast<character_def*>(nullptr)), nullptr);
    EXPECT_EQ(ch->replace_me(static_cast<movie_definition_sub*>(nullptr)), nullptr);
    EXPECT_EQ(ch->add_display_object(1, nullptr, nullptr, 1, false, nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(ch->clone_character("copy", 2), nullptr);
    EXPECT_FLOAT_EQ(ch->get_background_alpha(), 1.0f);
    // An unknown variable gives an empty string and not null, so the result can be used as text
    // directly.
    EXPECT_STREQ(ch->get_variable("a/b"), "");
    // The frame queries say -1 for a character without frames, while goto_frame answers 0.
    EXPECT_EQ(ch->get_current_frame(), -1);
    EXPECT_EQ(ch->get_frame_count(), -1);
    EXPECT_EQ(ch->get_loaded_frames(), -1);
    EXPECT_EQ(ch->goto_frame(4), 0);
    EXPECT_TRUE(ch->is_enabled_along_chain());
    EXPECT_EQ(ch->get_root_movie(), nullptr);
    EXPECT_EQ(ch->find_mouse_target(0, 0), nullptr);
    EXPECT_FALSE(ch->contains_point(0, 0));
    EXPECT_TRUE(ch->accepts_timeline_moves());
    EXPECT_FALSE(ch->has_key_press_handler());
    // Starting from 5 shows that the call writes all three outputs; left alone, they would add up
    // to 15.
    int x = 5, y = 5, buttons = 5;
    ch->get_mouse_state(&x, &y, &buttons);
    EXPECT_EQ(x + y + buttons, 0);
    drag_state st;
    st.m_lock_center = true;
    ch->get_drag_state(&st);
    EXPECT_TRUE(st.m_lock_center); // untouched without a parent
    // A bare character starts out wanting an advance, and one advance clears the wish. The generic
    // instance in the first test starts without it.
    EXPECT_TRUE(ch->get_need_advance());
    ch->advance(0.1f);
    EXPECT_FALSE(ch->get_need_advance());
    EXPECT_FLOAT_EQ(ch->get_width(), 0);
    // The script-object defaults.
    EXPECT_STREQ(ch->type_name(), "object");
    EXPECT_TRUE(ch->to_bool());
}

TEST(CharacterDefaults, ForwardingOperationsAskTheLiveParent) {
    smart_ptr<stage_clip> stage(new stage_clip);
    smart_ptr<box_def> exported(new box_def);
    stage->m_export = exported.get_ptr();
    // A made-up address that is only passed along and compared. It is set back to null before the
    // stage goes away.
    stage->m_movie = reinterpret_cast<movie_definition_sub*>(0x10);
    stage->m_drag.m_bound = true;
    smart_ptr<character> child(new character(nullptr, stage.get_ptr(), 1, character::KIND_GENERIC));
    EXPECT_EQ(child->get_root_movie(), stage.get_ptr());
    EXPECT_EQ(child->get_movie_definition(), stage->m_movie);
    EXPECT_EQ(child->find_exported_resource("box"), exported.get_ptr());
    drag_state st;
    child->get_drag_state(&st);
    EXPECT_TRUE(st.m_bound);
    stage->m_movie = nullptr;
    stage = nullptr; // the parent dies: forwarding answers none
    // The child's link to its parent does not keep the parent alive. It reads as null once the
    // stage is gone, and calls that would have been forwarded fall back to the defaults.
    EXPECT_EQ(child->get_parent(), nullptr);
    EXPECT_EQ(child->get_root_movie(), nullptr);
    EXPECT_EQ(child->find_exported_resource("box"), nullptr);
}

namespace {

// A clip with one child: refreshing it refreshes the child, as movie clips do.
struct clip_with_child : character {
    explicit clip_with_child(character* parent) : character(nullptr, parent, 1, KIND_SPRITE) {}
    void refresh_world_matrix() override {
        // The clip's own matrix comes first because the child's is built from it; in the other
        // order the child would combine with the old one.
        character::refresh_world_matrix();
        refreshed++;
        if (child) child->refresh_world_matrix();
    }
    void refresh_world_cxform() override {
        character::refresh_world_cxform();
        if (child) child->refresh_world_cxform();
    }
    // Not owned. The test resets it at the end, because the child is destroyed before the clip.
    character* child = nullptr;
    int refreshed = 0;
};

} // namespace

TEST(CharacterDefaults, WorldMatrixIsRecomputedFromTheOutermostStaleAncestor) {
    smart_ptr<stage_clip> stage(new stage_clip);
    smart_ptr<clip_with_child> parent(new clip_with_child(stage.get_ptr()));
    smart_ptr<character> child(new character(nullptr, parent.get_ptr(), 2, character::KIND_GENERIC));
    parent->child = child.get_ptr();
    parent->set_matrix(translation(100, 0));
    child->set_matrix(translation(0, 50));
    // The clip's offset of 100, 0 and the child's 0, 50 add up to 100, 50.
    EXPECT_FLOAT_EQ(child->get_world_matrix().m_[0][2], 100);
    EXPECT_FLOAT_EQ(child->get_world_matrix().m_[1][2], 50);
    // Counting starts again here, so that only refreshes caused by the next move are seen.
    parent->refreshed = 0;
    parent->set_matrix(translation(300, 0));
    EXPECT_FLOAT_EQ(child->get_world_matrix().m_[0][2], 300);
    EXPECT_FLOAT_EQ(child->get_world_matrix().m_[1][2], 50);
    // Two reads follow the move but the clip is refreshed once: the first read brings the chain up
    // to date, and the second finds nothing stale.
    EXPECT_EQ(parent->refreshed, 1);
    cxform half;
    half.set(3, 0, 0.5f);
    parent->set_cxform(half);
    child->set_cxform(half);
    // The multipliers along the chain are multiplied: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(child->get_world_cxform().m_[3][0], 0.25f);
    parent->child = nullptr;
}

namespace {

// Movie clips hand the drag state to the root.
struct forwarding_clip : character {
    forwarding_clip(character* parent, int id) : character(nullptr, parent, id, KIND_SPRITE) {}
    // Passes the state up parent by parent until it reaches the stage, which stores it. Without
    // this step the grab offset found by a drag would not get there.
    void set_drag_state(const drag_state& st) override {
        if (character* p = get_parent()) p->set_drag_state(st);
    }
};

// Builds the chain stage, parent, dragged, with the parent at 1000, 2000 and the dragged clip at
// 100, 100 inside it. The stage's drag state already names the dragged clip; each test sets the
// mouse and the mode.
struct drag_fixture {
    drag_fixture() {
        stage = new stage_clip;
        parent = new forwarding_clip(stage.get_ptr(), 1);
        parent->set_matrix(translation(1000, 2000));
        dragged = new forwarding_clip(parent.get_ptr(), 2);
        dragged->set_matrix(translation(100, 100));
        stage->m_drag.m_character = dragged.get_ptr();
    }
    smart_ptr<stage_clip> stage;
    smart_ptr<character> parent;
    smart_ptr<character> dragged;
};

} // namespace

TEST(MouseDrag, LockCentreKeepsTheOriginUnderTheMouse) {
    drag_fixture f;
    f.stage->m_drag.m_lock_center = true;
    f.stage->m_mouse_x = 150;
    f.stage->m_mouse_y = 160;
    // Cleared first, so that the flag seen afterwards must have been set by the drag.
    f.dragged->set_need_advance(false);
    f.dragged->do_mouse_drag();
    EXPECT_TRUE(f.dragged->get_need_advance());
    const matrix& world = f.dragged->get_world_matrix();
    // The mouse is in pixels of 20 twips: 150 and 160 become 3000 and 3200 in world space. The
    // parent's offset has to be taken out of the clip's own matrix, or the clip would land too far
    // out.
    EXPECT_FLOAT_EQ(world.m_[0][2], 3000);
    EXPECT_FLOAT_EQ(world.m_[1][2], 3200);
    // The drag writes to the character's own record, which is the matrix in use from then on.
    EXPECT_EQ(&f.dragged->get_matrix(), &f.dragged->get_custom()->m_matrix);
}

TEST(MouseDrag, GrabOffsetIsTakenOnTheFirstStepAndKept) {
    drag_fixture f;
    f.stage->m_mouse_x = 10; // 200 twips; the character stands at 100
    f.stage->m_mouse_y = 10;
    f.dragged->do_mouse_drag();
    EXPECT_TRUE(f.stage->m_drag.m_origin_set);
    // The mouse stands at 200 twips and the character at 100, so the offset is 100. The first step
    // only notes it and leaves the character where it was.
    EXPECT_FLOAT_EQ(f.stage->m_drag.m_origin_offset_x, 100);
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[0][2], 100);
    f.stage->m_mouse_x = 20;
    f.stage->m_mouse_y = 15;
    f.dragged->do_mouse_drag();
    // Mouse x 20 is 400 twips, less the offset of 100 gives 300; y 15 is 300 twips, less 100 gives
    // 200.
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[0][2], 300);
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[1][2], 200);
    EXPECT_EQ(f.stage->m_sets, 1); // the offset is stored once
}

TEST(MouseDrag, ConstrainedDragPinsToTheRectangle) {
    drag_fixture f;
    f.stage->m_drag.m_lock_center = true;
    // With the parent at the origin, its space and the world are the same and the expected values
    // are plain twips.
    f.parent->set_matrix(translation(0, 0));
    f.stage->m_drag.m_bound = true;
    f.stage->m_drag.m_bound_x0 = 10;
    f.stage->m_drag.m_bound_y0 = 10;
    f.stage->m_drag.m_bound_x1 = 50;
    f.stage->m_drag.m_bound_y1 = 40;
    f.stage->m_mouse_x = 500;
    f.stage->m_mouse_y = -3;
    f.dragged->do_mouse_drag();
    // The bounds are in pixels like the mouse. x 500 is held at 50, which is 1000 twips, and y -3
    // is raised to 10, which is 200.
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[0][2], 1000);
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[1][2], 200);
}

TEST(MouseDrag, OnlyTheDraggedCharacterMoves) {
    drag_fixture f;
    // The state names the parent, so the call on the other clip has to return without moving it or
    // waking it.
    f.stage->m_drag.m_character = f.parent.get_ptr();
    f.dragged->set_need_advance(false);
    f.dragged->do_mouse_drag();
    EXPECT_FALSE(f.dragged->get_need_advance());
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[0][2], 100);
}

TEST(MouseDrag, AnchoredAncestorMapsTheMouse) {
    drag_fixture f;
    fixed_anchor anchor;
    f.parent->get_or_create_custom()->m_anchor = &anchor;
    f.parent->set_matrix(translation(0, 0));
    f.stage->m_drag.m_lock_center = true;
    f.stage->m_mouse_x = 100;
    f.dragged->do_mouse_drag();
    // The anchor's point 7, 9 stands in for the mouse: 7 * 20 = 140 and 9 * 20 = 180. The mouse's
    // own x of 100 would have given 2000.
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[0][2], 140);
    EXPECT_FLOAT_EQ(f.dragged->get_matrix().m_[1][2], 180);
}

TEST(CharacterEffects, CopiedEffectOwnsItsFilterList) {
    effect source;
    source.m_blend_mode = 3;
    filter glow;
    glow.m_type = filter::GLOW;
    glow.m_blur_x = 4;
    source.m_filters.push_back(glow);
    smart_ptr<character> ch(new character(nullptr, nullptr, 1, character::KIND_SPRITE));
    ch->set_effect(source);
    ASSERT_EQ(ch->get_effect().m_filters.size(), 1);
    EXPECT_EQ(ch->get_effect().m_blend_mode, 3);
    // Editing an element in place would show through shared storage, and the push after it would
    // show through a shared list. The source has to stay clear of both.
    ch->get_custom()->m_effect.m_filters[0].m_blur_x = 9;
    ch->get_custom()->m_effect.m_filters.push_back(glow);
    EXPECT_FLOAT_EQ(source.m_filters[0].m_blur_x, 4);
    EXPECT_EQ(source.m_filters.size(), 1);
}

TEST(CharacterNames, InternedNamesAreSharedOthersCopied) {
    smart_ptr<character> ch(new character(nullptr, nullptr, 1, character::KIND_SPRITE));
    rt_string interned("shared");
    interned.set_constant(true);
    ch->set_name(&interned);
    // A constant string is kept by address, so naming the character needs no record of its own.
    EXPECT_EQ(&ch->get_name(), &interned);
    EXPECT_EQ(ch->get_custom(), nullptr);
    rt_string plain("own");
    ch->set_name(&plain);
    // Any other string is copied, so the caller may change or drop it afterwards.
    EXPECT_NE(&ch->get_name(), &plain);
    EXPECT_EQ(ch->get_name(), "own");
    ch->set_name(nullptr);
    // A null name gives the shared empty string, so get_name always has something to refer to.
    EXPECT_EQ(&ch->get_name(), &character::empty_name());
}

TEST(BitmapCharacter, CoversItsBitmapInTwipsEdgesIncluded) {
    smart_ptr<bitmap_character> def(new bitmap_character(nullptr, new swfdefs::test_bitmap(64, 32)));
    EXPECT_TRUE(def->is(AS_BITMAP_CHARACTER));
    EXPECT_TRUE(def->is(AS_CHARACTER_DEF));
    rect bound;
    def->get_bound(&bound);
    // 64 pixels are 64 * 20 = 1280 twips, and 32 pixels are 640.
    EXPECT_FLOAT_EQ(bound.m_x_max, 1280);
    EXPECT_FLOAT_EQ(bound.m_y_max, 640);
    EXPECT_TRUE(def->point_test_local(1280, 640));
    EXPECT_TRUE(def->point_test_local(0, 0));
    EXPECT_FALSE(def->point_test_local(1281, 0));
    EXPECT_FALSE(def->point_test_local(0, -1));
    // The rectangle is given as x from 10 to 20, then y from 30 to 40. It replaces the area taken
    // from the bitmap's size.
    smart_ptr<bitmap_character> cut(new bitmap_character(nullptr, new swfdefs::test_bitmap(64, 32), rect(10, 20, 30, 40)));
    EXPECT_TRUE(cut->point_test_local(15, 35));
    EXPECT_FALSE(cut->point_test_local(5, 35));
}

TEST(BitmapCharacter, DrawsItsBitmapWithTheInstancesWorldTransforms) {
    swfdefs::scoped_render_handler render;
    smart_ptr<bitmap_character> def(new bitmap_character(nullptr, new swfdefs::test_bitmap(4, 2)));
    smart_ptr<character> instance(def->create_character_instance(nullptr, 1));
    instance->set_matrix(translation(40, 60));
    cxform c;
    // Column 0 multiplies a channel and column 1 adds to it. Red becomes 255 * 0 + 10 = 10 and
    // alpha 0 + 128 = 128, while green and blue stay at 255.
    c.set(0, 0, 0);
    c.set(0, 1, 10);
    c.set(3, 0, 0);
    c.set(3, 1, 128);
    instance->set_cxform(c);
    instance->display();
    ASSERT_EQ(render.handler.m_draws.size(), 1u);
    const auto& d = render.handler.m_draws[0];
    EXPECT_EQ(d.m_bitmap, def->get_bitmap_info());
    EXPECT_FLOAT_EQ(d.m_matrix.m_[0][2], 40);
    // The corners are the bitmap's own size, 4 * 20 = 80 by 2 * 20 = 40; the placement at 40, 60
    // is carried by the matrix alone.
    EXPECT_FLOAT_EQ(d.m_coords.m_x_max, 80);
    EXPECT_FLOAT_EQ(d.m_coords.m_y_max, 40);
    EXPECT_FLOAT_EQ(d.m_uv.m_x_min, 0);
    EXPECT_FLOAT_EQ(d.m_uv.m_x_max, 1);
    EXPECT_FLOAT_EQ(d.m_uv.m_y_max, 1);
    EXPECT_EQ(d.m_color, rgba(10, 255, 255, 128));

    // Without a render handler nothing is drawn.
    set_render_handler(nullptr);
    instance->display();
    EXPECT_EQ(render.handler.m_draws.size(), 1u);
}

namespace {

// Shared by the tests below, so a test sets it to 0 just before the calls it counts.
int g_constructed = 0;
void widget_ctor(const fn_call& fn) {
    g_constructed++;
    // Leaves a mark on the instance, to show which object the constructor ran on.
    if (fn.this_ptr) fn.this_ptr->set_member("built", as_value(true));
}

// A definition whose class is found on demand.
struct classy_def : box_def {
    as_function* class_for_instance(character*) override {
        // Counts the requests, so a test can tell a remembered class from one that is looked up
        // again.
        asked++;
        return found;
    }
    as_function* found = nullptr;
    int asked = 0;
};

} // namespace

TEST(RegisteredClass, ConstructorRunsOnTheNewInstanceWithItsPrototype) {
    smart_ptr<player> p(new player);
    smart_ptr<as_c_function> ctor(new as_c_function(p.get_ptr(), widget_ctor));
    smart_ptr<as_object> proto(new as_object(p.get_ptr()));
    proto->set_member("kind", as_value("widget"));
    ctor->set_member("prototype", as_value(proto.get_ptr()));
    smart_ptr<classy_def> def(new classy_def);
    set_registered_class(def.get_ptr(), as_value(ctor.get_ptr()));
    EXPECT_EQ(def->get_registered_class(), ctor.get_ptr());

    smart_ptr<character> instance(new character(p.get_ptr(), nullptr, 1, character::KIND_SPRITE));
    g_constructed = 0;
    instanciate_registered_class(def.get_ptr(), instance.get_ptr());
    EXPECT_EQ(g_constructed, 1);
    // A class registered beforehand is used directly; the definition is not asked to find one.
    EXPECT_EQ(def->asked, 0);
    // The instance becomes its own this object.
    EXPECT_EQ(instance->get_this_link(), instance.get_ptr());
    as_value v;
    ASSERT_TRUE(instance->get_member("built", &v));
    EXPECT_TRUE(v.to_bool());
    // The constructor never sets this member; it is found through the prototype.
    ASSERT_TRUE(instance->get_member("kind", &v));
    EXPECT_STREQ(v.to_string(), "widget");
    EXPECT_NE(instance->get_proto(), nullptr);

    // A value that is no function clears the registration.
    set_registered_class(def.get_ptr(), as_value(proto.get_ptr()));
    EXPECT_EQ(def->get_registered_class(), nullptr);
    // The objects made with the player are let go first and the player last.
    instance = nullptr;
    def = nullptr;
    ctor = nullptr;
    proto = nullptr;
    p = nullptr;
}

TEST(RegisteredClass, ClassIsLookedUpOnceAndKeptWeakly) {
    smart_ptr<player> p(new player);
    smart_ptr<as_c_function> ctor(new as_c_function(p.get_ptr(), widget_ctor));
    smart_ptr<classy_def> def(new classy_def);
    def->found = ctor.get_ptr();
    // Taken before any instance exists, so the difference below counts only what constructing them
    // added.
    const int refs = ctor->get_ref_count();
    smart_ptr<character> a(new character(p.get_ptr(), nullptr, 1, character::KIND_SPRITE));
    smart_ptr<character> b(new character(p.get_ptr(), nullptr, 2, character::KIND_SPRITE));
    g_constructed = 0;
    instanciate_registered_class(def.get_ptr(), a.get_ptr());
    instanciate_registered_class(def.get_ptr(), b.get_ptr());
    // The second instance uses the class that the definition remembered from the first.
    EXPECT_EQ(def->asked, 1);
    EXPECT_EQ(g_constructed, 2);
    EXPECT_EQ(def->get_registered_class(), ctor.get_ptr());
    EXPECT_EQ(ctor->get_ref_count() - refs, 2); // the instances' constructor values; none for the definition
    def->found = nullptr;
    a = nullptr;
    b = nullptr;
    def = nullptr;
    ctor = nullptr;
    p = nullptr;
}

TEST(RegisteredClass, WithoutAClassTheInstanceIsLeftUntouched) {
    smart_ptr<classy_def> def(new classy_def);
    smart_ptr<character> instance(new character(nullptr, nullptr, 1, character::KIND_SPRITE));
    // The definition is asked but finds no class, so the call stops before it links, constructs or
    // creates a member table.
    instanciate_registered_class(def.get_ptr(), instance.get_ptr());
    EXPECT_EQ(def->asked, 1);
    EXPECT_EQ(instance->get_this_link(), nullptr);
    EXPECT_EQ(instance->get_proto(), nullptr);
    EXPECT_EQ(instance->get_members(), nullptr);
}

}  // namespace generic_character_test
