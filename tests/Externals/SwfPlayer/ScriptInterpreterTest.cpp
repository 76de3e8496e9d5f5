/*
 * Feeds short action scripts to the interpreter and compares the resulting value stack, captured
 * log and object state with expected values. Script text is assembled to bytes, put in an action
 * buffer and executed in the root clip's environment; a few cases supply raw bytes to reach
 * malformed records. The first execution may rewrite the buffer, so many tests execute the same
 * buffer again and expect the same answer. The stack and the log outlast a run, so a test empties
 * them before it measures the next step. Plain callbacks reach the current fixture through two
 * file-level pointers, which are valid only between its set-up and tear-down.
 */
#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/as_native.h"
#include "swfplayer/global_object.h"
#include "swfplayer/log.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sound_handler.h"
#include "swfplayer/sprite_instance.h"

#include "swf/SwfActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace script_interpreter_test {

using namespace swfplayer;

// Borrowed pointer to the running fixture's log. The log callback is a plain function with no user
// data, so this is its one way to reach the fixture.
std::string* g_log = nullptr;
void capture(bool is_error, const char* text) {
    // Errors get the prefix E: and other messages M:, with the text kept as it came, line break
    // included. That is why the expected logs in the tests end in a line break. Messages that
    // arrive while no fixture is up are dropped.
    if (g_log) *g_log += std::string(is_error ? "E:" : "M:") + text;
}

// Borrowed like the log pointer, but the native below uses it without a null test, so that native
// may run only while a fixture is set up.
std::vector<std::string>* g_args = nullptr;
// Records its arguments as kind:text and answers "ret".
void probe(const fn_call& fn) {
    for (int i = 0; i < fn.nargs; i++) {
        rt_string scratch;
        // The type name is recorded with the text so that the number 3 and the string 3 stay
        // distinct, as number:3 and string:3.
        g_args->push_back(std::string(fn.arg(i).type_of()) + ":" + fn.arg(i).convert_to_string(scratch).c_str());
    }
    // The fixed answer lets a test tell that the native ran even when it was given no arguments.
    fn.result->set_string("ret");
}

// A player with an empty one-frame movie; scripts run in its root clip.
class ActionInterpreter : public testing::Test {
protected:
    void SetUp() override {
        // Both targets are set before the callback is installed, so messages logged while the
        // player and the movie are built are already captured.
        g_log = &m_log;
        g_args = &m_args;
        m_old_log = get_log_callback();
        set_log_callback(capture);
        m_player = new player;
        m_def = new movie_def_impl(m_player.get_ptr(), 0, 1);
        m_root = m_def->make_root();
        m_player->set_root(m_root.get_ptr());
        // Borrowed from the root clip, so it is usable only as long as the root is alive.
        env = m_root->root_clip()->get_environment();
    }
    void TearDown() override {
        // The borrowed environment goes first, then the player lets go of the root, and only then
        // are the root, the definition and the player released, in the reverse order of their
        // creation.
        env = nullptr;
        m_player->set_root(nullptr);
        m_root = nullptr;
        m_def = nullptr;
        m_player = nullptr;
        // The old callback returns only after the player is gone, so messages from its destruction
        // still go to the fixture's log and not to the previous receiver. Clearing the pointers
        // earlier would lose them.
        set_log_callback(m_old_log);
        g_log = nullptr;
        g_args = nullptr;
    }

    // Assembles the text (closed by End) into the buffer and runs it whole.
    void run(action_buffer& ab, const std::string& text) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        // A failed assertion here leaves only this helper; the calling test carries on with an
        // empty buffer, and its own checks then fail as well.
        ASSERT_TRUE(qxtools::swf::assembleActions(text, &bytes, &error)) << error;
        // The zero byte is the End action that closes the script.
        bytes.push_back(0);
        // The bytes are appended, not replaced. Passing a used buffer would place the new script
        // behind the End of the old one, so a buffer comes here once and is executed again through
        // rerun.
        ab.bytes().append(bytes.data(), static_cast<int>(bytes.size()));
        rerun(ab);
    }
    // Executes the buffer as the previous run left it, rewritten items included. The stack is not
    // emptied first, so values from earlier runs stay below the new ones.
    void rerun(action_buffer& ab) { execute(ab, env, 0, ab.size(), nullptr, with_stack(), false); }
    // Hands over the messages since the last call and leaves the log empty, so one check never
    // sees the messages of another.
    std::string take_log() {
        std::string s;
        s.swap(m_log);
        return s;
    }

    smart_ptr<player> m_player;
    smart_ptr<movie_def_impl> m_def;
    smart_ptr<root> m_root;
    // Not owned; the root clip's environment, whose stack the tests inspect directly.
    as_environment* env = nullptr;
    std::string m_log;
    std::vector<std::string> m_args;
    // The callback that was installed before the fixture, kept so that tear-down can put it back.
    log_callback m_old_log = nullptr;
};

