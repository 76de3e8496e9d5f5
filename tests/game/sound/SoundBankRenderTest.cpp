// The generated bank played end to end: the sound manager and an engine sound on manual ticks,
// recorded by the platform's WAV sink, checked by level and by the frequencies of the recipes
// (docs/sound-bank.md): the title music's first chord, a positional whine on either side, and an
// engine layer whose firing harmonics follow a rev step and a rev ramp.
#include "SoundTestUtil.h"

#include "sound/EngineSound.h"

#include "ZudFacadeTestUtil.h"

#include <cstring>

// Everything below stays inside this file when unity builds join test files.
namespace sound_bank_render_test {

namespace {

constexpr int kRate = 32000;
constexpr int kFramesPerBuffer = 256;

std::int64_t framesAfterTick(int k) {
    return static_cast<std::int64_t>((k + 1) * kRate / 30 / kFramesPerBuffer) * kFramesPerBuffer;
}

class BankRenderTest : public soundtest::SoundManagerTest {
protected:
    // A failed check ends the test early: the sink's thread must run free for the engine to stop.
    void TearDown() override {
        m_gate.Open();
        soundtest::SoundManagerTest::TearDown();
    }
    zud::RemoteIODriver* makeDriver() override {
        m_wavPath = m_dir.file("bank.wav");
        return zudtest::gatedWavDriver(m_gate, m_wavPath, kRate, kFramesPerBuffer);
    }
    // Engine passes of 1/30 s, each followed by the audio it covers; the first frame of the span.
    std::size_t run(int ticks, EngineSound* engine = nullptr, const EngineSoundInput* input = nullptr) {
        const std::size_t start = static_cast<std::size_t>(framesAfterTick(m_tick - 1));
        for (int i = 0; i < ticks; ++i, ++m_tick) {
            if (engine) engine->Update(*input);
            update(1.0f / 30.0f);
            zud::ZudEngine::MaintenanceTick(m_engine, 0);
            m_gate.Grant(framesAfterTick(m_tick) / kFramesPerBuffer);
        }
        return start;
    }
    std::size_t now() const { return static_cast<std::size_t>(framesAfterTick(m_tick - 1)); }
    std::vector<std::int16_t> finish() {
        m_gate.Open();
        SoundManager::ManageInstance(true);
        const std::string file = qxtest::readFileBytes(m_wavPath);
        std::vector<std::int16_t> samples((file.size() - 44) / 2);
        std::memcpy(samples.data(), file.data() + 44, samples.size() * 2);
        return samples;
    }

