/*
 * Pins the numeric codes, display names and classification rules of the shader, light and render
 * state enums, so that renumbering or renaming an entry fails a test. Name checks all run through
 * one helper, which compares a null-terminated name list with a table of code and name pairs
 * written in code order. The remaining tests loop over whole code ranges and compare predicates
 * with expectations spelled out here as plain numbers or small sets. No state is shared between
 * tests, so they can run in any order.
 */
#include "video/ELightType.h"
#include "video/ERenderStateEnums.h"
#include "video/EShaderParameterTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace shader_vocabulary_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// One expected row. The code is held as u32 so that enums of different underlying sizes fit the
// same table. The name is a borrowed pointer, and the tables here use string literals, which
// outlive any test.
struct CodeName {
    u32 code;
    const char* name;
};

// Counts entries by walking to the first null pointer, which is not counted: {"Fill", "Line",
// "Point", nullptr} gives 3. The list itself must not be null and must have a terminator, or the
// walk runs past the array.
std::size_t listLength(const char* const* list) {
    std::size_t n = 0;
    while (list[n]) ++n;
    return n;
}

// Every entry sits at its code, and the list ends right after the last one.
void expectNameList(const char* const* list, const std::vector<CodeName>& table) {
    // Fatal on purpose, because listLength would dereference a null list. An ASSERT returns from
    // this helper only, so the calling test continues with its next check.
    ASSERT_NE(list, nullptr);
    // A wrong length is recorded but does not stop the run, so the loop below can still show which
    // entry differs.
    EXPECT_EQ(listLength(list), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The row's position is the expected code. If an enumerator were inserted at code 3, the
        // old row 3 would now carry code 4 and fail here, as would the rows after it whose codes
        // moved.
        EXPECT_EQ(table[i].code, i) << table[i].name;
        // Stops at the terminator of a list that is too short. With codes in step with i, a list
        // of 5 names checked against 6 rows ends here at index 5 and never reads index 6.
        ASSERT_NE(list[table[i].code], nullptr) << table[i].name;
        EXPECT_STREQ(list[table[i].code], table[i].name);
    }
    // Reached only when every row found a name, so with matching codes this index is at most the
    // terminator's slot. A surplus name in the list shows up here as a non-null pointer.
    EXPECT_EQ(list[table.size()], nullptr);
}

