/*
 * Turns a text field's string into positioned glyph runs, draws them with filters, border and
 * caret, and handles focus, keys, script properties and text formats. Text arrives from scripts,
 * keys or a bound variable and passes through store_text(), which cuts it to length and calls
 * relayout(); that rebuilds the runs from nothing. The layout methods share a pen, a line start
 * and a break point kept in members, so several runs can continue one line. Drawing and glyph
 * reloading first check the glyph source generation, since runs refer to textures that may have
 * been replaced. Layout units are twentieths of a pixel.
 */
#include "swfplayer/edit_text_character.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/as_native.h"
#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_font.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/event_id.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/glyph_texture_cache.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/render_handler_zorvik.h"
#include "swfplayer/root.h"
#include "swfplayer/standard_properties.h"
#include "swfplayer/utf8.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace swfplayer {

namespace {

// Counts each failed glyph lookup, including those that are no longer logged.
std::atomic<int> s_missing_glyph_messages{0};

// Null when there is no player or context, or when the context's provider is of another kind;
// callers test for that.
freetype_provider* truetype_of(player* p) {
    player_context* c = p ? p->get_context() : nullptr;
    return c ? dynamic_cast<freetype_provider*>(c->get_glyph_provider()) : nullptr;
}

bitmap_glyph_provider* bitmap_fonts_of(player* p) {
    player_context* c = p ? p->get_context() : nullptr;
    return c ? dynamic_cast<bitmap_glyph_provider*>(c->get_bitmap_glyph_provider()) : nullptr;
}

// The TrueType provider's scale K (1 without one).
float glyph_scale(player* p) {
    freetype_provider* tt = truetype_of(p);
    return tt ? tt->m_scale : 1.0f;
}

// Packs red, green and blue and leaves alpha out: (255, 128, 0) gives 16711680 + 32768 + 0 =
// 16744448.
int colour_number(const rgba& c) { return c.m_r * 65536 + c.m_g * 256 + c.m_b; }

rgba colour_of_number(double n) {
    // Infinity and NaN become 0 before the integer conversion. Going through a signed 64-bit value
    // lets negative numbers wrap: -1 gives white. The result is opaque whatever the top byte
    // holds.
    const auto v = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::isfinite(n) ? n : 0));
    return rgba(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), 255);
}

// The filters a field draws with: its own, else those of its nearest ancestor that has any.
const array<filter>* filters_for(character* ch) {
    // The first non-empty list is used whole; lists of several ancestors are not combined.
    for (character* c = ch; c; c = c->get_parent())
        if (c->get_effect().m_filters.size() > 0) return &c->get_effect().m_filters;
    return nullptr;
}

} // namespace

int missing_glyph_messages() { return s_missing_glyph_messages.load(); }
void reset_missing_glyph_messages() { s_missing_glyph_messages = 0; }

edit_text_character::edit_text_character(player* p, text_field_definition* def, character* parent, int id)
    : character(p, parent, id, KIND_EDIT_TEXT), m_def(def) {
    // Needs the definition and the parent already set, as it copies the former's values and looks
    // up the bound variable through the latter.
    restore_defaults();
}

edit_text_character::~edit_text_character() = default;

void edit_text_character::set_definition(character_def* def) {
    m_def = def && def->is(AS_CHARACTER_DEF) ? static_cast<text_field_definition*>(def) : nullptr;
}

void edit_text_character::prepare_for_pool() {
    // Leaves the listeners first, so key events no longer reach a pooled field. The rest lets go
    // of the glyph textures, font and definition the field referred to.
    remove_from_key_listeners();
    m_runs.resize(0);
    m_font = nullptr;
    m_def = nullptr;
}

void edit_text_character::reinit_for_reuse(character* parent, int id) {
    character::reinit_for_reuse(parent, id);
    restore_defaults();
}

void edit_text_character::restore_defaults() {
    m_has_focus = false;
    m_cursor = 0;
    m_caret_x = m_caret_y = 0;
    m_pen_x = m_pen_y = 0;
    m_line_start_run = 0;
    m_break_run = 0;
    // -1 means the line has no place to break yet.
    m_break_glyph = -1;
    m_letter_spacing = 0;
    m_background_color = rgba(255, 255, 255, 255);
    m_html = false;
    if (m_def) {
        m_color = m_def->m_color;
        m_text_height = m_def->m_text_height;
        m_font = m_def->m_font;
        m_alignment = m_def->m_alignment;
        m_left_margin = m_def->m_left_margin;
        m_right_margin = m_def->m_right_margin;
        m_indent = m_def->m_indent;
        m_leading = m_def->m_leading;
        m_text = m_def->m_default_text;
    } else {
        m_text = rt_string();
    }
    m_fill_styles.resize(0);
    m_fill_styles.push_back(fill_style());
    m_stroke_styles.resize(0);
    // Lays out the default text first. to_string() then takes over the bound variable's value if
    // there is one, and set_text_value() writes the result back, so a variable that didn't exist
    // starts with the default text.
    relayout(false);
    const rt_string current(to_string());
    set_text_value(current, false);
    // Only a field with a bound variable has something to poll, so others are skipped by the
    // list's advance.
    m_need_advance = m_def && !m_def->m_variable_name.empty();
}

// The cursor counts bytes from 0 to the text's length, both included: 9 in a text of 3 becomes 3.
void edit_text_character::set_cursor(int cursor) { m_cursor = std::clamp(cursor, 0, m_text.length()); }

