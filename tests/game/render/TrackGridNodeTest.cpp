// The track's grid nodes: how segments are filed into cells, and what each of the three nodes
// files in the game's passes (frustum sets, culling modes, the one-entry solid registration, the
// transparent data words, the refresh-only mode).
#include "GameSceneTestSupport.h"

#include "render/TrackGridNode.h"
#include "scene/CBatchMesh.h"
#include "scene/CMeshBuffer.h"

#include <algorithm>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace track_grid_node_test {
namespace {

using namespace gamerender;
using batchtest::Vec3;

// One triangle per segment whose box is the given box.
struct SSegmentBox {
    Vec3 Min, Max;
};

struct SBatchPlan {
    bool Transparent = false;
    std::vector<SSegmentBox> Segments;
};

class TrackGridFixture : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        SolidMat = solidMaterial("grid solid");
        BlendMat = blendMaterial("grid blend");
        Camera->setFarValue(10000.f);
        Camera->setNearValue(1.f);
    }
    void TearDown() override {
        SolidMat = nullptr;
        BlendMat = nullptr;
        GameSceneFixture::TearDown();
    }

    boost::intrusive_ptr<CBatchMesh> buildMesh(const std::vector<SBatchPlan>& batches) {
        boost::intrusive_ptr<CBatchMesh> mesh = adopt(new CBatchMesh());
        for (const SBatchPlan& plan : batches) {
            const u32 b = mesh->addBatch();
            std::vector<Vec3> positions;
            std::vector<u16> indices;
            for (const SSegmentBox& s : plan.Segments) {
                mesh->addSegment(3, 3, 0);
                for (const Vec3& p : {s.Min, s.Max, Vec3{s.Min[0], s.Max[1], s.Max[2]}}) {
                    indices.push_back(static_cast<u16>(positions.size()));
                    positions.push_back(p);
                }
            }
            batchtest::SGeometry g =
                batchtest::makeGeometry(Driver.get(), positions, 0xFF336699, indices, EPT_TRIANGLES);
            boost::intrusive_ptr<CMeshBuffer> buffer = adopt(new CMeshBuffer());
            buffer->setVertexStreams(g.Streams);
            buffer->getPrimitiveStream() = g.Primitives;
            mesh->setBatch(b, buffer, plan.Transparent ? BlendMat : SolidMat);
        }
        return mesh;
    }

    // A prepared grid node of the class under the root.
    template <class Node>
    Node* addGrid(const std::vector<SBatchPlan>& batches, bool once = false) {
        auto* node = new Node(16, 16, 1, -1, buildMesh(batches));
        node->setRegisterSolidBatchesOnce(once);
        node->prepare(false);
        Smgr->Root->addChild(node);
        node->drop();
        return node;
    }

    std::vector<uintptr_t> dataOf(const core::array<GameSceneManager::SDefaultNodeEntry>& list) const {
        std::vector<uintptr_t> out;
        for (const auto& e : list) out.push_back(reinterpret_cast<uintptr_t>(e.RenderData));
        // Entries of one material and layer keep no particular order.
        std::sort(out.begin(), out.end());
        return out;
    }

    boost::intrusive_ptr<CMaterial> SolidMat, BlendMat;
};

// ---- cells ----

// The cell node: a frame segment spans x and z from 0 to 160 (cells of 10 x 10); the probe
// segment's box is then set by the test.
class CellProbe : public TrackGridNode {
public:
    using TrackGridNode::TrackGridNode;
    // Cell indices holding the segment, in cell order.
    std::vector<u32> cellsOf(const CBatchMesh::SSegment* segment) const {
        std::vector<u32> out;
        for (u32 u = 0; u < 16; ++u)
            for (u32 v = 0; v < 16; ++v)
                for (const auto* s : *getCell(u, v))
                    if (s == segment) out.push_back(u * 16 + v);
        return out;
    }
};

struct SCellCase {
    const char* Name;
    core::aabbox3df Box;
    std::vector<u32> Cells;
};

