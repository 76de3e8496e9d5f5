// The list box on an engine device whose driver records 2D quads, on the engine's virtual time:
// keys on an empty and a full list, clicks within and after 500 ms, dragging and hover
// selection, type-to-search with its 500 ms buffer and wrap-around, removal, the scroll bar,
// drawing of rows, icons and colours, and the attributes.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "gui/CGUIListBox.h"
#include "gui/IGUIEditBox.h"
#include "gui/CGUIScrollBar.h"
#include "gui/CGUISpriteBank.h"
#include "os.h"
#include "video/CNullTexture.h"

#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace gui_list_box_test {

using namespace guitest;
using video::SColor;

namespace {

std::string narrow(const wchar_t* w) { return w ? std::string(w, w + std::wcslen(w)) : std::string("<none>"); }

// Glyphs 6 wide and 16 high (rows of 20 pixels) that log what they draw.
class CRowFont : public IGUIFont {
public:
    // One logged call. The text is copied into a string, so the entry stays valid after the list
    // changes or removes the item it came from.
    struct SDraw {
        std::string Text;
        core::recti Rect;
        SColor Color;
    };
    // The two flags and the clip rectangle are not logged, so a test on these entries sees where a
    // text was placed but not how it was clipped or centred.
    void draw(const wchar_t* text, const core::recti& r, SColor color, bool, bool, const core::recti*) override {
        Draws.push_back({narrow(text), r, color});
    }
    // Four characters measure 24 by 16, and null text measures nothing. The fixed size is what
    // makes row heights, page sizes and scroll positions predictable in the tests below.
    core::dimension2di getDimension(const wchar_t* text) const override {
        return text ? core::dimension2di(static_cast<s32>(std::wcslen(text)) * 6, 16) : core::dimension2di(0, 0);
    }
    std::vector<SDraw> Draws;
};

// The key code is 0x41 whatever the character is, so a search that finds the right item must have
// gone by Char and not by the key.
SEvent typed(wchar_t c) {
    SEvent e = keyEvent(0x41);
    e.KeyInput.Char = static_cast<u32>(c);
    return e;
}

// Each test gets its own device, a font that logs its draws and a known start time. Lists are
// children of Owner, and events() hands over what was reported since its last call, so tests call
// it first to throw away earlier reports.
class GUIListBox : public GUIOwnerFixture<CRowFont> {
protected:
    void SetUp() override {
        startDevice({300, 300}, new CRowFont());
        // Selection times and the pauses between typed letters are read from this clock. A test
        // that depends on them sets its own times with at().
        at(10000);
    }
    // A list 100 pixels high of rows 20 high.
    CGUIListBox* list(std::initializer_list<const wchar_t*> items, const core::recti& r = {0, 0, 120, 100}) {
        // The environment returns the interface. The cast gives the tests the members of the
        // concrete class, such as the scroll bar, the key buffer and the select time. The last
        // argument asks for a drawn background.
        auto* l = static_cast<CGUIListBox*>(Env->addListBox(r, Owner, -1, true));
        l->setName("list");
        for (const wchar_t* t : items) l->addItem(t);
        return l;
    }
    // Both events go straight to the element, past the environment's search for the element under
    // the pointer. Routing and focus therefore need a test of their own, which posts through the
    // environment.
    static void click(IGUIElement* e, s32 x, s32 y) {
        e->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, x, y));
        e->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, x, y));
    }
    // Both logs are emptied first, so the result holds the texts of this one draw. The quads of
    // the same draw stay in the driver's Quads, where the caller can look at them afterwards until
    // the next call.
    std::vector<CRowFont::SDraw> drawn(IGUIElement* e) {
        Font->Draws.clear();
        Device->Driver->Quads.clear();
        e->draw();
        return Font->Draws;
    }
};

