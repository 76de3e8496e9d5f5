// The renderer table (registration by name and id, shared instances, removal), render states and
// their hash, light counts, default values and per-pass vertex attribute maps.
#include "zorvik/video/MaterialTestSupport.h"

#include "video/CLight.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "video/CNullDriver.h"
#include "video/MaterialParameterValues.h"

// Everything below stays inside this file when unity builds join test files.
namespace material_renderer_test {

using namespace materialtest;

namespace {

using MaterialRendererTable = MaterialFixture;

// Parameter indices follow the order of this list, so DiffuseColor is parameter 0 and texture0 is
// parameter 1. Tests that write parameter 0 as a four-float vector depend on that order.
boost::intrusive_ptr<IShader> colourShader(IVideoDriver* driver, const char* name) {
    return makeShader(driver, name, {{"DiffuseColor", ESPVT_FLOAT4}, {"texture0", ESPVT_SAMPLER2D}});
}

} // namespace

TEST_F(MaterialRendererTable, RegistersByNameAndDenseReusedIds) {
    auto shader = colourShader(Driver, "S");
    const u16 a = buildSimple(renderers(), "A", {shader});
    const u16 b = buildSimple(renderers(), "B", {shader});
    const u16 c = buildSimple(renderers(), "C", {shader});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    // An unknown name gives 0xFFFF and an id that was never handed out gives null, so neither
    // lookup creates an entry.
    EXPECT_EQ(renderers().getMaterialRendererID("B"), b);
    EXPECT_EQ(renderers().getMaterialRendererID("Z"), 0xFFFF);
    EXPECT_EQ(renderers().getMaterialRenderer(7), nullptr);
    // The pointer returned by getMaterialRenderer is the second reference. It dies with this
    // statement, so the count is back to one before the removal below, which would otherwise be
    // refused.
    EXPECT_EQ(renderers().getMaterialRenderer(b)->getReferenceCount(), 2u) << "the table and the caller";

    EXPECT_TRUE(renderers().removeMaterialRenderer(b, false));
    EXPECT_EQ(renderers().getMaterialRendererID("B"), 0xFFFF);
    EXPECT_EQ(buildSimple(renderers(), "D", {shader}), b) << "a removed id is reused";
    // D took the slot B left, so A, D and C fill ids 0 to 2 without a gap.
    EXPECT_EQ(renderers().getMaterialRendererCount(), 3);
}

TEST_F(MaterialRendererTable, RemovalWaitsUntilOnlyTheTableHoldsTheRenderer) {
    auto shader = colourShader(Driver, "S");
    const u16 id = buildSimple(renderers(), "A", {shader});
    // A material holds a reference to its renderer. That alone makes both the removal by id and
    // the sweep for unused renderers leave the renderer in place.
    boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderers().getMaterialRenderer(id), "m");
    EXPECT_FALSE(renderers().removeMaterialRenderer(id, false));
    EXPECT_EQ(renderers().removeUnusedMaterialRenderers(false), 0u);
    // Releasing the last pointer destroys the material, which gives its renderer reference back.
    // The table is then the sole holder and the sweep may take the renderer.
    material = nullptr;
    EXPECT_EQ(renderers().removeUnusedMaterialRenderers(false), 1u);
    EXPECT_EQ(renderers().getMaterialRendererCount(), 0);
}

