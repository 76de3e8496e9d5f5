/*
 * Implements a drop-down selector made of a static text, an arrow button and a list box that
 * exists only while the menu is open. Items and Selected hold the state, and setSelected keeps the
 * displayed text in step with them. openCloseMenu creates or removes the list; OnEvent calls it
 * for clicks, keys, list choices and lost focus, and routes mouse clicks to the open list.
 * Selection changes made by the user are reported to the parent, while setSelected itself posts
 * nothing.
 */
#include "gui/CGUIComboBox.h"

#include "GUIDialogParts.h"
#include "GUIIndexNames.h"
#include "IAttributes.h"
#include "gui/CGUIListBox.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIStaticText.h"

namespace zorvik::gui {

namespace {

// "Item", the index character, "Text" (the tables' rule for an index inside a name).
core::stringc itemName(u32 index) {
    core::stringc name = "Item";
    appendIndexCharacter(name, index, true);
    name += "Text";
    return name;
}

} // namespace

CGUIComboBox::CGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::recti& rectangle)
    : IGUIElement(EGUIET_COMBO_BOX, environment, parent, id, rectangle) {
    using dialog::coord;
    const s64 w = RelativeRect.getWidth();
    const s64 h = RelativeRect.getHeight();
    const s64 bw = dialog::skinSize(environment, EGDS_WINDOW_BUTTON_WIDTH, 15);

    // Lays out the button first and the text in what remains. A 100 by 20 box with a button width
    // of 15 puts the button at x 83 to 98, y 2 to 18, and the text at x 2 to 83.
    ListButton = static_cast<CGUIButton*>(environment->addButton(
        core::recti(coord(w - bw - 2), 2, coord(w - 2), coord(h - 2)), this, -1, L""));
    dialog::setSkinSprites(environment, ListButton, EGDI_CURSOR_DOWN);
    ListButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    ListButton->setSubElement(true);
    // The button is left out of the tab order so that focus lands on the combo box, whose OnEvent
    // handles the keys.
    ListButton->setTabStop(false);

    const s64 b = ListButton->getAbsolutePosition().getWidth();
    SelectedText = environment->addStaticText(L"", core::recti(2, 2, coord(w - b - 2), coord(h - 2)), false, false,
                                              this, -1, false);
    SelectedText->setSubElement(true);
    SelectedText->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    SelectedText->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_CENTER);
    SelectedText->enableOverrideColor(true);

    // The open list is a child placed below this element's own rectangle, so drawing must not be
    // confined to the usual clip area.
    setNotClipped(true);
    setTabStop(true);
    setTabOrderAutomatically();
}

// Returns the selected item's text, or null when nothing is selected. The pointer refers into
// Items and may become invalid once items are added or removed.
const wchar_t* CGUIComboBox::getText() const {
    return Selected >= 0 && static_cast<u32>(Selected) < Items.size() ? Items[static_cast<u32>(Selected)].c_str()
                                                                        : nullptr;
}

const wchar_t* CGUIComboBox::getItem(u32 index) const { return index < Items.size() ? Items[index].c_str() : nullptr; }

// A null text is stored as an empty string. While nothing is selected, any addition selects item
// 0, which is not necessarily the new one; this posts no event. The return value is the index of
// the new item.
u32 CGUIComboBox::addItem(const wchar_t* text) {
    Items.emplace_back(text ? text : L"");
    if (Selected == -1) setSelected(0);
    return static_cast<u32>(Items.size() - 1);
}

void CGUIComboBox::removeItem(u32 index) {
    if (index >= Items.size()) return;
    // Deselecting before the erase clears the displayed text along with the item it came from.
    if (Selected == static_cast<s32>(index)) setSelected(-1);
    Items.erase(Items.begin() + index);
}

void CGUIComboBox::clear() {
    Items.clear();
    setSelected(-1);
}

// Accepts -1 for no selection or a valid index; anything else is ignored and the old selection
// stays. The size is compared as s64 because against an unsigned size -1 would turn into a huge
// number.
void CGUIComboBox::setSelected(s32 index) {
    if (index < -1 || index >= static_cast<s64>(Items.size())) return;
    Selected = index;
    SelectedText->setText(index == -1 ? L"" : Items[static_cast<u32>(index)].c_str());
}

void CGUIComboBox::setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) {
    HAlign = horizontal;
    VAlign = vertical;
    SelectedText->setTextAlignment(horizontal, vertical);
}

