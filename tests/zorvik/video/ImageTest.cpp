/*
 * Checks the in-memory image class against hand-computed bytes and colours. Each test builds an
 * image over known pixels, runs one operation and compares either the raw bytes or what getPixel
 * returns. Since getPixel reads just some of the formats, copy tests that check single pixels use
 * a target it can read, while R8G8B8A8 results are compared as bytes. Buffers are often preset to
 * 0xCD or zero so that a write outside the expected area shows. The constructor's two closing
 * flags decide whether pixels are copied or borrowed, and who frees them, so borrowed blocks are
 * declared before their images.
 */
#include "video/CImage.h"
#include "video/PixelConvert.h"
#include "zorvikMemory.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <cstring>
#include <random>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace image_test {

using namespace zorvik;
using namespace zorvik::video;

namespace {

using Bytes = std::vector<u8>;
using core::dimension2d;
using core::position2d;
using core::rect;

// The same seed gives the same bytes on every run, because the standard fixes the output of
// mt19937. The low eight bits of each draw are kept.
Bytes randomBytes(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (u8& x : b) x = static_cast<u8>(rng());
    return b;
}

// Takes a snapshot that later writes to the image do not change. The count is not checked against
// DataSize, so the caller must keep it within the image.
Bytes imageBytes(const CImage& image, size_t count) { return Bytes(image.Data, image.Data + count); }

struct GetPixelCase {
    E_PIXEL_FORMAT format;
    // One pixel in memory order, low byte first for the 16-bit formats: {0x00, 0xF8} is 0xF800,
    // which is red 31 with green and blue 0.
    Bytes bytes;
    // Channels are given as red, green, blue, alpha. Short channels widen by repeating their top
    // bits: 0x8410 in R5G6B5 has red 16 and green 32, giving 16 * 8 + 16 / 4 = 0x84 and 32 * 4 +
    // 32 / 16 = 0x82.
    SColor expected;
};

// Formats without an alpha channel read as opaque, A1R5G5B5 gives alpha 0 or 255, and a format
// getPixel does not read gives the zero colour instead of an error.
TEST(ImagePixels, GetPixelReadsItsFormats) {
    const GetPixelCase cases[] = {
        {EPF_R5G6B5, {0xFF, 0xFF}, SColor(255, 255, 255, 255)},
        {EPF_R5G6B5, {0x00, 0xF8}, SColor(255, 0, 0, 255)},
        {EPF_R5G6B5, {0xE0, 0x07}, SColor(0, 255, 0, 255)},
        {EPF_R5G6B5, {0x1F, 0x00}, SColor(0, 0, 255, 255)},
        {EPF_R5G6B5, {0x10, 0x84}, SColor(0x84, 0x82, 0x84, 255)},
        {EPF_A1R5G5B5, {0xFF, 0x7F}, SColor(255, 255, 255, 0)},
        {EPF_A1R5G5B5, {0x00, 0x80}, SColor(0, 0, 0, 255)},
        {EPF_A1R5G5B5, {0x10, 0x42}, SColor(0x84, 0x84, 0x84, 0)},
        {EPF_R8G8B8, {1, 2, 3}, SColor(1, 2, 3, 255)},
        {EPF_A8R8G8B8, {4, 1, 2, 3}, SColor(1, 2, 3, 4)},
        {EPF_B8G8R8A8, {3, 2, 1, 4}, SColor(1, 2, 3, 4)},
        {EPF_A8, {0x7A}, SColor(0, 0, 0, 0x7A)},
        {EPF_R8G8B8A8, {1, 2, 3, 4}, SColor(0, 0, 0, 0)},  // not read by this operation
        {EPF_L8, {9}, SColor(0, 0, 0, 0)},
    };
    for (const GetPixelCase& c : cases) {
        // The pixel at (1, 1) of a 2 x 2 image: element x + y * width.
        const u32 bpp = PixelFormatDescs[c.format].BlockBytes;
        Bytes data(4 * bpp, 0);
        // Pixel (1, 1) is element 1 + 1 * 2 = 3, the last of the four. The others stay zero, so a
        // wrong index reads zeros instead of the case's bytes.
        std::memcpy(&data[3 * bpp], c.bytes.data(), bpp);
        CImage image(c.format, dimension2d<u32>(2, 2), data.data(), false, true);
        EXPECT_EQ(image.getPixel(1, 1), c.expected) << getPixelFormatName(c.format);
        // A pixel of zero bytes is opaque black in the two formats that are read but store no
        // alpha. In the other cases it equals the zero colour, whether the format is read or not.
        EXPECT_EQ(image.getPixel(0, 0), c.format == EPF_R5G6B5 || c.format == EPF_R8G8B8 ? SColor(0, 0, 0, 255)
                                        : SColor(0, 0, 0, 0)) << getPixelFormatName(c.format);
    }
}

// Each coordinate has to be checked by itself. In this 3 x 2 image, (3, 0) gives element 3, which
// exists as the first pixel of row 1, so a check on the element number alone would return 0x7F
// there.
TEST(ImagePixels, GetPixelOutsideTheImageIsZero) {
    CImage image(EPF_R8G8B8, dimension2d<u32>(3, 2));
    std::memset(image.Data, 0x7F, image.DataSize);
    EXPECT_EQ(image.getPixel(2, 1), SColor(0x7F, 0x7F, 0x7F, 255));
    EXPECT_EQ(image.getPixel(3, 0), SColor());
    EXPECT_EQ(image.getPixel(0, 2), SColor());
    // As signed numbers these coordinates are -1, so a signed comparison with the width and height
    // would let them pass.
    EXPECT_EQ(image.getPixel(0xFFFFFFFF, 0xFFFFFFFF), SColor());
}

struct FillCase {
    E_PIXEL_FORMAT format;
    SColor colour;
    // Channels are cut to their top bits. Red 0xFF, green 0x80 and blue 0x08 become 31, 32 and 1
    // in R5G6B5, which is 0xFC01, stored as 01 FC. In A1R5G5B5 the alpha bit is the top bit of
    // alpha, so 0x80 sets it and 0x7F does not.
    Bytes pixel;  // the bytes of one pixel after the fill; empty: nothing written
};

TEST(ImagePixels, FillWritesWholeWordsOfTheColourPattern) {
    const FillCase cases[] = {
        {EPF_R5G6B5, SColor(0xFF, 0x80, 0x08, 0x00), {0x01, 0xFC}},
        {EPF_A1R5G5B5, SColor(0xFF, 0x00, 0xFF, 0x80), {0x1F, 0xFC}},
        {EPF_A1R5G5B5, SColor(0x00, 0xFF, 0x00, 0x7F), {0xE0, 0x03}},
        {EPF_A8R8G8B8, SColor(1, 2, 3, 4), {4, 1, 2, 3}},
        {EPF_B8G8R8A8, SColor(1, 2, 3, 4), {3, 2, 1, 4}},
        {EPF_R8G8B8A8, SColor(1, 2, 3, 4), {1, 2, 3, 4}},
        {EPF_R8G8B8, SColor(1, 2, 3, 4), {}},
        {EPF_L8, SColor(1, 2, 3, 4), {}},
    };
    for (const FillCase& c : cases) {
        // 19 pixels: more than one group of eight words, and for 16-bit formats an odd pixel
        // count, so the last two bytes are not a whole word.
        CImage image(c.format, dimension2d<u32>(19, 1));
        // No expected pixel contains 0xCD, so bytes that fill leaves alone can be told from
        // written ones.
        std::memset(image.Data, 0xCD, image.DataSize);
        image.fill(c.colour);
        const u32 bpp = image.getBytesPerPixel();
        // Fill works in four-byte words. A 16-bit image of 19 pixels has 38 bytes, of which 36 are
        // filled and bytes 36 and 37 keep 0xCD; a 32-bit image has 76 and is filled to the end.
        const u32 filled = image.DataSize / 4 * 4;
        for (u32 i = 0; i < image.DataSize; ++i) {
            // The empty test comes first so that the index into pixel is not evaluated for formats
            // that fill does not write.
            const u8 expected = c.pixel.empty() || i >= filled ? 0xCD : c.pixel[i % bpp];
            ASSERT_EQ(image.Data[i], expected) << getPixelFormatName(c.format) << " byte " << i;
        }
    }
}

// --- Construction and ownership.

TEST(ImageMemory, AllocatesCopiesOrBorrowsItsPixels) {
    CImage plain(EPF_R8G8B8, dimension2d<u32>(5, 3));
    // Rows have no padding: 5 pixels of 3 bytes make a pitch of 15, and 3 rows make 45 bytes.
    EXPECT_EQ(plain.Pitch, 15u);
    EXPECT_EQ(plain.DataSize, 45u);
    EXPECT_TRUE(plain.OwnsData);
    EXPECT_NE(plain.Data, nullptr);
    EXPECT_EQ(plain.MipLevels, nullptr);
    EXPECT_EQ(plain.getDimension(), dimension2d<u32>(5, 3));

    Bytes pixels = randomBytes(5 * 3 * 2, 1);
    const Bytes original = pixels;
    CImage copy(EPF_R5G6B5, dimension2d<u32>(5, 3), pixels.data(), false, true);
    // Wiping the caller's block after construction proves that the image holds its own bytes and
    // does not look at the block again.
    std::memset(pixels.data(), 0, pixels.size());
    EXPECT_NE(copy.Data, pixels.data());
    EXPECT_EQ(imageBytes(copy, original.size()), original);

    // A copy is the image's own even when the caller says it owns nothing (else it would leak).
    CImage copyNotOwned(EPF_R5G6B5, dimension2d<u32>(5, 3), pixels.data(), false, false);
    EXPECT_TRUE(copyNotOwned.OwnsData);
    // This is the constructor for packed levels, with 30 bytes of data and no levels after level
    // 0. It has to follow the same ownership rule.
    CImage packedNotOwned(EPF_R5G6B5, dimension2d<u32>(5, 3), pixels.data(), 30, 0, false, false);
    EXPECT_TRUE(packedNotOwned.OwnsData);

    {
        // Borrowed memory outlives the image.
        CImage borrowed(EPF_R5G6B5, dimension2d<u32>(5, 3), pixels.data(), true, false);
        EXPECT_EQ(borrowed.Data, pixels.data());
        EXPECT_FALSE(borrowed.OwnsData);
    }
    // Touches the block after the borrowing image is gone. Had the destructor freed it, a memory
    // checker would report this write.
    pixels[0] = 1;
    EXPECT_EQ(pixels[0], 1);

    // Handed-over engine memory is freed by the image (the leak checker would tell otherwise).
    u8* handed = new (memory::EMH_NONE) u8[30];
    std::memset(handed, 7, 30);
    // The false keeps intrusive_ptr from adding a reference. The new image starts with one, which
    // the pointer takes over; with a second one the count would not return to zero and the image
    // would leak.
    boost::intrusive_ptr<CImage> owner(new CImage(EPF_R5G6B5, dimension2d<u32>(5, 3), handed, true, true), false);
    EXPECT_EQ(owner->Data, handed);
    EXPECT_EQ(owner->getReferenceCount(), 1);
}

TEST(ImageMemory, PackedMipLevelsFollowLevelZero) {
    // 8 x 4 R8G8B8A8 with levels 4 x 2, 2 x 1, 1 x 1.
    const u32 size = 128 + 32 + 8 + 4;
    Bytes data = randomBytes(size, 2);
    CImage image(EPF_R8G8B8A8, dimension2d<u32>(8, 4), data.data(), size, 3, false, true);
    EXPECT_EQ(image.DataSize, size);
    EXPECT_EQ(image.MipLevelCount, 3u);
    // The flag stays false although levels are present, so code that wants packed levels has to
    // look at MipLevels or MipLevelCount.
    EXPECT_FALSE(image.HasMipMaps);
    ASSERT_NE(image.MipLevels, nullptr);
    EXPECT_EQ(image.MipLevels[0], image.Data + 128);
    EXPECT_EQ(image.MipLevels[1], image.Data + 160);
    EXPECT_EQ(image.MipLevels[2], image.Data + 168);
    // The pointer array has one entry more than there are levels, and that last entry is null.
    EXPECT_EQ(image.MipLevels[3], nullptr);
    // getMipLevelData counts the full image as level 0, so level 2 is MipLevels[1] at offset 128 +
    // 32 = 160. Level 4 is past the three stored ones and gives null.
    EXPECT_EQ(image.getMipLevelData(2), image.Data + 160);
    EXPECT_EQ(image.getMipLevelData(4), nullptr);
    EXPECT_EQ(imageBytes(image, size), data);

    // Borrowed: the levels point into the caller's block.
    CImage borrowed(EPF_R8G8B8A8, dimension2d<u32>(8, 4), data.data(), size, 3, true, false);
    EXPECT_EQ(borrowed.MipLevels[2], data.data() + 168);

    // PVRTC levels are at least 32 bytes each.
    Bytes pvr(32 * 3);
    // At 4 bits a pixel, 8 x 8 takes 32 bytes but 4 x 4 would take 8. The minimum makes each of
    // the three levels 32 bytes, hence offsets 32 and 64.
    CImage compressed(EPF_COMPRESSED_RGBA_PVRTC_4BPP, dimension2d<u32>(8, 8), pvr.data(), 96, 2, true, false);
    EXPECT_EQ(compressed.MipLevels[0], pvr.data() + 32);
    EXPECT_EQ(compressed.MipLevels[1], pvr.data() + 64);
}

TEST(ImageMemory, LevelsThatDoNotFitTheDataAreDropped) {
    // After level 0 and level 1 take 160 bytes, 4 remain. Level 2 needs 8, so the chain ends
    // there, even though the 4 bytes of level 3 would have fitted.
    Bytes data(128 + 32 + 4);
    CImage image(EPF_R8G8B8A8, dimension2d<u32>(8, 4), data.data(), static_cast<u32>(data.size()), 3, true, false);
    EXPECT_EQ(image.MipLevelCount, 1u);
    EXPECT_EQ(image.MipLevels[0], data.data() + 128);
    EXPECT_EQ(image.MipLevels[1], nullptr);
}

// --- Converted copies.

TEST(ImageConvert, ConvertedCopyHoldsTheConvertedPixels) {
    const Bytes pixels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};  // red, green, blue, white
    // The image borrows the constant block, so the cast is acceptable just as long as nothing
    // writes through this image.
    CImage source(EPF_R5G6B5, dimension2d<u32>(2, 2), const_cast<u8*>(pixels.data()), true, false);
    CImage converted(EPF_A8R8G8B8, source);
    EXPECT_EQ(converted.Format, EPF_A8R8G8B8);
    // The pitch is worked out again for the new format: 2 pixels of 4 bytes, where the source had
    // 2 of 2 bytes.
    EXPECT_EQ(converted.Pitch, 8u);
    EXPECT_EQ(converted.getPixel(0, 0), SColor(255, 0, 0, 255));
    EXPECT_EQ(converted.getPixel(1, 0), SColor(0, 255, 0, 255));
    EXPECT_EQ(converted.getPixel(0, 1), SColor(0, 0, 255, 255));
    EXPECT_EQ(converted.getPixel(1, 1), SColor(255, 255, 255, 255));
    EXPECT_EQ(converted.MipLevels, nullptr);
}

