// The game's Collada factory on the null driver: the external effect references by the game's
// settings, the sphere-map adaptation of fixed-function effects (names, passes, the loaded record
// left alone), attribute maps made anew, the texture-matrix define and the loading-screen refresh.
#include "zorvik/collada/SceneTestSupport.h"

#include "render/GameColladaFactory.h"
#include "render/LoadingScreenHook.h"
#include "scene/ISceneNode.h"

#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/SFixedGLShaderState.h"

// Everything below stays inside this file when unity builds join test files.
namespace game_collada_factory_test {
namespace {

using namespace zorvik;
using namespace zorvik::video;

// The null driver answering another driver type.
class CTypedNullDriver : public CNullDriver {
public:
    // Type is set after the base constructor has run, so a getDriverType call made inside that
    // constructor would still get the answer of the base class.
    explicit CTypedNullDriver(E_DRIVER_TYPE type) : CNullDriver(nullptr, core::dimension2di(64, 64)), Type(type) {}
    E_DRIVER_TYPE getDriverType() const override { return Type; }
    E_DRIVER_TYPE Type;
};

// Effects whose fixed passes generate sphere-map coordinates on one or two units, a glow effect
// and one without any.
const char* const kEffects = R"({"effects": [
  {"name": "Body", "techniques": [{"name": "t", "passes": [
     {"fixed": {"vertex": {"TexGen": ["None", "Sphere Map"]}, "units": [{}, {"EnvMode": "Add"}]},
      "glsl": {"vertex": {"name": "v", "source": "attribute vec4 Vertex; void main() { gl_Position = Vertex; }"},
               "fragment": {"name": "f", "source": "void main() { gl_FragColor = vec4(1.0); }"}}},
     {"fixed": {"vertex": {"TexGen": ["Simple Sphere Map"]}}}]}]},
  {"name": "Twice", "techniques": [{"name": "t", "passes": [
     {"fixed": {"vertex": {"TexGen": ["Sphere Map", "Sphere Map"]}, "units": [{}, {}]}}]}]},
  {"name": "ProfileCOMMON_Glow_Lamp", "techniques": [{"name": "t", "passes": [{"fixed": {"units": [{}]}}]}]},
  {"name": "Plain", "techniques": [{"name": "t", "passes": [{"fixed": {"units": [{}]}}]}]}
]})";

// Compiles the effects above into a file that the tests open through a database tied to the
// factory. The factory reads Values through the pointer given in SetUp, so a test changes a
// setting by writing to Values and needs no further call.
class FactoryFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Factory.setRenderValues(&Values);
        Path = writeFile("Effects.bdae", scenetest::compileEffects(kEffects));
    }
    void TearDown() override {
        // The hook is global and the last test installs a lambda that refers to a local variable.
        // Clearing it here covers a test that ends early on a failed ASSERT.
        SetRefreshLoadingScreen(nullptr);
        SceneFixture::TearDown();
    }

    // The renderer's name and the vertex words of its effect's passes as built.
    std::string build(IVideoDriver* driver, const char* effect, s32 mode) {
        // A database of its own for each call, so nothing the caller has loaded is passed in.
        // Failures are reported with EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        collada::CColladaDatabase database(Path.c_str(), &Factory);
        const collada::SEffect* record = database.getEffect(effect);
        EXPECT_TRUE(record) << effect;
        if (!record) return "";
        // The mode is read while the effect is created, so it has to be set before createEffect.
        Factory.setSphereMapMode(mode);
        boost::intrusive_ptr<CMaterialRenderer> renderer = Factory.createEffect(database, driver, record);
        EXPECT_TRUE(renderer) << effect;
        // A failed build gives an empty name, which makes the comparison in the caller fail
        // instead of dereferencing null.
        return renderer ? renderer->getName() : "";
    }
    bool hasRenderer(IVideoDriver* driver, const std::string& name) {
        return driver->getMaterialRendererManager()->getMaterialRendererID(name.c_str()) !=
               CMaterialRendererManager::InvalidId;
    }

    // Declared before Factory, so it is destroyed after it and the pointer held by the factory
    // stays valid for the factory's whole life.
    GameRenderValues Values;
    GameColladaFactory Factory;
    std::string Path;
};

// One combination of settings and the references expected for it, in order. External and Network
// are the answers of the two factory hooks.
struct SReferenceCase {
    s32 Track, DetailModel, DriverType;
    bool External, Network;
    std::vector<std::string> References;
};

