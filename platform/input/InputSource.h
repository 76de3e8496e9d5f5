// Input for the game shell: touches, keys, tilt, orientation and window life
// cycle, from SDL2 or from a script (tests and headless runs).
// Mouse = one finger, and its moves with no button held a hover; SDL finger events keep their
// finger id; the engine's key codes are the ones the game's key map uses (37..40 arrows, 65..90
// letters...).
// Tilt comes from a gamepad's left stick or, without one, from the arrow keys.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

union SDL_Event;

namespace platform::input {

// Resize: the window's size changed (the player dragged it, or it went fullscreen): x and y the
// window's size, the drawable's to read from the context; pressed set when the size is asked for
// (an input script's resize line) rather than reported. ToggleFullscreen: F11 or Alt+Return.
enum class EventKind {
    Touch,
    Key,
    Accelerometer,
    Orientation,
    FocusLost,
    FocusGained,
    Quit,
    Text,
    Hover,
    Resize,
    ToggleFullscreen
};

// The game-controller button a key event comes from.
enum class PadButton { None, A, B, X, Y, Start, DpadUp, DpadDown, DpadLeft, DpadRight, RightShoulder };

struct Event {
    EventKind kind = EventKind::Quit;
    // Touch: 0 began, 1 moved, 2 ended (cancelled touches too); pixels; finger identity (never 0).
    // Hover: the mouse's pixels.
    int phase = 0;
    float x = 0.f, y = 0.f;
    std::uintptr_t touchId = 0;
    // Key: engine key code and modifiers.
    int keyCode = 0;
    bool pressed = false, shift = false, control = false;
    // Accelerometer: gravity units along the device axes.
    float ax = 0.f, ay = 0.f, az = 0.f;
    // Orientation: 3 or 4 (the two landscape orientations).
    int orientation = 0;
    // Text typed while text input is on; with `composing` the input method's text being composed
    // (replacing the previous one, empty when the composition ended), its cursor at compositionCursor.
    std::string text;
    bool composing = false;
    int compositionCursor = 0;
    // Made from a game controller (its buttons, triggers or stick), not the keyboard.
    bool fromController = false;
    // Key: the controller button that pressed or let go of the key (None for the keyboard, the
    // triggers and the stick).
    PadButton padButton = PadButton::None;
    // A touch made by the mouse (one finger), not by a touch screen.
    bool fromMouse = false;
    // Key: an engine key another key also holds (keyAliases: the brake under Shift and Control), not
    // a key of its own.
    bool fromModifier = false;
};

class IInputSource {
public:
    virtual ~IInputSource() = default;
    // Takes the next event; false when none is waiting.
    virtual bool poll(Event& out) = 0;
    virtual void setTextInput(bool on) { (void)on; }
    // The window's new size in pixels (touch positions given across the window scale to it).
    virtual void setWindowSize(int width, int height) {
        (void)width;
        (void)height;
    }
};

// Events pushed by code, delivered in order.
class ScriptedInputSource final : public IInputSource {
public:
    void push(const Event& e) { m_events.push_back(e); }
    void pushTouch(int phase, float x, float y, std::uintptr_t id = 1);
    void pushKey(int keyCode, bool pressed, bool shift = false, bool control = false);
    void pushTilt(float x, float y, float z);
    bool poll(Event& out) override;
    std::size_t pending() const { return m_events.size(); }

private:
    std::deque<Event> m_events;
};

// The engine key code for an SDL key code; 0 when the key has none.
int engineKeyCode(int sdlKeycode);

// A tilt given on the screen's axes (keys, gamepad) as the accelerometer reads it with the device
// held in the interface orientation: turned round (4), the device's x and y point the other way,
// so the same key steers the same way in both landscapes.
void screenTiltToDevice(int orientation, float& x, float& y);

// Tilt while arrow keys are held: left/right turn the device about its long
// axis, as the phone held in landscape would be.
struct KeyTilt {
    bool left = false, right = false;
    float current = 0.f;
    // Moves the reading towards the target; returns the accelerometer x.
    float step(float dtSeconds);
};

// Engine key codes of the driving controls: the arrows (37 left, 38 up: accelerate, 39 right,
// 40 down: brake), space for nitro, Page Up (33) pauses and resumes the race, Page Down (34)
// changes the camera. Shift and Control brake as the down arrow does.
namespace drivekeys {
constexpr int kLeft = 37, kAccelerate = 38, kRight = 39, kBrake = 40, kNitro = 32, kPause = 33, kCamera = 34;
} // namespace drivekeys

// The game-controller inputs that stand for engine keys, as the translator binds them: each button
// (and each trigger, held past its threshold) holds its key. The left stick is no key: it tilts,
// and so steers as the left and right arrows do.
enum class PadControl { A, B, X, Y, Start, DpadUp, DpadDown, DpadLeft, DpadRight, RightShoulder, LeftTrigger, RightTrigger };
struct PadBinding {
    PadControl control;
    int engineKey;
};
// In the order the controls are named to the player.
const std::vector<PadBinding>& padBindings();
// Keys that also hold another engine key while they are down (Shift and Control hold the brake).
struct KeyAlias {
    int key;
    int alsoHolds;
};
const std::vector<KeyAlias>& keyAliases();

// Turns SDL events into the game's events, with no SDL subsystem needed (tests feed it made-up
// events). Keys go through engineKeyCode; Shift and Control also hold the brake. A game
// controller, through SDL's game-controller mapping: A or the right trigger accelerates, B or the
// left trigger brakes, X or the right shoulder is nitro, Y changes the camera, Start pauses, the
// d-pad is the arrows. One engine key held by several sources goes down with the first and up
// with the last. Tilt comes from the left and right arrows (and d-pad), or from the left stick
// when it is off centre. F10 toggles the two landscape orientations; F11 and Alt+Return toggle
// fullscreen; a change of the window's size is a Resize event.
class SDLEventTranslator {
public:
    SDLEventTranslator(int windowWidth, int windowHeight) : m_width(windowWidth), m_height(windowHeight) {}
    void setWindowSize(int width, int height) {
        m_width = width;
        m_height = height;
    }
    // Appends the events of one SDL event (none for most).
    void translate(const SDL_Event& ev, std::deque<Event>& out);
    // The accelerometer reading dt seconds after the previous one.
    Event tiltSample(float dtSeconds);
    // The game controller went away: everything it held is let go.
    void releaseController(std::deque<Event>& out);
    int orientation() const { return m_orientation; }

