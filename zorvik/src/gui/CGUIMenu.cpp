/*
 * Lays out a context menu's items side by side as a bar across its parent and reacts to the mouse
 * on it. recalculateSize measures the texts and stores each item's left offset in PosY, which
 * getHRect later turns into a screen rectangle for drawing. OnEvent passes mouse releases and
 * movement to highlight, and closes the sub-menus when focus goes to an element outside the bar.
 */
#include "gui/CGUIMenu.h"

#include <algorithm>

#include "GUIIndexNames.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"

namespace zorvik::gui {

CGUIMenu::CGUIMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
    : CGUIContextMenu(environment, parent, id, rectangle, false, true) {
    Type = EGUIET_MENU;
    NoClip = false;
    CGUIMenu::recalculateSize();
}

void CGUIMenu::updateAbsolutePosition() {
    // The right edge is set before the base computes the absolute rectangle, so the bar follows
    // its parent's width.
    if (Parent) DesiredRect.LowerRightCorner.X = Parent->getAbsolutePosition().getWidth();
    IGUIElement::updateAbsolutePosition();
}

void CGUIMenu::recalculateSize() {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_MENU) : nullptr;
    // Without a font nothing can be measured: the items keep their old sizes and offsets, and the
    // bar gets a height from the skin at most.
    if (!font) {
        if (Parent && skin)
            RelativeRect = core::recti(0, 0, Parent->getAbsolutePosition().LowerRightCorner.X,
                                       skin->getSize(EGDS_MENU_HEIGHT));
        return;
    }

    const s32 height = font->getDimension(L"A").Height + 5;
    // Running left edge along the bar. Texts 30 and 50 wide get offsets 0 and 50, and x ends at
    // 120.
    s32 x = 0;
    for (SItem& item : Items) {
        if (item.IsSeparator) {
            item.Dim = core::dimension2di(0, height);
        } else {
            item.Dim = font->getDimension(item.Text.c_str());
            item.Dim.Width += 20;
        }
        item.PosY = x;
        x += item.Dim.Width;
    }
    setRelativePosition(core::recti(0, 0, Parent ? Parent->getAbsolutePosition().getWidth() : x, height));

    // Each sub-menu hangs below its item and keeps its size.
    for (SItem& item : Items) {
        // Sub-menus are placed in a second pass, after the bar has its own position. An item at
        // offset 50 in a bar 20 high puts a 100 by 80 sub-menu at (50, 20, 150, 100).
        if (!item.SubMenu) continue;
        const core::recti& sub = item.SubMenu->getAbsolutePosition();
        // A sub-menu's rectangle read from a file may be as large as the coordinate range.
        auto coord = [](s64 v) { return static_cast<s32>(std::clamp<s64>(v, -((s64(1) << 30) - 1), (s64(1) << 30) - 1)); };
        item.SubMenu->setRelativePosition(core::recti(item.PosY, height, coord(s64(item.PosY) + sub.getWidth()),
                                                      coord(s64(height) + sub.getHeight())));
    }
}

// Takes the horizontal extent from the item and the vertical one from the bar, so an item's own
// height plays no part.
core::recti CGUIMenu::getHRect(const SItem& item, const core::recti& a) const {
    return core::recti(a.UpperLeftCorner.X + item.PosY, a.UpperLeftCorner.Y,
                       a.UpperLeftCorner.X + item.PosY + item.Dim.Width, a.LowerRightCorner.Y);
}

core::recti CGUIMenu::getRect(const SItem& item, const core::recti& a) const { return getHRect(item, a); }

bool CGUIMenu::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);

    if (event.EventType == EET_GUI_EVENT) {
        const SEvent::SGUIEvent& g = event.GUIEvent;
        if (g.EventType == EGE_FOCUSED && g.Caller == this) {
            if (Parent) Parent->bringToFront(this);
        } else if (g.EventType == EGE_FOCUS_LOST && g.Caller == this) {
            // Focus that moves to a child leaves the menus open; a null Element counts as leaving.
            if (!(g.Element && isMyChild(g.Element))) {
                closeAllSubMenus();
                Highlighted = -1;
            }
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.EventType == EET_MOUSE_INPUT_EVENT) {
        const core::position2di p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event) {
        case EMIE_LMOUSE_LEFT_UP: {
            // Holds a reference until the drop below, since a click handler could release the last
            // one while this method still uses members.
            grab();
            if (Environment && !Environment->hasFocus(this)) {
                Environment->setFocus(this);
                if (Parent) Parent->bringToFront(this);
            }
            // Must be read before highlight, which may open a menu and make a first click look
            // like a second.
            const bool wasOpen = hasOpenSubMenu();
            const bool inside = containsInclusive(ClipRect, p);
            if (!inside) {
                const u32 t = sendClick(p);
                if ((t == 0 || t == 1) && Environment && Environment->hasFocus(this)) Environment->removeFocus(this);
            }
            highlight(p, true);
            // A second click on the bar closes the open menu.
            if (inside && wasOpen) closeAllSubMenus();
            drop();
            return true;
        }
        case EMIE_MOUSE_MOVED:
            // With a sub-menu open, movement passes true just as a click does; otherwise it passes
            // false.
            if (Environment && Environment->hasFocus(this)) highlight(p, hasOpenSubMenu());
            return true;
        default: break;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIMenu::draw() {
    if (!Visible) return;
    IGUISkin* skin = skinForDraw();
    if (!skin) return;
    IGUIFont* font = LastFont;

    skin->draw3DToolBar(this, AbsoluteRect, &ClipRect);
    for (u32 i = 0; i < Items.size(); ++i) {
        const SItem& item = Items[i];
        if (item.IsSeparator) continue;
        const core::recti r = getRect(item, AbsoluteRect);
        const bool highlighted = static_cast<s32>(i) == Highlighted;
        if (highlighted && item.Enabled)
            skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_DARK_SHADOW), true, true, r, &ClipRect);
        // Without a font the bar and the highlight are still drawn, just no texts.
        if (!font) continue;
        font->draw(item.Text.c_str(), r, itemTextColor(skin, item, highlighted), true, true, &ClipRect);
    }
    IGUIElement::draw();
}

} // namespace zorvik::gui
