// The menu descriptions expanded into movies: the sample movies in both stage variants, what the
// expanded scripts do in the menu layer (recorded methods, answers, buttons sending game data or
// calling natives, panels shown by a native, buttons' looks under the focus and the press), and the
// descriptions refused with their place.
#include "swf/MenuCaptions.h"
#include "swf/MenuMovieExpander.h"
#include "swf/SwfDescription.h"

#include "menufx/MenuHarness.h"
#include "support/TestSupport.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_object.h"
#include "swfplayer/character.h"
#include "swfplayer/log.h"
#include "swfplayer/shape_definition.h"
#include "swfplayer/sprite_instance.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>

// Everything below stays inside this file when unity builds join test files.
namespace menu_movie_expander_test {

using qxtools::swf::ExpandedMenuMovie;
using qxtools::swf::expandMenuDescription;

// Expands JSON menu descriptions, builds the result into movie bytes and plays them in a
// MenuHarness to see what the generated scripts do. ExpandedMovie::load takes a JSON text through
// the expander, the parser and the builder to a file that the harness loads; the tests then step,
// tap or call methods. Effects are read from the movie's characters and from three lists:
// traces(), filled by the log callback, sent, filled by DataHarness, and sNativeCalls, filled by
// the recording natives. The tests outside the fixture look at the expansion's output, caption
// sizes and error messages without playing a movie.
std::vector<std::string>& traces() {
    static std::vector<std::string> lines;
    return lines;
}

// Drops error lines and null texts, and cuts trailing newlines, so the kept lines compare equal to
// the bare text of a trace.
void keepTrace(bool isError, const char* text) {
    if (isError || !text) return;
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    traces().push_back(line);
}

// Read as binary so the bytes reach the expander unchanged. A file that cannot be opened gives an
// empty string here, and the failure shows up in the expansion instead.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A refused description is recorded as a failure but does not stop the test, so callers check the
// list's size before they index it.
std::vector<ExpandedMenuMovie> expand(const std::string& json) {
    std::vector<ExpandedMenuMovie> movies;
    std::string error;
    EXPECT_TRUE(expandMenuDescription(json, &movies, &error)) << error;
    return movies;
}

TEST(MenuMovieExpander, TheSampleMoviesExpandIntoEveryVariantTheWriterTakes) {
    struct Case {
        const char* file;
        std::vector<std::string> names;
        int width;
    };
    // The names are in the order the variants come out, and the width belongs to the first of
    // them: 480 is checked for result_screen, not for result_screen_IPAD.
    const Case cases[] = {
        {"result_screen.json", {"result_screen", "result_screen_IPAD"}, 480},
        {"End_Race_Single.json", {"End_Race_Single", "End_Race_Single_IPAD"}, 480},
        {"loading_IPAD.json", {"loading_IPAD"}, 1024},
        {"loading_ap.json", {"loading_ap"}, 1280},
        {"tuning_shop.json", {"tuning_shop", "tuning_shop_IPAD"}, 480},
        {"AStore.json", {"AStore", "AStore_IPAD"}, 480},
        {"AStore_Stars.json", {"AStore_Stars"}, 480},
        {"AStore_Stars_PopOut.json", {"AStore_Stars_PopOut"}, 480},
        {"AStore_Cash.json", {"AStore_Cash"}, 480},
    };
    for (const Case& c : cases) {
        const std::vector<ExpandedMenuMovie> movies = expand(readText(qxtest::sourceDir() + "/content/menus/" + c.file));
        ASSERT_EQ(movies.size(), c.names.size()) << c.file;
        for (std::size_t i = 0; i < movies.size(); ++i) {
            EXPECT_EQ(movies[i].name, c.names[i]);
            qxtools::swf::MovieDescription d;
            std::string error;
            // Expanding alone does not show that the text is usable, so each variant is also put
            // through the parser that load uses before it builds a movie.
            EXPECT_TRUE(qxtools::swf::parseMovieDescription(movies[i].description, "", &d, &error)) << error;
        }
        EXPECT_NE(movies[0].description.find("width=" + std::to_string(c.width)), std::string::npos);
    }
}

// A harness over an expanded movie with the trace lines kept.
class ExpandedMovie : public ::testing::Test {
protected:
    // The log callback is one setting for the whole player, so the one in place is saved here and
    // put back by TearDown; otherwise later tests would go on writing into traces().
    void SetUp() override {
        traces().clear();
        m_savedLog = swfplayer::get_log_callback();
        swfplayer::set_log_callback(keepTrace);
    }
    void TearDown() override { swfplayer::set_log_callback(m_savedLog); }
    // Takes the JSON through expansion, parsing and building to a file, then loads it and runs its
    // first frame. Only the first variant is played. A test may call it again to replace the
    // movie, which overwrites the same file. A failed ASSERT in here ends load but not the calling
    // test.
    void load(const std::string& json) {
        const std::vector<ExpandedMenuMovie> movies = expand(json);
        ASSERT_FALSE(movies.empty());
        qxtools::swf::MovieDescription d;
        std::string error;
        ASSERT_TRUE(qxtools::swf::parseMovieDescription(movies[0].description, "", &d, &error)) << error;
        const std::vector<std::uint8_t> bytes = d.movie.build(false);
        qxtest::writeFileBytes(m_folder.file("m.swf"), std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(m_menu.LoadMovie(m_folder.file("m.swf")));
        m_menu.SetViewport(0, 0, 480, 320);
        // Runs the first frame, so calls made on load have already happened when load returns. The
        // trace lines and the log of that frame are dropped below, but sNativeCalls and sent are
        // kept, which lets a test look at the natives called on load.
        m_menu.Step(1);
        traces().clear();
        m_menu.TakeLog();
    }
    // A step follows the press and another the release, so the movie meets them in separate frames
    // and a button goes down before it is let go.
    void tap(float x, float y) {
        m_menu.Touch(x, y, true);
        m_menu.Step(1);
        m_menu.Touch(x, y, false);
        m_menu.Step(1);
    }

    // Records the event and the members the tests look at.
    struct DataHarness : MenuHarness {
        // Turns a sent object into one line, such as "setGameData menuEvent level=3 name=x". The
        // members come in the order of the list below, whatever the movie's order, and a member
        // outside the list is not recorded, so a test on a new member has to add it there. The
        // event is then passed on to the base, whose behaviour stays the same.
        bool setGameData(const char* name, const swfplayer::as_value& value) override {
            std::string line = std::string("setGameData ") + (name ? name : "null");
            if (swfplayer::as_object* object = value.to_object()) {
                for (const char* member : {"buttonClick", "level", "name", "xDelta", "yDelta", "joysticX", "joysticY"}) {
                    swfplayer::as_value v;
                    swfplayer::rt_string scratch;
                    // An absent member is skipped rather than written as undefined, so the
                    // expected lines list just what was sent.
                    if (object->get_member(swfplayer::rt_string(member), &v))
                        line += std::string(" ") + member + "=" + v.convert_to_string(scratch).c_str();
                }
            }
            sent.push_back(line);
            return MenuHarness::setGameData(name, value);
        }
        std::vector<std::string> sent;
    };

    // Declared before the harness and so destroyed after it: the folder holds the file the harness
    // has loaded.
    qxtest::TempDir m_folder;
    DataHarness m_menu;
    swfplayer::log_callback m_savedLog = nullptr;
};

// File-wide because the natives are plain functions with no fixture to write to. The fixture does
// not empty it, so a test clears it before it compares.
std::vector<std::string> sNativeCalls;

// Writes the arguments as texts, as in "native yes 2 false". The answer is true, which also lets
// this function serve as the condition of a visibleWhen clip.
void recordingNative(const swfplayer::fn_call& fn) {
    std::string line = "native";
    for (int i = 0; i < fn.nargs; ++i) {
        swfplayer::rt_string scratch;
        line += " " + std::string(fn.arg(i).convert_to_string(scratch).c_str());
    }
    sNativeCalls.push_back(line);
    fn.result->set_bool(true);
}

TEST_F(ExpandedMovie, MethodsRecordEachCallAsOneTraceLineAndGiveTheirAnswer) {
    // The root is a controller, and that alone gives it useState and refresh_flash_data: neither
    // is listed under its methods.
    load(R"({"movie": "m", "controller": true,
             "methods": [{"name": "ask", "args": 2, "returns": 7}],
             "children": [{"clip": "screen", "methods": [{"name": "set", "args": 3}],
                           "children": [{"clip": "inner", "methods": [{"name": "go"}]}]}]})");
    const swfplayer::as_value three(3.0);
    EXPECT_TRUE(m_menu.CallMethod("_root", "useState", &three, 1));
    m_menu.CallMethod("_root", "refresh_flash_data", nullptr, 0);
    const swfplayer::as_value args[3] = {swfplayer::as_value(1000.0), swfplayer::as_value(true),
                                         swfplayer::as_value(0.5)};
    m_menu.CallMethod("screen", "set", args, 3);
    // Arguments left out end the list.
    m_menu.CallMethod("screen", "set", args, 1);
    m_menu.CallMethod("screen.inner", "go", nullptr, 0);
    // The root's lines start with _root, while a clip's start with its own dotted path. Whole
    // numbers are written without a fraction, so 1000.0 reads 1000.
    EXPECT_EQ(traces(), (std::vector<std::string>{"_root.useState(3)", "_root.refresh_flash_data()",
                                                   "screen.set(1000, true, 0.5)", "screen.set(1000)",
                                                   "screen.inner.go()"}));
}

TEST_F(ExpandedMovie, MenuButtonsSendTheirNameAndOtherButtonsCallTheirNatives) {
    sNativeCalls.clear();
    swfplayer::register_native_function("NativeAnswer", recordingNative);
    // Three kinds of button: one with no release, which sends buttonClick with its own name; one
    // that only calls a native; and one that does both, with data of its own.
    load(R"({"movie": "m",
             "children": [
               {"button": "result_next_btn", "x": 300, "y": 262, "w": 140, "h": 44, "color": "2070d0"},
               {"button": "btn_rate", "x": 10, "y": 10, "w": 40, "h": 40, "color": "40a040",
                "release": {"native": "NativeAnswer", "args": ["yes", 2, false]}},
               {"button": "btn_both", "x": 100, "y": 10, "w": 40, "h": 40, "color": "a04040",
                "release": {"event": "menuEvent", "data": {"level": 3, "name": "x"}, "native": "NativeAnswer"}}
             ]})");
    // The centre of result_next_btn: 300 + 140 / 2 and 262 + 44 / 2. The later taps also hit the
    // middle of their buttons.
    tap(370, 284);
    EXPECT_EQ(m_menu.sent, (std::vector<std::string>{"setGameData buttonClick buttonClick=result_next_btn"}));
    EXPECT_TRUE(sNativeCalls.empty());

