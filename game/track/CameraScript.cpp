/*
 * Loads the track's camera shots from object parameters and plays them one after another on a
 * scene camera. The load hook appends one record per instance and the list is sorted afterwards,
 * so an index means a place in the running order. StartScriptEntry picks a shot, ApplyScriptEntry
 * copies it into m_scriptEntry and sets the camera up for its kind, and UpdateScript counts that
 * copy down, fades near the end and starts the next index. Running off the end loops back into the
 * list, so playback has no final shot.
 */
#include "track/CameraScript.h"

#include "track/AnimationClips.h"
#include "track/SceneCamera.h"
#include "track/SceneObjectManager.h"

#include "core/BaseState.h"
#include "core/Game.h"
#include "core/GameStatics.h"

#include "collada/CSceneNodeAnimator.h"
#include "os.h"
#include "scene/ICameraSceneNode.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kNoView = 40;
constexpr int32_t kFadeStartMs = 200;
// The shot the script goes on with after its last one.
constexpr int32_t kWrapEntry = 2;
constexpr int kCameraScriptType = 20;
// Race camera animation row of the script's animation shots.
constexpr int kScriptAnimationRow = 0;
constexpr const char* kPreviewCameraNode = "PreviewCam_node";

bool s_emptyScriptLogged = false;

} // namespace

void SceneObjectType20::LoadInstances(uint8_t enabled, int typeNumber) {
    // The base loading appends through OnInstanceLoaded, so old shots must go first or a reload
    // would double them.
    entries.clear();
    SceneObject::LoadInstances(enabled, typeNumber);
    // std::sort keeps no fixed sequence for equal order values; shots that must follow each other
    // need different ones.
    std::sort(entries.begin(), entries.end(), SCameraScriptSort());
}

void SceneObjectType20::OnInstanceLoaded(int i) {
    sCameraScriptInfo entry;
    entry.order = GetInstanceInt(i, kOrderParam);
    // The first set flag wins: A and C together give kind 0.
    if (GetInstanceBool(i, kFlagAParam))
        entry.kind = 0;
    else if (GetInstanceBool(i, kFlagBParam))
        entry.kind = 1;
    else if (GetInstanceBool(i, kFlagCParam))
        entry.kind = 2;
    else
        entry.kind = 3;
    const char* name = GetInstanceString(i, kNameParam);
    entry.name = name ? name : "";
    // Tests flag B itself, not the kind. The name "7" gives view 7; text that does not start with
    // a number gives 0.
    entry.view = GetInstanceBool(i, kFlagBParam) ? std::atoi(entry.name.c_str()) : 3;
    entry.time = GetInstanceInt(i, kTimeParam);
    entry.speed = static_cast<float>(GetInstanceInt(i, kSpeedParam)) / 100.f;
    entry.flag = GetInstanceBool(i, kShotFlagParam);
    entry.preset = GetInstanceBool(i, kPresetParam) ? 1 : 0;
    entries.push_back(entry);
}

void SceneObjectType20::Clear() {
    SceneObject::Clear();
    entries.clear();
}

const sCameraScriptInfo* SceneObjectType20::GetScriptInfo(int n) const {
    // StartScriptEntry learns from the null result that the script has run out, so an index one
    // past the end is a normal argument.
    if (n < 0 || n >= GetInstanceCount() || n >= GetScriptInfoCount()) return nullptr;
    return &entries[static_cast<size_t>(n)];
}

SceneObjectType20* GetCameraScriptObject() {
    SceneObjectManager* objects = SceneObjectManager::FindInstance();
    return objects ? dynamic_cast<SceneObjectType20*>(objects->GetPrototype(kCameraScriptType)) : nullptr;
}

