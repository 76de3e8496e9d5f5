// Effects of scene files built into material renderers through the object factory: the built-in
// effects on the null driver, the pink wireframe of a missing effect, reuse by name, defaults,
// materials, pass programs by driver family, bindings, material lights and attribute maps.
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/video/MaterialTestSupport.h"

#include "IReadFile.h"
#include "collada/CColladaDatabase.h"
#include "collada/CColladaFactory.h"
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CVertexStreams.h"
#include "video/EBuiltInRenderers.h"
#include "video/ShaderNameMaps.h"

#include <cstring>
#include <filesystem>
#include <map>

// Everything below stays inside this file when unity builds join test files.
namespace effect_build_test {

using namespace scenetest;
using namespace zorvik::collada;
using namespace zorvik::video;

namespace {

using EffectBuild = SceneFixture;

// One parameter a built renderer should expose. Lists of these are compared position by position,
// so their order matters as much as their contents.
struct ExpectedParam {
    const char* name;
    u16 semantic;
    u8 valueType;
};

// The sampler comes before its matrix because the renderer is expected to list them that way.
const ExpectedParam kTextured[] = {{"texture0", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                   {"TextureMatrix0", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4}};
const ExpectedParam kTexturedFilter[] = {{"texture0", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                         {"TextureMatrix0", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4},
                                         {"DiffuseColor", ESPT_DIFFUSE_COLOR, ESPVT_COLORF}};

// The renderer each built-in effect gives on the null driver.
struct BuiltIn {
    // In the order the renderer reports them. An empty list means that the effect exposes nothing
    // for a material to set.
    std::vector<ExpectedParam> params;
    // Technique names by index. Effects that do not name their own are expected to have a single
    // technique called "Default".
    std::vector<const char*> techniques = {"Default"};
};

// Keyed by effect name. The build test looks names up with at(), so a built-in missing from this
// table throws there instead of passing unnoticed.
std::map<std::string, BuiltIn> builtIns() {
    const std::vector<ExpectedParam> textured(std::begin(kTextured), std::end(kTextured));
    std::map<std::string, BuiltIn> m;
    m["Unlit Non Textured"] = {};
    m["Unlit Non Textured Blend"] = {};
    m["Unlit Non Textured Blend Material Color"] = {{{"DiffuseColor", ESPT_DIFFUSE_COLOR, ESPVT_COLORF}}};
    m["Unlit Non Textured No Depth"] = {};
    m["Unlit Non Textured Blend No Depth"] = {};
    // These five differ in render state and in how alpha is formed, not in parameters, so they
    // share one list.
    for (const char* n : {"Unlit Textured Blend", "Unlit Textured Blend No Depth",
                          "Unlit Textured Additive Blend No Depth No Culling",
                          "Unlit Textured Blend Texture Alpha No Culling",
                          "Unlit Textured Blend Texture Alpha No Culling No Depth"})
        m[n] = {textured};
    m["Unlit Textured No Depth"] = {{std::begin(kTexturedFilter), std::end(kTexturedFilter)}};
    m["Unlit Cube Map No Depth"] = {{{"texture0", ESPT_TEXTURE, ESPVT_SAMPLERCUBE}}};
    m["Unlit Textured Blend Color Filter"] = {{std::begin(kTexturedFilter), std::end(kTexturedFilter)}};
    m["Unlit Multi Textured Blend"] = {{{"texture0", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                        {"texture1", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                        {"TextureMatrix0", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4},
                                        {"TextureMatrix1", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4}}};
    m["Unlit Two Texture Lerp No Matrices"] = {{{"texture0", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                                {"texture1", ESPT_TEXTURE, ESPVT_SAMPLER2D}}};
    // Each of the four techniques samples its own map, and the renderer lists the parameters of
    // all of them together. The 3D and rectangle maps appear as 2D samplers.
    m["Force Commit Texture"] = {{{"Map2D", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                  {"Map3D", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                  {"MapCube", ESPT_TEXTURE, ESPVT_SAMPLERCUBE},
                                  {"MapRect", ESPT_TEXTURE, ESPVT_SAMPLER2D}},
                                 {"Texture2D", "Texture3D", "TextureCube", "TextureRect"}};
    return m;
}

// A shader like a linked program with the given uniforms (named and typed as a GLSL program
// reports them), registered in the driver's shader manager.
boost::intrusive_ptr<IShader> shaderWith(IVideoDriver* driver, const std::string& name,
                                         const std::vector<SEffectUniform>& uniforms) {
    // The false tells intrusive_ptr to take over the reference that the new object starts with.
    // Adding another would keep the shader from ever being freed.
    boost::intrusive_ptr<IShader> shader(new materialtest::CTestShader(0, name.c_str(), driver), false);
    shader->allocateBlock(0, static_cast<u16>(uniforms.size()), 0);
    for (u16 i = 0; i < uniforms.size(); ++i) {
        SShaderParameter& p = *shader->getParameter(0, i);
        p.Name = core::SSharedString(uniforms[i].Name.c_str());
        // The name decides the meaning first. For a name the table does not know, the type
        // decides: a sampler becomes a texture and anything else a plain constant.
        u16 type = getShaderParameterTypeFromName(uniforms[i].Name.c_str());
        if (type == ESPT_NONE) type = isSamplerValueType(uniforms[i].ValueType) ? ESPT_TEXTURE : ESPT_CONSTANT;
        p.Semantic = type;
        p.ValueType = uniforms[i].ValueType;
        p.SubID = getShaderParameterSubIDFromName(uniforms[i].Name.c_str(), type);
        p.ArraySize = uniforms[i].ArraySize;
    }
    // Runs after the loop because it works on finished entries. It is skipped for a program
    // without uniforms, which has no parameter array to partition.
    if (!uniforms.empty())
        shader->setAutomaticParameterCount(0, partitionAutomaticShaderParameters(shader->getParameters(0),
                                                                                 static_cast<u32>(uniforms.size())));
    // Needs the meanings and sub-indices set above, so it comes after the parameters are filled.
    shader->updateLowestLightIndex();
    driver->getShaderManager()->addShader(shader);
    return shader;
}

// What the GLSL creator was asked for.
struct GLSLRequest {
    // Copies of the arguments, so a test can look at them after the call has returned and the
    // readers are gone.
    std::string name, vertexFile, fragmentFile, vertexDefines, fragmentDefines, vertexText, fragmentText;
    // A string cannot tell a null argument from an empty one, and the tests need to know which was
    // passed.
    bool vertexDefinesNull = false;
};
// In call order. It is shared by the whole process, so DriverFamilies empties it before each test;
// a test that reads it has to use that fixture.
std::vector<GLSLRequest> g_glslRequests;
// Uniforms the fake GLSL creator gives the program of each fragment file (by its name before '#').
std::map<std::string, std::vector<SEffectUniform>> g_programs;

// A null reader gives "(none)", so a test can tell a stage that came without a reader from one
// whose text is empty.
std::string readAll(io::IReadFile* file) {
    if (!file) return "(none)";
    std::string s(static_cast<size_t>(file->getSize()), '\0');
    file->read(s.data(), static_cast<u32>(s.size()));
    return s;
}

// Stands in for the program creator: it notes what was asked for, then answers with a shader whose
// uniforms come from g_programs. The GLSL text is not compiled, so a test controls the interface
// by filling g_programs before it builds the effect.
boost::intrusive_ptr<IShader> fakeGLSL(IVideoDriver* driver, const c8* name, const c8* vertexFile,
                                       const c8* vertexDefines, const c8* fragmentFile, const c8* fragmentDefines,
                                       io::IReadFile* vertexReader, io::IReadFile* fragmentReader) {
    GLSLRequest r;
    r.name = name;
    r.vertexFile = vertexFile;
    r.fragmentFile = fragmentFile;
    r.vertexDefinesNull = vertexDefines == nullptr;
    r.vertexDefines = vertexDefines ? vertexDefines : "";
    r.fragmentDefines = fragmentDefines ? fragmentDefines : "";
    r.vertexText = readAll(vertexReader);
    r.fragmentText = readAll(fragmentReader);
    g_glslRequests.push_back(r);
    // A stage that carries its text is named with a hash after '#', so "Road.fsh#" and its hash
    // shorten to "Road.fsh". Without a '#', find returns npos and substr keeps the whole name.
    const std::string key = std::string(fragmentFile).substr(0, std::string(fragmentFile).find('#'));
    // Indexing the map adds an empty list for an unknown file, so a program the test did not
    // describe has no uniforms and is not an error.
    return shaderWith(driver, name, g_programs[key]);
}

// One call to the fixed-function creator: the name, the vertex state word and the 17 words of
// fragment state.
struct FixedRequest {
    std::string name;
    u32 word;
    u32 fragment[17];
};
std::vector<FixedRequest> g_fixedRequests;

// Parameters a fixed-function state of one texture unit, unlit, gives (as the fixed-function
// shader names them).
boost::intrusive_ptr<IShader> fakeFixed(IVideoDriver* driver, const c8* name, u32 word, const u32* fragment) {
    FixedRequest r{name, word, {}};
    // Copies all 17 words, 68 bytes, so the caller's array must be at least that long.
    std::memcpy(r.fragment, fragment, sizeof(r.fragment));
    g_fixedRequests.push_back(r);
    std::vector<SEffectUniform> params = {{"Diffuse Color", ESPVT_COLOR, 1}};
    // Bits 4 to 6 of the last fragment word decide whether unit 0 reports a texture and its
    // matrix. The single unit of the Road effect sets them.
    if ((fragment[16] >> 4) & 7) {
        params.push_back({"Texture0", ESPVT_SAMPLER2D, 1});
        params.push_back({"Texture Matrix0", ESPVT_FLOAT4X4, 1});
    }
    // Bits 12 and 13 of the vertex word hold the fog mode. Linear fog is 1 << 12, so the shift
    // gives 1 and the fog colour is reported; 0 means no fog.
    if ((word >> 12) & 3) params.push_back({"Fog Color0", ESPVT_COLOR, 1});
    char key[32];
    // The shader is named after its state, since the effect loader passes an empty name. Two
    // hexadecimal words and the underscore take at most 17 characters, which fits the buffer.
    std::snprintf(key, sizeof(key), "%x_%x", word, fragment[16]);
    return shaderWith(driver, key, params);
}

class DriverFamilies : public SceneFixture {
protected:
    // The recorded requests are emptied before the fakes go in, so each test sees just its own
    // calls and can use index 0 for the first one.
    void SetUp() override {
        SceneFixture::SetUp();
        g_glslRequests.clear();
        g_fixedRequests.clear();
        g_programs.clear();
        CColladaFactory::setGLSLProgramCreator(fakeGLSL);
        CColladaFactory::setFixedShaderCreator(fakeFixed);
    }
    // The creators are static in CColladaFactory and would outlive this fixture. Without the
    // reset, later tests in the same process would still build through the fakes.
    void TearDown() override {
        CColladaFactory::setGLSLProgramCreator(nullptr);
        CColladaFactory::setFixedShaderCreator(nullptr);
        SceneFixture::TearDown();
    }
};

// One effect whose parameter list depends on the driver. The GLSL form uses texture0, Tint and an
// undeclared Extra; the fixed form binds texture0, TextureMatrix0 and Tint, and sends its fog
// colour to a global. Neither form uses Unused. Several tests below count on these differences, so
// a change here has to be followed through all of them.
const char kRoadSource[] = R"json({
  "effects": [{
    "name": "Road",
    "params": [
      {"name": "texture0", "type": "sampler2D"},
      {"name": "TextureMatrix0", "type": "float4x4", "semantic": "Texture Matrix", "default": "identity"},
      {"name": "Tint", "type": "colorf", "default": [0.5, 0.25, 1, 1]},
      {"name": "Unused", "type": "float", "default": [3]}
    ],
    "techniques": [{"name": "Day", "passes": [{
      "renderState": {"depthWrite": false},
      "glsl": {"vertex": {"name": "Road.vsh", "source": "attribute vec4 Vertex;\nuniform mat4 wvp;\nvoid main() { gl_Position = wvp * Vertex; }\n"},
               "fragment": {"name": "Road.fsh", "source": "precision mediump float;\nuniform sampler2D texture0;\nuniform vec4 Tint;\nuniform vec4 Extra;\nvoid main() { gl_FragColor = texture2D(texture0, vec2(0.5)) * Tint + Extra; }\n"},
               "fragmentDefines": "#define F\n"},
      "fixed": {"vertex": {"FogMode": "Linear"}, "units": [{}],
                "bindings": {"Texture0": "texture0", "Texture Matrix0": "TextureMatrix0", "Diffuse Color": "Tint",
                             "Fog Color0": {"global": "FogColor0"}}}
    }]}]
  }]
})json";

} // namespace

TEST_F(EffectBuild, BuildsEveryBuiltInEffectOnTheNullDriver) {
    const std::string path = writeFile("DefaultEffects.bdae", compileContentEffects("DefaultEffects"));
    CColladaDatabase database(path.c_str());
    ASSERT_TRUE(database.isValid());
    EXPECT_STREQ(database.getFileName(), path.c_str());
    EXPECT_EQ(database.getEffectCount(), 16u);

    const std::map<std::string, BuiltIn> expected = builtIns();
    // Indexed by the EBR values, so position and enum value have to stay in step.
    const char* const* names = getBuiltInRendererNames();
    u32 built = 0;
    for (u32 index = 0; index < EBR_COUNT; ++index) {
        const std::string name = names[index];
        // This slot has a name in the table but no effect in the file, so the lookup must give
        // null and nothing is built for it.
        if (index == EBR_UNUSED_SLOT) {
            EXPECT_EQ(database.getEffect(names[index]), nullptr);
            continue;
        }
        SCOPED_TRACE(name);
        const SEffect* effect = database.getEffect(name.c_str());
        ASSERT_NE(effect, nullptr);
        boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(Driver, name.c_str());
        ASSERT_TRUE(r);
        ++built;
        EXPECT_STREQ(r->getName(), name.c_str());
        // Throws if the table above has no entry for this name, which ends the test.
        const BuiltIn& e = expected.at(name);
        ASSERT_EQ(r->getTechniqueCount(), e.techniques.size());
        for (u8 t = 0; t < r->getTechniqueCount(); ++t) {
            EXPECT_STREQ(r->getTechniques()[t].Name.c_str(), e.techniques[t]);
            ASSERT_EQ(r->getTechniques()[t].PassCount, 1);
            // The render state must reach the built pass unchanged from the file.
            EXPECT_EQ(r->getPass(t, 0)->RenderState, effect->Techniques[t].Passes[0].RenderState);
            // The null driver's pass shader is the GLSL program described as linked.
            const IShader& shader = *r->getPass(t, 0)->Shader;
            // The name is formed from the stages and their defines, so equal names show that the
            // renderer got the program belonging to this very pass.
            EXPECT_EQ(shader.getName(), CColladaFactory::getGLSLProgramName(effect->Techniques[t].Passes[0].GLSL));
            EXPECT_EQ(shader.getParameterCount(0), effect->Techniques[t].Passes[0].GLSL.Uniforms.size());
        }
        // A fatal check, because the loop below uses the same index for both lists.
        ASSERT_EQ(r->getParameterCount(), e.params.size());
        for (u16 i = 0; i < r->getParameterCount(); ++i) {
            const SMaterialParameterDesc& d = r->getParameters()[i];
            EXPECT_STREQ(d.Name.c_str(), e.params[i].name);
            EXPECT_EQ(d.Semantic, e.params[i].semantic) << d.Name.c_str();
            EXPECT_EQ(d.ValueType, e.params[i].valueType) << d.Name.c_str();
            EXPECT_EQ(d.getElementCount(), 1u);
        }
    }
    EXPECT_EQ(built, 16u);
    // A clean build logs nothing. Each line that was logged becomes its own failure with its text,
    // which says more than a wrong count would.
    for (const auto& line : Log.lines()) ADD_FAILURE() << "logged: " << line.text << " " << line.hint;
}

TEST_F(EffectBuild, BuiltInDefaultsAreWhiteAndIdentity) {
    const std::string path = writeFile("DefaultEffects.bdae", compileContentEffects("DefaultEffects"));
    CColladaDatabase database(path.c_str());
    boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(Driver, "Unlit Textured Blend Color Filter");
    ASSERT_TRUE(r);
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(r, "m");
    // Starts away from the expected white, so the check can pass only if getParameter really
    // writes the value.
    SColorf diffuse(0, 0, 0, 0);
    ASSERT_TRUE(m->getParameter(r->getParameterID("DiffuseColor"), 0, diffuse));
    EXPECT_EQ(diffuse, SColorf(1, 1, 1, 1));
    core::matrix4 matrix;
    // A default matrix may already be an identity. Spoiling one element first makes sure that the
    // identity found below came from the material.
    matrix[3] = 7;
    ASSERT_TRUE(m->getParameter(r->getParameterID("TextureMatrix0"), 0, matrix));
    EXPECT_TRUE(matrix.isIdentity());
    boost::intrusive_ptr<ITexture> texture;
    ASSERT_TRUE(m->getParameter(r->getParameterID("texture0"), 0, texture));
    // The read itself succeeds: a sampler parameter exists and simply holds no texture until one
    // is set.
    EXPECT_FALSE(texture);
}

TEST_F(EffectBuild, BuiltInRenderStatesAreAsNamed) {
    const std::string path = writeFile("DefaultEffects.bdae", compileContentEffects("DefaultEffects"));
    CColladaDatabase database(path.c_str());
    for (u32 i = 0; i < database.getEffectCount(); ++i) {
        const SEffect& e = *database.getEffect(i);
        // The state checks look at the first pass of the first technique; the loop at the end
        // covers the remaining techniques and passes.
        const SRenderState& s = e.Techniques[0].Passes[0].RenderState;
        // The expected state is read off the effect's name, so a new effect has to follow the same
        // wording. Force Commit Texture has none of these words and is named separately in each
        // rule.
        const bool noDepth = e.Name.find("No Depth") != std::string::npos;
        const bool blend = e.Name.find("Blend") != std::string::npos || e.Name == "Force Commit Texture";
        const bool noCulling = e.Name.find("No Culling") != std::string::npos || e.Name == "Force Commit Texture";
        EXPECT_EQ(s.getDepthTestEnable(), !noDepth && e.Name != "Force Commit Texture") << e.Name;
        // Depth is written when the effect tests depth and does not blend. "Unlit Non Textured"
        // does both test and write, while "Unlit Textured Blend" tests depth but leaves it as it
        // was.
        EXPECT_EQ(s.getDepthWriteEnable(), !noDepth && !blend) << e.Name;
        EXPECT_EQ(s.getBlendEnable(), blend) << e.Name;
        EXPECT_EQ(s.getCullEnable(), !noCulling) << e.Name;
        EXPECT_EQ(s.getFillMode(), EFILL_FILL) << e.Name;
        // Has to come before the general blend case, because the additive effect also has "Blend"
        // in its name but adds to the frame at full strength.
        if (e.Name.find("Additive") != std::string::npos) {
            EXPECT_EQ(s.getBlendSrc(), EBLF_SRC_ALPHA);
            EXPECT_EQ(s.getBlendDst(), EBLF_ONE);
        } else if (e.Name == "Force Commit Texture") {
            // A source factor of zero and a destination factor of one give 0 * source + 1 * frame,
            // so the draw runs the shader and samples the texture without altering a pixel.
            EXPECT_EQ(s.getBlendSrc(), EBLF_ZERO) << "the frame stays as it was";
            EXPECT_EQ(s.getBlendDst(), EBLF_ONE);
        } else if (blend) {
            EXPECT_EQ(s.getBlendSrc(), EBLF_SRC_ALPHA) << e.Name;
            EXPECT_EQ(s.getBlendDst(), EBLF_ONE_MINUS_SRC_ALPHA) << e.Name;
        }
        // Every pass carries both forms.
        for (const SEffectTechnique& t : e.Techniques)
            for (const SEffectPass& p : t.Passes) {
                EXPECT_TRUE(p.GLSL.Present && p.GLSL.Vertex.HasText && p.GLSL.Fragment.HasText) << e.Name;
                EXPECT_TRUE(p.Fixed.Present) << e.Name;
            }
    }
}

TEST_F(EffectBuild, ShadowVolumeEffectHasItsFiveTechniques) {
    const std::string path = writeFile("ShadowVolume.bdae", compileContentEffects("ShadowVolume"));
    CColladaDatabase database(path.c_str());
    boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(Driver, "ShadowVolume");
    ASSERT_TRUE(r);
    // The position is the technique's id, so this order is part of what is checked.
    const char* names[] = {"DepthPassFirstPass", "DepthPassSecondPass", "DepthFailFirstPass", "DepthFailSecondPass",
                           "DrawShadowZone"};
    // One entry for each of the four volume passes. The first depth-pass step culls back faces and
    // so draws the front ones, the second does the opposite, and the depth-fail pair has the order
    // reversed. The last technique culls nothing and has no entry.
    const E_CULL_FACE culled[] = {ECULL_BACK, ECULL_FRONT, ECULL_FRONT, ECULL_BACK};
    ASSERT_EQ(r->getTechniqueCount(), 5);
    for (u8 t = 0; t < 5; ++t) {
        EXPECT_EQ(r->getTechniqueID(names[t]), t);
        const SRenderState& s = r->getPass(t, 0)->RenderState;
        // Holds for all five: drawing the volumes or the shadow must not disturb the depth of the
        // scene.
        EXPECT_FALSE(s.getDepthWriteEnable()) << names[t];
        if (t < 4) {
            EXPECT_TRUE(s.getCullEnable());
            EXPECT_EQ(s.getCullFace(), culled[t]) << names[t];
            EXPECT_TRUE(s.getDepthTestEnable());
            EXPECT_FALSE(s.getBlendEnable());
        } else {
            EXPECT_FALSE(s.getCullEnable()) << "the fill quad is wound either way";
            EXPECT_FALSE(s.getDepthTestEnable());
            EXPECT_TRUE(s.getBlendEnable());
        }
    }
    EXPECT_EQ(r->getParameterCount(), 0);
    EXPECT_TRUE(Log.lines().empty());
}

TEST_F(EffectBuild, MissingEffectGivesThePinkWireframe) {
    const std::string path = writeFile("DefaultEffects.bdae", compileContentEffects("DefaultEffects"));
    CColladaDatabase database(path.c_str());
    // An unknown name still gives a usable renderer, so a caller need not handle null; the mistake
    // shows up on screen and in the log.
    boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(Driver, "No Such Effect");
    ASSERT_TRUE(r);
    ASSERT_EQ(Log.count("Effect could not be loaded, using pink wireframe."), 1);
    EXPECT_STREQ(r->getName(), "Material PinkWireFrame");
    ASSERT_EQ(r->getTechniqueCount(), 1);
    EXPECT_STREQ(r->getTechniques()[0].Name.c_str(), "**invalid**");
    EXPECT_EQ(r->getPass(0, 0)->RenderState, SRenderState::pink());

    // A null name takes the same path as an unknown one.
    boost::intrusive_ptr<CMaterialRenderer> again = database.constructEffect(Driver, nullptr);
    EXPECT_EQ(again, r) << "the pink renderer is reused by name";
    // The log counts add up over the whole test: the warning came once for each request, the reuse
    // message just for the second.
    EXPECT_EQ(Log.count("Effect could not be loaded, using pink wireframe."), 2);
    EXPECT_EQ(Log.count("Material renderer name exists already"), 1);
    // Falling back must not leave the manager in the middle of a build, or the next renderer could
    // not be started properly.
    EXPECT_EQ(Driver->getMaterialRendererManager()->isBuilding(), false);
}

TEST_F(EffectBuild, ReusesARendererOfTheSameNameAsItIs) {
    const std::string path = writeFile("road.bdae", compileEffects(kRoadSource));
    CColladaDatabase database(path.c_str());
    boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(Driver, "Road");
    ASSERT_TRUE(r);
    const u16 tint = r->getParameterID("Tint");
    // 0xFFFF is the id returned for an unknown parameter, so this makes sure the lookups below use
    // a real one.
    ASSERT_NE(tint, 0xFFFF);
    {
        boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(r, "m");
        SColorf c;
        ASSERT_TRUE(m->getParameter(tint, 0, c));
        EXPECT_EQ(c, SColorf(0.5f, 0.25f, 1.0f, 1.0f)) << "the effect's default";
    }
    // Changes the value held by the renderer itself, which new materials start from. The byte
    // colour is converted to the parameter's float type, so an alpha of 255 reads back as 1.
    r->setParameterCvt(tint, 0, SColor(0, 0, 0, 255));
    // The same name returns the existing object with its changed value. A caller that wants the
    // effect's defaults back has to set them itself.
    boost::intrusive_ptr<CMaterialRenderer> again = database.constructEffect(Driver, "Road");
    EXPECT_EQ(again, r);
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(again, "m");
    SColorf c;
    ASSERT_TRUE(m->getParameter(tint, 0, c));
    EXPECT_EQ(c, SColorf(0, 0, 0, 1)) << "defaults are not put back on reuse";
}

TEST_F(EffectBuild, RendererParametersFollowTheEffectThenTheUndeclaredOnes) {
    const std::string path = writeFile("road.bdae", compileEffects(kRoadSource));
    CColladaDatabase database(path.c_str());
    boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(Driver, "Road");
    ASSERT_TRUE(r);
    // The null driver takes the GLSL program: TextureMatrix0 and Unused are not used by it.
    ASSERT_EQ(r->getParameterCount(), 3);
    EXPECT_STREQ(r->getParameters()[0].Name.c_str(), "texture0");
    EXPECT_STREQ(r->getParameters()[1].Name.c_str(), "Tint");
    EXPECT_EQ(r->getParameters()[1].Semantic, ESPT_CONSTANT) << "deduced from the uniform";
    EXPECT_EQ(r->getParameters()[1].ValueType, ESPVT_COLORF) << "as declared";
    EXPECT_STREQ(r->getParameters()[2].Name.c_str(), "Extra") << "a uniform the effect does not declare";
    EXPECT_EQ(r->getParameters()[2].ValueType, ESPVT_FLOAT4);
    // GoogleTest evaluates the streamed part only when the check fails, and then there is a first
    // line to print. With an empty log the index is not used.
    EXPECT_TRUE(Log.lines().empty()) << Log.lines()[0].text;
}

TEST_F(EffectBuild, ExposesEffectsByNameAndIndexAndTheirShaderCode) {
    const std::string path = writeFile("road.bdae", compileEffects(kRoadSource));
    CColladaDatabase database(path.c_str());
    ASSERT_EQ(database.getEffectCount(), 1u);
    // The u suffix picks the overload that takes an index. A plain 0 would also convert to a null
    // name, and the call would be ambiguous.
    EXPECT_EQ(database.getEffect(0u), database.getEffect("Road"));
    EXPECT_EQ(database.getEffect(1u), nullptr);
    EXPECT_EQ(database.getEffect("road"), nullptr) << "names are exact";
    EXPECT_EQ(database.getFactory(), CColladaFactory::getDefault());

    const SEffectPass& pass = database.getEffect(0u)->Techniques[0].Passes[0];
    core::stringc vs, fs;
    // Both outputs are filled from the text stored in the file. The comparison below shows that
    // the stage text comes back exactly as written.
    ASSERT_TRUE(database.getFactory()->getShaderCode(database, pass, vs, fs));
    EXPECT_EQ(vs, "attribute vec4 Vertex;\nuniform mat4 wvp;\nvoid main() { gl_Position = wvp * Vertex; }\n");
    EXPECT_NE(fs.find("uniform vec4 Extra;"), core::stringc::npos);
    // A default pass has no GLSL part, so there is no code to return and the call reports false.
    SEffectPass fixedOnly;
    EXPECT_FALSE(database.getFactory()->getShaderCode(database, fixedOnly, vs, fs));
}

TEST_F(DriverFamilies, GLSLDriverGetsTheProgramWithItsSourcesAndBindsByName) {
    // The test owns this driver and drops it by hand at the end. The inner block makes sure that
    // the renderer and the database, which were built with it, are gone before that.
    materialtest::CMaterialTestDriver* gles2 = new materialtest::CMaterialTestDriver(EDT_OGLES2);
    // Must be filled before the effect is built, since the fake creator reads it during the call.
    // Extra is left out here, so the renderer ends up with two parameters and not the three of the
    // null driver.
    g_programs["Road.fsh"] = {{"wvp", ESPVT_FLOAT4X4, 1}, {"texture0", ESPVT_SAMPLER2D, 1}, {"Tint", ESPVT_FLOAT4, 1}};
    const std::string path = writeFile("road.bdae", compileEffects(kRoadSource));
    {
        CColladaDatabase database(path.c_str());
        boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(gles2, "Road");
        ASSERT_TRUE(r);
        ASSERT_EQ(g_glslRequests.size(), 1u);
        const GLSLRequest& q = g_glslRequests[0];
        const SEffectPassGLSL& glsl = database.getEffect(0u)->Techniques[0].Passes[0].GLSL;
        // The nine characters are "Road.vsh" and the '#'. The hash after it changes with the text,
        // so two files of the same name with different contents get different programs.
        EXPECT_EQ(q.vertexFile.substr(0, 9), "Road.vsh#") << "file name and a hash of the text";
        EXPECT_EQ(q.vertexFile, CColladaFactory::getGLSLStageKey(glsl.Vertex).c_str());
        // The defines are part of the program's name, which keeps the same two stages compiled
        // with different defines apart.
        EXPECT_EQ(q.name, q.vertexFile + q.fragmentFile + "#define F\n");
        EXPECT_TRUE(q.vertexDefinesNull) << "no defines";
        EXPECT_EQ(q.fragmentDefines, "#define F\n");
        EXPECT_EQ(q.vertexText, std::string(glsl.Vertex.Text));
        EXPECT_EQ(q.fragmentText, std::string(glsl.Fragment.Text));
        // A driver of this family must not ask for fixed-function state, even though the pass
        // carries both forms.
        EXPECT_TRUE(g_fixedRequests.empty());
        // TextureMatrix0 and Unused are declared but not used by this program, and wvp is not
        // listed for materials, which leaves two.
        ASSERT_EQ(r->getParameterCount(), 2);
        EXPECT_STREQ(r->getParameters()[0].Name.c_str(), "texture0");
        EXPECT_STREQ(r->getParameters()[1].Name.c_str(), "Tint");
        EXPECT_EQ(r->getPass(0, 0)->Shader->getName(), q.name.c_str());
    }
    gles2->drop();
}

TEST_F(DriverFamilies, FixedFunctionDriverGetsTheKeysAndBindsThemToTheEffect) {
    // The same effect file as in the GLSL test. Only the driver type differs, and it alone makes
    // the loader choose the fixed form of the pass.
    materialtest::CMaterialTestDriver* gles1 = new materialtest::CMaterialTestDriver(EDT_OGLES1);
    const std::string path = writeFile("road.bdae", compileEffects(kRoadSource));
    {
        CColladaDatabase database(path.c_str());
        boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(gles1, "Road");
        ASSERT_TRUE(r);
        ASSERT_EQ(g_fixedRequests.size(), 1u);
        const SEffectPassFixed& fixed = database.getEffect(0u)->Techniques[0].Passes[0].Fixed;
        EXPECT_EQ(g_fixedRequests[0].name, "") << "the effect loader asks without a name";
        EXPECT_EQ(g_fixedRequests[0].word, fixed.VertexWord);
        EXPECT_EQ(g_fixedRequests[0].word, 1u << 12) << "linear fog";
        // Compares the whole state array, so any word changed between the file and the creator
        // fails the test.
        EXPECT_EQ(std::memcmp(g_fixedRequests[0].fragment, fixed.Fragment, sizeof(fixed.Fragment)), 0);
        EXPECT_TRUE(g_glslRequests.empty());

        // Diffuse Color, Texture0 and Texture Matrix0 go to the effect's parameters, in its order.
        ASSERT_EQ(r->getParameterCount(), 3);
        EXPECT_STREQ(r->getParameters()[0].Name.c_str(), "texture0");
        EXPECT_STREQ(r->getParameters()[1].Name.c_str(), "TextureMatrix0");
        EXPECT_STREQ(r->getParameters()[2].Name.c_str(), "Tint");
        EXPECT_EQ(r->getParameters()[2].ValueType, ESPVT_COLORF);
        // The fog colour is bound to the driver's global.
        const SRenderPass& pass = *r->getPass(0, 0);
        const u16 fog = gles1->globals().getParameterID("FogColor0");
        bool global = false;
        for (u32 s = 0; s < pass.getBindableParameterCount(); ++s)
            global = global || pass.ParameterMap[s] == (SRenderPass::GlobalBit | fog);
        EXPECT_TRUE(global);
    }
    gles1->drop();
}

TEST_F(DriverFamilies, PassWithoutAProgramForTheDriverDrawsPink) {
    // The pass has a fixed-function part, although an empty one, and no GLSL, so a GLSL driver
    // finds nothing it can use.
    const char source[] = R"json({"effects": [{"name": "OnlyFixed", "techniques": [{"name": "t", "passes": [{"fixed": {}}]}]}]})json";
    materialtest::CMaterialTestDriver* gles2 = new materialtest::CMaterialTestDriver(EDT_OGLES2);
    const std::string path = writeFile("fixed.bdae", compileEffects(source));
    {
        CColladaDatabase database(path.c_str());
        boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(gles2, "OnlyFixed");
        ASSERT_TRUE(r) << "a renderer results, pink where nothing could be built";
        // The loader decides from the pass alone and does not call either creator in vain.
        EXPECT_TRUE(g_glslRequests.empty());
        EXPECT_TRUE(g_fixedRequests.empty());
        // The renderer keeps the effect's name, unlike a missing effect, which gives the shared
        // "Material PinkWireFrame". The fallback here is for the pass, not for the whole renderer.
        EXPECT_STREQ(r->getName(), "OnlyFixed");
    }
    gles2->drop();
}

TEST_F(DriverFamilies, MaterialLightsBecomeLightParametersOthersDynamicLights) {
    // The fragment text is just a placeholder: the fake creator does not compile it, and the
    // uniforms come from the list set below.
    const char source[] = R"json({"effects": [{"name": "Lit", "techniques": [{"name": "t", "passes": [{
        "glsl": {"vertex": {"name": "Lit.vsh", "source": "attribute vec4 Vertex;\nvoid main() { gl_Position = Vertex; }\n"},
                 "fragment": {"name": "Lit.fsh", "source": "x"}}}]}]}]})json";
    // Two uniforms belong to light 0 and one to light 1. The uneven split makes it visible which
    // light moved from the globals to the material.
    g_programs["Lit.fsh"] = {{"Light0Position", ESPVT_FLOAT4, 1}, {"Light0DiffuseColor", ESPVT_COLORF, 1},
                             {"Light1Position", ESPVT_FLOAT4, 1}};
    const std::string path = writeFile("lit.bdae", compileEffects(source));
    // The parameters expected for each number of material lights. Lights with an index below that
    // number belong to the material, the others stay with the driver.
    struct Case {
        u16 materialLights;
        std::vector<std::string> params;
    } cases[] = {{0, {}}, {1, {"light0"}}, {2, {"light0", "light1"}}};
    for (const Case& c : cases) {
        // A new driver for each case. Renderers are reused by name within a driver, so a second
        // build of "Lit" on the same one would return the first result and ignore the new light
        // count.
        materialtest::CMaterialTestDriver* gles2 = new materialtest::CMaterialTestDriver(EDT_OGLES2);
        {
            CColladaDatabase database(path.c_str());
            boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(gles2, "Lit", c.materialLights);
            ASSERT_TRUE(r);
            std::vector<std::string> params;
            for (u16 i = 0; i < r->getParameterCount(); ++i) {
                params.push_back(r->getParameters()[i].Name.c_str());
                // Position and colour of a light are not separate parameters. Both uniforms of
                // light 0 are served by the one parameter light0.
                EXPECT_EQ(r->getParameters()[i].Semantic, ESPT_LIGHT);
                EXPECT_EQ(r->getParameters()[i].ValueType, ESPVT_LIGHT);
            }
            EXPECT_EQ(params, c.params) << "material lights " << c.materialLights;
            const SRenderPass& pass = *r->getPass(0, 0);
            u32 globals = 0;
            for (u32 s = 0; s < pass.getBindableParameterCount(); ++s)
                globals += (pass.ParameterMap[s] & SRenderPass::GlobalBit) != 0;
            // With no material lights all three uniforms are bound to globals. With one, just
            // Light1Position is left, and with two, none. The sum is the same each time; only the
            // side that feeds them changes.
            EXPECT_EQ(globals, c.materialLights == 0 ? 3u : c.materialLights == 1 ? 1u : 0u);
        }
        gles2->drop();
    }
}