// Layout.

void edit_text_character::relayout(bool html) {
    m_runs.resize(0);
    // Recorded before any glyph is fetched, so a source change during the layout is still noticed
    // by the next refresh.
    m_glyph_generation = glyph_source_generation();
    m_pen_x = m_pen_y = 0;
    m_line_start_run = m_break_run = 0;
    m_break_glyph = -1;
    for (float& v : m_text_bounds) v = 0;
    // Without a font or definition the field has no runs, and the reset state above stands.
    if (!m_font || !m_def) return;
    if (html) {
        array<run_style> styles;
        lay_out_html(&styles, this);
    } else {
        run_style style;
        style.m_font = m_font;
        style.m_size = static_cast<int>(m_text_height);
        style.m_color = m_color;
        lay_out_run(m_text.c_str(), m_text.length(), style, false);
    }
    // Lines that ended inside the text were aligned when they closed; this aligns the last, still
    // open one.
    align_line(m_pen_x);
    if (!m_def->m_multiline && m_runs.size() > 1) {
        const float y0 = m_runs[0].m_y_offset;
        const float h0 = m_runs[0].m_height;
        float y_max = 0;
        for (const glyph_run& r : m_runs)
            if (r.m_has_y_offset) y_max = std::max(y_max, r.m_y_offset);
        // Recentres the runs of a single-line field that came out as several. With a first
        // baseline of 300, height 240 and lowest baseline 600 the shift is 300 - 120 - 300 = -120,
        // so the baselines become 180 and 480.
        const float shift = y0 - h0 / 2 - y_max / 2;
        for (glyph_run& r : m_runs)
            if (r.m_has_y_offset) r.m_y_offset += shift;
    }
}

// Runs hold textures and glyph sources from the last layout, so anything that reads them calls
// this first. The stored html flag makes the text be read the same way again.
void edit_text_character::refresh_glyph_sources() {
    if (m_glyph_generation != glyph_source_generation()) relayout(m_html);
}

void edit_text_character::align_line(float width) {
    if (!m_def) return;
    const rect& b = m_def->bound();
    // The free width of the line. A field 2000 wide without margin and a line of 920 leave 2000 -
    // 920 - 80 = 1000: right alignment (1) shifts by 1000, centre (2) by 500, and other values by
    // nothing.
    const float room = (b.m_x_max - b.m_x_min) - m_right_margin - width - 80;
    float shift = 0;
    if (m_alignment == 1)
        shift = room;
    else if (m_alignment == 2)
        shift = room / 2;
    // Starts at the open line's first run, so lines already aligned are not shifted again.
    for (int i = m_line_start_run; i < m_runs.size(); i++)
        if (m_runs[i].m_has_x_offset) m_runs[i].m_x_offset += shift;
    m_caret_x += shift;
}

void edit_text_character::lower_line(float y, float new_y) {
    // Walks back over the runs that share the baseline and stops at the first that differs. The
    // exact comparison works because runs on one line are given the same stored value.
    for (int i = m_runs.size() - 1; i >= 0 && m_runs[i].m_y_offset == y; i--) m_runs[i].m_y_offset = new_y;
}

