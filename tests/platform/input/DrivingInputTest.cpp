// The driving controls through the SDL translation: made-up SDL events of the keyboard and a game
// controller in, the game's key, tilt and orientation events out.
#include "platform/input/InputSource.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace driving_input_test {

using namespace platform::input;

// Only the event type says whether the key went down or up; key.state stays zero, so the
// translation cannot rely on it here.
SDL_Event keyEvent(SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    ev.key.repeat = repeat ? 1 : 0;
    return ev;
}

SDL_Event padButton(SDL_GameControllerButton button, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    ev.cbutton.button = static_cast<Uint8>(button);
    return ev;
}

// SDL gives sticks as -32768 to 32767 and triggers as 0 to 32767, with 0 at rest.
SDL_Event padAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event ev{};
    ev.type = SDL_CONTROLLERAXISMOTION;
    ev.caxis.axis = static_cast<Uint8>(axis);
    ev.caxis.value = value;
    return ev;
}

// The key events as "+38" (down) and "-38" (up), in order.
std::string keys(const std::deque<Event>& events) {
    std::string out;
    for (const Event& e : events) {
        // Events of other kinds are passed over, so a case compares key events alone even if its
        // input also produces something else.
        if (e.kind != EventKind::Key) continue;
        if (!out.empty()) out += ' ';
        out += (e.pressed ? "+" : "-") + std::to_string(e.keyCode);
    }
    return out;
}

// One translator takes the whole list, because what an event gives depends on the keys already
// held.
std::string feed(SDLEventTranslator& t, const std::vector<SDL_Event>& events) {
    std::deque<Event> out;
    for (const SDL_Event& ev : events) t.translate(ev, out);
    return keys(out);
}

// Several inputs can share one game key: the key goes down with the first and up with the last.
// Shift and control send their own code and the brake's 40 as well. In the triggers case 32000
// gives +38, the up arrow adds nothing, the trigger's return to 0 is silent because the arrow
// still holds, and the arrow's release gives -38. The left trigger presses at 20000, still holds
// at 8000 and lets go at 3000.
TEST(DrivingInput, KeysAndControllerButtonsGiveTheDrivingKeys) {
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        const char* keys;
    } cases[] = {
        {"arrows", {keyEvent(SDLK_UP, true), keyEvent(SDLK_LEFT, true), keyEvent(SDLK_LEFT, false),
                    keyEvent(SDLK_UP, false)}, "+38 +37 -37 -38"},
        {"space is nitro, page up pauses, page down changes the camera",
         {keyEvent(SDLK_SPACE, true), keyEvent(SDLK_SPACE, false), keyEvent(SDLK_PAGEUP, true),
          keyEvent(SDLK_PAGEDOWN, true)}, "+32 -32 +33 +34"},
        {"shift and control brake", {keyEvent(SDLK_LSHIFT, true, KMOD_LSHIFT), keyEvent(SDLK_LSHIFT, false),
                                     keyEvent(SDLK_RCTRL, true, KMOD_RCTRL), keyEvent(SDLK_RCTRL, false)},
         "+16 +40 -16 -40 +17 +40 -17 -40"},
        // The brake stays on while one of its keys is held.
        {"down arrow and shift together", {keyEvent(SDLK_DOWN, true), keyEvent(SDLK_LSHIFT, true, KMOD_LSHIFT),
                                           keyEvent(SDLK_DOWN, false), keyEvent(SDLK_LSHIFT, false)},
         "+40 +16 -16 -40"},
        {"held keys repeat nothing", {keyEvent(SDLK_UP, true), keyEvent(SDLK_UP, true, KMOD_NONE, true),
                                      keyEvent(SDLK_UP, false), keyEvent(SDLK_UP, false)}, "+38 -38"},
        {"letters pass as themselves", {keyEvent(SDLK_w, true), keyEvent(SDLK_w, false)}, "+87 -87"},
        {"controller buttons", {padButton(SDL_CONTROLLER_BUTTON_A, true), padButton(SDL_CONTROLLER_BUTTON_X, true),
                                padButton(SDL_CONTROLLER_BUTTON_X, false), padButton(SDL_CONTROLLER_BUTTON_B, true),
                                padButton(SDL_CONTROLLER_BUTTON_Y, true), padButton(SDL_CONTROLLER_BUTTON_START, true),
                                padButton(SDL_CONTROLLER_BUTTON_GUIDE, true)},
         "+38 +32 -32 +40 +34 +33"},
        {"the d-pad is the arrows", {padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true),
                                     padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false)}, "+39 -39"},
        // Accelerate held by the key and the trigger: released with the last of them.
        {"triggers", {padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32000), keyEvent(SDLK_UP, true),
                      padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0), keyEvent(SDLK_UP, false),
                      padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000), padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 8000),
                      padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 3000)},
         "+38 -38 +40 -40"},
    };
    for (const auto& c : cases) {
        // A new translator for each case, since some end with keys still held, such as the
        // controller buttons, and those would swallow later presses.
        SDLEventTranslator t(480, 320);
        EXPECT_EQ(feed(t, c.events), c.keys) << c.name;
    }
}

TEST(DrivingInput, EventsOfTheControllerAreMarkedAsSuch) {
    SDLEventTranslator t(480, 320);
    std::deque<Event> out;
    t.translate(keyEvent(SDLK_UP, true), out);
    t.translate(padButton(SDL_CONTROLLER_BUTTON_X, true), out);
    // The left trigger, not the right: the right one shares code 38 with the up arrow already
    // held, would send nothing, and the count below would be two.
    t.translate(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32000), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FALSE(out[0].fromController) << "the keyboard's up arrow";
    EXPECT_TRUE(out[1].fromController) << "a button";
    EXPECT_TRUE(out[2].fromController) << "a trigger";
    // Tilt is asked for with the seconds since the last sample, and the mark tells whether the
    // stick is behind that sample.
    EXPECT_FALSE(t.tiltSample(0.03f).fromController) << "the stick at rest";
    t.translate(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 20000), out);
    EXPECT_TRUE(t.tiltSample(0.03f).fromController) << "the stick off centre";
}

