/*
 * Manages the two glyph providers, which the context owns, and the list of players, which it only
 * points to.
 */
#include "swfplayer/player_context.h"

namespace swfplayer {

player_context::~player_context() {
    delete m_glyph_provider;
    m_glyph_provider = nullptr;
    delete m_bitmap_glyph_provider;
    m_bitmap_glyph_provider = nullptr;
    m_players.clear();
}

void player_context::set_glyph_provider(glyph_provider* provider) {
    // Setting the same provider again must change nothing, or the delete below would leave
    // m_glyph_provider pointing at freed memory.
    if (provider == m_glyph_provider) return;
    delete m_glyph_provider;
    m_glyph_provider = provider;
}

void player_context::set_bitmap_glyph_provider(glyph_provider* provider) {
    if (provider == m_bitmap_glyph_provider) return;
    delete m_bitmap_glyph_provider;
    m_bitmap_glyph_provider = provider;
}

void player_context::remove_player(player* p) {
    for (int i = 0; i < m_players.size(); i++) {
        if (m_players[i] == p) {
            m_players.remove(i);
            return;
        }
    }
}

} // namespace swfplayer
