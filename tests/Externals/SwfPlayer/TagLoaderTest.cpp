// The standard tag loaders: movies written by the SWF writer, loaded, and their dictionaries,
// frame records and logs inspected; broken tags of each kind.
#include "PlayerDefsTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/abc_block.h"
#include "swfplayer/as_function.h"
#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/button_def.h"
#include "swfplayer/execute_tags.h"
#include "swfplayer/font.h"
#include "swfplayer/player.h"
#include "swfplayer/rt_file.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/sound_sample.h"
#include "swfplayer/sprite_definition.h"
#include "swfplayer/string_table.h"
#include "swfplayer/tag_loader.h"
#include "swfplayer/text_definition.h"

#include "swf/SwfSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace tag_loader_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using swfdefs::frame_tags;
using swfdefs::loaded_movie;
using swfdefs::recording_render_handler;

namespace {

// GoogleTest builds a new fixture object for each test, so the log recorder and the render handler
// start empty and are already in place when SetUp runs. The loader table and the substitution
// callback are global and have to be reset by hand.
class TagLoaders : public testing::Test {
protected:
    void SetUp() override {
        // Clearing comes first because registering the standard loaders does not replace existing
        // entries; a custom loader left in the table would otherwise stay.
        clear_tag_loaders();
        register_standard_tag_loaders();
    }
    void TearDown() override {
        clear_tag_loaders();
        set_bitmap_substitution_callback(nullptr);
    }
    // Finds what the render handler was asked to create for this character, using the bitmap info
    // as the key. A missing character gives null, so a test can assert on the result before
    // reading it.
    const recording_render_handler::made* made_for(bitmap_character* ch) {
        return ch ? render.handler.find(ch->get_bitmap_info()) : nullptr;
    }
    swftest::LogRecorder log;
    swfdefs::scoped_render_handler render;
};

// Wraps the content of a test into a complete movie. The content is written before the show-frame
// tag, so its records belong to frame index 0.
sw::Movie one_frame(const std::function<void(sw::Movie&)>& fill) {
    sw::Movie m;
    fill(m);
    m.showFrame();
    m.end();
    return m;
}

std::vector<std::uint8_t> zlib(const std::vector<std::uint8_t>& data) { return sw::zlibCompress(data); }

} // namespace

TEST_F(TagLoaders, TableHoldsALoaderForEveryStandardTagAndNoneForOthers) {
    const int registered[] = {0,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22,
                              24, 26, 28, 32, 33, 34, 35, 36, 37, 39, 43, 45, 46, 48, 56, 57, 58, 59, 60,
                              61, 62, 63, 64, 66, 69, 70, 73, 74, 75, 76, 77, 82, 83, 84, 86, 88, 200};
    for (int type : registered) {
        loader_function f = nullptr;
        EXPECT_TRUE(get_tag_loader(type, &f)) << type;
        EXPECT_NE(f, nullptr) << type;
    }
    // These types lie in the gaps between registered ones. Type 1 ends a frame and still has no
    // entry, so frames do not depend on a loader from this table. 199 and 201 enclose the native
    // image tag 200.
    for (int type : {1, 3, 16, 23, 25, 27, 38, 40, 65, 71, 72, 78, 87, 89, 199, 201}) {
        loader_function f = nullptr;
        EXPECT_FALSE(get_tag_loader(type, &f)) << type;
    }
}

TEST_F(TagLoaders, SecondRegistrationAddsNothing) {
    // The lambda captures nothing, which is what lets it convert to a plain loader_function
    // pointer and be compared below.
    auto custom = [](stream*, int, movie_definition_sub*) {};
    // A direct registration replaces the standard loader that SetUp put there; the bulk
    // registration after it must leave the replacement alone.
    register_tag_loader(2, custom);
    register_standard_tag_loaders();
    loader_function f = nullptr;
    ASSERT_TRUE(get_tag_loader(2, &f));
    EXPECT_EQ(f, static_cast<loader_function>(custom));
}

TEST_F(TagLoaders, EveryTagMovieLoadsIntoItsDictionaries) {
    loaded_movie m(sw::everyTagMovie());
    EXPECT_EQ(m->get_frame_count(), 2);
    EXPECT_EQ(m->get_loading_frame(), 2);

    ASSERT_NE(m->get_character_def(1), nullptr);
    rect bound;
    m->get_character_def(1)->get_bound(&bound);
    EXPECT_FLOAT_EQ(bound.m_x_min, -10);
    EXPECT_FLOAT_EQ(bound.m_x_max, 210);
    auto* morph = dynamic_cast<morph_shape_definition*>(m->get_character_def(2));
    ASSERT_NE(morph, nullptr);
    EXPECT_FLOAT_EQ(morph->get_end_bound().m_x_max, 200);
    EXPECT_NE(dynamic_cast<morph_shape_definition*>(m->get_character_def(3)), nullptr);
    // These are the twelve bitmaps that bitmap_count reports further down. They are looked up in
    // the bitmap table and keep the id from their tag.
    for (int id = 4; id <= 15; id++) {
        ASSERT_NE(m->find_bitmap_character(id), nullptr) << id;
        EXPECT_EQ(m->find_bitmap_character(id)->get_id(), id);
    }
    EXPECT_EQ(m->get_character_def(1)->get_id(), 1);
    EXPECT_EQ(m->get_font(17)->get_id(), 17);
    EXPECT_EQ(m->bitmap_count(), 12);
    EXPECT_NE(dynamic_cast<static_text_definition*>(m->get_character_def(18)), nullptr);
    EXPECT_NE(dynamic_cast<button_def*>(m->get_character_def(20)), nullptr);
    EXPECT_NE(dynamic_cast<button_def*>(m->get_character_def(21)), nullptr);
    ASSERT_NE(m->get_character_def(24), nullptr);
    EXPECT_TRUE(m->get_character_def(24)->is(AS_SPRITE_DEF));
    EXPECT_EQ(m->get_character_def(23), nullptr); // video streams define nothing
    EXPECT_EQ(m->find_sound(22), nullptr);        // no sound output

    const unsigned char debug_id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(m->m_debug_id, debug_id, 16), 0);
    EXPECT_EQ(m->m_file_attributes[0], 1);
    EXPECT_EQ(m->m_file_attributes[1], 1);
    EXPECT_EQ(m->m_file_attributes[2], 1);
    EXPECT_EQ(m->get_script_block_name(), "frame1");
    ASSERT_NE(m->get_script_block(), nullptr);
    EXPECT_EQ(m->get_script_block()->method_count(), 3);
    EXPECT_EQ(m->get_script_block()->class_count(), 1);

    // Definitions leave no record in a frame; only tags that act during playback are listed here.
    // The frame index starts at 0.
    EXPECT_EQ(frame_tags(m.get(), 0).size(), 5u); // background and four placements
    EXPECT_EQ(frame_tags(m.get(), 1).size(), 2u); // a move and a removal

    // Expected messages: JPEG data is not decoded, one export names nothing, the import has no player.
    EXPECT_EQ(log.count("can't load jpeg"), 3);
    EXPECT_TRUE(log.contains("export error: don't know how to export resource 'none'\n"));
    EXPECT_TRUE(log.contains("can't import movie from url other.swf\n"));
    // Shows that each tag type used in the sample movie found an entry in the table.
    EXPECT_FALSE(log.contains("no tag loader"));
}

