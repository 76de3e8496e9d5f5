// Building material renderers through the per-thread begin/end protocol: techniques and passes,
// declarations and bindings with their checks, deduction, layout, and the pink fallback.
#include "zorvik/video/MaterialTestSupport.h"

#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace renderer_build_test {

using namespace materialtest;

namespace {

using RendererBuild = MaterialFixture;

// The line with the text, or null.
const qxtest::RecordingLogger::Line* findLine(const qxtest::RecordingLogger& log, const std::string& text) {
    // Compares the whole text, so a caller must give the complete message, while Log.count also
    // finds a part of one. The result points into the log's own lines; read it before the next
    // Log.clear().
    for (const auto& line : log.lines())
        if (line.text == text) return &line;
    return nullptr;
}

boost::intrusive_ptr<CMaterialRenderer> rendererOf(CMaterialRendererManager& m, u16 id) {
    boost::intrusive_ptr<CMaterialRenderer> r = m.getMaterialRenderer(id);
    // ASSERT_ macros return without a value and cannot stand in a function with a result, so a
    // missing renderer is reported here and null still goes back to the caller.
    EXPECT_TRUE(r) << "no renderer at id " << id;
    return r;
}

} // namespace

TEST_F(RendererBuild, BindsByNameGroupsBindingsAndLaysOutParameters) {
    auto shader = makeShader(Driver, "Basic",
                             {{"WorldViewProjectionMatrix", ESPVT_FLOAT4X4},
                              {"DiffuseColor", ESPVT_FLOAT4},
                              {"texture0", ESPVT_SAMPLER2D},
                              {"texture_bias0", ESPVT_FLOAT},
                              {"SceneAmbientLight", ESPVT_COLORF},
                              {"Shininess", ESPVT_FLOAT}});
    // The matrix is filled in automatically and takes shader index 0, so 5 of the 6 parameters
    // remain to be bound, with shader indices 1 to 5.
    ASSERT_EQ(shader->getAutomaticParameterCount(0), 1);
    const u16 ambient = Driver->globals().getParameterID("SceneAmbientLight");
    // The globals belong to the driver, so the test compares with a starting count instead of
    // assuming zero.
    const u32 ambientBindings = Driver->globals().getBindingCount(ambient);

    SRenderState state;
    state.setBlendEnable(true);
    ASSERT_TRUE(renderers().beginMaterialRenderer("Basic", true));
    ASSERT_TRUE(renderers().beginTechnique(nullptr, false));
    ASSERT_TRUE(renderers().addRenderPass(shader, state));
    // True binds the shader's parameters by name, and 0 keeps all lights out of the material's own
    // parameters.
    ASSERT_NE(renderers().endTechnique(true, 0), nullptr);
    const u16 id = renderers().endMaterialRenderer();
    ASSERT_NE(id, 0xFFFF);
    EXPECT_FALSE(renderers().isBuilding());

    auto r = rendererOf(renderers(), id);
    EXPECT_STREQ(r->getName(), "Basic");
    EXPECT_EQ(r->getID(), id);
    ASSERT_EQ(r->getTechniqueCount(), 1);
    EXPECT_STREQ(r->getTechniques()[0].Name.c_str(), "Technique");

    // Declared in binding order, deduced from the shader; the bias and the global take no slot.
    ASSERT_EQ(r->getParameterCount(), 3);
    struct Expected {
        const char* name;
        u16 semantic;
        u8 valueType;
        u32 offset;
    };
    // The float4 fills bytes 0 to 15, the texture takes one pointer from 16, and the float
    // follows. With 8-byte pointers that is offset 24 and a block of 28 bytes.
    const Expected expected[] = {{"DiffuseColor", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4, 0},
                                 {"texture0", ESPT_TEXTURE, ESPVT_SAMPLER2D, 16},
                                 {"Shininess", ESPT_SHININESS, ESPVT_FLOAT, 16 + sizeof(void*)}};
    for (u16 i = 0; i < 3; ++i) {
        const SMaterialParameterDesc& d = r->getParameters()[i];
        EXPECT_STREQ(d.Name.c_str(), expected[i].name);
        EXPECT_EQ(d.Semantic, expected[i].semantic) << expected[i].name;
        EXPECT_EQ(d.ValueType, expected[i].valueType) << expected[i].name;
        EXPECT_EQ(d.getElementCount(), 1u);
        EXPECT_EQ(d.Offset, expected[i].offset) << expected[i].name;
    }
    EXPECT_EQ(r->getDefaultBlockSize(), 16 + sizeof(void*) + 4);
    EXPECT_EQ(r->getParameters()[1].SubID, 0);

    const SRenderPass* pass = r->getPass(0, 0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->Shader, shader);
    EXPECT_EQ(pass->RenderState, state);
    ASSERT_EQ(pass->getBindableParameterCount(), 5u);
    // Slots: DiffuseColor, texture0, texture_bias0 (the texture's word), SceneAmbientLight, Shininess.
    const u16 map[] = {0, 1, 1, static_cast<u16>(0x8000 | ambient), 2};
    // The map holds one word per bindable slot: a material parameter index, or a global id with
    // the top bit 0x8000 set. The bias has no parameter of its own and repeats the index of its
    // texture, 1.
    for (u32 s = 0; s < 5; ++s) EXPECT_EQ(pass->ParameterMap[s], map[s]) << "slot " << s;
    // DiffuseColor and Shininess form the first group, the texture with its bias the second.
    // Bindings is ordered by group, so these sizes are what divides it.
    EXPECT_EQ(pass->FirstGroupSize, 2);
    EXPECT_EQ(pass->SecondGroupSize, 2);
    EXPECT_EQ(pass->GlobalGroupSize, 1);
    // Plain values, then texture and bias, then globals; shader indices count the automatic one.
    const u32 bindings[] = {0u << 16 | 1, 2u << 16 | 5, 1u << 16 | 2, 1u << 16 | 3, static_cast<u32>(ambient) << 16 | 4};
    // The upper half is the material parameter index or the global id, the lower half the shader
    // index. Shininess is parameter 2 and shader index 5, hence 2 << 16 | 5, and it comes before
    // the texture although the shader lists it last.
    for (u32 b = 0; b < 5; ++b) EXPECT_EQ(pass->Bindings[b], bindings[b]) << "binding " << b;

    EXPECT_EQ(Driver->globals().getBindingCount(ambient), ambientBindings + 1);
    // The test's own reference must go first; otherwise it would keep the renderer alive and the
    // count of the global would not fall yet.
    r = nullptr;
    EXPECT_TRUE(renderers().removeMaterialRenderer(id, false));
    EXPECT_EQ(Driver->globals().getBindingCount(ambient), ambientBindings) << "released with the renderer";
}

