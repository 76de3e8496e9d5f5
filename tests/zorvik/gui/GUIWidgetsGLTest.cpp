// A fade-out and a scroll bar drawn by an engine device on the OpenGL ES 2.0 driver (Mesa,
// headless) and read back: the fader's coverage at the start, the middle and the end of its
// fade, and the thumb of a horizontal bar where its position puts it.
#include "GUIGLTestSupport.h"

#include "gui/CGUIInOutFader.h"
#include "gui/CGUIScrollBar.h"
#include "os.h"

// Everything below stays inside this file when unity builds join test files.
namespace gui_widgets_gl_test {

using namespace guitest;
using gles2test::Pixel;
using video::SColor;

namespace {

class GUIWidgetsGL : public GUIGLFixture {
protected:
    static constexpr int W = 128;
    static constexpr int H = 32;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startDevice(W, H)); }
    // Clears to the colour and draws the element inside one 2D pass.
    void frame(IGUIElement* e, SColor clear) {
        GUIGLFixture::frame([e] { e->draw(); }, clear);
    }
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
