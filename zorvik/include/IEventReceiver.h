// The engine's event record and the interface of objects that receive events. The device fills
// and delivers the input records; GUI elements post GUI events to one another.
#pragma once

#include "zorvikTypes.h"

namespace zorvik {

namespace gui {
class IGUIElement;
}

enum EEVENT_TYPE : s32 { EET_GUI_EVENT = 0, EET_MOUSE_INPUT_EVENT = 1, EET_KEY_INPUT_EVENT = 2 };

namespace gui {
// What a GUI event reports; the caller is the posting element.
enum EGUI_EVENT_TYPE : u32 {
    // Element: the element that gets the focus (or none).
    EGE_FOCUS_LOST = 0,
    // Element: the element that had the focus (or none).
    EGE_FOCUSED = 1,
    EGE_HOVERED = 2,
    EGE_LEFT = 3,
    EGE_CLOSED = 4,
    EGE_BUTTON_CLICKED = 5,
    EGE_SCROLL_BAR_CHANGED = 6,
    EGE_CHECK_BOX_CHANGED = 7,
    EGE_LIST_BOX_CHANGED = 8,
    EGE_LIST_BOX_SELECTED_AGAIN = 9,
    EGE_DIALOG_ACCEPTED = 10,
    EGE_DIALOG_CANCELLED = 11,
    EGE_MESSAGE_BOX_YES = 12,
    EGE_MESSAGE_BOX_NO = 13,
    EGE_MESSAGE_BOX_OK = 14,
    EGE_MESSAGE_BOX_CANCEL = 15,
    EGE_EDIT_BOX_ENTER = 16,
    EGE_TAB_CHANGED = 17,
    EGE_MENU_ITEM_SELECTED = 18,
    EGE_COMBO_BOX_CHANGED = 19,
    EGE_SPIN_BOX_CHANGED = 20,
    EGE_TABLE_CHANGED = 21,
    EGE_TABLE_HEADER_CHANGED = 22,
    EGE_TABLE_SELECTED_AGAIN = 23,
    EGE_COUNT = 24
};
} // namespace gui

// Key codes of key input events (Windows virtual-key numbering).
enum EKEY_CODE : u32 {
    KEY_BACK = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PRIOR = 33,
    KEY_NEXT = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_DELETE = 46,
    KEY_KEY_A = 65,
    KEY_KEY_B = 66,
    KEY_KEY_C = 67,
    KEY_KEY_D = 68,
    KEY_KEY_E = 69,
    KEY_KEY_F = 70,
    KEY_KEY_G = 71,
    KEY_KEY_H = 72,
    KEY_KEY_I = 73,
    KEY_KEY_J = 74,
    KEY_KEY_K = 75,
    KEY_KEY_L = 76,
    KEY_KEY_M = 77,
    KEY_KEY_N = 78,
    KEY_KEY_O = 79,
    KEY_KEY_P = 80,
    KEY_KEY_Q = 81,
    KEY_KEY_R = 82,
    KEY_KEY_S = 83,
    KEY_KEY_T = 84,
    KEY_KEY_U = 85,
    KEY_KEY_V = 86,
    KEY_KEY_W = 87,
    KEY_KEY_X = 88,
    KEY_KEY_Y = 89,
    KEY_KEY_Z = 90
};

// Kinds of pointer input; a touch beginning arrives as a first-button press, a touch ending as
// its release and a touch moving as a move.
enum EMOUSE_INPUT_EVENT : u32 {
    EMIE_LMOUSE_PRESSED_DOWN = 0,
    EMIE_RMOUSE_PRESSED_DOWN = 1,
    EMIE_MMOUSE_PRESSED_DOWN = 2,
    EMIE_LMOUSE_LEFT_UP = 3,
    EMIE_RMOUSE_LEFT_UP = 4,
    EMIE_MMOUSE_LEFT_UP = 5,
    EMIE_MOUSE_MOVED = 6,
    EMIE_MOUSE_WHEEL = 7
};

struct SEvent {
    struct SGUIEvent {
        // The posting element.
        gui::IGUIElement* Caller;
        // The other element concerned (the focus events'), or none.
        gui::IGUIElement* Element;
        // A gui::EGUI_EVENT_TYPE.
        u32 EventType;
    };
    struct SMouseInput {
        // Cursor position in pixels.
        s32 X;
        s32 Y;
        f32 Wheel;
        // An EMIE_ value.
        u32 Event;
    };
    struct SKeyInput {
        // The character typed (a wide character).
        u32 Char;
        // An EKEY_CODE (Windows virtual-key numbering).
        u32 Key;
        bool PressedDown;
        bool Shift;
        bool Control;
    };

    s32 EventType = EET_GUI_EVENT;
    u32 Reserved = 0;
    union {
        SGUIEvent GUIEvent;
        SMouseInput MouseInput;
        SKeyInput KeyInput;
    };

    SEvent() : GUIEvent{nullptr, nullptr, 0} {}
};

class IEventReceiver {
public:
    virtual ~IEventReceiver() = default;
    // True when the event was consumed.
    virtual bool OnEvent(const SEvent& event) = 0;
};

} // namespace zorvik
