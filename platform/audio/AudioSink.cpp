// Implements: SDL2 audio output, a WAV-file recorder and a null sink, each
// pulling from the render callback on a thread of its own; the system sound library's own
// messages routed to a log instead of standard error; what was chosen and why.
// Does not implement: input, route changes, interruptions.
#include "platform/audio/AudioSink.h"

#include <SDL2/SDL.h>
#if QX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <cstdarg>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::audio {

namespace {

// Guards the two globals below. It is not recursive, so the log sink must not be called while it
// is held.
std::mutex g_logLock;
std::function<void(const std::string&)> g_systemLog;
std::string g_lastChoice;

// Copies the sink under the lock and calls it after release, so a sink that itself calls
// setSystemAudioLog or lastSinkChoice does not deadlock.
void systemLog(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> guard(g_logLock);
        sink = g_systemLog;
    }
    if (sink) sink(line);
}

#if QX_HAVE_ALSA
// ALSA's error lines (a machine without a sound card has many) go to the log, not the terminal.
void alsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut; the result still ends in a zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string out = std::string("ALSA ") + (file ? file : "") + ":" + std::to_string(line) + " " +
                      (function ? function : "") + ": " + text;
    if (err) out += std::string(": ") + snd_strerror(err);
    systemLog(out);
}
#endif

// Has to run before SDL starts its audio, since ALSA can already print while SDL looks for
// devices. Does nothing in a build without ALSA.
void quietSystemLibrary() {
#if QX_HAVE_ALSA
    snd_lib_error_set_handler(alsaMessage);
#endif
}

// Base of the sinks without a device: a thread runs the render callback buffer by buffer and
// passes each result to consume. Derived classes add only what happens to the samples and, in
// finish, what closes the run.
class PacedSink : public IAudioSink {
public:
    PacedSink(const SinkConfig& cfg, RenderCallback cb) : m_format(cfg.format), m_cb(std::move(cb)), m_realTime(cfg.realTime) {}
    // By now the derived part is gone and finish would resolve to the empty base version, so a
    // class that overrides consume or finish must call stop in its own destructor.
    ~PacedSink() override { stop(); }

    const AudioFormat& format() const override { return m_format; }
    bool isRunning() const override { return m_running; }
    uint64_t framesRendered() const override { return m_frames; }

    bool start() override {
        if (m_running) return true;
        // Set before the thread exists, because loop ends as soon as it reads false.
        m_running = true;
        m_thread = std::thread([this] { loop(); });
        return true;
    }

    void stop() override {
        if (!m_running) return;
        m_running = false;
        // Waits for the buffer in progress, so finish never runs alongside consume. The render
        // callback must not call stop, as a thread cannot join itself.
        if (m_thread.joinable()) m_thread.join();
        finish();
    }

protected:
    virtual void consume(const int16_t*, int) {}
    virtual void finish() {}

    AudioFormat m_format;

private:
    void loop() {
        std::vector<int16_t> buf(static_cast<size_t>(m_format.framesPerBuffer) * m_format.channels);
        // Length of one buffer in whole microseconds: 512 frames at 44100 Hz give 11609. The LL
        // keeps the product in 64 bits; 16384 frames would overflow 32.
        const auto period = std::chrono::microseconds(1000000LL * m_format.framesPerBuffer / m_format.sampleRate);
        auto next = std::chrono::steady_clock::now();
        while (m_running) {
            // Cleared each round so a callback that writes nothing yields silence, not the
            // previous buffer again.
            std::memset(buf.data(), 0, buf.size() * sizeof(int16_t));
            m_cb(buf.data(), m_format.framesPerBuffer);
            consume(buf.data(), m_format.framesPerBuffer);
            m_frames += static_cast<uint64_t>(m_format.framesPerBuffer);
            if (m_realTime) {
                // The deadline advances from the last deadline, not from the current time, so time
                // spent in the callback does not add up as drift. After a late buffer sleep_until
                // returns at once until the schedule is caught up.
                next += period;
                std::this_thread::sleep_until(next);
            } else {
                std::this_thread::yield();
            }
        }
    }

    RenderCallback m_cb;
    bool m_realTime;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_frames{0};
    std::thread m_thread;
};

