// The content tool's procedural images: each layer kind paints what its description says, the
// result depends on the description only, atlas cells follow the flip-book order, and the TGA and
// PNG files read back through the engine's loaders pixel for pixel.
#include "zorvik/collada/SceneTestSupport.h"

#include "TextureGenerator.h"

#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "support/TestSupport.h"
#include "video/CImage.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"
#include "zorvikCleanup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace texture_generator_test {

namespace {

using namespace zorvik;
using scenetest::parseJson;

// Canvas channels are floats from 0 to 1, four to a pixel. lround takes halves away from zero, so
// 0.5 gives 127.5 and then 128, which several expected values below depend on.
std::array<int, 4> rgba(const qxtools::TextureCanvas& canvas, int x, int y) {
    const float* p = canvas.at(x, y);
    std::array<int, 4> out;
    for (int k = 0; k < 4; ++k) out[k] = static_cast<int>(std::lround(p[k] * 255.f));
    return out;
}

// A refused description fails the calling test with the generator's message, but the canvas is
// still returned and the test goes on.
qxtools::TextureCanvas paint(const std::string& description) {
    qxtools::TextureCanvas canvas;
    std::string error;
    EXPECT_TRUE(qxtools::generateTexture(parseJson(description), canvas, &error)) << error;
    return canvas;
}

} // namespace

TEST(TextureGenerator, LayersPaintWhatTheyDescribe) {
    using A = std::array<int, 4>;
    // The last drop row can be traced by hand. Pixel (13, 8) has its centre at (0.84375, 0.53125),
    // which is 0.6875 and 0.0625 of the radius away from the drop's centre. The normal is (0.6875,
    // -0.0625, 0.7235), with y turned to point up, and n * 0.5 + 0.5 scaled by 255 gives 215, 120
    // and 220. In the half-transparent row alpha is 128 / 255, which leaves 127 of the white.
    const struct {
        const char* Layers;
        int X, Y;
        A Expected;
    } cases[] = {
        {R"([{"type": "fill", "color": [10, 20, 30]}])", 5, 5, A{10, 20, 30, 255}},
        {R"([{"type": "fill", "color": [10, 20, 30, 40]}])", 0, 15, A{10, 20, 30, 40}},
        // Top to bottom: black at the first row's centre (v = 1/32), white at the last.
        {R"([{"type": "linearGradient", "colors": [[0, 0, 0], [255, 255, 255]]}])", 3, 0, A{8, 8, 8, 255}},
        {R"([{"type": "linearGradient", "colors": [[0, 0, 0], [255, 255, 255]]}])", 3, 15, A{247, 247, 247, 255}},
        {R"([{"type": "linearGradient", "from": [0, 0], "to": [1, 0], "colors": [[255, 0, 0], [0, 0, 255]]}])", 15, 4, A{8, 0, 247, 255}},
        {R"([{"type": "radialGradient", "radius": 0.5, "colors": [[255, 255, 255], [0, 0, 0]]}])", 0, 0, A{0, 0, 0, 255}},
        {R"([{"type": "disc", "radius": 0.25, "color": [0, 255, 0]}])", 8, 8, A{0, 255, 0, 255}},
        {R"([{"type": "disc", "radius": 0.25, "color": [0, 255, 0]}])", 1, 1, A{0, 0, 0, 0}},
        {R"([{"type": "ring", "radius": 0.375, "width": 0.125, "color": [0, 0, 255]}])", 8, 2, A{0, 0, 255, 255}},
        {R"([{"type": "ring", "radius": 0.375, "width": 0.125, "color": [0, 0, 255]}])", 8, 8, A{0, 0, 0, 0}},
        // A drop's normal map: facing the viewer at its centre, the flat normal with alpha 0 outside.
        {R"([{"type": "drops", "blend": "replace", "softness": 0, "drops": [[0.53125, 0.53125, 0.5]]}])", 8, 8, A{128, 128, 255, 255}},
        {R"([{"type": "drops", "blend": "replace", "softness": 0, "drops": [[0.53125, 0.53125, 0.25]]}])", 0, 0, A{128, 128, 255, 0}},
        {R"([{"type": "drops", "blend": "replace", "softness": 0, "drops": [[0.5, 0.5, 0.5]]}])", 13, 8, A{215, 120, 220, 255}},
        // Blends: half-transparent red over white; white multiplied by grey; added green.
        {R"([{"type": "fill", "color": [255, 255, 255]}, {"type": "fill", "color": [255, 0, 0, 128]}])", 4, 4, A{255, 127, 127, 255}},
        {R"([{"type": "fill", "color": [255, 255, 255]}, {"type": "fill", "color": [128, 128, 128], "blend": "multiply"}])", 4, 4, A{128, 128, 128, 255}},
        {R"([{"type": "fill", "color": [100, 0, 0]}, {"type": "fill", "color": [0, 100, 0], "blend": "add"}])", 4, 4, A{100, 100, 0, 255}},
        {R"([{"type": "fill", "color": [100, 0, 0]}, {"type": "fill", "color": [0, 0, 9, 10], "blend": "replace"}])", 4, 4, A{0, 0, 9, 10}},
        {R"([{"type": "fill", "color": [0, 0, 0]}, {"type": "fill", "color": [255, 255, 255], "opacity": 0.5}])", 4, 4, A{128, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        // The canvas is 16 x 16 and pixels are sampled at their centres, (x + 0.5) / 16. Pixel 8
        // thus lies at 0.53125, the very centre of the first two drops, and pixel (8, 2) lies
        // about 0.345 from the middle, within the ring's band.
        const qxtools::TextureCanvas canvas =
            paint(std::string(R"({"width": 16, "height": 16, "layers": )") + c.Layers + "}");
        EXPECT_EQ(rgba(canvas, c.X, c.Y), c.Expected) << c.Layers;
    }
}

TEST(TextureGenerator, NoiseIsDeterministicTileableAndWithinItsColours) {
    const char* description = R"({"width": 32, "height": 32, "layers": [{"type": "noise", "seed": 5, "scale": 4,
      "octaves": 3, "colors": [[0, 0, 0], [200, 100, 50]]}]})";
    // The same text is painted twice and the float pixels are compared exactly, without rounding,
    // so any state carried over from the first run would show.
    const qxtools::TextureCanvas a = paint(description), b = paint(description);
    EXPECT_EQ(a.Pixels, b.Pixels);
    int distinct = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto p = rgba(a, x, y);
            ASSERT_LE(p[0], 200);
            // Both end colours have green at half of red, so any mix keeps that ratio. The
            // tolerance of 2 takes up the separate rounding of the two channels.
            EXPECT_EQ(std::abs(p[1] * 2 - p[0]) <= 2, true);
            // This counts changes between horizontal neighbours, not different colours. There are
            // 32 * 31 = 992 such pairs, and more than 500 have to differ, which a flat or coarsely
            // stepped image would not reach.
            if (x > 0 && p != rgba(a, x - 1, y)) ++distinct;
        }
    EXPECT_GT(distinct, 500);
    // Opposite edges meet: the lattice wraps.
    for (int y = 0; y < 32; y += 7) EXPECT_NEAR(rgba(a, 0, y)[0], rgba(a, 31, y)[0], 40) << y;
    // The seed goes from 5 to 6 and the rest stays the same, so a difference proves that the seed
    // is used.
    const qxtools::TextureCanvas other = paint(R"({"width": 32, "height": 32, "layers": [{"type": "noise", "seed": 6,
      "scale": 4, "octaves": 3, "colors": [[0, 0, 0], [200, 100, 50]]}]})");
    EXPECT_NE(a.Pixels, other.Pixels);
}

