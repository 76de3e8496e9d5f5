/*
 * Checks how the engine turns uniform and vertex attribute names into numeric codes, mostly by
 * running tables of names against expected results. The first tests cover the lookup of a
 * parameter type, which folds case and drops digits and bracketed text. Later ones cover what
 * those dropped digits mean, read again from the raw name as a sub id, an index or a light group.
 * The last tests reorder finished parameter records so that automatic ones come first. The lookups
 * share the process buffer's heap fallback setting, so tests that change it also check that a call
 * leaves it as found, and switch it back on afterwards.
 */
#include "video/EShaderParameterTypes.h"
#include "video/EVertexAttributes.h"
#include "video/ShaderNameMaps.h"
#include "zorvikCleanup.h"
#include "zorvikMemory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace name_map_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Brackets each test with the engine's cleanup callbacks. A test body's local objects are
// destroyed before TearDown runs, so shared strings and records held there have released their
// references by the time the callbacks run.
class NameMaps : public testing::Test {
protected:
    void SetUp() override { initCleanupCallbacks(); }
    void TearDown() override { runCleanupCallbacks(); }
};

// One row of the table below: a parameter type code and the spellings that must map to it. The
// spellings are already in normalised form, lower case and free of digits and brackets, so each
// one tests a direct match. The pointers refer to string literals and need no owner.
struct CodeNames {
    u16 code;
    std::vector<const char*> names;
};

