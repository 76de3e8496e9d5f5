#include "swfplayer/image.h"

#include <cstddef>

namespace swfplayer {

namespace {

int clamp_size(int v) { return v < 0 ? 0 : v; }

unsigned char* alloc_pixels(long long pitch, int height) {
    std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
    return static_cast<unsigned char*>(swfplayer_malloc_image(bytes, 0));
}

int rgb_pitch(int width) { return (3 * clamp_size(width) + 3) & ~3; }

} // namespace

image_base::~image_base() { swfplayer_free(m_data); }

image_rgb::image_rgb(int width, int height)
    : image_base(RGB, alloc_pixels(rgb_pitch(width), clamp_size(height)), clamp_size(width), clamp_size(height),
                 rgb_pitch(width)) {}

image_rgba::image_rgba(int width, int height)
    : image_base(RGBA, alloc_pixels(4LL * clamp_size(width), clamp_size(height)), clamp_size(width),
                 clamp_size(height), 4 * clamp_size(width)) {}

void image_rgba::set_pixel(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    unsigned char* p = scanline(y) + 4 * x;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

image_alpha::image_alpha(int width, int height)
    : image_base(ALPHA, alloc_pixels(clamp_size(width), clamp_size(height)), clamp_size(width), clamp_size(height),
                 clamp_size(width)) {}

image_rgb* create_rgb(int width, int height) { return new image_rgb(width, height); }

image_rgba* create_rgba(int width, int height) { return new image_rgba(width, height); }

image_alpha* create_alpha(int width, int height) { return new image_alpha(width, height); }

} // namespace swfplayer
