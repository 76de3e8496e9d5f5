// The Flash player's effect file ("swfplayer_effects.bdae") for programs that draw movies outside
// the content build (fuzz targets, benchmarks): compiled from content/effects by the same writer
// the content tool uses.
#pragma once

#include <string>

namespace qxtools::swf {

// Compiles <sourceDir>/content/effects/swfplayer_effects.json into <folder>/swfplayer_effects.bdae.
bool writeSwfPlayerEffects(const std::string& sourceDir, const std::string& folder, std::string* error);

} // namespace qxtools::swf
