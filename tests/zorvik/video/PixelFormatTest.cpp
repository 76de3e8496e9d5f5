/*
 * Checks the pixel format table and the functions that read it. Some tests walk PixelFormatDescs
 * and compare its columns with one another, so a wrong entry shows without a second copy of the
 * table. Others run arrays of literal cases through one function, such as pitch, level size,
 * swizzle or byte swap. The tests share no changing state and can run in any order.
 */
#include "video/EPixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace pixel_format_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Shifting a 32-bit value by 32 is undefined, so a full-width component takes the first branch.
// For 5 bits the second gives (1 << 5) - 1 = 0x1F.
u32 bitsMask(u32 bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

TEST(PixelFormatNames, NameEveryFormatAndEndWithNull) {
    const char* const* names = getPixelFormatNames();
    EXPECT_STREQ(names[EPF_L8], "L8");
    EXPECT_STREQ(names[EPF_R8G8B8A8], "R8G8B8A8");
    EXPECT_STREQ(names[EPF_COMPRESSED_RGBA_PVRTC_4BPP], "COMPRESSED_RGBA_PVRTC_4BPP");
    EXPECT_STREQ(names[EPF_STENCIL8], "STENCIL8");
    // EPF_UNKNOWN indexes the terminating null in the raw array, while getPixelFormatName turns
    // the same index into printable text.
    EXPECT_EQ(names[EPF_UNKNOWN], nullptr);
    for (u32 i = 0; i < EPF_COUNT; ++i) ASSERT_NE(names[i], nullptr) << i;
    EXPECT_STREQ(getPixelFormatName(EPF_UNKNOWN), "unknown");
    EXPECT_STREQ(getPixelFormatName(EPF_A2B10G10R10), "A2B10G10R10");
}

// The colour masks of packed and byte formats agree with their bit counts and shifts, and the
// element indices of byte formats with their shifts; a typo in one of the three columns shows.
TEST(PixelFormatTable, MasksAgreeWithBitsShiftsAndIndices) {
    for (u32 f = 0; f < EPF_COUNT; ++f) {
        const SPixelFormatDesc& d = PixelFormatDescs[f];
        const auto format = static_cast<E_PIXEL_FORMAT>(f);
        // These groups do not follow the rule below. A8L8, for one, has a green mask of 0xFF00
        // with zero green bits and would fail the zero-mask check.
        if (d.Flags & (EPFF_COMPRESSED | EPFF_FLOAT | EPFF_LUMINANCE | EPFF_STENCIL)) continue;
        for (u32 c = 0; c < 4; ++c) {
            if (!d.ComponentBits[c]) {
                EXPECT_EQ(d.getMask(c), 0u) << getPixelFormatName(format) << " component " << c;
                continue;
            }
            EXPECT_EQ(d.getMask(c), bitsMask(d.ComponentBits[c]) << d.ComponentShifts[c])
                << getPixelFormatName(format) << " component " << c;
            // Element n of a byte format sits n * 8 bits up in the pixel word: the red of A8R8G8B8
            // is element 1, so its shift is 8. Components of a packed format such as R5G6B5 share
            // bytes, so they are left out.
            if (d.ComponentType == EPCT_U8 && !(d.Flags & EPFF_PACKED))
                EXPECT_EQ(d.ComponentIndices[c] * 8u, d.ComponentShifts[c]) << getPixelFormatName(format);
        }
    }
}

TEST(PixelFormatTable, SizesAreConsistent) {
    for (u32 f = 0; f < EPF_COUNT; ++f) {
        const SPixelFormatDesc& d = PixelFormatDescs[f];
        const char* name = getPixelFormatName(static_cast<E_PIXEL_FORMAT>(f));
        EXPECT_EQ(d.BlockDepth, 1) << name;
        if (!(d.Flags & EPFF_COMPRESSED)) EXPECT_EQ((d.Flags & EPFF_ALPHA) != 0, d.ComponentBits[3] != 0) << name;
        if (d.Flags & EPFF_COMPRESSED) {
            // One block must hold exactly its pixels' bits: a DXT1 block of 4x4 pixels at 4 bits
            // each is 64 bits, or 8 bytes.
            EXPECT_EQ(u32(d.BlockBytes) * 8, u32(d.BitsPerPixel) * d.BlockWidth * d.BlockHeight) << name;
        } else if (f != EPF_STENCIL1 && f != EPF_STENCIL4) {
            EXPECT_EQ(d.BlockBytes * 8, d.BitsPerPixel) << name;
            EXPECT_EQ(d.BlockWidth, 1) << name;
            EXPECT_EQ(d.BlockHeight, 1) << name;
        }
        EXPECT_EQ(d.MinDataBytes, isPixelFormatPVRTC(static_cast<E_PIXEL_FORMAT>(f)) ? 32 : 0) << name;
    }
    // The table can be indexed with EPF_UNKNOWN. Its element indices are 255 rather than 0,
    // because 0 would name a real first element.
    const SPixelFormatDesc& unknown = PixelFormatDescs[EPF_UNKNOWN];
    EXPECT_EQ(unknown.Flags | unknown.RedMask | unknown.GreenMask | unknown.BlueMask | unknown.AlphaMask, 0u);
    EXPECT_EQ(unknown.BlockBytes + unknown.BlockWidth + unknown.BlockHeight + unknown.BlockDepth, 0);
    for (u8 index : unknown.ComponentIndices) EXPECT_EQ(index, 255);
}

TEST(PixelFormatTable, LuminanceFormatsDescribeGreenAndBlueAsStored) {
    // L8 and L16 repeat the luminance as red, green and blue; A8L8 and L8A8 give green and blue
    // the luminance mask and index but no bits.
    EXPECT_EQ(PixelFormatDescs[EPF_L8].ComponentBits[1], 8);
    EXPECT_EQ(PixelFormatDescs[EPF_L16].BlueMask, 0xFFFFu);
    EXPECT_EQ(PixelFormatDescs[EPF_A8L8].GreenMask, 0xFF00u);
    EXPECT_EQ(PixelFormatDescs[EPF_A8L8].ComponentBits[1], 0);
    EXPECT_EQ(PixelFormatDescs[EPF_A8L8].ComponentIndices[2], 1);
    EXPECT_EQ(PixelFormatDescs[EPF_L8A8].ComponentShifts[3], 8);
    EXPECT_EQ(PixelFormatDescs[EPF_DEPTH24_STENCIL8].GreenMask, 0xFFu);
    EXPECT_EQ(PixelFormatDescs[EPF_DEPTH24].RedMask, 0xFFFFFF00u);
}

struct PitchCase {
    E_PIXEL_FORMAT format;
    u32 width;
    u32 pitch;
};

TEST(PixelFormatSizes, PitchOfOneRow) {
    // Widths of compressed formats round up to whole blocks first. DXT1 at width 5 needs two
    // 4-pixel blocks of 8 bytes, 16 in all; PVRTC at 2 bits has blocks 8 pixels wide, so width 20
    // takes three, 24 bytes.
    const PitchCase cases[] = {
        {EPF_COMPRESSED_RGBA_PVRTC_2BPP, 20, 24},
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 20, 40},
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 5, 16},
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, 4, 16},
        {EPF_R8G8B8, 5, 15},
        {EPF_R5G6B5, 7, 14},
        {EPF_RGBA32F, 3, 48},
        {EPF_STENCIL1, 12, 1},
        {EPF_STENCIL4, 3, 1},
        {EPF_UNKNOWN, 100, 0},
        {EPF_R8G8B8A8, 0, 0},
    };
    for (const PitchCase& c : cases)
        EXPECT_EQ(getPixelFormatPitch(c.format, c.width), c.pitch) << getPixelFormatName(c.format) << " " << c.width;
}

