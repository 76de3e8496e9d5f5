// The game's engine object factory: the engine's, except that the scene manager it makes is a
// GameSceneManager. Its one static instance registers itself as the engine's active factory
// during static initialisation, before any engine device exists.
#pragma once

#include "CEngineObjectFactory.h"

class GameEngineObjectFactory : public zorvik::CEngineObjectFactory {
public:
    zorvik::scene::ISceneManager* createSceneManager(zorvik::video::IVideoDriver* driver, zorvik::io::IFileSystem* fs,
                                                     zorvik::gui::ICursorControl* cursor,
                                                     zorvik::gui::IGUIEnvironment* gui) override;

    // The static instance; referencing it keeps its unit (and so the registration) in a link.
    static GameEngineObjectFactory& instance();
};
