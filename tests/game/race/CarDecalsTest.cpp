// The decal records on their own: the paint part reader over tool-written and damaged data, the
// sprite operations on small pixel grids, the clipping rule, the shading by the base image and
// the mask rule of the drawing.
#include "cars/CarPaintWriter.h"
#include "race/CarDecals.h"

#include "support/TestSupport.h"

#include "video/CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace car_decals_test {

using namespace zorvik;
using qxtools::cars::DecalSetDescription;

// The placements in frames hold pointers into modules, so the members belong together: a copied
// Parsed would have frames that still point into the original's modules.
struct Parsed {
    DecalImageSet images;
    std::vector<DecalModule> modules;
    std::vector<DecalFrame> frames;
    DecalTables tables;
};

// Reads the bytes into a fresh heap object, whose modules stay at one address while a test
// compares pointers to them. The size is passed along because the data contains zero bytes and
// cannot be measured as a C string.
std::unique_ptr<Parsed> parse(const std::string& bytes) {
    auto p = std::make_unique<Parsed>();
    ReadDecalData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p->images, p->modules, p->frames,
                  &p->tables);
    return p;
}

// Two atlases, 300 modules (so placements need the index's bits 8-9) and three frames.
DecalSetDescription sampleSet() {
    // Module k takes its values from k, so a record read at the wrong offset shows at once: module
    // 299 is image 1 at (299, 598) with width 16 + 299 % 4 = 19. The frames hold three, one and no
    // placements, each written as module, x, y and flags.
    DecalSetDescription s;
    s.images = {"Shapes.tga", "Stripes.tga"};
    for (int k = 0; k < 300; ++k) s.modules.push_back({k % 2, k, 2 * k, 16 + k % 4, 8});
    s.frames = {{{0, 0, 0, 0}, {299, -10, 40, 5}, {1, 100, -3, 2}}, {{4, 0, 0, 0}}, {}};
    return s;
}

TEST(CarDecals, ReadsToolWrittenData) {
    const auto p = parse(qxtools::cars::buildDecalData(sampleSet()));
    ASSERT_EQ(p->images.files.size(), 2u);
    EXPECT_EQ(p->images.files.at(1), "Stripes.tga");
    ASSERT_EQ(p->modules.size(), 300u);
    EXPECT_EQ(p->modules[299].index, 299);
    EXPECT_EQ(p->modules[299].imageId, 1);
    EXPECT_EQ(p->modules[299].x, 299);
    EXPECT_EQ(p->modules[299].y, 598);
    EXPECT_EQ(p->modules[299].width, 19);
    ASSERT_EQ(p->frames.size(), 3u);
    ASSERT_EQ(p->frames[0].modules.size(), 3u);
    const DecalFrameModule& far = p->frames[0].modules[1];
    // 299 is 0x12B: the placement's index byte holds only 0x2B, and the remaining 1 travels in the
    // flag byte. The index comes back whole only if the reader joins the two.
    EXPECT_EQ(far.moduleIndex, 299);
    EXPECT_EQ(far.module, &p->modules[299]);
    EXPECT_EQ(far.x, -10);
    EXPECT_EQ(far.y, 40);
    // Bits 6-7 of the flag byte carry bits 8-9 of the module index.
    EXPECT_EQ(far.flags, 5 | 1 << 6);
    EXPECT_EQ(p->frames[0].modules[2].y, -3);
    EXPECT_EQ(p->frames[1].modules.size(), 1u);
    EXPECT_TRUE(p->frames[2].modules.empty());
    // The raw tables are kept beside the decoded frames: 3 + 1 + 0 placements of six bytes make
    // 24, and three frame records of four bytes make 12.
    EXPECT_EQ(p->tables.placements.size(), 4u * 6);
    EXPECT_EQ(p->tables.frames.size(), 3u * 4);
}

// Little-endian bytes.
std::string le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}

