// Image buffers in which bitmaps, gradients and glyphs are built.
#pragma once

#include "swfplayer/swfplayer_alloc.h"

namespace swfplayer {

class image_base : public swfplayer_object {
public:
    enum id_image { NONE = 0, RGB = 1, RGBA = 2, ALPHA = 3 };

    image_base(id_image kind, unsigned char* data, int width, int height, int pitch)
        : m_type(kind), m_data(data), m_width(width), m_height(height), m_pitch(pitch) {}
    virtual ~image_base();
    image_base(const image_base&) = delete;
    image_base& operator=(const image_base&) = delete;

    unsigned char* scanline(int y) { return m_data + static_cast<long long>(y) * m_pitch; }
    const unsigned char* scanline(int y) const { return m_data + static_cast<long long>(y) * m_pitch; }

    id_image m_type;
    unsigned char* m_data; // freed by the destructor
    int m_width;
    int m_height;
    int m_pitch;
};

class image_rgb : public image_base {
public:
    // Pixels from the image hook; rows padded to a multiple of 4 bytes.
    image_rgb(int width, int height);
};

class image_rgba : public image_base {
public:
    image_rgba(int width, int height);
    void set_pixel(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
};

class image_alpha : public image_base {
public:
    image_alpha(int width, int height);
};

// Negative sizes count as 0; contents are not cleared.
image_rgb* create_rgb(int width, int height);
image_rgba* create_rgba(int width, int height);
image_alpha* create_alpha(int width, int height);

} // namespace swfplayer
