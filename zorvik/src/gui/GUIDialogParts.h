// Pieces shared by the window, the message box, the colour dialog and the small widgets: skin
// values with the fallbacks used without a skin, title-bar buttons, the window pane, dragging
// inside the parent.
#pragma once

#include "gui/CGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"

#include <algorithm>

namespace zorvik::gui::dialog {

// Element coordinates stay within +-(2^30 - 1) (skin sizes read from a file may be anything).
inline s32 coord(s64 v) {
    constexpr s64 Max = (s64(1) << 30) - 1;
    return static_cast<s32>(std::clamp(v, -Max, Max));
}

inline s32 skinSize(const IGUIEnvironment* env, EGUI_DEFAULT_SIZE size, s32 fallback) {
    const IGUISkin* skin = env ? env->getSkin() : nullptr;
    return skin ? coord(skin->getSize(size)) : fallback;
}

inline const wchar_t* skinText(const IGUIEnvironment* env, EGUI_DEFAULT_TEXT text, const wchar_t* fallback) {
    const IGUISkin* skin = env ? env->getSkin() : nullptr;
    return skin ? skin->getDefaultText(text) : fallback;
}

// The element itself or one of its descendants.
inline bool isWithin(const IGUIElement* element, const IGUIElement* ancestor) {
    for (const IGUIElement* e = element; e; e = e->getParent())
        if (e == ancestor) return true;
    return false;
}

// The up and down sprites of a button from the skin's icon, in "WindowSymbol", not looping;
// nothing without a skin or a sprite bank.
inline void setSkinSprites(IGUIEnvironment* env, IGUIButton* button, EGUI_DEFAULT_ICON icon) {
    IGUISkin* skin = env->getSkin();
    IGUISpriteBank* bank = skin ? skin->getSpriteBank() : nullptr;
    if (!bank) return;
    const video::SColor color = skin->getColor(EGDC_WINDOW_SYMBOL);
    const s32 index = static_cast<s32>(skin->getIcon(icon));
    button->setSpriteBank(bank);
    button->setSprite(EGBS_BUTTON_UP, index, color, false);
    button->setSprite(EGBS_BUTTON_DOWN, index, color, false);
}

// A title-bar button: a sub-element outside the tab order that follows the right edge.
inline CGUIButton* addTitleButton(IGUIEnvironment* env, IGUIElement* parent, const core::recti& rect,
                                  const wchar_t* toolTip, EGUI_DEFAULT_ICON icon) {
    auto* button = static_cast<CGUIButton*>(env->addButton(rect, parent, -1, L"", toolTip));
    button->setSubElement(true);
    button->setTabStop(false);
    button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    setSkinSprites(env, button, icon);
    return button;
}

// A dialog's window pane with a title bar and, unless empty, its caption in the bar: moved in by
// `left` and `top`, ending `rightGap` before the bar's end (room for the title buttons).
inline void drawWindowPane(IGUISkin* skin, IGUIElement* self, const core::stringw& caption, const core::recti& rect,
                           const core::recti& clip, s64 left, s64 top, s64 rightGap) {
    core::recti title = skin->draw3DWindowBackground(self, true, skin->getColor(EGDC_ACTIVE_BORDER), rect, &clip);
    if (caption.empty()) return;
    title.UpperLeftCorner.X = coord(s64(title.UpperLeftCorner.X) + left);
    if (top) title.UpperLeftCorner.Y = coord(s64(title.UpperLeftCorner.Y) + top);
    title.LowerRightCorner.X = coord(s64(title.LowerRightCorner.X) - rightGap);
    if (IGUIFont* font = skin->getFont(EGDF_WINDOW))
        font->draw(caption.c_str(), title, skin->getColor(EGDC_ACTIVE_CAPTION), false, true, &clip);
}

// One step of a drag by the title: no move while the pointer is outside the parent shrunk by 1.
inline void dragTo(IGUIElement* self, core::position2di& dragStart, const core::position2di& p) {
    if (const IGUIElement* parent = self->getParent()) {
        const core::recti& r = parent->getAbsolutePosition();
        if (p.X < r.UpperLeftCorner.X + 1 || p.Y < r.UpperLeftCorner.Y + 1 || p.X > r.LowerRightCorner.X - 1 ||
            p.Y > r.LowerRightCorner.Y - 1)
            return;
    }
    self->move(core::position2di(coord(s64(p.X) - dragStart.X), coord(s64(p.Y) - dragStart.Y)));
    dragStart = p;
}

// What a mouse event did to a drag by the title.
enum class EDragStep { Ignored, Started, Ended, Moved };

// A left press starts a drag at the pointer, a release ends it and a move while dragging drags the
// element (see dragTo); anything else is ignored.
inline EDragStep stepDrag(IGUIElement* self, const SEvent::SMouseInput& mouse, core::position2di& dragStart,
                          bool& dragging) {
    const core::position2di p(mouse.X, mouse.Y);
    switch (mouse.Event) {
    case EMIE_LMOUSE_PRESSED_DOWN:
        dragStart = p;
        dragging = true;
        return EDragStep::Started;
    case EMIE_LMOUSE_LEFT_UP: dragging = false; return EDragStep::Ended;
    case EMIE_MOUSE_MOVED:
        if (!dragging) return EDragStep::Ignored;
        dragTo(self, dragStart, p);
        return EDragStep::Moved;
    default: return EDragStep::Ignored;
    }
}

// A GUI event from the element to its parent; false without a parent.
inline bool postToParent(IGUIElement* self, EGUI_EVENT_TYPE type) {
    IGUIElement* parent = self->getParent();
    if (!parent) return false;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent = {self, nullptr, static_cast<u32>(type)};
    return parent->OnEvent(e);
}

} // namespace zorvik::gui::dialog
