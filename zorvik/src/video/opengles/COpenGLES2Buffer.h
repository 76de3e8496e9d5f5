// Vertex and index buffers of the OpenGL ES 2.0 driver: an OpenGL buffer object made at the first
// draw or commit, uploaded whole when the client copy is dirty, mapped through GL_OES_mapbuffer
// (only when the context lists it), and a client-only fallback for good when OpenGL storage
// cannot be made.
#pragma once

#include "video/opengles/CCommonGLBuffer.h"

namespace zorvik::video {

class COpenGLES2Buffer : public CCommonGLBuffer {
public:
    COpenGLES2Buffer(CCommonGLDriverBase* driver, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size, void* data,
                     bool ownsData)
        : CCommonGLBuffer(driver, type, usage, size, data, ownsData) {}
    // Ends a platform mapping and releases the OpenGL storage.
    ~COpenGLES2Buffer() override;

    // Makes OpenGL storage (types vertex and index only) or refreshes it; optionally drops the
    // client copy afterwards.
    void commit(bool releaseClientCopy) override;
    // Deletes the OpenGL storage; the next commit re-creates it from the client copy.
    void releasePlatformStorage() override;
    void* mapImpl(E_BUFFER_MAP_ACCESS access) override;
    void unmapImpl() override;
    // Same type, usage and size; a client copy is shared (the source keeps it and is kept alive
    // by the clone), platform-only data is copied.
    boost::intrusive_ptr<IBuffer> clone() override;

    // Sends the client copy to the existing OpenGL storage (the whole store when dirty).
    void uploadBuffer();

private:
    bool driverLive() const;
    GLenum target() const;
    GLenum usage() const;
    // A failed allocation: the buffer becomes client-only for good.
    void failAllocation();

    boost::intrusive_ptr<IBuffer> m_source;
};

} // namespace zorvik::video
