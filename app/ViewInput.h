// The view's input: touches in pixels, keys into the engine device and the menus' focus, the
// mouse's hover, orientation of the game and the status bar, and tilt (no gyroscope on this
// platform).
#pragma once

#include "menus/MenuNavigator.h"

#include <cstdint>

namespace platform::input {
struct Event;
}
namespace platform::text {
class TextField;
class TextFieldDelegate;
}
namespace zorvik::video {
class IVideoDriver;
}

// 0 at start, then 3 or 4.
int32_t GetCurrentGameOrientation();
void SetCurrentGameOrientation(int32_t orientation);

// The way the device is held: 0 unknown until the first orientation notification, then its
// orientation (3 or 4 here).
int32_t GetDeviceOrientation();
void SetDeviceOrientation(int32_t orientation);

// Hands one event of the input source to the game. An alert open in a window takes the keys, the
// mouse and the controller (app::HandleAlertEvent); the keys that answer an open alert answer it
// in a scripted run (app::AnswerAlertByKey); a field that holds the keyboard takes the typing
// (TypeIntoTextField); those go no further. The down edges of the menu keys
// also go to the menus' focus (MenuKeyOfEvent), except while the player types into a text entry
// or the social portal is open.
void DispatchInputEvent(const platform::input::Event& event);
// The menus' key of a key event: the arrows and the d-pad move, Tab (with Shift back) steps,
// Return, Space and A press, Esc, Backspace and B go back. False for any other event.
bool MenuKeyOfEvent(const platform::input::Event& event, MenuKey& key);

// The view as the delegate of the typing box's field: a change that inserts text is refused when
// the field's whole text plus the insertion would pass the request's maximum length (the range is
// not counted off); deleting is always allowed. Beginning to edit hides the field edited before
// and shows the new one; the return key has the box submit the text.
platform::text::TextFieldDelegate* GetViewTextFieldDelegate();
// The field being edited (null when none).
platform::text::TextField* GetCurTextField();
// The field goes away with its box.
void ForgetTextField(platform::text::TextField* field);
// Typing into the field that holds the keyboard: typed text and the input method's composition,
// Return (submits), Backspace, the left and right arrows, Home, End, Ctrl+V (pastes the
// clipboard's first line) and Esc (puts the last accepted text back and submits it); the
// controller's A is Return and B is Esc. Every key press is taken while a field holds the
// keyboard, and later its release (also once the box closed), but Tab, which submits the text and
// goes on to the menus (Shift+Tab too); and every touch: a press away from the typing box submits
// the text as Return does, and that touch goes no further (its moves and release neither). False
// for other events, and when no field holds the keyboard.
bool TypeIntoTextField(const platform::input::Event& event);

// A landscape orientation (3 or 4) becomes the game's, the status bar's and the application's
// pending one; the picture never turns (a desktop window is the landscape frame in both).
void SetGameOrientation(int32_t orientation);
void ReapplyGameOrientation();
// Orientation notification of the device.
void DidRotate(int32_t deviceOrientation);
int32_t DeviceOrientationToInterfaceOrientation(int32_t deviceOrientation, int32_t fallback);

void SetMotionUpdatesEnabled(bool on);
void StartMotionUpdates();
void StepDeviceMotion();
bool IsMotionManagerRunning();
