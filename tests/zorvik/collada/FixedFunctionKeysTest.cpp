// Packing of the fixed-function keys that effect files store for OpenGL ES 1.1 passes.
#include "scene/FixedFunctionKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

// Everything below stays inside this file when unity builds join test files.
namespace fixed_function_keys_test {

using qxtools::scene::FixedFunctionKeys;

namespace {

// A mistyped literal in a test fails here with the parser's message, so it isn't mistaken for a
// refusal by the packer.
Json::Value json(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &errors)) << errors;
    return v;
}

// For sources that must be accepted. A refusal is reported with its source text, and the keys are
// still returned so that the remaining cases of a table run too.
FixedFunctionKeys pack(const std::string& text) {
    FixedFunctionKeys keys;
    std::string error;
    EXPECT_TRUE(qxtools::scene::packFixedFunctionKeys(json(text), keys, &error)) << text << ": " << error;
    return keys;
}

// Copies the bytes because reading a float through an integer pointer is undefined behaviour. For
// 1.0f the result is 0x3F800000.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace

TEST(FixedFunctionKeys, DefaultsAreFourModulateUnitsAndNothingActive) {
    const FixedFunctionKeys keys = pack("{}");
    EXPECT_EQ(keys.vertexWord, 0u);
    // Unit u owns words 4u to 4u+3: its mode, its combiner word, then the RGB and alpha scales as
    // float bits. Unit 1 therefore has words 4 to 7, and word 16 is shared by all units.
    for (int u = 0; u < 4; ++u) {
        EXPECT_EQ(keys.fragment[4 * u], 0u) << "unit " << u;
        // Bit 30 is set and bit 31 clear in this default: the unit reads its texture but no
        // constant.
        EXPECT_EQ(keys.fragment[4 * u + 1], 0x5862A000u) << "unit " << u;
        EXPECT_EQ(keys.fragment[4 * u + 2], floatBits(1.0f));
        EXPECT_EQ(keys.fragment[4 * u + 3], floatBits(1.0f));
    }
    EXPECT_EQ(keys.fragment[16], 0u);
}

TEST(FixedFunctionKeys, PacksVertexWordFieldsAtTheirBits) {
    // Fields sit side by side in one word. LightCount takes eight bits from bit 4, so 255 is its
    // largest value. TexGen takes three bits per unit from bit 16: unit 1 lands at 16 + 3 = 19 and
    // unit 3 at 16 + 9 = 25.
    struct Case {
        const char* source;
        uint32_t word;
    } cases[] = {
        {R"({"vertex": {"ColorMaterialEnable": true}})", 0x1},
        {R"({"vertex": {"NormalizeEnable": true}})", 0x2},
        {R"({"vertex": {"ShadeModel": "Smooth"}})", 0x4},
        {R"({"vertex": {"LightModelTwoSideEnable": true}})", 0x8},
        {R"({"vertex": {"LightCount": 3}})", 3u << 4},
        {R"({"vertex": {"LightCount": 255}})", 255u << 4},
        {R"({"vertex": {"FogMode": "Exp2", "FogHint": "Don't Care"}})", 3u << 12 | 2u << 14},
        {R"({"vertex": {"TexGen": ["None", "Sphere Map", "None", "Simple Sphere Map"]}})", 2u << 19 | 1u << 25},
        {R"({"vertex": {"ColorGen": "TangentSpace Point Light "}})", 6u << 28},
        {R"({"vertex": {"ColorGen": 7}})", 7u << 28},
    };
    // The whole word is compared, so a field that spills into its neighbour fails as well.
    for (const Case& c : cases) EXPECT_EQ(pack(c.source).vertexWord, c.word) << c.source;
}

TEST(FixedFunctionKeys, DerivesTextureAndConstantBitsOfEachUnit) {
    struct Case {
        const char* unit;
        // Bit 30 says that the unit reads its texture, bit 31 that it reads the constant colour.
        // No source sets them directly; they follow from the mode and from the arguments which
        // that mode uses.
        uint32_t derived; // bits 30 and 31 of the combiner word
    } cases[] = {
        {R"({"EnvMode": "Modulate"})", 1u << 30},
        {R"({"EnvMode": "Blend"})", 3u << 30},
        {R"({"EnvMode": "Decal"})", 1u << 30},
        // Interpolate over Texture, Previous, Constant reads both.
        {R"({"EnvMode": "Combine", "RGBMode": "Interpolate"})", 3u << 30},
        // Modulate over Texture, Previous reads the texture only.
        {R"({"EnvMode": "Combine"})", 1u << 30},
        // Replace of the primary colour reads neither.
        {R"({"EnvMode": "Combine", "RGBMode": "Replace", "AlphaMode": "Replace",
             "CombinerState": [{"RGBSource": "Primary Color", "AlphaSource": "Primary Color"}]})", 0},
        // Modulate of primary and constant reads the constant only.
        {R"({"EnvMode": "Combine", "CombinerState": [{"RGBSource": "Primary Color", "AlphaSource": "Primary Color"},
             {"RGBSource": "Constant", "AlphaSource": "Constant"}]})", 1u << 31},
    };
    for (const Case& c : cases) {
        const FixedFunctionKeys keys = pack(std::string(R"({"units": [)") + c.unit + "]}");
        EXPECT_EQ(keys.fragment[1] & 0xC0000000u, c.derived) << c.unit;
        // The count in bits 4 to 6 of the last word follows from the length of the units array
        // when the source doesn't give it.
        EXPECT_EQ((keys.fragment[16] >> 4) & 7, 1u) << "one active unit";
    }
}

