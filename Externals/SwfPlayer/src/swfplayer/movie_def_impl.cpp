/*
 * Loads a SWF movie into dictionaries and per-frame lists of control tags, and answers lookups in
 * them. Loading checks the header, sets up a plain or inflating input and then handles one tag at
 * a time as a small transaction. While a tag is open, the storing methods journal their changes,
 * so the tag can be kept by commit_tag or undone by rollback_tag. m_loading_frame decides which
 * frame gets control tags and labels. Cache records are matched by id, so reading them needs the
 * dictionaries filled first.
 */
#include "swfplayer/movie_def_impl.h"

#include "swfplayer/abc_block.h"
#include "swfplayer/as_3_function.h"
#include "swfplayer/character.h"
#include "swfplayer/bitmap_character.h"
#include "swfplayer/execute_tag.h"
#include "swfplayer/font.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/sound_sample.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/stream.h"
#include "swfplayer/tag_loader.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace swfplayer {

namespace {

// Serial numbers of movie definitions without a player context.
std::atomic<int> s_serial_counter{0};

// Numbers come from the player's context where there is one, and otherwise from an atomic
// process-wide counter, so the two series are independent of each other.
int take_serial(player* p) {
    player_context* context = p ? p->get_context() : nullptr;
    return context ? context->take_definition_serial() : s_serial_counter.fetch_add(1);
}

// The lists own their tags through raw pointers, so the tags are deleted here before the arrays
// are emptied.
void delete_tags(array<array<execute_tag*>>& lists) {
    for (array<execute_tag*>& tags : lists) {
        for (execute_tag* tag : tags) delete tag;
        tags.clear();
    }
    lists.clear();
}

} // namespace

movie_def_impl::movie_def_impl(player* p, int bitmap_mode, int glyph_outline_mode)
    : movie_definition_sub(p), m_bitmap_mode(bitmap_mode), m_glyph_outline_mode(glyph_outline_mode),
      m_serial_number(take_serial(p)) {}

movie_def_impl::~movie_def_impl() {
    m_stop = true;
    end_loading();
    delete_tags(m_playlist);
    delete_tags(m_init_action_list);
}

// Frees what is needed during loading alone. The pointers are set to null, so the call may be
// repeated; read ends with it on its exits after taking the file, and the destructor calls it
// again.
void movie_def_impl::end_loading() {
    delete m_jpeg_tables;
    m_jpeg_tables = nullptr;
    // The reader may be the original file itself, and then it must not be deleted twice.
    if (m_zlib_in != m_origin_in) delete m_zlib_in;
    m_zlib_in = nullptr;
    delete m_str;
    m_str = nullptr;
    delete m_origin_in;
    m_origin_in = nullptr;
}