// Every literal name of the parameter map, by code, in table order.
const std::vector<CodeNames> LiteralParameterNames = {
    {ESPT_MODEL_MATRIX_TRANSPOSE, {"matmodelt", "matmodeltrans", "matworldt", "matworldtrans", "modelt", "modeltrans", "modeltransposed", "worldt", "worldtrans", "worldtransposed"}},
    {ESPT_MODEL_VIEW_PROJECTION_MATRIX, {"wvp", "matwvp", "matmodelviewprojection", "matworldviewprojection", "worldviewprojectionmatrix", "modelviewprojection", "worldviewprojection"}},
    {ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE, {"matmodelviewprojectionit", "matworldviewprojectionit", "modelviewprojectionit", "modelviewprojectioninversetransposed", "worldviewprojectionit", "worldviewprojectioninversetransposed"}},
    {ESPT_MODEL_VIEW_INVERSE, {"matmodelviewi", "matmodelviewinv", "matworldviewi", "matworldviewinv", "modelviewi", "modelviewinv", "modelviewinverse", "worldviewi", "worldviewinv", "worldviewinverse"}},
    {ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE, {"wvpt", "matmodelviewprojectiont", "matmodelviewprojectiontrans", "matworldviewprojectiont", "matworldviewprojectiontrans", "modelviewprojectiont", "modelviewprojectiontrans", "modelviewprojectiontransposed", "worldviewprojectiont", "worldviewprojectiontrans", "worldviewprojectiontransposed"}},
    {ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE, {"matviewprojectionit", "viewprojectionit", "viewprojectioninversetransposed"}},
    {ESPT_PROJECTION_MATRIX_INVERSE, {"matprojectioni", "matprojectioninv", "projectioni", "projectioninv", "projectioninverse"}},
    {ESPT_VIEW_PROJECTION_MATRIX_INVERSE, {"matviewprojectioni", "matviewprojectioninv", "viewprojectioni", "viewprojectioninv", "viewprojectioninverse"}},
    {ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE, {"matviewit", "viewit", "viewinversetransposed"}},
    {ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE, {"matmodelit", "matworldit", "modelit", "modelinversetransposed", "worldit", "worldinversetransposed"}},
    {ESPT_MODEL_VIEW_MATRIX, {"matmodelview", "matworldview", "worldviewmatrix", "worldview", "modelviewmatrix", "modelview"}},
    {ESPT_VIEW_MATRIX, {"viewmatrix", "matview", "view"}},
    {ESPT_MODEL_MATRIX_INVERSE, {"matworldi", "matworldinv", "matmodeli", "matmodelinv", "worldi", "worldinv", "worldinverse", "modeli", "modelinv", "modelinverse"}},
    {ESPT_PROJECTION_MATRIX, {"matprojection", "projectionmatrix", "projection"}},
    {ESPT_VIEW_MATRIX_TRANSPOSE, {"matviewt", "matviewtrans", "viewt", "viewtrans"}},
    {ESPT_MODEL_VIEW_PROJECTION_INVERSE, {"matmodelviewprojectioni", "matmodelviewprojectioninv", "matworldviewprojectioni", "matworldviewprojectioninv", "modelviewprojectioni", "modelviewprojectioninv", "modelviewprojectioninverse", "worldviewprojectioni", "worldviewprojectioninv", "worldviewprojectioninverse"}},
    {ESPT_PROJECTION_MATRIX_TRANSPOSE, {"matprojectiont", "matprojectiontrans", "projectiont", "projectiontrans", "projectiontransposed"}},
    {ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE, {"matmodelviewit", "matworldviewit", "modelviewit", "modelviewinversetransposed", "worldviewit", "worldviewinversetransposed"}},
    {ESPT_MODEL_MATRIX, {"matmodel", "matworld", "worldmatrix", "world"}},
    {ESPT_VIEW_MATRIX_INVERSE, {"matviewi", "matviewinv", "viewi", "viewinv", "viewinverse"}},
    {ESPT_MODEL_VIEW_MATRIX_TRANSPOSE, {"matmodelviewt", "matmodelviewtrans", "matworldviewt", "matworldviewtrans", "modelviewt", "modelviewtrans", "modelviewtransposed", "worldviewt", "worldviewtrans", "worldviewtransposed"}},
    {ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE, {"matprojectionit", "projectionit", "projectioninversetransposed"}},
    {ESPT_TEXTURE_BIAS, {"texture_bias", "sampler_bias"}},
    {ESPT_POINT_SIZE, {"pointsize"}},
    {ESPT_VIEWPORT_DIMENSIONS, {"viewportdimension", "viewportsize"}},
    {ESPT_EYE_POSITION, {"eyepos", "eye_pos", "eyeposition", "eye_position", "cameraposition", "camerapos", "camera_position", "camera_pos"}},
    {ESPT_EYE_POSITION_OS, {"eyeposos", "eye_posos", "eyepositionos", "eye_positionos", "camerapositionos", "cameraposos", "camera_positionos", "camera_posos"}},
    {ESPT_CAMERA_NEAR_AND_FAR, {"camnearandfar"}},
    {ESPT_TIME, {"time", "systemtime"}},
    {ESPT_CONSTANT, {"constant"}},
    {ESPT_VIEWPORT_DIMENSIONS_INVERSE, {"viewportdimensioni", "viewportdimensioninv"}},
    {ESPT_VIEWPORT, {"viewport"}},
    {ESPT_LIGHT_SPECULAR_COLOR, {"light.specularcolor", "light.specular_color", "lightspecularcolor", "light_specular_color"}},
    {ESPT_LIGHT_DIRECTION, {"lightdir", "light.direction", "light_direction", "lightdirection"}},
    {ESPT_LIGHT_DIRECTION_OS, {"lightdiros", "light.directionos", "light_directionos", "lightdirectionos"}},
    {ESPT_LIGHT_SPOT_CUTOFF, {"light.spotcutoff", "light.spot_cutoff", "lightspotcutoff", "light_spot_cutoff"}},
    {ESPT_LIGHT_AMBIENT_COLOR, {"light.ambientcolor", "light.ambient_color", "lightambientcolor", "light_ambient_color"}},
    {ESPT_LIGHT_DIFFUSE_COLOR, {"lightcolor", "light.diffusecolor", "light.diffuse_color", "lightdiffusecolor", "light_diffuse_color"}},
    {ESPT_LIGHT_ATTENUATION, {"light.attenuation", "lightattenuation", "light_attenuation"}},
    {ESPT_LIGHT_POSITION, {"lightpos", "light.position", "light_position", "lightposition"}},
    {ESPT_LIGHT_POSITION_OS, {"lightposos", "light.positionos", "light_positionos", "lightpositionos"}},
    {ESPT_LIGHT_SPOT_EXPONENT, {"light.spotexponent", "light.spot_exponent", "lightspotexponent", "light_spot_exponent"}},
    {ESPT_FOG_COLOR, {"fogcolor", "fog_color", "fog.color"}},
    {ESPT_FOG_START_END, {"fogstartend", "fog_startend", "fog_start_end", "fog.startend", "fog.start_end"}},
    {ESPT_FOG_DENSITY, {"fogdensity", "fog_density", "fog.density"}},
    {ESPT_TEXTURE_MATRIX, {"mattexcoord", "texture_matrix", "texturematrix"}},
    {ESPT_TEXTURE_ENV_COLOR, {"textureenvcolor"}},
    {ESPT_TEXTURE, {"texture", "sampler"}},
    {ESPT_EMISSION_COLOR, {"emissioncolormaterial", "emissioncolor"}},
    {ESPT_SPECULAR_COLOR, {"specularcolormaterial", "specularcolor"}},
    {ESPT_DIFFUSE_COLOR, {"diffusecolormaterial", "diffusecolor"}},
    {ESPT_AMBIENT_COLOR, {"ambientcolormaterial", "ambientcolor"}},
    {ESPT_SHININESS, {"shininesscolormaterial", "shininess", "specularpower"}},
    {ESPT_WEIGHT_MASK, {"weightmask", "weight_mask"}},
    {ESPT_BONE_TEXTURE_PARAMS, {"bone_texture_params", "bonetextureparams"}},
    {ESPT_BONE_QUATERNIONS, {"bone_quat", "bonequat"}},
    {ESPT_BONE_MATRICES, {"bone_matrices", "bonematrices"}},
    {ESPT_BONE_TEXTURE, {"bone_texture", "bonetexture"}},
    {ESPT_CLIP_PLANE, {"clipplane", "clip_plane"}},
    {ESPT_SCENE_AMBIENT_LIGHT, {"sceneambientlight", "scene_ambient_light", "sceneambient", "scene_ambient", "ambientlightmodel", "ambient_light_model", "ambientlight", "ambient_light"}},
    {ESPT_ALPHA_REF, {"alpharef", "alpha_ref"}},
    {ESPT_COLORGEN_CONSTANT_COLOR, {"colorgencolor"}},
};

