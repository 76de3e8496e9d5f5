// The writer's menu buttons drawn by the menu layer on Mesa and read back: rounded corners and a
// border at rest, a different look under the game's focus and while pressed, and the caption
// readable on every look of a dark and of a light button.
#include "Externals/SwfPlayer/menufx/MenuGLFixture.h"
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/RenderFX.h"

#include "swf/MenuMovieExpander.h"

#include "swfplayer/freetype_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_button_looks_gl_test {

using namespace gles2test;

constexpr int kStageW = 480;
constexpr int kStageH = 320;

// Two buttons of the same size: a dark one with the white default caption and a light one with a
// dark caption, as the sample menus pair them.
const char* kMenu = R"({"movie": "looks", "background": "000000", "children": [
  {"button": "btn_dark", "x": 40, "y": 40, "w": 160, "h": 60, "color": "203060", "label": "Go", "size": 28},
  {"button": "btn_light", "x": 260, "y": 40, "w": 160, "h": 60, "color": "f0c040", "label": "Go", "size": 28,
   "textColor": "102040"}]})";

struct Button {
    const char* name;
    int x, y;
};
const Button kButtons[] = {{"btn_dark", 40, 40}, {"btn_light", 260, 40}};

double luminance(const Pixel& p) {
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

double contrast(const Pixel& a, const Pixel& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int difference(const Pixel& a, const Pixel& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// What one look of a button shows.
struct Look {
    Pixel face;     // left of the caption, at its height
    Pixel ring;     // on the border, halfway along the top
    Pixel corner;   // the corner's tip, outside the rounding
    double caption; // the caption's strongest contrast on the face
};

class MenuButtonLooksGL : public menutest::MenuGLFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startMenuLayer(kStageW, kStageH));
        swfplayer::set_font_file_lookup([](const char*, bool, bool, char* path, int size) {
            std::snprintf(path, static_cast<std::size_t>(size), "%s",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
            return true;
        });
        std::vector<qxtools::swf::ExpandedMenuMovie> movies;
        std::string error;
        ASSERT_TRUE(qxtools::swf::expandMenuDescription(kMenu, &movies, &error)) << error;
        ASSERT_EQ(movies.size(), 1u);
        Movie = menutest::writeMovie(Movies, "looks", movies[0].description);
        ASSERT_FALSE(Movie.empty());
    }
    void TearDown() override {
        swfplayer::set_font_file_lookup(nullptr);
        MenuGLFixture::TearDown();
    }

    Look look(const Button& b) {
        std::vector<unsigned char> rgba;
        EXPECT_TRUE(Context->readPixels(rgba));
        auto at = [&](int x, int y) -> Pixel {
            const std::size_t i = (static_cast<std::size_t>(kStageH - 1 - y) * kStageW + x) * 4;
            return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
        };
        Look l;
        l.face = at(b.x + 16, b.y + 18);
        l.ring = at(b.x + 80, b.y);
        l.corner = at(b.x, b.y);
        l.caption = 1.0;
        // The caption "Go" lies around the middle of the upper part.
        for (int y = b.y + 2; y < b.y + 40; ++y)
            for (int x = b.x + 50; x < b.x + 110; ++x) l.caption = std::max(l.caption, contrast(at(x, y), l.face));
        return l;
    }

    std::string Movie;
};

TEST_F(MenuButtonLooksGL, UpOverAndDownLooksDifferAndTheCaptionStaysReadable) {
    RenderFX menu;
    ASSERT_NE(menu.Load(Movie.c_str()), nullptr);
    // As the game's menus set it.
    menu.SetFlags(0xd0);
    menu.Update(34, 0);
    draw(menu);
    const Pixel black{0, 0, 0, 255};
    std::vector<Look> up;
    for (const Button& b : kButtons) {
        SCOPED_TRACE(b.name);
        up.push_back(look(b));
        const Look& l = up.back();
        EXPECT_TRUE(pixelNear(l.corner, black, 8)) << "the corner is rounded off";
        EXPECT_LT(luminance(l.ring), luminance(l.face)) << "a darker border";
        EXPECT_GE(l.caption, 4.5);
    }

    for (std::size_t i = 0; i < 2; ++i) {
        const Button& b = kButtons[i];
        SCOPED_TRACE(b.name);
        swfplayer::character* button = menu.FindCharacter(b.name);
        ASSERT_NE(button, nullptr);

        // The game's focus (the pointer's hover or the keys'): lighter, with its ring.
        menu.SetHighlight(button);
        menu.Update(34, 0);
        draw(menu);
        const Look over = look(b);
        EXPECT_GT(difference(over.face, up[i].face), 20);
        EXPECT_GT(difference(over.ring, up[i].ring), 200) << "the focus ring stands out";
        EXPECT_GE(over.caption, 3.0);
        const Look other = look(kButtons[1 - i]);
        EXPECT_LE(difference(other.face, up[1 - i].face), 6) << "the other button keeps its look";
        menu.SetHighlight(nullptr);
        menu.Update(34, 0);

        // Pressed: darker than at rest; lifted again when let go outside.
        const float cx = static_cast<float>(b.x + 80), cy = static_cast<float>(b.y + 30);
        menu.UpdateCursor(RenderFX::Cursor{cx, cy, 0, 1}, 0);
        menu.Update(34, 0);
        draw(menu);
        const Look down = look(b);
        EXPECT_LT(luminance(down.face), luminance(up[i].face));
        EXPECT_GT(difference(down.face, over.face), 40);
        EXPECT_GE(down.caption, 3.0);
        menu.UpdateCursor(RenderFX::Cursor{5, 300, 0, 1}, 0);
        menu.UpdateCursor(RenderFX::Cursor{5, 300, 0, 0}, 0);
        menu.Update(34, 0);
        draw(menu);
        EXPECT_LE(difference(look(b).face, up[i].face), 6);
    }
    menu.Unload();
}

} // namespace menu_button_looks_gl_test
