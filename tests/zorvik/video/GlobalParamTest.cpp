/*
 * Checks the global material parameter manager on its own and then through the drivers that fill
 * it. The first tests add named parameters to a byte block that grows by doubling, look them up,
 * and read back typed values, light and texture references and binding counts. Reference counts
 * and the number of matrix chunks in use serve as probes for ownership, so the order of statements
 * around a count matters. The last four tests build drivers and check the light, ambient and fog
 * ids they register, how dynamic lights fill their slots, and how a second driver shares the
 * manager of the first.
 */
#include "video/CGlobalMaterialParameterManager.h"
#include "video/CLight.h"
#include "video/CNullDriver.h"
#include "video/CNullTexture.h"
#include "video/MaterialParameterValues.h"
#include "zorvikCleanup.h"
#include "support/TestSupport.h"
#include "DriverTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace global_param_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Wraps each test in the cleanup callbacks and a recording logger. Teardown runs in the reverse
// order of setup: the logger is taken out first, then the callbacks run. Managers and drivers are
// locals of the test body, so they are gone before either step.
class GlobalParams : public testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        log.install();
    }
    void TearDown() override {
        log.uninstall();
        runCleanupCallbacks();
    }
    // Keeps the text, hint and level of each logged line. Tests that count lines clear it first,
    // so that earlier messages don't add to the count.
    qxtest::RecordingLogger log;
};

// Makes a 4 x 4 texture of the given type. Passing false makes the pointer adopt the reference the
// new object starts with instead of adding one, so the count is 1 when the caller gets it. The
// count checks below start from that 1.
boost::intrusive_ptr<ITexture> texture(E_TEXTURE_TYPE type) {
    STextureDesc desc;
    desc.Type = type;
    desc.Width = desc.Height = 4;
    return boost::intrusive_ptr<ITexture>(new CNullTexture("t", nullptr, desc), false);
}

