/*
 * Creates, runs and tears down one movie player. load_file() goes through create_movie(), which
 * opens a path with the registered callback, caches the definition and reads it; the definition
 * then makes the root, which the player tracks by a weak pointer. Script objects stay in m_heap
 * until collect_garbage() finds them without the current mark. Released display instances wait in
 * pools, and take_pooled_instance() returns them to the heap if the collector had dropped them.
 */
#include "swfplayer/player.h"

#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_object.h"
#include "swfplayer/character.h"
#include "swfplayer/generic_character.h"
#include "swfplayer/global_object.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player_context.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/rt_random.h"
#include "swfplayer/rt_shared_lib.h"
#include "swfplayer/rt_timer.h"
#include "swfplayer/sprite_instance.h"
#include "swfplayer/tag_loader.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <mutex>
#include <thread>

namespace swfplayer {

namespace {

std::atomic<file_opener_callback> s_file_opener{nullptr};
std::atomic<fscommand_callback> s_fscommand{nullptr};

// Static initialisation runs on the main thread.
const std::thread::id s_main_thread = std::this_thread::get_id();

// The stage: "width" and "height" of the current root's movie in pixels, nothing else.
class stage_object : public as_object {
public:
    explicit stage_object(player* p) : as_object(p) {
        as_object::set_member(rt_string("width"), as_value());
        as_object::set_member(rt_string("height"), as_value());
    }
    bool is(int class_id) const override { return class_id == AS_STAGE || class_id == AS_OBJECT; }
    // Names match in any letter case, so "Width" works too. A null val only asks whether the name
    // exists.
    bool get_member(const rt_string& name, as_value* val) override {
        const bool width = rt_string::stricmp(name.c_str(), "width") == 0;
        if (!width && rt_string::stricmp(name.c_str(), "height") != 0) return false;
        // Without a root (no movie loaded yet, or it has gone) the stage measures 0.
        double size = 0;
        player* p = get_player();
        root* r = p ? p->get_root() : nullptr;
        if (movie_definition_sub* def = r ? r->get_movie_definition() : nullptr)
            size = width ? def->width_in_pixels() : def->height_in_pixels();
        if (val) val->set_double(size);
        return true;
    }
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

} // namespace

void register_file_opener_callback(file_opener_callback opener) { s_file_opener.store(opener); }

file_opener_callback get_file_opener_callback() { return s_file_opener.load(); }

void register_fscommand_callback(fscommand_callback handler) { s_fscommand.store(handler); }

fscommand_callback get_fscommand_callback() { return s_fscommand.load(); }

const rt_string& get_platform_name() {
    static const rt_string name("LINUX");
    return name;
}

library_table& get_libraries() {
    static library_table libraries;
    return libraries;
}

void release_extension_libraries() {
    library_table& libraries = get_libraries();
    for (auto it = libraries.begin(); it != libraries.end(); ++it)
        if (it->second) rt_shared_lib::close(it->second);
    libraries.clear();
}

player::player(player_context* context) : m_context(context) {
    m_global = new as_object(this);
    m_stage = new stage_object(this);
    m_spare.set_as_object(new as_object(this));
    build_global_object(this);
    install_interpreter();
    if (m_context) m_context->add_player(this);
    const int draws = static_cast<int>(rt_timer::get_seconds() % 256);
    // Moves the random generator on by a step count taken from the clock, so that runs started at
    // different times tend to differ: 1000 seconds gives 1000 % 256 = 232 draws.
    for (int i = 0; i < draws; i++) rt_random::next();
}

// The order matters. Roots and pools let go of their characters first, then clear_heap() cuts the
// remaining cycles. report_leaks() walks m_movie_cache, so it must run before that cache is
// cleared. The string table is emptied last, as objects released before it may still use interned
// names.
player::~player() {
    m_adopted_root = nullptr;
    empty_pools();
    m_current_root = nullptr;
    m_global = nullptr;
    if (m_context) m_context->remove_player(this);
    clear_heap();
    report_leaks();
    m_movie_cache.clear();
    m_scratch.clear();
    m_blend_modes.clear();
    m_spare.set_undefined();
    m_movieclip_ctor.set_undefined();
    m_stage = nullptr;
    m_string_table.clear();
}

void player::empty_pools() {
    for (array<smart_ptr<character>>& pool : m_pools) pool.clear();
}

void player::report_leaks() {
    // Others still hold these definitions: they are reported, and the holders keep them alive.
    for (auto it = m_movie_cache.begin(); it != m_movie_cache.end(); ++it) {
        movie_definition_sub* def = it->second.get_ptr();
        // A count of 1 is the cache's own reference.
        if (!def || def->get_ref_count() <= 1) continue;
        std::printf("memory leaks is found out: on exit movie_definition_sub ref_count > 1\n");
        std::printf("this = 0x%p, ref_count = %d\n", static_cast<void*>(def), def->get_ref_count());
    }
    std::fflush(stdout);
}

void player::set_working_directory(const char* dir) {
    if (dir) m_workdir = dir;
}

// Checks the text alone. "/a.swf" and "c:a.swf" fail on their first characters and "ui/../a.swf"
// on its second part, while "a..b/c.swf" passes because only a part that is exactly ".." is
// refused. A null or empty path is accepted.
bool player::accepts_content_path(const char* path) {
    const char* text = path ? path : "";
    bool refused = is_separator(text[0]) || (text[0] != 0 && text[1] == ':');
    for (const char* part = text; !refused && *part;) {
        const char* end = part;
        while (*end && !is_separator(*end)) end++;
        if (end - part == 2 && part[0] == '.' && part[1] == '.') refused = true;
        part = *end ? end + 1 : end;
    }
    if (refused)
        log_error("refused the path '%s': movie content may only name files below its own folder\n", text);
    return !refused;
}

// A failure to open is not cached, so the next call tries the opener again. A file that opened
// stays cached even when its contents prove unusable.
movie_definition_sub* player::create_movie(const char* path) {
    assert(std::this_thread::get_id() == s_main_thread && "movies are created on the main thread only");
    if (!path) path = "";
    // The key ignores letter case: "UI/Menu.swf" and "ui/menu.swf" share one definition.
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
    // A new object has a count of zero; the cache entry set below takes the first reference, which
    // keeps this raw pointer valid through read() and after the return.
    movie_def_impl* def = new movie_def_impl(this, 0, 1);
    // Cached before reading: a movie that imports itself, directly or through another one, gets
    // its partly read definition instead of loading without end.
    m_movie_cache.set(key, smart_ptr<movie_definition_sub>(def));
    def->read(in);
    if (m_use_cache_files) {
        // The tessellated shapes of an earlier run, beside the movie.
        rt_string cache_path(path);
        // "ui/menu.swf" looks for "ui/menu.swf.gsc"; a missing one is skipped without a log line.
        cache_path += ".gsc";
        if (rt_file* cache = opener(cache_path.c_str())) {
            if (cache->get_error() == rt_file::NO_ERROR) def->read_cache_data(cache);
            delete cache;
        }
    }
    return def;
}

// The player's own pointer to the root is weak, so the caller must hold the returned reference or
// hand the root to adopt_root().
smart_ptr<root> player::load_file(const char* path) {
    movie_definition_sub* def = create_movie(path);
    if (!def) {
        std::fprintf(stderr, "error: can't create a movie from '%s'\n", path ? path : "");
        return nullptr;
    }
    // An empty file or one of another kind reads into an empty definition, and so does a movie
    // whose frame size, rate and count cannot be read: neither is a movie to play.
    if (def->is(AS_MOVIE_DEF)) {
        const movie_def_impl* movie = static_cast<movie_def_impl*>(def);
        if (!movie->has_header()) {
            std::fprintf(stderr, "error: '%s' is not a movie: it has no SWF header\n", path ? path : "");
            return nullptr;
        }
        if (!movie->has_movie_header()) {
            std::fprintf(stderr, "error: '%s' is not a movie: its frame size, rate and count cannot be read%s\n",
                         path ? path : "", movie->is_compressed() ? " (the compressed data is damaged or ends before them)" : "");
            return nullptr;
        }
    }
    // The definition makes its root and runs its first frame; the root registers itself as this
    // player's current root.
    smart_ptr<root> r(def->make_root());
    if (!r) {
        std::fprintf(stderr, "error: can't create movie instance\n");
        return nullptr;
    }
    return r;
}

root* player::get_root() { return m_current_root.get_ptr(); }

void player::set_root(root* r) { m_current_root = r; }

void player::add_to_heap(as_object* obj) { m_heap.push_back(smart_ptr<as_object>(obj)); }

// Marks what the global object reaches, then drops each heap entry whose mark differs from m_mark.
// The mark is not advanced here: without advance_mark() beforehand, objects marked by an earlier
// collection still count as reachable.
void player::collect_garbage() {
    if (m_global) m_global->mark_reachable();
    // At i = 20 the loop requests object 12 and the member table of object 16, which was itself
    // requested at i = 24.
    constexpr int PREFETCH_AHEAD = 8;
    for (int i = m_heap.size() - 1; i >= 0; i--) {
        if (i >= PREFETCH_AHEAD) __builtin_prefetch(m_heap[i - PREFETCH_AHEAD].get_ptr());
        // The object half as far ahead is in the cache by now: its member table follows.
        if (i >= PREFETCH_AHEAD / 2) {
            const as_object* ahead = m_heap[i - PREFETCH_AHEAD / 2].get_ptr();
            if (ahead && ahead->get_members()) __builtin_prefetch(ahead->get_members()->storage());
        }
        as_object* obj = m_heap[i].get_ptr();
        if (!obj || obj->get_mark() == m_mark) continue;
        // The heap accounts for one reference. A higher count means something else still refers to
        // the object, as in a ring of two unreachable objects, and those references must be cut or
        // dropping the heap's own would not free it.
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
    // The entries move to a local array first, so that destructors run by clear() find m_heap
    // empty rather than half torn down.
    array<smart_ptr<as_object>> heap;
    heap.swap(m_heap);
    heap.clear();
}

void player::release_instance(character* ch) {
    if (!ch) return;
    // Keeps the character alive through the steps below, whatever references they drop.
    smart_ptr<character> hold(ch);
    m_released = true;
    // The object may live on in a pool, so old weak pointers are cut here; otherwise they would
    // reach the character it is later reused as.
    ch->reset_weak_proxy();
    pool_kind kind;
    if (ch->is(AS_EDIT_TEXT))
        kind = POOL_EDIT_TEXT;
    else if (ch->is(AS_PLAIN_CHARACTER))
        kind = POOL_GENERIC;
    else if (ch->is(AS_SPRITE))
        kind = POOL_SPRITE;
    else
        return;
    ch->prepare_for_pool();
    m_pools[kind].push_back(hold);
    ch->clear_members();
    as_visited_set visited;
    ch->forget_references(&visited, ch);
}

character* player::take_pooled_instance(pool_kind kind, character_def* def, character* parent, int id) {
    array<smart_ptr<character>>& pool = m_pools[kind];
    if (pool.size() == 0) return nullptr;
    character* ch = pool.back().get_ptr();
    ch->set_definition(def);
    ch->reinit_for_reuse(parent, id);
    // Only the pool holds it: the collector had taken it out of the heap.
    if (ch->get_ref_count() == 1) add_to_heap(ch);
    ch->set_mark(m_mark);
    // Popped last: until add_to_heap() has run, the pool's reference may be the only one, and
    // dropping it would delete the character.
    pool.pop_back();
    return ch;
}

character* player::create_generic_instance(character_def* def, character* parent, int id) {
    if (character* ch = take_pooled_instance(POOL_GENERIC, def, parent, id)) return ch;
    return new generic_character(this, def, parent, id);
}

sprite_instance* player::create_sprite_instance(movie_definition_sub* def, root* r, character* parent, int id) {
    if (character* ch = take_pooled_instance(POOL_SPRITE, def, parent, id)) {
        // release_instance() puts only AS_SPRITE characters in this pool, which makes the cast
        // valid.
        sprite_instance* clip = static_cast<sprite_instance*>(ch);
        clip->set_root(r);
        return clip;
    }
    return new sprite_instance(this, def, r, parent, id);
}

// The strong reference keeps the root alive, since set_root() stores a weak one.
void player::adopt_root(root* r) {
    m_adopted_root = r;
    set_root(r);
}

void player::push_scratch(character* ch) { m_scratch.push_back(smart_ptr<character>(ch)); }

smart_ptr<character> player::pop_scratch() {
    if (m_scratch.size() == 0) return nullptr;
    // The stack's reference moves to the caller, so the character cannot die as it leaves the
    // stack.
    smart_ptr<character> ch(std::move(m_scratch.back()));
    m_scratch.pop_back();
    return ch;
}

// Equal texts share a pointer only within one table, so pointers from different tables cannot
// stand in for a text comparison.
const rt_string* intern_string(player* p, const rt_string& text) {
    return p ? p->get_string_table()->intern(text) : get_global_string_table()->intern(text);
}

} // namespace swfplayer
