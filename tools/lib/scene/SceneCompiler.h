// Compiles scene descriptions (JSON: meshes, node trees with cameras and lights, morphers,
// animation channels and clips, plus the effect sections) into a scene file's document. The
// description format is in docs/scene-files.md.
#pragma once

#include "scene/SceneFileWriter.h"

#include <json/json.h>

#include <string>

namespace qxtools::scene {

// Adds the description's effects, materials and images (through the effect compiler), then its
// scene sections. GLSL file names are relative to baseDir.
bool compileSceneSource(const Json::Value& source, const std::string& baseDir, SceneFileWriter& writer,
                        std::string* error);
bool compileSceneFile(const std::string& sourcePath, SceneFileWriter& writer, std::string* error);

// The target type code of a channel type name ("translation", "rotation", ...); 0 when unknown.
unsigned animationTargetTypeByName(const std::string& name);

// Appends a geometry of interleaved vertices (positions 3 floats, optional normals 3 floats,
// texture coordinates 2 floats, colours 4 bytes) and one primitive per index list; returns its
// index. Shared by the description compiler and the glTF importer.
struct GeometryInput {
    std::string Name;
    std::vector<float> Positions, Normals, TexCoords;
    std::vector<unsigned char> Colors;
    struct Primitive {
        unsigned Type = 0; // 0 triangles, 1 strip, 2 lines, 3 line strip, 4 line loop
        std::vector<uint32_t> Indices;
    };
    std::vector<Primitive> Primitives;
};
bool addGeometry(const GeometryInput& input, SceneFileWriter& writer, unsigned& index, std::string* error);

} // namespace qxtools::scene