// Looks up each spelling twice, as written and in upper case, so a failure of the second check
// alone points to case folding rather than to a missing name.
TEST_F(NameMaps, EveryLiteralParameterNameGivesItsCode) {
    std::size_t total = 0;
    for (const CodeNames& row : LiteralParameterNames) {
        for (const char* name : row.names) {
            EXPECT_EQ(getShaderParameterTypeFromName(name), row.code) << name;
            // Upper case compares equal after normalisation.
            std::string upper(name);
            // The cast to unsigned char is needed because std::toupper is undefined for negative
            // values, which a plain char can hold.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(getShaderParameterTypeFromName(upper.c_str()), row.code) << upper;
            ++total;
        }
    }
    // Pins the size of the test's own table, so a spelling lost or added while editing the rows
    // doesn't go unnoticed. Change this number together with the table.
    EXPECT_EQ(total, 254u);
}

// The display name of a type must itself be accepted as a parameter name and lead back to the same
// code. Running over the codes from 0 to ESPT_COUNT - 1 also catches a name list that has slipped
// against the enumeration, because names[code] would then resolve to a neighbour.
TEST_F(NameMaps, TypeNamesAreNamesOfTheirOwnCode) {
    const char* const* names = getShaderParameterTypeNames();
    for (u32 code = 0; code < ESPT_COUNT; ++code) {
        EXPECT_EQ(getShaderParameterTypeFromName(names[code]), code) << names[code];
    }
    // Codes without literal names are reached through their type names only.
    EXPECT_EQ(getShaderParameterTypeFromName("Color"), ESPT_COLOR);
    EXPECT_EQ(getShaderParameterTypeFromName("light"), ESPT_LIGHT);
    EXPECT_EQ(getShaderParameterTypeFromName("Light Cone Angles"), ESPT_LIGHT_CONE_ANGLES);
    EXPECT_EQ(getShaderParameterTypeFromName("texture matrix"), ESPT_TEXTURE_MATRIX);
    // Combines both rules: the digit is dropped, leaving "clip plane" with its space. The literal
    // spellings are "clipplane" and "clip_plane", so this match has to come from the type name.
    EXPECT_EQ(getShaderParameterTypeFromName("Clip Plane2"), ESPT_CLIP_PLANE);
}

