/*
 * Makes the screen the current target again after off-screen drawing; nothing happens once the
 * driver is gone.
 */
#include "video/opengles/COpenGLES2Framebuffer.h"

#include "video/opengles/CCommonGLDriverBase.h"

namespace zorvik::video {

COpenGLES2Framebuffer::COpenGLES2Framebuffer(CCommonGLDriverBase* driver, const core::dimension2di& size,
                                             GLuint glName)
    : IFramebuffer(driver, size), m_glDriver(driver), m_glName(glName) {}

void COpenGLES2Framebuffer::bind() {
    if (!CCommonGLDriverBase::isLive(m_glDriver)) return;
    // Without framebuffer objects, off-screen targets draw into this same screen buffer, so their
    // leftover pixels are cleared before the screen's own drawing starts.
    if (m_glDriver->queryFeature(EDF_RENDER_TARGETS))
        m_glDriver->getGL().BindFramebuffer(GL_FRAMEBUFFER, m_glName);
    else
        m_glDriver->clearBuffers(ECB_ALL);
    // The same rectangle means another OpenGL viewport on another target.
    m_glDriver->invalidateViewport();
    m_glDriver->setViewport(getViewport());
    m_glDriver->setTargetFlipped(false);
}

} // namespace zorvik::video
