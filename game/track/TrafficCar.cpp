/*
 * Runs one traffic car from placement to removal. Place puts it on a line and enables it, which
 * resets its timers; Drive then steers, sets the speed, steps the physics and counts the timers
 * down in a fixed order. Hits come in through OnHitByCar, which starts a lane change or, late in
 * one, the despawn countdown. The car doesn't retire itself: it sets m_bRemove, and the manager's
 * next update disables it. Model 0 is the special case, with its own base speed, no explosion and
 * no pass-by sounds.
 */
#include "track/TrafficCar.h"

#include "track/NavLineManager.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "race/CarRaceHooks.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/ScriptManager.h"

#include "core/DebugOverlay.h"
#include "core/Game.h"

#include "IDevice.h"
#include "collada/CColladaDatabase.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNodeAnimator.h"
#include "os.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

using zorvik::core::vector3df;
namespace collada = zorvik::collada;
namespace scene = zorvik::scene;

namespace {

constexpr float kRadToDeg = 57.29578f;

NavLineManager& Nav() { return *NavLineManager::ManageInstance(); }

namespace traffic_car {
zorvik::video::IVideoDriver* gameDriver() {
    Game* game = Game::GetInstance();
    zorvik::IDevice* device = game ? game->GetDevice() : nullptr;
    return device ? device->getVideoDriver() : nullptr;
}
} // namespace traffic_car

scene::ISceneNode* sceneManagerRoot() {
    Game* game = Game::GetInstance();
    scene::ISceneManager* manager = game ? game->GetSceneManager() : nullptr;
    return manager ? manager->getRootSceneNode() : nullptr;
}

// A dot in front of the last slash belongs to a folder, so "a.b/car" comes back unchanged, while
// "a/car.bdae" gives "a/car".
std::string withoutExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

} // namespace

uint32_t TrafficStartupSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

TrafficHooks& GetTrafficHooks() {
    static TrafficHooks hooks;
    return hooks;
}

// Seeded from the clock on first use; SetSeed overwrites the state. All cars draw from this one
// sequence, so adding, removing or reordering a draw changes the values that later draws get.
TrafficRandom& TrafficCar::Random() {
    static TrafficRandom random{TrafficStartupSeed()};
    return random;
}

TrafficRandom& TrafficCar::PassBySoundRandom() {
    static TrafficRandom random{TrafficStartupSeed()};
    return random;
}

// LoadModel comes first because LoadExplosion hangs its effect on the root node. The car starts
// disabled and waits for Place.
TrafficCar::TrafficCar(int model, TrackScene* scene, int carIndex)
    : LogicCar(true, model, scene, carIndex, kModeAI, nullptr, -1), m_model(model), m_bSpecial(model == 0) {
    LoadModel();
    m_baseSpeed = m_bSpecial ? m_trafficBaseSpeed : kDefaultBaseSpeed;
    SetEnabled(false);
    if (!m_bSpecial && m_pRootNode) LoadExplosion();
}

// Gives back the two references LoadExplosion took with grab. The animator is detached from the
// node before its reference is dropped, while both are still alive.
TrafficCar::~TrafficCar() {
    if (m_explosionNode) {
        if (m_explosionAnimator) {
            m_explosionNode->removeAnimator(m_explosionAnimator);
            m_explosionAnimator->drop();
            m_explosionAnimator = nullptr;
        }
        m_explosionNode->remove();
        m_explosionNode->drop();
        m_explosionNode = nullptr;
    }
}