TEST_F(MaterialRendererTable, SharedInstanceIsKeptAndResetOnRequest) {
    auto shader = colourShader(Driver, "S");
    const u16 id = buildSimple(renderers(), "A", {shader});
    EXPECT_EQ(renderers().getMaterialInstance(0xFFFF, false), nullptr);
    EXPECT_EQ(renderers().getMaterialInstance(9, false), nullptr);

    // The table makes one shared material for an id and hands out the same object afterwards. The
    // flag asks for a reset before it is returned.
    boost::intrusive_ptr<CMaterial> first = renderers().getMaterialInstance(id, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(renderers().getMaterialInstance(id, false), first);
    ASSERT_TRUE(first->setParameter(0, 0, core::vector4df(0.1f, 0.2f, 0.3f, 0.4f)));
    // The masks are cleared so that the 0xFFFF checked at the end can come from the reset alone
    // and not from the allocation or the set above.
    first->setChangedMask(0);
    first->setPendingMask(0);
    boost::intrusive_ptr<CMaterial> again = renderers().getMaterialInstance(id, true);
    // The reset works in place. Whoever already holds the shared instance sees its values go back
    // too, which is why the value is read through first.
    EXPECT_EQ(again, first);
    core::vector4df v;
    ASSERT_TRUE(first->getParameter(0, 0, v));
    EXPECT_EQ(v, core::vector4df(0, 0, 0, 0)) << "back to the renderer's defaults";
    EXPECT_EQ(first->getSelectedTechnique(), 0);
    EXPECT_EQ(first->getChangedMask(), 0xFFFF);
}

TEST_F(MaterialRendererTable, UnusedInstancesThenUnusedRenderersGo) {
    auto shader = colourShader(Driver, "S");
    const u16 kept = buildSimple(renderers(), "Kept", {shader});
    const u16 id = buildSimple(renderers(), "A", {shader});
    // The returned pointer is dropped at once, so the table is the only holder of this instance,
    // while held keeps the other one in use.
    renderers().getMaterialInstance(id, false);
    boost::intrusive_ptr<CMaterial> held = renderers().getMaterialInstance(kept, false);

    EXPECT_EQ(renderers().removeUnusedMaterialRenderers(false), 0u) << "shared instances hold them";
    // Instances have to go before renderers, because an instance that only the table holds still
    // counts as a user of its renderer. Swapping the two sweeps would free nothing on the first
    // pass.
    renderers().releaseUnusedMaterialInstances();
    EXPECT_EQ(renderers().removeUnusedMaterialRenderers(false), 1u);
    EXPECT_EQ(renderers().getMaterialRendererID("A"), 0xFFFF);
    EXPECT_EQ(renderers().getMaterialRendererID("Kept"), kept) << "its instance is still held";
    EXPECT_EQ(renderers().getMaterialInstance(kept, false), held);
    EXPECT_EQ(buildSimple(renderers(), "B", {shader}), id) << "the freed id is the next one";
}

TEST_F(MaterialRendererTable, RemovingABuiltInRendererEmptiesItsSlot) {
    auto shader = colourShader(Driver, "S");
    const u16 id = buildSimple(renderers(), "Unlit Textured No Depth", {shader});
    // Building a renderer does not fill a built-in slot, whatever its name. The slot reads 0xFFFF
    // until setBuiltInMaterialRenderer links it to an id.
    EXPECT_EQ(renderers().getBuiltInSlot(11), 0xFFFF);
    ASSERT_TRUE(renderers().setBuiltInMaterialRenderer(11, id));
    EXPECT_EQ(renderers().getBuiltInSlot(11), id);
    EXPECT_EQ(renderers().getBuiltInIndex(id), 11);
    EXPECT_FALSE(renderers().setBuiltInMaterialRenderer(17, id));
    EXPECT_TRUE(renderers().removeMaterialRenderer(id, false));
    // Ids are reused, so a slot that kept the removed id would later lead to whichever renderer
    // was built next.
    EXPECT_EQ(renderers().getBuiltInSlot(11), 0xFFFF);
}

TEST_F(MaterialRendererTable, RenderStateChangesMarkThePassAndTheHashFollowsTheBytes) {
    auto shader = colourShader(Driver, "S");
    auto r = renderers().getMaterialRenderer(buildSimple(renderers(), "A", {shader}));
    SRenderPass* pass = r->getPass(0, 0);
    // Both flags are cleared by hand so that the checks below see only what setRenderState itself
    // does to them.
    pass->StateChanged = 0;
    pass->HashStale = 0;

    EXPECT_TRUE(r->setRenderState(0, 0, pass->RenderState));
    EXPECT_EQ(pass->StateChanged, 0) << "equal bytes change nothing";
    EXPECT_EQ(pass->HashStale, 0);
    // The renderer was built from one shader and has just pass 0, so a state for pass 1 is
    // refused.
    EXPECT_FALSE(r->setRenderState(0, 1, SRenderState()));

    // Starting from a copy of the pass's state leaves the three blend settings as the only
    // difference in the bytes compared.
    SRenderState changed = pass->RenderState;
    changed.setBlendSrc(EBLF_SRC_ALPHA);
    changed.setBlendDst(EBLF_ONE_MINUS_SRC_ALPHA);
    changed.setBlendEnable(true);
    EXPECT_TRUE(r->setRenderState(0, 0, changed));
    EXPECT_EQ(pass->RenderState, changed);
    EXPECT_EQ(pass->StateChanged, 1);
    // setRenderState marks the hash as stale. The key is brought up to date by
    // updateRenderStateHash, which also clears the mark.
    EXPECT_EQ(pass->HashStale, 1);

    // h = byte + h x 13 over the 28 bytes, kept to 16 bits.
    u8 bytes[28];
    std::memcpy(bytes, &changed, sizeof(bytes));
    u32 h = 0;
    // For example, if the first two bytes were 1 and 2, h would go from 0 to 1 and then to 2 + 1 x
    // 13 = 15. Masking at each step gives the same low 16 bits as masking once at the end.
    for (u8 b : bytes) h = (b + h * 13) & 0xFFFF;
    // The upper half is filled with a known pattern to show that the update replaces the low 16
    // bits of the key and leaves the others alone.
    r->getTechniqueKeys()[0] = 0xABCD0000u;
    r->updateRenderStateHash(0);
    EXPECT_EQ(r->getTechniqueKeys()[0], 0xABCD0000u | h);
    EXPECT_EQ(pass->HashStale, 0);
}

TEST_F(MaterialRendererTable, PassLightCountCountsDistinctMaterialLightsOverBothStages) {
    // Three uniforms name two lights: light0 appears in both stages and light1 in the second only.
    // Counting uniforms would give 3, while counting distinct lights gives 2.
    auto shader = makeShader(Driver, "Lights", {{"light0Position", ESPVT_FLOAT3}},
                             {{"light0DiffuseColor", ESPVT_FLOAT4}, {"light1DiffuseColor", ESPVT_FLOAT4}});
    auto r = renderers().getMaterialRenderer(buildSimple(renderers(), "L", {shader}, 2));
    EXPECT_EQ(r->getParameterCount(), 2);
    EXPECT_EQ(r->getPassLightCount(0, 0), 2);
    // A pass that does not exist counts as having no lights instead of failing.
    EXPECT_EQ(r->getPassLightCount(0, 1), 0);
    // Stage-1 bindings carry the stage bit.
    const SRenderPass* pass = r->getPass(0, 0);
    // The low half splits into 0x8000, the stage bit, and 1.
    EXPECT_EQ(pass->Bindings[2] & 0xFFFF, 0x8001u);

    // The same shader built with 0 as the last argument has no material lights, so its pass count
    // is 0 although the light uniforms are still there.
    auto dynamicOnly = renderers().getMaterialRenderer(buildSimple(renderers(), "D", {shader}, 0));
    EXPECT_EQ(dynamicOnly->getPassLightCount(0, 0), 0);
}

TEST_F(MaterialRendererTable, LooksUpParametersByNameAndSemanticWithoutMakingNames) {
    auto shader = makeShader(Driver, "S",
                             {{"DiffuseColor", ESPVT_FLOAT4}, {"texture0", ESPVT_SAMPLER2D}, {"texture1", ESPVT_SAMPLER2D}});
    auto r = renderers().getMaterialRenderer(buildSimple(renderers(), "A", {shader}));
    EXPECT_EQ(r->getParameterID("texture1"), 2);
    // The second argument is the index at which the search starts, itself included. texture0 is
    // parameter 1, so a search from 1 finds it and a search from 2 does not.
    EXPECT_EQ(r->getParameterID("texture0", 1), 1);
    EXPECT_EQ(r->getParameterID("texture0", 2), 0xFFFF);
    EXPECT_EQ(r->getParameterIDBySemantic(ESPT_TEXTURE), 1);
    // The semantic search starts in the same way: from 2 it passes over texture0 and finds
    // texture1, and from 3 nothing is left. Passing the last hit plus one therefore walks through
    // the textures.
    EXPECT_EQ(r->getParameterIDBySemantic(ESPT_TEXTURE, 2), 2);
    EXPECT_EQ(r->getParameterIDBySemantic(ESPT_TEXTURE, 3), 0xFFFF);

    core::CSharedStringHeap* heap = core::CSharedStringHeap::instance();
    // Lookups must not intern the name they are given, or each failed lookup would leave another
    // string in the shared heap. The size is taken before two misses and compared afterwards.
    const std::size_t before = heap->size();
    EXPECT_EQ(r->getParameterID("neverInternedName"), 0xFFFF);
    EXPECT_EQ(r->getTechniqueID("neverInternedTechnique"), 255);
    EXPECT_EQ(heap->size(), before);
}

TEST_F(MaterialRendererTable, DefaultValuesTakeTheMaterialRulesAndResetToNeutral) {
    auto shader = makeShader(Driver, "S",
                             {{"colour", ESPVT_COLOR},
                              {"colourf", ESPVT_COLORF},
                              {"vec4", ESPVT_FLOAT4},
                              {"tex", ESPVT_SAMPLER2D},
                              {"mat", ESPVT_FLOAT4X4},
                              {"Light", ESPVT_LIGHT},
                              {"counts", ESPVT_INT, 3}});
    auto r = renderers().getMaterialRenderer(buildSimple(renderers(), "A", {shader}, 1));
    ASSERT_EQ(r->getParameterCount(), 7);
    // The uniform is declared as Light, but its parameter is found under the name light.
    const u16 colour = r->getParameterID("colour"), colourf = r->getParameterID("colourf"),
              vec4 = r->getParameterID("vec4"), tex = r->getParameterID("tex"), mat = r->getParameterID("mat"),
              light = r->getParameterID("light"), counts = r->getParameterID("counts");

    const SColor red(255, 0, 0, 255);
    EXPECT_TRUE(r->setParameterCvt(colour, 0, red));
    EXPECT_TRUE(r->setParameterCvt(colourf, 0, red));
    EXPECT_TRUE(r->setParameterCvt(vec4, 0, SColor(0, 255, 0, 0)));
    // A colour converts to colour and four-float parameters, but a sampler has no conversion from
    // it and refuses.
    EXPECT_FALSE(r->setParameterCvt(tex, 0, red));
    drivertest::CTestTexture* rawTexture;
    STextureDesc desc;
    desc.Format = EPF_A8;
    desc.Width = desc.Height = 4;
    // Passing false adopts the reference the new texture starts with, so the count is 1 here and 2
    // once the renderer stores it as a default.
    boost::intrusive_ptr<ITexture> texture(rawTexture = new drivertest::CTestTexture("t", desc), false);
    EXPECT_TRUE(r->setParameter(tex, 0, texture));
    EXPECT_EQ(texture->getReferenceCount(), 2);
    boost::intrusive_ptr<CLight> l = CLight::allocate();
    core::matrix4 m;
    m.setTranslation(core::vector3df(1, 2, 3));
    // Chunk counts are compared with a baseline, since the pool is shared and may already be in
    // use.
    const u32 chunks = getMatrixChunksInUse();
    EXPECT_TRUE(r->setParameter(mat, 0, m));
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 1);
    EXPECT_TRUE(r->setParameter(light, 0, l));
    const s32 values[] = {4, 5, 6};
    // The elements are set to non-zero values so that the zeros read at the end can be credited to
    // the reset.
    EXPECT_TRUE(r->setParameterArray(counts, ESPVT_INT, values, 0));

    // A new material starts with its own copy of the renderer's defaults, so later changes to
    // those defaults do not need this material.
    auto material = CMaterial::allocate(r, "m");
    SColor c;
    SColorf cf;
    core::vector4df v;
    EXPECT_TRUE(material->getParameter(colour, 0, c));
    EXPECT_EQ(c, red);
    EXPECT_TRUE(material->getParameter(colourf, 0, cf));
    EXPECT_EQ(cf, SColorf(1, 0, 0, 1));
    EXPECT_TRUE(material->getParameter(vec4, 0, v));
    // Red, green, blue and alpha land in x, y, z and w, so the green byte of 255 becomes y = 1.
    EXPECT_EQ(v, core::vector4df(0, 1, 0, 0));
    EXPECT_EQ(texture->getReferenceCount(), 3) << "the material holds its own reference";
    EXPECT_EQ(getMatrixChunksInUse(), chunks + 2) << "and its own matrix chunk";
    // The material has to go before the counts below are checked, because it holds a second
    // texture reference and a second matrix chunk.
    material = nullptr;

    // Neutral means white for colours, ones for the four-float vector, null for textures and
    // lights, identity for matrices and 0 for integers. The ones differ from the zeros a
    // four-float parameter had in the shared instance test, where this reset was not called.
    r->resetDefaultValues();
    auto fresh = CMaterial::allocate(r, "fresh");
    EXPECT_TRUE(fresh->getParameter(colour, 0, c));
    EXPECT_EQ(c, SColor(255, 255, 255, 255));
    EXPECT_TRUE(fresh->getParameter(colourf, 0, cf));
    EXPECT_EQ(cf, SColorf(1, 1, 1, 1));
    EXPECT_TRUE(fresh->getParameter(vec4, 0, v));
    EXPECT_EQ(v, core::vector4df(1, 1, 1, 1));
    boost::intrusive_ptr<ITexture> t;
    EXPECT_TRUE(fresh->getParameter(tex, 0, t));
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1);
    // The fresh material adds no chunk either, because an identity matrix is stored without one.
    EXPECT_EQ(getMatrixChunksInUse(), chunks);
    core::matrix4 read;
    EXPECT_TRUE(fresh->getParameter(mat, 0, read));
    EXPECT_TRUE(read.getDefinitelyIdentityMatrix());
    EXPECT_EQ(l->ReferenceCount, 1u);
    for (u32 i = 0; i < 3; ++i) {
        // Starting from -1 makes a read that reports success without writing anything show up as a
        // failure.
        s32 n = -1;
        EXPECT_TRUE(fresh->getParameter(counts, i, n));
        EXPECT_EQ(n, 0) << i;
    }
}

