/*
 * Ties one OpenGL renderbuffer name to an object that may outlive its driver. Name 0 means no
 * storage; ensureGLStorage leaves that state and releaseGLStorage returns to it, so storage can be
 * dropped and made again any number of times.
 */
#include "video/opengles/COpenGLES2RenderBuffer.h"

#include "video/opengles/CCommonGLDriverBase.h"

namespace zorvik::video {

COpenGLES2RenderBuffer::COpenGLES2RenderBuffer(CCommonGLDriverBase* driver, E_PIXEL_FORMAT format,
                                               const core::dimension2di& size)
    : IRenderBuffer(driver, format, size), m_glDriver(driver) {
    driver->addRenderBuffer(this);
}

COpenGLES2RenderBuffer::~COpenGLES2RenderBuffer() {
    CCommonGLDriverBase* driver = getGLDriver();
    if (!driver) return;
    if (m_glName) driver->getGL().DeleteRenderbuffers(1, &m_glName);
    driver->removeRenderBuffer(this);
}

CCommonGLDriverBase* COpenGLES2RenderBuffer::getGLDriver() const {
    return CCommonGLDriverBase::isLive(m_glDriver) ? m_glDriver : nullptr;
}

void COpenGLES2RenderBuffer::releaseGLStorage() {
    CCommonGLDriverBase* driver = getGLDriver();
    if (driver && m_glName) driver->getGL().DeleteRenderbuffers(1, &m_glName);
    // Reset even when the driver is gone, so a stale name is never reused and the next
    // ensureGLStorage starts afresh.
    m_glName = 0;
}

bool COpenGLES2RenderBuffer::ensureGLStorage() {
    // Existing storage is kept, so attaching again does not lose its contents.
    if (m_glName) return true;
    CCommonGLDriverBase* driver = getGLDriver();
    if (!driver) return false;
    const SGLDispatch& gl = driver->getGL();
    gl.GenRenderbuffers(1, &m_glName);
    if (!m_glName) return false;
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_glName);
    gl.RenderbufferStorage(GL_RENDERBUFFER, driver->getFormatInfo(m_format).RenderBufferFormat, m_width, m_height);
    return true;
}

} // namespace zorvik::video
