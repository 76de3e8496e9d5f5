/*
 * Maintains a grid of rows under a clickable header and handles its layout, sorting, mouse input,
 * painting and attributes. Each row holds one cell per column, so every change to the columns is
 * repeated in the rows. Edits refresh the total width or height, and checkScrollbars turns those
 * totals into the visibility and range of the two scroll bars. Hit testing and painting then read
 * the bar positions directly. Mouse events pass through OnEvent, which offers a press to the bars,
 * a column drag and the header before it starts a selection, and changes are posted to the parent.
 * Texts are shortened when a text or width is set, so painting uses the stored result.
 */
#include "gui/CGUITable.h"

#include "GUIIndexNames.h"
#include "IAttributes.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUISkin.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zorvik::gui {

// Indexed directly by a column's OrderingMode when saving and loading, so the order of the names
// must follow the EGCO values. The null entry ends the list.
const c8* const GUIColumnOrderingNames[EGCO_COUNT + 1] = {"none", "custom", "ascend", "descend", "ascend_descend",
                                                         nullptr};
// Has no entry for "no ordering", so an index here is one lower than the stored mode;
// deserializeAttributes adds the one back.
const c8* const GUIOrderingModeNames[3] = {"ascending", "descending", nullptr};

namespace {

// Widths, heights and paddings from attributes stay within the range of element coordinates.
constexpr s64 CoordinateLimit = (s64(1) << 30) - 1;
constexpr s32 PaddingLimit = 4096;

// Takes 64 bits so that callers can finish their sums before narrowing. With both ends at 2^30 - 1
// in magnitude, even the difference of two clamped values still fits in an s32.
s32 clampCoordinate(s64 v) { return static_cast<s32>(std::clamp<s64>(v, -CoordinateLimit, CoordinateLimit)); }

// "Column" + index + suffix.
core::stringc columnName(u32 column, const c8* suffix) {
    // Saving and loading both build their names here and in cellName, so a changed pattern or
    // suffix makes previously saved tables unreadable.
    core::stringc name("Column");
    appendIndexCharacter(name, column, true);
    name += suffix;
    return name;
}

// "Row" + index + "cell" + index + suffix.
core::stringc cellName(u32 row, u32 column, const c8* suffix) {
    core::stringc name("Row");
    appendIndexCharacter(name, row, true);
    name += "cell";
    appendIndexCharacter(name, column, true);
    name += suffix;
    return name;
}

// Code values compared unsigned; a text that is a prefix of the other is the smaller.
bool textLess(const core::stringw& a, const core::stringw& b) {
    // The comparison is by code value, not by language or number: "10" sorts before "9", "Z"
    // before "a", and "ab" before "abc" because the common part is equal and the shorter text
    // wins.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const u32 ca = static_cast<u32>(a[i]);
        const u32 cb = static_cast<u32>(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

} // namespace

// The scroll bars are created as children with a placeholder rectangle; checkScrollbars gives them
// their real place once they are needed. Without an environment no bars are created, which is why
// the other methods test the pointers before use.
CGUITable::CGUITable(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle,
                     bool clip, bool drawBack, bool moveOverSelect)
    : IGUITable(environment, parent, id, rectangle), Clip(clip), DrawBack(drawBack), MoveOverSelect(moveOverSelect) {
    if (Environment) {
        VerticalScrollBar = Environment->addScrollBar(false, core::recti(0, 0, 100, 100), this, -1);
        HorizontalScrollBar = Environment->addScrollBar(true, core::recti(0, 0, 100, 100), this, -1);
    }
    for (IGUIScrollBar* bar : {VerticalScrollBar, HorizontalScrollBar}) {
        if (!bar) continue;
        // The table holds its own reference to each bar, so the pointers stay valid even if the
        // bar is taken out of the child list. The destructor gives the references back.
        bar->grab();
        bar->setNotClipped(false);
        bar->setSubElement(true);
    }
    refreshControls();
}

// Releases exactly the references taken by the table: one per bar from the constructor, and the
// one on Font from recalculateHeights.
CGUITable::~CGUITable() {
    if (VerticalScrollBar) VerticalScrollBar->drop();
    if (HorizontalScrollBar) HorizontalScrollBar->drop();
    if (Font) Font->drop();
}

video::SColor CGUITable::defaultTextColor() const {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getColor(EGDC_BUTTON_TEXT) : video::SColor(0, 0, 0, 255);
}

// The colour is read from the skin at the moment the cell is made, so cells that exist already
// keep their colour when the skin changes.
CGUITable::Cell CGUITable::emptyCell() const {
    Cell cell;
    cell.Color = defaultTextColor();
    return cell;
}

// Checking the column against Columns is enough, because each row has as many items as there are
// columns. The pointer must not be kept while rows or columns are added, removed or sorted.
const CGUITable::Cell* CGUITable::getCell(u32 row, u32 column) const {
    if (row >= Rows.size() || column >= Columns.size()) return nullptr;
    return &Rows[row].Items[column];
}

// Stores the two values without recomputing anything: texts already fitted and the current
// ItemHeight keep the padding they were computed with.
void CGUITable::setCellPadding(s32 width, s32 height) {
    CellWidthPadding = std::clamp(width, 0, PaddingLimit);
    CellHeightPadding = std::clamp(height, 0, PaddingLimit);
}

// ---------------------------------------------------------------------------------------------
// Columns

void CGUITable::addColumn(const wchar_t* caption, s32 columnIndex) {
    Column column;
    column.Name = caption ? caption : L"";
    const s64 textWidth = Font ? Font->getDimension(column.Name.c_str()).Width : 0;
    // Leaves some room beyond the caption and its padding: a caption 40 wide with a padding of 2
    // gives 40 + 4 + 15 = 59.
    column.Width = static_cast<u32>(clampCoordinate(std::max<s64>(0, textWidth + 2 * s64(CellWidthPadding) + 15)));
    column.OrderingMode = EGCO_NONE;
    column.TextColor = defaultTextColor();

    // A negative index, or one at or past the end, appends the column. Both branches give the
    // existing rows an empty cell at the same position, which keeps cells and columns aligned.
    if (columnIndex < 0 || static_cast<u32>(columnIndex) >= Columns.size()) {
        Columns.push_back(column);
        for (Row& row : Rows) row.Items.push_back(emptyCell());
    } else {
        Columns.insert(Columns.begin() + columnIndex, column);
        for (Row& row : Rows) row.Items.insert(row.Items.begin() + columnIndex, emptyCell());
    }
    if (ActiveColumn == -1) ActiveColumn = 0;
    recalculateWidths();
    checkScrollbars();
}

void CGUITable::removeColumn(u32 columnIndex) {
    if (columnIndex < Columns.size()) {
        Columns.erase(Columns.begin() + columnIndex);
        for (Row& row : Rows) row.Items.erase(row.Items.begin() + columnIndex);
    }
    // If the active column was the removed one or stood to its right, the first column becomes
    // active, or none (-1) when no column is left. Removing column 1 while column 2 is active
    // therefore activates column 0.
    if (s64(ActiveColumn) >= s64(columnIndex)) ActiveColumn = Columns.empty() ? -1 : 0;
    recalculateWidths();
    checkScrollbars();
}

// Returns false and changes nothing for an index outside the columns. Sorting happens before the
// final event, so a parent that reacts to a changed column already sees the rows in their new
// order.
bool CGUITable::setActiveColumn(s32 columnIndex, bool doOrder) {
    if (columnIndex < 0 || static_cast<u32>(columnIndex) >= Columns.size()) return false;
    const bool changed = ActiveColumn != columnIndex;
    ActiveColumn = columnIndex;
    if (doOrder) {
        switch (Columns[columnIndex].OrderingMode) {
        // Custom ordering leaves the sorting to the parent, which is told on each such call, even
        // if the column was already active. The orderRows call below returns at once for
        // EGOM_NONE.
        case EGCO_CUSTOM:
            CurrentOrdering = EGOM_NONE;
            post(EGE_TABLE_HEADER_CHANGED);
            break;
        case EGCO_ASCENDING: CurrentOrdering = EGOM_ASCENDING; break;
        case EGCO_DESCENDING: CurrentOrdering = EGOM_DESCENDING; break;
        case EGCO_FLIP_ASCENDING_DESCENDING:
            // The direction belongs to the table and not to the column. After an ascending sort on
            // one column, the first click on another flipping column therefore sorts descending;
            // from no ordering the flip starts with ascending.
            CurrentOrdering = CurrentOrdering == EGOM_ASCENDING ? EGOM_DESCENDING : EGOM_ASCENDING;
            break;
        default: CurrentOrdering = EGOM_NONE; break;
        }
        orderRows(getActiveColumn(), CurrentOrdering);
    }
    if (changed) post(EGE_TABLE_HEADER_CHANGED);
    return true;
}

void CGUITable::setColumnWidth(u32 columnIndex, u32 width) {
    if (columnIndex < Columns.size()) {
        Column& column = Columns[columnIndex];
        const s64 textWidth = Font ? Font->getDimension(column.Name.c_str()).Width : 0;
        // A column can't become narrower than its caption plus padding. With a caption 40 wide and
        // a padding of 2, a requested width of 10 ends up as 44.
        const s64 minimum = std::max<s64>(0, textWidth + 2 * s64(CellWidthPadding));
        column.Width = static_cast<u32>(std::min<s64>(std::max<s64>(width, minimum), CoordinateLimit));
        // The shortened texts depend on the column width, so each cell in the column is fitted
        // again from its full text.
        for (Row& row : Rows) {
            Cell& cell = row.Items[columnIndex];
            breakText(cell.Text, cell.BrokenText, column.Width);
        }
    }
    recalculateWidths();
    checkScrollbars();
}

// The mode is stored as given. setActiveColumn treats an unknown value as no ordering, and
// serializeAttributes writes an out-of-range one as index 0.
void CGUITable::setColumnOrdering(u32 columnIndex, s32 mode) {
    if (columnIndex < Columns.size()) Columns[columnIndex].OrderingMode = mode;
}

void CGUITable::recalculateWidths() {
    s64 total = 0;
    for (const Column& column : Columns) total += column.Width;
    // Summed in 64 bits and capped afterwards, so many wide columns can't wrap the total to a
    // negative number.
    TotalItemWidth = static_cast<s32>(std::min<s64>(total, std::numeric_limits<s32>::max()));
}

// ---------------------------------------------------------------------------------------------
// Rows and cells

void CGUITable::addRow(u32 rowIndex) {
    // An index equal to the row count is valid and appends; anything larger is ignored.
    if (rowIndex > Rows.size()) return;
    Row row;
    row.Items.assign(Columns.size(), emptyCell());
    Rows.insert(Rows.begin() + rowIndex, std::move(row));
    recalculateHeights();
}

void CGUITable::removeRow(u32 rowIndex) {
    if (rowIndex >= Rows.size()) return;
    Rows.erase(Rows.begin() + rowIndex);
    // Keeps the selection inside the table. With three rows and the last one selected, removing a
    // row moves the selection from 2 to 1; removing the only row gives -1.
    if (Selected >= getRowCount()) Selected = getRowCount() - 1;
    recalculateHeights();
}

void CGUITable::clearRows() {
    Rows.clear();
    if (VerticalScrollBar) VerticalScrollBar->setPos(0);
    recalculateHeights();
}

// The selection stays with the row's content and not with its index, so it moves along when the
// selected row is one of the two. An invalid index leaves both rows in place.
void CGUITable::swapRows(u32 a, u32 b) {
    if (a >= Rows.size() || b >= Rows.size()) return;
    std::swap(Rows[a], Rows[b]);
    if (Selected == static_cast<s32>(a))
        Selected = static_cast<s32>(b);
    else if (Selected == static_cast<s32>(b))
        Selected = static_cast<s32>(a);
}

void CGUITable::clear() {
    Rows.clear();
    Columns.clear();
    if (VerticalScrollBar) VerticalScrollBar->setPos(0);
    if (HorizontalScrollBar) HorizontalScrollBar->setPos(0);
    recalculateHeights();
    // recalculateHeights has already run checkScrollbars, but with the old total width. The width
    // is zeroed and the check repeated so that the horizontal bar disappears as well.
    TotalItemWidth = 0;
    checkScrollbars();
}

// Sorts by the full cell text, not by the shortened one that is painted. A column of -1 stands for
// the active column, and a mode other than ascending or descending leaves the rows as they are.
void CGUITable::orderRows(s32 columnIndex, s32 mode) {
    if (columnIndex == -1) columnIndex = getActiveColumn();
    if (columnIndex < 0 || static_cast<u32>(columnIndex) >= Columns.size()) return;
    if (mode != EGOM_ASCENDING && mode != EGOM_DESCENDING) return;

    // Equal texts are never exchanged, so the result is the stable order; the selection goes
    // with its row.
    std::vector<u32> order(Rows.size());
    // Row numbers are sorted first and the rows moved once afterwards. For the texts b, a, b in
    // ascending order this gives 1, 0, 2, so a selection on row 0 becomes 1.
    std::iota(order.begin(), order.end(), 0u);
    const u32 c = static_cast<u32>(columnIndex);
    if (mode == EGOM_ASCENDING)
        std::stable_sort(order.begin(), order.end(),
                         [&](u32 x, u32 y) { return textLess(Rows[x].Items[c].Text, Rows[y].Items[c].Text); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](u32 x, u32 y) { return textLess(Rows[y].Items[c].Text, Rows[x].Items[c].Text); });

    core::array<Row> sorted;
    sorted.reserve(Rows.size());
    s32 selected = Selected;
    for (u32 i = 0; i < order.size(); ++i) {
        // Compares with the member, which stays unchanged during the loop, and writes to the local
        // copy. Updating the member here could make a later row match the new number and move the
        // selection twice.
        if (static_cast<s32>(order[i]) == Selected) selected = static_cast<s32>(i);
        sorted.push_back(std::move(Rows[order[i]]));
    }
    Rows = std::move(sorted);
    Selected = selected;
}

void CGUITable::setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text) {
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size()) return;
    Cell& cell = Rows[rowIndex].Items[columnIndex];
    cell.Text = text ? text : L"";
    breakText(cell.Text, cell.BrokenText, Columns[columnIndex].Width);
    // This overload also resets the cell to the skin's text colour, replacing one set earlier
    // through setCellColor. Without a skin the old colour stays.
    if (IGUISkin* skin = Environment ? Environment->getSkin() : nullptr) cell.Color = skin->getColor(EGDC_BUTTON_TEXT);
}

