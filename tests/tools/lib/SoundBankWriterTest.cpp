// The sound bank writer's rules that use the synthesiser: song members (and their variants),
// engine layers taken at the revs the engine-sound sets give them, effects, spoken lines, and the
// errors of descriptions that cannot be made.
#include "SoundBankWriter.h"

#include "ContentFolder.h"
#include "sound/SoundBankTable.h"
#include "synth/SynthFiles.h"
#include "synth/SynthVoice.h"
#include "tools/lib/synth/SynthTestUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace sound_bank_writer_test {

namespace {

using qxtools::soundbank::Member;

// A text that does not parse only marks the test failed and does not stop it: the value is
// returned as the reader left it, with the reader's message in the output. The test descriptions
// in this file all come through here.
Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &error)) << error;
    return v;
}

// The samples of a 16-bit PCM WAV member (the writer's 44-byte header), first channel, as floats.
std::vector<float> pcm(const std::string& wav, int* channels = nullptr, int* rate = nullptr) {
    // The header keeps its channel count in two bytes at offset 22 and its sample rate in four at
    // offset 24. They are copied out with memcpy because a char buffer promises no alignment for
    // wider types.
    std::uint16_t ch;
    std::uint32_t r;
    std::memcpy(&ch, wav.data() + 22, 2);
    std::memcpy(&r, wav.data() + 24, 4);
    if (channels) *channels = ch;
    if (rate) *rate = static_cast<int>(r);
    std::vector<float> out;
    // Each turn steps over one whole frame and reads only its first two bytes, so a stereo file
    // advances 4 bytes and yields its first channel. The result's size is therefore a count of
    // frames, and a frame cut short at the end is left out.
    for (std::size_t at = 44; at + 2 * ch <= wav.size(); at += 2 * ch) {
        std::int16_t v;
        std::memcpy(&v, wav.data() + at, 2);
        // Dividing by 32768 puts -32768 at exactly -1.0 and 32767 just under 1.0.
        out.push_back(v / 32768.0f);
    }
    return out;
}

// Each test gets a fresh folder of small description files, hands read() only the rules it is
// about, and then measures the bytes of the members that come back.
class SoundBankWriter : public ::testing::Test {
protected:
    // The file names here have to match those that read() and the song rules give, because the
    // writer finds them by name in the same folder.
    void SetUp() override {
        // A sine held at a sustain of 1.0 has one steady partial, which lets the tests find its
        // pitch by a plain peak search.
        write("instruments.json", R"({"tone": {"osc": [{"wave": "sine"}], "amp": [0.002, 0.05, 1.0, 0.02]},
                                      "kick": {"type": "kick"}})");
        // The word list covers the countdown and nothing more. The refusal of "Four!" further down
        // depends on "four" staying out of it.
        write("voice.json", R"({"voices": {"low": {"pitch": 100, "radio": 0.5}},
                                "words": {"three": "th r iy1", "two": "t uw1", "one": "w ah1 n", "go": "g ow1"}})");
        // Idle and redline are 7200 revs apart, the span from which the expected revs of a layer
        // outside the sets are worked out.
        write("engines.json", R"({"FOUR": {"cylinders": 4, "idle": 800, "redline": 8000}})");
        write("sets.json", R"({"sets": [{"a": [[264, 3500, 2000, 5000]], "b": []}]})");
        // Two bars of four beats at 120 BPM last 4 seconds. Because the song loops, its half
        // second of tail must not show up in the member's length.
        write("song.json", R"({"library": "instruments.json", "tempo": 120, "key": "A", "loop": true, "tail": 0.5,
            "tracks": [{"name": "m", "instrument": "tone", "mode": "melody", "octave": 4}],
            "patterns": {"p": {"steps": 4, "notes": "1 . . ."}},
            "sections": {"s": {"bars": 2, "tracks": {"m": "p"}}}, "form": ["s"]})");
    }
    void write(const std::string& name, const std::string& text) {
        std::string error;
        ASSERT_TRUE(qxtools::writeWholeFile(m_dir.file(name), text, &error)) << error;
    }
    // A bank of tiny tones with the given rules in front (later rules for the same ids win).
    bool read(const std::string& rules, std::vector<Member>& members, std::string* error) {
        // The rules arrive as bare objects separated by commas, without brackets of their own, so
        // that they can be pasted into the list here.
        Json::Value d = parse(R"({"library": "instruments.json", "voices": "voice.json", "engines": "engines.json", "engineSets": "sets.json", "sounds": [)" + rules + "]}");
        // Marks the ids the test's own rules cover. Those ids index this vector directly, so they
        // must lie below kSoundCount.
        std::vector<bool> taken(::soundbank::kSoundCount, false);
        // The first and last entries of "ids" bound a range: [26, 28] marks 26, 27 and 28, while
        // [602] is its own first and last entry and marks one sound.
        for (const Json::Value& r : d["sounds"])
            for (int id = r["ids"][0].asInt(); id <= r["ids"][r["ids"].size() - 1].asInt(); ++id) taken[id] = true;
        // Every id still free gets a tone of one millisecond. The description then covers the
        // whole bank, while rendering the sounds a test does not care about costs next to nothing.
        for (int id = 0; id < ::soundbank::kSoundCount; ++id)
            if (!taken[id]) d["sounds"].append(parse("{\"ids\": [" + std::to_string(id) + "], \"seconds\": 0.001, \"tones\": [{}]}"));
        return qxtools::soundbank::readSoundBank(d, m_dir.path(), members, error);
    }
    // Members are found by name, so their order in the vector does not matter. The result refers
    // into that vector, which must outlive it; the empty string for a member not found is static
    // for the same reason.
    static const std::string& bytesOf(const std::vector<Member>& members, int id) {
        static const std::string none;
        for (const Member& m : members)
            if (m.name == ::soundbank::MemberNames()[static_cast<std::size_t>(id)]) return m.bytes;
        return none;
    }

    // The test framework builds a new fixture for each test, so no test sees files another one
    // wrote.
    qxtest::TempDir m_dir;
};

