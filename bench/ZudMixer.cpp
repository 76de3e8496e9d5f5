// Sound engine mixer: N voices mixed into one 512-frame block of 16-bit stereo, on the
// unity-step copy path (32 kHz stereo sources), the resampling path (44.1 kHz stereo) and
// mono voices positioned in 3D (22.05 kHz); plus the driver's render call with the
// conversion to a 44.1 kHz output.
#include "ZudMixer.h"
#include "ZudOutputDriver.h"
#include "ZudRemoteIODriver.h"

#include "ZudBenchSupport.h"

#include "platform/audio/AudioSink.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Scenes of looping test tones are played through a driver whose output unit does nothing, so the
// benchmark thread decides when each block is mixed. One group calls Mix directly and measures
// mixing alone; the last benchmark goes through the driver's Render. Both top the voices up every
// 32 blocks with the clock paused, which keeps them supplied without counting the queueing.
constexpr int kBlockFrames = 512;

using zudbench::IdleUnit;

struct Scene {
    Scene(int voices, int channels, int rate, int hardwareRate) {
        // The factory ignores the render callback it is given, so nothing but the benchmark asks
        // for audio.
        driver = std::make_unique<zud::RemoteIODriver>(
            [hardwareRate](platform::audio::RenderCallback) { return std::make_unique<IdleUnit>(hardwareRate); });
        driver->Init();
        // Two seconds of a tone per voice, re-queued whenever a slot frees.
        const int frames = rate * 2;
        for (int v = 0; v < voices; ++v) {
            auto& samples = data.emplace_back(static_cast<std::size_t>(frames) * channels);
            // Each voice has its own pitch, from the factor v + 1, and the channels differ by a
            // phase of one radian. The peak of 8000 fits 16 bits.
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    samples[static_cast<std::size_t>(i) * channels + c] =
                        static_cast<std::int16_t>(8000.0 * std::sin(0.01 * (v + 1) * i + c));
            zud::SoundFormat format;
            format.channels = channels;
            format.sampleRate = rate;
            format.bitsPerSample = 16;
            zud::MixerVoice* voice = driver->CreateVoice(format, nullptr);
            voice->SetGain(0.5f);
            if (channels == 1) {
                // Spreads the voices out: voice 8 sits at x = 8 % 7 - 3 = -2 and z = -2 - 8 % 5 =
                // -5. The pattern repeats only after 35 voices, so 32 voices all have different
                // positions.
                const float position[3] = {static_cast<float>(v % 7) - 3.0f, 0.0f, -2.0f - static_cast<float>(v % 5)};
                const float velocity[3] = {0.5f, 0.0f, 1.0f};
                const float direction[3] = {0.0f, 0.0f, 1.0f};
                const float inner = 90.0f, outer = 200.0f;
                voice->SetParameter(zud::EVP_POSITION, position);
                voice->SetParameter(zud::EVP_VELOCITY, velocity);
                voice->SetParameter(zud::EVP_DIRECTION, direction);
                voice->SetParameter(zud::EVP_CONE_INNER, &inner);
                voice->SetParameter(zud::EVP_CONE_OUTER, &outer);
            }
            voice->Play();
            voicesList.push_back(voice);
        }
        refill();
    }

    void refill() {
        // The same samples are queued again and again, so they must stay unchanged after the
        // constructor. The loop ends only because each queued buffer takes up a slot. The size is
        // in bytes, two per sample.
        for (std::size_t v = 0; v < voicesList.size(); ++v)
            while (voicesList[v]->HasFreeSlot())
                voicesList[v]->QueueBuffer(data[v].data(), static_cast<std::int32_t>(data[v].size() * 2));
    }

    std::unique_ptr<zud::RemoteIODriver> driver;
    // Matched by index with voicesList: voice v plays data[v].
    std::vector<std::vector<std::int16_t>> data;
    std::vector<zud::MixerVoice*> voicesList;
};

void mixBlocks(benchmark::State& state, int channels, int rate) {
    const int voices = static_cast<int>(state.range(0));
    Scene scene(voices, channels, rate, 32000);
    std::vector<std::int16_t> out(kBlockFrames * 2);
    std::int64_t blocks = 0;
    for (auto _ : state) {
        // Mix is called here without going through Render, so the driver's mutex is taken by hand,
        // and its cost is part of the measurement.
        scene.driver->m_mutex.Lock();
        zud::Mix(scene.driver.get(), out.data(), kBlockFrames);
        scene.driver->m_mutex.Unlock();
        benchmark::DoNotOptimize(out.data());
        // 32 blocks of 512 frames are about half a second at 32 kHz, well inside the two seconds
        // of one buffer. Pausing has a cost of its own, so it isn't done for every block.
        if ((++blocks & 31) == 0) {
            state.PauseTiming();
            scene.refill();
            state.ResumeTiming();
        }
    }
    // One item is one frame of one voice, so the rates for 8 and 32 voices can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * voices * kBlockFrames);
}

void BM_ZudMixStereoUnityStep(benchmark::State& state) { mixBlocks(state, 2, 32000); }
BENCHMARK(BM_ZudMixStereoUnityStep)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_ZudMixStereoResampled(benchmark::State& state) { mixBlocks(state, 2, 44100); }
BENCHMARK(BM_ZudMixStereoResampled)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_ZudMixMono3D(benchmark::State& state) { mixBlocks(state, 1, 22050); }
BENCHMARK(BM_ZudMixMono3D)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// The audio thread's whole call: mix at 32 kHz and convert to a 44.1 kHz block.
void BM_ZudRenderTo44100(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    Scene scene(voices, 2, 44100, 44100);
    std::vector<std::int16_t> out(kBlockFrames * 2);
    std::int64_t blocks = 0;
    for (auto _ : state) {
        scene.driver->Render(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
        if ((++blocks & 31) == 0) {
            state.PauseTiming();
            scene.refill();
            state.ResumeTiming();
        }
    }
    // Counts output frames at 44.1 kHz. A block of 512 needs only about 371.5 frames at the 32 kHz
    // mixing rate, so items here aren't equal to those of mixBlocks.
    state.SetItemsProcessed(state.iterations() * voices * kBlockFrames);
}
BENCHMARK(BM_ZudRenderTo44100)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
