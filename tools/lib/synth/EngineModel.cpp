/*
 * Turns a JSON engine description into a voice and renders takes of it as mono samples.
 * renderEngine sends a voice either to the combustion path, which lists firings, stamps pulses,
 * noise envelopes and pops into buffers and filters them through Exhaust, or to the electric path,
 * which sums sine partials, gear tones and band noise. A take is steady when it loops and has no
 * revs curve; its frequencies are then fitted to the loop length and its filters run twice. Random
 * values come from generators seeded by the take, so the order of the draws is part of the result.
 */
#include "synth/EngineModel.h"

#include "synth/SynthDsp.h"
#include "ToolSupport.h"

#include <algorithm>

namespace qxtools::synth {

namespace {

// A missing or null key returns true and leaves out alone, so the caller's default stays. False
// means the value was there but was no finite number.
bool number(const Json::Value& v, const char* key, double& out, std::string* error) {
    const Json::Value& x = v[key];
    if (x.isNull()) return true;
    if (!x.isNumeric() || !std::isfinite(x.asDouble())) return fail(error, std::string(key) + " must be a number");
    out = x.asDouble();
    return true;
}

// An absent list keeps what out holds, while an empty list clears it. When an element is refused,
// out already holds the ones before it.
bool numbers(const Json::Value& v, const char* key, std::vector<double>& out, std::string* error) {
    const Json::Value& x = v[key];
    if (x.isNull()) return true;
    if (!x.isArray()) return fail(error, std::string(key) + " is a list of numbers");
    out.clear();
    for (const Json::Value& n : x) {
        if (!n.isNumeric()) return fail(error, std::string(key) + " is a list of numbers");
        out.push_back(n.asDouble());
    }
    return true;
}

// One firing of a cylinder: its time (seconds into the take), strength and whether it pops.
struct Firing {
    double time;
    double amplitude;
    bool pop;
};

// The pressure pulse: a smooth hump, then a shallower dip as the wave rebounds.
inline double pulse(double tau, double width) {
    if (tau < 0.0) return 0.0;
    if (tau < width) {
        const double s = std::sin(kPi * tau / width);
        return s * s;
    }
    // The dip lasts 1.5 widths, so the whole pulse ends at 2.5 * width, the span that
    // renderCombustion stamps. It is deepest, -0.4, at 1.75 * width. Squared sines start and end
    // with zero slope, so hump and dip meet without a corner.
    const double back = tau - width;
    if (back < 1.5 * width) {
        const double s = std::sin(kPi * back / (1.5 * width));
        return -0.4 * s * s;
    }
    return 0.0;
}

// Adds f(tau) for every sample within [0, span) after time t into buf, wrapping when it loops.
template <typename F>
void stamp(std::vector<float>& buf, double rate, double t, double span, bool wrap, F f) {
    // Signed, so that the remainder below works for indexes before the start.
    const std::int64_t n = static_cast<std::int64_t>(buf.size());
    // The first whole sample at or after t. With t * rate = 10.3 that is sample 11, where tau is
    // 0.7 of a sample, so pulses keep their timing between samples.
    const std::int64_t first = static_cast<std::int64_t>(std::ceil(t * rate));
    const std::int64_t last = static_cast<std::int64_t>(std::floor((t + span) * rate));
    for (std::int64_t i = first; i <= last; ++i) {
        std::int64_t j = i;
        if (wrap) {
            // With n = 100, sample 103 goes to 3, and -2 stays -2 after the remainder and becomes
            // 98.
            j %= n;
            if (j < 0) j += n;
        } else if (j < 0 || j >= n) {
            continue;
        }
        // The time comes from i, not from the wrapped j, so a tail that runs over the end carries
        // on at the loop's start.
        buf[static_cast<std::size_t>(j)] += static_cast<float>(f(static_cast<double>(i) / rate - t));
    }
}

// The filters between the cylinders and the listener. Run over one pass of a loop first, so the
// pass that is kept starts in the state the loop ends in.
class Exhaust {
public:
    // Keeps a reference to the voice, which must outlive this object. m_pipes is filled in the
    // order of v.exhaust because process pairs the two by index.
    Exhaust(const EngineVoice& v, double load, double rate) : m_voice(v), m_load(load) {
        // Load opens the muffler: a cutoff of 2500 gives 1500 at no load and 3000 at full load.
        const double bright = 0.6 + 0.6 * load;
        for (const Resonance& r : v.exhaust) {
            Svf f;
            f.set(r.frequency, r.q, rate);
            m_pipes.push_back(f);
        }
        m_muffler = Biquad::lowPass(v.muffler * bright, 0.8, rate);
        m_muffler2 = Biquad::lowPass(v.muffler * bright * 1.5, 0.7, rate);
        m_rasp.set(v.raspBand, 1.2, rate);
        m_intake.set(v.intakeBand, 1.6, rate);
        m_blower.set(v.blowerBand, 2.0, rate);
        // The hump of a pulse has more area than its dip (0.5 against 0.3 widths), which leaves a
        // constant offset for this filter to take out.
        m_dc = Biquad::highPass(28.0, 0.7, rate);
        m_drive = static_cast<float>(1.0 + 2.5 * load);
    }

