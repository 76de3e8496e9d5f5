/*
 * Runs the pixel conversion functions on small buffers and compares the bytes they write with an
 * independent bit model, hand-worked values or a second route to the same image. Seeded random
 * sources make failures repeatable, and destinations are mostly pre-filled with 0xCD so that a
 * stray or missing write shows up. The first half covers pixel values for each kind of conversion,
 * the second half covers memory layout: pitches, flips, in-place calls, empty sizes, compressed
 * blocks and palettes. Refused calls are checked for an untouched destination and, where a message
 * is expected, for its text and level. The tests share no mutable state, so they can run in any
 * order.
 */
#include "video/EPixelFormat.h"
#include "video/PixelConvert.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace pixel_convert_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

using Bytes = std::vector<u8>;

// Builds the word byte by byte, lowest address first, so results do not depend on the host's byte
// order: bytes 34 12 read with n = 2 give 0x1234. n may be at most 4, because a larger one would
// shift a u32 by 32 bits or more.
u32 readLE(const u8* p, u32 n) {
    u32 v = 0;
    // The cast comes before the shift because a u8 promotes to signed int, and a byte of 0x80 or
    // more shifted by 24 would not fit in that type.
    for (u32 i = 0; i < n; ++i) v |= static_cast<u32>(p[i]) << (8 * i);
    return v;
}