TEST(ImageConvert, FailedConversionLeavesAnEmptyImage) {
    // The logger must exist before the conversion runs, since the message is recorded during the
    // constructor.
    qxtest::RecordingLogger log;
    CImage source(EPF_R8G8B8A8, dimension2d<u32>(4, 4));
    source.HasMipMaps = false;
    CImage converted(EPF_COMPRESSED_RGB_S3TC_DXT1, source);
    // A constructor cannot return an error, so callers recognise the failure by the unknown format
    // and null data. Size and ownership are cleared too, leaving nothing to read or free.
    EXPECT_EQ(converted.Format, EPF_UNKNOWN);
    EXPECT_EQ(converted.Data, nullptr);
    EXPECT_EQ(converted.MipLevels, nullptr);
    EXPECT_EQ(converted.Width, 0u);
    EXPECT_EQ(converted.Height, 0u);
    EXPECT_EQ(converted.DataSize, 0u);
    EXPECT_FALSE(converted.OwnsData);
    EXPECT_TRUE(log.contains("Compressed destination format not supported"));
    // Reading from the empty image must still be possible and give zero, although Data is null.
    EXPECT_EQ(converted.getPixel(0, 0), SColor());
}

TEST(ImageConvert, CopyWithMipMapsGetsSeparateConstantLevels) {
    CImage source(EPF_R5G6B5, dimension2d<u32>(8, 2));
    source.fill(SColor(255, 255, 255, 255));
    // Just the flag is set; no level data is supplied. The levels found in the copy are therefore
    // made by the converting constructor.
    source.HasMipMaps = true;
    {
        CImage converted(EPF_R8G8B8A8, source);
        EXPECT_TRUE(converted.HasMipMaps);
        // 8 x 2 -> 4 x 1 -> 2 x 1 -> 1 x 1
        ASSERT_EQ(converted.MipLevelCount, 3u);
        // Bytes per level at 4 bytes a pixel: 4 x 1, 2 x 1 and 1 x 1. Level k + 1 holds the single
        // byte value 15 * k throughout and not a scaled-down white, which would be 255.
        const u32 sizes[3] = {16, 8, 4};
        const u8 fills[3] = {0, 15, 30};
        for (u32 k = 0; k < 3; ++k) {
            ASSERT_NE(converted.MipLevels[k], nullptr);
            EXPECT_EQ(Bytes(converted.MipLevels[k], converted.MipLevels[k] + sizes[k]), Bytes(sizes[k], fills[k])) << k;
        }
        EXPECT_EQ(converted.MipLevels[3], nullptr);
        EXPECT_EQ(converted.getPixel(7, 1), SColor());  // R8G8B8A8 is not read by getPixel
        EXPECT_EQ(Bytes(converted.Data, converted.Data + 4), Bytes(4, 255));
    }
    source.HasMipMaps = false;
}

