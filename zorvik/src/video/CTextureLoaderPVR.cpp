/*
 * Reads PVR files, bare or behind an eight-byte prefix, into textures or images. readHeader makes
 * the checks both paths need and leaves the file at the first texel byte. describeFile then holds
 * the file to its exact size and can work out how many bytes of top levels to pass over, while
 * loadImage reads one surface into memory and admits fewer pixel types. MipMapCount leaves out
 * level 0 in these files, so level sums use MipMapCount + 1.
 */
#include "CTextureLoaderPVR.h"

#include "CTextureLoaderCommon.h"
#include "os.h"
#include "video/CImage.h"
#include "zorvikMemory.h"

#include <cstring>

namespace zorvik::video {

using namespace texfile;

namespace {

constexpr u8 BTEXPrefix[8] = {'B', 'T', 'E', 'X', 'p', 'v', 'r', 0};
constexpr u8 PVRTag[4] = {'P', 'V', 'R', '!'};
constexpr u32 PVRHeaderBytes = 52;

E_PIXEL_FORMAT pvrtcFormat(bool twoBit, bool alpha) {
    if (twoBit) return alpha ? EPF_COMPRESSED_RGBA_PVRTC_2BPP : EPF_COMPRESSED_RGB_PVRTC_2BPP;
    return alpha ? EPF_COMPRESSED_RGBA_PVRTC_4BPP : EPF_COMPRESSED_RGB_PVRTC_4BPP;
}

} // namespace

// Several codes lead to one format, as 0x02 and 0x13 both do to EPF_R5G6B5. The alpha argument
// matters only for the PVRTC codes and 0x20, whose formats come with and without alpha.
E_PIXEL_FORMAT getPVRTextureFormat(u32 pixelType, bool alpha) {
    switch (pixelType) {
    case 0x00: return EPF_A4R4G4B4;
    case 0x01: return EPF_A1R5G5B5;
    case 0x02: return EPF_R5G6B5;
    case 0x04: return EPF_R8G8B8;
    case 0x05: return EPF_B8G8R8A8;
    case 0x07: return EPF_L8;
    case 0x08: return EPF_L8A8;
    case 0x0C: return pvrtcFormat(true, alpha);
    case 0x0D: return pvrtcFormat(false, alpha);
    case 0x10: return EPF_R4G4B4A4;
    case 0x11: return EPF_R5G5B5A1;
    case 0x12: return EPF_R8G8B8A8;
    case 0x13: return EPF_R5G6B5;
    case 0x15: return EPF_R8G8B8;
    case 0x16: return EPF_L8;
    case 0x17: return EPF_L8A8;
    case 0x18: return pvrtcFormat(true, alpha);
    case 0x19: return pvrtcFormat(false, alpha);
    case 0x1A: return EPF_B8G8R8A8;
    case 0x20: return alpha ? EPF_COMPRESSED_RGBA_S3TC_DXT1 : EPF_COMPRESSED_RGB_S3TC_DXT1;
    case 0x21:
    case 0x22: return EPF_COMPRESSED_RGBA_S3TC_DXT3;
    case 0x23:
    case 0x24: return EPF_COMPRESSED_RGBA_S3TC_DXT5;
    case 0x2A: return EPF_A2B10G10R10;
    case 0x39: return EPF_A8;
    case 0x3B: return EPF_L16;
    case 0x50: return EPF_RGBA32F;
    case 0x53: return EPF_RGB32F;
    case 0x56: return EPF_RGBA16F;
    default: return EPF_UNKNOWN;
    }
}

E_PIXEL_FORMAT getPVRImageFormat(u32 pixelType, bool alpha) {
    // The OpenGL layouts 0x10 to 0x19 (without 0x14) and A1R5G5B5.
    if (pixelType == 0x01 || (pixelType >= 0x10 && pixelType <= 0x19 && pixelType != 0x14))
        return getPVRTextureFormat(pixelType, alpha);
    // Types such as 0x05 and 0x20 end here although the texture path accepts them.
    return EPF_UNKNOWN;
}

bool CPVRLoader::isALoadableFileExtension(const c8* fileName) const {
    return fileName && (std::strstr(fileName, ".pvr") || std::strstr(fileName, ".btex"));
}

bool CPVRLoader::isALoadableFileFormat(io::IReadFile* file) const {
    if (!file) return false;
    // Remembered and restored below, so that probing does not move the file for the caller.
    const s32 pos = file->getPos();
    u8 buf[PVRHeaderBytes];
    const s32 got = file->read(buf, sizeof(buf));
    file->seek(pos);
    if (got == static_cast<s32>(sizeof(buf)) && readLE32(buf) == PVRHeaderBytes &&
        std::memcmp(buf + 44, PVRTag, 4) == 0)
        return true;
    // Short files can still match on the prefix, but got must be tested first because buf is
    // unfilled beyond it. The header behind the prefix is not looked at until readHeader.
    return got >= 8 && std::memcmp(buf, BTEXPrefix, 8) == 0;
}

bool CPVRLoader::readHeader(io::IReadFile* file, SPVRHeader& h) {
    if (!file || !file->seek(0)) return false;
    u8 buf[PVRHeaderBytes];
    // The first eight bytes decide the layout. After a prefix the 52 header bytes are read over
    // them; in a bare file they already are the header's start and only 44 more are added. Either
    // way buf then holds the header from offset 0.
    if (!readExact(file, buf, 8)) return false;
    h = SPVRHeader();
    h.HasPrefix = std::memcmp(buf, BTEXPrefix, 8) == 0;
    if (h.HasPrefix) {
        if (!readExact(file, buf, PVRHeaderBytes)) return false;
    } else if (!readExact(file, buf + 8, PVRHeaderBytes - 8)) {
        return false;
    }
    // The order is that of the file: entry i is filled from byte i * 4, so Tag, entry 11, comes
    // from byte 44. Moving an entry would shift header values into the wrong fields.
    u32* const words[] = {&h.HeaderSize, &h.Height,  &h.Width,     &h.MipMapCount, &h.Flags,
                          &h.DataSize,   &h.BitsPerPixel, &h.RedMask, &h.GreenMask, &h.BlueMask,
                          &h.AlphaMask,  &h.Tag,     &h.SurfaceCount};
    for (u32 i = 0; i < 13; ++i) *words[i] = readLE32(buf + i * 4);

    if (h.HeaderSize != PVRHeaderBytes || std::memcmp(buf + 44, PVRTag, 4) != 0) return false;
    if (h.hasMipMaps() && h.MipMapCount == 0) return false;
    if (h.isCubeMap() && h.SurfaceCount != 6) return false;
    // No texture or image has an empty side (nor a volume no slices).
    if (h.Width == 0 || h.Height == 0 || h.depth() == 0) return false;
    if (!checkDimensions(file, h.Width, h.Height, h.depth())) return false;
    // A 64x64 file has 7 levels, 64 down to 1, and so must say 6. A count that comes without the
    // mip map flag is not checked here.
    if (h.hasMipMaps() && h.MipMapCount + 1 != fullChainLength(h.Width, h.Height, h.depth())) {
        os::Log::writef(3, "loading %s: incomplete mipmap chain not supported", fileNameOf(file));
        return false;
    }
    return true;
}

bool CPVRLoader::describeFile(io::IReadFile* file, STextureDesc& desc, STextureFileData* data, bool skipTopLevels,
                              s32 wantedLevels) const {
    SPVRHeader h;
    if (!readHeader(file, h)) return false;
    const char* name = fileNameOf(file);
    desc.Type = h.isCubeMap() ? ETT_CUBE_MAP : h.isVolume() ? ETT_3D : ETT_2D;
    desc.Layout = ETL_LINEAR;
    desc.Width = h.Width;
    desc.Height = h.Height;
    desc.Depth = h.depth();
    desc.HasMipMaps = h.hasMipMaps();

    // DataSize covers one surface, so a cube map holds six times that; the product is taken in 64
    // bits because it may pass 32.
    const u64 dataBytes = static_cast<u64>(h.DataSize) * h.faceCount();
    // A negative size is ruled out before the cast. The match must be exact, so trailing bytes are
    // refused here, unlike in DDS files.
    if (file->getSize() < 0 || static_cast<u64>(file->getSize()) != h.headerBytes() + dataBytes) {
        os::Log::writef(3, "loading %s: file size mismatches header info", name);
        return false;
    }
    const E_PIXEL_FORMAT format = getPVRTextureFormat(h.pixelType(), h.hasAlpha());
    if (format == EPF_UNKNOWN) {
        os::Log::writef(3, "loading %s: pixel format %0x02u not supported", name, h.pixelType());
        return false;
    }
    desc.Format = format;
    // Compressed formats pass with the flag set, since PVRTC stores its blocks in twiddled order
    // anyway.
    if (h.isTwiddled() && !isPixelFormatCompressed(format)) {
        os::Log::writef(3, "loading %s: twiddled format not supported", name);
        return false;
    }
    // The levels the header describes must lie inside one surface's data; cube faces are read
    // one after another, so there they must fill it exactly.
    const u32 levels = h.hasMipMaps() ? h.MipMapCount + 1 : 1;
    const u64 needed = chainBytes(format, h.Width, h.Height, h.depth(), levels);
    if (needed > h.DataSize || (h.isCubeMap() && needed != h.DataSize)) {
        os::Log::writef(3, "loading %s: file size mismatches header info", name);
        return false;
    }
    // loadTextureHeader passes null and needs only the descriptor.
    if (!data) return true;

    // Top levels left out: sized by the header's bits per pixel, as the format has it.
    u64 skipped = 0;
    // wantedLevels is the number of levels to keep below the first one kept; a negative value
    // keeps all. With 64x64 at 4 bits per pixel, MipMapCount 6 and wantedLevels 4, two levels are
    // skipped: 2048 + 512 = 2560 bytes, and the data starts at 16x16.
    if (skipTopLevels && h.MipMapCount != 0 && wantedLevels >= 0 && static_cast<u32>(wantedLevels) < h.MipMapCount) {
        u64 w = h.Width, hh = h.Height;
        for (u32 i = 0; i < h.MipMapCount - static_cast<u32>(wantedLevels); ++i) {
            skipped += w * hh * h.BitsPerPixel / 8;
            // Halves the side but never below 1, where plain division would give 0 and stop the
            // sum growing.
            w = w > 3 ? w / 2 : 1;
            hh = hh > 3 ? hh / 2 : 1;
        }
        // Equality is refused too, as it would leave no data to read.
        if (skipped >= dataBytes) {
            os::Log::writef(3, "loading %s: file size mismatches header info", name);
            return false;
        }
    }
    // Level0Pitch and HasLevel0Size keep their defaults, so loadTextureData makes no level 0 size
    // comparison for these files.
    data->DataSize = static_cast<u32>(dataBytes - skipped);
    data->FaceSkip = static_cast<u32>(skipped);
    return true;
}

CImage* CPVRLoader::loadImage(io::IReadFile* file) const {
    SPVRHeader h;
    if (!readHeader(file, h)) return nullptr;
    const char* name = fileNameOf(file);

    // Nothing is allocated for data the file cannot hold.
    const s64 available = static_cast<s64>(file->getSize()) - h.headerBytes();
    if (available < 0 || h.DataSize > static_cast<u64>(available)) {
        os::Log::write("corrupt PVR file", name, 3);
        return nullptr;
    }
    u8* data = new (memory::EMH_NONE) u8[h.DataSize ? h.DataSize : 1];
    // Until CImage is built this function must release the block, so each early return below frees
    // it with the operator delete[] that matches the tagged new.
    if (!readExact(file, data, h.DataSize)) {
        ::operator delete[](data, memory::EMH_NONE);
        os::Log::write("corrupt PVR file", name, 3);
        return nullptr;
    }
    const E_PIXEL_FORMAT format = getPVRImageFormat(h.pixelType(), h.hasAlpha());
    if (format == EPF_UNKNOWN) {
        ::operator delete[](data, memory::EMH_NONE);
        os::Log::write("PVR loader", "unsupported format", 3);
        return nullptr;
    }
    // The image places its levels one after another in the block: they must all be inside it.
    if (h.MipMapCount >= fullChainLength(h.Width, h.Height, h.depth()) ||
        chainBytes(format, h.Width, h.Height, 1, h.MipMapCount + 1) > h.DataSize) {
        ::operator delete[](data, memory::EMH_NONE);
        // Also catches counts that came without the mip map flag, which readHeader lets through.
        // The count is tested before the sum, so MipMapCount + 1 cannot wrap to 0 there.
        os::Log::write("corrupt PVR file", name, 3);
        return nullptr;
    }
    // MipMapCount goes in unchanged because it already leaves out level 0.
    return new CImage(format, core::dimension2d<u32>(h.Width, h.Height), data, h.DataSize, h.MipMapCount, true,
                      true);
}

IImageLoader* createPVRLoader() { return new CPVRLoader(); }

} // namespace zorvik::video