// Inverse of readLE. Bits of v above the n bytes are dropped, so a 16-bit pixel can be passed in a
// u32.
void writeLE(u8* p, u32 n, u32 v) {
    for (u32 i = 0; i < n; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// The output sequence of mt19937 is fixed by the C++ standard, so a seed printed in a failure
// message recreates the same bytes on any platform.
Bytes randomBytes(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (u8& x : b) x = static_cast<u8>(rng());
    return b;
}

std::string name(E_PIXEL_FORMAT f) { return getPixelFormatName(f); }

// --- Reference model: components widened by repeating their bits, narrowed to their top bits,
// a missing source alpha giving full alpha.

u32 widen(u32 v, u32 s, u32 d) {
    // Narrowing keeps the top bits without rounding, and equal widths return v unchanged through a
    // shift by zero.
    if (d <= s) return v >> (s - d);
    // 64 bits wide because the loop can overshoot d: widening 24 bits to 32 collects 48 bits
    // before the surplus is cut off.
    u64 r = 0;
    u32 filled = 0;
    // Appends copies of v until at least d bits are filled. For v = 0x10 with s = 5 and d = 8, two
    // copies give 1000010000, and dropping the 2 surplus low bits leaves 10000100 = 0x84. s must
    // not be zero, or filled would never grow; referenceConvert calls this only for components the
    // source has.
    while (filled < d) {
        r = (r << s) | v;
        filled += s;
    }
    return static_cast<u32>(r >> (filled - d));
}

// Computes the expected destination word from the descriptor table alone, one component at a time,
// so it takes none of the specialised paths inside convertPixels.
u32 referenceConvert(E_PIXEL_FORMAT from, u32 word, E_PIXEL_FORMAT to) {
    const SPixelFormatDesc& s = PixelFormatDescs[from];
    const SPixelFormatDesc& d = PixelFormatDescs[to];
    u32 out = 0;
    for (u32 c = 0; c < 4; ++c) {
        const u32 db = d.ComponentBits[c];
        // A component the destination lacks contributes no bits and is lost.
        if (!db) continue;
        const u32 sb = s.ComponentBits[c];
        // A component missing from the source becomes all ones at the destination's width, for
        // instance 3 for a 2-bit alpha. The 32-bit case is separate because shifting a u32 by 32
        // is undefined.
        const u32 v = sb ? (word & s.getMask(c)) >> s.ComponentShifts[c] : (db >= 32 ? 0xFFFFFFFFu : (1u << db) - 1);
        // The all-ones fallback already has the destination's width, so only real source
        // components go through widen.
        out |= (sb ? widen(v, sb, db) : v) << d.ComponentShifts[c];
    }
    return out;
}

// The 16-bit names and A2B10G10R10 list fields from the high bits down, so 0xF000 is full alpha in
// A4R4G4B4. The 8-bit-per-component names list bytes in memory order, so A8R8G8B8 has its alpha in
// byte 0 and the red of R8G8B8A8 is the low byte of a word read with readLE.
const E_PIXEL_FORMAT kColourFormats[] = {EPF_R5G6B5,   EPF_A4R4G4B4, EPF_R4G4B4A4, EPF_A1R5G5B5,
                                         EPF_R5G5B5A1, EPF_R8G8B8,   EPF_B8G8R8,   EPF_A8R8G8B8,
                                         EPF_B8G8R8A8, EPF_R8G8B8A8, EPF_A8B8G8R8, EPF_A2B10G10R10};

TEST(PixelConvertPairs, EveryPairOfColourFormatsMatchesTheBitReplicationModel) {
    // Odd sizes keep rows from being a multiple of four bytes for 2- and 3-byte pixels, which
    // exercises the leftover pixels at row ends.
    const u32 w = 7, h = 5;
    u32 seed = 1;
    for (E_PIXEL_FORMAT from : kColourFormats) {
        for (E_PIXEL_FORMAT to : kColourFormats) {
            const u32 sb = PixelFormatDescs[from].BlockBytes, db = PixelFormatDescs[to].BlockBytes;
            // Each pair gets its own seed, and the failure message prints it together with the
            // offending source word.
            const Bytes src = randomBytes(w * h * sb, ++seed);
            Bytes dst(w * h * db, 0xCD);
            // A pitch of 0 selects the natural pitch. Rows are then packed tightly here, which is
            // why the check below can walk both buffers as one flat run of w * h pixels.
            ASSERT_TRUE(convertPixels(from, src.data(), 0, to, dst.data(), 0, w, h, false)) << name(from) << "->" << name(to);
            for (u32 i = 0; i < w * h; ++i) {
                const u32 in = readLE(&src[i * sb], sb);
                ASSERT_EQ(readLE(&dst[i * db], db), referenceConvert(from, in, to))
                    << name(from) << "->" << name(to) << " pixel " << i << " in " << std::hex << in << " seed " << std::dec << seed;
            }
        }
    }
}

// True when each component of f fits in the matching component of wide. Total pixel size is not
// enough: A2B10G10R10 has more bits than A4R4G4B4, but its 2-bit alpha cannot hold 4 bits.
bool wideEnough(E_PIXEL_FORMAT f, E_PIXEL_FORMAT wide) {
    for (u32 c = 0; c < 4; ++c)
        if (PixelFormatDescs[wide].ComponentBits[c] < PixelFormatDescs[f].ComponentBits[c]) return false;
    return true;
}

// Padding bits belong to no component and need not survive a conversion, so comparisons mask them
// out.
u32 meaningfulBits(E_PIXEL_FORMAT f) {
    const SPixelFormatDesc& d = PixelFormatDescs[f];
    return d.RedMask | d.GreenMask | d.BlueMask | d.AlphaMask;
}

// Widening repeats the source bits from the top down and narrowing keeps the top bits, so going
// out and back must restore each component: 5-bit 0x10 becomes 0x84, and 0x84 >> 3 is 0x10 again.
// ASSERT macros return from this helper only, so the calling test goes on to its next pair after a
// failure.
void expectRoundTrip(E_PIXEL_FORMAT f, E_PIXEL_FORMAT wide, u32 seed) {
    const u32 w = 9, h = 3;
    const u32 fb = PixelFormatDescs[f].BlockBytes, wb = PixelFormatDescs[wide].BlockBytes;
    const Bytes src = randomBytes(w * h * fb, seed);
    // back starts as 0xEE, so pixels the second conversion fails to write do not pass as restored.
    Bytes mid(w * h * wb), back(w * h * fb, 0xEE);
    ASSERT_TRUE(convertPixels(f, src.data(), 0, wide, mid.data(), 0, w, h, false)) << name(f) << "->" << name(wide);
    ASSERT_TRUE(convertPixels(wide, mid.data(), 0, f, back.data(), 0, w, h, false)) << name(wide) << "->" << name(f);
    // Only the bits of f matter, since back and src are both in that format.
    const u32 mask = meaningfulBits(f);
    for (u32 i = 0; i < w * h; ++i)
        ASSERT_EQ(readLE(&back[i * fb], fb) & mask, readLE(&src[i * fb], fb) & mask)
            << name(f) << " through " << name(wide) << " pixel " << i;
}

TEST(PixelConvertPairs, RoundTripsThroughAWiderFormatRestoreThePixels) {
    u32 seed = 100;
    int trips = 0;
    for (E_PIXEL_FORMAT f : kColourFormats)
        for (E_PIXEL_FORMAT wide : kColourFormats)
            if (f != wide && wideEnough(f, wide)) {
                expectRoundTrip(f, wide, ++seed);
                ++trips;
            }
    // Guards the test itself: if the descriptor table or wideEnough stopped producing pairs, the
    // loops would pass without testing anything.
    EXPECT_GT(trips, 40);
    // Luminance, alpha and depth formats through their wider relatives.
    const std::pair<E_PIXEL_FORMAT, E_PIXEL_FORMAT> others[] = {
        {EPF_L8, EPF_L16},           {EPF_A8L8, EPF_L8A8},        {EPF_L8A8, EPF_A8L8},
        {EPF_A8, EPF_R8G8B8A8},      {EPF_A8, EPF_A8R8G8B8},      {EPF_DEPTH16, EPF_DEPTH32},
        {EPF_DEPTH16, EPF_DEPTH24},  {EPF_DEPTH24, EPF_DEPTH32},
    };
    // These formats are paired by hand because wideEnough compares component widths only, while
    // here the partner has to be chosen by kind.
    for (const auto& [f, wide] : others) expectRoundTrip(f, wide, ++seed);
}

// --- Single pixels through the generic and 24-bit paths.

struct PixelCase {
    E_PIXEL_FORMAT from;
    // in and out are pixel words in the byte order of writeLE and readLE, so a 3-byte format uses
    // only the low 24 bits.
    u32 in;
    E_PIXEL_FORMAT to;
    u32 out;
};

TEST(PixelConvertComponents, WidensNarrowsAndFillsComponents) {
    // Two rows worked through: 0x110880FF is red FF, green 80, blue 08, which narrow to 31, 32 and
    // 1, giving 0xF800 + 0x400 + 1 = 0xFC01. For A8L8 0xFFA5 the luminance FF gives red 31, while
    // the low byte A5 gives green 0x25 from its low six bits and blue 5 from its low five, giving
    // 0xFCA5.
    const PixelCase cases[] = {
        {EPF_R5G6B5, 0xFFFF, EPF_R8G8B8A8, 0xFFFFFFFF},
        {EPF_R5G6B5, 0x8000, EPF_R8G8B8A8, 0xFF000084},
        {EPF_R8G8B8A8, 0x110880FF, EPF_R5G6B5, 0xFC01},
        {EPF_A4R4G4B4, 0xFF80, EPF_A2B10G10R10, 0xC0000000 | 0x222u << 10 | 0x3FF},
        {EPF_A4R4G4B4, 0x0F80, EPF_A2B10G10R10, 0x222u << 10 | 0x3FF},
        {EPF_A2B10G10R10, 0x40000000 | 0x0FFu << 20 | 0x200u << 10 | 0x3FF, EPF_A4R4G4B4, 0x5F83},
        {EPF_A2B10G10R10, 0x80000000, EPF_A4R4G4B4, 0xA000},
        {EPF_A2B10G10R10, 0xC0000000, EPF_A4R4G4B4, 0xF000},
        {EPF_A4R4G4B4, 0xF000, EPF_A8, 0xFF},
        {EPF_A4R4G4B4, 0x1000, EPF_A8, 0x11},
        {EPF_R4G4B4A4, 0x123F, EPF_A8, 0xFF},
        {EPF_L8, 0x5A, EPF_R8G8B8A8, 0xFF5A5A5A},
        {EPF_A8, 0x5A, EPF_R8G8B8A8, 0x5A5A5A5A},
        {EPF_L8, 0x5A, EPF_A8L8, 0x5AFF},
        {EPF_L8, 0x81, EPF_L16, 0x8181},
        {EPF_L16, 0xABCD, EPF_L8, 0xAB},
        // green and blue of A8L8 have no bits: they take the low bits of the word, the alpha byte
        {EPF_A8L8, 0xFFA5, EPF_R5G6B5, 0xFCA5},
        {EPF_A1R5G5B5, 0x0000, EPF_R8G8B8A8, 0x00000000},
        {EPF_A1R5G5B5, 0x8000, EPF_R8G8B8A8, 0xFF000000},
        {EPF_R5G5B5A1, 0xF801, EPF_A1R5G5B5, 0xFC00},
        {EPF_R5G6B5, 0xF81F, EPF_R8G8B8, 0xFF00FF},
        {EPF_B8G8R8, 0x0080FF, EPF_R5G6B5, 0x041F},
        {EPF_R8G8B8, 0x0180FF, EPF_A2B10G10R10, 0xC0000000 | 0x004u << 20 | 0x202u << 10 | 0x3FF},
        {EPF_R8G8B8, 0x123456, EPF_B8G8R8, 0x563412},
        {EPF_DEPTH16, 0xABCD, EPF_DEPTH32, 0xABCD0000},
        {EPF_DEPTH24_STENCIL8, 0x123456AB, EPF_DEPTH16, 0x1234},
    };
    for (const PixelCase& c : cases) {
        const u32 sb = PixelFormatDescs[c.from].BlockBytes, db = PixelFormatDescs[c.to].BlockBytes;
        // dst has one byte more than the largest pixel, so dst[db] exists as a sentinel even for
        // 4-byte formats.
        u8 src[4], dst[5];
        writeLE(src, sb, c.in);
        std::memset(dst, 0xCD, sizeof dst);
        ASSERT_TRUE(convertPixels(c.from, src, 0, c.to, dst, 0, 1, 1, false)) << name(c.from) << "->" << name(c.to);
        EXPECT_EQ(readLE(dst, db), c.out) << std::hex << name(c.from) << " " << c.in << " -> " << name(c.to);
        EXPECT_EQ(dst[db], 0xCD) << "wrote past the pixel " << name(c.from) << "->" << name(c.to);
    }
}

TEST(PixelConvertComponents, ThreeByteDestinationsWriteOnlyTheirRows) {
    // Five 3-byte pixels fill 15 bytes of each row, leaving bytes 15 and 16 as padding. A
    // conversion that stored whole 4-byte words would overwrite byte 15 after the last pixel.
    const u32 w = 5, h = 3, pitch = 17;
    const Bytes src = randomBytes(w * h * 2, 7);
    // The source has 2 bytes per pixel and no padding, while the destination has an explicit
    // pitch, so the two row offsets in the check below are computed differently.
    Bytes dst(pitch * h, 0xCD);
    ASSERT_TRUE(convertPixels(EPF_R5G6B5, src.data(), 0, EPF_R8G8B8, dst.data(), pitch, w, h, false));
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x)
            EXPECT_EQ(readLE(&dst[y * pitch + x * 3], 3), referenceConvert(EPF_R5G6B5, readLE(&src[(y * w + x) * 2], 2), EPF_R8G8B8));
        EXPECT_EQ(dst[y * pitch + 15], 0xCD);
        EXPECT_EQ(dst[y * pitch + 16], 0xCD);
    }
}

