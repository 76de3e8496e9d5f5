/*
 * Reads the control tags of a movie frame from the stream and applies them to a character:
 * display-list changes, background colour, actions and sounds. A place tag packs the parts its
 * record carries into one allocated block and finds them again by byte offsets. While it is read
 * it also notes its matrix and colour transform in the movie definition under its depth, so tags
 * must be read in playing order for a later MOVE to know what came before it. Going backwards, a
 * tag either undoes its own change or finds the earlier tag that filled the depth and runs that
 * tag's state again.
 */
#include "swfplayer/execute_tags.h"

#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_function.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/player.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/stream.h"

#include <new>

namespace swfplayer {

namespace {

// Clip-event mask bits 0..18 to event numbers.
const std::uint8_t s_event_of_bit[19] = {
    event_id::LOAD,          event_id::ENTER_FRAME, event_id::UNLOAD,     event_id::MOUSE_MOVE,
    event_id::MOUSE_DOWN,    event_id::MOUSE_UP,    event_id::KEY_DOWN,   event_id::KEY_UP,
    event_id::DATA,          event_id::INITIALIZE,  event_id::PRESS,      event_id::RELEASE,
    event_id::RELEASE_OUTSIDE, event_id::ROLL_OVER, event_id::ROLL_OUT,   event_id::DRAG_OVER,
    event_id::DRAG_OUT,      event_id::KEY_PRESS,   event_id::CONSTRUCT,
};

// The bit of KEY_PRESS in the table above; a record with this bit set carries one extra byte, the
// key code.
constexpr std::uint32_t KEY_PRESS_BIT = 1u << 17;

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
constexpr std::size_t align8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

// Reads the clip-event records of a PlaceObject2/3 into events. Handlers read before a broken
// record stay.
void read_events(stream* in, int version, player* p, array<swf_event*>* events) {
    in->read_u16(); // reserved
    if (version >= 6)
        in->read_u32(); // all events
    else
        in->read_u16();

    for (;;) {
        in->align();
        const int record_start = in->get_position();
        // A list without its end mark ends with its tag.
        if (in->open_tag_count() > 0 && record_start >= in->get_tag_end_position()) break;
        // Before version 6 the mask has 16 bits, so DRAG_OUT, KEY_PRESS and CONSTRUCT (bits 16 to
        // 18) cannot occur there.
        std::uint32_t mask = version >= 6 ? in->read_u32() : in->read_u16();
        if (mask == 0) break;
        std::uint32_t length = in->read_u32();
        std::uint8_t key_code = 0;
        if (mask & KEY_PRESS_BIT) {
            key_code = in->read_u8();
            // The record length counts the key byte, but the check below compares against the
            // action bytes alone: a length of 21 with a key leaves 20.
            length--;
        }

        action_buffer buffer;
        buffer.read(in);
        buffer.set_source_pos(record_start);
        if (static_cast<std::uint32_t>(buffer.size()) != length) {
            log_error("swf_event::read(), event_length = %d, but read %d\n", static_cast<int>(length), buffer.size());
            break;
        }
        if (mask > 0x80000) log_error("swf_event::read() -- unknown event type received, flags = 0x%x\n", mask);

        // One record can serve several events, and each set bit gets its own function and
        // swf_event over the same actions. A mask of 0x30 (bits 4 and 5) adds one for MOUSE_DOWN
        // and one for MOUSE_UP.
        for (int bit = 0; bit < 19; bit++) {
            if (!(mask & (1u << bit))) continue;
            const std::uint8_t key = bit == 17 ? key_code : 0;
            with_stack empty_with;
            as_s_function* handler = new as_s_function(p, buffer, 0, empty_with);
            handler->set_length(buffer.size());
            swf_event* ev = new swf_event;
            ev->m_event = event_id(s_event_of_bit[bit], key);
            ev->m_method.set_as_object(handler);
            events->push_back(ev);
        }
        // A record that does not move the reader on (data past the end reads as zeros) ends the list.
        if (in->get_position() <= record_start) break;
    }
}

} // namespace

place_object_2::~place_object_2() { release_block(); }

// The block is raw memory, so the parts that own something are destroyed by hand before it is
// freed. The event array holds plain pointers, hence the delete of each event first. The name slot
// only points at an interned string, which is left alone. With no block this does nothing, so it
// can be called repeatedly.
void place_object_2::release_block() {
    if (!m_block) return;
    if (effect* e = part<effect>(header()->m_effect_offset)) e->~effect();
    if (array<swf_event*>* events = part<array<swf_event*>>(header()->m_events_offset)) {
        for (swf_event* ev : *events) delete ev;
        events->~array();
    }
    swfplayer_free(m_block);
    m_block = nullptr;
}

// Parses the whole record into locals first and builds the block at the end, when it is known
// which parts exist. Tag type 4 has a fixed layout; the others start with flags that say which
// fields follow. A null m is allowed for: the depth tables are then neither read nor updated.
void place_object_2::read(stream* in, int tag_type, int movie_version, movie_definition_sub* m) {
    player* p = m ? m->get_player() : nullptr;

    block_header h = {};
    h.m_tag_type = static_cast<std::uint16_t>(tag_type);
    bool has_matrix = false, has_cxform = false, has_name = false, has_effect = false;
    matrix mat;
    cxform cx;
    rt_string name;
    effect eff;
    array<swf_event*> events;

    if (tag_type == 4) {
        h.m_character_id = in->read_u16();
        h.m_depth = in->read_u16();
        mat.read(in);
        has_matrix = true;
        // The colour transform is optional in this layout and has no flag; bytes left in the tag
        // are the only sign of it. Without them the default-constructed cx is stored.
        if (in->get_position() < in->get_tag_end_position()) cx.read_rgb(in);
        has_cxform = true;
    } else {
        in->align();
        // The flags come highest bit first and their order is fixed by the file format. A byte of
        // 0x05 means a matrix and move, so the tag becomes a MOVE; 0x06 means a matrix and a
        // character, so a PLACE.
        const bool has_actions = in->read_bit();
        const bool has_clip_depth = in->read_bit();
        has_name = in->read_bit();
        const bool has_ratio = in->read_bit();
        has_cxform = in->read_bit();
        has_matrix = in->read_bit();
        const bool has_character = in->read_bit();
        const bool move = in->read_bit();
        bool has_image = false, has_class_name = false, has_bitmap_cache = false, has_blend_mode = false,
             has_filters = false;
        if (tag_type == 70) {
            in->read_uint(3);
            has_image = in->read_bit();
            has_class_name = in->read_bit();
            has_bitmap_cache = in->read_bit();
            has_blend_mode = in->read_bit();
            has_filters = in->read_bit();
        }

        h.m_depth = in->read_u16();
        if (tag_type == 70 && (has_class_name || (has_image && has_character))) {
            // Read only to get past it: the fields follow each other without positions, so
            // skipping it would shift everything after it.
            rt_string class_name;
            in->read_string(&class_name);
        }
        if (has_character) h.m_character_id = in->read_u16();
        if (has_matrix) mat.read(in);
        if (has_cxform) cx.read_rgba(in);
        if (has_ratio) h.m_ratio = in->read_u16();
        if (has_name) in->read_string(&name);
        if (has_clip_depth) h.m_clip_depth = in->read_u16();
        if (has_filters) {
            read_filter_list(in, &eff);
            has_effect = true;
        }
        if (has_blend_mode) {
            // Filters and blend mode share one effect part, so either flag alone is enough to
            // create it.
            eff.m_blend_mode = in->read_u8();
            has_effect = true;
        }
        if (tag_type == 70 && has_bitmap_cache) in->read_u8();
        if (has_actions) read_events(in, movie_version, p, &events);

        // Move with a character swaps what stands at the depth, move alone changes it in place,
        // and without move something new is put there.
        if (has_character && move)
            h.m_place_type = REPLACE;
        else if (!has_character && move)
            h.m_place_type = MOVE;
        else
            h.m_place_type = PLACE;
    }
    const bool has_events = events.size() > 0;

    // Lay the block out: header, then the present parts.
    std::size_t size = align8(sizeof(block_header));
    // Reserves room for one part and returns its offset. Zero can mean "absent" because the header
    // occupies the start of the block. With size at 48, a present part of 20 bytes gets offset 48
    // and moves size to 72, which keeps the next part aligned.
    auto place_part = [&size](bool present, std::size_t bytes) -> std::uint8_t {
        if (!present) return 0;
        std::size_t offset = size;
        size = align8(size + bytes);
        return static_cast<std::uint8_t>(offset);
    };
    h.m_matrix_offset = place_part(has_matrix, sizeof(matrix));
    h.m_cxform_offset = place_part(has_cxform, sizeof(cxform));
    h.m_name_offset = place_part(has_name, sizeof(const rt_string*));
    h.m_effect_offset = place_part(has_effect, sizeof(effect));
    h.m_events_offset = place_part(has_events, sizeof(array<swf_event*>));
    // The 40 covers the rounding of the five parts, at most 7 bytes each. A larger part or a new
    // one must be added to this sum, or its offset could be cut off by the cast to a byte.
    static_assert(align8(sizeof(block_header)) + sizeof(matrix) + sizeof(cxform) + sizeof(void*) +
                          sizeof(effect) + sizeof(array<swf_event*>) + 40 < 256,
                  "part offsets are bytes");

    if (m) {
        // Must run before this tag enters its own values below; otherwise the tag would find
        // itself as its predecessor and reverse MOVE would restore nothing.
        const cxform* const* prev_cx = m->m_depth_cxforms.find_value(h.m_depth);
        const matrix* const* prev_mat = m->m_depth_matrices.find_value(h.m_depth);
        h.m_prev_cxform = prev_cx ? *prev_cx : nullptr;
        h.m_prev_matrix = prev_mat ? *prev_mat : nullptr;
    }

    release_block();
    m_block = static_cast<unsigned char*>(swfplayer_malloc(size));
    // The memory comes from an allocator that constructs nothing, so each part needs placement new
    // before it can be used.
    new (m_block) block_header(h);
    if (has_matrix) new (m_block + h.m_matrix_offset) matrix(mat);
    if (has_cxform) new (m_block + h.m_cxform_offset) cxform(cx);
    if (has_name) {
        const rt_string* interned = intern_string(p, name);
        new (m_block + h.m_name_offset) const rt_string*(interned);
    }
    if (has_effect) {
        effect* e = new (m_block + h.m_effect_offset) effect;
        e->m_blend_mode = eff.m_blend_mode;
        e->m_filters = eff.m_filters;
    }
    // Moves the event pointers into the block, which owns them from here on; release_block deletes
    // them.
    if (has_events) new (m_block + h.m_events_offset) array<swf_event*>(std::move(events));

    if (m) {
        // The tables keep pointers to the parts in this block, and later tags copy those pointers
        // into their headers. The block must therefore live as long as those tags can be run
        // backwards.
        if (has_matrix) m->m_depth_matrices.set(h.m_depth, get_matrix());
        if (has_cxform) m->m_depth_cxforms.set(h.m_depth, get_cxform());
    }
}

// The slot in the block holds a pointer to the name, hence the second dereference. Null means the
// record had no name.
const rt_string* place_object_2::get_name() const {
    const rt_string* const* slot = part<const rt_string*>(header()->m_name_offset);
    return slot ? *slot : nullptr;
}

const rt_string* place_object_2::get_name_or_empty() const {
    const rt_string* name = get_name();
    return name ? name : &character::empty_name();
}

// Scales the 16-bit ratio to 0..1: 13107 gives 0.2 and 65535 gives 1.
float place_object_2::get_ratio_fraction() const {
    int ratio = get_ratio();
    return ratio == 0 ? 0.0f : static_cast<float>(ratio) / 65535.0f;
}

void place_object_2::execute(character* target) {
    if (!target) return;
    switch (get_place_type()) {
    case PLACE:
        target->add_display_object(get_character_id(), get_name_or_empty(), get_events(), get_depth(),
                                   get_tag_type() != 4, get_cxform(), get_matrix(), get_effect(),
                                   get_ratio_fraction(), get_clip_depth());
        break;
    case MOVE:
        target->move_display_object(get_depth(), get_cxform(), get_matrix(), get_effect(), get_ratio_fraction(),
                                    get_clip_depth());
        break;
    case REPLACE:
        target->replace_display_object(get_character_id(), get_name_or_empty(), get_depth(), get_cxform(),
                                       get_matrix(), get_effect(), get_ratio_fraction(), get_clip_depth());
        break;
    default:
        break;
    }
}

// Undoes this tag when the movie steps back. PLACE removes the object again, MOVE puts back the
// transforms noted while reading, and REPLACE cannot undo itself from its own data, so it reruns
// the state of the tag that filled the depth earlier.
void place_object_2::execute_state_reverse(character* target, int frame) {
    if (!target) return;
    switch (get_place_type()) {
    case REPLACE: {
        execute_tag* previous = target->find_previous_replace_or_add_tag(frame, get_depth(), -1);
        if (previous)
            previous->execute_state(target);
        else
            log_error("reverse REPLACE can't find previous replace or add tag(%d, %d)\n", frame, get_depth());
        break;
    }
    case MOVE: {
        const cxform* cx = get_previous_cxform();
        const matrix* mat = get_previous_matrix();
        // No earlier tag at this depth carried a transform if the pointer is null, so the identity
        // is passed.
        target->move_display_object(get_depth(), cx ? cx : &cxform::identity, mat ? mat : &matrix::identity,
                                    get_effect(), get_ratio_fraction(), get_clip_depth());
        break;
    }
    case PLACE:
        // Only type 4 tags remove by character id as well as depth; the others pass -1.
        target->remove_display_object(get_depth(), get_tag_type() == 4 ? get_character_id() : -1);
        break;
    default:
        break;
    }
}

// A type 4 tag with depth 3 and character 7 gives 0x30007, while a later type at that depth gives
// 0x3FFFF whatever its character. MOVE gives -1, as it does not fill a depth.
int place_object_2::get_depth_id_of_replace_or_add_tag() const {
    if (get_place_type() != PLACE && get_place_type() != REPLACE) return -1;
    const int id = get_tag_type() == 4 ? get_character_id() : 0xFFFF;
    return (get_depth() << 16) | (id & 0xFFFF);
}

// Only type 5 records carry a character id before the depth; for other types m_id keeps the value
// it had.
void remove_object_2::read(stream* in, int tag_type) {
    if (tag_type == 5) m_id = in->read_u16();
    m_depth = in->read_u16();
}

void remove_object_2::execute(character* target) {
    if (target) target->remove_display_object(m_depth, m_id);
}

// Brings the removed object back by rerunning the state of the earlier tag that put it at this
// depth. If there is none, the step is logged and the depth stays as it is.
void remove_object_2::execute_state_reverse(character* target, int frame) {
    if (!target) return;
    execute_tag* previous = target->find_previous_replace_or_add_tag(frame, m_depth, m_id);
    if (previous)
        previous->execute_state(target);
    else
        log_error("reverse REMOVE can't find previous replace or add tag(%d, %d)\n", frame, m_depth);
}

// The record has no alpha; execute fills it in from the target.
void set_background_color_tag::read(stream* in) {
    m_color.m_r = in->read_u8();
    m_color.m_g = in->read_u8();
    m_color.m_b = in->read_u8();
}

void set_background_color_tag::execute(character* target) {
    if (!target) return;
    float alpha = target->get_background_alpha() * 255.0f + 0.5f;
    // The limits are applied before the cast because converting an out-of-range float to an
    // integer is undefined. An alpha of 0.5 becomes 128 after the rounding above.
    alpha = alpha >= 0.0f ? (alpha <= 255.0f ? alpha : 255.0f) : 0.0f; // NaN gives 0
    m_color.m_a = static_cast<std::uint8_t>(alpha);
    target->set_background_color(m_color);
}

// The target receives a pointer to the buffer, which remains a member of this tag.
void action_tag::execute(character* target) {
    if (target) target->add_action_buffer(&m_buf);
}

void start_sound_tag::read(stream* in, int sound_id) {
    m_sound_id = sound_id;
    int flags = in->read_u8();
    m_stop_playback = (flags & 0x20) != 0;
    const bool has_envelope = (flags & 0x08) != 0;
    const bool has_loops = (flags & 0x04) != 0;
    const bool has_out_point = (flags & 0x02) != 0;
    const bool has_in_point = (flags & 0x01) != 0;
    // The in and out points are read only to reach the loop count behind them. Flags of 0x06 skip
    // four bytes for the out point and then read the loop count.
    if (has_in_point) in->read_u32();
    if (has_out_point) in->read_u32();
    if (has_loops) m_loop_count = in->read_u16();
    // The envelope points (position and two levels each) are not used.
    if (has_envelope) {
        int points = in->read_u8();
        // The tag end also bounds the loop, so a point count too large for the tag cannot run on
        // through the tags after it.
        for (int i = 0; i < points && in->get_position() < in->get_tag_end_position(); i++) {
            in->read_u32();
            in->read_u32();
        }
    }
}

// Sounds do not depend on the character, so the target is ignored. Without a sound handler, or
// with a negative id, nothing happens.
void start_sound_tag::execute(character*) {
    sound_handler* h = get_sound_handler();
    if (!h || m_sound_id < 0) return;
    if (m_stop_playback)
        h->stop_sound(m_sound_id);
    else
        h->play_sound(m_sound_id, m_loop_count);
}

} // namespace swfplayer
