// Fuzz target: a glTF text through the content tool's importer, from a folder of its own that
// holds nothing, so that only buffers inside it (none) could ever be read. Any text is imported
// or refused with a reason, at a bounded cost.
#include "scene/GltfImporter.h"
#include "scene/SceneFileWriter.h"
#include "support/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string& ModelFolder() { return qxfuzz::ScratchFolder("gltf"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = ModelFolder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    if (!qxtools::scene::importGltfText(text, folder, Json::Value(), folder, writer, &error) && error.empty())
        __builtin_trap();
    return 0;
}
