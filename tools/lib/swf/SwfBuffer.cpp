/*
 * Packs numbers, strings and bit fields into one growing byte vector, and builds the small SWF
 * records (rectangle, matrix, colour transform, colours) from them. Bits collect in m_bitByte
 * until eight are there, and byte-level writes first pad a partial byte through align(), so both
 * kinds can be mixed. Until then the pending bits are missing from bytes() and size(). The
 * bit-packed records measure their values with signedBits, write that width, then the values in
 * it, and align before and after.
 */
#include "swf/SwfBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qxtools::swf {

void SwfBuffer::u8(unsigned v) {
    align();
    m_bytes.push_back(static_cast<std::uint8_t>(v));
}

void SwfBuffer::u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
}

void SwfBuffer::u32(std::uint32_t v) {
    for (int i = 0; i < 4; i++) u8((v >> (8 * i)) & 0xFF);
}

// The bit pattern is copied, not converted; memcpy does it without breaking the aliasing rules.
void SwfBuffer::f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void SwfBuffer::f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; i++) u8(static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
}

// 16.16 fixed point: -0.5 becomes -32768, written as 00 80 FF FF.
void SwfBuffer::fixed16(double v) { u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0)))); }

void SwfBuffer::half(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    unsigned sign = (bits >> 16) & 0x8000;
    // Rebases the exponent from a bias of 127 to one of 15: 1.0 gives 15 and is written as 0x3C00.
    int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    unsigned mantissa = (bits >> 13) & 0x3FF;
    // Zero and magnitudes below 2^-14, the smallest normal half, become a zero that keeps its
    // sign.
    if ((bits & 0x7FFFFFFF) == 0 || exponent <= 0) {
        u16(sign);
        return;
    }
    if (exponent >= 31) exponent = 31;
    u16(sign | (static_cast<unsigned>(exponent) << 10) | mantissa);
}

// Seven bits per byte, lowest group first, with 0x80 on each byte that has a successor: 300 is
// written as AC 02. The do loop makes 0 take one byte.
void SwfBuffer::u30(std::uint32_t v) {
    do {
        unsigned byte = v & 0x7F;
        v >>= 7;
        if (v) byte |= 0x80;
        u8(byte);
    } while (v);
}

void SwfBuffer::zstring(const std::string& s) {
    raw(s.data(), s.size());
    u8(0);
}

void SwfBuffer::raw(const void* data, std::size_t n) {
    align();
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

// Takes the low `bits` bits of value and drops those above them. ub(5, 3) followed by align()
// gives the byte 0xA0.
void SwfBuffer::ub(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
        m_bitByte = static_cast<std::uint8_t>((m_bitByte << 1) | ((value >> i) & 1));
        if (++m_bitCount == 8) {
            m_bytes.push_back(m_bitByte);
            m_bitByte = 0;
            m_bitCount = 0;
        }
    }
}

// Two's complement cut to `bits` bits, so the width must come from signedBits or be larger.
void SwfBuffer::sb(std::int32_t value, int bits) { ub(static_cast<std::uint32_t>(value), bits); }

void SwfBuffer::align() {
    if (m_bitCount > 0) {
        m_bytes.push_back(static_cast<std::uint8_t>(m_bitByte << (8 - m_bitCount)));
        m_bitByte = 0;
        m_bitCount = 0;
    }
}

// The width n holds -2^(n-1) to 2^(n-1) - 1: 0 and -1 need 1 bit, 1 needs 2 and 800 needs 11.
int SwfBuffer::signedBits(std::initializer_list<std::int32_t> values) {
    int bits = 1;
    for (std::int32_t v : values) {
        std::int64_t x = v;
        int need = 1;
        while (x < -(std::int64_t(1) << (need - 1)) || x >= (std::int64_t(1) << (need - 1))) need++;
        bits = std::max(bits, need);
    }
    return bits;
}

// Gives 0 for 0 and 8 for 255.
int SwfBuffer::unsignedBits(std::uint32_t value) {
    int bits = 0;
    while (bits < 32 && (value >> bits) != 0) bits++;
    return bits;
}

void SwfBuffer::rect(int xMin, int xMax, int yMin, int yMax) {
    align();
    // One width serves all four values: a rectangle of 0, 800, 0, 800 takes 5 + 4 * 11 = 49 bits,
    // padded to 7 bytes.
    int n = signedBits({xMin, xMax, yMin, yMax});
    ub(static_cast<std::uint32_t>(n), 5);
    sb(xMin, n);
    sb(xMax, n);
    sb(yMin, n);
    sb(yMax, n);
    align();
}

void SwfBuffer::matrix(const Matrix& m) {
    align();
    ub(m.hasScale ? 1 : 0, 1);
    if (m.hasScale) {
        auto sx = static_cast<std::int32_t>(std::lround(m.scaleX * 65536.0));
        auto sy = static_cast<std::int32_t>(std::lround(m.scaleY * 65536.0));
        int n = signedBits({sx, sy});
        ub(static_cast<std::uint32_t>(n), 5);
        sb(sx, n);
        sb(sy, n);
    }
    ub(m.hasRotate ? 1 : 0, 1);
    if (m.hasRotate) {
        auto r0 = static_cast<std::int32_t>(std::lround(m.rotateSkew0 * 65536.0));
        auto r1 = static_cast<std::int32_t>(std::lround(m.rotateSkew1 * 65536.0));
        int n = signedBits({r0, r1});
        ub(static_cast<std::uint32_t>(n), 5);
        sb(r0, n);
        sb(r1, n);
    }
    // Without a translation the width is 0 and no values follow, so a default matrix is 7 zero
    // bits, padded to one zero byte.
    if (m.translateX == 0 && m.translateY == 0) {
        ub(0, 5);
    } else {
        int n = signedBits({m.translateX, m.translateY});
        ub(static_cast<std::uint32_t>(n), 5);
        sb(m.translateX, n);
        sb(m.translateY, n);
    }
    align();
}

void SwfBuffer::cxform(const CxForm& c, bool withAlpha) {
    align();
    int channels = withAlpha ? 4 : 3;
    double scale = withAlpha ? 256.0 : 255.0;
    std::int32_t mult[4], add[4];
    int n = 1;
    for (int i = 0; i < channels; i++) {
        mult[i] = static_cast<std::int32_t>(std::lround(c.mult[i] * scale));
        add[i] = c.add[i];
        if (c.hasMult) n = std::max(n, signedBits({mult[i]}));
        if (c.hasAdd) n = std::max(n, signedBits({add[i]}));
    }
    // The width is stored in 4 bits, which can state 15 at most.
    n = std::min(n, 15);
    // The flags go add first, then multiply, but the values follow the other way round.
    ub(c.hasAdd ? 1 : 0, 1);
    ub(c.hasMult ? 1 : 0, 1);
    ub(static_cast<std::uint32_t>(n), 4);
    if (c.hasMult)
        for (int i = 0; i < channels; i++) sb(mult[i], n);
    if (c.hasAdd)
        for (int i = 0; i < channels; i++) sb(add[i], n);
    align();
}

void SwfBuffer::rgb(const Rgba& c) {
    u8(c.r);
    u8(c.g);
    u8(c.b);
}

void SwfBuffer::rgba(const Rgba& c) {
    rgb(c);
    u8(c.a);
}

} // namespace qxtools::swf
