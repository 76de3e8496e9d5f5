// The script Array: an object holding a dense vector of values, with index members, the global
// Array constructor and its sort flags, and the Array methods. The game builds arrays for movies
// with the constructor and push.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"
#include "swfplayer/rt_string.h"

namespace swfplayer {

// Sort options of Array.sort (members of the global Array).
enum as_array_sort_flag {
    SORT_CASEINSENSITIVE = 1,
    SORT_DESCENDING = 2,
    SORT_UNIQUESORT = 4,
    SORT_RETURNINDEXEDARRAY = 8,
    SORT_NUMERIC = 16,
};

class as_array : public as_object {
public:
    // An empty array in the player's heap; its constructor is the Array native.
    explicit as_array(player* p);
    ~as_array() override;

    bool is(int class_id) const override { return class_id == AS_ARRAY || class_id == 0; }
    // The elements joined with ","; only string elements give text.
    const char* to_string() override;
    bool set_member(const rt_string& name, const as_value& val) override;
    bool get_member(const rt_string& name, as_value* val) override;
    // False for a negative index or one at or beyond the player's array cap.
    bool set_indexed_member(int index, const as_value& val) override;
    bool get_indexed_member(int index, as_value* val) override;
    void enumerate(as_environment* env) override;
    void forget_references(as_visited_set* visited, as_object* target) override;
    void mark_reachable() override;

    // Appends a copy; false, with the line "array length %d refused\n", at the cap.
    bool push(const as_value& val);
    int size() const { return m_elements.size(); }
    array<as_value>& elements() { return m_elements; }
    const array<as_value>& elements() const { return m_elements; }
    // The elements joined with the separator into out; false (the string cap's line logged and out
    // left empty) when the text would pass the player's string cap.
    bool join(const rt_string& separator, rt_string* out) const;

private:
    rt_string m_text;
    array<as_value> m_elements;
};

// A name made only of the digits 0 to 9, the empty name included (it reads as 0): its value,
// saturated at the largest int; -1 for any other name.
int array_index_of_name(const rt_string& name);

// A new array for the player (the maker of the "arguments" objects and of the game's arrays).
as_object* make_script_array(player* p);

// The global Array: a native function object carrying the five sort flags.
as_value make_array_constructor(player* p);
void as_global_array_ctor(const fn_call& fn);

// Array methods (built-in method table 7).
void as_array_to_string(const fn_call& fn);
void as_array_push(const fn_call& fn);
void as_array_pop(const fn_call& fn);
void as_array_concat(const fn_call& fn);
void as_array_join(const fn_call& fn);
void as_array_reverse(const fn_call& fn);
void as_array_sort(const fn_call& fn);
void as_array_shift(const fn_call& fn);
void as_array_unshift(const fn_call& fn);
void as_array_slice(const fn_call& fn);
void as_array_splice(const fn_call& fn);
void as_array_length(const fn_call& fn);

} // namespace swfplayer
