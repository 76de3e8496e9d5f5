// The race car's per-frame operations: simulation, controls and navigation steps, the visual
// update with its level of detail, visibility, lighting and crash effects, the race reset and the
// start-line placement.
#include "race/RaceCar.h"
#include "track/TrackScene.h"

#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/RaceCarRaceHooks.h"
#include "race/RaceGlobals.h"
#include "race/ScriptManager.h"

#include "core/Game.h"
#include "render/GameSceneManager.h"
#include "render/NeonShadowNode.h"
#include "render/ReflectionPlaneNode.h"
#include "render/SceneUtilities.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/Scene.h"
#include "track/SceneCamera.h"

#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "os.h"
#include "scene/ICameraSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zorvik;
using zorvik::core::quaternion;
using zorvik::core::vector3df;

namespace raceenv {
RaceCarRaceHooks& Hooks();
RaceCar* Car(int i);
int32_t Now();
int RaceType();
int CurrentTrack();
bool SharedView();
RaceRecords* Records();
ScriptManager* Scripts();
int TrafficCount();
} // namespace raceenv

namespace {

namespace race_car_frame {
constexpr float kPi = 3.14159265f;
} // namespace race_car_frame
constexpr int kGameStateStraightWheels = 41;
constexpr uint16_t kColourSemantic = 6;
constexpr u32 kSkipBit = 0x400;

// Limits are squared distances, so LodForDistance needs no square root. Crossing hide removes the
// car, crossing box leaves the box model, crossing low leaves the low model. The shared hide limit
// of 2.25e8 is 15000 units.
struct LodRow {
    float hide, box, low;
};

// Rows that are not listed fall through to the middle set, so a new device row works without an
// entry here. The three sets differ only in how early the simpler models take over.
const LodRow& lodRow(int deviceRow) {
    static constexpr LodRow kSmall{2.25e8f, 1.5e7f, 7.5e6f};
    static constexpr LodRow kMiddle{2.25e8f, 2.75e7f, 1.5e7f};
    static constexpr LodRow kLarge{2.25e8f, 4.0e7f, 2.0e7f};
    switch (deviceRow) {
    case 0: case 1: case 5: case 6: return kSmall;
    case 12: return kLarge;
    default: return kMiddle;
    }
}

namespace race_car_frame {
bool remoteMode(int mode) { return mode == LogicCar::kModeRemote || mode == LogicCar::kModeHostAI; }
} // namespace race_car_frame

bool inRacePhase() {
    const int kind = carenv::RaceKind();
    return kind == 1 || kind == 2 || kind == 4;
}

// A set hook decides alone: if it reports failure the game's camera is not tried, and out stays
// unwritten. A camera without a scene node still counts as success and gives the origin.
bool activeCameraPosition(vector3df& out) {
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    if (hooks.activeCameraPosition) {
        float p[3] = {};
        if (!hooks.activeCameraPosition(p)) return false;
        out.set(p[0], p[1], p[2]);
        return true;
    }
    Game* game = Game::GetInstance();
    SceneCamera* camera = game ? game->GetActiveCamera() : nullptr;
    if (!camera) return false;
    scene::ICameraSceneNode* node = camera->GetCameraNode();
    out = node ? node->getAbsolutePosition() : vector3df(0.f, 0.f, 0.f);
    return true;
}

namespace race_car_frame {
// Without a game or scene the answer is 0, which IsViewedCar then compares with the grid slot like
// a real index.
int activeCameraIndex() {
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    return scene ? scene->GetActiveCameraIndex() : 0;
}
} // namespace race_car_frame

// Every material of the subtree's mesh node.
template <typename F>
void forEachMeshMaterial(scene::ISceneNode* node, F&& f) {
    // A null node or a subtree without a mesh node makes the whole call a no-op, so callers may
    // pass optional nodes unchecked.
    scene::ISceneNode* mesh = node ? FindMeshSceneNode(node) : nullptr;
    if (!mesh) return;
    for (u32 i = 0, n = mesh->getMaterialCount(); i < n; ++i)
        if (boost::intrusive_ptr<video::CMaterial> m = mesh->getMaterial(i)) f(m.get());
}

void setColour(scene::ISceneNode* node, float a, float r, float g, float b) {
    const float colour[4] = {a, r, g, b};
    forEachMeshMaterial(node, [&](video::CMaterial* m) { SetMaterialColorParameter(colour, m, kColourSemantic); });
}

void playClip(collada::CSceneNodeAnimator* player, const char* clip) { PlayRaceCarClip(player, clip, false); }

// Hamilton product a x b.
quaternion hamilton(const quaternion& a, const quaternion& b) {
    // The constructor takes X, Y, Z and then W, so the scalar part comes last. The product is not
    // commutative: swapping the arguments gives a different rotation.
    return quaternion(a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
                      a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z);
}

} // namespace

