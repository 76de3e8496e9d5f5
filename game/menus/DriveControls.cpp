#include "menus/DriveControls.h"

#include "core/KeyState.h"
#include "core/LaunchedRace.h"
#include "menus/RaceHudPage.h"
#include "menus/TextManager.h"
#include "race/PlayerControl.h"

#include "platform/input/InputSource.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

using platform::input::PadControl;

// The engine keys that have a name of their own, in the order of their texts.
constexpr int32_t kKeyNames[] = {38, 40, 37, 39, 32, 33, 34, 16, 17, 13, 27, 9, 8};

// The key state bit of an action (device 0), as the race reads it: the car's pedals and steering
// (the player control), the HUD page's Space (nitro) and Page Down (camera). Pause is an engine key.
uint32_t actionBit(DriveAction action) {
    switch (action) {
    case DriveAction::Accelerate: return GP_RaceHud::kKeyAccelerate;
    case DriveAction::Brake: return GP_RaceHud::kKeyBrake;
    case DriveAction::Nitro: return GP_RaceHud::kKeySpace;
    case DriveAction::Camera: return GP_RaceHud::kKeyCamera;
    default: return 0;
    }
}

// The key state bit an engine key sets, 0 for none.
uint32_t bitOfEngineKey(int32_t code) {
    for (const EngineKeyMapEntry& entry : kEngineKeyMap)
        if (static_cast<int32_t>(entry.code) == code) return entry.bit;
    return 0;
}

bool engineKeyActs(int32_t code, uint32_t bit) { return bit != 0 && (bitOfEngineKey(code) & bit) != 0; }

void append(std::vector<BoundControl>& out, BoundControl c) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}

// The keyboard's keys of a key state bit: the keys the map gives the bit, then the keys that
// hold one of those as well (Shift and Control the brake).
void keysOfBit(uint32_t bit, std::vector<BoundControl>& out) {
    for (const EngineKeyMapEntry& entry : kEngineKeyMap)
        if (entry.bit & bit) append(out, {BoundControl::Kind::Key, static_cast<int32_t>(entry.code)});
    for (const platform::input::KeyAlias& alias : platform::input::keyAliases())
        if (engineKeyActs(alias.alsoHolds, bit)) append(out, {BoundControl::Kind::Key, alias.key});
}

void padsOfEngineKey(int32_t code, uint32_t bit, std::vector<BoundControl>& out) {
    for (const platform::input::PadBinding& b : platform::input::padBindings())
        if (bit ? engineKeyActs(b.engineKey, bit) : b.engineKey == code)
            append(out, {BoundControl::Kind::Pad, static_cast<int32_t>(b.control)});
}

InputKind inputKindOf(DriveDevice device) {
    switch (device) {
    case DriveDevice::Keyboard: return InputKind::Keyboard;
    case DriveDevice::Controller: return InputKind::Controller;
    default: return InputKind::Touch;
    }
}

BoundControl screen(ScreenControl c) { return {BoundControl::Kind::Screen, static_cast<int32_t>(c)}; }

// The on-screen controls of the HUD page (GP_RaceHud::OnFlashMouseEvent): the two-button scheme
// steers with the half-screen buttons and brakes and fires the nitro with the pedal and the
// second nitro button; the others brake and fire with the half-screen buttons.
void screenControls(DriveAction action, int32_t type, int32_t steerMethod, int32_t pedalMode,
                    std::vector<BoundControl>& out) {
    const bool twoButton = type == GP_RaceHud::kTwoButtonScheme;
    switch (action) {
    case DriveAction::Accelerate:
        if (pedalMode == 2) out.push_back({BoundControl::Kind::Automatic, 0});
        else out.push_back(screen(ScreenControl::Pedal));
        break;
    case DriveAction::Brake:
        if (pedalMode == 0) out.push_back({BoundControl::Kind::Release, 0});
        else out.push_back(screen(twoButton ? ScreenControl::BrakePedal : ScreenControl::LeftSide));
        break;
    case DriveAction::Steer:
        if (steerMethod == 2) {
            out.push_back(screen(ScreenControl::Wheel));
        } else if (steerMethod == 0) {
            out.push_back(screen(ScreenControl::LeftSide));
            out.push_back(screen(ScreenControl::RightSide));
        } else {
            // Tilt: no motion sensor here, the arrows tilt (platform/input's key tilt).
            keysOfBit(GP_RaceHud::kKeyLeft, out);
            keysOfBit(GP_RaceHud::kKeyRight, out);
        }
        break;
    case DriveAction::Nitro: out.push_back(screen(twoButton ? ScreenControl::NitroButton : ScreenControl::RightSide)); break;
    case DriveAction::Camera: out.push_back(screen(ScreenControl::CameraButton)); break;
    case DriveAction::Pause: out.push_back(screen(ScreenControl::PauseButton)); break;
    }
}

} // namespace

DriveDevice DriveDeviceOf(InputKind kind, bool touchFromMouse) {
    switch (kind) {
    case InputKind::Keyboard: return DriveDevice::Keyboard;
    case InputKind::Controller: return DriveDevice::Controller;
    case InputKind::Touch: return touchFromMouse ? DriveDevice::Mouse : DriveDevice::Touch;
    }
    return DriveDevice::Keyboard;
}

