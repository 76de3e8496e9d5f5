// The external display drawn on Mesa: a menu frame of the application lands in the external
// framebuffer through its engine render target while the device screen keeps its own, and the
// offscreen screen hands that frame on to be written; the render target's references over a
// disconnect and a reconnect; the main loop making the display in state 0 and giving it the
// driver (and the context the engine's view made again) on the first running step.
#include "app/ExternalDisplay.h"
#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "app/GameApp.h"
#include "app/MainLoop.h"
#include "core/ScreenFader.h"

#include "render/GameColladaFactory.h"

#include "game/core/FramePng.h"
#include "FrameRecorders.h"
#include "game/core/HeadlessGame.h"
#include "support/TestSupport.h"
#include "game/core/ScreenColourState.h"

#include "IDevice.h"
#include "platform/device/GLView.h"
#include "platform/display/Display.h"
#include "platform/gl/GLContext.h"
#include "video/IVideoDriver.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace external_display_gl_test {

using namespace framerec;
using Rgba = std::array<int, 4>;

using app_gl_test::gameDriver;
using app_gl_test::ScreenColourState;

// Pixel (x, y from the top) of RGBA rows stored bottom row first.
Rgba pixelAt(const std::vector<unsigned char>& rows, int width, int height, int x, int y) {
    const unsigned char* p = &rows[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult nearRgb(const Rgba& actual, const Rgba& expected) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(actual[c] - expected[c]) > 3)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") expected (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

// Sample points of a W x H frame: the corners and the middle.
std::vector<std::array<int, 2>> samplePoints(int w, int h) {
    return {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}};
}

// A game of W x H with the offscreen screen of EW x EH attached and an external display on it.
class ExternalOnMesa : public ::testing::TestWithParam<platform::gl::Api> {
protected:
    static constexpr int W = 96, H = 64, EW = 160, EH = 90;

    void SetUp() override {
        m_headless.Prepare();
        const bool es1 = GetParam() == platform::gl::Api::ES1;
        if (es1) {
            m_view = std::make_unique<platform::device::GLView>();
            m_view->requestedApi = platform::gl::Api::ES1;
            std::string error;
            ASSERT_TRUE(m_view->init(W, H, false, error)) << error;
        }
        CreateGameApp("1.0", (qxtest::binaryDir() + "/content").c_str(), es1 ? 0 : 1, 0, W, H);
        ASSERT_NE(gameDriver(), nullptr);
        m_screens = platform::display::createOffscreenBackend(
            W, H, {{EW, EH}}, [this](int w, int h, const std::vector<unsigned char>& rgba) {
                const std::string path = m_tmp.file("external" + std::to_string(m_written.size()) + ".png");
                EXPECT_TRUE(platform::gl::writePNG(path, w, h, rgba));
                m_written.push_back(path);
            });
        platform::display::setDisplayBackend(m_screens);
        auto display = std::make_unique<ExternalDisplay>();
        ASSERT_TRUE(display->initWithContext(platform::device::GLView::instance()->context()));
        display->setZorvikDriver(gameDriver());
        m_display = display.get();
        m_loop.SetExternalDisplay(std::move(display));
        m_slots.put(GetStateInfo(33)->stateObject, &m_state);
        enterState(33);
    }
    void TearDown() override {
        m_slots.restore();
        m_loop.DestroyExternalDisplay();
        platform::display::setDisplayBackend(nullptr);
        DestroyGameApp();
        m_view.reset();
        m_headless.Release();
    }

    std::vector<unsigned char> externalPixels() {
        std::vector<unsigned char> px;
        EXPECT_TRUE(m_display->view() && m_display->view()->framebuffer().readPixels(px));
        return px;
    }

    HeadlessGame m_headless;
    std::unique_ptr<platform::device::GLView> m_view;
    MainLoop m_loop;
    std::shared_ptr<platform::display::ScriptedDisplays> m_screens;
    ExternalDisplay* m_display = nullptr;
    ScreenColourState m_state;
    SlotSwap m_slots;
    qxtest::TempDir m_tmp;
    std::vector<std::string> m_written;
};

