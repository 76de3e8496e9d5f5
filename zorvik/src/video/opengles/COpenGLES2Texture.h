// The texture of the OpenGL ES 2.0 driver: creates its OpenGL storage at the first bind, sends
// the dirty sampler state and the dirty levels (through the last texture unit when it is not
// bound on the active one), generates mip levels from level 0 and releases the storage.
// 3D textures get a name and sampler state but no texel data.
#pragma once

#include "video/opengles/CTexture.h"

namespace zorvik::video {

class COpenGLES2Texture : public CTexture {
public:
    COpenGLES2Texture(const c8* name, CCommonGLDriverBase* driver, const STextureDesc& desc);
    ~COpenGLES2Texture() override;

    bool bindImpl(bool discardClientData) override;
    // Clears the cached bindings, deletes the OpenGL texture and marks everything dirty again.
    void unbindImpl() override;
    void regenerateMipmapLevelsImpl() override;

private:
    // Sends each sampler item whose dirty bit is set to the bound texture, then clears them.
    void applySamplerState(CCommonGLDriverBase& driver);
    // Sends the dirty levels (full form: glTexImage2D); true when texel data went out. failed
    // tells whether OpenGL reported an error.
    bool uploadData(CCommonGLDriverBase& driver, bool full, bool& failed);
};

} // namespace zorvik::video
