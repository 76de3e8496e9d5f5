// Generic conversion: every component is taken apart with the source's masks and shifts and put
// together in the destination's layout, by plain shifting, bit replication or table expansion.
// One tight loop per pair of pixel sizes and per transfer mode.
#include "video/PixelConvert.h"

#include "PixelConvertWalk.h"

namespace zorvik::video {

// Repeats the bit pattern of a narrow value across 16 bits, so zero stays zero and the largest
// value becomes 0xFFFF. The 2-bit value 2 (binary 10) becomes 0xAAAA. A narrower destination takes
// the top bits of the entry: 0xAAAA >> 8 is 0xAA.
const u16 PixelExpand1[2] = {0x0000, 0xFFFF};
const u16 PixelExpand2[4] = {0x0000, 0x5555, 0xAAAA, 0xFFFF};
const u16 PixelExpand4[16] = {0x0000, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777,
                              0x8888, 0x9999, 0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xEEEE, 0xFFFF};

namespace {

using detail::readWord;
using detail::writeWord;

// A null result marks a source width without a table; buildKernel then leaves the component
// non-expandable.
const u16* expandTable(u32 bits) {
    switch (bits) {
    case 1: return PixelExpand1;
    case 2: return PixelExpand2;
    case 4: return PixelExpand4;
    default: return nullptr;
    }
}

// Per-pixel constants, normalised so that no shift reaches 32 (a field that would need one is 0).
struct Plain {
    // The source word is not masked first: bits of neighbouring fields travel along and the
    // destination mask removes them. For 8-bit red at bit 0 going to R5G6B5, the shifts are 3 and
    // 11 and the mask 0xF800, so 0xB5 becomes 22 and lands as 0xB000. The zero defaults make an
    // unset field contribute nothing.
    u32 srcShift = 0, dstShift = 0, mask = 0;
    u32 operator()(u32 w) const { return ((w >> srcShift) << dstShift) & mask; }
};

// Widens a field by placing it at the top of the destination and filling the freed low bits with
// its own highest bits, so full intensity stays full. Red 22 from R5G6B5 to 8 bits gives 22 << 3 =
// 176, plus the top three bits (5), which is 181.
struct Replicate {
    u32 srcMask = 0, srcShift = 0, dstShift = 0;
    u32 replMask = 0, replShift = 0, replDstShift = 0;
    u32 mask = 0;
    u32 operator()(u32 w) const {
        return ((((w & srcMask) >> srcShift) << dstShift) | (((w & replMask) >> replShift) << replDstShift)) & mask;
    }
};

// The index is masked before the lookup, since neighbouring bits would lead outside the table. The
// 16-bit entry is then cut to the destination width by tableShift and moved into place.
struct Expand {
    u32 srcMask = 0, srcShift = 0;
    const u16* table = PixelExpand1;
    u32 tableShift = 0, dstShift = 0, mask = 0;
    u32 operator()(u32 w) const { return ((static_cast<u32>(table[(w & srcMask) >> srcShift]) >> tableShift) << dstShift) & mask; }
};

enum ColourMode { CM_PLAIN, CM_REPLICATE, CM_EXPAND };

struct Kernel {
    Plain plain[4];
    Replicate repl[3];
    Expand expand[4];
    bool expandable[4] = {};
    u32 alphaFill = 0;
};

void buildTransfer(const SPixelFormatDesc& s, const SPixelFormatDesc& d, SPixelTransfer& t) {
    for (u32 c = 0; c < 4; ++c) {
        const u32 sb = s.ComponentBits[c], db = d.ComponentBits[c];
        t.DstMask[c] = d.getMask(c);
        // Narrowing drops low bits by shifting the source further right; widening up to twice the
        // width shifts the destination further left. Both corrections are zero at equal widths.
        t.SrcShift[c] = static_cast<u8>(s.ComponentShifts[c] + (db < sb ? sb - db : 0));
        t.DstShift[c] = static_cast<u8>(d.ComponentShifts[c] + (sb < db && db <= 2 * sb ? db - sb : 0));
        if (c < 3) {
            // The number of low source bits that are not repeated. Red from 5 to 8 bits gives 2,
            // so the mask 0xF800 shrinks to 0xE000 and its three bits move down by 2 + 11 = 13.
            // When the destination is more than twice as wide, the subtraction wraps: 1 to 8 bits
            // gives 250, which the test for 32 turns into an empty mask.
            const u8 count = static_cast<u8>(2 * sb - db);
            t.SrcMask[c] = s.getMask(c);
            t.ReplicateMask[c] = t.SrcMask[c] & (count >= 32 ? 0u : t.SrcMask[c] << count);
            t.ReplicateShift[c] = static_cast<u8>(count + t.SrcShift[c]);
            t.ReplicateDstShift[c] = d.ComponentShifts[c];
        }
    }
    // A destination with alpha fed by a source without it gets its whole alpha field set. The fill
    // is ORed into the result, so it wins over whatever bits the alpha field otherwise picks up.
    t.AlphaFill = ((d.Flags & EPFF_ALPHA) && !(s.Flags & EPFF_ALPHA)) ? d.AlphaMask : 0;
    t.AlphaSrcMask = s.AlphaMask;
    t.AlphaSrcShift = s.ComponentShifts[3];
    t.AlphaTable = expandTable(s.ComponentBits[3]);
    t.AlphaTableShift = static_cast<u8>(16 - d.ComponentBits[3]);
    t.AlphaDstShift = d.ComponentShifts[3];
}

void buildKernel(const SPixelFormatDesc& s, const SPixelFormatDesc& d, const SPixelTransfer& t, Kernel& k) {
    for (u32 c = 0; c < 4; ++c) {
        Plain& p = k.plain[c];
        if (t.SrcShift[c] < 32 && t.DstShift[c] < 32) p = {t.SrcShift[c], t.DstShift[c], t.DstMask[c]};
        if (c < 3) {
            Replicate& r = k.repl[c];
            r.mask = t.DstMask[c];
            // Without valid shifts srcMask stays 0, which silences this half of the result while
            // the repeated bits are still judged on their own.
            if (t.SrcShift[c] < 32 && t.DstShift[c] < 32) {
                r.srcMask = t.SrcMask[c];
                r.srcShift = t.SrcShift[c];
                r.dstShift = t.DstShift[c];
            }
            if (t.ReplicateMask[c] && t.ReplicateShift[c] < 32 && t.ReplicateDstShift[c] < 32) {
                r.replMask = t.ReplicateMask[c];
                r.replShift = t.ReplicateShift[c];
                r.replDstShift = t.ReplicateDstShift[c];
            }
        }
        // Table expansion needs a table for the source width, a destination of at most 16 bits
        // and a source field that indexes inside the table.
        const u32 sb = s.ComponentBits[c], db = d.ComponentBits[c];
        const u16* table = expandTable(sb);
        const u32 srcMask = s.getMask(c), srcShift = s.ComponentShifts[c], dstShift = d.ComponentShifts[c];
        // The order of the tests matters: a non-null table limits sb to 1, 2 or 4 and the shift
        // check comes before srcShift is used. The limit of 16 keeps 16 - db from wrapping.
        if (table && db <= 16 && srcShift < 32 && dstShift < 32 && (srcMask >> srcShift) < (1u << sb)) {
            k.expand[c] = {srcMask, srcShift, table, 16 - db, dstShift, t.DstMask[c]};
            k.expandable[c] = true;
        }
    }
    k.alphaFill = t.AlphaFill;
}

template <u32 SB, u32 DB, ColourMode CM, bool AlphaExpand>
void runKernel(const Kernel& kernel, const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, u32 width, u32 height,
               bool flip) {
    const Kernel k = kernel;
    detail::walkPixels(src, srcPitch, SB, dst, dstPitch, DB, width, height, flip, [&k](const u8* s, u8* d) {
        // The whole source word is read before anything is written, which walkPixels needs when
        // source and destination are the same memory.
        const u32 w = readWord<SB>(s);
        u32 out = k.alphaFill;
        if constexpr (CM == CM_PLAIN)
            out |= k.plain[0](w) | k.plain[1](w) | k.plain[2](w);
        else if constexpr (CM == CM_REPLICATE)
            out |= k.repl[0](w) | k.repl[1](w) | k.repl[2](w);
        else
            out |= k.expand[0](w) | k.expand[1](w) | k.expand[2](w);
        if constexpr (AlphaExpand)
            out |= k.expand[3](w);
        else
            out |= k.plain[3](w);
        writeWord<DB>(d, out);
    });
}

using KernelFn = void (*)(const Kernel&, const u8*, u32, u8*, u32, u32, u32, bool);

// Both sizes must lie in 1 to 4, because they index the table after subtracting one. The caller
// rejects the 0 that wordBytes gives for an unreadable format.
template <ColourMode CM, bool AE>
KernelFn pickSizes(u32 sb, u32 db) {
    // Sizes 1, 2, 3, 4 map to slots 0..3.
    static constexpr KernelFn table[4][4] = {
        {runKernel<1, 1, CM, AE>, runKernel<1, 2, CM, AE>, runKernel<1, 3, CM, AE>, runKernel<1, 4, CM, AE>},
        {runKernel<2, 1, CM, AE>, runKernel<2, 2, CM, AE>, runKernel<2, 3, CM, AE>, runKernel<2, 4, CM, AE>},
        {runKernel<3, 1, CM, AE>, runKernel<3, 2, CM, AE>, runKernel<3, 3, CM, AE>, runKernel<3, 4, CM, AE>},
        {runKernel<4, 1, CM, AE>, runKernel<4, 2, CM, AE>, runKernel<4, 3, CM, AE>, runKernel<4, 4, CM, AE>},
    };
    return table[sb - 1][db - 1];
}

// Bytes of the pixel word of a format, or 0 when the generic conversion cannot read it.
u32 wordBytes(E_PIXEL_FORMAT format) {
    // The range check has to precede the table access. The cast turns negative values into large
    // ones, so one comparison covers both ends.
    if (static_cast<u32>(format) >= EPF_UNKNOWN) return 0;
    // The byte count is checked against the word class because the class alone is too coarse:
    // R8G8B8 shares the 32-bit class with 3 bytes, and block-compressed formats reach it with 8 or
    // 16 bytes and are refused here.
    const u32 bytes = PixelFormatDescs[format].BlockBytes;
    switch (getPixelFormatWordClass(format)) {
    case EPWC_8: return bytes == 1 ? 1 : 0;
    case EPWC_16: return bytes == 2 ? 2 : 0;
    case EPWC_32: return (bytes == 3 || bytes == 4) ? bytes : 0;
    default: return 0;
    }
}

} // namespace

// Returns false, with nothing written, when either format has no readable pixel word. Formats are
// checked before dimensions, so an empty image of an unsupported format also fails, while one of
// supported formats succeeds without touching the pointers.
bool convertPixelsGeneric(E_PIXEL_FORMAT srcFormat, const void* src, u32 srcPitch, E_PIXEL_FORMAT dstFormat,
                          void* dst, u32 dstPitch, u32 width, u32 height, bool flip) {
    const u32 sb = wordBytes(srcFormat), db = wordBytes(dstFormat);
    if (!sb || !db) return false;
    if (!width || !height) return true;

    const SPixelFormatDesc& s = PixelFormatDescs[srcFormat];
    const SPixelFormatDesc& d = PixelFormatDescs[dstFormat];
    SPixelTransfer transfer;
    buildTransfer(s, d, transfer);
    Kernel k;
    buildKernel(s, d, transfer, k);

    // A zero width on one side takes the other side's.
    const u32 sG = s.ComponentBits[1] ? s.ComponentBits[1] : d.ComponentBits[1];
    const u32 dG = d.ComponentBits[1] ? d.ComponentBits[1] : sG;
    const u32 sA = s.ComponentBits[3] ? s.ComponentBits[3] : d.ComponentBits[3];
    const u32 dA = d.ComponentBits[3] ? d.ComponentBits[3] : sA;
    const bool alphaWidens = sA < dA && k.expandable[3];

    KernelFn fn;
    // Green alone chooses the colour path. Replication can fill at most twice the source width, so
    // 4 to 16 bits goes through the tables, while 4 to 8 or 6 to 8 replicates. Alpha is judged
    // separately: A2B10G10R10 to A8R8G8B8 narrows colour by plain shifts but expands alpha from 2
    // to 8 bits.
    if (sG < dG && dG > 2 * sG && k.expandable[0] && k.expandable[1] && k.expandable[2])
        fn = pickSizes<CM_EXPAND, false>(sb, db);
    else if (sG < dG)
        fn = alphaWidens ? pickSizes<CM_REPLICATE, true>(sb, db) : pickSizes<CM_REPLICATE, false>(sb, db);
    else if (alphaWidens)
        fn = pickSizes<CM_PLAIN, true>(sb, db);
    else
        fn = pickSizes<CM_PLAIN, false>(sb, db);

    fn(k, static_cast<const u8*>(src), srcPitch, static_cast<u8*>(dst), dstPitch, width, height, flip);
    return true;
}

} // namespace zorvik::video
