/*
 * Builds one camera node for a numbered mode, then moves it each frame according to that mode.
 * Setup drops the previous node, creates or hands out the new one, applies the clip distances and
 * ends in Activate, which runs Update with time 0 so the first picture is already placed. Update
 * dispatches on the stored m_nMode, not on the mode Setup was given, so the two must agree when
 * storeMode is 0. Init and ApplyStatePreset feed Setup from the current game state's preset row.
 * Car positions arrive through installable hooks, and the random draws share one seed.
 */
#include "track/SceneCamera.h"

#include "track/CameraInterpolation.h"
#include "track/MenuCameraPresets.h"
#include "track/NavLineManager.h"
#include "track/RoadsideCamera.h"
#include "track/SceneState.h"
#include "track/TrackList.h"

#include "race/CarRaceHooks.h"

#include "core/Game.h"
#include "core/MotionInput.h"
#include "core/StateStack.h"

#include "render/SceneUtilities.h"

#include "collada/CMeshSceneNode.h"
#include "os.h"
#include "scene/COctTreeTriangleSelector.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNodeAnimatorCollisionResponse.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "scene/CSceneManager.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Read once per Setup, so a new value reaches a camera only when it is next set up.
float g_fRaceCameraNearClip = 4.f;
int32_t g_nScriptCameraIndex = 0;

namespace {

using zorvik::core::vector3df;

constexpr float kDegrees = 57.295776f;
constexpr float kRadians = 0.017453292f;

// The camera generator's state: the program clock's milliseconds when the statics start; the race
// sets it from its seed.
uint32_t s_cameraSeed = MakeFileClockState().seed;
// Shared by all cameras: the fallback message is written once per program run, not once per shot.
bool s_roadsideFallbackLogged = false;

// The function-local static is built on the first call, so the hooks can be installed from another
// file's static initialiser without depending on initialisation order.
CameraCarLinks& CarLinks() {
    static CameraCarLinks links;
    return links;
}

namespace scene_camera {
// Null when there is no game yet or its manager is of another type. The callers here test for it.
zorvik::scene::CSceneManager* SceneManager() {
    Game* game = Game::GetInstance();
    return game ? dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager()) : nullptr;
}
} // namespace scene_camera

// An uninstalled hook counts as a missing car: the answer is false and out keeps its value.
bool CarPosition(int32_t index, bool traffic, vector3df& out) {
    const CameraCarLinks& links = CarLinks();
    return links.carPosition && links.carPosition(index, traffic, out);
}

// fmod keeps the sign of its input, so -90 stays -90 and then becomes 270.
float WrapDegrees(float degrees) {
    float r = std::fmod(degrees, 360.f);
    if (r < 0.f) r += 360.f;
    // A tiny negative angle plus 360 can round to exactly 360 in float. Returning 0 there keeps
    // the upper bound exclusive.
    return r >= 360.f ? 0.f : r;
}

// Yaw and pitch (degrees, each in [0, 360)) of a view direction: yaw 0 looks along +z, a positive
// pitch looks down.
void DirectionAngles(const vector3df& d, float& yaw, float& pitch) {
    yaw = WrapDegrees(std::atan2(d.X, d.Z) * kDegrees);
    // atan2 measures the angle from straight up, and subtracting 90 makes level zero. Direction
    // (0, -1, 1) gives 135 - 90 = 45, looking down; (0, 1, 1) gives 45 - 90 = -45, wrapped to 315.
    pitch = WrapDegrees(std::atan2(std::sqrt(d.X * d.X + d.Z * d.Z), d.Y) * kDegrees - 90.f);
}

// v turned by Rz(roll) x Ry(yaw) x Rx(pitch), angles in degrees.
vector3df Turn(const vector3df& v, float pitch, float yaw, float roll) {
    const float sp = std::sin(pitch * kRadians), cp = std::cos(pitch * kRadians);
    const float sy = std::sin(yaw * kRadians), cy = std::cos(yaw * kRadians);
    const float sr = std::sin(roll * kRadians), cr = std::cos(roll * kRadians);
    // The order is pitch, then yaw, then roll. With (0, 0, 100) and a pitch of 90 this step gives
    // (0, -100, 0), straight down, which matches the sign convention of DirectionAngles; the two
    // must change together.
    const vector3df a(v.X, v.Y * cp - v.Z * sp, v.Y * sp + v.Z * cp);
    const vector3df b(a.X * cy + a.Z * sy, a.Y, -a.X * sy + a.Z * cy);
    return {b.X * cr - b.Y * sr, b.X * sr + b.Y * cr, b.Z};
}


} // namespace

