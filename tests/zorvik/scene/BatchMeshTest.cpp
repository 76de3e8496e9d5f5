// Batch mesh: building batches and segments, transparency sorting, preparation (dynamic segments
// split off and batch data compacted), segment and mesh bounding boxes, pooled boxes.
#include "BatchMeshTestSupport.h"
#include "os.h"

#include <algorithm>
#include <string>

namespace batchmeshtest {
// Everything below stays inside this file when unity builds join test files.
namespace batch_mesh_test {
namespace {

using Segment = CBatchMesh::SSegment;

// The inherited fixture supplies what the tests lean on: build() makes a mesh from a layout, Built
// holds the x values of the vertices by segment id, and Owners holds the owners of dynamic
// segments.
class BatchMeshTest : public BatchMeshFixture {};

// Nothing is prepared here, so slot order still equals id order and slots can be read by id.
TEST_F(BatchMeshTest, AddedSegmentsContinueTheBatchRangesAndFillTheTable) {
    CBatchMesh mesh;
    EXPECT_EQ(mesh.addBatch(), 0u);
    EXPECT_EQ(mesh.addSegment(4, 6, -3), 0u);
    EXPECT_EQ(mesh.addSegment(3, 3, 2), 1u);
    EXPECT_EQ(mesh.addBatch(), 1u);
    EXPECT_EQ(mesh.addSegment(5, 9, 0), 2u);

    struct Expected {
        u32 FirstIndex, EndIndex;
        u16 FirstVertex, EndVertex;
        s16 Layer;
        u32 Batch, Position;
    };
    // Each range starts where the previous segment of the same batch ended: the second one gets
    // indices 6 to 6 + 3 = 9 and vertices 4 to 4 + 3 = 7. A new batch starts again at 0, since it
    // has buffers of its own.
    const Expected expected[] = {{0, 6, 0, 4, -3, 0, 0}, {6, 9, 4, 7, 2, 0, 1}, {0, 9, 0, 5, 0, 1, 0}};
    ASSERT_EQ(mesh.getSegmentCount(), 3u);
    for (u32 id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        const Segment& s = *mesh.getSlot(id);
        const Expected& e = expected[id];
        EXPECT_EQ(s.Table, &mesh.getSegmentsTable());
        EXPECT_EQ(s.Id, id);
        EXPECT_EQ(s.Owner, nullptr);
        EXPECT_EQ(s.Box, nullptr);
        EXPECT_EQ(s.FirstIndex, e.FirstIndex);
        EXPECT_EQ(s.EndIndex, e.EndIndex);
        // A fresh segment has both end values equal; preparation must keep them equal too, as the
        // compaction test checks.
        EXPECT_EQ(s.EndIndex2, e.EndIndex);
        EXPECT_EQ(s.FirstVertex, e.FirstVertex);
        EXPECT_EQ(s.EndVertex, e.EndVertex);
        EXPECT_EQ(s.EndVertex2, e.EndVertex);
        EXPECT_EQ(s.Enabled, 1);
        EXPECT_EQ(s.OwnsBox, 0);
        EXPECT_EQ(s.TakenStamp, 0u);
        EXPECT_EQ(s.Layer, e.Layer);
        // The table leads from an id to its batch and the position inside that batch, not to a
        // global slot: id 2 sits in slot 2 but has position 0 in batch 1.
        EXPECT_EQ(mesh.getSegmentsTable()[id].Batch, e.Batch);
        EXPECT_EQ(mesh.getSegmentsTable()[id].Position, e.Position);
    }
    // Slot ranges are half open and adjoin, so the end of batch 0 is the start of batch 1.
    EXPECT_EQ(mesh.getBatch(0).FirstSegment, 0);
    EXPECT_EQ(mesh.getBatch(0).EndSegment, 2);
    EXPECT_EQ(mesh.getBatch(1).FirstSegment, 2);
    EXPECT_EQ(mesh.getBatch(1).EndSegment, 3);
    u32 first = 0, end = 0;
    mesh.getSegmentIndexRange(first, end, 1);
    EXPECT_EQ(first, 6u);
    EXPECT_EQ(end, 9u);
}

TEST_F(BatchMeshTest, SetBatchStoresARenamedCopyOfTheMaterialAndItsAttributeMaps) {
    boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1}}}});
    const CBatchMesh::SBatch& batch = mesh->getBatch(0);
    ASSERT_TRUE(batch.Material);
    // Compares pointers: the batch holds its own material object, while the renderer behind it
    // stays shared with SolidMaterial.
    EXPECT_NE(batch.Material, SolidMaterial);
    EXPECT_EQ(batch.Material->getRenderer(), Solid.get());
    EXPECT_EQ(std::string(batch.Material->getName().c_str()).size(), 14u);
    ASSERT_TRUE(batch.AttributeMap);
    // One map slot per renderer pass, so a pass number can be used directly as the slot.
    EXPECT_EQ(batch.AttributeMap->getSlotCount(), Solid->getPassCount());
    const CVertexAttributeMap* map = batch.AttributeMap->get(0, 0).get();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getStreamIndex(EVA_POSITION), 0);

    EXPECT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getMeshBuffer(0).get(), batch.MeshBuffer.get());
    EXPECT_EQ(mesh->getMaterial(0), batch.Material);
    EXPECT_EQ(mesh->getMaterialVertexAttributeMap(0), batch.AttributeMap);
    EXPECT_FALSE(mesh->getMeshBuffer(1));
    EXPECT_FALSE(mesh->clone());
    EXPECT_EQ(mesh->getReservedValue(), 0);

    // An index past the last batch changes nothing.
    mesh->setMaterial(1, BlendMaterial, nullptr);
    EXPECT_EQ(mesh->getMaterial(0), batch.Material);
    mesh->setMaterial(0, BlendMaterial, nullptr);
    EXPECT_EQ(mesh->getMaterial(0), BlendMaterial);
    // The map is replaced together with the material: passing null drops the old map instead of
    // keeping one that was made for another renderer.
    EXPECT_FALSE(mesh->getMaterialVertexAttributeMap(0));
}

