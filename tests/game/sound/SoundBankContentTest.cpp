// The generated bank against its descriptions (content/sound/bank.json): every member the table
// names is there and decodes through the engine's decoders, has the length its recipe gives, loops
// without a seam where it loops, and is not silent; the songs match in loudness; the music
// containers are cut on their songs' bar lines; sounds of one family can be told apart.
#include "sound/SoundBankTable.h"
#include "synth/SynthDsp.h"
#include "synth/SynthFiles.h"
#include "synth/SynthVoice.h"

#include "ZdnTestUtil.h"
#include "ZudDecoderWav.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

// Everything below stays inside this file when unity builds join test files.
namespace sound_bank_content_test {

namespace {

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The stored members of the archive by name.
std::map<std::string, std::string> members(const std::string& archive) {
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    while (at + 30 <= archive.size()) {
        const std::uint32_t signature = le32(archive, at);
        if (signature != 0x04034B50u && signature != 0x05044C51u) break;
        const std::uint32_t size = le32(archive, at + 18);
        const std::size_t name = le16(archive, at + 26), extra = le16(archive, at + 28);
        if (at + 30 + name + extra + size > archive.size()) break;
        out[archive.substr(at + 30, name)] = archive.substr(at + 30 + name + extra, size);
        at += 30 + name + extra + size;
    }
    return out;
}

struct Decoded {
    zud::SoundFormat format;
    std::vector<std::int16_t> samples;
};

// A WAV member decoded whole through the engine's WAV decoder.
Decoded decodeWav(const std::string& bytes) {
    zudtest::MemorySound sound(bytes);
    zud::DecoderWav decoder;
    zud::DecoderCursor* cursor = decoder.CreateCursor(sound.stream());
    Decoded out;
    out.format = cursor->GetFormat();
    if (out.format.channels > 0) {
        out.samples.resize(static_cast<std::size_t>(out.format.sampleCount) * out.format.channels);
        std::size_t filled = 0;
        while (filled < out.samples.size()) {
            const std::int32_t got = cursor->Decode(out.samples.data() + filled, static_cast<std::int32_t>((out.samples.size() - filled) * 2));
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got) / 2;
        }
        out.samples.resize(filled);
    }
    decoder.DestroyCursor(cursor);
    return out;
}

double rmsOf(const std::vector<std::int16_t>& s) {
    double sum = 0.0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// Mean zero-crossing rate of the first channel: a coarse measure of how bright a sound is.
double crossingsPerSecond(const Decoded& d) {
    const int channels = d.format.channels;
    int crossings = 0;
    for (std::size_t i = static_cast<std::size_t>(channels); i < d.samples.size(); i += static_cast<std::size_t>(channels))
        if ((d.samples[i] >= 0) != (d.samples[i - static_cast<std::size_t>(channels)] >= 0)) ++crossings;
    return crossings / (static_cast<double>(d.samples.size() / static_cast<std::size_t>(channels)) / d.format.sampleRate);
}

constexpr int kBands = 5;

// The level (dB) of each of five octave-wide bands from 100 Hz in every 20 ms of a sound.
std::vector<std::array<double, kBands>> bandProfile(const Decoded& d) {
    const double rate = d.format.sampleRate;
    const std::size_t channels = static_cast<std::size_t>(d.format.channels);
    const std::size_t frame = static_cast<std::size_t>(0.02 * rate);
    std::array<qxtools::synth::Biquad, kBands> lows, highs;
    for (int b = 0; b < kBands; ++b) {
        const double lo = 100.0 * std::pow(2.0, b * 1.2);
        highs[b] = qxtools::synth::Biquad::highPass(lo, 0.7, rate);
        lows[b] = qxtools::synth::Biquad::lowPass(std::min(2.3 * lo, 0.45 * rate), 0.7, rate);
    }
    std::vector<std::array<double, kBands>> out;
    std::array<double, kBands> sum{};
    std::size_t n = 0;
    for (std::size_t i = 0; i + channels <= d.samples.size(); i += channels) {
        const double x = d.samples[i] / 32768.0;
        for (int b = 0; b < kBands; ++b) {
            const double y = lows[b].process(highs[b].process(x));
            sum[b] += y * y;
        }
        if (++n == frame) {
            std::array<double, kBands> levels{};
            for (int b = 0; b < kBands; ++b) levels[b] = 10.0 * std::log10(sum[b] / static_cast<double>(n) + 1e-9);
            out.push_back(levels);
            sum = {};
            n = 0;
        }
    }
    return out;
}

// The mean distance (dB) of two profiles frame by frame, the shorter one padded with silence.
double profileDistance(const std::vector<std::array<double, kBands>>& a, const std::vector<std::array<double, kBands>>& b) {
    const std::size_t frames = std::max(a.size(), b.size());
    std::array<double, kBands> quiet;
    quiet.fill(-90.0);
    double total = 0.0;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::array<double, kBands>& p = f < a.size() ? a[f] : quiet;
        const std::array<double, kBands>& q = f < b.size() ? b[f] : quiet;
        double sum = 0.0;
        for (int k = 0; k < kBands; ++k) {
            // Differences below the quietest useful level do not count.
            const double dp = std::max(p[k], -60.0), dq = std::max(q[k], -60.0);
            sum += (dp - dq) * (dp - dq);
        }
        total += std::sqrt(sum / kBands);
    }
    return frames ? total / static_cast<double>(frames) : 0.0;
}

Json::Value readDescription(const std::string& path) {
    Json::Value v;
    std::string error;
    EXPECT_TRUE(qxtools::synth::readJson(path, v, &error)) << error;
    return v;
}

class SoundBankContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_members = new std::map<std::string, std::string>(
            members(qxtest::readFileBytes(qxtest::binaryDir() + "/content/data/file00a.bin")));
        s_bank = new Json::Value(readDescription(soundDir() + "/bank.json"));
    }
    static void TearDownTestSuite() {
        delete s_members;
        delete s_bank;
    }
    static std::string soundDir() { return qxtest::sourceDir() + "/content/sound"; }
    // The rule of an id and the position of the id in its range.
    static const Json::Value& ruleOf(int id, int* k = nullptr) {
        for (const Json::Value& r : (*s_bank)["sounds"]) {
            const int first = r["ids"][0].asInt(), last = r["ids"][r["ids"].size() - 1].asInt();
            if (id >= first && id <= last) {
                if (k) *k = id - first;
                return r;
            }
        }
        static const Json::Value none;
        return none;
    }
    static const std::string& member(int id) {
        static const std::string missing;
        const auto found = s_members->find(::soundbank::MemberNames()[static_cast<std::size_t>(id)]);
        return found == s_members->end() ? missing : found->second;
    }
    // The song of a music member (its variant applied).
    static qxtools::synth::Song songOf(int id) {
        int k = 0;
        const Json::Value& rule = ruleOf(id, &k);
        Json::Value changes;
        if (rule.isMember("variants")) changes = rule["variants"][static_cast<Json::ArrayIndex>(k) % rule["variants"].size()];
        qxtools::synth::Song song;
        std::string error;
        EXPECT_TRUE(qxtools::synth::loadSong(soundDir() + "/" + rule["song"].asString(), changes, song, &error)) << error;
        return song;
    }

    static std::map<std::string, std::string>* s_members;
    static Json::Value* s_bank;
};