void edit_text_character::lay_out_run(const char* text, int length, const run_style& style, bool html) {
    font* f = style.m_font.get_ptr();
    if (!f || !m_def) return;
    const float size = static_cast<float>(style.m_size);
    // Converts font units to layout units. Size 240 with a scale of 1 gives 240 / 1024 = 0.234, so
    // an advance of 512 font units becomes 120, or 6 pixels.
    float s = size / (glyph_scale(get_player()) * 1024.0f);
    if (f->is_twips_units()) s /= 20.0f;
    const int em = f->get_em_size();
    // A font without an em size, or with a line height of 0, falls back to the text size, so lines
    // still move down.
    float line_height = em != 0 ? size * (f->get_line_height() / static_cast<float>(em)) : 0;
    if (line_height == 0) line_height = size;
    const float advance_y = line_height + f->m_leading * s + m_leading;
    const float descent = f->m_descent * s;

    float b = m_pen_y + size + (f->m_leading - f->m_descent) * s;
    // Runs on one line share the lowest baseline. If the line is at 200 and this run needs 300,
    // the earlier runs move down to 300; if the line is at 300 and this run needs 200, it sits at
    // 300.
    if (m_runs.size() > 0) {
        const float last = m_runs.back().m_y_offset;
        if (last < b)
            lower_line(last, b);
        else
            b = last;
    }
    const float first_baseline = b;
    // A negative indent can pull the first line left of the margin but not past 0: margin 40 with
    // indent -100 starts at 0.
    const float indent_x = std::max(0.0f, m_left_margin + m_indent);
    float line_x = indent_x + m_pen_x;
    const float first_line_x = line_x;
    const rect& bounds = m_def->bound();
    const float wrap_width = (bounds.m_x_max - bounds.m_x_min) - m_right_margin - 80;
    const int pixel_size = static_cast<int>(size / 20);

    // Both offset flags must be set, because align_line() and the recentring in relayout() skip
    // runs without them.
    auto start_run = [&](float x, float y) {
        glyph_run r;
        r.m_font = style.m_font;
        r.m_color = style.m_color;
        r.m_underline = style.m_underline;
        r.m_height = size;
        r.m_has_x_offset = r.m_has_y_offset = true;
        r.m_x_offset = x;
        r.m_y_offset = y;
        return r;
    };
    glyph_run run = start_run(line_x, b);
    // The caret starts at the beginning of the run, which is where it stays for empty text or a
    // cursor at 0.
    m_caret_x = line_x;
    m_caret_y = b;

    const char* p = text;
    const char* const end = text + length;
    int prev = -1;
    while (p < end && *p) {
        const int position = static_cast<int>(p - text);
        int c = static_cast<int>(utf8_decode_char(&p));
        // A character cut off at the end of the run can carry the decoder past it; the clamp keeps
        // the later length checks valid.
        if (p > end) p = end;
        line_x += f->get_kerning_adjustment(prev, c) * s;
        // Takes back the advance of the previous glyph, so the next one is drawn over it. The
        // glyph stays in the run with advance 0, so a second code 8 takes back nothing more.
        if (c == 8) {
            if (run.m_glyphs.size() > 0) {
                line_x -= run.m_glyphs.back().m_advance;
                run.m_glyphs.back().m_advance = 0;
            }
            prev = c;
            continue;
        }
        // A line ends at code 13, or at code 10 unless it directly follows 13, so the pair makes
        // one break. Two 10s after a 13 make two breaks, since the second follows a 10.
        if (c == 13 || (c == 10 && prev != 13)) {
            // The run must be in the list before align_line(), which only shifts listed runs, and
            // the line start moves on only after that. The new line begins at the indent, unlike a
            // wrapped one, which begins at the margin.
            m_runs.push_back(std::move(run));
            align_line(line_x);
            run = start_run(indent_x, b + advance_y);
            m_break_glyph = -1;
            m_break_run = m_line_start_run = m_runs.size();
            b += advance_y;
            line_x = indent_x;
            prev = c;
            continue;
        }
        if (c == 10) {
            prev = c;
            continue;
        }
        prev = c;
        float width_factor = 1;
        if (c == 32 || c == 17) {
            // Remembers where the line may be broken: the index this glyph is about to get, in the
            // run that is still open and will be stored at m_runs.size().
            m_break_glyph = run.m_glyphs.size();
            m_break_run = m_runs.size();
            if (c == 17) {
                // Code 17 is a break point without width: it is placed as a space whose advance is
                // 0.
                width_factor = 0;
                c = 32;
            }
        }
        // Handled after the break test, so this space never becomes a break point.
        if (c == 160) {
            c = 32;
        } else if (html && c == '&' && end - p >= 5 && std::strncmp(p, "nbsp;", 5) == 0) {
            c = 32;
            p += 5;
        }

        glyph_info info;
        if (!f->get_glyph(&info, c, pixel_size)) {
            // Only the first ten misses are logged, across all fields, until the counter is reset.
            // The entry is still placed, so the text after it is laid out as usual.
            if (s_missing_glyph_messages.fetch_add(1) < 10)
                log_error("edit_text_character::display() -- missing glyph for char %d -- make sure character "
                          "shapes for font %s are being exported into your SWF file!\n",
                          c, f->m_name.c_str());
        }
        placed_glyph e;
        e.m_bitmap = info.m_bitmap;
        e.m_origin_x = info.m_uv[0];
        e.m_width_fraction = info.m_uv[1];
        e.m_origin_y = info.m_uv[2];
        e.m_height_fraction = info.m_uv[3];
        e.m_glyph_source = info.m_source_font;
        e.m_glyph_index = info.m_glyph_index;
        e.m_pixel_size = static_cast<std::uint16_t>(std::clamp(pixel_size, 0, 0xFFFF));
        e.m_code = static_cast<std::uint16_t>(c);
        // The letter spacing is added before scaling, and code 17 cancels both it and the glyph's
        // own advance.
        e.m_advance = (info.m_advance + m_letter_spacing) * s * width_factor;
        line_x += e.m_advance;
        run.m_glyphs.push_back(e);

        if (line_x >= wrap_width) {
            m_runs.push_back(std::move(run));
            const int closed = m_runs.size() - 1;
            run = start_run(m_left_margin, b + advance_y);
            float moved = 0;
            glyph_run& last = m_runs[closed];
            // With no break point only the glyph that crossed the edge moves to the next line. It
            // was pushed just above, so the run can't be empty here.
            if (m_break_glyph < 0) {
                placed_glyph g = last.m_glyphs.back();
                last.m_glyphs.pop_back();
                line_x -= g.m_advance;
                moved += g.m_advance;
                run.m_glyphs.push_back(std::move(g));
            } else {
                // Breaks at the remembered space, which is dropped. With glyphs of 100, "aa bb"
                // and a limit of 450, the last b reaches 500; both b glyphs move (200) and the
                // space goes (100), leaving 200 as the width to align.
                const int r = m_break_run;
                const int g = m_break_glyph;
                if (r >= 0 && r < m_runs.size() && g < m_runs[r].m_glyphs.size()) line_x -= m_runs[r].m_glyphs[g].m_advance;
                // The break point may lie in an earlier run of the same line, laid out by a
                // previous call. In that case the whole closed run moves down.
                const int from = r == closed ? g + 1 : 0;
                for (int i = from; i < last.m_glyphs.size(); i++) {
                    line_x -= last.m_glyphs[i].m_advance;
                    moved += last.m_glyphs[i].m_advance;
                    run.m_glyphs.push_back(last.m_glyphs[i]);
                }
                last.m_glyphs.resize(r == closed ? std::min(g, last.m_glyphs.size()) : 0);
            }
            align_line(line_x);
            // The open run will be stored at this index, so the new line starts with it.
            m_line_start_run = m_break_run = m_runs.size();
            m_break_glyph = -1;
            // The pen resumes after the glyphs carried down, which now begin at the left margin.
            line_x = m_left_margin + moved;
            b += advance_y;
        }
        // The caret follows the last character that starts before the cursor: with the cursor at 2
        // in "abc" it ends at the right edge of b.
        if (position < m_cursor) {
            m_caret_x = line_x;
            m_caret_y = b;
        }
        // The bounds start at zero and grow with each pen position; the textWidth and textHeight
        // properties are read from them.
        m_text_bounds[0] = std::min(m_text_bounds[0], line_x);
        m_text_bounds[1] = std::max(m_text_bounds[1], line_x);
        m_text_bounds[2] = std::min(m_text_bounds[2], b + descent);
        m_text_bounds[3] = std::max(m_text_bounds[3], b + descent);
    }
    m_caret_x += f->m_leading * s;
    // Undoes the offset used for the first baseline, which takes the caret from the baseline to
    // the top of its line. On a first line with the pen at 0 it comes back to 0.
    m_caret_y -= size + (f->m_leading - f->m_descent) * s;
    // Pushed even when it has no glyphs, so the next run still finds this line's baseline.
    m_runs.push_back(std::move(run));
    // Adds the net movement, so the next call, starting at the indent plus the pen, begins exactly
    // where this one stopped. After a line break the amount can be negative.
    m_pen_x += line_x - first_line_x;
    m_pen_y += b - first_baseline;
}

