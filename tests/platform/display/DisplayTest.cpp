// The display layer: scripted screens with their events, the offscreen screen, the option's
// forms, SDL's display events under its dummy driver, and the external framebuffer on Mesa.
#include "platform/display/Display.h"
#include "platform/display/ExternalFramebuffer.h"
#include "platform/gl/GLContext.h"
#include "platform/notify/NotificationCenter.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace display_test {

using namespace platform::display;

// Polls until the backend reports nothing left, so the events come back oldest first and the queue
// is empty afterwards. Each later call therefore returns only what happened since the previous
// one, which the tests rely on when they compare whole lists.
std::vector<ScreenEvent> drain(IDisplayBackend& backend) {
    std::vector<ScreenEvent> out;
    ScreenEvent e;
    while (backend.pollEvent(e)) out.push_back(e);
    return out;
}

TEST(ScriptedDisplays, ScreensComeAndGoWithTheirEventsAndModes) {
    // The backend starts with its main screen already attached. The tests address that screen as
    // id 0.
    ScriptedDisplays d(480, 320);
    ASSERT_EQ(d.screens().size(), 1u);
    EXPECT_TRUE(d.screens()[0].main);
    // addScreen only declares a screen and returns the id that connect, disconnect and
    // setCurrentMode take. The screen appears in screens() once it is connected.
    const int tv = d.addScreen("tv", {{640, 480}, {1280, 720}});
    const int pad = d.addScreen("pad", {{1024, 768}});
    EXPECT_EQ(d.screens().size(), 1u) << "declared screens are not attached";

    EXPECT_TRUE(d.connect(tv));
    EXPECT_FALSE(d.connect(tv)) << "attached already";
    EXPECT_FALSE(d.connect(0)) << "the main screen stays";
    // With false as the second argument the screen is attached without queueing an event, so the
    // drain below finds the tv's event alone although two screens were attached.
    EXPECT_TRUE(d.connect(pad, false));
    ASSERT_EQ(d.screens().size(), 3u);
    EXPECT_EQ(d.screens()[1].name, "tv");
    EXPECT_EQ(drain(d), (std::vector<ScreenEvent>{{ScreenEventKind::Connected, tv}}));

    // Modes are chosen by zero-based index: the tv has two, so 1 is its last and 2 is out of
    // range. An unknown screen id is refused in the same way, and neither refusal disturbs the
    // mode already set.
    EXPECT_TRUE(d.setCurrentMode(tv, 1));
    EXPECT_FALSE(d.setCurrentMode(tv, 2));
    EXPECT_FALSE(d.setCurrentMode(42, 0));
    EXPECT_EQ(d.screens()[1].currentMode, 1);

    EXPECT_TRUE(d.disconnect(tv));
    EXPECT_FALSE(d.disconnect(tv));
    EXPECT_FALSE(d.setCurrentMode(tv, 0)) << "a detached screen has no mode to set";
    EXPECT_EQ(drain(d), (std::vector<ScreenEvent>{{ScreenEventKind::Disconnected, tv}}));
    // The list closes up after a detach: pad moves from index 2 to index 1. A position in
    // screens() is therefore not a lasting handle; the id is.
    ASSERT_EQ(d.screens().size(), 2u);
    EXPECT_EQ(d.screens()[1].name, "pad");
}

TEST(ScriptedDisplays, ScheduledAndScriptedEventsFallDueAtTheirFrames) {
    ScriptedDisplays d(480, 320);
    EXPECT_FALSE(d.scriptEvent(ScreenEventKind::Connected)) << "no screen to script yet";
    const int tv = d.addScreen("tv", {{1280, 720}});
    // An entry is due once the current frame has reached or passed its number, so skipped frames
    // lose nothing. Frame 2 is before 3, frame 4 picks up the connect set for 3, and frame 9 picks
    // up the disconnect set for 5.
    d.scheduleConnect(3, tv);
    d.scheduleDisconnect(5, tv);
    d.beginFrame(2);
    EXPECT_TRUE(drain(d).empty());
    d.beginFrame(4);
    EXPECT_EQ(drain(d), (std::vector<ScreenEvent>{{ScreenEventKind::Connected, tv}}));
    d.beginFrame(9);
    EXPECT_EQ(drain(d), (std::vector<ScreenEvent>{{ScreenEventKind::Disconnected, tv}}));
    d.beginFrame(10);
    EXPECT_TRUE(drain(d).empty()) << "each entry falls due once";

    // scriptEvent takes no id and acts on the declared tv. Unlike connect, it returns true even
    // when the screen is already attached, but it queues nothing then: the three calls here leave
    // two events.
    EXPECT_TRUE(d.scriptEvent(ScreenEventKind::Connected));
    EXPECT_TRUE(d.scriptEvent(ScreenEventKind::Connected)) << "a second connect changes nothing";
    EXPECT_TRUE(d.scriptEvent(ScreenEventKind::Disconnected));
    EXPECT_EQ(drain(d), (std::vector<ScreenEvent>{{ScreenEventKind::Connected, tv},
                                                  {ScreenEventKind::Disconnected, tv}}));
}