    m_menu.sent.clear();
    tap(30, 30);
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{"native yes 2 false"}));
    EXPECT_TRUE(m_menu.sent.empty());

    tap(120, 30);
    // The event's own data replaces the buttonClick member, and the native listed beside it is
    // called as well, which makes two native calls since the list was cleared.
    EXPECT_EQ(m_menu.sent, (std::vector<std::string>{"setGameData menuEvent level=3 name=x"}));
    EXPECT_EQ(sNativeCalls.size(), 2u);
}

TEST_F(ExpandedMovie, APadSendsTheCursorsMotionOrItsOffsetWhilePressed) {
    load(R"({"movie": "m", "children": [
               {"pad": "look", "x": 100, "y": 100, "w": 100, "h": 100, "color": "304050",
                "drag": {"event": "FPV_move", "mode": "delta", "x": "xDelta", "y": "yDelta"}},
               {"pad": "stick", "x": 300, "y": 100, "w": 80, "h": 80, "color": "503040",
                "drag": {"event": "joystic", "mode": "stick", "x": "joysticX", "y": "joysticY"}}]})");
    // One pointer state and one step of the movie. The calls build on each other, as the first pad
    // measures from the cursor's place in the call before.
    auto frameAt = [&](float x, float y, bool down) {
        m_menu.Touch(x, y, down);
        m_menu.Step(34);
    };
    // A press sends nothing until the cursor moves; each move sends its motion once.
    frameAt(120, 120, true);
    frameAt(120, 120, true);
    EXPECT_TRUE(m_menu.sent.empty());
    // From (120, 120) to (150, 110) is 30 and -10; staying there sends nothing, and going on to
    // (130, 140) is -20 and 30.
    frameAt(150, 110, true);
    frameAt(150, 110, true);
    frameAt(130, 140, true);
    EXPECT_EQ(m_menu.sent, (std::vector<std::string>{"setGameData FPV_move xDelta=30 yDelta=-10",
                                                      "setGameData FPV_move xDelta=-20 yDelta=30"}));
    // Released, the cursor's moves are not the pad's.
    m_menu.sent.clear();
    frameAt(130, 140, false);
    frameAt(180, 180, false);
    EXPECT_TRUE(m_menu.sent.empty());

    // The stick sends its offset from the centre (340, 140) in half sizes each frame it is held,
    // and lets go with (0, 0).
    frameAt(360, 120, true);
    frameAt(360, 120, true);
    ASSERT_GE(m_menu.sent.size(), 1u);
    // The pad is 80 wide and high, so its half size is 40: (360 - 340) / 40 is 0.5 and (120 - 140)
    // / 40 is -0.5.
    for (const std::string& line : m_menu.sent) EXPECT_EQ(line, "setGameData joystic joysticX=0.5 joysticY=-0.5");
    m_menu.sent.clear();
    frameAt(360, 120, false);
    ASSERT_FALSE(m_menu.sent.empty());
    // Just the first line is compared; it has to be the return to the centre, or the receiver
    // would be left with the last offset.
    EXPECT_EQ(m_menu.sent.front(), "setGameData joystic joysticX=0 joysticY=0");
}

// Answers the number of its arguments; fills an array argument with two elements and sets
// "seen" on an object argument.
void fillingNative(const swfplayer::fn_call& fn) {
    std::string line = "filling";
    for (int i = 0; i < fn.nargs; ++i) {
        swfplayer::rt_string scratch;
        // Tried before the plain object, because an as_array is an as_object too and would
        // otherwise land in the branch below. The size is written before the two pushes, so a
        // fresh array reads array0.
        if (auto* array = dynamic_cast<swfplayer::as_array*>(fn.arg(i).to_object())) {
            line += " array" + std::to_string(array->size());
            array->push(swfplayer::as_value(1));
            array->push(swfplayer::as_value(2));
        } else if (swfplayer::as_object* object = fn.arg(i).to_object()) {
            swfplayer::as_value seen;
            object->get_member("seen", &seen);
            line += " object" + std::string(seen.convert_to_string(scratch).c_str());
            // An object without the member counts from 0, so the first visit leaves 1 and the
            // second 2.
            object->set_member("seen", swfplayer::as_value((seen.is_undefined() ? 0 : seen.to_number()) + 1));
        } else {
            line += " " + std::string(fn.arg(i).convert_to_string(scratch).c_str());
        }
    }
    sNativeCalls.push_back(line);
    fn.result->set_double(fn.nargs);
}

TEST_F(ExpandedMovie, NativesCalledOnLoadAndInTurnKeepTheirAnswersAndArrays) {
    sNativeCalls.clear();
    // Registered before load, since the movie calls NativeFill in its first frame.
    swfplayer::register_native_function("NativeFill", fillingNative);
    swfplayer::register_native_function("NativeAnswer", recordingNative);
    // newArray makes an array and stores it under the name, object passes the one the movie
    // already has or makes it, and member reads a value by its path at the time of the call.
    load(R"({"movie": "m",
             "onLoad": [{"native": "NativeFill", "args": [3, {"newArray": "list"}], "keep": "answer"},
                        {"native": "NativeFill", "args": [{"object": "box"}]}],
             "children": [
               {"clip": "panel", "x": 0, "y": 0, "w": 10, "h": 10},
               {"button": "btn_go", "x": 10, "y": 10, "w": 40, "h": 40, "color": "40a040",
                "release": {"natives": [
                  {"native": "NativeFill", "args": ["a", {"newArray": "list"}, {"object": "panel"}], "trace": true},
                  {"native": "NativeAnswer", "args": [{"member": "answer"}, {"member": "list.length"},
                                                      {"member": "panel.seen"}, {"member": "box.seen"}]}]}}]})");
    // The first call has two arguments, so its answer 2 is kept as answer. The box does not exist
    // before the second call, which is why seen reads undefined there.
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{"filling 3 array0", "filling objectundefined"}));
    sNativeCalls.clear();
    // The second native of the first tap reads "native 2 2 1 1": the answer 2 kept on load, the
    // list's length after the fill, then seen on the panel and on the box. The second tap raises
    // the panel's seen to 2, while the box was visited on load alone and stays at 1.
    tap(30, 30);
    tap(30, 30);
    // A fresh array each time; the clip and the object made on load are kept.
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{"filling a array0 objectundefined", "native 2 2 1 1",
                                                      "filling a array0 object1", "native 2 2 2 1"}));
    EXPECT_EQ(traces(), (std::vector<std::string>{"NativeFill(a, list:2, panel) = 3",
                                                  "NativeFill(a, list:2, panel) = 3"}));
}

// How many more polls answer -1. Set it before load, and set it anew for each movie, as the
// natives count it down.
int sPollsLeft = 0;

// -1 until the countdown runs out, then 3.
void countingNative(const swfplayer::fn_call& fn) {
    sNativeCalls.push_back("count");
    // The old value is compared before it drops: with 2 left the answers are -1, -1 and then 3.
    fn.result->set_double(sPollsLeft-- > 0 ? -1 : 3);
}

// The index doubled, as text.
void pricingNative(const swfplayer::fn_call& fn) {
    swfplayer::rt_string scratch;
    sNativeCalls.push_back(std::string("price ") + fn.arg(0).convert_to_string(scratch).c_str() + " " +
                           fn.arg(1).convert_to_string(scratch).c_str());
    // Index 2 gives the text 4, so an answer can be traced back to the index it was asked with.
    fn.result->set_string(std::to_string(int(fn.arg(1).to_number()) * 2).c_str());
}

TEST_F(ExpandedMovie, AWaitedNativeIsPolledEachFrameThenEachIndexIsAsked) {
    sNativeCalls.clear();
    sPollsLeft = 2;
    swfplayer::register_native_function("NativeCount", countingNative);
    swfplayer::register_native_function("NativePrice", pricingNative);
    swfplayer::register_native_function("NativeAnswer", recordingNative);
    // NativeCount is called again while it answers -1. Its first other answer is kept as total,
    // the "then" calls run once, and the "each" calls run for the indexes 0 to total - 1.
    load(R"({"movie": "m",
             "waitFor": {"call": {"native": "NativeCount", "args": ["stars"], "keep": "total", "trace": true},
                         "while": -1,
                         "then": [{"native": "NativeAnswer", "args": [{"member": "total"}]}],
                         "each": {"count": "total",
                                  "calls": [{"native": "NativePrice", "args": ["stars", {"index": true}],
                                             "keep": "price", "trace": true}]}}})");
    // Polling starts with the frame after the first: two answers of -1, then the count.
    for (int i = 0; i < 4; ++i) m_menu.Step(1);
    // Three polls, then "native 3", then the prices: with a count of 3 the indexes are 0, 1 and 2.
    // The prices are asked after the "then" calls, which can already read the total.
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{"count", "count", "count", "native 3", "price stars 0", "price stars 1",
                                                      "price stars 2"}));
    EXPECT_EQ(traces(), (std::vector<std::string>{"NativeCount(stars) = -1", "NativeCount(stars) = -1",
                                                  "NativeCount(stars) = 3",
                                                  "NativePrice(stars, 0) = 0", "NativePrice(stars, 1) = 2",
                                                  "NativePrice(stars, 2) = 4"}));
    sNativeCalls.clear();
    sPollsLeft = 0;
    // The kept answers, one member per index; no polling once answered.
    load(R"({"movie": "m",
             "waitFor": {"call": {"native": "NativeCount", "keep": "total"}, "while": -1,
                         "each": {"count": "total", "calls": [{"native": "NativePrice", "args": ["x", {"index": true}],
                                                               "keep": "price"}]},
                         "then": [{"native": "NativeAnswer", "args": [{"member": "price0"}]}]},
             "children": [{"button": "btn_go", "x": 10, "y": 10, "w": 40, "h": 40, "color": "40a040",
                           "release": {"natives": [{"native": "NativeAnswer", "args": [{"member": "price0"},
                                                              {"member": "price1"}, {"member": "price2"}]}]}}]})");
    m_menu.Step(1);
    m_menu.Step(1);
    // Emptied after the waiting is over, so a poll that still went on would show up beside the
    // tap's call.
    sNativeCalls.clear();
    tap(30, 30);
    // "price" with the index added gives the members price0, price1 and price2, holding 0, 2 and
    // 4.
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{"native 0 2 4"}));
}

