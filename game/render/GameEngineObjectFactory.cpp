#include "GameEngineObjectFactory.h"

#include "GameSceneManager.h"

#include "IFileSystem.h"

namespace {
// Constructed during static initialisation: the engine's active factory from then on.
GameEngineObjectFactory s_factory;
} // namespace

GameEngineObjectFactory& GameEngineObjectFactory::instance() { return s_factory; }

zorvik::scene::ISceneManager* GameEngineObjectFactory::createSceneManager(zorvik::video::IVideoDriver* driver,
                                                                          zorvik::io::IFileSystem* fs,
                                                                          zorvik::gui::ICursorControl* cursor,
                                                                          zorvik::gui::IGUIEnvironment* gui) {
    // Held for the call; the manager takes its own reference.
    if (fs) fs->grab();
    zorvik::scene::ISceneManager* manager = new GameSceneManager(driver, fs, cursor, gui);
    if (fs) fs->drop();
    return manager;
}