TEST_F(TagLoaders, LosslessPaletteBitmapsTakeTheirEntries) {
    // Two entries; rows padded to 4 bytes; the second row uses an index past the palette.
    const std::vector<std::uint8_t> rgb_data = {10, 20, 30, 40, 50, 60, /*row 0*/ 1, 0, 0xAA, 0xAA,
                                                /*row 1*/ 0, 7, 0xAA, 0xAA};
    const std::vector<std::uint8_t> rgba_data = {10, 20, 30, 40, 50, 60, 70, 80, /*row 0*/ 1, 0, 0, 0,
                                                 /*row 1*/ 0, 1, 0, 0};
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        // The trailing 1 is the palette size minus one, so two entries are read before the rows.
        // Each row is two index bytes plus two bytes of padding.
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS, 1, 3, 2, 2, rgb_data, 1);
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 2, 3, 2, 2, rgba_data, 1);
    }));
    const auto* rgb = made_for(m->find_bitmap_character(1));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->m_kind, recording_render_handler::RGB);
    // Indexes 1, 0 and then 0, 7 select the entries: the second colour, the first, the first
    // again, and black for index 7, which has no entry.
    EXPECT_EQ(rgb->m_bytes, (std::vector<std::uint8_t>{40, 50, 60, 10, 20, 30, 10, 20, 30, 0, 0, 0}));
    const auto* rgba = made_for(m->find_bitmap_character(2));
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->m_kind, recording_render_handler::RGBA);
    // Palette entries of this tag have four bytes, so the alpha comes from the palette and is
    // copied as it is.
    EXPECT_EQ(rgba->m_bytes, (std::vector<std::uint8_t>{50, 60, 70, 80, 10, 20, 30, 40, 10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(TagLoaders, Lossless16BitPixelsAreLittleEndian565) {
    // 0xF81F and 0x07E0 as stored bytes.
    const std::vector<std::uint8_t> pixels = {0x1F, 0xF8, 0xE0, 0x07};
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS, 1, 4, 2, 1, pixels);
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 2, 4, 2, 1, pixels);
    }));
    // Channels are widened by shifting, not by scaling to 255: a full 5-bit channel gives 31 << 3
    // = 0xF8 and a full 6-bit one 63 << 2 = 0xFC.
    EXPECT_EQ(made_for(m->find_bitmap_character(1))->m_bytes,
              (std::vector<std::uint8_t>{0xF8, 0x00, 0xF8, 0x00, 0xFC, 0x00}));
    // The format has no alpha of its own, so the RGBA variant adds 255 to each pixel.
    EXPECT_EQ(made_for(m->find_bitmap_character(2))->m_bytes,
              (std::vector<std::uint8_t>{0xF8, 0x00, 0xF8, 255, 0x00, 0xFC, 0x00, 255}));
}

TEST_F(TagLoaders, Lossless32BitPixelsDropTheFirstByteOrUnpremultiply) {
    // a, r, g, b per pixel.
    const std::vector<std::uint8_t> pixels = {0, 9, 9, 9, 128, 64, 128, 0, 255, 1, 2, 3, 100, 200, 50, 25};
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS, 1, 5, 2, 2, pixels);
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 2, 5, 2, 2, pixels);
    }));
    // The alpha byte is skipped without being applied: the first pixel keeps 9, 9, 9 although its
    // alpha is 0.
    EXPECT_EQ(made_for(m->find_bitmap_character(1))->m_bytes,
              (std::vector<std::uint8_t>{9, 9, 9, 64, 128, 0, 1, 2, 3, 200, 50, 25}));
    // Alpha 0 gives four zeros; 64 at alpha 128 gives 127; 200 at alpha 100 wraps to 8 bits.
    EXPECT_EQ(made_for(m->find_bitmap_character(2))->m_bytes,
              (std::vector<std::uint8_t>{0, 0, 0, 0, 127, 255, 0, 128, 1, 2, 3, 255, 510 & 0xFF, 127, 63, 100}));
}

TEST_F(TagLoaders, LosslessDataCutInItsLastRowLeavesZerosShorterDataIsRefused) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        // 2 x 2 of 32-bit pixels: 12 of 16 bytes cut the last row; 4 of 16 miss a whole row.
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 1, 5, 2, 2, {255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9});
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 2, 5, 2, 2, {255, 1, 2, 3});
        // A palette of 2 entries and no rows.
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS, 3, 3, 4, 1, {1, 2, 3, 4, 5, 6}, 2);
    }));
    // Three whole pixels arrive, and the fourth, in the cut row, stays zero.
    EXPECT_EQ(made_for(m->find_bitmap_character(1))->m_bytes,
              (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 0, 0, 0, 0}));
    // A refused image still defines its character, with a blank ALPHA bitmap, so the id can be
    // looked up and placed.
    for (int id : {2, 3}) {
        const auto* refused = made_for(m->find_bitmap_character(id));
        ASSERT_NE(refused, nullptr) << id;
        EXPECT_EQ(refused->m_kind, recording_render_handler::ALPHA) << id;
    }
    // 2 x 2 pixels of 4 bytes make the 16; the tag supplied one pixel.
    EXPECT_EQ(log.count("define_bits_lossless_2_loader: tag 36, character 2: the pixel data inflates to 4 of 16 "
                        "bytes; bitmap refused\n"),
              1);
    // The 13 bytes are a palette of 3 entries (the argument 2 plus one) of 3 bytes, and one row of
    // 4 index bytes.
    EXPECT_EQ(log.count("define_bits_lossless_2_loader: tag 20, character 3: the pixel data inflates to 6 of 13 "
                        "bytes; bitmap refused\n"),
              1);
}

TEST_F(TagLoaders, LosslessImageWiderOrTallerThanATextureIsRefused) {
    // One past the limit. Width and height are tried separately, and the third image sits exactly
    // on the limit and has to be accepted.
    const int side = MAX_BITMAP_SIDE + 1;
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 1, 5, side, 1, std::vector<std::uint8_t>(4 * side, 9));
        // One 16-bit pixel per row takes 2 bytes and is padded to 4, which gives the 4 * side
        // bytes. The data is complete, so only the height can cause the refusal.
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS, 2, 4, 1, side, std::vector<std::uint8_t>(4 * side, 9));
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 3, 5, MAX_BITMAP_SIDE, 1,
                                 std::vector<std::uint8_t>(4 * MAX_BITMAP_SIDE, 9));
    }));
    for (int id : {1, 2}) EXPECT_EQ(made_for(m->find_bitmap_character(id))->m_kind, recording_render_handler::ALPHA);
    EXPECT_EQ(log.count("is larger than the largest texture side 4096\n"), 2);
    EXPECT_TRUE(log.contains("4097 x 1 image"));
    EXPECT_EQ(made_for(m->find_bitmap_character(3))->m_w, MAX_BITMAP_SIDE);
}

TEST_F(TagLoaders, LosslessImageLargerThanItsTagCanHoldBecomesAStandIn) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        // The declared size would need about 17 GB for pixels while the tag holds 4 bytes of data.
        // The declared numbers must be weighed against the tag before memory is taken for them.
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 1, 5, 65535, 65535, {1, 2, 3, 4});
        // The size is checked for formats the loader does not know as well, so both tags log the
        // same message.
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS, 2, 9, 30000, 30000, {1}); // unknown format
    }));
    for (int id : {1, 2}) {
        const auto* made = made_for(m->find_bitmap_character(id));
        ASSERT_NE(made, nullptr) << id;
        EXPECT_EQ(made->m_kind, recording_render_handler::ALPHA);
        // The blank has its own small size; the declared 65535 or 30000 must not reach the render
        // handler.
        EXPECT_EQ(made->m_w, 2);
    }
    EXPECT_EQ(log.count("is larger than its tag can hold"), 2);
}

TEST_F(TagLoaders, UnknownLosslessFormatGivesABlankOfItsSizeWithoutAnImage) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS, 1, 7, 2, 1, {1});
        // The declared 50 x 40 differs from the 2 x 2 of the blank, which makes it possible to
        // tell the two sizes apart below.
        mv.defineBitsLosslessRaw(sw::TAG_DEFINE_BITS_LOSSLESS2, 2, 14, 50, 40, {1});
    }));
    for (int id : {1, 2}) {
        const auto* made = made_for(m->find_bitmap_character(id));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_kind, recording_render_handler::ALPHA); // the 2 x 2 stand-in
    }
    EXPECT_EQ(m->find_bitmap_character(1)->get_bitmap_info()->get_width(), 2);
    // The bitmap info reports the declared height, although the handler was given only the small
    // blank.
    EXPECT_EQ(m->find_bitmap_character(2)->get_bitmap_info()->get_height(), 40);
}

