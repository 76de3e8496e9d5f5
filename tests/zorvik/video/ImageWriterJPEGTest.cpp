/*
 * Writes images with the JPEG writer into memory and checks the result by loading it back,
 * comparing file sizes or watching for failure. JPEG loses detail, so colours are compared with a
 * tolerance and on flat images, while random noise is used where the file has to be large or
 * depend on the quality. Files that stop accepting bytes after a set limit bring out the write
 * errors.
 */
#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderJPG.h"
#include "video/CImageWriterJPG.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

// Everything below stays inside this file when unity builds join test files.
namespace image_writer_jpeg_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;
using qxtest::WriterPtr;

namespace {

// The false makes the pointer take over the reference that comes with the new writer instead of
// adding another. Where the result is used as a temporary, it lives until the end of the full
// expression, so the raw pointer is valid during the call.
WriterPtr jpegWriter() { return WriterPtr(createJPEGWriter(), false); }

// Noise compresses badly, so the file stays large and its size reacts strongly to the quality. The
// fixed seed keeps runs repeatable.
ImagePtr noise(u32 width, u32 height, u32 seed) {
    std::mt19937 rng(seed);
    // The cast comes before the product so that it is worked out in size_t and not in 32 bits.
    std::string bytes(static_cast<size_t>(width) * height * 3, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    return qxtest::imageOf(EPF_R8G8B8, width, height, bytes);
}

TEST(ImageWriterJPEG, RoundTripsFlatColoursFromSeveralFormats) {
    struct Case {
        E_PIXEL_FORMAT format;
        std::string pixel;
        // Alpha is not compared, since JPEG does not store it: the B8G8R8A8 case has alpha 0x10 in
        // its pixel and 255 here.
        SColor colour;
    };
    const Case cases[] = {
        {EPF_R8G8B8, std::string("\xC8\x28\x5A", 3), SColor(200, 40, 90, 255)},
        {EPF_B8G8R8A8, std::string("\x5A\x28\xC8\x10", 4), SColor(200, 40, 90, 255)},
        {EPF_R5G6B5, std::string("\xE0\x07", 2), SColor(0, 255, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(getPixelFormatName(c.format));
        // Neither 19 nor 11 is a multiple of 8, so the blocks at the right and bottom edges are
        // just partly covered by the image.
        ImagePtr image = qxtest::filledImage(c.format, 19, 11, c.pixel);
        bool ok = false;
        const std::string file = qxtest::writeImageTo(jpegWriter().get(), image.get(), 95, &ok);
        ASSERT_TRUE(ok);
        LoaderPtr loader(createJPEGLoader(), false);
        EXPECT_TRUE(qxtest::recognises(loader.get(), file));
        ImagePtr back = qxtest::loadImageFrom(loader.get(), file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getDimension(), (core::dimension2d<u32>(19, 11)));
        for (u32 y = 0; y < 11; ++y)
            for (u32 x = 0; x < 19; ++x) {
                const SColor got = back->getPixel(x, y);
                // The casts make the difference signed before abs. A fatal assertion stops at the
                // first bad pixel instead of reporting up to 19 * 11 = 209 of them.
                ASSERT_LE(std::abs(int(got.r) - int(c.colour.r)), 4) << x << "," << y;
                ASSERT_LE(std::abs(int(got.g) - int(c.colour.g)), 4) << x << "," << y;
                ASSERT_LE(std::abs(int(got.b) - int(c.colour.b)), 4) << x << "," << y;
            }
    }
}

TEST(ImageWriterJPEG, QualityZeroMeansSeventyFive) {
    ImagePtr image = noise(32, 32, 7);
    bool ok = false;
    const std::string zero = qxtest::writeImageTo(jpegWriter().get(), image.get(), 0, &ok);
    ASSERT_TRUE(ok);
    const std::string q75 = qxtest::writeImageTo(jpegWriter().get(), image.get(), 75, &ok);
    const std::string q10 = qxtest::writeImageTo(jpegWriter().get(), image.get(), 10, &ok);
    const std::string q100 = qxtest::writeImageTo(jpegWriter().get(), image.get(), 100, &ok);
    // Equal bytes show that 0 is taken as 75 and not as the lowest quality. The size comparisons
    // after it show that quality does reach the encoder, without which this equality would prove
    // nothing.
    EXPECT_EQ(zero, q75);
    EXPECT_LT(q10.size(), q75.size());
    EXPECT_LT(q75.size(), q100.size());
}

TEST(ImageWriterJPEG, FailedWritesAndUnwritableImagesReturnFalse) {
    // Noise at full quality is well over one 4096-byte buffer.
    ImagePtr image = noise(64, 64, 3);
    // With 0 and 100 the first full buffer is already cut short. With 5000 the first 4096 bytes
    // fit and the failure comes from a later write.
    for (s32 limit : {0, 100, 5000}) {
        SCOPED_TRACE(limit);
        qxtest::RecordingLogger log;
        qxtest::CShortWriteFile file(limit);
        EXPECT_FALSE(jpegWriter()->writeImage(&file, image.get(), 100));
        EXPECT_TRUE(log.contains("JPEG FATAL ERROR"));
    }
    // One megabyte is far more than these images need, so the failures below come from the images
    // and not from the file.
    qxtest::CShortWriteFile file(1 << 20);
    ImagePtr dxt(new CImage(EPF_COMPRESSED_RGB_S3TC_DXT1, core::dimension2d<u32>(8, 8)), false);
    EXPECT_FALSE(jpegWriter()->writeImage(&file, dxt.get()));
    // Borrowing a null pointer gives an image with a size but no pixels, and with nothing to free.
    ImagePtr empty(new CImage(EPF_R8G8B8, core::dimension2d<u32>(2, 2), nullptr, true, false), false);
    EXPECT_FALSE(jpegWriter()->writeImage(&file, empty.get()));
}

TEST(ImageWriterJPEG, AcceptsExactlyTheJpegExtensions) {
    WriterPtr writer = jpegWriter();
    for (const char* name : {"a.jpg", "a.jpeg", "A.JPG", "A.JPEG", "dir.x/a.jpg"}) EXPECT_TRUE(writer->isAWriteableFileExtension(name)) << name;
    // Mixed case is refused, just the last extension counts, and a name without a dot has none.
    // The dot in the directory name of the accepted list must not mislead the search.
    for (const char* name : {"a.Jpg", "a.jpg.png", "jpg", "a.png"}) EXPECT_FALSE(writer->isAWriteableFileExtension(name)) << name;
}

} // namespace

}  // namespace image_writer_jpeg_test
