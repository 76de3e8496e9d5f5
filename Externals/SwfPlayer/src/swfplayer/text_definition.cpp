#include "swfplayer/text_definition.h"

#include "swfplayer/stream.h"

namespace swfplayer {

void static_text_definition::read(stream* in, int tag_type, movie_definition_sub* m) {
    m_movie = m;
    m_rect.read(in);
    m_matrix.read(in);
    const int glyph_bits = in->read_u8();
    const int advance_bits = in->read_u8();

    glyph_run style;
    bool style_next = true;
    for (int byte = in->read_u8(); byte != 0; byte = in->read_u8()) {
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
    const int flags = in->read_u8();
    m_use_flash_type = (flags >> 6) & 3;
    m_grid_fit = (flags >> 3) & 7;
    m_thickness = in->read_fixed16();
    m_sharpness = in->read_fixed16();
    in->read_u8();
}

void text_field_definition::read(stream* in, int, movie_definition_sub*) { m_rect.read(in); }

void text_field_definition::read_text_settings(stream* in, int) {
    int flags = in->read_u8();
    m_use_flash_type = (flags >> 6) & 3;
    m_grid_fit = (flags >> 3) & 7;
    m_thickness = in->read_f32();
    m_sharpness = in->read_f32();
    in->read_u8();
}

} // namespace swfplayer