// Normalisation ignores case, drops digits and skips text inside square brackets, but keeps dots,
// underscores and spaces. "Light[2].DiffuseColor" and "light2.diffuseColor" therefore both become
// "light.diffusecolor", while "light1Position" becomes "lightposition", which is a separate entry
// in the map.
TEST_F(NameMaps, ParameterNamesAreNormalisedBeforeLookup) {
    struct Case {
        const char* name;
        u16 expected;
    };
    // The bracket cases follow a depth counter, and a character is copied only at depth 0. In
    // "wvp[[a]]" the depth goes 1, 2, 1, 0 and "wvp" remains. In "]wvp" it stays at -1, so the
    // result is empty and matches nothing. Digits go wherever they stand, which is why
    // "world2matrix" is found as "worldmatrix".
    const Case cases[] = {
        {"WorldViewProjectionMatrix", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"wvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"MatWorldViewProjection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"modelViewProjection", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"u_wvp", ESPT_NONE}, // no prefix is stripped
        {"Light[2].DiffuseColor", ESPT_LIGHT_DIFFUSE_COLOR},
        {"light2.diffuseColor", ESPT_LIGHT_DIFFUSE_COLOR},
        {"LIGHT.DIFFUSECOLOR3", ESPT_LIGHT_DIFFUSE_COLOR},
        {"Light[1].Position", ESPT_LIGHT_POSITION},
        {"light1Position", ESPT_LIGHT_POSITION},
        {"lightDir", ESPT_LIGHT_DIRECTION},
        {"lightColor", ESPT_LIGHT_DIFFUSE_COLOR},
        {"texture_bias1", ESPT_TEXTURE_BIAS},
        {"Texture3", ESPT_TEXTURE},
        {"diffuseMap", ESPT_NONE},
        {"boneQuat[10]", ESPT_BONE_QUATERNIONS},
        {"ClipPlane3", ESPT_CLIP_PLANE},
        {"clip_plane[3]", ESPT_CLIP_PLANE},
        {"fog.Color", ESPT_FOG_COLOR},
        {"model view projection matrix", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"Model View Projection Matrix [0]", ESPT_NONE}, // keeps a trailing space
        {"w]x[vp", ESPT_MODEL_VIEW_PROJECTION_MATRIX}, // ']' drops to depth -1, '[' brings it back
        {"wv[x]p", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"wvp[[a]]", ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"]wvp", ESPT_NONE}, // nothing is copied below depth 0
        {"", ESPT_NONE},
        {"world2matrix", ESPT_MODEL_MATRIX},
    };
    for (const Case& c : cases) EXPECT_EQ(getShaderParameterTypeFromName(c.name), c.expected) << c.name;
    // A null name is valid input and gives the same answer as an unknown one, so callers needn't
    // test for it first.
    EXPECT_EQ(getShaderParameterTypeFromName(nullptr), ESPT_NONE);
}

// The lookups may change the heap fallback setting while they work but must put back the value
// they found. Both values are tried, because a lookup that ended by setting a fixed value would
// still pass with one of them.
TEST_F(NameMaps, LookupRestoresTheCallersFallbackSetting) {
    memory::setProcessBufferHeapFallback(false);
    EXPECT_EQ(getShaderParameterTypeFromName("wvp"), ESPT_MODEL_VIEW_PROJECTION_MATRIX);
    EXPECT_EQ(getVertexAttributeFromName("normal"), EVA_NORMAL);
    // Index parsing is held to the same rule as the two map lookups, so it belongs between the
    // switch to false and the check that the setting is still false.
    EXPECT_EQ(parseIndexAfter("light3", "light"), 3);
    EXPECT_FALSE(memory::getProcessBufferHeapFallback());
    // The second round also leaves the fallback switched on for whatever runs next in this
    // process.
    memory::setProcessBufferHeapFallback(true);
    EXPECT_EQ(getShaderParameterTypeFromName("wvp"), ESPT_MODEL_VIEW_PROJECTION_MATRIX);
    EXPECT_TRUE(memory::getProcessBufferHeapFallback());
}

