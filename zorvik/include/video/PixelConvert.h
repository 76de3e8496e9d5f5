// Copying and converting rectangles of pixels between the engine's pixel formats, expanding
// palette indices and decoding PVRTC.
#pragma once

#include "video/EPixelFormat.h"

namespace zorvik::video {

// Copies or converts width x height pixels. Pitches are byte distances between rows (0: the
// format's natural pitch); for compressed formats a row is a row of blocks. With flip the first
// source row becomes the last destination row. Source and destination may be the same buffer
// when both pitches are equal and the formats have equal pixel sizes. True when the rectangle
// was written (or nothing had to be done); false after a refusal, which writes nothing.
bool convertPixels(E_PIXEL_FORMAT srcFormat, const void* src, u32 srcPitch, E_PIXEL_FORMAT dstFormat, void* dst,
                   u32 dstPitch, u32 width, u32 height, bool flip);

// Expands rows of packed palette indices (1, 2, 4 or 8 bits, most significant bits first, every
// row starting at a fresh byte) into copies of palette entries of paletteFormat (1, 2 or 4 bytes).
// The palette must hold 1 << bitsPerPixel entries. A pitch of 0 is the natural one.
bool unpackPalettizedPixels(const void* src, u32 srcPitch, u32 bitsPerPixel, E_PIXEL_FORMAT paletteFormat,
                            const void* palette, void* dst, u32 dstPitch, u32 width, u32 height, bool flip);

// Component-by-component conversion between two uncompressed formats read as 8, 16 or 32-bit
// words; pitches must be complete. False, writing nothing, when a format has no word class.
bool convertPixelsGeneric(E_PIXEL_FORMAT srcFormat, const void* src, u32 srcPitch, E_PIXEL_FORMAT dstFormat,
                          void* dst, u32 dstPitch, u32 width, u32 height, bool flip);

// Decodes one PVRTC image (twiddled 64-bit blocks) into width x height R, G, B, A bytes with rows
// of width * 4 bytes. Blocks at or past sourceBytes read as zero.
void decompressPVRTC(const void* src, bool twoBit, u32 width, u32 height, void* dst, u32 sourceBytes);

// Source component value widened to 16 bits by repeating its bits.
extern const u16 PixelExpand1[2];
extern const u16 PixelExpand2[4];
extern const u16 PixelExpand4[16];

// Masks and shifts of one generic conversion, computed once per call. Index 0..3 is red,
// green, blue, alpha.
struct SPixelTransfer {
    u32 DstMask[4];
    u8 SrcShift[4];
    u8 DstShift[4];
    u32 AlphaFill;
    // Replicating transfer of red, green and blue.
    u32 SrcMask[3];
    u32 ReplicateMask[3];
    u8 ReplicateShift[3];
    u8 ReplicateDstShift[3];
    // Expanded transfer of alpha (and of the colours by their own tables in the widest mode).
    u32 AlphaSrcMask;
    u8 AlphaSrcShift;
    u8 AlphaTableShift;
    u8 AlphaDstShift;
    const u16* AlphaTable;
};

} // namespace zorvik::video
