/*
 * Opens a platform audio sink, feeds it the engine's mix converted to the sink's sample rate, and
 * retries a failed open or start from the update pass. The sink calls RenderCallback, which leads
 * to Render and RenderConverted, while control calls come in from the engine's side. m_unitMutex
 * serialises opening, starting, stopping and closing; m_mutex guards the state shared with the
 * mix. Where both are held, m_unitMutex is taken first, and m_mutex is released around the sink's
 * start and stop because Render needs it.
 */
#include "ZudRemoteIODriver.h"

#include <cstring>
#include <mutex>
#include <string>

namespace zud {

namespace {

std::mutex g_configMutex;
platform::audio::SinkConfig g_sinkConfig;

std::unique_ptr<platform::audio::IAudioSink> createDefaultUnit(platform::audio::RenderCallback callback) {
    // A copy of the configuration, so a later SetSinkConfig affects only units opened after it.
    // The error text is dropped; OpenUnit tests just for null.
    platform::audio::SinkConfig config = RemoteIODriver::GetSinkConfig();
    config.format.channels = 2;
    std::string error;
    return platform::audio::createSink(config, std::move(callback), error);
}

// Scales frame k of the buffer by k / frames (fade in) or (frames - k) / frames.
void fadeBuffer(std::int16_t* buffer, std::int32_t frames, bool in) {
    // With 4 frames, fading in scales by 0, 1/4, 2/4, 3/4 and fading out by 4/4, 3/4, 2/4, 1/4, so
    // the last faded-out frame is not yet silent.
    for (std::int32_t k = 0; k < frames; ++k) {
        const std::int64_t num = in ? k : frames - k;
        buffer[2 * k] = static_cast<std::int16_t>(buffer[2 * k] * num / frames);
        buffer[2 * k + 1] = static_cast<std::int16_t>(buffer[2 * k + 1] * num / frames);
    }
}

} // namespace

void RemoteIODriver::SetSinkConfig(const platform::audio::SinkConfig& config) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_sinkConfig = config;
}

platform::audio::SinkConfig RemoteIODriver::GetSinkConfig() {
    std::lock_guard<std::mutex> lock(g_configMutex);
    return g_sinkConfig;
}

RemoteIODriver::RemoteIODriver() : RemoteIODriver(UnitFactory(&createDefaultUnit)) {}

RemoteIODriver::RemoteIODriver(UnitFactory factory) : m_factory(std::move(factory)) { m_unitMutex.Init(); }

RemoteIODriver::~RemoteIODriver() {
    // Closing first ends the callbacks' use of the intermediate buffer. m_mutex still works here,
    // as the base destructor destroys it afterwards.
    Close();
    m_mutex.Lock();
    MixerFree(m_intermediate);
    m_intermediate = nullptr;
    m_intermediateSize = 0;
    m_mutex.Unlock();
    m_unitMutex.Destroy();
}

void RemoteIODriver::RenderCallback(void* user, std::int16_t* buffer, std::int32_t frames) {
    if (!user) return;
    static_cast<RemoteIODriver*>(user)->Render(buffer, frames);
}

float RemoteIODriver::IOBufferDuration() {
    platform::audio::AudioFormat format = m_unit ? m_unit->format() : GetSinkConfig().format;
    if (format.sampleRate <= 0) return 0.0f;
    return static_cast<float>(format.framesPerBuffer) / static_cast<float>(format.sampleRate);
}

void RemoteIODriver::Init() {
    m_unitMutex.Lock();
    m_mutex.Lock();
    ResetMixerBuffers();
    SetMixerRate(kDefaultMixerRate);
    m_listener = Listener();
    m_mutex.Unlock();

    // OpenUnit locks m_mutex itself and starts the sink without it, so only m_unitMutex stays held
    // here.
    OpenUnit();

    m_mutex.Lock();
    float duration = IOBufferDuration();
    // RenderConverted mixes blocks of the callback's frame count at the mixer's rate, so a block
    // spans more or less time than the device buffer. For example, 480 frames at 48000 Hz last
    // 0.01 s, but at a mixer rate of 24000 Hz they last 0.02 s, giving a period of 327 in Q14.
    if (m_converting) duration *= static_cast<float>(m_hardwareRate / GetMixerRate());
    SetRenderPeriod(static_cast<std::int32_t>(duration * static_cast<float>(kQ14One)));
    m_mutex.Unlock();
    m_unitMutex.Unlock();
}