// --- Luminance.

struct LuminanceCase {
    E_PIXEL_FORMAT from;
    u32 in;
    E_PIXEL_FORMAT to;
    u32 out;
};

TEST(PixelConvertLuminance, WeighsRedGreenAndBlue) {
    // Results are truncated, not rounded: full red gives 0.30 x 255 = 76.5 and is stored as 76.
    // Mid grey 0x80 is expected as 127 and not 128, so changing the order of the float operations
    // may move such values. Source alpha does not affect luminance, and depth formats weigh as
    // black.
    const LuminanceCase cases[] = {
        {EPF_R8G8B8A8, 0xFFFFFFFF, EPF_L8, 255},
        {EPF_R8G8B8A8, 0xFF000000, EPF_L8, 0},
        {EPF_R8G8B8A8, 0x000000FF, EPF_L8, 76},
        {EPF_R8G8B8A8, 0x0000FF00, EPF_L8, 150},
        {EPF_R8G8B8A8, 0x00FF0000, EPF_L8, 28},
        {EPF_R8G8B8A8, 0x00808080, EPF_L8, 127},
        {EPF_R8G8B8, 0x0000FF, EPF_L8, 76},
        {EPF_B8G8R8A8, 0x0000FF00, EPF_L8, 150},
        {EPF_A2B10G10R10, 0xFFFFFFFF, EPF_L8, 255},
        {EPF_A2B10G10R10, 0x000003FF, EPF_L8, 76},
        {EPF_DEPTH16, 0xFFFF, EPF_L8, 0},
        {EPF_DEPTH24_STENCIL8, 0xFFFFFFFF, EPF_L8, 0},
        {EPF_R5G6B5, 0xFFFF, EPF_L8A8, 0xFFFF},          // no source alpha: 255
        {EPF_R5G6B5, 0x0000, EPF_A8L8, 0x00FF},          // alpha in byte 0
        {EPF_A4R4G4B4, 0x7000, EPF_L8A8, 0x7700},        // alpha 7 x 17
        {EPF_A4R4G4B4, 0xF000, EPF_A8L8, 0x00FF},
        {EPF_A1R5G5B5, 0x8000, EPF_L8A8, 0xFF00},
        {EPF_A2B10G10R10, 0x40000000, EPF_L8A8, 0x5500},  // alpha 1 x 85
        {EPF_R8G8B8A8, 0x00000000, EPF_L16, 0},
    };
    for (const LuminanceCase& c : cases) {
        const u32 sb = PixelFormatDescs[c.from].BlockBytes, db = PixelFormatDescs[c.to].BlockBytes;
        // The luminance formats used here take at most 2 bytes, so dst[db] is always inside the
        // array and acts as the sentinel.
        u8 src[4], dst[4];
        writeLE(src, sb, c.in);
        std::memset(dst, 0xCD, sizeof dst);
        ASSERT_TRUE(convertPixels(c.from, src, 0, c.to, dst, 0, 1, 1, false)) << name(c.from) << "->" << name(c.to);
        EXPECT_EQ(readLE(dst, db), c.out) << std::hex << name(c.from) << " " << c.in << " -> " << name(c.to);
        EXPECT_EQ(dst[db], 0xCD);
    }
}

TEST(PixelConvertLuminance, SixteenBitLuminanceScalesTo65535) {
    const u8 white[3] = {255, 255, 255};
    u16 out = 0;
    ASSERT_TRUE(convertPixels(EPF_R8G8B8, white, 0, EPF_L16, &out, 0, 1, 1, false));
    // Leaves one unit of room for float rounding in the weighted sum of white.
    EXPECT_GE(out, 65534);
    const u8 red[3] = {255, 0, 0};
    ASSERT_TRUE(convertPixels(EPF_R8G8B8, red, 0, EPF_L16, &out, 0, 1, 1, false));
    // Spells out the scaling as a float expression so that the expected value suffers the same
    // rounding and truncation; it comes to 19660, from 0.30 x 65535 = 19660.5.
    EXPECT_EQ(out, static_cast<u16>(0.30f / 255.0f * 255.0f * 65535.0f));
}

TEST(PixelConvertLuminance, RefusesSourcesWithoutAWordItCanWeigh) {
    const E_PIXEL_FORMAT refused[] = {EPF_A8, EPF_STENCIL8, EPF_RGBA16F, EPF_RGB32F, EPF_STENCIL1};
    for (E_PIXEL_FORMAT from : refused) {
        // A new logger for each format makes the expected count of one line apply to a single
        // call.
        qxtest::RecordingLogger log;
        // 16 bytes hold one pixel of any of the listed formats, the largest being RGB32F with 12.
        u8 src[16] = {1, 2, 3, 4};
        u8 dst[4] = {9, 9, 9, 9};
        EXPECT_FALSE(convertPixels(from, src, 0, EPF_L8, dst, 0, 1, 1, false)) << name(from);
        ASSERT_EQ(log.lines().size(), 1u) << name(from);
        EXPECT_EQ(log.lines()[0].text, "conversion to luminance from float format not implemented yet");
        EXPECT_EQ(log.lines()[0].level, 3);
        EXPECT_EQ(dst[0], 9);
    }
}

// --- Element reordering.

