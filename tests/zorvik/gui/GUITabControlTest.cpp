// Tab controls and tabs on an engine device whose driver records the 2D quads: the first tab
// active, activation by index, element and pointer, the arrow buttons of an overflowing row and
// their limits, renumbering on removal, the arrow buttons' places on top and at the bottom, tab
// heights, attributes read back in any tab order (gaps included), and a control without a skin.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "gui/CGUIButton.h"
#include "gui/CGUITabControl.h"

#include <algorithm>

// Everything below stays inside this file when unity builds join test files.
namespace gui_tab_control_test {

using namespace guitest;
using video::SColor;

namespace {

class GUITabControl : public GUIOwnerFixture<CFixedFont> {
protected:
    // Glyphs 6 wide: a caption of n characters gives a button 6 n + 20 wide.
    void SetUp() override { startDevice({400, 300}, new CFixedFont()); }
    CGUITabControl* control(const core::recti& r = {0, 0, 200, 100}) {
        return static_cast<CGUITabControl*>(Env->addTabControl(r, Owner, true, true, 3));
    }
    size_t ownerTabEvents() const {
        return static_cast<size_t>(std::count(eventLog().begin(), eventLog().end(), "owner:gui17(?,-)"));
    }
    void clickInside(const core::recti& r) {
        click((r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2, (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2);
    }
    // Window button width 15 (less than the tab height): space 37 for the arrows.
    static constexpr s32 S = 15;
};

} // namespace

TEST_F(GUITabControl, TheFirstTabIsActiveAndActivationTellsTheParentOnChanges) {
    CGUITabControl* c = control();
    EXPECT_EQ(c->getType(), EGUIET_TAB_CONTROL);
    EXPECT_STREQ(c->getTypeName(), "tabControl");
    EXPECT_EQ(c->getTabHeight(), Env->getSkin()->getSize(EGDS_BUTTON_HEIGHT) + 2);
    EXPECT_EQ(c->getActiveTab(), -1);
    EXPECT_EQ(c->getTabExtraWidth(), 20);
    EXPECT_EQ(c->getScrollButtonSpace(), 37);
    IGUITab* t0 = c->addTab(L"one", 10);
    IGUITab* t1 = c->addTab(L"two");
    IGUITab* t2 = c->addTab(L"three");
    EXPECT_STREQ(t0->getTypeName(), "tab");
    EXPECT_EQ(c->getActiveTab(), 0);
    EXPECT_TRUE(t0->isVisible());
    EXPECT_FALSE(t1->isVisible());
    EXPECT_FALSE(t2->isVisible());
    EXPECT_EQ(t1->getNumber(), 1);
    EXPECT_EQ(t0->getID(), 10);
    EXPECT_EQ(t0->getTextColor(), Env->getSkin()->getColor(EGDC_BUTTON_TEXT));
    EXPECT_EQ(str(t0->getRelativePosition()), str({1, 32, 199, 99}));

    struct Step {
        s32 Index;
        bool Result;
        s32 Active;
        size_t Events;
    };
    for (const Step& s : {Step{5, false, 0, 0}, Step{-1, false, 0, 0}, Step{0, true, 0, 0}, Step{2, true, 2, 1},
                          Step{2, true, 2, 1}, Step{1, true, 1, 2}}) {
        SCOPED_TRACE(s.Index);
        EXPECT_EQ(c->setActiveTab(s.Index), s.Result);
        EXPECT_EQ(c->getActiveTab(), s.Active);
        EXPECT_EQ(ownerTabEvents(), s.Events);
        for (s32 i = 0; i < 3; ++i) EXPECT_EQ(c->getTab(i)->isVisible(), i == s.Active);
    }
    EXPECT_TRUE(c->setActiveTab(t2));
    EXPECT_EQ(c->getActiveTab(), 2);
    EXPECT_FALSE(c->setActiveTab(Owner));
    EXPECT_EQ(c->getTab(3), nullptr);
    EXPECT_EQ(c->getTab(-1), nullptr);
}

TEST_F(GUITabControl, PointerReleasesOnTheButtonsActivateAndTheGapGoesToTheParent) {
    CGUITabControl* c = control();
    c->addTab(L"a");
    c->addTab(L"b");
    // Buttons 26 wide from x 2: tab 0 over 2 .. 28, tab 1 over 28 .. 54; the row 2 .. 34 high.
    struct Case {
        s32 X, Y;
        s32 Active;
        bool ToParent;
    };
    for (const Case& k : {Case{40, 10, 1, false}, Case{100, 10, 1, true}, Case{28, 34, 0, false},
                          Case{54, 10, 1, false}, Case{40, 40, 1, true}}) {
        SCOPED_TRACE(std::to_string(k.X) + "," + std::to_string(k.Y));
        eventLog().clear();
        click(k.X, k.Y);
        EXPECT_EQ(c->getActiveTab(), k.Active);
        const std::string release = "owner:mouse3@" + std::to_string(k.X) + "," + std::to_string(k.Y);
        EXPECT_EQ(std::find(eventLog().begin(), eventLog().end(), release) != eventLog().end(), k.ToParent);
    }
}

TEST_F(GUITabControl, OverflowingButtonsShowArrowsThatStopAtTheirLimits) {
    CGUITabControl* c = control();
    c->addTab(L"abcdefghij");
    EXPECT_FALSE(c->hasScrollControl());
    EXPECT_FALSE(c->getDownButton()->isVisible());
    // Five buttons 80 wide from x 2 overflow 200.
    for (int i = 0; i < 4; ++i) c->addTab(L"abcdefghij");
    ASSERT_TRUE(c->hasScrollControl());
    CGUIButton* up = c->getUpButton();
    CGUIButton* down = c->getDownButton();
    EXPECT_TRUE(up->isVisible());
    EXPECT_TRUE(down->isSubElement());
    // Top: y = 32 / 2 - 15 / 2.
    EXPECT_EQ(str(up->getRelativePosition()), str({200 - 37 - 1, 9, 200 - 37 - 1 + S, 9 + S}));
    EXPECT_EQ(str(down->getRelativePosition()), str({200 - 37 + S, 9, 200 - 37 + 2 * S, 9 + S}));
    EXPECT_EQ(Owner->getChildren().size(), 1u);
    EXPECT_EQ(c->getChildren().back(), down) << "the arrows stay in front of the tabs";

    // The right arrow moves on while the buttons from the first shown one overflow 200 - 37.
    struct Step {
        bool Right;
        s32 First;
    };
    for (const Step& s : {Step{true, 1}, Step{true, 2}, Step{true, 3}, Step{true, 3}, Step{false, 2},
                          Step{false, 1}, Step{false, 0}, Step{false, 0}}) {
        SCOPED_TRACE(s.First);
        const core::recti& r = (s.Right ? down : up)->getAbsolutePosition();
        clickInside(r);
        EXPECT_EQ(c->getCurrentScrollTabIndex(), s.First);
    }
    // Scrolled, the first shown button is at x 2.
    clickInside(down->getAbsolutePosition());
    click(10, 10);
    EXPECT_EQ(c->getActiveTab(), 1);
    // A button that starts inside the control is hit up to its end; the walk stops at the
    // first one starting past the right edge.
    click(199, 10);
    EXPECT_EQ(c->getActiveTab(), 3);
}

TEST_F(GUITabControl, RemovingATabRenumbersTheOnesAfterIt) {
    CGUITabControl* c = control();
    IGUITab* t0 = c->addTab(L"a");
    IGUITab* t1 = c->addTab(L"b");
    IGUITab* t2 = c->addTab(L"c");
    t1->remove();
    EXPECT_EQ(c->getTabCount(), 2);
    EXPECT_EQ(c->getTab(0), t0);
    EXPECT_EQ(c->getTab(1), t2);
    EXPECT_EQ(t2->getNumber(), 1);
    EXPECT_EQ(c->getActiveTab(), 0);
    c->removeChild(Owner);
    EXPECT_EQ(c->getTabCount(), 2) << "not a child: nothing";
}

TEST_F(GUITabControl, ArrowButtonsAtTheBottomFollowTheBottomEdge) {
    CGUITabControl* c = control();
    for (int i = 0; i < 5; ++i) c->addTab(L"abcdefghij");
    c->setTabVerticalAlignment(EGUIA_LOWERRIGHT);
    EXPECT_EQ(c->getTabVerticalAlignment(), EGUIA_LOWERRIGHT);
    // y = h - 32 / 2 - 15 / 2: the buttons' bottom 100 - 77 - 15 above the edge.
    const s32 y = 100 - 16 - 7;
    EXPECT_EQ(str(c->getUpButton()->getRelativePosition()), str({162, y, 162 + S, y + S}));
    c->setRelativePosition({0, 0, 260, 150});
    EXPECT_EQ(str(c->getUpButton()->getRelativePosition()), str({222, y + 50, 222 + S, y + 50 + S}));
    EXPECT_EQ(str(c->getDownButton()->getRelativePosition()), str({238, y + 50, 238 + S, y + 50 + S}));
    EXPECT_EQ(c->getDownButton()->getLeftAlignment(), EGUIA_LOWERRIGHT);
    EXPECT_EQ(c->getDownButton()->getTopAlignment(), EGUIA_LOWERRIGHT);

    // A tab added now fills the body above the buttons; a release on the bottom row activates.
    IGUITab* t = c->addTab(L"x");
    EXPECT_EQ(str(t->getRelativePosition()), str({1, 1, 259, 150 - 32}));
    click(90, 140);
    EXPECT_EQ(c->getActiveTab(), 1);

    struct Height {
        s32 Set, Got;
    };
    for (const Height& h : {Height{-4, 0}, Height{0, 0}, Height{20, 20}}) {
        c->setTabHeight(h.Set);
        EXPECT_EQ(c->getTabHeight(), h.Got);
        EXPECT_EQ(c->getScrollButtonSpace(), 2 * h.Got);
    }
    c->setTabExtraWidth(-3);
    EXPECT_EQ(c->getTabExtraWidth(), 0);
}

TEST_F(GUITabControl, AttributesReadBackInAnyTabOrderAndGapsAreSkipped) {
    CGUITabControl* c = control();
    for (const wchar_t* t : {L"a", L"b", L"c"}) c->addTab(t);
    auto* tab1 = static_cast<CGUITab*>(c->getTab(1));
    tab1->setDrawBackground(true);
    tab1->setBackgroundColor(SColor(10, 20, 30, 40));
    tab1->setTextColor(SColor(1, 2, 3, 4));
    c->setActiveTab(2);
    c->setTabHeight(24);
    auto controlOut = qxtest::adopt(new io::CAttributes(nullptr));
    c->serializeAttributes(controlOut.get());
    EXPECT_EQ(controlOut->getInt("ActiveTab"), 2);
    EXPECT_STREQ(controlOut->getEnum("TabVerticalAlignment"), "upperLeft");
    std::vector<boost::intrusive_ptr<io::CAttributes>> tabs;
    for (s32 i = 0; i < 3; ++i) {
        tabs.push_back(qxtest::adopt(new io::CAttributes(nullptr)));
        c->getTab(i)->serializeAttributes(tabs.back().get());
    }
    EXPECT_EQ(tabs[1]->getInt("TabNumber"), 1);

    // Read over the first one (its rectangle comes with the attributes), in front of it.
    CGUITabControl* copy = control({0, 150, 200, 250});
    copy->deserializeAttributes(controlOut.get());
    EXPECT_EQ(str(copy->getRelativePosition()), str({0, 0, 200, 100}));
    EXPECT_EQ(copy->getActiveTab(), -1) << "no tabs yet";
    EXPECT_EQ(copy->getTabHeight(), 24);
    // The tabs come back as children, the last one first.
    auto readTab = [&](s32 i) {
        auto* t = new CGUITab(-1, Env, copy, {0, 0, 1, 1}, -1);
        t->deserializeAttributes(tabs[i].get());
        t->drop();
        return t;
    };
    CGUITab* r2 = readTab(2);
    EXPECT_EQ(copy->getTabCount(), 3);
    EXPECT_EQ(copy->getTab(0), nullptr);
    EXPECT_EQ(copy->getActiveTab(), 2);
    // Gaps are no buttons: the first button drawn and hit is tab 2's.
    copy->draw();
    click(10, 10);
    EXPECT_EQ(copy->getActiveTab(), 2);
    EXPECT_FALSE(copy->hasScrollControl());

    CGUITab* r0 = readTab(0);
    CGUITab* r1 = readTab(1);
    EXPECT_EQ(copy->getTab(0), r0);
    EXPECT_EQ(copy->getTab(1), r1);
    EXPECT_EQ(copy->getTab(2), r2);
    EXPECT_EQ(copy->getActiveTab(), 2);
    EXPECT_TRUE(r2->isVisible());
    EXPECT_FALSE(r1->isVisible());
    EXPECT_TRUE(r1->isDrawingBackground());
    EXPECT_EQ(r1->getBackgroundColor(), SColor(10, 20, 30, 40));
    EXPECT_EQ(r1->getTextColor(), SColor(1, 2, 3, 4));

    // A tab read with a number already taken pushes the occupant to the end; absurd numbers
    // append.
    auto clash = qxtest::adopt(new io::CAttributes(nullptr));
    c->getTab(0)->serializeAttributes(clash.get());
    clash->setBool("Visible", false);
    CGUITab* again = readTab(0);
    (void)again;
    auto* extra = new CGUITab(-1, Env, copy, {0, 0, 1, 1}, -1);
    extra->deserializeAttributes(clash.get());
    extra->drop();
    EXPECT_EQ(copy->getTab(0), extra);
    ASSERT_EQ(copy->getTabCount(), 5);
    EXPECT_EQ(copy->getTab(4)->getNumber(), 4) << "the former occupant, renumbered";
    clash->setInt("TabNumber", 2000000000);
    auto* far = new CGUITab(-1, Env, copy, {0, 0, 1, 1}, -1);
    far->deserializeAttributes(clash.get());
    far->drop();
    EXPECT_EQ(copy->getTabCount(), 6);
    EXPECT_EQ(far->getNumber(), 5);
}

TEST_F(GUITabControl, TabsDrawTheirBackgroundOnlyWhenAsked) {
    CGUITabControl* c = control();
    auto* t = static_cast<CGUITab*>(c->addTab(L"a"));
    const SColor back(200, 100, 50, 255);
    t->setBackgroundColor(back);
    auto hasBack = [&] {
        Device->Driver->Quads.clear();
        t->draw();
        for (const SQuad& q : Device->Driver->Quads)
            if (q.Colors[0] == back) return true;
        return false;
    };
    EXPECT_FALSE(hasBack());
    t->setDrawBackground(true);
    EXPECT_TRUE(hasBack());
    // The control draws its buttons and body; a second tab button appears.
    Device->Driver->Quads.clear();
    c->draw();
    const size_t one = Device->Driver->Quads.size();
    EXPECT_GT(one, 0u);
    c->addTab(L"b");
    Device->Driver->Quads.clear();
    c->draw();
    EXPECT_GT(Device->Driver->Quads.size(), one);
}

TEST_F(GUITabControl, WithoutASkinTheControlMakesNoTabsAndDrawsNothing) {
    Env->setSkin(nullptr);
    auto* c = new CGUITabControl(Env, Owner, {0, 0, 200, 100});
    c->drop();
    EXPECT_EQ(c->getTabHeight(), 32);
    ASSERT_NE(c->getUpButton(), nullptr);
    EXPECT_EQ(c->addTab(L"a"), nullptr);
    IGUITab* plain = Env->addTab({0, 0, 10, 10}, Owner);
    EXPECT_EQ(plain->getNumber(), -1);
    EXPECT_EQ(plain->getTextColor(), SColor(0, 0, 0, 255)) << "opaque black without a skin";
    Device->Driver->Quads.clear();
    c->draw();
    c->getUpButton()->setVisible(true);
    c->getUpButton()->draw();
    EXPECT_TRUE(Device->Driver->Quads.empty());
}

} // namespace gui_tab_control_test
