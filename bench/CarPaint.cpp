// The colour pass of a race car's paint over a 512 x 512 body: the base image's shading and a
// generated mask of large uniform areas (the paint areas, a trim border, a few stickers' worth of
// small blocks), with the reuse of the last (base, mask) pair against the same pass without it.
#include "race/RaceCar.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 512;
constexpr size_t kPixels = size_t(kSide) * kSide;

struct Images {
    std::vector<uint8_t> base = std::vector<uint8_t>(kPixels * 4), mask = std::vector<uint8_t>(kPixels * 4),
                         out = std::vector<uint8_t>(kPixels * 4);
    Images() {
        std::mt19937 random(20261219);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // The base: mid-grey with a highlight band that changes every 16 rows.
                const uint32_t grey = 128 + static_cast<uint32_t>(24 - std::abs(y / 16 - 16));
                const uint32_t b = 0xFF000000u | grey << 16 | grey << 8 | grey;
                const bool trim = x < 16 || y < 16 || x >= kSide - 16 || y >= kSide - 16;
                uint32_t m = trim ? 0xFF000000u : y > 317 && y < 369 ? 0xFFFF0000u : y > 440 ? 0xFF0000FFu : 0xFF00FF00u;
                if (!trim && (x / 32 + y / 32) % 11 == 0) m = 0xFF00C000u;
                const size_t i = (static_cast<size_t>(y) * kSide + x) * 4;
                std::memcpy(&base[i], &b, 4);
                std::memcpy(&mask[i], &m, 4);
            }
    }
};

const uint8_t kColours[9] = {200, 30, 30, 240, 240, 240, 20, 20, 20};

void paint(benchmark::State& state, bool reusePairs) {
    static const Images images;
    std::vector<uint8_t> out(kPixels * 4);
    for (auto _ : state) {
        RaceCar::PaintPixels(images.base.data(), images.mask.data(), out.data(), kPixels, kColours, 1, reusePairs);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

void BM_PaintBodyReusingPairs(benchmark::State& state) { paint(state, true); }
void BM_PaintBodyEveryPixel(benchmark::State& state) { paint(state, false); }

} // namespace

BENCHMARK(BM_PaintBodyReusingPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintBodyEveryPixel)->Unit(benchmark::kMillisecond);
