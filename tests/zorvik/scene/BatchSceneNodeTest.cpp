// The batch scene node and the batch grid node on the recording null driver: segment culling by
// mode and camera, the grid's cell walk, registration into the pass lists, the visible index
// cache, transparent segments drawn back to front, and the attributes.
#include "RenderListTestSupport.h"

#include "CAttributes.h"
#include "os.h"
#include "scene/CBatchGridSceneNode.h"
#include "scene/CBatchSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "video/EDriverOptions.h"

#include <algorithm>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace batch_scene_node_test {

namespace {

using namespace rendertest;

// A flat rectangle; the axis on which Min and Max agree is its normal.
struct SQuad {
    core::vector3df Min;
    core::vector3df Max;
    s16 Layer = 0;
};

SQuad groundTile(f32 x0, f32 z0, f32 x1, f32 z1, f32 y = 0.f) { return {{x0, y, z0}, {x1, y, z1}}; }

// A quad facing the Z axis at depth z, centred on x.
SQuad wall(f32 x, f32 z, s16 layer = 0) { return {{x - 1.f, -1.f, z}, {x + 1.f, 1.f, z}, layer}; }

struct SBatchLayout {
    boost::intrusive_ptr<CMaterial> Material;
    std::vector<SQuad> Quads;
};

// One batch per layout and one segment (two triangles, 4 vertices, 6 indices) per quad.
boost::intrusive_ptr<CBatchMesh> buildMesh(IVideoDriver* driver, const std::vector<SBatchLayout>& layouts) {
    auto mesh = adopt(new CBatchMesh());
    for (const SBatchLayout& layout : layouts) {
        const u32 batch = mesh->addBatch();
        std::vector<batchtest::Vec3> positions;
        std::vector<u16> indices;
        for (const SQuad& q : layout.Quads) {
            const u16 base = static_cast<u16>(positions.size());
            const core::vector3df& a = q.Min;
            const core::vector3df& b = q.Max;
            if (a.Y == b.Y)
                positions.insert(positions.end(), {{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {a.X, a.Y, b.Z}, {b.X, a.Y, b.Z}});
            else if (a.Z == b.Z)
                positions.insert(positions.end(), {{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {a.X, b.Y, a.Z}, {b.X, b.Y, a.Z}});
            else
                positions.insert(positions.end(), {{a.X, a.Y, a.Z}, {a.X, b.Y, a.Z}, {a.X, a.Y, b.Z}, {a.X, b.Y, b.Z}});
            for (u16 k : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<u16>(base + k));
            mesh->addSegment(4, 6, q.Layer);
        }
        batchtest::SGeometry g = batchtest::makeGeometry(driver, positions, 0xFF0000FF, indices, EPT_TRIANGLES);
        auto buffer = adopt(new CMeshBuffer());
        buffer->setVertexStreams(g.Streams);
        buffer->getPrimitiveStream() = g.Primitives;
        mesh->setBatch(batch, buffer, layout.Material);
    }
    return mesh;
}

// The indices of a quad segment whose vertices start at 4 * slot (no dynamic segments).
std::vector<u16> quadIndices(std::initializer_list<u32> slots) {
    std::vector<u16> out;
    for (u32 s : slots)
        for (u16 k : {0, 1, 2, 2, 1, 3}) out.push_back(static_cast<u16>(4 * s + k));
    return out;
}

// A batch node that counts its culling hook and records every index fill.
class CTestBatchNode : public CBatchSceneNode {
public:
    explicit CTestBatchNode(const boost::intrusive_ptr<CBatchMesh>& mesh) : CBatchSceneNode(-1, mesh) {
        setAutomaticCulling(EAC_FRUSTUM_BOX);
    }
    void onPreCull() override { ++PreCulls; }
    u32 fillVisibleIndices(u32 batch, IBuffer* destination, IBuffer* source) override {
        const u32 n = CBatchSceneNode::fillVisibleIndices(batch, destination, source);
        const u16* data = static_cast<const u16*>(destination->getData());
        Fills.push_back({batch, std::vector<u16>(data, data + n)});
        return n;
    }

    struct SFill {
        u32 Batch;
        std::vector<u16> Indices;
    };
    int PreCulls = 0;
    std::vector<SFill> Fills;
};

class BatchNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        initCleanupCallbacks();
        Driver = adopt(new CSceneRecordingDriver(4, core::dimension2di(64, 64)));
        Smgr = adopt(new CSceneManager(Driver.get(), nullptr));
        Solid = makeSceneRenderer(Driver.get(), "BatchSolid", false);
        Blend = makeSceneRenderer(Driver.get(), "BatchBlend", true);
        Camera = new CCameraSceneNode(-1, core::vector3df(40.f, 14.f, 40.f), core::vector3df(40.f, 0.f, 40.f));
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);
        Camera->setFOV(core::PI / 2.f);
        Camera->setNearValue(1.f);
        lookDown(40.f, 40.f);
    }
    void TearDown() override {
        Smgr = nullptr;
        Solid = nullptr;
        Blend = nullptr;
        Driver = nullptr;
    }

