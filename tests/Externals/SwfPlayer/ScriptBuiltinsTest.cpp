/*
 * Runs short action scripts, written as assembler text, against the root clip of an empty movie
 * and checks the results, the error log and the calls that reach a recording native. The fixture
 * builds a fresh player per test and points file-level pointers at its own log and call list,
 * because the player's callbacks are plain functions without state. Variables a script defines
 * stay in the clip's environment, so later scripts of the same test see them. Scripts push call
 * arguments in reverse, then their count, then the target: "x", 1, array, "push" means
 * array.push("x"). The timer tests extend the fixture with a helper that advances the root.
 */
#include "swfplayer/as_array.h"
#include "swfplayer/as_broadcaster.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_interval.h"
#include "swfplayer/as_native.h"
#include "swfplayer/global_object.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/rt_random.h"
#include "swfplayer/sprite_instance.h"

#include "PlayTestSupport.h"

#include "swf/SwfActions.h"
#include "swf/SwfMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace script_builtins_test {

using namespace swfplayer;

// Points at the running test's m_log and is null between tests, so capture drops text that arrives
// outside a test.
std::string* g_log = nullptr;
// Text that is not an error is ignored, so an empty log in the tests below means that no error
// line was written.
void capture(bool is_error, const char* text) {
    if (g_log && is_error) *g_log += text;
}

// Each call of the probe native: this value and arguments as text, "|"-separated.
std::vector<std::string>* g_calls = nullptr;
// Needs g_calls to be set, so it may run only between SetUp and TearDown. A call with this
// undefined and the arguments 1 and 2 is recorded as "undefined|1|2". The scratch string is reused
// for each conversion, so its text is copied into the record before the next one.
void probe(const fn_call& fn) {
    rt_string scratch;
    std::string call = fn.this_value ? fn.this_value->convert_to_string(scratch).c_str() : "";
    for (int i = 0; i < fn.nargs; i++) call += std::string("|") + fn.arg(i).convert_to_string(scratch).c_str();
    g_calls->push_back(call);
}

// A player with an empty one-frame movie whose root clip runs the scripts; the global "probe"
// records its calls.
class ScriptBuiltins : public testing::Test {
protected:
    void SetUp() override {
        // The natives are registered once for several tests; finding Array's "push" stands for the
        // whole set being there already.
        if (!get_registered_native(BUILTIN_ARRAY_METHOD, rt_string("push"), nullptr)) register_builtin_methods();
        g_log = &m_log;
        g_calls = &m_calls;
        // Kept so that TearDown can put back whatever callback was in place before this test.
        m_old_log = get_log_callback();
        set_log_callback(capture);
        qxtools::swf::Movie movie;
        movie.showFrame();
        movie.end();
        // The player, the root and the clip are all reached through m_movie, so nothing below can
        // come before this line.
        m_movie = std::make_unique<playtest::PlayedMovie>(movie);
        player()->set_root(root());
        env = m_movie->clip()->get_environment();
        as_value fn;
        fn.set_native_function(probe);
        player()->get_global()->set_member("probe", fn);
    }
    // Undoes SetUp with the pointers first: the environment and the player's root belong to the
    // movie, and player() itself goes through m_movie, so both are cleared before the movie is
    // released. The log callback is restored after that, so errors written while the movie is torn
    // down still land in m_log.
    void TearDown() override {
        env = nullptr;
        player()->set_root(nullptr);
        m_movie.reset();
        set_log_callback(m_old_log);
        g_log = nullptr;
        g_calls = nullptr;
    }

    // Assembles and runs the text; the value it leaves on top of the stack (undefined if none).
    as_value eval(const std::string& text) { return playtest::evalActions(env, text); }
    // The empty with_stack makes this a lookup outside any "with" scope.
    as_value variable(const char* name) { return env->get_variable(name, with_stack()); }
    // Gives null when the variable holds no object or an object that is not an array, so callers
    // assert on it before use. The pointer is not an owning one.
    as_array* array_variable(const char* name) {
        as_object* obj = variable(name).to_object();
        return obj && obj->is(AS_ARRAY) ? static_cast<as_array*>(obj) : nullptr;
    }
    // The elements as text, space-separated.
    static std::string elements(as_array* a) {
        std::string out;
        rt_string scratch;
        for (int i = 0; i < a->size(); i++) {
            if (i) out += " ";
            out += a->elements()[i].convert_to_string(scratch).c_str();
        }
        return out;
    }
    // Empties the log as it returns it, so in a table of cases each one sees just the lines it
    // caused itself.
    std::string take_log() {
        std::string s;
        s.swap(m_log);
        return s;
    }

