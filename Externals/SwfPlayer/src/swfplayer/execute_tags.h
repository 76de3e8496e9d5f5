// The frame control records built by the tag loaders: placements (PlaceObject 1-3), removals and
// the background colour, with their forward and reverse execution.
#pragma once

#include "swfplayer/action_buffer.h"
#include "swfplayer/array.h"
#include "swfplayer/as_value.h"
#include "swfplayer/event_id.h"
#include "swfplayer/execute_tag.h"
#include "swfplayer/filter.h"
#include "swfplayer/swf_types.h"

#include <cstdint>

namespace swfplayer {

class movie_definition_sub;
class player;
class rt_string;
class stream;

// A clip event handler of a placement: the event and the script function that handles it.
struct swf_event : swfplayer_object {
    event_id m_event;
    as_value m_method;
};

// One variable-size block: a fixed header, then only the parts the tag carries, in the order
// matrix, colour transform, name, effect, events. A part's offset counts bytes from the block's
// start; 0 means absent.
class place_object_2 : public execute_tag {
public:
    enum place_type { PLACE = 0, MOVE = 1, REPLACE = 2 };

    place_object_2() = default;
    ~place_object_2() override;
    place_object_2(const place_object_2&) = delete;
    place_object_2& operator=(const place_object_2&) = delete;

    // The tag's body (tag 4, 26 or 70). The depth maps of m give the previous values and then
    // take this record's.
    void read(stream* in, int tag_type, int movie_version, movie_definition_sub* m);

    void execute(character* target) override;
    void execute_state(character* target) override { execute(target); }
    void execute_state_reverse(character* target, int frame) override;
    int get_depth_id_of_replace_or_add_tag() const override;
    int get_place_depth() const override { return get_depth(); }
    bool is_place_tag() const override { return true; }

    int get_place_type() const { return header()->m_place_type; }
    int get_ratio() const { return header()->m_ratio; }
    int get_depth() const { return header()->m_depth; }
    int get_character_id() const { return header()->m_character_id; }
    int get_clip_depth() const { return header()->m_clip_depth; }
    int get_tag_type() const { return header()->m_tag_type; }
    // Null when the record has no such part.
    const matrix* get_matrix() const { return part<matrix>(header()->m_matrix_offset); }
    const cxform* get_cxform() const { return part<cxform>(header()->m_cxform_offset); }
    const rt_string* get_name() const;
    const effect* get_effect() const { return part<effect>(header()->m_effect_offset); }
    const array<swf_event*>* get_events() const { return part<array<swf_event*>>(header()->m_events_offset); }
    // What the previous place record of the same depth carried, or null.
    const cxform* get_previous_cxform() const { return header()->m_prev_cxform; }
    const matrix* get_previous_matrix() const { return header()->m_prev_matrix; }
    // The ratio as the display list takes it: 0..1.
    float get_ratio_fraction() const;
    // The name, or the shared empty name.
    const rt_string* get_name_or_empty() const;

private:
    struct block_header {
        std::uint8_t m_name_offset;
        std::uint8_t m_cxform_offset;
        std::uint8_t m_matrix_offset;
        std::uint8_t m_effect_offset;
        std::uint8_t m_events_offset;
        std::uint8_t m_place_type;
        std::uint16_t m_ratio;
        std::uint16_t m_depth;
        std::uint16_t m_character_id;
        std::uint16_t m_clip_depth;
        std::uint16_t m_tag_type;
        const cxform* m_prev_cxform;
        const matrix* m_prev_matrix;
    };

    const block_header* header() const {
        static const block_header empty = {};
        return m_block ? reinterpret_cast<const block_header*>(m_block) : &empty;
    }
    void release_block();
    template <class T>
    T* part(std::uint8_t offset) const {
        return offset && m_block ? reinterpret_cast<T*>(m_block + offset) : nullptr;
    }

    unsigned char* m_block = nullptr;
};

class remove_object_2 : public execute_tag {
public:
    // Tag 5: character id then depth; tag 28: depth only (id -1).
    void read(stream* in, int tag_type);

    void execute(character* target) override;
    void execute_state(character* target) override { execute(target); }
    void execute_state_reverse(character* target, int frame) override;
    bool is_remove_tag() const override { return true; }

    int m_depth = 0;
    int m_id = -1;
};

class set_background_color_tag : public execute_tag {
public:
    // Red, green and blue; alpha stays 255 until execution.
    void read(stream* in);

    void execute(character* target) override;
    void execute_state(character* target) override { execute(target); }

    rgba m_color{255, 255, 255, 255};
};

// DoAction and DoInitAction: one action buffer, queued on the clip when the frame runs.
class action_tag : public execute_tag {
public:
    void read(stream* in) { m_buf.read(in); }

    void execute(character* target) override;
    void execute_state(character*) override {}
    bool is_action_tag() const override { return true; }
    int get_action_offset() const override { return m_buf.get_source_pos(); }

    action_buffer m_buf;
};

// StartSound: plays or stops an event sound through the sound output.
class start_sound_tag : public execute_tag {
public:
    // The sound info record after the sound id.
    void read(stream* in, int sound_id);

    void execute(character* target) override;

    int m_sound_id = -1;
    bool m_stop_playback = false;
    int m_loop_count = 0;
};

} // namespace swfplayer
