#include "swfplayer/font.h"

#include "swfplayer/stream.h"

namespace swfplayer {

void font::read(stream* in, int tag_type, movie_definition_sub*) {
    if (tag_type != 48 && tag_type != 75) return;
    int flags = in->read_u8();
    m_has_layout = (flags & 0x80) != 0;
    m_shift_jis = (flags & 0x40) != 0;
    m_small_text = (flags & 0x20) != 0;
    m_ansi = (flags & 0x10) != 0;
    m_wide_codes = (flags & 0x04) != 0;
    m_italic = (flags & 0x02) != 0;
    m_bold = (flags & 0x01) != 0;
    in->read_u8(); // language
    in->read_sized_string(&m_name);
}

void font::read_font_info(stream* in, int tag_type) {
    in->read_sized_string(&m_name);
    int flags = in->read_u8();
    m_small_text = (flags & 0x20) != 0;
    m_shift_jis = (flags & 0x10) != 0;
    m_ansi = (flags & 0x08) != 0;
    m_italic = (flags & 0x04) != 0;
    m_bold = (flags & 0x02) != 0;
    m_wide_codes = (flags & 0x01) != 0;
    if (tag_type == 62) in->read_u8(); // language
}

void font::read_align_zones(stream* in) { m_csm_hint = in->read_u8() >> 6; }

} // namespace swfplayer