// --- Rectangle copies.

TEST(ImageCopy, CopiesAClippedRectangleAndConvertsIt) {
    CImage source(EPF_R8G8B8A8, dimension2d<u32>(6, 4));
    for (u32 i = 0; i < 24; ++i) {
        // Red holds the pixel's number and green the number plus 100, so a pixel that lands in the
        // wrong place can be traced to its origin. The highest values are 23 and 123, within a
        // byte.
        const u8 px[4] = {static_cast<u8>(i), static_cast<u8>(100 + i), 7, 255};
        std::memcpy(source.Data + i * 4, px, 4);
    }
    // B8G8R8A8 makes the copy reorder channels and is readable by getPixel, which R8G8B8A8 is not.
    CImage target(EPF_B8G8R8A8, dimension2d<u32>(5, 5));
    std::memset(target.Data, 0, target.DataSize);
    // Placed 3 pixels left of the target: starts at source x + 3, 3 pixels narrower.
    source.copyTo(&target, position2d<s32>(-3, 1), rect<s32>(0, 0, 6, 4));
    for (u32 y = 0; y < 5; ++y)
        for (u32 x = 0; x < 5; ++x) {
            const SColor got = target.getPixel(x, y);
            if (y >= 1 && x < 3) {
                // Source columns 3 to 5 land on target columns 0 to 2, one row lower. Target (0,
                // 1) gets number 3 and target (2, 4) gets 3 * 6 + 2 + 3 = 23, the last source
                // pixel. The number is worked out inside this branch because y - 1 would wrap in
                // row 0.
                const u32 i = (y - 1) * 6 + x + 3;
                EXPECT_EQ(got, SColor(i, 100 + i, 7, 255)) << x << "," << y;
            } else {
                EXPECT_EQ(got, SColor()) << x << "," << y;
            }
        }

    // An explicit clip rectangle inside the target.
    std::memset(target.Data, 0, target.DataSize);
    // The source part is 5 x 3 and would cover target rows 0 to 2, so it ends before the clip's
    // bottom edge at 5. What remains is columns 1 and 2 of rows 1 and 2.
    const rect<s32> clip(1, 1, 3, 5);
    source.copyTo(&target, position2d<s32>(0, 0), rect<s32>(1, 1, 6, 4), &clip);
    for (u32 y = 0; y < 5; ++y)
        for (u32 x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            // Clipping has to move the source start along with the target start: target (1, 1)
            // shows source (2, 2), number 2 * 6 + 2 = 14.
            const u32 i = (y + 1) * 6 + x + 1;
            EXPECT_EQ(target.getPixel(x, y), inside ? SColor(i, 100 + i, 7, 255) : SColor()) << x << "," << y;
        }
}

