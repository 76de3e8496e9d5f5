// The GUI's grid of text cells: titled columns, rows of one cell per column, a selected row, an
// active column whose ordering mode decides how a click on its header orders the rows, and two
// scroll bars for content larger than the element.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::gui {

// A column's ordering mode; the names are the attribute literals.
enum EGUI_COLUMN_ORDERING : s32 {
    EGCO_NONE = 0,
    EGCO_CUSTOM = 1,
    EGCO_ASCENDING = 2,
    EGCO_DESCENDING = 3,
    EGCO_FLIP_ASCENDING_DESCENDING = 4,
    EGCO_COUNT = 5
};
// "none", "custom", "ascend", "descend", "ascend_descend", then null.
extern const c8* const GUIColumnOrderingNames[EGCO_COUNT + 1];

// The table's current ordering.
enum EGUI_ORDERING_MODE : s32 {
    EGOM_NONE = 0,
    EGOM_ASCENDING = 1,
    EGOM_DESCENDING = 2,
    EGOM_COUNT = 3
};
// "ascending", "descending", then null: the literals of "CurrentOrdering" for orderings 1 and 2.
extern const c8* const GUIOrderingModeNames[3];

// DrawFlags bits.
enum EGUI_TABLE_DRAW_FLAGS : s32 {
    EGTDF_ROWS = 1,
    EGTDF_COLUMNS = 2,
    EGTDF_ACTIVE_ROW = 4
};

class IGUITable : public IGUIElement {
public:
    IGUITable(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_TABLE, environment, parent, id, rectangle) {}

    // An index that is negative or not below the count appends.
    virtual void addColumn(const wchar_t* caption, s32 columnIndex = -1) = 0;
    virtual void removeColumn(u32 columnIndex) = 0;
    virtual s32 getColumnCount() const = 0;
    // With doOrder the column's mode sets the ordering and the rows are ordered by it.
    virtual bool setActiveColumn(s32 columnIndex, bool doOrder = false) = 0;
    virtual s32 getActiveColumn() const = 0;
    virtual s32 getActiveColumnOrdering() const = 0;
    virtual void setColumnWidth(u32 columnIndex, u32 width) = 0;
    virtual void setResizableColumns(bool resizable = true) = 0;
    virtual bool hasResizableColumns() const = 0;
    virtual void setColumnOrdering(u32 columnIndex, s32 mode) = 0;
    virtual s32 getSelected() const = 0;
    virtual s32 getSelectedColumn() const = 0;
    virtual s32 getRowCount() const = 0;
    virtual void addRow(u32 rowIndex) = 0;
    virtual void removeRow(u32 rowIndex) = 0;
    virtual void clearRows() = 0;
    virtual void swapRows(u32 rowIndexA, u32 rowIndexB) = 0;
    // Column -1 is the active column; mode 1 ascending, 2 descending; stable.
    virtual void orderRows(s32 columnIndex = -1, s32 mode = EGOM_NONE) = 0;
    // The cell under the screen point; each index is left as it is when nothing holds it.
    virtual void getCellAt(s32 x, s32 y, s32* rowIndex, s32* columnIndex) const = 0;
    virtual void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text) = 0;
    virtual void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text, video::SColor color) = 0;
    virtual void setCellData(u32 rowIndex, u32 columnIndex, void* data) = 0;
    virtual void setCellColor(u32 rowIndex, u32 columnIndex, video::SColor color) = 0;
    // Null out of range.
    virtual const wchar_t* getCellText(u32 rowIndex, u32 columnIndex) const = 0;
    virtual void* getCellData(u32 rowIndex, u32 columnIndex) const = 0;
    // Removes every row and column.
    virtual void clear() = 0;
    virtual void setDrawFlags(s32 flags) = 0;
    virtual s32 getDrawFlags() const = 0;
    virtual void setSelectableColumns(bool selectable = true) = 0;
    virtual bool hasSelectableColumns() const = 0;
};

} // namespace zorvik::gui
