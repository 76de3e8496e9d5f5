// The player and its context: construction order, the movie cache, the stage object, the path
// check of movie content, the leak report, the collection heap and the instance pools.
#include "AsObjectTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/generic_character.h"
#include "swfplayer/headless_run.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/player_context.h"
#include "swfplayer/root.h"
#include "swfplayer/tag_loader.h"

#include "swf/SwfMovie.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace player_core_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

namespace {

// Movies by path for the file opener; counts the opens of each path.
std::map<std::string, std::vector<std::uint8_t>> g_files;
// Filled through operator[], so reading the count of a path that was not opened gives 0 and the
// tests can compare it without a lookup first.
std::map<std::string, int> g_opens;

// The attempt is counted before the lookup, so a path that is not in g_files counts as opened too
// although the caller gets null. Both maps compare the exact spelling: "menus/Main.swf" and
// "MENUS/MAIN.SWF" are two entries here, and any matching that ignores case has to come from the
// player.
rt_file* open_test_file(const char* path) {
    g_opens[path]++;
    auto it = g_files.find(path);
    return it == g_files.end() ? nullptr : swftest::makeMemoryFile(it->second);
}

// Fixture that gives each test one movie of a single empty frame under "menus/Main.swf", served
// from memory by the opener above.
class PlayerCore : public testing::Test {
protected:
    void SetUp() override {
        g_files.clear();
        g_opens.clear();
        sw::Movie m;
        // The header takes twips, 20 to the pixel: 300 * 20 = 6000 is a stage 300 pixels wide, the
        // number the stage test reads back.
        m.header().xMax = 300 * 20;
        m.header().yMax = 200 * 20;
        m.showFrame();
        m.end();
        g_files["menus/Main.swf"] = m.build(false);
        register_file_opener_callback(open_test_file);
    }
    void TearDown() override {
        // The opener and the tag loaders are registered outside any player and would outlast the
        // test, so they are taken back here.
        register_file_opener_callback(nullptr);
        clear_tag_loaders();
    }
    // As a fixture member it exists before SetUp runs and until TearDown is done, so messages from
    // both are recorded as well.
    swftest::LogRecorder log;
};

} // namespace

TEST_F(PlayerCore, PlayersJoinAndLeaveTheContextInOrder) {
    smart_ptr<player_context> context(new player_context);
    smart_ptr<player> a(new player(context.get_ptr()));
    smart_ptr<player> b(new player(context.get_ptr()));
    smart_ptr<player> c(new player(context.get_ptr()));
    ASSERT_EQ(context->get_players().size(), 3);
    EXPECT_EQ(context->get_players()[2], c.get_ptr());
    // This drops the sole reference to the second player, whose destruction takes it off the
    // context's list. The list closes the gap and keeps its order: c moves from index 2 to index
    // 1.
    b = nullptr;
    ASSERT_EQ(context->get_players().size(), 2);
    EXPECT_EQ(context->get_players()[0], a.get_ptr());
    EXPECT_EQ(context->get_players()[1], c.get_ptr());
}

TEST_F(PlayerCore, DefinitionsTakeTheContextsSerialNumbers) {
    smart_ptr<player_context> context(new player_context);
    smart_ptr<player> p(new player(context.get_ptr()));
    // The counter is read before the movie is made, because the definition takes the current value
    // as its serial number and then moves the counter on. With a counter of n, the definition gets
    // n and the context shows n + 1.
    const int before = context->get_definition_counter();
    movie_definition_sub* def = p->create_movie("menus/Main.swf");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(static_cast<movie_def_impl*>(def)->get_serial_number(), before);
    EXPECT_EQ(context->get_definition_counter(), before + 1);
}

TEST_F(PlayerCore, OnePlayerReadsAPathOnceInAnyLetterCaseTwoPlayersNeverShareACache) {
    smart_ptr<player> a(new player);
    smart_ptr<player> b(new player);
    movie_definition_sub* first = a->create_movie("menus/Main.swf");
    ASSERT_NE(first, nullptr);
    // The second spelling is made available to the opener, so a cache miss would succeed and give
    // another definition. The same pointer and an open count of 0 then show that the cache
    // answered.
    g_files["MENUS/MAIN.SWF"] = g_files["menus/Main.swf"];
    EXPECT_EQ(a->create_movie("MENUS/MAIN.SWF"), first);
    EXPECT_EQ(g_opens["menus/Main.swf"], 1);
    EXPECT_EQ(g_opens["MENUS/MAIN.SWF"], 0);
    movie_definition_sub* second = b->create_movie("menus/Main.swf");
    EXPECT_NE(second, first);
    // One open for each player: the second player has its own cache and must read the file again.
    EXPECT_EQ(g_opens["menus/Main.swf"], 2);
}