constexpr u32 Changed = EGE_LIST_BOX_CHANGED;
constexpr u32 Again = EGE_LIST_BOX_SELECTED_AGAIN;

} // namespace

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(GUIListBox, KeysOnAnEmptyList) {
    // A fresh list starts at -1. Down and home aim at 0, which is already past the end of no
    // items, and land on -1. Up, prior and end aim below 0 and land on 0. That second group
    // changes the index, so it reports.
    struct Case {
        u32 Key;
        s32 Selected;
        std::vector<u32> Events;
    };
    // The limits are applied high first: an empty list ends at -1 going down, at 0 going up.
    const Case cases[] = {
        {KEY_DOWN, -1, {}},         {KEY_NEXT, -1, {}},         {KEY_HOME, -1, {}},
        {KEY_UP, 0, {Changed}},     {KEY_PRIOR, 0, {Changed}},  {KEY_END, 0, {Changed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        // Each key needs a new list, because the index left by the key before would change where
        // the next one starts.
        CGUIListBox* l = list({});
        events();
        EXPECT_TRUE(l->OnEvent(keyEvent(c.Key)));
        EXPECT_EQ(l->getSelected(), c.Selected);
        EXPECT_EQ(events(), c.Events);
        // The index 0 of an empty list names nothing: searching and drawing ignore it.
        EXPECT_TRUE(l->OnEvent(typed(L'a')));
        EXPECT_EQ(l->getSelected(), c.Selected);
        EXPECT_TRUE(drawn(l).empty());
        l->remove();
    }
    // A click on an empty list leaves -1 and still reports.
    CGUIListBox* l = list({});
    events();
    click(l, 10, 10);
    EXPECT_EQ(l->getSelected(), -1);
    // Just the number of reports is checked here, not which of the two kinds it is.
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(GUIListBox, PageKeysMoveByTheRowsThatFit) {
    CGUIListBox* l = list({});
    for (int i = 0; i < 20; ++i) l->addItem((L"item" + std::to_wstring(i)).c_str());
    // The expected numbers below rest on this height: 5 rows fit in 100 pixels, and 20 rows make
    // 400, so the scroll position can reach 300. Stop here if the font or skin gives another
    // height.
    ASSERT_EQ(l->getItemHeight(), 20);
    // Scrolling moves as little as it must. Going down, the row's bottom decides: row 9 ends at
    // 200, so the position is 200 - 100 = 100. Going up, the row's top decides: row 14 starts at
    // 280, so the position is 280. The cases run on one list, each starting from the row the last
    // one left.
    struct Case {
        u32 Key;
        s32 Selected;
        s32 ScrollPos;
    };
    // Rows of 20 in 100 pixels: the selected row is kept inside by the scroll position.
    const Case cases[] = {
        {KEY_NEXT, 4, 80},    {KEY_NEXT, 9, 100},  {KEY_DOWN, 10, 120}, {KEY_END, 19, 300},
        {KEY_PRIOR, 14, 280}, {KEY_UP, 13, 260},   {KEY_HOME, 0, 0},    {KEY_PRIOR, 0, 0},
    };
    // Nothing selected scrolls to the end of the items (300 of at most 300); from -1 page down
    // adds 5.
    l->setSelected(-1);
    EXPECT_EQ(l->getScrollBar()->getPos(), 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        events();
        EXPECT_TRUE(l->OnEvent(keyEvent(c.Key)));
        EXPECT_EQ(l->getSelected(), c.Selected);
        EXPECT_EQ(l->getScrollBar()->getPos(), c.ScrollPos);
    }
    l->setSelected(0);
    // Row 0 plus the 5 rows of a page gives row 5. The first case above started at -1, so the same
    // step ended at 4 there.
    l->OnEvent(keyEvent(KEY_NEXT));
    EXPECT_EQ(l->getSelected(), 5) << "page down by 5";
    EXPECT_EQ(events(), std::vector<u32>{Changed});
    // Key releases: return and space report a repeated choice; others go on.
    EXPECT_TRUE(l->OnEvent(keyEvent(KEY_RETURN, false, false, false)));
    EXPECT_TRUE(l->OnEvent(keyEvent(KEY_SPACE, false, false, false)));
    EXPECT_EQ(events(), (std::vector<u32>{Again, Again}));
    EXPECT_FALSE(l->OnEvent(keyEvent(KEY_DOWN, false, false, false)));
    EXPECT_FALSE(l->OnEvent(keyEvent(KEY_SHIFT)));
    // Without AutoScroll the position stays.
    l->setAutoScroll(false);
    const s32 before = l->getScrollBar()->getPos();
    // Row 5 ends at 120, so 20 pixels had to scroll away to fit it into 100. This is the position
    // that must hold once scrolling along is switched off.
    EXPECT_EQ(before, 20);
    l->OnEvent(keyEvent(KEY_END));
    EXPECT_EQ(l->getSelected(), 19);
    EXPECT_EQ(l->getScrollBar()->getPos(), before);
    // The wheel moves 10 pixels per notch, whole notches only.
    SEvent wheel = mouseEvent(EMIE_MOUSE_WHEEL, 10, 10);
    // The fraction is dropped towards zero: -2.7 becomes -2 notches, and a negative notch scrolls
    // down, which gives 20 pixels and not 27.
    wheel.MouseInput.Wheel = -2.7f;
    EXPECT_TRUE(l->OnEvent(wheel));
    EXPECT_EQ(l->getScrollBar()->getPos(), before + 20);
    // This value is far outside what an s32 can hold, and converting it directly would be
    // undefined in C++. It has to be limited first, and the position then stops at its largest
    // value of 300.
    wheel.MouseInput.Wheel = -1e30f;
    l->OnEvent(wheel);
    EXPECT_EQ(l->getScrollBar()->getPos(), 300);
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(GUIListBox, ClickingTheSameItemWithinHalfASecondIsARepeatedChoice) {
    CGUIListBox* l = list({L"zero", L"one", L"two", L"three"});
    // The row is (y - 1) / 20, kept within the items: y 40 gives 39 / 20 = 1 and y 41 gives 2. At
    // y 99 the result 4 is lowered to the last item, 3, and y 0 still gives row 0. The pause
    // counts from the last click: 20998 is 499 after 20499 and repeats, while 21498 is exactly 500
    // later and does not.
    struct Case {
        u32 Now;
        s32 Y;
        s32 Selected;
        u32 Event;
    };
    // Row i covers y from 20 i + 1 to 20 i + 20.
    const Case cases[] = {
        {20000, 25, 1, Changed}, {20499, 30, 1, Again}, {20998, 40, 1, Again},  {21498, 21, 1, Changed},
        {21600, 41, 2, Changed}, {21700, 1, 0, Changed}, {21800, 99, 3, Changed}, {21900, 0, 0, Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Now);
        at(c.Now);
        events();
        click(l, 10, c.Y);
        EXPECT_EQ(l->getSelected(), c.Selected);
        EXPECT_EQ(events(), std::vector<u32>{c.Event});
        // A repeated choice restarts the time as well. Without that, the third click would be
        // measured from 20000 and come 998 ms late.
        EXPECT_EQ(l->getSelectTime(), c.Now);
    }
    // A release outside the list selects nothing and reports nothing.
    l->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 10, 30));
    EXPECT_TRUE(l->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 200, 30)));
    EXPECT_EQ(l->getSelected(), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(GUIListBox, DraggingAndHoverSelectWithoutReporting) {
    CGUIListBox* l = list({L"a", L"b", L"c", L"d"});
    // A drag selects as it goes; only the release reports.
    EXPECT_TRUE(l->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 10, 5)));
    EXPECT_TRUE(l->isSelecting());
    // y 45 gives 44 / 20 = 2. The move counts because the press before it started a selection,
    // which isSelecting() shows.
    EXPECT_TRUE(l->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 10, 45)));
    EXPECT_EQ(l->getSelected(), 2);
    EXPECT_TRUE(events().empty());
    // Keys while dragging report nothing.
    l->OnEvent(keyEvent(KEY_DOWN));
    EXPECT_EQ(l->getSelected(), 3);
    EXPECT_TRUE(events().empty());
    // The release selects the row under it, (25 - 1) / 20 = 1, and not the row that the drag or
    // the key reached last. This one report covers the whole gesture.
    EXPECT_TRUE(l->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 10, 25)));
    EXPECT_EQ(l->getSelected(), 1);
    EXPECT_FALSE(l->isSelecting());
    EXPECT_EQ(events(), std::vector<u32>{Changed});
    // Without a drag a move goes on to the parent.
    EXPECT_FALSE(l->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 10, 5)));
    // Losing the focus ends a drag.
    ASSERT_TRUE(Env->setFocus(l));
    l->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 10, 5));
    Env->removeFocus(l);
    EXPECT_FALSE(l->isSelecting());

    // With MoveOverSelect hovering selects and nothing reports, keys neither.
    auto* hover = new CGUIListBox(Env, Owner, -1, {150, 0, 270, 100}, true, false, true);
    hover->setName("hover");
    // Gives back the creator's reference. The parent holds its own, so the pointer stays usable
    // for as long as the list remains a child of Owner.
    hover->drop();
    for (const wchar_t* t : {L"a", L"b", L"c"}) hover->addItem(t);
    events();
    struct Move {
        s32 Y;
        s32 Selected;
    };
    // With three items, y 90 gives row 4 and is lowered to the last item, 2, so the empty space
    // below the rows selects the last one too.
    for (const Move& m : {Move{5, 0}, Move{30, 1}, Move{59, 2}, Move{90, 2}}) {
        SCOPED_TRACE(m.Y);
        EXPECT_TRUE(hover->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 160, m.Y)));
        EXPECT_EQ(hover->getSelected(), m.Selected);
    }
    EXPECT_FALSE(hover->OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 100, 30))) << "outside";
    hover->OnEvent(keyEvent(KEY_HOME));
    EXPECT_EQ(hover->getSelected(), 0);
    hover->OnEvent(typed(L'c'));
    EXPECT_EQ(hover->getSelected(), 2);
    EXPECT_TRUE(events().empty());
}

