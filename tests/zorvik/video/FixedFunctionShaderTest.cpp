/*
 * Packs fixed-function states into key words, has the shader manager turn them into shaders, and
 * checks what comes out: bit positions, sharing of equal states, parameter and attribute lists,
 * limits, serialisation, and the keys arriving from compiled effects. An SState pairs the vertex
 * word with the fragment block; the fixture's make passes it to the driver's manager and holds the
 * shader until TearDown. Shaders are let go before the driver, and the static creator hook in the
 * factory is cleared after it, so that no test inherits another's state.
 */
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/video/DriverTestSupport.h"

#include "CAttributes.h"
#include "collada/CColladaDatabase.h"
#include "collada/CColladaFactory.h"
#include "scene/BatchBakers.h"
#include "scene/FixedFunctionKeys.h"
#include "video/CFixedGLShaderManager.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/EVertexAttributes.h"
#include "video/FixedGLShader.h"

#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace fixed_function_shader_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// A driver of the fixed-function family with the fixed-function shader manager and adjustable
// limits.
class CFixedTestDriver : public drivertest::CTestDriver {
public:
    explicit CFixedTestDriver(u32 hardwareLights = 8, u32 clipPlanes = 6)
        : drivertest::CTestDriver(new CFixedGLShaderManager()), m_clipPlanes(clipPlanes) {
        // Runs in the constructor body, when the base has its shader manager and m_clipPlanes is
        // set, so getMaxUserClipPlanes already answers with the chosen limit.
        initGlobalParameters(hardwareLights, 8, 8);
    }
    E_DRIVER_TYPE getDriverType() const override { return EDT_OGLES1; }
    u32 getMaxUserClipPlanes() const override { return m_clipPlanes; }
    // Sets the base's limit directly. Call it before making a shader, since the shader's lists are
    // cut to the limit when they are built.
    void setTextureUnitCount(u32 count) { m_textureUnitCount = count; }
    // The cast holds because the constructor always installs this kind of manager.
    CFixedGLShaderManager& shaders() { return *static_cast<CFixedGLShaderManager*>(getShaderManager()); }

private:
    u32 m_clipPlanes;
};

// A complete state in its default form. The vertex word starts at zero on its own, while the
// fragment block gets its defaults, among them the combiner word of each unit, from the explicit
// call.
struct SState {
    SFixedGLVertexAttributes Vertex;
    SFixedGLFragmentAttributes Fragment;
    SState() { initFragmentAttributes(Fragment); }
};

u32 bitsOf(f32 f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Keeps the shader's own order, so comparing the result with a list also checks the order of the
// attributes.
std::vector<std::string> attributeNames(const IShader& s) {
    std::vector<std::string> out;
    for (u32 i = 0; i < s.getVertexAttributeCount(); ++i) out.push_back(s.getVertexAttributes()[i].Name.c_str());
    return out;
}

// Reads stage 0 only. The table test checks separately that stage 1 has no parameters.
std::vector<std::string> parameterNames(const IShader& s) {
    std::vector<std::string> out;
    for (u32 i = 0; i < s.getParameterCount(0); ++i) out.push_back(s.getParameters(0)[i].Name.c_str());
    return out;
}

// Widens the bytes to int, so a failing comparison prints unit numbers and not characters.
std::vector<int> unitList(const u8* begin, const u8* end) { return std::vector<int>(begin, end); }

class FixedFunctionShader : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = new CFixedTestDriver();
    }
    void TearDown() override {
        // The order matters: the shaders go while their manager still exists, since one that
        // outlives it has to take its own copy of the keys. The creator hook is static and is set
        // by making a driver, so it is cleared here for the next test.
        Held.clear();
        Driver->drop();
        collada::CColladaFactory::setFixedShaderCreator(nullptr);
        runCleanupCallbacks();
    }
    // The reference stays good until TearDown, or until the test empties Held. Growing the vector
    // moves only the pointers, so references from earlier calls remain valid. An empty name leaves
    // the shader with just the name made from its keys.
    FixedGLShader& make(const SState& s, const c8* name = "") {
        Held.push_back(Driver->shaders().createShader(name, s.Vertex, s.Fragment));
        return *static_cast<FixedGLShader*>(Held.back().get());
    }

    qxtest::RecordingLogger Log;
    CFixedTestDriver* Driver = nullptr;
    std::vector<boost::intrusive_ptr<IShader>> Held;
};

} // namespace

// Sets one field at a time on a default state and compares whole words, so a setter that spills
// into a neighbouring field fails as well. Texture generation takes three bits per unit from bit
// 16: unit 1 starts at 16 + 3 = 19 and unit 3 at 16 + 9 = 25.
TEST_F(FixedFunctionShader, KeyFieldsSitAtTheirBits) {
    struct Case {
        const char* what;
        std::function<void(SState&)> set;
        u32 vertexWord;
        u32 fragmentWord;
        u32 unit1Combiner; // combiner word of unit 1 (derived bits not refreshed)
    };
    // The combiner starts from its default and not from zero, so the expected values clear a field
    // before setting it wherever the default has bits there.
    const u32 d = SFixedGLTexEnv::DefaultCombiner;
    const Case cases[] = {
        {"colour material", [](SState& s) { s.Vertex.setColorMaterialEnable(true); }, 1u << 0, 0, d},
        {"normalize", [](SState& s) { s.Vertex.setNormalizeEnable(true); }, 1u << 1, 0, d},
        {"smooth", [](SState& s) { s.Vertex.setShadeModel(ESM_SMOOTH); }, 1u << 2, 0, d},
        {"two-sided", [](SState& s) { s.Vertex.setLightModelTwoSideEnable(true); }, 1u << 3, 0, d},
        {"255 lights", [](SState& s) { s.Vertex.setLightCount(255); }, 0xFFu << 4, 0, d},
        {"exp2 fog", [](SState& s) { s.Vertex.setFogMode(EFM_EXP2); }, 3u << 12, 0, d},
        {"nicest hint", [](SState& s) { s.Vertex.setFogHint(EH_NICEST); }, 1u << 14, 0, d},
        {"unit 3 sphere map", [](SState& s) { s.Vertex.setTexGenMode(3, ETGM_SPHERE_MAP); }, 2u << 25, 0, d},
        {"unit 1 simple sphere", [](SState& s) { s.Vertex.setTexGenMode(1, ETGM_SIMPLE_SPHERE_MAP); }, 1u << 19, 0, d},
        {"constant colour gen", [](SState& s) { s.Vertex.setColorGenMode(ECGM_CONSTANT_COLOR); }, 7u << 28, 0, d},
        {"alpha test", [](SState& s) { s.Fragment.setAlphaTestEnable(true); }, 0, 1u << 0, d},
        {"alpha func 7", [](SState& s) { s.Fragment.setAlphaFunc(7); }, 0, 7u << 1, d},
        {"4 units", [](SState& s) { s.Fragment.setActiveUnitCount(4); }, 0, 4u << 4, d},
        {"clip plane 5", [](SState& s) { s.Fragment.setClipPlaneEnable(5, true); }, 0, 1u << 12, d},
        {"coord replace 2", [](SState& s) { s.Fragment.setCoordReplace(2, true); }, 0, 1u << 15, d},
        {"rgb dot3", [](SState& s) { s.Fragment.Units[1].setRGBCombineMode(ETCM_DOT3_RGB); }, 0, 0, (d & ~7u) | 6},
        {"alpha add", [](SState& s) { s.Fragment.Units[1].setAlphaCombineMode(ETCM_ADD); }, 0, 0, (d & ~(7u << 3)) | (2u << 3)},
        {"rgb operand 2", [](SState& s) { s.Fragment.Units[1].setRGBOperand(2, ETCO_ONE_MINUS_SRC_ALPHA); }, 0, 0, d | (3u << 10)},
        {"alpha operand 0", [](SState& s) { s.Fragment.Units[1].setAlphaOperand(0, ETCO_SRC_COLOR); }, 0, 0, d & ~(3u << 12)},
        {"rgb source 1", [](SState& s) { s.Fragment.Units[1].setRGBSource(1, ETCS_PRIMARY_COLOR); }, 0, 0, d | (3u << 20)},
        {"alpha source 2", [](SState& s) { s.Fragment.Units[1].setAlphaSource(2, ETCS_TEXTURE); }, 0, 0, d & ~(3u << 28)},
    };
    for (const Case& c : cases) {
        SState s;
        c.set(s);
        // The block seen as raw memory: four units of four words each, then the word with the
        // alpha, unit count, clip plane and coordinate flags at index 16. Within a unit the words
        // are mode, combiner, RGB scale and alpha scale, so unit 1's combiner is word 4 * 1 + 1 =
        // 5.
        u32 words[17];
        std::memcpy(words, &s.Fragment, sizeof(words));
        EXPECT_EQ(s.Vertex.Word, c.vertexWord) << c.what;
        EXPECT_EQ(words[16], c.fragmentWord) << c.what;
        EXPECT_EQ(words[4 + 1], c.unit1Combiner) << c.what;
        for (u32 u : {0u, 2u, 3u}) EXPECT_EQ(words[4 * u + 1], d) << c.what << " touched unit " << u;
    }
}

