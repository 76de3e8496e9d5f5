// Colours: 8-bit channels (SColor) and float channels (SColorf).
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

// Bytes r, g, b, a in memory order (red first).
class SColor {
public:
    u8 r = 0, g = 0, b = 0, a = 0;

    constexpr SColor() = default;
    // Each channel keeps its low 8 bits.
    constexpr SColor(u32 red, u32 green, u32 blue, u32 alpha)
        : r(static_cast<u8>(red)), g(static_cast<u8>(green)), b(static_cast<u8>(blue)), a(static_cast<u8>(alpha)) {}

    u32 getRed() const { return r; }
    u32 getGreen() const { return g; }
    u32 getBlue() const { return b; }
    u32 getAlpha() const { return a; }
    void setRed(u32 v) { r = static_cast<u8>(v); }
    void setGreen(u32 v) { g = static_cast<u8>(v); }
    void setBlue(u32 v) { b = static_cast<u8>(v); }
    void setAlpha(u32 v) { a = static_cast<u8>(v); }
    void set(u32 red, u32 green, u32 blue, u32 alpha) { *this = SColor(red, green, blue, alpha); }

    // The four bytes as one word, red in the low byte.
    u32 toRGBA() const { return static_cast<u32>(r) | static_cast<u32>(g) << 8 | static_cast<u32>(b) << 16 | static_cast<u32>(a) << 24; }
    static SColor fromRGBA(u32 v) { return SColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24); }

    bool operator==(const SColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const SColor& o) const { return !(*this == o); }
};

// The float nearest 1/255, used wherever a byte channel becomes a float.
constexpr f32 kInv255 = 0.003921569f;

class SColorf {
public:
    f32 r = 0.f, g = 0.f, b = 0.f, a = 1.f;

    constexpr SColorf() = default;
    constexpr SColorf(f32 red, f32 green, f32 blue, f32 alpha = 1.f) : r(red), g(green), b(blue), a(alpha) {}
    explicit constexpr SColorf(const SColor& c)
        : r(c.r * kInv255), g(c.g * kInv255), b(c.b * kInv255), a(c.a * kInv255) {}

    f32 getRed() const { return r; }
    f32 getGreen() const { return g; }
    f32 getBlue() const { return b; }
    f32 getAlpha() const { return a; }
    void set(f32 red, f32 green, f32 blue, f32 alpha) { r = red; g = green; b = blue; a = alpha; }

    bool operator==(const SColorf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const SColorf& o) const { return !(*this == o); }
};

} // namespace zorvik::video