TEST_F(PlayerCore, CreationFailuresAreLoggedAndLeaveTheCacheAlone) {
    smart_ptr<player> p(new player);
    EXPECT_EQ(p->create_movie("missing.swf"), nullptr);
    EXPECT_TRUE(log.contains("failed to open 'missing.swf'; can't create movie.\n"));
    // This player has not loaded the movie yet, so the next request can't be met from its cache
    // and reaches the point where an opener is needed. Null here has another cause than above,
    // where an opener was there but found no file, and the message differs accordingly.
    register_file_opener_callback(nullptr);
    EXPECT_EQ(p->create_movie("menus/Main.swf"), nullptr);
    EXPECT_TRUE(log.contains("error: no file opener function; can't create movie."));
}

TEST_F(PlayerCore, LoadFileGivesTheCurrentRootOrReportsAMissingMovieOnStandardError) {
    smart_ptr<player> p(new player);
    testing::internal::CaptureStderr();
    EXPECT_EQ(p->load_file("missing.swf"), nullptr);
    // The smart pointer keeps the root alive for the checks that follow the capture.
    smart_ptr<root> r(p->load_file("menus/Main.swf"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("error: can't create a movie from 'missing.swf'\n"), std::string::npos);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(p->get_root(), r.get_ptr());
    EXPECT_NE(r->root_clip(), nullptr);
}

// The stage object is fetched once and kept, yet it reports the root that is current at the time
// of each read: 0 before a root is set, the movie's size in pixels afterwards.
TEST_F(PlayerCore, StageAnswersWidthAndHeightOfTheCurrentRootOnly) {
    smart_ptr<player> p(new player);
    as_object* stage = p->get_stage();
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->is(21));
    EXPECT_TRUE(stage->is(0));
    as_value v;
    ASSERT_TRUE(stage->get_member("width", &v));
    EXPECT_EQ(v.to_number(), 0); // no root yet
    smart_ptr<root> r(new root(p.get_ptr(), p->create_movie("menus/Main.swf")));
    p->set_root(r.get_ptr());
    // Asked in capitals on purpose: the stage matches its member names without regard to case. The
    // 6000 twips of the header come back as 300 pixels.
    ASSERT_TRUE(stage->get_member("WIDTH", &v));
    EXPECT_EQ(v.to_number(), 300);
    ASSERT_TRUE(stage->get_member("height", &v));
    EXPECT_EQ(v.to_number(), 200);
    // The write is accepted without effect: the stage stores no such member, so the read after it
    // reports failure.
    stage->set_member("scaleMode", as_value("noScale"));
    EXPECT_FALSE(stage->get_member("scaleMode", &v));
}

TEST_F(PlayerCore, LeakReportNamesDefinitionsHeldElsewhereAndLeavesThemAlive) {
    smart_ptr<movie_definition_sub> kept;
    // The report is printed while the player is destroyed, so the capture has to start before the
    // inner block and end after it.
    testing::internal::CaptureStdout();
    {
        smart_ptr<player> p(new player);
        // The second reference: the player's own one plus this one make the ref_count of 2 in the
        // report. When the player has let go, the count is 1.
        kept = p->create_movie("menus/Main.swf");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("memory leaks is found out: on exit movie_definition_sub ref_count > 1\n"), std::string::npos);
    EXPECT_NE(out.find("this = 0x"), std::string::npos);
    EXPECT_NE(out.find(", ref_count = 2\n"), std::string::npos);
    // The holder's reference is still good.
    EXPECT_EQ(kept->get_ref_count(), 1);
    EXPECT_EQ(kept->get_frame_count(), 1);
}

// A path is judged by its parts, not by where it ends up. "x/..y/a.swf" passes because "..y" is an
// ordinary name, while "x\..\a.swf" is refused although it would lead back to the working
// directory. Backslashes separate parts as slashes do, and a leading slash or a drive letter is
// refused too.
TEST_F(PlayerCore, ContentPathsStayBelowTheWorkingDirectory) {
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"sub/a.swf", true}, {"a.swf", true},       {"x/..y/a.swf", true}, {"/a.swf", false},
        {"C:a.swf", false},  {"c:\\a.swf", false},  {"../a.swf", false},   {"x/../../a.swf", false},
        {"x\\..\\a.swf", false}, {"..", false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the count below belongs to this path alone: one message for a
        // refusal, none for an accepted path.
        log.clear();
        EXPECT_EQ(player::accepts_content_path(c.path), c.allowed) << c.path;
        EXPECT_EQ(log.count(std::string("refused the path '") + c.path + "'"), c.allowed ? 0 : 1) << c.path;
    }
}

