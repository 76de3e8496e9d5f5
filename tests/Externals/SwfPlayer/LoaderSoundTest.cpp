// MovieClipLoader and the Sound class seen from scripts: the loader's events as listeners receive
// them, path refusals, progress objects; movies with sound tags playing silently, and the Sound
// object with and without a (recording) sound output.
#include "swfplayer/as_environment.h"
#include "swfplayer/as_mcloader.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_sound.h"
#include "swfplayer/global_object.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/sprite_instance.h"

#include "PlayTestSupport.h"
#include "SwfTestSupport.h"

#include "swf/SwfDescription.h"
#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace loader_sound_test {

using namespace swfplayer;
namespace sw = qxtools::swf;

// Files the opener can serve, keyed by the whole path it is asked for: a script's "next.swf" is
// stored here as "menus/next.swf", because the working directory is put in front before the opener
// sees it. A global, since the opener is a plain function that receives nothing but the path.
std::map<std::string, std::vector<std::uint8_t>> g_files;
// Paths asked of the opener, in order, found or not. A path that was refused earlier leaves no
// entry, which is how the tests tell a refusal from a miss.
std::vector<std::string> g_opened;
// Notes the path before looking it up, so misses are recorded too. Null means there is no such
// file; a null path is handled as an empty string, since a std::string cannot be built from null.
rt_file* open_served(const char* path) {
    g_opened.push_back(path ? path : "");
    auto it = g_files.find(path ? path : "");
    return it == g_files.end() ? nullptr : swftest::makeMemoryFile(it->second);
}

// What the listeners heard: "onLoadStart(undefined)", "onLoadProgress(clip:a,120,120)" ...
std::vector<std::string> g_events;
// Undefined and null are tested first so that they stay distinct in the log, and a clip is written
// by name so that a test can tell which instance was passed. Other values go through their string
// conversion.
std::string text_of(const as_value& v) {
    if (v.is_undefined()) return "undefined";
    if (v.is_null()) return "null";
    if (as_object* obj = v.to_object())
        if (obj->is(AS_CHARACTER)) return std::string("clip:") + static_cast<character*>(obj)->get_name().c_str();
    // The characters are copied into the returned string before scratch goes out of scope.
    rt_string scratch;
    return v.convert_to_string(scratch).c_str();
}
// A native handler is a bare function pointer with no place for a name, so each event gets its own
// instance and N picks the name. heard<1> called with undefined and "URLNotFound" logs
// "onLoadError(undefined,URLNotFound)".
template <int N>
void heard(const fn_call& fn) {
    // N indexes this list, so its order must match the handlers and names arrays in
    // Loading::SetUp.
    static const char* names[] = {"onLoadStart", "onLoadError", "onLoadInit", "onLoadProgress", "onLoadComplete"};
    std::string line = std::string(names[N]) + "(";
    for (int i = 0; i < fn.nargs; i++) line += (i ? "," : "") + text_of(fn.arg(i));
    g_events.push_back(line + ")");
}

// The three empty frames are the mark of a finished load: the clips it replaces have one frame, so
// a frame count of 3 shows that the replacement took place.
std::vector<std::uint8_t> three_frame_movie() {
    sw::Movie next;
    for (int i = 0; i < 3; i++) next.showFrame();
    next.end();
    return next.build(false);
}

