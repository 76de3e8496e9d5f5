// The synthesiser's pattern sequencer and mixer: a song is a tempo, a key, tracks (an
// instrument each, with gain, pan and sends to a ping-pong delay and a reverb), named patterns
// of steps and sections (bars, a chord per bar or half bar, the patterns each track plays)
// arranged in a form. Rendering turns the form into notes, plays every note through its
// instrument, ducks the tracks that ask for it under the kick and mixes to stereo. The format is
// docs/synth.md.
#pragma once

#include "synth/SynthInstrument.h"

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

namespace qxtools::synth {

struct Chord {
    // Pitch class of the root (0 = C) and the intervals above it, in semitones.
    int root = 0;
    std::vector<int> intervals;
    // Pitch class the bass takes (a slash chord), else the root.
    int bass = 0;
};

// "Am", "F#m7", "Bbmaj7", "Esus4", "C/E", ...
bool parseChord(const std::string& name, Chord& out);

struct NoteEvent {
    double start = 0.0;
    double length = 0.0;
    // MIDI note; below 0 for a drum hit at the instrument's own pitch.
    double note = -1.0;
    double velocity = 1.0;
    double cutoffScale = 1.0;
};

struct Track {
    enum Mode { Drum, Chords, Bass, Arp, Melody };
    std::string name;
    Instrument instrument;
    Mode mode = Drum;
    // Octave of degree 1 (melody), of the bass root, of the middle of a chord voicing.
    int octave = 4;
    int voices = 4;
    double legato = 0.9;
    double gain = 1.0;
    double pan = 0.0;
    double reverb = 0.0;
    double delay = 0.0;
    // Ducked by this much under every hit of the ducking track.
    double duck = 0.0;
    bool ducker = false;
    std::vector<NoteEvent> events;
};

struct Song {
    double tempo = 120.0;
    int beatsPerBar = 4;
    double swing = 0.0;
    int keyRoot = 9;
    std::vector<int> scale;
    std::uint32_t seed = 1;
    bool loop = true;
    // Seconds after the last bar: the ring-out of a song that ends, the part folded onto the
    // start of a song that loops.
    double tail = 2.0;
    double loudness = -17.0;
    double reverbDecay = 1.8, reverbDamping = 0.4, reverbPreDelay = 0.02, reverbSize = 1.0, reverbLevel = 1.0;
    double delayBeats = 0.75, delayFeedback = 0.35, delayTone = 4000.0, delayLevel = 1.0;
    double duckRelease = 0.18;
    int bars = 0;
    std::vector<Track> tracks;

    double barSeconds() const { return beatsPerBar * 60.0 / tempo; }
    // The frame a bar starts at (bars counted from the song's first).
    std::int64_t barFrame(int bar, double rate) const;
};

// Reads a song description; instruments named by a track come from the song's own
// "instruments", then from the library (a table of instruments), when given.
bool readSong(const Json::Value& source, const Json::Value* library, Song& song, std::string* error);

// Bars [firstBar, endBar) with tailSeconds more; wrap folds the tail onto the start (the piece
// then joins its own beginning without a seam) and leaves endBar - firstBar bars of frames.
void renderSong(const Song& song, double rate, int firstBar, int endBar, double tailSeconds, bool wrap, StereoBuffer& out);

// The gain that brings the whole song to its loudness (as it is rendered as a member).
double songGain(const Song& song, double rate);

// Applies the gain and the master limiter (peaks under the ceiling).
void finishMaster(std::vector<float>& interleaved, int channels, double rate, double gain, float ceiling);

constexpr float kMasterCeiling = 0.89f;

} // namespace qxtools::synth