TEST(PixelConvertSwizzle, ReordersDropsAndRepeatsElements) {
    // Each byte has a distinct value, so an output byte reveals which source element it came from.
    const u8 rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u8 out[8] = {};
    ASSERT_TRUE(convertPixels(EPF_R8G8B8A8, rgba, 0, EPF_B8G8R8A8, out, 0, 2, 1, false));
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));

    u8 rgb[7] = {};
    // Two RGB pixels end at byte 5. Byte 6 would change if the last pixel were written as four
    // bytes.
    rgb[6] = 0xCD;
    ASSERT_TRUE(convertPixels(EPF_R8G8B8A8, rgba, 0, EPF_R8G8B8, rgb, 0, 2, 1, false));
    EXPECT_EQ(Bytes(rgb, rgb + 7), (Bytes{1, 2, 3, 5, 6, 7, 0xCD}));

    const u8 al[4] = {0x10, 0x20, 0x30, 0x40};  // A8L8: alpha byte 0, luminance byte 1
    ASSERT_TRUE(convertPixels(EPF_A8L8, al, 0, EPF_R8G8B8A8, out, 0, 2, 1, false));
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x20, 0x20, 0x20, 0x10, 0x40, 0x40, 0x40, 0x30}));

    const u8 l8[2] = {7, 9};
    ASSERT_TRUE(convertPixels(EPF_L8, l8, 0, EPF_B8G8R8, out, 0, 2, 1, false));
    // Only six bytes are compared, because out still holds the previous conversion's result in its
    // last two.
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{7, 7, 7, 9, 9, 9}));
}

// The source has no alpha element to copy, so this cannot be a plain reordering of bytes; the
// missing alpha must come out as 255.
TEST(PixelConvertSwizzle, ThreeBytesToFourTakesTheTwentyFourBitPathWithFullAlpha) {
    const u8 rgb[6] = {1, 2, 3, 4, 5, 6};
    u8 out[8] = {};
    ASSERT_TRUE(convertPixels(EPF_R8G8B8, rgb, 0, EPF_R8G8B8A8, out, 0, 2, 1, false));
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
    ASSERT_TRUE(convertPixels(EPF_B8G8R8, rgb, 0, EPF_A8R8G8B8, out, 0, 2, 1, false));
    // B8G8R8 bytes 1, 2, 3 are blue, green, red. The destination stores alpha first, so the pixel
    // becomes 255, 3, 2, 1.
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{255, 3, 2, 1, 255, 6, 5, 4}));
}

// These refusals are reported by the return value alone. A caller that watches only the log would
// miss them.
TEST(PixelConvertSwizzle, SingleComponentDestinationReturnsFalseSilently) {
    qxtest::RecordingLogger log;
    const u8 la[2] = {1, 2};
    u8 out[2] = {0xCD, 0xCD};
    EXPECT_FALSE(convertPixels(EPF_L8A8, la, 0, EPF_L8, out, 0, 1, 1, false));
    EXPECT_FALSE(convertPixels(EPF_L16, la, 0, EPF_DEPTH16, out, 0, 1, 1, false));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(out[0], 0xCD);
}

TEST(PixelConvertSwizzle, StencilToColourReadsOnlyItsOwnByte) {
    // The vector holds exactly one byte per pixel, so a reader that loads a wider word would run
    // past its end, which a memory checker can report.
    const std::vector<u8> stencil = {0x11, 0x22, 0x33};
    u8 out[9] = {};
    ASSERT_TRUE(convertPixels(EPF_STENCIL8, stencil.data(), 0, EPF_R8G8B8, out, 0, 3, 1, false));
    // Checks only the first byte of each output pixel, its red; the other two components are left
    // open.
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[3], 0x22);
    EXPECT_EQ(out[6], 0x33);
}