TEST_F(SoundBankWriter, ASongMemberIsItsSongAndEachVariantItsOwn) {
    std::vector<Member> members;
    std::string error;
    // The two ids take the two variants in order: 602 gets the empty one and stays the song as
    // written, 603 is moved to C and slowed to half the tempo.
    ASSERT_TRUE(read(R"({"ids": [602, 603], "song": "song.json", "format": "pcm", "variants": [{}, {"key": "C", "tempo": 60}]})", members, &error))
        << error;
    int channels = 0, rate = 0;
    const std::vector<float> a = pcm(bytesOf(members, 602), &channels, &rate);
    const std::vector<float> b = pcm(bytesOf(members, 603));
    // The member is stereo, but pcm() returns one channel, so the sizes below compare directly
    // with seconds times the rate.
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 22050);
    // Two bars at 120 BPM, then at 60 BPM (a looping song holds no tail of its own).
    EXPECT_EQ(a.size(), static_cast<std::size_t>(4.0 * 22050));
    // Eight beats of one second each make 176400 frames, twice the length of the first variant.
    EXPECT_EQ(b.size(), static_cast<std::size_t>(8.0 * 22050));
    // Degree 1 from octave 4: A4 in A, C4 in C.
    EXPECT_NEAR(synthtest::peakFrequency(a, 1, 22050.0, 200.0, 700.0, 2205, 22050), 440.0, 1.0);
    EXPECT_NEAR(synthtest::peakFrequency(b, 1, 22050.0, 200.0, 700.0, 2205, 22050), 261.63, 1.0);
}

TEST_F(SoundBankWriter, EngineLayersAreTakenAtTheRevsOfTheirSetsOrOfTheirNames) {
    // 264 (SFX_4NA_ONLOW) is in the sets at 3500 revs; 262 (ONHIGH) is not: 0.85 of idle to redline.
    std::vector<Member> members;
    std::string error;
    // Sound 384 borrows the recipe 120 ids below it, which is 264, and changes only the rate. It
    // must therefore come out at 3500 revs too, but at 16000 frames per second.
    ASSERT_TRUE(read(R"({"ids": [262, 264], "engine": "FOUR", "seconds": 0.5}, {"ids": [384], "sameAs": -120, "rate": 16000})", members, &error))
        << error;
    // For 262 the expected revs are 800 + 0.85 * 7200 = 6920.
    const struct {
        int id;
        double revs;
        int rate;
    } cases[] = {{264, 3500.0, 22050}, {262, 800.0 + 0.85 * 7200.0, 22050}, {384, 3500.0, 16000}};
    for (const auto& c : cases) {
        int rate = 0;
        const std::vector<float> s = pcm(bytesOf(members, c.id), nullptr, &rate);
        ASSERT_FALSE(s.empty()) << c.id;
        EXPECT_EQ(rate, c.rate) << c.id;
        // A cylinder fires once in two turns, so a cycle lasts 120 / revs seconds. At 3500 revs
        // four cylinders give 3500 / 120 * 4 = 116.7 Hz, and at 6920 revs 230.7 Hz.
        const double firing = c.revs / 120.0 * 4.0;
        // The search reaches a fifth to either side of the firing frequency, which keeps its
        // octave out of the running.
        EXPECT_NEAR(synthtest::peakFrequency(s, 1, rate, 0.8 * firing, 1.2 * firing, 0, s.size()), firing, 0.02 * firing) << c.id;
        // Whole engine cycles: the loop holds an integer number of firing periods.
        const double periods = static_cast<double>(s.size()) / rate * firing;
        // The tolerance is tight enough to catch a loop cut at the length asked for: half a second
        // at 116.7 Hz is 58.33 periods, a third of a period off.
        EXPECT_NEAR(periods, std::round(periods), 0.05) << c.id;
    }
}