TEST_F(FixedFunctionShader, DefaultUnitRecordIsModulateWithItsCombinerWordAndUnitScales) {
    SState s;
    u32 words[17];
    std::memcpy(words, &s.Fragment, sizeof(words));
    for (int u = 0; u < 4; ++u) {
        EXPECT_EQ(words[4 * u], static_cast<u32>(ETEM_MODULATE));
        // Two bits per argument: the three alpha operands from bit 12 are 2, source alpha. The RGB
        // sources from bit 18 and the alpha sources from bit 24 both read 0, 2, 1: texture,
        // previous, constant. Bit 30 is the derived flag for reading the texture. Everything else
        // is zero, which stands for modulate and source colour.
        EXPECT_EQ(words[4 * u + 1], 0x5862A000u);
        EXPECT_EQ(words[4 * u + 2], bitsOf(1.0f));
        EXPECT_EQ(words[4 * u + 3], bitsOf(1.0f));
    }
    const SFixedGLTexEnv& t = s.Fragment.Units[0];
    for (u32 a = 0; a < 3; ++a) {
        EXPECT_EQ(t.getRGBOperand(a), static_cast<u32>(ETCO_SRC_COLOR));
        EXPECT_EQ(t.getAlphaOperand(a), static_cast<u32>(ETCO_SRC_ALPHA));
    }
    // Argument order as the accessors return it. The constant sits in the third argument, which
    // modulate does not read, so readsConstant is false below.
    const u32 sources[] = {ETCS_TEXTURE, ETCS_PREVIOUS, ETCS_CONSTANT};
    for (u32 a = 0; a < 3; ++a) {
        EXPECT_EQ(t.getRGBSource(a), sources[a]);
        EXPECT_EQ(t.getAlphaSource(a), sources[a]);
    }
    EXPECT_TRUE(t.readsTexture());
    EXPECT_FALSE(t.readsConstant());
}

