/*
 * Checks how as_environment stores and finds script values: its value stack, registers, locals
 * split by frame barriers, the target clip, variable paths and load_file. The fixture builds a
 * player with a root movie, hangs a clip on that movie and makes it the environment's target, so
 * names can resolve through with objects, locals, the clip and the global object. The hooks for
 * opening files, substituting bitmaps and rendering are shared by all tests; the fakes registered
 * there leave what they received in globals or in the handler, and TearDown unhooks them. Tests
 * near the end count references to show what an environment holds.
 */
#include "AsObjectTestSupport.h"
#include "SwfTestSupport.h"

#include "swfplayer/as_native.h"
#include "swfplayer/bitmap_substitution.h"
#include "swfplayer/render_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace as_environment_test {

using namespace swfplayer;
using namespace astest;

namespace {

std::string g_opened_path;
bool g_open_movie = false;

// A movie of no frames and an empty stage: enough for a definition to load.
std::vector<std::uint8_t> tiny_movie() {
    std::vector<std::uint8_t> bytes = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0x00, 0x00, 0x0C, 1, 0, 0, 0};
    // The size of the whole vector, 15, goes into byte 4. The cast keeps eight bits, so a movie of
    // 256 bytes or more would need the next byte filled as well.
    bytes[4] = static_cast<std::uint8_t>(bytes.size());
    return bytes;
}

rt_file* recording_opener(const char* path) {
    g_opened_path = path;
    return g_open_movie ? swftest::makeMemoryFile(tiny_movie()) : nullptr;
}

// An int lends its address as a texture that can be told apart from null. Code here compares the
// pointer and passes it on but never reads through it, which is what makes the cast in
// fake_texture workable.
int g_dummy_texture = 0;
zorvik::video::ITexture* fake_texture() { return reinterpret_cast<zorvik::video::ITexture*>(&g_dummy_texture); }

std::string g_bitmap_request;
zorvik::video::ITexture* texture_callback(const char* name, int w, int h) {
    g_bitmap_request = name;
    return fake_texture();
}

struct recording_render_handler : render_handler {
    bitmap_info* create_bitmap_info_texture(zorvik::video::ITexture* texture) override {
        m_texture = texture;
        return new bitmap_info;
    }
    zorvik::video::ITexture* m_texture = nullptr;
};

class AsEnvironment : public ::testing::Test {
protected:
    AsEnvironment() : m_env(m_world.p.get_ptr()) {
        m_clip = new test_clip(m_world.p.get_ptr(), m_world.movie, 1);
        m_world.movie->set_member("clip", as_value(m_clip));
        m_env.set_target(m_clip);
    }
    // The hooks outlive a single test, so each one is taken back here. The render handler needs it
    // in particular: the image test registers a local of its own body, and that pointer must not
    // reach the next test.
    void TearDown() override {
        register_file_opener_callback(nullptr);
        set_bitmap_substitution_callback(nullptr);
        set_render_handler(nullptr);
        g_open_movie = false;
        g_opened_path.clear();
        g_bitmap_request.clear();
    }

    player* p() { return m_world.p.get_ptr(); }
    // A raw pointer is enough for callers because the player's heap holds a reference to the new
    // object; ForgetReferencesClearsEveryHoldOnTheObject counts it. Tests that watch the reference
    // count take a smart_ptr of their own.
    as_object* make() { return new as_object(p()); }

    player_with_root m_world;
    as_environment m_env;
    test_clip* m_clip;
};

} // namespace

// top counts down from the newest value and bottom up from the oldest, so with 1, 2, 3 pushed
// top(2) and bottom(0) are the same slot. Reads and pops outside the stack give undefined instead
// of failing.
TEST_F(AsEnvironment, StackReadsFromTopAndBottomAndOutOfRangeIsUndefined) {
    m_env.push(as_value(1));
    m_env.push(as_value(2));
    m_env.push(as_value(3));
    EXPECT_EQ(m_env.top(0).to_number(), 3);
    EXPECT_EQ(m_env.top(2).to_number(), 1);
    EXPECT_EQ(m_env.bottom(0).to_number(), 1);
    EXPECT_EQ(m_env.get_top_index(), 2);
    EXPECT_TRUE(m_env.top(3).is_undefined());
    EXPECT_TRUE(m_env.bottom(7).is_undefined());
    EXPECT_TRUE(m_env.bottom(-1).is_undefined());
    EXPECT_EQ(m_env.pop().to_number(), 3);
    m_env.drop(5);
    EXPECT_EQ(m_env.stack_size(), 0);
    EXPECT_TRUE(m_env.pop().is_undefined());
    m_env.set_stack_size(2);
    EXPECT_TRUE(m_env.top(0).is_undefined());
}

