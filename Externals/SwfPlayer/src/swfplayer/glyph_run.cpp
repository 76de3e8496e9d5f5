/*
 * Draws laid-out text by walking its runs with a pen position and choosing a way to draw for each
 * glyph. Embedded glyphs are drawn as tessellated shapes, device glyphs as textured quads cut from
 * a glyph cache, inline images as plain quads, and characters without a glyph as an outlined box.
 * draw_glyph_runs resolves fonts, colours and scale per run and builds a matrix per glyph;
 * draw_device_glyph then finds the glyph's current cell and works out its quad and texture
 * coordinates. The pen carries over from one run to the next, so runs must be drawn in order.
 */
#include "swfplayer/glyph_run.h"

#include "swfplayer/bitmap_font.h"
#include "swfplayer/bitmap_info.h"
#include "swfplayer/character.h"
#include "swfplayer/fill_style.h"
#include "swfplayer/font.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/shape_definition.h"

#include <cmath>

namespace swfplayer {

namespace {

// The glyph's box of 448 x 688 units, drawn for a character no source has.
void draw_missing_glyph(render_handler* r, const matrix& g, rgba col) {
    // Five points for four corners: the last repeats the first to close the strip. The width is
    // 480 - 32 = 448 and the height 32 + 656 = 688, with negative y lying above the baseline.
    static const float box[] = {32, 32, 480, 32, 480, -656, 32, -656, 32, 32};
    r->set_matrix(g);
    r->line_style_color(col);
    r->draw_line_strip(box, 5);
}

// The providers of the current player's context. Either may be null, and the accessors then return
// a null cache, so callers need to test the cache alone.
struct glyph_caches {
    freetype_provider* truetype = nullptr;
    bitmap_glyph_provider* bitmaps = nullptr;
    glyph_texture_cache* truetype_cache() const { return truetype ? truetype->get_cache() : nullptr; }
    glyph_texture_cache* bitmap_cache() const { return bitmaps ? bitmaps->get_cache() : nullptr; }
};

// Draws one cached glyph as a textured quad. Here k is the TrueType provider's scale, a the glow
// and (b, c) the offset of a text-filter pass. If the glyph's cell cannot be produced, nothing is
// drawn.
void draw_device_glyph(render_handler* r, const matrix& g, const placed_glyph& e, rgba col, bool twips_font,
                       const glyph_caches& caches, float k, int a, int b, int c) {
    bitmap_info* texture = e.m_bitmap.get_ptr();
    const float wf = e.m_width_fraction;
    const float hf = e.m_height_fraction;
    const int n = e.m_pixel_size;
    // The pixel size is a divisor further down, so zero must not get past this point.
    if (n < 1) return;
    // Still in fractions of the cell, with the pen at zero: an origin of 0.25 and a width fraction
    // of 0.75 give x from -0.25 to 0.5. The scaling to font units comes last.
    rect quad(-e.m_origin_x, wf - e.m_origin_x, -e.m_origin_y, hf - e.m_origin_y);
    rect uv;
    float cell_w;
    float cell_h;
    glyph_texture_cache* tt = caches.truetype_cache();
    glyph_texture_cache* bc = caches.bitmap_cache();
    const float tex_w = static_cast<float>(texture->get_texture_width());
    const float tex_h = static_cast<float>(texture->get_texture_height());
    if (tex_w <= 0 || tex_h <= 0) return;
    // Without caches the texture is taken to hold this glyph alone, so the whole texture serves as
    // the cell and the fractions are texture coordinates already.
    if (!tt && !bc) {
        uv = rect(0, wf, 0, hf);
        cell_w = tex_w;
        cell_h = tex_h;
    } else {
        rect cell;
        // The texture's identity tells which cache the glyph came from, and with it the real type
        // behind the untyped m_glyph_source. The casts below depend on this test; a texture of
        // neither cache is not drawn.
        const bool truetype = tt && texture == tt->get_texture();
        if (truetype) {
            auto* face = static_cast<face_entity*>(const_cast<void*>(e.m_glyph_source));
            // The cell is looked up on every draw because placed_glyph stores no rectangle, and a
            // cache reset or eviction can give the glyph another place.
            if (!caches.truetype->get_cached_glyph_rect(tt, e.m_code, face, n, 0, 0, 0, &cell)) return;
        } else if (bc && texture == bc->get_texture()) {
            auto* source = static_cast<bitmap_font*>(const_cast<void*>(e.m_glyph_source));
            if (!source || !bc->get_glyph_rect(e.m_code, source, n, &cell)) return;
        } else {
            return;
        }
        cell_w = cell.width();
        cell_h = cell.height();
        const bool glow = truetype && a != 0;
        // Glow wins over an offset when both are given, and bitmap fonts get neither.
        const bool offset = truetype && !glow && (b != 0 || c != 0);
        if (glow || offset) {
            const int ex = glow ? a : b;
            const int ey = glow ? a : c;
            rect variant;
            auto* face = static_cast<face_entity*>(const_cast<void*>(e.m_glyph_source));
            if (!caches.truetype->get_cached_glyph_rect(tt, e.m_code, face, n, glow ? a : 0, glow ? 0 : b,
                                                        glow ? 0 : c, &variant))
                return;
            // The effect enlarges the image, so the sampled area and the quad grow by the same
            // number of texels and the glyph is not stretched. With a cell width of 32, a width
            // fraction of 0.75, glow 2 and k 1, gx is 4: the sampled width becomes 32 - (8 - 4) =
            // 28 texels and the quad gains 4 / 32 = 0.125 of a cell.
            const float gx = 2.0f * ex * k;
            const float gy = 2.0f * ey * k;
            uv.m_x_min = variant.m_x_min;
            uv.m_y_min = variant.m_y_min;
            uv.m_x_max = variant.m_x_min + cell_w - ((1 - wf) * cell_w - gx);
            uv.m_y_max = variant.m_y_min + cell_h - ((1 - hf) * cell_h - gy);
            quad.m_x_max += gx / cell_w;
            quad.m_y_max += gy / cell_h;
        } else {
            uv = cell;
            // Cuts off the unused part of the cell: a fraction of 0.75 in a 32-texel cell leaves
            // 24 texels.
            uv.m_x_max -= (1 - wf) * cell_w;
            uv.m_y_max -= (1 - hf) * cell_h;
        }
        uv.m_x_min /= tex_w;
        uv.m_x_max /= tex_w;
        uv.m_y_min /= tex_h;
        uv.m_y_max /= tex_h;
    }
    const float units = twips_font ? 20.0f : 1.0f;
    // Converts cell fractions to font units, 1024 to the pixel size n. A 32-texel cell at n = 16
    // spans 32 * 1024 / 16 = 2048 units. The factor 20 for twips fonts cancels the division by 20
    // in the run's scale.
    const float sx = cell_w * 1024.0f / n * units;
    const float sy = cell_h * 1024.0f / n * units;
    quad.m_x_min *= sx;
    quad.m_x_max *= sx;
    quad.m_y_min *= sy;
    quad.m_y_max *= sy;
    r->draw_bitmap(g, texture, quad, uv, col);
}

} // namespace

// The runs are not const because a font found by its id is stored in the run, which saves the
// lookup on the next draw.
void draw_glyph_runs(const matrix* text_matrix, character* instance, array<glyph_run>& runs, movie_definition_sub* m,
                     const rgba* override_color, int glow, int offset_x, int offset_y) {
    render_handler* r = get_render_handler();
    if (!r || !instance) return;
    matrix world = instance->get_world_matrix();
    if (text_matrix) world.concatenate(*text_matrix);
    // A NaN or infinite entry would spread through every glyph matrix derived from this one, so it
    // is replaced by zero.
    for (auto& row : world.m_)
        for (float& v : row)
            if (!std::isfinite(v)) v = 0;
    const cxform cx = instance->get_world_cxform();
    const float p = 1.0f;

    array<fill_style> fills;
    fills.push_back(fill_style());
    array<stroke_style> strokes;
    strokes.push_back(stroke_style());

    glyph_caches caches;
    float k = 1.0f;
    if (player* pl = instance->get_player()) {
        if (player_context* ctx = pl->get_context()) {
            // A provider of another type yields null here, and k then stays 1.
            caches.truetype = dynamic_cast<freetype_provider*>(ctx->get_glyph_provider());
            caches.bitmaps = dynamic_cast<bitmap_glyph_provider*>(ctx->get_bitmap_glyph_provider());
        }
    }
    if (caches.truetype) k = caches.truetype->m_scale;

    float x = 0;
    float y = 0;
    for (glyph_run& run : runs) {
        // A run whose font cannot be found is skipped whole: its offsets are not applied and the
        // pen stays where it was.
        if (!run.m_font && run.m_uses_font) {
            font* f = m ? m->get_font(run.m_font_id) : nullptr;
            if (!f) {
                log_error("error: text style with undefined font; font_id = %d\n", run.m_font_id);
                continue;
            }
            run.m_font = f;
        }
        // Maps font units to text units. A height of 256 with k = 1 gives 0.25, and a twips font
        // gets a twentieth of that.
        float s = run.m_height / (k * 1024.0f);
        const bool twips_font = run.m_font && run.m_font->is_twips_units();
        if (twips_font) s /= 20.0f;
        // A run without its own offset goes on from where the previous glyph left the pen.
        if (run.m_has_x_offset) x = run.m_x_offset;
        if (run.m_has_y_offset) y = run.m_y_offset;

        // The shape path gets the untransformed colour because draw_tessellated is handed the
        // colour transform separately; col already has it applied and serves the other paths.
        fills[0].m_color = run.m_color;
        rgba col = cx.transform(run.m_color);
        if (override_color) {
            col.m_r = override_color->m_r;
            col.m_g = override_color->m_g;
            col.m_b = override_color->m_b;
            // The two alphas multiply: 128 and 128 give 16384 / 255, cut to 64.
            col.m_a = static_cast<std::uint8_t>(override_color->m_a * col.m_a / 255);
        }

        for (const placed_glyph& e : run.m_glyphs) {
            matrix g = world;
            matrix local;
            local.set(0, 0, s);
            local.set(1, 1, s);
            local.set(0, 2, x);
            local.set(1, 2, y);
            g.concatenate(local);
            // A glyph with neither index nor bitmap still advances the pen, so the text after the
            // box keeps its place.
            if (e.m_glyph_index == -1 && !e.m_bitmap) {
                draw_missing_glyph(r, g, col);
            } else {
                if (run.m_underline && s != 0) {
                    // The line is drawn under the glyph's scale, so its length is divided by s
                    // first: an advance of 100 at s = 0.25 becomes 400 units. The test for zero
                    // above protects this division.
                    const float line[] = {0, 60, e.m_advance / s, 60};
                    r->set_matrix(g);
                    r->line_style_color(col);
                    r->draw_line_strip(line, 2);
                }
                if (!e.m_bitmap) {
                    if (e.m_glyph_index >= 0 && run.m_font)
                        if (shape_definition* shape = run.m_font->get_glyph_shape(e.m_glyph_index))
                            shape->draw_tessellated(g, cx, p, fills, strokes);
                } else if (e.m_kind == placed_glyph::KIND_IMAGE) {
                    // For an image the two fractions act as its size, and it stands on the
                    // baseline with its top at minus the height.
                    r->draw_bitmap(g, e.m_bitmap.get_ptr(), rect(0, e.m_width_fraction, -e.m_height_fraction, 0),
                                   rect(0, 1, 0, 1), col);
                } else if (e.m_width_fraction > 0 && e.m_height_fraction > 0) {
                    draw_device_glyph(r, g, e, col, twips_font, caches, k, glow, offset_x, offset_y);
                }
            }
            x += e.m_advance;
        }
    }
}

} // namespace swfplayer
