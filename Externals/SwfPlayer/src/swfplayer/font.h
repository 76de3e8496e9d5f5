// A font of a movie (DefineFont 1-3, DefineFontInfo 1-2, DefineFontAlignZones, DefineFontName):
// glyph shapes, code table, layout, advances, kerning and alignment zones, and the glyph lookup
// text layout uses (bitmap font, then TrueType, then the font's own tables).
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/character_def.h"
#include "swfplayer/hash.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/shape_definition.h"

#include <cstdint>

namespace swfplayer {

class bitmap_info;
class movie_definition_sub;

// The code itself is the hash of a 16-bit code.
struct code_hash_traits {
    static std::uint32_t hash(const std::uint16_t& key) { return key; }
    static bool equal(const std::uint16_t& a, const std::uint16_t& b) { return a == b; }
};

// What text layout gets for one character.
struct glyph_info {
    float m_advance = 512;
    smart_ptr<bitmap_info> m_bitmap;
    // Device glyphs: x offset, x scale, y offset, y scale of the glyph in its texture cell.
    float m_uv[4] = {0, 0, 0, 0};
    const void* m_source_font = nullptr;
    std::int16_t m_glyph_index = -1;
    std::uint8_t m_flag = 0;
};

struct glyph_zone {
    struct entry {
        float m_coordinate = 0;
        float m_range = 0;
    };
    array<entry> m_entries;
    bool m_y_mask = false;
    bool m_x_mask = false;
};

class font : public character_def {
public:
    explicit font(player* p) : character_def(p) {}
    ~font() override;
    bool is(int class_id) const override { return class_id == AS_FONT || class_id == AS_CHARACTER_DEF; }

    // The rest of a DefineFont tag (10, 48 or 75) after the id.
    void read(stream* in, int tag_type, movie_definition_sub* m);
    // The rest of a DefineFontInfo tag (13 or 62) after the id.
    void read_font_info(stream* in, int tag_type);
    // The rest of a DefineFontAlignZones tag after the id.
    void read_align_zones(stream* in);
    // Name, the six flags, ascent, descent, leading and the table hint.
    void copy_font_info(const font& other);

    // Null past the end (or when shapes were not loaded).
    shape_definition* get_glyph_shape(int index) const;
    int get_glyph_count() const { return tables().m_glyphs.size(); }
    // True when a glyph was found; pixel_size is the text's size in pixels.
    bool get_glyph(glyph_info* out, int code, int pixel_size);
    float get_kerning_adjustment(int code1, int code2) const;
    int get_em_size();
    float get_line_height();
    // DefineFont3 glyph coordinates are 20 times finer.
    bool is_twips_units() const { return m_twips_units; }
    // The glyph index of a code, or -1.
    int get_glyph_index(int code) const;

    // Makes this font look its glyphs, codes, advances, kerning and zones up in source's tables
    // instead of its own: a variant made for a bold, italic or other face costs its few fields,
    // not a copy of the tables.
    void share_tables(const font& source);
    // The font whose tables the lookups use: this one, or the one shared.
    const font& tables() const { return m_shared_tables ? *m_shared_tables : *this; }

    rt_string m_name = "Times New Roman";
    bool m_has_layout = false;
    bool m_small_text = false;
    bool m_shift_jis = false;
    bool m_ansi = true;
    bool m_italic = false;
    bool m_bold = false;
    bool m_wide_codes = false;
    bool m_twips_units = false;
    int m_csm_hint = 0;
    int m_ascent = 0;
    int m_descent = 0;
    int m_leading = 0;
    movie_definition_sub* m_movie = nullptr;
    array<smart_ptr<shape_definition>> m_glyphs;
    hash<std::uint16_t, std::uint16_t, code_hash_traits> m_code_table;
    array<float> m_advances;
    // (code 1 | code 2 << 16) -> adjustment.
    hash<std::uint32_t, float> m_kerning;
    array<glyph_zone> m_zones;

private:
    smart_ptr<font> m_shared_tables;
    // Reads `count` codes (8 or 16 bits each) for glyphs 0..count-1, bounded by the tag.
    void read_code_table(stream* in, int count);
};

} // namespace swfplayer
