// The driver's batch path: which draws are batched, when the batch is flushed and rotated, what
// the flushed draw holds, and how setMaterial keeps or replaces the baker, the batch material and
// the snapshot.
#include "zorvik/video/BatchingTestSupport.h"

#include "scene/BatchBakers.h"
#include "scene/CAppendMeshBuffer.h"
#include "video/IMaterialCallback.h"

#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace batching_test {

using namespace batchtest;

namespace {

// A shader baker that counts the compatibility questions.
class CCountingShaderBaker : public CShaderBatchBaker {
public:
    // Passes the shader straight to the base, so this baker bakes exactly as CShaderBatchBaker
    // does.
    explicit CCountingShaderBaker(IShader* shader) : CShaderBatchBaker(shader) {}
    // Adds one to the counter and returns the base's answer unchanged, so counting never alters
    // which materials share a batch.
    bool isCompatible(const CMaterial* material, u8 technique) const override {
        ++Questions;
        return CShaderBatchBaker::isCompatible(material, technique);
    }
    // Static because the tests never hold the baker itself: it is made through the factory, and
    // the count has to be readable without it. Batching::SetUp sets it back to 0, so no count
    // carries over from one test to the next.
    static int Questions;
};
int CCountingShaderBaker::Questions = 0;

// Has the signature of the default factory. The false makes the intrusive_ptr take over the new
// object's reference instead of adding a second one, which nobody would release.
boost::intrusive_ptr<IBatchBaker> makeCountingBaker(IShader* shader) {
    return boost::intrusive_ptr<IBatchBaker>(new CCountingShaderBaker(shader), false);
}

// Runs the batch fixture with counting bakers, so that a test can tell whether setMaterial
// compared materials or took a shortcut.
class Batching : public BatchFixture {
protected:
    // The factory is replaced before the base SetUp runs, because that is where the fixture's
    // shader is registered and gets its baker. With the order reversed, the shader could already
    // have an ordinary baker and Questions would stay at 0.
    void SetUp() override {
        m_previousFactory = IShaderManager::getDefaultBatchBakerFactory();
        IShaderManager::setDefaultBatchBakerFactory(&makeCountingBaker);
        CCountingShaderBaker::Questions = 0;
        BatchFixture::SetUp();
    }
    // The base drops the driver first, and then the previous factory returns. The factory is
    // static state of IShaderManager, so leaving it in place would affect other tests in the same
    // process.
    void TearDown() override {
        BatchFixture::TearDown();
        IShaderManager::setDefaultBatchBakerFactory(m_previousFactory);
    }

    void useMaterial(const boost::intrusive_ptr<CMaterial>& m, u8 technique = 0) {
        Driver->setMaterial(m, technique, nullptr);
    }
    // Asks the driver anew on each call. A flush can rotate the buffers, so a pointer kept from
    // before a flush may no longer be the current one.
    scene::CAppendMeshBuffer* current() const { return Driver->getCurrentAppendBuffer(); }

private:
    IShaderManager::DefaultBatchBakerFactory m_previousFactory = nullptr;
};

// Walks the limit from both sides: 175 vertices are still batched and 176 are not. The line, point
// and quad cases have just 12 vertices, so their type alone keeps them out of the batch.
TEST_F(Batching, VertexLimitAndPrimitiveTypeDecideWhatIsBatched) {
    struct Case {
        u32 Vertices;
        u16 Type;
        bool Batched;
    } cases[] = {
        {175, EPT_TRIANGLES, true},       {176, EPT_TRIANGLES, false},      {175, EPT_TRIANGLE_STRIP, true},
        {176, EPT_TRIANGLE_STRIP, false}, {175, EPT_TRIANGLE_FAN, true},    {12, EPT_LINES, false},
        {12, EPT_POINTS, false},          {12, EPT_LINE_STRIP, false},      {12, EPT_QUADS, false},
        {12, EPT_QUAD_STRIP, false},
    };
    batchingOn();
    useMaterial(Material);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Vertices << " vertices of type " << c.Type);
        SGeometry g = makeStrip(Driver, c.Vertices, c.Type);
        // Each case starts without records. The previous batched case ended with a flush, so no
        // pending vertices can add a second draw to a direct case.
        Driver->Draws.clear();
        Driver->drawMeshBuffer(g.Streams, g.Primitives);
        if (c.Batched) {
            EXPECT_TRUE(Driver->Draws.empty());
            // Taken before the flush, since flushing moves on to another buffer; calling current()
            // afterwards would compare the draw with the wrong streams.
            scene::CAppendMeshBuffer* filled = current();
            EXPECT_EQ(filled->getVertexCount(), c.Vertices);
            Driver->flushBatch();
            ASSERT_EQ(Driver->Draws.size(), 1u);
            EXPECT_EQ(Driver->Draws[0].Streams, filled->getStreams().get());
            // Strips and fans are baked into separate triangles with three indices each. A strip
            // of 175 vertices has 173 triangles, so 519 elements are expected.
            EXPECT_EQ(Driver->Draws[0].ElementCount, 3 * getPrimitiveCount(c.Type, c.Vertices));
        } else {
            ASSERT_EQ(Driver->Draws.size(), 1u);
            EXPECT_EQ(Driver->Draws[0].Streams, g.Streams.get()) << "drawn directly";
            // A direct draw also uses the snapshot taken by setMaterial, not the caller's
            // material.
            EXPECT_EQ(Driver->Draws[0].Material, Driver->getLastBatchedMaterialSnapshot());
        }
    }
}

