/*
 * Turns a font name, style and character code into glyph metrics and texture cells. A request goes
 * through get_face, which resolves a file once per name and style, then get_glyph, which measures
 * the glyph once per code and size and keeps the result in the face. With a cache, get_glyph only
 * predicts the cell's proportions; get_cached_glyph_rect has rasterise draw the pixels on demand,
 * so both must compute the same cell size when no effect is used. Both render through gray_bitmap,
 * which settles the pixel format and height they measure.
 */
#include "swfplayer/freetype_provider.h"

#include "swfplayer/bitmap_info.h"
#include "swfplayer/filter.h"
#include "swfplayer/log.h"
#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"

#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace swfplayer {

namespace {

// Null until the game installs one; find_font_file then has only its built-in rule.
font_file_lookup s_font_file_lookup = nullptr;

// Next multiple of 16, never below 16: 0 gives 16, 17 gives 32.
int round_up_16(int v) { return v < 16 ? 16 : (v + 15) & ~15; }

// at_least must be a positive power of two, since it is only ever doubled: 20 with at_least 4 goes
// 4, 8, 16, 32.
int next_pow2(int v, int at_least) {
    int p = at_least;
    while (p < v) p <<= 1;
    return p;
}

// T(i) = floor(sqrt(255 i)).
const std::uint8_t* outline_table() {
    // Filled on the first call. The curve keeps 0 and 255 and lifts what lies between: 64 becomes
    // 127.
    static std::uint8_t table[256];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; i++) table[i] = static_cast<std::uint8_t>(std::sqrt(255.0 * i));
        made = true;
    }
    return table;
}

// The rendered glyph as 8-bit coverage; a converted 1-bit bitmap is owned by the holder. A glyph of
// one row (a dash or a long-vowel mark at small sizes) gets a second, equal row: a single texel row
// drawn smaller than one pixel falls between the pixel centres and vanishes.
struct gray_bitmap {
    FT_Library library;
    FT_Bitmap converted;
    bool owned = false;
    // Null when the source is neither 1-bit nor 8-bit grey, so callers treat null as an empty
    // glyph. For a grey source it points into the face's glyph slot and holds only until the next
    // glyph is loaded.
    const FT_Bitmap* bitmap = nullptr;
    FT_Bitmap doubled{};
    std::vector<std::uint8_t> doubled_rows;

    gray_bitmap(FT_Library lib, const FT_Bitmap* source) : library(lib) {
        FT_Bitmap_Init(&converted);
        if (source->pixel_mode == FT_PIXEL_MODE_MONO) {
            if (FT_Bitmap_Convert(library, source, &converted, 1) == 0) {
                owned = true;
                const int bytes = std::abs(converted.pitch) * static_cast<int>(converted.rows);
                // The conversion yields 0 or 1 per pixel; negating as a byte turns 1 into 255 and
                // leaves 0, giving full-range coverage.
                for (int i = 0; i < bytes; i++) converted.buffer[i] = static_cast<std::uint8_t>(-converted.buffer[i]);
                bitmap = &converted;
            }
        } else if (source->pixel_mode == FT_PIXEL_MODE_GRAY) {
            bitmap = source;
        }
        if (bitmap && bitmap->rows == 1 && bitmap->width > 0 && bitmap->buffer) {
            const int pitch = std::abs(bitmap->pitch);
            doubled_rows.assign(static_cast<size_t>(pitch) * 2, 0);
            std::memcpy(doubled_rows.data(), bitmap->buffer, static_cast<size_t>(pitch));
            std::memcpy(doubled_rows.data() + pitch, bitmap->buffer, static_cast<size_t>(pitch));
            // Copies the other fields, then redirects the buffer to the vector. The pitch becomes
            // positive to match the two rows laid out top to bottom.
            doubled = *bitmap;
            doubled.rows = 2;
            doubled.pitch = pitch;
            doubled.buffer = doubled_rows.data();
            bitmap = &doubled;
        }
    }
    ~gray_bitmap() {
        if (owned) FT_Bitmap_Done(library, &converted);
    }
    // A copy's bitmap pointer could still aim at the first holder's members, and both would free
    // the converted bitmap.
    gray_bitmap(const gray_bitmap&) = delete;
    gray_bitmap& operator=(const gray_bitmap&) = delete;
};