void CGUITable::setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text, video::SColor color) {
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size()) return;
    Cell& cell = Rows[rowIndex].Items[columnIndex];
    cell.Text = text ? text : L"";
    breakText(cell.Text, cell.BrokenText, Columns[columnIndex].Width);
    cell.Color = color;
}

void CGUITable::setCellData(u32 rowIndex, u32 columnIndex, void* data) {
    if (rowIndex < Rows.size() && columnIndex < Columns.size()) Rows[rowIndex].Items[columnIndex].Data = data;
}

void CGUITable::setCellColor(u32 rowIndex, u32 columnIndex, video::SColor color) {
    if (rowIndex < Rows.size() && columnIndex < Columns.size()) Rows[rowIndex].Items[columnIndex].Color = color;
}

// The pointer refers to the cell's own string, so callers must not hold it across changes to the
// table. An invalid position gives null, while an empty cell gives an empty string.
const wchar_t* CGUITable::getCellText(u32 rowIndex, u32 columnIndex) const {
    const Cell* cell = getCell(rowIndex, columnIndex);
    return cell ? cell->Text.c_str() : nullptr;
}

void* CGUITable::getCellData(u32 rowIndex, u32 columnIndex) const {
    const Cell* cell = getCell(rowIndex, columnIndex);
    return cell ? cell->Data : nullptr;
}

