/*
 * Keeps one heap copy of each distinct text and hands out pointers to it, so equal texts from one
 * table share an address. Every access to the map takes the table's mutex, but returned pointers
 * are used outside it and last until clear.
 */
#include "swfplayer/string_table.h"

#include "swfplayer/lookup_generation.h"

#include <new>

namespace swfplayer {

string_table::~string_table() { clear(); }

const rt_string* string_table::intern(const char* text) {
    rt_string s(text ? text : "");
    return intern(s);
}

const rt_string* string_table::intern(const rt_string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (rt_string* const* found = m_strings.find_value(&text)) return *found;
    rt_string* copy = new (swfplayer_new(sizeof(rt_string))) rt_string(text);
    // Hashed under the lock, before any other thread can get the pointer.
    copy->get_hash();
    copy->set_constant(true);
    // The copy is its own key, so the map never depends on the caller's string.
    m_strings.add(copy, copy);
    return copy;
}

const rt_string* string_table::find(const rt_string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    rt_string* const* found = m_strings.find_value(&text);
    return found ? *found : nullptr;
}

// Checks identity, not just text: an equal string stored elsewhere gives false. The argument is
// still read for its hash, so it must point to a live string.
bool string_table::contains(const rt_string* interned) const {
    if (!interned) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    rt_string* const* found = m_strings.find_value(interned);
    return found && *found == interned;
}

int string_table::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strings.size();
}

void string_table::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_strings.begin(); it != m_strings.end(); ++it) {
        rt_string* s = it->second;
        s->~rt_string();
        swfplayer_free(s);
    }
    m_strings.clear();
    invalidate_lookups();
}

string_table* get_global_string_table() {
    static string_table table;
    return &table;
}

} // namespace swfplayer