    // Straight down from the height onto (x, z), screen up along +Z: with the square screen and a
    // 90 degree view the footprint on the ground is (x, z) +- height.
    void lookDown(f32 x, f32 z, f32 height = 14.f, f32 far = 100.f) {
        Camera->setUpVector(core::vector3df(0.f, 0.f, 1.f));
        Camera->setPosition(core::vector3df(x, height, z));
        Camera->setTarget(core::vector3df(x, 0.f, z));
        Camera->setFarValue(far);
    }
    void lookAlongZ(const core::vector3df& eye, f32 far = 1000.f) {
        Camera->setUpVector(core::vector3df(0.f, 1.f, 0.f));
        Camera->setPosition(eye);
        Camera->setTarget(eye + core::vector3df(0.f, 0.f, 1.f));
        Camera->setFarValue(far);
    }

    void frame() {
        Smgr->animate(0.f);
        os::Timer::tick();
        Smgr->drawAll();
    }
    // Registration only: the render lists keep the frame's entries until clearRenderLists.
    void registerOnly() {
        Smgr->clearRenderLists();
        Smgr->animate(0.f);
        os::Timer::tick();
        Smgr->updateCameraPosition();
        Smgr->registerSceneNodes();
    }

    // tiles x tiles ground tiles of the size from the origin, in slot order x-major.
    boost::intrusive_ptr<CBatchMesh> groundMesh(u32 tiles = 8, f32 size = 10.f) {
        SBatchLayout layout{CMaterial::allocate(Solid, "ground"), {}};
        for (u32 i = 0; i < tiles; ++i)
            for (u32 j = 0; j < tiles; ++j)
                layout.Quads.push_back(groundTile(i * size, j * size, (i + 1) * size, (j + 1) * size));
        return buildMesh(Driver.get(), {layout});
    }

    template <class Node>
    Node* attach(Node* node) {
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }
    CTestBatchNode* addBatchNode(const boost::intrusive_ptr<CBatchMesh>& mesh) {
        CTestBatchNode* node = attach(new CTestBatchNode(mesh));
        node->prepare(false);
        return node;
    }
    CBatchGridSceneNode* addGridNode(const boost::intrusive_ptr<CBatchMesh>& mesh, u32 w, u32 h, s32 up = 1) {
        CBatchGridSceneNode* node = attach(new CBatchGridSceneNode(w, h, up, -1, mesh));
        node->prepare(false);
        return node;
    }

    // Segments collected for the solid batches in the last registration.
    static u32 visibleSolid(const CBatchSceneNode& node) {
        u32 sum = 0;
        for (s32 i = 0; i < node.getSolidBatchCount(); ++i) sum += node.getBatchRecord(static_cast<u32>(i))->VisibleCount;
        return sum;
    }
    static std::set<u32> visibleIds(const CBatchSceneNode& node, u32 batch) {
        std::set<u32> ids;
        for (u32 k = 0; k < node.getBatchRecord(batch)->VisibleCount; ++k) ids.insert(node.getVisibleSegments(batch)[k]->Id);
        return ids;
    }

    qxtest::RecordingLogger Logger;
    boost::intrusive_ptr<CSceneRecordingDriver> Driver;
    boost::intrusive_ptr<CSceneManager> Smgr;
    boost::intrusive_ptr<CMaterialRenderer> Solid;
    boost::intrusive_ptr<CMaterialRenderer> Blend;
    CCameraSceneNode* Camera = nullptr;
};

// ---- culling ----

// 8 x 8 tiles of 10 units; the camera's footprint is (x, z) +- 14 and its frustum box reaches
// 100 units down (far corners +- 100 around the eye).
TEST_F(BatchNodeTest, SegmentCullingFollowsModeAndCamera) {
    struct SCase {
        s32 Mode;
        f32 X, Z;
        u32 Expected;
    };
    const SCase cases[] = {
        {EAC_OFF, 40.f, 40.f, 64},
        {EAC_BOX, 40.f, 40.f, 64},            // the frustum box covers the whole ground
        {EAC_FRUSTUM_BOX, 40.f, 40.f, 16},    // tiles 2..5 on both axes
        {EAC_FRUSTUM_SPHERE, 40.f, 40.f, 0},  // a name without a culling step collects nothing
        {EAC_FRUSTUM_BOX_3, 40.f, 40.f, 64},  // collects everything
        {EAC_BOX_THREE_PLANES, 40.f, 40.f, 32}, // left and right planes bound x only: 4 columns
        {EAC_UNNAMED, 40.f, 40.f, 0},
        {EAC_FRUSTUM_BOX, 75.f, 40.f, 8},     // x 61..89: columns 6 and 7
        {EAC_FRUSTUM_BOX, 40.f, -30.f, 0},    // beside the ground
        {EAC_FRUSTUM_BOX, 5.f, 5.f, 4},       // corner: tiles (0..1, 0..1)
    };
    CTestBatchNode* node = addBatchNode(groundMesh());
    // The node itself always registers: its segments are what is culled.
    node->setAutomaticCulling(EAC_OFF);
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " at " << c.X << ", " << c.Z);
        node->setSegmentAutomaticCulling(c.Mode);
        lookDown(c.X, c.Z);
        frame();
        EXPECT_EQ(visibleSolid(*node), c.Expected);
        EXPECT_TRUE(Smgr->CullingEnabled);
    }
}

