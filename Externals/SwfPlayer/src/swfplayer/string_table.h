// Interned strings: one shared copy per text. Lookups use the cached case-insensitive hash and
// match the exact text, so texts that differ only in letter case are two entries.
#pragma once

#include "swfplayer/hash.h"
#include "swfplayer/rt_string.h"

#include <mutex>

namespace swfplayer {

class string_table : public swfplayer_object {
public:
    string_table() = default;
    string_table(const string_table&) = delete;
    string_table& operator=(const string_table&) = delete;
    ~string_table();

    // The interned copy of the text, made on first use (flagged constant). Null text interns "".
    const rt_string* intern(const rt_string& text);
    const rt_string* intern(const char* text);
    // The interned copy when there is one, else null.
    const rt_string* find(const rt_string& text) const;
    bool contains(const rt_string* interned) const;
    int size() const;
    // Frees every interned string; pointers handed out before are dangling afterwards.
    void clear();

private:
    struct key_traits {
        static std::uint32_t hash(const rt_string* key) { return key->get_hash(); }
        static bool equal(const rt_string* a, const rt_string* b) { return a == b || *a == *b; }
    };
    hash<const rt_string*, rt_string*, key_traits> m_strings;
    // A movie loads on the menu loader thread while the main thread runs scripts.
    mutable std::mutex m_mutex;
};

// Interned names of objects that have no player; emptied at menu shutdown and at exit.
string_table* get_global_string_table();

} // namespace swfplayer
