// A speaking voice for the co-driver's lines and the countdown: a glottal buzz and breath noise
// through four formant resonators in cascade, fricatives and bursts from shaped noise, all driven
// by a timeline of phonemes with gliding formants and a pitch contour over the line. Lines are
// words of a pronouncing dictionary (docs/synth.md).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::synth {

struct VoiceSettings {
    // The voice's pitch at the start of a line (Hz) and how far it falls by the end (share).
    double pitch = 110.0;
    double fall = 0.15;
    // The rise on a stressed vowel (share of the pitch); an exclamation doubles it.
    double accent = 0.15;
    // Speaking rate: 2 speaks twice as fast.
    double speed = 1.0;
    // Formant frequencies times this (a shorter vocal tract above 1).
    double formants = 1.0;
    // Breath noise mixed into the voiced sounds.
    double breath = 0.04;
    // Slow random wander of the pitch (share).
    double jitter = 0.01;
    // 0 a dry voice, 1 a voice over a headset: band-limited and driven.
    double radio = 0.0;
};

// One sound of a line: a phoneme of the table, or a pause (symbol empty).
struct Phone {
    int symbol = -1;
    bool stressed = false;
    double pauseSeconds = 0.0;
};

struct VoiceLine {
    std::vector<Phone> phones;
    bool exclaim = false;
    bool question = false;
};

bool readVoiceSettings(const Json::Value& value, VoiceSettings& out, std::string* error);

// The phonemes of a line of words: each word from the dictionary (an object of word to
// phonemes such as "th r iy1"; a 1 marks the stressed vowel, else a word's first vowel is).
// "," pauses, a final "!" exclaims, "?" asks. Unknown words and phonemes are refused.
bool lineOf(const std::string& text, const Json::Value& dictionary, VoiceLine& out, std::string* error);

// How long the line sounds at the voice's speed, in seconds (without a tail).
double lineSeconds(const VoiceLine& line, const VoiceSettings& voice);

// The line spoken, mono, at rate; tail seconds of silence after it.
std::vector<float> speak(const VoiceLine& line, const VoiceSettings& voice, double rate, std::uint32_t seed,
                         double tail = 0.05);

// Whether a phoneme names a vowel of the table (for tests).
bool isVowelSymbol(const std::string& symbol);

} // namespace qxtools::synth