TEST(PixelConvertFloat, DropsAlphaOfSameTypeAndRefusesEverythingElse) {
    // Small integers stand in for half floats because dropping alpha moves raw 16-bit elements and
    // does no arithmetic on them.
    const u16 rgba16[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u16 rgb16[6] = {};
    ASSERT_TRUE(convertPixels(EPF_RGBA16F, rgba16, 0, EPF_RGB16F, rgb16, 0, 2, 1, false));
    EXPECT_EQ(std::vector<u16>(rgb16, rgb16 + 6), (std::vector<u16>{1, 2, 3, 5, 6, 7}));

    const float rgba32[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    float rgb32[3] = {};
    ASSERT_TRUE(convertPixels(EPF_RGBA32F, rgba32, 0, EPF_RGB32F, rgb32, 0, 1, 1, false));
    // 0.75 is exactly representable in binary, so exact equality holds for a copied float.
    EXPECT_EQ(rgb32[2], 0.75f);

    const std::pair<E_PIXEL_FORMAT, E_PIXEL_FORMAT> refused[] = {
        {EPF_RGB16F, EPF_RGBA16F}, {EPF_RGBA32F, EPF_R8G8B8A8}, {EPF_R8G8B8A8, EPF_RGBA16F}, {EPF_RGBA16F, EPF_RGBA32F}};
    for (const auto& [from, to] : refused) {
        qxtest::RecordingLogger log;
        // Both buffers hold one RGBA32F pixel, 16 bytes, the largest among the refused pairs.
        u8 src[16] = {};
        u8 dst[16];
        std::memset(dst, 0xCD, sizeof dst);
        EXPECT_FALSE(convertPixels(from, src, 0, to, dst, 0, 1, 1, false)) << name(from) << "->" << name(to);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text,
                  "handling floating point conversion (except swizzle from RGBA to RGB with same component type) not "
                  "implemented yet");
        EXPECT_EQ(dst[0], 0xCD);
    }
}

// --- Same format copies.

TEST(PixelConvertCopy, CopiesRowsBetweenPitchesAndFlips) {
    // Rows carry 6 bytes of pixels, so the source has 2 padding bytes and the destination 4. A
    // copy that used one pitch for both would shift each row after the first.
    const u32 w = 3, h = 4, srcPitch = 8, dstPitch = 10;
    const Bytes src = randomBytes(srcPitch * h, 11);
    Bytes dst(dstPitch * h, 0xCD);
    ASSERT_TRUE(convertPixels(EPF_R5G6B5, src.data(), srcPitch, EPF_R5G6B5, dst.data(), dstPitch, w, h, false));
    for (u32 y = 0; y < h; ++y) {
        EXPECT_EQ(Bytes(&dst[y * dstPitch], &dst[y * dstPitch + 6]), Bytes(&src[y * srcPitch], &src[y * srcPitch + 6]));
        // Copying a whole source pitch instead of the 6 pixel bytes would overwrite this padding
        // byte.
        EXPECT_EQ(dst[y * dstPitch + 6], 0xCD);
    }
    Bytes flipped(dstPitch * h, 0xCD);
    ASSERT_TRUE(convertPixels(EPF_R5G6B5, src.data(), srcPitch, EPF_R5G6B5, flipped.data(), dstPitch, w, h, true));
    for (u32 y = 0; y < h; ++y)
        EXPECT_EQ(Bytes(&flipped[(h - 1 - y) * dstPitch], &flipped[(h - 1 - y) * dstPitch + 6]),
                  Bytes(&src[y * srcPitch], &src[y * srcPitch + 6]));

    // Natural pitches: one block copy.
    Bytes whole(w * h * 2);
    // The source bytes are reused as tightly packed pixels of another 16-bit format; 24 of the 32
    // available bytes are needed.
    ASSERT_TRUE(convertPixels(EPF_A1R5G5B5, src.data(), 0, EPF_A1R5G5B5, whole.data(), 0, w, h, false));
    EXPECT_EQ(whole, Bytes(src.begin(), src.begin() + w * h * 2));
}

TEST(PixelConvertCopy, FlipsInPlaceLeavingTheMiddleRow) {
    // Height 1 is only a middle row, 4 has none, and 5 has row 2 staying in place while rows 0 and
    // 4, then 1 and 3, trade places.
    for (u32 h : {1u, 4u, 5u}) {
        const u32 w = 2, pitch = 8;
        const Bytes original = randomBytes(pitch * h, 20 + h);
        // The call overwrites its input, so the expected rows have to come from the untouched
        // original.
        Bytes data = original;
        // Passing the same pointer as source and destination is what makes a call in-place. The
        // pitch of 8 equals two 4-byte pixels, so there is no padding.
        ASSERT_TRUE(convertPixels(EPF_R8G8B8A8, data.data(), pitch, EPF_R8G8B8A8, data.data(), pitch, w, h, true));
        for (u32 y = 0; y < h; ++y)
            EXPECT_EQ(Bytes(&data[y * pitch], &data[y * pitch + 8]), Bytes(&original[(h - 1 - y) * pitch], &original[(h - 1 - y) * pitch + 8]))
                << "height " << h << " row " << y;
        // Without flip in place there is nothing to do.
        Bytes same = original;
        ASSERT_TRUE(convertPixels(EPF_R8G8B8A8, same.data(), 0, EPF_R8G8B8A8, same.data(), 0, w, h, false));
        EXPECT_EQ(same, original);
    }
}

TEST(PixelConvertCopy, RefusesInPlaceCopyWithDifferentPitches) {
    qxtest::RecordingLogger log;
    Bytes data = randomBytes(64, 3);
    const Bytes before = data;
    // Both pitches hold a row and 4 rows of 12 bytes fit in the buffer, so the difference between
    // the pitches is the only ground for refusal.
    EXPECT_FALSE(convertPixels(EPF_R8G8B8A8, data.data(), 8, EPF_R8G8B8A8, data.data(), 12, 2, 4, true));
    EXPECT_EQ(data, before);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Bad conversion parameters");
    EXPECT_EQ(log.lines()[0].hint, "in-place conversion with different pitch");
    EXPECT_EQ(log.lines()[0].level, 3);
}

TEST(PixelConvertCopy, CompressedCopiesWholeBlockRowsAndRefusesFlips) {
    // A 2 x 2 DXT5 level is one block row of 16 bytes.
    const Bytes src = randomBytes(32, 5);
    // The destination is twice the size of the one expected block, so the second half shows
    // whether more than one was copied.
    Bytes dst(32, 0xCD);
    ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGBA_S3TC_DXT5, src.data(), 0, EPF_COMPRESSED_RGBA_S3TC_DXT5, dst.data(), 0, 2, 2, false));
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 16), Bytes(src.begin(), src.begin() + 16));
    EXPECT_EQ(dst[16], 0xCD);
    // 8 x 5 pixels of PVRTC 4bpp: two block rows of 16 bytes.
    Bytes pvr(48, 0xCD);
    // Blocks cover 4 x 4 pixels in 8 bytes, so 8 pixels across take 16 bytes, and 5 pixel rows
    // round up to 2 block rows. That is 32 bytes, all of src.
    ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGB_PVRTC_4BPP, src.data(), 0, EPF_COMPRESSED_RGB_PVRTC_4BPP, pvr.data(), 0, 8, 5, false));
    EXPECT_EQ(Bytes(pvr.begin(), pvr.begin() + 32), src);
    EXPECT_EQ(pvr[32], 0xCD);

    qxtest::RecordingLogger log;
    Bytes untouched(32, 0xCD);
    // Turning an image upside down would also mean reordering rows inside each block, so the flip
    // is refused although the formats match and an unflipped copy would be possible.
    EXPECT_FALSE(convertPixels(EPF_COMPRESSED_RGB_S3TC_DXT1, src.data(), 0, EPF_COMPRESSED_RGB_S3TC_DXT1, untouched.data(), 0, 8, 8, true));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "flipping compressed pixel format not supported");
    EXPECT_EQ(untouched, Bytes(32, 0xCD));
}

// --- Converting paths: flips, pitches, in place.

TEST(PixelConvertLayout, ConvertingPathsFlipAndKeepPadding) {
    struct Path {
        E_PIXEL_FORMAT from, to;
    };
    // One pair for each internal route, so that the row handling of each is exercised separately.
    const Path paths[] = {
        {EPF_R5G6B5, EPF_R8G8B8A8},    // generic
        {EPF_R8G8B8, EPF_A1R5G5B5},    // 24-bit
        {EPF_R8G8B8A8, EPF_A8R8G8B8},  // swizzle
        {EPF_R8G8B8A8, EPF_L8A8},      // luminance
    };
    const u32 w = 3, h = 5;
    for (const Path& p : paths) {
        const u32 sb = PixelFormatDescs[p.from].BlockBytes, db = PixelFormatDescs[p.to].BlockBytes;
        // Padding sizes differ between the two sides and are odd, so mixing up the pitches or
        // assuming aligned rows gives wrong output.
        const u32 srcPitch = w * sb + 3, dstPitch = w * db + 5;
        const Bytes src = randomBytes(srcPitch * h, 40);
        Bytes straight(dstPitch * h, 0xCD), flipped(dstPitch * h, 0xCD);
        ASSERT_TRUE(convertPixels(p.from, src.data(), srcPitch, p.to, straight.data(), dstPitch, w, h, false));
        ASSERT_TRUE(convertPixels(p.from, src.data(), srcPitch, p.to, flipped.data(), dstPitch, w, h, true));
        for (u32 y = 0; y < h; ++y) {
            const u8* a = &straight[y * dstPitch];
            // Row y of the straight result must equal row h - 1 - y of the flipped one. This
            // proves only that the two agree; pixel values are checked by the tests above.
            const u8* b = &flipped[(h - 1 - y) * dstPitch];
            EXPECT_EQ(Bytes(a, a + w * db), Bytes(b, b + w * db)) << name(p.from) << "->" << name(p.to) << " row " << y;
            for (u32 i = w * db; i < dstPitch; ++i) EXPECT_EQ(a[i], 0xCD) << name(p.to);
        }
    }
}

