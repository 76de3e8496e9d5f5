// One collection of the Flash player's heap over 50,000 script objects held in reference cycles
// (the root runs one every 2 s of movie time; the goal is a pause under 2 ms), against releasing
// as many objects without cycles through their reference counts alone.
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace swfplayer;

namespace {

constexpr int OBJECTS = 50000;

void CollectObjectsInCycles(benchmark::State& state) {
    const rt_string peer("peer");
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<player> p(new player);
        for (int i = 0; i < OBJECTS / 2; i++) {
            as_object* a = new as_object(p.get_ptr());
            as_object* b = new as_object(p.get_ptr());
            a->set_member(peer, as_value(b));
            b->set_member(peer, as_value(a));
        }
        p->advance_mark();
        state.ResumeTiming();
        p->collect_garbage();
        state.PauseTiming();
        benchmark::DoNotOptimize(p->get_heap_size());
        p = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(CollectObjectsInCycles)->Unit(benchmark::kMillisecond);

void ReleaseObjectsWithoutCycles(benchmark::State& state) {
    const rt_string peer("peer");
    smart_ptr<player> p(new player);
    for (auto _ : state) {
        state.PauseTiming();
        // Objects outside any heap, each pair linked one way only.
        std::vector<smart_ptr<as_object>> held;
        held.reserve(OBJECTS / 2);
        for (int i = 0; i < OBJECTS / 2; i++) {
            smart_ptr<as_object> a(new as_object(nullptr));
            a->set_member(*p->get_string_table()->intern(peer), as_value(new as_object(nullptr)));
            held.push_back(a);
        }
        state.ResumeTiming();
        held.clear();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(ReleaseObjectsWithoutCycles)->Unit(benchmark::kMillisecond);

} // namespace
