// The glyph machinery without a screen: the blur over image views, the glyph texture cache's
// block allocator (best fit, splits, eviction, resets, generations), ".fnt" bitmap fonts made by
// the writer, and TrueType faces over Debian's DejaVu fonts.
#include "Externals/SwfPlayer/SwfTestSupport.h"

#include "swfplayer/bitmap_font.h"
#include "swfplayer/filter.h"
#include "swfplayer/freetype_provider.h"
#include "swfplayer/glyph_texture_cache.h"
#include "swfplayer/rt_file.h"

#include "swf/SwfFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace glyph_cache_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

// The path serves twice: as the place on disk that readDisk and FT_New_Face open, and as the key
// under which the game's file table holds the bytes.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// ---- blur ----

float weight0(int r) {
    // This is the weight of the centre pixel in a normalised Gaussian with a sigma of half the
    // radius. The centre term is exp(0) = 1, so its share is 1 / sum. The radius must be at least
    // 1, because r = 0 would divide zero by zero.
    const float sigma = r / 2.0f;
    float sum = 0;
    for (int i = -r; i <= r; i++) sum += std::exp(-(i * i) / (2 * sigma * sigma));
    return 1.0f / sum;
}

TEST(TextBlur, RadiusZeroInOneDirectionLeavesItAndStillDeliversThroughTheDestination) {
    struct Case {
        const char* name;
        float bx, by;
        bool expectSourceBuffer; // 0 or 2 passes end in the source buffer
    };
    // A direction with a radius of 0 is skipped, and each pass that runs moves the image to the
    // other buffer. One pass ends in b; two passes go from a to b and back to a.
    const Case cases[] = {{"no pass", 0, 0, true}, {"x only", 2, 0, false}, {"y only", 0, 2, false}, {"both", 2, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 9 x 9 image with one bright column at x = 4 (and every row alike).
        std::vector<std::uint8_t> a(81, 0), b(81, 0);
        for (int y = 0; y < 9; y++) a[y * 9 + 4] = 200;
        filter_job job;
        job.m_filter.m_type = filter::BLUR;
        job.m_filter.m_blur_x = c.bx;
        job.m_filter.m_blur_y = c.by;
        job.m_source = image_view{a.data(), 0, 0, 9, 9, 9, 1};
        job.m_destination = image_view{b.data(), 0, 0, 9, 9, 9, 1};
        apply_filter(&job);
        // apply_filter repoints the job's destination to wherever the last pass ended. Callers
        // must read the result through the job, since b holds no finished image in the "no pass"
        // and "both" cases.
        EXPECT_EQ(job.m_destination.m_data, c.expectSourceBuffer ? a.data() : b.data());
        const std::uint8_t* out = job.m_destination.m_data;
        // The vertical blur of a column that is the same in every row changes nothing in the
        // middle rows; the horizontal blur spreads the column.
        if (c.bx == 0) {
            EXPECT_EQ(out[4 * 9 + 4], 200);
            EXPECT_EQ(out[4 * 9 + 3], 0);
        } else {
            EXPECT_LT(out[4 * 9 + 4], 200);
            EXPECT_GT(out[4 * 9 + 3], 0);
        }
        // Rows outside the image add nothing and the weights are not rescaled. With a radius of 2,
        // row 0 loses two of its five weights, while row 4 reaches rows 2 to 6 and keeps them all.
        if (c.by != 0) EXPECT_LT(out[0 * 9 + 4], out[4 * 9 + 4]) << "the top row darkens at the border";
    }
}

TEST(TextBlur, OnePixelWideImageKeepsTheCentreWeightOfItsValue) {
    std::vector<std::uint8_t> a = {100, 100, 100}, b(3, 0);
    filter_job job;
    job.m_filter.m_type = filter::BLUR;
    job.m_filter.m_blur_x = 3;
    job.m_source = image_view{a.data(), 0, 0, 1, 3, 1, 1};
    job.m_destination = image_view{b.data(), 0, 0, 1, 3, 1, 1};
    apply_filter(&job);
    // With no neighbours to the left or right, just the centre weight remains. For a radius of 3
    // the sum is about 3.694 and the weight about 0.2707, so 100 becomes 27.07 and is cut to 27.
    for (int y = 0; y < 3; y++) EXPECT_EQ(job.m_destination.m_data[y], static_cast<int>(weight0(3) * 100)) << y;
}

TEST(TextBlur, ViewsWorkOnSubRectanglesAndHugeRadiiAreClamped) {
    // A 4 x 3 window at byte 2, row 1 of a 10-byte-pitch buffer; bytes outside stay untouched.
    std::vector<std::uint8_t> a(60, 7), b(60, 9);
    for (int y = 1; y < 4; y++)
        for (int x = 2; x < 6; x++) a[y * 10 + x] = 120;
    filter_job job;
    job.m_filter.m_type = filter::BLUR;
    job.m_filter.m_blur_x = 1;
    // The view gives the data, the x and y offset, width, height, pitch and bytes per pixel. The
    // pitch stays that of the whole buffer, 10, although the window is 4 wide.
    job.m_source = image_view{a.data(), 2, 1, 4, 3, 10, 1};
    job.m_destination = image_view{b.data(), 2, 1, 4, 3, 10, 1};
    apply_filter(&job);
    EXPECT_EQ(job.m_destination.m_data, b.data());
    EXPECT_EQ(b[0], 9);
    // Columns 1 and 6 flank the window's columns 2 to 5. A pass that ran one pixel too far would
    // replace the 9 here.
    EXPECT_EQ(b[1 * 10 + 1], 9);
    EXPECT_EQ(b[1 * 10 + 6], 9);
    // Inner pixels sum all three weights: 120 kept (within truncation); edge pixels lose one.
    EXPECT_NEAR(b[1 * 10 + 3], 120, 1);
    // A radius of 1 gives weights of about 0.787 in the centre and 0.107 on each side. The edge
    // pixel lacks one side, so 120 drops to about 107.
    EXPECT_LT(b[1 * 10 + 2], 110);

    // A radius of 10,000 blurs like 128 and stays inside the kernel.
    std::vector<std::uint8_t> c(300, 0), d(300, 0), e(300, 0), f(300, 0);
    // The bright pixel sits in the middle, so a reach of 128 covers columns 22 to 278 and the
    // whole kernel fits into the 300 pixels that are compared.
    c[150] = 255;
    e[150] = 255;
    filter_job big, clamp;
    big.m_filter.m_type = clamp.m_filter.m_type = filter::BLUR;
    big.m_filter.m_blur_x = 10000;
    clamp.m_filter.m_blur_x = 128;
    big.m_source = image_view{c.data(), 0, 0, 300, 1, 300, 1};
    big.m_destination = image_view{d.data(), 0, 0, 300, 1, 300, 1};
    clamp.m_source = image_view{e.data(), 0, 0, 300, 1, 300, 1};
    clamp.m_destination = image_view{f.data(), 0, 0, 300, 1, 300, 1};
    apply_filter(&big);
    apply_filter(&clamp);
    EXPECT_EQ(std::memcmp(big.m_destination.m_data, clamp.m_destination.m_data, 300), 0);
}

// ---- the cache ----

// A source of plain glyphs of given sizes: code -> (w, h); every texel 0xAB.
struct SizedSource : glyph_image_source {
    std::map<int, std::pair<int, int>> sizes;
    // One buffer backs the images of every code, so width times height must not exceed 4096. The
    // largest glyph used here, 40 x 40, needs 1600 bytes.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(4096, 0xAB);
    // Counts requests, including those for codes that are not in the table. A lookup answered from
    // the cache leaves it unchanged, which is how a test tells a hit from a miss.
    int asked = 0;
    bool get_glyph(glyph_image* image, int code, int, glyph_metrics*) override {
        asked++;
        auto it = sizes.find(code);
        if (it == sizes.end()) return false;
        image->m_width = it->second.first;
        image->m_height = it->second.second;
        // One byte per texel and no padding, so the pitch equals the width.
        image->m_pitch = image->m_width;
        image->m_pixels = pixels.data();
        return true;
    }
};

TEST(GlyphTextureCache, GlyphsKeepABorderOfOneTexel) {
    struct Case {
        int w, h;
        float cellW, cellH;
    };
    // A cell is the glyph plus one border texel, rounded up to a multiple of 16. So 15 + 1 fits
    // into 16, 16 + 1 needs 32 and 40 + 1 needs 48, while an empty glyph still takes one block of
    // 16 x 16.
    const Case cases[] = {{15, 15, 16, 16}, {16, 16, 32, 32}, {1, 40, 16, 48}, {0, 0, 16, 16}};
    for (const Case& c : cases) {
        glyph_texture_cache cache(256, 256, 1, false);
        SizedSource src;
        src.sizes[65] = {c.w, c.h};
        rect r;
        ASSERT_TRUE(cache.get_glyph_rect(65, &src, 12, &r)) << c.w;
        EXPECT_EQ(r.width(), c.cellW) << c.w;
        EXPECT_EQ(r.height(), c.cellH) << c.w;
    }
}

TEST(GlyphTextureCache, AFirstBlockSplitsAnEmptyCacheRightAndBelow) {
    // The cache hands out blocks of 16 texels, so this one is a grid of 4 x 4 cells numbered row
    // by row. Taking cell 0 leaves three cells to its right, from index 1, and three full rows
    // beneath, from index 4.
    glyph_texture_cache cache(64, 64, 1, false);
    glyph_texture_cache::cell* c = cache.allocate(16, 16);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cache.cell_index(c), 0);
    ASSERT_EQ(cache.free_regions().size(), 2);
    const glyph_texture_cache::cell* right = cache.free_regions()[0];
    const glyph_texture_cache::cell* below = cache.free_regions()[1];
    EXPECT_EQ(cache.cell_index(right), 1);
    EXPECT_EQ(right->m_width, 3);
    EXPECT_EQ(right->m_height, 1);
    EXPECT_EQ(cache.cell_index(below), 4);
    EXPECT_EQ(below->m_width, 4);
    EXPECT_EQ(below->m_height, 3);
    // Best fit: a 16 x 16 block comes out of the narrow 3 x 1 region, not the wide one.
    glyph_texture_cache::cell* next = cache.allocate(16, 16);
    EXPECT_EQ(cache.cell_index(next), 1);
    // A region larger than any free one fails.
    EXPECT_EQ(cache.allocate(64, 64), nullptr);
}