// Each early return leaves the car without a root node, which is why the other methods test
// m_pRootNode before using it. The suffix takes the place of the part's extension: "x.bdae" is
// loaded as "x_IPAD2.bdae".
void TrafficCar::LoadModel() {
    TrafficManager* catalogue = TrafficManager::FindInstance();
    if (!catalogue) return;
    // The false makes the pointer take over the reference that OpenPart returns instead of adding
    // another.
    boost::intrusive_ptr<zorvik::io::IReadFile> part(catalogue->OpenPart(m_model, catalogue->GetModelPart()), false);
    if (!part || !part->getFileName()) return;
    const std::string fileName = withoutExtension(part->getFileName()) + kModelSuffix;
    zorvik::video::IVideoDriver* driver = traffic_car::gameDriver();
    if (!driver) return;
    boost::intrusive_ptr<collada::CRootSceneNode> root =
        collada::CColladaDatabase::constructScene(fileName.c_str(), driver, nullptr, RaceCarColladaFactory());
    if (!root) {
        zorvik::os::Log::write("- Error - File not found   -", fileName.c_str(), 3);
        return;
    }
    SetRootNode(root.get());
    if (scene::ISceneNode* parent = sceneManagerRoot()) parent->addChild(m_pRootNode);
}

void TrafficCar::LoadExplosion() {
    zorvik::video::IVideoDriver* driver = traffic_car::gameDriver();
    if (!driver || !m_pRootNode) return;
    boost::intrusive_ptr<collada::CSceneNodeAnimator> animator;
    boost::intrusive_ptr<collada::CRootSceneNode> effect =
        collada::CColladaDatabase::constructScene(kExplosionFile, driver, &animator, RaceCarColladaFactory());
    if (!effect) return;
    m_explosionNode = effect.get();
    // The local pointer gives up its reference on return, so the member needs one of its own; the
    // destructor drops it.
    m_explosionNode->grab();
    m_pRootNode->addChild(m_explosionNode);
    // Relative to the car's root node, so the effect moves and turns with the car.
    m_explosionNode->setPosition(vector3df(0.f, 80.f, 150.f));
    if (animator) {
        m_explosionAnimator = animator.get();
        m_explosionAnimator->grab();
    }
    // Hidden until UpdateVisibility finds the car crashed.
    m_explosionNode->setVisible(false);
}

void TrafficCar::PlayExplosionClip(const char* clip) {
    if (!m_explosionAnimator) return;
    const RaceCarRaceHooks& race = GetRaceCarRaceHooks();
    if (race.playClip)
        race.playClip(m_explosionAnimator, clip, false);
    else
        m_explosionAnimator->setClipByName(clip);
}

// Looks in the hook, then the car's own scene, then the game's current scene. The result can be
// null.
LogicCar* TrafficCar::RaceCar0() const {
    const TrafficHooks& hooks = GetTrafficHooks();
    if (hooks.raceCar0) return hooks.raceCar0();
    if (m_pScene) return m_pScene->GetRaceCar(0);
    Game* game = Game::GetInstance();
    Scene* current = game ? game->GetScene() : nullptr;
    return current ? current->GetRaceCar(0) : nullptr;
}

bool TrafficCar::CameraFollows() const {
    TrackScene* scene = m_pScene ? m_pScene : GetCurrentTrackScene();
    const SceneCamera* camera = scene ? scene->GetActiveCamera() : nullptr;
    return camera && camera->m_bFollowsTraffic && camera->m_nFollowedCar == m_carIndex;
}

void TrafficCar::SpawnReset() {
    m_laneChangeSteer = 0.f;
    m_spawnAgeMs = -1;
    m_despawnCountdownMs = 0;
    m_bRemove = false;
    // Starting at the full repeat time lets a fresh car play its first pass-by without waiting
    // five seconds.
    m_passByTimerMs = kPassByRepeatMs;
    m_laneChangeMs = 0.f;
    m_bScored = false;
}

// The sound and visibility part of Drive, without moving the car. The timer has to advance first
// because UpdatePassBySound tests it.
void TrafficCar::UpdateControls(int dtMs) {
    if (!IsActive()) return;
    m_passByTimerMs += dtMs;
    UpdatePassBySound(RaceCar0());
    UpdateVisibility();
}

void TrafficCar::SetMorphWeight(int channel, float weight) {
    (void)channel;
    (void)weight;
}

float TrafficCar::GetMorphWeight(int channel) {
    (void)channel;
    return 0.f;
}

void TrafficCar::ResetRace() {
    SpawnReset();
    SetControlMode(kModeAI);
    LogicCar::ResetRace();
}

