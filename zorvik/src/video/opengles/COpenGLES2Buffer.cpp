/*
 * Keeps a buffer's client copy and its OpenGL buffer object in step. commit makes the object or
 * refreshes it, uploadBuffer sends the data, and the dirty flag records that the object is behind
 * the client copy. Mapping uses OpenGL memory for some write accesses and the client copy
 * otherwise. When OpenGL refuses storage, failAllocation turns the buffer client-only and draws
 * read the client copy. Since a buffer can outlive its driver, the driver is checked for being
 * live before OpenGL is called.
 */
#include "video/opengles/COpenGLES2Buffer.h"

#include "video/opengles/CCommonGLDriverBase.h"

#include <cstring>

namespace zorvik::video {

// The mapping has to end first, because unmapImpl binds the buffer by the name that
// releasePlatformStorage deletes.
COpenGLES2Buffer::~COpenGLES2Buffer() {
    if (!driverLive()) return;
    if (getFlags() & EBF_PLATFORM_MAPPED) unmapImpl();
    if (m_glName || (getFlags() & EBF_COMMITTED)) releasePlatformStorage();
}

bool COpenGLES2Buffer::driverLive() const { return CCommonGLDriverBase::isLive(m_driver); }

GLenum COpenGLES2Buffer::target() const { return gltables::BufferType[getType() == EBT_INDEX ? 1 : 0]; }

GLenum COpenGLES2Buffer::usage() const {
    const u32 u = getUsage();
    return u < 3 ? gltables::BufferUsage[u] : GL_STATIC_DRAW;
}

// The driver's binding cache is told before the name is deleted, since OpenGL may hand the same
// number out again and the cache would then skip a needed bind.
void COpenGLES2Buffer::failAllocation() {
    const SGLDispatch& gl = m_driver->getGL();
    m_driver->forgetBoundBuffer(getType(), m_glName);
    gl.DeleteBuffers(1, &m_glName);
    m_glName = 0;
    if (isClientOnly()) return;
    if (getFlags() & EBF_COMMITTED) releasePlatformStorage();
    // Set after releasePlatformStorage, which clears this very flag.
    setFlags(EBF_COMMIT_FAILED, true);
    if (getData()) setFlags(EBF_DIRTY, true);
    setUsage(EBU_CLIENT_ONLY);
}

void COpenGLES2Buffer::commit(bool releaseClientCopy) {
    if (!driverLive()) return;
    const SGLDispatch& gl = m_driver->getGL();
    if (m_glName) {
        if (getFlags() & EBF_DIRTY) uploadBuffer();
        // The name is tested again because uploadBuffer may have failed and deleted it; the client
        // copy is then the only data left.
        if (releaseClientCopy && getData() && m_glName) {
            reset(getSize(), nullptr, true);
            setFlags(EBF_DIRTY, false);
        }
        return;
    }
    if (getType() > EBT_INDEX) return;
    GLuint name = 0;
    gl.GenBuffers(1, &name);
    if (!name) return;
    m_glName = name;
    if (getSize() != 0) {
        m_driver->bindBuffer(getType(), m_glName);
        // Older errors are drained so that the check after BufferData reports this allocation
        // alone.
        while (gl.GetError() != GL_NO_ERROR) {
        }
        gl.BufferData(target(), getSize(), getData(), usage());
        if (gl.GetError() != GL_NO_ERROR) {
            failAllocation();
            return;
        }
        // Reached only after a successful upload, so the client copy is not given up before OpenGL
        // holds the data.
        if (releaseClientCopy && getData()) reset(getSize(), nullptr, true);
        setFlags(EBF_DIRTY, false);
    }
    setFlags(EBF_COMMITTED, true);
}

void COpenGLES2Buffer::uploadBuffer() {
    if (!driverLive() || !m_glName) return;
    const SGLDispatch& gl = m_driver->getGL();
    m_driver->bindBuffer(getType(), m_glName);
    if (getFlags() & EBF_DIRTY) {
        while (gl.GetError() != GL_NO_ERROR) {
        }
        // BufferData replaces the whole store, so the driver need not wait for draws that still
        // read the old one.
        gl.BufferData(target(), getSize(), getData(), usage());
        if (gl.GetError() != GL_NO_ERROR) {
            failAllocation();
            return;
        }
    } else if (getData()) {
        gl.BufferSubData(target(), 0, getSize(), getData());
    }
    setFlags(EBF_DIRTY, false);
}

void COpenGLES2Buffer::releasePlatformStorage() {
    if (driverLive() && m_glName) {
        m_driver->forgetBoundBuffer(getType(), m_glName);
        m_driver->getGL().DeleteBuffers(1, &m_glName);
    }
    m_glName = 0;
    setFlags(EBF_COMMITTED | EBF_COMMIT_FAILED, false);
    // Marking the buffer dirty makes the next commit upload again. Data that lived only in OpenGL
    // is gone after the deletion.
    if (getSize() != 0) {
        setFlags(EBF_STALE, false);
        setFlags(EBF_DIRTY, true);
    }
}

void* COpenGLES2Buffer::mapImpl(E_BUFFER_MAP_ACCESS access) {
    // A read-write mapping goes to OpenGL only without a client copy, since GL_OES_mapbuffer gives
    // write-only access and the client copy can also be read.
    const bool platformAccess =
        access == EBMA_WRITE || (access == EBMA_READ_WRITE && !getData());
    if (platformAccess && getType() <= EBT_INDEX && m_glName && driverLive() &&
        m_driver->queryExtension(EGLX_OES_mapbuffer) && m_driver->getGL().MapBufferOES) {
        m_driver->bindBuffer(getType(), m_glName);
        void* pointer = m_driver->getGL().MapBufferOES(target(), gltables::MapAccess[access - EBMA_WRITE]);
        if (pointer) {
            m_mappedPointer = pointer;
            setMapState(makeMapState(1, access));
            setFlags(EBF_PLATFORM_MAPPED, true);
            return pointer;
        }
    }
    if (!getData()) return nullptr;
    if (access <= EBMA_WRITE) {
        setMapState(makeMapState(1, EBMA_READ_CLIENT));
    } else {
        if (!isClientOnly()) setFlags(EBF_DIRTY, true);
        setMapState(makeMapState(1, access == EBMA_READ_WRITE ? EBMA_READ_WRITE_CLIENT : access));
    }
    return getData();
}

void COpenGLES2Buffer::unmapImpl() {
    // UnmapBufferOES works on the bound buffer, so this one is bound first. Without a live driver
    // only the bookkeeping below is done.
    if (driverLive() && m_glName) {
        m_driver->bindBuffer(getType(), m_glName);
        if (m_driver->getGL().UnmapBufferOES) m_driver->getGL().UnmapBufferOES(target());
    }
    m_mappedPointer = nullptr;
    setFlags(EBF_PLATFORM_MAPPED, false);
}

boost::intrusive_ptr<IBuffer> COpenGLES2Buffer::clone() {
    // A clone of a clone refers to the first source, so no chain of buffers is kept alive.
    if (getData()) {
        boost::intrusive_ptr<COpenGLES2Buffer> copy(
            new COpenGLES2Buffer(m_driver, getType(), getUsage(), getSize(), getData(), false), false);
        // The source keeps its client copy; the clone keeps the source alive so the copy outlives it.
        copy->m_source = m_source ? m_source : boost::intrusive_ptr<IBuffer>(this);
        return copy;
    }
    // If mapping gives no pointer, data stays null and the clone has the right size but no
    // contents.
    void* data = nullptr;
    if (getSize() != 0) {
        const void* source = mapConst(EBMA_READ);
        if (source) {
            data = allocateClientData(getSize());
            std::memcpy(data, source, getSize());
            unmap();
        }
    }
    return boost::intrusive_ptr<IBuffer>(
        new COpenGLES2Buffer(m_driver, getType(), getUsage(), getSize(), data, true), false);
}

} // namespace zorvik::video
