// One collection of the Flash player's heap over 50,000 script objects held in reference cycles
// (the root runs one every 2 s of movie time; the goal is a pause under 2 ms), against releasing
// as many objects without cycles through their reference counts alone. Also the pause of a
// collection that finds the same objects all reachable.
#include "swfplayer/as_object.h"
#include "swfplayer/player.h"

#include <benchmark/benchmark.h>

#include <string>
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

// Objects outside any heap, each pair linked one way only. With `memberInSecond` the second of a
// pair holds a member too, so the objects are the same as the collection's.
void releasePairs(benchmark::State& state, bool memberInSecond) {
    smart_ptr<player> p(new player);
    const rt_string& peer = *p->get_string_table()->intern(rt_string("peer"));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<smart_ptr<as_object>> held;
        held.reserve(OBJECTS / 2);
        for (int i = 0; i < OBJECTS / 2; i++) {
            smart_ptr<as_object> a(new as_object(nullptr));
            as_object* b = new as_object(nullptr);
            a->set_member(peer, as_value(b));
            if (memberInSecond) b->set_member(peer, as_value(1.0));
            held.push_back(a);
        }
        state.ResumeTiming();
        held.clear();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void ReleaseObjectsWithoutCycles(benchmark::State& state) { releasePairs(state, false); }
BENCHMARK(ReleaseObjectsWithoutCycles)->Unit(benchmark::kMillisecond);

void ReleaseSameObjectsWithoutCycles(benchmark::State& state) { releasePairs(state, true); }
BENCHMARK(ReleaseSameObjectsWithoutCycles)->Unit(benchmark::kMillisecond);

// The regular pause: the pairs hang off the global object, so the collection marks them all and
// frees nothing.
void CollectReachableObjectsInCycles(benchmark::State& state) {
    smart_ptr<player> p(new player);
    const rt_string peer("peer");
    as_object* holder = new as_object(p.get_ptr());
    p->get_global()->set_member(rt_string("holder"), as_value(holder));
    for (int i = 0; i < OBJECTS / 2; i++) {
        as_object* a = new as_object(p.get_ptr());
        as_object* b = new as_object(p.get_ptr());
        a->set_member(peer, as_value(b));
        b->set_member(peer, as_value(a));
        holder->set_member(rt_string(("pair" + std::to_string(i)).c_str()), as_value(a));
    }
    for (auto _ : state) {
        p->advance_mark();
        p->collect_garbage();
    }
    benchmark::DoNotOptimize(p->get_heap_size());
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(CollectReachableObjectsInCycles)->Unit(benchmark::kMillisecond);

} // namespace
