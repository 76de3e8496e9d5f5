// The player's string: up to 14 characters inline, longer text on the heap, with a cached
// case-insensitive hash. Text is a UTF-8 byte string; lengths count bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace swfplayer {

class rt_string {
public:
    static constexpr std::uint32_t HASH_NOT_COMPUTED = 0xFFFFFF;
    static constexpr std::uint32_t FLAG_CONSTANT = 1u << 24;
    // The text is not made yet: the string's holder makes it on the first read (a joined
    // script string, see as_string_holder).
    static constexpr std::uint32_t FLAG_PENDING = 1u << 25;
    // Kept for constant strings (their text never changes): whether the text was looked at for a
    // path separator, and whether it holds one.
    static constexpr std::uint32_t FLAG_PATH_KNOWN = 1u << 26;
    static constexpr std::uint32_t FLAG_HAS_PATH = 1u << 27;

    rt_string() {
        clear_local();
    }
    rt_string(const char* text);
    rt_string(const char* text, int length);
    rt_string(const rt_string& o);
    rt_string(rt_string&& o) noexcept : m_hash_flags(o.m_hash_flags & ~(FLAG_CONSTANT | FLAG_PATH_KNOWN | FLAG_HAS_PATH)) {
        // Both forms are moved as raw bytes; the source becomes the empty inline string.
        std::memcpy(static_cast<void*>(&m_heap), &o.m_heap, sizeof(m_heap));
        o.clear_local();
        o.invalidate_hash();
    }
    ~rt_string() {
        if (is_heap()) free_heap();
    }

    rt_string& operator=(const rt_string& o);
    rt_string& operator=(rt_string&& o) noexcept;
    rt_string& operator=(const char* text);

    const char* c_str() const { return is_heap() ? m_heap.m_buffer : m_local + 1; }
    int length() const { return is_heap() ? m_heap.m_size - 1 : static_cast<unsigned char>(m_local[0]) - 1; }
    int size() const { return length(); }
    bool empty() const { return length() == 0; }
    // Heap capacity in bytes, 0 for the inline form.
    int heap_capacity() const { return is_heap() ? m_heap.m_capacity : 0; }
    bool is_heap() const { return static_cast<unsigned char>(m_local[0]) == 0xFF; }

    char& operator[](int i) { return buffer()[i]; }
    char operator[](int i) const { return c_str()[i]; }

    // Keeps the first min(old, n) characters; new characters are zero.
    void resize(int n);

    rt_string& operator+=(const char* text);
    rt_string& operator+=(const rt_string& o);
    rt_string& operator+=(char c);
    void append(const char* text, int length);
    // Appends keeping the heap room: a buffer too small grows to at least twice its capacity, so
    // appends to one string cost amortised constant time per byte. The bytes after the text are
    // not cleared (the terminator is written).
    void append_growing(const char* text, int length);
    // Becomes the text a followed by the text b (neither may lie in this string).
    void assign_joined(const char* a, int a_length, const char* b, int b_length);

    bool operator==(const rt_string& o) const {
        const int n = length();
        return n == o.length() && std::memcmp(c_str(), o.c_str(), static_cast<std::size_t>(n)) == 0;
    }
    bool operator==(const char* text) const;
    bool operator!=(const rt_string& o) const { return !(*this == o); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const rt_string& o) const;

    // The case-insensitive hash (24 bits), computed once and cached.
    std::uint32_t get_hash() const;
    std::uint32_t cached_hash_field() const { return m_hash_flags & 0xFFFFFF; }
    // Full 32-bit hash without case folding; not cached.
    std::uint32_t case_sensitive_hash() const;
    static std::uint32_t compute_case_insensitive_hash(const char* text, int length);
    static std::uint32_t compute_case_sensitive_hash(const char* text, int length);

    // Interned copies belong to the player's string table.
    bool is_constant() const { return (m_hash_flags & FLAG_CONSTANT) != 0; }
    void set_constant(bool on);
    bool is_pending() const { return (m_hash_flags & FLAG_PENDING) != 0; }
    // Whether the text holds ':' or '.', the separators of a variable path (checked once for a
    // constant string).
    bool has_path_separator() const {
        if ((m_hash_flags & (FLAG_CONSTANT | FLAG_PATH_KNOWN)) == (FLAG_CONSTANT | FLAG_PATH_KNOWN))
            return (m_hash_flags & FLAG_HAS_PATH) != 0;
        return find_path_separator();
    }
    void set_pending(bool on) { m_hash_flags = on ? (m_hash_flags | FLAG_PENDING) : (m_hash_flags & ~FLAG_PENDING); }
    std::uint32_t flags() const { return m_hash_flags & 0xFF000000u; }

    static int stricmp(const char* a, const char* b);
    // UTF-8 characters starting within the first byte_count bytes (stops at a zero character).
    static int utf8_char_count(const char* text, int byte_count);
    int utf8_length() const { return utf8_char_count(c_str(), length()); }
    // Code point at a character index; 0 past the end.
    static std::uint32_t utf8_char_at(const rt_string& s, int index);
    // Characters [start, end); equal indices give the empty string.
    static rt_string utf8_substring(const rt_string& s, int start, int end);
    // Each 16-bit unit encoded on its own (pairs are not combined).
    void encode_utf8_from_wchar(const std::uint16_t* text);
    void append_wide_char(std::uint32_t code_point);
    static rt_string utf8_to_lower(const rt_string& s);
    static rt_string utf8_to_upper(const rt_string& s);

private:
    char* buffer() { return is_heap() ? m_heap.m_buffer : m_local + 1; }
    void clear_local() {
        std::memset(m_local, 0, sizeof(m_local));
        m_heap.m_buffer = nullptr;
        m_local[0] = 1;
    }
    void free_heap();
    bool find_path_separator() const;
    // A new text: its hash and what is kept about it are unknown.
    void invalidate_hash() {
        m_hash_flags = (m_hash_flags & 0xFF000000u & ~(FLAG_PATH_KNOWN | FLAG_HAS_PATH)) | HASH_NOT_COMPUTED;
    }
    void assign(const char* text, int length);

    union {
        char m_local[16]; // [0] = length + 1 (1..15), or 0xFF for the heap form
        struct {
            char m_marker;
            int m_size;     // length + 1
            int m_capacity; // bytes, a multiple of 16
            char* m_buffer;
        } m_heap;
    };
    mutable std::uint32_t m_hash_flags = HASH_NOT_COMPUTED;
};

// An rt_string used as a key whose hashing and comparison ignore ASCII case.
class rt_stringi : public rt_string {
public:
    using rt_string::rt_string;
    rt_stringi() = default;
    rt_stringi(const rt_string& s) : rt_string(s) {}
    bool operator==(const rt_stringi& o) const { return stricmp(c_str(), o.c_str()) == 0; }
    bool operator!=(const rt_stringi& o) const { return !(*this == o); }
};

} // namespace swfplayer
