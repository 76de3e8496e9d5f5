/*
 * Keeps the process-wide sound output in an atomic pointer and hands it out only while it is open.
 */
#include "swfplayer/sound_handler.h"

#include <atomic>

namespace swfplayer {

namespace {
std::atomic<sound_handler*> s_handler{nullptr};
}

void set_sound_handler(sound_handler* handler) { s_handler.store(handler); }

sound_handler* get_sound_handler() {
    sound_handler* h = s_handler.load();
    return h && h->is_open() ? h : nullptr;
}

} // namespace swfplayer