void SceneCamera::StartScriptEntry(int32_t n) {
    const SceneObjectType20* script = GetCameraScriptObject();
    const int32_t count = script ? script->GetScriptInfoCount() : 0;
    if (count == 0) {
        // A track without a camera script shows the chase camera.
        if (!s_emptyScriptLogged) {
            zorvik::os::Log::writef(2, "SceneCamera: the track has no camera script; the chase camera is used");
            s_emptyScriptLogged = true;
        }
        Setup(3, 3, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        return;
    }
    // ApplyScriptEntry stores 0 or 1 in transitionView, so -1 marks a camera with no applied shot.
    // Only then can a chase view already in m_scriptEntry be the start view; later shots bring
    // their own preset.
    const bool followsTransition = m_scriptEntry.transitionView != -1;
    int32_t fromView = kNoView;
    if (!followsTransition && m_scriptEntry.kind == 1) fromView = m_scriptEntry.viewMode;
    m_nScriptIndex = n;
    const sCameraScriptInfo* entry = script->GetScriptInfo(n);
    if (!entry) {
        // Past the last shot: on from shot 2 (shot 0 for a shorter script) with doubled times.
        m_bScriptWrapped = true;
        // With 5 shots, index 5 finds nothing and play resumes at 2; with 2 shots it resumes at 0.
        // Later rounds stay doubled but are not doubled again, because the factor is applied to
        // the stored entry.
        m_bScriptSlowed = true;
        m_nScriptIndex = count > kWrapEntry ? kWrapEntry : 0;
        entry = script->GetScriptInfo(m_nScriptIndex);
    }
    if (followsTransition) fromView = entry->preset;
    ApplyScriptEntry(*entry, fromView);
}

void SceneCamera::ApplyScriptEntry(const sCameraScriptInfo& entry, int32_t fromView) {
    m_scriptEntry.id = entry.order;
    m_scriptEntry.kind = entry.kind;
    m_scriptEntry.name = entry.name;
    m_scriptEntry.viewMode = entry.view;
    // Provisional for kind 2: UpdateScript overwrites it with the animation's remaining time, so
    // doubling does not lengthen that kind.
    m_scriptEntry.time = m_bScriptSlowed ? entry.time * 2 : entry.time;
    m_scriptEntry.timeScale = entry.speed;
    m_scriptEntry.flag = entry.flag ? 1 : 0;
    m_scriptEntry.transitionView = entry.preset;

    switch (entry.kind) {
    case 0:
        Setup(6, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        break;
    case 1:
        SetViewMode(entry.view);
        if (fromView != kNoView && fromView >= 0 && fromView < kCameraPresetCount) {
            // A copy, so the offsets added below leave the shared preset table unchanged.
            m_transitionStart = sCameraPresets[fromView];
            if (fromView < kViewOffsetCount) {
                const vector3df& offset = m_viewOffsets[fromView];
                m_transitionStart.posX += offset.X;
                m_transitionStart.posY += offset.Y;
                m_transitionStart.posZ += offset.Z;
            }
            // The shot's own time, not the doubled one.
            m_nTransitionDuration = static_cast<int32_t>(static_cast<float>(entry.time) * entry.speed);
            // UpdateChase blends while elapsed is below the duration. A 2000 ms shot with factor
            // 0.5 blends for 1000 ms; factor 0 gives no blend.
            m_nTransitionElapsed = 0;
            m_bTransitionFastTarget = false;
            m_bTransitionCounting = true;
        }
        Setup(3, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        break;
    case 2:
        Setup(1, 0, kPreviewCameraNode, entry.name.c_str(), nullptr, m_pSceneAnimation, nullptr, false);
        break;
    case 3:
        if (SceneObjectManager* objects = SceneObjectManager::FindInstance())
            objects->PlayCameraAnimation(kScriptAnimationRow, entry.name.c_str(), false, true);
        break;
    default:
        break;
    }
}

void SceneCamera::UpdateScript(int32_t dt) {
    // A reference, so the countdown persists in m_scriptEntry between calls.
    int32_t& remaining = m_scriptEntry.time;
    switch (m_scriptEntry.kind) {
    case 0: {
        vector3df car;
        const CameraCarLinks& links = GetCameraCarLinks();
        if (m_pNode && links.carPosition && links.carPosition(0, false, car)) m_pNode->setTarget(car);
        remaining -= dt;
        break;
    }
    case 1:
        UpdateChase(dt);
        remaining -= dt;
        break;
    case 2:
        remaining = GetAnimationTimeLeft(dynamic_cast<const ClipAnimator*>(m_pSceneAnimation));
        break;
    case 3:
        remaining -= dt;
        break;
    default:
        // An unknown kind leaves here, so it neither fades nor advances.
        return;
    }
    if (remaining > kFadeStartMs) return;
    Game* game = Game::GetInstance();
    if (BaseState* state = game ? game->GetCurrentState() : nullptr) {
        ScreenFader& fader = state->GetFader();
        // The state test keeps a fade that is already running from being restarted on every call
        // in the last 200 ms.
        if (fader.GetState() == ScreenFader::Idle || fader.GetState() == ScreenFader::Delay)
            fader.Start(0, remaining, 1, false);
    }
    // Time overrun is dropped: the next shot begins with its full time.
    if (remaining < 1) StartScriptEntry(m_nScriptIndex + 1);
}
