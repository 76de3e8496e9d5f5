// Songs: the sequencer puts every note at its bar and step with the pitch its key and chord give,
// a song renders to the length its description gives, and broken descriptions are refused.
#include "synth/SynthSong.h"

#include "SynthTestUtil.h"

#include <gtest/gtest.h>

namespace synth_song_test {

using namespace qxtools::synth;
using synthtest::peakFrequency;
using synthtest::rms;
using synthtest::toneLevel;

// Builds small songs as JSON text, reads them with readSong, renders them with renderSong and
// measures the resulting samples, so pitches, timing and length are judged from the sound itself.
// Reading comes first, because the render takes its bars, and in the length test also its tail and
// loop flag, from the Song that readSong filled. Refusals are tested by changing one value of a
// good song; chord names and loudness are tested by direct calls without a song. Renderer and
// measures share kRate, so a time in seconds times kRate is a frame index into the interleaved
// stereo buffer.
constexpr double kRate = 22050.0;

// Takes whole songs as well as bare fragments such as 10 or "[]", which the refusal test plugs
// into a song. A parse error is recorded as a non-fatal failure and the function still returns, so
// the caller carries on with whatever was read.
Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &error)) << error;
    return v;
}

// A song of one track of the given mode playing one pattern over the given chords, no effects.
std::string song(const std::string& mode, const std::string& notes, const std::string& chords, const std::string& extra = "") {
    // The arguments are pasted in as raw text. Notes land inside a JSON string and come without
    // quotes, chords land inside an array and bring their own quotes and commas, and extra sits
    // before another member, so a non-empty one must end with a comma.
    return R"({"tempo": 120, "key": "A", "scale": "minor", "loop": false, "tail": 0.5,
               "reverb": {"level": 0}, "delay": {"level": 0},)" +
           extra + R"("instruments": {"tone": {"osc": [{"wave": "sine"}], "amp": [0.002, 0.05, 1.0, 0.02]}},
               "tracks": [{"name": "t", "instrument": "tone", "mode": ")" +
           mode + R"(", "octave": 4, "legato": 1.0, "voices": 3}],
               "patterns": {"p": {"steps": 4, "notes": ")" +
           notes + R"("}},
               "sections": {"s": {"bars": 2, "chords": [)" +
           chords + R"(], "tracks": {"t": "p"}}},
               "form": ["s"]})";
}

