// The input of the track-world fuzz target, shared with its seed tool (tools/worldseeds): a
// collision scene file and a track scene file back to back.
//   u32 (little-endian)  n, the collision scene's length (clamped to what follows)
//   n bytes              the collision scene (".bdae")
//   the rest             the track scene (".bdae"), holding the navigation lines and "LOD_low"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trackworldfuzz {

inline std::string pack(const std::string& collision, const std::string& track) {
    std::string out(4, '\0');
    const std::uint32_t n = static_cast<std::uint32_t>(collision.size());
    for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(k)] = static_cast<char>((n >> (8 * k)) & 0xFF);
    return out + collision + track;
}

} // namespace trackworldfuzz