TEST(PixelConvertLayout, ConvertsInPlaceWithAndWithoutFlip) {
    struct Path {
        E_PIXEL_FORMAT from, to;
    };
    // Each pair has equal pixel sizes, a requirement for converting in place, since otherwise a
    // written row would overlap source pixels not yet read.
    const Path paths[] = {
        {EPF_R8G8B8A8, EPF_B8G8R8A8}, {EPF_A8R8G8B8, EPF_A2B10G10R10}, {EPF_R5G6B5, EPF_A4R4G4B4},
        {EPF_A8L8, EPF_R5G6B5},       {EPF_R8G8B8, EPF_B8G8R8},
    };
    for (const Path& p : paths) {
        // An in-place flip has to read rows y and h - 1 - y before writing either, as each holds
        // the other's source. The odd height adds a middle row that is converted onto itself.
        for (u32 h : {4u, 5u}) {
            for (bool flip : {false, true}) {
                const u32 w = 3;
                const u32 bytes = PixelFormatDescs[p.from].BlockBytes;
                const Bytes src = randomBytes(w * h * bytes, 50 + h);
                Bytes expected(w * h * bytes);
                // The same conversion into a separate buffer supplies the expected bytes, so only
                // the effect of sharing memory is under test.
                ASSERT_TRUE(convertPixels(p.from, src.data(), 0, p.to, expected.data(), 0, w, h, flip));
                Bytes data = src;
                ASSERT_TRUE(convertPixels(p.from, data.data(), 0, p.to, data.data(), 0, w, h, flip));
                EXPECT_EQ(data, expected) << name(p.from) << "->" << name(p.to) << " h " << h << " flip " << flip;
            }
        }
    }
}

TEST(PixelConvertLayout, RefusesInPlaceConversionBetweenPixelSizes) {
    qxtest::RecordingLogger log;
    Bytes data = randomBytes(64, 9);
    const Bytes before = data;
    EXPECT_FALSE(convertPixels(EPF_R5G6B5, data.data(), 0, EPF_R8G8B8A8, data.data(), 0, 2, 2, false));
    // Pixel sizes match here; explicit pitches of 8 and 12 alone trigger the same refusal as the
    // differing sizes above.
    EXPECT_FALSE(convertPixels(EPF_R8G8B8A8, data.data(), 8, EPF_B8G8R8A8, data.data(), 12, 2, 2, false));
    EXPECT_EQ(data, before);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, "in place conversion with different format pitches not supported");
    EXPECT_EQ(log.lines()[1].level, 3);
}

TEST(PixelConvertLayout, EmptyRectanglesWriteNothingOnEveryPath) {
    // The pairs reach, in order, the same-format copy, the generic, 24-bit, swizzle and luminance
    // conversions, and PVRTC decoding.
    const std::pair<E_PIXEL_FORMAT, E_PIXEL_FORMAT> pairs[] = {
        {EPF_R8G8B8A8, EPF_R8G8B8A8}, {EPF_R5G6B5, EPF_R8G8B8A8}, {EPF_R8G8B8, EPF_R5G6B5},
        {EPF_R8G8B8A8, EPF_B8G8R8A8}, {EPF_R8G8B8A8, EPF_L8},      {EPF_COMPRESSED_RGBA_PVRTC_4BPP, EPF_R8G8B8A8}};
    const Bytes src = randomBytes(64, 1);
    for (const auto& [from, to] : pairs) {
        // The first element names the pair type, which lets the second be written as plain braces.
        // Zero width and zero height are tried separately, and both count as success.
        for (auto [w, h] : {std::pair<u32, u32>{0, 4}, {4, 0}}) {
            Bytes dst(64, 0xCD);
            EXPECT_TRUE(convertPixels(from, src.data(), 0, to, dst.data(), 0, w, h, false)) << name(from) << "->" << name(to);
            EXPECT_EQ(dst, Bytes(64, 0xCD));
        }
    }
    // The slow PVRTC path still warns first.
    qxtest::RecordingLogger log;
    Bytes dst(64, 0xCD);
    // The width is 0, yet the warning appears, so it is issued before the size has any effect.
    EXPECT_TRUE(convertPixels(EPF_COMPRESSED_RGBA_PVRTC_4BPP, src.data(), 0, EPF_R5G6B5, dst.data(), 0, 0, 4, false));
    EXPECT_TRUE(log.contains("slow path decompression"));
    EXPECT_EQ(dst, Bytes(64, 0xCD));
}

// --- Compressed sources and destinations.

TEST(PixelConvertCompressed, RefusesCompressedDestinationsAndDxtSources) {
    qxtest::RecordingLogger log;
    const Bytes src = randomBytes(64, 2);
    Bytes dst(64, 0xCD);
    EXPECT_FALSE(convertPixels(EPF_R8G8B8A8, src.data(), 0, EPF_COMPRESSED_RGBA_PVRTC_4BPP, dst.data(), 0, 4, 4, false));
    EXPECT_FALSE(convertPixels(EPF_COMPRESSED_RGBA_S3TC_DXT1, src.data(), 0, EPF_R8G8B8A8, dst.data(), 0, 4, 4, false));
    // Source pitches other than the natural one are rejected for PVRTC, whereas 0 would have
    // selected the natural pitch.
    EXPECT_FALSE(convertPixels(EPF_COMPRESSED_RGBA_PVRTC_4BPP, src.data(), 24, EPF_R8G8B8A8, dst.data(), 0, 4, 4, false));
    EXPECT_EQ(dst, Bytes(64, 0xCD));
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text, "Compressed destination format not supported");
    // The hint is the format's name without the EPF_ prefix, and lines are indexed in the order of
    // the calls above.
    EXPECT_EQ(log.lines()[0].hint, "COMPRESSED_RGBA_PVRTC_4BPP");
    EXPECT_EQ(log.lines()[1].text, "decompression of DXT formats not implemented");
    EXPECT_EQ(log.lines()[2].text, "decompressing PVRTC formats with non \"natural\" pitch size not supported");
    for (const auto& l : log.lines()) EXPECT_EQ(l.level, 3);

    // In place the destination format is named even when pixel sizes differ.
    log.clear();
    Bytes inPlace = randomBytes(64, 6);
    const Bytes before = inPlace;
    // The compressed destination has to be checked before the pitch comparison for in-place calls;
    // with the order reversed, the message would be about pitches and the hint would not name the
    // format.
    EXPECT_FALSE(convertPixels(EPF_R8G8B8A8, inPlace.data(), 0, EPF_COMPRESSED_RGB_PVRTC_2BPP, inPlace.data(), 0, 2, 2, false));
    EXPECT_EQ(inPlace, before);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].hint, "COMPRESSED_RGB_PVRTC_2BPP");
}

