/*
 * Parses button tags into records, triggers and sounds, and runs the instances that show them. A
 * definition is shared by its instances, which keep just their mouse state and one child per
 * record, at the same index as the record. Events move the state first, then start the sound for
 * that transition, then queue the matching action buffers on the parent clip. Drawing, advancing
 * and bounds follow the records active in the current state, while hit testing uses the
 * definition's hit-area records.
 */
#include "swfplayer/button_def.h"

#include "swfplayer/event_id.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/sound_sample.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/stream.h"

#include <cfloat>

namespace swfplayer {

namespace {

// Condition key codes 0..31 and the key code each one expects.
constexpr int kConditionKeys[32] = {0,  37, 39, 36, 35, 45, 46, 0,  8, 0, 0, 0, 0, 13, 38, 40,
                                    34, 33, 9,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0,  0,  0};

bool past_tag_end(stream* in) { return in->get_position() >= in->get_tag_end_position(); }

// A record character may not repeat a definition of the chain above it (a button showing itself,
// directly or through other buttons) nor nest deeper than clips may.
bool may_show_under(character* parent, character_def* def) {
    // The walk starts at the new button itself, so a record naming the button's own definition is
    // refused at the first step. A chain of more than MAX_NESTING characters is refused too, which
    // bounds recursion through different definitions.
    int depth = 0;
    for (character* c = parent; c; c = c->get_parent()) {
        if (c->get_character_def() == def || ++depth > sprite_instance::MAX_NESTING) return false;
    }
    return true;
}

} // namespace

int button_key_for_condition(int condition_key) {
    return condition_key >= 0 && condition_key < 32 ? kConditionKeys[condition_key] : 0;
}

// ---- definition ----

button_def::~button_def() {
    // The triggers hold plain pointers, so the action buffers made in read_actions are freed here
    // and nowhere in the trigger itself.
    for (button_trigger& t : m_triggers)
        for (action_buffer* a : t.m_action_list) delete a;
    delete m_sounds;
}

bool button_def::read_part(stream* in, int tag_type, button_part* part) {
    if (past_tag_end(in)) return false;
    const int flags = in->read_u8();
    if (flags == 0) return false;
    part->m_has_blend = (flags & 0x20) != 0;
    part->m_has_filters = (flags & 0x10) != 0;
    part->m_in_hit_area = (flags & 0x08) != 0;
    part->m_in_down = (flags & 0x04) != 0;
    part->m_in_over = (flags & 0x02) != 0;
    part->m_in_up = (flags & 0x01) != 0;
    part->m_char_id = in->read_u16();
    part->m_layer = in->read_u16();
    part->m_part_matrix.read(in);
    // These fields follow the matrix in tag 34 alone and must be read in this order, or the next
    // record starts at the wrong byte. In a tag 7 record the filter and blend flags may be set,
    // yet no bytes are read for them.
    if (tag_type == 34) {
        part->m_part_cxform.read_rgba(in);
        if (part->m_has_filters) read_filter_list(in, &part->m_part_effect);
        if (part->m_has_blend) part->m_blend = in->read_u8();
    }
    return true;
}

void button_def::read_actions(stream* in, std::uint32_t conditions) {
    button_trigger trigger;
    trigger.m_condition_bits = conditions;
    action_buffer* actions = new action_buffer;
    actions->read(in);
    trigger.m_action_list.push_back(actions);
    m_triggers.push_back(std::move(trigger));
}

void button_def::read(stream* in, int tag_type, movie_definition_sub* m) {
    const int tag_end = in->get_tag_end_position();
    int actions_at = 0;
    if (tag_type == 34) {
        m_track_as_menu = in->read_u8() != 0;
        const int offset_at = in->get_position();
        const int offset = in->read_u16();
        // The offset counts from its own field, not from the tag start: a field at position 100
        // holding 30 puts the actions at 130. Zero means that there are no actions.
        actions_at = offset ? offset_at + offset : 0;
    }
    for (;;) {
        button_part part;
        if (!read_part(in, tag_type, &part)) break;
        m_parts.push_back(part);
    }
    // Tag 7 has a single action list without a condition field. It is given the release condition,
    // 0x08, which handle_event raises for RELEASE.
    if (tag_type == 7) {
        read_actions(in, button_trigger::OVER_DOWN_TO_OVER_UP);
        return;
    }
    // Offsets that leave the tag end the action list.
    if (actions_at == 0 || actions_at >= tag_end) return;
    in->seek_to(actions_at);
    for (;;) {
        const int record_at = in->get_position();
        const int next = in->read_u16();
        const std::uint32_t conditions = in->read_u16();
        read_actions(in, conditions);
        // The distance to the next record counts from the start of the current one, and 0 marks
        // the last. A record at 130 with distance 24 is followed by one at 154; a target at or
        // past the tag end stops the loop.
        if (next == 0 || past_tag_end(in) || record_at + next >= tag_end) break;
        in->seek_to(record_at + next);
    }
}

// Fills a fresh set of four entries and swaps it in at the end, so a tag that stops early leaves
// the remaining entries at id 0, which handle_event treats as silent.
void button_def::read_sounds(stream* in, movie_definition_sub* m) {
    button_sounds* sounds = new button_sounds;
    for (button_sound& entry : sounds->m_sounds) {
        if (past_tag_end(in)) break;
        entry.m_sample_id = in->read_u16();
        // An entry with id 0 has no style bytes after it, so the next id follows at once.
        if (entry.m_sample_id == 0) continue;
        entry.m_sample = m ? m->find_sound(entry.m_sample_id) : nullptr;
        sound_style& style = entry.m_style;
        // Skips two bits so that the six flags below come from the low bits of the byte. The
        // optional fields then follow in the order in point, out point, loops, envelope.
        in->read_uint(2);
        style.m_stop = in->read_bit();
        style.m_no_restart = in->read_bit();
        style.m_has_envelope = in->read_bit();
        style.m_has_loops = in->read_bit();
        style.m_has_out_point = in->read_bit();
        style.m_has_in_point = in->read_bit();
        if (style.m_has_in_point) style.m_in_point = in->read_u32();
        if (style.m_has_out_point) style.m_out_point = in->read_u32();
        if (style.m_has_loops) style.m_loop_count = in->read_u16();
        if (style.m_has_envelope) {
            const int count = in->read_u8();
            // Points the tag does not hold are not read.
            for (int i = 0; i < count && in->get_position() + 8 <= in->get_tag_end_position(); i++) {
                sound_envelope_point point;
                point.m_mark44 = in->read_u32();
                point.m_level0 = in->read_u16();
                point.m_level1 = in->read_u16();
                style.m_envelope.push_back(point);
            }
        }
    }
    delete m_sounds;
    m_sounds = sounds;
}

character* button_def::create_character_instance(character* parent, int id) {
    return new button_instance(get_player(), this, parent, id);
}

// ---- instance ----

button_instance::button_instance(player* p, button_def* def, character* parent, int id)
    : character(p, parent, id, KIND_BUTTON), m_def(def) {
    movie_definition_sub* movie = parent ? parent->get_movie_definition() : nullptr;
    if (movie && !movie->is(AS_MOVIE_DEF_SUB)) movie = nullptr;
    for (button_part& part : def->m_parts) {
        // The lookup result is stored in the shared definition, so later instances reuse it. An
        // unresolved record stays null and is looked up again by the next instance that has a
        // movie.
        if (!part.m_char_def && movie) part.m_char_def = movie->get_character_def(part.m_char_id);
        smart_ptr<character> instance;
        // Records whose character does not resolve, or a parent without a movie, show nothing.
        if (movie && part.m_char_def) {
            if (may_show_under(this, part.m_char_def))
                instance = part.m_char_def->create_character_instance(this, id);
            else
                log_error("button %d: record character %d would nest the button in itself; not shown\n", id,
                          part.m_char_id);
        }
        if (instance) {
            instance->set_matrix(part.m_part_matrix);
            instance->set_cxform(part.m_part_cxform);
        }
        // A null is pushed as well, because part_active uses the instance index to pick the record
        // in m_parts.
        m_part_instances.push_back(instance);
    }
}

button_instance::~button_instance() { m_part_instances.clear(); }

bool button_instance::part_active(int index) const {
    const button_part& part = m_def->m_parts[index];
    switch (m_mouse_state) {
    case DOWN: return part.m_in_down;
    case OVER: return part.m_in_over;
    default: return part.m_in_up;
    }
}

// Queues the buffers of the triggers sharing at least one bit with the mask, in file order. The
// parent must not be null; handle_event checks that before calling.
bool button_instance::run_actions(std::uint32_t mask) {
    character* parent = get_parent();
    bool ran = false;
    for (button_trigger& trigger : m_def->m_triggers) {
        if (!(trigger.m_condition_bits & mask)) continue;
        for (action_buffer* a : trigger.m_action_list) parent->add_action_buffer(a);
        ran = true;
    }
    return ran;
}

bool button_instance::handle_event(const event_id& id) {
    // These references keep the button, its parent and its definition alive until the end of the
    // call, even if the sound or action work drops the last outside reference.
    smart_ptr<button_instance> hold(this);
    smart_ptr<character> parent(get_parent());
    smart_ptr<button_def> def(m_def);
    if (!parent) return false;

    if (id.m_id == event_id::KEY_PRESS) {
        bool ran = false;
        for (button_trigger& trigger : def->m_triggers) {
            const int k = trigger.key_code();
            // Codes up to 31 go through the table and higher ones are compared directly. Condition
            // bits 0x0200 give code 1, which expects key 37; bits without a key give code 0, whose
            // table entry 0 never matches.
            const int expected = k <= 31 ? button_key_for_condition(k) : k;
            if (expected == 0 || id.m_key_code != expected || id.m_args) continue;
            for (action_buffer* a : trigger.m_action_list) parent->add_action_buffer(a);
            ran = true;
        }
        return ran;
    }

    // A sound of -1 means that the transition is silent, as for both drags and RELEASE_OUTSIDE.
    // The masks are the values of button_trigger::condition.
    int sound = -1;
    std::uint32_t mask = 0;
    switch (id.m_id) {
    case event_id::PRESS: m_mouse_state = DOWN; sound = 2; mask = 0x04; break;
    case event_id::DRAG_OVER: m_mouse_state = DOWN; mask = 0x20; break;
    case event_id::RELEASE: m_mouse_state = OVER; sound = 3; mask = 0x08; break;
    case event_id::ROLL_OVER: m_mouse_state = OVER; sound = 1; mask = 0x01; break;
    case event_id::DRAG_OUT: m_mouse_state = OVER; mask = 0x10; break;
    case event_id::RELEASE_OUTSIDE: m_mouse_state = UP; mask = 0x40; break;
    case event_id::ROLL_OUT: m_mouse_state = UP; sound = 0; mask = 0x02; break;
    default: return false;
    }

    sound_handler* handler = get_sound_handler();
    if (def->m_sounds && handler && sound >= 0) {
        const button_sound& entry = def->m_sounds->m_sounds[sound];
        if (entry.m_sample_id != 0 && entry.m_sample) {
            // The stop flag turns the entry into a request to end the sample instead of starting
            // it.
            if (entry.m_style.m_stop)
                handler->stop_sound(entry.m_sample->get_sound_id());
            else
                handler->play_sound(entry.m_sample->get_sound_id(), entry.m_style.m_loop_count);
        }
    }
    return run_actions(mask);
}

void button_instance::advance(float delta_seconds) {
    // Dragging may replace the button's matrix, so it comes before the world matrix refresh, and
    // both come before the parts advance.
    do_mouse_drag();
    refresh_world_matrix();
    for (int i = 0; i < m_part_instances.size(); i++) {
        character* part = m_part_instances[i].get_ptr();
        if (!part) continue;
        if (part_active(i))
            part->advance(delta_seconds);
        else
            part->mark_reachable();
    }
}

void button_instance::mark_reachable() {
    character::mark_reachable();
    // Covers the parts of all states, since a hidden part can be shown again by the next mouse
    // event.
    for (const smart_ptr<character>& part : m_part_instances)
        if (part) part->mark_reachable();
}

void button_instance::display() {
    for (int i = 0; i < m_part_instances.size(); i++)
        if (m_part_instances[i] && part_active(i)) m_part_instances[i]->display();
    if (m_custom && m_custom->m_display_callback) do_display_callback();
}

character* button_instance::find_mouse_target(float x, float y) {
    if (!m_visible) return nullptr;
    // The point goes from the parent's space into the button's and then into each record's. With
    // plain shifts of 100 for the button and 20 for the record, x = 150 becomes 50 and then 30.
    // Each record starts from its own copy because transform changes the point in place.
    matrix inverse;
    inverse.set_inverse(*m_matrix);
    inverse.transform(&x, &y);
    for (const button_part& part : m_def->m_parts) {
        if (!part.m_in_hit_area || !part.m_char_def) continue;
        float px = x, py = y;
        matrix part_inverse;
        part_inverse.set_inverse(part.m_part_matrix);
        part_inverse.transform(&px, &py);
        // The button itself is the target, never the record's character, so mouse events reach
        // handle_event here.
        if (part.m_char_def->point_test_local(px, py)) return this;
    }
    return nullptr;
}

void button_instance::get_bound(rect* bound) {
    // Starts inverted so that the first active part sets all four sides. With no active part it
    // stays inverted, and get_width and get_height turn that into 0.
    rect result(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
    for (int i = 0; i < m_part_instances.size(); i++) {
        character* part = m_part_instances[i].get_ptr();
        if (!part || !part_active(i)) continue;
        rect r;
        part->get_bound(&r);
        // The part reports bounds in the button's space; this takes them into the parent's space,
        // as character::get_bound does.
        m_matrix->transform(&r);
        if (r.m_x_min < result.m_x_min) result.m_x_min = r.m_x_min;
        if (r.m_x_max > result.m_x_max) result.m_x_max = r.m_x_max;
        if (r.m_y_min < result.m_y_min) result.m_y_min = r.m_y_min;
        if (r.m_y_max > result.m_y_max) result.m_y_max = r.m_y_max;
    }
    *bound = result;
}

void button_instance::execute_frame_tags(int frame, bool state_only) {
    // Reaches parts hidden in the current state too, unlike advance and display.
    for (const smart_ptr<character>& part : m_part_instances)
        if (part) part->execute_frame_tags(frame, state_only);
}

bool button_instance::has_key_press_handler() {
    // Looks at the key bits alone; a code that the table maps to 0 still counts as a handler.
    for (const button_trigger& trigger : m_def->m_triggers)
        if (trigger.key_code() != 0) return true;
    return false;
}

} // namespace swfplayer
