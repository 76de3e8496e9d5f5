#include "swfplayer/movie_definition_sub.h"

namespace swfplayer {

movie_definition_sub::movie_definition_sub(player* p) : character_def(p) {}

// No sound handler is installed in this player, so there is no streaming sound to release.
movie_definition_sub::~movie_definition_sub() { m_stop = true; }

int get_sample_rate(int rate_code) {
    static const int rates[4] = {5512, 11025, 22050, 44100};
    return rates[rate_code & 3];
}

} // namespace swfplayer