CameraCarLinks& GetCameraCarLinks() { return CarLinks(); }

// The same seed gives the same draws only if the number and order of draws stay the same, since
// both draw functions advance this one state.
void SeedCameraRandom(uint32_t seed) { s_cameraSeed = seed; }
uint32_t GetCameraRandomSeed() { return s_cameraSeed; }

// Unsigned overflow is the intended modulo 2^32. The upper 16 bits are used because the low bits
// of such a generator repeat quickly. Both 0 and 1 can come out; from seed 0 the state becomes
// 1013904223, its top half is 15470 and the result is about 0.236.
float DrawCameraRandomFraction() {
    s_cameraSeed = s_cameraSeed * 1664525u + 1013904223u;
    return static_cast<float>(s_cameraSeed >> 16) / 65535.f;
}

// Returns 0 to 65535 and leaves the seed where two calls of DrawCameraRandomFraction would. From
// seed 0 the result is 18256.
uint32_t DrawCameraRandomInt() {
    s_cameraSeed = s_cameraSeed * 389569705u + 1196435762u;
    return s_cameraSeed >> 16;
}

SceneCamera::SceneCamera(zorvik::scene::ISceneNodeAnimator* sceneAnimation, int32_t index)
    : m_nIndex(index), m_pSceneAnimation(sceneAnimation) {
    // Preliminary springs until the first follow reset.
    for (CameraSpring& spring : m_springs) {
        spring.mass = 0.2f;
        spring.speedLimit = 30.f;
        spring.upperLimit = 10.f;
        spring.lowerLimit = 10.f;
    }
}

// A borrowed node stays in the scene; only one made by CreateNode is removed.
SceneCamera::~SceneCamera() {
    ReleaseOwnedNode();
    if (zorvik::scene::CSceneManager* manager = scene_camera::SceneManager()) manager->setActiveCamera(nullptr);
}

// Uses the scene manager's first node factory. The ownership flag is set only on success, so a
// failed creation leaves nothing for ReleaseOwnedNode to remove.
zorvik::scene::ICameraSceneNode* SceneCamera::CreateNode() {
    zorvik::scene::CSceneManager* manager = scene_camera::SceneManager();
    if (!manager || manager->NodeFactories.empty()) return nullptr;
    zorvik::scene::ISceneNode* node =
        manager->NodeFactories[0]->createSceneNode(zorvik::scene::ESNT_CAMERA, manager->getRootSceneNode());
    auto* camera = dynamic_cast<zorvik::scene::ICameraSceneNode*>(node);
    if (!camera) {
        // A node that is not a camera has already been attached under the root, so it is taken out
        // again.
        if (node) node->remove();
        return nullptr;
    }
    camera->setName("createdCam");
    m_bOwnsNode = true;
    return camera;
}

// Leaves m_pNode as it was, so Setup and Init null it right after the call. Clearing the flag
// makes a second call harmless.
void SceneCamera::ReleaseOwnedNode() {
    if (m_bOwnsNode && m_pNode) {
        zorvik::scene::CSceneManager* manager = scene_camera::SceneManager();
        // Done before the removal, so the manager does not keep pointing at a node that is gone.
        if (manager && manager->getActiveCamera() == m_pNode) manager->setActiveCamera(nullptr);
        m_pNode->remove();
    }
    m_bOwnsNode = false;
}

