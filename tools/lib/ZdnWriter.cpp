/*
 * Turns a JSON description of interactive music into a binary container, in two stages that meet
 * in the Music structure. DescriptionReader fills a Music from the JSON, rendering tones, cutting
 * bars out of songs or decoding WAVE files, and resolves names to list indices. writeZdn then
 * checks the complete Music, encodes the segments into one audio stream and lays out the chunk
 * tables that refer to each other by index. Because those references are positions, the order of
 * every list in Music carries through to the file. Range checks on indices, cues and names belong
 * to the second stage, so a Music built in code gets them as well.
 */
#include "ZdnWriter.h"

#include "ContentFolder.h"
#include "ToolSupport.h"
#include "ZudFileWriters.h"
#include "scene/EffectCompiler.h"
#include "synth/SynthFiles.h"

#include "ZudDataSource.h"
#include "ZudDecoderWav.h"
#include "ZudInputStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

namespace qxtools::zdn {

using zudfiles::le16;
using zudfiles::le32;

namespace {

// Size of the name field in a state entry, including at least one terminating zero.
constexpr std::size_t kStateNameBytes = 28;

// Negative values are written in two's complement, so -1 comes out as FF FF FF FF.
std::string i32(std::int32_t v) { return le32(static_cast<std::uint32_t>(v)); }

// Copies the bit pattern instead of converting the value: 1.0 is 0x3F800000 and is written as 00
// 00 80 3F.
std::string f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return le32(bits);
}

// The sign is tested before the cast to an unsigned type. With an empty list no index is valid.
bool validIndex(std::int32_t index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

// Runs before writeZdn produces anything and reports the first rule that is broken. The code after
// it relies on the result: it divides by the channel count, narrows values to 16 bits and uses
// indices without testing them again.
bool check(const Music& m, std::string* error) {
    if (m.formatTag != kFormatPcm && m.formatTag != kFormatImaAdpcm) return fail(error, "the format must be PCM or IMA ADPCM");
    // The PCM block size is 2 bytes per channel and is stored in 16 bits, so 32767 channels (65534
    // bytes) is the most that fits.
    if (m.channels < 1 || m.channels > (m.formatTag == kFormatPcm ? 32767 : 8))
        return fail(error, "unsupported channel count " + std::to_string(m.channels));
    if (m.sampleRate < 1 || m.sampleRate > 384000) return fail(error, "unsupported sample rate " + std::to_string(m.sampleRate));
    if (m.formatTag == kFormatImaAdpcm) {
        // For two channels a block of 72 bytes passes, since 72 - 8 = 64 is a multiple of 8. A
        // block of 70 leaves 62 and is refused.
        const std::int32_t align = blockAlignOf(m);
        if (align < 8 * m.channels || align > 65535 || (align - 4 * m.channels) % (4 * m.channels) != 0)
            return fail(error, "an ADPCM block must hold a 4-byte header and whole 4-byte groups per channel");
    }
    for (const Segment& s : m.segments) {
        // The channel count was checked above, so this remainder never divides by zero.
        if (s.samples.size() % static_cast<std::size_t>(m.channels) != 0)
            return fail(error, "segment " + s.name + ": the samples do not make whole frames");
        const std::size_t frames = s.samples.size() / static_cast<std::size_t>(m.channels);
        if (frames == 0 || frames > 0x3FFFFFFF) return fail(error, "segment " + s.name + ": no samples or too many");
        // Cues are frame numbers from 0 to frames - 1. Their order is not checked and duplicates
        // pass.
        for (std::int32_t cue : s.cues)
            if (cue < 0 || static_cast<std::size_t>(cue) >= frames)
                return fail(error, "segment " + s.name + ": cue " + std::to_string(cue) + " lies outside it");
    }
    for (const State& s : m.states) {
        // A zero inside the name would end it early for anyone reading up to the terminator, so it
        // is refused along with names that leave no room for one.
        if (s.name.empty() || s.name.size() >= kStateNameBytes || s.name.find('\0') != std::string::npos)
            return fail(error, "state names take 1 to 27 characters: \"" + s.name + "\"");
        if (!validIndex(s.playlist, m.playlists.size())) return fail(error, "state " + s.name + " names no playlist");
    }
    for (const Rule& r : m.rules)
        if (r.syncType < 0 || r.syncType > 6) return fail(error, "sync types run from 0 to 6");
    // Rule -1 is refused here. In the file it marks a gap in a row of transitions, and writeZdn
    // puts it there itself.
    for (const Transition& t : m.transitions) {
        if (!validIndex(t.from, m.states.size()) || !validIndex(t.to, m.states.size()))
            return fail(error, "a transition names a state the music lacks");
        if (!validIndex(t.rule, m.rules.size())) return fail(error, "a transition names a rule the music lacks");
    }
    // Each playlist needs a group and each group an element, so every playlist written has rows in
    // both the group and the element table.
    for (std::size_t p = 0; p < m.playlists.size(); ++p) {
        if (m.playlists[p].groups.empty()) return fail(error, "playlist " + std::to_string(p) + " has no group");
        for (const Group& g : m.playlists[p].groups) {
            if (g.elements.empty()) return fail(error, "playlist " + std::to_string(p) + " has an empty group");
            for (const Element& e : g.elements)
                if (!validIndex(e.segment, m.segments.size()))
                    return fail(error, "playlist " + std::to_string(p) + " names a segment the music lacks");
        }
    }
    // zdnChunk cuts longer ids to four bytes and does not pad shorter ones. A short id would shift
    // the size field and everything after it.
    for (const ExtraChunk& c : m.extraChunks)
        if (c.id.size() != 4) return fail(error, "chunk ids take 4 characters");
    return true;
}

// A playlist index followed by the name padded with zeros, 32 bytes in all. The resize would cut a
// longer name, but check has already limited it to 27 bytes.
std::string stateEntry(const State& s) {
    std::string name = s.name;
    name.resize(kStateNameBytes, '\0');
    return i32(s.playlist) + name;
}

// Nine words, 36 bytes: four integers, four floats and a final zero.
std::string ruleEntry(const Rule& r) {
    return i32(r.kind) + i32(r.syncType) + i32(r.startMode) + i32(r.endMode) + f32(r.fadeIn) + f32(r.fadeInEnd) +
           f32(r.fadeOut) + f32(r.syncOffset) + i32(0);
}

} // namespace

// Bytes in one block over all channels. Stereo PCM gives 4; stereo ADPCM without a size of its own
// gives 512, a header of 8 bytes and 63 groups of 8. Any blockAlign set for PCM is ignored.
std::int32_t blockAlignOf(const Music& music) {
    if (music.formatTag == kFormatPcm) return 2 * music.channels;
    return music.blockAlign > 0 ? music.blockAlign : 256 * music.channels;
}

// The size counts the payload without the 8 bytes of id and size. No padding is added, so the next
// chunk starts right after the payload even at an odd offset.
std::string zdnChunk(const std::string& id, const std::string& payload) {
    return id.substr(0, 4) + le32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// The payload opens with the entry count, so its size is 4 plus the entries. Entries of one table
// are expected to be equally long; nothing here checks it.
std::string zdnTable(const std::string& id, const std::vector<std::string>& entries) {
    std::string payload = le32(static_cast<std::uint32_t>(entries.size()));
    for (const std::string& e : entries) payload += e;
    return zdnChunk(id, payload);
}

std::string zdnContainer(const std::string& chunks, const std::string& audio, std::uint32_t headerSize) {
    // A header below 16 bytes (which readers refuse) is still written whole.
    const std::uint32_t headerBytes = std::max<std::uint32_t>(headerSize, 16);
    // Offset of the first audio byte, counted from the start of the file: magic and size word,
    // header, chunks, then the 8 bytes that open "data". A 16-byte header and 100 bytes of chunks
    // give 8 + 16 + 100 + 8 = 132.
    const std::uint32_t dataStart = 8 + headerBytes + static_cast<std::uint32_t>(chunks.size()) + 8;
    std::string header = le32(1) + le32(static_cast<std::uint32_t>(audio.size())) + le32(0) + le32(dataStart);
    // Fills a larger header with zeros. Since headerBytes is at least 16, the four words just
    // built are never cut.
    header.resize(headerBytes, '\0');
    return "ZudN" + le32(headerSize) + header + chunks + "data" + le32(static_cast<std::uint32_t>(audio.size())) + audio;
}

// Encodes one segment on its own, so segments can be joined end to end in the stream. PCM loses
// nothing, hence its reconstruction is simply the samples; for ADPCM the encoder receives the
// pointer. Pass null when the reconstruction is not needed.
std::string encodeSegment(const Music& music, const Segment& segment, std::vector<std::int16_t>* reconstruction) {
    if (music.formatTag == kFormatImaAdpcm)
        return zudfiles::ImaAdpcmEncoder::encode(segment.samples, music.channels, blockAlignOf(music), reconstruction);
    if (reconstruction) *reconstruction = segment.samples;
    return zudfiles::pcm16Bytes(segment.samples);
}

// Builds tables and audio in separate strings and joins them at the end, because segment entries
// need offsets into the audio and the header needs the size of all chunks. On failure bytes keeps
// its old content.
bool writeZdn(const Music& m, std::string& bytes, std::string* error) {
    if (!check(m, error)) return false;
    const std::int32_t align = blockAlignOf(m);
    // Twelve bytes: tag, channels, rate, block size and bits per sample, the last being 16 for PCM
    // and 4 for ADPCM.
    std::string chunks = zdnChunk("Afmt", le16(m.formatTag) + le16(static_cast<std::uint16_t>(m.channels)) + le32(m.sampleRate) +
                                              le16(static_cast<std::uint16_t>(align)) + le16(m.formatTag == kFormatPcm ? 16 : 4));
    for (const ExtraChunk& c : m.extraChunks) chunks += zdnChunk(c.id, c.payload);

    std::string audio;
    std::vector<std::string> segments, cues;
    // The loop has to bind by reference: the cue rows below find the segment's index from the
    // address of s, which a copy would not give.
    for (const Segment& s : m.segments) {
        // The entry takes its offset from the size of audio before this segment is appended. Two
        // mono PCM segments of 400 and 300 frames get offsets 0 and 800 and lengths 800 and 600.
        const std::string data = encodeSegment(m, s, nullptr);
        // Bytes 12-23 are reserved: zero.
        segments.push_back(le32(static_cast<std::uint32_t>(audio.size())) + le32(static_cast<std::uint32_t>(data.size())) +
                           le32(static_cast<std::uint32_t>(s.samples.size() / static_cast<std::size_t>(m.channels))) +
                           std::string(12, '\0'));
        audio += data;
        // Word 0 (not read) holds the cue's number within its segment.
        for (std::size_t c = 0; c < s.cues.size(); ++c)
            cues.push_back(i32(static_cast<std::int32_t>(c)) + i32(static_cast<std::int32_t>(&s - m.segments.data())) +
                           i32(s.cues[c]));
    }
    // Tables without entries are left out instead of being written with a count of zero. Segments
    // precede the cues that refer to them.
    if (!segments.empty()) chunks += zdnTable("Segm", segments);
    if (!cues.empty()) chunks += zdnTable("Cues", cues);

    // Groups and elements are numbered per playlist in file order; elements are written group by group.
    std::vector<std::string> playlists, groups, elements;
    for (std::size_t p = 0; p < m.playlists.size(); ++p) {
        const Playlist& list = m.playlists[p];
        playlists.push_back(i32(list.mode) + i32(list.loopCount));
        // Restarts for each playlist but runs on across its groups. Groups of three elements and
        // one element number them 0, 1, 2 and 3, with the group number stored beside each.
        std::int32_t elementIndex = 0;
        for (std::size_t g = 0; g < list.groups.size(); ++g) {
            const Group& group = list.groups[g];
            // Playlist, group number, then the settings of the group. The playlist and group
            // numbers are what ties the element rows to this one.
            groups.push_back(i32(static_cast<std::int32_t>(p)) + i32(static_cast<std::int32_t>(g)) + i32(group.random ? 1 : 0) +
                             i32(group.noRepeat) + i32(group.passes) + i32(group.pickLimit));
            for (const Element& e : group.elements)
                elements.push_back(i32(static_cast<std::int32_t>(p)) + i32(elementIndex++) + i32(static_cast<std::int32_t>(g)) +
                                   i32(e.segment) + i32(e.startMode) + i32(e.endMode) + i32(e.loopCount) + i32(e.weight));
        }
    }
    if (!playlists.empty()) chunks += zdnTable("Plst", playlists);
    if (!groups.empty()) chunks += zdnTable("Grps", groups);
    if (!elements.empty()) chunks += zdnTable("Grpe", elements);

    std::vector<std::string> states, transitions, rules;
    for (const State& s : m.states) states.push_back(stateEntry(s));
    // One row per source state: an entry per target from 0 to the highest one it reaches, rule -1
    // where there is no transition (the position in the row is the target). Word 4 (not read)
    // holds the target.
    for (std::size_t from = 0; from < m.states.size(); ++from) {
        // Sorted by target, so the last key is the row's length minus one. If two transitions
        // share source and target, the later one replaces the earlier.
        std::map<std::int32_t, const Transition*> row;
        for (const Transition& t : m.transitions)
            if (t.from == static_cast<std::int32_t>(from)) row[t.to] = &t;
        if (row.empty()) continue;
        // A state with transitions to states 0 and 3 gets four entries, in which targets 1 and 2
        // carry rule -1. Leaving them out would move target 3 to position 1.
        for (std::int32_t to = 0; to <= row.rbegin()->first; ++to) {
            const auto found = row.find(to);
            const std::int32_t rule = found == row.end() ? -1 : found->second->rule;
            const char reset = found != row.end() && found->second->resetPlaylist ? 1 : 0;
            // Three words, then one byte for the reset flag and three zero bytes, 16 bytes per
            // entry.
            transitions.push_back(i32(static_cast<std::int32_t>(from)) + i32(to) + i32(rule) + std::string(1, reset) +
                                  std::string(3, '\0'));
        }
    }
    for (const Rule& r : m.rules) rules.push_back(ruleEntry(r));
    // States go before the transitions that name them, and rules come last.
    if (!states.empty()) chunks += zdnTable("Stat", states);
    if (!transitions.empty()) chunks += zdnTable("Trsn", transitions);
    if (!rules.empty()) chunks += zdnTable("Rule", rules);

    bytes = zdnContainer(chunks, audio);
    return true;
}

// Descriptions.

// One voice of a recipe, added into mix (interleaved, frames long).
bool mixTone(const Json::Value& t, double rate, std::int32_t channels, std::vector<double>& mix, std::int32_t frames,
             std::string* error) {
    // A missing or null key takes the fallback. A value of another type is an error instead of
    // being converted.
    auto number = [&](const char* key, double fallback, double& out) {
        const Json::Value& x = t[key];
        if (x.isNull()) {
            out = fallback;
            return true;
        }
        if (!x.isNumeric()) return fail(error, std::string(key) + " must be a number");
        out = x.asDouble();
        return true;
    };
    const std::string wave = t.get("wave", "sine").asString();
    double frequency, to, amplitude, start, length, attack, release, pan;
    if (!t.isObject()) return fail(error, "a tone is an object");
    // The order matters, as some fallbacks use values read earlier: "to" falls back to frequency,
    // which means no glide, and length to what remains after start. In a mix of 2 seconds, a start
    // of 0.5 gives a length of 1.5.
    if (!number("frequency", 440.0, frequency) || !number("to", frequency, to) || !number("amplitude", 8000.0, amplitude) ||
        !number("start", 0.0, start) || !number("length", frames / rate - start, length) ||
        !number("attack", 0.005, attack) || !number("release", 0.005, release) || !number("pan", 0.0, pan))
        return false;
    const Json::Value& seedValue = t["seed"];
    if (!seedValue.isNull() && !seedValue.isInt()) return fail(error, "seed must be an integer");
    // The seed affects the "noise" wave alone. Equal seeds give equal noise, so two noise voices
    // that should differ need different seeds.
    const std::int32_t seed = seedValue.isNull() ? 1 : seedValue.asInt();
    if (wave != "sine" && wave != "square" && wave != "saw" && wave != "triangle" && wave != "noise")
        return fail(error, "unknown wave " + wave);
    // Written as a negated comparison so that NaN fails too. The glide below divides by frequency
    // and needs both values above zero.
    if (!(frequency > 0.0) || !(to > 0.0)) return fail(error, "frequencies must be positive");
    if (!std::isfinite(amplitude) || !std::isfinite(start) || !std::isfinite(length) || !std::isfinite(attack) ||
        !std::isfinite(release) || !std::isfinite(pan) || !std::isfinite(frequency) || !std::isfinite(to))
        return fail(error, "tone values must be finite");
    // Limiting both to an hour keeps the products with the rate within what llround can return.
    start = std::clamp(start, 0.0, 3600.0);
    length = std::clamp(length, 0.0, 3600.0);
    const std::int64_t first = std::max<std::int64_t>(0, std::llround(start * rate));
    // Cuts the tone at the end of the mix. At 8000 Hz with 8000 frames, a start of 0.5 and a
    // length of 1 give first = 4000 and count = 4000, not 8000. A start past the end makes count
    // negative, and the loop does not run.
    const std::int64_t count = std::min<std::int64_t>(frames - first, std::llround(length * rate));
    std::uint32_t noise = static_cast<std::uint32_t>(seed) * 2654435761u + 1u;
    double phase = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        // Position in the glide, reaching exactly 1 on the last sample. A tone of one sample would
        // divide by zero, so it stays at 0.
        const double t01 = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        // Glides are exponential in frequency, so they sound even.
        const double f = frequency * std::pow(to / frequency, t01);
        // The phase is summed step by step because the frequency may change with each sample;
        // computing it from time and the current frequency would distort the glide. Halfway from
        // 440 to 880 Hz, f is about 622. Removing the whole part keeps phase from 0 up to 1, as
        // the wave shapes expect.
        phase += f / rate;
        phase -= std::floor(phase);
        double v;
        if (wave == "sine") {
            v = std::sin(2.0 * 3.14159265358979323846 * phase);
        } else if (wave == "square") {
            v = phase < 0.5 ? 1.0 : -1.0;
        } else if (wave == "saw") {
            v = 2.0 * phase - 1.0;
        } else if (wave == "triangle") {
            // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back to -1 at the end of the
            // cycle.
            v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        } else {
            // The multiplication wraps at 32 bits by design. The upper 24 bits divided by 2^23 lie
            // from 0 up to 2, so v runs from -1 up to but not including 1.
            noise = noise * 1664525u + 1013904223u;
            v = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        }
        const double seconds = static_cast<double>(i) / rate;
        // Zero on the last sample, so a tone with a release ends in silence and not with a click.
        const double left = static_cast<double>(count - 1 - i) / rate;
        double envelope = 1.0;
        if (attack > 0.0 && seconds < attack) envelope = seconds / attack;
        // Taking the smaller ramp lets attack and release overlap in a short tone without a jump.
        // At 8000 Hz an attack of 0.005 seconds spans 40 samples, and sample 20 has a level of
        // 0.5.
        if (release > 0.0 && left < release) envelope = std::min(envelope, left / release);
        const std::size_t frame = static_cast<std::size_t>(first + i);
        for (std::int32_t c = 0; c < channels; ++c) {
            // Pan by level: -1 left only, 1 right only (stereo); other layouts take every channel alike.
            double gain = 1.0;
            // Panning lowers the far side and never raises the near one: 0.5 gives left 0.5 and
            // right 1, while 0 leaves both at full level.
            if (channels == 2) gain = c == 0 ? std::min(1.0, 1.0 - pan) : std::min(1.0, 1.0 + pan);
            // Adds to what is already there, so voices sum. No limit is applied here; the caller
            // clamps once all voices are in.
            mix[frame * channels + c] += amplitude * envelope * gain * v;
        }
    }
    return true;
}

namespace {

// Fills a Music from a parsed description for one call of read. The helpers return false after
// setting the error, and each caller passes that straight up. Indices and cues are stored
// unchecked, since writeZdn tests them against the finished lists.
class DescriptionReader {
public:
    // Keeps a reference to music and the error pointer, so both must outlive the reader.
    DescriptionReader(const std::string& baseDir, Music& music, std::string* error)
        : m_baseDir(baseDir), m_music(music), m_error(error) {}