std::vector<u32> allCells() {
    std::vector<u32> out;
    for (u32 i = 0; i < 256; ++i) out.push_back(i);
    return out;
}

TEST_F(TrackGridFixture, SegmentsAreFiledInTheCellsTheirBoxesOverlap) {
    const SCellCase cases[] = {
        {"spans the grid", core::aabbox3df(0.f, 0.f, 0.f, 160.f, 1.f, 160.f), allCells()},
        {"ends at origin + extent", core::aabbox3df(155.f, 0.f, 155.f, 160.f, 1.f, 160.f), {255}},
        {"inside one cell", core::aabbox3df(31.f, 0.f, 42.f, 39.f, 1.f, 48.f), {3 * 16 + 4}},
        {"two by two", core::aabbox3df(15.f, 0.f, 25.f, 25.f, 1.f, 35.f), {16 + 2, 16 + 3, 32 + 2, 32 + 3}},
        {"outside in x", core::aabbox3df(200.f, 0.f, 5.f, 210.f, 1.f, 8.f), {}},
        {"outside below origin", core::aabbox3df(-30.f, 0.f, -30.f, -20.f, 1.f, -20.f), {}},
        // Flat boxes on a border go into the cell they touch.
        {"flat on a border", core::aabbox3df(20.f, 0.f, 5.f, 20.f, 1.f, 5.f), {2 * 16}},
        {"flat on the far edge", core::aabbox3df(160.f, 0.f, 160.f, 160.f, 1.f, 160.f), {255}},
    };
    auto* node = addGrid<CellProbe>({{false, {{{0.f, 0.f, 0.f}, {160.f, 1.f, 160.f}}, {{1.f, 0.f, 1.f}, {2.f, 1.f, 2.f}}}}});
    CBatchMesh* mesh = node->getBatchMesh();
    ASSERT_EQ(mesh->getSegmentCount(), 2u);
    EXPECT_EQ(node->getFirstAxis(), 0);
    EXPECT_EQ(node->getSecondAxis(), 2);
    CBatchMesh::SSegment* probe = mesh->getSegment(1);
    for (const SCellCase& c : cases) {
        *probe->Box = c.Box;
        node->rebuildCellRecords();
        EXPECT_EQ(node->cellsOf(probe), c.Cells) << c.Name;
    }
}

TEST_F(TrackGridFixture, RebuildingKeepsOneEntryPerCell) {
    auto* node = addGrid<CellProbe>({{false, {{{0.f, 0.f, 0.f}, {160.f, 1.f, 160.f}}}}});
    const CBatchMesh::SSegment* frame = node->getBatchMesh()->getSegment(0);
    node->rebuildCellRecords();
    node->rebuildCellRecords();
    EXPECT_EQ(node->cellsOf(frame), allCells());
    for (u32 u = 0; u < 16; ++u)
        for (u32 v = 0; v < 16; ++v) EXPECT_EQ(node->getCell(u, v)->size(), 1u);
}

// ---- registration ----

// In front of the camera (it looks along +z from the origin): near ground, and a piece to the side
// whose cell the view's box reaches but its planes do not.
const SSegmentBox kAhead{{-5.f, 0.f, 40.f}, {5.f, 1.f, 60.f}};
const SSegmentBox kAside{{300.f, 0.f, 20.f}, {310.f, 1.f, 30.f}};
const SSegmentBox kDecal{{-2.f, 1.f, 45.f}, {2.f, 1.5f, 55.f}};
// Beyond the near range (split 0.6 of 10000) but inside the far one.
const SSegmentBox kFarAway{{-50.f, 0.f, 7000.f}, {50.f, 1.f, 7100.f}};