// Mode -1 and unknown modes end without a node. That makes Activate return at once, and the scene
// manager keeps the active camera it has at that point.
void SceneCamera::Setup(int32_t mode, int32_t storeMode, const char* name, const char* animationName,
                        const char* upNodeName, zorvik::scene::ISceneNodeAnimator* animator,
                        const vector3df* roadsidePoint, bool loop) {
    ReleaseOwnedNode();
    m_pNode = nullptr;
    // Zero stops UpdateAspectRatio from overriding the field of view; a value left from an earlier
    // menu camera would otherwise replace the one set below.
    m_fFileFov = 0.f;
    const float nearClip = g_fRaceCameraNearClip;
    float farClip = kDefaultFar;
    // With storeMode 0 the caller answers for m_nMode: ApplyStatePreset writes it before calling.
    if (storeMode) m_nMode = mode;

    vector3df roadside;
    if (mode == 6 || mode == 8) {
        bool found = true;
        // The point comes from the argument first, then from the pending point, then from the
        // track's camera line. The zero vector means that no point is pending, and a pending point
        // is used up by one set-up.
        if (roadsidePoint) {
            roadside = *roadsidePoint;
        } else if (m_pendingRoadsidePoint != vector3df(0.f, 0.f, 0.f)) {
            roadside = m_pendingRoadsidePoint;
            m_pendingRoadsidePoint = vector3df(0.f, 0.f, 0.f);
        } else {
            found = ChooseRoadsidePoint(roadside);
        }
        if (!found) {
            if (!s_roadsideFallbackLogged) {
                zorvik::os::Log::writef(2, "SceneCamera: no roadside camera point away from the car; the chase camera "
                                           "is used");
                s_roadsideFallbackLogged = true;
            }
            // Changing the local mode here, before the switch, sends the set-up through the whole
            // chase case, including its far clip and Reset.
            mode = 3;
            // A stored roadside mode becomes the chase; a script's shot stays in the script.
            if (m_nMode == 6 || m_nMode == 8) m_nMode = 3;
        }
    }

    switch (mode) {
    case 0:
        m_pNode = CreateNode();
        if (m_pNode) m_pNode->setUpVector(vector3df(0.f, 1.f, 0.f));
        UpdateBasis();
        break;
    case 2:
        m_pNode = CreateNode();
        break;
    case 3:
    case 7:
        // Mode 7 is only another way to ask for the chase; from here on the camera is stored as
        // mode 3, even with storeMode 0.
        if (mode == 7) m_nMode = 3;
        m_pNode = CreateNode();
        if (const TrackList* tracks = TrackList::FindInstance()) {
            Game* game = Game::GetInstance();
            // Without a track list or a current track the far clip stays at kDefaultFar.
            if (game && game->m_nCurrentTrack >= 0) farClip = tracks->GetDeviceLimit(game->m_nCurrentTrack);
        }
        if (m_pNode) m_pNode->setFOV(kChaseFov);
        Reset();
        break;
    case 4:
        m_pNode = CreateNode();
        farClip = kPlainFar;
        break;
    case 5:
        m_pNode = CreateNode();
        if (m_pNode) {
            m_pNode->setUpVector(vector3df(0.f, 1.f, 0.f));
            // Starts 1000 units above the origin. UpdateBasis follows because the side and forward
            // vectors depend on the position just set.
            m_pNode->setPosition(vector3df(0.f, 1000.f, 0.f));
        }
        UpdateBasis();
        break;
    case 6:
    case 8:
        m_pNode = CreateNode();
        if (m_pNode) {
            m_pNode->setPosition(roadside);
            m_pNode->setFOV(kRoadsideFov);
        }
        break;
    case 9:
        m_bScriptWrapped = false;
        m_bScriptSlowed = false;
        // The shot sets the camera up (and activates it) itself.
        StartScriptEntry(0);
        // Leaves early so that the clip distances and Activate below are not applied a second time
        // over the shot's own set-up.
        return;
    case -2:
    case 1:
        SetupAnimated(mode, name, animationName, upNodeName, animator, loop, farClip);
        break;
    case 10:
        SetupCopied(name, animationName, animator, farClip);
        break;
    default:
        // -1 and modes outside the table build nothing.
        break;
    }

    if (m_pNode) {
        m_pNode->setNearValue(nearClip);
        m_pNode->setFarValue(farClip);
    }
    Activate();
}