// The store page's natives as the sample store movies use them: every call recorded, the product
// count -1 for the first poll.
void storePageNative(const swfplayer::fn_call& fn) {
    // One function stands behind several registered names and tells them apart by fn.name, so the
    // line starts with the name the movie called.
    std::string line = fn.name ? fn.name : "?";
    for (int i = 0; i < fn.nargs; ++i) {
        swfplayer::rt_string scratch;
        line += " " + std::string(fn.arg(i).convert_to_string(scratch).c_str());
    }
    sNativeCalls.push_back(line);
    const std::string name = fn.name ? fn.name : "";
    if (name == "NativeGetTotalProducts")
        fn.result->set_double(sPollsLeft-- > 0 ? -1 : 2);
    else if (name == "NativeGetAStoreType")
        fn.result->set_double(1);
    else if (name == "NativeGetPrice")
        fn.result->set_string(("$" + std::to_string(int(fn.arg(1).to_number()))).c_str());
    else
        fn.result->set_string("");
}

TEST_F(ExpandedMovie, TheSampleStarStoreAsksForItsPacksThenBuysTheTappedOne) {
    sNativeCalls.clear();
    // One answer of -1, then 2 products.
    sPollsLeft = 1;
    for (const char* name : {"NativeGetAStoreType", "NativeGetTotalProducts", "NativeGetPrice", "NativeGetDiscount",
                             "NativeAStoreDescription", "NativeBuyAStoreItem", "NativeCloseAStore", "NativeAStoreBack"})
        swfplayer::register_native_function(name, storePageNative);
    load(readText(qxtest::sourceDir() + "/content/menus/AStore_Stars.json"));
    // Enough steps for both polls and the calls after them. Price, discount and description are
    // asked for product 0 before product 1 has its turn.
    for (int i = 0; i < 3; ++i) m_menu.Step(1);
    // The tab on load, then the count polled each frame until it is not -1.
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{
                                "NativeGetAStoreType", "NativeGetTotalProducts stars", "NativeGetTotalProducts stars",
                                "NativeGetPrice stars 0", "NativeGetDiscount stars 0", "NativeAStoreDescription stars 0",
                                "NativeGetPrice stars 1", "NativeGetDiscount stars 1", "NativeAStoreDescription stars 1"}));
    sNativeCalls.clear();
    // The second pack's buy button, then the close button.
    tap(436, 126);
    tap(420, 300);
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{"NativeBuyAStoreItem stars 1", "NativeCloseAStore"}));
    // Each answer went to the trace.
    EXPECT_NE(std::find(traces().begin(), traces().end(), "NativeGetPrice(stars, 1) = $1"), traces().end());
}

// The look a button's face shows: 0 up, 1 over, 2 down; -1 without a face.
int faceFrame(MenuHarness& menu, const std::string& button) {
    // The face is a sprite named qxFace inside the button, with one frame for each look. A flat
    // button has none and gives -1, as does a path that finds nothing.
    swfplayer::character* face = menu.FindCharacter((button + ".qxFace").c_str());
    return face && face->is(swfplayer::AS_SPRITE) ? static_cast<swfplayer::sprite_instance*>(face)->get_current_frame() : -1;
}

// The shape drawn at the depth of the clip, or null.
swfplayer::shape_definition* shapeAt(MenuHarness& menu, const char* clip, int depth) {
    // Null covers four cases: no such clip, a character that is no sprite, nothing at that depth,
    // or something there that is not a shape. The tests use depth 1 for the rectangle and depth 2
    // for the shading over it.
    swfplayer::character* c = menu.FindCharacter(clip);
    if (!c || !c->is(swfplayer::AS_SPRITE)) return nullptr;
    swfplayer::character* child = static_cast<swfplayer::sprite_instance*>(c)->get_display_list().get_character_at_depth(depth);
    return child ? dynamic_cast<swfplayer::shape_definition*>(child->get_character_def()) : nullptr;
}

TEST_F(ExpandedMovie, AButtonShowsItsOverLookWithTheFocusAndItsDownLookWhilePressed) {
    load(R"({"movie": "m", "children": [
               {"button": "btn_go", "x": 100, "y": 100, "w": 120, "h": 40, "color": "2060c0", "label": "Go"},
               {"button": "btn_other", "x": 300, "y": 100, "w": 120, "h": 40, "color": "803030", "label": "No"}]})");
    // As the game's menus: the focus on press, following a drag, no label animations of the cursor.
    m_menu.SetFlags(0xd0);
    swfplayer::character* go = m_menu.FindCharacter("btn_go");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(faceFrame(m_menu, "btn_go"), 0);

    // The game's focus (the pointer's hover or the keys') shows the over look, and leaving it the up look.
    m_menu.SetHighlight(go);
    m_menu.Step(1);
    EXPECT_EQ(faceFrame(m_menu, "btn_go"), 1);
    EXPECT_EQ(faceFrame(m_menu, "btn_other"), 0);
    m_menu.SetHighlight(nullptr);
    m_menu.Step(1);
    EXPECT_EQ(faceFrame(m_menu, "btn_go"), 0);

    struct Step {
        float x, y;
        bool down;
        bool lit;      // the game's focus on btn_go
        int expected;  // btn_go's look afterwards
        const char* sent;
    };
    // The rows are one continuous gesture, each starting from the state the last one left, so they
    // cannot be reordered or run alone. The button covers 100 to 220 by 100 to 140: (160, 120) is
    // its middle and (250, 200) lies outside.
    const Step steps[] = {
        {160, 120, true, false, 2, nullptr},         // pressed
        {160, 120, false, false, 0, "btn_go"},       // released: the press sends its name and the look lifts
        {160, 120, true, true, 2, nullptr},          // pressed under the focus
        {160, 120, false, true, 1, "btn_go"},        // released: back to the focus's look
        {160, 120, true, false, 2, nullptr},         // pressed, then slid off: the look lifts
        {250, 200, true, false, 0, nullptr},
        {160, 120, true, false, 2, nullptr},         // and back onto it: down again
        {250, 200, true, false, 0, nullptr},
        {250, 200, false, false, 0, nullptr},        // let go outside: nothing sent
        {100.5f, 100.5f, true, false, 2, nullptr},   // a press on the corner's tip still takes the button
        {100.5f, 100.5f, false, false, 0, "btn_go"},
    };
    for (const Step& step : steps) {
        m_menu.sent.clear();
        // The focus is set and given a frame of its own first, so the touch comes to a button
        // whose focus is already settled.
        m_menu.SetHighlight(step.lit ? go : nullptr);
        m_menu.Step(1);
        m_menu.Touch(step.x, step.y, step.down);
        m_menu.Step(1);
        EXPECT_EQ(faceFrame(m_menu, "btn_go"), step.expected) << step.x << "," << step.y << " " << step.down;
        EXPECT_EQ(faceFrame(m_menu, "btn_other"), 0);
        if (step.sent)
            EXPECT_EQ(m_menu.sent, (std::vector<std::string>{std::string("setGameData buttonClick buttonClick=") + step.sent}));
        else
            EXPECT_TRUE(m_menu.sent.empty()) << m_menu.sent.front();
    }
    m_menu.SetHighlight(nullptr);
}

TEST_F(ExpandedMovie, PanelsAreShadedButBackgroundsAndClearCoversStayFlat) {
    // The background fills the 480 by 320 stage, and the bar runs along its lower edge: 290 + 30
    // is 320.
    load(R"({"movie": "m", "children": [
               {"clip": "background", "x": 0, "y": 0, "w": 480, "h": 320, "color": "101828"},
               {"clip": "cover", "x": 40, "y": 40, "w": 100, "h": 50, "color": "00000001"},
               {"clip": "panel", "x": 200, "y": 60, "w": 200, "h": 120, "color": "0c1830c0",
                "children": [{"clip": "inner", "x": 10, "y": 10, "w": 60, "h": 30, "color": "2a4a78"}]},
               {"clip": "bar", "x": 0, "y": 290, "w": 480, "h": 30, "color": "203050"}]})");
    struct Row {
        const char* clip;
        bool shaded;
    };
    for (const Row& row : {Row{"background", false}, Row{"cover", false}, Row{"panel", true}, Row{"panel.inner", true},
                           Row{"bar", true}}) {
        SCOPED_TRACE(row.clip);
        swfplayer::shape_definition* first = shapeAt(m_menu, row.clip, 1);
        ASSERT_NE(first, nullptr);
        // The first child is the whole rectangle: the flat colour, or the clear hit area under the panel.
        EXPECT_EQ(first->get_fill_styles().size(), 1);
        if (!row.shaded) continue;
        // A shaded panel draws its colour at depth 2, so the rectangle below it has alpha 0 and is
        // there to take the pointer.
        EXPECT_EQ(first->get_fill_styles()[0].m_color.m_a, 0);
        swfplayer::shape_definition* look = shapeAt(m_menu, row.clip, 2);
        ASSERT_NE(look, nullptr);
        // A ring and bands of shading.
        EXPECT_EQ(look->get_fill_styles().size(), 4);
    }
    // The bar lies on the stage's lower edge and sides: square there, its only rounding gone.
    swfplayer::shape_definition* bar = shapeAt(m_menu, "bar", 2);
    int curves = 0;
    // Rounded corners are drawn with curved edges, so a count of 0 over the paths means four
    // square corners.
    for (const swfplayer::shape_path& p : bar->get_paths())
        for (const swfplayer::edge& e : p.m_edges) curves += e.is_straight() ? 0 : 1;
    EXPECT_EQ(curves, 0);
    // Inside a panel, a panel is rounded where its parent's place puts it (not at the stage's corner).
    swfplayer::shape_definition* inner = shapeAt(m_menu, "panel.inner", 2);
    // Inner sits at (10, 10) in a panel at (200, 60), which is (210, 70) on the stage and touches
    // no edge, so it keeps its round corners. The point is close to its own corner and falls
    // outside the curve.
    EXPECT_FALSE(inner->contains_point(10, 10));
}

