// Render buffer of the OpenGL ES 2.0 driver: its OpenGL renderbuffer is made at the first attach
// and deleted with the object or by releaseGLStorage. The driver lists every render buffer.
#pragma once

#include "video/IRenderBuffer.h"
#include "video/opengles/GLDispatch.h"

namespace zorvik::video {

class CCommonGLDriverBase;

class COpenGLES2RenderBuffer : public IRenderBuffer {
public:
    // Adds itself to the driver's render-buffer list.
    COpenGLES2RenderBuffer(CCommonGLDriverBase* driver, E_PIXEL_FORMAT format, const core::dimension2di& size);
    ~COpenGLES2RenderBuffer() override;

    void releaseGLStorage() override;
    // Makes the OpenGL renderbuffer with the format table's storage format when there is none;
    // false when OpenGL refused it.
    bool ensureGLStorage();
    GLuint getGLName() const { return m_glName; }

private:
    CCommonGLDriverBase* getGLDriver() const;

    CCommonGLDriverBase* m_glDriver;
    GLuint m_glName = 0;
};

} // namespace zorvik::video
