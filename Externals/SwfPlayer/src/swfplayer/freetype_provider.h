// TrueType glyphs on FreeType: faces found by name and style through the game's font-file
// lookup, shared by every name that maps to one file; metrics; glyphs rasterised with optional
// outline and blur into a shared alpha glyph texture cache, or into their own textures without
// a cache.
#pragma once

#include "swfplayer/glyph_texture_cache.h"
#include "swfplayer/hash.h"
#include "swfplayer/membuf.h"
#include "swfplayer/player_context.h"
#include "swfplayer/rt_string.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace swfplayer {

class bitmap_info;

// The game's font-file mapping: fills path (a zeroed buffer of path_size bytes) and answers true
// when the font has a file.
using font_file_lookup = bool (*)(const char* name, bool bold, bool italic, char* path, int path_size);
void set_font_file_lookup(font_file_lookup lookup);
font_file_lookup get_font_file_lookup();

struct truetype_glyph {
    smart_ptr<bitmap_info> m_bitmap; // only without a cache
    float m_advance = 0;
    float m_x_offset = 0;
    float m_u_scale = 0;
    float m_y_offset = 0;
    float m_v_scale = 0;
};

class face_entity : public ref_counted {
public:
    face_entity() = default;
    ~face_entity() override;

    rt_string m_path;
    membuf m_file_bytes;
    FT_Face m_face = nullptr;
    // code | size << 16 -> metrics.
    hash<std::uint32_t, truetype_glyph> m_glyph_table;
};

class freetype_provider : public glyph_provider {
public:
    enum alloc_mode { FREE_REGION, LEAST_RECENTLY_USED };

    // A cache of width x height alpha texels when both are positive.
    freetype_provider(int cache_width = 1024, int cache_height = 1024);
    ~freetype_provider() override;

    // False when FreeType could not be initialised: every glyph request then answers nothing.
    bool is_available() const { return m_library != nullptr; }

    bool find_font_file(const char* name, rt_string* path, bool bold, bool italic);
    face_entity* get_face(const char* name, bool bold, bool italic);
    // placement: x offset, u scale, y offset, v scale. The cache texture (or the glyph's own
    // texture without a cache), or null.
    bitmap_info* get_glyph(int code, const char* name, bool bold, bool italic, int pixel_size, float placement[4],
                           float* advance);
    // The glyph's cell in the cache texture for the effect (outline, blur x, blur y), rasterised
    // on demand; false when it cannot be produced.
    bool get_cached_glyph_rect(glyph_texture_cache* cache, int code, face_entity* face, int pixel_size, int outline,
                               int blur_x, int blur_y, rect* out);

    void unlock_glyph_cache() override {
        if (m_cache) m_cache->commit();
    }

    glyph_texture_cache* get_cache() const { return m_cache; }
    // Drops every loaded face (a language change loads the new ones).
    void clear_faces() {
        m_faces.clear();
        glyph_sources_dropped();
    }
    int face_count() const { return m_faces.size(); }
    float m_scale = 1.0f;
    bool m_use_file_opener = true;

    // Effect word of a cache key.
    static std::uint32_t effect_word(int outline, int blur_x, int blur_y) {
        return (static_cast<std::uint32_t>(outline) & 0xFF) | ((static_cast<std::uint32_t>(blur_y) & 0xFF) << 8) |
               ((static_cast<std::uint32_t>(blur_x) & 0xFF) << 16);
    }

private:
    bool rasterise(glyph_texture_cache* cache, int code, face_entity* face, int pixel_size, int outline, int blur_x,
                   int blur_y, alloc_mode mode);

    FT_Library m_library = nullptr;
    hash<rt_string, smart_ptr<face_entity>> m_faces;
    glyph_texture_cache* m_cache = nullptr;
};

} // namespace swfplayer
