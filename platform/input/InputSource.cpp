// Implements: scripted input, SDL2 keyboard/mouse/finger/game-controller translation,
// window focus and quit, orientation toggling with F10.
// Does not implement: multi-window, IME composition.
#include "platform/input/InputSource.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace platform::input {

namespace {

// Everything not passed in keeps Event's defaults, so fromMouse is false here; the mouse cases of
// translate set it on out.back() after pushing.
Event touchEvent(int phase, float x, float y, std::uintptr_t id) {
    Event e;
    e.kind = EventKind::Touch;
    e.phase = phase;
    e.x = x;
    e.y = y;
    e.touchId = id;
    return e;
}

Event keyEvent(int keyCode, bool pressed, bool shift, bool control) {
    Event e;
    e.kind = EventKind::Key;
    e.keyCode = keyCode;
    e.pressed = pressed;
    e.shift = shift;
    e.control = control;
    return e;
}

} // namespace

void ScriptedInputSource::pushTouch(int phase, float x, float y, std::uintptr_t id) {
    m_events.push_back(touchEvent(phase, x, y, id));
}

void ScriptedInputSource::pushKey(int keyCode, bool pressed, bool shift, bool control) {
    m_events.push_back(keyEvent(keyCode, pressed, shift, control));
}

void ScriptedInputSource::pushTilt(float x, float y, float z) {
    Event e;
    e.kind = EventKind::Accelerometer;
    e.ax = x;
    e.ay = y;
    e.az = z;
    m_events.push_back(e);
}

// On an empty queue out is left as it was, so it may be read only after a true return.
bool ScriptedInputSource::poll(Event& out) {
    if (m_events.empty()) return false;
    out = m_events.front();
    m_events.pop_front();
    return true;
}

// The three ranges rely on SDL numbering a..z, 0..9 and F1..F12 without gaps: SDLK_c gives 65 + 2
// = 67 and SDLK_F5 gives 112 + 4 = 116. The 0 of the default case is what makes translate drop a
// key.
int engineKeyCode(int k) {
    if (k >= SDLK_a && k <= SDLK_z) return 65 + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return 48 + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return 112 + (k - SDLK_F1);
    switch (k) {
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_SPACE: return 32;
    case SDLK_TAB: return 9;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_PAGEUP: return 33;
    case SDLK_RETURN: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_HOME: return 36;
    case SDLK_END: return 35;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return 187;
    default: return 0;
    }
}

// The reading slides at 3 units a second instead of jumping: from 0 with right held and dt 0.1 it
// goes to 0.3, then 0.6. The min and max stop it exactly on the target, and both keys together
// cancel to a target of 0.
float KeyTilt::step(float dt) {
    const float target = (right ? 0.6f : 0.f) - (left ? 0.6f : 0.f);
    // A negative dt counts as 0, which would otherwise move the reading away from its target.
    const float rate = 3.0f * std::max(dt, 0.f);
    if (current < target) current = std::min(target, current + rate);
    else if (current > target) current = std::max(target, current - rate);
    return current;
}

// Changes x and y in place, and only for orientation 4: (0.3, -0.2) becomes (-0.3, 0.2).
void screenTiltToDevice(int orientation, float& x, float& y) {
    if (orientation != 4) return;
    x = -x;
    y = -y;
}

namespace {

// Sources of held engine keys besides the key of the code itself (its SDL key code).
constexpr int kPadButtonSource = 0x10000000;
// Bits 28 to 30 of a source tell its kind, read back with the mask 0x70000000; the bits below
// carry the button, axis or key code. A plain keyboard source is the SDL key code itself, whose
// kind bits are 0 or 0x40000000, so it can't match one of these three.
constexpr int kPadTriggerSource = 0x20000000;
constexpr int kAliasSource = 0x30000000;

// The control of an SDL controller button; false for a button that binds nothing.
bool padControlOfButton(int button, PadControl& control) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: control = PadControl::A; return true;
    case SDL_CONTROLLER_BUTTON_B: control = PadControl::B; return true;
    case SDL_CONTROLLER_BUTTON_X: control = PadControl::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: control = PadControl::Y; return true;
    case SDL_CONTROLLER_BUTTON_START: control = PadControl::Start; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: control = PadControl::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: control = PadControl::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: control = PadControl::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: control = PadControl::DpadRight; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: control = PadControl::RightShoulder; return true;
    default: return false;
    }
}

