/*
 * Checks the pieces around the SDL translation one at a time: the scripted queue, the split of
 * SDL's queue between input and audio, and the key code, easing and orientation helpers. The
 * helpers are called directly with plain numbers. One test uses SDL's process-wide event queue,
 * and it flushes that queue before and after so that no event passes between tests.
 */
#include "platform/audio/DeviceInterruptions.h"
#include "platform/input/InputSource.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace input_source_test {

using namespace platform::input;

namespace {

TEST(InputSource, ScriptedEventsComeOutInOrder) {
    ScriptedInputSource s;
    // Phase 0 is a finger going down; the last argument is the identity that comes back as
    // touchId.
    s.pushTouch(0, 10.f, 20.f, 7);
    s.pushKey(38, true, true, false);
    s.pushTilt(0.1f, -0.2f, -0.9f);
    Event e;
    ASSERT_TRUE(s.poll(e));
    EXPECT_EQ(e.kind, EventKind::Touch);
    EXPECT_EQ(e.phase, 0);
    EXPECT_EQ(e.touchId, 7u);
    ASSERT_TRUE(s.poll(e));
    EXPECT_EQ(e.kind, EventKind::Key);
    EXPECT_EQ(e.keyCode, 38);
    EXPECT_TRUE(e.pressed);
    EXPECT_TRUE(e.shift);
    ASSERT_TRUE(s.poll(e));
    EXPECT_EQ(e.kind, EventKind::Accelerometer);
    EXPECT_FLOAT_EQ(e.ay, -0.2f);
    // An empty queue answers false, which is how a caller's polling loop ends.
    EXPECT_FALSE(s.poll(e));
}

// The SDL source takes the input events of SDL's queue and leaves the audio device events for
// the sound's interruption source, which the shell pumps after it.
TEST(InputSource, SdlSourceLeavesAudioDeviceEventsForTheInterruptionSource) {
    std::unique_ptr<IInputSource> source = createSDLInputSource(480, 320);
    // Flushed after the source is made, because starting SDL can queue events of its own.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = 2;
    ASSERT_EQ(SDL_PushEvent(&removed), 1) << SDL_GetError();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    // Pushed second, so the source has to get past the audio event to find it.
    ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    Event e;
    int keys = 0;
    // The limit of 8 keeps a source that never runs dry from hanging the test.
    for (int i = 0; i < 8 && source->poll(e); ++i)
        if (e.kind == EventKind::Key && e.keyCode == 65 && e.pressed) ++keys;
    EXPECT_EQ(keys, 1) << "the key behind the audio event comes through";
    platform::audio::SdlInterruptionSource interruptions;
    // The same device number as in the removal event, so that the event counts as an interruption.
    interruptions.watchDevice(2);
    EXPECT_EQ(interruptions.pump(), 1);
    EXPECT_TRUE(interruptions.interrupted());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(InputSource, EngineKeyCodes) {
    const struct {
        // SDL names letters by their lower-case character, so a is 97 there and 65 in the engine.
        // Caps Lock has no engine code and gives 0.
        int sdl, engine;
    } cases[] = {{SDLK_LEFT, 37}, {SDLK_UP, 38}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40}, {SDLK_a, 65},
                 {SDLK_z, 90},    {SDLK_0, 48},  {SDLK_9, 57},     {SDLK_SPACE, 32}, {SDLK_TAB, 9},
                 {SDLK_LSHIFT, 16}, {SDLK_RCTRL, 17}, {SDLK_PAGEDOWN, 34}, {SDLK_F1, 112}, {SDLK_EQUALS, 187},
                 {SDLK_CAPSLOCK, 0}};
    for (const auto& c : cases) EXPECT_EQ(engineKeyCode(c.sdl), c.engine) << c.sdl;
}

// The rate is 3 a second and the limit 0.6 either way. Changing sides passes through the middle:
// 0.2 seconds takes 0.6 down to 0, and the next second reaches -0.6.
TEST(InputSource, KeyTiltEasesTowardsTheHeldSideAndBack) {
    KeyTilt t;
    t.right = true;
    EXPECT_NEAR(t.step(0.1f), 0.3f, 1e-6f);
    EXPECT_NEAR(t.step(1.0f), 0.6f, 1e-6f) << "capped at the target";
    t.right = false;
    t.left = true;
    EXPECT_NEAR(t.step(0.2f), 0.0f, 1e-6f);
    EXPECT_NEAR(t.step(1.0f), -0.6f, 1e-6f);
    t.left = false;
    EXPECT_NEAR(t.step(0.f), -0.6f, 1e-6f) << "no time, no change";
}

TEST(InputSource, ScreenTiltTurnsWithTheDeviceHeldTheOtherWayRound) {
    // Orientation 4 is half a turn, so both axes change sign; 3 and 0 leave them as they are.
    const struct {
        int orientation;
        float x, y;
    } cases[] = {{3, 0.6f, -0.2f}, {4, -0.6f, 0.2f}, {0, 0.6f, -0.2f}};
    for (const auto& c : cases) {
        float x = 0.6f, y = -0.2f;
        screenTiltToDevice(c.orientation, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.orientation;
        EXPECT_FLOAT_EQ(y, c.y) << c.orientation;
    }
}

} // namespace

}  // namespace input_source_test
