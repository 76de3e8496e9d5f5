// A batch mesh archive of coloured quads, built as an engine CBatchMesh and written with its own
// saveArchive.
#pragma once

#include <json/json.h>

#include <string>

namespace qxtools {

// Builds the archive of a batch description (see writeBatchArchive); files it names are relative to
// baseDir.
bool buildBatchArchive(const Json::Value& source, const std::string& baseDir, std::string& archive,
                       std::string* error);

// Reads {"batches": [{"quads": [{"origin": [x, y, z], "size": [w, d], "color": "AARRGGBB"}]}]}: one
// batch per entry, one segment per quad (flat on y, four vertices of position and colour, two
// triangles), and writes the prepared mesh as a little-endian archive. With
// "materials": {"effects": <effect source file, or the source itself>, "list": [materials]} every
// batch names its "material" by index, and the archive carries their scene file as "materials.bdae".
bool writeBatchArchive(const std::string& jsonPath, const std::string& outFile, std::string* error);

} // namespace qxtools