TEST_F(Batching, FullAppendBufferIsFlushedAndTheNextOneTakesTheDraw) {
    batchingOn();
    useMaterial(Material);
    // 174 stays under the limit of 175 and is a multiple of 3, so the draws are batched and leave
    // no vertices over.
    SGeometry g = makeStrip(Driver, 174, EPT_TRIANGLES);
    // The capacity is in bytes, so dividing by the vertex size gives whole vertices.
    const u32 capacity = current()->getVertexCapacity() / current()->getVertexSize();
    ASSERT_EQ(current()->getVertexSize(), 16u) << "position and colour";
    // Integer division rounds down: after this many draws, fewer than 174 free vertices remain and
    // one more draw cannot fit.
    const u32 fitting = capacity / 174;
    for (u32 i = 0; i < fitting; ++i) Driver->drawMeshBuffer(g.Streams, g.Primitives);
    EXPECT_TRUE(Driver->Draws.empty());
    EXPECT_EQ(Driver->getCurrentAppendBufferIndex(), 0u);

    // The extra draw triggers the flush itself: the filled buffer is drawn, buffer 1 becomes
    // current, and the geometry lands there instead of being lost or drawn directly.
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    ASSERT_EQ(Driver->Draws.size(), 1u) << "the full buffer was drawn";
    EXPECT_EQ(Driver->Draws[0].EndVertex, fitting * 174);
    EXPECT_EQ(Driver->getCurrentAppendBufferIndex(), 1u);
    EXPECT_EQ(current()->getVertexCount(), 174u);
    // The drawn buffer is emptied, so it can be filled again when the rotation returns to it.
    EXPECT_EQ(Driver->getAppendBuffer(0)->getVertexBytesUsed(), 0u);
}

TEST_F(Batching, BatchNeverOutgrowsSixteenBitIndices) {
    // One large append buffer and no per-draw limit: only the 16-bit index range bounds a batch.
    Driver->releaseAppendBuffers();
    Driver->addAppendBuffer(boost::intrusive_ptr<scene::CAppendMeshBuffer>(
        new scene::CAppendMeshBuffer(4 << 20, 1 << 20, Driver, EBU_CLIENT_ONLY, 0xFFFFFFFF), false));
    // Without this, the 40002 vertices would exceed the default limit and be drawn directly, never
    // reaching the index range check.
    Driver->setBatchVertexLimit(0xFFFFFFFF);
    batchingOn();
    useMaterial(Material);

    // 40002 is a multiple of 3 and fits 16-bit indices once, but not twice.
    SGeometry big = makeStrip(Driver, 40002, EPT_TRIANGLES);
    Driver->drawMeshBuffer(big.Streams, big.Primitives);
    EXPECT_TRUE(Driver->Draws.empty());
    Driver->drawMeshBuffer(big.Streams, big.Primitives);
    ASSERT_EQ(Driver->Draws.size(), 1u) << "80004 vertices would not fit 16-bit indices: flushed first";
    EXPECT_EQ(Driver->Draws[0].EndVertex, 40002u);
    // With a single buffer the rotation comes back to the same one, so a count of 40002 rather
    // than 80004 shows it was emptied before the second draw went in.
    EXPECT_EQ(current()->getVertexCount(), 40002u);

    // More than the 65536 vertices that 16-bit indices can name, so this draw cannot be batched
    // even into an empty buffer.
    SGeometry huge = makeStrip(Driver, 65538, EPT_TRIANGLES);
    Driver->drawMeshBuffer(huge.Streams, huge.Primitives);
    // One record comes from the earlier flush, one from flushing the pending 40002 vertices, and
    // one from the direct draw. The pending batch goes first to keep the drawing order.
    ASSERT_EQ(Driver->Draws.size(), 3u) << "the pending batch, then the draw itself, directly";
    EXPECT_EQ(Driver->Draws[2].Streams, huge.Streams.get());
}