int clamp_radius(int r) { return std::clamp(r, 0, max_blur_radius); }

} // namespace

void set_font_file_lookup(font_file_lookup lookup) { s_font_file_lookup = lookup; }
font_file_lookup get_font_file_lookup() { return s_font_file_lookup; }

// Runs before the members are destroyed, which matters for a face opened from memory: FreeType
// reads m_file_bytes for as long as the face lives.
face_entity::~face_entity() {
    if (m_face) FT_Done_Face(m_face);
    m_face = nullptr;
}

freetype_provider::freetype_provider(int cache_width, int cache_height) {
    const FT_Error error = FT_Init_FreeType(&m_library);
    if (error) {
        // The context goes on without TrueType glyphs; text falls back to the other sources.
        std::fprintf(stderr, "can't init FreeType!  error = %d\n", error);
        m_library = nullptr;
    }
    if (cache_width > 0 && cache_height > 0) m_cache = new glyph_texture_cache(cache_width, cache_height, 1, false);
}

freetype_provider::~freetype_provider() {
    // Faces go before the library, because FT_Done_FreeType also destroys the faces still open in
    // it and a later FT_Done_Face would touch freed memory.
    m_faces.clear();
    glyph_sources_dropped();
    if (m_cache) {
        m_cache->commit();
        m_cache->reset();
        delete m_cache;
        m_cache = nullptr;
    }
    if (m_library) {
        const FT_Error error = FT_Done_FreeType(m_library);
        if (error) std::fprintf(stderr, "can't close FreeType!  error = %d\n", error);
        m_library = nullptr;
    }
}

bool freetype_provider::find_font_file(const char* name, rt_string* path, bool bold, bool italic) {
    if (s_font_file_lookup) {
        char buffer[256] = {};
        if (s_font_file_lookup(name, bold, italic, buffer, sizeof(buffer))) {
            // Ends the string even if the lookup filled the whole buffer.
            buffer[sizeof(buffer) - 1] = 0;
            *path = buffer;
            return true;
        }
    }
    // Matches the name anywhere in the request. Bold and italic together give timesbi.ttf, neither
    // gives times.ttf.
    if (std::strstr(name, "Times New Roman")) {
        rt_string p = "/usr/share/fonts/truetype/times";
        if (bold && italic)
            p += "bi";
        else if (bold)
            p += "b";
        else if (italic)
            p += "i";
        p += ".ttf";
        *path = p;
        return true;
    }
    return false;
}

face_entity* freetype_provider::get_face(const char* name, bool bold, bool italic) {
    // The style is part of the key: "Times New Roman" in bold italic is kept as "Times New
    // RomanBI".
    rt_string key = name;
    if (bold) key += "B";
    if (italic) key += "I";
    smart_ptr<face_entity> found;
    // An entry may hold null, which records that no file was found; it answers here without
    // another search.
    if (m_faces.get(key, &found)) return found.get_ptr();
    if (!m_library) return nullptr;

    rt_string path;
    if (!find_font_file(name, &path, bold, italic)) {
        log_error("can't find font file '%s'\n", name);
        m_faces.set(key, smart_ptr<face_entity>());
        return nullptr;
    }
    // Another name or style may already have opened this file. Sharing its entity also shares its
    // glyph metrics.
    for (auto it = m_faces.begin(); it != m_faces.end(); ++it) {
        if (it->second && it->second->m_path == path) {
            // Takes its own reference before the table is changed, since adding an entry may move
            // the one the iterator points at; the loop is left straight after.
            smart_ptr<face_entity> shared = it->second;
            m_faces.set(key, shared);
            return shared.get_ptr();
        }
    }
    smart_ptr<face_entity> entity(new face_entity);
    entity->m_path = path;
    if (m_use_file_opener) {
        rt_file file(path.c_str(), "rb");
        bool ok = file.get_error() == rt_file::NO_ERROR;
        if (ok) {
            file.seek_to_end();
            const int length = file.tell();
            file.seek(0);
            ok = length > 0;
            if (ok) {
                // The bytes stay in the entity because FT_New_Memory_Face does not copy them.
                entity->m_file_bytes.resize(length);
                ok = file.read_into(entity->m_file_bytes, length) == length;
            }
        }
        if (ok)
            ok = FT_New_Memory_Face(m_library, entity->m_file_bytes.data(), entity->m_file_bytes.size(), 0,
                                    &entity->m_face) == 0;
        if (!ok) {
            entity->m_face = nullptr;
            log_error("some error opening font '%s'\n", path.c_str());
            return nullptr;
        }
    } else {
        // A failure here still leaves an entity in the table with a null m_face, so callers test
        // both the entity and its face.
        if (FT_New_Face(m_library, path.c_str(), 0, &entity->m_face) != 0) entity->m_face = nullptr;
    }
    m_faces.set(key, entity);
    return entity.get_ptr();
}

