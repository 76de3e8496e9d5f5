/*
 * Reads filter lists from a tag and runs the blur filter on pixel buffers. The reader stores the
 * kinds that are kept and steps over the bytes of the other known kinds, so that the following
 * record is found. The blur is separable: a horizontal pass and a vertical pass use the same kind
 * of Gaussian kernel, and the job's two views swap roles after each pass.
 */
#include "swfplayer/filter.h"

#include "swfplayer/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swfplayer {

const effect effect::identity;

namespace {

// Bytes arrive as red, green, blue, alpha and are packed with alpha on top: FF 80 00 40 becomes
// 0x40FF8000. Separate statements fix the order of the reads, which a single expression would not.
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
    // The sum is taken in 64 bits so that it cannot overflow before it is limited to the tag's
    // end.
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
            // Glow has the same layout as drop shadow except for these two fields.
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
            // The pass count sits in the upper five bits: 0x18 means 3.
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
            // Each colour takes four bytes plus one ratio byte, followed by 19 fixed bytes: three
            // colours skip 34.
            skip(in, colors * 4 + colors + 16 + 2 + 1);
            break;
        }
        case 5: { // convolution
            int columns = in->read_u8();
            int rows = in->read_u8();
            // The size depends on the matrix, at four bytes a cell: 3 by 3 skips 8 + 36 + 4 + 1 =
            // 49 bytes.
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

namespace {

// Normalised Gaussian weights for k = -r .. r into w (2r + 1 entries); r in 1 .. max_blur_radius.
void make_kernel(int r, float* w) {
    // A radius of 0 would make sigma 0 and divide by zero, so callers run a pass only for r > 0.
    // For r = 2 the weights are about 0.054, 0.244, 0.403, 0.244, 0.054.
    const float sigma = r / 2.0f;
    float sum = 0;
    for (int i = -r; i <= r; i++) {
        w[i + r] = std::exp(-(i * i) / (2 * sigma * sigma)) / (sigma * 2.5066283f);
        sum += w[i + r];
    }
    for (int i = 0; i < 2 * r + 1; i++) w[i] /= sum;
}

int blur_radius(float b) {
    // Written as a negation so that NaN also yields 0. The upper bound is tested before the cast,
    // since converting an out-of-range float to int is undefined. Fractions are dropped: 0.9 means
    // no blur.
    if (!(b > 0)) return 0;
    if (b >= max_blur_radius) return max_blur_radius;
    return static_cast<int>(b);
}

void blur_horizontal(const image_view& src, const image_view& dst, int r) {
    float w[2 * max_blur_radius + 1];
    make_kernel(r, w);
    const int bpp = src.m_bytes_per_pixel;
    for (int y = 0; y < src.m_height; y++) {
        const std::uint8_t* in = src.row(y);
        std::uint8_t* out = dst.row(y);
        for (int x = 0; x < src.m_width; x++) {
            float sum = 0;
            // The window is cut at the row's ends: with r = 3 and x = 1, k starts at -1. The
            // missing weights are not made up for, so pixels near an edge come out as if zeros lay
            // outside.
            const int k0 = std::max(-r, -x);
            const int k1 = std::min(r, src.m_width - 1 - x);
            for (int k = k0; k <= k1; k++) sum += w[k + r] * in[(x + k) * bpp];
            out[x * bpp] = static_cast<std::uint8_t>(std::min(sum, 255.0f));
        }
    }
}

// Source and destination must be different buffers, because each row still needs source rows above
// it that have already been processed.
void blur_vertical(const image_view& src, const image_view& dst, int r) {
    float w[2 * max_blur_radius + 1];
    make_kernel(r, w);
    const int bpp = src.m_bytes_per_pixel;
    for (int y = 0; y < src.m_height; y++) {
        std::uint8_t* out = dst.row(y);
        const int k0 = std::max(-r, -y);
        const int k1 = std::min(r, src.m_height - 1 - y);
        for (int x = 0; x < src.m_width; x++) {
            float sum = 0;
            for (int k = k0; k <= k1; k++) sum += w[k + r] * src.row(y + k)[x * bpp];
            out[x * bpp] = static_cast<std::uint8_t>(std::min(sum, 255.0f));
        }
    }
}

} // namespace

// With source A and destination B, a horizontal blur writes B and swaps, then a vertical blur
// writes A and swaps. The last swap makes the destination view name the latest result: A after two
// passes, B after one, and the untouched A after none. Two passes therefore overwrite the caller's
// source pixels.
void apply_filter(filter_job* job) {
    if (job->m_filter.m_type == filter::BLUR && job->m_source.m_width > 0 && job->m_source.m_height > 0) {
        const int rx = blur_radius(job->m_filter.m_blur_x);
        const int ry = blur_radius(job->m_filter.m_blur_y);
        if (rx > 0) {
            blur_horizontal(job->m_source, job->m_destination, rx);
            std::swap(job->m_source, job->m_destination);
        }
        if (ry > 0) {
            blur_vertical(job->m_source, job->m_destination, ry);
            std::swap(job->m_source, job->m_destination);
        }
    }
    std::swap(job->m_source, job->m_destination);
}

void copy_image(const image_view& source, const image_view& destination) {
    const int bytes = source.m_width * source.m_bytes_per_pixel;
    // A negative width would turn into a huge size in memcpy. The destination must hold at least
    // the source's rows and must not overlap them.
    if (bytes <= 0) return;
    for (int y = 0; y < source.m_height; y++) std::memcpy(destination.row(y), source.row(y), bytes);
}

} // namespace swfplayer
