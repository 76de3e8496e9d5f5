// The two keys of a fixed-function shader state (OpenGL ES 1.1), packed from named fields: the
// 32-bit vertex-attribute word and the 17-word fragment block (four texture unit records of four
// words, then the fragment word). Field names and value names are those the engine's
// fixed-function shader writes as attributes ("ShadeModel": "Smooth", "EnvMode": "Combine", ...).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

namespace qxtools::scene {

struct FixedFunctionKeys {
    static constexpr int FragmentWords = 17;
    uint32_t vertexWord = 0;
    uint32_t fragment[FragmentWords] = {};
};

// Texture unit record defaults: mode Modulate, combiner word 0x5862A000, scales 1.0.
void initTexEnv(uint32_t* unit);
// Recomputes bits 30 (the unit reads its texture) and 31 (it reads the constant colour) of the
// unit's combiner word.
void refreshDerivedFlags(uint32_t* unit);

// Packs the keys from a source description:
//   {"vertex": {"ColorMaterialEnable", "NormalizeEnable", "ShadeModel", "LightModelTwoSideEnable",
//               "LightCount", "FogMode", "FogHint", "TexGen": [4 names], "ColorGen"},
//    "units": [{"EnvMode", "RGBScale", "AlphaScale", "RGBMode", "AlphaMode",
//               "CombinerState": [{"RGBOperand", "AlphaOperand", "RGBSource", "AlphaSource"} x 3]}],
//    "ActiveUnitCount" (default: the number of units given), "AlphaTestEnable", "AlphaFunc",
//    "ClipPlaneEnable": [6 bools], "PointSpriteCoordReplace": [bools per unit]}
// or the raw keys {"vertexWord": n, "fragment": [17 numbers]}. Missing fields keep their
// defaults; unknown fields and names are errors.
bool packFixedFunctionKeys(const Json::Value& source, FixedFunctionKeys& out, std::string* error);

} // namespace qxtools::scene
