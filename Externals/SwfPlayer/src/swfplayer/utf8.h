// UTF-8 decoding and encoding shared by the text code.
#pragma once

#include <cstdint>

namespace swfplayer {

// Reads one code point and advances the cursor past what it used: 0 at a zero byte (cursor left
// on it), U+FFFD for malformed, overlong and surrogate sequences.
std::uint32_t utf8_decode_char(const char** cursor);

// Writes 1 to 6 bytes at buffer[*index] and advances *index; a value with the top bit set writes
// nothing. The buffer needs room for six bytes.
void utf8_encode_char(char* buffer, int* index, std::uint32_t code_point);

namespace utf8 {
inline std::uint32_t decode_next_char(const char** cursor) { return utf8_decode_char(cursor); }
inline void encode_char(char* buffer, int* index, std::uint32_t code_point) {
    utf8_encode_char(buffer, index, code_point);
}
} // namespace utf8

} // namespace swfplayer
