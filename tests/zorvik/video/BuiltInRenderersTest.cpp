// Built-in renderers: built from "./DefaultEffects.bdae" on the first missing request, kept by
// index, rebuilt after removal; each has the render state and parameters its name says.
#include "zorvik/collada/SceneTestSupport.h"
#include "zorvik/io/IoTestSupport.h"

#include "IFileSystem.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/EBuiltInRenderers.h"
#include "video/EShaderParameterTypes.h"

// Everything below stays inside this file when unity builds join test files.
namespace built_in_renderers_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Points the manager at a file system whose working directory is the fixture's temporary
// directory, so the relative effect path resolves there. Each test decides whether the effect file
// exists by calling writeDefaultEffects or leaving it out.
class BuiltInRendererSlots : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        FileSystem = qxtest::io::makeFileSystem();
        ASSERT_TRUE(FileSystem->changeWorkingDirectoryTo(Temp.path().c_str()));
        Manager->setFileSystem(FileSystem.get());
    }
    void TearDown() override {
        // The manager was handed a plain pointer, so it is detached before the file system is
        // released and before the base fixture takes down the scene.
        Manager->setFileSystem(nullptr);
        FileSystem.reset();
        SceneFixture::TearDown();
    }
    void writeDefaultEffects() { writeFile("DefaultEffects.bdae", scenetest::compileContentEffects("DefaultEffects")); }
    CMaterialRendererManager& renderers() { return *Driver->getMaterialRendererManager(); }

    qxtest::io::ProcessStateGuard Guard;
    qxtest::io::Ref<io::IFileSystem> FileSystem;
};

// getBuiltInSlot just looks, while getBuiltInMaterialRendererID builds what is missing; 0xFFFF
// means no id from either. The first loop therefore has to leave all slots empty. There are
// seventeen indices, 0 to 16, and index 5 is the unused one, which gives sixteen renderers.
TEST_F(BuiltInRendererSlots, FirstRequestBuildsEveryMissingSlotAndTheUnusedSlotStaysEmpty) {
    writeDefaultEffects();
    for (u32 i = 0; i < EBR_COUNT; ++i) EXPECT_EQ(renderers().getBuiltInSlot(i), 0xFFFF);

    const u16 id = renderers().getBuiltInMaterialRendererID(3);
    ASSERT_NE(id, 0xFFFF);
    EXPECT_EQ(renderers().getMaterialRendererCount(), 16u) << "one request built all sixteen";
    for (u32 i = 0; i < EBR_COUNT; ++i) {
        SCOPED_TRACE(i);
        const u16 slot = renderers().getBuiltInSlot(i);
        if (i == EBR_UNUSED_SLOT) {
            EXPECT_EQ(slot, 0xFFFF);
            continue;
        }
        ASSERT_NE(slot, 0xFFFF);
        // Ids and built-in indices are separate numbers, so the mapping is checked in both
        // directions.
        EXPECT_EQ(renderers().getBuiltInIndex(slot), i);
        EXPECT_STREQ(renderers().getMaterialRenderer(slot)->getName(), getBuiltInRendererNames()[i]);
        EXPECT_EQ(renderers().getBuiltInMaterialRendererID(i), slot) << "known ids are answered as they are";
    }
    EXPECT_EQ(renderers().getBuiltInMaterialRendererID(EBR_UNUSED_SLOT), 0xFFFF);
    // Indices from EBR_COUNT upwards are refused, up to the largest u32, so a caller can pass an
    // unchecked index and test for 0xFFFF.
    EXPECT_EQ(renderers().getBuiltInMaterialRendererID(EBR_COUNT), 0xFFFF);
    EXPECT_EQ(renderers().getBuiltInMaterialRendererID(0xFFFFFFFF), 0xFFFF);
    EXPECT_EQ(renderers().getMaterialRendererCount(), 16u) << "the unused slot's request built nothing more";
    EXPECT_FALSE(renderers().createBuiltInMaterial(EBR_UNUSED_SLOT));
}

