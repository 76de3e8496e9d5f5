/*
 * Turns a JSON song description into timed note events and mixes them to stereo audio. Reading
 * checks tempo, key, scale, tracks, patterns and sections first, then a sequencer walks the form
 * bar by bar, resolves each token against the key or current chord, and appends events to the
 * song's tracks. Rendering plays the events of a range of bars through the instruments, pans and
 * ducks each track, and feeds a shared delay and reverb. A song therefore has to be read before it
 * is rendered or measured. Reading failures travel up as false plus a message in the error string.
 */
#include "synth/SynthSong.h"

#include "ToolSupport.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qxtools::synth {

namespace {

// Semitones above the key's root, rising from 0. scaleStep takes the table's size as the number of
// degrees in an octave, so an entry must stay sorted and below 12.
const std::pair<const char*, std::vector<int>> kScales[] = {
    {"major", {0, 2, 4, 5, 7, 9, 11}},      {"minor", {0, 2, 3, 5, 7, 8, 10}},         {"dorian", {0, 2, 3, 5, 7, 9, 10}},
    {"mixolydian", {0, 2, 4, 5, 7, 9, 10}}, {"phrygian", {0, 1, 3, 5, 7, 8, 10}},      {"lydian", {0, 2, 4, 6, 7, 9, 11}},
    {"harmonicMinor", {0, 2, 3, 5, 7, 8, 11}}};

// Chord qualities, longest names first so that "m7" is not read as "m".
const std::pair<const char*, std::vector<int>> kQualities[] = {
    {"7sus4", {0, 5, 7, 10}}, {"madd9", {0, 3, 7, 14}}, {"maj7", {0, 4, 7, 11}}, {"m7b5", {0, 3, 6, 10}},
    {"add9", {0, 4, 7, 14}},  {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},     {"dim", {0, 3, 6}},
    {"aug", {0, 4, 8}},       {"m7", {0, 3, 7, 10}},    {"m9", {0, 3, 7, 10, 14}}, {"m6", {0, 3, 7, 9}},
    {"7", {0, 4, 7, 10}},     {"9", {0, 4, 7, 10, 14}}, {"6", {0, 4, 7, 9}},     {"5", {0, 7}},
    {"m", {0, 3, 7}},         {"", {0, 4, 7}}};

// A note letter with its accidental at the front of text: pitch class, characters used (0 when none).
int pitchClass(const std::string& text, std::size_t at, int& pc) {
    // Indexed from A, but the values count semitones above C: A is 9, B is 11, C is 0.
    static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};
    if (at >= text.size()) return 0;
    // Upper case only: in a melody "b3" is the flat third, "B3" the note.
    const char c = text[at];
    if (c < 'A' || c > 'G') return 0;
    pc = kLetters[c - 'A'];
    int used = 1;
    if (at + 1 < text.size() && (text[at + 1] == '#' || text[at + 1] == 'b')) {
        pc += text[at + 1] == '#' ? 1 : -1;
        used = 2;
    }
    // Adding 12 first keeps the remainder from going negative: Cb gives -1 and becomes 11, B#
    // gives 12 and becomes 0.
    pc = (pc + 12) % 12;
    return used;
}

// A missing or null key counts as success and leaves out alone, so whatever the caller stored
// there beforehand is the default. Infinite and NaN values are refused, so later range checks only
// meet finite numbers.
bool number(const Json::Value& v, const char* key, double& out, std::string* error) {
    const Json::Value& x = v[key];
    if (x.isNull()) return true;
    if (!x.isNumeric() || !std::isfinite(x.asDouble())) return fail(error, std::string(key) + " must be a number");
    out = x.asDouble();
    return true;
}

// Splits on white space and drops a lone "|", so bar lines in the text are for the eye and take up
// no step. A bar line glued to a token, as in "|x", stays part of that token.
std::vector<std::string> tokensOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        if (token != "|") out.push_back(token);
    return out;
}

// The tokens lie bar after bar, steps to a bar, so their count must be exactly steps * bars.
// playBar indexes them on that footing without a check of its own; readAll makes sure of it.
struct Pattern {
    int steps = 16;
    int bars = 1;
    std::vector<std::string> tokens;
};

// What one track plays in one section. The pattern list must not be empty, because playback wraps
// round it with a modulo by its size; readPart refuses an empty one.
struct Part {
    std::vector<std::string> patterns;
    // Factors on the filter cutoff at the start and end of the section. Both must be positive,
    // since the way between them is a power of their ratio.
    double sweepFrom = 1.0, sweepTo = 1.0;
    double gain = 1.0;
};

// A block of bars the form can name several times. Fewer chord entries than bars repeat from the
// start, and surplus ones go unplayed.
struct Section {
    int bars = 4;
    int transpose = 0;
    // Per bar: one chord, or two splitting the bar.
    std::vector<std::vector<Chord>> chords;
    // Keyed by track name, so parts are sequenced in name order. That fixes the order of the
    // random velocity draws, whatever order the parts were added in.
    std::map<std::string, Part> parts;
};

// A note token of a melodic track: pitch and velocity, or false when it is no note.
struct NoteToken {
    bool rest = false;
    bool hold = false;
    // A MIDI note number, or -1 for a drum hit, which rendering turns into frequency 0 and so into
    // the instrument's own pitch.
    double note = -1.0;
    double velocity = 0.8;
};