TEST(DisplayLayer, PumpPostsTheScreenNotifications) {
    // Shared ownership lets the test go on scheduling events on the same object that the display
    // layer is pumping.
    auto d = std::make_shared<ScriptedDisplays>(480, 320);
    const int tv = d->addScreen("tv", {{1280, 720}});
    setDisplayBackend(d);
    std::vector<std::string> posted;
    auto& center = platform::notify::NotificationCenter::defaultCenter();
    // Both observers hold a reference to the local posted, while the default centre outlives this
    // test. They have to be removed before the function ends, or a later post would write to a
    // dead vector.
    const uint64_t a = center.addObserver(kScreenDidConnectNotification, [&](const std::string& n) { posted.push_back(n); });
    const uint64_t b = center.addObserver(kScreenDidDisconnectNotification, [&](const std::string& n) { posted.push_back(n); });
    // Connect and disconnect fall due in the same frame, which checks that they are posted in the
    // order they were scheduled and not merged away.
    d->scheduleConnect(1, tv);
    d->scheduleDisconnect(1, tv);
    // The argument is the frame number and the result is the number of events handled: none at
    // frame 0, both at frame 1.
    EXPECT_EQ(pumpDisplayEvents(0), 0);
    EXPECT_EQ(pumpDisplayEvents(1), 2);
    EXPECT_EQ(posted, (std::vector<std::string>{kScreenDidConnectNotification, kScreenDidDisconnectNotification}));
    center.removeObserver(a);
    center.removeObserver(b);
    // Setting null does not leave the layer without a backend: displayBackend() then gives the
    // "none" backend, which still reports one screen. It also keeps the scripted screens from
    // leaking into later tests.
    setDisplayBackend(nullptr);
    EXPECT_STREQ(displayBackend().name(), "none");
    EXPECT_EQ(displayBackend().screens().size(), 1u);
}

TEST(DisplayLayer, WindowsShowFramesOnlyOnAScreenAndVisible) {
    ScriptedDisplays d(480, 320);
    int shown = 0;
    // The presenter returns true on every call, so a false from present comes from the window's
    // own conditions. The counter shows that refused frames never reached the presenter.
    d.setPresenter([&](const PresentedFrame&) { return ++shown > 0; });
    std::string error;
    std::unique_ptr<IWindow> w = d.createWindow(1280, 720, error);
    ASSERT_TRUE(w);
    // A new window is hidden and on no screen (-1). Both have to change before a frame is shown,
    // and the steps below lift one condition at a time.
    EXPECT_TRUE(w->hidden());
    EXPECT_EQ(w->screen(), -1);
    EXPECT_FALSE(w->present({}));
    w->setScreen(1);
    EXPECT_FALSE(w->present({})) << "hidden";
    w->setHidden(false);
    EXPECT_TRUE(w->present({}));
    // Only shown frames count: the two refused attempts before this one leave the count at 1.
    EXPECT_EQ(w->presentCount(), 1);
    EXPECT_EQ(shown, 1);

    auto none = createNoneBackend(480, 320);
    std::unique_ptr<IWindow> nowhere = none->createWindow(1280, 720, error);
    ASSERT_TRUE(nowhere);
    nowhere->setScreen(0);
    nowhere->setHidden(false);
    EXPECT_FALSE(nowhere->present({})) << "the none backend has nothing to show on";
}

