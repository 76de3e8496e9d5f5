// The output driver on the platform's audio output unit (platform/audio sinks: SDL2
// audio when a device exists, else a WAV recorder or a null sink that still pulls).
// Implements: opening the unit as 16-bit stereo at its hardware rate, the render
// callback converting the 32000 Hz mix by linear interpolation, one-buffer fades,
// stop/start for suspension, and a watchdog that reopens or restarts the unit at
// most five times.
// Does not implement: audio session categories and interruptions (the engine's
// audio-session layer calls StopOutput/StartOutput).
#pragma once

#include "ZudOutputDriver.h"

#include "platform/audio/AudioSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zud {

class RemoteIODriver : public OutputDriver {
public:
    // Makes an audio unit pulling from the given callback, or null when none can be made.
    using UnitFactory = std::function<std::unique_ptr<platform::audio::IAudioSink>(platform::audio::RenderCallback)>;

    static constexpr std::int32_t kMaxRestartAttempts = 5;

    // The unit comes from platform::audio::createSink with the process-wide sink settings.
    RemoteIODriver();
    explicit RemoteIODriver(UnitFactory factory);
    ~RemoteIODriver() override;

    void Init() override;
    void Close() override;
    void StopOutput() override;
    void StartOutput() override;
    void FadeOutNextBuffer() override { m_fadeOutRequested = true; }
    void FadeInNextBuffer() override { m_fadeInRequested = true; }
    void Update(float seconds) override;
    void SetListenerParameter(std::int32_t number, const void* value) override;
    MixerVoice* CreateVoice(const SoundFormat& format, const std::int32_t* queueLength) override;
    void DestroyVoice(MixerVoice* voice) override;
    void Render(std::int16_t* buffer, std::int32_t frames) override;

    // The callback installed on the unit; user is the driver (null returns at once).
    static void RenderCallback(void* user, std::int16_t* buffer, std::int32_t frames);

    // Settings of the units made by the default factory (the game's audio session):
    // backend, hardware rate and I/O buffer size. Stereo is always asked for.
    static void SetSinkConfig(const platform::audio::SinkConfig& config);
    static platform::audio::SinkConfig GetSinkConfig();

    double GetHardwareRate() const { return m_hardwareRate; }
    bool IsConverting() const { return m_converting; }
    bool IsRunning() const { return m_running; }
    bool IsOpened() const { return m_opened; }
    bool IsStopRequested() const { return m_stopRequested; }
    std::int32_t GetRestartAttempts();
    float GetWatchdogTime();
    std::int32_t GetIntermediateSize();
    // The platform unit, or null; owned by the driver.
    platform::audio::IAudioSink* GetUnit();
    // What the unit is: its backend, its output device (0 for none) and the frames pulled from
    // it so far; false without a unit.
    bool GetUnitStatus(std::string& backend, std::uint32_t& device, std::uint64_t& frames);

private:
    // With the unit mutex held and the driver mutex not held.
    void OpenUnit();
    void RenderConverted(std::int16_t* buffer, std::int32_t frames);
    float IOBufferDuration();

    UnitFactory m_factory;
    // Serialises opening, starting, stopping and closing the unit. Taken before the driver
    // mutex; the unit is never stopped or destroyed while the driver mutex is held, since
    // stopping waits for the audio thread, which may be waiting for the driver mutex.
    Mutex m_unitMutex;

    double m_hardwareRate = 0.0;
    std::atomic<bool> m_converting{false};
    std::int16_t* m_intermediate = nullptr;
    // Bytes; 0 not made yet, -1 making it failed.
    std::int32_t m_intermediateSize = 0;
    // Q14 frames into the intermediate buffer.
    std::int64_t m_readPosition = 0;
    std::int16_t m_previousLeft = 0;
    std::int16_t m_previousRight = 0;
    std::unique_ptr<platform::audio::IAudioSink> m_unit;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stopRequested{false};
    std::int32_t m_restartAttempts = 0;
    float m_watchdogTime = 0.0f;
    std::atomic<bool> m_fadeOutRequested{false};
    std::atomic<bool> m_fadeInRequested{false};
};

} // namespace zud
