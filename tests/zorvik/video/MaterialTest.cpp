// Materials: typed parameter values set and read by index with their checks, conversions and
// change masks, array assignment, the matrix pool, references, copies and temporaries, and
// technique selection.
#include "zorvik/video/MaterialTestSupport.h"

#include "video/CLight.h"
#include "video/MaterialParameterValues.h"

// Everything below stays inside this file when unity builds join test files.
namespace material_test {

using namespace materialtest;

namespace {

// Textures differ in name and type only. The returned pointer adopts the first reference, so the
// count starts at 1, and the reference checks in the tests below build on that.
boost::intrusive_ptr<ITexture> makeTexture(const char* name, E_TEXTURE_TYPE type) {
    STextureDesc desc;
    desc.Type = type;
    desc.Format = EPF_A8;
    desc.Width = desc.Height = 4;
    return boost::intrusive_ptr<ITexture>(new drivertest::CTestTexture(name, desc), false);
}

// Supplies one material over a renderer with single parameters of many types and several arrays.
// It starts each test with default values and cleared masks, so a test can tell a change from the
// state after allocation.
class MaterialValues : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        // The optional third field is the element count, and entries without it have a single
        // element. roundTrip depends on that when it expects element 1 to be refused.
        Shader = makeShader(Driver, "All",
                            {{"vInt", ESPVT_INT},
                             {"vInt2", ESPVT_INT2},
                             {"vInt3", ESPVT_INT3},
                             {"vInt4", ESPVT_INT4},
                             {"vFloat", ESPVT_FLOAT},
                             {"vFloat2", ESPVT_FLOAT2},
                             {"vFloat3", ESPVT_FLOAT3},
                             {"vFloat4", ESPVT_FLOAT4},
                             {"vMat", ESPVT_FLOAT4X4},
                             {"vTex", ESPVT_SAMPLER2D},
                             {"vCube", ESPVT_SAMPLERCUBE},
                             {"vColor", ESPVT_COLOR},
                             {"vColorf", ESPVT_COLORF},
                             {"Light", ESPVT_LIGHT},
                             {"fArr", ESPVT_FLOAT, 4},
                             {"iArr", ESPVT_INT, 3},
                             {"cArr", ESPVT_COLORF, 2},
                             {"mArr", ESPVT_FLOAT4X4, 2},
                             {"texArr", ESPVT_SAMPLER2D, 3},
                             {"lArr", ESPVT_LIGHT, 2}});
        Renderer = renderers().getMaterialRenderer(buildSimple(renderers(), "All", {Shader}, 1));
        ASSERT_TRUE(Renderer);
        // The 20 uniforms must give 20 parameters. This also makes index 200 in the tests below
        // certain to be out of range.
        ASSERT_EQ(Renderer->getParameterCount(), 20);
        Material = CMaterial::allocate(Renderer, "mat");
        ASSERT_TRUE(Material);
        // A new material starts with both masks at 0xFFFF, which would make changed() true before
        // anything was set.
        clearMasks();
    }
    void TearDown() override {
        // The pointers are released before the base teardown, while Driver is still there to be
        // told of the material's release. The material goes first because it refers to the
        // renderer.
        Material = nullptr;
        Renderer = nullptr;
        Shader = nullptr;
        MaterialFixture::TearDown();
    }

    u16 p(const char* name) const {
        const u16 id = Renderer->getParameterID(name);
        // EXPECT is used because the ASSERT macros work only in functions returning void. After a
        // failure the test goes on with 0xFFFF as the index.
        EXPECT_NE(id, 0xFFFF) << name;
        return id;
    }
    void clearMasks() {
        Material->setChangedMask(0);
        Material->setPendingMask(0);
    }
    // A change sets every bit of both masks, not one bit for the parameter concerned. This is not
    // the opposite of untouched(): a partly set mask makes both return false.
    bool changed() const { return Material->getChangedMask() == 0xFFFF && Material->getPendingMask() == 0xFFFF; }
    bool untouched() const { return Material->getChangedMask() == 0 && Material->getPendingMask() == 0; }

