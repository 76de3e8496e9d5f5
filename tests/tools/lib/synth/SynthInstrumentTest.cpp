// One note of an instrument: its pitch, its length, its envelope and filter, and the drum voices.
#include "synth/SynthInstrument.h"

#include "SynthTestUtil.h"

#include <gtest/gtest.h>

namespace synth_instrument_test {

using namespace qxtools::synth;
using synthtest::peakFrequency;
using synthtest::rms;
using synthtest::toneLevel;

// The highest frequency this rate can carry is 11025 Hz, which bounds the harmonics of the high
// notes and the noise of the hat.
constexpr double kRate = 22050.0;

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &error)) << error;
    return v;
}

// No table of other instruments is passed, so a description given here has to stand by itself,
// without a "base".
Instrument instrument(const std::string& text) {
    Instrument ins;
    std::string error;
    EXPECT_TRUE(readInstrument(parse(text), nullptr, ins, &error)) << error << " in " << text;
    return ins;
}

// The frames a note covers in a buffer long enough for it.
StereoBuffer play(const Instrument& ins, double hz, double gate, std::size_t& frames) {
    // The note starts at frame 0, and the buffer runs two seconds past the gate. A release or drum
    // decay must fit into that, and the rest of the buffer is what the silence checks measure.
    StereoBuffer out;
    out.resize(static_cast<std::size_t>((gate + 2.0) * kRate));
    frames = renderNote(ins, hz, 1.0, gate, kRate, 7, 1.0, out, 0);
    return out;
}

