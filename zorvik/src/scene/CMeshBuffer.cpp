/*
 * Turns one primitive of scene-file geometry into a drawable mesh buffer. The constructor fills in
 * the index range first, then gathers one stream description per usable vertex source, and finally
 * hands them to the vertex streams with a mask of the attributes found. Hardware buffers are
 * cached in the geometry records, so primitives that use the same source share them. Index data
 * that cannot be used sets the element count to 0, while an unusable vertex source is merely left
 * out.
 */
#include "scene/CMeshBuffer.h"

#include "os.h"
#include "video/IVideoDriver.h"

namespace zorvik::scene {

namespace {

// For an unknown code the returned EPT_POINTS is just a filler; the caller must check known and
// draws nothing when it is false.
u16 toPrimitiveType(u8 code, bool& known) {
    known = true;
    switch (code) {
    case ESFP_TRIANGLES: return video::EPT_TRIANGLES;
    case ESFP_TRIANGLE_STRIP: return video::EPT_TRIANGLE_STRIP;
    case ESFP_LINES: return video::EPT_LINES;
    case ESFP_LINE_STRIP: return video::EPT_LINE_STRIP;
    case ESFP_LINE_LOOP: return video::EPT_LINE_LOOP;
    default: known = false; return video::EPT_POINTS;
    }
}

// Brings a cached buffer to the requested usage and uploads it when asked.
void prepareBuffer(video::IBuffer& buffer, const SBufferRequest& request) {
    const auto usage = static_cast<video::E_BUFFER_USAGE>(request.Usage);
    if (buffer.getUsage() != usage) buffer.changeUsage(usage);
    // Clean means committed and not dirty. A buffer that was committed and then marked dirty is
    // uploaded again.
    const bool clean = (buffer.getFlags() & (video::EBF_COMMITTED | video::EBF_DIRTY)) == video::EBF_COMMITTED;
    if (request.Upload && !clean && !buffer.isClientOnly()) buffer.commit(request.UploadArgument != 0);
}

// The cached buffer of a block of client data, made on first use over the data (not owned).
// Null when the block is shorter than size.
video::IBuffer* cachedBuffer(video::IVideoDriver* driver, boost::intrusive_ptr<video::IBuffer>& cache,
                             video::E_BUFFER_TYPE type, const SBufferRequest& request, u64 size, const void* data,
                             u64 dataSize) {
    if (!cache) {
        // The size arrives as 64 bits so that products of count and width do not wrap, and is
        // refused when it would not fit the 32-bit argument below.
        if (!driver || !data || size == 0 || size > dataSize || size > 0xFFFFFFFFull) return nullptr;
        driver->createBuffer(cache, type, static_cast<video::E_BUFFER_USAGE>(request.Usage), static_cast<u32>(size),
                             const_cast<void*>(data), false);
        if (!cache) return nullptr;
    }
    prepareBuffer(*cache, request);
    return cache.get();
}

} // namespace

// The other constructor delegates here first, so its early return still leaves valid index and
// primitive types.
CMeshBuffer::CMeshBuffer() {
    m_primitives.IndexType = video::EIT_16BIT;
    m_primitives.PrimitiveType = video::EPT_TRIANGLES;
}

CMeshBuffer::CMeshBuffer(video::IVideoDriver* driver, const SSceneFileGeometry& geometry, u32 primitiveIndex,
                         const SBufferRequest& vertexRequest, const SBufferRequest& indexRequest)
    : CMeshBuffer() {
    if (primitiveIndex >= geometry.Primitives.size()) {
        os::Log::write("Scene-file geometry has no such primitive", 3);
        return;
    }
    const SSceneFilePrimitive& primitive = geometry.Primitives[primitiveIndex];

    bool known = false;
    m_primitives.PrimitiveType = toPrimitiveType(primitive.Type, known);
    m_primitives.IndexOffset = 0;
    m_primitives.ElementCount = primitive.IndexCount;
    m_primitives.FirstVertex = primitive.MinIndex;
    // EndVertex is one past the largest index: 99 gives 100. The largest 32-bit value is kept,
    // since adding 1 would wrap it to 0.
    m_primitives.EndVertex = primitive.MaxIndex == 0xFFFFFFFFu ? primitive.MaxIndex : primitive.MaxIndex + 1;
    // 32-bit when the largest index needs it; 32-bit data with small indices keeps its width.
    const bool wide = primitive.MaxIndex > 0xFFFF || primitive.IndexType == video::EIT_32BIT;
    m_primitives.IndexType = wide ? video::EIT_32BIT : video::EIT_16BIT;
    if (!known) {
        os::Log::write("Scene-file primitive of an unknown kind, nothing drawn", 2);
        m_primitives.ElementCount = 0;
    }

    // The file's indices are as wide as its record says: 16-bit data cannot hold a larger index,
    // and reading it as 32-bit would reach past it.
    const u64 indexBytes = static_cast<u64>(primitive.IndexCount) * (wide ? 4 : 2);
    // A largest index of 70000 in a 16-bit record makes wide true, so the types differ and the
    // primitive is rejected. Records without indices skip this test and its message.
    if (primitive.IndexCount && primitive.IndexType != m_primitives.IndexType) {
        os::Log::write("Scene-file primitive index width does not match its largest index, nothing drawn", 3);
        m_primitives.ElementCount = 0;
    } else if (!cachedBuffer(driver, primitive.IndexBuffer, video::EBT_INDEX, indexRequest, indexBytes,
                             primitive.Indices, indexBytes)) {
        m_primitives.ElementCount = 0;
    }
    m_primitives.IndexBuffer = primitive.IndexBuffer;

    // Interleaved geometry uses this one buffer for all its sources. If it stays null, every
    // source is rejected in makeSourceStream.
    video::IBuffer* shared = nullptr;
    if (geometry.Interleaved) {
        const u64 bytes = static_cast<u64>(geometry.VertexStride) * geometry.VertexCount;
        shared = cachedBuffer(driver, geometry.VertexBuffer, video::EBT_VERTEX, vertexRequest, bytes,
                              geometry.VertexData, bytes);
    }

    // A negative slot number marks an absent source, and a number past the end of the list is
    // treated the same way.
    auto sourceOf = [&](u32 slot) -> const SSceneFileSource* {
        const s16 number = primitive.Sources[slot];
        if (number < 0 || static_cast<u32>(number) >= geometry.Sources.size()) return nullptr;
        return &geometry.Sources[number];
    };

    // Vertex count of separate arrays: the position source's values / 3.
    u32 separateVertices = 0;
    // 300 values mean 100 vertices. Without a position source the count stays 0, which makes the
    // byte size of each separate array 0 as well.
    if (const SSceneFileSource* position = sourceOf(ESFS_POSITION)) separateVertices = position->ValueCount / 3;

    video::SVertexStreamDescription records[video::EVA_COUNT + 1];
    u32 recordCount = 0;
    u32 mask = 0;
    const SSceneFileSource* dequantized[5] = {}; // position, texture coordinates 0 .. 3

    // One record per present source; false when the source is absent or unusable.
    auto makeSourceStream = [&](u32 slot) -> bool {
        const SSceneFileSource* source = sourceOf(slot);
        if (!source) return false;
        const u32 attribute = getSceneFileSlotAttribute(slot);
        const u32 elementSize = video::getVertexAttributeValueTypeSize(source->ValueType) * source->ComponentCount;
        // A zero size means there is nothing to read per vertex, so the source is skipped.
        if (elementSize == 0) return false;
        // Refers to the next free record. The count advances only on success, so a record left
        // half filled by a failure is reused by the next source.
        video::SVertexStreamDescription& d = records[recordCount];
        if (geometry.Interleaved) {
            // The element must lie within one vertex: with a stride of 32, 12 bytes at offset 20
            // fit, while at offset 24 they do not. The sum is taken in 64 bits so that a large
            // offset cannot wrap.
            if (!shared || source->Offset + static_cast<u64>(elementSize) > geometry.VertexStride) return false;
            d.Buffer = shared;
            d.Offset = source->Offset;
            d.Stride = static_cast<u16>(geometry.VertexStride);
        } else {
            const u64 bytes = static_cast<u64>(elementSize) * separateVertices;
            d.Buffer = cachedBuffer(driver, source->Buffer, video::EBT_VERTEX, vertexRequest, bytes, source->Data,
                                    source->DataSize);
            if (!d.Buffer) {
                if (bytes) os::Log::write("Scene-file vertex source is shorter than its geometry, left out", 2);
                return false;
            }
            d.Offset = 0;
            // Separate arrays are tightly packed, so the stride equals the element size.
            d.Stride = static_cast<u16>(elementSize);
        }
        d.ValueType = source->ValueType;
        d.ComponentCount = source->ComponentCount;
        ++recordCount;
        mask |= 1u << attribute;
        // The limit keeps the index inside the five-element array; other attributes have no
        // dequantization block.
        if (attribute <= video::EVA_TEXCOORD3) dequantized[attribute] = source;
        return true;
    };
    // Slots first .. first + 3 until the first absent one.
    auto makeSourceRun = [&](u32 first) {
        // A run has no gaps: if slots 0, 1 and 3 are filled, only 0 and 1 become streams.
        for (u32 k = 0; k < 4 && primitive.Sources[first + k] >= 0; ++k)
            if (!makeSourceStream(first + k)) break;
    };

    // Records are appended in the order of these calls, and setStreams receives them as a plain
    // array beside the mask, so the order must not be changed freely.
    makeSourceStream(ESFS_POSITION);
    makeSourceRun(ESFS_TEXCOORD0);
    makeSourceStream(ESFS_NORMAL);
    makeSourceStream(ESFS_COLOR0);
    makeSourceStream(ESFS_COLOR1);
    makeSourceRun(ESFS_TANGENT0);
    makeSourceRun(ESFS_BINORMAL0);
    makeSourceStream(ESFS_SKIN_WEIGHTS);
    makeSourceStream(ESFS_SKIN_INDICES);

    m_streams = video::CVertexStreams::allocate(mask);
    // allocate always adds the position record: keep the descriptions aligned with the records.
    const video::SVertexStreamDescription* descriptions = records;
    video::SVertexStreamDescription aligned[video::EVA_COUNT + 1];
    if (!(mask & 1u)) {
        // For example, normals and one colour without positions move from records 0 and 1 to 1 and
        // 2, leaving slot 0 as an empty position description.
        for (u32 i = 0; i < recordCount; ++i) aligned[i + 1] = records[i];
        descriptions = aligned;
    }
    m_streams->setStreams(descriptions, mask, false);
    m_streams->setVertexCount(geometry.Interleaved ? geometry.VertexCount : 0);

    if (geometry.Interleaved) {
        video::SVertexDequantization* blocks = m_streams->getDequantizationBlocks();
        u16 flags = m_streams->getFlags();
        for (u32 k = 0; k < 5; ++k) {
            const SSceneFileSource* source = dequantized[k];
            // Block 0 is the position and blocks 1 to 4 are texture coordinates. With two texture
            // coordinate blocks allocated, k = 3 is skipped, as there is no block to write to.
            if (!source || !source->HasDequantization || (k > 0 && k > m_streams->getTexCoordBlockCount())) continue;
            for (u32 i = 0; i < 3; ++i) {
                // The source holds six values: three scales followed by three offsets.
                blocks[k].Scale[i] = source->Dequantization[i];
                blocks[k].Offset[i] = source->Dequantization[3 + i];
            }
            flags |= k == 0 ? static_cast<u16>(video::EVSF_QUANTIZED_POSITION) : video::getQuantizedTexCoordFlag(k - 1);
        }
        // Written once at the end, so flags that were already set are kept alongside the new ones.
        m_streams->setFlags(flags);
    }
}

// Fixes the release order as companion, index buffer, then streams, independent of the order in
// which the members are declared.
CMeshBuffer::~CMeshBuffer() {
    m_companion.reset();
    m_primitives.IndexBuffer.reset();
    m_streams.reset();
}

// Passes the notice on to the companion, which may be absent.
void CMeshBuffer::onLastReference() {
    if (m_companion) m_companion->onLastReference();
}

} // namespace zorvik::scene
