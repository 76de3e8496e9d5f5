#include "swfplayer/bitmap_font.h"

#include "swfplayer/freetype_provider.h"
#include "swfplayer/log.h"
#include "swfplayer/rt_file.h"

#include <algorithm>
#include <cstring>

namespace swfplayer {

namespace {

constexpr int header_base = 44;

std::uint32_t be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

int be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

} // namespace

bitmap_font::bitmap_font(bitmap_glyph_provider* provider, const char* path) : m_provider(provider), m_path(path) {
    m_file = std::make_unique<rt_file>(path, "rb");
    if (m_file->get_error() != rt_file::NO_ERROR) {
        m_file.reset();
        return;
    }
    m_file->seek_to_end();
    const long long length = m_file->tell();
    m_file->seek(0);
    // Everything the header claims is checked against the file before anything is read.
    if (length < header_base || length > max_bitmap_font_file) {
        log_error("bitmap font '%s': the file is not a bitmap font\n", path);
        m_file.reset();
        return;
    }
    m_header.resize(40);
    if (m_file->read_into(m_header, 40) != 40) {
        m_file.reset();
        return;
    }
    const std::uint32_t count = header_u32(12);
    const std::uint32_t width = header_u32(16);
    const std::uint32_t height = header_u32(20);
    const std::uint32_t size_value = header_u32(28);
    const long long header_size = header_base + 4LL * count;
    if (header_size > length || static_cast<unsigned long long>(width) * height > max_bitmap_font_cell) {
        log_error("bitmap font '%s': the header does not fit the file\n", path);
        m_file.reset();
        return;
    }
    // A side of 0 would pass the area check with the other side as large as it likes.
    if (width < 1 || height < 1 || width > max_bitmap_font_side || height > max_bitmap_font_side) {
        log_error("bitmap font '%s': the cell of %u x %u pixels is not 1 to %d on each side\n", path, width, height,
                  max_bitmap_font_side);
        m_file.reset();
        return;
    }
    m_scale = size_value == 0 ? 0.0f : size_value * (1024.0f / (size_value * 20.0f));
    m_header.resize(static_cast<int>(header_size));
    m_file->seek(0);
    if (m_file->read_into(m_header, static_cast<int>(header_size)) != header_size) {
        m_file.reset();
        return;
    }
    m_glyph_count = static_cast<int>(count);
    m_file_length = length;
    m_cell_width = static_cast<int>(width);
    m_cell_height = static_cast<int>(height);
    if (m_provider && m_provider->keeps_glyph_data()) {
        const int rest = static_cast<int>(length - header_size);
        m_glyph_data.resize(rest);
        if (rest > 0 && m_file->read_into(m_glyph_data, rest) != rest) m_glyph_data.resize(0);
        m_file.reset();
    }
}

bitmap_font::~bitmap_font() = default;

std::uint32_t bitmap_font::header_u32(int offset) const {
    if (offset < 0 || offset + 4 > m_header.size()) return 0;
    return be32(m_header.data() + offset);
}

bool bitmap_font::get_glyph(glyph_image* image, int code, int size, glyph_metrics* metrics) {
    if (m_glyph_count < 0) return false;
    const long long i = static_cast<long long>(code) - header_u32(36);
    if (i < 0 || i >= m_glyph_count) return false;
    const std::uint32_t start = glyph_offset(static_cast<int>(i));
    const std::uint32_t end = glyph_offset(static_cast<int>(i) + 1);
    if (start == end) return false;
    const std::uint32_t header_size = m_header.size();
    // A record lies inside the file, after the header.
    if (start < header_size || end < start || end - start < 4 || end > m_file_length) return false;
    // A text under one pixel high, or a font without a size, has no glyphs.
    if (metrics && size < 1) return false;

    const unsigned char* record = nullptr;
    const int record_size = static_cast<int>(end - start);
    if (!m_file) {
        if (end - header_size > static_cast<std::uint32_t>(m_glyph_data.size())) return false;
        record = m_glyph_data.data() + (start - header_size);
    } else {
        m_glyph_buffer.resize(record_size);
        if (m_file->seek(static_cast<int>(start)) < 0) return false;
        if (m_file->read_into(m_glyph_buffer, record_size) != record_size) return false;
        record = m_glyph_buffer.data();
    }
    const int left = be16(record);
    const int right = be16(record + 2);

    if (image) {
        const int cell = m_cell_width * m_cell_height;
        if (m_pixels.size() < cell) m_pixels.resize(cell);
        int filled = 0;
        int at = 4;
        while (filled < cell && at < record_size) {
            const int c = record[at++];
            const int n = (c & 0x7F) + 1;
            if (c >= 0x80) {
                if (at + 4 > record_size) break;
                std::uint32_t pixel;
                std::memcpy(&pixel, record + at, 4);
                at += 4;
                for (int j = 0; j < n && filled < cell; j++) m_pixels[filled++] = pixel;
            } else {
                for (int j = 0; j < n && filled < cell && at + 4 <= record_size; j++, at += 4)
                    std::memcpy(&m_pixels[filled++], record + at, 4);
                if (at + 4 > record_size && filled < cell) break;
            }
        }
        for (int j = filled; j < cell; j++) m_pixels[j] = 0;
        image->m_pitch = m_cell_width * 4;
        image->m_width = m_cell_width;
        image->m_height = m_cell_height;
        image->m_pixels = reinterpret_cast<const std::uint8_t*>(m_pixels.data());
    }
    if (metrics) {
        metrics->m_left = left;
        metrics->m_baseline = static_cast<int>(header_u32(24));
        metrics->m_cell_width = m_cell_width;
        metrics->m_cell_height = m_cell_height;
        const double k = header_u32(32);
        const double advance = (k + 1 - left + right) * (1024.0 / (size * 20.0));
        metrics->m_advance = static_cast<int>(std::clamp(advance, -1e9, 1e9));
    }
    return true;
}

bitmap_glyph_provider::bitmap_glyph_provider(int cache_width, int cache_height, bool keep_glyph_data)
    : m_keep_glyph_data(keep_glyph_data) {
    if (cache_width > 0 && cache_height > 0) m_cache = new glyph_texture_cache(cache_width, cache_height, 4, false);
}

bitmap_glyph_provider::~bitmap_glyph_provider() {
    m_fonts.clear();
    glyph_sources_dropped();
    if (m_cache) {
        m_cache->commit();
        m_cache->reset();
        delete m_cache;
        m_cache = nullptr;
    }
}

bitmap_font* bitmap_glyph_provider::create_font(const char* path) { return new bitmap_font(this, path); }

bitmap_font* bitmap_glyph_provider::get_font_by_name(const char* name, bool bold, bool italic) {
    rt_string key = name;
    if (bold) key += "B";
    if (italic) key += "I";
    smart_ptr<bitmap_font> found;
    if (m_fonts.get(key, &found)) return found.get_ptr();
    smart_ptr<bitmap_font> result;
    char path[256] = {};
    if (font_file_lookup lookup = get_font_file_lookup()) {
        if (lookup(name, bold, italic, path, sizeof(path))) {
            path[sizeof(path) - 1] = 0;
            if (std::strstr(path, ".fnt") || std::strstr(path, ".FNT")) {
                for (auto it = m_fonts.begin(); it != m_fonts.end() && !result; ++it)
                    if (it->second && std::strcmp(it->second->get_path().c_str(), path) == 0) result = it->second;
                if (!result) result = create_font(path);
            }
        }
    }
    m_fonts.set(key, result);
    return result.get_ptr();
}

bitmap_info* bitmap_glyph_provider::get_glyph(bitmap_font* f, int code, int size, float placement[4], float* advance) {
    if (!f) return nullptr;
    const std::uint32_t key = (static_cast<std::uint32_t>(code) & 0xFFFF) | (static_cast<std::uint32_t>(size) << 16);
    bitmap_font::glyph_entry* e = f->metrics_table().find_value(key);
    if (!e) {
        glyph_image image;
        glyph_metrics metrics;
        if (!f->get_glyph(&image, code, size, &metrics)) return nullptr;
        if (!m_cache) {
            log_error("bitmap texture cache not initialized\n");
            return nullptr;
        }
        bitmap_font::glyph_entry entry;
        const int w = image.m_width;
        const int h = image.m_height;
        const int cw = glyph_texture_cache::cell_size(w);
        const int ch = glyph_texture_cache::cell_size(h);
        entry.m_x_scale = static_cast<float>(w) / cw;
        entry.m_y_scale = static_cast<float>(h) / ch;
        entry.m_x_offset = w > 0 ? entry.m_x_scale * metrics.m_left / w : 0;
        entry.m_y_offset = h > 0 ? entry.m_y_scale * metrics.m_baseline / h : 0;
        entry.m_advance = static_cast<float>(metrics.m_advance) * 20;
        f->metrics_table().set(key, entry);
        e = f->metrics_table().find_value(key);
    }
    placement[0] = e->m_x_offset;
    placement[1] = e->m_x_scale;
    placement[2] = e->m_y_offset;
    placement[3] = e->m_y_scale;
    *advance = e->m_advance;
    return m_cache ? m_cache->get_texture() : nullptr;
}

} // namespace swfplayer
