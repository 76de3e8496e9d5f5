/*
 * Creates the stock file system, scene manager and GUI environment for a device, which asks for
 * them through the active factory while it is being built and drops them on shutdown. Each call
 * makes a new object; nothing is cached here.
 */
#include "CEngineObjectFactory.h"

#include "gui/CGUIEnvironment.h"
#include "io/CFileSystem.h"
#include "scene/CSceneManager.h"

namespace zorvik {

void CEngineObjectFactory::createFileSystem(io::IFileSystem*& out) { out = new io::CFileSystem(); }

// A plain scene manager; no mesh cache is handed in.
scene::ISceneManager* CEngineObjectFactory::createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                                               gui::ICursorControl* cursor, gui::IGUIEnvironment* gui) {
    return new scene::CSceneManager(driver, fs, cursor, nullptr, gui);
}

gui::IGUIEnvironment* CEngineObjectFactory::createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver,
                                                                IOSOperator* op) {
    return new gui::CGUIEnvironment(fs, driver, op);
}

} // namespace zorvik