class NullSink final : public PacedSink {
public:
    using PacedSink::PacedSink;
    const char* backendName() const override { return "null"; }
};

// Records a 16-bit PCM WAV file. The header goes out first with size 0 to reserve its 44 bytes,
// consume appends samples, and finish rewrites the header with the real size. It owns the open
// file it is given and closes it.
class WavSink final : public PacedSink {
public:
    WavSink(const SinkConfig& cfg, RenderCallback cb, FILE* f) : PacedSink(cfg, std::move(cb)), m_file(f) { writeHeader(0); }
    ~WavSink() override {
        // Stops while this class's finish is still reachable and the file open; the stop in the
        // base destructor then finds nothing running.
        stop();
        if (m_file) std::fclose(m_file);
    }
    const char* backendName() const override { return "wav"; }

protected:
    void consume(const int16_t* data, int frames) override {
        // Samples, not frames: 512 stereo frames are 1024 samples and add 2048 bytes. A short
        // write adds only what fwrite reports as written.
        const size_t n = static_cast<size_t>(frames) * m_format.channels;
        // little-endian host: samples are written as they are
        m_dataBytes += static_cast<uint32_t>(std::fwrite(data, sizeof(int16_t), n, m_file) * sizeof(int16_t));
    }
    void finish() override {
        writeHeader(m_dataBytes);
        std::fflush(m_file);
    }

private:
    // Shifting the bytes out gives little-endian order on any host: 44100 (0xAC44) becomes 44 AC
    // 00 00.
    void put32(uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, m_file);
    }
    void put16(uint16_t v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, m_file);
    }
    void writeHeader(uint32_t dataBytes) {
        std::fseek(m_file, 0, SEEK_SET);
        std::fwrite("RIFF", 1, 4, m_file);
        // The RIFF size counts what follows this field: the 44 header bytes less the first 8, plus
        // the samples.
        put32(36 + dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, m_file);
        put32(16);
        put16(1);
        put16(static_cast<uint16_t>(m_format.channels));
        put32(static_cast<uint32_t>(m_format.sampleRate));
        // Bytes per second, followed by bytes per frame: 176400 and 4 for stereo at 44100 Hz.
        put32(static_cast<uint32_t>(m_format.sampleRate * m_format.channels * 2));
        put16(static_cast<uint16_t>(m_format.channels * 2));
        put16(16);
        std::fwrite("data", 1, 4, m_file);
        put32(dataBytes);
        // Back to the end, so the next consume appends after the header and data instead of
        // overwriting them.
        std::fseek(m_file, 0, SEEK_END);
    }

    FILE* m_file;
    uint32_t m_dataBytes = 0;
};

// Plays through an SDL device, whose audio thread calls callback. open must succeed before start,
// and the object must keep its address from then on because SDL holds it as userdata.
class SDLSink final : public IAudioSink {
public:
    SDLSink(RenderCallback cb) : m_cb(std::move(cb)) {}
    ~SDLSink() override {
        // Closing the device ends its callbacks before the members they use are destroyed; only
        // then is the subsystem given back.
        if (m_device) SDL_CloseAudioDevice(m_device);
        if (m_initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(const AudioFormat& want, std::string& error) {
        quietSystemLibrary();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error += std::string("sdl audio: ") + SDL_GetError() + "; ";
            return false;
        }
        // Noted before the device opens, so that the destructor gives the subsystem back even if
        // that fails.
        m_initialised = true;
        SDL_AudioSpec wanted{}, have{};
        wanted.freq = want.sampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(want.channels);
        wanted.samples = static_cast<Uint16>(want.framesPerBuffer);
        wanted.callback = &SDLSink::callback;
        wanted.userdata = this;
        // The last 0 allows no changes: SDL converts to the wanted rate, channels and sample type,
        // so only the buffer size is read back. The device opens paused, so m_format is filled
        // before callback needs it.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, 0);
        if (!m_device) {
            error += std::string("sdl audio: ") + SDL_GetError() + "; ";
            return false;
        }
        m_format = want;
        m_format.framesPerBuffer = have.samples;
        return true;
    }

    const char* backendName() const override { return "sdl"; }
    const AudioFormat& format() const override { return m_format; }
    bool start() override {
        SDL_PauseAudioDevice(m_device, 0);
        m_running = true;
        return true;
    }
    void stop() override {
        if (!m_running) return;
        SDL_PauseAudioDevice(m_device, 1);
        m_running = false;
    }
    bool isRunning() const override { return m_running; }
    uint64_t framesRendered() const override { return m_frames; }
    uint32_t deviceId() const override { return m_device; }

private:
    static void callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SDLSink*>(user);
        // len is in bytes: 2048 bytes of stereo make 512 frames.
        const int frames = len / static_cast<int>(sizeof(int16_t) * self->m_format.channels);
        std::memset(stream, 0, static_cast<size_t>(len));
        self->m_cb(reinterpret_cast<int16_t*>(stream), frames);
        self->m_frames += static_cast<uint64_t>(frames);
    }