TEST(GlyphTextureCache, EvictionTakesTheOldestRegionThatFits) {
    glyph_texture_cache cache(64, 64, 1, false);
    SizedSource src;
    // 10 + 1 rounds up to one block, 20 + 1 to two blocks each way. The four glyphs need 1 + 4 + 4
    // + 1 = 10 of the 16 blocks, and the order of adding sets their age.
    src.sizes = {{1, {10, 10}}, {2, {20, 20}}, {3, {20, 20}}, {4, {10, 10}}};
    for (int code : {1, 2, 3, 4}) ASSERT_TRUE(cache.add_glyph(code, &src, 8));
    const std::uint64_t before = cache.get_generation();
    // Code 1 is older but only one block; code 2 is the oldest 2 x 2 region.
    glyph_texture_cache::cell* evicted = cache.evict(32, 32);
    ASSERT_NE(evicted, nullptr);
    EXPECT_EQ(cache.find(glyph_texture_cache::make_key(&src, 2, 8)), nullptr);
    EXPECT_NE(cache.find(glyph_texture_cache::make_key(&src, 1, 8)), nullptr);
    EXPECT_NE(cache.find(glyph_texture_cache::make_key(&src, 3, 8)), nullptr);
    EXPECT_EQ(cache.get_reset_generation(), before);
    // The oldest one-block region is code 1 now that a smaller size is asked.
    cache.evict(16, 16);
    EXPECT_EQ(cache.find(glyph_texture_cache::make_key(&src, 1, 8)), nullptr);
    // 128 texels are 8 blocks in a cache that is 4 blocks wide. No eviction can make such a
    // region, so the answer is null.
    EXPECT_EQ(cache.evict(128, 16), nullptr);
}

