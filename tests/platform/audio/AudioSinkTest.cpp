/*
 * Runs sinks with test callbacks and checks the frames they pull, the WAV file they write, the
 * settings they refuse and the fallback when no device opens. Tests wait for a condition instead
 * of a fixed time, then stop the sink before comparing totals.
 */
#include "platform/audio/AudioSink.h"
#include "support/TestSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace audio_sink_test {

using namespace platform::audio;

namespace {

bool waitFor(const std::function<bool()>& pred) { return qxtest::waitUntil(pred); }

TEST(AudioSink, NullSinkPullsFromTheCallback) {
    SinkConfig cfg;
    cfg.backend = "null";
    // Without real-time pacing the test need not wait for buffers to play out.
    cfg.realTime = false;
    // Atomic because the callback may run on another thread while the test polls the count.
    std::atomic<int> calls{0};
    std::string error;
    auto sink = createSink(cfg, [&](int16_t*, int frames) {
        EXPECT_EQ(frames, 512);
        ++calls;
    }, error);
    ASSERT_TRUE(sink) << error;
    EXPECT_STREQ(sink->backendName(), "null");
    ASSERT_TRUE(sink->start());
    EXPECT_TRUE(waitFor([&] { return calls >= 3; }));
    sink->stop();
    EXPECT_FALSE(sink->isRunning());
    // Exact equality holds only after stop, when no further buffer can arrive between the two
    // reads.
    EXPECT_EQ(sink->framesRendered(), static_cast<uint64_t>(calls.load()) * 512u);
}

TEST(AudioSink, WavSinkRecordsWhatTheCallbackRenders) {
    qxtest::TempDir dir;
    SinkConfig cfg;
    cfg.backend = "wav";
    cfg.wavPath = dir.file("out.wav");
    cfg.realTime = false;
    cfg.format.channels = 1;
    cfg.format.framesPerBuffer = 64;
    std::atomic<int> value{0};
    std::string error;
    auto sink = createSink(cfg, [&](int16_t* out, int frames) {
        // Numbers the samples from 0 across buffers, so a lost or repeated start shows in the
        // file.
        for (int i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(value++);
    }, error);
    ASSERT_TRUE(sink) << error;
    sink->start();
    // 128 frames are two buffers of 64. In mono 16-bit that is 256 bytes, which follow the 44-byte
    // header checked below.
    ASSERT_TRUE(waitFor([&] { return sink->framesRendered() >= 128; }));
    sink->stop();
    const std::string bytes = qxtest::readFileBytes(cfg.wavPath);
    ASSERT_GE(bytes.size(), 44u + 256u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    uint32_t dataBytes = 0;
    // In this header layout the length of the data chunk is at byte 40 and the samples start at
    // byte 44.
    std::memcpy(&dataBytes, bytes.data() + 40, 4);
    EXPECT_EQ(dataBytes, bytes.size() - 44);
    EXPECT_EQ(dataBytes, sink->framesRendered() * 2);
    int16_t s[3];
    std::memcpy(s, bytes.data() + 44, sizeof s);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[2], 2);
}

TEST(AudioSink, RefusesBadFormatsAndBackends) {
    struct Case {
        int rate, channels, frames;
        const char* backend;
    };
    // Each row breaks one setting: a zero rate, three channels, a one-frame buffer, an unknown
    // backend.
    const Case cases[] = {{0, 2, 512, "null"}, {44100, 3, 512, "null"}, {44100, 2, 1, "null"}, {44100, 2, 512, "cassette"}};
    for (const Case& c : cases) {
        SinkConfig cfg;
        cfg.format = {c.rate, c.channels, c.frames};
        cfg.backend = c.backend;
        std::string error;
        EXPECT_FALSE(createSink(cfg, [](int16_t*, int) {}, error)) << c.backend << " " << c.rate;
        EXPECT_FALSE(error.empty());
    }
}

TEST(AudioSink, AutoFallsBackToNullWithoutADevice) {
    // Names a driver that SDL does not have, so opening a device fails even on a machine with
    // sound. It is unset before the assertions, since a failed ASSERT would return and leave it to
    // later tests.
    setenv("SDL_AUDIODRIVER", "dummy_none_such", 1);
    SinkConfig cfg;
    std::string error;
    auto sink = createSink(cfg, [](int16_t*, int) {}, error);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(sink);
    EXPECT_STREQ(sink->backendName(), "null");
}

} // namespace

}  // namespace audio_sink_test
