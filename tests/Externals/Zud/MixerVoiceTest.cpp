// The fixed-point mixer: gains, clipping, ramps, fades, resampling and the voice life cycle,
// against samples computed by hand.
#include "ZudMixerTestUtil.h"

#include "ZudOutputDriver.h"

#include <array>
#include <cmath>
#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace mixer_voice_test {

namespace {

using zudtest::format16;
using zudtest::pcmBytes;

// Gives each test a fresh driver and calls Mix directly, so a test decides how many frames are
// rendered and when.
class MixerTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so tests can use m_driver without
    // checking it.
    void SetUp() override {
        m_driver = new zud::RemoteIODriver(zudtest::manualFactory(m_script));
        m_driver->Init();
        ASSERT_TRUE(m_driver->UnitExists());
    }
    // Runs before the fixture's members are destroyed, so the script and the queued bytes outlive
    // the driver.
    void TearDown() override { delete m_driver; }

    // A null queueLength selects the default number of slots, which VoiceLifeCycle finds to be 3.
    zud::MixerVoice* voice(const zud::SoundFormat& format, const std::int32_t* queueLength = nullptr) {
        zud::MixerVoice* v = m_driver->CreateVoice(format, queueLength);
        EXPECT_NE(v, nullptr);
        return v;
    }

    // Keeps the bytes alive for as long as the test runs.
    void queue(zud::MixerVoice* v, const std::vector<std::int16_t>& samples) {
        // Growing a deque at its end leaves the existing elements where they are, so the data()
        // pointers handed out earlier remain valid.
        m_buffers.push_back(pcmBytes(samples));
        v->QueueBuffer(m_buffers.back().data(), static_cast<std::int32_t>(m_buffers.back().size()));
    }

    // Renders interleaved stereo. The buffer starts with a non-zero pattern, so samples that Mix
    // fails to write can't pass for silence. The driver's mutex is held around the call, as Mix
    // works on the driver's voices.
    std::vector<std::int16_t> mix(int frames) {
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0x5A5A);
        m_driver->m_mutex.Lock();
        zud::Mix(m_driver, out.data(), frames);
        m_driver->m_mutex.Unlock();
        return out;
    }

    zudtest::UnitScript m_script;
    zud::RemoteIODriver* m_driver = nullptr;
    std::deque<std::vector<std::uint8_t>> m_buffers;
};

// Left rises by stepValue per frame from offset, and a second channel carries the negated value.
// The last value, offset + stepValue x (frames - 1), has to fit in 16 bits or the cast would
// change it; the largest used here is 100 x 299 = 29900.
std::vector<std::int16_t> ramp(int frames, int channels, int stepValue, int offset = 0) {
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(static_cast<std::int16_t>((c == 0 ? 1 : -1) * (offset + stepValue * i)));
    return s;
}

// At gain 0.5, -3 x 8192 >> 14 is -1.5 rounded down to -2, while 3 gives 1. Gain 3.0 is clamped to
// 1 and copies the source.
TEST_F(MixerTest, CopiesStereoSamplesScaledByTheGain) {
    const std::vector<std::int16_t> source = {1000, -1000, 32767, -32768, -3, 3, 12345, 0};
    struct Case {
        float gain;
        std::vector<std::int16_t> expected;
    };
    // Products are shifted right by 14: negative values round towards minus infinity.
    const Case cases[] = {
        {1.0f, {1000, -1000, 32767, -32768, -3, 3, 12345, 0}},
        {0.5f, {500, -500, 16383, -16384, -2, 1, 6172, 0}},
        {0.25f, {250, -250, 8191, -8192, -1, 0, 3086, 0}},
        {0.0f, {0, 0, 0, 0, 0, 0, 0, 0}},
        {3.0f, {1000, -1000, 32767, -32768, -3, 3, 12345, 0}},
    };
    for (const Case& c : cases) {
        // A new voice starts directly at its gain; changing the gain of a playing one would ramp.
        // Mixing exactly the four queued frames also keeps the fade for a dry queue out of the
        // result.
        zud::MixerVoice* v = voice(format16(2, 32000));
        v->SetGain(c.gain);
        queue(v, source);
        v->Play();
        EXPECT_EQ(mix(4), c.expected) << "gain " << c.gain;
        m_driver->DestroyVoice(v);
    }
}

