// Segmented batch archives: a zip archive of fixed members holding one batch mesh. Read with the
// zip reader (members stored or deflated), written with the zip writer (stored members).
#include "scene/CBatchMesh.h"

#include "BatchDataIO.h"
#include "CMemoryWriteFile.h"
#include "CZipReader.h"
#include "CZipWriter.h"
#include "collada/CColladaDatabase.h"
#include "os.h"
#include "scene/SBatchSegment.h"

#include <cstring>
#include <memory>
#include <string>

namespace zorvik::scene {

using namespace batchio;

namespace {

constexpr u32 AttributeMapSize = video::EVA_COUNT;
static_assert(AttributeMapSize == 30);
// Smallest batch head and smallest mesh-buffer record: the counts of a damaged header are checked
// against them before anything is reserved.
constexpr u32 MinBatchHeadSize = 12;
constexpr u32 MinMeshBufferSize = 1 + 4 + 24 + 4 + 24;

// The false argument takes over the reference that comes with the opened file instead of adding a
// second one; a null result stays null for the callers to test.
boost::intrusive_ptr<io::IReadFile> adoptFile(io::IReadFile* file) { return boost::intrusive_ptr<io::IReadFile>(file, false); }

// The four bytes are copied rather than read through a cast pointer, so an unaligned offset is
// allowed. Swapping on bigEndian presumes a little-endian host: 00 00 00 02 loads as 0x02000000
// and becomes 2.
u32 readHeaderU32(const u8* bytes, bool bigEndian) {
    u32 v;
    std::memcpy(&v, bytes, 4);
    return bigEndian ? reverse32(v) : v;
}

f32 readHeaderF32(const u8* bytes, bool bigEndian) { return std::bit_cast<f32>(readHeaderU32(bytes, bigEndian)); }

} // namespace

// Shared error exit of loadArchive: after logging, clear drops whatever was loaded so far, so a
// failed load leaves an empty mesh instead of half the batches. The false result can be returned
// directly.
bool CBatchMesh::failLoad(const c8* text, const c8* archiveName) {
    os::Log::write(text, archiveName, 3);
    clear();
    return false;
}

// The id written is the slot passed in, not segment.Id, which matches the loader numbering records
// by slot. Field order and widths must mirror readSegment; without the data of writeSegmentExtra a
// record takes 4 + 24 + 12 + 1 + 2 + 6 = 49 bytes.
void CBatchMesh::writeSegment(const SSegment& segment, u32 slot, io::IWriteFile* file, bool bigEndian) const {
    // A segment without a box is stored as six zeros. The record has no mark for a missing box, so
    // it comes back with a point-sized box at the origin.
    const core::aabbox3df box = segment.Box ? *segment.Box : core::aabbox3df(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    writeU32(file, slot, bigEndian);
    writeF32(file, box.MinEdge.X, bigEndian);
    writeF32(file, box.MinEdge.Y, bigEndian);
    writeF32(file, box.MinEdge.Z, bigEndian);
    writeF32(file, box.MaxEdge.X, bigEndian);
    writeF32(file, box.MaxEdge.Y, bigEndian);
    writeF32(file, box.MaxEdge.Z, bigEndian);
    writeU32(file, segment.FirstIndex, bigEndian);
    writeU32(file, segment.EndIndex, bigEndian);
    writeU32(file, segment.EndIndex2, bigEndian);
    writeU8(file, segment.Enabled);
    writeU16(file, static_cast<u16>(segment.Layer), bigEndian);
    writeU16(file, segment.FirstVertex, bigEndian);
    writeU16(file, segment.EndVertex, bigEndian);
    writeU16(file, segment.EndVertex2, bigEndian);
}

bool CBatchMesh::readSegment(SSegment& segment, io::IReadFile* file, bool bigEndian) {
    core::aabbox3df box;
    u16 layer = 0;
    // The && chain follows writeSegment field by field and stops at the first short read. Some
    // fields are then already changed, so a caller must discard the segment when false comes back.
    const bool read = readU32(file, segment.Id, bigEndian) && readF32(file, box.MinEdge.X, bigEndian) &&
                      readF32(file, box.MinEdge.Y, bigEndian) && readF32(file, box.MinEdge.Z, bigEndian) &&
                      readF32(file, box.MaxEdge.X, bigEndian) && readF32(file, box.MaxEdge.Y, bigEndian) &&
                      readF32(file, box.MaxEdge.Z, bigEndian) && readU32(file, segment.FirstIndex, bigEndian) &&
                      readU32(file, segment.EndIndex, bigEndian) && readU32(file, segment.EndIndex2, bigEndian) &&
                      readU8(file, segment.Enabled) && readU16(file, layer, bigEndian) &&
                      readU16(file, segment.FirstVertex, bigEndian) && readU16(file, segment.EndVertex, bigEndian) &&
                      readU16(file, segment.EndVertex2, bigEndian);
    if (!read) return false;
    segment.Layer = static_cast<s16>(layer);
    assignPooledBox(segment, box);
    return true;
}

bool CBatchMesh::loadArchive(io::IReadFile* file, video::IVideoDriver* driver, ISceneNode* node,
                             collada::CColladaFactory* factory) {
    clear();
    if (!file) return failLoad("Batch archive: no file", "");
    const std::string archiveName = file->getFileName() ? file->getFileName() : "";
    const c8* name = archiveName.c_str();

    boost::intrusive_ptr<io::CZipReader> zip(new io::CZipReader(file, false, false, 0), false);

    std::unique_ptr<collada::CColladaDatabase> materials;
    // Materials are the optional part: a missing or unreadable materials.bdae leaves the pointer
    // null and loading goes on, while the five binary members below are required.
    if (boost::intrusive_ptr<io::IReadFile> m = adoptFile(zip->openFile("materials.bdae"))) {
        materials = std::make_unique<collada::CColladaDatabase>(m.get(), factory);
        if (!materials->isValid()) {
            os::Log::write("Batch archive: materials.bdae could not be read; batches have no material", name, 2);
            materials.reset();
        }
    }

    boost::intrusive_ptr<io::IReadFile> header = adoptFile(zip->openFile("header.bin"));
    boost::intrusive_ptr<io::IReadFile> table = adoptFile(zip->openFile("segments_table.bin"));
    boost::intrusive_ptr<io::IReadFile> info = adoptFile(zip->openFile("batch_info.bin"));
    boost::intrusive_ptr<io::IReadFile> segments = adoptFile(zip->openFile("segments_info.bin"));
    boost::intrusive_ptr<io::IReadFile> data = adoptFile(zip->openFile("batch_data.bin"));
    if (!header) return failLoad("Batch archive: missing header.bin", name);
    if (!table) return failLoad("Batch archive: missing segments_table.bin", name);
    if (!info) return failLoad("Batch archive: missing batch_info.bin", name);
    if (!segments) return failLoad("Batch archive: missing segments_info.bin", name);
    if (!data) return failLoad("Batch archive: missing batch_data.bin", name);

    u8 head[HeaderSize];
    if (!readBytes(header.get(), head, HeaderSize)) return failLoad("Batch archive: header.bin cut short", name);
    // Byte 3 says how the multi-byte values of the header and the other members are stored, so it
    // is looked at before a number is decoded. saveArchive puts it right after the letters BAT.
    const bool bigEndian = head[3] == 1;
    core::aabbox3df box(readHeaderF32(head + 4, bigEndian), readHeaderF32(head + 8, bigEndian),
                        readHeaderF32(head + 12, bigEndian), readHeaderF32(head + 16, bigEndian),
                        readHeaderF32(head + 20, bigEndian), readHeaderF32(head + 24, bigEndian));
    const u32 dynamicBatches = readHeaderU32(head + 28, bigEndian);
    const u32 batchCount = readHeaderU32(head + 32, bigEndian);
    const u32 segmentCount = readHeaderU32(head + 36, bigEndian);

    // Batch segment ranges are 16-bit.
    if (segmentCount > 0xFFFF) return failLoad("Batch archive: too many segments", name);
    if (dynamicBatches > batchCount) return failLoad("Batch archive: more dynamic batches than batches", name);
    // The products are formed in 64 bits because a damaged count could wrap: 357913942 batches
    // times 12 bytes is 4294967304, which would be 8 in 32 bits and pass the test.
    if (static_cast<u64>(batchCount) * MinBatchHeadSize > remaining(info.get()) ||
        static_cast<u64>(batchCount) * MinMeshBufferSize > remaining(data.get()))
        return failLoad("Batch archive: batch count larger than the batch members", name);
    if (static_cast<u64>(segmentCount) * 8 > remaining(table.get()))
        return failLoad("Batch archive: segments_table.bin cut short", name);

    m_staticBox = box;
    m_fullBox = box;
    m_dynamicBatchCount = dynamicBatches;
    m_boxStamp = os::Timer::getTickCount();
    m_dirty = false;

    // The stored entries matter for slots that no batch fills. For the others the batch loop
    // overwrites them with the position really found.
    m_segmentsTable.resize(segmentCount);
    for (SSegmentRef& ref : m_segmentsTable) {
        readU32(table.get(), ref.Batch, bigEndian);
        readU32(table.get(), ref.Position, bigEndian);
    }
    resizeSlots(segmentCount);
    // One flag per slot, set when a batch fills it. It exposes two batches that claim the same
    // slot and tells the final check which table entries still come from the file.
    core::array<u8> covered(segmentCount, 0);
    // The scratch record is a full stride long, not sizeof(SSegment), because it is later copied
    // over a whole slot, which may be longer than the base segment.
    core::array<u8> scratch(m_stride, 0);

    for (u32 b = 0; b < batchCount; ++b) {
        u8 magic[4];
        u16 n = 0, staticCount = 0, mapBytes = 0, materialIndex = 0;
        if (!readBytes(info.get(), magic, 4) || !readU16(info.get(), n, bigEndian) ||
            !readU16(info.get(), staticCount, bigEndian) || !readU16(info.get(), mapBytes, bigEndian) ||
            !readU16(info.get(), materialIndex, bigEndian))
            return failLoad("Batch archive: batch_info.bin cut short", name);
        if (staticCount > n) return failLoad("Batch archive: more static segments than segments", name);
        if (n > segmentCount) return failLoad("Batch archive: batch has more segments than the archive", name);

        SBatch batch;
        batch.StaticSegmentCount = staticCount;
        batch.MaterialIndex = materialIndex;
        m_dirty = true;

        if (materials) batch.Material = materials->constructMaterial(driver, materialIndex, node);
        if (batch.Material && batch.Material->getRenderer()) {
            boost::intrusive_ptr<video::CMaterialRenderer> renderer(batch.Material->getRenderer());
            // The stored size must be exactly 30 bytes for each pass of the renderer, 60 for two
            // passes. With another size the reads below would end inside a map or inside the next
            // batch head.
            if (mapBytes != AttributeMapSize * renderer->getPassCount())
                return failLoad("Batch archive: attribute maps do not match the batch material", name);
            batch.AttributeMap = video::CMaterialVertexAttributeMap::create(renderer);
            for (u8 t = 0; t < renderer->getTechniqueCount(); ++t) {
                for (u8 p = 0; p < renderer->getTechnique(t)->PassCount; ++p) {
                    boost::intrusive_ptr<video::CVertexAttributeMap> map(new video::CVertexAttributeMap(), false);
                    u8 entries[AttributeMapSize];
                    if (!readBytes(info.get(), entries, AttributeMapSize))
                        return failLoad("Batch archive: batch_info.bin cut short", name);
                    for (u32 i = 0; i < AttributeMapSize; ++i) map->setStreamIndex(i, entries[i]);
                    batch.AttributeMap->set(t, p, map);
                }
            }
        } else {
            // Without a material the maps cannot be bound; step over them by their stored size.
            batch.Material = nullptr;
            if (mapBytes > remaining(info.get())) return failLoad("Batch archive: batch_info.bin cut short", name);
            info->seek(mapBytes, true);
        }

        if (n != 0) {
            // Without the clearing, the scratch record would still hold the previous batch's box
            // pointer, which now belongs to that batch's slot, and a failed read would release it
            // from under that slot.
            std::fill(scratch.begin(), scratch.end(), u8(0));
            SSegment& first = *reinterpret_cast<SSegment*>(scratch.data());
            // The first record goes into scratch because its Id is what tells which slots the
            // batch takes; until that is checked there is no slot to read into.
            if (!readSegment(first, segments.get(), bigEndian)) {
                releaseSegmentBox(first);
                return failLoad("Batch archive: segments_info.bin cut short", name);
            }
            const u32 s0 = first.Id;
            // The range test comes first and in 64 bits, so covered is not indexed outside its
            // size. With 10 slots, a first id of 8 and three segments give 11 and are refused; a
            // slot that is already taken ends the loop.
            bool free = static_cast<u64>(s0) + n <= segmentCount;
            for (u32 k = 0; free && k < n; ++k) free = covered[s0 + k] == 0;
            if (!free) {
                releaseSegmentBox(first);
                return failLoad("Batch archive: batch segments outside the segment slots or shared", name);
            }
            // The slot takes the scratch record and its pooled box.
            std::memcpy(static_cast<void*>(getSlot(s0)), scratch.data(), m_stride);
            for (u32 k = 0; k < n; ++k) {
                SSegment& slot = *getSlot(s0 + k);
                covered[s0 + k] = 1;
                // Record 0 came in through the scratch copy, so for k = 0 just the extra data,
                // which follows the base record in the member, is still to be read.
                if (k != 0 && !readSegment(slot, segments.get(), bigEndian))
                    return failLoad("Batch archive: segments_info.bin cut short", name);
                // Ids are the slots the records fill, whatever the records say.
                slot.Id = s0 + k;
                slot.Table = &m_segmentsTable;
                slot.Owner = nullptr;
                if (!readSegmentExtra(slot, segments.get(), bigEndian))
                    return failLoad("Batch archive: segments_info.bin cut short", name);
            }
            // The cast loses nothing: s0 + n is at most segmentCount, which was limited to 0xFFFF.
            // EndSegment is exclusive, so s0 = 4 with three segments gives 4 and 7.
            batch.FirstSegment = static_cast<u16>(s0);
        }
        batch.EndSegment = static_cast<u16>(batch.FirstSegment + n);

        batch.MeshBuffer = readMeshBuffer(data.get(), bigEndian, driver);
        if (!batch.MeshBuffer) return failLoad("Batch archive: batch_data.bin holds a damaged batch", name);

        const video::SPrimitiveStream& primitives = batch.MeshBuffer->getPrimitiveStream();
        const u32 vertexCount = batch.MeshBuffer->getVertexStreams()->getVertexCount();
        for (u32 k = 0; k < n; ++k) {
            const SSegment& s = *getSlot(batch.FirstSegment + k);
            // Index ranges are held against the element count and vertex ranges against the vertex
            // count of this batch's own buffer, so the test has to wait for readMeshBuffer. Ends
            // are exclusive and may equal the count.
            if (s.FirstIndex > s.EndIndex || s.EndIndex > primitives.ElementCount ||
                s.EndIndex2 > primitives.ElementCount || s.FirstVertex > s.EndVertex || s.EndVertex > vertexCount ||
                s.EndVertex2 > vertexCount)
                return failLoad("Batch archive: segment ranges outside their batch data", name);
            // The table is rebuilt from what was read: the third segment of batch 1 gets {1, 2},
            // whatever segments_table.bin said.
            m_segmentsTable[batch.FirstSegment + k] = SSegmentRef{b, k};
        }
        m_batches.push_back(std::move(batch));
    }

    // Slots no batch covers stay zero; their table entries must still name a real position.
    for (u32 slot = 0; slot < segmentCount; ++slot) {
        const SSegmentRef& ref = m_segmentsTable[slot];
        // The batch number is tested before it indexes m_batches. The position must be lower than
        // that batch's segment count, so an entry pointing to an empty batch fails.
        if (!covered[slot] && (ref.Batch >= batchCount || ref.Position >= m_batches[ref.Batch].getSegmentCount()))
            return failLoad("Batch archive: segments table names a missing segment", name);
    }
    return true;
}

bool CBatchMesh::saveArchive(io::IWriteFile* file, u32 byteOrder, bool streamingInfo) {
    if (!file) return false;
    const bool bigEndian = byteOrder == BigEndian;
    const u32 batchCount = getBatchCount();
    const u32 segmentCount = getSegmentCount();
    for (const SBatch& batch : m_batches) {
        if (!batch.MeshBuffer) {
            os::Log::write("Batch archive: a batch without mesh buffer cannot be saved", file->getFileName(), 3);
            return false;
        }
    }

    io::CZipWriter zip(file);
    bool added = true;
    auto add = [&](const c8* member, const io::CMemoryWriteFile& contents) {
        // addFile stands on the left of && so that it runs even after an earlier failure; one
        // failed member keeps added false to the end.
        added = zip.addFile(member, contents.getData(), static_cast<u32>(contents.getSize())) && added;
    };

    io::CMemoryWriteFile header(HeaderSize);
    writeBytes(&header, "BAT", 3);
    writeU8(&header, bigEndian ? 1 : 0);
    const f32 box[6] = {m_staticBox.MinEdge.X, m_staticBox.MinEdge.Y, m_staticBox.MinEdge.Z,
                        m_staticBox.MaxEdge.X, m_staticBox.MaxEdge.Y, m_staticBox.MaxEdge.Z};
    for (f32 v : box) writeF32(&header, v, bigEndian);
    writeU32(&header, m_dynamicBatchCount, bigEndian);
    writeU32(&header, batchCount, bigEndian);
    writeU32(&header, segmentCount, bigEndian);
    writeU32(&header, m_stride, bigEndian);
    add("header.bin", header);

    io::CMemoryWriteFile table(8 * segmentCount);
    for (const SSegmentRef& ref : m_segmentsTable) {
        writeU32(&table, ref.Batch, bigEndian);
        writeU32(&table, ref.Position, bigEndian);
    }
    add("segments_table.bin", table);

    io::CMemoryWriteFile streaming(streamingInfo ? 8 * segmentCount : 0);
    io::CMemoryWriteFile info(12 * batchCount);
    io::CMemoryWriteFile records(m_stride * segmentCount);
    io::CMemoryWriteFile batchData(1000 * batchCount);

    u32 running = 0;
    for (u32 b = 0; b < batchCount; ++b) {
        SBatch& batch = m_batches[b];
        const video::CVertexStreams* streams = batch.MeshBuffer->getVertexStreams().get();
        const video::SPrimitiveStream& primitives = batch.MeshBuffer->getPrimitiveStream();
        u32 headerSize = 0;
        u32 indexHeaderSize = 0;
        writeMeshBuffer(*batch.MeshBuffer, &batchData, bigEndian, headerSize, indexHeaderSize);
        const u32 vertexSize = streams ? getPackedVertexSize(*streams) : 0;
        const u32 vertexCount = streams ? streams->getVertexCount() : 0;
        const u32 indexSize = getIndexTypeSize(primitives.IndexType);
        // Offsets follow the layout header, vertices, index header, indices. If a batch starts at
        // 0 with a 40-byte header, 10 vertices of 32 bytes, a 24-byte index header and 36 two-byte
        // indices, the vertices start at 40, the indices at 40 + 320 + 24 = 384 and the next batch
        // at 456.
        const u32 vertexStart = running + headerSize;
        const u32 indexStart = vertexStart + vertexSize * vertexCount + indexHeaderSize;

        const video::CMaterialRenderer* renderer = batch.Material ? batch.Material->getRenderer() : nullptr;
        const u32 passCount = renderer ? renderer->getPassCount() : 0;
        writeBytes(&info, "ABAT", 4);
        writeU16(&info, static_cast<u16>(batch.getSegmentCount()), bigEndian);
        writeU16(&info, batch.StaticSegmentCount, bigEndian);
        writeU16(&info, static_cast<u16>(AttributeMapSize * passCount), bigEndian);
        // A batch without a stored material index is written with its own position, so batch 3
        // asks for material 3 when loaded.
        writeU16(&info, batch.MaterialIndex != NoMaterialIndex ? batch.MaterialIndex : static_cast<u16>(b), bigEndian);
        // Without a renderer no maps are written and the size above is 0, so the loader finds the
        // next head directly behind this one.
        for (u8 t = 0; renderer && t < renderer->getTechniqueCount(); ++t) {
            for (u8 p = 0; p < renderer->getTechnique(t)->PassCount; ++p) {
                u8 entries[AttributeMapSize];
                std::memset(entries, video::CVertexAttributeMap::NoStream, AttributeMapSize);
                if (batch.AttributeMap)
                    if (const video::CVertexAttributeMap* map = batch.AttributeMap->get(t, p).get())
                        std::memcpy(entries, map->getTable(), AttributeMapSize);
                writeBytes(&info, entries, AttributeMapSize);
            }
        }

        u32 vertexAt = vertexStart;
        u32 indexAt = indexStart;
        for (u32 slot = batch.FirstSegment; slot < batch.EndSegment; ++slot) {
            SSegment& segment = *getSlot(slot);
            writeSegment(segment, slot, &records, bigEndian);
            writeSegmentExtra(segment, &records, bigEndian);
            if (streamingInfo) {
                // The streaming offsets are little-endian whatever byte order the archive uses.
                // They are running sums over the slots, so they rely on segments lying back to
                // back in slot order: from 40, four vertices of 32 bytes put the next segment at
                // 168.
                writeU32(&streaming, vertexAt, false);
                writeU32(&streaming, indexAt, false);
                vertexAt += vertexSize * segment.getVertexCount();
                indexAt += indexSize * segment.getIndexCount();
            }
        }
        running = indexStart + indexSize * primitives.ElementCount;
    }

    if (streamingInfo) add("segment_streaming_info.bin", streaming);
    add("batch_info.bin", info);
    add("segments_info.bin", records);
    add("batch_data.bin", batchData);
    zip.finish();
    if (!added || zip.hasFailed()) {
        os::Log::write("Batch archive: could not write the archive", file->getFileName(), 3);
        return false;
    }
    return true;
}

// The dynamic state travels as a flag of 1 or 0, and readMeshBuffer takes non-zero as dynamic. The
// two sizes handed back let saveArchive compute where the vertices and indices start.
void writeMeshBuffer(const CMeshBuffer& buffer, io::IWriteFile* file, bool bigEndian, u32& headerSize,
                     u32& indexHeaderSize) {
    headerSize = writeGeometryRecord(buffer.isDynamic() ? 1 : 0, buffer.getVertexStreams().get(),
                                     buffer.getPrimitiveStream(), file, bigEndian, indexHeaderSize);
}

// Returns null both for a record that cannot be read and for one found to refer to vertices it
// does not have; loadArchive then gives up the whole archive.
boost::intrusive_ptr<CMeshBuffer> readMeshBuffer(io::IReadFile* file, bool bigEndian, video::IVideoDriver* driver) {
    u8 flags = 0;
    boost::intrusive_ptr<video::CVertexStreams> streams;
    video::SPrimitiveStream primitives;
    if (!readGeometryRecord(flags, streams, primitives, file, bigEndian, driver)) return nullptr;

    // Whatever the buffer draws must lie in its vertices.
    const u32 vertexCount = streams->getVertexCount();
    bool inside = primitives.EndVertex <= vertexCount && (vertexCount == 0 || streams->getStreams()[0].Buffer);
    const u32 indexSize = getIndexTypeSize(primitives.IndexType);
    if (inside && primitives.IndexBuffer && primitives.ElementCount != 0) {
        if (const u8* indices = static_cast<const u8*>(primitives.IndexBuffer->mapConst(video::EBMA_READ_CLIENT))) {
            for (u32 i = 0; inside && i < primitives.ElementCount; ++i) {
                u32 v = 0;
                // v starts at 0 and takes just indexSize bytes, so on a little-endian host
                // two-byte and four-byte indices go through the same comparison. With 4 vertices,
                // index 3 passes and index 4 ends the loop.
                std::memcpy(&v, indices + static_cast<size_t>(i) * indexSize, indexSize);
                inside = v < vertexCount;
            }
            primitives.IndexBuffer->unmap();
        }
    }
    if (!inside) {
        os::Log::write("Batch data: indices or vertex range outside the vertices", file->getFileName(), 3);
        return nullptr;
    }

    boost::intrusive_ptr<CMeshBuffer> buffer(new CMeshBuffer(), false);
    buffer->setVertexStreams(std::move(streams));
    buffer->getPrimitiveStream() = std::move(primitives);
    buffer->setDynamic(flags != 0);
    return buffer;
}

} // namespace zorvik::scene