bitmap_info* freetype_provider::get_glyph(int code, const char* name, bool bold, bool italic, int pixel_size,
                                          float placement[4], float* advance) {
    face_entity* face = get_face(name, bold, italic);
    if (!face || !face->m_face) return nullptr;
    // A text under one pixel high has no glyphs.
    const int pixels = static_cast<int>(pixel_size * m_scale);
    // Also keeps pixel_size from being zero where the advance is divided by it.
    if (pixel_size < 1 || pixels < 1) return nullptr;
    // Code 65 at size 12 gives 12 << 16 | 65, or 0x000C0041.
    const std::uint32_t key = (static_cast<std::uint32_t>(code) & 0xFFFF) | (static_cast<std::uint32_t>(pixel_size) << 16);
    truetype_glyph* g = face->m_glyph_table.find_value(key);
    if (!g) {
        FT_Face f = face->m_face;
        // Set before each load, since the face is shared and may have been left at another size.
        if (FT_Set_Pixel_Sizes(f, 0, pixels) != 0) return nullptr;
        truetype_glyph rec;
        if (m_cache) {
            // The cell the cache makes for the rendered glyph (as in rasterise, without effects).
            if (FT_Load_Char(f, code, FT_LOAD_RENDER) != 0) return nullptr;
            gray_bitmap gray(m_library, &f->glyph->bitmap);
            const FT_Bitmap* b = gray.bitmap;
            const int bw = b ? static_cast<int>(b->width) : 0;
            const int rows = b ? static_cast<int>(b->rows) : 0;
            // Must match the cell size in rasterise. A pitch of 20 gives 21, rounded up to 32, so
            // a 20-pixel-wide glyph has a u scale of 0.625.
            const int w = round_up_16((b ? std::abs(b->pitch) : 0) + 1);
            const int h = round_up_16(rows + 1);
            rec.m_u_scale = static_cast<float>(bw) / w;
            rec.m_v_scale = static_cast<float>(rows) / h;
            // Offsets are fractions of the cell: a left bearing of 2 pixels in a 32-wide cell
            // gives -0.0625.
            rec.m_x_offset = bw < 1 ? 0 : -static_cast<float>(f->glyph->bitmap_left) / w;
            rec.m_y_offset = rows < 1 ? 0 : static_cast<float>(f->glyph->bitmap_top) / h;
        } else {
            if (FT_Load_Char(f, code, FT_LOAD_RENDER) != 0) return nullptr;
            gray_bitmap gray(m_library, &f->glyph->bitmap);
            const FT_Bitmap* b = gray.bitmap;
            const int bw = b ? static_cast<int>(b->width) : 0;
            const int rows = b ? static_cast<int>(b->rows) : 0;
            const int pitch = b ? std::abs(b->pitch) : 0;
            const int tw = next_pow2(pitch, 4);
            const int th = rows < 2 ? 1 : next_pow2(rows, 1);
            std::vector<std::uint8_t> pixels_buf(static_cast<size_t>(tw) * th, 0);
            // Copied row by row because the texture's rows are tw bytes wide, not the bitmap's
            // pitch.
            for (int y = 0; y < rows; y++) std::memcpy(&pixels_buf[static_cast<size_t>(y) * tw], b->buffer + y * b->pitch, bw);
            if (render_handler* r = get_render_handler()) rec.m_bitmap = r->create_bitmap_info_alpha(tw, th, pixels_buf.data());
            rec.m_u_scale = static_cast<float>(bw) / tw;
            rec.m_v_scale = static_cast<float>(rows) / th;
            rec.m_x_offset = bw < 1 ? 0 : -static_cast<float>(f->glyph->bitmap_left) / tw;
            rec.m_y_offset = rows < 1 ? 0 : static_cast<float>(f->glyph->bitmap_top) / th;
        }
        const FT_Glyph_Metrics& m = f->glyph->metrics;
        // horiAdvance is in 1/64 pixel, so times 16 over the size expresses it in 1/1024 of the
        // em: 6 pixels at size 12 is 384 * 16 / 12 = 512.
        rec.m_advance = static_cast<float>(m.horiAdvance) * 16.0f / pixel_size;
        face->m_glyph_table.set(key, rec);
        g = face->m_glyph_table.find_value(key);
    }
    placement[0] = g->m_x_offset;
    placement[1] = g->m_u_scale;
    placement[2] = g->m_y_offset;
    placement[3] = g->m_v_scale;
    *advance = g->m_advance;
    // With a cache this is the whole shared texture; the glyph's own cell comes from
    // get_cached_glyph_rect.
    return m_cache ? m_cache->get_texture() : g->m_bitmap.get_ptr();
}

