// Byte and bit writer for SWF records: little-endian values, MSB-first bit fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::swf {

struct Matrix {
    bool hasScale = false;
    double scaleX = 1, scaleY = 1;
    bool hasRotate = false;
    double rotateSkew0 = 0, rotateSkew1 = 0; // m10, m01
    int translateX = 0, translateY = 0;      // twips
};

struct CxForm {
    bool hasMult = false;
    double mult[4] = {1, 1, 1, 1}; // r, g, b, a
    bool hasAdd = false;
    int add[4] = {0, 0, 0, 0};
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

class SwfBuffer {
public:
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

    void u8(unsigned v);
    void u16(unsigned v);
    void s16(int v) { u16(static_cast<unsigned>(v) & 0xFFFF); }
    void u32(std::uint32_t v);
    void f32(float v);
    void f64(double v);
    void fixed16(double v);
    void half(float v);
    void u30(std::uint32_t v);
    void zstring(const std::string& s);
    void raw(const void* data, std::size_t n);
    void raw(const std::vector<std::uint8_t>& data) { raw(data.data(), data.size()); }

    // Bit fields, MSB first; a byte-level write flushes the partial byte first.
    void ub(std::uint32_t value, int bits);
    void sb(std::int32_t value, int bits);
    void align();

    // Bits needed to hold the values as signed fields (at least 1).
    static int signedBits(std::initializer_list<std::int32_t> values);
    static int unsignedBits(std::uint32_t value);

    void rect(int xMin, int xMax, int yMin, int yMax);
    void matrix(const Matrix& m);
    void cxform(const CxForm& c, bool withAlpha);
    void rgb(const Rgba& c);
    void rgba(const Rgba& c);

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint8_t m_bitByte = 0;
    int m_bitCount = 0;
};

} // namespace qxtools::swf