TEST(ImageCopy, NothingHappensOutsideTheTarget) {
    CImage source(EPF_A8R8G8B8, dimension2d<u32>(4, 4));
    source.fill(SColor(9, 9, 9, 9));
    CImage target(EPF_A8R8G8B8, dimension2d<u32>(4, 4));
    target.fill(SColor(0, 0, 0, 0));
    // One snapshot serves all the calls below. The source colour differs from the target's zeros
    // in each channel, so a single stray pixel would break the comparison at the end.
    const Bytes before = imageBytes(target, target.DataSize);
    source.copyTo(&target, position2d<s32>(5, 0), rect<s32>(0, 0, 4, 4));
    source.copyTo(&target, position2d<s32>(0, 5), rect<s32>(0, 0, 4, 4));
    // The right edge falls exactly on target column 0, which is exclusive, so no column overlaps.
    source.copyTo(&target, position2d<s32>(-4, 0), rect<s32>(0, 0, 4, 4));
    // Left and right are both 2, so the rectangle has no width.
    source.copyTo(&target, position2d<s32>(0, 0), rect<s32>(2, 2, 2, 4));
    source.copyTo(&target, position2d<s32>(0, 0), rect<s32>(0, 0, 4, 4), nullptr, 1);  // no such level
    source.copyTo(nullptr, position2d<s32>(0, 0), rect<s32>(0, 0, 4, 4));
    EXPECT_EQ(imageBytes(target, target.DataSize), before);
}