// Follows the skin's default font and refreshes the total height. ItemHeight is also the height of
// the header, and it is recomputed only when the font object changes; deserializeAttributes clears
// Font for that reason.
void CGUITable::recalculateHeights() {
    TotalItemHeight = 0;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (font != Font) {
        if (Font) Font->drop();
        Font = font;
        ItemHeight = 0;
        if (Font) {
            // With a letter height of 12 and a padding of 2, a row is 16 high, and ten rows give a
            // total of 160.
            ItemHeight = clampCoordinate(s64(Font->getDimension(L"A").Height) + 2 * s64(CellHeightPadding));
            Font->grab();
        }
    }
    TotalItemHeight = static_cast<s32>(std::clamp<s64>(s64(ItemHeight) * s64(Rows.size()), 0,
                                                       std::numeric_limits<s32>::max()));
    checkScrollbars();
}

// Fits the first line of a text into the column and ends it with "..." if something had to be left
// out, be it excess width or the text after a line break. Without a font the stored result is left
// as it was.
void CGUITable::breakText(const core::stringw& text, core::stringw& brokenText, u32 columnWidth) const {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (!font || !Font) return;

    const s64 maxLength = s64(columnWidth) - 2 * s64(CellWidthPadding);
    // Example with letters 10 wide, dots 9 wide, a column of 60 and a padding of 5: 50 is
    // available, or 41 before the dots. "abcde" fits exactly, while "abcdef" exceeds 50 at the f
    // and becomes "abcd...".
    const s64 maxLengthDots = maxLength - font->getDimension(L"...").Width;
    s64 sum = 0;
    core::stringw line;
    core::stringw lineDots;
    bool overflow = false;
    wchar_t single[2] = {0, 0};
    for (const wchar_t c : text) {
        if (c == L'\n') {
            overflow = true;
            break;
        }
        single[0] = c;
        sum += font->getDimension(single).Width;
        if (sum > maxLength) {
            overflow = true;
            break;
        }
        line.push_back(c);
        // The longest start that still leaves room for "...".
        if (font->getDimension(line.c_str()).Width <= maxLengthDots) lineDots = line;
    }
    // lineDots lags behind line, because it stops growing once the dots would no longer fit. If
    // not even one character fits beside them, the result is the dots alone.
    brokenText = overflow ? lineDots + L"..." : line;
}

