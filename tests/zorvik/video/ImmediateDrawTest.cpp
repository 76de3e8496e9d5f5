// Immediate draws over the client-side buffers (lines, triangles, boxes, 2D lines, the screen
// quad), the texture-commit draw, stream staging and the sphere-map coordinates.
#include "zorvik/video/BatchingTestSupport.h"

#include "video/CNullTexture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace immediate_draw_test {

using namespace batchtest;

namespace {

// Edge as an ordered pair of positions, so that the set of drawn lines compares regardless of
// direction and order.
using Edge = std::pair<Vec3, Vec3>;

// Pairs the positions two by two, as a line list is laid out, and sorts the two ends of each line.
// A multiset keeps duplicates, so an edge drawn twice does not compare equal to one drawn once.
std::multiset<Edge> linesOf(const SDrawRecord& d) {
    std::multiset<Edge> edges;
    for (std::size_t i = 0; i + 1 < d.Positions.size(); i += 2)
        edges.insert(std::minmax(d.Positions[i], d.Positions[i + 1]));
    return edges;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ImmediateDraws : public BatchFixture {};

TEST_F(ImmediateDraws, LineIsTwoColouredVerticesOfStreamSetA) {
    Driver->draw3DLine(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6), SColor(10, 20, 30, 40));
    ASSERT_EQ(Driver->Draws.size(), 1u);
    const SDrawRecord& d = Driver->Draws[0];
    EXPECT_EQ(d.PrimitiveType, EPT_LINES);
    EXPECT_FALSE(d.Indexed);
    // Set 0 is the one the test name calls A. Comparing the pointer shows that the line goes
    // through the driver's shared streams and not through a set made for this call.
    EXPECT_EQ(d.Streams, Driver->getImmediateStreams(0).get());
    EXPECT_EQ(d.Positions, (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(d.Colors[0], SColor(10, 20, 30, 40).toRGBA());
    // The vertices live on the stack of the draw call, so the shared buffer must let go of them
    // before the call returns; a pointer left there would dangle. The record can still be read
    // because it holds its own copy of the positions.
    EXPECT_EQ(Driver->getImmediateBuffer(0)->getData(), nullptr) << "the stack array is not kept";
}

TEST_F(ImmediateDraws, BoxIsTwelveLinesBetweenItsCorners) {
    const core::aabbox3df box(core::vector3df(-1, 0, 2), core::vector3df(3, 1, 4));
    Driver->draw3DBox(box, SColor(255, 255, 255, 255));
    ASSERT_EQ(Driver->Draws.size(), 1u);
    const SDrawRecord& d = Driver->Draws[0];
    EXPECT_EQ(d.PrimitiveType, EPT_LINES);
    EXPECT_TRUE(d.Indexed);
    // Twelve edges of two indices each give 24 elements over eight shared corners, and the end
    // vertex is one past the last corner, 8.
    EXPECT_EQ(d.ElementCount, 24u);
    EXPECT_EQ(d.EndVertex, 8u);

    // The twelve edges of the box: corner pairs that differ on exactly one axis.
    std::multiset<Edge> expected;
    // The bits of k choose the corner: bit 2 the x side, bit 1 the z side, bit 0 the y side. For k
    // = 5 (binary 101) that is x = 3, z = 2, y = 1.
    std::vector<Vec3> corners;
    for (int k = 0; k < 8; ++k)
        corners.push_back({k & 4 ? 3.f : -1.f, k & 1 ? 1.f : 0.f, k & 2 ? 4.f : 2.f});
    // Two corners share an edge when their numbers differ in one bit: 5 and 7 differ in bit 1 and
    // form an edge along z, while 5 and 6 differ in two bits and form a diagonal. Starting b after
    // a visits each pair once, which leaves 8 * 3 / 2 = 12 edges.
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            if (__builtin_popcount(a ^ b) == 1) expected.insert(std::minmax(corners[a], corners[b]));
    ASSERT_EQ(expected.size(), 12u);
    // The recorded positions are already resolved through the indices, so an indexed draw can be
    // paired up in the same way as a plain one.
    EXPECT_EQ(linesOf(d), expected);
}

TEST_F(ImmediateDraws, TriangleIsItsThreeEdges) {
    Driver->draw3DTriangle(core::triangle3df(core::vector3df(0, 0, 0), core::vector3df(1, 0, 0), core::vector3df(0, 1, 0)),
                           SColor(1, 2, 3, 4));
    ASSERT_EQ(Driver->Draws.size(), 1u);
    // std::minmax returns references to its arguments. The temporaries live until the end of this
    // declaration, by which time each pair has been copied into an Edge; keeping a result in an
    // auto variable first would leave dangling references.
    std::multiset<Edge> expected = {std::minmax(Vec3{0, 0, 0}, Vec3{1, 0, 0}),
                                    std::minmax(Vec3{1, 0, 0}, Vec3{0, 1, 0}),
                                    std::minmax(Vec3{0, 1, 0}, Vec3{0, 0, 0})};
    EXPECT_EQ(linesOf(Driver->Draws[0]), expected);
    for (u32 c : Driver->Draws[0].Colors) EXPECT_EQ(c, SColor(1, 2, 3, 4).toRGBA());
}

TEST_F(ImmediateDraws, TwoDimensionalLinesLieAtZeroDepth) {
    // Integer points, one of them negative, show the conversion to float positions without an
    // offset or a clamp.
    const core::position2di points[3] = {{1, 2}, {3, 4}, {-5, 6}};
    const u16 indices[4] = {0, 1, 1, 2};
    const SColor colors[3] = {SColor(255, 0, 0, 255), SColor(0, 255, 0, 255), SColor(0, 0, 255, 255)};
    Driver->draw2DLines(points, indices, colors, 3, 2);
    ASSERT_EQ(Driver->Draws.size(), 1u);
    // The indices 0, 1, 1, 2 are resolved in the record, so point 1 appears twice. Colours follow
    // the same indices: entry 3 comes from index 2 and so has the third colour.
    EXPECT_EQ(Driver->Draws[0].Positions, (std::vector<Vec3>{{1, 2, 0}, {3, 4, 0}, {3, 4, 0}, {-5, 6, 0}}));
    EXPECT_EQ(Driver->Draws[0].Colors[3], colors[2].toRGBA());

    // The base's single 2D line; the null driver's own does nothing.
    Driver->IVideoDriver::draw2DLine(core::position2di(7, 8), core::position2di(9, 10), SColor(1, 1, 1, 1));
    ASSERT_EQ(Driver->Draws.size(), 2u);
    EXPECT_EQ(Driver->Draws[1].Positions, (std::vector<Vec3>{{7, 8, 0}, {9, 10, 0}}));
    // Without the class qualifier the call is dispatched to the override, so the count stays at
    // two.
    Driver->draw2DLine(core::position2di(7, 8), core::position2di(9, 10), SColor(1, 1, 1, 1));
    EXPECT_EQ(Driver->Draws.size(), 2u);
}

TEST_F(ImmediateDraws, ScreenQuadIsDrawnWithIdentityMatricesWhichAreRestored) {
    core::matrix4 view;
    // A view that is not the identity is needed here, since with an identity view the final
    // comparison could not tell a restored matrix from a forgotten one.
    view.setTranslation(core::vector3df(0, 0, -5));
    Driver->setTransform(ETS_VIEW, view);
    // Starts as false, so the test also fails when the callback is never reached.
    bool identities = false;
    // The matrices have to be looked at from inside the draw, because they are put back before
    // drawScreenQuad returns.
    Driver->OnDraw = [&](const SDrawRecord&) {
        identities = Driver->getTransform(ETS_WORLD).getDefinitelyIdentityMatrix() &&
                     Driver->getTransform(ETS_VIEW).getDefinitelyIdentityMatrix() &&
                     Driver->getTransform(ETS_PROJECTION).getDefinitelyIdentityMatrix();
    };
    // The first component lands in the lowest byte of the packed colour, so these four pack to 1,
    // 2, 3 and 4 and show which corner got which colour.
    const SColor colors[4] = {SColor(1, 0, 0, 0), SColor(2, 0, 0, 0), SColor(3, 0, 0, 0), SColor(4, 0, 0, 0)};
    Driver->drawScreenQuad(colors);
    ASSERT_EQ(Driver->Draws.size(), 1u);
    const SDrawRecord& d = Driver->Draws[0];
    EXPECT_TRUE(identities);
    EXPECT_EQ(d.PrimitiveType, EPT_TRIANGLE_STRIP);
    // The strip runs lower left, upper left, lower right, upper right. Its triangles 0-1-2 and
    // 1-2-3 cover the square from -1 to 1, which with identity matrices is the whole viewport.
    EXPECT_EQ(d.Positions, (std::vector<Vec3>{{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}}));
    EXPECT_EQ(d.Colors, (std::vector<u32>{1, 2, 3, 4}));
    EXPECT_EQ(Driver->getTransform(ETS_VIEW), view);
}

TEST_F(ImmediateDraws, NothingIsDrawnBeforeTheBuffersExist) {
    // This driver never gets initImmediateBuffers, unlike the one the fixture sets up. The second
    // argument false makes the pointer adopt the reference from new instead of adding one.
    boost::intrusive_ptr<CRecordingDriver> bare(new CRecordingDriver(false), false);
    bare->draw3DLine(core::vector3df(), core::vector3df(1, 1, 1), SColor());
    bare->draw3DBox(core::aabbox3df(core::vector3df(0, 0, 0), core::vector3df(1, 1, 1)), SColor());
    const SColor colors[4];
    bare->drawScreenQuad(colors);
    EXPECT_TRUE(bare->Draws.empty());
}

// A texture whose upload reports success, so that binding it asks for the commit draw.
class CUploadedTexture : public CNullTexture {
public:
    CUploadedTexture(IVideoDriver* driver, E_TEXTURE_TYPE type) : CNullTexture("up", driver, desc(type)) {}
    bool bindImpl(bool) override { return true; }
    // Static because the constructor calls it for the base class argument, when no member of the
    // object exists yet.
    static STextureDesc desc(E_TEXTURE_TYPE type) {
        STextureDesc d;
        d.Type = type;
        d.Format = EPF_A8;
        d.Width = d.Height = 4;
        return d;
    }
};

// Runs a second driver that commits textures by drawing, next to the fixture's ordinary one, which
// serves as the contrast.
class TextureCommit : public BatchFixture {
protected:
    void SetUp() override {
        BatchFixture::SetUp();
        Commit = new CRecordingDriver(false);
        // The feature has to be on before initImmediateBuffers, which is where the commit option
        // and the one-point streams are set up.
        Commit->setFeature(EDF_TEXTURE_COMMIT_BY_DRAW, true);
        Commit->initImmediateBuffers();
        // The "Force Commit Texture" renderer: one sampler parameter and one technique per type.
        auto shader = makeBatchShader(Commit, "Commit", {EVA_POSITION},
                                      {{"T2D", ESPT_TEXTURE, ESPVT_SAMPLER2D},
                                       {"T3D", ESPT_TEXTURE, ESPVT_SAMPLER3D},
                                       {"TCube", ESPT_TEXTURE, ESPVT_SAMPLERCUBE},
                                       {"TRect", ESPT_TEXTURE, ESPVT_SAMPLERRECT}});
        // Four render states give four techniques. Parameters and techniques are both addressed by
        // the texture type, so their order here must follow E_TEXTURE_TYPE.
        auto renderer = makeRenderer(Commit, "Force Commit Texture", shader,
                                     {SRenderState(), SRenderState(), SRenderState(), SRenderState()});
        ASSERT_TRUE(renderer);
        CMaterialRendererManager& m = *Commit->getMaterialRendererManager();
        ASSERT_TRUE(m.setBuiltInMaterialRenderer(IVideoDriver::ForceCommitTextureRenderer, renderer->getID()));
        // Kept for comparison with the renderer of the recorded draw; this pointer holds no
        // reference.
        CommitRenderer = renderer.get();
    }
    // Gives up the reference taken by new in SetUp. The test's local textures and materials are
    // already gone at this point, so nothing local outlives the driver it was made for.
    void TearDown() override {
        Commit->drop();
        BatchFixture::TearDown();
    }
    CRecordingDriver* Commit = nullptr;
    CMaterialRenderer* CommitRenderer = nullptr;
};

TEST_F(TextureCommit, InitialisationPreparesTheSinglePoint) {
    EXPECT_TRUE(Commit->getOption(EDO_FORCE_COMMIT_TEXTURE));
    ASSERT_TRUE(Commit->getSinglePointStreams());
    EXPECT_EQ(Commit->getSinglePointStreams()->getVertexCount(), 1u);
    EXPECT_FALSE(Driver->getOption(EDO_FORCE_COMMIT_TEXTURE)) << "only with EDF_TEXTURE_COMMIT_BY_DRAW";
    EXPECT_EQ(Driver->getTemporaryBufferCount(), 1u);
    EXPECT_EQ(Driver->getAppendBufferCount(), 2u);
}

TEST_F(TextureCommit, DrawsOnePointWithTheTextureAndRestoresTheCurrentMaterial) {
    auto shader = makeBatchShader(Commit, "Plain", {EVA_POSITION, EVA_COLOR0}, {});
    auto plain = CMaterial::allocate(makeRenderer(Commit, "Plain", shader), "plain");
    // Batching is switched on so that the test can see it go off for the commit draw and come back
    // afterwards.
    Commit->setOption(EDO_BATCHING, true);
    Commit->setMaterial(plain, 0, nullptr);
    CMaterial* before = Commit->getCurrentMaterial();

    boost::intrusive_ptr<ITexture> cube(new CUploadedTexture(Commit, ETT_CUBE_MAP), false);
    ITexture* seen = nullptr;
    bool batchingDuringDraw = true;
    // Texture and batching state are sampled during the draw, since both are reset before
    // forceCommitTexture returns.
    Commit->OnDraw = [&](const SDrawRecord& d) {
        boost::intrusive_ptr<ITexture> t;
        d.Material->getParameter(ETT_CUBE_MAP, 0, t);
        seen = t.get();
        batchingDuringDraw = Commit->getOption(EDO_BATCHING);
    };
    Commit->forceCommitTexture(cube.get());
    ASSERT_EQ(Commit->Draws.size(), 1u);
    const SDrawRecord& d = Commit->Draws[0];
    EXPECT_EQ(d.PrimitiveType, EPT_POINTS);
    EXPECT_EQ(d.ElementCount, 1u);
    EXPECT_EQ(d.Material->getRenderer(), CommitRenderer);
    // The texture type picks the technique, so a cube map is drawn with the one that belongs to
    // its sampler type.
    EXPECT_EQ(d.Technique, ETT_CUBE_MAP);
    EXPECT_EQ(seen, cube.get());
    EXPECT_FALSE(batchingDuringDraw);

    EXPECT_TRUE(Commit->getOption(EDO_BATCHING)) << "batching restored";
    EXPECT_EQ(Commit->getCurrentMaterial(), before);
    boost::intrusive_ptr<ITexture> after;
    d.Material->getParameter(ETT_CUBE_MAP, 0, after);
    EXPECT_EQ(after, nullptr) << "the texture is cleared again";
}

TEST_F(TextureCommit, BindingAnUploadedTextureCommitsItUnlessADrawIsUnderWay) {
    boost::intrusive_ptr<ITexture> t(new CUploadedTexture(Commit, ETT_2D), false);
    // bindImpl returns true, and that result is what leads bind to issue the commit draw.
    t->bind(false);
    EXPECT_EQ(Commit->Draws.size(), 1u);

    // A bind from inside a draw does not draw again.
    boost::intrusive_ptr<ITexture> inner(new CUploadedTexture(Commit, ETT_2D), false);
    Commit->OnDraw = [&](const SDrawRecord&) {
        Commit->OnDraw = nullptr;
        inner->bind(false);
    };
    SGeometry g = makeStrip(Commit, 3, EPT_TRIANGLES);
    Commit->drawMeshBuffer(g.Streams, g.Primitives);
    // The mesh draw takes the count from 1 to 2; a nested commit for the inner texture would have
    // made it 3.
    EXPECT_EQ(Commit->Draws.size(), 2u);

    // Without the option nothing is drawn.
    Commit->setOption(EDO_FORCE_COMMIT_TEXTURE, false);
    t->bind(false);
    EXPECT_EQ(Commit->Draws.size(), 2u);
}

TEST_F(ImmediateDraws, TemporaryStagingPointsStreamsIntoAPooledBuffer) {
    auto streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_NORMAL));
    const u32 mask = streams->getAttributeMask();
    ASSERT_EQ(Driver->getTemporaryBufferCount(), 1u);
    // The range runs from 10 up to but not including 14, so four vertices are staged. The result 4
    // stands for a range that is ready to be written.
    EXPECT_EQ(Driver->acquireStreamBuffer(0, 10, 14, mask, streams.get(), nullptr, false), 4u);
    // The pool held one buffer and has lent it out, so it is empty until the release below.
    EXPECT_EQ(Driver->getTemporaryBufferCount(), 0u);
    const SVertexStream* normal = streams->getStream(EVA_NORMAL);
    ASSERT_TRUE(normal->Buffer);
    EXPECT_EQ(normal->Buffer->getSize(), 4u * 24u);
    EXPECT_EQ(normal->Stride, 24u);
    // Vertex 10 is the first in the buffer.
    EXPECT_EQ(static_cast<u32>(normal->Offset + 10u * normal->Stride), 12u);

    // Releasing detaches the buffer from the streams as well as returning it to the pool;
    // otherwise the streams would still point at memory that the next user overwrites.
    Driver->releaseStreamBuffer(0, streams.get(), 10, mask, nullptr);
    EXPECT_EQ(Driver->getTemporaryBufferCount(), 1u);
    EXPECT_FALSE(streams->getStream(EVA_NORMAL)->Buffer);
    // The same 4 as for a staged range, so a caller cannot recognise a bad mode by the result.
    EXPECT_EQ(Driver->acquireStreamBuffer(7, 0, 1, mask, streams.get(), nullptr, false), 4u) << "unknown mode";
    EXPECT_EQ(Driver->acquireStreamBuffer(0, 3, 3, mask, streams.get(), nullptr, false), 8u) << "empty range";
}

TEST_F(ImmediateDraws, CachedStagingKeepsItsBufferForTheSameRange) {
    auto streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION));
    const u32 mask = streams->getAttributeMask();
    boost::intrusive_ptr<CDriverBufferCache> cache;
    // The call creates the cache object even though it finds no data in it; the buffer comes with
    // the next call, whose last argument is true.
    EXPECT_EQ(Driver->acquireStreamBuffer(1, 0, 8, mask, streams.get(), &cache, false), 16u) << "nothing cached";
    ASSERT_TRUE(cache);
    EXPECT_EQ(Driver->acquireStreamBuffer(1, 0, 8, mask, streams.get(), &cache, true), 4u);
    // Held to compare identity: a repeated request must find this same buffer and not a new one of
    // equal size.
    IBuffer* buffer = cache->Buffer.get();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getSize(), 8u * 12u);
    EXPECT_EQ(Driver->acquireStreamBuffer(1, 0, 8, mask, streams.get(), &cache, false), 4u) << "same range";
    EXPECT_EQ(cache->Buffer.get(), buffer);
    // Nine vertices do not match the eight that are cached, and with the last argument false the
    // answer is 9 rather than a rebuilt buffer.
    EXPECT_EQ(Driver->acquireStreamBuffer(1, 0, 9, mask, streams.get(), &cache, false), 9u) << "other data cached";
    // Mode 0 gave 4 in the temporary test, where no cache was passed; with a cache and the last
    // argument false it gives 16.
    EXPECT_EQ(Driver->acquireStreamBuffer(0, 0, 8, mask, streams.get(), &cache, false), 16u);

    // A source segment replaces the buffer.
    cache->SourceSegment = CVertexStreams::allocate(mask);
    // The request that gave 4 above now gives 5, and the cache drops its buffer and mask. The raw
    // pointer taken earlier must not be used from here on.
    EXPECT_EQ(Driver->acquireStreamBuffer(1, 0, 8, mask, streams.get(), &cache, false), 5u);
    EXPECT_EQ(cache->Buffer, nullptr);
    EXPECT_EQ(cache->Mask, 0u);
}

