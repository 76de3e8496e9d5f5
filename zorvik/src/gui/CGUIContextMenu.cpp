/*
 * Builds, lays out, draws and runs a pop-up menu whose items can hold sub-menus of the same class,
 * so opening, highlighting and clicking recurse down a tree. Edits that affect layout end in
 * recalculateSize(), which measures the items and stores the positions that hit testing and
 * drawing read. The menu with the focus takes the mouse: movement goes through highlight(), which
 * opens sub-menus and sets Highlighted, and a release goes through sendClick(), which trusts that
 * Highlighted value. Items hold a counted reference to their sub-menu, and saving and loading go
 * through attributes.
 */
#include "gui/CGUIContextMenu.h"

#include "GUIIndexNames.h"
#include "IAttributes.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "os.h"

#include <algorithm>

namespace zorvik::gui {

namespace {

// Item 0 gets a written index too: its bare "Enabled" would be the element's own attribute.
core::stringc indexedName(const c8* key, u32 index) {
    core::stringc name(key);
    appendIndexCharacter(name, index, true);
    return name;
}

} // namespace

CGUIContextMenu::CGUIContextMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                                 const core::recti& rectangle, bool getFocus, bool closeOnFocusLoss)
    : IGUIElement(EGUIET_CONTEXT_MENU, environment, parent, id, rectangle), Pos(rectangle.UpperLeftCorner),
      CloseOnFocusLoss(closeOnFocusLoss) {
    CGUIContextMenu::recalculateSize();
    if (getFocus && Environment) Environment->setFocus(this);
    // Sub-menus sit at x = width - 5 of their parent, almost wholly outside its rectangle, where
    // clipping to the parent would cut them away.
    NoClip = true;
}

CGUIContextMenu::~CGUIContextMenu() {
    // Releases the one reference that an item holds on its sub-menu, whether it came from
    // addItem() or setSubMenu().
    for (SItem& item : Items)
        if (item.SubMenu) item.SubMenu->drop();
    if (LastFont) LastFont->drop();
}

u32 CGUIContextMenu::addItem(const wchar_t* text, s32 commandId, bool enabled, bool hasSubMenu, bool checked) {
    SItem item;
    item.Enabled = enabled;
    item.Checked = checked;
    // A null text is what makes a separator; an empty string still makes an ordinary item with no
    // caption.
    item.IsSeparator = text == nullptr;
    if (text) item.Text = text;
    item.CommandId = commandId;
    if (hasSubMenu) {
        // The item keeps the reference that comes with new. The 100 x 100 rectangle is
        // provisional, since the sub-menu sizes itself and recalculateSize() below moves it beside
        // its item. The last argument is false so that the sub-menu does not remove itself when it
        // loses the focus.
        item.SubMenu = new CGUIContextMenu(Environment, this, commandId, core::recti(0, 0, 100, 100), false, false);
        item.SubMenu->setVisible(false);
    }
    Items.push_back(item);
    recalculateSize();
    return static_cast<u32>(Items.size() - 1);
}

void CGUIContextMenu::addSeparator() { addItem(nullptr, -1, true, false, false); }

const wchar_t* CGUIContextMenu::getItemText(u32 index) const {
    return index < Items.size() ? Items[index].Text.c_str() : nullptr;
}

void CGUIContextMenu::setItemText(u32 index, const wchar_t* text) {
    if (index >= Items.size()) return;
    // Null clears the caption but leaves IsSeparator alone, so this does not turn an item into a
    // separator.
    Items[index].Text = text ? text : L"";
    recalculateSize();
}

bool CGUIContextMenu::isItemEnabled(u32 index) const { return index < Items.size() && Items[index].Enabled; }

void CGUIContextMenu::setItemEnabled(u32 index, bool enabled) {
    if (index < Items.size()) Items[index].Enabled = enabled;
}

void CGUIContextMenu::setItemChecked(u32 index, bool checked) {
    if (index < Items.size()) Items[index].Checked = checked;
}

bool CGUIContextMenu::isItemChecked(u32 index) const { return index < Items.size() && Items[index].Checked; }