TEST(CarDecals, RefusesWhatRunsPastItsTables) {
    // The three counts are what must survive the damage, not what the data declares. placements
    // needs one entry for each expected frame, because the check indexes it by frame number.
    struct Case {
        const char* what;
        std::string bytes;
        size_t images, modules, frames;
        std::vector<size_t> placements; // per frame
    };
    const std::string header = le(0, 2) + le(0, 4);
    // An image entry is a name length, the name with its closing zero and a four-byte id. The
    // explicit length 4 keeps that zero, which the plain constructor would cut off. A length of 0
    // ends the list, which is the le(0, 4) after image0 in the later cases.
    const std::string image0 = le(4, 4) + std::string("A.t\0", 4) + le(0, 4);
    const std::string module0 = le(0, 1) + le(0, 2) + le(0, 2) + le(8, 2) + le(8, 2);
    // Differs from module0 only in its image id: 9 has no entry in the image list.
    const std::string module9 = le(9, 1) + le(0, 2) + le(0, 2) + le(8, 2) + le(8, 2);
    auto placement = [](int module, int x) { return le(module & 0xFF, 1) + le(x, 2) + le(0, 2) + le((module >> 8) << 6, 1); };
    // first is a position in the whole placement table, so a frame is valid only while first +
    // count stays within it. With two placements, frame(2, 1) would need three and comes out
    // empty, while frame(2, 0) fits.
    auto frame = [](int count, int first) { return le(count, 1) + le(0, 1) + le(first, 2); };
    // Damage costs as little as possible. A table cut short keeps the records that are whole:
    // three modules declared but one and three stray bytes present gives one. An unusable
    // placement disappears alone, so a frame of three keeps two. A module without an image still
    // counts, since dropping it would shift the indices of those after it; only placements that
    // use it go.
    const Case cases[] = {
        {"a name longer than the part", header + le(1000, 4) + "A.tga", 0, 0, 0, {}},
        {"an image list without its end", header + image0, 1, 0, 0, {}},
        {"a module table cut short", header + image0 + le(0, 4) + le(3, 2) + module0 + "xyz", 1, 1, 0, {}},
        {"a placement past the modules is dropped",
         header + image0 + le(0, 4) + le(1, 2) + module0 + le(3, 2) + placement(0, 1) + placement(7, 2) +
             placement(0, 3) + le(1, 2) + frame(3, 0),
         1, 1, 1, {2}},
        {"a module whose image has no name is dropped",
         header + image0 + le(0, 4) + le(2, 2) + module0 + module9 + le(2, 2) + placement(1, 1) + placement(0, 2) +
             le(1, 2) + frame(2, 0),
         1, 2, 1, {1}},
        {"a frame past the placements stays empty",
         header + image0 + le(0, 4) + le(1, 2) + module0 + le(2, 2) + placement(0, 1) + placement(0, 2) + le(2, 2) +
             frame(2, 1) + frame(2, 0),
         1, 1, 2, {0, 2}},
        {"a frame table cut short keeps its whole records",
         header + image0 + le(0, 4) + le(1, 2) + module0 + le(1, 2) + placement(0, 1) + le(3, 2) + frame(1, 0) + "zz",
         1, 1, 1, {1}},
    };
    for (const Case& c : cases) {
        // Made anew for each case and before the read, so a message left by an earlier case cannot
        // satisfy the check that this one was reported.
        qxtest::RecordingLogger log;
        const auto p = parse(c.bytes);
        EXPECT_EQ(p->images.files.size(), c.images) << c.what;
        EXPECT_EQ(p->modules.size(), c.modules) << c.what;
        // This one has to be an ASSERT, because the next loop indexes frames up to the expected
        // count.
        ASSERT_EQ(p->frames.size(), c.frames) << c.what;
        for (size_t f = 0; f < c.frames; ++f) EXPECT_EQ(p->frames[f].modules.size(), c.placements[f]) << c.what << f;
        EXPECT_FALSE(log.lines().empty()) << c.what;
    }
}

TEST(CarDecals, EveryCutOfGoodDataReadsSafely) {
    const std::string bytes = qxtools::cars::buildDecalData(sampleSet());
    // Lengths 0, 7, 14 and so on are tried. Module records are nine bytes long and 7 shares no
    // factor with 9, so over the long module table the cuts fall at each offset within a record.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        qxtest::RecordingLogger log;
        const auto p = parse(bytes.substr(0, n));
        EXPECT_LE(p->frames.size(), 3u);
        for (const DecalFrame& f : p->frames)
            for (const DecalFrameModule& m : f.modules) {
                // A placement that cannot be resolved is dropped, so one that is still listed must
                // have its module. ASSERT stops at the first null.
                ASSERT_NE(m.module, nullptr);
                EXPECT_LT(static_cast<size_t>(m.moduleIndex), p->modules.size());
            }
    }
}