// Plays a small movie with two one-frame clips, a and b, and gives each test a fresh loader plus a
// listener that logs all five events. Adding the listener to the loader is left to the test,
// because that call also decides whether the loader is advanced.
class Loading : public testing::Test {
protected:
    void SetUp() override {
        // The built-in methods are registered for the whole process. Finding the sprite's "play"
        // shows that an earlier test has already done it.
        if (!get_registered_native(BUILTIN_SPRITE_METHOD, rt_string("play"), nullptr)) register_builtin_methods();
        sw::MovieDescription d;
        std::string error;
        ASSERT_TRUE(sw::parseMovieDescription("movie version=8 width=100 height=100 rate=30\n"
                                              "shape id=2 w=10 h=10 fill=ff0000\n"
                                              "sprite id=1 frames=1\nplace depth=1 id=2\nframe\nendsprite\n"
                                              "place depth=1 id=1 name=a\nplace depth=2 id=1 name=b x=30\n"
                                              "frame\n",
                                              "", &d, &error))
            << error;
        // Must exist before the calls below, since player(), root() and env are all reached
        // through it.
        m_movie = std::make_unique<playtest::PlayedMovie>(d.movie);
        player()->set_root(root());
        // Relative urls are resolved against this directory, so the keys in g_files carry the
        // "menus/" prefix.
        player()->set_working_directory("menus/");
        env = m_movie->clip()->get_environment();
        // The globals outlive the fixture, so what the previous test left in them is dropped here.
        g_files.clear();
        g_opened.clear();
        g_events.clear();
        g_files["menus/next.swf"] = three_frame_movie();
        register_file_opener_callback(open_served);
        m_listener = new as_object(player());
        // handlers[i] is stored under names[i]; swapping entries in only one of the arrays would
        // log events under the wrong name.
        const as_c_function_ptr handlers[] = {heard<0>, heard<1>, heard<2>, heard<3>, heard<4>};
        const char* names[] = {"onLoadStart", "onLoadError", "onLoadInit", "onLoadProgress", "onLoadComplete"};
        for (int i = 0; i < 5; i++) {
            as_value fn;
            fn.set_native_function(handlers[i]);
            m_listener->set_member(names[i], fn);
        }
        // Made through the global constructor, as scripts make it.
        as_value loader = playtest::evalActions(env, "Push 0 \"MovieClipLoader\"\nNewObject");
        // The type is checked before the static_cast below relies on it.
        ASSERT_TRUE(loader.to_object() && loader.to_object()->is(AS_MOVIECLIP_LOADER));
        m_loader = static_cast<as_mcloader*>(loader.to_object());
    }
    // Takes things down in reverse: the script objects are released while the movie is still
    // there, and the root is taken from the player before m_movie goes, because player() reads
    // through m_movie.
    void TearDown() override {
        register_file_opener_callback(nullptr);
        m_loader = nullptr;
        m_listener = nullptr;
        env = nullptr;
        player()->set_root(nullptr);
        m_movie.reset();
    }

    // Calls a method the way a script does, through the member lookup and the environment's stack.
    // For loadClip(url, target) the target is pushed first and the url last, so the first argument
    // sits at the top index, which is what call_method is given.
    as_value call(as_object* obj, const char* method, std::vector<as_value> args) {
        as_value fn;
        EXPECT_TRUE(obj->get_member(method, &fn)) << method;
        // The index is signed because the loop ends by counting down past 0.
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; i--) env->push(args[static_cast<std::size_t>(i)]);
        as_value result;
        call_method(&result, fn, env, obj, static_cast<int>(args.size()), env->get_top_index(), method);
        // Takes the arguments off again, so that the stack is as high as before the call.
        env->drop(static_cast<int>(args.size()));
        return result;
    }
    as_value load(const char* url, const char* target) { return call(m_loader.get_ptr(), "loadClip", {url, target}); }
    // Passes exactly one frame's time, so one call is one step for the listeners on the root.
    void advance() { root()->advance(root()->get_frame_time()); }
    // Hands over the log and leaves it empty, so each check sees just the events since the
    // previous one.
    std::vector<std::string> take_events() {
        std::vector<std::string> e;
        e.swap(g_events);
        return e;
    }
    // Tells whether the root will advance the loader. Without that a load can start but not
    // finish.
    bool in_advance_list() {
        listener& l = root()->get_advance_listeners();
        for (int i = 0; i < l.size(); i++)
            if (l.at(i) == m_loader.get_ptr()) return true;
        return false;
    }

    // The return type is qualified because the method's own name hides the class name inside the
    // fixture.
    swfplayer::player* player() const { return m_movie->player(); }
    swfplayer::root* root() const { return m_movie->root(); }

    std::unique_ptr<playtest::PlayedMovie> m_movie;
    // Not owned: it belongs to the movie's main clip and is valid only while m_movie is.
    as_environment* env = nullptr;
    smart_ptr<as_object> m_listener;
    smart_ptr<as_mcloader> m_loader;
    swftest::LogRecorder log;
};

