#include "swfplayer/filter.h"

#include "swfplayer/stream.h"

namespace swfplayer {

const effect effect::identity;

namespace {

std::uint32_t read_argb(stream* in) {
    std::uint32_t r = in->read_u8();
    std::uint32_t g = in->read_u8();
    std::uint32_t b = in->read_u8();
    std::uint32_t a = in->read_u8();
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Records of filters that are not kept; never beyond the open tag.
void skip(stream* in, int bytes) {
    if (in->open_tag_count() == 0) {
        for (int i = 0; i < bytes; i++) in->read_u8();
        return;
    }
    long long target = static_cast<long long>(in->get_position()) + bytes;
    int end = in->get_tag_end_position();
    in->seek_to(target > end ? end : static_cast<int>(target));
}

} // namespace

void read_filter_list(stream* in, effect* e) {
    int count = in->read_u8();
    e->m_filters.resize(0);
    e->m_filters.reserve(count);
    for (int i = 0; i < count; i++) {
        int type = in->read_u8();
        filter f;
        f.m_type = type;
        switch (type) {
        case 0: // drop shadow
        case 2: { // glow
            f.m_color = read_argb(in);
            f.m_blur_x = in->read_fixed16();
            f.m_blur_y = in->read_fixed16();
            if (type == 0) {
                f.m_angle = in->read_fixed16();
                f.m_distance = in->read_fixed16();
            }
            f.m_strength = in->read_fixed8();
            int bits = in->read_u8();
            f.m_inner = (bits & 0x80) != 0;
            f.m_knockout = (bits & 0x40) != 0;
            f.m_composite_source = (bits & 0x20) != 0;
            f.m_passes = bits & 0x1F;
            e->m_filters.push_back(f);
            break;
        }
        case 1: { // blur
            f.m_blur_x = in->read_fixed16();
            f.m_blur_y = in->read_fixed16();
            f.m_passes = in->read_u8() >> 3;
            e->m_filters.push_back(f);
            break;
        }
        case 3: // bevel: two colours, four FIXED, FIXED8, flags
            skip(in, 8 + 16 + 2 + 1);
            break;
        case 4: // gradient glow
        case 7: { // gradient bevel
            int colors = in->read_u8();
            skip(in, colors * 4 + colors + 16 + 2 + 1);
            break;
        }
        case 5: { // convolution
            int columns = in->read_u8();
            int rows = in->read_u8();
            skip(in, 8 + columns * rows * 4 + 4 + 1);
            break;
        }
        case 6: // colour matrix
            skip(in, 20 * 4);
            break;
        default:
            break;
        }
    }
}

} // namespace swfplayer