TEST_F(FixedFunctionShader, NameTablesHoldTheWrittenNames) {
    struct Case {
        const c8* const* names;
        std::vector<std::string> expected;
    };
    // Compared character by character, because content files and written attributes carry these
    // strings. That includes the space at the end of the last colour generation name, without
    // which the name would not match.
    const Case cases[] = {
        {getShadeModelNames(), {"Flat", "Smooth"}},
        {getFogModeNames(), {"None", "Linear", "Exp", "Exp2"}},
        {getHintNames(), {"Fastest", "Nicest", "Don't Care"}},
        {getTextureEnvModeNames(), {"Modulate", "Replace", "Decal", "Blend", "Add", "Combine"}},
        {getTextureCombineModeNames(),
         {"Modulate", "Replace", "Add", "Add Signed", "Interpolate", "Substract", "DOT3 RGB"}},
        {getTextureCombineSourceNames(), {"Texture", "Constant", "Previous", "Primary Color"}},
        {getTextureCombineOperandNames(), {"Source Color", "1 - Source Color", "Source Alpha", "1 - Source Alpha"}},
        {getTexGenModeNames(), {"None", "Simple Sphere Map", "Sphere Map"}},
        {getColorGenModeNames(),
         {"None", "Skinned Mesh - ObjectSpace Directional Light", "Skinned Mesh - ObjectSpace Point Light",
          "ObjectSpace Directional Light", "ObjectSpace Point Light", "TangentSpace Directional Light",
          "TangentSpace Point Light "}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // A null pointer ends each table, so the loop needs no count, and an entry too many or too
        // few shows up in the comparison.
        for (const c8* const* n = c.names; *n; ++n) got.push_back(*n);
        EXPECT_EQ(got, c.expected);
    }
}

// Outside combine mode the sources do not matter: modulate reports the texture even with all
// sources set to the constant. In combine mode the function decides how many arguments count: one
// for replace, three for interpolate, two for the others with a name. RGB and alpha are looked at
// separately, and either is enough to set a flag.
TEST_F(FixedFunctionShader, DerivedFlagsFollowWhatTheUnitReads) {
    struct Case {
        const char* what;
        u32 mode, rgbFunction, alphaFunction;
        u32 rgbSources[3], alphaSources[3];
        bool texture, constant;
    };
    // One-letter names keep the rows readable; each row lists the RGB sources first and the alpha
    // sources second.
    const u32 T = ETCS_TEXTURE, C = ETCS_CONSTANT, P = ETCS_PREVIOUS, Q = ETCS_PRIMARY_COLOR;
    const Case cases[] = {
        {"modulate mode", ETEM_MODULATE, 0, 0, {C, C, C}, {C, C, C}, true, false},
        {"blend mode", ETEM_BLEND, 0, 0, {P, P, P}, {P, P, P}, true, true},
        {"decal mode", ETEM_DECAL, 0, 0, {P, P, P}, {P, P, P}, true, false},
        {"interpolate T P C", ETEM_COMBINE, ETCM_INTERPOLATE, ETCM_MODULATE, {T, P, C}, {T, P, P}, true, true},
        {"modulate T P", ETEM_COMBINE, ETCM_MODULATE, ETCM_MODULATE, {T, P, C}, {T, P, C}, true, false},
        {"replace reads only source 0", ETEM_COMBINE, ETCM_REPLACE, ETCM_REPLACE, {P, T, C}, {Q, C, T}, false, false},
        {"replace of the constant", ETEM_COMBINE, ETCM_REPLACE, ETCM_REPLACE, {C, T, T}, {P, P, P}, false, true},
        {"subtract reads two sources", ETEM_COMBINE, ETCM_SUBTRACT, ETCM_ADD_SIGNED, {P, C, T}, {Q, P, T}, false, true},
        {"dot3 reads two sources", ETEM_COMBINE, ETCM_DOT3_RGB, ETCM_ADD, {P, T, C}, {P, P, C}, true, false},
        {"alpha alone reads texture", ETEM_COMBINE, ETCM_ADD, ETCM_INTERPOLATE, {P, Q, T}, {P, Q, T}, true, false},
        {"function code 7", ETEM_COMBINE, 7, 7, {C, C, C}, {C, C, C}, true, false},
    };
    for (const Case& c : cases) {
        SFixedGLTexEnv unit;
        unit.Mode = c.mode;
        unit.setRGBCombineMode(c.rgbFunction);
        unit.setAlphaCombineMode(c.alphaFunction);
        for (u32 a = 0; a < 3; ++a) {
            unit.setRGBSource(a, c.rgbSources[a]);
            unit.setAlphaSource(a, c.alphaSources[a]);
        }
        // The low 30 bits hold functions, operands and sources. The two bits above them are the
        // derived flags, the only ones the refresh may touch.
        const u32 before = unit.Combiner & 0x3FFFFFFFu;
        refreshDerivedFlags(unit);
        EXPECT_EQ(unit.readsTexture(), c.texture) << c.what;
        EXPECT_EQ(unit.readsConstant(), c.constant) << c.what;
        EXPECT_EQ(unit.Combiner & 0x3FFFFFFFu, before) << c.what << ": only the derived bits change";
    }
}

// Each byte is added after multiplying the sum so far by 13, starting from zero. A one in the last
// of the 68 bytes therefore counts 1, in the byte before it 13, and a two in the first byte 2 *
// 13^67, cut to 32 bits. The byte positions used here assume a little-endian machine.
TEST_F(FixedFunctionShader, FragmentHashMultipliesByThirteenOverTheBytes) {
    SFixedGLFragmentAttributes block;
    // Clears every byte, so the hash has a known input whatever the block's constructor leaves in
    // it.
    std::memset(&block, 0, sizeof(block));
    EXPECT_EQ(hashFragmentAttributes(block), 0u);
    block.Word = 1u << 24; // the last byte in memory order
    EXPECT_EQ(hashFragmentAttributes(block), 1u);
    block.Word = 1u << 16;
    EXPECT_EQ(hashFragmentAttributes(block), 13u);
    std::memset(&block, 0, sizeof(block));
    reinterpret_cast<u8*>(&block)[0] = 2;
    u32 expected = 2;
    for (int i = 1; i < 68; ++i) expected *= 13u;
    EXPECT_EQ(hashFragmentAttributes(block), expected) << "wraps in 32 bits";
}

// The offline packer and the runtime setters must give identical bits, since keys packed by the
// tool are used by the engine as they are. Each case writes the same state once as JSON and once
// through the setters.
TEST_F(FixedFunctionShader, ContentToolPacksTheSameKeys) {
    struct Case {
        const char* json;
        std::function<void(SState&)> set;
    };
    const Case cases[] = {
        {R"({})", [](SState&) {}},
        {R"({"vertex": {"ColorMaterialEnable": true, "LightCount": 3, "ShadeModel": "Smooth", "FogMode": "Exp",
             "FogHint": "Don't Care", "TexGen": ["None", "Sphere Map"], "ColorGen": "TangentSpace Point Light "}})",
         [](SState& s) {
             s.Vertex.setColorMaterialEnable(true);
             s.Vertex.setLightCount(3);
             s.Vertex.setShadeModel(ESM_SMOOTH);
             s.Vertex.setFogMode(EFM_EXP);
             s.Vertex.setFogHint(EH_DONT_CARE);
             s.Vertex.setTexGenMode(1, ETGM_SPHERE_MAP);
             s.Vertex.setColorGenMode(ECGM_TS_POINT_LIGHT);
         }},
        {R"({"units": [{}, {"EnvMode": "Combine", "RGBMode": "Interpolate", "RGBScale": 2,
             "CombinerState": [{}, {}, {"RGBSource": "Constant", "AlphaOperand": "1 - Source Alpha"}]}],
             "AlphaTestEnable": true, "AlphaFunc": "Greater", "ClipPlaneEnable": [false, true],
             "PointSpriteCoordReplace": [true]})",
         [](SState& s) {
             SFixedGLTexEnv& u = s.Fragment.Units[1];
             u.Mode = ETEM_COMBINE;
             u.setRGBCombineMode(ETCM_INTERPOLATE);
             u.RGBScale = 2.0f;
             u.setRGBSource(2, ETCS_CONSTANT);
             u.setAlphaOperand(2, ETCO_ONE_MINUS_SRC_ALPHA);
             // The setters leave the derived flags alone. Interpolate now reads the third source,
             // the constant, so the flag has to be brought up to date before it can match the
             // packer's block.
             refreshDerivedFlags(u);
             // The JSON gives no count; the packer takes it from the two entries in "units", of
             // which the empty one keeps the defaults.
             s.Fragment.setActiveUnitCount(2);
             s.Fragment.setAlphaTestEnable(true);
             s.Fragment.setAlphaFunc(4); // Greater
             s.Fragment.setClipPlaneEnable(1, true);
             s.Fragment.setCoordReplace(0, true);
         }},
    };
    for (const Case& c : cases) {
        Json::Value source;
        std::istringstream in(c.json);
        std::string errors;
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &source, &errors)) << errors;
        qxtools::scene::FixedFunctionKeys keys;
        std::string error;
        ASSERT_TRUE(qxtools::scene::packFixedFunctionKeys(source, keys, &error)) << error;
        SState s;
        c.set(s);
        EXPECT_EQ(keys.vertexWord, s.Vertex.Word) << c.json;
        // Compares the whole block byte by byte, so the defaults of fields not named in the JSON
        // are checked too.
        EXPECT_EQ(std::memcmp(keys.fragment, &s.Fragment, sizeof(keys.fragment)), 0) << c.json;
    }
    // Ties the bare 4 used for the alpha function above to the name in the JSON.
    EXPECT_STREQ(getCompareFunctionNames()[4], "Greater");
}