TEST(GlyphTextureCache, AGlyphThatFitsNowhereResetsTheCacheAndGenerationsCount) {
    glyph_texture_cache cache(32, 32, 1, false);
    SizedSource src;
    // 20 + 1 rounds up to 32, the full side of this cache, so glyphs 1 and 2 can never be held
    // together.
    src.sizes = {{1, {20, 20}}, {2, {20, 20}}, {3, {10, 10}}};
    const std::uint64_t g0 = cache.get_generation();
    EXPECT_EQ(cache.get_reset_generation(), g0);
    rect r;
    ASSERT_TRUE(cache.get_glyph_rect(1, &src, 8, &r));
    // Adding a glyph advances the generation but not the reset generation, which marks the point
    // before which rectangles are stale.
    EXPECT_EQ(cache.get_generation(), g0 + 1);
    EXPECT_EQ(cache.get_reset_generation(), g0);
    // The 2 x 2-block glyph fills the cache; the next one only fits after a reset.
    ASSERT_TRUE(cache.get_glyph_rect(2, &src, 8, &r));
    // The count goes g0 + 1 for the first glyph, g0 + 2 for the reset and g0 + 3 for the second
    // glyph. A rectangle obtained at g0 + 1 lies before the reset at g0 + 2, so its holder can
    // tell that it has to ask again.
    EXPECT_EQ(cache.get_reset_generation(), g0 + 2) << "reset after the first glyph";
    EXPECT_EQ(cache.get_generation(), g0 + 3);
    EXPECT_EQ(cache.glyph_count(), 1);
    EXPECT_EQ(cache.find(glyph_texture_cache::make_key(&src, 1, 8)), nullptr);
    // A glyph its source lacks leaves the cache as it is.
    EXPECT_FALSE(cache.get_glyph_rect(99, &src, 8, &r));
    EXPECT_EQ(cache.glyph_count(), 1);
    EXPECT_EQ(cache.get_reset_generation(), g0 + 2);
    // A glyph larger than the whole cache is missing, without looping.
    src.sizes[5] = {40, 40};
    // 40 + 1 rounds up to 48, more than the 32 texels of a side. Even an emptied cache can't hold
    // it, so the attempt has to end in failure, not in another reset.
    EXPECT_FALSE(cache.get_glyph_rect(5, &src, 8, &r));
}

