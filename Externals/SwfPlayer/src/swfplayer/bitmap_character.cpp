#include "swfplayer/bitmap_character.h"

#include "swfplayer/character.h"
#include "swfplayer/render_handler.h"

namespace swfplayer {

bitmap_character::bitmap_character(player* p, bitmap_info* bitmap) : character_def(p), m_bitmap(bitmap) {
    int w = bitmap ? bitmap->get_width() : 0;
    int h = bitmap ? bitmap->get_height() : 0;
    m_rect = rect(0, static_cast<float>(w) * 20.0f, 0, static_cast<float>(h) * 20.0f);
}

bitmap_character::bitmap_character(player* p, bitmap_info* bitmap, const rect& area)
    : character_def(p), m_bitmap(bitmap), m_rect(area) {}

void bitmap_character::display(character* instance) {
    if (!instance) return;
    const cxform& cx = instance->get_world_cxform();
    const matrix& m = instance->get_world_matrix();
    const rgba color = cx.transform(rgba(255, 255, 255, 255));
    if (render_handler* r = get_render_handler())
        r->draw_bitmap(m, m_bitmap.get_ptr(), m_rect, rect(0, 1, 0, 1), color);
}

} // namespace swfplayer
