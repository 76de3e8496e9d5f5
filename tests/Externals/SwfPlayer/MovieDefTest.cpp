/*
 * Builds small SWF files in memory, loads them into movie_def_impl and checks what the definition
 * then answers about frames, labels, exports, imports, sizes and byte counts. Bytes come from a
 * named sample description or from an sw::Movie written tag by tag, and the local Movie struct
 * reads them and holds the definition for the length of a test. The fixture fills the process-wide
 * loader table before each test and adds simple loaders of its own for shapes, bitmaps and some
 * control tags. Those control tags are counted while they live, so each fixture test also checks
 * that its definitions released them.
 */
#include "SwfTestSupport.h"

#include "swfplayer/bitmap_character.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/execute_tag.h"
#include "swfplayer/font.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/sound_sample.h"
#include "swfplayer/stream.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfDescription.h"
#include "swf/SwfMovie.h"
#include "swf/SwfSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace movie_def_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

namespace {

// Number of counting_tag objects not yet destroyed. Tests compare it with the tags a movie should
// hold, and TearDown expects it back at zero.
int g_tags_alive = 0;

struct counting_tag : execute_tag {
    counting_tag() { g_tags_alive++; }
    ~counting_tag() override { g_tags_alive--; }
};

// Keeps the size it is given and remembers the texture pointer without using or owning it, so a
// test may hand in any address and compare it later.
struct sized_bitmap : bitmap_info {
    sized_bitmap(int w, int h) : m_w(w), m_h(h) {}
    int get_width() const override { return m_w; }
    int get_height() const override { return m_h; }
    void set_texture(zorvik::video::ITexture* t) override { m_texture = t; }
    int m_w, m_h;
    zorvik::video::ITexture* m_texture = nullptr;
};

// Test stand-ins for the shape, bitmap and background loaders: enough to fill the dictionaries
// and the frame lists.
void shape_loader(stream* in, int, movie_definition_sub* m) {
    // Reads just the id and leaves the rest of the tag unread. The character is an empty
    // definition, enough for lookups by id and by export name.
    int id = in->read_u16();
    m->add_character(id, new character_def(nullptr));
}

void bitmap_loader(stream* in, int, movie_definition_sub* m) {
    int id = in->read_u16();
    // The format byte lies between the id and the size. It has to be read, though its value is not
    // used, or width and height would start one byte early.
    in->read_u8();
    int w = in->read_u16();
    int h = in->read_u16();
    m->add_bitmap_character(id, new bitmap_character(nullptr, new sized_bitmap(w, h)));
}

// Reads nothing from the stream: one control tag in the file becomes one counting_tag in the frame
// being loaded, whatever its content.
void control_loader(stream*, int, movie_definition_sub* m) { m->append_frame_tag(new counting_tag); }

// A loaded definition, as opposed to sw::Movie, which writes the file. It holds one reference from
// before read() until the end of the scope, so references taken and dropped while loading cannot
// bring the count to zero.
struct Movie {
    explicit Movie(const std::vector<std::uint8_t>& bytes) : def(new movie_def_impl(nullptr, 0, 1)) {
        def->add_ref();
        def->read(swftest::makeMemoryFile(bytes));
    }
    ~Movie() { def->drop_ref(); }
    movie_def_impl* operator->() { return def; }
    movie_def_impl* def;
};

// Uses EXPECT because ASSERT cannot return from a function that has a result. After a parse error
// the test is marked failed with the parser's message, but a movie is still built from whatever
// was parsed.
std::vector<std::uint8_t> fromDescription(const std::string& text, bool compressed) {
    sw::MovieDescription d;
    std::string error;
    EXPECT_TRUE(sw::parseMovieDescription(text, "", &d, &error)) << error;
    return d.movie.build(compressed);
}

std::vector<std::uint8_t> sample(const std::string& name, bool compressed) {
    for (const auto& [n, text] : sw::sampleDescriptions())
        if (n == name) return fromDescription(text, compressed);
    // An unknown name fails the test and gives the caller an empty file.
    ADD_FAILURE() << "no sample " << name;
    return {};
}

class MovieDefTest : public testing::Test {
protected:
    void SetUp() override {
        // The table outlives a test, so it is emptied first, and the standard loaders go in before
        // the test's own.
        clear_tag_loaders();
        register_standard_tag_loaders();
        register_tag_loader(sw::TAG_DEFINE_SHAPE, shape_loader);
        register_tag_loader(sw::TAG_DEFINE_SHAPE3, shape_loader);
        register_tag_loader(sw::TAG_DEFINE_BITS_LOSSLESS2, bitmap_loader);
        register_tag_loader(sw::TAG_SET_BACKGROUND_COLOR, control_loader);
        register_tag_loader(sw::TAG_PLACE_OBJECT2, control_loader);
    }
    void TearDown() override {
        clear_tag_loaders();
        set_bitmap_substitution_callback(nullptr);
        // Movies local to the test body are already destroyed here, so a tag still counted was
        // leaked by its definition.
        EXPECT_EQ(g_tags_alive, 0);
    }
    swftest::LogRecorder log;
};

} // namespace

