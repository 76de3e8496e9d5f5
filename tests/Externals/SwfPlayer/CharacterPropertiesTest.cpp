// The script side of display characters: the standard properties, copy on write of placement
// values, and the world-matrix cache.
#include "AsObjectTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/character.h"
#include "swfplayer/character_def.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/string_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace character_properties_test {

using namespace swfplayer;

namespace {

// A definition of a fixed size in twips.
struct box_def : character_def {
    box_def(float w, float h) : character_def(nullptr), m_w(w), m_h(h) {}
    // The bounds always start at (0, 0), so the size alone decides what _width and _height
    // measure.
    void get_bound(rect* r) override { *r = rect(0, m_w, 0, m_h); }
    float m_w, m_h;
};

// A plain character over a box, counting its world-matrix refreshes; it refreshes its children
// like a movie clip does.
struct box : character {
    box(player* p, character* parent, character_def* def) : character(p, parent, 1, KIND_GENERIC), m_def(def) {}
    character_def* get_character_def() override { return m_def.get_ptr(); }
    // The box refreshes itself before its children, because a child's world matrix is built from
    // its parent's. The counter lets a test see how often that happened.
    void refresh_world_matrix() override {
        refreshes++;
        character::refresh_world_matrix();
        for (box* child : children) child->refresh_world_matrix();
    }
    smart_ptr<character_def> m_def;
    // Plain pointers that own nothing: the test holds the children in smart pointers for as long
    // as the parent may refresh them.
    std::vector<box*> children;
    int refreshes = 0;
};

// Reports a fixed mouse position of (40, 60) pixels, whatever the real pointer does.
struct anchor : anchor_3d {
    void GetScreenPosition(int* x, int* y) override {
        *x = 40;
        *y = 60;
    }
};

class CharacterProperties : public testing::Test {
protected:
    CharacterProperties() {
        // 2000 x 1000 twips are 100 x 50 pixels, the sizes the tests read back at scale 1.
        def = new box_def(2000, 1000);
        ch = new box(world.p.get_ptr(), world.movie, def.get_ptr());
    }
    // Fails the test if the property is not found, which keeps a missing property from passing as
    // the number of an unset value.
    double number(const char* name) {
        as_value v;
        EXPECT_TRUE(ch->get_member(name, &v)) << name;
        return v.to_number();
    }
    std::string text(const char* name) {
        as_value v;
        EXPECT_TRUE(ch->get_member(name, &v)) << name;
        return v.to_string();
    }
    // Declared first and so destroyed last: the player and its root outlive the character and the
    // definition made for them.
    astest::player_with_root world;
    smart_ptr<character_def> def;
    smart_ptr<box> ch;
};

} // namespace

TEST_F(CharacterProperties, StandardPropertiesReadBackWhatScriptsWrite) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        as_value written;
        double read;
    } cases[] = {
        {"_x", as_value(12.5), 12.5},
        {"_y", as_value(-3), -3},
        {"_x", as_value(inf), 0},                 // a non-finite product becomes 0
        {"_y", as_value(std::nan("")), 0},
        {"_xscale", as_value(50), 50},
        {"_yscale", as_value(250), 250},
        {"_alpha", as_value(40), 40},
        {"_rotation", as_value(90), 90},
        {"_width", as_value(50), 50},             // 2000 twips = 100 px at scale 1
        {"_height", as_value(25), 25},
        {"_highquality", as_value(false), 1},     // accepted and ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an untouched character, since a scale or rotation left by an
        // earlier row would change later sizes. Storing it in ch lets number() read from it.
        smart_ptr<box> fresh(new box(world.p.get_ptr(), world.movie, def.get_ptr()));
        ch = fresh;
        ch->set_member(c.name, c.written);
        // The tolerance covers the way through single-precision matrix values, for example _width
        // 50 becoming a scale of 0.5 and back.
        EXPECT_NEAR(number(c.name), c.read, 1e-3);
    }
}

TEST_F(CharacterProperties, WidthAndHeightOfZeroOrBelowChangeNothing) {
    for (double size : {0.0, -10.0}) {
        ch->set_member("_width", as_value(size));
        ch->set_member("_height", as_value(size));
    }
    EXPECT_EQ(number("_width"), 100);
    EXPECT_EQ(number("_height"), 50);
    // A refused write must not even create the character's own record of placement values.
    EXPECT_EQ(ch->get_custom(), nullptr);
    // An empty character measures 0 and keeps its scale.
    smart_ptr<character_def> empty(new box_def(0, 0));
    smart_ptr<box> nothing(new box(world.p.get_ptr(), world.movie, empty.get_ptr()));
    // The new scale would be the wanted size divided by a measured size of 0, so the write is
    // dropped and _xscale stays at 100.
    nothing->set_member("_width", as_value(30));
    as_value v;
    nothing->get_member("_xscale", &v);
    EXPECT_EQ(v.to_number(), 100);
}