void TrafficCar::SetEnabled(bool enabled) {
    // The base call has to come first, since IsActive below must see the new state. Enabling a car
    // that is already active resets its timers again.
    LogicCar::SetEnabled(enabled);
    if (IsActive()) {
        SpawnReset();
        // Drive consumes this flag at its very end to show the node once.
        m_flagWord |= kFlagShowNode;
    }
}

void TrafficCar::SetShadowVisible(bool on) {
    if (!m_pRootNode) return;
    if (scene::ISceneNode* shadow = m_pRootNode->getSceneNodeFromName("Shadow")) shadow->setVisible(on);
}

// A hit car is immune from 200 to 1000 ms after the hit, both ends included. At 199 ms it can
// still be hit, and at 1001 ms it can be hit again.
bool TrafficCar::CanBeHit() { return !(Hit() && m_hitTimeMs >= 200 && m_hitTimeMs <= 1000); }

// Callers test that no countdown is running, otherwise each further hit would push the removal
// back by another 2500 ms. Setting the hit time to 0 also restarts the window CanBeHit looks at.
void TrafficCar::DespawnSteps() {
    SetState(kCrashDespawn, false);
    m_despawnCountdownMs = kDespawnMs;
    m_hitTimeMs = 0;
}

void TrafficCar::StartDespawn() {
    if (m_despawnCountdownMs <= 0) DespawnSteps();
}

// What a hit does depends on the time left in the lane change. With none left it starts one of 675
// ms; with 275 ms or more left it is ignored; with less it starts the despawn. A second hit after
// 300 ms of steering (375 left) does nothing, while one after 450 ms (225 left) wrecks the car.
void TrafficCar::OnHitByCar(LogicCar* other) {
    if (m_laneChangeMs > 0.f && m_laneChangeMs < static_cast<float>(kLateLaneChangeMs)) {
        if (m_despawnCountdownMs <= 0) DespawnSteps();
        return;
    }
    if (m_laneChangeMs != 0.f) return;
    // The size lies between 0.35 and 0.55; a draw of 0.5 gives 0.45. The sign is chosen below, and
    // only the TestFlagPair case takes a second draw from the shared generator.
    m_laneChangeSteer = 0.35f + 0.2f * Random().Second();
    bool negative;
    if (TestFlagPair(other))
        negative = (Random().First() & 1u) != 0; // bit 16 of the state
    else
        negative = (m_stateWord & kStateContactSidePlus) != 0;
    if (negative) m_laneChangeSteer = -m_laneChangeSteer;
    m_laneChangeMs = static_cast<float>(kLaneChangeMs);
}

void TrafficCar::Place(bool reverse, bool openFlag, int line, int point, const vector3df& position) {
    const vector3df direction = Nav().GetSegmentDirection(line, point, reverse);
    // Turns the line's direction into a heading measured from +Z towards +X, in the range above 0
    // up to 2 pi. Direction +X gives pi/2 and -X gives -pi/2, which is lifted to 3 pi/2. Straight
    // along +Z gives 0, which becomes 2 pi.
    double h = std::fmod(3.14159265358979323846 / 2.0 - std::atan2(direction.Z, direction.X), 2.0 * 3.14159265358979323846);
    if (h <= 0.0) h += 2.0 * 3.14159265358979323846;
    vector3df angles(0.f, static_cast<float>(h), 0.f);
    SetPlacement(position, angles, false, true);
    SetNavLine(line, false);
    m_navPoint = -1;
    SetNavPoint(point, false);
    m_bDespawnAtLineEnd = openFlag;
    // Enabling runs SpawnReset, so timers left over from the car's previous run end here.
    SetEnabled(true);
    UpdateProgressOnLine();
}

