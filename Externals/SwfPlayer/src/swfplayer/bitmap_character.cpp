#include "swfplayer/bitmap_character.h"

namespace swfplayer {

bitmap_character::bitmap_character(player* p, bitmap_info* bitmap) : character_def(p), m_bitmap(bitmap) {
    int w = bitmap ? bitmap->get_width() : 0;
    int h = bitmap ? bitmap->get_height() : 0;
    m_rect = rect(0, static_cast<float>(w) * 20.0f, 0, static_cast<float>(h) * 20.0f);
}

bitmap_character::bitmap_character(player* p, bitmap_info* bitmap, const rect& area)
    : character_def(p), m_bitmap(bitmap), m_rect(area) {}

} // namespace swfplayer
