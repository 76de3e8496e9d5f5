// What the menus need of the SDL translation: the mouse's moves with no button held as hovers,
// and the controller button behind each key event.
#include "platform/input/InputSource.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <deque>

// Everything below stays inside this file when unity builds join test files.
namespace menu_input_test {

using namespace platform::input;

// SDL_Event is a union, so only the member that belongs to the type may be filled. A motion's
// button state stays zero even between a press and a release, which means the translator has to
// remember the press itself.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        ev.motion.x = x;
        ev.motion.y = y;
    } else {
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = x;
        ev.button.y = y;
    }
    return ev;
}

// The sequence moves, presses, drags, releases and moves again, each at its own position, so a
// lost or reordered event shows up in the coordinates.
TEST(MenuInput, TheMouseHoversWithNoButtonAndTouchesWithIt) {
    SDLEventTranslator t(200, 100);
    std::deque<Event> out;
    for (const SDL_Event& ev : {mouse(SDL_MOUSEMOTION, 10, 20), mouse(SDL_MOUSEBUTTONDOWN, 11, 21),
                                mouse(SDL_MOUSEMOTION, 12, 22), mouse(SDL_MOUSEBUTTONUP, 13, 23),
                                mouse(SDL_MOUSEMOTION, 14, 24)})
        t.translate(ev, out);
    // Touch phases are 0 for down, 1 for moved and 2 for up. The phase of a hover is not compared.
    const struct {
        EventKind kind;
        int phase;
        float x, y;
    } expected[] = {{EventKind::Hover, 0, 10, 20},
                    {EventKind::Touch, 0, 11, 21},
                    {EventKind::Touch, 1, 12, 22},
                    {EventKind::Touch, 2, 13, 23},
                    {EventKind::Hover, 0, 14, 24}};
    ASSERT_EQ(out.size(), std::size(expected));
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].kind, expected[i].kind);
        if (out[i].kind == EventKind::Touch) EXPECT_EQ(out[i].phase, expected[i].phase);
        EXPECT_FLOAT_EQ(out[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(out[i].y, expected[i].y);
    }
    // A pointer made from a finger is the finger's, and a window left out says nothing.
    out.clear();
    SDL_Event fromTouch = mouse(SDL_MOUSEMOTION, 5, 5);
    // SDL also makes mouse events out of touches and marks them with this id. The finger sends its
    // own event, so taking both would count one touch twice.
    fromTouch.motion.which = SDL_TOUCH_MOUSEID;
    t.translate(fromTouch, out);
    SDL_Event other = mouse(SDL_MOUSEMOTION, 5, 5);
    other.motion.windowID = 77;
    // This is a free function, not a setting of this translator, so the window is put back
    // afterwards for whatever runs later.
    ignoreWindowEvents(77, true);
    t.translate(other, out);
    ignoreWindowEvents(77, false);
    EXPECT_TRUE(out.empty());
}

// A and the d-pad's up both send 38, and B and the d-pad's down both send 40. A menu that must
// tell them apart needs padButton, since the key code cannot do it.
TEST(MenuInput, KeyEventsNameTheControllerButtonBehindThem) {
    const struct {
        SDL_GameControllerButton button;
        int key;
        PadButton name;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 38, PadButton::A},          {SDL_CONTROLLER_BUTTON_B, 40, PadButton::B},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 38, PadButton::DpadUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 40, PadButton::DpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 37, PadButton::DpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 39, PadButton::DpadRight},
        {SDL_CONTROLLER_BUTTON_START, 33, PadButton::Start},    {SDL_CONTROLLER_BUTTON_Y, 34, PadButton::Y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        SDLEventTranslator t(200, 100);
        std::deque<Event> out;
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERBUTTONDOWN;
        ev.cbutton.button = static_cast<Uint8>(c.button);
        t.translate(ev, out);
        // Only the type changes, so the release is for the same button; it has to name that button
        // just as the press did.
        ev.type = SDL_CONTROLLERBUTTONUP;
        t.translate(ev, out);
        ASSERT_EQ(out.size(), 2u);
        // Press and release are held to the same values; which of them is which is not checked
        // here.
        for (const Event& e : out) {
            EXPECT_EQ(e.keyCode, c.key);
            EXPECT_EQ(e.padButton, c.name);
            EXPECT_TRUE(e.fromController);
        }
    }
    // The keyboard and the triggers name no button.
    SDLEventTranslator t(200, 100);
    std::deque<Event> out;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    t.translate(key, out);
    SDL_Event trigger{};
    trigger.type = SDL_CONTROLLERAXISMOTION;
    trigger.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // Far enough to count as pressed. No other input holds 38 in this translator, so the trigger's
    // press does send an event.
    trigger.caxis.value = 30000;
    t.translate(trigger, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].keyCode, 13);
    EXPECT_EQ(out[0].padButton, PadButton::None);
    EXPECT_EQ(out[1].keyCode, 38);
    // A trigger is an axis and not a button, so it sends the accelerate key without a name, though
    // A sends the same key with one.
    EXPECT_EQ(out[1].padButton, PadButton::None);
}

} // namespace menu_input_test
