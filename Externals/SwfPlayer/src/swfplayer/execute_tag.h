// A control tag of a frame: built by a tag loader, owned by its definition's frame list.
#pragma once

#include "swfplayer/swfplayer_alloc.h"

namespace swfplayer {

class sprite_instance;

class execute_tag : public swfplayer_object {
public:
    virtual ~execute_tag() = default;
    virtual void execute(sprite_instance* target) {}
    virtual void execute_state(sprite_instance* target) {}
    virtual void execute_state_reverse(sprite_instance* target, int frame) { execute_state(target); }
    virtual bool is_remove_tag() const { return false; }
    virtual bool is_action_tag() const { return false; }
    // depth * 65536 + character id, or -1.
    virtual int get_depth_id_of_replace_or_add_tag() const { return -1; }
    virtual int get_place_depth() const { return -1; }
    virtual int get_action_offset() const { return -1; }
    virtual bool is_place_tag() const { return false; }
};

} // namespace swfplayer
