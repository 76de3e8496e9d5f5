// Actions per second of the ActionScript interpreter on assembled loops, each next to the same
// loop in MuJS (an embeddable ECMAScript interpreter): a tight loop of increment, compare, branch
// and arithmetic on locals and registers (one million iterations), member get and set on an
// object of 50 members, string building, a script-function call per iteration, sorting a copy of
// 10,000 numbers (NUMERIC, and with a script compare function) and a loop of string methods.
#include "swfplayer/action_buffer.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "swfplayer/as_interpreter.h"
#include "swfplayer/log.h"
#include "swfplayer/global_object.h"
#include "swfplayer/movie_def_impl.h"
#include "swfplayer/player.h"
#include "swfplayer/root.h"
#include "swfplayer/sprite_instance.h"

#include "swf/SwfActions.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <mujs.h>
}

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

using namespace swfplayer;

namespace {

// Each script defines "run" and calls it once per benchmark iteration.
struct Script {
    std::string actions; // defines the function "run" in the root clip
    const char* js;      // defines the function run()
};

// "run": register 1 counts from 0 to count around the body; before runs once ahead of the loop,
// after once behind it; outside comes ahead of the definition.
std::string countedLoop(const char* outside, const char* before, const char* body, int count, const char* after) {
    return std::string(outside) + "DefineFunction2 \"run\" () regs=3 flags=0 {\nPush 0\nStoreRegister 1\nPop\n" + before +
           "top:\n" + body + "Push r:1\nIncrement\nStoreRegister 1\nPush " + std::to_string(count) +
           "\nLess2\nIf top\n" + after + "}\n";
}

const Script kTightLoop = {
    countedLoop("", "Push 0\nStoreRegister 2\nPop\nPush \"x\" 0\nDefineLocal\n",
                "Push r:2 r:1 2\nMultiply\nAdd2\nStoreRegister 2\nPop\nPush \"x\" \"x\"\nGetVariable\nIncrement\n"
                "DefineLocal\n",
                1000000, "Push r:2\nReturn\n"),
    "function run() { var acc = 0, x = 0; for (var i = 0; i < 1000000; ) { acc = acc + i * 2; x = x + 1; i = i + 1; }"
    " return acc; }"};

const Script kMembers = {
    countedLoop(R"(Push "o" 0
InitObject
DefineLocal
Push "i" 0
DefineLocal
fill:
Push "o"
GetVariable
Push "m" "i"
GetVariable
StringAdd
Push "i"
GetVariable
SetMember
Push "i" "i"
GetVariable
Increment
DefineLocal
Push "i"
GetVariable
Push 50
Less2
If fill
)",
                "Push \"o\"\nGetVariable\nStoreRegister 2\nPop\n",
                "Push r:2 \"m49\" r:2 \"m25\"\nGetMember\nPush 1\nAdd2\nSetMember\n", 100000, ""),
    "var o = {}; for (var i = 0; i < 50; i++) o['m' + i] = i;"
    "function run() { for (var i = 0; i < 100000; i++) o.m49 = o.m25 + 1; }"};

const Script kStrings = {
    countedLoop("", "Push \"\"\nStoreRegister 2\nPop\n", "Push r:2 \"ab\"\nAdd2\nStoreRegister 2\nPop\n", 10000, ""),
    "function run() { var s = ''; for (var i = 0; i < 10000; i++) s = s + 'ab'; }"};

const Script kCalls = {
    countedLoop("DefineFunction2 \"f\" (r1:a) regs=2 flags=0x2A {\nPush r:1 1\nAdd2\nReturn\n}\n", "",
                "Push r:1 1 \"f\"\nCallFunction\nPop\n", 100000, ""),
    "function f(a) { return a + 1; } function run() { for (var i = 0; i < 100000; i++) f(i); }"};

// "src": 10,000 numbers in a scattered order, made once ahead of "run".
const char* kSortSource = R"(Push "src" 0 "Array"
NewObject
DefineLocal
Push "i" 0
DefineLocal
fill:
Push "src"
GetVariable
Push "i"
GetVariable
Push "i"
GetVariable
Push 7919
Multiply
Push 10007
Modulo
SetMember
Push "i" "i"
GetVariable
Increment
DefineLocal
Push "i"
GetVariable
Push 10000
Less2
If fill
)";

