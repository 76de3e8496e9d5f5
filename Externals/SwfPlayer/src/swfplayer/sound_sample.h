// An event sound of a movie (DefineSound): the sound output's id of its data.
#pragma once

#include "swfplayer/character_def.h"

namespace swfplayer {

class sound_sample : public character_def {
public:
    explicit sound_sample(player* p, int sound_id = -1) : character_def(p), m_sound_id(sound_id) {}
    // Deletes the sound through the sound output.
    ~sound_sample() override;
    bool is(int class_id) const override { return class_id == AS_SOUND_SAMPLE || class_id == AS_CHARACTER_DEF; }

    int get_sound_id() const { return m_sound_id; }

private:
    int m_sound_id;
};

} // namespace swfplayer
