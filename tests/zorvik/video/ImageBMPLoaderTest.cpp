/*
 * Builds BMP files in memory, runs them through the BMP loader and compares the decoded pixels, or
 * the refusal, with what the format asks for. A layout describes the header, palette, masks and
 * pixel bytes, and is turned into a file that the loader reads as it would any other. Expected
 * rows are given from the top of the image, although the files store the bottom row first. The
 * tests go through the colour depths, then bit fields and run-length streams, and end with damaged
 * files and the recognition of names and content.
 */
#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderBMP.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace image_bmp_loader_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;

namespace {

// Makes a new loader for each call. Tests use bmpLoader().get() within one expression, where the
// temporary pointer lives until the load has returned.
LoaderPtr bmpLoader() { return LoaderPtr(createBMPLoader(), false); }

// One R5G5B5A1 word from 8-bit channels (low three bits dropped).
u16 rgba5551(u32 r, u32 g, u32 b, bool opaque) {
    // Red sits at bit 11, green at bit 6, blue at bit 1 and alpha at bit 0. Opaque red of 248
    // gives 31 << 11 | 1 = 0xF801.
    return static_cast<u16>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (opaque ? 1 : 0));
}

// Reads a pixel as a little-endian word, so the bytes 01 F8 give 0xF801 on any machine. Rows are
// found by Pitch and not by width, as a row may be padded.
u32 word16(const CImage& image, u32 x, u32 y) {
    const u8* p = image.Data + y * image.Pitch + x * 2;
    return p[0] | p[1] << 8;
}

u32 word32(const CImage& image, u32 x, u32 y) {
    const u8* p = image.Data + y * image.Pitch + x * 4;
    // The top byte is cast before the shift, since a value of 0x80 or more would not fit a signed
    // int when moved up by 24 bits.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
}

// Palette entry as a BMP stores it (blue, green, red, unused).
u32 bgrx(u32 r, u32 g, u32 b, u32 x = 0) { return b | g << 8 | r << 16 | x << 24; }

TEST(ImageBMPLoader, TwentyFourBitRowsArePaddedAndFlipped) {
    // 3 pixels of 3 bytes: a 12-byte stride with 3 bytes of padding.
    qximg::BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitsPerPixel = 24;
    // Colours depend on x and y, so a row read at the wrong stride or in the wrong order shows up.
    // Nine bytes a row round up to 12, which makes 24 for two rows.
    layout.pixels = qximg::bmpRows(3, 2, 24, [](u32 x, u32 y) { return bgrx(10 * x + 1, 100 + y, 200 + x); });
    ASSERT_EQ(layout.pixels.size(), 24u);
    ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixelFormat(), EPF_R8G8B8);
    EXPECT_EQ(image->getDimension(), (core::dimension2d<u32>(3, 2)));
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 3; ++x) EXPECT_EQ(image->getPixel(x, y), SColor(10 * x + 1, 100 + y, 200 + x, 255)) << x << "," << y;
}

TEST(ImageBMPLoader, PaletteImagesDecodeEachRowAtItsStride) {
    struct Case {
        u16 bitsPerPixel;
        u32 width;
    };
    // 8 bits at 30 pixels gives a 32-byte stride; 4 bits at 7 pixels a 4-byte one.
    for (const Case& c : {Case{8, 30}, Case{4, 7}, Case{8, 1}}) {
        SCOPED_TRACE(c.bitsPerPixel);
        const u32 entries = 1u << c.bitsPerPixel;
        qximg::BmpLayout layout;
        layout.width = c.width;
        layout.height = 3;
        layout.bitsPerPixel = c.bitsPerPixel;
        // Channels are multiples of 8, so cutting them to five bits loses nothing. Entry 3 is red
        // 24, green 72, blue 224. The fourth byte is 0, and the decoded pixel must be opaque all
        // the same.
        for (u32 i = 0; i < entries; ++i) layout.palette.push_back(bgrx((i * 8) & 0xF8, (i * 24) & 0xF8, 0xF8 - (i & 0x1F) * 8, 0));
        // Moves by 3 from row to row and wraps at the palette size: with 4 bits, x = 5 and y = 1
        // give 38 % 16 = 6.
        auto index = [&](u32 x, u32 y) { return (x * 7 + y * 3) % entries; };
        layout.pixels = qximg::bmpRows(c.width, 3, c.bitsPerPixel, index);
        ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getPixelFormat(), EPF_R5G5B5A1);
        for (u32 y = 0; y < 3; ++y)
            for (u32 x = 0; x < c.width; ++x) {
                const u32 i = index(x, y);
                ASSERT_EQ(word16(*image, x, y), rgba5551((i * 8) & 0xF8, (i * 24) & 0xF8, 0xF8 - (i & 0x1F) * 8, true))
                    << x << "," << y;
            }
    }
}