TEST_F(FixedFunctionShader, EqualStatesShareOneShaderAndChangingABitMakesAnother) {
    SState s;
    s.Fragment.setActiveUnitCount(1);
    FixedGLShader& a = make(s);
    SState copy = s;
    FixedGLShader& b = make(copy);
    EXPECT_EQ(&a, &b);
    // Equal keys are stored once, so the same address means the same state. The shader's name
    // relies on this.
    EXPECT_EQ(a.getVertexAttributeKey(), b.getVertexAttributeKey());
    char expectedName[64];
    // The name is the two key addresses in hexadecimal. It tells states apart within one manager,
    // but differs between runs and so is of no use for saving.
    std::snprintf(expectedName, sizeof(expectedName), "%lx_%lx",
                  reinterpret_cast<unsigned long>(a.getVertexAttributeKey()),
                  reinterpret_cast<unsigned long>(a.getFragmentAttributeKey()));
    EXPECT_EQ(a.getName(), expectedName);
    EXPECT_NE(a.getVertexAttributeKey(), &s.Vertex) << "the manager keeps its own copy";

    // Flips one bit of an RGB operand in unit 3, which is not active. It still makes another
    // shader, because the whole block is the key and not just the units in use.
    copy.Fragment.Units[3].Combiner ^= 1u << 9;
    FixedGLShader& c = make(copy);
    EXPECT_NE(&c, &a);
    EXPECT_NE(c.getName(), a.getName());
    EXPECT_EQ(c.getVertexAttributeKey(), a.getVertexAttributeKey()) << "the word is shared";
    EXPECT_EQ(Driver->shaders().getInternedVertexKeyCount(), 1u);
    EXPECT_EQ(Driver->shaders().getInternedFragmentKeyCount(), 2u);
    EXPECT_EQ(Driver->shaders().getShaderCount(), 2u);
}

// A new state is registered under its key-made name first and under the requested name second,
// hence the two neighbouring ids for one shader.
TEST_F(FixedFunctionShader, RequestedNamesFindTheirShaderAndAreAddedOnlyToNewStates) {
    SState s;
    FixedGLShader& first = make(s, "First");
    const u16 stateId = Driver->shaders().getShaderID(first.getName().c_str());
    EXPECT_EQ(Driver->shaders().getShaderID("First"), stateId + 1) << "a second id for the same shader";
    EXPECT_EQ(Driver->shaders().getShader(stateId + 1), &first);

    // The state exists already, so the first shader comes back and "Second" is not registered. A
    // caller that looks it up by that name later finds nothing.
    EXPECT_EQ(&make(s, "Second"), &first);
    EXPECT_EQ(Driver->shaders().getShaderID("Second"), IShaderManager::InvalidId) << "an existing state gets no name";

    // The name is looked up before the keys, so the linear fog asked for here is ignored. Reusing
    // a name for another state gives the old state.
    SState other;
    other.Vertex.setFogMode(EFM_LINEAR);
    EXPECT_EQ(&make(other, "First"), &first) << "a registered name wins over the keys";
}

