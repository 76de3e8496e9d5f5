/*
 * Turns DDS files into textures or images along two paths that share readHeader and differ in
 * strictness. On the texture path describeFile wants six cube faces, a complete chain where mip
 * maps are flagged and a file long enough for every level, then reports where the data lies so
 * that the base class can stream it. On the image path loadImage takes only DXT FourCC data, reads
 * it into one block and accepts a short mip tail. Both rely on readHeader leaving the file at the
 * first texel byte.
 */
#include "CTextureLoaderDDS.h"

#include "CTextureLoaderCommon.h"
#include "os.h"
#include "video/CImage.h"
#include "zorvikMemory.h"

#include <cstring>

namespace zorvik::video {

using namespace texfile;

namespace {

constexpr u8 DDSMagic[4] = {'D', 'D', 'S', ' '};
constexpr u32 DDSHeaderBytes = 124;
// The 4 magic bytes plus the 124 header bytes.
constexpr u32 DDSDataOffset = 128;

// The code has no terminator, so exactly four bytes are compared.
bool isFourCC(const u8 code[4], const char* text) { return std::memcmp(code, text, 4) == 0; }

// The image path's formats with the line it logs.
E_PIXEL_FORMAT getDDSImageFormat(const u8 code[4], const char** message) {
    if (isFourCC(code, "DXT1")) {
        *message = "DDS : EPF_DXT1 format";
        return EPF_COMPRESSED_RGBA_S3TC_DXT1;
    }
    if (isFourCC(code, "DXT2") || isFourCC(code, "DXT3")) {
        *message = "DDS : EPF_DXT3 format";
        return EPF_COMPRESSED_RGBA_S3TC_DXT3;
    }
    if (isFourCC(code, "DXT4") || isFourCC(code, "DXT5")) {
        *message = "DDS : EPF_DXT5 format";
        return EPF_COMPRESSED_RGBA_S3TC_DXT5;
    }
    // PTC2 and PTC4 end here too: the texture path takes them, but loadImage returns null for them
    // without a log line.
    return EPF_UNKNOWN;
}

} // namespace

E_PIXEL_FORMAT getDDSFourCCFormat(const u8 code[4]) {
    if (isFourCC(code, "DXT1")) return EPF_COMPRESSED_RGBA_S3TC_DXT1;
    // DXT2 differs from DXT3, and DXT4 from DXT5, only in colour premultiplied by alpha; the block
    // layout is the same, so each pair shares a format.
    if (isFourCC(code, "DXT2") || isFourCC(code, "DXT3")) return EPF_COMPRESSED_RGBA_S3TC_DXT3;
    if (isFourCC(code, "DXT4") || isFourCC(code, "DXT5")) return EPF_COMPRESSED_RGBA_S3TC_DXT5;
    if (isFourCC(code, "PTC2")) return EPF_COMPRESSED_RGBA_PVRTC_2BPP;
    if (isFourCC(code, "PTC4")) return EPF_COMPRESSED_RGBA_PVRTC_4BPP;
    return EPF_UNKNOWN;
}

bool CDDSLoader::isALoadableFileExtension(const c8* fileName) const {
    return fileName && std::strstr(fileName, ".dds");
}

bool CDDSLoader::isALoadableFileFormat(io::IReadFile* file) const {
    u8 magic[4];
    // Reads at the current position and leaves the file four bytes further on; readHeader does its
    // own seek and does not depend on that.
    return file && readExact(file, magic, 4) && std::memcmp(magic, DDSMagic, 4) == 0;
}

bool CDDSLoader::readHeader(io::IReadFile* file, SDDSHeader& h) {
    // The magic is stepped over, not compared; that test belongs to isALoadableFileFormat.
    if (!file || !file->seek(4)) return false;
    u8 buf[DDSHeaderBytes];
    const s32 got = file->read(buf, DDSHeaderBytes);
    if (got != static_cast<s32>(DDSHeaderBytes)) return false;
    h = SDDSHeader();
    h.Size = readLE32(buf);
    h.Flags = readLE32(buf + 4);
    h.Height = readLE32(buf + 8);
    h.Width = readLE32(buf + 12);
    h.PitchOrLinearSize = readLE32(buf + 16);
    h.Depth = readLE32(buf + 20);
    h.MipMapCount = readLE32(buf + 24);
    // Bytes 28 to 71 are reserved words, so the pixel format block starts at 72.
    h.PixelFormatSize = readLE32(buf + 72);
    h.PixelFormatFlags = readLE32(buf + 76);
    // Kept as bytes in file order, which lets isFourCC compare them with text on any machine.
    std::memcpy(h.FourCC, buf + 80, 4);
    h.RGBBitCount = readLE32(buf + 84);
    h.RedMask = readLE32(buf + 88);
    h.GreenMask = readLE32(buf + 92);
    h.BlueMask = readLE32(buf + 96);
    h.AlphaMask = readLE32(buf + 100);
    h.Caps = readLE32(buf + 104);
    h.Caps2 = readLE32(buf + 108);
    if (h.Size != static_cast<u32>(got) || h.PixelFormatSize != 32) return false;
    // No texture or image has an empty side (nor a volume no slices).
    if (h.Width == 0 || h.Height == 0 || h.depth() == 0) return false;
    return checkDimensions(file, h.Width, h.Height, h.depth());
}

bool CDDSLoader::describeFile(io::IReadFile* file, STextureDesc& desc, STextureFileData* data, bool skipTopLevels,
                              s32 wantedLevels) const {
    (void)skipTopLevels;
    (void)wantedLevels;
    SDDSHeader h;
    if (!readHeader(file, h)) return false;
    const char* name = fileNameOf(file);
    if (h.isCubeMap()) {
        // The mask 0xfc00 holds one bit per face. Caps2 bits of 0x7c00 name five faces and are
        // refused, because faceCount() counts six for any cube map.
        if ((h.Caps2 & EDDSCAPS2_ALL_FACES) != EDDSCAPS2_ALL_FACES) {
            os::Log::writef(3, "loading %s: partial cube map not supported", name);
            return false;
        }
        desc.Type = ETT_CUBE_MAP;
    } else {
        desc.Type = h.isVolume() ? ETT_3D : ETT_2D;
    }
    desc.Layout = ETL_LINEAR;
    desc.Width = h.Width;
    desc.Height = h.Height;
    desc.Depth = h.depth();
    desc.HasMipMaps = h.hasMipMaps();

    if (desc.HasMipMaps) {
        // MipMapCount includes level 0 here: 256x64 needs 9 levels (256 down to 1), so 8 or 10 is
        // refused. Without the mip map flag the count is ignored and one level is assumed.
        const u32 expected = fullChainLength(h.Width, h.Height, desc.Depth);
        if (h.MipMapCount != expected) {
            os::Log::writef(3, "loading %s: only complete mipmap chains are supported; expected %u, got %u", name,
                            expected, h.MipMapCount);
            return false;
        }
    }

    E_PIXEL_FORMAT format = EPF_UNKNOWN;
    if (h.hasFourCC()) {
        format = getDDSFourCCFormat(h.FourCC);
        if (format == EPF_UNKNOWN) {
            desc.Format = EPF_UNKNOWN;
            os::Log::writef(3, "loading %s: unknown FourCC -- %c%c%c%c", name, h.FourCC[0], h.FourCC[1], h.FourCC[2],
                            h.FourCC[3]);
            return false;
        }
    } else {
        // Masks count only when their flag is set, so stale words in the header do no harm. A
        // luminance file gives a single mask in the red word, which stands for all three colours:
        // a red mask of 0xff is looked up as 0xff, 0xff, 0xff.
        const bool rgb = (h.PixelFormatFlags & EDDSPF_RGB) != 0;
        const bool luminance = (h.PixelFormatFlags & EDDSPF_LUMINANCE) != 0;
        const u32 red = (rgb || luminance) ? h.RedMask : 0;
        const u32 green = rgb ? h.GreenMask : luminance ? h.RedMask : 0;
        const u32 blue = rgb ? h.BlueMask : luminance ? h.RedMask : 0;
        const u32 alpha = (h.PixelFormatFlags & (EDDSPF_ALPHA_PIXELS | EDDSPF_ALPHA)) ? h.AlphaMask : 0;
        // All-zero masks would match the compressed formats' records: they describe nothing.
        if (red | green | blue | alpha) format = findPixelFormatByMasks(red, green, blue, alpha);
        if (format == EPF_UNKNOWN) {
            os::Log::writef(3, "loading %s: unknown pixel format (0x%08x, 0x%08x, 0x%08x, 0x%08x)", name, red, green,
                            blue, alpha);
            return false;
        }
    }
    desc.Format = format;

    // Every level the header describes must be in the file before anything is read or staged.
    u64 level0 = 0;
    // Pitch and linear size share one header word, and the flags tell which it is. A pitch may
    // exceed the format's own because of row padding, but a smaller one could not hold a row.
    if (h.hasPitch()) {
        const u32 natural = getPixelFormatPitch(format, h.Width);
        if (h.PitchOrLinearSize < natural) {
            os::Log::writef(3, "loading %s: row pitch %u is below the format's %u", name, h.PitchOrLinearSize,
                            natural);
            return false;
        }
        // A pitch covers one row of blocks, so the height is rounded up to whole blocks: with
        // blocks 4 high, a height of 10 gives (10 + 3) / 4 = 3 rows.
        const u32 blockHeight = PixelFormatDescs[format].BlockHeight;
        const u64 rows = (static_cast<u64>(h.Height) + blockHeight - 1) / blockHeight;
        level0 = static_cast<u64>(h.PitchOrLinearSize) * rows * desc.Depth;
    }
    const u32 levels = desc.HasMipMaps ? h.MipMapCount : 1;
    // If no pitch was given, level0 is still 0 and chainBytes uses the format's own size. Each
    // cube face carries a whole chain, hence the factor.
    const u64 needed = chainBytes(format, h.Width, h.Height, desc.Depth, levels, level0) * h.faceCount();
    // Signed, so that a file shorter than 128 bytes gives a negative number instead of wrapping to
    // a huge one. Bytes beyond those needed are accepted.
    const s64 available = static_cast<s64>(file->getSize()) - DDSDataOffset;
    if (available < 0 || needed > static_cast<u64>(available)) {
        os::Log::writef(3, "loading %s: file size mismatches header info", name);
        return false;
    }
    if (data) {
        data->DataSize = static_cast<u32>(available);
        data->Level0Pitch = h.hasPitch() ? h.PitchOrLinearSize : 0;
        // This makes loadTextureData compare the header's linear size with the texture's level 0.
        data->HasLevel0Size = h.hasLinearSize();
        data->Level0Size = h.PitchOrLinearSize;
    }
    return true;
}

CImage* CDDSLoader::loadImage(io::IReadFile* file) const {
    SDDSHeader h;
    if (!readHeader(file, h)) return nullptr;
    if ((h.Flags & (EDDSF_CAPS | EDDSF_PIXEL_FORMAT)) != (EDDSF_CAPS | EDDSF_PIXEL_FORMAT)) return nullptr;
    // Any depth other than 0 is refused when the depth flag is set, even a depth of 1.
    if (h.hasDepth() && h.Depth != 0) {
        os::Log::write("UNSUPORTED DDS FORMAT TEXTURE", 3);
        return nullptr;
    }
    if (!h.hasFourCC()) {
        os::Log::write("UNKNOWN DDS FORMAT TEXTURE", 3);
        return nullptr;
    }
    const char* message = nullptr;
    const E_PIXEL_FORMAT format = getDDSImageFormat(h.FourCC, &message);
    if (format == EPF_UNKNOWN) return nullptr;
    os::Log::write(message, 1);

    const char* name = fileNameOf(file);
    // A count of 0 (no mip maps) still means level 0; more levels than a chain has are broken.
    const u32 chain = fullChainLength(h.Width, h.Height, 1);
    const u32 count = h.MipMapCount ? h.MipMapCount : 1;
    if (count > chain) {
        os::Log::writef(3, "loading %s: only complete mipmap chains are supported; expected %u, got %u", name, chain,
                        h.MipMapCount);
        return nullptr;
    }
    // Level 0 must be in the file; the levels after it may be cut short (their rest stays zero).
    const u64 level0 = getPixelFormatDataSize(format, h.Width, h.Height, 1);
    const s64 available = static_cast<s64>(file->getSize()) - DDSDataOffset;
    // An upper bound, as no level is larger than level 0. An 8x8 DXT1 file with 4 levels gets 4 *
    // 32 = 128 bytes, while its chain takes 32 + 8 + 8 + 8 = 56. The sum is kept in 64 bits until
    // it is known to fit the u32 handed to CImage.
    const u64 size = level0 * count;
    if (available < 0 || level0 > static_cast<u64>(available) || size > 0xffffffffu) {
        os::Log::writef(3, "loading %s: file size mismatches header info", name);
        return nullptr;
    }
    u8* data = new (memory::EMH_NONE) u8[size];
    const u32 toRead = static_cast<u32>(size < static_cast<u64>(available) ? size : static_cast<u64>(available));
    const s32 got = file->read(data, toRead);
    // A result of zero or less counts as nothing read, and the whole block is then zeroed.
    const u32 filled = got > 0 ? static_cast<u32>(got) : 0;
    std::memset(data + filled, 0, static_cast<size_t>(size - filled));
    // The image is given the number of levels below level 0, hence count - 1.
    return new CImage(format, core::dimension2d<u32>(h.Width, h.Height), data, static_cast<u32>(size), count - 1,
                      true, true);
}

IImageLoader* createDDSLoader() { return new CDDSLoader(); }

} // namespace zorvik::video