TEST_F(BatchNodeTest, CullingDisabledCollectsEveryEnabledSegment) {
    CTestBatchNode* node = addBatchNode(groundMesh());
    node->getBatchMesh()->getSegment(5)->Enabled = 0;
    lookDown(300.f, 300.f);
    node->setAutomaticCulling(EAC_OFF);
    Smgr->CullingEnabled = false;
    frame();
    EXPECT_EQ(visibleSolid(*node), 63u);
    EXPECT_EQ(visibleIds(*node, 0).count(5), 0u);
    EXPECT_FALSE(Smgr->CullingEnabled);
}

// The grid node: table of camera positions and modes to the cells and segments collected.
TEST_F(BatchNodeTest, GridCollectsCellsUnderTheCamera) {
    struct SCase {
        s32 Mode;
        f32 X, Z, Far;
        u32 Cells;
        u32 Segments;
    };
    const SCase cases[] = {
        // Rows 2..5 cross or lie inside the left/right planes over the whole frustum box: inside
        // rows give all their 8 tiles, crossing rows the 4 that pass the six planes.
        {EAC_FRUSTUM_BOX, 40.f, 40.f, 100.f, 32, 24},
        // The crossing rows test only the far, left and right planes.
        {EAC_BOX_THREE_PLANES, 40.f, 40.f, 100.f, 32, 32},
        // Frustum box 15..65 on both axes: cells 1..6, every segment without a box test.
        {EAC_BOX, 40.f, 40.f, 25.f, 36, 36},
        {EAC_OFF, 40.f, 40.f, 25.f, 36, 36},
        {EAC_FRUSTUM_BOX_3, 40.f, 40.f, 25.f, 36, 36},
        {EAC_FRUSTUM_SPHERE, 40.f, 40.f, 25.f, 0, 0},
        // Footprint x 61..89: rows 6 and 7, crossing (6) and inside (7).
        {EAC_FRUSTUM_BOX, 75.f, 40.f, 100.f, 16, 12},
        // Beyond the grid: every cell of the frustum box is outside the planes.
        {EAC_FRUSTUM_BOX, 100.f, 40.f, 100.f, 0, 0},
        // The frustum box wholly outside the grid clamps to an empty rectangle.
        {EAC_BOX, 300.f, 300.f, 25.f, 0, 0},
        {EAC_FRUSTUM_BOX, 300.f, 300.f, 25.f, 0, 0},
    };
    CBatchGridSceneNode* grid = addGridNode(groundMesh(), 8, 8);
    ASSERT_TRUE(grid->hasCells());
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " at " << c.X << ", " << c.Z << " far " << c.Far);
        grid->setSegmentAutomaticCulling(c.Mode);
        grid->setAutomaticCulling(EAC_OFF);
        lookDown(c.X, c.Z, 14.f, c.Far);
        frame();
        EXPECT_EQ(grid->getCollectedCellCount(), c.Cells);
        EXPECT_EQ(visibleSolid(*grid), c.Segments);
        EXPECT_TRUE(Smgr->CullingEnabled);
    }
}

TEST_F(BatchNodeTest, GridWithCullingDisabledRegistersNothing) {
    CBatchGridSceneNode* grid = addGridNode(groundMesh(), 8, 8);
    CTestBatchNode* plain = addBatchNode(groundMesh());
    Smgr->CullingEnabled = false;
    registerOnly();
    EXPECT_EQ(visibleSolid(*grid), 0u);
    EXPECT_EQ(visibleSolid(*plain), 64u);
    // Only the plain node's entry is in the solid list.
    ASSERT_EQ(Smgr->SolidEntries.size(), 1u);
    EXPECT_EQ(Smgr->SolidEntries[0].Node, plain);
    Smgr->clearRenderLists();
}