    boost::intrusive_ptr<IShader> Shader;
    boost::intrusive_ptr<CMaterialRenderer> Renderer;
    boost::intrusive_ptr<CMaterial> Material;
};

// Sets a value, reads it back, and checks the three refusals (wrong type, index, element).
template <typename T>
void roundTrip(CMaterial& m, u16 index, u16 wrongTypeIndex, const T& value, const char* what) {
    // The checks below share the same lines for every type, so the trace is what tells which type
    // failed.
    SCOPED_TRACE(what);
    EXPECT_TRUE(m.setParameter(index, 0, value));
    T out{};
    EXPECT_TRUE(m.getParameter(index, 0, out));
    EXPECT_TRUE(out == value);
    // The value itself is fine here and in the refusals that follow. One argument at a time is
    // wrong, so each check covers a single reason for refusing.
    EXPECT_FALSE(m.setParameter(wrongTypeIndex, 0, value)) << "wrong type";
    EXPECT_FALSE(m.getParameter(wrongTypeIndex, 0, out)) << "wrong type";
    EXPECT_FALSE(m.setParameter(200, 0, value)) << "index";
    // Element 1 is one past the end only for a parameter with a single element, so this helper
    // must not be given an array parameter.
    EXPECT_FALSE(m.setParameter(index, 1, value)) << "element";
    EXPECT_FALSE(m.getParameter(index, 1, out)) << "element";
}

} // namespace

TEST_F(MaterialValues, NewMaterialHasDefaultsFullMasksAndTechniqueZero) {
    // Allocated directly and not taken from the fixture, whose material already had its masks
    // cleared.
    auto m = CMaterial::allocate(Renderer, "fresh");
    EXPECT_EQ(m->getReferenceCount(), 1u);
    EXPECT_EQ(m->getChangedMask(), 0xFFFF);
    EXPECT_EQ(m->getPendingMask(), 0xFFFF);
    EXPECT_EQ(m->getSelectedTechnique(), 0);
    EXPECT_EQ(m->getTechniqueMapId(), 0);
    EXPECT_STREQ(m->getName().c_str(), "fresh");
    EXPECT_EQ(m->getRenderer(), Renderer.get());
    // Without a renderer there is no parameter layout to build on, and allocation returns null.
    EXPECT_EQ(CMaterial::allocate(nullptr, "x"), nullptr);
}

TEST_F(MaterialValues, TypedAccessChecksTypeIndexAndElement) {
    CMaterial& m = *Material;
    // A colour parameter is the wrong type for every value below except SColor, which is tried
    // against vInt instead. SColorf counts as a different type from SColor, so it can use this one
    // too.
    const u16 other = p("vColor");
    roundTrip(m, p("vInt"), other, s32(-7), "int");
    roundTrip(m, p("vInt2"), other, core::vector2di(1, -2), "int2");
    roundTrip(m, p("vInt3"), other, core::vector3di(1, 2, 3), "int3");
    roundTrip(m, p("vInt4"), other, core::vector4di(1, 2, 3, 4), "int4");
    roundTrip(m, p("vFloat"), other, 2.5f, "float");
    roundTrip(m, p("vFloat2"), other, core::vector2df(1.5f, 2.5f), "float2");
    roundTrip(m, p("vFloat3"), other, core::vector3df(1, 2, 3), "float3");
    roundTrip(m, p("vFloat4"), other, core::vector4df(1, 2, 3, 4), "float4");
    roundTrip(m, p("vColor"), p("vInt"), SColor(1, 2, 3, 4), "color");
    roundTrip(m, p("vColorf"), other, SColorf(0.1f, 0.2f, 0.3f, 0.4f), "colorf");
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    roundTrip(m, p("light"), other, light, "light");
    // The local pointer and the material hold the light. The copy read back inside roundTrip has
    // been released, and the refused calls kept no reference.
    EXPECT_EQ(light->ReferenceCount, 2u);
    auto texture = makeTexture("t", ETT_2D);
    roundTrip(m, p("vTex"), other, texture, "texture");
    EXPECT_EQ(texture->getReferenceCount(), 2);
    EXPECT_FALSE(m.setParameter(p("vFloat"), 0, s32(1))) << "typed setters take no conversion";
    EXPECT_FALSE(m.setParameter(p("vInt"), 0, 1.0f));
}

