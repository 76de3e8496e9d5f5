/*
 * Keeps one process-wide callback and asks it for a replacement texture by export name and size; a
 * null answer leaves the bitmap as it is.
 */
#include "swfplayer/bitmap_substitution.h"

#include "swfplayer/bitmap_character.h"

#include <atomic>

namespace swfplayer {

namespace {
std::atomic<bitmap_substitution_callback> s_callback{nullptr};
}

void set_bitmap_substitution_callback(bitmap_substitution_callback callback) { s_callback.store(callback); }

bitmap_substitution_callback get_bitmap_substitution_callback() { return s_callback.load(); }

void substitute_bitmap_character(const rt_string& name, bitmap_character* bitmap) {
    // One load serves both the null test and the call, so a concurrent change cannot slip between
    // them.
    bitmap_substitution_callback callback = s_callback.load();
    if (!callback || !bitmap) return;
    bitmap_info* info = bitmap->get_bitmap_info();
    if (!info) return;
    if (zorvik::video::ITexture* texture = callback(name.c_str(), info->get_width(), info->get_height()))
        info->set_texture(texture);
}

} // namespace swfplayer