TEST_F(BatchNodeTest, GridSortsSegmentsIntoTheCellsTheyOverlap) {
    // A 20 x 20 ground in 2 x 2 cells: one large tile over all four cells, small tiles in two
    // corners and one lying flat on the border between cells.
    SBatchLayout layout{CMaterial::allocate(Solid, "g"),
                    {groundTile(5.f, 5.f, 15.f, 15.f), groundTile(0.f, 0.f, 1.f, 1.f), groundTile(19.f, 19.f, 20.f, 20.f),
                     {{10.f, -1.f, 2.f}, {10.f, 1.f, 4.f}}}};
    CBatchGridSceneNode* grid = addGridNode(buildMesh(Driver.get(), {layout}), 2, 2);
    EXPECT_EQ(grid->getFirstAxis(), 0);
    EXPECT_EQ(grid->getSecondAxis(), 2);
    EXPECT_FLOAT_EQ(grid->getGridExtent()[0], 20.f);

    auto ids = [&](u32 u, u32 v) {
        std::vector<u32> out;
        for (const CBatchMesh::SSegment* s : *grid->getCell(u, v)) out.push_back(s->Id);
        return out;
    };
    EXPECT_EQ(ids(0, 0), (std::vector<u32>{0, 1}));
    EXPECT_EQ(ids(0, 1), (std::vector<u32>{0}));
    // The flat wall at x = 10 goes into the cell that starts there.
    EXPECT_EQ(ids(1, 0), (std::vector<u32>{0, 3}));
    EXPECT_EQ(ids(1, 1), (std::vector<u32>{0, 2}));
    EXPECT_EQ(grid->getCell(2, 0), nullptr);

    // The large tile stands in four cells and is collected once.
    grid->setSegmentAutomaticCulling(EAC_OFF);
    grid->setAutomaticCulling(EAC_OFF);
    lookDown(10.f, 10.f, 14.f, 100.f);
    frame();
    EXPECT_EQ(grid->getCollectedCellCount(), 4u);
    EXPECT_EQ(visibleSolid(*grid), 4u);
    EXPECT_EQ(visibleIds(*grid, 0), (std::set<u32>{0, 1, 2, 3}));
}

TEST_F(BatchNodeTest, GridUpAxisChoosesTheGroundPlane) {
    struct SCase {
        s32 Up;
        s32 First, Second;
    };
    const SCase cases[] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
    // Tiles on X and Y (z = 0), four in a row along X.
    std::vector<SQuad> quads;
    for (u32 i = 0; i < 4; ++i) quads.push_back({{i * 10.f, 0.f, 0.f}, {i * 10.f + 10.f, 10.f, 0.f}});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Up);
        CBatchGridSceneNode* grid = addGridNode(buildMesh(Driver.get(), {{CMaterial::allocate(Solid, "w"), quads}}), 4, 4, c.Up);
        EXPECT_EQ(grid->getUpAxis(), c.Up);
        EXPECT_EQ(grid->getFirstAxis(), c.First);
        EXPECT_EQ(grid->getSecondAxis(), c.Second);
        if (c.Up == 2) {
            // On X and Y each tile fills one column of cells.
            for (u32 u = 0; u < 4; ++u)
                for (u32 v = 0; v < 4; ++v) EXPECT_EQ(grid->getCell(u, v)->size(), 1u) << u << "," << v;
        }
        grid->remove();
    }
    // Without an up axis the cells wait.
    auto waiting = adopt(new CBatchGridSceneNode(4, 4, 3, -1, buildMesh(Driver.get(), {{CMaterial::allocate(Solid, "w"), quads}})));
    EXPECT_FALSE(waiting->hasCells());
    EXPECT_EQ(waiting->getAutomaticCulling(), EAC_FRUSTUM_BOX);
}

// ---- registration ----

TEST_F(BatchNodeTest, InvisibleNodeRegistersNothingAndKeepsItsRecords) {
    CTestBatchNode* node = addBatchNode(groundMesh());
    frame();
    ASSERT_EQ(visibleSolid(*node), 16u);
    EXPECT_EQ(node->PreCulls, 1);

    node->setVisible(false);
    node->onRegisterSceneNode();
    EXPECT_EQ(node->PreCulls, 1);
    EXPECT_EQ(visibleSolid(*node), 16u);
    EXPECT_TRUE(Smgr->SolidEntries.empty());
}

TEST_F(BatchNodeTest, CulledNodeClearsItsVisibleCounts) {
    CTestBatchNode* node = addBatchNode(groundMesh());
    frame();
    ASSERT_EQ(visibleSolid(*node), 16u);
    // Looking at the sky: the whole node is outside the frustum.
    Camera->setTarget(core::vector3df(40.f, 100.f, 40.f));
    Smgr->animate(0.f);
    os::Timer::tick();
    Smgr->updateCameraPosition();
    Smgr->clearRenderLists();
    EXPECT_TRUE(node->onRegisterSceneNode());
    EXPECT_EQ(node->PreCulls, 2);
    EXPECT_EQ(visibleSolid(*node), 0u);
    EXPECT_TRUE(Smgr->SolidEntries.empty());
}

