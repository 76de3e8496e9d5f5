// Writers of the sample world's content: a heightmap PNG made from a description of hills, and an
// XML scene file written by the engine's scene manager from a description of nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools {

// One round hill: a bell of the given height and radius centred on grid cell (x, z).
struct HeightmapHill {
    double X = 0.0;
    double Z = 0.0;
    double Radius = 1.0;
    double Height = 0.0;
};

struct HeightmapDescription {
    int Size = 65;          // pixels per side
    double Base = 0.0;      // height everywhere before hills and bumps
    unsigned Seed = 1;      // of the bumps
    double Roughness = 0.0; // largest bump, up or down
    std::vector<HeightmapHill> Hills;
};

// Reads {"size", "base", "seed", "roughness", "hills": [{"x", "z", "radius", "height"}]}.
bool readHeightmapDescription(const std::string& jsonPath, HeightmapDescription& out, std::string* error);
// Grey levels row by row (row = z, column = x), clamped to 0..255.
std::vector<uint8_t> makeHeightmap(const HeightmapDescription& description);
// The heightmap as an 8-bit grey PNG through the engine's PNG writer.
bool writeHeightmapPng(const std::string& jsonPath, const std::string& outPng, std::string* error);

// Reads {"name", "ambient": [r, g, b], "nodes": [...]}; each node has "type" (a node factory
// name), "name", optional "id", "position", "scale", "heightmap" (terrain: a file of dataDir),
// "particles" (particleSystem: emitter and affectors, see docs/content-tool.md),
// "animators": [{"type", "radius", "speed", "center"}] and "children".
// The nodes are made by the scene manager's factories over the null driver and the whole tree
// is written with saveScene.
bool writeXmlScene(const std::string& jsonPath, const std::string& dataDir, const std::string& outFile,
                   std::string* error);

} // namespace qxtools