// The engine key a control holds; 0 for none.
int padControlKey(PadControl control) {
    // Several controls may share a key, but each control has one row in the table, so the first
    // match is the only one.
    for (const PadBinding& b : padBindings())
        if (b.control == control) return b.engineKey;
    return 0;
}

// The engine key a game-controller button stands for; 0 for none.
int padButtonKey(int button) {
    // control has no value until padControlOfButton returns true, so it must not be read before
    // that check.
    PadControl control;
    return padControlOfButton(button, control) ? padControlKey(control) : 0;
}

PadButton padButtonName(int button) {
    PadControl control;
    if (!padControlOfButton(button, control)) return PadButton::None;
    switch (control) {
    case PadControl::A: return PadButton::A;
    case PadControl::B: return PadButton::B;
    case PadControl::X: return PadButton::X;
    case PadControl::Y: return PadButton::Y;
    case PadControl::Start: return PadButton::Start;
    case PadControl::DpadUp: return PadButton::DpadUp;
    case PadControl::DpadDown: return PadButton::DpadDown;
    case PadControl::DpadLeft: return PadButton::DpadLeft;
    case PadControl::DpadRight: return PadButton::DpadRight;
    case PadControl::RightShoulder: return PadButton::RightShoulder;
    default: return PadButton::None;
    }
}

// SDL's axes run from -32768 to 32767, so the lowest raw value divides to slightly less than -1
// and needs the clamp.
float axisValue(int raw) { return std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f); }

} // namespace

const std::vector<PadBinding>& padBindings() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A, the right trigger and d-pad up share one engine key; hold sorts out their
    // overlaps.
    static const std::vector<PadBinding> bindings = {
        {PadControl::A, drivekeys::kAccelerate},         {PadControl::RightTrigger, drivekeys::kAccelerate},
        {PadControl::DpadUp, drivekeys::kAccelerate},    {PadControl::B, drivekeys::kBrake},
        {PadControl::LeftTrigger, drivekeys::kBrake},    {PadControl::DpadDown, drivekeys::kBrake},
        {PadControl::DpadLeft, drivekeys::kLeft},        {PadControl::DpadRight, drivekeys::kRight},
        {PadControl::X, drivekeys::kNitro},              {PadControl::RightShoulder, drivekeys::kNitro},
        {PadControl::Y, drivekeys::kCamera},             {PadControl::Start, drivekeys::kPause},
    };
    return bindings;
}

// An alias adds to the key's own code and doesn't replace it: pressing Shift gives an event for 16
// and then one for 40, if neither was held.
const std::vector<KeyAlias>& keyAliases() {
    // Shift and Control, either side (engine keys 16 and 17).
    static const std::vector<KeyAlias> aliases = {{16, drivekeys::kBrake}, {17, drivekeys::kBrake}};
    return aliases;
}

bool SDLEventTranslator::held(int code) const {
    return std::any_of(m_held.begin(), m_held.end(), [code](const auto& h) { return h.first == code; });
}

// m_held is a set of (code, source) pairs, and events come only when a code gains its first pair
// or loses its last. With the Up key and pad button A both on 38: Up down sends a press, A down
// sends nothing, Up released sends nothing, A released sends the release.
void SDLEventTranslator::hold(int code, int source, bool down, bool shift, bool control, std::deque<Event>& out,
                              PadButton button) {
    const auto it = std::find(m_held.begin(), m_held.end(), std::make_pair(code, source));
    // Drops a press already recorded and a release whose press was never recorded. It also
    // guarantees that it points at a real pair when the erase below runs.
    if (down == (it != m_held.end())) return;
    // Has to be read before m_held changes, since the check after the change compares against it.
    const bool wasHeld = held(code);
    if (down) m_held.emplace_back(code, source);
    else m_held.erase(it);
    if (held(code) == wasHeld) return;
    out.push_back(keyEvent(code, down, shift, control));
    out.back().fromController = (source & 0x70000000) == kPadButtonSource || (source & 0x70000000) == kPadTriggerSource;
    out.back().fromModifier = (source & 0x70000000) == kAliasSource;
    out.back().padButton = button;
    // Taken from the held state and not from this event, so the left arrow and d-pad left can
    // overlap without the tilt stopping early. Updating here is enough, because held changes for a
    // code only when this point is reached.
    m_tilt.left = held(drivekeys::kLeft);
    m_tilt.right = held(drivekeys::kRight);
}