TEST_F(MovieDefTest, LoadsPlainAndCompressedMoviesAlike) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "CWS" : "FWS");
        const auto bytes = sample("menu", compressed);
        // Bytes 4 to 7 of the header hold the file length, lowest byte first. It is the
        // uncompressed length in both forms of the file.
        const std::uint32_t declared = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24);
        Movie m(bytes);
        EXPECT_EQ(m->swf_version(), 8);
        EXPECT_EQ(m->get_frame_count(), 2);
        EXPECT_FLOAT_EQ(m->frames_per_second(), 30);
        EXPECT_FLOAT_EQ(m->width_in_pixels(), 480);
        EXPECT_FLOAT_EQ(m->height_in_pixels(), 320);
        // For a compressed movie the count leaves out the 8 header bytes (signature, version and
        // length) that come before the compressed body. A declared length of 1000 gives 1000 plain
        // and 992 compressed.
        EXPECT_EQ(m->total_bytes(), static_cast<int>(compressed ? declared - 8 : declared));
        EXPECT_EQ(m->loaded_bytes(), m->total_bytes());
        EXPECT_EQ(m->get_loading_frame(), 2);

        int frame = -1;
        EXPECT_TRUE(m->find_frame_label("INTRO", &frame));
        EXPECT_EQ(frame, 0);
        EXPECT_TRUE(m->find_frame_label("outro", &frame));
        EXPECT_EQ(frame, 1);
        EXPECT_FALSE(m->find_frame_label("missing", &frame));

        ASSERT_NE(m->get_character_def(1), nullptr);
        EXPECT_EQ(m->find_export("BTN_SHAPE"), m->get_character_def(1));
        ASSERT_NE(m->find_bitmap_character(2), nullptr);
        EXPECT_EQ(m->find_export("icon"), m->find_bitmap_character(2));
        EXPECT_EQ(m->bitmap_count(), 1);
        EXPECT_EQ(m->bitmap_at(0)->get_width(), 8);
        EXPECT_EQ(m->bitmap_at(1), nullptr);

        // Frame 0: background, two placements and the DoAction; frame 1: the RemoveObject2.
        ASSERT_NE(m->frame_tags(0), nullptr);
        EXPECT_EQ(m->frame_tags(0)->size(), 4);
        EXPECT_EQ(m->frame_tags(1)->size(), 1);
        EXPECT_EQ(m->frame_tags(2), nullptr);
        EXPECT_EQ(m->frame_init_tags(0)->size(), 0);
        // The stand-ins: background and placements here, and the sprite's two placements.
        EXPECT_EQ(g_tags_alive, 5);
        ASSERT_NE(m->get_character_def(3), nullptr);
        EXPECT_TRUE(m->get_character_def(3)->is(11));
    }
    EXPECT_FALSE(log.contains("no tag loader"));
}

