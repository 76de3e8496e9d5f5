// The OpenGL side shared by the buffers of both OpenGL ES drivers: the owning driver, the OpenGL
// buffer name and the pointer of the current OpenGL mapping.
#pragma once

#include "video/IBuffer.h"
#include "video/opengles/GLDispatch.h"

namespace zorvik::video {

class CCommonGLDriverBase;

class CCommonGLBuffer : public IBuffer {
public:
    CCommonGLBuffer(CCommonGLDriverBase* driver, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size, void* data,
                    bool ownsData)
        : IBuffer(type, usage, size, data, ownsData), m_driver(driver) {}

    void* getMappedPointer() override { return m_mappedPointer; }

    CCommonGLDriverBase* getDriver() const { return m_driver; }
    // 0 while the buffer has no OpenGL storage.
    GLuint getGLName() const { return m_glName; }

protected:
    CCommonGLDriverBase* m_driver;
    GLuint m_glName = 0;
    void* m_mappedPointer = nullptr;
};

} // namespace zorvik::video