TEST(ImageCopy, RectanglesReachingOutsideEitherImageAreCut) {
    CImage source(EPF_A8R8G8B8, dimension2d<u32>(3, 3));
    source.fill(SColor(1, 2, 3, 4));
    CImage target(EPF_A8R8G8B8, dimension2d<u32>(4, 4));
    target.fill(SColor(0, 0, 0, 0));
    // A source rectangle larger than the source and a clip larger than the target.
    const rect<s32> hugeClip(-10, -10, 100, 100);
    // Cutting the source rectangle from -1 to 0 must push the target position by the same amount,
    // from (2, 2) to (3, 3). Just one pixel of the 4 x 4 target is left to write.
    source.copyTo(&target, position2d<s32>(2, 2), rect<s32>(-1, -1, 50, 50), &hugeClip);
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            EXPECT_EQ(target.getPixel(x, y), x >= 3 && y >= 3 ? SColor(1, 2, 3, 4) : SColor()) << x << "," << y;
}

TEST(ImageCopy, CopiesIntoAMipLevelWithItsOwnPitch) {
    // 8 x 4 target with packed levels 4 x 2, 2 x 1, 1 x 1.
    const u32 size = 128 + 32 + 8 + 4;
    Bytes data(size, 0);
    CImage target(EPF_A8R8G8B8, dimension2d<u32>(8, 4), data.data(), size, 3, true, false);
    CImage source(EPF_A8R8G8B8, dimension2d<u32>(8, 8));
    source.fill(SColor(5, 6, 7, 8));
    // Clipping must use the size of level 1, not of the image. With the 8 x 4 of level 0 the copy
    // would be 7 columns by 4 rows and run into the levels behind.
    source.copyTo(&target, position2d<s32>(1, 0), rect<s32>(0, 0, 8, 8), nullptr, 1);
    // Level 1 is 4 x 2 with a pitch of 16: columns 1..3 of both rows.
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 4; ++x) {
            const u8* p = data.data() + 128 + y * 16 + x * 4;
            EXPECT_EQ(Bytes(p, p + 4), x >= 1 ? (Bytes{8, 5, 6, 7}) : Bytes(4, 0)) << x << "," << y;
        }
    // The neighbours of level 1 must stay zero: level 0 in the first 128 bytes, and levels 2 and 3
    // in the last 8 + 4 = 12.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 128), Bytes(128, 0));
    EXPECT_EQ(Bytes(data.begin() + 160, data.end()), Bytes(12, 0));
}

