/*
 * Decodes the SWF records for rectangles, colours, matrices and colour transforms, and does the
 * arithmetic on them. The bit-packed readers align the stream, read a field width, then read
 * fields of that width, so the order of the reads is part of the format. Matrices and colour
 * transforms are composed so that the argument acts first and the object itself second. Colour
 * results are limited to 0..255 before they are narrowed to bytes.
 */
#include "swfplayer/swf_types.h"

#include "swfplayer/stream.h"

#include <algorithm>
#include <cmath>

namespace swfplayer {

// The is_identity functions compare against these objects, so nothing may write to them. Their
// contents come from the default constructors.
matrix matrix::identity;
cxform cxform::identity;

// A 5-bit width comes first, then four signed fields with both x limits before the y limits. The
// values are kept in the file's units, without scaling.
void rect::read(stream* in) {
    in->byte_align();
    int bits = static_cast<int>(in->read_bits(5));
    m_x_min = static_cast<float>(in->read_signed_bits(bits));
    m_x_max = static_cast<float>(in->read_signed_bits(bits));
    m_y_min = static_cast<float>(in->read_signed_bits(bits));
    m_y_max = static_cast<float>(in->read_signed_bits(bits));
}

void rgba::read_rgb(stream* in) {
    m_r = in->read_u8();
    m_g = in->read_u8();
    m_b = in->read_u8();
    m_a = 255;
}

void rgba::read_rgba(stream* in) {
    read_rgb(in);
    m_a = in->read_u8();
}

// Types up to and including 22 store three bytes and get alpha 255; higher types store a fourth
// byte for alpha.
void rgba::read(stream* in, int tag_type) {
    if (tag_type <= 22)
        read_rgb(in);
    else
        read_rgba(in);
}

void rgba::interpolate(const rgba& a, const rgba& b, float t) {
    auto lerp = [t](std::uint8_t x, std::uint8_t y) {
        // Adding 0.5 makes the cast round to nearest: from 10 to 20 at t = 0.25, 12.5 becomes 13.
        // The limits matter when t is outside 0..1, since casting an out-of-range value to a byte
        // is undefined.
        double v = std::fmax(0.0, std::fmin(255.0, static_cast<double>(x + (y - x) * t + 0.5f)));
        return static_cast<std::uint8_t>(v);
    };
    m_r = lerp(a.m_r, b.m_r);
    m_g = lerp(a.m_g, b.m_g);
    m_b = lerp(a.m_b, b.m_b);
    m_a = lerp(a.m_a, b.m_a);
}

void matrix::set_identity() {
    m_[0][0] = 1;
    m_[0][1] = 0;
    m_[0][2] = 0;
    m_[1][0] = 0;
    m_[1][1] = 1;
    m_[1][2] = 0;
}

bool matrix::is_identity() const { return *this == identity; }

// Exact comparison without tolerance, so a matrix that is off by a rounding error is not the
// identity.
bool matrix::operator==(const matrix& o) const {
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++)
            if (m_[r][c] != o.m_[r][c]) return false;
    return true;
}

void matrix::read(stream* in) {
    in->byte_align();
    // The scale and rotation groups are optional and the translation may have width 0, so whatever
    // is absent must already hold its identity value.
    set_identity();
    if (in->read_bit()) {
        int bits = static_cast<int>(in->read_bits(5));
        set(0, 0, static_cast<float>(in->read_signed_bits(bits)) / 65536.0f);
        set(1, 1, static_cast<float>(in->read_signed_bits(bits)) / 65536.0f);
    }
    // This group stores cell (1, 0) before (0, 1). Like the scales it is 16.16 fixed point, so raw
    // 32768 gives 0.5.
    if (in->read_bit()) {
        int bits = static_cast<int>(in->read_bits(5));
        set(1, 0, static_cast<float>(in->read_signed_bits(bits)) / 65536.0f);
        set(0, 1, static_cast<float>(in->read_signed_bits(bits)) / 65536.0f);
    }
    // The translation has no presence bit; its width is always read, and 0 means no offset.
    int bits = static_cast<int>(in->read_bits(5));
    if (bits > 0) {
        set(0, 2, static_cast<float>(in->read_signed_bits(bits)));
        set(1, 2, static_cast<float>(in->read_signed_bits(bits)));
    }
}