TEST_F(TagLoaders, JpegTagsBecomeStandInsAndSayWhy) {
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    // The movie is built once and loaded twice, so the difference between the two loads comes from
    // the bitmap argument alone.
    auto movie = one_frame([&](sw::Movie& mv) {
        mv.jpegTables(jpeg);
        mv.defineBitsJpeg(sw::TAG_DEFINE_BITS, 1, jpeg);
        mv.defineBitsJpeg(sw::TAG_DEFINE_BITS_JPEG2, 2, jpeg);
        mv.defineBitsJpeg(sw::TAG_DEFINE_BITS_JPEG3, 3, jpeg, {255});
    });
    {
        loaded_movie m(movie);
        for (int id : {1, 2, 3}) {
            const auto* made = made_for(m->find_bitmap_character(id));
            ASSERT_NE(made, nullptr) << id;
            EXPECT_EQ(made->m_kind, recording_render_handler::ALPHA);
            // The four values are the alpha bytes of the 2 x 2 blank: one opaque corner, the rest
            // clear.
            EXPECT_EQ(made->m_bytes, (std::vector<std::uint8_t>{255, 0, 0, 0}));
        }
        // The plain JPEG tags (ids 1 and 2) share this message. Id 3 carries separate alpha data
        // and logs the jpeglib/zlib variant instead.
        EXPECT_EQ(log.count("swfplayer is not linked to jpeglib -- can't load jpeg image data!\n"), 2);
        EXPECT_EQ(log.count("swfplayer is not linked to jpeglib/zlib -- can't load jpeg/zipped image data!\n"), 1);
    }
    log.clear();
    // With bitmap loading off, the characters are still defined, but no decoding is tried and so
    // nothing is logged.
    loaded_movie quiet(movie, nullptr, 1); // bitmaps not loaded
    EXPECT_NE(quiet->find_bitmap_character(3), nullptr);
    EXPECT_FALSE(log.contains("jpeglib"));
}

TEST_F(TagLoaders, BitmapsAreNotDecodedWhenTheMovieSaysSo) {
    // The pixel data is valid, so the blank can only come from the last argument, which turns
    // bitmap loading off.
    loaded_movie m(one_frame([&](sw::Movie& mv) { mv.defineBitsLossless2(1, 1, 1, {1, 2, 3, 255}); }), nullptr, 1);
    EXPECT_EQ(made_for(m->find_bitmap_character(1))->m_kind, recording_render_handler::ALPHA);
}

TEST_F(TagLoaders, WithoutRenderHandlerBitmapsAreNullBitmaps) {
    // Removes the handler that the fixture installed. Both the lossless and the native image
    // loader must then still attach a non-null bitmap info, because the loop below, like other
    // users of a character, dereferences it directly.
    set_render_handler(nullptr);
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineBitsLossless2(1, 1, 1, {1, 2, 3, 255});
        mv.nativeImage(2, 4, 4, {1, 2, 3}, true);
    }));
    for (int id : {1, 2}) {
        bitmap_info* bi = m->find_bitmap_character(id)->get_bitmap_info();
        EXPECT_EQ(bi->get_width(), 0);
        EXPECT_EQ(bi->get_texture_height(), 0);
        EXPECT_FALSE(bi->has_texture());
        // There are no pixels behind a null bitmap, so locking it has to be answered with null and
        // not with an empty buffer.
        EXPECT_EQ(bi->lock(), nullptr);
    }
}

namespace {
// The callback is a plain function without a user pointer, so what it was called with has to be
// kept in globals.
std::string g_substituted;
int g_substituted_w = 0, g_substituted_h = 0;
zorvik::video::ITexture* substitute(const char* name, int w, int h) {
    g_substituted = name;
    g_substituted_w = w;
    g_substituted_h = h;
    // A made-up non-null address. The test only compares it and never follows it.
    return reinterpret_cast<zorvik::video::ITexture*>(0x1000);
}
} // namespace

TEST_F(TagLoaders, SizeOnlyBitmapIsSubstitutedAtExportWithItsDeclaredSize) {
    // Must be set before the movie is constructed, since the substitution happens while the export
    // tag is being loaded.
    set_bitmap_substitution_callback(substitute);
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        // Declares 64 x 32 without pixel data. The name arrives only with the export tag that
        // follows, which is why the callback cannot be asked any earlier.
        mv.defineBitsLosslessSizeOnly(1, 64, 32, true);
        mv.exportAssets({{1, "car_icon"}});
    }));
    bitmap_character* ch = m->find_bitmap_character(1);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(g_substituted, "car_icon");
    EXPECT_EQ(g_substituted_w, 64);
    EXPECT_EQ(g_substituted_h, 32);
    auto* bitmap = static_cast<swfdefs::test_bitmap*>(ch->get_bitmap_info());
    EXPECT_EQ(bitmap->m_texture, reinterpret_cast<zorvik::video::ITexture*>(0x1000));
    rect bound;
    ch->get_bound(&bound);
    // Bounds are in twips, 20 to a pixel: 64 * 20 = 1280 and 32 * 20 = 640.
    EXPECT_FLOAT_EQ(bound.m_x_max, 1280);
    EXPECT_FLOAT_EQ(bound.m_y_max, 640);
}

TEST_F(TagLoaders, NativeImageHandsTheFileBytesOver) {
    const std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
    // The 11-byte header, low byte first: id 1, width 40, height 30, compression flag 0, and a
    // data length of 4.
    std::vector<std::uint8_t> stored = {1, 0, 40, 0, 30, 0, 0, 4, 0, 0, 0};
    stored.insert(stored.end(), file.begin(), file.end()); // more bytes than declared
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.raw(sw::TAG_NATIVE_IMAGE, stored, true);
        mv.nativeImage(2, 8, 16, file, true);
        mv.nativeImage(3, 8, 16, file, false);
    }));
    const auto* exact = made_for(m->find_bitmap_character(1));
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->m_kind, recording_render_handler::NATIVE);
    EXPECT_EQ(exact->m_w, 40);
    EXPECT_EQ(exact->m_h, 30);
    // The announced length decides: of the nine bytes stored, only the first four are handed over.
    EXPECT_EQ(exact->m_bytes, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    // Ids 2 and 3 differ in the compression flag alone. The handler has to receive the same bytes
    // for both, so inflating is finished before the data is passed on.
    EXPECT_EQ(made_for(m->find_bitmap_character(2))->m_bytes, file);
    EXPECT_EQ(made_for(m->find_bitmap_character(3))->m_bytes, file);
    EXPECT_FALSE(log.contains("error"));
}

TEST_F(TagLoaders, NativeImageWithBrokenHeaderOrSizeDefinesNothing) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.raw(sw::TAG_NATIVE_IMAGE, {1, 0, 4, 0, 4, 0, 0, 1});                       // header cut short
        mv.raw(sw::TAG_NATIVE_IMAGE, {2, 0, 4, 0, 4, 0, 0, 10, 0, 0, 0, 1, 2});       // 10 bytes announced, 2 stored
        mv.raw(sw::TAG_NATIVE_IMAGE, {3, 0, 4, 0, 4, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x78, 0x9C}); // 2 GB from 2 bytes
        mv.raw(sw::TAG_NATIVE_IMAGE, {4, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0});              // empty image
    }));
    // Unlike a refused lossless image, which keeps a blank bitmap, a refused native image leaves
    // its id undefined.
    for (int id : {1, 2, 3, 4}) EXPECT_EQ(m->find_bitmap_character(id), nullptr) << id;
    EXPECT_EQ(log.count("define_native_image_loader: the image header runs past the end of the tag\n"), 1);
    // The first tag already fails on its header, with 8 of 11 bytes present. The other three have
    // whole headers and fail on the announced size, including the size of 0.
    EXPECT_EQ(log.count("does not fit its tag"), 3);
}

TEST_F(TagLoaders, CompressedNativeImageShorterThanAnnouncedIsRefused) {
    // Compression flag 1 and an announced size of 6, while the stream appended below inflates to 3
    // bytes. The announcement is small enough to pass the check against the tag, so the shortfall
    // shows only after inflating.
    std::vector<std::uint8_t> body = {1, 0, 2, 0, 2, 0, 1, 6, 0, 0, 0};
    const auto z = zlib({7, 8, 9});
    body.insert(body.end(), z.begin(), z.end());
    loaded_movie m(one_frame([&](sw::Movie& mv) { mv.raw(sw::TAG_NATIVE_IMAGE, body, true); }));
    EXPECT_EQ(m->find_bitmap_character(1), nullptr);
    EXPECT_EQ(log.count("define_native_image_loader: tag 200, character 1: the image data holds 3 of 6 bytes; image "
                        "refused\n"),
              1);
}

