// Context menus and the menu bar on an engine device whose driver records the 2D quads: sizes,
// item operations, hover opening of sub-menus, clicks and the selection event, removal on focus
// loss, attributes through the GUI file's XML form; the bar's layout, click-then-hover opening
// and closing, and selections from its sub-menus.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "CAttributesXMLReader.h"
#include "CAttributesXMLWriter.h"
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIMenu.h"

#include <algorithm>

// Everything below stays inside this file when unity builds join test files.
namespace gui_menu_test {

using namespace guitest;

namespace {

// A null pointer becomes "(null)", so a missing text can't pass for an empty one in a comparison.
// The returned string copies the characters before the temporary conversion result is destroyed.
std::string narrow(const wchar_t* w) { return w ? core::stringw2stringc(w).c_str() : "(null)"; }

// Glyphs Advance wide and 12 high.
class CMenuFont : public IGUIFont {
public:
    explicit CMenuFont(s32 advance) : Advance(advance) {}
    void draw(const wchar_t*, const core::recti&, video::SColor, bool, bool, const core::recti*) override {}
    // Width is character count times Advance, with no case for line breaks: five characters at
    // Advance 6 measure 30 x 12. Null text gives a default-constructed dimension. The pixel
    // positions in the tests rest on this arithmetic.
    core::dimension2di getDimension(const wchar_t* text) const override {
        return text ? core::dimension2di(static_cast<s32>(std::wcslen(text)) * Advance, 12) : core::dimension2di();
    }
    // Public and mutable because the menu bar fixture changes it after the device has started.
    s32 Advance;
};

class GUIMenu : public GUIOwnerFixture<CMenuFont> {
protected:
    // The font is installed under EGDF_MENU with Advance 6. Positions in the tests are pixels of
    // this 400 x 300 screen.
    void SetUp() override { startDevice({400, 300}, new CMenuFont(6), EGDF_MENU); }
    // The lines of the owner's log for GUI events of the type, "<caller>" each.
    std::vector<std::string> ownerEvents(u32 type) const {
        // The opening bracket belongs to the prefix so that one event number can't match a longer
        // one that starts with the same digits.
        const std::string prefix = "owner:gui" + std::to_string(type) + "(";
        std::vector<std::string> callers;
        // rfind with position 0 tests for a match at the very start of the line. The caller is the
        // text between the prefix and the first comma, kept in log order.
        for (const std::string& line : eventLog())
            if (line.rfind(prefix, 0) == 0) callers.push_back(line.substr(prefix.size(), line.find(',') - prefix.size()));
        return callers;
    }
    void post(u32 type, s32 x, s32 y) { Env->postEventFromUser(mouseEvent(type, x, y)); }
    // Compares pointers and doesn't dereference e. Tests that go on to call methods on a menu that
    // may have been removed hold their own reference with grab().
    bool isChildOfOwner(IGUIElement* e) const {
        const auto& c = Owner->getChildren();
        return std::find(c.begin(), c.end(), e) != c.end();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Context menu

TEST_F(GUIMenu, ContextMenuSizesItselfToItsItems) {
    CGUIContextMenu* m = Env->addContextMenu({10, 20, 50, 50}, Owner);
    EXPECT_EQ(m->getType(), EGUIET_CONTEXT_MENU);
    EXPECT_STREQ(m->getTypeName(), "contextMenu");
    EXPECT_EQ(Env->getFocus(), m) << "made with the focus";
    EXPECT_TRUE(m->isNotClipped());
    EXPECT_EQ(str(m->getRelativePosition()), str({10, 20, 110, 30})) << "empty: 100 x 10";

    // "abcde" measures 30 x 12: 30 + 40 is less than 100.
    m->addItem(L"abcde", 1);
    // Height is 3 above the items, their heights, then 5 below: 3 + 12 + 5 = 20, so the bottom
    // edge is 20 + 20 = 40. The empty menu's 10 is a minimum, as the margins alone would give 8.
    EXPECT_EQ(str(m->getRelativePosition()), str({10, 20, 110, 40}));
    // The hit rectangle takes its height and offset from the item but its width from the menu: y
    // runs from 20 + 3 to 35, and x covers 10 to 110 although the item is 70 wide.
    EXPECT_EQ(str(m->getHRect(CGUIContextMenu::SItem{L"", false, true, false, {70, 12}, 3}, m->getAbsolutePosition())),
              str({10, 23, 110, 35}));
    m->addSeparator();
    EXPECT_EQ(str(m->getRelativePosition()), str({10, 20, 110, 50})) << "a separator is 100 x 10";
    EXPECT_EQ(m->getItemCommandId(1), -1);
    EXPECT_EQ(narrow(m->getItemText(1)), "");

    // Twenty glyphs: 120 + 40 wide; a sub-menu hangs at (width - 5, its item's offset).
    const u32 wide = m->addItem(L"abcdefghijklmnopqrst", 2, true, true);
    // The width is now 160 and the height 3 + 12 + 10 + 12 + 5 = 42. The new item starts at 3 + 12
    // + 10 = 25, which puts its sub-menu at (160 - 5, 25).
    EXPECT_EQ(str(m->getRelativePosition()), str({10, 20, 170, 62}));
    CGUIContextMenu* sub = m->getSubMenu(wide);
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(sub->getID(), 2);
    EXPECT_FALSE(sub->closesOnFocusLoss());
    EXPECT_EQ(str(sub->getRelativePosition()), str({155, 25, 255, 35}));

    m->setItemText(wide, L"x");
    // One glyph needs 6 + 40 = 46, so the width falls back to the minimum of 100 and the sub-menu
    // moves to 100 - 5 = 95. The height doesn't depend on the text.
    EXPECT_EQ(str(m->getRelativePosition()), str({10, 20, 110, 62}));
    EXPECT_EQ(str(sub->getRelativePosition()), str({95, 25, 195, 35}));

    struct Case {
        u32 Index;
        s32 Command;
        bool Enabled, Checked, HasText, HasSub;
    };
    m->setItemEnabled(0, false);
    m->setItemChecked(0, true);
    m->setItemCommandId(0, 9);
    // With three items, index 3 is the first one past the end and 1000 is far past it. Both must
    // answer with the neutral values: -1, false or null. The separator at index 1 differs from
    // them in being enabled and having an empty, non-null text.
    for (const Case& c : {Case{0, 9, false, true, true, false}, Case{1, -1, true, false, true, false},
                          Case{2, 2, true, false, true, true}, Case{3, -1, false, false, false, false},
                          Case{1000, -1, false, false, false, false}}) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(m->getItemCommandId(c.Index), c.Command);
        EXPECT_EQ(m->isItemEnabled(c.Index), c.Enabled);
        EXPECT_EQ(m->isItemChecked(c.Index), c.Checked);
        EXPECT_EQ(m->getItemText(c.Index) != nullptr, c.HasText);
        EXPECT_EQ(m->getSubMenu(c.Index) != nullptr, c.HasSub);
    }
    m->setItemText(7, L"ignored");
    m->removeItem(7);
    m->removeItem(0);
    // The count shows that the calls with index 7 changed nothing: three items less item 0 leaves
    // two. The wide item has moved from index 2 to 1, which is why the next call removes index 1.
    EXPECT_EQ(m->getItemCount(), 2u);
    m->removeItem(1);
    // Removing an item detaches its sub-menu without destroying it, so the pointer can still be
    // used here.
    EXPECT_EQ(sub->getParent(), m) << "the sub-menu stays a child";
    m->removeAllItems();
    EXPECT_EQ(str(m->getRelativePosition()), str({10, 20, 110, 30}));
}

// The steps form one sequence on the same menu, so each expectation depends on the state left by
// the step before. Reordering or dropping a step changes the later results.
TEST_F(GUIMenu, HoverOpensAndClosesSubMenusAndKeepsTheParentItem) {
    CGUIContextMenu* m = Env->addContextMenu({10, 10, 20, 20}, Owner);
    m->addItem(L"File", 1, true, true);
    m->addItem(L"Edit", 2, true, true);
    m->addSeparator();
    m->addItem(L"Quit", 3);
    CGUIContextMenu* file = m->getSubMenu(0);
    CGUIContextMenu* edit = m->getSubMenu(1);
    edit->addItem(L"Copy", 20);
    edit->addItem(L"Paste", 21);
    // Items at 3, 15, 27 (separator) and 37 below the top, 100 wide from x 10; the Edit menu
    // from (105, 25).
    struct Step {
        s32 X, Y;
        s32 Highlighted;
        bool FileOpen, EditOpen;
        // Index highlighted within the Edit sub-menu, or -1 for none. Closing that sub-menu clears
        // it, so it is -1 again when Edit is reopened.
        s32 EditHighlighted;
    };
    // On screen the items cover y 13 to 25, 25 to 37, 37 to 47 and 47 to 59, and Edit's entries 28
    // to 40 and 40 to 52. So (120, 45) hits "Paste" while the parent keeps item 1 highlighted. A
    // separator can be highlighted and closes the open sub-menu, whereas a move to (300, 200),
    // outside both menus, leaves everything as it was.
    for (const Step& s : {Step{20, 18, 0, true, false, -1}, Step{20, 30, 1, false, true, -1},
                          Step{120, 33, 1, false, true, 0}, Step{120, 45, 1, false, true, 1},
                          Step{20, 40, 2, false, false, -1}, Step{20, 30, 1, false, true, -1},
                          Step{300, 200, 1, false, true, -1}, Step{20, 50, 3, false, false, -1}}) {
        SCOPED_TRACE(std::to_string(s.X) + "," + std::to_string(s.Y));
        post(EMIE_MOUSE_MOVED, s.X, s.Y);
        EXPECT_EQ(m->getSelectedItem(), s.Highlighted);
        EXPECT_EQ(file->isVisible(), s.FileOpen);
        EXPECT_EQ(edit->isVisible(), s.EditOpen);
        EXPECT_EQ(edit->getSelectedItem(), s.EditHighlighted);
    }
    m->setVisible(false);
    // Hiding the menu resets its highlight and hides the open sub-menu too, so no old state is
    // left for the next showing.
    EXPECT_EQ(m->getSelectedItem(), -1);
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(GUIMenu, ClicksOnDisabledItemsSeparatorsAndSubMenusKeepTheMenuOpen) {
    struct Case {
        const char* Name;
        // Points the pointer moves through in order; the button is released at the last one. The
        // sub-menu case needs two points, because hovering "More" must open the sub-menu before
        // "Deep" can be hit.
        std::vector<std::pair<s32, s32>> Path;
        bool Removed;
        // Names of the elements expected to post the selection, in order. A choice in the sub-menu
        // is reported by the sub-menu itself, hence "deep" and not "menu".
        std::vector<std::string> Selections;
    };
    // Items: 0 "Open" (disabled) at y 13, 1 separator at 25, 2 "More" with a sub-menu at 35,
    // 3 "Save" at 47; the sub-menu's "Deep" at (105, 35 + 3).
    const Case cases[] = {
        {"disabled item", {{20, 18}}, false, {}},
        {"separator", {{20, 29}}, false, {}},
        {"item with a sub-menu", {{20, 40}}, false, {}},
        {"enabled item", {{20, 52}}, true, {"menu"}},
        {"item of the sub-menu", {{20, 40}, {120, 43}}, true, {"deep"}},
        {"beside the menu", {{300, 200}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        eventLog().clear();
        CGUIContextMenu* m = Env->addContextMenu({10, 10, 20, 20}, Owner);
        m->setName("menu");
        m->addItem(L"Open", 1, false);
        m->addSeparator();
        m->addItem(L"More", 2, true, true);
        m->addItem(L"Save", 3);
        m->getSubMenu(2)->setName("deep");
        m->getSubMenu(2)->addItem(L"Deep", 30);
        // A menu that closes removes itself from its parent, which gives up the parent's
        // reference. This extra one keeps the object alive for the checks below and is released at
        // the end of each round.
        m->grab();
        for (const auto& [x, y] : c.Path) post(EMIE_MOUSE_MOVED, x, y);
        // Releasing beside the menu: the press there would hand the focus away first.
        const auto [x, y] = c.Path.back();
        post(EMIE_LMOUSE_LEFT_UP, x, y);
        EXPECT_EQ(ownerEvents(EGE_MENU_ITEM_SELECTED), c.Selections);
        EXPECT_EQ(!isChildOfOwner(m), c.Removed);
        // After removal the parent is null, yet the event parent still leads to Owner. That
        // separate link is what the menu and its sub-menu report through once they are out of the
        // element tree.
        EXPECT_EQ(m->getParent() == nullptr, c.Removed);
        if (c.Removed) {
            EXPECT_EQ(Env->getFocus(), nullptr);
            EXPECT_EQ(m->getEventParent(), Owner) << "the former parent";
            EXPECT_EQ(m->getSubMenu(2)->getEventParent(), Owner);
        } else {
            EXPECT_EQ(Env->getFocus(), m);
            // The menu stayed open in this case, so it is taken away by hand; otherwise it would
            // still hold the focus and cover the same area in the next round.
            m->remove();
        }
        m->drop();
    }
}

TEST_F(GUIMenu, PressingElsewhereRemovesTheMenuAndASubMenuNeverTakesTheFocus) {
    CGUIContextMenu* m = Env->addContextMenu({10, 10, 20, 20}, Owner);
    m->addItem(L"More", 2, true, true);
    m->getSubMenu(0)->addItem(L"Deep", 30);
    post(EMIE_MOUSE_MOVED, 20, 18);
    // Guards the next press: with the sub-menu closed, (120, 18) would lie beside the menu, whose
    // right edge is at x 110, and would test something else.
    ASSERT_TRUE(m->getSubMenu(0)->isVisible());
    // A press on the open sub-menu leaves the focus with the menu.
    post(EMIE_LMOUSE_PRESSED_DOWN, 120, 18);
    EXPECT_EQ(Env->getFocus(), m);
    EXPECT_TRUE(isChildOfOwner(m));

    // Needed because the next press makes the menu remove itself, and the checks still use the
    // pointer.
    m->grab();
    post(EMIE_LMOUSE_PRESSED_DOWN, 300, 200);
    // A press beside the menu gives the focus to the element under the pointer, here Owner.
    // Closing by a release leaves the focus at null instead, as the click test expects.
    EXPECT_EQ(Env->getFocus(), Owner);
    EXPECT_FALSE(isChildOfOwner(m));
    m->drop();

    // A menu that stays open on focus loss hands the focus on.
    auto* keep = new CGUIContextMenu(Env, Owner, -1, {0, 0, 10, 10}, true, false);
    // The parent holds its own reference, so dropping the creator's one leaves the menu alive as
    // Owner's child.
    keep->drop();
    EXPECT_NE(Env->getFocus(), keep) << "refuses the focus like a sub-menu";
}

// Attaching a menu to an item changes the menu as well: it is hidden, stops closing on focus loss
// and gives up the focus. Detaching it with null clears the item's link but leaves the menu a
// child of its parent.
TEST_F(GUIMenu, SetSubMenuTakesAMenuAndMovesItsFocus) {
    CGUIContextMenu* m = Env->addContextMenu({10, 10, 20, 20}, Owner);
    m->addItem(L"Item", 1);
    CGUIContextMenu* other = Env->addContextMenu({0, 0, 10, 10}, m);
    ASSERT_EQ(Env->getFocus(), other);
    m->setSubMenu(0, other);
    EXPECT_EQ(m->getSubMenu(0), other);
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(other->closesOnFocusLoss());
    EXPECT_EQ(Env->getFocus(), m) << "the focus moves to the owning menu";
    m->setSubMenu(0, other);
    EXPECT_EQ(m->getSubMenu(0), other) << "setting the same menu again keeps it";
    m->setSubMenu(0, nullptr);
    EXPECT_EQ(m->getSubMenu(0), nullptr);
    EXPECT_EQ(other->getParent(), m);
}

TEST_F(GUIMenu, ContextMenuAttributesRoundTripWithItemZeroApartFromTheElementsOwn) {
    CGUIContextMenu* m = Env->addContextMenu({10, 20, 30, 40}, Owner);
    m->addItem(L"open", 5, false, false, true);
    m->addItem(L"close", 6, false);
    m->addSeparator();
    m->addItem(L"more", 7, true, true);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    m->serializeAttributes(out.get());
    // Item keys end in the index as a character, so "Text\x03" belongs to item 3. Index 0 would be
    // a terminating zero and make "Enabled" collide with the element's own key, so item 0 uses the
    // suffix \x01 followed by "0;". The literals are split because a hex escape swallows all hex
    // digits after it: "\x010" would be a single escape.
    for (const char* name : {"Position", "ItemCount", "IsSeparator\x01" "0;", "Text\x01" "0;", "CommandID\x01" "0;",
                             "Enabled\x01" "0;", "IsSeparator\x01", "Text\x01", "CommandID\x01", "Enabled\x01",
                             "IsSeparator\x02", "Text\x03"})
        EXPECT_TRUE(out->hasAttribute(name)) << name;
    EXPECT_TRUE(out->getBool("Enabled")) << "the element's own flag";
    EXPECT_FALSE(out->hasAttribute("Text\x02")) << "separators write only their flag";
    EXPECT_FALSE(out->hasAttribute("ParentItem"));
    EXPECT_FALSE(out->hasAttribute("Checked"));

    // Made without the focus, so the first menu stays.
    auto* copy = new CGUIContextMenu(Env, Owner, -1, {0, 0, 1, 1}, false, true);
    copy->drop();
    // The trip through XML text also checks that the control characters in the key names survive
    // writing and parsing, which a direct copy of the attributes wouldn't show.
    copy->deserializeAttributes(throughXml(out.get()).get());
    ASSERT_EQ(copy->getItemCount(), 4u);
    EXPECT_EQ(copy->getPosition(), core::position2di(10, 20));
    EXPECT_EQ(narrow(copy->getItemText(0)), "open");
    EXPECT_EQ(copy->getItemCommandId(0), 5);
    EXPECT_FALSE(copy->isItemEnabled(0)) << "item 0's flag, not the element's";
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(copy->isItemChecked(0)) << "the checked state is not stored";
    EXPECT_EQ(narrow(copy->getItemText(1)), "close");
    EXPECT_FALSE(copy->isItemEnabled(1));
    EXPECT_EQ(copy->getItemCommandId(2), -1);
    EXPECT_EQ(copy->getSubMenu(3), nullptr) << "sub-menus come back as child elements";
    // The position is read back while the size is worked out from the items: 3 + 12 + 12 + 10 + 12
    // + 5 = 54, so the bottom is 20 + 54 = 74.
    EXPECT_EQ(str(copy->getRelativePosition()), str({10, 20, 110, 74}));

    // A sub-menu names its parent's item and re-attaches itself when read.
    CGUIContextMenu* sub = m->getSubMenu(3);
    sub->addItem(L"deep", 70);
    auto subOut = qxtest::adopt(new io::CAttributes(nullptr));
    sub->serializeAttributes(subOut.get());
    EXPECT_EQ(subOut->getInt("ParentItem"), 3);
    // The parent must be `copy`, with its four items already read, because ParentItem 3 is looked
    // up there when the sub-menu reads its attributes.
    auto* loaded = new CGUIContextMenu(Env, copy, -1, {0, 0, 10, 10}, false, true);
    loaded->deserializeAttributes(throughXml(subOut.get()).get());
    loaded->drop();
    EXPECT_EQ(copy->getSubMenu(3), loaded);
    EXPECT_FALSE(loaded->closesOnFocusLoss());
    EXPECT_EQ(narrow(loaded->getItemText(0)), "deep");

    // An item count larger than the attributes could hold is not believed.
    auto bare = qxtest::adopt(new io::CAttributes(nullptr));
    io::IAttributes* in = bare.get();
    in->addInt("ItemCount", 2000000000, false);
    copy->deserializeAttributes(in);
    // The menu held four items before this read, so the bound also shows that reading replaces the
    // old items instead of adding to them.
    EXPECT_LE(copy->getItemCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Menu bar

namespace {

class GUIMenuBar : public GUIMenu {
protected:
    // The base SetUp must run first, as it provides Env, Owner and Font. Advance is changed before
    // the bar and its items are made, so their texts are measured with 5.
    void SetUp() override {
        GUIMenu::SetUp();
        Font->Advance = 5;
        Bar = static_cast<CGUIMenu*>(Env->addMenu(Owner));
        Bar->setName("bar");
        // 30, 40 and 25 wide.
        for (const wchar_t* t : {L"aaaaaa", L"bbbbbbbb", L"ccccc"}) {
            // The ids are 16, 18 and 15, derived from the text lengths, and the sub-menus' entries
            // get 100 to 102, so no two ids in this fixture are equal.
            const u32 i = Bar->addItem(t, 10 + static_cast<s32>(std::wcslen(t)), true, true);
            Bar->getSubMenu(i)->setName("sub");
            Bar->getSubMenu(i)->addItem(L"x", 100 + static_cast<s32>(i));
        }
    }
    CGUIContextMenu* sub(u32 i) const { return Bar->getSubMenu(i); }
    // One digit per bar item, '1' where its sub-menu is visible: "010" means that just item 1 is
    // open. Comparing the whole string also catches a second sub-menu left open. Items without a
    // sub-menu count as '0'.
    std::string open() const {
        std::string s;
        for (u32 i = 0; i < Bar->getItemCount(); ++i) s += sub(i) && sub(i)->isVisible() ? '1' : '0';
        return s;
    }
    CGUIMenu* Bar = nullptr;
};

} // namespace

TEST_F(GUIMenuBar, ItemsSitSideBySideOverTheParentsWidth) {
    EXPECT_EQ(Bar->getType(), EGUIET_MENU);
    EXPECT_STREQ(Bar->getTypeName(), "menu");
    EXPECT_FALSE(Bar->isNotClipped());
    EXPECT_NE(Env->getFocus(), Bar);
    EXPECT_EQ(str(Bar->getRelativePosition()), str({0, 0, 400, 17})) << "the font's A plus 5 high";
    const core::recti& a = Bar->getAbsolutePosition();
    struct Case {
        u32 Item;
        core::recti Rect;
    };
    // Each item is its text width plus 20: 30, 40 and 25 become 50, 60 and 45, so the left edges
    // are 0, 50 and 110.
    for (const Case& c : {Case{0, {0, 0, 50, 17}}, Case{1, {50, 0, 110, 17}}, Case{2, {110, 0, 155, 17}}}) {
        SCOPED_TRACE(c.Item);
        CGUIContextMenu::SItem item;
        // In the bar PosY holds the item's horizontal offset, although the context menu uses the
        // same field for the vertical one. The rectangle's height comes from the bar, 17, and not
        // from the item's 12.
        item.PosY = c.Rect.UpperLeftCorner.X;
        item.Dim = {c.Rect.getWidth(), 12};
        EXPECT_EQ(str(Bar->getHRect(item, a)), str(c.Rect));
        // The sub-menu hangs below its item.
        EXPECT_EQ(sub(c.Item)->getRelativePosition().UpperLeftCorner, core::position2di(c.Rect.UpperLeftCorner.X, 17));
    }
    const s32 width = sub(1)->getAbsolutePosition().getWidth();
    Bar->addSeparator();
    Bar->addItem(L"d", 1);
    EXPECT_EQ(str(Bar->getRelativePosition()), str({0, 0, 400, 17}));
    EXPECT_EQ(sub(1)->getAbsolutePosition().getWidth(), width) << "sub-menus keep their width";

    // The bar follows its parent's width.
    Owner->setRelativePosition({0, 0, 300, 300});
    EXPECT_EQ(Bar->getAbsolutePosition().getWidth(), 300);

    // Without any font the bar takes the skin's menu height.
    Env->getSkin()->setFont(nullptr, EGDF_MENU);
    // The default font has to go as well, since the skin falls back to it when no menu font is
    // set.
    Env->getSkin()->setFont(nullptr, EGDF_DEFAULT);
    Bar->recalculateSize();
    EXPECT_EQ(str(Bar->getRelativePosition()), str({0, 0, 300, Env->getSkin()->getSize(EGDS_MENU_HEIGHT)}));
}

TEST_F(GUIMenuBar, AClickOpensThenHoverSwitchesAndASecondClickCloses) {
    struct Step {
        const char* What;
        bool Click;
        s32 X;
        const char* Open;
        s32 Highlighted;
    };
    // The steps build on each other. Hovering switches sub-menus just while one is open: after the
    // second click on item 2 closes it, moving to x 10 highlights item 0 but opens nothing. A move
    // past the last item, which ends at x 155, keeps both the highlight and the open sub-menu.
    for (const Step& s : {Step{"hover without the focus", false, 60, "000", -1},
                          Step{"click on item 0", true, 10, "100", 0},
                          Step{"hover item 1", false, 60, "010", 1},
                          Step{"hover item 2", false, 120, "001", 2},
                          Step{"click the open item", true, 120, "000", 2},
                          Step{"hover with none open", false, 10, "000", 0},
                          Step{"click item 1", true, 60, "010", 1},
                          Step{"hover past the items", false, 300, "010", 1}}) {
        SCOPED_TRACE(s.What);
        if (s.Click)
            click(s.X, 8);
        else
            post(EMIE_MOUSE_MOVED, s.X, 8);
        EXPECT_EQ(open(), s.Open);
        EXPECT_EQ(Bar->getSelectedItem(), s.Highlighted);
    }
    // The bar still has the focus after a click that closed its sub-menu and a hover past its
    // items, which is what makes the focus change below meaningful.
    EXPECT_EQ(Env->getFocus(), Bar);
    // Focus going elsewhere closes everything.
    Env->setFocus(Owner);
    EXPECT_EQ(open(), "000");
    EXPECT_EQ(Bar->getSelectedItem(), -1);
}

TEST_F(GUIMenuBar, SelectingInASubMenuPostsFromTheSubMenuAndClosesIt) {
    click(60, 8);
    ASSERT_EQ(open(), "010");
    // Item 1's sub-menu from (50, 17); its item "x" 3 .. 15 below that.
    eventLog().clear();
    post(EMIE_MOUSE_MOVED, 70, 25);
    // The entry covers y 20 to 32 on screen, so (70, 25) hits it. The bar keeps item 1 highlighted
    // while the pointer is in the sub-menu.
    EXPECT_EQ(sub(1)->getSelectedItem(), 0);
    EXPECT_EQ(Bar->getSelectedItem(), 1);
    click(70, 25);
    // Comparing the whole list proves that one click posts exactly one selection and that the bar
    // adds none under its own name.
    EXPECT_EQ(ownerEvents(EGE_MENU_ITEM_SELECTED), std::vector<std::string>{"sub"});
    EXPECT_EQ(sub(1)->getSelectedItem(), -1) << "closing the sub-menu forgot its highlight";
    EXPECT_EQ(open(), "000");
    EXPECT_EQ(Env->getFocus(), nullptr);
    EXPECT_TRUE(isChildOfOwner(Bar)) << "the bar never removes itself";

    // A release beside the open menus closes them without a selection.
    click(10, 8);
    ASSERT_EQ(open(), "100");
    eventLog().clear();
    click(300, 200);
    EXPECT_TRUE(ownerEvents(EGE_MENU_ITEM_SELECTED).empty());
    EXPECT_EQ(open(), "000");

    // A disabled bar passes events on.
    Bar->setEnabled(false);
    click(10, 8);
    EXPECT_EQ(open(), "000");
}

} // namespace gui_menu_test
