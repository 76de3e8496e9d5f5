// The pixel format table and its stateless helpers.
#include "video/EPixelFormat.h"

#include "SaturatedSize.h"

#include <cstring>

namespace zorvik::video {

namespace {

// Marks an entry without a value. As a component index it means the component is not a whole
// element, and getPixelFormatSwizzle skips it on the destination side; as a component type it lies
// above EPCT_U32, so getPixelFormatWordClass reports no word.
constexpr u8 N = 255;

} // namespace

// Flags, R/G/B/A masks, type, block bytes, bits per pixel, components,
// bits, shifts, indices, block W/H/D, minimum data bytes.
const SPixelFormatDesc PixelFormatDescs[EPF_UNKNOWN + 1] = {
    {0x04, 0xFF, 0xFF, 0xFF, 0, 0, 1, 8, 1, {8, 8, 8, 0}, {0, 0, 0, 0}, {0, 0, 0, N}, 1, 1, 1, 0},
    {0x04, 0xFFFF, 0xFFFF, 0xFFFF, 0, 1, 2, 16, 1, {16, 16, 16, 0}, {0, 0, 0, 0}, {0, 0, 0, N}, 1, 1, 1, 0},
    {0x01, 0, 0, 0, 0xFF, 0, 1, 8, 1, {0, 0, 0, 8}, {0, 0, 0, 0}, {N, N, N, 0}, 1, 1, 1, 0},
    {0x05, 0xFF00, 0xFF00, 0xFF00, 0xFF, 0, 2, 16, 2, {8, 0, 0, 8}, {8, 0, 0, 0}, {1, 1, 1, 0}, 1, 1, 1, 0},
    {0x05, 0xFF, 0xFF, 0xFF, 0xFF00, 0, 2, 16, 2, {8, 0, 0, 8}, {0, 0, 0, 8}, {0, 0, 0, 1}, 1, 1, 1, 0},
    {0x40, 0xF800, 0x7E0, 0x1F, 0, 1, 2, 16, 3, {5, 6, 5, 0}, {11, 5, 0, 0}, {N, N, N, N}, 1, 1, 1, 0},
    {0x41, 0xF00, 0xF0, 0xF, 0xF000, 1, 2, 16, 4, {4, 4, 4, 4}, {8, 4, 0, 12}, {N, N, N, N}, 1, 1, 1, 0},
    {0x41, 0xF000, 0xF00, 0xF0, 0xF, 1, 2, 16, 4, {4, 4, 4, 4}, {12, 8, 4, 0}, {N, N, N, N}, 1, 1, 1, 0},
    {0x41, 0x7C00, 0x3E0, 0x1F, 0x8000, 1, 2, 16, 4, {5, 5, 5, 1}, {10, 5, 0, 15}, {N, N, N, N}, 1, 1, 1, 0},
    {0x41, 0xF800, 0x7C0, 0x3E, 0x1, 1, 2, 16, 4, {5, 5, 5, 1}, {11, 6, 1, 0}, {N, N, N, N}, 1, 1, 1, 0},
    {0x00, 0xFF, 0xFF00, 0xFF0000, 0, 0, 3, 24, 3, {8, 8, 8, 0}, {0, 8, 16, 0}, {0, 1, 2, N}, 1, 1, 1, 0},
    {0x00, 0xFF0000, 0xFF00, 0xFF, 0, 0, 3, 24, 3, {8, 8, 8, 0}, {16, 8, 0, 0}, {2, 1, 0, N}, 1, 1, 1, 0},
    {0x01, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, 0, 4, 32, 4, {8, 8, 8, 8}, {8, 16, 24, 0}, {1, 2, 3, 0}, 1, 1, 1, 0},
    {0x01, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 4, 32, 4, {8, 8, 8, 8}, {16, 8, 0, 24}, {2, 1, 0, 3}, 1, 1, 1, 0},
    {0x01, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 4, 32, 4, {8, 8, 8, 8}, {0, 8, 16, 24}, {0, 1, 2, 3}, 1, 1, 1, 0},
    {0x01, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, 0, 4, 32, 4, {8, 8, 8, 8}, {24, 16, 8, 0}, {3, 2, 1, 0}, 1, 1, 1, 0},
    {0x41, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 2, 4, 32, 4, {10, 10, 10, 2}, {0, 10, 20, 30}, {N, N, N, N}, 1, 1, 1, 0},
    {0x08, 0, 0, 0, 0, 0, 8, 4, 3, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 4, 4, 1, 0},
    {0x09, 0, 0, 0, 0, 0, 8, 4, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 4, 4, 1, 0},
    {0x09, 0, 0, 0, 0, 0, 16, 8, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 4, 4, 1, 0},
    {0x09, 0, 0, 0, 0, 0, 16, 8, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 4, 4, 1, 0},
    {0x08, 0, 0, 0, 0, 0, 8, 2, 3, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 8, 4, 1, 32},
    {0x09, 0, 0, 0, 0, 0, 8, 2, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 8, 4, 1, 32},
    {0x08, 0, 0, 0, 0, 0, 8, 4, 3, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 4, 4, 1, 32},
    {0x09, 0, 0, 0, 0, 0, 8, 4, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 4, 4, 1, 32},
    {0x02, 0, 0, 0, 0, 3, 6, 48, 3, {16, 16, 16, 0}, {0, 0, 0, 0}, {0, 1, 2, N}, 1, 1, 1, 0},
    {0x03, 0, 0, 0, 0, 3, 8, 64, 4, {16, 16, 16, 16}, {0, 0, 0, 0}, {0, 1, 2, 3}, 1, 1, 1, 0},
    {0x02, 0, 0, 0, 0, 4, 12, 96, 3, {32, 32, 32, 0}, {0, 0, 0, 0}, {0, 1, 2, N}, 1, 1, 1, 0},
    {0x03, 0, 0, 0, 0, 4, 16, 128, 4, {32, 32, 32, 32}, {0, 0, 0, 0}, {0, 1, 2, 3}, 1, 1, 1, 0},
    {0x10, 0xFFFF, 0, 0, 0, 1, 2, 16, 1, {16, 0, 0, 0}, {0, 0, 0, 0}, {0, N, N, N}, 1, 1, 1, 0},
    {0x50, 0xFFFFFF00, 0, 0, 0, 2, 4, 32, 1, {24, 0, 0, 0}, {8, 0, 0, 0}, {0, N, N, N}, 1, 1, 1, 0},
    {0x10, 0xFFFFFFFF, 0, 0, 0, 2, 4, 32, 1, {32, 0, 0, 0}, {0, 0, 0, 0}, {0, N, N, N}, 1, 1, 1, 0},
    {0x70, 0xFFFFFF00, 0xFF, 0, 0, 2, 4, 32, 2, {24, 8, 0, 0}, {8, 0, 0, 0}, {N, N, N, N}, 1, 1, 1, 0},
    {0x60, 0xFFFFFFFE, 0, 0, 0, N, 1, 1, 1, {1, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 1, 1, 1, 0},
    {0x60, 0xFFFFFFF8, 0, 0, 0, N, 1, 4, 1, {4, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 1, 1, 1, 0},
    {0x20, 0xFFFFFFF0, 0, 0, 0, 0, 1, 8, 1, {8, 0, 0, 0}, {0, 0, 0, 0}, {0, N, N, N}, 1, 1, 1, 0},
    {0x00, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {N, N, N, N}, 0, 0, 0, 0},
};

namespace {

// Indexed by format value, so the order must follow the enum and the rows of PixelFormatDescs. The
// null at the end lets callers walk the list without a count.
const char* const g_names[EPF_COUNT + 1] = {
    "L8", "L16", "A8", "A8L8", "L8A8", "R5G6B5", "A4R4G4B4", "R4G4B4A4", "A1R5G5B5", "R5G5B5A1",
    "R8G8B8", "B8G8R8", "A8R8G8B8", "B8G8R8A8", "R8G8B8A8", "A8B8G8R8", "A2B10G10R10",
    "COMPRESSED_RGB_S3TC_DXT1", "COMPRESSED_RGBA_S3TC_DXT1", "COMPRESSED_RGBA_S3TC_DXT3",
    "COMPRESSED_RGBA_S3TC_DXT5", "COMPRESSED_RGB_PVRTC_2BPP", "COMPRESSED_RGBA_PVRTC_2BPP",
    "COMPRESSED_RGB_PVRTC_4BPP", "COMPRESSED_RGBA_PVRTC_4BPP", "RGB16F", "RGBA16F", "RGB32F",
    "RGBA32F", "DEPTH16", "DEPTH24", "DEPTH32", "DEPTH24_STENCIL8", "STENCIL1", "STENCIL4",
    "STENCIL8", nullptr};

// Compressed sizes count whole blocks: a 5x5 DXT1 image takes 2 by 2 blocks of 8 bytes, 32 in all.
// The minimum then applies, so a 4x4 PVRTC 4BPP slice rises from 8 to 32 bytes. The row for
// EPF_UNKNOWN has block dimensions of 0 but is not flagged compressed, so it avoids the divisions
// and yields 0. The 64-bit result lets the callers' saturate see values above the u32 range.
u64 sliceSize(const SPixelFormatDesc& d, u64 w, u64 h) {
    u64 size;
    if (d.Flags & EPFF_COMPRESSED)
        size = (w + d.BlockWidth - 1) / d.BlockWidth * d.BlockBytes * ((h + d.BlockHeight - 1) / d.BlockHeight);
    else
        size = w * d.BitsPerPixel / 8 * h;
    return size < d.MinDataBytes ? d.MinDataBytes : size;
}

u32 levelDim(u32 v, u32 level) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the explicit zero. Dimensions stop
    // at 1: width 5 gives 2 at level 1 and 1 at level 3.
    const u32 shifted = level >= 32 ? 0 : v >> level;
    return shifted ? shifted : 1;
}

} // namespace

const char* const* getPixelFormatNames() { return g_names; }

const char* getPixelFormatName(E_PIXEL_FORMAT format) {
    // The bound excludes the terminating null of the list, so the result can be printed for
    // out-of-range values too.
    return static_cast<u32>(format) < EPF_COUNT ? g_names[format] : "unknown";
}

// Bytes in one row of pixels, or in one row of blocks for compressed formats: width 10 in DXT5
// needs 3 blocks of 16 bytes, so 48. The minimum data size is not applied here. The format indexes
// the table unchecked and must not exceed EPF_UNKNOWN.
u32 getPixelFormatPitch(E_PIXEL_FORMAT format, u32 width) {
    const SPixelFormatDesc& d = PixelFormatDescs[format];
    if (d.Flags & EPFF_COMPRESSED)
        return saturate((static_cast<u64>(width) + d.BlockWidth - 1) / d.BlockWidth * d.BlockBytes);
    return saturate(static_cast<u64>(width) * d.BitsPerPixel / 8);
}

u32 getPixelFormatLevelSize(E_PIXEL_FORMAT format, u32 width, u32 height, u32 level, bool uniformPitch) {
    const SPixelFormatDesc& d = PixelFormatDescs[format];
    // A uniform pitch keeps the width of level 0 and lets the height alone shrink. For a 64x64
    // RGBA8 image, level 2 takes 64 * 4 * 16 = 4096 bytes that way and 16 * 4 * 16 = 1024
    // otherwise.
    const u32 w = uniformPitch ? width : levelDim(width, level);
    return saturate(sliceSize(d, w, levelDim(height, level)));
}

u32 getPixelFormatLevelSize(E_PIXEL_FORMAT format, u32 width, u32 height, u32 depth, u32 level, bool uniformPitch) {
    const SPixelFormatDesc& d = PixelFormatDescs[format];
    const u32 w = uniformPitch ? width : levelDim(width, level);
    // The minimum size counts per slice, before the depth is multiplied in: a 4x4x2 PVRTC 4BPP
    // volume at level 0 takes 2 * 32 = 64 bytes. Depth shrinks with the level as well, down to 1.
    return saturate(sliceSize(d, w, levelDim(height, level)) * levelDim(depth, level));
}

u32 getPixelFormatDataSize(E_PIXEL_FORMAT format, u32 width, u32 height, u32 depth) {
    // Dimensions are used as given, without the floor of 1 that levelDim applies, so a depth of 0
    // gives 0 bytes.
    return saturate(sliceSize(PixelFormatDescs[format], width, height) * depth);
}

// The first row whose four masks agree wins, so table order decides between formats with equal
// masks. Block-compressed and float rows carry no masks; four zeros therefore return the first of
// those rows.
E_PIXEL_FORMAT findPixelFormatByMasks(u32 redMask, u32 greenMask, u32 blueMask, u32 alphaMask) {
    for (u32 i = 0; i <= EPF_UNKNOWN; ++i) {
        const SPixelFormatDesc& d = PixelFormatDescs[i];
        if (d.RedMask == redMask && d.GreenMask == greenMask && d.BlueMask == blueMask && d.AlphaMask == alphaMask)
            return static_cast<E_PIXEL_FORMAT>(i);
    }
    return EPF_UNKNOWN;
}

// Fills map so that map[destination element] is the source element to copy. From R8G8B8A8 to
// B8G8R8A8 it becomes 2, 1, 0, 3. Entries that are not set keep the caller's values, and an entry
// can be 255 when the source component is not a whole element.
u8* getPixelFormatSwizzle(E_PIXEL_FORMAT source, E_PIXEL_FORMAT destination, u8* map) {
    const SPixelFormatDesc& s = PixelFormatDescs[source];
    const SPixelFormatDesc& d = PixelFormatDescs[destination];
    // A destination component that is not a whole element has no map entry.
    auto set = [&](u32 c) {
        if (d.ComponentIndices[c] < 4) map[d.ComponentIndices[c]] = s.ComponentIndices[c];
    };
    set(0);
    // The colour components of a luminance format share one element, so the first assignment
    // already covers it.
    if (!(d.Flags & EPFF_LUMINANCE)) {
        set(1);
        set(2);
    }
    // Alpha is mapped when both sides have it; otherwise the caller has to supply a value for that
    // element.
    if ((s.Flags & EPFF_ALPHA) && (d.Flags & EPFF_ALPHA)) set(3);
    return map;
}

// Returns false and leaves the destination untouched when no swap is due. The bytes of a group are
// read before they are written, so source and destination may be the same buffer. Bytes left after
// the last whole element are not copied.
bool swapPixelByteOrder(E_PIXEL_FORMAT format, const void* source, u32 byteCount, bool skip, void* destination) {
    const SPixelFormatDesc& d = PixelFormatDescs[format];
    if ((d.Flags & EPFF_COMPRESSED) || skip || d.ComponentType == EPCT_U8) return false;
    const u8* src = static_cast<const u8*>(source);
    u8* dst = static_cast<u8*>(destination);
    if (d.ComponentType == EPCT_U16 || d.ComponentType == EPCT_F16) {
        // Whole 32-bit groups, then one more element when at least two bytes remain.
        u32 count = byteCount & ~3u;
        // With 7 bytes the count goes from 4 to 6: three whole 16-bit elements are swapped and the
        // last byte is left out.
        if (byteCount - count >= 2) count += 2;
        for (u32 i = 0; i < count; i += 2) {
            const u8 a = src[i], b = src[i + 1];
            dst[i] = b;
            dst[i + 1] = a;
        }
    } else {
        const u32 count = byteCount & ~3u;
        for (u32 i = 0; i < count; i += 4) {
            const u8 a = src[i], b = src[i + 1], c = src[i + 2], e = src[i + 3];
            dst[i] = e;
            dst[i + 1] = c;
            dst[i + 2] = b;
            dst[i + 3] = a;
        }
    }
    return true;
}

u8 getPixelFormatWordClass(E_PIXEL_FORMAT format) {
    const SPixelFormatDesc& d = PixelFormatDescs[format];
    // The component type is handed out as the word class by a plain cast, so the two enums must
    // keep matching values for the 8, 16 and 32-bit types. Larger type values, such as float ones,
    // give EPWC_NONE.
    if ((d.Flags & EPFF_PACKED) || d.ComponentCount == 1) return d.ComponentType <= EPCT_U32 ? static_cast<u8>(d.ComponentType) : static_cast<u8>(EPWC_NONE);
    if (d.ComponentType == EPCT_U16) return d.ComponentCount == 2 ? EPWC_32 : EPWC_NONE;
    // Unpacked byte formats are told apart by enum position: L8A8 and A8L8 lie before the range
    // and form 16-bit words, while the formats inside it report 32 bits. Reordering the enum
    // changes this answer. Block-compressed formats fall in the range too, so a caller must also
    // check the block size, as wordBytes does.
    if (d.ComponentType == EPCT_U8)
        return (format >= EPF_R5G6B5 && format <= EPF_RGBA32F) ? EPWC_32 : EPWC_16;
    return EPWC_NONE;
}

} // namespace zorvik::video