// Walks the form and appends events to the song's tracks without clearing them, so one run on a
// freshly read song is expected. The open notes and the last voicing belong to the part being
// played, while the random source runs on through the whole song.
class Sequencer {
public:
    Sequencer(Song& song, std::string* error) : m_song(song), m_error(error), m_random(song.seed) {}

    // Lays the sections end to end: a form of 4, 8 and 4 bars starts them at bars 0, 4 and 12 and
    // sets the song to 16 bars. Track and pattern names are looked up on the way, so a wrong name
    // in a section the form doesn't use raises no error.
    bool run(const std::map<std::string, Pattern>& patterns, const std::map<std::string, Section>& sections,
             const std::vector<std::string>& form) {
        int bar = 0;
        for (const std::string& name : form) {
            const auto found = sections.find(name);
            if (found == sections.end()) return fail(m_error, "the form names no section \"" + name + "\"");
            if (!section(found->second, bar, patterns)) return false;
            bar += found->second.bars;
        }
        m_song.bars = bar;
        return true;
    }

private:
    // Plays each part from the section's first bar to its last, cutting the final pattern off if
    // need be. With patterns of 2 and 4 bars in an 8-bar section, the first fills bars 0-1, the
    // second 2-5, and the first again 6-7.
    bool section(const Section& s, int firstBar, const std::map<std::string, Pattern>& patterns) {
        for (const auto& [trackName, part] : s.parts) {
            Track* track = nullptr;
            for (Track& t : m_song.tracks)
                if (t.name == trackName) track = &t;
            if (!track) return fail(m_error, "a section names no track \"" + trackName + "\"");
            // Patterns one after another, round again until the section is full.
            int bar = 0;
            std::size_t next = 0;
            // m_open indexes the events of one track, so it must not survive into the next part.
            // Clearing the voicing as well makes the first chord settle by the track's octave
            // alone, not by another track's notes.
            m_open = -1;
            m_voicing.clear();
            m_lastChordRoot = -1;
            while (bar < s.bars) {
                const std::string& patternName = part.patterns[next++ % part.patterns.size()];
                const auto p = patterns.find(patternName);
                if (p == patterns.end()) return fail(m_error, "no pattern \"" + patternName + "\"");
                for (int pb = 0; pb < p->second.bars && bar < s.bars; ++pb, ++bar)
                    if (!playBar(*track, part, s, firstBar, bar, p->second, pb)) return false;
            }
            m_open = -1;
        }
        return true;
    }

