// Text fields on Mesa, read back: background and border around centred DejaVu text, a glow
// filter's pass around the glyphs, and the red caret of a focused field.
#include "Externals/SwfPlayer/TrueTypeGLTestSupport.h"

#include "swfplayer/edit_text_character.h"
#include "swfplayer/event_id.h"
#include "swfplayer/font.h"
#include "swfplayer/movie_definition_sub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace edit_text_gl_test {

using namespace gles2test;
namespace sw = qxtools::swf;
using swfplayer::rgba;
using swfplayer::smart_ptr;

class EditTextGL : public truetypegl::TrueTypeGLFixture {
protected:
    void SetUp() override {
        TrueTypeGLFixture::SetUp();
        sw::Movie mv;
        mv.header().xMax = Width * 20;
        mv.header().yMax = Height * 20;
        mv.defineFont2(1, "DejaVu Sans", false, false);
        mv.showFrame();
        mv.end();
        Played = std::make_unique<playtest::PlayedMovie>(mv, Players.get_ptr());
        Played->root()->set_display_viewport(0, 0, Width, Height);
    }

    // A field of w x h pixels at (x, y) in DejaVu Sans of 16 pixels.
    swfplayer::edit_text_character* place(float x, float y, float w, float h, rgba colour) {
        swfplayer::character* ch = Played->clip()->create_text_field(swfplayer::rt_string("field"), 1, x, y, w, h);
        auto* field = static_cast<swfplayer::edit_text_character*>(ch);
        swfplayer::text_field_definition* def = field->get_definition();
        def->m_font = Played->def()->get_font(1);
        field->m_font = def->m_font;
        field->m_text_height = 320;
        field->m_color = colour;
        return field;
    }

    std::vector<unsigned char> frame() {
        Driver->beginScene();
        clear(SColor(0, 0, 0, 255));
        Played->root()->display();
        Driver->endScene();
        std::vector<unsigned char> pixels;
        EXPECT_TRUE(Context->readPixels(pixels));
        return pixels;
    }
    // Channel c of (x, y from the top).
    static int at(const std::vector<unsigned char>& p, int x, int y, int c) {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
        return p[(static_cast<std::size_t>(Height - 1 - y) * Width + x) * 4 + c];
    }
};

TEST_F(EditTextGL, ABorderedFieldFillsItsBackgroundAndCentresItsText) {
    auto* field = place(4, 4, 56, 24, rgba(255, 255, 255, 255));
    field->get_definition()->m_border = true;
    field->m_alignment = 2;
    field->m_background_color = rgba(0, 0, 255, 255);
    field->set_text_value(swfplayer::rt_string("HH"), false);
    auto p = frame();

    EXPECT_EQ(at(p, 1, 1, 2), 0) << "outside the field";
    EXPECT_GT(at(p, 6, 26, 2), 200) << "the background inside the field";
    EXPECT_LT(at(p, 6, 26, 0), 40);
    // The border: a black outline where the background would be blue.
    int dark_edge = 0;
    for (int x = 6; x < 58; x++) dark_edge += at(p, x, 4, 2) < 100;
    EXPECT_GT(dark_edge, 45) << "the top edge";
    EXPECT_GT(at(p, 6, 5, 2), 200) << "blue just below the top edge";

    // White ink, centred in the field less its four-pixel wrap margin.
    int left = Width, right = -1;
    for (int y = 4; y < 28; y++)
        for (int x = 4; x < 60; x++)
            if (at(p, x, y, 0) > 128 && at(p, x, y, 1) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "the text has ink";
    const float centre = (left + right + 1) / 2.0f;
    EXPECT_NEAR(centre, 4 + (56 - 4) / 2.0f, 2.5f);
    EXPECT_GT(left, 12) << "not left-aligned";
}

TEST_F(EditTextGL, AGlowFilterDrawsAColouredPassAroundTheGlyphs) {
    auto* field = place(4, 4, 56, 24, rgba(0, 255, 0, 255));
    field->set_text_value(swfplayer::rt_string("I"), false);
    auto reddish = [&](const std::vector<unsigned char>& p) {
        int n = 0;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++) n += at(p, x, y, 0) > 40;
        return n;
    };
    auto plain = frame();
    EXPECT_EQ(reddish(plain), 0);

    swfplayer::effect e;
    swfplayer::filter glow;
    glow.m_type = swfplayer::filter::GLOW;
    glow.m_color = 0xFFFF0000u;
    glow.m_blur_x = glow.m_blur_y = 3;
    glow.m_strength = 10;
    e.m_filters.push_back(glow);
    field->set_effect(e);
    auto glowing = frame();
    EXPECT_GT(reddish(glowing), 20);
    // The green glyph still stands over the glow.
    int green = 0;
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++) green += at(glowing, x, y, 1) > 128;
    EXPECT_GT(green, 5);
}