TEST_F(EffectBuild, BuildsMaterialsWithTheirTechniqueAndValues) {
    // Technique A uses all three parameters and B only Tint, so "Tinted" sets two values that its
    // own technique does not read. Count leaves its type open, and Bytes is given one number above
    // 255.
    const char source[] = R"json({
      "effects": [{"name": "Two", "params": [
          {"name": "Tint", "type": "colorf", "default": [1, 1, 1, 1]},
          {"name": "Count", "type": "auto"},
          {"name": "Bytes", "type": "color"}],
        "techniques": [
          {"name": "A", "passes": [{"glsl": {"vertex": {"name": "a.vsh", "source": "void main() { gl_Position = vec4(0.0); }"},
              "fragment": {"name": "a.fsh", "source": "precision mediump float;\nuniform vec4 Tint;\nuniform float Count;\nuniform vec4 Bytes;\nvoid main() { gl_FragColor = Tint * Count + Bytes; }"}}}]},
          {"name": "B", "passes": [{"glsl": {"vertex": {"name": "a.vsh", "source": "void main() { gl_Position = vec4(0.0); }"},
              "fragment": {"name": "b.fsh", "source": "precision mediump float;\nuniform vec4 Tint;\nvoid main() { gl_FragColor = Tint; }"}}}]}]}],
      "materials": [
        {"name": "Plain", "effect": "Two"},
        {"name": "Tinted", "effect": "Two", "technique": "B",
         "values": {"Tint": [0.25, 0.5, 0.75, 1], "Count": [3], "Bytes": [255, 128, 0, 300]}},
        {"name": "Wrong", "effect": "Two", "values": {"Tint": [1, 2]}}]
    })json";
    const std::string path = writeFile("m.bdae", compileEffects(source));
    CColladaDatabase database(path.c_str());
    ASSERT_EQ(database.getMaterialCount(), 3u);

    boost::intrusive_ptr<CMaterial> plain = database.constructMaterial(Driver, 0);
    ASSERT_TRUE(plain);
    EXPECT_STREQ(plain->getName().c_str(), "Plain");
    // A material that names no technique gets the first one.
    EXPECT_EQ(plain->getSelectedTechnique(), 0);

    boost::intrusive_ptr<CMaterial> tinted = database.constructMaterial(Driver, 1);
    ASSERT_TRUE(tinted);
    // Both materials name the same effect, so they share a renderer. Their values are kept apart,
    // as the checks on each material show.
    EXPECT_EQ(tinted->getRenderer(), plain->getRenderer()) << "one renderer per effect";
    EXPECT_EQ(tinted->getSelectedTechnique(), 1);
    CMaterialRenderer& r = *tinted->getRenderer();
    SColorf tint;
    ASSERT_TRUE(tinted->getParameter(r.getParameterID("Tint"), 0, tint));
    EXPECT_EQ(tint, SColorf(0.25f, 0.5f, 0.75f, 1.0f));
    f32 count = 0;
    ASSERT_TRUE(tinted->getParameter(r.getParameterID("Count"), 0, count));
    // Count is declared as "auto" and takes its type, a float, from the uniform in technique A.
    // The number in the file is converted to that.
    EXPECT_EQ(count, 3.0f) << "numbers take the deduced type";
    SColor bytes;
    ASSERT_TRUE(tinted->getParameter(r.getParameterID("Bytes"), 0, bytes));
    // The alpha of 300 is cut to 255. Wrapping round would have given 44.
    EXPECT_EQ(bytes, SColor(255, 128, 0, 255)) << "bytes clamped";
    // Messages below level 2 are allowed, because building the second material logs that the
    // renderer's name exists already. That message is counted next.
    for (const auto& line : Log.lines())
        if (line.level >= 2) ADD_FAILURE() << "logged: " << line.text << " " << line.hint;
    EXPECT_EQ(Log.count("Material renderer name exists already"), 1) << "the second material reuses the renderer";

    boost::intrusive_ptr<CMaterial> wrong = database.constructMaterial(Driver, 2);
    ASSERT_TRUE(wrong);
    // Two numbers do not fill a colour of four. The material is still built; the value is skipped
    // with a message that names the material, the parameter and its type.
    EXPECT_EQ(Log.count("Wrong: values of parameter Tint do not fit its type colorf[1]"), 1);
    ASSERT_TRUE(wrong->getParameter(r.getParameterID("Tint"), 0, tint));
    EXPECT_EQ(tint, SColorf(1, 1, 1, 1)) << "left at the default";

    // The file has three materials, at 0 to 2, so index 3 is the first past the end and gives
    // null.
    EXPECT_FALSE(database.constructMaterial(Driver, 3)) << "no such material";
    EXPECT_FALSE(database.constructMaterial(nullptr, 0));
}

