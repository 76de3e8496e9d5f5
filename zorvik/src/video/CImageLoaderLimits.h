// Limits and small helpers shared by the image loaders and writers.
#pragma once

#include "zorvikTypes.h"

#include <cstring>
#include <initializer_list>

namespace zorvik::video::imageio {

// Files claiming more than this per side or in total are refused before anything is allocated.
constexpr u32 MaxImageSide = 16384;
constexpr u64 MaxImagePixels = 1ull << 26;

inline bool dimensionsAcceptable(u64 width, u64 height) {
    return width && height && width <= MaxImageSide && height <= MaxImageSide && width * height <= MaxImagePixels;
}

inline u32 readLE16(const u8* p) { return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8; }
inline u32 readLE32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}
inline void writeLE16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

inline bool nameContains(const c8* name, const char* a, const char* b) {
    return name && (std::strstr(name, a) || std::strstr(name, b));
}

// The text from the last '.' equals one of the given extensions.
inline bool extensionIs(const c8* name, std::initializer_list<const char*> extensions) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot) return false;
    for (const char* e : extensions)
        if (std::strcmp(dot, e) == 0) return true;
    return false;
}

} // namespace zorvik::video::imageio
