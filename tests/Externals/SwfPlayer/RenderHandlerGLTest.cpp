// The engine render handler on Mesa, read back: solid fills under colour transforms, bitmaps
// texel for texel, bitmap fills repeating and clamped, gradients, masks of one and two levels,
// the blend looks against the effect's formulas, the driver's state around a frame, and a
// writer-made movie of shapes, a tag-200 PNG bitmap and a two-level mask played by the root on
// OpenGL ES 2.0 and ES 1.1.
#include "Externals/SwfPlayer/PlayTestSupport.h"
#include "Externals/SwfPlayer/RenderHandlerTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"
#include "support/GLES1Fixture.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_value.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/image.h"
#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/root.h"

#include "CMemoryWriteFile.h"
#include "swf/SwfShapes.h"
#include "video/CImageWriterPNG.h"
#include "video/CTextureManager.h"
#include "video/opengles/COpenGLES1Driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace render_handler_gl_test {

using namespace gles2test;
using rendertest::beginFrame;
using rendertest::fillRect;
using rendertest::stripRect;
namespace sw = qxtools::swf;
using swfplayer::rgba;
using swfplayer::smart_ptr;

// An image_rgba of w x h pixels r, g, b, a.
std::unique_ptr<swfplayer::image_rgba> makeImage(int w, int h, const std::vector<std::uint8_t>& pixels) {
    // The vector must hold w * h * 4 bytes. Rows are copied one at a time through scanline(), so
    // nothing is assumed about how the image spaces them.
    auto image = std::make_unique<swfplayer::image_rgba>(w, h);
    for (int y = 0; y < h; y++) std::memcpy(image->scanline(y), &pixels[static_cast<std::size_t>(y * w * 4)], w * 4);
    return image;
}

// The PNG file of w x h pixels r, g, b, a, written by the engine.
std::vector<std::uint8_t> pngFile(int w, int h, std::vector<std::uint8_t> pixels) {
    // The pixels are taken by value because the image wants a writable pointer. The copy lives
    // until the function returns, longer than the image that uses it.
    CImage image(EPF_R8G8B8A8, core::dimension2d<u32>(w, h), pixels.data(), false, false);
    io::CMemoryWriteFile file;
    CPNGWriter writer;
    EXPECT_TRUE(writer.writeImage(&file, &image));
    // The bytes are copied out because the memory file and its buffer end with this function.
    return std::vector<std::uint8_t>(file.getData(), file.getData() + file.getSize());
}

class RenderHandlerGL : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        // Needs the driver made above, and the test stops here if the handler is not ready, since
        // each test draws through it.
        Drawing = std::make_unique<rendertest::HandlerOnDriver>(Folder, Driver);
        Handler = Drawing->Handler.get();
        ASSERT_TRUE(Handler->is_ready());
    }
    void TearDown() override {
        // Frees the handler before the base class takes the driver away.
        Drawing.reset();
        GLES2Fixture::TearDown();
    }

    // One frame over the background colour.
    void frame(SColor background, const std::function<void()>& draw) {
        // The background is cleared before the handler's frame begins, so blended shapes have a
        // known colour beneath them. Pixels are read by the tests after endScene.
        Driver->beginScene();
        clear(background);
        beginFrame(*Handler, Width, Height);
        draw();
        Handler->end_display();
        Driver->endScene();
    }

    std::unique_ptr<rendertest::HandlerOnDriver> Drawing;
    // Borrowed from Drawing, which owns it.
    swfplayer::render_handler_zorvik* Handler = nullptr;
};

const SColor kBlack(0, 0, 0, 255);

// One frame of the root drawn over black.
void displayOverBlack(IVideoDriver* driver, swfplayer::root* root, int width, int height) {
    // The root takes no handler here; it draws through the one registered with set_render_handler,
    // which callers do first.
    root->set_display_viewport(0, 0, width, height);
    driver->beginScene();
    driver->setClearColor(kBlack);
    driver->clearBuffers(ECB_ALL);
    root->display();
    driver->endScene();
}

