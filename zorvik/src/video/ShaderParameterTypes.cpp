/*
 * Maps shader parameter types, their value types and light types to display names, and decides
 * which value types a shader parameter takes. The name tables are indexed by enumerant, so their
 * entries must stay in enum order. The single-name getters check the range and fall back to
 * "unknown", while the table getters hand out the whole array. Acceptance is a bit test against a
 * mask picked by the parameter's type.
 */
#include "video/EShaderParameterTypes.h"
#include "video/ELightType.h"

namespace zorvik::video {

namespace {

// The extra null slot ends the list, so a caller given just the pointer can walk it without
// knowing the count.
const char* const ShaderParameterTypeNames[ESPT_COUNT + 1] = {
    "Constant",
    "Color",
    "Texture",
    "Texture Matrix",
    "Texture Env Color",
    "Ambient Color",
    "Diffuse Color",
    "Specular Color",
    "Emsission Color",
    "Shininess",
    "Alpha Ref",
    "Bone Matrices",
    "Bone Texture",
    "Bone Texture Params",
    "Bone Quaternions",
    "Weight Mask",
    "ColorGen Constant Color",
    "Light",
    "Light Position",
    "Light Position in Object Space",
    "Light Direction",
    "Light Direction in Object Space",
    "Light Attenuation",
    "Light Ambient Color",
    "Light Diffuse Color",
    "Light Specular Color",
    "Light Spot Exponent",
    "Light Spot Cutoff",
    "Light Cone Angles",
    "Scene Ambient Light",
    "Fog Density",
    "Fog Start End",
    "Fog Color",
    "Clip Plane",
    "Texture Bias",
    "Point Size",
    "Model Matrix",
    "View Matrix",
    "Projection Matrix",
    "Model View Matrix",
    "Model View Projection Matrix",
    "Model Matrix Inverse",
    "View Matrix Inverse",
    "View Projection Matrix Inverse",
    "Model View Inverse",
    "Model View Projection Inverse",
    "Model Matrix Inverse Transpose",
    "View Matrix Inverse Transpose",
    "View Projection Matrix Inverse Transpose",
    "Model View Matrix Inverse Transpose",
    "Model View Projection Inverse Transpose",
    "Model Matrix Transpose",
    "View Matrix Transpose",
    "Model View Matrix Transpose",
    "Model View Projection Matrix Transpose",
    "Projection Matrix Inverse",
    "Projection Matrix Transpose",
    "Projection Matrix Inverse Transpose",
    "Camera Near and Far",
    "Eye Position",
    "Eye Position in Object Space",
    "Viewport",
    "Viewport Dimensions",
    "Viewport Dimensions Inverse",
    "Time",
    nullptr,
};

const char* const ShaderParameterValueTypeNames[ESPVT_COUNT + 1] = {
    "ubyte",     "int",       "int2",      "int3",        "int4",        "float",   "float2",
    "float3",    "float4",    "float2x2",  "float3x3",    "float4x4",    "sampler2D", "sampler3D",
    "samplerCUBE", "samplerRECT", "color", "colorf",     "light",       nullptr,
};

const char* const LightTypeNames[ELT_COUNT + 1] = {"Point", "Spot", "Directional", "Ambient", nullptr};

// The shift is defined for values below 32. The 19 value types listed here fit in one u32.
constexpr u32 bit(u32 valueType) { return 1u << valueType; }

constexpr u32 IntOrFloat = bit(ESPVT_INT) | bit(ESPVT_FLOAT);
// Float4 and both colour types accept one another: a float4 parameter takes a color value, and a
// color parameter takes a float4.
constexpr u32 FourFloats = bit(ESPVT_FLOAT4) | bit(ESPVT_COLOR) | bit(ESPVT_COLORF);

// Bit n: a value of type n is accepted.
const u32 ValueTypeAcceptMasks[ESPVT_COUNT] = {
    bit(ESPVT_UBYTE),       IntOrFloat,           bit(ESPVT_INT2),        bit(ESPVT_INT3),
    bit(ESPVT_INT4),        IntOrFloat,           bit(ESPVT_FLOAT2),      bit(ESPVT_FLOAT3),
    FourFloats,             bit(ESPVT_FLOAT2X2),  bit(ESPVT_FLOAT3X3),    bit(ESPVT_FLOAT4X4),
    bit(ESPVT_SAMPLER2D),   bit(ESPVT_SAMPLER3D), bit(ESPVT_SAMPLERCUBE), bit(ESPVT_SAMPLERRECT),
    FourFloats,             FourFloats,           bit(ESPVT_LIGHT),
};

} // namespace

const char* const* getShaderParameterTypeNames() { return ShaderParameterTypeNames; }

const char* const* getShaderParameterValueTypeNames() { return ShaderParameterValueTypeNames; }

const char* const* getLightTypeNames() { return LightTypeNames; }

const char* getShaderParameterTypeName(u32 type) {
    // The strict comparison also keeps out index ESPT_COUNT, which holds the terminating null and
    // not a name.
    return type < ESPT_COUNT ? ShaderParameterTypeNames[type] : "unknown";
}

const char* getShaderParameterValueTypeName(u32 valueType) {
    return valueType < ESPVT_COUNT ? ShaderParameterValueTypeNames[valueType] : "unknown";
}

u32 getShaderParameterValueTypeAcceptMask(u32 parameterValueType) {
    // An unknown parameter type gets an empty mask, so no value type matches it.
    return parameterValueType < ESPVT_COUNT ? ValueTypeAcceptMasks[parameterValueType] : 0;
}

bool isShaderParameterValueTypeAccepted(u32 parameterValueType, u32 valueType) {
    // An untyped parameter takes anything, even a value type outside the enum, so this test has to
    // come before the range check.
    if (parameterValueType == ESPVT_NONE) return true;
    // Must precede bit(), where a shift by 32 or more would be undefined.
    if (valueType >= ESPVT_COUNT) return false;
    return (getShaderParameterValueTypeAcceptMask(parameterValueType) & bit(valueType)) != 0;
}

} // namespace zorvik::video