// A caller pushes arguments last first, so argument n lies n slots below the index given to
// fn_call. With top index 2, arg(0) is bottom(2) and arg(2) is bottom(0).
TEST_F(AsEnvironment, ArgumentsOfACallReadDownTheStack) {
    m_env.push(as_value("third"));
    m_env.push(as_value("second"));
    m_env.push(as_value("first"));
    as_value result;
    fn_call fn(&result, nullptr, nullptr, &m_env, 3, m_env.get_top_index(), "t");
    EXPECT_STREQ(fn.arg(0).to_string(), "first");
    EXPECT_STREQ(fn.arg(2).to_string(), "third");
    EXPECT_TRUE(fn.arg(3).is_undefined());
    EXPECT_TRUE(fn.arg(-1).is_undefined());
    // A record that claims more arguments than the stack holds reads undefined past it.
    fn_call lying(&result, nullptr, nullptr, &m_env, 9, m_env.get_top_index(), "t");
    EXPECT_TRUE(lying.arg(5).is_undefined());
    fn_call no_env(&result, nullptr, nullptr, nullptr, 2, 1, "t");
    EXPECT_TRUE(no_env.arg(0).is_undefined());
}

// Frames lie one after another in m_local_register, and register n of the current frame is entry
// size - 1 - n. Frames of 3 and 2 give 5 entries, so register 0 is entry 4 and register 1 is entry
// 3. Dropping 2 makes entry 2, the outer frame's, register 0 again.
TEST_F(AsEnvironment, RegistersOfTheInnermostFrameCountFromItsEnd) {
    for (int i = 0; i < 4; i++) ASSERT_NE(m_env.global_register(i), nullptr);
    EXPECT_EQ(m_env.global_register(4), nullptr);
    EXPECT_EQ(m_env.local_register(0), nullptr);

    m_env.add_local_registers(3);
    *m_env.local_register(0) = as_value("outer0");
    m_env.add_local_registers(2);
    *m_env.local_register(0) = as_value("inner0");
    *m_env.local_register(1) = as_value("inner1");
    EXPECT_EQ(m_env.local_register_count(), 5);
    EXPECT_STREQ(m_env.m_local_register[4].to_string(), "inner0");
    EXPECT_STREQ(m_env.m_local_register[3].to_string(), "inner1");
    m_env.drop_local_registers(2);
    EXPECT_STREQ(m_env.local_register(0)->to_string(), "outer0");
    EXPECT_EQ(m_env.local_register(3), nullptr);
}

// A colon decides before a dot does: a:b.c splits into a and b.c although the dot comes later.
// Without a colon the last dot splits, as in a.b.c, and this holds for ../x too, which gives a
// single dot as path and /x as name. A slash alone makes no path, and one just before the colon is
// dropped unless it is the whole path.
TEST_F(AsEnvironment, ParsesPathsAtTheLastColonOrDot) {
    struct Case {
        const char* text;
        bool has_path;
        const char* path;
        const char* var;
    } cases[] = {
        {"a:b", true, "a", "b"},         {"a/:x", true, "a", "x"},         {"/:x", true, "/", "x"},
        {"/a/b:c", true, "/a/b", "c"},   {"a.b.c", true, "a.b", "c"},      {"a:b.c", true, "a", "b.c"},
        {"_global.x", true, "_global", "x"}, {"plain", false, "", ""},      {"../x", true, ".", "/x"},
        {"a/b", false, "", ""},
    };
    for (const Case& c : cases) {
        rt_string path, var;
        EXPECT_EQ(as_environment::parse_path(c.text, &path, &var), c.has_path) << c.text;
        if (!c.has_path) continue;
        EXPECT_STREQ(path.c_str(), c.path) << c.text;
        EXPECT_STREQ(var.c_str(), c.var) << c.text;
    }
}