// Removal has to clear the slot as well, or the next request would answer with an id whose
// renderer is gone. The test asks nothing about the value of the new id.
TEST_F(BuiltInRendererSlots, RemovedBuiltInIsBuiltAgainOnTheNextRequest) {
    writeDefaultEffects();
    const u16 first = renderers().getBuiltInMaterialRendererID(11);
    ASSERT_NE(first, 0xFFFF);
    // Slot 6 was filled by the request for index 11; its id is kept to show that the rebuild does
    // not replace renderers that still exist.
    const u16 other = renderers().getBuiltInSlot(6);
    ASSERT_TRUE(renderers().removeMaterialRenderer(first, false));
    EXPECT_EQ(renderers().getBuiltInSlot(11), 0xFFFF);

    const u16 again = renderers().getBuiltInMaterialRendererID(11);
    ASSERT_NE(again, 0xFFFF);
    EXPECT_EQ(renderers().getBuiltInIndex(again), 11u);
    EXPECT_STREQ(renderers().getMaterialRenderer(again)->getName(), "Unlit Textured No Depth");
    EXPECT_EQ(renderers().getBuiltInSlot(6), other) << "slots that held an id are left alone";
}

// No effect file is written at first. A request then logs the failure and returns 0xFFFF, and
// createBuiltInMaterial returns a null pointer.
TEST_F(BuiltInRendererSlots, MissingEffectFileLeavesEverySlotEmpty) {
    EXPECT_EQ(renderers().getBuiltInMaterialRendererID(0), 0xFFFF);
    EXPECT_FALSE(renderers().createBuiltInMaterial(7));
    EXPECT_EQ(renderers().getMaterialRendererCount(), 0u);
    EXPECT_TRUE(Log.contains("File not found"));
    Log.clear();

    // Once the file is there the next request builds them.
    writeDefaultEffects();
    // A failed attempt must not be remembered, otherwise the manager would stay without built-ins
    // after the file has appeared.
    EXPECT_NE(renderers().getBuiltInMaterialRendererID(0), 0xFFFF);
}

// The file holds a single effect, the one for index 0. Slots are filled by effect name, so index 1
// finds nothing and stays at 0xFFFF while index 0 works.
TEST_F(BuiltInRendererSlots, EffectMissingFromTheFileLeavesOnlyItsSlotEmpty) {
    writeFile("DefaultEffects.bdae", scenetest::compileEffects(R"({"effects": [
        {"name": "Unlit Non Textured", "params": [], "techniques": [{"name": "Default", "passes": [{
            "renderState": {},
            "glsl": {"vertex": {"name": "c.vsh", "source": "attribute highp vec4 Vertex;\nvoid main() { gl_Position = Vertex; }\n"},
                     "fragment": {"name": "c.fsh", "source": "void main() { gl_FragColor = vec4(1.0); }\n"}}}]}]}]})"));
    EXPECT_NE(renderers().getBuiltInMaterialRendererID(0), 0xFFFF);
    EXPECT_EQ(renderers().getBuiltInMaterialRendererID(1), 0xFFFF);
    EXPECT_EQ(renderers().getMaterialRendererCount(), 1u) << "no pink stand-in for a missing effect";
}

// Both materials share the renderer of slot 7 but are separate objects, so changing a parameter of
// one cannot affect the other or the shared instance.
TEST_F(BuiltInRendererSlots, CreateBuiltInMaterialGivesANewInstanceOfTheRenderer) {
    writeDefaultEffects();
    boost::intrusive_ptr<CMaterial> a = renderers().createBuiltInMaterial(7);
    boost::intrusive_ptr<CMaterial> b = renderers().createBuiltInMaterial(7);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    const u16 id = renderers().getBuiltInMaterialRendererID(7);
    EXPECT_EQ(a->getRenderer(), renderers().getMaterialRenderer(id).get());
    EXPECT_NE(a, renderers().getMaterialInstance(id, false)) << "not the shared instance";
}