// loadClip opens the file and reports the start at once, but swapping the clip and the other
// events wait for the root's next advance. The loader is advanced only while it is in the root's
// listener list, which addListener puts it in and an advance with nothing pending takes it out of.
TEST_F(Loading, ALoadStartsAtOnceAndCompletesOnTheNextAdvance) {
    EXPECT_TRUE(call(m_loader.get_ptr(), "addListener", {as_value(m_listener.get_ptr())}).get_bool());
    EXPECT_TRUE(in_advance_list());
    as_value r = load("next.swf", "a");
    EXPECT_TRUE(r.is_bool() && r.get_bool());
    EXPECT_EQ(take_events(), std::vector<std::string>{"onLoadStart(undefined)"});
    EXPECT_EQ(m_movie->child("a")->get_frame_count(), 1); // replaced only by the advance
    EXPECT_EQ(g_opened, std::vector<std::string>{"menus/next.swf"});

    advance();
    // The memory file is read whole, so loaded and total bytes both equal the file's size.
    const std::string n = std::to_string(g_files["menus/next.swf"].size());
    // Init comes before progress and complete, and on this first advance all three carry null
    // instead of the clip.
    EXPECT_EQ(take_events(), (std::vector<std::string>{"onLoadInit(null)", "onLoadProgress(null," + n + "," + n + ")",
                                                       "onLoadComplete(null," + n + "," + n + ")"}));
    ASSERT_NE(m_movie->child("a"), nullptr);
    EXPECT_EQ(m_movie->child("a")->get_frame_count(), 3);
    EXPECT_TRUE(m_loader->get_pending().empty());
    // The next advance finds nothing pending and leaves the list.
    advance();
    EXPECT_TRUE(take_events().empty());
    EXPECT_FALSE(in_advance_list());

    // A later load progresses only after another addListener.
    EXPECT_TRUE(load("next.swf", "b").get_bool());
    advance();
    // The listener is still known to the loader, since it hears the start, but the loader is no
    // longer advanced, so nothing follows.
    EXPECT_EQ(take_events(), std::vector<std::string>{"onLoadStart(undefined)"});
    EXPECT_EQ(m_loader->get_pending().size(), 1);
    EXPECT_EQ(m_movie->child("b")->get_frame_count(), 1);
    EXPECT_TRUE(log.lines().empty());
}

