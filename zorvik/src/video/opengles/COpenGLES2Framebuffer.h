// The screen framebuffer of the OpenGL ES 2.0 driver: binding it binds its OpenGL framebuffer
// (without framebuffer objects it clears instead), applies its viewport and ends the mirroring of
// off-screen targets. Off-screen render targets are other classes.
#pragma once

#include "video/IFramebuffer.h"
#include "video/opengles/GLDispatch.h"

namespace zorvik::video {

class CCommonGLDriverBase;

class COpenGLES2Framebuffer : public IFramebuffer {
public:
    COpenGLES2Framebuffer(CCommonGLDriverBase* driver, const core::dimension2di& size, GLuint glName);

    void bind() override;
    GLuint getGLName() const { return m_glName; }

private:
    CCommonGLDriverBase* m_glDriver;
    GLuint m_glName;
};

} // namespace zorvik::video