// Checks everything a shader derives from its keys. Position is bit 0 of the client mask, the
// coordinate array of unit u bit 1 + u, the normal bit 17, the colour bit 18, the tangent bit 20
// and the binormal bit 24.
TEST_F(FixedFunctionShader, ParametersAndAttributesFollowTheState) {
    struct Case {
        const char* what;
        std::function<void(SState&)> set;
        std::vector<std::string> attributes;
        std::vector<std::string> parameters;
        u32 clientMask;
        std::vector<int> arrayUnits, generatedUnits;
    };
    // Six parameters for material and scene, then eight for each light in turn, so three lights
    // give 6 + 3 * 8 = 30. The comparison is exact, so both the order and the spelling count.
    std::vector<std::string> lit = {"Diffuse Color", "Ambient Color", "Specular Color", "Emsission Color", "Shininess",
                                    "Scene Ambient Light"};
    for (int n = 0; n < 3; ++n)
        for (const char* p : {"Light Position", "Light Direction", "Light Attenuation", "Light Ambient Color",
                              "Light Diffuse Color", "Light Specular Color", "Light Spot Exponent", "Light Spot Cutoff"})
            lit.push_back(std::string(p) + " [" + std::to_string(n) + "]");
    auto twoUnits = [](SState& s) { s.Fragment.setActiveUnitCount(2); };
    const Case cases[] = {
        {"three lights", [](SState& s) { s.Vertex.setLightCount(3); }, {"Position", "Normal"}, lit,
         (1u << 0) | (1u << 17), {}, {}},
        {"colour material keeps the colour and drops ambient",
         [](SState& s) {
             // With colour material on, the vertex colour comes back as an attribute and "Ambient
             // Color" leaves the list; without it a lit shader reads no vertex colour.
             s.Vertex.setLightCount(1);
             s.Vertex.setColorMaterialEnable(true);
         },
         {"Position", "Normal", "Color0"},
         {"Diffuse Color", "Specular Color", "Emsission Color", "Shininess", "Scene Ambient Light",
          "Light Position [0]", "Light Direction [0]", "Light Attenuation [0]", "Light Ambient Color [0]",
          "Light Diffuse Color [0]", "Light Specular Color [0]", "Light Spot Exponent [0]", "Light Spot Cutoff [0]"},
         (1u << 0) | (1u << 17) | (1u << 18), {}, {}},
        {"two modulate units", twoUnits, {"Position", "TexCoord0", "TexCoord1", "Color0"},
         {"Diffuse Color", "Texture0", "Texture Matrix0", "Texture1", "Texture Matrix1"},
         (1u << 0) | (1u << 1) | (1u << 2) | (1u << 18), {0, 1}, {}},
        {"simple sphere map feeds unit 0 from normals",
         [](SState& s) {
             s.Fragment.setActiveUnitCount(1);
             // The normals are used as the unit's coordinates: unit 0 stays an array unit, but
             // there is no TexCoord0 attribute and no texture matrix.
             s.Vertex.setTexGenMode(0, ETGM_SIMPLE_SPHERE_MAP);
         },
         {"Position", "Normal", "Color0"}, {"Diffuse Color", "Texture0"}, (1u << 0) | (1u << 1) | (1u << 17) | (1u << 18),
         {0}, {}},
        {"sphere map on unit 1",
         [](SState& s) {
             s.Fragment.setActiveUnitCount(2);
             // Unlike the simple kind, this puts the unit among the generated ones instead of the
             // array units. It still needs the normals and still sets its bit in the client mask.
             s.Vertex.setTexGenMode(1, ETGM_SPHERE_MAP);
         },
         {"Position", "TexCoord0", "Normal", "Color0"}, {"Diffuse Color", "Texture0", "Texture Matrix0", "Texture1"},
         (1u << 0) | (1u << 1) | (1u << 2) | (1u << 17) | (1u << 18), {0}, {1}},
        {"coordinate replacement",
         [](SState& s) {
             s.Fragment.setActiveUnitCount(1);
             // Replaced coordinates need no array, so the unit keeps its texture but loses its
             // coordinates, its matrix and its bit in the client mask.
             s.Fragment.setCoordReplace(0, true);
         },
         {"Position", "Color0"}, {"Diffuse Color", "Texture0"}, (1u << 0) | (1u << 18), {}, {}},
        {"the k-th array unit reads coordinate set k",
         [](SState& s) {
             s.Fragment.setActiveUnitCount(3);
             s.Fragment.Units[0].Mode = ETEM_COMBINE;
             // Modulate reads two arguments and the second is "previous" by default, so with this
             // the unit no longer reads its texture. Units 1 and 2 remain, and take coordinate
             // sets 0 and 1.
             s.Fragment.Units[0].setRGBSource(0, ETCS_PREVIOUS);
             s.Fragment.Units[0].setAlphaSource(0, ETCS_PREVIOUS);
             refreshDerivedFlags(s.Fragment.Units[0]);
         },
         {"Position", "TexCoord0", "TexCoord1", "Color0"},
         {"Diffuse Color", "Texture1", "Texture Matrix1", "Texture2", "Texture Matrix2"},
         (1u << 0) | (1u << 2) | (1u << 3) | (1u << 18), {1, 2}, {}},
        {"combine with interpolate over the constant",
         [](SState& s) {
             s.Fragment.setActiveUnitCount(1);
             SFixedGLTexEnv& u = s.Fragment.Units[0];
             u.Mode = ETEM_COMBINE;
             u.setRGBCombineMode(ETCM_INTERPOLATE);
             u.setRGBSource(0, ETCS_TEXTURE);
             u.setRGBSource(1, ETCS_PREVIOUS);
             u.setRGBSource(2, ETCS_CONSTANT);
             // The parameter list goes by the derived flags: without this refresh the constant
             // would not count as read and "Texture Env Color0" would be missing.
             refreshDerivedFlags(u);
         },
         {"Position", "TexCoord0", "Color0"}, {"Diffuse Color", "Texture0", "Texture Matrix0", "Texture Env Color0"},
         (1u << 0) | (1u << 1) | (1u << 18), {0}, {}},
        {"blend mode",
         [](SState& s) {
             s.Fragment.setActiveUnitCount(1);
             s.Fragment.Units[0].Mode = ETEM_BLEND;
             // Blend always reads the constant, but only the refresh puts that into the combiner
             // word.
             refreshDerivedFlags(s.Fragment.Units[0]);
         },
         {"Position", "TexCoord0", "Color0"}, {"Diffuse Color", "Texture0", "Texture Matrix0", "Texture Env Color0"},
         (1u << 0) | (1u << 1) | (1u << 18), {0}, {}},
        {"linear fog", [](SState& s) { s.Vertex.setFogMode(EFM_LINEAR); }, {"Position", "Color0"},
         {"Diffuse Color", "Fog Start End0", "Fog Color0"}, (1u << 0) | (1u << 18), {}, {}},
        {"exp2 fog", [](SState& s) { s.Vertex.setFogMode(EFM_EXP2); }, {"Position", "Color0"},
         {"Diffuse Color", "Fog Density0", "Fog Color0"}, (1u << 0) | (1u << 18), {}, {}},
        {"alpha test and clip planes",
         [](SState& s) {
             s.Fragment.setAlphaTestEnable(true);
             s.Fragment.setClipPlaneEnable(1, true);
             s.Fragment.setClipPlaneEnable(4, true);
         },
         {"Position", "Color0"}, {"Diffuse Color", "Alpha Ref", "Clip Plane1", "Clip Plane4"}, (1u << 0) | (1u << 18),
         {}, {}},
        {"constant colour generation", [](SState& s) { s.Vertex.setColorGenMode(ECGM_CONSTANT_COLOR); }, {"Position"},
         {"Diffuse Color", "ColorGen Constant Color"}, 1u << 0, {}, {}},
        {"tangent-space colour generation", [](SState& s) { s.Vertex.setColorGenMode(ECGM_TS_POINT_LIGHT); },
         {"Position", "Normal", "Color0", "Tangent0", "Binormal0"}, {"Diffuse Color", "Light Position [0]"},
         (1u << 0) | (1u << 17) | (1u << 18) | (1u << 20) | (1u << 24), {}, {}},
    };
    for (const Case& c : cases) {
        SState s;
        c.set(s);
        FixedGLShader& shader = make(s);
        EXPECT_EQ(attributeNames(shader), c.attributes) << c.what;
        EXPECT_EQ(parameterNames(shader), c.parameters) << c.what;
        EXPECT_EQ(shader.getClientArrayMask(), c.clientMask) << c.what;
        EXPECT_EQ(unitList(shader.getArrayUnitsBegin(), shader.getArrayUnitsEnd()), c.arrayUnits) << c.what;
        EXPECT_EQ(unitList(shader.getGeneratedUnitsBegin(), shader.getGeneratedUnitsEnd()), c.generatedUnits)
            << c.what;
        EXPECT_EQ(shader.getParameterCount(1), 0) << c.what;
        EXPECT_EQ(shader.getAutomaticParameterCount(0), 0) << c.what;
        u32 mask = 0;
        for (u32 i = 0; i < shader.getVertexAttributeCount(); ++i) {
            // No attribute is given a location; 0xFFFF stands for none.
            EXPECT_EQ(shader.getVertexAttributes()[i].Location, 0xFFFF) << c.what;
            // This mask goes by attribute, the client mask by texture unit. Where unit 0 reads no
            // texture the attributes are TexCoord0 and TexCoord1, while the client mask has the
            // bits of units 1 and 2.
            mask |= 1u << shader.getVertexAttributes()[i].Attribute;
        }
        EXPECT_EQ(mask, shader.getVertexAttributeMask()) << c.what;
    }
    EXPECT_EQ(Log.lines().size(), 0u);
}

