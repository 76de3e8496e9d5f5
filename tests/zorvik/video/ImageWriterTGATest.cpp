/*
 * Checks the TGA writer byte by byte: an 18-byte header, the rows, then a 26-byte footer. Since
 * the file is uncompressed, its size and the place of each part can be worked out from the pixel
 * size. Further tests send images through the loader and back, cut the output short inside each of
 * the three parts, and try images and names the writer must refuse.
 */
#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderTGA.h"
#include "video/CImageWriterTGA.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace image_writer_tga_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;
using qxtest::WriterPtr;

namespace {

WriterPtr tgaWriter() { return WriterPtr(createTGAWriter(), false); }

// Eight zero bytes for the two file offsets, then the signature. The text has 17 characters, and
// the length of 18 takes in the closing zero that belongs to the format, for 26 bytes in total.
const std::string Footer = std::string(8, '\0') + std::string("TRUEVISION-XFILE.", 18);

TEST(ImageWriterTGA, WritesHeaderRowsAndFooterByBitsPerPixel) {
    struct Case {
        E_PIXEL_FORMAT format;
        std::string pixel; // one stored pixel of the image
        u8 depth;
        // Bit 5, 0x20, says that the first row is the top one. The low four bits count alpha bits,
        // which is why the A1R5G5B5 case has 0x21.
        u8 descriptor;
        // TGA stores blue first, so red and blue change places unless the image already has that
        // order. Red in R5G6B5 is 0xF800; as A1R5G5B5 it is 0x8000 for alpha plus 31 * 1024, which
        // is 0xFC00, stored as 00 FC.
        std::string written; // the same pixel in the file
    };
    const Case cases[] = {
        {EPF_R8G8B8A8, std::string("\x11\x22\x33\x44", 4), 32, 0x20, std::string("\x33\x22\x11\x44", 4)},
        {EPF_B8G8R8A8, std::string("\x11\x22\x33\x44", 4), 32, 0x20, std::string("\x11\x22\x33\x44", 4)},
        {EPF_R8G8B8, std::string("\x11\x22\x33", 3), 24, 0x20, std::string("\x33\x22\x11", 3)},
        // R5G6B5 pure red becomes an A1R5G5B5 red.
        {EPF_R5G6B5, std::string("\x00\xF8", 2), 16, 0x21, std::string("\x00\xFC", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(getPixelFormatName(c.format));
        ImagePtr image = qxtest::filledImage(c.format, 3, 2, c.pixel);
        bool ok = false;
        const std::string file = qxtest::writeImageTo(tgaWriter().get(), image.get(), 0, &ok);
        ASSERT_TRUE(ok);
        const size_t data = 6 * c.written.size();
        // For the 24-bit case this is 18 + 6 * 3 + 26 = 62, which also shows that rows are not
        // padded.
        ASSERT_EQ(file.size(), 18 + data + 26);
        // Type 2 is uncompressed true colour.
        EXPECT_EQ(file[2], 2);
        // Width 3 and height 2, each as 16 bits with the low byte first.
        EXPECT_EQ(file.substr(12, 4), std::string("\x03\x00\x02\x00", 4));
        EXPECT_EQ(static_cast<u8>(file[16]), c.depth);
        EXPECT_EQ(static_cast<u8>(file[17]), c.descriptor);
        EXPECT_EQ(file.substr(18, c.written.size()), c.written);
        EXPECT_EQ(file.substr(18 + data), Footer);
    }
}

TEST(ImageWriterTGA, RoundTripsThroughTheLoader) {
    std::string pixels;
    // Steps of 7 wrap at 256 but do not repeat within 60 bytes, so a moved or swapped byte is
    // noticed.
    for (u32 i = 0; i < 5 * 3 * 4; ++i) pixels.push_back(static_cast<char>(i * 7 + 3));
    struct Case {
        E_PIXEL_FORMAT written;
        E_PIXEL_FORMAT loaded;
    };
    for (const Case& c : {Case{EPF_B8G8R8A8, EPF_B8G8R8A8}, Case{EPF_R8G8B8, EPF_R8G8B8}}) {
        SCOPED_TRACE(getPixelFormatName(c.written));
        ImagePtr image = qxtest::imageOf(c.written, 5, 3, pixels);
        bool ok = false;
        const std::string file = qxtest::writeImageTo(tgaWriter().get(), image.get(), 0, &ok);
        ASSERT_TRUE(ok);
        LoaderPtr loader(createTGALoader(), false);
        EXPECT_TRUE(qxtest::recognises(loader.get(), file));
        ImagePtr back = qxtest::loadImageFrom(loader.get(), file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getPixelFormat(), c.loaded);
        // Compared with the image and not with the string, because an R8G8B8 image of 5 x 3 has 45
        // bytes and the string has 60.
        EXPECT_EQ(qxtest::imageBytes(*back), qxtest::imageBytes(*image));
    }
    // R8G8B8A8 comes back as the same colours in B, G, R, A order.
    ImagePtr rgba = qxtest::imageOf(EPF_R8G8B8A8, 5, 3, pixels);
    bool ok = false;
    ImagePtr back = qxtest::loadImageFrom(LoaderPtr(createTGALoader(), false).get(),
                                          qxtest::writeImageTo(tgaWriter().get(), rgba.get(), 0, &ok));
    ASSERT_TRUE(back);
    for (u32 i = 0; i < 15; ++i) {
        const u8* s = rgba->Data + i * 4;
        const u8* d = back->Data + i * 4;
        // The loaded bytes are put back into red, green, blue, alpha order before the comparison.
        // Walking Data in steps of 4 works because both images have 4-byte pixels and unpadded
        // rows.
        EXPECT_EQ(std::string({char(d[2]), char(d[1]), char(d[0]), char(d[3])}),
                  std::string({char(s[0]), char(s[1]), char(s[2]), char(s[3])}));
    }
}

TEST(ImageWriterTGA, FailuresReturnFalse) {
    ImagePtr image = qxtest::imageOf(EPF_R8G8B8, 4, 4, std::string(48, '\x10'));
    struct Case {
        const char* name;
        s32 limit;
    };
    // Short header, short row, short footer.
    for (const Case& c : {Case{"header", 10}, Case{"rows", 40}, Case{"footer", 18 + 48 + 5}}) {
        SCOPED_TRACE(c.name);
        qxtest::CShortWriteFile file(c.limit);
        EXPECT_FALSE(tgaWriter()->writeImage(&file, image.get()));
    }
    // Both refused images share this roomy file, so the last check covers them together: neither
    // may have written even a header.
    qxtest::CShortWriteFile file(1 << 20);
    ImagePtr dxt(new CImage(EPF_COMPRESSED_RGBA_S3TC_DXT5, core::dimension2d<u32>(4, 4)), false);
    EXPECT_FALSE(tgaWriter()->writeImage(&file, dxt.get()));
    ImagePtr empty(new CImage(EPF_R8G8B8, core::dimension2d<u32>(2, 2), nullptr, true, false), false);
    EXPECT_FALSE(tgaWriter()->writeImage(&file, empty.get()));
    EXPECT_TRUE(file.data().empty());
}

// The check goes by the ending alone; no such file has to exist.
TEST(ImageWriterTGA, AcceptsTgaNames) {
    WriterPtr writer = tgaWriter();
    EXPECT_TRUE(writer->isAWriteableFileExtension("shot.tga"));
    EXPECT_TRUE(writer->isAWriteableFileExtension("SHOT.TGA"));
    EXPECT_FALSE(writer->isAWriteableFileExtension("shot.png"));
}

} // namespace

}  // namespace image_writer_tga_test
