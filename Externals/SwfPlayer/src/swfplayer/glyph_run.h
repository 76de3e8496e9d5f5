// Laid-out text: runs of glyphs sharing font, colour, height and pen offsets, and the drawing
// shared by static text and text fields (embedded glyph shapes, device glyph quads from the
// glyph caches, images of HTML text, underlines, missing-glyph boxes and text-filter passes).
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/font.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/swf_types.h"

#include <cstdint>

namespace swfplayer {

class bitmap_info;
class character;
class movie_definition_sub;

struct placed_glyph {
    enum { KIND_GLYPH = 0, KIND_IMAGE = 2 };

    float m_advance = 512.0f;
    smart_ptr<bitmap_info> m_bitmap;
    float m_origin_x = 0;
    float m_width_fraction = 0;
    float m_origin_y = 0;
    float m_height_fraction = 0;
    const void* m_glyph_source = nullptr;
    std::uint16_t m_pixel_size = 0;
    std::int16_t m_glyph_index = -1;
    std::uint16_t m_code = 0;
    std::uint8_t m_kind = KIND_GLYPH;
};

struct glyph_run {
    int m_font_id = -1;
    smart_ptr<font> m_font;
    rgba m_color = rgba(255, 255, 255, 255);
    bool m_underline = false;
    float m_x_offset = 0;
    float m_y_offset = 0;
    float m_height = 1.0f;
    bool m_has_x_offset = false;
    bool m_has_y_offset = false;
    bool m_uses_font = true;
    array<placed_glyph> m_glyphs;
};

// Draws the runs with the instance's world matrix times text_matrix (when given). override: a
// colour replacing the runs' red, green and blue and scaling their alpha; glow a and offsets
// (b, c) select the TrueType cache's effect variants for text-filter passes.
void draw_glyph_runs(const matrix* text_matrix, character* instance, array<glyph_run>& runs, movie_definition_sub* m,
                     const rgba* override_color, int glow, int offset_x, int offset_y);

} // namespace swfplayer