TEST_F(RendererBuild, GeneratesTechniqueNamesWithLetterSuffixes) {
    auto shader = makeShader(Driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}});
    ASSERT_TRUE(renderers().beginMaterialRenderer("T", true));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(renderers().beginTechnique(nullptr, false));
        // A technique without a pass would be discarded at its end, and its name with it.
        renderers().addRenderPass(shader, SRenderState());
        ASSERT_NE(renderers().endTechnique(true, 0), nullptr);
    }
    // Handles can be looked up by name while the renderer is still under construction.
    EXPECT_NE(renderers().getTechniqueHandle("TechniqueA"), nullptr);
    EXPECT_EQ(renderers().getTechniqueHandle("TechniqueC"), nullptr);
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
    ASSERT_EQ(r->getTechniqueCount(), 3);
    const char* names[] = {"Technique", "TechniqueA", "TechniqueB"};
    for (u8 t = 0; t < 3; ++t) {
        EXPECT_STREQ(r->getTechniques()[t].Name.c_str(), names[t]);
        EXPECT_EQ(r->getTechniqueID(names[t]), t);
    }
    EXPECT_EQ(r->getTechniqueID("TechniqueC"), 255);
}

TEST_F(RendererBuild, MakesUniqueRendererNamesLikeAnOdometer) {
    std::vector<std::string> names;
    // Each renderer stays registered, so each new name must avoid all earlier ones. The first is
    // X, the next 26 run from XA to XZ, and index 27 starts two letters with XAA. Index 52 is XAZ;
    // the step after it carries into a B and adds a letter at once, giving XBAA.
    for (int i = 0; i < 54; ++i) {
        ASSERT_TRUE(renderers().beginMaterialRenderer("X", false));
        auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
        names.push_back(r->getName());
    }
    EXPECT_EQ(names[0], "X");
    EXPECT_EQ(names[1], "XA");
    EXPECT_EQ(names[26], "XZ");
    EXPECT_EQ(names[27], "XAA");
    EXPECT_EQ(names[52], "XAZ");
    EXPECT_EQ(names[53], "XBAA") << "after AZ the suffix grows and carries";

    // Without a name the base is MaterialRenderer, and the first user of it gets no suffix.
    ASSERT_TRUE(renderers().beginMaterialRenderer(nullptr, false));
    EXPECT_STREQ(rendererOf(renderers(), renderers().endMaterialRenderer())->getName(), "MaterialRenderer");
}