TEST_F(MixerTest, PansAMonoVoiceAtTheListenerToTheCentre) {
    zud::MixerVoice* v = voice(format16(1, 32000));
    queue(v, {16384, -16384, 1000});
    v->Play();
    // Pan gains sqrt(0.5) = 11585 on both sides; distance gain clamped to the reference distance.
    EXPECT_EQ(mix(3), (std::vector<std::int16_t>{11585, 11585, -11585, -11585, 707, 707}));
}

// The voices are summed in a wider type and limited once at the end: 30000 + 30000 = 60000 becomes
// 32767, where a 16-bit sum would wrap to -5536. The small pair shows that sums within range pass
// unchanged.
TEST_F(MixerTest, ClipsTwoFullScaleVoicesInsteadOfWrapping) {
    for (int i = 0; i < 2; ++i) {
        zud::MixerVoice* v = voice(format16(2, 32000));
        queue(v, {30000, -30000, 32767, -32768, 100, -100});
        v->Play();
    }
    EXPECT_EQ(mix(3), (std::vector<std::int16_t>{32767, -32768, 32767, -32768, 200, -200}));
}

// The increment is added before a frame is scaled, so frame 0 already has gain 16384 - 85 = 16299,
// giving 9948. After 96 steps the gain is 8224, not 8192, because the division drops its
// remainder; frame 96 then takes the exact target. The 400 queued frames exceed the 178 mixed, so
// no end fade interferes.
TEST_F(MixerTest, RampsAGainChangeOverThreeMilliseconds) {
    zud::MixerVoice* v = voice(format16(2, 32000));
    ASSERT_EQ(v->GetRampLength(), 96);
    queue(v, zudtest::constantSamples(400, 2, 10000));
    v->Play();
    const auto before = mix(50);
    EXPECT_EQ(before[0], 10000) << "the first mix starts at the gain";
    EXPECT_EQ(before[99], 10000);
    v->SetGain(0.5f);
    const auto out = mix(128);
    // Increment (8192 - 16384) / 96 = -85 per frame, then the new gain holds.
    const std::pair<int, std::int16_t> checks[] = {{0, 9948}, {47, 7509}, {95, 5019}, {96, 5000}, {127, 5000}};
    for (auto [frame, value] : checks) {
        EXPECT_EQ(out[2 * frame], value) << "frame " << frame;
        EXPECT_EQ(out[2 * frame + 1], value) << "frame " << frame;
    }
}

// The mixer sees that the queue holds fewer frames than requested and places the fade so that it
// ends with the last one. The truncated increment leaves a small rest: 16384 - 96 x 170 = 64, so
// frame 199 is 10000 x 64 >> 14 = 39 and not 0.
TEST_F(MixerTest, FadesOutOverTheLastFramesWhenTheQueueRunsDry) {
    struct Case {
        const char* what;
        int queued;
        int mixed;
        std::vector<std::pair<int, std::int16_t>> checks;
    };
    const Case cases[] = {
        // Fade over the last 96 frames (104..199): -170 per frame.
        {"long", 200, 256, {{0, 10000}, {103, 10000}, {104, 9896}, {199, 39}, {200, 0}, {255, 0}}},
        // Fewer frames than the ramp: fade over all 50, -327 per frame.
        {"short", 50, 128, {{0, 9800}, {49, 20}, {50, 0}, {127, 0}}},
    };
    for (const Case& c : cases) {
        zud::MixerVoice* v = voice(format16(2, 32000));
        queue(v, zudtest::constantSamples(c.queued, 2, 10000));
        v->Play();
        ASSERT_EQ(v->GetState(), zud::EVS_PLAYING);
        const auto out = mix(c.mixed);
        for (auto [frame, value] : c.checks) EXPECT_EQ(out[2 * frame], value) << c.what << " frame " << frame;
        EXPECT_EQ(v->GetState(), zud::EVS_STOPPED) << c.what << ": a drained voice reports stopped";
        // Four bytes per stereo frame. The silence after the end does not count as consumed.
        EXPECT_EQ(v->GetConsumedBytes(), c.queued * 4) << c.what;
        m_driver->DestroyVoice(v);
    }
}

