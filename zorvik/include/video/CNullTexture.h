// Texture of the null driver: it exists only as its client copy. Binding clears the data bits
// and uploads nothing; there is no platform mapping and no mip generation.
#pragma once

#include "video/ITexture.h"

namespace zorvik::video {

class CNullTexture : public ITexture {
public:
    CNullTexture(const c8* name, IVideoDriver* driver, const STextureDesc& desc) : ITexture(name, driver, desc) {}

    bool bindImpl(bool discardClientData) override;
    void unbindImpl() override {}
    void* mapImpl(E_BUFFER_MAP_ACCESS, u32, u32) override { return nullptr; }
    void unmapImpl() override {}
    void* getMappedDataImpl(u32, u32, u32) override { return nullptr; }
    void regenerateMipmapLevelsImpl() override {}
};

} // namespace zorvik::video