struct LevelCase {
    E_PIXEL_FORMAT format;
    u32 width, height, level;
    bool uniform;
    u32 size;
};

TEST(PixelFormatSizes, SizeOfOneMipLevel) {
    // Width and height halve per level but stay at least 1. PVRTC 512x512 at level 7 is 4x4, one
    // 8-byte block, raised to the minimum of 32. Level 40 exceeds the bits of a u32, where a plain
    // shift would be undefined, and must still give one 4-byte pixel. The two R5G6B5 rows differ
    // in uniform alone: 4 bytes without it, 32 with it.
    const LevelCase cases[] = {
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 1, 1, 0, false, 32},
        {EPF_COMPRESSED_RGBA_PVRTC_2BPP, 1, 1, 0, false, 32},
        {EPF_COMPRESSED_RGB_PVRTC_4BPP, 1, 1, 0, false, 32},
        {EPF_COMPRESSED_RGBA_PVRTC_4BPP, 1, 1, 0, false, 32},
        {EPF_COMPRESSED_RGBA_PVRTC_4BPP, 512, 512, 0, false, 131072},
        {EPF_COMPRESSED_RGBA_PVRTC_4BPP, 512, 512, 7, false, 32},
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 1, 1, 0, false, 8},
        {EPF_COMPRESSED_RGBA_S3TC_DXT5, 16, 16, 1, false, 64},
        {EPF_R5G6B5, 16, 8, 3, false, 4},
        {EPF_R5G6B5, 16, 8, 3, true, 32},
        {EPF_R8G8B8A8, 16, 8, 40, false, 4},
        {EPF_R8G8B8, 5, 3, 0, false, 45},
        {EPF_STENCIL1, 12, 2, 0, false, 2},
    };
    for (const LevelCase& c : cases)
        EXPECT_EQ(getPixelFormatLevelSize(c.format, c.width, c.height, c.level, c.uniform), c.size)
            << getPixelFormatName(c.format) << " " << c.width << "x" << c.height << " level " << c.level;
}