TEST_F(CharacterProperties, XScaleOfARotatedMatrixIsTheLengthOfItsFirstRow) {
    matrix m;
    // The two scales differ, so under rotation the first row of the matrix mixes them and its
    // length is no longer the plain x scale of 2. That is why the property must not read 200.
    m.set_scale_rotation(2.0f, 0.5f, 0.6f);
    ch->set_matrix(m);
    const double row = std::sqrt(m.m_[0][0] * m.m_[0][0] + m.m_[0][1] * m.m_[0][1]);
    EXPECT_NEAR(number("_xscale"), row * 100, 1e-3);
    EXPECT_GT(std::fabs(number("_xscale") - 200), 1.0);
    EXPECT_NEAR(number("_yscale"), std::sqrt(m.m_[1][0] * m.m_[1][0] + m.m_[1][1] * m.m_[1][1]) * 100, 1e-3);
}

TEST_F(CharacterProperties, NamesAreSharedWhenInternedAndCopiedOtherwise) {
    const rt_string* interned = world.p->get_string_table()->intern("btn_ok");
    as_value shared;
    shared.set_string_copy(*interned);
    ch->set_member("_name", shared);
    // Compares addresses, not text: an interned name is used directly from the string table
    // without a copy.
    EXPECT_EQ(&ch->get_name(), interned);
    ch->set_member("_name", as_value("local_name"));
    ASSERT_NE(ch->get_custom(), nullptr);
    // A name outside the table has no lasting owner elsewhere, so the character keeps a copy in
    // its own record.
    EXPECT_EQ(&ch->get_name(), &ch->get_custom()->m_name);
    EXPECT_EQ(text("_name"), "local_name");
    // A value that is not a string clears the name instead of being turned into "3".
    ch->set_member("_name", as_value(3));
    EXPECT_EQ(text("_name"), "");
}

TEST_F(CharacterProperties, TargetsOfNamedAndUnnamedChildrenOfTheRoot) {
    // The root adds only the leading slash, and a child without a name appears as "noname". The
    // path is built from the current names, so renaming ch also changes the target of what lies
    // below it.
    EXPECT_EQ(text("_target"), "/noname");
    ch->set_member("_name", as_value("menu"));
    EXPECT_EQ(text("_target"), "/menu");
    smart_ptr<box> inner(new box(world.p.get_ptr(), ch.get_ptr(), def.get_ptr()));
    inner->set_member("_name", as_value("btn"));
    as_value v;
    inner->get_member("_target", &v);
    EXPECT_STREQ(v.to_string(), "/menu/btn");
}

TEST_F(CharacterProperties, FixedAndLinkProperties) {
    EXPECT_EQ(text("_droptarget"), "/_root");
    EXPECT_EQ(text("_url"), "swfplayer");
    as_value v;
    ASSERT_TRUE(ch->get_member("_parent", &v));
    EXPECT_EQ(v.to_object(), world.movie);
    ASSERT_TRUE(ch->get_member("..", &v));
    EXPECT_EQ(v.to_object(), world.movie);
    ASSERT_TRUE(ch->get_member("_root", &v));
    EXPECT_EQ(v.to_object(), world.movie);
    ASSERT_TRUE(ch->get_member(".", &v));
    EXPECT_EQ(v.to_object(), ch.get_ptr());
    ASSERT_TRUE(ch->get_member("_global", &v));
    EXPECT_EQ(v.to_object(), world.p->get_global());
    ASSERT_TRUE(ch->get_member("Stage", &v));
    EXPECT_EQ(v.to_object(), world.p->get_stage());
    // "this" is not a member of the character, and a plain character has no current frame.
    EXPECT_FALSE(ch->get_member("this", &v));
    EXPECT_FALSE(ch->get_member("_currentframe", &v));
    EXPECT_FALSE(ch->get_member("text", &v)); // a text field's property
    // Read-only names are ordinary members when written.
    ch->set_member("_url", as_value("mine"));
    EXPECT_EQ(text("_url"), "mine");
}