TEST_F(Batching, FlushedBatchHoldsWorldSpaceVerticesAndOffsetIndices) {
    batchingOn();
    useMaterial(Material);
    core::matrix4 world;
    // Moving by 10 along x makes baked positions easy to tell from the originals: (1, 0, 0) must
    // come out as (11, 0, 0).
    world.setTranslation(core::vector3df(10.f, 0.f, 0.f));
    Driver->setTransform(ETS_WORLD, world);

    SGeometry a = makeGeometry(Driver, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0xFF0000FF, {0, 1, 2}, EPT_TRIANGLES);
    // A strip as the second draw checks two things at once: the conversion to separate triangles
    // and the shift of its indices past the first draw's vertices.
    SGeometry b = makeGeometry(Driver, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}, 0xFF00FF00, {0, 1, 2, 3},
                               EPT_TRIANGLE_STRIP);
    Driver->drawMeshBuffer(a.Streams, a.Primitives);
    Driver->drawMeshBuffer(b.Streams, b.Primitives);
    ASSERT_TRUE(Driver->Draws.empty());
    Driver->flushBatch();

    ASSERT_EQ(Driver->Draws.size(), 1u);
    const SDrawRecord& d = Driver->Draws[0];
    EXPECT_EQ(d.PrimitiveType, EPT_TRIANGLES);
    // The world matrix is already baked into the positions, so drawing with it again would move
    // the vertices twice.
    EXPECT_TRUE(d.WorldIsIdentity) << "drawn without the world matrix";
    EXPECT_EQ(d.Material, Driver->getBatchMaterial().get());
    // The first triangle keeps 0, 1, 2. The strip's vertices start at 3, and its triangles 0, 1, 2
    // and 2, 1, 3 become 3, 4, 5 and 5, 4, 6. The second one is swapped because odd triangles of a
    // strip wind the other way.
    EXPECT_EQ(d.Vertices, (std::vector<u32>{0, 1, 2, 3, 4, 5, 5, 4, 6}));
    const std::vector<Vec3> expected = {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {10, 0, 5}, {11, 0, 5},
                                        {10, 1, 5}, {10, 1, 5}, {11, 0, 5}, {11, 1, 5}};
    EXPECT_EQ(d.Positions, expected);
    EXPECT_EQ(d.Colors[0], 0xFF0000FFu);
    // Element 8 names vertex 6, the last one of the strip, so it carries the second draw's colour.
    EXPECT_EQ(d.Colors[8], 0xFF00FF00u);
    // The flush sets identity just for its own draw; later draws still need the caller's matrix.
    EXPECT_FALSE(Driver->getTransform(ETS_WORLD).getDefinitelyIdentityMatrix()) << "world restored";
}

TEST_F(Batching, FlushingAnEmptyBatchDrawsNothingAndKeepsTheBuffer) {
    batchingOn();
    useMaterial(Material);
    Driver->flushBatch();
    EXPECT_TRUE(Driver->Draws.empty());
    // An empty flush does not rotate. Other tests rely on this when they read a changed index as
    // proof that something was drawn.
    EXPECT_EQ(Driver->getCurrentAppendBufferIndex(), 0u);
}