TEST_F(RenderHandlerGL, ASolidSquareIsFilledExactlyWithItsTransformedColour) {
    struct Case {
        const char* name;
        swfplayer::cxform cx;
        Pixel expected;
    };
    // Each channel is multiplied, then offset. In the second case 200 * 0.5 + 20 = 120, 100 * 0.5
    // + 40 = 90 and 50 * 0.5 + 60 = 85; in the third 200 - 100 = 100 and 50 + 100 = 150.
    const Case cases[] = {
        {"identity", swfplayer::cxform(), {200, 100, 50, 255}},
        {"multipliers and offsets", rendertest::makeCxform(0.5f, 0.5f, 0.5f, 1, 20, 40, 60, 0), {120, 90, 85, 255}},
        {"offsets alone", rendertest::makeCxform(1, 1, 1, 1, -100, 0, 100, 0), {100, 100, 150, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(kBlack, [&] {
            Handler->set_cxform(c.cx);
            fillRect(*Handler, 8, 8, 24, 24, rgba(200, 100, 50, 255));
        });
        // The square from 8 to 24 includes pixel 8 and ends with pixel 23. The first and last
        // pixels are read here and their neighbours 7 and 24 below, so a shift of one pixel in
        // either direction fails.
        for (auto [x, y] : {std::pair{8, 8}, std::pair{23, 23}, std::pair{16, 12}})
            EXPECT_TRUE(pixelNear(pixel(x, y), c.expected)) << x << ", " << y;
        for (auto [x, y] : {std::pair{7, 16}, std::pair{24, 16}, std::pair{16, 7}, std::pair{16, 24}})
            EXPECT_TRUE(pixelNear(pixel(x, y), {0, 0, 0, 255})) << x << ", " << y;
    }
}

TEST_F(RenderHandlerGL, AnAlphaZeroDrawChangesNoPixel) {
    // The fill is white and covers the frame, so any trace of it would brighten the background.
    frame(SColor(30, 60, 90, 255), [&] { fillRect(*Handler, 0, 0, 64, 32, rgba(255, 255, 255, 0)); });
    EXPECT_TRUE(pixelNear(pixel(10, 10), {30, 60, 90, 255}));
}

TEST_F(RenderHandlerGL, DrawBitmapIsTexelExactAndIgnoresAdditiveTerms) {
    std::vector<std::uint8_t> pixels;
    // The 16 texels all differ: red rises from 0 to 240, green falls from 255 to 15 and blue rises
    // from 40 to 160. A shifted, flipped or channel-swapped bitmap therefore cannot match.
    for (int i = 0; i < 16; i++) pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), static_cast<std::uint8_t>(i * 8 + 40), 255});
    auto image = makeImage(4, 4, pixels);
    smart_ptr<swfplayer::bitmap_info> bitmap(Handler->create_bitmap_info_rgba(image.get()));
    frame(kBlack, [&] {
        // A pixel is 20 units. The 80-unit rectangle is 4 pixels wide, one for each texel, and the
        // translation of 200, 100 moves it to pixel 10, 5.
        Handler->draw_bitmap(rendertest::scaleMatrix(1, 1, 200, 100), bitmap.get_ptr(), swfplayer::rect(0, 80, 0, 80),
                             swfplayer::rect(0, 1, 0, 1), rgba(255, 255, 255, 255));
    });
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * 4 + x) * 4)];
            EXPECT_TRUE(pixelNear(pixel(10 + x, 5 + y), {p[0], p[1], p[2], 255}, 1)) << x << ", " << y;
        }
    EXPECT_TRUE(pixelNear(pixel(9, 5), {0, 0, 0, 255}));

    // A bitmap fill under a colour transform takes its multipliers only.
    auto flat = makeImage(1, 1, {100, 150, 200, 255});
    smart_ptr<swfplayer::bitmap_info> solid(Handler->create_bitmap_info_rgba(flat.get()));
    frame(kBlack, [&] {
        // Had the offsets been applied, the result would be 180, 230 and a clamped 255 and not the
        // bitmap's own 100, 150, 200.
        Handler->set_cxform(rendertest::makeCxform(1, 1, 1, 1, 80, 80, 80, 0));
        Handler->fill_style_bitmap(0, solid.get_ptr(), swfplayer::matrix(), false);
        const std::vector<float> p = stripRect(0, 0, 16, 16);
        Handler->draw_triangle_strip(p.data(), 4);
        // Half of 100, 150, 200 gives 50, 75, 100; the offsets of 80 are again left out.
        Handler->set_cxform(rendertest::makeCxform(0.5f, 0.5f, 0.5f, 1, 80, 80, 80, 0));
        Handler->fill_style_bitmap(0, solid.get_ptr(), swfplayer::matrix(), false);
        const std::vector<float> q = stripRect(20, 0, 36, 16);
        Handler->draw_triangle_strip(q.data(), 4);
    });
    EXPECT_TRUE(pixelNear(pixel(8, 8), {100, 150, 200, 255}));
    EXPECT_TRUE(pixelNear(pixel(28, 8), {50, 75, 100, 255}));
}

TEST_F(RenderHandlerGL, BitmapFillsRepeatOrClampToTheEdge) {
    auto image = makeImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    smart_ptr<swfplayer::bitmap_info> bitmap(Handler->create_bitmap_info_rgba(image.get()));
    bitmap->set_min_filter(0);
    bitmap->set_mag_filter(0);
    // One texel every 4 pixels: the 16-pixel square spans the image twice.
    const swfplayer::matrix m = rendertest::scaleMatrix(1.0f / 80, 1.0f / 80);
    struct Case {
        bool clamp;
        Pixel quarters[4];
    };
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // The square spans texel positions 0 to 3 of an image two texels wide. Repeating starts over
    // at position 2 and gives red, blue, red, blue; clamping keeps the last texel and gives blue
    // for positions 2 and 3.
    for (const Case& c : {Case{false, {red, blue, red, blue}}, Case{true, {red, blue, blue, blue}}}) {
        SCOPED_TRACE(c.clamp);
        frame(kBlack, [&] {
            Handler->fill_style_bitmap(0, bitmap.get_ptr(), m, c.clamp);
            const std::vector<float> p = stripRect(0, 0, 16, 4);
            Handler->draw_triangle_strip(p.data(), 4);
        });
        // Read at x 2, 6, 10 and 14, the middle of each quarter and away from the borders between
        // texels.
        for (int q = 0; q < 4; q++) EXPECT_TRUE(pixelNear(pixel(q * 4 + 2, 2), c.quarters[q])) << q;
    }
}

