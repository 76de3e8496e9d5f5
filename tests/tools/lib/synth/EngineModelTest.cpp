// The engine model: a layer taken at r revs sounds the firing frequency of its cylinders and its
// harmonics, loops over whole engine cycles, and its colour follows the load and the engine.
#include "synth/EngineModel.h"

#include "SynthTestUtil.h"

#include <gtest/gtest.h>

namespace engine_model_test {

using namespace qxtools::synth;
using synthtest::rms;
using synthtest::toneLevel;

// Rendering and measuring must share this rate, or every measured frequency would be off by the
// ratio of the two.
constexpr double kRate = 22050.0;

// Only the cylinders and two exhaust resonances, at 150 and 450 Hz, are set. The rest stays at the
// defaults of EngineVoice, so a test that needs intake or a motor sets it itself.
EngineVoice voice(int cylinders) {
    EngineVoice v;
    v.cylinders = cylinders;
    v.exhaust = {Resonance{150.0, 2.0, 0.8}, Resonance{450.0, 2.5, 0.4}};
    return v;
}

TEST(EngineModel, ALayerSoundsTheFiringFrequencyOfItsRevsAndItsHarmonics) {
    // The firing frequencies these should give are 100, 200, 120, 300 and 700 Hz, from rpm / 120 *
    // cylinders.
    const struct {
        int cylinders;
        double rpm;
    } cases[] = {{4, 3000.0}, {4, 6000.0}, {6, 2400.0}, {8, 4500.0}, {12, 7000.0}};
    for (const auto& c : cases) {
        const EngineVoice v = voice(c.cylinders);
        EngineTake take;
        take.rpm = c.rpm;
        take.seconds = 0.5;
        double actual = 0.0;
        const std::vector<float> mono = renderEngine(v, take, kRate, &actual);
        ASSERT_FALSE(mono.empty());
        // The render reports the revs it really used, which may differ a little from those asked
        // for; one percent is allowed.
        EXPECT_NEAR(actual, c.rpm, 0.01 * c.rpm);
        // Taken from the actual revs, so that the probes below sit on the partials themselves. The
        // small shift grows with each harmonic and could otherwise move a probe off its partial.
        const double firing = engineFundamental(v, actual);
        EXPECT_NEAR(firing, c.rpm / 120.0 * c.cylinders, 0.01 * firing);
        // Its harmonics sound; halfway between them, and below the firing frequency, nothing.
        const double f1 = toneLevel(mono, 1, 0, kRate, firing, 0, mono.size());
        const double f2 = toneLevel(mono, 1, 0, kRate, 2 * firing, 0, mono.size());
        const double between = toneLevel(mono, 1, 0, kRate, 1.5 * firing, 0, mono.size());
        const double below = toneLevel(mono, 1, 0, kRate, 0.5 * firing, 0, mono.size());
        // The louder of the first two harmonics is the yardstick, because the exhaust resonances
        // can favour either one depending on the revs.
        EXPECT_GT(std::max(f1, f2), 0.01) << c.cylinders << " at " << c.rpm;
        EXPECT_LT(between, 0.1 * std::max(f1, f2)) << c.cylinders << " at " << c.rpm;
        EXPECT_LT(below, 0.1 * std::max(f1, f2)) << c.cylinders << " at " << c.rpm;
    }
}

TEST(EngineModel, ASteadyLayerLoopsOverWholeEngineCycles) {
    for (const double rpm : {850.0, 3333.0, 7777.0}) {
        const EngineVoice v = voice(6);
        EngineTake take;
        take.rpm = rpm;
        take.seconds = 0.4;
        double actual = 0.0;
        const std::vector<float> mono = renderEngine(v, take, kRate, &actual);
        // engineLoopFrames must foretell the length from the same revs and seconds, without
        // rendering.
        EXPECT_EQ(mono.size(), engineLoopFrames(v, rpm, 0.4, kRate));
        // Whole cycles (120 / rpm seconds each): the loop holds an integer number of them.
        const double cycles = static_cast<double>(mono.size()) / kRate / (120.0 / actual);
        // At 3333 revs a cycle takes 0.036 s, so the 0.4 s asked for would hold 11.1 cycles. The
        // length or the revs have to give way to reach a whole number.
        EXPECT_NEAR(cycles, std::round(cycles), 1e-6) << rpm;
        // Six cycles is a floor that outranks the length asked for: at 850 revs 0.4 s holds fewer
        // than three cycles, so that loop has to run to about 0.85 s.
        EXPECT_GE(std::round(cycles), 6.0);
        // The seam: the step from the last sample to the first is no larger than the steps inside.
        double largest = 0.0;
        // The largest step between neighbouring samples sets the scale for the seam, since a click
        // would be a jump bigger than the waveform makes by itself.
        for (std::size_t i = 1; i < mono.size(); ++i) largest = std::max(largest, static_cast<double>(std::fabs(mono[i] - mono[i - 1])));
        EXPECT_LE(std::fabs(mono.front() - mono.back()), largest) << rpm;
    }
}

TEST(EngineModel, LoadBrightensTheSoundAndAnElectricMotorWhinesAtItsPoles) {
    EngineVoice v = voice(4);
    v.intake = 0.4;
    EngineTake on, off;
    // Both takes share voice and revs, so a difference between them can come only from the load.
    on.rpm = off.rpm = 4000.0;
    on.load = 1.0;
    off.load = 0.0;
    const std::vector<float> a = renderEngine(v, on, kRate), b = renderEngine(v, off, kRate);
    EXPECT_GT(rms(a, 1, 0, a.size()), 1.2 * rms(b, 1, 0, b.size())) << "under load the engine is louder";
    const double firing = engineFundamental(v, 4000.0);
    // The eighth harmonic, near 1067 Hz, stands for the upper part of the spectrum, well above
    // both exhaust resonances.
    EXPECT_GT(toneLevel(a, 1, 0, kRate, 8 * firing, 0, a.size()), toneLevel(b, 1, 0, kRate, 8 * firing, 0, b.size()))
        << "and brighter";

    EngineVoice motor;
    motor.electric = true;
    motor.polePairs = 4;
    EngineTake spin;
    spin.rpm = 3000.0;
    double actual = 0.0;
    const std::vector<float> m = renderEngine(motor, spin, kRate, &actual);
    const double pole = engineFundamental(motor, actual);
    // A motor whines once per pole pair in each turn: 3000 / 60 * 4 = 200 Hz.
    EXPECT_NEAR(pole, 200.0, 2.0);
    EXPECT_GT(toneLevel(m, 1, 0, kRate, pole, 0, m.size()), 10.0 * toneLevel(m, 1, 0, kRate, 1.5 * pole, 0, m.size()));
}

TEST(EngineModel, ARevCurveTakeRisesAndFallsInPitch) {
    EngineVoice v = voice(8);
    EngineTake blip;
    // The points are pairs of seconds and revs, and the peak lies in the middle of the take.
    blip.revs = {{0.0, 1000.0}, {0.5, 6000.0}, {1.0, 1000.0}};
    blip.seconds = 1.0;
    // Without looping the take keeps exactly the length asked for, 22050 frames, instead of being
    // fitted to whole cycles.
    blip.loop = false;
    const std::vector<float> s = renderEngine(v, blip, kRate);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kRate));
    const auto at = [](double t) { return static_cast<std::size_t>(t * kRate); };
    // Around the top (6000 revs: 400 Hz firing) against the start (1000 revs: 66.7 Hz firing,
    // whose octave, 133.3 Hz, is no harmonic of 400 Hz).
    EXPECT_GT(toneLevel(s, 1, 0, kRate, 400.0, at(0.45), at(0.55)), 3.0 * toneLevel(s, 1, 0, kRate, 400.0, at(0.0), at(0.1)));
    // The reverse comparison: the partial of the low revs must fade at the top. With both checks,
    // a sound that merely grew louder in the middle would not pass.
    EXPECT_GT(toneLevel(s, 1, 0, kRate, 133.3, at(0.0), at(0.15)), 3.0 * toneLevel(s, 1, 0, kRate, 133.3, at(0.45), at(0.55)));
}