TEST(PixelFormatSizes, SlicesMultiplyAfterTheMinimumSize) {
    EXPECT_EQ(getPixelFormatLevelSize(EPF_R8G8B8A8, 8, 8, 4, 1, false), 4u * 4 * 4 * 2);
    EXPECT_EQ(getPixelFormatLevelSize(EPF_R8G8B8A8, 8, 8, 4, 3, false), 4u);
    // One 4x4 block is 8 bytes. Raised to 32 first and then multiplied by 3 slices it gives 96;
    // multiplying first would give 24 and end at 32.
    EXPECT_EQ(getPixelFormatLevelSize(EPF_COMPRESSED_RGB_PVRTC_4BPP, 4, 4, 3, 0, false), 96u);
    EXPECT_EQ(getPixelFormatDataSize(EPF_COMPRESSED_RGB_PVRTC_4BPP, 1, 1, 3), 96u);
    EXPECT_EQ(getPixelFormatDataSize(EPF_R5G6B5, 10, 4, 2), 160u);
    EXPECT_EQ(getPixelFormatDataSize(EPF_COMPRESSED_RGBA_S3TC_DXT3, 5, 5, 1), 64u);
}

TEST(PixelFormatSizes, HugeImagesSaturateInsteadOfWrapping) {
    EXPECT_EQ(getPixelFormatDataSize(EPF_RGBA32F, 65536, 65536, 1), 0xFFFFFFFFu);
    // 0x40000000 pixels of 16 bytes are 2^34 bytes, whose low 32 bits are all zero, so wrapped
    // arithmetic would report an empty row.
    EXPECT_EQ(getPixelFormatPitch(EPF_RGBA32F, 0x40000000u), 0xFFFFFFFFu);
}

struct MaskCase {
    u32 r, g, b, a;
    E_PIXEL_FORMAT format;
};

TEST(PixelFormatMasks, FindsTheFirstFormatWithTheseMasks) {
    // All four masks must match: the 5-5-5 colour masks find A1R5G5B5 with alpha 0x8000 but
    // nothing with alpha 0. Zero masks match the first entry that has none, so that result depends
    // on the order of the formats.
    const MaskCase cases[] = {
        {0xFF0000, 0xFF00, 0xFF, 0, EPF_B8G8R8},
        {0xFF, 0xFF00, 0xFF0000, 0xFF000000, EPF_R8G8B8A8},
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000, EPF_B8G8R8A8},
        {0xF800, 0x7E0, 0x1F, 0, EPF_R5G6B5},
        {0x7C00, 0x3E0, 0x1F, 0x8000, EPF_A1R5G5B5},
        {0, 0, 0, 0, EPF_COMPRESSED_RGB_S3TC_DXT1},
        {0x7C00, 0x3E0, 0x1F, 0, EPF_UNKNOWN},
        {1, 2, 3, 4, EPF_UNKNOWN},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(findPixelFormatByMasks(c.r, c.g, c.b, c.a), c.format) << std::hex << c.r << " " << c.g;
}

struct SwizzleCase {
    E_PIXEL_FORMAT src, dst;
    u8 expected[4];
};

TEST(PixelFormatSwizzle, MapsDestinationElementsToSourceElements) {
    const SwizzleCase cases[] = {
        {EPF_A8R8G8B8, EPF_R8G8B8A8, {1, 2, 3, 0}},
        {EPF_R8G8B8A8, EPF_R8G8B8, {0, 1, 2, 99}},  // alpha entry left alone
        {EPF_A8L8, EPF_L8A8, {1, 0, 99, 99}},
        {EPF_R8G8B8A8, EPF_B8G8R8A8, {2, 1, 0, 3}},
        {EPF_B8G8R8, EPF_R8G8B8A8, {2, 1, 0, 99}},  // the source has no alpha
        {EPF_R8G8B8A8, EPF_A8, {3, 99, 99, 99}},  // A8 has no colour elements: only alpha maps
        {EPF_R8G8B8A8, EPF_R5G6B5, {99, 99, 99, 99}},
    };
    for (const SwizzleCase& c : cases) {
        // 99 is no valid element index, so an entry that still holds it was not written. Entry i
        // names the source element for destination element i: A8R8G8B8 to R8G8B8A8 takes red,
        // destination 0, from source 1.
        u8 map[4] = {99, 99, 99, 99};
        EXPECT_EQ(getPixelFormatSwizzle(c.src, c.dst, map), map);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(map[i], c.expected[i]) << getPixelFormatName(c.src) << "->" << getPixelFormatName(c.dst) << " " << i;
    }
}

