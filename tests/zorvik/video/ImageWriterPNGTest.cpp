/*
 * Writes images with the PNG writer, reads header bytes straight from the file and loads it again
 * to compare pixels. PNG is lossless, so the bytes must match exactly once the change of layout is
 * allowed for. The remaining tests cover formats the writer refuses, files that run full and
 * images without pixels, each of which must end in a plain false, and the names it accepts.
 */
#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderPNG.h"
#include "video/CImageWriterPNG.h"
#include "video/PixelConvert.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Everything below stays inside this file when unity builds join test files.
namespace image_writer_png_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;
using qxtest::WriterPtr;

namespace {

WriterPtr pngWriter() { return WriterPtr(createPNGWriter(), false); }

// Gives the expected pixel for formats that have to be converted first, as a 1 x 1 conversion.
// Those cases show that the writer agrees with convertPixels; they do not test the conversion
// itself.
std::string converted(E_PIXEL_FORMAT from, const std::string& pixel, E_PIXEL_FORMAT to) {
    // For uncompressed formats a block is one pixel, so this is the size of a single target pixel.
    std::string out(PixelFormatDescs[to].BlockBytes, '\0');
    EXPECT_TRUE(convertPixels(from, pixel.data(), 0, to, out.data(), 0, 1, 1, false));
    return out;
}

TEST(ImageWriterPNG, EveryFormatRoundTripsWithItsChannelsInPlace) {
    struct Case {
        E_PIXEL_FORMAT format;
        std::string pixel;    // one stored pixel
        int bitDepth;         // of the file
        int colourType;       // of the file
        // The loader does not give back the stored layout in each case. Grey is expanded to three
        // equal channels, and grey with alpha to four.
        E_PIXEL_FORMAT loaded;
        std::string expected; // the loaded pixel
    };
    // Four different values, so that swapping two channels changes the result.
    const std::string rgba("\x11\x22\x33\x44", 4);
    // Pixels with a zero byte need their length spelled out, because a bare literal would end at
    // the zero and "\x00\xF8" would become an empty string. For L16 the value 0x1234 comes back as
    // its high byte 0x12, which would be 0x34 if the byte order were not changed on writing.
    const Case cases[] = {
        {EPF_R8G8B8A8, rgba, 8, PNG_COLOR_TYPE_RGB_ALPHA, EPF_R8G8B8A8, rgba},
        {EPF_B8G8R8A8, std::string("\x33\x22\x11\x44", 4), 8, PNG_COLOR_TYPE_RGB_ALPHA, EPF_R8G8B8A8, rgba},
        {EPF_A8R8G8B8, std::string("\x44\x11\x22\x33", 4), 8, PNG_COLOR_TYPE_RGB_ALPHA, EPF_R8G8B8A8, rgba},
        {EPF_R8G8B8, rgba.substr(0, 3), 8, PNG_COLOR_TYPE_RGB, EPF_R8G8B8, rgba.substr(0, 3)},
        {EPF_B8G8R8, std::string("\x33\x22\x11", 3), 8, PNG_COLOR_TYPE_RGB, EPF_R8G8B8, rgba.substr(0, 3)},
        {EPF_L8, "\x77", 8, PNG_COLOR_TYPE_GRAY, EPF_R8G8B8, "\x77\x77\x77"},
        {EPF_L8A8, "\x77\x88", 8, PNG_COLOR_TYPE_GRAY_ALPHA, EPF_R8G8B8A8, "\x77\x77\x77\x88"},
        {EPF_A8L8, "\x88\x77", 8, PNG_COLOR_TYPE_GRAY_ALPHA, EPF_R8G8B8A8, "\x77\x77\x77\x88"},
        // 16-bit grey is stored little-endian and written most significant byte first.
        {EPF_L16, "\x34\x12", 16, PNG_COLOR_TYPE_GRAY, EPF_R8G8B8, "\x12\x12\x12"},
        // Formats PNG has no layout for go through 8-bit RGB or RGBA.
        {EPF_R5G6B5, std::string("\x00\xF8", 2), 8, PNG_COLOR_TYPE_RGB, EPF_R8G8B8,
         converted(EPF_R5G6B5, std::string("\x00\xF8", 2), EPF_R8G8B8)},
        {EPF_A4R4G4B4, "\x3C\x9A", 8, PNG_COLOR_TYPE_RGB_ALPHA, EPF_R8G8B8A8,
         converted(EPF_A4R4G4B4, "\x3C\x9A", EPF_R8G8B8A8)},
        {EPF_A8, "\x80", 8, PNG_COLOR_TYPE_RGB_ALPHA, EPF_R8G8B8A8, converted(EPF_A8, "\x80", EPF_R8G8B8A8)},
        {EPF_A8B8G8R8, std::string("\x44\x33\x22\x11", 4), 8, PNG_COLOR_TYPE_RGB_ALPHA, EPF_R8G8B8A8, rgba},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(getPixelFormatName(c.format));
        ImagePtr image = qxtest::filledImage(c.format, 3, 2, c.pixel);
        bool ok = false;
        const std::string file = qxtest::writeImageTo(pngWriter().get(), image.get(), 0, &ok);
        ASSERT_TRUE(ok);
        // Guards the two index reads that follow.
        ASSERT_GT(file.size(), 26u);
        // A PNG starts with 8 signature bytes, then 4 each for the chunk's length, type, width and
        // height. That puts the bit depth at offset 24 and the colour type at 25.
        EXPECT_EQ(file[24], c.bitDepth);
        EXPECT_EQ(file[25], c.colourType);
        ImagePtr back = qxtest::loadImageFrom(LoaderPtr(createPNGLoader(), false).get(), file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getPixelFormat(), c.loaded);
        // Six pixels for 3 x 2, with no padding between the rows.
        EXPECT_EQ(qxtest::imageBytes(*back), qxtest::repeated(c.expected, 6));
        EXPECT_EQ(qxtest::imageBytes(*image), qxtest::repeated(c.pixel, 6)); // the source is left alone
    }
}

TEST(ImageWriterPNG, RefusesFormatsWithoutFixedBitWidths) {
    for (E_PIXEL_FORMAT format : {EPF_COMPRESSED_RGBA_S3TC_DXT1, EPF_COMPRESSED_RGB_PVRTC_4BPP, EPF_RGBA16F,
                                  EPF_DEPTH16, EPF_DEPTH24_STENCIL8, EPF_STENCIL8}) {
        SCOPED_TRACE(getPixelFormatName(format));
        ImagePtr image(new CImage(format, core::dimension2d<u32>(8, 8)), false);
        qxtest::RecordingLogger log;
        // The file has ample room, so a refusal can only be due to the format.
        qxtest::CShortWriteFile file(1 << 20);
        EXPECT_FALSE(pngWriter()->writeImage(&file, image.get()));
        // The text is matched letter for letter, so a change to the writer's message has to be
        // made here as well.
        EXPECT_TRUE(log.contains("PGNWriter: can only handle fixed bit width RGB/L+A formats"));
        // The format must be checked before the first byte goes out, or a refused image would
        // leave a broken file behind.
        EXPECT_TRUE(file.data().empty());
    }
}

TEST(ImageWriterPNG, ShortWriteFailsThroughTheLibraryError) {
    ImagePtr image = qxtest::imageOf(EPF_R8G8B8, 16, 16, std::string(16 * 16 * 3, '\x5A'));
    // The signature ends at byte 8 and the header chunk at 8 + 25 = 33. So 0 fails in the
    // signature, 20 inside the header chunk and 60 in a chunk after it.
    for (s32 limit : {0, 20, 60}) {
        SCOPED_TRACE(limit);
        qxtest::RecordingLogger log;
        qxtest::CShortWriteFile file(limit);
        // An error handler of libpng must not return to the library, so the writer has to leave
        // the encoding from the middle and still give back false.
        EXPECT_FALSE(pngWriter()->writeImage(&file, image.get()));
        EXPECT_TRUE(log.contains("PNG FATAL ERROR"));
    }
    qxtest::CShortWriteFile file(1 << 20);
    // Has a size but a null data pointer, which the writer must notice before it reads any row.
    ImagePtr empty(new CImage(EPF_R8G8B8, core::dimension2d<u32>(2, 2), nullptr, true, false), false);
    EXPECT_FALSE(pngWriter()->writeImage(&file, empty.get()));
}

// Lower and upper case are both accepted, and the extension of another format is refused.
TEST(ImageWriterPNG, AcceptsPngNames) {
    WriterPtr writer = pngWriter();
    EXPECT_TRUE(writer->isAWriteableFileExtension("shot.png"));
    EXPECT_TRUE(writer->isAWriteableFileExtension("SHOT.PNG"));
    EXPECT_FALSE(writer->isAWriteableFileExtension("shot.jpg"));
}

} // namespace

}  // namespace image_writer_png_test
