// Value types and semantics of shader parameters, with their display names.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

// Kind of value a parameter holds; stored as a byte in parameter records.
enum E_SHADER_PARAMETER_VALUE_TYPE : u8 {
    ESPVT_UBYTE = 0,
    ESPVT_INT,
    ESPVT_INT2,
    ESPVT_INT3,
    ESPVT_INT4,
    ESPVT_FLOAT,
    ESPVT_FLOAT2,
    ESPVT_FLOAT3,
    ESPVT_FLOAT4,
    ESPVT_FLOAT2X2,
    ESPVT_FLOAT3X3,
    ESPVT_FLOAT4X4,
    ESPVT_SAMPLER2D,
    ESPVT_SAMPLER3D,
    ESPVT_SAMPLERCUBE,
    ESPVT_SAMPLERRECT,
    ESPVT_COLOR,
    ESPVT_COLORF,
    ESPVT_LIGHT,
    ESPVT_COUNT,
    ESPVT_NONE = 255
};

// What a parameter means and who supplies it; stored as 16 bits in parameter records.
//   0..16  material values
//   17     a whole light, 18..28 one field of a light (shaders only)
//   29..33 scene values (ambient, fog, clip planes)
//   34..64 automatic values filled by the driver at draw time
enum E_SHADER_PARAMETER_TYPE : u16 {
    ESPT_CONSTANT = 0,
    ESPT_COLOR,
    ESPT_TEXTURE,
    ESPT_TEXTURE_MATRIX,
    ESPT_TEXTURE_ENV_COLOR,
    ESPT_AMBIENT_COLOR,
    ESPT_DIFFUSE_COLOR,
    ESPT_SPECULAR_COLOR,
    ESPT_EMISSION_COLOR,
    ESPT_SHININESS,
    ESPT_ALPHA_REF,
    ESPT_BONE_MATRICES,
    ESPT_BONE_TEXTURE,
    ESPT_BONE_TEXTURE_PARAMS,
    ESPT_BONE_QUATERNIONS,
    ESPT_WEIGHT_MASK,
    ESPT_COLORGEN_CONSTANT_COLOR,
    ESPT_LIGHT,
    ESPT_LIGHT_POSITION,
    ESPT_LIGHT_POSITION_OS,
    ESPT_LIGHT_DIRECTION,
    ESPT_LIGHT_DIRECTION_OS,
    ESPT_LIGHT_ATTENUATION,
    ESPT_LIGHT_AMBIENT_COLOR,
    ESPT_LIGHT_DIFFUSE_COLOR,
    ESPT_LIGHT_SPECULAR_COLOR,
    ESPT_LIGHT_SPOT_EXPONENT,
    ESPT_LIGHT_SPOT_CUTOFF,
    ESPT_LIGHT_CONE_ANGLES,
    ESPT_SCENE_AMBIENT_LIGHT,
    ESPT_FOG_DENSITY,
    ESPT_FOG_START_END,
    ESPT_FOG_COLOR,
    ESPT_CLIP_PLANE,
    ESPT_TEXTURE_BIAS,
    ESPT_POINT_SIZE,
    ESPT_MODEL_MATRIX,
    ESPT_VIEW_MATRIX,
    ESPT_PROJECTION_MATRIX,
    ESPT_MODEL_VIEW_MATRIX,
    ESPT_MODEL_VIEW_PROJECTION_MATRIX,
    ESPT_MODEL_MATRIX_INVERSE,
    ESPT_VIEW_MATRIX_INVERSE,
    ESPT_VIEW_PROJECTION_MATRIX_INVERSE,
    ESPT_MODEL_VIEW_INVERSE,
    ESPT_MODEL_VIEW_PROJECTION_INVERSE,
    ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE,
    ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE,
    ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE,
    ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE,
    ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE,
    ESPT_MODEL_MATRIX_TRANSPOSE,
    ESPT_VIEW_MATRIX_TRANSPOSE,
    ESPT_MODEL_VIEW_MATRIX_TRANSPOSE,
    ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE,
    ESPT_PROJECTION_MATRIX_INVERSE,
    ESPT_PROJECTION_MATRIX_TRANSPOSE,
    ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE,
    ESPT_CAMERA_NEAR_AND_FAR,
    ESPT_EYE_POSITION,
    ESPT_EYE_POSITION_OS,
    ESPT_VIEWPORT,
    ESPT_VIEWPORT_DIMENSIONS,
    ESPT_VIEWPORT_DIMENSIONS_INVERSE,
    ESPT_TIME,
    ESPT_COUNT,
    ESPT_NONE = 255
};

// Static, null-terminated name lists in code order.
const char* const* getShaderParameterTypeNames();      // 65 names, "Constant" .. "Time"
const char* const* getShaderParameterValueTypeNames(); // 19 names, "ubyte" .. "light"

// The name of a code, or "unknown" for one outside the list (ESPT_NONE, ESPVT_NONE).
const char* getShaderParameterTypeName(u32 type);
const char* getShaderParameterValueTypeName(u32 valueType);

// Bit n set: a parameter of this value type may be given a value of type n. 0 for codes outside
// the table.
u32 getShaderParameterValueTypeAcceptMask(u32 parameterValueType);

// Whether a parameter of parameterValueType takes a value of valueType; ESPVT_NONE requested takes
// any value type.
bool isShaderParameterValueTypeAccepted(u32 parameterValueType, u32 valueType);

// Semantic groups.
constexpr bool isMaterialParameterType(u32 type) { return type <= ESPT_COLORGEN_CONSTANT_COLOR; }
constexpr bool isLightParameterType(u32 type) { return type >= ESPT_LIGHT && type <= ESPT_LIGHT_CONE_ANGLES; }
constexpr bool isLightSubParameterType(u32 type) {
    return type >= ESPT_LIGHT_POSITION && type <= ESPT_LIGHT_CONE_ANGLES;
}
constexpr bool isSceneParameterType(u32 type) { return type >= ESPT_SCENE_AMBIENT_LIGHT && type <= ESPT_CLIP_PLANE; }
constexpr bool isAutomaticParameterType(u32 type) { return type >= ESPT_TEXTURE_BIAS && type < ESPT_COUNT; }

// Semantics whose sub id (texture unit, bone quaternion, light, fog, clip plane) comes from the
// parameter's name.
constexpr bool hasShaderParameterSubId(u32 type) {
    return type == ESPT_TEXTURE || type == ESPT_TEXTURE_BIAS || type == ESPT_BONE_QUATERNIONS ||
           isLightSubParameterType(type) || (type >= ESPT_FOG_DENSITY && type <= ESPT_CLIP_PLANE);
}

constexpr bool isSamplerValueType(u32 valueType) {
    return valueType >= ESPVT_SAMPLER2D && valueType <= ESPVT_SAMPLERRECT;
}

} // namespace zorvik::video