TEST_F(ActionInterpreter, ActionsWithTooFewValuesReadUndefinedAndKeepTheValuesBelowTheRun) {
    // Every action that reads the stack, alone in a run started above one value of the caller.
    const char* actions[] = {
        "Add", "Subtract", "Multiply", "Divide", "Equals", "Less", "And", "Or", "Not", "StringEquals",
        "StringLength", "StringExtract", "Pop", "ToInteger", "GetVariable", "SetVariable", "SetTarget2",
        "StringAdd", "GetProperty", "SetProperty", "CloneSprite", "RemoveSprite", "Trace", "StartDrag",
        "StringLess", "CastOp", "RandomNumber", "CharToAscii", "AsciiToChar", "Delete", "Delete2",
        "DefineLocal", "CallFunction", "Return", "Modulo", "NewObject", "DefineLocal2", "InitArray",
        "InitObject", "TypeOf", "Enumerate", "Add2", "Less2", "Equals2", "ToNumber", "ToString",
        "PushDuplicate", "StackSwap", "GetMember", "SetMember", "Increment", "Decrement", "CallMethod",
        "NewMethod", "InstanceOf", "Enumerate2", "BitAnd", "BitOr", "BitXor", "BitLShift", "BitRShift",
        "BitURShift", "StrictEquals", "Greater", "StringGreater", "Extends", "StoreRegister 0",
        "WaitForFrame2 0", "With {\n}", "If next\nnext:", "GetURL2 0", "Call", "GotoFrame2 play"};
    for (const char* text : actions) {
        // Emptying the stack before each action keeps one action's leftovers from serving as
        // operands of the next.
        env->set_stack_size(0);
        env->push(as_value("caller"));
        action_buffer ab;
        run(ab, text);
        ASSERT_GE(env->stack_size(), 1) << text;
        EXPECT_STREQ(env->bottom(0).to_string(), "caller") << text;
        // The bound leaves room for the caller's value and two results, as when StackSwap puts
        // back the two values it read.
        EXPECT_LE(env->stack_size(), 3) << text;
    }
    env->set_stack_size(0);
    action_buffer sub;
    // Here one operand of two is present. The 5 is on top and so is the right operand, and the
    // missing left one reads as undefined, which makes the difference NaN.
    run(sub, "Push 5\nSubtract");
    ASSERT_EQ(env->stack_size(), 1);
    EXPECT_TRUE(std::isnan(env->top(0).to_number())); // undefined - 5
}

TEST_F(ActionInterpreter, LiteralStringsAreInternedOnceAndRewrittenToTableItems) {
    action_buffer ab;
    run(ab, "Push \"lit\" \"lit\" \"\"");
    // The table gets one entry for each non-empty literal item, so two equal literals make two
    // entries, but both entries refer to one shared string.
    ASSERT_EQ(ab.dictionary().size(), 2);
    EXPECT_EQ(ab.dictionary()[0], ab.dictionary()[1]);
    EXPECT_STREQ(ab.dictionary()[0]->c_str(), "lit");
    // Item types: 10 for the two literals, 0 for the empty string.
    EXPECT_EQ(ab.data()[3], 10);
    // The Push header takes bytes 0 to 2. A "lit" item takes five bytes (type, three letters,
    // terminator), so the items start at 3, 8 and 13. A rewritten item stays in its place, which
    // keeps the offsets of later items and actions valid.
    EXPECT_EQ(ab.data()[8], 10);
    EXPECT_EQ(ab.data()[13], 0);
    ASSERT_EQ(env->stack_size(), 3);
    EXPECT_STREQ(env->top(2).to_string(), "lit");

    env->set_stack_size(0);
    // The second run finds no literal left to intern, so the table must not grow. The empty string
    // was never rewritten and still has to be read from the bytes.
    rerun(ab);
    EXPECT_EQ(ab.dictionary().size(), 2);
    ASSERT_EQ(env->stack_size(), 3);
    EXPECT_STREQ(env->top(1).to_string(), "lit");
    EXPECT_STREQ(env->top(0).to_string(), "");
}

TEST_F(ActionInterpreter, APoolAfterLiteralsKeepsTheirEntries) {
    action_buffer ab;
    run(ab, "Push \"x\"\nConstantPool \"a\" \"b\"\nPush c:1 c:0");
    // The pool indexes count from the start of the pool: c:1 gives "b" and c:0 gives "a", although
    // "x" entered the table before them.
    ASSERT_EQ(env->stack_size(), 3);
    EXPECT_STREQ(env->top(2).to_string(), "x");
    EXPECT_STREQ(env->top(1).to_string(), "b");
    EXPECT_STREQ(env->top(0).to_string(), "a");
    env->set_stack_size(0);
    // This time "x" is reached through its table entry, since its bytes were rewritten. If the
    // pool had cleared or overwritten that entry, the first value would now be wrong or the log
    // would hold an error.
    rerun(ab);
    ASSERT_EQ(env->stack_size(), 3);
    EXPECT_STREQ(env->top(2).to_string(), "x");
    EXPECT_EQ(take_log(), "");
}

TEST_F(ActionInterpreter, APoolStringRunningPastItsActionIsInvalid) {
    action_buffer ab;
    // Count 2, "a", then "b" without its terminator inside the action.
    const unsigned char bytes[] = {0x88, 0x05, 0x00, 0x02, 0x00, 'a', 0x00, 'b', 0x96, 0x02, 0x00, 0x08, 0x01, 0x00};
    // The pool's length of 5 ends right after the letter b. An unbounded read would run on through
    // the next action's 0x96 and 0x02 to the zero in its length field. The Push that follows asks
    // for pool entry 1, which is the cut string.
    ab.bytes().append(bytes, sizeof bytes);
    rerun(ab);
    EXPECT_EQ(take_log(), "E:error: action buffer dict length exceeded\n");
    // The bad string costs only its own entry: the next action still runs and pushes a placeholder
    // for it.
    ASSERT_EQ(env->stack_size(), 1);
    EXPECT_STREQ(env->top(0).to_string(), "<invalid>");
}