TEST(GlyphTextureCache, OnlyTheLowEightBitsOfTheSizeCount) {
    glyph_texture_cache cache(64, 64, 1, false);
    SizedSource src;
    src.sizes[65] = {8, 8};
    rect a, b;
    ASSERT_TRUE(cache.get_glyph_rect(65, &src, 10, &a));
    // 266 is 256 + 10, so its low eight bits are 10 and it finds the entry made for size 10. The
    // source is not asked a second time, and the larger size gets the smaller image.
    ASSERT_TRUE(cache.get_glyph_rect(65, &src, 266, &b));
    EXPECT_EQ(src.asked, 1);
    EXPECT_EQ(a.m_x_min, b.m_x_min);
    EXPECT_EQ(a.m_y_min, b.m_y_min);
}

// ---- bitmap fonts ----

std::map<std::string, std::vector<std::uint8_t>>& files() {
    // The table is a function-local static, built on first use. The lambdas in GameFiles capture
    // nothing and reach their data through these functions.
    static std::map<std::string, std::vector<std::uint8_t>> f;
    return f;
}
std::map<std::string, std::string>& fontMap() {
    static std::map<std::string, std::string> m;
    return m;
}
int& opens() {
    // Counts successful opens, which lets a test see whether a provider reused a font or read its
    // file again.
    static int n = 0;
    return n;
}

std::vector<std::uint8_t> readDisk(const char* path) {
    // A file that can't be opened gives an empty vector, not an error. A test that depends on the
    // contents must check for that itself.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The game's file opener and font lookup over the tables above.
struct GameFiles {
    GameFiles() {
        // The tables outlive a test, so entries left by the previous one are dropped before the
        // hooks are installed.
        files().clear();
        fontMap().clear();
        opens() = 0;
        set_game_file_opener([](const char* path) -> zorvik::io::IReadFile* {
            auto it = files().find(path);
            if (it == files().end()) return nullptr;
            opens()++;
            return new swftest::StringReadFile(std::string(it->second.begin(), it->second.end()));
        });
        set_font_file_lookup([](const char* name, bool bold, bool italic, char* path, int size) {
            // The style is appended to the name, B before I: bold "Pixel" is looked up as
            // "PixelB", and bold italic would be "PixelBI". A style without its own entry fails
            // and does not fall back to the plain name.
            std::string key = std::string(name) + (bold ? "B" : "") + (italic ? "I" : "");
            auto it = fontMap().find(key);
            if (it == fontMap().end()) return false;
            // snprintf cuts a path that is too long for the caller's buffer and still ends it with
            // a zero byte.
            std::snprintf(path, static_cast<std::size_t>(size), "%s", it->second.c_str());
            return true;
        });
    }
    ~GameFiles() {
        // Both hooks are global, so they are taken out when the test ends. Tests declare this
        // object ahead of their providers, which are therefore destroyed while the hooks are still
        // in place.
        set_game_file_opener(nullptr);
        set_font_file_lookup(nullptr);
    }
};

std::uint32_t px(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint32_t v;
    const std::uint8_t bytes[4] = {a, r, g, b};
    // Copying the bytes fixes their order in memory as a, r, g, b on any machine. Shifting them
    // into an integer would make the order depend on the byte order of the processor, and the
    // memcmp against decoded pixels would fail on some.
    std::memcpy(&v, bytes, 4);
    return v;
}

// Three glyphs from code 65, the middle one absent; 4 x 3 cells.
sw::BitmapFontDesc threeGlyphs() {
    sw::BitmapFontDesc d;
    d.cellWidth = 4;
    d.cellHeight = 3;
    d.baseline = 2;
    d.sizeValue = 12;
    d.advanceBase = 5;
    d.firstCode = 65;
    sw::BitmapGlyph a;
    a.left = 1;
    a.right = 2;
    // Runs (repeat packets) and changing pixels (literal packets).
    a.pixels = {px(255, 1, 2, 3), px(255, 1, 2, 3), px(255, 1, 2, 3), px(9, 9, 9, 9), px(8, 8, 8, 8), px(7, 7, 7, 7),
                px(6, 6, 6, 6), px(0, 0, 0, 0), px(0, 0, 0, 0), px(0, 0, 0, 0), px(0, 0, 0, 0), px(5, 4, 3, 2)};
    sw::BitmapGlyph missing;
    // The absent glyph keeps its place in the list, because a code is found by position: 65, 66
    // and 67 are entries 0, 1 and 2. Dropping it would move the last glyph to code 66.
    missing.present = false;
    sw::BitmapGlyph c;
    c.pixels.assign(12, px(200, 10, 20, 30));
    d.glyphs = {a, missing, c};
    return d;
}

TEST(BitmapFont, GlyphsDecodeKeptOrStreamedWithinTheirCodes) {
    GameFiles game;
    const sw::BitmapFontDesc desc = threeGlyphs();
    files()["pixel.fnt"] = sw::writeBitmapFont(desc);
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "streamed");
        bitmap_glyph_provider provider(64, 64, keep);
        smart_ptr<bitmap_font> f(provider.create_font("pixel.fnt"));
        ASSERT_TRUE(f->is_loaded());
        // 1024 / (12 * 20) is about 4.267, and times the size value of 12 this gives 51.2.
        EXPECT_FLOAT_EQ(f->get_scale(), 12 * (1024.0f / (12 * 20.0f)));
        glyph_image image;
        glyph_metrics metrics;
        struct Probe {
            int code;
            bool present;
        };
        // 64 and 68 lie just outside the font's codes, while 66 is inside but marked absent. These
        // are separate reasons for a refusal, and both must give false.
        for (Probe p : {Probe{64, false}, Probe{65, true}, Probe{66, false}, Probe{67, true}, Probe{68, false}})
            EXPECT_EQ(f->get_glyph(&image, p.code, 12, &metrics), p.present) << p.code;
        ASSERT_TRUE(f->get_glyph(&image, 65, 12, &metrics));
        EXPECT_EQ(image.m_width, 4);
        EXPECT_EQ(image.m_height, 3);
        // Pixels take four bytes each, so a row of 4 has a pitch of 16 and the three rows fill the
        // 48 bytes compared next.
        EXPECT_EQ(image.m_pitch, 16);
        EXPECT_EQ(std::memcmp(image.m_pixels, desc.glyphs[0].pixels.data(), 48), 0);
        EXPECT_EQ(metrics.m_left, 1);
        EXPECT_EQ(metrics.m_baseline, 2);
        // The sum is 7, and 7 * 4.267 = 29.87 is cut to 29.
        EXPECT_EQ(metrics.m_advance, static_cast<int>((5 + 1 - 1 + 2) * (1024.0 / (12 * 20.0))));
        // Metrics are optional; a null pointer still delivers the image.
        ASSERT_TRUE(f->get_glyph(&image, 67, 12, nullptr));
        for (int i = 0; i < 12; i++) EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(image.m_pixels)[i], px(200, 10, 20, 30));
        // A size under one pixel has no glyph.
        EXPECT_FALSE(f->get_glyph(&image, 65, 0, &metrics));
    }
}