// The sub id carries the number of the light or unit a parameter belongs to, and 255 where there
// is none. Fog parameters carry 0, not 255.
TEST_F(FixedFunctionShader, ParameterRecordsCarryTypeSubIdAndLightIndex) {
    SState s;
    s.Vertex.setLightCount(2);
    s.Fragment.setActiveUnitCount(2);
    s.Vertex.setFogMode(EFM_LINEAR);
    FixedGLShader& shader = make(s);
    EXPECT_EQ(shader.getLowestLightIndex(), 0);
    struct Expect {
        const char* name;
        u16 semantic;
        u8 valueType;
        u8 subId;
    };
    const Expect expects[] = {
        {"Diffuse Color", ESPT_DIFFUSE_COLOR, ESPVT_COLOR, 255},
        {"Shininess", ESPT_SHININESS, ESPVT_FLOAT, 255},
        {"Scene Ambient Light", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_COLORF, 255},
        {"Light Position [1]", ESPT_LIGHT_POSITION, ESPVT_FLOAT4, 1},
        {"Light Direction [1]", ESPT_LIGHT_DIRECTION, ESPVT_FLOAT3, 1},
        {"Light Ambient Color [0]", ESPT_LIGHT_AMBIENT_COLOR, ESPVT_COLORF, 0},
        {"Light Spot Cutoff [1]", ESPT_LIGHT_SPOT_CUTOFF, ESPVT_FLOAT, 1},
        {"Texture1", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1},
        {"Texture Matrix1", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4, 1},
        {"Fog Start End0", ESPT_FOG_START_END, ESPVT_FLOAT2, 0},
        {"Fog Color0", ESPT_FOG_COLOR, ESPVT_COLOR, 0},
    };
    for (const Expect& e : expects) {
        const u16 id = shader.getParameterID(e.name, 0);
        // An assertion and not an expectation, because the id is used for the lookup on the next
        // line.
        ASSERT_NE(id, 0xFFFF) << e.name;
        const SShaderParameter& p = *shader.getParameter(0, id);
        EXPECT_EQ(p.Semantic, e.semantic) << e.name;
        EXPECT_EQ(p.ValueType, e.valueType) << e.name;
        EXPECT_EQ(p.SubID, e.subId) << e.name;
        EXPECT_EQ(p.ArraySize, 1u) << e.name;
        EXPECT_EQ(p.Location, 0u) << e.name;
    }
    // With no lights there is no lowest index, and 255 says so.
    SState unlit;
    EXPECT_EQ(make(unlit).getLowestLightIndex(), 255);
}

TEST_F(FixedFunctionShader, DriverLimitsCapLightsUnitsAndClipPlanes) {
    // Nothing has been made yet, so no shader is left behind by the first driver. The replacement
    // goes into the same member for TearDown to drop.
    Driver->drop();
    Driver = new CFixedTestDriver(2, 3);
    Driver->setTextureUnitCount(1);
    SState s;
    s.Vertex.setLightCount(5);
    s.Fragment.setActiveUnitCount(3);
    // Enables all six planes so that the driver's limit of three does the cutting: planes 0 to 2
    // stay.
    for (u32 p = 0; p < 6; ++p) s.Fragment.setClipPlaneEnable(p, true);
    FixedGLShader& shader = make(s);
    const std::vector<std::string> names = parameterNames(shader);
    EXPECT_EQ(shader.getParameterID("Light Position [1]", 0) != 0xFFFF, true);
    EXPECT_EQ(shader.getParameterID("Light Position [2]", 0), 0xFFFF);
    EXPECT_NE(shader.getParameterID("Texture0", 0), 0xFFFF);
    EXPECT_EQ(shader.getParameterID("Texture1", 0), 0xFFFF);
    EXPECT_NE(shader.getParameterID("Clip Plane2", 0), 0xFFFF);
    EXPECT_EQ(shader.getParameterID("Clip Plane3", 0), 0xFFFF);
    // Six for material and scene, eight for each of the two lights left, texture and matrix of the
    // one unit, three clip planes: 6 + 16 + 2 + 3 = 27.
    EXPECT_EQ(names.size(), 6u + 2 * 8 + 2 + 3);
}

TEST_F(FixedFunctionShader, CountsBeyondWhatExistsAreCutWhenKeysAreInterned) {
    u32 fragment[17];
    SState s;
    // Written straight into the word: the unit count has three bits and can hold 7, although the
    // block has only four units. The count must be cut before anything loops over the units.
    s.Fragment.Word = 7u << 4; // seven active units in a block of four
    std::memcpy(fragment, &s.Fragment, sizeof(fragment));
    const u32 word = 200u << 4; // 200 lights
    // The entry point the factory hook uses. Keys come in as raw words, so the counts are cut
    // here: 7 units become 4 and 200 lights become 8.
    boost::intrusive_ptr<IShader> shader = CFixedGLShaderManager::createShaderForDriver(Driver, "", word, fragment);
    ASSERT_TRUE(shader);
    auto* fixed = static_cast<FixedGLShader*>(shader.get());
    EXPECT_EQ(fixed->getFragmentAttributeKey()->getActiveUnitCount(), 4u);
    EXPECT_EQ(fixed->getVertexAttributeKey()->getLightCount(), 8u);
    EXPECT_EQ(shader->getParameterID("Texture3", 0) != 0xFFFF, true);
    EXPECT_EQ(shader->getParameterID("Light Position [7]", 0) != 0xFFFF, true);
    // Without a fragment block there is no state to build, so the result is null.
    EXPECT_FALSE(CFixedGLShaderManager::createShaderForDriver(Driver, "", word, nullptr));
}

// Written attributes are read by name and compared in order. Values that were not set must appear
// too, such as "None" for texture generation on unit 3.
TEST_F(FixedFunctionShader, AttributesWriteEveryFieldInOrder) {
    SState s;
    s.Vertex.setFogMode(EFM_EXP2);
    s.Vertex.setColorGenMode(ECGM_TS_POINT_LIGHT);
    s.Vertex.setLightCount(2);
    s.Fragment.Units[2].setRGBCombineMode(ETCM_SUBTRACT);
    s.Fragment.setAlphaFunc(3);
    FixedGLShader& shader = make(s);
    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes(Driver), false);
    shader.serializeAttributes(a.get());
    while (!a->getGroupName().empty()) a->endGroup();
    // Writing may leave groups open, so the loop above closes them all first; the group names are
    // then entered from the root.
    a->beginGroup("FixedGLShader");
    a->beginGroup("VertexAttributes");
    std::vector<std::string> keys;
    for (s32 i = 0; i < a->getAttributeCount(); ++i) keys.push_back(a->getAttributeName(i));
    // Texture generation is a group of its own and therefore not in this list.
    EXPECT_EQ(keys, (std::vector<std::string>{"ColorMaterialEnable", "NormalizeEnable", "ShadeModel",
                                               "LightModelTwoSideEnable", "LightCount", "FogMode", "FogHint",
                                               "ColorGen"}));
    EXPECT_EQ(a->getInt("LightCount"), 2);
    EXPECT_STREQ(a->getEnum("FogMode"), "Exp2");
    EXPECT_STREQ(a->getEnum("ColorGen"), "TangentSpace Point Light ");
    a->beginGroup("TexGen");
    EXPECT_STREQ(a->getEnum("TexCoord3"), "None");
    a->endGroup();
    a->endGroup();
    a->beginGroup("FragmentAttributes");
    // The list is used again for the second group. Coordinate replacement is not among the names,
    // which is why the round trip below does not expect it back.
    keys.clear();
    for (s32 i = 0; i < a->getAttributeCount(); ++i) keys.push_back(a->getAttributeName(i));
    EXPECT_EQ(keys, (std::vector<std::string>{"AlphaTestEnable", "AlphaFunc", "ActiveUnitCount", "ClipPlaneEnable0",
                                               "ClipPlaneEnable1", "ClipPlaneEnable2", "ClipPlaneEnable3",
                                               "ClipPlaneEnable4", "ClipPlaneEnable5"}));
    EXPECT_STREQ(a->getEnum("AlphaFunc"), getCompareFunctionNames()[3]);
    a->beginGroup("TexEnv2");
    EXPECT_STREQ(a->getEnum("RGBMode"), "Substract");
    EXPECT_FLOAT_EQ(a->getFloat("RGBScale"), 1.0f);
    a->beginGroup("CombinerState2");
    // Never set in this test, so these are the defaults of the third argument.
    EXPECT_STREQ(a->getEnum("RGBSource"), "Constant");
    EXPECT_STREQ(a->getEnum("AlphaOperand"), "Source Alpha");
}