TEST_F(EditTextGL, AFocusedFieldDrawsARedCaretAfterItsText) {
    auto* field = place(4, 4, 56, 24, rgba(255, 255, 255, 255));
    field->set_text_value(swfplayer::rt_string("H"), false);
    auto before = frame();
    field->handle_event(swfplayer::event_id(swfplayer::event_id::SETFOCUS));
    ASSERT_TRUE(field->has_focus());
    auto p = frame();
    const int caret_x = 4 + static_cast<int>(field->get_caret_x() / 20);
    const int top = 4 + static_cast<int>(field->get_caret_y() / 20);
    int red_rows = 0;
    for (int y = top; y < top + 16; y++) {
        bool red = false;
        for (int x = caret_x - 2; x <= caret_x + 2; x++)
            red |= at(p, x, y, 0) > 200 && at(p, x, y, 1) < 60 && at(p, x, y, 2) < 60;
        red_rows += red;
    }
    EXPECT_GE(red_rows, 12) << "caret at x " << caret_x << " from row " << top;
    int red_before = 0;
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++) red_before += at(before, x, y, 0) > 200 && at(before, x, y, 1) < 60;
    EXPECT_EQ(red_before, 0) << "no caret without focus";
}

TEST_F(EditTextGL, AFieldDrawsAgainAfterItsFacesWereDroppedAndReloadsItsGlyphVariants) {
    auto* field = place(4, 4, 56, 24, rgba(255, 255, 255, 255));
    swfplayer::effect e;
    swfplayer::filter glow;
    glow.m_type = swfplayer::filter::GLOW;
    glow.m_color = 0xFFFF0000u;
    glow.m_blur_x = glow.m_blur_y = 2;
    glow.m_strength = 10;
    e.m_filters.push_back(glow);
    field->set_effect(e);
    field->set_text_value(swfplayer::rt_string("HI"), false);
    auto ink = [&](const std::vector<unsigned char>& p) {
        int white = 0, red = 0;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++) {
                white += at(p, x, y, 0) > 200 && at(p, x, y, 1) > 200;
                red += at(p, x, y, 0) > 40 && at(p, x, y, 1) < 40;
            }
        return std::make_pair(white, red);
    };
    const auto before = ink(frame());
    ASSERT_GT(before.first, 10);
    ASSERT_GT(before.second, 10);

    // A language change drops the loaded faces and the cache; the laid-out runs must not keep
    // pointing at the freed faces.
    Truetype->clear_faces();
    Truetype->get_cache()->reset();
    ASSERT_EQ(Truetype->face_count(), 0);
    field->reload_glyph_images();
    // Both codes, plain and with the glow, are in the cache before anything is drawn.
    EXPECT_EQ(Truetype->get_cache()->glyph_count(), 4);
    const auto after = ink(frame());
    EXPECT_NEAR(after.first, before.first, before.first / 10 + 2);
    EXPECT_NEAR(after.second, before.second, before.second / 10 + 2);
}

} // namespace edit_text_gl_test