// A load that fails returns a real boolean false, sends the error event alone and leaves nothing
// pending, whatever the cause.
TEST_F(Loading, FailuresAndArgumentCountsGiveFalse) {
    call(m_loader.get_ptr(), "addListener", {as_value(m_listener.get_ptr())});
    // This file can be opened but holds no movie, so the failure comes after the opener rather
    // than before it.
    g_files["menus/notswf.swf"] = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'};
    struct failure_case {
        const char* url;
        std::vector<std::string> events;
        const char* logged; // a fragment of the log, or null
    };
    // The same event serves a missing file, a refused path and unreadable content; a script cannot
    // tell them apart, only the log can.
    const std::vector<std::string> error{"onLoadError(undefined,URLNotFound)"};
    // A leading slash, a drive letter and a parent step are refused by their form. The last row
    // has no log fragment to look for.
    const failure_case table[] = {
        {"missing.swf", error, "failed to open 'menus/missing.swf'"},
        {"/x.swf", error, "refused the path '/x.swf'"},
        {"C:x.swf", error, "refused the path 'C:x.swf'"},
        {"../x.swf", error, "refused the path '../x.swf'"},
        {"notswf.swf", error, nullptr},
    };
    for (const failure_case& c : table) {
        as_value r = load(c.url, "a");
        EXPECT_TRUE(r.is_bool() && !r.get_bool()) << c.url;
        EXPECT_EQ(take_events(), c.events) << c.url;
        if (c.logged) EXPECT_TRUE(log.contains(c.logged)) << c.url;
        // Cleared for each row, so that a message from an earlier url cannot satisfy a later
        // check.
        log.clear();
    }
    // Refused paths never reach the opener.
    EXPECT_EQ(g_opened, (std::vector<std::string>{"menus/missing.swf", "menus/notswf.swf"}));
    EXPECT_TRUE(m_loader->get_pending().empty());

    // One or three arguments: false and no event.
    for (int n : {0, 1, 3}) {
        // Makes n copies of the same url; with n = 3 the call is refused for its count alone,
        // though the file exists.
        std::vector<as_value> args(static_cast<std::size_t>(n), as_value("next.swf"));
        as_value r = call(m_loader.get_ptr(), "loadClip", args);
        EXPECT_TRUE(r.is_bool() && !r.get_bool()) << n;
    }
    EXPECT_TRUE(take_events().empty());
    // An advance would bring out a load that had been queued in spite of the false result.
    advance();
    EXPECT_TRUE(take_events().empty());
    EXPECT_EQ(m_movie->child("a")->get_frame_count(), 1);
}

// addListener takes exactly one argument. removeListener also needs one, but returns true here
// even though the addListener before it was turned down.
TEST_F(Loading, AddListenerWithTwoArgumentsJoinsNothing) {
    as_value r = call(m_loader.get_ptr(), "addListener", {as_value(m_listener.get_ptr()), as_value(1.0)});
    EXPECT_FALSE(r.get_bool());
    EXPECT_FALSE(in_advance_list());
    EXPECT_FALSE(call(m_loader.get_ptr(), "removeListener", {}).get_bool());
    EXPECT_TRUE(call(m_loader.get_ptr(), "removeListener", {as_value(m_listener.get_ptr())}).get_bool());
}

// The load itself succeeds without a listener, but addListener is also what gets the loader
// advanced. Three advances, where one is enough otherwise, change nothing.
TEST_F(Loading, WithoutAddListenerTheLoadStaysPending) {
    EXPECT_TRUE(load("next.swf", "a").get_bool());
    for (int i = 0; i < 3; i++) advance();
    EXPECT_EQ(m_loader->get_pending().size(), 1);
    EXPECT_EQ(m_movie->child("a")->get_frame_count(), 1);
    EXPECT_TRUE(take_events().empty()); // the start went to nobody
}

// The target name is not checked when the load starts. With no clip to replace, the events are the
// same and the entry still leaves the pending list; the other clips keep their content.
TEST_F(Loading, ATargetThatNamesNoClipStillCompletes) {
    call(m_loader.get_ptr(), "addListener", {as_value(m_listener.get_ptr())});
    load("next.swf", "nothing");
    // Drops the start event so that the next check sees only what the advance brings.
    take_events();
    advance();
    const std::string n = std::to_string(g_files["menus/next.swf"].size());
    EXPECT_EQ(take_events(), (std::vector<std::string>{"onLoadInit(null)", "onLoadProgress(null," + n + "," + n + ")",
                                                       "onLoadComplete(null," + n + "," + n + ")"}));
    EXPECT_TRUE(m_loader->get_pending().empty());
    EXPECT_EQ(m_movie->child("a")->get_frame_count(), 1);
}

