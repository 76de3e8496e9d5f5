// The buffer into which the driver's batching collects geometry: interleaved vertices laid out by
// a batch baker and 16-bit triangle-list indices, drawn in one call when the batch is flushed.
// Its stream set has a record for every attribute, each at the index of its semantic.
#pragma once

#include "scene/CMeshBuffer.h"
#include "video/CVertexStreams.h"
#include "video/EBufferTypes.h"
#include "video/SPrimitiveStream.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

class CAppendMeshBuffer : public CMeshBuffer {
public:
    // Vertex and index buffers of the capacities made by the driver; a buffer that gets no
    // platform storage is given an owned client block of its capacity. Vertex size 1, index size 2,
    // nothing used, nothing bound, primitive stream: 16-bit triangles over the index buffer.
    CAppendMeshBuffer(u32 vertexCapacity, u32 indexCapacity, video::IVideoDriver* driver, video::E_BUFFER_USAGE usage,
                      u32 attributeMask);
    // Unmaps when mapped.
    ~CAppendMeshBuffer() override;

    // Nothing used.
    void reset() { m_vertexBytesUsed = m_indexBytesUsed = 0; }
    // The stride of every bound attribute's record and the vertex size become size.
    void setVertexSize(u32 size);
    // Unmaps, nothing used, every bound record loses the vertex buffer, nothing bound.
    void clearStreams();
    // The record of the semantic reads the vertex buffer at the offset (stride 0 until
    // setVertexSize); the semantic is appended to the bound list.
    void bindStream(u32 semantic, u32 offset, u32 valueType, u32 componentCount);

    // Maps both buffers for client writing (one level each) unless mapped already; false when a
    // buffer cannot be mapped (nothing stays mapped then).
    bool map();
    // Ends the mapping of both buffers; the write pointers become null.
    void unmap();
    bool isMapped() const { return m_mappedVertices != nullptr; }
    u8* getMappedVertices() const { return m_mappedVertices; }
    u8* getMappedIndices() const { return m_mappedIndices; }

    u32 getVertexCapacity() const { return m_vertexCapacity; }
    u32 getVertexBytesUsed() const { return m_vertexBytesUsed; }
    void setVertexBytesUsed(u32 bytes) { m_vertexBytesUsed = bytes; }
    u32 getIndexCapacity() const { return m_indexCapacity; }
    u32 getIndexBytesUsed() const { return m_indexBytesUsed; }
    void setIndexBytesUsed(u32 bytes) { m_indexBytesUsed = bytes; }
    u32 getVertexSize() const { return m_vertexSize; }
    u32 getIndexSize() const { return m_indexSize; }
    // Vertices and indices appended so far (0 while the vertex size is 0).
    u32 getVertexCount() const { return m_vertexSize ? m_vertexBytesUsed / m_vertexSize : 0; }
    u32 getIndexCount() const { return m_indexSize ? m_indexBytesUsed / m_indexSize : 0; }

    const boost::intrusive_ptr<video::IBuffer>& getVertexBuffer() const { return m_vertexBuffer; }
    const boost::intrusive_ptr<video::IBuffer>& getIndexBuffer() const { return m_indexBuffer; }
    bool hasClientMemory() const { return m_clientMemory != 0; }
    // The semantics laid out, in layout order.
    const core::array<u8>& getBoundAttributes() const { return m_boundAttributes; }

private:
    u32 m_vertexCapacity;
    u32 m_vertexBytesUsed = 0;
    u32 m_indexCapacity;
    u32 m_indexBytesUsed = 0;
    u32 m_vertexSize = 1;
    u32 m_indexSize = 2;
    u8* m_mappedVertices = nullptr;
    u8* m_mappedIndices = nullptr;
    boost::intrusive_ptr<video::IBuffer> m_vertexBuffer;
    boost::intrusive_ptr<video::IBuffer> m_indexBuffer;
    u8 m_clientMemory = 0;
    core::array<u8> m_boundAttributes;
};

} // namespace zorvik::scene