// The tests run from the farthest limit inwards and are strict, so a car exactly on a limit keeps
// the finer model. At 5000 units the square is 2.5e7: device row 0 gives the box, row 12 the low
// model. kLodHigh is not among the results.
int RaceCar::LodForDistance(int deviceRow, float distanceSq) {
    const LodRow& r = lodRow(deviceRow);
    if (distanceSq > r.hide) return kLodNone;
    if (distanceSq > r.box) return kLodBox;
    if (distanceSq > r.low) return kLodLow;
    return kLodFull;
}

// Car 0 is the player even in a network game. With 4 network players, cars 1 to 3 become remote
// and car 4 onwards runs as host AI, or as plain AI when the fill hook says so. Without a count
// hook the count is 1, so no car becomes remote.
int RaceCar::ResetControlMode(int carIndex) {
    if (carIndex == 0) return kModePlayer;
    if (!carenv::NetworkGame()) return kModeAI;
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    const int players = hooks.networkPlayerCount ? hooks.networkPlayerCount() : 1;
    if (carIndex < players) return kModeRemote;
    return hooks.networkFillsWithAI && hooks.networkFillsWithAI() ? kModeAI : kModeHostAI;
}

// In a shared view several cars may qualify as someone's own, so the grid slot must also match the
// active camera index. Otherwise only the local player's car is the viewed one.
bool RaceCar::IsViewedCar() const {
    if (raceenv::SharedView())
        return (race_car_frame::remoteMode(m_controlMode) || IsLocalPlayer()) && m_gridSlot == race_car_frame::activeCameraIndex();
    return IsLocalPlayer();
}

// ---- simulation, controls, navigation ----

void RaceCar::Update(int dtMs) {
    // 1.
    if (m_controlMode == kModeFrozen) return;
    // The base step runs before the showroom test, so a showroom car still gets it but gathers no
    // race time, navigation marks or records. A frozen car gets nothing at all.
    LogicCar::Update(dtMs);
    if (m_controlMode == kModeShowroom) return;
    // 2. The frame step above has advanced the driving model's two time accumulators.
    m_raceTimeMs += dtMs;
    if (m_nitroTimers.pushMs > 0) m_nitroTimers.pushMs = std::max(0, m_nitroTimers.pushMs - dtMs);
    // 3.
    if (static_cast<uint32_t>(m_recoveryMs) > 1200u) m_recoveryFlag = 0;
    // 4. Lines past the 33 flags are not recorded.
    if (m_navLine >= 0 && m_navLine < kNavLineFlags) m_navLineUsed[m_navLine] = true;
    const bool local = IsLocalPlayer();
    // 5.
    if (local) {
        NavLine* line = NavLineManager::ManageInstance()->GetLine(m_navLine);
        // The flag on the line keeps later frames from asking the records again. The records then
        // decide whether the shortcut is new: one already known sets the flag but brings no award.
        if (line && line->type == NAV_CUSTOM_SPLINE && !line->discovered) {
            line->discovered = 1;
            RaceRecords* records = raceenv::Records();
            const int track = raceenv::CurrentTrack();
            if (!records->IsShortcutKnown(track, line->typeIndex)) {
                records->RecordShortcut(track, line->typeIndex);
                raceenv::Scripts()->AwardDrivingAction(this, 24, 0.f);
            }
        }
    }
    // 6, 7.
    if (m_stateWord & kStateHalted) {
        // A halted car runs the crash step in place of the ground step, so the floor hit for its
        // shadow has to be handed over here.
        CrashStep(dtMs);
        HandShadowFloorHit();
    } else {
        GroundStep(dtMs, local || race_car_frame::remoteMode(m_controlMode));
    }
    // 8.
    if (local) raceenv::Records()->TopSpeed(GetSpeed(false));
    // 9.
    UpdateWheelSpin();
    UpdateDrivingActions(dtMs);
    if (local) UpdateRecords();
}

void RaceCar::UpdateControls(int dtMs) {
    // The floor pointer must be set before InputStep receives it and before the reads further down
    // dereference it. The car's own record serves as the fallback.
    if (!m_pFloorInfo) m_pFloorInfo = &m_floorRecord;
    // The contact bits the sparks read belong to one frame: wall scrapes (bit 12) and car contacts
    // (side flags, bits 0-7) are set again by this frame's steps; the lock bit stays.
    m_contactWord &= ~0x1000u;
    m_contactFlags &= ~0xFFu;
    const bool local = IsLocalPlayer();
    InputStep(dtMs, local, m_pFloorInfo, &m_floorExtra, this);
    if (!local) return;
    // These copies follow InputStep, which is handed the same floor record, so they reflect any
    // change it makes there. For cars other than the local one this method leaves the three fields
    // alone.
    m_groundType = m_pFloorInfo->type;
    m_groundSubType = m_pFloorInfo->subType;
    m_groundMaterial = m_pFloorInfo->material;
}