// Brings the selection back into range after a key or wheel step and posts only if it differs from
// old. Up on item 0 first sets -1, which is corrected to 0 here, so no event goes out. With no
// items setSelected(0) is refused and the selection stays at -1.
void CGUIComboBox::sendSelectionChangedEvent(s32 old) {
    if (Selected < 0) setSelected(0);
    else if (Selected >= static_cast<s64>(Items.size())) setSelected(static_cast<s32>(Items.size()) - 1);
    if (Selected != old) dialog::postToParent(this, EGE_COMBO_BOX_CHANGED);
}

void CGUIComboBox::openCloseMenu() {
    if (ListBox) {
        // Focus moves here while ListBox is still set; the focus-lost handler sees this element as
        // the new holder and does not close again. ListBox is then cleared before remove, so an
        // event raised by the removal finds no open list.
        Environment->setFocus(this);
        CGUIListBox* list = ListBox;
        ListBox = nullptr;
        list->remove();
        return;
    }
    if (Parent) Parent->bringToFront(this);
    // An empty combo box still opens one row high, and a long one stops at MaxListRows. With a
    // font height of 12 a row takes 16 pixels, so three items make a list 48 pixels high.
    const u32 rows = Items.empty() ? 1u : std::min<u32>(static_cast<u32>(Items.size()), MaxListRows);
    IGUISkin* skin = Environment->getSkin();
    IGUIFont* font = skin ? skin->getFont() : nullptr;
    const s64 rowHeight = font ? s64(font->getDimension(L"A").Height) + 4 : 1;
    const s64 w = AbsoluteRect.getWidth();
    const s64 h = AbsoluteRect.getHeight();
    ListBox = new CGUIListBox(Environment, this, -1, core::recti(0, dialog::coord(h), dialog::coord(w),
                                                                 dialog::coord(h + rows * rowHeight)),
                              false, true, true);
    ListBox->setSubElement(true);
    // Gives up the reference from new, leaving the list owned by its parent, this element. ListBox
    // is therefore a plain pointer that must be cleared when the list is removed.
    ListBox->drop();
    for (const core::stringw& item : Items) ListBox->addItem(item.c_str());
    ListBox->setSelected(Selected);
    // The list needs the focus so that losing it later can close the menu, as handled under
    // EGE_FOCUS_LOST.
    Environment->setFocus(ListBox);
}

