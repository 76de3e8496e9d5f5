// The Flash player's effect file ("swfplayer_effects.bdae") for programs that draw movies outside
// the content build (fuzz targets, benchmarks): compiled from content/effects by the same writer
// the content tool uses.
#pragma once

#include <string>

namespace qxtools::swf {

// Compiles <sourceDir>/content/effects/swfplayer_effects.json into <folder>/swfplayer_effects.bdae.
bool writeSwfPlayerEffects(const std::string& sourceDir, const std::string& folder, std::string* error);

// Writes the effect file into a new temporary folder and has the engine's resource-file manager
// (made when there is none) find files there, so that a render handler made next loads it. The
// folder is removed at exit.
bool installSwfPlayerEffects(const std::string& sourceDir, std::string* error);

} // namespace qxtools::swf
