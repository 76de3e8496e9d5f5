// The skin's panes drawn by an engine device on the OpenGL ES 2.0 driver (Mesa, headless) and
// read back: a raised button pane, a sunken pane and a window background in the default
// colours of the skin, each translucent fill blended over what lies below it, the metallic
// gradient, and the burning skin's button one pixel outside its rectangle.
#include "GUIGLTestSupport.h"

#include "gui/CGUISkin.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_skin_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

Pixel layers(std::initializer_list<SColor> fills) {
    Pixel p{0, 0, 0, 0};
    for (SColor c : fills) p = over(p, c);
    return p;
}

class GUISkinGL : public GUIGLFixture {
protected:
    static constexpr int W = 96;
    static constexpr int H = 48;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startDevice(W, H)); }
    boost::intrusive_ptr<IGUISkin> skinOf(EGUI_SKIN_TYPE type) {
        return qxtest::adopt(Device->getGUIEnvironment()->createSkin(type));
    }
};

} // namespace

TEST_F(GUISkinGL, RaisedSunkenAndWindowPanesInTheClassicColours) {
    auto skin = skinOf(EGST_WINDOWS_CLASSIC);
    const SColor dark = skin->getColor(EGDC_3D_DARK_SHADOW), shadow = skin->getColor(EGDC_3D_SHADOW);
    const SColor face = skin->getColor(EGDC_3D_FACE), high = skin->getColor(EGDC_3D_HIGH_LIGHT);
    const SColor light = skin->getColor(EGDC_3D_LIGHT);
    const SColor background(0, 128, 255, 255);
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
    const Pixel right = layers({dark, high, shadow, CGUISkin::mix(face, dark, 0.6f)});
    EXPECT_TRUE(rgbNear(pixel(11, 20), left, 3));
    EXPECT_TRUE(rgbNear(pixel(87, 20), right, 3));
    int previous = 256;
    for (int x = 11; x < 88; x += 7) {
        const Pixel p = pixel(x, 20);
        EXPECT_LE(p[0], previous) << x;
        EXPECT_EQ(p, pixel(x, 12)) << "the same down the column, " << x;
        previous = p[0];
    }
    EXPECT_GT(left[0], right[0] + 10);
}

TEST_F(GUISkinGL, BurningButtonReachesOnePixelPastItsRectangle) {
    auto skin = skinOf(EGST_BURNING_SKIN);
    const SColor dark = skin->getColor(EGDC_3D_DARK_SHADOW), shadow = skin->getColor(EGDC_3D_SHADOW);
    const SColor high = skin->getColor(EGDC_3D_HIGH_LIGHT), light = skin->getColor(EGDC_3D_LIGHT);
    const SColor inside = CGUISkin::lighter(skin->getColor(EGDC_WINDOW), 0.1f);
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
