// The movie cache file: the reader's checks and messages, a write-then-read round trip of the
// busy movie's tessellated shapes (in memory and through the file beside a movie), the player's
// option that reads it after loading, and cached meshes that could not draw.
#include "swfplayer/headless_run.h"
#include "swfplayer/movie_cache.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/tag_loader.h"

#include "SwfTestSupport.h"
#include "support/TestSupport.h"

#include "swf/SwfMovie.h"
#include "swf/SwfShapeSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace movie_cache_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

// Joins the pieces in the order given, so a cache file can be written as a list of named parts and
// literal bytes.
std::vector<std::uint8_t> cache(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Two bytes, low byte first: 77 becomes 4D 00.
std::vector<std::uint8_t> id(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
// Four bytes, low byte first: 3 becomes 03 00 00 00.
std::vector<std::uint8_t> word(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}
// Copies the bits with memcpy, because reading a float through an integer pointer is undefined.
// 100.0f has the bits 42C80000 and is written as 00 00 C8 42.
std::vector<std::uint8_t> fl(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return word(v);
}
// Three signature letters and the version the reader requires.
const std::vector<std::uint8_t> kHeader = {'g', 's', 'c', 6};
// Stands where the next character id would, and ends the list.
const std::vector<std::uint8_t> kEnd = {0xFF, 0xFF};

// One bundle of one layer with one mesh (a triangle, with or without its indices).
std::vector<std::uint8_t> triangle_block(bool indices) {
    // The 6 counts floats, not points: (0,0), (100,0), (0,100). Without indices their count is
    // written as zero and nothing follows it, so the block still has a readable layout.
    return cache({word(1), fl(10.0f), word(1), word(1), {1}, word(0), word(6), fl(0), fl(0), fl(100), fl(0), fl(0),
                  fl(100), indices ? cache({word(3), word(0), word(1), word(2)}) : word(0), word(0)});
}

// A two-shape movie with a font: shapes 1 and 3, font 2.
sw::Movie small_movie() {
    // The font's id lies between the two shapes, which gives the cache tests a known character
    // that has no meshes.
    sw::Movie mv;
    mv.defineShapeRect(1, sw::ShapeRect{0, 100, 0, 100});
    mv.defineFont2(2, "Arial", false, false);
    mv.defineShapeRect(3, sw::ShapeRect{0, 40, 0, 40});
    mv.showFrame();
    mv.end();
    return mv;
}

// The tag loaders must be registered before read(), which needs them to make sense of the movie's
// tags.
smart_ptr<movie_def_impl> read_movie(player* p, const std::vector<std::uint8_t>& bytes) {
    register_standard_tag_loaders();
    smart_ptr<movie_def_impl> def(new movie_def_impl(p, 0, 1));
    def->read(swftest::makeMemoryFile(bytes));
    return def;
}

// Null when the id is unknown or belongs to something other than a shape, such as the font.
shape_definition* shape(movie_def_impl* def, int id) { return dynamic_cast<shape_definition*>(def->get_character_def(id)); }

// The bundles of a shape as text: tolerance, then per layer each mesh's counts and strips.
std::string describe(const shape_definition* s) {
    // Text lets a failed comparison show where two shapes differ. The triangle above gives
    // "b10.000000 [ m6/3," followed by its six floats and ";0;1;2 ]". Floats are printed with six
    // decimals, so smaller differences do not show.
    std::string out;
    for (const mesh_bundle* b : s->get_mesh_bundles()) {
        out += "b" + std::to_string(b->m_tolerance);
        for (const bundle_layer* layer : b->m_layers) {
            out += " [";
            // A mesh can continue in further parts through m_next, and each part is written out; a
            // null entry adds nothing.
            for (const fill_mesh* m : layer->m_meshes)
                for (const fill_mesh* part = m; part; part = part->m_next) {
                    out += " m" + std::to_string(part->m_vertices.size()) + "/" + std::to_string(part->m_indices.size());
                    for (float v : part->m_vertices) out += "," + std::to_string(v);
                    for (std::uint16_t i : part->m_indices) out += ";" + std::to_string(i);
                }
            for (const stroke_strip* st : layer->m_strips) {
                out += " s" + std::to_string(st->m_style);
                for (float v : st->m_points) out += "," + std::to_string(v);
            }
            out += " ]";
        }
        out += "\n";
    }
    return out;
}

// Gives each test its own player, so no movie is carried over from one test to the next.
class MovieCache : public testing::Test {
protected:
    void SetUp() override { m_player = new player; }
    void TearDown() override { m_player = nullptr; }
    smart_ptr<player> m_player;
    swftest::LogRecorder log;
};

// The reader logs at most one line and stops at the first problem, without undoing the records it
// has already read.
TEST_F(MovieCache, TheReaderChecksAndStops) {
    struct cache_case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* line; // the one error line, or null for none
        bool shape1_cached;
    };
    // After the unknown id 77 the reader stops, so the good record for shape 1 behind it is not
    // used. In the last row the same record comes before the unknown id 9 and is kept.
    const cache_case table[] = {
        {"empty valid file", cache({kHeader, kEnd}), nullptr, false},
        {"version 5", {'g', 's', 'c', 5, 0xFF, 0xFF}, "cached data is version 5, but we require version 6; skipping\n",
         false},
        {"header only", kHeader, "unexpected eof reading cache file (characters); skipping\n", false},
        {"wrong signature", {'g', 'x', 'c', 6, 0xFF, 0xFF}, "cache file does not have the correct format; skipping\n",
         false},
        {"cut inside an id", cache({kHeader, {0x01}}), "unexpected eof reading cache file (characters); skipping\n",
         false},
        {"unknown id stops before later matches", cache({kHeader, id(77), id(1), triangle_block(true), kEnd}),
         "sync error in cache file (reading characters)!  Skipping rest of cache data.\n", false},
        {"a font record is its id alone", cache({kHeader, id(2), id(1), triangle_block(true), kEnd}), nullptr, true},
        {"records read before a stop keep their data", cache({kHeader, id(1), triangle_block(true), id(9), kEnd}),
         "sync error in cache file (reading characters)!  Skipping rest of cache data.\n", true},
    };
    for (const cache_case& c : table) {
        // A new definition for each row, so that meshes from an earlier row cannot pass for this
        // one's.
        smart_ptr<movie_def_impl> def = read_movie(m_player.get_ptr(), small_movie().build(false));
        // Drops anything logged while the movie was read, so the count below covers the cache
        // alone.
        log.clear();
        rt_file* f = swftest::makeMemoryFile(c.bytes);
        def->read_cache_data(f);
        delete f;
        if (c.line) {
            ASSERT_EQ(log.lines().size(), 1u) << c.what;
            EXPECT_TRUE(log.lines()[0].error) << c.what;
            EXPECT_EQ(log.lines()[0].text, c.line) << c.what;
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.what;
        }
        // No row holds a record for shape 3, so it must stay without meshes in all of them.
        EXPECT_EQ(shape(def.get_ptr(), 1)->get_mesh_bundles().size() == 1, c.shape1_cached) << c.what;
        EXPECT_TRUE(shape(def.get_ptr(), 3)->get_mesh_bundles().empty()) << c.what;
    }
}

// Dropping the mesh leaves shape 1 with no bundle at all, as if it had never been cached. The
// reader goes on without a message, and shape 3 behind it gets its meshes.
TEST_F(MovieCache, AMeshWithoutIndicesIsDroppedSoTheShapeTessellatesAgain) {
    smart_ptr<movie_def_impl> def = read_movie(m_player.get_ptr(), small_movie().build(false));
    rt_file* f = swftest::makeMemoryFile(cache({kHeader, id(1), triangle_block(false), id(3), triangle_block(true), kEnd}));
    def->read_cache_data(f);
    delete f;
    EXPECT_TRUE(shape(def.get_ptr(), 1)->get_mesh_bundles().empty());
    ASSERT_EQ(shape(def.get_ptr(), 3)->get_mesh_bundles().size(), 1);
    EXPECT_TRUE(log.lines().empty());
    // Drawing builds the dropped shape's meshes again.
    const float scale = 1.0f;
    // Shape 1 has no bundle to reuse, so a new one is made for this scale.
    tessellate_movie_shapes(def.get_ptr(), &scale, 1);
    ASSERT_EQ(shape(def.get_ptr(), 1)->get_mesh_bundles().size(), 1);
    EXPECT_GT(shape(def.get_ptr(), 1)->get_mesh_bundles()[0]->m_layers.size(), 0);
}

// Two definitions are read from the same bytes. One is tessellated and written, the other gets its
// meshes from that file alone, and their descriptions must match.
TEST_F(MovieCache, TheBusyMoviesShapesSurviveAWriteAndARead) {
    const std::vector<std::uint8_t> movie = sw::busyMovie(40, 3).build(false);
    smart_ptr<movie_def_impl> written = read_movie(m_player.get_ptr(), movie);
    const float scales[] = {1.0f, 4.0f};
    const int shapes = tessellate_movie_shapes(written.get_ptr(), scales, 2);
    // Makes sure that the comparison below has enough to work on.
    ASSERT_GT(shapes, 30);

    swftest::MemoryFileState* state = nullptr;
    rt_file* out = swftest::makeMemoryFile(std::vector<std::uint8_t>{}, &state);
    ASSERT_TRUE(write_movie_cache(written.get_ptr(), out));
    // Copied before the file is deleted, so nothing depends on how long state stays valid.
    const std::vector<std::uint8_t> bytes = state->bytes;
    delete out;
    // The four header bytes and the two of the end mark are the least there can be; the slices
    // below rely on it.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), kHeader);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 2, bytes.end()), kEnd);

    smart_ptr<movie_def_impl> restored = read_movie(m_player.get_ptr(), movie);
    rt_file* in = swftest::makeMemoryFile(bytes);
    restored->read_cache_data(in);
    delete in;
    EXPECT_TRUE(log.lines().empty());
    int compared = 0;
    for (auto it = written->characters().begin(); it != written->characters().end(); ++it) {
        auto* a = dynamic_cast<shape_definition*>(it->second.get_ptr());
        // Morph shapes pass the first cast too, being derived from shapes, so they are left out
        // explicitly.
        if (!a || dynamic_cast<morph_shape_definition*>(a)) continue;
        const shape_definition* b = shape(restored.get_ptr(), it->first);
        ASSERT_NE(b, nullptr);
        // One bundle for each of the two scales.
        ASSERT_EQ(a->get_mesh_bundles().size(), 2) << it->first;
        EXPECT_EQ(describe(a), describe(b)) << it->first;
        compared++;
    }
    // Shows that the loop met as many shapes as were tessellated, so none was skipped unnoticed.
    EXPECT_EQ(compared, shapes);
}

std::map<std::string, std::vector<std::uint8_t>> g_files;
std::vector<std::string> g_opened;
// Records the path first, so the number of entries shows whether the cache file was asked for at
// all.
rt_file* open_served(const char* path) {
    g_opened.push_back(path);
    auto it = g_files.find(path);
    return it == g_files.end() ? nullptr : swftest::makeMemoryFile(it->second);
}

// The option is off in a new player. When on, create_movie also opens the movie's path with ".gsc"
// added and takes the meshes from there.
TEST_F(MovieCache, ThePlayerReadsTheFileBesideTheMovieOnlyWhenAsked) {
    qxtest::TempDir dir;
    const std::string path = dir.file("small.swf");
    const std::vector<std::uint8_t> movie = small_movie().build(false);
    qxtest::writeFileBytes(path, std::string(movie.begin(), movie.end()));
    {
        // This definition only produces the cache file and is released at the end of the block.
        smart_ptr<movie_def_impl> def = read_movie(m_player.get_ptr(), movie);
        const float scale = 2.0f;
        tessellate_movie_shapes(def.get_ptr(), &scale, 1);
        ASSERT_TRUE(write_movie_cache_file(def.get_ptr(), path.c_str()));
    }
    const std::string gsc = qxtest::readFileBytes(path + ".gsc");
    // The movie and its cache are served under short names; only their relation, the added ".gsc",
    // matters to the player.
    g_files = {{"small.swf", movie}, {"small.swf.gsc", std::vector<std::uint8_t>(gsc.begin(), gsc.end())}};
    register_file_opener_callback(open_served);
    for (bool on : {false, true}) {
        g_opened.clear();
        // A new player each time, so the second pass reads the movie again under its own setting.
        smart_ptr<player> p(new player);
        EXPECT_FALSE(p->get_use_cache_files());
        p->set_use_cache_files(on);
        auto* def = static_cast<movie_def_impl*>(p->create_movie("small.swf"));
        ASSERT_NE(def, nullptr);
        // With the option on, the two opens are the movie and its cache; otherwise just the movie.
        EXPECT_EQ(g_opened.size(), on ? 2u : 1u);
        // Nothing tessellates here, so a bundle can only have come from the cache file.
        EXPECT_EQ(shape(def, 1)->get_mesh_bundles().size(), on ? 1u : 0u);
        EXPECT_EQ(shape(def, 3)->get_mesh_bundles().size(), on ? 1u : 0u);
    }
    // No cache file: the step is skipped without a message.
    g_files.erase("small.swf.gsc");
    smart_ptr<player> p(new player);
    p->set_use_cache_files(true);
    ASSERT_NE(p->create_movie("small.swf"), nullptr);
    // Covers the passes above as well, since the log is not cleared in this test.
    EXPECT_TRUE(log.lines().empty());
    // The opener is shared by the whole process, so later tests must not find this one.
    register_file_opener_callback(nullptr);
}

} // namespace movie_cache_test
