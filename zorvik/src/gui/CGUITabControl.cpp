/*
 * Implements a tab page and the control that owns a row of such pages, showing one at a time. A
 * page's position in Tabs is its number and the index that activation, drawing and clicks work
 * with; pages loaded out of order may leave null slots there, which the loops step over. The strip
 * of tab buttons is not made of child elements: draw() paints it and selectTab() walks the same
 * widths to find the one clicked. When the tabs do not fit, two arrow buttons appear and
 * CurrentScrollTabIndex sets the first tab laid out.
 */
#include "gui/CGUITabControl.h"

#include "IAttributes.h"
#include "gui/CGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "video/IVideoDriver.h"

#include <algorithm>

namespace zorvik::gui {

namespace {

// Only CGUITab offers setNumber(), so another kind of tab keeps the number it has.
void renumber(IGUITab* tab, s32 number) {
    if (auto* t = dynamic_cast<CGUITab*>(tab)) t->setNumber(number);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tab

CGUITab::CGUITab(s32 number, IGUIEnvironment* environment, IGUIElement* parent, const core::recti& rectangle, s32 id)
    : IGUITab(environment, parent, id, rectangle), Number(number) {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    TextColor = skin ? skin->getColor(EGDC_BUTTON_TEXT) : video::SColor(0, 0, 0, 255);
}

void CGUITab::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (skin && DrawBackground) skin->draw2DRectangle(this, BackColor, AbsoluteRect, &ClipRect);
    IGUIElement::draw();
}

void CGUITab::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    IGUIElement::serializeAttributes(out, options);
    out->addInt("TabNumber", Number);
    out->addBool("DrawBackground", DrawBackground);
    out->addColor("BackColor", BackColor);
    out->addColor("TextColor", TextColor);
}

// Restores the page and then enters it into its parent control. The number has to be read first,
// because addTab() picks the slot by it. A page stored as visible becomes the active one.
void CGUITab::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    IGUIElement::deserializeAttributes(in, options);
    setNumber(in->getInt("TabNumber"));
    setDrawBackground(in->getBool("DrawBackground"));
    setBackgroundColor(in->getColor("BackColor"));
    setTextColor(in->getColor("TextColor"));
    if (Parent && Parent->getType() == EGUIET_TAB_CONTROL) {
        auto* control = static_cast<CGUITabControl*>(Parent);
        control->addTab(this);
        if (isVisible()) control->setActiveTab(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Tab control

CGUITabControl::CGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, const core::recti& rectangle,
                               bool fillBackground, bool border, s32 id)
    : IGUITabControl(environment, parent, id, rectangle), Border(border), FillBackground(fillBackground) {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUISpriteBank* sprites = nullptr;
    video::SColor color(255, 255, 255, 255);
    if (skin) {
        sprites = skin->getSpriteBank();
        color = skin->getColor(EGDC_WINDOW_SYMBOL);
        // Set before the alignment call at the end, which derives the arrows' size and position
        // from it.
        TabHeight = skin->getSize(EGDS_BUTTON_HEIGHT) + 2;
    }

    // Without a skin the arrow buttons have no icons.
    auto makeButton = [&](EGUI_DEFAULT_ICON icon) -> CGUIButton* {
        if (!Environment) return nullptr;
        auto* button = static_cast<CGUIButton*>(Environment->addButton(core::recti(0, 0, 10, 10), this, -1));
        if (skin && sprites) {
            button->setSpriteBank(sprites);
            button->setSprite(EGBS_BUTTON_UP, static_cast<s32>(skin->getIcon(icon)), color);
            button->setSprite(EGBS_BUTTON_DOWN, static_cast<s32>(skin->getIcon(icon)), color);
        }
        button->setVisible(false);
        button->setSubElement(true);
        button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        button->setOverrideFont(Environment->getBuiltInFont());
        // The control keeps its own reference besides the one of the child list, so the pointer
        // stays valid until the destructor drops it.
        button->grab();
        return button;
    };
    UpButton = makeButton(EGDI_CURSOR_LEFT);
    DownButton = makeButton(EGDI_CURSOR_RIGHT);

    // Comes after both buttons exist, as it places them and then decides whether they show.
    setTabVerticalAlignment(EGUIA_UPPERLEFT);
}

// Gives back the one reference that each listed tab carries; slots that were never filled are
// null.
CGUITabControl::~CGUITabControl() {
    for (IGUITab* tab : Tabs)
        if (tab) tab->drop();
    Tabs.clear();
    if (UpButton) UpButton->drop();
    if (DownButton) DownButton->drop();
}

// Creates a page that fills the control apart from the strip. In a control 200 by 100 with tab
// height 32 and the strip on top, the page covers 1, 32 to 199, 99. The reference from new stays
// with Tabs, so the returned pointer is borrowed. Without a skin nothing is created.
IGUITab* CGUITabControl::addTab(const wchar_t* caption, s32 id) {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return nullptr;
    const s32 w = AbsoluteRect.getWidth();
    const s32 h = AbsoluteRect.getHeight();
    const core::recti rect = VerticalAlignment == EGUIA_UPPERLEFT ? core::recti(1, TabHeight, w - 1, h - 1)
                                                                  : core::recti(1, 1, w - 1, h - TabHeight);
    auto* tab = new CGUITab(static_cast<s32>(Tabs.size()), Environment, this, rect, id);
    tab->setText(caption);
    tab->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    tab->setVisible(false);
    Tabs.push_back(tab);
    // The first page is shown at once; later ones stay hidden until they are activated.
    if (ActiveTab == -1) {
        ActiveTab = 0;
        tab->setVisible(true);
    }
    recalculateScrollBar();
    return tab;
}

// Enters an existing page at the slot its number names, whatever order the pages arrive in.
// Numbers 2 and then 0 give first null, null, tab 2 and afterwards tab 0, null, tab 2. A page
// already listed is ignored, so it is neither listed nor grabbed twice.
void CGUITabControl::addTab(IGUITab* tab) {
    if (!tab || std::find(Tabs.begin(), Tabs.end(), tab) != Tabs.end()) return;
    tab->grab();
    // A number from a file further out than any tab of this control could be is taken as none.
    const s64 limit = s64(Tabs.size()) + s64(Children.size());
    s32 number = tab->getNumber();
    if (number < 0 || s64(number) > limit) {
        number = static_cast<s32>(Tabs.size());
        renumber(tab, number);
    }
    while (static_cast<u32>(number) >= Tabs.size()) Tabs.push_back(nullptr);
    // The slot's earlier page moves to the end and is renumbered to match. Its reference moves
    // with the pointer, so nothing is grabbed or dropped.
    if (IGUITab* occupant = Tabs[number]) {
        Tabs.push_back(occupant);
        renumber(occupant, static_cast<s32>(Tabs.size() - 1));
    }
    Tabs[number] = tab;
    if (ActiveTab == -1) ActiveTab = number;
    // Run again even though the index stays the same: it shows the page now in the active slot and
    // hides the others, including one just moved away.
    if (number == ActiveTab) setActiveTab(ActiveTab);
}

IGUITab* CGUITabControl::getTab(s32 index) const {
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
    return static_cast<u32>(index) < Tabs.size() ? Tabs[index] : nullptr;
}

// Visibility is set even if the index is unchanged, which addTab() needs. The parent is told only
// of a real change, and only after the pages have been switched, so its handler sees the new
// state.
bool CGUITabControl::setActiveTab(s32 index) {
    if (static_cast<u32>(index) >= Tabs.size()) return false;
    const bool changed = ActiveTab != index;
    ActiveTab = index;
    for (u32 i = 0; i < Tabs.size(); ++i)
        if (Tabs[i]) Tabs[i]->setVisible(static_cast<s32>(i) == ActiveTab);
    if (changed && Parent) {
        SEvent e;
        e.EventType = EET_GUI_EVENT;
        e.GUIEvent = {this, nullptr, EGE_TAB_CHANGED};
        Parent->OnEvent(e);
    }
    return true;
}

// A null element is refused explicitly, as it would otherwise match an empty slot.
bool CGUITabControl::setActiveTab(IGUIElement* tab) {
    for (u32 i = 0; i < Tabs.size(); ++i)
        if (tab && Tabs[i] == tab) return setActiveTab(static_cast<s32>(i));
    return false;
}

void CGUITabControl::setTabHeight(s32 height) {
    TabHeight = std::max(height, 0);
    ScrollButtonSpace = 2 * TabHeight;
    recalculateScrollBar();
}

void CGUITabControl::setTabExtraWidth(s32 extraWidth) {
    TabExtraWidth = std::max(extraWidth, 0);
    recalculateScrollBar();
}

// Puts the strip at the top or the bottom and lays out the arrows at its right end. With a width
// of 200 and s = 16 the reserved space is 40, so the left arrow spans 159 to 175 and the right one
// 176 to 192. It reads the tab height, so that has to be set before.
void CGUITabControl::setTabVerticalAlignment(EGUI_ALIGNMENT alignment) {
    VerticalAlignment = alignment;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    const s32 s = skin ? std::min(skin->getSize(EGDS_WINDOW_BUTTON_WIDTH), TabHeight) : 16;
    ScrollButtonSpace = static_cast<s32>(s * 2.5);
    const s32 w = RelativeRect.getWidth();
    const s32 h = RelativeRect.getHeight();
    s32 y;
    if (alignment == EGUIA_UPPERLEFT) {
        // Centres the arrow in the strip: tab height 32 and s = 16 give 16 - 8 = 8.
        y = TabHeight / 2 - s / 2;
        // The anchors follow the strip, so the arrows stay beside it when the control is resized.
        for (CGUIButton* b : {UpButton, DownButton})
            if (b) b->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    } else {
        y = h - TabHeight / 2 - s / 2;
        for (CGUIButton* b : {UpButton, DownButton})
            if (b) b->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
    }
    if (UpButton)
        UpButton->setRelativePosition(
            core::recti(w - ScrollButtonSpace - 1, y, w - ScrollButtonSpace - 1 + s, y + s));
    if (DownButton)
        DownButton->setRelativePosition(core::recti(w - ScrollButtonSpace + s, y, w - ScrollButtonSpace + 2 * s, y + s));
    recalculateScrollBar();
}

// Drawing, clicks and the overflow test share this width, so a change here keeps them in step. An
// empty slot or a missing font gives 0.
s32 CGUITabControl::buttonWidth(const IGUITab* tab) const {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (!tab || !font) return 0;
    return font->getDimension(tab->getText()).Width + TabExtraWidth;
}

// Tells whether the tabs from startIndex on run past the right edge. With withScrollControl set,
// the edge moves in by the space of the arrows. The sum is kept in 64 bits, so many wide tabs
// cannot wrap it round.
bool CGUITabControl::needScrollControl(s32 startIndex, bool withScrollControl) const {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin || !skin->getFont(EGDF_DEFAULT) || Tabs.empty()) return false;
    if (startIndex >= getTabCount()) startIndex -= 1;
    if (startIndex <= 0) startIndex = 0;
    const s64 limit = s64(AbsoluteRect.LowerRightCorner.X) - (withScrollControl ? ScrollButtonSpace : 0);
    s64 pos = s64(AbsoluteRect.UpperLeftCorner.X) + 2;
    for (u32 i = static_cast<u32>(startIndex); i < Tabs.size(); ++i) {
        if (!Tabs[i]) continue;
        pos += buttonWidth(Tabs[i]);
        if (pos > limit) return true;
    }
    return false;
}

void CGUITabControl::recalculateScrollBar() {
    // A strip that has been scrolled keeps its arrows even if the tabs would now fit, or there
    // would be no way back to those scrolled out on the left.
    ScrollControl = needScrollControl(0, false) || CurrentScrollTabIndex > 0;
    for (CGUIButton* b : {UpButton, DownButton}) {
        if (!b) continue;
        b->setVisible(ScrollControl);
        // Pages are children too and may have been added after the arrows, so the arrows are
        // raised again.
        bringToFront(b);
    }
}

void CGUITabControl::scrollLeft() {
    if (CurrentScrollTabIndex >= 1) --CurrentScrollTabIndex;
    recalculateScrollBar();
}

void CGUITabControl::scrollRight() {
    // Scrolling goes on only while the tabs from the current one do not fit beside the arrows, and
    // it stops at the last tab.
    if (CurrentScrollTabIndex < getTabCount() - 1 && needScrollControl(CurrentScrollTabIndex, true))
        ++CurrentScrollTabIndex;
    recalculateScrollBar();
}

// Finds the tab button under a point and activates it; true means that the click was used. It
// starts at the first scrolled tab and the same inset of 2 as draw(), and the two must stay in
// step for clicks to hit what is shown.
bool CGUITabControl::selectTab(const core::position2di& p) {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin || !skin->getFont(EGDF_DEFAULT)) return false;
    const core::recti& a = AbsoluteRect;
    s64 top, bottom;
    if (VerticalAlignment == EGUIA_UPPERLEFT) {
        top = s64(a.UpperLeftCorner.Y) + 2;
        bottom = top + TabHeight;
    } else {
        top = s64(a.LowerRightCorner.Y) - TabHeight;
        bottom = a.LowerRightCorner.Y;
    }
    if (p.X < a.UpperLeftCorner.X || p.X > a.LowerRightCorner.X || p.Y < top || p.Y > bottom) return false;