// A 1-byte-a-pixel sprite of the given rows.
DecalSprite grid(const std::vector<std::string>& rows) {
    // The first row sets the width, so rows must not be empty and the others must have the same
    // length; a longer one would write outside its row.
    DecalSprite s;
    // ASSERT_TRUE cannot be used here: it returns without a value, which a function returning a
    // sprite does not allow.
    EXPECT_TRUE(s.Create(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 1));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) *s.PixelAt(static_cast<int>(x), static_cast<int>(y)) = static_cast<uint8_t>(rows[y][x]);
    return s;
}

// The inverse of grid, for one-byte pixels only. It goes by the sprite's own width and height, so
// an operation that moves the pixels but forgets to change the size is caught as well.
std::vector<std::string> rowsOf(const DecalSprite& s) {
    std::vector<std::string> rows;
    for (int y = 0; y < s.height; ++y) {
        std::string r;
        for (int x = 0; x < s.width; ++x) r += static_cast<char>(*s.PixelAt(x, y));
        rows.push_back(r);
    }
    return rows;
}

TEST(CarDecals, SpriteOperationsOnSmallGrids) {
    using Rows = std::vector<std::string>;
    struct Case {
        const char* what;
        void (DecalSprite::*op)();
        Rows in, out;
    };
    // Halving keeps the even rows and columns without averaging and rounds sizes down: 5 by 3
    // becomes 2 by 1, leaving "ac". Rotating is a clockwise quarter turn that swaps the sides, so
    // the bottom left "d" of a 3 by 2 grid becomes the top left of a 2 by 3 one.
    const Case cases[] = {
        {"halve", &DecalSprite::Halve, {"abcde", "fghij", "klmno"}, {"ac"}},
        {"halve 4x4", &DecalSprite::Halve, {"abcd", "efgh", "ijkl", "mnop"}, {"ac", "ik"}},
        {"flip rows", &DecalSprite::FlipRows, {"abc", "def", "ghi"}, {"ghi", "def", "abc"}},
        {"flip columns", &DecalSprite::FlipColumns, {"abcd", "efgh"}, {"dcba", "hgfe"}},
        {"rotate", &DecalSprite::Rotate, {"abc", "def"}, {"da", "eb", "fc"}},
        {"rotate a row", &DecalSprite::Rotate, {"abc"}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        DecalSprite s = grid(c.in);
        (s.*c.op)();
        EXPECT_EQ(rowsOf(s), c.out) << c.what;
        // Halving must also shrink the buffer; leftover bytes behind the smaller picture would not
        // show in the rows.
        EXPECT_EQ(s.pixels.size(), c.out.size() * c.out[0].size()) << c.what;
    }
    DecalSprite empty;
    EXPECT_FALSE(empty.Create(0, 4, 4));
    EXPECT_FALSE(empty.Create(4, 4, 0));
    EXPECT_TRUE(empty.pixels.empty());
}

// A B8G8R8A8 image whose pixel (x, y) is the word 0xFF000000 | x << 16 | y << 8.
boost::intrusive_ptr<video::CImage> atlas(u32 w, u32 h) {
    // The false tells the pointer to adopt the reference that a new image starts with. Adding
    // another would keep the image from ever being freed.
    boost::intrusive_ptr<video::CImage> image(new video::CImage(video::EPF_B8G8R8A8, core::dimension2d<u32>(w, h)), false);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const uint32_t v = 0xFF000000u | x << 16 | y << 8;
            std::memcpy(static_cast<uint8_t*>(image->getData()) + (y * w + x) * 4, &v, 4);
        }
    return image;
}

