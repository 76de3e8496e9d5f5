// SWF buttons: the definition read from DefineButton (7), DefineButton2 (34) and
// DefineButtonSound (17), and the instance that shows one set of record characters per mouse
// state, plays the state-change sounds and runs the actions whose conditions match an event.
#pragma once

#include "swfplayer/action_buffer.h"
#include "swfplayer/array.h"
#include "swfplayer/character.h"
#include "swfplayer/character_def.h"
#include "swfplayer/filter.h"
#include "swfplayer/swf_types.h"

#include <cstdint>

namespace swfplayer {

class movie_definition_sub;
class sound_sample;
struct event_id;

// One button record of the file.
struct button_part {
    bool m_has_blend = false;
    bool m_has_filters = false;
    bool m_in_hit_area = false;
    bool m_in_down = false;
    bool m_in_over = false;
    bool m_in_up = false;
    std::int32_t m_char_id = 0;
    // Looked up on first instantiation; null while unresolved.
    character_def* m_char_def = nullptr;
    std::int32_t m_layer = 0;
    matrix m_part_matrix;
    cxform m_part_cxform;
    effect m_part_effect;
    std::uint8_t m_blend = 0;
};

// Conditions and the actions they run.
struct button_trigger {
    enum condition : std::uint32_t {
        IDLE_TO_OVER_UP = 0x01,
        OVER_UP_TO_IDLE = 0x02,
        OVER_UP_TO_OVER_DOWN = 0x04,
        OVER_DOWN_TO_OVER_UP = 0x08,
        OVER_DOWN_TO_OUT_DOWN = 0x10,
        OUT_DOWN_TO_OVER_DOWN = 0x20,
        OUT_DOWN_TO_IDLE = 0x40,
    };
    std::uint32_t m_condition_bits = 0;
    array<action_buffer*> m_action_list;

    // Bits 9 to 15.
    int key_code() const { return static_cast<int>((m_condition_bits >> 9) & 0x7F); }
};

struct sound_envelope_point {
    std::uint32_t m_mark44 = 0;
    std::uint16_t m_level0 = 0;
    std::uint16_t m_level1 = 0;
};

struct sound_style {
    bool m_no_restart = false;
    bool m_stop = false;
    bool m_has_envelope = false;
    bool m_has_loops = false;
    bool m_has_out_point = false;
    bool m_has_in_point = false;
    std::uint32_t m_in_point = 0;
    std::uint32_t m_out_point = 0;
    std::uint16_t m_loop_count = 0;
    array<sound_envelope_point> m_envelope;
};

struct button_sound {
    std::uint16_t m_sample_id = 0;
    sound_sample* m_sample = nullptr;
    sound_style m_style;
};

// Entries: 0 roll-out, 1 roll-over, 2 press, 3 release.
struct button_sounds : swfplayer_object {
    button_sound m_sounds[4];
};

class button_def : public character_def {
public:
    // Envelope points one DefineButtonSound entry may hold (the count is one byte).
    static constexpr int MAX_ENVELOPE_POINTS = 255;

    explicit button_def(player* p) : character_def(p) {}
    ~button_def() override;

    bool is(int class_id) const override { return class_id == AS_BUTTON_DEF || character_def::is(class_id); }
    character* create_character_instance(character* parent, int id) override;

    // The rest of a DefineButton or DefineButton2 tag after the character id.
    virtual void read(stream* in, int tag_type, movie_definition_sub* m);
    // The rest of a DefineButtonSound tag after the button id; replaces earlier sounds.
    virtual void read_sounds(stream* in, movie_definition_sub* m);

    bool m_track_as_menu = false;
    array<button_part> m_parts;
    array<button_trigger> m_triggers;
    button_sounds* m_sounds = nullptr;

private:
    // One record; false at the 0 flag byte (or the tag's end).
    bool read_part(stream* in, int tag_type, button_part* part);
    void read_actions(stream* in, std::uint32_t conditions);
};

class button_instance : public character {
public:
    enum mouse_state { UP = 0, DOWN = 1, OVER = 2 };

    button_instance(player* p, button_def* def, character* parent, int id);
    ~button_instance() override;

    bool is(int class_id) const override { return class_id == AS_BUTTON || character::is(class_id); }
    const char* type_name() override { return "button"; }
    // Mouse events change the state, play its sound and run the matching actions; key presses run
    // the actions of their key code. True when any actions were handed to the parent clip.
    bool handle_event(const event_id& id) override;
    void advance(float delta_seconds) override;
    void mark_reachable() override;
    void display() override;
    // (x, y) in the parent's space; the hit area does not depend on the state.
    character* find_mouse_target(float x, float y) override;
    bool contains_point(float x, float y) override { return find_mouse_target(x, y) != nullptr; }
    void get_bound(rect* bound) override;
    void execute_frame_tags(int frame, bool state_only) override;
    character_def* get_character_def() override { return m_def.get_ptr(); }
    bool has_key_press_handler() override;
    bool takes_mouse_input() override { return true; }

    int get_mouse_state_value() const { return m_mouse_state; }
    // Null for a record whose character did not resolve.
    character* get_part_instance(int index) const { return m_part_instances[index].get_ptr(); }
    int get_part_count() const { return m_part_instances.size(); }
    // The record is shown in the current state.
    bool part_active(int index) const;

private:
    bool run_actions(std::uint32_t mask);

    smart_ptr<button_def> m_def;
    array<smart_ptr<character>> m_part_instances;
    int m_mouse_state = UP;
};

// The expected key code of a condition key code 0..31 (0: never matches).
int button_key_for_condition(int condition_key);

} // namespace swfplayer