TEST_F(SoundBankWriter, AnEffectIsItsNotesAndItsStrengthGrowsAlongTheRange) {
    std::vector<Member> members;
    std::string error;
    ASSERT_TRUE(read(R"({"ids": [26, 28], "seconds": 0.4, "strength": [0.25, 1.0], "effect": [{"instrument": "kick"}, {"instrument": "tone", "note": 81, "at": 0.2, "length": 0.1}]})",
                     members, &error))
        << error;
    // Starting from zero makes the first sound of the range prove that it is not silent.
    double previous = 0.0;
    for (int id = 26; id <= 28; ++id) {
        const std::vector<float> s = pcm(bytesOf(members, id));
        // The member is 8820 frames long. The tone sounds from frame 4410 to about 6615, so the
        // two windows compared below, 4630 to 6400 and 2205 to 4000, lie well inside the note and
        // wholly before it.
        ASSERT_EQ(s.size(), static_cast<std::size_t>(0.4 * 22050)) << id;
        const double level = synthtest::rms(s, 1, 0, s.size());
        // Only the order of the levels is checked, not how evenly the strength is spread over the
        // range.
        EXPECT_GT(level, previous) << id;
        previous = level;
        // The tone enters at 0.2 s: A5 there, not before.
        EXPECT_GT(synthtest::toneLevel(s, 1, 0, 22050.0, 880.0, 4630, 6400), 10.0 * synthtest::toneLevel(s, 1, 0, 22050.0, 880.0, 2205, 4000)) << id;
    }
}

TEST_F(SoundBankWriter, ASpokenLineIsItsWordsAtItsOwnLengthAndTheRangeTakesTurnsInPitch) {
    std::vector<Member> members;
    std::string error;
    ASSERT_TRUE(read(R"({"ids": [631, 634], "voice": "low", "say": ["Three!", "Two!", "One!", "Go!"]})", members, &error)) << error;
    // The voice and the words are read again from the file the bank used, so that the expected
    // length of each line comes from the synthesiser's own reckoning and not from a fixed number.
    Json::Value voices;
    ASSERT_TRUE(qxtools::synth::readJson(m_dir.file("voice.json"), voices, &error)) << error;
    qxtools::synth::VoiceSettings voice;
    ASSERT_TRUE(qxtools::synth::readVoiceSettings(voices["voices"]["low"], voice, &error)) << error;
    // These must repeat the "say" list of the rule in the same order, since the loop picks a line
    // by id - 631.
    const char* lines[] = {"Three!", "Two!", "One!", "Go!"};
    std::vector<double> pitches;
    for (int id = 631; id <= 634; ++id) {
        int channels = 0, rate = 0;
        const std::vector<float> s = pcm(bytesOf(members, id), &channels, &rate);
        EXPECT_EQ(channels, 1) << id;
        EXPECT_EQ(rate, 22050) << id;
        qxtools::synth::VoiceLine line;
        ASSERT_TRUE(qxtools::synth::lineOf(lines[id - 631], voices["words"], line, &error)) << error;
        // The line's own length and a short silence after it.
        EXPECT_NEAR(static_cast<double>(s.size()) / rate, qxtools::synth::lineSeconds(line, voice) + 0.08, 2.0 / rate) << id;
        EXPECT_GT(synthtest::rms(s, 1, 0, s.size()), 0.05) << id;
        // The window is 0.06 s of the 0.08 s of silence, which leaves 0.02 s for the last sound to
        // die away.
        const std::size_t tail = static_cast<std::size_t>(0.06 * rate);
        EXPECT_LT(synthtest::rms(s, 1, s.size() - tail, s.size()), 1e-3) << id << " ends in silence";
        // The voice's pitch: the strongest low partial of the line's loudest tenth of a second.
        std::size_t best = 0;
        double loudest = 0.0;
        // A window moves on by a quarter of its length, about 551 frames of 2205, so the loudest
        // stretch is not missed by falling across two windows.
        const std::size_t window = static_cast<std::size_t>(0.1 * rate);
        for (std::size_t at = 0; at + window <= s.size(); at += window / 4) {
            const double level = synthtest::rms(s, 1, at, at + window);
            if (level > loudest) {
                loudest = level;
                best = at;
            }
        }
        // The range of 70 to 180 Hz takes in the expected 112 Hz and leaves out its octave at 224
        // Hz, which could be the stronger partial.
        pitches.push_back(synthtest::peakFrequency(s, 1, rate, 70.0, 180.0, best, best + window, 1.0));
        // The wide margin, 72 to 152 Hz, leaves room for the turns in pitch that the last check
        // asks for.
        EXPECT_NEAR(pitches.back(), 100.0 * 1.12, 40.0) << id << ": an exclamation a little above the voice's pitch";
    }
    EXPECT_GT(*std::max_element(pitches.begin(), pitches.end()) - *std::min_element(pitches.begin(), pitches.end()), 3.0)
        << "the lines of a range are not all said on one pitch";
}