void RaceCar::UpdateNavigation(int dtMs) {
    if (m_controlMode == kModeFrozen || m_controlMode == kModeShowroom || (m_stateWord & kStateHalted)) return;
    // An AI car leaves its navigation to its driver object. Every other mode that gets this far
    // only measures its sideways offset from the current navigation line.
    if (m_controlMode == kModeAI) {
        m_aiDriver.Update(dtMs);
        return;
    }
    m_lateralOffset = NavLineManager::ManageInstance()->GetLateralOffset(m_navLine, m_navPoint, m_position);
}

// ---- visual update ----

void RaceCar::UpdateFrame(int dtMs, int viewport) {
    // 1.
    auto tune = [&](float value, float& applied, const char* parameter) {
        // The applied value is an exact copy of the last one set, so an exact float comparison is
        // enough. The walk over the materials runs only after a change.
        if (value == applied) return;
        auto* model = dynamic_cast<collada::CRootSceneNode*>(m_pRootNode);
        for (u32 i = 0, n = model ? model->getMaterialListSize() : 0; i < n; ++i) {
            video::CMaterial* material = model->getMaterialAt(i);
            const char* name = material ? material->getName().c_str() : nullptr;
            if (!name || (!std::strstr(name, "Body_Refl") && !std::strstr(name, "Window_Refl"))) continue;
            video::CMaterialRenderer* renderer = material->getRenderer();
            const u16 id = renderer ? renderer->getParameterID(parameter) : 0xFFFF;
            if (id != 0xFFFF) material->setParameter(id, 0, value);
        }
        // Recorded even if no material took the value, or the root is not a CRootSceneNode;
        // otherwise the search would repeat every frame.
        applied = value;
    };
    tune(g_carSpecularPower, m_appliedSpecularPower, "SpecularPower");
    tune(g_carContrast, m_appliedContrast, "Contrast");
    // 2.
    PlaceNode();
    // While the car races, its shadow lies on the floor triangle under it.
    if (!IsInactive()) HandShadowFloorHit();
    // 3.
    if (m_pEmitters[0]) UpdateParticles(dtMs);
    // 4.
    UpdateCrashEffects();
    // 5.
    if (CarAnimationSwitch && TakeEffectStep()) {
        // With CarAnimationSwitch off, TakeEffectStep is not called either, because the condition
        // stops at its first false part.
        UpdateEffects(dtMs, viewport);
        UpdateNitroFlames(dtMs);
    }
    // 6.
    m_flags = (m_flags & ~(kFlagStateBit5 | kFlagStateBit1)) | ((m_stateWord & 0x20) ? kFlagStateBit5 : 0u) |
              ((m_stateWord & 0x2) ? kFlagStateBit1 : 0u);
    // 7.
    UpdateLevelOfDetail();
    // Visibility picks models, wheels and lights from m_lod, so the level of detail has to be
    // settled first. The neon shadow below in turn reads the root node's visibility and the same
    // level.
    UpdateVisibility(dtMs);
    if (auto* neon = dynamic_cast<NeonShadowNode*>(m_pNeonShadowNode)) {
        neon->setVisible(m_lod > kLodLow && m_pRootNode && m_pRootNode->isVisible());
        Game* game = Game::GetInstance();
        Scene* scene = game ? game->GetScene() : nullptr;
        if (neon->isVisible() && m_pRootNode) neon->update(m_pRootNode, scene ? scene->GetSunPosition() : vector3df());
    }
    // 8.
    if (g_deviceDetailSettings.carMorphing && (m_featureWord & kFeatureMorphing))
        for (int channel = 0; channel < 2; ++channel)
            if (m_morphChangeMask & (1u << channel)) SetMorphWeight(channel, DrivingModel::m_morphWeights[channel]);
    // 9.
    UpdateLighting();
    // 10.
    if ((m_featureWord & kFeatureDriverPoses) && m_pDriverMorpher)
        for (int pose = 0; pose < kDriverPoseCount; ++pose) {
            if (!(m_poseChangeMask & (1u << pose))) continue;
            // Targets are stored counting from one. A stored 3 addresses element 2, and a stored 0
            // becomes -1 and is skipped, as is an index past the morpher's element list.
            const int32_t target = m_driverPoseTargets[pose] - 1;
            if (target < 0 || target >= static_cast<int32_t>(m_pDriverMorpher->Elements.size())) continue;
            float& weight = m_pDriverMorpher->Elements[target].Weight;
            if (weight != m_poseWeights[pose]) weight = m_poseWeights[pose];
        }
    // 11.
    EndEffectsFrame();
    // 12.
    UpdateRankBadge();
}