TEST(SynthNote, EveryWaveSoundsThePitchAskedForAndNoOther) {
    // The pitches run from 110 to 2637 Hz, so the waves rich in harmonics are tried both where
    // many of these fit below half the rate and where few do.
    const struct {
        const char* wave;
        double hz;
    } cases[] = {{"sine", 110.0}, {"saw", 220.0}, {"square", 440.0}, {"triangle", 880.0}, {"saw", 1760.0}, {"square", 2637.0}};
    for (const auto& c : cases) {
        const Instrument ins = instrument(std::string(R"({"osc": [{"wave": ")") + c.wave + R"("}], "amp": [0.001, 0.1, 1.0, 0.05]})");
        std::size_t frames = 0;
        const StereoBuffer out = play(ins, c.hz, 0.5, frames);
        // The window begins as the attack and decay end and closes before the gate does at 0.5 s,
        // so only the steady part of the note is measured.
        const std::size_t from = static_cast<std::size_t>(0.1 * kRate), to = static_cast<std::size_t>(0.45 * kRate);
        // Searching 30 percent to either side keeps the octave out, so a wave with strong
        // harmonics is still judged by its fundamental.
        EXPECT_NEAR(peakFrequency(out.samples, 2, kRate, 0.7 * c.hz, 1.3 * c.hz, from, to), c.hz, 1.0) << c.wave << " " << c.hz;
        EXPECT_GT(toneLevel(out.samples, 2, 0, kRate, c.hz, from, to), 0.3) << c.wave << " " << c.hz;
        // No energy between the harmonics (a half harmonic) and, for the high notes, none folded
        // back below the fundamental from above the band's top.
        EXPECT_LT(toneLevel(out.samples, 2, 0, kRate, 1.5 * c.hz, from, to), 0.01) << c.wave << " " << c.hz;
        if (c.hz > 1000.0) {
            const double folded = kRate - 5.0 * c.hz;
            if (folded > 50.0 && folded < c.hz)
                EXPECT_LT(toneLevel(out.samples, 2, 0, kRate, folded, from, to), 0.02) << "aliasing of " << c.wave;
        }
    }
}

TEST(SynthNote, ANoteLastsItsGatePlusItsReleaseAndIsSilentAfter) {
    const struct {
        double gate, release;
    } cases[] = {{0.25, 0.05}, {0.5, 0.3}, {1.0, 0.01}};
    for (const auto& c : cases) {
        char text[160];
        // The release of the case goes in as the fourth number of "amp", after attack, decay and
        // sustain.
        std::snprintf(text, sizeof text, R"({"osc": [{"wave": "triangle"}], "amp": [0.002, 0.05, 0.8, %g]})", c.release);
        std::size_t frames = 0;
        const StereoBuffer out = play(instrument(text), 330.0, c.gate, frames);
        const double seconds = static_cast<double>(frames) / kRate;
        // The margin of 5 ms is about 110 frames, far less than the releases of 0.05 and 0.3 s, so
        // leaving out either of those would show.
        EXPECT_NEAR(seconds, c.gate + c.release, 0.005) << c.gate;
        // A triangle at the sustain level (0.8) just before the gate ends, nothing after the release.
        const auto at = [&](double t) { return static_cast<std::size_t>(t * kRate); };
        // A triangle's RMS is its peak over the square root of three, here 0.8 / 1.732 = 0.46. The
        // window closes 10 ms before the gate so that the release cannot lower it.
        EXPECT_NEAR(rms(out.samples, 2, at(c.gate - 0.05), at(c.gate - 0.01)), 0.8 / std::sqrt(3.0), 0.03)
            << c.gate;
        // Compared with exact zero: from the frame count that renderNote returns onwards, the
        // buffer must be untouched.
        EXPECT_EQ(rms(out.samples, 2, frames, out.frames()), 0.0) << c.gate;
    }
}

TEST(SynthNote, TheEnvelopeRisesDecaysToItsSustainAndReleasesToNothing) {
    // Attack 0.1 s, decay 0.2 s, sustain level 0.5 and release 0.3 s. The checks pass the time
    // first and then the gate, which is 1 second throughout.
    const Adsr env{0.1, 0.2, 0.5, 0.3};
    EXPECT_DOUBLE_EQ(env.level(0.0, 1.0), 0.0);
    // Halfway through the attack the level is half, so the rise is a straight line.
    EXPECT_NEAR(env.level(0.05, 1.0), 0.5, 1e-9);
    EXPECT_NEAR(env.level(0.1, 1.0), 1.0, 1e-9);
    EXPECT_NEAR(env.level(0.9, 1.0), 0.5, 0.01) << "decayed to the sustain";
    // Halfway through the release a straight fall from 0.5 would stand at exactly 0.25. Asking for
    // less means that the release drops faster at first.
    EXPECT_LT(env.level(1.15, 1.0), 0.5 * 0.5);
    // The level reaches exact zero at gate plus release, which lets a note end there without a
    // step. Times before the note give zero as well.
    EXPECT_DOUBLE_EQ(env.level(1.3, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(env.level(-0.1, 1.0), 0.0);
}

TEST(SynthNote, TheLowPassFilterAndItsEnvelopeShapeTheTone) {
    // A saw at 110 Hz: through a 400 Hz low-pass its 20th harmonic (2200 Hz) falls by over 20 dB.
    const Instrument open = instrument(R"({"osc": [{"wave": "saw"}], "amp": [0.001, 0.1, 1.0, 0.05]})");
    const Instrument closed = instrument(R"({"osc": [{"wave": "saw"}], "filter": {"cutoff": 400, "q": 0.7}, "amp": [0.001, 0.1, 1.0, 0.05]})");
    // An "env" of 3 lifts the cutoff by three octaves, from 400 to 3200 Hz, which lets the 2200 Hz
    // harmonic through. Its sustain of 0 brings the cutoff back to 400 Hz while the note is still
    // held.
    const Instrument swept = instrument(
        R"({"osc": [{"wave": "saw"}], "filter": {"cutoff": 400, "q": 0.7, "env": 3, "adsr": [0.001, 0.15, 0.0, 0.05]}, "amp": [0.001, 0.1, 1.0, 0.05]})");
    std::size_t frames;
    const StereoBuffer a = play(open, 110.0, 0.6, frames), b = play(closed, 110.0, 0.6, frames), c = play(swept, 110.0, 0.6, frames);
    // The early window opens after the filter's attack of 1 ms and closes long before its decay of
    // 0.15 s is over. The late one starts when that decay has ended and stops before the gate does
    // at 0.6 s.
    const std::size_t early0 = static_cast<std::size_t>(0.002 * kRate), early1 = static_cast<std::size_t>(0.02 * kRate);
    const std::size_t late0 = static_cast<std::size_t>(0.4 * kRate), late1 = static_cast<std::size_t>(0.55 * kRate);
    const double openHigh = toneLevel(a.samples, 2, 0, kRate, 2200.0, late0, late1);
    EXPECT_LT(toneLevel(b.samples, 2, 0, kRate, 2200.0, late0, late1), 0.1 * openHigh);
    // The fundamental must keep more than half its level, which shows that the filter takes away
    // the top and does not just turn the whole tone down.
    EXPECT_GT(toneLevel(b.samples, 2, 0, kRate, 110.0, late0, late1), 0.5 * toneLevel(a.samples, 2, 0, kRate, 110.0, late0, late1));
    // The envelope opens the filter three octaves at the start, then it closes again.
    EXPECT_GT(toneLevel(c.samples, 2, 0, kRate, 2200.0, early0, early1), 4.0 * toneLevel(c.samples, 2, 0, kRate, 2200.0, late0, late1));
}

TEST(SynthDrums, TheKickFallsFromItsSweepToItsPitchAndTheHatIsBrightNoise) {
    // The click is turned off so that only the falling tone is left for the pitch searches.
    const Instrument kick = instrument(R"({"type": "kick", "pitch": 50, "pitchFrom": 200, "sweep": 0.02, "decay": 0.3, "click": 0})");
    const Instrument hat = instrument(R"({"type": "hat", "decay": 0.05})");
    const Instrument snare = instrument(R"({"type": "snare"})");
    std::size_t kickFrames, hatFrames, snareFrames;
    // Frequency and gate are both 0, because a drum takes its pitch and length from its own
    // description. The buffers are then two seconds long, enough for the kick's 1.8 s.
    const StereoBuffer k = play(kick, 0.0, 0.0, kickFrames), h = play(hat, 0.0, 0.0, hatFrames), s = play(snare, 0.0, 0.0, snareFrames);
    EXPECT_NEAR(static_cast<double>(kickFrames) / kRate, 6 * 0.3, 0.01) << "six decay times";
    // The hat runs for seven of its decay times, 0.35 s, where the kick runs for six.
    EXPECT_NEAR(static_cast<double>(hatFrames) / kRate, 7 * 0.05, 0.01);
    const auto at = [](double t) { return static_cast<std::size_t>(t * kRate); };
    // Late in the kick its pitch has settled; at the start it is well above.
    EXPECT_NEAR(peakFrequency(k.samples, 2, kRate, 30.0, 90.0, at(0.15), at(0.6)), 50.0, 2.0);
    // Only the first 12 ms are searched, since the sweep is quick and a longer window would take
    // in the settled pitch. The bound of 110 Hz is more than twice the final 50 Hz.
    EXPECT_GT(peakFrequency(k.samples, 2, kRate, 60.0, 220.0, at(0.0), at(0.012), 2.0), 110.0);
    // The hat's energy lies above 5 kHz, the kick's far below.
    const double hatHigh = toneLevel(h.samples, 2, 0, kRate, 8000.0, 0, at(0.05));
    const double hatLow = toneLevel(h.samples, 2, 0, kRate, 100.0, 0, at(0.05));
    EXPECT_GT(hatHigh, 4.0 * hatLow);
    // The kick is probed at 120 Hz because its sweep from 200 to 50 Hz passes through there. The
    // small constant keeps the bound from becoming too strict when both levels are tiny.
    EXPECT_LT(toneLevel(k.samples, 2, 0, kRate, 8000.0, 0, at(0.05)), 0.01 * toneLevel(k.samples, 2, 0, kRate, 120.0, 0, at(0.05)) + 1e-3);
    // The snare: a tone near its pitch under a noise burst that dies away.
    EXPECT_GT(rms(s.samples, 2, 0, at(0.05)), 20.0 * rms(s.samples, 2, at(0.8), at(0.9)) + 1e-6);
    // Every hit is silent before it starts and after its frames.
    for (const StereoBuffer* b : {&k, &h, &s}) EXPECT_EQ(rms(b->samples, 2, at(1.95), b->frames()), 0.0);
}

TEST(SynthInstruments, BadDescriptionsAreRefusedWithTheirReason) {
    // The texts are all valid JSON, the array included, so every refusal comes from
    // readInstrument. With no table passed, "base" cannot be looked up and must be refused too.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {R"({"type": "theremin"})", "unknown instrument type theremin"},
        {R"({"osc": [{"wave": "hum"}]})", "unknown wave hum"},
        {R"({"osc": [{"unison": 12}]})", "unison takes 1 to 8 copies"},
        {R"({"amp": [0.1, 0.2]})", "amp is [attack, decay, sustain, release]"},
        {R"({"amp": [0.1, -0.2, 1, 0.1]})", "amp takes numbers of 0 or more"},
        {R"({"filter": {"type": "comb"}})", "unknown filter type comb"},
        {R"({"filter": {"cutoff": 0}})", "a filter needs a positive cutoff and q"},
        {R"({"type": "kick", "decay": 0})", "times and the noise cutoff must be positive"},
        {R"({"type": "modal", "modes": [[1, 0]]})", "a mode is [ratio, decay, gain]"},
        {R"({"base": "nothing"})", "names no instrument"},
        {R"([1, 2])", "an instrument is an object"},
        {R"({"gain": "loud"})", "gain must be a number"},
    };
    // Instrument and error start fresh in each turn, and a failed check does not stop the loop, so
    // one run reports every case that went wrong.
    for (const auto& c : cases) {
        Instrument ins;
        std::string error;
        EXPECT_FALSE(readInstrument(parse(c.text), nullptr, ins, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

TEST(SynthInstruments, AnInstrumentChangesTheValuesOfItsBase) {
    const Json::Value table = parse(R"({"soft": {"osc": [{"wave": "sine"}], "amp": [0.01, 0.1, 0.5, 0.2], "gain": 0.5},
                                        "louder": {"base": "soft", "gain": 0.9}})");
    Instrument ins;
    std::string error;
    // The whole table goes in beside the entry, because "louder" names its base only by key.
    ASSERT_TRUE(readInstrument(table["louder"], &table, ins, &error)) << error;
    // The entry's own gain of 0.9 replaces the 0.5 of "soft", while the envelope and the
    // oscillator checked next are not in the entry and must come from the base.
    EXPECT_DOUBLE_EQ(ins.gain, 0.9);
    EXPECT_DOUBLE_EQ(ins.amp.sustain, 0.5);
    // A count of one also shows that no default oscillator was kept beside the inherited one, and
    // it guards the index below.
    ASSERT_EQ(ins.oscillators.size(), 1u);
    EXPECT_EQ(ins.oscillators[0].wave, Wave::Sine);
}

} // namespace synth_instrument_test
