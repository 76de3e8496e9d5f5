/*
 * Encodes small PNG files, loads them and compares the whole image byte for byte, which works
 * because PNG is lossless. A Kind describes one pixel layout with two functions of the position:
 * pngOf encodes the file from stored, and the test builds the expected bytes from decoded. The
 * refusal tests start from rgbPng's good file and cut it, flip a bit or change its header size
 * through withSize, then look for the logged message.
 */
#include "ImageLoaderTestSupport.h"

#include "video/CImageLoaderPNG.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

// Everything below stays inside this file when unity builds join test files.
namespace image_png_loader_test {

using namespace zorvik;
using namespace zorvik::video;
using qxtest::ImagePtr;
using qxtest::LoaderPtr;

namespace {

// Used as a temporary, the loader lives until the end of the full expression, so the pointer from
// get() stays valid during the load.
LoaderPtr pngLoader() { return LoaderPtr(createPNGLoader(), false); }

// 4 x 2 fixtures; pixel() says what the loaded R, G, B, A bytes must be.
struct Kind {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlace;
    // For a palette this adds alpha entries, for other colour types it sets the grey key; either
    // way the expected format needs an alpha channel.
    bool transparency;
    E_PIXEL_FORMAT format;
    // Below 8 bits this is one byte holding the bare sample value, which pngOf packs. At 16 bits
    // each channel is two bytes, high byte first.
    std::function<std::string(u32 x, u32 y)> stored;  // the bytes of one pixel in the file
    std::function<std::string(u32 x, u32 y)> decoded; // the bytes of the loaded pixel
};

// Taking ints lets a case write values such as 255, which a list of signed chars would reject as
// narrowing. Zero bytes are kept.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

// May wrap: (4, 2) with c = 3 is 200 + 40 + 21 + 1 = 262, stored as 6. That is harmless, as the
// stored and the expected bytes come from the same call.
u8 sample(u32 x, u32 y, u32 c) { return static_cast<u8>(x * 50 + y * 20 + c * 7 + 1); }

std::string pngOf(const Kind& k, u32 width, u32 height) {
    qximg::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = k.colourType;
    layout.bitDepth = k.bitDepth;
    layout.interlace = k.interlace;
    for (u32 y = 0; y < height; ++y) {
        // Every row starts on a fresh byte, so 5 pixels of 2 bits take (10 + 7) / 8 = 2 bytes.
        // Pixel 3 begins at bit 6 and is shifted by 8 - 2 - 6 = 0; pixel 4 begins at bit 8 and
        // goes to the top of byte 1. A sample must fit in bitDepth bits, or it would spill over
        // its neighbour.
        if (k.bitDepth < 8) {
            // Sub-byte samples: pack the low bits of each stored byte, most significant first.
            std::string row((width * k.bitDepth + 7) / 8, '\0');
            for (u32 x = 0; x < width; ++x) {
                const u32 bit = x * k.bitDepth;
                row[bit / 8] = static_cast<char>(static_cast<u8>(row[bit / 8]) |
                                                 static_cast<u8>(k.stored(x, y)[0]) << (8 - k.bitDepth - bit % 8));
            }
            layout.rows += row;
        } else {
            for (u32 x = 0; x < width; ++x) layout.rows += k.stored(x, y);
        }
    }
    if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
        layout.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
        // Two alpha values for four colours: entries past the end of the list count as opaque, so
        // colours 2 and 3 are expected with alpha 255.
        if (k.transparency) layout.transparency = {0, 128};
    } else if (k.transparency) {
        layout.greyKey = true;
    }
    return qximg::pngFile(layout);
}

TEST(ImagePNGLoader, EveryColourTypeDecodesToEightBitRGBOrRGBA) {
    // Has to match the palette in pngOf, just as alphas has to match its transparency list; a
    // change there needs the same change here.
    const std::string palette[4] = {bytes({10, 20, 30}), bytes({40, 50, 60}), bytes({70, 80, 90}),
                                    bytes({100, 110, 120})};
    const int alphas[4] = {0, 128, 255, 255};
    // One-bit grey must be widened to 0 or 255, not left at 0 or 1. Alpha is expected where the
    // file has an alpha channel, a grey key or palette transparency, and the interlaced kinds must
    // give their pixels in plain row order.
    const Kind kinds[] = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, EPF_R8G8B8,
         [](u32 x, u32 y) { return bytes({sample(x, y, 0)}); },
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 0), sample(x, y, 0)}); }},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, EPF_R8G8B8, [](u32 x, u32 y) { return bytes({int((x + y) & 1)}); },
         [](u32 x, u32 y) { return (x + y) & 1 ? bytes({255, 255, 255}) : bytes({0, 0, 0}); }},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, EPF_R8G8B8,
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), 0x7F}); },
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 0), sample(x, y, 0)}); }},
        {"grey key", PNG_COLOR_TYPE_GRAY, 8, false, true, EPF_R8G8B8A8,
         [](u32 x, u32) { return bytes({x == 0 ? 0 : 9}); },
         [](u32 x, u32) { return x == 0 ? bytes({0, 0, 0, 0}) : bytes({9, 9, 9, 255}); }},
        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, EPF_R8G8B8A8,
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 1)}); },
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 0), sample(x, y, 0), sample(x, y, 1)}); }},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false, EPF_R8G8B8,
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)}); },
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)}); }},
        {"rgb 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true, false, EPF_R8G8B8,
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)}); },
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)}); }},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, EPF_R8G8B8A8,
         [](u32 x, u32 y) {
             // The low bytes 1 to 4 must simply be dropped. Scaling with rounding would not pass:
             // blue at (4, 2) is 255 with low byte 3, and 65283 / 257 is about 254.02, which
             // rounds to 254.
             return bytes({sample(x, y, 0), 1, sample(x, y, 1), 2, sample(x, y, 2), 3, sample(x, y, 3), 4});
         },
         [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), sample(x, y, 3)}); }},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, false, EPF_R8G8B8,
         [](u32 x, u32 y) { return bytes({int((x + y) % 4)}); },
         [&](u32 x, u32 y) { return palette[(x + y) % 4]; }},
        {"palette 8 with transparency", PNG_COLOR_TYPE_PALETTE, 8, true, true, EPF_R8G8B8A8,
         [](u32 x, u32 y) { return bytes({int((x + y) % 4)}); },
         [&](u32 x, u32 y) { return palette[(x + y) % 4] + bytes({alphas[(x + y) % 4]}); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // With a width of 5, rows of 1-bit and 2-bit samples end inside a byte. A height of 3 also
        // leaves the interlace pass that starts at row 4 without pixels.
        const u32 width = 5, height = 3;
        const std::string file = pngOf(k, width, height);
        ASSERT_FALSE(file.empty());
        ImagePtr image = qxtest::loadImageFrom(pngLoader().get(), file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getPixelFormat(), k.format);
        EXPECT_EQ(image->getDimension(), (core::dimension2d<u32>(width, height)));
        std::string want;
        for (u32 y = 0; y < height; ++y)
            for (u32 x = 0; x < width; ++x) want += k.decoded(x, y);
        EXPECT_EQ(qxtest::imageBytes(*image), want);
    }
}