TEST(SphereMap, ReflectsTheEyeVectorAboutTheNormal) {
    // Identity matrix: p' = p normalised, n' = n; r = p - 2 (p.n) n.
    core::matrix4 identity;
    const f32 positions[2][3] = {{0.f, 0.f, -2.f}, {3.f, 0.f, -4.f}};
    const f32 normals[2][3] = {{0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}};
    f32 uv[2][2];
    // The numbers after the arrays are strides in bytes: three floats for positions and normals,
    // two for the coordinates.
    IVideoDriver::computeSphereMapTexCoords(identity.pointer(), nullptr, 2, positions, 12, normals, 12, uv, 8);
    // (0, 0, -1) reflects to (0, 0, 1): s = 0.5 / 2, u = v = 0.5.
    EXPECT_FLOAT_EQ(uv[0][0], 0.5f);
    EXPECT_FLOAT_EQ(uv[0][1], 0.5f);
    // (0.6, 0, -0.8) reflects to (0.6, 0, 0.8): s = 0.5 / sqrt(0.36 + 3.24).
    const f32 s = 0.5f / std::sqrt(0.36f + 1.8f * 1.8f);
    // The 1.8 is the reflected z plus one, 0.8 + 1. That makes s about 0.2635 and u about 0.6581;
    // v stays at 0.5 because the reflected y is zero.
    EXPECT_FLOAT_EQ(uv[1][0], 0.6f * s + 0.5f);
    EXPECT_FLOAT_EQ(uv[1][1], 0.5f);
}

} // namespace

}  // namespace immediate_draw_test
