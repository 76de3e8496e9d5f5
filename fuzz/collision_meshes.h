// The byte form of the collision-mesh fuzz target's input, shared with its seed tool. A record:
//   u8 node (0 none, 1 identity with user text, 2 translated, 3 rotated and scaled, 4 singular)
//   u8 minimal triangles per octree node
// then up to 8 buffers, each:
//   u8 value type (0-6 listed, others not), u8 components, u8 stride, u8 flags (bit 0 indexed,
//   bit 1 32-bit indices, bit 2 colours, bit 3 a primitive type other than triangles),
//   u16 vertices, u16 elements (little endian), then the position bytes (vertices x stride), the
//   colour bytes (vertices x 4) and the index bytes, each cut short where the input ends.
#pragma once

#include <cstdint>

namespace collisionfuzz {

constexpr std::uint8_t kIndexed = 1, kWideIndices = 2, kColours = 4, kNotTriangles = 8;
constexpr int kMaxBuffers = 8;

} // namespace collisionfuzz