TEST_P(ExternalOnMesa, AMenuFrameLandsInTheExternalFramebufferAndIsWrittenWhileTheScreenKeepsItsOwn) {
    ASSERT_TRUE(IsExternalDisplayConnected());
    ASSERT_TRUE(m_display->isAirplay()) << "one mode";
    ASSERT_EQ(m_display->view()->backingWidth(), EW);
    ASSERT_EQ(m_display->view()->backingHeight(), EH);
    const std::vector<unsigned char> before = externalPixels();
    EXPECT_TRUE(nearRgb(pixelAt(before, EW, EH, EW / 2, EH / 2), {0, 0, 0, 0})) << "cleared when connected";

    GetGameApp()->Update();
    EXPECT_TRUE(IsPresentExternalScreenRequested());
    std::vector<unsigned char> screen;
    ASSERT_TRUE(platform::device::GLView::instance()->context()->readPixels(screen));
    const std::vector<unsigned char> external = externalPixels();
    ASSERT_EQ(external.size(), static_cast<size_t>(EW) * EH * 4);
    for (const auto& p : samplePoints(W, H))
        EXPECT_TRUE(nearRgb(pixelAt(screen, W, H, p[0], p[1]), {0, 0, 255, 255})) << "screen " << p[0] << ", " << p[1];
    // The whole external target, as the external pass draws over its full viewport.
    for (const auto& p : samplePoints(EW, EH))
        EXPECT_TRUE(nearRgb(pixelAt(external, EW, EH, p[0], p[1]), {0, 255, 0, 255}))
            << "external " << p[0] << ", " << p[1];

    // The scene files' effect references follow the display too: with it and no network game the
    // sphere maps stay.
    const std::vector<std::string> references = GetGameApp()->GetColladaFactory()->getExternalEffectReferences();
    EXPECT_NE(std::find(references.begin(), references.end(), "CustomSphereMap.bdae#ProfileCOMMON_Body_Refl"),
              references.end());
    GetGameApp()->GetColladaFactory()->networkGameActive = [] { return true; };
    const std::vector<std::string> network = GetGameApp()->GetColladaFactory()->getExternalEffectReferences();
    EXPECT_EQ(std::find(network.begin(), network.end(), "CustomSphereMap.bdae#ProfileCOMMON_Body_Refl"), network.end())
        << "a network game on an external display drops them";
    GetGameApp()->GetColladaFactory()->networkGameActive = nullptr;

    // Presenting the external screen writes the frame.
    m_loop.Services().presentExternal();
    ASSERT_EQ(m_written.size(), 1u);
    unsigned w = 0, h = 0;
    const std::vector<unsigned char> png = qxtest::readPngRgb(m_written[0], w, h);
    ASSERT_EQ(w, static_cast<unsigned>(EW));
    ASSERT_EQ(h, static_cast<unsigned>(EH));
    for (const auto& p : samplePoints(EW, EH)) {
        const unsigned char* px = &png[(static_cast<size_t>(p[1]) * EW + p[0]) * 3];
        EXPECT_TRUE(nearRgb({px[0], px[1], px[2], 255}, {0, 255, 0, 255})) << "written " << p[0] << ", " << p[1];
    }
}

TEST_P(ExternalOnMesa, TheRenderTargetHoldsOneReferenceWhileConnected) {
    ExternalDisplay::RenderTargetCell* cell = m_display->zorvikRenderTarget();
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(*cell);
    EXPECT_EQ((*cell)->getSize(), zorvik::core::dimension2di(EW, EH));
    const int own = (*cell)->getReferenceCount();
    EXPECT_EQ(own, 1);
    boost::intrusive_ptr<zorvik::video::IRenderTarget> held;
    GetExternalDisplayRenderTarget(held);
    EXPECT_EQ(held.get(), cell->get());
    EXPECT_EQ(held->getReferenceCount(), own + 1);

    // Disconnected: the display gives its reference back; a holder keeps the object alive.
    m_screens->scriptEvent(platform::display::ScreenEventKind::Disconnected);
    EXPECT_EQ(platform::display::pumpDisplayEvents(0), 1);
    EXPECT_FALSE(IsExternalDisplayConnected());
    EXPECT_EQ(m_display->zorvikRenderTarget(), nullptr);
    EXPECT_EQ(held->getReferenceCount(), own);
    boost::intrusive_ptr<zorvik::video::IRenderTarget> none;
    GetExternalDisplayRenderTarget(none);
    EXPECT_FALSE(none);
    // Drawing goes on, with the external pass left out.
    GetGameApp()->Update();
    m_loop.Services().presentExternal();
    EXPECT_TRUE(m_written.empty());
    held.reset();

    // Connected again: a new framebuffer and target, drawn into as before.
    m_screens->scriptEvent(platform::display::ScreenEventKind::Connected);
    platform::display::pumpDisplayEvents(1);
    ASSERT_TRUE(IsExternalDisplayConnected());
    ASSERT_NE(m_display->zorvikRenderTarget(), nullptr);
    EXPECT_EQ((*m_display->zorvikRenderTarget())->getReferenceCount(), 1);
    GetGameApp()->Update();
    EXPECT_TRUE(nearRgb(pixelAt(externalPixels(), EW, EH, EW / 2, EH / 2), {0, 255, 0, 255}));
}

