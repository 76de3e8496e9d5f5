// The camera controller of one viewport of a scene: it owns or borrows one engine camera node and
// places it every frame by its camera mode (chase, animated, scripted, roadside, free-fly,
// first-person or plain), keeps the viewport of its view, answers frustum tests for culling and
// carries the state the race code, the car physics and the menus write into the active camera.
//
// Built here: set-up of modes 0, 2, 3/7 (node, far clip, field of view), 4, 5 and 6/8 (roadside
// point from the camera line), the update dispatch, free flight, the first-person update, the
// frustum test, the collision response, the preset application. The chase camera of mode 3 (chase
// update, follow reset, tilt roll, boost shake) is in ChaseCamera.cpp, the scene-file cameras of
// modes -2, 1 and 10 in AnimatedCamera.cpp, the camera script of mode 9 in CameraScript.cpp and
// the crash view (follow kind 1) in CrashView.cpp.
#pragma once

#include "core/GameStatics.h"
#include "quaternion.h"
#include "aabbox3d.h"
#include "vector3d.h"
#include "zorvikString.h"

#include <cstdint>
#include <functional>

namespace zorvik::scene {
class ICameraSceneNode;
class ISceneNode;
class ISceneNodeAnimator;
} // namespace zorvik::scene

struct MenuCameraPreset;
struct sCameraScriptInfo;
class LogicCar;

// One row of the view-mode table (sCameraPresets): field of view and roll in degrees, camera and
// target offsets in the car's frame, and its three flags (the third: the player's car is shown).
using CameraViewMode = CameraPreset;

// A damped spring of the chase camera.
struct CameraSpring {
    float unused[3] = {0.f, 0.f, 0.f};
    float position = 0.f;
    float velocity = 0.f;
    float stiffness = 0.f;
    float mass = 0.f;
    float damping = 0.f;
    float speedLimit = 0.f;
    float upperLimit = 0.f;
    float lowerLimit = 0.f;
};

// The copy of the camera-script entry the camera runs.
struct CameraScriptEntry {
    int32_t id = 0;
    // 0 roadside shot, 1 chase shot, 2 preview animation, 3 race camera animation, 4 none.
    int32_t kind = 4;
    zorvik::core::stringc name;
    // 40: none.
    int32_t viewMode = 40;
    int32_t time = -1;
    float timeScale = 0.f;
    uint8_t flag = 0;
    // -1: none.
    int32_t transitionView = -1;
};

// The crash view's state, written and read only by the crash view.
struct CrashViewState {
    int32_t targetCar = 0;
    int32_t secondCar = -1;
    int32_t elapsed = 0;
    int32_t duration = 0;
    bool lookAtSecondNode = false;
    bool startPending = false;
    zorvik::core::vector3df right, up, forward;
    // Start and end values: distance, orbit angle, height, roll, field of view, and one unused.
    float pairs[6][2] = {};
    CameraViewMode presetBlend{};
    // Where the camera stood and looked when the view began: the start of the blend.
    zorvik::core::vector3df blendPosition, blendTarget;
    int32_t blendDuration = -1;
    int32_t blendElapsed = -1;
    bool blendRunning = false;
};

// What the camera asks of the cars; the car code installs these. Unset, there is no car.
struct CameraCarLinks {
    // The position of race car i (or traffic car i); false when it does not exist.
    std::function<bool(int32_t index, bool traffic, zorvik::core::vector3df& position)> carPosition;
    // Shows or hides race car 0.
    std::function<void(bool visible)> setPlayerCarVisible;
    // Race car i (or traffic car i) that the chase camera follows; null when it does not exist.
    // The crash view looks at race car i's root node, or at its front point node.
    std::function<LogicCar*(int32_t index, bool traffic)> car;
};
CameraCarLinks& GetCameraCarLinks();