TEST(TextureGenerator, StreaksRadiateFromTheirCentreAndFadeOut) {
    const qxtools::TextureCanvas canvas = paint(R"({"width": 64, "height": 64, "layers": [{"type": "streaks",
      "center": [0.5, 0.5], "count": 8, "seed": 3, "width": 0.2, "length": 0.5, "color": [255, 255, 255]}]})");
    // Some direction carries a ray near the centre; nothing lies beyond the length.
    float nearCentre = 0.f;
    // The directions of the rays depend on the seed, so the test takes the highest alpha in the 16
    // x 16 pixels around the centre instead of naming one pixel.
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) nearCentre = std::max(nearCentre, canvas.at(x, y)[3]);
    EXPECT_GT(nearCentre, 0.3f);
    // The corner pixels lie about 0.7 from the centre, beyond the length of 0.5. Alpha must be
    // exactly 0 there, because no other layer has painted the canvas.
    EXPECT_FLOAT_EQ(canvas.at(0, 0)[3], 0.f);
    EXPECT_FLOAT_EQ(canvas.at(63, 63)[3], 0.f);
}

TEST(TextureGenerator, AtlasCellsRunRowByRowFromTheTopLeft) {
    // 8 x 4 pixels in four columns and two rows make cells of 2 x 2 pixels. Each filled cell has
    // its own red value, its index plus 1, so a swapped row or column shows up as a wrong number.
    const qxtools::TextureCanvas canvas = paint(R"({"width": 8, "height": 4, "layers": [{"type": "atlas", "columns": 4,
      "rows": 2, "cells": [[{"type": "fill", "color": [1, 0, 0]}], [{"type": "fill", "color": [2, 0, 0]}],
      [{"type": "fill", "color": [3, 0, 0]}], [{"type": "fill", "color": [4, 0, 0]}], [{"type": "fill", "color": [5, 0, 0]}],
      [{"type": "disc", "radius": 0.5, "softness": 0.5, "color": [6, 0, 0]}]]}]})");
    for (int cell = 0; cell < 8; ++cell) {
        // Cell 5, for example, is in column 1 of row 1 and starts at pixel (2, 2). The pixel read
        // is the lower right one of the cell.
        const int x = (cell % 4) * 2, y = (cell / 4) * 2;
        // Six of the eight cells are listed, so indices 6 and 7 expect 0. Cell 5 is a soft disc
        // and must still read 6: its softness may lower alpha but not the colour.
        const int expected = cell < 6 ? cell + 1 : 0;
        EXPECT_EQ(rgba(canvas, x + 1, y + 1)[0], expected) << cell;
    }
    // Cells 7 and 8 were given nothing: transparent.
    EXPECT_EQ(rgba(canvas, 7, 3)[3], 0);
}

