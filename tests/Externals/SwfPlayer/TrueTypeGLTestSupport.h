// Text drawn on Mesa: the engine render handler on an OpenGL ES 2.0 driver, and a player context
// whose TrueType provider opens "DejaVu Sans" by path (256 x 256 glyph cache).
#pragma once

#include "Externals/SwfPlayer/PlayTestSupport.h"
#include "Externals/SwfPlayer/RenderHandlerTestSupport.h"
#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "swfplayer/freetype_provider.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler_zorvik.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace truetypegl {

inline const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Builds the chain a text test draws through: driver, render handler, font lookup, then player
// context with its glyph provider. SetUp leaves Played empty; each test fills it with a movie
// created on Players.
class TrueTypeGLFixture : public gles2test::GLES2Fixture {
protected:
    void SetUp() override {
        GLES2Fixture::SetUp();
        // A failed ASSERT leaves SetUp early, yet TearDown still runs, so its resets must cope
        // with members still null.
        ASSERT_TRUE(makeDriver());
        Drawing = std::make_unique<rendertest::HandlerOnDriver>(Folder, Driver);
        Handler = Drawing->Handler.get();
        ASSERT_TRUE(Handler->is_ready());
        swfplayer::set_render_handler(Handler);
        // Only the exact name matches, and both bool arguments are ignored, so every variant of
        // that name gets the same file.
        swfplayer::set_font_file_lookup([](const char* name, bool, bool, char* path, int size) {
            if (std::string(name) != "DejaVu Sans") return false;
            std::snprintf(path, static_cast<std::size_t>(size), "%s", kDejaVu);
            return true;
        });
        Players = new swfplayer::player_context;
        Truetype = new swfplayer::freetype_provider(256, 256);
        Truetype->m_use_file_opener = false;
        Players->set_glyph_provider(Truetype);
    }
    void TearDown() override {
        // The movie goes first because it was built on the context that Players holds.
        Played.reset();
        Players = nullptr;
        swfplayer::set_font_file_lookup(nullptr);
        // Destroys the handler too, while the base fixture's driver still exists.
        Drawing.reset();
        GLES2Fixture::TearDown();
    }

    std::unique_ptr<rendertest::HandlerOnDriver> Drawing;
    // Borrowed from Drawing and dangling once that is reset.
    swfplayer::render_handler_zorvik* Handler = nullptr;
    swfplayer::smart_ptr<swfplayer::player_context> Players;
    swfplayer::freetype_provider* Truetype = nullptr;
    std::unique_ptr<playtest::PlayedMovie> Played;
};

} // namespace truetypegl