// The first Play starts at full gain, but resuming after a pause climbs from 0. The pause itself
// has no fade: the next mix is silent at once and the position holds at 10 frames x 4 bytes = 40.
// On resuming, frame 0 has gain 170, so 10000 x 170 >> 14 = 103, and frame 96 reaches the full
// value.
TEST_F(MixerTest, PauseAndPlayRampFromSilence) {
    zud::MixerVoice* v = voice(format16(2, 32000));
    queue(v, zudtest::constantSamples(400, 2, 10000));
    v->Play();
    EXPECT_EQ(mix(10)[0], 10000);
    v->Pause();
    EXPECT_EQ(v->GetState(), zud::EVS_PAUSED);
    EXPECT_EQ(mix(10), std::vector<std::int16_t>(20, 0)) << "a paused voice is not mixed";
    EXPECT_EQ(v->GetConsumedBytes(), 40) << "and does not advance";
    v->Play();
    const auto out = mix(100);
    // From 0 up by 16384 / 96 = 170 per frame.
    EXPECT_EQ(out[0], 103);
    EXPECT_EQ(out[2 * 95], 9960);
    EXPECT_EQ(out[2 * 96], 10000);
}

// The step is the source rate over the 32000 Hz output rate, times the pitch, in Q14: 48000 gives
// 24576 and 44100 gives 22579. Each output frame reads the source at frame x step and interpolates
// between the two source frames around it. The pitch limits hold the step at 1 or above here, so
// even pitch 0 creeps forward.
TEST_F(MixerTest, ResamplesByLinearInterpolation) {
    struct Case {
        const char* what;
        int channels;
        int rate;
        float pitch;
        std::int32_t step;
        int frames;
        int sourceStep;
        int offset;
        std::vector<std::array<int, 3>> checks; // frame, left, right
    };
    // Sources are ramps (offset + sourceStep x frame; negated on the right), so interpolated
    // values are easy to state. Shifts round towards minus infinity on the negative side.
    const Case cases[] = {
        {"16 kHz", 2, 16000, 1.0f, 8192, 100, 100, 0, {{0, 0, 0}, {1, 50, -50}, {2, 100, -100}, {63, 3150, -3150}}},
        {"48 kHz mono, hard right", 1, 48000, 1.0f, 24576, 300, 100, 0, {{0, 0, 0}, {1, 0, 150}, {2, 0, 300}, {63, 0, 9450}}},
        // Step 22579: frame 3 is source position 4 + 2201/16384.
        {"44.1 kHz", 2, 44100, 1.0f, 22579, 300, 100, 0, {{1, 137, -138}, {2, 275, -276}, {3, 413, -414}}},
        {"pitch 0.5", 2, 32000, 0.5f, 8192, 100, 100, 0, {{1, 50, -50}, {63, 3150, -3150}}},
        {"pitch 2.5 plays at 2.0", 2, 32000, 2.5f, 32768, 300, 100, 0, {{1, 200, -200}, {63, 12600, -12600}}},
        {"pitch 0 plays at 1/16384", 2, 32000, 0.0f, 1, 20, 1000, 5000,
         {{0, 5000, -5000}, {16, 5000, -5001}, {17, 5001, -5002}, {63, 5003, -5004}}},
    };
    for (const Case& c : cases) {
        zud::MixerVoice* v = voice(format16(c.channels, c.rate));
        if (c.channels == 1) {
            // A mono voice is always panned, so it is placed where one side gets gain 0 and the
            // other exactly 1; the checked values then show the interpolation alone.
            const float right[3] = {1.0f, 0.0f, 0.0f};
            const std::int32_t relative = 1;
            v->SetParameter(zud::EVP_RELATIVE, &relative);
            v->SetParameter(zud::EVP_POSITION, right); // hard right, distance 1: gain 1 on the right only
        }
        v->SetPitch(c.pitch);
        queue(v, ramp(c.frames, c.channels, c.sourceStep, c.offset));
        v->Play();
        const auto out = mix(64);
        EXPECT_EQ(v->GetStep(), c.step) << c.what;
        for (const auto& [frame, left, right] : c.checks) {
            EXPECT_EQ(out[2 * frame], left) << c.what << " frame " << frame;
            EXPECT_EQ(out[2 * frame + 1], right) << c.what << " frame " << frame;
        }
        // The voice still has source frames left after 64 output frames and would be added to the
        // next case's output.
        m_driver->DestroyVoice(v);
    }
}