std::map<std::string, std::string>* SoundBankContent::s_members = nullptr;
Json::Value* SoundBankContent::s_bank = nullptr;

TEST_F(SoundBankContent, EveryMemberDecodesHasItsRecipesLengthAndIsNotSilent) {
    const std::vector<std::string>& names = ::soundbank::MemberNames();
    for (int id = 0; id < ::soundbank::kSoundCount; ++id) {
        const std::string& bytes = member(id);
        ASSERT_FALSE(bytes.empty()) << id << " " << names[id];
        // A member two ids share is written by the first one's recipe.
        if (std::find(names.begin(), names.begin() + id, names[id]) != names.begin() + id) continue;
        if (names[id].size() > 4 && names[id].compare(names[id].size() - 4, 4, ".zdn") == 0) continue;
        const Decoded d = decodeWav(bytes);
        ASSERT_GT(d.format.channels, 0) << id << " " << names[id];
        ASSERT_EQ(d.samples.size(), static_cast<std::size_t>(d.format.sampleCount) * d.format.channels) << names[id];
        const double frames = d.format.sampleCount, rate = d.format.sampleRate;
        int k = 0;
        const Json::Value* rule = &ruleOf(id, &k);
        ASSERT_TRUE(rule->isObject()) << id;
        const double ownRate = (*rule)["rate"].isNumeric() ? (*rule)["rate"].asDouble() : 22050.0;
        EXPECT_EQ(rate, ownRate) << names[id];
        if (rule->isMember("sameAs")) rule = &ruleOf(id + (*rule)["sameAs"].asInt(), &k);
        const double seconds = (*rule)["seconds"].isNumeric() ? (*rule)["seconds"].asDouble() : 0.5;
        if (rule->isMember("song")) {
            const qxtools::synth::Song song = songOf(id);
            const double expected = song.bars * song.barSeconds() + (song.loop ? 0.0 : song.tail);
            EXPECT_NEAR(frames / rate, expected, 1.0 / rate) << names[id];
            EXPECT_GE(song.bars * song.barSeconds(), 60.0) << names[id] << ": a minute before it repeats or ends";
            EXPECT_EQ(d.format.channels, 2) << names[id];
        } else if (rule->isMember("engine") && !rule->isMember("revs")) {
            // Whole engine cycles near the asked length, at least six of them (0.9 s at 800 revs).
            const double loop = frames / rate;
            EXPECT_TRUE(std::fabs(loop - seconds) <= 0.08 || (loop > seconds && loop <= 0.91)) << names[id] << ": " << loop << " s";
        } else if (rule->isMember("revs")) {
            const Json::Value& curve = (*rule)["revs"];
            EXPECT_EQ(frames, std::lround(curve[curve.size() - 1][0].asDouble() * rate)) << names[id];
        } else if (rule->isMember("voice")) {
            // A spoken line lasts as long as its words at its voice's pace, and a short silence.
            const Json::Value voices = readDescription(soundDir() + "/voice.json");
            qxtools::synth::VoiceSettings voice;
            qxtools::synth::VoiceLine line;
            std::string error;
            ASSERT_TRUE(qxtools::synth::readVoiceSettings(voices["voices"][(*rule)["voice"].asString()], voice, &error)) << error;
            ASSERT_TRUE(qxtools::synth::lineOf((*rule)["say"][k].asString(), voices["words"], line, &error)) << error;
            EXPECT_NEAR(frames / rate, qxtools::synth::lineSeconds(line, voice) + 0.08, 2.0 / rate) << names[id];
            EXPECT_LT(frames / rate, 4.0) << names[id] << ": a co-driver's line is short";
        } else {
            EXPECT_EQ(frames, std::lround(seconds * rate)) << names[id];
        }
        EXPECT_GT(rmsOf(d.samples), 60.0) << names[id] << " is silent";
        int peak = 0;
        for (std::int16_t v : d.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 1000) << names[id];
        // A sound that loops joins its end to its start without a step larger than its own.
        const bool loops = (*rule)["loop"].asBool() || ((*rule).isMember("engine") && !(*rule).isMember("revs")) ||
                           ((*rule).isMember("song") && songOf(id).loop);
        if (loops) {
            const std::size_t c = static_cast<std::size_t>(d.format.channels), n = d.samples.size() / c;
            int largest = 0;
            for (std::size_t i = 1; i < n; ++i) largest = std::max(largest, std::abs(d.samples[i * c] - d.samples[(i - 1) * c]));
            EXPECT_LE(std::abs(d.samples[0] - d.samples[(n - 1) * c]), largest + 64) << names[id] << " clicks at its loop";
        }
    }
}

