// The run-time home of one loaded movie and everything its scripts make: the global and stage
// objects, the table of interned names, the movies it loaded (cached by path), the working
// directory, the current root, the collection heap and the pools of reusable display instances.
// Also the module-wide registrations of the player (file opener, fscommand handler, platform
// name, extension libraries).
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_value.h"
#include "swfplayer/hash.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/script_state.h"
#include "swfplayer/string_table.h"

#include <cstdint>

class RenderFX;

namespace swfplayer {

class as_object;
class character;
class character_def;
class movie_definition_sub;
class player_context;
class root;
class rt_file;
class sprite_instance;

// Opens a path for the player (mode "rb"); null when it does not exist.
using file_opener_callback = rt_file* (*)(const char* path);
void register_file_opener_callback(file_opener_callback opener);
file_opener_callback get_file_opener_callback();

// Receives the fscommand calls of scripts: (movie, command, arguments).
using fscommand_callback = void (*)(character* movie, const char* command, const char* arguments);
void register_fscommand_callback(fscommand_callback handler);
fscommand_callback get_fscommand_callback();

// "LINUX".
const rt_string& get_platform_name();

// The extension libraries the interpreter's loader opened, by name.
using library_table = hash<rt_stringi, void*>;
library_table& get_libraries();
// Closes every library and empties the table.
void release_extension_libraries();

class player : public ref_counted {
public:
    enum pool_kind { POOL_SPRITE, POOL_GENERIC, POOL_EDIT_TEXT, POOL_COUNT };

    // Builds the global object and joins the context's players (a null context: none to join).
    explicit player(player_context* context = nullptr);
    ~player() override;

    player_context* get_context() const { return m_context; }
    // The context is going away: the player never reaches it again.
    void detach_context() { m_context = nullptr; }
    string_table* get_string_table() { return &m_string_table; }

    // A null text leaves the directory unchanged.
    void set_working_directory(const char* dir);
    const char* get_workdir() const { return m_workdir.c_str(); }
    const char* get_working_directory() const { return get_workdir(); }

    // The movie of a path: from the movie cache (any letter case), or read through the file
    // opener and cached. Null when the file cannot be opened. The cache keeps the reference.
    // Main thread only.
    movie_definition_sub* create_movie(const char* path);
    // The movie's root instance (its first frame run), with a reference for the caller; null, with
    // a line on standard error, when the movie or its root cannot be made.
    smart_ptr<root> load_file(const char* path);
    // Paths that movie content hands over (loadMovie, getURL, ImportAssets, ...) name files below
    // the working directory only: absolute paths, drive prefixes and ".." parts are refused with a
    // log line.
    static bool accepts_content_path(const char* path);
    // The folder part of a path, up to its last separator ("" when it has none).
    static rt_string folder_of(const char* path);

    as_object* get_global() const { return m_global.get_ptr(); }
    as_object* get_stage() const { return m_stage.get_ptr(); }
    // Null when there is none or it has died.
    root* get_root();
    // Weak; null clears it.
    void set_root(root* r);

    const rt_string& get_url_variables() const { return m_url_variables; }
    void set_url_variables(const char* vars) { m_url_variables = vars ? vars : ""; }
    RenderFX* get_owner() const { return m_owner; }
    void set_owner(RenderFX* owner) { m_owner = owner; }
    // The MovieClip constructor (the native comes with the MovieClip class).
    const as_value& get_movieclip_ctor() const { return m_movieclip_ctor; }
    void set_movieclip_ctor(const as_value& ctor) { m_movieclip_ctor = ctor; }
    std::int64_t get_start_time() const { return m_start_time; }
    void set_start_time(std::int64_t ms) { m_start_time = ms; }