// Three slots of five frames form one ramp, read at half speed. The first call ends at position
// 1.5, so the fraction must survive into the second. Output frame 9 lies at 4.5 and needs the last
// frame of one slot and the first of the next; any slip at either seam breaks the 500 x k
// sequence.
TEST_F(MixerTest, ResamplingCarriesThePositionAcrossCallsAndSlots) {
    zud::MixerVoice* v = voice(format16(2, 16000));
    const auto source = ramp(15, 2, 1000);
    for (int slot = 0; slot < 3; ++slot)
        queue(v, std::vector<std::int16_t>(source.begin() + slot * 10, source.begin() + slot * 10 + 10));
    v->Play();
    std::vector<std::int16_t> out = mix(3);
    const auto rest = mix(17);
    out.insert(out.end(), rest.begin(), rest.end());
    for (int k = 0; k < 20; ++k) EXPECT_EQ(out[2 * k], 500 * k) << "frame " << k;
    // Half a source frame per output frame: 10 frames of 4 bytes taken.
    EXPECT_EQ(v->GetConsumedBytes(), 40);
    // Ten frames taken empty the first two slots of five, so the queue that was full has room
    // again.
    EXPECT_TRUE(v->HasFreeSlot());
}

// Output frame 7 reads position 3.5, between source frames 3 and 4. Frame 8 would read position 4,
// which has no following frame, so the voice ends there although source frame 4 was never reached
// exactly. Frame 2 has value 1000 and gain 16384 - 3 x 2048 = 10240, hence 625.
TEST_F(MixerTest, ResamplingStopsWhereTheLastFrameLacksItsNeighbour) {
    zud::MixerVoice* v = voice(format16(2, 16000));
    queue(v, ramp(5, 2, 1000));
    v->Play();
    const auto out = mix(16);
    // Frames 0..7 have both neighbours; they fade out by 16384 / 8 = 2048 per frame.
    const std::pair<int, std::int16_t> checks[] = {{0, 0}, {1, 375}, {2, 625}, {6, 375}, {7, 0}, {8, 0}, {15, 0}};
    for (auto [frame, value] : checks) EXPECT_EQ(out[2 * frame], value) << "frame " << frame;
    EXPECT_EQ(v->GetState(), zud::EVS_STOPPED);
}

// The voice is created and accepts data, yet the mixer neither adds it nor advances it. The queued
// bytes are all non-zero, so misreading them as 16-bit samples would be heard.
TEST_F(MixerTest, EightBitVoiceStaysSilent) {
    zud::SoundFormat f = format16(1, 32000);
    f.bitsPerSample = 8;
    zud::MixerVoice* v = voice(f);
    queue(v, zudtest::constantSamples(100, 1, 0x7070));
    v->Play();
    EXPECT_EQ(mix(32), std::vector<std::int16_t>(64, 0));
    EXPECT_EQ(v->GetConsumedBytes(), 0);
}

// For a mono voice these settings would pan to the right, attenuate with distance, put the
// listener outside the outer cone and raise the pitch as the source approaches. A stereo voice
// must come out sample for sample, with a step of exactly 1.
TEST_F(MixerTest, StereoVoiceIgnoresPositionConeDistanceAndDoppler) {
    zud::MixerVoice* v = voice(format16(2, 32000));
    const float far[3] = {100.0f, 0.0f, 0.0f};
    const float fast[3] = {-30.0f, 0.0f, 0.0f};
    const float facing[3] = {1.0f, 0.0f, 0.0f};
    const float rolloff = 10.0f, inner = 10.0f, outer = 20.0f;
    v->SetParameter(zud::EVP_POSITION, far);
    v->SetParameter(zud::EVP_VELOCITY, fast);
    v->SetParameter(zud::EVP_DIRECTION, facing);
    v->SetParameter(zud::EVP_ROLLOFF, &rolloff);
    v->SetParameter(zud::EVP_CONE_INNER, &inner);
    v->SetParameter(zud::EVP_CONE_OUTER, &outer);
    queue(v, {1000, 2000, 3000, 4000});
    v->Play();
    EXPECT_EQ(mix(2), (std::vector<std::int16_t>{1000, 2000, 3000, 4000}));
    EXPECT_EQ(v->GetStep(), 16384);
    EXPECT_EQ(v->GetDopplerRatio(), 16384);
}