    RenderCallback m_cb;
    AudioFormat m_format;
    SDL_AudioDeviceID m_device = 0;
    bool m_initialised = false;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_frames{0};
};

bool validFormat(const AudioFormat& f) {
    return f.sampleRate >= 8000 && f.sampleRate <= 192000 && (f.channels == 1 || f.channels == 2) &&
           f.framesPerBuffer >= 16 && f.framesPerBuffer <= 16384;
}

} // namespace

// Returns a sink that is not yet started, or null on failure. Messages are appended to error, and
// "auto" leaves the SDL failure there even when it returns a null sink, so judge success by the
// pointer.
std::unique_ptr<IAudioSink> createSink(const SinkConfig& cfg, RenderCallback cb, std::string& error) {
    if (!validFormat(cfg.format)) {
        error += "audio: unsupported format; ";
        return nullptr;
    }
    auto choose = [](const std::string& why) {
        std::lock_guard<std::mutex> guard(g_logLock);
        g_lastChoice = why;
    };
    std::string sdlError;
    if (cfg.backend == "sdl" || cfg.backend == "auto") {
        // cb is copied, not moved, because "auto" still needs it for the null sink if SDL fails.
        auto sink = std::make_unique<SDLSink>(cb);
        if (sink->open(cfg.format, sdlError)) {
            const char* driver = SDL_GetCurrentAudioDriver();
            choose(std::string("sdl (the system's sound device through ") + (driver ? driver : "SDL") + ", " +
                   (cfg.backend == "auto" ? "the first that opens" : "asked for") + ")");
            return sink;
        }
        error += sdlError;
        if (cfg.backend == "sdl") {
            choose("none: the system's sound device did not open (" + sdlError + ")");
            return nullptr;
        }
    }
    if (cfg.backend == "wav") {
        FILE* f = std::fopen(cfg.wavPath.c_str(), "wb");
        if (!f) {
            error += "audio: cannot write " + cfg.wavPath + "; ";
            choose("none: the WAV file " + cfg.wavPath + " cannot be written");
            return nullptr;
        }
        choose("wav (recorded into " + cfg.wavPath + ", asked for)");
        return std::make_unique<WavSink>(cfg, std::move(cb), f);
    }
    if (cfg.backend == "null" || cfg.backend == "auto") {
        std::string reason = "asked for";
        if (cfg.backend == "auto") {
            reason = "no sound device opened";
            if (!sdlError.empty()) {
                // Trims the separator that open appends, so "sdl audio: X; " is logged as "sdl
                // audio: X".
                std::string why = sdlError;
                while (!why.empty() && (why.back() == ' ' || why.back() == ';')) why.pop_back();
                reason += ": " + why;
            }
        }
        choose("null (silent, " + reason + ")");
        return std::make_unique<NullSink>(cfg, std::move(cb));
    }
    error += "audio: unknown backend " + cfg.backend + "; ";
    choose("none: unknown output " + cfg.backend);
    return nullptr;
}

void setSystemAudioLog(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(g_logLock);
    g_systemLog = std::move(sink);
}

std::string lastSinkChoice() {
    std::lock_guard<std::mutex> guard(g_logLock);
    return g_lastChoice;
}

// Makes one callback for the whole length, over zeroed samples; earlier contents of out are lost.
void renderOffline(const RenderCallback& cb, int channels, int frames, std::vector<int16_t>& out) {
    out.assign(static_cast<size_t>(frames) * channels, 0);
    cb(out.data(), frames);
}

} // namespace platform::audio
