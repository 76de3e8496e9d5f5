// The game scene of the effect tests on Mesa: the game scene manager over the test's driver and
// render record, and an active camera at the origin looking along +z with a 90 degree view.
#pragma once

#include "render/GameSceneManager.h"
#include "scene/CCameraSceneNode.h"

#include <boost/intrusive_ptr.hpp>

namespace effectstest {

struct SEffectsScene {
    boost::intrusive_ptr<GameSceneManager> Smgr;
    zorvik::scene::CCameraSceneNode* Camera = nullptr;
};

inline SEffectsScene makeEffectsScene(zorvik::video::IVideoDriver* driver, GameRenderValues& values, float aspect,
                                      float farValue) {
    SEffectsScene s;
    s.Smgr = boost::intrusive_ptr<GameSceneManager>(new GameSceneManager(driver, nullptr, nullptr, nullptr), false);
    s.Smgr->setRenderValues(&values);
    s.Camera = new zorvik::scene::CCameraSceneNode(-1, zorvik::core::vector3df(0.f, 0.f, 0.f),
                                                   zorvik::core::vector3df(0.f, 0.f, 100.f));
    s.Smgr->Root->addChild(s.Camera);
    s.Camera->drop();
    s.Smgr->setActiveCamera(s.Camera);
    s.Camera->setFOV(zorvik::core::PI / 2.f);
    s.Camera->setAspectRatio(aspect);
    s.Camera->setNearValue(1.f);
    s.Camera->setFarValue(farValue);
    return s;
}

} // namespace effectstest