TEST_F(FixedFunctionShader, AttributeRoundTripRestoresTheKeys) {
    // A fixed seed repeats the same 40 states on every run, and the failure messages name seed and
    // round.
    const unsigned seed = 20261217;
    std::mt19937 rng(seed);
    // Takes the remainder rather than a library distribution, whose results may differ between
    // standard libraries. Every bound used is the number of values the field may hold.
    auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
    for (int round = 0; round < 40; ++round) {
        SState s;
        s.Vertex.setColorMaterialEnable(pick(2));
        s.Vertex.setNormalizeEnable(pick(2));
        s.Vertex.setShadeModel(pick(2));
        s.Vertex.setLightModelTwoSideEnable(pick(2));
        s.Vertex.setLightCount(pick(9));
        s.Vertex.setFogMode(pick(4));
        s.Vertex.setFogHint(pick(3));
        for (u32 u = 0; u < 4; ++u) s.Vertex.setTexGenMode(u, pick(3));
        // Includes code 7, constant colour, which has no entry in the name table. It still
        // survives, because a name that is not found reads as -1 and the low three bits of that
        // are 7.
        s.Vertex.setColorGenMode(pick(8));
        for (SFixedGLTexEnv& u : s.Fragment.Units) {
            u.Mode = pick(6);
            // The scales are whole numbers or halves, which a float holds exactly, so the blocks
            // can be compared byte by byte afterwards.
            u.RGBScale = static_cast<f32>(pick(4) + 1);
            u.AlphaScale = 0.5f * static_cast<f32>(pick(4));
            u.setRGBCombineMode(pick(7));
            u.setAlphaCombineMode(pick(7));
            for (u32 arg = 0; arg < 3; ++arg) {
                u.setRGBOperand(arg, pick(4));
                u.setAlphaOperand(arg, pick(4));
                u.setRGBSource(arg, pick(4));
                u.setAlphaSource(arg, pick(4));
            }
            // Needed for the comparison at the end: the flags in the expected block have to match
            // the sources just picked.
            refreshDerivedFlags(u);
        }
        s.Fragment.setAlphaTestEnable(pick(2));
        s.Fragment.setAlphaFunc(pick(8));
        s.Fragment.setActiveUnitCount(pick(5));
        for (u32 p = 0; p < 6; ++p) s.Fragment.setClipPlaneEnable(p, pick(2));
        for (u32 u = 0; u < 4; ++u) s.Fragment.setCoordReplace(u, pick(2));

        FixedGLShader& written = make(s);
        boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes(Driver), false);
        written.serializeAttributes(a.get());
        while (!a->getGroupName().empty()) a->endGroup();

        // Made from a name alone, this shader starts with empty parameter lists and is there only
        // to be read into.
        boost::intrusive_ptr<IShader> target = Driver->shaders().createShader("target");
        auto* read = static_cast<FixedGLShader*>(target.get());
        EXPECT_EQ(read->getParameterCount(0), 0);
        read->deserializeAttributes(a.get());
        EXPECT_EQ(read->getVertexAttributeKey()->Word, s.Vertex.Word) << "seed " << seed << " round " << round;
        SFixedGLFragmentAttributes expected = s.Fragment;
        // Coordinate replacement is not written, so it is taken out of the expected block and must
        // read back as off.
        for (u32 u = 0; u < 4; ++u) expected.setCoordReplace(u, false);
        EXPECT_EQ(std::memcmp(read->getFragmentAttributeKey(), &expected, sizeof(expected)), 0)
            << "seed " << seed << " round " << round;
        // Reading changes the keys only. The parameter lists stay as they were, so they do not
        // describe the new state.
        EXPECT_EQ(read->getParameterCount(0), 0) << "reading does not rebuild the lists";
    }
}

// A name that is not in its table, or is missing, reads as -1 and is masked to the field, which
// sets all its bits. Fog has two bits and becomes 3, exp2; colour generation has three and becomes
// 7, constant colour. Counts are cut to the limits instead.
TEST_F(FixedFunctionShader, UnknownNamesFillTheirFieldAndOutOfRangeCountsAreCut) {
    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes(Driver), false);
    a->beginGroup("FixedGLShader");
    a->beginGroup("VertexAttributes");
    a->addString("FogMode", "Fog of war", false);
    a->addString("ColorGen", "Rainbow", false);
    a->addInt("LightCount", 200, false);
    a->endGroup();
    a->beginGroup("FragmentAttributes");
    a->addInt("ActiveUnitCount", 7, false);
    // Passes the table along, so the text is found at a real index. That index does not fit the
    // three bits of the alpha function.
    a->addEnum("AlphaFunc", "Separate", getCompareFunctionNames(), false);
    a->endGroup();
    a->endGroup();

    boost::intrusive_ptr<IShader> target = Driver->shaders().createShader("t");
    auto* shader = static_cast<FixedGLShader*>(target.get());
    shader->deserializeAttributes(a.get());
    const SFixedGLVertexAttributes& w = *shader->getVertexAttributeKey();
    const SFixedGLFragmentAttributes& f = *shader->getFragmentAttributeKey();
    EXPECT_EQ(w.getFogMode(), static_cast<u32>(EFM_EXP2));
    EXPECT_EQ(w.getColorGenMode(), static_cast<u32>(ECGM_CONSTANT_COLOR));
    EXPECT_EQ(w.getShadeModel(), 1u) << "missing enumerations read as -1";
    // No texture generation was written, so all three bits of the field are set: 7, which is none
    // of the named modes.
    EXPECT_EQ(w.getTexGenMode(2), 7u);
    EXPECT_EQ(w.getLightCount(), 8u);
    EXPECT_EQ(f.getActiveUnitCount(), 4u);
    EXPECT_EQ(f.getAlphaFunc(), 0u) << "\"Separate\" is index 8, masked to 0";
    EXPECT_EQ(f.Units[0].Mode, 0xFFFFFFFFu) << "a missing mode fills the word";
    EXPECT_EQ(Log.lines().size(), 0u);
}

