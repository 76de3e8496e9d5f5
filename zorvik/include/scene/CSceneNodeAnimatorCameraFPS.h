// First-person camera: the cursor's offset from the centre turns the camera, keys walk, strafe
// and jump it. Works on camera nodes only; without a cursor control the cursor comes from the
// pixel coordinates of mouse events over a 640 x 480 screen.
#pragma once

#include "gui/ICursorControl.h"
#include "scene/ISceneNodeAnimatorCameraFPS.h"
#include "vector2d.h"
#include "zorvikString.h"

namespace zorvik::scene {

class CSceneNodeAnimatorCameraFPS : public ISceneNodeAnimatorCameraFPS {
public:
    // Move speed in units per second; jump speed in units per millisecond. Without a key map
    // (null or count 0) the arrow keys walk and J jumps. A copy of the key map array is kept for
    // clone.
    CSceneNodeAnimatorCameraFPS(gui::ICursorControl* cursorControl, f32 rotateSpeed = 100.f, f32 moveSpeed = 500.f,
                                f32 jumpSpeed = 0.f, const SCamKeyMap* keyMapArray = nullptr, u32 keyMapSize = 0,
                                bool noVerticalMovement = false);
    ~CSceneNodeAnimatorCameraFPS() override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    bool OnEvent(const SEvent& event) override;
    bool isEventReceiverEnabled() const override { return true; }
    s32 getType() const override { return ESNAT_CAMERA_FPS; }
    // Starts afresh from the construction arguments.
    ISceneNodeAnimator* clone() override;

    f32 getMoveSpeed() const override { return MoveSpeed; }
    void setMoveSpeed(f32 speed) override { MoveSpeed = speed; }
    f32 getRotateSpeed() const override { return RotateSpeed; }
    void setRotateSpeed(f32 speed) override { RotateSpeed = speed; }
    void setKeyMap(const SCamKeyMap* map, u32 count) override;
    void setVerticalMovement(bool allow) override { NoVerticalMovement = !allow; }

    // The arrow keys up, down, left, right and J for actions 0 to 4.
    static const SCamKeyMap DefaultKeyMap[EKA_COUNT];

    f32 getJumpSpeed() const { return JumpSpeed; }
    f32 getMaxVerticalAngle() const { return MaxVerticalAngle; }
    const core::array<SCamKeyMap>& getKeyMap() const { return KeyMap; }
    bool isKeyDown(s32 action) const { return action >= 0 && action < EKA_COUNT && CursorKeys[action]; }
    const core::vector2df& getCursorPosition() const { return CursorPos; }
    const core::vector2df& getCenterCursor() const { return CenterCursor; }
    bool isVerticalMovementAllowed() const { return !NoVerticalMovement; }

private:
    gui::ICursorControl* CursorControl;
    f32 MaxVerticalAngle = 88.f;
    f32 MoveSpeed;
    f32 RotateSpeed;
    f32 JumpSpeed;
    u32 LastAnimationTime = 0;
    core::array<SCamKeyMap> KeyMap;
    core::vector2df CenterCursor{0.f, 0.f};
    core::vector2df CursorPos{0.f, 0.f};
    bool CursorKeys[EKA_COUNT] = {false, false, false, false, false};
    bool FirstUpdate = true;
    bool NoVerticalMovement;
    // The constructor's key map as handed over (empty when none was given).
    core::array<SCamKeyMap> ConstructionKeyMap;
};

} // namespace zorvik::scene