TEST_F(MovieDefTest, AnswersItsClassIds) {
    Movie m(sample("minimal", false));
    // The definition answers to three ids but not to 11, which the sprite definition in the menu
    // sample does answer to.
    EXPECT_TRUE(m->is(8));
    EXPECT_TRUE(m->is(9));
    EXPECT_TRUE(m->is(10));
    EXPECT_FALSE(m->is(11));
    EXPECT_FALSE(m->loads_in_background());
    EXPECT_EQ(m->bitmap_mode(), 0);
    EXPECT_EQ(m->glyph_outline_mode(), 1);
}

// A header that says 0 still gives one frame with an empty tag list. This differs from a rejected
// file, which has no frames and a null list.
TEST_F(MovieDefTest, FrameCountZeroMeansOneFrame) {
    sw::Movie movie;
    movie.header().frameCount = 0;
    movie.end();
    Movie m(movie.build(false));
    EXPECT_EQ(m->get_frame_count(), 1);
    ASSERT_NE(m->frame_tags(0), nullptr);
    EXPECT_EQ(m->frame_tags(0)->size(), 0);
}

TEST_F(MovieDefTest, UnregisteredTagIsLoggedAndSkipped) {
    sw::Movie movie;
    // The four body bytes have no loader to read them. Finding the label that follows proves that
    // the tag loop went past them to the next tag header.
    movie.raw(255, {1, 2, 3, 4});
    movie.frameLabel("after");
    movie.showFrame();
    movie.end();
    Movie m(movie.build(false));
    EXPECT_TRUE(log.contains("*** no tag loader for type 255\n"));
    // The frame output may be null when a test just asks whether the label exists.
    EXPECT_TRUE(m->find_frame_label("after", nullptr));
}

TEST_F(MovieDefTest, EndTagBeforeTheEndStopsLoadingWithAWarning) {
    sw::Movie movie;
    movie.showFrame();
    movie.end();
    movie.frameLabel("ignored"); // 10 bytes after the end tag
    movie.end();
    Movie m(movie.build(false));
    EXPECT_EQ(log.count("warning: hit stream-end tag, but not at the end of the file yet; stopping for safety\n"), 1);
    EXPECT_FALSE(m->find_frame_label("ignored", nullptr));
    EXPECT_LT(m->loaded_bytes(), m->total_bytes());

    // Without this the warning from the first movie would be counted against the second, which
    // ends properly and must give none.
    log.clear();
    Movie clean(sample("minimal", false));
    EXPECT_EQ(log.count("warning"), 0);
}

TEST_F(MovieDefTest, BadSignatureLeavesAnEmptyDefinition) {
    std::vector<std::uint8_t> bytes = {'G', 'I', 'F', 7, 20, 0, 0, 0, 1, 2, 3, 4};
    Movie m(bytes);
    EXPECT_TRUE(log.contains("swfplayer::movie_def_impl::read() -- file does not start with a SWF header!\n"));
    // The version is still taken from the fourth byte, 7, although the signature is refused. The
    // frame rate of 30 appears nowhere in these bytes, so it does not come from the file.
    EXPECT_EQ(m->get_frame_count(), 0);
    EXPECT_FLOAT_EQ(m->frames_per_second(), 30);
    EXPECT_EQ(m->swf_version(), 7);
    EXPECT_EQ(m->frame_tags(0), nullptr);
}

TEST_F(MovieDefTest, PendingImportIsReportedButTheLookupGoesAhead) {
    Movie m(sample("menu", false));
    // The import is noted after loading, when character 1 is already in the dictionary. The lookup
    // therefore logs the message and still returns the character, while font 7 below has no entry
    // and gives null after its message.
    m->note_import("lib.swf", 1, "shared");
    EXPECT_NE(m->get_character_def(1), nullptr);
    EXPECT_EQ(log.count("get_character_def(): character_id 1 is still waiting to be imported\n"), 1);
    m->note_import("lib.swf", 7, "font");
    EXPECT_EQ(m->get_font(7), nullptr);
    EXPECT_EQ(log.count("get_font(): font_id 7 is still waiting to be imported\n"), 1);
    EXPECT_EQ(m->import_count(), 2);
}