void CGUIContextMenu::removeItem(u32 index) {
    if (index >= Items.size()) return;
    // The reference goes before the erase, because the item that holds the pointer is destroyed by
    // it. Later items move down by one, so indexes kept by a caller must be looked up again.
    if (Items[index].SubMenu) Items[index].SubMenu->drop();
    Items.erase(Items.begin() + index);
    recalculateSize();
}

void CGUIContextMenu::removeAllItems() {
    for (SItem& item : Items)
        if (item.SubMenu) item.SubMenu->drop();
    Items.clear();
    recalculateSize();
}

s32 CGUIContextMenu::getItemCommandId(u32 index) const { return index < Items.size() ? Items[index].CommandId : -1; }

void CGUIContextMenu::setItemCommandId(u32 index, s32 id) {
    if (index < Items.size()) Items[index].CommandId = id;
}

CGUIContextMenu* CGUIContextMenu::getSubMenu(u32 index) const {
    return index < Items.size() ? Items[index].SubMenu : nullptr;
}

void CGUIContextMenu::setSubMenu(u32 index, CGUIContextMenu* menu) {
    if (index >= Items.size()) return;
    // Grabbed before the old one goes, so setting the same menu again keeps it.
    if (menu) menu->grab();
    if (Items[index].SubMenu) Items[index].SubMenu->drop();
    Items[index].SubMenu = menu;
    if (menu) {
        menu->setVisible(false);
        menu->CloseOnFocusLoss = false;
        // The menu being attached must not keep the focus: mouse moves are handled by the menu
        // that has it and reach sub-menus through highlight(). Handing it to this menu keeps the
        // new sub-menu reachable.
        if (Environment && Environment->hasFocus(menu)) Environment->setFocus(this);
    }
    recalculateSize();
}

void CGUIContextMenu::setVisible(bool visible) {
    // Runs on hiding and on showing alike, so a menu reopens with nothing highlighted, its
    // sub-menus closed and the icon animation restarted. Calling it on a menu that is already
    // visible resets it in the same way.
    Highlighted = -1;
    ChangeTime = os::Timer::getTime();
    for (SItem& item : Items)
        if (item.SubMenu) item.SubMenu->setVisible(false);
    IGUIElement::setVisible(visible);
}

void CGUIContextMenu::closeAllSubMenus() {
    for (SItem& item : Items)
        if (item.SubMenu) item.SubMenu->setVisible(false);
}

s32 CGUIContextMenu::openSubMenuItem() const {
    // The open sub-menu is not stored but found by its visibility. If several were visible, the
    // first in item order would count; highlight() closes the others when it opens one.
    for (u32 i = 0; i < Items.size(); ++i)
        if (Items[i].SubMenu && Items[i].SubMenu->isVisible()) return static_cast<s32>(i);
    return -1;
}

bool CGUIContextMenu::hasOpenSubMenu() const { return openSubMenuItem() >= 0; }

void CGUIContextMenu::setEventParent(IGUIElement* parent) {
    // EventParent is what postSelection() falls back on when Parent is null. It is passed down the
    // tree so that sub-menus report to the same element.
    EventParent = parent;
    for (SItem& item : Items)
        if (item.SubMenu) item.SubMenu->setEventParent(parent);
}

bool CGUIContextMenu::isMyChild(IGUIElement* element) const {
    // Starts at the element itself, so the menu counts as its own child; a null element gives
    // false.
    for (IGUIElement* e = element; e; e = e->getParent())
        if (e == this) return true;
    return false;
}

bool CGUIContextMenu::takeMenuFont() {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_MENU) : nullptr;
    // The font is compared by pointer, and true means that it changed and the stored item sizes
    // are out of date. LastFont owns a reference, so the font stays alive between draws even if
    // the skin lets go of it.
    if (font == LastFont) return false;
    if (font) font->grab();
    if (LastFont) LastFont->drop();
    LastFont = font;
    return true;
}

IGUISkin* CGUIContextMenu::skinForDraw() {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (skin && takeMenuFont()) recalculateSize();
    return skin;
}

