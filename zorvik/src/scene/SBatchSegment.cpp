/*
 * Writes the vertex streams and index data of a batch segment to a file in a packed, interleaved
 * form, and reads them back into client-side driver buffers. A geometry record is a flags byte,
 * then the vertex part, then the primitive part, and both directions must keep that order. Writing
 * starts from a layout made by packLayout, so the size reported by getPackedVertexSize and the
 * bytes written follow the same rules. Reading checks counts and sizes against fixed limits and
 * the bytes left in the file before it allocates. Read failures are logged through fail and
 * returned as false.
 */
#include "scene/SBatchSegment.h"

#include "BatchDataIO.h"
#include "os.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstring>

namespace zorvik::scene {

using namespace batchio;
using video::CVertexStreams;
using video::SVertexStream;

namespace {

// Largest component count a record read from a file may have.
constexpr u32 MaxComponents = 4;
// Room one block takes in the file. Its fields are written one f32 at a time, so the assertion
// ties the size used for offsets to 24 bytes, six f32 values.
constexpr u32 DequantizationBytes = sizeof(video::SVertexDequantization);
static_assert(DequantizationBytes == 24);

// Rounds n up to a multiple of a: 6 with a = 4 gives (6 + 3) / 4 * 4 = 8. An a of 0, as from a
// layout without streams, returns n and avoids the division.
u32 alignUp(u32 n, u32 a) { return a ? (n + a - 1) / a * a : n; }

// One attribute's place inside the packed vertex. The first five fields are the 12 bytes stored
// per stream in the file: one u32 and four u16.
struct SPackedRecord {
    u32 Offset = 0;
    u16 Attribute = 0;
    u16 ValueType = 0;
    u16 ComponentCount = 0;
    u16 Stride = 0;
    // Set by packLayout for writing, left null when reading. It points into the stream set, which
    // must outlive the record.
    const SVertexStream* Source = nullptr;
};

// The streams that have a buffer and a known type, each at the running offset rounded up to its
// component size. The stride is rounded up to the largest component size so that every vertex
// starts aligned for every attribute; returns it.
u32 packLayout(const CVertexStreams& streams, SPackedRecord (&records)[video::EVA_COUNT], u32& count) {
    u32 running = 0;
    u32 largest = 0;
    count = 0;
    for (const SVertexStream* s = streams.getStreams(); s != streams.getStreamsEnd(); ++s) {
        const u32 size = video::getVertexAttributeValueTypeSize(s->ValueType);
        // The last test keeps records within its EVA_COUNT entries. A skipped stream leaves no gap
        // in the layout.
        if (!s->Buffer || size == 0 || s->ComponentCount == 0 || count == video::EVA_COUNT) continue;
        SPackedRecord& r = records[count++];
        // Three 2-byte components followed by two 4-byte ones: the first fill bytes 0 to 5, the
        // second start at 8 instead of 6 and end at 16, and the stride becomes 16.
        r.Offset = alignUp(running, size);
        r.Attribute = s->Attribute;
        r.ValueType = s->ValueType;
        r.ComponentCount = s->ComponentCount;
        r.Source = s;
        running = r.Offset + size * s->ComponentCount;
        largest = std::max(largest, size);
    }
    const u32 stride = alignUp(running, largest);
    // The stride is known after the last stream, so it is filled in afterwards, the same in every
    // record; readVertexStreams rejects records whose strides differ.
    for (u32 i = 0; i < count; ++i) records[i].Stride = static_cast<u16>(stride);
    return stride;
}

// Logs text with the file's name, or an empty name for a null file, and returns false so that a
// reader can log and leave in one statement.
bool fail(const c8* text, io::IReadFile* file) {
    os::Log::write(text, file ? file->getFileName() : "", 3);
    return false;
}

} // namespace

// Bytes per index; type 0 stands for one-byte indices. A result of 0 makes writePrimitiveStream
// leave out index data and readPrimitiveStream reject the type, once it has dealt with EIT_NONE.
u32 getIndexTypeSize(u32 indexType) {
    switch (indexType) {
    case 0: return 1;
    case video::EIT_16BIT: return 2;
    case video::EIT_32BIT: return 4;
    default: return 0;
    }
}

// Runs the writer's own layout pass and keeps just the stride, so it equals the bytes
// writeVertexStreams emits per vertex, padding included; 0 when no stream qualifies.
u32 getPackedVertexSize(const CVertexStreams& streams) {
    SPackedRecord records[video::EVA_COUNT];
    u32 count = 0;
    return packLayout(streams, records, count);
}

// Writes the record count, the records, the dequantization blocks, the vertex count and then the
// interleaved vertices. The result is the size of everything before the vertices: two records and
// two blocks give 4 + 24 + 48 + 4 = 80.
u32 writeVertexStreams(const CVertexStreams& streams, io::IWriteFile* file, bool bigEndian) {
    SPackedRecord records[video::EVA_COUNT];
    u32 count = 0;
    const u32 stride = packLayout(streams, records, count);
    // Block 0 belongs to the position, the others to the texture coordinates.
    const u32 blockCount = 1 + streams.getTexCoordBlockCount();
    const u32 vertexCount = streams.getVertexCount();

    writeU32(file, count, bigEndian);
    for (u32 i = 0; i < count; ++i) {
        writeU32(file, records[i].Offset, bigEndian);
        writeU16(file, records[i].Attribute, bigEndian);
        writeU16(file, records[i].ValueType, bigEndian);
        writeU16(file, records[i].ComponentCount, bigEndian);
        writeU16(file, records[i].Stride, bigEndian);
    }
    const video::SVertexDequantization* blocks = streams.getDequantizationBlocks();
    for (u32 b = 0; b < blockCount; ++b) {
        for (f32 v : blocks[b].Scale) writeF32(file, v, bigEndian);
        for (f32 v : blocks[b].Offset) writeF32(file, v, bigEndian);
    }
    writeU32(file, vertexCount, bigEndian);

    if (count != 0 && vertexCount != 0) {
        // Source of each record, or null when its buffer does not hold every vertex (written as zeros).
        const u8* sources[video::EVA_COUNT] = {};
        // Maps once per usable record, so two records that share a buffer map it twice; the
        // unmapping loop below mirrors this and skips sources that stayed null.
        for (u32 i = 0; i < count; ++i) {
            const SVertexStream& s = *records[i].Source;
            const u32 bytes = video::getVertexAttributeValueTypeSize(s.ValueType) * s.ComponentCount;
            if (!s.rangeFits(0, vertexCount, bytes)) {
                os::Log::write("Batch data: vertex stream shorter than its vertex count", 2);
                continue;
            }
            if (const void* data = s.Buffer->mapConst(video::EBMA_READ_CLIENT))
                sources[i] = static_cast<const u8*>(data) + s.Offset;
        }
        core::array<u8> vertex(stride);
        for (u32 v = 0; v < vertexCount; ++v) {
            // Cleared for every vertex, so that padding and unreadable streams come out as zeros
            // instead of the previous vertex's bytes.
            std::fill(vertex.begin(), vertex.end(), u8(0));
            for (u32 i = 0; i < count; ++i) {
                if (!sources[i]) continue;
                const SPackedRecord& r = records[i];
                const u32 size = video::getVertexAttributeValueTypeSize(r.ValueType);
                u8* to = vertex.data() + r.Offset;
                // The step through the source uses the source's own stride; the place within the
                // vertex comes from the packed record.
                std::memcpy(to, sources[i] + static_cast<size_t>(v) * r.Source->Stride, size * r.ComponentCount);
                // Reversed in the scratch vertex, which leaves the mapped source as it is.
                if (bigEndian) reverseComponents(to, r.ComponentCount, size);
            }
            writeBytes(file, vertex.data(), stride);
        }
        for (u32 i = 0; i < count; ++i)
            if (sources[i]) records[i].Source->Buffer->unmap();
    }
    return 4 + 12 * count + DequantizationBytes * blockCount + 4;
}

// Writes six u32 values, then the indices when the type has them. The indices are taken from
// IndexOffset onward but the offset itself is not stored, which is why the reader builds its
// stream with offset 0. Returns 24, the header alone, whatever the index count.
u32 writePrimitiveStream(const video::SPrimitiveStream& primitives, io::IWriteFile* file, bool bigEndian) {
    writeU32(file, primitives.PrimitiveType, bigEndian);
    writeU32(file, primitives.IndexType, bigEndian);
    writeU32(file, primitives.ElementCount, bigEndian);
    writeU32(file, primitives.getPrimitiveCount(), bigEndian);
    writeU32(file, primitives.FirstVertex, bigEndian);
    writeU32(file, primitives.EndVertex, bigEndian);

    // A header that announces indices is always followed by them (zeros when they cannot be read).
    const u32 indexSize = getIndexTypeSize(primitives.IndexType);
    if (indexSize != 0) {
        const u32 bytes = indexSize * primitives.ElementCount;
        const u8* data = nullptr;
        if (primitives.IndexBuffer) {
            // The sum is formed in 64 bits so that a large offset cannot wrap round and pass the
            // test.
            if (static_cast<u64>(primitives.IndexOffset) + bytes <= primitives.IndexBuffer->getSize())
                data = static_cast<const u8*>(primitives.IndexBuffer->mapConst(video::EBMA_READ_CLIENT));
            else
                os::Log::write("Batch data: index buffer shorter than its index count", 2);
        }
        if (!data) {
            writeZeros(file, bytes);
        } else {
            if (!bigEndian || indexSize == 1) {
                writeBytes(file, data + primitives.IndexOffset, bytes);
            } else {
                // The mapping is read-only, so multi-byte indices are reversed in a copy.
                core::array<u8> swapped(data + primitives.IndexOffset, data + primitives.IndexOffset + bytes);
                reverseComponents(swapped.data(), primitives.ElementCount, indexSize);
                writeBytes(file, swapped.data(), bytes);
            }
            primitives.IndexBuffer->unmap();
        }
    }
    return 24;
}

namespace batchio {

// Returns the distance from the flags byte to the first vertex; primitiveHeaderSize receives the
// length of the index header. With no streams the result is 1 + 4 + 24 + 4 = 33. The primitive
// part begins after the vertices, so finding it also takes vertex count × packed vertex size.
u32 writeGeometryRecord(u8 flags, const CVertexStreams* streams, const video::SPrimitiveStream& primitives,
                        io::IWriteFile* file, bool bigEndian, u32& primitiveHeaderSize) {
    writeU8(file, flags);
    u32 vertexDataOffset = 1;
    if (streams) {
        vertexDataOffset += writeVertexStreams(*streams, file, bigEndian);
    } else {
        // An empty set: no records, a zero position block, no vertices.
        boost::intrusive_ptr<CVertexStreams> empty = CVertexStreams::allocate(0);
        vertexDataOffset += writeVertexStreams(*empty, file, bigEndian);
    }
    primitiveHeaderSize = writePrimitiveStream(primitives, file, bigEndian);
    return vertexDataOffset;
}

// The parts are read in file order and && stops at the first that fails. After a failure the
// outputs may be partly filled: flags, and also streams when the primitive part is the one that
// failed.
bool readGeometryRecord(u8& flags, boost::intrusive_ptr<CVertexStreams>& streams,
                        video::SPrimitiveStream& primitives, io::IReadFile* file, bool bigEndian,
                        video::IVideoDriver* driver) {
    if (!readU8(file, flags)) return fail("Batch data: geometry record cut short", file);
    return readVertexStreams(streams, file, bigEndian, driver) &&
           readPrimitiveStream(primitives, file, bigEndian, driver);
}

} // namespace batchio

void writeSegmentData(const SBatchSegmentData& data, io::IWriteFile* file, bool bigEndian, u32& vertexDataOffset,
                      u32& primitiveHeaderSize) {
    vertexDataOffset =
        writeGeometryRecord(data.Flags, data.Streams.get(), data.Primitives, file, bigEndian, primitiveHeaderSize);
}

// Reads the form writeVertexStreams produces. out is cleared at once and assigned after the last
// check, so a failure leaves it null. A driver is required even for an empty set.
bool readVertexStreams(boost::intrusive_ptr<CVertexStreams>& out, io::IReadFile* file, bool bigEndian,
                       video::IVideoDriver* driver) {
    out = nullptr;
    if (!driver) return fail("Batch data: no video driver to create buffers", file);

    u32 count = 0;
    if (!readU32(file, count, bigEndian)) return fail("Batch data: vertex streams cut short", file);
    // Has to precede the loop, since records has room for EVA_COUNT entries.
    if (count > video::EVA_COUNT) return fail("Batch data: too many vertex streams", file);

    SPackedRecord records[video::EVA_COUNT];
    u32 mask = 0;
    for (u32 i = 0; i < count; ++i) {
        SPackedRecord& r = records[i];
        if (!readU32(file, r.Offset, bigEndian) || !readU16(file, r.Attribute, bigEndian) ||
            !readU16(file, r.ValueType, bigEndian) || !readU16(file, r.ComponentCount, bigEndian) ||
            !readU16(file, r.Stride, bigEndian))
            return fail("Batch data: vertex streams cut short", file);
        // The order of the tests below matters: an unknown value type is turned away before its
        // size serves as a divisor, and the attribute range is checked before the shift that
        // builds mask.
        const u32 size = video::getVertexAttributeValueTypeSize(r.ValueType);
        // Attributes ascend (one record each); every value lies aligned inside one vertex.
        if (r.Attribute >= video::EVA_COUNT || (i != 0 && r.Attribute <= records[i - 1].Attribute) ||
            r.ValueType >= video::EVAVT_COUNT || r.ComponentCount == 0 || r.ComponentCount > MaxComponents ||
            r.Stride == 0 || r.Stride != records[0].Stride || r.Offset % size != 0 ||
            static_cast<u64>(r.Offset) + size * r.ComponentCount > r.Stride)
            return fail("Batch data: bad vertex stream record", file);
        mask |= 1u << r.Attribute;
    }

    // The mask decides which streams and how many texture coordinate blocks the new set has, so
    // the records must be complete before the blocks can be read.
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
    video::SVertexDequantization* blocks = streams->getDequantizationBlocks();
    for (u32 b = 0; b <= streams->getTexCoordBlockCount(); ++b) {
        for (f32& v : blocks[b].Scale)
            if (!readF32(file, v, bigEndian)) return fail("Batch data: vertex streams cut short", file);
        for (f32& v : blocks[b].Offset)
            if (!readF32(file, v, bigEndian)) return fail("Batch data: vertex streams cut short", file);
    }
    u32 vertexCount = 0;
    if (!readU32(file, vertexCount, bigEndian)) return fail("Batch data: vertex streams cut short", file);

    const u32 stride = count ? records[0].Stride : 0;
    // Computed in 64 bits and held against the bytes left in the file before anything is
    // allocated: 4294967295 vertices of 20 bytes give about 86 billion and are refused instead of
    // wrapping to a small size.
    const u64 bytes = static_cast<u64>(vertexCount) * stride;
    if (bytes > remaining(file)) return fail("Batch data: vertex data larger than the file", file);

    boost::intrusive_ptr<video::IBuffer> buffer;
    // Records without vertices still get a buffer, of size 0, so that their streams have one to
    // refer to.
    if (count != 0) {
        const u32 size = static_cast<u32>(bytes);
        driver->createBuffer(buffer, video::EBT_VERTEX, video::EBU_CLIENT_ONLY, size,
                             size ? video::IBuffer::allocateClientData(size) : nullptr, size != 0);
        if (!buffer) return fail("Batch data: could not create a vertex buffer", file);
        if (size != 0) {
            u8* data = static_cast<u8*>(buffer->map(video::EBMA_WRITE_CLIENT));
            // A failed map counts as a failed read. The buffer is unmapped before a short read
            // returns.
            const bool read = data && readBytes(file, data, size);
            if (read && bigEndian) {
                // Same layout as little-endian data: reverse each component where it lies.
                for (u32 v = 0; v < vertexCount; ++v)
                    for (u32 i = 0; i < count; ++i)
                        reverseComponents(data + static_cast<size_t>(v) * stride + records[i].Offset,
                                          records[i].ComponentCount,
                                          video::getVertexAttributeValueTypeSize(records[i].ValueType));
            }
            if (data) buffer->unmap();
            if (!read) return fail("Batch data: vertex data cut short", file);
        }
    }

    video::SVertexStreamDescription descriptions[video::EVA_COUNT];
    const SVertexStream* set = streams->getStreams();
    // Walks two lists that must both ascend by attribute: i moves on only when its record matches
    // stream j. A stream without a record keeps its default description.
    for (u32 j = 0, i = 0; j < streams->getStreamCount(); ++j) {
        if (i < count && records[i].Attribute == set[j].Attribute) {
            const SPackedRecord& r = records[i++];
            descriptions[j] = {buffer.get(), r.Offset, r.ValueType, r.ComponentCount, r.Stride};
        }
    }
    streams->setStreams(descriptions, mask, false);

    // Non-float streams are de-quantised with their block.
    u16 flags = static_cast<u16>(streams->getFlags() & ~video::EVSF_QUANTIZED_POSITION);
    // Stream 0 is the position and stream b + 1 goes with texture coordinate block b. Each flag is
    // cleared first and set again only for a stream that has a buffer of non-float values.
    const SVertexStream* s = streams->getStreams();
    if (s[0].Buffer && s[0].ValueType != video::EVAVT_FLOAT) flags |= video::EVSF_QUANTIZED_POSITION;
    for (u32 b = 0; b < streams->getTexCoordBlockCount(); ++b) {
        flags = static_cast<u16>(flags & ~video::getQuantizedTexCoordFlag(b));
        if (s[b + 1].Buffer && s[b + 1].ValueType != video::EVAVT_FLOAT) flags |= video::getQuantizedTexCoordFlag(b);
    }
    streams->setFlags(flags);
    streams->setVertexCount(vertexCount);
    out = std::move(streams);
    return true;
}

// Reads the form writePrimitiveStream produces. out is reset first, so a failure leaves a default
// stream. The fourth header value, the primitive count, is read to keep the file position right
// and takes no part in the result.
bool readPrimitiveStream(video::SPrimitiveStream& out, io::IReadFile* file, bool bigEndian,
                         video::IVideoDriver* driver) {
    out = video::SPrimitiveStream();
    u32 header[6];
    for (u32& v : header)
        if (!readU32(file, v, bigEndian)) return fail("Batch data: index block cut short", file);
    const u32 primitiveType = header[0];
    const u32 indexType = header[1];
    const u32 indexCount = header[2];
    const u32 first = header[4];
    const u32 end = header[5];
    if (primitiveType > video::EPT_QUADS) return fail("Batch data: unknown primitive type", file);
    if (first > end) return fail("Batch data: bad vertex range", file);

    if (indexType == video::EIT_NONE) {
        // Without indices the element count follows from the vertex range, not from the header:
        // first 10 and end 40 give 30. This path needs no driver.
        out = video::SPrimitiveStream(nullptr, 0, end - first, first, end, video::EIT_NONE,
                                      static_cast<u16>(primitiveType));
        return true;
    }
    const u32 indexSize = getIndexTypeSize(indexType);
    if (indexSize == 0) return fail("Batch data: unknown index type", file);
    // The same 64-bit check as for the vertices: the size is known to fit the rest of the file
    // before memory is requested.
    const u64 bytes = static_cast<u64>(indexCount) * indexSize;
    if (bytes > remaining(file)) return fail("Batch data: index data larger than the file", file);
    if (!driver) return fail("Batch data: no video driver to create buffers", file);

    const u32 size = static_cast<u32>(bytes);
    boost::intrusive_ptr<video::IBuffer> buffer;
    driver->createBuffer(buffer, video::EBT_INDEX, video::EBU_CLIENT_ONLY, size,
                         size ? video::IBuffer::allocateClientData(size) : nullptr, size != 0);
    if (!buffer) return fail("Batch data: could not create an index buffer", file);
    if (size != 0) {
        u8* data = static_cast<u8*>(buffer->map(video::EBMA_WRITE_CLIENT));
        const bool read = data && readBytes(file, data, size);
        if (read && bigEndian) reverseComponents(data, indexCount, indexSize);
        if (data) buffer->unmap();
        if (!read) return fail("Batch data: index data cut short", file);
    }
    // Offset 0, since the new buffer holds just these indices.
    out = video::SPrimitiveStream(std::move(buffer), 0, indexCount, first, end, static_cast<u16>(indexType),
                                  static_cast<u16>(primitiveType));
    return true;
}

// The new object is filled before out receives it, so out stays null on failure.
bool readSegmentData(boost::intrusive_ptr<SBatchSegmentData>& out, io::IReadFile* file, bool bigEndian,
                     video::IVideoDriver* driver) {
    out = nullptr;
    // false makes the pointer adopt the object without adding a reference.
    boost::intrusive_ptr<SBatchSegmentData> data(new SBatchSegmentData(), false);
    if (!readGeometryRecord(data->Flags, data->Streams, data->Primitives, file, bigEndian, driver)) return false;
    out = std::move(data);
    return true;
}

} // namespace zorvik::scene
