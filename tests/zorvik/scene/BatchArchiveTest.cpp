// Segmented batch archives: save and load in both byte orders, a big-endian archive written by an
// independent script, streaming offsets, materials from the archive's scene file, and damaged
// archives refused with their log lines.
#include "BatchMeshTestSupport.h"
#include "collada/CColladaDatabase.h"
#include "scene/SBatchSegment.h"
#include "video/CMaterialVertexAttributeMap.h"
#include "zorvik/collada/SceneTestSupport.h"

#include "BatchArchiveWriter.h"
#include "support/HelperProcess.h"

#include <bit>
#include <cstdlib>
#include <functional>

namespace batchmeshtest {
// Everything below stays inside this file when unity builds join test files.
namespace batch_archive_test {
namespace {

using Segment = CBatchMesh::SSegment;

// No buffer and a buffer without data both give an empty vector, so batches without indices
// compare equal instead of reading through null.
std::vector<u8> bufferBytes(const IBuffer* buffer) {
    if (!buffer || !buffer->getData()) return {};
    const u8* data = static_cast<const u8*>(buffer->getData());
    return std::vector<u8>(data, data + buffer->getSize());
}

// Everything an archive carries must come back; a loaded slot's id is its slot.
void expectSameMesh(const CBatchMesh& a, const CBatchMesh& b) {
    EXPECT_EQ(a.getDynamicBatchCount(), b.getDynamicBatchCount());
    // The fatal checks here leave this helper only; the calling test goes on after it. They guard
    // the indexing below against meshes of different size.
    ASSERT_EQ(a.getBatchCount(), b.getBatchCount());
    ASSERT_EQ(a.getSegmentCount(), b.getSegmentCount());
    for (u32 i = 0; i < a.getBatchCount(); ++i) {
        SCOPED_TRACE("batch " + std::to_string(i));
        const CBatchMesh::SBatch& x = a.getBatch(i);
        const CBatchMesh::SBatch& y = b.getBatch(i);
        EXPECT_EQ(x.FirstSegment, y.FirstSegment);
        EXPECT_EQ(x.EndSegment, y.EndSegment);
        EXPECT_EQ(x.StaticSegmentCount, y.StaticSegmentCount);
        ASSERT_TRUE(x.MeshBuffer && y.MeshBuffer);
        EXPECT_EQ(x.MeshBuffer->isDynamic(), y.MeshBuffer->isDynamic());
        const CVertexStreams& sx = *x.MeshBuffer->getVertexStreams();
        const CVertexStreams& sy = *y.MeshBuffer->getVertexStreams();
        EXPECT_EQ(sx.getAttributeMask(), sy.getAttributeMask());
        EXPECT_EQ(sx.getVertexCount(), sy.getVertexCount());
        // The mask drops the two lowest flag bits, so meshes that differ in those bits alone count
        // as the same.
        EXPECT_EQ(sx.getFlags() & 0xFFFC, sy.getFlags() & 0xFFFC);
        ASSERT_EQ(sx.getStreamCount(), sy.getStreamCount());
        for (u32 k = 0; k < sx.getStreamCount(); ++k) {
            const SVertexStream& rx = sx.getStreams()[k];
            const SVertexStream& ry = sy.getStreams()[k];
            EXPECT_EQ(rx.Attribute, ry.Attribute);
            EXPECT_EQ(rx.ValueType, ry.ValueType);
            EXPECT_EQ(rx.ComponentCount, ry.ComponentCount);
            EXPECT_EQ(rx.Offset, ry.Offset);
            EXPECT_EQ(rx.Stride, ry.Stride);
        }
        // The loop includes the count itself because block 0 belongs to the positions and the
        // texture coordinate sets follow from block 1. Two sets therefore mean three blocks.
        for (u32 k = 0; k <= sx.getTexCoordBlockCount(); ++k)
            EXPECT_EQ(0, std::memcmp(&sx.getDequantizationBlocks()[k], &sy.getDequantizationBlocks()[k],
                                     sizeof(SVertexDequantization)));
        // Looking at the buffer of stream 0 covers the whole vertex data as long as the streams of
        // a batch are interleaved in one buffer.
        EXPECT_EQ(bufferBytes(sx.getStreams()[0].Buffer.get()), bufferBytes(sy.getStreams()[0].Buffer.get()));
        const SPrimitiveStream& px = x.MeshBuffer->getPrimitiveStream();
        const SPrimitiveStream& py = y.MeshBuffer->getPrimitiveStream();
        EXPECT_EQ(px.ElementCount, py.ElementCount);
        EXPECT_EQ(px.FirstVertex, py.FirstVertex);
        EXPECT_EQ(px.EndVertex, py.EndVertex);
        EXPECT_EQ(px.IndexType, py.IndexType);
        EXPECT_EQ(px.PrimitiveType, py.PrimitiveType);
        EXPECT_EQ(bufferBytes(px.IndexBuffer.get()), bufferBytes(py.IndexBuffer.get()));
    }
    for (u32 slot = 0; slot < a.getSegmentCount(); ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const Segment& x = *a.getSlot(slot);
        const Segment& y = *b.getSlot(slot);
        EXPECT_EQ(x.Table != nullptr, y.Table != nullptr);
        // A slot without a table belongs to no batch. Both meshes must agree on that, and there is
        // nothing more to compare in it.
        if (!y.Table) continue;
        EXPECT_EQ(y.Id, slot);
        // Owners are not part of an archive, so a loaded segment has none whatever the saved one
        // had.
        EXPECT_EQ(y.Owner, nullptr);
        EXPECT_EQ(x.FirstIndex, y.FirstIndex);
        EXPECT_EQ(x.EndIndex, y.EndIndex);
        EXPECT_EQ(x.EndIndex2, y.EndIndex2);
        EXPECT_EQ(x.Enabled, y.Enabled);
        EXPECT_EQ(x.Layer, y.Layer);
        EXPECT_EQ(x.FirstVertex, y.FirstVertex);
        EXPECT_EQ(x.EndVertex, y.EndVertex);
        EXPECT_EQ(x.EndVertex2, y.EndVertex2);
        ASSERT_TRUE(y.Box);
        // A loaded segment brings its own box even if the saved one had none; in that case only
        // its presence is checked.
        EXPECT_EQ(y.OwnsBox, 1);
        if (x.Box) EXPECT_EQ(*x.Box, *y.Box);
        // The table entry of the segment now in the slot.
        EXPECT_EQ(a.getSegmentsTable()[x.Id].Batch, b.getSegmentsTable()[slot].Batch);
        // The two sides use different keys: a segment in the built mesh keeps its id when it sits
        // in another slot, while loading numbers the segments by slot. Reading both tables by slot
        // would compare unrelated segments.
        EXPECT_EQ(a.getSegmentsTable()[x.Id].Position, b.getSegmentsTable()[slot].Position);
    }
}

// Returns the member's bytes for editing in place. The name has to be one from the archive: for
// others the result is one shared string that belongs to no member, so edits to it reach no
// archive.
std::string& memberOf(std::vector<std::pair<std::string, std::string>>& members, const std::string& name) {
    for (auto& [n, data] : members)
        if (n == name) return data;
    static std::string none;
    return none;
}

class BatchArchiveTest : public BatchMeshFixture {
protected:
    // Batch 0: ids 0, 1 (dynamic, two triangles), 2; batch 1 (transparent): id 3 (two triangles).
    boost::intrusive_ptr<CBatchMesh> preparedMesh() {
        // Batch 0 has 1 + 2 + 1 = 4 triangles, that is 12 vertices and 12 indices, and batch 1 has
        // 2 triangles with 6 of each. The offsets and damages in the tests below are worked out
        // from these numbers.
        boost::intrusive_ptr<CBatchMesh> mesh = build({{false, {{1}, {2, true}, {1}}}, {true, {{2}}}});
        prepare(*mesh);
        return mesh;
    }