TEST_F(RendererBuild, ExactNameThatExistsGivesTheExistingRendererAtTheEnd) {
    auto shader = makeShader(Driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}});
    const u16 first = buildSimple(renderers(), "X", {shader});
    ASSERT_NE(first, 0xFFFF);
    Log.clear();

    // The refusal is not a dead end: the id of the existing renderer is kept for the next
    // endMaterialRenderer, although nothing is being built. A caller can therefore finish the same
    // way in both cases, but must call the end once to take that id.
    EXPECT_FALSE(renderers().beginMaterialRenderer("X", true));
    const auto* line = findLine(Log, "Material renderer name exists already");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->hint, "X");
    EXPECT_EQ(line->level, 1);
    EXPECT_FALSE(renderers().isBuilding());
    EXPECT_EQ(renderers().endMaterialRenderer(), first);
    EXPECT_EQ(renderers().getMaterialRendererCount(), 1);
    EXPECT_EQ(renderers().endMaterialRenderer(), 0xFFFF) << "the pending id is consumed";
}

TEST_F(RendererBuild, SeventeenthTechniqueIsRefusedAndTheSixteenStay) {
    auto shader = makeShader(Driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}});
    ASSERT_TRUE(renderers().beginMaterialRenderer("Many", true));
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(renderers().beginTechnique(nullptr, false));
        renderers().addRenderPass(shader, SRenderState());
        ASSERT_NE(renderers().endTechnique(true, 0), nullptr);
    }
    // The refused call opens no technique, so the renderer can be ended directly and keeps its 16.
    EXPECT_FALSE(renderers().beginTechnique("Extra", true));
    const auto* line = findLine(
        Log, "creating material renderer Many: can not add technique Extra, maximum number of techniques reached (16)");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 5);
    EXPECT_EQ(rendererOf(renderers(), renderers().endMaterialRenderer())->getTechniqueCount(), 16);
}

TEST_F(RendererBuild, TechniquesWithoutPassesGiveTheInvalidPinkTechnique) {
    ASSERT_TRUE(renderers().beginMaterialRenderer("Empty", true));
    ASSERT_TRUE(renderers().beginTechnique("A", true));
    EXPECT_EQ(renderers().endTechnique(true, 0), nullptr);
    ASSERT_TRUE(renderers().beginTechnique("A", true)) << "the passless technique was not added";
    EXPECT_EQ(renderers().endTechnique(true, 0), nullptr);
    // Nothing was kept, so the end supplies one technique with one pink pass; the finished
    // renderer thus still has a pass to draw with.
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
    ASSERT_EQ(r->getTechniqueCount(), 1);
    EXPECT_STREQ(r->getTechniques()[0].Name.c_str(), "**invalid**");
    ASSERT_EQ(r->getTechniques()[0].PassCount, 1);
    const SRenderPass* pass = r->getPass(0, 0);
    EXPECT_EQ(pass->RenderState, SRenderState::pink());
    // Checking the raw word as well as the getters catches a changed bit layout on which setters
    // and getters would still agree.
    EXPECT_EQ(pass->RenderState.Flags, 0x01851801u);
    EXPECT_EQ(pass->RenderState.getFillMode(), EFILL_LINE);
    EXPECT_EQ(pass->RenderState.getDepthFunc(), ECMP_LESS_OR_EQUAL);
    EXPECT_TRUE(pass->RenderState.getDepthTestEnable());
    EXPECT_TRUE(pass->RenderState.getDepthWriteEnable());
    EXPECT_FALSE(pass->RenderState.getCullEnable());
    EXPECT_EQ(pass->Shader->getName(), "Pink Bad Shader");
}

TEST_F(RendererBuild, NullShaderAddsThePinkPassAndReportsFailure) {
    auto shader = makeShader(Driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}});
    ASSERT_TRUE(renderers().beginMaterialRenderer("P", true));
    ASSERT_TRUE(renderers().beginTechnique(nullptr, false));
    EXPECT_TRUE(renderers().addRenderPass(shader, SRenderState()));
    // The false reports the null shader, yet a pass is added all the same, so the indices of later
    // passes do not shift.
    EXPECT_FALSE(renderers().addRenderPass(nullptr, SRenderState()));
    renderers().endTechnique(true, 0);
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
    ASSERT_EQ(r->getTechniques()[0].PassCount, 2);
    EXPECT_EQ(r->getPass(0, 1)->Shader->getName(), "Pink Bad Shader");
    EXPECT_EQ(r->getPass(0, 1)->RenderState, SRenderState::pink());
}

