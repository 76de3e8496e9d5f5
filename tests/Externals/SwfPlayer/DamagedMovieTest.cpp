// Movies damaged the way downloads and disks damage them: written whole by the SWF writer, then
// cut or patched here. The loader says what happened and keeps only what is whole.
#include "PlayerDefsTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/execute_tags.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfMovie.h"
#include "swf/SwfShapeSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace damaged_movie_test {

using namespace swfplayer;
namespace sw = qxtools::swf;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Fixture with the standard loaders registered, a log recorder and a render handler that notes the
// bitmaps made through it. The log keeps growing within a test, so tests that load several movies
// and count lines clear it before each load.
class DamagedMovies : public testing::Test {
protected:
    void SetUp() override {
        clear_tag_loaders();
        register_standard_tag_loaders();
    }
    void TearDown() override { clear_tag_loaders(); }
    swftest::LogRecorder log;
    swfdefs::scoped_render_handler render;
};

// Reads the bytes in its constructor and holds one reference to the definition until it goes out
// of scope. Whatever loading logs is therefore already in the recorder once the object exists, and
// the log must be cleared before constructing it.
struct Loaded {
    explicit Loaded(const Bytes& bytes) : def(new movie_def_impl(nullptr, 0, 1)) {
        def->add_ref();
        def->read(swftest::makeMemoryFile(bytes));
    }
    ~Loaded() { def->drop_ref(); }
    movie_def_impl* operator->() const { return def; }
    movie_def_impl* def;
};

// Finds the n-th tag of a type, counting from 0; n goes down only on tags of that type because the
// type is tested first. The result refers into the given list, so a caller passing a temporary
// list must copy the span in the same statement. A missing tag throws, which fails the test.
const sw::TagSpan& nth(const std::vector<sw::TagSpan>& tags, int type, int n = 0) {
    for (const sw::TagSpan& t : tags)
        if (t.type == type && n-- == 0) return t;
    throw std::runtime_error("tag not found");
}

// Keeps the first length bytes; length must not exceed the size of the file.
Bytes cut(const Bytes& file, std::size_t length) { return Bytes(file.begin(), file.begin() + static_cast<long>(length)); }

// Reads the little-endian length in bytes 4 to 7 of the header, so the file must have at least 8
// bytes. The top byte is widened to unsigned before the shift, as a value of 128 or more shifted
// by 24 does not fit an int.
std::uint32_t declaredLength(const Bytes& file) {
    return file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<std::uint32_t>(file[7]) << 24);
}

// Frame 0: background, a shape, a stop action; frame 1: a label and another background.
sw::Movie twoFrames(bool longLabel = false) {
    sw::Movie m;
    m.setBackgroundColor({10, 20, 30, 255});
    sw::ShapeRect r;
    r.xMax = r.yMax = 400;
    m.defineShapeRect(1, r);
    m.doAction({0x07, 0x00});
    m.showFrame();
    // The raw form writes the same label with a 32-bit length field, which a test can then patch
    // to a value the short form has no room for.
    if (longLabel)
        m.raw(sw::TAG_FRAME_LABEL, {'t', 'w', 'o', 0}, true);
    else
        m.frameLabel("two");
    m.setBackgroundColor({40, 50, 60, 255});
    m.showFrame();
    m.end();
    return m;
}

// Collects the background colours set in one frame, in file order; other records are skipped by
// the cast.
std::vector<rgba> backgrounds(movie_def_impl* def, int frame) {
    std::vector<rgba> out;
    for (execute_tag* t : swfdefs::frame_tags(def, frame))
        if (auto* bg = dynamic_cast<set_background_color_tag*>(t)) out.push_back(bg->m_color);
    return out;
}

int actions(movie_def_impl* def, int frame) {
    int n = 0;
    for (execute_tag* t : swfdefs::frame_tags(def, frame)) n += t->is_action_tag() ? 1 : 0;
    return n;
}

// The blanks on both sides keep the number whole, so a search for offset 12 does not match offset
// 120.
std::string offsetText(std::size_t offset) { return " at offset " + std::to_string(offset) + " "; }

} // namespace