// The car group is missing only when an external display and a network game come together. The
// road group needs model 11 and a track other than 6, the road light map needs driver 1 and a
// track other than 6, and the combiners come with driver 0. The minimap is in each case.
TEST_F(FactoryFixture, ExternalReferencesFollowTheGameSettings) {
    const std::vector<std::string> car = {
        "CustomSphereMap.bdae#ProfileCOMMON_Body_Refl", "CustomSphereMap.bdae#ProfileCOMMON_Window_Refl",
        "CustomSphereMap.bdae#ProfileCOMMON_Body_Refl_Menu", "CustomSphereMap.bdae#ProfileCOMMON_Window_Refl_Menu"};
    // The light entry is expected twice. The lists are compared element by element, so both the
    // repeat and the order count.
    const std::vector<std::string> road = {"CustomEffects.bdae#Road Specular Map",
                                           "CustomEffects.bdae#Road Specular Light",
                                           "CustomEffects.bdae#Road Specular Light"};
    const std::string minimap = "Minimap.bdae#Minimap-fx";
    const std::vector<std::string> combiners = {"TexColCombiner2.bdae#tex-col-combiner-fx",
                                                "TexColCombinerAlphaTest.bdae#tex-col-combiner-alpha-fx"};
    const std::string roadLM = "RoadLM.bdae#RoadLM-fx";
    // Joins the groups in the order given, which is the order the factory must return them in.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // For example, track 0 with model 11 and driver 1 gives 4 car, 3 road, 1 minimap and 1 light
    // map reference, 9 in all. With both hooks true the 4 car entries go and 5 remain.
    const SReferenceCase cases[] = {
        {0, 11, 1, false, false, join({car, road, {minimap}, {roadLM}})},
        {0, 10, 1, false, false, join({car, {minimap}, {roadLM}})},
        {6, 11, 1, false, false, join({car, {minimap}})},
        {6, 10, 1, false, false, join({car, {minimap}})},
        {0, 11, 0, false, false, join({car, road, {minimap}, combiners})},
        {0, 10, 0, false, false, join({car, {minimap}, combiners})},
        {6, 11, 0, false, false, join({car, {minimap}, combiners})},
        {0, 11, 1, true, false, join({car, road, {minimap}, {roadLM}})},
        {0, 11, 1, false, true, join({car, road, {minimap}, {roadLM}})},
        {0, 11, 1, true, true, join({road, {minimap}, {roadLM}})},
        {6, 10, 0, true, true, join({{minimap}, combiners})},
    };
    for (const SReferenceCase& c : cases) {
        Values.currentTrack = c.Track;
        Values.detailModel = c.DetailModel;
        Values.driverType = c.DriverType;
        Values.detail.roadLightMap = true;
        // The lambdas refer to the loop's current case and are replaced in the next round. They
        // are reset after the loop, before the factory is asked again.
        Factory.externalDisplayConnected = [&] { return c.External; };
        Factory.networkGameActive = [&] { return c.Network; };
        EXPECT_EQ(Factory.getExternalEffectReferences(), c.References)
            << "track " << c.Track << " model " << c.DetailModel << " driver " << c.DriverType << " external "
            << c.External << " network " << c.Network;
    }
    // Without the road light map no road light map is referenced.
    Values.driverType = 1;
    Values.currentTrack = 0;
    Values.detailModel = 10;
    Values.detail.roadLightMap = false;
    // Unset hooks must count as no display and no network game, so the car group is expected
    // below.
    Factory.externalDisplayConnected = nullptr;
    Factory.networkGameActive = nullptr;
    // The second case above has the same track, model and driver with the light map on; the one
    // difference is the missing RoadLM entry.
    EXPECT_EQ(Factory.getExternalEffectReferences(), join({car, {minimap}}));
}

// The referenced effect files are not there for this test. A missing file must cost a log entry
// and no more: nothing is added to the list and the call returns normally.
TEST_F(FactoryFixture, MissingReferenceFilesAreLoggedAndSkipped) {
    collada::CColladaDatabase database(Path.c_str(), &Factory);
    collada::CEffectList list;
    Factory.addExternalEffectReferences(database, list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Log.contains("effect file not file"));
}

// An effect, the sphere-map mode it is built with and the renderer name expected from that pair.
struct SSuffixCase {
    const char* Effect;
    s32 Mode;
    const char* Name;
};

