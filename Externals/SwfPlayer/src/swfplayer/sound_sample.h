// An event sound of a movie (DefineSound).
#pragma once

#include "swfplayer/character_def.h"

namespace swfplayer {

class sound_sample : public character_def {
public:
    explicit sound_sample(player* p) : character_def(p) {}
    bool is(int class_id) const override { return class_id == AS_SOUND_SAMPLE || class_id == AS_CHARACTER_DEF; }
};

} // namespace swfplayer
