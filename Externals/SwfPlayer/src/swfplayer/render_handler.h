// The one drawing interface of the player and the process-wide slot holding the installed
// handler. The engine handler implements it; the base draws nothing and creates null bitmaps, so
// a handler may override only what it uses.
#pragma once

#include "swfplayer/bitmap_info.h"
#include "swfplayer/swf_types.h"

#include <cstdint>

namespace zorvik::video {
class ITexture;
}

namespace swfplayer {

class image_rgb;
class image_rgba;
class membuf;
class player_context;
struct bitmap_recorder;
struct video_handler;

class render_handler {
public:
    virtual ~render_handler() = default;

    virtual bitmap_info* create_bitmap_info_empty() { return new bitmap_info; }
    // data: w x h bytes, or null.
    virtual bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t* data) { return new bitmap_info; }
    virtual bitmap_info* create_bitmap_info_rgb(image_rgb* image) { return new bitmap_info; }
    virtual bitmap_info* create_bitmap_info_rgba(image_rgba* image) { return new bitmap_info; }
    virtual bitmap_info* create_bitmap_info_texture(zorvik::video::ITexture* texture) { return new bitmap_info; }
    // Takes the buffer (an encoded image file); the bitmap decodes it on first layout.
    virtual bitmap_info* create_bitmap_info_native(int w, int h, membuf* data);
    virtual bitmap_info* create_bitmap_info_target(int w, int h) { return new bitmap_info; }
    virtual video_handler* create_video_handler() { return nullptr; }
    virtual void begin_display(rgba background, int viewport_x, int viewport_y, int viewport_width,
                               int viewport_height, float x0, float x1, float y0, float y1) {}
    virtual void end_display() {}
    virtual void set_blend_mode(int mode) {}
    virtual void set_render_target(bitmap_info* target) {}
    virtual void reserved_14() {}
    virtual void reserved_15() {}
    virtual void set_wireframe(bool on) {}
    virtual void set_batch_mode(int mode, int vertex_capacity) {}
    virtual void set_context(player_context* context) {}
    virtual void set_bitmap_recorder(bitmap_recorder* recorder) {}
    virtual void set_matrix(const matrix& m) {}
    virtual void set_cxform(const cxform& cx) {}
    virtual void draw_triangle_strip(const float* coords, int vertex_count) {}
    virtual void draw_indexed_triangles(const float* coords, int vertex_count, const std::uint16_t* indices,
                                        int index_count) {}
    virtual void draw_line_strip(const float* coords, int vertex_count) {}
    virtual void draw_recorded_bitmaps(bitmap_recorder* recorder) {}
    virtual void fill_style_disable(int side) {}
    virtual void fill_style_color(int side, rgba color) {}
    virtual void fill_style_bitmap(int side, bitmap_info* bitmap, const matrix& m, bool clamp) {}
    virtual void line_style_disable() {}
    virtual void line_style_color(rgba color) {}
    virtual void line_style_width(float width) {}
    virtual void draw_bitmap(const matrix& m, bitmap_info* bitmap, const rect& coords, const rect& uv, rgba color) {}
    virtual void reserved_33(bool on) {}
    virtual void begin_submit_mask() {}
    virtual void end_submit_mask() {}
    virtual void disable_mask() {}
    virtual void flush() {}
    virtual void reserved_38() {}
    virtual bool is_visible(const rect& bound) { return true; }
    virtual void reserved_40() {}
    virtual void release_resources() {}
    virtual void reserved_42() {}
    virtual int get_orientation() { return 0; }
    virtual void begin_external_drawing() {}
    virtual void end_external_drawing() {}
    // Between the two calls no draw reaches the driver: what the draws would have drawn (their
    // vertices, indices, textures and texture addressing, blend and mask states, the frame's
    // viewport) and texture_content_generation() at the end are folded into the value
    // end_fingerprint returns. Two displays with the same value draw the same pixels, so a picture
    // kept from the first need not be drawn again. False: this handler has no such mode (the
    // draws go to the driver as usual).
    virtual bool begin_fingerprint() { return false; }
    virtual std::uint64_t end_fingerprint() { return 0; }
    // The last display drew, outside masks and in the normal blend, one opaque colour rectangle
    // over the whole frame of a viewport that was its whole render target: nothing drawn there
    // before that display shows. False when the handler cannot tell.
    virtual bool display_covered() const { return false; }
};

// Moves on whenever the pixels or the sampling of a texture the movies draw from may have changed
// (a texture made, replaced, released, written or refiltered; a movie drawn into a bitmap).
std::uint64_t texture_content_generation();
void texture_content_changed();

// The installed handler; null until the menu layer installs one.
void set_render_handler(render_handler* handler);
render_handler* get_render_handler();

// Process-wide counters of the engine handler: frames begun, driver draw calls, vertices and
// bytes of vertex and index data handed to the driver.
struct render_stats {
    long long m_frames = 0;
    long long m_draw_calls = 0;
    long long m_vertices = 0;
    long long m_bytes = 0;
};
render_stats& get_render_stats();

// With a handler installed: end_display, then set_context(null).
void render_end_display();

namespace render {

// Without a handler each returns a new null bitmap, which the caller owns like any other.
bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t* data);
bitmap_info* create_bitmap_info_rgb(image_rgb* image);
bitmap_info* create_bitmap_info_rgba(image_rgba* image);
// Takes the buffer; without a handler it is freed.
bitmap_info* create_bitmap_info_native(int w, int h, membuf* data);
// A 2 x 2 alpha bitmap whose first texel is 255 and the others 0: stands for image data that
// is not decoded and for gradients that are not made.
bitmap_info* create_placeholder_bitmap_info();

} // namespace render

} // namespace swfplayer
