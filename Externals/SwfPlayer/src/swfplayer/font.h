// A font of a movie (DefineFont 1-3, DefineFontInfo 1-2, DefineFontAlignZones, DefineFontName).
// Here: its name and style flags; glyph shapes, code tables, layout and the glyph providers come
// with the text code, and the tag loop skips the rest of those tags until then.
#pragma once

#include "swfplayer/character_def.h"
#include "swfplayer/rt_string.h"

namespace swfplayer {

class movie_definition_sub;

class font : public character_def {
public:
    explicit font(player* p) : character_def(p) {}
    bool is(int class_id) const override { return class_id == AS_FONT || class_id == AS_CHARACTER_DEF; }

    // The rest of a DefineFont tag (10, 48 or 75) after the id.
    void read(stream* in, int tag_type, movie_definition_sub* m);
    // The rest of a DefineFontInfo tag (13 or 62) after the id.
    void read_font_info(stream* in, int tag_type);
    // The rest of a DefineFontAlignZones tag after the id.
    void read_align_zones(stream* in);

    rt_string m_name = "Times New Roman";
    bool m_has_layout = false;
    bool m_small_text = false;
    bool m_shift_jis = false;
    bool m_ansi = true;
    bool m_italic = false;
    bool m_bold = false;
    bool m_wide_codes = false;
    int m_csm_hint = 0;
};

} // namespace swfplayer
