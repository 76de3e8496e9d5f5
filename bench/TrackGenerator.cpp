// The content tool's track generator: the sample race track (about 20k triangles, built for every
// sample content build) and the benchmark track (a 200k-triangle floor), from description to the
// files' bytes in memory.
#include "track/TrackGenerator.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void generate(benchmark::State& state, const char* name) {
    qxtools::track::TrackDescription description;
    std::string error;
    if (!qxtools::track::readTrackDescription(std::string(QX_TRACKS_DIR) + "/" + name + ".json", description, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        qxtools::track::GeneratedTrack track;
        if (!qxtools::track::generateTrack(description, track, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes = 0;
        for (const auto& f : track.Files) bytes += f.second.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_GenerateSampleTrack(benchmark::State& state) { generate(state, "Alps"); }
void BM_GenerateBenchmarkTrack(benchmark::State& state) { generate(state, "Benchmark"); }

BENCHMARK(BM_GenerateSampleTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateBenchmarkTrack)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
