// The speaking voice: vowels carry their formants, fricatives their noise bands, the voice's
// pitch is the asked one and an exclamation lifts it, punctuation paces the line, the same seed
// says it the same way, and lines or voices that cannot be said are refused with a reason.
#include "synth/SynthVoice.h"

#include "tools/lib/synth/SynthTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace synth_voice_test {

namespace {

using namespace qxtools::synth;

// Turns words into a VoiceLine through a small test dictionary, speaks it at a fixed seed and
// measures the mono samples by frequency band, pitch and length. lineOf must succeed before speak
// or lineSeconds can use the line, and the same settings must go to both, because middle derives
// its measuring window from the spoken length. Refusals are checked on lineOf and
// readVoiceSettings by the reason they give.
constexpr double kRate = 22050.0;

// Each word maps to phonemes separated by spaces; the 1 is a stress mark and stands on vowels
// only. Words missing here cannot be spoken, so a new test line needs its words added.
Json::Value dictionary() {
    Json::Value words;
    words["ee"] = "iy1";
    words["ah"] = "aa1";
    words["oo"] = "uw1";
    words["ss"] = "s";
    words["sh"] = "sh";
    words["sees"] = "s iy1 z";
    words["go"] = "g ow1";
    words["now"] = "n aw1";
    return words;
}

// A refusal is recorded as a non-fatal failure and the line is returned anyway, so the test goes
// on with what lineOf left in it.
VoiceLine lineOrFail(const std::string& text) {
    VoiceLine line;
    std::string error;
    EXPECT_TRUE(lineOf(text, dictionary(), line, &error)) << text << ": " << error;
    return line;
}

// Energy of a band of one stretch: the partials' levels summed at a fine step.
double band(const std::vector<float>& s, double lo, double hi, std::size_t from, std::size_t to) {
    // Both ends are probed, so a 300 Hz band sums 31 levels. The sum grows with the width of the
    // band, which matters when bands of different widths are compared.
    double sum = 0.0;
    for (double hz = lo; hz <= hi; hz += 10.0) {
        const double level = synthtest::toneLevel(s, 1, 0, kRate, hz, from, to);
        sum += level * level;
    }
    return sum;
}

// The middle half of a line's sound.
std::pair<std::size_t, std::size_t> middle(const std::vector<float>& s, const VoiceLine& line, const VoiceSettings& v) {
    // Counts from the spoken length and not from s.size(), because speak adds 0.05 s after the
    // line. One spoken second gives frames 5512 to 16537, clear of the onset and the ending.
    const auto spoken = static_cast<std::size_t>(lineSeconds(line, v) * kRate);
    return {spoken / 4, spoken * 3 / 4};
}

} // namespace

TEST(SynthVoice, VowelsCarryTheirFormants) {
    VoiceSettings voice;
    // Harmonics of a 100 Hz voice lie 100 Hz apart, so each 300 Hz band catches about three of
    // them wherever the formant sits.
    voice.pitch = 100.0;
    voice.jitter = 0.0;
    // "ee" has its second formant high (about 2.3 kHz), "ah" low (about 1.1 kHz); "oo" both low.
    const struct {
        const char* word;
        double f2;
        // A frequency where this vowel should be weak; the band around f2 must hold three times
        // its energy.
        double other;
    } cases[] = {{"ee", 2290.0, 1090.0}, {"ah", 1090.0, 2290.0}, {"oo", 870.0, 2290.0}};
    for (const auto& c : cases) {
        const VoiceLine line = lineOrFail(c.word);
        const std::vector<float> s = speak(line, voice, kRate, 3);
        const auto [from, to] = middle(s, line, voice);
        EXPECT_GT(band(s, c.f2 - 150, c.f2 + 150, from, to), 3.0 * band(s, c.other - 150, c.other + 150, from, to)) << c.word;
    }
}

TEST(SynthVoice, FricativesAreNoiseInTheirBandsAndVowelsAreVoiced) {
    VoiceSettings voice;
    const VoiceLine s = lineOrFail("ss"), sh = lineOrFail("sh"), ee = lineOrFail("ee");
    const std::vector<float> hiss = speak(s, voice, kRate, 1), hush = speak(sh, voice, kRate, 1), vowel = speak(ee, voice, kRate, 1);
    const auto [a, b] = middle(hiss, s, voice);
    const auto [c, d] = middle(hush, sh, voice);
    const auto [e, f] = middle(vowel, ee, voice);
    // "s" is high, "sh" lower; the vowel's energy sits below 1 kHz, the fricatives' far above.
    EXPECT_GT(band(hiss, 5500, 7500, a, b), 2.0 * band(hiss, 2000, 3500, a, b));
    // The same two bands as for "s" with the inequality turned round, so a noise that is merely
    // broad cannot pass both.
    EXPECT_GT(band(hush, 2000, 3500, c, d), 2.0 * band(hush, 5500, 7500, c, d));
    // The low band sums 91 probes against 301 in the high one, so the vowel wins despite the
    // narrower band.
    EXPECT_GT(band(vowel, 100, 1000, e, f), 5.0 * band(vowel, 5000, 8000, e, f));
    EXPECT_GT(band(hiss, 5000, 8000, a, b), 5.0 * band(hiss, 100, 1000, a, b));
}