video::SColor CGUIContextMenu::itemTextColor(const IGUISkin* skin, const SItem& item, bool highlighted) {
    // Disabled wins over highlighted: a disabled item under the pointer stays grey, and draw()
    // leaves out its highlight bar too.
    return skin->getColor(!item.Enabled ? EGDC_GRAY_TEXT : highlighted ? EGDC_HIGH_LIGHT_TEXT : EGDC_BUTTON_TEXT);
}

void CGUIContextMenu::recalculateSize() {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_MENU) : nullptr;
    // Without a font nothing can be measured, so the former layout stays until skinForDraw()
    // notices a font and calls this again.
    if (!font) return;

    // The menu is at least 100 wide and starts 3 pixels down. With a text 14 high, a separator and
    // another text 14 high, PosY becomes 3, 17 and 27, the end is 41 and the height 46. An empty
    // menu would get 3 + 5 = 8 and is raised to 10.
    s32 width = 100;
    s32 height = 3;
    for (SItem& item : Items) {
        if (item.IsSeparator) {
            item.Dim = core::dimension2di(100, 10);
        } else {
            item.Dim = font->getDimension(item.Text.c_str());
            // The extra 40 pixels leave room for the check mark on the left, where getRect()
            // indents the text by 20, and for the sub-menu arrow on the right. A text 80 wide thus
            // makes the menu 120 wide.
            item.Dim.Width += 40;
            width = std::max(width, item.Dim.Width);
        }
        item.PosY = height;
        height += item.Dim.Height;
    }
    height = std::max(height + 5, 10);

    core::recti rect = RelativeRect;
    rect.LowerRightCorner.X = rect.UpperLeftCorner.X + width;
    rect.LowerRightCorner.Y = rect.UpperLeftCorner.Y + height;
    setRelativePosition(rect);

    // Sub-menus need a second pass, as the final width is known only once the items are measured.
    // In a menu 120 wide they start at x = 115, overlapping it by 5 pixels, and keep their own
    // size. The bounds of 2^30 - 1 keep the difference of two coordinates at 2^31 - 2 or less,
    // which fits an s32.
    for (SItem& item : Items) {
        if (!item.SubMenu) continue;
        const core::recti& sub = item.SubMenu->getRelativePosition();
        // A sub-menu's rectangle read from a file may be as wide as the coordinate range.
        auto coord = [](s64 v) { return static_cast<s32>(std::clamp<s64>(v, -((s64(1) << 30) - 1), (s64(1) << 30) - 1)); };
        item.SubMenu->setRelativePosition(core::recti(coord(s64(width) - 5), item.PosY,
                                                      coord(s64(width) - 5 + sub.getWidth()),
                                                      coord(s64(item.PosY) + sub.getHeight())));
    }
}

core::recti CGUIContextMenu::getHRect(const SItem& item, const core::recti& a) const {
    // Spans the full width of the menu, so the margins beside the text react to the pointer as
    // well. PosY is relative to the menu, and a is its absolute rectangle.
    return core::recti(a.UpperLeftCorner.X, a.UpperLeftCorner.Y + item.PosY, a.LowerRightCorner.X,
                       a.UpperLeftCorner.Y + item.PosY + item.Dim.Height);
}

core::recti CGUIContextMenu::getRect(const SItem& item, const core::recti& a) const {
    core::recti r = getHRect(item, a);
    r.UpperLeftCorner.X += 20;
    return r;
}

bool CGUIContextMenu::highlight(const core::position2di& p, bool canOpenSubMenu) {
    const s32 open = openSubMenuItem();
    // The open sub-menu is asked first because it overlaps this menu. If it takes the point, the
    // item that leads to it stays highlighted here, which keeps the path through the tree visible.
    if (open >= 0 && Items[open].SubMenu->highlight(p, canOpenSubMenu)) {
        Highlighted = open;
        ChangeTime = os::Timer::getTime();
        return true;
    }
    for (u32 i = 0; i < Items.size(); ++i) {
        if (!containsInclusive(getHRect(Items[i], AbsoluteRect), p)) continue;
        Highlighted = static_cast<s32>(i);
        ChangeTime = os::Timer::getTime();
        for (u32 j = 0; j < Items.size(); ++j) {
            CGUIContextMenu* sub = Items[j].SubMenu;
            if (!sub) continue;
            // With canOpenSubMenu the item's own sub-menu opens and the others close. Without it
            // the others still close, but the sub-menu of this item keeps its state.
            if (canOpenSubMenu)
                sub->setVisible(j == i);
            else if (j != i)
                sub->setVisible(false);
        }
        return true;
    }
    // Outside the items the highlight falls back to the item with the open sub-menu, or to -1 if
    // there is none.
    Highlighted = open;
    return false;
}

