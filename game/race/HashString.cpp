/*
 * Mixes the name byte by byte, each step shifting the hash so far, so order counts.
 */
#include "race/HashString.h"

uint32_t HashString(const char* name) {
    uint32_t h = 0;
    if (!name) return h;
    for (const char* p = name; *p; ++p) {
        const int32_t c = static_cast<int8_t>(static_cast<uint8_t>(*p));
        h ^= static_cast<uint32_t>(c) + 0x9E3779B9u + (h << 6) + (h >> 2);
    }
    return h;
}
