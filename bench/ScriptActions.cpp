// Actions per second of the ActionScript interpreter on assembled loops, each next to the same
// loop in MuJS (an embeddable ECMAScript interpreter): a tight loop of increment, compare, branch
// and arithmetic on locals and registers (one million iterations), member get and set on an
// object of 50 members, string building, a script-function call per iteration, sorting a copy of
// 10,000 numbers (NUMERIC, and with a script compare function) and a loop of string methods. The
// string building runs at 10,000, 40,000 and 160,000 appends, and string_growth prints how the
// time grows with the count (growth_exponent: 1 for linear, 2 for quadratic).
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

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace swfplayer;

namespace {

// Each script defines "run" and calls it once per benchmark iteration.
struct Script {
    std::string actions; // defines the function "run" in the root clip
    std::string js;      // defines the function run()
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

// count appends of "ab" to a string that only the register holds.
Script stringBuilding(int count) {
    return {countedLoop("", "Push \"\"\nStoreRegister 2\nPop\n", "Push r:2 \"ab\"\nAdd2\nStoreRegister 2\nPop\n", count, ""),
            "function run() { var s = ''; for (var i = 0; i < " + std::to_string(count) + "; i++) s = s + 'ab'; }"};
}

const Script kStrings = stringBuilding(10000);
const Script kStrings40k = stringBuilding(40000);
const Script kStrings160k = stringBuilding(160000);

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

// A root clip whose script defined "run", which run() calls once.
class ActionsHost {
public:
    explicit ActionsHost(const Script& script) {
        set_log_callback(nullptr);
        if (!get_registered_native(BUILTIN_ARRAY_METHOD, rt_string("sort"), nullptr)) register_builtin_methods();
        m_player = new player;
        m_player->scripts().m_action_budget = INT_MAX;
        m_def = new movie_def_impl(m_player.get_ptr(), 0, 1);
        m_root = m_def->make_root();
        m_player->set_root(m_root.get_ptr());
        m_env = m_root->root_clip()->get_environment();

        action_buffer setup;
        std::vector<std::uint8_t> bytes = assemble(script.actions);
        m_ok = bytes.size() >= 2;
        setup.bytes().append(bytes.data(), static_cast<int>(bytes.size()));
        setup.execute(m_env);
        bytes = assemble("Push 0 \"run\"\nCallFunction\nPop");
        m_call.bytes().append(bytes.data(), static_cast<int>(bytes.size()));
    }
    ~ActionsHost() {
        m_player->set_root(nullptr);
        set_log_callback(standard_log_handler);
    }
    bool ok() const { return m_ok; }
    // The actions the call ran.
    double run() {
        m_player->scripts().m_action_count = 0;
        m_call.execute(m_env);
        return m_player->scripts().m_action_count;
    }

private:
    smart_ptr<player> m_player;
    smart_ptr<movie_def_impl> m_def;
    smart_ptr<root> m_root;
    as_environment* m_env = nullptr;
    action_buffer m_call;
    bool m_ok = false;
};

void RunActions(benchmark::State& state, const Script& script) {
    ActionsHost host(script);
    if (!host.ok()) state.SkipWithError("the script did not assemble");
    double actions = 0;
    for (auto _ : state) actions += host.run();
    state.counters["actions_per_s"] = benchmark::Counter(actions, benchmark::Counter::kIsRate);
}

void RunMuJS(benchmark::State& state, const Script& script) {
    js_State* J = js_newstate(nullptr, nullptr, JS_STRICT);
    js_dostring(J, script.js.c_str());
    for (auto _ : state) js_dostring(J, "run();");
    js_freestate(J);
}

// The calling thread's CPU time (the machine is shared: wall time would count the waits).
std::chrono::nanoseconds ThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Each iteration runs the 40,000 and the 160,000 appends; growth_exponent is log4 of the ratio of
// their CPU times (4 times the appends: 1 when the time grows linearly, 2 when quadratically).
// MuJS has no such case: its appends are quadratic, about 6.5 s of CPU for the 160,000.
void ActionsStringGrowth(benchmark::State& state) {
    ActionsHost small(kStrings40k), large(kStrings160k);
    if (!small.ok() || !large.ok()) state.SkipWithError("the script did not assemble");
    std::chrono::nanoseconds smallTime{}, largeTime{};
    for (auto _ : state) {
        const auto start = ThreadCpuTime();
        small.run();
        const auto middle = ThreadCpuTime();
        large.run();
        smallTime += middle - start;
        largeTime += ThreadCpuTime() - middle;
    }
    const double ratio = static_cast<double>(largeTime.count()) / static_cast<double>(smallTime.count() > 0 ? smallTime.count() : 1);
    state.counters["growth_exponent"] = std::log(ratio) / std::log(4.0);
}

} // namespace

BENCHMARK_CAPTURE(RunActions, tight_loop, kTightLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, tight_loop, kTightLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, members_of_50, kMembers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, members_of_50, kMembers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, string_building, kStrings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, string_building, kStrings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, string_building_40000, kStrings40k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, string_building_40000, kStrings40k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, string_building_160000, kStrings160k)->Unit(benchmark::kMillisecond);
BENCHMARK(ActionsStringGrowth)->Name("RunActions/string_growth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, function_calls, kCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, function_calls, kCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, sort_numeric_10000, kSortNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, sort_numeric_10000, kSortNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, sort_compare_10000, kSortCompare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, sort_compare_10000, kSortCompare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunActions, string_methods, kStringMethods)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunMuJS, string_methods, kStringMethods)->Unit(benchmark::kMillisecond);
