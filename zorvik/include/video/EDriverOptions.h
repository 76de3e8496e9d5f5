// Bits of the driver's option word.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

enum E_DRIVER_OPTION : u32 {
    // Textures made by the texture manager get a full mip chain.
    EDO_TEXTURE_MIPMAPS = 0x10,
    // Small static draws are collected into append buffers and drawn together.
    EDO_BATCHING = 0x100,
    // A draw that cannot be batched does not flush the pending batch.
    EDO_BATCH_ACROSS_DIRECT_DRAWS = 0x200,
    EDO_SHADER_HIGHP = 0x400,
    EDO_SHADER_BIAS = 0x800,
    EDO_SHADER_FORCE_BIAS = 0x1000,
    EDO_FORCE_COMMIT_TEXTURE = 0x2000
};

// The option word of a new driver.
constexpr u32 EDO_DEFAULT = EDO_TEXTURE_MIPMAPS;

} // namespace zorvik::video