// Fails without navigation lines or without race car 0, and Setup then falls back to the chase.
bool SceneCamera::ChooseRoadsidePoint(vector3df& out) {
    const NavLineManager* lines = NavLineManager::FindInstance();
    vector3df car;
    if (!lines || !CarPosition(0, false, car)) return false;
    return ChooseRoadsideCameraPoint(NavLineCameraLine(*lines), car, out);
}

// Modes without a case, such as 4 and 10, keep the pose their set-up gave them.
void SceneCamera::Update(int32_t dt) {
    if (!m_pNode) return;
    switch (m_nMode) {
    case 0:
        // Speeds are per millisecond: a 16 ms frame moves 4.8 units and turns 3.2 degrees. Mode 5
        // turns equally fast but moves 480 units.
        UpdateFreeFly(dt, 0.3f, 0.2f);
        break;
    case 5:
        UpdateFreeFly(dt, 30.f, 0.2f);
        break;
    case 2:
        UpdateFirstPerson(dt);
        break;
    case 3:
    case 7:
        // Follow kind 0 is the chase, 1 the crash view; 2: the node hangs under the car.
        if (m_nFollowKind == 0) {
            UpdateChase(dt);
        } else if (m_nFollowKind == 1) {
            // The crash view takes its time from g_nFrameDelta, so a scaled dt does not change its
            // pace.
            UpdateCrashView(g_nFrameDelta);
        } else if (m_nFollowKind == 2) {
            vector3df car;
            // The position itself is not used; the call only checks that the car exists.
            if (CarPosition(m_nFollowedCar, false, car)) m_pNode->updateAbsolutePosition();
        }
        UpdateTiltRoll(dt);
        break;
    case 6:
    case 8: {
        m_pNode->setFOV(kRoadsideFov);
        vector3df car;
        // If the car is missing, the camera keeps looking at its last target.
        if (CarPosition(0, false, car)) m_pNode->setTarget(car);
        break;
    }
    case 9:
        UpdateScript(dt);
        break;
    case -2:
    case 1:
        UpdateAnimated(dt);
        break;
    default:
        break;
    }
}

// Update comes last because it needs the node active and its aspect ratio set. Time 0 lets the
// mode place the node without advancing the timers driven by dt.
void SceneCamera::Activate() {
    if (!m_pNode) return;
    if (zorvik::scene::CSceneManager* manager = scene_camera::SceneManager()) manager->setActiveCamera(m_pNode);
    m_pNode->updateAbsolutePosition();
    UpdateAspectRatio();
    Update(0);
}

// Also discards a pending roadside point, so one set before a chase set-up does not survive it.
void SceneCamera::Reset() {
    m_fSpeedWidening = 0.f;
    m_lookAtPoint = vector3df(0.f, 0.f, 0.f);
    m_fLean = 0.f;
    m_fLateralShift = 0.f;
    m_nShakeTimer = 0;
    m_nShakePeriod = 0;
    m_shake = m_shakeFrom = m_shakeTo = vector3df(0.f, 0.f, 0.f);
    m_lookAhead[0] = m_lookAhead[1] = 0.f;
    m_boostOffset = vector3df(0.f, 0.f, 0.f);
    m_pendingRoadsidePoint = vector3df(0.f, 0.f, 0.f);
    m_bHidePlayerCar = false;
    ResetFollow(0);
    m_bSnap = true;
}

// Keeps m_nPresetIndex, because ApplyStatePreset needs the previous row to find a transition. It
// also turns on free flight, which is off in a newly constructed camera.
void SceneCamera::Init() {
    m_scriptEntry = CameraScriptEntry();
    m_moveInput[0] = m_moveInput[1] = 0.f;
    m_orientation.makeIdentity();
    m_filteredAcceleration = vector3df(0.f, 0.f, 0.f);
    m_fTiltRoll = 0.f;
    m_fRoll = 0.f;
    m_lookAhead[0] = m_lookAhead[1] = 0.f;
    m_fSpeedWidening = 0.f;
    m_nFollowedCar = 0;
    m_bFollowsTraffic = false;
    m_bSnap = true;
    m_bPresetDirty = false;
    m_nFollowKind = 0;
    m_lookAtPoint = vector3df(0.f, 0.f, 0.f);
    m_nScriptIndex = 0;
    m_bScriptWrapped = false;
    m_bScriptSlowed = false;
    m_bFreeCameraEnabled = true;
    ReleaseOwnedNode();
    m_pNode = nullptr;
    m_fFileFov = 0.f;
    // Must stay last: it builds the new node, which the release above would otherwise remove.
    ApplyStatePreset();
}