    swfplayer::player* player() const { return m_movie->player(); }
    swfplayer::root* root() const { return m_movie->root(); }

    std::unique_ptr<playtest::PlayedMovie> m_movie;
    // Borrowed from the clip; it must not be used once m_movie is reset.
    as_environment* env = nullptr;
    std::string m_log;
    std::vector<std::string> m_calls;
    log_callback m_old_log = nullptr;
};

TEST_F(ScriptBuiltins, AnArrayBuiltByTheGameReadsAsAScriptArray) {
    // The test's own reference keeps the array valid for the direct checks on from_game at the
    // end, next to the one held by the global.
    smart_ptr<as_array> from_game(new as_array(player()));
    from_game->push(as_value(7));
    from_game->push(as_value("two"));
    from_game->push(as_value(true));
    player()->get_global()->set_member("fromGame", as_value(from_game.get_ptr()));

    EXPECT_EQ(eval("Push \"fromGame\"\nGetVariable\nPush \"length\"\nGetMember").to_number(), 3);
    EXPECT_STREQ(eval("Push \"fromGame\"\nGetVariable\nPush 1\nGetMember").to_string(), "two");
    // The index is given as the string "0" here and as the number 1 above; both must reach the
    // elements.
    EXPECT_EQ(eval("Push \"fromGame\"\nGetVariable\nPush \"0\"\nGetMember").to_number(), 7);
    EXPECT_TRUE(eval("Push \"fromGame\"\nGetVariable\nPush \"Array\"\nGetVariable\nInstanceOf").to_bool());
    // for-in gives every index after the own members.
    as_value last = eval("Push \"fromGame\"\nGetVariable\nEnumerate2\nTrace\nTrace\nTrace");
    // Enumerate2 puts a null under the names as an end mark. Three Traces pop the names 0, 1 and 2
    // and leave that null on top; with a fourth name, a string would be left instead.
    EXPECT_TRUE(last.is_null());
    // A script push reaches the game's object.
    eval("Push \"x\" 1 \"fromGame\"\nGetVariable\nPush \"push\"\nCallMethod");
    ASSERT_EQ(from_game->size(), 4);
    EXPECT_STREQ(from_game->elements()[3].to_string(), "x");
}

TEST_F(ScriptBuiltins, ElementsLiveAsLongAsTheArrayIsReachable) {
    eval("Push \"kept\" 0 \"Object\"\nNewObject\nDefineLocal\nPush \"kept\"\nGetVariable\nPush \"v\" 5\nSetMember\n"
         "Push \"holder\" 1 \"kept\"\nGetVariable\nPush 2\nInitArray\nDefineLocal");
    // Only the array holds the object now.
    eval("Push \"kept\" undefined\nSetVariable");
    // Collection is run by hand, after the variable "kept" has let go of the object, so the result
    // does not depend on when the player would collect by itself.
    player()->advance_mark();
    player()->collect_garbage();
    as_array* holder = array_variable("holder");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->size(), 2);
    // InitArray takes its first element from the top of the stack. The object was pushed after the
    // 1, so it is element 0.
    as_object* element = holder->elements()[0].to_object();
    ASSERT_NE(element, nullptr);
    // Reading the member back shows that the object kept its contents, which a non-null pointer
    // alone would not.
    as_value v;
    EXPECT_TRUE(element->get_member("v", &v));
    EXPECT_EQ(v.to_number(), 5);
}