    // Call it once per sample, in order, since the filters carry state. Rasp, intake, blower and
    // pops join after the two low passes, so the muffler does not darken them.
    float process(float pressure, float combustion, float air, float pop) {
        double y = m_voice.body * pressure;
        for (std::size_t k = 0; k < m_pipes.size(); ++k)
            y += m_voice.exhaust[k].gain * m_pipes[k].process(pressure, Svf::BandPass);
        y = m_muffler2.process(m_muffler.process(y));
        // Rasp keeps 0.4 of its level at no load, whereas the intake and blower terms fall to
        // zero.
        y += m_voice.rasp * (0.4 + 0.6 * m_load) * m_rasp.process(combustion, Svf::BandPass);
        y += m_voice.intake * m_load * m_intake.process(air, Svf::BandPass);
        y += m_voice.blower * m_load * m_blower.process(air, Svf::BandPass);
        y += pop;
        // Dividing by the clipped drive maps y = 1 to 1 at every load, so more drive adds
        // saturation without moving that point.
        const float d = softClip(static_cast<float>(y) * m_drive) / softClip(m_drive);
        return static_cast<float>(m_dc.process(d));
    }

private:
    const EngineVoice& m_voice;
    double m_load;
    std::vector<Svf> m_pipes;
    Biquad m_muffler, m_muffler2, m_dc;
    Svf m_rasp, m_intake, m_blower;
    float m_drive;
};

// The points must be in ascending time. Before the first and after the last, the end values hold.
double revsAt(const EngineTake& take, double t) {
    if (take.revs.empty()) return take.rpm;
    if (t <= take.revs.front().first) return take.revs.front().second;
    for (std::size_t k = 1; k < take.revs.size(); ++k)
        if (t < take.revs[k].first) {
            const auto& [t0, r0] = take.revs[k - 1];
            const auto& [t1, r1] = take.revs[k];
            // Revs rise and fall along a smooth curve between the points.
            const double x = (t - t0) / std::max(t1 - t0, 1e-6);
            // The slope is zero at both points. From (0 s, 1000) to (2 s, 3000), t = 0.5 gives x =
            // 0.25, s = 0.15625 and 1312.5 revs.
            const double s = x * x * (3.0 - 2.0 * x);
            return r0 + (r1 - r0) * s;
        }
    return take.revs.back().second;
}

std::vector<float> renderCombustion(const EngineVoice& v, const EngineTake& take, double rate, double* actualRpm) {
    const int cylinders = std::clamp(v.cylinders, 1, 16);
    std::vector<double> firing = v.firing, gains = v.cylinderGain;
    // A list of the wrong length is replaced by even spacing: four cylinders fire at 0, 0.25, 0.5
    // and 0.75 of the cycle.
    if (firing.size() != static_cast<std::size_t>(cylinders)) {
        firing.clear();
        for (int k = 0; k < cylinders; ++k) firing.push_back(static_cast<double>(k) / cylinders);
    }
    // Missing gains become 1 and surplus ones are dropped, so that fire can index by any cylinder.
    gains.resize(static_cast<std::size_t>(cylinders), 1.0);
    const bool steady = take.loop && take.revs.empty();
    std::size_t frames;
    // A four-stroke cycle takes two turns, hence 120 and not 60: 3000 revs give 0.04 s. The floor
    // of 60 revs keeps the division away from zero.
    double cycle = 120.0 / std::max(take.rpm, 60.0);
    std::int64_t cycles = 0;
    if (steady) {
        frames = engineLoopFrames(v, take.rpm, take.seconds, rate);
        cycles = std::max<std::int64_t>(6, std::llround(take.seconds / cycle));
        // The limiter pattern repeats every six cycles, so the loop must hold whole patterns: 13
        // cycles become 18.
        if (take.limiter) cycles = (cycles + 5) / 6 * 6;
        frames = static_cast<std::size_t>(std::llround(static_cast<double>(cycles) * cycle * rate));
        // The cycle is refitted so that a whole number of them fills a whole number of frames. At
        // 3100 revs, 0.5 s and 44100 Hz, 13 cycles take 22192.26 frames; rounding to 22192 moves
        // the revs to about 3100.04.
        cycle = static_cast<double>(frames) / (static_cast<double>(cycles) * rate);
    } else {
        frames = static_cast<std::size_t>(std::max(1.0, take.seconds * rate));
    }
    // For a take that is not steady this is take.rpm with its floor, not a value from the revs
    // curve.
    if (actualRpm) *actualRpm = 120.0 / cycle;
    // One generator serves jitter, pops and the noise tables in turn. An added or moved draw
    // changes everything drawn after it for the same seed.
    Noise random(take.seed * 977u + 3u);
    // The firings of the take.
    std::vector<Firing> firings;
    const double load = std::clamp(take.load, 0.0, 1.0);
    const double strength = 0.45 + 0.55 * load;
    auto fire = [&](double t, int k, std::int64_t c) {
        double amp = strength * gains[static_cast<std::size_t>(k)] * (1.0 + v.jitter * random.next());
        // Cycles 4 and 5 of each six fire at 8 percent, which is the cut of the limiter.
        if (take.limiter && c % 6 >= 4) amp *= 0.08;
        // With crackle at 0 the test stops early and draws nothing from random.
        const bool pop = take.crackle > 0.0 && random.unit() < take.crackle * 0.12;
        firings.push_back(Firing{t, amp, pop});
    };
    if (steady) {
        for (std::int64_t c = 0; c < cycles; ++c)
            for (int k = 0; k < cylinders; ++k) fire((static_cast<double>(c) + firing[static_cast<std::size_t>(k)]) * cycle, k, c);
    } else {
        // Crank angle integrated over the revs curve; a cylinder fires as its offset passes.
        double phase = 0.0;
        // Counts the cycles completed, which fire needs for the limiter pattern.
        std::int64_t c = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Phase is counted in engine cycles. Adding up small steps keeps it continuous while
            // the revs change.
            const double next = phase + revsAt(take, t) / 120.0 / rate;
            for (int k = 0; k < cylinders; ++k) {
                const double at = firing[static_cast<std::size_t>(k)];
                // A step can cross into the next cycle, so both whole parts are tried. From 0.9995
                // to 1.0003 a cylinder at offset 0 matches with base 1, not base 0.
                for (double base = std::floor(phase); base <= std::floor(next); base += 1.0) {
                    const double target = base + at;
                    // The range is half open, so a firing on the border of two steps is taken
                    // once. It also cannot match when the revs are 0 and next equals phase, which
                    // keeps the division valid. The fraction places the firing between samples.
                    if (target >= phase && target < next) fire(t + (target - phase) / (next - phase) / rate, k, c);
                }
            }
            if (std::floor(next) > std::floor(phase)) ++c;
            phase = next;
        }
    }
    // Pressure pulses and the combustion's noise envelope, laid out on the take.
    std::vector<float> pressure(frames, 0.0f), envelope(frames, 0.0f), pops(frames, 0.0f);
    const double interval = cycle / cylinders;
    // Load shortens the pulse, from 1.25 to 0.85 of pulseWidth. The cap keeps the hump shorter
    // than the gap to the next firing: 16 cylinders at 7500 revs are 1 ms apart, so it stays
    // within 0.7 ms.
    const double width = std::min(v.pulseWidth * (1.25 - 0.4 * load), 0.7 * interval);
    for (const Firing& f : firings) {
        stamp(pressure, rate, f.time, 2.5 * width, steady, [&](double tau) { return f.amplitude * pulse(tau, width); });
        // The envelope decays slower than the pulse and is cut after 10 widths, where it has
        // fallen to exp(-4), about 2 percent.
        stamp(envelope, rate, f.time, 10.0 * width, steady, [&](double tau) { return f.amplitude * std::exp(-tau / (2.5 * width)); });
        if (f.pop) {
            const double level = 1.2 * take.crackle * (0.6 + 0.4 * random.unit());
            // Seeded from the firing time, so pops at different moments get different noise and a
            // rerun repeats them.
            Noise crack(static_cast<std::uint32_t>(f.time * 1e6));
            stamp(pops, rate, f.time + 0.3 * interval, 0.006, steady,
                  [&](double tau) { return level * crack.next() * std::exp(-tau / 0.0015); });
        }
    }
    // Noise tables as long as the take, so a loop's noise joins too.
    std::vector<float> noiseA(frames), noiseB(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        noiseA[i] = random.next();
        noiseB[i] = random.next();
    }
    Exhaust exhaust(v, load, rate);
    std::vector<float> out(frames);
    for (int pass = steady ? 0 : 1; pass < 2; ++pass)
        for (std::size_t i = 0; i < frames; ++i) {
            // The air noise keeps a floor of 0.6 between firings and swells with them, while the
            // combustion noise follows the envelope down to silence.
            const float y = exhaust.process(pressure[i], noiseA[i] * envelope[i], noiseB[i] * (0.6f + 0.4f * envelope[i]), pops[i]);
            if (pass == 1) out[i] = y;
        }
    return out;
}

std::vector<float> renderElectric(const EngineVoice& v, const EngineTake& take, double rate, double* actualRpm) {
    const bool steady = take.loop && take.revs.empty();
    const double load = std::clamp(take.load, 0.0, 1.0);
    std::size_t frames;
    double fundamental = engineFundamental(v, take.rpm);
    if (steady) {
        frames = engineLoopFrames(v, take.rpm, take.seconds, rate);
        // Refits the frequency to whole turns in the loop. The motor partials are whole multiples
        // of it, so they close at the seam too.
        const double turns = std::max(1.0, std::round(static_cast<double>(frames) * fundamental / rate));
        fundamental = turns * rate / static_cast<double>(frames);
    } else {
        frames = static_cast<std::size_t>(std::max(1.0, take.seconds * rate));
    }
    if (actualRpm) *actualRpm = fundamental * 60.0 / std::max(v.polePairs, 1);
    const double loopSeconds = static_cast<double>(frames) / rate;
    // Whole cycles in the loop for every partial.
    auto snap = [&](double f) { return steady ? std::max(1.0, std::round(f * loopSeconds)) / loopSeconds : f; };
    struct Partial {
        double ratio, level;
    };
    const Partial motor[] = {{1, 1.0}, {2, 0.25 + 0.2 * load}, {3, 0.12 + 0.15 * load}, {6, 0.1 + 0.25 * load}, {12, 0.04 + 0.1 * load}};
    std::vector<float> out(frames, 0.0f);
    Noise random(take.seed * 131u + 7u);
    const double gear = v.gearRatio / std::max(v.polePairs, 1);
    for (const Partial& p : motor) {
        // A random start phase keeps the partials from all beginning at zero together.
        double phase = random.unit();
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double f = steady ? fundamental * p.ratio : engineFundamental(v, revsAt(take, t)) * p.ratio;
            // Partials close to half the sample rate are left out, as they would alias. The phase
            // waits meanwhile and goes on when the frequency drops again.
            if (f > 0.45 * rate) continue;
            out[i] += static_cast<float>(p.level * std::sin(2.0 * kPi * phase));
            phase += f / rate;
            phase -= std::floor(phase);
        }
    }
    // Gearbox whine above the motor, louder under load.
    for (const double h : {1.0, 2.0}) {
        double phase = random.unit();
        const double level = (0.15 + 0.25 * load) / h;
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The gear ratio need not be whole, so these tones are snapped to the loop. At 3060
            // revs with the default voice, 0.5 s and 48000 Hz, 494.7 Hz would make 247.35 cycles;
            // it becomes 494 Hz with 247.
            const double f = steady ? snap(fundamental * gear * h) : engineFundamental(v, revsAt(take, t)) * gear * h;
            if (f > 0.45 * rate) continue;
            out[i] += static_cast<float>(level * std::sin(2.0 * kPi * phase));
            phase += f / rate;
            phase -= std::floor(phase);
        }
    }
    // A little air and bearing noise, looped like the rest.
    std::vector<float> noise(frames);
    for (float& n : noise) n = random.next();
    Svf band;
    band.set(3200.0, 0.9, rate);
    for (int pass = steady ? 0 : 1; pass < 2; ++pass)
        for (std::size_t i = 0; i < frames; ++i) {
            const float n = band.process(noise[i], Svf::BandPass) * static_cast<float>(0.05 + 0.08 * load);
            // The first pass only settles the band filter. Writing in both would add the noise and
            // apply the load scaling twice, since out is changed in place.
            if (pass == 1) out[i] = (out[i] + n) * static_cast<float>(0.5 + 0.5 * load);
        }
    return out;
}

} // namespace