TEST_F(DamagedMovies, EachDamageIsReportedAndOnlyWholeFramesRemain) {
    // Built uncompressed, so the offsets of the tag spans are also offsets into the file and can
    // be used to cut it.
    const Bytes whole = twoFrames().build(false);
    const auto tags = sw::tagSpans(whole);
    const sw::TagSpan background = nth(tags, sw::TAG_SET_BACKGROUND_COLOR);
    const sw::TagSpan action = nth(tags, sw::TAG_DO_ACTION);
    const sw::TagSpan firstShow = nth(tags, sw::TAG_SHOW_FRAME);
    const std::string declared = " of the " + std::to_string(whole.size()) + " bytes its header declares";

    Bytes longTag = twoFrames(true).build(false);
    const sw::TagSpan label = nth(sw::tagSpans(longTag), sw::TAG_FRAME_LABEL);
    // Overwrites the 32-bit length, which follows the 2-byte tag word, with F0 FF FF 7F. It stays
    // positive as a signed int but reaches far past the data.
    for (int i = 0; i < 4; i++) longTag[label.offset + 2 + i] = static_cast<std::uint8_t>(0x7FFFFFF0u >> (8 * i));

    // One damage and what must be left after it. Each entry of lines is a part of the matching
    // error message, not its full text.
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> lines; // every error line, in order
        int frameCount;
        int loadedFrames;
        std::vector<rgba> frame0Backgrounds;
        int frame0Actions;
        bool shapeKept;
        bool labelKept;
    };
    const rgba first{10, 20, 30, 255};
    // The cuts are placed by what they leave: two of the three colour bytes, one of the two action
    // bytes, or the complete 2-byte show-frame tag. Once the movie header is read the frame count
    // stays 2, however few frames load. The patched length leaves the file at its declared size,
    // so that case logs only the tag error.
    const std::vector<Case> cases = {
        {"whole", whole, {}, 2, 2, {first}, 1, true, true},
        {"cut inside the header", cut(whole, 5), {"the file ends inside its header, after 5 of 8 bytes"}, 0, 0, {}, 0,
         false, false},
        {"cut inside the rectangle", cut(whole, 12),
         {"the data ends inside the movie header", "the file ends after 12" + declared}, 0, 0, {}, 0, false, false},
        {"cut inside a SetBackgroundColor", cut(whole, background.bodyOffset + 2),
         {"tag type 9" + offsetText(background.offset),
          "the file ends after " + std::to_string(background.bodyOffset + 2) + declared},
         2, 0, {}, 0, false, false},
        {"cut inside a DoAction", cut(whole, action.bodyOffset + 1),
         {"tag type 12" + offsetText(action.offset),
          "the file ends after " + std::to_string(action.bodyOffset + 1) + declared},
         2, 0, {}, 0, true, false},
        {"cut after a complete frame", cut(whole, firstShow.offset + 2),
         {"the file ends after " + std::to_string(firstShow.offset + 2) + declared}, 2, 1, {first}, 1, true, false},
        {"a tag length of 0x7FFFFFF0", longTag, {"tag type 43" + offsetText(label.offset)}, 2, 1, {first}, 1, true,
         false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Loaded m(c.bytes);
        std::vector<std::string> errors;
        for (const auto& line : log.lines())
            if (line.error) errors.push_back(line.text);
        // Stops the test on a mismatch, because the checks below index both lists by the same
        // position.
        ASSERT_EQ(errors.size(), c.lines.size());
        for (std::size_t i = 0; i < errors.size(); i++) EXPECT_NE(errors[i].find(c.lines[i]), std::string::npos) << errors[i];
        // rfind with position 0 tests whether the expected text starts with "tag type"; such a
        // message must also say that the tag was dropped and loading ended.
        if (!c.lines.empty() && c.lines[0].rfind("tag type", 0) == 0)
            EXPECT_NE(errors[0].find("runs past the end of the data; dropped, loading stops there"), std::string::npos);

        EXPECT_EQ(m->get_frame_count(), c.frameCount);
        EXPECT_EQ(m->get_loading_frame(), c.loadedFrames);
        // In the DoAction case the background tag was whole, yet frame 0 never reached its
        // show-frame tag, so the list is empty. The shape does survive there: definitions are kept
        // apart from the frames.
        EXPECT_EQ(backgrounds(m.def, 0), c.frame0Backgrounds);
        EXPECT_EQ(actions(m.def, 0), c.frame0Actions);
        EXPECT_EQ(m->get_character_def(1) != nullptr, c.shapeKept);
        EXPECT_EQ(m->find_frame_label("two", nullptr), c.labelKept);
        // No frame past the loaded ones holds anything.
        for (int f = c.loadedFrames; f < c.frameCount; f++) EXPECT_TRUE(swfdefs::frame_tags(m.def, f).empty()) << f;
        if (c.frameCount > 0) {
            // The total is the length the header declares, even where the file is shorter; only
            // the loaded count is bounded by the real size.
            EXPECT_EQ(m->total_bytes(), static_cast<int>(declaredLength(c.bytes)));
            EXPECT_LE(m->loaded_bytes(), static_cast<int>(c.bytes.size()));
            EXPECT_FLOAT_EQ(m->width_in_pixels(), 480);
        } else {
            // Without a movie header the definition reports its defaults: no width and 30 frames
            // per second.
            EXPECT_FLOAT_EQ(m->width_in_pixels(), 0);
            EXPECT_FLOAT_EQ(m->frames_per_second(), 30);
        }
    }
}

