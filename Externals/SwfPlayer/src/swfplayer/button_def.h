// A button definition (DefineButton 1-2, DefineButtonSound). Here: what the tag loaders hand it;
// its records, actions and sounds are read by the button code, and the tag loop skips the rest
// of the tag until then.
#pragma once

#include "swfplayer/character_def.h"

namespace swfplayer {

class movie_definition_sub;

class button_def : public character_def {
public:
    explicit button_def(player* p) : character_def(p) {}

    // The rest of a DefineButton or DefineButton2 tag after the character id.
    virtual void read(stream* in, int tag_type, movie_definition_sub* m) {}
    // The rest of a DefineButtonSound tag after the button id.
    virtual void read_sounds(stream* in, movie_definition_sub* m) {}
};

} // namespace swfplayer