TEST_F(GUIListBox, TheEnvironmentRoutesAClickAndFocusesTheList) {
    // The list starts at y 20, so the click at 45 is 25 pixels into it and hits row 1. The key
    // posted afterwards names no target and reaches the list through the focus.
    CGUIListBox* l = list({L"a", L"b"}, {20, 20, 140, 120});
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 30, 45));
    Env->postEventFromUser(mouseEvent(EMIE_LMOUSE_LEFT_UP, 30, 45));
    EXPECT_TRUE(Env->hasFocus(l));
    EXPECT_EQ(l->getSelected(), 1);
    Env->postEventFromUser(keyEvent(KEY_UP));
    EXPECT_EQ(l->getSelected(), 0);
}

// ---------------------------------------------------------------------------------------------
// Type-to-search

TEST_F(GUIListBox, TypeToSearch) {
    CGUIListBox* l = list({L"apple", L"banana", L"blue", L"bob", L"boat", L"cherry", L"Bark"});
    // The cases share one list and build on each other, so their order and times matter. Each
    // pause counts from the previous key: 1600 is 600 ms after the first letter but 101 ms after
    // the second, so the buffer goes on. At 2200 the pause is exactly 500 and a new buffer starts.
    struct Case {
        const char* Name;
        u32 Now;
        wchar_t Char;
        s32 Selected;
        std::vector<u32> Events;
        const char* Buffer;
    };
    const Case cases[] = {
        {"b finds the first b", 1000, L'b', 1, {Changed}, "b"},
        {"o within 500 ms searches for bo", 1499, L'o', 3, {Changed}, "bo"},
        {"a third letter within 500 ms", 1600, L'a', 4, {Changed}, "boa"},
        {"the selected item still matching stays", 1700, L't', 4, {}, "boat"},
        {"a pause starts a new buffer", 2200, L'c', 5, {Changed}, "c"},
        {"no match changes nothing", 3000, L'x', 5, {}, "x"},
        {"b wraps around to the first b", 4000, L'b', 1, {Changed}, "b"},
        {"holding b cycles", 4100, L'b', 2, {Changed}, "b"},
        {"holding b cycles on", 4200, L'b', 3, {Changed}, "b"},
        {"and on", 4300, L'b', 4, {Changed}, "b"},
        {"capital B differs from b by 32 and does not match", 4400, L'b', 1, {Changed}, "b"},
    };
    // A longer buffer is tried from the selected item on, so "boat" stays on item 4. A single
    // letter starts at the item after it: from 4, b passes "cherry" and "Bark" and wraps round to
    // item 1. Repeating the letter leaves the buffer at one b, as "bb" would find nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        at(c.Now);
        events();
        EXPECT_TRUE(l->OnEvent(typed(c.Char)));
        EXPECT_EQ(l->getSelected(), c.Selected);
        EXPECT_EQ(events(), c.Events);
        EXPECT_EQ(narrow(l->getKeyBuffer().c_str()), c.Buffer);
    }
    // Characters 65 apart match (the search's own rule).
    CGUIListBox* odd = list({L"\x01" L"23", L"B"}, {130, 0, 250, 100});
    at(9000);
    odd->OnEvent(typed(static_cast<wchar_t>(0x01 + 65)));
    EXPECT_EQ(odd->getSelected(), 0);
}