void edit_text_character::place_inline_image(const rt_string& source, int width, int height) {
    smart_ptr<bitmap_info> bitmap;
    // A bitmap exported under this name is used first, and the application's callback is asked
    // only when there is none. If neither gives a bitmap, the layout is left as it was.
    character_def* res = find_exported_resource(source);
    if (res && res->is(AS_BITMAP_CHARACTER)) {
        bitmap = static_cast<bitmap_character*>(res)->get_bitmap_info();
    } else if (bitmap_substitution_callback loader = get_bitmap_substitution_callback()) {
        if (zorvik::video::ITexture* texture = loader(source.c_str(), width, height))
            if (render_handler* r = get_render_handler()) bitmap = r->create_bitmap_info_texture(texture);
    }
    if (!bitmap) return;
    // A width or height below 1 takes the bitmap's own size in pixels.
    if (width < 1) width = bitmap->get_width();
    if (height < 1) height = bitmap->get_height();
    const float w = static_cast<float>(width) * 20.0f;
    const float h = static_cast<float>(height) * 20.0f;

    glyph_run run;
    // The image stands on the line's baseline. An image of 32 pixels is 640 high, so a line at 300
    // moves down to 640, while one of 10 pixels (200) sits on the 300.
    float y = m_pen_y + h;
    if (m_runs.size() > 0) {
        // Copied so that fields not set below carry over from the previous run; its glyphs are
        // dropped.
        run = m_runs.back();
        run.m_glyphs.resize(0);
        const float last = m_runs.back().m_y_offset;
        if (y > last)
            lower_line(last, y);
        else
            y = last;
    }
    run.m_x_offset = std::max(0.0f, m_left_margin + m_indent) + m_pen_x;
    run.m_y_offset = y;
    run.m_font = nullptr;
    run.m_uses_font = false;
    run.m_font_id = -1;
    run.m_color = rgba(255, 255, 255, 255);
    run.m_underline = false;
    run.m_height = 1024;
    run.m_has_x_offset = run.m_has_y_offset = true;

    placed_glyph g;
    g.m_kind = placed_glyph::KIND_IMAGE;
    g.m_bitmap = bitmap;
    g.m_advance = w;
    // For an image these two fields hold its full size in layout units instead of a part of a
    // texture.
    g.m_width_fraction = w;
    g.m_height_fraction = h;
    g.m_origin_x = g.m_origin_y = 0;
    g.m_pixel_size = 1024;
    g.m_glyph_index = -1;
    g.m_code = 0xFFFF;
    run.m_glyphs.push_back(std::move(g));
    // The next run starts right of the image. Nothing here wraps, so a wide image can pass the
    // field's edge.
    m_pen_x += w;
    m_runs.push_back(std::move(run));
}

// Drawing.

