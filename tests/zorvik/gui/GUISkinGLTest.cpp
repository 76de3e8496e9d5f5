// The skin's panes drawn by an engine device on the OpenGL ES 2.0 driver (Mesa, headless) and
// read back: a raised button pane, a sunken pane and a window background in the default
// colours of the skin, each translucent fill blended over what lies below it, the metallic
// gradient, and the burning skin's button one pixel outside its rectangle.
#include "GUITestSupport.h"

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "gui/CGUISkin.h"
#include "video/CGLSLShaderManager.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_skin_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

// A device whose driver is the fixture's OpenGL ES 2.0 driver on the fixture's context.
class CGLDevice : public IDevice {
public:
    // The steps depend on their order: the effects and config files are written first, then the
    // folder is set on the file system, then the driver is created and given that file system for
    // its shaders, and the GUI and scene are built last, once the driver is registered.
    CGLDevice(platform::gl::IGLContext* context, const video::SGLDispatch* gl, const std::string& folder,
              const core::dimension2di& size)
        : IDevice(SDeviceCreationParameters()) {
        qxtest::writeFileBytes(folder + "/DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
        qxtest::writeFileBytes(folder + "/glsl.config", "");
        getFileSystem()->changeWorkingDirectoryTo(folder.c_str());
        getFileSystem()->addFolderFileArchive(folder.c_str());
        // A null result skips the option and shader setup but is still passed on to
        // setVideoDriver; SetUp then stops the test at its driver check.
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

// Source-over blending of a fill onto what the pixel held, colour channels only.
Pixel over(const Pixel& below, SColor c) {
    // Each channel is c * a + below * (1 - a), with 0.5 added so that the cast rounds instead of
    // truncating. Grey 50 at alpha 101 over black gives 19.8, stored as 20; white at the same
    // alpha over that gives 101 + 12.1, stored as 113.
    const double a = c.a / 255.0;
    return {static_cast<int>(c.r * a + below[0] * (1 - a) + 0.5), static_cast<int>(c.g * a + below[1] * (1 - a) + 0.5),
            static_cast<int>(c.b * a + below[2] * (1 - a) + 0.5), 0};
}

// Fills are listed bottom first, starting from the black that frame() clears to. Rounding to whole
// values after every layer follows a framebuffer with 8 bits per channel, so errors do not build
// up differently from the drawn result.
Pixel layers(std::initializer_list<SColor> fills) {
    Pixel p{0, 0, 0, 0};
    for (SColor c : fills) p = over(p, c);
    return p;
}

::testing::AssertionResult rgbNear(const Pixel& actual, const Pixel& expected, int tolerance = 2) {
    // The expected alpha is replaced by the actual one, so alpha can never cause a mismatch. That
    // is why over() and the tables can leave the fourth value at 0.
    return gles2test::pixelNear(actual, Pixel{expected[0], expected[1], expected[2], actual[3]}, tolerance);
}

class GUISkinGL : public gles2test::GLES2Fixture {
protected:
    static constexpr int W = 96;
    static constexpr int H = 48;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeContext(W, H));
        Device = qxtest::adopt(new CGLDevice(Context.get(), &Recorder->dispatch(), Folder.path().string(), {W, H}));
        // If the driver could not be created the test ends here, before frame() would use it
        // through a null pointer.
        ASSERT_NE(Device->getVideoDriver(), nullptr);
        ASSERT_NE(Device->getGUIEnvironment(), nullptr);
    }
    void TearDown() override {
        // The driver was created on the fixture's context and dispatch table through raw pointers,
        // so the device has to go before the base class tears those down.
        Device.reset();
        GLES2Fixture::TearDown();
    }
    boost::intrusive_ptr<IGUISkin> skinOf(EGUI_SKIN_TYPE type) {
        return qxtest::adopt(Device->getGUIEnvironment()->createSkin(type));
    }
    // Clears to black, runs the drawing inside one 2D pass.
    template <typename F>
    void frame(F&& draw) {
        // The clear to black must come before the pass, because the panes are translucent and
        // their expected colours are computed from a black start. The pixels are read after end2D.
        video::IVideoDriver* driver = Device->getVideoDriver();
        driver->setClearColor(SColor(0, 0, 0, 255));
        driver->clearBuffers(video::ECB_ALL);
        driver->begin2D();
        draw();
        driver->end2D();
    }

    qxtest::io::ProcessStateGuard Guard;
    boost::intrusive_ptr<CGLDevice> Device;
};

} // namespace