TEST(ImageCopy, WholeCompressedImagesDecodeIntoTheTarget) {
    Bytes blocks = randomBytes(32, 8);
    CImage source(EPF_COMPRESSED_RGBA_PVRTC_4BPP, dimension2d<u32>(8, 8), blocks.data(), 32, 0, true, false);
    CImage target(EPF_R8G8B8A8, dimension2d<u32>(8, 8));
    source.copyTo(&target, position2d<s32>(0, 0), rect<s32>(0, 0, 8, 8));
    Bytes expected(8 * 8 * 4);
    // The expected pixels come from calling the decoder directly with a pitch of 8 * 4 = 32. This
    // checks that copyTo passes the whole image on correctly, not that the decoder itself is
    // right.
    decompressPVRTC(blocks.data(), false, 8, 8, expected.data(), 32);
    EXPECT_EQ(imageBytes(target, expected.size()), expected);
}

// --- Scaling.

TEST(ImageScale, AveragesTheCoveredSourcePixels) {
    CImage source(EPF_R8G8B8A8, dimension2d<u32>(4, 4));
    const Bytes pixels = randomBytes(64, 12);
    std::memcpy(source.Data, pixels.data(), 64);
    Bytes out(2 * 2 * 4, 0);
    source.copyScaledTo(out.data(), 2, 2, EPF_R8G8B8A8);
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 2; ++x)
            for (u32 c = 0; c < 4; ++c) {
                u32 sum = 0;
                // Output pixel (x, y) covers source columns 2x and 2x + 1 of rows 2y and 2y + 1.
                // The mean is cut down, not rounded, so a sum of 7 gives 1.
                for (u32 dy = 0; dy < 2; ++dy)
                    for (u32 dx = 0; dx < 2; ++dx) sum += pixels[((2 * y + dy) * 4 + 2 * x + dx) * 4 + c];
                EXPECT_EQ(out[(y * 2 + x) * 4 + c], sum / 4) << x << "," << y << " channel " << c;
            }

    // With a bias added before the division.
    source.copyScaledTo(out.data(), 2, 2, EPF_R8G8B8A8, 0, 3);
    // Byte offsets of the red values of the top left 2 x 2 block: 4 bytes to the next pixel and 16
    // to the next row.
    u32 sum = pixels[0] + pixels[4] + pixels[16] + pixels[20];
    EXPECT_EQ(out[0], std::min(255u, (sum + 3) / 4));
}

