// The table element: its data, ordering and attributes, its layout, drawing and pointer input.
#pragma once

#include "gui/IGUITable.h"

namespace zorvik::gui {

class IGUIFont;
class IGUIScrollBar;

class CGUITable : public IGUITable {
public:
    struct Cell {
        core::stringw Text;
        // The text fitted to the column; drawing uses it.
        core::stringw BrokenText;
        video::SColor Color;
        void* Data = nullptr;
    };
    struct Row {
        core::array<Cell> Items;
    };
    struct Column {
        core::stringw Name;
        video::SColor TextColor;
        u32 Width = 0;
        s32 OrderingMode = EGCO_NONE;
    };

    CGUITable(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle,
              bool clip = true, bool drawBack = false, bool moveOverSelect = false);
    ~CGUITable() override;

    void addColumn(const wchar_t* caption, s32 columnIndex = -1) override;
    void removeColumn(u32 columnIndex) override;
    s32 getColumnCount() const override { return static_cast<s32>(Columns.size()); }
    bool setActiveColumn(s32 columnIndex, bool doOrder = false) override;
    s32 getActiveColumn() const override { return ActiveColumn; }
    s32 getActiveColumnOrdering() const override { return CurrentOrdering; }
    void setColumnWidth(u32 columnIndex, u32 width) override;
    void setResizableColumns(bool resizable = true) override { ResizableColumns = resizable; }
    bool hasResizableColumns() const override { return ResizableColumns; }
    void setColumnOrdering(u32 columnIndex, s32 mode) override;
    s32 getSelected() const override { return Selected; }
    s32 getSelectedColumn() const override { return SelectedColumn; }
    s32 getRowCount() const override { return static_cast<s32>(Rows.size()); }
    void addRow(u32 rowIndex) override;
    void removeRow(u32 rowIndex) override;
    void clearRows() override;
    void swapRows(u32 rowIndexA, u32 rowIndexB) override;
    void orderRows(s32 columnIndex = -1, s32 mode = EGOM_NONE) override;
    void getCellAt(s32 x, s32 y, s32* rowIndex, s32* columnIndex) const override;
    void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text) override;
    void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text, video::SColor color) override;
    void setCellData(u32 rowIndex, u32 columnIndex, void* data) override;
    void setCellColor(u32 rowIndex, u32 columnIndex, video::SColor color) override;
    const wchar_t* getCellText(u32 rowIndex, u32 columnIndex) const override;
    void* getCellData(u32 rowIndex, u32 columnIndex) const override;
    void clear() override;
    void setDrawFlags(s32 flags) override { DrawFlags = flags; }
    s32 getDrawFlags() const override { return DrawFlags; }
    void setSelectableColumns(bool selectable = true) override { SelectableColumns = selectable; }
    bool hasSelectableColumns() const override { return SelectableColumns; }

    // Re-places everything: heights, widths and scroll bars.
    virtual void refreshControls();
    // Shows, sizes and places the two scroll bars for the content.
    virtual void checkScrollbars();
    // Re-checks the scroll bars after the element moved or changed size.
    void updateAbsolutePosition() override;

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    // Inspection for callers and tests.
    const Column* getColumn(u32 index) const { return index < Columns.size() ? &Columns[index] : nullptr; }
    const Cell* getCell(u32 row, u32 column) const;
    IGUIScrollBar* getVerticalScrollBar() const { return VerticalScrollBar; }
    IGUIScrollBar* getHorizontalScrollBar() const { return HorizontalScrollBar; }
    s32 getItemHeight() const { return ItemHeight; }
    s32 getTotalItemHeight() const { return TotalItemHeight; }
    s32 getTotalItemWidth() const { return TotalItemWidth; }
    s32 getCurrentResizedColumn() const { return CurrentResizedColumn; }
    bool isSelecting() const { return Selecting; }
    bool isClipped() const { return Clip; }
    bool isDrawingBackground() const { return DrawBack; }
    bool isMoveOverSelect() const { return MoveOverSelect; }
    s32 getCellWidthPadding() const { return CellWidthPadding; }
    s32 getCellHeightPadding() const { return CellHeightPadding; }
    void setCellPadding(s32 width, s32 height);

private:
    void recalculateHeights();
    void recalculateWidths();
    void breakText(const core::stringw& text, core::stringw& brokenText, u32 columnWidth) const;
    // The default cell and column text colour: the skin's button text, opaque black without a skin.
    video::SColor defaultTextColor() const;
    Cell emptyCell() const;
    void post(EGUI_EVENT_TYPE type);
    // Left edge of the first column on screen.
    s32 firstColumnX() const;
    void selectNew(s32 y, bool onlyHover);
    void selectColumn(s32 x, bool onlyHover);
    bool selectColumnHeader(s32 x, s32 y);
    bool dragColumnStart(s32 x, s32 y);
    // Hands a press or release to a visible scroll bar under the point while the table has the focus.
    bool routeToScrollBar(const SEvent& event, const core::position2di& p, bool& consumed);

    core::array<Column> Columns;
    core::array<Row> Rows;
    IGUIFont* Font = nullptr;
    IGUIScrollBar* VerticalScrollBar = nullptr;
    IGUIScrollBar* HorizontalScrollBar = nullptr;
    bool Clip;
    bool DrawBack;
    bool MoveOverSelect;
    bool Selecting = false;
    s32 CurrentResizedColumn = -1;
    s32 ResizeStart = 0;
    bool ResizableColumns = true;
    bool SelectableColumns = false;
    s32 ItemHeight = 0;
    s32 TotalItemHeight = 0;
    s32 TotalItemWidth = 0;
    s32 Selected = -1;
    s32 SelectedColumn = -1;
    s32 CellHeightPadding = 2;
    s32 CellWidthPadding = 5;
    s32 ActiveColumn = -1;
    s32 CurrentOrdering = EGOM_NONE;
    s32 DrawFlags = EGTDF_ROWS | EGTDF_COLUMNS | EGTDF_ACTIVE_ROW;
};

} // namespace zorvik::gui