// Copying instead of casting avoids alignment and aliasing trouble, and matches how the test
// pixels are written.
uint32_t word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(CarDecals, CopyRectTakesTheModuleRectangle) {
    DecalImageHolder holder;
    ASSERT_TRUE(holder.Load("atlas", [](const char*) { return atlas(16, 8); }));
    DecalSprite s;
    ASSERT_TRUE(s.Create(4, 3, 4));
    // Sprite pixel (0, 0) comes from atlas pixel (5, 2) and the last one, (3, 2), from (8, 4). The
    // atlas stores its coordinates in the colour, so the expected words can be read as positions.
    ASSERT_TRUE(s.CopyRect(5, 2, holder));
    EXPECT_EQ(word(s.PixelAt(0, 0)), 0xFF050200u);
    EXPECT_EQ(word(s.PixelAt(3, 2)), 0xFF080400u);
    // A rectangle leaving the atlas, or a holder of another pixel size, copies nothing.
    EXPECT_FALSE(s.CopyRect(13, 0, holder));
    DecalSprite small;
    ASSERT_TRUE(small.Create(2, 2, 1));
    EXPECT_FALSE(small.CopyRect(0, 0, holder));
    // The holder still has the first atlas here. A failed load must let go of it, or later copies
    // would silently take pixels from the wrong image.
    EXPECT_FALSE(holder.Load("missing", [](const char*) { return boost::intrusive_ptr<video::CImage>(); }));
    EXPECT_EQ(holder.pixels, nullptr);
}

TEST(CarDecals, ImageSetDecodesEachIdOnce) {
    DecalImageSet set;
    set.AddImage(3, "three.tga");
    int loads = 0;
    const PaintImageLoader loader = [&](const char* name) {
        ++loads;
        EXPECT_STREQ(name, "three.tga");
        return atlas(4, 4);
    };
    // An unknown id is refused before the loader is asked, which the final count of one load
    // confirms.
    EXPECT_FALSE(set.SelectImage(2, loader));
    EXPECT_TRUE(set.SelectImage(3, loader));
    // Answered from the holder, as id 3 is the one already decoded.
    EXPECT_TRUE(set.SelectImage(3, loader));
    EXPECT_EQ(loads, 1);
    EXPECT_NE(set.holder.pixels, nullptr);
    set.Clear();
    EXPECT_EQ(set.decodedId, -1);
    EXPECT_EQ(set.holder.pixels, nullptr);
    // Clear drops the names along with the decoded image, so an id that worked before is unknown
    // again.
    EXPECT_FALSE(set.SelectImage(3, loader));
}

TEST(CarDecals, ClippingKeepsTheSpritesTexelMapping) {
    struct Case {
        int x, y, w, h;
        DecalClip expected;
    };
    // What is cut off at the left or top moves into srcX or srcY: x = -10 leaves 64 - 10 = 54
    // columns starting at sprite column 10. At the far edges only the size shrinks: 512 - 500 =
    // 12. Sizes are not clamped at zero, so a sprite wholly outside gets 32 - 40 = -8 or 512 - 600
    // = -88, and empty() has to accept negative values.
    const Case cases[] = {
        {-10, 5, 64, 32, {0, 5, 54, 32, 10, 0}},
        {500, 490, 64, 32, {500, 490, 12, 22, 0, 0}},
        {20, -40, 64, 32, {20, 0, 64, -8, 0, 40}},
        {600, 0, 64, 32, {600, 0, -88, 32, 0, 0}},
    };
    for (const Case& c : cases) {
        const DecalClip got = ClipDecal(c.x, c.y, c.w, c.h, 512, 512);
        EXPECT_EQ(got.dstX, c.expected.dstX) << c.x;
        EXPECT_EQ(got.dstY, c.expected.dstY) << c.x;
        EXPECT_EQ(got.width, c.expected.width) << c.x;
        EXPECT_EQ(got.height, c.expected.height) << c.x;
        EXPECT_EQ(got.srcX, c.expected.srcX) << c.x;
        EXPECT_EQ(got.srcY, c.expected.srcY) << c.x;
    }
    EXPECT_TRUE(ClipDecal(20, -40, 64, 32, 512, 512).empty());
    EXPECT_TRUE(ClipDecal(600, 0, 64, 32, 512, 512).empty());
}