// A transition found between the previous row and the new one plays in place of the target preset.
// The row remembered afterwards is the target's, so the next state change starts from there.
void SceneCamera::ApplyStatePreset() {
    const StateInfo* row = scenestate::CurrentRow();
    const int32_t presetRow = row ? row->camera : 0;
    const MenuCameraPreset* target = GetMenuCameraPreset(presetRow);
    // Reads the old m_nPresetIndex, so it has to run before the index is overwritten below.
    m_pTransitionPreset = FindMenuCameraTransition(target, m_nPresetIndex);
    m_pPreset = m_pTransitionPreset ? m_pTransitionPreset : target;
    // A state without a preset leaves the camera without a node.
    m_nMode = m_pPreset ? m_pPreset->mode : -1;
    m_fRoll = 0.f;
    m_nPresetIndex = presetRow;
    // Equal duration and elapsed values make IsBlendFinished true, so no view blend carries over
    // from the earlier state.
    m_nTransitionDuration = -1;
    m_nTransitionElapsed = -1;
    if (m_pPreset)
        Setup(m_nMode, 0, m_pPreset->nodeName, m_pPreset->animationName, m_pPreset->upNodeName, m_pSceneAnimation,
              nullptr, m_pPreset->loop != 0);
    else
        Setup(m_nMode, 0, nullptr, nullptr, nullptr, m_pSceneAnimation, nullptr, false);
    for (vector3df& offset : m_viewOffsets) offset = vector3df(0.f, 0.f, 0.f);
}

// The mark is cleared after the preset is applied, so a mark set during that work is cleared with
// it.
void SceneCamera::RefreshPreset() {
    if (m_bPresetDirty) ApplyStatePreset();
    m_bPresetDirty = false;
}

// The mode is stored in every state and even when out of range; the checks below only guard the
// visibility change and the table access.
void SceneCamera::SetViewMode(int32_t mode) {
    m_nViewMode = mode;
    if (std::strcmp(scenestate::CurrentName(), "GS_Race") != 0) return;
    if (mode < 0 || mode >= kCameraPresetCount) return;
    // Hiding only sets a flag here, while showing also calls the hook at once.
    if (!sCameraPresets[mode].flagC) {
        m_bHidePlayerCar = true;
    } else {
        m_bHidePlayerCar = false;
        if (CarLinks().setPlayerCarVisible) CarLinks().setPlayerCarVisible(true);
    }
}

void SceneCamera::GetViewport(int32_t out[4]) const { std::copy(m_viewport, m_viewport + 4, out); }

// Only stores the rectangle. UpdateAspectRatio reads the render target's viewport, not this copy.
void SceneCamera::SetViewport(const int32_t viewport[4]) { std::copy(viewport, viewport + 4, m_viewport); }

void SceneCamera::UpdateAspectRatio() {
    if (!m_pNode) return;
    zorvik::scene::CSceneManager* manager = scene_camera::SceneManager();
    zorvik::video::IVideoDriver* driver = manager ? manager->Driver : nullptr;
    zorvik::video::IRenderTarget* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    if (!target) return;
    const zorvik::core::recti& viewport = target->getViewport();
    const int32_t width = viewport.getWidth();
    const int32_t height = viewport.getHeight();
    // An empty viewport keeps the ratio it had.
    if (width <= 0 || height <= 0) return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    m_pNode->setAspectRatio(aspect);
    // Starts from the file's value each time, not from the node's current one, so repeated calls
    // do not widen the view further.
    if (m_fFileFov > 0.f) m_pNode->setFOV(MenuFieldOfView(m_fFileFov, aspect));
    m_pNode->recalculateViewMatrix();
}

