/*
 * Steers a camera in first person from key and mouse events. OnEvent only records which actions
 * are held and where the cursor is; animateNode turns that state into a new position and target.
 * The view angles are not stored but rebuilt from the camera's target on each call, so a target
 * set elsewhere is taken up. With a cursor control the pointer is put back to the centre after
 * each turn, and the offset from there is the next movement.
 */
#include "scene/CSceneNodeAnimatorCameraFPS.h"

#include "scene/ICameraSceneNode.h"

#include <cmath>

namespace zorvik::scene {

namespace {

constexpr f64 RadToDeg = 57.29577951308232;
constexpr f64 DegToRad = 0.017453292;

// Corrects by a single turn, which is enough for the atan2 results passed in: -30 becomes 330.
f32 wrapDegrees(f32 angle) {
    if (angle < 0.f) angle += 360.f;
    else if (angle >= 360.f) angle -= 360.f;
    return angle;
}

} // namespace

const SCamKeyMap CSceneNodeAnimatorCameraFPS::DefaultKeyMap[EKA_COUNT] = {
    {EKA_MOVE_FORWARD, 38}, // up arrow
    {EKA_MOVE_BACKWARD, 40}, // down arrow
    {EKA_STRAFE_LEFT, 37},   // left arrow
    {EKA_STRAFE_RIGHT, 39},  // right arrow
    {EKA_JUMP_UP, 74},       // J
};

// The move speed is given per second but kept per millisecond, so 500 is stored as 0.5. The
// rotation and jump speeds are kept as given. The cursor control is grabbed here and dropped in
// the destructor.
CSceneNodeAnimatorCameraFPS::CSceneNodeAnimatorCameraFPS(gui::ICursorControl* cursorControl, f32 rotateSpeed,
                                                         f32 moveSpeed, f32 jumpSpeed, const SCamKeyMap* keyMapArray,
                                                         u32 keyMapSize, bool noVerticalMovement)
    : CursorControl(cursorControl), MoveSpeed(moveSpeed / 1000.f), RotateSpeed(rotateSpeed), JumpSpeed(jumpSpeed),
      NoVerticalMovement(noVerticalMovement) {
    if (CursorControl) CursorControl->grab();
    if (keyMapArray && keyMapSize) {
        // The map is kept unfiltered so that clone can pass the same arguments on.
        ConstructionKeyMap.assign(keyMapArray, keyMapArray + keyMapSize);
        setKeyMap(keyMapArray, keyMapSize);
    } else {
        KeyMap.assign(DefaultKeyMap, DefaultKeyMap + EKA_COUNT);
    }
}

CSceneNodeAnimatorCameraFPS::~CSceneNodeAnimatorCameraFPS() {
    if (CursorControl) CursorControl->drop();
}

// The action later indexes CursorKeys, so entries outside the range are left out. A null map
// leaves no keys bound at all.
void CSceneNodeAnimatorCameraFPS::setKeyMap(const SCamKeyMap* map, u32 count) {
    KeyMap.clear();
    if (!map) return;
    for (u32 i = 0; i < count; ++i)
        if (map[i].Action >= 0 && map[i].Action < EKA_COUNT) KeyMap.push_back(map[i]);
}

bool CSceneNodeAnimatorCameraFPS::OnEvent(const SEvent& event) {
    if (event.EventType == EET_KEY_INPUT_EVENT) {
        for (const SCamKeyMap& entry : KeyMap) {
            // The first matching entry wins, so a key listed for two actions drives only the
            // earlier one.
            if (static_cast<u32>(entry.KeyCode) != event.KeyInput.Key) continue;
            CursorKeys[entry.Action] = event.KeyInput.PressedDown;
            return true;
        }
        return false;
    }
    if (event.EventType == EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == EMIE_MOUSE_MOVED) {
        if (CursorControl) {
            CursorPos = CursorControl->getRelativePosition();
        } else {
            // A 640 x 480 screen.
            CursorPos.X = (static_cast<f32>(event.MouseInput.X) - 320.f) / 640.f + 0.5f;
            CursorPos.Y = (static_cast<f32>(event.MouseInput.Y) - 240.f) / 480.f + 0.5f;
        }
        return true;
    }
    return false;
}

void CSceneNodeAnimatorCameraFPS::animateNode(ISceneNode* node, u32 timeMs) {
    if (!node || node->getType() != ESNT_CAMERA) return;
    ICameraSceneNode* camera = static_cast<ICameraSceneNode*>(node);

    u32 previousTime = LastAnimationTime;
    if (FirstUpdate) {
        if (CursorControl) CenterCursor = CursorPos = CursorControl->getRelativePosition();
        FirstUpdate = false;
        // The first call counts as zero elapsed time; otherwise a held key would move the camera
        // by the whole time since LastAnimationTime's initial value.
        previousTime = timeMs;
    }
    LastAnimationTime = timeMs;

    core::vector3df position = camera->getPosition();
    const core::vector3df toTarget = camera->getTarget() - camera->getAbsolutePosition();

    f32 yaw = static_cast<f32>(std::atan2(static_cast<f64>(toTarget.X), static_cast<f64>(toTarget.Z)) * RadToDeg);
    yaw = wrapDegrees(yaw);
    const f64 horizontal = std::sqrt(static_cast<f64>(toTarget.X) * toTarget.X + static_cast<f64>(toTarget.Z) * toTarget.Z);
    // atan2 measures from straight up, so subtracting 90 makes level 0 and down positive. Looking
    // 45 degrees down gives 135 - 90 = 45; looking 45 up gives -45, wrapped to 315.
    f32 pitch = static_cast<f32>(std::atan2(horizontal, static_cast<f64>(toTarget.Y)) * RadToDeg) - 90.f;
    pitch = wrapDegrees(pitch);

    // Without a cursor control nothing recentres the pointer, so the turn repeats on each call for
    // as long as the pointer is off the middle.
    if (!CursorControl || CursorPos != CenterCursor) {
        pitch -= (0.5f - CursorPos.Y) * RotateSpeed;
        yaw += (0.5f - CursorPos.X) * RotateSpeed;

        // Pitches between the limits go to the nearer allowed side, split at twice the limit.
        const f32 m = MaxVerticalAngle;
        // With a limit of 88, a pitch of 200 is above 176 and becomes 272, the upward limit, while
        // 100 becomes 88, the downward one.
        if (pitch > 2.f * m && pitch < 360.f - m) pitch = 360.f - m;
        else if (pitch > m && pitch < 360.f - m) pitch = m;

        if (CursorControl) {
            CursorControl->setPosition(0.5f, 0.5f);
            // The position is read back rather than assumed to be 0.5, so any rounding by the
            // control is not mistaken for movement next time.
            CenterCursor = CursorPos = CursorControl->getRelativePosition();
        } else {
            CenterCursor = CursorPos;
        }
    }

    const f64 p = pitch * DegToRad;
    const f64 y = yaw * DegToRad;
    const core::vector3df look(static_cast<f32>(100.0 * std::cos(p) * std::sin(y)),
                               static_cast<f32>(-100.0 * std::sin(p)),
                               static_cast<f32>(100.0 * std::cos(p) * std::cos(y)));

    // Without vertical movement the direction comes from the yaw alone, so looking at the ground
    // does not slow the walk.
    core::vector3df walk =
        NoVerticalMovement ? core::vector3df(static_cast<f32>(100.0 * std::sin(y)), 0.f,
                                             static_cast<f32>(100.0 * std::cos(y)))
                           : look;
    walk.normalize();

    // Unsigned subtraction survives a wrap of the clock: from 4294967290 to 10 it gives 16.
    const f32 elapsed = static_cast<f32>(static_cast<u32>(timeMs - previousTime));
    if (CursorKeys[EKA_MOVE_FORWARD]) position += walk * (elapsed * MoveSpeed);
    if (CursorKeys[EKA_MOVE_BACKWARD]) position -= walk * (elapsed * MoveSpeed);

    const core::vector3df up = camera->getUpVector();
    core::vector3df strafe = up.crossProduct(look);
    // Flattened before normalizing, so strafing keeps its full speed.
    if (NoVerticalMovement) strafe.Y = 0.f;
    strafe.normalize();
    if (CursorKeys[EKA_STRAFE_LEFT]) position += strafe * (elapsed * MoveSpeed);
    if (CursorKeys[EKA_STRAFE_RIGHT]) position -= strafe * (elapsed * MoveSpeed);

    if (CursorKeys[EKA_JUMP_UP]) position += up * (elapsed * JumpSpeed);

    camera->setPosition(position);
    // The target moves along with the position, so walking and strafing do not turn the view.
    camera->setTarget(position + look);
}

// The stored speed is scaled back because the constructor divides it by 1000 again. Held keys and
// bindings set later through setKeyMap are not carried over.
ISceneNodeAnimator* CSceneNodeAnimatorCameraFPS::clone() {
    return new CSceneNodeAnimatorCameraFPS(CursorControl, RotateSpeed, MoveSpeed * 1000.f, JumpSpeed,
                                           ConstructionKeyMap.empty() ? nullptr : ConstructionKeyMap.data(),
                                           static_cast<u32>(ConstructionKeyMap.size()), NoVerticalMovement);
}

} // namespace zorvik::scene