bool CGUIComboBox::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    switch (event.EventType) {
    case EET_KEY_INPUT_EVENT: {
        const u32 key = event.KeyInput.Key;
        if (ListBox && event.KeyInput.PressedDown && key == KEY_ESCAPE) {
            openCloseMenu();
            return true;
        }
        if (key == KEY_RETURN || key == KEY_SPACE) {
            // The menu reacts to the release, but the press is consumed as well, so one stroke
            // toggles it once.
            if (!event.KeyInput.PressedDown) openCloseMenu();
            ListButton->setPressed(ListBox == nullptr);
            return true;
        }
        if (!event.KeyInput.PressedDown) break;
        const s32 old = Selected;
        bool known = true;
        switch (key) {
        case KEY_PRIOR:
        case KEY_HOME: setSelected(0); break;
        case KEY_NEXT:
        case KEY_END: setSelected(static_cast<s32>(Items.size()) - 1); break;
        // Stepping past an end is harmless: -1 is corrected by sendSelectionChangedEvent, and an
        // index equal to the item count is refused by setSelected.
        case KEY_UP: setSelected(Selected - 1); break;
        case KEY_DOWN: setSelected(Selected + 1); break;
        default: known = false; break;
        }
        sendSelectionChangedEvent(old);
        if (known) return true;
        break;
    }
    case EET_MOUSE_INPUT_EVENT: {
        const core::position2di p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event) {
        case EMIE_LMOUSE_LEFT_UP:
            if (ListBox) {
                const core::recti& r = ListBox->getAbsolutePosition();
                // Both edges count as inside here, including the right and lower ones.
                const bool inside = p.X >= r.UpperLeftCorner.X && p.X <= r.LowerRightCorner.X &&
                                    p.Y >= r.UpperLeftCorner.Y && p.Y <= r.LowerRightCorner.Y;
                if (inside) {
                    // The list may close (and go) while it handles the event.
                    CGUIListBox* list = ListBox;
                    list->grab();
                    const bool handled = list->OnEvent(event);
                    list->drop();
                    if (handled) return true;
                }
            }
            // Reached when no list is open, the release fell outside it, or the list did not
            // handle the event; a click on the box itself thus opens the menu.
            openCloseMenu();
            return true;
        case EMIE_LMOUSE_PRESSED_DOWN:
            if (ListBox && ListBox->isPointInside(p)) {
                CGUIListBox* list = ListBox;
                // Held for the same reason as on release: the list must outlive its own handler.
                list->grab();
                list->OnEvent(event);
                list->drop();
            }
            return true;
        case EMIE_MOUSE_WHEEL: {
            const s32 old = Selected;
            // A negative wheel value moves to the next item, otherwise to the previous one. The
            // event then continues to the base class, unlike the handled keys.
            setSelected(event.MouseInput.Wheel < 0 ? Selected + 1 : Selected - 1);
            sendSelectionChangedEvent(old);
            break;
        }
        default: break;
        }
        break;
    }
    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType) {
        case EGE_LIST_BOX_CHANGED:
        case EGE_LIST_BOX_SELECTED_AGAIN:
            // A notification from any list other than the current one is swallowed without effect.
            if (!ListBox || event.GUIEvent.Caller != ListBox) return true;
            // The choice must be read before openCloseMenu, which clears ListBox and removes the
            // list. The parent is informed last, with the menu already closed, and also when the
            // same item was chosen again.
            setSelected(ListBox->getSelected());
            if (Selected < 0 || Selected >= static_cast<s64>(Items.size())) setSelected(-1);
            openCloseMenu();
            dialog::postToParent(this, EGE_COMBO_BOX_CHANGED);
            return true;
        case EGE_BUTTON_CLICKED:
            if (event.GUIEvent.Caller == ListButton) {
                openCloseMenu();
                return true;
            }
            break;
        case EGE_FOCUS_LOST:
            if (ListBox) {
                // Element is the one about to receive the focus. The menu closes only if the list
                // loses it to something outside the list, this box and its button; moving from the
                // list to ListButton keeps it open, so the button's click can close it. A null
                // Element counts as outside.
                const IGUIElement* e = event.GUIEvent.Element;
                const bool fromList =
                    Environment->hasFocus(ListBox) || dialog::isWithin(event.GUIEvent.Caller, ListBox);
                const bool staysInside = e && (e == this || e == ListButton || dialog::isWithin(e, ListBox));
                if (fromList && !staysInside) openCloseMenu();
            }
            break;
        default: break;
        }
        break;
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIComboBox::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment->getSkin();
    if (!skin) return;
    IGUIElement* focus = Environment->getFocus();
    // Colours and background are refreshed only when the focus holder changes, not on every frame.
    // LastFocus is merely compared here, never dereferenced.
    if (focus != LastFocus) {
        HasFocus = dialog::isWithin(focus, this);
        LastFocus = focus;
        SelectedText->setBackgroundColor(skin->getColor(EGDC_HIGH_LIGHT));
        SelectedText->setDrawBackground(HasFocus);
        SelectedText->setOverrideColor(skin->getColor(HasFocus ? EGDC_HIGH_LIGHT_TEXT : EGDC_BUTTON_TEXT));
    }
    skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, true, AbsoluteRect, &ClipRect);
    IGUIElement::draw();
}

void CGUIComboBox::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addEnumByIndex("HTextAlign", HAlign, GUIAlignmentNames);
    out->addEnumByIndex("VTextAlign", VAlign, GUIAlignmentNames);
    out->addInt("Selected", Selected);
    out->addInt("ItemCount", static_cast<s32>(Items.size()));
    // Each item gets its own attribute, named by itemName; reading uses the same function, so the
    // names must stay in agreement.
    for (u32 i = 0; i < Items.size(); ++i) out->addStringW(itemName(i).c_str(), Items[i].c_str());
}

void CGUIComboBox::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    // A missing or unknown literal reads as -1, which draws as "upperLeft".
    setTextAlignment(static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("HTextAlign", GUIAlignmentNames)),
                     static_cast<EGUI_ALIGNMENT>(in->getEnumIndex("VTextAlign", GUIAlignmentNames)));
    // Emptying first makes loading replace the items instead of appending to them.
    clear();
    // Every entry has its attribute: a count beyond the container's size is not believed.
    const s32 count = std::clamp(in->getInt("ItemCount"), 0, in->getAttributeCount());
    for (s32 i = 0; i < count; ++i) addItem(in->getStringW(itemName(static_cast<u32>(i)).c_str()).c_str());
    // Must follow the items, as an index is checked against their number. The first addItem has
    // already selected item 0, which remains if the stored index is out of range; a stored -1
    // restores the empty selection.
    setSelected(in->getInt("Selected"));
}

} // namespace zorvik::gui