TEST_F(MovieDefTest, ImportSourcesAreVisitedOncePerUrlInOrder) {
    Movie m(sample("minimal", false));
    m->note_import("A", 1, "x");
    m->note_import("B", 2, "y");
    // The same source again with another id: three imports are noted, but the visitor sees just
    // two urls.
    m->note_import("A", 3, "z");
    struct collect : import_visitor {
        void visit(const rt_string& url) override { urls.push_back(url.c_str()); }
        std::vector<std::string> urls;
    } visitor;
    m->for_each_import_source(&visitor);
    EXPECT_EQ(visitor.urls, (std::vector<std::string>{"A", "B"}));
}

TEST_F(MovieDefTest, StageSizeInPixelsRoundsUp) {
    sw::Movie movie;
    // Sizes are in twips, 20 to a pixel: 8001 / 20 = 400.05 becomes 401, while 20 / 20 is exactly
    // 1 and must not be pushed up to 2.
    movie.header().xMax = 8001;
    movie.header().yMax = 20;
    movie.end();
    Movie m(movie.build(false));
    EXPECT_FLOAT_EQ(m->width_in_pixels(), 401);
    EXPECT_FLOAT_EQ(m->height_in_pixels(), 1);
}

TEST_F(MovieDefTest, FrameLabelsDifferingInCaseAreOneLabel) {
    sw::Movie movie;
    movie.frameLabel("Menu");
    movie.showFrame();
    movie.frameLabel("MENU");
    movie.showFrame();
    movie.end();
    Movie m(movie.build(false));
    int a = -1, b = -1;
    EXPECT_TRUE(m->find_frame_label("menu", &a));
    EXPECT_TRUE(m->find_frame_label("Menu", &b));
    // Both spellings find the later frame, so the second label replaced the first instead of
    // standing beside it.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(MovieDefTest, SceneDataSymbolClassesAndFileAttributes) {
    Movie m(sample("scenes", true));
    EXPECT_EQ(m->m_file_attributes[0], 0);
    EXPECT_EQ(m->m_file_attributes[1], 1);
    EXPECT_EQ(m->m_file_attributes[2], 0);
    const rt_string* scene = m->scene_names().find_value(0);
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->c_str(), "Main");
    // The number-to-label table and the lookup by name further down must agree: label 2 is
    // "finish", and "finish" is found at frame 2.
    const rt_string* label = m->numbered_frame_labels().find_value(2);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->c_str(), "finish");
    const rt_string* cls = m->symbol_classes().find_value(1);
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->c_str(), "Box");
    EXPECT_EQ(m->get_frame_count(), 3);
    int frame = 0;
    EXPECT_TRUE(m->find_frame_label("finish", &frame));
    EXPECT_EQ(frame, 2);
}

TEST_F(MovieDefTest, ExportOfAnUnknownIdIsLoggedAndTheOthersStillExport) {
    sw::Movie movie;
    sw::ShapeRect s;
    s.xMax = s.yMax = 200;
    movie.defineShapeRect(4, s);
    // The unknown id 9 comes first on purpose of order: "box" can be exported only if the loader
    // carries on after the failed entry.
    movie.exportAssets({{9, "nothing"}, {4, "box"}});
    movie.end();
    Movie m(movie.build(false));
    EXPECT_TRUE(log.contains("export error: don't know how to export resource 'nothing'\n"));
    EXPECT_EQ(m->find_export("box"), m->get_character_def(4));
    EXPECT_EQ(m->find_export("nothing"), nullptr);
}

