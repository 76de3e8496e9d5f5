// Seed corpus of the scene-file reader's fuzz target: sound files written by the effect and scene
// compilers and hand-broken variants (truncated, oversized, wrong version, bad JSON, bad
// references, broken geometry, nodes, channels and emitters).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qxtools::scene {

// A small effect source with inline GLSL: two effects (GLSL and fixed-function passes, bindings,
// an attribute list), an image and a material.
const char* sampleEffectSource();

// A scene description with every scene section: meshes (a box, lines and triangles), a morpher,
// a node tree with cameras and a light, channels of most target types and two clips.
const char* sampleSceneSource();

// A scene description with particle emitters of both kinds (billboard smoke with a flip-book,
// an orientation and a force reference; mesh chips), their materials, nodes and tracks.
const char* sampleParticleSource();

// A scene description with Collada-family emitters of both kinds (billboard sparks with a colour
// track, growth and fade, a given direction, spin and a force reference; mesh shards spinning
// about a given axis), their materials, nodes and track.
const char* sampleColladaParticleSource();

// A scene description with gravity, wind and deflector nodes under one node, named by emitters of
// both families (by another case, twice, and beside a node without force nodes), channels of
// particle properties and a clip.
const char* sampleForceSource();

// (file name, bytes) of every seed.
bool makeSceneFileSeeds(std::vector<std::pair<std::string, std::string>>& out, std::string* error);
bool writeSceneFileSeeds(const std::string& dir, std::string* error);

} // namespace qxtools::scene
