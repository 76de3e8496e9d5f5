// The characters a movie clip shows, sorted by depth (a new character goes before those already
// at its depth), with a name index for instance-name lookups. Timeline place, move, replace and
// remove, the scripts' depth operations and the clip's advance and display go through it.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_object.h"
#include "swfplayer/hash.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"

#include <atomic>
#include <cstdint>

namespace swfplayer {

class character;
struct cxform;
struct effect;
struct matrix;

class display_list {
public:
    display_list() = default;
    ~display_list() { touch(); }
    display_list(const display_list&) = delete;
    display_list& operator=(const display_list&) = delete;

    int size() const { return m_entries.size(); }
    character* get_character(int index) const { return m_entries[index].get_ptr(); }
    // The first index whose depth is not below the given one (the size when there is none).
    int find_lower_bound(int depth) const;
    character* get_character_at_depth(int depth) const;

    // Places the character (colour transform, matrix and effect point at the given records or the
    // shared identities) and runs its first frame; with replace, one already at that exact depth
    // is removed first.
    void add_display_object(character* ch, int depth, bool replace, const cxform* cx, const matrix* m,
                            const effect* e, float ratio, int clip_depth);
    // The timeline's move: null records keep the current values.
    void move_display_object(int depth, const cxform* cx, const matrix* m, const effect* e, float ratio);
    // A new character in the place of the one at that depth, taking over its values where the
    // records are null (an own copy by value, shared data by pointer).
    void replace_display_object(character* ch, int depth, const cxform* cx, const matrix* m, const effect* e,
                                float ratio, int clip_depth);
    // id -1: the character at the depth; otherwise the first there with that id.
    void remove_display_object(int depth, int id);
    // The removal procedure: children cleared, kill-focus and unload events, out of the key
    // listeners and the name index, and into its player's pool when nobody else holds it.
    void remove(int index);
    void remove(character* ch);
    void remove_all_except(const array<int>& depths);
    void clear();
    // Exchanges the two entries' places; the caller exchanges their depths.
    void swap_characters(character* a, character* b);
    // Moves a character of this list to its place for the new depth (one not in the list: nothing).
    void change_depth(character* ch, int new_depth);
    // 16384 for an empty list, else the larger of 16383 and the highest depth, plus one.
    int get_next_highest_depth() const;
    // Letter case ignored (the name index).
    character* find_by_name(const rt_string& name) const;
    character* find_by_exact_name(const rt_string& name) const;

    // Advances the characters that need it, lowest depth first, over the player's scratch stack;
    // true when any of them still needs it.
    bool advance(float delta_seconds);
    void construct_registered_classes();
    // The object-graph walks of the collector.
    void forget_references(as_visited_set* visited, as_object* target);
    void mark_reachable();
    // Draws the visible characters in depth order, a character with a clip depth masking those
    // above it up to that depth.
    void display();
    void dump(rt_string& indent) const;

    // Counts the changes of every list's members, their order and their names: a lookup by
    // path made at one count holds while the count stays.
    static uint64_t generation() { return s_generation.load(std::memory_order_relaxed); }
    static void touch() { s_generation.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> s_generation{0};

    // Copies the entries onto the player's scratch stack, last first; returns how many it pushed
    // (0 when the first entry has lost its player).
    int push_entries();

    array<smart_ptr<character>> m_entries;
    hash<rt_stringi, character*> m_names;
};

} // namespace swfplayer
