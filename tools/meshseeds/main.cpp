// Writes the seed corpus of the scene-mesh fuzz target: scene files with meshes in every layout
// the mesh buffers read (interleaved and separate sources, each primitive kind, 16- and 32-bit
// indices, quantised positions and texture coordinates), and truncated copies of them.
//   meshseeds <corpusdir>
#include "scene/EffectCompiler.h"
#include "scene/SceneCompiler.h"
#include "scene/SceneFileWriter.h"

#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace qxtools::scene;

namespace {

// The texts passed in are constants of this program, so no error message is asked for.
Json::Value parse(const char* text) {
    Json::Value v;
    qxtools::scene::parseJsonText(text, v, nullptr);
    return v;
}

// A description: a box mesh, a strip, a line loop, nodes that use them.
const char* const kDescription = R"({
  "meshes": [
    {"name": "box", "box": [1, 2, 3], "color": [255, 0, 0, 255]},
    {"name": "strip", "positions": [0,0,0, 1,0,0, 0,1,0, 1,1,0], "normals": [0,0,1, 0,0,1, 0,0,1, 0,0,1],
     "texcoords": [0,0, 1,0, 0,1, 1,1], "colors": [255,255,255,255, 0,0,0,255, 9,9,9,9, 1,2,3,4],
     "primitives": [{"type": "triangleStrip", "indices": [0, 1, 2, 3]},
                    {"type": "lineLoop", "indices": [0, 1, 3, 2]},
                    {"type": "lines", "indices": [0, 3]}]}
  ],
  "nodes": [
    {"name": "root", "translation": [1, 2, 3], "children": [
      {"name": "a", "mesh": "box"},
      {"name": "b", "mesh": "strip", "scale": [2, 2, 2]}]}
  ]
})";

// A hand-written geometry: separate float sources, or one interleaved block of quantised
// shorts with de-quantisation blocks; indices of the given width.
Json::Value handGeometry(SceneFileWriter& writer, bool interleaved, unsigned indexType) {
    // The vertex and index bytes go into the writer and the JSON keeps what addBinary returns for
    // them, so the result belongs in the document of that same writer.
    Json::Value g(Json::objectValue);
    g["name"] = interleaved ? "quantised" : "separate";
    g["interleaved"] = interleaved;
    g["vertexCount"] = 3;
    Json::Value sources(Json::arrayValue);
    if (interleaved) {
        // Six shorts make up the 12-byte stride: three for the position, one unused and two for
        // the texture coordinates, which is why uv starts at byte 8. The second vertex has
        // position 100, 0, 0 and coordinates 100, 0.
        const short vertices[3][6] = {{0, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 100, 0}, {0, 100, 0, 0, 0, 100}};
        g["stride"] = 12;
        g["data"] = writer.addBinary(vertices, sizeof vertices);
        Json::Value position(Json::objectValue), uv(Json::objectValue);
        position["semantic"] = 0, position["type"] = 2, position["components"] = 3, position["offset"] = 0;
        position["dequantization"] = parse("[0.01, 0.01, 0.01, 1, 2, 3]");
        uv["semantic"] = 1, uv["type"] = 2, uv["components"] = 2, uv["offset"] = 8;
        // Six numbers, as for the position, although uv has two components; the third of each
        // group of three is 0.
        uv["dequantization"] = parse("[0.5, 0.5, 0, 0.25, 0.25, 0]");
        sources.append(position);
        sources.append(uv);
    } else {
        // Here the sources carry their own data, and the geometry has no shared block or stride.
        // The type must match the array stored: 6 goes with these floats, 2 with the shorts above.
        const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        Json::Value position(Json::objectValue), normal(Json::objectValue);
        position["semantic"] = 0, position["type"] = 6, position["components"] = 3;
        position["data"] = writer.addBinary(positions, sizeof positions);
        normal["semantic"] = 17, normal["type"] = 6, normal["components"] = 3;
        normal["data"] = writer.addBinary(normals, sizeof normals);
        sources.append(position);
        sources.append(normal);
    }
    g["sources"] = sources;
    Json::Value primitive(Json::objectValue);
    primitive["type"] = 0;
    primitive["indexType"] = indexType;
    primitive["count"] = 3;
    // The index type must agree with the width of the stored indices: 2 comes with 4-byte ones,
    // and other values get 2-byte ones.
    if (indexType == 2) {
        const unsigned indices[3] = {0, 1, 2};
        primitive["indices"] = writer.addBinary(indices, sizeof indices, 4);
    } else {
        // The fourth index fills the block up to 8 bytes. count stays 3, so it is not part of the
        // primitive.
        const unsigned short indices[4] = {0, 1, 2, 0};
        primitive["indices"] = writer.addBinary(indices, sizeof indices, 2);
    }
    g["primitives"].append(primitive);
    return g;
}

// Writes exactly the string's size in bytes, zero bytes included, and returns false when the file
// cannot be opened.
bool writeSeed(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: meshseeds <corpusdir>\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    // This form throws when the folder cannot be made, so the program then ends before any seed is
    // built.
    std::filesystem::create_directories(dir);

    // Seeds are gathered in memory and written at the end, so a description that fails to compile
    // leaves no files behind.
    std::vector<std::pair<std::string, std::string>> seeds;
    {
        SceneFileWriter writer;
        std::string error;
        if (!compileSceneSource(parse(kDescription), ".", writer, &error)) {
            std::fprintf(stderr, "meshseeds: %s\n", error.c_str());
            return 1;
        }
        seeds.emplace_back("described.bdae", writer.finish());
    }
    // Both layouts with both index widths; the file names state the pair.
    for (const auto& [name, interleaved, indexType] :
         {std::tuple{"separate16.bdae", false, 1u}, std::tuple{"separate32.bdae", false, 2u},
          std::tuple{"quantised16.bdae", true, 1u}, std::tuple{"quantised32.bdae", true, 2u}}) {
        // A new writer for each file, with one geometry, one mesh and one node added to its
        // document, so the references between them are all index 0.
        SceneFileWriter writer;
        Json::Value& doc = writer.document();
        doc["geometries"].append(handGeometry(writer, interleaved, indexType));
        Json::Value mesh(Json::objectValue);
        mesh["name"] = "hand";
        mesh["geometry"] = 0;
        mesh["materials"] = parse("[-1]");
        doc["meshes"].append(mesh);
        Json::Value node(Json::objectValue);
        node["name"] = "n", node["uid"] = "n", node["kind"] = "mesh", node["mesh"] = 0;
        doc["nodes"].append(node);
        seeds.emplace_back(name, writer.finish());
    }
    // Cut short: the reader refuses them; the loader must too.
    const std::string whole = seeds.front().second;
    // The cuts leave 15 bytes, half the file, and everything but the last byte.
    for (size_t cut : {size_t(15), whole.size() / 2, whole.size() - 1})
        seeds.emplace_back("cut" + std::to_string(cut) + ".bdae", whole.substr(0, cut));

    // The first file that cannot be written ends the run with 1; those written before it stay.
    for (const auto& [name, bytes] : seeds)
        if (!writeSeed(dir, name, bytes)) {
            std::fprintf(stderr, "meshseeds: cannot write %s\n", name.c_str());
            return 1;
        }
    return 0;
}