TEST_F(BatchNodeTest, SolidBatchesRegisterOnceOrPerBatch) {
    // Two solid batches: the left half and the right half of the ground.
    SBatchLayout left{CMaterial::allocate(Solid, "left"), {}};
    SBatchLayout right{CMaterial::allocate(Solid, "right"), {}};
    for (u32 i = 0; i < 8; ++i)
        for (u32 j = 0; j < 8; ++j) (i < 4 ? left : right).Quads.push_back(groundTile(i * 10.f, j * 10.f, i * 10.f + 10.f, j * 10.f + 10.f));
    CTestBatchNode* node = addBatchNode(buildMesh(Driver.get(), {left, right}));
    ASSERT_EQ(node->getSolidBatchCount(), 2);

    registerOnly();
    ASSERT_EQ(Smgr->SolidEntries.size(), 1u);
    EXPECT_EQ(Smgr->SolidEntries[0].Material, nullptr);
    EXPECT_EQ(Smgr->SolidEntries[0].RenderData, nullptr);

    node->setRegisterSolidBatchesOnce(false);
    registerOnly();
    ASSERT_EQ(Smgr->SolidEntries.size(), 2u);
    std::set<uintptr_t> data;
    for (const auto& e : Smgr->SolidEntries) {
        const uintptr_t d = reinterpret_cast<uintptr_t>(e.RenderData);
        data.insert(d);
        EXPECT_EQ(e.Material, node->getBatchMesh()->getBatch(static_cast<u32>(d - 1)).Material);
    }
    EXPECT_EQ(data, (std::set<uintptr_t>{1, 2}));

    // Only the right half in view: one entry, for batch 2.
    lookDown(75.f, 40.f);
    registerOnly();
    ASSERT_EQ(Smgr->SolidEntries.size(), 1u);
    EXPECT_EQ(node->getBatchRecord(0)->VisibleCount, 0u);
    EXPECT_EQ(node->getBatchRecord(1)->VisibleCount, 8u);

    // Nothing in view: no solid entry in either form.
    lookDown(300.f, 300.f);
    node->setAutomaticCulling(EAC_OFF);
    for (bool once : {true, false}) {
        node->setRegisterSolidBatchesOnce(once);
        registerOnly();
        EXPECT_TRUE(Smgr->SolidEntries.empty()) << once;
    }
    Smgr->clearRenderLists();
}

TEST_F(BatchNodeTest, TransparentSegmentsRegisterOneEntryEach) {
    SBatchLayout solidA{CMaterial::allocate(Solid, "a"), {wall(0.f, 50.f)}};
    SBatchLayout solidB{CMaterial::allocate(Solid, "b"), {wall(3.f, 50.f)}};
    SBatchLayout glass{CMaterial::allocate(Blend, "glass"), {wall(0.f, 10.f, 2), wall(0.f, 20.f, 0), wall(0.f, 30.f, -3)}};
    CTestBatchNode* node = addBatchNode(buildMesh(Driver.get(), {solidA, solidB, glass}));
    ASSERT_EQ(node->getSolidBatchCount(), 2);
    lookAlongZ(core::vector3df(0.f, 0.f, -10.f));

    registerOnly();
    ASSERT_EQ(Smgr->TransparentEntries.size(), 3u);
    std::vector<std::pair<uintptr_t, s32>> entries;
    for (const auto& e : Smgr->TransparentEntries) {
        entries.push_back({reinterpret_cast<uintptr_t>(e.RenderData), e.Layer});
        EXPECT_EQ(e.Material, node->getBatchMesh()->getBatch(2).Material);
    }
    std::sort(entries.begin(), entries.end());
    // Render data 65536 x 3 + 2 names the third segment of batch 2.
    EXPECT_EQ(entries, (std::vector<std::pair<uintptr_t, s32>>{{65536 + 2, 2}, {65536 * 2 + 2, 0}, {65536 * 3 + 2, -3}}));
    // The transparent visible counts are spent by the registration.
    EXPECT_EQ(node->getBatchRecord(2)->VisibleCount, 0u);
    Smgr->clearRenderLists();
}

// ---- drawing ----

TEST_F(BatchNodeTest, TransparentSegmentsAreDrawnBackToFront) {
    SBatchLayout ground{CMaterial::allocate(Solid, "ground"), {wall(0.f, 100.f)}};
    // Glass segments in slot order at depths 10, 30, 20: drawn 30, 20, 10 in one call.
    SBatchLayout glass{CMaterial::allocate(Blend, "glass"), {wall(0.f, 10.f), wall(0.f, 30.f), wall(0.f, 20.f)}};
    CTestBatchNode* node = addBatchNode(buildMesh(Driver.get(), {ground, glass}));
    lookAlongZ(core::vector3df(0.f, 0.f, -10.f));
    frame();

    ASSERT_EQ(node->Fills.size(), 2u);
    EXPECT_EQ(node->Fills[1].Batch, 1u);
    EXPECT_EQ(node->Fills[1].Indices, quadIndices({1, 2, 0}));
    ASSERT_EQ(Driver->Draws.size(), 2u);
    EXPECT_EQ(Driver->Draws[0].Elements, 6u);
    EXPECT_EQ(Driver->Draws[1].Elements, 18u);
    EXPECT_EQ(Driver->Draws[1].Material, node->getBatchMesh()->getBatch(1).Material.get());
}