TEST_F(TagLoaders, InflateWrapperStopsRightAfterTheStream) {
    std::vector<std::uint8_t> bytes = zlib({1, 2, 3, 4, 5});
    const int stream_size = static_cast<int>(bytes.size());
    // A byte that does not belong to the stream. If the wrapper read ahead and did not give back
    // its unused input, the position would end up behind it and the next reader would start in the
    // wrong place.
    bytes.push_back(0xEE);
    rt_file* f = swftest::makeMemoryFile(bytes);
    unsigned char out[8] = {};
    EXPECT_EQ(inflate_wrapper(f, out, 8), 5);
    EXPECT_EQ(f->tell(), stream_size);
    EXPECT_EQ(out[4], 5);
    delete f;

    // The output fills before the stream ends: reading stops there.
    f = swftest::makeMemoryFile(zlib(std::vector<std::uint8_t>(100, 7)));
    // The return value is the number of bytes produced, here limited by the buffer and not by the
    // 100 bytes in the stream.
    EXPECT_EQ(inflate_wrapper(f, out, 3), 3);
    delete f;

    // An input limit keeps it inside its tag.
    f = swftest::makeMemoryFile(bytes);
    EXPECT_LT(inflate_wrapper(f, out, 8, 3), 5);
    // The position stops exactly at the limit, so a damaged stream cannot pull in bytes of the tag
    // behind it.
    EXPECT_EQ(f->tell(), 3);
    delete f;
}

TEST_F(TagLoaders, InflateWrapperReportsBrokenData) {
    // A valid two-byte zlib header followed by 0xFF, whose low bits announce a reserved block
    // type. Inflate rejects that as a data error, which zlib numbers -3.
    rt_file* f = swftest::makeMemoryFile(std::vector<std::uint8_t>{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    unsigned char out[8];
    inflate_wrapper(f, out, 8);
    EXPECT_TRUE(log.contains("error: inflate_wrapper() inflate() returned -3\n"));
    EXPECT_LE(f->tell(), 4); // stops at the broken byte
    delete f;
}

// Each byte gives seven bits, lowest group first, and its top bit says whether another follows.
// 0x81 0x01 is 1 + (1 << 7) = 129. The consumed count matters as much as the value, because
// callers continue reading from there.
TEST_F(TagLoaders, DecodeU30ReadsSevenBitGroups) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value;
        int consumed;
    };
    const Case cases[] = {
        {{0x05, 0xFF}, 5, 1},
        {{0x81, 0x01}, 129, 2},
        {{0xFF, 0xFF, 0x03}, 0xFFFF, 3},
        {{0x80, 0x80, 0x80, 0x01}, 1u << 21, 4},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF, 5},
        {{0x80, 0x80, 0x80, 0x80, 0x81}, 0x10000000u, 5}, // the fifth byte's top bit ends nothing
    };
    // In the last case the fifth byte 0x81 still has its top bit set. It adds 1 << 28, and reading
    // stops there, since 32 bits need no sixth group.
    for (const Case& c : cases) {
        std::uint32_t v = 0;
        EXPECT_EQ(decode_u30(&v, c.bytes.data()), c.consumed);
        EXPECT_EQ(v, c.value);
    }
}

TEST_F(TagLoaders, PlaceTypeComesFromTheMoveAndCharacterFlags) {
    sw::PlaceObject place;
    place.depth = 1;
    place.characterId = 7;
    sw::PlaceObject move;
    move.depth = 1;
    move.move = true;
    // A copy of the first placement, so it has a character id; adding the move flag to that turns
    // it into a replacement.
    sw::PlaceObject replace = place;
    replace.move = true;
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.placeObject2(place);
        mv.placeObject2(move);
        mv.placeObject2(replace);
    }));
    auto tags = frame_tags(m.get(), 0);
    ASSERT_EQ(tags.size(), 3u);
    // A character alone places, the move flag alone moves what is already at the depth, and both
    // together replace it.
    const int expected[] = {place_object_2::PLACE, place_object_2::MOVE, place_object_2::REPLACE};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(tags[i]->is_place_tag());
        EXPECT_EQ(static_cast<place_object_2*>(tags[i])->get_place_type(), expected[i]);
        EXPECT_EQ(tags[i]->get_place_depth(), 1);
    }
}

// While loading, the movie remembers the latest matrix and colour transform of each depth, and
// each record stores pointers to the ones before it. That lets a record be undone when playback
// goes backwards without searching earlier frames.
TEST_F(TagLoaders, PlaceRecordsLinkToThePreviousValuesOfTheirDepth) {
    sw::PlaceObject first;
    first.depth = 3;
    first.characterId = 1;
    first.matrix = sw::Matrix{false, 1, 1, false, 0, 0, 100, 200};
    first.cxform = sw::CxForm{};
    sw::PlaceObject second;
    second.depth = 3;
    second.move = true;
    second.matrix = sw::Matrix{false, 1, 1, false, 0, 0, 300, 400};
    sw::PlaceObject third;
    third.depth = 3;
    third.move = true;
    third.ratio = 10;
    sw::PlaceObject other;
    other.depth = 4;
    other.characterId = 1;
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.placeObject2(first);
        mv.placeObject2(second);
        mv.placeObject2(third);
        mv.placeObject2(other);
    }));
    auto tags = frame_tags(m.get(), 0);
    ASSERT_EQ(tags.size(), 4u);
    auto* p1 = static_cast<place_object_2*>(tags[0]);
    auto* p2 = static_cast<place_object_2*>(tags[1]);
    auto* p3 = static_cast<place_object_2*>(tags[2]);
    auto* p4 = static_cast<place_object_2*>(tags[3]);
    EXPECT_EQ(p1->get_previous_matrix(), nullptr);
    EXPECT_EQ(p2->get_previous_matrix(), p1->get_matrix());
    EXPECT_EQ(p2->get_previous_cxform(), p1->get_cxform());
    EXPECT_EQ(p2->get_cxform(), nullptr);
    EXPECT_EQ(p3->get_previous_matrix(), p2->get_matrix());
    // The second record has no colour transform, so the link passes over it to the first. Matrix
    // and colour transform are tracked separately.
    EXPECT_EQ(p3->get_previous_cxform(), p1->get_cxform());
    // Depth 4 has no history of its own, and the records of depth 3 must not leak into it.
    EXPECT_EQ(p4->get_previous_matrix(), nullptr);
    EXPECT_FLOAT_EQ(p2->get_matrix()->m_[0][2], 300);
    // The third record carries only a ratio, so the matrix of the second is still the latest for
    // this depth.
    EXPECT_EQ(m->m_depth_matrices.find_value(3) ? *m->m_depth_matrices.find_value(3) : nullptr, p2->get_matrix());
}

TEST_F(TagLoaders, PlaceObjectOneCarriesMatrixAndColourTransform) {
    sw::CxForm cx;
    cx.hasAdd = true;
    cx.add[0] = 51;
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.placeObject(9, 2, sw::Matrix{false, 1, 1, false, 0, 0, 20, 40}, cx);
        // No colour transform is given here. The record must still hold one, the identity, so that
        // users of this tag type find a non-null pointer.
        mv.placeObject(9, 3, sw::Matrix{});
    }));
    auto tags = frame_tags(m.get(), 0);
    ASSERT_EQ(tags.size(), 2u);
    for (execute_tag* t : tags) {
        auto* p = static_cast<place_object_2*>(t);
        EXPECT_EQ(p->get_place_type(), place_object_2::PLACE);
        EXPECT_EQ(p->get_character_id(), 9);
        ASSERT_NE(p->get_matrix(), nullptr);
        ASSERT_NE(p->get_cxform(), nullptr);
        EXPECT_EQ(p->get_name(), nullptr);
        EXPECT_EQ(p->get_effect(), nullptr);
        EXPECT_EQ(p->get_events(), nullptr);
    }
    auto* p1 = static_cast<place_object_2*>(tags[0]);
    EXPECT_FLOAT_EQ(p1->get_cxform()->m_[0][1], 51);
    EXPECT_TRUE(static_cast<place_object_2*>(tags[1])->get_cxform()->is_identity());
    // Depth in the high 16 bits and character id in the low 16: (2 << 16) | 9 = 131081.
    EXPECT_EQ(p1->get_depth_id_of_replace_or_add_tag(), (2 << 16) | 9);
}

TEST_F(TagLoaders, DepthIdOfReplaceAndAddUsesFFFFWithoutATagFourId) {
    sw::PlaceObject replace;
    replace.depth = 5;
    replace.characterId = 8;
    replace.move = true;
    sw::PlaceObject add;
    add.depth = 6;
    add.characterId = 8;
    sw::PlaceObject move;
    move.depth = 7;
    move.move = true;
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.placeObject2(replace);
        mv.placeObject2(add);
        mv.placeObject2(move);
    }));
    auto tags = frame_tags(m.get(), 0);
    // These tags fill the id half with 0xFFFF even though a character id of 8 was written; only
    // the older place tag puts its id there.
    EXPECT_EQ(tags[0]->get_depth_id_of_replace_or_add_tag(), 0x0005FFFF);
    EXPECT_EQ(tags[1]->get_depth_id_of_replace_or_add_tag(), 0x0006FFFF);
    // A pure move neither adds nor replaces a character, so it has no key, and -1 says so.
    EXPECT_EQ(tags[2]->get_depth_id_of_replace_or_add_tag(), -1);
}