TEST_F(MaterialRendererTable, RenderersHeldAfterTheDriverNoLongerReachIt) {
    // No pink shader on this driver type, so the renderer holds no shader that would outlive the
    // driver's shader manager.
    Driver->drop();
    Driver = new CMaterialTestDriver(EDT_OGLES2);
    // No technique or pass is added between begin and end.
    ASSERT_TRUE(renderers().beginMaterialRenderer("Orphan", true));
    auto r = renderers().getMaterialRenderer(renderers().endMaterialRenderer());
    auto material = CMaterial::allocate(r, "m");
    EXPECT_EQ(r->getDriver(), Driver);
    // The driver goes while r and material still hold the renderer. The renderer survives, and
    // must drop its pointer to the driver so that it does not dangle.
    Driver->drop();
    // A new driver is in place before the checks, so they also show that the orphaned renderer
    // does not attach itself to it.
    Driver = new CMaterialTestDriver();
    EXPECT_EQ(r->getDriver(), nullptr);
    EXPECT_EQ(material->getTechnique(), 0);
    material = nullptr;
    // A material normally reports its release to the driver through its renderer. With no driver
    // behind the renderer, the release goes unreported and must not crash.
    EXPECT_EQ(Driver->MaterialsReleased, 0);
    // The table's reference went with the old driver and the material's with the material, which
    // leaves r.
    EXPECT_EQ(r->getReferenceCount(), 1u);
}

