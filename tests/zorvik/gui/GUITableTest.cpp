// The table element on an engine device whose driver records the 2D quads: columns, rows, cells,
// ordering and the selection it carries, the fitting of cell texts, attributes through the GUI
// file's XML form; the scroll bars, column resizing, header clicks, row selection and its
// events, the wheel, disabled tables and focus loss, as tables of pointer sequences.
#include "GUITestSupport.h"

#include "CAttributes.h"
#include "CAttributesXMLReader.h"
#include "CAttributesXMLWriter.h"
#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "IXMLReader.h"
#include "IXMLWriter.h"
#include "gui/CGUITable.h"
#include "gui/IGUIScrollBar.h"

#include <algorithm>
#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace gui_table_test {

using namespace guitest;
using video::SColor;

namespace {

// A null text becomes "(null)", so a missing cell or column reads differently from an empty one.
// The temporary narrow string lives until the returned std::string has been built from it.
std::string narrow(const wchar_t* w) { return w ? core::stringw2stringc(w).c_str() : "(null)"; }

// Glyphs Advance wide and Height high; "..." is three glyphs. Every draw is logged.
class CTableFont : public IGUIFont {
public:
    CTableFont(s32 advance, s32 height) : Advance(advance), Height(height) {}
    // One entry per draw call. Text is what was handed to the font, so a text shortened to fit is
    // logged in its short form.
    struct SDraw {
        std::string Text;
        core::recti Rect;
        SColor Color;
    };
    // The two flags and the clip rectangle are ignored, so a text is logged even when its
    // rectangle lies wholly outside the clip. The log keeps growing, which is why tests clear
    // Draws just before the draw they look at.
    void draw(const wchar_t* text, const core::recti& r, SColor color, bool, bool, const core::recti*) override {
        Draws.push_back({narrow(text), r, color});
    }
    // Each character counts as one glyph, a line feed included. An empty text is 0 wide but still
    // Height high, while a null text has no size at all.
    core::dimension2di getDimension(const wchar_t* text) const override {
        return text ? core::dimension2di(static_cast<s32>(std::wcslen(text)) * Advance, Height) : core::dimension2di();
    }
    // Public so that a test can change the metrics before it makes its table; the scroll bar test
    // sets Height to 16 to get rows of 20.
    s32 Advance, Height;
    std::vector<SDraw> Draws;
};

// The pointer positions in these tests rest on one layout: a border of 1, then the header of 14,
// so row 0 starts 15 below the table's top and row r at 15 + 14 r. Columns start 1 right of its
// left edge. Changing the font size or the padding moves every one of these numbers.
class GUITable : public GUIOwnerFixture<CTableFont> {
protected:
    // Rows and the header are 10 + 2 * 2 = 14 high.
    void SetUp() override { startDevice({400, 300}, new CTableFont(6, 10)); }
    // Every call with the default rectangle puts another table over the same place. Loops that
    // send pointer events therefore remove their table at the end of each pass, or the next pass
    // would share the spot with an old one.
    CGUITable* table(const core::recti& r = {0, 0, 200, 100}) {
        auto* t = static_cast<CGUITable*>(Env->addTable(r, Owner, 7));
        t->setName("table");
        return t;
    }
    // One text column "c" with the given rows.
    CGUITable* tableOf(const std::vector<const wchar_t*>& texts) {
        // The column comes first so that each new row has a cell to hold its text. Caption "c"
        // makes the column 6 + 2 * 5 + 15 = 31 wide, and addRow(i) always appends because i equals
        // the row count at that moment.
        CGUITable* t = table();
        t->addColumn(L"c");
        for (u32 i = 0; i < texts.size(); ++i) {
            t->addRow(i);
            t->setCellText(i, 0, texts[i]);
        }
        return t;
    }
    // Joins a column's full texts from top to bottom, with a comma before every row but the first.
    // Two empty cells give "," and a table without rows gives an empty string.
    static std::string column(const CGUITable* t, u32 c) {
        std::string s;
        for (s32 r = 0; r < t->getRowCount(); ++r) s += (r ? "," : "") + narrow(t->getCellText(r, c));
        return s;
    }
    // Goes through the environment instead of calling the table, so hovering and focus decide who
    // receives the event, as with real input.
    void post(u32 type, s32 x, s32 y) { Env->postEventFromUser(mouseEvent(type, x, y)); }
    void wheel(f32 value, s32 x, s32 y) {
        SEvent e = mouseEvent(EMIE_MOUSE_WHEEL, x, y);
        e.MouseInput.Wheel = value;
        Env->postEventFromUser(e);
    }
    s32 barSize() const { return Env->getSkin()->getSize(EGDS_SCROLLBAR_SIZE); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Columns, rows and cells

TEST_F(GUITable, NewTableHasNoColumnsAndTheFirstColumnBecomesActive) {
    CGUITable* t = table();
    EXPECT_EQ(t->getType(), EGUIET_TABLE);
    EXPECT_STREQ(t->getTypeName(), "table");
    EXPECT_EQ(t->getColumnCount(), 0);
    EXPECT_EQ(t->getActiveColumn(), -1);
    EXPECT_EQ(t->getSelected(), -1);
    EXPECT_EQ(t->getDrawFlags(), 7);
    EXPECT_TRUE(t->hasResizableColumns());
    EXPECT_FALSE(t->hasSelectableColumns());
    EXPECT_FALSE(t->isMoveOverSelect()) << "addTable passes MoveOverSelect false";
    EXPECT_EQ(t->getItemHeight(), 14);
    ASSERT_NE(t->getVerticalScrollBar(), nullptr);
    EXPECT_TRUE(t->getVerticalScrollBar()->isSubElement());
    EXPECT_FALSE(t->getVerticalScrollBar()->isVisible());
    EXPECT_FALSE(t->getHorizontalScrollBar()->isVisible());

    // The first column turns active by itself, moving the index from -1 to 0. Other tests rely on
    // this when they order rows without choosing a column.
    t->addColumn(L"Name");
    EXPECT_EQ(t->getActiveColumn(), 0);
    // Caption 24 wide + 2 * 5 + 15.
    EXPECT_EQ(t->getColumn(0)->Width, 49u);
    EXPECT_EQ(t->getColumn(0)->OrderingMode, EGCO_NONE);
    EXPECT_EQ(t->getColumn(0)->TextColor, Env->getSkin()->getColor(EGDC_BUTTON_TEXT));
    EXPECT_EQ(t->getTotalItemWidth(), 49);
}

TEST_F(GUITable, ColumnsAddedAndRemovedKeepEveryRowsCellsInStep) {
    CGUITable* t = table();
    for (const wchar_t* c : {L"a", L"b", L"c"}) t->addColumn(c);
    for (u32 r = 0; r < 2; ++r) {
        t->addRow(r);
        // Every text names its own column and row, for example "c1" for column 2 of row 1, so a
        // cell that lands in the wrong place after an insertion is noticed.
        for (u32 c = 0; c < 3; ++c) t->setCellText(r, c, (std::wstring(1, L'a' + c) + std::to_wstring(r)).c_str());
    }
    // Index -1 appends. The rows exist already, so each of them has to gain a cell as well, or
    // cell indices would no longer match the columns.
    t->addColumn(L"d", -1);
    EXPECT_EQ(t->getColumnCount(), 4);
    EXPECT_EQ(column(t, 3), ",") << "a fourth, empty cell in every row";
    EXPECT_EQ(t->getCell(0, 3)->Color, Env->getSkin()->getColor(EGDC_BUTTON_TEXT)) << "a defined colour";
    // Inserting at 0 moves every old column up by one: a goes from 0 to 1, c from 2 to 3 and d
    // from 3 to 4.
    t->addColumn(L"z", 0);
    EXPECT_EQ(narrow(t->getColumn(0)->Name.c_str()), "z");
    EXPECT_EQ(column(t, 0), ",");
    EXPECT_EQ(column(t, 1), "a0,a1") << "cells shifted right by one";
    EXPECT_EQ(column(t, 3), "c0,c1");

    struct Case {
        s32 Start;
        s32 Active;
        u32 Remove;
        s32 Columns;
        s32 ActiveAfter;
    };
    // Removing at or before the active column resets it to 0 (-1 once none is left); an index
    // past the end removes nothing and leaves the active column.
    for (const Case& c : {Case{3, 2, 5, 3, 2}, Case{3, 2, 1, 2, 0}, Case{3, 2, 2, 2, 0}, Case{3, 1, 2, 2, 1},
                          Case{1, 0, 0, 0, -1}}) {
        // With three columns and 2 active, removing column 1 gives 0; the active index does not
        // follow its old column down to 1. Removing column 2 while 1 is active lies behind the
        // active one, so 1 stays.
        SCOPED_TRACE(c.Remove);
        CGUITable* u = table();
        for (s32 i = 0; i < c.Start; ++i) u->addColumn(L"x");
        u->setActiveColumn(c.Active);
        u->removeColumn(c.Remove);
        EXPECT_EQ(u->getColumnCount(), c.Columns);
        EXPECT_EQ(u->getActiveColumn(), c.ActiveAfter);
    }
}

TEST_F(GUITable, ColumnWidthKeepsTheCaptionAndRefitsItsCells) {
    CGUITable* t = table();
    t->addColumn(L"Caption");
    t->addRow(0);
    t->setCellText(0, 0, L"abcdefghij");
    t->setColumnWidth(0, 1);
    EXPECT_EQ(t->getColumn(0)->Width, 52u) << "caption 42 wide plus twice the padding, not 1";
    // 52 - 10 leaves 42 pixels: 7 glyphs fit, so four and "..." are shown.
    EXPECT_EQ(narrow(t->getCell(0, 0)->BrokenText.c_str()), "abcd...");
    // 200 - 10 leaves 190 pixels for a text of 60, so all of it is shown again. This works only
    // because the cell is fitted anew from its full text and not from the shortened one.
    t->setColumnWidth(0, 200);
    EXPECT_EQ(narrow(t->getCell(0, 0)->BrokenText.c_str()), "abcdefghij");
    EXPECT_EQ(t->getTotalItemWidth(), 200);
    t->setColumnWidth(3, 500);
    EXPECT_EQ(t->getTotalItemWidth(), 200) << "an index past the end changes nothing";
}

TEST_F(GUITable, RowsAreAddedAndRemovedWithinTheCountAndTheSelectionFollowsTheEnd) {
    CGUITable* t = table();
    t->addColumn(L"c");
    // A row index may run from 0 to the row count, the count itself meaning append. With no rows,
    // 1 is already too far and is ignored.
    t->addRow(1);
    EXPECT_EQ(t->getRowCount(), 0) << "count + 1";
    t->addRow(0);
    t->addRow(1);
    t->addRow(2);
    EXPECT_EQ(t->getRowCount(), 3);
    EXPECT_EQ(t->getTotalItemHeight(), 42);
    t->removeRow(3);
    EXPECT_EQ(t->getRowCount(), 3) << "at the count";
    t->setCellText(1, 0, L"middle");
    t->addRow(1);
    EXPECT_EQ(column(t, 0), ",,middle,") << "inserted before";

    // Select the last row by pointer, then remove it.
    post(EMIE_LMOUSE_PRESSED_DOWN, 10, 15 + 3 * 14 + 5);
    // The release is what selects. y is 15 + 42 + 5 = 62, inside row 3, which spans 57 to 71.
    post(EMIE_LMOUSE_LEFT_UP, 10, 15 + 3 * 14 + 5);
    ASSERT_EQ(t->getSelected(), 3);
    t->removeRow(3);
    EXPECT_EQ(t->getSelected(), 2) << "the new last row";
    // Three rows shrink to one, so the selected index has to come down from 2 to 0 along with the
    // count. Left at 2, it would name a row that is gone.
    for (int i = 0; i < 2; ++i) t->removeRow(0);
    EXPECT_EQ(t->getSelected(), 0);
    t->removeRow(0);
    EXPECT_EQ(t->getSelected(), -1) << "the only row went";

    // Cell access outside the table has to be harmless: reading gives null and writing does
    // nothing. At this point there are no rows, so even cell 0, 0 is outside.
    EXPECT_EQ(t->getCellText(0, 0), nullptr);
    EXPECT_EQ(t->getCellData(0, 0), nullptr);
    t->setCellText(5, 5, L"ignored");
}

TEST_F(GUITable, CellTextsDataAndColours) {
    CGUITable* t = table();
    t->addColumn(L"c");
    t->addRow(0);
    int token = 0;
    t->setCellText(0, 0, L"red", SColor(255, 0, 0, 255));
    EXPECT_EQ(t->getCell(0, 0)->Color, SColor(255, 0, 0, 255));
    t->setCellData(0, 0, &token);
    EXPECT_EQ(t->getCellData(0, 0), &token);
    // Setting a text without a colour also resets the cell's colour, so the red given above does
    // not survive. A colour that should last must be set after the text or together with it.
    t->setCellText(0, 0, L"plain");
    EXPECT_EQ(t->getCell(0, 0)->Color, Env->getSkin()->getColor(EGDC_BUTTON_TEXT)) << "the skin's button text";
    t->setCellColor(0, 0, SColor(1, 2, 3, 4));
    EXPECT_EQ(t->getCell(0, 0)->Color, SColor(1, 2, 3, 4));
    // The table has one column, so column 1 does not exist and the call has to be ignored.
    t->setCellColor(0, 1, SColor(9, 9, 9, 9));
    // Unlike removing the last column, which sets the active index to -1, clear leaves it at 0
    // although no column 0 exists any more.
    t->clear();
    EXPECT_EQ(t->getColumnCount(), 0);
    EXPECT_EQ(t->getRowCount(), 0);
    EXPECT_EQ(t->getTotalItemWidth(), 0);
    EXPECT_EQ(t->getActiveColumn(), 0) << "clear leaves the active column";
}

TEST_F(GUITable, CellTextsAreFittedWithDotsAndCutBeforeALineFeed) {
    CGUITable* t = table();
    t->addColumn(L"c");
    t->addRow(0);
    // Width 40: 30 pixels for the text (5 glyphs), 12 once "..." is kept room for (2 glyphs).
    t->setColumnWidth(0, 40);
    struct Case {
        const wchar_t* Text;
        const char* Shown;
    };
    // "abcde" needs exactly 30 pixels and stays whole. "abcd" alone would fit too, but the line
    // feed after it calls for the dots, and 24 + 18 is over 30, so only two glyphs remain. A text
    // that starts with a line feed keeps nothing but the dots.
    for (const Case& c : {Case{L"abcde", "abcde"}, Case{L"abcdef", "ab..."}, Case{L"ab\ncd", "ab..."},
                          Case{L"abcd\nx", "ab..."}, Case{L"\nabc", "..."}, Case{L"", ""}}) {
        SCOPED_TRACE(narrow(c.Text));
        t->setCellText(0, 0, c.Text);
        EXPECT_EQ(narrow(t->getCell(0, 0)->BrokenText.c_str()), c.Shown);
        EXPECT_EQ(narrow(t->getCellText(0, 0)), narrow(c.Text)) << "the full text is kept";
    }
}

// ---------------------------------------------------------------------------------------------
// Ordering

TEST_F(GUITable, OrderingIsStableBothWaysAndCarriesTheSelection) {
    struct Case {
        std::vector<const wchar_t*> Texts;
        s32 Mode;
        const char* Order;
    };
    // An ordering value that is neither ascending nor descending, 7 included, leaves the rows as
    // they are. The last case pins comparison by character code: Z is 0x5a, z is 0x7a and the
    // accented letter 0xe9.
    const Case cases[] = {
        {{L"b", L"a", L"ab"}, EGOM_ASCENDING, "a,ab,b"},
        {{L"b", L"a", L"ab"}, EGOM_DESCENDING, "b,ab,a"},
        {{L"b", L"a", L"ab"}, EGOM_NONE, "b,a,ab"},
        {{L"b", L"a", L"ab"}, 7, "b,a,ab"},
        {{L"\x00e9", L"z", L"Z"}, EGOM_ASCENDING, "Z,z,\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Order);
        CGUITable* t = tableOf(c.Texts);
        // -1 is no column index of its own. The rows end up ordered by the table's single column,
        // which became active when it was added.
        t->orderRows(-1, c.Mode);
        EXPECT_EQ(column(t, 0), c.Order);
        t->remove();
    }

    // Equal texts keep their relative order, told apart by a second column.
    for (s32 mode : {EGOM_ASCENDING, EGOM_DESCENDING}) {
        SCOPED_TRACE(mode);
        CGUITable* t = tableOf({L"x", L"a", L"x", L"a"});
        t->addColumn(L"tag");
        for (u32 r = 0; r < 4; ++r) t->setCellText(r, 1, std::to_wstring(r).c_str());
        t->orderRows(0, mode);
        // The rows start as x0, a1, x2, a3. Descending gives x0, x2, a1, a3; merely reversing the
        // ascending result would give 2,0,3,1 and break the order of equal texts.
        EXPECT_EQ(column(t, 1), mode == EGOM_ASCENDING ? "1,3,0,2" : "0,2,1,3");
        t->remove();
    }

    // The selected row stays selected by content.
    CGUITable* t = tableOf({L"c", L"a", L"b"});
    post(EMIE_LMOUSE_PRESSED_DOWN, 10, 15 + 5);
    post(EMIE_LMOUSE_LEFT_UP, 10, 15 + 5);
    ASSERT_EQ(t->getSelected(), 0);
    t->orderRows(0, EGOM_ASCENDING);
    EXPECT_EQ(narrow(t->getCellText(t->getSelected(), 0)), "c");
    EXPECT_EQ(t->getSelected(), 2);
    // The rows are a, b, c with c selected at 2. Swapping 2 and 0 brings c to 0, and the next swap
    // of 1 and 0 gives b, c, a with c at 1; the selection has to move with its row both times.
    t->swapRows(2, 0);
    EXPECT_EQ(t->getSelected(), 0);
    EXPECT_EQ(narrow(t->getCellText(0, 0)), "c");
    t->swapRows(1, 0);
    EXPECT_EQ(t->getSelected(), 1);
    t->swapRows(1, 3);
    EXPECT_EQ(t->getSelected(), 1) << "an index past the end swaps nothing";
    EXPECT_EQ(column(t, 0), "b,c,a");
    t->orderRows(5, EGOM_ASCENDING);
    EXPECT_EQ(column(t, 0), "b,c,a") << "a column past the end orders nothing";
}

TEST_F(GUITable, ActiveColumnModesSetTheOrderingAndTellTheParent) {
    CGUITable* t = tableOf({L"b", L"c", L"a"});
    t->addColumn(L"second");
    // With two columns the valid indices are 0 and 1. A refused index returns false, which lets a
    // caller tell it from a successful change.
    EXPECT_FALSE(t->setActiveColumn(2, true));
    EXPECT_FALSE(t->setActiveColumn(-1, true));

    struct Step {
        s32 Mode;
        s32 Ordering;
        const char* Order;
        size_t HeaderEvents;
    };
    t->setColumnOrdering(0, EGCO_FLIP_ASCENDING_DESCENDING);
    eventLog().clear();
    // The steps depend on each other. An alternating column goes ascending first and from then on
    // turns the current ordering round: 1, 2, 1. Modes without an ordering set it to 0 but leave
    // the rows where the last sort put them. Column 0 stays active throughout, so the only header
    // event comes from the custom mode, whose ordering is left to the parent.
    for (const Step& s : {Step{EGCO_FLIP_ASCENDING_DESCENDING, 1, "a,b,c", 0},
                          Step{EGCO_FLIP_ASCENDING_DESCENDING, 2, "c,b,a", 0},
                          Step{EGCO_FLIP_ASCENDING_DESCENDING, 1, "a,b,c", 0}, Step{EGCO_DESCENDING, 2, "c,b,a", 0},
                          Step{EGCO_ASCENDING, 1, "a,b,c", 0}, Step{EGCO_NONE, 0, "a,b,c", 0},
                          Step{EGCO_CUSTOM, 0, "a,b,c", 1}, Step{42, 0, "a,b,c", 0}}) {
        SCOPED_TRACE(s.Mode);
        eventLog().clear();
        t->setColumnOrdering(0, s.Mode);
        EXPECT_TRUE(t->setActiveColumn(0, true));
        EXPECT_EQ(t->getActiveColumnOrdering(), s.Ordering);
        EXPECT_EQ(column(t, 0), s.Order);
        const std::vector<u32> e = ownerGUIEvents();
        EXPECT_EQ(static_cast<size_t>(std::count(e.begin(), e.end(), u32(EGE_TABLE_HEADER_CHANGED))), s.HeaderEvents);
    }
    // A custom column that becomes active tells twice; without ordering only the change is told.
    t->setColumnOrdering(1, EGCO_CUSTOM);
    eventLog().clear();
    // One event reports the new active column and the other asks for the custom ordering. Passing
    // false below suppresses the second kind.
    t->setActiveColumn(1, true);
    EXPECT_EQ(ownerGUIEvents(), (std::vector<u32>{EGE_TABLE_HEADER_CHANGED, EGE_TABLE_HEADER_CHANGED}));
    eventLog().clear();
    t->setActiveColumn(0, false);
    EXPECT_EQ(ownerGUIEvents(), (std::vector<u32>{EGE_TABLE_HEADER_CHANGED}));
}

// ---------------------------------------------------------------------------------------------
// Attributes

TEST_F(GUITable, AttributesSurviveTheGUIFileWithIndexZeroNamesApart) {
    CGUITable* t = table({10, 20, 210, 120});
    t->addColumn(L"first");
    t->addColumn(L"second");
    t->setColumnWidth(0, 80);
    t->setColumnOrdering(0, EGCO_FLIP_ASCENDING_DESCENDING);
    t->setColumnOrdering(1, EGCO_CUSTOM);
    // 300 rows: row indices 0, 1, 255, 256 and 299 all need names of their own.
    for (u32 r = 0; r < 300; ++r) {
        t->addRow(r);
        t->setCellText(r, 0, (L"r" + std::to_wstring(r)).c_str(), SColor(r % 256, 1, 2, 255));
        t->setCellText(r, 1, (L"s" + std::to_wstring(r)).c_str());
    }
    int token = 0;
    t->setCellData(0, 0, &token);
    // Sorts the rows as texts before they are written, so r10 comes before r2. The copy is
    // therefore compared with the table as it stands now and not with the order of insertion. Row
    // r0 stays first and keeps its data pointer.
    t->setActiveColumn(0, true);
    ASSERT_EQ(t->getActiveColumnOrdering(), EGOM_ASCENDING);
    t->setDrawFlags(5);
    t->setResizableColumns(false);
    post(EMIE_LMOUSE_PRESSED_DOWN, 20, 20 + 15 + 5);
    post(EMIE_LMOUSE_LEFT_UP, 20, 20 + 15 + 5);
    ASSERT_EQ(t->getSelected(), 0);

    auto out = qxtest::adopt(new io::CAttributes(nullptr));
    t->serializeAttributes(out.get());
    EXPECT_TRUE(out->hasAttribute("ColumnCount"));
    EXPECT_TRUE(out->hasAttribute("Column\x01name")) << "column 1 carries its index as one character";
    // The literal is split because a hex escape takes every hex digit that follows, and the c of
    // "cell" is one. Joined, the compiler would read a single different character.
    EXPECT_TRUE(out->hasAttribute("Row\x01" "cell\x01text"));
    EXPECT_FALSE(out->hasAttribute("Column")) << "no name stops at its index 0";
    EXPECT_FALSE(out->hasAttribute("Row"));
    auto in = throughXml(out.get());
    EXPECT_EQ(in->getAttributeCount(), out->getAttributeCount());

    CGUITable* copy = table();
    copy->deserializeAttributes(in.get());
    ASSERT_EQ(copy->getColumnCount(), 2);
    EXPECT_EQ(narrow(copy->getColumn(0)->Name.c_str()), "first");
    EXPECT_EQ(narrow(copy->getColumn(1)->Name.c_str()), "second");
    EXPECT_EQ(copy->getColumn(0)->Width, 80u);
    EXPECT_EQ(copy->getColumn(1)->Width, t->getColumn(1)->Width);
    EXPECT_EQ(copy->getColumn(0)->OrderingMode, EGCO_FLIP_ASCENDING_DESCENDING);
    EXPECT_EQ(copy->getColumn(1)->OrderingMode, EGCO_CUSTOM);
    EXPECT_EQ(copy->getColumn(0)->TextColor, t->getColumn(0)->TextColor);
    ASSERT_EQ(copy->getRowCount(), 300);
    for (u32 r = 0; r < 300; ++r) {
        SCOPED_TRACE(r);
        for (u32 c = 0; c < 2; ++c) {
            EXPECT_EQ(narrow(copy->getCellText(r, c)), narrow(t->getCellText(r, c)));
            EXPECT_EQ(copy->getCell(r, c)->Color, t->getCell(r, c)->Color);
            // The copy has the same column width and the same font, so fitting the full text again
            // must shorten it in the same way.
            EXPECT_EQ(narrow(copy->getCell(r, c)->BrokenText.c_str()), narrow(t->getCell(r, c)->BrokenText.c_str()));
        }
    }
    EXPECT_EQ(copy->getCellData(0, 0), nullptr) << "data is not stored";
    EXPECT_EQ(copy->getSelected(), -1);
    EXPECT_EQ(copy->getActiveColumn(), -1);
    // The ordering is restored while the active column is not, so the copy is marked ascending
    // although no column is active yet.
    EXPECT_EQ(copy->getActiveColumnOrdering(), EGOM_ASCENDING);
    EXPECT_EQ(copy->getDrawFlags(), 5);
    EXPECT_FALSE(copy->hasResizableColumns());
    EXPECT_TRUE(copy->isClipped());
    EXPECT_EQ(copy->getItemHeight(), 14) << "the font is taken again";
    EXPECT_EQ(copy->getTotalItemHeight(), 300 * 14);
    EXPECT_EQ(str(copy->getRelativePosition()), str({10, 20, 210, 120}));
    EXPECT_TRUE(copy->getVerticalScrollBar()->isVisible());

    // Every ordering reads back as written, "none" included.
    for (s32 ordering : {EGOM_NONE, EGOM_DESCENDING}) {
        SCOPED_TRACE(ordering);
        CGUITable* u = tableOf({L"a"});
        u->setColumnOrdering(0, ordering == EGOM_NONE ? EGCO_NONE : EGCO_DESCENDING);
        u->setActiveColumn(0, true);
        auto o = qxtest::adopt(new io::CAttributes(nullptr));
        u->serializeAttributes(o.get());
        CGUITable* v = table();
        // The attributes returned by throughXml belong to a temporary that lives until the end of
        // this statement, long enough for the call that reads them.
        v->deserializeAttributes(throughXml(o.get()).get());
        EXPECT_EQ(v->getActiveColumnOrdering(), ordering);
    }
}

TEST_F(GUITable, AttributesWithAbsurdCountsOrSizesLoadWhatTheyHold) {
    auto bare = qxtest::adopt(new io::CAttributes(nullptr));
    io::IAttributes* in = bare.get();
    // The input claims two billion columns and rows but holds six attributes in all. The counts
    // have to be bounded by what is there, otherwise loading would try to allocate them.
    in->addInt("ColumnCount", 2000000000);
    // Index 0 cannot be written as a character, since it would end the name, so it is spelled "0;"
    // after a character 1. The literal is split because 0 is a hex digit and would join the
    // escape.
    in->addStringW("Column\x01" "0;name", L"x");
    in->addInt("Column\x01" "0;width", -50);
    in->addInt("RowCount", 2000000000);
    in->addInt("CellWidthPadding", -7);
    in->addInt("CellHeightPadding", 1 << 30);
    CGUITable* t = table();
    t->deserializeAttributes(in);
    EXPECT_LE(t->getColumnCount(), in->getAttributeCount());
    EXPECT_LE(t->getRowCount(), in->getAttributeCount());
    // Width is unsigned, so storing -50 unchecked would give a column of more than four billion
    // pixels.
    EXPECT_EQ(t->getColumn(0)->Width, 0u) << "a negative width is none";
    EXPECT_EQ(t->getCellWidthPadding(), 0);
    // A row is the font height plus twice this padding. Twice 1 << 30 no longer fits a signed
    // 32-bit number, so the value is held at 4096.
    EXPECT_EQ(t->getCellHeightPadding(), 4096);
    Device->Driver->Quads.clear();
    // Nothing is compared here; the point is that drawing with such values comes to an end.
    t->draw();
}

// ---------------------------------------------------------------------------------------------
// Layout and input

TEST_F(GUITable, ScrollBarsAppearHideAndShortenEachOther) {
    // Rows of 20: a 16-pixel font and the padding of 2.
    Font->Height = 16;
    CGUITable* t = table({0, 0, 200, 100});
    ASSERT_EQ(t->getItemHeight(), 20);
    t->addColumn(L"c");
    for (u32 r = 0; r < 10; ++r) t->addRow(r);
    IGUIScrollBar* v = t->getVerticalScrollBar();
    IGUIScrollBar* h = t->getHorizontalScrollBar();
    const s32 s = barSize();
    ASSERT_TRUE(v->isVisible());
    EXPECT_FALSE(h->isVisible());
    // Client height 100 - 2 - 20.
    EXPECT_EQ(v->getMax(), 200 - 78);
    EXPECT_EQ(str(v->getRelativePosition()), str({200 - s, 1, 199, 99}));
    // Moves the bar away from 0 so that the check after it has been hidden and shown again can
    // tell a reset from a position that never changed.
    v->setPos(50);

    t->setRelativePosition({0, 0, 200, 300});
    EXPECT_FALSE(v->isVisible()) << "everything fits";
    t->setRelativePosition({0, 0, 200, 100});
    ASSERT_TRUE(v->isVisible());
    EXPECT_EQ(v->getPos(), 0) << "a reappearing bar starts at 0";

    // Fits the width only while no vertical bar takes its room: both bars, each shortened.
    t->setColumnWidth(0, 199 - s + 4);
    ASSERT_TRUE(h->isVisible());
    // The column is 203 - s wide and the vertical bar leaves 199 - s for it, so exactly 4 pixels
    // remain to scroll.
    EXPECT_EQ(h->getMax(), 4);
    EXPECT_EQ(str(v->getRelativePosition()), str({200 - s, 1, 199, 99 - s}));
    EXPECT_EQ(str(h->getRelativePosition()), str({1, 100 - s, 199 - s, 99}));

    // The column keeps its width here. Without rows the vertical bar goes, its room returns to the
    // columns, and the horizontal bar loses its reason too.
    t->clearRows();
    EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(h->isVisible()) << "the width fits once no vertical bar is needed";
}

TEST_F(GUITable, HeaderEdgesResizeColumnsAndHeaderPressesOrder) {
    struct Case {
        const char* Name;
        bool Resizable;
        s32 PressX;
        s32 MoveX;
        u32 Width0;
        s32 Active;
    };
    // Column 0 spans 1 .. 61, column 1 61 .. 121 on the screen.
    for (const Case& c : {Case{"2 left of the edge, dragged 30", true, 59, 89, 90, 1},
                          Case{"2 right of the edge", true, 63, 73, 70, 1},
                          Case{"3 right of the edge is column 1", true, 64, 94, 60, 1},
                          Case{"not resizable: activates", false, 59, 89, 60, 0},
                          Case{"dragged left below the caption", true, 60, 0, 16, 1}}) {
        // The edge at 61 can be gripped from 59 to 63, and the width changes by the distance
        // dragged: 59 to 89 gives 60 + 30 = 90. Dragging from 60 to 0 would leave nothing, so the
        // width stops at the caption's 6 plus 10 of padding.
        SCOPED_TRACE(c.Name);
        CGUITable* t = table();
        t->addColumn(L"a");
        t->addColumn(L"b");
        t->setColumnWidth(0, 60);
        t->setColumnWidth(1, 60);
        t->setColumnOrdering(1, EGCO_ASCENDING);
        // Column 1 starts active so that a press that activates column 0 shows up, while a resize
        // must leave the active column alone.
        t->setActiveColumn(1);
        t->setResizableColumns(c.Resizable);
        post(EMIE_LMOUSE_PRESSED_DOWN, c.PressX, 5);
        post(EMIE_MOUSE_MOVED, c.MoveX, 5);
        post(EMIE_LMOUSE_LEFT_UP, c.MoveX, 5);
        EXPECT_EQ(t->getColumn(0)->Width, c.Width0);
        EXPECT_EQ(t->getActiveColumn(), c.Active);
        EXPECT_EQ(t->getCurrentResizedColumn(), -1) << "released";
        post(EMIE_MOUSE_MOVED, c.MoveX + 20, 5);
        EXPECT_EQ(t->getColumn(0)->Width, c.Width0) << "moving after the release resizes nothing";
        t->remove();
    }

    // Header presses on an alternating column: ascending, then descending; one header event.
    CGUITable* t = tableOf({L"b", L"a", L"ab"});
    t->addColumn(L"other");
    t->setColumnWidth(0, 60);
    t->setColumnOrdering(0, EGCO_FLIP_ASCENDING_DESCENDING);
    // Column 1 has no ordering mode, so the first press on column 0 both changes the active column
    // and starts with ascending.
    t->setActiveColumn(1);
    eventLog().clear();
    // Header events counted from the first press.
    struct Press {
        const char* Order;
        size_t HeaderEvents;
    };
    // The log is not cleared between presses, so the count is a running total. Only the first
    // press changes the active column; the later ones just turn the ordering round and add no
    // event.
    for (const Press& p : {Press{"a,ab,b", 1}, Press{"b,ab,a", 1}, Press{"a,ab,b", 1}}) {
        SCOPED_TRACE(p.Order);
        post(EMIE_LMOUSE_PRESSED_DOWN, 20, 5);
        post(EMIE_LMOUSE_LEFT_UP, 20, 5);
        EXPECT_EQ(column(t, 0), p.Order);
        const std::vector<u32> e = ownerGUIEvents();
        EXPECT_EQ(static_cast<size_t>(std::count(e.begin(), e.end(), u32(EGE_TABLE_HEADER_CHANGED))), p.HeaderEvents);
    }
}

TEST_F(GUITable, RowPressesPostChangedThenSelectedAgain) {
    enum EStep { Press, Release, Move };
    struct Step {
        EStep What;
        s32 Y;
        s32 Selected;
        std::vector<u32> Events;
    };
    struct Case {
        const char* Name;
        bool MoveOverSelect;
        std::vector<Step> Steps;
    };
    // Rows: row r spans 15 + 14 r .. 29 + 14 r.
    const u32 changed = EGE_TABLE_CHANGED;
    const u32 again = EGE_TABLE_SELECTED_AGAIN;
    // A press only starts selecting. Moves while the button is down and the final release choose
    // the row under the pointer: 35 is row 1 (29 to 43) and 50 is row 2 (43 to 57). After the
    // release, moves do nothing unless move over select is on, and 150 lies below the table's 100.
    const Case cases[] = {
        {"press and release on one row, twice",
         false,
         {{Press, 20, -1, {}}, {Release, 20, 0, {changed}}, {Press, 20, 0, {}}, {Release, 20, 0, {again}}}},
        {"dragging selects on the way",
         false,
         {{Press, 20, -1, {}}, {Move, 35, 1, {changed}}, {Move, 36, 1, {again}}, {Release, 50, 2, {changed}},
          {Move, 20, 2, {}}}},
        {"below the last row is the last row", false, {{Press, 90, -1, {}}, {Release, 90, 2, {changed}}}},
        {"move over select", true, {{Move, 35, 1, {changed}}, {Move, 50, 2, {changed}}, {Move, 150, 2, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Pointer moves reach the hovered element only while nothing has the focus.
        Env->setFocus(nullptr);
        CGUITable* t = tableOf({L"a", L"b", L"c"});
        if (c.MoveOverSelect) {
            auto in = qxtest::adopt(new io::CAttributes(nullptr));
            // Move over select is switched on through the attributes: the whole table is written
            // out, one flag is changed and everything is read back, so the rows survive.
            t->serializeAttributes(in.get());
            in->setBool("MoveOverSelect", true);
            t->deserializeAttributes(in.get());
            ASSERT_TRUE(t->isMoveOverSelect());
        }
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            const Step& s = c.Steps[i];
            // Cleared before every step, so each expected list covers that step alone.
            eventLog().clear();
            post(s.What == Press ? EMIE_LMOUSE_PRESSED_DOWN : s.What == Release ? EMIE_LMOUSE_LEFT_UP : EMIE_MOUSE_MOVED,
                 10, s.Y);
            EXPECT_EQ(t->getSelected(), s.Selected) << "step " << i;
            EXPECT_EQ(ownerGUIEvents(), s.Events) << "step " << i;
        }
        t->remove();
    }
}

TEST_F(GUITable, HitTestsWheelAndSelectableColumns) {
    CGUITable* t = table({0, 0, 200, 60});
    t->addColumn(L"a");
    t->addColumn(L"b");
    t->setColumnWidth(0, 60);
    t->setColumnWidth(1, 60);
    for (u32 r = 0; r < 10; ++r) t->addRow(r);
    IGUIScrollBar* v = t->getVerticalScrollBar();
    ASSERT_TRUE(v->isVisible());

    struct Hit {
        s32 X, Y, Row, Column;
    };
    // 99 marks a result that getCellAt does not touch. Right of the columns only the row is set,
    // and in the header neither is. Below the last row, which ends at 155, the row becomes -1. An
    // edge belongs to the column on its right, so x 61 is column 1 and x 60 still column 0.
    for (const Hit& h : {Hit{10, 20, 0, 0}, Hit{61, 20, 0, 1}, Hit{60, 30, 1, 0}, Hit{150, 20, 0, 99},
                         Hit{10, 10, 99, 99}, Hit{10, 15 + 14 * 10 + 3, -1, 0}}) {
        SCOPED_TRACE(std::to_string(h.X) + "," + std::to_string(h.Y));
        s32 row = 99, col = 99;
        t->getCellAt(h.X, h.Y, &row, &col);
        EXPECT_EQ(row, h.Row);
        EXPECT_EQ(col, h.Column);
    }

    Env->setFocus(t);
    wheel(-1.f, 10, 30);
    EXPECT_EQ(v->getPos(), 10) << "one step down";
    // The fraction is dropped, not rounded: -2.9 is two steps of 10, taking the bar from 10 to 30.
    // Negative values scroll down.
    wheel(-2.9f, 10, 30);
    EXPECT_EQ(v->getPos(), 30) << "whole steps";
    wheel(1.f, 10, 30);
    EXPECT_EQ(v->getPos(), 20);
    s32 row = 99;
    // The column result may be null when only the row is wanted. With the bar at 20, y 20 is (20 -
    // 15 + 20) / 14, which is row 1.
    t->getCellAt(10, 20, &row, nullptr);
    EXPECT_EQ(row, 1) << "scrolled by 20 pixels";

    t->setSelectableColumns(true);
    eventLog().clear();
    post(EMIE_LMOUSE_PRESSED_DOWN, 70, 30);
    post(EMIE_LMOUSE_LEFT_UP, 70, 30);
    EXPECT_EQ(t->getSelectedColumn(), 1);
    // With selectable columns, one press and release on a new cell sends two events. Repeating it
    // on the same cell turns both into the selected again kind, so a parent must not count events
    // as clicks.
    EXPECT_EQ(ownerGUIEvents(), (std::vector<u32>{EGE_TABLE_CHANGED, EGE_TABLE_CHANGED}));
    eventLog().clear();
    post(EMIE_LMOUSE_PRESSED_DOWN, 70, 30);
    post(EMIE_LMOUSE_LEFT_UP, 70, 30);
    EXPECT_EQ(ownerGUIEvents(), (std::vector<u32>{EGE_TABLE_SELECTED_AGAIN, EGE_TABLE_SELECTED_AGAIN}));
}

TEST_F(GUITable, DisabledTablesPassEventsOnAndDrawGrey) {
    CGUITable* t = tableOf({L"a", L"b"});
    t->setEnabled(false);
    eventLog().clear();
    post(EMIE_LMOUSE_PRESSED_DOWN, 10, 20);
    post(EMIE_LMOUSE_LEFT_UP, 10, 20);
    EXPECT_EQ(t->getSelected(), -1);
    EXPECT_TRUE(ownerGUIEvents().empty());
    EXPECT_NE(std::find(eventLog().begin(), eventLog().end(), "owner:mouse3@10,20"), eventLog().end())
        << "the release reached the parent";

    Font->Draws.clear();
    t->draw();
    const SColor grey = Env->getSkin()->getColor(EGDC_GRAY_TEXT);
    ASSERT_EQ(Font->Draws.size(), 3u) << "two cells and the caption";
    // Disabling overrides the cells' own colours as well as the caption's, so no draw may keep
    // another colour.
    for (const auto& d : Font->Draws) EXPECT_EQ(d.Color, grey) << d.Text;

    t->setEnabled(true);
    post(EMIE_LMOUSE_PRESSED_DOWN, 10, 20);
    post(EMIE_LMOUSE_LEFT_UP, 10, 20);
    Font->Draws.clear();
    t->draw();
    ASSERT_EQ(Font->Draws.size(), 3u);
    // Cells are drawn from the top row down and the caption comes last, so entry 0 is the selected
    // row 0, entry 1 is row 1 and entry 2 the caption. The checks by index depend on this order.
    EXPECT_EQ(Font->Draws[0].Color, Env->getSkin()->getColor(EGDC_HIGH_LIGHT_TEXT)) << "selected row";
    EXPECT_EQ(Font->Draws[1].Color, Env->getSkin()->getColor(EGDC_BUTTON_TEXT));
    EXPECT_EQ(str(Font->Draws[1].Rect), str({1 + 5, 16 + 14, 1 + 31 - 5, 16 + 28}))
        << "padded cell of row 1; drawn rows start below the header's bottom line";
}

TEST_F(GUITable, ReleasingOutsideTakesTheFocusAway) {
    CGUITable* t = tableOf({L"a", L"b"});
    post(EMIE_LMOUSE_PRESSED_DOWN, 10, 20);
    ASSERT_EQ(Env->getFocus(), t);
    ASSERT_TRUE(t->isSelecting());
    // x 300 is right of the table, which ends at 200. Such a release ends the selecting and gives
    // up the focus.
    post(EMIE_LMOUSE_LEFT_UP, 300, 20);
    EXPECT_EQ(Env->getFocus(), nullptr);
    EXPECT_FALSE(t->isSelecting());

    // Losing the focus ends a resize.
    t->setColumnWidth(0, 60);
    post(EMIE_LMOUSE_PRESSED_DOWN, 59, 5);
    ASSERT_EQ(t->getCurrentResizedColumn(), 0);
    // No release is sent. Losing the focus has to end the drag alone, or the column would go on
    // following the pointer later.
    Env->setFocus(nullptr);
    EXPECT_EQ(t->getCurrentResizedColumn(), -1);
}

TEST_F(GUITable, DrawingVisitsOnlyTheRowsOnScreen) {
    CGUITable* t = table({0, 0, 200, 100});
    t->addColumn(L"c");
    for (u32 r = 0; r < 1000; ++r) {
        t->addRow(r);
        t->setCellText(r, 0, std::to_wstring(r).c_str());
    }
    // Puts the scroll position at row 500 of 1000, so both the rows above and those below the
    // visible part have to be skipped.
    t->getVerticalScrollBar()->setPos(14 * 500);
    Font->Draws.clear();
    t->draw();
    // The caption is drawn through the same font, so it is left out to compare cells only.
    std::vector<std::string> cells;
    for (const auto& d : Font->Draws)
        if (d.Text != "c") cells.push_back(d.Text);
    // Rows from 16 - 7000 + 14 r: the element's 0 .. 100 reaches rows 498 to 506.
    ASSERT_FALSE(cells.empty());
    // Row 498 spans -12 to 2 and so still touches the element's top, even though the header covers
    // it there. Row 506 starts at 16 - 7000 + 7084 = 100, right on the bottom edge. That makes
    // nine rows.
    EXPECT_EQ(cells.front(), "498");
    EXPECT_EQ(cells.back(), "506");
    EXPECT_EQ(cells.size(), 9u);
}

} // namespace gui_table_test