TEST_F(CharacterProperties, MousePositionGoesThroughTheNearestAnchorAndTheInverseWorldMatrix) {
    matrix m;
    m.set(0, 2, 200); // 10 px to the right
    ch->set_matrix(m);
    anchor a;
    // The anchor is set on the parent, not on ch, so the lookup has to climb to find it. The
    // inverse matrix then takes off the shift of 200 twips: 40 - 10 = 30 for x, while y stays 60.
    world.movie->get_or_create_custom()->m_anchor = &a;
    EXPECT_EQ(number("_xmouse"), 30);
    EXPECT_EQ(number("_ymouse"), 60);
}

TEST_F(CharacterProperties, CopyOnWriteAndTimelineMovesTakeTheTimelineValueBack) {
    matrix timeline;
    timeline.set(0, 2, 100);
    // The character only refers to the timeline's matrix here and has no record of its own. Its x
    // is 100 twips, or 5 pixels.
    ch->set_matrix_ptr(&timeline);
    EXPECT_EQ(ch->get_custom(), nullptr);
    EXPECT_EQ(number("_x"), 5);
    ch->set_member("_y", as_value(7));
    ASSERT_NE(ch->get_custom(), nullptr);
    // The first write copies all placement values into the own record and switches the character
    // over to them, so the shared timeline matrix is left untouched.
    EXPECT_EQ(&ch->get_matrix(), &ch->get_custom()->m_matrix);
    EXPECT_EQ(number("_x"), 5); // the timeline's values were copied
    EXPECT_EQ(timeline.m_[1][2], 0);
    ch->set_matrix_ptr(&timeline); // a later timeline move
    // The timeline's y of 0 replaces the 7 the script wrote: the latest placement wins even though
    // the own record exists.
    EXPECT_EQ(number("_y"), 0);
}

TEST_F(CharacterProperties, AParentMatrixChangeRecomputesTheGrandchildOnce) {
    smart_ptr<box> parent(new box(world.p.get_ptr(), nullptr, def.get_ptr()));
    smart_ptr<box> child(new box(world.p.get_ptr(), parent.get_ptr(), def.get_ptr()));
    smart_ptr<box> grandchild(new box(world.p.get_ptr(), child.get_ptr(), def.get_ptr()));
    parent->children.push_back(child.get_ptr());
    child->children.push_back(grandchild.get_ptr());
    // This first read brings every cached matrix up to date, so the counters set to zero next see
    // only the work caused by the move.
    grandchild->get_world_matrix();
    parent->refreshes = child->refreshes = grandchild->refreshes = 0;

    parent->set_member("_x", as_value(10));
    const matrix& world_matrix = grandchild->get_world_matrix();
    // 10 pixels are 200 twips, and the other two matrices are identities, so the shift arrives
    // unchanged.
    EXPECT_EQ(world_matrix.m_[0][2], 200);
    EXPECT_EQ(parent->refreshes, 1);
    EXPECT_EQ(child->refreshes, 1);
    // The refresh runs down from the parent once per character; reading the grandchild must not
    // start another one for each level.
    EXPECT_EQ(grandchild->refreshes, 1);
    grandchild->get_world_matrix();
    EXPECT_EQ(grandchild->refreshes, 1);
}

TEST_F(CharacterProperties, ReinitForReuseRestoresAFreshPlacement) {
    // Changes placement, visibility, depths and ratio away from their defaults, so each reset
    // below has something to undo.
    ch->set_member("_x", as_value(4));
    ch->set_member("_visible", as_value(false));
    ch->set_depth(7);
    ch->set_clip_depth(9);
    ch->set_ratio(0.5f);
    ch->reinit_for_reuse(nullptr, 33);
    EXPECT_EQ(ch->get_id(), 33);
    EXPECT_EQ(ch->get_parent(), nullptr);
    EXPECT_EQ(ch->get_depth(), 0);
    EXPECT_EQ(ch->get_clip_depth(), 0);
    EXPECT_EQ(ch->get_ratio(), 0);
    // The matrix is the shared identity again, compared by address, and not a copy of it in the
    // own record.
    EXPECT_EQ(&ch->get_matrix(), &matrix::identity);
    EXPECT_TRUE(ch->get_visible());
    EXPECT_NE(ch->get_custom(), nullptr); // the own record stays
    // Without a parent there is no path to build, so the target is just the slash.
    EXPECT_EQ(text("_target"), "/");
}

}  // namespace character_properties_test