TEST_F(MaterialRendererTable, VertexAttributeMapsArePerPassInRendererOrder) {
    auto a = colourShader(Driver, "A");
    auto b = colourShader(Driver, "B");
    // Technique 0 gets one pass and technique 1 gets two, so the flat slots are 0 for (0, 0), 1
    // for (1, 0) and 2 for (1, 1).
    ASSERT_TRUE(renderers().beginMaterialRenderer("Two", true));
    renderers().beginTechnique("One", true);
    renderers().addRenderPass(a, SRenderState());
    renderers().endTechnique(true, 0);
    renderers().beginTechnique("Two", true);
    renderers().addRenderPass(a, SRenderState());
    renderers().addRenderPass(b, SRenderState());
    renderers().endTechnique(true, 0);
    auto r = renderers().getMaterialRenderer(renderers().endMaterialRenderer());
    EXPECT_EQ(r->getFirstPassIndex(1), 1u);

    auto maps = CMaterialVertexAttributeMap::create(r);
    ASSERT_TRUE(maps);
    EXPECT_EQ(maps->getSlotCount(), 3u);
    EXPECT_EQ(r->getReferenceCount(), 3u) << "the table, the caller and the map";
    boost::intrusive_ptr<CVertexAttributeMap> first(new CVertexAttributeMap(), false);
    boost::intrusive_ptr<CVertexAttributeMap> second(new CVertexAttributeMap(), false);
    EXPECT_TRUE(maps->set(1, 1, first));
    EXPECT_TRUE(maps->set(0, 0, second));
    // Pass 2 of technique 1 would be flat slot 1 + 2 = 3, one past the end. The pass is refused,
    // as is the unknown technique on the next line.
    EXPECT_FALSE(maps->set(1, 2, first));
    EXPECT_FALSE(maps->set(2, 0, first));
    EXPECT_EQ(maps->get(1, 1), first);
    EXPECT_EQ(maps->get(0, 0), second);
    EXPECT_EQ(maps->get(1, 0), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_TRUE(maps->set(1, 1, second));
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the replaced map is released";
    // The second map now sits in two slots and in the local pointer, which makes three references.
    EXPECT_EQ(second->getReferenceCount(), 3u);
    // Destroying the map object releases its slots and its hold on the renderer.
    maps = nullptr;
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(r->getReferenceCount(), 2u);
}

namespace {

// A baker that only counts how many exist.
class CCountingBaker : public IBatchBaker {
public:
    // The counter goes up and down with each object's lifetime, so a test can see when a shader
    // let go of its baker without holding a reference that would keep it alive.
    CCountingBaker() { ++Alive; }
    ~CCountingBaker() override { --Alive; }
    void bake(const CVertexStreams*, const SPrimitiveStream&, const CMaterial*, u8, const u8*, CVertexStreams*,
              SPrimitiveStream&, const CMaterial*, const u8*, IVideoDriver*, u32, u32, u32, u32, u32, u32,
              u32) const override {}
    boost::intrusive_ptr<CMaterial> createBatchMaterial(const boost::intrusive_ptr<CMaterial>& material,
                                                        u8) const override {
        return material;
    }
    const boost::intrusive_ptr<CVertexAttributeMap>& getVertexAttributeMap() const override { return m_map; }
    void beginAppendBuffer(scene::CAppendMeshBuffer*) const override {}
    bool isCompatible(const CMaterial*, u8) const override { return false; }

    static int Alive;

private:
    // Stays null. It is a member because getVertexAttributeMap returns a reference, which needs an
    // object that outlives the call.
    boost::intrusive_ptr<CVertexAttributeMap> m_map;
};
int CCountingBaker::Alive = 0;

// A free function, because the factory is set as a function pointer. The shader is ignored, and
// passing false adopts the baker's first reference, so the pointer returned here is its sole
// holder.
boost::intrusive_ptr<IBatchBaker> makeCountingBaker(IShader*) {
    return boost::intrusive_ptr<IBatchBaker>(new CCountingBaker(), false);
}

} // namespace

TEST_F(MaterialRendererTable, ReleasingBatchBakersDropsThoseOfEveryPassShader) {
    // The default factory is static and shared by whatever runs later in the process, so the old
    // one is kept and put back at the end.
    const auto previous = IShaderManager::getDefaultBatchBakerFactory();
    IShaderManager::setDefaultBatchBakerFactory(&makeCountingBaker);
    {
        auto a = colourShader(Driver, "A");
        auto b = colourShader(Driver, "B");
        auto unused = colourShader(Driver, "Unused");
        buildSimple(renderers(), "R", {a, b});
        // After this loop one baker exists for each of the three shaders, including the one that
        // no renderer uses.
        for (IShader* s : {a.get(), b.get(), unused.get()}) ASSERT_TRUE(s->getBatchBaker());
        EXPECT_EQ(CCountingBaker::Alive, 3);
        // The release goes through the passes of the registered renderers, so it reaches A and B
        // and never meets Unused.
        renderers().releaseBatchBakers();
        EXPECT_EQ(CCountingBaker::Alive, 1) << "only the shader no renderer uses keeps its baker";
    }
    IShaderManager::setDefaultBatchBakerFactory(previous);
}

TEST(MaterialRendererDriver, BaseMakesAndDeletesTheManagerUnlessOneIsGiven) {
    initCleanupCallbacks();
    qxtest::RecordingLogger log;
    // This test runs without the fixture and drops its drivers itself, because when they die is
    // what it examines.
    auto* owner = new CMaterialTestDriver();
    EXPECT_NE(owner->getMaterialRendererManager(), nullptr);
    EXPECT_NE(owner->getInternalFlags() & EDIF_OWNS_RENDERER_MANAGER, 0u);
    EXPECT_EQ(owner->getTechniqueMap().MaterialRendererManager, owner->getMaterialRendererManager());
    EXPECT_EQ(owner->getMaterialRendererManager()->getDriver(), owner);

    // A driver given the manager shares it without owning it.
    CMaterialRendererManager* shared = owner->getMaterialRendererManager();
    auto* sharing = new CNullDriver(owner, core::dimension2di(4, 4));
    EXPECT_EQ(sharing->getMaterialRendererManager(), shared);
    EXPECT_EQ(sharing->getInternalFlags() & EDIF_OWNS_RENDERER_MANAGER, 0u);
    // The sharing driver must leave the manager alone when it dies. The call below goes through
    // the shared manager again to show that it still works for its owner.
    sharing->drop();
    EXPECT_EQ(shared->getMaterialRendererCount(), 0) << "still alive";

    // A build left open is freed with the manager.
    ASSERT_TRUE(shared->beginMaterialRenderer("Open", true));
    ASSERT_TRUE(shared->beginTechnique(nullptr, false));
    // The build is left open at three levels: a renderer, a technique and a parameter, none of
    // them ended.
    ASSERT_NE(shared->addMaterialParameter("p", ESPT_CONSTANT, ESPVT_FLOAT, 1, true), nullptr);
    owner->drop();
    // A manager can be made without a driver. It starts with no build in progress, so the state of
    // the open build did not survive the manager that held it.
    CMaterialRendererManager fresh(nullptr);
    EXPECT_FALSE(fresh.isBuilding());
}

}  // namespace material_renderer_test