// The with list is searched before the locals, the target's members and the global object. The
// name v shows it: it is both a local and a member of outer_with, and the local appears only when
// an empty with list is passed.
TEST_F(AsEnvironment, LookupTriesWithLocalsTargetStandardNamesThenGlobal) {
    as_object* outer_with = make();
    as_object* inner_with = make();
    outer_with->set_member("v", as_value("outer with"));
    inner_with->set_member("w", as_value("inner with"));
    with_stack with;
    with.push_back(with_entry(outer_with, 100));
    with.push_back(with_entry(nullptr, 100));
    with.push_back(with_entry(inner_with, 100));

    m_env.add_local("v", as_value("local"));
    m_clip->set_member("t", as_value("target"));
    m_env.add_local("t", as_value("local t"));
    p()->get_global()->set_member("g", as_value("global"));
    m_clip->set_member("g2", as_value("target g2"));
    p()->get_global()->set_member("g2", as_value("global g2"));

    int index = -1;
    EXPECT_STREQ(m_env.lookup_variable("v", with, &index).to_string(), "outer with");
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(m_env.lookup_variable("w", with, &index).to_string(), "inner with");
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(m_env.lookup_variable("v", with_stack()).to_string(), "local");
    EXPECT_STREQ(m_env.lookup_variable("t", with_stack()).to_string(), "local t");
    EXPECT_STREQ(m_env.lookup_variable("g2", with_stack()).to_string(), "target g2");
    EXPECT_STREQ(m_env.lookup_variable("g", with_stack()).to_string(), "global");
    EXPECT_TRUE(m_env.lookup_variable("nothing", with_stack()).is_undefined());
    // Local names match case-sensitively, members without regard to case.
    EXPECT_STREQ(m_env.lookup_variable("V", with_stack()).to_string(), "");
    EXPECT_STREQ(m_env.lookup_variable("G", with_stack()).to_string(), "global");
}

TEST_F(AsEnvironment, StandardNamesResolveWhenNothingElseHasThem) {
    with_stack none;
    EXPECT_EQ(m_env.lookup_variable("this", none).to_object(), m_clip);
    EXPECT_EQ(m_env.lookup_variable("_root", none).to_object(), m_world.movie);
    EXPECT_EQ(m_env.lookup_variable("_LEVEL0", none).to_object(), m_world.movie);
    EXPECT_EQ(m_env.lookup_variable("_global", none).to_object(), p()->get_global());
    EXPECT_EQ(m_env.lookup_variable("Stage", none).to_object(), p()->get_stage());

    // A member of the target wins.
    m_clip->set_member("Stage", as_value("member"));
    EXPECT_STREQ(m_env.lookup_variable("Stage", none).to_string(), "member");

    // Without a target "this" is null rather than undefined, while _root still resolves because it
    // comes from the player.
    as_environment no_target(p());
    EXPECT_TRUE(no_target.lookup_variable("this", none).is_null());
    EXPECT_EQ(no_target.lookup_variable("_root", none).to_object(), m_world.movie);
}

// A with object takes the assignment only if it has the name already; here it has w but not t. A
// local is next, and a name found nowhere becomes a member of the target.
TEST_F(AsEnvironment, AssignmentGoesToWithThenLocalsThenTarget) {
    as_object* with_obj = make();
    with_obj->set_member("w", as_value(0));
    with_stack with;
    with.push_back(with_entry(with_obj, 10));
    m_env.add_local("l", as_value(0));

    m_env.assign_variable("w", as_value(1), with);
    m_env.assign_variable("l", as_value(2), with);
    m_env.assign_variable("t", as_value(3), with);
    as_value out;
    with_obj->get_member("w", &out);
    EXPECT_EQ(out.to_number(), 1);
    EXPECT_EQ(m_env.local_at(m_env.find_local("l", false)).m_value.to_number(), 2);
    EXPECT_FALSE(with_obj->has_own_member("t"));
    m_clip->get_member("t", &out);
    EXPECT_EQ(out.to_number(), 3);
    EXPECT_EQ(m_env.find_local("t", true), -1);

    as_environment no_target(p());
    no_target.assign_variable("x", as_value(4), with_stack());
    ASSERT_GE(no_target.find_local("x", false), 0);
    EXPECT_EQ(no_target.lookup_variable("x", with_stack()).to_number(), 4);
}

