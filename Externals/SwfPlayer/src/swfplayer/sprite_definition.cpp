/*
 * Parses a clip's nested tags into one list of control tags per frame, which playing clips then
 * read by frame index. While read() runs, the tag loaders call back into this object, and
 * append_frame_tag() files what they deliver under m_loading_frame, the frame being filled.
 * Lookups by id or name go through the weak owner pointer and answer null or zero once the owner
 * is gone. Defining calls are refused, yet they still take charge of the object they are given.
 */
#include "swfplayer/sprite_definition.h"

#include "swfplayer/bitmap_character.h"
#include "swfplayer/execute_tag.h"
#include "swfplayer/font.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sound_sample.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/stream.h"
#include "swfplayer/tag_loader.h"

namespace swfplayer {

sprite_definition::sprite_definition(player* p, movie_definition_sub* owner) : movie_definition_sub(p) {
    m_owner = owner;
    if (!owner) {
        // The empty timeline: one loaded frame holding one control tag that does nothing.
        m_frame_count = 1;
        // The loading frame equals the frame count, so the timeline counts as fully loaded and
        // append_frame_tag() would refuse further tags.
        m_loading_frame = 1;
        m_playlist.resize(1);
        m_playlist[0].push_back(new execute_tag);
    }
}

sprite_definition::~sprite_definition() {
    m_stop = true;
    for (array<execute_tag*>& tags : m_playlist) {
        // The playlist owns its tags. Clips queue bare pointers into them, so a clip must empty
        // its queues before it lets go of the definition.
        for (execute_tag* tag : tags) delete tag;
        tags.clear();
    }
    m_playlist.clear();
    m_named_frames.clear();
}

void sprite_definition::read(stream* in) {
    const int tag_end = in->get_tag_end_position();
    m_frame_count = in->read_u16();
    // At least one frame exists from here on, so frame 0 is a valid index for frame_tags().
    if (m_frame_count == 0) m_frame_count = 1;
    // The playlists grow as frames receive tags, so a large declared count costs nothing.

    while (in->get_position() < tag_end && !m_stop) {
        const int start = in->get_position();
        int tag_type = in->enter_tag();
        if (tag_type == 1) {
            // Type 1 is ShowFrame: it closes the current frame, so later tags belong to the next
            // one. A tag that follows two ShowFrames is filed under index 2.
            m_loading_frame++;
            loads_in_background();
        } else {
            loader_function loader = nullptr;
            if (get_tag_loader(tag_type, &loader))
                loader(in, tag_type, this);
            else
                log_msg("*** no tag loader for type %d\n", tag_type);
        }
        in->leave_tag();
        // Data that ends early reads as zeros and would not move on.
        if (in->get_position() <= start) break;
    }
}

character* sprite_definition::create_character_instance(character* parent, int id) {
    player* p = get_player();
    // Without a parent the clip plays for the player's current root. The nesting check comes
    // before a clip is taken from the pool.
    root* r = parent ? parent->get_root() : (p ? p->get_root() : nullptr);
    if (!p || !r || !sprite_instance::may_nest_under(parent, id)) return nullptr;
    return p->create_sprite_instance(this, r, parent, id);
}

smart_ptr<root> sprite_definition::make_root() { return nullptr; }

int sprite_definition::swf_version() const {
    movie_definition_sub* owner = m_owner.get_ptr();
    return owner ? owner->swf_version() : 0;
}

float sprite_definition::frames_per_second() const {
    movie_definition_sub* owner = m_owner.get_ptr();
    return owner ? owner->frames_per_second() : 0.0f;
}

const array<execute_tag*>* sprite_definition::frame_tags(int frame) {
    static const array<execute_tag*> empty;
    // Null means the frame does not exist, while an existing frame without tags gives the shared
    // empty list. With 10 frames declared and tags only in the first 3, frame 7 gives the empty
    // list and frame 10 gives null.
    if (frame < 0 || frame >= m_frame_count) return nullptr;
    return frame < m_playlist.size() ? &m_playlist[frame] : &empty;
}

character_def* sprite_definition::find_export(const rt_string& name) {
    movie_definition_sub* owner = m_owner.get_ptr();
    return owner ? owner->find_export(name) : nullptr;
}

character_def* sprite_definition::get_character_def(int id) {
    movie_definition_sub* owner = m_owner.get_ptr();
    return owner ? owner->get_character_def(id) : nullptr;
}

bool sprite_definition::find_frame_label(const rt_string& label, int* frame) {
    const int* found = m_named_frames.find_value_as(label);
    if (!found) return false;
    // The frame pointer may be null when only the existence of the label matters.
    if (frame) *frame = *found;
    return true;
}

// A refused definition is released here unless its creator still holds it.
void sprite_definition::add_character(int, character_def* def) {
    log_error("add_character tag appears in sprite tags!\n");
    smart_ptr<character_def> drop(def);
}

void sprite_definition::add_font(int, font* f) {
    log_error("add_font tag appears in sprite tags!\n");
    smart_ptr<character_def> drop(f);
}

font* sprite_definition::get_font(int id) {
    movie_definition_sub* owner = m_owner.get_ptr();
    return owner ? owner->get_font(id) : nullptr;
}

// Takes over the tag in either case: it is filed, or handed to discard_frame_tag(). The error is
// logged once per definition, however many tags are dropped.
void sprite_definition::append_frame_tag(execute_tag* tag) {
    if (m_loading_frame < 0 || m_loading_frame >= m_frame_count) {
        if (!m_dropped_frame_tags_logged) {
            log_error("sprite_definition -- control tag in frame %d beyond the frame count %d dropped\n",
                      m_loading_frame, m_frame_count);
            m_dropped_frame_tags_logged = true;
        }
        discard_frame_tag(tag);
        return;
    }
    // Frames that were passed without a tag get empty lists here. A first tag in frame 4 grows the
    // playlist to 5 entries.
    if (m_playlist.size() <= m_loading_frame) m_playlist.resize(m_loading_frame + 1);
    m_playlist[m_loading_frame].push_back(tag);
}

void sprite_definition::add_init_action(int, execute_tag* tag) {
    log_error("sprite_definition::add_init_action called!  Ignored.\n");
    delete tag;
}

void sprite_definition::add_frame_name(const rt_string& label) {
    rt_stringi key(*intern_string(get_player(), label));
    // A repeated label moves to the later frame, so the last definition of a name wins.
    if (int* old = m_named_frames.find_value(key)) {
        log_error("add_frame_name(%d, '%s') -- frame name already assigned to frame %d; overriding\n",
                  m_loading_frame, label.c_str(), *old);
        *old = m_loading_frame;
        return;
    }
    m_named_frames.add(key, m_loading_frame);
}

// The decoder is owned by this call and has no use here, since jpeg_tables() answers null.
void sprite_definition::keep_jpeg_tables(jpeg_tables_decoder* decoder) { delete decoder; }

bitmap_character* sprite_definition::find_bitmap_character(int id) {
    movie_definition_sub* owner = m_owner.get_ptr();
    return owner ? owner->find_bitmap_character(id) : nullptr;
}

void sprite_definition::add_bitmap_character(int, bitmap_character* ch) {
    log_error("add_bc appears in sprite tags!\n");
    smart_ptr<character_def> drop(ch);
}

sound_sample* sprite_definition::find_sound(int id) {
    movie_definition_sub* owner = m_owner.get_ptr();
    return owner ? owner->find_sound(id) : nullptr;
}

void sprite_definition::add_sound(int, sound_sample* sample) {
    log_error("add sam appears in sprite tags!\n");
    smart_ptr<character_def> drop(sample);
}

void sprite_definition::publish_export(const rt_string&, character_def* resource) {
    log_error("can't export from sprite\n");
    smart_ptr<character_def> drop(resource);
}

} // namespace swfplayer