// The race cameras' near clip distance (4 until the detail level sets it).
extern float g_fRaceCameraNearClip;
// The camera index the scene is setting up (written by Scene::SetupStateCamera).
extern int32_t g_nScriptCameraIndex;

// The shared random generator of the camera code: seed = seed * 1664525 + 1013904223 per draw.
void SeedCameraRandom(uint32_t seed);
uint32_t GetCameraRandomSeed();
// One draw: (seed >> 16) / 65535.
float DrawCameraRandomFraction();
// Two steps at once (seed = seed * 389569705 + 1196435762); the top 16 bits.
uint32_t DrawCameraRandomInt();

// The crash view's own generator (same steps as the camera's; 0 at program start).
void SeedCrashViewRandom(uint32_t seed);
uint32_t GetCrashViewRandomSeed();
float DrawCrashViewRandomFraction();

// The preset sounds of the garage's transition moves, played through the hook (unset: the game's
// sound manager, 2D, once).
inline constexpr int32_t kCameraMoveSound = 626;
inline constexpr int32_t kCameraMoveBackSound = 627;
std::function<void(int32_t id)>& GetCameraSoundHook();

class SceneCamera {
public:
    using vector3df = zorvik::core::vector3df;

    static constexpr int kViewOffsetCount = 40;
    static constexpr float kDefaultFar = 100000.f;
    static constexpr float kPlainFar = 20000.f;
    static constexpr float kChaseFov = 1.22173f;     // 70 degrees
    static constexpr float kRoadsideFov = 0.872665f;  // 50 degrees
    // A roadside camera point this close to the car (squared: 50 units) is not taken.
    static constexpr float kRoadsideMinDistanceSq = 2500.f;
    // The springs: distance (z of the offset), lateral (x), height (y).
    static constexpr int kSpringDistance = 0;
    static constexpr int kSpringLateral = 1;
    static constexpr int kSpringHeight = 2;
    static constexpr int kDefaultViewMode = 3;

    // The scene's animation (borrowed) and the camera's index in its scene.
    SceneCamera(zorvik::scene::ISceneNodeAnimator* sceneAnimation, int32_t index);
    ~SceneCamera();
    SceneCamera(const SceneCamera&) = delete;
    SceneCamera& operator=(const SceneCamera&) = delete;

    // Builds the camera of a mode; always ends in Activate. See the file comment for the modes.
    void Setup(int32_t mode, int32_t storeMode, const char* name, const char* animationName, const char* upNodeName,
               zorvik::scene::ISceneNodeAnimator* animator, const vector3df* roadsidePoint, bool loop);
    // The per-frame update, dt in ms.
    void Update(int32_t dt);
    // The node becomes the engine's active camera with the current viewport's aspect ratio, then
    // one update with time 0. Nothing without a node.
    void Activate();
    // Clears the chase state and sets snap.
    void Reset();
    // Clears the camera's state, removes an owned node, then applies the state's preset.
    void Init();
    // The current game state's preset (or the transition that leads to it) set up.
    void ApplyStatePreset();
    // Re-applies the state's preset when marked dirty, and clears the mark.
    void RefreshPreset();
    void MarkDirty() { m_bPresetDirty = true; }
    // Stores the view mode; in the race it also decides the player car's visibility.
    void SetViewMode(int32_t mode);

