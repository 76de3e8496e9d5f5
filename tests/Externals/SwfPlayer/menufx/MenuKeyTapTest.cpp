// The menu layer's side of keys and pads: a tap of a character sends what a touch's tap sends,
// hit tests and the stage-to-screen mapping agree with the cursor's, and the roll-over highlight
// goes on and comes off again.
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/MenuHarness.h"

#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_key_tap_test {

using namespace swfplayer;
using Log = std::vector<std::string>;

// btn_a (20..60, 20..60) animates by "pressed" and "released"; btn_b (100..140, 20..60) has no
// labels; btn_lit (20..60, 100..140) has "focus_in" and "focus_out" frames; btn_c (100..140,
// 100..140) holds btn_inner (a button inside a button). Nothing covers (150..200, 150..200).
std::string buttonsMovie() {
    std::string text = R"(movie version=8 width=200 height=200 rate=30
shape id=1 w=40 h=40 fill=ff0000
shape id=4 w=10 h=10 fill=00ff00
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
sprite id=5
place depth=1 id=1
actions
Stop
endactions
frame
label focus_in
actions
Stop
endactions
frame
label focus_out
actions
Stop
endactions
frame
endsprite
sprite id=6
place depth=1 id=4
actions
Stop
endactions
frame
endsprite
sprite id=7
place depth=1 id=1
place depth=2 id=6 x=5 y=5 name=btn_inner
actions
Stop
endactions
frame
endsprite
place depth=1 id=2 x=20 y=20 name=btn_a
place depth=2 id=3 x=100 y=20 name=btn_b
place depth=3 id=5 x=20 y=100 name=btn_lit
place depth=4 id=7 x=100 y=100 name=btn_c
actions
)";
    const std::vector<std::string> handlers = {"onPress", "onRelease", "on_clicked", "onDragOver"};
    text += menutest::reportingHandlers("btn_a", handlers);
    text += menutest::reportingHandlers("btn_b", handlers);
    text += "endactions\nframe\n";
    return text;
}

class MenuKeyTap : public ::testing::Test {
protected:
    void SetUp() override { m_path = menutest::writeMovie(Folder, "buttons", buttonsMovie()); }

    // A fresh menu with the flags, its cursor resting up where nothing is.
    void load(MenuHarness& menu, int flags) {
        ASSERT_TRUE(menu.LoadMovie(m_path));
        menu.SetFlags(flags);
        menu.Step(1);
        menu.Touch(180, 180, false);
        menu.TakeLog();
    }

    qxtest::TempDir Folder;
    std::string m_path;
};

TEST_F(MenuKeyTap, ATapOfACharacterSendsWhatATouchTapOnItSends) {
    struct Case {
        const char* button;
        int flags;
    };
    // The game's menu movies (0xd0), its HUD (0x80), the game class's default (0x40) and none.
    const Case cases[] = {{"btn_a", 0xd0}, {"btn_b", 0xd0}, {"btn_a", 0x80}, {"btn_b", 0x80},
                          {"btn_a", 0x40}, {"btn_b", 0x40}, {"btn_a", 0},    {"btn_b", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " flags " + std::to_string(c.flags));
        MenuHarness touched;
        load(touched, c.flags);
        character* ch = touched.FindCharacter(c.button);
        ASSERT_NE(ch, nullptr);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(RenderFX::GetStageBounds(ch, x0, y0, x1, y1));
        touched.Touch((x0 + x1) / 2, (y0 + y1) / 2, true);
        touched.Touch((x0 + x1) / 2, (y0 + y1) / 2, false);
        touched.Step(4);
        const Log byTouch = touched.TakeLog();

        MenuHarness tapped;
        load(tapped, c.flags);
        ASSERT_TRUE(tapped.TapCharacter(tapped.FindCharacter(c.button), 0));
        tapped.Step(4);
        const Log byTap = tapped.TakeLog();
        EXPECT_EQ(byTap, byTouch);
        EXPECT_FALSE(byTap.empty());
        EXPECT_EQ(tapped.GetController(0).cursor.down, 0) << "the cursor is up again";
        EXPECT_EQ(tapped.GetController(0).pressed, nullptr);
    }
}

TEST_F(MenuKeyTap, ATapNeedsACharacterWithAreaAndAControllerThatIsUp) {
    MenuHarness menu;
    load(menu, 0xd0);
    EXPECT_FALSE(menu.TapCharacter(nullptr, 0));
    EXPECT_FALSE(menu.TapCharacter(menu.FindCharacter("btn_b"), 4)) << "no fifth controller";
    // A finger held down on controller 0 keeps its press.
    menu.Touch(40, 40, true);
    menu.TakeLog();
    EXPECT_FALSE(menu.TapCharacter(menu.FindCharacter("btn_b"), 0));
    EXPECT_TRUE(menu.TakeLog().empty());
    EXPECT_EQ(menu.GetController(0).pressed.get_ptr(), menu.FindCharacter("btn_a"));
    // Another controller taps meanwhile: its cursor comes from nowhere onto the button.
    menu.SetControllerEnabled(1, true);
    EXPECT_TRUE(menu.TapCharacter(menu.FindCharacter("btn_b"), 1));
    EXPECT_EQ(menu.TakeLog(), (Log{"roll_over btn_b c1", "drag_over btn_b c1", "fscommand btn_b.onDragOver|",
                                   "press btn_b c1", "fscommand btn_b.onPress|", "release btn_b c1",
                                   "fscommand btn_b.onRelease|", "clicked btn_b c1", "fscommand btn_b.on_clicked|"}));
    menu.Unload();
    EXPECT_FALSE(menu.TapCharacter(nullptr, 1));
}

