// Makes the three big objects the device owns; an application derives its own
// and constructs one instance to replace it.
#pragma once

#include "zorvikTypes.h"

namespace zorvik {
class IOSOperator;
namespace io { class IFileSystem; }
namespace video { class IVideoDriver; }
namespace gui { class ICursorControl; class IGUIEnvironment; }
namespace scene { class ISceneManager; }

class CEngineObjectFactory {
public:
    // The new instance becomes the active factory.
    CEngineObjectFactory();
    virtual ~CEngineObjectFactory();

    // One reference is taken for the caller.
    virtual void createFileSystem(io::IFileSystem*& out);
    virtual scene::ISceneManager* createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs,
                                                     gui::ICursorControl* cursor, gui::IGUIEnvironment* gui);
    virtual gui::IGUIEnvironment* createGUIEnvironment(io::IFileSystem* fs, video::IVideoDriver* driver,
                                                       IOSOperator* op);

    // The active factory; the default one when none was constructed.
    static CEngineObjectFactory* getActive();
};

} // namespace zorvik