TEST_F(MaterialValues, OnlyRealChangesSetTheMasks) {
    const u16 f = p("vFloat"), cf = p("vColorf"), mat = p("vMat"), tex = p("vTex");
    // Known values are stored first and the masks cleared afterwards, so that the repeated sets
    // below are compared with equal contents.
    ASSERT_TRUE(Material->setParameter(f, 0, 3.0f));
    ASSERT_TRUE(Material->setParameter(cf, 0, SColorf(0.5f, 0.5f, 0.5f, 1.0f)));
    clearMasks();

    EXPECT_TRUE(Material->setParameter(f, 0, 3.0f));
    EXPECT_TRUE(untouched()) << "same float";
    // Floats near 0.5 lie about 6e-8 apart, so adding 5e-7 really gives a different number. It is
    // still within the tolerance of 1e-6, whereas the 1e-5 used further down is not.
    EXPECT_TRUE(Material->setParameter(cf, 0, SColorf(0.5f + 5e-7f, 0.5f, 0.5f, 1.0f)));
    EXPECT_TRUE(untouched()) << "colorf within 1e-6";
    EXPECT_TRUE(Material->setParameter(tex, 0, boost::intrusive_ptr<ITexture>()));
    EXPECT_TRUE(untouched()) << "same (null) texture";
    EXPECT_TRUE(Material->setParameter(cf, 0, SColorf(0.5f + 1e-5f, 0.5f, 0.5f, 1.0f)));
    EXPECT_TRUE(changed());
    clearMasks();
    // The stored matrix is already the identity by default, so this sets an equal value and still
    // marks the material as changed. Callers that set matrices repeatedly get full masks each
    // time.
    EXPECT_TRUE(Material->setParameter(mat, 0, core::kIdentityMatrix));
    EXPECT_TRUE(changed()) << "matrices always count as changed";
    clearMasks();
    EXPECT_FALSE(Material->setParameter(f, 4, 1.0f));
    EXPECT_TRUE(untouched()) << "a refusal changes nothing";
}

TEST_F(MaterialValues, IdentityMatrixIsStoredAsNullAndGivesItsChunkBack) {
    const u16 mat = p("vMat");
    const u32 chunks = getMatrixChunksInUse();
    core::matrix4 m;
    m.setTranslation(core::vector3df(4, 5, 6));
    ASSERT_TRUE(Material->setParameter(mat, 0, m));
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1);
    // Setting a matrix over another one writes into the chunk already held. Taking a new chunk for
    // each set would make the count grow here.
    ASSERT_TRUE(Material->setParameter(mat, 0, m));
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1) << "the element keeps its chunk";
    core::matrix4 out;
    ASSERT_TRUE(Material->getParameter(mat, 0, out));
    EXPECT_EQ(out, m);
    EXPECT_FALSE(out.getDefinitelyIdentityMatrix());
    // The parameter's storage holds a pointer to the chunk and not the matrix itself, so raw
    // readers must go through loadMatrixChunk and expect null for an identity.
    EXPECT_EQ(loadMatrixChunk(Material->getParameterValues(mat)) != nullptr, true);

    ASSERT_TRUE(Material->setParameter(mat, 0, core::kIdentityMatrix));
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
    EXPECT_EQ(loadMatrixChunk(Material->getParameterValues(mat)), nullptr);
    // Reading a null chunk still succeeds and yields the identity, with the matrix's identity flag
    // set again after the translation had cleared it.
    ASSERT_TRUE(Material->getParameter(mat, 0, out));
    EXPECT_TRUE(out.getDefinitelyIdentityMatrix());
    EXPECT_EQ(out, core::kIdentityMatrix);
}

