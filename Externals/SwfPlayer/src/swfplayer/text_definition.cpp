/*
 * Parses static text and text fields from their tags into definitions that later draw or create
 * characters. Static text becomes a list of glyph runs, each with its own copy of the style in
 * force, which display draws through the text matrix. A text field stores its layout and initial
 * text, and looks up its movie font only when an instance is created.
 */
#include "swfplayer/text_definition.h"

#include "swfplayer/edit_text_character.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/stream.h"

#include <cstring>

namespace swfplayer {

namespace {

// The CSMTextSettings record shared by static text and text fields.
void read_csm_settings(stream* in, int* use_flash_type, int* grid_fit, float* thickness, float* sharpness) {
    // Bits 6-7 hold the first value and bits 3-5 the second: 0x50 gives 1 and 2.
    const int flags = in->read_u8();
    *use_flash_type = (flags >> 6) & 3;
    *grid_fit = (flags >> 3) & 7;
    *thickness = in->read_fixed16();
    *sharpness = in->read_fixed16();
    in->read_u8();
}

} // namespace

void static_text_definition::read(stream* in, int tag_type, movie_definition_sub* m) {
    m_movie = m;
    m_rect.read(in);
    m_matrix.read(in);
    const int glyph_bits = in->read_u8();
    const int advance_bits = in->read_u8();

    // Declared outside the loop because font, color and height carry over when a later style
    // record omits them; the offsets are set anew by each record.
    glyph_run style;
    bool style_next = true;
    // Bytes alternate between style flags and a glyph count, and zero in either role ends the
    // list. In tag 11, flags 0x0D read a font id, an RGB color, an x offset and a height; the next
    // byte is the count.
    for (int byte = in->read_u8(); byte != 0; byte = in->read_u8()) {
        // Ends the loop when the tag lacks its closing zero; runs already stored are kept.
        if (in->get_position() > in->get_tag_end_position() || in->ran_past_data()) break;
        if (style_next) {
            if (byte & 0x08) style.m_font_id = in->read_u16();
            if (byte & 0x04) {
                if (tag_type == 11)
                    style.m_color.read_rgb(in);
                else
                    style.m_color.read_rgba(in);
            }
            style.m_has_x_offset = (byte & 0x01) != 0;
            style.m_x_offset = style.m_has_x_offset ? in->read_s16() : 0.0f;
            style.m_has_y_offset = (byte & 0x02) != 0;
            style.m_y_offset = style.m_has_y_offset ? in->read_s16() : 0.0f;
            // Shares its flag with the font id but comes after the offsets in the tag, so it
            // cannot be read together with the id.
            if (byte & 0x08) style.m_height = in->read_u16();
        } else {
            glyph_run run;
            run.m_font_id = style.m_font_id;
            run.m_color = style.m_color;
            run.m_x_offset = style.m_x_offset;
            run.m_y_offset = style.m_y_offset;
            run.m_has_x_offset = style.m_has_x_offset;
            run.m_has_y_offset = style.m_has_y_offset;
            run.m_height = style.m_height;
            for (int i = 0; i < byte; i++) {
                placed_glyph g;
                g.m_glyph_index = static_cast<std::int16_t>(in->read_uint(glyph_bits));
                g.m_advance = static_cast<float>(in->read_sint(advance_bits));
                run.m_glyphs.push_back(std::move(g));
            }
            // Glyph entries are bit-packed: 3 glyphs of 5 + 10 bits take 45 bits, leaving 3
            // padding bits to skip before the next record.
            in->align();
            m_runs.push_back(std::move(run));
        }
        style_next = !style_next;
    }
}

void static_text_definition::display(character* instance) {
    draw_glyph_runs(&m_matrix, instance, m_runs, m_movie, nullptr, 0, 0, 0);
}

void static_text_definition::read_text_settings(stream* in, int) {
    read_csm_settings(in, &m_use_flash_type, &m_grid_fit, &m_thickness, &m_sharpness);
}

// Bounds are in twentieths of a pixel, so width 100 becomes 2000. m_movie stays null, which makes
// create_character_instance use the default font.
text_field_definition::text_field_definition(player* p, float width, float height)
    : character_def(p), m_rect(0, width * 20.0f, 0, height * 20.0f) {}

void text_field_definition::read(stream* in, int, movie_definition_sub* m) {
    m_movie = m;
    m_rect.read(in);
    in->align();
    // Sixteen flags precede the optional values, and even unused bits must be read to keep the
    // later ones in place. A value whose flag is clear keeps its member default.
    const bool has_text = in->read_bit();
    m_word_wrap = in->read_bit();
    m_multiline = in->read_bit();
    m_password = in->read_bit();
    m_read_only = in->read_bit();
    const bool has_color = in->read_bit();
    const bool has_max_length = in->read_bit();
    const bool has_font = in->read_bit();
    in->read_bit(); // has font class
    m_auto_size = in->read_bit();
    const bool has_layout = in->read_bit();
    m_no_select = in->read_bit();
    m_border = in->read_bit();
    in->read_bit(); // was static
    m_html = in->read_bit();
    m_use_outlines = in->read_bit();
    if (has_font) {
        m_font_id = in->read_u16();
        m_text_height = in->read_u16();
    }
    if (has_color) m_color.read_rgba(in);
    if (has_max_length) m_max_length = in->read_u16();
    if (has_layout) {
        m_alignment = in->read_u8();
        m_left_margin = in->read_u16();
        m_right_margin = in->read_u16();
        m_indent = in->read_s16();
        m_leading = in->read_s16();
    }
    in->read_zstring(&m_variable_name);
    if (has_text) {
        rt_string text;
        in->read_zstring(&text);
        m_default_text = first_element_text(text);
    }
}

rt_string first_element_text(const rt_string& text) {
    const char* s = text.c_str();
    const char* close = std::strstr(s, "</");
    if (!close) return text;
    const char* open = nullptr;
    for (const char* c = s; c < close; c++)
        if (*c == '>') open = c;
    if (!open) return text;
    // For "a>Hi</b" open is at 1 and close at 4, so 4 - 1 - 1 = 2 characters are returned.
    return rt_string(open + 1, static_cast<int>(close - open - 1));
}

void text_field_definition::read_text_settings(stream* in, int) {
    read_csm_settings(in, &m_use_flash_type, &m_grid_fit, &m_thickness, &m_sharpness);
}

// Does not consult m_font_id; once m_font is set here, create_character_instance skips the movie
// lookup.
font* text_field_definition::get_font() {
    if (!m_font) m_font = new font(get_player());
    return m_font.get_ptr();
}

character* text_field_definition::create_character_instance(character* parent, int id) {
    // A font found here serves later instances too. A failed lookup is logged, leaves m_font null
    // without a default, and is tried again for the next instance.
    if (!m_font && m_movie) {
        m_font = m_movie->get_font(m_font_id);
        if (!m_font) log_error("error: text style with undefined font; font_id = %d\n", m_font_id);
    }
    if (!m_font && !m_movie) get_font();
    player* p = get_player();
    if (p)
        if (character* ch = p->take_pooled_instance(player::POOL_EDIT_TEXT, this, parent, id)) return ch;
    return new edit_text_character(p, this, parent, id);
}

} // namespace swfplayer
