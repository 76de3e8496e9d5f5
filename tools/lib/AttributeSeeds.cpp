/*
 * Writes seed files for attribute readers, either from an attribute container through the engine's
 * XML writer or from literal text. writeSerializedSeed fills a temporary container and hands it to
 * writeAttributeSeed, while runSeedTool wraps a tool's own write function with argument and folder
 * handling.
 */
#include "AttributeSeeds.h"

#include "CAttributes.h"
#include "CAttributesXMLWriter.h"
#include "IWriteFile.h"
#include "IXMLWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace qxtools {

bool writeAttributeSeed(zorvik::io::IAttributes* attributes, const std::filesystem::path& path) {
    zorvik::io::IWriteFile* file = zorvik::io::createWriteFile(path.string().c_str(), false);
    if (!file) return false;
    zorvik::io::IXMLWriter* writer = zorvik::io::createXMLWriter(file);
    // Gives up this function's reference; the writer has to keep the file alive until its own drop
    // below.
    file->drop();
    zorvik::io::CAttributesXMLWriter(writer, true, nullptr).write(attributes);
    writer->drop();
    return true;
}

bool writeSerializedSeed(const std::function<void(zorvik::io::IAttributes*)>& serialize,
                         const std::filesystem::path& path) {
    zorvik::io::CAttributes* attributes = new zorvik::io::CAttributes(nullptr);
    serialize(attributes);
    const bool ok = writeAttributeSeed(attributes, path);
    attributes->drop();
    return ok;
}

bool writeTextSeed(const char* text, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

bool writeTextSeeds(std::span<const char* const> texts, const std::filesystem::path& dir, const char* prefix) {
    int index = 0;
    // Numbers start at 0, as in handmade0.xml, and the first failure ends the run.
    for (const char* text : texts)
        if (!writeTextSeed(text, dir / (prefix + std::to_string(index++) + ".xml"))) return false;
    return true;
}

int runSeedTool(int argc, char** argv, const char* name, const std::function<bool(const std::filesystem::path&)>& write) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", name);
        return 1;
    }
    const std::filesystem::path dir(argv[argc - 1]);
    std::error_code ec;
    // An existing folder is no error, and a real failure shows up when write cannot create its
    // files.
    std::filesystem::create_directories(dir, ec);
    if (!write(dir)) {
        std::fprintf(stderr, "%s: cannot write into %s\n", name, dir.string().c_str());
        return 1;
    }
    return 0;
}

} // namespace qxtools
