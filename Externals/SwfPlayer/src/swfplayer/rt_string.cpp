/*
 * Keeps short text inside the object and longer text in a heap block, changing form when the
 * length crosses 14 bytes. assign and append set the length through resize, which picks the form,
 * moves the kept bytes and writes the terminator, and then they fill in the new bytes. The inline
 * bytes and the heap fields share one union, so the old content has to be read out before the
 * other form is written. New text makes the cached hash unknown, while the constant and pending
 * flags stay with the object.
 */
#include "swfplayer/rt_string.h"

#include "swfplayer/swfplayer_alloc.h"
#include "swfplayer/utf8.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace swfplayer {

namespace {

// The smallest multiple of 16 above the length, so the terminator has room: 15 gives 16, and 16
// gives 32.
int heap_capacity_for(int length) { return (length + 16) & ~15; }

} // namespace

rt_string::rt_string(const char* text) : rt_string() {
    if (text) assign(text, static_cast<int>(std::strlen(text)));
}

rt_string::rt_string(const char* text, int length) : rt_string() {
    if (text && length > 0) assign(text, length);
}

// get_hash caches its result in the source as well, so both strings know the hash afterwards. The
// source's flags, such as constant or pending, are not taken over.
rt_string::rt_string(const rt_string& o) : rt_string() {
    assign(o.c_str(), o.length());
    m_hash_flags = o.get_hash();
}

void rt_string::free_heap() { swfplayer_free(m_heap.m_buffer); }

rt_string& rt_string::operator=(const rt_string& o) {
    if (this == &o) return *this;
    // assign leaves the hash unknown, so the source's hash is fetched here and put back
    // afterwards, next to this object's own flag bits.
    std::uint32_t hash = o.get_hash();
    assign(o.c_str(), o.length());
    m_hash_flags = (m_hash_flags & 0xFF000000u) | hash;
    return *this;
}

// Takes over the source's raw bytes, inline text and heap fields alike, without copying text to
// new memory. This object's own block has to be freed before the union is overwritten. The source
// must then become the empty inline string, or both destructors would free the same buffer.
rt_string& rt_string::operator=(rt_string&& o) noexcept {
    if (this == &o) return *this;
    if (is_heap()) swfplayer_free(m_heap.m_buffer);
    // Constant and pending describe this object and stay; what was known about a path separator
    // described the old text and goes.
    std::uint32_t flags = m_hash_flags & 0xFF000000u & ~(FLAG_PATH_KNOWN | FLAG_HAS_PATH);
    std::memcpy(static_cast<void*>(&m_heap), &o.m_heap, sizeof(m_heap));
    m_hash_flags = flags | (o.m_hash_flags & 0xFFFFFF);
    std::memset(o.m_local, 0, sizeof(o.m_local));
    o.m_heap.m_buffer = nullptr;
    o.m_local[0] = 1;
    o.invalidate_hash();
    return *this;
}

rt_string& rt_string::operator=(const char* text) {
    assign(text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0);
    return *this;
}

void rt_string::assign(const char* text, int length) {
    // The source may live inside this string's own buffer.
    if (text >= c_str() && text <= c_str() + this->length()) {
        // resize may free or clear the bytes that text points at, so they are copied out first.
        // Assigning c_str() + 10 of a 20-byte string would otherwise read a block that was freed
        // on going inline.
        rt_string copy(text, length);
        *this = std::move(copy);
        invalidate_hash();
        return;
    }
    resize(length);
    if (length > 0) std::memcpy(buffer(), text, static_cast<std::size_t>(length));
    // resize returns early when the length is unchanged and leaves the hash alone, so the hash is
    // reset here as well.
    invalidate_hash();
}