TEST_F(EffectBuild, VertexAttributeMapsFollowThePassAttributeListsAndAreCached) {
    // In the list each pair names the program's attribute first and the stream that feeds it
    // second, so TexCoord0 reads the second set of coordinates. The first pass uses the list and
    // the second has none, which lets one map show both behaviours.
    const char source[] = R"json({"effects": [{"name": "Lightmap",
      "attributeLists": {"second": [["TexCoord0", "TexCoord1"], ["Position", "Position"]]},
      "techniques": [
        {"name": "A", "passes": [
          {"glsl": {"vertex": {"name": "v", "source": "attribute vec4 Vertex;\nvoid main() { gl_Position = Vertex; }"},
                    "fragment": {"name": "f", "source": "void main() { gl_FragColor = vec4(1.0); }"},
                    "attributes": "second"}},
          {"glsl": {"vertex": {"name": "v", "source": "attribute vec4 Vertex;\nvoid main() { gl_Position = Vertex; }"},
                    "fragment": {"name": "f", "source": "void main() { gl_FragColor = vec4(1.0); }"}}}]}]}]})json";
    const std::string path = writeFile("lm.bdae", compileEffects(source));
    CColladaDatabase database(path.c_str());
    boost::intrusive_ptr<CMaterialRenderer> r = database.constructEffect(Driver, "Lightmap");
    ASSERT_TRUE(r);
    boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(r, "m");
    // The three streams are numbered in this order: position 0, first coordinates 1, second
    // coordinates 2. The indices checked below are these numbers.
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(
        getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_TEXCOORD0) | getVertexAttributeMask(EVA_TEXCOORD1));
    ASSERT_TRUE(streams);

    // Passed by reference and still null, so the first call fills it. It stands for the map that a
    // geometry keeps between calls.
    boost::intrusive_ptr<CMaterialVertexAttributeMap> cached;
    CColladaFactory* factory = database.getFactory();
    auto map = factory->createVertexAttributeMap(database, Driver, material.get(), streams.get(), cached, false);
    ASSERT_TRUE(map);
    EXPECT_EQ(cached, map) << "cached on the geometry when it had none";
    const CVertexAttributeMap& listed = *map->get(0, 0);
    EXPECT_EQ(listed.getStreamIndex(EVA_POSITION), 0);
    EXPECT_EQ(listed.getStreamIndex(EVA_TEXCOORD0), 2) << "slot 0 fed by the second coordinates";
    // The list does not mention this attribute. A pass with a list gets just what is listed, with
    // nothing filled in from the streams.
    EXPECT_EQ(listed.getStreamIndex(EVA_TEXCOORD1), CVertexAttributeMap::NoStream);
    // Without a list each attribute is fed by the stream of the same name, so the indices run 0,
    // 1, 2.
    const CVertexAttributeMap& own = *map->get(0, 1);
    EXPECT_EQ(own.getStreamIndex(EVA_POSITION), 0);
    EXPECT_EQ(own.getStreamIndex(EVA_TEXCOORD0), 1);
    EXPECT_EQ(own.getStreamIndex(EVA_TEXCOORD1), 2);

    // The last argument is false, so the map already in cached is returned as the same object.
    EXPECT_EQ(factory->createVertexAttributeMap(database, Driver, material.get(), streams.get(), cached, false), map);
    // The last argument is true, which builds a new map although one is cached. The caller holds
    // the only reference to it that the cache does not know of, so a later call with false still
    // returns the old map.
    auto rebuilt = factory->createVertexAttributeMap(database, Driver, material.get(), streams.get(), cached, true);
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, map);
    EXPECT_EQ(cached, map) << "a rebuild does not replace the cached map";
}