TEST_F(ActionInterpreter, CallMethodParsedPushesTheFormatsArguments) {
    m_player->get_global()->set_member("probe", as_value());
    as_value fn;
    fn.set_native_function(probe);
    m_player->get_global()->set_member("probe", fn);
    // UTF-16 units ending in zero. The second one, 0xE9, must reach the script as the two UTF-8
    // bytes C3 A9.
    const std::uint16_t wide[] = {'h', 0xE9, 0};
    struct Case {
        std::vector<std::string> args;
        std::string log;
    };
    // The call is made while the arguments of this lambda are evaluated, so the recorded arguments
    // and the log are complete when the body starts. Both are emptied here for the next case, and
    // the stack must be back to empty, with arguments and result gone.
    auto check = [&](const char* result, const Case& c) {
        EXPECT_STREQ(result, "ret");
        EXPECT_EQ(m_args, c.args);
        EXPECT_EQ(take_log(), c.log);
        m_args.clear();
        EXPECT_EQ(env->stack_size(), 0);
    };
    // Commas, spaces and tabs between formats are separators and raise no message.
    check(call_method_parsed(env, nullptr, "probe", "%d, %s", 3, "text"), {{"number:3", "string:text"}, ""});
    check(call_method_parsed(env, nullptr, "probe", "%f\t%s", 2.5, "a"), {{"number:2.5", "string:a"}, ""});
    check(call_method_parsed(env, nullptr, "probe", "%ls", wide), {{"string:h\xC3\xA9"}, ""});
    // The unknown %x takes no value from the argument list, so the 5 is still there for the %d
    // after it.
    check(call_method_parsed(env, nullptr, "probe", "%x %d", 5),
          {{"number:5"}, "E:call_method_parsed('probe','%x %d') -- invalid fmt '%x'\n"});
    // An unknown letter after %l is reported together with the l. The function is still called,
    // here without arguments.
    check(call_method_parsed(env, nullptr, "probe", "%lq"),
          {{}, "E:call_method_parsed('probe','%lq') -- invalid fmt '%lq'\n"});
    // A stray character is reported and skipped, and the rest of the format is still used.
    check(call_method_parsed(env, nullptr, "probe", "q%d", 1),
          {{"number:1"}, "E:call_method_parsed('probe','q%d') -- invalid char 'q'\n"});
    // A name that is no function gives an empty string, never null, and the argument already
    // pushed for it is taken off again.
    EXPECT_STREQ(call_method_parsed(env, nullptr, "missing", "%d", 1), "");
    EXPECT_EQ(env->stack_size(), 0);
}

TEST_F(ActionInterpreter, DateFieldsAreTheLocalTimeOfItsSecond) {
    // The constructor reads the clock itself, so its second is known only when the readings before
    // and after it agree. A run that straddles a tick is thrown away and tried again, up to five
    // times.
    for (int attempt = 0; attempt < 5; attempt++) {
        const std::time_t before = std::time(nullptr);
        as_value date;
        fn_call make(&date, nullptr, nullptr, env, 0, -1, "Date");
        as_global_date_ctor(make);
        const std::time_t after = std::time(nullptr);
        if (before != after) continue;
        std::tm fields{};
        localtime_r(&before, &fields);
        ASSERT_TRUE(date.to_object() && date.to_object()->is(AS_DATE));
        auto field = [&](const char* name) {
            as_value method, result;
            EXPECT_TRUE(date.to_object()->get_member(name, &method)) << name;
            // The getters are looked up on the object and called with no arguments, the way a
            // script would reach them.
            call_method(&result, method, env, date.to_object(), 0, env->get_top_index(), name);
            return result.to_number();
        };
        EXPECT_EQ(field("getDate"), fields.tm_mday);
        EXPECT_EQ(field("getDay"), fields.tm_wday);
        // The struct counts years from 1900, so 124 there means 2024. getFullYear adds the 1900
        // and getYear does not, while months and weekdays start at zero on both sides.
        EXPECT_EQ(field("getFullYear"), fields.tm_year + 1900);
        EXPECT_EQ(field("getYear"), fields.tm_year);
        EXPECT_EQ(field("getHours"), fields.tm_hour);
        EXPECT_EQ(field("getMinutes"), fields.tm_min);
        EXPECT_EQ(field("getMonth"), fields.tm_mon);
        EXPECT_EQ(field("getSeconds"), fields.tm_sec);
        // The date keeps whole seconds, so its milliseconds are zero and getTime is the second
        // times 1000.
        EXPECT_EQ(field("getMilliseconds"), 0);
        EXPECT_EQ(field("getTime"), static_cast<double>(before) * 1000.0);
        return;
    }
    FAIL() << "the clock kept changing its second";
}

TEST_F(ActionInterpreter, TheBudgetStopsEveryScriptUntilItRestarts) {
    m_player->scripts().m_action_budget = 1000;
    action_buffer loop;
    // The script jumps to itself and would never end on its own; only the budget brings this call
    // back.
    run(loop, "top:\nJump top");
    EXPECT_EQ(take_log(), "E:script budget of 1000 actions exceeded; scripts stopped until the next frame\n");
    action_buffer push;
    // The spent count carries over to later executions: this Push does not run, and the stop is
    // not reported a second time.
    run(push, "Push 1");
    EXPECT_EQ(env->stack_size(), 0);
    EXPECT_EQ(take_log(), "");
    // An entry from the game starts a new count.
    call_method_parsed(env, nullptr, "nothing", "");
    // The call above names no existing function, yet entering through it is enough to restart the
    // count, so the same Push now leaves its value.
    rerun(push);
    EXPECT_EQ(env->stack_size(), 1);
    // So does the next frame.
    rerun(loop);
    // The loop spends the budget again and logs the same error, which is dropped here because it
    // was checked before.
    take_log();
    m_root->advance(m_root->get_frame_time());
    // The value pushed earlier is removed, so the one counted below can only come from the run
    // after the frame advanced.
    env->set_stack_size(0);
    rerun(push);
    EXPECT_EQ(env->stack_size(), 1);
}