// Up to 14 bytes go inline and more go on the heap, so a heap string holds at least 15 bytes. A
// negative length counts as 0.
void rt_string::resize(int n) {
    if (n < 0) n = 0;
    int old = length();
    if (n == old) return;

    if (n <= 14) {
        if (is_heap()) {
            char* heap = m_heap.m_buffer;
            // m_local overlays the heap pointer and sizes, so the text waits in a local array
            // while the block is freed and the union is cleared.
            char keep[15] = {};
            std::memcpy(keep, heap, static_cast<std::size_t>(n));
            swfplayer_free(heap);
            std::memset(m_local, 0, sizeof(m_local));
            std::memcpy(m_local + 1, keep, static_cast<std::size_t>(n));
        } else {
            // A shrink leaves old characters behind the terminator. Clearing from the old end
            // makes a later growth expose zeros instead of them.
            for (int i = old; i <= 14; i++) m_local[1 + i] = 0;
            m_local[1 + n] = 0;
        }
        // The value is 1 to 15, so it cannot be taken for the heap marker 0xFF.
        m_local[0] = static_cast<char>(n + 1);
    } else {
        int capacity = heap_capacity_for(n);
        if (!is_heap()) {
            // A zeroed buffer holding the text: only the bytes after the text need clearing.
            char* heap = static_cast<char*>(swfplayer_malloc(static_cast<std::size_t>(capacity)));
            // The inline text must be copied out before the marker and the heap fields are written
            // over it.
            std::memcpy(heap, m_local + 1, static_cast<std::size_t>(old));
            std::memset(heap + old, 0, static_cast<std::size_t>(capacity - old));
            m_local[0] = static_cast<char>(0xFF);
            m_heap.m_buffer = heap;
            m_heap.m_capacity = capacity;
        } else if (capacity != m_heap.m_capacity) {
            char* heap = static_cast<char*>(swfplayer_malloc(static_cast<std::size_t>(capacity)));
            const int kept = old < n ? old : n;
            std::memcpy(heap, m_heap.m_buffer, static_cast<std::size_t>(kept));
            std::memset(heap + kept, 0, static_cast<std::size_t>(capacity - kept));
            swfplayer_free(m_heap.m_buffer);
            m_heap.m_buffer = heap;
            m_heap.m_capacity = capacity;
        } else if (n > old) {
            // The block can hold stale bytes past the old end, since append_growing does not clear
            // its tail, so the new characters are zeroed here.
            std::memset(m_heap.m_buffer + old, 0, static_cast<std::size_t>(n - old));
        }
        m_heap.m_size = n + 1;
        m_heap.m_buffer[n] = 0;
    }
    invalidate_hash();
}

void rt_string::append(const char* text, int count) {
    if (!text || count <= 0) return;
    if (text >= c_str() && text <= c_str() + length()) {
        // Growing could free the block that text points into. The copy lies outside this string,
        // so the nested call does not come back to this branch.
        rt_string copy(text, count);
        append(copy.c_str(), count);
        return;
    }
    int old = length();
    resize(old + count);
    std::memcpy(buffer() + old, text, static_cast<std::size_t>(count));
    invalidate_hash();
}

void rt_string::append_growing(const char* text, int count) {
    if (!text || count <= 0) return;
    const int old = length();
    const int n = old + count;
    // A heap string is never this short, so the text is inline here and stays inline.
    if (n <= 14) {
        append(text, count);
        return;
    }
    // The comparison is strict because the terminator needs a byte: a block of 32 takes at most 31
    // characters.
    if (is_heap() && n < m_heap.m_capacity) {
        // resize would fit the buffer to the text: written in place instead.
        std::memmove(m_heap.m_buffer + old, text, static_cast<std::size_t>(count));
        m_heap.m_buffer[n] = 0;
        m_heap.m_size = n + 1;
        invalidate_hash();
        return;
    }
    // Doubling keeps the number of reallocations low, and the second line covers a single large
    // addition. A block of 32 that must hold 100 bytes doubles to 64, which is too small, so 112
    // is used.
    int capacity = is_heap() ? m_heap.m_capacity * 2 : 32;
    if (capacity < heap_capacity_for(n)) capacity = heap_capacity_for(n);
    char* heap = static_cast<char*>(swfplayer_malloc(static_cast<std::size_t>(capacity)));
    // For an inline string c_str() points into the union, so this copy has to come before the heap
    // fields are set.
    std::memcpy(heap, c_str(), static_cast<std::size_t>(old));
    // The text may come from this string's own buffer: it is copied before that is freed.
    std::memcpy(heap + old, text, static_cast<std::size_t>(count));
    heap[n] = 0;
    if (is_heap()) swfplayer_free(m_heap.m_buffer);
    m_local[0] = static_cast<char>(0xFF);
    m_heap.m_buffer = heap;
    m_heap.m_capacity = capacity;
    m_heap.m_size = n + 1;
    invalidate_hash();
}