// Callers hold m_unitMutex but not m_mutex. Each early return leaves m_opened false, which lets
// Update try again.
void RemoteIODriver::OpenUnit() {
    if (m_opened) return;
    std::unique_ptr<platform::audio::IAudioSink> unit =
        m_factory ? m_factory([this](std::int16_t* out, int frames) { RenderCallback(this, out, frames); }) : nullptr;
    if (!unit) return;
    const platform::audio::AudioFormat& format = unit->format();
    // A unit that cannot give 16-bit stereo is of no use.
    if (format.channels != 2 || format.sampleRate <= 0) return;
    m_mutex.Lock();
    // Set before start, since callbacks may arrive as soon as the sink runs. They get silence
    // until m_running is set below, after the unit has been stored.
    m_hardwareRate = format.sampleRate;
    m_converting = true;
    m_mutex.Unlock();
    if (!unit->start()) return; // disposed of with the pointer
    m_mutex.Lock();
    m_unit = std::move(unit);
    m_unitExists = 1;
    m_opened = true;
    m_running = true;
    m_mutex.Unlock();
}

void RemoteIODriver::Close() {
    // Cleared before waiting for the locks, so Render turns to silence at once. m_opened stays
    // set, which keeps the watchdog from reopening a closed unit.
    m_running = false;
    m_unitMutex.Lock();
    m_mutex.Lock();
    std::unique_ptr<platform::audio::IAudioSink> unit;
    if (m_unitExists) {
        m_unitExists = 0;
        // Ownership moves out under m_mutex, and the stop happens after its release, so a callback
        // waiting for the mutex can finish.
        unit = std::move(m_unit);
    }
    m_mutex.Unlock();
    if (unit) {
        unit->stop();
        unit.reset();
    }
    m_unitMutex.Unlock();
}

void RemoteIODriver::StopOutput() {
    // Raised before the locks and lowered only at the end of StartOutput; in between, Update
    // restarts nothing.
    m_stopRequested = true;
    m_unitMutex.Lock();
    m_mutex.Lock();
    const bool stop = m_unitExists && m_running;
    if (stop) m_running = false;
    platform::audio::IAudioSink* unit = m_unit.get();
    m_mutex.Unlock();
    if (stop) unit->stop();
    m_unitMutex.Unlock();
}

void RemoteIODriver::StartOutput() {
    m_unitMutex.Lock();
    m_mutex.Lock();
    if (m_unitExists && m_restartAttempts < kMaxRestartAttempts) {
        platform::audio::IAudioSink* unit = m_unit.get();
        m_mutex.Unlock();
        const bool started = unit->start();
        m_mutex.Lock();
        if (started) {
            m_fadeInRequested = true;
            m_running = true;
        } else {
            // Failures here and in Update share one count; once it reaches kMaxRestartAttempts,
            // neither tries again.
            ++m_restartAttempts;
        }
    }
    m_watchdogTime = 0.0f;
    m_mutex.Unlock();
    m_unitMutex.Unlock();
    m_stopRequested = false;
}

