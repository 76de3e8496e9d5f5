/*
 * Orbits a camera around a point, with mouse drags for rotating, panning and zooming. OnEvent
 * keeps only the button states and the cursor position; animateNode detects where a drag starts
 * and ends, and computes the view. While a drag runs, its effect is worked out from the start
 * point into local values, and the stored angles, zoom or pan point change only when it ends.
 * Position, target and up vector are then rebuilt from those values on each call.
 */
#include "scene/CSceneNodeAnimatorCameraMaya.h"

#include "scene/ICameraSceneNode.h"

#include <cmath>

namespace zorvik::scene {

namespace {

namespace camera_maya {
constexpr f64 DegToRad = 0.017453292519943295;
} // namespace camera_maya

} // namespace

CSceneNodeAnimatorCameraMaya::CSceneNodeAnimatorCameraMaya(gui::ICursorControl* cursorControl, f32 rotateSpeed,
                                                           f32 zoomSpeed, f32 translateSpeed)
    : CursorControl(cursorControl), ZoomSpeed(zoomSpeed), RotateSpeed(rotateSpeed), TranslateSpeed(translateSpeed) {
    if (CursorControl) {
        CursorControl->grab();
        // Starts from the real cursor position, so a drag begun before any move event has a
        // correct start point.
        MousePos = CursorControl->getRelativePosition();
    }
}

CSceneNodeAnimatorCameraMaya::~CSceneNodeAnimatorCameraMaya() {
    if (CursorControl) CursorControl->drop();
}

// Mouse events are reported as handled even when nothing is recorded, except for the wheel and
// event 8, which are left to others.
bool CSceneNodeAnimatorCameraMaya::OnEvent(const SEvent& event) {
    if (event.EventType != EET_MOUSE_INPUT_EVENT) return false;
    switch (event.MouseInput.Event) {
    case EMIE_LMOUSE_PRESSED_DOWN: LeftDown = true; break;
    case EMIE_RMOUSE_PRESSED_DOWN: RightDown = true; break;
    case EMIE_MMOUSE_PRESSED_DOWN: MiddleDown = true; break;
    case EMIE_LMOUSE_LEFT_UP: LeftDown = false; break;
    case EMIE_RMOUSE_LEFT_UP: RightDown = false; break;
    case EMIE_MMOUSE_LEFT_UP: MiddleDown = false; break;
    case EMIE_MOUSE_MOVED:
        if (CursorControl) {
            MousePos = CursorControl->getRelativePosition();
        } else {
            // Without a cursor control the event's pixels over a 640 x 480 screen.
            MousePos.X = static_cast<f32>(event.MouseInput.X) / 640.f;
            MousePos.Y = static_cast<f32>(event.MouseInput.Y) / 480.f;
        }
        break;
    case EMIE_MOUSE_WHEEL:
    case 8: return false;
    default: break;
    }
    return true;
}

void CSceneNodeAnimatorCameraMaya::animateNode(ISceneNode* node, u32) {
    if (!node || node->getType() != ESNT_CAMERA) return;
    ICameraSceneNode* camera = static_cast<ICameraSceneNode*>(node);

    // A different camera brings its own target as the new pan point, while the angles and zoom
    // carry on. The old pointer is only compared, not dereferenced.
    if (OldCamera != node) {
        Translation = camera->getTarget();
        OldCamera = node;
    }
    Target = camera->getTarget();
    const SViewFrustum* frustum = camera->getViewFrustum();

    f32 zoom = CurrentZoom;
    f32 rotX = RotX;
    f32 rotY = RotY;

    // Zoom: the third button, or the first and second together.
    if ((LeftDown && RightDown) || MiddleDown) {
        // The first call of a drag only notes the start point, so pressing the buttons does not
        // make the view jump.
        if (!Zooming) {
            ZoomStart = MousePos;
            Zooming = true;
        } else {
            // Measured from the start of the drag, not from the last call: moving X from 0.5 to
            // 0.4 at a speed of 100 adds 10, however many calls that takes.
            zoom = CurrentZoom + (ZoomStart.X - MousePos.X) * ZoomSpeed;
            if (zoom < 0.1f) zoom = 0.1f;
        }
    } else if (Zooming) {
        const f32 previous = CurrentZoom;
        CurrentZoom += (ZoomStart.X - MousePos.X) * ZoomSpeed;
        // A drag that would end below zero is discarded and the zoom from before it returns.
        if (CurrentZoom < 0.f) CurrentZoom = previous;
        zoom = CurrentZoom;
        Zooming = false;
    }

    core::vector3df translate = Translation;
    const core::vector3df up = camera->getUpVector();
    // Pos is still the value from the previous call here, while Target was just read from the
    // camera, so the pan axes follow the view last shown.
    core::vector3df panX = up.crossProduct(Pos - Target);
    panX.normalize();
    const core::vector3df away = up.Y > 0.f ? Pos - Target : Target - Pos;
    core::vector3df panY =
        frustum ? away.crossProduct(frustum->getFarLeftDown() - frustum->getFarRightDown()) : core::vector3df();
    panY.normalize();

    // Shared by the running drag and its final step, so the pan that is stored equals the one last
    // shown for the same cursor position.
    const auto dragOffset = [&] {
        return panX * ((TranslateStart.X - MousePos.X) * TranslateSpeed) +
               panY * ((TranslateStart.Y - MousePos.Y) * TranslateSpeed);
    };
    // Zooming has priority. Pressing the first button during a pan starts a zoom, and the pan is
    // stored in that same call; if the second button is still down after the zoom, a new pan
    // starts from the current cursor position.
    if (RightDown && !Zooming) {
        if (!Translating) {
            TranslateStart = MousePos;
            Translating = true;
        } else {
            translate += dragOffset();
        }
    } else if (Translating) {
        translate += dragOffset();
        Translation = translate;
        Translating = false;
    }

    if (LeftDown && !Zooming) {
        if (!Rotating) {
            RotateStart = MousePos;
            Rotating = true;
        } else {
            rotX = RotX + (RotateStart.X - MousePos.X) * RotateSpeed;
            rotY = RotY + (RotateStart.Y - MousePos.Y) * RotateSpeed;
        }
    } else if (Rotating) {
        RotX += (RotateStart.X - MousePos.X) * RotateSpeed;
        RotY += (RotateStart.Y - MousePos.Y) * RotateSpeed;
        rotX = RotX;
        rotY = RotY;
        Rotating = false;
    }

    const f64 rx = rotX * camera_maya::DegToRad;
    const f64 ry = rotY * camera_maya::DegToRad;
    // The angles are spherical, with rotY as the elevation. At zoom 10, angles 0 and 0 put the
    // camera at (10, 0, 0) from the target; rotY 90 puts it at (0, 10, 0), straight above.
    Pos = translate + core::vector3df(static_cast<f32>(zoom * std::cos(ry) * std::cos(rx)),
                                      static_cast<f32>(zoom * std::sin(ry)),
                                      static_cast<f32>(zoom * std::cos(ry) * std::sin(rx)));
    Target = translate;
    // This is the offset's direction turned a further 90 degrees in elevation, so it has length 1
    // and stays perpendicular to the view even straight above, where a fixed up vector would fail.
    // Past the top it points down: rotY 120 gives Y = -0.5, the case in which the vertical pan
    // axis is flipped.
    const core::vector3df newUp(static_cast<f32>(-std::sin(ry) * std::cos(rx)), static_cast<f32>(std::cos(ry)),
                                static_cast<f32>(-std::sin(ry) * std::sin(rx)));

    // All three are overwritten on each call, so a position set on the camera elsewhere does not
    // last.
    camera->setPosition(Pos);
    camera->setTarget(Target);
    camera->setUpVector(newUp);
}

// Only the cursor control and the speeds are passed on; the copy has its own angles, zoom and drag
// state.
ISceneNodeAnimator* CSceneNodeAnimatorCameraMaya::clone() {
    return new CSceneNodeAnimatorCameraMaya(CursorControl, RotateSpeed, ZoomSpeed, TranslateSpeed);
}

} // namespace zorvik::scene
