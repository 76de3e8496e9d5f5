// Interface of the first-person camera animator: turns the camera with the cursor and walks it
// with keys.
#pragma once

#include "scene/ISceneNodeAnimator.h"

namespace zorvik::scene {

// Actions a key can drive.
enum EKEY_ACTION : s32 {
    EKA_MOVE_FORWARD = 0,
    EKA_MOVE_BACKWARD = 1,
    EKA_STRAFE_LEFT = 2,
    EKA_STRAFE_RIGHT = 3,
    EKA_JUMP_UP = 4,
    EKA_COUNT = 5
};

struct SCamKeyMap {
    s32 Action;
    s32 KeyCode;
};

class ISceneNodeAnimatorCameraFPS : public ISceneNodeAnimator {
public:
    // Units per millisecond.
    virtual f32 getMoveSpeed() const = 0;
    virtual void setMoveSpeed(f32 speed) = 0;
    // Degrees per unit of cursor offset.
    virtual f32 getRotateSpeed() const = 0;
    virtual void setRotateSpeed(f32 speed) = 0;
    // Replaces the key map by the entries whose action is 0 to 4, in order.
    virtual void setKeyMap(const SCamKeyMap* map, u32 count) = 0;
    virtual void setVerticalMovement(bool allow) = 0;
};

} // namespace zorvik::scene
