// Sample movies and fuzz seeds made with the SWF writer.
#pragma once

#include "swf/SwfMovie.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::swf {

// A movie with at least one tag of every type the player loads (ids 1..24; see the source).
Movie everyTagMovie();

// The built-in sample descriptions (name, description text).
const std::vector<std::pair<std::string, std::string>>& sampleDescriptions();

// Seed files for the SWF loader's fuzz target: valid movies plain and compressed, and broken ones
// (truncated, cut inside every kind of tag, wrong lengths, early end tag, unknown tags, bad zlib
// data, a tiny compressed file declaring a huge bitmap).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> fuzzSeeds();

// The part of the seeds that are whole movies cut or patched the way downloads and disks damage
// them (most are cuts of the "menu" sample).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> damagedMovieSeeds();

} // namespace qxtools::swf