// Takes ownership of the file, which end_loading deletes, also when the header is refused. A null
// file leaves the definition unchanged.
void movie_def_impl::read(rt_file* in) {
    if (!in) return;
    m_origin_in = in;
    const long long p0 = in->tell();
    m_start_position = p0;

    // Zero-filled, so bytes a short file does not deliver compare as 0 and cannot pass for a
    // signature.
    unsigned char header[8] = {};
    const int header_bytes = in->read(header, 8);
    // The length is stored low byte first: the bytes 10 27 00 00 in hex give 0x2710, which is
    // 10000.
    const unsigned file_length = static_cast<unsigned>(header[4]) | (static_cast<unsigned>(header[5]) << 8) |
                                 (static_cast<unsigned>(header[6]) << 16) | (static_cast<unsigned>(header[7]) << 24);
    m_version = header[3];

    const bool plain = header[0] == 'F' && header[1] == 'W' && header[2] == 'S';
    const bool compressed = header[0] == 'C' && header[1] == 'W' && header[2] == 'S';
    if (!plain && !compressed) {
        log_error("swfplayer::movie_def_impl::read() -- file does not start with a SWF header!\n");
        end_loading();
        return;
    }
    if (header_bytes < 8) {
        // The signature has matched by now, so at least three bytes came in. The version counts
        // only if the fourth did too.
        m_version = header_bytes > 3 ? header[3] : 0;
        log_error("swfplayer::movie_def_impl::read() -- the file ends inside its header, after %d of 8 bytes\n",
                  header_bytes);
        end_loading();
        return;
    }
    m_compressed = compressed;
    m_declared_length = file_length;
    m_has_header = true;

    if (file_length > static_cast<unsigned>(MAX_MOVIE_BYTES))
        log_error("swfplayer::movie_def_impl::read() -- declared length %u is over the limit of %d bytes\n",
                  file_length, MAX_MOVIE_BYTES);
    // An oversized length is cut to the limit and loading goes on with that.
    const long long declared = file_length > static_cast<unsigned>(MAX_MOVIE_BYTES) ? MAX_MOVIE_BYTES : file_length;

    if (compressed) {
        // Positions count inflated bytes after the 8-byte header; never inflate past the declared length.
        long long body = declared - 8;
        // A declared length below the 8 header bytes would give a negative body; 0 leaves nothing
        // to read instead.
        if (body < 0) body = 0;
        m_end_position = static_cast<int>(body);
        m_data_end = m_end_position;
        m_zlib_in = create_inflater(in, m_end_position, 8LL * m_end_position + (16LL << 20));
    } else {
        // Seeking to the end measures the file, and the position is then put back to just after
        // the 8 header bytes.
        const long long here = in->tell();
        in->seek_to_end();
        m_file_end = in->tell();
        in->seek(static_cast<int>(here));
        long long end = p0 + declared;
        // Stream positions are ints, so the sum of start and length is capped before it is
        // narrowed.
        if (end > INT_MAX) end = INT_MAX;
        m_end_position = static_cast<int>(end);
        // m_end_position is where the header says the movie ends, m_data_end where bytes really
        // stop. A movie at offset 0 that declares 1000 bytes in an 800-byte file gets 1000 and
        // 800, and a tag reaching past 800 is refused.
        m_data_end = m_file_end < end ? m_file_end : end;
        m_zlib_in = create_buffered_reader(in);
    }

    m_str = new stream(m_zlib_in, compressed);
    m_str->set_end_limit(m_end_position);

    // Nothing of a header the data ends inside is kept.
    rect frame_size;
    frame_size.read(m_str);
    // The rate is 8.8 fixed point: a raw value of 6144 gives 6144 / 256 = 24 frames per second.
    const float frame_rate = static_cast<float>(m_str->read_u16()) / 256.0f;
    const int frame_count = m_str->read_u16();
    // The values were read into locals, so this early exit leaves the members untouched.
    if (m_str->ran_past_data() || m_str->get_position() > m_data_end) {
        log_error("swfplayer::movie_def_impl::read() -- the data ends inside the movie header\n");
        m_data_ran_out = true;
        report_length();
        end_loading();
        return;
    }
    m_has_movie_header = true;
    m_frame_size = frame_size;
    m_frame_rate = frame_rate;
    // A count of 0 becomes 1, because file_tag drops control tags in frames at or above the count
    // and frame 0 would otherwise be refused.
    m_frame_count = frame_count == 0 ? 1 : frame_count;
    m_loaded_length = m_str->get_position();

    // The frame lists grow as frames receive tags; frames without tags answer an empty list.
    read_tags();
    report_length();
    end_loading();
}

