#include "swfplayer/root.h"

#include "swfplayer/character.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"

namespace swfplayer {

root::root(player* p, movie_definition_sub* def) : m_def(def) { m_player = p; }

root::~root() = default;

void root::set_root_movie(character* movie) { m_movie = movie; }

} // namespace swfplayer
