/*
 * Records what the player asks of a renderer or a movie clip, so that tests can compare it
 * afterwards. Each bitmap factory makes a test_bitmap and stores its kind, size and bytes beside
 * the pointer, which find later uses to get from a bitmap back to its record. The display-list
 * methods of recording_target append one call each and change no display list. loaded_movie
 * supplies the definitions by building a movie in memory and reading it at once, and frame_tags
 * gives the control tags of one of its frames.
 */
#include "PlayerDefsTestSupport.h"

#include "SwfTestSupport.h"

#include "swfplayer/image.h"
#include "swfplayer/membuf.h"

#include <cstring>

using namespace swfplayer;

namespace swfdefs {

bitmap_info* recording_render_handler::create_bitmap_info_alpha(int w, int h, const std::uint8_t* data) {
    test_bitmap* b = new test_bitmap(w, h);
    made rec{ALPHA, w, h, {}, b};
    // Null data leaves the byte list empty while the size is still recorded. The cast comes first
    // so that the product is computed in size_t, not int.
    if (data) rec.m_bytes.assign(data, data + static_cast<std::size_t>(w) * h);
    m_made.push_back(rec);
    return b;
}

bitmap_info* recording_render_handler::create_bitmap_info_rgb(image_rgb* image) {
    test_bitmap* b = new test_bitmap(image->m_width, image->m_height);
    made rec{RGB, image->m_width, image->m_height, {}, b};
    // Copied row by row because a scanline may be followed by padding, which must not get into the
    // record: a row 5 pixels wide adds exactly 15 bytes.
    for (int y = 0; y < image->m_height; y++)
        rec.m_bytes.insert(rec.m_bytes.end(), image->scanline(y), image->scanline(y) + 3 * image->m_width);
    m_made.push_back(rec);
    return b;
}

bitmap_info* recording_render_handler::create_bitmap_info_rgba(image_rgba* image) {
    test_bitmap* b = new test_bitmap(image->m_width, image->m_height);
    made rec{RGBA, image->m_width, image->m_height, {}, b};
    for (int y = 0; y < image->m_height; y++)
        rec.m_bytes.insert(rec.m_bytes.end(), image->scanline(y), image->scanline(y) + 4 * image->m_width);
    m_made.push_back(rec);
    return b;
}

bitmap_info* recording_render_handler::create_bitmap_info_native(int w, int h, membuf* data) {
    test_bitmap* b = new test_bitmap(w, h);
    made rec{NATIVE, w, h, {}, b};
    // The bytes are copied first, since the handler owns the buffer it is given and deletes it on
    // the next line.
    rec.m_bytes.assign(data->data(), data->data() + data->size());
    delete data;
    m_made.push_back(rec);
    return b;
}

const recording_render_handler::made* recording_render_handler::find(const bitmap_info* bitmap) const {
    for (const made& m : m_made)
        if (m.m_bitmap == bitmap) return &m;
    return nullptr;
}

loaded_movie::loaded_movie(const qxtools::swf::Movie& movie, player* p, int bitmap_mode, bool compressed)
    : m_def(new movie_def_impl(p, bitmap_mode, 1)) {
    // The reference is taken before reading starts and given back in the destructor, so the
    // definition is held for the whole life of this object.
    m_def->add_ref();
    m_def->read(swftest::makeMemoryFile(movie.build(compressed)));
}

loaded_movie::~loaded_movie() { m_def->drop_ref(); }

std::vector<execute_tag*> frame_tags(movie_definition_sub* def, int frame) {
    std::vector<execute_tag*> out;
    // A frame without a tag list gives an empty vector instead of null.
    if (const array<execute_tag*>* tags = def->frame_tags(frame))
        for (execute_tag* t : *tags) out.push_back(t);
    return out;
}

character* recording_target::add_display_object(int id, const rt_string* name, const array<swf_event*>* events,
                                                int depth, bool replace, const cxform* cx, const matrix* m,
                                                const effect* e, float ratio, int clip_depth) {
    call c;
    c.m_op = "add";
    c.m_id = id;
    c.m_depth = depth;
    // The placeholder keeps a missing name apart from an empty one.
    c.m_name = name ? name->c_str() : "<null>";
    c.m_replace = replace;
    // The pointers are stored, not the values, so a test can check their identity but may read
    // through them only while the caller's objects live.
    c.m_cxform = cx;
    c.m_matrix = m;
    c.m_effect = e;
    c.m_ratio = ratio;
    c.m_clip_depth = clip_depth;
    c.m_events = events;
    m_calls.push_back(c);
    return nullptr;
}

void recording_target::move_display_object(int depth, const cxform* cx, const matrix* m, const effect* e, float ratio,
                                           int clip_depth) {
    call c;
    c.m_op = "move";
    c.m_depth = depth;
    c.m_cxform = cx;
    c.m_matrix = m;
    c.m_effect = e;
    c.m_ratio = ratio;
    c.m_clip_depth = clip_depth;
    m_calls.push_back(c);
}

void recording_target::replace_display_object(int id, const rt_string* name, int depth, const cxform* cx,
                                              const matrix* m, const effect* e, float ratio, int clip_depth) {
    call c;
    c.m_op = "replace";
    c.m_id = id;
    c.m_depth = depth;
    c.m_name = name ? name->c_str() : "<null>";
    c.m_cxform = cx;
    c.m_matrix = m;
    c.m_effect = e;
    c.m_ratio = ratio;
    c.m_clip_depth = clip_depth;
    m_calls.push_back(c);
}

// Here the depth comes before the id, the other way round than in the add and replace calls.
void recording_target::remove_display_object(int depth, int id) {
    call c;
    c.m_op = "remove";
    c.m_id = id;
    c.m_depth = depth;
    m_calls.push_back(c);
}

} // namespace swfdefs
