// Helpers of the mixer, output driver and engine core tests: a hand-pulled audio unit
// with scripted start results, and a decoder of known samples.
#pragma once

#include "ZudDataSource.h"
#include "ZudDecoder.h"
#include "ZudEngineCore.h"
#include "ZudInputStream.h"
#include "ZudMixer.h"
#include "ZudRemoteIODriver.h"
#include "ZudSoundData.h"

#include "platform/audio/AudioSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace zudtest {

// Gives tests a hand-driven audio unit and a decoder with known samples, so they decide when audio
// is rendered and what goes in. Units made by manualFactory take their settings from a UnitScript
// and count their calls in it; the script is held by reference and has to outlive the factory and
// its units. PatternDecoder hands out cursors over its sample list, and patternSound wraps such a
// decoder and a small memory source into finished sound data. ReallocHookGuard can install
// failingRealloc for the length of a scope.
struct UnitScript {
    int sampleRate = 32000;
    int framesPerBuffer = 256;
    // Results of the next start() calls; true once empty.
    std::deque<bool> startResults;
    // The next this many creations fail.
    int failCreates = 0;
    int creates = 0;
    int startCalls = 0;
    int stopCalls = 0;
    class ManualUnit* last = nullptr;
};

// An audio unit without a thread: the test pulls buffers from it.
class ManualUnit : public platform::audio::IAudioSink {
public:
    // Rate and buffer size are copied when the unit is created, so a later change in the script
    // affects just the units created after it.
    ManualUnit(platform::audio::RenderCallback callback, UnitScript& script) : m_callback(std::move(callback)), m_script(script) {
        m_format.sampleRate = script.sampleRate;
        m_format.channels = 2;
        m_format.framesPerBuffer = script.framesPerBuffer;
    }
    ~ManualUnit() override {
        // A replacement may have been created before this unit goes. Then last already points to
        // the newer unit and must not be cleared.
        if (m_script.last == this) m_script.last = nullptr;
    }
    const char* backendName() const override { return "manual"; }
    const platform::audio::AudioFormat& format() const override { return m_format; }
    // Takes the scripted results in order: with {false, true} the first start fails, the second
    // succeeds, and so does any later one. A failed start is counted too, but leaves the running
    // flag as it was.
    bool start() override {
        ++m_script.startCalls;
        bool ok = true;
        if (!m_script.startResults.empty()) {
            ok = m_script.startResults.front();
            m_script.startResults.pop_front();
        }
        if (ok) m_running = true;
        return ok;
    }
    void stop() override {
        ++m_script.stopCalls;
        m_running = false;
    }
    bool isRunning() const override { return m_running; }
    std::uint64_t framesRendered() const override { return m_frames; }

    // One render call of the platform, buffer pre-filled with a marker so that writes show.
    std::vector<std::int16_t> pull(int frames) {
        // Two values per frame, as the format is fixed at two channels: pull(256) returns 512
        // samples. The callback runs whether or not the unit was started.
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0x5A5A);
        m_callback(out.data(), frames);
        m_frames += static_cast<std::uint64_t>(frames);
        return out;
    }

private:
    platform::audio::RenderCallback m_callback;
    UnitScript& m_script;
    platform::audio::AudioFormat m_format;
    bool m_running = false;
    std::uint64_t m_frames = 0;
};

// A failing creation is counted as well. With failCreates at 2, the first two calls return null
// and the first unit appears when creates is 3.
inline zud::RemoteIODriver::UnitFactory manualFactory(UnitScript& script) {
    return [&script](platform::audio::RenderCallback callback) -> std::unique_ptr<platform::audio::IAudioSink> {
        ++script.creates;
        if (script.failCreates > 0) {
            --script.failCreates;
            return nullptr;
        }
        auto unit = std::make_unique<ManualUnit>(std::move(callback), script);
        // A plain observer pointer: the caller owns the unit, and the unit's destructor clears
        // this.
        script.last = unit.get();
        return unit;
    };
}

inline zud::SoundFormat format16(int channels, int rate, int frames = 0) {
    zud::SoundFormat f;
    f.channels = channels;
    f.sampleRate = rate;
    f.bitsPerSample = 16;
    f.sampleCount = frames;
    return f;
}

// Interleaved samples as the bytes a voice queues.
inline std::vector<std::uint8_t> pcmBytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Decodes a fixed list of interleaved samples, copying (no direct pointers), looping on request.
class PatternDecoder : public zud::Decoder {
public:
    PatternDecoder(const zud::SoundFormat& format, std::vector<std::int16_t> samples, bool direct = false)
        : m_format(format), m_samples(std::move(samples)), m_direct(direct) {
        // The count given in the format is replaced by what the samples really hold, in frames: 8
        // values in stereo make 4. Channels must not be 0.
        m_format.sampleCount = static_cast<std::int32_t>(m_samples.size() / static_cast<std::size_t>(format.channels));
    }
    zud::DecoderCursor* CreateCursor(zud::InputStream* stream) override;
    std::int32_t GetType() override { return zud::EDT_RAW; }

