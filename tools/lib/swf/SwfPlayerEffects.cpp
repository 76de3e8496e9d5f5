/*
 * Compiles the effect description into a binary file and puts the folder that holds it on the
 * engine's file system. The installing function makes the folder, has the writing function fill
 * it, then adds it as a folder archive, making the manager and file system first where they do not
 * exist. The folder's name lives in one static buffer that the exit handler reads too.
 */
#include "swf/SwfPlayerEffects.h"

#include "scene/EffectCompiler.h"
#include "scene/SceneFileWriter.h"

#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "collada/CResFileManager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace qxtools::swf {

bool writeSwfPlayerEffects(const std::string& sourceDir, const std::string& folder, std::string* error) {
    scene::SceneFileWriter writer;
    if (!scene::compileEffectFile(sourceDir + "/content/effects/swfplayer_effects.json", writer, error)) return false;
    const std::string bytes = writer.finish();
    const std::string path = folder + "/swfplayer_effects.bdae";
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows up here as well, since writing to a stream that did not open leaves it
    // failed.
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {
// mkdtemp overwrites the six X's in place, so this must be a writable array. The pattern is used
// up by the first call, so install at most once per process.
char g_folder[] = "/tmp/swfplayer_effects_XXXXXX";

void removeFolder() {
    // rmdir takes away empty folders only, so the file has to go first.
    std::remove((std::string(g_folder) + "/swfplayer_effects.bdae").c_str());
    rmdir(g_folder);
}
} // namespace

bool installSwfPlayerEffects(const std::string& sourceDir, std::string* error) {
    if (!mkdtemp(g_folder)) {
        if (error) *error = "cannot make a temporary folder";
        return false;
    }
    // Registered before the compile, so that the folder also goes away when the compile fails.
    std::atexit(removeFolder);
    if (!writeSwfPlayerEffects(sourceDir, g_folder, error)) return false;
    zorvik::collada::CResFileManager* files = zorvik::collada::CResFileManager::getInstance();
    if (!files) files = new zorvik::collada::CResFileManager(nullptr);
    zorvik::io::IFileSystem* fs = files->getFileSystem();
    if (!fs) {
        zorvik::CEngineObjectFactory::getActive()->createFileSystem(fs);
        if (!fs) {
            if (error) *error = "no file system";
            return false;
        }
        files->setFileSystem(fs);
        fs->drop();
    }
    fs->addFolderFileArchive(g_folder);
    return true;
}

} // namespace qxtools::swf
