// Records of a shader's parameters (uniforms) and of the vertex attributes it reads.
#pragma once

#include "SSharedString.h"
#include "video/EShaderParameterTypes.h"
#include "zorvikTypes.h"

namespace zorvik::video {

struct SShaderParameter {
    // Parameter (uniform) name, referenced.
    core::SSharedString Name;
    u16 Semantic = ESPT_NONE;    // E_SHADER_PARAMETER_TYPE
    u8 ValueType = ESPVT_NONE;   // E_SHADER_PARAMETER_VALUE_TYPE
    // Index within the semantic (texture unit, light, bone quaternion set, fog, clip plane).
    u8 SubID = 255;
    // Number of elements; 1 for a plain uniform.
    u32 ArraySize = 1;
    // Platform location (the GLSL uniform location).
    u32 Location = 0;
};

struct SShaderVertexAttribute {
    core::SSharedString Name;
    u16 Attribute = 0xFFFF; // E_VERTEX_ATTRIBUTE
    u16 Location = 0;
};

} // namespace zorvik::video