TEST_F(ScriptBuiltins, ArraysKeepToTheirCap) {
    player()->scripts().m_array_limit = 10;
    // With a cap of 10, a refused call is mostly all or nothing: Array(11), an 11-element literal
    // and a concat of 6 and 6 leave an empty array, while push and unshift leave the old one
    // unchanged. Unshifting two onto nine asks for 11 and inserts neither. Split differs: it keeps
    // the first 10 of its 12 pieces and logs once. Writing index 10 counts as asking for length
    // 11.
    struct Case {
        const char* script;
        double length; // of the array left in "a"
        const char* line;
    } cases[] = {
        {"Push \"a\" 11 1 \"Array\"\nCallFunction\nDefineLocal", 0, "array length 11 refused\n"},
        {"Push \"a\" 10 1 \"Array\"\nCallFunction\nDefineLocal", 10, ""},
        {"Push \"a\" 10 1 \"Array\"\nCallFunction\nDefineLocal\nPush \"x\" 1 \"a\"\nGetVariable\nPush \"push\"\nCallMethod",
         10, "array length 11 refused\n"},
        {"Push \"a\" 9 1 \"Array\"\nCallFunction\nDefineLocal\nPush 2 1 2 \"a\"\nGetVariable\nPush \"unshift\"\nCallMethod",
         9, "array length 11 refused\n"},
        {"Push \"a\" 0 1 2 3 4 5 6 7 8 9 10 11\nInitArray\nDefineLocal", 0, "array length 11 refused\n"},
        {"Push \"a\" 2 1 2\nInitArray\nDefineLocal\nPush \"a\"\nGetVariable\nPush \"10\" \"x\"\nSetMember", 2,
         "array length 11 refused\n"},
        {"Push \"a\" 20 \"\" 2 \"abcdefghijkl\" \"split\"\nCallMethod\nDefineLocal", 10,
         "array length 11 refused\n"},
        {"Push \"a\" 6 1 \"Array\"\nCallFunction\nPush 1 6 1 \"Array\"\nCallFunction\nPush \"concat\"\nCallMethod\n"
         "DefineLocal",
         0, "array length 12 refused\n"},
    };
    for (const Case& c : cases) {
        eval(c.script);
        // Each script defines "a" anew, so the array is looked up again for each case.
        as_array* a = array_variable("a");
        ASSERT_NE(a, nullptr) << c.script;
        EXPECT_EQ(a->size(), c.length) << c.script;
        EXPECT_EQ(take_log(), c.line) << c.script;
    }
    // The refused index write keeps the value as an ordinary member.
    as_array* a = array_variable("a");
    eval("Push \"a\"\nGetVariable\nPush \"10\" \"kept\"\nSetMember");
    // "a" is the empty array left by the refused concat, so index 10 would again need a length of
    // 11.
    EXPECT_TRUE(a->has_own_member("10"));
    // The read uses the number 10 where the write used the string "10"; both must name the same
    // member.
    EXPECT_STREQ(eval("Push \"a\"\nGetVariable\nPush 10\nGetMember").to_string(), "kept");
}

TEST_F(ScriptBuiltins, BuiltStringsKeepToTheStringCap) {
    player()->scripts().m_string_limit = 8;
    // The cap of 8 is inclusive and counts bytes. "abc" and "defgh" make exactly 8 and pass; a
    // ninth byte turns the result into undefined, not into a cut string. Separators count too:
    // "def--abcd" is 9 and "abcde,abcde" is 11. Character code 233 takes two bytes in UTF-8, so
    // five of them make 10.
    struct Case {
        const char* script;
        const char* result; // null: undefined
        const char* line;
    } cases[] = {
        {"Push \"defgh\" 1 \"abc\" \"concat\"\nCallMethod", "abcdefgh", ""},
        {"Push \"defghi\" 1 \"abc\" \"concat\"\nCallMethod", nullptr, "script string of 9 bytes refused\n"},
        {"Push \"-\" 1 \"abc\" \"def\" 2\nInitArray\nPush \"join\"\nCallMethod", "def-abc", ""},
        {"Push \"--\" 1 \"abcd\" \"def\" 2\nInitArray\nPush \"join\"\nCallMethod", nullptr,
         "script string of 9 bytes refused\n"},
        {"Push 0 \"abcde\" \"abcde\" 2\nInitArray\nPush \"toString\"\nCallMethod", nullptr,
         "script string of 11 bytes refused\n"},
        {"Push 233 233 233 233 233 5 \"\" \"fromCharCode\"\nCallMethod", nullptr,
         "script string of 10 bytes refused\n"},
    };
    for (const Case& c : cases) {
        as_value v = eval(c.script);
        if (c.result)
            EXPECT_STREQ(v.to_string(), c.result) << c.script;
        else
            EXPECT_TRUE(v.is_undefined()) << c.script;
        EXPECT_EQ(take_log(), c.line) << c.script;
    }
}

// s = s + piece, as scripts append: the variable holds the join, the old text only the join.
const char* const kAppendAB = "Push \"s\" \"s\"\nGetVariable\nPush \"ab\"\nAdd2\nSetVariable";

