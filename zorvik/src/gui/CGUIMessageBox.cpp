/*
 * Builds a window with a wrapped text and up to four answer buttons, and reports the chosen answer
 * to its parent. Flags decides which buttons exist; refreshControls brings the child elements in
 * line with it, both at construction and after reading attributes. OnEvent maps a button click, or
 * a key pressed and then released, to one answer event. answer posts that event and takes the box
 * out of the tree, so a box answers once and is gone.
 */
#include "gui/CGUIMessageBox.h"

#include "GUIDialogParts.h"
#include "IAttributes.h"
#include "gui/IGUIStaticText.h"

#include <cmath>

namespace zorvik::gui {

namespace {

// Sizes of the classic skin, used by a box made without a skin.
constexpr s32 FallbackButtonHeight = 30;
constexpr s32 FallbackAnswerWidth = 80;

} // namespace

CGUIMessageBox::CGUIMessageBox(IGUIEnvironment* environment, const wchar_t* caption, const wchar_t* text, u32 flags,
                               IGUIElement* parent, s32 id, const core::recti& rectangle)
    : CGUIWindow(environment, parent, id, rectangle), Flags(flags), MessageText(text ? text : L"") {
    Type = EGUIET_MESSAGE_BOX;
    Environment->setFocus(nullptr);
    releaseTitleButtons(true, true);
    if (caption) setText(caption);
    // Focus has to be on the box before refreshControls, which hands it to the first button just
    // when the box itself holds it.
    Environment->setFocus(this);
    refreshControls();
}

// Gives back the references that refreshControls took with grab. Buttons not offered by Flags are
// null here.
CGUIMessageBox::~CGUIMessageBox() {
    for (IGUIElement* e : {static_cast<IGUIElement*>(StaticText), static_cast<IGUIElement*>(OkButton),
                           static_cast<IGUIElement*>(CancelButton), static_cast<IGUIElement*>(YesButton),
                           static_cast<IGUIElement*>(NoButton)})
        if (e) e->drop();
}

// Works top down, as each step needs the one before: the text is placed and measured, its height
// sets the box height, and both set the button row. Existing children are reused, so repeated
// calls are fine.
void CGUIMessageBox::refreshControls() {
    const s32 h = dialog::skinSize(Environment, EGDS_BUTTON_HEIGHT, FallbackButtonHeight);
    const s32 bw = dialog::skinSize(Environment, EGDS_BUTTON_WIDTH, FallbackAnswerWidth);
    const s32 t = dialog::skinSize(Environment, EGDS_WINDOW_BUTTON_WIDTH, CGUIWindow::FallbackButtonWidth);
    const s64 W = ClipRect.getWidth();
    const s64 H = ClipRect.getHeight();

    const s64 top = s64(t) + 2 + h / 2;
    // Leaves half a button width free on either side: with W 400 and bw 80 the text runs from 40
    // to 360.
    const core::recti textRect(dialog::coord(bw / 2), dialog::coord(top), dialog::coord(W - bw + bw / 2),
                               dialog::coord(top + H - 3 * s64(h)));
    if (!StaticText) {
        StaticText = Environment->addStaticText(MessageText.c_str(), textRect, false, false, this, -1, false);
        StaticText->setWordWrap(true);
        StaticText->setSubElement(true);
        StaticText->grab();
    } else {
        StaticText->setRelativePosition(textRect);
        StaticText->setText(MessageText.c_str());
    }

    const s32 th = StaticText->getTextHeight();
    core::recti placed = StaticText->getRelativePosition();
    // The text could be measured only once its width was set for wrapping; now its rectangle is
    // cut to the measured height.
    placed.LowerRightCorner.Y = dialog::coord(s64(placed.UpperLeftCorner.Y) + th);
    StaticText->setRelativePosition(placed);

    // Text, title bar and two and a half button heights. With th 40, t 15 and h 30 this is 132, so
    // in a parent 600 high the box runs from 234 to 366.
    const s64 boxHeight = s64(th) + t + 2 + static_cast<s64>(std::floor(2.5 * h));
    if (Parent) {
        const s64 y = (s64(Parent->getAbsolutePosition().getHeight()) - boxHeight) / 2;
        const core::recti& r = getRelativePosition();
        setRelativePosition(core::recti(r.UpperLeftCorner.X, dialog::coord(y), r.LowerRightCorner.X,
                                        dialog::coord(y + boxHeight)));
    }

    s32 n = 0;
    // Counts the answers by the lowest four bits of Flags.
    for (u32 bit = 0; bit < 4; ++bit) n += (Flags >> bit) & 1u;
    const s64 y0 = s64(t) + 2 + 2 * (h / 2) + th;
    // Centres the row, with t as the gap between buttons. A width of 400 with two buttons of 80
    // and t 15 starts at 105, and the second button follows at 200. The clip width is read again
    // because the box has just been repositioned.
    s64 x = (s64(ClipRect.getWidth()) - n * (s64(bw) + t)) / 2;

    struct SSlot {
        // A reference to the member pointer, so creating or clearing a button through the slot
        // changes the member itself.
        CGUIButton*& Button;
        u32 Flag;
        EGUI_DEFAULT_TEXT Text;
        const wchar_t* Fallback;
    };
    // The order here is the order from left to right, and the first button offered is the one that
    // may get the focus.
    SSlot slots[] = {{OkButton, EMBF_OK, EGDT_MSG_BOX_OK, L"OK"},
                     {CancelButton, EMBF_CANCEL, EGDT_MSG_BOX_CANCEL, L"Cancel"},
                     {YesButton, EMBF_YES, EGDT_MSG_BOX_YES, L"Yes"},
                     {NoButton, EMBF_NO, EGDT_MSG_BOX_NO, L"No"}};
    IGUIElement* focusMe = nullptr;
    for (SSlot& slot : slots) {
        if (Flags & slot.Flag) {
            const core::recti rect(dialog::coord(x), dialog::coord(y0), dialog::coord(x + bw),
                                   dialog::coord(y0 + h));
            if (!slot.Button) {
                // The cast relies on addButton returning a CGUIButton. The grab below keeps the
                // pointer valid even if the child leaves the tree.
                slot.Button = static_cast<CGUIButton*>(Environment->addButton(rect, this, -1));
                slot.Button->setSubElement(true);
                slot.Button->grab();
            } else {
                slot.Button->setRelativePosition(rect);
            }
            slot.Button->setText(dialog::skinText(Environment, slot.Text, slot.Fallback));
            x += s64(bw) + t;
            if (!focusMe) focusMe = slot.Button;
        } else if (slot.Button) {
            CGUIButton* button = slot.Button;
            // Cleared before remove, so any code reached from there already sees the answer as
            // absent.
            slot.Button = nullptr;
            button->remove();
            button->drop();
        }
    }
    // Focus held by some other element is left alone.
    if (Environment->hasFocus(this) && focusMe) Environment->setFocus(focusMe);
}

// The extra reference keeps the box alive while the parent handles the event and while remove
// detaches it. drop may destroy the box, so nothing may follow it.
void CGUIMessageBox::answer(EGUI_EVENT_TYPE type) {
    grab();
    dialog::postToParent(this, type);
    remove();
    drop();
}

bool CGUIMessageBox::OnEvent(const SEvent& event) {
    if (!isEnabled()) return CGUIWindow::OnEvent(event);
    if (event.EventType == EET_GUI_EVENT && event.GUIEvent.EventType == EGE_BUTTON_CLICKED) {
        IGUIElement* caller = event.GUIEvent.Caller;
        // EGE_COUNT stands for "no answer" here and in the key handling below.
        EGUI_EVENT_TYPE type = EGE_COUNT;
        // The null test on caller matters because buttons not offered are null too, and would
        // otherwise match a missing caller.
        if (caller && caller == OkButton) type = EGE_MESSAGE_BOX_OK;
        else if (caller && (caller == CancelButton || caller == getCloseButton())) type = EGE_MESSAGE_BOX_CANCEL;
        else if (caller && caller == YesButton) type = EGE_MESSAGE_BOX_YES;
        else if (caller && caller == NoButton) type = EGE_MESSAGE_BOX_NO;
        if (type != EGE_COUNT) {
            answer(type);
            return true;
        }
        return CGUIWindow::OnEvent(event);
    }
    if (event.EventType == EET_KEY_INPUT_EVENT) {
        const u32 key = event.KeyInput.Key;
        if (event.KeyInput.PressedDown) {
            // Shows the button as pressed and arms the box; the answer waits for the release. A
            // key whose button is absent arms nothing.
            auto press = [this](CGUIButton* button) {
                if (!button) return;
                button->setPressed(true);
                KeyPressed = true;
            };
            if (key == KEY_RETURN) {
                press(OkButton);
            } else if (key == KEY_KEY_Y) {
                press(YesButton);
            } else if (key == KEY_KEY_N) {
                press(NoButton);
            } else if (key == KEY_ESCAPE) {
                // Escape during another key's press calls that press off: hold Return, tap Escape,
                // and letting go of both sends no answer unless a new press arms the box.
                if (KeyPressed) {
                    for (CGUIButton* b : {OkButton, YesButton, NoButton})
                        if (b) b->setPressed(false);
                    KeyPressed = false;
                } else if (CancelButton) {
                    press(CancelButton);
                } else if (getCloseButton() && getCloseButton()->isVisible()) {
                    press(getCloseButton());
                }
            }
        } else if (KeyPressed) {
            EGUI_EVENT_TYPE type = EGE_COUNT;
            if (key == KEY_RETURN && OkButton) type = EGE_MESSAGE_BOX_OK;
            else if (key == KEY_ESCAPE && (CancelButton || getCloseButton())) type = EGE_MESSAGE_BOX_CANCEL;
            else if (key == KEY_KEY_Y && YesButton) type = EGE_MESSAGE_BOX_YES;
            else if (key == KEY_KEY_N && NoButton) type = EGE_MESSAGE_BOX_NO;
            if (type != EGE_COUNT) {
                answer(type);
                return true;
            }
        }
    }
    return CGUIWindow::OnEvent(event);
}

void CGUIMessageBox::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addBool("OkayButton", (Flags & EMBF_OK) != 0);
    out->addBool("CancelButton", (Flags & EMBF_CANCEL) != 0);
    out->addBool("YesButton", (Flags & EMBF_YES) != 0);
    out->addBool("NoButton", (Flags & EMBF_NO) != 0);
    out->addStringW("MessageText", MessageText.c_str());
}

void CGUIMessageBox::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    if (in) {
        // Flags is rebuilt from zero, so an answer the attributes do not enable loses its button
        // in refreshControls. With a null input the flags and the text stay as they are.
        Flags = 0;
        if (in->getBool("OkayButton")) Flags |= EMBF_OK;
        if (in->getBool("CancelButton")) Flags |= EMBF_CANCEL;
        if (in->getBool("YesButton")) Flags |= EMBF_YES;
        if (in->getBool("NoButton")) Flags |= EMBF_NO;
        MessageText = in->getStringW("MessageText");
    }
    IGUIElement::deserializeAttributes(in, options);
    refreshControls();
}

} // namespace zorvik::gui
