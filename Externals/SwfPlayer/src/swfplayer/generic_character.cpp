/*
 * Forwards drawing and hit-testing to the shared definition, and does neither once that reference
 * is dropped.
 */
#include "swfplayer/generic_character.h"

namespace swfplayer {

generic_character::generic_character(player* p, character_def* def, character* parent, int id)
    : character(p, parent, id, KIND_GENERIC), m_def(def) {
    m_need_advance = false;
}

generic_character::~generic_character() { m_def = nullptr; }

void generic_character::display() {
    if (m_def) m_def->display(this);
    if (m_custom && m_custom->m_display_callback) do_display_callback();
}

character* generic_character::find_mouse_target(float x, float y) {
    if (!m_def) return nullptr;
    // The definition tests points in its own space, so the instance's matrix is undone first.
    matrix inverse;
    inverse.set_inverse(*m_matrix);
    inverse.transform(&x, &y);
    return m_def->point_test_local(x, y) ? this : nullptr;
}

} // namespace swfplayer
