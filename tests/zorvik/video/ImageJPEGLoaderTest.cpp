/*
 * Encodes small JPEG files in memory, passes them to the JPEG loader and checks the decoded
 * pixels, size, format and logged messages. flatJpeg makes a one-colour file, loadImageFrom runs
 * the loader on its bytes, and expectFlat compares the pixels within a tolerance, since lossy
 * coding may shift them. markerAt finds a segment in an encoded file, so that the damage tests can
 * cut or patch it at a known place. Where a message is checked, the recording logger has to exist
 * before the load starts.
 */
#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderJPG.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Everything below stays inside this file when unity builds join test files.
namespace image_jpeg_loader_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;

namespace {

// Passing false adopts the pointer without adding a reference, so the one handed out by the create
// call is released when this LoaderPtr goes away.
LoaderPtr jpegLoader() { return LoaderPtr(createJPEGLoader(), false); }

// A flat image of one colour (grey uses the red value).
std::string flatJpeg(u32 width, u32 height, int components, SColor colour, bool progressive = false,
                     bool exif = false) {
    qximg::JpegLayout layout;
    layout.width = width;
    layout.height = height;
    layout.components = components;
    layout.progressive = progressive;
    layout.exif = exif;
    for (u32 i = 0; i < width * height; ++i) {
        // Grey stores one byte per pixel and colour three, so the buffer ends at width * height *
        // components bytes: 17 x 9 in colour gives 459.
        layout.pixels.push_back(static_cast<char>(colour.r));
        if (components == 3) {
            layout.pixels.push_back(static_cast<char>(colour.g));
            layout.pixels.push_back(static_cast<char>(colour.b));
        }
    }
    return qximg::jpegFile(layout);
}

// ASSERT_LE returns from this helper at the first channel that is off, so a wrong image gives one
// message and not one per pixel. The caller carries on after it.
void expectFlat(const CImage& image, SColor colour, int tolerance) {
    for (u32 y = 0; y < image.Height; ++y)
        for (u32 x = 0; x < image.Width; ++x) {
            const SColor c = image.getPixel(x, y);
            ASSERT_LE(std::abs(int(c.r) - int(colour.r)), tolerance) << x << "," << y;
            ASSERT_LE(std::abs(int(c.g) - int(colour.g)), tolerance) << x << "," << y;
            ASSERT_LE(std::abs(int(c.b) - int(colour.b)), tolerance) << x << "," << y;
        }
}

// Offset of the marker with this code (0xC0 frame header, 0xDA start of scan), found by walking
// the segments from the start of the file.
size_t markerAt(const std::string& file, u8 code) {
    // Starts behind the two-byte start-of-image marker, which has no length field.
    size_t i = 2;
    while (i + 3 < file.size() && static_cast<u8>(file[i]) == 0xFF) {
        if (static_cast<u8>(file[i + 1]) == code) return i;
        // The big-endian length counts its own two bytes but not the marker, hence the extra 2: FF
        // E0 00 10 moves i on by 2 + 16 = 18. This holds for segments up to the start of scan; the
        // coded data behind that has no lengths to follow.
        i += 2 + (static_cast<u8>(file[i + 2]) << 8 | static_cast<u8>(file[i + 3]));
    }
    return std::string::npos;
}

TEST(ImageJPEGLoader, DecodesColourGreyAndProgressiveToRGB) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
        u32 width;
        u32 height;
        SColor colour;
    };
    // 17 x 9, 33 x 5 and 1 x 1 are no multiples of 8, so their last blocks are only partly inside
    // the image; 8 x 8 is exactly one block.
    const Case cases[] = {
        {"baseline colour", 3, false, 17, 9, SColor(200, 40, 90, 255)},
        {"progressive colour", 3, true, 33, 5, SColor(10, 220, 130, 255)},
        {"grey", 1, false, 8, 8, SColor(77, 77, 77, 255)},
        {"one pixel", 3, false, 1, 1, SColor(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = qxtest::loadImageFrom(jpegLoader().get(), flatJpeg(c.width, c.height, c.components, c.colour,
                                                                             c.progressive));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getPixelFormat(), EPF_R8G8B8);
        EXPECT_EQ(image->getDimension(), (core::dimension2d<u32>(c.width, c.height)));
        // Rows carry no padding: a width of 17 gives a pitch of 51, not 52.
        EXPECT_EQ(image->getPitch(), c.width * 3);
        // Grey has to come back exactly, while colour may be off by up to 4 levels per channel.
        expectFlat(*image, c.colour, c.components == 1 ? 0 : 4);
    }
}

