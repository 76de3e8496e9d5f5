// Canonical text of a scene file, for review and golden tests: the header, the JSON chunk with
// members in name order, then the binary chunk range by range as the JSON names them (text as
// text lines, other bytes in hex), then any bytes no range covers.
#pragma once

#include <string>

namespace qxtools::scene {

bool dumpSceneFile(const std::string& bytes, std::string& text, std::string* error);

} // namespace qxtools::scene