TEST(ImageScale, PartialPixelsCountByTheirCoveredFraction) {
    // 3 x 1 to 2 x 1: pixel 0 takes source 0 at weight 1 and source 1 at weight 0.5.
    const Bytes pixels = {30, 0, 0, 0, 60, 0, 0, 0, 90, 0, 0, 0};
    CImage source(EPF_R8G8B8A8, dimension2d<u32>(3, 1), const_cast<u8*>(pixels.data()), true, false);
    Bytes out(8, 0xCD);
    source.copyScaledTo(out.data(), 2, 1, EPF_R8G8B8A8);
    // (30 * 1 + 60 * 0.5) / 1.5 = 40, and the second pixel is (60 * 0.5 + 90 * 1) / 1.5 = 80.
    // Dividing by a whole pixel count instead of the covered width would miss both.
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[4], 80);
    // Upscaling repeats each source pixel.
    Bytes up(6 * 4);
    source.copyScaledTo(up.data(), 6, 1, EPF_R8G8B8A8);
    EXPECT_EQ(up[0], 30);
    EXPECT_EQ(up[4], 30);
    EXPECT_EQ(up[8], 60);
    EXPECT_EQ(up[20], 90);
}

TEST(ImageScale, ConvertsThroughThirtyTwoBitLayouts) {
    // B8G8R8A8 to R8G8B8A8 reorders bytes while scaling.
    CImage bgra(EPF_B8G8R8A8, dimension2d<u32>(2, 2));
    bgra.fill(SColor(10, 20, 30, 40));
    Bytes out(4, 0);
    bgra.copyScaledTo(out.data(), 1, 1, EPF_R8G8B8A8);
    EXPECT_EQ(out, (Bytes{10, 20, 30, 40}));

    // Packed formats on both sides go through R8G8B8A8 copies; a pitch wider than the row.
    CImage rgb565(EPF_R5G6B5, dimension2d<u32>(4, 2));
    rgb565.fill(SColor(255, 0, 255, 255));
    Bytes packed(3 * 6, 0xCD);
    // Halves the width and stretches two rows to three. A row holds 2 * 2 = 4 bytes of pixels and
    // the pitch is 6, so bytes 4 and 5 of each row are padding that has to keep 0xCD.
    rgb565.copyScaledTo(packed.data(), 2, 3, EPF_A1R5G5B5, 6);
    for (u32 y = 0; y < 3; ++y) {
        // Magenta is 0xFC1F in A1R5G5B5: red and blue 31, green 0, and the alpha bit set because
        // R5G6B5 counts as opaque.
        EXPECT_EQ(packed[y * 6], 0x1F) << y;
        EXPECT_EQ(packed[y * 6 + 1], 0xFC) << y;
        EXPECT_EQ(packed[y * 6 + 4], 0xCD) << y;
    }
}

