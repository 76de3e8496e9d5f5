// Seed files of attribute blocks for the fuzz targets that read attributes from XML.
#pragma once

#include "IAttributes.h"

#include <filesystem>
#include <functional>
#include <span>

namespace qxtools {

// The container as the engine's attribute XML writer writes it; false when the file cannot be made.
bool writeAttributeSeed(zorvik::io::IAttributes* attributes, const std::filesystem::path& path);
// What serialize puts into a fresh container, written as above.
bool writeSerializedSeed(const std::function<void(zorvik::io::IAttributes*)>& serialize,
                         const std::filesystem::path& path);
// Text as it stands.
bool writeTextSeed(const char* text, const std::filesystem::path& path);
// Each text as <prefix><index>.xml in dir.
bool writeTextSeeds(std::span<const char* const> texts, const std::filesystem::path& dir,
                    const char* prefix = "handmade");
// main() of a seed tool taking the corpus folder as its last argument: makes the folder and runs
// write into it; the exit code.
int runSeedTool(int argc, char** argv, const char* name, const std::function<bool(const std::filesystem::path&)>& write);

} // namespace qxtools