// Blends each cell separately, not angle and scale: halfway between 1 and -1 a cell is 0.
void matrix::interpolate(const matrix& a, const matrix& b, float t) {
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++) set(r, c, a.m_[r][c] + (b.m_[r][c] - a.m_[r][c]) * t);
}

void matrix::invert(const matrix& m) {
    float det = m.m_[0][0] * m.m_[1][1] - m.m_[0][1] * m.m_[1][0];
    // A flattened matrix has no inverse, so only its translation is undone. The offsets are copied
    // before set_identity in case m is this object.
    if (det == 0.0f) {
        float tx = m.m_[0][2], ty = m.m_[1][2];
        set_identity();
        set(0, 2, -tx);
        set(1, 2, -ty);
        return;
    }
    float inv = 1.0f / det;
    // Copied first so that a matrix can invert itself. The new translation is computed last
    // because it uses the inverted cells: scale 2 with offset 10 becomes scale 0.5 with offset -5.
    float a = m.m_[0][0], b = m.m_[0][1], tx = m.m_[0][2];
    float c = m.m_[1][0], d = m.m_[1][1], ty = m.m_[1][2];
    set(0, 0, d * inv);
    set(1, 1, a * inv);
    set(0, 1, -b * inv);
    set(1, 0, -c * inv);
    set(0, 2, -(m_[0][0] * tx + m_[0][1] * ty));
    set(1, 2, -(m_[1][0] * tx + m_[1][1] * ty));
}

// Makes this = this * m, so a point goes through m first. With scale 2 here and an offset of 5 in
// m, the new offset is 2 * 5 = 10. The sums go into a temporary because later cells still need the
// old values.
void matrix::concatenate(const matrix& m) {
    matrix t;
    t.set(0, 0, m_[0][0] * m.m_[0][0] + m_[0][1] * m.m_[1][0]);
    t.set(1, 0, m_[1][0] * m.m_[0][0] + m_[1][1] * m.m_[1][0]);
    t.set(0, 1, m_[0][0] * m.m_[0][1] + m_[0][1] * m.m_[1][1]);
    t.set(1, 1, m_[1][0] * m.m_[0][1] + m_[1][1] * m.m_[1][1]);
    t.set(0, 2, m_[0][0] * m.m_[0][2] + m_[0][1] * m.m_[1][2] + m_[0][2]);
    t.set(1, 2, m_[1][0] * m.m_[0][2] + m_[1][1] * m.m_[1][2] + m_[1][2]);
    *this = t;
}

void matrix::transform(float* x, float* y) const {
    // Both inputs are saved because the y result needs the x from before it was overwritten.
    float px = *x, py = *y;
    *x = m_[0][0] * px + m_[0][1] * py + m_[0][2];
    *y = m_[1][0] * px + m_[1][1] * py + m_[1][2];
}

// Gives the upright box around the four transformed corners. All four are needed since a rotation
// can make any of them the extreme: a quarter turn (x = -y, y = x) takes 0..2 by 0..1 to -1..0 by
// 0..2.
void matrix::transform(rect* r) const {
    float xs[4] = {r->m_x_min, r->m_x_max, r->m_x_min, r->m_x_max};
    float ys[4] = {r->m_y_min, r->m_y_min, r->m_y_max, r->m_y_max};
    for (int i = 0; i < 4; i++) transform(&xs[i], &ys[i]);
    double x_min = xs[0], x_max = xs[0], y_min = ys[0], y_max = ys[0];
    for (int i = 1; i < 4; i++) {
        x_min = std::fmin(x_min, static_cast<double>(xs[i]));
        x_max = std::fmax(x_max, static_cast<double>(xs[i]));
        y_min = std::fmin(y_min, static_cast<double>(ys[i]));
        y_max = std::fmax(y_max, static_cast<double>(ys[i]));
    }
    r->m_x_min = static_cast<float>(x_min);
    r->m_x_max = static_cast<float>(x_max);
    r->m_y_min = static_cast<float>(y_min);
    r->m_y_max = static_cast<float>(y_max);
}

float matrix::get_rotation() const {
    double m00 = m_[0][0];
    // A negative determinant means the matrix mirrors. Flipping m00 treats this as a mirrored x
    // axis, so a plain x scale of -1 gives angle 0 instead of pi.
    if (get_determinant() < 0) m00 = -m00;
    return static_cast<float>(std::atan2(static_cast<double>(m_[1][0]), m00));
}