    void GetViewport(int32_t out[4]) const;
    void SetViewport(const int32_t viewport[4]);
    // The node's aspect ratio from the renderer's current viewport; a menu's scene-file camera
    // also takes its field of view for that ratio (MenuFieldOfView).
    void UpdateAspectRatio();
    // The menus' scene-file cameras keep at least the horizontal view their file gives at this
    // aspect ratio: a narrower viewport (4:3, portrait) widens the vertical field of view, so the
    // garage's screens framed for it stay whole, with a margin, in any window.
    static constexpr float kMenuFramingAspect = 1.6f;
    // The vertical field of view (radians) of a menu camera whose file gives fileFov, at the
    // viewport's aspect ratio (width / height).
    static float MenuFieldOfView(float fileFov, float aspect);
    zorvik::scene::ICameraSceneNode* GetCameraNode() const { return m_pNode; }
    // True when the box may be seen by the active camera of the game's scene manager.
    static bool IsBoxVisible(const zorvik::core::aabbox3df& box);
    // True when the box may be seen by the camera (a camera without a frustum sees everything).
    static bool IsBoxVisibleTo(const zorvik::scene::ICameraSceneNode* camera, const zorvik::core::aabbox3df& box);
    // Look delta as fractions of the screen size.
    void SetLookDelta(float dx, float dy);
    // Strafe and forward input, each clamped to [-1, 1] and negated.
    void SetMoveInput(float x, float y);
    // Keeps the node out of the named node's mesh; false only when that node exists but holds no
    // mesh (a missing node adds nothing and answers true).
    bool AddCollisionResponse(zorvik::scene::ISceneNode* root, const char* nodeName, const vector3df& radius,
                              const vector3df& gravity, const vector3df& translation);

    // The free cameras: move along the basis, turn the target by Euler angles in degrees, and
    // rebuild the basis from the target.
    void MoveBy(float side, float up, float forward);
    void RotateBy(float pitch, float yaw, float roll);
    void UpdateBasis();
    void UpdateFreeFly(int32_t dt, float moveSpeed, float turnSpeed);
    void UpdateFirstPerson(int32_t dt);
    // The transition ease per component with the elapsed time scaled.
    vector3df BlendTransitionVector(const vector3df& start, const vector3df& target, float timeScale) const;

    // The chase camera. One chase frame behind the followed car (dt in ms); nothing without the car
    // or a node.
    void UpdateChase(int32_t dt);
    // The chase view blends over blendMs from the picture given (the camera's position, its look-at
    // point, both in world space, and its field of view in degrees): they become the start view,
    // relative to the followed car in its frame, with the view's flags clear. Nothing without the
    // followed car.
    void BlendFromView(const vector3df& position, const vector3df& target, float fovDegrees, int32_t blendMs);
    // No view blend is running.
    bool IsBlendFinished() const { return m_nTransitionElapsed >= m_nTransitionDuration; }
    // The springs' values, the follow kind (0 chase, 1 crash view, 2 attached) and the player car's
    // visibility for it.
    void ResetFollow(int32_t kind);
    // The roll that tilting the device gives the chase camera (radians, within 30 degrees).
    void UpdateTiltRoll(int32_t dt);
    // The boost shake amplitudes (pitch, yaw, roll) in degrees of the followed race car.
    vector3df GetBoostShake() const;
    // The view-mode row the chase uses: the view mode's, or the default chase row 3 for a view mode
    // outside the table (40, none).
    const CameraViewMode& GetViewModeRow() const;

    // The camera script (mode 9). Starts shot n of the track's camera script (past the last: the
    // wrap to shot 2 with doubled times, to shot 0 for a script of fewer than three shots).
    void StartScriptEntry(int32_t n);
    // Copies the shot and sets the camera up for it; fromView 40: no view transition.
    void ApplyScriptEntry(const sCameraScriptInfo& entry, int32_t fromView);
    // One script frame: the shot's camera, its remaining time, the fade 200 ms before its end and
    // the next shot once less than 1 ms is left.
    void UpdateScript(int32_t dt);

    // The crash view (follow kind 1): frames race car targetCar for durationMs from a random point
    // beside and above its navigation line, blended from the current view.
    void StartCrashView(int32_t targetCar, int32_t durationMs, bool lookAtSecondNode, int32_t secondCar);
    void UpdateCrashView(int32_t frameTime);