// Masks ---------------------------------------------------------------------------------------------

TEST_F(RenderHandlerGL, MasksShowContentOnlyWhereEveryLevelWasDrawn) {
    struct Rect {
        float x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        // Each level is submitted while those before it are still in force, so content shows in
        // the intersection of them all.
        std::vector<Rect> levels;
        std::vector<std::pair<int, int>> inside, outside;
    };
    // In the second case the levels share x 16 to 24, y 8 to 24. The outside points are one in the
    // first level alone (12, 16), one in the second alone (30, 16) and one above the first (20,
    // 4). In the third case the levels do not meet, so nothing shows.
    const Case cases[] = {
        {"one level", {{8, 8, 24, 24}}, {{8, 8}, {23, 23}}, {{7, 16}, {24, 16}, {40, 16}}},
        {"two intersecting levels", {{8, 8, 24, 24}, {16, 0, 40, 32}}, {{16, 8}, {23, 23}}, {{12, 16}, {30, 16}, {20, 4}}},
        {"a second level outside the first", {{8, 8, 24, 24}, {40, 0, 60, 32}}, {}, {{12, 16}, {50, 16}, {20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(kBlack, [&] {
            for (const Rect& r : c.levels) {
                Handler->begin_submit_mask();
                fillRect(*Handler, r.x0, r.y0, r.x1, r.y1, rgba(255, 255, 255, 255));
                Handler->end_submit_mask();
            }
            fillRect(*Handler, 0, 0, 64, 32, rgba(255, 0, 0, 255));
            // One call leaves one level. With a level still active, the green corner drawn next
            // would be cut away.
            for (size_t i = 0; i < c.levels.size(); i++) Handler->disable_mask();
            // Unmasked again.
            fillRect(*Handler, 62, 0, 64, 2, rgba(0, 255, 0, 255));
        });
        for (auto [x, y] : c.inside) EXPECT_TRUE(pixelNear(pixel(x, y), {255, 0, 0, 255})) << x << ", " << y;
        for (auto [x, y] : c.outside) EXPECT_TRUE(pixelNear(pixel(x, y), {0, 0, 0, 255})) << x << ", " << y;
        EXPECT_TRUE(pixelNear(pixel(63, 1), {0, 255, 0, 255}));
    }
}

// The movie draws over a screen whose depth the 3D scene filled (here: all nearest): its mask
// still starts from a cleared depth buffer, and a movie without masks draws whatever the depth.
TEST_F(RenderHandlerGL, MasksWorkOverTheDepthTheSceneLeft) {
    Driver->beginScene();
    clear(kBlack);
    // A depth of 0.0 is the nearest, so any later fragment tested against it would lie behind. The
    // clear value is set back to 1.0 at once, so that it does not stay at 0.0 for later clears.
    Driver->setClearDepth(0.0f);
    Driver->clearBuffers(ECB_DEPTH);
    Driver->setClearDepth(1.0f);
    beginFrame(*Handler, Width, Height);
    // This first movie has no mask. Its green shows in the end only if plain fills pay no
    // attention to the depth.
    fillRect(*Handler, 40, 0, 64, 32, rgba(0, 255, 0, 255));
    Handler->end_display();
    beginFrame(*Handler, Width, Height);
    Handler->begin_submit_mask();
    fillRect(*Handler, 8, 8, 24, 24, rgba(255, 255, 255, 255));
    Handler->end_submit_mask();
    // The content spans x 0 to 32, past both sides of the mask. The black at x 4 and x 28 is
    // therefore the mask's work and not the end of the rectangle.
    fillRect(*Handler, 0, 0, 32, 32, rgba(255, 0, 0, 255));
    Handler->disable_mask();
    Handler->end_display();
    Driver->endScene();
    EXPECT_TRUE(pixelNear(pixel(50, 16), {0, 255, 0, 255})) << "the unmasked movie";
    EXPECT_TRUE(pixelNear(pixel(16, 16), {255, 0, 0, 255})) << "inside the mask";
    EXPECT_TRUE(pixelNear(pixel(4, 16), {0, 0, 0, 255})) << "outside the mask";
    EXPECT_TRUE(pixelNear(pixel(28, 16), {0, 0, 0, 255})) << "outside the mask";
}

TEST_F(RenderHandlerGL, LeavingANestedLevelBringsBackTheEnclosingMask) {
    frame(kBlack, [&] {
        Handler->begin_submit_mask();
        fillRect(*Handler, 8, 8, 24, 24, rgba(255, 255, 255, 255));
        Handler->end_submit_mask();
        Handler->begin_submit_mask();
        fillRect(*Handler, 16, 0, 40, 32, rgba(255, 255, 255, 255));
        Handler->end_submit_mask();
        // Leaves the second level alone, so the fill that follows is cut by the first mask, x 8 to
        // 24. It has to show at x 10, where the second mask was not drawn, and must not show at x
        // 30, where just the second was.
        Handler->disable_mask();
        fillRect(*Handler, 0, 0, 64, 32, rgba(0, 0, 255, 255));
        Handler->disable_mask();
    });
    EXPECT_TRUE(pixelNear(pixel(10, 16), {0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(pixel(20, 16), {0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(pixel(30, 16), {0, 0, 0, 255}));
}

TEST_F(RenderHandlerGL, AMaskInsideABlendedClip) {
    frame(SColor(128, 128, 128, 255), [&] {
        Handler->set_blend_mode(3);
        // The mask is submitted while multiply is the current blend. The blend must neither
        // disturb the mask nor let its white rectangle reach the screen.
        Handler->begin_submit_mask();
        fillRect(*Handler, 8, 8, 24, 24, rgba(255, 255, 255, 255));
        Handler->end_submit_mask();
        // The mode is set once more after the mask, so the content is sure to be multiplied.
        Handler->set_blend_mode(3);
        fillRect(*Handler, 0, 0, 64, 32, rgba(255, 0, 0, 255));
        Handler->disable_mask();
        Handler->set_blend_mode(0);
    });
    // Multiplying the grey 128 by red keeps the red channel at 128 and brings the others to 0.
    // Outside the mask the grey is unchanged.
    EXPECT_TRUE(pixelNear(pixel(16, 16), {128, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(30, 16), {128, 128, 128, 255}));
}

// Blend looks -----------------------------------------------------------------------------------------

// The blend looks' formulas (docs/swf-player.md) for a background d and a source s of alpha a.
const int kBack[3] = {200, 100, 40};
const int kSource[3] = {100, 200, 255};
// Half alpha, so that the parts of the formulas that depend on alpha show in the result.
const int kSourceAlpha = 128;
// Computes one channel in the range 0 to 1 and rounds it back to 0 to 255. For red, d is 200 and s
// is 100: normal gives 150, multiply 139, screen 211 and overlay 178, far enough apart for a
// tolerance of 3 to tell them.
int expectedLook(int mode, int c) {
    const double a = kSourceAlpha / 255.0, d = kBack[c] / 255.0, s = kSource[c] / 255.0;
    double out;
    switch (mode) {
    case 3: out = d * (1 - a + s * a); break;                          // multiply
    case 4: out = s * a + d * (1 - s * a); break;                      // screen
    // Doubling can pass 1, which a colour channel cannot hold, so the result is capped.
    case 13: out = std::min(1.0, 2 * d * (0.5 + (s - 0.5) * a)); break; // overlay
    // Modes without a formula of their own are expected to look like normal blending.
    default: out = s * a + d * (1 - a); break;                         // normal
    }
    return static_cast<int>(std::lround(out * 255));
}

// One square of the source over the background in the mode; the pixels inside and beside it.
template <typename Draw> void checkLooks(const std::vector<int>& modes, Draw&& draw) {
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        // The caller draws the square and returns the two pixels, which lets the ES 2.0 and ES 1.1
        // tests share the checks.
        auto [inside, beside] = draw(mode);
        for (int c = 0; c < 3; c++) EXPECT_NEAR(inside[c], expectedLook(mode, c), 3) << "channel " << c;
        // The pixel beside the square must keep the background, so a mode that touched more than
        // its shape would fail.
        EXPECT_TRUE(pixelNear(beside, {kBack[0], kBack[1], kBack[2], 255}));
    }
}

TEST_F(RenderHandlerGL, BlendLooksFollowTheEffectsFormulas) {
    // Covers the modes 0 to 14, including those that fall back to the normal look.
    checkLooks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, [&](int mode) {
        frame(SColor(kBack[0], kBack[1], kBack[2], 255), [&] {
            Handler->set_blend_mode(mode);
            fillRect(*Handler, 0, 0, 16, 16, rgba(kSource[0], kSource[1], kSource[2], kSourceAlpha));
            Handler->set_blend_mode(0);
        });
        // The square ends at x 16, so x 8 is inside it and x 30 beside it.
        return std::pair{pixel(8, 8), pixel(30, 8)};
    });
}

TEST_F(RenderHandlerGL, ARenderTargetBitmapTakesTheDrawsUntilItIsLeft) {
    smart_ptr<swfplayer::bitmap_info> target(Handler->create_bitmap_info_target(16, 16));
    auto* ogl = dynamic_cast<swfplayer::bitmap_info_ogl*>(target.get_ptr());
    // The cast gives null for another kind of bitmap, so that is checked before the render target
    // is asked for.
    ASSERT_TRUE(ogl && ogl->get_render_target());
    // Counted before the switch, as entering the bitmap should add one target and leaving it
    // should take that one away again.
    const u32 targets = Driver->getRenderTargetCount();
    frame(kBlack, [&] {
        Handler->set_render_target(target.get_ptr());
        EXPECT_EQ(Driver->getRenderTargetCount(), targets + 1);
        // Far larger than the 16 x 16 bitmap and as large as the screen, so a draw that went to
        // the wrong target would be seen at any pixel.
        fillRect(*Handler, 0, 0, 64, 32, rgba(255, 0, 0, 255));
        // Sends the draws on while the bitmap is still the target, before the switch back to the
        // screen.
        Handler->flush();
        Handler->set_render_target(nullptr);
        EXPECT_EQ(Driver->getRenderTargetCount(), targets);
    });
    // The screen still shows the black of the frame, so the red fill did not reach it.
    EXPECT_TRUE(pixelNear(pixel(8, 8), {0, 0, 0, 255}));
}

// The driver's state around a frame -----------------------------------------------------------------

TEST_F(RenderHandlerGL, TheDriversStateIsTheGamesAgainAfterAFrame) {
    core::matrix4 projection, view, world;
    // Each matrix gets one odd value at an index of its own, so a matrix that was reset, or put
    // back in another's place, is noticed.
    projection[0] = 3.0f;
    view[13] = 7.0f;
    world[5] = 0.25f;
    Driver->setTransform(ETS_PROJECTION, projection);
    Driver->setTransform(ETS_VIEW, view);
    Driver->setTransform(ETS_WORLD, world);
    IRenderTarget* target = Driver->getCurrentRenderTarget();
    ASSERT_TRUE(target);
    // Differs from the whole-target viewport that the frame uses, so a viewport left behind by the
    // handler would show.
    target->setViewport(core::recti(2, 3, 50, 30));
    // The stencil settings are given distinct values before the frame, and each is read back after
    // it.
    Driver->setStencilTestEnable(true);
    Driver->setStencilFunc(ECMP_GREATER);
    Driver->setStencilRef(5);
    Driver->setStencilPassOp(ESO_INCREMENT);
    Driver->setOption(EDO_BATCHING, true);
    frame(kBlack, [&] {
        // The handler switches the driver's batching off for the length of its frame and has to
        // put it back on afterwards.
        EXPECT_FALSE(Driver->getOption(EDO_BATCHING));
        // The frame uses a mask, a fill and a line, so that several of the handler's ways of
        // drawing get the chance to leave state behind.
        Handler->begin_submit_mask();
        fillRect(*Handler, 8, 8, 24, 24, rgba(255, 255, 255, 255));
        Handler->end_submit_mask();
        fillRect(*Handler, 0, 0, 64, 32, rgba(255, 0, 0, 255));
        Handler->disable_mask();
        const float line[4] = {0, 0, 600, 300};
        Handler->line_style_width(40);
        Handler->draw_line_strip(line, 2);
    });
    EXPECT_EQ(Driver->getTransform(ETS_PROJECTION)[0], 3.0f);
    EXPECT_EQ(Driver->getTransform(ETS_VIEW)[13], 7.0f);
    EXPECT_EQ(Driver->getTransform(ETS_WORLD)[5], 0.25f);
    EXPECT_EQ(Driver->getCurrentRenderTarget()->getViewport(), core::recti(2, 3, 50, 30));
    EXPECT_TRUE(Driver->getStencilTestEnable());
    EXPECT_EQ(Driver->getStencilFunc(), ECMP_GREATER);
    EXPECT_EQ(Driver->getStencilRef(), 5);
    EXPECT_EQ(Driver->getStencilPassOp(), ESO_INCREMENT);
    EXPECT_TRUE(Driver->getOption(EDO_BATCHING));
    Driver->setOption(EDO_BATCHING, false);
}

// Movies played by the root ---------------------------------------------------------------------------

sw::Movie gradientMovie() {
    sw::Movie m;
    // A movie is measured in units of a twentieth of a pixel, so this stage is 64 x 32 pixels.
    m.header().xMax = 64 * 20;
    m.header().yMax = 32 * 20;
    // A linear gradient over the left square (red to blue) and a radial one over the right square
    // (white centre, black rim).
    sw::Matrix linear;
    linear.hasScale = true;
    // A gradient is defined over a square 32768 units wide and centred on the origin. The scale
    // brings that to 640 units, 32 pixels, and the translation of 320 puts its centre in the
    // middle of the left half.
    linear.scaleX = linear.scaleY = 640.0 / 32768;
    linear.translateX = 320;
    linear.translateY = 320;
    sw::Shape left;
    left.fills = {sw::FillStyle::linear({{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}, linear)};
    // The four edges are relative steps and end where they began; an outline that did not close
    // would not bound the fill.
    left.move(0, 0).style(1, {}, {}).straight(640, 0).straight(0, 640).straight(-640, 0).straight(0, -640).fitBounds();
    sw::defineShape(m, 1, left);
    // Takes over the scale and the vertical position. Moving x to 960 puts the centre at pixel 48,
    // the middle of the right half.
    sw::Matrix radial = linear;
    radial.translateX = 960;
    sw::Shape right;
    right.fills = {sw::FillStyle::radial({{0, {255, 255, 255, 255}}, {255, {0, 0, 0, 255}}}, radial)};
    right.move(640, 0).style(1, {}, {}).straight(640, 0).straight(0, 640).straight(-640, 0).straight(0, -640).fitBounds();
    sw::defineShape(m, 2, right);
    sw::PlaceObject a;
    a.depth = 1;
    a.characterId = 1;
    m.placeObject2(a);
    sw::PlaceObject b;
    b.depth = 2;
    b.characterId = 2;
    m.placeObject2(b);
    m.showFrame();
    m.end();
    return m;
}

TEST_F(RenderHandlerGL, GradientFillsAreSampledAtTheirEndsAndTheRadialCentre) {
    // Registered before the root displays, because displayOverBlack passes no handler.
    swfplayer::set_render_handler(Handler);
    playtest::PlayedMovie movie(gradientMovie());
    displayOverBlack(Driver, movie.root(), Width, Height);
    // The centre of the first pixel is already half a pixel into a ramp of 32, about 4 levels of
    // 255 away from the end stop, so the ends are compared with a tolerance.
    EXPECT_TRUE(pixelNear(pixel(0, 16), {255, 0, 0, 255}, 12));
    EXPECT_TRUE(pixelNear(pixel(31, 16), {0, 0, 255, 255}, 12));
    EXPECT_TRUE(pixelNear(pixel(48, 16), {255, 255, 255, 255}, 12));
    // The corner lies beyond the gradient's radius: the last stop.
    EXPECT_TRUE(pixelNear(pixel(63, 0), {0, 0, 0, 255}, 12));
    // Halfway along the ramp red and blue should each be about half. This fails if the colours
    // step at some point where they should blend.
    const Pixel middle = pixel(16, 16);
    EXPECT_NEAR(middle[0], 128, 20);
    EXPECT_NEAR(middle[2], 128, 20);
}

// Shapes, a tag-200 PNG bitmap and a mask of two levels: red bar at x 0..20, the 4 x 4 green
// bitmap filling a square at (24, 8) with each texel doubled, and blue content under the masks (36..60) and (44..64, 8..24).
sw::Movie sceneMovie() {
    sw::Movie m;
    m.header().xMax = 64 * 20;
    m.header().yMax = 32 * 20;
    // Takes corners in pixels and turns them into the movie's units, 20 to a pixel.
    auto rectShape = [&](int id, int x0, int y0, int x1, int y1, sw::Rgba c) {
        sw::ShapeRect r;
        r.xMin = x0 * 20, r.xMax = x1 * 20, r.yMin = y0 * 20, r.yMax = y1 * 20;
        r.fill = c;
        m.defineShapeRect(id, r);
    };
    rectShape(1, 0, 0, 20, 32, {255, 0, 0, 255});
    std::vector<std::uint8_t> green;
    for (int i = 0; i < 16; i++) green.insert(green.end(), {0, 255, 0, 255});
    // The image becomes character 2. It is not placed itself; shape 6 uses it as its fill.
    m.nativeImage(2, 4, 4, pngFile(4, 4, green), true);
    // Shapes 3 and 4 serve as masks, so their outlines matter and their white is not seen.
    rectShape(3, 36, 0, 60, 32, {255, 255, 255, 255});
    rectShape(4, 44, 8, 64, 24, {255, 255, 255, 255});
    rectShape(5, 0, 0, 64, 32, {0, 0, 255, 255});
    // The bitmap through a clipped bitmap fill, each texel two pixels wide.
    sw::Matrix doubled;
    doubled.hasScale = true;
    // The matrix maps texels to movie units. 40 units are 2 pixels, so the 4 texels fill the 8
    // pixels, or 160 units, of the shape's side.
    doubled.scaleX = doubled.scaleY = 40;
    doubled.translateX = 24 * 20;
    doubled.translateY = 8 * 20;
    sw::Shape framed;
    framed.fills = {sw::FillStyle::bitmap(2, doubled, 0x41)};
    // The outline starts at 480, 160, the same point as the bitmap's translation (24 * 20, 8 *
    // 20), so texel and shape edges coincide.
    framed.move(480, 160).style(1, {}, {}).straight(160, 0).straight(0, 160).straight(-160, 0).straight(0, -160).fitBounds();
    sw::defineShape(m, 6, framed);
    auto place = [&](int depth, int id, std::optional<int> clip = {}, std::optional<sw::Matrix> matrix = {}) {
        sw::PlaceObject p;
        p.depth = depth;
        p.characterId = id;
        // A clip depth turns the object into a mask for the depths above its own up to that
        // number. Without one the object is drawn normally.
        p.clipDepth = clip;
        p.matrix = matrix;
        m.placeObject2(p);
    };
    place(1, 1);
    place(2, 6);
    // This mask holds for depths 4 to 10 and the next one for depths 5 to 9, so the second is
    // nested in the first. The blue rectangle at depth 5 lies under both and shows where they
    // meet, x 44 to 60, y 8 to 24.
    place(3, 3, 10);
    place(4, 4, 9);
    place(5, 5);
    m.showFrame();
    m.end();
    return m;
}

struct ScenePixel {
    int x, y;
    Pixel expected;
};
// The black points each have a reason: x 40 is in the first mask alone, x 62 in the second alone,
// y 4 is above the second mask, and x 33 lies between the bitmap, which ends at 32, and the first
// mask, which starts at 36.
const ScenePixel kScenePixels[] = {
    {10, 16, {255, 0, 0, 255}}, {26, 10, {0, 255, 0, 255}}, {31, 15, {0, 255, 0, 255}}, {50, 16, {0, 0, 255, 255}},
    {40, 16, {0, 0, 0, 255}},   {62, 16, {0, 0, 0, 255}},   {50, 4, {0, 0, 0, 255}},    {33, 16, {0, 0, 0, 255}}};

template <typename ReadPixel> void checkScene(ReadPixel&& pixel) {
    // The pixel reader is passed in because the two fixtures read pixels through their own base
    // classes.
    for (const ScenePixel& p : kScenePixels)
        EXPECT_TRUE(pixelNear(pixel(p.x, p.y), p.expected)) << p.x << ", " << p.y;
}

TEST_F(RenderHandlerGL, AWriterMovieOfShapesBitmapAndTwoLevelMask) {
    swfplayer::set_render_handler(Handler);
    playtest::PlayedMovie movie(sceneMovie());
    displayOverBlack(Driver, movie.root(), Width, Height);
    checkScene([&](int x, int y) { return pixel(x, y); });
}

// The game's texture, handed over by the bitmap callback for an image file a movie loads, takes
// the target clip's place and is drawn at its position.
boost::intrusive_ptr<ITexture> g_game_texture;
// Answers each request with the same texture, whatever is asked for. The global keeps its
// reference while the callback hands out a bare pointer.
ITexture* gameTexture(const char*, int, int) { return g_game_texture.get(); }

TEST_F(RenderHandlerGL, AnImageLoadedByAMovieDrawsTheGamesTexture) {
    CImage* image = Driver->getTextureManager()->createImage(EPF_R8G8B8A8, core::dimension2d<u32>(4, 4));
    const std::uint8_t yellow[4] = {255, 220, 0, 255};
    for (int i = 0; i < 16; i++) std::memcpy(static_cast<std::uint8_t*>(image->getData()) + 4 * i, yellow, 4);
    g_game_texture = Driver->getTextureManager()->addTextureFromImage("game_icon", image);
    // The texture has been made from the image, so the reference from createImage is given back.
    image->drop();
    ASSERT_TRUE(g_game_texture);
    swfplayer::set_render_handler(Handler);
    // Has to be set before load_file, whose image is meant to come from this callback.
    swfplayer::set_bitmap_substitution_callback(gameTexture);

    sw::Movie m;
    m.header().xMax = 64 * 20;
    m.header().yMax = 32 * 20;
    // The target clip holds no shapes, so whatever appears at its position comes from the loaded
    // image.
    sw::Timeline empty;
    empty.showFrame();
    empty.end();
    m.defineSprite(1, empty);
    sw::PlaceObject p;
    p.depth = 1;
    p.characterId = 1;
    p.name = "target";
    sw::Matrix at;
    // The clip sits at pixel 10, 6, and the loaded image must take over this position.
    at.translateX = 10 * 20;
    at.translateY = 6 * 20;
    p.matrix = at;
    m.placeObject2(p);
    m.showFrame();
    m.end();
    {
        // The block ends the movie and the environment before the callback and the texture are
        // taken away below.
        playtest::PlayedMovie movie(m);
        swfplayer::sprite_instance* target = movie.child("target");
        ASSERT_TRUE(target);
        swfplayer::as_environment env(movie.player());
        // The environment needs a current clip before a file is loaded through it.
        env.set_target(movie.clip());
        ASSERT_TRUE(env.load_file("icon.png", swfplayer::as_value(target)));
        displayOverBlack(Driver, movie.root(), Width, Height);
        // At one pixel per texel the 4 x 4 texture covers x 10 to 13 and y 6 to 9. These are its
        // first and last pixels, and the black ones below lie just outside its left, right and
        // lower edges.
        for (auto [x, y] : {std::pair{10, 6}, std::pair{13, 9}})
            EXPECT_TRUE(pixelNear(pixel(x, y), {255, 220, 0, 255})) << x << ", " << y;
        for (auto [x, y] : {std::pair{9, 6}, std::pair{14, 9}, std::pair{12, 10}})
            EXPECT_TRUE(pixelNear(pixel(x, y), {0, 0, 0, 255})) << x << ", " << y;
    }
    // The callback is removed first because it reads the global. The texture is then released
    // while the driver that made it still exists, before TearDown.
    swfplayer::set_bitmap_substitution_callback(nullptr);
    g_game_texture = nullptr;
}

// OpenGL ES 1.1 ----------------------------------------------------------------------------------------

class RenderHandlerGLES1 : public qxtest::GLES1Fixture<64, 32> {
protected:
    void SetUp() override {
        // A fatal failure in the base only returns from the base's own SetUp. The macro stops this
        // one too, which would otherwise go on without a usable driver.
        ASSERT_NO_FATAL_FAILURE(GLES1Fixture::SetUp());
        Drawing = std::make_unique<rendertest::HandlerOnDriver>(Folder, Driver);
        Handler = Drawing->Handler.get();
        ASSERT_TRUE(Handler->is_ready());
    }
    void TearDown() override {
        // As on ES 2.0, the handler is freed before the driver goes.
        Drawing.reset();
        GLES1Fixture::TearDown();
    }
    void clear(SColor c) {
        Driver->setClearColor(c);
        Driver->clearBuffers(ECB_ALL);
    }

    qxtest::RecordingLogger Log;
    qxtest::TempDir Folder;
    std::unique_ptr<rendertest::HandlerOnDriver> Drawing;
    swfplayer::render_handler_zorvik* Handler = nullptr;
};

TEST_F(RenderHandlerGLES1, SolidFillsAndMasks) {
    Driver->beginScene();
    clear(kBlack);
    beginFrame(*Handler, Width, Height);
    // The expected colour is the one computed for ES 2.0: 200 * 0.5 + 20 = 120, 100 * 0.5 + 40 =
    // 90, 50 * 0.5 + 60 = 85.
    Handler->set_cxform(rendertest::makeCxform(0.5f, 0.5f, 0.5f, 1, 20, 40, 60, 0));
    fillRect(*Handler, 0, 0, 8, 8, rgba(200, 100, 50, 255));
    // Back to the identity, so the red content below keeps its plain colour.
    Handler->set_cxform(swfplayer::cxform());
    Handler->begin_submit_mask();
    fillRect(*Handler, 16, 8, 32, 24, rgba(255, 255, 255, 255));
    Handler->end_submit_mask();
    Handler->begin_submit_mask();
    fillRect(*Handler, 24, 0, 48, 32, rgba(255, 255, 255, 255));
    Handler->end_submit_mask();
    fillRect(*Handler, 0, 0, 64, 32, rgba(255, 0, 0, 255));
    // Two levels were begun, so two are left before the display ends.
    Handler->disable_mask();
    Handler->disable_mask();
    Handler->end_display();
    Driver->endScene();
    EXPECT_TRUE(pixelNear(pixel(4, 4), {120, 90, 85, 255}));
    // The masks share x 24 to 32, y 8 to 24, and x 28 lies there. The two black points after it
    // are each inside one mask alone, x 20 in the first and x 40 in the second.
    EXPECT_TRUE(pixelNear(pixel(28, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(20, 16), {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(40, 16), {0, 0, 0, 255}));
}

TEST_F(RenderHandlerGLES1, BlendLooksFollowTheEffectsFormulas) {
    // Overlay first and last: the combiner state of one look must not leak into the next.
    checkLooks({13, 0, 3, 4, 13}, [&](int mode) {
        Driver->beginScene();
        clear(SColor(kBack[0], kBack[1], kBack[2], 255));
        beginFrame(*Handler, Width, Height);
        Handler->set_blend_mode(mode);
        fillRect(*Handler, 0, 0, 16, 16, rgba(kSource[0], kSource[1], kSource[2], kSourceAlpha));
        // Back to the normal blend before the frame ends, so the next mode's frame does not start
        // from this one.
        Handler->set_blend_mode(0);
        Handler->end_display();
        Driver->endScene();
        return std::pair{pixel(8, 8), pixel(30, 8)};
    });
}

TEST_F(RenderHandlerGLES1, AWriterMovieOfShapesBitmapAndTwoLevelMask) {
    swfplayer::set_render_handler(Handler);
    playtest::PlayedMovie movie(sceneMovie());
    displayOverBlack(Driver, movie.root(), Width, Height);
    // The same movie and the same table of pixels as on ES 2.0, so both drivers are held to one
    // result.
    checkScene([&](int x, int y) { return pixel(x, y); });
}

} // namespace render_handler_gl_test