TEST(ShaderVocabulary, ParameterTypeCodesAndNames) {
    // Rows must stay in code order, since the helper compares each code with its row index. A new
    // type needs its row at the matching position, a new count below, and a look at the numeric
    // ranges in the group test.
    const std::vector<CodeName> table = {
        {ESPT_CONSTANT, "Constant"},
        {ESPT_COLOR, "Color"},
        {ESPT_TEXTURE, "Texture"},
        {ESPT_TEXTURE_MATRIX, "Texture Matrix"},
        {ESPT_TEXTURE_ENV_COLOR, "Texture Env Color"},
        {ESPT_AMBIENT_COLOR, "Ambient Color"},
        {ESPT_DIFFUSE_COLOR, "Diffuse Color"},
        {ESPT_SPECULAR_COLOR, "Specular Color"},
        {ESPT_EMISSION_COLOR, "Emsission Color"},
        {ESPT_SHININESS, "Shininess"},
        {ESPT_ALPHA_REF, "Alpha Ref"},
        {ESPT_BONE_MATRICES, "Bone Matrices"},
        {ESPT_BONE_TEXTURE, "Bone Texture"},
        {ESPT_BONE_TEXTURE_PARAMS, "Bone Texture Params"},
        {ESPT_BONE_QUATERNIONS, "Bone Quaternions"},
        {ESPT_WEIGHT_MASK, "Weight Mask"},
        {ESPT_COLORGEN_CONSTANT_COLOR, "ColorGen Constant Color"},
        {ESPT_LIGHT, "Light"},
        {ESPT_LIGHT_POSITION, "Light Position"},
        {ESPT_LIGHT_POSITION_OS, "Light Position in Object Space"},
        {ESPT_LIGHT_DIRECTION, "Light Direction"},
        {ESPT_LIGHT_DIRECTION_OS, "Light Direction in Object Space"},
        {ESPT_LIGHT_ATTENUATION, "Light Attenuation"},
        {ESPT_LIGHT_AMBIENT_COLOR, "Light Ambient Color"},
        {ESPT_LIGHT_DIFFUSE_COLOR, "Light Diffuse Color"},
        {ESPT_LIGHT_SPECULAR_COLOR, "Light Specular Color"},
        {ESPT_LIGHT_SPOT_EXPONENT, "Light Spot Exponent"},
        {ESPT_LIGHT_SPOT_CUTOFF, "Light Spot Cutoff"},
        {ESPT_LIGHT_CONE_ANGLES, "Light Cone Angles"},
        {ESPT_SCENE_AMBIENT_LIGHT, "Scene Ambient Light"},
        {ESPT_FOG_DENSITY, "Fog Density"},
        {ESPT_FOG_START_END, "Fog Start End"},
        {ESPT_FOG_COLOR, "Fog Color"},
        {ESPT_CLIP_PLANE, "Clip Plane"},
        {ESPT_TEXTURE_BIAS, "Texture Bias"},
        {ESPT_POINT_SIZE, "Point Size"},
        {ESPT_MODEL_MATRIX, "Model Matrix"},
        {ESPT_VIEW_MATRIX, "View Matrix"},
        {ESPT_PROJECTION_MATRIX, "Projection Matrix"},
        {ESPT_MODEL_VIEW_MATRIX, "Model View Matrix"},
        {ESPT_MODEL_VIEW_PROJECTION_MATRIX, "Model View Projection Matrix"},
        {ESPT_MODEL_MATRIX_INVERSE, "Model Matrix Inverse"},
        {ESPT_VIEW_MATRIX_INVERSE, "View Matrix Inverse"},
        {ESPT_VIEW_PROJECTION_MATRIX_INVERSE, "View Projection Matrix Inverse"},
        {ESPT_MODEL_VIEW_INVERSE, "Model View Inverse"},
        {ESPT_MODEL_VIEW_PROJECTION_INVERSE, "Model View Projection Inverse"},
        {ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE, "Model Matrix Inverse Transpose"},
        {ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE, "View Matrix Inverse Transpose"},
        {ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE, "View Projection Matrix Inverse Transpose"},
        {ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE, "Model View Matrix Inverse Transpose"},
        {ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE, "Model View Projection Inverse Transpose"},
        {ESPT_MODEL_MATRIX_TRANSPOSE, "Model Matrix Transpose"},
        {ESPT_VIEW_MATRIX_TRANSPOSE, "View Matrix Transpose"},
        {ESPT_MODEL_VIEW_MATRIX_TRANSPOSE, "Model View Matrix Transpose"},
        {ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE, "Model View Projection Matrix Transpose"},
        {ESPT_PROJECTION_MATRIX_INVERSE, "Projection Matrix Inverse"},
        {ESPT_PROJECTION_MATRIX_TRANSPOSE, "Projection Matrix Transpose"},
        {ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE, "Projection Matrix Inverse Transpose"},
        {ESPT_CAMERA_NEAR_AND_FAR, "Camera Near and Far"},
        {ESPT_EYE_POSITION, "Eye Position"},
        {ESPT_EYE_POSITION_OS, "Eye Position in Object Space"},
        {ESPT_VIEWPORT, "Viewport"},
        {ESPT_VIEWPORT_DIMENSIONS, "Viewport Dimensions"},
        {ESPT_VIEWPORT_DIMENSIONS_INVERSE, "Viewport Dimensions Inverse"},
        {ESPT_TIME, "Time"},
    };
    // The helper never looks at the count enumerator, so it is pinned separately: 65 rows use
    // codes 0 to 64, and the count is the first code past them.
    EXPECT_EQ(ESPT_COUNT, 65);
    EXPECT_EQ(ESPT_NONE, 255);
    expectNameList(getShaderParameterTypeNames(), table);
    EXPECT_STREQ(getShaderParameterTypeName(ESPT_MODEL_VIEW_PROJECTION_MATRIX), "Model View Projection Matrix");
    // Codes without a name must give readable text instead of a null pointer. ESPT_NONE lies far
    // outside the list, while ESPT_COUNT is the nearest miss: index 65 is where the raw list holds
    // its terminator, so a lookup with an off-by-one bound would be caught.
    EXPECT_STREQ(getShaderParameterTypeName(ESPT_NONE), "unknown");
    EXPECT_STREQ(getShaderParameterTypeName(ESPT_COUNT), "unknown");
}