// remaining must be measured with the same includeClosing as the distances taken here, or the gaps
// are wrong. A special car ignores both the player and the traffic ahead.
float TrafficCar::ComputeTargetSpeed(bool includeClosing, float remaining) {
    if (m_bSpecial) return m_baseSpeed;
    float angle = 90.f;
    if (LogicCar* player = RaceCar0()) angle = GetHeadingAngleTo(*player) * kRadToDeg;
    // Runs from 120 at 0 degrees to 17 at 180. Without a player the angle stays at 90, which gives
    // 68.5.
    float speed = 17.f + 103.f * (180.f - angle) / 180.f;
    TrafficManager* manager = TrafficManager::FindInstance();
    const int count = manager ? manager->GetTrafficCarCount() : 0;
    for (int i = 0; i < count; ++i) {
        TrafficCar* other = manager->GetCar(i);
        if (!other || other == this || !other->IsActive() || other->m_navLine != m_navLine) continue;
        const float theirs = Nav().GetDistanceToLineEnd(m_navLine, other->m_navPoint, other->m_position, includeClosing);
        // A car ahead has less line left than this one, so its gap is positive: 5000 against 4000
        // units is 10 metres. Cars level or behind give 0 or less and are skipped.
        const float gap = (remaining - theirs) / 100.f;
        if (gap <= 0.f) continue;
        // The factors of several cars multiply: one at 15 m and one at 25 m leave 0.25 * 0.5 =
        // 0.125 of the speed. A car closer than 8 m sets 0, which no later factor can raise.
        if (gap < 8.f)
            speed = 0.f;
        else if (gap < 12.f)
            speed *= 0.12f;
        else if (gap < 20.f)
            speed *= 0.25f;
        else if (gap < 30.f)
            speed *= 0.5f;
    }
    return speed;
}

void TrafficCar::Drive(int dtMs) {
    if (!IsActive()) return;
    // 1.
    LogicCar::Update(dtMs);
    m_spawnAgeMs += dtMs;
    m_passByTimerMs += dtMs;
    // 2.
    const bool includeClosing = !m_bDespawnAtLineEnd;
    const float remaining = Nav().GetDistanceToLineEnd(m_navLine, m_navPoint, m_position, includeClosing);
    const float metres = std::fabs(remaining) / 100.f;
    const bool nearEnd = m_bDespawnAtLineEnd && metres < 2.f;
    // 3.
    if (m_pPlayerControl) m_pPlayerControl->m_lastSteer = 0.f;
    // A wrecked car, or one stopping at its line's end, doesn't steer, and its lane-change time
    // stands still as well.
    if (!Crashed() && !nearEnd) {
        float maxSteer = m_trafficSteerLimit;
        float target;
        if (m_laneChangeMs > 0.f) {
            maxSteer *= 0.6f;
            // Clamped to exactly 0, because OnHitByCar compares with 0 to decide whether a new
            // lane change may start.
            m_laneChangeMs = std::max(0.f, m_laneChangeMs - static_cast<float>(dtMs));
            target = m_laneChangeSteer;
        } else {
            target = ComputeLookAheadTarget(!m_bDespawnAtLineEnd);
        }
        float steer = std::clamp(-target, -maxSteer, maxSteer);
        // Cuts a change of side to a third so the car doesn't swing from left to right: after 0.1,
        // a wanted -0.09 becomes about -0.03. The next step, now on the same side, gets its full
        // value.
        if ((steer < 0.f) != (m_lastSteer < 0.f)) steer *= 0.33f;
        m_lastSteer = steer;
        AddAngular(vector3df(0.f, steer * kStepsPerSecond, 0.f), false);
    }
    // 4.
    if (Hit()) m_hitTimeMs += dtMs;
    // 5.
    UpdatePassBySound(RaceCar0());
    // 6.
    if (m_respawnMarker == -1) {
        if (Crashed())
            CrashStep(dtMs);
        else
            GroundStep(dtMs, false);
        // Cleared after the step, not before, so what was gathered since the last frame is still
        // there while the step runs.
        m_externalAccel.set(0.f, 0.f, 0.f);
        float target = nearEnd ? 0.f : ComputeTargetSpeed(includeClosing, remaining);
        // Stored before the slowdown at the line's end, so DebugLine shows the unscaled speed. At
        // 15 m from the end a target of 60 is stored, but 30 drives the car.
        m_trafficTargetSpeed = target;
        if (m_bDespawnAtLineEnd && metres < 30.f) target *= metres / 30.f;
        AddLinearImpulse(ToWorld(vector3df(0.f, kGroundPush, target * kStepsPerSecond)), false, false);
    }
    // 7.
    if (m_despawnCountdownMs >= 1) {
        // Reaching 0 only marks the car; the manager disables it in its own update. The test for 1
        // or more above keeps an idle countdown from marking it.
        m_despawnCountdownMs -= dtMs;
        if (m_despawnCountdownMs <= 0) {
            m_despawnCountdownMs = 0;
            m_bRemove = true;
        }
    }
    // 8.
    m_bDespawn = m_despawnCountdownMs > 0 || m_spawnAgeMs < kSpawnSettleMs;
    // 9.
    if (m_laneChangeMs > 0.f && m_laneChangeMs < static_cast<float>(kLateLaneChangeMs) &&
        (m_stateWord & kStateWallScrape) && m_despawnCountdownMs <= 0)
        DespawnSteps();
    // 10.
    if (nearEnd && !IsVisibleToCamera()) m_bRemove = true;
    // 11.
    UpdateWheelSpin();
    UpdateVisibility();
    // 12.
    if (m_flagWord & kFlagShowNode) {
        if (m_pRootNode) m_pRootNode->setVisible(true);
        m_flagWord &= ~static_cast<uint32_t>(kFlagShowNode);
    }
}

