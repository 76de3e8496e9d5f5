/*
 * Builds TGA files from layouts, loads them and compares the result with the stored bytes, after
 * allowing for row order and channel order. In the main test pixelRows supplies the pixels, which
 * go into the file raw or through tgaPack, and imageBytes reads the loaded image back. Other tests
 * write run-length packets by hand to fix what a packet means and what happens when it runs past
 * the image. The refusal tests alter one good layout, or the finished bytes, and check the logged
 * message.
 */
#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderTGA.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace image_tga_loader_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;

namespace {

LoaderPtr tgaLoader() { return LoaderPtr(createTGALoader(), false); }

// Rows of width pixels of `bytes` bytes each; pixel (x, row) byte b is row * 40 + x * 4 + b + 1.
std::string pixelRows(u32 width, u32 rows, u32 bytes) {
    // While width is at most 10 and bytes at most 4, x * 4 + b stays below 40, so rows do not
    // overlap in value and a swapped row, pixel or channel shows up. Neighbouring pixels always
    // differ, so this data contains no runs.
    std::string out;
    for (u32 r = 0; r < rows; ++r)
        for (u32 x = 0; x < width; ++x)
            for (u32 b = 0; b < bytes; ++b) out.push_back(static_cast<char>(r * 40 + x * 4 + b + 1));
    return out;
}

TEST(ImageTGALoader, DepthsTypesAndRowOrderDecode) {
    struct Case {
        u8 depth;
        E_PIXEL_FORMAT format;
    };
    for (const Case& c : {Case{16, EPF_A1R5G5B5}, Case{24, EPF_R8G8B8}, Case{32, EPF_B8G8R8A8}}) {
        // Type 2 stores the pixels raw, type 10 as run-length packets; both must decode to the
        // same image.
        for (u8 type : {2, 10}) {
            for (u8 descriptor : {0x00, 0x20}) {
                SCOPED_TRACE(testing::Message() << "depth " << int(c.depth) << " type " << int(type) << " descriptor "
                                                << int(descriptor));
                const u32 bytes = c.depth / 8;
                const std::string stored = pixelRows(3, 2, bytes);
                qximg::TgaLayout layout;
                layout.width = 3;
                layout.height = 2;
                layout.depth = c.depth;
                layout.imageType = type;
                layout.descriptor = descriptor;
                layout.pixels = type == 2 ? stored : qximg::tgaPack(stored, bytes);
                ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(layout));
                ASSERT_TRUE(image);
                EXPECT_EQ(image->getPixelFormat(), c.format);
                // Top-down files keep their row order; bottom-up ones are flipped.
                const std::string got = qxtest::imageBytes(*image);
                for (u32 y = 0; y < 2; ++y) {
                    // Without the 0x20 bit the file starts with the bottom row, so image row 0 is
                    // found in file row 1.
                    const u32 fileRow = descriptor & 0x20 ? y : 1 - y;
                    for (u32 x = 0; x < 3; ++x) {
                        // For row 1, pixel 2 at 3 bytes this starts at (3 + 2) * 3 = 15.
                        const std::string in = stored.substr((fileRow * 3 + x) * bytes, bytes);
                        // 16-bit and 32-bit pixels must keep their stored bytes, as their pixel
                        // formats describe that order; 24-bit is the one depth whose bytes are
                        // rearranged.
                        std::string want = in;
                        if (c.depth == 24) std::swap(want[0], want[2]); // B, G, R to R, G, B
                        EXPECT_EQ(got.substr((y * 3 + x) * bytes, bytes), want) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(ImageTGALoader, RunPacketRepeatsItsPixel) {
    qximg::TgaLayout layout;
    layout.width = 4;
    layout.height = 1;
    layout.depth = 24;
    layout.imageType = 10;
    layout.descriptor = 0x20;
    // Run of three, then one raw pixel.
    layout.pixels = std::string("\x82\x01\x02\x03\x00\x0A\x0B\x0C", 8);
    // Head byte 0x82 has the run bit set and 2 in its low seven bits, so the next pixel counts 2 +
    // 1 = 3 times. 0x00 is a raw packet of one pixel, which fills the width of 4.
    ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(qxtest::imageBytes(*image), std::string("\x03\x02\x01\x03\x02\x01\x03\x02\x01\x0C\x0B\x0A", 12));
}

TEST(ImageTGALoader, PacketsPastTheImageAreCut) {
    qximg::TgaLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.depth = 32;
    layout.imageType = 10;
    // 0xFF is a run of 128 pixels and 0x7F a raw packet of 128 pixels with all its 512 bytes
    // present, but the image has room for 4. The load must still succeed.
    for (const std::string& packets :
         {std::string("\xFF\x01\x02\x03\x04", 5), std::string("\x7F", 1) + std::string(128 * 4, '\x05')}) {
        layout.pixels = packets;
        ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(layout));
        ASSERT_TRUE(image);
        EXPECT_EQ(qxtest::imageBytes(*image).size(), 16u);
    }
}

TEST(ImageTGALoader, IdAndColourMapAreSkipped) {
    qximg::TgaLayout layout;
    layout.width = 1;
    layout.height = 1;
    layout.depth = 24;
    layout.id = "an image id";
    layout.colourMapType = 1;
    layout.colourMapLength = 3;
    layout.colourMapEntryBits = 24;
    layout.pixels = std::string("\x10\x20\x30", 3);
    ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(layout));
    ASSERT_TRUE(image);
    // The pixel lies behind 11 id bytes and a colour map of 3 * 3 = 9 bytes. If either were not
    // skipped, other bytes would be read as the colour.
    EXPECT_EQ(image->getPixel(0, 0), SColor(0x30, 0x20, 0x10, 255));
}

TEST(ImageTGALoader, DamagedFilesAreRefusedWithTheirMessage) {
    qximg::TgaLayout good;
    good.width = 4;
    good.height = 4;
    good.depth = 32;
    good.pixels = pixelRows(4, 4, 4);
    // Changes a copy, so good stays valid and no case inherits another's damage.
    auto with = [&](auto change) {
        qximg::TgaLayout s = good;
        change(s);
        return qximg::tgaFile(s);
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"short header", std::string("\x00\x00\x02", 3), "TGA file is truncated"},
        {"depth 8", with([](qximg::TgaLayout& s) { s.depth = 8; }), "Unsupported TGA format"},
        {"colour-mapped", with([](qximg::TgaLayout& s) { s.imageType = 1; }), "Unsupported TGA file type"},
        {"grey", with([](qximg::TgaLayout& s) { s.imageType = 3; }), "Unsupported TGA file type"},
        {"zero height", with([](qximg::TgaLayout& s) { s.height = 0; }), "TGA image size out of range"},
        {"huge", with([](qximg::TgaLayout& s) { s.width = s.height = 60000; }), "TGA image size out of range"},
        {"raw data short", with([](qximg::TgaLayout& s) { s.pixels.resize(20); s.footer = false; }), "TGA file is truncated"},
        {"packets end early", with([](qximg::TgaLayout& s) {
             s.imageType = 10;
             s.pixels = std::string("\x83\x01\x02\x03\x04\x83\x01\x02\x03\x04\x83\x01\x02\x03", 14);
             // The third packet lacks the last byte of its pixel. With a footer behind it, the
             // footer's first byte would fill that gap.
             s.footer = false;
         }),
         "TGA file is truncated"},
        {"too few bytes for any packing", with([](qximg::TgaLayout& s) {
             // 4096 x 4096 is 16777216 pixels. A packet yields at most 128 of them and takes 5
             // bytes here, so even the tightest packing needs 655360 bytes, far more than the file
             // has.
             s.width = s.height = 16384 / 4;
             s.imageType = 10;
             s.pixels = std::string("\xFF\x01\x02\x03\x04", 5);
         }),
         "TGA file is truncated"},
        {"colour map past the end",
         [&] {
             std::string b = with([](qximg::TgaLayout& s) {
                 s.colourMapType = 1;
                 s.colourMapEntryBits = 32;
             });
             // Bytes 5 and 6 hold the map length, low byte first. They are patched in the finished
             // file, so the header claims 65792 bytes of map that were not written.
             b[5] = b[6] = '\x40'; // 16448 entries of 4 bytes
             return b;
         }(),
         "TGA file is truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::RecordingLogger log;
        EXPECT_FALSE(qxtest::loadImageFrom(tgaLoader().get(), c.bytes, "bad.tga"));
        EXPECT_TRUE(log.contains(c.message));
    }
}

TEST(ImageTGALoader, RecognisesTheFooterAndNames) {
    LoaderPtr loader = tgaLoader();
    qximg::TgaLayout layout;
    layout.pixels = "abc";
    EXPECT_TRUE(qxtest::recognises(loader.get(), qximg::tgaFile(layout)));
    // The same image without its footer is not claimed: the content check goes by the footer, not
    // by the header fields.
    layout.footer = false;
    EXPECT_FALSE(qxtest::recognises(loader.get(), qximg::tgaFile(layout)));
    // The signature text and its closing zero make 18 bytes, but a full footer has 26, with two
    // 4-byte offsets in front of the text.
    EXPECT_FALSE(qxtest::recognises(loader.get(), std::string("TRUEVISION-XFILE.", 18)));
    EXPECT_TRUE(loader->isALoadableFileExtension("x.tga"));
    EXPECT_TRUE(loader->isALoadableFileExtension("X.TGA"));
    EXPECT_FALSE(loader->isALoadableFileExtension("x.png"));
}

} // namespace

}  // namespace image_tga_loader_test