TEST(ShaderVocabulary, ValueTypeCodesAndNames) {
    const std::vector<CodeName> table = {
        {ESPVT_UBYTE, "ubyte"},         {ESPVT_INT, "int"},           {ESPVT_INT2, "int2"},
        {ESPVT_INT3, "int3"},           {ESPVT_INT4, "int4"},         {ESPVT_FLOAT, "float"},
        {ESPVT_FLOAT2, "float2"},       {ESPVT_FLOAT3, "float3"},     {ESPVT_FLOAT4, "float4"},
        {ESPVT_FLOAT2X2, "float2x2"},   {ESPVT_FLOAT3X3, "float3x3"}, {ESPVT_FLOAT4X4, "float4x4"},
        {ESPVT_SAMPLER2D, "sampler2D"}, {ESPVT_SAMPLER3D, "sampler3D"}, {ESPVT_SAMPLERCUBE, "samplerCUBE"},
        {ESPVT_SAMPLERRECT, "samplerRECT"}, {ESPVT_COLOR, "color"},   {ESPVT_COLORF, "colorf"},
        {ESPVT_LIGHT, "light"},
    };
    // Nineteen rows take codes 0 to 18. Staying below 32 also lets each value type have its own
    // bit in a 32-bit accept mask.
    EXPECT_EQ(ESPVT_COUNT, 19);
    EXPECT_EQ(ESPVT_NONE, 255);
    expectNameList(getShaderParameterValueTypeNames(), table);
    EXPECT_STREQ(getShaderParameterValueTypeName(ESPVT_SAMPLERRECT), "samplerRECT");
    EXPECT_STREQ(getShaderParameterValueTypeName(ESPVT_NONE), "unknown");
    // Storage sizes are part of the contract. One byte is just enough for the value type's NONE
    // code of 255, whereas parameter types take two bytes although their codes would fit in one.
    EXPECT_EQ(sizeof(E_SHADER_PARAMETER_VALUE_TYPE), 1u);
    EXPECT_EQ(sizeof(E_SHADER_PARAMETER_TYPE), 2u);
}

// Checks all 19 x 19 pairs of requested and supplied value type, through both the predicate and
// the bit mask, so the two cannot drift apart.
TEST(ShaderVocabulary, ValueTypesAcceptOnlyTheirCompatibleSources) {
    const std::vector<u32> intOrFloat = {ESPVT_INT, ESPVT_FLOAT};
    const std::vector<u32> fourFloats = {ESPVT_FLOAT4, ESPVT_COLOR, ESPVT_COLORF};
    for (u32 parameter = 0; parameter < ESPVT_COUNT; ++parameter) {
        // By default a type accepts only itself. The two groups below replace this set, and each
        // contains the parameter itself, so the exact match stays accepted.
        std::vector<u32> accepted = {parameter};
        // Int and float are interchangeable as scalars. With codes 1 and 5, both should yield the
        // mask 0x22.
        if (parameter == ESPVT_INT || parameter == ESPVT_FLOAT) accepted = intOrFloat;
        // Colors and four-component floats bind to each other. With codes 8, 16 and 17, all three
        // should yield the mask 0x30100.
        if (parameter == ESPVT_FLOAT4 || parameter == ESPVT_COLOR || parameter == ESPVT_COLORF) accepted = fourFloats;
        for (u32 value = 0; value < ESPVT_COUNT; ++value) {
            const bool expected = std::find(accepted.begin(), accepted.end(), value) != accepted.end();
            EXPECT_EQ(isShaderParameterValueTypeAccepted(parameter, value), expected)
                << "parameter " << parameter << " value " << value;
            // Bit number value of the mask stands for that supplied type. ESPVT_NONE is 255 and
            // has no bit, so it is tested through the predicate alone.
            EXPECT_EQ((getShaderParameterValueTypeAcceptMask(parameter) >> value) & 1u, expected ? 1u : 0u);
        }
        // An unknown value type is never accepted by a typed parameter.
        EXPECT_FALSE(isShaderParameterValueTypeAccepted(parameter, ESPVT_NONE));
    }
    // Already covered by the loops, but kept as readable examples: neither a different component
    // count nor a different base type is converted, even for vectors.
    EXPECT_FALSE(isShaderParameterValueTypeAccepted(ESPVT_FLOAT3, ESPVT_FLOAT4));
    EXPECT_FALSE(isShaderParameterValueTypeAccepted(ESPVT_FLOAT3, ESPVT_INT3));
    // Where no value type is requested any value binds.
    for (u32 value = 0; value < ESPVT_COUNT; ++value) EXPECT_TRUE(isShaderParameterValueTypeAccepted(ESPVT_NONE, value));
    // The mask is empty although the predicate accepts everything for ESPVT_NONE. Code that tests
    // the mask directly must therefore handle this case first, or it would reject every value.
    EXPECT_EQ(getShaderParameterValueTypeAcceptMask(ESPVT_NONE), 0u);
}

