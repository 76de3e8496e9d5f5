// Loader of .pvr texture files and of .btex files (the same files behind an 8-byte prefix).
// Implements: texture loading (header into a descriptor, texel data streamed into the texture)
// for every pixel type the format table lists, mip chains, cube maps and volumes; image loading
// of the first surface for the image-capable pixel types.
// Does not implement: incomplete mip chains, twiddled uncompressed data, the later header
// versions of the format.
#pragma once

#include "CTextureLoaderCommon.h"

namespace zorvik::video {

// Header of a .pvr file, as stored (little-endian words), after the .btex prefix if any.
struct SPVRHeader {
    u32 HeaderSize = 0;
    u32 Height = 0;
    u32 Width = 0;
    u32 MipMapCount = 0; // levels after the first
    u32 Flags = 0;
    u32 DataSize = 0; // one surface, all its levels (and all slices of a volume)
    u32 BitsPerPixel = 0;
    u32 RedMask = 0;
    u32 GreenMask = 0;
    u32 BlueMask = 0;
    u32 AlphaMask = 0;
    u32 Tag = 0;
    u32 SurfaceCount = 0; // 6 for a cube map, the depth of a volume
    bool HasPrefix = false;

    // Bytes before the texel data: 52, or 60 with the .btex prefix.
    u32 headerBytes() const { return HasPrefix ? 60u : 52u; }
    u32 pixelType() const { return Flags & 0xffu; }
    bool hasAlpha() const { return (Flags & 0x8000u) != 0; }
    bool hasMipMaps() const { return (Flags & 0x100u) != 0; }
    bool isTwiddled() const { return (Flags & 0x200u) != 0; }
    bool isCubeMap() const { return (Flags & 0x1000u) != 0; }
    bool isVolume() const { return !isCubeMap() && (Flags & 0x4000u) != 0; }
    u32 faceCount() const { return isCubeMap() ? 6u : 1u; }
    u32 depth() const { return isVolume() ? SurfaceCount : 1u; }
};

enum E_PVR_FLAG : u32 {
    EPVRF_MIPMAPS = 0x100,
    EPVRF_TWIDDLED = 0x200,
    EPVRF_CUBE_MAP = 0x1000,
    EPVRF_VOLUME = 0x4000,
    EPVRF_ALPHA = 0x8000
};

// The engine format a pixel type loads as on the texture path / the image path; EPF_UNKNOWN
// when that path does not support it.
E_PIXEL_FORMAT getPVRTextureFormat(u32 pixelType, bool alpha);
E_PIXEL_FORMAT getPVRImageFormat(u32 pixelType, bool alpha);

class CPVRLoader : public CTextureFileLoader {
public:
    bool isALoadableFileExtension(const c8* fileName) const override;
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    CImage* loadImage(io::IReadFile* file) const override;

    // Reads and checks the header from the start of file and leaves the file at the first texel
    // byte. Structural faults fail silently; an incomplete mip chain is logged.
    static bool readHeader(io::IReadFile* file, SPVRHeader& header);

protected:
    // The header, then the checks of the texture path (file size, format, twiddling, level
    // sizes), each failure logged.
    bool describeFile(io::IReadFile* file, STextureDesc& desc, texfile::STextureFileData* data, bool skipTopLevels,
                      s32 wantedLevels) const override;
};

} // namespace zorvik::video
