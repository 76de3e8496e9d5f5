// A scene manager over the null driver with a cursor control, for the factory and scene file tests.
#pragma once

#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "gui/ICursorControl.h"
#include "scene/CSceneManager.h"
#include "support/TestSupport.h"
#include "video/CNullDriver.h"

#include <boost/intrusive_ptr.hpp>

namespace factorytest {

using namespace zorvik;
using namespace zorvik::scene;
using qxtest::adopt;

// Reports the middle of the window whatever setPosition is given, so an animator that reads the
// cursor gets the same input on each run.
class FixedCursor : public gui::ICursorControl {
public:
    core::vector2df getRelativePosition() override { return core::vector2df(0.5f, 0.5f); }
    void setPosition(f32, f32) override {}
};

struct ManagerFixture {
    boost::intrusive_ptr<video::CNullDriver> driver =
        adopt(video::createNullDriver(nullptr, core::dimension2di(640, 480)));
    boost::intrusive_ptr<io::IFileSystem> fs;
    boost::intrusive_ptr<FixedCursor> cursor = adopt(new FixedCursor());
    boost::intrusive_ptr<CSceneManager> smgr;

    ManagerFixture() {
        io::IFileSystem* raw = nullptr;
        // The new file system comes back through the reference argument, and adopt takes over that
        // reference without adding another.
        CEngineObjectFactory::getActive()->createFileSystem(raw);
        fs = adopt(raw);
        smgr = newManager();
    }

    // Gives a second manager with its own empty tree over the same driver, file system and cursor,
    // so a saved scene can be loaded apart from its source.
    boost::intrusive_ptr<CSceneManager> newManager() const {
        return adopt(new CSceneManager(driver.get(), fs.get(), cursor.get()));
    }

    // Both getters return borrowed pointers to the factories the manager's constructor installs at
    // index 0.
    ISceneNodeFactory* nodeFactory() const { return smgr->NodeFactories[0].get(); }
    ISceneNodeAnimatorFactory* animatorFactory() const { return smgr->AnimatorFactories[0].get(); }
};

} // namespace factorytest