// Splits the 65 codes into four consecutive blocks: 17 material, 12 light, 5 scene and 31
// automatic types. The literals are deliberate duplicates of the enum order, so moving a type
// across a boundary fails here.
TEST(ShaderVocabulary, ParameterTypeGroupsAndSubIds) {
    for (u32 type = 0; type < ESPT_COUNT; ++type) {
        // Adds the type's name to any failure in this iteration, since the bare comparisons below
        // would not tell which code was being tested.
        SCOPED_TRACE(getShaderParameterTypeName(type));
        // Summing the predicates as 0 or 1 catches both errors at once: 0 means a type belongs to
        // no group, 2 or more means groups overlap.
        const int groups = int(isMaterialParameterType(type)) + int(isLightParameterType(type)) +
                           int(isSceneParameterType(type)) + int(isAutomaticParameterType(type));
        EXPECT_EQ(groups, 1);
        EXPECT_EQ(isMaterialParameterType(type), type <= 16);
        EXPECT_EQ(isLightParameterType(type), type >= 17 && type <= 28);
        // Code 17, ESPT_LIGHT, is in the light group but is not a sub parameter; those begin with
        // the light position at 18.
        EXPECT_EQ(isLightSubParameterType(type), type >= 18 && type <= 28);
        EXPECT_EQ(isSceneParameterType(type), type >= 29 && type <= 33);
        EXPECT_EQ(isAutomaticParameterType(type), type >= 34);
        // Types that need an extra index or selector: texture (2), bone quaternions (14), the
        // light sub parameters, fog and clip plane (30 to 33), and texture bias (34). Scene
        // ambient light (29) is left out, so the scene group is not covered as a whole.
        const bool subId = type == 2 || type == 34 || type == 14 || (type >= 18 && type <= 28) ||
                           (type >= 30 && type <= 33);
        EXPECT_EQ(hasShaderParameterSubId(type), subId);
    }
    // The loop stops at 64, so this guards the open end: 255 also satisfies type >= 34, and a
    // predicate without an upper bound would call it automatic.
    EXPECT_FALSE(isAutomaticParameterType(ESPT_NONE));
    EXPECT_FALSE(hasShaderParameterSubId(ESPT_NONE));
    EXPECT_TRUE(isSamplerValueType(ESPVT_SAMPLERCUBE));
    // ESPVT_COLOR is code 16, directly after the last sampler at 15, so this checks the upper edge
    // of the sampler range.
    EXPECT_FALSE(isSamplerValueType(ESPVT_COLOR));
}

TEST(ShaderVocabulary, LightTypeCodesAndNames) {
    // The braced rows become a temporary vector that lives until the call returns, which is long
    // enough because the helper keeps no reference to it.
    expectNameList(getLightTypeNames(), {{ELT_POINT, "Point"},
                                         {ELT_SPOT, "Spot"},
                                         {ELT_DIRECTIONAL, "Directional"},
                                         {ELT_AMBIENT, "Ambient"}});
}

