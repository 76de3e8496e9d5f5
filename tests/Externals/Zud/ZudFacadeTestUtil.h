// The facade on manual ticks with a hand-pulled audio unit and a settable clock, so that
// whole-engine runs are deterministic; plus sounds made through the facade.
#pragma once

#include "ZudMixerTestUtil.h"
#include "ZudTestUtil.h"

#include "ZudFileWriters.h"
#include "ZudEngine.h"
#include "ZudEngineCore.h"
#include "ZudFileSystem.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace zudtest {

// The engine clock of the tests: advanced by hand.
struct FakeClock {
    static double& now() {
        static double t = 1000.0;
        return t;
    }
    static double read() { return now(); }
};

// Lets the sink's thread render only the buffers granted so far.
class RenderGate {
public:
    void Grant(std::int64_t buffers) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_granted = buffers;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_rendered >= m_granted; });
    }
    // From now on the thread runs free (and renders silence), so that the sink can stop.
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Render(std::int16_t* out, int frames) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open || m_rendered < m_granted; });
        if (m_rendered >= m_granted) {
            std::memset(out, 0, static_cast<std::size_t>(frames) * 4);
            return;
        }
        lock.unlock();
        m_inner(out, frames);
        lock.lock();
        ++m_rendered;
        m_changed.notify_all();
    }
    platform::audio::RenderCallback m_inner;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_granted = 0;
    std::int64_t m_rendered = 0;
    bool m_open = false;
};

// An output driver whose unit is the WAV sink at the given path, rendering through the gate.
inline zud::RemoteIODriver* gatedWavDriver(RenderGate& gate, const std::string& path, int rate, int framesPerBuffer) {
    platform::audio::SinkConfig config;
    config.backend = "wav";
    config.wavPath = path;
    config.realTime = false;
    config.format.sampleRate = rate;
    config.format.framesPerBuffer = framesPerBuffer;
    return new zud::RemoteIODriver([&gate, config](platform::audio::RenderCallback callback) {
        gate.m_inner = std::move(callback);
        std::string error;
        return platform::audio::createSink(
            config, [&gate](std::int16_t* out, int frames) { gate.Render(out, frames); }, error);
    });
}

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zud::ZudEngine::PeekInstance(), nullptr) << "a facade left over by another test";
        zud::ZudEngine::SetTimeSource(&FakeClock::read);
        m_engine = zud::ZudEngine::GetInstance();
        m_core = m_engine->GetEngineCore();
        m_driver = new zud::RemoteIODriver(manualFactory(m_script));
        m_driver->Init();
        m_core->SetOutputDriver(m_driver);
        m_engine->SetManualTicks(true);
        m_engine->Init();
    }
    void TearDown() override {
        zud::ZudEngine::DestroyInstance();
        zud::ZudEngine::SetTimeSource(nullptr);
    }

    // One update pass of 1/30 s and one maintenance pass, as the engine threads would run them.
    void tick(int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            FakeClock::now() += 1.0 / 30.0;
            zud::ZudEngine::UpdateTick(m_engine, 0);
            zud::ZudEngine::MaintenanceTick(m_engine, 0);
        }
    }
    void update() {
        FakeClock::now() += 1.0 / 30.0;
        zud::ZudEngine::UpdateTick(m_engine, 0);
    }
    void maintain() { zud::ZudEngine::MaintenanceTick(m_engine, 0); }
    std::vector<std::int16_t> render(int frames) { return m_script.last->pull(frames); }

    // Raw 16-bit PCM held in memory (copied by the engine).
    zud::SoundDataHandle rawSound(const std::vector<std::int16_t>& samples, int channels, int rate,
                                  std::int32_t group = 0) {
        const zud::SoundFormat format =
            format16(channels, rate, static_cast<int>(samples.size() / static_cast<std::size_t>(channels)));
        const zud::MemoryBufferDesc desc{samples.data(), static_cast<std::int32_t>(samples.size() * 2), 1};
        return m_engine->CreateSoundData(zud::EEST_MEMORY, &desc, zud::EEDT_RAW, &format, group);
    }
    zud::SoundDataHandle constantSound(int frames = 32000, int channels = 2, std::int16_t level = 8000,
                                       std::int32_t group = 0) {
        return rawSound(constantSamples(frames, channels, level), channels, 32000, group);
    }
    // A WAV file in the test's folder.
    std::string wavFile(const std::string& name, int channels, int rate, const std::vector<std::int16_t>& samples) {
        const std::string path = m_dir.file(name);
        qxtest::writeFileBytes(path, zudfiles::wavPcm16(channels, static_cast<std::uint32_t>(rate), samples));
        return path;
    }

    static std::int32_t usage(const zud::Handle& h) { return h.GetObject() ? h.GetObject()->m_usageCount : -1; }
    template <typename T>
    static T* object(const zud::Handle& h) {
        return static_cast<T*>(h.GetObject());
    }

    qxtest::TempDir m_dir;
    UnitScript m_script;
    zud::ZudEngine* m_engine = nullptr;
    zud::EngineCore* m_core = nullptr;
    zud::RemoteIODriver* m_driver = nullptr;
};

} // namespace zudtest
