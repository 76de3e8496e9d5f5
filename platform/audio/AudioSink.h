// Audio output: a sink pulls interleaved 16-bit PCM from a render callback,
// like the phone's output unit. Backends in preference order: SDL2 audio when
// a device exists, a WAV-file recorder, and a null sink that still pulls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

struct AudioFormat {
    int sampleRate = 44100;
    int channels = 2;
    int framesPerBuffer = 512;
};

// Fills frames * channels samples; called on the sink's own thread.
using RenderCallback = std::function<void(int16_t* out, int frames)>;

class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    virtual const char* backendName() const = 0;
    virtual const AudioFormat& format() const = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Frames handed to the callback so far.
    virtual uint64_t framesRendered() const = 0;
    // The output device the sink plays on (SDL's device id), 0 when it has none.
    virtual uint32_t deviceId() const { return 0; }
};

struct SinkConfig {
    AudioFormat format;
    // "auto" (SDL when a device opens, else null), "sdl", "wav", "null".
    std::string backend = "auto";
    // For the WAV recorder.
    std::string wavPath;
    // The null and WAV sinks pace themselves in real time unless this is false.
    bool realTime = true;
};

std::unique_ptr<IAudioSink> createSink(const SinkConfig& config, RenderCallback callback, std::string& error);

// The output the last createSink chose and why, in words for the run's log ("sdl (the system's
// sound device through pulseaudio, ...)", "null (silent, no sound device opened: ...)"); empty
// before the first.
std::string lastSinkChoice();

// The system sound library's own messages (ALSA's error lines) go to this sink instead of
// standard error; without one they are dropped.
void setSystemAudioLog(std::function<void(const std::string&)> sink);

// Pulls frames from a callback in the calling thread (tests, offline rendering).
void renderOffline(const RenderCallback& callback, int channels, int frames, std::vector<int16_t>& out);

} // namespace platform::audio
