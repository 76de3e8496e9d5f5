// Seed corpora of the archive and file-index fuzz targets.
#pragma once

#include <string>
#include <vector>

namespace qxtools {

// "zip", "pak" and "file_index".
const std::vector<std::string>& archiveSeedKinds();
bool writeArchiveSeeds(const std::string& kind, const std::string& dir, std::string* error);

} // namespace qxtools