TEST_F(GUIListBox, SearchWrapsOntoTheSelectedItemItself) {
    CGUIListBox* l = list({L"x1", L"b1", L"y"});
    // From item 1 the search visits 2, then 0, then 1, so it must go all the way round before it
    // finds the match where it started. The select time moves on even though the index stays the
    // same.
    l->setSelected(1);
    events();
    at(20000);
    EXPECT_TRUE(l->OnEvent(typed(L'b')));
    EXPECT_EQ(l->getSelected(), 1);
    EXPECT_TRUE(events().empty()) << "the selection did not change";
    EXPECT_EQ(l->getSelectTime(), 20000u);
}

// ---------------------------------------------------------------------------------------------
// Items

TEST_F(GUIListBox, RemovingItemsKeepsTheSelectionOnItsItem) {
    // Restarted says whether the removal sets the select time to the current time. That happens
    // when an earlier item goes and the index moves down, as from 2 to 1. Removing the selected
    // item clears the index but leaves the time alone.
    struct Case {
        s32 Selected;
        u32 Remove;
        s32 After;
        bool Restarted;
    };
    const Case cases[] = {
        {-1, 0, -1, false}, {-1, 3, -1, false}, {2, 2, -1, false}, {2, 0, 1, true}, {2, 3, 2, false},
        {2, 9, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Selected) + " remove " + std::to_string(c.Remove));
        CGUIListBox* l = list({L"a", L"b", L"c", L"d"});
        at(1000);
        l->setSelected(c.Selected);
        // The clock moves between selecting and removing, so the select time shows which of the
        // two set it last.
        at(2000);
        l->removeItem(c.Remove);
        EXPECT_EQ(l->getSelected(), c.After);
        EXPECT_EQ(l->getSelectTime(), c.Restarted ? 2000u : 1000u);
        EXPECT_EQ(l->getItemCount(), c.Remove < 4 ? 3u : 4u);
        l->remove();
    }
}