// The render state of every built-in follows its name; the textured ones offer a texture
// parameter and the colour ones "Diffuse Color".
TEST_F(BuiltInRendererSlots, EveryBuiltInHasTheStateAndParametersItsNameSays) {
    // Index 5 is absent from the table because its slot stays empty, and index 16 is checked after
    // the loop because it has four techniques instead of one.
    writeDefaultEffects();
    struct Case {
        u32 index;
        bool blend;
        // Compared for blended rows alone; the rows without blending hold EBLF_ZERO as filler.
        E_BLEND_FACTOR dst;
        bool depth; // test and write (blended ones write no depth)
        bool cull;
        u32 textures;
        bool diffuse;
    };
    // With EBLF_SRC_ALPHA as source factor this is ordinary transparency. Row 8 uses EBLF_ONE
    // instead, which adds the source to the frame.
    const E_BLEND_FACTOR Over = EBLF_ONE_MINUS_SRC_ALPHA;
    const Case cases[] = {
        {0, false, EBLF_ZERO, true, true, 0, false},
        {1, true, Over, true, true, 0, false},
        {2, true, Over, true, true, 0, true},
        {3, false, EBLF_ZERO, false, true, 0, false},
        {4, true, Over, false, true, 0, false},
        {6, true, Over, true, true, 1, false},
        {7, true, Over, false, true, 1, false},
        {8, true, EBLF_ONE, false, false, 1, false},
        {9, true, Over, true, false, 1, false},
        {10, true, Over, false, false, 1, false},
        {11, false, EBLF_ZERO, false, true, 1, true},
        {12, false, EBLF_ZERO, false, true, 1, false},
        {13, true, Over, true, true, 1, true},
        {14, true, Over, true, true, 2, false},
        {15, false, EBLF_ZERO, true, true, 2, false},
    };
    // The first pass through the loop builds the renderers; later rows find their slots filled.
    for (const Case& c : cases) {
        SCOPED_TRACE(getBuiltInRendererNames()[c.index]);
        boost::intrusive_ptr<CMaterialRenderer> r =
            renderers().getMaterialRenderer(renderers().getBuiltInMaterialRendererID(c.index));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->getTechniqueCount(), 1u);
        const SRenderState& s = r->getPass(0, 0)->RenderState;
        EXPECT_EQ(s.getBlendEnable(), c.blend);
        if (c.blend) {
            EXPECT_EQ(s.getBlendSrc(), EBLF_SRC_ALPHA);
            EXPECT_EQ(s.getBlendDst(), c.dst);
        }
        EXPECT_EQ(s.getDepthTestEnable(), c.depth);
        // Row 2 is blended and depth tested, so it expects no depth writes; row 0 is opaque and
        // expects both.
        EXPECT_EQ(s.getDepthWriteEnable(), c.depth && !c.blend);
        EXPECT_EQ(s.getCullEnable(), c.cull);
        u32 textures = 0;
        // The second argument is the id to start searching from, so continuing at p + 1 finds the
        // next texture parameter. The walk ends at 0xFFFF; row 14 yields two hits.
        for (u16 p = r->getParameterIDBySemantic(ESPT_TEXTURE); p != 0xFFFF;
             p = r->getParameterIDBySemantic(ESPT_TEXTURE, static_cast<u16>(p + 1)))
            ++textures;
        EXPECT_EQ(textures, c.textures);
        EXPECT_EQ(r->getParameterIDBySemantic(ESPT_DIFFUSE_COLOR) != 0xFFFF, c.diffuse);
    }

    // Force Commit Texture: a technique per texture type whose parameter t is a texture, drawn
    // without touching the frame.
    boost::intrusive_ptr<CMaterialRenderer> commit =
        renderers().getMaterialRenderer(renderers().getBuiltInMaterialRendererID(16));
    ASSERT_TRUE(commit);
    ASSERT_EQ(commit->getTechniqueCount(), 4u);
    const char* techniques[] = {"Texture2D", "Texture3D", "TextureCube", "TextureRect"};
    for (u8 t = 0; t < 4; ++t) {
        SCOPED_TRACE(techniques[t]);
        // Technique ids follow the order of the names, and parameter t belongs to technique t, so
        // one counter serves both lookups.
        EXPECT_EQ(commit->getTechniqueID(techniques[t]), t);
        const SRenderState& s = commit->getPass(t, 0)->RenderState;
        EXPECT_TRUE(s.getBlendEnable());
        // A source factor of zero and a destination factor of one give 0 * source + 1 * frame,
        // which is the frame itself. Depth is neither tested nor written.
        EXPECT_EQ(s.getBlendSrc(), EBLF_ZERO);
        EXPECT_EQ(s.getBlendDst(), EBLF_ONE);
        EXPECT_FALSE(s.getDepthTestEnable());
        EXPECT_FALSE(s.getDepthWriteEnable());
        EXPECT_FALSE(s.getCullEnable());
        ASSERT_NE(commit->getParameterDesc(t), nullptr);
        EXPECT_EQ(commit->getParameterDesc(t)->Semantic, ESPT_TEXTURE);
    }
}

} // namespace

}  // namespace built_in_renderers_test
