// The synthesiser's building blocks: band-limited oscillators, noise, envelopes, a state-variable
// filter, a delay and a reverb, and the master bus's limiter and loudness measure. Everything
// works on floats at any sample rate; a full-scale sample is 1.0.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::synth {

constexpr double kPi = 3.14159265358979323846;

// Equal temperament, A4 (note 69) at 440 Hz.
double noteFrequency(double midiNote);

// Gentle saturation: unity slope near 0, approaching +-1.
inline float softClip(float x) { return x / std::sqrt(1.0f + x * x); }

// A deterministic white-noise source, -1..1.
class Noise {
public:
    explicit Noise(std::uint32_t seed = 1) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(m_state)) * (1.0f / 2147483648.0f);
    }
    // 0..1, for choices and jitter.
    float unit() { return 0.5f * (next() + 1.0f); }

private:
    std::uint32_t m_state;
};

enum class Wave { Sine, Saw, Square, Triangle, Noise };
bool waveFromName(const std::string& name, Wave& out);

// Waves with their discontinuities smoothed by polynomial band-limited steps and ramps, so a
// high note does not fold its upper harmonics back into the audible band.
class Oscillator {
public:
    Oscillator() = default;
    Oscillator(Wave wave, double phase, std::uint32_t seed) : m_wave(wave), m_phase(phase), m_noise(seed) {}
    // One sample at frequency / rate cycles a sample (below 0.5); width is the square's duty.
    float next(double increment, float width = 0.5f);
    // n samples at a steady increment, added into out times gain.
    void addBlock(float* out, std::size_t n, double increment, float width, float gain);
    double phase() const { return m_phase; }

private:
    Wave m_wave = Wave::Sine;
    double m_phase = 0.0;
    Noise m_noise;
};

// Attack (linear), decay (exponential towards the sustain level), sustain, release
// (exponential), in seconds. The level after the release has run its time is 0.
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 1.0;
    double release = 0.05;
    // The level t seconds after the note started, for a note released at gate seconds.
    double level(double t, double gate) const;
    double length(double gate) const { return gate + release; }
};

// Topology-preserving state-variable filter (trapezoidal integration): stable when its cutoff
// moves every sample.
class Svf {
public:
    enum Mode { LowPass, HighPass, BandPass, Notch };
    void set(double cutoff, double q, double rate);
    float process(float x, Mode mode);
    void reset() { m_ic1 = m_ic2 = 0.0f; }

private:
    float m_a1 = 0.0f, m_a2 = 0.0f, m_a3 = 0.0f, m_k = 1.0f;
    float m_ic1 = 0.0f, m_ic2 = 0.0f;
};

// Biquad in direct form I (for the loudness weighting and fixed tone shaping).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double process(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    static Biquad highPass(double cutoff, double q, double rate);
    static Biquad lowPass(double cutoff, double q, double rate);
    static Biquad highShelf(double cutoff, double gainDb, double rate);
    static Biquad peak(double centre, double q, double gainDb, double rate);
};

// Stereo ping-pong echo: the left input repeats on the right and back, each repeat darker.
class PingPongDelay {
public:
    PingPongDelay(double seconds, double feedback, double tone, double rate);
    void process(float inL, float inR, float& outL, float& outR);

private:
    std::vector<float> m_left, m_right;
    std::size_t m_pos = 0;
    float m_feedback;
    float m_lpCoefficient;
    float m_lpL = 0.0f, m_lpR = 0.0f;
};

// Eight-line feedback delay network with a Hadamard mix, damped lines and a pre-delay; its
// decay time is the time the tail takes to fall by 60 dB.
class Reverb {
public:
    Reverb(double decaySeconds, double damping, double preDelay, double size, double rate);
    void process(float in, float& outL, float& outR);

private:
    static constexpr int kLines = 8;
    std::vector<float> m_lines[kLines];
    std::size_t m_pos[kLines] = {};
    float m_gain[kLines];
    float m_lp[kLines] = {};
    float m_damp;
    std::vector<float> m_pre;
    std::size_t m_prePos = 0;
};

// Interleaved stereo, frames long.
struct StereoBuffer {
    std::vector<float> samples;
    std::size_t frames() const { return samples.size() / 2; }
    void resize(std::size_t frames) { samples.assign(frames * 2, 0.0f); }
};

// Loudness of interleaved audio: mean square after the broadcast K weighting (a high-pass near
// 38 Hz and a +4 dB shelf above about 1.5 kHz), in dB below full scale, channels summed.
double loudnessDb(const float* samples, std::size_t frames, int channels, double rate);
double loudnessDb(const std::int16_t* samples, std::size_t frames, int channels, double rate);

// Scales the audio to the loudness target and keeps its peaks under the ceiling with a
// look-ahead limiter (a few milliseconds ahead, smooth release), repeated until the loudness
// lands within 0.1 dB. Returns the final loudness; gain, when given, receives the gain applied
// before the limiter.
double normaliseLoudness(std::vector<float>& interleaved, int channels, double rate, double targetDb, float ceiling,
                         double* gain = nullptr);
void limitPeaks(std::vector<float>& interleaved, int channels, double rate, float ceiling);

// Samples to 16 bits with rounding and clamping.
std::vector<std::int16_t> toPcm16(const std::vector<float>& samples);

} // namespace qxtools::synth