TEST(BitmapFont, ProviderPlacesGlyphsAndRemembersNames) {
    GameFiles game;
    files()["pixel.fnt"] = sw::writeBitmapFont(threeGlyphs());
    fontMap()["PixelB"] = "pixel.fnt";
    fontMap()["Pixel"] = "pixel.fnt";
    fontMap()["Vector"] = "vector.ttf";
    bitmap_glyph_provider provider(64, 64, true);
    bitmap_font* bold = provider.get_font_by_name("Pixel", true, false);
    ASSERT_NE(bold, nullptr);
    // The plain and bold names map to one path, and fonts are shared by file, not by name. That is
    // why the file is opened just once for both.
    EXPECT_EQ(provider.get_font_by_name("Pixel", false, false), bold) << "same file, same font";
    EXPECT_EQ(provider.get_font_by_name("Vector", false, false), nullptr) << "not a .fnt file";
    EXPECT_EQ(provider.get_font_by_name("Nothing", false, true), nullptr);
    EXPECT_EQ(opens(), 1);
    float placement[4];
    float advance = 0;
    EXPECT_EQ(provider.get_glyph(bold, 65, 12, placement, &advance), provider.get_cache()->get_texture());
    // Placement is measured in shares of the 16 x 16 cell. The 4 x 3 glyph covers 0.25 by 0.1875
    // of it; its left offset of one pixel in four gives 0.0625 and its baseline of two rows in
    // three gives 0.125.
    EXPECT_FLOAT_EQ(placement[1], 4.0f / 16);
    EXPECT_FLOAT_EQ(placement[3], 3.0f / 16);
    EXPECT_FLOAT_EQ(placement[0], placement[1] * 1 / 4);
    EXPECT_FLOAT_EQ(placement[2], placement[3] * 2 / 3);
    // The cut to a whole number comes before the factor of 20: 29 * 20 = 580, whereas scaling
    // first would give about 597.
    EXPECT_FLOAT_EQ(advance, static_cast<int>((5 + 1 - 1 + 2) * (1024.0 / 240)) * 20.0f);
    EXPECT_EQ(provider.get_glyph(bold, 66, 12, placement, &advance), nullptr);
    // The cache takes the colour glyph through the font as a glyph source.
    rect r;
    ASSERT_TRUE(provider.get_cache()->get_glyph_rect(65, bold, 12, &r));
    EXPECT_EQ(r.width(), 16);
}