void edit_text_character::display() {
    root* r = get_parent() ? get_parent()->get_root() : get_root();
    // The first call only queues the field with the root. When the root draws its queue,
    // drawing_deferred() is true and the same method goes on to draw.
    if (r && r->text_on_top() && !r->drawing_deferred()) {
        r->defer_display(this);
        return;
    }
    render_handler* rh = get_render_handler();
    if (rh && m_def) {
        // Must come before anything is drawn, as it may replace all the runs.
        refresh_glyph_sources();
        const matrix world = get_world_matrix();
        // The background is painted only together with the border, so its colour has no visible
        // effect on a field without one.
        if (m_def->m_border) {
            const rect& b = m_def->bound();
            rh->set_matrix(world);
            rh->fill_style_color(0, m_background_color);
            const float strip[] = {b.m_x_min, b.m_y_min, b.m_x_max, b.m_y_min, b.m_x_min, b.m_y_max, b.m_x_max, b.m_y_max};
            rh->draw_triangle_strip(strip, 4);
            rh->line_style_color(rgba(0, 0, 0, 255));
            rh->line_style_width(0);
            const float outline[] = {b.m_x_min, b.m_y_min, b.m_x_max, b.m_y_min, b.m_x_max,
                                     b.m_y_max, b.m_x_min, b.m_y_max, b.m_x_min, b.m_y_min};
            rh->draw_line_strip(outline, 5);
        }
        // Snapping follows the field's grid fitting; the handler's own setting comes back after.
        auto* engine = dynamic_cast<render_handler_zorvik*>(rh);
        const bool snap_before = engine && engine->m_snap_to_pixels;
        if (engine) engine->m_snap_to_pixels = glyph_scale(get_player()) == 1.0f && m_def->m_grid_fit != 0;

        bool blurred = false;
        if (const array<filter>* filters = filters_for(this)) {
            // Drawn from the last filter to the first, with the text itself following after the
            // loop.
            for (int i = filters->size() - 1; i >= 0; i--) {
                const filter& f = (*filters)[i];
                const int bx = static_cast<int>(f.m_blur_x);
                const int by = static_cast<int>(f.m_blur_y);
                // The filter colour is packed with alpha in the top byte: 0x80FF0000 is red with
                // alpha 128.
                const rgba colour(static_cast<std::uint8_t>(f.m_color >> 16), static_cast<std::uint8_t>(f.m_color >> 8),
                                  static_cast<std::uint8_t>(f.m_color), static_cast<std::uint8_t>(f.m_color >> 24));
                matrix offset;
                if (f.m_type == filter::DROP_SHADOW) {
                    // Pixels turned into layout units. A distance of 4 at angle 0 with a blur of 2
                    // gives (-2 + 4) * 20 = 40 across and (-2 + 0) * 20 = -40 down.
                    offset.set(0, 2, (-bx + f.m_distance * std::cos(f.m_angle)) * 20.0f);
                    offset.set(1, 2, (-by + f.m_distance * std::sin(f.m_angle)) * 20.0f);
                    draw_glyph_runs(&offset, this, m_runs, m_def->m_movie, &colour, 0, bx, by);
                } else if (f.m_type == filter::BLUR) {
                    // A blur of zero is skipped without setting the flag, so the sharp text is
                    // still drawn.
                    if (bx == 0 && by == 0) continue;
                    offset.set(0, 2, -bx * 20.0f);
                    offset.set(1, 2, -by * 20.0f);
                    draw_glyph_runs(&offset, this, m_runs, m_def->m_movie, nullptr, 0, bx, by);
                    // The blurred drawing stands in for the text, so the sharp copy below is left
                    // out.
                    blurred = true;
                } else if (f.m_type == filter::GLOW) {
                    const float strength = std::isfinite(f.m_strength) ? f.m_strength : 0;
                    // Limited as a float first, so that the integer conversion stays in range.
                    // Alpha 200 with strength 5 gives 100; with strength 20 it gives 400, cut to
                    // 256 and then to 255.
                    const int alpha = std::clamp(static_cast<int>(std::clamp(colour.m_a * strength / 10.0f, -1.0f, 256.0f)), 0, 255);
                    if (alpha == 0) continue;
                    rgba glow = colour;
                    glow.m_a = static_cast<std::uint8_t>(alpha);
                    offset.set(0, 2, -bx * 20.0f);
                    offset.set(1, 2, -by * 20.0f);
                    draw_glyph_runs(&offset, this, m_runs, m_def->m_movie, &glow, static_cast<int>(std::max(f.m_blur_x, f.m_blur_y)),
                                    0, 0);
                }
            }
        }
        if (!blurred && m_runs.size() > 0) draw_glyph_runs(nullptr, this, m_runs, m_def->m_movie, nullptr, 0, 0, 0);
        if (m_has_focus) draw_caret();
        // Reached on each path that changed the setting, as nothing between returns early.
        if (engine) engine->m_snap_to_pixels = snap_before;
    }
    // Runs even without a render handler or definition, but not in the call that only queued the
    // field.
    if (m_custom && m_custom->m_display_callback) do_display_callback();
}

// The caret is a vertical line as tall as the text height, from the position lay_out_run() stored;
// 40 units make it 2 pixels wide.
void edit_text_character::draw_caret() {
    render_handler* rh = get_render_handler();
    if (!rh) return;
    rh->set_matrix(get_world_matrix());
    rh->line_style_color(rgba(255, 0, 0, 255));
    rh->line_style_width(40);
    const float line[] = {m_caret_x, m_caret_y, m_caret_x, m_caret_y + m_text_height};
    rh->draw_line_strip(line, 2);
}

