// Imports a glTF 2.0 model (Debian's tinygltf) into a scene file's document: meshes (all
// primitives of a glTF mesh in one geometry), the node tree with cameras and punctual lights,
// and node animations. glTF's space is the engine's (right-handed, +Y up, cameras looking down
// their -Z axis); only rotations change: the engine's quaternions turn a vector the other way
// round, so a rotation (x, y, z, w) is stored conjugated, (-x, -y, -z, w).
// A sidecar JSON adds effects, materials and images (as in a scene description), maps glTF
// materials to scene materials ("materialMap"), and gives clips and user texts by node name.
#pragma once

#include "scene/SceneFileWriter.h"

#include <json/json.h>

#include <string>

namespace qxtools::scene {

// sidecar: null or an object; baseDir: the folder of the sidecar's GLSL files.
bool importGltfText(const std::string& gltfText, const std::string& gltfDir, const Json::Value& sidecar,
                    const std::string& baseDir, SceneFileWriter& writer, std::string* error);
// A .gltf file, with "<name>.json" beside it taken as the sidecar when it exists. External buffers
// are read only from files inside the model's folder; accessors are bounded before anything is
// allocated, and a text nested deeper than 64 levels is refused before it is parsed.
bool importGltfFile(const std::string& gltfPath, SceneFileWriter& writer, std::string* error);

// The seed corpus of the glTF fuzz target: a sound model and hostile ones, one file each.
bool writeGltfSeeds(const std::string& folder, std::string* error);

} // namespace qxtools::scene