void RaceCar::UpdateLevelOfDetail() {
    // 1.
    if (!m_pScene) {
        // Without a scene there is no distance to measure. Only the main menu sets a level here;
        // in any other state the car keeps the one it had.
        if (std::strcmp(RaceCarStateName(), "GS_MenuMain") == 0) m_lod = g_deviceDetailSettings.menuCarDetailLevel;
        return;
    }
    // 2.
    vector3df camera;
    // Without a camera the previous level stays in force, so the car does not jump between models.
    if (!activeCameraPosition(camera)) return;
    // The order of the cases matters. The local car takes its configured level, and a halted car
    // whose crash partner is car 0 gets the full model even beyond the hide limit. Only the
    // remaining cars are judged by distance, and the shared view may still override that for
    // remote ones.
    if (IsLocalPlayer()) {
        // 3.
        m_lod = g_deviceDetailSettings.playerCarDetailLevel;
    } else if ((m_stateWord & kStateHalted) && m_crashPartner &&
               m_crashPartner == static_cast<DrivingModel*>(raceenv::Car(0))) {
        // 4.
        m_lod = kLodFull;
    } else {
        // 5.
        m_lod = LodForDistance(g_deviceDetailSettings.deviceRow, (m_position - camera).getLengthSQ());
    }
    // 6.
    if (raceenv::SharedView() && race_car_frame::remoteMode(m_controlMode)) m_lod = kLodFull;
}