    const Chord& chordAt(const Section& s, int bar, double fraction) const {
        // Stands in for a section without chords: A minor, whatever the song's key.
        static const Chord kNone{9, {0, 3, 7}, 9};
        if (s.chords.empty()) return kNone;
        const std::vector<Chord>& entry = s.chords[static_cast<std::size_t>(bar) % s.chords.size()];
        // Splits the bar evenly among its chords. With two chords, step 7 of 16 gives 0.4375 * 2,
        // so index 0, and step 8 gives index 1. The min keeps the index inside the entry should
        // rounding reach its size.
        const std::size_t k = std::min(entry.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(entry.size())));
        return entry[k];
    }

    bool playBar(Track& track, const Part& part, const Section& s, int firstBar, int bar, const Pattern& p, int patternBar) {
        const double barSeconds = m_song.barSeconds();
        // The steps divide the bar whatever their number, so 12 steps in a four-beat bar are
        // triplets.
        const double step = barSeconds / p.steps;
        const double sectionSeconds = s.bars * barSeconds;
        for (int k = 0; k < p.steps; ++k) {
            const std::string& token = p.tokens[static_cast<std::size_t>(patternBar * p.steps + k)];
            double start = (firstBar + bar) * barSeconds + k * step;
            // In a bar of 16 steps the odd ones start late: swing 0.2 on a step of 0.125 s adds
            // 0.025 s. Only the start moves, not the length. The first modulo test also guards the
            // second, as p.steps / 8 is then at least 2.
            if (m_song.swing > 0.0 && p.steps % 16 == 0 && (k % (p.steps / 8)) != 0) start += m_song.swing * step;
            if (token == ".") {
                // Lengthens the open notes by a step each, so "x . . -" becomes one note of three
                // steps. After a "-" or at the start of a part nothing is open, and the dot is
                // just silence.
                if (m_open >= 0)
                    for (std::size_t e = static_cast<std::size_t>(m_open); e < track.events.size(); ++e) track.events[e].length += step;
                continue;
            }
            // Both a rest and a new note end the hold. Doing this before the "-" test is what
            // stops a dot after a rest from stretching the note before it.
            m_open = -1;
            if (token == "-") continue;
            const Chord& chord = chordAt(s, bar, static_cast<double>(k) / p.steps);
            const double within = (bar * barSeconds + k * step) / sectionSeconds;
            // Moves by equal ratios, as pitch does: from 0.5 to 2 the middle of the section gives
            // 0.5 * 4^0.5 = 1. The position stays below 1, so the last step falls just short of
            // sweepTo.
            const double sweep = part.sweepFrom * std::pow(part.sweepTo / part.sweepFrom, within);
            std::vector<NoteToken> notes;
            if (!readToken(track, chord, s.transpose, token, notes)) return false;
            for (const NoteToken& n : notes) {
                NoteEvent e;
                e.start = start;
                e.length = step;
                e.note = n.note;
                // Takes one draw for each note, chord tones included, so adding a note changes the
                // velocities of the notes sequenced after it. The ceiling of 1.5 leaves room for a
                // part gain above 1.
                e.velocity = std::clamp(n.velocity * part.gain * (1.0 + 0.05 * m_random.next()), 0.0, 1.5);
                e.cutoffScale = sweep;
                track.events.push_back(e);
            }
            // A hold continues the last notes (every note of a chord).
            if (!notes.empty()) m_open = static_cast<int>(track.events.size() - notes.size());
        }
        return true;
    }

    // Reads the marks from the end backwards and leaves end at the length without them. With
    // several marks the leftmost decides, since it is read last; with none the caller's velocity
    // stands.
    static void accent(const std::string& token, double& velocity, std::size_t& end) {
        end = token.size();
        while (end > 0 && (token[end - 1] == '!' || token[end - 1] == '?')) {
            velocity = token[end - 1] == '!' ? 1.0 : 0.5;
            --end;
        }
    }

    // Octave marks after a degree: ' up, , down.
    static int octaves(const std::string& token, std::size_t& end) {
        // Marks add up, so "5''" is two octaves up, and an up mark cancels a down mark. end is
        // left just behind the degree.
        int o = 0;
        while (end > 0 && (token[end - 1] == '\'' || token[end - 1] == ',')) {
            o += token[end - 1] == '\'' ? 1 : -1;
            --end;
        }
        return o;
    }

    int scaleStep(int degreeIndex) const {
        const int n = static_cast<int>(m_song.scale.size());
        // Rounds down for negative indices, where plain division would round towards zero. With
        // seven degrees, index -1 gives octave -1 and entry 6, so in minor 10 - 12 = -2; index 7
        // gives octave 1 and entry 0, so 12.
        const int octave = degreeIndex >= 0 ? degreeIndex / n : -((-degreeIndex + n - 1) / n);
        return m_song.scale[static_cast<std::size_t>(degreeIndex - octave * n)] + 12 * octave;
    }

    // The chord laid out near the track's octave, moving as little as it can from the last one.
    std::vector<int> voicing(const Track& track, const Chord& chord, int transpose) {
        // The E of the track's octave, moved by the transposition: octave 4 gives 64.
        const int centre = 12 * (track.octave + 1) + 4 + transpose;
        std::vector<int> tones;
        for (int i : chord.intervals) tones.push_back(chord.root + i);
        std::vector<int> best;
        double bestCost = 1e9;
        const int count = std::max(1, track.voices);
        for (std::size_t inversion = 0; inversion < tones.size(); ++inversion) {
            // The lowest voice is tried over the octave below the centre, once for each chord tone
            // as the bottom one. Thirteen neighbouring notes contain every pitch class, so at
            // least one candidate turns up and best is never left empty.
            for (int base = centre - 12; base <= centre; ++base) {
                if (((base - tones[inversion]) % 12 + 12) % 12 != 0) continue;
                std::vector<int> v;
                // One below the base, so that the first voice lands on the base itself.
                int last = base - 1;
                for (int k = 0; k < count; ++k) {
                    const std::size_t idx = (inversion + static_cast<std::size_t>(k)) % tones.size();
                    // Division gives a rough octave, and the two loops settle on the lowest pitch
                    // of this tone strictly above the previous voice. C major from 52 with four
                    // voices thus stacks 52, 55, 60, 64, doubling the first tone an octave up once
                    // the chord runs out.
                    int n = tones[idx] + 12 * ((last - tones[idx]) / 12);
                    while (n <= last) n += 12;
                    while (n - 12 > last) n -= 12;
                    v.push_back(n);
                    last = n;
                }
                double cost = 0.0;
                double mean = 0.0;
                for (int n : v) mean += n;
                mean /= static_cast<double>(v.size());
                // Distance from the centre weighs 0.6 a semitone, and the movement of every voice
                // adds its full semitones, so smooth leading usually wins while the centre stops a
                // slow drift. After a reset there is no voicing of equal size, and the centre
                // alone decides.
                cost += 0.6 * std::fabs(mean - centre);
                if (m_voicing.size() == v.size())
                    for (std::size_t k = 0; k < v.size(); ++k) cost += std::abs(v[k] - m_voicing[k]);
                // The strict comparison keeps the first of equal candidates, which makes the
                // choice repeatable.
                if (cost < bestCost) {
                    bestCost = cost;
                    best = v;
                }
            }
        }
        m_voicing = best;
        return best;
    }

    // Peels a token from the outside in: accents, then octave marks, then accidentals and digits.
    // The marks must therefore stand in that order: "5'!" reads as a degree, while "5!'" does not.
    bool readToken(const Track& track, const Chord& chord, int transpose, const std::string& token, std::vector<NoteToken>& out) {
        double velocity = 0.8;
        std::size_t end = 0;
        accent(token, velocity, end);
        const std::string body = token.substr(0, end);
        if (track.mode == Track::Drum || track.mode == Track::Chords) {
            if (body == "x") {
            } else if (body == "X") {
                // Set after the accent was read, so the letter wins over the mark: "o!" stays at
                // 0.45, while "x!" is 1.0.
                velocity = 1.0;
            } else if (body == "o") {
                velocity = 0.45;
            } else {
                return fail(m_error, "track " + track.name + ": \"" + token + "\" is no hit (x, X, o, ., -)");
            }
            if (track.mode == Track::Drum) {
                out.push_back(NoteToken{false, false, -1.0, velocity});
            } else {
                for (int n : voicingFor(chord, track, transpose)) out.push_back(NoteToken{false, false, static_cast<double>(n), velocity});
            }
            return true;
        }
        std::size_t last = body.size();
        const int up = octaves(body, last);
        const std::string core = body.substr(0, last);
        if (core.empty()) return fail(m_error, "track " + track.name + ": \"" + token + "\" is no note");
        int pc = 0;
        // Letters count as notes in melody mode only. In bass and arp tracks they fall through to
        // the degree parser, which rejects them.
        if (const int used = pitchClass(core, 0, pc); used > 0 && track.mode == Track::Melody) {
            // An absolute note: letter, accidental, octave.
            const std::string octave = core.substr(static_cast<std::size_t>(used));
            if (octave.empty() || !std::all_of(octave.begin(), octave.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                return fail(m_error, "track " + track.name + ": \"" + token + "\" needs an octave");
            // C4 is 12 * (4 + 1) + 0 = 60, and Bb3 is 48 + 10 = 58. The section's transposition
            // moves notes written by letter too.
            out.push_back(NoteToken{false, false, 12.0 * (std::stoi(octave) + 1 + up) + pc + transpose, velocity});
            return true;
        }
        int shift = 0;
        std::size_t at = 0;
        while (at < core.size() && (core[at] == '#' || core[at] == 'b')) shift += core[at++] == '#' ? 1 : -1;
        const std::string digits = core.substr(at);
        // Two digits at most keep std::stoi within range before the limits on the degree are
        // tested.
        if (digits.empty() || digits.size() > 2 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return fail(m_error, "track " + track.name + ": \"" + token + "\" is no degree");
        const int degree = std::stoi(digits);
        if (degree < 1 || degree > 15) return fail(m_error, "track " + track.name + ": degrees run from 1 to 15");
        double note = 0.0;
        if (track.mode == Track::Melody) {
            // In A minor at octave 4, degree 3 is 60 + 9 + 3 = 72. Degree 8 wraps to the root an
            // octave higher through scaleStep.
            note = 12 * (track.octave + 1) + m_song.keyRoot + scaleStep(degree - 1) + shift + transpose;
        } else if (track.mode == Track::Bass) {
            // Chord tones by their names (1, 3, 5, 7, 8), the others as steps of the key from the root.
            int root = chord.bass;
            int rootMidi = 12 * (track.octave + 1) + root + transpose;
            // Roots from G# up drop an octave, so the bass roots stay within one octave, G# to G.
            // At octave 2 an A becomes 45 - 12 = 33, while a G stays at 43.
            if (root > 7) rootMidi -= 12;
            int offset = 0;
            // Position in the chord's interval list, or -1 for degrees that are not chord tones.
            const int tone = degree == 1 ? 0 : degree == 3 ? 1 : degree == 5 ? 2 : degree == 7 ? 3 : -1;
            if (degree == 8) {
                offset = 12;
            } else if (tone >= 0 && static_cast<std::size_t>(tone) < chord.intervals.size() && chord.bass == chord.root) {
                offset = chord.intervals[static_cast<std::size_t>(tone)];
            } else if (tone >= 0 && chord.bass != chord.root) {
                // Over a slash bass the chord's own tones sit above the root.
                const int rootAbove = ((chord.root - chord.bass) % 12 + 12) % 12;
                // Offsets count from the bass, not the chord's root. For C/E the root lies 8 above
                // the bass, so degree 3 gives 8 + 4 = 12 and degree 5 gives 8 + 7 = 15. A tone the
                // chord lacks falls back to the bass.
                offset = static_cast<std::size_t>(tone) < chord.intervals.size() ? rootAbove + chord.intervals[static_cast<std::size_t>(tone)] : 0;
                // Degree 1 means the bass note itself here, not the chord's root above it.
                if (tone == 0) offset = 0;
            } else if (degree == 7) {
                // Reached when the chord has no fourth tone, as with a triad: a minor seventh is
                // taken.
                offset = 10;
            } else {
                // Nearest scale degree at or below the root, then up by degree - 1 steps.
                int best = 0, bestDistance = 99;
                for (std::size_t i = 0; i < m_song.scale.size(); ++i) {
                    const int pcs = (m_song.keyRoot + m_song.scale[i]) % 12;
                    // Semitones from the scale tone up to the root, 0 to 11. Both sides are
                    // untransposed, as the transposition is already in rootMidi.
                    const int distance = ((root - pcs) % 12 + 12) % 12;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = static_cast<int>(i);
                    }
                }
                const int index = best;
                // Taking off bestDistance brings a root outside the key back into it. In C major
                // on F#, the nearest degree is F at distance 1, so degree 2 gives 7 - 5 - 1 = 1,
                // which is G.
                offset = scaleStep(index + degree - 1) - scaleStep(index) - bestDistance;
            }
            note = rootMidi + offset + shift;
        } else {
            // Arp: the degree counts the tones of the current voicing upwards, round into the next octave.
            const std::vector<int> v = voicingFor(chord, track, transpose);
            const int n = static_cast<int>(v.size());
            // With the voicing 52, 55, 60, degree 4 is 52 + 12 = 64 and degree 5 is 67.
            note = v[static_cast<std::size_t>((degree - 1) % n)] + 12 * ((degree - 1) / n) + shift;
        }
        out.push_back(NoteToken{false, false, note + 12.0 * up, velocity});
        return true;
    }

    // The voicing of the chord sounding now: kept while the chord stays, led on when it changes.
    std::vector<int> voicingFor(const Chord& chord, const Track& track, int transpose) {
        // Only root and intervals are compared, so a change of slash bass alone, C to C/E, keeps
        // the voicing. The transposition needs no comparison, since it is fixed within a section
        // and the voicing is cleared at each part.
        if (m_voicing.empty() || m_lastChordRoot != chord.root || m_lastChordIntervals != chord.intervals) {
            // m_voicing is left standing here, because voicing() measures its movement against it
            // before replacing it.
            m_lastChordRoot = chord.root;
            m_lastChordIntervals = chord.intervals;
            return voicing(track, chord, transpose);
        }
        return m_voicing;
    }

    Song& m_song;
    std::string* m_error;
    // Seeded from the song when the sequencer is built, so the seed must have been read by then.
    Noise m_random;
    // First event of the notes a hold extends (all notes of a chord), -1 for none.
    int m_open = -1;
    std::vector<int> m_voicing;
    int m_lastChordRoot = -1;
    std::vector<int> m_lastChordIntervals;
};

// A missing list succeeds and leaves out empty, which chordAt answers with its fallback chord.
bool readChords(const Json::Value& list, std::vector<std::vector<Chord>>& out, std::string* error) {
    if (list.isNull()) return true;
    if (!list.isArray()) return fail(error, "chords is a list, one entry a bar");
    for (const Json::Value& entry : list) {
        if (!entry.isString()) return fail(error, "a bar's chords are text");
        std::vector<Chord> bar;
        for (const std::string& name : tokensOf(entry.asString())) {
            Chord c;
            if (!parseChord(name, c)) return fail(error, "unknown chord \"" + name + "\"");
            bar.push_back(c);
        }
        // chordAt subtracts 1 from the entry's size, which would wrap round for an empty one.
        if (bar.empty()) return fail(error, "a bar without a chord");
        out.push_back(bar);
    }
    return true;
}

// Takes a single pattern name, a list of names, or an object whose "patterns" is either of these.
// Only the object form can carry a sweep and a gain.
bool readPart(const Json::Value& v, Part& part, std::string* error) {
    const Json::Value& list = v.isObject() ? v["patterns"] : v;
    if (list.isString()) {
        part.patterns.push_back(list.asString());
    } else if (list.isArray()) {
        for (const Json::Value& p : list) {
            if (!p.isString()) return fail(error, "patterns are named");
            part.patterns.push_back(p.asString());
        }
    }
    if (part.patterns.empty()) return fail(error, "a track of a section plays no pattern");
    if (v.isObject()) {
        const Json::Value& sweep = v["sweep"];
        if (!sweep.isNull()) {
            if (!sweep.isArray() || sweep.size() != 2 || !sweep[0].isNumeric() || !sweep[1].isNumeric() ||
                !(sweep[0].asDouble() > 0.0) || !(sweep[1].asDouble() > 0.0))
                return fail(error, "sweep is [from, to], positive");
            part.sweepFrom = sweep[0].asDouble();
            part.sweepTo = sweep[1].asDouble();
        }
        if (!number(v, "gain", part.gain, error)) return false;
    }
    return true;
}

bool readTrack(const Json::Value& v, const Json::Value& own, const Json::Value* library, Track& t, std::string* error) {
    if (!v.isObject()) return fail(error, "a track is an object");
    t.name = v.get("name", "").asString();
    if (t.name.empty()) return fail(error, "a track needs a name");
    static const std::pair<const char*, Track::Mode> kModes[] = {
        {"drum", Track::Drum}, {"chords", Track::Chords}, {"bass", Track::Bass}, {"arp", Track::Arp}, {"melody", Track::Melody}};
    const std::string mode = v.get("mode", "drum").asString();
    bool found = false;
    for (const auto& [name, m] : kModes)
        if (mode == name) {
            t.mode = m;
            found = true;
        }
    if (!found) return fail(error, "track " + t.name + ": unknown mode " + mode);
    const Json::Value& ins = v["instrument"];
    std::string inner;
    // Own instruments shadow the library's; a named instrument may be based on either.
    Json::Value table(Json::objectValue);
    // The library is copied first and the song's own instruments over it, which is what lets the
    // latter win.
    if (library && library->isObject())
        for (const std::string& key : library->getMemberNames()) table[key] = (*library)[key];
    if (own.isObject())
        for (const std::string& key : own.getMemberNames()) table[key] = own[key];
    if (ins.isString()) {
        if (!table.isMember(ins.asString())) return fail(error, "track " + t.name + ": no instrument \"" + ins.asString() + "\"");
        if (!readInstrument(table[ins.asString()], &table, t.instrument, &inner)) return fail(error, "track " + t.name + ": " + inner);
    } else if (!readInstrument(ins, &table, t.instrument, &inner)) {
        return fail(error, "track " + t.name + ": " + inner);
    }
    // number() fills doubles, so the whole-numbered settings pass through doubles that start at
    // the track's defaults. The limits are tested before the cast, which cuts off any fraction.
    double octave = t.octave, voices = t.voices;
    if (!number(v, "octave", octave, error) || !number(v, "voices", voices, error) || !number(v, "legato", t.legato, error) ||
        !number(v, "gain", t.gain, error) || !number(v, "pan", t.pan, error) || !number(v, "reverb", t.reverb, error) ||
        !number(v, "delay", t.delay, error) || !number(v, "duck", t.duck, error))
        return false;
    if (octave < 0 || octave > 8 || voices < 1 || voices > 6 || t.legato <= 0.0)
        return fail(error, "track " + t.name + ": octave 0-8, voices 1-6 and a positive legato");
    t.octave = static_cast<int>(octave);
    t.voices = static_cast<int>(voices);
    // With a depth of at most 1, the ducking factor in renderSong cannot turn negative and flip
    // the signal.
    t.duck = std::clamp(t.duck, 0.0, 1.0);
    t.pan = std::clamp(t.pan, -1.0, 1.0);
    t.ducker = v.get("ducker", false).asBool();
    return true;
}

// Tracks, key and scale have to be complete before the sequencer runs, because it looks tracks up
// by name and turns degrees into final notes at once. The song may be left partly filled on
// failure.
bool readAll(const Json::Value& d, const Json::Value* library, Song& song, std::string* error) {
    if (!d.isObject()) return fail(error, "a song is an object");
    double beats = song.beatsPerBar, seed = song.seed;
    if (!number(d, "tempo", song.tempo, error) || !number(d, "beatsPerBar", beats, error) || !number(d, "swing", song.swing, error) ||
        !number(d, "seed", seed, error) || !number(d, "tail", song.tail, error) || !number(d, "loudness", song.loudness, error) ||
        !number(d, "duckRelease", song.duckRelease, error))
        return false;
    if (song.tempo < 30.0 || song.tempo > 300.0) return fail(error, "tempo runs from 30 to 300");
    if (beats < 1 || beats > 16) return fail(error, "beatsPerBar runs from 1 to 16");
    if (song.tail < 0.0 || song.tail > 20.0 || song.duckRelease <= 0.0) return fail(error, "tail runs from 0 to 20 s");
    song.beatsPerBar = static_cast<int>(beats);
    song.swing = std::clamp(song.swing, 0.0, 0.5);
    song.seed = static_cast<std::uint32_t>(seed);
    song.loop = d.get("loop", true).asBool();
    const std::string key = d.get("key", "A").asString();
    // The note must use up the whole text, so "F#" passes while "Am" is refused: the mode belongs
    // in "scale".
    if (pitchClass(key, 0, song.keyRoot) != static_cast<int>(key.size())) return fail(error, "unknown key " + key);
    const std::string scale = d.get("scale", "minor").asString();
    song.scale.clear();
    for (const auto& [name, steps] : kScales)
        if (scale == name) song.scale = steps;
    if (song.scale.empty()) return fail(error, "unknown scale " + scale);
    if (const Json::Value& r = d["reverb"]; !r.isNull()) {
        if (!number(r, "decay", song.reverbDecay, error) || !number(r, "damping", song.reverbDamping, error) ||
            !number(r, "preDelay", song.reverbPreDelay, error) || !number(r, "size", song.reverbSize, error) ||
            !number(r, "level", song.reverbLevel, error))
            return false;
    }
    if (const Json::Value& r = d["delay"]; !r.isNull()) {
        if (!number(r, "beats", song.delayBeats, error) || !number(r, "feedback", song.delayFeedback, error) ||
            !number(r, "tone", song.delayTone, error) || !number(r, "level", song.delayLevel, error))
            return false;
        if (song.delayBeats <= 0.0 || song.delayBeats > 8.0) return fail(error, "the delay takes 0 to 8 beats");
    }
    const Json::Value& own = d["instruments"];
    for (const Json::Value& t : d["tracks"]) {
        Track track;
        if (!readTrack(t, own, library, track, error)) return false;
        // Sections address tracks by name, so a second track of the same name could not be told
        // from the first.
        for (const Track& other : song.tracks)
            if (other.name == track.name) return fail(error, "two tracks are named " + track.name);
        song.tracks.push_back(std::move(track));
    }
    if (song.tracks.empty()) return fail(error, "a song needs tracks");
    std::map<std::string, Pattern> patterns;
    const Json::Value& p = d["patterns"];
    if (!p.isObject()) return fail(error, "patterns is an object of named patterns");
    for (const std::string& name : p.getMemberNames()) {
        const Json::Value& v = p[name];
        Pattern pattern;
        double steps = 16;
        if (!number(v, "steps", steps, error)) return false;
        if (steps < 1 || steps > 64) return fail(error, "pattern " + name + ": 1 to 64 steps a bar");
        pattern.steps = static_cast<int>(steps);
        pattern.tokens = tokensOf(v.get("notes", "").asString());
        // With 16 steps a bar, 32 tokens make two bars and 24 are refused. An empty pattern is
        // refused as well, since with 0 bars it would never advance the loop that fills a section.
        if (pattern.tokens.empty() || pattern.tokens.size() % static_cast<std::size_t>(pattern.steps) != 0)
            return fail(error, "pattern " + name + ": " + std::to_string(pattern.tokens.size()) + " steps are no whole bars of " +
                                   std::to_string(pattern.steps));
        pattern.bars = static_cast<int>(pattern.tokens.size()) / pattern.steps;
        patterns[name] = pattern;
    }
    std::map<std::string, Section> sections;
    const Json::Value& s = d["sections"];
    if (!s.isObject()) return fail(error, "sections is an object of named sections");
    for (const std::string& name : s.getMemberNames()) {
        const Json::Value& v = s[name];
        Section section;
        double bars = section.bars, transpose = 0;
        if (!number(v, "bars", bars, error) || !number(v, "transpose", transpose, error)) return false;
        if (bars < 1 || bars > 256) return fail(error, "section " + name + ": 1 to 256 bars");
        section.bars = static_cast<int>(bars);
        section.transpose = static_cast<int>(transpose);
        std::string inner;
        if (!readChords(v["chords"], section.chords, &inner)) return fail(error, "section " + name + ": " + inner);
        const Json::Value& tracks = v["tracks"];
        if (!tracks.isObject()) return fail(error, "section " + name + ": tracks is an object");
        for (const std::string& track : tracks.getMemberNames()) {
            Part part;
            if (!readPart(tracks[track], part, &inner)) return fail(error, "section " + name + ", " + track + ": " + inner);
            section.parts[track] = part;
        }
        sections[name] = section;
    }
    std::vector<std::string> form;
    for (const Json::Value& f : d["form"]) {
        if (!f.isString()) return fail(error, "the form lists section names");
        form.push_back(f.asString());
    }
    if (form.empty()) return fail(error, "a song needs a form");
    Sequencer sequencer(song, error);
    if (!sequencer.run(patterns, sections, form)) return false;
    for (Track& t : song.tracks)
        for (NoteEvent& e : t.events) {
            // Legato comes last because holds add whole steps to the length. Three steps of 0.125
            // s at legato 0.9 sound for 0.3375 s. Drum events keep their length and skip the range
            // test, as their note is -1.
            e.length *= t.mode == Track::Drum ? 1.0 : t.legato;
            if (t.mode != Track::Drum && (e.note < 0.0 || e.note > 127.0)) return fail(error, "track " + t.name + ": a note outside 0..127");
        }
    return true;
}

} // namespace