// A frame barrier separates the locals of a call from those of its caller. Lookup, assign_variable
// and find_local with true go past it; find_local with false and set_local stop there.
TEST_F(AsEnvironment, CalledFunctionSeesAndAssignsTheCallersLocals) {
    m_env.push_frame_barrier();
    m_env.add_local("shared", as_value("caller"));
    int caller_size = m_env.local_frame_size();
    // The slots are now barrier 0, shared 1 and barrier 2. caller_size was taken as 2 before this
    // second barrier and is the size a return goes back to.
    m_env.push_frame_barrier();

    EXPECT_STREQ(m_env.lookup_variable("shared", with_stack()).to_string(), "caller");
    EXPECT_EQ(m_env.find_local("shared", false), -1);
    EXPECT_GE(m_env.find_local("shared", true), 0);
    m_env.assign_variable("shared", as_value("assigned"), with_stack());
    EXPECT_STREQ(m_env.local_at(1).m_value.to_string(), "assigned");

    // set_local never reaches past the barrier: it adds a local of its own.
    m_env.set_local("shared", as_value("callee"));
    // Slot 3 is the callee's own shared, so the size is 4: the caller's 2 plus the barrier and the
    // local. Setting it again reuses the slot.
    EXPECT_EQ(m_env.local_frame_size(), caller_size + 2);
    EXPECT_STREQ(m_env.lookup_variable("shared", with_stack()).to_string(), "callee");
    m_env.set_local("shared", as_value("callee again"));
    EXPECT_EQ(m_env.local_frame_size(), caller_size + 2);

    m_env.declare_local("declared");
    m_env.declare_local("declared");
    EXPECT_EQ(m_env.local_frame_size(), caller_size + 3);

    m_env.set_local_frame_size(caller_size);
    EXPECT_STREQ(m_env.lookup_variable("shared", with_stack()).to_string(), "assigned");
    EXPECT_EQ(m_env.find_local("declared", true), -1);
}

// A barrier is only counted until a local comes above it; counted and stored ones read, pop and
// resize alike.
TEST_F(AsEnvironment, CountedBarriersActAsStoredOnes) {
    // No local lies above these two barriers yet, so they are merely counted, but they take up
    // indexes 0 and 1: the local set next lands at index 2 and makes them real slots with empty
    // names.
    m_env.push_frame_barrier();
    m_env.push_frame_barrier();
    EXPECT_EQ(m_env.local_frame_size(), 2);
    EXPECT_EQ(m_env.find_local("a", false), -1);
    m_env.set_local("a", as_value(1));
    ASSERT_EQ(m_env.local_frame_size(), 3);
    EXPECT_EQ(m_env.find_local("a", false), 2);
    EXPECT_TRUE(m_env.local_at(0).m_name.empty());
    EXPECT_TRUE(m_env.local_at(1).m_name.empty());

    // Above a counted barrier the local is out of reach for set_local, not for reads.
    m_env.push_frame_barrier();
    EXPECT_EQ(m_env.find_local("a", false), -1);
    EXPECT_EQ(m_env.find_local("a", true), 2);
    EXPECT_EQ(m_env.lookup_variable("a", with_stack()).to_number(), 1);
    m_env.pop_locals_to(3);
    EXPECT_EQ(m_env.local_frame_size(), 3);
    EXPECT_EQ(m_env.find_local("a", false), 2);

    m_env.push_frame_barrier();
    m_env.push_frame_barrier();
    m_env.set_local_frame_size(4);
    EXPECT_EQ(m_env.local_frame_size(), 4);
    // Counted barriers go first, then stored slots.
    m_env.pop_locals_to(1);
    // From size 4 the counted barrier goes, then a in slot 2 and the stored barrier in slot 1,
    // leaving slot 0.
    EXPECT_EQ(m_env.local_frame_size(), 1);
    EXPECT_EQ(m_env.find_local("a", true), -1);
    // Growing from 1 to 3 fills indexes 1 and 2, so b lands at index 3.
    m_env.set_local_frame_size(3);
    m_env.add_local("b", as_value(2));
    EXPECT_EQ(m_env.find_local("b", false), 3);
    EXPECT_EQ(m_env.local_frame_size(), 4);
    m_env.set_local_frame_size(0);
    EXPECT_EQ(m_env.local_frame_size(), 0);
    EXPECT_EQ(m_env.find_local("b", true), -1);
}

