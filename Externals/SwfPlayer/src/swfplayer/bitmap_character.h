// Definition of a bitmap: a rectangle in twips showing a bitmap.
#pragma once

#include "swfplayer/bitmap_info.h"
#include "swfplayer/character_def.h"
#include "swfplayer/swf_types.h"

namespace swfplayer {

class bitmap_character : public character_def {
public:
    // Without a rectangle it covers (0, width x 20, 0, height x 20).
    bitmap_character(player* p, bitmap_info* bitmap);
    bitmap_character(player* p, bitmap_info* bitmap, const rect& area);

    bool is(int class_id) const override { return class_id == AS_BITMAP_CHARACTER || class_id == AS_CHARACTER_DEF; }
    // The bitmap over the rectangle, in the instance's world colour transform applied to white.
    void display(character* instance) override;
    bool point_test_local(float x, float y) override { return m_rect.point_test(x, y); }
    void get_bound(rect* bound) override { *bound = m_rect; }
    virtual bitmap_info* get_bitmap_info() { return m_bitmap.get_ptr(); }

private:
    smart_ptr<bitmap_info> m_bitmap;
    rect m_rect;
};

} // namespace swfplayer
