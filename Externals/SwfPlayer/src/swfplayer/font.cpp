/*
 * Loads embedded fonts from their tags and answers glyph and metric queries for text. Reading
 * fills the glyph outlines, the code table, advances and kerning; separate tags can add the name
 * and codes or the alignment zones afterwards, and both depend on the glyph count set by the first
 * read. Queries for glyph images, em size and line height ask the player's bitmap fonts first and
 * its TrueType provider second. Glyph lookups then fall back to the embedded tables, which one
 * font may borrow from another.
 */
#include "swfplayer/font.h"

#include "swfplayer/bitmap_font.h"
#include "swfplayer/bitmap_info.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/stream.h"

namespace swfplayer {

namespace {

// Goes negative once the reader has passed the tag's end, so counts derived from it must tolerate
// that.
int bytes_left(stream* in) { return in->get_tag_end_position() - in->get_position(); }

// Glyph outlines are read unless the movie definition asks for none (outline mode 0).
bool glyph_shapes_loaded(movie_definition_sub* m) { return !m || m->glyph_outline_mode() != 0; }

} // namespace

font::~font() = default;

// An entry's position in the table is its glyph index, stored under the character code. The count
// is cut to what the tag holds: 10 bytes left with wide codes allow 5 entries.
void font::read_code_table(stream* in, int count) {
    const int width = m_wide_codes ? 2 : 1;
    const int fit = bytes_left(in) / width;
    if (count > fit) count = fit < 0 ? 0 : fit;
    for (int i = 0; i < count; i++) {
        const std::uint16_t code = m_wide_codes ? in->read_u16() : in->read_u8();
        m_code_table.set(code, static_cast<std::uint16_t>(i));
    }
}

void font::read(stream* in, int tag_type, movie_definition_sub* m) {
    m_movie = m;
    m_twips_units = tag_type == 75;
    if (tag_type == 10) {
        const int base = in->get_position();
        const int first = in->read_u16();
        // The first offset points just past the offset table, so it also gives the table's size:
        // 20 means 10 two-byte entries.
        int count = first / 2;
        // Each glyph needs its two offset bytes inside the tag.
        const int fit = (bytes_left(in) + 2) / 2;
        if (count > fit) count = fit;
        array<int> offsets;
        if (count > 0) offsets.push_back(first);
        for (int i = 1; i < count; i++) offsets.push_back(in->read_u16());
        // Slots are created even when outlines are not loaded, because read_font_info and
        // read_align_zones take their glyph count from this array.
        m_glyphs.resize(count);
        if (!glyph_shapes_loaded(m)) return;
        for (int i = 0; i < count; i++) {
            // Glyphs from the first bad offset onwards keep null shapes.
            if (base + offsets[i] >= in->get_tag_end_position()) break;
            in->seek_to(base + offsets[i]);
            m_glyphs[i] = new shape_definition(get_player());
            m_glyphs[i]->read(in, 2, false, m);
        }
        return;
    }
    if (tag_type != 48 && tag_type != 75) return;

    const int flags = in->read_u8();
    m_has_layout = (flags & 0x80) != 0;
    m_shift_jis = (flags & 0x40) != 0;
    m_small_text = (flags & 0x20) != 0;
    m_ansi = (flags & 0x10) != 0;
    const bool wide_offsets = (flags & 0x08) != 0;
    m_wide_codes = (flags & 0x04) != 0;
    m_italic = (flags & 0x02) != 0;
    m_bold = (flags & 0x01) != 0;
    in->read_u8(); // language
    in->read_sized_string(&m_name);

    int count = in->read_u16();
    const int base = in->get_position();
    const int offset_width = wide_offsets ? 4 : 2;
    // The offset table and the code-table offset must lie inside the tag.
    const int fit = bytes_left(in) / offset_width - 1;
    // One entry is held back for the code-table offset: 100 bytes with two-byte offsets allow 49
    // glyphs.
    if (count > fit) {
        log_error("font: %d glyphs do not fit their tag; keeping %d\n", count, fit < 0 ? 0 : fit);
        count = fit < 0 ? 0 : fit;
    }
    array<std::uint32_t> offsets;
    for (int i = 0; i < count; i++) offsets.push_back(wide_offsets ? in->read_u32() : in->read_u16());
    const std::uint32_t code_offset = wide_offsets ? in->read_u32() : in->read_u16();
    m_glyphs.resize(count);
    // Offsets count from the start of the offset table. The 64-bit sum keeps a large 32-bit offset
    // from wrapping to a position that looks valid.
    const long long code_table = static_cast<long long>(base) + code_offset;

    if (!glyph_shapes_loaded(m)) {
        if (code_table > in->get_tag_end_position()) return;
        in->seek_to(static_cast<int>(code_table));
    } else {
        for (int i = 0; i < count; i++) {
            const long long at = static_cast<long long>(base) + offsets[i];
            if (at >= in->get_tag_end_position()) return;
            in->seek_to(static_cast<int>(at));
            m_glyphs[i] = new shape_definition(get_player());
            m_glyphs[i]->read(in, 22, false, m);
        }
        // The last outline must end exactly where the code table begins. Otherwise the font keeps
        // its shapes, but codes, advances and kerning stay unread.
        if (in->get_position() != code_table) return;
    }

    read_code_table(in, count);

    if (m_has_layout) {
        m_ascent = in->read_s16();
        m_descent = in->read_s16();
        m_leading = in->read_s16();
        const int advances = count < bytes_left(in) / 2 ? count : bytes_left(in) / 2;
        for (int i = 0; i < advances; i++) m_advances.push_back(static_cast<float>(in->read_s16()));
        // The bounds are not kept, but each rectangle must be parsed to find the kerning data
        // behind them.
        for (int i = 0; i < count && bytes_left(in) > 0; i++) {
            rect bounds;
            bounds.read(in);
        }
        int kerning = in->read_u16();
        // A record is two codes and a 16-bit adjustment, so its size follows the code width.
        const int record = m_wide_codes ? 6 : 4;
        if (kerning > bytes_left(in) / record) kerning = bytes_left(in) / record;
        for (int i = 0; i < kerning; i++) {
            const std::uint32_t c1 = m_wide_codes ? in->read_u16() : in->read_u8();
            const std::uint32_t c2 = m_wide_codes ? in->read_u16() : in->read_u8();
            const float adjustment = in->read_s16();
            // The first code goes in the low half and the second in the high half: 0x41 then 0x56
            // gives 0x00560041. get_kerning_adjustment must build its key the same way.
            m_kerning.set(c1 | (c2 << 16), adjustment);
        }
    }
}

// The flag bits sit at other positions than in read. The glyphs must already have been read, since
// their number limits the code table; without them no codes are stored.
void font::read_font_info(stream* in, int tag_type) {
    in->read_sized_string(&m_name);
    const int flags = in->read_u8();
    m_small_text = (flags & 0x20) != 0;
    m_shift_jis = (flags & 0x10) != 0;
    m_ansi = (flags & 0x08) != 0;
    m_italic = (flags & 0x04) != 0;
    m_bold = (flags & 0x02) != 0;
    m_wide_codes = (flags & 0x01) != 0;
    if (tag_type == 62) in->read_u8(); // language
    read_code_table(in, m_glyphs.size());
}

void font::read_align_zones(stream* in) {
    // The hint is the top two bits: 0x40 gives 1.
    m_csm_hint = in->read_u8() >> 6;
    m_zones.resize(0);
    for (int i = 0; i < m_glyphs.size() && bytes_left(in) > 0; i++) {
        glyph_zone zone;
        int n = in->read_u8();
        // An entry is two 16-bit values, hence four bytes.
        if (n > bytes_left(in) / 4) n = bytes_left(in) / 4;
        for (int j = 0; j < n; j++) {
            glyph_zone::entry e;
            e.m_coordinate = in->read_half();
            e.m_range = in->read_half();
            zone.m_entries.push_back(e);
        }
        const int masks = in->read_u8();
        zone.m_y_mask = (masks & 0x02) != 0;
        zone.m_x_mask = (masks & 0x01) != 0;
        m_zones.push_back(std::move(zone));
    }
}

// Copies the name, style flags and general metrics only. Glyphs, codes, advances, kerning and
// zones are left alone; share_tables deals with borrowed tables.
void font::copy_font_info(const font& other) {
    m_name = other.m_name;
    m_small_text = other.m_small_text;
    m_shift_jis = other.m_shift_jis;
    m_ansi = other.m_ansi;
    m_italic = other.m_italic;
    m_bold = other.m_bold;
    m_wide_codes = other.m_wide_codes;
    m_ascent = other.m_ascent;
    m_descent = other.m_descent;
    m_leading = other.m_leading;
    m_csm_hint = other.m_csm_hint;
}

void font::share_tables(const font& source) {
    const font& owner = source.tables();
    // Links to the font that really holds the tables rather than to another borrower, so chains do
    // not grow.
    m_shared_tables = owner.m_shared_tables ? owner.m_shared_tables : smart_ptr<font>(const_cast<font*>(&owner));
    // A font that ends up as its own source uses its own tables; otherwise it would hold a
    // reference to itself.
    if (m_shared_tables.get_ptr() == this) m_shared_tables = nullptr;
}

// Null can mean a bad index or a slot whose outline was not loaded.
shape_definition* font::get_glyph_shape(int index) const {
    const array<smart_ptr<shape_definition>>& glyphs = tables().m_glyphs;
    if (index < 0 || index >= glyphs.size()) return nullptr;
    return glyphs[index].get_ptr();
}

int font::get_glyph_index(int code) const {
    std::uint16_t index = 0;
    // The range test comes before the narrowing cast; without it 0x10041 would be looked up as
    // 0x41.
    if (code < 0 || code > 0xFFFF || !tables().m_code_table.get(static_cast<std::uint16_t>(code), &index)) return -1;
    return index;
}

namespace {

player_context* context_of(const font& f) {
    player* p = f.get_player();
    return p ? p->get_context() : nullptr;
}

freetype_provider* truetype_of(player_context* c) {
    // The cast yields null both for a missing provider and for one of another class, so callers
    // need a single test.
    return c ? dynamic_cast<freetype_provider*>(c->get_glyph_provider()) : nullptr;
}

bitmap_glyph_provider* bitmap_fonts_of(player_context* c) {
    return c ? dynamic_cast<bitmap_glyph_provider*>(c->get_bitmap_glyph_provider()) : nullptr;
}

} // namespace

// A true result does not promise a bitmap. When a provider supplies the image, the glyph index
// stays -1; when the embedded tables answer, the index is set and no bitmap is assigned here.
// False means that no source knows the code.
bool font::get_glyph(glyph_info* out, int code, int pixel_size) {
    out->m_glyph_index = -1;
    out->m_advance = 512;
    player_context* context = context_of(*this);
    if (bitmap_glyph_provider* bitmaps = bitmap_fonts_of(context)) {
        bitmap_font* bf = bitmaps->get_font_by_name(m_name.c_str(), m_bold, m_italic);
        out->m_source_font = bf;
        if (bf) {
            float advance = 0;
            if (bitmap_info* b = bitmaps->get_glyph(bf, code, pixel_size, out->m_uv, &advance)) {
                out->m_bitmap = b;
                // A font with alignment zones works in units 20 times finer, so the provider's
                // advance is scaled to match: 12.5 becomes 250.
                out->m_advance = tables().m_zones.empty() ? advance : advance * 20;
                return true;
            }
        }
    }
    if (freetype_provider* truetype = truetype_of(context)) {
        float advance = 0;
        if (bitmap_info* b = truetype->get_glyph(code, m_name.c_str(), m_bold, m_italic, pixel_size, out->m_uv, &advance)) {
            out->m_bitmap = b;
            out->m_source_font = truetype->get_face(m_name.c_str(), m_bold, m_italic);
            out->m_advance = tables().m_zones.empty() ? advance : advance * 20;
            return true;
        }
    }
    const int index = get_glyph_index(code);
    if (index < 0) return false;
    out->m_glyph_index = static_cast<std::int16_t>(index);
    const font& t = tables();
    // Fonts without layout data have no advances and keep the default of 512, or 10240 when zones
    // are present.
    if (index < t.m_advances.size())
        out->m_advance = t.m_advances[index];
    else if (!t.m_zones.empty())
        out->m_advance = 512 * 20;
    return true;
}

// The order of the codes matters, and a pair without an entry yields 0.
float font::get_kerning_adjustment(int code1, int code2) const {
    float adjustment = 0;
    const std::uint32_t k = (static_cast<std::uint32_t>(code1) & 0xFFFF) | ((static_cast<std::uint32_t>(code2) & 0xFFFF) << 16);
    return tables().m_kerning.get(k, &adjustment) ? adjustment : 0;
}

// The result is 1 when no provider knows the font, which keeps it usable as a divisor.
int font::get_em_size() {
    player_context* context = context_of(*this);
    if (bitmap_glyph_provider* bitmaps = bitmap_fonts_of(context))
        if (bitmaps->get_font_by_name(m_name.c_str(), m_bold, m_italic)) return 1024;
    if (freetype_provider* truetype = truetype_of(context))
        if (face_entity* face = truetype->get_face(m_name.c_str(), m_bold, m_italic))
            if (face->m_face) return face->m_face->units_per_EM;
    return 1;
}

// FreeType descenders are normally negative, so the subtraction adds them: 1900 and -500 give
// 2400. The embedded ascent and descent are not consulted, and without a provider font the result
// is 0.
float font::get_line_height() {
    player_context* context = context_of(*this);
    if (bitmap_glyph_provider* bitmaps = bitmap_fonts_of(context))
        if (bitmap_font* bf = bitmaps->get_font_by_name(m_name.c_str(), m_bold, m_italic))
            return static_cast<float>(bf->get_line_height()) * 20;
    if (freetype_provider* truetype = truetype_of(context))
        if (face_entity* face = truetype->get_face(m_name.c_str(), m_bold, m_italic))
            if (face->m_face) return static_cast<float>(face->m_face->ascender - face->m_face->descender);
    return 0;
}

} // namespace swfplayer