TEST_F(ActionInterpreter, ABudgetRunOutInACallStopsItsCallersSilently) {
    m_player->scripts().m_action_budget = 1000;
    action_buffer ab;
    run(ab, "DefineFunction2 \"spin\" () regs=1 flags=suppress_this|suppress_arguments|suppress_super {\n"
            "top:\nJump top\n}\nPush 0 \"spin\"\nCallFunction\nPush \"after\"\nTrace");
    // One error and no M: line: the Trace after the call never ran, and neither level of the
    // script added a message of its own.
    EXPECT_EQ(take_log(), "E:script budget of 1000 actions exceeded; scripts stopped until the next frame\n");
    ASSERT_EQ(env->stack_size(), 1) << "the call's result, nothing after it";
    // The cut-off call still leaves a result in place of its operands, so the stack keeps the
    // shape that a finished call would give it.
    EXPECT_TRUE(env->top(0).is_undefined());
}

TEST_F(ActionInterpreter, UnknownClassesNeverReachTheLibraryLoader) {
    // The list of loaded libraries may already hold entries from elsewhere, so the test compares
    // its size before and after and does not expect zero.
    const int before = get_libraries().size();
    action_buffer ab;
    // The class name is that of a real system library, which a loader given this name could
    // actually open on a Linux host.
    run(ab, "Push 0 \"libc.so.6\"\nNewObject");
    EXPECT_EQ(get_libraries().size(), before);
    EXPECT_EQ(take_log(), "E:can't create object with unknown class 'libc.so.6'\n");
    ASSERT_EQ(env->stack_size(), 1);
    EXPECT_TRUE(env->top(0).is_undefined());
}

TEST_F(ActionInterpreter, StartDragHandsTheRecordToTheRoot) {
    action_buffer ab;
    // StartDrag takes its values from the top: the target, the lock-center flag, the bound flag
    // and, because that flag is true, four bounds. The bounds were pushed as x0, y0, x1, y1.
    run(ab, "Push 1 2 3 4 true false \"_root\"\nStartDrag");
    EXPECT_EQ(env->stack_size(), 0);
    const drag_state& d = m_root->get_drag_state();
    EXPECT_EQ(d.m_character.get_ptr(), m_root->root_clip());
    EXPECT_TRUE(d.m_bound);
    EXPECT_FALSE(d.m_lock_center);
    EXPECT_EQ(d.m_bound_x0, 1);
    EXPECT_EQ(d.m_bound_y0, 2);
    EXPECT_EQ(d.m_bound_x1, 3);
    EXPECT_EQ(d.m_bound_y1, 4);
    action_buffer bad;
    // The bound flag is false here, so no bounds are pushed or taken. An unknown target still uses
    // up its three values, and the stack ends empty.
    run(bad, "Push false true \"nowhere\"\nStartDrag");
    EXPECT_EQ(take_log(), "E:error: start_drag of invalid target 'nowhere'.\n");
    EXPECT_EQ(env->stack_size(), 0);
}

// A silent sound handler that counts only the requests to stop all sounds.
struct counting_sounds : sound_handler {
    int create_sound(const void*, int, int, int, int, bool) override { return 0; }
    void append_sound(int, const void*, int) override {}
    void play_sound(int, int) override {}
    void stop_sound(int) override {}
    void delete_sound(int) override {}
    void stop_all_sounds() override { m_stops++; }
    int m_stops = 0;
};

TEST_F(ActionInterpreter, StopSoundsToggleQualityAndAnUncaughtThrow) {
    counting_sounds sounds;
    set_sound_handler(&sounds);
    action_buffer ab;
    // Throw finds an empty stack and so throws undefined, which the log line shows. The StopSounds
    // before it counts once and the one after it is never reached.
    run(ab, "StopSounds\nToggleQuality\nImplementsOp\nThrow\nStopSounds");
    // The handler is a local object, so it is unregistered before it goes out of scope; otherwise
    // the player library would keep a dangling pointer.
    set_sound_handler(nullptr);
    EXPECT_EQ(sounds.m_stops, 1) << "the throw ends the run";
    EXPECT_EQ(take_log(), "E:uncaught exception: undefined\n");
    EXPECT_EQ(env->stack_size(), 0);
}

TEST_F(ActionInterpreter, RecordsRunningPastTheirSectionEndTheRun) {
    action_buffer ab;
    const unsigned char bytes[] = {0x96, 0x02, 0x00, 0x05, 0x01, 0x96, 0x40, 0x00, 0x00, 'a'};
    // The first five bytes are a complete Push of true. The second Push, at offset 5, claims 0x40
    // (64) bytes while only two follow, so the run ends there and keeps the value already pushed.
    ab.bytes().append(bytes, sizeof bytes);
    rerun(ab);
    EXPECT_EQ(env->stack_size(), 1);
    EXPECT_EQ(take_log(), "E:error: action 0x96 at 5 runs past the end of its section\n");
}

TEST_F(ActionInterpreter, TheGameCallsScriptFunctionsThroughTheRoot) {
    action_buffer ab;
    // The empty string pushed first turns the final Add2 into a join: 21 * 2 is 42, and "" + 42 is
    // "42". The text "x" becomes NaN in the multiplication and comes back as "NaN".
    run(ab, "DefineFunction \"twice\" (n) {\nPush \"\" \"n\"\nGetVariable\nPush 2\nMultiply\nAdd2\nReturn\n}");
    EXPECT_STREQ(m_root->call_method("twice", "%d", 21), "42");
    EXPECT_STREQ(m_root->call_method("twice", "%s", "x"), "NaN");
    EXPECT_STREQ(m_root->call_method("absent", "%d", 1), "");
    EXPECT_EQ(env->stack_size(), 0);
}

