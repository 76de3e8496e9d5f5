// Shader parameter and vertex attribute names to engine semantics. The maps are built once, on
// first use, under a one-time guard, and only read afterwards.
#pragma once

#include "SSharedString.h"
#include "video/SShaderParameter.h"
#include "zorvikTypes.h"

namespace zorvik::video {

// The parameter type (0..64) of a uniform or parameter name, or ESPT_NONE (255). The name is
// lower-cased with its digits and everything inside brackets removed before the lookup.
u16 getShaderParameterTypeFromName(const c8* name);

// The vertex attribute (0..29) of an attribute name (the text after its first '.'),
// lower-cased; 255 when unknown.
u16 getVertexAttributeFromName(const c8* name);

// The sub id (light, bone quaternion set, clip plane, fog, texture unit) a parameter of the type
// takes from its raw name; 255 when the type has none.
u8 getShaderParameterSubIDFromName(const c8* name, u32 type);

// The decimal number after the first occurrence of keyword (lower case) in the lower-cased name,
// modulo 256; 255 when the keyword or the number is missing.
u8 parseIndexAfter(const c8* name, const c8* keyword);

// "light" followed by the digits that follow the first "light" in the lower-cased name ("light"
// alone without digits); null when the name holds no "light". The caller owns the reference.
core::SSharedString getLightParameterGroupName(const c8* name);

// Moves the records whose type is 35..64 to the front, both groups keeping their order; returns
// the size of the first group.
u16 partitionAutomaticShaderParameters(SShaderParameter* records, u32 count);

// "Position", "TexCoord0" .. "TexCoord15", "Normal", "Color0", "Color1", "Tangent0" ..
// "Tangent3", "Binormal0" .. "Binormal3", "SkinWeights", "SkinIndices", then null.
const c8* const* getVertexAttributeNames();
// "Byte", "Unsigned Byte", "Short", "Unsigned Short", "Int", "Unsigned Int", "Float", then null.
const c8* const* getVertexAttributeValueTypeNames();

} // namespace zorvik::video