// Sorting returns the number of solid batches, which is also the index of the first transparent
// one. Order inside each group is not kept: "TSTS" becomes 3, 1, 2, 0, as if the first transparent
// batch traded places with the last solid one.
TEST_F(BatchMeshTest, TransparentBatchesAreSortedBehindSolidOnes) {
    struct Case {
        std::string Pattern; // S solid, T transparent, in build order
        std::string Sorted;  // batch order after sorting, by build index
        u32 Solid;
    };
    const Case cases[] = {
        {"", "", 0}, {"S", "0", 1}, {"T", "0", 0}, {"TSTS", "3120", 2}, {"SSS", "012", 3}, {"TTS", "210", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        std::vector<SBatchLayout> layouts;
        for (char k : c.Pattern) layouts.push_back({k == 'T', {{1}}});
        boost::intrusive_ptr<CBatchMesh> mesh = build(layouts);
        // Buffers serve as identity, because each moves along with its batch; a batch index means
        // something else after sorting.
        std::vector<CMeshBuffer*> before;
        for (u32 b = 0; b < mesh->getBatchCount(); ++b) before.push_back(mesh->getBatch(b).MeshBuffer.get());

        EXPECT_EQ(mesh->sortBatchesByTransparency(), c.Solid);
        std::string order;
        for (u32 b = 0; b < mesh->getBatchCount(); ++b) {
            const auto at = std::find(before.begin(), before.end(), mesh->getBatch(b).MeshBuffer.get());
            // Writes the build index as one digit, so a pattern may have at most ten batches.
            order += static_cast<char>('0' + (at - before.begin()));
            EXPECT_EQ(CBatchMesh::isTransparent(mesh->getBatch(b).Material.get()), b >= c.Solid);
        }
        EXPECT_EQ(order, c.Sorted);
    }
    // A batch without a material therefore counts as solid.
    EXPECT_FALSE(CBatchMesh::isTransparent(nullptr));
}

// Patterns cover batches that are all static, all dynamic and mixed. Only a mixed batch has its
// data moved; the others must keep their vertex bytes.
TEST_F(BatchMeshTest, PreparationSplitsDynamicSegmentsAndCompactsTheBatch) {
    struct Case {
        std::string Pattern; // one letter per segment: s static, d dynamic (two triangles each when upper case)
        bool Dynamic;
    };
    const Case cases[] = {
        {"ss", false}, {"dd", true}, {"dsds", true}, {"sdS", true}, {"Ddss", true}, {"s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        // Built is looked up by segment id and ids restart at 0 in every mesh, so values from the
        // previous pattern would be compared with the wrong segments.
        Built.clear();
        std::vector<SSegmentLayout> segments;
        for (char k : c.Pattern) segments.push_back({k == 'S' || k == 'D' ? 2u : 1u, k == 'd' || k == 'D'});
        boost::intrusive_ptr<CBatchMesh> mesh = build({{false, segments}});
        const CMeshBuffer& buffer = *mesh->getBatch(0).MeshBuffer;
        // Takes a copy of the bytes, not a pointer, because the comparison at the end needs the
        // contents from before preparation.
        const std::vector<u8> verticesBefore(
            static_cast<const u8*>(buffer.getVertexStreams()->getStreams()[0].Buffer->getData()),
            static_cast<const u8*>(buffer.getVertexStreams()->getStreams()[0].Buffer->getData()) +
                buffer.getVertexStreams()->getStreams()[0].Buffer->getSize());

        EXPECT_EQ(prepare(*mesh), 1u);
        const u32 statics = static_cast<u32>(std::count_if(c.Pattern.begin(), c.Pattern.end(),
                                                           [](char k) { return k == 's' || k == 'S'; }));
        const CBatchMesh::SBatch& batch = mesh->getBatch(0);
        EXPECT_EQ(batch.StaticSegmentCount, statics);
        EXPECT_EQ(mesh->getDynamicBatchCount(), c.Dynamic ? 1u : 0u);
        EXPECT_EQ(buffer.isDynamic(), c.Dynamic);

        // Static segments first, both groups in build order, each still drawing its own triangles.
        std::vector<u32> expectedOrder;
        // Pass 0 collects the static ids and pass 1 the dynamic ones: "dsds" gives 1, 3, 0, 2 and
        // "Ddss" gives 2, 3, 0, 1.
        for (u32 pass = 0; pass < 2; ++pass)
            for (u32 id = 0; id < c.Pattern.size(); ++id)
                if ((c.Pattern[id] == 's' || c.Pattern[id] == 'S') == (pass == 0)) expectedOrder.push_back(id);
        u32 nextVertex = 0;
        u32 nextIndex = 0;
        for (u32 k = 0; k < batch.getSegmentCount(); ++k) {
            const Segment& s = *mesh->getSlot(batch.FirstSegment + k);
            SCOPED_TRACE(k);
            EXPECT_EQ(s.Id, expectedOrder[k]);
            EXPECT_EQ(mesh->getSegmentsTable()[s.Id].Batch, 0u);
            // Ids survive the reordering while slots change, so the table has to be rewritten for
            // getSegment() to find the moved record.
            EXPECT_EQ(mesh->getSegmentsTable()[s.Id].Position, k);
            EXPECT_EQ(mesh->getSegment(s.Id), &s);
            // Reads the vertices through the segment's new ranges; this fails if records were
            // moved without their data or indices were not adjusted to the new vertex positions.
            EXPECT_EQ(segmentXs(*mesh, s, 0), Built[s.Id]);
            if (statics != 0 && statics != batch.getSegmentCount()) {
                // Compacted: ranges follow each other in slot order.
                EXPECT_EQ(s.FirstVertex, nextVertex);
                EXPECT_EQ(s.FirstIndex, nextIndex);
            }
            EXPECT_EQ(s.EndVertex2, s.EndVertex);
            EXPECT_EQ(s.EndIndex2, s.EndIndex);
            nextVertex = s.EndVertex;
            nextIndex = s.EndIndex;
            if (s.Owner) {
                // The owner's link names the segment by id, which stays valid when its slot
                // changes.
                EXPECT_EQ(s.Owner->Link.Mesh, mesh.get());
                EXPECT_EQ(s.Owner->Link.SegmentId, s.Id);
            }
        }
        if (statics == 0 || statics == batch.getSegmentCount()) {
            const u8* after = static_cast<const u8*>(buffer.getVertexStreams()->getStreams()[0].Buffer->getData());
            EXPECT_TRUE(std::equal(verticesBefore.begin(), verticesBefore.end(), after)) << "data moved";
        }
    }
}

// Ids 0, 2 and 3 are static, hence three boxes; ids 1 and 4 belong to owners and take no place in
// the array.
TEST_F(BatchMeshTest, StaticSegmentBoxesLieSideBySideAndHoldTheirVertexBoxes) {
    boost::intrusive_ptr<CBatchMesh> mesh =
        build({{false, {{1}, {1, true}, {2}}}, {true, {{1}}}, {false, {{1, true}}}});
    prepare(*mesh);
    const core::array<core::aabbox3df>& boxes = mesh->getStaticBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    u32 next = 0;
    for (u32 slot = 0; slot < mesh->getSegmentCount(); ++slot) {
        const Segment& s = *mesh->getSlot(slot);
        SCOPED_TRACE(slot);
        if (s.Owner) {
            // The segment points at the owner's own box, so a change made by the owner is seen
            // without copying.
            EXPECT_EQ(s.Box, &static_cast<CTestOwner*>(s.Owner)->Box);
            continue;
        }
        ASSERT_LT(next, boxes.size());
        // Compares addresses: boxes must follow slot order without gaps, and a dynamic segment in
        // between must not advance the position.
        EXPECT_EQ(s.Box, &boxes[next++]);
        EXPECT_EQ(s.OwnsBox, 0);
        const std::vector<f32>& xs = Built[s.Id];
        // The vertices of a segment lie at z equal to its id. Y is taken from the box itself, so
        // this line checks X and Z.
        EXPECT_EQ(s.Box->MinEdge, core::vector3df(xs.front(), s.Box->MinEdge.Y, static_cast<f32>(s.Id)));
        EXPECT_EQ(s.Box->MaxEdge.X, xs.back());
        EXPECT_EQ(mesh->getSegmentCenter(s.Id), s.Box->getCenter());
    }
    EXPECT_EQ(next, 3u);
}

// The mesh is not prepared, so no box exists yet and the centre is the middle of the vertex
// extent; z is 1 because the segment id is 1.
TEST_F(BatchMeshTest, SegmentCenterWithoutBoxComesFromItsVertices) {
    boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1}, {2}}}});
    const std::vector<f32>& xs = Built[1];
    EXPECT_EQ(mesh->getSegmentCenter(1), core::vector3df((xs.front() + xs.back()) / 2.f, 0.f, 1.f));
}