// The half width of the view is tan(fov / 2) times the aspect, and the formula holds it at its
// value for kMenuFramingAspect. At 4:3 the tangent grows by 1.6 / 1.333 = 1.2, so a file value of
// 1.0 rad becomes about 1.16. The negated test also returns fileFov for a NaN aspect.
float SceneCamera::MenuFieldOfView(float fileFov, float aspect) {
    if (!(aspect > 0.f) || aspect >= kMenuFramingAspect) return fileFov;
    return 2.f * std::atan(std::tan(fileFov * 0.5f) * kMenuFramingAspect / aspect);
}

bool SceneCamera::IsBoxVisible(const zorvik::core::aabbox3df& box) {
    zorvik::scene::CSceneManager* manager = scene_camera::SceneManager();
    return IsBoxVisibleTo(manager ? manager->getActiveCamera() : nullptr, box);
}

// A cheap overlap test against the frustum's bounding box comes first, then the planes. The answer
// errs towards visible: a box beyond a frustum corner can pass each plane and still be off screen.
bool SceneCamera::IsBoxVisibleTo(const zorvik::scene::ICameraSceneNode* camera, const zorvik::core::aabbox3df& box) {
    const zorvik::scene::SViewFrustum* frustum = camera ? camera->getViewFrustum() : nullptr;
    if (!frustum) return true;
    const zorvik::core::aabbox3df& bounds = frustum->BoundingBox;
    if (box.MinEdge.X > bounds.MaxEdge.X || box.MaxEdge.X < bounds.MinEdge.X || box.MinEdge.Y > bounds.MaxEdge.Y ||
        box.MaxEdge.Y < bounds.MinEdge.Y || box.MinEdge.Z > bounds.MaxEdge.Z || box.MaxEdge.Z < bounds.MinEdge.Z)
        return false;
    for (const zorvik::core::plane3df& plane : frustum->Planes) {
        const vector3df& n = plane.Normal;
        // The plane normals point out of the frustum, so this picks the box corner furthest
        // inside. If even that corner is in front of the plane, the whole box is outside. With
        // normal (1, 0, 0) and D -10, a box from X 12 to 15 gives 2 and is rejected, while one
        // from 8 to 15 gives -2 and stays.
        const vector3df p(n.X >= 0.f ? box.MinEdge.X : box.MaxEdge.X, n.Y >= 0.f ? box.MinEdge.Y : box.MaxEdge.Y,
                          n.Z >= 0.f ? box.MinEdge.Z : box.MaxEdge.Z);
        if (n.dotProduct(p) + plane.D > 0.f) return false;
    }
    return true;
}

// Replaces any earlier delta, and UpdateFirstPerson clears it once used, so one drag turns the
// view once. A screen size of zero gives no turn instead of a division by zero.
void SceneCamera::SetLookDelta(float dx, float dy) {
    m_lookDelta[0] = sScreenWidth > 0 ? dx / static_cast<float>(sScreenWidth) : 0.f;
    m_lookDelta[1] = sScreenHeight > 0 ? dy / static_cast<float>(sScreenHeight) : 0.f;
}

// Unlike the look delta, this value persists: the camera keeps moving until the next call sets it
// to zero.
void SceneCamera::SetMoveInput(float x, float y) {
    m_moveInput[0] = -std::clamp(x, -1.f, 1.f);
    m_moveInput[1] = -std::clamp(y, -1.f, 1.f);
}

