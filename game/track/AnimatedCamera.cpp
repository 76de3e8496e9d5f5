// The scene-file cameras of a scene camera: the animated camera of mode 1 (a scene file's camera
// node driven by a clip of the scene animation or of the race script's animator, with an up
// node), the transition moves of mode -2 between two menu camera presets, and the posed copy of
// mode 10.
#include "track/SceneCamera.h"

#include "track/AnimationClips.h"
#include "track/MenuCameraPresets.h"
#include "track/NavLineManager.h"
#include "track/Scene.h"
#include "track/SceneState.h"
#include "track/TrackList.h"

#include "race/LogicCar.h"
#include "race/ScriptManager.h"
#include "sound/SoundManager.h"

#include "core/BaseState.h"
#include "core/Game.h"
#include "core/StateStack.h"

#include "CAttributes.h"
#include "collada/CCameraSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"

#include <cstring>

namespace {

using zorvik::core::vector3df;
using zorvik::scene::ICameraSceneNode;
using zorvik::scene::ISceneNode;

constexpr float kSharedViewFov = 0.872665f;  // 50 degrees

zorvik::scene::CSceneManager* SceneManager() {
    Game* game = Game::GetInstance();
    return game ? dynamic_cast<zorvik::scene::CSceneManager*>(game->GetSceneManager()) : nullptr;
}

bool IsScriptCameraName(const char* name) { return name && std::strcmp(name, kScriptCameraNodeName) == 0; }

const char* NonEmpty(const zorvik::core::stringc& text) { return text.empty() ? nullptr : text.c_str(); }

// The far clip of the scene-file cameras: the track's far distance, 100000 without a track.
float TrackFarClip() {
    Game* game = Game::GetInstance();
    if (!game || game->m_nCurrentTrack < 0) return SceneCamera::kDefaultFar;
    const TrackList* tracks = TrackList::FindInstance();
    return tracks ? tracks->GetDeviceLimit(game->m_nCurrentTrack) : SceneCamera::kDefaultFar;
}

// The first 'daec' node at or below the named node; with no name, the scene manager's first.
ICameraSceneNode* FindSceneFileCamera(const char* name) {
    zorvik::scene::CSceneManager* manager = SceneManager();
    if (!manager) return nullptr;
    ISceneNode* start = manager->getRootSceneNode();
    if (name) {
        start = manager->getSceneNodeFromName(name);
        if (!start) return nullptr;
    }
    return dynamic_cast<ICameraSceneNode*>(start->getSceneNodeFromType(zorvik::collada::CCameraSceneNode::Type));
}

// The file's field of view of a scene-file camera seen in a menu state (the race keeps its
// cameras' own); 0 for anything else.
float MenuFileFov(const ICameraSceneNode* node) {
    const StateInfo* row = scenestate::CurrentRow();
    const auto* file = dynamic_cast<const zorvik::collada::CCameraSceneNode*>(node);
    if (!row || row->raceKind != 0 || !file || file->Camera.Orthographic) return 0.f;
    return file->Camera.YFov;
}

bool SharedViewCopies() {
    Game* game = Game::GetInstance();
    return game && game->m_bSharedView && !game->m_bSecondScreenHud;
}

void CameraMoveSound(const MenuCameraPreset* transition) {
    if (!transition) return;
    const int32_t row = static_cast<int32_t>(transition - sMenuCameraPresets);
    int32_t id = -1;
    if (row == 18 || row == 19 || row == 22 || row == 24)
        id = kCameraMoveSound;
    else if (row == 23 || row == 25 || row == 28)
        id = kCameraMoveBackSound;
    if (id < 0) return;
    if (GetCameraSoundHook())
        GetCameraSoundHook()(id);
    else if (SoundManager* sound = SoundManager::FindInstance())
        sound->PlaySound(id, false, 0, false);
}

} // namespace

std::function<void(int32_t id)>& GetCameraSoundHook() {
    static std::function<void(int32_t id)> hook;
    return hook;
}

void SceneCamera::SetupAnimated(int32_t mode, const char* name, const char* animationName, const char* upNodeName,
                                zorvik::scene::ISceneNodeAnimator* animator, bool loop, float& farClip) {
    Game* game = Game::GetInstance();
    m_pUpNode = nullptr;
    if (mode == -2) {
        CameraMoveSound(m_pTransitionPreset);
        if (Scene* scene = game ? game->GetScene() : nullptr) scene->OnCameraSetup();
    }

    // The other views of a shared-view game copy camera 0 every frame.
    if (g_nScriptCameraIndex >= 1 && SharedViewCopies()) {
        m_pNode = CreateNode();
        if (m_pNode) UpdateAspectRatio();
        farClip = game && game->m_nRaceType != -1 ? TrackFarClip() : kDefaultFar;
        Reset();
        return;
    }

    if (!animator) animator = m_pSceneAnimation;
    zorvik::core::stringc cameraName, clipName, upName;
    const char* nodeName = name;
    const char* clip = animationName;
    const char* up = upNodeName;
    if (IsScriptCameraName(name)) {
        const ScriptManager* script = ScriptManager::FindInstance();
        const char* scriptCamera = script ? NonEmpty(script->m_scriptCameraName) : nullptr;
        if (scriptCamera) {
            cameraName = scriptCamera;
            nodeName = cameraName.c_str();
            const char* scriptClip = NonEmpty(script->m_scriptAnimationName);
            if (scriptClip) clipName = scriptClip;
            clip = scriptClip ? clipName.c_str() : nullptr;
        }
        const char* scriptUp = script ? NonEmpty(script->m_scriptUpNodeName) : nullptr;
        if (scriptUp) upName = scriptUp;
        up = scriptUp ? upName.c_str() : nullptr;
        if (script && script->m_pScriptAnimator) animator = script->m_pScriptAnimator;
    }

    m_pNode = FindSceneFileCamera(nodeName);
    m_fFileFov = MenuFileFov(m_pNode);
    if (auto* clips = dynamic_cast<ClipAnimator*>(animator); clips && clip) PlayAnimationClip(clips, clip, loop, false);
    if (!m_pNode) m_pNode = CreateNode();
    if (m_pNode) UpdateAspectRatio();
    zorvik::scene::CSceneManager* manager = SceneManager();
    m_pUpNode = up && manager ? manager->getSceneNodeFromName(up) : nullptr;
    farClip = TrackFarClip();
}

