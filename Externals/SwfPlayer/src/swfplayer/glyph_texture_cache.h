// One texture of packed glyph images, allocated in 16 x 16-texel blocks: best-fit free regions
// split two ways, the oldest fitting region evicted for TrueType glyphs, and a full reset as the
// last resort. The texture is mapped for writing from the first glyph added until the render
// handler's flush commits it.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/hash.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/swf_types.h"

#include <cstdint>

namespace swfplayer {

class bitmap_info;

// Laid-out text keeps plain pointers to its glyph sources (TrueType faces, bitmap fonts); they
// stay valid until a provider drops its table of them. Every drop moves this count on, so a
// holder that saw another count lays its text out again before it uses those pointers.
std::uint32_t glyph_source_generation();
void glyph_sources_dropped();

// Image and metrics of one glyph from a glyph source.
struct glyph_image {
    int m_pitch = 0; // bytes
    int m_width = 0;
    int m_height = 0;
    const std::uint8_t* m_pixels = nullptr;
};

struct glyph_metrics {
    int m_left = 0;
    int m_baseline = 0;
    int m_cell_width = 0;
    int m_cell_height = 0;
    int m_advance = 0; // pixels
};

// Something the cache can ask for glyph images (bitmap fonts).
class glyph_image_source {
public:
    virtual ~glyph_image_source() = default;
    // Either out pointer may be null.
    virtual bool get_glyph(glyph_image* image, int code, int size, glyph_metrics* metrics) = 0;
};

class glyph_texture_cache {
public:
    enum { BLOCK = 16 };

    struct cell {
        std::uint64_t m_generation = 0;
        int m_width = 0;  // blocks
        int m_height = 0; // blocks
    };

    // Source pointer, code | (size & 0xFF) << 16, effect word (0 for bitmap glyphs).
    struct key {
        const void* m_source = nullptr;
        std::uint32_t m_code_size = 0;
        std::uint32_t m_effect = 0;
        bool operator==(const key& o) const {
            return m_source == o.m_source && m_code_size == o.m_code_size && m_effect == o.m_effect;
        }
    };
    static key make_key(const void* source, int code, int size, std::uint32_t effect = 0) {
        key k;
        k.m_source = source;
        k.m_code_size = (static_cast<std::uint32_t>(code) & 0xFFFF) | ((static_cast<std::uint32_t>(size) & 0xFF) << 16);
        k.m_effect = effect;
        return k;
    }

    // Sizes are raised to multiples of 16 (16 at least); the width must be a power of two.
    // The texture comes from the installed render handler (none: glyphs are placed without
    // pixels).
    glyph_texture_cache(int width, int height, int bytes_per_texel, bool render_target);
    ~glyph_texture_cache();
    glyph_texture_cache(const glyph_texture_cache&) = delete;
    glyph_texture_cache& operator=(const glyph_texture_cache&) = delete;

    void reset();
    // A free region of w x h texels (multiples of 16), or null.
    cell* allocate(int w, int h);
    // The oldest glyph region of at least w x h texels, taken out of the table; or null.
    cell* evict(int w, int h);
    // Adds a glyph of a source; false when the source has none or no region is free.
    bool add_glyph(int code, glyph_image_source* source, int size);
    // The glyph's cell rectangle in texels (x min, x max, y min, y max); adds it on demand and
    // resets the cache once when it does not fit. False: not produced.
    bool get_glyph_rect(int code, glyph_image_source* source, int size, rect* out);
    // Unmaps a mapped texture (uploading it).
    void commit();

    // Low-level access for the TrueType provider.
    cell* find(const key& k) const;
    void enter(const key& k, cell* region);
    // Maps the texture when not mapped (clearing it when the table is empty); the pixel pointer
    // or null without a texture.
    std::uint8_t* lock_pixels();
    bool is_locked() const { return m_locked != nullptr; }
    // Clears the region and returns its top-left texel (null when not mapped).
    std::uint8_t* region_pixels(cell* region);
    void stamp(cell* region) { region->m_generation = m_generation++; }
    rect region_rect(const cell* region) const;
    int cell_index(const cell* region) const { return static_cast<int>(region - m_cells.data()); }

    int get_width() const { return m_width; }
    int get_height() const { return m_height; }
    int bytes_per_texel() const { return m_bytes_per_texel; }
    int row_bytes() const { return m_width * m_bytes_per_texel; }
    bitmap_info* get_texture() const { return m_texture.get_ptr(); }
    std::uint64_t get_generation() const { return m_generation; }
    std::uint64_t get_reset_generation() const { return m_reset_generation; }
    int glyph_count() const { return m_glyphs.size(); }
    const array<cell*>& free_regions() const { return m_free; }
    // Regions evicted and resets since construction.
    long long eviction_count() const { return m_evictions; }
    long long reset_count() const { return m_resets; }

    // Texels from a size: +1 border, raised to a multiple of 16 (16 at least).
    static int cell_size(int pixels);

private:
    enum add_result { ADDED, NO_GLYPH, NO_ROOM };
    add_result add_glyph_checked(int code, glyph_image_source* source, int size);
    void split(cell* region, int bw, int bh);

    std::uint64_t m_generation = 0;
    std::uint64_t m_reset_generation = 0;
    array<cell> m_cells;
    array<cell*> m_free;
    hash<key, cell*> m_glyphs;
    smart_ptr<bitmap_info> m_texture;
    int m_bytes_per_texel;
    std::uint8_t* m_locked = nullptr;
    long long m_evictions = 0;
    long long m_resets = -1; // the constructor's reset does not count
    int m_width;
    int m_height;
};

} // namespace swfplayer