// Runs until the declared end, a stop request, the end tag or the first tag that cannot be loaded
// whole. A tag is opened with begin_tag, handed to its loader and then either committed or rolled
// back, so a broken tag leaves no entries behind. Nothing after a broken tag is read.
void movie_def_impl::read_tags() {
    // Compared as unsigned, so a negative position reads as a huge one and ends the loop.
    while (static_cast<unsigned>(m_str->get_position()) < static_cast<unsigned>(m_end_position) && !m_stop) {
        const int start = m_str->get_position();
        // The flag is cleared for each tag so that it tells about this tag alone.
        m_str->clear_ran_past_data();
        const int tag_type = m_str->enter_tag();
        if (m_str->ran_past_data()) {
            m_str->leave_tag();
            // No progress, or a start at or past the data's end, means that no byte of another tag
            // was there. That needs no message about a broken tag header.
            if (m_str->get_position() == start || start >= m_data_end) {
                // The data ends between two tags.
                m_data_ran_out = true;
            } else {
                log_error("swfplayer::movie_def_impl::read() -- the file ends inside the header of the tag at offset "
                          "%lld; loading stops there\n",
                          movie_offset(start));
                m_data_ran_out = true;
            }
            break;
        }
        // The tag's length already shows that it does not fit. Its loader has not run and no
        // snapshot was taken, so there is nothing to roll back.
        if (m_str->get_declared_tag_end() > m_data_end) {
            m_str->leave_tag();
            tag_cut(tag_type, start);
            break;
        }

        const int tag_end = m_str->get_tag_end_position();
        begin_tag();
        // Type 1 is the show-frame tag. It has no loader, and its effect is the step to the next
        // frame further down.
        if (tag_type != 1) {
            loader_function loader = nullptr;
            if (get_tag_loader(tag_type, &loader))
                loader(m_str, tag_type, this);
            else
                log_msg("*** no tag loader for type %d\n", tag_type);
        }
        m_str->leave_tag();
        if (shape_cost_exceeded()) {
            rollback_tag();
            log_error("swfplayer::movie_def_impl::read() -- tag type %d at offset %lld: the movie's shapes need "
                      "more than %lld style slots; shape refused, loading stops there\n",
                      tag_type, movie_offset(start), MAX_SHAPE_STYLE_SLOTS);
            break;
        }
        // A compressed body shows where its data ends only when it is reached.
        if (m_str->ran_past_data() || m_str->get_position() != tag_end) {
            // The loader has already stored things from incomplete data, or stopped at a position
            // other than the tag's end, so its changes are taken back.
            rollback_tag();
            tag_cut(tag_type, start);
            break;
        }
        commit_tag();
        // The frame moves on only after the commit, because the snapshot's tag counts belong to
        // the frame that was current when the tag began.
        if (tag_type == 1) m_loading_frame++;
        m_loaded_length = m_str->get_position();
        // An end tag exactly at the declared end needs no warning, as the loop condition stops
        // there by itself.
        if (tag_type == 0 && m_str->get_position() != m_end_position) {
            log_msg("warning: hit stream-end tag, but not at the end of the file yet; stopping for safety\n");
            break;
        }
    }
    if (m_data_ran_out || shape_cost_exceeded()) {
        // The frame the data ends (or a refused tag stops) in is not whole: it keeps no control tags.
        truncate_frame(m_playlist, 0);
        truncate_frame(m_init_action_list, 0);
    }
}

// Logs the cut and marks the data as run out, but undoes nothing. A caller whose loader has
// already run must call rollback_tag first.
void movie_def_impl::tag_cut(int tag_type, int start) {
    log_error("swfplayer::movie_def_impl::read() -- tag type %d at offset %lld runs past the end of the data; "
              "dropped, loading stops there\n",
              tag_type, movie_offset(start));
    m_data_ran_out = true;
}

// Turns a stream position into an offset from the start of the movie, for messages. Compressed
// positions start at 0 after the header, so 13 becomes 21; plain positions are file positions, so
// in a movie that starts at 100, position 113 becomes 13.
long long movie_def_impl::movie_offset(long long position) const {
    return m_compressed ? position + 8 : position - m_start_position;
}

// Needs the stream, so it has to run before end_loading. For a compressed movie it may move the
// position to the declared end, which is harmless once the tags are read.
void movie_def_impl::report_length() {
    if (!m_str) return;
    long long actual = 0;
    if (m_compressed) {
        // Inflate on to the declared end to learn where the data stops.
        if (m_str->get_position() < m_end_position) m_str->seek_to(m_end_position);
        actual = m_str->get_position() + 8;
    } else {
        actual = m_file_end - m_start_position;
    }
    const long long declared = m_compressed ? static_cast<long long>(m_end_position) + 8 : m_end_position - m_start_position;
    // Bytes beyond the declared length are not reported; a shortfall is.
    if (actual >= declared) return;
    m_data_ran_out = true;
    log_error("swfplayer::movie_def_impl::read() -- the file ends after %lld of the %u bytes its header declares\n",
              actual, m_declared_length);
}

