/*
 * Turns a line of text into spoken sound with a small formant synthesiser. lineOf looks words up
 * in a pronouncing dictionary and yields phones, whose symbols are indexes into the phoneme table,
 * a negative one being a pause. segmentsOf lays the phones out as timed segments between two sets
 * of synthesis parameters, and both lineSeconds and speak work from that one list, so length and
 * sound agree. speak glides through the segments sample by sample, filters a saw and noise into
 * voice and hiss, then scales, colours and fades the result.
 */
#include "synth/SynthVoice.h"

#include "ToolSupport.h"
#include "synth/SynthDsp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace qxtools::synth {

namespace {

// Selects in segmentsOf how a phoneme becomes segments: vowels may glide and stretch, plosives and
// affricates begin with a closure, the rest hold one steady set of parameters.
enum class Kind { Vowel, Approximant, Nasal, Fricative, Aspirate, Plosive, Affricate };

// A phoneme of an adult voice: formant targets (0: the neighbouring sound's), an end target for
// gliding vowels, voicing and noise strengths, the noise's band and a plosive's closure.
struct Phoneme {
    const char* name;
    Kind kind;
    // Length at speed 1, before the stretch of a stressed or final vowel. It is 0 for plosives,
    // whose burst and breath have fixed lengths in segmentsOf.
    double ms;
    // f1 at 0 marks a sound without formants of its own; hasFormants and segmentsOf test f1 alone,
    // so the three are given or left out together.
    double f1, f2, f3;
    double e1, e2, e3;
    double voice;
    // For plosives and affricates the noise sounds in the burst only, never in the closure. A
    // plosive with voice 0 also gets a puff of breath after its burst.
    double noise;
    double centre, q;
    double closureMs;
};

// clang-format off
constexpr Phoneme kPhonemes[] = {
    {"iy", Kind::Vowel, 110, 270, 2290, 3010, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"ih", Kind::Vowel, 80, 390, 1990, 2550, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"eh", Kind::Vowel, 90, 530, 1840, 2480, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"ae", Kind::Vowel, 120, 660, 1720, 2410, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"aa", Kind::Vowel, 120, 730, 1090, 2440, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"ah", Kind::Vowel, 85, 640, 1190, 2390, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"ao", Kind::Vowel, 120, 570, 840, 2410, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"uh", Kind::Vowel, 80, 440, 1020, 2240, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"uw", Kind::Vowel, 110, 300, 870, 2240, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"er", Kind::Vowel, 110, 490, 1350, 1690, 0, 0, 0, 1.0, 0, 0, 0, 0},
    {"ax", Kind::Vowel, 55, 500, 1400, 2450, 0, 0, 0, 0.9, 0, 0, 0, 0},
    {"ey", Kind::Vowel, 140, 480, 1900, 2500, 320, 2250, 2900, 1.0, 0, 0, 0, 0},
    {"ay", Kind::Vowel, 160, 720, 1150, 2450, 330, 2100, 2800, 1.0, 0, 0, 0, 0},
    {"ow", Kind::Vowel, 140, 550, 950, 2400, 350, 750, 2300, 1.0, 0, 0, 0, 0},
    {"aw", Kind::Vowel, 160, 720, 1200, 2450, 380, 850, 2300, 1.0, 0, 0, 0, 0},
    {"oy", Kind::Vowel, 160, 550, 850, 2400, 330, 2050, 2700, 1.0, 0, 0, 0, 0},
    {"l", Kind::Approximant, 60, 360, 1000, 2700, 0, 0, 0, 0.6, 0, 0, 0, 0},
    {"r", Kind::Approximant, 60, 420, 1200, 1600, 0, 0, 0, 0.6, 0, 0, 0, 0},
    {"w", Kind::Approximant, 50, 300, 650, 2200, 0, 0, 0, 0.55, 0, 0, 0, 0},
    {"y", Kind::Approximant, 50, 260, 2100, 3000, 0, 0, 0, 0.55, 0, 0, 0, 0},
    {"m", Kind::Nasal, 70, 280, 1000, 2200, 0, 0, 0, 0.4, 0, 0, 0, 0},
    {"n", Kind::Nasal, 60, 280, 1600, 2600, 0, 0, 0, 0.4, 0, 0, 0, 0},
    {"ng", Kind::Nasal, 70, 280, 2100, 2700, 0, 0, 0, 0.4, 0, 0, 0, 0},
    {"f", Kind::Fricative, 100, 0, 0, 0, 0, 0, 0, 0.0, 0.18, 5500, 0.8, 0},
    {"th", Kind::Fricative, 90, 0, 0, 0, 0, 0, 0, 0.0, 0.14, 6200, 0.8, 0},
    {"s", Kind::Fricative, 110, 0, 0, 0, 0, 0, 0, 0.0, 0.55, 6500, 2.2, 0},
    {"sh", Kind::Fricative, 110, 0, 0, 0, 0, 0, 0, 0.0, 0.55, 2900, 1.8, 0},
    {"v", Kind::Fricative, 60, 0, 0, 0, 0, 0, 0, 0.45, 0.1, 5000, 0.8, 0},
    {"dh", Kind::Fricative, 45, 0, 0, 0, 0, 0, 0, 0.45, 0.08, 5500, 0.8, 0},
    {"z", Kind::Fricative, 80, 0, 0, 0, 0, 0, 0, 0.45, 0.35, 6500, 2.2, 0},
    {"zh", Kind::Fricative, 80, 0, 0, 0, 0, 0, 0, 0.45, 0.35, 2900, 1.8, 0},
    {"hh", Kind::Aspirate, 60, 0, 0, 0, 0, 0, 0, 0.0, 0.0, 0, 0, 0},
    {"p", Kind::Plosive, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.45, 1100, 0.7, 70},
    {"t", Kind::Plosive, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.6, 4300, 1.2, 60},
    {"k", Kind::Plosive, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.6, 2300, 1.5, 65},
    {"b", Kind::Plosive, 0, 0, 0, 0, 0, 0, 0, 0.1, 0.35, 1100, 0.7, 55},
    {"d", Kind::Plosive, 0, 0, 0, 0, 0, 0, 0, 0.1, 0.4, 4100, 1.2, 50},
    {"g", Kind::Plosive, 0, 0, 0, 0, 0, 0, 0, 0.1, 0.4, 2300, 1.5, 55},
    {"ch", Kind::Affricate, 75, 0, 0, 0, 0, 0, 0, 0.0, 0.55, 2900, 1.8, 50},
    {"jh", Kind::Affricate, 60, 0, 0, 0, 0, 0, 0, 0.4, 0.35, 2900, 1.8, 45},
};
// clang-format on
constexpr int kPhonemeCount = static_cast<int>(sizeof kPhonemes / sizeof kPhonemes[0]);

// The index returned is what a Phone keeps as its symbol. The match is exact and case-sensitive,
// so "IY" is not found.
int findSymbol(const std::string& name) {
    for (int i = 0; i < kPhonemeCount; ++i)
        if (name == kPhonemes[i].name) return i;
    return -1;
}

// The symbol is tested first because a pause has a negative one and must not index the table.
bool hasFormants(const Phone& p) { return p.symbol >= 0 && kPhonemes[p.symbol].f1 > 0.0; }

// The synthesis parameters at one point of the timeline.
struct Params {
    // speak fills this struct by position, so the order of the fields here must match the order of
    // its interpolated values; a swapped pair of doubles would still compile.
    double f1 = 500, f2 = 1500, f3 = 2500;
    double voice = 0, noise = 0, breath = 0;
    double centre = 3000, q = 1;
};

// A stretch of the line over which the targets move in a straight line from one set to the other.
// The seconds already include the voice's speed.
struct Segment {
    double seconds = 0;
    Params from, to;
    // A stressed vowel's pitch rise peaks in its middle.
    bool accent = false;
};

// The formants a consonant takes on: those of the next sound that has its own, else the last's.
void neighbourFormants(const std::vector<Phone>& phones, std::size_t i, Params& p) {
    for (std::size_t j = i + 1; j < phones.size(); ++j) {
        // A pause ends the look ahead: a consonant before a gap does not lean towards the word
        // after it. The look back below does pass over pauses.
        if (phones[j].symbol < 0) break;
        if (hasFormants(phones[j])) {
            const Phoneme& n = kPhonemes[phones[j].symbol];
            p.f1 = n.f1;
            p.f2 = n.f2;
            p.f3 = n.f3;
            return;
        }
    }
    for (std::size_t j = i; j-- > 0;) {
        if (hasFormants(phones[j])) {
            const Phoneme& n = kPhonemes[phones[j].symbol];
            // Coming from a gliding vowel, the consonant takes the end of the glide, where the
            // mouth was left. A closing "t" after "ey" gets 320, 2250 and 2900, not 480, 1900 and
            // 2500.
            p.f1 = n.e1 > 0 ? n.e1 : n.f1;
            p.f2 = n.e2 > 0 ? n.e2 : n.f2;
            p.f3 = n.e3 > 0 ? n.e3 : n.f3;
            return;
        }
    }
}

// Each phone adds one to three segments, in order and without gaps. At speed 1 "t" gives 60 ms of
// closure, 14 of burst and 45 of breath, 119 ms in all; "b" gives 55 and 14; "ch" gives 50 and 75.
std::vector<Segment> segmentsOf(const VoiceLine& line, const VoiceSettings& voice) {
    std::vector<Segment> out;
    // Keeps the division in add away from zero, as settings need not have come through
    // readVoiceSettings.
    const double speed = std::max(voice.speed, 0.1);
    Params last;
    // Appends a segment and remembers its end in last, which a following pause starts from.
    auto add = [&](double ms, const Params& from, const Params& to, bool accent = false) {
        Segment s;
        s.seconds = ms / 1000.0 / speed;
        s.from = from;
        s.to = to;
        s.accent = accent;
        out.push_back(s);
        last = to;
    };
    const std::vector<Phone>& phones = line.phones;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const Phone& ph = phones[i];
        if (ph.symbol < 0) {
            // A pause keeps the formants and noise band of the sound before it and drops only the
            // strengths, so the filters do not travel while the line falls silent.
            Params quiet = last;
            quiet.voice = quiet.noise = quiet.breath = 0;
            // Multiplying by speed cancels the division in add: a pause of 0.24 s stays 0.24 s at
            // any speed, while the sounds shorten or stretch.
            add(ph.pauseSeconds * 1000.0 * speed, quiet, quiet);
            continue;
        }
        const Phoneme& m = kPhonemes[ph.symbol];
        Params p;
        p.f1 = m.f1;
        p.f2 = m.f2;
        p.f3 = m.f3;
        if (m.f1 <= 0) neighbourFormants(phones, i, p);
        p.voice = m.voice;
        // Sounds without noise still need a usable band, since speak sets its band filter for
        // every sound and divides by q.
        p.centre = m.centre > 0 ? m.centre : 3000;
        p.q = m.q > 0 ? m.q : 1;
        switch (m.kind) {
        case Kind::Vowel: {
            Params end = p;
            if (m.e1 > 0) {
                end.f1 = m.e1;
                end.f2 = m.e2;
                end.f3 = m.e3;
            }
            // The last vowel of a line is drawn out a little.
            bool final = true;
            // The search runs to the end of the line, past pauses and words, so at most one vowel
            // is drawn out. A stressed final "iy" lasts 110 * 1.3 * 1.35, about 193 ms.
            for (std::size_t j = i + 1; j < phones.size(); ++j)
                if (phones[j].symbol >= 0 && kPhonemes[phones[j].symbol].kind == Kind::Vowel) final = false;
            add(m.ms * (ph.stressed ? 1.3 : 1.0) * (final ? 1.35 : 1.0), p, end, ph.stressed);
            break;
        }
        case Kind::Approximant:
        case Kind::Nasal:
            add(m.ms, p, p);
            break;
        case Kind::Fricative:
            p.noise = m.noise;
            add(m.ms, p, p);
            break;
        case Kind::Aspirate:
            // An aspirate has no noise band: its breath goes through the formant filters, so "hh"
            // takes the colour of the vowel beside it.
            p.breath = 0.5;
            add(m.ms, p, p);
            break;
        case Kind::Plosive:
        case Kind::Affricate: {
            // The closure keeps the phoneme's own voice strength, so "b" hums faintly at 0.1 while
            // "p" is silent.
            Params closure = p;
            closure.noise = 0;
            add(m.closureMs, closure, closure);
            Params burst = p;
            burst.noise = m.noise;
            if (m.kind == Kind::Plosive) {
                // The release: a short burst, then breath (unvoiced) or the voice's onset.
                burst.voice = 0;
                add(14, burst, burst);
                Params after = p;
                after.noise = 0;
                after.voice = 0;
                if (m.voice <= 0) {
                    after.breath = 0.45;
                    add(45, after, after);
                }
            } else {
                // An affricate holds its noise for its full table length and keeps its voice,
                // which is what separates "jh" from "ch" here.
                add(m.ms, burst, burst);
            }
            break;
        }
        }
    }
    return out;
}