// The slot size is a quarter of the voice's own data rate, 44100 x 4 / 4 bytes, and the ramp is 3
// ms at its own sample rate, 132.3 cut to 132. The reported state combines the last command with
// the queue's content, so the order of the calls below matters.
TEST_F(MixerTest, VoiceLifeCycle) {
    zud::MixerVoice* v = voice(format16(2, 44100));
    EXPECT_EQ(v->GetVoiceNumber(), 1);
    EXPECT_EQ(voice(format16(1, 22050))->GetVoiceNumber(), 2);
    EXPECT_EQ(m_driver->GetNextVoiceNumber(), 3);
    EXPECT_EQ(v->GetQueueLength(), 3);
    EXPECT_EQ(v->GetSlotBytes(), 44100) << "a quarter second";
    EXPECT_EQ(v->GetRampLength(), 132);
    EXPECT_TRUE(v->UsesQueue());

    EXPECT_EQ(v->GetState(), zud::EVS_IDLE);
    v->Pause();
    EXPECT_EQ(v->GetState(), zud::EVS_IDLE) << "only a playing voice pauses";
    v->Play();
    // The request to play is remembered: once buffers arrive, the state turns to playing without a
    // second Play.
    EXPECT_EQ(v->GetState(), zud::EVS_STOPPED) << "playing with nothing queued";
    const std::vector<std::uint8_t> bytes(64, 1);
    v->QueueBuffer(bytes.data(), 0);
    v->QueueBuffer(nullptr, 64);
    EXPECT_EQ(v->GetState(), zud::EVS_STOPPED) << "empty buffers are not queued";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(v->HasFreeSlot());
        v->QueueBuffer(bytes.data(), 64);
    }
    EXPECT_FALSE(v->HasFreeSlot());
    EXPECT_EQ(v->GetState(), zud::EVS_PLAYING);
    v->Pause();
    EXPECT_EQ(v->GetState(), zud::EVS_PAUSED);
    v->Play();
    v->SetConsumedBytes(12);
    EXPECT_EQ(v->GetConsumedBytes(), 12);
    // Stop empties the queue and zeroes the consumed count, but keeps the slots for reuse.
    v->Stop();
    EXPECT_EQ(v->GetState(), zud::EVS_STOPPED);
    EXPECT_EQ(v->GetConsumedBytes(), 0);
    EXPECT_TRUE(v->HasFreeSlot());
    v->QueueBuffer(bytes.data(), 64);
    // Reset goes further than Stop and returns the voice to idle, as if never played; the queue
    // itself still exists. ClearQueue below removes it, so there is no slot left to fill.
    v->Reset();
    EXPECT_EQ(v->GetState(), zud::EVS_IDLE);
    EXPECT_TRUE(v->HasFreeSlot()) << "reset drops the queue";
    v->ClearQueue();
    EXPECT_FALSE(v->HasFreeSlot()) << "no queue, no slot";

    // A queue length of zero makes the voice fail at creation. CreateVoice still returns an
    // object, and Play and Stop do not lead out of the failed state.
    const std::int32_t none = 0;
    zud::MixerVoice* broken = voice(format16(2, 32000), &none);
    EXPECT_EQ(broken->GetState(), zud::EVS_FAILED);
    broken->Play();
    broken->Stop();
    EXPECT_EQ(broken->GetState(), zud::EVS_FAILED);
    EXPECT_FALSE(broken->HasFreeSlot());

    const std::int32_t five = 5;
    EXPECT_EQ(voice(format16(1, 22050), &five)->GetQueueLength(), 5);
    // 22050 x 2 / 4 = 11025 bytes would split a two-byte frame, so the size drops to 11024.
    EXPECT_EQ(voice(format16(1, 22050))->GetSlotBytes(), 11024) << "rounded down to whole frames";
}

// Gain is held to 0..1 and NaN becomes 0. Pitch is held to 1/16384..2. The getters return the
// clamped value converted back from Q14, not the argument.
TEST_F(MixerTest, GainAndPitchAreClamped) {
    zud::MixerVoice* v = voice(format16(2, 32000));
    struct GainCase {
        float in;
        std::int32_t q14;
    };
    const GainCase gains[] = {{1.5f, 16384}, {1.0f, 16384}, {0.5f, 8192}, {-0.2f, 0}, {std::nanf(""), 0}};
    for (const GainCase& c : gains) {
        v->SetGain(c.in);
        EXPECT_EQ(v->GetGainQ14(), c.q14) << c.in;
        EXPECT_FLOAT_EQ(v->GetGain(), c.q14 / 16384.0f) << c.in;
    }
    const GainCase pitches[] = {{2.5f, 32768}, {2.0f, 32768}, {1.5f, 24576}, {0.0f, 1}, {-1.0f, 1}};
    for (const GainCase& c : pitches) {
        v->SetPitch(c.in);
        EXPECT_EQ(v->GetTargetPitchQ14(), c.q14) << c.in;
        EXPECT_EQ(v->GetCurrentPitchQ14(), c.q14) << c.in << ": not playing, the pitch jumps";
        EXPECT_FLOAT_EQ(v->GetPitch(), c.q14 / 16384.0f) << c.in;
    }
}