// Reads root, quality and an optional slash bass: "F#m7/C#" gives root 6, the intervals of "m7"
// and bass 1. The quality must match a table entry exactly, an empty one being the major triad.
// Without a slash the bass equals the root, and out is written only on success.
bool parseChord(const std::string& name, Chord& out) {
    int root = 0;
    const int used = pitchClass(name, 0, root);
    if (used == 0) return false;
    std::string rest = name.substr(static_cast<std::size_t>(used));
    int bass = root;
    if (const std::size_t slash = rest.find('/'); slash != std::string::npos) {
        const std::string b = rest.substr(slash + 1);
        if (b.empty() || pitchClass(b, 0, bass) != static_cast<int>(b.size())) return false;
        rest = rest.substr(0, slash);
    }
    for (const auto& [quality, intervals] : kQualities)
        if (rest == quality) {
            out.root = root;
            out.intervals = intervals;
            out.bass = bass;
            return true;
        }
    return false;
}

// Rounds from the song's start instead of adding up bar lengths, so errors don't pile up and a
// range ends on the very frame where the next one begins.
std::int64_t Song::barFrame(int bar, double rate) const { return std::llround(bar * barSeconds() * rate); }

// Starts from a default song, so nothing of an earlier one remains, and turns exceptions from the
// reader into an ordinary failure.
bool readSong(const Json::Value& source, const Json::Value* library, Song& song, std::string* error) {
    song = Song();
    try {
        return readAll(source, library, song, error);
    } catch (const std::exception& e) {
        // A value of the wrong kind (an object where a name belongs, ...) throws in the JSON reader.
        return fail(error, std::string("a value of the wrong kind: ") + e.what());
    }
}