double segmentsSeconds(const std::vector<Segment>& segments) {
    double total = 0;
    for (const Segment& s : segments) total += s.seconds;
    return total;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

bool isVowelSymbol(const std::string& symbol) {
    const int i = findSymbol(symbol);
    return i >= 0 && kPhonemes[i].kind == Kind::Vowel;
}

// A missing or null key keeps the value already in out, so the caller's defaults stand. Fields are
// written one at a time: on failure those checked earlier have already changed.
bool readVoiceSettings(const Json::Value& value, VoiceSettings& out, std::string* error) {
    if (!value.isObject()) return fail(error, "a voice is an object");
    struct Field {
        const char* key;
        double* target;
        double lo, hi;
    } fields[] = {{"pitch", &out.pitch, 40, 600},      {"fall", &out.fall, 0, 0.6},       {"accent", &out.accent, 0, 1},
                  {"speed", &out.speed, 0.3, 3},       {"formants", &out.formants, 0.7, 1.5}, {"breath", &out.breath, 0, 1},
                  {"jitter", &out.jitter, 0, 0.1},     {"radio", &out.radio, 0, 1}};
    for (const Field& f : fields) {
        const Json::Value& v = value[f.key];
        if (v.isNull()) continue;
        if (!v.isNumeric()) return fail(error, std::string("voice \"") + f.key + "\" is a number");
        const double d = v.asDouble();
        // Written as a negated "inside the range" so that a NaN, for which both comparisons are
        // false, is refused as well.
        if (!(d >= f.lo && d <= f.hi))
            return fail(error, std::string("voice \"") + f.key + "\" must be " + std::to_string(f.lo) + " to " + std::to_string(f.hi));
        *f.target = d;
    }
    return true;
}

// out is reset first and filled word by word, so after a failure it may hold the words before the
// bad one. Words are lowercased before the lookup, so dictionary keys must be lowercase.
bool lineOf(const std::string& text, const Json::Value& dictionary, VoiceLine& out, std::string* error) {
    out = VoiceLine();
    if (!dictionary.isObject()) return fail(error, "the pronouncing dictionary is an object of words");
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) return fail(error, "a line says at least one word");
    if (words.size() > 24) return fail(error, "a line says at most 24 words");
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::string bare = words[w];
        double pause = 0;
        // Strips marks from the end one by one and keeps the longest pause: "go.," inside a line
        // waits 0.24 s. A full stop on the last word adds nothing, while "!" and "?" there set the
        // line's tune instead.
        while (!bare.empty() && std::strchr(",.!?", bare.back())) {
            const char mark = bare.back();
            bare.pop_back();
            const bool last = w + 1 == words.size();
            if (mark == ',') pause = std::max(pause, 0.14);
            if (mark == '.' && !last) pause = std::max(pause, 0.24);
            if (mark == '!' && last) out.exclaim = true;
            if (mark == '!' && !last) pause = std::max(pause, 0.2);
            if (mark == '?' && last) out.question = true;
        }
        if (bare.empty()) return fail(error, "\"" + words[w] + "\" is no word");
        const Json::Value& spelled = dictionary[bare];
        if (!spelled.isString()) return fail(error, "no pronunciation for \"" + bare + "\"");
        std::vector<Phone> phones;
        bool marked = false;
        std::string token;
        // The added space closes the last token, since a phoneme is only handled when white space
        // follows it.
        const std::string sounds = spelled.asString() + " ";
        for (char c : sounds) {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                token += c;
                continue;
            }
            if (token.empty()) continue;
            Phone p;
            // A trailing 1 is the stress mark and must come off before the lookup: "iy1" becomes
            // "iy", stressed.
            if (token.back() == '1') {
                token.pop_back();
                p.stressed = true;
                marked = true;
            }
            p.symbol = findSymbol(token);
            if (p.symbol < 0) return fail(error, "\"" + bare + "\": no phoneme \"" + token + "\"");
            if (p.stressed && kPhonemes[p.symbol].kind != Kind::Vowel)
                return fail(error, "\"" + bare + "\": only a vowel takes the stress mark");
            phones.push_back(p);
            token.clear();
        }
        if (phones.empty()) return fail(error, "\"" + bare + "\" has no phonemes");
        // With no mark in the dictionary the word's first vowel takes the stress; a word without
        // vowels gets none.
        if (!marked)
            for (Phone& p : phones)
                if (kPhonemes[p.symbol].kind == Kind::Vowel) {
                    p.stressed = true;
                    break;
                }
        out.phones.insert(out.phones.end(), phones.begin(), phones.end());
        if (pause > 0) {
            // The gap's symbol is left at its default, which segmentsOf must see as negative to
            // treat it as a pause.
            Phone gap;
            gap.pauseSeconds = pause;
            out.phones.push_back(gap);
        }
    }
    return true;
}

