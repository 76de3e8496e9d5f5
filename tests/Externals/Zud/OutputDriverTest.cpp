// The output driver on the platform's audio unit: rate conversion, silence when stopped,
// one-buffer fades, the restart watchdog, the null and WAV sinks, and the driver mutex
// shared with the render callback.
#include "ZudMixerTestUtil.h"

#include "ZudOutputDriver.h"
#include "support/TestSupport.h"

#include <chrono>
#include <thread>

// Everything below stays inside this file when unity builds join test files.
namespace output_driver_test {

namespace {

using zudtest::format16;
using zudtest::pcmBytes;

// Fixture for tests that drive a scripted unit by hand. The driver asks the factory built from
// m_script for its unit, so a test sets failures and rates there and reads back the counts of
// create, start and stop calls. Rendering happens when the test calls pull, so each expected
// sample can be worked out exactly.
class OutputDriverTest : public ::testing::Test {
protected:
    // The driver goes here, before the members are destroyed, so the script and the queued bytes
    // outlive everything that may still refer to them. A test that never called open deletes a
    // null pointer, which does nothing.
    void TearDown() override { delete m_driver; }

    // The script must be filled in before Init, because Init makes the first attempt to create and
    // start the unit. Failure settings that should hit that first attempt therefore have to be set
    // before this call.
    void open(int hardwareRate, int framesPerBuffer = 256) {
        m_script.sampleRate = hardwareRate;
        m_script.framesPerBuffer = framesPerBuffer;
        m_driver = new zud::RemoteIODriver(zudtest::manualFactory(m_script));
        m_driver->Init();
    }

    zud::MixerVoice* playing(const std::vector<std::int16_t>& samples, int channels = 2, int rate = 32000) {
        zud::MixerVoice* v = m_driver->CreateVoice(format16(channels, rate), nullptr);
        EXPECT_NE(v, nullptr);
        if (!v) return nullptr;
        // The bytes are kept for the whole test since a voice may read them long after this helper
        // returns. Adding to the end of a deque leaves references to its earlier elements valid,
        // so several voices can play at once.
        m_buffers.push_back(pcmBytes(samples));
        v->QueueBuffer(m_buffers.back().data(), static_cast<std::int32_t>(m_buffers.back().size()));
        v->Play();
        return v;
    }

    // Returns interleaved stereo, so a pull of n frames gives 2n samples: frame k has its left
    // sample at 2k and its right sample at 2k + 1.
    std::vector<std::int16_t> pull(int frames) { return m_script.last->pull(frames); }