const Script kSortNumeric = {
    std::string(kSortSource) + "DefineFunction2 \"run\" () regs=2 flags=0 {\nPush 0 \"src\"\nGetVariable\n"
                               "Push \"slice\"\nCallMethod\nStoreRegister 1\nPop\nPush 16 1 r:1 \"sort\"\n"
                               "CallMethod\nPop\n}\n",
    "var src = []; for (var i = 0; i < 10000; i++) src[i] = (i * 7919) % 10007;"
    "function run() { var a = src.slice(); a.sort(function (x, y) { return x - y; }); }"};

const Script kSortCompare = {
    std::string(kSortSource) + "DefineFunction2 \"up\" (r1:x, r2:y) regs=3 flags=0x2A {\nPush r:1 r:2\nGreater\n"
                               "Return\n}\nDefineFunction2 \"run\" () regs=2 flags=0 {\nPush 0 \"src\"\n"
                               "GetVariable\nPush \"slice\"\nCallMethod\nStoreRegister 1\nPop\nPush \"up\"\n"
                               "GetVariable\nPush 1 r:1 \"sort\"\nCallMethod\nPop\n}\n",
    "var src = []; for (var i = 0; i < 10000; i++) src[i] = (i * 7919) % 10007;"
    "function up(x, y) { return x - y; } function run() { var a = src.slice(); a.sort(up); }"};

const Script kStringMethods = {
    countedLoop("", "",
                "Push 8 0 2 \"score \" r:1\nAdd2\nPush \"substring\"\nCallMethod\nStoreRegister 2\nPop\n"
                "Push 0 r:2 \"toUpperCase\"\nCallMethod\nStoreRegister 2\nPop\n"
                "Push \"E\" 1 r:2 \"indexOf\"\nCallMethod\nPop\n",
                10000, ""),
    "function run() { for (var i = 0; i < 10000; i++) { var s = ('score ' + i).substring(0, 8).toUpperCase();"
    " s.indexOf('E'); } }"};

std::vector<std::uint8_t> assemble(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!qxtools::swf::assembleActions(text, &bytes, &error)) std::fprintf(stderr, "bench: %s\n", error.c_str());
    bytes.push_back(0);
    return bytes;
}

void RunActions(benchmark::State& state, const Script& script) {
    set_log_callback(nullptr);
    if (!get_registered_native(BUILTIN_ARRAY_METHOD, rt_string("sort"), nullptr)) register_builtin_methods();
    smart_ptr<player> p(new player);
    p->scripts().m_action_budget = INT_MAX;
    smart_ptr<movie_def_impl> def(new movie_def_impl(p.get_ptr(), 0, 1));
    smart_ptr<root> r(def->make_root());
    p->set_root(r.get_ptr());
    as_environment* env = r->root_clip()->get_environment();

    action_buffer setup;
    std::vector<std::uint8_t> bytes = assemble(script.actions);
    if (bytes.size() < 2) state.SkipWithError("the script did not assemble");
    setup.bytes().append(bytes.data(), static_cast<int>(bytes.size()));
    setup.execute(env);
    action_buffer call;
    bytes = assemble("Push 0 \"run\"\nCallFunction\nPop");
    call.bytes().append(bytes.data(), static_cast<int>(bytes.size()));

    double actions = 0;
    for (auto _ : state) {
        p->scripts().m_action_count = 0;
        call.execute(env);
        actions += p->scripts().m_action_count;
    }
    state.counters["actions_per_s"] = benchmark::Counter(actions, benchmark::Counter::kIsRate);
    p->set_root(nullptr);
    set_log_callback(standard_log_handler);
}

void RunMuJS(benchmark::State& state, const Script& script) {
    js_State* J = js_newstate(nullptr, nullptr, JS_STRICT);
    js_dostring(J, script.js);
    for (auto _ : state) js_dostring(J, "run();");
    js_freestate(J);
}

} // namespace

BENCHMARK_CAPTURE(RunActions, tight_loop, kTightLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, tight_loop, kTightLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, members_of_50, kMembers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, members_of_50, kMembers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, string_building, kStrings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, string_building, kStrings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, function_calls, kCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, function_calls, kCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, sort_numeric_10000, kSortNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, sort_numeric_10000, kSortNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, sort_compare_10000, kSortCompare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, sort_compare_10000, kSortCompare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, string_methods, kStringMethods)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, string_methods, kStringMethods)->Unit(benchmark::kMillisecond);
