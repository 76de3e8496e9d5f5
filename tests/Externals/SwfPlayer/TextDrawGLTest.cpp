// Text on Mesa, read back: a DejaVu string drawn as device glyphs from the TrueType glyph cache
// matches FreeType's own rendering glyph by glyph at the expected pen positions; the glow pass
// widens the coverage; embedded glyph shapes of a writer-made font fill their squares.
#include "Externals/SwfPlayer/TrueTypeGLTestSupport.h"

#include "swfplayer/font.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/glyph_run.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler_zorvik.h"

#include "swf/SwfFonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace text_draw_gl_test {

using namespace gles2test;
namespace sw = qxtools::swf;
using swfplayer::rgba;
using swfplayer::smart_ptr;

using truetypegl::kDejaVu;

class TextDrawGL : public truetypegl::TrueTypeGLFixture {
protected:
    // A movie whose font 1 is "DejaVu Sans" without glyph shapes.
    void playFontMovie() {
        sw::Movie mv;
        mv.defineFont2(1, "DejaVu Sans", false, false);
        mv.showFrame();
        mv.end();
        Played = std::make_unique<playtest::PlayedMovie>(mv, Players.get_ptr());
    }

    // A run of the text laid out as text fields do: device glyphs at pixel size n, advances in
    // twips, starting at pixel (x, baseline).
    swfplayer::array<swfplayer::glyph_run> layout(const char* text, int n, float x, float baseline) {
        swfplayer::font* f = Played->def()->get_font(1);
        swfplayer::glyph_run run;
        run.m_font = f;
        run.m_height = n * 20.0f;
        run.m_has_x_offset = run.m_has_y_offset = true;
        run.m_x_offset = x * 20;
        run.m_y_offset = baseline * 20;
        const float s = run.m_height / 1024.0f;
        for (const char* c = text; *c; c++) {
            swfplayer::glyph_info g;
            EXPECT_TRUE(f->get_glyph(&g, *c, n));
            swfplayer::placed_glyph e;
            e.m_bitmap = g.m_bitmap;
            e.m_origin_x = g.m_uv[0];
            e.m_width_fraction = g.m_uv[1];
            e.m_origin_y = g.m_uv[2];
            e.m_height_fraction = g.m_uv[3];
            e.m_glyph_source = g.m_source_font;
            e.m_pixel_size = static_cast<std::uint16_t>(n);
            e.m_glyph_index = g.m_glyph_index;
            e.m_code = static_cast<std::uint16_t>(*c);
            e.m_advance = g.m_advance * s;
            run.m_glyphs.push_back(e);
        }
        swfplayer::array<swfplayer::glyph_run> runs;
        runs.push_back(run);
        return runs;
    }

    std::vector<unsigned char> frame(const std::function<void()>& draw) {
        Driver->beginScene();
        clear(SColor(0, 0, 0, 255));
        // As the root does: the frame knows the players' context, whose glyph caches commit at flushes.
        Handler->set_context(Players.get_ptr());
        rendertest::beginFrame(*Handler, Width, Height);
        draw();
        Handler->end_display();
        Handler->set_context(nullptr);
        Driver->endScene();
        std::vector<unsigned char> pixels;
        EXPECT_TRUE(Context->readPixels(pixels));
        return pixels;
    }
    // Red channel at (x, y from the top).
    static int red(const std::vector<unsigned char>& p, int x, int y) {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
        return p[(static_cast<std::size_t>(Height - 1 - y) * Width + x) * 4];
    }

};