namespace {
// One list for the whole process, shared by every translator and created on first use.
std::vector<uint32_t>& ignoredWindows() {
    static std::vector<uint32_t> ids;
    return ids;
}
} // namespace

void ignoreWindowEvents(uint32_t windowId, bool ignore) {
    std::vector<uint32_t>& ids = ignoredWindows();
    // Removing the id first keeps it in the list at most once, so ignoring a window twice is
    // undone by a single call with false.
    ids.erase(std::remove(ids.begin(), ids.end(), windowId), ids.end());
    if (ignore) ids.push_back(windowId);
}

bool windowEventsIgnored(uint32_t windowId) {
    const std::vector<uint32_t>& ids = ignoredWindows();
    return std::find(ids.begin(), ids.end(), windowId) != ids.end();
}

void SDLEventTranslator::translate(const SDL_Event& ev, std::deque<Event>& out) {
    static constexpr std::uintptr_t kMouseFinger = 1;
    // SDL_Event is a union, so the type is tested before the window id is read from the matching
    // member. Key, text and finger events pass whatever their window.
    if ((ev.type == SDL_WINDOWEVENT && windowEventsIgnored(ev.window.windowID)) ||
        (ev.type == SDL_MOUSEMOTION && windowEventsIgnored(ev.motion.windowID)) ||
        ((ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) && windowEventsIgnored(ev.button.windowID)))
        return;
    switch (ev.type) {
    case SDL_QUIT: {
        Event e;
        e.kind = EventKind::Quit;
        out.push_back(e);
        break;
    }
    case SDL_WINDOWEVENT:
        // On a desktop a window that only lost the keyboard focus stays in the foreground: it keeps
        // running and drawing beside the other windows. Minimising it is going to the background.
        if ((ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_HIDDEN) && !m_minimized) {
            // The flag pairs the two focus events: a window that is minimised and then hidden
            // sends one FocusLost, and an EXPOSED from an ordinary repaint sends no FocusGained.
            m_minimized = true;
            Event e;
            e.kind = EventKind::FocusLost;
            out.push_back(e);
        } else if ((ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                    ev.window.event == SDL_WINDOWEVENT_EXPOSED) &&
                   m_minimized) {
            m_minimized = false;
            Event e;
            e.kind = EventKind::FocusGained;
            out.push_back(e);
        } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // This only reports the size. m_width and m_height, which scale finger positions,
            // change through setWindowSize alone.
            Event e;
            e.kind = EventKind::Resize;
            e.x = static_cast<float>(ev.window.data1);
            e.y = static_cast<float>(ev.window.data2);
            out.push_back(e);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a touch as a mouse event marked SDL_TOUCH_MOUSEID. The same touch
        // comes as a finger event, so taking both would count it twice.
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
            m_mouseDown = true;
            out.push_back(touchEvent(0, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), kMouseFinger));
            out.back().fromMouse = true;
        }
        break;
    case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        if (m_mouseDown) {
            out.push_back(touchEvent(1, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y), kMouseFinger));
            out.back().fromMouse = true;
        } else {
            Event e;
            e.kind = EventKind::Hover;
            e.x = static_cast<float>(ev.motion.x);
            e.y = static_cast<float>(ev.motion.y);
            out.push_back(e);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        // Requiring m_mouseDown means an ended touch is sent only after a began one; a release
        // whose press was not seen here is dropped.
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
            m_mouseDown = false;
            out.push_back(touchEvent(2, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), kMouseFinger));
            out.back().fromMouse = true;
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const int phase = ev.type == SDL_FINGERDOWN ? 0 : ev.type == SDL_FINGERMOTION ? 1 : 2;
        // Finger ids start at 0 on some drivers; identities must not be null.
        out.push_back(touchEvent(phase, ev.tfinger.x * static_cast<float>(m_width),
                                 ev.tfinger.y * static_cast<float>(m_height),
                                 static_cast<std::uintptr_t>(ev.tfinger.fingerId) + 0x100));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = ev.type == SDL_KEYDOWN;
        // Auto-repeat is dropped before the shortcuts are looked at, so keeping F11 or F10 down
        // toggles once.
        if (ev.key.repeat) break;
        const int sym = ev.key.keysym.sym;
        // The break keeps the press from reaching hold, so Alt+Return doesn't also press engine
        // key 13. The later key-up does reach hold, finds no such pair and sends nothing.
        if (down && (sym == SDLK_F11 || (sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT)))) {
            Event e;
            e.kind = EventKind::ToggleFullscreen;
            out.push_back(e);
            break;
        }
        if (down && sym == SDLK_F10) {
            // tiltSample reads m_orientation too, so the next tilt sample is already turned to
            // match.
            m_orientation = m_orientation == 3 ? 4 : 3;
            Event e;
            e.kind = EventKind::Orientation;
            e.orientation = m_orientation;
            out.push_back(e);
            break;
        }
        const int code = engineKeyCode(sym);
        if (!code) break;
        const bool shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
        const bool control = (ev.key.keysym.mod & KMOD_CTRL) != 0;
        // The SDL code is the source, so left and right Shift are two sources of key 16, and it
        // stays down until both are up.
        hold(code, sym, down, shift, control, out);
        // The modifiers' SDL codes carry bit 30 (SDLK_SCANCODE_MASK): kept out of the source's kind.
        for (const KeyAlias& alias : keyAliases())
            if (alias.key == code)
                hold(alias.alsoHolds, kAliasSource | (sym & 0x0FFFFFFF), down, shift, control, out);
        break;
    }
    case SDL_TEXTINPUT: {
        Event e;
        e.kind = EventKind::Text;
        e.text = ev.text.text;
        out.push_back(e);
        break;
    }
    case SDL_TEXTEDITING: {
        Event e;
        e.kind = EventKind::Text;
        e.text = ev.edit.text;
        e.composing = true;
        e.compositionCursor = ev.edit.start;
        out.push_back(e);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // A button with no binding gives 0 and is skipped. The button number goes into the source,
        // so A and d-pad up hold the same key independently.
        if (const int code = padButtonKey(ev.cbutton.button))
            hold(code, kPadButtonSource | ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN, false, false, out,
                 padButtonName(ev.cbutton.button));
        break;
    case SDL_CONTROLLERAXISMOTION: {
        const float v = axisValue(ev.caxis.value);
        switch (ev.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: m_stickX = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: m_stickY = v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            // Doubles as the index into m_triggerDown: 0 is the left trigger, 1 the right.
            const bool right = ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
            // A little travel back keeps a trigger held at the threshold from flickering.
            const bool down = m_triggerDown[right] ? v > kTriggerPress * 0.5f : v > kTriggerPress;
            m_triggerDown[right] = down;
            // Runs for every movement of the trigger; hold returns early while down stays the
            // same.
            hold(padControlKey(right ? PadControl::RightTrigger : PadControl::LeftTrigger),
                 kPadTriggerSource | ev.caxis.axis, down, false, false, out);
            break;
        }
        default: break;
        }
        break;
    }
    default:
        break;
    }
}