// A clip member read by name is remembered between reads; every change that can alter what the
// read gives is seen by the next read of the same name from the same code. "$" stands for the name.
TEST_F(ActionInterpreter, RepeatedNameReadsSeeEveryChangeOfTheClip) {
    struct change_case {
        const char* name;
        const char* before;   // run once ahead of the reads
        // Left empty by the two cases whose change is made from C++ instead of by a script.
        const char* change;   // run between the reads
        bool call;            // the read calls the name instead of reading it
        const char* expected; // kind:text of the read after the change
    };
    const change_case cases[] = {
        {"stored", "Push \"$\" 1\nSetVariable", "Push \"$\" 2\nSetVariable", false, "number:2"},
        {"storedAsMember", "Push \"$\" 1\nSetVariable", "Push \"_root\"\nGetVariable\nPush \"$\" \"three\"\nSetMember",
         false, "string:three"},
        {"deleted", "Push \"$\" 1\nSetVariable", "Push \"$\"\nDelete2\nPop", false, "undefined:undefined"},
        // With the member gone the read goes on to the globals (the game's clean-up removes members).
        {"removed", "Push \"_global\"\nGetVariable\nPush \"$\" \"global\"\nSetMember\nPush \"$\" 1\nSetVariable", "",
         false, "string:global"},
        // A hundred more members move the table.
        {"grown", "Push \"$\" 1\nSetVariable",
         "Push \"i\" 0\nSetVariable\nfill:\nPush \"m\" \"i\"\nGetVariable\nStringAdd\nPush 0\nSetVariable\n"
         "Push \"i\" \"i\"\nGetVariable\nIncrement\nSetVariable\nPush \"i\"\nGetVariable\nPush 100\nLess2\nIf fill\n"
         "Push \"$\" 2\nSetVariable",
         false, "number:2"},
        {"childAdded", "Push \"$\" 1\nSetVariable",
         "Push 5 \"$\" 2 \"_root\"\nGetVariable\nPush \"createEmptyMovieClip\"\nCallMethod\nPop", false,
         "movieclip:childAdded"},
        {"madeAProperty", "Push \"$\" 1\nSetVariable\nDefineFunction \"getter\" () {\nPush \"got\"\nReturn\n}",
         "Push 0 \"getter\"\nGetVariable\nPush \"$\" 3 \"_root\"\nGetVariable\nPush \"addProperty\"\nCallMethod\nPop",
         false, "string:got"},
        {"redefined", "DefineFunction \"$\" () {\nPush 1\nReturn\n}", "DefineFunction \"$\" () {\nPush 2\nReturn\n}", true,
         "number:2"},
        // A native of every object comes ahead of the clip's own members.
        {"lookupCacheNative", "DefineFunction \"$\" () {\nPush 1\nReturn\n}", "", true, "string:ret"},
    };
    auto with_name = [](std::string text, const char* name) {
        // The search goes on one character after the last replacement. This ends because none of
        // the names contains the marker itself.
        for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1))
            text.replace(at, 1, name);
        return text;
    };
    // Runs the same buffer for each read, since what is remembered belongs to that code; a fresh
    // buffer would start with nothing remembered and could not show a stale value.
    auto read_now = [this](action_buffer& read) {
        env->set_stack_size(0);
        rerun(read);
        // A run that leaves anything but one value yields a text no case expects, so a stack fault
        // shows up as a failed comparison.
        as_value got = env->stack_size() == 1 ? env->top(0) : as_value("wrong stack");
        env->set_stack_size(0);
        rt_string scratch;
        // A clip is reported by its name, which shows that the read found the new child and not
        // just some clip.
        if (got.is_object() && got.to_object()->is(AS_CHARACTER))
            return "movieclip:" + std::string(static_cast<character*>(got.to_object())->get_name().c_str());
        return std::string(got.type_of()) + ":" + got.convert_to_string(scratch).c_str();
    };
    // The clip methods the changes call; the tables are left as they were found.
    const bool had_builtins = get_registered_native(BUILTIN_SPRITE_METHOD, rt_string("play"), nullptr);
    // The native tables are shared by the whole process, so they are filled only if no one did so
    // earlier, and emptied at the end only in that case.
    if (!had_builtins) register_builtin_methods();
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        action_buffer before;
        run(before, with_name(c.before, c.name));
        action_buffer read;
        run(read, with_name(c.call ? "Push 0 \"$\"\nCallFunction" : "Push \"$\"\nGetVariable", c.name));
        // The first read gives the code something to remember and the second must answer the same
        // from it. Only after that does the change have a remembered value to make stale.
        const std::string first = read_now(read);
        EXPECT_EQ(read_now(read), first);
        if (std::string(c.name) == "lookupCacheNative") {
            // Nothing in the clip changes here: the new native alone must turn the answer from the
            // function's 1 into "ret".
            register_native_function(c.name, probe);
        } else if (std::string(c.name) == "removed") {
            // The member is removed directly, with no action executed in between, so the next read
            // must notice by itself and fall through to the global of the same name.
            EXPECT_TRUE(m_root->root_clip()->remove_member(rt_string(c.name)));
        } else {
            action_buffer change;
            run(change, with_name(c.change, c.name));
        }
        EXPECT_EQ(read_now(read), c.expected);
        EXPECT_EQ(take_log(), "");
    }
    if (!had_builtins) clear_native_tables();
}

// The stack of a run as kind:text items, bottom first.
std::string stack_text(as_environment* env) {
    std::string out;
    for (int i = 0; i < env->stack_size(); i++) {
        rt_string scratch;
        out += std::string(i ? "|" : "") + env->bottom(i).type_of() + ":" + env->bottom(i).convert_to_string(scratch).c_str();
    }
    return out;
}