    qxtest::TempDir m_dir;
    zudtest::RenderGate m_gate;
    std::string m_wavPath;
    int m_tick = 0;
};

TEST_F(BankRenderTest, MusicPositionalSoundAndRevRampSoundAsTheirRecipes) {
    m_sound->LoadBank();
    // Title music: its first bar holds A minor (the pad's attack past).
    m_sound->PlayMusic(602);
    run(24);
    const std::size_t musicFrom = run(24), musicTo = now();
    m_sound->StopAllSounds();
    run(3);
    // The turbo whine (1800 Hz) to one side, then to the other.
    const int slot = m_sound->PlaySound3D(556, {-4.f, 0.f, 0.f}, true, 1.0f);
    ASSERT_GE(slot, 0);
    run(3);
    const std::size_t leftFrom = run(9), leftTo = now();
    m_sound->SetSoundPosition(556, {4.f, 0.f, 0.f}, slot);
    run(3);
    const std::size_t rightFrom = run(9), rightTo = now();
    m_sound->StopAllSounds();
    run(3);
    // One engine layer (4NA under load, taken at 3500 revs: four cylinders fire at 116.67 Hz),
    // played from 2000 revs (66.67 Hz), then stepped to 4000 (133.33 Hz).
    m_sound->LoadSound(264);
    EngineSoundSet set(1, 0);
    set.revMin = 500;
    set.revMax = 8000;
    set.startRevs = 2000;
    set.loadBank.volume = 1.0f;
    set.loadBank.layers[0] = m_sound->GetSourceHandle(264);
    set.loadBank.lowRevs = {500};
    set.loadBank.pitchRevs = {3500};
    set.loadBank.highRevs = {8000};
    EngineSound engine;
    engine.Setup(set);
    EngineSoundInput input;
    input.state = 2;
    input.load = 1;
    input.revs = 2000;
    run(12, &engine, &input);
    const std::size_t lowFrom = run(12, &engine, &input), lowTo = now();
    input.revs = 4000;
    run(3, &engine, &input);
    const std::size_t highFrom = run(12, &engine, &input), highTo = now();
    // The ramp back down to 2000 revs over 1.2 s: 100 revs a tick, in six windows of six ticks.
    constexpr int kRampTicks = 36, kWindowTicks = 6;
    std::size_t rampFrom[kRampTicks / kWindowTicks + 1];
    double rampRevs[kRampTicks / kWindowTicks];
    for (int t = 0; t < kRampTicks; ++t) {
        if (t % kWindowTicks == 0) rampFrom[t / kWindowTicks] = now();
        input.revs = 4000 - 2000 * (t + 1) / kRampTicks;
        if (t % kWindowTicks == kWindowTicks / 2) rampRevs[t / kWindowTicks] = input.revs;
        run(1, &engine, &input);
    }
    rampFrom[kRampTicks / kWindowTicks] = now();
    input.state = 0;
    run(9, &engine, &input);
    const std::size_t quietFrom = run(6), quietTo = now();

    const std::vector<std::int16_t> s = finish();
    ASSERT_GE(s.size() / 2, quietTo);
    using soundtest::rms;
    using soundtest::toneLevel;
    // C4, E4 and A4 sound; the semitones beside them (C sharp, D sharp, B flat) hardly.
    const double chord[] = {261.63, 329.63, 440.0}, beside[] = {277.18, 311.13, 466.16};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c) {
            const double in = toneLevel(s, c, kRate, chord[k], musicFrom, musicTo);
            EXPECT_GT(in, 60.0) << chord[k];
            EXPECT_GT(in, 4.0 * toneLevel(s, c, kRate, beside[k], musicFrom, musicTo)) << chord[k];
        }
    const double leftL = toneLevel(s, 0, kRate, 1800.0, leftFrom, leftTo);
    const double leftR = toneLevel(s, 1, kRate, 1800.0, leftFrom, leftTo);
    const double rightL = toneLevel(s, 0, kRate, 1800.0, rightFrom, rightTo);
    const double rightR = toneLevel(s, 1, kRate, 1800.0, rightFrom, rightTo);
    EXPECT_GT(std::max(leftL, leftR), 300.0);
    EXPECT_GT(std::max(rightL, rightR), 300.0);
    EXPECT_LT((leftL - leftR) * (rightL - rightR), 0.0) << "the louder side swaps";
    EXPECT_NEAR(leftL, rightR, 0.2 * leftL) << "the two sides mirror each other";
    EXPECT_NEAR(leftR, rightL, 0.2 * std::max(leftR, 50.0));
    EXPECT_GT(std::fabs(leftL - leftR), 0.3 * std::max(leftL, leftR)) << "the whine is panned";
    // Pitch by revs: the firing frequency at 2000 revs, none of it at 4000, where its octave sounds.
    const double low = 116.67 * 2000.0 / 3500.0, high = 2.0 * low;
    const double fireLow = toneLevel(s, 0, kRate, low, lowFrom, lowTo);
    const double fireHigh = toneLevel(s, 0, kRate, low, highFrom, highTo);
    const double thirdLow = toneLevel(s, 0, kRate, 3.0 * low, lowFrom, lowTo);
    const double thirdHigh = toneLevel(s, 0, kRate, 3.0 * low, highFrom, highTo);
    EXPECT_GT(fireLow, 1000.0);
    EXPECT_LT(fireHigh, 0.1 * fireLow);
    EXPECT_GT(toneLevel(s, 0, kRate, high, highFrom, highTo), 1000.0);
    EXPECT_GT(thirdLow, 400.0) << "the third firing harmonic at 2000 revs";
    EXPECT_LT(thirdHigh, 0.1 * thirdLow) << "no harmonic of the higher firing frequency";
    // Down the ramp the firing frequency follows the revs, falling window by window; each window
    // looks for it between a fifth below and a third above (its octave lies outside).
    double previousPeak = 1e9;
    for (int w = 0; w < kRampTicks / kWindowTicks; ++w) {
        double peak = 0.0, best = 0.0;
        const double expected = 116.67 * rampRevs[w] / 3500.0;
        for (double hz = 0.67 * expected; hz <= 1.25 * expected; hz += 0.5) {
            const double level = toneLevel(s, 0, kRate, hz, rampFrom[w], rampFrom[w + 1]);
            if (level > best) {
                best = level;
                peak = hz;
            }
        }
        EXPECT_NEAR(peak, expected, 4.0) << "window " << w << " at " << rampRevs[w] << " revs";
        EXPECT_LT(peak, previousPeak) << "window " << w;
        EXPECT_GT(best, 1000.0) << "window " << w;
        previousPeak = peak;
    }
    EXPECT_LT(rms(s, 0, quietFrom, quietTo), 20.0) << "stopped engine sound";
}

} // namespace

} // namespace sound_bank_render_test