TEST(TextureGenerator, RectsAreHardEdgedAndStarsHaveTheirTips) {
    // A rect from (0.25, 0.5) to (0.75, 1) of an 8 x 4 image covers columns 2 to 5 of rows 2 and 3
    // with its exact colour; a 5-point star shows its centre and top tip, not its notch's corner.
    const qxtools::TextureCanvas rect = paint(R"({"width": 8, "height": 4, "layers": [{"type": "fill",
      "color": [0, 0, 0]}, {"type": "rect", "color": [0, 255, 0], "from": [0.25, 0.5], "to": [0.75, 1]}]})");
    // The edges fall on pixel borders: 0.25 * 8 = 2 and 0.75 * 8 = 6 in x, 0.5 * 4 = 2 in y. Green
    // has to be exactly 0 or 255, so a blended edge pixel would fail.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(rgba(rect, x, y)[1], x >= 2 && x <= 5 && y >= 2 ? 255 : 0) << x << "," << y;
    const qxtools::TextureCanvas star = paint(R"({"width": 32, "height": 32, "layers": [{"type": "star",
      "color": [250, 210, 30], "radius": 0.46, "inner": 0.4, "points": 5}]})");
    EXPECT_EQ(rgba(star, 16, 16), (std::array<int, 4>{250, 210, 30, 255}));
    // The tip reaches 0.46 * 32 = 14.7 pixels up from the centre, and this pixel is 10.5 up,
    // inside the top arm. Row 28 is 12.5 pixels below the centre, between the two lower arms. It
    // is empty because the inner radius is a share of the outer one, 0.4 * 14.7 = 5.9 pixels; as a
    // share of the image it would reach 12.8.
    EXPECT_EQ(rgba(star, 16, 5)[3], 255);
    EXPECT_EQ(rgba(star, 16, 28)[3], 0);
    EXPECT_EQ(rgba(star, 2, 2)[3], 0);
}