// True when the clip's colour is a rounded, shaded panel (or a button's face of looks) over a clear
// hit area; false when it is one flat rectangle of its colour.
bool drawnShaded(MenuHarness& menu, const char* clip) {
    swfplayer::shape_definition* first = shapeAt(menu, clip, 1);
    if (!first || first->get_fill_styles().size() != 1) {
        // The failure is added by hand, because a bare false would pass for a flat clip in the
        // checks that expect one.
        ADD_FAILURE() << clip << " has no rectangle first";
        return false;
    }
    // A first rectangle with some alpha is the flat colour itself; alpha 0 means the look is drawn
    // by something above it.
    if (first->get_fill_styles()[0].m_color.m_a != 0) return false;
    // Null for a shaded button, as its depth 2 holds no shape, and the button's face then decides.
    swfplayer::shape_definition* look = shapeAt(menu, clip, 2);
    // A button's looks are the frames of its face.
    return look ? look->get_fill_styles().size() == 4 : faceFrame(menu, clip) == 0;
}

TEST_F(ExpandedMovie, AFlatElementKeepsItselfAndItsChildrenFlatAndAFlatMovieKeepsEverything) {
    // A picture made of coloured clips (sky, hills, road) beside a panel and a button.
    const std::string children = R"("children": [
               {"clip": "picture", "x": 0, "y": 0, "w": 480, "h": 200, "color": "1c3552", FLAT
                "children": [{"clip": "sky_glow", "x": 0, "y": 110, "w": 480, "h": 50, "color": "d9824a"},
                             {"clip": "lane", "x": 20, "y": 150, "w": 70, "h": 6, "color": "f0d040"}]},
               {"clip": "panel", "x": 200, "y": 220, "w": 200, "h": 60, "color": "0c1830c0"},
               {"button": "btn_flat", "x": 20, "y": 220, "w": 120, "h": 40, "color": "2060c0", "label": "A",
                "flat": true},
               {"button": "btn_go", "x": 20, "y": 270, "w": 120, "h": 40, "color": "2060c0", "label": "B"}]})";
    // root goes in front of the children as keys of the movie, and flat takes the place of the
    // word FLAT on the picture. Both are empty or end in a comma, so the JSON stays whole.
    auto description = [&](const char* root, const char* flat) {
        std::string d = std::string(R"({"movie": "m", )") + root + children;
        // The search minds the case, so btn_flat and the button's own "flat" key are not hit.
        d.replace(d.find("FLAT"), 4, flat);
        return d;
    };
    struct Row {
        const char* clip;
        bool shadedByElement;  // with "flat" on the picture only
    };
    // The picture's two clips have no flag of their own and go flat with their parent; btn_flat
    // has its own flag, and the panel and btn_go have none on or above them.
    const Row rows[] = {{"picture", false}, {"picture.sky_glow", false}, {"picture.lane", false},
                        {"panel", true},    {"btn_flat", false},         {"btn_go", true}};

    // Without the picture's flag its parts are panels too: the fault the flag mends.
    load(description("", ""));
    EXPECT_TRUE(drawnShaded(m_menu, "picture.sky_glow"));
    EXPECT_TRUE(drawnShaded(m_menu, "picture"));

    load(description("", R"("flat": true,)"));
    for (const Row& row : rows) EXPECT_EQ(drawnShaded(m_menu, row.clip), row.shadedByElement) << row.clip;
    // A flat button keeps its colour as one rectangle and has no looks to switch.
    EXPECT_EQ(faceFrame(m_menu, "btn_flat"), -1);
    EXPECT_EQ(faceFrame(m_menu, "btn_go"), 0);

    // "flat": false inside a flat movie does not bring the look back.
    load(description(R"("flat": true, )", R"("flat": false,)"));
    for (const Row& row : rows) EXPECT_FALSE(drawnShaded(m_menu, row.clip)) << row.clip;
    EXPECT_EQ(faceFrame(m_menu, "btn_go"), -1);
}

TEST_F(ExpandedMovie, APressedTextFieldCallsItsReleaseAndKeepsItsName) {
    sNativeCalls.clear();
    swfplayer::register_native_function("NativeAnswer", recordingNative);
    load(R"({"movie": "m",
             "children": [{"text": "Name_txt", "x": 100, "y": 100, "w": 200, "h": 40, "value": "x",
                           "release": {"native": "NativeAnswer", "args": ["Name_txt"]}},
                          {"text": "Other_txt", "x": 100, "y": 200, "w": 200, "h": 40}]})");
    // The pressable part is an element beside the field, named after it with _press, as the table
    // of refusals shows, so the field itself is still found by its own name.
    EXPECT_NE(m_menu.FindCharacter("Name_txt"), nullptr);
    tap(200, 120);
    EXPECT_EQ(sNativeCalls, (std::vector<std::string>{"native Name_txt"}));
    tap(200, 220);
    EXPECT_EQ(sNativeCalls.size(), 1u) << "a field without a release presses nothing";
}

TEST_F(ExpandedMovie, APanelShownByANativeAndHiddenByAMethod) {
    swfplayer::register_native_function("NativeAnswer", recordingNative);
    load(R"({"movie": "m",
             "methods": [{"name": "hide", "sets": [{"path": "shown", "member": "_visible", "value": false}]}],
             "children": [{"clip": "shown", "visibleWhen": "NativeAnswer"},
                          {"clip": "missing", "visibleWhen": "NoSuchNative"},
                          {"clip": "hidden", "visible": false}]})");
    // NativeAnswer answers true and shows its clip. NoSuchNative is not registered, so its clip
    // stays hidden and the movie still loads.
    EXPECT_TRUE(m_menu.FindCharacter("shown")->get_visible());
    EXPECT_FALSE(m_menu.FindCharacter("missing")->get_visible());
    EXPECT_FALSE(m_menu.FindCharacter("hidden")->get_visible());
    // The method's "sets" entry writes false to the _visible of the clip at its path, and the clip
    // is hidden without another frame.
    m_menu.CallMethod("_root", "hide", nullptr, 0);
    EXPECT_FALSE(m_menu.FindCharacter("shown")->get_visible());
}

TEST_F(ExpandedMovie, AControllerShownOnlyInItsUseStates) {
    // shownInStates decides at each useState call; until the first one, "visible": false keeps the
    // panel hidden.
    load(R"({"movie": "m", "children": [{"clip": "panel", "controller": true, "visible": false,
             "shownInStates": [1, 3], "children": [{"clip": "inner"}]}]})");
    EXPECT_FALSE(m_menu.FindCharacter("panel")->get_visible());
    const struct {
        double state;
        bool shown;
    } steps[] = {{1, true}, {2, false}, {3, true}, {3, true}, {0, false}, {5, false}, {1, true}};
    // State 3 comes twice to show that repeating a state keeps the panel up, and 0 and 5 lie
    // outside the list.
    for (const auto& step : steps) {
        const swfplayer::as_value state(step.state);
        EXPECT_TRUE(m_menu.CallMethod("panel", "useState", &state, 1));
        EXPECT_EQ(m_menu.FindCharacter("panel")->get_visible(), step.shown) << step.state;
    }
    EXPECT_EQ(traces().size(), 7u);
}

TEST_F(ExpandedMovie, TheOverviewMovieShowsOnlyInTheOverviewLayouts) {
    load(readText(qxtest::sourceDir() + "/content/menus/Airplay_screen.json"));
    swfplayer::character* overview = m_menu.FindCharacter("airplayMovieclipController");
    ASSERT_NE(overview, nullptr);
    // Before the game picks a layout and in layout 5 (the race alone) nothing of it shows.
    EXPECT_FALSE(overview->get_visible());
    for (double layout : {1.0, 2.0, 3.0, 4.0, 5.0, 0.0}) {
        const swfplayer::as_value state(layout);
        EXPECT_TRUE(m_menu.CallMethod("airplayMovieclipController", "useState", &state, 1));
        EXPECT_EQ(overview->get_visible(), layout >= 1 && layout <= 4) << layout;
    }
    // Every field lives under the controller, so hiding it hides the whole overview, and still
    // shows the game data kept on the root.
    swfplayer::character* players = m_menu.FindCharacter("airplayMovieclipController.txt_players");
    ASSERT_NE(players, nullptr);
    // The field under the controller reads a member of the root, so the value is set on the root
    // and appears after a frame; 3.0 shows as 3.
    m_menu.GetRootMovie()->set_member(swfplayer::rt_string("players_number"), swfplayer::as_value(3.0));
    m_menu.Step(1);
    EXPECT_STREQ(players->to_string(), "3");
}

TEST_F(ExpandedMovie, AMethodKeepsItsArgumentsAsMembersThatBoundFieldsShow) {
    // storeArgs gives the members' common start: the arguments are kept as arg0, arg1 and arg2.
    load(R"({"movie": "m", "methods": [{"name": "init", "args": 3, "storeArgs": "arg"}],
             "children": [{"text": "title", "var": "arg1", "html": true}]})");
    // Two values for a method of three arguments, so the third has to be filled in as undefined.
    const swfplayer::as_value args[2] = {swfplayer::as_value("first"), swfplayer::as_value(42.0)};
    m_menu.CallMethod("_root", "init", args, 2);
    auto member = [&](const char* name) {
        swfplayer::as_value v;
        swfplayer::rt_string scratch;
        // A failed lookup and an undefined value both read as "-", the same way as in rootMember.
        if (!m_menu.GetRootMovie()->get_member(swfplayer::rt_string(name), &v) || v.is_undefined()) return std::string("-");
        return std::string(v.convert_to_string(scratch).c_str());
    };
    EXPECT_EQ(member("arg0"), "first");
    EXPECT_EQ(member("arg1"), "42");
    // The argument left out is kept as undefined.
    EXPECT_EQ(member("arg2"), "-");
    EXPECT_EQ(traces(), (std::vector<std::string>{"_root.init(first, 42)"}));
    m_menu.Step(1);
    EXPECT_STREQ(m_menu.FindCharacter("title")->to_string(), "42");
}

