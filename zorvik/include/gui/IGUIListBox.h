// A vertical list of text items, each with an optional icon from a sprite bank and its own
// colours, one selected item and a scroll bar of its own. Selection by the mouse (click, drag or
// hover), the cursor and page keys and by typing the start of an item reaches the parent as
// EGE_LIST_BOX_CHANGED, a repeated choice as EGE_LIST_BOX_SELECTED_AGAIN.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace zorvik::gui {

class IGUISpriteBank;

// The four colours of an item.
enum EGUI_LISTBOX_COLOR : s32 {
    EGUI_LBC_TEXT = 0,
    EGUI_LBC_TEXT_HIGHLIGHT = 1,
    EGUI_LBC_ICON = 2,
    EGUI_LBC_ICON_HIGHLIGHT = 3,
    EGUI_LBC_COUNT = 4
};

class IGUIListBox : public IGUIElement {
public:
    IGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
        : IGUIElement(EGUIET_LIST_BOX, environment, parent, id, rectangle) {}

    virtual u32 getItemCount() const = 0;
    // Null when out of range.
    virtual const wchar_t* getListItem(u32 index) const = 0;
    // Appends an item without an icon; answers its index.
    virtual u32 addItem(const wchar_t* text) = 0;
    virtual u32 addItem(const wchar_t* text, s32 icon) = 0;
    // Out of range does nothing. The selection follows the items it names.
    virtual void removeItem(u32 index) = 0;
    // -1 when out of range.
    virtual s32 getIcon(u32 index) const = 0;
    // Grabbed; null is allowed.
    virtual void setSpriteBank(IGUISpriteBank* bank) = 0;
    virtual void clear() = 0;
    // -1 when nothing is selected.
    virtual s32 getSelected() const = 0;
    // Out of range selects nothing; posts nothing.
    virtual void setSelected(s32 index) = 0;
    virtual void setAutoScroll(bool scroll) = 0;
    virtual bool isAutoScrollEnabled() const = 0;
    // All four colours of the item.
    virtual void setItemColor(u32 index, video::SColor color) = 0;
    // Out of range does nothing.
    virtual void setItemColor(u32 index, EGUI_LISTBOX_COLOR kind, video::SColor color) = 0;
    virtual void clearItemColor(u32 index) = 0;
    virtual void clearItemColor(u32 index, EGUI_LISTBOX_COLOR kind) = 0;
    virtual bool hasItemColor(u32 index, EGUI_LISTBOX_COLOR kind) const = 0;
    // The stored colour; the zero colour when out of range.
    virtual video::SColor getItemColor(u32 index, EGUI_LISTBOX_COLOR kind) const = 0;
    // The skin's colour of the kind; the zero colour without a skin or for an unknown kind.
    virtual video::SColor getItemDefaultColor(EGUI_LISTBOX_COLOR kind) const = 0;
    // Replaces text and icon, keeping the colours; out of range does nothing.
    virtual void setItem(u32 index, const wchar_t* text, s32 icon) = 0;
    // Before the index (at most the item count); answers the new item's index, -1 when refused.
    virtual s32 insertItem(u32 index, const wchar_t* text, s32 icon) = 0;
    // Both in range: whole items exchanged; the selection index stays.
    virtual void swapItems(u32 index1, u32 index2) = 0;
};

} // namespace zorvik::gui
