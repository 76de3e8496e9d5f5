// A batch mesh archive of coloured quads, built as an engine CBatchMesh and written with its own
// saveArchive.
#pragma once

#include <string>

namespace qxtools {

// Reads {"batches": [{"quads": [{"origin": [x, y, z], "size": [w, d], "color": "AARRGGBB"}]}]}: one
// batch per entry, one segment per quad (flat on y, four vertices of position and colour, two
// triangles), and writes the prepared mesh as a little-endian archive.
bool writeBatchArchive(const std::string& jsonPath, const std::string& outFile, std::string* error);

} // namespace qxtools