void SceneCamera::SetupCopied(const char* name, const char* animationName, zorvik::scene::ISceneNodeAnimator* animator,
                              float& farClip) {
    if (!animator) animator = m_pSceneAnimation;
    m_pNode = CreateNode();
    if (!m_pNode) return;
    ICameraSceneNode* source = name ? FindSceneFileCamera(name) : nullptr;
    if (source) {
        zorvik::scene::CSceneManager* manager = SceneManager();
        zorvik::io::CAttributes attributes(manager ? manager->Driver : nullptr);
        source->serializeAttributes(&attributes);
        m_pNode->deserializeAttributes(&attributes);
        // The copy keeps its own name: the scene file's camera stays the one found by name.
        m_pNode->setName("createdCam");
        m_fFileFov = MenuFileFov(source);
        if (auto* clips = dynamic_cast<ClipAnimator*>(animator); clips && animationName)
            ApplyClipFrameToNode(clips, m_pNode, source->getName(), animationName, 0);
    }
    m_pNode->setUpVector(vector3df(0.f, 1.f, 0.f));
    UpdateAspectRatio();
    m_pNode->updateAbsolutePosition();
    vector3df target(0.f, -100.f, 0.f);
    m_pNode->getAbsoluteTransformation().transformVect(target);
    m_pNode->setTarget(target);
    m_pNode->updateAbsolutePosition();
    farClip = TrackFarClip();
}

bool SceneCamera::UpdateSharedViewCopy() {
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    // The game's shared-view flag is set while the network's shared-view switch is on.
    if (!scene || scene->GetActiveCameraIndex() < 1 || !SharedViewCopies()) return false;
    const int32_t a = scene->GetActiveCameraIndex();
    SceneCamera* first = scene->GetCamera(0);
    ICameraSceneNode* firstNode = first ? first->GetCameraNode() : nullptr;
    const CameraCarLinks& links = GetCameraCarLinks();
    vector3df car;
    if (!firstNode || !links.carPosition || !links.carPosition(a, false, car)) return true;

    // The followed car's place on its line against the player's, from the end of each line.
    vector3df lineOffset;
    const NavLineManager* lines = NavLineManager::FindInstance();
    const LogicCar* carA = links.car ? links.car(a, false) : nullptr;
    const LogicCar* car0 = links.car ? links.car(0, false) : nullptr;
    if (lines && carA && car0) {
        const int32_t nA = lines->GetPointCount(carA->m_navLine);
        const int32_t n0 = lines->GetPointCount(car0->m_navLine);
        if (nA >= 2 && n0 >= 2)
            lineOffset = lines->GetPoint(carA->m_navLine, nA - 2) - lines->GetPoint(car0->m_navLine, n0 - 2);
    }
    m_pNode->setTarget(car);
    m_pNode->setRotation(firstNode->getRotation());
    m_pNode->setPosition(firstNode->getAbsolutePosition() + firstNode->getPosition() + lineOffset +
                         vector3df(100.f, 100.f, 0.f));
    m_pNode->setUpVector(firstNode->getUpVector());
    m_pNode->setVisible(true);
    m_pNode->setFOV(kSharedViewFov);
    m_pNode->updateAbsolutePosition();
    return true;
}

void SceneCamera::UpdateAnimated(int32_t dt) {
    (void)dt;
    if (UpdateSharedViewCopy()) return;

    zorvik::scene::ISceneNodeAnimator* animator = m_pSceneAnimation;
    if (m_pPreset && IsScriptCameraName(m_pPreset->nodeName)) {
        const ScriptManager* script = ScriptManager::FindInstance();
        if (script && script->m_pScriptAnimator) animator = script->m_pScriptAnimator;
    }
    if (const auto* clips = dynamic_cast<const ClipAnimator*>(animator); clips && IsAnimationClipFinished(clips)) {
        Game* game = Game::GetInstance();
        if (BaseState* state = game ? game->GetCurrentState() : nullptr) state->OnCameraEvent(m_nMode == -2);
        // The report may have set the camera up anew.
        if (!m_pNode) return;
    }
    if (m_pUpNode) {
        // Both places as this frame's animation left them.
        m_pUpNode->updateAbsolutePosition();
        m_pNode->updateAbsolutePosition();
        m_pNode->setUpVector(m_pUpNode->getAbsolutePosition() - m_pNode->getAbsolutePosition());
    }
}
