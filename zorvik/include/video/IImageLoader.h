// Image loader: reads a file format into a CImage or, for texture loaders, straight into a
// texture (header into a descriptor, texel data into the texture's client copy).
#pragma once

#include "IReferenceCounted.h"
#include "video/ITexture.h"

namespace zorvik::io {
class IReadFile;
}

namespace zorvik::video {

class CImage;

class IImageLoader : public IReferenceCounted {
public:
    // True when the file name looks like this loader's format.
    virtual bool isALoadableFileExtension(const c8* fileName) const = 0;

    // True when the file's content is this loader's format. May move the file position (the
    // texture manager seeks back).
    virtual bool isALoadableFileFormat(io::IReadFile* file) const = 0;

    // A new image with one reference, or null on failure.
    virtual CImage* loadImage(io::IReadFile* file) const = 0;

    // True for loaders that fill a texture directly (loadTextureHeader / loadTextureData).
    virtual bool isATextureLoader() const { return false; }

    // Fills Type, Format, Layout, Width, Height, Depth and HasMipMaps of desc from the file's
    // header.
    virtual bool loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const {
        (void)file;
        (void)desc;
        return false;
    }

    // Fills texture from the file (usually through readTextureData); fileDesc is what
    // loadTextureHeader read. The texture manager passes false and -1 for the last two.
    virtual bool loadTextureData(io::IReadFile* file, ITexture* texture, const STextureDesc& fileDesc,
                                 bool skipTopLevels, s32 wantedLevels) const {
        (void)file;
        (void)texture;
        (void)fileDesc;
        (void)skipTopLevels;
        (void)wantedLevels;
        return false;
    }
};

// The loaders the texture manager registers, in its order: BMP, JPEG, TGA, PNG, DDS, PVR/BTEX.
// Each returns a new loader with one reference.
IImageLoader* createBMPLoader();
IImageLoader* createJPEGLoader();
IImageLoader* createTGALoader();
IImageLoader* createPNGLoader();
IImageLoader* createDDSLoader();
IImageLoader* createPVRLoader();

} // namespace zorvik::video