TEST_F(MovieDefTest, ExportedBitmapIsOfferedToTheSubstitutionCallback) {
    // Static, so that the callback can reach them without capturing anything.
    static std::string asked;
    static int asked_w, asked_h;
    static int fake_texture;
    set_bitmap_substitution_callback([](const char* name, int w, int h) {
        asked = name;
        asked_w = w;
        asked_h = h;
        // The address serves as a recognisable value; sized_bitmap stores it and never follows it.
        return reinterpret_cast<zorvik::video::ITexture*>(&fake_texture);
    });
    sw::Movie movie;
    movie.defineBitsLosslessSizeOnly(3, 64, 32, true);
    movie.exportAssets({{3, "car_icon"}});
    movie.end();
    Movie m(movie.build(true));
    EXPECT_EQ(asked, "car_icon");
    EXPECT_EQ(asked_w, 64);
    EXPECT_EQ(asked_h, 32);
    // The cast holds because bitmap_loader, registered by the fixture, creates each bitmap as a
    // sized_bitmap.
    auto* bitmap = static_cast<sized_bitmap*>(m->find_bitmap_character(3)->get_bitmap_info());
    EXPECT_EQ(bitmap->m_texture, reinterpret_cast<zorvik::video::ITexture*>(&fake_texture));
    rect bound;
    m->find_bitmap_character(3)->get_bound(&bound);
    // Bounds are in twips: 64 * 20 = 1280 and 32 * 20 = 640. The far edge belongs to the bitmap,
    // so the point (1280, 640) hits and x = 1281 misses.
    EXPECT_EQ(bound.m_x_max, 1280);
    EXPECT_EQ(bound.m_y_max, 640);
    EXPECT_TRUE(m->find_bitmap_character(3)->point_test_local(1280, 640));
    EXPECT_FALSE(m->find_bitmap_character(3)->point_test_local(1281, 0));
}

TEST_F(MovieDefTest, ControlTagsBeyondTheFrameCountAreDropped) {
    sw::Movie movie;
    // The header promises one frame while the file shows two. Both colours after the first
    // ShowFrame fall outside the count: their tags are destroyed during loading and share a single
    // message.
    movie.header().frameCount = 1;
    movie.setBackgroundColor({1, 2, 3, 255});
    movie.showFrame();
    movie.setBackgroundColor({4, 5, 6, 255});
    movie.setBackgroundColor({7, 8, 9, 255});
    movie.showFrame();
    movie.end();
    {
        Movie m(movie.build(false));
        EXPECT_EQ(m->frame_tags(0)->size(), 1);
        EXPECT_EQ(m->frame_tags(1), nullptr);
        EXPECT_EQ(g_tags_alive, 1);
        EXPECT_EQ(log.count("beyond the frame count"), 1);
    }
    // The inner scope has released the definition, and the one tag it kept must go with it.
    EXPECT_EQ(g_tags_alive, 0);
}

TEST_F(MovieDefTest, DeclaredLengthPastTheDataStopsAtTheData) {
    sw::Movie movie;
    movie.frameLabel("one");
    movie.showFrame();
    // 0x7FFFFFF0 is the 2147483632 of the message below. The total is capped at MAX_MOVIE_BYTES,
    // while the loaded count stops at the real size of the data.
    const auto bytes = movie.build(false, 0x7FFFFFF0u); // no end tag, far too long
    Movie m(bytes);
    EXPECT_EQ(m->total_bytes(), movie_def_impl::MAX_MOVIE_BYTES);
    EXPECT_EQ(m->loaded_bytes(), static_cast<int>(bytes.size()));
    EXPECT_EQ(log.count("the file ends after " + std::to_string(bytes.size()) +
                        " of the 2147483632 bytes its header declares\n"),
              1);
    EXPECT_TRUE(m->find_frame_label("one", nullptr));
    EXPECT_EQ(m->get_loading_frame(), 1);
}

