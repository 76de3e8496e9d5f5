// The list box: items with icons and colour overrides, a vertical scroll bar of its own,
// selection by mouse, keys and type-to-search on the engine's time, drawing with the skin.
#pragma once

#include "gui/IGUIListBox.h"

#include <vector>

namespace zorvik::gui {

class CGUIScrollBar;
class IGUIFont;

class CGUIListBox : public IGUIListBox {
public:
    // Choosing the same item again within this time is a repeated choice; typed characters
    // within it extend the search text.
    static constexpr u32 SelectAgainMs = 500;
    static constexpr u32 KeySearchMs = 500;

    CGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle,
                bool clip = true, bool drawBack = false, bool moveOverSelect = false);
    ~CGUIListBox() override;

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    u32 getItemCount() const override { return static_cast<u32>(Items.size()); }
    const wchar_t* getListItem(u32 index) const override;
    u32 addItem(const wchar_t* text) override { return addItem(text, -1); }
    u32 addItem(const wchar_t* text, s32 icon) override;
    void removeItem(u32 index) override;
    s32 getIcon(u32 index) const override;
    void setSpriteBank(IGUISpriteBank* bank) override;
    void clear() override;
    s32 getSelected() const override { return Selected; }
    void setSelected(s32 index) override;
    void setAutoScroll(bool scroll) override { AutoScroll = scroll; }
    bool isAutoScrollEnabled() const override { return AutoScroll; }
    void setItemColor(u32 index, video::SColor color) override;
    void setItemColor(u32 index, EGUI_LISTBOX_COLOR kind, video::SColor color) override;
    void clearItemColor(u32 index) override;
    void clearItemColor(u32 index, EGUI_LISTBOX_COLOR kind) override;
    bool hasItemColor(u32 index, EGUI_LISTBOX_COLOR kind) const override;
    video::SColor getItemColor(u32 index, EGUI_LISTBOX_COLOR kind) const override;
    video::SColor getItemDefaultColor(EGUI_LISTBOX_COLOR kind) const override;
    void setItem(u32 index, const wchar_t* text, s32 icon) override;
    s32 insertItem(u32 index, const wchar_t* text, s32 icon) override;
    void swapItems(u32 index1, u32 index2) override;

    // State for owners and tests.
    CGUIScrollBar* getScrollBar() const { return ScrollBar; }
    IGUISpriteBank* getSpriteBank() const { return IconBank; }
    s32 getItemHeight() const { return ItemHeight; }
    s32 getTotalItemHeight() const { return TotalItemHeight; }
    s32 getIconWidth() const { return IconWidth; }
    bool isDrawingBackground() const { return DrawBack; }
    bool isMoveOverSelect() const { return MoveOverSelect; }
    bool isSelecting() const { return Selecting; }
    u32 getSelectTime() const { return SelectTime; }
    const core::stringw& getKeyBuffer() const { return KeyBuffer; }
    // The attribute names of item i: base + one raw character of code i (none for item 0);
    // from item 256 on, base + "#" + the decimal index.
    static core::stringc itemAttributeName(const c8* base, u32 index);

private:
    struct SItemColor {
        bool Use = false;
        video::SColor Color;
    };
    struct SItem {
        core::stringw Text;
        s32 Icon = -1;
        SItemColor Colors[EGUI_LBC_COUNT];
    };

    void recalculateItemHeight();
    void recalculateIconWidth(s32 icon);
    void recalculateScrollPos();
    void selectNew(s32 y, bool hoverOnly);
    bool searchByKey(wchar_t c);
    bool itemStartsWith(const SItem& item, const core::stringw& prefix) const;
    void post(EGUI_EVENT_TYPE type);
    video::SColor colorOf(const SItem& item, EGUI_LISTBOX_COLOR kind) const;

    std::vector<SItem> Items;
    s32 Selected = -1;
    s32 ItemHeight = 0;
    s32 TotalItemHeight = 0;
    s32 IconWidth = 0;
    IGUIFont* Font = nullptr;
    IGUISpriteBank* IconBank = nullptr;
    CGUIScrollBar* ScrollBar = nullptr;
    bool Selecting = false;
    bool DrawBack;
    bool MoveOverSelect;
    u32 SelectTime = 0;
    bool AutoScroll = true;
    core::stringw KeyBuffer;
    u32 LastKeyTime = 0;
};

} // namespace zorvik::gui
