// Writer of the engine sound sets file EngineSoundSets.bin (docs/race-sounds.md) from a JSON
// description: {"sets": [{"a": [[sound id, pitch revs, low revs, high revs], ...], "b": [...]}]}.
// "a" are the layers of the engine under load, "b" without load; a set's index is its place in
// the list (the engine sound type for the player's car, the type + 1 for the opponents).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::enginesounds {

struct Layer {
    std::uint32_t soundId = 0;
    std::int32_t pitchRevs = 0;
    std::int32_t lowRevs = 0;
    std::int32_t highRevs = 0;
};

struct Set {
    std::vector<Layer> a;
    std::vector<Layer> b;
};

// The engine sound keeps at most this many layers of a bank.
constexpr std::size_t kMaxLayers = 10;

// The sets of a description; false with a message when a set, a layer or a value is wrong (ids
// outside the bank's 0..634, low above high, a non-positive pitch, more than ten layers, no sets).
bool readEngineSoundSets(const Json::Value& description, std::vector<Set>& sets, std::string* error);
// The file's bytes: the count, the directory (offsets after it, two zero bytes each), the sets.
std::string engineSoundSetsFile(const std::vector<Set>& sets);
bool writeEngineSoundSetsFromDescription(const std::string& descriptionPath, const std::string& outPath,
                                         std::string* error);

// The fuzz corpus of the file reader: small whole files and broken copies (truncated directory,
// layer arrays cut off, offsets past the end, a set count larger than the directory).
bool writeEngineSoundSetsSeeds(const std::string& dir, std::string* error);

} // namespace qxtools::enginesounds