// A method shows its object's members in the panels' elements of the same names: texts and
// numbers in text fields (anything else leaves the field empty), booleans as clips shown or hidden.
TEST_F(ExpandedMovie, AMethodShowsItsObjectsMembersInThePanelsElements) {
    // The "into" paths start from ctrl, the clip that owns the method. Three fields start with
    // "old", so an empty text afterwards shows that the method emptied them and not that they were
    // blank all along.
    load(R"({"movie": "m", "children": [{"clip": "ctrl", "methods": [{"name": "show", "args": 1,
               "showMembers": [{"into": "panel.top", "texts": ["title", "count"]},
                               {"into": "panel", "texts": ["goal", "missing"], "flags": ["reached", "other"]}]}],
             "children": [{"clip": "panel", "children": [
               {"clip": "top", "children": [{"text": "title", "value": "old"}, {"text": "count"}]},
               {"text": "goal", "value": "old"}, {"text": "missing", "value": "old"},
               {"clip": "reached", "visible": false}, {"clip": "other"}]}]}]})");
    swfplayer::smart_ptr<swfplayer::as_object> object(new swfplayer::as_object(m_menu.GetPlayer()));
    object->set_member(swfplayer::rt_string("title"), swfplayer::as_value("Race won!"));
    object->set_member(swfplayer::rt_string("count"), swfplayer::as_value(3.0));
    object->set_member(swfplayer::rt_string("goal"), swfplayer::as_value(false));
    object->set_member(swfplayer::rt_string("reached"), swfplayer::as_value(true));
    // A text, not a boolean: it is set to show that a flag needs true itself and not merely a
    // value that is present.
    object->set_member(swfplayer::rt_string("other"), swfplayer::as_value("yes"));
    const swfplayer::as_value arg(object.get_ptr());
    m_menu.CallMethod("ctrl", "show", &arg, 1);
    // Read straight after the call, with no step between: the method writes the fields itself.
    EXPECT_STREQ(m_menu.FindCharacter("ctrl.panel.top.title")->to_string(), "Race won!");
    EXPECT_STREQ(m_menu.FindCharacter("ctrl.panel.top.count")->to_string(), "3");
    EXPECT_STREQ(m_menu.FindCharacter("ctrl.panel.goal")->to_string(), "") << "a boolean is no text";
    EXPECT_STREQ(m_menu.FindCharacter("ctrl.panel.missing")->to_string(), "") << "an absent member empties it";
    EXPECT_TRUE(m_menu.FindCharacter("ctrl.panel.reached")->get_visible());
    EXPECT_FALSE(m_menu.FindCharacter("ctrl.panel.other")->get_visible()) << "only true shows a clip";
    EXPECT_EQ(traces().size(), 1u) << "the call is traced once";
}

TEST_F(ExpandedMovie, TextFieldsAreFilledEachFrameFromTheGameData) {
    load(R"({"movie": "m", "gameData": "end_race",
             "children": [{"text": "prize", "var": "prize_cash"}]})");
    // load has emptied the log, so a call found below was made by this frame and not by the first.
    m_menu.Step(1);
    const std::vector<std::string> log = m_menu.TakeLog();
    // Matches the start of the line, so what the log writes after the name is left open.
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& l) { return l.rfind("getGameData end_race", 0) == 0; }),
              log.end());
}

TEST(MenuMovieExpander, RefusesWhatItCannotExpandAndSaysWhere) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each row is a description to refuse and a piece of the message it must give; the wording
    // around the piece is left open. Where a row breaks two rules, as the pad with a release and
    // an empty drag does, the piece tells which fault is reported.
    const Case cases[] = {
        {R"({"movie": "m", "children": [{"button": "next"}]})", "contains \"btn\""},
        {R"({"movie": "m", "children": [{"clip": "a"}, {"clip": "a"}]})", "share the name"},
        {R"({"movie": "m", "children": [{"clip": "a b"}]})", "not a plain name"},
        {R"({"movie": "m", "children": [{"clip": "a", "colour": "ff0000"}]})", "unknown key \"colour\""},
        {R"({"movie": "m", "children": [{"clip": "a", "color": "red"}]})", "colour is RRGGBB"},
        {R"({"movie": "m", "children": [{"clip": "a", "w": -4}]})", "\"w\" is outside"},
        {R"({"movie": "m", "methods": [{"name": "f", "args": 25}]})", "\"args\" is outside"},
        {R"({"movie": "m", "methods": [{"name": "f"}, {"name": "f"}]})", "declared twice"},
        {R"({"movie": "m", "waitFor": {"call": {"native": "f"}, "while": -1}})", "keeps its answer"},
        {R"({"movie": "m", "waitFor": {"call": {"native": "f", "keep": "n"}}})", "\"while\" is the answer"},
        {R"({"movie": "m", "waitFor": {"call": {"native": "f", "keep": "n"}, "while": -1, "each": {"count": "a b",
            "calls": [{"native": "g"}]}}})", "\"count\" names"},
        {R"({"movie": "m", "onLoad": [{"native": "f", "args": [{"index": true}]}]})", "only for the calls of \"each\""},
        {R"({"movie": "m", "gameData": "x", "waitFor": {"call": {"native": "f", "keep": "n"}, "while": -1}})",
         "either \"waitFor\" or \"gameData\""},
        {R"({"movie": "m", "methods": [{"name": "f", "storeArgs": "a.b"}]})", "\"storeArgs\" is the plain name"},
        {R"({"movie": "m", "methods": [{"name": "f", "storeKeyed": ["a"]}]})", "keyed by the first"},
        {R"({"movie": "m", "methods": [{"name": "f", "args": 2, "storeKeyed": ["", "a.b"]}]})", "plain names"},
        {R"({"movie": "m", "onLoad": [{"native": "f", "keep": "a", "fields": ["x"]}]})", "for a spread answer"},
        {R"({"movie": "m", "onLoad": [{"native": "f", "keep": "a", "spread": true, "fields": ["x y"]}]})",
         "a field is a plain name"},
        {R"({"movie": "m", "children": [{"clip": "p", "page": true}], "methods": [{"name": "f", "popTo": "q"}]})",
         "names a page"},
        {R"({"movie": "m", "children": [{"clip": "p", "page": true}], "methods": [{"name": "f", "pop": true,
            "popTo": "p"}]})", "one of \"push\""},
        {R"({"movie": "m", "children": [{"clip": "p", "page": true}], "methods": [{"name": "f", "push": "p",
            "orPush": true}]})", "with \"popTo\""},
        {R"({"movie": "m", "children": [{"button": "btn_a", "release": {"native": "f", "events": [{"event": "x"}]}}]})",
         "more events after"},
        {R"({"movie": "m", "methods": [{"name": "f", "storeArgs": 3}]})", "\"storeArgs\" is the plain name"},
        {R"({"movie": "m", "methods": [{"name": "f", "showMembers": {"into": "p", "texts": ["a"]}}]})",
         "members of the first argument"},
        {R"({"movie": "m", "methods": [{"name": "f", "args": 1, "showMembers": {"into": "p..q"}}]})",
         "dotted list of names"},
        {R"({"movie": "m", "methods": [{"name": "f", "args": 1, "showMembers": {"into": "p", "texts": ["a b"]}}]})",
         "a shown member has a plain name"},
        {R"({"movie": "m", "methods": [{"name": "f", "args": 1, "showMembers": {"into": "p", "flags": "a"}}]})",
         "\"flags\" is a list"},
        {R"({"movie": "m", "methods": [{"name": "f", "args": 1, "showMembers": {"into": "p", "shown": []}}]})",
         "unknown key \"shown\""},
        {R"({"movie": "m", "methods": [{"name": "f", "args": 1, "showMembers": []}]})", "a list of 1 to 8"},
        {R"({"movie": "m", "variants": [{"suffix": "../x"}]})", "is not plain"},
        {R"({"movie": "m", "variants": [{"suffix": ""}, {"suffix": ""}]})", "share the suffix"},
        {R"({"movie": "../m"})", "not a plain file name"},
        {R"({"movie": "m", "children": [{"text": "t", "var": "a..b"}]})", "plain variable name"},
        {R"({"movie": "m", "children": [{"text": "t", "var": "a.b."}]})", "plain variable name"},
        {R"({"movie": "m", "children": [{"text": "t", "var": "a.b c"}]})", "plain variable name"},
        {R"({"movie": "m", "children": [{"button": "btn_x", "release": {}}]})", "sends an event, calls a native or shows a page"},
        {R"({"movie": "m", "children": [{"clip": "a", "text": "b"}]})", "one of clip, text, button, pad or slider"},
        {R"({"movie": "m", "children": [{"pad": "p"}]})", "needs its \"drag\""},
        {R"({"movie": "m", "children": [{"pad": "p", "drag": {"event": "e", "mode": "spin", "x": "a", "y": "b"}}]})",
         "delta or stick"},
        {R"({"movie": "m", "children": [{"pad": "p", "drag": {"event": "e", "mode": "delta", "x": "a.b", "y": "b"}}]})",
         "names the data member"},
        {R"({"movie": "m", "children": [{"pad": "p", "drag": {"event": 3, "mode": "delta", "x": "a", "y": "b"}}]})",
         "\"event\" must be a plain name"},
        {R"({"movie": "m", "children": [{"pad": "p", "release": {}, "drag": {}}]})", "unknown key \"release\""},
        {R"({"movie": "m", "onLoad": []})", "1 to 64 native calls"},
        {R"({"movie": "m", "onLoad": [{"native": "f-x"}]})", "plain function name"},
        {R"({"movie": "m", "onLoad": [{"native": "f", "args": [{"newArray": "a", "object": "b"}]}]})", "one of newArray"},
        {R"({"movie": "m", "onLoad": [{"native": "f", "args": [{"array": "a"}]}]})", "unknown key \"array\""},
        {R"({"movie": "m", "onLoad": [{"native": "f", "args": [{"member": "a..b"}]}]})", "dotted list of names"},
        {R"({"movie": "m", "onLoad": [{"native": "f", "args": [{"object": "a.b"}]}]})", "plain name"},
        {R"({"movie": "m", "onLoad": [{"native": "f", "keep": "x y"}]})", "\"keep\" is a plain name"},
        {R"({"movie": "m", "children": [{"button": "btn_x", "release": {"natives": [{"native": "f", "when": 1}]}}]})",
         "unknown key \"when\""},
        {R"({"movie": "m", "children": [{"button": "btn_x", "children": []}]})", "unknown key \"children\""},
        {R"({"movie": 1})", "names the file"},
        {R"({"movie": "m", "children": [{"text": "t", "release": {}}]})", "sends an event, calls a native or shows a page"},
        {R"({"movie": "m", "children": [{"text": "t", "release": {"native": "f"}}, {"clip": "t_press"}]})",
         "share the name"},
        {R"([1])", "must be an object"},
        {R"({"movie": "m", "children": [)", "not JSON"},
        {R"({"movie": "m", "children": [{"clip": "a", "shownInStates": [1]}]})", "belongs to a controller"},
        {R"({"movie": "m", "children": [{"clip": "a", "controller": true, "shownInStates": []}]})", "list of 1 to 16"},
        {R"({"movie": "m", "children": [{"clip": "a", "controller": true, "shownInStates": [-1]}]})", "use states 0 to 999"},
        {R"({"movie": "m", "children": [{"clip": "a", "controller": true, "shownInStates": ["1"]}]})", "use states 0 to 999"},
        {R"({"movie": "m", "children": [{"clip": "a", "flat": "yes"}]})", "\"flat\" is true or false"},
        {R"({"movie": "m", "flat": 1})", "\"flat\" is true or false"},
        {R"({"movie": "m", "children": [{"text": "t", "flat": true}]})", "unknown key \"flat\""},
    };
    for (const Case& c : cases) {
        std::vector<ExpandedMenuMovie> movies;
        std::string error;
        EXPECT_FALSE(expandMenuDescription(c.json, &movies, &error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " -> " << error;
        EXPECT_TRUE(movies.empty());
    }
    // Nesting past the JSON reader's own limit is refused as well.
    {
        std::vector<ExpandedMenuMovie> deep;
        std::string message;
        // 5000 opening and 5000 closing brackets match up, so the text is refused for its depth
        // and not for its syntax.
        EXPECT_FALSE(expandMenuDescription(std::string(5000, '[') + std::string(5000, ']'), &deep, &message));
        EXPECT_NE(message.find("not JSON"), std::string::npos) << message;
    }
    // The place of a fault inside the tree is named.
    std::vector<ExpandedMenuMovie> movies;
    std::string error;
    // The bad label sits two clips down. The message names the way to it by each child's number,
    // from 0, and its name.
    EXPECT_FALSE(expandMenuDescription(R"({"movie": "m", "children": [{"clip": "a", "children": [{"clip": "b",
        "labels": ["x y"]}]}]})", &movies, &error));
    EXPECT_NE(error.find("(a) child 0 (b)"), std::string::npos) << error;
}

