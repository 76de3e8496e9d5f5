// The race car's per-frame effects on its own nodes: the four skid-mark ribbons and the two
// nitro light ribbons, the nitro flames and their clips, the reflection swap by the ground under
// the car and the rank badge. Nothing here writes the driving model: the race plays the same
// whatever is drawn.
#include "race/RaceCar.h"

#include "race/CarRaceHooks.h"
#include "race/RaceCarRaceHooks.h"
#include "race/RaceCarRandom.h"
#include "race/RaceGlobals.h"

#include "core/Game.h"
#include "render/GameRenderValues.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "render/Trail.h"
#include "track/AnimationClips.h"
#include "track/Scene.h"
#include "track/TrackScene.h"

#include "collada/CRootSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CMaterialRendererManager.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;

namespace raceenv {
RaceCarRaceHooks& Hooks();
} // namespace raceenv

namespace {

// Shares the index space of the ground types held in m_reflectionIndex, so one field records both
// which ground was last bound and whether the pause look is in force.
constexpr int kGroundReflectionPause = 13;
// One row per nitro level 0 to 2, in red, green, blue, alpha order. The setters below move alpha
// to the front before handing a row on.
constexpr float kNitroColours[3][4] = {
    {0.455f, 0.313f, 1.0f, 1.0f}, {0.39f, 1.0f, 0.47f, 1.0f}, {0.125f, 0.47f, 1.0f, 1.0f}};
constexpr uint8_t kNitroTrailBytes[3][3] = {{116, 80, 255}, {100, 255, 120}, {84, 157, 231}};
// Start and end U for each level's strip of the ribbon texture. The three strips are equally wide,
// 0.1171875 each.
constexpr float kNitroTrailBands[3][2] = {
    {0.1171875f, 0.234375f}, {0.44921875f, 0.56640625f}, {0.78125f, 0.8984375f}};
const video::SColor kPauseSkidColour(200, 10, 10, 100);
const video::SColor kPauseNitroColour(0, 100, 255, 255);
constexpr float kNitroFlickerMs = 2000.f;

bool remoteMode(int mode) { return mode == LogicCar::kModeRemote || mode == LogicCar::kModeHostAI; }
// AI cars are left out, so the drifting flag alone has no effect on their skid marks.
bool driftMode(int mode) { return mode == LogicCar::kModePlayer || remoteMode(mode); }

int phase() { return carenv::RaceKind(); }

// An installed hook replaces the scene's answer entirely. With no current track scene the answer
// is false.
bool scenePauseLook() {
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    if (hooks.pauseLook) return hooks.pauseLook();
    const TrackScene* track = GetCurrentTrackScene();
    return track && track->m_bPauseLook;
}

// Falls back to camera 0 when there is no game or scene, so viewport 0 still gets its effects.
int activeCameraIndex() {
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    if (hooks.activeCameraIndex) return hooks.activeCameraIndex();
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    return scene ? scene->GetActiveCameraIndex() : 0;
}

// Clearing the intensity matters as much as hiding: UpdateEffects derives visibility from it on
// the next call, so a stale value above zero would bring the ribbon straight back.
void hideTrail(TrailSceneNode* trail, float& intensity) {
    if (!trail) return;
    trail->Reset();
    trail->setVisible(false);
    intensity = 0.f;
}

void playClip(collada::CSceneNodeAnimator* player, const char* clip, bool loop) { PlayRaceCarClip(player, clip, loop); }

bool clipFinished(const collada::CSceneNodeAnimator* player) { return IsRaceCarClipFinished(player); }

void show(scene::ISceneNode* node, bool visible) {
    if (node) node->setVisible(visible);
}

namespace race_car_effects {
// Every material of the model root, with its name.
template <typename F>
void forEachModelMaterial(scene::ISceneNode* root, F&& f) {
    // The cast gives null both for a null root and for another node type, and the loop then runs
    // zero times.
    auto* model = dynamic_cast<collada::CRootSceneNode*>(root);
    for (u32 i = 0, n = model ? model->getMaterialListSize() : 0; i < n; ++i)
        if (video::CMaterial* m = model->getMaterialAt(i)) f(m);
}
} // namespace race_car_effects

// Touches only materials whose name contains one of the two reflective markers and whose renderer
// has the parameter. An id of 0xFFFF means the parameter was not found, so such materials are
// skipped.
void setReflectiveMinimum(scene::ISceneNode* root, float value) {
    race_car_effects::forEachModelMaterial(root, [&](video::CMaterial* material) {
        const char* name = material->getName().c_str();
        if (!name || (!std::strstr(name, "Body_Refl") && !std::strstr(name, "Window_Refl"))) return;
        video::CMaterialRenderer* renderer = material->getRenderer();
        const u16 id = renderer ? renderer->getParameterID("minReflection") : 0xFFFF;
        if (id != 0xFFFF) material->setParameter(id, 0, value);
    });
}

// The first "Diffuse Color" of a node's first material.
void setFirstMaterialColour(scene::ISceneNode* node, const float rgba[4]) {
    // Holding the material in an intrusive pointer keeps it alive for the length of the call. A
    // null node or one without materials leaves it empty and nothing is set.
    boost::intrusive_ptr<video::CMaterial> material = node && node->getMaterialCount() ? node->getMaterial(0) : nullptr;
    const float argb[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
    if (material) SetMaterialColorParameter(argb, material.get(), video::ESPT_DIFFUSE_COLOR);
}

// Every material of every mesh below the node.
template <typename F>
void forEachSubtreeMaterial(scene::ISceneNode* node, F&& f) {
    // The node's own materials come first, then each child's by recursion. The null test lets
    // callers pass empty flame slots directly.
    if (!node) return;
    for (u32 i = 0, n = node->getMaterialCount(); i < n; ++i)
        if (boost::intrusive_ptr<video::CMaterial> m = node->getMaterial(i)) f(m.get());
    for (scene::ISceneNode* child : node->getChildren()) forEachSubtreeMaterial(child, f);
}

// Clamping comes before the cast because converting an out-of-range float to a byte is undefined.
// An intensity of 0.5 gives 127, as the fraction is dropped.
uint8_t alphaByte(float intensity) { return static_cast<uint8_t>(std::clamp(intensity, 0.f, 1.f) * 255.f); }

} // namespace

void PlayRaceCarClip(collada::CSceneNodeAnimator* player, const char* clip, bool loop) {
    if (!player) return;
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    if (hooks.playClip)
        hooks.playClip(player, clip, loop);
    else
        PlayAnimationClip(player, clip, loop, false);
}

bool IsRaceCarClipFinished(const collada::CSceneNodeAnimator* player) {
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    if (hooks.clipFinished) return hooks.clipFinished(player);
    return IsAnimationClipFinished(player);
}

// ---- trails ----

bool RaceCar::CreateTrails() {
    // 1.
    std::fill(std::begin(m_pTrails), std::end(m_pTrails), nullptr);
    // With no scene or root this still reports success and leaves the slots null. UpdateEffects
    // takes a null first slot as its sign to do nothing.
    TrackScene* scene = m_pScene;
    if (!scene || !m_pRootNode) return true;
    // 2. One ribbon under each wheel, on the ground below the wheel's centre.
    Trail* skids = scene->m_trailNodes[0];
    // Relies on the four wheel nodes having consecutive indices from kWheelFL, front pair first,
    // since SkidTrailAlpha treats wheels 0 and 1 as the front.
    for (int w = 0; w < 4; ++w) {
        auto* trail = new TrailSceneNode();
        // A missing wheel node still gets a ribbon, at its default position, so slots 0 to 3 are
        // filled together.
        if (scene::ISceneNode* wheel = m_pNodes[kWheelFL + w]) {
            const core::vector3df at = wheel->getPosition();
            trail->setPosition(core::vector3df(at.X, 0.f, at.Z));
        }
        m_pRootNode->addChild(trail);
        trail->setVisible(true);
        if (skids) skids->AddNode(trail);
        m_pTrails[w] = trail;
    }
    // 3.
    if (m_pNodes[kBrakeL] && m_pNodes[kBrakeR]) {
        // Reached only when both brake nodes exist. Otherwise slots 4 and 5 stay null, which is
        // why the update loops test each slot.
        Trail* streaks = scene->m_trailNodes[1];
        if (streaks) {
            streaks->SetFadeTail(true);
            streaks->SetFadeHead(true);
        }
        for (int side = 0; side < 2; ++side) {
            auto* trail = new TrailSceneNode(0.25f, side == 1);
            m_pNodes[kBrakeL + side]->addChild(trail);
            trail->setVisible(true);
            if (streaks) streaks->AddNode(trail);
            m_pTrails[4 + side] = trail;
        }
    }
    return true;
}

// Moves the intensity towards the target at 0.003 per ms upwards and 0.001 per ms downwards, so a
// full fade in takes about 333 ms and a full fade out 1000 ms. A 16 ms step adds 0.048 or removes
// 0.016. The min and max stop a long frame from overshooting the target.
float RaceCar::StepNitroIntensity(float intensity, float target, int dtMs) {
    const float dt = static_cast<float>(dtMs);
    if (intensity < target)
        intensity = std::min(target, intensity + dt * 300.f * 0.01f * 0.001f);
    else if (intensity > target)
        intensity = std::max(target, intensity - dt * 100.f * 0.01f * 0.001f);
    return std::clamp(intensity, 0.f, 1.f);
}

// Builds the alpha in stages where later ones override earlier ones: ground type or slip first,
// then the special flicker, the halving, the speed cut-off and last the halted or airborne
// cut-off. The order of these lines is therefore part of the result.
int RaceCar::SkidTrailAlpha(int wheel) {
    const bool front = wheel < 2;
    const bool drift = (m_flagWord & kFlagDrifting) && driftMode(m_controlMode);
    int a = 0;
    const int ground = m_wheels[wheel].groundType;
    if (ground == 3 || ground == 9) {
        a = 50;
    } else if (ground == 4 || ground == 8) {
        a = 25;
    } else if (ground == 11) {
        a = 0;
    } else {
        // Slip below 0.1 leaves no mark. From there alpha is 660 times the slip, capped at 220:
        // 0.1 gives about 66, 0.2 gives 132, and the cap is reached at about 0.33.
        auto ramp = [](float x) { return x < 0.1f ? 0 : static_cast<int>(std::min(220.f, 220.f * 3.f * x)); };
        if ((((m_flagWord & kFlagFrontSlide) && front) || drift) && m_contactIndex != -1) a = ramp(m_frontSlip);
        // Assigns over the front result, so a drifting car's alpha comes from the rear slip on all
        // four wheels. The front slip decides only for front wheels outside a drift.
        if (((m_flagWord & kFlagRearSlide) && !front) || drift) a = ramp(m_rearSlip);
    }
    // Replaces the ground and slip result with a fresh random value from 0 to 99 on each call, so
    // the mark flickers. The halving and cut-offs below still apply to it.
    if (m_specialValue != 0.f && m_bSpecialFlag) a = static_cast<int>(RaceCarRandom::EffectDraw() % 100u);
    if (m_featureWord & kFeatureDriver) a = (a & 0xFF) >> 1;
    // Above this speed marks are dropped unless the car is drifting.
    if (GetSpeed(false) > 200.f && !drift) a = 0;
    if ((m_stateWord & kStateHalted) || (m_flagWord & kFlagAirborne)) a = 0;
    return std::clamp(a, 0, 255);
}

// Runs only for the active camera's viewport and only once the ribbons exist. That early return
// also covers the reflection swap at the end, which has no other need of the ribbons.
void RaceCar::UpdateEffects(int dtMs, int viewport) {
    if (!m_pScene || viewport != activeCameraIndex() || !m_pTrails[0]) return;
    const int kind = phase();
    // 1.
    if (kind != 2 || m_lod <= 0 || (m_stateWord & kStateHalted)) {
        for (int i = 0; i < kTrailCount; ++i) hideTrail(m_pTrails[i], m_trailIntensity[i]);
    } else {
        const bool paused = carenv::StatePaused();
        for (int i = 0; i < kTrailCount; ++i) {
            TrailSceneNode* trail = m_pTrails[i];
            if (!trail) continue;
            if (paused) {
                hideTrail(trail, m_trailIntensity[i]);
                continue;
            }
            // Visibility follows the intensity left by the previous call, as the passes that
            // change it come later. Reset runs only on the change from hidden to visible, so a
            // ribbon already on show is not cut.
            const bool visible = m_trailIntensity[i] > 0.f;
            if (visible && !trail->isVisible()) trail->Reset();
            trail->setVisible(visible);
        }
    }
    // 2.
    const bool pauseLook = g_bPerCarPauseLook ? m_bPauseLook : scenePauseLook();
    if (pauseLook || sDriverType != 0)
        for (int w = 0; w < 4; ++w) {
            TrailSceneNode* trail = m_pTrails[w];
            // For skid ribbons the intensity is just an on switch read by the next call's
            // visibility test. How dark the mark is lies in the colour's alpha.
            m_trailIntensity[w] = 1.f;
            if (!trail) continue;
            int a = SkidTrailAlpha(w);
            if (pauseLook) {
                video::SColor colour = kPauseSkidColour;
                // Halves the pause alpha from 100 to 50, matching the halving in SkidTrailAlpha.
                if (m_featureWord & kFeatureDriver) colour.a = static_cast<u8>(colour.a >> 1);
                trail->SetColour(colour);
            } else {
                video::SColor colour = trail->GetColour();
                // Only alpha is replaced, so the ribbon keeps whatever red, green and blue it
                // already had.
                colour.a = static_cast<u8>(a);
                trail->SetColour(colour);
            }
        }
    // 3. The ribbons and fire systems sit below the body root, which carries the car's orientation
    // and body tilt, so they keep their own rotation.
    // 4.
    if (kind == 2)
        for (int i = 0; i < 2; ++i) {
            TrailSceneNode* trail = m_pTrails[4 + i];
            if (!trail) continue;
            float& intensity = m_trailIntensity[4 + i];
            // Shows the ribbon even if the first pass has just hidden it, and skips the fade, so
            // the intensity is not advanced while this look lasts.
            if (pauseLook) {
                trail->SetColour(kPauseNitroColour);
                trail->setVisible(true);
                continue;
            }
            const float speed = GetSpeed(false);
            // Cars other than the local player need ten times the speed, 150 against 15, before
            // their nitro ribbons light up.
            const bool slow = IsLocalPlayer() ? speed < 15.f : speed < 150.f;
            // m_idleTimeMs grows in UpdateNitroFlames while nitro is not shown, so this flag holds
            // for an AI car only until that total passes 4000 ms.
            const bool flag = m_controlMode == kModeAI && m_idleTimeMs <= 4000;
            const float target = IsNitroShown(flag) && !slow ? 1.f : 0.f;
            intensity = StepNitroIntensity(intensity, target, dtMs);
            m_nitroGlow[i] = intensity * 100.f;
            if (intensity <= 0.f) {
                trail->Reset();
                trail->setVisible(false);
            } else if (m_nitroFlickerMs == -1.f) {
                m_nitroGlow[i] = 100.f;
                m_nitroFlickerMs = kNitroFlickerMs;
            } else {
                m_nitroFlickerMs = std::max(0.f, m_nitroFlickerMs - static_cast<float>(dtMs));
                const float r = static_cast<float>(RaceCarRandom::EffectDrawSecond());
                // The glow goes dark when the scaled draw falls below the time left, so dark
                // frames thin out as the countdown drains. A draw of 32767 scales to about 1000,
                // which is dark with 1500 ms left and lit with 500 ms left. At zero the glow stays
                // steady. Both sides share the one countdown.
                if (r / 65535.f * kNitroFlickerMs < m_nitroFlickerMs) m_nitroGlow[i] = 0.f;
            }
            const int level = GetShownNitroLevel(flag);
            if (level >= 0 && level <= 2) setFirstMaterialColour(m_pNitroGlowNodes[i], kNitroColours[level]);
            video::SColor colour = trail->GetColour();
            // A level outside 0 to 2 keeps the ribbon's present strip and colour, while the alpha
            // below still follows the fade.
            if (level >= 0 && level <= 2) {
                trail->SetU(kNitroTrailBands[level][0], kNitroTrailBands[level][1]);
                colour = video::SColor(kNitroTrailBytes[level][0], kNitroTrailBytes[level][1], kNitroTrailBytes[level][2], 0);
            }
            colour.a = alphaByte(intensity);
            trail->SetColour(colour);
        }
    // 5.
    if (kind == 1 || kind == 2 || kind == 4) {
        const bool scenePause = scenePauseLook();
        if (!scenePause || g_bPerCarPauseLook) {
            // The first wheel's ground stands for the whole car.
            const int ground = m_wheels[0].groundType;
            if (ground != m_reflectionIndex && ground >= 0 && ground < kReflectionCount) {
                // Saved before the overwrite, because only a car leaving the pause reflection
                // needs its minimum reflection put back to 0.
                const int previous = m_reflectionIndex;
                m_reflectionIndex = ground;
                BindReflectionTexture(ground);
                if (previous == kGroundReflectionPause) setReflectiveMinimum(m_pRootNode, 0.f);
            }
        } else if (!IsLocalPlayer() && m_reflectionIndex != kGroundReflectionPause && m_specialValue == 0.f) {
            // Reached only in scene-wide pause look, for other cars with no special value.
            // Recording the index first means the texture and minimum are set once and not on
            // every frame.
            m_reflectionIndex = kGroundReflectionPause;
            BindReflectionTexture(kGroundReflectionPause);
            setReflectiveMinimum(m_pRootNode, 1.f);
        }
    }
}

// ---- nitro flames ----

void RaceCar::UpdateNitroFlames(int dtMs) {
    // 1.
    if (IsNitroShown(false))
        m_boostTimeMs += dtMs;
    else
        m_idleTimeMs += dtMs;
    // 2.
    const bool flag = m_controlMode == kModeAI && m_idleTimeMs <= 4000;
    const bool allowed = m_pScene && (flag || IsLocalPlayer() || remoteMode(m_controlMode));
    const bool clips = (m_featureWord & kFeatureNitroClips) != 0;
    // 3.
    if (phase() == 2 && IsNitroShown(flag)) {
        // Start and stop requests are dropped here, so they cannot set off a clip later when the
        // car becomes allowed.
        if (!allowed) {
            m_bNitroStarted = m_bNitroStopped = false;
            return;
        }
        m_nitroBoostMs += dtMs;
        const int level = GetShownNitroLevel(false);
        // Flame slots come in pairs: level 0 uses 2 and 3, level 1 uses 4 and 5, level 2 uses 6
        // and 7. An unknown level keeps the last pair, but never below 2, because slots 0 and 1
        // are the separate start pair.
        if (level == 0) m_nitroFlameFirst = 2;
        else if (level == 1) m_nitroFlameFirst = 4;
        else if (level == 2) m_nitroFlameFirst = 6;
        else m_nitroFlameFirst = std::max(m_nitroFlameFirst, 2);
        const int first = m_nitroFlameFirst, last = first + 1;
        show(m_pNitroFlameNodes[0], true);
        show(m_pNitroFlameNodes[1], true);
        // Hiding every level pair before showing the chosen one removes the old pair when the
        // level changes.
        for (int i = 2; i < kNitroFlameCount; ++i) show(m_pNitroFlameNodes[i], false);
        show(m_pNitroFlameNodes[first], true);
        show(m_pNitroFlameNodes[last], true);
        // 4.
        if (m_bNitroStarted || m_bNitroIntroPending) {
            m_bNitroFlameShown = true;
            // A pending intro skips the start pair's clips and goes straight to the level pair.
            if (m_bNitroStarted && !m_bNitroIntroPending) {
                playClip(m_pNitroFlameAnimators[0], "Anim", false);
                playClip(m_pNitroFlameAnimators[1], "Anim", false);
            }
            // With the loop already running the intro is left out, so a fresh start request does
            // not interrupt it.
            if (!m_bNitroLoopRunning && clips)
                for (int i = first; i <= last; ++i) playClip(m_pNitroFlameAnimators[i], "intro", false);
            m_bNitroIntroPending = false;
        }
        // 5.
        if (clips && (clipFinished(m_pNitroFlameAnimators[first]) || clipFinished(m_pNitroFlameAnimators[last]))) {
            for (int i = first; i <= last; ++i) {
                m_bNitroFlameShown = false;
                if (!m_bNitroLoopRunning) playClip(m_pNitroFlameAnimators[i], "anim", true);
            }
            // Set after the loop so that both animators of the pair get the looping clip. From
            // then on the finished test above cannot restart it.
            m_bNitroLoopRunning = true;
        }
        // 6.
        if (clipFinished(m_pNitroFlameAnimators[0]) || clipFinished(m_pNitroFlameAnimators[1]) ||
            !(m_featureWord & kFeatureNitroFlames)) {
            // Undoes the show made earlier in this same call, once either start clip has ended or
            // when the car lacks the flame feature.
            show(m_pNitroFlameNodes[0], false);
            show(m_pNitroFlameNodes[1], false);
        }
        // 7, 8.
        SetNitroFlameColor(GetShownNitroLevel(flag));
        // The requests last for one update. Left set, the start clips would begin again on each
        // frame.
        m_bNitroStarted = m_bNitroStopped = false;
        return;
    }
    // 4.
    for (int i = 2; i < kNitroFlameCount; ++i)
        if (m_pNitroFlameAnimators[i] && (m_bNitroLoopRunning || !clips)) playClip(m_pNitroFlameAnimators[i], "end", false);
    const int first = m_nitroFlameFirst;
    // The stored index is range-checked because this path can run before any nitro has chosen a
    // pair.
    collada::CSceneNodeAnimator* firstAnimator =
        first >= 0 && first < kNitroFlameCount ? m_pNitroFlameAnimators[first] : nullptr;
    collada::CSceneNodeAnimator* lastAnimator =
        first + 1 >= 0 && first + 1 < kNitroFlameCount ? m_pNitroFlameAnimators[first + 1] : nullptr;
    // Normally waits for both "end" clips to finish before going idle. A stop request or a car
    // without nitro clips goes idle at once, in the same call.
    if (firstAnimator && (m_bNitroStopped || !clips || (clipFinished(firstAnimator) && clipFinished(lastAnimator)))) {
        for (int i = 2; i < kNitroFlameCount; ++i) playClip(m_pNitroFlameAnimators[i], "idle", false);
        show(m_pNitroFlameNodes[0], false);
        show(m_pNitroFlameNodes[1], false);
    }
    // For cars with clips, clearing the loop flag makes "end" start only on the first call after
    // nitro stops. It also lets the next use begin with its intro.
    m_bNitroLoopRunning = m_bNitroStarted = m_bNitroStopped = false;
}

// Colours every flame slot, hidden ones included, so a pair is already right when it is shown. A
// level outside 0 to 2 writes zeros, alpha too.
void RaceCar::SetNitroFlameColor(int level) {
    static constexpr float kNone[4] = {0.f, 0.f, 0.f, 0.f};
    const float* rgba = level >= 0 && level <= 2 ? kNitroColours[level] : kNone;
    const float argb[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
    for (scene::ISceneNode* node : m_pNitroFlameNodes)
        forEachSubtreeMaterial(node, [&](video::CMaterial* material) {
            SetMaterialColorParameter(argb, material, video::ESPT_DIFFUSE_COLOR);
        });
}

// ---- rank badge ----

void RaceCar::UpdateRankBadge() {
    scene::ISceneNode* rank = m_pNodes[kRank];
    scene::ISceneNode* mesh = rank ? FindMeshSceneNode(rank) : nullptr;
    // The car in race slot 0 decides for everyone: when it is missing or halted, this car's badge
    // is hidden as well.
    const RaceCar* first = nullptr;
    {
        const RaceCarRaceHooks& hooks = raceenv::Hooks();
        if (hooks.raceCar) {
            first = hooks.raceCar(0);
        } else if (Game* game = Game::GetInstance()) {
            Scene* scene = game->GetScene();
            first = scene ? scene->GetRaceCar(0) : nullptr;
        }
    }
    // 1, 2.
    if (phase() == 2 && first && !(first->m_stateWord & kStateHalted)) {
        if (mesh) {
            mesh->setVisible(true);
            // m_shownRank remembers the rank last drawn, so the texture is fetched and set only
            // when the position changes.
            if (m_shownRank != m_racePosition) {
                boost::intrusive_ptr<video::ITexture> texture(GetRankImage());
                SetMeshNodeTexture(mesh, texture);
                m_shownRank = m_racePosition;
            }
        }
    } else if (mesh) {
        mesh->setVisible(false);
    }
    // 3.
    if (sDriverType != 0 || !mesh) return;
    // Created on first need and kept in the member. If the driver or renderer is not ready, the
    // member stays null and the next call tries again.
    if (!m_pSpecialMaterial) {
        GameSceneManager* manager = GetGameSceneManager();
        video::IVideoDriver* driver = manager ? manager->Driver : nullptr;
        video::CMaterialRendererManager* renderers = driver ? driver->getMaterialRendererManager() : nullptr;
        if (renderers && renderers->getBuiltInMaterialRendererID(6) != video::IVideoDriver::InvalidId)
            m_pSpecialMaterial = renderers->createBuiltInMaterial(6);
        static constexpr float kWhite[4] = {1.f, 1.f, 1.f, 1.f};
        if (m_pSpecialMaterial) {
            SetMaterialColorParameter(kWhite, m_pSpecialMaterial.get(), video::ESPT_AMBIENT_COLOR);
            SetMaterialColorParameter(kWhite, m_pSpecialMaterial.get(), video::ESPT_DIFFUSE_COLOR);
        }
    }
    if (m_pSpecialMaterial) SetNodeMaterialRecursive(mesh, m_pSpecialMaterial);
}

// ---- slot 21 and the frame's closing step ----

bool RaceCar::TakeEffectStep() {
    const uint32_t frame = GetGameRenderValues().frameCounter;
    // The flag covers the very first call, when the frame counter could happen to equal the
    // initial m_effectsFrame. After that, only the first caller in each frame gets true.
    if (m_bEffectsStepped && m_effectsFrame == frame) return false;
    m_bEffectsStepped = true;
    m_effectsFrame = frame;
    return true;
}

// May be called several times in a frame, but timers and fades advance only for the call that
// claims the step. Flames go first because they advance m_idleTimeMs, which the ribbons then read.
void RaceCar::UpdateEffectsOnly(int dtMs, int viewport) {
    if (TakeEffectStep()) {
        UpdateNitroFlames(dtMs);
        UpdateEffects(dtMs, viewport);
    }
    // Outside the step guard, so node animation is refreshed on every call, even when the effects
    // have already been stepped.
    if (m_BodyRootNode) m_BodyRootNode->onAnimate(0);
    // The nodes are stored as untyped pointers and cast back without a check, so whatever fills
    // these fields must store an ISceneNode pointer. Null entries are skipped.
    for (const Wheel& wheel : m_wheels)
        for (void* p : {wheel.rimNode, wheel.wheelNode})
            if (auto* node = static_cast<scene::ISceneNode*>(p)) node->onAnimate(0);
}

// With the switch off, this drops start and stop requests at the end of the frame so they do not
// pile up. With it on, they are left for UpdateNitroFlames to consume.
void RaceCar::EndEffectsFrame() {
    if (!CarAnimationSwitch) m_bNitroStarted = m_bNitroStopped = false;
}
