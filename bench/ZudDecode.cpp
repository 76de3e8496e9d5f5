// Sound engine decoding: one second of 44.1 kHz stereo through the WAV cursors, in
// quarter-second requests as the emitters make them.
#include "../tools/lib/ZudFileWriters.h"
#include "ZudDataSource.h"
#include "ZudDecoderWav.h"
#include "ZudInputStream.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A WAV file held in memory is decoded from start to end in every iteration, with one cursor that
// is rewound rather than created again, so only rewinding and decoding are timed. The source works
// on the caller's bytes, so the file string must outlive the call.
void decodeSecond(benchmark::State& state, const std::string& file) {
    const zud::MemoryBufferDesc desc{file.data(), static_cast<std::int32_t>(file.size()), 0};
    zud::DataSourceMemory source(&desc);
    zud::DecoderWav decoder;
    zud::InputStream* stream = source.CreateStream();
    zud::DecoderCursor* cursor = decoder.CreateCursor(stream);
    // 11025 frames of 4 bytes, a quarter of a second; the PCM second of 176400 bytes fills it four
    // times.
    std::vector<std::uint8_t> buffer(44100 / 4 * 4);
    std::int64_t total = 0;
    for (auto _ : state) {
        cursor->Rewind();
        while (cursor->IsPlaying()) total += cursor->Decode(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    }
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(total);
    decoder.DestroyCursor(cursor);
    source.DestroyStream(stream);
}

void BM_ZudWavPcm(benchmark::State& state) {
    decodeSecond(state, zudfiles::wavPcm16(2, 44100, zudfiles::sineTone(44100, 2, 44100, 440.0)));
}
BENCHMARK(BM_ZudWavPcm);

void BM_ZudWavImaAdpcm(benchmark::State& state) {
    const auto tone = zudfiles::sineTone(44100, 2, 44100, 440.0);
    // The encoder and the WAV header must be given the same block size, here 2048.
    decodeSecond(state, zudfiles::wavImaAdpcm(2, 44100, 2048, zudfiles::ImaAdpcmEncoder::encode(tone, 2, 2048), 44100));
}
BENCHMARK(BM_ZudWavImaAdpcm);

} // namespace