// Opens a tag by noting the state a rollback must return to. For lists that grow at their end the
// length is enough, and small fixed values are copied. The hash tables are too large to copy for
// each tag, so their changes go into the journal, which starts empty here.
void movie_def_impl::begin_tag() {
    tag_snapshot& s = m_snapshot;
    const int frame = m_loading_frame;
    s.frame_tags = frame >= 0 && frame < m_playlist.size() ? m_playlist[frame].size() : 0;
    s.frame_init_tags = frame >= 0 && frame < m_init_action_list.size() ? m_init_action_list[frame].size() : 0;
    s.had_init_actions = m_has_init_actions;
    s.imports = m_imports.size();
    s.bitmaps = m_bitmap_list.size();
    std::memcpy(s.file_attributes, m_file_attributes, sizeof(s.file_attributes));
    s.sound_id = m_streaming_sound_id;
    s.sound_format = m_streaming_sound_format;
    s.sound_start_frame = m_streaming_sound_start_frame;
    std::memcpy(s.debug_id, m_debug_id, sizeof(s.debug_id));
    s.script_block = m_script_block;
    s.script_block_name = m_script_block_name;
    m_journal.resize(0);
    m_journal_active = true;
}

void movie_def_impl::commit_tag() {
    m_journal_active = false;
    m_journal.resize(0);
    // Cleared so that the snapshot does not hold on to a script block after the tag is done.
    m_snapshot.script_block = nullptr;
}

// Journals a new dictionary entry. The address is kept to recognise the entry later and is not
// followed as a pointer. Outside an open tag nothing is recorded.
void movie_def_impl::record_added(undo_step::kind_t kind, int id, const void* added) {
    if (!m_journal_active) return;
    undo_step step;
    step.kind = kind;
    step.id = id;
    step.added = added;
    m_journal.push_back(std::move(step));
}

// Journals an entry about to be set, together with the value it replaces, if there is one. It has
// to be called before the table changes, since it reads the old value from there. The table's
// value type picks the field that keeps it: a frame number, a text or a definition.
template <class K, class V>
void movie_def_impl::record_set(undo_step::kind_t kind, const hash<K, V>& table, const K& key, int id,
                                const rt_string& name) {
    if (!m_journal_active) return;
    undo_step step;
    step.kind = kind;
    step.id = id;
    step.name = name;
    if (const V* old = table.find_value(key)) {
        step.had_previous = true;
        if constexpr (std::is_same_v<V, int>)
            step.previous_frame = *old;
        else if constexpr (std::is_same_v<V, rt_string>)
            step.previous_text = *old;
        else
            step.previous_def = *old;
    }
    m_journal.push_back(std::move(step));
}

namespace {

// Removes the entry only while it still holds the object this tag added. If the id belongs to
// another object, that one stays.
template <class V>
void remove_added(hash<int, smart_ptr<V>>& table, int id, const void* added) {
    table.remove_if(id, [added](const smart_ptr<V>& v) { return v.get_ptr() == added; });
}

// Puts the former value back, or removes the key if the table had none.
template <class K, class V>
void restore(hash<K, V>& table, const K& key, bool had_previous, const V& previous) {
    if (had_previous)
        table.set(key, previous);
    else
        table.remove(key);
}

} // namespace