TEST_F(BatchMeshTest, MeshBoxesFollowStaticAndDynamicSegments) {
    // Static geometry spans x 0..8 (batch 0: ids 0, 1) and 12..14 (batch 2); the transparent batch
    // 1 has only a dynamic segment and goes last when sorted.
    boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1}, {2}}}, {true, {{1, true}}}, {false, {{1}}}});
    prepare(*mesh);
    ASSERT_EQ(mesh->getDynamicBatchCount(), 1u);
    ASSERT_TRUE(CBatchMesh::isTransparent(mesh->getBatch(2).Material.get()));
    // Z ends at 3, the id of the last static segment. The owner's box of id 2 reaches z = 103 and
    // must stay out of the static box.
    EXPECT_EQ(mesh->getStaticBoundingBox(), core::aabbox3df(0.f, 0.f, 0.f, 14.f, 2.f, 3.f));
    // The dynamic batch is behind the static one, yet its owner's box counts.
    const core::aabbox3df& full = mesh->getBoundingBox();
    EXPECT_EQ(full, core::aabbox3df(0.f, 0.f, 0.f, 14.f, 2.f, 103.f));
    // The stamp records the tick of the last computation, which lets later calls in the same frame
    // reuse the box.
    EXPECT_EQ(mesh->getBoxStamp(), os::Timer::getTickCount());
}