struct SwapCase {
    E_PIXEL_FORMAT format;
    u32 bytes;
    bool skip;
    bool result;
    const char* expected;  // the 8 bytes "abcdefgh" after the call
};

TEST(PixelFormatByteOrder, SwapsSixteenAndThirtyTwoBitElements) {
    // The element size decides, not the pixel size: RGBA16F swaps pairs although a pixel has 8
    // bytes. An incomplete element at the end is left alone, so 6 bytes of A2B10G10R10 reverse
    // just the first four.
    const SwapCase cases[] = {
        {EPF_R5G6B5, 6, false, true, "badcfegh"},
        {EPF_R5G6B5, 8, false, true, "badcfehg"},
        {EPF_R5G6B5, 7, false, true, "badcfegh"},
        {EPF_R5G6B5, 5, false, true, "badcefgh"},  // a lone last byte is left alone
        {EPF_RGBA16F, 4, false, true, "badcefgh"},
        {EPF_A2B10G10R10, 6, false, true, "dcbaefgh"},
        {EPF_DEPTH32, 8, false, true, "dcbahgfe"},
        {EPF_RGB32F, 4, false, true, "dcbaefgh"},
        {EPF_A8R8G8B8, 8, false, false, "abcdefgh"},
        {EPF_L8, 8, false, false, "abcdefgh"},
        {EPF_COMPRESSED_RGBA_PVRTC_4BPP, 8, false, false, "abcdefgh"},
        {EPF_R5G6B5, 8, true, false, "abcdefgh"},
    };
    for (const SwapCase& c : cases) {
        char data[9] = "abcdefgh";
        // Source and destination are the same buffer here, so the swap must not read a byte it has
        // already overwritten.
        EXPECT_EQ(swapPixelByteOrder(c.format, data, c.bytes, c.skip, data), c.result) << getPixelFormatName(c.format);
        EXPECT_STREQ(data, c.expected) << getPixelFormatName(c.format) << " " << c.bytes;
    }
}

TEST(PixelFormatByteOrder, WritesToASeparateDestinationAndLeavesTheSource) {
    const char src[9] = "abcdefgh";
    // The capitals mark untouched bytes: with a count of 4, EFGH must remain.
    char dst[9] = "ABCDEFGH";
    EXPECT_TRUE(swapPixelByteOrder(EPF_L16, src, 4, false, dst));
    EXPECT_STREQ(dst, "badcEFGH");
    EXPECT_STREQ(src, "abcdefgh");
}

struct WordClassCase {
    E_PIXEL_FORMAT format;
    u8 wordClass;
};

TEST(PixelFormatWordClass, FollowsTheLayoutOfEachFormat) {
    const WordClassCase cases[] = {
        {EPF_L8, EPWC_8},         {EPF_L16, EPWC_16},        {EPF_A8, EPWC_8},
        {EPF_A8L8, EPWC_16},      {EPF_L8A8, EPWC_16},       {EPF_R5G6B5, EPWC_16},
        {EPF_A4R4G4B4, EPWC_16},  {EPF_R8G8B8, EPWC_32},     {EPF_B8G8R8A8, EPWC_32},
        {EPF_A2B10G10R10, EPWC_32}, {EPF_RGB16F, EPWC_NONE}, {EPF_RGBA32F, EPWC_NONE},
        {EPF_DEPTH16, EPWC_16},   {EPF_DEPTH24, EPWC_32},    {EPF_DEPTH32, EPWC_32},
        {EPF_DEPTH24_STENCIL8, EPWC_32}, {EPF_STENCIL1, EPWC_NONE}, {EPF_STENCIL4, EPWC_NONE},
        {EPF_STENCIL8, EPWC_8},
    };
    for (const WordClassCase& c : cases)
        EXPECT_EQ(getPixelFormatWordClass(c.format), c.wordClass) << getPixelFormatName(c.format);
}

TEST(PixelFormatKinds, CompressedPvrtcAndFloatRanges) {
    for (u32 f = 0; f <= EPF_UNKNOWN; ++f) {
        const auto format = static_cast<E_PIXEL_FORMAT>(f);
        EXPECT_EQ(isPixelFormatCompressed(format), (PixelFormatDescs[f].Flags & EPFF_COMPRESSED) != 0) << f;
        EXPECT_EQ(isPixelFormatFloat(format), (PixelFormatDescs[f].Flags & EPFF_FLOAT) != 0) << f;
        // The literal range pins the enum values: inserting a format before the PVRTC group moves
        // it and fails here.
        EXPECT_EQ(isPixelFormatPVRTC(format), f >= 21 && f <= 24) << f;
    }
}

} // namespace

}  // namespace pixel_format_test