// Push takes its common items in the action loop and hands every other item to the general
// reader: whatever the mix, the values come in order, on the first run (literals still in the
// bytes) and on the next (literals rewritten to table items).
TEST_F(ActionInterpreter, PushGivesEveryItemKindInOrderOnEveryRun) {
    // The log is expected on both runs, so a bad item has to report its error each time it is
    // executed.
    struct push_case {
        const char* name;
        const char* push;
        const char* expected;
        const char* log;
    };
    // The faults differ in effect: a register out of range pushes undefined and goes on, an
    // unknown item type pushes nothing and goes on, and a bad table index ends the push, so the 2
    // after t:99 is missing.
    const push_case cases[] = {
        {"mixed", "Push r:1 -7 \"lit\" r:1 f:1.5 \"lit\" 2.5 null undefined true c:0 r:2 3",
         "number:5|number:-7|string:lit|number:5|number:1.5|string:lit|number:2.5|null:null|undefined:undefined|"
         "boolean:true|string:pooled|string:two|number:3",
         ""},
        {"registerOutOfRange", "Push 1 r:4 \"after\"", "number:1|undefined:undefined|string:after",
         "E:push register[4] -- register out of bounds!\n"},
        {"unknownItemSkipped", "Push 1 item:11 2", "number:1|number:2", ""},
        {"tableIndexOutOfRange", "Push 1 t:99 2", "number:1", "E:error: dict_lookup(99) is out of bounds!\n"},
        {"stringsAfterRegisters", "Push r:2 r:1 \"x\" \"y\" r:2", "string:two|number:5|string:x|string:y|string:two",
         ""},
    };
    for (const push_case& c : cases) {
        SCOPED_TRACE(c.name);
        action_buffer ab;
        env->set_stack_size(0);
        // This prologue gives the cases their sources: pool entry 0 is "pooled", register 1 holds
        // 5 and register 2 holds "two". StoreRegister leaves its value on the stack, hence the Pop
        // after each one.
        run(ab, std::string("ConstantPool \"pooled\"\nPush 5\nStoreRegister 1\nPop\nPush \"two\"\nStoreRegister 2\n"
                            "Pop\n") +
                    c.push);
        EXPECT_EQ(stack_text(env), c.expected);
        EXPECT_EQ(take_log(), c.log);
        env->set_stack_size(0);
        rerun(ab);
        EXPECT_EQ(stack_text(env), c.expected);
        EXPECT_EQ(take_log(), c.log);
    }
    // An integer cut short by the record's end ends the push; what came before stays.
    const std::uint8_t cut[] = {0x96, 8, 0, 7, 1, 0, 0, 0, 7, 2, 0, 0};
    action_buffer ab;
    // The length 8 covers a whole integer item of five bytes, then a type byte and two of the four
    // bytes of the second integer. The last zero lies outside the record and is the End action.
    ab.bytes().append(cut, static_cast<int>(sizeof cut));
    env->set_stack_size(0);
    rerun(ab);
    EXPECT_EQ(stack_text(env), "number:1");
    EXPECT_EQ(take_log(), "");
    env->set_stack_size(0);
}

// Modulo gives the float remainder bit for bit (the sign of a zero result included) whatever the
// operands: integers of every sign, ones past 32 bits, fractions, infinities, NaN; a zero divisor
// gives undefined.
TEST_F(ActionInterpreter, ModuloGivesTheFloatRemainderOfEveryOperandPair) {
    const double inf = INFINITY;
    const double nan = NAN;
    // The pairs include ones that integer arithmetic cannot serve: -2147483648 % -1 overflows a
    // 32-bit int, and -4 % 2 must give -0, which no int can hold.
    const double pairs[][2] = {
        {7, 3}, {-7, 3}, {7, -3}, {-7, -3}, {-4, 2}, {4, -2}, {0, 5}, {-0.0, 5}, {6.5, 2}, {7, 2.5},
        {2147483647, 2}, {-2147483648.0, 3}, {-2147483648.0, -1}, {2147483648.0, 3}, {3e9, -7}, {1e300, 3},
        {9007199254740993.0, 10}, {inf, 3}, {5, inf}, {-5, -inf}, {nan, 3}, {5, nan}, {5, 0}, {5, -0.0},
        {10007, 10007}, {-1, 2147483647}};
    for (const auto& pair : pairs) {
        const double b = pair[0], a = pair[1];
        SCOPED_TRACE(std::to_string(b) + " % " + std::to_string(a));
        // The operands travel as clip members, so the exact doubles arrive, infinities, NaN and -0
        // included, without passing through script text.
        m_root->root_clip()->set_member(rt_string("b"), as_value(b));
        m_root->root_clip()->set_member(rt_string("a"), as_value(a));
        env->set_stack_size(0);
        action_buffer ab;
        run(ab, "Push \"b\"\nGetVariable\nPush \"a\"\nGetVariable\nModulo");
        ASSERT_EQ(env->stack_size(), 1);
        const as_value& r = env->top(0);
        // This comparison is also true for -0.0, so both zero divisors take the undefined branch.
        if (a == 0) {
            EXPECT_TRUE(r.is_undefined());
            continue;
        }
        ASSERT_TRUE(r.is_number());
        // The result takes the sign of the dividend: -7 % 3 is -1 and 7 % -3 is 1. With an
        // infinite divisor the dividend comes back unchanged, so 5 stays 5.
        const double expected = std::fmod(b, a);
        if (std::isnan(expected)) {
            // NaN is not equal to itself, so an ordinary equality check would fail here even on
            // the right answer.
            EXPECT_TRUE(std::isnan(r.get_number()));
        } else {
            EXPECT_EQ(r.get_number(), expected);
            // Equality treats 0 and -0 as the same number; only the sign bit tells them apart.
            EXPECT_EQ(std::signbit(r.get_number()), std::signbit(expected));
        }
    }
    env->set_stack_size(0);
    EXPECT_EQ(take_log(), "");
}