TEST(SynthSong, NotesLandOnTheirStepsWithThePitchesOfKeyAndChord) {
    // 120 BPM in 4/4: a bar is 2 s, a quarter-note step 0.5 s.
    const struct {
        const char* mode;
        const char* notes;
        const char* chords;
        // One expected frequency per step, eight steps for the two bars of four; 0.0 stands for
        // silence. The arp row is filled with zeros that are not compared, because it is judged by
        // chord membership further down.
        double hz[8];
    } cases[] = {
        // Degrees of A minor from A4; a rest; a hold; an octave mark.
        {"melody", "1 3 5 - | 8 . 2' b3", R"("Am")", {440.0, 523.25, 659.26, 0.0, 880.0, 880.0, 987.77, 493.88}},
        // Absolute notes.
        {"melody", "C4 E4 G4 B4 | A3 A4 A5 -", R"("Am")", {261.63, 329.63, 392.0, 493.88, 220.0, 440.0, 880.0, 0.0}},
        // The bass names chord tones from the chord's root in octave 4: C then G7.
        {"bass", "1 3 5 8 | 1 3 5 7", R"("C", "G7")", {261.63, 329.63, 392.0, 523.25, 392.0, 493.88, 587.33, 698.46}},
        // The arpeggio counts the voicing's tones upwards.
        {"arp", "1 2 3 4 | 1 2 3 4", R"("Am", "F")", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Song s;
        std::string error;
        ASSERT_TRUE(readSong(parse(song(c.mode, c.notes, c.chords)), nullptr, s, &error)) << error;
        ASSERT_EQ(s.bars, 2);
        StereoBuffer out;
        renderSong(s, kRate, 0, s.bars, 0.0, false, out);
        // Two bars of 2 s make 4 s, so exactly 88200 frames at 22050 Hz; the tail argument of 0.0
        // adds nothing.
        ASSERT_EQ(out.frames(), static_cast<std::size_t>(4.0 * kRate));
        std::vector<double> heard;
        for (int step = 0; step < 8; ++step) {
            // The window leaves out 0.05 s at both ends of the step, so the attack and the fading
            // note before it do not disturb the measure. Step 1 is heard from 0.55 s to 0.95 s.
            const std::size_t from = static_cast<std::size_t>((0.5 * step + 0.05) * kRate), to = static_cast<std::size_t>((0.5 * step + 0.45) * kRate);
            // A nearly silent window is reported as exactly 0.0, since a frequency scan would name
            // some peak even in silence. The scan from 100 to 1200 Hz encloses all pitches in the
            // table; a new case outside it would be misread.
            heard.push_back(rms(out.samples, 2, from, to) < 0.01 ? 0.0 : peakFrequency(out.samples, 2, kRate, 100.0, 1200.0, from, to, 1.0));
        }
        if (std::string(c.mode) == "arp") {
            // Four rising tones of the A minor chord, then four of F major.
            for (int step = 1; step < 4; ++step) EXPECT_GT(heard[step], heard[step - 1]) << step;
            for (int step = 0; step < 8; ++step) {
                const double semis = 12.0 * std::log2(heard[step] / 440.0);
                // Turns semitones from A4 into a pitch class with C as 0, hence the 9 for A. The
                // 12 is added because % keeps the sign of a negative number: F4 is -4 semitones,
                // and (-4 + 12 + 9) % 12 gives 5.
                const int pc = ((static_cast<int>(std::lround(semis)) % 12) + 12 + 9) % 12;
                // Pitch classes 9, 0 and 4 are A, C and E; 5, 9 and 0 are F, A and C. Any octave
                // passes, so the test does not fix which voicing is chosen.
                const bool inChord = step < 4 ? (pc == 9 || pc == 0 || pc == 4) : (pc == 5 || pc == 9 || pc == 0);
                EXPECT_TRUE(inChord) << "step " << step << " at " << heard[step] << " Hz";
            }
            // Without this the row's zeros would be read as a demand for silence.
            continue;
        }
        for (int step = 0; step < 8; ++step) {
            // Silence is compared exactly, which works because quiet windows were set to 0.0
            // above. Tones may be off by 1% plus 1 Hz: 5.4 Hz at 440, far less than the 26 Hz to
            // the next semitone.
            if (c.hz[step] == 0.0)
                EXPECT_EQ(heard[step], 0.0) << c.mode << " step " << step;
            else
                EXPECT_NEAR(heard[step], c.hz[step], 0.01 * c.hz[step] + 1.0) << c.mode << " " << c.notes << " step " << step;
        }
    }
}

TEST(SynthSong, AChordTrackPlaysTheChordsOfEachBar) {
    Song s;
    std::string error;
    // The dots hold the first chord through bar 1 and the dashes are rests, so only the three x
    // marks strike. "Am F" is one entry with two chords, which share the second bar.
    ASSERT_TRUE(readSong(parse(song("chords", "x . . . | x - x -", R"("C", "Am F")")), nullptr, s, &error)) << error;
    // Holds and rests add no events. This also guards the render below: a wrong count ends the
    // test before any sound is measured.
    ASSERT_EQ(s.tracks[0].events.size(), 3u * 3u) << "three voices for each of the three hits";
    StereoBuffer out;
    renderSong(s, kRate, 0, s.bars, 0.0, false, out);
    // Measures the left channel only, between two times in seconds from the start of the song.
    const auto level = [&](double hz, double t0, double t1) {
        return toneLevel(out.samples, 2, 0, kRate, hz, static_cast<std::size_t>(t0 * kRate), static_cast<std::size_t>(t1 * kRate));
    };
    // Bar 1, held over four steps: C major; bar 2: A minor, then F major for the second half.
    for (const double hz : {261.63, 329.63, 392.0}) EXPECT_GT(level(hz, 0.1, 1.9), 0.2) << hz;
    // 277.18 Hz is C sharp 4, right between tones that do sound, so a low level here shows that
    // the chord's tones are distinct and not a broad smear.
    EXPECT_LT(level(277.18, 0.1, 1.9), 0.02);
    EXPECT_GT(level(440.0, 2.05, 2.45), 0.2);
    EXPECT_GT(level(349.23, 3.05, 3.45), 0.2);
    EXPECT_LT(level(349.23, 2.05, 2.45), 0.05) << "no F before its half of the bar";
}

TEST(SynthSong, ASongRendersToTheLengthOfItsBarsAndItsTail) {
    const struct {
        double tempo;
        int beats;
        int bars;
        bool loop;
        double tail;
    } cases[] = {{120, 4, 2, false, 0.5}, {128, 4, 3, true, 2.0}, {90, 3, 5, false, 1.0}, {140, 4, 4, true, 0.0}};
    for (const auto& c : cases) {
        // The pattern has as many steps as the bar has beats, so one step is one beat. The buffer
        // must hold the whole formatted text: snprintf would cut a longer one and the parse would
        // then fail.
        char text[1024];
        std::snprintf(text, sizeof text, R"({"tempo": %g, "beatsPerBar": %d, "loop": %s, "tail": %g,
            "instruments": {"k": {"type": "kick"}},
            "tracks": [{"name": "k", "instrument": "k"}],
            "patterns": {"p": {"steps": %d, "notes": "X"}},
            "sections": {"s": {"bars": %d, "tracks": {"k": "p"}}}, "form": ["s"]})",
                      c.tempo, c.beats, c.loop ? "true" : "false", c.tail, c.beats, c.bars);
        // Replaces the single "X" of the template with one hit per beat, "X x x" for three beats,
        // so the step count fills whole bars.
        std::string notes = "X";
        for (int b = 1; b < c.beats; ++b) notes += " x";
        Json::Value d = parse(text);
        d["patterns"]["p"]["notes"] = notes;
        Song s;
        std::string error;
        ASSERT_TRUE(readSong(d, nullptr, s, &error)) << error;
        EXPECT_EQ(s.bars, c.bars);
        EXPECT_DOUBLE_EQ(s.barSeconds(), c.beats * 60.0 / c.tempo);
        StereoBuffer out;
        renderSong(s, kRate, 0, s.bars, s.tail, s.loop, out);
        // A looping song gets no extra length for its tail. At 128 BPM three bars of 1.875 s stay
        // 5.625 s despite a tail of 2 s, while five bars of 2 s at 90 BPM with a tail of 1 s give
        // 11 s.
        const double expected = c.bars * s.barSeconds() + (c.loop ? 0.0 : c.tail);
        // One frame of slack, because a length need not be a whole number of frames: 5.625 s is
        // 124031.25 frames.
        EXPECT_NEAR(static_cast<double>(out.frames()) / kRate, expected, 1.0 / kRate) << c.tempo;
        // Every beat has its kick: the start of each beat is loud.
        for (int beat = 0; beat < c.bars * c.beats; ++beat) {
            // The window covers about 5 to 36 ms after the beat, short enough that the next beat,
            // at least 0.43 s away, cannot stand in for a missing one.
            const std::size_t at = static_cast<std::size_t>(beat * 60.0 / c.tempo * kRate);
            EXPECT_GT(rms(out.samples, 2, at + 100, at + 800), 0.05) << "beat " << beat;
        }
    }
}

