// What drives a race on each device and how the player is told so. The controls are read from the
// code that binds them: the engine key map (core/KeyState.h), the view's controller and modifier
// tables (platform/input), the race HUD page's on-screen buttons and the player control's scheme
// of the device (race/PlayerControl.h); their names, in the player's language, come from the
// Tutorials text pack. The tutorial's control pages and the pause menu's controls page show them.
#pragma once

#include "core/InputKind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class DriveAction : int32_t { Accelerate, Brake, Steer, Nitro, Camera, Pause };
constexpr int32_t kDriveActionCount = 6;

// The device the player drives with: the kind of input used last, a touch told apart by whether a
// mouse or a finger made it.
enum class DriveDevice : int32_t { Keyboard, Mouse, Controller, Touch };
DriveDevice DriveDeviceOf(InputKind kind, bool touchFromMouse);

// The race HUD's on-screen controls (characters of "hud.swf"): the steering wheel, the accelerator
// "btn_pedal", the brake pedal "btn_pedal_brake", the half-screen "btn_brake" and "btn_nitro", the
// second nitro button "btn_nitro2", the camera button "btn_info" and the pause button "btn_igm".
enum class ScreenControl : int32_t { Wheel, Pedal, BrakePedal, LeftSide, RightSide, NitroButton, CameraButton, PauseButton };

struct BoundControl {
    enum class Kind : int32_t {
        Key,       // code: an engine key code
        Pad,       // code: a platform::input::PadControl
        Stick,     // the controller's left stick (its tilt steers)
        Screen,    // code: a ScreenControl
        Automatic, // the car accelerates by itself
        Release,   // no brake: letting go of the accelerator slows the car
    };
    Kind kind = Kind::Key;
    int32_t code = 0;
    bool operator==(const BoundControl& o) const { return kind == o.kind && code == o.code; }
};

// The controls of an action on a device with the profile's control type (0 to 7).
std::vector<BoundControl> BoundControls(DriveAction action, DriveDevice device, int32_t controlType);
// The control type the player's car drives with once the device drives it (the player control
// follows the device), for a car of control type `type` driven by `drivingNow`.
int32_t ControlTypeOnDevice(int32_t type, DriveDevice device, InputKind drivingNow);

// Texts of the Tutorials pack (pack 11).
namespace drivetext {
constexpr uint32_t kPack = 11u << 16;
constexpr uint32_t kDrivingTitle = kPack | 200;
constexpr uint32_t kNitroTitle = kPack | 201;
constexpr uint32_t kClickIntro = kPack | 202;
constexpr uint32_t kTouchIntro = kPack | 203;
// "%s: %s": an action and its controls.
constexpr uint32_t kRow = kPack | 204;
constexpr uint32_t kSeparator = kPack | 205;
constexpr uint32_t kFirstAction = kPack | 210; // + DriveAction
constexpr uint32_t kFirstDevice = kPack | 220; // + DriveDevice
constexpr uint32_t kFirstKey = kPack | 230;    // the named keys, kKeyNames order
constexpr uint32_t kFirstPad = kPack | 250;    // + PadControl, then the stick
constexpr uint32_t kStick = kPack | 262;
constexpr uint32_t kFirstScreen = kPack | 270; // + ScreenControl
constexpr uint32_t kAutomatic = kPack | 278;
constexpr uint32_t kRelease = kPack | 279;
constexpr uint32_t kLast = kRelease;
} // namespace drivetext

using TextLookup = std::function<std::string(uint32_t id)>;

// A control's name: a named key's text, a letter, digit or function key as itself.
std::string ControlName(const BoundControl& control, const TextLookup& text);
// The names of an action's controls on the device, joined by the separator text.
std::string ControlsText(DriveAction action, DriveDevice device, int32_t controlType, const TextLookup& text);
// "Accelerate: Up arrow".
std::string ControlRow(DriveAction action, DriveDevice device, int32_t controlType, const TextLookup& text);

struct ControlPage {
    std::string title, body;
};
// The tutorial's two pages of the control scheme: 0 driving (accelerate, brake, steer), 1 nitro,
// camera and pause; on the mouse and a touch screen the first begins with how the on-screen
// controls are used.
ControlPage TutorialControlPage(int32_t page, DriveDevice device, int32_t controlType, const TextLookup& text);

// The game's text manager as a lookup ("" without one).
TextLookup GameTextLookup();
