// Pixel conversion hot paths: 1024 x 1024 RGBA8888 <-> RGB565 and a 512 x 512 PVRTC 4bpp decode.
#include "video/EPixelFormat.h"
#include "video/PixelConvert.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace zorvik;
using namespace zorvik::video;

namespace {

// The fixed seed makes the generator yield the same bytes on every run, so timings of different
// runs compare the same input.
std::vector<u8> randomBytes(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> b(n);
    for (u8& x : b) x = static_cast<u8>(rng());
    return b;
}

// Both buffers are sized and filled before the loop, which leaves allocation and random filling
// out of the measured time.
void convertBench(benchmark::State& state, E_PIXEL_FORMAT from, E_PIXEL_FORMAT to) {
    const u32 size = 1024;
    const std::vector<u8> src = randomBytes(getPixelFormatDataSize(from, size, size, 1), 1);
    std::vector<u8> dst(getPixelFormatDataSize(to, size, size, 1));
    for (auto _ : state) {
        convertPixels(from, src.data(), 0, to, dst.data(), 0, size, size, false);
        benchmark::DoNotOptimize(dst.data());
        // Together with DoNotOptimize this makes the compiler treat the written pixels as read;
        // without the pair it could drop stores nobody uses.
        benchmark::ClobberMemory();
    }
    // An item is one pixel, 1024 * 1024 = 1048576 per iteration; the iteration count is 64-bit, so
    // the product is too.
    state.SetItemsProcessed(state.iterations() * size * size);
}

void BM_ConvertRGBA8888ToRGB565(benchmark::State& state) { convertBench(state, EPF_R8G8B8A8, EPF_R5G6B5); }
void BM_ConvertRGB565ToRGBA8888(benchmark::State& state) { convertBench(state, EPF_R5G6B5, EPF_R8G8B8A8); }

void BM_DecompressPVRTC4bpp(benchmark::State& state) {
    const u32 size = 512;
    const std::vector<u8> src = randomBytes(getPixelFormatDataSize(EPF_COMPRESSED_RGBA_PVRTC_4BPP, size, size, 1), 2);
    // Four output bytes per pixel: 512 * 512 * 4 = 1048576.
    std::vector<u8> dst(size * size * 4);
    for (auto _ : state) {
        decompressPVRTC(src.data(), false, size, size, dst.data(), static_cast<u32>(src.size()));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Counted in pixels again (262144 per iteration), so the rate compares with the larger
    // conversions.
    state.SetItemsProcessed(state.iterations() * size * size);
}

} // namespace

BENCHMARK(BM_ConvertRGBA8888ToRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRGB565ToRGBA8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressPVRTC4bpp)->Unit(benchmark::kMillisecond);
