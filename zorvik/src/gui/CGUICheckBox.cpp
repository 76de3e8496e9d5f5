/*
 * Implements a two-state box with a caption that changes on a completed click or key stroke, not
 * on the initial press. OnEvent arms the control through Pressed, and a matching release calls
 * toggle, which flips Checked and informs the parent. draw reads the same Pressed and Checked to
 * choose the face colour and the tick, placing both by getBoxRect. Checked is the part of this
 * state that is written out and read back as an attribute.
 */
#include "gui/CGUICheckBox.h"

#include "GUIDialogParts.h"
#include "IAttributes.h"
#include "gui/IGUIFont.h"
#include "os.h"

namespace zorvik::gui {

CGUICheckBox::CGUICheckBox(bool checked, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                           const core::recti& rectangle)
    : IGUIElement(EGUIET_CHECK_BOX, environment, parent, id, rectangle), Checked(checked) {
    setTabStop(true);
    setTabOrderAutomatically();
}

// Checked changes before the event is posted, so a parent that queries the box in its handler sees
// the new state. OnEvent clears Pressed before calling this and touches no member afterwards; keep
// that order, as the handler may do anything, even remove the box.
void CGUICheckBox::toggle() {
    Checked = !Checked;
    dialog::postToParent(this, EGE_CHECK_BOX_CHANGED);
}

bool CGUICheckBox::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);
    switch (event.EventType) {
    case EET_GUI_EVENT:
        // Losing focus between press and release disarms the box, so a later release does not
        // toggle it.
        if (event.GUIEvent.EventType == EGE_FOCUS_LOST && event.GUIEvent.Caller == this) Pressed = false;
        break;
    case EET_MOUSE_INPUT_EVENT:
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN) {
            Pressed = true;
            CheckTime = os::Timer::getTime();
            Environment->setFocus(this);
            return true;
        }
        if (event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP) {
            // Saved before removeFocus, because a focus-lost event raised by that call would clear
            // Pressed and the click would be lost.
            const bool wasPressed = Pressed;
            Environment->removeFocus(this);
            Pressed = false;
            if (wasPressed && Parent && isPointInside(core::position2di(event.MouseInput.X, event.MouseInput.Y)))
                toggle();
            return true;
        }
        break;
    case EET_KEY_INPUT_EVENT: {
        const bool confirm = event.KeyInput.Key == KEY_RETURN || event.KeyInput.Key == KEY_SPACE;
        if (event.KeyInput.PressedDown && confirm) {
            Pressed = true;
            return true;
        }
        // Escape while armed cancels the stroke; the release of Return or Space that follows then
        // finds Pressed false and changes nothing.
        if (Pressed) {
            if (event.KeyInput.PressedDown && event.KeyInput.Key == KEY_ESCAPE) {
                Pressed = false;
                return true;
            }
            if (!event.KeyInput.PressedDown && confirm) {
                Pressed = false;
                if (Parent) toggle();
                return true;
            }
        }
        break;
    }
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

core::recti CGUICheckBox::getBoxRect() const {
    const s32 cw = dialog::skinSize(Environment, EGDS_CHECK_BOX_WIDTH, 0);
    const s32 x1 = AbsoluteRect.UpperLeftCorner.X;
    // Centres the square vertically. For an element from y 100 to 120 and a box width of 13, y1 is
    // 100 + (120 - 13 - 100) / 2 = 103. The sums run in s64 so that extreme coordinates cannot
    // overflow before dialog::coord narrows them.
    const s32 y1 = dialog::coord(s64(AbsoluteRect.UpperLeftCorner.Y) +
                                 (s64(AbsoluteRect.LowerRightCorner.Y) - cw - AbsoluteRect.UpperLeftCorner.Y) / 2);
    return core::recti(x1, y1, dialog::coord(s64(x1) + cw), dialog::coord(s64(y1) + cw));
}

void CGUICheckBox::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment->getSkin();
    if (skin) {
        const core::recti box = getBoxRect();
        const EGUI_DEFAULT_COLOR face = Pressed || !isEnabled() ? EGDC_3D_FACE : EGDC_ACTIVE_CAPTION;
        skin->draw3DSunkenPane(this, skin->getColor(face), false, true, box, &ClipRect);
        if (Checked) {
            const core::position2di centre(static_cast<s32>((s64(box.UpperLeftCorner.X) + box.LowerRightCorner.X) / 2),
                                           static_cast<s32>((s64(box.UpperLeftCorner.Y) + box.LowerRightCorner.Y) / 2));
            skin->drawIcon(this, EGDI_CHECK_BOX_CHECKED, centre, CheckTime, os::Timer::getTime(), false, &ClipRect);
        }
        if (!Text.empty()) {
            core::recti textRect = AbsoluteRect;
            // The caption starts 5 pixels right of the box: left edge 10 and box width 13 give 28.
            textRect.UpperLeftCorner.X =
                dialog::coord(s64(AbsoluteRect.UpperLeftCorner.X) + skin->getSize(EGDS_CHECK_BOX_WIDTH) + 5);
            if (IGUIFont* font = skin->getFont())
                font->draw(Text.c_str(), textRect, skin->getColor(EGDC_BUTTON_TEXT), false, true, &ClipRect);
        }
    }
    IGUIElement::draw();
}

void CGUICheckBox::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (out) out->addBool("Checked", Checked);
}

void CGUICheckBox::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    // Assigned directly rather than through toggle, so loading posts no EGE_CHECK_BOX_CHANGED.
    if (in) Checked = in->getBool("Checked");
    IGUIElement::deserializeAttributes(in, options);
}

} // namespace zorvik::gui
