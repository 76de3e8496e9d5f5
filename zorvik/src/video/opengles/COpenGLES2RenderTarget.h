// Off-screen render target of the OpenGL ES 2.0 driver. Binding applies the viewport, binds the
// OpenGL framebuffer (made, attached and checked again after any attachment change) and mirrors
// drawing vertically so that textures rendered into read top row first. Without framebuffer
// objects leaving the target copies the screen into its first colour texture.
#pragma once

#include "video/CCommonGLRenderTarget.h"
#include "video/opengles/GLDispatch.h"

namespace zorvik::video {

class CCommonGLDriverBase;

class COpenGLES2RenderTarget : public CCommonGLRenderTarget {
public:
    explicit COpenGLES2RenderTarget(CCommonGLDriverBase* driver);
    ~COpenGLES2RenderTarget() override;

    void bind() override;
    void unbind() override;

    GLuint getGLName() const { return m_glName; }

private:
    CCommonGLDriverBase* getGLDriver() const;
    // Whether every attached object has OpenGL storage.
    bool hasStorage() const;
    // Attaches the slot's object (or detaches an empty slot) at the attachment point.
    void attachSlot(CCommonGLDriverBase& driver, const SRenderTargetAttachment& slot, GLenum point);

    CCommonGLDriverBase* m_glDriver;
    GLuint m_glName = 0;
};

} // namespace zorvik::video