TEST_F(BatchNodeTest, InterleavedTransparentBatchesDrawInDepthOrder) {
    SBatchLayout a{CMaterial::allocate(Blend, "a"), {wall(0.f, 30.f), wall(0.f, 10.f)}};
    SBatchLayout b{CMaterial::allocate(Blend, "b"), {wall(0.f, 20.f)}};
    CTestBatchNode* node = addBatchNode(buildMesh(Driver.get(), {a, b}));
    ASSERT_EQ(node->getSolidBatchCount(), 0);
    // Sorting may have exchanged the two transparent batches.
    const u32 batchA = node->getBatchMesh()->getBatch(0).getSegmentCount() == 2 ? 0 : 1;
    lookAlongZ(core::vector3df(0.f, 0.f, -10.f));
    frame();

    ASSERT_EQ(node->Fills.size(), 3u);
    EXPECT_EQ(node->Fills[0].Batch, batchA);
    EXPECT_EQ(node->Fills[0].Indices, quadIndices({0}));
    EXPECT_EQ(node->Fills[1].Batch, 1 - batchA);
    EXPECT_EQ(node->Fills[1].Indices, quadIndices({0}));
    EXPECT_EQ(node->Fills[2].Batch, batchA);
    EXPECT_EQ(node->Fills[2].Indices, quadIndices({1}));
    EXPECT_EQ(Driver->Draws.size(), 3u);
    // The shared buffer is kept for the next frame without pointing at released memory.
    ASSERT_TRUE(node->getTransparentIndexBuffer());
    EXPECT_EQ(node->getTransparentIndexBuffer()->getData(), nullptr);
}

TEST_F(BatchNodeTest, VisibleIndexCacheIsReusedUntilTheVisibleSetChanges) {
    CTestBatchNode* node = addBatchNode(groundMesh());
    auto cached = [&] {
        u32 count = 0;
        const u16* p = node->getCachedIndices(0, &count);
        return std::vector<u16>(p, p + count);
    };
    // Footprint 26..54 on both axes: slots 8 i + j for i, j in 2..5.
    frame();
    ASSERT_EQ(node->Fills.size(), 1u);
    EXPECT_EQ(cached(), quadIndices({18, 19, 20, 21, 26, 27, 28, 29, 34, 35, 36, 37, 42, 43, 44, 45}));
    ASSERT_EQ(Driver->Draws.size(), 1u);
    EXPECT_EQ(Driver->Draws[0].Elements, 96u);

    struct SStep {
        const char* What;
        std::function<void()> Change;
        bool Refill;
        u32 Elements;
    };
    const SStep steps[] = {
        {"camera still", [] {}, false, 96},
        {"still again", [] {}, false, 96},
        // Same count, one column swapped (z 36..64: j in 3..6).
        {"moved along z", [&] { lookDown(40.f, 50.f); }, true, 96},
        {"still after the move", [] {}, false, 96},
        {"one segment dropped", [&] { node->getBatchMesh()->getSegment(27)->Enabled = 0; }, true, 90},
        {"the segment back", [&] { node->getBatchMesh()->getSegment(27)->Enabled = 1; }, true, 96},
        {"moved along x", [&] { lookDown(45.f, 50.f); }, true, 72},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.What);
        const std::size_t fills = node->Fills.size();
        Driver->Draws.clear();
        step.Change();
        frame();
        EXPECT_EQ(node->Fills.size(), fills + (step.Refill ? 1 : 0));
        ASSERT_EQ(Driver->Draws.size(), 1u);
        EXPECT_EQ(Driver->Draws[0].Elements, step.Elements);
        EXPECT_EQ(cached().size(), step.Elements);
    }
    EXPECT_EQ(cached(), quadIndices({27, 28, 29, 30, 35, 36, 37, 38, 43, 44, 45, 46}));
}

TEST_F(BatchNodeTest, WithoutTheCacheIndicesAreFilledEveryDraw) {
    CTestBatchNode* node = addBatchNode(groundMesh());
    node->setHasVisibleIndexCache(false);
    EXPECT_EQ(node->getCachedIndices(0), nullptr);
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(node->Fills.size(), 3u);
    EXPECT_EQ(node->Fills[2].Indices.size(), 96u);
    ASSERT_EQ(Driver->Draws.size(), 3u);
    EXPECT_EQ(Driver->Draws[2].Elements, 96u);

    node->setHasVisibleIndexCache(true);
    ASSERT_NE(node->getCachedIndices(0), nullptr);
    frame();
    frame();
    EXPECT_EQ(node->Fills.size(), 4u);
}

