/*
 * Keeps a position between 0 and Max and lets keys, wheel, two end buttons and a draggable thumb
 * change it. Position changes end in moveTo, which clamps the value and has placeThumb work out
 * where the thumb goes; getPosFromMousePos is the way back from pointer to position. The parent
 * hears of user changes through postChanged, while the setters stay silent. Mouse handling depends
 * on draw: draw stores the thumb's rectangle that presses are tested against, and it also moves
 * the thumb while a press is held in the tray.
 */
#include "gui/CGUIScrollBar.h"

#include "IAttributes.h"
#include "gui/CGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "os.h"

#include <algorithm>
#include <limits>

namespace zorvik::gui {

namespace {

// NaN is the one value unequal to itself and becomes 0. Clamping comes before the cast, since
// converting an out-of-range double to an integer is undefined.
s32 toInt(f64 v) {
    if (!(v == v)) return 0;
    return static_cast<s32>(std::clamp(v, static_cast<f64>(std::numeric_limits<s32>::min()),
                                       static_cast<f64>(std::numeric_limits<s32>::max())));
}

// Thumb edges stay within the range of element coordinates, so the skin's panes can grow or
// shrink them by a pixel without overflowing.
s32 clampCoordinate(s64 v) {
    constexpr s64 limit = (s64(1) << 30) - 1;
    return static_cast<s32>(std::clamp<s64>(v, -limit, limit));
}

} // namespace

CGUIScrollBar::CGUIScrollBar(bool horizontal, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                             const core::recti& rectangle, bool noClip)
    : IGUIScrollBar(environment, parent, id, rectangle), Horizontal(horizontal) {
    refreshControls();
    NoClip = noClip;
    TabStop = true;
    setTabOrderAutomatically();
    // Also gives the thumb its first place and size through placeThumb.
    setPos(0);
}

// Releases the references that came with creating the buttons in refreshControls.
CGUIScrollBar::~CGUIScrollBar() {
    if (UpButton) UpButton->drop();
    if (DownButton) DownButton->drop();
}

// The size across the bar. It also serves as the side of the square end buttons and as the length
// of the thumb.
s32 CGUIScrollBar::thickness() const { return Horizontal ? RelativeRect.getHeight() : RelativeRect.getWidth(); }

s32 CGUIScrollBar::length() const { return Horizontal ? RelativeRect.getWidth() : RelativeRect.getHeight(); }

// A maximum below 1 becomes 0 and disables both buttons. Pos is clamped again, so lowering Max to
// 50 moves a position of 80 to 50.
void CGUIScrollBar::setMax(s32 max) {
    Max = max < 1 ? 0 : max;
    const bool enable = Max > 0;
    if (UpButton) UpButton->setEnabled(enable);
    if (DownButton) DownButton->setEnabled(enable);
    setPos(Pos);
}

// Zero or a negative step falls back to a default, so a step cannot stall or reverse the movement.
void CGUIScrollBar::setSmallStep(s32 step) { SmallStep = step > 0 ? step : 10; }

void CGUIScrollBar::setLargeStep(s32 step) { LargeStep = step > 0 ? step : 50; }

void CGUIScrollBar::setPos(s32 pos) { moveTo(pos); }

// Takes 64 bits so callers can add a step to Pos without overflow. It sends no event; callers that
// act for the user do that themselves.
void CGUIScrollBar::moveTo(s64 pos) {
    Pos = static_cast<s32>(std::clamp<s64>(pos, 0, Max));
    placeThumb();
}

void CGUIScrollBar::placeThumb() {
    const f64 t = thickness();
    // The thumb travels the length minus two buttons and the thumb itself, three thicknesses in
    // total. With length 200, thickness 20 and Max 100 the factor is 1.4, and Pos 50 gives a
    // DrawPos of 80.
    const f64 factor = Max != 0 ? (static_cast<f64>(length()) - 3.0 * t) / static_cast<f64>(Max) : 0.0;
    DrawPos = toInt(static_cast<f64>(Pos) * factor + t * 0.5);
    DrawHeight = thickness();
}

s32 CGUIScrollBar::getPosFromMousePos(const core::position2di& point) const {
    const f64 t = thickness();
    const f64 track = static_cast<f64>(length()) - 3.0 * t;
    // No room between the buttons for the thumb to travel: the pointer stands for no position.
    if (track <= 0.0) return 0;
    const f64 m = Horizontal ? point.X : point.Y;
    const f64 a = Horizontal ? AbsoluteRect.UpperLeftCorner.X : AbsoluteRect.UpperLeftCorner.Y;
    // Subtracts one button and half a thumb, so the pointer stands for the thumb's centre. On a
    // bar of length 200, thickness 20 and Max 100, an offset of 100 gives 50 and an offset of 10
    // gives -14. The result may thus lie outside the range until moveTo clamps it.
    return toInt(std::trunc((m - a - 1.5 * t) / track * static_cast<f64>(Max)));
}

void CGUIScrollBar::postChanged() {
    if (!Parent) return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {this, nullptr, EGE_SCROLL_BAR_CHANGED};
    Parent->OnEvent(e);
}

bool CGUIScrollBar::OnEvent(const SEvent& event) {
    if (!isEnabled()) return IGUIElement::OnEvent(event);

    switch (event.EventType) {
    case EET_KEY_INPUT_EVENT: {
        if (!event.KeyInput.PressedDown) break;
        const s32 old = Pos;
        switch (event.KeyInput.Key) {
        case KEY_PRIOR: moveTo(s64(Pos) - LargeStep); break;
        case KEY_NEXT: moveTo(s64(Pos) + LargeStep); break;
        case KEY_END: moveTo(Max); break;
        case KEY_HOME: moveTo(0); break;
        case KEY_LEFT:
        case KEY_UP: moveTo(s64(Pos) - SmallStep); break;
        case KEY_RIGHT:
        case KEY_DOWN: moveTo(s64(Pos) + SmallStep); break;
        default: return IGUIElement::OnEvent(event);
        }
        // A key that finds the position already at its end is still consumed, but reports nothing.
        if (Pos != old) postChanged();
        return true;
    }
    case EET_GUI_EVENT:
        // Losing the focus ends a drag, so later mouse movement does not move the thumb.
        if (event.GUIEvent.EventType == EGE_FOCUS_LOST && event.GUIEvent.Caller == this) {
            Dragging = false;
        } else if (event.GUIEvent.EventType == EGE_BUTTON_CLICKED) {
            if (event.GUIEvent.Caller == UpButton)
                moveTo(s64(Pos) - SmallStep);
            else if (event.GUIEvent.Caller == DownButton)
                moveTo(s64(Pos) + SmallStep);
            // Sent for a click even when the position was at its end and did not change, unlike
            // for keys and dragging.
            postChanged();
            return true;
        }
        break;
    case EET_MOUSE_INPUT_EVENT: {
        const core::position2di point(event.MouseInput.X, event.MouseInput.Y);
        const bool inside = isPointInside(point);
        switch (event.MouseInput.Event) {
        case EMIE_MOUSE_WHEEL:
            // The wheel needs the focus; having the pointer over the bar is not enough.
            if (!Environment->hasFocus(this)) break;
            {
                // Whole notches only: 0.7 moves nothing but still reports.
                const s64 notches = toInt(std::trunc(static_cast<f64>(event.MouseInput.Wheel)));
                // Turning the wheel by a positive amount lowers the position: two notches with a
                // small step of 10 go from 50 to 30.
                moveTo(s64(getPos()) - s64(SmallStep) * notches);
            }
            postChanged();
            return true;
        case EMIE_LMOUSE_PRESSED_DOWN:
            if (!inside) break;
            Dragging = true;
            // A press on the thumb drags it, while one elsewhere on the bar is a tray press that
            // draw carries out step by step. SliderRect dates from the last draw.
            DraggedBySlider = SliderRect.isPointInside(point);
            TrayClick = !DraggedBySlider;
            DesiredPos = getPosFromMousePos(point);
            return true;
        case EMIE_LMOUSE_LEFT_UP:
        case EMIE_MOUSE_MOVED: {
            if (!Dragging) break;
            // The drag ends here, but the release point below still counts for the final position.
            if (event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP) Dragging = false;
            const s32 newPos = getPosFromMousePos(point);
            const s32 old = Pos;
            // A tray press turns into a thumb drag once the pointer is over the thumb, for
            // instance after draw has walked the thumb there. Outside the bar the walk pauses, and
            // it resumes when the pointer comes back.
            if (!DraggedBySlider) {
                if (!inside) {
                    TrayClick = false;
                    if (event.MouseInput.Event == EMIE_MOUSE_MOVED) return true;
                } else {
                    DraggedBySlider = SliderRect.isPointInside(point);
                    TrayClick = !DraggedBySlider;
                }
            }
            if (!DraggedBySlider) {
                // Just moves the target; the position itself changes in draw.
                DesiredPos = newPos;
                return true;
            }
            setPos(newPos);
            if (Pos != old) postChanged();
            return true;
        }
        default: break;
        }
        break;
    }
    default: break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIScrollBar::draw() {
    if (!Visible) return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin) return;

    // A press held in the tray walks the thumb towards the pointer by one large step at a time.
    const u32 now = os::Timer::getRealTime();
    // Runs only while the bar is being drawn, with a pause of TrayRepeatMs between steps. From 0
    // towards 120 with a large step of 50 the thumb goes to 50, 100 and 120, so it does not
    // overshoot.
    if (Dragging && !DraggedBySlider && TrayClick && LastChange + TrayRepeatMs < now) {
        LastChange = now;
        const s32 old = Pos;
        if (s64(DesiredPos) >= s64(Pos) + LargeStep)
            moveTo(s64(Pos) + LargeStep);
        else if (s64(DesiredPos) <= s64(Pos) - LargeStep)
            moveTo(s64(Pos) - LargeStep);
        else
            moveTo(DesiredPos);
        if (Pos != old) postChanged();
    }

    // Starts as the whole bar and is narrowed to the thumb below. When Max is 0 it stays the whole
    // bar, so a press anywhere inside counts as being on the thumb.
    SliderRect = AbsoluteRect;
    skin->draw2DRectangle(this, skin->getColor(EGDC_SCROLLBAR), SliderRect, &ClipRect);
    if (Max != 0) {
        const s32 t = thickness();
        if (Horizontal) {
            // DrawPos is measured from the end of the first button to the thumb's centre. With
            // DrawPos 80 and thickness 20 the thumb covers 90 to 110 on the bar.
            SliderRect.UpperLeftCorner.X = clampCoordinate(s64(AbsoluteRect.UpperLeftCorner.X) + DrawPos + t - DrawHeight / 2);
            SliderRect.LowerRightCorner.X = clampCoordinate(s64(SliderRect.UpperLeftCorner.X) + DrawHeight);
        } else {
            SliderRect.UpperLeftCorner.Y = clampCoordinate(s64(AbsoluteRect.UpperLeftCorner.Y) + DrawPos + t - DrawHeight / 2);
            SliderRect.LowerRightCorner.Y = clampCoordinate(s64(SliderRect.UpperLeftCorner.Y) + DrawHeight);
        }
        skin->draw3DButtonPaneStandard(this, SliderRect, &ClipRect);
    }
    IGUIElement::draw();
}

void CGUIScrollBar::updateAbsolutePosition() {
    // The base goes first because the buttons and the thumb are sized from the updated rectangle.
    IGUIElement::updateAbsolutePosition();
    refreshControls();
    placeThumb();
}

// Creates the two buttons on the first call and afterwards just moves and restyles them, so it can
// run at every layout change.
void CGUIScrollBar::refreshControls() {
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUISpriteBank* bank = skin ? skin->getSpriteBank() : nullptr;
    const video::SColor color = skin ? skin->getColor(EGDC_WINDOW_SYMBOL) : video::SColor(255, 255, 255, 255);

    struct SPlacement {
        core::recti Rect;
        EGUI_DEFAULT_ICON Icon;
        EGUI_ALIGNMENT Left, Right, Top, Bottom;
    };
    const s32 t = thickness();
    const s32 l = length();
    SPlacement up, down;
    if (Horizontal) {
        // Square buttons at both ends: a bar of 200 by 20 gets (0, 0, 20, 20) and (180, 0, 200,
        // 20). The alignments tie the second one to the far end when the bar is resized.
        up = {{0, 0, t, t}, EGDI_CURSOR_LEFT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT};
        down = {{l - t, 0, l, t}, EGDI_CURSOR_RIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT,
                EGUIA_LOWERRIGHT};
    } else {
        up = {{0, 0, t, t}, EGDI_CURSOR_UP, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT};
        down = {{0, l - t, t, l}, EGDI_CURSOR_DOWN, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT,
                EGUIA_LOWERRIGHT};
    }
    // The pairs hold addresses of the member pointers, so a button created in the loop is stored
    // in the member.
    for (auto [button, place] : {std::pair{&UpButton, &up}, std::pair{&DownButton, &down}}) {
        if (!*button) {
            *button = new CGUIButton(Environment, this, -1, place->Rect, NoClip);
            (*button)->setSubElement(true);
            (*button)->setTabStop(false);
        }
        CGUIButton* b = *button;
        // Without a sprite bank the buttons are still placed, but their symbols are not set.
        if (bank) {
            b->setSpriteBank(bank);
            b->setSprite(EGBS_BUTTON_UP, static_cast<s32>(skin->getIcon(place->Icon)), color);
            b->setSprite(EGBS_BUTTON_DOWN, static_cast<s32>(skin->getIcon(place->Icon)), color);
        }
        b->setRelativePosition(place->Rect);
        b->setAlignment(place->Left, place->Right, place->Top, place->Bottom);
    }
}

void CGUIScrollBar::serializeAttributes(io::IAttributes* out, const io::SAttributeOptions* options) const {
    IGUIElement::serializeAttributes(out, options);
    if (!out) return;
    out->addBool("Horizontal", Horizontal);
    out->addInt("Value", Pos);
    out->addInt("Max", Max);
    out->addInt("SmallStep", SmallStep);
    out->addInt("LargeStep", LargeStep);
}

void CGUIScrollBar::deserializeAttributes(io::IAttributes* in, const io::SAttributeOptions* options) {
    IGUIElement::deserializeAttributes(in, options);
    if (!in) return;
    Horizontal = in->getBool("Horizontal");
    // Max has to come before Value, because setPos clamps to the current maximum and would cut a
    // larger value down.
    setMax(in->getInt("Max"));
    setPos(in->getInt("Value"));
    setSmallStep(in->getInt("SmallStep"));
    setLargeStep(in->getInt("LargeStep"));
    // Horizontal may have changed since the base laid out the element, so the buttons are arranged
    // once more for the new direction.
    refreshControls();
}

} // namespace zorvik::gui
