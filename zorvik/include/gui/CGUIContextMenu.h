// A pop-up menu: text items with a command id, an enabled and a checked state and an optional
// sub-menu, and separators. It sizes itself to its items, highlights the item under the pointer,
// opens sub-menus on hover, reports a chosen item as EGE_MENU_ITEM_SELECTED and, made by the
// environment, removes itself when the focus leaves it. Sub-menus are context menus too, and
// the menu bar is one laid out side by side.
#pragma once

#include "gui/IGUIElement.h"

namespace zorvik::gui {

class IGUIFont;
class IGUISkin;

class CGUIContextMenu : public IGUIElement {
public:
    struct SItem {
        core::stringw Text;
        bool IsSeparator = false;
        bool Enabled = true;
        bool Checked = false;
        core::dimension2di Dim;
        // Offset from the menu's top edge (the bar's left edge).
        s32 PosY = 0;
        CGUIContextMenu* SubMenu = nullptr;
        s32 CommandId = -1;
    };

    CGUIContextMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle,
                    bool getFocus = true, bool closeOnFocusLoss = true);
    ~CGUIContextMenu() override;

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    // Hides every sub-menu and forgets the highlight.
    void setVisible(bool visible) override;
    void serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options = nullptr) override;

    virtual u32 getItemCount() const { return static_cast<u32>(Items.size()); }
    // A null text adds a separator; a sub-menu is made as a hidden child with the command id.
    virtual u32 addItem(const wchar_t* text, s32 commandId = -1, bool enabled = true, bool hasSubMenu = false,
                        bool checked = false);
    virtual void addSeparator();
    // Null out of range.
    virtual const wchar_t* getItemText(u32 index) const;
    virtual void setItemText(u32 index, const wchar_t* text);
    virtual bool isItemEnabled(u32 index) const;
    virtual void setItemEnabled(u32 index, bool enabled);
    virtual void setItemChecked(u32 index, bool checked);
    virtual bool isItemChecked(u32 index) const;
    // The sub-menu stays a child; only the item's reference goes.
    virtual void removeItem(u32 index);
    virtual void removeAllItems();
    // The highlighted item, -1 for none.
    virtual s32 getSelectedItem() const { return Highlighted; }
    virtual s32 getItemCommandId(u32 index) const;
    virtual void setItemCommandId(u32 index, s32 id);
    virtual CGUIContextMenu* getSubMenu(u32 index) const;
    virtual void setSubMenu(u32 index, CGUIContextMenu* menu);
    // Measures the items with the skin's menu font; nothing without one.
    virtual void recalculateSize();
    // Highlights the item under the point (an open sub-menu first); true when one holds it.
    virtual bool highlight(const core::position2di& p, bool canOpenSubMenu);
    // 0: nothing chosen, 1: an item was chosen and reported, 2: the menu stays open.
    virtual u32 sendClick(const core::position2di& p);
    virtual core::recti getHRect(const SItem& item, const core::recti& absolute) const;
    virtual core::recti getRect(const SItem& item, const core::recti& absolute) const;

    bool closesOnFocusLoss() const { return CloseOnFocusLoss; }
    const core::position2di& getPosition() const { return Pos; }
    IGUIElement* getEventParent() const { return EventParent; }
    u32 getChangeTime() const { return ChangeTime; }

protected:
    void closeAllSubMenus();
    bool hasOpenSubMenu() const;
    // The index of the first item whose sub-menu is visible, -1 for none.
    s32 openSubMenuItem() const;
    void setEventParent(IGUIElement* parent);
    // The element is this menu or lies below it.
    bool isMyChild(IGUIElement* element) const;
    // The skin's menu font, grabbed when it differs from the last one; true when it changed.
    bool takeMenuFont();
    // The skin to draw with, the menu font taken and the size recalculated when the font changed;
    // null without a skin.
    IGUISkin* skinForDraw();
    // Grey when disabled, else the highlight text or the button text colour.
    static video::SColor itemTextColor(const IGUISkin* skin, const SItem& item, bool highlighted);
    void postSelection();

    s32 Highlighted = -1;
    core::array<SItem> Items;
    core::position2di Pos;
    u32 ChangeTime = 0;
    IGUIElement* EventParent = nullptr;
    bool CloseOnFocusLoss;
    IGUIFont* LastFont = nullptr;
};

} // namespace zorvik::gui