TEST_F(BatchNodeTest, DrawingSwitchesBatchingOffAndBackOn) {
    addBatchNode(groundMesh());
    Driver->setOption(EDO_BATCHING, true);
    frame();
    // The draw reached the driver directly, not the batch path.
    EXPECT_EQ(Driver->Draws.size(), 1u);
    EXPECT_TRUE(Driver->getOption(EDO_BATCHING));
    Driver->setOption(EDO_BATCHING, false);
}

TEST_F(BatchNodeTest, RenderDataOutsideTheMeshDrawsNothing) {
    SBatchLayout ground{CMaterial::allocate(Solid, "ground"), {wall(0.f, 10.f)}};
    SBatchLayout glass{CMaterial::allocate(Blend, "glass"), {wall(0.f, 20.f)}};
    CTestBatchNode* node = addBatchNode(buildMesh(Driver.get(), {ground, glass}));
    Smgr->CurrentDriver = Driver.get();
    for (uintptr_t data : {uintptr_t(2), uintptr_t(65535), uintptr_t(65536 * 5 + 1), uintptr_t(65536 + 7), uintptr_t(65536)})
        node->render(reinterpret_cast<void*>(data));
    EXPECT_TRUE(Driver->Draws.empty());
    EXPECT_TRUE(node->Fills.empty());
}

TEST_F(BatchNodeTest, UnpreparedNodeDrawsNothing) {
    CBatchSceneNode* node = attach(new CBatchSceneNode(7));
    EXPECT_EQ(node->getType(), ESNT_BATCH);
    EXPECT_EQ(node->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    EXPECT_EQ(node->getSolidBatchCount(), -1);
    ASSERT_TRUE(node->getMesh());
    EXPECT_EQ(node->getMesh().get(), static_cast<IMesh*>(node->getBatchMesh()));
    node->setMesh(nullptr);
    EXPECT_TRUE(node->getMesh());
    frame();
    EXPECT_TRUE(Driver->Draws.empty());
    node->prepare(false);
    EXPECT_EQ(node->getSolidBatchCount(), 0);
    frame();
    EXPECT_TRUE(Driver->Draws.empty());
}

// ---- attributes ----

TEST_F(BatchNodeTest, AttributesRoundTrip) {
    SBatchLayout ground{CMaterial::allocate(Solid, "ground"), {wall(0.f, 10.f), wall(0.f, 11.f)}};
    SBatchLayout glass{CMaterial::allocate(Blend, "glass"), {wall(0.f, 20.f)}};
    CTestBatchNode* node = addBatchNode(buildMesh(Driver.get(), {ground, glass}));
    auto attrs = adopt(new io::CAttributes());

    node->serializeAttributes(attrs.get());
    EXPECT_STREQ(attrs->getEnum("SegmentAutomaticCulling"), "frustum_box");
    EXPECT_TRUE(attrs->getBool("RegisterSolidBatchesOnce"));
    EXPECT_TRUE(attrs->getBool("HasVisibleIndexCache"));
    EXPECT_EQ(attrs->getInt("Max index count (solid)"), 12);
    EXPECT_EQ(attrs->getInt("Max index count (transparent)"), 6);
    EXPECT_EQ(attrs->getInt("Solid batch count"), 1);
    // The node's own attributes follow the base ones.
    EXPECT_LT(attrs->findAttribute("IsDebugObject"), attrs->findAttribute("SegmentAutomaticCulling"));

    attrs->setEnum("SegmentAutomaticCulling", "box", AutomaticCullingNames);
    attrs->setBool("RegisterSolidBatchesOnce", false);
    attrs->setBool("HasVisibleIndexCache", false);
    node->deserializeAttributes(attrs.get());
    EXPECT_EQ(node->getSegmentAutomaticCulling(), EAC_BOX);
    EXPECT_FALSE(node->getRegisterSolidBatchesOnce());
    EXPECT_FALSE(node->hasVisibleIndexCache());
    EXPECT_EQ(node->getCachedIndices(0), nullptr);

    attrs->setBool("HasVisibleIndexCache", true);
    node->deserializeAttributes(attrs.get());
    EXPECT_NE(node->getCachedIndices(0), nullptr);

    // Mode 8 has no name: written empty, read back as -1.
    node->setSegmentAutomaticCulling(EAC_BOX_THREE_PLANES);
    auto again = adopt(new io::CAttributes());
    node->serializeAttributes(again.get());
    EXPECT_STREQ(again->getEnum("SegmentAutomaticCulling"), "");
    node->deserializeAttributes(again.get());
    EXPECT_EQ(node->getSegmentAutomaticCulling(), -1);

    node->serializeAttributes(nullptr);
    node->deserializeAttributes(nullptr);
}

TEST_F(BatchNodeTest, GridAttributesRebuildTheCells) {
    CBatchGridSceneNode* grid = addGridNode(groundMesh(), 8, 8);
    EXPECT_EQ(grid->getType(), ESNT_BATCH_GRID);
    auto attrs = adopt(new io::CAttributes());
    grid->serializeAttributes(attrs.get());
    EXPECT_EQ(attrs->getInt("UpAxis"), 1);
    EXPECT_EQ(attrs->getInt("GridWidth"), 8);
    EXPECT_EQ(attrs->getInt("GridHeight"), 8);
    EXPECT_LT(attrs->findAttribute("Solid batch count"), attrs->findAttribute("UpAxis"));

    attrs->setInt("GridWidth", 4);
    attrs->setInt("GridHeight", 2);
    grid->deserializeAttributes(attrs.get());
    EXPECT_EQ(grid->getGridWidth(), 4u);
    EXPECT_EQ(grid->getGridHeight(), 2u);
    ASSERT_NE(grid->getCell(3, 1), nullptr);
    EXPECT_EQ(grid->getCell(4, 0), nullptr);
    // Cell (1, 0) covers x 20..40 and z 0..40: 2 x 4 tiles.
    EXPECT_EQ(grid->getCell(1, 0)->size(), 8u);

    // Up axis 2 lays the grid on X and Y: the flat ground falls into one row of cells.
    attrs->setInt("UpAxis", 2);
    grid->deserializeAttributes(attrs.get());
    EXPECT_EQ(grid->getSecondAxis(), 1);
    EXPECT_EQ(grid->getCell(1, 0)->size(), 16u);

    // A size no grid can have is refused and the cells stay.
    attrs->setInt("GridWidth", -3);
    grid->deserializeAttributes(attrs.get());
    EXPECT_EQ(grid->getGridWidth(), 4u);
    EXPECT_TRUE(Logger.contains("Batch grid size -3 x 2 refused"));
    attrs->setInt("GridWidth", 1 << 16);
    attrs->setInt("GridHeight", 1 << 16);
    grid->deserializeAttributes(attrs.get());
    EXPECT_EQ(grid->getGridWidth(), 4u);
    ASSERT_NE(grid->getCell(3, 1), nullptr);
}

TEST_F(BatchNodeTest, FlatMeshGridStillHoldsItsSegments) {
    // Every tile in the plane x = 5: zero extent along the first axis.
    std::vector<SQuad> quads;
    for (u32 j = 0; j < 4; ++j) quads.push_back({{5.f, 0.f, j * 10.f}, {5.f, 10.f, j * 10.f + 10.f}});
    CBatchGridSceneNode* grid = addGridNode(buildMesh(Driver.get(), {{CMaterial::allocate(Solid, "flat"), quads}}), 4, 4);
    EXPECT_FLOAT_EQ(grid->getGridExtent()[0], 0.f);
    u32 entries = 0;
    for (u32 u = 0; u < 4; ++u)
        for (u32 v = 0; v < 4; ++v) entries += static_cast<u32>(grid->getCell(u, v)->size());
    EXPECT_EQ(entries, 4u);
    EXPECT_EQ(grid->getCell(0, 2)->size(), 1u);

    grid->setSegmentAutomaticCulling(EAC_OFF);
    grid->setAutomaticCulling(EAC_OFF);
    lookDown(5.f, 20.f, 14.f, 100.f);
    frame();
    EXPECT_EQ(visibleSolid(*grid), 4u);
}

} // namespace

