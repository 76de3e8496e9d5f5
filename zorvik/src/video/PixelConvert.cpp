// The one entry for copying and converting pixel rectangles: same-format copies and flips,
// PVRTC decoding, luminance, element reordering and the 24-bit path; everything else goes to
// the generic component conversion. Also the palette expansion of the BMP loader.
#include "video/PixelConvert.h"

#include "PixelConvertWalk.h"
#include "os.h"
#include "zorvikMemory.h"

#include <cstring>

namespace zorvik::video {

namespace {

using detail::readWord;
using detail::walkPixels;
using detail::writeWord;

// The table is indexed without a range check, so a format must be known to be at most EPF_UNKNOWN
// before it gets here; convertPixels and unpackPalettizedPixels both test that first.
const SPixelFormatDesc& desc(E_PIXEL_FORMAT f) { return PixelFormatDescs[f]; }

// Copies whole rows, which for a block format means rows of blocks. With src equal to dst the only
// work left is a flip, done by swapping rows through a one-row scratch buffer.
bool copySameFormat(E_PIXEL_FORMAT format, const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, u32 width, u32 height,
                    bool flip) {
    const SPixelFormatDesc& d = desc(format);
    // Reordering block rows would leave the pixel rows inside each block in their old order, so a
    // flip is refused here even for an image one block high.
    if ((d.Flags & EPFF_COMPRESSED) && flip) {
        os::Log::write("flipping compressed pixel format not supported", 3);
        return false;
    }
    const u32 rowBytes = getPixelFormatPitch(format, width);
    const u32 blockHeight = d.BlockHeight ? d.BlockHeight : 1;
    // Rounds up so that a partly filled last block row is copied too: height 5 with blocks 4 high
    // gives (5 + 3) / 4 = 2 rows. The 64-bit sum cannot wrap for heights near the u32 limit.
    const u32 rows = static_cast<u32>((static_cast<u64>(height) + blockHeight - 1) / blockHeight);

    if (src == dst) {
        if (srcPitch != dstPitch) {
            os::Log::write("Bad conversion parameters", "in-place conversion with different pitch", 3);
            return false;
        }
        // Nothing moves without a flip or with fewer than two rows. The row test also keeps rows -
        // 1 - i below from wrapping when rows is 0.
        if (!flip || rows < 2 || !rowBytes) return true;
        // The fall-back setting is not local to this call, so the old value is put back on the way
        // out, also when the allocation fails.
        const bool savedFallback = memory::getProcessBufferHeapFallback();
        memory::setProcessBufferHeapFallback(true);
        u8* scratch = static_cast<u8*>(memory::allocProcessBuffer(rowBytes));
        if (scratch) {
            // Works from both ends towards the middle. The pitches are equal here, so the
            // condition amounts to i <= rows - 1 - i: four rows swap 0 with 3 and 1 with 2, while
            // three rows swap 0 with 2 and stop at the shared middle row.
            for (u32 i = 0; static_cast<u64>(i) * srcPitch <= static_cast<u64>(rows - 1 - i) * dstPitch; ++i) {
                u8* top = dst + static_cast<size_t>(i) * srcPitch;
                u8* bottom = dst + static_cast<size_t>(rows - 1 - i) * dstPitch;
                if (top == bottom) break;
                std::memcpy(scratch, top, rowBytes);
                std::memcpy(top, bottom, rowBytes);
                std::memcpy(bottom, scratch, rowBytes);
            }
            memory::releaseProcessBuffer(scratch);
        }
        memory::setProcessBufferHeapFallback(savedFallback);
        // A failed allocation is reported as false, with the image left as it was.
        return scratch != nullptr;
    }

    // Must come before the flip branch, where rows - 1 would wrap for an empty rectangle.
    if (!rows || !rowBytes) return true;
    if (flip) {
        u8* d = dst + static_cast<size_t>(rows - 1) * dstPitch;
        for (u32 y = 0; y < rows; ++y, src += srcPitch, d -= dstPitch) std::memcpy(d, src, rowBytes);
        return true;
    }
    // One block copy is only right when neither side has padding. Otherwise the loop below copies
    // rowBytes per row and leaves the destination's padding bytes untouched.
    if (rowBytes == srcPitch && rowBytes == dstPitch) {
        std::memcpy(dst, src, static_cast<size_t>(rows) * rowBytes);
        return true;
    }
    for (u32 y = 0; y < rows; ++y, src += srcPitch, dst += dstPitch) std::memcpy(dst, src, rowBytes);
    return true;
}

// Decodes to R8G8B8A8, then hands flipping and any change of format or pitch back to
// convertPixels. That second call has an uncompressed source, so it cannot come back here.
bool decodePVRTC(E_PIXEL_FORMAT srcFormat, const u8* src, u32 srcPitch, E_PIXEL_FORMAT dstFormat, u8* dst,
                 u32 dstPitch, u32 width, u32 height, bool flip) {
    // The blocks are stored in interleaved x/y order rather than row after row, so there are no
    // separate source rows between which extra pitch bytes could be skipped.
    if (srcPitch != getPixelFormatPitch(srcFormat, width)) {
        os::Log::write("decompressing PVRTC formats with non \"natural\" pitch size not supported", 3);
        return false;
    }
    const SPixelFormatDesc& s = desc(srcFormat);
    const bool twoBit = srcFormat == EPF_COMPRESSED_RGB_PVRTC_2BPP || srcFormat == EPF_COMPRESSED_RGBA_PVRTC_2BPP;
    // What the caller's block rows cover; the decoder reads nothing beyond it.
    u64 available = static_cast<u64>(srcPitch) * ((static_cast<u64>(height) + s.BlockHeight - 1) / s.BlockHeight);
    // The decoder treats each image as at least 2 by 2 blocks, 32 bytes, which the rows of a tiny
    // image may not add up to. The caller's buffer must therefore hold MinDataBytes however small
    // the rectangle is.
    if (available < s.MinDataBytes) available = s.MinDataBytes;
    // Clamped because a plain cast would wrap to a small size, and the decoder takes blocks past
    // the given size as zero.
    const u32 sourceBytes = available > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(available);
    const u64 rgbaPitch = static_cast<u64>(width) * 4;

    // Decoding straight into the destination; never over its own source.
    if (dstFormat == EPF_R8G8B8A8 && dstPitch == rgbaPitch && src != dst) {
        // The decoder writes rows exactly width * 4 bytes apart and has no pitch parameter, hence
        // the pitch test above. It also needs four source blocks per pixel, so writing over the
        // source would destroy blocks still to be read.
        decompressPVRTC(src, twoBit, width, height, dst, sourceBytes);
        if (!flip) return true;
        // Same format and same pointer, so this ends in the row swap of copySameFormat; its result
        // is returned because that swap can fail.
        return convertPixels(EPF_R8G8B8A8, dst, dstPitch, EPF_R8G8B8A8, dst, dstPitch, width, height, flip);
    }

    os::Log::write("slow path decompression",
                   "destination is not R8G8B8A8 or does not have the \"natural\" pitch of that format", 2);
    // Holds the whole tightly packed image, so the destination may have a different pitch or
    // format, or be the source buffer itself.
    u8* temp = new (memory::EMH_NONE) u8[rgbaPitch * height];
    decompressPVRTC(src, twoBit, width, height, temp, sourceBytes);
    const bool ok = convertPixels(EPF_R8G8B8A8, temp, static_cast<u32>(rgbaPitch), dstFormat, dst, dstPitch, width,
                                  height, flip);
    ::operator delete[](temp, memory::EMH_NONE);
    return ok;
}

// Word bytes of a luminance source: 2 for class 1, 3 or 4 for class 2, else 0.
u32 luminanceSourceBytes(E_PIXEL_FORMAT format) {
    // The word class and the byte size must agree; a format where they do not gets 0, which
    // convertToLuminance turns into a refusal.
    const u32 bytes = desc(format).BlockBytes;
    switch (getPixelFormatWordClass(format)) {
    case EPWC_16: return bytes == 2 ? 2 : 0;
    case EPWC_32: return (bytes == 3 || bytes == 4) ? bytes : 0;
    default: return 0;
    }
}

// Constants for one conversion, worked out once by convertToLuminance so that the pixel loop does
// no table lookups. The weights are already divided by each channel's largest value, and lumIndex
// and alphaIndex count destination elements, not bytes.
struct LuminanceKernel {
    u32 mask[4], shift[4];
    f32 weight[3];
    f32 scale;
    f32 alphaScale;
    bool hasColour, srcAlpha, dstAlpha;
    u32 lumIndex, alphaIndex, dstBytes;
};

// SB is the number of source bytes per pixel and DstElem the type of one destination element. The
// source word is read in full before anything is written, so source and destination may be the
// same pixel.
template <u32 SB, typename DstElem>
void runLuminance(const LuminanceKernel& kernel, const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, u32 width,
                  u32 height, bool flip) {
    const LuminanceKernel k = kernel;
    walkPixels(src, srcPitch, SB, dst, dstPitch, k.dstBytes, width, height, flip, [&k](const u8* s, u8* d) {
        const u32 w = readWord<SB>(s);
        u32 lum = 0;
        if (k.hasColour) {
            const f32 r = static_cast<f32>((w & k.mask[0]) >> k.shift[0]);
            const f32 g = static_cast<f32>((w & k.mask[1]) >> k.shift[1]);
            const f32 b = static_cast<f32>((w & k.mask[2]) >> k.shift[2]);
            // The weighted sum runs from 0 to about 1 and the cast truncates: pure red in a 5-bit
            // channel is 31 * (0.30 / 31) * 255 = 76.5, stored as 76.
            lum = static_cast<u32>(((k.weight[0] * r + k.weight[1] * g) + k.weight[2] * b) * k.scale);
        }
        u32 alpha = 255;
        if (k.srcAlpha) alpha = static_cast<u32>(static_cast<f32>((w & k.mask[3]) >> k.shift[3]) * k.alphaScale);
        const DstElem l = static_cast<DstElem>(lum);
        std::memcpy(d + k.lumIndex * sizeof(DstElem), &l, sizeof(DstElem));
        if (k.dstAlpha) {
            const DstElem a = static_cast<DstElem>(alpha);
            std::memcpy(d + k.alphaIndex * sizeof(DstElem), &a, sizeof(DstElem));
        }
    });
}

bool convertToLuminance(E_PIXEL_FORMAT srcFormat, const u8* src, u32 srcPitch, E_PIXEL_FORMAT dstFormat, u8* dst,
                        u32 dstPitch, u32 width, u32 height, bool flip) {
    const SPixelFormatDesc& s = desc(srcFormat);
    const SPixelFormatDesc& d = desc(dstFormat);
    const u32 sb = luminanceSourceBytes(srcFormat);
    // Besides float destinations this refuses sources without a 2, 3 or 4 byte word and
    // destinations whose luminance element index is out of range.
    if (!sb || (d.ComponentType != EPCT_U8 && d.ComponentType != EPCT_U16) || d.ComponentIndices[0] > 3) {
        os::Log::write("conversion to luminance from float format not implemented yet", 3);
        return false;
    }
    LuminanceKernel k{};
    f32 maxima[4];
    for (u32 c = 0; c < 4; ++c) {
        k.mask[c] = s.getMask(c);
        // Shifting a u32 by 32 or more is undefined, so such a shift becomes 0. The shifted mask
        // is then the channel's largest value: mask 0xF800 with shift 11 gives 31.
        k.shift[c] = s.ComponentShifts[c] < 32 ? s.ComponentShifts[c] : 0;
        maxima[c] = static_cast<f32>(k.mask[c] >> k.shift[c]);
    }
    // All three channels must exist, since each maximum is a divisor below. If one is missing, the
    // weights stay zero and the luminance written is 0.
    k.hasColour = maxima[0] > 0 && maxima[1] > 0 && maxima[2] > 0;
    if (k.hasColour) {
        k.weight[0] = 0.30f / maxima[0];
        k.weight[1] = 0.59f / maxima[1];
        k.weight[2] = 0.11f / maxima[2];
    }
    k.scale = d.ComponentType == EPCT_U8 ? 255.0f : 65535.0f;
    k.srcAlpha = (s.Flags & EPFF_ALPHA) && maxima[3] > 0;
    k.alphaScale = k.srcAlpha ? 255.0f / maxima[3] : 0.0f;
    k.dstAlpha = (d.Flags & EPFF_ALPHA) && d.ComponentIndices[3] <= 3;
    k.lumIndex = d.ComponentIndices[0];
    k.alphaIndex = d.ComponentIndices[3];
    k.dstBytes = d.BlockBytes;

    const bool wide = d.ComponentType == EPCT_U16;
    // Turns the word size and element width into template arguments. A size of 0 was refused
    // above, so the default case stands for 4 bytes.
    switch (sb) {
    case 2: wide ? runLuminance<2, u16>(k, src, srcPitch, dst, dstPitch, width, height, flip)
                 : runLuminance<2, u8>(k, src, srcPitch, dst, dstPitch, width, height, flip); break;
    case 3: wide ? runLuminance<3, u16>(k, src, srcPitch, dst, dstPitch, width, height, flip)
                 : runLuminance<3, u8>(k, src, srcPitch, dst, dstPitch, width, height, flip); break;
    default: wide ? runLuminance<4, u16>(k, src, srcPitch, dst, dstPitch, width, height, flip)
                  : runLuminance<4, u8>(k, src, srcPitch, dst, dstPitch, width, height, flip); break;
    }
    return true;
}

// ES is the element size in bytes and Count the number of destination elements. map[i] names the
// source element that goes to destination element i; with ES 2, a map of 2, 1, 0 gives byte
// offsets 4, 2, 0.
template <u32 ES, u32 Count>
void runSwizzle(const u8* map, u32 srcBytes, const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, u32 width,
                u32 height, bool flip) {
    u32 offsets[Count];
    for (u32 i = 0; i < Count; ++i) offsets[i] = map[i] * ES;
    walkPixels(src, srcPitch, srcBytes, dst, dstPitch, ES * Count, width, height, flip,
               [&offsets, srcBytes](const u8* s, u8* d) {
                   u8 pixel[detail::kMaxPixelBytes];
                   // The copy keeps an in-place reorder correct: when elements 0 and 2 trade
                   // places, writing element 0 first would otherwise lose the value that element 2
                   // needs. srcBytes must not exceed the buffer, which swizzle checks.
                   std::memcpy(pixel, s, srcBytes);
                   for (u32 i = 0; i < Count; ++i) std::memcpy(d + i * ES, pixel + offsets[i], ES);
               });
}

template <u32 ES>
bool swizzleElements(u32 count, const u8* map, u32 srcBytes, const u8* src, u32 srcPitch, u8* dst, u32 dstPitch,
                     u32 width, u32 height, bool flip) {
    switch (count) {
    case 2: runSwizzle<ES, 2>(map, srcBytes, src, srcPitch, dst, dstPitch, width, height, flip); return true;
    case 3: runSwizzle<ES, 3>(map, srcBytes, src, srcPitch, dst, dstPitch, width, height, flip); return true;
    case 4: runSwizzle<ES, 4>(map, srcBytes, src, srcPitch, dst, dstPitch, width, height, flip); return true;
    default: return false;
    }
}

// True when moving whole elements is enough. Packed formats have components that are not whole
// elements, and a destination alpha needs a source alpha because a swizzle cannot make one up:
// RGBA to RGB passes, RGB to RGBA does not.
bool isSwizzlePair(const SPixelFormatDesc& s, const SPixelFormatDesc& d, E_PIXEL_FORMAT srcFormat,
                   E_PIXEL_FORMAT dstFormat) {
    return s.ComponentType == d.ComponentType && !(s.Flags & EPFF_PACKED) && !(d.Flags & EPFF_PACKED) &&
           (!(d.Flags & EPFF_ALPHA) || (s.Flags & EPFF_ALPHA)) && srcFormat != EPF_A8 && dstFormat != EPF_A8;
}

bool swizzle(E_PIXEL_FORMAT srcFormat, const u8* src, u32 srcPitch, E_PIXEL_FORMAT dstFormat, u8* dst, u32 dstPitch,
             u32 width, u32 height, bool flip) {
    const SPixelFormatDesc& s = desc(srcFormat);
    const SPixelFormatDesc& d = desc(dstFormat);
    const u32 count = d.ComponentCount;
    if (count < 2 || count > 4) return false;
    const u32 elem = s.ComponentType == EPCT_U8 ? 1 : (s.ComponentType == EPCT_U16 || s.ComponentType == EPCT_F16) ? 2 : 4;
    // The upper limit protects the pixel buffer in runSwizzle. The lower one guarantees at least
    // one source element, so the replacement index 0 used below is always valid.
    if (s.BlockBytes > detail::kMaxPixelBytes || s.BlockBytes < elem) return false;
    u8 map[4] = {0, 0, 0, 0};
    getPixelFormatSwizzle(srcFormat, dstFormat, map);
    // An element the source lacks takes its first element, never anything past the pixel.
    const u32 srcElems = s.BlockBytes / elem;
    for (u8& m : map)
        if (m >= srcElems) m = 0;
    switch (elem) {
    case 1: return swizzleElements<1>(count, map, s.BlockBytes, src, srcPitch, dst, dstPitch, width, height, flip);
    case 2: return swizzleElements<2>(count, map, s.BlockBytes, src, srcPitch, dst, dstPitch, width, height, flip);
    default: return swizzleElements<4>(count, map, s.BlockBytes, src, srcPitch, dst, dstPitch, width, height, flip);
    }
}

} // namespace

// A pitch of 0 means tightly packed rows. The tests run in a fixed order, each relying on what the
// earlier ones ruled out, and false means that no conversion was available or that it failed.
bool convertPixels(E_PIXEL_FORMAT srcFormat, const void* source, u32 srcPitch, E_PIXEL_FORMAT dstFormat,
                   void* destination, u32 dstPitch, u32 width, u32 height, bool flip) {
    // The unsigned cast makes negative values large, so one comparison covers both ends before the
    // format table is indexed.
    if (static_cast<u32>(srcFormat) > EPF_UNKNOWN || static_cast<u32>(dstFormat) > EPF_UNKNOWN) return false;
    const u8* src = static_cast<const u8*>(source);
    u8* dst = static_cast<u8*>(destination);
    if (!srcPitch) srcPitch = getPixelFormatPitch(srcFormat, width);
    if (!dstPitch) dstPitch = getPixelFormatPitch(dstFormat, width);

    // Comes before the compressed checks so that compressed data can still be copied unchanged.
    if (srcFormat == dstFormat) return copySameFormat(srcFormat, src, srcPitch, dst, dstPitch, width, height, flip);

    const SPixelFormatDesc& s = desc(srcFormat);
    const SPixelFormatDesc& d = desc(dstFormat);

    // In place, each written pixel must cover exactly the one just read. Going from 3 to 4 bytes,
    // the first write would already overwrite byte 3, where the second source pixel starts.
    // Compressed formats skip the size comparison because their BlockBytes measures a block, not a
    // pixel.
    if (src == dst && (getPixelFormatPitch(srcFormat, width) != getPixelFormatPitch(dstFormat, width) ||
                       srcPitch != dstPitch ||
                       (!((s.Flags | d.Flags) & EPFF_COMPRESSED) && s.BlockBytes != d.BlockBytes))) {
        os::Log::write("in place conversion with different format pitches not supported", 3);
        return false;
    }
    if (d.Flags & EPFF_COMPRESSED) {
        os::Log::write("Compressed destination format not supported", getPixelFormatName(dstFormat), 3);
        return false;
    }
    // A format without a layout has nothing to convert from or to.
    if (srcFormat == EPF_UNKNOWN || dstFormat == EPF_UNKNOWN) return false;

    // Must precede the branches below, which all read the source pixel by pixel.
    if (s.Flags & EPFF_COMPRESSED) {
        if (!isPixelFormatPVRTC(srcFormat)) {
            os::Log::write("decompression of DXT formats not implemented", 3);
            return false;
        }
        return decodePVRTC(srcFormat, src, srcPitch, dstFormat, dst, dstPitch, width, height, flip);
    }
    // A source that is already luminance needs no weighting and goes on to the swizzle or generic
    // path.
    if ((d.Flags & EPFF_LUMINANCE) && !(s.Flags & EPFF_LUMINANCE))
        return convertToLuminance(srcFormat, src, srcPitch, dstFormat, dst, dstPitch, width, height, flip);
    // Tested before the float refusal, so float formats sharing a component type can still be
    // reordered or lose their alpha.
    if (isSwizzlePair(s, d, srcFormat, dstFormat))
        return swizzle(srcFormat, src, srcPitch, dstFormat, dst, dstPitch, width, height, flip);
    if (isPixelFormatFloat(srcFormat) || isPixelFormatFloat(dstFormat)) {
        os::Log::write("handling floating point conversion (except swizzle from RGBA to RGB with same component type) "
                       "not implemented yet",
                       3);
        return false;
    }
    // 24-bit sources are assembled from their three bytes; the component rules are the generic ones.
    return convertPixelsGeneric(srcFormat, src, srcPitch, dstFormat, dst, dstPitch, width, height, flip);
}

// Replaces each index with its palette entry, copied as raw bytes, so the output is in
// paletteFormat. Indices are not checked against a palette size: the palette must hold 2 to the
// power bitsPerPixel entries, 16 for 4 bits.
bool unpackPalettizedPixels(const void* source, u32 srcPitch, u32 bitsPerPixel, E_PIXEL_FORMAT paletteFormat,
                            const void* palette, void* destination, u32 dstPitch, u32 width, u32 height, bool flip) {
    if (source == destination) {
        os::Log::write("in-place unpacking of palettized image not supported", 3);
        return false;
    }
    // The last test keeps only powers of two: 4 & 3 is 0, but 6 & 5 is 4. These sizes divide a
    // byte evenly, so an index never straddles two bytes.
    if (bitsPerPixel == 0 || bitsPerPixel > 8 || (bitsPerPixel & (bitsPerPixel - 1))) {
        os::Log::write("invalid bpp value", "should be 1, 2, 4 or 8", 3);
        return false;
    }
    const u32 entry = static_cast<u32>(paletteFormat) <= EPF_UNKNOWN ? desc(paletteFormat).BlockBytes : 0;
    if (entry != 1 && entry != 2 && entry != 4) {
        os::Log::write("palette format not supported", getPixelFormatName(paletteFormat), 3);
        return false;
    }
    // Rounds up to whole bytes only: 10 pixels at 1 bit give 17 / 8 = 2. Rows padded further, such
    // as the 4-byte alignment of BMP files, need their pitch passed in.
    if (!srcPitch) srcPitch = static_cast<u32>((static_cast<u64>(width) * bitsPerPixel + 7) / 8);
    if (!dstPitch) dstPitch = width * entry;
    // Also keeps height - 1 in the flipped start address from wrapping.
    if (!width || !height) return true;

    const u8* src = static_cast<const u8*>(source);
    const u8* pal = static_cast<const u8*>(palette);
    // A flip writes the first source row to the last destination row and then steps upwards.
    u8* dstRow = static_cast<u8*>(destination) + (flip ? static_cast<size_t>(height - 1) * dstPitch : 0);
    const u32 indexMask = (1u << bitsPerPixel) - 1;
    for (u32 y = 0; y < height; ++y, src += srcPitch) {
        const u8* in = src;
        // The leftmost pixel sits in the highest bits. At 2 bits the shift goes 6, 4, 2, 0, so
        // byte 0xB4 yields indices 2, 3, 1, 0. Restarting here for each row skips unused bits at
        // the end of the previous one.
        u32 shift = 8 - bitsPerPixel;
        u8* out = dstRow;
        for (u32 x = 0; x < width; ++x, out += entry) {
            const u32 index = (*in >> shift) & indexMask;
            std::memcpy(out, pal + index * entry, entry);
            if (shift == 0) {
                ++in;
                shift = 8 - bitsPerPixel;
            } else {
                shift -= bitsPerPixel;
            }
        }
        if (flip)
            dstRow -= dstPitch;
        else
            dstRow += dstPitch;
    }
    return true;
}

} // namespace zorvik::video