void SDLEventTranslator::releaseController(std::deque<Event>& out) {
    // Without this the last stick position would go on tilting every later sample, as nothing else
    // resets it.
    m_stickX = m_stickY = 0.f;
    m_triggerDown[0] = m_triggerDown[1] = false;
    // A copy, because hold erases from m_held while the loop runs. Keyboard and alias sources are
    // passed over, so a key also held on the keyboard stays down and sends no release.
    const std::vector<std::pair<int, int>> heldNow = m_held;
    for (const auto& [code, source] : heldNow)
        if ((source & 0x70000000) == kPadButtonSource || (source & 0x70000000) == kPadTriggerSource)
            hold(code, source, false, false, false, out);
}

Event SDLEventTranslator::tiltSample(float dt) {
    // Stepped even when the stick takes over below, so the arrow tilt keeps following its keys
    // meanwhile.
    float x = m_tilt.step(dt);
    float y = 0.f;
    // Each axis is judged by itself, and past the dead zone the stick replaces the arrow tilt
    // instead of adding to it: half deflection gives 0.5 * 0.45 = 0.225.
    if (std::fabs(m_stickX) > kStickDeadZone) x = m_stickX * kStickTilt;
    if (std::fabs(m_stickY) > kStickDeadZone) y = m_stickY * kStickTilt;
    const bool stick = std::fabs(m_stickX) > kStickDeadZone || std::fabs(m_stickY) > kStickDeadZone;
    screenTiltToDevice(m_orientation, x, y);
    Event out;
    out.kind = EventKind::Accelerometer;
    out.fromController = stick;
    out.ax = x;
    out.ay = y;
    // Completes a gravity vector of length 1: x = 0.6 and y = 0 give z = -0.8. The max keeps the
    // square root from ever getting a negative number.
    out.az = -std::sqrt(std::max(0.f, 1.f - x * x - y * y));
    return out;
}

