// Measures of rendered sound for the synthesiser's tests.
#pragma once

#include "synth/SynthDsp.h"

#include <cmath>
#include <vector>

namespace synthtest {

// Amplitude of the component at hz in samples [from, to) of one channel (Goertzel).
inline double toneLevel(const std::vector<float>& interleaved, int channels, int channel, double rate, double hz,
                        std::size_t from, std::size_t to) {
    const double k = 2.0 * std::cos(2.0 * qxtools::synth::kPi * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        const double s = interleaved[i * channels + channel] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(to - from);
}

// The strongest frequency between lo and hi, to step Hz: a coarse scan, then a fine one around
// its best.
inline double peakFrequency(const std::vector<float>& interleaved, int channels, double rate, double lo, double hi,
                            std::size_t from, std::size_t to, double step = 0.5) {
    auto scan = [&](double a, double b, double by) {
        double best = 0.0, at = a;
        for (double hz = a; hz <= b; hz += by) {
            const double level = toneLevel(interleaved, channels, 0, rate, hz, from, to);
            if (level > best) {
                best = level;
                at = hz;
            }
        }
        return at;
    };
    const double coarse = std::max(step, (hi - lo) / 100.0);
    const double near = scan(lo, hi, coarse);
    return scan(std::max(lo, near - coarse), std::min(hi, near + coarse), step);
}

inline double rms(const std::vector<float>& interleaved, int channels, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += interleaved[i * channels] * interleaved[i * channels];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

} // namespace synthtest