// Names of more than a million characters must still be handled correctly and not be cut short.
// The fallback has to be on here, since the arenas can't hold a working copy of such a name.
TEST_F(NameMaps, LongNamesFallBackToTheGeneralHeap) {
    // Longer than any process buffer arena.
    std::string longName(1 << 20, 'x');
    // Puts a known name at the very end. The lookup compares the whole normalised name, so the
    // long run of x must prevent a match, for parameters and vertex attributes alike.
    longName += "wvp";
    EXPECT_EQ(getShaderParameterTypeFromName(longName.c_str()), ESPT_NONE);
    // Here the input is just as long, but its digits are dropped and only "wvp" is left. The
    // lookup has to succeed, which shows that the length of the raw name alone doesn't make it
    // fail.
    const std::string digitsOnly = std::string(1 << 20, '7') + "wvp";
    EXPECT_EQ(getShaderParameterTypeFromName(digitsOnly.c_str()), ESPT_MODEL_VIEW_PROJECTION_MATRIX);
    EXPECT_EQ(getVertexAttributeFromName(longName.c_str()), 255);
    // The keyword lies behind a million other characters, so this passes only if the search
    // reaches the end of the name.
    EXPECT_EQ(parseIndexAfter((std::string(1 << 20, 'a') + "light12").c_str(), "light"), 12);
}

// Vertex attribute names follow other rules than parameter names: digits are significant, and a
// prefix up to the first dot is removed. "in.Normal" is looked up as "normal", but "a.b.texcoord1"
// still has "b." in front and fails. The result 255 means that no attribute matches.
TEST_F(NameMaps, VertexAttributeNames) {
    struct Case {
        const char* name;
        u16 expected;
    };
    // Accepted numbers end before the enumeration does: "texcoord7" is known while "texcoord8"
    // gives 255, although the name list checked in the next test goes up to TexCoord15.
    const Case cases[] = {
        {"vertex", EVA_POSITION},     {"pos", EVA_POSITION},           {"position", EVA_POSITION},
        {"vertices", EVA_POSITION},   {"Vertex", EVA_POSITION},        {"coord", EVA_TEXCOORD0},
        {"coord0", EVA_TEXCOORD0},    {"texcoord", EVA_TEXCOORD0},     {"texcoord0", EVA_TEXCOORD0},
        {"normal", EVA_NORMAL},       {"normals", EVA_NORMAL},         {"in.Normal", EVA_NORMAL},
        {"diffuse", EVA_COLOR0},      {"color", EVA_COLOR0},           {"color0", EVA_COLOR0},
        {"color1", EVA_COLOR1},       {"secondarycolor", EVA_COLOR1},  {"alternatecolor", EVA_COLOR1},
        {"tangent", EVA_TANGENT0},    {"tangents", EVA_TANGENT0},      {"tangent0", EVA_TANGENT0},
        {"tangent1", EVA_TANGENT1},   {"tangent2", EVA_TANGENT2},      {"tangent3", EVA_TANGENT3},
        {"binormal", EVA_BINORMAL0},  {"binormals", EVA_BINORMAL0},    {"binormal0", EVA_BINORMAL0},
        {"binormal1", EVA_BINORMAL1}, {"binormal2", EVA_BINORMAL2},    {"binormal3", EVA_BINORMAL3},
        {"skinweights", EVA_SKIN_WEIGHTS}, {"skinweight", EVA_SKIN_WEIGHTS},
        {"skinindices", EVA_SKIN_INDICES}, {"SkinIndex", EVA_SKIN_INDICES},
        {"TEXCOORD7", EVA_TEXCOORD7}, {"texcoord8", 255},              {"coord8", 255},
        {"a.b.texcoord1", 255},       {"tangent4", 255},               {"", 255},
        {"attr.", 255},               {"u_position", 255},
    };
    for (const Case& c : cases) EXPECT_EQ(getVertexAttributeFromName(c.name), c.expected) << c.name;
    // Position has code 0 and TexCoord0 has code 1, so set n has code n + 1; "coord7" and
    // "texcoord7" both give 8. An insertion ahead of the texture coordinates in the enumeration
    // would break this.
    for (u32 n = 1; n <= 7; ++n) {
        const std::string coord = "coord" + std::to_string(n);
        const std::string texcoord = "texcoord" + std::to_string(n);
        EXPECT_EQ(getVertexAttributeFromName(coord.c_str()), n + 1) << coord;
        EXPECT_EQ(getVertexAttributeFromName(texcoord.c_str()), n + 1) << texcoord;
    }
    EXPECT_EQ(getVertexAttributeFromName(nullptr), 255);
}