// Follows size and capacity through a series of adds. Size is the sum of the bytes asked for,
// while capacity goes 0, 16, 32, 64 and at last 1024.
TEST_F(GlobalParams, AddingGrowsTheBlockByDoubling) {
    CGlobalMaterialParameterManager g(nullptr);
    EXPECT_EQ(g.getValueBlockCapacity(), 0u);

    // A colorf is four floats, 16 bytes, so the first parameter fills the first capacity of 16
    // exactly.
    const u16 fog = g.addParameter("Fog Color", ESPT_FOG_COLOR, ESPVT_COLORF, 1, 255);
    EXPECT_EQ(fog, 0);
    EXPECT_EQ(g.getParameterDesc(fog).Offset, 0u);
    EXPECT_EQ(g.getValueBlockCapacity(), 16u);
    EXPECT_EQ(g.getValueBlockSize(), 16u);

    log.clear();
    // Adding a name that exists gives back id 0 and logs one line at level 2. It is not an error
    // return, so a caller can't tell it from a first add by the id.
    EXPECT_EQ(g.addParameter("Fog Color", ESPT_FOG_COLOR, ESPVT_COLORF, 1, 255), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Global parameter exists already");
    EXPECT_EQ(log.lines()[0].hint, "Fog Color");
    EXPECT_EQ(log.lines()[0].level, 2);
    EXPECT_EQ(g.getValueBlockSize(), 16u) << "a duplicate adds nothing";

    // Four floats take 16 bytes at offset 16. The size reaches 32, which fits exactly once the
    // capacity has doubled from 16 to 32.
    const u16 floats = g.addParameter("Weights", ESPT_CONSTANT, ESPVT_FLOAT, 4, 255);
    EXPECT_EQ(floats, 1);
    EXPECT_EQ(g.getParameterDesc(floats).Offset, 16u);
    EXPECT_EQ(g.getValueBlockCapacity(), 32u);

    // A single byte at offset 32 brings the size to 33, one more than the capacity of 32, which
    // forces the next doubling to 64.
    const u16 one = g.addParameter("One", ESPT_CONSTANT, ESPVT_UBYTE, 1, 7);
    EXPECT_EQ(g.getParameterDesc(one).Offset, 32u);
    EXPECT_EQ(g.getValueBlockCapacity(), 64u);
    EXPECT_EQ(g.getParameterDesc(one).SubID, 7);
    EXPECT_EQ(g.getParameterCount(), 3);

    // The values start as zero bytes and survive the growth.
    EXPECT_TRUE(g.setParameter(fog, 0, SColorf(0.25f, 0.5f, 0.75f, 1.0f)));
    // The names must differ, because a duplicate would add nothing. Each add takes two float4
    // values, 32 bytes, so the block has to grow several times while the fog colour is stored in
    // it.
    for (int i = 0; i < 20; ++i) g.addParameter(("grow" + std::to_string(i)).c_str(), ESPT_CONSTANT, ESPVT_FLOAT4, 2, 255);
    SColorf c;
    EXPECT_TRUE(g.getParameter(fog, 0, c));
    EXPECT_EQ(c, SColorf(0.25f, 0.5f, 0.75f, 1.0f));
    // Starts at -1 so that reading 0 proves the getter wrote the variable.
    f32 f = -1.0f;
    EXPECT_TRUE(g.getParameter(floats, 3, f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(g.getValueBlockCapacity(), 1024u);
    // 33 + 640 = 673 bytes, which needs a capacity of 1024 when doubling from 64. The sum also
    // shows that no padding is put between the single byte and the float4 values that follow it.
    EXPECT_EQ(g.getValueBlockSize(), 33u + 20u * 32u);
}

// Runs one bad argument per case and expects InvalidId with exactly one log line at level 3. The
// text is the parameter name, except for a null or empty name, where "addParameter" takes its
// place.
TEST_F(GlobalParams, AddingRefusesBadDescriptions) {
    struct Case {
        const char* name;
        u16 semantic;
        u8 valueType;
        u32 arraySize;
        const char* text;
        const char* hint;
    };
    const Case cases[] = {
        {nullptr, ESPT_CONSTANT, ESPVT_FLOAT, 1, "addParameter", "invalid parameter name"},
        {"", ESPT_CONSTANT, ESPVT_FLOAT, 1, "addParameter", "invalid parameter name"},
        {"a", ESPT_NONE, ESPVT_FLOAT, 1, "a", "unknown parameter type"},
        {"b", ESPT_CONSTANT, ESPVT_NONE, 1, "b", "unknown parameter value type"},
        {"c", ESPT_CONSTANT, ESPVT_COUNT, 1, "c", "unknown parameter value type"},
        {"d", ESPT_CONSTANT, ESPVT_FLOAT, 0, "d", "null array size"},
        {"e", ESPT_CONSTANT, ESPVT_FLOAT4X4, 0xFFFFFFFFu, "e", "array size too large"},
    };
    CGlobalMaterialParameterManager g(nullptr);
    for (const Case& c : cases) {
        // Without this the count of one line below would fail from the second case on.
        log.clear();
        EXPECT_EQ(g.addParameter(c.name, c.semantic, c.valueType, c.arraySize, 255),
                  CGlobalMaterialParameterManager::InvalidId)
            << c.hint;
        ASSERT_EQ(log.lines().size(), 1u) << c.hint;
        EXPECT_EQ(log.lines()[0].text, c.text);
        EXPECT_EQ(log.lines()[0].hint, c.hint);
        EXPECT_EQ(log.lines()[0].level, 3);
    }
    // A refused add leaves no trace: no table entry, no bytes in the block and no name that can be
    // looked up later.
    EXPECT_EQ(g.getParameterCount(), 0);
    EXPECT_EQ(g.getValueBlockSize(), 0u);
    EXPECT_EQ(g.getParameterID("a"), CGlobalMaterialParameterManager::InvalidId);
}

// Names match with case, so "beta" does not find "Beta". Unknown and null names give InvalidId,
// and the accessors accept bad ids by returning false, null or the empty entry.
TEST_F(GlobalParams, LookupByNameAndId) {
    CGlobalMaterialParameterManager g(nullptr);
    const u16 a = g.addParameter("Alpha", ESPT_ALPHA_REF, ESPVT_FLOAT, 1, 255);
    const u16 b = g.addParameter("Beta", ESPT_TIME, ESPVT_FLOAT2, 3, 2);
    EXPECT_EQ(g.getParameterID("Alpha"), a);
    EXPECT_EQ(g.getParameterID("Beta"), b);
    EXPECT_EQ(g.getParameterID("beta"), CGlobalMaterialParameterManager::InvalidId);
    EXPECT_EQ(g.getParameterID("never"), CGlobalMaterialParameterManager::InvalidId);
    EXPECT_EQ(g.getParameterID(nullptr), CGlobalMaterialParameterManager::InvalidId);

    const auto& desc = g.getParameterDesc(b);
    EXPECT_STREQ(desc.Name.get(), "Beta");
    EXPECT_EQ(desc.Semantic, ESPT_TIME);
    EXPECT_EQ(desc.ValueType, ESPVT_FLOAT2);
    EXPECT_EQ(desc.SubID, 2);
    EXPECT_EQ(desc.ArraySize, 3u);
    // Ids past the table resolve to the empty entry.
    const auto& none = g.getParameterDesc(77);
    EXPECT_EQ(none.Name.get(), nullptr);
    EXPECT_EQ(none.ValueType, ESPVT_NONE);
    EXPECT_FALSE(g.setParameter(77, 0, 1.0f));
    EXPECT_FALSE(g.setParameter(CGlobalMaterialParameterManager::InvalidId, 0, 1.0f));
    EXPECT_EQ(g.getValuePointer(77), nullptr);
    // The array has 3 elements, so index 3 is one past the end and gives null. Element 2 lies 2 *
    // 8 = 16 bytes after the start, as a float2 takes 8 bytes.
    EXPECT_EQ(g.getElement(b, 3), nullptr);
    EXPECT_EQ(g.getElement(b, 2), g.getValuePointer(b) + 16);
}

// A setter or getter succeeds when the value type matches the parameter's type exactly and the
// element index is below the array size. There is no conversion, not even between SColor and
// SColorf.
TEST_F(GlobalParams, TypedSettersCheckTypeAndElement) {
    CGlobalMaterialParameterManager g(nullptr);
    const u16 f = g.addParameter("f", ESPT_FOG_DENSITY, ESPVT_FLOAT, 2, 255);
    const u16 v = g.addParameter("v", ESPT_FOG_START_END, ESPVT_FLOAT2, 1, 255);
    const u16 c = g.addParameter("c", ESPT_FOG_COLOR, ESPVT_COLOR, 1, 255);
    const u16 cf = g.addParameter("cf", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_COLORF, 1, 255);

    EXPECT_TRUE(g.setParameter(f, 1, 2.5f));
    EXPECT_FALSE(g.setParameter(f, 2, 1.0f)) << "element index equal to the array size";
    EXPECT_FALSE(g.setParameter(cf, 0, 1.0f)) << "float setter on a colorf parameter";
    EXPECT_FALSE(g.setParameter(f, 0, SColorf(1, 1, 1, 1)));
    EXPECT_TRUE(g.setParameter(v, 0, core::vector2df(0.5f, 3.0f)));
    EXPECT_FALSE(g.setParameter(v, 0, 0.5f));
    EXPECT_TRUE(g.setParameter(c, 0, SColor(255, 0, 128, 255)));
    EXPECT_FALSE(g.setParameter(cf, 0, SColor(1, 2, 3, 4)));
    EXPECT_TRUE(g.setParameter(cf, 0, SColorf(0.1f, 0.2f, 0.3f, 0.4f)));

    f32 fv = 0;
    EXPECT_TRUE(g.getParameter(f, 1, fv));
    EXPECT_EQ(fv, 2.5f);
    // Element 0 still holds its initial zero, so writing element 1 did not spill over and the
    // refused SColorf write left it alone.
    EXPECT_TRUE(g.getParameter(f, 0, fv));
    EXPECT_EQ(fv, 0.0f);
    core::vector2df vv;
    EXPECT_TRUE(g.getParameter(v, 0, vv));
    EXPECT_EQ(vv.X, 0.5f);
    EXPECT_EQ(vv.Y, 3.0f);
    SColor cv;
    EXPECT_TRUE(g.getParameter(c, 0, cv));
    EXPECT_EQ(cv, SColor(255, 0, 128, 255));
    // The colour's bytes are r, g, b, a in memory order.
    const u8* bytes = g.getValuePointer(c);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[3], 255);
    SColorf cfv;
    EXPECT_TRUE(g.getParameter(cf, 0, cfv));
    EXPECT_EQ(cfv, SColorf(0.1f, 0.2f, 0.3f, 0.4f));
    // The getters apply the same two checks as the setters: here an index past a one-element
    // array, then a colorf read of a COLOR parameter.
    EXPECT_FALSE(g.getParameter(cf, 1, cfv));
    EXPECT_FALSE(g.getParameter(c, 0, cfv));
}

// A light parameter owns one reference for each element that holds a light. Replacing the value,
// or storing a null pointer, gives that reference back.
TEST_F(GlobalParams, LightValuesAreCountedReferences) {
    CGlobalMaterialParameterManager g(nullptr);
    const u16 id = g.addParameter("Light", ESPT_LIGHT, ESPVT_LIGHT, 2, 0);
    boost::intrusive_ptr<CLight> first = CLight::allocate();
    boost::intrusive_ptr<CLight> second = CLight::allocate();
    EXPECT_TRUE(g.setParameter(id, 0, first));
    // One reference belongs to the local pointer and one to element 0.
    EXPECT_EQ(first->ReferenceCount, 2u);
    EXPECT_TRUE(g.setParameter(id, 0, second));
    EXPECT_EQ(first->ReferenceCount, 1u) << "the first light was released";
    EXPECT_EQ(second->ReferenceCount, 2u);
    EXPECT_FALSE(g.setParameter(id, 2, second));

    boost::intrusive_ptr<CLight> out;
    EXPECT_TRUE(g.getParameter(id, 0, out));
    EXPECT_EQ(out, second);
    // The three holders are the local pointer, element 0 and out. The refused write to element 2
    // therefore took no reference.
    EXPECT_EQ(second->ReferenceCount, 3u);
    // Drops the third reference, so that clearing element 0 below can bring the count down to 1.
    out = nullptr;
    EXPECT_TRUE(g.getParameter(id, 1, out));
    EXPECT_EQ(out, nullptr);

    EXPECT_TRUE(g.setParameter(id, 0, boost::intrusive_ptr<CLight>()));
    EXPECT_EQ(second->ReferenceCount, 1u);

    // A light that only the parameter holds is destroyed when it is replaced.
    const u32 chunks = getMatrixChunksInUse();
    // The temporary pointer is gone at the end of the statement, which leaves the parameter as
    // sole owner. The light accounts for one matrix chunk, so the chunk count tells whether it is
    // alive: up by one here and back to the start once null is stored.
    EXPECT_TRUE(g.setParameter(id, 1, CLight::allocate()));
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1);
    EXPECT_TRUE(g.setParameter(id, 1, boost::intrusive_ptr<CLight>()));
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
}

// A texture must fit the sampler type of its parameter: a cube map is refused by a 2D sampler, and
// its count stays at 1 because nothing was stored.
TEST_F(GlobalParams, TextureValuesMatchTheirSamplerType) {
    CGlobalMaterialParameterManager g(nullptr);
    const u16 id = g.addParameter("Tex", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0);
    const u16 cube = g.addParameter("Cube", ESPT_TEXTURE, ESPVT_SAMPLERCUBE, 1, 1);
    boost::intrusive_ptr<ITexture> flat = texture(ETT_2D);
    boost::intrusive_ptr<ITexture> cubeMap = texture(ETT_CUBE_MAP);
    EXPECT_FALSE(g.setParameter(id, 0, cubeMap));
    EXPECT_EQ(cubeMap->getReferenceCount(), 1);
    EXPECT_TRUE(g.setParameter(id, 0, flat));
    EXPECT_EQ(flat->getReferenceCount(), 2);
    EXPECT_TRUE(g.setParameter(cube, 0, cubeMap));
    boost::intrusive_ptr<ITexture> out;
    EXPECT_TRUE(g.getParameter(id, 0, out));
    EXPECT_EQ(out, flat);
    // Gives up the reference taken by the read. Otherwise the count of flat would stop at 2
    // instead of 1 after the parameter is cleared.
    out = nullptr;
    EXPECT_TRUE(g.setParameter(id, 0, boost::intrusive_ptr<ITexture>())) << "null matches any sampler";
    EXPECT_EQ(flat->getReferenceCount(), 1);
    g.releaseAllValues();
    EXPECT_EQ(cubeMap->getReferenceCount(), 1);
}

// Covers the three kinds of value that own something outside the block. Releasing clears values
// but keeps the parameters, so their ids stay valid afterwards.
TEST_F(GlobalParams, ReleasingValuesDropsLightsTexturesAndMatrices) {
    CGlobalMaterialParameterManager g(nullptr);
    const u16 lights = g.addParameter("Lights", ESPT_LIGHT, ESPVT_LIGHT, 3, 0);
    const u16 tex = g.addParameter("Tex", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0);
    const u16 mats = g.addParameter("Mats", ESPT_CONSTANT, ESPVT_FLOAT4X4, 2, 255);
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    boost::intrusive_ptr<ITexture> flat = texture(ETT_2D);
    g.setParameter(lights, 0, light);
    // Element 1 stays null between two set ones, so a release has to go on past an empty element.
    // The same light is held twice, giving 3 references with the local pointer.
    g.setParameter(lights, 2, light);
    g.setParameter(tex, 0, flat);
    core::matrix4 m;
    m.setTranslation(core::vector3df(1, 2, 3));
    // Taken after the light and the local matrix exist, so the difference measured below comes
    // from the stored matrix alone.
    const u32 chunks = getMatrixChunksInUse();
    // Writes straight into the block: one element size past the start is the second matrix of the
    // array. The first is left unset.
    ASSERT_TRUE(assignMatrix(g.getValuePointer(mats) + getParameterValueElementSize(ESPVT_FLOAT4X4), m));
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1);
    EXPECT_EQ(light->ReferenceCount, 3u);

    g.releaseValues(lights);
    EXPECT_EQ(light->ReferenceCount, 1u);
    EXPECT_EQ(flat->getReferenceCount(), 2) << "other parameters keep their values";
    g.releaseAllValues();
    EXPECT_EQ(flat->getReferenceCount(), 1);
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
    boost::intrusive_ptr<CLight> out;
    // The read succeeds with a null light, which shows that the parameter survived and that its
    // element was reset, not merely released.
    EXPECT_TRUE(g.getParameter(lights, 2, out));
    EXPECT_EQ(out, nullptr);
    g.releaseAllValues(); // nothing left to release
    // An id past the table is ignored.
    g.releaseValues(99);
}

