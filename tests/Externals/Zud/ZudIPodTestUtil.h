// The game's facade with the audio-session core and the music bridge, on manual ticks: the
// engine passes and the bridge passes are run by the test, the output unit is pulled by hand,
// and the media layer is the scripted one.
#pragma once

#include "ZudFacadeTestUtil.h"

#include "ZudEngineCoreIPod.h"
#include "ZudEngineIPod.h"
#include "ZudIPodPlayer.h"

#include "platform/audio/AudioSession.h"
#include "platform/media/MediaLayer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zudtest {

class IPodEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zud::ZudEngine::PeekInstance(), nullptr) << "a facade left over by another test";
        platform::audio::AudioSession::instance().reset();
        platform::media::MediaLayer::configure(backend());
        zud::IPodPlayer::SetManualDispatch(true);
        zud::ZudEngine::SetTimeSource(&FakeClock::read);
        m_engine = zud::ZudEngineIPod::GetInstance();
        m_core = m_engine->GetIPodCore();
        m_driver = makeDriver();
        m_driver->Init();
        m_core->SetOutputDriver(m_driver);
        m_engine->SetManualTicks(true);
        m_engine->Init();
        m_bridge = m_core->GetMusicBridge();
    }
    void TearDown() override {
        if (m_library) m_library->holdQueries(false);
        zud::ZudEngineIPod::DestroyInstance();
        zud::ZudEngine::SetTimeSource(nullptr);
        zud::IPodPlayer::SetManualDispatch(false);
        platform::media::MediaLayer::configure("empty");
        platform::audio::AudioSession::instance().reset();
    }
    virtual const char* backend() const { return "scripted"; }
    // The output unit: pulled by hand unless a test records through a real sink.
    virtual zud::RemoteIODriver* makeDriver() { return new zud::RemoteIODriver(manualFactory(m_script)); }

    // Engine update passes of dt seconds each (the clock moves with them).
    void update(float dt, int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            FakeClock::now() += dt;
            m_core->Update(dt);
        }
    }
    // Bridge passes; the clock moves 1/30 s with each.
    void dispatch(int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            FakeClock::now() += 1.0 / 30.0;
            zud::IPodPlayer::Dispatch(m_bridge, 0);
        }
    }
    // Waits (in real time) until the running library query has finished.
    static void waitForQuery() {
        qxtest::waitUntil([] { return !zud::MediaQueryThread::s_busy.load(); });
        ASSERT_EQ(zud::MediaQueryThread::s_busy.load(), 0) << "the library query never finished";
    }
    // Runs bridge passes until the list is there; its count.
    std::int32_t fetch(std::int32_t (zud::ZudEngineIPod::*count)()) {
        std::int32_t n = (m_engine->*count)();
        for (int i = 0; i < 20 && n == -2; ++i) {
            dispatch();
            waitForQuery();
            n = (m_engine->*count)();
        }
        return n;
    }
    // Runs bridge passes until the queue is empty.
    void drain() {
        for (int i = 0; i < 40 && !m_bridge->GetQueue().empty(); ++i) dispatch();
    }
    platform::media::MusicPlayer* player() { return platform::media::MediaLayer::musicPlayer(); }
    platform::media::MediaLibrary* library() { return m_library = platform::media::MediaLayer::library(); }
    std::vector<std::int32_t> queuedIds() {
        std::vector<std::int32_t> ids;
        for (const zud::IPodCommand& c : m_bridge->GetQueue()) ids.push_back(c.id);
        return ids;
    }

    zud::SoundDataHandle constantSound(std::int32_t group, int frames = 32000, std::int16_t level = 8000) {
        const std::vector<std::int16_t> samples = constantSamples(frames, 2, level);
        const zud::SoundFormat format = format16(2, 32000, frames);
        const zud::MemoryBufferDesc desc{samples.data(), static_cast<std::int32_t>(samples.size() * 2), 1};
        return m_engine->CreateSoundData(zud::EEST_MEMORY, &desc, zud::EEDT_RAW, &format, group);
    }

    UnitScript m_script;
    zud::ZudEngineIPod* m_engine = nullptr;
    zud::EngineCoreIPod* m_core = nullptr;
    zud::RemoteIODriver* m_driver = nullptr;
    zud::IPodPlayer* m_bridge = nullptr;
    platform::media::MediaLibrary* m_library = nullptr;
};

} // namespace zudtest