// Absent keys keep what v already holds, so the caller's values act as defaults. Fields are
// written as they are read, and a false return can leave v partly updated.
bool readEngineVoice(const Json::Value& value, EngineVoice& v, std::string* error) {
    if (!value.isObject()) return fail(error, "an engine is an object");
    double cylinders = v.cylinders, polePairs = v.polePairs;
    std::vector<double> exhaust;
    if (!number(value, "cylinders", cylinders, error) || !numbers(value, "firing", v.firing, error) ||
        !numbers(value, "cylinderGain", v.cylinderGain, error) || !number(value, "pulseWidth", v.pulseWidth, error) ||
        !numbers(value, "exhaust", exhaust, error) || !number(value, "body", v.body, error) ||
        !number(value, "muffler", v.muffler, error) || !number(value, "rasp", v.rasp, error) ||
        !number(value, "raspBand", v.raspBand, error) || !number(value, "intake", v.intake, error) ||
        !number(value, "intakeBand", v.intakeBand, error) || !number(value, "blower", v.blower, error) ||
        !number(value, "blowerBand", v.blowerBand, error) || !number(value, "jitter", v.jitter, error) ||
        !number(value, "idle", v.idle, error) || !number(value, "redline", v.redline, error) ||
        !number(value, "rumble", v.rumble, error) || !number(value, "polePairs", polePairs, error) ||
        !number(value, "gearRatio", v.gearRatio, error))
        return false;
    // Unlike the other keys, a missing one resets the field to false.
    v.electric = value.get("electric", false).asBool();
    // The range is checked on the double before the cast, which drops fractions: 4.5 becomes 4.
    if (cylinders < 1 || cylinders > 16) return fail(error, "an engine has 1 to 16 cylinders");
    if (polePairs < 1 || polePairs > 16) return fail(error, "a motor has 1 to 16 pole pairs");
    v.cylinders = static_cast<int>(cylinders);
    v.polePairs = static_cast<int>(polePairs);
    if (!v.firing.empty() && v.firing.size() != static_cast<std::size_t>(v.cylinders))
        return fail(error, "firing gives one time per cylinder");
    if (!v.cylinderGain.empty() && v.cylinderGain.size() != static_cast<std::size_t>(v.cylinders))
        return fail(error, "cylinderGain gives one value per cylinder");
    // 1 is refused because it is the 0 of the next cycle.
    for (double f : v.firing)
        if (f < 0.0 || f >= 1.0) return fail(error, "firing times lie in 0..1 of the cycle");
    // Resonances come as [frequency, q, gain] triples.
    if (exhaust.size() % 3 != 0) return fail(error, "exhaust lists [frequency, q, gain] triples");
    v.exhaust.clear();
    for (std::size_t k = 0; k < exhaust.size(); k += 3) {
        // Written as a negated comparison so that NaN is refused as well.
        if (!(exhaust[k] > 0.0) || !(exhaust[k + 1] > 0.0)) return fail(error, "exhaust resonances need a positive frequency and q");
        v.exhaust.push_back(Resonance{exhaust[k], exhaust[k + 1], exhaust[k + 2]});
    }
    if (!(v.pulseWidth > 0.0) || !(v.muffler > 0.0) || !(v.raspBand > 0.0) || !(v.intakeBand > 0.0) || !(v.blowerBand > 0.0))
        return fail(error, "widths and bands must be positive");
    if (!(v.idle > 0.0) || v.redline <= v.idle) return fail(error, "an engine idles below its redline");
    return true;
}

// Four cylinders at 3000 revs fire 100 times a second; a motor with four pole pairs turns through
// 200 electrical cycles.
double engineFundamental(const EngineVoice& voice, double rpm) {
    if (voice.electric) return rpm / 60.0 * voice.polePairs;
    return rpm / 120.0 * voice.cylinders;
}

std::size_t engineLoopFrames(const EngineVoice& voice, double rpm, double seconds, double rate) {
    if (voice.electric) {
        const double f = std::max(engineFundamental(voice, rpm), 1.0);
        const double turns = std::max(6.0, std::round(seconds * f));
        return static_cast<std::size_t>(std::llround(turns * rate / f));
    }
    // The same floor of 60 revs as in renderCombustion, so lengths agree at very low revs.
    const double cycle = 120.0 / std::max(rpm, 60.0);
    const double cycles = std::max(6.0, std::round(seconds / cycle));
    return static_cast<std::size_t>(std::llround(cycles * cycle * rate));
}

std::vector<float> renderEngine(const EngineVoice& voice, const EngineTake& take, double rate, double* actualRpm) {
    return voice.electric ? renderElectric(voice, take, rate, actualRpm) : renderCombustion(voice, take, rate, actualRpm);
}

} // namespace qxtools::synth