void TrafficCar::UpdatePassBySound(LogicCar* other) {
    if (carenv::RaceKind() == 1 || m_bSpecial) return;
    // Covers the repeat time after a pass-by and the whole despawn countdown, so a wreck stays
    // silent.
    if (m_passByTimerMs < kPassByRepeatMs || m_despawnCountdownMs > 0) {
        m_passBySound = -1;
        return;
    }
    const TrafficHooks& hooks = GetTrafficHooks();
    if (m_passBySound != -1 && hooks.isSoundPlaying && hooks.isSoundPlaying(m_passBySound)) return;
    // 640000 is 800 squared, which is 8 metres at the 100 units per metre used for the gaps;
    // comparing squares saves the root.
    if (!other || (other->m_position - m_position).getLengthSQ() >= kPassByDistanceSq) return;
    if (std::fabs(other->GetSpeed(false) - GetSpeed(false)) <= kPassBySpeedDifference) return;
    m_passByTimerMs = 0;
    const uint32_t draw = PassBySoundRandom().First();
    // Above 90 degrees the sound is one of ids 60 to 63, otherwise one of 64 to 68. Either way a
    // single draw is taken, from the generator kept apart for these sounds.
    const bool facing = GetHeadingAngleTo(*other) * kRadToDeg > 90.f;
    const int sound = facing ? kFirstLeftPassBy + static_cast<int>(draw & 3u)
                             : kFirstRightPassBy + static_cast<int>(draw % 5u);
    m_passBySound = sound;
    if (hooks.playSound3D) hooks.playSound3D(sound, m_position, false, 1.f);
}

// The first two steps read and change the state before the base step sees it. Once the respawn
// flag is cleared here, the base step no longer finds it set.
void TrafficCar::OnPhysicsEvents(int dtMs) {
    // 1.
    if (Hit() && !Crashed()) {
        m_hitTimerMs = 2000;
        std::fill(std::begin(m_hitValues), std::end(m_hitValues), 0.f);
        std::fill(std::begin(m_hitIds), std::end(m_hitIds), -1);
        if (m_bLocalCaused && carenv::RaceKind() != 1 &&
            (m_hitKind == kHitRammed || m_hitKind == kHitPushed || m_hitKind == kHitFell)) {
            if (ScriptManager* scripts = ScriptManager::FindInstance())
                scripts->AwardDrivingAction(dynamic_cast<RaceCar*>(RaceCar0()), 4, 0.f);
        }
    }
    // 2.
    if (m_stateWord & kStateRespawn) {
        ClearTouched();
        m_bRemove = true;
        ResetDrive();
        if (m_pRootNode) m_pRootNode->setVisible(false);
        m_stateWord &= ~static_cast<uint32_t>(kStateRespawn);
    }
    // 3.
    DrivingModel::RaceEventStep(dtMs);
}