// Complete is sent only when the loaded bytes reach the total. A file that ends early never gets
// there, so its entry stays pending and each advance reports progress again.
TEST_F(Loading, AMovieCutShortKeepsReportingProgressWithItsInstance) {
    std::vector<std::uint8_t> cut = three_frame_movie();
    cut.resize(cut.size() - 2); // the last ShowFrame and End are missing
    g_files["menus/cut.swf"] = cut;
    call(m_loader.get_ptr(), "addListener", {as_value(m_listener.get_ptr())});
    load("cut.swf", "a");
    take_events();
    advance();
    // Asks the player for the same path to learn the byte counts that the events should carry.
    auto* def = static_cast<movie_def_impl*>(player()->create_movie("menus/cut.swf"));
    // Without this gap the load would complete and the checks below would test nothing.
    ASSERT_LT(def->loaded_bytes(), def->total_bytes());
    const std::string counts = std::to_string(def->loaded_bytes()) + "," + std::to_string(def->total_bytes());
    EXPECT_EQ(take_events(), (std::vector<std::string>{"onLoadInit(null)", "onLoadProgress(null," + counts + ")"}));
    // Init is not repeated. The clip was put in place by the first advance, so this progress event
    // can name it where the earlier one had null.
    advance();
    EXPECT_EQ(take_events(), std::vector<std::string>{"onLoadProgress(clip:a," + counts + ")"});
    EXPECT_EQ(m_loader->get_pending().size(), 1);
}

// getProgress gives null unless its one argument is a clip, and otherwise an object with two byte
// counts. unloadClip takes a clip by name and removes it at once, with no advance in between.
TEST_F(Loading, GetProgressAndUnloadClip) {
    EXPECT_TRUE(call(m_loader.get_ptr(), "getProgress", {}).is_null());
    // The listener is a script object but not a clip.
    EXPECT_TRUE(call(m_loader.get_ptr(), "getProgress", {as_value(m_listener.get_ptr())}).is_null());
    // Turns a progress object into text such as "120/120", or "none" when there is no object, so
    // one comparison covers both counts.
    auto progress = [&](as_object* clip) {
        as_value p = call(m_loader.get_ptr(), "getProgress", {as_value(clip)});
        as_object* obj = p.to_object();
        if (!obj) return std::string("none");
        as_value loaded, total;
        obj->get_member("bytesLoaded", &loaded);
        obj->get_member("bytesTotal", &total);
        return std::to_string(static_cast<int>(loaded.to_number())) + "/" +
               std::to_string(static_cast<int>(total.to_number()));
    };
    EXPECT_EQ(progress(m_movie->child("a")), "0/0"); // a sprite's definition is no movie
    auto* def = static_cast<movie_def_impl*>(m_movie->def());
    EXPECT_EQ(progress(m_movie->clip()),
              std::to_string(def->loaded_bytes()) + "/" + std::to_string(def->total_bytes()));
    call(m_loader.get_ptr(), "addListener", {as_value(m_listener.get_ptr())});
    load("next.swf", "a");
    advance();
    const std::string n = std::to_string(g_files["menus/next.swf"].size());
    // The clip that gave 0/0 above now has a loaded movie as its definition, so it has counts to
    // report.
    EXPECT_EQ(progress(m_movie->child("a")), n + "/" + n);

    EXPECT_FALSE(call(m_loader.get_ptr(), "unloadClip", {}).get_bool());
    EXPECT_TRUE(call(m_loader.get_ptr(), "unloadClip", {as_value("b")}).get_bool());
    EXPECT_EQ(m_movie->child("b"), nullptr);
}

