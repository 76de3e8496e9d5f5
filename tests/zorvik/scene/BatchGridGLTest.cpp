// Batch scene nodes drawn on OpenGL ES 2.0 (Mesa, headless): a solid batch of three coloured
// quads and a half-transparent quad in front of one of them, seen through a camera; the
// read-back pixels show the visible segments, the blended glass, a disabled segment's gap and
// what the grid node picks when the camera turns.
#include "RenderListTestSupport.h"
#include "SceneOnGLES2Support.h"

#include "scene/CBatchGridSceneNode.h"
#include "scene/CBatchSceneNode.h"

// Everything below stays inside this file when unity builds join test files.
namespace batch_grid_gl_test {

namespace {

using namespace gles2test;
using namespace zorvik::scene;

const Pixel Background = {0, 0, 0, 255};
// Half of the white glass (alpha 128) over the colour below, alpha blended the same way.
const Pixel GlassOverBlue = {128, 128, 255, 191};
const Pixel GlassOverBackground = {128, 128, 128, 191};

class BatchNodeOnGLES2 : public SceneOnGLES2Fixture {
protected:
    void SetUp() override {
        SceneOnGLES2Fixture::SetUp();
        setUpScene("batchsolid", "batchglass");
    }

    struct SColouredQuad {
        f32 X0, Y0, X1, Y1, Z;
        SColor Colour;
    };

    // One batch of quads facing the camera, one segment each.
    void addBatch(CBatchMesh& mesh, const std::vector<SColouredQuad>& quads, const boost::intrusive_ptr<CMaterial>& material) {
        const u32 batch = mesh.addBatch();
        std::vector<SVertex> vertices;
        std::vector<u16> indices;
        for (const SColouredQuad& q : quads) {
            const u16 base = static_cast<u16>(vertices.size());
            vertices.push_back({q.X0, q.Y0, q.Z, q.Colour});
            vertices.push_back({q.X1, q.Y0, q.Z, q.Colour});
            vertices.push_back({q.X0, q.Y1, q.Z, q.Colour});
            vertices.push_back({q.X1, q.Y1, q.Z, q.Colour});
            for (u16 k : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<u16>(base + k));
            mesh.addSegment(4, 6, 0);
        }
        auto buffer = boost::intrusive_ptr<CMeshBuffer>(new CMeshBuffer(), false);
        buffer->setVertexStreams(makeStreams(vertices, EBU_CLIENT_ONLY));
        buffer->getPrimitiveStream() = SPrimitiveStream(makeIndices(indices, EBU_CLIENT_ONLY), 0,
                                                        static_cast<u32>(indices.size()), 0,
                                                        static_cast<u32>(vertices.size()), EIT_16BIT, EPT_TRIANGLES);
        mesh.setBatch(batch, buffer, material);
    }

    // Red, green and blue quads across the screen at z = 0 (world +X shows on the left: the
    // centres land near pixels 52, 32 and 12 of row 16); a half-transparent white quad at z = -1
    // over the blue one and beyond it.
    void fillMesh(CBatchMesh& mesh) {
        addBatch(mesh, {{-1.f, -1.5f, 1.f, 1.5f, 0.f, SColor(0, 255, 0, 255)}}, SolidMaterial);
        addBatch(mesh, {{3.f, -1.5f, 6.f, 1.5f, -1.f, SColor(255, 255, 255, 128)}}, BlendMaterial);
        addBatch(mesh,
                 {{-6.f, -1.5f, -3.f, 1.5f, 0.f, SColor(255, 0, 0, 255)}, {3.f, -1.5f, 6.f, 1.5f, 0.f, SColor(0, 0, 255, 255)}},
                 SolidMaterial);
    }
    boost::intrusive_ptr<CBatchMesh> makeMesh() {
        boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh(), false);
        fillMesh(*mesh);
        return mesh;
    }

    // The slot of the segment whose box contains the point.
    static CBatchMesh::SSegment* segmentAt(CBatchMesh& mesh, const core::vector3df& p) {
        for (u32 id = 0; id < mesh.getSegmentCount(); ++id)
            if (mesh.getSegment(id)->Box && mesh.getSegment(id)->Box->isPointInside(p)) return mesh.getSegment(id);
        return nullptr;
    }