// A movie is one to play only when its header and the movie header after it (frame size, rate and
// count) were read: a compressed header over junk, or a file cut in the frame size, is none.
TEST_F(DamagedMovies, OnlyAReadMovieHeaderMakesAMovieToPlay) {
    const Bytes whole = twoFrames().build(false);
    const Bytes packed = twoFrames().build(true);
    // Keeps the valid 8-byte header and follows it with bytes that are no zlib stream: the first
    // is 0x5A, whose low four bits are not the 8 that zlib requires for deflate.
    Bytes junk(packed.begin(), packed.begin() + 8);
    for (int i = 0; i < 64; i++) junk.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 37)));
    // The two flags fall apart between 8 bytes and the end of the movie header: a cut at 5 loses
    // both, a cut at 10 leaves two bytes of the frame size and loses only the second.
    const struct {
        const char* name;
        Bytes bytes;
        bool header, movieHeader;
    } cases[] = {
        {"whole", whole, true, true},
        {"compressed", packed, true, true},
        {"compressed over junk", junk, true, false},
        {"cut in the frame size", cut(whole, 10), true, false},
        {"cut in the header", cut(whole, 5), false, false},
        {"not a movie", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded m(c.bytes);
        EXPECT_EQ(m->has_header(), c.header);
        EXPECT_EQ(m->has_movie_header(), c.movieHeader);
    }
}

