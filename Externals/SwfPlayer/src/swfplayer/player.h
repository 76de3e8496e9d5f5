// The Flash player object that loads movies; definitions keep a weak pointer to it.
// Here: its string table, working directory and movie cache. The script side (global object,
// heap, pools, roots) comes with the player's script layer.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/hash.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"
#include "swfplayer/string_table.h"

namespace swfplayer {

class as_object;
class movie_definition_sub;
class root;
class rt_file;

// Opens a path for the player (mode "rb"); null when it does not exist.
using file_opener_callback = rt_file* (*)(const char* path);
void register_file_opener_callback(file_opener_callback opener);
file_opener_callback get_file_opener_callback();

class player : public ref_counted {
public:
    player();
    ~player() override;

    string_table* get_string_table() { return &m_string_table; }

    // A null text leaves the directory unchanged.
    void set_working_directory(const char* dir);
    const char* get_workdir() const { return m_workdir.c_str(); }
    const char* get_working_directory() const { return get_workdir(); }

    // The movie of a path: from the movie cache, or read through the file opener and cached.
    // Null when the file cannot be opened. The cache keeps the reference.
    movie_definition_sub* create_movie(const char* path);

    // Script side: the global object, the current root, the collection heap and its mark.
    as_object* get_global() const { return m_global.get_ptr(); }
    // Null until the stage object is made for the player.
    as_object* get_stage() const { return m_stage.get_ptr(); }
    // Null when there is none or it has died.
    root* get_root();
    // Weak; null clears it.
    void set_root(root* r);
    int get_current_mark() const { return m_mark; }
    void advance_mark() { m_mark++; }
    // Every object made for the player is held here until a collection finds it unreachable.
    void add_to_heap(as_object* obj);
    int get_heap_size() const { return m_heap.size(); }
    // Marks from the global object and releases what was not reached.
    void collect_garbage();
    // Cuts the cycles of every object still held elsewhere, then releases them all.
    void clear_heap();

private:
    array<smart_ptr<as_object>> m_heap;
    int m_mark = 1;
    smart_ptr<as_object> m_global;
    smart_ptr<as_object> m_stage;
    weak_ptr<root> m_current_root;
    string_table m_string_table;
    rt_string m_workdir;
    hash<rt_stringi, smart_ptr<movie_definition_sub>> m_movie_cache;
};

// The interned copy of a text in the player's table, or in the process-wide one without a player.
const rt_string* intern_string(player* p, const rt_string& text);

} // namespace swfplayer