TEST_F(DriverFamilies, StagesNamedButNotCarriedAreOpenedByTheGLSLLoader) {
    // The shader sources are real files beside the JSON, since the effect compiler resolves the
    // names it finds there.
    std::filesystem::create_directories(Temp.path() / "src");
    qxtest::writeFileBytes(Temp.file("src/Plain.vsh"), "attribute vec4 Vertex;\nvoid main() { gl_Position = Vertex; }\n");
    qxtest::writeFileBytes(Temp.file("src/Plain.fsh"), "precision mediump float;\nuniform vec4 Tint;\nvoid main() { gl_FragColor = Tint; }\n");
    // The vertex stage asks not to be embedded, so the result stores its name alone. The fragment
    // stage is given as a plain string and is embedded by default.
    qxtest::writeFileBytes(Temp.file("src/fx.json"), R"({"effects": [{"name": "Plain", "techniques": [{"name": "t", "passes": [
        {"glsl": {"vertex": {"file": "Plain.vsh", "embed": false}, "fragment": "Plain.fsh"}}]}]}]})");
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    ASSERT_TRUE(qxtools::scene::compileEffectFile(Temp.file("src/fx.json"), writer, &error)) << error;
    const std::string path = writeFile("fx.bdae", writer.finish());

    materialtest::CMaterialTestDriver* gles2 = new materialtest::CMaterialTestDriver(EDT_OGLES2);
    {
        CColladaDatabase database(path.c_str());
        const SEffectPassGLSL& glsl = database.getEffect(0u)->Techniques[0].Passes[0].GLSL;
        EXPECT_FALSE(glsl.Vertex.HasText);
        EXPECT_TRUE(glsl.Fragment.HasText);
        // The one uniform is Tint. The recorded interface is there even though the vertex text
        // itself is not carried.
        ASSERT_EQ(glsl.Uniforms.size(), 1u) << "read from the named file when the tool compiled it";
        EXPECT_TRUE(database.constructEffect(gles2, "Plain"));
        ASSERT_EQ(g_glslRequests.size(), 1u);
        // No hash is added, because there is no text to hash and the loader needs the bare name to
        // open the file.
        EXPECT_EQ(g_glslRequests[0].vertexFile, "Plain.vsh") << "opened by name";
        EXPECT_EQ(g_glslRequests[0].vertexText, "(none)") << "no reader";
        // The embedded stage does get a reader, so one program can mix a stage carried in the file
        // with one opened by name.
        EXPECT_EQ(g_glslRequests[0].fragmentText, "precision mediump float;\nuniform vec4 Tint;\nvoid main() { gl_FragColor = Tint; }\n");
    }
    // Dropped after the block, once the renderer manager's users in it are gone.
    gles2->drop();
}

}  // namespace effect_build_test