TEST_F(ScriptBuiltins, StringAppendsLeaveEveryOtherHoldersTextAsItWas) {
    // A join may extend a buffer in place, so the cases keep a second holder of the text or use it
    // on both sides, and then check that the append did not show through. The starting texts are
    // themselves made by Add2, not pushed whole. In "two appends to one text" the "2" must not
    // overwrite the "1" already placed after the same "ab". In "read between the appends" the
    // lengths 3, 5 and 7 add up to 15.
    struct Case {
        const char* name;
        const char* script; // leaves its answer on the stack
        const char* expected;
    } cases[] = {
        {"copy kept before an append",
         "Push \"s\" \"ab\" \"c\"\nAdd2\nSetVariable\nPush \"t\" \"s\"\nGetVariable\nSetVariable\n"
         "Push \"s\" \"s\"\nGetVariable\nPush \"x\"\nAdd2\nSetVariable\n"
         "Push \"t\"\nGetVariable\nPush \"|\"\nAdd2\nPush \"s\"\nGetVariable\nAdd2",
         "abc|abcx"},
        {"two appends to one text",
         "Push \"s\" \"a\" \"b\"\nAdd2\nSetVariable\nPush \"u\" \"s\"\nGetVariable\nPush \"1\"\nAdd2\nSetVariable\n"
         "Push \"v\" \"s\"\nGetVariable\nPush \"2\"\nAdd2\nSetVariable\n"
         "Push \"u\"\nGetVariable\nPush \"v\"\nGetVariable\nAdd2\nPush \"s\"\nGetVariable\nAdd2",
         "ab1ab2ab"},
        {"appended to itself",
         "Push \"s\" \"x\" \"y\"\nAdd2\nSetVariable\nPush \"s\" \"s\"\nGetVariable\nPush \"s\"\nGetVariable\nAdd2\n"
         "SetVariable\nPush \"s\" \"s\"\nGetVariable\nPush \"s\"\nGetVariable\nStringAdd\nSetVariable\n"
         "Push \"s\"\nGetVariable",
         "xyxyxyxy"},
        {"each step kept in an array",
         "Push \"a\" 0\nInitArray\nSetVariable\nPush \"s\" \"\" \"k\"\nAdd2\nSetVariable\nPush \"i\" 0\nSetVariable\n"
         "top:\nPush \"s\"\nGetVariable\nPush 1 \"a\"\nGetVariable\nPush \"push\"\nCallMethod\nPop\n"
         "Push \"s\" \"s\"\nGetVariable\nPush \"k\"\nAdd2\nSetVariable\n"
         "Push \"i\" \"i\"\nGetVariable\nIncrement\nSetVariable\nPush \"i\"\nGetVariable\nPush 4\nLess2\nIf top\n"
         "Push \",\" 1 \"a\"\nGetVariable\nPush \"join\"\nCallMethod",
         "k,kk,kkk,kkkk"},
        {"read between the appends",
         "Push \"s\" \"\" \"-\"\nAdd2\nSetVariable\nPush \"n\" 0\nSetVariable\nPush \"i\" 0\nSetVariable\n"
         "top:\nPush \"s\" \"s\"\nGetVariable\nPush \"ab\"\nAdd2\nSetVariable\n"
         "Push \"n\" \"n\"\nGetVariable\nPush \"s\"\nGetVariable\nPush \"length\"\nGetMember\nAdd2\nSetVariable\n"
         "Push \"i\" \"i\"\nGetVariable\nIncrement\nSetVariable\nPush \"i\"\nGetVariable\nPush 3\nLess2\nIf top\n"
         "Push \"s\"\nGetVariable\nPush \":\"\nAdd2\nPush \"n\"\nGetVariable\nAdd2",
         "-ababab:15"},
        {"nothing appended",
         "Push \"s\" \"a\" \"b\"\nAdd2\nSetVariable\nPush \"t\" \"s\"\nGetVariable\nPush \"\"\nAdd2\nSetVariable\n"
         "Push \"t\"\nGetVariable\nPush \"s\"\nGetVariable\nEquals2\nPush \"t\"\nGetVariable\nAdd2",
         "trueab"},
        {"a number appended",
         "Push \"s\" \"a\" \"b\"\nAdd2\nSetVariable\nPush \"s\" \"s\"\nGetVariable\nPush 5\nAdd2\nSetVariable\n"
         "Push 7 \"s\"\nGetVariable\nAdd2",
         "7ab5"},
    };
    // The cases share one environment, so each script sets the variables it uses before reading
    // them.
    for (const Case& c : cases) {
        as_value v = eval(c.script);
        EXPECT_STREQ(v.to_string(), c.expected) << c.name;
        EXPECT_EQ(take_log(), "") << c.name;
    }
}

