// Row and pixel walking shared by the converting paths: flips, pitches and in-place work.
#pragma once

#include "zorvikTypes.h"

#include <bit>
#include <cstring>

namespace zorvik::video::detail {

static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian values");

template <u32 Bytes>
inline u32 readWord(const u8* p) {
    if constexpr (Bytes == 1) {
        return p[0];
    } else if constexpr (Bytes == 2) {
        u16 v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (Bytes == 3) {
        return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16;
    } else {
        u32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <u32 Bytes>
inline void writeWord(u8* p, u32 v) {
    if constexpr (Bytes == 1) {
        p[0] = static_cast<u8>(v);
    } else if constexpr (Bytes == 2) {
        const u16 w = static_cast<u16>(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bytes == 3) {
        p[0] = static_cast<u8>(v);
        p[1] = static_cast<u8>(v >> 8);
        p[2] = static_cast<u8>(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// Largest pixel any converting path reads (RGBA32F).
constexpr u32 kMaxPixelBytes = 16;

// Calls fn(source pixel, destination pixel) for every pixel; fn reads its whole source pixel
// before it writes. Source rows go top to bottom; with flip the destination starts at its last
// row. In place (src == dst, equal pitches and pixel sizes) a flip converts rows in pairs from
// the outside in, reading both pixels of a column before writing either.
template <class Fn>
inline void walkPixels(const u8* src, u32 srcPitch, u32 srcBytes, u8* dst, u32 dstPitch, u32 dstBytes, u32 width,
                       u32 height, bool flip, Fn&& fn) {
    if (!width || !height) return;
    if (flip && src == dst) {
        u32 top = 0, bottom = height - 1;
        u8 held[kMaxPixelBytes];
        u8 moved[kMaxPixelBytes];
        for (; top < bottom; ++top, --bottom) {
            u8* t = dst + static_cast<size_t>(top) * dstPitch;
            u8* b = dst + static_cast<size_t>(bottom) * dstPitch;
            for (u32 x = 0; x < width; ++x, t += dstBytes, b += dstBytes) {
                std::memcpy(held, b, srcBytes);
                std::memcpy(moved, t, srcBytes);
                fn(held, t);
                fn(moved, b);
            }
        }
        if (top == bottom) {
            u8* m = dst + static_cast<size_t>(top) * dstPitch;
            for (u32 x = 0; x < width; ++x, m += dstBytes) fn(m, m);
        }
        return;
    }
    for (u32 y = 0; y < height; ++y) {
        const u8* s = src + static_cast<size_t>(y) * srcPitch;
        u8* d = dst + static_cast<size_t>(flip ? height - 1 - y : y) * dstPitch;
        for (u32 x = 0; x < width; ++x, s += srcBytes, d += dstBytes) fn(s, d);
    }
}

} // namespace zorvik::video::detail