TEST_F(RendererBuild, PinkPassWithDiffuseColourGetsTheInvalidPinkStuffDefault) {
    // A pink shader that takes a diffuse colour, as the fixed-function one does.
    auto* generic = dynamic_cast<CGenericShaderManager*>(Driver->getShaderManager());
    ASSERT_NE(generic, nullptr);
    boost::intrusive_ptr<IShader> pink = generic->getShader("Pink Bad Shader");
    // Gives the manager's pink shader one parameter. This must come before the build, because the
    // fallback pass takes its bindings from the shader's parameters when the renderer is finished.
    pink->allocateBlock(0, 1, 0);
    SShaderParameter& p = *pink->getParameter(0, 0);
    p.Name = core::SSharedString("DiffuseColor");
    p.Semantic = ESPT_DIFFUSE_COLOR;
    p.ValueType = ESPVT_FLOAT4;

    ASSERT_TRUE(renderers().beginMaterialRenderer("Pinky", true));
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
    // The slot is bound to a material parameter with this name, not to one called DiffuseColor
    // after the shader.
    const u16 index = r->getParameterID("invalid pink stuff");
    ASSERT_NE(index, 0xFFFF);
    EXPECT_EQ(r->getParameters()[index].Semantic, ESPT_DIFFUSE_COLOR);
    EXPECT_EQ(r->getParameters()[index].ValueType, ESPVT_FLOAT4);
    EXPECT_EQ(r->getPass(0, 0)->ParameterMap[0], index);
    auto material = CMaterial::allocate(r, "m");
    core::vector4df colour;
    ASSERT_TRUE(material->getParameter(index, 0, colour));
    EXPECT_NEAR(colour.X, 0.8f, 1e-6);
    // The default is a byte colour scaled by 1/255: 204, 76, 127 and 255 give 0.8, about 0.298,
    // about 0.498 and 1.
    EXPECT_NEAR(colour.Y, 76 * 0.003921569f, 1e-6);
    EXPECT_NEAR(colour.Z, 127 * 0.003921569f, 1e-6);
    EXPECT_FLOAT_EQ(colour.W, 1.0f);
}

TEST_F(RendererBuild, RendererWithoutAnyTechniqueFallsBackUnderTheSameName) {
    // A GLSL driver without its GLSL manager can make no pink shader.
    Driver->drop();
    Driver = new CMaterialTestDriver(EDT_OGLES2);
    ASSERT_TRUE(renderers().beginMaterialRenderer("Broken", true));
    // Not even the pink technique can be made normally here, and still the end gives a valid id:
    // the fallback is stored under the requested name, and the renderer count stays at 1.
    const u16 id = renderers().endMaterialRenderer();
    ASSERT_NE(id, 0xFFFF);
    const auto* line = findLine(Log, "MaterialRenderer is not valid, using pink wireframe.");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, 3);
    EXPECT_EQ(Log.count("MaterialRenderer is not valid"), 1);
    EXPECT_EQ(renderers().getMaterialRendererCount(), 1);
    EXPECT_STREQ(rendererOf(renderers(), id)->getName(), "Broken");
    EXPECT_EQ(renderers().getMaterialRendererID("Broken"), id);
}

TEST_F(RendererBuild, UnboundParametersAreCompletedAtTheEnd) {
    auto shader = makeShader(Driver, "Unbound",
                             {{"myValue", ESPVT_FLOAT}, {"light0Position", ESPVT_FLOAT3}, {"Light2.DiffuseColor", ESPVT_FLOAT4}});
    // The light number and the part are both read from the name, and the form with a capital and a
    // dot is understood as well as light0Position.
    ASSERT_EQ(shader->getParameter(0, 2)->Semantic, ESPT_LIGHT_DIFFUSE_COLOR);
    ASSERT_TRUE(renderers().beginMaterialRenderer("U", true));
    renderers().beginTechnique(nullptr, false);
    renderers().addRenderPass(shader, SRenderState());
    // False skips the binding by name, which leaves all three parameters for endMaterialRenderer
    // to complete.
    renderers().endTechnique(false, 0);
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());

    EXPECT_EQ(Log.count("unbound parameter "), 1) << "lights are completed silently";
    EXPECT_NE(findLine(Log, "unbound parameter myValue for shader Unbound"), nullptr);
    ASSERT_EQ(r->getParameterCount(), 1);
    EXPECT_STREQ(r->getParameters()[0].Name.c_str(), "myValue");
    // A name that matches no known semantic becomes a plain constant with the shader's value type.
    EXPECT_EQ(r->getParameters()[0].Semantic, ESPT_CONSTANT);
    EXPECT_EQ(r->getParameters()[0].ValueType, ESPVT_FLOAT);

    const SRenderPass* pass = r->getPass(0, 0);
    EXPECT_EQ(pass->ParameterMap[0], 0);
    // With no material lights, the number in the shader name is the number of the dynamic light: 2
    // gives DynamicLight2.
    EXPECT_EQ(pass->ParameterMap[1], 0x8000 | Driver->globals().getParameterID("DynamicLight0"));
    EXPECT_EQ(pass->ParameterMap[2], 0x8000 | Driver->globals().getParameterID("DynamicLight2"));
    EXPECT_EQ(r->getPassLightCount(0, 0), 0) << "globals only";
}