TEST(EngineModel, BadEngineDescriptionsAreRefused) {
    // Each text breaks one rule. Two firing times for two cylinders, for example, pass the count,
    // so 1.5 is refused for its range alone.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {{R"({"cylinders": 0})", "1 to 16 cylinders"},
                 {R"({"cylinders": 4, "firing": [0, 0.5]})", "one time per cylinder"},
                 {R"({"cylinders": 2, "firing": [0, 1.5]})", "firing times lie in 0..1"},
                 {R"({"exhaust": [100, 2]})", "[frequency, q, gain] triples"},
                 {R"({"exhaust": [0, 2, 1]})", "positive frequency and q"},
                 {R"({"idle": 9000, "redline": 8000})", "idles below its redline"},
                 {R"({"muffler": -1})", "must be positive"},
                 {R"({"polePairs": 40})", "1 to 16 pole pairs"},
                 {R"("V8")", "an engine is an object"}};
    for (const auto& c : cases) {
        Json::Value v;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string error;
        // The text has to be valid JSON, even the bare string, so that the refusal comes from
        // readEngineVoice and not from the parser.
        ASSERT_TRUE(reader->parse(c.text, c.text + std::strlen(c.text), &v, &error));
        EngineVoice out;
        EXPECT_FALSE(readEngineVoice(v, out, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

} // namespace engine_model_test
