/*
 * Supplies the building blocks of the synthesizers: oscillators, an envelope, filters, delay and
 * reverb, then the loudness tools that finish a buffer. Oscillators, filters and effects keep
 * state between calls, so samples must go through them in order, with one object per voice or
 * channel. At the end of the chain, normaliseLoudness scales a copy, runs limitPeaks over it and
 * measures it with loudnessDb until the level fits, and toPcm16 converts floats to integers.
 */
#include "synth/SynthDsp.h"

#include <algorithm>
#include <deque>

namespace qxtools::synth {

namespace {

// Band-limited step residual for a rising unit step at phase 0 (t in cycles, dt the increment).
inline double blep(double t, double dt) {
    // The residual climbs from 0 to 1 over the sample before the jump and from -1 back to 0 over
    // the one after. Added to a wave that jumps from -1 to 1, it makes both sides meet at 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Band-limited ramp residual for a unit change of slope (per sample) at phase 0.
inline double blamp(double t, double dt) {
    // The residual is 1/3 at the corner and fades to 0 one sample away on either side, which
    // rounds the corner off.
    if (t < dt) {
        t = t / dt - 1.0;
        return -t * t * t / 3.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt + 1.0;
        return t * t * t / 3.0;
    }
    return 0.0;
}

// Negative values land in range too: -0.3 becomes 0.7.
inline double wrap(double t) { return t - std::floor(t); }

} // namespace

double noteFrequency(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

// Names match exactly, case included. An unknown one returns false and leaves out unchanged.
bool waveFromName(const std::string& name, Wave& out) {
    static const std::pair<const char*, Wave> kNames[] = {
        {"sine", Wave::Sine}, {"saw", Wave::Saw}, {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"noise", Wave::Noise}};
    for (const auto& [n, w] : kNames)
        if (name == n) {
            out = w;
            return true;
        }
    return false;
}

float Oscillator::next(double dt, float width) {
    // dt is cycles per sample. Below 0.5 the correction zones before and after an edge cannot
    // overlap, and at 0 neither zone is entered, so blep does not divide by zero.
    dt = std::clamp(dt, 0.0, 0.49);
    const double t = m_phase;
    double v = 0.0;
    switch (m_wave) {
    case Wave::Sine:
        v = std::sin(2.0 * kPi * t);
        break;
    case Wave::Saw:
        // Subtracted because the saw falls at the wrap, from 1 to -1.
        v = 2.0 * t - 1.0 - blep(t, dt);
        break;
    case Wave::Square: {
        const double w = std::clamp(static_cast<double>(width), 0.02, 0.98);
        // The wave rises at phase 0 and falls at w, so the second correction has the opposite sign
        // and measures its phase from w.
        v = (t < w ? 1.0 : -1.0) + blep(t, dt) - blep(wrap(t - w), dt);
        break;
    }
    case Wave::Triangle:
        // Corners at phase 0 (slope -4 to +4 a cycle) and 0.5 (back); the ramp residual is scaled
        // for a slope change of 2 a sample.
        v = (t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t) + 4.0 * dt * (blamp(t, dt) - blamp(wrap(t - 0.5), dt));
        break;
    case Wave::Noise:
        v = m_noise.next();
        break;
    }
    m_phase = wrap(t + dt);
    return static_cast<float>(v);
}

// Gives the waveforms of next, but adds them to out, scaled by gain, with one dt for the whole
// block. The phase is stored at the end so that blocks join.
void Oscillator::addBlock(float* out, std::size_t n, double dt, float width, float gain) {
    dt = std::clamp(dt, 0.0, 0.49);
    double t = m_phase;
    switch (m_wave) {
    case Wave::Sine: {
        // A rotating phasor: two multiplies a sample, renormalised at the end of the block.
        const double c = std::cos(2.0 * kPi * dt), s = std::sin(2.0 * kPi * dt);
        // Computed afresh from the stored phase in each block, so rounding in the rotation does
        // not build up from block to block.
        double re = std::cos(2.0 * kPi * t), im = std::sin(2.0 * kPi * t);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] += gain * static_cast<float>(im);
            const double r = re * c - im * s;
            im = re * s + im * c;
            re = r;
        }
        t += dt * static_cast<double>(n);
        t -= std::floor(t);
        break;
    }
    case Wave::Saw:
        for (std::size_t i = 0; i < n; ++i) {
            double v = 2.0 * t - 1.0;
            if (t < dt || t > 1.0 - dt) v -= blep(t, dt);
            out[i] += gain * static_cast<float>(v);
            t += dt;
            // One subtraction is enough because dt is at most 0.49.
            if (t >= 1.0) t -= 1.0;
        }
        break;
    case Wave::Square: {
        const double w = std::clamp(static_cast<double>(width), 0.02, 0.98);
        for (std::size_t i = 0; i < n; ++i) {
            double v = t < w ? 1.0 : -1.0;
            if (t < dt || t > 1.0 - dt) v += blep(t, dt);
            // The phase since the falling edge, without a floor call: t = 0.1 and w = 0.5 give
            // 0.6.
            const double u = t >= w ? t - w : t - w + 1.0;
            if (u < dt || u > 1.0 - dt) v -= blep(u, dt);
            out[i] += gain * static_cast<float>(v);
            t += dt;
            if (t >= 1.0) t -= 1.0;
        }
        break;
    }
    case Wave::Triangle:
        for (std::size_t i = 0; i < n; ++i) {
            double v = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
            if (t < dt || t > 1.0 - dt) v += 4.0 * dt * blamp(t, dt);
            const double u = t >= 0.5 ? t - 0.5 : t + 0.5;
            if (u < dt || u > 1.0 - dt) v -= 4.0 * dt * blamp(u, dt);
            out[i] += gain * static_cast<float>(v);
            t += dt;
            if (t >= 1.0) t -= 1.0;
        }
        break;
    case Wave::Noise:
        for (std::size_t i = 0; i < n; ++i) out[i] += gain * m_noise.next();
        break;
    }
    m_phase = t;
}

double Adsr::level(double t, double gate) const {
    if (t < 0.0) return 0.0;
    // The level while the note is held: a straight rise to 1, then an exponential fall toward
    // sustain. After one decay time 5 percent of the way is left, so a sustain of 0.5 stands at
    // about 0.525.
    auto held = [this](double x) {
        if (attack > 0.0 && x < attack) return x / attack;
        const double past = x - std::max(attack, 0.0);
        if (decay <= 0.0) return sustain;
        return sustain + (1.0 - sustain) * std::exp(-3.0 * past / decay);
    };
    if (t < gate) return held(t);
    if (release <= 0.0) return 0.0;
    const double x = (t - gate) / release;
    if (x >= 1.0) return 0.0;
    // Release starts from the level reached at the gate, even in mid-attack: an attack of 0.1 s
    // released at 0.05 s starts from 0.5. The factor 1 - x brings it to exactly zero at the end,
    // which the exponential alone would not.
    return held(gate) * std::exp(-4.0 * x) * (1.0 - x);
}

// Sets coefficients and leaves the filter's memory alone, so the cutoff can move while sound runs
// through.
void Svf::set(double cutoff, double q, double rate) {
    // The tangent below grows without limit at half the sample rate, so the cutoff stays under it.
    const double fc = std::clamp(cutoff, 10.0, 0.48 * rate);
    const double g = std::tan(kPi * fc / rate);
    const double k = 1.0 / std::max(q, 0.05);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    m_a1 = static_cast<float>(a1);
    m_a2 = static_cast<float>(g * a1);
    m_a3 = static_cast<float>(g * g * a1);
    m_k = static_cast<float>(k);
}

float Svf::process(float x, Mode mode) {
    const float v3 = x - m_ic2;
    const float v1 = m_a1 * m_ic1 + m_a2 * v3;
    const float v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
    // Both memories are updated after v1 and v2 are computed, since those need the old values.
    m_ic1 = 2.0f * v1 - m_ic1;
    m_ic2 = 2.0f * v2 - m_ic2;
    switch (mode) {
    case LowPass:
        return v2;
    case HighPass:
        return x - m_k * v1 - v2;
    case BandPass:
        // At the centre frequency the gain of this output is 1 / k, which is q, so a sharper band
        // is also louder there.
        return v1;
    case Notch:
        return x - m_k * v1;
    }
    return v2;
}

namespace {

// Divides by a0 once here, so the stored filter has a leading feedback coefficient of 1.
Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}

} // namespace