// These lists are indexed directly by code, so their order is part of the contract. Each is closed
// by a null pointer at the position of its count, which lets a caller walk it without knowing the
// length.
TEST_F(NameMaps, VertexAttributeNameListsFollowTheCodes) {
    const char* const* names = getVertexAttributeNames();
    const std::vector<std::string> expected = {
        "Position",   "TexCoord0",  "TexCoord1",  "TexCoord2",  "TexCoord3",   "TexCoord4",   "TexCoord5",
        "TexCoord6",  "TexCoord7",  "TexCoord8",  "TexCoord9",  "TexCoord10",  "TexCoord11",  "TexCoord12",
        "TexCoord13", "TexCoord14", "TexCoord15", "Normal",     "Color0",      "Color1",      "Tangent0",
        "Tangent1",   "Tangent2",   "Tangent3",   "Binormal0",  "Binormal1",   "Binormal2",   "Binormal3",
        "SkinWeights", "SkinIndices"};
    // Has to be an ASSERT: if the enumeration grew, the loop below would otherwise read past the
    // end of the expected list.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(EVA_COUNT));
    // Because one side is a std::string, this compares the text and not the pointers.
    for (u32 i = 0; i < EVA_COUNT; ++i) EXPECT_EQ(names[i], expected[i]);
    EXPECT_EQ(names[EVA_COUNT], nullptr);

    const char* const* types = getVertexAttributeValueTypeNames();
    const std::vector<std::string> expectedTypes = {"Byte", "Unsigned Byte", "Short", "Unsigned Short",
                                                    "Int",  "Unsigned Int",  "Float"};
    for (u32 i = 0; i < EVAVT_COUNT; ++i) EXPECT_EQ(types[i], expectedTypes[i]);
    EXPECT_EQ(types[EVAVT_COUNT], nullptr);
}

// The parser finds the first occurrence of the keyword, ignoring case, then takes the first run of
// digits after it, even when other characters lie between. So "LIGHT_x_7" gives 7 and
// "light2light5" gives 2, while the digit in "pos1light" comes too early to count. The result 255
// stands for no keyword or no number.
TEST_F(NameMaps, ParseIndexAfterKeyword) {
    struct Case {
        const char* name;
        const char* keyword;
        u8 expected;
    };
    // The number is kept in eight bits and wraps without an error: 300 - 256 = 44. The long case
    // is 10 to the power of 21, which is a multiple of 256 and so gives 0. It also shows that a
    // digit run too long for any integer type is accepted.
    const Case cases[] = {
        {"Light3Position", "light", 3},  {"light[12].pos", "light", 12}, {"light300Pos", "light", 44},
        {"lightDir", "light", 255},      {"ambient", "light", 255},      {"LIGHT_x_7", "light", 7},
        {"light2light5", "light", 2},    {"pos1light", "light", 255},    {"", "light", 255},
        {"light1000000000000000000000", "light", 0}, // the value modulo 256
    };
    for (const Case& c : cases) EXPECT_EQ(parseIndexAfter(c.name, c.keyword), c.expected) << c.name;
    EXPECT_EQ(parseIndexAfter(nullptr, "light"), 255);
}