// ---- batch sizes ----

TEST_F(BatchNodeTest, BatchSizeIsTheVertexCountTheRenderDataDraws) {
    SBatchLayout solidA{CMaterial::allocate(Solid, "a"), {wall(0.f, 50.f), wall(3.f, 50.f)}};
    SBatchLayout solidB{CMaterial::allocate(Solid, "b"), {wall(6.f, 50.f)}};
    SBatchLayout glass{CMaterial::allocate(Blend, "glass"), {wall(0.f, 10.f), wall(0.f, 20.f)}};
    CTestBatchNode* node = addBatchNode(buildMesh(Driver.get(), {solidA, solidB, glass}));
    ASSERT_EQ(node->getSolidBatchCount(), 2);
    const struct {
        uintptr_t Data;
        s32 Size;
    } cases[] = {
        {CBatchSceneNode::AllSolidBatches, 12},
        {1, 8},
        {2, 4},
        {3, ISceneNode::UnbatchableSize},  // a transparent batch as solid data
        {65536 + 2, 4},
        {65536 * 2 + 2, 4},
        {65536 * 3 + 2, ISceneNode::UnbatchableSize},  // past the batch's segments
        {65536 + 1, ISceneNode::UnbatchableSize},      // a solid batch as transparent data
    };
    for (const auto& c : cases) EXPECT_EQ(node->getBatchSize(reinterpret_cast<void*>(c.Data)), c.Size) << c.Data;
}

}  // namespace batch_scene_node_test
