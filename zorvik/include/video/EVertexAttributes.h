// Vertex attribute semantics and value types. The mask bit of a semantic is 1 << code; bits 30
// and 31 of a mask are never used.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

// Stored as 16 bits in stream records and as a byte in attribute maps.
enum E_VERTEX_ATTRIBUTE : u16 {
    EVA_POSITION = 0,
    EVA_TEXCOORD0,
    EVA_TEXCOORD1,
    EVA_TEXCOORD2,
    EVA_TEXCOORD3,
    EVA_TEXCOORD4,
    EVA_TEXCOORD5,
    EVA_TEXCOORD6,
    EVA_TEXCOORD7,
    EVA_TEXCOORD8,
    EVA_TEXCOORD9,
    EVA_TEXCOORD10,
    EVA_TEXCOORD11,
    EVA_TEXCOORD12,
    EVA_TEXCOORD13,
    EVA_TEXCOORD14,
    EVA_TEXCOORD15,
    EVA_NORMAL,
    EVA_COLOR0,
    EVA_COLOR1,
    EVA_TANGENT0,
    EVA_TANGENT1,
    EVA_TANGENT2,
    EVA_TANGENT3,
    EVA_BINORMAL0,
    EVA_BINORMAL1,
    EVA_BINORMAL2,
    EVA_BINORMAL3,
    EVA_SKIN_WEIGHTS,
    EVA_SKIN_INDICES,
    EVA_COUNT
};

// Stored as 16 bits in stream records.
enum E_VERTEX_ATTRIBUTE_VALUE_TYPE : u16 {
    EVAVT_BYTE = 0,
    EVAVT_UBYTE,
    EVAVT_SHORT,
    EVAVT_USHORT,
    EVAVT_INT,
    EVAVT_UINT,
    EVAVT_FLOAT,
    EVAVT_COUNT,
    EVAVT_NONE = 255 // the record carries no data
};

constexpr u32 getVertexAttributeMask(u32 attribute) { return 1u << attribute; }

// The texture-coordinate semantics, bits 1 to 16.
constexpr u32 EVA_TEXCOORD_MASK = 0x1fffe;
// Every bit a mask may use.
constexpr u32 EVA_ALL_MASK = (1u << EVA_COUNT) - 1;

// Bytes per component (1, 1, 2, 2, 4, 4, 4); 0 for EVAVT_NONE and any other code.
u32 getVertexAttributeValueTypeSize(u32 valueType);

struct SVertexAttributeDefault {
    E_VERTEX_ATTRIBUTE_VALUE_TYPE ValueType;
    u16 ComponentCount;
};

// Type and count used for an attribute when streams are laid out interleaved; {EVAVT_NONE, 0}
// for codes outside the table.
SVertexAttributeDefault getVertexAttributeDefault(u32 attribute);

} // namespace zorvik::video