// Asks the glyph caches again for each glyph the field draws, once per filter and once plain. The
// returned rectangles are not used; the calls are made for their effect on the caches.
void edit_text_character::reload_glyph_images() {
    refresh_glyph_sources();
    freetype_provider* tt = truetype_of(get_player());
    bitmap_glyph_provider* bitmaps = bitmap_fonts_of(get_player());
    glyph_texture_cache* tt_cache = tt ? tt->get_cache() : nullptr;
    glyph_texture_cache* bitmap_cache = bitmaps ? bitmaps->get_cache() : nullptr;
    auto pass = [&](const filter* f) {
        // The three values must match what display() passes for the same filter: a glow uses its
        // larger radius, other filters their two blur sizes.
        int a = 0, b = 0, c = 0;
        if (f && f->m_type == filter::GLOW) {
            a = static_cast<int>(std::max(f->m_blur_x, f->m_blur_y));
        } else if (f) {
            b = static_cast<int>(f->m_blur_x);
            c = static_cast<int>(f->m_blur_y);
        }
        for (const glyph_run& run : m_runs) {
            // Gives the same pixel size as the layout did: a height of 240 gives 12.
            const int n = static_cast<int>(run.m_height / 20);
            for (const placed_glyph& g : run.m_glyphs) {
                if (!g.m_bitmap || g.m_kind == placed_glyph::KIND_IMAGE) continue;
                rect cell;
                // The texture tells which cache a glyph came from, and so which type its untyped
                // source pointer has. Testing it before the cast is what makes the cast valid.
                if (tt_cache && g.m_bitmap.get_ptr() == tt_cache->get_texture()) {
                    auto* face = static_cast<face_entity*>(const_cast<void*>(g.m_glyph_source));
                    tt->get_cached_glyph_rect(tt_cache, g.m_code, face, n, a, b, c, &cell);
                } else if (bitmap_cache && g.m_bitmap.get_ptr() == bitmap_cache->get_texture() && g.m_glyph_source) {
                    auto* source = static_cast<bitmap_font*>(const_cast<void*>(g.m_glyph_source));
                    bitmap_cache->get_glyph_rect(g.m_code, source, n, &cell);
                }
            }
        }
    };
    if (const array<filter>* filters = filters_for(this))
        for (const filter& f : *filters) pass(&f);
    pass(nullptr);
}

// Text and the bound variable.

bool edit_text_character::bound_variable(as_object** target, rt_string* member) {
    if (!m_def || m_def->m_variable_name.empty()) return false;
    character* parent = get_parent();
    if (!parent) return false;
    rt_string path;
    // A name that doesn't split into a path and a member is taken as a member of the parent.
    if (as_environment::parse_path(m_def->m_variable_name, &path, member)) {
        *target = parent->find_target(path);
    } else {
        *target = parent;
        *member = m_def->m_variable_name;
    }
    // The target is handed out as a plain pointer, so callers take a counted reference before
    // using it.
    return *target != nullptr && !member->empty();
}

const char* edit_text_character::to_string() {
    as_object* target = nullptr;
    rt_string member;
    if (bound_variable(&target, &member)) {
        smart_ptr<as_object> hold(target);
        as_value value;
        // The variable can resolve to this very field, and turning that into text would feed the
        // field its own description, so it is ignored.
        if (target->get_member(member, &value) && value.to_object() != this) {
            rt_string scratch;
            const rt_string text(value.convert_to_string(scratch));
            if (text != m_text) store_text(text, false);
        }
    }
    // Points into the stored text, so it is valid only until the text changes; callers that go on
    // to change it copy it first.
    return m_text.c_str();
}

void edit_text_character::store_text(const rt_string& text, bool html) {
    // Unchanged text ends here, which spares a field that polls its variable a new layout on each
    // advance.
    if (text == m_text) return;
    m_text = text;
    // A limit of 0 means none. With a limit of 3, "hello" is stored as "hel".
    if (m_def && m_def->m_max_length > 0 && m_def->m_max_length < m_text.length()) m_text.resize(m_def->m_max_length);
    m_html = html;
    // The cut may have left the cursor past the end, and the layout places the caret from it, so
    // it is clamped first.
    set_cursor(m_cursor);
    relayout(html);
}

// The variable is written even when the text didn't change, which restore_defaults() relies on to
// publish the default text.
void edit_text_character::set_text_value(const rt_string& text, bool html) {
    store_text(text, html);
    if (!m_def || m_def->m_variable_name.empty()) return;
    as_object* target = nullptr;
    rt_string member;
    if (!bound_variable(&target, &member)) return;
    smart_ptr<as_object> hold(target);
    // The text as stored (cut to the maximum length), so the variable matches what shows.
    target->set_member(member, as_value(m_text));
}

void edit_text_character::advance(float) {
    to_string();
    m_need_advance = m_def && !m_def->m_variable_name.empty();
}

// Script properties.

bool edit_text_character::get_member(const rt_string& name, as_value* val) {
    const int index = get_property_index(name);
    // The range test relies on these property constants being consecutive, and the default case
    // below answers for the background colour.
    if (index >= PROP_TEXT && index <= PROP_BACKGROUNDCOLOR && m_def) {
        // A null value only asks whether the member exists.
        if (!val) return true;
        switch (index) {
        case PROP_TEXT:
        case PROP_HTMLTEXT: val->set_string_copy(m_text); break;
        // Bounds from 0 to 1200 read as 60 pixels.
        case PROP_TEXTWIDTH: val->set_double((m_text_bounds[1] - m_text_bounds[0]) / 20.0); break;
        case PROP_TEXTHEIGHT: val->set_double((m_text_bounds[3] - m_text_bounds[2]) / 20.0); break;
        case PROP_TEXTCOLOR: val->set_double(colour_number(m_color)); break;
        case PROP_BORDER: val->set_bool(m_def->m_border); break;
        case PROP_MULTILINE: val->set_bool(m_def->m_multiline); break;
        case PROP_WORDWRAP: val->set_bool(m_def->m_word_wrap); break;
        case PROP_TYPE: val->set_string(m_def->m_read_only ? "dynamic" : "input"); break;
        default: val->set_double(colour_number(m_background_color)); break;
        }
        return true;
    }
    if (get_registered_native(BUILTIN_EDIT_TEXT_METHOD, name, val)) return true;
    return character::get_member(name, val);
}

