// A fade-out and a scroll bar drawn by an engine device on the OpenGL ES 2.0 driver (Mesa,
// headless) and read back: the fader's coverage at the start, the middle and the end of its
// fade, and the thumb of a horizontal bar where its position puts it.
#include "GUITestSupport.h"

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "gui/CGUIInOutFader.h"
#include "gui/CGUIScrollBar.h"
#include "os.h"
#include "video/CGLSLShaderManager.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_widgets_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

class CGLDevice : public IDevice {
public:
    CGLDevice(platform::gl::IGLContext* context, const video::SGLDispatch* gl, const std::string& folder,
              const core::dimension2di& size)
        : IDevice(SDeviceCreationParameters()) {
        qxtest::writeFileBytes(folder + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        qxtest::writeFileBytes(folder + "/glsl.config", "");
        getFileSystem()->changeWorkingDirectoryTo(folder.c_str());
        getFileSystem()->addFolderFileArchive(folder.c_str());
        video::COpenGLES2Driver* driver = video::COpenGLES2Driver::create(this, size, context, gl);
        if (driver) {
            driver->setOption(video::EDO_TEXTURE_MIPMAPS, false);
            static_cast<video::CGLSLShaderManager*>(driver->getShaderManager())->setFileSystem(getFileSystem());
        }
        setVideoDriver(driver);
        createGuiAndScene();
    }
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override {}
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return true; }
};

Pixel over(const Pixel& below, SColor c) {
    const double a = c.a / 255.0;
    return {static_cast<int>(c.r * a + below[0] * (1 - a) + 0.5), static_cast<int>(c.g * a + below[1] * (1 - a) + 0.5),
            static_cast<int>(c.b * a + below[2] * (1 - a) + 0.5), 0};
}

::testing::AssertionResult rgbNear(const Pixel& actual, const Pixel& expected, int tolerance = 2) {
    return gles2test::pixelNear(actual, Pixel{expected[0], expected[1], expected[2], actual[3]}, tolerance);
}

class GUIWidgetsGL : public gles2test::GLES2Fixture {
protected:
    static constexpr int W = 128;
    static constexpr int H = 32;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeContext(W, H));
        Device = qxtest::adopt(new CGLDevice(Context.get(), &Recorder->dispatch(), Folder.path().string(), {W, H}));
        ASSERT_NE(Device->getVideoDriver(), nullptr);
        ASSERT_NE(Device->getGUIEnvironment(), nullptr);
    }
    void TearDown() override {
        Device.reset();
        os::Timer::resetForTesting();
        GLES2Fixture::TearDown();
    }
    // Clears to the colour and draws the element inside one 2D pass.
    void frame(IGUIElement* e, SColor clear) {
        video::IVideoDriver* driver = Device->getVideoDriver();
        driver->setClearColor(clear);
        driver->clearBuffers(video::ECB_ALL);
        driver->begin2D();
        e->draw();
        driver->end2D();
    }
    static void at(u32 ms) {
        os::Timer::setVirtualTime(ms);
        os::Timer::pauseVirtual();
    }

    qxtest::io::ProcessStateGuard Guard;
    boost::intrusive_ptr<CGLDevice> Device;
};

} // namespace

TEST_F(GUIWidgetsGL, FadeOutFromOpaqueBlackCoversMoreAndMoreOverASecond) {
    IGUIInOutFader* fader = Device->getGUIEnvironment()->addInOutFader();
    at(1000);
    fader->fadeOut(1000);
    // Over white: the fader's alpha a leaves 255 - a.
    struct Case {
        u32 Now;
        int Alpha;
    };
    for (const Case& c : {Case{1000, 0}, Case{1500, 127}, Case{2000, 255}, Case{2600, 255}}) {
        SCOPED_TRACE(c.Now);
        at(c.Now);
        frame(fader, SColor(255, 255, 255, 255));
        const int left = 255 - c.Alpha;
        EXPECT_TRUE(rgbNear(pixel(5, 5), {left, left, left, 0}, 3));
        EXPECT_TRUE(rgbNear(pixel(W - 1, H - 1), {left, left, left, 0}, 3)) << "the whole render target";
    }
    // A fade-in ends by itself: the frame after its end shows what lies below.
    at(3000);
    fader->fadeIn(500);
    at(3501);
    frame(fader, SColor(255, 255, 255, 255));
    EXPECT_TRUE(rgbNear(pixel(5, 5), {255, 255, 255, 0}));
}

TEST_F(GUIWidgetsGL, HorizontalThumbSpansFortyToSixtyAtHalfOfAHundred) {
    IGUIEnvironment* env = Device->getGUIEnvironment();
    auto* bar = static_cast<CGUIScrollBar*>(env->addScrollBar(true, {0, 0, 100, 20}));
    bar->setPos(50);
    EXPECT_EQ(bar->getDrawPos(), 30);
    frame(bar, SColor(0, 0, 0, 255));
    const Pixel tray = over({0, 0, 0, 0}, env->getSkin()->getColor(EGDC_SCROLLBAR));
    struct Case {
        int X;
        bool Thumb;
    };
    for (const Case& c : {Case{25, false}, Case{39, false}, Case{40, true}, Case{50, true}, Case{59, true},
                          Case{60, false}, Case{75, false}}) {
        SCOPED_TRACE(c.X);
        const Pixel p = pixel(c.X, 10);
        if (c.Thumb)
            EXPECT_FALSE(rgbNear(p, tray, 6)) << "thumb";
        else
            EXPECT_TRUE(rgbNear(p, tray)) << "tray";
    }
    EXPECT_TRUE(rgbNear(pixel(110, 10), {0, 0, 0, 0})) << "beyond the bar";
}

} // namespace gui_widgets_gl_test
