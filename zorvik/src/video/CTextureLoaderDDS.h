// Loader of DirectDraw Surface (.dds) files.
// Implements: texture loading of uncompressed data in any engine pixel format found by its bit
// masks, DXT1/3/5 and PVRTC data by FourCC, complete mip chains, cube maps with all six faces and
// volumes, rows at a pitch the header gives; image loading of DXT files.
// Does not implement: the extended DX10 header, partial cube maps, incomplete mip chains on the
// texture path; DXT data is never decompressed here.
#pragma once

#include "CTextureLoaderCommon.h"

namespace zorvik::video {

// The DDS header after the magic, as stored (little-endian words).
struct SDDSHeader {
    u32 Size = 0; // 124
    u32 Flags = 0;
    u32 Height = 0;
    u32 Width = 0;
    u32 PitchOrLinearSize = 0;
    u32 Depth = 0;
    u32 MipMapCount = 0; // levels including the first
    u32 PixelFormatSize = 0; // 32
    u32 PixelFormatFlags = 0;
    u8 FourCC[4] = {0, 0, 0, 0};
    u32 RGBBitCount = 0;
    u32 RedMask = 0;
    u32 GreenMask = 0;
    u32 BlueMask = 0;
    u32 AlphaMask = 0;
    u32 Caps = 0;
    u32 Caps2 = 0;

    bool isCubeMap() const { return (Caps2 & 0x200u) != 0; }
    bool isVolume() const { return !isCubeMap() && (Caps2 & 0x200000u) != 0; }
    bool hasMipMaps() const { return (Caps & 0x400000u) != 0; }
    bool hasFourCC() const { return (PixelFormatFlags & 0x4u) != 0; }
    bool hasPitch() const { return (Flags & 0x8u) != 0; }
    bool hasLinearSize() const { return (Flags & 0x80000u) != 0; }
    bool hasDepth() const { return (Flags & 0x800000u) != 0; }
    u32 faceCount() const { return isCubeMap() ? 6u : 1u; }
    // Slices of a volume (1 when the header gives none); every other kind has one.
    u32 depth() const { return isVolume() && hasDepth() ? Depth : 1u; }
};

enum E_DDS_FLAG : u32 {
    EDDSF_CAPS = 0x1,
    EDDSF_PITCH = 0x8,
    EDDSF_PIXEL_FORMAT = 0x1000,
    EDDSF_LINEAR_SIZE = 0x80000,
    EDDSF_DEPTH = 0x800000,
    EDDSPF_ALPHA_PIXELS = 0x1,
    EDDSPF_ALPHA = 0x2,
    EDDSPF_FOURCC = 0x4,
    EDDSPF_RGB = 0x40,
    EDDSPF_LUMINANCE = 0x20000,
    EDDSCAPS_MIPMAP = 0x400000,
    EDDSCAPS2_CUBE_MAP = 0x200,
    EDDSCAPS2_ALL_FACES = 0xfc00,
    EDDSCAPS2_VOLUME = 0x200000
};

// The engine format of a FourCC on the texture path; EPF_UNKNOWN for others.
E_PIXEL_FORMAT getDDSFourCCFormat(const u8 fourCC[4]);

class CDDSLoader : public CTextureFileLoader {
public:
    bool isALoadableFileExtension(const c8* fileName) const override;
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    CImage* loadImage(io::IReadFile* file) const override;

    // Reads the 124 header bytes after the magic and leaves the file at offset 128; fails
    // silently on a structurally wrong header.
    static bool readHeader(io::IReadFile* file, SDDSHeader& header);

protected:
    // The header, then the checks of the texture path (cube faces, mip chain, format, level
    // sizes), each failure logged. Top-level skipping does not apply to these files.
    bool describeFile(io::IReadFile* file, STextureDesc& desc, texfile::STextureFileData* data, bool skipTopLevels,
                      s32 wantedLevels) const override;
};

} // namespace zorvik::video
