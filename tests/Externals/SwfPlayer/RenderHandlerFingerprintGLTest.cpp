// The engine render handler's fingerprints on Mesa: a fingerprinted display draws nothing and
// gives the same value for the same drawing and another for any change a player could see; and
// the displays that cover their whole frame with one opaque rectangle are told from the others.
#include "Externals/SwfPlayer/RenderHandlerTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "swfplayer/render_handler_zorvik.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace render_handler_fingerprint_test {

using namespace gles2test;
using rendertest::beginFrame;
using rendertest::fillRect;
using swfplayer::rgba;

class RenderHandlerFingerprint : public GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        ASSERT_TRUE(makeDriver());
        // The handler is built on the driver, so the driver has to exist first.
        Drawing = std::make_unique<rendertest::HandlerOnDriver>(Folder, Driver);
        Handler = Drawing->Handler.get();
        ASSERT_TRUE(Handler->is_ready());
    }
    void TearDown() override {
        // The handler must go while the driver it draws with still exists; the base class tears
        // that down next.
        Drawing.reset();
        GLES2Fixture::TearDown();
    }

    // One display of the drawing over grey; fingerprinted, its value.
    std::uint64_t display(const std::function<void()>& draw, bool fingerprint) {
        Driver->beginScene();
        // This grey is also what a pixel shows when the display drew nothing.
        clear(SColor(90, 90, 90, 255));
        // Begun before the frame and ended after end_display, so the whole display falls inside
        // the fingerprint.
        if (fingerprint) EXPECT_TRUE(Handler->begin_fingerprint());
        beginFrame(*Handler, Width, Height);
        draw();
        Handler->end_display();
        // Without a fingerprint the result is a plain 0, which callers do not compare.
        const std::uint64_t print = fingerprint ? Handler->end_fingerprint() : 0;
        Driver->endScene();
        return print;
    }

    std::unique_ptr<rendertest::HandlerOnDriver> Drawing;
    // Points into Drawing, which owns the handler, and is invalid once Drawing is reset.
    swfplayer::render_handler_zorvik* Handler = nullptr;
};

// A red square and a translucent green bar.
void baseDrawing(swfplayer::render_handler& r) {
    // The square and the bar overlap at x 8 to 24, y 20 to 24. As the bar is translucent, their
    // order and the bar's blend change the pixels there.
    fillRect(r, 8, 8, 24, 24, rgba(200, 20, 20, 255));
    fillRect(r, 0, 20, 64, 26, rgba(20, 200, 20, 128));
}

TEST_F(RenderHandlerFingerprint, AFingerprintedDisplayDrawsNothingAndTellsEveryVisibleChange) {
    // The statistics are global and may already hold earlier draws, so the count is compared with
    // its value from before the display.
    const long long draws = swfplayer::get_render_stats().m_draw_calls;
    const std::uint64_t base = display([&] { baseDrawing(*Handler); }, true);
    EXPECT_EQ(swfplayer::get_render_stats().m_draw_calls, draws);
    // The pixel lies inside the red square, so it would be red if anything had been drawn.
    EXPECT_TRUE(pixelNear(pixel(16, 16), {90, 90, 90, 255}));
    EXPECT_FALSE(Handler->is_fingerprinting());
    // A second display of the same drawing must give the same value, so nothing that differs from
    // one display to the next may enter it.
    EXPECT_EQ(display([&] { baseDrawing(*Handler); }, true), base);

    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"another colour",
         [&] {
             // Blue goes from 20 to 21, the smallest step a colour channel can take.
             fillRect(*Handler, 8, 8, 24, 24, rgba(200, 20, 21, 255));
             fillRect(*Handler, 0, 20, 64, 26, rgba(20, 200, 20, 128));
         }},
        {"moved by a pixel",
         [&] {
             fillRect(*Handler, 9, 8, 25, 24, rgba(200, 20, 20, 255));
             fillRect(*Handler, 0, 20, 64, 26, rgba(20, 200, 20, 128));
         }},
        {"another alpha through the colour transform",
         [&] {
             // The shapes and their own colours stay as they were; half the alpha comes from the
             // transform alone. The identity is put back before the display ends.
             Handler->set_cxform(rendertest::makeCxform(1, 1, 1, 0.5f, 0, 0, 0, 0));
             baseDrawing(*Handler);
             Handler->set_cxform(swfplayer::cxform());
         }},
        {"the other order",
         [&] {
             // The two shapes are the same as in the base drawing, so a value that merely summed
             // them up would miss this.
             fillRect(*Handler, 0, 20, 64, 26, rgba(20, 200, 20, 128));
             fillRect(*Handler, 8, 8, 24, 24, rgba(200, 20, 20, 255));
         }},
        {"another blend",
         [&] {
             fillRect(*Handler, 8, 8, 24, 24, rgba(200, 20, 20, 255));
             // Mode 3 multiplies. It applies to the bar alone, and the geometry and colours stay
             // the same.
             Handler->set_blend_mode(3);
             fillRect(*Handler, 0, 20, 64, 26, rgba(20, 200, 20, 128));
             Handler->set_blend_mode(0);
         }},
        {"under a mask",
         [&] {
             // The mask reaches to x 32. The square lies wholly inside it, but the bar runs to 64
             // and is cut.
             Handler->begin_submit_mask();
             fillRect(*Handler, 0, 0, 32, 32, rgba(255, 255, 255, 255));
             Handler->end_submit_mask();
             baseDrawing(*Handler);
             Handler->disable_mask();
         }},
        {"a texture's pixels changed",
         [&] {
             // No texture is used by the shapes, so the call by itself has to change the value:
             // pixels can change while the geometry and the texture object stay the same.
             swfplayer::texture_content_changed();
             baseDrawing(*Handler);
         }},
        {"one more shape", [&] {
             baseDrawing(*Handler);
             fillRect(*Handler, 40, 2, 44, 6, rgba(0, 0, 200, 255));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(display(c.draw, true), base);
    }
    // Drawn for real, the same drawing shows, and its value after is the one from before.
    display([&] { baseDrawing(*Handler); }, false);
    // At y 16 the square is not yet under the bar, which starts at y 20, so the plain red is
    // expected.
    EXPECT_TRUE(pixelNear(pixel(16, 16), {200, 20, 20, 255}));
    // Two new displays are compared with each other and not with base, because
    // texture_content_changed() has been called since base was taken.
    const std::uint64_t again = display([&] { baseDrawing(*Handler); }, true);
    const std::uint64_t once = display([&] { baseDrawing(*Handler); }, true);
    EXPECT_EQ(again, once);
}