TEST_F(PlayerCore, LoadMovieOfAnAbsolutePathIsRefused) {
    astest::player_with_root world;
    as_environment env(world.p.get_ptr());
    env.set_target(world.movie);
    // The file exists for the opener, so the null result can't come from a missing file. The open
    // count of 0 shows that the path is refused before the opener is asked.
    g_files["/a.swf"] = g_files["menus/Main.swf"];
    EXPECT_EQ(env.load_file("/a.swf", as_value(world.movie)), nullptr);
    EXPECT_EQ(g_opens["/a.swf"], 0);
    EXPECT_TRUE(log.contains("refused the path '/a.swf'"));
}

TEST_F(PlayerCore, ModuleRegistrations) {
    EXPECT_STREQ(get_platform_name().c_str(), "LINUX");
    // Static, because a lambda converts to a plain function pointer only when it captures nothing,
    // and a static can be used without a capture.
    static bool called = false;
    register_fscommand_callback([](character*, const char*, const char*) { called = true; });
    ASSERT_NE(get_fscommand_callback(), nullptr);
    get_fscommand_callback()(nullptr, "quit", "");
    EXPECT_TRUE(called);
    register_fscommand_callback(nullptr);
    // An entry with a null library: the release has to get past it and still leave the table
    // empty.
    get_libraries().set(rt_stringi("ext"), nullptr);
    release_extension_libraries();
    EXPECT_EQ(get_libraries().size(), 0);
}

// Collection and pools.

TEST_F(PlayerCore, CollectionFreesWhatOnlyTheHeapHoldsAndCyclesButKeepsWhatTheGlobalReaches) {
    // Four situations in one collection: an object nobody refers to, two objects that refer to
    // each other, an object reachable from the global, and its child, which refers back to it. The
    // first two kinds must go, the others must stay.
    smart_ptr<player> p(new player);
    // Weak pointers watch the objects without keeping them alive; each reads null once its object
    // is gone. Smart pointers here would add references and spoil the test.
    weak_ptr<as_object> lone, cycle_a, cycle_b, kept, kept_child;
    {
        as_object* a = new as_object(p.get_ptr());
        lone = a;
        as_object* x = new as_object(p.get_ptr());
        as_object* y = new as_object(p.get_ptr());
        // Each object holds the other, so their reference counts alone would never fall to zero;
        // the collector has to find that nothing else reaches the pair.
        x->set_member("other", as_value(y));
        y->set_member("other", as_value(x));
        cycle_a = x;
        cycle_b = y;
        as_object* k = new as_object(p.get_ptr());
        as_object* child = new as_object(p.get_ptr());
        k->set_member("child", as_value(child));
        child->set_member("back", as_value(k)); // a cycle, but reachable
        p->get_global()->set_member("kept", as_value(k));
        kept = k;
        kept_child = child;
    }
    // The mark moves on before the collection, so what objects were stamped with earlier no longer
    // equals the current mark.
    p->advance_mark();
    p->collect_garbage();
    EXPECT_EQ(lone.get_ptr(), nullptr);
    EXPECT_EQ(cycle_a.get_ptr(), nullptr);
    EXPECT_EQ(cycle_b.get_ptr(), nullptr);
    EXPECT_NE(kept.get_ptr(), nullptr);
    EXPECT_NE(kept_child.get_ptr(), nullptr);
    as_value v;
    // The built-in classes hang on the global as well, so they must survive the same collection.
    EXPECT_TRUE(p->get_global()->get_member("Object", &v));
    EXPECT_TRUE(v.is_function());
}

