/*
 * Implements the script string methods as native functions that read the text from fn.this_value
 * and write a new value to fn.result. The subject is not modified. Searching and splitting work on
 * byte pointers, while results and most indexes are in characters, so helpers convert between the
 * two. Methods that can build long texts ask script_string_fits, and some early returns leave
 * fn.result unwritten, so the caller's initial value stands there.
 */
#include "swfplayer/as_string.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/player.h"
#include "swfplayer/script_limits.h"
#include "swfplayer/utf8.h"

#include <cmath>
#include <cstring>

namespace swfplayer {

namespace {

// The subject: the this value's text when it is a string, else the shared empty string.
const rt_string& subject(const fn_call& fn) {
    // Static because a reference to it is returned and has to outlive the call.
    static const rt_string s_empty;
    return fn.this_value ? fn.this_value->to_tu_string() : s_empty;
}

int char_count(const rt_string& s) { return rt_string::utf8_char_count(s.c_str(), s.length()); }

int int_arg(const fn_call& fn, int n) { return to_int32(fn.arg(n).to_number()); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The environment's player comes first, then that of the this object; null when neither gives one.
player* player_of(const fn_call& fn) {
    if (fn.env && fn.env->get_player()) return fn.env->get_player();
    return fn.this_ptr ? fn.this_ptr->get_player() : nullptr;
}

// Passes the text as a C string, so it ends at its first zero byte.
void set_text(const fn_call& fn, const rt_string& text) { fn.result->set_string(text.c_str()); }

// Byte offset of the first occurrence of the search text at or after from, or -1.
int find_from(const rt_string& text, const char* search, int from) {
    // The offset is added to the pointer unchecked, so from must lie within 0 and the text's
    // length. At the length itself the search sees just the terminator.
    const char* found = std::strstr(text.c_str() + from, search);
    return found ? static_cast<int>(found - text.c_str()) : -1;
}

// The search start: argument 1 with two or more arguments, clamped into the text's bytes.
int search_start(const fn_call& fn, const rt_string& text) {
    return fn.nargs >= 2 ? clamp(int_arg(fn, 1), 0, text.length()) : 0;
}

} // namespace

void as_global_string(const fn_call& fn) {
    if (fn.nargs != 1) {
        fn.result->set_string("");
        return;
    }
    rt_string scratch;
    set_text(fn, fn.arg(0).convert_to_string(scratch));
}

void as_string_to_string(const fn_call& fn) { set_text(fn, subject(fn)); }

void as_string_length(const fn_call& fn) { fn.result->set_int(subject(fn).length()); }

void as_string_char_code_at(const fn_call& fn) {
    const rt_string& s = subject(fn);
    const int index = int_arg(fn, 0);
    // The index is checked against characters, not bytes: "é" takes two bytes but has index 0
    // alone, so index 1 gives NaN.
    if (index < 0 || index >= char_count(s))
        fn.result->set_double(NAN);
    else
        fn.result->set_double(rt_string::utf8_char_at(s, index));
}

void as_string_char_at(const fn_call& fn) {
    const rt_string& s = subject(fn);
    const int index = int_arg(fn, 0);
    // Unlike charCodeAt, an index out of range writes no result.
    if (index < 0 || index >= char_count(s)) return;
    rt_string c;
    c.append_wide_char(rt_string::utf8_char_at(s, index));
    set_text(fn, c);
}

void as_string_concat(const fn_call& fn) {
    rt_string text(subject(fn));
    // The total is summed before anything is appended, so an oversized join is refused without
    // building it. The 64-bit sum cannot wrap as an int would with many long arguments.
    long long bytes = text.length();
    rt_string scratch;
    for (int i = 0; i < fn.nargs; i++) bytes += fn.arg(i).convert_to_string(scratch).length();
    if (!script_string_fits(player_of(fn), bytes)) return;
    for (int i = 0; i < fn.nargs; i++) text += fn.arg(i).convert_to_string(scratch);
    set_text(fn, text);
}

void as_string_index_of(const fn_call& fn) {
    // Set first, so that a missing argument or a failed search reports -1.
    fn.result->set_int(-1);
    if (fn.nargs < 1) return;
    const rt_string& s = subject(fn);
    rt_string scratch;
    const rt_string& search = fn.arg(0).convert_to_string(scratch);
    int at = find_from(s, search.c_str(), search_start(fn, s));
    // Turns the byte offset into a character index by counting the characters before it. Searching
    // "éa" for "a" matches at byte 2, and those two bytes hold one character, so the result is 1.
    if (at >= 0) fn.result->set_int(rt_string::utf8_char_count(s.c_str(), at));
}

void as_string_last_index_of(const fn_call& fn) {
    fn.result->set_int(-1);
    if (fn.nargs < 1) return;
    const rt_string& s = subject(fn);
    rt_string scratch;
    const rt_string& search = fn.arg(0).convert_to_string(scratch);
    // Empty search text is answered here, because it would match at every offset in the loop
    // below.
    if (search.empty()) {
        fn.result->set_int(char_count(s));
        return;
    }
    // Walks forward and remembers the latest match. Moving on by one byte rather than by the
    // match's length lets overlapping matches count: "aa" in "aaa" is found at 0, then at 1, and
    // the result is 1.
    int last = -1;
    for (int at = find_from(s, search.c_str(), search_start(fn, s)); at >= 0 && at < s.length();
         at = find_from(s, search.c_str(), at + 1))
        last = at;
    if (last >= 0) fn.result->set_int(rt_string::utf8_char_count(s.c_str(), last));
}

// Negative positions count from the end. For "hello", slice(-3, -1) turns into start 2 and end 4
// and gives "ll".
void as_string_slice(const fn_call& fn) {
    const rt_string& s = subject(fn);
    const int count = char_count(s);
    long long start = 0;
    long long end = count;
    if (fn.nargs >= 1) {
        start = int_arg(fn, 0);
        if (start < 0) start += count;
    }
    if (fn.nargs >= 2) {
        end = int_arg(fn, 1);
        if (end < 0) end += count;
    }
    start = start < 0 ? 0 : (start > count ? count : start);
    if (end > count) end = count;
    // An end before the start gives empty text; the two are not swapped as substring does. On five
    // characters, slice(3, 1) ends up as 3 to 3.
    if (end < start) end = start;
    set_text(fn, rt_string::utf8_substring(s, static_cast<int>(start), static_cast<int>(end)));
}

void as_string_substring(const fn_call& fn) {
    const rt_string& s = subject(fn);
    const int count = char_count(s);
    int start = fn.nargs >= 1 ? clamp(int_arg(fn, 0), 0, count) : 0;
    int end = fn.nargs >= 2 ? clamp(int_arg(fn, 1), 0, count) : count;
    // Reversed bounds are swapped, so substring(4, 1) gives the same text as substring(1, 4).
    if (end < start) {
        int t = start;
        start = end;
        end = t;
    }
    set_text(fn, rt_string::utf8_substring(s, start, end));
}

void as_string_substr(const fn_call& fn) {
    if (fn.nargs < 1) return;
    const rt_string& s = subject(fn);
    const int count = char_count(s);
    const int start = clamp(int_arg(fn, 0), 0, count);
    const int length = fn.nargs >= 2 ? clamp(int_arg(fn, 1), 0, count) : count;
    // The end stops at the last character: substr(3, 10) on five characters has its length clamped
    // to 5, and the end of 8 is cut back to 5.
    const int end = start + length < count ? start + length : count;
    if (start >= end) return;
    set_text(fn, rt_string::utf8_substring(s, start, end));
}

void as_string_split(const fn_call& fn) {
    // The result takes its reference at once, so every later exit still returns the pieces
    // gathered so far.
    smart_ptr<as_array> pieces(new as_array(player_of(fn)));
    fn.result->set_as_object(pieces.get_ptr());
    const rt_string& s = subject(fn);
    rt_string delimiter;
    if (fn.nargs >= 1) {
        rt_string scratch;
        // Copied, because scratch is gone at the end of this block.
        delimiter = fn.arg(0).convert_to_string(scratch);
    }
    const int limit = fn.nargs >= 2 ? int_arg(fn, 1) : char_count(s);
    const char* cursor = s.c_str();
    const char* end = cursor + s.length();

    if (delimiter.empty()) {
        for (int i = 0; i < limit; i++) {
            const char* from = cursor;
            utf8_decode_char(&cursor);
            // The decoder does not move at a zero byte, which is how the end of the text is
            // noticed here.
            if (cursor == from) break;
            if (!pieces->push(as_value(rt_string(from, static_cast<int>(cursor - from))))) break;
        }
        return;
    }
    const int dlen = delimiter.length();
    const char* piece = cursor;
    for (int i = 0; i < limit; i++) {
        bool matched = false;
        while (cursor < end) {
            // The remaining length is tested first, so memcmp does not read past the end. The
            // cursor advances by whole characters between tests, so a match starts where a decoded
            // character starts.
            if (end - cursor >= dlen && std::memcmp(cursor, delimiter.c_str(), dlen) == 0) {
                matched = true;
                break;
            }
            const char* before = cursor;
            utf8_decode_char(&cursor);
            // A zero byte inside the text still moves on.
            if (cursor == before) cursor++;
        }
        // With a match the cursor stands on the delimiter, otherwise at the end of the text.
        // Splitting "a,b" at "," pushes "a", skips the comma, then pushes "b".
        if (!pieces->push(as_value(rt_string(piece, static_cast<int>(cursor - piece))))) break;
        if (matched) {
            cursor += dlen;
            piece = cursor;
        }
        if (cursor >= end) break;
    }
}

void as_string_to_lower_case(const fn_call& fn) { set_text(fn, rt_string::utf8_to_lower(subject(fn))); }

void as_string_to_upper_case(const fn_call& fn) { set_text(fn, rt_string::utf8_to_upper(subject(fn))); }

void as_string_from_char_code(const fn_call& fn) {
    rt_string text;
    for (int i = 0; i < fn.nargs; i++) {
        double d = fn.arg(i).to_number();
        std::uint32_t code = 0;
        // The range is tested before the cast, since converting an out-of-range double to an
        // unsigned integer is undefined. NaN fails both tests and, like a negative number, leaves
        // the code at 0; 65.9 is cut to 65.
        if (d >= 4294967295.0)
            code = 0xFFFFFFFFu;
        else if (d > 0)
            code = static_cast<std::uint32_t>(d);
        // A zero would end the text: it adds nothing.
        if (code != 0) text.append_wide_char(code);
        // Tested after each character, so an oversized text stops early and gives no result.
        if (!script_string_fits(player_of(fn), text.length())) return;
    }
    set_text(fn, text);
}

} // namespace swfplayer
