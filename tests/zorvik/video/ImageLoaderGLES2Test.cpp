// Image files of every loader become textures through the texture manager on the OpenGL ES 2.0
// driver (Mesa, headless); the drawn texels are read back.
#include "zorvik/video/opengles/GLES2TextureTestSupport.h"

#include "ImageLoaderTestSupport.h"

#include "video/CTextureManager.h"

namespace gles2test {
// Everything below stays inside this file when unity builds join test files.
namespace image_loader_gles2_test {
namespace {

// The sides differ, so an image with x and y exchanged cannot match.
constexpr u32 W = 4;
constexpr u32 H = 2;

// Channels that survive 5-bit storage and the JPEG round trip unchanged or nearly.
STexel texelAt(u32 x, u32 y) {
    // R changes with x and G with y, so no two texels are alike. Texel (3, 1) is 208, 104, 128,
    // and no channel leaves the byte range at this size.
    return {static_cast<u8>(64 + 48 * x), static_cast<u8>(200 - 96 * y), static_cast<u8>(32 * (x + y)), 255, 0};
}

std::string rgbRows(u32 bytesPerPixel, bool bgr, bool bottomUp) {
    std::string out;
    for (u32 row = 0; row < H; ++row) {
        // Bottom-up output begins with y = H - 1, so its first bytes belong to the last row of the
        // picture. Alpha comes last in either channel order.
        const u32 y = bottomUp ? H - 1 - row : row;
        for (u32 x = 0; x < W; ++x) {
            const STexel t = texelAt(x, y);
            out += bgr ? std::string({char(t.B), char(t.G), char(t.R)}) : std::string({char(t.R), char(t.G), char(t.B)});
            if (bytesPerPixel == 4) out.push_back(static_cast<char>(t.A));
        }
    }
    return out;
}

class GLES2ImageFiles : public GLES2TextureFixture {
protected:
    void SetUp() override {
        GLES2TextureFixture::SetUp();
        // A fatal failure in SetUp makes the test body be skipped, so the test can use Driver
        // without checking it.
        ASSERT_TRUE(makeDriver());
        // Set before the test asks for its first texture, so that the option is in force when
        // textures are made.
        Driver->setOption(EDO_TEXTURE_MIPMAPS, false);
    }

    // Gives the centre of the texel's area, provided the image fills the target: with a Width of
    // 64, x = 1 gives 3 * 64 / 8 = 24, midway between 16 and 32. Staying off the borders keeps
    // rounding from picking a neighbour.
    Pixel texelOnScreen(u32 x, u32 y) {
        return pixel(static_cast<int>((2 * x + 1) * Width / (2 * W)), static_cast<int>((2 * y + 1) * Height / (2 * H)));
    }
};

TEST_F(GLES2ImageFiles, EveryFormatDrawsItsTexels) {
    auto colour = texturedMaterial("rgb", "vec4(t.rgb, 1.0)");
    ASSERT_TRUE(colour);

    qximg::BmpLayout bmp;
    bmp.width = W;
    bmp.height = H;
    bmp.pixels = qximg::bmpRows(W, H, 24, [](u32 x, u32 y) {
        const STexel t = texelAt(x, y);
        return static_cast<u32>(t.B | t.G << 8 | t.R << 16);
    });
    qximg::BmpLayout palette = bmp;
    palette.bitsPerPixel = 8;
    // Each texel gets its own palette entry, and the pixels below store that entry's index y * W +
    // x. Index 6 is texel (2, 1), as 6 % 4 = 2 and 6 / 4 = 1.
    for (u32 i = 0; i < W * H; ++i) {
        const STexel t = texelAt(i % W, i / W);
        palette.palette.push_back(static_cast<u32>(t.B | t.G << 8 | t.R << 16));
    }
    palette.pixels = qximg::bmpRows(W, H, 8, [](u32 x, u32 y) { return y * W + x; });

    qximg::TgaLayout tga;
    tga.width = W;
    tga.height = H;
    tga.depth = 32;
    tga.pixels = rgbRows(4, true, true);
    qximg::TgaLayout tgaPacked = tga;
    tgaPacked.depth = 24;
    tgaPacked.imageType = 10;
    // This bit marks rows stored from the top, so the rows below are built with bottomUp false.
    // Flag and row order must change together, or the texture is drawn upside down.
    tgaPacked.descriptor = 0x20;
    tgaPacked.pixels = qximg::tgaPack(rgbRows(3, true, false), 3);

    qximg::PngLayout png;
    png.width = W;
    png.height = H;
    png.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    png.rows = rgbRows(4, false, false);

    // JPEG blocks blur single texels, so each texel is a 16 x 16 block (one whole MCU) of the file.
    qximg::JpegLayout jpeg;
    jpeg.width = W * 16;
    jpeg.height = H * 16;
    jpeg.quality = 100;
    for (u32 y = 0; y < jpeg.height; ++y)
        for (u32 x = 0; x < jpeg.width; ++x) {
            const STexel t = texelAt(x / 16, y / 16);
            jpeg.pixels += std::string({char(t.R), char(t.G), char(t.B)});
        }

    struct Case {
        const char* file;
        std::string bytes;
        int tolerance;
    };
    const Case cases[] = {
        {"rgb.bmp", qximg::bmpFile(bmp), 2},
        {"palette.bmp", qximg::bmpFile(palette), 8}, // 5-bit channels
        {"bgra.tga", qximg::tgaFile(tga), 2},
        {"packed.tga", qximg::tgaFile(tgaPacked), 2},
        {"rgba.png", qximg::pngFile(png), 2},
        {"blocks.jpg", qximg::jpegFile(jpeg), 6},
    };
    // Every case has a file name of its own, so a texture cached by path cannot stand in for a
    // later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Folder.file(c.file);
        qxtest::writeFileBytes(path, c.bytes);
        auto texture = Driver->getTextureManager()->getTexture(path.c_str());
        ASSERT_TRUE(texture);
        // The JPEG texture is 64 x 32 but is drawn over the same area, so texelOnScreen lands in
        // the middle of a 16 x 16 block, away from the edges where colours may bleed.
        const bool blocks = std::string(c.file) == "blocks.jpg";
        EXPECT_EQ(texture->getWidth(), blocks ? W * 16 : W);
        // Nearest filtering keeps neighbouring texels from being blended into the one that is
        // read.
        setNearest(*texture);
        clear();
        drawTexture(colour, texture);
        for (u32 y = 0; y < H; ++y)
            for (u32 x = 0; x < W; ++x) {
                const STexel t = texelAt(x, y);
                EXPECT_TRUE(pixelNear(texelOnScreen(x, y), Pixel{t.R, t.G, t.B, 255}, c.tolerance)) << x << ", " << y;
            }
    }
}

} // namespace
}  // namespace image_loader_gles2_test
} // namespace gles2test