TEST(ImageBMPLoader, OneBitIgnoresTheFilePalette) {
    qximg::BmpLayout layout;
    // Nine pixels need a ninth bit, so each row runs on into a second byte.
    layout.width = 9;
    layout.height = 2;
    layout.bitsPerPixel = 1;
    // Red and blue must not appear in the result: bit 0 decodes to opaque black, 0x0001, and bit 1
    // to white, 0xffff.
    layout.palette = {bgrx(255, 0, 0), bgrx(0, 0, 255)};
    layout.pixels = qximg::bmpRows(9, 2, 1, [](u32 x, u32 y) { return (x + y) & 1; });
    ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
    ASSERT_TRUE(image);
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 9; ++x) EXPECT_EQ(word16(*image, x, y), ((x + y) & 1) ? 0xffffu : 0x0001u);
}

TEST(ImageBMPLoader, IndicesPastAShortPaletteAreOpaqueBlack) {
    qximg::BmpLayout layout;
    layout.width = 2;
    layout.height = 1;
    layout.bitsPerPixel = 8;
    layout.palette = {bgrx(0, 0, 0), bgrx(248, 248, 248)};
    // The second pixel asks for entry 200 of a palette with two entries. It must come out as
    // opaque black, 0x0001, while index 1 still gives white.
    layout.pixels = qximg::bmpRows(2, 1, 8, [](u32 x, u32) { return x ? 200u : 1u; });
    ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(word16(*image, 0, 0), 0xffffu);
    EXPECT_EQ(word16(*image, 1, 0), 0x0001u);
}

TEST(ImageBMPLoader, SixteenBitWithoutFieldsIsMadeOpaque) {
    qximg::BmpLayout layout;
    layout.width = 3;
    layout.height = 1;
    layout.bitsPerPixel = 16;
    const u32 words[3] = {0x7C00, 0x03E0, 0x001F}; // A1R5G5B5 red, green, blue, alpha bit clear
    layout.pixels = qximg::bmpRows(3, 1, 16, [&](u32 x, u32) { return words[x]; });
    ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixelFormat(), EPF_R5G5B5A1);
    // The colour bits move up by one to make room for alpha at bit 0, which is then set: 0x7C00
    // becomes 0xF800 | 1.
    EXPECT_EQ(word16(*image, 0, 0), 0xF801u);
    EXPECT_EQ(word16(*image, 1, 0), 0x07C1u);
    EXPECT_EQ(word16(*image, 2, 0), 0x003Fu);
}

TEST(ImageBMPLoader, BitFieldsChooseTheFormatAndTheAlphaRule) {
    struct Case {
        const char* name;
        u16 bitsPerPixel;
        // Masks for red, green and blue, with alpha as an optional fourth. A missing fourth mask
        // and one of 0 are different cases at 32 bits: the first keeps the top byte as stored, the
        // second sets it to 0xFF.
        std::vector<u32> masks;
        u32 stored;
        E_PIXEL_FORMAT format;
        u32 expected;
    };
    // In the 4444 case 0x0ABC has alpha 0 in its top nibble. The decoded format keeps alpha in the
    // lowest one, so the word becomes 0xABC0.
    const Case cases[] = {
        {"565", 16, {0xF800, 0x07E0, 0x001F}, 0x1234, EPF_R5G6B5, 0x1234},
        // Alpha mask equal to the spare bits: alpha is kept.
        {"4444 with alpha", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x0ABC, EPF_R4G4B4A4, 0xABC0},
        // No alpha mask: the spare bit is set.
        {"1555 opaque", 16, {0x7C00, 0x03E0, 0x001F}, 0x7C00, EPF_R5G5B5A1, 0xF801},
        {"8888 as stored", 32, {0xFF0000, 0xFF00, 0xFF}, 0x00332211, EPF_B8G8R8A8, 0x00332211},
        {"8888 with alpha", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x40332211, EPF_B8G8R8A8, 0x40332211},
        // An alpha mask other than the spare bits: the spare bits are set.
        {"8888 other alpha", 32, {0xFF0000, 0xFF00, 0xFF, 0}, 0x00332211, EPF_B8G8R8A8, 0xFF332211},
        {"rgba order", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0x80112233, EPF_R8G8B8A8, 0x80112233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qximg::BmpLayout layout;
        layout.width = 2;
        layout.height = 2;
        layout.bitsPerPixel = c.bitsPerPixel;
        // Compression 3 marks a file that carries its own channel masks.
        layout.compression = 3;
        layout.masks = c.masks;
        layout.pixels = qximg::bmpRows(2, 2, c.bitsPerPixel, [&](u32, u32) { return c.stored; });
        ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getPixelFormat(), c.format);
        EXPECT_EQ(c.bitsPerPixel == 16 ? word16(*image, 1, 1) : word32(*image, 1, 1), c.expected);
    }
}