TEST_F(Batching, LineDrawFlushesTheBatchAndIsDrawnWithTheSnapshot) {
    batchingOn();
    useMaterial(Material);
    SGeometry g = makeStrip(Driver, 6, EPT_TRIANGLES);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    // The line cannot join the batch, so the pending triangles have to be drawn before it to keep
    // the order of the calls.
    Driver->draw3DLine(core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), SColor(255, 0, 0, 255));

    ASSERT_EQ(Driver->Draws.size(), 2u);
    EXPECT_EQ(Driver->Draws[0].PrimitiveType, EPT_TRIANGLES) << "the batch first";
    EXPECT_EQ(Driver->Draws[0].Material, Driver->getBatchMaterial().get());
    EXPECT_EQ(Driver->Draws[1].PrimitiveType, EPT_LINES);
    EXPECT_EQ(Driver->Draws[1].Material, Driver->getLastBatchedMaterialSnapshot());
    EXPECT_NE(Driver->getLastBatchedMaterialSnapshot(), Material.get()) << "a copy";
}

TEST_F(Batching, BatchAcrossDirectDrawsKeepsTheBatchOpen) {
    batchingOn();
    // With this option the order of the calls is given up: the line is drawn at once, while the
    // triangles submitted earlier wait for the flush.
    Driver->setOption(EDO_BATCH_ACROSS_DIRECT_DRAWS, true);
    useMaterial(Material);
    SGeometry g = makeStrip(Driver, 6, EPT_TRIANGLES);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    Driver->draw3DLine(core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), SColor(255, 0, 0, 255));
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].PrimitiveType, EPT_LINES);
    EXPECT_EQ(current()->getVertexCount(), 6u) << "still pending";
    // The line was drawn with another material, so the batch material must be put back for the
    // draws that follow.
    EXPECT_EQ(Driver->getCurrentMaterial(), Driver->getBatchMaterial().get()) << "batch material current again";
    Driver->flushBatch();
    EXPECT_EQ(Driver->Draws.size(), 2u);
}

TEST_F(Batching, SameUnchangedMaterialIsNotAskedAgain) {
    batchingOn();
    useMaterial(Material);
    // With no earlier batch material there is nothing to compare with, so the counter stays at 0.
    EXPECT_EQ(CCountingShaderBaker::Questions, 0) << "the first material selects the baker";
    CMaterial* snapshot = Driver->getLastBatchedMaterialSnapshot();
    ASSERT_NE(snapshot, nullptr);
    useMaterial(Material);
    // The same material, unchanged, is recognised before the baker is asked.
    EXPECT_EQ(CCountingShaderBaker::Questions, 0);
    EXPECT_EQ(Driver->getLastBatchedMaterialSnapshot(), snapshot) << "snapshot kept";

    // A change is asked about once, and gives a new snapshot.
    EXPECT_TRUE(Material->setParameter(Renderer->getParameterID("Tint"), 0, core::vector4df(1, 0, 0, 1)));
    useMaterial(Material);
    EXPECT_EQ(CCountingShaderBaker::Questions, 1);
    // The new snapshot already holds the changed value, so repeating the call asks nothing
    // further.
    useMaterial(Material);
    EXPECT_EQ(CCountingShaderBaker::Questions, 1);
}

TEST_F(Batching, AnotherTechniqueOfTheSameMaterialTakesANewSnapshot) {
    // Both techniques have the same default state and shader, so the technique index is the one
    // thing that differs.
    auto twoTechniques = makeRenderer(Driver, "Two", Shader, {SRenderState(), SRenderState()});
    auto m = CMaterial::allocate(twoTechniques, "m");
    batchingOn();
    useMaterial(m, 0);
    EXPECT_EQ(Driver->getLastBatchedTechnique(), 0);
    // Read after the first setMaterial, so the check below measures just the switch of technique.
    const int asked = CCountingShaderBaker::Questions;
    useMaterial(m, 1);
    EXPECT_EQ(Driver->getLastBatchedTechnique(), 1);
    EXPECT_EQ(Driver->getLastBatchedMaterial(), m.get());
    EXPECT_EQ(CCountingShaderBaker::Questions, asked + 1);
}