int32_t ControlTypeOnDevice(int32_t type, DriveDevice device, InputKind drivingNow) {
    return PlayerControl::FollowedControlType(drivingNow, inputKindOf(device), type);
}

std::vector<BoundControl> BoundControls(DriveAction action, DriveDevice device, int32_t controlType) {
    int32_t steerMethod = 0, pedalMode = 0;
    PlayerControl::DeviceScheme(inputKindOf(device), controlType, steerMethod, pedalMode);
    std::vector<BoundControl> out;
    if (device == DriveDevice::Mouse || device == DriveDevice::Touch) {
        screenControls(action, controlType, steerMethod, pedalMode, out);
        return out;
    }
    const bool keyboard = device == DriveDevice::Keyboard;
    switch (action) {
    case DriveAction::Accelerate:
        if (pedalMode == 2) {
            out.push_back({BoundControl::Kind::Automatic, 0});
            return out;
        }
        break;
    case DriveAction::Steer:
        if (keyboard) {
            keysOfBit(GP_RaceHud::kKeyLeft, out);
            keysOfBit(GP_RaceHud::kKeyRight, out);
        } else {
            // The stick tilts; the d-pad holds the arrows, which tilt as well.
            out.push_back({BoundControl::Kind::Stick, 0});
            padsOfEngineKey(0, GP_RaceHud::kKeyLeft, out);
            padsOfEngineKey(0, GP_RaceHud::kKeyRight, out);
        }
        return out;
    case DriveAction::Pause:
        if (keyboard) out.push_back({BoundControl::Kind::Key, kPauseRaceKey});
        else padsOfEngineKey(kPauseRaceKey, 0, out);
        return out;
    default: break;
    }
    if (keyboard) keysOfBit(actionBit(action), out);
    else padsOfEngineKey(0, actionBit(action), out);
    return out;
}

std::string ControlName(const BoundControl& control, const TextLookup& text) {
    switch (control.kind) {
    case BoundControl::Kind::Key: {
        for (size_t i = 0; i < std::size(kKeyNames); ++i)
            if (kKeyNames[i] == control.code) return text(drivetext::kFirstKey + static_cast<uint32_t>(i));
        const int32_t c = control.code;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, static_cast<char>(c));
        char name[16];
        if (c >= 112 && c <= 123) std::snprintf(name, sizeof name, "F%d", c - 111);
        else if (c == 187) std::snprintf(name, sizeof name, "+");
        else std::snprintf(name, sizeof name, "#%d", c);
        return name;
    }
    case BoundControl::Kind::Pad: return text(drivetext::kFirstPad + static_cast<uint32_t>(control.code));
    case BoundControl::Kind::Stick: return text(drivetext::kStick);
    case BoundControl::Kind::Screen: return text(drivetext::kFirstScreen + static_cast<uint32_t>(control.code));
    case BoundControl::Kind::Automatic: return text(drivetext::kAutomatic);
    case BoundControl::Kind::Release: return text(drivetext::kRelease);
    }
    return "";
}

std::string ControlsText(DriveAction action, DriveDevice device, int32_t controlType, const TextLookup& text) {
    std::string out;
    const std::string separator = text(drivetext::kSeparator);
    for (const BoundControl& c : BoundControls(action, device, controlType)) {
        if (!out.empty()) out += separator;
        out += ControlName(c, text);
    }
    return out;
}

std::string ControlRow(DriveAction action, DriveDevice device, int32_t controlType, const TextLookup& text) {
    // The row's format has two "%s": the action, then its controls; the format is never given to
    // printf, so a text holding any other "%" stays as it is.
    std::string row = text(drivetext::kRow);
    const std::string parts[2] = {text(drivetext::kFirstAction + static_cast<uint32_t>(action)),
                                  ControlsText(action, device, controlType, text)};
    size_t from = 0;
    for (const std::string& part : parts) {
        const size_t at = row.find("%s", from);
        if (at == std::string::npos) {
            row += part;
            from = row.size();
            continue;
        }
        row.replace(at, 2, part);
        from = at + part.size();
    }
    return row;
}

ControlPage TutorialControlPage(int32_t page, DriveDevice device, int32_t controlType, const TextLookup& text) {
    static constexpr DriveAction kPages[2][3] = {
        {DriveAction::Accelerate, DriveAction::Brake, DriveAction::Steer},
        {DriveAction::Nitro, DriveAction::Camera, DriveAction::Pause},
    };
    const int32_t p = page == 1 ? 1 : 0;
    ControlPage out;
    out.title = text(p == 0 ? drivetext::kDrivingTitle : drivetext::kNitroTitle);
    if (p == 0 && device == DriveDevice::Mouse) out.body = text(drivetext::kClickIntro);
    if (p == 0 && device == DriveDevice::Touch) out.body = text(drivetext::kTouchIntro);
    for (DriveAction action : kPages[p]) {
        if (!out.body.empty()) out.body += "\n";
        out.body += ControlRow(action, device, controlType, text);
    }
    return out;
}

TextLookup GameTextLookup() {
    return [](uint32_t id) {
        TextManager* texts = TextManager::GetInstance();
        const char* s = texts ? texts->GetText(static_cast<int32_t>(id)) : nullptr;
        return std::string(s ? s : "");
    };
}