TEST_F(RendererBuild, FirstLightsBecomeMaterialParametersAndTheRestDynamicLights) {
    auto shader = makeShader(Driver, "Lit",
                             {{"light0Position", ESPVT_FLOAT3},
                              {"light0DiffuseColor", ESPVT_FLOAT4},
                              {"light1Position", ESPVT_FLOAT3}});
    const u16 id = buildSimple(renderers(), "Lit", {shader}, 1);
    auto r = rendererOf(renderers(), id);
    // Three shader parameters make one declaration, because position and colour of light 0 are
    // parts of the same light value; both slots map to it.
    ASSERT_EQ(r->getParameterCount(), 1);
    EXPECT_STREQ(r->getParameters()[0].Name.c_str(), "light0");
    EXPECT_EQ(r->getParameters()[0].Semantic, ESPT_LIGHT);
    EXPECT_EQ(r->getParameters()[0].ValueType, ESPVT_LIGHT);
    const SRenderPass* pass = r->getPass(0, 0);
    EXPECT_EQ(pass->ParameterMap[0], 0);
    EXPECT_EQ(pass->ParameterMap[1], 0);
    // Light 1 is the first dynamic light once one material light is taken.
    EXPECT_EQ(pass->ParameterMap[2], 0x8000 | Driver->globals().getParameterID("DynamicLight0"));
    EXPECT_EQ(pass->SecondGroupSize, 2) << "light bindings are uploaded at every draw";
    EXPECT_EQ(r->getPassLightCount(0, 0), 1);
}

TEST_F(RendererBuild, DynamicLightIndicesAreClampedWithWarnings) {
    struct Case {
        const char* first;
        const char* second;
        u16 materialLights;
        const char* warning;
        const char* expectedGlobal;
    };
    // Light 9 with no material lights lies past the last dynamic light and is held at 7. In the
    // second case light 1 is met first and takes the one material light; light 0 then lies below
    // it, where the subtraction 0 - 1 would go negative, and is held at 0.
    const Case cases[] = {
        {"light0Position", "light9Position", 0, "light ID exceeds max dynamic light count", "DynamicLight7"},
        {"light1Position", "light0Position", 1,
         "binding dynamic light with ID value less than IDs of lights in material instance", "DynamicLight0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        Log.clear();
        auto shader = makeShader(Driver, ("L" + std::to_string(n)).c_str(), {{c.first, ESPVT_FLOAT3}, {c.second, ESPVT_FLOAT3}});
        auto r = rendererOf(renderers(), buildSimple(renderers(), ("L" + std::to_string(n++)).c_str(), {shader},
                                                     c.materialLights));
        // The text of the log line is the parameter's name; the warning itself is in the hint.
        const auto* line = findLine(Log, c.second);
        ASSERT_NE(line, nullptr) << c.warning;
        EXPECT_EQ(line->hint, c.warning);
        EXPECT_EQ(line->level, 2);
        EXPECT_EQ(r->getPass(0, 0)->ParameterMap[1], 0x8000 | Driver->globals().getParameterID(c.expectedGlobal))
            << c.second;
    }
}

TEST_F(RendererBuild, UnusedDeclarationsAreDroppedWithoutGaps) {
    auto shader = makeShader(Driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}, {"Shininess", ESPVT_FLOAT}});
    ASSERT_TRUE(renderers().beginMaterialRenderer("Unused", true));
    // Declared ahead of the binding by name, so it comes first until the end. Once it is dropped
    // DiffuseColor has index 0 and Shininess 1, and the offsets follow that order: 16 for
    // Shininess, right after the float4.
    ASSERT_NE(renderers().addMaterialParameter("first", ESPT_CONSTANT, ESPVT_FLOAT, 1, true), nullptr);
    renderers().beginTechnique(nullptr, false);
    renderers().addRenderPass(shader, SRenderState());
    renderers().endTechnique(true, 0);
    ASSERT_NE(renderers().addMaterialParameter("unusedThing", ESPT_CONSTANT, ESPVT_FLOAT, 1, true), nullptr);
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
    EXPECT_NE(findLine(Log, "finalizing renderer Unused: unused parameter: first"), nullptr);
    EXPECT_NE(findLine(Log, "finalizing renderer Unused: unused parameter: unusedThing"), nullptr);
    ASSERT_EQ(r->getParameterCount(), 2);
    EXPECT_EQ(r->getParameterID("DiffuseColor"), 0);
    EXPECT_EQ(r->getParameterID("Shininess"), 1);
    EXPECT_EQ(r->getParameterID("unusedThing"), 0xFFFF);
    EXPECT_EQ(r->getParameters()[1].Offset, 16u);
}

