/*
 * Deletes the sound from the open output on destruction; a negative id has nothing to delete.
 */
#include "swfplayer/sound_sample.h"

#include "swfplayer/sound_handler.h"

namespace swfplayer {

sound_sample::~sound_sample() {
    if (m_sound_id < 0) return;
    if (sound_handler* h = get_sound_handler()) h->delete_sound(m_sound_id);
}

} // namespace swfplayer
