/*
 * Lays an element over its whole parent that keeps input and focus with its own children. Mouse
 * events are passed to the base but reported as handled, and focus that lands outside is pulled
 * back. A left press or an attempt to move focus outside starts a short blinking frame around the
 * children. The screen removes itself when its last child goes.
 */
#include "gui/CGUIModalScreen.h"

#include "GUIDialogParts.h"
#include "os.h"

namespace zorvik::gui {

namespace {

// Relative to the parent, hence the origin at zero: a parent at (50, 40, 690, 520) gives (0, 0,
// 640, 480).
core::recti coverOf(const IGUIElement* parent) {
    if (!parent) return core::recti(0, 0, 0, 0);
    const core::recti& a = parent->getAbsolutePosition();
    return core::recti(0, 0, a.getWidth(), a.getHeight());
}

} // namespace

CGUIModalScreen::CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent, s32 id)
    : IGUIElement(EGUIET_MODAL_SCREEN, environment, parent, id, coverOf(parent)) {
    setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    setTabGroup(true);
}

bool CGUIModalScreen::holds(const IGUIElement* element) const { return dialog::isWithin(element, this); }

bool CGUIModalScreen::OnEvent(const SEvent& event) {
    if (event.EventType == EET_MOUSE_INPUT_EVENT) {
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN) MouseDownTime = os::Timer::getTime();
        IGUIElement::OnEvent(event);
        return true;
    }
    if (event.EventType == EET_GUI_EVENT) {
        switch (event.GUIEvent.EventType) {
        case EGE_FOCUS_LOST:
            // A focus change between elements inside the screen goes through normally; any other
            // one starts the blinking and is reported as handled.
            if (event.GUIEvent.Element && holds(event.GUIEvent.Element)) return IGUIElement::OnEvent(event);
            MouseDownTime = os::Timer::getTime();
            return true;
        case EGE_CLOSED: return IGUIElement::OnEvent(event);
        case EGE_FOCUSED:
            if (!holds(event.GUIEvent.Caller)) Environment->setFocus(this);
            return false;
        default: break;
        }
    }
    // Whatever the base answers, the event counts as handled here and goes no further.
    IGUIElement::OnEvent(event);
    return true;
}

void CGUIModalScreen::updateAbsolutePosition() {
    if (Parent) {
        const core::recti cover = coverOf(Parent);
        RelativeRect = cover;
        DesiredRect = cover;
        // With the parent's current rectangle stored as the last one, the base has no size change
        // left to apply to a cover that already fits.
        LastParentRect = Parent->getAbsolutePosition();
    }
    IGUIElement::updateAbsolutePosition();
}

void CGUIModalScreen::addChild(IGUIElement* child) {
    IGUIElement::addChild(child);
    // Focus follows the insertion, because the handler above accepts only elements that are
    // already inside the screen.
    Environment->setFocus(child);
}

void CGUIModalScreen::removeChild(IGUIElement* child) {
    IGUIElement::removeChild(child);
    // remove may release the last reference to the screen, so it has to stay the final step.
    if (Children.empty()) remove();
}

// Lit in odd phases of the timer, for as long as BlinkMs has not passed. Phases count from the
// timer and not from the press, so the first flash may come up to one phase late.
bool CGUIModalScreen::isBlinkOn(u32 now) const { return now - MouseDownTime < BlinkMs && (now / BlinkPhaseMs) % 2 == 1; }

void CGUIModalScreen::draw() {
    IGUISkin* skin = Environment->getSkin();
    if (!skin) return;
    if (isBlinkOn(os::Timer::getTime())) {
        for (IGUIElement* child : Children) {
            if (!child->isVisible()) continue;
            const core::recti& a = child->getAbsolutePosition();
            // One pixel larger than the child on each side. The children are drawn afterwards on
            // top, which leaves a thin outline of an opaque child.
            const core::recti frame(dialog::coord(s64(a.UpperLeftCorner.X) - 1), dialog::coord(s64(a.UpperLeftCorner.Y) - 1),
                                    dialog::coord(s64(a.LowerRightCorner.X) + 1),
                                    dialog::coord(s64(a.LowerRightCorner.Y) + 1));
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_HIGH_LIGHT), frame, &ClipRect);
        }
    }
    IGUIElement::draw();
}

} // namespace zorvik::gui