// Bindings are a plain count for each parameter, separate from its value.
TEST_F(GlobalParams, BindingsAreCountedPerParameter) {
    CGlobalMaterialParameterManager g(nullptr);
    const u16 id = g.addParameter("Bound", ESPT_FOG_DENSITY, ESPVT_FLOAT, 1, 255);
    EXPECT_EQ(g.getBindingCount(id), 0u);
    g.addBinding(id);
    g.addBinding(id);
    EXPECT_EQ(g.getBindingCount(id), 2u);
    g.removeBinding(id);
    EXPECT_EQ(g.getBindingCount(id), 1u);
    g.removeBinding(id);
    // The count is already 0 here. One more removal leaves it at 0 instead of wrapping round to a
    // huge unsigned number.
    g.removeBinding(id);
    EXPECT_EQ(g.getBindingCount(id), 0u);
    // Binding an unknown id is ignored, and its count reads as 0.
    g.addBinding(500);
    EXPECT_EQ(g.getBindingCount(500), 0u);
}

// A driver built without a source driver creates its own manager and registers a fixed set of
// parameters in it. Their values are readable at once, and the ones checked here carry one binding
// held by the driver.
TEST_F(GlobalParams, NullDriverSetsUpOneDynamicLightAmbientAndFog) {
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(16, 16)), false);
    CGlobalMaterialParameterManager* g = driver->getGlobalMaterialParameterManager();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(driver->getInternalFlags() & EDIF_OWNS_TEXTURE_MANAGERS);
    EXPECT_EQ(driver->getHardwareLightCount(), 1);
    EXPECT_EQ(driver->getDynamicLightParameterCount(), 1);
    EXPECT_EQ(driver->getStencilBits(), 0);

    const u16 light = g->getParameterID("DynamicLight0");
    EXPECT_EQ(driver->getFirstDynamicLightId(), light);
    EXPECT_EQ(g->getParameterID("DynamicLight1"), CGlobalMaterialParameterManager::InvalidId);
    EXPECT_EQ(g->getParameterDesc(light).Semantic, ESPT_LIGHT);
    EXPECT_EQ(g->getParameterDesc(light).ValueType, ESPVT_LIGHT);
    EXPECT_EQ(g->getParameterDesc(light).SubID, 0);
    EXPECT_EQ(g->getBindingCount(light), 1u);
    boost::intrusive_ptr<CLight> held;
    // The light slot is never left null for lack of a dynamic light: it starts out holding the
    // driver's default light.
    EXPECT_TRUE(g->getParameter(light, 0, held));
    EXPECT_EQ(held, driver->getDefaultLight());

    const u16 ambient = g->getParameterID("SceneAmbientLight");
    EXPECT_EQ(driver->getSceneAmbientLightId(), ambient);
    EXPECT_EQ(g->getParameterDesc(ambient).Semantic, ESPT_SCENE_AMBIENT_LIGHT);
    EXPECT_EQ(g->getParameterDesc(ambient).ValueType, ESPVT_COLORF);
    EXPECT_EQ(g->getParameterDesc(ambient).SubID, 255);

    for (u32 i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        const u16 color = g->getParameterID(("FogColor" + n).c_str());
        const u16 density = g->getParameterID(("FogDensity" + n).c_str());
        const u16 startEnd = g->getParameterID(("FogStartEnd" + n).c_str());
        EXPECT_EQ(driver->getFogColorId(i), color);
        // The two parameters after a fog colour are its density and range.
        EXPECT_EQ(density, color + 1);
        // Callers can get from a fog colour id to the other two by adding 1 or 2, so the three
        // must be registered together and in this order for each index.
        EXPECT_EQ(startEnd, color + 2);
        SColor c;
        EXPECT_TRUE(g->getParameter(color, 0, c));
        EXPECT_EQ(c, SColor(255, 0, 128, 255));
        f32 d = 0;
        EXPECT_TRUE(g->getParameter(density, 0, d));
        EXPECT_EQ(d, 1.0f);
        core::vector2df se;
        EXPECT_TRUE(g->getParameter(startEnd, 0, se));
        EXPECT_EQ(se.X, 0.0f);
        EXPECT_EQ(se.Y, 1.0f);
        EXPECT_EQ(g->getParameterDesc(startEnd).Semantic, ESPT_FOG_START_END);
        EXPECT_EQ(g->getBindingCount(color), 1u);
        EXPECT_EQ(g->getBindingCount(startEnd), 1u);
    }
    EXPECT_EQ(driver->getFogColorId(4), CGlobalMaterialParameterManager::InvalidId);
    // One light, one ambient colour and 4 * 3 fog parameters make 14.
    EXPECT_EQ(g->getParameterCount(), 1 + 1 + 12);
}