TEST_F(TrackGridFixture, TrackNodeFilesSolidBatchesAndTransparentSegments) {
    auto* node = addGrid<TrackGridNode>({{false, {kAhead}}, {false, {kAhead}}, {true, {kDecal}}});
    EXPECT_EQ(node->getSegmentAutomaticCulling(), EAC_BOX_THREE_PLANES);
    frame(false, true);
    GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
    EXPECT_EQ(dataOf(lists.Solid), (std::vector<uintptr_t>{1, 2}));
    ASSERT_EQ(lists.Transparent.size(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lists.Transparent[0].RenderData), 0x00010002u);
    EXPECT_TRUE(lists.Track.empty());
    EXPECT_TRUE(Smgr->CullingEnabled);
}

TEST_F(TrackGridFixture, OnceOnlyRegistrationIsOneTrackEntry) {
    auto* node = addGrid<TrackGridNode>({{false, {kAhead}}, {false, {kAhead}}, {true, {kDecal}}}, true);
    frame(false, true);
    GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
    EXPECT_EQ(dataOf(lists.Track), (std::vector<uintptr_t>{0}));
    EXPECT_FALSE(lists.Track[0].Material);
    // Filed with the node's own rendering layer.
    EXPECT_EQ(lists.Track[0].Layer, node->getRenderingLayer());
    EXPECT_EQ(lists.Transparent.size(), 1u);
    EXPECT_TRUE(lists.Solid.empty());
}

TEST_F(TrackGridFixture, OnceOnlyWithNoSolidBatchVisibleFilesOnlyTransparentSegments) {
    for (bool road : {false, true}) {
        Smgr->clearRenderLists();
        auto* node = road ? static_cast<TrackGridNode*>(addGrid<RoadGridNode>({{false, {kFarAway}}, {true, {kDecal}}}, true))
                          : addGrid<TrackGridNode>({{false, {kFarAway}}, {true, {kDecal}}}, true);
        frame(false, true);
        GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
        EXPECT_TRUE(lists.Track.empty()) << road;
        EXPECT_EQ((road ? lists.Overlay.size() : lists.Transparent.size()), 1u) << road;
        node->remove();
    }
}

TEST_F(TrackGridFixture, RoadNodeFilesTrackAndOverlayPasses) {
    // Five solid batches and a transparent one (batch 5) with its segment 0 in view.
    std::vector<SBatchPlan> batches(5, SBatchPlan{false, {kAhead}});
    batches.push_back({true, {kDecal, kAside}});
    addGrid<RoadGridNode>(batches);
    frame(false, true);
    GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
    EXPECT_EQ(dataOf(lists.Track), (std::vector<uintptr_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(dataOf(lists.Overlay), (std::vector<uintptr_t>{0x00010005u}));
    EXPECT_TRUE(lists.Solid.empty());
    EXPECT_TRUE(lists.Transparent.empty());
}

TEST_F(TrackGridFixture, LowDetailNodeUsesTheFarSetAndNeverTransparentSegments) {
    // The registration walk culls every node against the near set first: the low-detail node's box
    // reaches into it (a segment ahead), its far-away segments are in the far set only.
    auto* low = addGrid<LowDetailTrackGridNode>({{false, {kFarAway, kAhead}}, {true, {kFarAway}}});
    auto* near = addGrid<TrackGridNode>({{false, {kFarAway}}, {true, {kFarAway}}});
    frame(false, true);
    GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
    // The near set ends short of the geometry: the track node is culled whole.
    EXPECT_TRUE(lists.Solid.empty());
    EXPECT_TRUE(lists.Transparent.empty());
    ASSERT_EQ(lists.Far.size(), 1u);
    EXPECT_EQ(lists.Far[0].Node, low);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lists.Far[0].RenderData), 1u);
    EXPECT_EQ(near->getBatchRecord(0)->VisibleCount, 0u);

    Smgr->clearRenderLists();
    low->setRegisterSolidBatchesOnce(true);
    frame(false, true);
    EXPECT_EQ(dataOf(Smgr->getLists(0).Far), (std::vector<uintptr_t>{0}));
    EXPECT_TRUE(Smgr->getLists(0).Transparent.empty());
}

