#include "swfplayer/abc_block.h"

#include "swfplayer/player.h"
#include "swfplayer/stream.h"

namespace swfplayer {

abc_block::abc_block(player* p) { m_player = p; }

abc_block::~abc_block() = default;

player* abc_block::get_player() const { return m_player.get_ptr(); }

void abc_block::read(stream* in, movie_definition_sub*) {
    int left = in->open_tag_count() > 0 ? in->get_tag_end_position() - in->get_position() : 0;
    if (left <= 0) return;
    m_bytes.resize(left);
    m_bytes.resize(in->read_bytes(m_bytes.data(), left));
}

} // namespace swfplayer