// The light that fills unused slots must add nothing to a scene, hence black colours throughout
// and no shadows. Attenuation is (1, 0, 0), not zero.
TEST_F(GlobalParams, DefaultLightIsAnAmbientBlackLight) {
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(nullptr, core::dimension2di(16, 16)), false);
    const boost::intrusive_ptr<CLight>& light = driver->getDefaultLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Type, ELT_AMBIENT);
    EXPECT_EQ(light->AmbientColor, SColorf(0, 0, 0, 0));
    EXPECT_EQ(light->DiffuseColor, SColorf(0, 0, 0, 0));
    EXPECT_EQ(light->SpecularColor, SColorf(0, 0, 0, 0));
    EXPECT_EQ(light->Attenuation, core::vector3df(1, 0, 0));
    EXPECT_EQ(light->Radius, 0.0f);
    EXPECT_EQ(light->InnerCone, 0.0f);
    EXPECT_EQ(light->OuterCone, 0.0f);
    EXPECT_EQ(light->Falloff, 0.0f);
    EXPECT_EQ(light->CastShadows, 0);
    EXPECT_EQ(light->ExternalTransformation, 0);
}

// The light parameters have consecutive ids, and lights are added to them from the first slot up.
// An unused slot holds the default light but reads as null through getDynamicLight.
TEST_F(GlobalParams, DynamicLightsFillTheLightParametersInOrder) {
    drivertest::CTestDriver driver(new drivertest::CTestShaderManager());
    // The 12 comes back from none of the getters below, which each report 8.
    driver.initGlobalParameters(8, 12, 8);
    EXPECT_EQ(driver.getDynamicLightParameterCount(), 8) << "capped at 8";
    EXPECT_EQ(driver.getHardwareLightCount(), 8);
    EXPECT_EQ(driver.getStencilBits(), 8);
    CGlobalMaterialParameterManager* g = driver.getGlobalMaterialParameterManager();
    const u16 first = driver.getFirstDynamicLightId();
    for (u32 i = 0; i < 8; ++i) {
        const u16 id = g->getParameterID(("DynamicLight" + std::to_string(i)).c_str());
        EXPECT_EQ(id, first + i);
        EXPECT_EQ(g->getParameterDesc(id).SubID, i);
    }

    std::vector<boost::intrusive_ptr<CLight>> lights;
    for (int i = 0; i < 9; ++i) lights.push_back(CLight::allocate());
    EXPECT_EQ(driver.addDynamicLight(lights[0]), 1u);
    EXPECT_EQ(driver.addDynamicLight(lights[1]), 2u);
    EXPECT_EQ(driver.addDynamicLight(lights[2]), 3u);
    EXPECT_EQ(driver.getDynamicLightCount(), 3);
    EXPECT_EQ(driver.getDynamicLight(0), lights[0].get());
    EXPECT_EQ(driver.getDynamicLight(2), lights[2].get());
    EXPECT_EQ(driver.getDynamicLight(3), nullptr);
    EXPECT_EQ(lights[1]->ReferenceCount, 2u);

    // Read while three lights are set, so those three slots don't count towards it. Deleting them
    // must add exactly 3.
    const u32 defaultRefs = driver.getDefaultLight()->ReferenceCount;
    driver.deleteAllDynamicLights();
    EXPECT_EQ(driver.getDynamicLightCount(), 0);
    EXPECT_EQ(driver.getDynamicLight(0), nullptr);
    EXPECT_EQ(lights[0]->ReferenceCount, 1u);
    EXPECT_EQ(lights[2]->ReferenceCount, 1u);
    // Exactly the three parameters that held lights got the default light back.
    EXPECT_EQ(driver.getDefaultLight()->ReferenceCount, defaultRefs + 3);

    // Refilling starts again at slot 0 after the delete, and eight lights use up the eight slots.
    // The ninth add returns the unchanged count of 8, takes no reference and leaves slot 7 as it
    // was.
    for (int i = 0; i < 8; ++i) driver.addDynamicLight(lights[i]);
    EXPECT_EQ(driver.addDynamicLight(lights[8]), 8u) << "a ninth light changes nothing";
    EXPECT_EQ(lights[8]->ReferenceCount, 1u);
    EXPECT_EQ(driver.getDynamicLight(7), lights[7].get());
}

