// A vector shape (DefineShape 1-4). Here: its bounds; styles, paths and drawing come with the
// shape code, and the tag loop skips the rest of the tag.
#pragma once

#include "swfplayer/character_def.h"
#include "swfplayer/swf_types.h"

namespace swfplayer {

class movie_definition_sub;

class shape_definition : public character_def {
public:
    explicit shape_definition(player* p) : character_def(p) {}

    // The rest of the tag after the character id.
    virtual void read(stream* in, int tag_type, bool with_style, movie_definition_sub* m);
    void get_bound(rect* bound) override { *bound = m_bound; }

protected:
    rect m_bound;
};

// DefineMorphShape 1-2. Here: the start and end bounds.
class morph_shape_definition : public shape_definition {
public:
    explicit morph_shape_definition(player* p) : shape_definition(p) {}

    void read(stream* in, int tag_type, bool with_style, movie_definition_sub* m) override;
    const rect& get_start_bound() const { return m_bound; }
    const rect& get_end_bound() const { return m_end_bound; }

private:
    rect m_end_bound;
};

} // namespace swfplayer