// Undoes what the open tag changed: first the journalled table entries, then the lists and plain
// values from the snapshot. It relies on m_loading_frame still being the frame the tag began in.
void movie_def_impl::rollback_tag() {
    m_journal_active = false;
    // Goes from newest to oldest, because a tag may set the same key twice. If id 7 went from A to
    // B and then to C, the steps hold A and B, and undoing B first and A last ends at A.
    for (int i = m_journal.size() - 1; i >= 0; i--) {
        const undo_step& step = m_journal[i];
        switch (step.kind) {
        case undo_step::CHARACTER: remove_added(m_characters, step.id, step.added); break;
        case undo_step::FONT: remove_added(m_fonts, step.id, step.added); break;
        case undo_step::BITMAP_CHARACTER: remove_added(m_bitmap_characters, step.id, step.added); break;
        case undo_step::SOUND: remove_added(m_sounds, step.id, step.added); break;
        case undo_step::FRAME_NAME:
            restore(m_named_frames, rt_stringi(step.name), step.had_previous, step.previous_frame);
            break;
        case undo_step::EXPORT:
            restore(m_exports, rt_stringi(step.name), step.had_previous, step.previous_def);
            break;
        case undo_step::SYMBOL_CLASS: restore(m_symbol_classes, step.id, step.had_previous, step.previous_text); break;
        case undo_step::SCENE: restore(m_scene_names, step.id, step.had_previous, step.previous_text); break;
        case undo_step::FRAME_LABEL:
            restore(m_frame_labels_by_number, step.id, step.had_previous, step.previous_text);
            break;
        }
    }
    m_journal.resize(0);

    tag_snapshot& s = m_snapshot;
    truncate_frame(m_playlist, s.frame_tags);
    truncate_frame(m_init_action_list, s.frame_init_tags);
    m_has_init_actions = s.had_init_actions;
    m_imports.resize(s.imports);
    m_bitmap_list.resize(s.bitmaps);
    std::memcpy(m_file_attributes, s.file_attributes, sizeof(s.file_attributes));
    m_streaming_sound_id = s.sound_id;
    m_streaming_sound_format = s.sound_format;
    m_streaming_sound_start_frame = s.sound_start_frame;
    std::memcpy(m_debug_id, s.debug_id, sizeof(s.debug_id));
    m_script_block = s.script_block;
    m_script_block_name = s.script_block_name;
    s.script_block = nullptr;
}

// Drops tags from the end of the loading frame until count are left. Other frames are not touched,
// and a frame whose list was never created needs no work.
void movie_def_impl::truncate_frame(array<array<execute_tag*>>& lists, int count) {
    const int frame = m_loading_frame;
    if (frame < 0 || frame >= lists.size()) return;
    array<execute_tag*>& tags = lists[frame];
    while (tags.size() > count) {
        execute_tag* tag = tags.back();
        tags.pop_back();
        discard_frame_tag(tag);
    }
}

// SWF coordinates are twentieths of a pixel, and a part of a pixel counts as a whole one: a width
// of 11000 gives 550 and 11001 gives 551.
float movie_def_impl::width_in_pixels() const { return std::ceil((m_frame_size.m_x_max - m_frame_size.m_x_min) / 20.0f); }

float movie_def_impl::height_in_pixels() const {
    return std::ceil((m_frame_size.m_y_max - m_frame_size.m_y_min) / 20.0f);
}

smart_ptr<root> movie_def_impl::make_root() {
    smart_ptr<root> r(create_root(this));
    // The first frame's control tags run at once, as a placement runs them.
    if (sprite_instance* clip = r ? r->root_clip() : nullptr)
        if (clip->get_frame_count() > 0) clip->execute_frame_tags(0, false);
    return r;
}

// Visits a source once, however many symbols are imported from it, in the order the sources first
// appear. The loop walks m_imports itself, so the visitor must not add or remove imports.
void movie_def_impl::for_each_import_source(import_visitor* visitor) {
    hash<rt_string, int> visited;
    for (const import_info& import : m_imports) {
        if (visited.contains(import.m_source_url)) continue;
        visitor->visit(import.m_source_url);
        visited.add(import.m_source_url, 0);
    }
}

bitmap_info* movie_def_impl::bitmap_at(int i) {
    if (i < 0 || i >= m_bitmap_list.size()) return nullptr;
    return m_bitmap_list[i].get_ptr();
}

// Tells a frame outside the movie from one without tags. With a frame count of 10 and lists for 4
// frames, frame 3 gives its own list, frame 7 the shared empty one and frame 10 null.
const array<execute_tag*>* movie_def_impl::frame_list(const array<array<execute_tag*>>& lists, int frame) const {
    static const array<execute_tag*> empty;
    if (frame < 0 || frame >= m_frame_count) return nullptr;
    return frame < lists.size() ? &lists[frame] : &empty;
}

