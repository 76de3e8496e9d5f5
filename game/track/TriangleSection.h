// A collision floor triangle with what the floor is made of: the surface kind of its material,
// its mean vertex colour and the navigation line its mesh belongs to.
#pragma once

#include "triangle3d.h"

#include <cstdint>

struct TriangleSection {
    zorvik::core::triangle3df triangle;
    uint32_t surfaceType = 0;          // index into the surface-name table
    float colour[3] = {1.f, 1.f, 1.f}; // channels 0 to 2, each 0 to 1
    int32_t navLineIndex = 0;          // 0 when none
};