void RemoteIODriver::Update(float seconds) {
    // The negated test also turns NaN into 0, which would otherwise stick in the accumulated time.
    if (!(seconds >= 0.0f)) seconds = 0.0f;
    m_unitMutex.Lock();
    m_mutex.Lock();
    m_watchdogTime += seconds;
    // An attempt needs more than one second gathered since the last attempt or StartOutput call.
    if (m_restartAttempts >= kMaxRestartAttempts || m_watchdogTime <= 1.0f) {
        m_mutex.Unlock();
        m_unitMutex.Unlock();
        return;
    }
    if (m_opened || m_stopRequested) {
        // Nothing to restart: the unit was closed, was stopped on request or is already running.
        if (!m_unitExists || m_stopRequested || m_running) {
            m_mutex.Unlock();
            m_unitMutex.Unlock();
            return;
        }
        platform::audio::IAudioSink* unit = m_unit.get();
        m_mutex.Unlock();
        const bool started = unit->start();
        m_mutex.Lock();
        if (started)
            m_running = true;
        else
            ++m_restartAttempts;
    } else {
        m_mutex.Unlock();
        OpenUnit();
        m_mutex.Lock();
        if (!m_opened) ++m_restartAttempts;
    }
    m_watchdogTime = 0.0f;
    m_mutex.Unlock();
    m_unitMutex.Unlock();
}

void RemoteIODriver::SetListenerParameter(std::int32_t number, const void* value) {
    if (!value) return;
    m_mutex.Lock();
    switch (number) {
    // memcpy reads the untyped value without needing alignment; the caller must supply as many
    // bytes as the chosen field holds. Unknown numbers are ignored.
    case ELP_DOPPLER_FACTOR: std::memcpy(&m_listener.dopplerFactor, value, sizeof(float)); break;
    case ELP_SPEED_OF_SOUND: std::memcpy(&m_listener.speedOfSound, value, sizeof(float)); break;
    case ELP_DISTANCE_MODEL: std::memcpy(&m_listener.distanceModel, value, sizeof(std::int32_t)); break;
    case ELP_POSITION: std::memcpy(m_listener.position, value, sizeof m_listener.position); break;
    case ELP_VELOCITY: std::memcpy(m_listener.velocity, value, sizeof m_listener.velocity); break;
    case ELP_ORIENTATION: std::memcpy(m_listener.orientation, value, sizeof m_listener.orientation); break;
    default: break;
    }
    m_mutex.Unlock();
}

MixerVoice* RemoteIODriver::CreateVoice(const SoundFormat& format, const std::int32_t* queueLength) {
    m_mutex.Lock();
    MixerVoice* voice = nullptr;
    if (m_unitExists) {
        voice = new OutputVoice(format, queueLength ? *queueLength : kDefaultQueueLength, m_nextVoiceNumber);
        voice->Init();
        m_voices.push_back(voice);
        ++m_nextVoiceNumber;
    }
    m_mutex.Unlock();
    return voice;
}

void RemoteIODriver::DestroyVoice(MixerVoice* voice) {
    if (!voice) return;
    m_mutex.Lock();
    m_voices.remove(voice);
    // Deleted under m_mutex, so a mix in progress cannot still be using the voice.
    delete voice;
    m_mutex.Unlock();
}

std::int32_t RemoteIODriver::GetRestartAttempts() {
    m_mutex.Lock();
    const std::int32_t attempts = m_restartAttempts;
    m_mutex.Unlock();
    return attempts;
}

float RemoteIODriver::GetWatchdogTime() {
    m_mutex.Lock();
    const float time = m_watchdogTime;
    m_mutex.Unlock();
    return time;
}

std::int32_t RemoteIODriver::GetIntermediateSize() {
    m_mutex.Lock();
    const std::int32_t size = m_intermediateSize;
    m_mutex.Unlock();
    return size;
}

// Without a unit it returns false and leaves the three outputs unchanged.
bool RemoteIODriver::GetUnitStatus(std::string& backend, std::uint32_t& device, std::uint64_t& frames) {
    // The unit mutex keeps the unit alive while it is read.
    m_unitMutex.Lock();
    m_mutex.Lock();
    platform::audio::IAudioSink* unit = m_unitExists ? m_unit.get() : nullptr;
    m_mutex.Unlock();
    if (unit) {
        backend = unit->backendName();
        device = unit->deviceId();
        frames = unit->framesRendered();
    }
    m_unitMutex.Unlock();
    return unit != nullptr;
}

// The driver keeps ownership, and the pointer dies with Close.
platform::audio::IAudioSink* RemoteIODriver::GetUnit() {
    m_mutex.Lock();
    platform::audio::IAudioSink* unit = m_unit.get();
    m_mutex.Unlock();
    return unit;
}

