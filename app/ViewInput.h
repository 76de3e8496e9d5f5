// The view's input: touches in pixels, keys into the engine device and the menus' focus, the
// mouse's hover, orientation of the game and the status bar, and tilt (no gyroscope on this
// platform).
#pragma once

#include "menus/MenuNavigator.h"

#include <cstdint>

namespace platform::input {
struct Event;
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

// Hands one event of the input source to the game. The keys that answer an open alert answer it
// in a scripted run (app::AnswerAlertByKey) and go no further; the down edges of the menu keys
// also go to the menus' focus (MenuKeyOfEvent), except while the player types into a text entry
// or the social portal is open.
void DispatchInputEvent(const platform::input::Event& event);
// The menus' key of a key event: the arrows and the d-pad move, Tab (with Shift back) steps,
// Return, Space and A press, Esc, Backspace and B go back. False for any other event.
bool MenuKeyOfEvent(const platform::input::Event& event, MenuKey& key);

void SetGameOrientation(int32_t orientation, zorvik::video::IVideoDriver* driver);
void ReapplyGameOrientation();
// Orientation notification of the device.
void DidRotate(int32_t deviceOrientation);
int32_t DeviceOrientationToInterfaceOrientation(int32_t deviceOrientation, int32_t fallback);

void SetMotionUpdatesEnabled(bool on);
void StartMotionUpdates();
void StepDeviceMotion();
bool IsMotionManagerRunning();