void rt_string::assign_joined(const char* a, int a_length, const char* b, int b_length) {
    if (a_length < 0) a_length = 0;
    if (b_length < 0) b_length = 0;
    const int n = a_length + b_length;
    // A string already on the heap goes through resize, which keeps, replaces or frees its block.
    // The direct path below overwrites the heap fields and would lose that block.
    if (n <= 14 || is_heap()) {
        resize(n);
        char* out = buffer();
        if (a_length > 0) std::memcpy(out, a, static_cast<std::size_t>(a_length));
        if (b_length > 0) std::memcpy(out + a_length, b, static_cast<std::size_t>(b_length));
        invalidate_hash();
        return;
    }
    // Straight into a new heap buffer: the texts are written once and only the tail is cleared.
    const int capacity = heap_capacity_for(n);
    char* heap = static_cast<char*>(swfplayer_malloc(static_cast<std::size_t>(capacity)));
    if (a_length > 0) std::memcpy(heap, a, static_cast<std::size_t>(a_length));
    if (b_length > 0) std::memcpy(heap + a_length, b, static_cast<std::size_t>(b_length));
    std::memset(heap + n, 0, static_cast<std::size_t>(capacity - n));
    m_local[0] = static_cast<char>(0xFF);
    m_heap.m_buffer = heap;
    m_heap.m_capacity = capacity;
    m_heap.m_size = n + 1;
    invalidate_hash();
}

rt_string& rt_string::operator+=(const char* text) {
    if (text) append(text, static_cast<int>(std::strlen(text)));
    return *this;
}

rt_string& rt_string::operator+=(const rt_string& o) {
    append(o.c_str(), o.length());
    return *this;
}

rt_string& rt_string::operator+=(char c) {
    append(&c, 1);
    return *this;
}

// Compares up to the first zero byte, unlike the comparison of two rt_strings in the header, which
// covers the full lengths.
bool rt_string::operator==(const char* text) const { return std::strcmp(c_str(), text ? text : "") == 0; }

bool rt_string::operator<(const rt_string& o) const { return std::strcmp(c_str(), o.c_str()) < 0; }

// Runs from the last byte to the first and folds only the ASCII letters A to Z, so "A" and "a"
// both give (5381 * 33) ^ 97 = 177604. The result is cut to 24 bits because it shares a word with
// the flags.
std::uint32_t rt_string::compute_case_insensitive_hash(const char* text, int length) {
    std::uint32_t h = 5381;
    for (int i = length - 1; i >= 0; i--) {
        std::uint32_t c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') c += 32;
        h = (h * 33) ^ c;
    }
    return h & 0xFFFFFF;
}

std::uint32_t rt_string::compute_case_sensitive_hash(const char* text, int length) {
    std::uint32_t h = 5381;
    for (int i = length - 1; i >= 0; i--) h = (h * 33) ^ static_cast<unsigned char>(text[i]);
    return h;
}

std::uint32_t rt_string::get_hash() const {
    // A text whose real hash is 0xFFFFFF looks uncomputed and is hashed again on each call, with
    // the same result.
    if ((m_hash_flags & 0xFFFFFF) == HASH_NOT_COMPUTED) {
        std::uint32_t h = compute_case_insensitive_hash(c_str(), length());
        m_hash_flags = (m_hash_flags & 0xFF000000u) | h;
    }
    return m_hash_flags & 0xFFFFFF;
}

