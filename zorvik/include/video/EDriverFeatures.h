// Feature bits of a driver (a bitset of EDF_COUNT bits).
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

// Bits 10, 15, 16, 20 and 23 are neither set nor read; 12 and 21 have no name.
enum E_DRIVER_FEATURE : u32 {
    EDF_TEXTURE = 0,
    EDF_MULTITEXTURE = 1,
    EDF_MIPMAP_GENERATION = 2,
    EDF_STENCIL_BUFFER = 3,
    EDF_TEXTURE_NON_SQUARE = 4,
    EDF_TEXTURE_NPOT = 5,
    // EDF_TEXTURE_2D + texture type is the bit of that texture type.
    EDF_TEXTURE_2D = 6,
    EDF_TEXTURE_3D = 7,
    EDF_TEXTURE_CUBE = 8,
    EDF_TEXTURE_RECT = 9,
    EDF_RENDER_TARGETS = 11,
    EDF_TEXTURE_EARLY_COMMIT = 13,
    EDF_TEXTURE_EARLY_COMMIT_UNIFORM_PITCH = 14,
    EDF_TEXTURE_ANISOTROPY = 17,
    EDF_BLEND_EQUATION = 18,
    EDF_BLEND_SEPARATE = 19,
    EDF_POINT_SPRITES = 22,
    EDF_TEXTURE_COMMIT_BY_DRAW = 24,
    EDF_COUNT = 25
};

} // namespace zorvik::video