bool edit_text_character::set_member(const rt_string& name, const as_value& val) {
    const int index = get_property_index(name);
    if (index >= PROP_TEXT && index <= PROP_BACKGROUNDCOLOR && m_def) {
        switch (index) {
        case PROP_TEXT:
        case PROP_HTMLTEXT: {
            rt_string scratch;
            set_text_value(rt_string(val.convert_to_string(scratch)), index == PROP_HTMLTEXT);
            break;
        }
        case PROP_TEXTCOLOR:
            m_color = colour_of_number(val.to_number());
            relayout(m_html);
            break;
        case PROP_BORDER:
            // Border, multiline, word wrap and type are stored in the definition, so fields that
            // share a definition share them; only this field is laid out again here.
            m_def->m_border = val.to_bool();
            relayout(m_html);
            break;
        case PROP_MULTILINE:
            m_def->m_multiline = val.to_bool();
            relayout(m_html);
            break;
        case PROP_WORDWRAP:
            m_def->m_word_wrap = val.to_bool();
            relayout(m_html);
            break;
        case PROP_TYPE: {
            rt_string scratch;
            // The pointer may refer to the scratch string, which therefore has to live as long as
            // it is used. Other words leave the type unchanged.
            const char* type = val.convert_to_string(scratch).c_str();
            if (rt_string::stricmp(type, "input") == 0)
                m_def->m_read_only = false;
            else if (rt_string::stricmp(type, "dynamic") == 0)
                m_def->m_read_only = true;
            break;
        }
        case PROP_BACKGROUNDCOLOR:
            m_background_color = colour_of_number(val.to_number());
            relayout(m_html);
            break;
        default: break;
        }
    }
    // The value goes on to the base class for this class's own properties too.
    return character::set_member(name, val);
}

// Focus and keys.

void edit_text_character::call_focus_handler(const char* name) {
    as_value method;
    if (!get_member(rt_string(name), &method) || !method.is_function()) return;
    // The handler may remove the field, so it is kept alive until the call has returned.
    smart_ptr<edit_text_character> hold(this);
    character* parent = get_parent();
    as_environment* env = parent ? parent->get_environment() : nullptr;
    as_environment local(get_player());
    // Without a parent environment a temporary one supplies the stack.
    if (!env) env = &local;
    // The handler receives one undefined argument, taken off again below so the stack ends as it
    // began.
    env->push(as_value());
    as_value result;
    swfplayer::call_method(&result, method, env, this, 1, env->get_top_index(), name);
    env->drop(1);
}

void edit_text_character::remove_from_key_listeners() {
    root* r = get_parent() ? get_parent()->get_root() : get_root();
    if (r) r->get_key_listeners().remove(this);
}

bool edit_text_character::handle_event(const event_id& id) {
    if (!accepts_focus()) return false;
    smart_ptr<edit_text_character> hold(this);
    root* r = get_parent() ? get_parent()->get_root() : get_root();
    switch (id.m_id) {
    case event_id::SETFOCUS:
        if (r) r->set_focus(this);
        // A second focus event still tells the root, but doesn't call the handler or move the
        // cursor again.
        if (m_has_focus) return true;
        call_focus_handler("onSetFocus");
        if (r) r->get_key_listeners().add(this);
        m_has_focus = true;
        // Taking focus puts the cursor at the end, and the new layout moves the caret there.
        m_cursor = m_text.length();
        relayout(m_html);
        return true;
    case event_id::KILLFOCUS:
        if (!m_has_focus) return true;
        call_focus_handler("onKillFocus");
        // Cleared before the root's focus changes, so another kill-focus event from here on
        // returns at once.
        m_has_focus = false;
        if (r) {
            r->get_key_listeners().remove(this);
            // The focus may already have gone to another object, which must keep it.
            if (r->get_focus() == this) r->set_focus(nullptr);
        }
        relayout(m_html);
        return true;
    case event_id::KEY_PRESS: {
        set_cursor(m_cursor);
        const int length = m_text.length();
        const int code = id.m_key_code;
        switch (code) {
        case 8:
            // Removes the byte before the cursor: "abc" with the cursor at 2 becomes "ac" with the
            // cursor at 1. The cursor moves first because storing the text lays it out and places
            // the caret.
            if (m_cursor > 0) {
                rt_string text(m_text.c_str(), m_cursor - 1);
                text += m_text.c_str() + m_cursor;
                m_cursor--;
                set_text_value(text, m_html);
            }
            break;
        case 34:
        case 36:
        case 38:
            m_cursor = 0;
            relayout(m_html);
            break;
        case 37:
            m_cursor = std::max(0, m_cursor - 1);
            relayout(m_html);
            break;
        case 39:
            m_cursor = m_cursor < length ? m_cursor + 1 : length;
            relayout(m_html);
            break;
        case 33:
        case 35:
        case 40:
            m_cursor = length;
            relayout(m_html);
            break;
        case 46:
            // Removes the byte after the cursor, which stays in place: "abc" at 1 becomes "ac".
            if (m_cursor < length) {
                rt_string text(m_text.c_str(), m_cursor);
                text += m_text.c_str() + m_cursor + 1;
                set_text_value(text, m_html);
            }
            break;
        default: {
            // A zero byte would end the text: it is not inserted.
            if (code == 0) break;
            rt_string text(m_text.c_str(), m_cursor);
            text += static_cast<char>(code);
            text += m_text.c_str() + m_cursor;
            // Moved before storing, which clamps it again. In a field limited to 3, typing at the
            // end of "abc" gives 4 bytes and cursor 4; the text is cut back and the cursor returns
            // to 3.
            m_cursor++;
            set_text_value(text, m_html);
            break;
        }
        }
        return false;
    }
    default: return false;
    }
}