bool SceneCamera::AddCollisionResponse(zorvik::scene::ISceneNode* root, const char* nodeName, const vector3df& radius,
                                       const vector3df& gravity, const vector3df& translation) {
    zorvik::scene::CSceneManager* manager = scene_camera::SceneManager();
    if (!manager || !nodeName) return true;
    zorvik::scene::ISceneNode* named = manager->getSceneNodeFromName(nodeName, root);
    if (!named) return true;

    zorvik::scene::ISceneNode* meshNode = nullptr;
    // The type loop is the outer one, so a plain mesh child wins over a collada mesh child even
    // when the latter comes first.
    for (const zorvik::u32 type : {static_cast<zorvik::u32>(zorvik::scene::ESNT_MESH), zorvik::collada::CMeshSceneNode::Type}) {
        for (zorvik::scene::ISceneNode* child : named->getChildren())
            if (child->getType() == type) {
                meshNode = child;
                break;
            }
        if (meshNode) break;
    }
    // With no mesh among the direct children, the search widens to the given root or the whole
    // scene.
    if (!meshNode) meshNode = FindMeshSceneNode(root ? root : manager->getRootSceneNode());
    auto* meshHolder = dynamic_cast<zorvik::scene::IMeshSceneNode*>(meshNode);
    // Tested before the camera node, so a missing mesh is reported even when there is no camera to
    // constrain.
    if (!meshHolder || !meshHolder->getMesh()) return false;
    // Without a camera node there is nothing to keep out of the mesh.
    if (!m_pNode || manager->AnimatorFactories.empty()) return true;

    zorvik::scene::ISceneNodeAnimator* created =
        manager->AnimatorFactories[0]->createAnimator(zorvik::scene::ESNAT_COLLISION_RESPONSE, nullptr);
    auto* response = dynamic_cast<zorvik::scene::ISceneNodeAnimatorCollisionResponse*>(created);
    if (!response) {
        if (created) created->drop();
        return true;
    }
    response->setEllipsoidRadius(radius);
    response->setGravity(gravity);
    response->setEllipsoidTranslation(translation);
    auto* selector = new zorvik::scene::COctTreeTriangleSelector(meshHolder->getMesh(), named, 4, false);
    response->setWorld(selector);
    m_pNode->addAnimator(response);
    // These drops give up this function's own references, and come last because both objects are
    // in use up to addAnimator.
    selector->drop();
    response->drop();
    return true;
}

// Side is world up cross forward: looking along +z gives (1, 0, 0). Looking straight up or down
// gives a zero side vector, and the length checks avoid normalising it.
void SceneCamera::UpdateBasis() {
    if (!m_pNode) return;
    vector3df forward = m_pNode->getTarget() - m_pNode->getPosition();
    if (forward.getLengthSQ() != 0.f) forward.normalize();
    const vector3df up(0.f, 1.f, 0.f);
    vector3df side = up.crossProduct(forward);
    if (side.getLengthSQ() != 0.f) side.normalize();
    m_basisSide = side;
    m_basisUp = up;
    m_basisForward = forward;
}

// Position and target shift by the same amount, so the view direction is kept. The up part runs
// along world up, not along the camera's tilted up.
void SceneCamera::MoveBy(float side, float up, float forward) {
    if (side == 0.f && up == 0.f && forward == 0.f) return;
    if (!m_pNode) return;
    UpdateBasis();
    const vector3df delta = m_basisSide * side + m_basisUp * up + m_basisForward * forward;
    m_pNode->setPosition(m_pNode->getPosition() + delta);
    m_pNode->setTarget(m_pNode->getTarget() + delta);
    m_pNode->updateAbsolutePosition();
}

// Rebuilds the target 100 units ahead from its current angles, so any earlier target distance is
// lost, even for a turn of zero. Roll swings the view direction only; the node's up vector is left
// alone.
void SceneCamera::RotateBy(float pitch, float yaw, float roll) {
    if (!m_pNode) return;
    const vector3df position = m_pNode->getPosition();
    float yaw0 = 0.f, pitch0 = 0.f;
    DirectionAngles(m_pNode->getTarget() - position, yaw0, pitch0);
    m_pNode->setTarget(position + Turn(vector3df(0.f, 0.f, 100.f), pitch0 + pitch, yaw0 + yaw, roll));
    UpdateBasis();
}