void RaceCar::UpdateVisibility(int dtMs) {
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    // 1.
    const bool viewed = IsViewedCar();
    const bool inRace = inRacePhase();
    const bool remote = race_car_frame::remoteMode(m_controlMode);
    const bool shared = raceenv::SharedView();
    // 2.
    bool inView = m_bShown;
    // Outside a race m_bShown alone decides. In a race the frustum test has the last word, and a
    // remote car is tested even while m_bShown is false.
    if (inRace) {
        inView = false;
        if (m_bShown || remote) {
            if (hooks.inFrustum)
                inView = hooks.inFrustum(*this);
            else
                inView = SceneCamera::IsBoxVisible(m_box.m_bounds);
        }
    }
    // 3.
    if (m_lod == kLodNone || (!inView && !remote)) {
        // Leaving here skips the wheel poses, shadows and rank marker as well. A remote car
        // outside the view does not take this exit unless its level is kLodNone.
        for (scene::ISceneNode* node : m_pNodes)
            if (node && node->isVisible()) node->setVisible(false);
        return;
    }
    // 4.
    const int lod = m_lod;
    const bool detail = lod > 1;
    const bool plain = !(m_flags & kFlagNoLodMorphers) && !(m_featureWord & kFeatureInterior);
    // The high-resolution wheels appear only outside a race at kLodHigh. During a race the normal
    // wheels serve at every detailed level.
    const bool normalWheels = inRace || lod != kLodHigh;
    // The mask checks two bits at once: bit 0 must be set and bit 4 clear. Flags 0x01 light the
    // lamps, flags 0x11 do not. The stop lights use bits 1 and 5 the same way.
    const bool headLights = detail && (m_flags & 0x11) == 1;
    const bool stopLights = detail && (m_flags & 0x22) == 2;
    const bool interiorTest = plain || lod < 2;
    const bool local = IsLocalPlayer();
    const bool projectedShadow = m_pMorphShadowNode || m_pShadowNode;
    auto wanted = [&](int i) -> bool {
        switch (i) {
        // The level doubles as a node index, so the level constants and these four node indices
        // must keep matching values. At most one of the models is shown.
        case kBoxRes: case kLowRes: case kFullRes: case kHiRes: return lod == i;
        // A car that is not plain shows its interior from level 2 up. The local car shows it there
        // even when plain.
        case kInterior: case kInteriorBack: case kSeats: case kSeatsBack: return !interiorTest || (local && lod > 1);
        case kDriver:
            // In a race m_bVisible is enough at any level. Outside one, the car must also be
            // detailed and not plain. At level 2 the local car's driver is wanted regardless of
            // m_bVisible.
            return (inRace && m_bVisible) || (lod > 1 && m_bVisible && !plain) || (local && lod == 2);
        case kGlowHead: case kLightsHeadOn: return headLights;
        case kGlowReverse: return false;
        case kGlowStop: case kLightsStopOn: return stopLights;
        // The flat plane stands in for a projected shadow when the car has none. This is a first
        // choice; the shadow step further down can change it again.
        case kShadowPlane: return (detail && !projectedShadow) || shared;
        case kBrakeL: case kBrakeR: return lod > 0;
        case kRank: return inRace && !viewed && RaceTypeShowsRankMarkers(raceenv::RaceType());
        case kGlassLights: case kDamageEffect: return detail;
        default: break;
        }
        // The range tests rely on the node enumeration keeping each group of wheel, rim and
        // particle nodes contiguous and in this order.
        if (i >= kRimFL && i <= kWheelBR) return detail && normalWheels;
        if (i >= kRimHiResFL && i <= kWheelHiResBR) return !normalWheels;
        if (i >= kParticleWheelFL && i <= kParticleFireR) return detail;
        return false;
    };
    scene::ISceneNode* rank = m_pNodes[kRank];
    // Sampled before the loop, which may hide the marker; the countdown at the end needs to know
    // whether it was showing on entry.
    const bool rankWasShown = rank && rank->isVisible();
    // 5, 6.
    for (int i = 0; i < kNodeCount; ++i) {
        scene::ISceneNode* node = m_pNodes[i];
        if (!node) continue;
        const bool want = wanted(i);
        // The skip bit goes only on a node that was already hidden and stays hidden. A node hidden
        // in this pass has the bit cleared below and receives it on the next pass.
        if (node->isVisible() == want) {
            if (!want && HiddenNodeSwitch) node->setFlag(kSkipBit, true);
            continue;
        }
        if (i == kGlowStop || i == kLightsStopOn)
            node->setScale(want ? vector3df(m_stopLightScale[0], m_stopLightScale[1], m_stopLightScale[2])
                                : vector3df(0.f, 0.f, 0.f));
        node->setVisible(want);
        if (HiddenNodeSwitch) node->setFlag(kSkipBit, false);
    }
    // 7.
    float a = 0.f;
    if (carenv::StateId() != kGameStateStraightWheels) {
        // Local and remote cars take the direction from m_steer and the size from the driving
        // model's angle. Other cars use the share of their maximum: steer 10 of 40 gives 0.25,
        // which the normal scale below turns into 0.087 radians, or 5 degrees. A zero maximum
        // gives straight wheels instead of a division by zero.
        if (local || remote)
            a = (m_steer < 0.f ? -1.f : m_steer > 0.f ? 1.f : 0.f) * DrivingModel::m_frontWheelAngle;
        else
            a = m_maxSteerAngle != 0.f ? m_steer / m_maxSteerAngle : 0.f;
        const int mode = m_controlMode;
        if ((m_stateWord & kStateSteerAssist) && (mode == kModePlayer || remote)) {
            // The scales are 20 and 45 degrees in radians. The visual offset is in degrees and is
            // subtracted: with a at 1, the wider scale and an offset of 10, the wheels stand at 35
            // degrees.
            const float k = m_bDriftTest ? 0.349066f : 0.785398f;
            a = a * k + m_visualSteerOffset * race_car_frame::kPi / -180.f;
        } else {
            a *= 0.349066f;
        }
    }
    // 8.
    const quaternion steer(0.f, std::sin(a / 2.f), 0.f, std::cos(a / 2.f));
    // The class qualifier matters. CarModel's front angle is the rolling angle here, while
    // DrivingModel's member of the same name fed the steering above.
    const float r = CarModel::m_rearWheelAngle, f = CarModel::m_frontWheelAngle;
    const quaternion rear(-std::sin(r / 2.f), 0.f, 0.f, std::cos(r / 2.f));
    const quaternion front(-std::sin(f / 2.f), 0.f, 0.f, std::cos(f / 2.f));
    // The front rims roll and steer, so they need both rotations combined. The front kWheel nodes
    // below get the steering alone, and the rear rims only roll.
    const quaternion frontRim = hamilton(front, steer);
    // 9.
    quaternion body;
    GetBodyOrientationRotation(&body, true, true);
    if (m_BodyRootNode) {
        m_BodyRootNode->setPosition(vector3df(0.f, m_bodyHeight + m_suspensionOffset, 0.f));
        m_BodyRootNode->setRotation(body);
    }
    // 10.
    if (inRace && lod > 1) {
        auto turn = [&](int i, const quaternion& q) {
            if (m_pNodes[i]) m_pNodes[i]->setRotation(q);
        };
        turn(kRimFL, frontRim);
        turn(kRimFR, frontRim);
        turn(kRimBL, rear);
        turn(kRimBR, rear);
        turn(kWheelFL, steer);
        turn(kWheelFR, steer);
        // The node pointers are untyped and must have been stored as ISceneNode pointers, because
        // a cast from void cannot adjust for a derived class. Only the height changes, so each
        // wheel keeps its place along X and Z.
        for (const Wheel& wheel : m_wheels)
            for (void* p : {wheel.wheelNode, wheel.rimNode})
                if (auto* node = static_cast<scene::ISceneNode*>(p)) {
                    const vector3df at = node->getPosition();
                    node->setPosition(vector3df(at.X, wheel.suspension, at.Z));
                }
    }
    // 11.
    scene::ISceneNode* shadow = m_pMorphShadowNode ? m_pMorphShadowNode : m_pShadowNode;
    if (shadow && lod >= 2 && m_pRootNode && m_pRootNode->isVisible()) shadow->setVisible(true);
    scene::ISceneNode* plane = m_pNodes[kShadowPlane];
    if ((!shadow || !shared) && plane) {
        // Outside the shared view the plane disappears from 150 units above the ground upwards and
        // while the car is halted.
        const bool showPlane = shared || (m_heightAboveGround < 150.f && !(m_stateWord & kStateHalted));
        const TrackScene* track = hooks.pauseLook ? nullptr : GetCurrentTrackScene();
        const bool pauseLook = hooks.pauseLook ? hooks.pauseLook() : (track && track->m_bPauseLook);
        if (sDriverType == 1 && inRace && !pauseLook && m_pReflectionPlane) {
            if (g_deviceDetailSettings.carReflection) {
                plane->setVisible(showPlane);
                // The reflection needs a detailed model and a visible plane, except in the shared
                // view, which forces it on. It is updated only on frames in which it shows.
                const bool reflect = shared || (lod > 1 && showPlane);
                m_pReflectionPlane->setVisible(reflect);
                if (auto* reflection = dynamic_cast<ReflectionPlaneNode*>(m_pReflectionPlane); reflection && reflect)
                    reflection->update(m_heightAboveGround, m_groundLight);
            } else {
                plane->setVisible(showPlane);
            }
        } else {
            plane->setVisible(showPlane);
            if (g_deviceDetailSettings.carReflection && m_pReflectionPlane) m_pReflectionPlane->setVisible(false);
        }
    }
    if (shadow && shared) shadow->setVisible(true);
    // With a projected shadow in the shared view the block above is skipped, so the plane is
    // switched on here.
    if (shared && plane) plane->setVisible(true);
    // 12.
    const bool rankShown = rank && rank->isVisible();
    // A marker the loop has just hidden is shown again until its countdown runs out, so it lingers
    // for about 3 seconds. At 16 ms a frame, 3000 falls to 2984 and so on. The final branch rearms
    // the countdown once the marker is really gone.
    if (rankShown && inRace && !viewed) {
        OrientRankMarker();
    } else if (rank && !rankShown && rankWasShown && inRace && !viewed && m_positionChangeMs > 0) {
        rank->setVisible(true);
        m_positionChangeMs -= dtMs;
        OrientRankMarker();
    } else {
        m_positionChangeMs = 3000;
    }
}

