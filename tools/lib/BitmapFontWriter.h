// Writes a bitmap font image (a BMP whose glyphs are marked by corner pixels) from a description
// {"last": <last character, 32 to 278>} with the engine's own glyphs for the characters 32 on.
#pragma once

#include <string>

namespace qxtools {

bool writeBitmapFont(const std::string& description, const std::string& outFile, std::string* error);

} // namespace qxtools