void SceneCamera::UpdateFreeFly(int32_t dt, float moveSpeed, float turnSpeed) {
    if (!m_bFreeCameraEnabled) return;
    Game* game = Game::GetInstance();
    const uint32_t keys = game ? game->GetWord(KeyState::Held) : 0u;
    const float m = static_cast<float>(dt) * moveSpeed;
    const float r = static_cast<float>(dt) * turnSpeed;
    // When both keys of a pair are held, the one tested first wins.
    const float forward = (keys & 0x1u) ? m : (keys & 0x2u) ? -m : 0.f;
    const float side = (keys & 0x8u) ? -m : (keys & 0x4u) ? m : 0.f;
    const float up = (keys & 0x40u) ? m : (keys & 0x80u) ? -m : 0.f;
    const float yaw = (keys & 0x400u) ? r : (keys & 0x800u) ? -r : 0.f;
    const float pitch = (keys & 0x1000u) ? r : (keys & 0x2000u) ? -r : 0.f;
    // Moving before turning means this frame's step follows the direction the camera had at its
    // start.
    MoveBy(side, up, forward);
    RotateBy(pitch, yaw, 0.f);
}

void SceneCamera::UpdateFirstPerson(int32_t dt) {
    if (!m_pNode) return;
    float yaw = 0.f, pitch = 0.f;
    DirectionAngles(m_pNode->getTarget() - m_pNode->getAbsolutePosition(), yaw, pitch);

    if (m_lookDelta[0] != 0.f || m_lookDelta[1] != 0.f) {
        // The factor is degrees per full screen: a drag over a tenth of the width turns the yaw by
        // -5 degrees.
        pitch += m_lookDelta[1] * 50.f;
        yaw += m_lookDelta[0] * -50.f;
        m_lookDelta[0] = m_lookDelta[1] = 0.f;
    }

    // Linux has no gyroscope: its store stays at rest unless a script fills it. The view does not
    // follow it while an external display shows the game.
    Game* game = Game::GetInstance();
    if (game && game->m_bGyroscopeLook && !game->m_bSharedView && !carenv::ExternalDisplay()) {
        const Gyroscope* gyroscope = Gyroscope::FindInstance();
        if (gyroscope) {
            float pitchStep = gyroscope->GetPitchDelta() * kDegrees;
            if (game->m_nOrientation == 4) pitchStep = -pitchStep;
            // The factor is twice the radians-to-degrees factor, so the view yaws two degrees for
            // each degree the device turns.
            const float yawStep = gyroscope->GetYawDelta() * 114.59155f;
            if (pitchStep != 0.f) pitch += pitchStep;
            if (yawStep != 0.f) yaw += yawStep;
        }
    }

    // Never more than 88 degrees up or down.
    if (pitch > 176.f && pitch < 272.f)
        pitch = 272.f;
    else if (pitch > 88.f && pitch < 272.f)
        pitch = 88.f;

    const vector3df v = Turn(vector3df(0.f, 0.f, 100.f), pitch, yaw, 0.f);
    vector3df forward = v;
    forward.normalize();
    vector3df position = m_pNode->getPosition();
    // Half a unit per millisecond at full input, so 8 units in a 16 ms frame.
    const float step = static_cast<float>(dt) * 0.5f;
    if (m_moveInput[1] != 0.f) position += forward * (step * m_moveInput[1]);
    vector3df side = m_pNode->getUpVector().crossProduct(v);
    // Flattening the side vector keeps strafing level, whereas the forward move above follows the
    // pitch and can change height.
    side.Y = 0.f;
    const float horizontal = std::sqrt(side.X * side.X + side.Z * side.Z);
    // A zero length means there is no sideways direction, and skipping the division keeps NaN out
    // of the position.
    if (horizontal > 0.f) side = vector3df(side.X / horizontal, 0.f, side.Z / horizontal);
    if (m_moveInput[0] != 0.f) position += side * (step * m_moveInput[0]);

    m_pNode->setPosition(position);
    m_pNode->setTarget(position + v);
    m_pNode->updateAbsolutePosition();
}

// The scale speeds up the clock, not the distance: with duration 1000, elapsed 400 and scale 2,
// the ease is evaluated at 800.
zorvik::core::vector3df SceneCamera::BlendTransitionVector(const vector3df& start, const vector3df& target,
                                                           float timeScale) const {
    const float duration = static_cast<float>(m_nTransitionDuration);
    const float elapsed = static_cast<float>(m_nTransitionElapsed) * timeScale;
    return {EaseTransition(start.X, target.X, duration, elapsed), EaseTransition(start.Y, target.Y, duration, elapsed),
            EaseTransition(start.Z, target.Z, duration, elapsed)};
}
