#include "swf/SwfPlayerEffects.h"

#include "scene/EffectCompiler.h"
#include "scene/SceneFileWriter.h"

#include <fstream>

namespace qxtools::swf {

bool writeSwfPlayerEffects(const std::string& sourceDir, const std::string& folder, std::string* error) {
    scene::SceneFileWriter writer;
    if (!scene::compileEffectFile(sourceDir + "/content/effects/swfplayer_effects.json", writer, error)) return false;
    const std::string bytes = writer.finish();
    const std::string path = folder + "/swfplayer_effects.bdae";
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace qxtools::swf