// The name grows by one suffix for each unit that generates sphere-map coordinates, not for each
// pass: Body has two passes with one such unit each, Twice has one pass with two, and both get the
// suffix twice. The mode picks the suffix. Effects without such units keep their name.
TEST_F(FactoryFixture, SphereMapsAreAdaptedOnTheFixedFunctionDriver) {
    // Each case on its own driver: renderers are reused by name.
    const SSuffixCase cases[] = {
        {"Body", 0, "BodyNoneSphereMapNoneSphereMap"},
        {"Body", 1, "BodyNoneSphereMap1NoneSphereMap1"},
        {"Body", 2, "BodyPlayerSphereMapPlayerSphereMap"},
        {"Twice", 0, "TwiceNoneSphereMapNoneSphereMap"},
        {"Twice", 2, "TwicePlayerSphereMapPlayerSphereMap"},
        {"ProfileCOMMON_Glow_Lamp", 2, "ProfileCOMMON_Glow_Lamp"},
        {"Plain", 2, "Plain"},
    };
    for (const SSuffixCase& c : cases) {
        auto driver = qxtest::adopt(new CTypedNullDriver(EDT_OGLES1));
        EXPECT_EQ(build(driver.get(), c.Effect, c.Mode), c.Name) << c.Effect << " mode " << c.Mode;
    }
}

TEST_F(FactoryFixture, AdaptedPassesCarryTheModeAndTheGlowBit) {
    collada::CColladaDatabase database(Path.c_str(), &Factory);
    // The adapted record is what the renderer build reads: watch it through a creator.
    static std::vector<u32> words;
    // The vector is static so that the lambda, which captures nothing, can reach it. It therefore
    // outlives the test and has to be emptied in case the test runs again in the same process.
    words.clear();
    // The creator is shared by the whole process, so the previous one is kept and put back after
    // the builds.
    const auto saved = collada::CColladaFactory::getFixedShaderCreator();
    collada::CColladaFactory::setFixedShaderCreator(
        [](IVideoDriver*, const c8*, u32 vertexWord, const u32*) -> boost::intrusive_ptr<IShader> {
            // Recording the word is enough here; the null shader is acceptable because the test
            // does not look at the renderers it gets.
            words.push_back(vertexWord);
            return nullptr;
        });
    auto driver = qxtest::adopt(new CTypedNullDriver(EDT_OGLES1));
    Factory.setSphereMapMode(2);
    Factory.createEffect(database, driver.get(), database.getEffect("Body"));
    Factory.createEffect(database, driver.get(), database.getEffect("ProfileCOMMON_Glow_Lamp"));
    // Restored before the first ASSERT, since a failed ASSERT leaves the test at once and later
    // tests would otherwise build with the recording creator.
    collada::CColladaFactory::setFixedShaderCreator(saved);
    // Two passes of Body and one of the glow effect, in the order they were built.
    ASSERT_EQ(words.size(), 3u);
    SFixedGLVertexAttributes first{words[0]}, second{words[1]}, glow{words[2]};
    // Unit 1 of the first pass asked for a sphere map and now carries mode 2, while unit 0 asked
    // for none and stays 0. In the second pass the simple sphere map on unit 0 is changed the same
    // way.
    EXPECT_EQ(first.getTexGenMode(1), 2u);
    EXPECT_EQ(first.getTexGenMode(0), 0u);
    EXPECT_EQ(second.getTexGenMode(0), 2u);
    // Neither effect's source mentions colour material, so the bit on the glow pass comes from the
    // glow adaptation.
    EXPECT_FALSE(first.getColorMaterialEnable());
    EXPECT_TRUE(glow.getColorMaterialEnable());
}

// All three modes are built on one driver. As renderers are found again by name, the suffix has to
// keep the modes apart, or the second build would get the renderer of the first.
TEST_F(FactoryFixture, LoadedRecordStaysAndEachModeGetsItsRenderer) {
    auto driver = qxtest::adopt(new CTypedNullDriver(EDT_OGLES1));
    collada::CColladaDatabase database(Path.c_str(), &Factory);
    const collada::SEffect* record = database.getEffect("Body");
    ASSERT_TRUE(record);
    // Taken before the first build, so that a change written back into the loaded record would
    // show up afterwards.
    const u32 word = record->Techniques[0].Passes[0].Fixed.VertexWord;
    EXPECT_EQ(build(driver.get(), "Body", 0), "BodyNoneSphereMapNoneSphereMap");
    EXPECT_EQ(record->Techniques[0].Passes[0].Fixed.VertexWord, word);
    EXPECT_EQ(record->Name, "Body");
    EXPECT_EQ(build(driver.get(), "Body", 2), "BodyPlayerSphereMapPlayerSphereMap");
    EXPECT_EQ(build(driver.get(), "Body", 1), "BodyNoneSphereMap1NoneSphereMap1");
    // The later builds must not have replaced or removed the renderers of the earlier modes.
    EXPECT_TRUE(hasRenderer(driver.get(), "BodyNoneSphereMapNoneSphereMap"));
    EXPECT_TRUE(hasRenderer(driver.get(), "BodyPlayerSphereMapPlayerSphereMap"));
}