// A driver given another driver uses that one's manager and finds its ids by name instead of
// registering parameters again.
TEST_F(GlobalParams, GivenManagerIsSharedAndItsIdsLookedUp) {
    boost::intrusive_ptr<CNullDriver> source(new CNullDriver(nullptr, core::dimension2di(16, 16)), false);
    {
        // Lives in an inner block so that it is destroyed before the checks on the source driver
        // run.
        boost::intrusive_ptr<CNullDriver> sharing(new CNullDriver(source.get(), core::dimension2di(16, 16)), false);
        EXPECT_EQ(sharing->getGlobalMaterialParameterManager(), source->getGlobalMaterialParameterManager());
        EXPECT_EQ(sharing->getDefaultLight(), source->getDefaultLight());
        EXPECT_EQ(sharing->getFirstDynamicLightId(), source->getFirstDynamicLightId());
        EXPECT_EQ(sharing->getSceneAmbientLightId(), source->getSceneAmbientLightId());
        EXPECT_EQ(sharing->getFogColorId(3), source->getFogColorId(3));
        EXPECT_FALSE(sharing->getInternalFlags() & EDIF_OWNS_TEXTURE_MANAGERS);
    }
    // The sharing driver left the manager and its values alone.
    boost::intrusive_ptr<CLight> held;
    EXPECT_TRUE(source->getGlobalMaterialParameterManager()->getParameter(source->getFirstDynamicLightId(), 0, held));
    EXPECT_EQ(held, source->getDefaultLight());

    // Without "DynamicLight0" in the given manager nothing else is looked up.
    drivertest::CTestDriver bare(new drivertest::CTestShaderManager());
    CGlobalMaterialParameterManager* g = bare.getGlobalMaterialParameterManager();
    g->addParameter("FogColor0", ESPT_FOG_COLOR, ESPVT_COLOR, 1, 255);
    g->addParameter("SceneAmbientLight", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_COLORF, 1, 255);
    // Declared after the driver it borrows from, so it is destroyed first and the shared manager
    // outlives it.
    boost::intrusive_ptr<CNullDriver> sharing(new CNullDriver(&bare, core::dimension2di(4, 4)), false);
    // Both added names match what a driver looks up, yet their ids stay invalid: "DynamicLight0"
    // decides whether the rest is searched for.
    EXPECT_EQ(sharing->getFirstDynamicLightId(), CGlobalMaterialParameterManager::InvalidId);
    EXPECT_EQ(sharing->getFogColorId(0), CGlobalMaterialParameterManager::InvalidId);
    EXPECT_EQ(sharing->getSceneAmbientLightId(), CGlobalMaterialParameterManager::InvalidId);
}

} // namespace

}  // namespace global_param_test
