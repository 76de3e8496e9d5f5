// The online base library's hot paths: a trace message filtered by the level against an error
// message dispatched to the listener, a million dispatches, and the swap queue fed by four
// producers against a mutex-guarded deque.
#include "BaseLib/EventDispatcher.h"
#include "BaseLib/Log.h"
#include "BaseLib/ThreadSafeSwapQueue.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KVBaseLib;

// Sets cheap paths against their costlier counterparts. The two log benchmarks share one listener,
// installed by whichever runs first, which adds message sizes to this total; the dispatch
// benchmark has a dispatcher and listener of its own. Both queue benchmarks move the same 80000
// integers from four producer threads to the calling thread, so their rates compare directly.
long g_received = 0;

// The cast is unchecked, so this may be registered only where the events are LogEvent objects.
void CountingListener(EventDispatcher&, KVXEvent& e) {
    g_received += static_cast<LogEvent&>(e).GetErrorMsg().size();
}

void InstallListener() {
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static keeps the listener from being added again each time.
    static const bool once = Log::AddLogListener(&CountingListener);
    (void)once;
}

const std::string kRequest(600, 'r');

void BM_LogTraceFilteredAtLevel3(benchmark::State& state) {
    InstallListener();
    Log::SetLogLevel(3);
    for (auto _ : state) KV_LOG(Log::KVONLINE_LOG_TRACE_ALL, "SendHttpData:{\r\n%s\r\n}", kRequest.c_str());
    benchmark::DoNotOptimize(g_received);
}

void BM_LogErrorDispatched(benchmark::State& state) {
    InstallListener();
    // The level is global to the log, so both log benchmarks set it themselves and do not depend
    // on which ran before.
    Log::SetLogLevel(3);
    for (auto _ : state) KV_LOG(Log::KVONLINE_LOG_ERROR, "SendHttpData:{\r\n%s\r\n}", kRequest.c_str());
    benchmark::DoNotOptimize(g_received);
}

struct Sink {
    long calls = 0;
    void On(EventDispatcher&, KVXEvent&) { ++calls; }
};

void BM_MillionDispatches(benchmark::State& state) {
    EventDispatcher d;
    Sink sink;
    for (int type = 0; type < 8; ++type) d.AddMemberListener(type, &sink, &Sink::On);
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            // i & 7 cycles through types 0 to 7, the eight registered above, so each type gets
            // 125000 of the million events.
            KVXEvent e(i & 7);
            d.Dispatch(e);
        }
    }
    benchmark::DoNotOptimize(sink.calls);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}

constexpr int kProducers = 4;
constexpr int kPerProducer = 20000;

void BM_SwapQueueFourProducers(benchmark::State& state) {
    for (auto _ : state) {
        ThreadSafeSwapQueue<int> q;
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&q] {
                for (int i = 0; i < kPerProducer; ++i) q.Enqueue(i);
            });
        long sum = 0;
        // Counts values taken up to 80000 instead of stopping at an empty queue, which may only
        // mean that the producers are behind. A nonzero result from Dequeue is simply tried again.
        for (int got = 0; got < kProducers * kPerProducer;) {
            int v;
            if (q.Dequeue(v) == 0) {
                sum += v;
                ++got;
            }
        }
        // A std::thread destroyed while still joinable ends the program, and the producers refer
        // to `q`, so they are joined before either goes out of scope.
        for (auto& t : producers) t.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kProducers * kPerProducer);
}

void BM_MutexDequeFourProducers(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex m;
        std::deque<int> q;
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i) {
                    std::lock_guard<std::mutex> guard(m);
                    q.push_back(i);
                }
            });
        long sum = 0;
        for (int got = 0; got < kProducers * kPerProducer;) {
            // The guard lives for one pass, so the lock is released between values and the
            // producers can get in. An empty deque costs a lock as well.
            std::lock_guard<std::mutex> guard(m);
            if (!q.empty()) {
                sum += q.front();
                q.pop_front();
                ++got;
            }
        }
        for (auto& t : producers) t.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kProducers * kPerProducer);
}

}  // namespace

BENCHMARK(BM_LogTraceFilteredAtLevel3);
BENCHMARK(BM_LogErrorDispatched);
BENCHMARK(BM_MillionDispatches)->Unit(benchmark::kMillisecond);
// Real time is used because the producers work on other threads, whose CPU time the calling
// thread's figure would leave out.
BENCHMARK(BM_SwapQueueFourProducers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutexDequeFourProducers)->Unit(benchmark::kMillisecond)->UseRealTime();