// An empty name marks a stored barrier, as CountedBarriersActAsStoredOnes shows, so a local with
// that name would cut the frame in two. Both ways of adding one here leave the size at 0.
TEST_F(AsEnvironment, LocalWithAnEmptyNameIsNotAdded) {
    m_env.add_local("", as_value(1));
    EXPECT_EQ(m_env.local_frame_size(), 0);
    as_environment no_target(p());
    no_target.assign_variable("", as_value(1), with_stack());
    EXPECT_EQ(no_target.local_frame_size(), 0);
}

TEST_F(AsEnvironment, PathsResolveFromTheTargetThenFromTheGlobalObject) {
    as_object* lib = make();
    lib->set_member("fn", as_value("from global"));
    p()->get_global()->set_member("lib", as_value(lib));
    test_clip* child = new test_clip(p(), m_clip, 2);
    m_clip->set_member("child", as_value(child));
    child->set_member("v", as_value("child v"));

    with_stack none;
    EXPECT_STREQ(m_env.get_variable("child.v", none).to_string(), "child v");
    EXPECT_STREQ(m_env.get_variable("child:v", none).to_string(), "child v");
    EXPECT_STREQ(m_env.get_variable("lib.fn", none).to_string(), "from global");
    EXPECT_TRUE(m_env.get_variable("nothing.v", none).is_undefined());
    EXPECT_STREQ(m_env.get_variable("/clip/child:v", none).to_string(), "child v");

    as_environment no_target(p());
    EXPECT_STREQ(no_target.get_variable("lib.fn", none).to_string(), "from global");

    m_env.set_variable("child.v", as_value("set"), none);
    EXPECT_STREQ(m_env.get_variable("child.v", none).to_string(), "set");
    // Only a character receives an assignment through a path.
    m_clip->set_member("plain", as_value(make()));
    m_env.set_variable("plain.v", as_value(1), none);
    EXPECT_TRUE(m_env.get_variable("plain.v", none).is_undefined());
    m_env.set_variable("missing.v", as_value(1), none);
    m_env.set_variable("direct", as_value(5), none);
    EXPECT_EQ(m_env.get_variable("direct", none).to_number(), 5);
}

// entry is the target to return to when the string is empty. Values that lead to no character,
// such as a plain object, a number or an unknown path, leave the current target as it is.
TEST_F(AsEnvironment, SetTargetFollowsStringsAndCharacters) {
    test_clip* child = new test_clip(p(), m_clip, 2);
    m_clip->set_member("child", as_value(child));
    character* entry = m_clip;

    m_env.set_target(as_value("child"), entry);
    EXPECT_EQ(m_env.get_target(), child);
    m_env.set_target(as_value(""), entry);
    EXPECT_EQ(m_env.get_target(), m_clip);
    m_env.set_target(as_value(child), entry);
    EXPECT_EQ(m_env.get_target(), child);
    m_env.set_target(as_value(make()), entry);
    EXPECT_EQ(m_env.get_target(), child);
    m_env.set_target(as_value("missing"), entry);
    EXPECT_EQ(m_env.get_target(), child);
    m_env.set_target(as_value(5), entry);
    EXPECT_EQ(m_env.get_target(), child);

    as_environment no_target(p());
    no_target.set_target(as_value(child), entry);
    EXPECT_EQ(no_target.get_target(), nullptr);
    no_target.set_target(as_value(""), entry);
    EXPECT_EQ(no_target.get_target(), m_clip);

    // A target that is not a character does not count.
    as_environment plain(p());
    plain.set_target(make());
    EXPECT_EQ(plain.get_target(), nullptr);
    EXPECT_NE(plain.get_target_object(), nullptr);
    EXPECT_FALSE(plain.get_member("x", nullptr));
}