TEST_F(GUIListBox, ItemOperationsAndTheirRanges) {
    CGUIListBox* l = list({L"a", L"b"});
    EXPECT_EQ(narrow(l->getListItem(1)), "b");
    EXPECT_EQ(narrow(l->getListItem(2)), "<none>");
    EXPECT_EQ(l->getIcon(5), -1);
    EXPECT_EQ(l->insertItem(0, L"first", 3), 0);
    // Index 3 equals the item count at this moment, so it appends and is still allowed. Index 9 is
    // past the end and adds nothing.
    EXPECT_EQ(l->insertItem(3, L"last", -1), 3);
    EXPECT_EQ(l->insertItem(9, L"far", -1), -1) << "refused beyond the end";
    EXPECT_EQ(l->getItemCount(), 4u);
    l->setItemColor(1, EGUI_LBC_TEXT, SColor(1, 2, 3, 4));
    l->setItem(1, L"A", 7);
    EXPECT_EQ(narrow(l->getListItem(1)), "A");
    EXPECT_EQ(l->getIcon(1), 7);
    EXPECT_TRUE(l->hasItemColor(1, EGUI_LBC_TEXT)) << "setItem keeps the colours";
    // Text and colours move together: the override set on item 1 is found on item 0 afterwards,
    // and item 1 has none.
    l->swapItems(0, 1);
    EXPECT_EQ(narrow(l->getListItem(0)), "A");
    EXPECT_TRUE(l->hasItemColor(0, EGUI_LBC_TEXT));
    EXPECT_FALSE(l->hasItemColor(1, EGUI_LBC_TEXT));
    l->swapItems(0, 9);
    EXPECT_EQ(narrow(l->getListItem(0)), "A");
    l->setSelected(7);
    EXPECT_EQ(l->getSelected(), -1);

    // Colours: all four, one, cleared; out of range ignored or answered with the zero colour.
    l->setItemColor(2, SColor(9, 9, 9, 9));
    for (s32 k = 0; k < EGUI_LBC_COUNT; ++k) EXPECT_TRUE(l->hasItemColor(2, static_cast<EGUI_LISTBOX_COLOR>(k)));
    l->clearItemColor(2, EGUI_LBC_ICON);
    EXPECT_FALSE(l->hasItemColor(2, EGUI_LBC_ICON));
    EXPECT_TRUE(l->hasItemColor(2, EGUI_LBC_TEXT));
    l->clearItemColor(2);
    EXPECT_FALSE(l->hasItemColor(2, EGUI_LBC_TEXT));
    l->clearItemColor(99);
    l->setItemColor(99, SColor(1, 1, 1, 1));
    l->setItemColor(0, static_cast<EGUI_LISTBOX_COLOR>(4), SColor(1, 1, 1, 1));
    EXPECT_FALSE(l->hasItemColor(0, static_cast<EGUI_LISTBOX_COLOR>(4)));
    EXPECT_EQ(l->getItemColor(99, EGUI_LBC_TEXT), SColor(0, 0, 0, 0));
    EXPECT_EQ(l->getItemColor(0, static_cast<EGUI_LISTBOX_COLOR>(-1)), SColor(0, 0, 0, 0));
    // Item 0 still has the colour that came with the swap, so the calls with a bad item or colour
    // index above wrote nothing over it.
    EXPECT_EQ(l->getItemColor(0, EGUI_LBC_TEXT), SColor(1, 2, 3, 4));

    IGUISkin* skin = Env->getSkin();
    EXPECT_EQ(l->getItemDefaultColor(EGUI_LBC_TEXT), skin->getColor(EGDC_BUTTON_TEXT));
    EXPECT_EQ(l->getItemDefaultColor(EGUI_LBC_TEXT_HIGHLIGHT), skin->getColor(EGDC_HIGH_LIGHT_TEXT));
    EXPECT_EQ(l->getItemDefaultColor(EGUI_LBC_ICON), skin->getColor(EGDC_ICON));
    EXPECT_EQ(l->getItemDefaultColor(EGUI_LBC_ICON_HIGHLIGHT), skin->getColor(EGDC_ICON_HIGH_LIGHT));
    EXPECT_EQ(l->getItemDefaultColor(static_cast<EGUI_LISTBOX_COLOR>(4)), SColor(0, 0, 0, 0));
    // Taking the skin out of the environment gives up the environment's reference. This extra one
    // keeps the skin alive until it is put back, and the drop after that restores the balance.
    skin->grab();
    Env->setSkin(nullptr);
    EXPECT_EQ(l->getItemDefaultColor(EGUI_LBC_TEXT), SColor(0, 0, 0, 0));
    EXPECT_TRUE(drawn(l).empty()) << "no skin, no drawing";
    Env->setSkin(skin);
    skin->drop();

    l->clear();
    EXPECT_EQ(l->getItemCount(), 0u);
    EXPECT_EQ(l->getSelected(), -1);
    EXPECT_EQ(l->getIconWidth(), 0);
}

// ---------------------------------------------------------------------------------------------
// Scroll bar and drawing