const array<execute_tag*>* movie_def_impl::frame_tags(int frame) { return frame_list(m_playlist, frame); }

const array<execute_tag*>* movie_def_impl::frame_init_tags(int frame) { return frame_list(m_init_action_list, frame); }

// Takes the tag over in both outcomes: it is stored under the loading frame, or it is discarded
// and false returned. A caller must not use the tag after false.
bool movie_def_impl::file_tag(array<array<execute_tag*>>& lists, execute_tag* tag) {
    if (m_loading_frame < 0 || m_loading_frame >= m_frame_count) {
        // More show-frame tags than the header's frame count: such frames never play.
        if (!m_dropped_frame_tags_logged) {
            log_error("swfplayer::movie_def_impl -- control tag in frame %d beyond the frame count %d dropped\n",
                      m_loading_frame, m_frame_count);
            m_dropped_frame_tags_logged = true;
        }
        discard_frame_tag(tag);
        return false;
    }
    // Frames in between get empty lists: with 2 lists and a tag in frame 5, the array grows to 6.
    if (lists.size() <= m_loading_frame) lists.resize(m_loading_frame + 1);
    lists[m_loading_frame].push_back(tag);
    return true;
}

// The name is turned into the same key type that publish_export stores under; a name not exported
// gives null.
character_def* movie_def_impl::find_export(const rt_string& name) {
    const smart_ptr<character_def>* found = m_exports.find_value(rt_stringi(name));
    return found ? found->get_ptr() : nullptr;
}

character_def* movie_def_impl::get_character_def(int id) {
    // A pending import is logged but does not end the lookup, so a definition stored under the
    // same id is still returned.
    for (const import_info& import : m_imports) {
        if (import.m_character_id == id) {
            log_error("get_character_def(): character_id %d is still waiting to be imported\n", id);
            break;
        }
    }
    const smart_ptr<character_def>* found = m_characters.find_value(id);
    return found ? found->get_ptr() : nullptr;
}

font* movie_def_impl::get_font(int id) {
    // As for characters, a pending import only causes a message, and the font table decides the
    // result.
    for (const import_info& import : m_imports) {
        if (import.m_character_id == id) {
            log_error("get_font(): font_id %d is still waiting to be imported\n", id);
            break;
        }
    }
    const smart_ptr<font>* found = m_fonts.find_value(id);
    return found ? found->get_ptr() : nullptr;
}

// The frame pointer may be null for a caller that just wants to know whether the label exists. It
// is not written when the label is missing.
bool movie_def_impl::find_frame_label(const rt_string& label, int* frame) {
    const int* found = m_named_frames.find_value_as(label);
    if (!found) return false;
    if (frame) *frame = *found;
    return true;
}

void movie_def_impl::map_symbol_class(int id, const rt_string& class_name) {
    // Recorded before the set below, which overwrites the old class name. The id is the key, so
    // the step's name stays empty.
    record_set(undo_step::SYMBOL_CLASS, m_symbol_classes, id, id, rt_string());
    m_symbol_classes.set(id, class_name);
}

void movie_def_impl::map_scene(int frame_offset, const rt_string& name) {
    record_set(undo_step::SCENE, m_scene_names, frame_offset, frame_offset, rt_string());
    m_scene_names.set(frame_offset, name);
}

void movie_def_impl::map_frame_label(int frame, const rt_string& label) {
    record_set(undo_step::FRAME_LABEL, m_frame_labels_by_number, frame, frame, rt_string());
    m_frame_labels_by_number.set(frame, label);
}

// Not journalled: begin_tag saves the former block and name in the snapshot, and rollback_tag puts
// them back from there.
void movie_def_impl::attach_script_block(const rt_string& name, abc_block* block) {
    m_script_block = block;
    m_script_block_name = name;
}

namespace {
// A definition takes the id of the dictionary that first registers it.
void take_id(character_def* def, int id) {
    if (def && def->get_id() == -1) def->set_id(id);
}
} // namespace