    // Returns the mesh after a refused load as well, so the caller can check that it was left
    // empty.
    boost::intrusive_ptr<CBatchMesh> load(const std::string& archive, bool expectLoaded = true) {
        boost::intrusive_ptr<CBatchMesh> mesh = adopt(new CBatchMesh());
        boost::intrusive_ptr<io::IReadFile> file = memoryFile(archive);
        EXPECT_EQ(mesh->loadArchive(file.get(), Driver.get(), nullptr, nullptr), expectLoaded);
        return mesh;
    }

    // Runs a Python script that writes the archive on its own, so a mistake made alike in saving
    // and loading cannot hide. It needs python3 on the path. If the script fails the check is not
    // fatal, and the caller has to notice the empty result.
    std::string golden() {
        qxtest::TempDir dir;
        const std::string path = dir.file("golden.zip");
        const qxtest::HelperRun run =
                qxtest::runHelper({"python3", qxtest::sourceDir() + "/tests/zorvik/scene/data/make_batch_archive.py", path});
        EXPECT_EQ(run.status, 0) << run.output;
        // Evaluated before dir is destroyed, so the file is still there when it is read.
        return qxtest::readFileBytes(path);
    }
};

TEST_F(BatchArchiveTest, SavedMeshLoadsBackInBothByteOrders) {
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    // The third value, 2, names neither order. The header check below expects order byte 0 for it,
    // so it is written as little-endian.
    for (u32 order : {CBatchMesh::LittleEndian, CBatchMesh::BigEndian, 2u}) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(std::to_string(order) + (streaming ? " with streaming" : ""));
            const std::string archive = saveToBytes(*mesh, order, streaming);
            const std::vector<std::string> names = memberOrder(archive);
            std::vector<std::string> expected = {"header.bin", "segments_table.bin", "batch_info.bin",
                                                 "segments_info.bin", "batch_data.bin"};
            // The streaming member takes the third place, straight after segments_table.bin, and
            // the other members keep their order.
            if (streaming) expected.insert(expected.begin() + 2, "segment_streaming_info.bin");
            EXPECT_EQ(names, expected);
            // Byte 3 of the header, after the three letters, tells the reader which byte order the
            // rest has.
            EXPECT_EQ(member(archive, "header.bin")[3], order == CBatchMesh::BigEndian ? 1 : 0);

            boost::intrusive_ptr<CBatchMesh> loaded = load(archive);
            expectSameMesh(*mesh, *loaded);
            // Batches come back without material (no materials.bdae) but with their geometry boxes.
            EXPECT_FALSE(loaded->getBatch(0).Material);
            EXPECT_TRUE(loaded->isDirty());
            // The box is compared apart from expectSameMesh, which does not look at the mesh's own
            // bounds.
            EXPECT_EQ(loaded->getStaticBoundingBox(), mesh->getStaticBoundingBox());
        }
    }
    // An archive without a materials member is a normal one: it loads without a line in the log.
    EXPECT_FALSE(Log.contains("Batch archive"));
}

TEST_F(BatchArchiveTest, BigEndianArchiveReversesEveryMultiByteField) {
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    const std::string little = saveToBytes(*mesh, CBatchMesh::LittleEndian, true);
    const std::string big = saveToBytes(*mesh, CBatchMesh::BigEndian, true);
    const std::string lh = member(little, "header.bin");
    const std::string bh = member(big, "header.bin");
    // Four bytes of letters and order flag, then ten 4-byte fields: 4 + 10 * 4 = 44.
    ASSERT_EQ(lh.size(), 44u);
    ASSERT_EQ(bh.size(), 44u);
    EXPECT_EQ(lh.substr(0, 3), "BAT");
    // Reverse iterators read the big-endian field from its last byte to its first. For the field
    // at 4 they start 36 from the end, at byte 7, and stop after byte 4, so bytes 7, 6, 5, 4 must
    // equal bytes 4, 5, 6, 7 of the little-endian header.
    for (size_t field = 4; field < 44; field += 4)
        EXPECT_EQ(lh.substr(field, 4), std::string(bh.rbegin() + static_cast<long>(44 - field - 4),
                                                   bh.rbegin() + static_cast<long>(44 - field)))
            << "field at " << field;
    // Streaming offsets stay little-endian in both.
    EXPECT_EQ(member(little, "segment_streaming_info.bin"), member(big, "segment_streaming_info.bin"));
    // Batch data keeps its length; one-byte colours are not reversed.
    const std::string ld = member(little, "batch_data.bin");
    const std::string bd = member(big, "batch_data.bin");
    // Equal lengths matter twice: swapping must not change the layout, and the checks below use
    // the same offsets in both members.
    ASSERT_EQ(ld.size(), bd.size());
    // Vertices start at byte 57 and the colour lies 12 bytes into the vertex, behind the position.
    EXPECT_EQ(ld.substr(57 + 12, 4), bd.substr(57 + 12, 4));
    // The first position float, bytes 57 to 60, read backwards from the big-endian member.
    EXPECT_EQ(ld.substr(57, 4), std::string(bd.rbegin() + static_cast<long>(bd.size() - 61),
                                            bd.rbegin() + static_cast<long>(bd.size() - 57)));
}

TEST_F(BatchArchiveTest, StreamingInfoHoldsSegmentDataOffsets) {
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    // Big-endian is asked for on purpose: the offsets are still little-endian, as the previous
    // test shows, and are read as such below.
    const std::string info = member(saveToBytes(*mesh, CBatchMesh::BigEndian, true), "segment_streaming_info.bin");
    // Two 4-byte offsets, vertex and index, for each of the four segments.
    ASSERT_EQ(info.size(), 8u * 4);
    // Copies the bytes out because the string's data need not be aligned for a u32. The value is
    // taken in the byte order of the machine.
    auto at = [&](u32 i) {
        u32 v;
        std::memcpy(&v, info.data() + 4 * i, 4);
        return v;
    };
    // Batch 0: 12 vertices of 16 bytes after a 57-byte head, then the 24-byte index head.
    const u32 vertexStart = 1 + 4 + 2 * 12 + 24 + 4;
    // 57 + 12 * 16 + 24 = 273, where the 16-bit indices of batch 0 begin.
    const u32 indexStart = vertexStart + 12 * 16 + 24;
    // The pairs follow the slots, in which the two one-triangle segments come before the dynamic
    // one. Three vertices of 16 bytes make a step of 48 and three indices of 2 bytes a step of 6,
    // giving 57 and 273, 105 and 279, 153 and 285. The two zeros only fill the array; the pair of
    // batch 1 is checked on its own.
    const u32 expected[8] = {vertexStart,      indexStart,      vertexStart + 48, indexStart + 6,
                             vertexStart + 96, indexStart + 12, 0,                0};
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(at(i), expected[i]) << i;
    // Batch 1 starts after batch 0's 12 indices.
    const u32 batch1 = indexStart + 24 + vertexStart;
    EXPECT_EQ(at(6), batch1);
    // 354 + 6 * 16 + 24 = 474.
    EXPECT_EQ(at(7), batch1 + 6 * 16 + 24);
}

TEST_F(BatchArchiveTest, OrderByteOtherThanOneAndMagicBytesAreNotChecked) {
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    auto members = readMembers(saveToBytes(*mesh, CBatchMesh::LittleEndian, false));
    for (auto& [name, data] : members) {
        // Replaces the three letters and the order byte. Only 1 stands for big-endian, so 2 is
        // read as little-endian, which is what the data is.
        if (name == "header.bin") data.replace(0, 4, "xyz\x02");
        // The first four bytes of batch_info.bin are not compared with anything either, so the
        // mesh must still come back whole.
        if (name == "batch_info.bin") data.replace(0, 4, "QQQQ");
    }
    boost::intrusive_ptr<CBatchMesh> loaded = load(writeMembers(members));
    expectSameMesh(*mesh, *loaded);
}

TEST_F(BatchArchiveTest, IndependentBigEndianArchiveLoads) {
    const std::string archive = golden();
    // Stops here if the script produced nothing; the checks below would only report what follows
    // from that.
    ASSERT_FALSE(archive.empty());
    boost::intrusive_ptr<CBatchMesh> mesh = load(archive);
    ASSERT_EQ(mesh->getBatchCount(), 3u);
    ASSERT_EQ(mesh->getSegmentCount(), 5u);
    EXPECT_EQ(mesh->getDynamicBatchCount(), 1u);
    EXPECT_EQ(mesh->getStaticBoundingBox(), core::aabbox3df(-1.f, -2.f, -3.f, 4.f, 5.f, 6.f));

    // Slots 0 and 1 belong to no batch and stay zero.
    for (u32 slot : {0u, 1u}) {
        EXPECT_EQ(mesh->getSlot(slot)->Table, nullptr);
        EXPECT_EQ(mesh->getSlot(slot)->Enabled, 0);
        EXPECT_EQ(mesh->getSlot(slot)->Box, nullptr);
    }
    struct Expected {
        u32 First, End;
        u8 Enabled;
        s16 Layer;
        u16 FirstVertex, EndVertex;
        core::aabbox3df Box;
    };
    // The segments of slots 2, 3 and 4 in order. Index and vertex ranges count within a batch,
    // which is why the third, in batch 1, starts at 0 again.
    const Expected segments[3] = {{0, 3, 1, -5, 0, 3, {0, 0, -2, 2, 4, 0}},
                                  {3, 6, 0, 7, 3, 6, {3, 6, -5, 5, 10, -3}},
                                  {0, 3, 1, 0, 0, 3, {0, 1, 2, 9, 10, 11}}};
    for (u32 k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Segment& s = *mesh->getSlot(2 + k);
        const Expected& e = segments[k];
        EXPECT_EQ(s.Id, 2 + k) << "the record's own id does not move it";
        EXPECT_EQ(s.FirstIndex, e.First);
        EXPECT_EQ(s.EndIndex, e.End);
        // The record gives one end, and loading sets both end fields from it.
        EXPECT_EQ(s.EndIndex2, e.End);
        EXPECT_EQ(s.Enabled, e.Enabled);
        EXPECT_EQ(s.Layer, e.Layer);
        EXPECT_EQ(s.FirstVertex, e.FirstVertex);
        EXPECT_EQ(s.EndVertex, e.EndVertex);
        ASSERT_TRUE(s.Box);
        EXPECT_EQ(*s.Box, e.Box);
    }
    EXPECT_EQ(mesh->getBatch(0).FirstSegment, 2);
    EXPECT_EQ(mesh->getBatch(0).EndSegment, 4);
    EXPECT_EQ(mesh->getBatch(1).FirstSegment, 4);
    EXPECT_EQ(mesh->getBatch(2).FirstSegment, 0);
    // Batch 2 has geometry but no segments; its range is the empty one from 0 to 0.
    EXPECT_EQ(mesh->getBatch(2).EndSegment, 0);
    // The index is kept although no materials came with the archive, so saving again does not lose
    // it.
    EXPECT_EQ(mesh->getBatch(1).MaterialIndex, 1);

    // Batch 0: float positions, quantised signed 16-bit texture coordinates, byte colours.
    const CVertexStreams& s0 = *mesh->getBatch(0).MeshBuffer->getVertexStreams();
    EXPECT_EQ(s0.getAttributeMask(), 0x1u | 0x2u | (1u << EVA_COLOR0));
    EXPECT_EQ(s0.getVertexCount(), 6u);
    // Both quantisation flags are masked in and just the one of texture coordinate set 0 may be
    // set, since the positions are floats.
    EXPECT_EQ(s0.getFlags() & (EVSF_QUANTIZED_POSITION | getQuantizedTexCoordFlag(0)), getQuantizedTexCoordFlag(0));
    // Block 1 serves texture coordinate set 0, because block 0 is the one for positions.
    EXPECT_EQ(s0.getDequantizationBlocks()[1].Scale[1], 0.25f);
    EXPECT_EQ(s0.getDequantizationBlocks()[1].Offset[1], 2.f);
    const u8* v0 = static_cast<const u8*>(s0.getStreams()[0].Buffer->getData());
    // 12 bytes of position, 4 of texture coordinates and 4 of colour. The offsets 12 and 16 in the
    // loop follow from this.
    ASSERT_EQ(s0.getStreams()[0].Stride, 20);
    for (u32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        f32 p[3];
        s16 t[2];
        // Copied out instead of cast, as the bytes are only known as u8 data.
        std::memcpy(p, v0 + 20 * i, 12);
        std::memcpy(t, v0 + 20 * i + 12, 4);
        EXPECT_EQ(p[0], static_cast<f32>(i));
        EXPECT_EQ(p[1], 2.f * i);
        EXPECT_EQ(p[2], -static_cast<f32>(i));
        EXPECT_EQ(t[0], 10 * static_cast<s32>(i));
        // A negative value shows that the components are read as signed and that their bytes were
        // swapped.
        EXPECT_EQ(t[1], -static_cast<s32>(i));
        EXPECT_EQ(v0[20 * i + 16], i);
        EXPECT_EQ(v0[20 * i + 17], 0x10 + i);
        EXPECT_EQ(v0[20 * i + 19], 0xFF);
    }
    const SPrimitiveStream& p0 = mesh->getBatch(0).MeshBuffer->getPrimitiveStream();
    EXPECT_EQ(p0.IndexType, EIT_16BIT);
    // The archive is big-endian, but the loaded buffer holds the low byte first: index 1 is stored
    // as 1, 0.
    EXPECT_EQ(bufferBytes(p0.IndexBuffer.get()), (std::vector<u8>{0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}));

    // Batch 1: quantised unsigned 16-bit positions, 8-bit indices.
    const CVertexStreams& s1 = *mesh->getBatch(1).MeshBuffer->getVertexStreams();
    EXPECT_TRUE(s1.getFlags() & EVSF_QUANTIZED_POSITION);
    u16 second[3];
    // The vertices of batch 1 are 10 bytes long, so this is vertex 1; its three 16-bit positions
    // fill the first 6 bytes.
    std::memcpy(second, static_cast<const u8*>(s1.getStreams()[0].Buffer->getData()) + 10, 6);
    EXPECT_EQ(second[0], 10);
    EXPECT_EQ(second[2], 14);
    EXPECT_EQ(static_cast<const u8*>(s1.getStreams()[0].Buffer->getData())[10 + 6], 0x41);
    const SPrimitiveStream& p1 = mesh->getBatch(1).MeshBuffer->getPrimitiveStream();
    EXPECT_EQ(p1.IndexType, 0);
    // One byte per index, so there is nothing to swap and the order 2, 1, 0 must survive as it is.
    EXPECT_EQ(bufferBytes(p1.IndexBuffer.get()), (std::vector<u8>{2, 1, 0}));

    // Batch 2: no indices; the count is end minus first; its dynamic flag comes back.
    const SPrimitiveStream& p2 = mesh->getBatch(2).MeshBuffer->getPrimitiveStream();
    EXPECT_FALSE(p2.IndexBuffer);
    EXPECT_EQ(p2.IndexType, EIT_NONE);
    EXPECT_EQ(p2.ElementCount, 3u);
    EXPECT_EQ(p2.PrimitiveType, EPT_TRIANGLE_STRIP);
    EXPECT_TRUE(mesh->getBatch(2).MeshBuffer->isDynamic());

    // The loaded mesh saves and loads back the same in both orders.
    for (u32 order : {CBatchMesh::LittleEndian, CBatchMesh::BigEndian}) {
        SCOPED_TRACE(order);
        boost::intrusive_ptr<CBatchMesh> again = load(saveToBytes(*mesh, order, true));
        // Covers layouts that the built mesh does not have: quantised values, 8-bit indices, a
        // batch without indices, and slots outside every batch.
        expectSameMesh(*mesh, *again);
        EXPECT_EQ(again->getBatch(1).MaterialIndex, 1);
    }
}

TEST_F(BatchArchiveTest, ArchiveWithoutBatchesKeepsTheHeaderBox) {
    CBatchMesh empty;
    // Differs from the box patched in below, so the check can tell the header's box from a
    // leftover one.
    empty.setBoundingBox(core::aabbox3df(1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
    auto members = readMembers(saveToBytes(empty, CBatchMesh::BigEndian, false));
    // A box written by another tool.
    const f32 box[6] = {-7.f, -8.f, -9.f, 7.f, 8.f, 9.f};
    // The box is the header's first six fields, from byte 4. The values go in as raw float bits,
    // high byte first to suit the big-endian archive.
    for (u32 i = 0; i < 6; ++i) putU32(memberOf(members, "header.bin"), 4 + 4 * i, std::bit_cast<u32>(box[i]), true);
    boost::intrusive_ptr<CBatchMesh> loaded = load(writeMembers(members));
    EXPECT_EQ(loaded->getBatchCount(), 0u);
    // There is no geometry to compute a box from, so the one in the header has to be taken over.
    EXPECT_EQ(loaded->getBoundingBox(), core::aabbox3df(-7.f, -8.f, -9.f, 7.f, 8.f, 9.f));
}

TEST_F(BatchArchiveTest, LoadingReplacesWhatTheMeshHeld) {
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    const std::string archive = saveToBytes(*mesh, CBatchMesh::LittleEndian, false);
    // Holds one batch of five segments, more than the four being loaded, so segments left over
    // from before would show up in the count.
    boost::intrusive_ptr<CBatchMesh> target = build({{false, {{1}, {1}, {1}, {1}, {1}}}});
    boost::intrusive_ptr<io::IReadFile> file = memoryFile(archive);
    EXPECT_TRUE(target->loadArchive(file.get(), Driver.get(), nullptr, nullptr));
    expectSameMesh(*mesh, *target);
}

// One damage of a member: the edit, and the line the refusal logs.
struct SDamage {
    const char* Name;
    // Changes a copy of the archive's members, which is packed again before loading.
    std::function<void(std::vector<std::pair<std::string, std::string>>&)> Edit;
    // Searched for within the log line, so a part of the line is enough.
    const char* Line;
};

// Leaves the member out altogether, unlike truncate, which keeps it with fewer bytes.
auto drop(const char* name) {
    return [name](std::vector<std::pair<std::string, std::string>>& m) {
        std::erase_if(m, [&](const auto& entry) { return entry.first == name; });
    };
}
// The size must be below the present one, since resize would otherwise add zeros. Example: batch
// 0's indices fill bytes 273 to 296 of batch_data.bin, so cutting at 280 leaves too few for the 12
// indices its head announces.
auto truncate(const char* name, size_t size) {
    return [name, size](std::vector<std::pair<std::string, std::string>>& m) { memberOf(m, name).resize(size); };
}
// Overwrites four bytes inside the member. Example: a vertex count of 0x10000000 times 16 bytes is
// 0x100000000, which is 0 in 32 bits; the row is refused only if the size check does not wrap.
auto setU32(const char* name, size_t offset, u32 value) {
    return [name, offset, value](std::vector<std::pair<std::string, std::string>>& m) {
        putU32(memberOf(m, name), offset, value);
    };
}
// Overwrites two bytes inside the member. Example: index 0 of batch 0 becomes 500, which no longer
// names one of its 12 vertices.
auto setU16(const char* name, size_t offset, u16 value) {
    return [name, offset, value](std::vector<std::pair<std::string, std::string>>& m) {
        putU16(memberOf(m, name), offset, value);
    };
}
// Overwrites one byte. Example: with the order flag set to 1 over little-endian data, the segment
// count 4 is read as 0x04000000 and fails as too many segments.
auto setU8(const char* name, size_t offset, u8 value) {
    return [name, offset, value](std::vector<std::pair<std::string, std::string>>& m) {
        memberOf(m, name)[offset] = static_cast<char>(value);
    };
}

// Each row changes one thing in a valid archive and names the check that must stop it. Stream
// records are 12 bytes, so 5 + 12 is the offset field of the colour: moved to 14, its four bytes
// end at 18 in a 16-byte vertex. Segment records are 49 bytes, so 3 * 49 is the first one of batch
// 1, whose slot 0 already belongs to batch 0. Batch 0 with three segments from slot 3 would need
// slots up to 5, but there are four.
TEST_F(BatchArchiveTest, DamagedArchivesAreRefused) {
    // Little-endian layout of the prepared mesh: batch_data of batch 0 holds its flag, the stream
    // count at 1, two records from 5, the position block from 29, the vertex count at 53, 12
    // vertices of 16 bytes from 57, the index head from 249 and 12 indices from 273.
    const SDamage damages[] = {
        {"no header", drop("header.bin"), "Batch archive: missing header.bin"},
        {"no table", drop("segments_table.bin"), "Batch archive: missing segments_table.bin"},
        {"no batch info", drop("batch_info.bin"), "Batch archive: missing batch_info.bin"},
        {"no segments", drop("segments_info.bin"), "Batch archive: missing segments_info.bin"},
        {"no batch data", drop("batch_data.bin"), "Batch archive: missing batch_data.bin"},
        {"short header", truncate("header.bin", 40), "header.bin cut short"},
        {"segment count past 16 bits", setU32("header.bin", 36, 70000), "too many segments"},
        {"big-endian flag on little-endian data", setU8("header.bin", 3, 1), "too many segments"},
        {"dynamic batches past batches", setU32("header.bin", 28, 3), "more dynamic batches than batches"},
        {"huge batch count", setU32("header.bin", 32, 1000000), "batch count larger than the batch members"},
        {"short table", truncate("segments_table.bin", 24), "segments_table.bin cut short"},
        {"short batch head", truncate("batch_info.bin", 50), "batch_info.bin cut short"},
        {"static past segments", setU16("batch_info.bin", 6, 5), "more static segments than segments"},
        {"segments past the slots", setU16("batch_info.bin", 4, 9), "batch has more segments than the archive"},
        {"maps past the member", setU16("batch_info.bin", 8, 1000), "batch_info.bin cut short"},
        {"first slot past the end", setU32("segments_info.bin", 0, 3), "outside the segment slots or shared"},
        {"two batches in one slot", setU32("segments_info.bin", 3 * 49, 0), "outside the segment slots or shared"},
        {"short segments", truncate("segments_info.bin", 60), "segments_info.bin cut short"},
        {"index range past the indices", setU32("segments_info.bin", 32, 100), "segment ranges outside their batch data"},
        {"vertex range past the vertices", setU16("segments_info.bin", 45, 200), "segment ranges outside their batch data"},
        {"too many streams", setU32("batch_data.bin", 1, 31), "too many vertex streams"},
        {"unknown attribute", setU16("batch_data.bin", 5 + 4, 40), "bad vertex stream record"},
        {"unknown value type", setU16("batch_data.bin", 5 + 6, 9), "bad vertex stream record"},
        {"value past the vertex", setU32("batch_data.bin", 5 + 12, 14), "bad vertex stream record"},
        {"huge vertex count", setU32("batch_data.bin", 53, 0x10000000), "vertex data larger than the file"},
        {"unknown primitive type", setU32("batch_data.bin", 249, 9), "unknown primitive type"},
        {"unknown index type", setU32("batch_data.bin", 253, 7), "unknown index type"},
        {"huge index count", setU32("batch_data.bin", 257, 0x20000000), "index data larger than the file"},
        {"short index data", truncate("batch_data.bin", 280), "index data larger than the file"},
        {"vertex range reversed", setU32("batch_data.bin", 265, 13), "bad vertex range"},
        {"index past the vertices", setU16("batch_data.bin", 273, 500), "indices or vertex range outside the vertices"},
        {"short batch data", truncate("batch_data.bin", 150), "batch_data.bin holds a damaged batch"},
        {"batch data shorter than its batches", truncate("batch_data.bin", 100), "batch count larger than the batch members"},
    };
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    const auto members = readMembers(saveToBytes(*mesh, CBatchMesh::LittleEndian, false));
    // Taken while the source mesh is alive, so its own boxes are part of the number and only those
    // of a refused load can change it.
    const u32 boxes = CBatchMesh::getPooledBoxCount();
    for (const SDamage& d : damages) {
        SCOPED_TRACE(d.Name);
        // Without this a line logged for an earlier row could satisfy the check of this one.
        Log.clear();
        // A fresh copy for each row, so the damages do not add up.
        auto damaged = members;
        d.Edit(damaged);
        boost::intrusive_ptr<CBatchMesh> loaded = load(writeMembers(damaged), false);
        EXPECT_TRUE(Log.contains(d.Line));
        EXPECT_EQ(loaded->getBatchCount(), 0u);
        EXPECT_EQ(loaded->getSegmentCount(), 0u);
        // A load may already have taken boxes when it meets the damage; it must give them back to
        // the pool.
        EXPECT_EQ(CBatchMesh::getPooledBoxCount(), boxes);
    }
}

TEST_F(BatchArchiveTest, TableEntryOfAnUncoveredSlotMustNameASegment) {
    auto members = readMembers(golden());
    // Slot 0 of this archive belongs to no batch, so no segment record overwrites its table entry.
    // The entry 9 is still refused, because the archive has only 5 segments.
    putU32(memberOf(members, "segments_table.bin"), 0, 9, true);
    load(writeMembers(members), false);
    EXPECT_TRUE(Log.contains("segments table names a missing segment"));
}

TEST_F(BatchArchiveTest, NonArchivesAndMissingDriverAreRefused) {
    load("not a zip archive at all", false);
    // A file that is not an archive has no members, so it is refused with the same line as an
    // archive without a header.
    EXPECT_TRUE(Log.contains("Batch archive: missing header.bin"));
    Log.clear();
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    const std::string archive = saveToBytes(*mesh, CBatchMesh::LittleEndian, false);
    boost::intrusive_ptr<io::IReadFile> file = memoryFile(archive);
    CBatchMesh target;
    EXPECT_FALSE(target.loadArchive(file.get(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(Log.contains("no video driver"));
    // A null file is refused before it is read; just the result is checked here.
    EXPECT_FALSE(target.loadArchive(nullptr, Driver.get(), nullptr, nullptr));
}

TEST_F(BatchArchiveTest, MeshWithABatchWithoutBufferIsNotSaved) {
    CBatchMesh mesh;
    mesh.addBatch();
    io::CMemoryWriteFile out;
    EXPECT_FALSE(mesh.saveArchive(&out, CBatchMesh::LittleEndian, false));
    // The batches are checked before the first byte goes out, so a refused save leaves no partial
    // archive behind.
    EXPECT_EQ(out.getSize(), 0);
    EXPECT_TRUE(Log.contains("without mesh buffer"));
}

TEST_F(BatchArchiveTest, SegmentRecordPadsThreeByteColoursAndRoundTripsBigEndian) {
    // Float positions and three-byte colours: 15 bytes of values in a 16-byte vertex.
    const u8 raw[2][16] = {{0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 1, 2, 3, 0xEE},
                           {0, 0, 128, 64, 0, 0, 160, 64, 0, 0, 192, 64, 4, 5, 6, 0xEE}};
    boost::intrusive_ptr<IBuffer> vb;
    void* vertexData = IBuffer::allocateClientData(32);
    std::memcpy(vertexData, raw, 32);
    Driver->createBuffer(vb, EBT_VERTEX, EBU_CLIENT_ONLY, 32, vertexData, true);
    boost::intrusive_ptr<IBuffer> ib;
    void* indexData = IBuffer::allocateClientData(8);
    // The second index has four different bytes, so a wrong byte order cannot go unnoticed.
    const u32 indices[2] = {1, 0x01020304};
    std::memcpy(indexData, indices, 8);
    Driver->createBuffer(ib, EBT_INDEX, EBU_CLIENT_ONLY, 8, indexData, true);

    SBatchSegmentData data;
    data.Flags = 5;
    data.Streams = CVertexStreams::allocate(getVertexAttributeMask(EVA_POSITION) | getVertexAttributeMask(EVA_COLOR0));
    // Both streams share one buffer with a stride of 16. The colour takes bytes 12 to 14, and byte
    // 15 belongs to no stream.
    SVertexStreamDescription d[2] = {{vb.get(), 0, EVAVT_FLOAT, 3, 16}, {vb.get(), 12, EVAVT_UBYTE, 3, 16}};
    data.Streams->setStreams(d, data.Streams->getAttributeMask(), false);
    data.Streams->setVertexCount(2);
    data.Primitives = SPrimitiveStream(ib, 0, 2, 0, 2, EIT_32BIT, EPT_LINES);
    // 12 + 3 = 15 bytes of values, rounded up to 16 so that the floats of the next vertex stay
    // aligned to 4.
    EXPECT_EQ(getPackedVertexSize(*data.Streams), 16u);

    io::CMemoryWriteFile out;
    u32 vertexOffset = 0, primitiveHeader = 0;
    // Hands back where the vertices begin in the record and how long the index head is. The
    // streaming offsets of an archive are sums of the same parts.
    writeSegmentData(data, &out, true, vertexOffset, primitiveHeader);
    // Flag, stream count, two records of 12 bytes, position block and vertex count add up to 57.
    EXPECT_EQ(vertexOffset, 1u + 4 + 24 + 24 + 4);
    EXPECT_EQ(primitiveHeader, 24u);
    // 57 + 32 bytes of vertices + 24 of index head + 8 of indices = 121.
    ASSERT_EQ(out.getSize(), static_cast<s32>(vertexOffset + 32 + 24 + 8));
    const u8* bytes = out.getData();
    // The source has 0xEE in this place. Writing zero keeps stray bytes out of the record, so
    // equal meshes give equal files.
    EXPECT_EQ(bytes[vertexOffset + 15], 0) << "padding is written as zero";
    EXPECT_EQ(bytes[vertexOffset + 12], 1) << "byte components are not reversed";
    EXPECT_EQ(bytes[vertexOffset + 3], 0) << "floats are reversed";
    // The first float is 1.0, or 0x3F800000. Its highest byte, 0x3F = 63, now comes first, where
    // the source has it last.
    EXPECT_EQ(bytes[vertexOffset + 0], 63);
    // Byte 117 opens the second index, 0x01020304, whose highest byte is 1.
    EXPECT_EQ(bytes[vertexOffset + 32 + 24 + 4], 1) << "32-bit indices are reversed";

    const std::string record(reinterpret_cast<const char*>(bytes), static_cast<size_t>(out.getSize()));
    boost::intrusive_ptr<io::IReadFile> file = memoryFile(record, "record.bin");
    boost::intrusive_ptr<SBatchSegmentData> back;
    ASSERT_TRUE(readSegmentData(back, file.get(), true, Driver.get()));
    EXPECT_EQ(back->Flags, 5);
    EXPECT_EQ(back->Reserved, 0u);
    EXPECT_EQ(back->Streams->getVertexCount(), 2u);
    const SVertexStream& color = back->Streams->getStreams()[1];
    EXPECT_EQ(color.Offset, 12u);
    EXPECT_EQ(color.ComponentCount, 3);
    const u8* v = static_cast<const u8*>(back->Streams->getStreams()[0].Buffer->getData());
    // Only the 15 bytes of values are compared; the padding byte came back as zero and would
    // differ from the source.
    EXPECT_EQ(0, std::memcmp(v, raw[0], 15));
    EXPECT_EQ(0, std::memcmp(v + 16, raw[1], 15));
    u32 readIndices[2];
    std::memcpy(readIndices, back->Primitives.IndexBuffer->getData(), 8);
    EXPECT_EQ(readIndices[1], 0x01020304u);
    EXPECT_EQ(back->Primitives.PrimitiveType, EPT_LINES);

    // Cut anywhere, the record is refused.
    for (size_t cut : {size_t(0), size_t(3), size_t(vertexOffset + 5), record.size() - 1}) {
        const std::string shortRecord = record.substr(0, cut);
        boost::intrusive_ptr<io::IReadFile> shortFile = memoryFile(shortRecord, "record.bin");
        EXPECT_FALSE(readSegmentData(back, shortFile.get(), true, Driver.get())) << cut;
        // back still holds the result of the good read when the first cut is tried, so a failed
        // read has to clear it and not leave old data.
        EXPECT_FALSE(back);
    }
}

// Two materials of one effect of one technique ("One") or two ("Two"); renderers are shared by
// name, so the two effects need their own.
std::string materialsFile(int techniques) {
    // The effect gets its own name for each technique count, so a test that uses both does not
    // receive the renderer of the other.
    const std::string effect = techniques == 2 ? "Two" : "One";
    // The raw string is closed and opened again around each inserted name; the pieces only form
    // valid JSON together.
    std::string source = R"json({"effects": [{"name": ")json" + effect + R"json(",
        "params": [{"name": "Tint", "type": "colorf", "default": [1, 1, 1, 1]}],
        "techniques": [
          {"name": "A", "passes": [{"glsl": {"vertex": {"name": "a.vsh", "source": "void main() { gl_Position = vec4(0.0); }"},
              "fragment": {"name": "a.fsh", "source": "precision mediump float;\nuniform vec4 Tint;\nvoid main() { gl_FragColor = Tint; }"}}}]})json";
    // Technique B halves the tint in a fragment shader of its own name, so it is a second program
    // and not a copy of A.
    if (techniques == 2)
        source += R"json(,
          {"name": "B", "passes": [{"glsl": {"vertex": {"name": "a.vsh", "source": "void main() { gl_Position = vec4(0.0); }"},
              "fragment": {"name": "b.fsh", "source": "precision mediump float;\nuniform vec4 Tint;\nvoid main() { gl_FragColor = Tint * 0.5; }"}}}]})json";
    source += R"json(]}],
      "materials": [{"name": "Plain", "effect": ")json" + effect + R"json("},
                    {"name": "Tinted", "effect": ")json" + effect + R"json(", "technique": ")json";
    // Tinted names the last technique. With two of them this is index 1, while Plain names none
    // and gets index 0.
    source += techniques == 2 ? "B" : "A";
    source += R"json(", "values": {"Tint": [0.25, 0.5, 0.75, 1]}}]})json";
    return scenetest::compileEffects(source);
}  // namespace batch_archive_test
}

// The stream each attribute slot of batch b's technique t, pass p reads: distinct per map.
u8 mappedStream(u32 b, u8 t, u8 p, u32 slot) {
    // Every third slot gets a stream and the others get none. Batch 1, technique 1, pass 0 gives
    // slot 6 the value 2 + 10 + 20 = 32, and slot 7 has no stream. The steps of 10 and 20 keep the
    // four maps apart, so a map loaded into the wrong place is noticed.
    return slot % 3 == 0 ? static_cast<u8>(slot / 3 + 10 * b + 20 * t + p) : CVertexAttributeMap::NoStream;
}

TEST_F(BatchArchiveTest, MaterialsFileGivesBatchesTheirMaterialsAndAttributeMaps) {
    const std::string bdae = materialsFile(2);
    boost::intrusive_ptr<io::IReadFile> bdaeFile = memoryFile(bdae, "materials.bdae");
    collada::CColladaDatabase database(bdaeFile.get(), nullptr);
    ASSERT_EQ(database.getMaterialCount(), 2u);

    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    for (u32 b = 0; b < 2; ++b) {
        // Material b goes to batch b, which matches the index a built batch is saved with.
        boost::intrusive_ptr<CMaterial> material = database.constructMaterial(Driver.get(), b);
        ASSERT_TRUE(material && material->getRenderer());
        CMaterialRenderer* renderer = material->getRenderer();
        // Passes are counted over all techniques: two techniques of one pass each.
        ASSERT_EQ(renderer->getPassCount(), 2u);
        // The maps are created for this renderer, so they have room for exactly its techniques and
        // passes.
        boost::intrusive_ptr<CMaterialVertexAttributeMap> maps = CMaterialVertexAttributeMap::create(renderer);
        for (u8 t = 0; t < renderer->getTechniqueCount(); ++t) {
            boost::intrusive_ptr<CVertexAttributeMap> map(new CVertexAttributeMap(), false);
            for (u32 slot = 0; slot < EVA_COUNT; ++slot) map->setStreamIndex(slot, mappedStream(b, t, 0, slot));
            ASSERT_TRUE(maps->set(t, 0, map));
        }
        mesh->setMaterial(b, material, maps);
    }

    for (u32 order : {CBatchMesh::LittleEndian, CBatchMesh::BigEndian}) {
        SCOPED_TRACE(order);
        auto members = readMembers(saveToBytes(*mesh, order, false));
        // The scene file is put in front of the saved members, the place the content tool gives it
        // too.
        members.insert(members.begin(), {"materials.bdae", bdae});
        boost::intrusive_ptr<CBatchMesh> loaded = load(writeMembers(members));
        // Compares the geometry alone; materials and maps are checked one by one below.
        expectSameMesh(*mesh, *loaded);
        for (u32 b = 0; b < 2; ++b) {
            SCOPED_TRACE("batch " + std::to_string(b));
            const CBatchMesh::SBatch& batch = loaded->getBatch(b);
            EXPECT_EQ(batch.MaterialIndex, b) << "a built batch is saved with its own index";
            ASSERT_TRUE(batch.Material && batch.AttributeMap);
            EXPECT_STREQ(batch.Material->getName().c_str(), b == 0 ? "Plain" : "Tinted");
            // Batch 0 uses Plain with technique 0 and batch 1 uses Tinted with technique 1, so the
            // index b fits both.
            EXPECT_EQ(batch.Material->getSelectedTechnique(), b);
            CMaterialRenderer* renderer = batch.Material->getRenderer();
            EXPECT_STREQ(renderer->getName(), "Two");
            // The loaded maps must point to the renderer of the loaded material, since technique
            // and pass numbers have a meaning only there.
            EXPECT_EQ(batch.AttributeMap->getRenderer(), renderer);
            for (u8 t = 0; t < 2; ++t) {
                const CVertexAttributeMap* map = batch.AttributeMap->get(t, 0).get();
                ASSERT_TRUE(map) << "technique " << int(t);
                for (u32 slot = 0; slot < EVA_COUNT; ++slot)
                    EXPECT_EQ(map->getStreamIndex(slot), mappedStream(b, t, 0, slot)) << int(t) << " " << slot;
            }
        }
        // The effect's default tint is white, so these values can only come from the material's
        // own entry.
        SColorf tint;
        CMaterial& tinted = *loaded->getBatch(1).Material;
        ASSERT_TRUE(tinted.getParameter(tinted.getRenderer()->getParameterID("Tint"), 0, tint));
        EXPECT_EQ(tint, SColorf(0.25f, 0.5f, 0.75f, 1.0f));
    }
    EXPECT_FALSE(Log.contains("Batch archive"));
}

TEST_F(BatchArchiveTest, MaterialsThatCannotServeABatchLeaveItWithoutOrRefuseTheArchive) {
    // The saved batches carry two-pass maps: two techniques of one pass each.
    boost::intrusive_ptr<CBatchMesh> mesh = preparedMesh();
    {
        const std::string bdae = materialsFile(2);
        boost::intrusive_ptr<io::IReadFile> file = memoryFile(bdae, "materials.bdae");
        collada::CColladaDatabase database(file.get(), nullptr);
        for (u32 b = 0; b < 2; ++b) {
            boost::intrusive_ptr<CMaterial> material = database.constructMaterial(Driver.get(), b);
            ASSERT_TRUE(material);
            // The contents of the maps do not matter here, only their shape of two techniques with
            // one pass each, which is saved along with the batches.
            mesh->setMaterial(b, material, CMaterialVertexAttributeMap::create(material->getRenderer()));
        }
    }
    // The effect keeps its name and both techniques, so the maps of batch 0 still fit. Only the
    // second material is left out, which makes index 1 of batch 1 point past the list.
    const std::string oneMaterial = [] {
        // Only "Plain": batch 1's material index names nothing.
        std::string source = R"json({"effects": [{"name": "Two", "techniques": [
            {"name": "A", "passes": [{"glsl": {"vertex": {"name": "a.vsh", "source": "void main() { gl_Position = vec4(0.0); }"},
              "fragment": {"name": "a.fsh", "source": "void main() { gl_FragColor = vec4(1.0); }"}}}]},
            {"name": "B", "passes": [{"glsl": {"vertex": {"name": "a.vsh", "source": "void main() { gl_Position = vec4(0.0); }"},
              "fragment": {"name": "b.fsh", "source": "void main() { gl_FragColor = vec4(0.5); }"}}}]}]}],
          "materials": [{"name": "Plain", "effect": "Two"}]})json";
        return scenetest::compileEffects(source);
    }();
    // Tells mild trouble from refusal: an unreadable scene file or an index past the list costs a
    // batch its material, while maps of the wrong shape cost the whole archive.
    struct Case {
        const char* what;
        std::string bdae;
        bool loads;
        bool material0, material1;
        // Null where the test expects no particular log line.
        const char* line;
    } cases[] = {
        {"unreadable materials", "not a scene file", true, false, false,
         "Batch archive: materials.bdae could not be read; batches have no material"},
        {"material index past the materials", oneMaterial, true, true, false, nullptr},
        {"one-pass effect against two-pass maps", materialsFile(1), false, false, false,
         "Batch archive: attribute maps do not match the batch material"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log.clear();
        auto members = readMembers(saveToBytes(*mesh, CBatchMesh::LittleEndian, false));
        members.insert(members.begin(), {"materials.bdae", c.bdae});
        boost::intrusive_ptr<CBatchMesh> loaded = load(writeMembers(members), c.loads);
        if (c.line) EXPECT_TRUE(Log.contains(c.line));
        // A refused load must leave neither batches nor segments, even though the geometry itself
        // was valid.
        if (!c.loads) {
            EXPECT_EQ(loaded->getBatchCount(), 0u);
            EXPECT_EQ(loaded->getSegmentCount(), 0u);
            continue;
        }
        // Geometry loads whatever became of the materials; maps only come with a material.
        expectSameMesh(*mesh, *loaded);
        EXPECT_EQ(loaded->getBatch(0).Material != nullptr, c.material0);
        EXPECT_EQ(loaded->getBatch(1).Material != nullptr, c.material1);
        // The archive does hold maps for this batch, but without a material they have no renderer
        // to belong to and are left out.
        EXPECT_EQ(loaded->getBatch(1).AttributeMap != nullptr, c.material1);
    }
}