    // A stick or trigger this far from rest counts (of 1).
    static constexpr float kStickDeadZone = 0.1f;
    static constexpr float kTriggerPress = 0.3f;
    // Full stick deflection tilts this far (gravity units).
    static constexpr float kStickTilt = 0.45f;

private:
    // source held or let go for an engine key; an event when the key's first source arrives or
    // its last one leaves.
    void hold(int code, int source, bool down, bool shift, bool control, std::deque<Event>& out,
              PadButton button = PadButton::None);
    bool held(int code) const;

    int m_width, m_height;
    bool m_mouseDown = false;
    // The window is minimised: the game is in the background until it is restored.
    bool m_minimized = false;
    int m_orientation = 3;
    KeyTilt m_tilt;
    float m_stickX = 0.f, m_stickY = 0.f;
    bool m_triggerDown[2] = {false, false};
    // (engine key, source) pairs held.
    std::vector<std::pair<int, int>> m_held;
};

// SDL2 events of the window (requires SDL's video subsystem to be up).
std::unique_ptr<IInputSource> createSDLInputSource(int windowWidth, int windowHeight);

// Window and mouse events of the window (the external display's) are dropped, so its focus and
// pointer do not reach the game.
void ignoreWindowEvents(uint32_t windowId, bool ignore);
bool windowEventsIgnored(uint32_t windowId);

} // namespace platform::input