void RemoteIODriver::RenderConverted(std::int16_t* buffer, std::int32_t frames) {
    // m_intermediateSize is 0 before the first call, then the buffer's size in bytes, or -1 after
    // a failed allocation, which is not retried. The first call fixes the size; later calls of
    // other lengths refill the buffer as often as they need.
    if (m_intermediateSize == 0) {
        void* block = MixerRealloc(nullptr, static_cast<std::size_t>(frames) * 4);
        if (block) {
            m_intermediate = static_cast<std::int16_t*>(block);
            m_intermediateSize = frames * 4;
            m_readPosition = 0;
            Mix(this, m_intermediate, frames);
        } else {
            m_intermediateSize = -1;
        }
    }
    if (m_intermediateSize <= 0) {
        std::memset(buffer, 0, static_cast<std::size_t>(frames) * 4);
        return;
    }
    const std::int32_t bufferFrames = m_intermediateSize / 4;
    const std::int64_t end = std::int64_t{bufferFrames} << 14;
    // Mixer frames to advance per output frame, in Q14. A 44100 Hz mixer on a 48000 Hz device
    // gives 44100 * 16384 / 48000 = 15052, about 0.92 of a frame.
    std::int64_t step = m_hardwareRate > 0.0
                            ? static_cast<std::int64_t>(std::int64_t{GetMixerRate()} * kQ14One / static_cast<std::int64_t>(m_hardwareRate))
                            : kQ14One;
    if (step < 1) step = 1;
    const std::int16_t* in = m_intermediate;
    for (std::int32_t k = 0; k < frames; ++k) {
        if (m_readPosition >= end) {
            Mix(this, m_intermediate, bufferFrames);
            // Keeps the fraction, so the phase carries over into the refilled buffer.
            m_readPosition &= kQ14One - 1;
        }
        const std::int64_t i = m_readPosition >> 14;
        const std::int32_t f = static_cast<std::int32_t>(m_readPosition & (kQ14One - 1));
        const std::int32_t l = in[2 * i];
        const std::int32_t r = in[2 * i + 1];
        // Interpolates from the previous frame towards frame i: 100 and 200 with f = 8192 give
        // 150. The output therefore lags by one mixer frame, but needs no look-ahead past the
        // buffer's end.
        buffer[2 * k] = static_cast<std::int16_t>(m_previousLeft + (((l - m_previousLeft) * f) >> 14));
        buffer[2 * k + 1] = static_cast<std::int16_t>(m_previousRight + (((r - m_previousRight) * f) >> 14));
        const std::int64_t next = m_readPosition + step;
        // The previous frame changes only when the position leaves frame i, also at the buffer's
        // end, which keeps the signal continuous across refills.
        if ((next >> 14) != i) {
            m_previousLeft = static_cast<std::int16_t>(l);
            m_previousRight = static_cast<std::int16_t>(r);
        }
        m_readPosition = next;
    }
}

void RemoteIODriver::Render(std::int16_t* buffer, std::int32_t frames) {
    if (!buffer || frames <= 0) return;
    // Returning here leaves fade requests pending for the first buffer that is really mixed.
    if (!m_running) {
        std::memset(buffer, 0, static_cast<std::size_t>(frames) * 4);
        return;
    }
    m_mutex.Lock();
    if (!m_converting) {
        if (m_unitExists)
            Mix(this, buffer, frames);
        else
            std::memset(buffer, 0, static_cast<std::size_t>(frames) * 4);
    } else {
        RenderConverted(buffer, frames);
    }
    m_mutex.Unlock();

    // exchange consumes the request, so it shapes one buffer only. A fade-in wins and cancels a
    // waiting fade-out.
    if (m_fadeInRequested.exchange(false)) {
        m_fadeOutRequested = false;
        fadeBuffer(buffer, frames, true);
    } else if (m_fadeOutRequested.exchange(false)) {
        fadeBuffer(buffer, frames, false);
    }
}

} // namespace zud