TEST(FixedFunctionKeys, PacksCombinerOperandsSourcesAndScales) {
    // The unit under test is the second one, so the offsets are checked too: its words start at 4.
    // The empty objects leave unit 0 and arguments 0 and 1 at their defaults.
    const FixedFunctionKeys keys = pack(R"({"units": [{}, {"EnvMode": "Combine", "RGBMode": "Interpolate",
        "AlphaMode": "Add Signed", "RGBScale": 2, "AlphaScale": 4,
        "CombinerState": [{}, {}, {"RGBSource": "Primary Color", "RGBOperand": "Source Alpha",
                                  "AlphaSource": "Primary Color", "AlphaOperand": "1 - Source Alpha"}]}]})");
    const uint32_t w = keys.fragment[5];
    EXPECT_EQ(keys.fragment[4], 5u);
    EXPECT_EQ(w & 7, 4u);
    EXPECT_EQ((w >> 3) & 7, 3u);
    EXPECT_EQ((w >> 10) & 3, 2u) << "RGB operand of argument 2";
    EXPECT_EQ((w >> 16) & 3, 3u) << "alpha operand of argument 2";
    // Source fields are two bits wide, one per argument: argument 1 is at bit 20 and argument 2 at
    // bit 22.
    EXPECT_EQ((w >> 22) & 3, 3u) << "RGB source of argument 2";
    EXPECT_EQ((w >> 28) & 3, 3u) << "alpha source of argument 2";
    EXPECT_EQ((w >> 20) & 3, 2u) << "argument 1 keeps Previous";
    // Interpolate reads all three arguments. Argument 2 would be the constant by default, but here
    // it is the primary colour, so only the texture bit remains.
    EXPECT_EQ(w >> 30, 1u) << "texture read through argument 0, no constant left";
    EXPECT_EQ(keys.fragment[6], floatBits(2.0f));
    EXPECT_EQ(keys.fragment[7], floatBits(4.0f));
    // The empty first unit counts as active too.
    EXPECT_EQ((keys.fragment[16] >> 4) & 7, 2u);
}

TEST(FixedFunctionKeys, PacksTheFragmentWord) {
    const FixedFunctionKeys keys = pack(R"({"AlphaTestEnable": true, "AlphaFunc": "Greater", "ActiveUnitCount": 3,
        "ClipPlaneEnable": [false, true, false, false, false, true], "PointSpriteCoordReplace": [false, false, true]})");
    // Clip plane i has bit 7 + i, so planes 1 and 5 set bits 8 and 12. Point sprite unit 2 sets
    // bit 13 + 2 = 15. Together with the alpha test, its function and the count, the word is
    // 0x9139.
    EXPECT_EQ(keys.fragment[16], 1u | 4u << 1 | 3u << 4 | 1u << 8 | 1u << 12 | 1u << 15);
}

TEST(FixedFunctionKeys, TakesRawKeys) {
    const FixedFunctionKeys keys =
        pack(R"({"vertexWord": 4294967295, "fragment": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]})");
    // The largest 32-bit value must pass unchanged, which a signed 32-bit read could not do.
    EXPECT_EQ(keys.vertexWord, 0xFFFFFFFFu);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(keys.fragment[i], static_cast<uint32_t>(i + 1));
}

TEST(FixedFunctionKeys, RefusesUnknownFieldsNamesAndRanges) {
    // Several entries are one step past a limit: 256 lights, five units, a unit count of 5. An
    // unknown field such as Lights is refused, not ignored, and a number is not taken for a
    // boolean.
    const char* bad[] = {
        R"({"vertex": {"ShadeModel": "Gouraud"}})",
        R"({"vertex": {"LightCount": 256}})",
        R"({"vertex": {"Lights": 2}})",
        R"({"units": [{}, {}, {}, {}, {}]})",
        R"({"units": [{"EnvMode": "Combine", "RGBMode": "Subtract"}]})",
        R"({"AlphaFunc": "Separate"})",
        R"({"ActiveUnitCount": 5})",
        R"({"vertexWord": 1, "fragment": [1, 2]})",
        R"({"ClipPlaneEnable": [1]})",
    };
    for (const char* source : bad) {
        // Keys and message are new for each case, so text left by an earlier refusal can't satisfy
        // the check that a reason was given.
        FixedFunctionKeys keys;
        std::string error;
        EXPECT_FALSE(qxtools::scene::packFixedFunctionKeys(json(source), keys, &error)) << source;
        EXPECT_FALSE(error.empty()) << source;
    }
}

}  // namespace fixed_function_keys_test