TEST_F(SoundBankContent, TheSongsAreEquallyLoud) {
    std::map<int, double> loudness;
    for (int id = 590; id <= 606; ++id) {
        if (id == 604 || id == 605) {
            // The containers: their first state played for 40 s.
            zudtest::MusicFile file(member(id));
            zud::MusicCursor* cursor = file.cursor();
            const std::vector<std::int16_t> played = zudtest::render(cursor, 40 * 22050, 4096);
            ASSERT_EQ(played.size(), 2u * 40 * 22050) << id;
            loudness[id] = qxtools::synth::loudnessDb(played.data(), played.size() / 2, 2, 22050.0);
            continue;
        }
        const Decoded d = decodeWav(member(id));
        loudness[id] = qxtools::synth::loudnessDb(d.samples.data(), d.samples.size() / 2, 2, d.format.sampleRate);
    }
    double lo = 1e9, hi = -1e9;
    for (const auto& [id, db] : loudness) {
        lo = std::min(lo, db);
        hi = std::max(hi, db);
    }
    EXPECT_LE(hi - lo, 2.0) << "songs from " << lo << " to " << hi << " dB";
    EXPECT_GT(lo, -24.0);
}

// The chunks of a container: "Segm" sample counts and the "Cues" of each segment.
struct ContainerTables {
    std::vector<std::uint32_t> segmentFrames;
    std::map<int, std::vector<int>> cues;
};