void movie_def_impl::add_character(int id, character_def* def) {
    take_id(def, id);
    m_characters.add(id, smart_ptr<character_def>(def));
    // The journal takes the address after the add, and a rollback removes the entry by comparing
    // it.
    record_added(undo_step::CHARACTER, id, def);
}

void movie_def_impl::add_font(int id, font* f) {
    take_id(f, id);
    m_fonts.add(id, smart_ptr<font>(f));
    record_added(undo_step::FONT, id, f);
}

void movie_def_impl::append_frame_tag(execute_tag* tag) { file_tag(m_playlist, tag); }

void movie_def_impl::add_init_action(int, execute_tag* tag) {
    // Set even if file_tag then drops the tag because its frame is past the frame count. The id
    // argument is not used.
    m_has_init_actions = true;
    file_tag(m_init_action_list, tag);
}

void movie_def_impl::add_frame_name(const rt_string& label) {
    // The label itself is the key, so it travels in the step's name and the id is just a filler 0.
    record_set(undo_step::FRAME_NAME, m_named_frames, rt_stringi(label), 0, label);
    m_named_frames.set(rt_stringi(label), m_loading_frame);
}

void movie_def_impl::keep_jpeg_tables(jpeg_tables_decoder* decoder) {
    // The definition owns the decoder and frees an earlier one when another arrives. Passing the
    // current one again must not delete it. end_loading frees the last.
    if (decoder != m_jpeg_tables) delete m_jpeg_tables;
    m_jpeg_tables = decoder;
}

bitmap_character* movie_def_impl::find_bitmap_character(int id) {
    const smart_ptr<bitmap_character>* found = m_bitmap_characters.find_value(id);
    return found ? found->get_ptr() : nullptr;
}

void movie_def_impl::add_bitmap_character(int id, bitmap_character* ch) {
    if (!ch) return;
    take_id(ch, id);
    m_bitmap_characters.add(id, smart_ptr<bitmap_character>(ch));
    record_added(undo_step::BITMAP_CHARACTER, id, ch);
    // Adds the image to the list behind bitmap_at as well. A rollback undoes this by cutting the
    // list back to its former length.
    keep_bitmap(ch->get_bitmap_info());
}

sound_sample* movie_def_impl::find_sound(int id) {
    const smart_ptr<sound_sample>* found = m_sounds.find_value(id);
    return found ? found->get_ptr() : nullptr;
}

void movie_def_impl::add_sound(int id, sound_sample* sample) {
    take_id(sample, id);
    m_sounds.add(id, smart_ptr<sound_sample>(sample));
    record_added(undo_step::SOUND, id, sample);
}

void movie_def_impl::publish_export(const rt_string& name, character_def* resource) {
    // Exporting a name again replaces the definition; the step keeps the former one for a
    // rollback.
    record_set(undo_step::EXPORT, m_exports, rt_stringi(name), 0, name);
    m_exports.set(rt_stringi(name), smart_ptr<character_def>(resource));
}

void movie_def_impl::note_import(const rt_string& source_url, int id, const rt_string& symbol) {
    import_info import;
    import.m_source_url = source_url;
    import.m_character_id = id;
    import.m_symbol = symbol;
    m_imports.push_back(import);
}

void movie_def_impl::keep_bitmap(bitmap_info* bitmap) {
    // Null is left out, so the list holds real bitmaps and bitmap_at gives null only for an index
    // out of range.
    if (bitmap) m_bitmap_list.push_back(smart_ptr<bitmap_info>(bitmap));
}

} // namespace swfplayer

