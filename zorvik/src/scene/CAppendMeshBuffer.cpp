/*
 * Manages a vertex and an index buffer that are mapped together for appending geometry, along with
 * the stream records that describe the vertex layout. The layout is built by calling bindStream
 * for each attribute and then setVertexSize, which gives the bound records their common stride.
 * clearStreams undoes this before a new layout.
 */
#include "scene/CAppendMeshBuffer.h"

#include "video/IVideoDriver.h"

namespace zorvik::scene {

namespace {

// Uploads a buffer that may have platform storage but has no clean one.
void upload(video::IBuffer& buffer) {
    // Committed and not dirty is the one state that needs no upload; masking both flags tests it
    // in a single comparison.
    if (buffer.getUsage() != video::EBU_CLIENT_ONLY &&
        (buffer.getFlags() & (video::EBF_COMMITTED | video::EBF_DIRTY)) != video::EBF_COMMITTED)
        buffer.commit(false);
}

} // namespace

CAppendMeshBuffer::CAppendMeshBuffer(u32 vertexCapacity, u32 indexCapacity, video::IVideoDriver* driver,
                                     video::E_BUFFER_USAGE usage, u32 attributeMask)
    : m_vertexCapacity(vertexCapacity), m_indexCapacity(indexCapacity) {
    m_streams = video::CVertexStreams::allocate(attributeMask);
    m_appendFlag = 1;
    if (driver) {
        driver->createBuffer(m_vertexBuffer, video::EBT_VERTEX, usage, vertexCapacity, nullptr, true);
        driver->createBuffer(m_indexBuffer, video::EBT_INDEX, usage, indexCapacity, nullptr, true);
    }
    for (video::IBuffer* buffer : {m_vertexBuffer.get(), m_indexBuffer.get()}) {
        if (!buffer) continue;
        upload(*buffer);
        // A buffer that is still uncommitted after the upload gets client memory of the same
        // capacity and a second try, and m_clientMemory records that this happened.
        if (buffer->hasFlags(video::EBF_COMMITTED)) continue;
        const u32 capacity = buffer == m_vertexBuffer.get() ? vertexCapacity : indexCapacity;
        buffer->reset(capacity, video::IBuffer::allocateClientData(capacity), true);
        upload(*buffer);
        m_clientMemory = 1;
    }
    m_primitives.IndexBuffer = m_indexBuffer;
}

CAppendMeshBuffer::~CAppendMeshBuffer() {
    // Has to come first, as unmapping still needs both buffers.
    unmap();
    m_boundAttributes.clear();
    m_primitives.IndexBuffer.reset();
    m_indexBuffer.reset();
    m_vertexBuffer.reset();
}

// Reaches just the attributes bound so far, so it must follow the last bindStream.
void CAppendMeshBuffer::setVertexSize(u32 size) {
    video::SVertexStream* records = m_streams->getStreams();
    for (u8 semantic : m_boundAttributes) {
        const u32 index = m_streams->findStream(semantic);
        if (index < m_streams->getStreamCount()) records[index].Stride = static_cast<u16>(size);
    }
    m_vertexSize = size;
}

void CAppendMeshBuffer::clearStreams() {
    unmap();
    reset();
    video::SVertexStream* records = m_streams->getStreams();
    for (u8 semantic : m_boundAttributes) {
        const u32 index = m_streams->findStream(semantic);
        if (index < m_streams->getStreamCount()) records[index].clear();
    }
    m_streams->updateSingleBufferFlag(false);
    m_boundAttributes.clear();
}

void CAppendMeshBuffer::bindStream(u32 semantic, u32 offset, u32 valueType, u32 componentCount) {
    const u32 index = m_streams->findStream(semantic);
    // An attribute outside the mask given to the constructor has no record and is ignored.
    if (index >= m_streams->getStreamCount()) return;
    video::SVertexStream& record = m_streams->getStreams()[index];
    record.Buffer = m_vertexBuffer;
    record.Offset = offset;
    record.ValueType = static_cast<u16>(valueType);
    record.ComponentCount = static_cast<u16>(componentCount);
    // Stays 0 until setVertexSize fills it in, since the full vertex size is not known while
    // attributes are being added.
    record.Stride = 0;
    m_streams->updateSingleBufferFlag(false);
    m_boundAttributes.push_back(static_cast<u8>(semantic));
}

bool CAppendMeshBuffer::map() {
    if (isMapped()) return true;
    if (!m_vertexBuffer || !m_indexBuffer) return false;
    void* vertices = m_vertexBuffer->map(video::EBMA_WRITE_CLIENT);
    if (!vertices) return false;
    void* indices = m_indexBuffer->map(video::EBMA_WRITE_CLIENT);
    if (!indices) {
        // Undoes the first mapping, so the two buffers are either both mapped or both unmapped.
        m_vertexBuffer->unmap();
        return false;
    }
    m_mappedVertices = static_cast<u8*>(vertices);
    m_mappedIndices = static_cast<u8*>(indices);
    return true;
}

void CAppendMeshBuffer::unmap() {
    if (!isMapped()) return;
    m_vertexBuffer->unmap();
    m_indexBuffer->unmap();
    m_mappedVertices = m_mappedIndices = nullptr;
}

} // namespace zorvik::scene