    s64 pos = s64(a.UpperLeftCorner.X) + 2;
    for (u32 i = static_cast<u32>(std::max(CurrentScrollTabIndex, 0)); i < Tabs.size(); ++i) {
        if (!Tabs[i]) continue;
        if (ScrollControl && pos > a.LowerRightCorner.X) return false;
        const s64 end = pos + buttonWidth(Tabs[i]);
        // Both ends count as inside. With tabs from 2 to 50 and 50 to 90, a click at 50 takes the
        // first, because the loop returns there.
        if (p.X >= pos && p.X <= end) {
            setActiveTab(static_cast<s32>(i));
            return true;
        }
        pos = end;
    }
    return false;
}

bool CGUITabControl::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    if (event.EventType == EET_MOUSE_INPUT_EVENT) {
        // The press is only claimed; the tab changes when the button is released over it.
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN) return true;
        if (event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP &&
            selectTab(core::position2di(event.MouseInput.X, event.MouseInput.Y)))
            return true;
    } else if (event.EventType == EET_GUI_EVENT && event.GUIEvent.EventType == EGE_BUTTON_CLICKED) {
        // The test for a null caller comes first, since a missing arrow button is null too and
        // would compare equal.
        if (event.GUIEvent.Caller && event.GUIEvent.Caller == UpButton) {
            scrollLeft();
            return true;
        }
        if (event.GUIEvent.Caller && event.GUIEvent.Caller == DownButton) {
            scrollRight();
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUITabControl::updateAbsolutePosition() {
    IGUIElement::updateAbsolutePosition();
    recalculateScrollBar();
}

// Releases the list's reference if the child is a page, then lets the base class remove it from
// the children. The arrows are checked last, when the strip has its new length.
void CGUITabControl::removeChild(IGUIElement* child) {
    bool removed = false;
    for (u32 i = 0; i < Tabs.size();) {
        if (child && Tabs[i] == child) {
            Tabs[i]->drop();
            // The following slots move down, so i stays where it is to look at the one that took
            // this place.
            Tabs.erase(Tabs.begin() + i);
            removed = true;
        } else {
            ++i;
        }
    }
    // Numbers must match positions again: after removing the second of three pages, the third
    // changes from 2 to 1.
    if (removed)
        for (u32 i = 0; i < Tabs.size(); ++i)
            if (Tabs[i]) renumber(Tabs[i], static_cast<s32>(i));
    IGUIElement::removeChild(child);
    recalculateScrollBar();
}

// Paints the strip, the body and then the children, so the visible page lies on top. Without a
// font it stops early and the children are not drawn either.
void CGUITabControl::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;
    IGUIFont* font = skin->getFont(EGDF_DEFAULT);
    video::IVideoDriver* driver = Environment->getVideoDriver();
    const core::recti& frame = AbsoluteRect;

    if (Tabs.empty() && driver) driver->draw2DRectangle(skin->getColor(EGDC_3D_HIGH_LIGHT), frame, &ClipRect);
    if (!font) return;

    const bool top = VerticalAlignment == EGUIA_UPPERLEFT;
    core::recti tr;
    if (top) {
        tr.UpperLeftCorner.Y = frame.UpperLeftCorner.Y + 2;
        tr.LowerRightCorner.Y = tr.UpperLeftCorner.Y + TabHeight;
    } else {
        tr.UpperLeftCorner.Y = frame.LowerRightCorner.Y - 1 - TabHeight;
        tr.LowerRightCorner.Y = frame.LowerRightCorner.Y - 2;
    }

    s32 pos = frame.UpperLeftCorner.X + 2;
    IGUITab* active = nullptr;
    s32 left = 0;
    s32 right = 0;
    for (u32 i = static_cast<u32>(std::max(CurrentScrollTabIndex, 0)); i < Tabs.size(); ++i) {
        IGUITab* tab = Tabs[i];
        if (!tab) continue;
        tr.UpperLeftCorner.X = pos;
        tr.LowerRightCorner.X = pos + buttonWidth(tab);
        pos = tr.LowerRightCorner.X;
        // The active tab is only remembered here and painted after its neighbours, because its
        // wider shape has to overlap them.
        if (static_cast<s32>(i) == ActiveTab) {
            left = tr.UpperLeftCorner.X;
            right = tr.LowerRightCorner.X;
            active = tab;
            continue;
        }
        skin->draw3DTabButton(this, false, tr, &ClipRect, VerticalAlignment);
        font->draw(tab->getText(), tr, tab->getTextColor(), true, true, &ClipRect);
    }

    if (active) {
        // A button from 50 to 90 is drawn from 48 to 92 when active and is 2 taller on the side
        // away from the page.
        tr.UpperLeftCorner.X = left - 2;
        tr.LowerRightCorner.X = right + 2;
        if (top)
            tr.UpperLeftCorner.Y -= 2;
        else
            tr.LowerRightCorner.Y += 2;
        skin->draw3DTabButton(this, true, tr, &ClipRect, VerticalAlignment);
        font->draw(active->getText(), tr, active->getTextColor(), true, true, &ClipRect);
        if (driver) {
            const s32 y = top ? tr.LowerRightCorner.Y - 1 : tr.UpperLeftCorner.Y;
            const video::SColor c = skin->getColor(top ? EGDC_3D_HIGH_LIGHT : EGDC_3D_DARK_SHADOW);
            // The line between strip and page is drawn in two pieces, left and right of the active
            // tab, so that this tab looks joined to its page.
            driver->draw2DRectangle(c, core::recti(frame.UpperLeftCorner.X, y, tr.UpperLeftCorner.X - 1, y + 1), &ClipRect);
            driver->draw2DRectangle(c, core::recti(tr.LowerRightCorner.X, y, frame.LowerRightCorner.X, y + 1), &ClipRect);
        }
    } else if (driver) {
        const s32 y = top ? tr.LowerRightCorner.Y - 1 : tr.UpperLeftCorner.Y;
        const video::SColor c = skin->getColor(top ? EGDC_3D_HIGH_LIGHT : EGDC_3D_DARK_SHADOW);
        driver->draw2DRectangle(c, core::recti(frame.UpperLeftCorner.X, y, frame.LowerRightCorner.X, y + 1), &ClipRect);
    }

    skin->draw3DTabBody(this, Border, FillBackground, frame, &ClipRect, TabHeight, VerticalAlignment);
    IGUIElement::draw();
}

void CGUITabControl::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    if (!out) return;
    IGUIElement::serializeAttributes(out, options);
    out->addInt("ActiveTab", ActiveTab);
    out->addBool("Border", Border);
    out->addBool("FillBackground", FillBackground);
    out->addInt("TabHeight", TabHeight);
    out->addEnumByIndex("TabVerticalAlignment", VerticalAlignment, GUIAlignmentNames);
}

void CGUITabControl::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (!in) return;
    Border = in->getBool("Border");
    FillBackground = in->getBool("FillBackground");
    // Cleared so that the first page entered afterwards can become active; the stored index is
    // applied below and refused if no such slot exists yet.
    ActiveTab = -1;
    setTabHeight(in->getInt("TabHeight"));
    IGUIElement::deserializeAttributes(in, options);
    setActiveTab(in->getInt("ActiveTab"));
    // A missing or unknown literal puts the buttons on top.
    const s32 alignment = in->getEnumIndex("TabVerticalAlignment", GUIAlignmentNames);
    // Comes last because it uses the tab height read above and replaces the arrow space that
    // setTabHeight() worked out.
    setTabVerticalAlignment(alignment < 0 ? EGUIA_UPPERLEFT : static_cast<EGUI_ALIGNMENT>(alignment));
}

} // namespace zorvik::gui
