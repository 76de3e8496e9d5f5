// Interface of the orbiting camera animator: rotates around the target, zooms and pans while
// mouse buttons are held.
#pragma once

#include "scene/ISceneNodeAnimator.h"

namespace zorvik::scene {

class ISceneNodeAnimatorCameraMaya : public ISceneNodeAnimator {
public:
    // The translate speed.
    virtual f32 getMoveSpeed() const = 0;
    virtual void setMoveSpeed(f32 speed) = 0;
    virtual f32 getRotateSpeed() const = 0;
    virtual void setRotateSpeed(f32 speed) = 0;
    virtual f32 getZoomSpeed() const = 0;
    virtual void setZoomSpeed(f32 speed) = 0;
};

} // namespace zorvik::scene
