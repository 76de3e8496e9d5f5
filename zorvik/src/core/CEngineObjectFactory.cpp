#include "CEngineObjectFactory.h"

#include "io/CFileSystem.h"

namespace zorvik {

void CEngineObjectFactory::createFileSystem(io::IFileSystem*& out) { out = new io::CFileSystem(); }

// The scene manager and GUI environment classes are wired in here as they are
// built; until then the device gets none of that kind.
scene::ISceneManager* CEngineObjectFactory::createSceneManager(video::IVideoDriver*, io::IFileSystem*,
                                                               gui::ICursorControl*, gui::IGUIEnvironment*) {
    return nullptr;
}

gui::IGUIEnvironment* CEngineObjectFactory::createGUIEnvironment(io::IFileSystem*, video::IVideoDriver*, IOSOperator*) {
    return nullptr;
}

} // namespace zorvik