// A sound output that records what reaches it.
struct recording_sounds : sound_handler {
    // Ids run from 40 in order of creation: the first sample is 0 + 40, the second 41. They differ
    // from the movie's character ids, so a mix-up of the two would show.
    int create_sound(const void*, int size, int samples, int, int, bool) override {
        created.push_back(size);
        return static_cast<int>(created.size()) - 1 + 40;
    }
    // A path containing "bad" fails with -1; others get 90, so that a loaded sound is easily told
    // from a sample defined by the movie.
    int load_sound(const char* path) override {
        calls.push_back(std::string("load ") + path);
        return path && std::string(path).find("bad") != std::string::npos ? -1 : 90;
    }
    void append_sound(int id, const void*, int size) override {
        calls.push_back("append " + std::to_string(id) + " " + std::to_string(size));
    }
    void play_sound(int id, int loops) override {
        calls.push_back("play " + std::to_string(id) + " " + std::to_string(loops));
    }
    void set_volume(int id, int volume) override {
        calls.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
    }
    void stop_sound(int id) override { calls.push_back("stop " + std::to_string(id)); }
    void delete_sound(int id) override { calls.push_back("delete " + std::to_string(id)); }
    // The id is part of the answer, which shows whose position was asked for: sound 90 gives 1324.
    int get_position(int id) override { return 1234 + id; }
    // Sample sizes in bytes; the entry at index i belongs to id i + 40.
    std::vector<int> created;
    std::vector<std::string> calls;
};

// A shape placed among all the kinds of sound tags: a sample, a start, a stream head and stream
// blocks in the second and third frames. With exports, scripts can find the sample as "snd" and
// the shape as "box".
sw::Movie sound_movie(bool exports) {
    sw::Movie mv;
    mv.defineShapeRect(1, sw::ShapeRect{0, 200, 0, 200});
    mv.defineSound(5, 3, 2, true, false, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    if (exports) mv.exportAssets({{5, "snd"}, {1, "box"}});
    mv.startSound(5, sw::SoundInfo{false, false, {}, {}, 2, {}});
    mv.soundStreamHead(3, 1, false, 100);
    mv.placeObject2(sw::PlaceObject{1, 1, sw::Matrix{}, {}, {}, {}, {}, false, {}, true, {}, false, {}, {}, {}});
    mv.showFrame();
    mv.soundStreamBlock({9, 9, 9});
    mv.showFrame();
    mv.soundStreamBlock({9});
    mv.showFrame();
    mv.end();
    return mv;
}

// Leaves starting the movie to the test, because samples are handed to the output while the movie
// is read: a test that wants them must set its handler before calling play().
class Sounds : public testing::Test {
protected:
    void SetUp() override {
        if (!get_registered_native(BUILTIN_SPRITE_METHOD, rt_string("play"), nullptr)) register_builtin_methods();
    }
    // The handler is a local of the test body, so the global pointer to it must not outlive the
    // test.
    void TearDown() override { set_sound_handler(nullptr); }

    void play(const sw::Movie& mv) {
        m_movie = std::make_unique<playtest::PlayedMovie>(mv);
        m_movie->player()->set_root(m_movie->root());
        m_movie->player()->set_working_directory("menus/");
        env = m_movie->clip()->get_environment();
    }
    // A Sound made by script ("new Sound(target)"), or without a target.
    as_sound* make_sound(const char* target = nullptr) {
        // The pushes are the argument, the argument count and the class name, so that "_root"
        // gives new Sound("_root").
        const std::string text = target ? std::string("Push \"") + target + "\" 1 \"Sound\"\nNewObject"
                                        : std::string("Push 0 \"Sound\"\nNewObject");
        as_value v = playtest::evalActions(env, text);
        EXPECT_TRUE(v.to_object() && v.to_object()->is(AS_SOUND));
        // This reference keeps the object alive, so the raw pointer returned stays usable until
        // finish().
        m_sounds.push_back(v.to_object());
        return static_cast<as_sound*>(v.to_object());
    }
    // Pushes the arguments last to first, as Loading's helper does.
    as_value call(as_object* obj, const char* method, std::vector<as_value> args) {
        as_value fn;
        EXPECT_TRUE(obj->get_member(method, &fn)) << method;
        for (int i = static_cast<int>(args.size()) - 1; i >= 0; i--) env->push(args[static_cast<std::size_t>(i)]);
        as_value result;
        call_method(&result, fn, env, obj, static_cast<int>(args.size()), env->get_top_index(), method);
        env->drop(static_cast<int>(args.size()));
        return result;
    }
    // The "position" property read through its getter.
    static as_value position_of(as_sound* s) {
        // Member lookup gives the property itself and not its value, so the getter is run by hand
        // with the Sound as its object.
        as_value prop, v;
        EXPECT_TRUE(s->get_member("position", &prop));
        EXPECT_TRUE(prop.is_property());
        if (prop.is_property()) prop.property_of()->get(s, &v);
        return v;
    }
    // Called at the end of the test body, while a local handler still exists: releasing the Sounds
    // can make them delete samples through it. They go first, then the root and the movie.
    void finish() {
        m_sounds.clear();
        if (m_movie) m_movie->player()->set_root(nullptr);
        m_movie.reset();
    }

    std::unique_ptr<playtest::PlayedMovie> m_movie;
    std::vector<smart_ptr<as_object>> m_sounds;
    as_environment* env = nullptr;
    swftest::LogRecorder log;
};

// With no output set, the sound tags are passed over without a message, the sample is not defined,
// and the shape is shown through all frames.
TEST_F(Sounds, AMovieWithSoundTagsPlaysItsOtherCharactersSilently) {
    play(sound_movie(false));
    std::vector<int> frames;
    for (int f = 0; f < 4; f++) {
        ASSERT_EQ(playtest::depths(m_movie->clip()), std::vector<int>{1}) << f;
        // Read before each frame() call, so the first entry is the state before any advance.
        frames.push_back(m_movie->clip()->get_current_frame());
        m_movie->frame();
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 2})); // the first advance runs frame 0
    EXPECT_EQ(m_movie->def()->find_sound(5), nullptr);
    EXPECT_TRUE(log.lines().empty());
    finish();
}