bool TrafficCar::IsVisibleToCamera() const {
    // Tested before the hook, so a car without a detail level counts as unseen whatever the hook
    // would answer.
    if (m_lod == kLodNone) return false;
    const TrafficHooks& hooks = GetTrafficHooks();
    if (hooks.cameraSees) return hooks.cameraSees(*this);
    if (!m_pRootNode) return false;
    return SceneCamera::IsBoxVisible(m_pRootNode->getTransformedBoundingBox());
}

void TrafficCar::UpdateVisibility() {
    const TrafficHooks& hooks = GetTrafficHooks();
    vector3df camera;
    bool haveCamera = false;
    if (hooks.cameraPosition) {
        haveCamera = hooks.cameraPosition(camera);
    } else if (TrackScene* scene = m_pScene ? m_pScene : GetCurrentTrackScene()) {
        SceneCamera* active = scene->GetActiveCamera();
        if (active && active->GetCameraNode()) {
            camera = active->GetCameraNode()->getAbsolutePosition();
            haveCamera = true;
        }
    }
    if (haveCamera) {
        // The limit is 15000 units squared, or 150 metres. Without a camera position m_lod keeps
        // its last value.
        const bool far = (m_position - camera).getLengthSQ() > kVisibleDistanceSq;
        m_lod = (far || !IsActive() || m_bRemove) ? kLodNone : kLodLow;
    }
    // IsVisibleToCamera reads m_lod, so the level has to be set above first.
    if (m_pRootNode) m_pRootNode->setVisible(m_lod != kLodNone && IsVisibleToCamera());
    if (Crashed()) {
        // m_bExplosionShown makes this run once per wreck; otherwise the clip would restart on
        // each call.
        if (!m_bExplosionShown && m_explosionNode) {
            m_bExplosionShown = true;
            m_explosionNode->setVisible(true);
            PlayExplosionClip("start");
        }
    } else if (m_bExplosionShown) {
        m_bExplosionShown = false;
        PlayExplosionClip("idle");
        if (m_explosionNode) m_explosionNode->setVisible(false);
    }
}

std::string TrafficCar::DebugLine() {
    // snprintf cuts a longer line to 159 characters, so the buffer can't overflow.
    char text[160];
    if (!IsActive()) {
        std::snprintf(text, sizeof text, "%d.#%i inactive", m_carIndex, m_model);
        return text;
    }
    const int distance = static_cast<int>(GetTrackDistanceToCar(RaceCar0(), false) / 100.f);
    const int toEnd = static_cast<int>(Nav().GetDistanceToLineEnd(m_navLine, m_navPoint, m_position, false) / 100.f);
    std::snprintf(text, sizeof text, "%d.#%i %dm %.2f %.1f dist = %dm line(%d,%d) %s", m_carIndex, m_model, distance,
                  static_cast<double>(m_trafficTargetSpeed), static_cast<double>(m_lastSteer * kRadToDeg), toEnd,
                  m_navLine, m_navPoint, m_bDespawnAtLineEnd ? "despawn" : "");
    return text;
}

void TrafficCar::PrintDebug(int mode) {
    if (mode != kDebugMode) return;
    const TrafficHooks& hooks = GetTrafficHooks();
    const int height = hooks.screenHeight ? hooks.screenHeight() : sScreenHeight;
    TrafficManager* manager = TrafficManager::FindInstance();
    const int count = manager ? manager->GetTrafficCarCount() : 0;
    // Stacks the lines upwards from the bottom edge, 14 pixels each. With seven cars and a height
    // of 320, car 0 is drawn at 222 and car 6 at 306.
    const int y = height - 14 * (count - m_carIndex);
    const int colour = CameraFollows() ? 2 : 0;
    const std::string line = DebugLine();
    if (hooks.printDebug)
        hooks.printDebug(line, 0, y, colour);
    else
        PrintScreenDebug(line.c_str(), 0, y, colour);
}
