// Instruments of the synthesiser and the rendering of one note: subtractive voices (band-limited
// oscillators, phase-modulation operators and noise through an enveloped state-variable filter),
// drum voices made of pitch sweeps and noise, and modal voices (damped resonances struck by a
// noise burst) for bells, metal, wood and glass. Descriptions are JSON (docs/synth.md).
#pragma once

#include "synth/SynthDsp.h"

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::synth {

struct OscillatorSettings {
    Wave wave = Wave::Saw;
    // Phase modulation instead of a plain wave: a sine carrier moved by a sine modulator at
    // ratio x the note, with an index that falls from index to indexSustain over indexDecay.
    bool fm = false;
    double ratio = 1.0;
    double index = 0.0;
    double indexSustain = 0.0;
    double indexDecay = 0.3;
    double semitones = 0.0;
    double cents = 0.0;
    double level = 1.0;
    double width = 0.5;
    // Unison copies spread over +-spread cents, panned across +-stereo.
    int unison = 1;
    double spread = 0.0;
    double stereo = 0.0;
};

struct FilterSettings {
    bool enabled = false;
    Svf::Mode mode = Svf::LowPass;
    double cutoff = 20000.0;
    // Glide of the cutoff over the note's gate (exponential); 0 keeps it.
    double cutoffTo = 0.0;
    double q = 0.707;
    // Octaves the envelope adds at its peak (times the velocity).
    double envOctaves = 0.0;
    Adsr env;
    // 1 follows the note's pitch from middle C, 0 keeps the cutoff.
    double keyTrack = 0.0;
    double lfoRate = 0.0;
    double lfoOctaves = 0.0;
};

struct Mode {
    double ratio = 1.0;
    double decay = 0.5;
    double gain = 1.0;
};

struct Instrument {
    enum Kind { Synth, Kick, Snare, Hat, Clap, Tom, Modal };
    Kind kind = Synth;
    std::vector<OscillatorSettings> oscillators;
    double noise = 0.0;
    Adsr amp;
    FilterSettings filter;
    // A pitch offset at the start (semitones) that falls to 0 with the time constant.
    double pitchDrop = 0.0;
    double pitchDropTime = 0.05;
    // A glide over the gate, in semitones.
    double glide = 0.0;
    double vibratoRate = 0.0;
    double vibratoCents = 0.0;
    double vibratoDelay = 0.0;
    double tremoloRate = 0.0;
    double tremoloDepth = 0.0;
    double drive = 0.0;
    double gain = 1.0;
    double pan = 0.0;
    // Drum and modal voices.
    double pitch = 0.0;
    double pitchFrom = 0.0;
    double sweep = 0.04;
    double decay = 0.3;
    double click = 0.0;
    double tone = 0.5;
    double noiseDecay = 0.2;
    double noiseCutoff = 3000.0;
    std::vector<Mode> modes;
    // The longest a note may ring (seconds), whatever its envelope.
    double maxSeconds = 30.0;
};

// Reads an instrument; "base" names another of the given table whose values this one changes.
bool readInstrument(const Json::Value& value, const Json::Value* table, Instrument& out, std::string* error);

// Adds one note into the stereo buffers from frame first on: frequency in Hz (0 takes the
// instrument's own pitch), velocity 0..1, gate in seconds, cutoffScale multiplies the filter's
// cutoff. Returns the frames it covered.
std::size_t renderNote(const Instrument& instrument, double frequency, double velocity, double gate, double rate,
                       std::uint32_t seed, double cutoffScale, StereoBuffer& out, std::size_t first);

// How long a note of the given gate sounds, in seconds (gate plus release or decay).
double noteSeconds(const Instrument& instrument, double gate);

} // namespace qxtools::synth