// A sound tag that ends early must not shift what follows. The shape after the three cut tags is
// found only if reading resumes at each tag's end.
TEST_F(Sounds, ACutSoundTagStillLeavesTheStreamAtItsEnd) {
    recording_sounds h;
    set_sound_handler(&h);
    sw::Movie mv;
    mv.raw(14, {5, 0, 0x3E});                   // cut inside the format fields
    mv.raw(14, {6, 0, 0x3E, 4, 0, 0, 0});       // the fields whole, no sample data
    mv.raw(14, {7, 0, 0x3E, 4, 0, 0, 0, 1, 2}); // two bytes of samples
    mv.defineShapeRect(1, sw::ShapeRect{0, 20, 0, 20});
    mv.showFrame();
    mv.end();
    play(mv);
    EXPECT_NE(m_movie->def()->get_character_def(1), nullptr);
    EXPECT_NE(m_movie->def()->find_sound(6), nullptr);
    ASSERT_NE(m_movie->def()->find_sound(7), nullptr);
    // The last sample created is the one for sound 7, with just the two bytes that were there.
    EXPECT_EQ(h.created.back(), 2);
    finish();
}

// The calls are accepted and do nothing: the id stays at -1, which means no sound, the position is
// undefined and nothing is logged.
TEST_F(Sounds, WithoutAnOutputOnlyAttachSoundChangesASound) {
    play(sound_movie(false));
    as_sound* s = make_sound("_root");
    EXPECT_EQ(s->m_target.get_ptr(), m_movie->clip());
    EXPECT_EQ(s->m_sound_id, -1);
    call(s, "attachSound", {"snd"}); // no output: no sample was defined
    call(s, "start", {0.0, 3.0});
    call(s, "stop", {});
    call(s, "setVolume", {50.0});
    call(s, "loadSound", {"x.mp3", false});
    EXPECT_TRUE(position_of(s).is_undefined());
    EXPECT_EQ(s->m_sound_id, -1);
    EXPECT_TRUE(log.lines().empty());
    finish();
}