TEST_F(TextDrawGL, DeviceGlyphsMatchFreeTypesOwnRendering) {
    playFontMovie();
    const char* text = "Hag";
    const int n = 16;
    const float x0 = 3, baseline = 20;
    auto runs = layout(text, n, x0, baseline);
    const rgba white(255, 255, 255, 255);
    auto pixels = frame([&] { swfplayer::draw_glyph_runs(nullptr, Played->clip(), runs, Played->def(), nullptr, 0, 0, 0); });

    // FreeType's own rendering of each glyph at the pen position.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, kDejaVu, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, n);
    std::vector<int> expected(static_cast<std::size_t>(Width) * Height, 0);
    float pen = x0;
    for (const char* c = text; *c; c++) {
        ASSERT_EQ(FT_Load_Char(face, *c, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        const int left = static_cast<int>(pen) + g->bitmap_left;
        const int top = static_cast<int>(baseline) - g->bitmap_top;
        for (int y = 0; y < static_cast<int>(g->bitmap.rows); y++)
            for (int x = 0; x < static_cast<int>(g->bitmap.width); x++) {
                const int px = left + x, py = top + y;
                if (px >= 0 && py >= 0 && px < Width && py < Height)
                    expected[static_cast<std::size_t>(py) * Width + px] += g->bitmap.buffer[y * g->bitmap.pitch + x];
            }
        pen += g->metrics.horiAdvance / 64.0f;
    }
    int worst = 0;
    long total = 0, sumExpected = 0, sumDrawn = 0;
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++) {
            const int e = std::min(expected[static_cast<std::size_t>(y) * Width + x], 255);
            const int d = red(pixels, x, y);
            worst = std::max(worst, std::abs(e - d));
            total += std::abs(e - d);
            sumExpected += e;
            sumDrawn += d;
        }
    EXPECT_GT(sumExpected, 255 * 20) << "the text has ink";
    EXPECT_LE(worst, 24);
    EXPECT_LE(total, sumExpected / 50) << "drawn " << sumDrawn << " expected " << sumExpected;
    (void)white;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST_F(TextDrawGL, AGlowPassWidensTheCoverage) {
    playFontMovie();
    auto runs = layout("I", 16, 20, 22);
    auto inked = [&](const std::vector<unsigned char>& p) {
        int count = 0;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++) count += red(p, x, y) > 8;
        return count;
    };
    auto plain = frame([&] { swfplayer::draw_glyph_runs(nullptr, Played->clip(), runs, Played->def(), nullptr, 0, 0, 0); });
    const rgba glowColour(255, 255, 255, 255);
    auto glow = frame(
        [&] { swfplayer::draw_glyph_runs(nullptr, Played->clip(), runs, Played->def(), &glowColour, 3, 0, 0); });
    EXPECT_GT(inked(plain), 10);
    EXPECT_GT(inked(glow), inked(plain) + 10);
    // The glow reaches columns beside the stem that the plain glyph leaves dark.
    int leftOfStem = Width;
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++)
            if (red(plain, x, y) > 8) leftOfStem = std::min(leftOfStem, x);
    ASSERT_LT(leftOfStem, Width);
    int glowLeft = Width;
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++)
            if (red(glow, x, y) > 8) glowLeft = std::min(glowLeft, x);
    EXPECT_LT(glowLeft, leftOfStem + 1);
}

TEST_F(TextDrawGL, EmbeddedGlyphShapesFillTheirSquares) {
    sw::FontDesc font;
    font.name = "Embedded";
    sw::Shape s; // 512 x 512 units above the baseline
    s.move(0, -512).style(1, std::nullopt, std::nullopt).straight(512, 0).straight(0, 512).straight(-512, 0).straight(0, -512);
    font.glyphs = {{'A', s.records, 600}};
    sw::Movie mv;
    mv.header().xMax = Width * 20;
    mv.header().yMax = Height * 20;
    sw::defineFontFull(mv, 2, font, sw::TAG_DEFINE_FONT2);
    sw::TextRecord r;
    r.fontId = 2;
    r.height = 400; // 20 pixels: the square is 10 x 10 pixels
    r.color = sw::Rgba{40, 200, 90, 255};
    r.x = 100;
    r.y = 400;
    r.glyphs = {{0, 300}, {0, 300}};
    sw::defineTextRecords(mv, 3, 0, 1280, 0, 640, sw::Matrix{}, {r}, sw::TAG_DEFINE_TEXT2);
    mv.placeObject(3, 1, sw::Matrix{});
    mv.showFrame();
    mv.end();
    Played = std::make_unique<playtest::PlayedMovie>(mv, Players.get_ptr());
    Played->root()->set_display_viewport(0, 0, Width, Height);
    Driver->beginScene();
    clear(SColor(0, 0, 0, 255));
    Played->root()->display();
    Driver->endScene();
    // Squares from x 5 to 15 and 20 to 30 pixels, rows 10 to 20.
    for (auto [x, y] : {std::pair{7, 12}, std::pair{13, 18}, std::pair{22, 12}, std::pair{28, 18}})
        EXPECT_TRUE(pixelNear(pixel(x, y), {40, 200, 90, 255}, 2)) << x << ", " << y;
    for (auto [x, y] : {std::pair{17, 15}, std::pair{10, 8}, std::pair{10, 22}, std::pair{32, 15}})
        EXPECT_TRUE(pixelNear(pixel(x, y), {0, 0, 0, 255}, 2)) << x << ", " << y;
}

} // namespace text_draw_gl_test
