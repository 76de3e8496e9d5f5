// Writer of the sound engine's interactive-music container (.zdn): segments of PCM or
// IMA ADPCM with their cues, named states, transition rules and playlists of groups.
// The layout and the writer's choices are described in docs/zdn.md.
#pragma once

#include "ZudDecoderMusic.h"

#include <json/json.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::zdn {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatImaAdpcm = 17;

struct Segment {
    std::string name;
    // Interleaved 16-bit samples.
    std::vector<std::int16_t> samples;
    // The file's cues in order: entry, exit, then the user cues (frames).
    std::vector<std::int32_t> cues;
};

struct State {
    std::string name;
    std::int32_t playlist = 0;
};

// Kind, sync type, start mode, end mode, fade-in, fade-in end, fade-out, sync offset (seconds).
using Rule = zud::MusicRule;

struct Transition {
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int32_t rule = 0;
    bool resetPlaylist = false;
};

struct Element {
    std::int32_t segment = 0;
    std::int32_t startMode = 0;
    std::int32_t endMode = 0;
    std::int32_t loopCount = 1;
    std::int32_t weight = 1;
};

struct Group {
    bool random = false;
    // Random groups: recent elements kept out of the draw; -1 = all of them.
    std::int32_t noRepeat = -1;
    std::int32_t passes = 1;
    std::int32_t pickLimit = INT32_MAX;
    std::vector<Element> elements;
};

struct Playlist {
    // 0: groups one after another; 1: round robin across groups.
    std::int32_t mode = 0;
    // -1: endless.
    std::int32_t loopCount = 1;
    std::vector<Group> groups;
};

// A chunk of another id, written after "Afmt" (readers skip it by its size).
struct ExtraChunk {
    std::string id;
    std::string payload;
};

struct Music {
    std::uint16_t formatTag = kFormatPcm;
    std::int32_t channels = 2;
    std::uint32_t sampleRate = 22050;
    // ADPCM block size; 0 takes 256 bytes per channel. PCM always uses channels x 2.
    std::int32_t blockAlign = 0;
    std::vector<Segment> segments;
    std::vector<State> states;
    std::vector<Rule> rules;
    std::vector<Transition> transitions;
    std::vector<Playlist> playlists;
    std::vector<ExtraChunk> extraChunks;
};

// The file; false with a message for what the format cannot hold.
bool writeZdn(const Music& music, std::string& bytes, std::string* error);

// Pieces for files built by hand (tests of damaged input).
std::string zdnChunk(const std::string& id, const std::string& payload);
// A table chunk: the entry count, then the entries.
std::string zdnTable(const std::string& id, const std::vector<std::string>& entries);
// Magic, header (headerSize bytes, the data start in bytes 12-15), the chunk area, the
// 8-byte chunk header in front of the audio, the audio.
std::string zdnContainer(const std::string& chunks, const std::string& audio, std::uint32_t headerSize = 16);
// The bytes of one segment in the music's format. reconstruction, when given, receives the
// samples a decoder gives back (the input for PCM).
std::string encodeSegment(const Music& music, const Segment& segment, std::vector<std::int16_t>* reconstruction = nullptr);
std::int32_t blockAlignOf(const Music& music);

// Adds one tone of a recipe (wave, frequency, to, amplitude, start, length, attack, release,
// pan, seed; docs/zdn.md) into mix, interleaved and frames long; false with a message.
bool mixTone(const Json::Value& tone, double rate, std::int32_t channels, std::vector<double>& mix, std::int32_t frames,
             std::string* error);

// Descriptions (JSON, docs/zdn.md); WAV files are read relative to baseDir.
bool readZdnDescription(const Json::Value& source, const std::string& baseDir, Music& music, std::string* error);
bool writeZdnFromDescription(const std::string& descriptionPath, const std::string& outPath, std::string* error);

// The fuzz corpus: well-formed files of every kind of chunk, and damaged ones.
bool writeZdnSeeds(const std::string& dir, std::string* error);

} // namespace qxtools::zdn