TEST(SynthSong, ALoopingSongFoldsItsTailOntoItsStart) {
    // One long note in the last bar: its release reaches past the end and comes back at the start.
    const std::string text = song("melody", "- - - - | - - - 1", R"("Am")");
    Json::Value d = parse(text);
    d["loop"] = true;
    // Only the last value differs from the helper's 0.02. The longer release of a note ending at 4
    // s is what reaches past the song's end.
    d["instruments"]["tone"]["amp"] = parse("[0.002, 0.05, 1.0, 0.4]");
    Song s;
    std::string error;
    ASSERT_TRUE(readSong(d, nullptr, s, &error)) << error;
    StereoBuffer wrapped, open;
    // Both renders get the same song and the same 1 s tail, and only the loop argument differs. It
    // is this argument, here given by hand, that separates the 4 s result from the 5 s one.
    renderSong(s, kRate, 0, s.bars, 1.0, true, wrapped);
    renderSong(s, kRate, 0, s.bars, 1.0, false, open);
    ASSERT_EQ(wrapped.frames(), static_cast<std::size_t>(4.0 * kRate));
    ASSERT_EQ(open.frames(), static_cast<std::size_t>(5.0 * kRate));
    EXPECT_GT(rms(wrapped.samples, 2, 0, static_cast<std::size_t>(0.1 * kRate)), 0.05) << "the release at the start";
    // The control: without folding the start is silent, so the sound found in the wrapped render
    // can only come from the tail.
    EXPECT_LT(rms(open.samples, 2, 0, static_cast<std::size_t>(0.1 * kRate)), 1e-6);
    // The join: the last frame and the first differ no more than neighbouring frames do.
    float largest = 0.0f;
    // The largest jump between neighbouring left samples serves as the measure of what is normal
    // for this sound; a join that clicks would exceed it.
    for (std::size_t i = 1; i < wrapped.frames(); ++i)
        largest = std::max(largest, std::fabs(wrapped.samples[2 * i] - wrapped.samples[2 * (i - 1)]));
    EXPECT_LE(std::fabs(wrapped.samples[0] - wrapped.samples[2 * (wrapped.frames() - 1)]), largest);
}