// One translator runs through the whole test, so each step starts from the tilt and the held keys
// that the step before it left.
TEST(DrivingInput, ArrowsAndTheLeftStickTilt) {
    SDLEventTranslator t(480, 320);
    std::deque<Event> out;
    Event rest = t.tiltSample(0.1f);
    EXPECT_EQ(rest.kind, EventKind::Accelerometer);
    EXPECT_FLOAT_EQ(rest.ax, 0.f);
    // At rest the reading is gravity alone, one unit along negative z.
    EXPECT_FLOAT_EQ(rest.az, -1.f);

    // The right arrow eases the tilt to its side; the d-pad's left takes it the other way.
    t.translate(keyEvent(SDLK_RIGHT, true), out);
    // Keys move the tilt by 3 a second towards 0.6: a tenth of a second gives 0.3, and the full
    // second that follows stops at 0.6 instead of running on to 3.3.
    EXPECT_NEAR(t.tiltSample(0.1f).ax, 0.3f, 1e-5f);
    EXPECT_NEAR(t.tiltSample(1.f).ax, 0.6f, 1e-5f);
    t.translate(keyEvent(SDLK_RIGHT, false), out);
    t.translate(padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), out);
    // From 0.6 to -0.6 is 1.2, or 0.4 seconds at that rate, so one second is ample. The right
    // arrow was let go first so that only one side is held.
    EXPECT_NEAR(t.tiltSample(1.f).ax, -0.6f, 1e-5f);
    t.translate(padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), out);
    EXPECT_NEAR(t.tiltSample(1.f).ax, 0.f, 1e-5f);

    // The stick off centre wins over the keys; inside its dead zone it is ignored.
    t.translate(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 2000), out);
    // 2000 of 32768 is about 6 percent of the way, within the dead zone. The keys have eased back
    // to 0 by now, so any tilt seen here would be the stick's.
    EXPECT_NEAR(t.tiltSample(0.03f).ax, 0.f, 1e-5f);
    t.translate(padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768), out);
    t.translate(padAxis(SDL_CONTROLLER_AXIS_LEFTY, 16384), out);
    // One sample of 0.03 seconds already shows the whole deflection. Half way on the other axis
    // gives half the tilt, so the dead zone is not subtracted from larger values; 16384 is a hair
    // over half, hence the wider tolerance.
    const Event full = t.tiltSample(0.03f);
    EXPECT_NEAR(full.ax, -SDLEventTranslator::kStickTilt, 1e-5f);
    EXPECT_NEAR(full.ay, 0.5f * SDLEventTranslator::kStickTilt, 1e-3f);
    // The z part makes up the rest of a vector of length one, as a device lying still would
    // report.
    EXPECT_NEAR(full.ax * full.ax + full.ay * full.ay + full.az * full.az, 1.f, 1e-4f);

    // Held the other way round (F10), the same stick tilts the device the other way.
    t.translate(keyEvent(SDLK_F10, true), out);
    ASSERT_FALSE(out.empty());
    // Earlier key events are still in the queue, so the orientation event is looked for at its
    // end.
    EXPECT_EQ(out.back().kind, EventKind::Orientation);
    EXPECT_EQ(out.back().orientation, 4);
    EXPECT_NEAR(t.tiltSample(0.03f).ax, SDLEventTranslator::kStickTilt, 1e-5f);
}

// Holds are kept by source, so losing the controller must release what it held, or the car would
// go on accelerating with nothing left to let go.
TEST(DrivingInput, AControllerThatGoesAwayLetsGoOfItsKeysButNotTheKeyboards) {
    SDLEventTranslator t(480, 320);
    std::deque<Event> out;
    t.translate(padButton(SDL_CONTROLLER_BUTTON_A, true), out);
    t.translate(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), out);
    t.translate(keyEvent(SDLK_SPACE, true), out);
    t.translate(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767), out);
    // Dropping the presses leaves just what releaseController itself sends.
    out.clear();
    t.releaseController(out);
    EXPECT_EQ(keys(out), "-38 -40");
    EXPECT_NEAR(t.tiltSample(0.03f).ax, 0.f, 1e-5f) << "the stick is back at rest";
    out.clear();
    t.translate(keyEvent(SDLK_SPACE, false), out);
    // A release with no press behind it sends nothing, so this -32 proves that the space bar was
    // still counted as held after the controller went.
    EXPECT_EQ(keys(out), "-32");
}

// The mouse reports pixels and passes through unchanged, while SDL gives fingers as fractions of
// the window: 0.5 of 200 is 100 and 0.25 of 100 is 25.
TEST(DrivingInput, MouseAndFingersBecomeTouches) {
    SDLEventTranslator t(200, 100);
    std::deque<Event> out;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 12;
    down.button.y = 34;
    t.translate(down, out);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 0;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    t.translate(finger, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, EventKind::Touch);
    EXPECT_EQ(out[0].touchId, 1u);
    EXPECT_FLOAT_EQ(out[0].x, 12.f);
    EXPECT_TRUE(out[0].fromMouse);
    EXPECT_FALSE(out[1].fromMouse) << "a finger is a touch screen's";
    EXPECT_NE(out[1].touchId, 0u) << "finger 0 gets an identity that is not null";
    EXPECT_FLOAT_EQ(out[1].x, 100.f);
    EXPECT_FLOAT_EQ(out[1].y, 25.f);
}

} // namespace driving_input_test