// ---------------------------------------------------------------------------------------------
// Layout

void CGUITable::refreshControls() {
    // The absolute rectangle must be current before the bars are checked against it. Hiding the
    // bars next makes checkScrollbars treat them as newly shown, so a refresh scrolls back to the
    // start.
    updateAbsolutePosition();
    if (VerticalScrollBar) VerticalScrollBar->setVisible(false);
    if (HorizontalScrollBar) HorizontalScrollBar->setVisible(false);
    recalculateHeights();
    recalculateWidths();
    checkScrollbars();
}

void CGUITable::updateAbsolutePosition() {
    // The base class has to run first, since checkScrollbars measures against the AbsoluteRect
    // that it updates.
    IGUIElement::updateAbsolutePosition();
    checkScrollbars();
}

void CGUITable::checkScrollbars() {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin || !VerticalScrollBar || !HorizontalScrollBar) return;

    // Remembered before both bars are hidden for the new calculation. A bar that is still needed
    // keeps its position, and one that newly appears starts at 0.
    const bool wasHorizontal = HorizontalScrollBar->isVisible();
    const bool wasVertical = VerticalScrollBar->isVisible();
    HorizontalScrollBar->setVisible(false);
    VerticalScrollBar->setVisible(false);

    const s32 size = skin->getSize(EGDS_SCROLLBAR_SIZE);
    const core::recti& a = AbsoluteRect;
    const s64 clientWidth = s64(a.LowerRightCorner.X) - a.UpperLeftCorner.X - 1;
    s64 bottom = a.LowerRightCorner.Y;
    if (TotalItemWidth > clientWidth) {
        HorizontalScrollBar->setVisible(true);
        HorizontalScrollBar->setMax(clampCoordinate(TotalItemWidth - clientWidth));
        bottom -= size;
    }
    // The header takes one ItemHeight from the space for rows. In an element 100 high with rows of
    // 16 and no horizontal bar, 100 - 2 - 16 = 82 remains, so rows totalling 160 need the vertical
    // bar with a maximum of 78.
    const s64 clientHeight = bottom - a.UpperLeftCorner.Y - 2 - ItemHeight;
    if (TotalItemHeight > clientHeight) {
        VerticalScrollBar->setVisible(true);
        VerticalScrollBar->setMax(clampCoordinate(TotalItemHeight - clientHeight));
        // The vertical bar narrows the space for columns, so a width that fitted before may now
        // need scrolling. With a client width of 199, a bar size of 16 and columns totalling 190,
        // only 183 is left and the horizontal bar gets a maximum of 7.
        if (!HorizontalScrollBar->isVisible() && TotalItemWidth > clientWidth - size) {
            HorizontalScrollBar->setVisible(true);
            HorizontalScrollBar->setMax(clampCoordinate(TotalItemWidth - (clientWidth - size)));
        }
    }

    const s32 w = RelativeRect.getWidth();
    const s32 h = RelativeRect.getHeight();
    // Each bar is shortened when the other is shown, so they don't overlap in the corner. For an
    // element of 200 by 100 and a bar size of 16, the vertical bar ends at y 83 and the horizontal
    // one at x 183.
    if (VerticalScrollBar->isVisible()) {
        if (!wasVertical) VerticalScrollBar->setPos(0);
        VerticalScrollBar->setRelativePosition(
            core::recti(w - size, 1, w - 1, h - 1 - (HorizontalScrollBar->isVisible() ? size : 0)));
    }
    if (HorizontalScrollBar->isVisible()) {
        if (!wasHorizontal) HorizontalScrollBar->setPos(0);
        HorizontalScrollBar->setRelativePosition(
            core::recti(1, h - size, w - 1 - (VerticalScrollBar->isVisible() ? size : 0), h - 1));
    }
}

// Common left edge for all column hit tests. A hidden bar may still hold an old position, so its
// position counts only while it is visible.
s32 CGUITable::firstColumnX() const {
    s64 x = s64(AbsoluteRect.UpperLeftCorner.X) + 1;
    if (HorizontalScrollBar && HorizontalScrollBar->isVisible()) x -= HorizontalScrollBar->getPos();
    return clampCoordinate(x);
}

