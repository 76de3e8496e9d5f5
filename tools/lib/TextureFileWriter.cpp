/*
 * Builds PVR and DDS files as byte strings from a layout description, without touching the disk.
 * Both writers first run checkLayout, then write a header and append the bytes of
 * textureFileTexels. Level counts, sizes and offsets come from one set of functions that the
 * header, the size check and the generated texels share, so the three agree. Both writers finish
 * their checks before they change the output string, so a false return leaves it as it was.
 */
#include "TextureFileWriter.h"

#include "ToolSupport.h"

#include <cstring>

using namespace zorvik::video;

namespace qxtools {

namespace {

// A cube map takes precedence over a volume: with both flags set the layout has six faces of one
// slice and depth is ignored. The writers choose their header flags in the same order.
uint32_t faceCount(const TextureFileLayout& layout) { return layout.cubeMap ? 6u : 1u; }
uint32_t sliceCount(const TextureFileLayout& layout) { return layout.volume && !layout.cubeMap ? layout.depth : 1u; }

// Shifting the bytes out one by one gives little-endian order on any host.
void appendLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void appendLE16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

bool checkLayout(const TextureFileLayout& layout, std::string* error) {
    // This test must come first, since the writers go on to use the format as an index into
    // PixelFormatDescs.
    if (layout.format >= EPF_UNKNOWN) return fail(error, "unknown pixel format");
    if (layout.width == 0 || layout.height == 0 || sliceCount(layout) == 0) return fail(error, "empty texture");
    // Empty texels pass, because textureFileTexels then generates exactly the size computed here.
    // The cast widens the face size before the multiplication.
    if (!layout.texels.empty() && layout.texels.size() != static_cast<size_t>(textureFileFaceBytes(layout)) * faceCount(layout))
        return fail(error, "texel data does not match the levels");
    return true;
}

} // namespace

// Only overwrites: bytes that would fall past the end are dropped and the string never grows.
void putLE32(std::string& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4 && offset + i < bytes.size(); ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

uint32_t getLE32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    // Bytes past the end read as 0. The cast through uint8_t stops a char of 0x80 or more from
    // being sign-extended over the higher bytes.
    for (size_t i = 0; i < 4 && offset + i < bytes.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return v;
}

uint32_t textureFileLevelCount(const TextureFileLayout& layout) {
    if (!layout.mipMaps) return 1;
    uint32_t m = layout.width > layout.height ? layout.width : layout.height;
    // The slices of a volume are halved too, so a deep one can need more levels than its sides
    // suggest: 4 x 4 x 16 has five.
    if (sliceCount(layout) > m) m = sliceCount(layout);
    uint32_t levels = 1;
    // Halving rounds down until 1 is left: a longest side of 8 gives 8, 4, 2, 1 and so four
    // levels, and 5 gives 5, 2, 1 and so three.
    while (m > 1) {
        m >>= 1;
        ++levels;
    }
    return levels;
}

uint32_t textureFileLevelBytes(const TextureFileLayout& layout, uint32_t level) {
    return getPixelFormatLevelSize(layout.format, layout.width, layout.height, sliceCount(layout), level, false);
}

uint32_t textureFileFaceBytes(const TextureFileLayout& layout) {
    uint32_t sum = 0;
    for (uint32_t l = 0; l < textureFileLevelCount(layout); ++l) sum += textureFileLevelBytes(layout, l);
    return sum;
}

// Faces lie one after another, each with its whole chain. With levels of 64, 16 and 4 bytes, level
// 1 of face 2 starts at 2 * 84 + 64 = 232.
uint32_t textureFileLevelOffset(const TextureFileLayout& layout, uint32_t face, uint32_t level) {
    uint32_t offset = face * textureFileFaceBytes(layout);
    for (uint32_t l = 0; l < level; ++l) offset += textureFileLevelBytes(layout, l);
    return offset;
}

std::string textureFileTexels(const TextureFileLayout& layout) {
    if (!layout.texels.empty()) return layout.texels;
    std::string out(static_cast<size_t>(textureFileFaceBytes(layout)) * faceCount(layout), '\0');
    uint32_t state = layout.seed * 2654435761u + 12345u;
    for (char& c : out) {
        // A linear congruential step on wrapping 32-bit arithmetic, so the same seed and size give
        // the same bytes everywhere. The top byte is used because the low bits of such a generator
        // repeat after short periods.
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

std::string pvrtcSolidBlocks(E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint8_t r5, uint8_t g5,
                             uint8_t b5) {
    const uint32_t bytes = getPixelFormatLevelSize(format, width, height, 0, false);
    // Colour A keeps 4 bits of blue and repeats the top one; B gets the same 5-bit value.
    const uint32_t b4 = (b5 & 0x1f) >> 1;
    // The lowest bit of b5 is lost on the way: 20 and 21 both give b4 = 10 and so blue = 21. Both
    // colours of the block therefore decode to the same blue.
    const uint32_t blue = (b4 << 1) | (b4 >> 3);
    // Bit 15 marks the colour as opaque, red and green take five bits each, and blue sits in bits
    // 1 to 4, which leaves bit 0 for the mode.
    const uint32_t a = 0x8000u | (r5 & 0x1fu) << 10 | (g5 & 0x1fu) << 5 | b4 << 1;
    const uint32_t b = 0x8000u | (r5 & 0x1fu) << 10 | (g5 & 0x1fu) << 5 | blue;
    std::string out;
    for (uint32_t i = 0; i < bytes / 8; ++i) {
        appendLE32(out, 0x1b6ce4a5u * (i + 1)); // modulation: any weights give the same colour
        appendLE32(out, b << 16 | a);           // mode bit 0 clear
    }
    return out;
}

std::string dxt1SolidBlocks(uint32_t width, uint32_t height, uint16_t rgb565) {
    const uint32_t bytes = getPixelFormatLevelSize(EPF_COMPRESSED_RGB_S3TC_DXT1, width, height, 0, false);
    std::string out;
    for (uint32_t i = 0; i < bytes / 8; ++i) {
        appendLE16(out, rgb565);
        appendLE16(out, rgb565);
        // Equal end colours select the DXT1 mode in which index 3 means black or transparent, so
        // the indexes must not be arbitrary; index 0 is the given colour in either mode.
        appendLE32(out, 0); // every pixel colour 0
    }
    return out;
}

// The RGB and RGBA variants of PVRTC and of DXT1 share a type, so the type byte alone does not
// tell them apart; writePVR adds the alpha flag from the format's description.
int pvrPixelTypeFor(E_PIXEL_FORMAT format) {
    switch (format) {
    case EPF_A4R4G4B4: return 0x00;
    case EPF_A1R5G5B5: return 0x01;
    case EPF_R4G4B4A4: return 0x10;
    case EPF_R5G5B5A1: return 0x11;
    case EPF_R8G8B8A8: return 0x12;
    case EPF_R5G6B5: return 0x13;
    case EPF_R8G8B8: return 0x15;
    case EPF_L8: return 0x16;
    case EPF_L8A8: return 0x17;
    case EPF_COMPRESSED_RGB_PVRTC_2BPP:
    case EPF_COMPRESSED_RGBA_PVRTC_2BPP: return 0x18;
    case EPF_COMPRESSED_RGB_PVRTC_4BPP:
    case EPF_COMPRESSED_RGBA_PVRTC_4BPP: return 0x19;
    case EPF_B8G8R8A8: return 0x1A;
    case EPF_COMPRESSED_RGB_S3TC_DXT1:
    case EPF_COMPRESSED_RGBA_S3TC_DXT1: return 0x20;
    case EPF_COMPRESSED_RGBA_S3TC_DXT3: return 0x21;
    case EPF_COMPRESSED_RGBA_S3TC_DXT5: return 0x23;
    case EPF_A2B10G10R10: return 0x2A;
    case EPF_A8: return 0x39;
    case EPF_L16: return 0x3B;
    case EPF_RGBA32F: return 0x50;
    case EPF_RGB32F: return 0x53;
    case EPF_RGBA16F: return 0x56;
    default: return -1;
    }
}

bool writePVR(const TextureFileLayout& layout, const PVRWriteOptions& options, std::string& out, std::string* error) {
    if (!checkLayout(layout, error)) return false;
    // A forced type changes only the type byte. The masks, bit count and texels still follow
    // layout.format, so header and data can be made to disagree.
    const int type = options.pixelType >= 0 ? options.pixelType : pvrPixelTypeFor(layout.format);
    if (type < 0 || type > 0xff) return fail(error, "no pixel type for the format");
    const SPixelFormatDesc& d = PixelFormatDescs[layout.format];
    uint32_t flags = static_cast<uint32_t>(type) | options.extraFlags;
    if (layout.mipMaps) flags |= 0x100;
    if (layout.cubeMap) flags |= 0x1000;
    else if (layout.volume) flags |= 0x4000;
    if (d.Flags & EPFF_ALPHA) flags |= 0x8000;

    out.clear();
    // The length is given because the tag ends in a NUL, which would otherwise be left out. With
    // this tag all the header offsets move up by 8.
    if (options.btex) out.append("BTEXpvr\0", 8);
    // The header is 13 words of four bytes, 52 in all, and stores height before width.
    appendLE32(out, 52);
    appendLE32(out, layout.height);
    appendLE32(out, layout.width);
    // The field counts the levels below the largest: a full 4 x 4 chain has three levels and
    // stores 2.
    appendLE32(out, textureFileLevelCount(layout) - 1);
    appendLE32(out, flags);
    // This is the size of one face, not of all six.
    appendLE32(out, textureFileFaceBytes(layout));
    appendLE32(out, d.BitsPerPixel);
    appendLE32(out, d.RedMask);
    appendLE32(out, d.GreenMask);
    appendLE32(out, d.BlueMask);
    appendLE32(out, d.AlphaMask);
    out.append("PVR!", 4);
    appendLE32(out, layout.cubeMap ? 6u : sliceCount(layout));
    out += textureFileTexels(layout);
    return true;
}

bool writeDDS(const TextureFileLayout& layout, const DDSWriteOptions& options, std::string& out, std::string* error) {
    if (!checkLayout(layout, error)) return false;
    const SPixelFormatDesc& d = PixelFormatDescs[layout.format];
    const bool compressed = (d.Flags & EPFF_COMPRESSED) != 0;

    std::string fourCC = options.fourCC;
    // An explicit FourCC wins for any format. It also skips the masks and the refusal of float,
    // depth and stencil formats below.
    if (fourCC.empty() && compressed) {
        switch (layout.format) {
        case EPF_COMPRESSED_RGB_S3TC_DXT1:
        case EPF_COMPRESSED_RGBA_S3TC_DXT1: fourCC = "DXT1"; break;
        case EPF_COMPRESSED_RGBA_S3TC_DXT3: fourCC = "DXT3"; break;
        case EPF_COMPRESSED_RGBA_S3TC_DXT5: fourCC = "DXT5"; break;
        case EPF_COMPRESSED_RGB_PVRTC_2BPP:
        case EPF_COMPRESSED_RGBA_PVRTC_2BPP: fourCC = "PTC2"; break;
        default: fourCC = "PTC4"; break;
        }
    }
    if (!fourCC.empty() && fourCC.size() != 4) return fail(error, "a FourCC has four characters");
    if (fourCC.empty() && (d.Flags & (EPFF_FLOAT | EPFF_DEPTH | EPFF_STENCIL)))
        return fail(error, "the format has no DDS masks");

    const uint32_t natural = getPixelFormatPitch(layout.format, layout.width);
    // Padding is added row by row, which has no meaning for block-compressed data. A pitch equal
    // to the natural one is accepted and adds nothing.
    if (options.rowPitch && (compressed || options.rowPitch < natural))
        return fail(error, "row padding needs an uncompressed format and a pitch of at least a row");
    const uint32_t levels = textureFileLevelCount(layout);
    const uint32_t slices = sliceCount(layout);

    // The four fields every DDS header declares: caps, height, width and pixel format.
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    uint32_t pitchOrSize;
    if (compressed) {
        flags |= 0x80000;
        pitchOrSize = textureFileLevelBytes(layout, 0);
    } else {
        flags |= 0x8;
        // Compressed formats store the byte size of level 0 in this field, uncompressed ones the
        // length of a row.
        pitchOrSize = options.rowPitch ? options.rowPitch : natural;
    }
    if (layout.mipMaps) flags |= 0x20000;
    if (layout.volume && !layout.cubeMap) flags |= 0x800000;

    uint32_t pfFlags = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (!fourCC.empty()) {
        pfFlags = 0x4;
    } else {
        if (d.Flags & EPFF_LUMINANCE) pfFlags |= 0x20000;
        else if (d.RedMask | d.GreenMask | d.BlueMask) pfFlags |= 0x40;
        // Alpha beside colour or luminance sets 0x1; a format with nothing but an alpha mask sets
        // 0x2.
        if (d.AlphaMask) pfFlags |= (pfFlags ? 0x1 : 0x2);
        masks[0] = d.RedMask;
        // Luminance is described by the red mask alone.
        masks[1] = (d.Flags & EPFF_LUMINANCE) ? 0 : d.GreenMask;
        masks[2] = (d.Flags & EPFF_LUMINANCE) ? 0 : d.BlueMask;
        masks[3] = d.AlphaMask;
    }
    uint32_t caps = 0x1000;
    if (layout.mipMaps) caps |= 0x400000 | 0x8;
    if (layout.cubeMap || layout.volume) caps |= 0x8;
    // A cube map declares all six faces, since the texels hold them all.
    uint32_t caps2 = layout.cubeMap ? 0x200u | 0xfc00u : (layout.volume ? 0x200000u : 0u);

    out.assign("DDS ");
    // The 124 counts this word but not the magic before it, so the texels start at byte 128. The
    // fields and the zero filling below must keep adding up to that.
    appendLE32(out, 124);
    appendLE32(out, flags);
    appendLE32(out, layout.height);
    appendLE32(out, layout.width);
    appendLE32(out, pitchOrSize);
    appendLE32(out, layout.volume && !layout.cubeMap ? slices : 0);
    appendLE32(out, layout.mipMaps ? levels : 0);
    out.append(44, '\0');
    appendLE32(out, 32);
    appendLE32(out, pfFlags);
    if (fourCC.empty()) appendLE32(out, 0);
    else out += fourCC;
    appendLE32(out, fourCC.empty() ? d.BitsPerPixel : 0);
    for (uint32_t m : masks) appendLE32(out, m);
    appendLE32(out, caps);
    appendLE32(out, caps2);
    out.append(12, '\0');

    const std::string texels = textureFileTexels(layout);
    if (!options.rowPitch || options.rowPitch == natural) {
        out += texels;
        return true;
    }
    // Level 0 of each face with padded rows; the other levels as they are.
    const uint32_t rows = layout.height * slices;
    for (uint32_t f = 0; f < faceCount(layout); ++f) {
        const uint32_t base = textureFileLevelOffset(layout, f, 0);
        // The slices of a volume follow one another, so their rows are padded in one run. With
        // natural rows of 16 bytes and a pitch of 20, each row is followed by four filler bytes.
        for (uint32_t r = 0; r < rows; ++r) {
            out.append(texels, base + static_cast<size_t>(r) * natural, natural);
            out.append(options.rowPitch - natural, '\xee');
        }
        // The smaller levels are copied tightly packed; the pitch in the header holds for level 0
        // only.
        const uint32_t rest = textureFileFaceBytes(layout) - textureFileLevelBytes(layout, 0);
        out.append(texels, base + textureFileLevelBytes(layout, 0), rest);
    }
    return true;
}

} // namespace qxtools
