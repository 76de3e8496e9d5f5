// The engine's input event record and the interface of objects that receive events.
// The device fills and delivers the records; only the fields named here are defined so far.
#pragma once

#include "zorvikTypes.h"

namespace zorvik {

namespace gui {
class IGUIElement;
}

enum EEVENT_TYPE : s32 { EET_GUI_EVENT = 0, EET_MOUSE_INPUT_EVENT = 1, EET_KEY_INPUT_EVENT = 2 };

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
        gui::IGUIElement* Caller;
        gui::IGUIElement* Element;
        u32 EventType;
    };
    struct SMouseInput {
        // Cursor position in pixels.
        s32 X;
        s32 Y;
        f32 Wheel;
        u32 Event;
    };
    struct SKeyInput {
        u32 Char;
        // Windows virtual-key numbering (37 left ... 40 down, 65 to 90 the letters).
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