// Mode 2 would rename Body on the fixed-function driver, so an unchanged name shows that the
// adaptation is skipped for these driver types.
TEST_F(FactoryFixture, ShaderDriversKeepNamesAndPasses) {
    for (E_DRIVER_TYPE type : {EDT_OGLES2, EDT_NULL}) {
        auto driver = qxtest::adopt(new CTypedNullDriver(type));
        EXPECT_EQ(build(driver.get(), "Body", 2), "Body") << type;
        EXPECT_EQ(build(driver.get(), "ProfileCOMMON_Glow_Lamp", 2), "ProfileCOMMON_Glow_Lamp") << type;
    }
}

TEST_F(FactoryFixture, EveryAttributeMapRequestMakesANewMap) {
    collada::CColladaDatabase database(Path.c_str(), &Factory);
    boost::intrusive_ptr<CMaterialRenderer> renderer =
        Factory.createEffect(database, Driver, database.getEffect("Plain"));
    ASSERT_TRUE(renderer);
    boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderer, "m");
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION));
    boost::intrusive_ptr<CMaterialVertexAttributeMap> cached;
    // The first call finds cached empty and fills it. The second is given that filled cache and
    // must still return another map, without overwriting the cached one.
    auto first = Factory.createVertexAttributeMap(database, Driver, material.get(), streams.get(), cached, false);
    auto second = Factory.createVertexAttributeMap(database, Driver, material.get(), streams.get(), cached, false);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(cached, first);
}

TEST_F(FactoryFixture, TextureMatrixDefineGoesBeforeTheVertexCode) {
    collada::CColladaDatabase database(Path.c_str(), &Factory);
    const collada::SEffectPass& pass = database.getEffect("Body")->Techniques[0].Passes[0];
    // The preset head text shows what happens to the incoming string: with the define off it is
    // replaced by the pass's code, with the define on it is kept in front of the define and the
    // code.
    core::stringc vertex("// head\n"), fragment;
    ASSERT_TRUE(Factory.getShaderCode(database, pass, vertex, fragment));
    EXPECT_STREQ(vertex.c_str(), "attribute vec4 Vertex; void main() { gl_Position = Vertex; }");
    EXPECT_STREQ(fragment.c_str(), "void main() { gl_FragColor = vec4(1.0); }");
    Factory.setTextureMatrixDefine(true);
    // The first call has overwritten the string, so the head is put back before the second.
    vertex = "// head\n";
    ASSERT_TRUE(Factory.getShaderCode(database, pass, vertex, fragment));
    EXPECT_STREQ(vertex.c_str(),
                 "// head\n#define USETEXTUREMATRIX0\nattribute vec4 Vertex; void main() { gl_Position = Vertex; }");
    EXPECT_EQ(Factory.queryGameValue(), 0);
}

// Creating one node from an empty record must call the hook exactly once.
TEST_F(FactoryFixture, NodesRefreshTheLoadingScreen) {
    int refreshes = 0;
    SetRefreshLoadingScreen([&] { ++refreshes; });
    collada::CColladaDatabase database(Path.c_str(), &Factory);
    collada::SSceneNodeRecord record;
    scene::ISceneNode* node = Factory.createSceneNode(database, record);
    ASSERT_TRUE(node);
    // The caller owns the reference of the returned node and no parent has taken it, so it is
    // released here.
    node->drop();
    EXPECT_EQ(refreshes, 1);
    SetRefreshLoadingScreen(nullptr);
    // With the hook cleared a refresh must do nothing, so the count stays at 1.
    RefreshLoadingScreen();
    EXPECT_EQ(refreshes, 1);
}

} // namespace
} // namespace game_collada_factory_test