void RaceCar::OrientRankMarker() {
    scene::ISceneNode* rank = m_pNodes[kRank];
    // The camera of the game's render set-up.
    GameSceneManager* manager = GetGameSceneManager();
    scene::ICameraSceneNode* camera = manager ? manager->getActiveCamera() : nullptr;
    if (!rank || !camera) return;
    const vector3df from = camera->getAbsolutePosition();
    vector3df c = camera->getTarget() - from;
    // Height is dropped so that only headings are compared. A camera looking straight down leaves
    // a zero vector, which must not be normalised.
    c.Y = 0.f;
    if (c.getLengthSQ() > 0.f) c.normalize();
    vector3df v = ToWorld(vector3df(0.f, 0.f, -1.f));
    v.Y = 0.f;
    if (v.getLengthSQ() > 0.f) v.normalize();
    // Rounding can carry the sum slightly past 1 or -1, where acos returns NaN and would spoil the
    // rotation; the clamp prevents that.
    const float ang = std::acos(std::clamp(c.Z * v.X + c.X * v.Z, -1.f, 1.f));
    // The marker grows with camera distance so that it stays readable: scale 1 at 1000 units, 2.5
    // at 8000, and a little below 1 when nearer.
    const float s = ((from - m_position).getLength() - 1000.f) * 1.5f / 7000.f + 1.f;
    rank->setScale(vector3df(s, s, 0.f));
    const float turn = -(ang - race_car_frame::kPi / 2.f);
    rank->setRotation(quaternion(0.f, std::sin(turn / 2.f), 0.f, std::cos(turn / 2.f)));
}