void CGUIContextMenu::postSelection() {
    // The event carries this menu as its caller, so the receiver can tell which menu of the tree
    // was used. With neither a parent nor an EventParent the selection is dropped.
    IGUIElement* to = Parent ? Parent : EventParent;
    if (!to) return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {this, nullptr, EGE_MENU_ITEM_SELECTED};
    to->OnEvent(e);
}

// Returns 0 if the point hit nothing, 1 if an item was selected and 2 if the click landed on an
// item that cannot be selected. OnEvent() gives up the focus on 0 and 1, so a click on a
// separator, a disabled item or a sub-menu entry leaves the menu open.
u32 CGUIContextMenu::sendClick(const core::position2di& p) {
    const s32 open = openSubMenuItem();
    if (open >= 0) {
        const u32 t = Items[open].SubMenu->sendClick(p);
        if (t != 0) return t;
    }
    if (!isPointInside(p)) return 0;
    // Removing items does not adjust Highlighted, so it can lie past the end and has to be checked
    // before it is used as an index.
    if (Highlighted < 0 || static_cast<u32>(Highlighted) >= Items.size()) return 0;
    const SItem& item = Items[Highlighted];
    if (!item.Enabled || item.IsSeparator || item.SubMenu) return 2;
    postSelection();
    return 1;
}

bool CGUIContextMenu::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);

    if (event.EventType == EET_GUI_EVENT) {
        const SEvent::SGUIEvent& g = event.GUIEvent;
        if (g.EventType == EGE_FOCUSED && g.Caller == this && !CloseOnFocusLoss) return true;
        if (g.EventType == EGE_FOCUS_LOST && g.Caller == this) {
            // Focus that moves to an element inside this menu does not count as leaving it, so the
            // menu stays.
            if (g.Element && isMyChild(g.Element)) return IGUIElement::OnEvent(event);
            if (CloseOnFocusLoss) {
                // The parent is remembered before remove() detaches the menu, so that a selection
                // posted later still has somewhere to go.
                setEventParent(Parent);
                remove();
                return false;
            }
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.EventType == EET_MOUSE_INPUT_EVENT) {
        const core::position2di p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event) {
        case EMIE_LMOUSE_LEFT_UP: {
            // The menu may be removed while the click is handled.
            grab();
            const u32 t = sendClick(p);
            if ((t == 0 || t == 1) && Environment && Environment->hasFocus(this)) Environment->removeFocus(this);
            drop();
            return true;
        }
        case EMIE_LMOUSE_PRESSED_DOWN: return true;
        case EMIE_MOUSE_MOVED:
            if (Environment && Environment->hasFocus(this)) highlight(p, true);
            return true;
        default: break;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIContextMenu::draw() {
    if (!Visible) return;
    IGUISkin* skin = skinForDraw();
    if (!skin) return;
    IGUIFont* font = LastFont;
    IGUISpriteBank* sprites = skin->getSpriteBank();

    skin->draw3DMenuPane(this, AbsoluteRect, nullptr);
    const core::recti& a = AbsoluteRect;
    for (u32 i = 0; i < Items.size(); ++i) {
        const SItem& item = Items[i];
        if (item.IsSeparator) {
            // Two lines, each one pixel high, give the separator an engraved look: shadow at PosY
            // + 3 and highlight directly below it.
            core::recti line(a.UpperLeftCorner.X + 5, a.UpperLeftCorner.Y + item.PosY + 3, a.LowerRightCorner.X - 5,
                             a.UpperLeftCorner.Y + item.PosY + 4);
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_SHADOW), line, nullptr);
            line.UpperLeftCorner.Y += 1;
            line.LowerRightCorner.Y += 1;
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_HIGH_LIGHT), line, nullptr);
            continue;
        }
        const core::recti r = getRect(item, a);
        const bool highlighted = static_cast<s32>(i) == Highlighted;
        if (highlighted && item.Enabled)
            skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT),
                                  core::recti(a.UpperLeftCorner.X + 5, r.UpperLeftCorner.Y, a.LowerRightCorner.X - 5,
                                              r.LowerRightCorner.Y),
                                  nullptr);
        const video::SColor color = itemTextColor(skin, item, highlighted);
        if (font) font->draw(item.Text.c_str(), r, color, false, true, nullptr);
        if (!sprites) continue;
        // For the highlighted item the icon animation runs from ChangeTime. The others get 0 for
        // both times, so theirs stays on its starting frame.
        const u32 start = highlighted ? ChangeTime : 0;
        const u32 now = highlighted ? os::Timer::getTime() : 0;
        const s32 midY = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2;
        if (item.SubMenu)
            sprites->draw2DSprite(skin->getIcon(EGDI_CURSOR_RIGHT),
                                  core::position2di((2 * r.LowerRightCorner.X - 15) / 2, midY), nullptr, color, start,
                                  now, highlighted, true);
        if (item.Checked)
            sprites->draw2DSprite(skin->getIcon(EGDI_CHECK_BOX_CHECKED),
                                  core::position2di((2 * r.UpperLeftCorner.X - 15) / 2, midY), nullptr, color, start,
                                  now, highlighted, true);
    }
    IGUIElement::draw();
}