TEST(BitmapFont, NoCacheLogsAndBrokenHeadersLoadNothing) {
    GameFiles game;
    files()["pixel.fnt"] = sw::writeBitmapFont(threeGlyphs());
    {
        swftest::LogRecorder log;
        // A size of 0 x 0 means a provider without a cache. The font can still be created, and it
        // is the request for a glyph that logs and returns null.
        bitmap_glyph_provider provider(0, 0, true);
        smart_ptr<bitmap_font> f(provider.create_font("pixel.fnt"));
        float placement[4];
        float advance;
        EXPECT_EQ(provider.get_glyph(f.get_ptr(), 65, 12, placement, &advance), nullptr);
        EXPECT_TRUE(log.contains("bitmap texture cache not initialized\n"));
    }
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        bool loads;
    };
    // Header numbers are stored with the most significant byte first: i = 0 takes the top eight
    // bits, i = 3 the lowest.
    auto setBe32 = [](std::vector<std::uint8_t>& f, int at, std::uint32_t v) {
        for (int i = 0; i < 4; i++) f[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // Width is at byte 16 and height at byte 20. A limit on the area alone is not enough: 0x10000
    // * 0x10000 wraps to 0 in 32 bits, a zero side hides a huge other one, and 4096 x 4 is less
    // area than the accepted 256 x 256. Damage confined to offsets, records or the size value
    // still leaves a font that loads.
    const Case cases[] = {
        {"glyph count beyond the file", [&](auto& f) { setBe32(f, 12, 0x40000000u); }, false},
        {"cell beyond the size cap", [&](auto& f) { setBe32(f, 16, 0x10000u); setBe32(f, 20, 0x10000u); }, false},
        {"height 0 beside a huge width", [&](auto& f) { setBe32(f, 16, 671088640u); setBe32(f, 20, 0); }, false},
        {"width 0 beside the largest height", [&](auto& f) { setBe32(f, 16, 0); setBe32(f, 20, 0x7FFFFFFFu); }, false},
        {"a side past 1024 in a small area", [&](auto& f) { setBe32(f, 16, 4096); setBe32(f, 20, 4); }, false},
        {"the largest cell", [&](auto& f) { setBe32(f, 16, 256); setBe32(f, 20, 256); }, true},
        {"shorter than a header", [](auto& f) { f.resize(30); }, false},
        {"an offset beyond the file", [&](auto& f) { setBe32(f, 44, 0x7FFFFFF0u); }, true},
        {"records cut short", [](auto& f) { f.resize(f.size() - 10); }, true},
        {"size value 0", [&](auto& f) { setBe32(f, 28, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = sw::writeBitmapFont(threeGlyphs());
        c.damage(bytes);
        files()["broken.fnt"] = bytes;
        for (bool keep : {true, false}) {
            bitmap_glyph_provider provider(64, 64, keep);
            smart_ptr<bitmap_font> f(provider.create_font("broken.fnt"));
            EXPECT_EQ(f->is_loaded(), c.loads);
            glyph_image image;
            glyph_metrics metrics;
            // Codes 60 to 69 cover the font's three and both sides of them. The results are not
            // compared: the font, the provider and the cache just have to return, whatever the
            // damaged bytes say.
            for (int code = 60; code < 70; code++) {
                f->get_glyph(&image, code, 12, &metrics);
                float placement[4];
                float advance = 0;
                provider.get_glyph(f.get_ptr(), code, 12, placement, &advance);
                rect r;
                provider.get_cache()->get_glyph_rect(code, f.get_ptr(), 12, &r);
            }
        }
    }
}

TEST(GlyphCache, CellSizesStayFiniteForAnyImageSize) {
    const struct {
        int pixels;
        int cell;
    } cases[] = {{-7, 16}, {0, 16}, {15, 16}, {16, 32}, {1000, 1008}, {(1 << 20) - 1, 1 << 20}, {0x7FFFFFFF, 1 << 20}};
    // One border texel is added and the sum rounded up to 16, so 1000 gives 1001 and then 1008.
    // Negative sizes count as empty, and the result stops at 1 << 20, since adding 1 to 0x7FFFFFFF
    // would overflow an int.
    for (const auto& c : cases) EXPECT_EQ(glyph_texture_cache::cell_size(c.pixels), c.cell) << c.pixels;
}

// ---- TrueType faces ----

struct DejaVuFiles : GameFiles {
    DejaVuFiles() {
        // The base constructor has already cleared the tables and installed the hooks; entries
        // made before it ran would be lost.
        files()[kDejaVu] = readDisk(kDejaVu);
        files()[kDejaVuBold] = readDisk(kDejaVuBold);
        fontMap()["DejaVu Sans"] = kDejaVu;
        fontMap()["DejaVu SansB"] = kDejaVuBold;
        fontMap()["Sans Alias"] = kDejaVu;
    }
};

TEST(FreeTypeFaces, FacesAreSharedAndAbsencesRemembered) {
    DejaVuFiles game;
    ASSERT_FALSE(files()[kDejaVu].empty()) << "fonts-dejavu-core is installed by scripts/install-deps.sh";
    swftest::LogRecorder log;
    freetype_provider provider(0, 0);
    ASSERT_TRUE(provider.is_available());
    face_entity* bold = provider.get_face("DejaVu Sans", true, false);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(provider.get_face("DejaVu Sans", true, false), bold);
    EXPECT_EQ(opens(), 1);
    face_entity* plain = provider.get_face("DejaVu Sans", false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, bold);
    // The alias has another name but the same path, so it gets the existing face and the number of
    // opens stays at 2.
    EXPECT_EQ(provider.get_face("Sans Alias", false, false), plain) << "one file, one face";
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(provider.get_face("Nowhere", false, false), nullptr);
    EXPECT_EQ(provider.get_face("Nowhere", false, false), nullptr);
    // Two requests give one message, because a name without a file is remembered as absent. A file
    // that fails to open as a font is not remembered, so below the message appears twice.
    EXPECT_EQ(log.count("can't find font file 'Nowhere'\n"), 1);
    // A file that is not a font logs and is tried again next time.
    files()["junk.ttf"] = {1, 2, 3, 4};
    fontMap()["Junk"] = "junk.ttf";
    EXPECT_EQ(provider.get_face("Junk", false, false), nullptr);
    EXPECT_EQ(provider.get_face("Junk", false, false), nullptr);
    EXPECT_EQ(log.count("some error opening font 'junk.ttf'\n"), 2);
}

TEST(FreeTypeFaces, MetricsAndOwnTexturesWithoutACache) {
    DejaVuFiles game;
    freetype_provider provider(0, 0);
    float placement[4];
    float advance = 0;
    // No render handler is installed, so the glyph texture is the empty one; the metrics count.
    provider.get_glyph('H', "DejaVu Sans", false, false, 32, placement, &advance);
    // The expected values come from a separate FreeType library that reads the same file at the
    // same pixel size, so they don't depend on the provider's own arithmetic.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, kDejaVu, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 32);
    ASSERT_EQ(FT_Load_Char(face, 'H', FT_LOAD_RENDER), 0);
    // This refers to the face's glyph slot, not to a copy, so it holds good until the next glyph
    // is loaded into this face.
    const FT_Bitmap& b = face->glyph->bitmap;
    // FreeType gives the advance in 1/64 pixel, and the provider in units of 1024 to the font
    // size; 1024 / 64 leaves the factor 16. An advance of 20 pixels would be 1280 units, and 1280
    // * 16 / 32 = 640.
    EXPECT_FLOAT_EQ(advance, face->glyph->metrics.horiAdvance * 16.0f / 32);
    // Without a cache a glyph gets a texture of its own, whose sides are powers of two, at least 4
    // wide and 1 high. A pitch of 20 would lead to a width of 32, and placement is a share of
    // that.
    int tw = 4;
    while (tw < b.pitch) tw <<= 1;
    int th = 1;
    while (th < static_cast<int>(b.rows)) th <<= 1;
    EXPECT_FLOAT_EQ(placement[1], static_cast<float>(b.width) / tw);
    EXPECT_FLOAT_EQ(placement[3], static_cast<float>(b.rows) / th);
    // Bearing and height are both in 1/64 pixel, so the unit cancels and leaves the part of the
    // glyph's height that lies above the baseline.
    EXPECT_FLOAT_EQ(placement[2], placement[3] * static_cast<float>(face->glyph->metrics.horiBearingY) / face->glyph->metrics.height);
    // Sizes under one pixel are missing glyphs.
    EXPECT_EQ(provider.get_glyph('H', "DejaVu Sans", false, false, 0, placement, &advance), nullptr);
    // The face goes first, because closing the library also frees the faces that belong to it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(FreeTypeFaces, OutlineAndBlurGrowTheCachedRegion) {
    DejaVuFiles game;
    freetype_provider provider(256, 256);
    face_entity* face = provider.get_face("DejaVu Sans", false, false);
    ASSERT_NE(face, nullptr);
    // The test measures with the provider's own face, so the size set here must be the 40 that is
    // asked for below.
    FT_Set_Pixel_Sizes(face->m_face, 0, 40);
    ASSERT_EQ(FT_Load_Char(face->m_face, 'W', FT_LOAD_RENDER), 0);
    const int pitch = std::abs(face->m_face->glyph->bitmap.pitch);
    const int rows = static_cast<int>(face->m_face->glyph->bitmap.rows);
    // Rounds up to a multiple of 16, at least 16. The table adds the border texel beforehand: a
    // pitch of 37 becomes 38 and then 48.
    auto up16 = [](int v) { return v < 16 ? 16 : (v + 15) & ~15; };
    struct Case {
        int outline, bx, by;
        int w, h;
    };
    // An outline or blur grows the glyph on both sides, and the border adds one more: outline 2
    // gives 2 * 2 + 1 = 5, blur 3 gives 7 across and blur 1 gives 3 down. The last case has both,
    // and there just the outline counts: 2 * 1 + 1 = 3, whatever the blur of 9.
    const Case cases[] = {{0, 0, 0, up16(pitch + 1), up16(rows + 1)},
                          {2, 0, 0, up16(pitch + 5), up16(rows + 5)},
                          {0, 3, 1, up16(pitch + 7), up16(rows + 3)},
                          {1, 9, 9, up16(pitch + 3), up16(rows + 3)}};
    for (const Case& c : cases) {
        rect r;
        ASSERT_TRUE(provider.get_cached_glyph_rect(provider.get_cache(), 'W', face, 40, c.outline, c.bx, c.by, &r));
        EXPECT_EQ(r.width(), c.w) << c.outline << " " << c.bx;
        EXPECT_EQ(r.height(), c.h) << c.outline << " " << c.by;
    }
    // Outline and blur have to be part of the cache key. Otherwise the later cases would find the
    // plain glyph's region, which has no room for the effect.
    EXPECT_EQ(provider.get_cache()->glyph_count(), 4) << "each effect is its own entry";
}

// A render handler whose alpha textures are memory the cache can write.
struct MemoryTexture : bitmap_info {
    // The memory starts at zero with one byte per texel, so a non-zero byte can only come from a
    // write by the cache.
    MemoryTexture(int w, int h) : m_w(w), m_h(h), m_pixels(static_cast<size_t>(w) * h, 0) {}
    unsigned char* lock() override { return m_pixels.data(); }
    int get_width() const override { return m_w; }
    int get_height() const override { return m_h; }
    int m_w, m_h;
    std::vector<std::uint8_t> m_pixels;
};
struct MemoryTextures : render_handler {
    bitmap_info* create_bitmap_info_alpha(int w, int h, const std::uint8_t*) override { return new MemoryTexture(w, h); }
};

TEST(FreeTypeFaces, AOneRowGlyphIsCachedAndPlacedTwoRowsHigh) {
    // A dash at small sizes renders as a single row; drawn smaller than one pixel, one texel row
    // falls between the pixel centres, so the cache keeps it twice. Taller glyphs keep their rows.
    DejaVuFiles game;
    MemoryTextures textures;
    render_handler* saved = get_render_handler();
    // Installed before the provider is made, so that its cache gets a texture with memory behind
    // it. Without such a handler there would be no pixels to inspect.
    set_render_handler(&textures);
    freetype_provider provider(256, 256);
    face_entity* face = provider.get_face("DejaVu Sans", false, false);
    ASSERT_NE(face, nullptr);
    struct Case {
        int code, size;
    };
    for (const Case c : {Case{'-', 10}, Case{'-', 12}, Case{'H', 12}}) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.size));
        FT_Set_Pixel_Sizes(face->m_face, 0, c.size);
        ASSERT_EQ(FT_Load_Char(face->m_face, c.code, FT_LOAD_RENDER), 0);
        // The numbers are copied out at once, because the face is shared with the provider and its
        // next load may replace the contents of the glyph slot.
        const int rows = static_cast<int>(face->m_face->glyph->bitmap.rows);
        const int width = static_cast<int>(face->m_face->glyph->bitmap.width);
        const int top = face->m_face->glyph->bitmap_top;
        const int kept = rows == 1 ? 2 : rows;
        float placement[4];
        float advance = 0;
        ASSERT_NE(provider.get_glyph(c.code, "DejaVu Sans", false, false, c.size, placement, &advance), nullptr)
            << "the cache's texture";
        rect r;
        // No outline and no blur, the same request as the get_glyph call above, so this is the
        // region where that glyph was put.
        ASSERT_TRUE(provider.get_cached_glyph_rect(provider.get_cache(), c.code, face, c.size, 0, 0, 0, &r));
        // Placement is a share of the cell, so multiplying by the cell's size gives texels back: 2
        // for a dash of one row, the plain row count for the H.
        EXPECT_FLOAT_EQ(placement[3] * r.height(), static_cast<float>(kept));
        EXPECT_FLOAT_EQ(placement[1] * r.width(), static_cast<float>(width)) << "the whole width, no column cut";
        // The top is the number of rows above the baseline. As it stays the same, the extra row of
        // a dash is added below and the dash doesn't move up.
        EXPECT_FLOAT_EQ(placement[2] * r.height(), static_cast<float>(top)) << "the top stays where it was";
        // The cell's rows hold the ink: both rows of a doubled one alike.
        glyph_texture_cache* cache = provider.get_cache();
        const std::uint8_t* pixels = cache->lock_pixels();
        ASSERT_NE(pixels, nullptr);
        const int x0 = static_cast<int>(r.m_x_min), y0 = static_cast<int>(r.m_y_min);
        auto ink = [&](int row) {
            int sum = 0;
            // The cell's origin is added in both directions, and rows are apart by the texture's
            // row length, not by the glyph's width. Widening to size_t first keeps the product out
            // of int.
            for (int x = 0; x < width; ++x) sum += pixels[static_cast<size_t>(y0 + row) * cache->row_bytes() + x0 + x];
            return sum;
        };
        EXPECT_GT(ink(0), 0);
        EXPECT_GT(ink(kept - 1), 0);
        if (rows == 1) {
            EXPECT_EQ(ink(1), ink(0));
        }
        // This is the border texel under the glyph. If ink stood here, smooth sampling at the
        // lower edge would pick it up.
        EXPECT_EQ(ink(kept), 0) << "the row below the glyph stays clear";
    }
    // The handler in use is a local object that ends with this test, hence the return to the saved
    // one.
    set_render_handler(saved);
}

} // namespace glyph_cache_test