TEST_F(RendererBuild, ArraySizeDeductionKeepsTheFirstAndWarnsOnce) {
    auto shader = makeShader(Driver, "Arrays", {{"arr4", ESPVT_FLOAT, 4}, {"arr8", ESPVT_FLOAT, 8}});
    ASSERT_TRUE(renderers().beginMaterialRenderer("K", true));
    renderers().beginTechnique(nullptr, false);
    renderers().addRenderPass(shader, SRenderState());
    SMaterialTechniqueBuild* t = renderers().endTechnique(false, 0);
    // A size of -1 leaves the element count to the shader parameters that get bound.
    SMaterialParameterDecl* a = renderers().addMaterialParameter("a", ESPT_CONSTANT, ESPVT_FLOAT, -1, true);
    EXPECT_TRUE(renderers().bindParameter(a, ESPT_CONSTANT, t, 0, paramIndex(shader, "arr4"), 0));
    // arr8 disagrees with the 4 elements already taken from arr4. The binding is still accepted,
    // the first size stays, and the warning waits for the end. The block is then 4 floats of 4
    // bytes, 16 in all.
    EXPECT_TRUE(renderers().bindParameter(a, ESPT_CONSTANT, t, 0, paramIndex(shader, "arr8"), 0));
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
    EXPECT_EQ(Log.count("array size deduction ambiguous"), 1);
    EXPECT_NE(findLine(Log, "finalizing renderer K: parameter a array size deduction ambiguous"), nullptr);
    ASSERT_EQ(r->getParameterCount(), 1);
    EXPECT_EQ(r->getParameters()[0].getElementCount(), 4u);
    EXPECT_EQ(r->getDefaultBlockSize(), 16u);
}

TEST_F(RendererBuild, BindingChecksRefuseWithTheirMessages) {
    auto shader = makeShader(Driver, "Checks",
                             {{"WorldViewProjectionMatrix", ESPVT_FLOAT4X4},
                              {"texture0", ESPVT_SAMPLER2D},
                              {"DiffuseColor", ESPVT_FLOAT4},
                              {"myColor", ESPVT_COLORF},
                              {"arr4", ESPVT_FLOAT, 4},
                              {"texture_bias0", ESPVT_FLOAT}});
    ASSERT_TRUE(renderers().beginMaterialRenderer("Checks", true));
    renderers().beginTechnique(nullptr, false);
    renderers().addRenderPass(shader, SRenderState());
    // Nothing is bound by name, so the calls below meet no earlier bindings.
    SMaterialTechniqueBuild* t = renderers().endTechnique(false, 0);
    ASSERT_NE(t, nullptr);
    auto decl = [&](const char* name, u16 semantic, u8 type, s32 size) {
        return renderers().addMaterialParameter(name, semantic, type, size, true);
    };
    SMaterialParameterDecl* diffuse = decl("diffuse", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1);
    SMaterialParameterDecl* ambient = decl("ambient", ESPT_AMBIENT_COLOR, ESPVT_FLOAT4, 1);
    // No semantic, type or size is fixed here, so the declaration itself cannot cause a mismatch
    // and its case reaches the check for bindable types.
    SMaterialParameterDecl* open = decl("open", ESPT_NONE, ESPVT_NONE, -1);
    SMaterialParameterDecl* vec3 = decl("vec3", ESPT_CONSTANT, ESPVT_FLOAT3, 1);
    SMaterialParameterDecl* two = decl("two", ESPT_CONSTANT, ESPVT_FLOAT, 2);
    SMaterialParameterDecl* float4 = decl("float4", ESPT_CONSTANT, ESPVT_FLOAT4, 1);

    struct Case {
        SMaterialParameterDecl* decl;
        u16 subtype;
        u8 pass;
        const char* param;
        u16 index; // used when param is null
        const char* message;
    };
    // Each row breaks one rule. Index 99 lies past the six shader parameters, and the matrix is
    // refused with the same message because automatic parameters cannot be bound. The row for two
    // compares 2 declared elements with 4 in the shader, and pass 3 does not exist in a technique
    // with one pass.
    const Case cases[] = {
        {diffuse, ESPT_DIFFUSE_COLOR, 0, nullptr, 99, "invalid shader parameter id"},
        {diffuse, ESPT_DIFFUSE_COLOR, 0, "WorldViewProjectionMatrix", 0, "invalid shader parameter id"},
        {diffuse, ESPT_DIFFUSE_COLOR, 0, "texture0", 0, "texture parameter type mismatch"},
        {diffuse, ESPT_AMBIENT_COLOR, 0, "DiffuseColor", 0, "invalid subtype"},
        {open, ESPT_NONE, 0, "texture_bias0", 0, "parameter type is not bindable"},
        {ambient, ESPT_AMBIENT_COLOR, 0, "myColor", 0, "subtype mismatch with shader parameter type"},
        {vec3, ESPT_CONSTANT, 0, "myColor", 0, "parameter value type mismatch"},
        {two, ESPT_CONSTANT, 0, "arr4", 0, "parameter array size mismatch"},
        {diffuse, ESPT_DIFFUSE_COLOR, 3, "DiffuseColor", 0, "invalid pass"},
    };
    for (const Case& c : cases) {
        Log.clear();
        const u16 index = c.param ? paramIndex(shader, c.param) : c.index;
        EXPECT_FALSE(renderers().bindParameter(c.decl, c.subtype, t, c.pass, index, 0)) << c.message;
        const auto* line = findLine(Log, c.message);
        ASSERT_NE(line, nullptr) << c.message;
        EXPECT_EQ(line->level, 3);
    }
    // The ambient row asked for another subtype on myColor, so the checks must finish before the
    // shader parameter is changed.
    EXPECT_EQ(shader->getParameter(0, paramIndex(shader, "myColor"))->Semantic, ESPT_CONSTANT)
        << "a refused binding re-types nothing";

    // Accepted: float4 into colorf, and a re-typing subtype where the name says the shader's type.
    EXPECT_TRUE(renderers().bindParameter(float4, ESPT_CONSTANT, t, 0, paramIndex(shader, "myColor"), 0));
    EXPECT_TRUE(renderers().bindParameter(ambient, ESPT_AMBIENT_COLOR, t, 0, paramIndex(shader, "DiffuseColor"), 0));
    // The binding writes the subtype into the shader's own parameter, so whoever uses this shader
    // later sees the ambient semantic.
    EXPECT_EQ(shader->getParameter(0, paramIndex(shader, "DiffuseColor"))->Semantic, ESPT_AMBIENT_COLOR);
    // The build state belongs to the thread and would stay open for later calls without this.
    renderers().endMaterialRenderer();
}