TEST(ShaderVocabulary, RenderStateCodesAndNames) {
    // Each list is checked by its own helper call, so a fatal failure in one still leaves the
    // following lists tested.
    expectNameList(getFrontFaceNames(), {{EFF_COUNTERCLOCKWISE, "Counterclockwise"}, {EFF_CLOCKWISE, "Clockwise"}});
    expectNameList(getCullFaceNames(),
                   {{ECULL_BACK, "Back"}, {ECULL_FRONT, "Front"}, {ECULL_FRONT_AND_BACK, "Front and Back"}});
    expectNameList(getFillModeNames(), {{EFILL_FILL, "Fill"}, {EFILL_LINE, "Line"}, {EFILL_POINT, "Point"}});
    expectNameList(getBlendEquationNames(), {{EBE_ADD, "Add"},
                                             {EBE_SUBTRACT, "Subtract"},
                                             {EBE_REVERSE_SUBTRACT, "Reverse Subtract"},
                                             {EBE_MIN, "Min"},
                                             {EBE_MAX, "Max"},
                                             {EBE_SEPARATE, "Separate"}});
    // Nine names put ECMP_SEPARATE at code 8, one more than three bits can hold.
    expectNameList(getCompareFunctionNames(), {{ECMP_NEVER, "Never"},
                                               {ECMP_LESS, "Less"},
                                               {ECMP_EQUAL, "Equal"},
                                               {ECMP_LESS_OR_EQUAL, "Less or Equal"},
                                               {ECMP_GREATER, "Greater"},
                                               {ECMP_NOT_EQUAL, "Not Equal"},
                                               {ECMP_GREATER_OR_EQUAL, "Greater or Equal"},
                                               {ECMP_ALWAYS, "Always"},
                                               {ECMP_SEPARATE, "Separate"}});
    expectNameList(getStencilOpNames(), {{ESO_KEEP, "Keep"},
                                         {ESO_ZERO, "Zero"},
                                         {ESO_REPLACE, "Replace"},
                                         {ESO_INCREMENT, "Increment"},
                                         {ESO_INCREMENT_WRAP, "Increment Wrap"},
                                         {ESO_DECREMENT, "Decrement"},
                                         {ESO_DECREMENT_WRAP, "Decrement Wrap"},
                                         {ESO_INVERT, "Invert"},
                                         {ESO_SEPARATE, "Separate"}});
    expectNameList(getBlendFactorNames(), {{EBLF_ZERO, "Zero"},
                                           {EBLF_ONE, "One"},
                                           {EBLF_SRC_COLOR, "Source Color"},
                                           {EBLF_ONE_MINUS_SRC_COLOR, "1 - Source Color"},
                                           {EBLF_SRC_ALPHA, "Source Alpha"},
                                           {EBLF_ONE_MINUS_SRC_ALPHA, "1 - Source Alpha"},
                                           {EBLF_DST_COLOR, "Destination Color"},
                                           {EBLF_ONE_MINUS_DST_COLOR, "1 - Destination Color"},
                                           {EBLF_DST_ALPHA, "Destination Alpha"},
                                           {EBLF_ONE_MINUS_DST_ALPHA, "1 - Destination Alpha"},
                                           {EBLF_CONSTANT_COLOR, "Constant Color"},
                                           {EBLF_ONE_MINUS_CONSTANT_COLOR, "1 - Constant Color"},
                                           {EBLF_CONSTANT_ALPHA, "Constant Alpha"},
                                           {EBLF_ONE_MINUS_CONSTANT_ALPHA, "1 - Constant Alpha"},
                                           {EBLF_SRC_ALPHA_SATURATE, "Source Alpha Saturate"},
                                           {EBLF_SEPARATE, "Separate"}});
    // Packed render states keep a blend equation in 3 bits and a blend factor in 4.
    EXPECT_LE(EBE_COUNT, 8);
    // The sixteen factors above fill codes 0 to 15, so four bits are fully used: one more factor
    // would need code 16 and a wider field. Six blend equations still leave codes 6 and 7 free in
    // their three bits.
    EXPECT_LE(EBLF_COUNT, 16);
}

} // namespace

}  // namespace shader_vocabulary_test
