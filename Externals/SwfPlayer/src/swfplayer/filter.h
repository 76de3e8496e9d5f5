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

} // namespace swfplayer