// SetPitch fixes the increment as difference x render period / update interval, so the period must
// be set before it. From 16384 to 32768 with 270 / 540 this is 8192 per render call, whatever the
// number of frames mixed. The current pitch moves at the next mix, reaches the target on the
// second and stays there on the third.
TEST_F(MixerTest, PitchGlidesOverTheUpdateInterval) {
    zud::MixerVoice* v = voice(format16(2, 32000));
    EXPECT_EQ(v->GetUpdateIntervalQ14(), 540);
    queue(v, zudtest::constantSamples(4000, 2, 1000));
    v->Play();
    // Render period of half an update interval: the glide takes two render calls.
    zud::SetRenderPeriod(270);
    v->SetPitch(2.0f);
    EXPECT_EQ(v->GetPitchIncrement(), 8192);
    EXPECT_EQ(v->GetCurrentPitchQ14(), 16384);
    mix(16);
    EXPECT_EQ(v->GetStep(), 24576);
    mix(16);
    EXPECT_EQ(v->GetStep(), 32768);
    mix(16);
    EXPECT_EQ(v->GetStep(), 32768);

    // A render period as long as the interval jumps in one call.
    zud::SetRenderPeriod(540);
    v->SetPitch(1.0f);
    EXPECT_EQ(v->GetPitchIncrement(), -16384);
    mix(16);
    EXPECT_EQ(v->GetStep(), 16384);

    // A tiny change whose increment rounds to 0 still arrives.
    zud::SetRenderPeriod(10);
    // The difference of a unit or two times 10 / 540 truncates to 0. Adding it would never reach
    // the target, so a zero increment has to jump there.
    v->SetPitch(1.0001f);
    EXPECT_EQ(v->GetPitchIncrement(), 0);
    mix(16);
    EXPECT_EQ(v->GetCurrentPitchQ14(), v->GetTargetPitchQ14());

    // The interval estimate moves an eighth of the way towards each measured interval.
    v->UpdateInterval(0.1f);
    // 0.1 s is 1638 in Q14, so the estimate becomes 540 + 137 = 677.
    EXPECT_EQ(v->GetUpdateIntervalQ14(), 540 + ((1638 - 540) >> 3));
}

// Dropping the buffers forces the next mix to allocate. When that fails, the output must still be
// overwritten with zeros and the voice must keep its place, so that playback resumes from the
// first sample.
TEST_F(MixerTest, FailedAccumulatorAllocationWritesSilence) {
    zud::MixerVoice* v = voice(format16(2, 32000));
    queue(v, zudtest::constantSamples(100, 2, 1000));
    v->Play();
    zud::ResetMixerBuffers();
    {
        // The scope ends the hook's effect before the second mix, which has to be able to
        // allocate.
        zudtest::ReallocHookGuard guard(&zudtest::failingRealloc);
        EXPECT_EQ(mix(8), std::vector<std::int16_t>(16, 0));
    }
    EXPECT_EQ(v->GetConsumedBytes(), 0) << "no voice advanced";
    EXPECT_EQ(mix(8)[0], 1000) << "the next call grows the buffer again";
}

// The order isolates the second allocation: a mix of the same 64 frames grows the accumulator
// while allocation still works, so under the failing hook just the resampler's scratch buffer is
// missing. Unlike a missing accumulator, which leaves voices untouched, this puts the voice into
// the failed state.
TEST_F(MixerTest, FailedScratchAllocationFailsTheResampledVoice) {
    zud::MixerVoice* v = voice(format16(2, 16000));
    queue(v, zudtest::constantSamples(100, 2, 1000));
    zud::ResetMixerBuffers();
    mix(64); // the accumulator grows; the idle voice needs no scratch buffer yet
    v->Play();
    zudtest::ReallocHookGuard guard(&zudtest::failingRealloc);
    EXPECT_EQ(mix(64), std::vector<std::int16_t>(128, 0));
    EXPECT_EQ(v->GetState(), zud::EVS_FAILED);
}

} // namespace

}  // namespace mixer_voice_test