TEST_F(BatchMeshTest, FullBoxOfDynamicMeshIsRecomputedOncePerFrame) {
    boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1}, {1, true}}}});
    prepare(*mesh);
    CTestOwner& owner = *Owners.front();
    const f32 before = mesh->getBoundingBox().MaxEdge.Z;
    EXPECT_EQ(before, 102.f);
    owner.Box.MaxEdge.Z = 500.f;
    // The owner's box has already grown to 500, but the tick is unchanged, so the cached 102 is
    // returned.
    EXPECT_EQ(mesh->getBoundingBox().MaxEdge.Z, before) << "recomputed twice in one frame";
    os::Timer::tick();
    EXPECT_EQ(mesh->getBoundingBox().MaxEdge.Z, 500.f);
}

TEST_F(BatchMeshTest, AllDynamicMeshBoxStartsFromTheDynamicBoxes) {
    boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1, true}, {1, true}}}});
    prepare(*mesh);
    // The static box keeps its default of -1 to 1 here. Merging it in would pull the minimum to
    // -1, whereas the expected z starts at 100.
    EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(0.f, 0.f, 100.f, 1.f, 1.f, 102.f));
    EXPECT_EQ(mesh->getStaticBoundingBox(), core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
}

TEST_F(BatchMeshTest, EmptyMeshFullBoxIsTheStaticBox) {
    CBatchMesh mesh;
    EXPECT_EQ(mesh.prepare(), 0u);
    EXPECT_EQ(mesh.getBoundingBox(), core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f));
    EXPECT_FALSE(mesh.isDirty());
    // With no segments to compute from, a box set by hand is returned as it is.
    mesh.setBoundingBox(core::aabbox3df(1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
    EXPECT_EQ(mesh.getBoundingBox(), core::aabbox3df(1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
}

TEST_F(BatchMeshTest, SegmentBoxesFromThePoolAreReturned) {
    // The pool count is shared by all meshes, so the test compares with the starting value instead
    // of zero.
    const u32 baseline = CBatchMesh::getPooledBoxCount();
    {
        boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1}, {1}, {1, true}}}});
        // Before preparation the static segments get pooled boxes of their own.
        mesh->recalculateSegmentBoundingBoxes();
        EXPECT_EQ(CBatchMesh::getPooledBoxCount(), baseline);
        mesh->prepare();
        mesh->recalculateSegmentBoundingBoxes();
        // After preparation the static boxes lie in the mesh's own array, so recalculating takes
        // nothing from the pool.
        EXPECT_EQ(CBatchMesh::getPooledBoxCount(), baseline);

        // A loaded-style mesh: boxes owned by the segments until the mesh goes.
        boost::intrusive_ptr<CBatchMesh> owning = build({{false, {{1}, {1}}}});
        // Setting the count by hand without prepare() marks both segments as static while the mesh
        // has no box array for them, so each takes one pooled block.
        owning->getBatch(0).StaticSegmentCount = 2;
        owning->recalculateSegmentBoundingBoxes();
        EXPECT_EQ(CBatchMesh::getPooledBoxCount(), baseline + 2);
        EXPECT_EQ(owning->getSlot(0)->OwnsBox, 1);
        // Giving a segment to an owner returns its block.
        CTestOwner other;
        // The segment now points at a box it does not own; OwnsBox must be cleared with the
        // change, or the owner's box would later be handed to the pool.
        owning->setSegmentOwner(0, &other, &other.Box);
        EXPECT_EQ(CBatchMesh::getPooledBoxCount(), baseline + 1);
        EXPECT_EQ(owning->getSlot(0)->OwnsBox, 0);
    }
    // Both meshes are gone after the scope, and the block still held by segment 1 went back with
    // its mesh.
    EXPECT_EQ(CBatchMesh::getPooledBoxCount(), baseline);
}