namespace swfplayer {

// Finds the script class bound to the instance's character id and prepares the instance with the
// class's traits before returning the constructor. Null comes back without an instance, a class
// name for the id or a script block. A class with a name but no instance record skips the trait
// step.
as_function* movie_def_impl::class_for_instance(character* instance) {
    if (!instance) return nullptr;
    int key = instance->get_id();
    // An instance without an id is looked up as 0, the id that the symbol table uses for the main
    // timeline.
    if (key == -1) key = 0;
    rt_string class_name;
    if (!m_symbol_classes.get(key, &class_name)) return nullptr;
    abc_block* abc = m_script_block.get_ptr();
    if (!abc) return nullptr;
    // An extra reference, so that the block outlives this call even if setting members leads to it
    // being replaced.
    smart_ptr<abc_block> hold(abc);
    if (instance_info* inst = abc->find_instance(class_name)) {
        for (const smart_ptr<trait_info>& t : inst->m_traits) {
            as_value value;
            // Slots and constants start as the number 0, while methods, getters and setters get
            // their function object. Other trait kinds are set with a default value.
            if (t->m_kind == TRAIT_SLOT || t->m_kind == TRAIT_CONST)
                value.set_double(0);
            else if (t->m_kind == TRAIT_METHOD || t->m_kind == TRAIT_GETTER || t->m_kind == TRAIT_SETTER)
                value.set_as_object(abc->get_method(t->m_index));
            instance->set_member(abc->get_multiname_name(t->m_name), value);
        }
    }
    return abc->get_class_constructor(class_name);
}

// Writes a four-byte header, then records that begin with a 16-bit id, then the end mark. Records
// carry no length, so character data must be read back by exactly the code that matches its
// writer.
void movie_def_impl::write_cache_data(rt_file* out, const cache_options& options) {
    static const std::uint8_t header[4] = {'g', 's', 'c', 6};
    out->write(header, 4);
    auto write_id = [out](int id) {
        // Low byte first, so id 0x0102 is written as 02 01. Bits above the sixteenth are lost.
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
        out->write(bytes, 2);
    };
    for (auto it = m_characters.begin(); it != m_characters.end(); ++it) {
        write_id(it->first);
        if (it->second) it->second->write_cache_data(out, options);
    }
    // Fonts, bitmaps and sounds have dictionaries of their own here; their records are the id alone.
    for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it) write_id(it->first);
    for (auto it = m_bitmap_characters.begin(); it != m_bitmap_characters.end(); ++it) write_id(it->first);
    for (auto it = m_sounds.begin(); it != m_sounds.end(); ++it) write_id(it->first);
    // Read as an id this is 0xFFFF, the value read_cache_data takes as the end.
    static const std::uint8_t end[2] = {0xFF, 0xFF};
    out->write(end, 2);
}

// Reads records until the end mark and hands each character its own data. A failure logs and
// returns, and characters that already took their data keep it.
void movie_def_impl::read_cache_data(rt_file* in) {
    std::uint8_t header[4] = {0, 0, 0, 0};
    in->read(header, 4);
    if (header[0] != 'g' || header[1] != 's' || header[2] != 'c') {
        log_error("cache file does not have the correct format; skipping\n");
        return;
    }
    // The version must match exactly, since an older or newer layout could not be read in step.
    if (header[3] != 6) {
        log_error("cached data is version %d, but we require version %d; skipping\n", header[3], 6);
        return;
    }
    for (;;) {
        if (in->get_error()) {
            log_error("error reading cache file (characters); skipping\n");
            return;
        }
        if (in->get_eof()) {
            log_error("unexpected eof reading cache file (characters); skipping\n");
            return;
        }
        std::uint8_t id_bytes[2] = {0, 0};
        if (in->read(id_bytes, 2) != 2) {
            log_error("unexpected eof reading cache file (characters); skipping\n");
            return;
        }
        const int raw = id_bytes[0] | (id_bytes[1] << 8);
        // Tested on the raw value, before the conversion to a signed id.
        if (raw == 0xFFFF) return;
        const int id = static_cast<std::int16_t>(raw);
        smart_ptr<character_def> ch;
        if (m_characters.get(id, &ch) && ch) {
            ch->read_cache_data(in);
            continue;
        }
        // A known font, bitmap or sound id has no data after it, so reading goes on with the next
        // id. For an unknown id nobody can tell how many bytes to skip, so the rest is given up.
        if (!m_fonts.contains(id) && !m_bitmap_characters.contains(id) && !m_sounds.contains(id)) {
            log_error("sync error in cache file (reading characters)!  Skipping rest of cache data.\n");
            return;
        }
    }
}

} // namespace swfplayer
