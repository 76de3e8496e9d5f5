// A scene manager on an OpenGL ES 2.0 test driver with an active camera at (0, 0, -5) looking
// at the origin, and one frame of it drawn over a cleared screen.
#pragma once

#include "zorvik/video/opengles/GLES2TestSupport.h"

#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"

namespace gles2test {

struct SSceneWithCamera {
    explicit SSceneWithCamera(IVideoDriver* driver)
        : Smgr(new scene::CSceneManager(driver, nullptr), false),
          Camera(new scene::CCameraSceneNode(-1, core::vector3df(0.f, 0.f, -5.f), core::vector3df(0.f, 0.f, 0.f))) {
        Smgr->Root->addChild(Camera);
        Camera->drop();
        Smgr->setActiveCamera(Camera);
    }

    // Animates, clears to the colour and draws the whole scene.
    void frame(IVideoDriver* driver, SColor clearColour) {
        Smgr->animate(0.f);
        driver->beginScene();
        driver->setClearColor(clearColour);
        driver->clearBuffers(ECB_ALL);
        Smgr->drawAll();
        driver->endScene();
    }

    boost::intrusive_ptr<scene::CSceneManager> Smgr;
    scene::CCameraSceneNode* Camera;
};

} // namespace gles2test