// The content tool's batch descriptions: materials from an inline effect source load with the
// archive; descriptions that cannot give every batch its material are refused.
TEST_F(BatchArchiveTest, ContentToolWritesBatchMaterialsOrRefusesTheDescription) {
    const std::string effects = R"json({"effects": [{"name": "Tool Colour", "techniques": [{"name": "Default",
        "passes": [{"glsl": {"vertex": {"name": "t.vsh", "source": "void main() { gl_Position = vec4(0.0); }"},
                             "fragment": {"name": "t.fsh", "source": "void main() { gl_FragColor = vec4(1.0); }"}}}]}]}]})json";
    const std::string list = R"json([{"name": "First", "effect": "Tool Colour"}, {"name": "Second", "effect": "Tool Colour"}])json";
    const std::string quads = R"json("quads": [{"origin": [0, 0, 0], "size": [1, 1]}])json";
    // Puts a description together from its two parts, so each refused case below can spoil one of
    // them and keep the other valid.
    auto description = [&](const std::string& batches, const std::string& materials) {
        return "{\"materials\": " + materials + ", \"batches\": [" + batches + "]}";
    };
    const std::string materials = "{\"effects\": " + effects + ", \"list\": " + list + "}";

    std::string archive, error;
    // The batches name their materials in reverse, 1 then 0, so a tool that simply counted the
    // batches would be caught.
    ASSERT_TRUE(qxtools::buildBatchArchive(
        scenetest::parseJson(description("{\"material\": 1, " + quads + "}, {\"material\": 0, " + quads + "}", materials)),
        ".", archive, &error))
        << error;
    EXPECT_EQ(memberOrder(archive).front(), "materials.bdae");
    boost::intrusive_ptr<CBatchMesh> loaded = load(archive);
    ASSERT_EQ(loaded->getBatchCount(), 2u);
    for (u32 b = 0; b < 2; ++b) {
        ASSERT_TRUE(loaded->getBatch(b).Material);
        EXPECT_STREQ(loaded->getBatch(b).Material->getName().c_str(), b == 0 ? "Second" : "First");
        // Batch 0 has index 1 and batch 1 has index 0, as described, and not the batch's own
        // number.
        EXPECT_EQ(loaded->getBatch(b).MaterialIndex, 1 - b);
    }

    // Each description has one flaw, paired with a part of the message that must explain it.
    const struct {
        const char* what;
        std::string source;
        const char* error;
    } refused[] = {
        {"batch without material", description("{" + quads + "}", materials), "each batch needs \"material\""},
        {"material past the list", description("{\"material\": 2, " + quads + "}", materials),
         "each batch needs \"material\""},
        {"materials without effects", description("{\"material\": 0, " + quads + "}", "{\"list\": " + list + "}"),
         "\"materials\" needs \"effects\""},
        {"missing effect source file", description("{\"material\": 0, " + quads + "}",
                                                   "{\"effects\": \"no_such_effects.json\", \"list\": " + list + "}"),
         "no_such_effects.json"},
        {"material of an unknown effect",
         description("{\"material\": 0, " + quads + "}",
                     "{\"effects\": " + effects + ", \"list\": [{\"name\": \"X\", \"effect\": \"Nowhere\"}]}"),
         "unknown effect Nowhere"},
    };
    // Relative names of effect files are looked up in this directory. The test puts nothing into
    // it, so the named file cannot be found.
    qxtest::TempDir dir;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so a message from the case before cannot pass for this one.
        error.clear();
        EXPECT_FALSE(qxtools::buildBatchArchive(scenetest::parseJson(c.source), dir.path(), archive, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace
} // namespace batchmeshtest
