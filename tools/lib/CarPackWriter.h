// Writes the car and traffic pack files (".car", ".traffic"): the part table and the parameter,
// drive, torque and text parts, and the whole catalogue from one parametric description
// (content/cars). Formats: docs/car-files.md.
#pragma once

#include "race/CarPackFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qxtools {

// A pack file: the u16 part count, one 6-byte table entry per part (offset from the end of the
// table, two zero bytes), then the parts back to back. partCount, when not -1, replaces the count
// written (the table still lists every part).
std::string buildPackFile(const std::vector<std::string>& parts, int partCount = -1);
// The parameter part: the skipped byte, the 92 parameters, then the rumble record when given.
std::string buildParamPart(const int32_t (&params)[carfiles::kParamCount], const EngineSoundLayerParams* rumble);
// A drive or torque part: an 8-bit count, then the values as float32. At most 255 values.
std::string buildFloatPart(const std::vector<float>& values);
// The text part: the pair count (10), then per pair text 0 and text 1, each a u32 length and,
// when not empty, the characters and a terminating NUL.
using PackTexts = std::vector<std::pair<std::string, std::string>>;
std::string buildTextPart(const PackTexts& pairs);

// One car file's contents.
struct CarFileContents {
    int32_t params[carfiles::kParamCount] = {};
    std::optional<EngineSoundLayerParams> rumble;
    std::vector<float> drive;
    std::vector<float> torque;
    PackTexts texts;
    // The paint part: the car's decal data (empty without).
    std::string paint;
};
// The parts in the car catalogue's order (parameters and model, drive, torque, paint, texts).
std::string buildCarFile(const CarFileContents& car);
// The parts in the traffic catalogue's order (drive, torque, an empty model part).
std::string buildTrafficFile(const std::vector<float>& drive, const std::vector<float>& torque);

// The catalogue a description expands to, by record index.
struct CarCatalogue {
    std::vector<CarFileContents> cars;
    std::vector<CarFileContents> traffic;
};
bool expandCarsDescription(const std::string& jsonPath, CarCatalogue& out, std::string* error);
// Writes the 45 ".car" and 9 ".traffic" files of the description into outDir under the names of
// the game's name tables.
bool writeCarFiles(const std::string& jsonPath, const std::string& outDir, std::string* error);

} // namespace qxtools