    // Collection: every object made for the player is held in the heap until a collection finds
    // it unreachable from the global object (and what the root marks).
    int get_current_mark() const { return m_mark; }
    void advance_mark() { m_mark++; }
    void add_to_heap(as_object* obj);
    int get_heap_size() const { return m_heap.size(); }
    void collect_garbage();
    // Cuts the cycles of every object still held elsewhere, then releases them all.
    void clear_heap();
    // Display instances were released since the last collection.
    bool get_released_flag() const { return m_released; }
    void set_released_flag(bool released) { m_released = released; }

    // Instance pools: a released movie clip, plain character or text field waits in its pool,
    // with every weak reference to it reading null, until a new instance of its kind is made.
    void release_instance(character* ch);
    int get_pool_size(pool_kind kind) const { return m_pools[kind].size(); }
    // The last pooled instance of the kind, made ready for the definition, parent and id (a movie
    // clip's root is set by its own creation); null when the pool is empty.
    character* take_pooled_instance(pool_kind kind, character_def* def, character* parent, int id);
    // A plain character (a shape, bitmap or static text on stage) for the definition.
    character* create_generic_instance(character_def* def, character* parent, int id);
    // A movie clip playing the definition for the root (from the pool when one waits there).
    sprite_instance* create_sprite_instance(movie_definition_sub* def, root* r, character* parent, int id);
    // Keeps a root that the player made itself (a movie loaded into the root clip's place).
    void adopt_root(root* r);
    // The movie clips alive for this player, pooled ones included (the clips count themselves).
    int get_clip_count() const { return m_clip_count; }
    void count_clip(int delta) { m_clip_count += delta; }

    // The shared stack the display lists advance over, and the blend modes of the display pass.
    void push_scratch(character* ch);
    smart_ptr<character> pop_scratch();
    int get_scratch_size() const { return m_scratch.size(); }
    void push_blend_mode(int mode) { m_blend_modes.push_back(mode); }
    void pop_blend_mode() {
        if (m_blend_modes.size() > 0) m_blend_modes.pop_back();
    }
    // The mode on top, or -1 when the stack is empty.
    int get_blend_mode() const { return m_blend_modes.size() > 0 ? m_blend_modes.back() : -1; }

    // Movies read the cache file beside them ("<path>.gsc") right after loading; off by default.
    void set_use_cache_files(bool on) { m_use_cache_files = on; }
    bool get_use_cache_files() const { return m_use_cache_files; }

    // The interpreter's limits and counters.
    script_state& scripts() { return m_scripts; }
    // The depth of the style stack of HTML text (unclosed tags beyond it push nothing).
    int get_html_style_limit() const { return m_html_style_limit; }
    void set_html_style_limit(int limit) { m_html_style_limit = limit; }
    // A new frame (or an entry from the game outside any running script): the action count
    // starts again and stopped scripts may run.
    void restart_script_budget() {
        if (m_scripts.m_run_depth > 0) return;
        m_scripts.m_action_count = 0;
        m_scripts.m_stopped = false;
    }

private:
    void empty_pools();
    void report_leaks();

    array<smart_ptr<as_object>> m_heap;
    string_table m_string_table;
    int m_mark = 1;
    smart_ptr<as_object> m_global;
    smart_ptr<as_object> m_stage;
    std::int64_t m_start_time = 0;
    weak_ptr<root> m_current_root;
    rt_string m_workdir;
    hash<rt_stringi, smart_ptr<movie_definition_sub>> m_movie_cache;
    rt_string m_url_variables;
    as_value m_spare;
    as_value m_movieclip_ctor;
    RenderFX* m_owner = nullptr;
    bool m_released = true;
    array<int> m_blend_modes;
    player_context* m_context = nullptr;
    array<smart_ptr<character>> m_pools[POOL_COUNT];
    array<smart_ptr<character>> m_scratch;
    smart_ptr<root> m_adopted_root;
    int m_clip_count = 0;
    script_state m_scripts;
    int m_html_style_limit = 256;
    bool m_use_cache_files = false;
};

// The interned copy of a text in the player's table, or in the process-wide one without a player.
const rt_string* intern_string(player* p, const rt_string& text);

} // namespace swfplayer
