// Seed corpus of the scene-file reader's fuzz target: sound files written by the effect compiler
// and hand-broken variants (truncated, oversized, wrong version, bad JSON, bad references).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qxtools::scene {

// A small effect source with inline GLSL: two effects (GLSL and fixed-function passes, bindings,
// an attribute list), an image and a material.
const char* sampleEffectSource();

// (file name, bytes) of every seed.
bool makeSceneFileSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error);
bool writeSceneFileSeeds(const std::string& dir, std::string* error);

} // namespace qxtools::scene