TEST_F(GUIListBox, TheScrollBarShowsOnlyWhenTheItemsAreTallerThanTheList) {
    IGUISkin* skin = Env->getSkin();
    // Read from the skin, so the expected rectangles follow whatever width the skin uses.
    const s32 bar = skin->getSize(EGDS_SCROLLBAR_SIZE);
    CGUIListBox* l = list({L"a", L"b", L"c", L"d", L"e"});
    CGUIScrollBar* sb = l->getScrollBar();
    EXPECT_EQ(sb->getRelativePosition(), core::recti(120 - bar, 0, 120, 100));
    EXPECT_TRUE(sb->isSubElement());
    EXPECT_FALSE(sb->isTabStop());
    EXPECT_FALSE(sb->isVisible()) << "5 rows of 20 fit in 100";
    EXPECT_EQ(sb->getMax(), 0);
    l->addItem(L"f");
    EXPECT_TRUE(sb->isVisible());
    // Six rows of 20 make 120, which is 20 more than the list's height. The range is exactly the
    // part that does not fit.
    EXPECT_EQ(sb->getMax(), 20);
    // Rows end where the bar begins; without the bar they reach the edge.
    l->setSelected(0);
    drawn(l);
    const auto& quads = Device->Driver->Quads;
    // The selected row's background is found by its colour, so the test does not depend on how
    // many quads are drawn before it. The check that follows must pass before the iterator is
    // used.
    auto highlight = std::find_if(quads.begin(), quads.end(),
                                  [&](const SQuad& q) { return q.Colors[0] == skin->getColor(EGDC_HIGH_LIGHT); });
    ASSERT_NE(highlight, quads.end());
    EXPECT_EQ(highlight->Rect, core::recti(1, 0, 120 - bar, 20));
    l->removeItem(5);
    EXPECT_FALSE(sb->isVisible());

    // A list narrower than its scroll bar still draws its rows, the bar shown only when needed.
    CGUIListBox* narrowList = list({L"a", L"b"}, {200, 0, 200 + bar / 2, 100});
    EXPECT_FALSE(narrowList->getScrollBar()->isVisible());
    EXPECT_EQ(drawn(narrowList).size(), 2u);
    for (int i = 0; i < 10; ++i) narrowList->addItem(L"more");
    EXPECT_TRUE(narrowList->getScrollBar()->isVisible());
    drawn(narrowList);
    for (const SQuad& q : Device->Driver->Quads) {
        // The list is half as wide as its bar, so taking the bar off the row can leave the right
        // edge left of the left one. It may cross by at most the bar's width, and a clip rectangle
        // handed to the driver must still be valid.
        EXPECT_LE(q.Rect.UpperLeftCorner.X, q.Rect.LowerRightCorner.X + bar);
        if (q.Clip) EXPECT_TRUE(q.Clip->isValid());
    }
    // The bar's own changes are taken; the next draw shows them.
    narrowList->getScrollBar()->setPos(40);
    // Scrolled by 40, item 0 would lie from -40 to -20 and is left out. Item 1, from -20 to 0,
    // touches the top edge and is the first one drawn.
    const auto rows = drawn(narrowList);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().Rect.UpperLeftCorner.Y, -40 + 20) << "item 0 ends above the list";
    SEvent fromBar;
    // Built by hand as the bar would send it. The list has to take it without passing anything on
    // to its parent.
    fromBar.GUIEvent = {narrowList->getScrollBar(), nullptr, EGE_SCROLL_BAR_CHANGED};
    events();
    EXPECT_TRUE(narrowList->OnEvent(fromBar));
    EXPECT_TRUE(events().empty());
}