TEST_F(TrackGridFixture, CullingModesChooseWhatIsCollected) {
    // Mode: {solid entries, transparent entries}. Whole cells for 0, 1 and 4; the planes for 2 and
    // 8; nothing for the others.
    const std::pair<s32, std::vector<uintptr_t>> cases[] = {
        {0, {1, 2}}, {1, {1, 2}}, {2, {1}}, {3, {}}, {4, {1, 2}}, {5, {}}, {6, {}}, {7, {}}, {8, {1}},
    };
    auto* node = addGrid<TrackGridNode>({{false, {kAhead}}, {false, {kAside}}, {true, {kDecal}}});
    for (const auto& [mode, solid] : cases) {
        node->setSegmentAutomaticCulling(mode);
        Smgr->clearRenderLists();
        frame(false, true);
        GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
        EXPECT_EQ(dataOf(lists.Solid), solid) << "mode " << mode;
        EXPECT_EQ(lists.Transparent.size(), solid.empty() ? 0u : 1u) << "mode " << mode;
    }
}

TEST_F(TrackGridFixture, RefreshOnlyUpdatesVisibilityAndFilesNothing) {
    for (bool road : {false, true}) {
        Smgr->clearRenderLists();
        TrackGridNode* node = road ? static_cast<TrackGridNode*>(addGrid<RoadGridNode>({{false, {kAhead}}, {true, {kDecal}}}))
                                   : addGrid<TrackGridNode>({{false, {kAhead}}, {true, {kDecal}}});
        frame(false, true);
        Smgr->clearRenderLists();
        node->setRefreshOnly(true);
        EXPECT_TRUE(node->onRegisterSceneNode());
        node->setRefreshOnly(false);
        GameSceneManager::SViewportLists& lists = Smgr->getLists(0);
        lists.forEach([&](auto& list) { EXPECT_TRUE(list.empty()) << road; });
        EXPECT_EQ(node->getBatchRecord(0)->VisibleCount, 1u) << road;
        // The transparent batch is dropped: stamped and emptied.
        EXPECT_EQ(node->getBatchRecord(1)->VisibleCount, 0u) << road;
        EXPECT_EQ(node->getBatchRecord(1)->Stamp, node->getBatchRecord(0)->Stamp) << road;
        EXPECT_TRUE(Smgr->CullingEnabled);
        node->remove();
    }
}

TEST_F(TrackGridFixture, TwoRegistrationsInOneFrameEachCollectTheSegments) {
    auto* node = addGrid<TrackGridNode>({{false, {kAhead}}, {true, {kDecal}}});
    frame(false, true);
    ASSERT_EQ(node->getBatchRecord(0)->VisibleCount, 1u);
    // Another viewport's refresh within the same engine frame.
    node->refreshVisibility();
    EXPECT_EQ(node->getBatchRecord(0)->VisibleCount, 1u);
    EXPECT_FALSE(node->isRefreshOnly());
}

TEST_F(TrackGridFixture, ClosedRegistrationOrHiddenNodeFilesNothing) {
    auto* node = addGrid<TrackGridNode>({{false, {kAhead}}, {true, {kDecal}}});
    frame(false, true);
    Smgr->clearRenderLists();
    Smgr->CullingEnabled = false;
    EXPECT_TRUE(node->onRegisterSceneNode());
    EXPECT_FALSE(Smgr->CullingEnabled);
    Smgr->CullingEnabled = true;
    node->setVisible(false);
    EXPECT_TRUE(node->onRegisterSceneNode());
    Smgr->getLists(0).forEach([](auto& list) { EXPECT_TRUE(list.empty()); });
}

TEST_F(TrackGridFixture, BatchesDrawFromTheGameLists) {
    addGrid<RoadGridNode>({{false, {kAhead}}, {true, {kDecal}}});
    Driver->Log.clear();
    frame(false, true);
    EXPECT_GE(std::count(Driver->Log.begin(), Driver->Log.end(), std::string("draw")), 2);
}

} // namespace
} // namespace track_grid_node_test