    // The steps depend on each other: channels and rate must be known before a segment is
    // rendered, and the name tables must be complete before a playlist, state or transition is
    // resolved.
    bool read(const Json::Value& d) {
        if (!d.isObject()) return fail(m_error, "the description is not an object");
        const std::string format = d.get("format", "pcm").asString();
        if (format == "pcm")
            m_music.formatTag = kFormatPcm;
        else if (format == "adpcm")
            m_music.formatTag = kFormatImaAdpcm;
        else
            return fail(m_error, "format is \"pcm\" or \"adpcm\"");
        if (!integer(d, "channels", 2, m_music.channels) || !integer(d, "blockAlign", 0, m_music.blockAlign)) return false;
        std::int32_t rate = 0;
        if (!integer(d, "sampleRate", 22050, rate)) return false;
        // Tested before the cast below, which would turn a negative rate into a very large one.
        if (rate < 1) return fail(m_error, "sampleRate must be positive");
        m_music.sampleRate = static_cast<std::uint32_t>(rate);
        // Names first, so that anything may refer to anything by name.
        if (!names(d, "segments", m_segmentNames) || !names(d, "playlists", m_playlistNames) ||
            !names(d, "states", m_stateNames) || !names(d, "rules", m_ruleNames))
            return false;
        // A missing list reads as null and gives no iterations, so each of the lists in a
        // description is optional.
        for (const Json::Value& s : d["segments"])
            if (!segment(s)) return false;
        for (const Json::Value& p : d["playlists"])
            if (!playlist(p)) return false;
        for (const Json::Value& s : d["states"]) {
            State state;
            // A state without a name gets an empty one here and is refused later by check.
            state.name = s.get("name", "").asString();
            if (!reference(s, "playlist", m_playlistNames, state.playlist)) return false;
            m_music.states.push_back(state);
        }
        for (const Json::Value& r : d["rules"])
            if (!rule(r)) return false;
        for (const Json::Value& t : d["transitions"]) {
            Transition transition;
            if (!reference(t, "from", m_stateNames, transition.from) || !reference(t, "to", m_stateNames, transition.to) ||
                !reference(t, "rule", m_ruleNames, transition.rule))
                return false;
            transition.resetPlaylist = t.get("resetPlaylist", false).asBool();
            m_music.transitions.push_back(transition);
        }
        return true;
    }

private:
    using Names = std::map<std::string, std::int32_t>;