TEST_P(ExternalOnMesa, ACableScreenWithout1280x720GetsAnIncompleteFramebufferAndTheScreenKeepsItsFrame) {
    qxtest::RecordingLogger logger;
    logger.install();
    auto cable = std::make_shared<platform::display::ScriptedDisplays>(W, H);
    const int tv = cable->addScreen("tv", {{800, 600}, {1920, 1080}});
    cable->connect(tv, false);
    auto owned = std::make_unique<ExternalDisplay>();
    ExternalDisplay& display = *owned;
    ASSERT_TRUE(display.initWithContext(platform::device::GLView::instance()->context(), cable));
    display.setZorvikDriver(gameDriver());
    logger.uninstall();
    m_display = owned.get();
    m_loop.SetExternalDisplay(std::move(owned));
    ASSERT_TRUE(display.isConnected());
    EXPECT_FALSE(display.isAirplay());
    EXPECT_EQ(display.view()->backingWidth(), 0);
    EXPECT_FALSE(display.view()->framebuffer().complete());
    int lines = 0;
    for (const qxtest::RecordingLogger::Line& line : logger.lines())
        if (line.text.rfind("[EAGLViewEx] Failed to make complete framebuffer object 8cd", 0) == 0 &&
            line.text.size() == std::string("[EAGLViewEx] Failed to make complete framebuffer object 8cd6").size())
            ++lines;
    EXPECT_EQ(lines, 1);
    // The driver still made its target, of no area: the external pass has nothing to draw into
    // and the device screen keeps its frame.
    ASSERT_NE(display.zorvikRenderTarget(), nullptr);
    ASSERT_TRUE(*display.zorvikRenderTarget());
    EXPECT_EQ((*display.zorvikRenderTarget())->getSize(), zorvik::core::dimension2di(0, 0));
    ASSERT_TRUE(IsExternalDisplayConnected());
    GetGameApp()->Update();
    std::vector<unsigned char> screen;
    ASSERT_TRUE(platform::device::GLView::instance()->context()->readPixels(screen));
    EXPECT_TRUE(nearRgb(pixelAt(screen, W, H, W / 2, H / 2), {0, 0, 255, 255}));
    display.flush();
    EXPECT_EQ(display.window()->presentCount(), 1) << "the window still shows what the view has";
}

INSTANTIATE_TEST_SUITE_P(Api, ExternalOnMesa, ::testing::Values(platform::gl::Api::ES2, platform::gl::Api::ES1),
                         [](const ::testing::TestParamInfo<platform::gl::Api>& info) {
                             return info.param == platform::gl::Api::ES1 ? "ES1" : "ES2";
                         });

// A 32 x 16 logo: the left half red, the right half blue, its top four rows green.
void writeTestLogo(const std::string& folder) {
    std::filesystem::create_directories(folder + "/data");
    const int w = 32, h = 16;
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) // bottom row first
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rows[(static_cast<size_t>(y) * w + x) * 4];
            const bool top = y >= h - 4;
            p[0] = !top && x < w / 2 ? 255 : 0;
            p[1] = top ? 255 : 0;
            p[2] = !top && x >= w / 2 ? 255 : 0;
            p[3] = 255;
        }
    ASSERT_TRUE(platform::gl::writePNG(folder + "/data/l.png", w, h, rows));
}