TEST_F(GUIListBox, RowsIconsAndColours) {
    IGUISkin* skin = Env->getSkin();
    CGUIListBox* l = list({}, {10, 10, 130, 110});
    auto bank = qxtest::adopt(new CGUISpriteBank(Env));
    video::STextureDesc desc;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Width = desc.Height = 16;
    auto sheet = qxtest::adopt<video::ITexture>(new video::CNullTexture("sheet", nullptr, desc));
    bank->addTexture(sheet.get());
    // The two rectangles differ in width, 8 and 12. That shows which sprite set the icon column
    // and lets the icon quads be told apart from the others later.
    bank->getPositions().push_back({0, 0, 8, 6});
    bank->getPositions().push_back({0, 0, 12, 6});
    SGUISprite small, wide, empty;
    small.Frames.push_back({0, 0});
    // The second number picks the rectangle, so this sprite is 12 wide and the small one 8. The
    // third sprite gets no frames at all, and the item with icon 9 names a sprite that does not
    // exist. Neither may widen the column or draw an icon.
    wide.Frames.push_back({0, 1});
    bank->getSprites().push_back(small);
    bank->getSprites().push_back(wide);
    bank->getSprites().push_back(empty);
    l->setSpriteBank(bank.get());
    // One reference belongs to the test and one to the list, so the bank lives as long as either
    // of them needs it.
    EXPECT_EQ(bank->getReferenceCount(), 2);
    l->addItem(L"plain");
    l->addItem(L"icon", 0);
    EXPECT_EQ(l->getIconWidth(), 8);
    l->addItem(L"wide", 1);
    l->addItem(L"no frames", 2);
    l->addItem(L"no sprite", 9);
    EXPECT_EQ(l->getIconWidth(), 12) << "the widest valid icon";
    l->setItemColor(0, EGUI_LBC_TEXT, SColor(1, 2, 3, 255));
    l->setItemColor(1, EGUI_LBC_ICON_HIGHLIGHT, SColor(4, 5, 6, 255));
    l->setItemColor(2, EGUI_LBC_ICON, SColor(7, 8, 9, 255));
    at(5000);
    l->setSelected(1);
    at(5100);

    const auto rows = drawn(l);
    ASSERT_EQ(rows.size(), 5u);
    // Text after the icon column: x1 + 1 + 3 + 12 + 3.
    EXPECT_EQ(rows[0].Rect, core::recti(29, 10, 130, 30));
    EXPECT_EQ(rows[0].Color, SColor(1, 2, 3, 255)) << "the override";
    EXPECT_EQ(rows[1].Color, skin->getColor(EGDC_HIGH_LIGHT_TEXT)) << "selected, default";
    EXPECT_EQ(rows[2].Color, skin->getColor(EGDC_BUTTON_TEXT));
    EXPECT_EQ(rows[4].Rect.UpperLeftCorner.Y, 90);
    // Icons centred at x1 + 1 + 3 + 12 / 2 and the row's middle, in the icon colours.
    std::vector<SQuad> icons;
    // Five items are drawn, but just the two with a usable sprite leave a quad whose source has
    // one of these widths.
    for (const SQuad& q : Device->Driver->Quads)
        if (q.Source.getWidth() == 8 || q.Source.getWidth() == 12) icons.push_back(q);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].Rect, core::recti(20 - 4, 40 - 3, 20 + 4, 40 + 3));
    EXPECT_EQ(icons[0].Colors[0], SColor(4, 5, 6, 255)) << "selected: the highlighted icon colour";
    EXPECT_EQ(icons[1].Rect, core::recti(20 - 6, 60 - 3, 20 + 6, 60 + 3));
    EXPECT_EQ(icons[1].Colors[0], SColor(7, 8, 9, 255));

    // Only the rows inside the list are drawn.
    for (int i = 0; i < 200; ++i) l->addItem(L"row");
    l->setSelected(100);
    const auto visible = drawn(l);
    // Five full rows fit in 100 pixels, and one more may be touched at each end, which gives 7 of
    // the 205 items.
    EXPECT_LE(visible.size(), 7u);
    ASSERT_FALSE(visible.empty());
    // The selected row's text colour among the drawn rows shows that row 100 was scrolled into
    // view.
    EXPECT_TRUE(std::any_of(visible.begin(), visible.end(),
                            [&](const CRowFont::SDraw& d) { return d.Color == skin->getColor(EGDC_HIGH_LIGHT_TEXT); }));
    l->clear();
    EXPECT_EQ(l->getIconWidth(), 0);
    EXPECT_EQ(l->getScrollBar()->getPos(), 0);
}

TEST_F(GUIListBox, SkinSizesAtTheEndsOfTheRangeStayInTheCoordinateRange) {
    IGUISkin* skin = Env->getSkin();
    for (s32 size : {std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()}) {
        SCOPED_TRACE(size);
        // The sizes are set before the list and the edit box are made, so both their layout and
        // their drawing have to cope with them.
        skin->setSize(EGDS_SCROLLBAR_SIZE, size);
        skin->setSize(EGDS_TEXT_DISTANCE_X, size);
        skin->setSize(EGDS_TEXT_DISTANCE_Y, size);
        CGUIListBox* l = list({L"a", L"b", L"c", L"d", L"e", L"f"});
        l->setSelected(5);
        drawn(l);
        IGUIElement* e = Env->addEditBox(L"text", {0, 0, 50, 20}, true, Owner);
        Env->setFocus(e);
        e->OnEvent(keyEvent(KEY_END, true));
        e->draw();
        e->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 2147483647, -2147483647));
        // Panes may reach a pixel or two past the element range; nothing wraps around.
        for (const SQuad& q : Device->Driver->Quads) {
            EXPECT_LT(std::abs(s64(q.Rect.UpperLeftCorner.X)), (s64(1) << 30) + 16);
            EXPECT_LT(std::abs(s64(q.Rect.LowerRightCorner.X)), (s64(1) << 30) + 16);
        }
        l->remove();
        e->remove();
    }
}

