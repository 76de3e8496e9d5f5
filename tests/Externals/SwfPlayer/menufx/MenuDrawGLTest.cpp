// The menu layer on Mesa: a writer-made menu drawn by Render, whose button clip visibly changes
// frame after a scripted press, and a whole-layer run (two game menu objects, cursors, updates
// and renders for 120 frames, unload, shutdown and a fresh start) that leaves no table filled.
#include "Externals/SwfPlayer/menufx/MenuGLFixture.h"
#include "Externals/SwfPlayer/menufx/MenuTestSupport.h"

#include "menufx/MenuHarness.h"

#include "swfplayer/as_native.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/glyph_texture_cache.h"
#include "swfplayer/player.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/string_table.h"
#include "swfplayer/tag_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace menu_draw_gl_test {

using namespace gles2test;

// A 64 x 32 stage; btn_go (16..48, 4..28) is blue at rest and amber from "pressed".
const char* kMenu = R"(movie version=8 width=64 height=32 rate=30
background 000000
shape id=1 w=32 h=24 fill=2060c0
shape id=2 w=32 h=24 fill=e0a020
sprite id=3
place depth=1 id=1
actions
Stop
endactions
frame
label pressed
remove depth=1
place depth=1 id=2
actions
Stop
endactions
frame
endsprite
place depth=1 id=3 x=16 y=4 name=btn_go
frame
)";

class MenuDrawGL : public menutest::MenuGLFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startMenuLayer(Width, Height));
        Movie = menutest::writeMovie(Movies, "menu", kMenu);
    }

    std::string Movie;
};

TEST_F(MenuDrawGL, AScriptedPressVisiblyChangesTheButtonsFrame) {
    RenderFX menu;
    ASSERT_NE(menu.Load(Movie.c_str()), nullptr);
    menu.Update(34, 0);
    draw(menu);
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0x20, 0x60, 0xc0, 255}, 12));
    EXPECT_TRUE(pixelNear(pixel(4, 16), {0, 0, 0, 255}, 12));

    menu.UpdateCursor(RenderFX::Cursor{32, 16, 0, 1}, 0);
    draw(menu);
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0xe0, 0xa0, 0x20, 255}, 12));
    EXPECT_TRUE(pixelNear(pixel(60, 16), {0, 0, 0, 255}, 12));
    menu.Unload();
}

// A caption in the device font "_sans" (DejaVu Sans here) and an empty panel clip.
const char* kCaption = R"(movie version=8 width=64 height=32 rate=30
background 000000
font id=1 name=_sans
edittext id=2 w=60 h=28 font=1 size=16 color=ffffffff text=Hi readonly noselect
sprite id=3
frame
endsprite
place depth=1 id=2 x=2 y=2 name=caption
place depth=2 id=3 name=panel
frame
)";

TEST_F(MenuDrawGL, PreloadGlyphsRendersTheGlyphsOfTheTextFieldsUnderAClip) {
    swfplayer::set_font_file_lookup([](const char* name, bool, bool, char* path, int size) {
        if (std::string(name) != "_sans") return false;
        std::snprintf(path, static_cast<std::size_t>(size), "%s", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return true;
    });
    RenderFX menu;
    ASSERT_NE(menu.Load(menutest::writeMovie(Movies, "caption", kCaption).c_str()), nullptr);
    menu.Update(34, 0);
    auto* truetype = dynamic_cast<swfplayer::freetype_provider*>(RenderFX::GetContext()->get_glyph_provider());
    ASSERT_TRUE(truetype && truetype->get_cache());
    swfplayer::glyph_texture_cache* cache = truetype->get_cache();
    cache->reset();
    ASSERT_EQ(cache->glyph_count(), 0);
    // Under a clip without text fields nothing is rendered; under the whole movie both glyphs are.
    EXPECT_TRUE(menu.PreloadGlyphs(menu.FindCharacter("panel")));
    EXPECT_EQ(cache->glyph_count(), 0);
    EXPECT_TRUE(menu.PreloadGlyphs(nullptr));
    EXPECT_EQ(cache->glyph_count(), 2);
    draw(menu);
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(Context->readPixels(pixels));
    int ink = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) ink += pixels[i] > 128;
    EXPECT_GT(ink, 20) << "the caption draws from the preloaded glyphs";
    EXPECT_EQ(cache->glyph_count(), 2);
    menu.Unload();
    swfplayer::set_font_file_lookup(nullptr);
}

TEST_F(MenuDrawGL, AWholeLayerRunLeavesNoProcessWideTableFilled) {
    {
        MenuHarness first, second;
        ASSERT_TRUE(first.LoadMovie(Movie));
        ASSERT_TRUE(second.LoadMovie(Movie));
        second.SetFlags(0xD0);
        for (int frame = 0; frame < 120; frame++) {
            const float x = static_cast<float>(frame % 64);
            const bool down = (frame / 10) % 2 == 1;
            first.Touch(x, 16, down, 0);
            second.Touch(63 - x, 16, !down, 0);
            first.Update(33, 0);
            second.Update(33, 0);
            draw(first);
            draw(second);
        }
        EXPECT_FALSE(first.Log().empty());
        first.Unload();
        second.Unload();
    }
    RenderFX::Shutdown();
    EXPECT_EQ(RenderFX::GetContext(), nullptr);
    EXPECT_EQ(swfplayer::get_render_handler(), nullptr);
    EXPECT_FALSE(swfplayer::tag_loaders_registered());
    EXPECT_EQ(swfplayer::get_libraries().size(), 0);
    EXPECT_FALSE(swfplayer::get_registered_native(swfplayer::BUILTIN_OBJECT_METHOD, swfplayer::rt_string("playSound"),
                                                  nullptr));
    EXPECT_EQ(swfplayer::get_global_string_table()->size(), 0);

    RenderFX::InitRecord init;
    init.videoDriver = Driver;
    ASSERT_NE(RenderFX::Initialize(init), nullptr);
    RenderFX menu;
    ASSERT_NE(menu.Load(Movie.c_str()), nullptr);
    menu.Update(34, 0);
    draw(menu);
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0x20, 0x60, 0xc0, 255}, 12));
}

} // namespace menu_draw_gl_test