    // A missing or null key gives the fallback and counts as success, so callers cannot tell it
    // from the same value given explicitly.
    bool integer(const Json::Value& v, const char* key, std::int32_t fallback, std::int32_t& out) {
        const Json::Value& x = v[key];
        if (x.isNull()) {
            out = fallback;
            return true;
        }
        if (!x.isInt()) return fail(m_error, std::string(key) + " must be an integer");
        out = x.asInt();
        return true;
    }

    // Like integer, but accepts any numeric value.
    bool number(const Json::Value& v, const char* key, double fallback, double& out) {
        const Json::Value& x = v[key];
        if (x.isNull()) {
            out = fallback;
            return true;
        }
        if (!x.isNumeric()) return fail(m_error, std::string(key) + " must be a number");
        out = x.asDouble();
        return true;
    }

    // A word given as one of its names or as its number.
    bool choice(const Json::Value& v, const char* key, const std::vector<std::pair<const char*, std::int32_t>>& table,
                std::int32_t fallback, std::int32_t& out) {
        const Json::Value& x = v[key];
        if (x.isNull()) {
            out = fallback;
            return true;
        }
        // An integer is taken as it stands, without a look at the table: for "loops", "forever"
        // gives -1 and 3 gives 3.
        if (x.isInt()) {
            out = x.asInt();
            return true;
        }
        for (const auto& [name, value] : table)
            if (x.isString() && x.asString() == name) {
                out = value;
                return true;
            }
        return fail(m_error, std::string("unknown ") + key + " " + x.toStyledString());
    }