TEST_F(AsEnvironment, FindTargetOfAValueNeedsATarget) {
    test_clip* child = new test_clip(p(), m_clip, 2);
    m_clip->set_member("child", as_value(child));
    as_object* obj = make();
    EXPECT_EQ(m_env.find_target(as_value("child")), child);
    EXPECT_EQ(m_env.find_target(as_value(obj)), obj);
    EXPECT_EQ(m_env.find_target(as_value(1)), nullptr);
    as_environment no_target(p());
    EXPECT_EQ(no_target.find_target(as_value(obj)), nullptr);
}

TEST_F(AsEnvironment, LoadFileWithAnEmptyUrlUnloadsTheTarget) {
    EXPECT_EQ(m_env.load_file("", as_value(m_clip)), nullptr);
    ASSERT_EQ(m_world.movie->m_removed.size(), 1u);
    EXPECT_EQ(m_world.movie->m_removed[0], m_clip);

    // The root clip has no parent: it clears itself.
    EXPECT_EQ(m_env.load_file("", as_value(m_world.movie)), nullptr);
    EXPECT_EQ(m_world.movie->m_cleared, 1);

    EXPECT_EQ(m_env.load_file("", as_value(make())), nullptr);
    EXPECT_EQ(m_env.load_file("x.swf", as_value("missing")), nullptr);
}

// load_file returns null in every case of this table, so the path handed to the opener and the
// logged line tell the outcomes apart. The working directory is put before a relative path;
// absolute, drive and parent paths are refused before the opener is called.
TEST_F(AsEnvironment, LoadFileChoosesTheKindByTheEndingWhateverItsCase) {
    swftest::LogRecorder log;
    register_file_opener_callback(recording_opener);
    p()->set_working_directory("menus/");

    struct Case {
        const char* url;
        const char* opened;  // the movie path tried, or "" when no movie is opened
        const char* message; // the log line expected
    } cases[] = {
        {"sub.swf", "menus/sub.swf", "failed to open 'menus/sub.swf'; can't create movie.\n"},
        {"SUB.SWF", "menus/SUB.SWF", "failed to open 'menus/SUB.SWF'; can't create movie.\n"},
        {"/abs/x.swf", "", "refused the path '/abs/x.swf'"},
        {"C:x.swf", "", "refused the path 'C:x.swf'"},
        {"../up.swf", "", "refused the path '../up.swf'"},
        {"model.3DS", "", "swfplayer is not linked to lib3ds -- can't load 3DS file\n"},
        {"photo.Jpg", "", "swfplayer is not linked to jpeglib -- can't load jpeg image data!\n"},
        {"movie.swf?x=1", "", "character can't replace _root\n"},
    };
    // The last address ends in x=1 and not in .swf, so no movie is opened for it; it ends at the
    // message about replacing the root, which is the target throughout.
    for (const Case& c : cases) {
        log.clear();
        g_opened_path.clear();
        EXPECT_EQ(m_env.load_file(c.url, as_value(m_world.movie)), nullptr) << c.url;
        EXPECT_EQ(g_opened_path, c.opened) << c.url;
        EXPECT_TRUE(log.contains(c.message)) << c.url;
    }
}

TEST_F(AsEnvironment, LoadFileOfAMovieReplacesTheTarget) {
    register_file_opener_callback(recording_opener);
    g_open_movie = true;
    character* result = m_env.load_file("next.swf", as_value(m_clip));
    EXPECT_EQ(result, m_clip);
    ASSERT_NE(m_clip->m_replaced_by, nullptr);
    EXPECT_EQ(m_clip->m_replaced_by, p()->create_movie("next.swf"));
}