// The shapes of a movie may cost so many style slots: the style groups of the shape that passes
// the limit make it refused, and loading stops there; up to the limit they load.
TEST_F(DamagedMovies, ShapesPastTheMoviesCostAreRefused) {
    // 2,895 groups of one style cost 2895 * 2896 / 2 = 4,191,960 slots; one more passes 4,194,304.
    static_assert(movie_definition_sub::MAX_SHAPE_STYLE_SLOTS == 4194304);
    // Tries both sides of the limit. Group k adds k slots, so the 2,896th brings the sum to
    // 4,191,960 + 2,896 = 4,194,856, which is 552 too many.
    for (const int groups : {2895, 2896}) {
        SCOPED_TRACE(groups);
        log.clear();
        Loaded m(sw::styleGroupsMovie(groups).build(false));
        const bool refused = groups == 2896;
        EXPECT_EQ(m->get_character_def(1) != nullptr, !refused);
        EXPECT_EQ(m->shape_cost_exceeded(), refused);
        // The show-frame tag comes after the shape, so a refused shape means that not even frame 0
        // is completed.
        EXPECT_EQ(m->get_loading_frame(), refused ? 0 : 1);
        EXPECT_EQ(log.count("the movie's shapes need more than 4194304 style slots; shape refused, loading stops "
                            "there"),
                  refused ? 1 : 0);
        if (!refused) EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(DamagedMovies, LoadedBytesEndAtTheLastWholeTag) {
    const Bytes whole = twoFrames().build(false);
    const sw::TagSpan firstShow = nth(sw::tagSpans(whole), sw::TAG_SHOW_FRAME);
    // Leaves the 2-byte show-frame tag whole plus one byte of the next tag's 2-byte header. The
    // loaded count must stop before that stray byte.
    Loaded m(cut(whole, firstShow.offset + 3));
    EXPECT_EQ(m->loaded_bytes(), static_cast<int>(firstShow.offset) + 2);
    EXPECT_EQ(m->total_bytes(), static_cast<int>(whole.size()));
    EXPECT_TRUE(log.contains("the file ends inside the header of the tag at offset " +
                             std::to_string(firstShow.offset + 2) + "; loading stops there"));
}

TEST_F(DamagedMovies, CompressedStreamThatEndsEarlyKeepsTheWholeFrames) {
    // Frame 1 carries incompressible bytes, so the cut lands inside it.
    sw::Movie movie = twoFrames();
    Bytes noise(4000);
    std::uint32_t seed = 12345;
    // A generator with a fixed seed gives the same bytes on every run, and taking the top 8 bits
    // of each step leaves deflate hardly anything to shorten.
    for (auto& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    // Metadata is a string, so it ends with a zero byte.
    noise.back() = 0;
    // Inserted two places before the end of the tag list, which puts it in frame 1 behind the
    // label.
    movie.tags().insert(movie.tags().end() - 2, sw::Tag{sw::TAG_METADATA, noise, true});
    const Bytes plain = movie.build(false);
    const sw::TagSpan metadata = nth(sw::tagSpans(plain), sw::TAG_METADATA);
    const Bytes compressed = movie.build(true);
    // The header of a compressed movie declares the inflated length, so both builds must give the
    // same number.
    ASSERT_EQ(declaredLength(compressed), plain.size());

    // The noise makes up nearly all of the compressed data, so half of the file still inflates to
    // every tag ahead of it and ends within it.
    Loaded m(cut(compressed, compressed.size() / 2));
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.count("tag type 77" + offsetText(metadata.offset) +
                        "runs past the end of the data; dropped, loading stops there"),
              1);
    EXPECT_EQ(log.count(" of the " + std::to_string(plain.size()) + " bytes its header declares"), 1);
    EXPECT_EQ(m->get_loading_frame(), 1);
    EXPECT_EQ(backgrounds(m.def, 0), (std::vector<rgba>{{10, 20, 30, 255}}));
    // The second background was read whole too, but its frame never completed, so nothing of it
    // may be played.
    EXPECT_TRUE(backgrounds(m.def, 1).empty());
    EXPECT_TRUE(m->find_frame_label("two", nullptr)); // a whole tag of the unfinished frame
    // For a compressed movie both counts leave out the 8 header bytes; for an uncompressed one
    // they start at the beginning of the file.
    EXPECT_EQ(m->total_bytes(), static_cast<int>(plain.size()) - 8);
    EXPECT_EQ(m->loaded_bytes(), static_cast<int>(metadata.offset) - 8);
}

TEST_F(DamagedMovies, WhatACutTagAlreadyBuiltIsTakenBack) {
    // In a compressed movie the loader only learns of the cut after the tag's loader ran.
    sw::Movie movie;
    sw::ShapeRect r;
    r.xMax = r.yMax = 200;
    movie.defineShapeRect(1, r);
    movie.defineShapeRect(2, r);
    movie.exportAssets({{1, "box"}});
    movie.symbolClass({{1, "Box"}});
    movie.showFrame();
    movie.frameLabel("later");
    // Gives "box" to another character and adds a new name, so taking the tag back means restoring
    // the old entry as well as removing the new one. The symbol classes below repeat this with a
    // changed name for character 1 and a first name for character 2.
    movie.exportAssets({{2, "box"}, {1, "other"}});
    movie.symbolClass({{1, "Crate"}, {2, "Lid"}});
    sw::Timeline sprite;
    sprite.placeObject2(sw::PlaceObject{1, 1, sw::Matrix{}, {}, {}, {}, {}, false, {}, true, {}, false, {}, {}, {}});
    sprite.showFrame();
    sprite.end();
    movie.defineSprite(3, sprite);
    movie.showFrame();
    movie.end();
    const Bytes plain = movie.build(false);
    const auto tags = sw::tagSpans(plain);

    // Picks the tag to cut by type and position, and checks what the definition holds afterwards.
    struct Case {
        int type;
        int n;
        std::function<void(movie_def_impl*)> check;
    };
    // Position 1 selects the second tag of its type; the first one is whole, and its entries must
    // read as if the second had never been there. The sprite has no predecessor, so its id must be
    // empty.
    const std::vector<Case> cases = {
        {sw::TAG_EXPORT_ASSETS, 1,
         [](movie_def_impl* m) {
             EXPECT_EQ(m->find_export("box"), m->get_character_def(1));
             EXPECT_EQ(m->find_export("othe"), nullptr);
         }},
        {sw::TAG_SYMBOL_CLASS, 1,
         [](movie_def_impl* m) {
             ASSERT_NE(m->symbol_classes().find_value(1), nullptr);
             EXPECT_STREQ(m->symbol_classes().find_value(1)->c_str(), "Box");
             EXPECT_EQ(m->symbol_classes().find_value(2), nullptr);
         }},
        {sw::TAG_DEFINE_SPRITE, 0, [](movie_def_impl* m) { EXPECT_EQ(m->get_character_def(3), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const sw::TagSpan& t = nth(tags, c.type, c.n);
        // The movie's bytes up to one byte before the tag's end, compressed, under a header that
        // declares the whole movie.
        const Bytes shortened = cut(plain, t.bodyOffset + t.length - 1);
        const Bytes file = sw::compressWithLength(shortened, declaredLength(plain));
        log.clear();
        Loaded m(file);
        EXPECT_EQ(log.count("tag type " + std::to_string(c.type) + offsetText(t.offset)), 1);
        c.check(m.def);
        // The label is a whole tag ahead of each cut, so it stays although frame 1 is unfinished.
        EXPECT_TRUE(m->find_frame_label("later", nullptr));
        EXPECT_EQ(m->get_loading_frame(), 1);
        EXPECT_EQ(m->loaded_bytes(), static_cast<int>(t.offset) - 8);
    }
}

TEST_F(DamagedMovies, ALoaderReadingPastTheLastByteDropsItsTag) {
    // The tag's length fits the file, but its body is too short for the fields it must hold.
    sw::Movie movie;
    // Only one show-frame tag is written, so the count is set by hand to give the header a second
    // frame that stays unfinished. Index 1 is then valid and empty, while index 2 lies past the
    // last frame and gives null.
    movie.header().frameCount = 2;
    movie.setBackgroundColor({1, 2, 3, 255});
    movie.showFrame();
    // A background colour needs three bytes and gets two. No end tag is written after it, so the
    // third would lie past the last byte of the data, and the tag is also the last span in the
    // list.
    movie.raw(sw::TAG_SET_BACKGROUND_COLOR, {7, 8});
    Bytes bytes = movie.build(false);
    const sw::TagSpan last = sw::tagSpans(bytes).back();
    Loaded m(bytes);
    EXPECT_EQ(log.count("tag type 9" + offsetText(last.offset) +
                        "runs past the end of the data; dropped, loading stops there"),
              1);
    EXPECT_EQ(m->get_loading_frame(), 1);
    EXPECT_TRUE(swfdefs::frame_tags(m.def, 1).empty());
    EXPECT_EQ(m->frame_tags(2), nullptr);
}

TEST_F(DamagedMovies, WholeMoviesLogNothing) {
    for (bool compressed : {false, true}) {
        Loaded m(twoFrames().build(compressed));
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // log.
        EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
        EXPECT_EQ(m->get_loading_frame(), 2);
        EXPECT_EQ(m->loaded_bytes(), m->total_bytes());
    }
}

TEST_F(DamagedMovies, TinyCompressedMovieWithAHugeLosslessBitmapBuildsNothing) {
    // A lossless bitmap of 4096 x 4096 whose tag and movie declare room for its 64 MiB of pixels,
    // while the file holds a few dozen bytes.
    sw::Movie movie;
    // Character 1, format 5 (32-bit pixels), then width and height as little-endian 0x1000. That
    // asks for 4096 * 4096 * 4 = 67,108,864 bytes.
    Bytes body = {1, 0, 5, 0x00, 0x10, 0x00, 0x10};
    const Bytes pixels = sw::zlibCompress(Bytes(64, 0));
    body.insert(body.end(), pixels.begin(), pixels.end());
    movie.raw(sw::TAG_DEFINE_BITS_LOSSLESS2, body, true);
    movie.showFrame();
    Bytes plain = movie.build(false);
    const sw::TagSpan bitmap = sw::tagSpans(plain).front();
    // 68 MiB exceeds the 64 MiB of pixels and fits into the 70 MiB declared for the movie below,
    // so the declared sizes agree with each other and only the data itself shows the shortage.
    const std::uint32_t tagLength = 68u << 20;
    for (int i = 0; i < 4; i++) plain[bitmap.offset + 2 + i] = static_cast<std::uint8_t>(tagLength >> (8 * i));
    const Bytes file = sw::compressWithLength(plain, 70u << 20);
    EXPECT_LT(file.size(), 130u);

    Loaded m(file);
    EXPECT_EQ(log.count("define_bits_lossless_2_loader: tag 36, character 1: the pixel data inflates to 64 of "
                        "67108864 bytes; bitmap refused\n"),
              1);
    // The same tag is reported twice: its loader refuses the bitmap, and the tag itself runs past
    // the data that was really there.
    EXPECT_EQ(log.count("tag type 36" + offsetText(bitmap.offset)), 1);
    EXPECT_EQ(log.count(" of the 73400320 bytes its header declares"), 1);
    EXPECT_EQ(m->find_bitmap_character(1), nullptr);
    EXPECT_EQ(m->bitmap_count(), 0);
    // Bitmaps of up to 4 pixels may be made, but none of the declared size may reach the render
    // handler.
    for (const auto& made : render.handler.m_made) EXPECT_LE(made.m_w * made.m_h, 4);
}

}  // namespace damaged_movie_test