TEST(ExternalDisplayMainLoop, TheLogoCoversTheScreenWhileTheSecondScreenIsAttachedAtStartUp) {
    HeadlessGame headless;
    headless.Prepare();
    auto view = std::make_unique<platform::device::GLView>();
    std::string error;
    ASSERT_TRUE(view->init(64, 48, false, error)) << error;
    qxtest::TempDir tmp;
    writeTestLogo(tmp.file("bundle"));
    auto screens = std::make_shared<platform::display::ScriptedDisplays>(64, 48);
    const int tv = screens->addScreen("tv", {{120, 80}});
    platform::display::setDisplayBackend(screens);
    auto mainPixels = [&] {
        std::vector<unsigned char> px;
        EXPECT_TRUE(view->context()->readPixels(px));
        return px;
    };
    const struct {
        const char* name;
        int32_t model;
        bool attached;
        bool logoFile;
        bool shown;
    } cases[] = {
        {"a tablet with the second screen", 11, true, true, true},
        {"no second screen", 11, false, true, false},
        {"a model without external displays", 10, true, true, false},
        {"no logo file: the start goes on", 12, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens->disconnect(tv, false);
        if (c.attached) screens->connect(tv, false);
        MainLoop loop;
        loop.Configure(64, 48, 1, c.logoFile ? tmp.file("bundle") : tmp.file("none"), "1.0");
        const int32_t model = c.model;
        loop.Services().deviceModelId = [model] { return model; };
        loop.Services().openMovie = [](const char*) {};
        loop.Services().movieEnded = [] { return true; };
        loop.DrawView(); // 0
        EXPECT_EQ(loop.IsLogoViewShown(), c.shown);
        if (c.shown) {
            // The 2:1 image fills the 4:3 screen: its sides are cut, the top band stays on top.
            const std::vector<unsigned char> px = mainPixels();
            EXPECT_TRUE(nearRgb(pixelAt(px, 64, 48, 4, 30), {255, 0, 0, 255}));
            EXPECT_TRUE(nearRgb(pixelAt(px, 64, 48, 59, 30), {0, 0, 255, 255}));
            EXPECT_TRUE(nearRgb(pixelAt(px, 64, 48, 32, 2), {0, 255, 0, 255}));
        }
        loop.DrawView(); // 2: shown again while the screen is attached
        EXPECT_EQ(loop.IsLogoViewShown(), c.shown);
        loop.DrawView(); // 3: the movie ended
        EXPECT_EQ(loop.IsLogoViewShown(), c.shown);
        loop.DrawView(); // 4
        EXPECT_EQ(loop.GetState(), 5);
        EXPECT_FALSE(loop.IsLogoViewShown()) << "the running game has the screen";
        loop.DestroyExternalDisplay();
    }
    // Detached between the first two steps: the intro step takes the logo away.
    {
        screens->connect(tv, false);
        MainLoop loop;
        loop.Configure(64, 48, 1, tmp.file("bundle"), "1.0");
        loop.Services().deviceModelId = [] { return 11; };
        loop.Services().openMovie = [](const char*) {};
        loop.DrawView();
        ASSERT_TRUE(loop.IsLogoViewShown());
        screens->disconnect(tv);
        loop.DrawView();
        EXPECT_FALSE(IsExternalDisplayConnected());
        EXPECT_FALSE(loop.IsLogoViewShown());
        loop.DestroyExternalDisplay();
    }
    platform::display::setDisplayBackend(nullptr);
    view.reset();
    headless.Release();
}

TEST(ExternalDisplayMainLoop, StateZeroMakesTheDisplayAndTheFirstRunningStepGivesItTheDriver) {
    HeadlessGame headless;
    headless.Prepare();
    // As the launcher does for an external display: the view first, then the main loop.
    auto view = std::make_unique<platform::device::GLView>();
    std::string error;
    ASSERT_TRUE(view->init(64, 48, false, error)) << error;
    int written = 0;
    std::vector<unsigned char> last;
    platform::display::setDisplayBackend(platform::display::createOffscreenBackend(
        64, 48, {{120, 80}}, [&](int, int, const std::vector<unsigned char>& rgba) {
            ++written;
            last = rgba;
        }));
    {
        MainLoop loop;
        loop.Configure(64, 48, 1, qxtest::binaryDir() + "/content", "1.0");
        loop.Services().deviceModelId = [] { return 11; };
        loop.DrawView();
        ExternalDisplay* display = loop.GetExternalDisplay();
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->isConnected());
        EXPECT_EQ(display->driver(), nullptr);
        EXPECT_EQ(display->zorvikRenderTarget(), nullptr);
        for (int i = 0; i < 40 && loop.GetRunningSteps() < 3; ++i) loop.DrawView();
        ASSERT_GE(loop.GetRunningSteps(), 3);
        ASSERT_NE(gameDriver(), nullptr);
        EXPECT_EQ(display->driver(), gameDriver());
        ASSERT_NE(display->zorvikRenderTarget(), nullptr);
        ASSERT_TRUE(*display->zorvikRenderTarget());
        // The framebuffer lives on the context the engine draws with.
        EXPECT_EQ(display->view()->context(), platform::device::GLView::instance()->context());
        std::vector<unsigned char> px;
        EXPECT_TRUE(display->view()->framebuffer().readPixels(px));
        EXPECT_GE(written, 1) << "the external frames were presented";
        EXPECT_EQ(last.size(), 120u * 80u * 4u);
        loop.DestroyExternalDisplay();
        DestroyGameApp();
    }
    // A model below 11 has no external display.
    {
        MainLoop loop;
        loop.Services().deviceModelId = [] { return 10; };
        loop.DrawView();
        EXPECT_EQ(loop.GetExternalDisplay(), nullptr);
        EXPECT_FALSE(IsExternalDisplayConnected());
    }
    platform::display::setDisplayBackend(nullptr);
    view.reset();
    headless.Release();
}

} // namespace external_display_gl_test
