// Porting functions of the online libraries: text, memory and clock services of the platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KVBaseLib {

// Both null: 0; exactly one null: 1 and a level-5 log line; otherwise strcmp.
int32_t KV_API_STRCMP(const char* a, const char* b);
// Byte-wise comparison ignoring the case of letters; null sorts before any text.
int32_t KV_API_STRCASECMP(const char* a, const char* b);
// Length in bytes; 0 for null.
int32_t KV_API_STRLEN(const char* s);
// A new zero-filled copy (length + 1 bytes, released with delete[]); null for null.
char* KV_API_STRDUP(const char* s);
void* KV_API_MEMCPY(void* dst, const void* src, size_t length);
void* KV_API_MEMSET(void* dst, int value, size_t length);
// Leading blanks, optional sign, digits; 0 when there are none.
int32_t KV_API_ATOI(const char* s);
// The value in the base (2 to 36, upper-case digits, a leading "-" when negative) into buffer,
// which needs room for 34 bytes; returns buffer. A base outside 2..36 gives an empty text.
char* KV_API_ITOA(int32_t value, char* buffer, int32_t base);
// "0".."9", "A".."F" for a byte holding 0 to 15.
char KV_API_HEXCHAR(const unsigned char* nibble);
// Calendar time in whole seconds.
int64_t KV_API_TIME();
// Milliseconds of the time of day, the seconds taken modulo 65,536: 0 to 65,535,999, starting
// again every 65,536 s. Elapsed times are measured with platform::clock::MonotonicMs instead.
int64_t KV_API_GETTICKS();

}  // namespace KVBaseLib
