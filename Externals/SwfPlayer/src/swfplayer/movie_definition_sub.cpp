/*
 * Keeps the running cost of shape styles, unwinds the per-depth transform maps when a control tag
 * is dropped, and turns sound rate codes into Hz.
 */
#include "swfplayer/movie_definition_sub.h"

#include "swfplayer/execute_tags.h"

namespace swfplayer {

movie_definition_sub::movie_definition_sub(player* p) : character_def(p) {}

// No sound handler is installed in this player, so there is no streaming sound to release.
movie_definition_sub::~movie_definition_sub() { m_stop = true; }

bool movie_definition_sub::take_shape_style_slots(long long slots) {
    // Zero or negative counts add nothing, so a call never lowers the total.
    if (slots > 0) m_shape_style_slots += slots;
    return !shape_cost_exceeded();
}

void movie_definition_sub::discard_frame_tag(execute_tag* tag) {
    if (tag && tag->is_place_tag()) {
        const place_object_2* place = static_cast<const place_object_2*>(tag);
        const int depth = place->get_depth();
        const cxform* const* cx = m_depth_cxforms.find_value(depth);
        // Compares addresses, not values: an entry set by another place record stays.
        if (cx && *cx == place->get_cxform()) {
            m_depth_cxforms.remove(depth);
            if (place->get_previous_cxform()) m_depth_cxforms.add(depth, place->get_previous_cxform());
        }
        const matrix* const* mat = m_depth_matrices.find_value(depth);
        if (mat && *mat == place->get_matrix()) {
            m_depth_matrices.remove(depth);
            if (place->get_previous_matrix()) m_depth_matrices.add(depth, place->get_previous_matrix());
        }
    }
    // Comes last because the map entries point into the tag.
    delete tag;
}

int get_sample_rate(int rate_code) {
    static const int rates[4] = {5512, 11025, 22050, 44100};
    // The mask keeps the index inside the table: code 5 reads entry 1, 11025.
    return rates[rate_code & 3];
}

} // namespace swfplayer
