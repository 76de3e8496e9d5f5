// Render-state enumerations. The codes index the drivers' conversion tables and are packed into
// render states (a blend equation in 3 bits, a blend factor in 4). The last "Separate" value of
// blend equation, compare function, stencil op and blend factor has no OpenGL function.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

enum E_FRONT_FACE : u8 { EFF_COUNTERCLOCKWISE = 0, EFF_CLOCKWISE, EFF_COUNT };

enum E_CULL_FACE : u8 { ECULL_BACK = 0, ECULL_FRONT, ECULL_FRONT_AND_BACK, ECULL_COUNT };

// No OpenGL ES counterpart.
enum E_FILL_MODE : u8 { EFILL_FILL = 0, EFILL_LINE, EFILL_POINT, EFILL_COUNT };

enum E_BLEND_EQUATION : u8 {
    EBE_ADD = 0,
    EBE_SUBTRACT,
    EBE_REVERSE_SUBTRACT,
    EBE_MIN,
    EBE_MAX,
    EBE_SEPARATE,
    EBE_COUNT
};

enum E_COMPARE_FUNCTION : u8 {
    ECMP_NEVER = 0,
    ECMP_LESS,
    ECMP_EQUAL,
    ECMP_LESS_OR_EQUAL,
    ECMP_GREATER,
    ECMP_NOT_EQUAL,
    ECMP_GREATER_OR_EQUAL,
    ECMP_ALWAYS,
    ECMP_SEPARATE,
    ECMP_COUNT
};

enum E_STENCIL_OP : u8 {
    ESO_KEEP = 0,
    ESO_ZERO,
    ESO_REPLACE,
    ESO_INCREMENT,
    ESO_INCREMENT_WRAP,
    ESO_DECREMENT,
    ESO_DECREMENT_WRAP,
    ESO_INVERT,
    ESO_SEPARATE,
    ESO_COUNT
};

enum E_BLEND_FACTOR : u8 {
    EBLF_ZERO = 0,
    EBLF_ONE,
    EBLF_SRC_COLOR,
    EBLF_ONE_MINUS_SRC_COLOR,
    EBLF_SRC_ALPHA,
    EBLF_ONE_MINUS_SRC_ALPHA,
    EBLF_DST_COLOR,
    EBLF_ONE_MINUS_DST_COLOR,
    EBLF_DST_ALPHA,
    EBLF_ONE_MINUS_DST_ALPHA,
    EBLF_CONSTANT_COLOR,
    EBLF_ONE_MINUS_CONSTANT_COLOR,
    EBLF_CONSTANT_ALPHA,
    EBLF_ONE_MINUS_CONSTANT_ALPHA,
    EBLF_SRC_ALPHA_SATURATE,
    EBLF_SEPARATE,
    EBLF_COUNT
};

// Display names, static and null-terminated, in code order.
const char* const* getCompareFunctionNames(); // "Never" .. "Separate"
const char* const* getFrontFaceNames();
const char* const* getCullFaceNames();
const char* const* getFillModeNames();
const char* const* getBlendEquationNames();
const char* const* getStencilOpNames();
const char* const* getBlendFactorNames();

} // namespace zorvik::video