TEST_F(MaterialValues, SamplersTakeOnlyTexturesOfTheirType) {
    const u16 tex = p("vTex"), cube = p("vCube");
    auto flat = makeTexture("flat", ETT_2D);
    auto cubeTexture = makeTexture("cube", ETT_CUBE_MAP);
    ASSERT_TRUE(Material->setParameter(tex, 0, flat));
    clearMasks();
    // A refused texture leaves the stored one in place and the masks clear, so a failed set does
    // not empty the sampler.
    EXPECT_FALSE(Material->setParameter(tex, 0, cubeTexture));
    EXPECT_TRUE(untouched());
    boost::intrusive_ptr<ITexture> out;
    ASSERT_TRUE(Material->getParameter(tex, 0, out));
    EXPECT_EQ(out, flat);
    // The pointer used for reading holds a reference of its own. It is cleared so that the count
    // of 1 checked for flat below is not off by one.
    out = nullptr;
    EXPECT_TRUE(Material->setParameterCvt(cube, 0, cubeTexture));
    EXPECT_TRUE(Material->getParameterCvt(cube, 0, out));
    EXPECT_EQ(out, cubeTexture);
    out = nullptr;

    // Null fits a sampler of either type. Replacing a texture with null is a real change, unlike
    // setting null over null.
    EXPECT_TRUE(Material->setParameter(tex, 0, boost::intrusive_ptr<ITexture>()));
    EXPECT_TRUE(changed());
    EXPECT_EQ(flat->getReferenceCount(), 1) << "the old reference is released";
    ASSERT_TRUE(Material->getParameter(tex, 0, out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(MaterialValues, ConvertingSettersFollowTheConversionRules) {
    const u16 i = p("vInt"), f = p("vFloat"), f2 = p("vFloat2"), f3 = p("vFloat3"), f4 = p("vFloat4"),
              c = p("vColor"), cf = p("vColorf");
    SColor colour;
    SColorf colourf;
    core::vector4df v4;
    s32 n = 0;
    f32 x = 0;

    EXPECT_TRUE(Material->setParameterCvt(cf, 0, SColor(255, 0, 0, 255)));
    ASSERT_TRUE(Material->getParameter(cf, 0, colourf));
    // The expected value repeats the multiplication by 0.003921569f, because the product need not
    // be exactly 1. The next line allows for that difference.
    EXPECT_EQ(colourf, SColorf(255 * 0.003921569f, 0, 0, 255 * 0.003921569f));
    EXPECT_NEAR(colourf.r, 1.0f, 1e-6);

    // 0.5 x 255 is 127.5, and the fraction is cut off, which gives 127 and not 128.
    EXPECT_TRUE(Material->setParameterCvt(c, 0, core::vector4df(0.5f, 0.5f, 0.5f, 1.0f)));
    ASSERT_TRUE(Material->getParameter(c, 0, colour));
    EXPECT_EQ(colour, SColor(127, 127, 127, 255));
    // Components beyond 0..1 (the fixed-function fades lift multipliers to 1.2) are held to
    // their byte instead of spilling into the next one.
    EXPECT_TRUE(Material->setParameterCvt(c, 0, SColorf(2.0f, 0, 0, 0)));
    ASSERT_TRUE(Material->getParameter(c, 0, colour));
    EXPECT_EQ(colour, SColor(255, 0, 0, 0)) << "510 is held to 255; green stays 0";
    // 1.2 x 255 = 306 is held to 255, 0.6 x 255 gives 153, and -0.5 x 255 is negative and held to
    // 0.
    EXPECT_TRUE(Material->setParameterCvt(c, 0, core::vector4df(1.2f, 0.6f, -0.5f, 1.2f)));
    ASSERT_TRUE(Material->getParameter(c, 0, colour));
    EXPECT_EQ(colour, SColor(255, 153, 0, 255));
    EXPECT_TRUE(Material->setParameterCvt(c, 0, SColor(9, 8, 7, 6)));
    ASSERT_TRUE(Material->getParameter(c, 0, colour));
    EXPECT_EQ(colour, SColor(9, 8, 7, 6));

    EXPECT_TRUE(Material->setParameterCvt(f4, 0, SColor(0, 255, 0, 0)));
    ASSERT_TRUE(Material->getParameter(f4, 0, v4));
    EXPECT_EQ(v4, core::vector4df(0, 255 * 0.003921569f, 0, 0));
    EXPECT_TRUE(Material->setParameterCvt(f4, 0, SColorf(0.25f, 0.5f, 0.75f, 1.0f)));
    ASSERT_TRUE(Material->getParameter(f4, 0, v4));
    EXPECT_EQ(v4, core::vector4df(0.25f, 0.5f, 0.75f, 1.0f));

    // Conversion cuts towards zero, so -3.9 becomes -3 and not -4. 1e20 does not fit in 32 bits
    // and is held to the largest value; a plain cast would be undefined there.
    const std::pair<f32, s32> truncations[] = {{3.9f, 3}, {-3.9f, -3}, {0.0f, 0}, {1e20f, 0x7FFFFFFF}};
    for (const auto& [in, expected] : truncations) {
        EXPECT_TRUE(Material->setParameterCvt(i, 0, in));
        ASSERT_TRUE(Material->getParameter(i, 0, n));
        EXPECT_EQ(n, expected) << in;
    }
    EXPECT_TRUE(Material->setParameterCvt(f, 0, 1.25f));
    ASSERT_TRUE(Material->getParameter(f, 0, x));
    EXPECT_EQ(x, 1.25f);

    EXPECT_TRUE(Material->setParameterCvt(f2, 0, core::vector2df(1, 2)));
    // Vectors are neither widened nor shortened: a two-float value fits two floats only. The lines
    // below also refuse to spread a single float over a vector or to pack a colour into an
    // integer.
    EXPECT_FALSE(Material->setParameterCvt(f3, 0, core::vector2df(1, 2)));
    EXPECT_TRUE(Material->setParameterCvt(f3, 0, core::vector3df(1, 2, 3)));
    EXPECT_FALSE(Material->setParameterCvt(f2, 0, core::vector3df(1, 2, 3)));
    EXPECT_FALSE(Material->setParameterCvt(f3, 0, 1.0f));
    EXPECT_FALSE(Material->setParameterCvt(i, 0, SColor(1, 2, 3, 4)));

    // Into one element of an array only.
    const u16 arr = p("fArr");
    EXPECT_TRUE(Material->setParameterCvt(arr, 2, 7.0f));
    // The other elements must still read their default of 0, which shows that the write stayed
    // within element 2.
    for (u32 e = 0; e < 4; ++e) {
        ASSERT_TRUE(Material->getParameter(arr, e, x));
        EXPECT_EQ(x, e == 2 ? 7.0f : 0.0f) << e;
    }
    // The array has elements 0 to 3, so element 4 is the first one out of range.
    EXPECT_FALSE(Material->setParameterCvt(arr, 4, 7.0f));
}

TEST_F(MaterialValues, ArraySettersCopyConvertOrSkipByStride) {
    const u16 iArr = p("iArr"), fArr = p("fArr"), cArr = p("cArr"), mArr = p("mArr"), texArr = p("texArr"),
              lArr = p("lArr");
    s32 n = 0;
    f32 x = 0;

    // float into int with stride 0: accepted, nothing copied, masks set anyway.
    const f32 floats[] = {1.9f, -2.9f, 3.9f, 4.9f};
    EXPECT_TRUE(Material->setParameterArray(iArr, ESPVT_FLOAT, floats, 0));
    // The masks are still clear from SetUp, so this call set them although it copied no element.
    // Set masks therefore do not prove that a value differs.
    EXPECT_TRUE(changed());
    ASSERT_TRUE(Material->getParameter(iArr, 0, n));
    EXPECT_EQ(n, 0);
    // With a stride: converted element by element.
    EXPECT_TRUE(Material->setParameterArray(iArr, ESPVT_FLOAT, floats, sizeof(f32)));
    for (u32 e = 0; e < 3; ++e) {
        ASSERT_TRUE(Material->getParameter(iArr, e, n));
        EXPECT_EQ(n, static_cast<s32>(floats[e])) << e;
    }
    // Same type, stride 0: one block copy; a wider stride steps through the source.
    EXPECT_TRUE(Material->setParameterArray(fArr, ESPVT_FLOAT, floats, 0));
    ASSERT_TRUE(Material->getParameter(fArr, 3, x));
    EXPECT_EQ(x, 4.9f);
    const f32 pairs[] = {1, 100, 2, 100, 3, 100, 4, 100};
    // The stride is in bytes. Eight bytes per step skip the 100 after each value, so element 3 is
    // read from pairs[6], which is 4.
    EXPECT_TRUE(Material->setParameterArray(fArr, ESPVT_FLOAT, pairs, 2 * sizeof(f32)));
    ASSERT_TRUE(Material->getParameter(fArr, 3, x));
    EXPECT_EQ(x, 4.0f);
    const s32 ints[] = {5, 6, 7, 8};
    // Conversion also works from integer to float when a stride is given, so element 1 becomes
    // 6.0.
    EXPECT_TRUE(Material->setParameterArray(fArr, ESPVT_INT, ints, sizeof(s32)));
    ASSERT_TRUE(Material->getParameter(fArr, 1, x));
    EXPECT_EQ(x, 6.0f);

    // Colours into colorf, each byte x (1/255).
    const SColor colours[] = {SColor(255, 0, 0, 255), SColor(0, 0, 255, 0)};
    EXPECT_TRUE(Material->setParameterArray(cArr, ESPVT_COLOR, colours, sizeof(SColor)));
    SColorf cf;
    ASSERT_TRUE(Material->getParameter(cArr, 1, cf));
    EXPECT_EQ(cf, SColorf(0, 0, 255 * 0.003921569f, 0));

    // Matrices: stride 0 means one matrix record after the other.
    core::matrix4 ms[2];
    ms[1].setTranslation(core::vector3df(1, 1, 1));
    const u32 chunks = getMatrixChunksInUse();
    // ms[0] is left as constructed and is an identity, so only the translated second matrix needs
    // a chunk.
    EXPECT_TRUE(Material->setParameterArray(mArr, ESPVT_FLOAT4X4, ms, 0));
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1) << "the identity takes no chunk";
    core::matrix4 out;
    ASSERT_TRUE(Material->getParameter(mArr, 1, out));
    EXPECT_EQ(out, ms[1]);

    // Textures: a wrong type is skipped with an error line, null clears.
    auto a = makeTexture("a", ETT_2D), cube = makeTexture("cube", ETT_CUBE_MAP), b = makeTexture("b", ETT_2D);
    ITexture* first[] = {a.get(), a.get(), a.get()};
    // Three elements and the local pointer hold the texture, which makes four references. The
    // source array holds raw pointers and adds none.
    EXPECT_TRUE(Material->setParameterArray(texArr, ESPVT_SAMPLER2D, first, sizeof(ITexture*)));
    EXPECT_EQ(a->getReferenceCount(), 4);
    ITexture* second[] = {b.get(), cube.get(), nullptr};
    // Earlier lines are cleared so that the count below covers this one call.
    Log.clear();
    // The call reports success even though one element is skipped. The log line is the only sign
    // of the mismatch, so the return value does not prove that every texture was stored.
    EXPECT_TRUE(Material->setParameterArray(texArr, ESPVT_SAMPLER2D, second, sizeof(ITexture*)));
    EXPECT_EQ(Log.count("Material Parameter Error: trying to set parameter texArr of type sampler2D from type samplerCUBE"),
              1);
    boost::intrusive_ptr<ITexture> t;
    ASSERT_TRUE(Material->getParameter(texArr, 0, t));
    EXPECT_EQ(t, b);
    ASSERT_TRUE(Material->getParameter(texArr, 1, t));
    EXPECT_EQ(t, a) << "the mismatching element is left as it was";
    ASSERT_TRUE(Material->getParameter(texArr, 2, t));
    EXPECT_EQ(t, nullptr);
    t = nullptr;
    // Element 0 was replaced and element 2 cleared, which leaves the local pointer and element 1.
    EXPECT_EQ(a->getReferenceCount(), 2);
    // Textures differ from floats and matrices here, where a stride of 0 means tightly packed. For
    // pointers the caller must pass the pointer size or nothing is stored.
    EXPECT_TRUE(Material->setParameterArray(texArr, ESPVT_SAMPLER2D, second, 0)) << "stride 0 copies nothing";
    EXPECT_EQ(a->getReferenceCount(), 2);

    // Lights: stride 0 copies nothing, otherwise every element is stored.
    boost::intrusive_ptr<CLight> l0 = CLight::allocate(), l1 = CLight::allocate();
    CLight* lights[] = {l0.get(), l1.get()};
    EXPECT_TRUE(Material->setParameterArray(lArr, ESPVT_LIGHT, lights, 0));
    EXPECT_EQ(l0->ReferenceCount, 1u);
    EXPECT_TRUE(Material->setParameterArray(lArr, ESPVT_LIGHT, lights, sizeof(CLight*)));
    EXPECT_EQ(l0->ReferenceCount, 2u);
    EXPECT_EQ(l1->ReferenceCount, 2u);

    // Refusals.
    EXPECT_FALSE(Material->setParameterArray(fArr, ESPVT_UBYTE, floats, 0)) << "not an array source type";
    EXPECT_FALSE(Material->setParameterArray(fArr, ESPVT_FLOAT3, floats, 0)) << "not accepted by a float";
    EXPECT_FALSE(Material->setParameterArray(200, ESPVT_FLOAT, floats, 0));
}

TEST_F(MaterialValues, ClonesAndResetsManageTheirReferences) {
    auto texture = makeTexture("t", ETT_2D);
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    core::matrix4 m;
    m.setTranslation(core::vector3df(1, 2, 3));
    ASSERT_TRUE(Material->setParameter(p("vTex"), 0, texture));
    ASSERT_TRUE(Material->setParameter(p("light"), 0, light));
    ASSERT_TRUE(Material->setParameter(p("vMat"), 0, m));
    ASSERT_TRUE(Material->setParameter(p("vFloat"), 0, 9.0f));
    Material->setTechniqueMapId(3);
    // Two different partial masks are used, so that a copy can be told from a fresh material with
    // 0xFFFF and from one that mixes the two up.
    Material->setChangedMask(0x5);
    Material->setPendingMask(0x3);
    // This baseline already includes the chunk of the material itself, which matters for the last
    // check.
    const u32 chunks = getMatrixChunksInUse();

    auto copy = Material->clone();
    EXPECT_STREQ(copy->getName().c_str(), "mat");
    EXPECT_EQ(copy->getTechniqueMapId(), 3);
    EXPECT_EQ(copy->getChangedMask(), 0x5);
    EXPECT_EQ(copy->getPendingMask(), 0x3);
    EXPECT_EQ(texture->getReferenceCount(), 3);
    EXPECT_EQ(light->ReferenceCount, 3u);
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1) << "a chunk of its own";
    // With a shared chunk, setting or releasing the matrix of one material would change or free
    // the matrix of the other.
    EXPECT_NE(loadMatrixChunk(copy->getParameterValues(p("vMat"))),
              loadMatrixChunk(Material->getParameterValues(p("vMat"))));
    f32 x = 0;
    ASSERT_TRUE(copy->getParameter(p("vFloat"), 0, x));
    EXPECT_EQ(x, 9.0f);
    // The named clone lives only for this statement, so its references are gone before the counts
    // below.
    EXPECT_STREQ(Material->clone("named")->getName().c_str(), "named");

    // Resetting the copy gives back its references and its chunk at once, without destroying it.
    // The original is unaffected, so the counts drop by one and not by two.
    copy->reset();
    EXPECT_EQ(texture->getReferenceCount(), 2);
    EXPECT_EQ(light->ReferenceCount, 2u);
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
    EXPECT_EQ(copy->getTechniqueMapId(), 0);
    EXPECT_EQ(copy->getChangedMask(), 0xFFFF);
    ASSERT_TRUE(copy->getParameter(p("vFloat"), 0, x));
    EXPECT_EQ(x, 0.0f);

    // Other materials may have been released before this point, so the check looks for an increase
    // of one.
    const int released = Driver->MaterialsReleased;
    Material = nullptr;
    EXPECT_EQ(Driver->MaterialsReleased, released + 1) << "the driver hears of it";
    EXPECT_EQ(texture->getReferenceCount(), 1);
    EXPECT_EQ(light->ReferenceCount, 1u);
    // One below the baseline, because the original's chunk was counted in it. The copy is still
    // alive but gave its own chunk back in the reset.
    EXPECT_EQ(getMatrixChunksInUse(), chunks - 1);
}

TEST_F(MaterialValues, TemporariesLiveInTheProcessBufferAndAreDestroyedExplicitly) {
    auto texture = makeTexture("t", ETT_2D);
    ASSERT_TRUE(Material->setParameter(p("vTex"), 0, texture));
    // A raw pointer with a reference count of 0: no reference decides its lifetime, and
    // destroyTemporary has to be called to end it.
    CMaterial* temp = Material->cloneTemporary();
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(temp->isTemporary());
    EXPECT_EQ(temp->getReferenceCount(), 0u);
    EXPECT_EQ(texture->getReferenceCount(), 3);
    EXPECT_TRUE(temp->setParameter(p("vFloat"), 0, 2.0f));
    // Destroying the temporary releases what it holds. Without this call the texture would stay at
    // three references.
    CMaterial::destroyTemporary(temp);
    EXPECT_EQ(texture->getReferenceCount(), 2);

    // Allocating starts from the defaults with full masks, whereas cloneTemporary took over the
    // source's values, as the extra texture reference showed.
    CMaterial* fresh = CMaterial::allocateTemporary(Renderer, "temp");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getChangedMask(), 0xFFFF);
    CMaterial::destroyTemporary(fresh);
}

