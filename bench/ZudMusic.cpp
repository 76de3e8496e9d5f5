// Interactive music: three voices crossfading at once (old, outgoing, main, all fading),
// stereo at 44.1 kHz, PCM and IMA ADPCM, rendered in calls of 4096 frames. A state change
// before every call keeps all three voices busy. "x_realtime" is seconds of music made per
// second.
#include "ZdnWriter.h"
#include "ZudFileWriters.h"

#include "ZudDataSource.h"
#include "ZudDecoderMusic.h"
#include "ZudInputStream.h"
#include "ZudMusicPlayer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kCallFrames = 4096;

std::string threeStateMusic(std::uint16_t format) {
    namespace zdn = qxtools::zdn;
    zdn::Music m;
    m.formatTag = format;
    m.channels = 2;
    m.sampleRate = kRate;
    m.blockAlign = format == zdn::kFormatImaAdpcm ? 2048 : 0;
    const double tones[] = {220.0, 330.0, 440.0};
    for (int s = 0; s < 3; ++s) {
        m.segments.push_back(zdn::Segment{"s" + std::to_string(s), zudfiles::sineTone(5 * kRate, 2, kRate, tones[s], 9000.0), {}});
        zdn::Playlist p;
        p.loopCount = -1;
        p.groups = {zdn::Group{false, -1, 1, INT32_MAX, {zdn::Element{s, 0, 0, -1, 1}}}};
        m.playlists.push_back(p);
        m.states.push_back(zdn::State{"state" + std::to_string(s), s});
    }
    // Immediate changes with fades far longer than a call: every voice fades all the time.
    m.rules = {zdn::Rule{0, 0, 0, 0, 20.0f, 20.0f, 20.0f, 0.0f}};
    m.transitions = {{0, 1, 0, false}, {1, 2, 0, false}, {2, 0, 0, false}};
    std::string bytes;
    zdn::writeZdn(m, bytes, nullptr);
    return bytes;
}

void crossfade(benchmark::State& state, std::uint16_t format) {
    const std::string bytes = threeStateMusic(format);
    const zud::MemoryBufferDesc desc{bytes.data(), static_cast<std::int32_t>(bytes.size()), 0};
    zud::DataSourceMemory source(&desc);
    zud::DecoderMusic decoder;
    zud::InputStream* stream = source.CreateStream();
    auto* cursor = static_cast<zud::MusicCursor*>(decoder.CreateCursor(stream));
    std::vector<std::int16_t> out(static_cast<std::size_t>(kCallFrames) * 2);
    const std::int32_t bytesPerCall = kCallFrames * 4;
    cursor->Decode(out.data(), bytesPerCall);
    int next = 1;
    for (int i = 0; i < 2; ++i) {
        cursor->RequestState(next);
        next = (next + 1) % 3;
        cursor->Decode(out.data(), bytesPerCall);
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        cursor->RequestState(next);
        next = (next + 1) % 3;
        frames += cursor->Decode(out.data(), bytesPerCall) / 4;
        benchmark::DoNotOptimize(out.data());
    }
    if (cursor->GetPlayer()->GetActiveVoiceCount() < 2) state.SkipWithError("the voices did not overlap");
    state.SetItemsProcessed(frames);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
    decoder.DestroyCursor(cursor);
    source.DestroyStream(stream);
}

void BM_ZudMusicCrossfadePcm(benchmark::State& state) { crossfade(state, qxtools::zdn::kFormatPcm); }
BENCHMARK(BM_ZudMusicCrossfadePcm)->Unit(benchmark::kMicrosecond);

void BM_ZudMusicCrossfadeAdpcm(benchmark::State& state) { crossfade(state, qxtools::zdn::kFormatImaAdpcm); }
BENCHMARK(BM_ZudMusicCrossfadeAdpcm)->Unit(benchmark::kMicrosecond);

} // namespace