TEST(DisplayLayer, OffscreenScreenIsAttachedFromTheStartAndHandsOnReadFrames) {
    std::vector<int> sizes;
    // Width, height and byte count go into one flat list, so a single comparison at the end also
    // proves that the callback ran exactly once. The empty third argument gives the screen its one
    // default mode of 1280x720.
    auto offscreen = createOffscreenBackend(480, 320, {}, [&](int w, int h, const std::vector<unsigned char>& rgba) {
        sizes.push_back(w);
        sizes.push_back(h);
        sizes.push_back(static_cast<int>(rgba.size()));
    });
    EXPECT_STREQ(offscreen->name(), "offscreen");
    const std::vector<Screen> screens = offscreen->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1].name, "offscreen");
    EXPECT_EQ(screens[1].modes, (std::vector<Mode>{{1280, 720}}));
    EXPECT_TRUE(drain(*offscreen).empty()) << "attached before anyone listened";

    std::string error;
    std::unique_ptr<IWindow> w = offscreen->createWindow(1280, 720, error);
    w->setScreen(screens[1].id);
    w->setHidden(false);
    PresentedFrame frame;
    frame.width = 2;
    frame.height = 1;
    // The frame has a size but no readPixels function yet, so there is nothing to hand on and
    // present fails without calling the callback.
    EXPECT_FALSE(w->present(frame)) << "nothing to read";
    // Eight bytes are one row of two RGBA pixels: 2 x 1 x 4.
    frame.readPixels = [](std::vector<unsigned char>& px) {
        px.assign(8, 7);
        return true;
    };
    EXPECT_TRUE(w->present(frame));
    EXPECT_EQ(sizes, (std::vector<int>{2, 1, 8}));
}

