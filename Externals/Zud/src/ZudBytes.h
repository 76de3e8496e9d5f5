// Little-endian reads of the sound engine's file formats.
#pragma once

#include <cstdint>
#include <cstring>

namespace zud {

inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Reading byte by byte needs no alignment and gives the same result on any host: 78 56 34 12
// becomes 0x12345678. The casts come before the shifts so that a high top byte cannot overflow a
// signed int.
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t lei32(const std::uint8_t* p) { return static_cast<std::int32_t>(le32(p)); }

inline float lef32(const std::uint8_t* p) {
    const std::uint32_t bits = le32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace zud