ContainerTables tablesOf(const std::string& zdn) {
    ContainerTables t;
    const std::size_t header = le32(zdn, 4), dataStart = le32(zdn, 20);
    for (std::size_t at = 8 + header; at + 8 <= dataStart - 8;) {
        const std::string id = zdn.substr(at, 4);
        const std::uint32_t size = le32(zdn, at + 4);
        const std::size_t payload = at + 8;
        if (id == "Segm" || id == "Cues") {
            const std::uint32_t count = le32(zdn, payload);
            const std::size_t entry = count ? (size - 4) / count : 0;
            for (std::uint32_t e = 0; e < count; ++e) {
                const std::size_t p = payload + 4 + e * entry;
                if (id == "Segm")
                    t.segmentFrames.push_back(le32(zdn, p + 8));
                else
                    t.cues[static_cast<int>(le32(zdn, p + 4))].push_back(static_cast<int>(le32(zdn, p + 8)));
            }
        }
        at = payload + size;
    }
    return t;
}

TEST_F(SoundBankContent, TheMusicContainersAreCutOnTheirSongsBarLines) {
    const struct {
        int id;
        const char* song;
    } cases[] = {{604, "songs/m_win.json"}, {605, "songs/m_lose.json"}};
    for (const auto& c : cases) {
        qxtools::synth::Song song;
        std::string error;
        ASSERT_TRUE(qxtools::synth::loadSong(soundDir() + "/" + c.song, Json::Value(), song, &error)) << error;
        const ContainerTables t = tablesOf(member(c.id));
        // One segment a bar, then the two-bar tag with the song's ring-out.
        ASSERT_EQ(t.segmentFrames.size(), static_cast<std::size_t>(song.bars - 1)) << c.id;
        for (int b = 0; b + 2 < song.bars; ++b) {
            EXPECT_EQ(t.segmentFrames[static_cast<std::size_t>(b)], song.barFrame(b + 1, 22050.0) - song.barFrame(b, 22050.0)) << c.id << " bar " << b;
            // Entry on the bar's first frame, exit on its last.
            const std::vector<int>& cues = t.cues.at(b);
            ASSERT_GE(cues.size(), 2u);
            EXPECT_EQ(cues[0], 0);
            EXPECT_EQ(cues[1], static_cast<int>(t.segmentFrames[static_cast<std::size_t>(b)]) - 1);
        }
        const double tag = static_cast<double>(t.segmentFrames.back()) / 22050.0;
        EXPECT_NEAR(tag, 2 * song.barSeconds() + song.tail, 1.0 / 22050.0) << c.id;
    }
}

TEST_F(SoundBankContent, SoundsOfOneFamilyCanBeToldApart) {
    // Skids brighten with the slip; impacts grow with their strength.
    const Decoded low = decodeWav(member(0)), medium = decodeWav(member(1)), high = decodeWav(member(2));
    EXPECT_LT(crossingsPerSecond(low), crossingsPerSecond(medium));
    EXPECT_LT(crossingsPerSecond(medium), crossingsPerSecond(high));
    EXPECT_LT(rmsOf(decodeWav(member(26)).samples), rmsOf(decodeWav(member(28)).samples));
    // The interface sounds differ pairwise in length, level or brightness.
    struct Print {
        int id;
        double seconds, level, brightness;
    };
    std::vector<Print> prints;
    for (int id = 607; id <= 629; ++id) {
        const Decoded d = decodeWav(member(id));
        prints.push_back({id, static_cast<double>(d.format.sampleCount) / d.format.sampleRate, rmsOf(d.samples), crossingsPerSecond(d)});
    }
    for (std::size_t a = 0; a < prints.size(); ++a)
        for (std::size_t b = a + 1; b < prints.size(); ++b) {
            const Print& p = prints[a];
            const Print& q = prints[b];
            const bool differ = std::fabs(p.seconds - q.seconds) > 0.1 * std::max(p.seconds, q.seconds) ||
                                std::fabs(p.level - q.level) > 0.1 * std::max(p.level, q.level) ||
                                std::fabs(p.brightness - q.brightness) > 0.1 * std::max(p.brightness, q.brightness);
            EXPECT_TRUE(differ) << p.id << " and " << q.id << " sound alike";
        }
    // The countdown's voices, the lines of a co-driver's family and the ambiences differ in how
    // their sound moves through the bands over time: at least 3 dB on average.
    const std::pair<int, int> families[] = {{631, 634}, {155, 158}, {193, 196}, {113, 120}, {77, 89}};
    for (const auto& [first, last] : families) {
        std::vector<std::vector<std::array<double, kBands>>> profiles;
        for (int id = first; id <= last; ++id) profiles.push_back(bandProfile(decodeWav(member(id))));
        for (int a = first; a <= last; ++a)
            for (int b = a + 1; b <= last; ++b)
                EXPECT_GT(profileDistance(profiles[a - first], profiles[b - first]), 3.0) << a << " and " << b << " sound alike";
    }
}

} // namespace

} // namespace sound_bank_content_test