TEST_F(MovieDefTest, CompressedBodyIsNeverInflatedPastTheDeclaredLength) {
    sw::Movie movie;
    movie.frameLabel("kept");
    movie.showFrame();
    movie.frameLabel("cut");
    movie.showFrame();
    movie.end();
    auto full = movie.build(true);
    const std::uint32_t declared = full[4] | (full[5] << 8) | (full[6] << 16) | (full[7] << 24);
    // Declare the length so that the second label lies beyond the end.
    auto cut = movie.build(true, declared - 10);
    Movie m(cut);
    EXPECT_EQ(m->total_bytes(), static_cast<int>(declared - 18));
    EXPECT_TRUE(m->find_frame_label("kept", nullptr));
    EXPECT_FALSE(m->find_frame_label("cut", nullptr));

    // A length above the limit is lowered to the limit, not refused, so the whole body still
    // loads.
    Movie huge(movie.build(true, 0xFFFFFFFFu));
    EXPECT_TRUE(log.contains("is over the limit of"));
    EXPECT_EQ(huge->total_bytes(), movie_def_impl::MAX_MOVIE_BYTES - 8);
    EXPECT_TRUE(huge->find_frame_label("cut", nullptr));
}

TEST_F(MovieDefTest, BrokenFilesLoadWhatTheyCanWithoutFailing) {
    // The seeds are not checked for particular content: loading must return, the counts must
    // agree, and TearDown still expects every control tag to be released.
    for (const auto& [name, bytes] : sw::fuzzSeeds()) {
        SCOPED_TRACE(name);
        Movie m(bytes);
        // A header the data ends inside leaves no frames.
        if (m->get_frame_count() == 0)
            EXPECT_EQ(m->frame_tags(0), nullptr);
        else
            EXPECT_LE(m->loaded_bytes(), m->total_bytes());
    }
}

TEST_F(MovieDefTest, LoadsThroughTheGameFileOpener) {
    // Static because the opener captures nothing and reads it when rt_file opens the name.
    static std::string data;
    const auto bytes = sample("menu", true);
    data.assign(bytes.begin(), bytes.end());
    set_game_file_opener([](const char*) -> zorvik::io::IReadFile* { return new swftest::StringReadFile(data); });
    rt_file* f = new rt_file("menu.swf", "rb");
    ASSERT_EQ(f->get_error(), rt_file::NO_ERROR);
    movie_def_impl* def = new movie_def_impl(nullptr, 0, 1);
    def->add_ref();
    def->read(f);
    EXPECT_TRUE(def->find_frame_label("outro", nullptr));
    EXPECT_EQ(def->get_frame_count(), 2);
    def->drop_ref();
    // The opener is global and would otherwise serve the menu movie to later tests.
    set_game_file_opener(nullptr);
}

TEST(TagLoaderTable, RegistrationHappensOncePerProcess) {
    // This test runs without the fixture, so it empties the shared table itself, here and again at
    // the end.
    clear_tag_loaders();
    EXPECT_FALSE(tag_loaders_registered());
    register_standard_tag_loaders();
    EXPECT_TRUE(tag_loaders_registered());
    loader_function f = nullptr;
    EXPECT_TRUE(get_tag_loader(43, &f));
    EXPECT_EQ(f, &frame_label_loader);
    EXPECT_FALSE(get_tag_loader(1, &f)); // ShowFrame belongs to the tag loop
    register_standard_tag_loaders();     // nothing added the second time
    register_tag_loader(43, nullptr);
    clear_tag_loaders();
    EXPECT_FALSE(get_tag_loader(43, &f));
}

TEST(MovieDefinition, SerialNumbersIncrease) {
    movie_def_impl* a = new movie_def_impl(nullptr, 0, 1);
    movie_def_impl* b = new movie_def_impl(nullptr, 0, 1);
    a->add_ref();
    b->add_ref();
    // Compares two neighbours instead of fixed numbers, since definitions made by earlier tests
    // have already used up some.
    EXPECT_EQ(b->get_serial_number(), a->get_serial_number() + 1);
    a->drop_ref();
    b->drop_ref();
}

}  // namespace movie_def_test