TEST(ImageBMPLoader, RunLengthStreamsExpandByThePublishedRules) {
    struct Case {
        const char* name;
        u32 compression;
        u16 bitsPerPixel;
        // Built with an explicit length, because the streams contain zero bytes that would
        // otherwise end the string early.
        std::string stream;
        std::vector<u32> indices; // top row first, 4 x 3
    };
    // In the delta case three literals fill x = 0 to 2 of the bottom row. The delta 0, 1 keeps x =
    // 3 and goes up a row, where the run writes 9, which is index 7 of the list. Pixels that no
    // code touches stay at index 0.
    const Case cases[] = {
        // Run (3, 5), end of line, end of bitmap: the file's first row is the image's last.
        {"rle8 run", 1, 8, std::string("\x03\x05\x00\x00\x00\x01", 6), {0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 0}},
        // Absolute run of 3 padded to 16 bits, delta one row up, run of 1.
        {"rle8 absolute and delta", 1, 8, std::string("\x00\x03\x01\x02\x03\x00\x00\x02\x00\x01\x01\x09\x00\x01", 14),
         {0, 0, 0, 0, 0, 0, 0, 9, 1, 2, 3, 0}},
        // Runs alternate the two nibbles, high first.
        {"rle4 run", 2, 4, std::string("\x04\x12\x00\x00\x02\x34\x00\x01", 8), {0, 0, 0, 0, 3, 4, 0, 0, 1, 2, 1, 2}},
        {"rle4 absolute", 2, 4, std::string("\x00\x03\x56\x70\x00\x01", 6), {0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qximg::BmpLayout layout;
        layout.width = 4;
        layout.height = 3;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.compression = c.compression;
        // Each entry has its own red, index * 8, so the decoded colour gives the index back: 5
        // becomes 40 and then 5 in the red field.
        for (u32 i = 0; i < 16; ++i) layout.palette.push_back(bgrx(i * 8, 0, 0));
        layout.pixels = c.stream;
        ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
        ASSERT_TRUE(image);
        for (u32 y = 0; y < 3; ++y)
            for (u32 x = 0; x < 4; ++x)
                EXPECT_EQ(word16(*image, x, y), rgba5551(c.indices[y * 4 + x] * 8, 0, 0, true)) << x << "," << y;
    }
}

TEST(ImageBMPLoader, RunsPastTheImageAreCut) {
    // A long absolute run, a full-length run and a far delta on a 2 x 2 image.
    std::string stream = std::string("\x00\xFE", 2) + std::string(254, '\x02') + std::string("\xFF\x01\x00\x02\xFF\xFF", 6);
    // The same bytes are read under both codings. For 4 bits the 254 literals take just 127 bytes
    // and a pad byte, so the remaining 02 bytes are read as runs of two. Neither stream has an end
    // of bitmap code.
    for (u32 compression : {1u, 2u}) {
        qximg::BmpLayout layout;
        layout.width = 2;
        layout.height = 2;
        layout.bitsPerPixel = compression == 1 ? 8 : 4;
        layout.compression = compression;
        layout.palette = {bgrx(0, 0, 0), bgrx(248, 248, 248)};
        layout.pixels = stream;
        ImagePtr image = qxtest::loadImageFrom(bmpLoader().get(), qximg::bmpFile(layout));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getDimension(), (core::dimension2d<u32>(2, 2)));
    }
}

TEST(ImageBMPLoader, DamagedFilesAreRefused) {
    // A valid 4 x 4 image with 12-byte rows, 48 bytes of pixels. The cases below are derived from
    // it, so that the refusal comes from the change made.
    qximg::BmpLayout good;
    good.width = 4;
    good.height = 4;
    good.bitsPerPixel = 24;
    good.pixels = qximg::bmpRows(4, 4, 24, [](u32 x, u32 y) { return x + y; });

    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // null: refused without a message
    };
    // Changes a copy, so the cases don't affect each other, and builds the file afterwards so that
    // the header reflects the change.
    auto with = [&](auto change) {
        qximg::BmpLayout s = good;
        change(s);
        return qximg::bmpFile(s);
    };
    std::string wrongMagic = qximg::bmpFile(good);
    wrongMagic[1] = 'X';
    const Case cases[] = {
        {"wrong magic", wrongMagic, nullptr},
        {"short header", qximg::bmpFile(good).substr(0, 40), nullptr},
        {"compression 4", with([](qximg::BmpLayout& s) { s.compression = 4; }), "Compression mode not supported."},
        {"depth 7", with([](qximg::BmpLayout& s) { s.bitsPerPixel = 7; }), nullptr},
        {"zero width", with([](qximg::BmpLayout& s) { s.width = 0; }), "BMP image size out of range"},
        {"negative height", with([](qximg::BmpLayout& s) { s.height = static_cast<u32>(-4); }),
         "BMP image size out of range"},
        {"huge", with([](qximg::BmpLayout& s) { s.width = s.height = 16000; }), "BMP image size out of range"},
        {"offset past the end",
         [&] {
             std::string b = qximg::bmpFile(good);
             // The offset is little-endian and starts at byte 10, so 0x10 in its third byte adds
             // 0x100000 to the normal 0x36.
             b[12] = '\x10'; // data offset 0x100036
             return b;
         }(),
         "BMP data offset out of range"},
        {"offset inside the header", with([](qximg::BmpLayout& s) { s.dataOffset = 20; }),
         "BMP data offset out of range"},
        {"truncated rows", with([](qximg::BmpLayout& s) { s.pixels.resize(30); }), "BMP pixel data is truncated"},
        {"size field larger than the file", with([](qximg::BmpLayout& s) { s.pixels.resize(40); s.imageSizeField = 1 << 30; }),
         "BMP pixel data is truncated"},
        {"unknown masks", with([](qximg::BmpLayout& s) { s.bitsPerPixel = 16; s.compression = 3; s.masks = {1, 2, 4}; }),
         "BMP format not supported"},
        {"masks of another depth",
         with([](qximg::BmpLayout& s) { s.bitsPerPixel = 16; s.compression = 3; s.masks = {0xFF, 0xFF00, 0xFF0000}; }),
         "BMP format not supported"},
        {"missing masks", with([](qximg::BmpLayout& s) {
             // Claims bit fields at 32 bits but supplies no masks. The pixel data is full-sized,
             // so the format check is what has to refuse it.
             s.bitsPerPixel = 32;
             s.compression = 3;
             s.pixels = qximg::bmpRows(4, 4, 32, [](u32, u32) { return 0u; });
         }),
         "BMP format not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::RecordingLogger log;
        EXPECT_FALSE(qxtest::loadImageFrom(bmpLoader().get(), c.bytes));
        // A null message stands for a silent refusal: the loader must log nothing at all, not just
        // something else.
        if (c.message)
            EXPECT_TRUE(log.contains(c.message));
        else
            EXPECT_TRUE(log.lines().empty());
    }
}

// The extension matches in all lower or all upper case, and mixed case is refused. Content is
// recognised by the two bytes "BM" alone, and a file of one byte is too short to match.
TEST(ImageBMPLoader, RecognisesNamesAndContent) {
    LoaderPtr loader = bmpLoader();
    EXPECT_TRUE(loader->isALoadableFileExtension("a/b.bmp"));
    EXPECT_TRUE(loader->isALoadableFileExtension("B.BMP"));
    EXPECT_FALSE(loader->isALoadableFileExtension("b.Bmp"));
    EXPECT_FALSE(loader->isALoadableFileExtension("b.tga"));
    EXPECT_TRUE(qxtest::recognises(loader.get(), "BM"));
    EXPECT_FALSE(qxtest::recognises(loader.get(), "MB...."));
    EXPECT_FALSE(qxtest::recognises(loader.get(), "B"));
    EXPECT_FALSE(loader->isATextureLoader());
}

} // namespace

}  // namespace image_bmp_loader_test