    // Maps each name to its position in the list. Entries without a name still take up a position,
    // so in a list whose first entry is unnamed the second maps to 1. Unnamed entries can be
    // referred to by index.
    bool names(const Json::Value& d, const char* key, Names& out) {
        const Json::Value& list = d[key];
        if (!list.isNull() && !list.isArray()) return fail(m_error, std::string(key) + " must be a list");
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const std::string name = list[i].get("name", "").asString();
            if (name.empty()) continue;
            // emplace leaves an existing key alone and reports it, which is how a repeated name is
            // caught.
            if (!out.emplace(name, static_cast<std::int32_t>(i)).second)
                return fail(m_error, std::string(key) + ": \"" + name + "\" is named twice");
        }
        return true;
    }

    // Unlike integer and choice it has no fallback, so a missing reference is an error. A name
    // must be in the table; an index is passed on without a range test and checked by writeZdn.
    bool reference(const Json::Value& v, const char* key, const Names& table, std::int32_t& out) {
        const Json::Value& x = v[key];
        if (x.isInt()) {
            out = x.asInt();
            return true;
        }
        if (x.isString()) {
            const auto found = table.find(x.asString());
            if (found == table.end()) return fail(m_error, std::string(key) + " \"" + x.asString() + "\" names nothing");
            out = found->second;
            return true;
        }
        return fail(m_error, std::string(key) + " must be a name or an index");
    }