// The keys may be shared with the manager and with other shaders, so reading attributes has to
// switch the shader to copies of its own before changing anything.
TEST_F(FixedFunctionShader, ReadingIntoAnInternedShaderLeavesTheSharedKeysAlone) {
    SState s;
    s.Fragment.setActiveUnitCount(1);
    FixedGLShader& shared = make(s);
    // Taken before reading, because afterwards the shader's accessors lead to its own copies and
    // no longer to the manager's.
    const SFixedGLVertexAttributes* internedWord = shared.getVertexAttributeKey();
    const SFixedGLFragmentAttributes* internedBlock = shared.getFragmentAttributeKey();
    // A copy of the contents, as comparing the block with itself would show no change.
    const SFixedGLFragmentAttributes before = *internedBlock;
    EXPECT_FALSE(shared.ownsKeys());

    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes(Driver), false);
    a->beginGroup("FixedGLShader");
    a->beginGroup("VertexAttributes");
    a->addInt("LightCount", 4, false);
    a->endGroup();
    a->endGroup();
    shared.deserializeAttributes(a.get());

    EXPECT_TRUE(shared.ownsKeys());
    EXPECT_EQ(shared.getVertexAttributeKey()->getLightCount(), 4u);
    EXPECT_EQ(internedWord->Word, s.Vertex.Word);
    EXPECT_EQ(std::memcmp(internedBlock, &before, sizeof(before)), 0);
    // The shader stays registered under the name made from the old key addresses. Asking for the
    // original state therefore returns it, although it now has four lights.
    FixedGLShader& again = make(s);
    EXPECT_EQ(&again, &shared) << "the state's name still finds it";
    EXPECT_EQ(Driver->shaders().getInternedVertexKeyCount(), 1u);
}

// The manager owns the stored keys and goes away with its driver. A shader still held by someone
// must have its own copies by then, or its key pointers would dangle.
TEST_F(FixedFunctionShader, ShadersOutlivingTheManagerKeepTheirState) {
    SState s;
    s.Vertex.setFogMode(EFM_EXP);
    boost::intrusive_ptr<IShader> kept = Driver->shaders().createShader("", s.Vertex, s.Fragment);
    Driver->drop();
    // TearDown drops the member without checking it, so it must point to a living driver again.
    Driver = new CFixedTestDriver();
    auto* fixed = static_cast<FixedGLShader*>(kept.get());
    EXPECT_TRUE(fixed->ownsKeys());
    EXPECT_EQ(fixed->getVertexAttributeKey()->getFogMode(), static_cast<u32>(EFM_EXP));
    kept.reset();
}

// Picks the baker from the light count in the key alone; the two states differ in nothing else.
TEST_F(FixedFunctionShader, BatchBakerKindFollowsTheLightCount) {
    SState unlit;
    SState lit;
    lit.Vertex.setLightCount(1);
    boost::intrusive_ptr<IBatchBaker> plain = Driver->shaders().createBatchBaker(&make(unlit));
    boost::intrusive_ptr<IBatchBaker> colour = Driver->shaders().createBatchBaker(&make(lit));
    EXPECT_TRUE(dynamic_cast<CFixedBatchBaker*>(plain.get()));
    EXPECT_TRUE(dynamic_cast<CFixedColorMaterialBatchBaker*>(colour.get()));
}

TEST_F(FixedFunctionShader, PinkFallbackUsesTheFixedFunctionPinkShader) {
    CMaterialRendererManager& renderers = *Driver->getMaterialRendererManager();
    // Opened and closed without a technique, so there is nothing to draw with and the manager puts
    // in the fallback pass.
    ASSERT_TRUE(renderers.beginMaterialRenderer("Broken", true));
    const u16 id = renderers.endMaterialRenderer();
    boost::intrusive_ptr<CMaterialRenderer> r = renderers.getMaterialRenderer(id);
    ASSERT_TRUE(r);
    const SRenderPass* pass = r->getPass(0, 0);
    ASSERT_TRUE(pass);
    auto* pink = dynamic_cast<FixedGLShader*>(pass->Shader.get());
    ASSERT_TRUE(pink);
    // The fallback is an ordinary shader of the default state: an empty vertex word and default
    // units, registered under a fixed name.
    EXPECT_EQ(pink->getVertexAttributeKey()->Word, 0u);
    SState defaults;
    EXPECT_EQ(std::memcmp(pink->getFragmentAttributeKey(), &defaults.Fragment, sizeof(defaults.Fragment)), 0);
    EXPECT_EQ(Driver->shaders().getShader(Driver->shaders().getShaderID("Pink Bad Shader")), pink);
    EXPECT_NE(r->getParameterID("invalid pink stuff"), 0xFFFF) << "the pink shader takes a diffuse colour";
}

namespace {

// Uses the scene fixture for its files and its log. It makes no driver, so the test below has to
// drop its driver and clear the hook itself.
class FixedFunctionEffects : public scenetest::SceneFixture {};

} // namespace

TEST_F(FixedFunctionEffects, BuiltInEffectsBuildFixedFunctionPassesThroughTheFactoryHook) {
    CFixedTestDriver* driver = new CFixedTestDriver();
    // Making the driver has already installed the hook. The database needs it to build passes from
    // keys without knowing the shader manager.
    ASSERT_EQ(collada::CColladaFactory::getFixedShaderCreator(), &CFixedGLShaderManager::createShaderForDriver);
    const std::string path = writeFile("DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects"));
    {
        // The braces end the life of the database and its renderers before the driver they were
        // built with is dropped.
        collada::CColladaDatabase database(path.c_str());
        ASSERT_GT(database.getEffectCount(), 0u);
        for (u32 i = 0; i < database.getEffectCount(); ++i) {
            const collada::SEffect& effect = *database.getEffect(i);
            boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(driver, effect.Name.c_str());
            ASSERT_TRUE(r) << effect.Name;
            ASSERT_GT(r->getTechniqueCount(), 0) << effect.Name;
            const SRenderPass* pass = r->getPass(0, 0);
            ASSERT_TRUE(pass) << effect.Name;
            auto* shader = dynamic_cast<FixedGLShader*>(pass->Shader.get());
            ASSERT_TRUE(shader) << effect.Name;
            // The keys as stored in the compiled file. The shader's own keys must equal them, so
            // nothing may be lost or cut on the way through the hook.
            const collada::SEffectPassFixed& keys = effect.Techniques[0].Passes[0].Fixed;
            EXPECT_EQ(shader->getVertexAttributeKey()->Word, keys.VertexWord) << effect.Name;
            EXPECT_EQ(std::memcmp(shader->getFragmentAttributeKey(), keys.Fragment, sizeof(keys.Fragment)), 0)
                << effect.Name;
            // The fallback is a fixed-function shader too and would pass the cast above, so only
            // its name shows that an effect failed to build.
            EXPECT_NE(shader->getName(), "Pink Bad Shader") << effect.Name;
            EXPECT_NE(shader->getParameterID("Diffuse Color", 0), 0xFFFF) << effect.Name;
        }
    }
    // Turns every logged line into a failure that quotes it, so a warning while loading or
    // building shows up even when the shaders look right.
    for (const auto& line : Log.lines()) ADD_FAILURE() << "logged: " << line.text << " " << line.hint;
    driver->drop();
    // The hook is static and would still be set for whatever test runs next in this process.
    collada::CColladaFactory::setFixedShaderCreator(nullptr);
}

}  // namespace fixed_function_shader_test