// Either output pointer may be null. For a point in or above the header, or without a skin, both
// outputs stay untouched, so callers should set them beforehand.
void CGUITable::getCellAt(s32 x, s32 y, s32* rowIndex, s32* columnIndex) const {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;
    const s64 top = s64(AbsoluteRect.UpperLeftCorner.Y) + ItemHeight;
    if (y < top) return;
    if (rowIndex) {
        const s64 vpos = VerticalScrollBar ? VerticalScrollBar->getPos() : 0;
        // The scroll position is added to turn the point into a distance from row 0. With rows of
        // 16, a top of 16, y 50 and no scrolling, (50 - 1 - 16) / 16 gives row 2. Points past the
        // last row yield -1.
        const s64 row = ItemHeight != 0 ? (s64(y) - 1 - top + vpos) / ItemHeight : 0;
        *rowIndex = row >= 0 && row < s64(Rows.size()) ? static_cast<s32>(row) : -1;
    }
    if (columnIndex) {
        s64 start = firstColumnX();
        std::vector<s64> starts(Columns.size());
        for (std::size_t i = 0; i < Columns.size(); ++i) {
            starts[i] = start;
            start += Columns[i].Width;
        }
        for (std::size_t i = Columns.size(); i-- > 0;) {
            // The right edge belongs to the next column, so a point matches at most one column and
            // a column of width 0 matches none. If nothing matches, the output keeps its old
            // value.
            if (x >= starts[i] && x < starts[i] + s64(Columns[i].Width)) {
                *columnIndex = static_cast<s32>(i);
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Input

void CGUITable::post(EGUI_EVENT_TYPE type) {
    // The event is handled by the parent before this call returns. Callers therefore store the new
    // selection or active column first, so that a handler can query it.
    if (!Parent) return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {this, nullptr, static_cast<u32>(type)};
    Parent->OnEvent(e);
}

// Unlike getCellAt, this pulls the row into the valid range, so a point below the rows selects the
// last one. With three rows of 16 and a top of 16, y 90 computes row 4 and selects row 2. In an
// empty table such a point yields -1.
void CGUITable::selectNew(s32 y, bool onlyHover) {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;
    const s64 top = s64(AbsoluteRect.UpperLeftCorner.Y) + ItemHeight;
    if (y < top) return;
    const s32 old = Selected;
    if (ItemHeight != 0) {
        const s64 vpos = VerticalScrollBar ? VerticalScrollBar->getPos() : 0;
        s64 row = (s64(y) + vpos - top - 1) / ItemHeight;
        if (row >= s64(Rows.size()))
            row = s64(Rows.size()) - 1;
        else if (row < 0)
            row = 0;
        Selected = static_cast<s32>(row);
    }
    if (!onlyHover) post(Selected == old ? EGE_TABLE_SELECTED_AGAIN : EGE_TABLE_CHANGED);
}

// A point beside the columns leaves the current column selected and posts nothing.
void CGUITable::selectColumn(s32 x, bool onlyHover) {
    if (!SelectableColumns) return;
    s64 start = firstColumnX();
    for (u32 i = 0; i < Columns.size(); ++i) {
        const s64 end = start + Columns[i].Width;
        if (x >= start && x < end) {
            const bool again = SelectedColumn == static_cast<s32>(i);
            SelectedColumn = static_cast<s32>(i);
            if (!onlyHover) post(again ? EGE_TABLE_SELECTED_AGAIN : EGE_TABLE_CHANGED);
            return;
        }
        start = end;
    }
}

// Returns true if a column header was hit, which tells OnEvent that the press is used up. The
// empty part of the header right of the last column returns false.
bool CGUITable::selectColumnHeader(s32 x, s32 y) {
    if (s64(y) > s64(AbsoluteRect.UpperLeftCorner.Y) + ItemHeight) return false;
    s64 start = firstColumnX();
    for (u32 i = 0; i < Columns.size(); ++i) {
        const s64 end = start + Columns[i].Width;
        if (x >= start && x < end) {
            setActiveColumn(static_cast<s32>(i), true);
            return true;
        }
        start = end;
    }
    return false;
}

bool CGUITable::dragColumnStart(s32 x, s32 y) {
    if (!ResizableColumns || s64(y) > s64(AbsoluteRect.UpperLeftCorner.Y) + ItemHeight) return false;
    // Walks the right edges from the last column to the first, so TotalItemWidth must match the
    // sum of the widths. With a first x of 1 and widths 100 and 50, x 148 to 153 grabs column 1
    // and x 98 to 103 grabs column 0.
    s64 edge = s64(firstColumnX()) + TotalItemWidth;
    for (u32 i = static_cast<u32>(Columns.size()); i-- > 0;) {
        // Where a column of width 0 shares its edge with the column before it, the one further
        // right is found first and can be dragged open again.
        if (edge - 3 <= x && x < edge + 3) {
            CurrentResizedColumn = static_cast<s32>(i);
            ResizeStart = x;
            return true;
        }
        edge -= Columns[i].Width;
    }
    return false;
}

// Bars receive the event only while the table has the focus and the point lies on a visible bar.
// If the bar doesn't consume it, the table goes on handling the event itself.
bool CGUITable::routeToScrollBar(const SEvent& event, const core::position2di& p, bool& consumed) {
    if (!Environment || !Environment->hasFocus(this)) return false;
    for (IGUIScrollBar* bar : {VerticalScrollBar, HorizontalScrollBar}) {
        if (bar && bar->isVisible() && containsInclusive(bar->getAbsolutePosition(), p)) {
            consumed = bar->OnEvent(event);
            if (consumed) return true;
        }
    }
    return false;
}

bool CGUITable::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);

    if (event.EventType == EET_GUI_EVENT) {
        const SEvent::SGUIEvent& g = event.GUIEvent;
        // A release outside the table may never arrive here, so losing the focus also ends a
        // running drag or selection.
        if (g.EventType == EGE_FOCUS_LOST && g.Caller == this) {
            CurrentResizedColumn = -1;
            Selecting = false;
        } else if (g.EventType == EGE_SCROLL_BAR_CHANGED && g.Caller &&
                   (g.Caller == VerticalScrollBar || g.Caller == HorizontalScrollBar)) {
            // There is nothing to update: painting and hit testing read the bar positions afresh.
            // The event stops here and isn't passed on to the parent.
            return true;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.EventType != EET_MOUSE_INPUT_EVENT) return IGUIElement::OnEvent(event);

    const core::position2di p(event.MouseInput.X, event.MouseInput.Y);
    bool consumed = false;
    switch (event.MouseInput.Event) {
    case EMIE_MOUSE_WHEEL: {
        if (!VerticalScrollBar) return true;
        const f64 wheel = std::trunc(static_cast<f64>(event.MouseInput.Wheel));
        // A value that isn't a number fails the comparison with itself and becomes 0. The range is
        // limited before the conversion to an integer, because converting a floating value that
        // doesn't fit is undefined.
        const f64 step = wheel == wheel ? std::clamp(wheel, -1e9, 1e9) : 0.0;
        // A positive wheel step scrolls towards the first row: from position 35, a step of 1 goes
        // to 25. Fractions below one whole step were cut off above and don't move the bar.
        const s64 pos = s64(VerticalScrollBar->getPos()) + s64(step) * -10;
        VerticalScrollBar->setPos(static_cast<s32>(std::clamp<s64>(pos, 0, std::numeric_limits<s32>::max())));
        return true;
    }
    case EMIE_LMOUSE_PRESSED_DOWN:
        if (routeToScrollBar(event, p, consumed)) return true;
        // Must come before the header test, because the grips lie within the header. In the other
        // order, a press on an edge inside a column would sort it instead of starting a resize.
        if (dragColumnStart(p.X, p.Y)) {
            if (Environment) Environment->setFocus(this);
            return true;
        }
        if (selectColumnHeader(p.X, p.Y)) return true;
        Selecting = true;
        if (Environment) Environment->setFocus(this);
        return true;
    case EMIE_LMOUSE_LEFT_UP:
        // Cleared before the scroll bars see the event, so that the release ends a drag or
        // selection even when a bar consumes it.
        CurrentResizedColumn = -1;
        Selecting = false;
        if (!containsInclusive(AbsoluteRect, p) && Environment) Environment->removeFocus(this);
        if (routeToScrollBar(event, p, consumed)) return true;
        // A plain click selects here, on release; the press merely started the selection mode.
        selectNew(p.Y, false);
        selectColumn(p.X, false);
        return true;
    case EMIE_MOUSE_MOVED:
        if (CurrentResizedColumn >= 0) {
            // The column may have been removed while it was being dragged, so the index is checked
            // again and the drag is dropped if it no longer fits.
            if (ResizableColumns && static_cast<u32>(CurrentResizedColumn) < Columns.size()) {
                const s64 width =
                    std::max<s64>(0, s64(p.X) - ResizeStart + Columns[CurrentResizedColumn].Width);
                setColumnWidth(static_cast<u32>(CurrentResizedColumn),
                               static_cast<u32>(std::min<s64>(width, CoordinateLimit)));
                // Each move applies just the distance since the previous one. A drag from x 150 to
                // 160 turns a width of 50 into 60, and the next move counts from 160; without this
                // line the same distance would be added again.
                ResizeStart = p.X;
            } else {
                CurrentResizedColumn = -1;
            }
        }
        if ((Selecting || MoveOverSelect) && containsInclusive(AbsoluteRect, p)) {
            // Selects with events, so a move within the same row posts EGE_TABLE_SELECTED_AGAIN.
            selectNew(p.Y, false);
            return true;
        }
        break;
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CGUITable::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;
    IGUIFont* font = skin->getFont(EGDF_DEFAULT);
    if (!font) return;
    // Environment needs no check here, since a skin can only have come from it. The driver may be
    // null, so the plain rectangles below are guarded separately.
    video::IVideoDriver* driver = Environment->getVideoDriver();

    const core::recti& a = AbsoluteRect;
    const bool vertical = VerticalScrollBar && VerticalScrollBar->isVisible();
    const bool horizontal = HorizontalScrollBar && HorizontalScrollBar->isVisible();
    const s32 barSize = skin->getSize(EGDS_SCROLLBAR_SIZE);

    core::recti tableRect(a.UpperLeftCorner.X + 1, a.UpperLeftCorner.Y + 1, a.LowerRightCorner.X, a.LowerRightCorner.Y);
    if (vertical) tableRect.LowerRightCorner.X -= barSize;
    if (horizontal) tableRect.LowerRightCorner.Y -= barSize;
    const s32 headerBottom = clampCoordinate(s64(a.UpperLeftCorner.Y) + 1 + ItemHeight);
    // The rows get their own clip rectangle starting below the header, so that a partly scrolled
    // row can't paint over the captions.
    core::recti clientClip(tableRect.UpperLeftCorner.X, headerBottom + 1, tableRect.LowerRightCorner.X,
                           tableRect.LowerRightCorner.Y);
    // Clipped tables keep everything inside their clipping rectangle.
    core::recti headerClip = tableRect;
    if (Clip) {
        clientClip.clipAgainst(ClipRect);
        headerClip.clipAgainst(ClipRect);
    }

    skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, DrawBack, a, Clip ? &ClipRect : nullptr);

    const s32 hpos = horizontal ? HorizontalScrollBar->getPos() : 0;
    const s32 vpos = vertical ? VerticalScrollBar->getPos() : 0;
    const s64 rowsLeft = s64(tableRect.UpperLeftCorner.X) - hpos;
    const s64 rowsTop = s64(headerBottom) + 1 - vpos;
    const bool enabled = isEnabled();
    const video::SColor shadow = skin->getColor(EGDC_3D_SHADOW);

    // Only the rows that reach into the element vertically are visited.
    s64 first = 0;
    s64 last = s64(Rows.size()) - 1;
    if (ItemHeight > 0) {
        // Rounds up to the first row whose lower edge reaches the element. With the element at y
        // 0, rows of 16 and a scroll position of 100, rowsTop is -82 and lowest is 66, which gives
        // row 5, spanning -2 to 14. If ItemHeight is 0 there is nothing to divide by and all rows
        // are visited.
        const s64 lowest = s64(a.UpperLeftCorner.Y) - ItemHeight - rowsTop;
        first = std::max<s64>(0, lowest <= 0 ? 0 : (lowest + ItemHeight - 1) / ItemHeight);
        const s64 highest = s64(a.LowerRightCorner.Y) - rowsTop;
        last = std::min<s64>(last, highest < 0 ? -1 : highest / ItemHeight);
    }
    for (s64 r = first; r <= last; ++r) {
        const s64 top = rowsTop + r * ItemHeight;
        const core::recti rowRect(clampCoordinate(rowsLeft), clampCoordinate(top),
                                  clampCoordinate(rowsLeft + TotalItemWidth), clampCoordinate(top + ItemHeight));
        if (rowRect.LowerRightCorner.Y < a.UpperLeftCorner.Y || rowRect.UpperLeftCorner.Y > a.LowerRightCorner.Y)
            continue;
        // The line is painted before the highlight and the text, so the highlight of an active row
        // covers it.
        if ((DrawFlags & EGTDF_ROWS) && driver)
            driver->draw2DRectangle(shadow,
                                    core::recti(rowRect.UpperLeftCorner.X, rowRect.LowerRightCorner.Y - 1,
                                                rowRect.LowerRightCorner.X, rowRect.LowerRightCorner.Y),
                                    &clientClip);
        const bool selected = r == Selected;
        if (selected && (DrawFlags & EGTDF_ACTIVE_ROW) && driver)
            driver->draw2DRectangle(skin->getColor(EGDC_HIGH_LIGHT), rowRect, &clientClip);
        s64 start = rowsLeft;
        const Row& row = Rows[static_cast<std::size_t>(r)];
        for (u32 c = 0; c < Columns.size(); ++c) {
            const s64 end = start + Columns[c].Width;
            const core::recti textRect(clampCoordinate(start + CellWidthPadding), rowRect.UpperLeftCorner.Y,
                                       clampCoordinate(end - CellWidthPadding), rowRect.LowerRightCorner.Y);
            // In a selected row the skin's highlight colour replaces the cell's own colour, and in
            // a disabled table all cells use the gray text colour.
            const video::SColor color = selected ? skin->getColor(enabled ? EGDC_HIGH_LIGHT_TEXT : EGDC_GRAY_TEXT)
                                                 : (enabled ? row.Items[c].Color : skin->getColor(EGDC_GRAY_TEXT));
            font->draw(row.Items[c].BrokenText.c_str(), textRect, color, false, true, &clientClip);
            start = end;
        }
    }

    s64 start = rowsLeft;
    const s32 headerTop = tableRect.UpperLeftCorner.Y;
    for (u32 c = 0; c < Columns.size(); ++c) {
        const s32 x1 = clampCoordinate(start);
        const s32 x2 = clampCoordinate(start + Columns[c].Width);
        skin->draw3DButtonPaneStandard(this, core::recti(x1, headerTop, x2, headerBottom), &headerClip);
        if ((DrawFlags & EGTDF_COLUMNS) && driver)
            driver->draw2DRectangle(shadow, core::recti(x1, clientClip.UpperLeftCorner.Y, x1 + 1, tableRect.LowerRightCorner.Y),
                                    &headerClip);
        // Covers the header and the rows of the selected column. It comes after the button pane
        // and before the caption, so the caption stays on top.
        if (SelectableColumns && static_cast<s32>(c) == SelectedColumn && driver)
            driver->draw2DRectangle(skin->getColor(EGDC_HIGH_LIGHT),
                                    core::recti(x1, headerTop, x2, tableRect.LowerRightCorner.Y), &headerClip);
        font->draw(Columns[c].Name.c_str(),
                   core::recti(clampCoordinate(s64(x1) + CellWidthPadding), headerTop, x2, headerBottom),
                   skin->getColor(enabled ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT), false, true, &headerClip);
        // The sort mark sits at the right end of the active column. Any ordering other than
        // ascending, EGOM_NONE included, shows the downward icon.
        if (static_cast<s32>(c) == ActiveColumn)
            skin->drawIcon(this, CurrentOrdering == EGOM_ASCENDING ? EGDI_CURSOR_UP : EGDI_CURSOR_DOWN,
                           core::position2di(clampCoordinate(s64(x2) - 5 - CellWidthPadding), headerTop + 7), 0, 0,
                           false, &headerClip);
        start += Columns[c].Width;
    }
    // Fills the header from the last column to the right edge with an empty pane.
    skin->draw3DButtonPaneStandard(
        this, core::recti(clampCoordinate(start), headerTop, tableRect.LowerRightCorner.X, headerBottom), &headerClip);

    IGUIElement::draw();
}

// ---------------------------------------------------------------------------------------------
// Attributes

void CGUITable::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    // Writes contents and settings but not the running state: the selection, the active column,
    // the scroll positions and the cells' Data pointers are not stored.
    if (!out) return;
    IGUIElement::serializeAttributes(out, options);

    out->addInt("ColumnCount", static_cast<s32>(Columns.size()));
    for (u32 i = 0; i < Columns.size(); ++i) {
        const Column& column = Columns[i];
        out->addStringW(columnName(i, "name").c_str(), column.Name.c_str());
        out->addColor(columnName(i, "color").c_str(), column.TextColor);
        out->addInt(columnName(i, "width").c_str(), static_cast<s32>(std::min<u32>(column.Width, 0x7FFFFFFF)));
        // The mode serves as an index into the name list, so a value outside it is replaced by 0
        // before the lookup.
        const s32 mode = column.OrderingMode >= 0 && column.OrderingMode < EGCO_COUNT ? column.OrderingMode : 0;
        out->addEnumByIndex(columnName(i, "OrderingMode").c_str(), mode, GUIColumnOrderingNames);
    }

    out->addInt("RowCount", static_cast<s32>(Rows.size()));
    for (u32 i = 0; i < Rows.size(); ++i) {
        for (u32 j = 0; j < Rows[i].Items.size(); ++j) {
            const Cell& cell = Rows[i].Items[j];
            out->addStringW(cellName(i, j, "text").c_str(), cell.Text.c_str());
            out->addColor(cellName(i, j, "color").c_str(), cell.Color);
        }
    }

    out->addBool("Clip", Clip);
    out->addBool("DrawBack", DrawBack);
    out->addBool("MoveOverSelect", MoveOverSelect);
    out->addBool("ResizableColumns", ResizableColumns);
    out->addInt("CellWidthPadding", CellWidthPadding);
    out->addInt("CellHeightPadding", CellHeightPadding);
    // "none" is outside the literal list and reads back as no ordering.
    out->addEnum("CurrentOrdering",
                 CurrentOrdering == EGOM_ASCENDING    ? GUIOrderingModeNames[0]
                 : CurrentOrdering == EGOM_DESCENDING ? GUIOrderingModeNames[1]
                                                      : "none",
                 GUIOrderingModeNames);
    out->addInt("DrawFlags", DrawFlags);
}

void CGUITable::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    IGUIElement::deserializeAttributes(in, options);

    // The paddings come first so the texts are fitted the way they are drawn.
    setCellPadding(in->getInt("CellWidthPadding"), in->getInt("CellHeightPadding"));

    // Counts larger than the attributes could describe are not believed.
    const s32 attributes = in->getAttributeCount();
    Columns.clear();
    // Each stored column has attributes of its own, so there can't be more columns than
    // attributes. This keeps a huge count from causing a huge allocation.
    const s32 columnCount = std::clamp(in->getInt("ColumnCount"), 0, attributes);
    for (s32 i = 0; i < columnCount; ++i) {
        const u32 n = static_cast<u32>(i);
        Column column;
        column.Name = in->getStringW(columnName(n, "name").c_str());
        column.TextColor = in->getColor(columnName(n, "color").c_str());
        // A negative width would turn into a very large unsigned number, so it is raised to 0
        // first.
        column.Width = static_cast<u32>(std::clamp<s64>(in->getInt(columnName(n, "width").c_str()), 0, CoordinateLimit));
        const s32 mode = in->getEnumIndex(columnName(n, "OrderingMode").c_str(), GUIColumnOrderingNames);
        column.OrderingMode = mode >= 1 ? mode : EGCO_NONE;
        Columns.push_back(column);
    }

    Rows.clear();
    // A cell is stored as two attributes, text and colour, which bounds the possible rows: 100
    // attributes and 5 columns allow at most 100 / 10 + 1 = 11. Rows without columns store
    // nothing, so there the attribute count itself is the limit.
    const s32 rowLimit = Columns.empty() ? attributes : attributes / (2 * static_cast<s32>(Columns.size())) + 1;
    const s32 rowCount = std::clamp(in->getInt("RowCount"), 0, rowLimit);
    for (s32 i = 0; i < rowCount; ++i) {
        Row row;
        row.Items.resize(Columns.size());
        for (u32 j = 0; j < Columns.size(); ++j) {
            Cell& cell = row.Items[j];
            cell.Text = in->getStringW(cellName(static_cast<u32>(i), j, "text").c_str());
            breakText(cell.Text, cell.BrokenText, Columns[j].Width);
            cell.Color = in->getColor(cellName(static_cast<u32>(i), j, "color").c_str());
        }
        Rows.push_back(std::move(row));
    }

    ItemHeight = 0;
    TotalItemHeight = 0;
    TotalItemWidth = 0;
    // Released only after the loop above, because breakText does nothing while Font is null.
    // Clearing it makes recalculateHeights take the font again and compute ItemHeight with the
    // loaded padding.
    if (Font) Font->drop();
    Font = nullptr;

    Clip = in->getBool("Clip");
    DrawBack = in->getBool("DrawBack");
    MoveOverSelect = in->getBool("MoveOverSelect");
    CurrentResizedColumn = -1;
    ResizeStart = 0;
    ResizableColumns = in->getBool("ResizableColumns");
    Selected = -1;
    ActiveColumn = -1;
    Selecting = false;
    // Shifts the list index to the stored mode: "ascending" is index 0 and becomes 1, and a name
    // that isn't in the list comes back as -1 and becomes 0, no ordering.
    CurrentOrdering = in->getEnumIndex("CurrentOrdering", GUIOrderingModeNames) + 1;
    DrawFlags = in->getInt("DrawFlags");

    // Runs last because it needs the loaded columns, rows and padding to rebuild the totals zeroed
    // above and to place the scroll bars.
    refreshControls();
}

} // namespace zorvik::gui