TEST_F(TagLoaders, PlaceObject3KeepsShadowBlurAndGlowFiltersAndTheBlendMode) {
    sw::PlaceObject p;
    p.depth = 1;
    p.characterId = 2;
    p.className = "Widget";
    p.name = "item";
    p.clipDepth = 9;
    sw::Filter glow1{2};
    glow1.blurX = 6;
    glow1.strength = 1.5;
    glow1.inner = true;
    glow1.passes = 3;
    sw::Filter bevel{3};
    sw::Filter gradient{4};
    gradient.gradientColors = 3;
    sw::Filter shadow{0};
    shadow.color = {0x11, 0x22, 0x33, 0x44};
    shadow.angle = 0.5;
    shadow.distance = 4;
    sw::Filter blur{1};
    blur.blurY = 2.5;
    blur.passes = 2;
    // Supported filters stand between unsupported ones on purpose. The records differ in length,
    // so skipping one by a wrong amount would garble those after it, and the blur at the very end
    // would show the damage.
    p.filters = std::vector<sw::Filter>{glow1, bevel, gradient, shadow, sw::Filter{5}, sw::Filter{6}, blur};
    p.blendMode = 12;
    p.bitmapCache = 1;
    loaded_movie m(one_frame([&](sw::Movie& mv) { mv.placeObject3(p); }));
    auto tags = frame_tags(m.get(), 0);
    ASSERT_EQ(tags.size(), 1u);
    auto* rec = static_cast<place_object_2*>(tags[0]);
    EXPECT_EQ(rec->get_tag_type(), 70);
    EXPECT_EQ(rec->get_character_id(), 2);
    EXPECT_EQ(rec->get_clip_depth(), 9);
    ASSERT_NE(rec->get_name(), nullptr);
    EXPECT_EQ(*rec->get_name(), "item");
    EXPECT_TRUE(rec->get_name()->is_constant());
    const effect* e = rec->get_effect();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_blend_mode, 12);
    // Three of the seven remain, in their stored order: glow, drop shadow, blur.
    ASSERT_EQ(e->m_filters.size(), 3);
    EXPECT_EQ(e->m_filters[0].m_type, filter::GLOW);
    EXPECT_FLOAT_EQ(e->m_filters[0].m_blur_x, 6);
    EXPECT_FLOAT_EQ(e->m_filters[0].m_strength, 1.5f);
    EXPECT_TRUE(e->m_filters[0].m_inner);
    EXPECT_EQ(e->m_filters[0].m_passes, 3);
    EXPECT_EQ(e->m_filters[1].m_type, filter::DROP_SHADOW);
    // The file stores r, g, b, a; the filter keeps the colour packed with alpha on top, so 11 22
    // 33 44 becomes 0x44112233.
    EXPECT_EQ(e->m_filters[1].m_color, 0x44112233u);
    EXPECT_FLOAT_EQ(e->m_filters[1].m_angle, 0.5f);
    EXPECT_FLOAT_EQ(e->m_filters[1].m_distance, 4);
    EXPECT_EQ(e->m_filters[2].m_type, filter::BLUR);
    EXPECT_FLOAT_EQ(e->m_filters[2].m_blur_y, 2.5f);
    EXPECT_EQ(e->m_filters[2].m_passes, 2);
}

// Checks the writer alone, without loading. The 35 bytes are a count (1), three RGBA colours (12),
// three ratios (3), two blurs, angle and distance of 4 bytes each (16), the strength (2) and the
// flags (1).
TEST_F(TagLoaders, GradientGlowOfThreeColoursTakesThirtyFiveBytes) {
    sw::Filter gradient{4};
    gradient.gradientColors = 3;
    sw::PlaceObject p;
    p.depth = 1;
    p.filters = std::vector<sw::Filter>{gradient};
    sw::Movie mv;
    mv.placeObject3(p);
    const std::vector<std::uint8_t>& body = mv.tags()[0].body;
    // flags (2), depth (2), count (1), type (1), then the record.
    EXPECT_EQ(body.size(), 2u + 2u + 1u + 1u + 35u);
}

TEST_F(TagLoaders, RemoveTagsNameTheirDepthAndOptionalId) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.removeObject(12, 3);
        mv.removeObject2(4);
    }));
    auto tags = frame_tags(m.get(), 0);
    ASSERT_EQ(tags.size(), 2u);
    auto* r1 = static_cast<remove_object_2*>(tags[0]);
    auto* r2 = static_cast<remove_object_2*>(tags[1]);
    EXPECT_TRUE(r1->is_remove_tag());
    EXPECT_EQ(r1->m_id, 12);
    EXPECT_EQ(r1->m_depth, 3);
    // The newer tag stores no character id; -1 marks that, as 0 could be mistaken for an id.
    EXPECT_EQ(r2->m_id, -1);
    EXPECT_EQ(r2->m_depth, 4);
}

TEST_F(TagLoaders, BackgroundRecordStartsOpaqueWhite) {
    // The tag stores three colour bytes, so the alpha of 9 is lost on writing and the loaded
    // colour keeps its initial 255.
    loaded_movie m(one_frame([&](sw::Movie& mv) { mv.setBackgroundColor({1, 2, 3, 9}); }));
    auto tags = frame_tags(m.get(), 0);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(static_cast<set_background_color_tag*>(tags[0])->m_color, rgba(1, 2, 3, 255));
}

TEST_F(TagLoaders, FontTagsFillNamesAndFlagsOfTheirFont) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineFont(1);
        // This font gets its name and style from the separate info tag, and the second font
        // carries them in its own definition.
        mv.defineFontInfo(1, "Arial", true, false);
        mv.defineFont2(2, "Verdana", true, true, sw::TAG_DEFINE_FONT3);
        mv.defineFontAlignZones(2, 2);
        mv.defineFont2(3, "Impact", true, true);
        // The name tag comes after a definition that said bold and italic. It replaces the name
        // and, as checked below, both style flags end up false.
        mv.defineFontName(3, "Impact Regular", "(c) somebody");
        // No font has id 40 or 41, so this tag and the next must log the id and change nothing.
        mv.defineFontInfo(40, "Nobody", false, false, sw::TAG_DEFINE_FONT_INFO2);
        mv.defineFontAlignZones(41, 1);
    }));
    font* f1 = m->get_font(1);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->m_name, "Arial");
    EXPECT_TRUE(f1->m_bold);
    EXPECT_FALSE(f1->m_italic);
    font* f2 = m->get_font(2);
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->m_name, "Verdana");
    EXPECT_TRUE(f2->m_bold && f2->m_italic);
    EXPECT_EQ(f2->m_csm_hint, 2);
    font* f3 = m->get_font(3);
    EXPECT_EQ(f3->m_name, "Impact Regular");
    EXPECT_FALSE(f3->m_bold || f3->m_italic);
    EXPECT_TRUE(log.contains("define_font_info_loader: can't find font w/ id 40\n"));
    EXPECT_TRUE(log.contains("define_font_alignzones: can't find font w/ id 41\n"));
    EXPECT_EQ(m->get_character_def(1), nullptr); // fonts have their own table
}