    // Bars [first, end) of a rendered song ("bars"; a variant's values in "variant"); "ringOut"
    // keeps the ring-out after the last bar of a song that ends.
    bool songSegment(const Json::Value& s, Segment& segment) {
        const Json::Value& path = s["song"];
        const Json::Value& bars = s["bars"];
        if (!path.isString() || !bars.isArray() || bars.size() != 2 || !bars[0].isInt() || !bars[1].isInt())
            return fail(m_error, "segment " + segment.name + ": a song segment gives \"song\" and \"bars\": [first, end]");
        std::shared_ptr<const synth::RenderedSong> song;
        // Collects the renderer's message apart from m_error, so that the segment's name can be
        // put in front of it.
        std::string inner;
        if (!synth::renderSongFile((std::filesystem::path(m_baseDir) / path.asString()).string(), s["variant"],
                                   m_music.sampleRate, song, &inner))
            return fail(m_error, "segment " + segment.name + ": " + inner);
        m_songs.push_back(song);
        const int first = bars[0].asInt(), end = bars[1].asInt();
        // The end bar is exclusive and may equal the song's bar count: a song of 4 bars accepts
        // [0, 4] and refuses [0, 5] and [2, 2].
        if (first < 0 || end <= first || end > song->song.bars)
            return fail(m_error, "segment " + segment.name + ": bars " + std::to_string(first) + ".." + std::to_string(end) +
                                     " are outside the song's " + std::to_string(song->song.bars));
        const std::size_t from = static_cast<std::size_t>(song->song.barFrame(first, song->rate));
        // The end is limited to the frames that were rendered, so the copy below stays inside the
        // samples.
        std::size_t to = std::min(song->frames(), static_cast<std::size_t>(song->song.barFrame(end, song->rate)));
        // Anything after the last bar line is kept when the range reaches the end of the song; in
        // the middle of a song "ringOut" has no effect.
        if (s.get("ringOut", false).asBool() && end == song->song.bars) to = song->frames();
        // Bar lines are stored relative to the start of this segment, and the previous song's are
        // dropped first. Bars [2, 5) give the lines of bars 3 and 4; the start and the end are not
        // included.
        m_barLines.clear();
        for (int b = first + 1; b < end; ++b)
            m_barLines.push_back(static_cast<std::int32_t>(song->song.barFrame(b, song->rate) - static_cast<std::int64_t>(from)));
        const std::int32_t channels = m_music.channels;
        // The rendered samples are interleaved stereo, so frame numbers are doubled to index them.
        const std::vector<std::int16_t> pcm = synth::toPcm16(
            std::vector<float>(song->samples.begin() + static_cast<std::ptrdiff_t>(2 * from),
                               song->samples.begin() + static_cast<std::ptrdiff_t>(2 * to)));
        segment.samples.clear();
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
            if (channels == 1) {
                // The sum is formed as int, so two loud samples do not overflow before the
                // halving.
                segment.samples.push_back(static_cast<std::int16_t>((pcm[i] + pcm[i + 1]) / 2));
            } else {
                // Channels alternate between left and right: four channels receive left, right,
                // left, right.
                for (std::int32_t c = 0; c < channels; ++c) segment.samples.push_back(pcm[i + (c & 1)]);
            }
        }
        return true;
    }

