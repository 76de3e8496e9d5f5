// The Sound class: names one sound (an exported sample or a loaded file) and plays, stops and sets
// its volume through the player's sound output. No output is installed in the game, so a Sound
// keeps its bookkeeping only: attachSound records the sample's id and the rest does nothing.
#pragma once

#include "swfplayer/as_object.h"

namespace swfplayer {

class character;

constexpr int AS_SOUND = 18;

class as_sound : public as_object {
public:
    explicit as_sound(player* p);
    // Deletes a loaded sound through the output (when there is one).
    ~as_sound() override;

    bool is(int class_id) const override { return class_id == AS_SOUND || class_id == 0; }

    int m_sound_id = -1;
    bool m_owns_sound = false;
    weak_ptr<character> m_target;
};

void as_global_sound_ctor(const fn_call& fn);
void as_sound_attach(const fn_call& fn);
void as_sound_start(const fn_call& fn);
void as_sound_stop(const fn_call& fn);
void as_sound_volume(const fn_call& fn);
void as_sound_load(const fn_call& fn);
void as_sound_position(const fn_call& fn);

} // namespace swfplayer