Biquad Biquad::highPass(double cutoff, double q, double rate) {
    // The cutoff is held below half the rate, which keeps w under pi and alpha positive. The three
    // b terms sum to zero, so a constant input dies away.
    const double w = 2.0 * kPi * std::min(cutoff, 0.45 * rate) / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::lowPass(double cutoff, double q, double rate) {
    const double w = 2.0 * kPi * std::min(cutoff, 0.45 * rate) / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::highShelf(double cutoff, double gainDb, double rate) {
    // The shelf's gain is a squared, hence 40 and not 20: 4 dB gives a = 1.259 and a gain of 1.585
    // far above the cutoff, while a constant input keeps its level.
    const double a = std::pow(10.0, gainDb / 40.0), w = 2.0 * kPi * std::min(cutoff, 0.45 * rate) / rate;
    const double c = std::cos(w), alpha = std::sin(w) / 2.0 * std::sqrt(2.0), sa = 2.0 * std::sqrt(a) * alpha;
    return normalised(a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - sa),
                      (a + 1) - (a - 1) * c + sa, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - sa);
}

Biquad Biquad::peak(double centre, double q, double gainDb, double rate) {
    // The gain at the centre is a squared. At 0 dB a is 1, numerator and denominator match, and
    // the signal passes unchanged.
    const double a = std::pow(10.0, gainDb / 40.0), w = 2.0 * kPi * std::min(centre, 0.45 * rate) / rate;
    const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return normalised(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

// Each line has at least one sample, so m_pos is valid from the start. The right line takes its
// length from m_left, which must be initialised first. Feedback stays at or below 0.95 so that
// echoes fade.
PingPongDelay::PingPongDelay(double seconds, double feedback, double tone, double rate)
    : m_left(std::max<std::size_t>(1, static_cast<std::size_t>(seconds * rate)), 0.0f),
      m_right(m_left.size(), 0.0f),
      m_feedback(static_cast<float>(std::clamp(feedback, 0.0, 0.95))),
      m_lpCoefficient(static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::clamp(tone, 200.0, 0.45 * rate) / rate))) {}

void PingPongDelay::process(float inL, float inR, float& outL, float& outR) {
    // Read before the cells are overwritten below: they hold what was written one full line length
    // ago.
    const float dl = m_left[m_pos], dr = m_right[m_pos];
    m_lpL += m_lpCoefficient * (dl - m_lpL);
    m_lpR += m_lpCoefficient * (dr - m_lpR);
    // The input enters the left line, and each line feeds the other. The first echo comes out
    // left, the second right at the feedback level, the third left at its square.
    m_left[m_pos] = 0.5f * (inL + inR) + m_feedback * m_lpR;
    m_right[m_pos] = m_feedback * m_lpL;
    outL = dl;
    outR = dr;
    if (++m_pos == m_left.size()) m_pos = 0;
}

Reverb::Reverb(double decaySeconds, double damping, double preDelay, double size, double rate) {
    static const double kMs[kLines] = {31.3, 37.9, 41.5, 47.3, 53.1, 59.9, 67.1, 73.7};
    const double decay = std::max(decaySeconds, 0.05);
    for (int i = 0; i < kLines; ++i) {
        const double seconds = kMs[i] * 0.001 * std::clamp(size, 0.2, 3.0);
        m_lines[i].assign(std::max<std::size_t>(1, static_cast<std::size_t>(seconds * rate)), 0.0f);
        // The gain per trip makes every line lose 60 dB in the decay time, however long the line
        // is. At 47.3 ms and 1 s it is about 0.72; longer lines get less because they make fewer
        // trips.
        m_gain[i] = static_cast<float>(std::pow(10.0, -3.0 * seconds / decay));
    }
    m_damp = static_cast<float>(std::clamp(damping, 0.0, 0.95));
    m_pre.assign(std::max<std::size_t>(1, static_cast<std::size_t>(std::max(preDelay, 0.0) * rate)), 0.0f);
}

void Reverb::process(float in, float& outL, float& outR) {
    const float delayed = m_pre[m_prePos];
    m_pre[m_prePos] = in;
    if (++m_prePos == m_pre.size()) m_prePos = 0;
    float v[kLines];
    for (int i = 0; i < kLines; ++i) {
        const float o = m_lines[i][m_pos[i]];
        // A one-pole low pass in the loop, so high notes die sooner. A damping of 0 passes the
        // line through unchanged.
        m_lp[i] = o + m_damp * (m_lp[i] - o);
        v[i] = m_lp[i];
    }
    // The outputs are taken before the mix below overwrites v.
    outL = 0.5f * (v[0] + v[2] + v[4] + v[6]);
    outR = 0.5f * (v[1] + v[3] + v[5] + v[7]);
    // Hadamard mix of the eight lines, scaled to keep the energy.
    for (int h = 1; h < kLines; h <<= 1)
        for (int i = 0; i < kLines; i += h << 1)
            for (int j = i; j < i + h; ++j) {
                // Both values are read first because both places are overwritten. Index 0 pairs
                // with 1, then 2, then 4, so after three rounds each line holds a sum or
                // difference of all eight.
                const float a = v[j], b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
    // 1 over the square root of 8. Three rounds of sums and differences multiply the energy by 8,
    // and this undoes it, leaving the decay to m_gain and the damping.
    constexpr float kScale = 0.35355339f;
    for (int i = 0; i < kLines; ++i) {
        m_lines[i][m_pos[i]] = (i & 1 ? -delayed : delayed) + m_gain[i] * kScale * v[i];
        if (++m_pos[i] == m_lines[i].size()) m_pos[i] = 0;
    }
}

namespace {

// Each channel gets fresh filters, since their memory must not carry over from another. The
// squares are summed over channels but divided by frames alone, so two equal channels read 3 dB
// above one.
template <typename Sample>
double loudnessOf(const Sample* samples, std::size_t frames, int channels, double rate, double scale) {
    if (frames == 0 || channels < 1) return -200.0;
    double sum = 0.0;
    for (int c = 0; c < channels; ++c) {
        Biquad shelf = Biquad::highShelf(1681.97, 4.0, rate);
        Biquad highPass = Biquad::highPass(38.135, 0.5003, rate);
        for (std::size_t i = 0; i < frames; ++i) {
            const double y = highPass.process(shelf.process(scale * static_cast<double>(samples[i * channels + c])));
            sum += y * y;
        }
    }
    const double meanSquare = sum / static_cast<double>(frames);
    // The floor of 1e-20 equals -200 dB, so silence and an empty buffer give the same reading and
    // log10 never sees zero.
    return meanSquare > 1e-20 ? 10.0 * std::log10(meanSquare) : -200.0;
}

} // namespace

// Look-ahead peak limiter over interleaved audio, in place.
void limitPeaks(std::vector<float>& s, int channels, double rate, float ceiling) {
    // channels must be at least 1, as it divides here.
    const std::size_t frames = s.size() / channels;
    if (frames == 0) return;
    const std::size_t ahead = std::max<std::size_t>(1, static_cast<std::size_t>(0.004 * rate));
    std::vector<float> need(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(s[i * channels + c]));
        // One factor for the whole frame, taken from its loudest channel, keeps the balance
        // between channels. A peak of 2 under a ceiling of 0.9 needs 0.45.
        need[i] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    // Smallest need over [i, i + ahead], then averaged over the ahead frames before: the gain is
    // down by the time the peak arrives and never jumps.
    std::vector<float> hold(frames);
    // Holds frame indexes whose needs rise from front to back, so the front is the smallest. Each
    // index enters and leaves at most once, so the work grows with the frames and not with the
    // window.
    std::deque<std::size_t> window;
    // Runs on past the end by the look-ahead so that the last frames get their hold value as well.
    for (std::size_t k = 0; k < frames + ahead; ++k) {
        if (k < frames) {
            while (!window.empty() && need[window.back()] >= need[k]) window.pop_back();
            window.push_back(k);
        }
        if (k >= ahead) {
            const std::size_t i = k - ahead;
            while (window.front() < i) window.pop_front();
            hold[i] = need[window.front()];
        }
    }
    const float release = static_cast<float>(1.0 - std::exp(-1.0 / (0.08 * rate)));
    double running = 0.0;
    float gain = 1.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        running += hold[i];
        // Drops the value that leaves the window, so running covers at most the last ahead frames.
        if (i >= ahead) running -= hold[i - ahead];
        // Near the start fewer values have been summed, so the divisor grows with i until the
        // window is full.
        const float smooth = static_cast<float>(running / static_cast<double>(std::min(i + 1, ahead)));
        gain = std::min(smooth, gain + (1.0f - gain) * release);
        gain = std::min(gain, hold[i]);
        for (int c = 0; c < channels; ++c) s[i * channels + c] *= gain;
    }
}

double loudnessDb(const float* samples, std::size_t frames, int channels, double rate) {
    return loudnessOf(samples, frames, channels, rate, 1.0);
}

double loudnessDb(const std::int16_t* samples, std::size_t frames, int channels, double rate) {
    return loudnessOf(samples, frames, channels, rate, 1.0 / 32768.0);
}

double normaliseLoudness(std::vector<float>& interleaved, int channels, double rate, double targetDb, float ceiling,
                         double* gainOut) {
    const std::size_t frames = interleaved.size() / std::max(channels, 1);
    double now = loudnessDb(interleaved.data(), frames, channels, rate);
    if (gainOut) *gainOut = 1.0;
    // Near silence there is no level to scale from, so the buffer stays as it is and the reported
    // gain stays 1.
    if (now < -150.0) return now;
    // From -20 dB to a target of -14 the first gain is about 2.
    double gain = std::pow(10.0, (targetDb - now) / 20.0), applied = gain;
    std::vector<float> trial;
    for (int round = 0; round < 6; ++round) {
        // Each round starts again from the untouched input, so limiting is not applied on top of
        // limiting.
        trial = interleaved;
        for (float& v : trial) v = static_cast<float>(v * gain);
        limitPeaks(trial, channels, rate, ceiling);
        // Remembers the gain that made this trial, because gain may be raised for a round that
        // does not come.
        applied = gain;
        now = loudnessDb(trial.data(), frames, channels, rate);
        if (std::fabs(now - targetDb) < 0.1) break;
        // The limiter takes some of every step back: ask for the rest again.
        gain *= std::pow(10.0, (targetDb - now) / 20.0);
    }
    interleaved.swap(trial);
    if (gainOut) *gainOut = applied;
    // The level reached, which may still be off the target when six rounds were not enough.
    return now;
}

// Rounds to the nearest step and clamps: 1.0 gives 32767, and so does 1.2.
std::vector<std::int16_t> toPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(samples[i] * 32767.0f), -32768, 32767));
    return out;
}

} // namespace qxtools::synth