TEST_F(TagLoaders, TextSettingsGoToTheirTextFieldAndUnknownIdsAreSkipped) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        sw::EditText field;
        field.xMax = 200;
        field.yMax = 40;
        mv.defineEditText(5, field);
        mv.csmTextSettings(5, 1, 2, 0.25f, -3.0f);
        // There is no character 6. Unlike the font tags, this loader skips an unknown id silently,
        // which the empty log at the end confirms.
        mv.csmTextSettings(6, 1, 2, 0.25f, -3.0f);
        mv.defineText(7, 0, 100, 0, 20, sw::Matrix{false, 1, 1, false, 0, 0, 5, 6}, sw::TAG_DEFINE_TEXT2);
    }));
    auto* field = dynamic_cast<text_field_definition*>(m->get_character_def(5));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_use_flash_type, 1);
    EXPECT_EQ(field->m_grid_fit, 2);
    EXPECT_FLOAT_EQ(field->m_thickness, 0.25f);
    EXPECT_FLOAT_EQ(field->m_sharpness, -3.0f);
    rect bound;
    field->get_bound(&bound);
    EXPECT_FLOAT_EQ(bound.m_x_max, 200);
    auto* text = dynamic_cast<static_text_definition*>(m->get_character_def(7));
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->get_matrix().m_[1][2], 6);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TagLoaders, ButtonSoundForAMissingButtonIsLogged) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineButton(1);
        mv.defineButtonSound(1, {0, 0});
        // Button 2 is never defined. The first sound tag refers to a real button and has to stay
        // silent, hence the single log line.
        mv.defineButtonSound(2, {0, 0});
    }));
    EXPECT_EQ(log.count("button_sound_loader: can't find button w/ id 2\n"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
}

namespace {

// Stands in for the audio output and writes down each request. A sound's id is its index in the
// sounds vector, so deleting only notes the call and erases nothing; erasing would shift the ids
// of later sounds.
struct recording_sound_handler : sound_handler {
    struct sound {
        std::vector<std::uint8_t> data;
        int samples, format, rate;
        bool stereo;
    };
    int create_sound(const void* data, int size, int samples, int format, int rate, bool stereo) override {
        const auto* b = static_cast<const std::uint8_t*>(data);
        // Data may be null, as for a stream whose content is appended later, so the range is
        // copied only when there is a pointer.
        sounds.push_back({b ? std::vector<std::uint8_t>(b, b + size) : std::vector<std::uint8_t>{}, samples, format,
                          rate, stereo});
        return static_cast<int>(sounds.size()) - 1;
    }
    void append_sound(int id, const void* data, int size) override {
        const auto* b = static_cast<const std::uint8_t*>(data);
        sounds[id].data.insert(sounds[id].data.end(), b, b + size);
    }
    void play_sound(int id, int loops) override { calls.push_back("play " + std::to_string(id) + " " + std::to_string(loops)); }
    void stop_sound(int id) override { calls.push_back("stop " + std::to_string(id)); }
    void delete_sound(int id) override { calls.push_back("delete " + std::to_string(id)); }
    std::vector<sound> sounds;
    std::vector<std::string> calls;
};

// Frame 0 defines sound 1, starts it with three loops, stops it, starts the undefined sound 9 and
// opens a stream. The stream's blocks follow in frames 1 and 2, so the head and the first block
// lie in different frames.
sw::Movie sound_movie() {
    sw::Movie mv;
    mv.defineSound(1, 3, 2, true, true, 4, {1, 2, 3, 4});
    mv.startSound(1, sw::SoundInfo{false, false, 5u, {}, 3, 2});
    sw::SoundInfo stop;
    stop.syncStop = true;
    mv.startSound(1, stop);
    mv.startSound(9, sw::SoundInfo{});
    mv.soundStreamHead(2, 1, false, 576, sw::TAG_SOUND_STREAM_HEAD2);
    mv.showFrame();
    mv.soundStreamBlock({7, 7}, true);
    mv.showFrame();
    mv.soundStreamBlock({8}, true);
    mv.showFrame();
    mv.end();
    return mv;
}

} // namespace

TEST_F(TagLoaders, SoundTagsWithoutSoundOutputDefineAndLogNothing) {
    loaded_movie m(sound_movie());
    EXPECT_EQ(m->find_sound(1), nullptr);
    EXPECT_EQ(m->m_streaming_sound_id, -1);
    // No start records are made at all, not even for the sound that is defined in the movie, and
    // the undefined sound 9 causes no message either.
    for (int f = 0; f < 3; f++) EXPECT_TRUE(frame_tags(m.get(), f).empty()) << f;
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TagLoaders, SoundTagsWithASoundOutputCreateSoundsAndStartRecords) {
    recording_sound_handler h;
    // The handler is a local object. The movie lives in the inner scope so that it is destroyed,
    // and deletes its sounds through the handler, before the handler is unregistered.
    set_sound_handler(&h);
    {
        loaded_movie m(sound_movie());
        ASSERT_NE(m->find_sound(1), nullptr);
        // One is the defined sound, the other was created for the stream. The rate codes 2 and 1
        // become 22050 and 11025 Hz.
        ASSERT_EQ(h.sounds.size(), 2u);
        EXPECT_EQ(h.sounds[0].data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(h.sounds[0].rate, 22050);
        EXPECT_TRUE(h.sounds[0].stereo);
        EXPECT_EQ(h.sounds[1].format, 2);
        EXPECT_EQ(h.sounds[1].rate, 11025);
        EXPECT_EQ(h.sounds[1].samples, 576);
        // The blocks of two frames are joined in one sound.
        EXPECT_EQ(h.sounds[1].data, (std::vector<std::uint8_t>{7, 7, 8}));
        EXPECT_EQ(m->m_streaming_sound_id, 1);
        // Counts from the frame of the first block, not from frame 0, where the head stands.
        EXPECT_EQ(m->m_streaming_sound_start_frame, 1);
        EXPECT_TRUE(log.contains("start_sound_loader: sound_id 9 is not defined\n"));

        auto tags = frame_tags(m.get(), 0);
        // One record starts the sound and one stops it; the start of the undefined sound 9 is
        // logged and adds none.
        ASSERT_EQ(tags.size(), 2u);
        swfdefs::recording_target target;
        tags[0]->execute(&target);
        tags[1]->execute(&target);
        // The 0 is the id returned by create_sound, not the character id 1 used in the movie.
        EXPECT_EQ(h.calls, (std::vector<std::string>{"play 0 3", "stop 0"}));
    }
    EXPECT_EQ(h.calls.back(), "delete 0");
    set_sound_handler(nullptr);
}

TEST_F(TagLoaders, ExportOfAnUnknownIdIsLoggedAndTheOthersStillExport) {
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.defineShapeRect(1, sw::ShapeRect{0, 10, 0, 10});
        mv.defineFont2(2, "Arial", false, false);
        mv.defineBitsLossless2(3, 1, 1, {1, 2, 3, 255});
        // The unknown id stands second, so the entries after it show that the loader carries on.
        // The other three live in different tables: characters, fonts and bitmaps.
        mv.exportAssets({{1, "shape"}, {99, "ghost"}, {2, "font"}, {3, "bitmap"}});
    }));
    EXPECT_EQ(m->find_export("shape"), m->get_character_def(1));
    EXPECT_EQ(m->find_export("font"), m->get_font(2));
    EXPECT_EQ(m->find_export("bitmap"), m->find_bitmap_character(3));
    EXPECT_EQ(m->find_export("ghost"), nullptr);
    EXPECT_EQ(log.count("export error: don't know how to export resource 'ghost'\n"), 1);
}

namespace {

// The file opener is a plain function, so a test hands over its file map and its list of opened
// paths through these pointers. They refer to locals of the test and have to be reset before it
// returns.
std::map<std::string, std::vector<std::uint8_t>>* g_files = nullptr;
std::vector<std::string>* g_opened = nullptr;

rt_file* open_test_file(const char* path) {
    // Noted before the lookup, so attempts to open a file that does not exist are visible too.
    if (g_opened) g_opened->push_back(path);
    auto it = g_files->find(path);
    return it == g_files->end() ? nullptr : swftest::makeMemoryFile(it->second);
}

} // namespace