    zudtest::UnitScript m_script;
    zud::RemoteIODriver* m_driver = nullptr;
    std::deque<std::vector<std::uint8_t>> m_buffers;
};

// The right channel is the negated left one, so swapped or merged channels show up at once. The
// product step * i has to fit in 16 bits; the largest use here is 100 * 199 = 19900.
std::vector<std::int16_t> stereoRamp(int frames, int step) {
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(static_cast<std::int16_t>(step * i));
        s.push_back(static_cast<std::int16_t>(-step * i));
    }
    return s;
}

TEST_F(OutputDriverTest, OpensTheUnitAsStereoAtTheHardwareRate) {
    open(44100, 512);
    EXPECT_TRUE(m_driver->UnitExists());
    EXPECT_TRUE(m_driver->IsOpened());
    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_TRUE(m_driver->IsConverting());
    EXPECT_EQ(m_driver->GetHardwareRate(), 44100.0);
    // The hardware rate cancels out of the render period below: 512 / 32000 s is 0.016 s, and
    // 0.016 * 16384 = 262.1, kept as 262. The period therefore depends on the buffer size and the
    // mixer rate alone.
    EXPECT_EQ(zud::GetMixerRate(), 32000);
    // 512 / 44100 s scaled by 44100 / 32000, in Q14.
    EXPECT_EQ(zud::GetRenderPeriod(), 262);
    EXPECT_EQ(m_script.creates, 1);
    EXPECT_EQ(m_script.startCalls, 1);
}

// Two pulls are joined to cover the seam between buffers. Frame 8, the first of the second pull,
// must be 700, which holds only if the last mix frame of the first pull was carried over, neither
// lost nor repeated.
TEST_F(OutputDriverTest, AtTheMixerRateTheOutputIsTheMixDelayedByOneFrame) {
    open(32000);
    playing(stereoRamp(64, 100));
    auto out = pull(8);
    auto more = pull(8);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(out[0], 0);
    for (int k = 1; k < 16; ++k) {
        EXPECT_EQ(out[2 * k], 100 * (k - 1)) << "frame " << k;
        EXPECT_EQ(out[2 * k + 1], -100 * (k - 1)) << "frame " << k;
    }
}

TEST_F(OutputDriverTest, ConvertsTo44100ByLinearInterpolation) {
    open(44100);
    zud::MixerVoice* v = playing(stereoRamp(200, 100));
    // The position runs one frame behind the mix, so frame k shows the ramp at k * 0.7256 - 1.
    // Frame 2 is at 1.451, giving 100 * 0.451 = 45, and frame 4 is at 2.902, giving 190. Frame 1
    // still lies between the initial silence and the ramp's first sample, both 0.
    const auto out = pull(5);
    // Step 11888 (32000 x 16384 / 44100): output frame k reads k x 11888 / 16384 frames into the mix.
    const std::int16_t expected[] = {0, 0, 45, 117, 190};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(out[2 * k], expected[k]) << "frame " << k;
    // Four bytes for each frame: two channels of 16 bits.
    EXPECT_EQ(m_driver->GetIntermediateSize(), 5 * 4) << "the first call's size";
    // Most of the ramp is still unplayed here; without this it would be mixed into the second part
    // of the test.
    m_driver->DestroyVoice(v);

    // One second of output takes 32000 frames of the mix, give or take one refill of the buffer.
    v = playing(zudtest::constantSamples(40000, 2, 1000));
    // 8820 pulls of 5 frames make 44100 output frames. Small pulls carry the fractional position
    // across thousands of seams, where a lost remainder would add up. The truncated step itself
    // costs under two frames: 44100 * 11888 / 16384 = 31998.3. The voice holds 40000 frames, so it
    // can't run dry and hide an error.
    for (int i = 0; i < 8820; ++i) pull(5);
    const int consumedFrames = v->GetConsumedBytes() / 4;
    EXPECT_GE(consumedFrames, 31990);
    EXPECT_LE(consumedFrames, 32010);
}

// The voice keeps its place while the output is stopped, so sound can go on later from where it
// left off instead of having silently played on.
TEST_F(OutputDriverTest, RendersSilenceWithoutAdvancingWhenNotRunning) {
    open(32000);
    zud::MixerVoice* v = playing(zudtest::constantSamples(100, 2, 10000));
    m_driver->StopOutput();
    EXPECT_FALSE(m_driver->IsRunning());
    EXPECT_EQ(m_script.stopCalls, 1);
    EXPECT_EQ(pull(16), std::vector<std::int16_t>(32, 0));
    EXPECT_EQ(v->GetConsumedBytes(), 0);

    // The fill value isn't zero, so even a write of silence into the buffer would be noticed. Four
    // stereo frames cover exactly these eight samples.
    std::vector<std::int16_t> untouched(8, 7);
    zud::RemoteIODriver::RenderCallback(nullptr, untouched.data(), 4);
    EXPECT_EQ(untouched, std::vector<std::int16_t>(8, 7)) << "no driver, no render";
}

TEST_F(OutputDriverTest, StopHoldsTheWatchdogAndStartFadesTheNextBufferIn) {
    open(32000);
    playing(zudtest::constantSamples(1000, 2, 10000));
    m_driver->StopOutput();
    EXPECT_TRUE(m_driver->IsStopRequested());
    // Either of these steps alone is longer than the second the watchdog waits, so only the stop
    // request can be holding it back. The one start call counted below is the one made by open.
    m_driver->Update(2.0f);
    m_driver->Update(2.0f);
    EXPECT_FALSE(m_driver->IsRunning()) << "a requested stop is not undone by the watchdog";
    EXPECT_EQ(m_script.startCalls, 1);

    m_driver->StartOutput();
    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_FALSE(m_driver->IsStopRequested());
    // The constant input makes the gain readable straight from the output: frame 3 is 10000 * 3 /
    // 8 = 3750. The fade takes its length from the buffer being rendered, eight frames here.
    const auto in = pull(8);
    // Frame k scaled by k / 8 (the output trails the mix by one frame).
    const std::int16_t fadeIn[] = {0, 1250, 2500, 3750, 5000, 6250, 7500, 8750};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(in[2 * k], fadeIn[k]) << "frame " << k;
    EXPECT_EQ(pull(8), std::vector<std::int16_t>(16, 10000)) << "only one buffer fades";

    m_driver->FadeOutNextBuffer();
    const auto out = pull(8);
    // The ramp starts at full level and its last frame is still at 1250, one eighth, not at zero.
    const std::int16_t fadeOut[] = {10000, 8750, 7500, 6250, 5000, 3750, 2500, 1250};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(out[2 * k], fadeOut[k]) << "frame " << k;

    m_driver->FadeOutNextBuffer();
    m_driver->FadeInNextBuffer();
    // Index 2 is the left sample of frame 1, where the two fades differ clearly: 1250 for a
    // fade-in, 8750 for a fade-out. The full level in the following buffer shows that the fade-out
    // was dropped and not merely postponed.
    EXPECT_EQ(pull(8)[2], 1250) << "fade-in wins and clears both";
    EXPECT_EQ(pull(8)[2], 10000);
}

TEST_F(OutputDriverTest, WatchdogGivesUpAfterFiveFailedOpens) {
    // Set before open so that the attempt made by Init fails as well. The creates counter includes
    // failed attempts.
    m_script.failCreates = 100;
    open(32000);
    EXPECT_FALSE(m_driver->UnitExists());
    EXPECT_FALSE(m_driver->IsOpened());
    EXPECT_EQ(m_driver->CreateVoice(format16(2, 32000), nullptr), nullptr) << "no unit, no voice";
    EXPECT_EQ(m_script.creates, 1);

    m_driver->Update(0.5f);
    // The two halves add up to exactly 1.0, which isn't yet more than a second; the next 0.1
    // crosses the limit, triggers an attempt and sets the timer back to 0.
    m_driver->Update(0.5f);
    EXPECT_EQ(m_script.creates, 1) << "the watchdog waits more than a second";
    EXPECT_FLOAT_EQ(m_driver->GetWatchdogTime(), 1.0f);
    m_driver->Update(0.1f);
    EXPECT_EQ(m_script.creates, 2);
    EXPECT_EQ(m_driver->GetRestartAttempts(), 1);
    EXPECT_FLOAT_EQ(m_driver->GetWatchdogTime(), 0.0f);
    // Ten steps, each long enough for an attempt, yet only four are made. With the one above that
    // is five restarts, and together with the attempt in Init, which isn't counted as a restart,
    // six creations.
    for (int i = 0; i < 10; ++i) m_driver->Update(1.1f);
    EXPECT_EQ(m_driver->GetRestartAttempts(), 5);
    EXPECT_EQ(m_script.creates, 6);

    // From here a creation would succeed, so the unchanged count proves that the limit on
    // attempts, and not another failure, keeps the driver silent. StartOutput doesn't lift that
    // limit.
    m_script.failCreates = 0;
    m_driver->Update(1.1f);
    m_driver->StartOutput();
    EXPECT_EQ(m_script.creates, 6) << "silent for good";
    EXPECT_FALSE(m_driver->IsRunning());
}

// The single failure is used up by Init, so the watchdog's first attempt succeeds. It leaves the
// restart count at 0, and voices can be created from then on.
TEST_F(OutputDriverTest, WatchdogOpensAUnitThatFailedAtFirst) {
    m_script.failCreates = 1;
    open(32000);
    EXPECT_FALSE(m_driver->IsOpened());
    m_driver->Update(1.1f);
    EXPECT_TRUE(m_driver->IsOpened());
    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_EQ(m_driver->GetRestartAttempts(), 0);
    EXPECT_NE(m_driver->CreateVoice(format16(2, 32000), nullptr), nullptr);
}

TEST_F(OutputDriverTest, WatchdogRestartsAUnitWhoseStartFailed) {
    open(32000);
    m_driver->StopOutput();
    // Set after open, since the start made by Init would otherwise use up the failure. Once the
    // list is empty, starts succeed again.
    m_script.startResults = {false};
    m_driver->StartOutput();
    EXPECT_FALSE(m_driver->IsRunning());
    // StartOutput withdraws the stop request even when the unit refuses to start. That is what
    // lets the watchdog take over; with the request still set it would hold back.
    EXPECT_FALSE(m_driver->IsStopRequested());
    EXPECT_EQ(m_driver->GetRestartAttempts(), 1);
    m_driver->Update(1.1f);
    EXPECT_TRUE(m_driver->IsRunning());
    // One start from open, the failed one, and the one by the watchdog.
    EXPECT_EQ(m_script.startCalls, 3);
    m_driver->Update(1.1f);
    EXPECT_EQ(m_script.startCalls, 3) << "a running unit is left alone";
}

TEST_F(OutputDriverTest, FiveFailedStartsLeaveTheDriverSilent) {
    open(32000);
    m_driver->StopOutput();
    // StartOutput uses the first failure and the watchdog the other four. Unlike a failed creation
    // in Init, a failed StartOutput counts as an attempt, so the limit of five is reached after
    // four updates. Start calls: 1 from open + 5 = 6.
    m_script.startResults = {false, false, false, false, false};
    m_driver->StartOutput();
    for (int i = 0; i < 6; ++i) m_driver->Update(1.1f);
    EXPECT_EQ(m_driver->GetRestartAttempts(), 5);
    EXPECT_EQ(m_script.startCalls, 6);
    // The scripted failures are used up and a sixth start would succeed, so the count staying at 6
    // comes from the limit.
    m_driver->StartOutput();
    m_driver->Update(1.1f);
    EXPECT_EQ(m_script.startCalls, 6);
    EXPECT_FALSE(m_driver->IsRunning());
}

TEST_F(OutputDriverTest, FailedIntermediateBufferSilencesEveryLaterRender) {
    open(44100);
    playing(zudtest::constantSamples(1000, 2, 10000));
    {
        // The failing allocator is in force only inside this block. The second pull runs with a
        // working one and must still be silent: the size of -1 records the failure, so the audio
        // thread doesn't retry the allocation with each buffer.
        zudtest::ReallocHookGuard guard(&zudtest::failingRealloc);
        EXPECT_EQ(pull(8), std::vector<std::int16_t>(16, 0));
    }
    EXPECT_EQ(m_driver->GetIntermediateSize(), -1);
    EXPECT_EQ(pull(8), std::vector<std::int16_t>(16, 0));
}

TEST_F(OutputDriverTest, ListenerParametersReachTheMix) {
    open(32000);
    const float position[3] = {10.0f, 0.0f, 0.0f};
    m_driver->SetListenerParameter(zud::ELP_POSITION, position);
    // A null value and the unknown parameter 99 must both be ignored. The position read back at
    // the end is still 10, and the gain heard below depends on it.
    m_driver->SetListenerParameter(zud::ELP_POSITION, nullptr);
    const std::int32_t model = 6;
    m_driver->SetListenerParameter(99, &model);
    m_driver->SetListenerParameter(zud::ELP_DISTANCE_MODEL, &model);
    playing(zudtest::constantSamples(100, 1, 10000), 1);
    // Index 2 is the left sample of frame 1, as frame 0 is the delay. With the gain 0.1 held as
    // 1638 / 16384, the sample is 10000 * 1638 / 16384 = 999.8, cut to 999.
    const auto out = pull(4);
    // Source 10 to the listener's left: distance gain 0.1 (1638), all of it on the left.
    EXPECT_EQ(out[2], 999);
    EXPECT_EQ(out[3], 0);

    const float doppler = 0.0f;
    const float speed = 343.0f;
    const float orientation[6] = {1, 0, 0, 0, 1, 0};
    m_driver->SetListenerParameter(zud::ELP_DOPPLER_FACTOR, &doppler);
    m_driver->SetListenerParameter(zud::ELP_SPEED_OF_SOUND, &speed);
    m_driver->SetListenerParameter(zud::ELP_ORIENTATION, orientation);
    // The listener is shared with the render callback, so it is copied under the mutex and
    // compared after the lock is released.
    m_driver->m_mutex.Lock();
    const zud::Listener l = m_driver->GetListener();
    m_driver->m_mutex.Unlock();
    EXPECT_EQ(l.dopplerFactor, 0.0f);
    EXPECT_EQ(l.speedOfSound, 343.0f);
    EXPECT_EQ(l.position[0], 10.0f);
    EXPECT_EQ(l.orientation[0], 1.0f);
    EXPECT_EQ(l.orientation[2], 0.0f);
}

TEST_F(OutputDriverTest, VoicesAreListedInCreationOrderUntilDestroyed) {
    open(32000);
    zud::MixerVoice* a = m_driver->CreateVoice(format16(2, 32000), nullptr);
    zud::MixerVoice* b = m_driver->CreateVoice(format16(1, 22050), nullptr);
    zud::MixerVoice* c = m_driver->CreateVoice(format16(2, 44100), nullptr);
    // Copies the list while holding the mutex, so the comparison works on a snapshot and the lock
    // isn't held during it.
    auto listed = [&] {
        m_driver->m_mutex.Lock();
        std::vector<zud::MixerVoice*> v(m_driver->GetVoices().begin(), m_driver->GetVoices().end());
        m_driver->m_mutex.Unlock();
        return v;
    };
    EXPECT_EQ(listed(), (std::vector<zud::MixerVoice*>{a, b, c}));
    m_driver->DestroyVoice(b);
    m_driver->DestroyVoice(nullptr);
    EXPECT_EQ(listed(), (std::vector<zud::MixerVoice*>{a, c}));
    // Two voices still exist when the unit is closed. Closing differs from a failed creation: the
    // later update of five seconds would trigger the watchdog after a failure, but a closed driver
    // stays closed.
    m_driver->Close();
    EXPECT_FALSE(m_driver->UnitExists());
    EXPECT_EQ(m_driver->CreateVoice(format16(2, 32000), nullptr), nullptr);
    m_driver->Update(5.0f);
    EXPECT_FALSE(m_driver->UnitExists()) << "a closed unit is not reopened";
}

// Real platform sinks, each on its own audio thread.
class PlatformSinkTest : public ::testing::Test {
protected:
    // The sink configuration is static and shared by every driver in the process, so each test
    // puts back what it found; otherwise later tests would open their drivers on this one's sink.
    void SetUp() override { m_saved = zud::RemoteIODriver::GetSinkConfig(); }
    void TearDown() override {
        delete m_driver;
        zud::RemoteIODriver::SetSinkConfig(m_saved);
    }