std::string rgbPng(u32 width, u32 height) {
    // decoded stays empty, so this Kind is fit for pngOf alone; calling an empty std::function
    // throws.
    Kind k{"rgb", PNG_COLOR_TYPE_RGB, 8, false, false, EPF_R8G8B8,
           [](u32 x, u32 y) { return bytes({sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)}); }, nullptr};
    return pngOf(k, width, height);
}

// The file with another size in its header (and the header's CRC made right again).
std::string withSize(std::string file, u32 width, u32 height) {
    // The header's data begins at offset 16, behind the 8-byte signature, the chunk length and the
    // chunk type. Width and then height are stored high byte first, so 16384 becomes 00 00 40 00.
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        file[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The checksum covers the 4 type bytes and 13 data bytes but not the length, and is stored
    // right behind them at 12 + 17 = 29. With the old checksum the file could be refused for that
    // and not for its size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + 12), 17);
    for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return file;
}

TEST(ImagePNGLoader, DamagedFilesAreRefusedWithTheirMessage) {
    const std::string good = rgbPng(8, 8);
    std::string badCrc = good;
    // Flips one bit of the stored checksum, which fills bytes 29 to 32, so the header fields
    // themselves stay right.
    badCrc[30] ^= 0x40;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // 33 bytes are the signature and the whole header chunk. Cutting 30 from the end takes the
    // 12-byte end chunk and 18 bytes before it. The 8 x 64 header promises 64 rows where the data
    // holds 8.
    const Case cases[] = {
        {"shorter than a signature", good.substr(0, 5), "LOAD PNG: can't read file\n"},
        {"not a png", std::string("GIF89a\0\0", 8) + good.substr(8), "LOAD PNG: not really a png\n"},
        {"truncated", good.substr(0, good.size() - 30), "PNG FATAL ERROR"},
        {"header only", good.substr(0, 33), "PNG FATAL ERROR"},
        {"corrupt header crc", badCrc, "PNG FATAL ERROR"},
        {"data shorter than the header says", withSize(good, 8, 64), "PNG FATAL ERROR"},
        {"wider than a side may be", withSize(good, 20000, 1), "PNG FATAL ERROR"},
        // Within the side limit but over the pixel cap; refused before anything is allocated.
        {"too many pixels", withSize(good, 16384, 8192), "LOAD PNG: image size out of range\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::RecordingLogger log;
        EXPECT_FALSE(qxtest::loadImageFrom(pngLoader().get(), c.bytes, "bad.png"));
        EXPECT_TRUE(log.contains(c.message));
    }
}

TEST(ImagePNGLoader, RecognisesSignatureAndExactExtension) {
    LoaderPtr loader = pngLoader();
    EXPECT_TRUE(qxtest::recognises(loader.get(), rgbPng(1, 1)));
    // Four of the eight signature bytes are not enough.
    EXPECT_FALSE(qxtest::recognises(loader.get(), "\x89PNG"));
    EXPECT_FALSE(qxtest::recognises(loader.get(), "BM and more bytes"));
    EXPECT_TRUE(loader->isALoadableFileExtension("a.b/c.png"));
    EXPECT_TRUE(loader->isALoadableFileExtension("C.PNG"));
    // Only the end of the name counts, the dot is needed, and the letters must be all lower or all
    // upper case.
    EXPECT_FALSE(loader->isALoadableFileExtension("c.png.bak"));
    EXPECT_FALSE(loader->isALoadableFileExtension("c.Png"));
    EXPECT_FALSE(loader->isALoadableFileExtension("png"));
}

} // namespace

}  // namespace image_png_loader_test