TEST_F(ScriptBuiltins, AnAppendChainWritesIntoOneGrowingBuffer) {
    eval("Push \"s\" \"ab\" \"c\"\nAdd2\nSetVariable");
    const char* last = nullptr;
    // Counts how often the text's address changes. The first pass counts as well, because last
    // starts as null.
    int moves = 0;
    constexpr int kAppends = 4000;
    for (int i = 0; i < kAppends; i++) {
        eval(kAppendAB);
        const char* text = variable("s").to_tu_string().c_str();
        if (text != last) moves++;
        // Kept for comparing addresses only; the next append may free this memory, so it must not
        // be read through.
        last = text;
    }
    const rt_string text = variable("s").to_tu_string();
    // "abc" plus 4000 times "ab" gives 8003 bytes.
    ASSERT_EQ(text.length(), 3 + 2 * kAppends);
    EXPECT_EQ(std::string(text.c_str(), 3), "abc");
    // Checks the whole chain pair by pair from byte 3, so text lost or misplaced while the buffer
    // moved is found at its offset.
    for (int i = 3; i < text.length(); i += 2) ASSERT_EQ(std::string(text.c_str() + i, 2), "ab") << i;
    // A copy per append would move the text every time; a buffer that doubles moves a dozen times.
    EXPECT_LT(moves, 30);

    // The length cap holds for a chain as for any join.
    player()->scripts().m_string_limit = text.length() + 2;
    // The limit is now 8005, and this append reaches it exactly, so it still succeeds.
    eval(kAppendAB);
    EXPECT_EQ(variable("s").to_tu_string().length(), text.length() + 2);
    // This one would need 8007 bytes. The refused join yields undefined, and the script stores
    // that in "s", so the old text is gone from the variable.
    eval(kAppendAB);
    EXPECT_TRUE(variable("s").is_undefined());
    EXPECT_EQ(take_log(), "script string of " + std::to_string(text.length() + 4) + " bytes refused\n");
}

TEST_F(ScriptBuiltins, TheSortOrdersEveryShapeOfInput) {
    // A fixed seed gives the same input on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the value is reduced to 0 to 999.
        return static_cast<int>((seed >> 8) % 1000);
    };
    // Sorted, equal and organ pipe inputs are the classic ones on which a simple quicksort chooses
    // bad pivots and turns quadratic or recurses deeply. The organ pipe of 2000 climbs from 0 to
    // 999, then falls from 1000 to 1. The sizes 2 and 17 cover very short arrays.
    struct Shape {
        const char* name;
        int n;
        int kind; // 0 random, 1 ascending, 2 descending, 3 all equal, 4 few values, 5 organ pipe
    } shapes[] = {{"random", 3000, 0}, {"ascending", 2000, 1}, {"descending", 2000, 2},
                  {"equal", 500, 3},   {"few values", 2500, 4}, {"organ pipe", 2000, 5},
                  {"two", 2, 0},       {"seventeen", 17, 0}};
    for (const Shape& s : shapes) {
        smart_ptr<as_array> a(new as_array(player()));
        for (int i = 0; i < s.n; i++) {
            int v = s.kind == 0   ? next()
                    : s.kind == 1 ? i
                    : s.kind == 2 ? s.n - i
                    : s.kind == 3 ? 7
                    : s.kind == 4 ? next() % 3
                                  : (i < s.n / 2 ? i : s.n - i);
            a->push(as_value(v));
        }
        // The reference order is taken from the array's own numbers before the script sorts it in
        // place.
        std::vector<double> expected;
        for (int i = 0; i < a->size(); i++) expected.push_back(a->elements()[i].to_number());
        std::sort(expected.begin(), expected.end());
        player()->get_global()->set_member("s", as_value(a.get_ptr()));
        // The same array goes through both rounds, so the descending sort starts from the
        // ascending result of the first.
        for (int flags : {int(SORT_NUMERIC), SORT_NUMERIC | SORT_DESCENDING}) {
            eval("Push " + std::to_string(flags) + " 1 \"s\"\nGetVariable\nPush \"sort\"\nCallMethod");
            std::vector<double> got;
            for (int i = 0; i < a->size(); i++) got.push_back(a->elements()[i].to_number());
            // Turning the descending result round lets one expected list serve both directions.
            if (flags & SORT_DESCENDING) std::reverse(got.begin(), got.end());
            EXPECT_EQ(got, expected) << s.name << " flags " << flags;
        }
    }
}

