// The controls of a race as the tutorial and the pause menu name them: what each device's keys,
// buttons and on-screen controls do by control scheme, read back through the view's own SDL
// translation and the engine key map (every key or button named does the action, every key or
// button that does it is named), and their names in the sample text packs in all nine languages.
#include "menus/DriveControls.h"

#include "core/KeyState.h"
#include "menus/RaceHudPage.h"
#include "menus/TextManager.h"
#include "platform/input/InputSource.h"

#include "game/menus/SamplePacksFixture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace drive_controls_test {

namespace {

using platform::input::PadControl;

class DriveControls : public SamplePacksFixture {
protected:
    void SetUp() override {
        SamplePacksFixture::SetUp();
        ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    }
};

constexpr DriveAction kActions[] = {DriveAction::Accelerate, DriveAction::Brake, DriveAction::Steer,
                                    DriveAction::Nitro,      DriveAction::Camera, DriveAction::Pause};
constexpr DriveDevice kDevices[] = {DriveDevice::Keyboard, DriveDevice::Mouse, DriveDevice::Controller,
                                    DriveDevice::Touch};

TEST_F(DriveControls, EachDeviceNamesItsControlsByControlScheme) {
    struct Row {
        DriveAction action;
        DriveDevice device;
        int32_t type;
        const char* text;
    };
    const Row rows[] = {
        // The keyboard: held pedals (Up accelerates) unless the scheme is a wheel scheme.
        {DriveAction::Accelerate, DriveDevice::Keyboard, 3, "Up arrow"},
        {DriveAction::Accelerate, DriveDevice::Keyboard, 0, "Up arrow"},
        {DriveAction::Accelerate, DriveDevice::Keyboard, 2, "By itself"},
        {DriveAction::Brake, DriveDevice::Keyboard, 3, "Down arrow / Shift / Ctrl"},
        {DriveAction::Steer, DriveDevice::Keyboard, 3, "Left arrow / Right arrow"},
        {DriveAction::Nitro, DriveDevice::Keyboard, 3, "Space"},
        {DriveAction::Camera, DriveDevice::Keyboard, 3, "Page Down"},
        {DriveAction::Pause, DriveDevice::Keyboard, 3, "Page Up"},
        // A controller.
        {DriveAction::Accelerate, DriveDevice::Controller, 0, "A / Right trigger / D-pad up"},
        {DriveAction::Accelerate, DriveDevice::Controller, 6, "By itself"},
        {DriveAction::Brake, DriveDevice::Controller, 0, "B / Left trigger / D-pad down"},
        {DriveAction::Steer, DriveDevice::Controller, 0, "Left stick / D-pad left / D-pad right"},
        {DriveAction::Nitro, DriveDevice::Controller, 0, "X / Right shoulder button"},
        {DriveAction::Camera, DriveDevice::Controller, 0, "Y"},
        {DriveAction::Pause, DriveDevice::Controller, 0, "Start"},
        // The on-screen controls of the mouse and a touch screen, by scheme; without a motion
        // sensor the tilt schemes steer with the arrows.
        {DriveAction::Accelerate, DriveDevice::Touch, 0, "By itself"},
        {DriveAction::Accelerate, DriveDevice::Mouse, 1, "Accelerator pedal"},
        {DriveAction::Brake, DriveDevice::Mouse, 1, "Let go of the accelerator pedal"},
        {DriveAction::Brake, DriveDevice::Touch, 0, "Left side of the screen"},
        {DriveAction::Brake, DriveDevice::Touch, 3, "Brake pedal"},
        {DriveAction::Steer, DriveDevice::Touch, 0, "Left arrow / Right arrow"},
        {DriveAction::Steer, DriveDevice::Mouse, 2, "Steering wheel"},
        {DriveAction::Steer, DriveDevice::Mouse, 3, "Left side of the screen / Right side of the screen"},
        {DriveAction::Nitro, DriveDevice::Touch, 2, "Right side of the screen"},
        {DriveAction::Nitro, DriveDevice::Touch, 3, "Nitro button"},
        {DriveAction::Camera, DriveDevice::Mouse, 3, "Camera button"},
        {DriveAction::Pause, DriveDevice::Touch, 0, "Pause button"},
    };
    const TextLookup text = GameTextLookup();
    for (const Row& row : rows)
        EXPECT_EQ(ControlsText(row.action, row.device, row.type, text), row.text)
            << "action " << static_cast<int>(row.action) << ", device " << static_cast<int>(row.device) << ", type "
            << row.type;
    EXPECT_EQ(ControlRow(DriveAction::Accelerate, DriveDevice::Keyboard, 3, text), "Accelerate: Up arrow");
    ASSERT_EQ(texts->SetLanguageIndex(2), 0);
    EXPECT_EQ(ControlRow(DriveAction::Brake, DriveDevice::Keyboard, 3, text), "Freiner, puis reculer : Flèche bas / Maj / Ctrl");
    ASSERT_EQ(texts->SetLanguageIndex(6), 0);
    EXPECT_EQ(ControlRow(DriveAction::Accelerate, DriveDevice::Keyboard, 3, text), "アクセル：↑キー");
}

// The key state bits the race reads each action as (0: the pause key itself, engine key 33).
struct ActionBits {
    DriveAction action;
    uint32_t bits;
};
constexpr ActionBits kActionBits[] = {{DriveAction::Accelerate, GP_RaceHud::kKeyAccelerate},
                                      {DriveAction::Brake, GP_RaceHud::kKeyBrake},
                                      {DriveAction::Steer, GP_RaceHud::kKeyLeft | GP_RaceHud::kKeyRight},
                                      {DriveAction::Nitro, GP_RaceHud::kKeySpace},
                                      {DriveAction::Camera, GP_RaceHud::kKeyCamera},
                                      {DriveAction::Pause, 0}};

// The engine keys that a translated event holds down.
std::set<int> pressedKeys(const SDL_Event& ev) {
    platform::input::SDLEventTranslator translator(480, 320);
    std::deque<platform::input::Event> out;
    translator.translate(ev, out);
    std::set<int> keys;
    for (const platform::input::Event& e : out)
        if (e.kind == platform::input::EventKind::Key && e.pressed) keys.insert(e.keyCode);
    return keys;
}

// The engine keys an SDL key gives (its own and the keys it also holds).
std::set<int> engineKeysOf(SDL_Keycode sym) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = sym;
    return pressedKeys(ev);
}

