// A control tag of a frame: built by a tag loader, owned by its definition's frame list, run on
// the movie clip (any character answers the display-list operations; movie clips act on them).
#pragma once

#include "swfplayer/swfplayer_alloc.h"

namespace swfplayer {

class character;

class execute_tag : public swfplayer_object {
public:
    virtual ~execute_tag() = default;
    virtual void execute(character* target) {}
    virtual void execute_state(character* target) {}
    virtual void execute_state_reverse(character* target, int frame) { execute_state(target); }
    virtual bool is_remove_tag() const { return false; }
    virtual bool is_action_tag() const { return false; }
    // depth << 16 | character id (0xFFFF when the tag names none), or -1.
    virtual int get_depth_id_of_replace_or_add_tag() const { return -1; }
    virtual int get_place_depth() const { return -1; }
    // Action records: the movie-file offset where their action bytes start.
    virtual int get_action_offset() const { return -1; }
    virtual bool is_place_tag() const { return false; }
};

} // namespace swfplayer