TEST(DisplayLayer, ExternalDisplayOptionForms) {
    // A size is accepted only after "offscreen:", as two numbers from 1 to 8192 joined by one x.
    // So 1x8192 passes, while 0x720, 8193x720, a missing half, a sign or a third number is
    // refused. Names are case-sensitive, and without a size the mode is 1280x720.
    const struct {
        const char* text;
        bool ok;
        const char* kind;
        int w, h;
    } cases[] = {
        {"none", true, "none", 1280, 720},          {"window", true, "window", 1280, 720},
        {"offscreen", true, "offscreen", 1280, 720}, {"offscreen:640x360", true, "offscreen", 640, 360},
        {"offscreen:1x8192", true, "offscreen", 1, 8192}, {"offscreen:0x720", false, "", 0, 0},
        {"offscreen:8193x720", false, "", 0, 0},    {"offscreen:640", false, "", 0, 0},
        {"offscreen:-640x360", false, "", 0, 0},    {"offscreen:", false, "", 0, 0},
        {"offscreen:640x360x2", false, "", 0, 0},   {"tv", false, "", 0, 0},
        {"", false, "", 0, 0},                      {"Window", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        ExternalDisplayOption o;
        // A marker no valid text produces, so the refused cases can show that the parser writes
        // nothing to the option when it fails.
        o.kind = "unchanged";
        std::string error;
        EXPECT_EQ(parseExternalDisplayOption(c.text, o, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(o.kind, c.kind) << c.text;
            EXPECT_EQ(o.mode, (Mode{c.w, c.h})) << c.text;
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_EQ(o.kind, "unchanged") << c.text << ": a refused value leaves the choice";
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST(SdlDisplays, DisplayEventsPushedIntoSdlsQueueBecomeLayerEvents) {
    // SDL picks its video driver when its video part starts, so this must be set before the
    // backend is created. The dummy driver needs no real display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<IDisplayBackend> sdl = createSdlBackend(nullptr, error);
    ASSERT_TRUE(sdl) << error;
    EXPECT_STREQ(sdl->name(), "sdl");
    const std::vector<Screen> screens = sdl->screens();
    ASSERT_GE(screens.size(), 1u);
    EXPECT_TRUE(screens[0].main);
    EXPECT_FALSE(screens[0].modes.empty());

    // The orientation change sits between a connect and a disconnect to show that it is dropped
    // without upsetting the order of its neighbours.
    const struct {
        uint8_t kind;
        uint32_t display;
    } pushed[] = {{SDL_DISPLAYEVENT_CONNECTED, 1}, {SDL_DISPLAYEVENT_ORIENTATION, 0}, {SDL_DISPLAYEVENT_DISCONNECTED, 1},
                  {SDL_DISPLAYEVENT_CONNECTED, 2}};
    for (const auto& p : pushed) {
        SDL_Event e{};
        e.type = SDL_DISPLAYEVENT;
        e.display.event = p.kind;
        e.display.display = p.display;
        // SDL_PushEvent returns a negative value on error and 0 when a filter keeps the event out
        // of the queue, so anything from 0 up is accepted.
        ASSERT_GE(SDL_PushEvent(&e), 0) << SDL_GetError();
    }
    // A key event among them is not the layer's.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    SDL_PushEvent(&key);
    // Whoever drains SDL's queue, the layer has its events.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // SDL's queue was emptied just before, so these events must have been taken when they were
    // pushed, not by polling. Of the four display events three remain.
    EXPECT_EQ(drain(*sdl), (std::vector<ScreenEvent>{{ScreenEventKind::Connected, 1},
                                                      {ScreenEventKind::Disconnected, 1},
                                                      {ScreenEventKind::Connected, 2}}));
    EXPECT_FALSE(sdl->setCurrentMode(99, 0));
    EXPECT_TRUE(sdl->setCurrentMode(0, 0));
    EXPECT_EQ(sdl->screens()[0].currentMode, 0);
    EXPECT_FALSE(sdl->createWindow(1280, 720, error)) << "no SDL window to share a context with";
    EXPECT_FALSE(error.empty());

    ScreenEvent mapped;
    // The event type is checked before the display kind: a window event is refused even though its
    // second value would be a valid connect.
    EXPECT_FALSE(mapSdlDisplayEvent(SDL_WINDOWEVENT, SDL_DISPLAYEVENT_CONNECTED, 1, mapped));
    sdl.reset();
    unsetenv("SDL_VIDEODRIVER");
}

// The fixture holds no state; it only carries the API, so that the same body runs once on an ES2
// and once on an ES1 context.
class ExternalFramebufferOnMesa : public ::testing::TestWithParam<platform::gl::Api> {};

TEST_P(ExternalFramebufferOnMesa, IsCompleteClearsToTransparentAndKeepsTheBinding) {
    // The final 0 means a value already in the environment is kept. The call has to come before
    // the context is created for the override to apply to it.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    platform::gl::ContextConfig cfg;
    cfg.api = GetParam();
    cfg.width = 16;
    cfg.height = 8;
    std::string error;
    auto ctx = platform::gl::createContext(cfg, error);
    ASSERT_TRUE(ctx) << error;
    // Opaque red marks the main framebuffer and stays set as the clear colour. The checks further
    // down use it to see that the external framebuffer's clear touched neither.
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Declared after ctx and so destroyed before it, which means the context still exists while
    // this object is torn down.
    ExternalFramebuffer fb;
    unsigned status = 0;
    ASSERT_TRUE(fb.create(ctx.get(), 40, 20, status)) << std::hex << status;
    EXPECT_EQ(status, kFramebufferComplete);
    EXPECT_NE(fb.framebuffer(), 0u);
    EXPECT_NE(fb.colourTexture(), 0u);
    EXPECT_NE(fb.depthRenderbuffer(), 0u);
    EXPECT_EQ(fb.backingWidth(), 40);
    EXPECT_EQ(fb.backingHeight(), 20);
    // Starting at -1 keeps a query that wrote nothing from passing as binding 0.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "the main framebuffer stays bound";

    fb.clearColour();
    std::vector<unsigned char> px;
    ASSERT_TRUE(fb.readPixels(px));
    ASSERT_EQ(px.size(), 40u * 20u * 4u);
    // Samples the first, middle and last pixel. With 3200 bytes these start at 0, 1600 and 3196,
    // all multiples of 4, so each group is one whole RGBA pixel.
    for (std::size_t i : {std::size_t(0), px.size() / 2, px.size() - 4})
        EXPECT_EQ((std::vector<unsigned char>{px[i], px[i + 1], px[i + 2], px[i + 3]}),
                  (std::vector<unsigned char>{0, 0, 0, 0}));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.f) << "the clear colour is kept";
    std::vector<unsigned char> screen;
    ASSERT_TRUE(ctx->readPixels(screen));
    EXPECT_EQ(screen[0], 255) << "the main framebuffer was not cleared";

    fb.destroy();
    // After destroy the name reads 0 and reading pixels fails, but the object can be created
    // again, as the next step does.
    EXPECT_EQ(fb.framebuffer(), 0u);
    EXPECT_FALSE(fb.readPixels(px));

    // A size of nothing makes an incomplete framebuffer.
    EXPECT_FALSE(fb.create(ctx.get(), 0, 0, status));
    // The status tells the two failures apart: here GL was asked and gave a reason, so it is
    // neither 0 nor complete. Without a context it is 0, because no check was made.
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, kFramebufferComplete);
    EXPECT_NE(fb.framebuffer(), 0u) << "what was made stays";
    // Without a context nothing is made.
    ExternalFramebuffer none;
    EXPECT_FALSE(none.create(nullptr, 40, 20, status));
    EXPECT_EQ(status, 0u);
}

INSTANTIATE_TEST_SUITE_P(Api, ExternalFramebufferOnMesa,
                         ::testing::Values(platform::gl::Api::ES2, platform::gl::Api::ES1),
                         [](const ::testing::TestParamInfo<platform::gl::Api>& info) {
                             // Gives the cases readable suffixes in place of the default index.
                             // GoogleTest requires such names to be unique and made of letters,
                             // digits and underscores.
                             return info.param == platform::gl::Api::ES1 ? "ES1" : "ES2";
                         });

} // namespace display_test