TEST_F(MenuKeyTap, HitTestsAndStagePointsAgreeWithTheCursorOnEveryViewport) {
    struct Case {
        int x, y, width, height, fit;
    };
    const Case cases[] = {{0, 0, 200, 200, RenderFX::FIT_STRETCH}, {0, 0, 400, 200, RenderFX::FIT_STRETCH},
                          {10, 30, 300, 600, RenderFX::FIT_SHRINK}, {0, 0, 640, 200, RenderFX::FIT_EXPAND}};
    MenuHarness menu;
    load(menu, 0xd0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " fit " + std::to_string(c.fit));
        menu.SetViewportScaled(c.x, c.y, c.width, c.height, c.fit);
        const struct {
            float x, y;
            const char* hit;
        } points[] = {{40, 40, "btn_a"}, {120, 40, "btn_b"}, {40, 120, "btn_lit"}, {130, 130, "btn_c"}, {180, 180, ""}};
        for (const auto& p : points) {
            float sx = p.x, sy = p.y;
            ASSERT_TRUE(menu.StageToScreen(sx, sy));
            float bx = sx, by = sy;
            menu.GetRoot()->screen_to_stage(&bx, &by);
            EXPECT_NEAR(bx, p.x, 1e-2);
            EXPECT_NEAR(by, p.y, 1e-2);
            // A clip with handlers is the hit; inside one without, the shape under the point.
            character* hit = menu.HitTest(sx, sy);
            while (hit && hit->get_name().empty()) hit = hit->get_parent();
            EXPECT_EQ(hit ? hit->get_name().c_str() : std::string(), std::string(p.hit)) << p.x << ", " << p.y;
        }
    }
    float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    EXPECT_TRUE(RenderFX::GetStageBounds(menu.FindCharacter("btn_inner"), bx0, by0, bx1, by1));
    EXPECT_FLOAT_EQ(bx0, 105.f);
    EXPECT_FLOAT_EQ(by1, 115.f);
    EXPECT_FALSE(RenderFX::GetStageBounds(nullptr, bx0, by0, bx1, by1));
    menu.Unload();
    float x = 1, y = 1;
    EXPECT_FALSE(menu.StageToScreen(x, y));
    EXPECT_EQ(menu.HitTest(40, 40), nullptr);
}

TEST_F(MenuKeyTap, TheHighlightShowsTheRollOverStateAndTakesItBack) {
    MenuHarness menu;
    load(menu, 0xd0);
    character* plain = menu.FindCharacter("btn_b");
    character* labelled = menu.FindCharacter("btn_lit");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(labelled, nullptr);
    const cxform before = plain->get_cxform();

    // Without roll-over frames the button is lit, its shape with it.
    menu.SetHighlight(plain);
    EXPECT_EQ(menu.GetHighlight(), plain);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_FLOAT_EQ(plain->get_cxform().m_[channel][1], RenderFX::kHighlightLift);
    EXPECT_FLOAT_EQ(plain->get_cxform().m_[3][1], 0.f) << "the alpha stays";
    character* shape = static_cast<sprite_instance*>(plain)->get_display_list().get_character(0);
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->get_world_cxform().m_[0][1], RenderFX::kHighlightLift);

    // A button with them plays "focus_in", then "focus_out"; the lit one gets its colours back.
    menu.SetHighlight(labelled);
    EXPECT_TRUE(plain->get_cxform() == before);
    EXPECT_FLOAT_EQ(shape->get_world_cxform().m_[0][1], 0.f);
    EXPECT_EQ(labelled->get_current_frame(), 1);
    EXPECT_TRUE(labelled->get_cxform() == cxform::identity);
    menu.SetHighlight(nullptr);
    EXPECT_EQ(labelled->get_current_frame(), 2);
    EXPECT_EQ(menu.GetHighlight(), nullptr);

    // A colour a script set meanwhile is left alone.
    menu.SetHighlight(plain);
    cxform scripted;
    scripted.set(0, 0, 0.5f);
    plain->set_cxform(scripted);
    menu.SetHighlight(nullptr);
    EXPECT_TRUE(plain->get_cxform() == scripted);

    // Unloading forgets the highlight.
    menu.SetHighlight(plain);
    menu.Unload();
    EXPECT_EQ(menu.GetHighlight(), nullptr);
}

} // namespace menu_key_tap_test