TEST(MenuMovieExpander, ClipsNestAtMost32Deep) {
    auto nested = [](int depth) {
        // nested(1) is one clip with an empty children list: each pass opens a clip, and as many
        // "]}" close them before the last "]}" ends the movie.
        std::string text = R"({"movie": "deep", "children": [)";
        for (int i = 0; i < depth; ++i) text += R"({"clip": "c)" + std::to_string(i) + R"(", "children": [)";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text + "]}";
    };
    std::vector<ExpandedMenuMovie> movies;
    std::string error;
    EXPECT_TRUE(expandMenuDescription(nested(32), &movies, &error)) << error;
    EXPECT_FALSE(expandMenuDescription(nested(33), &movies, &error));
    EXPECT_NE(error.find("deeper than 32"), std::string::npos) << error;
}

TEST(MenuMovieExpander, TextsWithBlanksQuotesAndMarkupSurviveTheDescription) {
    const std::vector<ExpandedMenuMovie> movies =
        expand(R"({"movie": "m", "children": [{"text": "t", "value": "a \"b\" # c % <d>"},
                  {"button": "btn_x", "label": "Go #1", "release": {"native": "f", "args": ["x\"y\\z"]}}]})");
    ASSERT_EQ(movies.size(), 1u);
    qxtools::swf::MovieDescription d;
    std::string error;
    EXPECT_TRUE(qxtools::swf::parseMovieDescription(movies[0].description, "", &d, &error)) << error;
    // Blanks, quotes, # and % are written as % and two hex digits, as are the angle brackets,
    // while letters stay as they are: a blank becomes %20 and a quote %22.
    EXPECT_NE(movies[0].description.find("text=a%20%22b%22%20%23%20c%20%25%20%3Cd%3E"), std::string::npos);
}

// Member values of the loaded movie's root as texts ("-" for undefined).
std::string rootMember(MenuHarness& menu, const char* name) {
    swfplayer::as_value v;
    swfplayer::rt_string scratch;
    if (!menu.GetRootMovie()->get_member(swfplayer::rt_string(name), &v) || v.is_undefined()) return "-";
    return v.convert_to_string(scratch).c_str();
}

std::string fieldText(MenuHarness& menu, const char* path) {
    // A missing field gives a text of its own, so a wrong path is not taken for a field that is
    // empty.
    swfplayer::character* field = menu.FindCharacter(path);
    return field ? std::string(field->to_string()) : std::string("(missing)");
}

bool shown(MenuHarness& menu, const char* path) {
    // A clip that is not there counts as hidden, so a check for hidden also holds for a path that
    // finds nothing.
    swfplayer::character* clip = menu.FindCharacter(path);
    return clip && clip->get_visible();
}

TEST_F(ExpandedMovie, CaptionsComeFromTheTextPacksAndFollowTheLanguage) {
    // The keys are the pack's name, a colon and the text's name, as the caption writes them. They
    // are set before load so that the first frame finds them.
    m_menu.strings["MENU_TEXTS:MM_CAREER"] = "Career";
    m_menu.strings["General:TITLE"] = "Quorvex";
    load(R"({"movie": "m", "children": [{"button": "btnCareer", "w": 120, "h": 30, "caption": "MENU_TEXTS:MM_CAREER"},
             {"text": "title", "w": 200, "h": 30, "caption": "General:TITLE"}]})");
    m_menu.Step(1);
    EXPECT_EQ(fieldText(m_menu, "btnCareer.label"), "Career");
    EXPECT_EQ(fieldText(m_menu, "title"), "Quorvex");
    // A new language: the menu layer tells the clips, the captions are asked again.
    m_menu.strings["MENU_TEXTS:MM_CAREER"] = "Carrière";
    m_menu.SendChangeLanguage("french");
    m_menu.Step(1);
    EXPECT_EQ(fieldText(m_menu, "btnCareer.label"), "Carrière");
    EXPECT_EQ(fieldText(m_menu, "title"), "Quorvex");
}

TEST_F(ExpandedMovie, FixedTextsAndLabelsComeBackAfterALanguageChangeEmptiedThem) {
    // The game's language change empties every text field of every movie (RenderFX::ClearFonts),
    // then tells the movies; a fixed text and a button's label are set again as written, a text
    // bound to a variable of its own keeps to the variable.
    load(R"({"movie": "m", "children": [{"clip": "row", "children": [{"text": "slash", "value": "/"}]},
             {"button": "btn_skip", "w": 80, "h": 30, "label": ">>|"},
             {"text": "score", "var": "points"}]})");
    m_menu.Step(1);
    EXPECT_EQ(fieldText(m_menu, "row.slash"), "/");
    EXPECT_EQ(fieldText(m_menu, "btn_skip.label"), ">>|");
    // Stands for the first half of a language change; the empty fields checked next prove that the
    // later texts were set again and had not simply stayed.
    RenderFX::ClearFonts();
    EXPECT_EQ(fieldText(m_menu, "row.slash"), "");
    EXPECT_EQ(fieldText(m_menu, "btn_skip.label"), "");
    m_menu.SendChangeLanguage("german");
    m_menu.Step(1);
    EXPECT_EQ(fieldText(m_menu, "row.slash"), "/");
    EXPECT_EQ(fieldText(m_menu, "btn_skip.label"), ">>|");
    EXPECT_EQ(rootMember(m_menu, "qxv_score"), "-") << "a text with a variable is not a fixed text";
}