TEST_F(RendererBuild, ParameterDeclarationsAreChecked) {
    ASSERT_TRUE(renderers().beginMaterialRenderer("Decls", true));
    struct Case {
        u16 semantic;
        u8 valueType;
        const char* message;
    };
    const Case cases[] = {
        {ESPT_CONSTANT, ESPVT_SAMPLER2D, "texture parameter type and value type mismatch"},
        {ESPT_TEXTURE, ESPVT_FLOAT, "texture parameter type and value type mismatch"},
        {ESPT_LIGHT_POSITION, ESPVT_FLOAT3, "Light parameter subtypes not allowed in materials, only in shaders."},
        {ESPT_MODEL_MATRIX, ESPVT_FLOAT4X4, "Can not add automatic parameters to materials."},
        {ESPT_TEXTURE_BIAS, ESPVT_NONE, "Can not add automatically bound parameters to materials."},
    };
    for (const Case& c : cases) {
        Log.clear();
        // Refused declarations do not take the name, which is why p can still be declared with an
        // exact name after the loop.
        EXPECT_EQ(renderers().addMaterialParameter("p", c.semantic, c.valueType, 1, true), nullptr) << c.message;
        EXPECT_NE(findLine(Log, c.message), nullptr) << c.message;
    }
    SMaterialParameterDecl* first = renderers().addMaterialParameter("p", ESPT_TEXTURE, ESPVT_NONE, -1, true);
    ASSERT_NE(first, nullptr);
    // With false, a name that exists returns the first declaration and ignores the differing
    // semantic and type, so the caller must not rely on the ones it passed. With true the same
    // call fails.
    EXPECT_EQ(renderers().addMaterialParameter("p", ESPT_CONSTANT, ESPVT_FLOAT, 1, false), first);
    Log.clear();
    EXPECT_EQ(renderers().addMaterialParameter("p", ESPT_CONSTANT, ESPVT_FLOAT, 1, true), nullptr);
    EXPECT_NE(findLine(Log, "Duplicate parameter name : p"), nullptr);
    EXPECT_EQ(renderers().getMaterialParameterHandle("p"), first);
    EXPECT_EQ(renderers().checkParameterHandle(first), first);
    renderers().endMaterialRenderer();
    // A handle is valid as long as its build state. After the end the check gives null for the old
    // pointer instead of returning it.
    EXPECT_EQ(renderers().checkParameterHandle(first), nullptr);
}