// The descriptions are well-formed JSON, so the refusal has to come from the generator. The
// expected texts are fragments of the message. Two rows also check the place it names: layer 0 at
// the top level, and cell 0 layer 0 for a fault nested in an atlas.
TEST(TextureGenerator, RefusesBadDescriptions) {
    const struct {
        const char* Json;
        const char* Error;
    } cases[] = {
        {R"({"width": 0, "height": 4, "layers": []})", "\"width\" and \"height\""},
        {R"({"width": 4, "height": 5000, "layers": []})", "\"width\" and \"height\""},
        {R"({"width": 4, "height": 4})", "\"layers\" must be a list"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "sparkle"}]})", "texture layer 0: unknown layer type \"sparkle\""},
        {R"({"width": 4, "height": 4, "layers": [{"color": [1, 2, 3]}]})", "a layer needs a \"type\""},
        {R"({"width": 4, "height": 4, "layers": [{"type": "fill", "color": [1, 2]}]})", "fill layer: \"color\""},
        {R"({"width": 4, "height": 4, "layers": [{"type": "fill", "color": [1, 2, 3], "blend": "screen"}]})", "\"blend\""},
        {R"({"width": 4, "height": 4, "layers": [{"type": "disc", "radius": -1, "color": [1, 2, 3]}]})", "disc layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "linearGradient", "from": [0, 0], "to": [0, 0], "colors": [[0, 0, 0], [1, 1, 1]]}]})", "must differ"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "noise", "colors": [[0, 0, 0]]}]})", "noise layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "drops", "drops": []}]})", "drops layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "drops", "drops": [[0.5, 0.5, 0]]}]})", "drops layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "streaks", "count": 0, "color": [1, 2, 3]}]})", "streaks layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "atlas", "columns": 2, "rows": 1, "cells": [[], [], []]}]})", "atlas layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "rect", "color": [1, 2, 3], "from": [0.5, 0.5], "to": [0.2, 1]}]})", "rect layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "star", "color": [1, 2, 3], "points": 2.5}]})", "star layer"},
        {R"({"width": 4, "height": 4, "layers": [{"type": "atlas", "columns": 2, "rows": 1, "cells": [[{"type": "x"}]]}]})", "atlas cell 0 layer 0: unknown layer type"},
    };
    for (const auto& c : cases) {
        // Canvas and error are new for each case, so a message left by an earlier case cannot
        // satisfy a later one.
        qxtools::TextureCanvas canvas;
        std::string error;
        EXPECT_FALSE(qxtools::generateTexture(parseJson(c.Json), canvas, &error)) << c.Json;
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Json << "\n  gave: " << error;
    }
}

TEST(TextureGenerator, WritesTgaAndPngThatTheEngineReadsBack) {
    // Paired with runCleanupCallbacks at the end. The driver, file system and images live in the
    // inner block, so they are released before the callbacks run.
    initCleanupCallbacks();
    qxtest::TempDir dir;
    // The diagonal gradient with falling alpha and the disc left of the middle make the image
    // uneven in both directions and in all channels. Flipped rows, swapped red and blue or a lost
    // alpha channel would therefore change the bytes.
    const std::string description = R"({"width": 12, "height": 6, "layers": [
        {"type": "linearGradient", "from": [0, 0], "to": [1, 1], "colors": [[255, 0, 0, 255], [0, 0, 255, 64]]},
        {"type": "disc", "center": [0.25, 0.5], "radius": 0.2, "softness": 0.4, "color": [0, 255, 0, 200]}]})";
    qxtest::writeFileBytes(dir.file("image.json"), description);
    const std::vector<unsigned char> expected = qxtools::textureBytes(paint(description));
    {
        boost::intrusive_ptr<video::CNullDriver> driver(new video::CNullDriver(nullptr, core::dimension2di(8, 8)), false);
        for (const char* name : {"image.tga", "image.png"}) {
            std::string error;
            // The extension of the target picks the format, so one description file serves both
            // rounds.
            ASSERT_TRUE(qxtools::writeTextureFile(dir.file("image.json"), dir.file(name), &error)) << error;
            io::IFileSystem* fs = nullptr;
            CEngineObjectFactory::getActive()->createFileSystem(fs);
            // The raw pointer already carries a reference for the caller, and false makes the
            // smart pointer take it over without adding another. The same goes for the other
            // objects created here.
            boost::intrusive_ptr<io::IFileSystem> files(fs, false);
            boost::intrusive_ptr<io::IReadFile> file(files->createAndOpenFile(dir.file(name).c_str()), false);
            ASSERT_TRUE(file) << name;
            boost::intrusive_ptr<video::CImage> image(driver->getTextureManager()->createImageFromFile(file.get()), false);
            ASSERT_TRUE(image) << name;
            // The loaded image may have another channel order or pixel size, depending on the file
            // type. Converting it to RGBA with 8 bits each gives the layout of the expected bytes,
            // 12 * 6 * 4 = 288 of them.
            boost::intrusive_ptr<video::CImage> converted(new video::CImage(video::EPF_R8G8B8A8, *image), false);
            ASSERT_EQ(converted->getDimension().Width, 12u);
            const u8* data = static_cast<const u8*>(converted->getData());
            EXPECT_EQ(std::vector<unsigned char>(data, data + expected.size()), expected) << name;
        }
        std::string error;
        // The description is the same valid one as before, so the refusal is due to the .bmp
        // extension, and the message must name the two that are accepted.
        EXPECT_FALSE(qxtools::writeTextureFile(dir.file("image.json"), dir.file("image.bmp"), &error));
        EXPECT_NE(error.find(".tga or .png"), std::string::npos);
    }
    runCleanupCallbacks();
}

}  // namespace texture_generator_test