TEST_F(TagLoaders, ImportLoadsTheSourceMovieAndCopiesNamedEntries) {
    sw::Movie library;
    library.defineShapeRect(1, sw::ShapeRect{0, 10, 0, 10});
    library.defineFont2(2, "Arial", false, false);
    library.exportAssets({{1, "box"}, {2, "font"}});
    library.showFrame();
    library.end();
    std::map<std::string, std::vector<std::uint8_t>> files = {{"lib/library.swf", library.build(false)}};
    std::vector<std::string> opened;
    g_files = &files;
    g_opened = &opened;
    register_file_opener_callback(open_test_file);

    smart_ptr<player> p(new player);
    // The import names just library.swf, and this folder is put in front of it to give
    // lib/library.swf.
    p->set_working_directory("lib/");
    {
        loaded_movie m(one_frame([&](sw::Movie& mv) { mv.importAssets("library.swf", {{10, "box"}, {11, "font"}, {12, "missing"}}); }),
                       p.get_ptr());
        // Asking for the source again returns the movie the import already loaded: the list of
        // opened paths below still has a single entry.
        movie_definition_sub* source = p->create_movie("lib/library.swf");
        ASSERT_NE(source, nullptr);
        // Imported entries are shared, not copied, so both movies hold the same pointer.
        EXPECT_EQ(m->get_character_def(10), source->get_character_def(1));
        EXPECT_EQ(m->get_character_def(10)->get_id(), 1); // keeps the id of its own movie
        EXPECT_EQ(m->get_font(11), source->get_font(2));
        // A name the source does not export stays undefined and is not counted as a failed import.
        EXPECT_EQ(m->get_character_def(12), nullptr);
        EXPECT_EQ(opened, (std::vector<std::string>{"lib/library.swf"})) << "only inside the movie's folder";
        EXPECT_FALSE(log.contains("can't import"));
    }
    {
        loaded_movie m(one_frame([&](sw::Movie& mv) { mv.importAssets("nothing.swf", {{10, "box"}}); }), p.get_ptr());
        EXPECT_EQ(m->get_character_def(10), nullptr);
        EXPECT_TRUE(log.contains("can't import movie from url nothing.swf\n"));
    }
    // A file of the same name outside the movie's folder is never taken.
    files["stray.swf"] = files["lib/library.swf"];
    {
        opened.clear();
        loaded_movie m(one_frame([&](sw::Movie& mv) { mv.importAssets("stray.swf", {{10, "box"}}); }), p.get_ptr());
        EXPECT_EQ(m->get_character_def(10), nullptr);
        // The map does hold a plain stray.swf, but the only path tried is the one inside the
        // folder, so the import finds nothing.
        EXPECT_EQ(opened, (std::vector<std::string>{"lib/stray.swf"}));
    }
    // Movie content names files below the working directory only.
    for (const char* url : {"/lib/library.swf", "../lib/library.swf"}) {
        opened.clear();
        loaded_movie m(one_frame([&](sw::Movie& mv) { mv.importAssets(url, {{10, "box"}}); }), p.get_ptr());
        EXPECT_EQ(m->get_character_def(10), nullptr) << url;
        // The path is refused before the opener is called. Checking only for the missing character
        // would not show that, because a failed open gives the same result.
        EXPECT_TRUE(opened.empty()) << url;
        EXPECT_TRUE(log.contains(std::string("refused the path '") + url + "'")) << url;
    }
    p = nullptr;
    register_file_opener_callback(nullptr);
    g_files = nullptr;
    g_opened = nullptr;
}

TEST_F(TagLoaders, MovieImportingItselfLoadsOnce) {
    sw::Movie self;
    self.defineShapeRect(1, sw::ShapeRect{0, 10, 0, 10});
    self.exportAssets({{1, "box"}});
    // The export stands before the import, so the name is already known when the movie, still
    // being loaded, is asked for its own entry.
    self.importAssets("self.swf", {{5, "box"}});
    self.showFrame();
    self.end();
    std::map<std::string, std::vector<std::uint8_t>> files = {{"self.swf", self.build(false)}};
    std::vector<std::string> opened;
    g_files = &files;
    g_opened = &opened;
    register_file_opener_callback(open_test_file);
    smart_ptr<player> p(new player);
    movie_definition_sub* def = p->create_movie("self.swf");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->get_character_def(5), def->get_character_def(1));
    // The player must know the movie before its tags have been read. Otherwise the import would
    // open the file again, and that copy would do the same without end.
    EXPECT_EQ(opened.size(), 1u);
    p = nullptr;
    register_file_opener_callback(nullptr);
    g_files = nullptr;
    g_opened = nullptr;
}

TEST_F(TagLoaders, PlaceNamesAreInternedInThePlayersTable) {
    smart_ptr<player> p(new player);
    sw::PlaceObject a;
    a.depth = 1;
    a.characterId = 1;
    a.name = "btn_ok";
    sw::PlaceObject b = a;
    // Same name at another depth, because b was copied from a.
    b.depth = 2;
    {
        loaded_movie m(one_frame([&](sw::Movie& mv) {
            mv.placeObject2(a);
            mv.placeObject2(b);
        }), p.get_ptr());
        auto tags = frame_tags(m.get(), 0);
        const rt_string* n1 = static_cast<place_object_2*>(tags[0])->get_name();
        const rt_string* n2 = static_cast<place_object_2*>(tags[1])->get_name();
        // Compares pointers, not text: equal names share one entry in the player's table. The
        // movie's scope closes before the player is released, so its names do not outlive that
        // table.
        EXPECT_EQ(n1, n2);
        EXPECT_EQ(p->get_string_table()->find("btn_ok"), n1);
    }
    p = nullptr;
}

TEST_F(TagLoaders, SpritesNestedTooDeeplyAreSkipped) {
    sw::Timeline nested;
    nested.showFrame();
    // Each round wraps the whole timeline so far into one more sprite, so the innermost has id
    // 100. With the sprite around them added below, 13 levels are nested.
    for (int i = 0; i < 12; i++) {
        sw::Timeline outer;
        outer.defineSprite(100 + i, nested, 1);
        outer.showFrame();
        nested = outer;
    }
    loaded_movie m(one_frame([&](sw::Movie& mv) { mv.defineSprite(1, nested, 1); }));
    // Only the levels that are too deep are dropped; the outer sprite still loads.
    EXPECT_NE(m->get_character_def(1), nullptr);
    EXPECT_TRUE(log.contains("is nested too deeply; skipped\n"));
}

// Each seed loads what it holds up to its damage: its frames and its dictionary's characters
// (bitmaps and fonts are counted apart). A header cut by the declared length, or a movie that is no
// SWF, loads nothing.
TEST_F(TagLoaders, FuzzSeedsLoadTheirFramesAndCharacters) {
    // Each pair holds the frame count and then the character count.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"minimal_plain.swf", {1, 0}},
        {"minimal_compressed.swf", {1, 0}},
        {"menu_plain.swf", {2, 2}},          // the button shape and the sprite
        {"menu_compressed.swf", {2, 2}},
        {"scripted_plain.swf", {1, 2}},      // the box shape and its clip
        {"scripted_compressed.swf", {1, 2}},
        {"scenes_plain.swf", {3, 1}},
        {"scenes_compressed.swf", {3, 1}},
        {"truncated_plain.swf", {2, 1}},     // the shape before the cut, not the sprite
        {"truncated_compressed.swf", {2, 1}},
        {"corrupt_zlib.swf", {2, 0}},
        {"length_too_big.swf", {1, 0}},
        {"length_too_small.swf", {0, 0}},          // the declared length ends inside the header
        {"length_too_big_compressed.swf", {1, 0}},
        {"length_below_header_compressed.swf", {0, 0}},
        {"odd_tags.swf", {1, 0}},
        {"tag_past_end.swf", {1, 0}},
        {"not_a_movie.swf", {0, 0}},
        {"empty.swf", {0, 0}},
        {"no_header.swf", {0, 0}},
        {"every_tag.swf", {2, 8}},
        {"every_tag_compressed.swf", {2, 8}},
        {"every_tag_v5.swf", {2, 8}},
        {"broken_images.swf", {1, 0}},       // bitmaps only
        {"broken_tags.swf", {1, 1}},         // the outer sprite; the too deep ones are skipped
        {"play_looping_clip.swf", {3, 2}},
        {"play_looping_clip_compressed.swf", {3, 2}},
        {"play_self_placing.swf", {1, 1}},
        {"play_clip_field.swf", {1, 3}},
        {"shapes_plain.swf", {1, 1}},
        {"shapes_compressed.swf", {1, 1}},
        {"shape_gallery.swf", {2, 13}},
        {"shape_busy.swf", {10, 28}},
        {"shape_hostile.swf", {1, 9}},
        {"style_groups_2000.swf", {1, 1}},
        {"style_groups_9000.swf", {1, 0}}, // past the movie's shape cost: the shape is refused
        {"font2_text.swf", {1, 1}},
        {"font3_zones_text2.swf", {1, 1}},
        {"font1_info.swf", {1, 1}},
        {"font_bad_code_table.swf", {1, 1}},
        {"text_undefined_font.swf", {1, 1}},
        {"edit_text_fields.swf", {1, 2}},
        {"button_define_button.swf", {1, 2}},     // the shape and the button
        {"button_define_button2.swf", {1, 2}},    // sounds are no characters
        {"button_broken.swf", {1, 2}},
        {"button_broken_next.swf", {1, 2}},
        {"button_self.swf", {1, 2}},
    };
    // Damaged movies keep at most what the whole "menu" movie holds.
    std::map<std::string, bool> damaged;
    // Only the names are used; the map serves as a set for the lookup below.
    for (const auto& seed : sw::damagedMovieSeeds()) damaged[seed.first] = true;
    size_t seen = 0;
    for (const auto& [name, bytes] : sw::fuzzSeeds()) {
        SCOPED_TRACE(name);
        // Created without a player and with bitmap loading off. The object is reference counted,
        // so the test takes a reference before reading and drops it at the end of each round.
        movie_def_impl* def = new movie_def_impl(nullptr, 0, 1);
        def->add_ref();
        def->read(swftest::makeMemoryFile(bytes));
        const auto it = expected.find(name);
        // A damaged seed with its own entry above is still compared exactly; only those without
        // one fall back to upper bounds.
        if (damaged.count(name) && it == expected.end()) {
            EXPECT_LE(def->get_frame_count(), 2);
            EXPECT_LE(def->character_count(), 2);
        } else if (name.rfind("play_looping_clip_cut_", 0) == 0) {
            // These seeds share a name prefix and get upper bounds only, namely the counts listed
            // for the whole play_looping_clip movie.
            EXPECT_LE(def->get_frame_count(), 3);
            EXPECT_LE(def->character_count(), 2);
        } else if (it == expected.end()) {
            // A newly added seed makes the test fail until its counts are entered in the table.
            ADD_FAILURE() << "a seed without expected counts";
        } else {
            ++seen;
            EXPECT_EQ(def->get_frame_count(), it->second.first);
            EXPECT_EQ(def->character_count(), it->second.second);
        }
        def->drop_ref();
    }
    // Covers the opposite direction: an entry whose seed is no longer produced would otherwise go
    // unnoticed.
    EXPECT_EQ(seen, expected.size()) << "every listed seed is still made";
}