// The length of the first column, so it is never negative and does not show mirroring.
float matrix::get_x_scale() const { return std::sqrt(m_[0][0] * m_[0][0] + m_[1][0] * m_[1][0]); }

float matrix::get_y_scale() const { return std::sqrt(m_[1][1] * m_[1][1] + m_[0][1] * m_[0][1]); }

// Replaces the four scale and rotation cells and keeps the translation. Each column carries one
// scale, which is what get_x_scale and get_y_scale measure.
void matrix::set_scale_rotation(float x_scale, float y_scale, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    set(0, 0, c * x_scale);
    set(0, 1, -s * y_scale);
    set(1, 0, s * x_scale);
    set(1, 1, c * y_scale);
}

// Rows are red, green, blue and alpha; column 0 multiplies and column 1 adds.
void cxform::set_identity() {
    for (int i = 0; i < 4; i++) {
        m_[i][0] = 1;
        m_[i][1] = 0;
    }
}

bool cxform::is_identity() const { return *this == identity; }

bool cxform::operator==(const cxform& o) const {
    for (int i = 0; i < 4; i++)
        if (m_[i][0] != o.m_[i][0] || m_[i][1] != o.m_[i][1]) return false;
    return true;
}

void cxform::read_rgba(stream* in) {
    in->byte_align();
    // The add flag comes before the multiply flag, yet the multiply fields come first in the data,
    // so the loops below must keep their order.
    bool has_add = in->read_bit();
    bool has_mult = in->read_bit();
    int bits = static_cast<int>(in->read_bits(4));
    for (int i = 0; i < 4; i++)
        set(i, 0, has_mult ? static_cast<float>(in->read_signed_bits(bits)) / 256.0f : 1.0f);
    for (int i = 0; i < 4; i++) set(i, 1, has_add ? static_cast<float>(in->read_signed_bits(bits)) : 0.0f);
}

void cxform::read_rgb(stream* in) {
    in->byte_align();
    bool has_add = in->read_bit();
    bool has_mult = in->read_bit();
    int bits = static_cast<int>(in->read_bits(4));
    // Only red, green and blue are stored here; the alpha multiplier is set to 1.
    for (int i = 0; i < 3; i++)
        set(i, 0, has_mult ? static_cast<float>(in->read_signed_bits(bits)) / 255.0f : 1.0f);
    set(3, 0, 1.0f);
    if (has_add) {
        for (int i = 0; i < 3; i++) set(i, 1, static_cast<float>(in->read_signed_bits(bits)));
        set(3, 1, 1.0f);
    } else {
        for (int i = 0; i < 4; i++) set(i, 1, 0.0f);
    }
}

void cxform::combine(const cxform& c) {
    // The add terms go first because they need the multipliers from before the next loop. With 0.5
    // and +10 here and 1 and +20 in c, the result is 0.5 and +20: 100 becomes 70, the same as
    // applying c and then this.
    for (int i = 0; i < 4; i++) set(i, 1, m_[i][1] + m_[i][0] * c.m_[i][1]);
    for (int i = 0; i < 4; i++) set(i, 0, m_[i][0] * c.m_[i][0]);
}

// Limits multipliers to 0..1 and add terms to -255..255. A NaN multiplier becomes 1, because fmin
// returns the operand that is a number.
void cxform::clamp() {
    for (int i = 0; i < 4; i++) {
        set(i, 0, static_cast<float>(std::fmax(0.0, std::fmin(1.0, static_cast<double>(m_[i][0])))));
        set(i, 1, static_cast<float>(std::fmax(-255.0, std::fmin(255.0, static_cast<double>(m_[i][1])))));
    }
}

rgba cxform::transform(const rgba& in) const {
    auto channel = [this](int i, std::uint8_t v) {
        // The cast drops the fraction, unlike rgba::interpolate: 255 * 0.5 = 127.5 gives 127.
        double r = std::fmax(0.0, std::fmin(255.0, static_cast<double>(v * m_[i][0] + m_[i][1])));
        return static_cast<std::uint8_t>(r);
    };
    return rgba(channel(0, in.m_r), channel(1, in.m_g), channel(2, in.m_b), channel(3, in.m_a));
}

} // namespace swfplayer