TEST(ImageJPEGLoader, ExifFileIsFoundByNameOnlyAndLoads) {
    const std::string exif = flatJpeg(8, 8, 3, SColor(90, 90, 200, 255), false, true);
    // Offset 6 lies behind the start marker, the application marker and the segment length, two
    // bytes each. A JFIF file has its own tag there, which is why the content check below says no.
    ASSERT_EQ(exif.substr(6, 4), "Exif");
    LoaderPtr loader = jpegLoader();
    EXPECT_FALSE(qxtest::recognises(loader.get(), exif));
    EXPECT_TRUE(loader->isALoadableFileExtension("photo.jpg"));
    // loadImage is called directly, so the failed content check does not stop the decode.
    ImagePtr image = qxtest::loadImageFrom(loader.get(), exif, "photo.jpg");
    ASSERT_TRUE(image);
    expectFlat(*image, SColor(90, 90, 200, 255), 4);
}

TEST(ImageJPEGLoader, ShortDataEndsAtAnInsertedEndMarker) {
    // Cuts inside the scan data: at its start, its middle and before the end marker.
    const std::string file = flatJpeg(64, 64, 3, SColor(120, 60, 30, 255));
    const size_t scan = markerAt(file, 0xDA);
    ASSERT_NE(scan, std::string::npos);
    // The first length drops just the two-byte end marker. The last keeps 6 bytes of coded data,
    // because the scan header of a three-component image takes 14 bytes with its marker.
    for (size_t keep : {file.size() - 2, scan + (file.size() - scan) / 2, scan + 20}) {
        SCOPED_TRACE(keep);
        qxtest::RecordingLogger log;
        ImagePtr image = qxtest::loadImageFrom(jpegLoader().get(), file.substr(0, keep));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getDimension(), (core::dimension2d<u32>(64, 64)));
        // Without the end marker the picture data is still complete, so no message is demanded for
        // that cut. The deeper cuts must log one and still return an image of full size.
        if (keep != file.size() - 2) EXPECT_TRUE(log.contains("JPEG FATAL ERROR"));
    }
}

TEST(ImageJPEGLoader, DamagedFilesAreRefusedWithAMessage) {
    const std::string good = flatJpeg(16, 16, 3, SColor(1, 2, 3, 255));
    const size_t sof = markerAt(good, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    // Works on a copy of good, so no case sees another's change. Marker, length and precision fill
    // the first 5 bytes of the frame header; height follows at 5 and width at 7, high byte first,
    // so 20000 is stored as 4E 20.
    auto withSize = [&](u32 width, u32 height) {
        std::string s = good;
        s[sof + 5] = static_cast<char>(height >> 8);
        s[sof + 6] = static_cast<char>(height);
        s[sof + 7] = static_cast<char>(width >> 8);
        s[sof + 8] = static_cast<char>(width);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // Both size limits log the same text, so the message does not tell which one was hit: 20000 x
    // 16 is a long side with few pixels, 16384 x 16384 is 268435456 pixels.
    const Case cases[] = {
        {"not a jpeg", "GIF89a and some more bytes", "JPEG FATAL ERROR"},
        {"start and end only", std::string("\xFF\xD8\xFF\xD9", 4), "JPEG FATAL ERROR"},
        {"header cut short", good.substr(0, sof + 4), "JPEG FATAL ERROR"},
        {"zero width", withSize(0, 16), "JPEG FATAL ERROR"},
        {"wider than a side may be", withSize(20000, 16), "JPEG image size out of range"},
        {"too many pixels", withSize(16384, 16384), "JPEG image size out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before the load, so a message from an earlier case cannot
        // satisfy this one.
        qxtest::RecordingLogger log;
        EXPECT_FALSE(qxtest::loadImageFrom(jpegLoader().get(), c.bytes, "bad.jpg"));
        EXPECT_TRUE(log.contains(c.message));
    }
    EXPECT_FALSE(qxtest::loadImageFrom(jpegLoader().get(), ""));
}

TEST(ImageJPEGLoader, RecognisesJfifEitherWayAndJpgNames) {
    LoaderPtr loader = jpegLoader();
    EXPECT_TRUE(qxtest::recognises(loader.get(), flatJpeg(2, 2, 3, SColor(0, 0, 0, 255))));
    // The tag also counts with its four letters reversed. The literal is split after \x10 because
    // a hex escape swallows every hex digit behind it, and F is one; the explicit length keeps the
    // zero byte from ending the string.
    EXPECT_TRUE(qxtest::recognises(loader.get(), std::string("\xFF\xD8\xFF\xE0\x00\x10" "FIFJ", 10)));
    // Nine bytes end one short of the four-letter tag at offset 6.
    EXPECT_FALSE(qxtest::recognises(loader.get(), std::string("\xFF\xD8\xFF\xE0\x00\x10" "JFI", 9)));
    EXPECT_TRUE(loader->isALoadableFileExtension("a.jpg"));
    EXPECT_TRUE(loader->isALoadableFileExtension("A.JPG"));
    EXPECT_FALSE(loader->isALoadableFileExtension("a.jpeg"));
    EXPECT_FALSE(loader->isALoadableFileExtension("a.png"));
}

} // namespace

}  // namespace image_jpeg_loader_test