TEST(SynthVoice, ThePitchIsTheVoicesAndAnExclamationLiftsIt) {
    const struct {
        double pitch;
        const char* text;
        double low, high;
    } cases[] = {{100.0, "ah", 85.0, 112.0}, {180.0, "ah", 160.0, 200.0}, {100.0, "ah!", 108.0, 150.0}};
    for (const auto& c : cases) {
        VoiceSettings voice;
        voice.pitch = c.pitch;
        voice.jitter = 0.0;
        const VoiceLine line = lineOrFail(c.text);
        const std::vector<float> s = speak(line, voice, kRate, 5);
        const auto [from, to] = middle(s, line, voice);
        // The scan stops at 1.6 times the asked pitch, below the second harmonic, which may be
        // louder than the fundamental. For 100 Hz it covers 60 to 160 Hz.
        const double f0 = synthtest::peakFrequency(s, 1, kRate, 0.6 * c.pitch, 1.6 * c.pitch, from, to, 1.0);
        EXPECT_GT(f0, c.low) << c.pitch << " " << c.text;
        EXPECT_LT(f0, c.high) << c.pitch << " " << c.text;
    }
}

TEST(SynthVoice, PunctuationPacesTheLineAndTheSameSeedSaysItAlike) {
    VoiceSettings voice;
    const double plain = lineSeconds(lineOrFail("go now"), voice);
    // The comma costs exactly 0.14 s and the full stop below 0.24 s over the plain line, at the
    // default speed.
    EXPECT_NEAR(lineSeconds(lineOrFail("go, now"), voice), plain + 0.14, 1e-9);
    EXPECT_NEAR(lineSeconds(lineOrFail("go. now"), voice), plain + 0.24, 1e-9);
    VoiceSettings faster = voice;
    faster.speed = 2.0;
    EXPECT_NEAR(lineSeconds(lineOrFail("go now"), faster), plain / 2.0, 1e-9);
    EXPECT_TRUE(lineOrFail("go now!").exclaim);
    EXPECT_TRUE(lineOrFail("go now?").question);
    // The dictionary holds only "sees", so this line also relies on lookup ignoring case and on
    // the comma being split off.
    const VoiceLine line = lineOrFail("Sees, go now!");
    const std::vector<float> a = speak(line, voice, kRate, 9), b = speak(line, voice, kRate, 9);
    // Exact equality of all samples: speaking may depend on nothing but line, settings, rate and
    // seed.
    EXPECT_EQ(a, b);
    // The line and its 0.05 s ending are rounded to frames separately; rounding their sum could
    // differ by one frame.
    EXPECT_EQ(a.size(), static_cast<std::size_t>(std::lround(lineSeconds(line, voice) * kRate)) +
                            static_cast<std::size_t>(std::lround(0.05 * kRate)));
    for (float v : a) ASSERT_LE(std::fabs(v), 1.5f);
}

TEST(SynthVoice, LinesAndVoicesThatCannotBeSaidAreRefused) {
    Json::Value words = dictionary();
    // These entries exist only in this copy. Each is found in the dictionary and fails in its
    // phonemes, unlike "home", which is not found at all.
    words["bad"] = "b qq d";
    words["stressy"] = "s1 iy";
    words["blank"] = " ";
    const struct {
        const char* text;
        const char* reason;
    } lines[] = {{"go home", "no pronunciation for \"home\""}, {"  ", "a line says at least one word"},
                 {"bad", "\"bad\": no phoneme \"qq\""},         {"stressy", "only a vowel takes the stress mark"},
                 {"blank", "\"blank\" has no phonemes"},        {"go ! now", "\"!\" is no word"}};
    // Punctuation counts only when attached to a word: "now!" is accepted elsewhere, while a "!"
    // standing alone is looked at as a word and refused.
    for (const auto& c : lines) {
        VoiceLine line;
        std::string error;
        EXPECT_FALSE(lineOf(c.text, words, line, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
    const struct {
        const char* json;
        const char* reason;
    } voices[] = {{R"({"pitch": 5})", "voice \"pitch\" must be"},
                  {R"({"speed": "fast"})", "voice \"speed\" is a number"},
                  {R"({"radio": 2})", "voice \"radio\" must be"},
                  {R"([1])", "a voice is an object"}};
    for (const auto& c : voices) {
        Json::Value v;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // The text must be valid JSON, so that a refusal below comes from the settings and not
        // from the parser.
        ASSERT_TRUE(reader->parse(c.json, c.json + std::strlen(c.json), &v, nullptr));
        VoiceSettings settings;
        std::string error;
        EXPECT_FALSE(readVoiceSettings(v, settings, &error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
}

} // namespace synth_voice_test