TEST_F(ScriptBuiltins, ACompareFunctionThatMisbehavesStaysWithinTheArray) {
    // Answers 1 always, grows the array and empties it while the sort runs.
    eval("DefineFunction \"wild\" (x, y) {\n"
         "  Push \"junk\" 1 \"a\"\n  GetVariable\n  Push \"push\"\n  CallMethod\n  Pop\n"
         "  Push 0 \"a\"\n  GetVariable\n  Push \"shift\"\n  CallMethod\n  Pop\n"
         "  Push 1\n  Return\n}\n");
    // The literal pushes 0 to 39 and the count 40, so the array starts with 39 at index 0.
    std::string literal = "Push \"a\"";
    for (int i = 0; i < 40; i++) literal += " " + std::to_string(i);
    literal += " 40\nInitArray\nDefineLocal";
    eval(literal);
    // Each compare call appends one "junk" and removes the first element, so after forty calls the
    // live array would hold nothing but "junk". The sort therefore has to work on its own copy.
    // Answering 1 for both orders of a pair also gives it no consistent order to rely on.
    eval("Push \"wild\"\nGetVariable\nPush 1 \"a\"\nGetVariable\nPush \"sort\"\nCallMethod");
    as_array* a = array_variable("a");
    ASSERT_NE(a, nullptr);
    // The sorted copy is stored back: the same forty numbers, in some order.
    ASSERT_EQ(a->size(), 40);
    // No particular order can be expected, so the numbers are sorted here and checked as a set:
    // none lost, none doubled.
    std::vector<double> got;
    for (int i = 0; i < a->size(); i++) got.push_back(a->elements()[i].to_number());
    std::sort(got.begin(), got.end());
    for (int i = 0; i < 40; i++) EXPECT_EQ(got[i], i);
    EXPECT_EQ(take_log(), "");
}

TEST_F(ScriptBuiltins, CompareCallsCountAgainstTheBudget) {
    // One call of "up" runs six actions, so 3000 allow at most 500 compares, while sorting 300
    // mixed numbers usually takes about 2000. The limit is therefore hit in the middle of the
    // sort.
    player()->scripts().m_action_budget = 3000;
    eval("DefineFunction \"up\" (x, y) {\n  Push \"x\"\n  GetVariable\n  Push \"y\"\n  GetVariable\n  Greater\n"
         "  Return\n}\n");
    std::string literal = "Push \"a\"";
    // 37 and 300 share no factor, so the values 0 to 299 each appear once, in mixed order: 0, 37,
    // 74 and so on.
    for (int i = 0; i < 300; i++) literal += " " + std::to_string((i * 37) % 300);
    literal += " 300\nInitArray\nDefineLocal";
    eval(literal);
    as_array* a = array_variable("a");
    ASSERT_NE(a, nullptr);
    // Taken as text before the sort, because the script sorts this same array object.
    const std::string before = elements(a);
    eval("Push \"up\"\nGetVariable\nPush 1 \"a\"\nGetVariable\nPush \"sort\"\nCallMethod");
    EXPECT_EQ(take_log(), "script budget of 3000 actions exceeded; scripts stopped until the next frame\n");
    // Given up: the array keeps its order.
    EXPECT_EQ(elements(a), before);
}

TEST_F(ScriptBuiltins, ABroadcastLoopEndsWithTheBudgetLine) {
    player()->scripts().m_action_budget = 5000;
    // A native listener: costs no actions itself, so only the queued broadcasts stop it.
    eval("Push \"src\" 0\nInitObject\nDefineLocal\nPush \"src\"\nGetVariable\nPush 1 \"AsBroadcaster\"\n"
         "GetVariable\nPush \"initialize\"\nCallMethod\nPop\n"
         "Push \"l\" \"ping\" \"probe\"\nGetVariable\nPush 1\nInitObject\nDefineLocal\n"
         "Push \"l\"\nGetVariable\nPush 1 \"src\"\nGetVariable\nPush \"addListener\"\nCallMethod\nPop");
    // The probe rebroadcasts through a script wrapper on every delivery.
    eval("Push \"l\"\nGetVariable\nPush \"ping\"\nDefineFunction \"\" () {\n"
         "  Push \"ping\" 1 \"src\"\n  GetVariable\n  Push \"broadcastMessage\"\n  CallMethod\n  Pop\n}\nSetMember");
    // One message is enough: the listener answers "ping" by broadcasting "ping" again, so without
    // the budget this would not end.
    eval("Push \"ping\" 1 \"src\"\nGetVariable\nPush \"broadcastMessage\"\nCallMethod");
    EXPECT_EQ(take_log(), "script budget of 5000 actions exceeded; scripts stopped until the next frame\n");
    as_object* src = variable("src").to_object();
    ASSERT_NE(src, nullptr);
    as_value list;
    ASSERT_TRUE(src->get_member("_listeners", &list));
    // The cast has no type check of its own; it relies on the broadcaster having stored its own
    // list type under "_listeners".
    auto* listeners = static_cast<as_listener_list*>(list.to_object());
    // Stopping the scripts must also unwind the list: it is no longer delivering, and no broadcast
    // is left waiting in its queue.
    EXPECT_FALSE(listeners->is_running());
    EXPECT_EQ(listeners->pending_count(), 0);
}