    // Takes its samples from the first source present: "wav", then "song", and otherwise a mix of
    // "tones". The cues are filled in afterwards, as the default ones for a song need the final
    // length.
    bool segment(const Json::Value& s) {
        Segment segment;
        segment.name = s.get("name", "").asString();
        const std::int32_t channels = m_music.channels;
        const double rate = m_music.sampleRate;
        bool barCues = false;
        if (s.isMember("wav")) {
            if (!readWav((std::filesystem::path(m_baseDir) / s["wav"].asString()).string(), segment.samples)) return false;
        } else if (s.isMember("song")) {
            if (!songSegment(s, segment)) return false;
            // Bar line cues are a default for songs; giving "cues" or "cueFrames", even as an
            // empty list, turns them off.
            barCues = !s.isMember("cues") && !s.isMember("cueFrames");
        } else {
            double seconds = 0.0;
            std::int32_t frames = 0;
            if (!number(s, "seconds", 0.0, seconds) || !integer(s, "frames", 0, frames)) return false;
            // "frames" wins over "seconds" when it is not zero. Otherwise the length is rounded to
            // the nearest frame: 0.25 seconds at 22050 Hz is 5512.5 and becomes 5513.
            if (frames == 0) frames = static_cast<std::int32_t>(std::lround(seconds * rate));
            // The upper limit is an hour at 384000 Hz, 1,382,400,000 frames, which still fits in
            // 32 bits.
            if (frames < 1 || frames > 60 * 60 * 384000) return fail(m_error, "segment " + segment.name + " needs a length");
            // Voices are summed as doubles and limited to 16 bits once at the end. Clamping after
            // each voice would lose peaks that a later voice cancels.
            std::vector<double> mix(static_cast<std::size_t>(frames) * channels, 0.0);
            for (const Json::Value& t : s["tones"])
                if (!tone(t, mix, frames)) return false;
            segment.samples.resize(mix.size());
            for (std::size_t i = 0; i < mix.size(); ++i)
                segment.samples[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(mix[i]), -32768, 32767));
        }
        if (barCues) {
            // Entry at the start, exit on the last frame, a user cue on every bar line between.
            const std::int32_t frames = static_cast<std::int32_t>(segment.samples.size() / static_cast<std::size_t>(channels));
            segment.cues.push_back(0);
            segment.cues.push_back(frames - 1);
            for (std::int32_t cue : m_barLines) segment.cues.push_back(cue);
        } else if (s.isMember("cueFrames")) {
            // "cueFrames" gives exact frame numbers and takes precedence over "cues", whose
            // seconds are rounded to the nearest frame.
            for (const Json::Value& c : s["cueFrames"]) {
                if (!c.isInt()) return fail(m_error, "cueFrames are integers");
                segment.cues.push_back(c.asInt());
            }
        } else {
            for (const Json::Value& c : s["cues"]) {
                if (!c.isNumeric()) return fail(m_error, "cues are seconds");
                segment.cues.push_back(static_cast<std::int32_t>(std::lround(c.asDouble() * rate)));
            }
        }
        // Each description entry appends exactly one segment, in list order. The indices in
        // m_segmentNames depend on this, so an entry must not be skipped.
        m_music.segments.push_back(std::move(segment));
        return true;
    }

    bool tone(const Json::Value& t, std::vector<double>& mix, std::int32_t frames) {
        return mixTone(t, m_music.sampleRate, m_music.channels, mix, frames, m_error);
    }

    // Reads a whole WAVE file and decodes it through the engine's own decoder. There is no
    // conversion of rate or channels: the file must match the music's format.
    bool readWav(const std::string& path, std::vector<std::int16_t>& samples) {
        std::string bytes;
        if (!readWholeFile(path, bytes, m_error)) return false;
        // The memory descriptor takes its length as a 32-bit signed number.
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail(m_error, path + " is too large");
        // The descriptor points into bytes, which has to stay alive and unchanged until the cursor
        // and the stream are destroyed.
        const zud::MemoryBufferDesc desc{bytes.data(), static_cast<std::int32_t>(bytes.size()), 0};
        zud::DataSourceMemory source(&desc);
        zud::DecoderWav decoder;
        zud::InputStream* stream = source.CreateStream();
        zud::DecoderCursor* cursor = decoder.CreateCursor(stream);
        const zud::SoundFormat format = cursor->GetFormat();
        // Failures from here on are recorded in ok instead of returning at once, so that the
        // cursor and the stream are always released below.
        bool ok = true;
        if (format.channels != m_music.channels || format.sampleRate != static_cast<std::int32_t>(m_music.sampleRate) ||
            format.sampleCount < 1) {
            ok = fail(m_error, path + ": not a WAVE file of " + std::to_string(m_music.channels) + " channels at " +
                                   std::to_string(m_music.sampleRate) + " Hz");
        } else {
            samples.resize(static_cast<std::size_t>(format.sampleCount) * format.channels);
            const std::int32_t want = static_cast<std::int32_t>(samples.size() * 2);
            const std::int32_t got = cursor->Decode(samples.data(), want);
            // Decode counts in bytes, so the result is halved to get samples. A short read trims
            // the buffer, and a negative result is treated as nothing read.
            samples.resize(static_cast<std::size_t>(std::max(0, got)) / 2);
            if (samples.empty()) ok = fail(m_error, path + ": no samples");
        }
        // The cursor was created on the stream, so it is destroyed first.
        decoder.DestroyCursor(cursor);
        source.DestroyStream(stream);
        return ok;
    }

    // Defaults give a playlist that runs in sequence, once. Elements must name their segment;
    // their other settings may be left out.
    bool playlist(const Json::Value& p) {
        Playlist list;
        if (!choice(p, "mode", {{"sequence", 0}, {"roundRobin", 1}}, 0, list.mode) ||
            !choice(p, "loops", {{"forever", -1}}, 1, list.loopCount))
            return false;
        for (const Json::Value& g : p["groups"]) {
            Group group;
            group.random = g.get("random", false).asBool();
            // Without "picks" the limit is INT32_MAX, the same value as "unlimited".
            if (!choice(g, "noRepeat", {{"all", -1}}, -1, group.noRepeat) || !integer(g, "passes", 1, group.passes) ||
                !choice(g, "picks", {{"unlimited", INT32_MAX}}, INT32_MAX, group.pickLimit))
                return false;
            for (const Json::Value& e : g["elements"]) {
                Element element;
                if (!reference(e, "segment", m_segmentNames, element.segment) ||
                    !choice(e, "startMode", {{"entry", 0}, {"start", 1}}, 0, element.startMode) ||
                    !choice(e, "endMode", {{"exit", 0}, {"end", 1}}, 0, element.endMode) ||
                    !choice(e, "loops", {{"forever", -1}}, 1, element.loopCount) || !integer(e, "weight", 1, element.weight))
                    return false;
                group.elements.push_back(element);
            }
            list.groups.push_back(std::move(group));
        }
        // Appended once per entry and in order, as m_playlistNames expects.
        m_music.playlists.push_back(std::move(list));
        return true;
    }

    // Reads into doubles first and narrows them to the file's floats at the end.
    bool rule(const Json::Value& r) {
        Rule rule;
        double fadeIn, fadeInEnd, fadeOut, syncOffset;
        // Sync types 1 to 3 have no name in the table and are given by number. Without "sync" the
        // type is 6, the exit cue. "fadeIn" must be read before "fadeInEnd", which falls back to
        // it.
        if (!choice(r, "kind", {{"plain", 0}, {"synchronised", 1}}, 0, rule.kind) ||
            !choice(r, "sync", {{"immediate", 0}, {"nextCue", 4}, {"nextUserCue", 5}, {"exitCue", 6}}, 6, rule.syncType) ||
            !choice(r, "startMode", {{"entry", 0}, {"start", 1}}, 0, rule.startMode) ||
            !choice(r, "endMode", {{"exit", 0}, {"end", 1}}, 0, rule.endMode) || !number(r, "fadeIn", 0.0, fadeIn) ||
            !number(r, "fadeInEnd", fadeIn, fadeInEnd) || !number(r, "fadeOut", 0.0, fadeOut) ||
            !number(r, "syncOffset", 0.0, syncOffset))
            return false;
        rule.fadeIn = static_cast<float>(fadeIn);
        rule.fadeInEnd = static_cast<float>(fadeInEnd);
        rule.fadeOut = static_cast<float>(fadeOut);
        rule.syncOffset = static_cast<float>(syncOffset);
        m_music.rules.push_back(rule);
        return true;
    }

    std::string m_baseDir;
    Music& m_music;
    std::string* m_error;
    // Name to list position, filled by read before any reference is resolved.
    Names m_segmentNames, m_playlistNames, m_stateNames, m_ruleNames;
    // Set by songSegment for the segment being read and used right after it by segment.
    std::vector<std::int32_t> m_barLines;
    // The songs the segments come from, held until the whole description is read.
    std::vector<std::shared_ptr<const synth::RenderedSong>> m_songs;
};

} // namespace

// Clears music first, so nothing from an earlier use remains. After a failure it may hold part of
// the description and should not be used.
bool readZdnDescription(const Json::Value& source, const std::string& baseDir, Music& music, std::string* error) {
    music = Music();
    return DescriptionReader(baseDir, music, error).read(source);
}

bool writeZdnFromDescription(const std::string& descriptionPath, const std::string& outPath, std::string* error) {
    Json::Value source;
    if (!scene::readJsonFile(descriptionPath, source, error)) return false;
    Music music;
    // Relative paths in the description are taken from its own folder. A bare file name has an
    // empty parent path, for which the current folder stands in below.
    const std::string base = std::filesystem::path(descriptionPath).parent_path().string();
    std::string bytes;
    // The output file is opened after both stages have succeeded, so a bad description leaves an
    // existing file as it was.
    if (!readZdnDescription(source, base.empty() ? "." : base, music, error) || !writeZdn(music, bytes, error)) {
        // Errors from reading and checking the music get the description's path in front.
        if (error) *error = descriptionPath + ": " + *error;
        return false;
    }
    return writeWholeFile(outPath, bytes, error);
}

} // namespace qxtools::zdn