TEST_F(GUIListBox, TheEnvironmentGivesTheListTheSkinsSpriteBank) {
    IGUIListBox* l = Env->addListBox({0, 0, 50, 50});
    auto* c = static_cast<CGUIListBox*>(l);
    EXPECT_EQ(l->getParent(), Env->getRootGUIElement());
    EXPECT_EQ(std::string(l->getTypeName()), "listBox");
    EXPECT_TRUE(l->isTabStop());
    EXPECT_FALSE(c->isDrawingBackground());
    EXPECT_FALSE(c->isMoveOverSelect());
    ASSERT_NE(Env->getSkin()->getSpriteBank(), nullptr);
    EXPECT_EQ(c->getSpriteBank(), Env->getSkin()->getSpriteBank());
    // Without a skin bank, the built-in bitmap font's.
    Env->getSkin()->setSpriteBank(nullptr);
    // A new list is needed, because the one made above already has the skin's bank. A null parent
    // puts it under the root element.
    auto* fromFont = static_cast<CGUIListBox*>(Env->addListBox({0, 0, 50, 50}, nullptr, -1, true));
    auto* builtIn = dynamic_cast<IGUIFontBitmap*>(Env->getBuiltInFont());
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(fromFont->getSpriteBank(), builtIn->getSpriteBank());
    EXPECT_TRUE(fromFont->isDrawingBackground());
}

// ---------------------------------------------------------------------------------------------
// Attributes

TEST_F(GUIListBox, AttributesKeepTextsAndColoursButNotIcons) {
    CGUIListBox* l = list({});
    // 300 items go past index 255, so names that kept just the low byte of the index would let
    // item 256 overwrite item 0. The icons are set so that their absence in the copy means
    // something.
    for (int i = 0; i < 300; ++i) l->addItem((L"item " + std::to_wstring(i)).c_str(), i % 3);
    l->setItemColor(0, EGUI_LBC_TEXT, SColor(1, 2, 3, 4));
    l->setItemColor(1, SColor(5, 6, 7, 8));
    l->setItemColor(256, EGUI_LBC_ICON_HIGHLIGHT, SColor(9, 9, 9, 9));
    l->setAutoScroll(false);
    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    l->serializeAttributes(out.get());
    // Item 0's names are the bare names; item 1's end in the character 1.
    EXPECT_TRUE(out->hasAttribute("text"));
    EXPECT_TRUE(out->hasAttribute("UseColText"));
    EXPECT_TRUE(out->hasAttribute("ColText"));
    EXPECT_FALSE(out->hasAttribute("ColTextHl")) << "a colour only when used";
    EXPECT_TRUE(out->hasAttribute("text\x01"));
    EXPECT_TRUE(out->hasAttribute("ColIconHl\x01"));
    EXPECT_EQ(out->getInt("ItemCount"), 300);

    // Hover selection, background, size and the item "old" all differ from the source list, so the
    // checks below pass only if reading the attributes replaces them.
    auto* copy = new CGUIListBox(Env, Owner, -1, {0, 0, 10, 10}, true, false, true);
    copy->drop();
    copy->addItem(L"old");
    copy->deserializeAttributes(out.get());
    EXPECT_FALSE(copy->isMoveOverSelect());
    EXPECT_TRUE(copy->isDrawingBackground());
    EXPECT_FALSE(copy->isAutoScrollEnabled());
    EXPECT_EQ(copy->getRelativePosition(), core::recti(0, 0, 120, 100));
    ASSERT_EQ(copy->getItemCount(), 300u);
    // These indices lie at the start, on both sides of 255 and at the end, where a mistake in the
    // names would show.
    for (u32 i : {0u, 1u, 2u, 255u, 256u, 299u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(narrow(copy->getListItem(i)), "item " + std::to_string(i));
        EXPECT_EQ(copy->getIcon(i), -1) << "icons are not saved";
    }
    EXPECT_EQ(copy->getItemColor(0, EGUI_LBC_TEXT), SColor(1, 2, 3, 4));
    EXPECT_FALSE(copy->hasItemColor(0, EGUI_LBC_ICON));
    for (s32 k = 0; k < EGUI_LBC_COUNT; ++k)
        EXPECT_EQ(copy->getItemColor(1, static_cast<EGUI_LISTBOX_COLOR>(k)), SColor(5, 6, 7, 8));
    EXPECT_TRUE(copy->hasItemColor(256, EGUI_LBC_ICON_HIGHLIGHT));
    EXPECT_FALSE(copy->hasItemColor(256, EGUI_LBC_TEXT)) << "item 256 is not item 0";

    // A count the container cannot hold is not believed.
    auto lying = qxtest::adopt(new io::CAttributes(nullptr));
    io::IAttributes* in = lying.get();
    // The count promises over two billion items, but there is text for just one. Reading must stay
    // small and still keep that one, and the 300 items from before must be gone.
    in->addInt("ItemCount", 2147483647);
    in->addStringW("text", L"only");
    copy->deserializeAttributes(lying.get());
    EXPECT_LE(copy->getItemCount(), 2u);
    EXPECT_EQ(narrow(copy->getListItem(0)), "only");
    // A negative count must read as an empty list. Taken as unsigned, -5 would be an enormous one.
    lying->setInt("ItemCount", -5);
    copy->deserializeAttributes(lying.get());
    EXPECT_EQ(copy->getItemCount(), 0u);
}

} // namespace gui_list_box_test