TEST_F(ScriptBuiltins, NumbersMadeByTheNativesAreTheNegativeQuietNaN) {
    for (const char* script : {"Push -1 1 \"Math\"\nGetVariable\nPush \"sqrt\"\nCallMethod",
                               "Push 0 \"Math\"\nGetVariable\nPush \"cos\"\nCallMethod",
                               "Push \"x\" 1 \"parseFloat\"\nCallFunction", "Push \"x\" 1 \"Number\"\nCallFunction"}) {
        as_value v = eval(script);
        ASSERT_TRUE(v.is_number()) << script;
        double d = v.get_number();
        std::uint64_t bits;
        // The bits are compared because a NaN is unequal even to itself, and a comparison of
        // doubles could not show its sign. The expected pattern has the sign bit, the full
        // exponent and the top fraction bit set, which marks a quiet NaN.
        std::memcpy(&bits, &d, sizeof bits);
        EXPECT_EQ(bits, 0xFFF8000000000000ull) << script;
    }
}

TEST_F(ScriptBuiltins, RandomDividesTheSharedGeneratorsNextOutput) {
    // The generator is global state. It is reset once to learn its first two outputs and again so
    // that the script draws the same two; any other draw in between would shift them.
    rt_random::reset_to_initial_state();
    const std::uint32_t first = rt_random::next();
    const std::uint32_t second = rt_random::next();
    rt_random::reset_to_initial_state();
    // The divisor is the largest 32-bit value, not 2 to the 32nd, so a result of exactly 1 is
    // possible. Both sides do the same division, so exact equality holds.
    EXPECT_EQ(eval("Push 0 \"Math\"\nGetVariable\nPush \"random\"\nCallMethod").to_number(), first / 4294967295.0);
    EXPECT_EQ(eval("Push 0 \"Math\"\nGetVariable\nPush \"random\"\nCallMethod").to_number(), second / 4294967295.0);
}

// Advances the root n times by the step; the advance numbers (from 1) on which the probe was called.
class IntervalTimers : public ScriptBuiltins {
protected:
    std::vector<int> advance(int n, float step) {
        std::vector<int> calls_on;
        for (int i = 1; i <= n; i++) {
            // Only growth of the call list is looked at, so an advance with several calls is
            // listed once and older calls need not be cleared.
            size_t before = m_calls.size();
            root()->advance(step);
            if (m_calls.size() > before) calls_on.push_back(i);
        }
        return calls_on;
    }
};

TEST_F(IntervalTimers, TimersFireOnceTheirIntervalHasPassed) {
    // Intervals are in milliseconds and a step is 0.4 seconds. 1000 is passed at 1.2 on step 3,
    // and the count then starts again from zero: carrying over the extra 0.2 would give 3, 5, 8
    // instead of 3, 6, 9. 2000 is reached on step 5 and would next come on step 10. Zero and
    // negative intervals fire on each advance; text that is no number still makes a timer, but one
    // that does not fire.
    struct Case {
        const char* interval;
        std::vector<int> calls_on;
    } cases[] = {
        {"1000", {3, 6, 9}},
        {"300", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"0", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"-5", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"\"soon\"", {}},
        {"2000", {5}},
    };
    for (const Case& c : cases) {
        as_value timer = eval(std::string("Push ") + c.interval + " \"probe\"\nGetVariable\nPush 2 \"setInterval\"\nCallFunction");
        ASSERT_NE(timer.to_object(), nullptr) << c.interval;
        EXPECT_TRUE(timer.to_object()->is(AS_INTERVAL_TIMER));
        EXPECT_EQ(advance(9, 0.4f), c.calls_on) << c.interval;
        // The timer is taken off by hand, or it would go on calling the probe during the next
        // case.
        root()->get_advance_listeners().remove(timer.to_object());
    }
}

