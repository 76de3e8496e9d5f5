// Compiles effect sources (a JSON description with GLSL files beside it) into the effects,
// materials and images sections of a scene file. The source format is described in
// docs/scene-files.md.
#pragma once

#include "scene/SceneFileWriter.h"

#include <json/json.h>

#include <string>

namespace qxtools::scene {

// Reads a JSON file (comments allowed).
bool readJsonFile(const std::string& path, Json::Value& out, std::string* error);
// Parses JSON text (comments allowed).
bool parseJsonText(const std::string& text, Json::Value& out, std::string* error);

// Adds the images, effects and materials of the source to the writer's document. GLSL file names
// are relative to baseDir.
bool compileEffectSource(const Json::Value& source, const std::string& baseDir, SceneFileWriter& writer,
                         std::string* error);
// The same for a source file (baseDir: its folder).
bool compileEffectFile(const std::string& sourcePath, SceneFileWriter& writer, std::string* error);

} // namespace qxtools::scene