// A call's registers and locals hold its arguments only while it runs: every kind of frame,
// also nested ones of the same function, lets them go when it returns.
TEST_F(ActionInterpreter, CallsLetTheirFramesValuesGoWhenTheyReturn) {
    struct frame_case {
        const char* name;
        const char* define; // defines "f", which takes the object as its one argument
        const char* expected;
    };
    const frame_case cases[] = {
        {"registers", "DefineFunction2 \"f\" (r1:a) regs=3 flags=suppress_this|suppress_arguments|suppress_super {\n"
                      "Push r:1\nStoreRegister 2\nPop\nPush r:2\nReturn\n}",
         "object:[object Object]"},
        {"namedInAFunction2", "DefineFunction2 \"f\" (a) regs=1 flags=suppress_arguments {\nPush \"a\"\nGetVariable\nReturn\n}",
         "object:[object Object]"},
        {"plainFunction", "DefineFunction \"f\" (a) {\nPush \"b\" \"a\"\nGetVariable\nDefineLocal\nPush \"b\"\n"
                          "GetVariable\nReturn\n}",
         "object:[object Object]"},
        // Three calls deep: each frame keeps its own copy until it returns.
        {"recursive", "DefineFunction2 \"f\" (r1:a) regs=3 flags=suppress_this|suppress_arguments|suppress_super {\n"
                      "Push \"depth\" \"depth\"\nGetVariable\nIncrement\nSetVariable\nPush \"depth\"\nGetVariable\n"
                      "Push 3\nLess2\nNot\nIf done\nPush r:1 1 \"f\"\nCallFunction\nStoreRegister 2\nPop\ndone:\n"
                      "Push \"depth\"\nGetVariable\nReturn\n}",
         "number:3"},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<as_object> obj(new as_object(m_player.get_ptr()));
        m_root->root_clip()->set_member(rt_string("o"), as_value(obj.get_ptr()));
        m_root->root_clip()->set_member(rt_string("depth"), as_value(0));
        // Taken once the smart pointer and the clip member both hold the object, and before any
        // call. A higher count afterwards means that a frame still keeps it.
        const int held = obj->get_ref_count();
        action_buffer define;
        run(define, c.define);
        env->set_stack_size(0);
        action_buffer call;
        run(call, "Push \"o\"\nGetVariable\nPush 1 \"f\"\nCallFunction");
        // In the recursive case the nested calls raise depth to 1, 2 and 3, and at 3 the test
        // jumps to done. The outer frames read depth after the inner ones return, so the outermost
        // also gives 3.
        EXPECT_EQ(stack_text(env), c.expected);
        // In most cases the result is the object itself, so the stack must let it go before the
        // references are counted.
        env->set_stack_size(0);
        EXPECT_EQ(obj->get_ref_count(), held);
        // Both counts must return to zero, which shows that no register or local of the frames is
        // left in the environment.
        EXPECT_EQ(env->local_register_count(), 0);
        EXPECT_EQ(env->local_frame_size(), 0);
        EXPECT_EQ(take_log(), "");
        m_root->root_clip()->set_member(rt_string("o"), as_value());
    }
}

} // namespace script_interpreter_test

namespace script_interpreter_test {

// Runs "Push "x" "run"; DefineLocal" in the caller's environment, as a frame's actions run there
// by Call would (no frame of its own).
void define_x_in_caller(const fn_call& fn) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // If the text does not assemble, nothing is defined, and the case that expects "run" fails
    // through its result.
    if (!qxtools::swf::assembleActions("Push \"x\" \"run\"\nDefineLocal", &bytes, &error)) return;
    bytes.push_back(0);
    action_buffer ab;
    ab.bytes().append(bytes.data(), static_cast<int>(bytes.size()));
    // Executing in the environment passed with the call adds no frame, so DefineLocal lands in the
    // frame of the script function that called this native.
    execute(ab, fn.env, 0, ab.size(), nullptr, with_stack(), false);
}