namespace {

// Serves three sources in a fixed order: events already translated, then SDL's queue, then a timed
// tilt sample. Tilt is therefore given only when no input is waiting.
class SDLInputSource final : public IInputSource {
public:
    SDLInputSource(int w, int h) : m_translator(w, h) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        // Opens the first device SDL knows as a game controller and leaves the others closed;
        // m_pad owns it until removal or destruction.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i) && !m_pad) m_pad = SDL_GameControllerOpen(i);
        // Starts the clock here, so the first tilt step doesn't span the whole time since SDL
        // started.
        m_lastTicks = SDL_GetTicks();
    }
    ~SDLInputSource() override {
        // The controller has to be closed while its subsystem is still up.
        if (m_pad) SDL_GameControllerClose(m_pad);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void setTextInput(bool on) override {
        if (on) SDL_StartTextInput();
        else SDL_StopTextInput();
    }

    void setWindowSize(int width, int height) override { m_translator.setWindowSize(width, height); }

    bool poll(Event& out) override {
        SDL_Event ev;
        // SDL_PeepEvents doesn't gather new events by itself, so without this call the queue would
        // not be refilled here.
        if (m_pending.empty()) SDL_PumpEvents();
        // Goes on past SDL events that translate to nothing. One that gives several, such as Shift
        // with its brake, leaves the rest in m_pending for the next calls.
        while (m_pending.empty() && nextInputEvent(ev)) {
            // cdevice.which is a device index when a controller is added but an instance id when
            // one is removed, hence the open by index here and the comparison by instance id
            // below.
            if (ev.type == SDL_CONTROLLERDEVICEADDED && !m_pad) {
                m_pad = SDL_GameControllerOpen(ev.cdevice.which);
            } else if (ev.type == SDL_CONTROLLERDEVICEREMOVED && m_pad &&
                       SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_pad)) == ev.cdevice.which) {
                SDL_GameControllerClose(m_pad);
                m_pad = nullptr;
                m_translator.releaseController(m_pending);
            } else {
                m_translator.translate(ev, m_pending);
            }
        }
        if (!m_pending.empty()) {
            out = m_pending.front();
            m_pending.pop_front();
            return true;
        }
        // One accelerometer sample per 1/30 s, like the phone's accelerometer.
        const Uint32 now = SDL_GetTicks();
        // Unsigned subtraction stays right when the tick counter wraps past 32 bits. After a long
        // gap there is one sample carrying the whole elapsed time, not a series of them.
        if (now - m_lastTicks < 33) return false;
        out = m_translator.tiltSample(static_cast<float>(now - m_lastTicks) / 1000.f);
        m_lastTicks = now;
        return true;
    }

private:
    // The next event of SDL's queue other than the audio device events, which stay for the
    // sound's interruption source.
    static bool nextInputEvent(SDL_Event& ev) {
        // Two ranges skip the audio device events lying between them. Events of the lower range
        // are taken first, even if one of the upper range was queued earlier.
        return SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_AUDIODEVICEADDED - 1) == 1 ||
               SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_AUDIODEVICEREMOVED + 1, SDL_LASTEVENT) == 1;
    }

    SDLEventTranslator m_translator;
    Uint32 m_lastTicks = 0;
    SDL_GameController* m_pad = nullptr;
    std::deque<Event> m_pending;
};

} // namespace

std::unique_ptr<IInputSource> createSDLInputSource(int w, int h) { return std::make_unique<SDLInputSource>(w, h); }

} // namespace platform::input