    void open(const std::string& backend, bool realTime, const std::string& wavPath = "") {
        platform::audio::SinkConfig config;
        config.backend = backend;
        config.realTime = realTime;
        config.wavPath = wavPath;
        config.format.sampleRate = 44100;
        config.format.framesPerBuffer = 256;
        // This driver is built without a factory, so the shared configuration is how the test
        // picks its sink. It has to be in place before Init opens the unit.
        zud::RemoteIODriver::SetSinkConfig(config);
        m_driver = new zud::RemoteIODriver();
        m_driver->Init();
        ASSERT_TRUE(m_driver->IsRunning());
    }

    // Waits for progress of the audio thread instead of a fixed time, so a slow machine only makes
    // the test slower. The deadline turns a stalled thread into a failed expectation instead of a
    // hang.
    bool waitForFrames(std::uint64_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_driver->GetUnit()->framesRendered() >= frames) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The bytes stay the caller's and must outlive the driver or the voice. Locals of a test are
    // gone before TearDown runs, which is why tests using this helper delete the driver
    // themselves.
    zud::MixerVoice* playing(const std::vector<std::uint8_t>& bytes, int channels) {
        zud::MixerVoice* v = m_driver->CreateVoice(format16(channels, 32000), nullptr);
        v->QueueBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        v->Play();
        return v;
    }