TEST_F(ExpandedMovie, TextsAskedForOnLoadAreAskedAgainInTheNewLanguage) {
    // A movie of no caption whose texts come from its load calls (track names, a panel's title):
    // the language change that emptied them asks for them again, in the new language, after the
    // captions of a movie that has both.
    struct Case {
        const char* children;
        std::vector<std::string> asked; // the getString calls of the change, in order
    };
    const Case cases[] = {
        {R"([{"text": "track", "var": "_root.track_name"}])", {"getString null TRACK_1"}},
        {R"([{"text": "track", "var": "_root.track_name"}, {"text": "title", "caption": "MENU_TEXTS:TITLE"}])",
         {"getString null MENU_TEXTS:TITLE", "getString null TRACK_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        // Set again for each case, as the case before left the French texts behind.
        m_menu.strings["TRACK_1"] = "Alps";
        m_menu.strings["MENU_TEXTS:TITLE"] = "Tracks";
        load(std::string(R"({"movie": "m", "onLoad": [{"native": "getString", "args": ["TRACK_1"], "keep": "track_name"}],
                             "children": )") + c.children + "}");
        m_menu.Step(1);
        EXPECT_EQ(fieldText(m_menu, "track"), "Alps");
        m_menu.strings["TRACK_1"] = "Alpes";
        m_menu.strings["MENU_TEXTS:TITLE"] = "Circuits";
        RenderFX::ClearFonts();
        EXPECT_EQ(fieldText(m_menu, "track"), "");
        // Throws away the calls made so far, so the list below holds those of the language change.
        m_menu.TakeLog();
        m_menu.SendChangeLanguage("french");
        std::vector<std::string> asked;
        for (const std::string& line : m_menu.TakeLog())
            if (line.rfind("getString", 0) == 0) asked.push_back(line);
        // Compared before the next step: the calls are made while the change is being sent. The
        // order counts, with the caption before the on-load text.
        EXPECT_EQ(asked, c.asked);
        m_menu.Step(1);
        EXPECT_EQ(fieldText(m_menu, "track"), "Alpes") << "shown at once";
        if (c.asked.size() > 1) EXPECT_EQ(fieldText(m_menu, "title"), "Circuits");
    }
}

// Every glyph as wide as 0.6 of the size, lines 1.2 of it.
class FixedMeasure final : public qxtools::swf::CaptionMeasure {
public:
    // Gives one advance for each character and not for each byte: in UTF-8 the bytes after a
    // character's first have 10 as their top bits and are passed over, so "Carrière" gives 8
    // advances from 9 bytes. The size alone sets the width; the other number is ignored.
    bool advances(const std::string& text, int, int size, std::vector<double>& out) const override {
        out.clear();
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) out.push_back(size * 0.6);
        return true;
    }
    double lineHeight(int, int size) const override { return size * 1.2; }
};

TEST(MenuMovieExpander, ACaptionIsSizedForItsLongestLanguageOrRefused) {
    qxtools::swf::CaptionTexts texts;
    qxtools::swf::CaptionLanguages go;
    // Slots 1 to 9 hold the short text, then slot 3 gets the longest one, which is the text the
    // refusals below name as de.
    for (int l = 1; l < 10; ++l) go[l] = "Go";
    go[3] = "Losfahren";
    texts.add("MENU_TEXTS:GO", go);
    FixedMeasure measure;
    const qxtools::swf::MenuCaptionSource source{&texts, &measure};
    struct Case {
        int width;
        int lines;
        const char* size;  // the label's size in the description, or null when refused
    };
    // The room is the width less 2 x 3 padding and the player's 4 pixels; 9 glyphs of 0.6 em.
    const Case cases[] = {
        {200, 1, "size=14"},  // 9 x 8.4 fits at the asked 14
        {80, 1, "size=12"},   // 70 wide: 9 x 7.2 = 64.8 at 12
        {50, 1, nullptr},     // 40 wide: 9 glyphs need 9 pixels each at least
        {50, 2, nullptr},     // a single word cannot wrap at a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // minSize 9 bounds the shrinking. In the 80 wide button 13 would need 9 x 7.8 = 70.2, just
        // over the 70 there is, so 12 is taken. In the 50 wide one even 9 needs 9 x 5.4 = 48.6,
        // more than the 40 there is.
        const std::string json = R"({"movie": "m", "children": [{"button": "btn_go", "w": )" + std::to_string(c.width) +
                                 R"(, "h": 40, "lines": )" + std::to_string(c.lines) +
                                 R"(, "caption": "MENU_TEXTS:GO", "minSize": 9}]})";
        std::vector<ExpandedMenuMovie> movies;
        std::string error;
        const bool ok = expandMenuDescription(json, &movies, &error, &source);
        if (!c.size) {
            EXPECT_FALSE(ok);
            // The message names the language whose text is too long, and not the shorter ones that
            // would fit: "Go" at 9 needs 2 x 5.4 = 10.8.
            EXPECT_NE(error.find("in de does not fit"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_NE(movies[0].description.find(c.size), std::string::npos);
    }
    // A key the packs have not is refused.
    std::vector<ExpandedMenuMovie> movies;
    std::string error;
    EXPECT_FALSE(expandMenuDescription(R"({"movie": "m", "children": [{"button": "btn_x", "caption": "MENU_TEXTS:NONE"}]})",
                                       &movies, &error, &source));
    EXPECT_NE(error.find("is no text of the text packs"), std::string::npos) << error;
}

TEST(MenuCaptions, LinesWrapAtBlanksElseGlyphByGlyph) {
    struct Case {
        const char* text;
        double width;
        int lines;
    };
    // Each glyph 10 wide.
    const Case cases[] = {
        {"abc def", 100, 1}, {"abc def", 50, 2}, {"abcdef", 35, 2}, {"abcdefgh", 35, 3}, {"a\nb", 100, 2}, {"a\r\nb", 100, 2},
    };
    for (const Case& c : cases) {
        const std::vector<double> advances(std::string(c.text).size(), 10.0);
        // "abc def" is 70 wide: it fits in 100 and breaks at its blank in 50. A word without a
        // blank breaks after as many glyphs as fit, three in 35, so 6 glyphs take 2 lines and 8
        // take 3. A carriage return with its newline counts as one break.
        EXPECT_EQ(qxtools::swf::captionLines(advances, c.text, c.width), c.lines) << c.text << " in " << c.width;
    }
}

TEST_F(ExpandedMovie, PagesShowOneAtATimeAndReturnInTurn) {
    // "$0" makes the method push the page named by its first argument, while gotoLogin names its
    // page outright. Nothing is pushed on load, and the first page in the list shows.
    load(R"({"movie": "m", "methods": [{"name": "pushMenu", "args": 1, "push": "$0"}, {"name": "popMenu", "pop": true},
             {"name": "gotoLogin", "push": "login"}],
             "children": [{"clip": "main", "page": true}, {"clip": "login", "page": true}, {"clip": "local", "page": true,
               "children": [{"button": "btn_back_local", "w": 50, "h": 20, "release": {"pop": true}}]}]})");
    // One letter for each page in view, in a fixed order, so two pages shown together would give
    // two letters and fail the check.
    auto pages = [&] {
        return std::string(shown(m_menu, "main") ? "M" : "") + (shown(m_menu, "login") ? "L" : "") +
               (shown(m_menu, "local") ? "O" : "");
    };
    EXPECT_EQ(pages(), "M");
    const swfplayer::as_value local("local"), unknown("nowhere");
    m_menu.CallMethod("_root", "pushMenu", &local, 1);
    EXPECT_EQ(pages(), "O");
    // The stack is main, local and stays so here; gotoLogin makes it main, local, login, and each
    // pop then takes one page off.
    m_menu.CallMethod("_root", "pushMenu", &unknown, 1);
    EXPECT_EQ(pages(), "O") << "a name that is no page changes nothing";
    m_menu.CallMethod("_root", "gotoLogin", nullptr, 0);
    EXPECT_EQ(pages(), "L");
    m_menu.CallMethod("_root", "popMenu", nullptr, 0);
    EXPECT_EQ(pages(), "O");
    // Calls the button's handler directly, without a touch; the ASSERT stops the test if there was
    // none to call.
    ASSERT_TRUE(m_menu.CallMethod("local.btn_back_local", "onRelease", nullptr, 0));
    EXPECT_EQ(pages(), "M");
    m_menu.CallMethod("_root", "popMenu", nullptr, 0);
    EXPECT_EQ(pages(), "M") << "the first page stays";
}

TEST_F(ExpandedMovie, ASliderFollowsTheCursorAndSendsItsValueWhenLetGo) {
    load(R"({"movie": "m", "children": [{"slider": "sld_music", "x": 100, "y": 100, "w": 216, "h": 20,
             "var": "sound_music_lvl", "max": 100, "event": "Option Menu"}]})");
    // The track's range is its width less the 16-pixel knob; the value is whole.
    m_menu.Touch(100 + 8 + 50, 110, true);
    m_menu.Step(1);
    // The 8 is half of the knob, so the offset counts from the knob's centre at the track's start.
    // The range is 216 - 16 = 200 pixels for values up to 100, so 100 pixels along gives 50.
    m_menu.Touch(100 + 8 + 100, 110, true);
    m_menu.Step(1);
    EXPECT_EQ(rootMember(m_menu, "sound_music_lvl"), "50");
    EXPECT_TRUE(m_menu.sent.empty()) << "nothing is sent while the slider is held";
    // 400 pixels along is past the 200 of the range, so the value stops at the maximum instead of
    // reaching 200.
    m_menu.Touch(100 + 8 + 400, 110, true);
    m_menu.Step(1);
    EXPECT_EQ(rootMember(m_menu, "sound_music_lvl"), "100") << "held to the track";
    m_menu.Touch(100 + 8 + 400, 110, false);
    m_menu.Step(1);
    ASSERT_EQ(m_menu.sent.size(), 1u);
    EXPECT_EQ(m_menu.sent[0].rfind("setGameData Option Menu", 0), 0u);
    // The game's value places the knob.
    m_menu.GetRootMovie()->set_member(swfplayer::rt_string("sound_music_lvl"), swfplayer::as_value(25.0));
    m_menu.Step(1);
    swfplayer::character* knob = m_menu.FindCharacter("sld_music.knob");
    ASSERT_NE(knob, nullptr);
    swfplayer::as_value x;
    ASSERT_TRUE(knob->get_member(swfplayer::rt_string("_x"), &x));
    // 25 of 100 is a quarter of the 200 pixel range, which puts the knob at 50, give or take a
    // pixel.
    EXPECT_NEAR(x.to_number(), 50.0, 1.0);
}

TEST_F(ExpandedMovie, ASpreadAnswerBindsItsElementsAndClipsShowByTheirMembers) {
    swfplayer::register_native_function("qxTestNames", [](const swfplayer::fn_call& fn) {
        auto* list = new swfplayer::as_array(fn.env->get_player());
        for (const char* n : {"Rookie", "City"}) list->push(swfplayer::as_value(n));
        fn.result->set_as_object(list);
    });
    // A spread answer is kept element by element: cup0 is "Rookie", cup1 is "City", and cup_count
    // holds 2. shownIf without "equals" asks for a member that is set, and with "equals" for a
    // value that is in the list.
    load(R"({"movie": "m", "onLoad": [{"native": "qxTestNames", "keep": "cup", "spread": true}],
             "children": [{"clip": "cup_0", "shownIf": {"member": "cup0"}, "children": [{"text": "name", "var": "_root.cup0"}]},
               {"clip": "cup_2", "shownIf": {"member": "cup2"}},
               {"clip": "two", "shownIf": {"member": "cup_count", "equals": [2, 3]}},
               {"button": "btn_pick", "w": 40, "h": 20, "release": {"sets": [{"member": "picked", "from": "cup1"}]}}]})");
    m_menu.Step(1);
    EXPECT_EQ(rootMember(m_menu, "cup_count"), "2");
    EXPECT_EQ(fieldText(m_menu, "cup_0.name"), "Rookie");
    EXPECT_TRUE(shown(m_menu, "cup_0"));
    EXPECT_FALSE(shown(m_menu, "cup_2"));
    EXPECT_TRUE(shown(m_menu, "two"));
    ASSERT_TRUE(m_menu.CallMethod("btn_pick", "onRelease", nullptr, 0));
    EXPECT_EQ(rootMember(m_menu, "picked"), "City");
}

