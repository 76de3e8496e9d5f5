// Orbiting camera: the first mouse button rotates around the target, the second pans it, the
// third (or the first and second together) zooms. A drag shows its effect while held and is
// committed when its buttons are released. Works on camera nodes only.
#pragma once

#include "gui/ICursorControl.h"
#include "scene/ISceneNodeAnimatorCameraMaya.h"
#include "vector2d.h"
#include "vector3d.h"

namespace zorvik::scene {

class CSceneNodeAnimatorCameraMaya : public ISceneNodeAnimatorCameraMaya {
public:
    CSceneNodeAnimatorCameraMaya(gui::ICursorControl* cursorControl, f32 rotateSpeed = -1500.f,
                                 f32 zoomSpeed = 200.f, f32 translateSpeed = 1500.f);
    ~CSceneNodeAnimatorCameraMaya() override;

    void animateNode(ISceneNode* node, u32 timeMs) override;
    bool OnEvent(const SEvent& event) override;
    bool isEventReceiverEnabled() const override { return true; }
    s32 getType() const override { return ESNAT_CAMERA_MAYA; }
    // Same cursor control and speeds, initial zoom, angles and translation.
    ISceneNodeAnimator* clone() override;

    f32 getMoveSpeed() const override { return TranslateSpeed; }
    void setMoveSpeed(f32 speed) override { TranslateSpeed = speed; }
    f32 getRotateSpeed() const override { return RotateSpeed; }
    void setRotateSpeed(f32 speed) override { RotateSpeed = speed; }
    f32 getZoomSpeed() const override { return ZoomSpeed; }
    void setZoomSpeed(f32 speed) override { ZoomSpeed = speed; }

    f32 getCurrentZoom() const { return CurrentZoom; }
    f32 getRotationX() const { return RotX; }
    f32 getRotationY() const { return RotY; }
    const core::vector3df& getTranslation() const { return Translation; }
    const core::vector3df& getTarget() const { return Target; }
    const core::vector2df& getMousePosition() const { return MousePos; }

private:
    bool LeftDown = false;   // first button
    bool MiddleDown = false; // third button
    bool RightDown = false;  // second button
    gui::ICursorControl* CursorControl;
    core::vector3df Pos{0.f, 0.f, 0.f};
    bool Zooming = false;
    bool Rotating = false;
    bool Translating = false;
    f32 ZoomSpeed;
    f32 RotateSpeed;
    f32 TranslateSpeed;
    core::vector2df RotateStart{0.f, 0.f};
    core::vector2df ZoomStart{0.f, 0.f};
    core::vector2df TranslateStart{0.f, 0.f};
    f32 CurrentZoom = 70.f;
    f32 RotX = 0.f;
    f32 RotY = 0.f;
    core::vector3df Target{0.f, 0.f, 0.f};
    core::vector3df Translation{0.f, 0.f, 0.f};
    ISceneNode* OldCamera = nullptr;
    core::vector2df MousePos{0.5f, 0.5f};
};

} // namespace zorvik::scene