uint32_t bitsOf(const std::set<int>& engineKeys) {
    uint32_t bits = 0;
    for (int code : engineKeys)
        for (const EngineKeyMapEntry& entry : kEngineKeyMap)
            if (static_cast<int>(entry.code) == code) bits |= entry.bit;
    return bits;
}

// Every key of the keyboard that does an action is named for it, and every key named does it, as
// the view translates the key and the application maps it to the key state.
TEST_F(DriveControls, TheKeysNamedAreTheKeysThatDoEachAction) {
    std::vector<SDL_Keycode> keyboard;
    for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k) keyboard.push_back(k);
    for (SDL_Keycode k = SDLK_0; k <= SDLK_9; ++k) keyboard.push_back(k);
    for (SDL_Keycode k : {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6, SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F12,
                          SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_SPACE, SDLK_TAB, SDLK_LSHIFT, SDLK_RSHIFT,
                          SDLK_LCTRL, SDLK_RCTRL, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_RETURN, SDLK_ESCAPE,
                          SDLK_BACKSPACE, SDLK_HOME, SDLK_END, SDLK_PLUS})
        keyboard.push_back(k);
    for (const ActionBits& a : kActionBits) {
        SCOPED_TRACE(static_cast<int>(a.action));
        std::set<int> named;
        for (const BoundControl& c : BoundControls(a.action, DriveDevice::Keyboard, 3)) {
            ASSERT_EQ(c.kind, BoundControl::Kind::Key);
            named.insert(c.code);
        }
        std::set<int> doing;
        for (SDL_Keycode sym : keyboard) {
            const std::set<int> keys = engineKeysOf(sym);
            if (keys.empty()) continue;
            const int own = platform::input::engineKeyCode(sym);
            const bool does = a.bits ? (bitsOf(keys) & a.bits) != 0 : keys.count(33) != 0;
            if (does) doing.insert(own);
        }
        EXPECT_EQ(named, doing);
    }
}