    zud::SoundFormat m_format;
    std::vector<std::int16_t> m_samples;
    bool m_direct;
    // Counts the cursors now alive, through their constructor and destructor, so a test can see
    // whether all were given back.
    std::atomic<int> m_openCursors{0};
};

class PatternCursor : public zud::DecoderCursor {
public:
    // The cursor keeps a plain pointer to its decoder and uses it again in its destructor, so it
    // has to be destroyed first.
    PatternCursor(PatternDecoder* decoder, zud::InputStream* stream) : zud::DecoderCursor(decoder, stream), m_owner(decoder) {
        m_format = decoder->m_format;
        ++decoder->m_openCursors;
    }
    ~PatternCursor() override { --m_owner->m_openCursors; }

    // Works in whole frames and returns bytes: 10 bytes of stereo hold 2 frames, so it returns 8.
    // A looping cursor over 4 frames that is asked for 6 copies 4, wraps, copies 2 and stops at
    // position 2.
    std::int32_t Decode(void* buffer, std::int32_t bytes) override {
        const std::int32_t channels = m_format.channels;
        const std::int32_t total = m_format.sampleCount;
        auto* out = static_cast<std::int16_t*>(buffer);
        std::int32_t frames = bytes / (2 * channels);
        std::int32_t done = 0;
        while (done < frames) {
            if (m_position >= total) {
                // Without the test for 0, a looping cursor over no samples would never leave this
                // loop.
                if (!m_loop || total == 0) break;
                m_position = 0;
            }
            const std::int32_t n = std::min(frames - done, total - m_position);
            std::memcpy(out + done * channels, m_owner->m_samples.data() + m_position * channels,
                        static_cast<std::size_t>(n) * channels * 2);
            done += n;
            m_position += n;
        }
        return done * channels * 2;
    }
    // Points into the decoder's own samples and never runs across the loop point. With 4 frames,
    // position 3 and a request for 4, it gives 1 frame, and a looping cursor continues from 0 on
    // the next call.
    std::int32_t DecodeDirect(void** buffer, std::int32_t bytes) override {
        if (!m_owner->m_direct) return zud::DecoderCursor::DecodeDirect(buffer, bytes);
        const std::int32_t channels = m_format.channels;
        const std::int32_t frames = std::min(bytes / (2 * channels), m_format.sampleCount - m_position);
        *buffer = m_owner->m_samples.data() + m_position * channels;
        m_position += frames;
        if (m_loop && m_position >= m_format.sampleCount) m_position = 0;
        return frames * channels * 2;
    }
    // A looping cursor never ends unless it has no samples at all.
    bool IsPlaying() override { return m_loop ? m_format.sampleCount > 0 : m_position < m_format.sampleCount; }
    int SeekToSample(std::int32_t sample) override {
        // The position just past the last frame is allowed and means the end. A rejected seek
        // leaves the position unchanged.
        if (sample < 0 || sample > m_format.sampleCount) return -1;
        m_position = sample;
        return 0;
    }
    bool SupportsDirectDecode() override { return m_owner->m_direct; }

    std::int32_t m_position = 0;

private:
    PatternDecoder* m_owner;
};

// Defined here because it needs the complete PatternCursor, which in turn uses the decoder's
// members.
inline zud::DecoderCursor* PatternDecoder::CreateCursor(zud::InputStream* stream) { return new PatternCursor(this, stream); }

// A ready sound data of the given samples over a small memory source.
inline zud::SoundData* patternSound(const zud::SoundFormat& format, std::vector<std::int16_t> samples,
                                    std::int32_t group = 0, bool direct = false) {
    auto* data = new zud::SoundData();
    // The decoder ignores the bytes, but a memory source without any hands out no stream.
    const zud::MemoryBufferDesc bytes{"zud!", 4, 1};
    data->m_dataSource = new zud::DataSourceMemory(&bytes);
    auto* decoder = new PatternDecoder(format, std::move(samples), direct);
    data->m_decoder = decoder;
    // Taken from the decoder and not from the argument, because the decoder has corrected the
    // sample count.
    data->m_format = decoder->m_format;
    data->m_group = group;
    return data;
}

// Every sample the same value.
inline std::vector<std::int16_t> constantSamples(int frames, int channels, std::int16_t value) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames) * channels, value);
}

// Restores the default mixer allocation at the end of a test that injects failures.
struct ReallocHookGuard {
    // The hook is shared by the whole mixer. The destructor puts back the default and not an
    // earlier hook, so guards are not meant to be nested.
    explicit ReallocHookGuard(zud::MixerReallocHook hook) { zud::SetMixerReallocHook(hook); }
    ~ReallocHookGuard() { zud::SetMixerReallocHook(nullptr); }
};

// Fails for any size. It leaves the old block alone, as a failing realloc does, so the caller
// still owns it.
inline void* failingRealloc(void*, std::size_t) { return nullptr; }

} // namespace zudtest