TEST_F(GUISkinGL, RaisedSunkenAndWindowPanesInTheClassicColours) {
    auto skin = skinOf(EGST_WINDOWS_CLASSIC);
    const SColor dark = skin->getColor(EGDC_3D_DARK_SHADOW), shadow = skin->getColor(EGDC_3D_SHADOW);
    const SColor face = skin->getColor(EGDC_3D_FACE), high = skin->getColor(EGDC_3D_HIGH_LIGHT);
    const SColor light = skin->getColor(EGDC_3D_LIGHT);
    // Opaque, so it hides the four translucent fills beneath it and the expected pixel is this
    // colour itself.
    const SColor background(0, 128, 255, 255);
    // The three shapes do not overlap, so one frame serves them all and no pixel mixes two of
    // them.
    frame([&] {
        skin->draw3DButtonPaneStandard(nullptr, {4, 4, 24, 14});
        skin->draw3DSunkenPane(nullptr, background, false, true, {30, 4, 50, 14});
        skin->draw3DWindowBackground(nullptr, false, SColor(), {4, 20, 60, 44});
    });
    struct Case {
        const char* Name;
        int X, Y;
        Pixel Expected;
    };
    // Right and bottom edges are exclusive: the button from x 4 to 24 has its last column at 23.
    // Each inner fill leaves a strip of the earlier ones uncovered, so column 23 shows one layer,
    // column 22 three, and the face four.
    const Case cases[] = {
        {"button: outside left", 3, 8, {0, 0, 0, 0}},
        {"button: outside right", 24, 8, {0, 0, 0, 0}},
        {"button: top-left corner, highlight over dark shadow", 4, 4, layers({dark, high})},
        {"button: right edge, dark shadow only", 23, 8, layers({dark})},
        {"button: bottom edge, dark shadow only", 10, 13, layers({dark})},
        {"button: inner right edge, shadow", 22, 8, layers({dark, high, shadow})},
        {"button: face", 10, 8, layers({dark, high, shadow, face})},
        {"sunken: top-left corner", 30, 4, layers({high, shadow})},
        {"sunken: second ring", 31, 5, layers({high, shadow, light, dark})},
        {"sunken: bottom-right corner, highlight only", 49, 13, layers({high})},
        {"sunken: inside in its opaque background", 40, 9, {0, 128, 255, 0}},
        {"window: top line", 20, 20, layers({high})},
        {"window: left line", 4, 30, layers({high})},
        {"window: right line", 59, 30, layers({dark})},
        {"window: inner right line", 58, 30, layers({shadow})},
        {"window: bottom line", 20, 43, layers({dark})},
        {"window: inner bottom line", 20, 42, layers({shadow})},
        {"window: body", 30, 30, layers({face})},
        {"outside everything", 80, 30, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_TRUE(rgbNear(pixel(c.X, c.Y), c.Expected)) << c.Name;
}

TEST_F(GUISkinGL, MetallicButtonDarkensFromLeftToRight) {
    auto skin = skinOf(EGST_WINDOWS_METALLIC);
    const SColor dark = skin->getColor(EGDC_3D_DARK_SHADOW), shadow = skin->getColor(EGDC_3D_SHADOW);
    const SColor face = skin->getColor(EGDC_3D_FACE), high = skin->getColor(EGDC_3D_HIGH_LIGHT);
    frame([&] { skin->draw3DButtonPaneStandard(nullptr, {10, 10, 90, 30}); });
    // The face runs from x 11 to 88: the first and last columns are close to the two ends.
    const Pixel left = layers({dark, high, shadow, face});
    // The third argument is the weight of the second colour: 210 and 50 at 0.6 give 210 * 0.4 + 50
    // * 0.6 = 114. Blended over the lower layers, the left end comes to about 156 and the right
    // end to about 118.
    const Pixel right = layers({dark, high, shadow, CGUISkin::mix(face, dark, 0.6f)});
    EXPECT_TRUE(rgbNear(pixel(11, 20), left, 3));
    EXPECT_TRUE(rgbNear(pixel(87, 20), right, 3));
    // Starts above the largest channel value, so the first column passes whatever its colour.
    int previous = 256;
    for (int x = 11; x < 88; x += 7) {
        const Pixel p = pixel(x, 20);
        EXPECT_LE(p[0], previous) << x;
        // Compared exactly, without tolerance: rows 12 and 20 both lie in the face, and the
        // gradient changes with x alone.
        EXPECT_EQ(p, pixel(x, 12)) << "the same down the column, " << x;
        previous = p[0];
    }
    // The loop accepts equal neighbours, so a flat fill would satisfy it. This makes sure the two
    // expected ends really differ, by far more than the tolerance of 3 used above.
    EXPECT_GT(left[0], right[0] + 10);
}

TEST_F(GUISkinGL, BurningButtonReachesOnePixelPastItsRectangle) {
    auto skin = skinOf(EGST_BURNING_SKIN);
    const SColor dark = skin->getColor(EGDC_3D_DARK_SHADOW), shadow = skin->getColor(EGDC_3D_SHADOW);
    const SColor high = skin->getColor(EGDC_3D_HIGH_LIGHT), light = skin->getColor(EGDC_3D_LIGHT);
    // Window grey 240 moves a tenth of the way to 255, giving 241. Alpha moves likewise, so this
    // fill is nearly opaque.
    const SColor inside = CGUISkin::lighter(skin->getColor(EGDC_WINDOW), 0.1f);
    // The pane grows to (19, 9)-(41, 31). Its first fill covers that whole area and the second
    // stops one short at the right and bottom, so column 40 and row 30 show a single layer, while
    // column 19 and row 9 show two.
    frame([&] { skin->draw3DButtonPaneStandard(nullptr, {20, 10, 40, 30}); });
    EXPECT_TRUE(rgbNear(pixel(18, 20), {0, 0, 0, 0})) << "two to the left";
    EXPECT_TRUE(rgbNear(pixel(19, 20), layers({high, shadow}))) << "one to the left";
    EXPECT_TRUE(rgbNear(pixel(30, 9), layers({high, shadow}))) << "one above";
    EXPECT_TRUE(rgbNear(pixel(40, 20), layers({high}))) << "one to the right";
    EXPECT_TRUE(rgbNear(pixel(30, 30), layers({high}))) << "one below";
    EXPECT_TRUE(rgbNear(pixel(41, 20), {0, 0, 0, 0})) << "two to the right";
    EXPECT_TRUE(rgbNear(pixel(20, 20), layers({high, shadow, light, dark}))) << "its own left column";
    EXPECT_TRUE(rgbNear(pixel(30, 20), layers({high, shadow, light, dark, inside}))) << "inside";
}

} // namespace gui_skin_gl_test
