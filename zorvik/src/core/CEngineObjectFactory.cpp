#include "CEngineObjectFactory.h"

#include "io/CFileSystem.h"
#include "scene/CSceneManager.h"

namespace zorvik {

void CEngineObjectFactory::createFileSystem(io::IFileSystem*& out) { out = new io::CFileSystem(); }

// A plain scene manager; no mesh cache is handed in.
scene::ISceneManager* CEngineObjectFactory::createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                                               gui::ICursorControl* cursor, gui::IGUIEnvironment* gui) {
    return new scene::CSceneManager(driver, fs, cursor, nullptr, gui);
}

// The GUI environment class is wired in here when it is built; until then the device gets none.
gui::IGUIEnvironment* CEngineObjectFactory::createGUIEnvironment(io::IFileSystem*, video::IVideoDriver*, IOSOperator*) {
    return nullptr;
}

} // namespace zorvik