// One dynamic and one static segment make a mixed batch, so preparation does attempt to compact
// it.
TEST_F(BatchMeshTest, CompactionLeavesBatchAloneWhenSegmentRangesOverlap) {
    boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1, true}, {1}}}});
    // Segment 1 claims segment 0's vertices too.
    mesh->getSlot(1)->FirstVertex = 0;
    // A copy is needed because slot 1 holds another record after the reordering.
    const Segment copy = *mesh->getSlot(1);
    mesh->prepare();
    EXPECT_TRUE(Log.contains("segment ranges do not fit their batch"));
    // The records are reordered, their ranges stay as they were.
    EXPECT_EQ(mesh->getSlot(0)->Id, 1u);
    EXPECT_EQ(mesh->getSlot(0)->FirstIndex, copy.FirstIndex);
    EXPECT_EQ(mesh->getSlot(0)->FirstVertex, copy.FirstVertex);
}

// Zero static segments alone must not make a batch dynamic; it also needs a segment that is not
// static. The batch has no material either and still counts in the result of prepare().
TEST_F(BatchMeshTest, BatchWithoutSegmentsIsNotDynamic) {
    CBatchMesh mesh;
    mesh.addBatch();
    EXPECT_EQ(mesh.prepare(), 1u);
    EXPECT_EQ(mesh.getDynamicBatchCount(), 0u);
}

} // namespace
}  // namespace batch_mesh_test
} // namespace batchmeshtest