// The spoken part only: the tail that speak can append is not counted.
double lineSeconds(const VoiceLine& line, const VoiceSettings& voice) { return segmentsSeconds(segmentsOf(line, voice)); }

// Returns the spoken frames followed by tail seconds of zeros; a negative tail counts as none. The
// first pass makes voice and hiss in separate buffers, the second scales and mixes them, since the
// voice's peak is known only once the whole line is done.
std::vector<float> speak(const VoiceLine& line, const VoiceSettings& voice, double rate, std::uint32_t seed, double tail) {
    const std::vector<Segment> segments = segmentsOf(line, voice);
    const double total = segmentsSeconds(segments);
    const auto spoken = static_cast<std::size_t>(std::lround(total * rate));
    const std::size_t frames = spoken + static_cast<std::size_t>(std::lround(std::max(tail, 0.0) * rate));
    std::vector<float> voiced(frames, 0.0f), hiss(frames, 0.0f);
    if (segments.empty() || spoken == 0) return voiced;

    Oscillator glottis(Wave::Saw, 0.0, seed);
    // Each noise source gets its own seed so that breath, hiss and pitch drift do not run in step.
    // The unsigned products may wrap, which is well defined.
    Noise breathNoise(seed * 3 + 1), fricNoise(seed * 7 + 5), wander(seed * 11 + 3);
    Svf formant[4], band;
    // One-pole smoothing: each sample covers this share of the distance left, about 63% after the
    // time given. Formants take 16 ms; levels take 4 ms, so a 14 ms burst still gets to about 97%
    // of its strength.
    const double formantRate = 1.0 - std::exp(-1.0 / (0.016 * rate));
    const double levelRate = 1.0 - std::exp(-1.0 / (0.004 * rate));
    const double pitchRate = 1.0 - std::exp(-1.0 / (0.03 * rate));
    const double wanderRate = 1.0 - std::exp(-1.0 / (0.12 * rate));
    const double accent = voice.accent * (line.exclaim ? 2.0 : 1.0);
    const double basePitch = voice.pitch * (line.exclaim ? 1.12 : 1.0);
    Params now = segments.front().from;
    // Starts from silence with the first sound's formants already in place, so the level rises but
    // the filters do not sweep in.
    now.voice = now.noise = now.breath = 0;
    double pitch = basePitch, drift = 0, drifting = 0;
    float lastVoiced = 0.0f;
    std::size_t seg = 0;
    double segStart = 0, segEnd = segments[0].seconds;
    for (std::size_t i = 0; i < spoken; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A loop, not a single step, because segments shorter than a sample may have to be
        // skipped. The last segment is held to the end, as rounding can put a sample past it.
        while (t >= segEnd && seg + 1 < segments.size()) {
            ++seg;
            segStart = segEnd;
            segEnd += segments[seg].seconds;
        }
        const Segment& s = segments[seg];
        const double u = s.seconds > 0 ? std::clamp((t - segStart) / s.seconds, 0.0, 1.0) : 1.0;
        const Params target{lerp(s.from.f1, s.to.f1, u),         lerp(s.from.f2, s.to.f2, u),
                            lerp(s.from.f3, s.to.f3, u),         lerp(s.from.voice, s.to.voice, u),
                            lerp(s.from.noise, s.to.noise, u),   lerp(s.from.breath, s.to.breath, u),
                            lerp(s.from.centre, s.to.centre, u), lerp(s.from.q, s.to.q, u)};
        // Targets jump where one segment ends and the next begins; this smoothing turns the jumps
        // into transitions between sounds.
        now.f1 += (target.f1 - now.f1) * formantRate;
        now.f2 += (target.f2 - now.f2) * formantRate;
        now.f3 += (target.f3 - now.f3) * formantRate;
        now.voice += (target.voice - now.voice) * levelRate;
        now.noise += (target.noise - now.noise) * levelRate;
        now.breath += (target.breath - now.breath) * levelRate;
        now.centre = target.centre;
        now.q = target.q;

        // The line's tune: falling over the line, up on stressed vowels, up at a question's end.
        const double along = t / total;
        // With pitch 120 and fall 0.2 the goal sinks to 96 Hz at the end. In a question the factor
        // below grows from 1 at 70% of the line to 1.35 at its end, giving about 130 Hz instead.
        double goal = basePitch * (1.0 - voice.fall * along);
        // The sine is zero at both ends of the vowel, so the accent adds no step in pitch where it
        // begins or ends.
        if (s.accent) goal *= 1.0 + accent * std::sin(kPi * u);
        if (line.question && along > 0.7) goal *= 1.0 + 0.35 * (along - 0.7) / 0.3;
        drifting += (wander.next() - drifting) * wanderRate;
        drift = drifting * 40.0 * voice.jitter;
        pitch += (goal - pitch) * pitchRate;
        const double f0 = std::max(30.0, pitch * (1.0 + drift));

        // Filter settings are refreshed every eighth sample to save work; the formants move far
        // more slowly than that. Sample 0 is included, so the filters are set before their first
        // use.
        if (i % 8 == 0) {
            const double scale = voice.formants;
            // The second argument is frequency over bandwidth. Scale is in both parts, so the
            // bandwidth works out at 70 Hz for any formant scale: 270 Hz gives about 3.9.
            formant[0].set(now.f1 * scale, now.f1 * scale / 70.0, rate);
            formant[1].set(now.f2 * scale, now.f2 * scale / 95.0, rate);
            formant[2].set(now.f3 * scale, now.f3 * scale / 140.0, rate);
            formant[3].set(3500.0 * scale, 3500.0 * scale / 250.0, rate);
            // Held below half the sample rate: a 6500 Hz centre scaled by 1.5 is 9750 Hz, which at
            // a rate of 16000 is limited to 7200.
            band.set(std::min(now.centre * scale, 0.45 * rate), now.q, rate);
        }
        const float buzz = glottis.next(f0 / rate);
        // The voice's own breathiness is multiplied by the voicing level, so it fades with the
        // voice and leaves pauses and unvoiced sounds alone.
        float x = static_cast<float>(now.voice * buzz + (now.breath + voice.breath * now.voice) * breathNoise.next());
        // The filters run in series, each shaping the output of the one before.
        for (Svf& f : formant) x = f.process(x, Svf::LowPass);
        // The lips' radiation lifts the upper formants (+6 dB an octave).
        voiced[i] = x - 0.92f * lastVoiced;
        lastVoiced = x;
        // The hiss has its own band filter and bypasses the formants.
        hiss[i] = static_cast<float>(now.noise * band.process(fricNoise.next(), Svf::BandPass) / now.q);
    }
    // The voice's peak sets the scale; the hiss stays in proportion to it.
    float peak = 0.0f;
    for (float v : voiced) peak = std::max(peak, std::fabs(v));
    // A line with no voiced output keeps a scale of 1 rather than dividing by zero.
    const float voicedScale = peak > 0.0f ? 1.0f / peak : 1.0f;
    std::vector<float> out(frames, 0.0f);
    Biquad low = Biquad::highPass(320.0, 0.7, rate), high = Biquad::lowPass(std::min(3600.0, 0.45 * rate), 0.7, rate);
    const double drive = 1.0 + 3.0 * voice.radio;
    for (std::size_t i = 0; i < spoken; ++i) {
        const float dry = voiced[i] * voicedScale + 0.35f * hiss[i];
        float wet = static_cast<float>(high.process(low.process(dry)));
        // The drive is divided out after the clip, so a higher radio setting adds more distortion
        // without a matching rise in level. It runs from 1 to 4 as radio goes from 0 to 1.
        wet = softClip(static_cast<float>(wet * drive)) / static_cast<float>(drive) * 1.6f;
        out[i] = static_cast<float>(dry * (1.0 - voice.radio) + wet * voice.radio);
    }
    // Fades 4 ms at each end, 192 frames at 48000, so the line neither starts nor stops with a
    // click. The closing fade counts back from spoken, as the tail behind it is already zero, and
    // the limit to spoken keeps that index from going below 0.
    const std::size_t fade = std::min(spoken, static_cast<std::size_t>(0.004 * rate));
    for (std::size_t i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(fade);
        out[i] *= w;
        out[spoken - 1 - i] *= w;
    }
    return out;
}

} // namespace qxtools::synth
