#include "swfplayer/tag_loader.h"

#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/font.h"
#include "swfplayer/hash.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_definition_sub.h"
#include "swfplayer/sound_sample.h"
#include "swfplayer/stream.h"

#include <cassert>
#include <mutex>

namespace swfplayer {

namespace {

// Filled on the first movie creation, possibly on the menu loader thread while the main thread
// reads it for movies already loading: every access takes the lock.
std::mutex s_mutex;
hash<int, loader_function>& table() {
    static hash<int, loader_function> t;
    return t;
}

} // namespace

void register_tag_loader(int tag_type, loader_function loader) {
    std::lock_guard<std::mutex> lock(s_mutex);
    table().add(tag_type, loader);
}

bool tag_loaders_registered() {
    std::lock_guard<std::mutex> lock(s_mutex);
    int count = table().entry_count();
    table().resize((count > 96 ? count : 96) * 3 / 2);
    return table().size() > 0;
}

bool get_tag_loader(int tag_type, loader_function* loader) {
    std::lock_guard<std::mutex> lock(s_mutex);
    return table().get(tag_type, loader);
}

void clear_tag_loaders() {
    std::lock_guard<std::mutex> lock(s_mutex);
    table().clear();
}

void register_standard_tag_loaders() {
    static std::mutex registration;
    std::lock_guard<std::mutex> lock(registration);
    if (tag_loaders_registered()) return;

    register_tag_loader(0, end_loader);
    register_tag_loader(24, null_loader);
    register_tag_loader(43, frame_label_loader);
    register_tag_loader(56, export_loader);
    register_tag_loader(58, define_enable_debugger_loader);
    register_tag_loader(64, define_enable_debugger_loader);
    register_tag_loader(66, define_tabindex_loader);
    register_tag_loader(69, define_file_attribute_loader);
    register_tag_loader(76, symbol_class_loader);
    register_tag_loader(77, define_metadata_loader);
    register_tag_loader(86, define_scene_loader);
}

// The end tag has no payload. A malformed one with a length is left to the tag loop, which
// skips to its end.
void end_loader(stream*, int tag_type, movie_definition_sub*) { assert(tag_type == 0); }

void null_loader(stream*, int, movie_definition_sub*) {}

void frame_label_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 43);
    rt_string name;
    in->read_zstring(&name);
    m->add_frame_name(name);
}

void export_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 56);
    int count = in->read_u16();
    for (int i = 0; i < count; i++) {
        if (in->get_position() >= in->get_tag_end_position()) break;
        int id = in->read_u16();
        rt_string name;
        in->read_zstring(&name);

        if (font* f = m->get_font(id)) {
            m->publish_export(name, f);
        } else if (character_def* def = m->get_character_def(id)) {
            m->publish_export(name, def);
        } else if (bitmap_character* bitmap = m->find_bitmap_character(id)) {
            m->publish_export(name, bitmap);
            substitute_bitmap_character(name, bitmap);
        } else if (sound_sample* sample = m->find_sound(id)) {
            m->publish_export(name, sample);
        } else {
            log_error("export error: don't know how to export resource '%s'\n", name.c_str());
        }
    }
}

void define_file_attribute_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 69);
    int flags = in->read_u8();
    in->read_bits(24);
    m->m_file_attributes[0] = (flags >> 4) & 1;
    m->m_file_attributes[1] = (flags >> 3) & 1;
    m->m_file_attributes[2] = (flags >> 4) & 1;
}

void symbol_class_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 76);
    int count = in->read_u16();
    for (int i = 0; i < count; i++) {
        if (in->get_position() >= in->get_tag_end_position()) break;
        int id = in->read_u16();
        rt_string class_name;
        in->read_zstring(&class_name);
        m->map_symbol_class(id, class_name);
    }
}

void define_scene_loader(stream* in, int tag_type, movie_definition_sub* m) {
    assert(tag_type == 86);
    // Counts come from the file: the loops also stop at the tag's end and when the data runs out.
    auto more = [in](int* last) {
        int here = in->get_position();
        bool go = here < in->get_tag_end_position() && here != *last;
        *last = here;
        return go;
    };
    int last = -1;
    std::uint32_t scenes = in->read_u30();
    for (std::uint32_t i = 0; i < scenes && more(&last); i++) {
        int offset = static_cast<int>(in->read_u30());
        rt_string name;
        in->read_zstring(&name);
        m->map_scene(offset, name);
    }
    last = -1;
    std::uint32_t labels = in->read_u30();
    for (std::uint32_t i = 0; i < labels && more(&last); i++) {
        int frame = static_cast<int>(in->read_u30());
        rt_string label;
        in->read_zstring(&label);
        m->map_frame_label(frame, label);
    }
}

void define_enable_debugger_loader(stream* in, int tag_type, movie_definition_sub*) {
    assert(tag_type == 58 || tag_type == 64);
    if (tag_type == 64) in->read_u16();
    rt_string digest;
    in->read_zstring(&digest);
}

void define_tabindex_loader(stream* in, int tag_type, movie_definition_sub*) {
    assert(tag_type == 66);
    in->read_u16();
    in->read_u16();
}

void define_metadata_loader(stream* in, int tag_type, movie_definition_sub*) {
    assert(tag_type == 77);
    rt_string metadata;
    in->read_zstring(&metadata);
}

} // namespace swfplayer