    // The record, in order.
    int32_t m_nPresetIndex = 0;
    int32_t m_nIndex = 0;
    int32_t m_nMode = 0;
    zorvik::scene::ICameraSceneNode* m_pNode = nullptr;
    zorvik::scene::ISceneNode* m_pUpNode = nullptr;
    zorvik::scene::ISceneNodeAnimator* m_pSceneAnimation = nullptr;
    float m_fRoll = 0.f;
    vector3df m_basisSide{1.f, 0.f, 0.f};
    vector3df m_basisUp{0.f, 1.f, 0.f};
    vector3df m_basisForward{0.f, 0.f, 1.f};
    const MenuCameraPreset* m_pPreset = nullptr;
    const MenuCameraPreset* m_pTransitionPreset = nullptr;
    bool m_bOwnsNode = false;
    bool m_bPresetDirty = false;
    bool m_bSnap = false;
    zorvik::core::quaternion m_orientation;
    float m_fSpeedWidening = 0.f;
    vector3df m_viewOffsets[kViewOffsetCount];
    vector3df m_boostOffset;
    vector3df m_lookAtPoint;
    float m_fLastSpeed = 0.f;
    int32_t m_nFollowedCar = 0;
    bool m_bFollowsTraffic = false;
    float m_fLean = 0.f;
    float m_fLateralShift = 0.f;
    int32_t m_nShakeTimer = 0;
    int32_t m_nShakePeriod = 0;
    vector3df m_shake, m_shakeFrom, m_shakeTo;
    int32_t m_nViewMode = 3;
    // 0 chase, 1 crash view, 2 attached.
    int32_t m_nFollowKind = 0;
    int32_t m_viewport[4] = {0, 0, 0, 0};
    bool m_bFreeCameraEnabled = false;
    CrashViewState m_crashView;
    // Set by the jump trigger.
    vector3df m_jumpPosition;
    float m_moveInput[2] = {0.f, 0.f};
    float m_lookDelta[2] = {0.f, 0.f};
    vector3df m_pendingRoadsidePoint;
    // Script state.
    bool m_bScriptWrapped = false;
    bool m_bScriptSlowed = false;
    int32_t m_nScriptIndex = 0;
    CameraScriptEntry m_scriptEntry;
    // Transition.
    CameraViewMode m_transitionStart{};
    int32_t m_nTransitionDuration = -1;
    int32_t m_nTransitionElapsed = -1;
    bool m_bTransitionCounting = false;
    bool m_bTransitionFastTarget = false;
    bool m_bHidePlayerCar = false;
    // Tilt.
    vector3df m_filteredAcceleration;
    float m_fTiltRoll = 0.f;
    // Smoothed, then raw.
    float m_lookAhead[2] = {0.f, 0.f};
    CameraSpring m_springs[3];
    float m_impulseFactors[3] = {6.f, 0.1f, 30.f};
    int32_t m_dragOffset[2] = {0, 0};

private:
    // The file's vertical field of view of a menu state's scene-file camera; 0: the camera keeps
    // the field of view its mode gives it.
    float m_fFileFov = 0.f;

    // A new owned camera node ("createdCam") under the scene manager's root; null without one.
    zorvik::scene::ICameraSceneNode* CreateNode();
    void ReleaseOwnedNode();
    // The roadside point of modes 6 and 8; false when none can be chosen.
    bool ChooseRoadsidePoint(vector3df& out);
    // Set-up of the scene-file cameras: modes -2 and 1 (animated), 10 (a posed copy). farClip gets
    // the far clip distance of the mode.
    void SetupAnimated(int32_t mode, const char* name, const char* animationName, const char* upNodeName,
                       zorvik::scene::ISceneNodeAnimator* animator, bool loop, float& farClip);
    void SetupCopied(const char* name, const char* animationName, zorvik::scene::ISceneNodeAnimator* animator,
                     float& farClip);
    // The frame of modes -2 and 1: the shared-view copy of camera 0, the clip-end report, the up node.
    void UpdateAnimated(int32_t dt);
    // Camera 0 copied for the view of race car a in a shared-view game; false when it does not apply.
    bool UpdateSharedViewCopy();
};