TEST_F(SoundBankWriter, DescriptionsThatCannotBeMadeAreRefusedNamingTheSound) {
    // Each reason is a fragment to be found anywhere in the message. Some cases need a second
    // look: "say" with one line for two ids fails at 632, the first id without a line, and
    // "sameAs" of -5 from 607 lands on 602, which is a song.
    const struct {
        const char* rules;
        const char* reason;
    } cases[] = {
        {R"({"ids": [602], "song": "missing.json"})", "sound 602 (m_title.wav)"},
        {R"({"ids": [602], "song": "song.json", "variants": [{"tempo": 1000}]})", "tempo runs from 30 to 300"},
        {R"({"ids": [602], "song": "song.json", "variants": [{"swap": {"nobody": "tone"}}]})", "\"swap\" names no track \"nobody\""},
        {R"({"ids": [256], "engine": "TWELVE"})", "\"engine\" names no engine"},
        {R"({"ids": [557], "engine": "FOUR"})", "no layer name or revs say how to take the engine"},
        {R"({"ids": [557], "engine": "FOUR", "rpms": [20]})", "revs must be 60 to 30000"},
        {R"({"ids": [17], "engine": "FOUR", "revs": [[0, 1000]]})", "revs is a list of [seconds, rpm] points"},
        {R"({"ids": [607], "effect": [{"instrument": "violin"}]})", "no instrument \"violin\""},
        {R"({"ids": [607], "effect": []})", "an effect is a list of 1 to 64 notes"},
        {R"({"ids": [607], "seconds": 0.1, "effect": [{"instrument": "kick", "at": 0.2}]})", "a note starts inside the effect"},
        {R"({"ids": [631], "voice": "high", "say": ["Go!"]})", "\"voice\" names a voice of the voices file"},
        {R"({"ids": [631, 632], "voice": "low", "say": ["Go!"]})", "sound 632 (vfx_countdown_2.wav): \"say\" holds one line for every id"},
        {R"({"ids": [631], "voice": "low", "say": ["Four!"]})", "no pronunciation for \"four\""},
        {R"({"ids": [631], "voice": "low", "say": ["Go!"], "loudness": 3})", "loudness must be -40 to -6"},
        {R"({"ids": [607], "sameAs": -5}, {"ids": [602], "song": "song.json"})", "\"sameAs\" names no tone, engine or effect recipe"},
    };
    // Members and error are fresh for each case, so a message or member left by one case cannot
    // satisfy the next.
    for (const auto& c : cases) {
        std::vector<Member> members;
        std::string error;
        EXPECT_FALSE(read(c.rules, members, &error)) << c.rules;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.rules << ": " << error;
        EXPECT_TRUE(members.empty());
    }
}

} // namespace

} // namespace sound_bank_writer_test
