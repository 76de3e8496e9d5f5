#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderTGA.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;

namespace {

LoaderPtr tgaLoader() { return LoaderPtr(createTGALoader(), false); }

// Rows of width pixels of `bytes` bytes each; pixel (x, row) byte b is row * 40 + x * 4 + b + 1.
std::string pixelRows(u32 width, u32 rows, u32 bytes) {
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
        for (u8 type : {2, 10}) {
            for (u8 descriptor : {0x00, 0x20}) {
                SCOPED_TRACE(testing::Message() << "depth " << int(c.depth) << " type " << int(type) << " descriptor "
                                                << int(descriptor));
                const u32 bytes = c.depth / 8;
                const std::string stored = pixelRows(3, 2, bytes);
                qximg::TgaSpec spec;
                spec.width = 3;
                spec.height = 2;
                spec.depth = c.depth;
                spec.imageType = type;
                spec.descriptor = descriptor;
                spec.pixels = type == 2 ? stored : qximg::tgaPack(stored, bytes);
                ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(spec));
                ASSERT_TRUE(image);
                EXPECT_EQ(image->getPixelFormat(), c.format);
                // Top-down files keep their row order; bottom-up ones are flipped.
                const std::string got = qxtest::imageBytes(*image);
                for (u32 y = 0; y < 2; ++y) {
                    const u32 fileRow = descriptor & 0x20 ? y : 1 - y;
                    for (u32 x = 0; x < 3; ++x) {
                        const std::string in = stored.substr((fileRow * 3 + x) * bytes, bytes);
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
    qximg::TgaSpec spec;
    spec.width = 4;
    spec.height = 1;
    spec.depth = 24;
    spec.imageType = 10;
    spec.descriptor = 0x20;
    // Run of three, then one raw pixel.
    spec.pixels = std::string("\x82\x01\x02\x03\x00\x0A\x0B\x0C", 8);
    ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(qxtest::imageBytes(*image), std::string("\x03\x02\x01\x03\x02\x01\x03\x02\x01\x0C\x0B\x0A", 12));
}

TEST(ImageTGALoader, PacketsPastTheImageAreCut) {
    qximg::TgaSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.depth = 32;
    spec.imageType = 10;
    for (const std::string& packets :
         {std::string("\xFF\x01\x02\x03\x04", 5), std::string("\x7F", 1) + std::string(128 * 4, '\x05')}) {
        spec.pixels = packets;
        ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(spec));
        ASSERT_TRUE(image);
        EXPECT_EQ(qxtest::imageBytes(*image).size(), 16u);
    }
}

TEST(ImageTGALoader, IdAndColourMapAreSkipped) {
    qximg::TgaSpec spec;
    spec.width = 1;
    spec.height = 1;
    spec.depth = 24;
    spec.id = "an image id";
    spec.colourMapType = 1;
    spec.colourMapLength = 3;
    spec.colourMapEntryBits = 24;
    spec.pixels = std::string("\x10\x20\x30", 3);
    ImagePtr image = qxtest::loadImageFrom(tgaLoader().get(), qximg::tgaFile(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(0, 0), SColor(0x30, 0x20, 0x10, 255));
}

TEST(ImageTGALoader, DamagedFilesAreRefusedWithTheirMessage) {
    qximg::TgaSpec good;
    good.width = 4;
    good.height = 4;
    good.depth = 32;
    good.pixels = pixelRows(4, 4, 4);
    auto with = [&](auto change) {
        qximg::TgaSpec s = good;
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
        {"depth 8", with([](qximg::TgaSpec& s) { s.depth = 8; }), "Unsupported TGA format"},
        {"colour-mapped", with([](qximg::TgaSpec& s) { s.imageType = 1; }), "Unsupported TGA file type"},
        {"grey", with([](qximg::TgaSpec& s) { s.imageType = 3; }), "Unsupported TGA file type"},
        {"zero height", with([](qximg::TgaSpec& s) { s.height = 0; }), "TGA image size out of range"},
        {"huge", with([](qximg::TgaSpec& s) { s.width = s.height = 60000; }), "TGA image size out of range"},
        {"raw data short", with([](qximg::TgaSpec& s) { s.pixels.resize(20); s.footer = false; }), "TGA file is truncated"},
        {"packets end early", with([](qximg::TgaSpec& s) {
             s.imageType = 10;
             s.pixels = std::string("\x83\x01\x02\x03\x04\x83\x01\x02\x03\x04\x83\x01\x02\x03", 14);
             s.footer = false;
         }),
         "TGA file is truncated"},
        {"too few bytes for any packing", with([](qximg::TgaSpec& s) {
             s.width = s.height = 16384 / 4;
             s.imageType = 10;
             s.pixels = std::string("\xFF\x01\x02\x03\x04", 5);
         }),
         "TGA file is truncated"},
        {"colour map past the end",
         [&] {
             std::string b = with([](qximg::TgaSpec& s) {
                 s.colourMapType = 1;
                 s.colourMapEntryBits = 32;
             });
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
    qximg::TgaSpec spec;
    spec.pixels = "abc";
    EXPECT_TRUE(qxtest::recognises(loader.get(), qximg::tgaFile(spec)));
    spec.footer = false;
    EXPECT_FALSE(qxtest::recognises(loader.get(), qximg::tgaFile(spec)));
    EXPECT_FALSE(qxtest::recognises(loader.get(), std::string("TRUEVISION-XFILE.", 18)));
    EXPECT_TRUE(loader->isALoadableFileExtension("x.tga"));
    EXPECT_TRUE(loader->isALoadableFileExtension("X.TGA"));
    EXPECT_FALSE(loader->isALoadableFileExtension("x.png"));
}

} // namespace