// A function whose set-up adds no local starts its frame all the same: whatever its body defines,
// also through a function it calls or actions run in its environment, stays in its own frame, on a
// call and as a sort's compare function, and the caller's local of the same name is kept.
TEST_F(ActionInterpreter, LocalsOfARegisterFunctionStayInItsOwnFrame) {
    struct local_case {
        const char* name;
        const char* body; // of g(r1:a, r2:b)
        const char* result;
    };
    // A plain read or SetVariable with no x in g's own frame reaches the caller's x, which gives
    // "outer" and "set". After h or hh returns, its x is gone, so g sees "outer" again.
    const local_case cases[] = {
        {"definesALocal", "Push \"x\" \"inner\"\nDefineLocal\nPush \"x\"\nGetVariable\nReturn", "inner"},
        {"declaresALocal", "Push \"x\"\nDefineLocal2\nPush \"x\"\nGetVariable\nReturn", "undefined"},
        {"readsTheCallersLocal", "Push \"x\"\nGetVariable\nReturn", "outer"},
        {"setsTheCallersLocal", "Push \"x\" \"set\"\nSetVariable\nPush \"x\"\nGetVariable\nReturn", "set"},
        {"callsAFunctionThatDefinesOne", "Push 0 \"h\"\nCallFunction\nPop\nPush \"x\"\nGetVariable\nReturn", "outer"},
        {"callsAFunctionThatDefinesTwoDeep",
         "Push 0 \"hh\"\nCallFunction\nPop\nPush \"x\"\nGetVariable\nReturn", "outer"},
        {"runsActionsThatDefineOne", "Push 0 \"define_x\"\nCallFunction\nPop\nPush \"x\"\nGetVariable\nReturn", "run"},
        {"definesAfterACall",
         "Push 0 \"h\"\nCallFunction\nPop\nPush \"x\" \"late\"\nDefineLocal\nPush \"x\"\nGetVariable\nReturn", "late"},
    };
    // The array's sort method comes from the built-in tables, and without it the second half of
    // each case could not call g as a compare function.
    if (!get_registered_native(BUILTIN_ARRAY_METHOD, rt_string("sort"), nullptr)) register_builtin_methods();
    as_value native;
    native.set_native_function(define_x_in_caller);
    m_player->get_global()->set_member("define_x", native);
    // The function h defines x in its own frame and hh does so after calling h. The two callers
    // each define their own x, let g run, and read x afterwards, so a local leaking out of g would
    // replace "outer" in their result.
    const std::string helpers =
        "DefineFunction2 \"h\" () regs=2 flags=suppress_this|suppress_arguments|suppress_super {\n"
        "Push \"x\" \"h\"\nDefineLocal\n}\n"
        "DefineFunction2 \"hh\" () regs=1 flags=suppress_this|suppress_arguments|suppress_super {\n"
        "Push 0 \"h\"\nCallFunction\nPop\nPush \"x\" \"hh\"\nDefineLocal\n}\n"
        // x + "/" + g(1, 2)
        "DefineFunction2 \"calls\" () regs=2 flags=0 {\nPush \"x\" \"outer\"\nDefineLocal\nPush 2 1 2 \"g\"\n"
        "CallFunction\nStoreRegister 1\nPop\nPush \"x\"\nGetVariable\nPush \"/\"\nAdd2\nPush r:1\nAdd2\nReturn\n}\n"
        // [1, 2, 3].sort(g), then x
        "DefineFunction2 \"sorts\" () regs=2 flags=0 {\nPush \"x\" \"outer\"\nDefineLocal\nPush \"g\"\nGetVariable\n"
        "Push 1 1 2 3 3\nInitArray\nPush \"sort\"\nCallMethod\nPop\nPush \"x\"\nGetVariable\nReturn\n}\n";
    for (const local_case& c : cases) {
        SCOPED_TRACE(c.name);
        // This one case is meant to change the caller's x, because SetVariable writes to an
        // existing local it can see and defines none of its own.
        const bool sets = std::string(c.name) == "setsTheCallersLocal";
        action_buffer define;
        run(define, helpers + "DefineFunction2 \"g\" (r1:a, r2:b) regs=3 flags=suppress_this|suppress_arguments|"
                              "suppress_super {\n" + c.body + "\n}\n");
        env->set_stack_size(0);
        action_buffer call;
        run(call, "Push 0 \"calls\"\nCallFunction");
        // The caller reads its x after g has returned and joins it with g's result kept in
        // register 1: "outer/inner" when g defines a local, "set/set" when it writes the caller's.
        EXPECT_EQ(stack_text(env), std::string("string:") + (sets ? "set" : "outer") + "/" + c.result);
        env->set_stack_size(0);
        action_buffer sort;
        run(sort, "Push 0 \"sorts\"\nCallFunction");
        // A sort discards what g returns as text, so only the caller's x is checked: it must
        // survive every comparison made during the sort.
        EXPECT_EQ(stack_text(env), sets ? "string:set" : "string:outer");
        env->set_stack_size(0);
        EXPECT_EQ(env->local_register_count(), 0);
        EXPECT_EQ(env->local_frame_size(), 0);
        EXPECT_EQ(take_log(), "");
    }
    m_player->get_global()->set_member("define_x", as_value());
}

// SetMember's value may be a property read by GetVariable; its getter runs when the value is
// taken and may grow the stack (here by 4,000 values), which moves the name's slot. The write
// still lands under the name, an index name included.
TEST_F(ActionInterpreter, SetMemberTakesAPropertyValueWhoseGetterGrowsTheStack) {
    const bool had_builtins = get_registered_native(BUILTIN_OBJECT_METHOD, rt_string("addProperty"), nullptr);
    if (!had_builtins) register_builtin_methods();
    action_buffer define;
    // StoreRegister leaves the incremented value on the stack, so the loop piles up 1 to 4000 and
    // stops when 4000 < 4000 is false, then returns "got". The property "wide" with this getter
    // sits on the global object, and o and a are the object and the array to write to.
    run(define,
        "DefineFunction2 \"grow\" () regs=2 flags=0 {\nPush 0\nStoreRegister 1\nPop\nmore:\nPush r:1\n"
        "Increment\nStoreRegister 1\nPush r:1 4000\nLess2\nIf more\nPush \"got\"\nReturn\n}\n"
        "Push 0 \"grow\"\nGetVariable\nPush \"wide\" 3 \"_global\"\nGetVariable\nPush \"addProperty\"\n"
        "CallMethod\nPop\nPush \"o\" 0\nInitObject\nSetVariable\nPush \"a\" 0 \"Array\"\nNewObject\nSetVariable");
    env->set_stack_size(0);
    action_buffer write;
    // SetMember finds the target, the name and the value on the stack, with the value on top. The
    // name is therefore still waiting in its slot when the getter runs. The first write uses a
    // text name and the second the number 2 on an array.
    run(write, "Push \"o\"\nGetVariable\nPush \"named\" \"wide\"\nGetVariable\nSetMember\n"
               "Push \"a\"\nGetVariable\nPush 2 \"wide\"\nGetVariable\nSetMember\n"
               "Push \"o\"\nGetVariable\nPush \"named\"\nGetMember\nPush \"a\"\nGetVariable\nPush 2\nGetMember");
    // Two values and nothing else: the writes used up their operands, and none of the getter's
    // 4,000 values stayed behind.
    EXPECT_EQ(stack_text(env), "string:got|string:got");
    env->set_stack_size(0);
    EXPECT_EQ(take_log(), "");
    if (!had_builtins) clear_native_tables();
}

} // namespace script_interpreter_test
