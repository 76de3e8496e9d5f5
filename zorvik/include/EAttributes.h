// Type ids of attribute values.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::io {

// Gives each kind of attribute value a fixed number in a signed 32-bit enum. Values are written
// out, so inserting a name does not shift the others; 29 is unassigned, and the unknown marker is
// 30.
enum E_ATTRIBUTE_TYPE : s32 {
    EAT_INT = 0,
    EAT_FLOAT = 1,
    EAT_STRING = 2,
    EAT_BOOL = 3,
    EAT_ENUM = 4,
    EAT_COLOR = 5,
    EAT_COLORF = 6,
    EAT_VECTOR2D = 7,
    EAT_VECTOR3D = 8,
    EAT_VECTOR4D = 9,
    EAT_VECTOR2DI = 10,
    EAT_VECTOR3DI = 11,
    EAT_VECTOR4DI = 12,
    EAT_POSITION = 13,
    EAT_RECT = 14,
    EAT_MATRIX = 15,
    EAT_QUATERNION = 16,
    EAT_BOX3D = 17,
    EAT_PLANE = 18,
    EAT_TRIANGLE = 19,
    EAT_LINE2D = 20,
    EAT_LINE3D = 21,
    EAT_STRINGW_ARRAY = 22,
    EAT_FLOAT_LIST = 23,
    EAT_INT_LIST = 24,
    EAT_BINARY = 25,
    EAT_TEXTURE = 26,
    EAT_LIGHT = 27,
    EAT_USER_POINTER = 28,
    EAT_UNKNOWN = 30
};

} // namespace zorvik::io