TEST_F(ExpandedMovie, AWaitTooLongSetsItsMemberAndGoesOnPolling) {
    // Static so that the lambda can read it without a capture, and set again below because the
    // initialiser of a static runs once, even when the test is repeated.
    static int sAnswer = -1;
    sAnswer = -1;
    swfplayer::register_native_function("qxTestCount", [](const swfplayer::fn_call& fn) { fn.result->set_double(sAnswer); });
    load(R"({"movie": "m", "waitFor": {"call": {"native": "qxTestCount", "keep": "count"}, "while": -1,
             "timeout": {"frames": 3, "set": "unavailable"}},
             "children": [{"clip": "status", "shownIf": {"member": "unavailable", "equals": true}}]})");
    // One step after load the limit of 3 frames is not reached; the three further steps pass it.
    m_menu.Step(1);
    EXPECT_EQ(rootMember(m_menu, "unavailable"), "-");
    for (int i = 0; i < 3; ++i) m_menu.Step(1);
    EXPECT_EQ(rootMember(m_menu, "unavailable"), "true");
    EXPECT_TRUE(shown(m_menu, "status"));
    sAnswer = 2;
    // A timeout does not end the wait: the changed answer is still fetched and kept.
    m_menu.Step(1);
    EXPECT_EQ(rootMember(m_menu, "count"), "2");
}

TEST_F(ExpandedMovie, AMethodKeepsItsArgumentsByItsFirstAndRowsShowThem) {
    // storeKeyed names the arguments one by one, and the first argument's value is added to the
    // name: slot 0 fills empty0, name0 and ready0. A blank name skips its argument, such as the
    // fourth here.
    load(R"({"movie": "m", "methods": [{"name": "changeSlot", "args": 5, "storeKeyed": ["", "empty", "name", "", "ready"]}],
             "children": [{"clip": "slot_0", "children": [{"text": "name", "var": "_root.name0"},
                             {"clip": "mark", "shownIf": {"member": "ready0", "equals": true}}]},
                          {"clip": "slot_4", "children": [{"text": "name", "var": "_root.name4"},
                             {"clip": "free", "shownIf": {"member": "empty4", "equals": true}}]}]})");
    const swfplayer::as_value host[5] = {swfplayer::as_value(0.0), swfplayer::as_value(false), swfplayer::as_value("Ada"),
                                         swfplayer::as_value("Vortex"), swfplayer::as_value(true)};
    m_menu.CallMethod("_root", "changeSlot", host, 5);
    // An empty slot's call gives fewer values: the slot, true, then blanks.
    const swfplayer::as_value empty[3] = {swfplayer::as_value(4.0), swfplayer::as_value(true), swfplayer::as_value("")};
    // Three of five values: empty4 becomes true and name4 blank, while ready4 gets no value from
    // this call.
    m_menu.CallMethod("_root", "changeSlot", empty, 3);
    m_menu.Step(1);
    EXPECT_EQ(fieldText(m_menu, "slot_0.name"), "Ada");
    EXPECT_TRUE(shown(m_menu, "slot_0.mark"));
    EXPECT_EQ(rootMember(m_menu, "slot_30"), "-") << "an argument named \"\" is not kept";
    EXPECT_EQ(fieldText(m_menu, "slot_4.name"), "");
    EXPECT_TRUE(shown(m_menu, "slot_4.free"));
    // The same slot again replaces its values.
    const swfplayer::as_value away[5] = {swfplayer::as_value(0.0), swfplayer::as_value(false), swfplayer::as_value("Bo"),
                                         swfplayer::as_value(""), swfplayer::as_value(false)};
    m_menu.CallMethod("_root", "changeSlot", away, 5);
    m_menu.Step(1);
    EXPECT_EQ(fieldText(m_menu, "slot_0.name"), "Bo");
    // ready0 is now false, which is not the true that "equals" asks for, so the mark goes.
    EXPECT_FALSE(shown(m_menu, "slot_0.mark"));
}

TEST_F(ExpandedMovie, ASpreadAnswersFieldsBecomeMembersAndAShorterAnswerClearsThem) {
    // The number of rooms the next answer has; static for the lambda's sake, and set below for a
    // repeated run.
    static int sRooms = 2;
    sRooms = 2;
    swfplayer::register_native_function("qxTestRooms", [](const swfplayer::fn_call& fn) {
        auto* list = new swfplayer::as_array(fn.env->get_player());
        for (int i = 0; i < sRooms; ++i) {
            // Each room is a list of three: a name, a number that the movie skips, and 3 plus the
            // index, so room 1 has 4.
            auto* room = new swfplayer::as_array(fn.env->get_player());
            room->push(swfplayer::as_value(i == 0 ? "Ada" : "Bo"));
            room->push(swfplayer::as_value(1.0));
            room->push(swfplayer::as_value(3.0 + i));
            list->push(swfplayer::as_value(room));
        }
        fn.result->set_as_object(list);
    });
    // The "fields" list follows the order inside a room. Room 1 becomes room_name1 "Bo" and
    // room_track1 4; the blank entry drops the middle value. The native is asked anew at each call
    // of the method.
    load(R"({"movie": "m", "methods": [{"name": "rooms", "calls": [{"native": "qxTestRooms", "keep": "room", "spread": true,
               "fields": ["room_name", "", "room_track"]}]}],
             "children": [{"clip": "row_1", "shownIf": {"member": "room_name1"},
                           "children": [{"text": "name", "var": "_root.room_name1"}, {"text": "track", "var": "_root.room_track1"}]}]})");
    m_menu.CallMethod("_root", "rooms", nullptr, 0);
    m_menu.Step(1);
    EXPECT_EQ(fieldText(m_menu, "row_1.name"), "Bo");
    EXPECT_EQ(fieldText(m_menu, "row_1.track"), "4");
    EXPECT_TRUE(shown(m_menu, "row_1"));
    // A shorter answer has to clear what the longer one left, or row 1 would go on showing a room
    // that is gone.
    sRooms = 1;
    m_menu.CallMethod("_root", "rooms", nullptr, 0);
    m_menu.Step(1);
    EXPECT_EQ(rootMember(m_menu, "room_name0"), "Ada");
    EXPECT_EQ(rootMember(m_menu, "room_name1"), "-") << "the longer answer's fields go";
    EXPECT_FALSE(shown(m_menu, "row_1"));
}

TEST_F(ExpandedMovie, PopToGoesBackDownToAPageInTheStackAndOtherwiseChangesNothing) {
    load(R"({"movie": "m", "methods": [{"name": "pushMenu", "args": 1, "push": "$0"}, {"name": "toList", "popTo": "list"}],
             "children": [{"clip": "main", "page": true}, {"clip": "list", "page": true}, {"clip": "lobby", "page": true,
               "children": [{"button": "btn_leave", "w": 50, "h": 20, "release": {"popTo": "main"}}]}]})");
    auto pages = [&] {
        return std::string(shown(m_menu, "main") ? "M" : "") + (shown(m_menu, "list") ? "L" : "") +
               (shown(m_menu, "lobby") ? "B" : "");
    };
    const swfplayer::as_value list("list"), lobby("lobby");
    m_menu.CallMethod("_root", "toList", nullptr, 0);
    EXPECT_EQ(pages(), "M") << "a page not in the stack is not shown";
    m_menu.CallMethod("_root", "pushMenu", &list, 1);
    m_menu.CallMethod("_root", "pushMenu", &lobby, 1);
    EXPECT_EQ(pages(), "B");
    // From main, list, lobby the pages above list are dropped, which leaves main, list.
    m_menu.CallMethod("_root", "toList", nullptr, 0);
    EXPECT_EQ(pages(), "L");
    m_menu.CallMethod("_root", "toList", nullptr, 0);
    EXPECT_EQ(pages(), "L") << "the page on top stays";
    m_menu.CallMethod("_root", "pushMenu", &lobby, 1);
    // The stack is main, list, lobby again, and popTo main drops two pages in one go.
    ASSERT_TRUE(m_menu.CallMethod("lobby.btn_leave", "onRelease", nullptr, 0));
    EXPECT_EQ(pages(), "M");
    m_menu.CallMethod("_root", "pushMenu", &lobby, 1);
    EXPECT_EQ(pages(), "B") << "the stack went down to the first page";
}

// With "orPush" a page not in the stack is shown over it, as a push shows it; one in the stack is
// gone back down to as before.
TEST_F(ExpandedMovie, PopToOrPushShowsThePageWhateverTheStackHeld) {
    load(R"({"movie": "m", "methods": [{"name": "pushMenu", "args": 1, "push": "$0"},
                                        {"name": "toList", "popTo": "list", "orPush": true}],
             "children": [{"clip": "main", "page": true}, {"clip": "list", "page": true}, {"clip": "lobby", "page": true}]})");
    auto pages = [&] {
        return std::string(shown(m_menu, "main") ? "M" : "") + (shown(m_menu, "list") ? "L" : "") +
               (shown(m_menu, "lobby") ? "B" : "");
    };
    const swfplayer::as_value lobby("lobby");
    m_menu.CallMethod("_root", "pushMenu", &lobby, 1);
    EXPECT_EQ(pages(), "B");
    // The list is not in the stack of main and lobby, so orPush puts it on top.
    m_menu.CallMethod("_root", "toList", nullptr, 0);
    EXPECT_EQ(pages(), "L") << "pushed over the lobby";
    m_menu.CallMethod("_root", "pushMenu", &lobby, 1);
    m_menu.CallMethod("_root", "toList", nullptr, 0);
    EXPECT_EQ(pages(), "L") << "back down to it, now that it is in the stack";
    m_menu.CallMethod("_root", "pushMenu", &lobby, 1);
    m_menu.CallMethod("_root", "toList", nullptr, 0);
    EXPECT_EQ(pages(), "L");
}

TEST_F(ExpandedMovie, AReleaseSendsItsEventsInOrder) {
    // The release's own event goes first and the "events" list follows in its order. An event
    // without data records just its name.
    load(R"({"movie": "m", "children": [{"button": "btn_room_2", "x": 10, "y": 10, "w": 60, "h": 30, "color": "2a4060",
             "release": {"event": "buttonClick", "data": {"buttonClick": "btn_next_join"},
                         "events": [{"event": "Multiplayer", "data": {"level": 2}}, {"event": "after"}]}}]})");
    tap(40, 25);
    EXPECT_EQ(m_menu.sent, (std::vector<std::string>{"setGameData buttonClick buttonClick=btn_next_join",
                                                     "setGameData Multiplayer level=2", "setGameData after"}));
}

} // namespace menu_movie_expander_test