TEST_F(TagLoaders, ActionTagsQueueTheirBuffersWhenTheFrameRuns) {
    sw::Movie mv;
    mv.setBackgroundColor({0, 0, 0, 255});
    mv.doAction({0x07, 0x00});
    mv.doInitAction(5, {0x06, 0x00});
    mv.showFrame();
    mv.end();
    // Built uncompressed, so that positions in these bytes can be compared with the offset stored
    // in the action tag.
    const std::vector<std::uint8_t> bytes = mv.build(false);
    loaded_movie m(mv);
    auto tags = frame_tags(m.get(), 0);
    // The background and the normal action. The init action is kept in a list of its own, which is
    // checked at the end.
    ASSERT_EQ(tags.size(), 2u);
    ASSERT_TRUE(tags[1]->is_action_tag());
    auto* action = static_cast<action_tag*>(tags[1]);
    EXPECT_EQ(action->m_buf.size(), 2);
    const int offset = tags[1]->get_action_offset();
    ASSERT_GT(offset, 0);
    // The offset counts from the start of the file, header included, and points at the first
    // action byte, not at the tag header.
    EXPECT_EQ(bytes[offset], 0x07);

    swfdefs::recording_target target;
    tags[1]->execute(&target);
    tags[1]->execute_state(&target);
    // One entry after two calls: execute queues the buffer and execute_state does not, so passing
    // over a frame to rebuild its state runs no script.
    ASSERT_EQ(target.m_actions.size(), 1u);
    // The queue holds a pointer to the tag's own buffer, so the movie has to outlive the queued
    // action.
    EXPECT_EQ(target.m_actions[0], &action->m_buf);

    const array<execute_tag*>* init = m->frame_init_tags(0);
    ASSERT_NE(init, nullptr);
    ASSERT_EQ(init->size(), 1);
    EXPECT_EQ(static_cast<action_tag*>((*init)[0])->m_buf.data()[0], 0x06);
    EXPECT_TRUE(m->uses_init_actions());
}

TEST_F(TagLoaders, ClipEventsBecomeOneHandlerPerEventBit) {
    sw::PlaceObject p;
    p.depth = 1;
    p.characterId = 1;
    // Two records with two event bits each, which makes four handlers. The second names bit 17
    // before bit 10, but handlers come out in rising bit order, so the press precedes the key
    // press.
    p.clipActions = {sw::ClipAction{(1u << 0) | (1u << 1), 0, {0x07, 0x00}, {}},
                     sw::ClipAction{(1u << 17) | (1u << 10), 13, {0x06, 0x00}, {}}};
    loaded_movie m(one_frame([&](sw::Movie& mv) { mv.placeObject2(p); }));
    auto* rec = static_cast<place_object_2*>(frame_tags(m.get(), 0)[0]);
    const array<swf_event*>* events = rec->get_events();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->size(), 4);
    const std::uint8_t ids[] = {event_id::LOAD, event_id::ENTER_FRAME, event_id::PRESS, event_id::KEY_PRESS};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ((*events)[i]->m_event.m_id, ids[i]) << i;
        as_object* handler = (*events)[i]->m_method.to_object();
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(handler->is(AS_S_FUNCTION));
    }
    // The key code belongs to the key press alone; the press handler from the same record keeps 0.
    EXPECT_EQ((*events)[3]->m_event.m_key_code, 13);
    EXPECT_EQ((*events)[2]->m_event.m_key_code, 0);
    // Handlers of one record share its action bytes.
    EXPECT_NE((*events)[0]->m_method.to_object(), (*events)[1]->m_method.to_object());
    EXPECT_TRUE(log.lines().empty());

    // The record goes to the clip with its events.
    swfdefs::recording_target target;
    rec->execute(&target);
    // The clip receives the record's own list, not a copy.
    EXPECT_EQ(target.m_calls[0].m_events, events);
}

TEST_F(TagLoaders, ClipEventMasksAreSixteenBitsBeforeVersionSix) {
    sw::PlaceObject p;
    p.depth = 1;
    p.characterId = 1;
    // Has to match the version 5 set below: the writer takes the mask width from this flag and the
    // reader takes it from the movie. If the two disagreed, the fields behind the mask would be
    // read from the wrong place.
    p.wideEventMasks = false;
    // Bit 15 is the highest one a 16-bit mask can hold, so it shows that the whole mask is used.
    p.clipActions = {sw::ClipAction{(1u << 2) | (1u << 15), 0, {0x00}, {}}};
    sw::Movie mv;
    mv.header().version = 5;
    mv.placeObject2(p);
    mv.showFrame();
    mv.end();
    loaded_movie m(mv);
    const array<swf_event*>* events = static_cast<place_object_2*>(frame_tags(m.get(), 0)[0])->get_events();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->size(), 2);
    EXPECT_EQ((*events)[0]->m_event.m_id, event_id::UNLOAD);
    EXPECT_EQ((*events)[1]->m_event.m_id, event_id::DRAG_OVER);
}

TEST_F(TagLoaders, EventRecordWithWrongLengthEndsTheListKeepingEarlierHandlers) {
    sw::PlaceObject p;
    p.depth = 1;
    p.characterId = 1;
    p.name = "after";
    // The second record announces 7 bytes but holds 1, so where the third begins can no longer be
    // known. The list ends there, and the third handler is lost even though its own data is
    // intact.
    p.clipActions = {sw::ClipAction{1u, 0, {0x07, 0x00}, {}}, sw::ClipAction{2u, 0, {0x00}, 7u},
                     sw::ClipAction{4u, 0, {0x00}, {}}};
    loaded_movie m(one_frame([&](sw::Movie& mv) {
        mv.placeObject2(p);
        mv.removeObject2(1);
    }));
    auto tags = frame_tags(m.get(), 0);
    ASSERT_EQ(tags.size(), 2u); // the next tag is read normally
    const array<swf_event*>* events = static_cast<place_object_2*>(tags[0])->get_events();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->size(), 1);
    EXPECT_EQ((*events)[0]->m_event.m_id, event_id::LOAD);
    EXPECT_EQ(log.count("swf_event::read(), event_length = 7, but read 1\n"), 1);
}

TEST_F(TagLoaders, UnknownEventFlagsAreLoggedAndStillUsed) {
    sw::PlaceObject p;
    p.depth = 1;
    p.characterId = 1;
    // Bit 20 is the unknown one and bit 0 is load. The unknown bit is logged and gives no handler,
    // and it must not cost the load handler its place.
    p.clipActions = {sw::ClipAction{0x100001u, 0, {0x00}, {}}};
    loaded_movie m(one_frame([&](sw::Movie& mv) { mv.placeObject2(p); }));
    const array<swf_event*>* events = static_cast<place_object_2*>(frame_tags(m.get(), 0)[0])->get_events();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->size(), 1);
    EXPECT_EQ((*events)[0]->m_event.m_id, event_id::LOAD);
    EXPECT_EQ(log.count("swf_event::read() -- unknown event type received, flags = 0x100001\n"), 1);
}

}  // namespace tag_loader_test
