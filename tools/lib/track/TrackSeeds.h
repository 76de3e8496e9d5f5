// Small generated tracks for tests and fuzz corpora: a description with every feature that
// generates in a fraction of a second, and the seed corpora of the track fuzz targets (its
// ".track" file or object section, whole and damaged).
#pragma once

#include <json/json.h>

#include <string>

namespace qxtools::track {

// 120 points on a seeded loop with a jump, another surface, a killzone, a shortcut and three
// objects (a level record, a jump trigger at the jump, a boost at a given place).
const Json::Value& smallTrackSource();

// kind "files": ".track" files; kind "objects": object sections; kind "placed": object sections
// of the small track with pickups, a shortcut trigger with its zones and animated scenery added.
// Writes into the folder.
bool writeTrackSeeds(const std::string& kind, const std::string& folder, std::string* error);

} // namespace qxtools::track
