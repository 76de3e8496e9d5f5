// Filter lists of placements and button records, and the effect (blend mode + filters) that a
// character draws with. Drop shadow, blur and glow are kept; the other kinds are read past.
#pragma once

#include "swfplayer/array.h"

#include <cstdint>

namespace swfplayer {

class stream;

struct filter {
    enum filter_type { DROP_SHADOW = 0, BLUR = 1, GLOW = 2 };

    int m_type = DROP_SHADOW;
    std::uint32_t m_color = 0; // ARGB
    float m_blur_x = 0;
    float m_blur_y = 0;
    float m_angle = 0;
    float m_distance = 0;
    float m_strength = 0;
    bool m_inner = false;
    bool m_knockout = false;
    bool m_composite_source = false;
    int m_passes = 0;
};

struct effect {
    int m_blend_mode = 0;
    array<filter> m_filters;

    // The shared effect of characters that have none of their own.
    static const effect identity;
};

// Replaces the list with the filters read (count byte, then the records).
void read_filter_list(stream* in, effect* e);

// A window on an 8-bit image: pixel (x, y) is data[y_offset + y) * pitch + x_offset + x * bpp].
struct image_view {
    std::uint8_t* m_data = nullptr;
    int m_x_offset = 0; // bytes
    int m_y_offset = 0; // rows
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    int m_bytes_per_pixel = 1;

    std::uint8_t* row(int y) const { return m_data + (m_y_offset + y) * m_pitch + m_x_offset; }
};

// The filter, its source and a distinct destination of the same size. After apply_filter the
// destination view names the buffer holding the result.
struct filter_job {
    filter m_filter;
    image_view m_source;
    image_view m_destination;
};

// Blur radii are whole pixels up to this; larger ones are clamped.
constexpr int max_blur_radius = 128;

// Runs the job's filter (only blurs change pixels; one pass per direction).
void apply_filter(filter_job* job);
// Copies height rows of width * bytes-per-pixel bytes.
void copy_image(const image_view& source, const image_view& destination);

} // namespace swfplayer
