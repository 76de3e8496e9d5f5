// A font of a movie; glyphs, layout and providers come with the text code.
#pragma once

#include "swfplayer/character_def.h"

namespace swfplayer {

class font : public character_def {
public:
    explicit font(player* p) : character_def(p) {}
    bool is(int class_id) const override { return class_id == AS_FONT || class_id == AS_CHARACTER_DEF; }
};

} // namespace swfplayer
