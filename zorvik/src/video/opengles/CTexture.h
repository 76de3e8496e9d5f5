// What the textures of both OpenGL ES drivers share: the OpenGL texture name, the frame of the
// last binding and the mapping of the client copy for writing. This layer never maps through
// OpenGL (ETXF_PLATFORM_MAPPED stays clear). Upload, release and mipmap generation belong to
// each driver's texture class.
#pragma once

#include "video/ITexture.h"
#include "video/opengles/GLDispatch.h"

namespace zorvik::video {

class CCommonGLDriverBase;

class CTexture : public ITexture {
public:
    CTexture(const c8* name, CCommonGLDriverBase* driver, const STextureDesc& desc);

    // Makes a client copy when there is none ("reallocating client data"), marks (face, level)
    // dirty and records the mapping; null when the copy does not hold that face and level.
    void* mapImpl(E_BUFFER_MAP_ACCESS access, u32 face, u32 level) override;
    void unmapImpl() override {}
    void* getMappedDataImpl(u32, u32, u32) override { return nullptr; }

    GLuint getGLName() const { return m_glName; }
    u32 getLastBindFrame() const { return m_lastBindFrame; }
    void setLastBindFrame(u32 frame) { m_lastBindFrame = frame; }

protected:
    // The driver while it exists, else null (textures may outlive it).
    CCommonGLDriverBase* getGLDriver() const;

    u32 m_lastBindFrame = 0;
    GLuint m_glName = 0;

private:
    CCommonGLDriverBase* m_glDriver;
};

} // namespace zorvik::video