TEST(PixelConvertCompressed, PvrtcDecodesDirectlyOrThroughATemporaryImage) {
    const u32 w = 16, h = 8;
    const Bytes blocks = randomBytes(getPixelFormatDataSize(EPF_COMPRESSED_RGBA_PVRTC_4BPP, w, h, 1), 77);
    Bytes decoded(w * h * 4);
    // Decoding with decompressPVRTC directly gives the reference image for all three blocks below.
    decompressPVRTC(blocks.data(), false, w, h, decoded.data(), static_cast<u32>(blocks.size()));

    {
        qxtest::RecordingLogger log;
        Bytes direct(w * h * 4);
        ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGBA_PVRTC_4BPP, blocks.data(), 0, EPF_R8G8B8A8, direct.data(), 0, w, h, false));
        EXPECT_EQ(direct, decoded);
        EXPECT_TRUE(log.lines().empty());

        Bytes flipped(w * h * 4);
        // Here the pitch is given as w * 4 instead of 0. It equals the natural pitch, so the call
        // still decodes directly, without a warning, even with the flip.
        ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGBA_PVRTC_4BPP, blocks.data(), 0, EPF_R8G8B8A8, flipped.data(), w * 4, w, h, true));
        for (u32 y = 0; y < h; ++y)
            EXPECT_EQ(Bytes(&flipped[y * w * 4], &flipped[(y + 1) * w * 4]), Bytes(&decoded[(h - 1 - y) * w * 4], &decoded[(h - y) * w * 4]));
        EXPECT_TRUE(log.lines().empty());
    }
    {
        qxtest::RecordingLogger log;
        Bytes expected(w * h * 2), slow(w * h * 2);
        // The expected image takes the two steps separately, decoded RGBA and then RGBA to R5G6B5,
        // which is what the temporary image amounts to inside one call.
        ASSERT_TRUE(convertPixels(EPF_R8G8B8A8, decoded.data(), 0, EPF_R5G6B5, expected.data(), 0, w, h, false));
        ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGBA_PVRTC_4BPP, blocks.data(), 0, EPF_R5G6B5, slow.data(), 0, w, h, false));
        EXPECT_EQ(slow, expected);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, "slow path decompression");
        EXPECT_EQ(log.lines()[0].hint, "destination is not R8G8B8A8 or does not have the \"natural\" pitch of that format");
        // Level 2, unlike the 3 of refusals: the conversion succeeds and the message only reports
        // the cost.
        EXPECT_EQ(log.lines()[0].level, 2);
    }
    {
        // R8G8B8A8 with a wider pitch also takes the temporary image.
        qxtest::RecordingLogger log;
        // 72 bytes against the natural 64, so the destination format is right but its rows are not
        // contiguous.
        const u32 pitch = w * 4 + 8;
        Bytes padded(pitch * h, 0xCD);
        ASSERT_TRUE(convertPixels(EPF_COMPRESSED_RGBA_PVRTC_4BPP, blocks.data(), 0, EPF_R8G8B8A8, padded.data(), pitch, w, h, false));
        for (u32 y = 0; y < h; ++y) {
            EXPECT_EQ(Bytes(&padded[y * pitch], &padded[y * pitch + w * 4]), Bytes(&decoded[y * w * 4], &decoded[(y + 1) * w * 4]));
            EXPECT_EQ(padded[y * pitch + w * 4], 0xCD);
        }
        EXPECT_TRUE(log.contains("slow path decompression"));
    }
}

// --- Every pair of formats, exact-size buffers: either a refusal that writes nothing or a
// conversion that stays inside its rows.

TEST(PixelConvertPairs, EveryFormatPairStaysInsideItsBuffers) {
    // Covers each pair of enum values up to and including EPF_UNKNOWN, so a format added before it
    // is picked up without editing the test. Buffers have the exact computed size, which lets a
    // memory checker report reads or writes beyond them. Results of successful calls are not
    // compared here.
    qxtest::RecordingLogger log;
    u32 seed = 500;
    for (u32 f = 0; f <= EPF_UNKNOWN; ++f) {
        for (u32 t = 0; t <= EPF_UNKNOWN; ++t) {
            const auto from = static_cast<E_PIXEL_FORMAT>(f), to = static_cast<E_PIXEL_FORMAT>(t);
            // 5 x 3 is no multiple of the 4-pixel block size, which tests how sizes are rounded up
            // for compressed formats.
            for (auto [w, h] : {std::pair<u32, u32>{8, 8}, {5, 3}}) {
                for (bool flip : {false, true}) {
                    const Bytes src = randomBytes(getPixelFormatDataSize(from, w, h, 1), ++seed);
                    const size_t dstSize = getPixelFormatDataSize(to, w, h, 1);
                    Bytes dst(dstSize, 0xCD);
                    const bool ok = convertPixels(from, src.data(), 0, to, dst.data(), 0, w, h, flip);
                    // A refusal must be decided before the first write, otherwise part of the 0xCD
                    // fill would be gone.
                    if (!ok) EXPECT_EQ(dst, Bytes(dstSize, 0xCD)) << name(from) << "->" << name(to);
                    // The generic conversion on its own refuses or stays inside as well.
                    Bytes generic(dstSize, 0xCD);
                    // Called directly, convertPixelsGeneric gets pairs that convertPixels may send
                    // elsewhere. The pitches are passed explicitly rather than as 0.
                    if (!convertPixelsGeneric(from, src.data(), getPixelFormatPitch(from, w), to, generic.data(),
                                              getPixelFormatPitch(to, w), w, h, flip))
                        EXPECT_EQ(generic, Bytes(dstSize, 0xCD)) << name(from) << "->" << name(to);
                }
            }
        }
    }
}

// Complements the pair sweep above, which accepts a refusal: a convertPixels that always returned
// false would pass there and fail here.
TEST(PixelConvertPairs, ExpectedPathsSucceed) {
    // Pairs the engine relies on, checked for success rather than just safety.
    const std::pair<E_PIXEL_FORMAT, E_PIXEL_FORMAT> pairs[] = {
        {EPF_R8G8B8A8, EPF_R5G6B5},  {EPF_R5G6B5, EPF_R8G8B8A8},  {EPF_B8G8R8A8, EPF_R8G8B8A8},
        {EPF_A8, EPF_R8G8B8A8},      {EPF_L8, EPF_R8G8B8A8},      {EPF_R8G8B8, EPF_A4R4G4B4},
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, EPF_R8G8B8A8}, {EPF_COMPRESSED_RGBA_PVRTC_4BPP, EPF_A8R8G8B8},
        {EPF_DEPTH24_STENCIL8, EPF_R8G8B8A8}, {EPF_R8G8B8A8, EPF_A8}, {EPF_A8L8, EPF_A4R4G4B4}};
    for (const auto& [from, to] : pairs) {
        const Bytes src = randomBytes(getPixelFormatDataSize(from, 8, 8, 1), 3);
        Bytes dst(getPixelFormatDataSize(to, 8, 8, 1));
        EXPECT_TRUE(convertPixels(from, src.data(), 0, to, dst.data(), 0, 8, 8, false)) << name(from) << "->" << name(to);
    }
}