TEST_F(RenderHandlerFingerprint, OnlyAnOpaqueRectangleOverTheWholeFrameCoversTheDisplay) {
    // The frame is Width x Height pixels (64 x 32); corners in pixels.
    const std::uint16_t halves[] = {0, 1, 2, 1, 3, 2};
    // With the corners in strip order, these triangles share the edge 0-1 and lie on the same side
    // of it. Each has half the rectangle's area, so the areas add up to the whole, yet they
    // overlap and leave a gap at the edge 2-3.
    const std::uint16_t sameSide[] = {0, 1, 2, 0, 1, 3};
    auto quad = [&](float x0, float y0, float x1, float y1, const std::uint16_t* indices) {
        const std::vector<float> p = rendertest::stripRect(x0, y0, x1, y1);
        // The colour is opaque, so in the indexed cases the triangles alone decide whether the
        // frame is covered.
        Handler->fill_style_color(0, rgba(16, 24, 40, 255));
        Handler->draw_indexed_triangles(p.data(), 4, indices, 6);
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
        bool covered;
    };
    const Case cases[] = {
        {"the frame exactly", [&] { fillRect(*Handler, 0, 0, 64, 32, rgba(16, 24, 40, 255)); }, true},
        {"well past the frame", [&] { fillRect(*Handler, -64, -32, 128, 64, rgba(16, 24, 40, 255)); }, true},
        {"as two indexed halves", [&] { quad(0, 0, 64, 32, halves); }, true},
        {"under other shapes", [&] {
             // The frame is covered by the first shape, and a translucent one drawn over it does
             // not undo that.
             fillRect(*Handler, 0, 0, 64, 32, rgba(16, 24, 40, 255));
             fillRect(*Handler, 4, 4, 8, 8, rgba(255, 255, 255, 100));
         }, true},
        {"translucent", [&] { fillRect(*Handler, 0, 0, 64, 32, rgba(16, 24, 40, 254)); }, false},
        {"a pixel short", [&] { fillRect(*Handler, 0, 0, 63, 32, rgba(16, 24, 40, 255)); }, false},
        {"two triangles on one side", [&] { quad(0, 0, 64, 32, sameSide); }, false},
        {"in the multiply blend", [&] {
             // Multiplying lets the background show through even at full alpha, so a rectangle
             // over the whole frame hides nothing for certain.
             Handler->set_blend_mode(3);
             fillRect(*Handler, 0, 0, 64, 32, rgba(16, 24, 40, 255));
             Handler->set_blend_mode(0);
         }, false},
        {"inside a mask", [&] {
             // The rectangle is opaque and large enough, but the mask lets just its 8 x 8 corner
             // through.
             Handler->begin_submit_mask();
             fillRect(*Handler, 0, 0, 8, 8, rgba(255, 255, 255, 255));
             Handler->end_submit_mask();
             fillRect(*Handler, 0, 0, 64, 32, rgba(16, 24, 40, 255));
             Handler->disable_mask();
         }, false},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fingerprinted display draws nothing, so the answer has to come from the submitted
        // shapes and must be the same both ways.
        for (bool fingerprint : {false, true}) {
            display(c.draw, fingerprint);
            EXPECT_EQ(Handler->display_covered(), c.covered) << (fingerprint ? "fingerprinted" : "drawn");
        }
    }
    // A viewport that is not the whole target covers only itself.
    Driver->beginScene();
    // The viewport is 32 of the 64 pixels wide and the movie's range shrinks with it (32 * 20 =
    // 640 units), so a pixel is still 20 units. The rectangle below fills this viewport completely
    // but half of the target.
    Handler->begin_display(rgba(), 0, 0, Width / 2, Height, 0, Width * 10.0f, 0, Height * 20.0f);
    fillRect(*Handler, 0, 0, 32, 32, rgba(16, 24, 40, 255));
    Handler->end_display();
    Driver->endScene();
    EXPECT_FALSE(Handler->display_covered());
}

} // namespace render_handler_fingerprint_test
