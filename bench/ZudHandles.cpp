// Sound engine handles: resolving 200 emitter handles on a warm cache (arg 0) against the
// same lookups through the tables (arg 1); and the update pass with 200 emitters that start, play and
// stop, reported as a fraction of the 33 ms pass period ("period_fraction").
#include "ZudEngine.h"
#include "ZudEngineCore.h"
#include "ZudRemoteIODriver.h"

#include "ZudBenchSupport.h"
#include "ZudFileWriters.h"

#include "platform/audio/AudioSink.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEmitters = 200;
constexpr double kPassPeriod = 0.033;

using zudbench::IdleUnit;

// A facade on manual ticks with an idle unit, and a few sounds: raw PCM handed out by pointer
// and WAV in memory decoded by copy, mono and stereo.
struct Engine {
    Engine() {
        engine = zud::ZudEngine::GetInstance();
        core = engine->GetEngineCore();
        auto* driver = new zud::RemoteIODriver(
            [](platform::audio::RenderCallback) { return std::make_unique<IdleUnit>(); });
        driver->Init();
        core->SetOutputDriver(driver);
        engine->SetManualTicks(true);
        engine->Init();
        for (int channels = 1; channels <= 2; ++channels) {
            const std::vector<std::int16_t> tone = zudfiles::sineTone(22050, channels, 22050, 440.0, 6000.0);
            zud::SoundFormat format;
            format.channels = channels;
            format.sampleRate = 22050;
            format.bitsPerSample = 16;
            format.sampleCount = 22050;
            const zud::MemoryBufferDesc raw{tone.data(), static_cast<std::int32_t>(tone.size() * 2), 1};
            sounds.push_back(engine->CreateSoundData(zud::EEST_MEMORY, &raw, zud::EEDT_RAW, &format, 0));
            wavBytes.push_back(zudfiles::wavPcm16(channels, 22050, tone));
            const zud::MemoryBufferDesc wav{wavBytes.back().data(), static_cast<std::int32_t>(wavBytes.back().size()), 0};
            sounds.push_back(engine->CreateSoundData(zud::EEST_MEMORY, &wav, zud::EEDT_WAV, nullptr, 0));
        }
        engine->MaintenanceTick(engine, 0);
    }
    ~Engine() {
        sounds.clear();
        zud::ZudEngine::DestroyInstance();
    }
    void CreateAndPlay(std::vector<zud::EmitterHandle>& out) {
        out.clear();
        for (int i = 0; i < kEmitters; ++i) {
            out.push_back(engine->CreateEmitter(sounds[static_cast<std::size_t>(i) % sounds.size()], 0, nullptr));
            engine->PlayEmitter(out.back(), true, 0.0f);
        }
    }

    zud::ZudEngine* engine = nullptr;
    zud::EngineCore* core = nullptr;
    std::vector<std::string> wavBytes;
    std::vector<zud::SoundDataHandle> sounds;
};

// Arg 0: handles resolved on a warm cache; 1: the same ids looked up in the tables.
void BM_Resolve200Handles(benchmark::State& state) {
    Engine e;
    std::vector<zud::EmitterHandle> handles;
    e.CreateAndPlay(handles);
    e.core->Update(1.0f / 30.0f);
    zud::RWSpinLock& lock = e.core->GetEmitterTableLock();
    const bool tables = state.range(0) == 1;
    for (auto _ : state) {
        lock.LockShared();
        for (const zud::EmitterHandle& h : handles)
            benchmark::DoNotOptimize(tables ? e.core->FindEmitter(h.GetId()) : e.core->ResolveEmitter(h));
        lock.UnlockShared();
    }
    state.SetItemsProcessed(state.iterations() * kEmitters);
}
BENCHMARK(BM_Resolve200Handles)->Arg(0)->Arg(1);

// Arg 0: the pass that sets 200 new emitters up and feeds their first buffers; 1: a pass with
// 200 playing; 2: the pass that stops 200 and retires them.
void BM_UpdatePass200Emitters(benchmark::State& state) {
    Engine e;
    const auto phase = state.range(0);
    std::vector<zud::EmitterHandle> handles;
    double seconds = 0.0;
    for (auto _ : state) {
        e.CreateAndPlay(handles);
        if (phase >= 1) e.core->Update(1.0f / 30.0f);
        if (phase == 2) {
            for (const zud::EmitterHandle& h : handles) e.engine->StopEmitter(h, 0.0f);
            handles.clear();
        }
        const auto t0 = std::chrono::steady_clock::now();
        e.core->Update(1.0f / 30.0f);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(spent.count());
        seconds += spent.count();
        // Untimed clean-up: every emitter gone before the next round.
        if (phase != 2) {
            for (const zud::EmitterHandle& h : handles) e.engine->StopEmitter(h, 0.0f);
            handles.clear();
        }
        for (int i = 0; i < 3 && e.core->GetEmitterCount() > 0; ++i) e.core->Update(1.0f / 30.0f);
        e.engine->MaintenanceTick(e.engine, 0);
    }
    state.counters["period_fraction"] =
        benchmark::Counter(seconds / kPassPeriod, benchmark::Counter::kAvgIterations);
    state.counters["emitters"] = kEmitters;
}
BENCHMARK(BM_UpdatePass200Emitters)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