// Renders the notes that start within the given bars, plus a tail for their ringing. Notes begun
// before firstBar are left out even if they would still sound, and the effects start from rest.
// With wrap the tail is folded into the range; otherwise it follows it.
void renderSong(const Song& song, double rate, int firstBar, int endBar, double tailSeconds, bool wrap, StereoBuffer& out) {
    const std::int64_t startFrame = song.barFrame(firstBar, rate);
    const std::size_t frames = static_cast<std::size_t>(std::max<std::int64_t>(0, song.barFrame(endBar, rate) - startFrame));
    const std::size_t tail = static_cast<std::size_t>(std::max(0.0, tailSeconds) * rate);
    const std::size_t total = frames + tail;
    const double from = firstBar * song.barSeconds(), to = endBar * song.barSeconds();
    StereoBuffer mix, reverbSend, delaySend;
    mix.resize(total);
    reverbSend.resize(total);
    delaySend.resize(total);
    // Ducking follows the hits of the ducking tracks.
    std::vector<double> hits;
    for (const Track& t : song.tracks)
        if (t.ducker)
            for (const NoteEvent& e : t.events)
                if (e.start >= from - 1.0 && e.start < to) hits.push_back(e.start - from);
    // Several tracks may duck at once, and the single forward pass below needs their hits in order
    // of time. Hits up to a second before the range are kept with negative times, so a dip already
    // under way carries on at frame 0.
    std::sort(hits.begin(), hits.end());
    // How far each frame sits under the last hit: 1 at the hit, falling back to 0.
    std::vector<float> under;
    if (!hits.empty()) {
        under.assign(total, 0.0f);
        std::size_t hit = 0;
        for (std::size_t i = 0; i < total; ++i) {
            const double now = static_cast<double>(i) / rate;
            while (hit + 1 < hits.size() && hits[hit + 1] <= now) ++hit;
            // With a duckRelease of 0.2 s, the value 0.2 s after a hit is exp(-1), about 0.37.
            // Frames before the first hit stay at 0.
            if (hits[hit] <= now) under[i] = static_cast<float>(std::exp(-(now - hits[hit]) / song.duckRelease));
        }
    }
    StereoBuffer buffer;
    std::uint32_t seed = song.seed * 7919u;
    for (const Track& t : song.tracks) {
        buffer.resize(total);
        bool any = false;
        for (const NoteEvent& e : t.events) {
            // Counted before the range test, so a note has the same seed whichever bars are
            // rendered. Moving this below the skip would make excerpts differ from the full song.
            ++seed;
            if (e.start < from || e.start >= to) continue;
            any = true;
            const std::size_t first = static_cast<std::size_t>(std::llround((e.start - from) * rate));
            const double frequency = e.note >= 0.0 ? noteFrequency(e.note) : 0.0;
            renderNote(t.instrument, frequency, e.velocity, e.length, rate, seed, e.cutoffScale, buffer, first);
        }
        if (!any) continue;
        // Equal-power panning, scaled so that the centre leaves the gain as it is: cos(45 degrees)
        // * sqrt(2) = 1. Hard right gives 0 on the left and about 1.41 on the right.
        const double angle = (t.pan + 1.0) * kPi / 4.0;
        const float gl = static_cast<float>(t.gain * std::cos(angle) * std::sqrt(2.0));
        const float gr = static_cast<float>(t.gain * std::sin(angle) * std::sqrt(2.0));
        const bool ducked = t.duck > 0.0 && !under.empty();
        const float depth = static_cast<float>(t.duck);
        for (std::size_t i = 0; i < total; ++i) {
            const float duck = ducked ? 1.0f - depth * under[i] : 1.0f;
            // Ducking is applied before the sends, so what goes into the delay and reverb dips
            // with the track.
            const float l = buffer.samples[2 * i] * gl * duck, r = buffer.samples[2 * i + 1] * gr * duck;
            mix.samples[2 * i] += l;
            mix.samples[2 * i + 1] += r;
            // The reverb takes a mono input, so only the left slots of this buffer are filled and
            // read.
            reverbSend.samples[2 * i] += static_cast<float>(0.5 * (l + r) * t.reverb);
            delaySend.samples[2 * i] += static_cast<float>(l * t.delay);
            delaySend.samples[2 * i + 1] += static_cast<float>(r * t.delay);
        }
    }
    // Delay time in seconds from beats: 0.75 beats at tempo 120 are 0.375 s.
    PingPongDelay delay(song.delayBeats * 60.0 / song.tempo, song.delayFeedback, song.delayTone, rate);
    Reverb reverb(song.reverbDecay, song.reverbDamping, song.reverbPreDelay, song.reverbSize, rate);
    // One filter for each channel, since each carries its own state. They take out offset and the
    // lowest rumble after the effects have been added.
    Biquad dcL = Biquad::highPass(28.0, 0.7, rate), dcR = Biquad::highPass(28.0, 0.7, rate);
    for (std::size_t i = 0; i < total; ++i) {
        float dl, dr, rl, rr;
        delay.process(delaySend.samples[2 * i], delaySend.samples[2 * i + 1], dl, dr);
        // The echoes reach the room too.
        reverb.process(reverbSend.samples[2 * i] + 0.15f * (dl + dr), rl, rr);
        mix.samples[2 * i] = static_cast<float>(dcL.process(mix.samples[2 * i] + song.delayLevel * dl + song.reverbLevel * rl));
        mix.samples[2 * i + 1] = static_cast<float>(dcR.process(mix.samples[2 * i + 1] + song.delayLevel * dr + song.reverbLevel * rr));
    }
    if (wrap && frames > 0) {
        for (std::size_t i = frames; i < total; ++i) {
            // The modulo lets a tail longer than the loop go round several times: with 1000
            // frames, frame 3200 lands on 200. Reads stay at or above frames and writes below it,
            // so nothing is folded twice.
            const std::size_t j = (i - frames) % frames;
            mix.samples[2 * j] += mix.samples[2 * i];
            mix.samples[2 * j + 1] += mix.samples[2 * i + 1];
        }
        mix.samples.resize(2 * frames);
    }
    out = std::move(mix);
}

// Measures the whole song as it will be heard, with the tail folded in when it loops. The levelled
// audio is discarded and only the gain kept, so parts rendered separately can share one level.
double songGain(const Song& song, double rate) {
    StereoBuffer all;
    renderSong(song, rate, 0, song.bars, song.tail, song.loop, all);
    double gain = 1.0;
    normaliseLoudness(all.samples, 2, rate, song.loudness, kMasterCeiling, &gain);
    return gain;
}

// The gain goes on before the limiter, so the peaks it raises are the ones held to the ceiling.
void finishMaster(std::vector<float>& interleaved, int channels, double rate, double gain, float ceiling) {
    for (float& v : interleaved) v = static_cast<float>(v * gain);
    limitPeaks(interleaved, channels, rate, ceiling);
}

} // namespace qxtools::synth