TEST_F(Sounds, TheMethodsReachARecordingOutput) {
    recording_sounds h;
    set_sound_handler(&h);
    play(sound_movie(true));
    ASSERT_NE(m_movie->def()->find_sound(5), nullptr);
    // Reading the movie may already have reached the output, and those calls are not the subject
    // here.
    h.calls.clear();
    as_sound* s = make_sound("missing_clip"); // no target: the environment's target is searched
    EXPECT_EQ(s->m_target.get_ptr(), nullptr);

    call(s, "attachSound", {});
    EXPECT_TRUE(log.contains("attach sound needs one argument\n"));
    call(s, "attachSound", {"snd"});
    EXPECT_EQ(s->m_sound_id, 40);
    // The sample belongs to the movie, so the Sound must not delete it.
    EXPECT_FALSE(s->m_owns_sound);
    call(s, "attachSound", {"nothing_exports_this"});
    // A name that finds nothing leaves the sound attached before in place.
    EXPECT_EQ(s->m_sound_id, 40);
    // "box" is exported but is a shape, so there is no sample to attach.
    call(s, "attachSound", {"box"});
    EXPECT_TRUE(log.contains("sound sample is NULL\n"));
    EXPECT_EQ(s->m_sound_id, 40);

    // reached holds the exact calls the output should see, in order; an empty list means the
    // method stopped before it.
    struct call_case {
        const char* method;
        std::vector<as_value> args;
        std::vector<std::string> reached;
    };
    // The rows share one Sound and build on each other. start passes on its second argument as the
    // loop count, cut to a whole number (2.9 gives 2); volumes from 0 to 100 get through. The
    // first successful loadSound deletes nothing, since sample 40 is not owned, but the second
    // deletes the 90 it replaces, after the new load.
    const call_case table[] = {
        {"start", {}, {"play 40 0"}},
        {"start", {as_value(2.0)}, {"play 40 0"}},
        {"start", {as_value(0.0), as_value(3.0)}, {"play 40 3"}},
        {"start", {as_value(0.0), as_value(2.9)}, {"play 40 2"}},
        {"stop", {}, {"stop 40"}},
        {"setVolume", {as_value(101.0)}, {}},
        {"setVolume", {as_value(-1.0)}, {}},
        {"setVolume", {as_value(0.0)}, {"volume 40 0"}},
        {"setVolume", {as_value(100.0)}, {"volume 40 100"}},
        {"setVolume", {}, {}},
        {"loadSound", {as_value("one.mp3")}, {}},
        {"loadSound", {as_value("/abs.mp3"), as_value(false)}, {}},
        {"loadSound", {as_value("bad.mp3"), as_value(false)}, {"load menus/bad.mp3"}},
        {"loadSound", {as_value("music.mp3"), as_value(true)}, {"load menus/music.mp3"}},
        {"loadSound", {as_value("again.mp3"), as_value(true)}, {"load menus/again.mp3", "delete 90"}},
    };
    for (const call_case& c : table) {
        h.calls.clear();
        call(s, c.method, c.args);
        EXPECT_EQ(h.calls, c.reached) << c.method << " " << c.args.size();
    }
    EXPECT_TRUE(log.contains("set volume of sound needs one argument\n"));
    EXPECT_TRUE(log.contains("refused the path '/abs.mp3'"));
    EXPECT_EQ(s->m_sound_id, 90);
    EXPECT_TRUE(s->m_owns_sound);
    EXPECT_EQ(position_of(s).to_number(), 1234 + 90);

    // A loaded sound is deleted with its Sound.
    h.calls.clear();
    // Drops the last reference to the Sound while the recorder is still set and alive to note the
    // deletion.
    finish();
    // Searches instead of comparing the whole list, so other calls made while the movie goes away
    // do no harm.
    EXPECT_NE(std::find(h.calls.begin(), h.calls.end(), "delete 90"), h.calls.end()) << h.calls.size();
}

} // namespace loader_sound_test
