// The engine's basic mesh buffer: one set of vertex streams and one primitive description, plus
// an optional owned companion object and the flag that tells append buffers from plain ones.
#pragma once

#include "scene/IMeshBuffer.h"
#include "scene/SSceneFileGeometry.h"
#include "video/CVertexStreams.h"
#include "video/SPrimitiveStream.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace zorvik::video {
class IVideoDriver;
}

namespace zorvik::scene {

// What a mesh buffer asks of a vertex or index buffer it takes from a scene-file geometry.
struct SBufferRequest {
    u8 Usage = 0;          // E_BUFFER_USAGE
    u8 Upload = 0;         // upload the buffer now
    u8 UploadArgument = 0; // non-zero: drop the client copy after the upload
};

// A per-buffer object a mesh buffer owns and destroys with itself.
class IMeshBufferCompanion {
public:
    virtual ~IMeshBufferCompanion() = default;
    // Called when the owning buffer loses its last reference.
    virtual void onLastReference() {}
};

class CMeshBuffer : public IMeshBuffer {
public:
    // Blank: no streams, no index buffer, zero counts, 16-bit indices, triangles.
    CMeshBuffer();
    // The buffer of primitive primitiveIndex of a scene-file geometry. Index and vertex buffers
    // are made on first use and cached in the geometry records (not owned: they point at the
    // file's data); the requests set their usage and whether they are uploaded now. The reader
    // has checked every range of the records. A primitive index past the list, an index type
    // that does not match the largest index, or a source whose data is too short leaves the
    // buffer (or that attribute) empty.
    CMeshBuffer(video::IVideoDriver* driver, const SSceneFileGeometry& geometry, u32 primitiveIndex,
                const SBufferRequest& vertexRequest, const SBufferRequest& indexRequest);
    ~CMeshBuffer() override;

    CMeshBuffer(const CMeshBuffer&) = delete;
    CMeshBuffer& operator=(const CMeshBuffer&) = delete;

    const boost::intrusive_ptr<video::CVertexStreams>& getVertexStreams() const override { return m_streams; }
    const video::SPrimitiveStream& getPrimitiveStream() const override { return m_primitives; }
    video::SPrimitiveStream& getPrimitiveStream() { return m_primitives; }
    // Same as getVertexStreams.
    const boost::intrusive_ptr<video::CVertexStreams>& getStreams() const { return m_streams; }
    void setVertexStreams(boost::intrusive_ptr<video::CVertexStreams> streams) { m_streams = std::move(streams); }

    IMeshBufferCompanion* getCompanion() const { return m_companion.get(); }
    // Takes ownership; the previous companion is destroyed.
    void setCompanion(IMeshBufferCompanion* companion) { m_companion.reset(companion); }
    bool isAppendBuffer() const { return m_appendFlag != 0; }
    // Set on batch buffers that hold dynamic segments.
    bool isDynamic() const { return m_dynamicFlag != 0; }
    void setDynamic(bool dynamic) { m_dynamicFlag = dynamic ? 1 : 0; }

protected:
    void onLastReference() override;

    boost::intrusive_ptr<video::CVertexStreams> m_streams;
    video::SPrimitiveStream m_primitives;
    std::unique_ptr<IMeshBufferCompanion> m_companion;
    u8 m_appendFlag = 0;
    u8 m_dynamicFlag = 0;
};

} // namespace zorvik::scene