std::uint32_t rt_string::case_sensitive_hash() const { return compute_case_sensitive_hash(c_str(), length()); }

// What was cached about a path separator is dropped in both directions, so the next query looks at
// the text again.
void rt_string::set_constant(bool on) {
    m_hash_flags &= ~(FLAG_PATH_KNOWN | FLAG_HAS_PATH);
    if (on)
        m_hash_flags |= FLAG_CONSTANT;
    else
        m_hash_flags &= ~FLAG_CONSTANT;
}

bool rt_string::find_path_separator() const {
    const bool found = std::strpbrk(c_str(), ":.") != nullptr;
    // The answer is cached only for constant strings. The field is mutable, so this const method
    // can write it.
    if (is_constant()) m_hash_flags |= FLAG_PATH_KNOWN | (found ? FLAG_HAS_PATH : 0);
    return found;
}

// Gives the difference of the first two bytes that still differ in lower case: "Abc" against "abD"
// gives 'c' - 'd', which is -1.
int rt_string::stricmp(const char* a, const char* b) {
    for (;; a++, b++) {
        // Equal bytes fold alike: only a difference needs the case mapping.
        if (*a == *b) {
            if (*a == 0) return 0;
            continue;
        }
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int rt_string::utf8_char_count(const char* text, int byte_count) {
    const char* p = text;
    const char* end = text + byte_count;
    int count = 0;
    while (p < end) {
        if (utf8_decode_char(&p) == 0) break;
        count++;
    }
    return count;
}

// Decodes from the start on each call, so reading a whole string by index costs quadratic time.
std::uint32_t rt_string::utf8_char_at(const rt_string& s, int index) {
    const char* p = s.c_str();
    for (int i = 0;; i++) {
        std::uint32_t c = utf8_decode_char(&p);
        if (c == 0) return 0;
        if (i == index) return c;
    }
}

// Walks the characters once and notes the byte offsets of start and end. For "héllo" with 1 and 3,
// the range runs from byte 1 to byte 4, because é takes two bytes, and gives "él".
rt_string rt_string::utf8_substring(const rt_string& s, int start, int end) {
    rt_string result;
    if (end <= start) return result;
    const char* p = s.c_str();
    const char* from = nullptr;
    for (int i = 0;; i++) {
        if (i == start) from = p;
        if (i == end) break;
        const char* before = p;
        if (utf8_decode_char(&p) == 0) {
            // Steps back to the terminator, so that an end past the text cuts the result at the
            // last character.
            p = before;
            break;
        }
    }
    if (!from) from = s.c_str(); // start past the end: from the string's start
    if (p > from) result.append(from, static_cast<int>(p - from));
    return result;
}

void rt_string::encode_utf8_from_wchar(const std::uint16_t* text) {
    resize(0);
    if (!text) return;
    for (; *text; text++) append_wide_char(*text);
}

void rt_string::append_wide_char(std::uint32_t code_point) {
    char bytes[8];
    int n = 0;
    utf8_encode_char(bytes, &n, code_point);
    append(bytes, n);
}

namespace {

// Decodes and encodes each character anew, so the result may differ in byte length from the
// source. The mapping is a template argument, which lets both directions share one loop.
template <int (*Map)(int)>
rt_string map_case(const rt_string& s) {
    rt_string result;
    const char* p = s.c_str();
    for (;;) {
        std::uint32_t c = utf8_decode_char(&p);
        if (c == 0) break;
        // The C library maps only values of an unsigned char; others pass through.
        if (c < 256) c = static_cast<std::uint32_t>(Map(static_cast<int>(c)));
        result.append_wide_char(c);
    }
    return result;
}

int lower(int c) { return std::tolower(c); }
int upper(int c) { return std::toupper(c); }

} // namespace

rt_string rt_string::utf8_to_lower(const rt_string& s) { return map_case<lower>(s); }

rt_string rt_string::utf8_to_upper(const rt_string& s) { return map_case<upper>(s); }

} // namespace swfplayer
