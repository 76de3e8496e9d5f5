/*
 * Keeps the process-wide render handler and passes bitmap creation on to it. Without a handler the
 * creation functions return a plain bitmap_info, so callers need no check of their own for that
 * case. A separate atomic counter lets users of texture contents notice a change by comparing two
 * readings.
 */
#include "swfplayer/render_handler.h"

#include "swfplayer/membuf.h"

#include <atomic>

namespace swfplayer {

namespace {
std::atomic<render_handler*> s_handler{nullptr};
std::atomic<std::uint64_t> s_texture_generation{0};
} // namespace

std::uint64_t texture_content_generation() { return s_texture_generation.load(); }

void texture_content_changed() { s_texture_generation.fetch_add(1); }

bitmap_info* render_handler::create_bitmap_info_native(int, int, membuf* data) {
    // The function takes ownership of data, so it is deleted even though this base version makes
    // no use of it.
    delete data;
    return new bitmap_info;
}

void set_render_handler(render_handler* handler) { s_handler.store(handler); }

render_handler* get_render_handler() { return s_handler.load(); }

render_stats& get_render_stats() {
    static render_stats stats;
    return stats;
}

void render_end_display() {
    render_handler* r = get_render_handler();
    if (!r) return;
    // The handler ends its display while its context is still set; only then is the context
    // cleared.
    r->end_display();
    r->set_context(nullptr);
}

namespace render {

bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t* data) {
    render_handler* r = get_render_handler();
    return r ? r->create_bitmap_info_alpha(w, h, data) : new bitmap_info;
}

bitmap_info* create_bitmap_info_rgb(image_rgb* image) {
    render_handler* r = get_render_handler();
    return r ? r->create_bitmap_info_rgb(image) : new bitmap_info;
}

bitmap_info* create_bitmap_info_rgba(image_rgba* image) {
    render_handler* r = get_render_handler();
    return r ? r->create_bitmap_info_rgba(image) : new bitmap_info;
}

bitmap_info* create_bitmap_info_native(int w, int h, membuf* data) {
    render_handler* r = get_render_handler();
    if (r) return r->create_bitmap_info_native(w, h, data);
    // With no handler to take the buffer over, it has to be freed here.
    delete data;
    return new bitmap_info;
}

bitmap_info* create_placeholder_bitmap_info() {
    render_handler* r = get_render_handler();
    if (!r) return new bitmap_info;
    static const std::uint8_t texels[4] = {255, 0, 0, 0};
    return r->create_bitmap_info_alpha(2, 2, texels);
}

} // namespace render

} // namespace swfplayer
