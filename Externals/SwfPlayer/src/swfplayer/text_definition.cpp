#include "swfplayer/text_definition.h"

#include "swfplayer/stream.h"

namespace swfplayer {

void static_text_definition::read(stream* in, int, movie_definition_sub*) {
    m_rect.read(in);
    m_matrix.read(in);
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