TEST(PixelConvertGeneric, RefusesFormatsWithoutAWordClass) {
    // One logger spans all calls because these refusals are expected to leave no message at all.
    qxtest::RecordingLogger log;
    const Bytes src = randomBytes(64, 4);
    Bytes dst(64, 0xCD);
    EXPECT_FALSE(convertPixelsGeneric(EPF_RGB16F, src.data(), 6, EPF_R8G8B8A8, dst.data(), 4, 1, 1, false));
    EXPECT_FALSE(convertPixelsGeneric(EPF_R8G8B8A8, src.data(), 4, EPF_STENCIL4, dst.data(), 1, 1, 1, false));
    // Reaches the same silent refusal through convertPixels with a 24-bit source.
    EXPECT_FALSE(convertPixels(EPF_R8G8B8, src.data(), 0, EPF_STENCIL1, dst.data(), 0, 1, 1, false));
    EXPECT_EQ(dst, Bytes(64, 0xCD));
    EXPECT_TRUE(log.lines().empty());
    // A zero width is a success that writes nothing, in contrast to the refusals above.
    EXPECT_TRUE(convertPixelsGeneric(EPF_R5G6B5, src.data(), 2, EPF_R8G8B8A8, dst.data(), 4, 0, 1, false));
    EXPECT_EQ(dst, Bytes(64, 0xCD));
}

// The tables hold each small value repeated across 16 bits, so a lookup replaces the loop in
// widen: index 2 of the 2-bit table is 0xAAAA, and index 0xA of the 4-bit table is 0xA x 0x1111 =
// 0xAAAA.
TEST(PixelConvertGeneric, ExpansionTablesRepeatTheirIndexBits) {
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(PixelExpand1[i], widen(i, 1, 16));
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(PixelExpand2[i], widen(i, 2, 16));
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(PixelExpand4[i], i * 0x1111u);
}

// --- Palettes.

TEST(PixelConvertPalette, ExpandsPackedIndicesFromTheHighBits) {
    u8 palette[16];
    // Entry i has i in its low four bits, so each output byte shows the index that was looked up.
    for (u32 i = 0; i < 16; ++i) palette[i] = static_cast<u8>(0xA0 + i);
    struct Case {
        u32 bits;
        std::vector<u8> row;
        u32 width;
        std::vector<u8> expected;
    };
    // The leftmost pixel sits in the highest bits. 0xE4 is 11 10 01 00 and gives indices 3, 2, 1,
    // 0 at 2 bits. In the last case the fifth pixel comes from the top two bits of the second
    // byte, 0xC0, which is index 3.
    const Case cases[] = {
        {4, {0x3A}, 2, {0xA3, 0xAA}},
        {2, {0xE4}, 4, {0xA3, 0xA2, 0xA1, 0xA0}},
        {1, {0x80}, 8, {0xA1, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0}},
        {8, {0x05, 0x0F}, 2, {0xA5, 0xAF}},
        {2, {0x1B, 0xC0}, 5, {0xA0, 0xA1, 0xA2, 0xA3, 0xA3}},
    };
    for (const Case& c : cases) {
        std::vector<u8> out(c.width, 0);
        ASSERT_TRUE(unpackPalettizedPixels(c.row.data(), 0, c.bits, EPF_L8, palette, out.data(), 0, c.width, 1, false));
        EXPECT_EQ(out, c.expected) << "bits " << c.bits;
    }
}

TEST(PixelConvertPalette, EveryRowStartsAtAFreshByteAndFlipReversesRows) {
    const u16 palette[16] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007,
                             0x1008, 0x1009, 0x100A, 0x100B, 0x100C, 0x100D, 0x100E, 0x100F};
    // Width 3 at 4 bits: 2 bytes per row, the last nibble of each row unused.
    const u8 rows[4] = {0x12, 0x3F, 0x45, 0x6E};
    u16 out[6] = {};
    // Row 0 reads 1, 2, 3 from 12 3F and skips the F; row 1 restarts at 45. If indices ran on
    // across rows, the fourth pixel would be 0x100F instead of 0x1004.
    ASSERT_TRUE(unpackPalettizedPixels(rows, 2, 4, EPF_R5G6B5, palette, out, 6, 3, 2, false));
    EXPECT_EQ(std::vector<u16>(out, out + 6), (std::vector<u16>{0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006}));
    // Only the order of rows is reversed; pixels within a row keep theirs.
    ASSERT_TRUE(unpackPalettizedPixels(rows, 2, 4, EPF_R5G6B5, palette, out, 6, 3, 2, true));
    EXPECT_EQ(std::vector<u16>(out, out + 6), (std::vector<u16>{0x1004, 0x1005, 0x1006, 0x1001, 0x1002, 0x1003}));

    const u32 palette32[2] = {0x11223344, 0xAABBCCDD};
    u32 wide[2] = {};
    // Binary 01000000: the first pixel uses index 0 and the second index 1, so both entries of the
    // 4-byte palette are seen.
    const u8 bit = 0x40;
    ASSERT_TRUE(unpackPalettizedPixels(&bit, 1, 1, EPF_R8G8B8A8, palette32, wide, 8, 2, 1, false));
    EXPECT_EQ(wide[0], 0x11223344u);
    EXPECT_EQ(wide[1], 0xAABBCCDDu);
}

TEST(PixelConvertPalette, RefusesBadBitCountsPalettesAndInPlace) {
    // 1024 bytes is 256 entries of 4 bytes, enough for the largest index at 8 bits.
    const u8 palette[1024] = {};
    u8 buffer[16] = {};
    struct Case {
        u32 bits;
        E_PIXEL_FORMAT palette;
        bool inPlace;
        const char* text;
        const char* hint;
    };
    // Each case breaks a single rule, so the one expected message does not depend on the order in
    // which the arguments are checked. R8G8B8 shows that 3-byte palette entries are refused.
    const Case cases[] = {
        {3, EPF_L8, false, "invalid bpp value", "should be 1, 2, 4 or 8"},
        {16, EPF_L8, false, "invalid bpp value", "should be 1, 2, 4 or 8"},
        {0, EPF_L8, false, "invalid bpp value", "should be 1, 2, 4 or 8"},
        {4, EPF_R8G8B8, false, "palette format not supported", "R8G8B8"},
        {4, EPF_RGBA16F, false, "palette format not supported", "RGBA16F"},
        {4, EPF_UNKNOWN, false, "palette format not supported", "unknown"},
        {4, EPF_L8, true, "in-place unpacking of palettized image not supported", ""},
    };
    for (const Case& c : cases) {
        qxtest::RecordingLogger log;
        u8 out[16];
        std::memset(out, 0xCD, sizeof out);
        // The in-place case passes the index buffer as the destination too; unpacking generally
        // makes pixels larger than their indices, so output would overrun input not yet read.
        EXPECT_FALSE(unpackPalettizedPixels(buffer, 0, c.bits, c.palette, palette, c.inPlace ? buffer : out, 0, 2, 2, false));
        ASSERT_EQ(log.lines().size(), 1u) << c.text;
        EXPECT_EQ(log.lines()[0].text, c.text);
        EXPECT_EQ(log.lines()[0].hint, c.hint);
        EXPECT_EQ(log.lines()[0].level, 3);
        EXPECT_EQ(out[0], 0xCD);
    }
}

} // namespace

}  // namespace pixel_convert_test