TEST(ImageScale, SameSizeIsAPlainConversion) {
    CImage source(EPF_A8R8G8B8, dimension2d<u32>(3, 2));
    source.fill(SColor(1, 2, 3, 4));
    Bytes out(3 * 2 * 3, 0);
    // R8G8B8 has no room for alpha, so the 4 is dropped and each pixel becomes three bytes.
    source.copyScaledTo(out.data(), 3, 2, EPF_R8G8B8);
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(Bytes(&out[i * 3], &out[i * 3 + 3]), (Bytes{1, 2, 3}));

    // Nothing for a null destination or an empty size.
    source.copyScaledTo(nullptr, 3, 2, EPF_R8G8B8);
    source.copyScaledTo(out.data(), 0, 2, EPF_R8G8B8);

    // The image form: same size through copyTo, other sizes scaled.
    CImage same(EPF_B8G8R8A8, dimension2d<u32>(3, 2));
    source.copyScaledTo(&same);
    EXPECT_EQ(same.getPixel(2, 1), SColor(1, 2, 3, 4));
    CImage smaller(EPF_B8G8R8A8, dimension2d<u32>(1, 1));
    source.copyScaledTo(&smaller);
    EXPECT_EQ(smaller.getPixel(0, 0), SColor(1, 2, 3, 4));
    // The cast gives the null pointer the type of the image form, which must ignore it.
    source.copyScaledTo(static_cast<CImage*>(nullptr));
}

} // namespace

}  // namespace image_test
