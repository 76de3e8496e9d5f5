// The kind of input the player used last: touches, the keyboard or a game controller. The view's
// input notes it on every touch, key and controller event; the race's controls and its touch
// controls follow it. A game that has seen no input yet counts as played with the keyboard.
#pragma once

#include <cstdint>

enum class InputKind : int32_t { Touch = 0, Keyboard = 1, Controller = 2 };

InputKind GetLastInputKind();
void NoteInputKind(InputKind kind);
// Counts the notes, so a reader can tell whether any input came since it last looked.
uint32_t GetInputKindSerial();

// Whether the last touch came from the mouse (one finger of the pointer) rather than a finger on
// a touch screen; the view's input notes it with each touch.
bool LastTouchFromMouse();
void NoteTouchFromMouse(bool mouse);

// Whether the machine has a touch screen. Without one a mouse click counts as a touch for the
// menus and the on-screen controls, but it is not what drives the car when a race begins.
bool HasTouchScreen();
void SetTouchScreenPresent(bool present);

// The ending of the texts' names worded for the input the player uses now: "_KEYS" for the
// keyboard, "_MOUSE" for a mouse, "_PAD" for a game controller, "" for a finger on a touch screen
// (also before any input on a machine with one). A text named so ("MM_TOUCH_TO_START_KEYS")
// stands in for the touch-worded one while that input is in use.
const char* InputWordingSuffix();