TEST_F(RendererBuild, GlobalBindingsAreCheckedAndCounted) {
    auto shader = makeShader(Driver, "G", {{"fogDensity", ESPVT_FLOAT}, {"light0Position", ESPVT_FLOAT3}});
    const u16 fog = Driver->globals().getParameterID("FogDensity0");
    const u16 light = Driver->globals().getParameterID("DynamicLight3");
    const u32 fogBindings = Driver->globals().getBindingCount(fog);
    ASSERT_TRUE(renderers().beginMaterialRenderer("G", true));
    renderers().beginTechnique(nullptr, false);
    renderers().addRenderPass(shader, SRenderState());
    SMaterialTechniqueBuild* t = renderers().endTechnique(false, 0);

    struct Case {
        u16 global;
        SMaterialTechniqueBuild* technique;
        u8 pass;
        u16 index;
        const char* message;
    };
    // The message depends on the kind of global: fog with a bad pass reports the pass, while a
    // light reports a bad pass and a bad index with one text. findLine compares whole strings, so
    // the spelling here must equal the logged one.
    const Case cases[] = {
        {0x7777, t, 0, 0, "invalid global parameter"},
        {fog, nullptr, 0, 0, "invalid technique"},
        {fog, t, 1, 0, "invalid pass"},
        {light, t, 0, 9, "invalib global bind parameters"},
        {light, t, 2, 1, "invalib global bind parameters"},
    };
    for (const Case& c : cases) {
        Log.clear();
        EXPECT_FALSE(renderers().bindGlobalParameter(c.global, c.technique, c.pass, c.index, 0)) << c.message;
        EXPECT_NE(findLine(Log, c.message), nullptr) << c.message;
    }
    EXPECT_TRUE(renderers().bindGlobalParameter(fog, t, 0, paramIndex(shader, "fogDensity"), 0));
    // An explicit binding ignores the number in the parameter's name: light0Position goes to
    // DynamicLight3.
    EXPECT_TRUE(renderers().bindGlobalParameter(light, t, 0, paramIndex(shader, "light0Position"), 0));
    auto r = rendererOf(renderers(), renderers().endMaterialRenderer());
    EXPECT_EQ(r->getPass(0, 0)->ParameterMap[0], 0x8000 | fog);
    EXPECT_EQ(r->getPass(0, 0)->ParameterMap[1], 0x8000 | light);
    EXPECT_EQ(r->getPass(0, 0)->GlobalGroupSize, 2);
    // Exactly one more, so the refused calls for fog above left no count behind.
    EXPECT_EQ(Driver->globals().getBindingCount(fog), fogBindings + 1);
}

TEST_F(RendererBuild, CallsWithoutBuildStateFail) {
    auto shader = makeShader(Driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}});
    // Without a renderer in construction these four calls fail silently. beginTechnique comes
    // after the check of the empty log because it does write a line.
    EXPECT_FALSE(renderers().addRenderPass(shader, SRenderState()));
    EXPECT_EQ(renderers().endTechnique(true, 0), nullptr);
    EXPECT_EQ(renderers().addMaterialParameter("x", ESPT_CONSTANT, ESPVT_FLOAT, 1, true), nullptr);
    EXPECT_EQ(renderers().endMaterialRenderer(), 0xFFFF);
    EXPECT_TRUE(Log.lines().empty()) << "silent without build state";
    EXPECT_FALSE(renderers().beginTechnique("T", true));
    EXPECT_NE(findLine(Log, "Trying to create a technique with no renderer in construction"), nullptr);

    ASSERT_TRUE(renderers().beginMaterialRenderer("A", true));
    // Refusing B leaves A in construction with its state intact; the end of the test finds A and
    // no B.
    EXPECT_FALSE(renderers().beginMaterialRenderer("B", true));
    EXPECT_NE(findLine(Log, "Trying to create a newly material renderer while already creating one"), nullptr);
    EXPECT_FALSE(renderers().addRenderPass(shader, SRenderState()));
    EXPECT_NE(findLine(Log, "Adding a renderpass outside of technique definition"), nullptr);
    EXPECT_EQ(renderers().endTechnique(true, 0), nullptr);
    EXPECT_NE(findLine(Log, "Ending a technique when none is begun"), nullptr);
    ASSERT_TRUE(renderers().beginTechnique("T", true));
    EXPECT_FALSE(renderers().beginTechnique("U", true));
    EXPECT_NE(findLine(Log, "Trying to create a technique while already creating one"), nullptr);
    // The pass is needed: an empty T would be dropped and its name would be free again.
    renderers().addRenderPass(shader, SRenderState());
    renderers().endTechnique(true, 0);
    EXPECT_FALSE(renderers().beginTechnique("T", true));
    EXPECT_NE(findLine(Log, "Technique name exists already in material renderer under construction"), nullptr);
    // An empty string is refused, whereas null asks for a generated name.
    EXPECT_FALSE(renderers().beginTechnique("", false));
    EXPECT_NE(findLine(Log, "Empty technique name"), nullptr);
    const u16 id = renderers().endMaterialRenderer();
    EXPECT_STREQ(rendererOf(renderers(), id)->getName(), "A");
    EXPECT_EQ(renderers().getMaterialRendererID("B"), 0xFFFF);
}

}  // namespace renderer_build_test
