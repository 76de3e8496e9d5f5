// Pre-rendered colour fonts from ".fnt" files and the provider that packs their glyphs into a
// 4-byte-per-texel glyph texture cache. Files are big-endian: a 44 + 4N byte header (glyph
// count, cell size, baseline, size value, advance base, first code, N + 1 offsets) and run-length
// coded glyph cells.
#pragma once

#include "swfplayer/glyph_texture_cache.h"
#include "swfplayer/hash.h"
#include "swfplayer/membuf.h"
#include "swfplayer/player_context.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"

#include <cstdint>
#include <memory>

namespace swfplayer {

class bitmap_glyph_provider;
class bitmap_info;
class rt_file;

// Files larger than this, or cells of more texels, are refused.
constexpr int max_bitmap_font_file = 64 << 20;
constexpr int max_bitmap_font_cell = 1 << 16;
// Each side of a cell is 1 to this many pixels (and the cell at most max_bitmap_font_cell).
constexpr int max_bitmap_font_side = 1024;

class bitmap_font : public ref_counted, public glyph_image_source {
public:
    struct glyph_entry {
        float m_advance = 0; // twips
        float m_x_offset = 0;
        float m_x_scale = 0;
        float m_y_offset = 0;
        float m_y_scale = 0;
    };

    bitmap_font(bitmap_glyph_provider* provider, const char* path);
    ~bitmap_font() override;

    bool get_glyph(glyph_image* image, int code, int size, glyph_metrics* metrics) override;

    bool is_loaded() const { return m_glyph_count >= 0; }
    const rt_string& get_path() const { return m_path; }
    float get_scale() const { return m_scale; }
    int get_line_height() const { return m_cell_height; }
    hash<std::uint32_t, glyph_entry>& metrics_table() { return m_metrics; }

private:
    std::uint32_t header_u32(int offset) const;
    std::uint32_t glyph_offset(int i) const { return header_u32(40 + 4 * i); }

    bitmap_glyph_provider* m_provider;
    rt_string m_path;
    hash<std::uint32_t, glyph_entry> m_metrics;
    float m_scale = 0;
    array<std::uint32_t> m_pixels;
    membuf m_glyph_buffer;
    membuf m_header;
    membuf m_glyph_data;
    std::unique_ptr<rt_file> m_file;
    int m_glyph_count = -1; // -1: not loaded
    long long m_file_length = 0;
    int m_cell_width = 0;
    int m_cell_height = 0;
};

class bitmap_glyph_provider : public glyph_provider {
public:
    // A cache of cache_width x cache_height colour texels when both are positive.
    bitmap_glyph_provider(int cache_width, int cache_height, bool keep_glyph_data);
    ~bitmap_glyph_provider() override;

    bitmap_font* get_font_by_name(const char* name, bool bold, bool italic);
    virtual bitmap_font* create_font(const char* path);
    // The cache texture and the glyph's placement (x offset, x scale, y offset, y scale) and
    // advance in twips; null when the font has no such glyph or there is no cache.
    bitmap_info* get_glyph(bitmap_font* f, int code, int size, float placement[4], float* advance);

    void unlock_glyph_cache() override {
        if (m_cache) m_cache->commit();
    }
    glyph_texture_cache* get_cache() const { return m_cache; }
    // Drops every loaded font.
    void clear_fonts() {
        m_fonts.clear();
        glyph_sources_dropped();
    }
    int font_count() const { return m_fonts.size(); }
    bool keeps_glyph_data() const { return m_keep_glyph_data; }

private:
    hash<rt_string, smart_ptr<bitmap_font>> m_fonts;
    bool m_keep_glyph_data;
    glyph_texture_cache* m_cache = nullptr;
};

} // namespace swfplayer