// The sub id must be read from the raw name, since normalisation has removed the digits by the
// time the type is known. The type decides how a name without a number is treated: a light
// property, clip plane, fog value or texture gets 0, so a single unnumbered light is light 0,
// while bone quaternions get 255.
TEST_F(NameMaps, SubIdsComeFromTheRawName) {
    struct Case {
        const char* name;
        u32 type;
        u8 expected;
    };
    // For textures either keyword may carry the number, and the earlier one wins in
    // "sampler5texture2", giving 5. Types without instances, such as the matrices, ignore a
    // trailing digit, so "wvp1" has no sub id and gives 255.
    const Case cases[] = {
        {"Light[1].Position", ESPT_LIGHT_POSITION, 1},
        {"light1Position", ESPT_LIGHT_POSITION, 1},
        {"light.position", ESPT_LIGHT_POSITION, 0},
        {"light300Pos", ESPT_LIGHT_POSITION, 44},
        {"lightcone4", ESPT_LIGHT_CONE_ANGLES, 4},
        {"light7", ESPT_LIGHT, 255}, // whole lights have no sub id
        {"boneQuat[10]", ESPT_BONE_QUATERNIONS, 10},
        {"bone_quat2", ESPT_BONE_QUATERNIONS, 2},
        {"bones", ESPT_BONE_QUATERNIONS, 255},
        {"ClipPlane3", ESPT_CLIP_PLANE, 3},
        {"clip_plane[3]", ESPT_CLIP_PLANE, 3},
        {"clipplane", ESPT_CLIP_PLANE, 0},
        {"fog.Color", ESPT_FOG_COLOR, 0},
        {"fogDensity2", ESPT_FOG_DENSITY, 2},
        {"FogStartEnd3", ESPT_FOG_START_END, 3},
        {"texture_bias1", ESPT_TEXTURE_BIAS, 1},
        {"sampler_bias", ESPT_TEXTURE_BIAS, 0},
        {"Texture3", ESPT_TEXTURE, 3},
        {"sampler5texture2", ESPT_TEXTURE, 5},
        {"diffuseMap", ESPT_TEXTURE, 0},
        {"wvp1", ESPT_MODEL_VIEW_PROJECTION_MATRIX, 255},
        {"color1", ESPT_COLOR, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(getShaderParameterSubIDFromName(c.name, c.type), c.expected) << c.name;
}

// An unknown name isn't an error: the caller chooses the type from the kind of uniform and then
// asks for the sub id. The replacement has to come first because the sub id depends on the type
// passed in. makeShader in the support header takes the same two steps.
TEST_F(NameMaps, ReflectionDefaultsForUnknownUniforms) {
    // What the GLSL reflection does with a sampler2D uniform named diffuseMap.
    u16 type = getShaderParameterTypeFromName("diffuseMap");
    EXPECT_EQ(type, ESPT_NONE);
    type = ESPT_TEXTURE;
    EXPECT_EQ(getShaderParameterSubIDFromName("diffuseMap", type), 0);
}

// A group name is the lower-case word "light" plus the number directly after it, whether bare or
// in brackets, so "LIGHT[3].pos" and "light3" would share a group. Text before the keyword is
// dropped, as in "u_light12_dir". The digits are copied as text and not converted, so "light007"
// keeps its zeros and differs from "light7".
TEST_F(NameMaps, LightGroupNames) {
    struct Case {
        const char* name;
        const char* expected; // null: no group
    };
    const Case cases[] = {
        {"ambient", nullptr},   {"Light", "light"},          {"Light0Position", "light0"},
        {"u_light12_dir", "light12"}, {"lightDir", "light"}, {"LIGHT[3].pos", "light3"},
        {"light007", "light007"}, {"", nullptr},
    };
    for (const Case& c : cases) {
        core::SSharedString group = getLightParameterGroupName(c.name);
        // A name without the keyword must give an empty shared string. The loop moves on here
        // because there is no entry whose text or count could be examined.
        if (!c.expected) {
            EXPECT_EQ(group.get(), nullptr) << c.name;
            continue;
        }
        // Stops the test on a missing group, since the lines after it read through the entry.
        ASSERT_NE(group.get(), nullptr) << c.name;
        EXPECT_STREQ(group.get(), c.expected);
        // A shared string: the same entry as any other holder of the text, one reference ours
        // (other holders, such as the name maps, may keep theirs).
        const s32 before = group.entry()->count;
        // Creating a second string from equal text must find the existing entry rather than make a
        // new one. The count is read just before this, so the expected rise of one holds however
        // many references exist elsewhere.
        core::SSharedString same(c.expected);
        EXPECT_EQ(group, same);
        EXPECT_EQ(group.entry()->count, before + 1);
    }
}

// Builds one record per type, named p0, p1 and so on after its starting position. The names let a
// test follow a record through the reordering even where several have the same type.
std::vector<SShaderParameter> makeRecords(const std::vector<u16>& types) {
    std::vector<SShaderParameter> records(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        records[i].Name = core::SSharedString(("p" + std::to_string(i)).c_str());
        records[i].Semantic = types[i];
    }
    return records;
}

// The partition is stable: automatic records move to the front and both groups keep their relative
// order. From 40, 2, 36, 34, 64, 0 the records 40, 36 and 64 go ahead, followed by 2, 34 and 0.
// The return value, here 3, is the size of the front group, which makeShader passes on as the
// automatic parameter count.
TEST_F(NameMaps, PartitionPutsAutomaticParametersFirstInOrder) {
    std::vector<SShaderParameter> records = makeRecords({40, 2, 36, 34, 64, 0});
    EXPECT_EQ(partitionAutomaticShaderParameters(records.data(), 6), 3);
    const u16 order[] = {40, 36, 64, 2, 34, 0};
    const char* names[] = {"p0", "p2", "p4", "p1", "p3", "p5"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(records[i].Semantic, order[i]);
        EXPECT_STREQ(records[i].Name.get(), names[i]);
        // Each name is still referenced exactly once (by its record).
        EXPECT_EQ(records[i].Name.entry()->count, 1) << names[i];
    }

    std::vector<SShaderParameter> none = makeRecords({0, 1, 2});
    EXPECT_EQ(partitionAutomaticShaderParameters(none.data(), 3), 0);
    EXPECT_EQ(none[0].Semantic, 0);
    EXPECT_EQ(none[2].Semantic, 2);

    // With nothing but automatic records the order stays as it is and the whole length is
    // returned. Type 35 belongs to the front group, while 34 in the first set stayed behind, so
    // the two cases together fix that boundary.
    std::vector<SShaderParameter> all = makeRecords({35, 63});
    EXPECT_EQ(partitionAutomaticShaderParameters(all.data(), 2), 2);
    EXPECT_EQ(all[0].Semantic, 35);

    // A length of zero returns 0 and leaves the array alone, even though the pointer is valid and
    // the first record is automatic.
    EXPECT_EQ(partitionAutomaticShaderParameters(records.data(), 0), 0);
    EXPECT_EQ(records[0].Semantic, 40);
}

// The partition must give the same result whether or not it can get a temporary buffer. The test
// runs it once without and once with the fallback and compares the two outcomes record by record.
TEST_F(NameMaps, PartitionWithoutScratchSpaceKeepsTheSameOrder) {
    // With the fall-back off and more records than the main thread's arena holds, no scratch
    // space comes.
    std::vector<u16> types;
    // Every third record gets a type from 40 to 59 and the others one from 0 to 29, so i = 3 gives
    // 43 and i = 4 gives 4. Both groups are thus interleaved along the full length, and types
    // repeat many times.
    for (int i = 0; i < 6000; ++i) types.push_back(static_cast<u16>(i % 3 == 0 ? 40 + i % 20 : i % 30));
    std::vector<SShaderParameter> records = makeRecords(types);
    memory::setProcessBufferHeapFallback(false);
    const u16 front = partitionAutomaticShaderParameters(records.data(), static_cast<u32>(records.size()));
    EXPECT_FALSE(memory::getProcessBufferHeapFallback());
    // The fallback must be on again before the reference run below, or that run would lack scratch
    // space too and the comparison would prove nothing.
    memory::setProcessBufferHeapFallback(true);
    std::vector<SShaderParameter> expected = makeRecords(types);
    EXPECT_EQ(partitionAutomaticShaderParameters(expected.data(), static_cast<u32>(expected.size())), front);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // ASSERT ends the test at the first difference, because one misplaced record would shift
        // many that follow and flood the output.
        ASSERT_EQ(records[i].Semantic, expected[i].Semantic) << i;
        // Types repeat, so equal types alone wouldn't show that the order within a group is the
        // same. The names are unique within a set and settle it.
        ASSERT_EQ(records[i].Name, expected[i].Name) << i;
    }
}

} // namespace

}  // namespace name_map_test