TEST_F(Batching, CompatibleMaterialsShareOneDrawAndOthersFlush) {
    batchingOn();
    // Twin is a separate object with the same values as Material: sharing a batch depends on the
    // state, not on the pointer.
    auto twin = CMaterial::allocate(Renderer, "twin");
    auto red = CMaterial::allocate(Renderer, "red");
    EXPECT_TRUE(red->setParameter(Renderer->getParameterID("Tint"), 0, core::vector4df(1, 0, 0, 1)));
    SGeometry g = makeStrip(Driver, 3, EPT_TRIANGLES);

    useMaterial(Material);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    useMaterial(twin);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    EXPECT_TRUE(Driver->Draws.empty()) << "same state: one batch";
    useMaterial(red);
    // The flush happens inside setMaterial, before red has drawn anything; otherwise the pending
    // triangles would take on red's tint.
    ASSERT_EQ(Driver->Draws.size(), 1u) << "another value flushes";
    // Two draws of three vertices each, merged into one call.
    EXPECT_EQ(Driver->Draws[0].ElementCount, 6u);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    Driver->flushBatch();
    ASSERT_EQ(Driver->Draws.size(), 2u);

    core::vector4df tint;
    // The parameter id is looked up in the batch material's own renderer, not in the test's
    // Renderer.
    EXPECT_TRUE(Driver->getBatchMaterial()->getParameter(Driver->getBatchMaterial()->getRenderer()->getParameterID("Tint"),
                                                         0, tint));
    EXPECT_EQ(tint, core::vector4df(1, 0, 0, 1)) << "the batch material carries the values";
}

TEST_F(Batching, RotationToAnotherLayoutLaysTheBufferOutAgain) {
    // Two shaders of different vertex inputs: the second buffer keeps the old layout until the
    // baker lays it out again.
    auto textured = makeBatchShader(Driver, "Textured", {EVA_POSITION, EVA_TEXCOORD0, EVA_COLOR0}, {});
    auto texturedRenderer = makeRenderer(Driver, "TexturedRenderer", textured);
    auto t = CMaterial::allocate(texturedRenderer, "t");
    batchingOn();
    SGeometry g = makeStrip(Driver, 3, EPT_TRIANGLES);

    useMaterial(Material);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    useMaterial(t); // flushes: buffer 1 becomes current and is laid out for the textured shader
    EXPECT_EQ(Driver->getCurrentAppendBufferIndex(), 1u);
    // 12 bytes of position, 8 of texture coordinates and 4 of colour.
    EXPECT_EQ(current()->getVertexSize(), 24u);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    useMaterial(Material); // flushes again: back to buffer 0, laid out for 16-byte vertices
    // The return to index 0 also proves that the textured draw was batched, since flushing an
    // empty batch would have stayed on buffer 1.
    EXPECT_EQ(Driver->getCurrentAppendBufferIndex(), 0u);
    EXPECT_EQ(current()->getVertexSize(), 16u);
    // The rebind is finished by the time setMaterial returns, so no request for it is left over.
    EXPECT_EQ(Driver->getInternalFlags() & EDIF_REBIND_BATCH_BAKER, 0u);
    ASSERT_EQ(Driver->Draws.size(), 2u);
}

TEST_F(Batching, SwitchingBatchingOffFlushesAndCommitsDirectly) {
    batchingOn();
    useMaterial(Material);
    SGeometry g = makeStrip(Driver, 3, EPT_TRIANGLES);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    // Pending vertices are drawn at the moment of switching, since later draws bypass the append
    // buffer.
    Driver->setOption(EDO_BATCHING, false);
    ASSERT_EQ(Driver->Draws.size(), 1u);

    useMaterial(Material);
    EXPECT_EQ(Driver->getBatchBaker(), nullptr) << "the baker goes with batching off";
    EXPECT_EQ(Driver->getCurrentMaterial(), Material.get());
    // Without batching, the caller's own material is committed, with no batch material or snapshot
    // in between.
    EXPECT_EQ(Driver->getCommittedMaterial(), Material.get());
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    ASSERT_EQ(Driver->Draws.size(), 2u);
    EXPECT_EQ(Driver->Draws[1].Streams, g.Streams.get());
}

// Calls setCurrentMaterial without batching, so the counters of the recording driver show the
// commit step alone.
TEST_F(Batching, CommitStepAppliesOnlyWhatChanged) {
    Driver->setCurrentMaterial(Material.get(), 0, nullptr);
    EXPECT_EQ(Driver->PassApplications, 1);
    EXPECT_EQ(Material->getChangedMask() & 1, 0) << "committed: changed bit cleared";
    // Cleared by hand, so that the next commit finds neither a changed parameter nor a changed
    // render state.
    Renderer->getPass(0, 0)->StateChanged = 0;
    Driver->setCurrentMaterial(Material.get(), 0, nullptr);
    EXPECT_EQ(Driver->PassApplications, 1);
    EXPECT_EQ(Driver->RenderStateApplications, 0);
    // A changed render state alone must apply that state and leave the pass count at 1.
    Renderer->getPass(0, 0)->StateChanged = 1;
    Driver->setCurrentMaterial(Material.get(), 0, nullptr);
    EXPECT_EQ(Driver->RenderStateApplications, 1);
    EXPECT_TRUE(Material->setParameter(Renderer->getParameterID("Tint"), 0, core::vector4df(0, 0, 1, 1)));
    Driver->setCurrentMaterial(Material.get(), 0, nullptr);
    // A changed parameter calls for the whole pass again, which brings the count from 1 to 2.
    EXPECT_EQ(Driver->PassApplications, 2);
}