// A sprite of 4-byte words.
DecalSprite wordSprite(int w, int h, uint32_t (*f)(int x, int y)) {
    DecalSprite s;
    EXPECT_TRUE(s.Create(w, h, 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = f(x, y);
            std::memcpy(s.PixelAt(x, y), &v, 4);
        }
    return s;
}

TEST(CarDecals, DrawingFollowsTheMaskAndTheSpritesAlpha) {
    constexpr int kW = 8, kH = 1;
    // Mask per column: c2 255, c1 255, c3 only, both 254, c2 255 (sprite alpha 0 there), c2 255
    // (sprite alpha 128), c1 255 and c2 255.
    const uint32_t mask[kW] = {0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFFFEFE00, 0xFF00FF00, 0xFF00FF00, 0xFFFFFF00, 0xFF000000};
    std::vector<uint8_t> texture(kW * 4), maskBytes(kW * 4);
    std::memcpy(maskBytes.data(), mask, sizeof mask);
    for (int x = 0; x < kW; ++x) {
        // Opaque black makes an untouched column easy to tell from a drawn one and keeps the blend
        // simple to work out.
        const uint32_t d = 0xFF000000u;
        std::memcpy(texture.data() + x * 4, &d, 4);
    }
    const DecalSprite s = wordSprite(kW, kH, [](int x, int) -> uint32_t {
        if (x == 4) return 0x00C86432u;
        if (x == 5) return 0x80C86432u;
        return 0xFFC86432u;
    });
    DrawDecalSprite(s, 0, 0, texture.data(), maskBytes.data(), kW, kH);
    // At alpha 128 over black the channels 200, 100 and 50 become 100, 50 and 25, and the texture
    // pixel ends with alpha 0x80 instead of its former 0xFF. At alpha 0 the pixel keeps even its
    // own alpha.
    const uint32_t expected[kW] = {0xFFC86432, 0xFFC86432, 0xFF000000, 0xFF000000,
                                   0xFF000000, 0x80643219, 0xFFC86432, 0xFF000000};
    for (int x = 0; x < kW; ++x) EXPECT_EQ(word(texture.data() + x * 4), expected[x]) << x;
}

TEST(CarDecals, APlacementLeftOfTheTextureDrawsFromItsEleventhColumn) {
    constexpr int kW = 32, kH = 4;
    std::vector<uint8_t> texture(kW * kH * 4, 0), mask(kW * kH * 4, 0);
    for (int i = 0; i < kW * kH; ++i) {
        // The mask lets every pixel through, so clipping alone decides what is drawn.
        const uint32_t green = 0xFF00FF00;
        std::memcpy(mask.data() + i * 4, &green, 4);
    }
    const DecalSprite s = wordSprite(16, 2, [](int x, int y) -> uint32_t { return 0xFF000000u | x << 16 | y << 8; });
    DrawDecalSprite(s, -10, 1, texture.data(), mask.data(), kW, kH);
    // Sprite columns 10 to 15 land in texture columns 0 to 5, and its two rows in rows 1 and 2.
    // Column 6 and row 0 must still hold the initial zero, which no sprite pixel can equal because
    // each has alpha 0xFF.
    EXPECT_EQ(word(texture.data() + (1 * kW + 0) * 4), 0xFF0A0000u);
    EXPECT_EQ(word(texture.data() + (2 * kW + 5) * 4), 0xFF0F0100u);
    EXPECT_EQ(word(texture.data() + (1 * kW + 6) * 4), 0u);
    EXPECT_EQ(word(texture.data() + (0 * kW + 0) * 4), 0u);
}

TEST(CarDecals, ShadingAddsTheBaseAroundMidGrey) {
    std::vector<uint8_t> base(4 * 4);
    const uint32_t shades[4] = {0xFF808080, 0xFFFFFFFF, 0xFF000000, 0xFF90A0B0};
    std::memcpy(base.data(), shades, sizeof shades);
    DecalSprite s = wordSprite(4, 1, [](int x, int) -> uint32_t { return x == 3 ? 0x00102030u : 0xFF405060u; });
    // Each channel gains base - 128 and stops at 0. Base 0x80 changes nothing, 0xFF adds 127 (0x40
    // becomes 0xBF), and 0x00 would take 0x40 to -64, which ends as 0.
    ShadeDecalSprite(s, 0, 0, base.data(), 4, 1);
    EXPECT_EQ(word(s.PixelAt(0, 0)), 0xFF405060u);
    EXPECT_EQ(word(s.PixelAt(1, 0)), 0xFFBFCFDFu);
    EXPECT_EQ(word(s.PixelAt(2, 0)), 0xFF000000u);
    // A transparent pixel keeps its colour.
    EXPECT_EQ(word(s.PixelAt(3, 0)), 0x00102030u);
}

} // namespace car_decals_test