TEST_F(PlayerCore, APooledInstanceComesBackForAnotherDefinitionWithoutItsOldMembers) {
    astest::player_with_root world;
    player* p = world.p.get_ptr();
    smart_ptr<character_def> first(new character_def(p)), second(new character_def(p));

    character* shape = first->create_character_instance(world.movie, 4);
    smart_ptr<character> holder(shape);
    shape->set_member("note", as_value("old"));
    weak_ptr<character> weak(shape);
    // A script object that still refers to the shape when it is released; such a member must not
    // stop the shape from going into the pool.
    as_object* listener_obj = new as_object(p);
    listener_obj->set_member("target", as_value(shape));

    holder = nullptr; // the heap still holds it
    p->release_instance(shape);
    // The shape itself lives on in the pool, but weak pointers to its former use are cut, so an
    // old observer does not see the next use as the same character.
    EXPECT_EQ(weak.get_ptr(), nullptr);
    EXPECT_EQ(p->get_pool_size(player::POOL_GENERIC), 1);
    EXPECT_EQ(first->get_ref_count(), 1); // the pooled instance keeps no definition

    // A new mark between release and reuse makes the mark check below meaningful: a reused
    // instance must carry the current mark, not the one of its first life.
    p->advance_mark();
    // Another definition, no parent and id 9 instead of 4: the address is the same, everything
    // else comes from the new request.
    character* again = second->create_character_instance(nullptr, 9);
    EXPECT_EQ(again, shape);
    EXPECT_EQ(p->get_pool_size(player::POOL_GENERIC), 0);
    EXPECT_EQ(again->get_character_def(), second.get_ptr());
    EXPECT_EQ(again->get_id(), 9);
    EXPECT_EQ(again->get_mark(), p->get_current_mark());
    as_value v;
    EXPECT_FALSE(again->get_member("note", &v));

    // Movie clips use the same pool code.
    smart_ptr<character> clip(new astest::test_clip(p, world.movie, 3));
    clip->set_member("x1", as_value(1));
    p->release_instance(clip.get_ptr());
    EXPECT_EQ(p->get_pool_size(player::POOL_SPRITE), 1);
    // Taken straight from the pool, without a definition, so the parent passed here is the one the
    // clip must report.
    EXPECT_EQ(p->take_pooled_instance(player::POOL_SPRITE, nullptr, world.movie, 5), clip.get_ptr());
    EXPECT_FALSE(clip->get_member("x1", &v));
    EXPECT_EQ(clip->get_parent(), world.movie);
}

// Follows the one reference to the shape. After release and collection the heap has let go and the
// pool holds it; on reuse the heap takes it back, so the heap grows by one while the count is 1
// both times.
TEST_F(PlayerCore, AnInstanceTheCollectorDroppedReturnsToTheHeapWhenReused) {
    smart_ptr<player> p(new player);
    smart_ptr<character_def> def(new character_def(p.get_ptr()));
    character* shape = def->create_character_instance(nullptr, 1);
    p->release_instance(shape);
    p->advance_mark();
    p->collect_garbage(); // the pool is not marked: the heap lets go
    EXPECT_EQ(shape->get_ref_count(), 1);
    const int heap = p->get_heap_size();
    EXPECT_EQ(def->create_character_instance(nullptr, 2), shape);
    EXPECT_EQ(p->get_heap_size(), heap + 1);
    EXPECT_EQ(shape->get_ref_count(), 1);
}

}  // namespace player_core_test

namespace player_core_test {

// The headless runner (swfrun, swfplay) plays only a file that is a movie: an empty file, random
// bytes or a file cut inside its header load nothing, so the runners fail instead of playing an
// empty stage; a whole movie plays.
TEST(HeadlessRun, OnlyAFileWithASwfHeaderIsPlayed) {
    qxtest::TempDir tmp;
    sw::Movie m;
    m.showFrame();
    m.end();
    const std::vector<std::uint8_t> movie = m.build(false);
    std::string random(300, '\0');
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 seeded(7);
    for (char& c : random) c = static_cast<char>(seeded());
    const struct {
        const char* name;
        std::string bytes;
        bool loaded;
    } cases[] = {
        {"empty", "", false},
        {"random bytes", random, false},
        {"cut inside the header", std::string(movie.begin(), movie.begin() + 5), false},
        {"a whole movie", std::string(movie.begin(), movie.end()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file("movie.swf");
        qxtest::writeFileBytes(path, c.bytes);
        headless_options options;
        const headless_output out = run_movie_headless(path.c_str(), options);
        EXPECT_EQ(out.loaded, c.loaded);
        // The movie has a single frame, so a run with default options counts 1; a file that did
        // not load must count 0.
        EXPECT_EQ(out.frames_run, c.loaded ? 1 : 0);
    }
    // This test does not use the fixture, so it has to clear the tag loaders itself.
    clear_tag_loaders();
}

} // namespace player_core_test
