// Shared by the sound engine's benchmarks.
#pragma once

#include "platform/audio/AudioSink.h"

#include <cstdint>

namespace zudbench {

// A unit that never runs by itself: the benchmark calls the driver, or runs the passes, directly.
class IdleUnit : public platform::audio::IAudioSink {
public:
    explicit IdleUnit(int rate = 44100) { m_format.sampleRate = rate; }
    const char* backendName() const override { return "idle"; }
    const platform::audio::AudioFormat& format() const override { return m_format; }
    bool start() override { return true; }
    void stop() override {}
    bool isRunning() const override { return true; }
    std::uint64_t framesRendered() const override { return 0; }

private:
    platform::audio::AudioFormat m_format;
};

} // namespace zudbench