bool freetype_provider::get_cached_glyph_rect(glyph_texture_cache* cache, int code, face_entity* face, int pixel_size,
                                              int outline, int blur_x, int blur_y, rect* out) {
    if (!cache || !face) return false;
    const auto key = glyph_texture_cache::make_key(face, code, pixel_size, effect_word(outline, blur_x, blur_y));
    if (!cache->find(key)) {
        // Tries free space first, then the least recently used cells after flushing the renderer,
        // and last empties the whole cache and allocates again.
        if (!rasterise(cache, code, face, pixel_size, outline, blur_x, blur_y, FREE_REGION)) {
            if (render_handler* r = get_render_handler()) r->flush();
            if (!rasterise(cache, code, face, pixel_size, outline, blur_x, blur_y, LEAST_RECENTLY_USED)) {
                cache->reset();
                rasterise(cache, code, face, pixel_size, outline, blur_x, blur_y, FREE_REGION);
            }
        }
    }
    // Looked up again because rasterise enters the cell under this key; if every attempt failed
    // there is none.
    glyph_texture_cache::cell* region = cache->find(key);
    if (!region) return false;
    *out = cache->region_rect(region);
    return true;
}

bool freetype_provider::rasterise(glyph_texture_cache* cache, int code, face_entity* face, int pixel_size, int outline,
                                  int blur_x, int blur_y, alloc_mode mode) {
    if (!face->m_face || !m_library) return false;
    cache->lock_pixels();
    const int pixels = static_cast<int>(pixel_size * m_scale);
    if (pixels < 1) return false;
    FT_Face f = face->m_face;
    if (FT_Set_Pixel_Sizes(f, 0, pixels) != 0) return false;
    if (FT_Load_Char(f, code, FT_LOAD_RENDER) != 0) return false;
    const int k = clamp_radius(static_cast<int>(outline * m_scale));
    const int bx = clamp_radius(static_cast<int>(blur_x * m_scale));
    const int by = clamp_radius(static_cast<int>(blur_y * m_scale));

    gray_bitmap gray(m_library, &f->glyph->bitmap);
    const FT_Bitmap* b = gray.bitmap;
    const int bw = b ? static_cast<int>(b->width) : 0;
    const int rows = b ? static_cast<int>(b->rows) : 0;
    const int pitch = b ? std::abs(b->pitch) : 0;
    auto src_row = [&](int y) { return b->buffer + y * b->pitch; };

    // The extra column and row leave at least one spare on each axis: a pitch of 15 fits 16, but
    // 16 needs 32.
    int w = pitch + 1;
    int h = rows + 1;
    // Outline and blur are not combined: with an outline the cell is sized and drawn for it alone.
    // Either effect adds its radius on both sides.
    if (k > 0) {
        w += 2 * k;
        h += 2 * k;
    } else {
        w += 2 * bx;
        h += 2 * by;
    }
    w = round_up_16(w);
    h = round_up_16(h);

    glyph_texture_cache::cell* region = mode == FREE_REGION ? cache->allocate(w, h) : cache->evict(w, h);
    if (!region) return false;
    cache->stamp(region);
    // Entered before drawing, so a cell whose pixels cannot be reached below still counts as made.
    cache->enter(glyph_texture_cache::make_key(face, code, pixel_size, effect_word(outline, blur_x, blur_y)), region);
    std::uint8_t* dst = cache->region_pixels(region);
    if (!dst) return true;
    const int row_bytes = cache->row_bytes();

    if (k > 0) {
        std::vector<std::uint8_t> plane(static_cast<size_t>(w) * h, 0);
        const std::uint8_t* t = outline_table();
        // Stamps the glyph at each offset around (k, k), weaker with distance, and keeps the
        // strongest value per texel so overlapping stamps do not add up.
        for (int oy = 0; oy <= 2 * k + 1; oy++) {
            for (int ox = 0; ox <= 2 * k + 1; ox++) {
                const int dx = ox - k;
                const int dy = oy - k;
                const int s = std::clamp(255 * (2 * k - std::abs(dx) - std::abs(dy)) / (2 * k), 0, 255);
                // With k = 2, one step sideways gives s = 255 * 3 / 4 = 191, which the table lifts
                // to 220 and then 236, making the outline denser than a linear falloff.
                const float weight = t[t[s]];
                if (weight <= 0) continue;
                for (int y = 0; y < rows && y + oy < h; y++) {
                    const std::uint8_t* in = src_row(y);
                    std::uint8_t* o = &plane[static_cast<size_t>(y + oy) * w];
                    for (int x = 0; x < bw && x + ox < w; x++) {
                        const int v = std::min(static_cast<int>(weight / 255.0f * in[x]), 255);
                        if (v > o[x + ox]) o[x + ox] = static_cast<std::uint8_t>(v);
                    }
                }
            }
        }
        // Leaves the cell's last row and column unwritten.
        for (int y = 0; y < h - 1; y++) std::memcpy(dst + static_cast<size_t>(y) * row_bytes, &plane[static_cast<size_t>(y) * w], w - 1);
    } else if (bx > 0 || by > 0) {
        std::vector<std::uint8_t> first(static_cast<size_t>(w) * h, 0);
        std::vector<std::uint8_t> second(static_cast<size_t>(w) * h, 0);
        // Inset by the radius, so the blur has room to spread on all sides.
        for (int y = 0; y < rows; y++) std::memcpy(&first[static_cast<size_t>(y + by) * w + bx], src_row(y), bw);
        filter_job job;
        job.m_filter.m_type = filter::BLUR;
        job.m_filter.m_blur_x = static_cast<float>(bx);
        job.m_filter.m_blur_y = static_cast<float>(by);
        job.m_filter.m_passes = 1;
        // The views leave out the last row and column but keep the full stride w.
        job.m_source = image_view{first.data(), 0, 0, w - 1, h - 1, w, 1};
        job.m_destination = image_view{second.data(), 0, 0, w - 1, h - 1, w, 1};
        apply_filter(&job);
        const image_view region_view{dst, 0, 0, w - 1, h - 1, row_bytes, 1};
        copy_image(job.m_destination, region_view);
    } else {
        for (int y = 0; y < rows; y++) std::memcpy(dst + static_cast<size_t>(y) * row_bytes, src_row(y), bw);
    }
    return true;
}

} // namespace swfplayer