void RaceCar::UpdateLighting() {
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    // 1.
    for (int c = 0; c < 3; ++c) {
        float sum = 0.f;
        // The target is the mean over the wheels: samples of 1, 1, 0.5 and 0.5 give 0.75. The
        // fixed divisor expects four wheels. The target has to be ready before UpdateGroundLight
        // runs.
        for (const Wheel& wheel : m_wheels) sum += wheel.light[c];
        m_groundLightTarget[c] = sum / 4.f;
    }
    if (RaceCarInRaceState()) {
        // 3.
        UpdateGroundLight(GetSpeed(false));
        // 4, 5.
        const bool bright = m_groundLight[0] >= 0.95f && m_groundLight[1] >= 0.95f && m_groundLight[2] >= 0.95f;
        float u = bright ? 1.f : 0.75f;
        if (IsLocalPlayer()) {
            // Unset hooks: the current track scene's light (dynamic where its sun is hidden).
            TrackScene* lit = GetCurrentTrackScene();
            if (hooks.dynamicLight ? hooks.dynamicLight() : (lit && lit->m_bSunHidden)) {
                const float m = (m_groundLight[0] + m_groundLight[1] + m_groundLight[2]) / 3.f;
                // The clamp comes before the conversion because turning a negative float into an
                // unsigned integer is undefined. Component 0 lands in the lowest byte and the top
                // byte is full: a light of 0.5 throughout packs to 0xFF7F7F7F.
                const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v * 255.f, 0.f, 255.f)); };
                const uint32_t colour = byte(m_groundLight[0]) | byte(m_groundLight[1]) << 8 |
                                        byte(m_groundLight[2]) << 16 | 255u << 24;
                // The factor rises from 0.75 in darkness and meets 1 at a mean of 0.25, so there
                // is no jump. A mean of 0.1 gives 0.85.
                u = m > 0.25f ? 1.f : std::max(m, 0.f) + 0.75f;
                if (hooks.setCarLight)
                    hooks.setCarLight(colour, u);
                else if (lit)
                    lit->SetCarLight(colour, u);
            } else if (hooks.resetCarLight) {
                if (bright)
                    hooks.resetCarLight(0.f, 1.f, 1.f);
                else
                    hooks.resetCarLight(1.f, 0.75f, 0.f);
            } else if (lit) {
                lit->SetCarLightOverride(!bright, bright ? 1.f : 0.75f, bright ? 1.f : 0.f);
            }
        }
        scene::ISceneNode* mesh = m_pNodes[kHiRes] ? m_pNodes[kHiRes] : m_pNodes[kFullRes];
        setColour(mesh, 1.f, m_baseColor[0] * u, m_baseColor[1] * u, m_baseColor[2] * u);
    }
    // 6.
    if (scene::ISceneNode* driver = m_pNodes[kDriver]) {
        // UpdateCrashEffects runs earlier in UpdateFrame, so the driver turns white in the same
        // frame in which the crash effect starts, and returns to the base colour when it ends.
        if (m_bCrashEffectShown)
            setColour(driver, 1.f, 1.f, 1.f, 1.f);
        else
            setColour(driver, 1.f, m_baseColor[0], m_baseColor[1], m_baseColor[2]);
    }
}

void RaceCar::UpdateCrashEffects() {
    const bool crashed = (m_stateWord & kStateHalted) != 0;
    scene::ISceneNode* damage = m_pEffectNodes[0];
    scene::ISceneNode* impact = m_pEffectNodes[1];
    // The shown flag makes both branches act on the change only. Without it the start clips would
    // restart on every frame of a crash.
    if (crashed && !m_bCrashEffectShown) {
        if (impact) {
            impact->setPosition(m_impactPosition);
            // Already the half angle the quaternion needs: an impact along +X has a heading of 90
            // degrees and gives 45 here. Only the heading counts; any vertical part of the
            // direction is ignored.
            const float h = std::atan2(m_impactDirection.X, m_impactDirection.Z) * 0.5f;
            quaternion q(0.f, std::sin(h), 0.f, std::cos(h));
            const float length = std::sqrt(q.Y * q.Y + q.W * q.W);
            if (length != 1.f && length > 0.f) q.normalize();
            impact->setRotation(q);
        }
        if (damage) damage->setVisible(true);
        playClip(m_pEffectAnimators[0], "start");
        if (impact) impact->setVisible(true);
        playClip(m_pEffectAnimators[1], "start");
        m_bCrashEffectShown = true;
    } else if (!crashed && m_bCrashEffectShown) {
        playClip(m_pEffectAnimators[0], "idle");
        if (damage) damage->setVisible(false);
        playClip(m_pEffectAnimators[1], "idle");
        if (impact) impact->setVisible(false);
        m_bCrashEffectShown = false;
    }
}

// ---- reset and placement ----