    platform::audio::SinkConfig m_saved;
    zud::RemoteIODriver* m_driver = nullptr;
};

TEST_F(PlatformSinkTest, NullSinkPullsTheMixOnItsThread) {
    open("null", true);
    EXPECT_STREQ(m_driver->GetUnit()->backendName(), "null");
    EXPECT_EQ(m_driver->GetHardwareRate(), 44100.0);
    EXPECT_EQ(zud::GetRenderPeriod(), 131);
    const auto bytes = pcmBytes(zudtest::constantSamples(32000, 2, 1000));
    zud::MixerVoice* v = playing(bytes, 2);
    // Counted after the voice has started, so the 4096 frames awaited, 16 buffers of 256, include
    // buffers rendered with the voice in the mix.
    const std::uint64_t start = m_driver->GetUnit()->framesRendered();
    ASSERT_TRUE(waitForFrames(start + 4096));
    EXPECT_GT(v->GetConsumedBytes(), 0);
    m_driver->StopOutput();
    // Read after the stop, so a buffer still under way isn't mistaken for progress. A running unit
    // would render about five buffers in the 30 ms that follow, at 5.8 ms each, and the one-second
    // voice is far from its end.
    const std::int32_t consumed = v->GetConsumedBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(v->GetConsumedBytes(), consumed) << "a stopped unit pulls nothing";
    delete m_driver;
    // Cleared so that TearDown doesn't delete the driver a second time.
    m_driver = nullptr;
}

TEST_F(PlatformSinkTest, WavSinkRecordsTheConvertedMix) {
    qxtest::TempDir dir;
    const std::string path = dir.file("out.wav");
    open("wav", true, path);
    const auto bytes = pcmBytes(zudtest::constantSamples(32000, 2, 10000));
    playing(bytes, 2);
    const std::uint64_t start = m_driver->GetUnit()->framesRendered();
    ASSERT_TRUE(waitForFrames(start + 4096));
    delete m_driver; // closing the unit finishes the file
    m_driver = nullptr;

    const std::string file = qxtest::readFileBytes(path);
    ASSERT_GT(file.size(), 44u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    // Reads n bytes as a little-endian number, starting from the highest. The cast to an unsigned
    // byte prevents sign extension: 44 AC 00 00 must give 44100, although AC is negative as a
    // signed char.
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(file[at + i]);
        return v;
    };
    EXPECT_EQ(le(22, 2), 2u);
    EXPECT_EQ(le(24, 4), 44100u);
    EXPECT_EQ(le(40, 4), file.size() - 44);
    // Counts samples, not frames: 4096 awaited stereo frames bring about 8192 samples, so the
    // threshold of 4096 leaves ample room for silence at the start.
    std::size_t full = 0;
    bool inRange = true;
    for (std::size_t at = 44; at + 1 < file.size(); at += 2) {
        const auto s = static_cast<std::int16_t>(le(at, 2));
        if (s == 10000) ++full;
        if (s < 0 || s > 10000) inRange = false;
    }
    EXPECT_GT(full, 4096u) << "the tone at its level";
    EXPECT_TRUE(inRange) << "only silence, the tone and the one interpolated step between";
}

TEST_F(PlatformSinkTest, RenderWaitsForTheDriverMutex) {
    open("null", false);
    platform::audio::IAudioSink* unit = m_driver->GetUnit();
    ASSERT_TRUE(waitForFrames(1024));
    // Taken from the test thread to stand in for game code that holds the mutex; the render
    // callback has to wait for it before it mixes.
    m_driver->m_mutex.Lock();
    const std::uint64_t held = unit->framesRendered();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t after = unit->framesRendered();
    // Released before the wait below, which could otherwise never see new frames and would run
    // into its deadline.
    m_driver->m_mutex.Unlock();
    // At most the buffer that was already past the mix when the lock was taken.
    EXPECT_LE(after - held, 256u);
    EXPECT_TRUE(waitForFrames(after + 2048)) << "rendering goes on once the mutex is free";
}

TEST_F(PlatformSinkTest, VoicesChangeSafelyWhileTheAudioThreadMixes) {
    open("null", false);
    const auto mono = pcmBytes(zudtest::constantSamples(4000, 1, 3000));
    const auto stereo = pcmBytes(zudtest::constantSamples(4000, 2, -3000));
    const int rates[] = {8000, 22050, 32000, 44100, 48000};
    std::vector<zud::MixerVoice*> voices;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        // Channel count and rate cycle with periods 2 and 5, so ten rounds go through all ten
        // combinations.
        const int channels = 1 + round % 2;
        zud::MixerVoice* v = m_driver->CreateVoice(format16(channels, rates[round % 5]), nullptr);
        ASSERT_NE(v, nullptr);
        // Sizes of 1000, 1200 and 1400 bytes are whole frames for one and for two channels, and
        // lie well within both source buffers.
        for (int i = 0; i < 3; ++i) v->QueueBuffer((channels == 1 ? mono : stereo).data(), 1000 + 200 * i);
        v->Play();
        v->SetGain(0.1f * static_cast<float>(round % 11));
        v->SetPitch(0.5f + 0.1f * static_cast<float>(round % 15));
        const float position[3] = {static_cast<float>(round % 7) - 3.0f, 0.0f, 1.0f};
        v->SetParameter(zud::EVP_POSITION, position);
        m_driver->SetListenerParameter(zud::ELP_VELOCITY, position);
        voices.push_back(v);
        if (voices.size() > 12) {
            // The list has 13 voices whenever this runs, and stepping by 7 moves the victim around
            // in it, so voices are removed from the front, the middle and the end. Two rounds in
            // three destroy the voice without stopping it first, while the audio thread may be
            // mixing it.
            const std::size_t victim = static_cast<std::size_t>(round * 7) % voices.size();
            if (round % 3 == 0) voices[victim]->Stop();
            m_driver->DestroyVoice(voices[victim]);
            voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        // Refills keep older voices busy so that the mix has work throughout. Mono voices get the
        // stereo bytes too, which doesn't matter as no output value is checked here.
        for (zud::MixerVoice* w : voices)
            if (w->HasFreeSlot()) w->QueueBuffer(stereo.data(), 4000);
        ++round;
    }
    // Destruction starts in the 13th round, so more than 20 rounds make sure that voices were
    // removed as well as added.
    EXPECT_GT(round, 20);
    EXPECT_GT(m_driver->GetUnit()->framesRendered(), 0u);
    delete m_driver; // before the queued bytes go
    m_driver = nullptr;
}

} // namespace

}  // namespace output_driver_test
