// The player's geometry values: 2D affine matrix, colour transform, rectangle and rgba colour.
// Positions are in twips (20 to the pixel). Every float stored into a matrix or cxform passes a
// finite test: NaN and infinities are stored as 0.
#pragma once

#include <cstdint>

namespace swfplayer {

class stream;

inline float infinite_to_fzero(float v) {
    // Written out so it survives fast-math settings.
    std::uint32_t bits;
    __builtin_memcpy(&bits, &v, 4);
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : v;
}

struct rect {
    float m_x_min = 0, m_x_max = 0, m_y_min = 0, m_y_max = 0;

    rect() = default;
    rect(float x_min, float x_max, float y_min, float y_max)
        : m_x_min(x_min), m_x_max(x_max), m_y_min(y_min), m_y_max(y_max) {}

    // 5-bit field size n, then four signed n-bit fields.
    void read(stream* in);
    float width() const { return m_x_max - m_x_min; }
    float height() const { return m_y_max - m_y_min; }
    bool point_test(float x, float y) const { return x >= m_x_min && x <= m_x_max && y >= m_y_min && y <= m_y_max; }
};

struct rgba {
    std::uint8_t m_r = 255, m_g = 255, m_b = 255, m_a = 255;

    rgba() = default;
    rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) : m_r(r), m_g(g), m_b(b), m_a(a) {}

    // Three bytes, alpha 255.
    void read_rgb(stream* in);
    // Four bytes r, g, b, a.
    void read_rgba(stream* in);
    // Three bytes, and a fourth for alpha when the tag type is above 22 (DefineShape3 and later).
    void read(stream* in, int tag_type);

    void set(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        m_r = r;
        m_g = g;
        m_b = b;
        m_a = a;
    }
    // Each channel: integer part of a + (b - a) t + 0.5.
    void interpolate(const rgba& a, const rgba& b, float t);
    // r | g << 8 | b << 16 | a << 24.
    std::uint32_t to_u32() const {
        return static_cast<std::uint32_t>(m_r) | (static_cast<std::uint32_t>(m_g) << 8) |
               (static_cast<std::uint32_t>(m_b) << 16) | (static_cast<std::uint32_t>(m_a) << 24);
    }
    bool operator==(const rgba& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a; }
};

struct matrix {
    // Row-major: a point (x, y) maps to (m00 x + m01 y + m02, m10 x + m11 y + m12).
    float m_[2][3];

    static matrix identity;

    matrix() { set_identity(); }
    void set_identity();
    bool is_identity() const;

    // Sets a component through the finite test.
    void set(int row, int col, float v) { m_[row][col] = infinite_to_fzero(v); }

    void read(stream* in);

    // Component-wise a + (b - a) t.
    void interpolate(const matrix& a, const matrix& b, float t);
    // Sets this to the inverse of m; a singular m gives the identity with the negated translation.
    void invert(const matrix& m);
    void set_inverse(const matrix& m) { invert(m); }
    // this = this * m (m is applied first).
    void concatenate(const matrix& m);
    void transform(float* x, float* y) const;
    // Replaces the rectangle by the bounding box of its four transformed corners.
    void transform(rect* r) const;
    float get_determinant() const { return m_[0][0] * m_[1][1] - m_[0][1] * m_[1][0]; }
    // atan2(m10, m00), m00 negated when the determinant is negative.
    float get_rotation() const;
    float get_x_scale() const;
    float get_y_scale() const;
    // The translation is kept.
    void set_scale_rotation(float x_scale, float y_scale, float angle);

    bool operator==(const matrix& o) const;
};

struct cxform {
    // [channel r, g, b, a][0 multiplier, 1 addend in colour units 0..255].
    float m_[4][2];

    static cxform identity;

    cxform() { set_identity(); }
    void set_identity();
    bool is_identity() const;
    void set(int channel, int term, float v) { m_[channel][term] = infinite_to_fzero(v); }

    // The record with an alpha channel: multipliers / 256.
    void read_rgba(stream* in);
    // The record without alpha: multipliers / 255, alpha multiplier 1; with addends the alpha addend is 1.
    void read_rgb(stream* in);

    // Applies c first, then this transform as it was.
    void combine(const cxform& c);
    void concatenate(const cxform& c) { combine(c); }
    // Multipliers limited to 0..1, addends to -255..255.
    void clamp();
    rgba transform(const rgba& in) const;

    bool operator==(const cxform& o) const;
};

} // namespace swfplayer