character* edit_text_character::find_mouse_target(float x, float y) {
    if (!m_visible || !m_def) return nullptr;
    matrix inverse;
    // The point comes in the parent's space, so it is taken through the inverse of the field's own
    // matrix before it is tested against the bounds.
    inverse.set_inverse(*m_matrix);
    inverse.transform(&x, &y);
    return m_def->bound().point_test(x, y) ? this : nullptr;
}

// Text formats.

void edit_text_character::apply_text_format(as_object* format) {
    if (!format || !m_def) return;
    smart_ptr<as_object> hold(format);
    as_value v;
    // A member the format doesn't have leaves the field's value alone. The scale turns pixels into
    // layout units: 12 becomes 240.
    auto number = [&](const char* name, float* out, float scale) {
        if (format->get_member(rt_string(name), &v)) *out = static_cast<float>(v.to_number() * scale);
    };
    number("leftMargin", &m_left_margin, 20);
    number("indent", &m_indent, 20);
    number("rightMargin", &m_right_margin, 20);
    number("leading", &m_leading, 20);
    number("letterSpacing", &m_letter_spacing, 20);
    if (format->get_member(rt_string("color"), &v)) m_color = colour_of_number(v.to_number());
    number("size", &m_text_height, 20);
    if (format->get_member(rt_string("align"), &v) && v.is_string()) {
        const rt_string& a = v.to_tu_string();
        // These numbers must agree with align_line() and with the table in fill_text_format(); an
        // unknown word changes nothing.
        if (a == "left")
            m_alignment = 0;
        else if (a == "center")
            m_alignment = 2;
        else if (a == "right")
            m_alignment = 1;
        else if (a == "justify")
            m_alignment = 3;
    }
    font* current = m_font.get_ptr();
    rt_string name = current ? current->m_name : rt_string();
    bool bold = current && current->m_bold;
    bool italic = current && current->m_italic;
    if (format->get_member(rt_string("font"), &v)) name = v.is_string() ? v.to_tu_string() : rt_string();
    if (format->get_member(rt_string("bold"), &v)) bold = v.to_bool();
    if (format->get_member(rt_string("italic"), &v)) italic = v.to_bool();
    // With the same name and style the current font is kept, and only the new measures and colour
    // need a layout.
    if (current && bold == current->m_bold && italic == current->m_italic && name == current->m_name) {
        relayout(m_html);
        return;
    }
    // A font of the movie is copied, so other text drawn with it keeps its style.
    smart_ptr<font> chosen;
    character_def* res = find_exported_resource(name);
    if (res && res->is(AS_FONT))
        chosen = copy_font(get_player(), static_cast<font*>(res));
    else
        chosen = new font(get_player());
    // Set after the copy, which brings over the source font's own information.
    chosen->m_bold = bold;
    chosen->m_italic = italic;
    chosen->m_name = name;
    m_font = chosen;
    relayout(m_html);
}

void edit_text_character::fill_text_format(as_object* format) {
    if (!format) return;
    auto set = [&](const char* name, const as_value& v) { format->set_member(rt_string(name), v); };
    set("leftMargin", as_value(m_left_margin / 20.0));
    set("indent", as_value(m_indent / 20.0));
    set("rightMargin", as_value(m_right_margin / 20.0));
    set("leading", as_value(m_leading / 20.0));
    set("letterSpacing", as_value(m_letter_spacing / 20.0));
    set("size", as_value(m_text_height / 20.0));
    // Alpha goes in the top byte and the whole is read as a signed number, so opaque white is -1
    // and opaque black -16777216. Given back to apply_text_format(), such a number yields the same
    // red, green and blue.
    const std::uint32_t argb = (static_cast<std::uint32_t>(m_color.m_a) << 24) |
                               (static_cast<std::uint32_t>(m_color.m_r) << 16) |
                               (static_cast<std::uint32_t>(m_color.m_g) << 8) | m_color.m_b;
    set("color", as_value(static_cast<double>(static_cast<std::int32_t>(argb))));
    // Indexed by the alignment number, so right comes before center; a number outside the table
    // reads as left.
    static const char* const alignments[] = {"left", "right", "center", "justify"};
    set("align", as_value(alignments[m_alignment >= 0 && m_alignment < 4 ? m_alignment : 0]));
    set("font", as_value(m_font ? m_font->m_name : rt_string()));
    set("bold", as_value(m_font && m_font->m_bold));
    set("italic", as_value(m_font && m_font->m_italic));
}

font* copy_font(player* p, const font* source) {
    font* f = new font(p);
    // A null source gives a new font with nothing copied into it, not a null result.
    if (!source) return f;
    f->copy_font_info(*source);
    f->m_has_layout = source->m_has_layout;
    f->m_twips_units = source->m_twips_units;
    f->m_movie = source->m_movie;
    // The tables are shared, not copied: a variant costs the same whatever the font's size.
    f->share_tables(*source);
    return f;
}

} // namespace swfplayer
