// Implements: scripted input, SDL2 keyboard/mouse/finger/gamepad translation,
// window focus and quit, orientation toggling with F10.
// Does not implement: multi-window, IME composition.
#include "platform/input/InputSource.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace platform::input {

void ScriptedInputSource::pushTouch(int phase, float x, float y, std::uintptr_t id) {
    Event e;
    e.kind = EventKind::Touch;
    e.phase = phase;
    e.x = x;
    e.y = y;
    e.touchId = id;
    m_events.push_back(e);
}

void ScriptedInputSource::pushKey(int keyCode, bool pressed, bool shift, bool control) {
    Event e;
    e.kind = EventKind::Key;
    e.keyCode = keyCode;
    e.pressed = pressed;
    e.shift = shift;
    e.control = control;
    m_events.push_back(e);
}

void ScriptedInputSource::pushTilt(float x, float y, float z) {
    Event e;
    e.kind = EventKind::Accelerometer;
    e.ax = x;
    e.ay = y;
    e.az = z;
    m_events.push_back(e);
}

bool ScriptedInputSource::poll(Event& out) {
    if (m_events.empty()) return false;
    out = m_events.front();
    m_events.pop_front();
    return true;
}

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
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return 187;
    default: return 0;
    }
}

float KeyTilt::step(float dt) {
    const float target = (right ? 0.6f : 0.f) - (left ? 0.6f : 0.f);
    const float rate = 3.0f * std::max(dt, 0.f);
    if (current < target) current = std::min(target, current + rate);
    else if (current > target) current = std::max(target, current - rate);
    return current;
}

void screenTiltToDevice(int orientation, float& x, float& y) {
    if (orientation != 4) return;
    x = -x;
    y = -y;
}

namespace {

class SDLInputSource final : public IInputSource {
public:
    SDLInputSource(int w, int h) : m_width(w), m_height(h) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i) && !m_pad) m_pad = SDL_GameControllerOpen(i);
        m_lastTicks = SDL_GetTicks();
    }
    ~SDLInputSource() override {
        if (m_pad) SDL_GameControllerClose(m_pad);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void setTextInput(bool on) override {
        if (on) SDL_StartTextInput();
        else SDL_StopTextInput();
    }

    bool poll(Event& out) override {
        if (!m_pending.empty()) {
            out = m_pending.front();
            m_pending.pop_front();
            return true;
        }
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            translate(ev);
            if (!m_pending.empty()) return poll(out);
        }
        return tiltSample(out);
    }

private:
    void add(const Event& e) { m_pending.push_back(e); }

    void touch(int phase, float x, float y, std::uintptr_t id) {
        Event e;
        e.kind = EventKind::Touch;
        e.phase = phase;
        e.x = x;
        e.y = y;
        e.touchId = id;
        add(e);
    }

    void translate(const SDL_Event& ev) {
        switch (ev.type) {
        case SDL_QUIT: {
            Event e;
            e.kind = EventKind::Quit;
            add(e);
            break;
        }
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                Event e;
                e.kind = ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ? EventKind::FocusLost : EventKind::FocusGained;
                add(e);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
                m_mouseDown = true;
                touch(0, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), kMouseFinger);
            }
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which != SDL_TOUCH_MOUSEID && m_mouseDown)
                touch(1, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y), kMouseFinger);
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                touch(2, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y), kMouseFinger);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int phase = ev.type == SDL_FINGERDOWN ? 0 : ev.type == SDL_FINGERMOTION ? 1 : 2;
            // Finger ids start at 0 on some drivers; identities must not be null.
            touch(phase, ev.tfinger.x * static_cast<float>(m_width), ev.tfinger.y * static_cast<float>(m_height),
                  static_cast<std::uintptr_t>(ev.tfinger.fingerId) + 0x100);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            if (ev.key.repeat) break;
            if (ev.key.keysym.sym == SDLK_LEFT) m_tilt.left = down;
            if (ev.key.keysym.sym == SDLK_RIGHT) m_tilt.right = down;
            if (down && ev.key.keysym.sym == SDLK_F10) {
                m_orientation = m_orientation == 3 ? 4 : 3;
                Event e;
                e.kind = EventKind::Orientation;
                e.orientation = m_orientation;
                add(e);
                break;
            }
            const int code = engineKeyCode(ev.key.keysym.sym);
            if (!code) break;
            Event e;
            e.kind = EventKind::Key;
            e.keyCode = code;
            e.pressed = down;
            e.shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
            e.control = (ev.key.keysym.mod & KMOD_CTRL) != 0;
            add(e);
            break;
        }
        case SDL_TEXTINPUT: {
            Event e;
            e.kind = EventKind::Text;
            e.text = ev.text.text;
            add(e);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!m_pad) m_pad = SDL_GameControllerOpen(ev.cdevice.which);
            break;
        default:
            break;
        }
    }

    // One accelerometer sample per 1/30 s, like the phone's accelerometer.
    bool tiltSample(Event& out) {
        const Uint32 now = SDL_GetTicks();
        if (now - m_lastTicks < 33) return false;
        const float dt = static_cast<float>(now - m_lastTicks) / 1000.f;
        m_lastTicks = now;
        float x = m_tilt.step(dt);
        float y = 0.f;
        if (m_pad) {
            const float sx = SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_LEFTX) / 32767.f;
            const float sy = SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_LEFTY) / 32767.f;
            if (std::fabs(sx) > 0.1f) x = sx * 0.8f;
            if (std::fabs(sy) > 0.1f) y = sy * 0.8f;
        }
        screenTiltToDevice(m_orientation, x, y);
        out = Event();
        out.kind = EventKind::Accelerometer;
        out.ax = x;
        out.ay = y;
        out.az = -std::sqrt(std::max(0.f, 1.f - x * x - y * y));
        return true;
    }

    static constexpr std::uintptr_t kMouseFinger = 1;
    int m_width, m_height;
    bool m_mouseDown = false;
    int m_orientation = 3;
    KeyTilt m_tilt;
    Uint32 m_lastTicks = 0;
    SDL_GameController* m_pad = nullptr;
    std::deque<Event> m_pending;
};

} // namespace

std::unique_ptr<IInputSource> createSDLInputSource(int w, int h) { return std::make_unique<SDLInputSource>(w, h); }

} // namespace platform::input
