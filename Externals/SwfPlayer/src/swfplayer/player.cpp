#include "swfplayer/player.h"

#include "swfplayer/as_object.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/tag_loader.h"

#include <atomic>

namespace swfplayer {

namespace {
std::atomic<file_opener_callback> s_file_opener{nullptr};
}

void register_file_opener_callback(file_opener_callback opener) { s_file_opener.store(opener); }

file_opener_callback get_file_opener_callback() { return s_file_opener.load(); }

player::player() { m_global = new as_object(this); }

player::~player() {
    m_current_root = nullptr;
    m_global = nullptr;
    m_stage = nullptr;
    clear_heap();
    m_movie_cache.clear();
    m_string_table.clear();
}

void player::set_working_directory(const char* dir) {
    if (dir) m_workdir = dir;
}

movie_definition_sub* player::create_movie(const char* path) {
    if (!path) path = "";
    rt_stringi key(path);
    if (smart_ptr<movie_definition_sub>* cached = m_movie_cache.find_value(key)) {
        movie_definition_sub* def = cached->get_ptr();
        return def && def->is(AS_CHARACTER_DEF) ? def : nullptr;
    }

    file_opener_callback opener = s_file_opener.load();
    if (!opener) {
        log_error("error: no file opener function; can't create movie.\tSee swfplayer::register_file_opener_callback\n");
        return nullptr;
    }
    rt_file* in = opener(path);
    if (!in) {
        log_error("failed to open '%s'; can't create movie.\n", path);
        return nullptr;
    }
    if (in->get_error() != rt_file::NO_ERROR) {
        log_error("error: file opener can't open '%s'\n", path);
        delete in;
        return nullptr;
    }

    register_standard_tag_loaders();
    movie_def_impl* def = new movie_def_impl(this, 0, 1);
    // Cached before reading: a movie that imports itself, directly or through another one, gets
    // its partly read definition instead of loading without end.
    m_movie_cache.set(key, smart_ptr<movie_definition_sub>(def));
    def->read(in);
    return def;
}

root* player::get_root() { return m_current_root.get_ptr(); }

void player::set_root(root* r) { m_current_root = r; }

void player::add_to_heap(as_object* obj) { m_heap.push_back(smart_ptr<as_object>(obj)); }

void player::collect_garbage() {
    if (m_global) m_global->mark_reachable();
    for (int i = m_heap.size() - 1; i >= 0; i--) {
        as_object* obj = m_heap[i].get_ptr();
        if (!obj || obj->get_mark() == m_mark) continue;
        if (obj->get_ref_count() > 1) {
            as_visited_set visited;
            obj->forget_references(&visited, obj);
        }
        // Entries move only from the end, which the walk has already passed.
        smart_ptr<as_object> released(std::move(m_heap[i]));
        int last = m_heap.size() - 1;
        if (i != last) m_heap[i] = std::move(m_heap[last]);
        m_heap.pop_back();
    }
}

void player::clear_heap() {
    for (int i = 0; i < m_heap.size(); i++) {
        as_object* obj = m_heap[i].get_ptr();
        if (obj && obj->get_ref_count() > 1) {
            as_visited_set visited;
            obj->forget_references(&visited, obj);
        }
    }
    array<smart_ptr<as_object>> heap;
    heap.swap(m_heap);
    heap.clear();
}

const rt_string* intern_string(player* p, const rt_string& text) {
    return p ? p->get_string_table()->intern(text) : get_global_string_table()->intern(text);
}

} // namespace swfplayer