// The name goes to the substitution callback, the texture it returns goes to the render handler,
// and the bitmap made from it becomes a new character. That character goes to the old clip's
// parent with the clip's name, depth and id, so it takes over the clip's place completely.
TEST_F(AsEnvironment, LoadFileOfAnImagePutsABitmapAtTheTargetsPlace) {
    recording_render_handler handler;
    set_render_handler(&handler);
    m_clip->set_depth(20);
    const rt_string* name = p()->get_string_table()->intern("clipName");
    m_clip->set_name(name);

    // Without a texture nothing happens.
    EXPECT_EQ(m_env.load_file("picture.png", as_value(m_clip)), nullptr);
    EXPECT_EQ(m_world.movie->m_placed, nullptr);

    set_bitmap_substitution_callback(texture_callback);
    character* result = m_env.load_file("picture.png", as_value(m_clip));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(g_bitmap_request, "picture.png");
    EXPECT_EQ(handler.m_texture, fake_texture());
    EXPECT_EQ(m_world.movie->m_placed, result);
    EXPECT_EQ(m_world.movie->m_placed_name, "clipName");
    EXPECT_EQ(m_world.movie->m_placed_depth, 20);
    EXPECT_EQ(result->get_parent(), m_world.movie);
    EXPECT_EQ(result->get_id(), m_clip->get_id());
    ASSERT_NE(result->get_character_def(), nullptr);
    EXPECT_TRUE(result->get_character_def()->is(AS_BITMAP_CHARACTER));
}

// One object is held in six ways: as target, local, stack value, global register, local register,
// and as a member of keeper, which is itself on the stack. The call has to clear each of them and
// walk into keeper to reach the last.
TEST_F(AsEnvironment, ForgetReferencesClearsEveryHoldOnTheObject) {
    smart_ptr<as_object> gone(make());
    as_object* keeper = make();
    keeper->set_member("gone", as_value(gone.get_ptr()));
    as_environment env(p());
    env.set_target(gone.get_ptr());
    env.add_local("l", as_value(gone.get_ptr()));
    env.push(as_value(gone.get_ptr()));
    env.push(as_value(keeper));
    *env.global_register(2) = as_value(gone.get_ptr());
    env.add_local_registers(1);
    *env.local_register(0) = as_value(gone.get_ptr());

    as_visited_set visited;
    env.forget_references(&visited, gone.get_ptr());
    EXPECT_EQ(env.get_target_object(), nullptr);
    EXPECT_TRUE(env.local_at(0).m_value.is_undefined());
    EXPECT_TRUE(env.bottom(0).is_undefined());
    EXPECT_TRUE(env.global_register(2)->is_undefined());
    EXPECT_TRUE(env.local_register(0)->is_undefined());
    EXPECT_TRUE(keeper->find_own_member("gone")->is_undefined());
    EXPECT_EQ(gone->get_ref_count(), 2); // the test and the heap
}

// The seven references are the smart_ptr, the heap, the target, the local, the stack value and the
// two registers. Leaving the block destroys the environment and must give back its five.
TEST_F(AsEnvironment, DestroyingReleasesEveryValue) {
    smart_ptr<as_object> obj(make());
    {
        as_environment env(p());
        env.set_target(obj.get_ptr());
        env.add_local("l", as_value(obj.get_ptr()));
        env.push(as_value(obj.get_ptr()));
        *env.global_register(0) = as_value(obj.get_ptr());
        env.add_local_registers(1);
        *env.local_register(0) = as_value(obj.get_ptr());
        EXPECT_EQ(obj->get_ref_count(), 7);
        EXPECT_EQ(env.get_player(), p());
    }
    EXPECT_EQ(obj->get_ref_count(), 2);
}

// The environment's link does not keep the player alive: clearing other, the one smart_ptr here,
// destroys it while env lives on. From then on a lookup has no global object to ask and answers
// undefined.
TEST_F(AsEnvironment, PlayerLinkReadsNullOnceThePlayerIsGone) {
    smart_ptr<player> other(new player);
    as_environment env(other.get_ptr());
    EXPECT_EQ(env.get_player(), other.get_ptr());
    other = nullptr;
    EXPECT_EQ(env.get_player(), nullptr);
    EXPECT_TRUE(env.lookup_variable("anything", with_stack()).is_undefined());
}

}  // namespace as_environment_test