    void expectFullPicture() {
        EXPECT_TRUE(pixelNear(pixel(52, 16), {255, 0, 0, 255}));
        EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 255, 0, 255}));
        // Glass over blue, and glass over the background beyond the blue quad.
        EXPECT_TRUE(pixelNear(pixel(12, 16), GlassOverBlue, 3));
        EXPECT_TRUE(pixelNear(pixel(2, 16), GlassOverBackground, 3));
        EXPECT_TRUE(pixelNear(pixel(42, 16), Background));
        EXPECT_TRUE(pixelNear(pixel(32, 2), Background));
    }
};

TEST_F(BatchNodeOnGLES2, VisibleSegmentsAndBlendedGlassAreDrawn) {
    CBatchSceneNode* node = new CBatchSceneNode(-1);
    Smgr->Root->addChild(node);
    node->drop();
    // The node's own mesh, built in place.
    fillMesh(*node->getBatchMesh());
    node->prepare(false);
    ASSERT_EQ(node->getSolidBatchCount(), 2);

    frame();
    expectFullPicture();
    // One draw per solid batch and one for the glass.
    EXPECT_EQ(Driver->getDrawCallCount(), 3u);

    // A second frame from the cached indices gives the same picture.
    frame();
    expectFullPicture();
}

TEST_F(BatchNodeOnGLES2, DisabledSegmentLeavesAGapUntilEnabledAgain) {
    boost::intrusive_ptr<CBatchMesh> mesh = makeMesh();
    CBatchGridSceneNode* node = new CBatchGridSceneNode(4, 1, 2, -1, mesh);
    Smgr->Root->addChild(node);
    node->drop();
    node->prepare(false);
    frame();
    expectFullPicture();

    CBatchMesh::SSegment* red = segmentAt(*mesh, core::vector3df(-4.5f, 0.f, 0.f));
    ASSERT_TRUE(red);
    red->Enabled = 0;
    frame();
    EXPECT_TRUE(pixelNear(pixel(52, 16), Background));
    EXPECT_TRUE(pixelNear(pixel(32, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(pixel(12, 16), GlassOverBlue, 3));

    red->Enabled = 1;
    frame();
    expectFullPicture();
}

TEST_F(BatchNodeOnGLES2, GridDrawsOnlyTheCellsInView) {
    boost::intrusive_ptr<CBatchMesh> mesh = makeMesh();
    // Up axis 1: cells along X (4) and Z (1).
    CBatchGridSceneNode* grid = new CBatchGridSceneNode(4, 1, 1, -1, mesh);
    Smgr->Root->addChild(grid);
    grid->drop();
    grid->prepare(false);
    frame();
    expectFullPicture();

    // Moved along +X: only the blue quad and its glass are in view.
    Camera->setPosition(core::vector3df(9.f, 0.f, -5.f));
    Camera->setTarget(core::vector3df(9.f, 0.f, 0.f));
    frame();
    EXPECT_LT(grid->getCollectedCellCount(), 4u);
    EXPECT_EQ(grid->getBatchRecord(0)->VisibleCount + grid->getBatchRecord(1)->VisibleCount, 1u);
    // Blue x 3..6 now lands around pixels 45..58; the red and green quads are gone.
    EXPECT_TRUE(pixelNear(pixel(52, 16), GlassOverBlue, 3));
    EXPECT_TRUE(pixelNear(pixel(40, 16), Background));
    EXPECT_TRUE(pixelNear(pixel(20, 16), Background));

    // Looking away: nothing is drawn.
    Camera->setTarget(core::vector3df(9.f, 0.f, -10.f));
    frame();
    EXPECT_TRUE(pixelNear(pixel(52, 16), Background));
    EXPECT_TRUE(pixelNear(pixel(32, 16), Background));
    EXPECT_EQ(Driver->getDrawCallCount(), 0u);
}

} // namespace

}  // namespace batch_grid_gl_test