TEST_F(Batching, MaterialCallbackMayReplaceTheBatchMaterial) {
    struct CReplace : IMaterialCallback {
        // The batch material arrives by reference, so assigning to it changes what the driver goes
        // on to use.
        void onSetMaterial(CMaterial* material, boost::intrusive_ptr<CMaterial>& batchMaterial) override {
            Seen = material;
            batchMaterial = Replacement;
        }
        CMaterial* Seen = nullptr;
        boost::intrusive_ptr<CMaterial> Replacement;
    } callback;
    callback.Replacement = CMaterial::allocate(Renderer, "replacement");
    Driver->setMaterialCallback(&callback);
    batchingOn();
    useMaterial(Material);
    EXPECT_EQ(callback.Seen, Material.get());
    EXPECT_EQ(Driver->getCurrentMaterial(), callback.Replacement.get());
    // The callback lives on this test's stack while the driver lives until TearDown, so it must be
    // unregistered before the function returns.
    Driver->setMaterialCallback(nullptr);
}

TEST_F(Batching, ShaderWithoutVertexInputsDrawsDirectly) {
    auto bare = makeBatchShader(Driver, "Bare", {}, {});
    auto bareRenderer = makeRenderer(Driver, "BareRenderer", bare);
    auto m = CMaterial::allocate(bareRenderer, "m");
    batchingOn();
    useMaterial(m);
    // No attributes give a vertex size of 0, which the draw path has to handle without trying to
    // fit vertices into the buffer.
    EXPECT_EQ(current()->getVertexSize(), 0u);
    SGeometry g = makeStrip(Driver, 3, EPT_TRIANGLES);
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    ASSERT_EQ(Driver->Draws.size(), 1u) << "no vertex layout: nothing to bake into";
    EXPECT_EQ(Driver->Draws[0].Streams, g.Streams.get());
}

TEST_F(Batching, ReleaseResourcesDropsEveryBatchingObject) {
    batchingOn();
    useMaterial(Material);
    ASSERT_EQ(Driver->getAppendBufferCount(), 2u);
    // Called again by the destructor of the recording driver, so releasing twice has to work.
    Driver->releaseResources();
    EXPECT_EQ(Driver->getAppendBufferCount(), 0u);
    EXPECT_EQ(Driver->getCurrentAppendBuffer(), nullptr);
    EXPECT_EQ(Driver->getBatchMaterial(), nullptr);
    EXPECT_EQ(Driver->getLastBatchedMaterialSnapshot(), nullptr);
    EXPECT_EQ(Driver->getImmediateStreams(0), nullptr);
    EXPECT_EQ(Driver->getFirstDynamicLightId(), IVideoDriver::InvalidId);
    SGeometry g = makeStrip(Driver, 3, EPT_TRIANGLES);
    // Drawing after the release must cope with having no current append buffer.
    Driver->drawMeshBuffer(g.Streams, g.Primitives);
    EXPECT_EQ(Driver->Draws.size(), 1u) << "without append buffers draws go direct";
}

TEST_F(Batching, RendererManagerReleasesTheDriversBatchingObjects) {
    batchingOn();
    useMaterial(Material);
    // Makes sure a baker exists first; otherwise the null checks below would pass without proving
    // anything.
    ASSERT_NE(Driver->getBatchBaker(), nullptr);
    // The call goes to the renderer manager, yet it must also clear the driver's own references to
    // the baker and batch material.
    Driver->getMaterialRendererManager()->releaseBatchBakers();
    EXPECT_EQ(Driver->getBatchBaker(), nullptr);
    EXPECT_EQ(Driver->getBatchMaterial(), nullptr);
}

} // namespace

}  // namespace batching_test