TEST_F(IntervalTimers, TheObjectFormCallsTheMethodOnTheObjectWithTheExtraArguments) {
    eval("Push \"o\" \"update\" \"probe\"\nGetVariable\nPush \"name\" \"obj\" 2\nInitObject\nDefineLocal");
    // An object whose text is its name member would need toString; the this value shows as an object.
    as_value timer = eval("Push \"b\" \"a\" 100 \"update\" \"o\"\nGetVariable\nPush 5 \"setInterval\"\nCallFunction");
    ASSERT_NE(timer.to_object(), nullptr);
    advance(1, 0.4f);
    // A step of 0.4 seconds covers the interval of 100 milliseconds four times, yet the timer
    // calls once per advance.
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0], "[object Object]|a|b");
    m_calls.clear();

    // The function form has no object, so the probe sees undefined as its this value. The first
    // timer is still running, so the next advance records two calls, the older timer's first.
    as_value direct = eval("Push 2 1 100 \"probe\"\nGetVariable\nPush 4 \"setInterval\"\nCallFunction");
    ASSERT_NE(direct.to_object(), nullptr);
    advance(1, 0.4f);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"[object Object]|a|b", "undefined|1|2"}));
}

TEST_F(IntervalTimers, CallsThatMakeNoTimerGiveNull) {
    // In order: a method the object does not have, no interval given, a first argument that is
    // neither function nor object, and no arguments.
    const char* scripts[] = {
        "Push 100 \"missing\" \"o\"\nGetVariable\nPush 3 \"setInterval\"\nCallFunction",
        "Push \"probe\"\nGetVariable\nPush 1 \"setInterval\"\nCallFunction",
        "Push 100 5 2 \"setInterval\"\nCallFunction",
        "Push 0 \"setInterval\"\nCallFunction",
    };
    eval("Push \"o\" 0\nInitObject\nDefineLocal");
    for (const char* script : scripts) {
        as_value v = eval(script);
        EXPECT_TRUE(v.is_null()) << script;
    }
    // Null alone could hide a timer that was registered anyway, so the listener list is checked as
    // well.
    EXPECT_EQ(root()->get_advance_listeners().size(), 0);
}

TEST_F(IntervalTimers, ClearIntervalStopsOnlyWithTheTimerItself) {
    eval("Push \"t\" 0 \"probe\"\nGetVariable\nPush 2 \"setInterval\"\nCallFunction\nDefineLocal");
    // None of these may stop the timer: no argument, a number, the right timer passed twice, and
    // an unrelated object. The call takes effect only with exactly one argument that is the timer.
    for (const char* script : {"Push 0 \"clearInterval\"\nCallFunction", "Push 1 1 \"clearInterval\"\nCallFunction",
                               "Push \"t\"\nGetVariable\nPush \"t\"\nGetVariable\nPush 2 \"clearInterval\"\nCallFunction",
                               "Push \"o\" 0\nInitObject\nPush 1 \"clearInterval\"\nCallFunction"}) {
        EXPECT_TRUE(eval(script).is_undefined()) << script;
        // An interval of 0 fires on each advance, and the helper counts from 1 on each call, so a
        // live timer gives {1} every time.
        EXPECT_EQ(advance(1, 0.4f), std::vector<int>{1}) << script;
    }
    eval("Push \"t\"\nGetVariable\nPush 1 \"clearInterval\"\nCallFunction");
    EXPECT_EQ(advance(3, 0.4f), std::vector<int>{});
}

TEST_F(IntervalTimers, ATimerClearedInsideItsOwnCallbackFiresOnce) {
    eval("DefineFunction \"once\" () {\n  Push 1 1 \"probe\"\n  CallFunction\n  Pop\n"
         "  Push \"t\"\n  GetVariable\n  Push 1 \"clearInterval\"\n  CallFunction\n  Pop\n}\n"
         "Push \"t\" 0 \"once\"\nGetVariable\nPush 2 \"setInterval\"\nCallFunction\nDefineLocal");
    // The callback removes its timer from the listener list while the root is still advancing its
    // listeners, so the walk has to cope with an entry that goes away under it.
    EXPECT_EQ(advance(5, 0.1f), std::vector<int>{1});
    EXPECT_EQ(root()->get_advance_listeners().size(), 0);
}

} // namespace script_builtins_test
