/*
 * Keeps the last input kind, a count of notes and two touch flags for the whole program, and picks
 * the texts' ending from them.
 */
#include "core/InputKind.h"

namespace {
InputKind s_lastInput = InputKind::Keyboard;
uint32_t s_serial = 0;
bool s_touchScreen = false;
bool s_touchFromMouse = false;
} // namespace

InputKind GetLastInputKind() { return s_lastInput; }

void NoteInputKind(InputKind kind) {
    s_lastInput = kind;
    ++s_serial;
}

uint32_t GetInputKindSerial() { return s_serial; }

bool HasTouchScreen() { return s_touchScreen; }

void SetTouchScreenPresent(bool present) { s_touchScreen = present; }

bool LastTouchFromMouse() { return s_touchFromMouse; }

void NoteTouchFromMouse(bool mouse) { s_touchFromMouse = mouse; }

const char* InputWordingSuffix() {
    // Before any note s_lastInput still says keyboard, so without this check a touch screen's
    // player would first see the "_KEYS" texts.
    if (s_serial == 0 && s_touchScreen) return "";
    switch (s_lastInput) {
    case InputKind::Keyboard: return "_KEYS";
    case InputKind::Controller: return "_PAD";
    case InputKind::Touch: return s_touchFromMouse ? "_MOUSE" : "";
    }
    return "";
}
