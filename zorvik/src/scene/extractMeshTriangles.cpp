/*
 * Appends the triangles of a mesh to an array as float corners, one mesh buffer at a time.
 * readBuffer maps the index and position data, picks a converter for the stored component type and
 * walks the elements in threes. Index and vertex reads are held to the buffer sizes, so a wrong
 * count or index costs triangles instead of reading past the data. Buffers with another primitive
 * type or an unsupported format are passed over without a message.
 */
#include "scene/CTriangleSelector.h"
#include "video/EVertexAttributes.h"

#include <algorithm>
#include <cstring>

namespace zorvik::scene {

namespace {

// memcpy lets p be unaligned. The value is converted as stored, with no scaling: an unsigned byte
// of 255 becomes 255.0, not 1.0.
template <typename C>
f32 readComponent(const u8* p) {
    C value;
    std::memcpy(&value, p, sizeof(C));
    return static_cast<f32>(value);
}

using ComponentReader = f32 (*)(const u8*);

// Chosen once per buffer, so the vertex loop needs no switch; null for an unknown type makes
// readBuffer skip the buffer.
ComponentReader componentReader(u32 valueType) {
    switch (valueType) {
    case video::EVAVT_BYTE: return &readComponent<s8>;
    case video::EVAVT_UBYTE: return &readComponent<u8>;
    case video::EVAVT_SHORT: return &readComponent<s16>;
    case video::EVAVT_USHORT: return &readComponent<u16>;
    case video::EVAVT_INT: return &readComponent<s32>;
    case video::EVAVT_UINT: return &readComponent<u32>;
    case video::EVAVT_FLOAT: return &readComponent<f32>;
    default: return nullptr;
    }
}

// Bytes per index of an index type; 0 for an unknown type.
u32 indexSize(u16 indexType) {
    switch (indexType) {
    case 0: return 1;
    case video::EIT_16BIT: return 2;
    case video::EIT_32BIT: return 4;
    default: return 0;
    }
}

// size must be 1, 2 or 4, the non-zero results of indexSize; any other value would be read as 4
// bytes.
u32 readIndex(const u8* p, u32 size) {
    if (size == 1) return *p;
    if (size == 2) {
        u16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Reads the positions of one vertex stream with range checks on every vertex.
class CPositionReader {
public:
    // Works out how many vertices can be read. 100 bytes, offset 4, element 12 and stride 16 give
    // (100 - 4 - 12) / 16 + 1 = 6, and vertex 5 ends at byte 96. When not even one element fits,
    // the limit is 0. data must stay mapped for as long as the reader is used.
    CPositionReader(const u8* data, u32 dataSize, const video::SVertexStream& stream, u32 vertexCount,
                    ComponentReader read)
        : m_data(data), m_read(read), m_components(stream.ComponentCount) {
        const u32 componentSize = video::getVertexAttributeValueTypeSize(stream.ValueType);
        m_componentSize = componentSize;
        // A stride of 0 means tightly packed elements.
        m_stride = stream.Stride ? stream.Stride : componentSize * stream.ComponentCount;
        // vertices whose element lies wholly inside the buffer
        const u64 element = static_cast<u64>(componentSize) * stream.ComponentCount;
        u64 fit = 0;
        if (static_cast<u64>(stream.Offset) + element <= dataSize) {
            fit = m_stride ? (dataSize - stream.Offset - element) / m_stride + 1 : ~u64(0);
        }
        m_limit = fit;
        // A vertex count of 0 sets no limit of its own; the buffer size alone then decides.
        if (vertexCount != 0 && vertexCount < m_limit) m_limit = vertexCount;
        m_data += stream.Offset;
    }

    bool has(u32 v) const { return v < m_limit; }

    // Call it after has(v) returned true, as it makes no check itself. Two-component positions get
    // z = 0.
    core::vector3df corner(u32 v) const {
        const u8* p = m_data + static_cast<size_t>(v) * m_stride;
        const f32 x = m_read(p);
        const f32 y = m_read(p + m_componentSize);
        const f32 z = m_components >= 3 ? m_read(p + 2 * m_componentSize) : 0.f;
        return {x, y, z};
    }

private:
    const u8* m_data;
    ComponentReader m_read;
    u32 m_components;
    u32 m_componentSize = 0;
    u64 m_stride = 0;
    u64 m_limit = 0;
};

void readBuffer(const IMeshBuffer& buffer, core::array<core::triangle3df>& triangles) {
    const video::SPrimitiveStream& primitives = buffer.getPrimitiveStream();
    if (primitives.PrimitiveType != video::EPT_TRIANGLES) return;
    const boost::intrusive_ptr<video::CVertexStreams>& streams = buffer.getVertexStreams();
    if (!streams || streams->getStreamCount() == 0) return;

    const u8* indices = nullptr;
    u32 indexBytes = 0;
    u32 available = 0;
    // Declared outside the block so that the mapping lasts through the triangle loop.
    video::SMappedBuffer indexMap;
    if (primitives.IndexBuffer) {
        indexBytes = indexSize(primitives.IndexType);
        if (indexBytes == 0) return;
        indexMap = video::SMappedBuffer(primitives.IndexBuffer, video::EBMA_READ);
        if (!indexMap.Pointer) return;
        const u32 size = primitives.IndexBuffer->getSize();
        if (primitives.IndexOffset > size) return;
        indices = static_cast<const u8*>(indexMap.Pointer) + primitives.IndexOffset;
        // Whole indices left after the offset; a partial one at the end does not count.
        available = (size - primitives.IndexOffset) / indexBytes;
    }

    const video::SVertexStream& position = streams->getStreams()[0];
    const ComponentReader read = componentReader(position.ValueType);
    if (!read || position.ComponentCount < 2 || position.ComponentCount > 4 || !position.Buffer) return;
    video::SMappedBuffer positionMap(position.Buffer, video::EBMA_READ);
    if (!positionMap.Pointer) return;
    const CPositionReader corners(static_cast<const u8*>(positionMap.Pointer), position.Buffer->getSize(), position,
                                  streams->getVertexCount(), read);

    u32 count = primitives.ElementCount;
    if (indices && count > available) count = available;
    // Leftover elements are dropped: a count of 8 gives triangles at k = 0 and k = 3.
    for (u32 k = 0; k + 3 <= count; k += 3) {
        u32 i0 = k, i1 = k + 1, i2 = k + 2;
        if (indices) {
            i0 = readIndex(indices + static_cast<size_t>(k) * indexBytes, indexBytes);
            i1 = readIndex(indices + static_cast<size_t>(k + 1) * indexBytes, indexBytes);
            i2 = readIndex(indices + static_cast<size_t>(k + 2) * indexBytes, indexBytes);
        }
        // One unreadable corner drops the whole triangle, and the loop goes on with the next.
        if (!corners.has(i0) || !corners.has(i1) || !corners.has(i2)) continue;
        // The corners go in as third, second, first, which reverses the winding.
        triangles.emplace_back(corners.corner(i2), corners.corner(i1), corners.corner(i0));
    }
}

} // namespace

// Adds to what triangles already holds. A null mesh or a null mesh buffer contributes nothing.
void extractMeshTriangles(const boost::intrusive_ptr<IMesh>& mesh, core::array<core::triangle3df>& triangles) {
    if (!mesh) return;
    const u32 n = mesh->getMeshBufferCount();
    // 64 bits, so that the sum over many buffers does not wrap before it is capped at 1048576
    // triangles.
    u64 total = 0;
    for (u32 i = 0; i < n; ++i) {
        const boost::intrusive_ptr<IMeshBuffer> buffer = mesh->getMeshBuffer(i);
        if (buffer) total += buffer->getPrimitiveStream().ElementCount;
    }
    // a hint only: a broken count must not reserve gigabytes
    triangles.reserve(triangles.size() + static_cast<size_t>(std::min<u64>(total / 3, u64(1) << 20)));
    for (u32 i = 0; i < n; ++i) {
        const boost::intrusive_ptr<IMeshBuffer> buffer = mesh->getMeshBuffer(i);
        if (buffer) readBuffer(*buffer, triangles);
    }
}

} // namespace zorvik::scene