void CGUIContextMenu::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    IGUIElement::serializeAttributes(out, options);
    out->addPosition("Position", Pos);
    if (Parent && (Parent->getType() == EGUIET_CONTEXT_MENU || Parent->getType() == EGUIET_MENU)) {
        const auto* parent = static_cast<const CGUIContextMenu*>(Parent);
        // Finds the item of the parent that holds this menu. If none does, i ends as the item
        // count, an index that setSubMenu() ignores on loading.
        u32 i = 0;
        while (i < parent->getItemCount() && parent->getSubMenu(i) != this) ++i;
        out->addInt("ParentItem", static_cast<s32>(i));
    }
    out->addInt("ItemCount", static_cast<s32>(Items.size()));
    for (u32 i = 0; i < Items.size(); ++i) {
        const SItem& item = Items[i];
        out->addBool(indexedName("IsSeparator", i).c_str(), item.IsSeparator);
        if (item.IsSeparator) continue;
        out->addStringW(indexedName("Text", i).c_str(), item.Text.c_str());
        out->addInt(indexedName("CommandID", i).c_str(), item.CommandId);
        out->addBool(indexedName("Enabled", i).c_str(), item.Enabled);
    }
}

void CGUIContextMenu::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    IGUIElement::deserializeAttributes(in, options);
    Pos = in->getPosition("Position");
    // The parent's items must be loaded by now, since setSubMenu() ignores an index past the end.
    // A negative ParentItem becomes a huge u32 and is ignored as well.
    if (Parent && (Parent->getType() == EGUIET_CONTEXT_MENU || Parent->getType() == EGUIET_MENU))
        static_cast<CGUIContextMenu*>(Parent)->setSubMenu(static_cast<u32>(in->getInt("ParentItem")), this);
    removeAllItems();
    // Every item wrote at least one attribute: a larger count is not believed.
    const s32 count = std::min(in->getInt("ItemCount"), in->getAttributeCount());
    for (s32 i = 0; i < count; ++i) {
        const u32 n = static_cast<u32>(i);
        if (in->getBool(indexedName("IsSeparator", n).c_str())) {
            addSeparator();
            continue;
        }
        // c_str() is not null, so an empty caption does not become a separator. No sub-menu is
        // made here, because a sub-menu attaches itself through ParentItem when its own attributes
        // are read.
        addItem(in->getStringW(indexedName("Text", n).c_str()).c_str(), in->getInt(indexedName("CommandID", n).c_str()),
                in->getBool(indexedName("Enabled", n).c_str()), false, in->getBool(indexedName("Checked", n).c_str()));
    }
    recalculateSize();
}

} // namespace zorvik::gui
