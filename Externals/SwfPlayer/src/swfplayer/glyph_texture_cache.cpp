/*
 * Packs glyph images into one texture and tells callers where each one lies. The texture is
 * divided into 16-texel blocks with one cell per block, and a region is represented by the cell at
 * its top-left block. Regions are either on the free list or in the glyph table, and split returns
 * what a glyph does not need to the free list. get_glyph_rect is the path for bitmap fonts: look
 * up, add on a miss, and reset once if the texture is full. Pixels are written only while the
 * texture is mapped, and commit ends the mapping.
 */
#include "swfplayer/glyph_texture_cache.h"

#include "swfplayer/bitmap_info.h"
#include "swfplayer/image.h"
#include "swfplayer/render_handler.h"

#include <atomic>
#include <cstring>

namespace swfplayer {

namespace {

std::atomic<std::uint32_t> s_glyph_source_generation{0};

namespace glyph_texture_cache_local {

// Examples: 3 gives 16, 16 stays 16 and 17 gives 32. Zero and negative values also give 16, so a
// region is at least one block.
int round_up_16(int v) {
    if (v < 16) return 16;
    return (v + 15) & ~15;
}

} // namespace glyph_texture_cache_local

} // namespace

std::uint32_t glyph_source_generation() { return s_glyph_source_generation.load(); }
void glyph_sources_dropped() { s_glyph_source_generation.fetch_add(1); }

int glyph_texture_cache::cell_size(int pixels) {
    // Larger than any texture: such a glyph finds no room, whatever its exact size.
    constexpr int largest = 1 << 20;
    // The added texel keeps neighbouring glyphs apart: 15 pixels fit a 16-texel cell, but 16
    // pixels need 32. Clamping comes before the addition, so a huge size cannot overflow.
    return glyph_texture_cache_local::round_up_16(pixels < 0 ? 0 : pixels >= largest ? largest : pixels + 1);
}

glyph_texture_cache::glyph_texture_cache(int width, int height, int bytes_per_texel, bool render_target)
    : m_bytes_per_texel(bytes_per_texel),
      m_width(glyph_texture_cache_local::round_up_16(width)),
      m_height(glyph_texture_cache_local::round_up_16(height)) {
    // Without a render handler the texture stays null, yet the cell bookkeeping works as usual.
    if (render_handler* r = get_render_handler()) {
        if (bytes_per_texel == 1) {
            m_texture = r->create_bitmap_info_alpha(m_width, m_height, nullptr);
        } else if (render_target) {
            m_texture = r->create_bitmap_info_target(m_width, m_height);
        } else {
            image_rgba* im = create_rgba(m_width, m_height);
            // The image is cleared before it becomes the texture, so unused cells start out
            // transparent.
            std::memset(im->scanline(0), 0, static_cast<size_t>(im->m_pitch) * m_height);
            m_texture = r->create_bitmap_info_rgba(im);
            delete im;
        }
    }
    // Needs the rounded width and height, and brings the reset count from -1 to 0.
    reset();
}

glyph_texture_cache::~glyph_texture_cache() {
    if (m_locked && m_texture) m_texture->unlock();
    m_locked = nullptr;
}

// Forgets all glyphs and makes the whole texture one free region. The free list and the glyph
// table point into m_cells, so both are emptied before that array is resized, and cell pointers
// kept from before no longer stand for their glyphs. A 256 x 128 texture gives 16 x 8 = 128 cells,
// with cell 0 describing the free region.
void glyph_texture_cache::reset() {
    m_resets++;
    m_glyphs.clear();
    m_free.resize(0);
    m_generation++;
    m_reset_generation = m_generation;
    if (m_locked) std::memset(m_locked, 0, static_cast<size_t>(row_bytes()) * m_height);
    m_cells.resize(0);
    m_cells.resize((m_width / BLOCK) * (m_height / BLOCK));
    m_cells[0].m_width = m_width / BLOCK;
    m_cells[0].m_height = m_height / BLOCK;
    m_free.push_back(&m_cells[0]);
}

// Keeps the top-left bw x bh blocks and frees the rest as up to two regions. Taking 2 x 3 from 16
// x 8 leaves 14 x 3 to the right and 16 x 5 below across the full width. The region must be large
// enough and already off the free list, or its blocks would be handed out twice.
void glyph_texture_cache::split(cell* region, int bw, int bh) {
    const int columns = m_width / BLOCK;
    const int index = cell_index(region);
    if (region->m_width > bw) {
        cell* right = &m_cells[index + bw];
        right->m_width = region->m_width - bw;
        right->m_height = bh;
        m_free.push_back(right);
    }
    if (region->m_height > bh) {
        cell* below = &m_cells[index + bh * columns];
        below->m_width = region->m_width;
        below->m_height = region->m_height - bh;
        m_free.push_back(below);
    }
    region->m_width = bw;
    region->m_height = bh;
}

// Picks the narrowest region that fits and, among equal widths, the lowest. Sizes must be
// multiples of 16, since the division to blocks drops a remainder.
glyph_texture_cache::cell* glyph_texture_cache::allocate(int w, int h) {
    const int bw = w / BLOCK;
    const int bh = h / BLOCK;
    int best = -1;
    for (int i = 0; i < m_free.size(); i++) {
        const cell* c = m_free[i];
        if (c->m_width < bw || c->m_height < bh) continue;
        if (best < 0 || c->m_width < m_free[best]->m_width ||
            (c->m_width == m_free[best]->m_width && c->m_height < m_free[best]->m_height))
            best = i;
    }
    if (best < 0) return nullptr;
    cell* region = m_free[best];
    m_free.remove(best);
    split(region, bw, bh);
    return region;
}

// Age is the stamp in m_generation, where a smaller number is older. Regions too small for the
// request are passed over even if they are older, as neighbouring regions are not merged.
glyph_texture_cache::cell* glyph_texture_cache::evict(int w, int h) {
    const int bw = w / BLOCK;
    const int bh = h / BLOCK;
    const key* oldest_key = nullptr;
    cell* oldest = nullptr;
    for (auto it = m_glyphs.begin(); it != m_glyphs.end(); ++it) {
        cell* c = it->second;
        if (c->m_width < bw || c->m_height < bh) continue;
        if (!oldest || c->m_generation < oldest->m_generation) {
            oldest = c;
            oldest_key = &it->first;
        }
    }
    if (!oldest) return nullptr;
    // Copied because the pointer refers to the key inside the entry that is about to be removed.
    const key k = *oldest_key;
    m_glyphs.remove(k);
    split(oldest, bw, bh);
    m_evictions++;
    // Recorded as for a reset, since a rectangle obtained earlier may soon show a different glyph.
    m_reset_generation = m_generation;
    return oldest;
}

std::uint8_t* glyph_texture_cache::lock_pixels() {
    if (!m_locked && m_texture) {
        m_locked = m_texture->lock();
        // With no glyphs in the table there is nothing to preserve, so leftover contents are
        // wiped; otherwise the existing pixels must stay.
        if (m_locked && m_glyphs.is_empty()) std::memset(m_locked, 0, static_cast<size_t>(row_bytes()) * m_height);
    }
    return m_locked;
}

void glyph_texture_cache::commit() {
    if (m_locked && m_texture) m_texture->unlock();
    m_locked = nullptr;
}

glyph_texture_cache::cell* glyph_texture_cache::find(const key& k) const {
    cell* c = nullptr;
    return m_glyphs.get(k, &c) ? c : nullptr;
}

void glyph_texture_cache::enter(const key& k, cell* region) { m_glyphs.set(k, region); }

// Cell 18 in a texture 16 blocks wide is row 1, column 2, so its pixels start 16 rows down and 32
// texels in. The whole region is cleared, so nothing of an evicted glyph shows around a smaller
// new one.
std::uint8_t* glyph_texture_cache::region_pixels(cell* region) {
    if (!m_locked) return nullptr;
    const int columns = m_width / BLOCK;
    const int index = cell_index(region);
    std::uint8_t* top_left = m_locked + static_cast<size_t>(index / columns) * BLOCK * row_bytes() +
                             static_cast<size_t>(index % columns) * BLOCK * m_bytes_per_texel;
    const int bytes = region->m_width * BLOCK * m_bytes_per_texel;
    for (int y = 0; y < region->m_height * BLOCK; y++) std::memset(top_left + static_cast<size_t>(y) * row_bytes(), 0, bytes);
    return top_left;
}

rect glyph_texture_cache::region_rect(const cell* region) const {
    const int columns = m_width / BLOCK;
    const int index = cell_index(region);
    // The mask equals a remainder only when the column count is a power of two, hence the rule on
    // the texture width. Cell 18 with 16 columns gives 18 & 15 = 2, so x is 32.
    const float x = static_cast<float>((index & (columns - 1)) * BLOCK);
    const float y = static_cast<float>((index / columns) * BLOCK);
    return rect(x, x + region->m_width * BLOCK, y, y + region->m_height * BLOCK);
}

bool glyph_texture_cache::add_glyph(int code, glyph_image_source* source, int size) {
    return add_glyph_checked(code, source, size) == ADDED;
}

glyph_texture_cache::add_result glyph_texture_cache::add_glyph_checked(int code, glyph_image_source* source, int size) {
    lock_pixels();
    glyph_image image;
    // The source is asked before a region is taken, so a glyph it lacks uses up no space.
    if (!source->get_glyph(&image, code, size, nullptr)) return NO_GLYPH;
    const int w = cell_size(image.m_width);
    const int h = cell_size(image.m_height);
    cell* region = allocate(w, h);
    if (!region) return NO_ROOM;
    stamp(region);
    enter(make_key(source, code, size), region);
    // Without a mapped texture the glyph is still entered and gets a rectangle, just no pixels.
    // The copy goes row by row because the image's pitch and the texture's differ.
    if (std::uint8_t* dst = region_pixels(region)) {
        const int bytes = image.m_width * m_bytes_per_texel;
        for (int y = 0; y < image.m_height; y++)
            std::memcpy(dst + static_cast<size_t>(y) * row_bytes(), image.m_pixels + static_cast<size_t>(y) * image.m_pitch,
                        bytes);
    }
    return ADDED;
}

bool glyph_texture_cache::get_glyph_rect(int code, glyph_image_source* source, int size, rect* out) {
    const key k = make_key(source, code, size);
    cell* region = find(k);
    // A glyph the source lacks leaves the cache alone; only a full cache is reset.
    if (!region && add_glyph_checked(code, source, size) == NO_ROOM) {
        // Draws already queued refer to cells that the reset will reuse, so they must go out
        // first. The flush also ends the mapping, and adding the glyph afterwards maps the texture
        // again.
        if (render_handler* r = get_render_handler()) r->flush();
        reset();
        add_glyph(code, source, size);
    }
    // Looked up afresh because the add may have failed a second time, for instance when the glyph
    // is larger than the texture; the result is then false.
    region = find(k);
    if (!region) return false;
    *out = region_rect(region);
    return true;
}

} // namespace swfplayer
