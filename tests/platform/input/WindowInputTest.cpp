// The window's own events through the SDL translation: a change of its size, the fullscreen keys
// (F11 and Alt+Return), and touches given across the window after it changed size.
#include "platform/input/InputSource.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace window_input_test {

using namespace platform::input;

// The modifiers are given for each event separately, so a release can carry Alt just as its press
// did.
SDL_Event key(SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    return ev;
}

// The meaning of the two numbers depends on the kind: width and height for a size change, a
// position for a move.
SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = kind;
    ev.window.data1 = data1;
    ev.window.data2 = data2;
    return ev;
}

// Each case lists the kinds expected in order, and an empty list means that the input must be
// swallowed without a trace.
TEST(WindowInput, FullscreenKeysAndSizeChangesBecomeTheirEvents) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> in;
        std::vector<EventKind> out;
        int keyCode; // of the first key event out, 0 when none
    };
    // Alt+Return must swallow the release too, or the game would see Return come up without having
    // gone down. F11 acts on the press alone, since toggling on both would undo itself.
    const Case cases[] = {
        {"F11 down toggles, its release says nothing", {key(SDLK_F11, true), key(SDLK_F11, false)}, {EventKind::ToggleFullscreen}, 0},
        {"Alt+Return toggles and sends no Return", {key(SDLK_RETURN, true, KMOD_LALT), key(SDLK_RETURN, false, KMOD_LALT)},
         {EventKind::ToggleFullscreen}, 0},
        {"Return alone is the Return key", {key(SDLK_RETURN, true), key(SDLK_RETURN, false)}, {EventKind::Key, EventKind::Key}, 13},
        {"the size changed", {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1200, 540)}, {EventKind::Resize}, 0},
        {"a move is no event", {windowEvent(SDL_WINDOWEVENT_MOVED, 10, 10)}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDLEventTranslator t(480, 320);
        std::deque<Event> out;
        for (const SDL_Event& ev : c.in) t.translate(ev, out);
        // An ASSERT, because the loop and the front() calls below rely on the events being there.
        ASSERT_EQ(out.size(), c.out.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].kind, c.out[i]) << i;
        if (c.keyCode) EXPECT_EQ(out.front().keyCode, c.keyCode);
        if (!out.empty() && out.front().kind == EventKind::Resize) {
            // A Resize event carries the new width and height in x and y.
            EXPECT_FLOAT_EQ(out.front().x, 1200.f);
            EXPECT_FLOAT_EQ(out.front().y, 540.f);
            EXPECT_FALSE(out.front().pressed) << "a size the window reports, not one asked for";
        }
    }
}

TEST(WindowInput, TouchesAcrossTheWindowScaleToItsNewSize) {
    SDLEventTranslator t(480, 320);
    // The new size replaces the one given at construction: 0.5 of 1280 is 640 and 0.25 of 720 is
    // 180, where the old 480 x 320 would give 240 and 80.
    t.setWindowSize(1280, 720);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    std::deque<Event> out;
    t.translate(finger, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].x, 640.f);
    EXPECT_FLOAT_EQ(out[0].y, 180.f);
}

} // namespace window_input_test
