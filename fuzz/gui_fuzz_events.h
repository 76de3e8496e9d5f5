// Pointer and key events the GUI fuzz targets post to an environment.
#pragma once

#include "IEventReceiver.h"

inline zorvik::SEvent mouse(zorvik::s32 x, zorvik::s32 y, zorvik::u32 type, zorvik::f32 wheel = 0.f) {
    zorvik::SEvent e;
    e.EventType = zorvik::EET_MOUSE_INPUT_EVENT;
    e.MouseInput = {x, y, wheel, type};
    return e;
}

inline zorvik::SEvent keyPress(zorvik::u32 key, bool down) {
    zorvik::SEvent e;
    e.EventType = zorvik::EET_KEY_INPUT_EVENT;
    e.KeyInput = {0, key, down, false, false};
    return e;
}
