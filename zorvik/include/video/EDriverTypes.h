// Driver types and the indices of the driver's transformation matrices.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

// Read as bit sets: a bit among 0x7 is the fixed-function family, among 0x18 the GLSL family.
enum E_DRIVER_TYPE : u32 {
    EDT_NULL = 0,
    // A creation request only: OpenGL ES 2.0, else 1.1.
    EDT_OGLES_ANY = 1,
    EDT_OGLES1 = 2,
    EDT_OGLES2 = 8
};

constexpr u32 EDT_FIXED_FUNCTION_FAMILY = 0x7;
constexpr u32 EDT_GLSL_FAMILY = 0x18;

enum E_TRANSFORMATION_STATE : u32 {
    ETS_VIEW = 0,
    ETS_WORLD,
    ETS_PROJECTION,
    // Number of matrices every driver keeps; the OpenGL ES drivers keep more after these.
    ETS_COUNT
};

} // namespace zorvik::video