void RaceCar::ResetRace() {
    // 1.
    m_bOutFlag = false;
    if (Game* game = Game::GetInstance()) {
        // This is still the control mode from before the reset, as the new one is assigned further
        // down. The remote test for the reset values also sees the earlier mode.
        const bool ai = m_controlMode == kModeAI;
        m_ruleValueA = ai ? game->m_nGroupBValue : game->m_nGroupAValue;
        m_ruleValueB = ai ? game->m_nGroupBLimit : game->m_nGroupALimit;
    }
    m_bDone = false;
    if (m_pRootNode) m_pRootNode->setVisible(true);
    // 2.
    m_chrono.Clear();
    m_aiDriver.Reset(true);
    // 3.
    m_nitroTimers = {};
    m_racePosition = 1;
    m_takedownCount = 0;
    m_raceProgress = 0;
    m_collectedAmount = 0.f;
    // Called after the race position has gone back to 1, so the badge is refreshed from the reset
    // value.
    UpdateRankBadge();
    // 4.
    ResetEffects();
    m_checkpointCount = 0;
    m_raceTimeMs = 0;
    m_finishTimeMs = -1;
    m_bRacingAtEnd = false;
    m_actionTimerMs = 0;
    std::fill(std::begin(m_actionValues), std::end(m_actionValues), 0);
    m_bActionFlags[0] = false;
    // 5.
    m_groundType = 0;
    m_groundMaterial = -1;
    m_groundSubType = 0;
    m_nitroFlickerMs = -1.f;
    m_bActionFlags[1] = false;
    m_bNitroStarted = m_bNitroLoopRunning = m_bNitroStopped = m_bNitroFlameShown = m_bNitroIntroPending = false;
    m_nitroLevel = -1;
    m_nitroBoostMs = 0;
    m_actionRecordA = 0.f;
    m_bActionRecordFlag = true;
    m_actionVec[0] = 0.f;
    m_actionRecordB = m_actionRecordC = 0.f;
    m_eventCount = 0;
    m_handledCrash = 0;
    // 6.
    m_shownRank = -1;
    for (auto& row : m_actionTrafficFlags) std::fill(std::begin(row), std::end(row), false);
    // 7.
    m_resetValues[0] = 32.1f;
    if (!race_car_frame::remoteMode(m_controlMode)) {
        m_resetValues[1] = 32.f;
        m_resetValues[2] = 0.f;
    }
    // 8.
    std::fill(std::begin(m_navLineUsed), std::end(m_navLineUsed), false);
    // 9.
    SetControlMode(ResetControlMode(m_carIndex));
    // 10.
    for (int i = 0; i < 6; ++i) playClip(m_pNitroFlameAnimators[i], "idle");
    // 11.
    for (int i = 8; i < 12; ++i) m_emitterLevel[i] = 0.f;
    m_idleTimeMs = 4001;
    m_boostTimeMs = 1001;
    m_nitroFlameFirst = 0;
    m_actionScore = 0.f;
    m_bActionFlags[2] = false;
    m_actionHeight = 0.f;
    // 12.
    LogicCar::ResetRace();
}

// A slot outside 0 to 5 keeps the current grid slot. The race reset runs before the line is looked
// up, so it happens even when the car cannot be placed.
void RaceCar::PlaceOnStartLine(int slot, bool onCentreRoute, bool atLineEnd) {
    // 1.
    if (slot >= 0 && slot <= 5) m_gridSlot = slot;
    // 2.
    ResetRace();
    // 3.
    NavLineManager& nav = *NavLineManager::ManageInstance();
    const int line = NavLineManager::kFirstStartLine + m_gridSlot;
    // Two points are the minimum, since the heading comes from the difference between neighbours.
    // An absent line counts as having none.
    const int points = nav.GetLine(line) ? nav.GetPointCount(line) : 0;
    if (points < 2) {
        os::Log::writef(1, "car %i: the track has no start line for slot %i; the car stays where it is", m_carIndex,
                        m_gridSlot);
        return;
    }
    SetNavLine(line, false);
    SetNavPoint(1, true);
    // 4.
    const vector3df p = atLineEnd ? nav.GetPoint(line, points - 1) : nav.GetPoint(line, 0);
    // Both cases point along the line's running direction: from the last but one point to the last
    // at its end, from the first to the second at its start.
    const vector3df direction = atLineEnd ? p - nav.GetPoint(line, points - 2) : nav.GetPoint(line, 1) - p;
    // 5. The signed heading of the direction; the placement turns by its negative, through degrees.
    const float yaw = -std::atan2(direction.X, direction.Z);
    ResetDrive();
    const float degrees = yaw * 180.f / race_car_frame::kPi;
    // The two negations cancel. A direction along +X gives a yaw of -90 degrees, and the placement
    // receives +90 degrees in radians.
    SetPlacement(p, vector3df(-0.f, degrees * -race_car_frame::kPi / 180.f, -0.f), true, true);
    // 6.
    if (carenv::NetworkGame()) ClearNetCorrection();
    // 7.
    if (onCentreRoute) SetNavLine(NavLineManager::kCentreRoute, true);
    // 8.
    SetLap(0);
}
