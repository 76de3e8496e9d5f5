#include "swfplayer/character_def.h"

#include "swfplayer/player.h"

namespace swfplayer {

character_def::character_def(player* p) { m_player = p; }

character_def::~character_def() = default;

} // namespace swfplayer
