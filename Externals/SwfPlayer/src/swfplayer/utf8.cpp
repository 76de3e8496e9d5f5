/*
 * Converts between code points and UTF-8 in the older, longer form that goes up to six bytes and
 * 31 bits. Both functions move a position owned by the caller, so repeated calls walk through a
 * string or build one up.
 */
#include "swfplayer/utf8.h"

namespace swfplayer {

std::uint32_t utf8_decode_char(const char** cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned lead = *p;
    if (lead == 0) return 0;
    if (lead < 0x80) {
        *cursor += 1;
        return lead;
    }

    int extra;
    std::uint32_t value;
    // The smallest value that needs this many bytes; anything below it is an overlong form. C0 80,
    // for example, decodes to 0, which is under 0x80.
    std::uint32_t lower_bound;
    if (lead >= 0xC0 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
        lower_bound = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        lower_bound = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        extra = 3;
        value = lead & 0x07;
        lower_bound = 0x10000;
    } else if (lead >= 0xF8 && lead <= 0xFB) {
        extra = 4;
        value = lead & 0x03;
        lower_bound = 0x200000;
    } else if (lead >= 0xFC && lead <= 0xFD) {
        extra = 5;
        value = lead & 0x01;
        lower_bound = 0x4000000;
    } else {
        *cursor += 1;
        return 0xFFFD;
    }
    p++;

    for (int i = 0; i < extra; i++) {
        unsigned c = *p;
        if (c == 0) {
            *cursor = reinterpret_cast<const char*>(p);
            return 0;
        }
        // The cursor stays on the byte that broke the sequence, so the next call reads it as a
        // lead byte and no valid character is lost.
        if (c < 0x80 || c > 0xBF) {
            *cursor = reinterpret_cast<const char*>(p);
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82 and ends as
        // 0x20AC.
        value = (value << 6) | (c & 0x3F);
        p++;
    }
    *cursor = reinterpret_cast<const char*>(p);

    if (value < lower_bound) return 0xFFFD;
    // Only the three-byte form can reach these values: two bytes end at 0x7FF, and longer forms
    // start at 0x10000.
    if (extra == 2 && ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)) return 0xFFFD;
    return value;
}

void utf8_encode_char(char* buffer, int* index, std::uint32_t c) {
    // Works on a local index that is stored back once at the end. No terminating zero is written.
    int i = *index;
    auto put = [&](unsigned v) { buffer[i++] = static_cast<char>(v); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0x1FFFFF) {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0x3FFFFFF) {
        put(0xF8 | (c >> 24));
        put(0x80 | ((c >> 18) & 0x3F));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0x7FFFFFFF) {
        put(0xFC | (c >> 30));
        put(0x80 | ((c >> 24) & 0x3F));
        put(0x80 | ((c >> 18) & 0x3F));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    *index = i;
}

} // namespace swfplayer