TEST(Material, TechniqueSelectionGoesThroughTheDriversTechniqueMaps) {
    initCleanupCallbacks();
    qxtest::RecordingLogger log;
    auto* driver = new CMaterialTestDriver();
    {
        // The shader and the material live in this inner block, so they are released while the
        // driver still exists.
        auto shader = makeShader(driver, "S", {{"DiffuseColor", ESPVT_FLOAT4}});
        CMaterialRendererManager& m = driver->renderers();
        ASSERT_TRUE(m.beginMaterialRenderer("Three", true));
        // Three techniques with one pass each give the technique indices 0 to 2.
        for (int t = 0; t < 3; ++t) {
            m.beginTechnique(nullptr, false);
            m.addRenderPass(shader, SRenderState());
            m.endTechnique(true, 0);
        }
        const u16 id = m.endMaterialRenderer();
        auto material = CMaterial::allocate(m.getMaterialRenderer(id), "m");
        EXPECT_TRUE(material->setTechnique(2));
        // The refused index leaves the earlier selection of 2 in place.
        EXPECT_FALSE(material->setTechnique(3));
        EXPECT_EQ(material->getSelectedTechnique(), 2);
        // getSelectedTechnique returns what was set, while getTechnique passes it through the
        // technique maps. Without maps the two agree.
        EXPECT_EQ(material->getTechnique(), 2) << "no maps";

        u8 identity[] = {0, 1, 2, 0, 1, 2};
        // The map is indexed by the renderer's remap base plus the selected technique. The 9s fill
        // the entries before base 3, so forgetting the base would give 9 for this map.
        u8 swapped[] = {9, 9, 9, 2, 1, 0};
        u8* maps[] = {identity, swapped};
        // The map id of the material picks a row from this array of pointers. The arrays are
        // locals, and the driver's maps are set back to null before the block ends.
        driver->setTechniqueMaps(maps);
        EXPECT_EQ(material->getTechnique(), 2) << "the renderer has no remap base";
        ASSERT_TRUE(m.setTechniqueRemapBase(id, 3));
        material->setTechniqueMapId(1);
        EXPECT_EQ(material->getTechnique(), 0) << "swapped[3 + 2]";
        material->setTechniqueMapId(0);
        // Map 0 gives identity[3 + 2] = 2. The selection was 2 throughout, so only the map id
        // decides between this result and the 0 above.
        EXPECT_EQ(material->getTechnique(), 2);
        driver->setTechniqueMaps(nullptr);
    }
    driver->drop();
}

}  // namespace material_test