TEST(SynthSong, BadSongsAreRefusedWithTheirReason) {
    const std::string good = song("melody", "1 2 3 4 | 5 6 7 8", R"("Am")");
    const struct {
        const char* path;
        // JSON text, so a string value carries its own escaped quotes; a number or array is
        // written plainly.
        const char* value;
        const char* reason;
    } cases[] = {
        {"tempo", "10", "tempo runs from 30 to 300"},
        {"key", "\"H\"", "unknown key H"},
        {"scale", "\"blues\"", "unknown scale blues"},
        {"form", "[\"nothing\"]", "the form names no section \"nothing\""},
        {"form", "[]", "a song needs a form"},
        {"tracks", "[]", "a song needs tracks"},
        {"patterns/p/notes", "\"1 2 3\"", "3 steps are no whole bars of 4"},
        {"patterns/p/notes", "\"1 2 3 z\"", "\"z\" is no degree"},
        {"patterns/p/notes", "\"1 2 3 16\"", "degrees run from 1 to 15"},
        {"patterns/p/notes", "\"C 2 3 4\"", "\"C\" needs an octave"},
        {"sections/s/chords", "[\"Hm\"]", "unknown chord \"Hm\""},
        {"sections/s/tracks", "{\"x\": \"p\"}", "a section names no track \"x\""},
        {"sections/s/tracks", "{\"t\": \"q\"}", "no pattern \"q\""},
        {"sections/s/bars", "0", "1 to 256 bars"},
        {"tracks/0/instrument", "\"violin\"", "no instrument \"violin\""},
        {"tracks/0/mode", "\"solo\"", "unknown mode solo"},
        {"tracks/0/octave", "12", "octave 0-8"},
        {"tempo", "\"fast\"", "tempo must be a number"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the good song, so the one changed value is the
        // only cause for refusal.
        Json::Value d = parse(good);
        Json::Value* at = &d;
        std::string path = c.path;
        // Walks down to the parent of the value and leaves the last name in path for the
        // assignment below. For "tracks/0/mode" it enters "tracks", then element 0, and sets
        // "mode" there; a part that begins with a digit is taken as an array index.
        for (std::size_t slash; (slash = path.find('/')) != std::string::npos; path = path.substr(slash + 1)) {
            const std::string key = path.substr(0, slash);
            at = std::isdigit(static_cast<unsigned char>(key[0])) ? &(*at)[static_cast<Json::ArrayIndex>(std::stoi(key))] : &(*at)[key];
        }
        (*at)[path] = parse(c.value);
        Song s;
        std::string error;
        EXPECT_FALSE(readSong(d, nullptr, s, &error)) << c.path << " = " << c.value;
        // The reason has to appear somewhere in the message, so the message may say more around
        // it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << " = " << c.value << ": " << error;
    }
}

TEST(SynthSong, ChordNamesGiveTheirTones) {
    const struct {
        const char* name;
        // Root and bass are semitones above C, intervals are semitones above the root. Bb is 10,
        // and F#m7 with root 6 sounds 6, 9, 1 and 4 within the octave. Without a slash the bass
        // equals the root; C/E moves only the bass, to 4.
        int root;
        std::vector<int> intervals;
        int bass;
    } cases[] = {{"C", 0, {0, 4, 7}, 0},         {"Am", 9, {0, 3, 7}, 9},        {"F#m7", 6, {0, 3, 7, 10}, 6},
                 {"Bbmaj7", 10, {0, 4, 7, 11}, 10}, {"Esus4", 4, {0, 5, 7}, 4},  {"C/E", 0, {0, 4, 7}, 4},
                 {"Dm7b5", 2, {0, 3, 6, 10}, 2}};
    for (const auto& c : cases) {
        Chord chord;
        ASSERT_TRUE(parseChord(c.name, chord)) << c.name;
        EXPECT_EQ(chord.root, c.root) << c.name;
        EXPECT_EQ(chord.intervals, c.intervals) << c.name;
        EXPECT_EQ(chord.bass, c.bass) << c.name;
    }
    Chord chord;
    // Refused are an empty name, a letter that is no note, leftover characters, a slash with no
    // valid bass, and names without a capital root letter, such as "m7" and "am".
    for (const char* bad : {"", "H", "Cx", "C/", "Am/Q", "m7", "am"}) EXPECT_FALSE(parseChord(bad, chord)) << bad;
}

TEST(SynthSong, LoudnessIsBroughtToItsTargetAndPeaksStayUnderTheCeiling) {
    for (const double target : {-14.0, -20.0}) {
        std::vector<float> sound(2 * static_cast<std::size_t>(kRate));
        for (std::size_t i = 0; i < sound.size() / 2; ++i) {
            // Sharp clicks of 0.9, one every 5000 frames, ride on a quiet sine whose plain rms is
            // about -23 dB. Gain alone would lift the clicks over the ceiling together with the
            // sine, so both goals can be met only by holding the peaks down.
            const float v = static_cast<float>(0.1 * std::sin(2.0 * kPi * 220.0 * i / kRate) + (i % 5000 == 0 ? 0.9 : 0.0));
            sound[2 * i] = sound[2 * i + 1] = v;
        }
        // Works on the samples in place and returns the loudness reached. The returned figure and
        // a fresh measurement are both checked, so neither can hide an error in the other.
        const double reached = normaliseLoudness(sound, 2, kRate, target, 0.89f);
        EXPECT_NEAR(reached, target, 0.1);
        EXPECT_NEAR(loudnessDb(sound.data(), sound.size() / 2, 2, kRate), target, 0.1);
        float peak = 0.0f;
        for (float v : sound) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, 0.89f + 1e-4f) << target;
    }
}

} // namespace synth_song_test