// The same for a controller's buttons and triggers.
TEST_F(DriveControls, TheButtonsNamedAreTheButtonsThatDoEachAction) {
    struct Input {
        PadControl control;
        SDL_Event event;
    };
    std::vector<Input> inputs;
    const struct {
        PadControl control;
        SDL_GameControllerButton button;
    } buttons[] = {{PadControl::A, SDL_CONTROLLER_BUTTON_A},
                   {PadControl::B, SDL_CONTROLLER_BUTTON_B},
                   {PadControl::X, SDL_CONTROLLER_BUTTON_X},
                   {PadControl::Y, SDL_CONTROLLER_BUTTON_Y},
                   {PadControl::Start, SDL_CONTROLLER_BUTTON_START},
                   {PadControl::DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
                   {PadControl::DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                   {PadControl::DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                   {PadControl::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                   {PadControl::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}};
    for (const auto& b : buttons) {
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERBUTTONDOWN;
        ev.cbutton.button = static_cast<Uint8>(b.button);
        inputs.push_back({b.control, ev});
    }
    for (const auto& [control, axis] : {std::pair{PadControl::LeftTrigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
                                        std::pair{PadControl::RightTrigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}}) {
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERAXISMOTION;
        ev.caxis.axis = static_cast<Uint8>(axis);
        ev.caxis.value = 32000;
        inputs.push_back({control, ev});
    }
    for (const ActionBits& a : kActionBits) {
        SCOPED_TRACE(static_cast<int>(a.action));
        std::set<int> named;
        bool stick = false;
        for (const BoundControl& c : BoundControls(a.action, DriveDevice::Controller, 0)) {
            if (c.kind == BoundControl::Kind::Stick) stick = true;
            else named.insert(c.code);
        }
        EXPECT_EQ(stick, a.action == DriveAction::Steer) << "the stick steers";
        std::set<int> doing;
        for (const Input& input : inputs) {
            const std::set<int> keys = pressedKeys(input.event);
            const bool does = a.bits ? (bitsOf(keys) & a.bits) != 0 : keys.count(33) != 0;
            if (does) doing.insert(static_cast<int>(input.control));
        }
        EXPECT_EQ(named, doing);
    }
}

// Every control of every action, device and scheme has a name in each language.
TEST_F(DriveControls, EveryNameExistsInEveryLanguage) {
    const TextLookup text = GameTextLookup();
    for (int32_t language = 1; language < textpacks::kFileCount; ++language) {
        SCOPED_TRACE(textpacks::kLanguageNames[language]);
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        for (DriveDevice device : kDevices)
            for (int32_t type = 0; type < 8; ++type)
                for (DriveAction action : kActions)
                    for (const BoundControl& c : BoundControls(action, device, type)) {
                        const std::string name = ControlName(c, text);
                        EXPECT_TRUE(!name.empty() && name != "ERR!!" && name.find('#') == std::string::npos)
                            << static_cast<int>(c.kind) << " " << c.code << ": " << name;
                    }
        for (DriveDevice device : kDevices)
            for (int32_t page = 0; page < 2; ++page) {
                const ControlPage p = TutorialControlPage(page, device, 3, text);
                EXPECT_FALSE(p.title.empty());
                EXPECT_EQ(std::count(p.body.begin(), p.body.end(), '\n'),
                          page == 0 && (device == DriveDevice::Mouse || device == DriveDevice::Touch) ? 3 : 2)
                    << "a row a line: " << p.body;
            }
    }
}

// The scheme named is the one the car takes once the device drives it (the player control's rule).
TEST(DriveDevice, TheControlTypeFollowsTheDeviceAsTheCarsControlDoes) {
    struct Row {
        int32_t type;
        DriveDevice device;
        InputKind drivingNow;
        int32_t shown;
    };
    const Row rows[] = {
        {3, DriveDevice::Keyboard, InputKind::Keyboard, 3}, // the device driving now
        {3, DriveDevice::Mouse, InputKind::Keyboard, 2},    // the keyboard's scheme follows to the mouse's
        {2, DriveDevice::Keyboard, InputKind::Touch, 3},
        {2, DriveDevice::Controller, InputKind::Touch, 0},
        {6, DriveDevice::Keyboard, InputKind::Touch, 6},    // a wheel scheme chosen in the options stays
        {1, DriveDevice::Keyboard, InputKind::Controller, 3}, // the keyboard cannot tilt
    };
    for (const Row& row : rows)
        EXPECT_EQ(ControlTypeOnDevice(row.type, row.device, row.drivingNow), row.shown)
            << row.type << " " << static_cast<int>(row.device);
}

TEST(DriveDevice, TheInputKindAndTheMouseChooseIt) {
    EXPECT_EQ(DriveDeviceOf(InputKind::Keyboard, true), DriveDevice::Keyboard);
    EXPECT_EQ(DriveDeviceOf(InputKind::Controller, true), DriveDevice::Controller);
    EXPECT_EQ(DriveDeviceOf(InputKind::Touch, true), DriveDevice::Mouse);
    EXPECT_EQ(DriveDeviceOf(InputKind::Touch, false), DriveDevice::Touch);
}

} // namespace

} // namespace drive_controls_test
