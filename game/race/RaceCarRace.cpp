// The race car's race state: position, out-of-play rule, nitro levels, the lap hook, wrecks,
// crashes and respawns, hits by cars and by traffic, and the local player's driving actions.
#include "race/RaceCar.h"
#include "track/TrackScene.h"

#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/PlayerControl.h"
#include "race/RaceCarRaceHooks.h"
#include "race/RaceCarRandom.h"
#include "race/RaceGlobals.h"
#include "race/ScriptManager.h"

#include "core/Game.h"
#include "track/NavLineManager.h"
#include "track/Scene.h"

#include "collada/CRootSceneNode.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/ITexture.h"

#include <cmath>
#include <cstring>

using namespace zorvik;
using zorvik::core::vector3df;

// The table is created on the first call and handed out by reference, so each caller sees the same
// hooks, and an entry set during a race takes effect at the next call that reads it.
RaceCarRaceHooks& GetRaceCarRaceHooks() {
    static RaceCarRaceHooks hooks;
    return hooks;
}

namespace raceenv {

RaceCarRaceHooks& Hooks() { return GetRaceCarRaceHooks(); }

// An installed hook replaces the scene lookup entirely. The result is null without a game or
// scene, and callers in this file treat index 0 as the player's car.
RaceCar* Car(int i) {
    if (Hooks().raceCar) return Hooks().raceCar(i);
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    return scene ? scene->GetRaceCar(i) : nullptr;
}

int CarCount() {
    if (Hooks().raceCarCount) return Hooks().raceCarCount();
    int n = 0;
    // With a car hook but no count hook, cars are probed from 0 up to the first null, with a
    // ceiling of 64. The indices must have no gap: cars at 0, 1 and 3 would count as 2.
    if (Hooks().raceCar) {
        while (n < 64 && Car(n)) ++n;
        return n;
    }
    // Car(n) without the hook: the scene's cars, the scene looked up once.
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    while (scene && n < 64 && scene->GetRaceCar(n)) ++n;
    return n;
}

int32_t Now() {
    if (Hooks().gameTime) return Hooks().gameTime();
    Game* game = Game::GetInstance();
    return game ? game->GetGameTime() : 0;
}

int RaceType() {
    if (Hooks().raceType) return Hooks().raceType();
    Game* game = Game::GetInstance();
    return game ? game->m_nRaceType : 0;
}

int CurrentTrack() {
    if (Hooks().currentTrack) return Hooks().currentTrack();
    Game* game = Game::GetInstance();
    return game ? game->m_nCurrentTrack : -1;
}

bool SharedView() {
    if (Hooks().sharedView) return Hooks().sharedView();
    Game* game = Game::GetInstance();
    return game && game->m_bSharedView;
}

void ChangeState(int state, int a, int b) {
    if (Hooks().changeState) return Hooks().changeState(state, a, b);
    if (Game* game = Game::GetInstance()) game->ChangeState(state, a != 0, b != 0);
}

RaceRecords* Records() {
    static RaceRecords none;
    return Hooks().records ? Hooks().records : &none;
}

ScriptManager* Scripts() { return ScriptManager::ManageInstance(); }

bool ProtectionFlag() { return Hooks().protectionFlag && Hooks().protectionFlag(); }

int TrafficCount() { return Hooks().trafficCount ? Hooks().trafficCount() : 0; }
LogicCar* Traffic(int i) { return Hooks().trafficCar ? Hooks().trafficCar(i) : nullptr; }
void StartDespawn(LogicCar& t) {
    if (Hooks().startDespawn) Hooks().startDespawn(t);
}

// Three conditions must hold together: the flag bit, control mode 0, 2 or 3, and a drift value
// below 250, so exactly 250 no longer counts. Drift scoring, drift distance and drift takedowns
// all use this one test.
bool Drifting(const DrivingModel& car) {
    const int mode = car.m_controlMode;
    return (car.m_flagWord & DrivingModel::kFlagDrifting) && (mode == 0 || mode == 2 || mode == 3) &&
           car.m_driftValue < 250;
}

} // namespace raceenv

namespace {

float distance(const vector3df& a, const vector3df& b) { return (a - b).getLength(); }

} // namespace

// ---- position, rules, queries ----

void RaceCar::SetRacePosition(int position) {
    // Setting the same position again must not restart the 3000 ms timer, or repeated calls would
    // keep it from running down.
    if (position == m_racePosition) return;
    m_positionChangeMs = 3000;
    m_racePosition = position;
}

// Rule 2 reads a flag set elsewhere; other rules compare the remaining count. Under rule 0 a car
// with a count of 1 is out after the next CountWreck lowers it to 0.
bool RaceCar::IsOut() const { return m_ruleValueA == 2 ? m_bOutFlag : m_ruleValueB < 1; }

// OnRaceEvents calls this once per crash. A wreck of the local car ends at the return, so the
// takedown part below concerns opponents only.
void RaceCar::CountWreck() {
    // 1.
    if (m_ruleValueA == 0 && carenv::RaceKind() != 1) m_ruleValueB -= 1;
    // 2.
    if (IsLocalPlayer()) {
        raceenv::Records()->AddWreck();
        m_eventCount += 1;
        return;
    }
    // 3.
    RaceCar* player = raceenv::Car(0);
    // The takedown is recorded only if the player's car was the last contact; the cast makes both
    // sides of the comparison the same pointer type.
    if (!player || m_lastContact != static_cast<DrivingModel*>(player)) return;
    raceenv::Records()->TakedownRecord(raceenv::Now(), m_carIndex);
    if (raceenv::Drifting(*player)) raceenv::Records()->DriftTakedown();
}

void RaceCar::SetVisible(bool visible) {
    m_bVisible = visible;
    if (m_pNodes[kDriver]) m_pNodes[kDriver]->setVisible(visible);
}

void RaceCar::SetMinReflection(bool on) {
    // The index is stored before the model is looked up, so the choice is kept even when the root
    // node is not a scene-file model.
    m_reflectionIndex = on ? 13 : 0;
    auto* model = dynamic_cast<collada::CRootSceneNode*>(m_pRootNode);
    if (!model) return;
    boost::intrusive_ptr<video::ITexture> reflection(m_pReflectionTextures[m_reflectionIndex]);
    for (u32 i = 0, n = model->getMaterialListSize(); i < n; ++i) {
        video::CMaterial* material = model->getMaterialAt(i);
        video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
        if (!renderer) continue;
        const u16 first = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
        if (first != 0xFFFF) {
            // The second search starts just past the first match, so it finds the second texture
            // parameter, which receives the reflection. 0xFFFF means not found; without the check
            // above, adding 1 to it would wrap to 0 and search from the start again.
            const u16 second = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE, static_cast<u16>(first + 1));
            if (second != 0xFFFF) material->setParameter(second, 0, reflection);
        }
        const char* name = material->getName().c_str();
        if (name && (std::strcmp(name, "Body_Refl") == 0 || std::strcmp(name, "Window_Refl") == 0)) {
            const u16 id = renderer->getParameterID("minReflection");
            if (id != 0xFFFF) material->setParameter(id, 0, on ? 1.0f : 0.0f);
        }
    }
}

void RaceCar::ClearDecals() { m_decalFrames.clear(); }

// The previous text in out is replaced. Missing text becomes an empty string, but the separator
// stays, so without a car manager the result is a single space.
void RaceCar::GetDisplayName(std::string& out) const {
    const CarManager* cars = CarManager::FindInstance();
    const int index = CatalogueIndex();
    const char* maker = cars ? cars->GetCarText(index, 1, 0) : "";
    const char* model = cars ? cars->GetCarText(index, 1, 1) : "";
    out = maker ? maker : "";
    out += ' ';
    out += model ? model : "";
}

video::ITexture* RaceCar::GetRankImage() const {
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    if (hooks.rankImage) return hooks.rankImage(m_racePosition);
    // The track scene's rank images, one per position 1 to 6.
    const TrackScene* track = GetCurrentTrackScene();
    if (!track || m_racePosition < 1 || m_racePosition > TrackScene::kRankImageCount) return nullptr;
    // Positions count from 1 and the array from 0, so position 1 takes entry 0. The range check
    // above must come first.
    return track->m_rankTextures[m_racePosition - 1].get();
}

bool RaceCar::IsCloseTo(const RaceCar* other) const {
    if (!other) return false;
    // Distances are divided by 100 before the comparison, so the limits are 250 units along the
    // track, ahead or behind, and 500 units in a straight line. Both must hold.
    const float along = std::fabs(GetTrackDistanceToCar(other, false) / 100.f);
    if (along > 2.5f) return false;
    return distance(m_position, other->m_position) / 100.f <= 5.f;
}

// Only the local car can be protected by this test. OnHitByCar has its own version, in which the
// ground bit protects opponents as well.
bool RaceCar::IsProtected() const { return IsLocalPlayer() && (raceenv::ProtectionFlag() || (m_groundType & 1)); }

void RaceCar::AwardAction(int action, bool award) {
    // The award goes to race car 0, whichever car this is called on.
    if (award) raceenv::Scripts()->AwardDrivingAction(raceenv::Car(0), action, 0.f);
}

void RaceCar::SyncInputVisuals() {
    // Each dirty bit guards one input and its morph weight. The bits are only read here, not
    // cleared.
    if (m_inputDirty & 1) SetMorphWeight(0, m_controlInputs[0]);
    if (m_inputDirty & 2) SetMorphWeight(1, m_controlInputs[1]);
}

// ---- nitro ----

void RaceCar::SetNitroLevel(int level) {
    // 1.
    if (IsLocalPlayer() && level != GetShownNitroLevel(false) && carenv::NetworkGame())
        if (raceenv::Hooks().sendNitroLevel) raceenv::Hooks().sendNitroLevel(level);
    // 2.
    if (level < 0) {
        // Negative levels turn nitro off; -1 and -2 also switch the pause look off or on, and
        // lower values leave it as it is.
        if (level == -1) m_bPauseLook = false;
        if (level == -2) m_bPauseLook = true;
        m_nitroTimers.speedThreshold = 0.f;
        // With the push time at 0, OnHitByCar can no longer count a contact as a nitro push.
        m_nitroTimers.pushMs = 0;
        DrivingModel::m_nitroLevel = level;
        return;
    }
    // 3.1
    m_nitroTimers.speedThreshold = 0.f;
    // The push time grows with the level: level 0 gives 1000 ms, level 1 gives 2000 and level 2
    // gives 3000. A higher level leaves the timer unchanged.
    if (level <= 2) m_nitroTimers.pushMs = 1000 * (level + 1);
    // 3.2
    if (level != DrivingModel::m_nitroLevel) {
        if (!(m_featureWord & kFeatureNitroFlames)) {
            m_bNitroStarted = false;
            m_bNitroIntroPending = true;
        }
        if (m_controlMode == kModeAI) {
            if (IsNitroShown(true) && !m_bNitroStarted) {
                bool start = !m_bNitroLoopRunning;
                // A computer-driven car whose loop is already running starts anew only after at
                // least 1000 ms of boost time, so quick level changes do not restart it each time.
                if (!start && m_boostTimeMs > 999) {
                    m_boostTimeMs = 0;
                    start = true;
                }
                if (start) {
                    m_nitroLevel = level;
                    m_bNitroStarted = true;
                    m_bNitroLoopRunning = false;
                    m_bNitroStopped = true;
                }
            }
        } else {
            m_bNitroStarted = true;
            m_bNitroLoopRunning = false;
            m_bNitroStopped = true;
            m_nitroBoostMs = 0;
        }
    }
    // 3.3
    m_idleTimeMs = 0;
    // The level is stored last because the comparison above needs the old value.
    DrivingModel::m_nitroLevel = level;
}

// ---- laps ----

void RaceCar::OnLapCompleted() {
    // In race kind 1 the whole handler is skipped, including the base class step at the end.
    if (carenv::RaceKind() == 1) return;
    // 1.
    m_chrono.RecordLap();
    // A negative finish time means not finished yet. Clamping to 0 keeps the stored value
    // non-negative, so a later call cannot overwrite it.
    if (m_maxLap == carenv::LapCount() && m_finishTimeMs < 0) m_finishTimeMs = std::max(0, m_chrono.GetTime());
    // 2.
    const bool local = IsLocalPlayer();
    if (local) {
        raceenv::Records()->BestLap(raceenv::CurrentTrack(), m_chrono.m_lastLapMs);
        raceenv::Records()->LapPosition(m_lap, m_racePosition);
    }
    // 3.
    const int type = raceenv::RaceType();
    if ((type == 2 || type == 8) && raceenv::Hooks().lapObject) raceenv::Hooks().lapObject(type == 2 ? 8 : 10, *this);
    // 4.
    if (local) {
        char text[32];
        // The clamp comes before the unsigned conversion, which would turn a small negative time
        // into a huge one.
        Game::FormatRaceTime(static_cast<uint32_t>(std::max(0, m_chrono.GetTime())), text);
        raceenv::Scripts()->m_lapText = text;
    }
    // 5.
    LogicCar::OnLapCompleted();
}

// ---- crashes and respawns ----

void RaceCar::WatchLostCar(int dtMs) {
    // The cars this device drives, while the race runs for them: the others follow their owners'
    // states, and a car that has finished, halts or is already respawning is left alone.
    const bool watched = (m_controlMode == kModePlayer || m_controlMode == kModeAI) &&
                         carenv::StateId() == kRaceStateId && m_lap <= carenv::LapCount() && m_crashState == 0 &&
                         !(m_stateWord & (kStateHalted | kStateRespawn));
    // While the car is not watched, the anchor follows it, so the stuck check starts from its
    // current place once watching begins.
    if (!watched) {
        m_stuckAnchor = m_position;
        m_stuckMs = 0;
        return;
    }
    // Stuck: the pedals pressed and the car no further than a couple of metres in 3 s, never at a
    // walking pace (a car turning round in a few moves of its own is not stuck).
    const vector3df moved = m_position - m_stuckAnchor;
    // Only X and Z count, so bouncing or sliding in height alone does not pass for movement. The
    // squares are compared, which avoids a root.
    if (moved.X * moved.X + moved.Z * moved.Z > kStuckMoveUnits * kStuckMoveUnits ||
        std::fabs(m_driveVelocity.Z) > kStuckSpeed) {
        m_stuckAnchor = m_position;
        m_stuckMs = 0;
    } else {
        // Releasing both pedals sets the time back to 0 but keeps the anchor, so a car that is
        // simply parked never becomes stuck.
        m_stuckMs = m_throttle > 0.f || m_brake > 0.f ? m_stuckMs + dtMs : 0;
    }
    if (m_offTrackMs < kLostCarMs && m_stuckMs < kStuckCarMs) return;
    // OnRaceEvents tests this bit right after the call, so the respawn happens in the same step.
    m_stateWord |= kStateRespawn;
    m_stuckAnchor = m_position;
    m_stuckMs = 0;
}

void RaceCar::OnRaceEvents(int dtMs) {
    // 1.
    if ((m_groundType & 1) || (m_stateWord & kStateRespawnHalt)) SetHalted(false);
    // A car off the track or stuck is put back on the road the way a wreck's end puts it.
    WatchLostCar(dtMs);
    // 2.
    if (m_stateWord & kStateRespawn) {
        // The crash ends with the respawn, so the same crash is not counted again.
        const RespawnRecord saved = m_respawnRecord;
        const int32_t marker = m_respawnMarker;
        Respawn();
        ClearTouched();
        const float back = (raceenv::RaceType() == 5 && !IsLocalPlayer()) ? 50000.f : -3000.f;
        // A marker of -1 means no record. Step 3 writes one only for an opponent wrecked by the
        // local player; such a car returns to where it crashed, and its lap is restored only
        // outside network games.
        if (marker != -1) {
            SetPosition(saved.position);
            SetNavLine(saved.line, false);
            SetNavPoint(saved.point, true);
            if (!carenv::NetworkGame()) SetLap(saved.lap);
        }
        m_respawnMarker = -1;
        // This comes after the restore, so the recorded position, line and point are already set
        // when the car is moved along the line.
        PlaceAlongLine(back, true);
        m_aiDriver.Reset(true);
        if (IsLocalPlayer()) StopParticles();
        // The request is cleared once served; otherwise the car would respawn at each step.
        m_stateWord &= ~static_cast<uint32_t>(kStateRespawn);
    }
    // 3. Each crash once: a spin does not halt the car, so its kind stays set for a while.
    const int32_t crash = m_hitKind == kHitNone ? 0 : (m_crashState << 8 | m_hitKind);
    // Once the hit kind is back to none the memory is cleared, so a later crash of the same state
    // and kind counts again.
    if (crash == 0) m_handledCrash = 0;
    if (crash != 0 && !(m_stateWord & kStateHalted) && crash != m_handledCrash) {
        m_handledCrash = crash;
        // The change of route comes before the record below is filled, so a car that fell is
        // recorded on the centre route.
        if (m_hitKind == kHitFell) SetNavLine(NavLineManager::kCentreRoute, true);
        CountWreck();
        RaceCar* player = raceenv::Car(0);
        if (!IsLocalPlayer()) {
            if (m_bLocalCaused && carenv::RaceKind() != 1 && player) {
                player->m_pLastCrashCar = this;
                player->m_lastOpponentIndex = m_carIndex;
                player->m_takedownCount += 1;
                raceenv::Records()->AddTakedown();
                raceenv::ChangeState(44, 0, 1);
                const int kind = m_hitKind;
                // The takedown above counts for every kind of crash, while the driving action is
                // awarded for these four only.
                if (kind == kHitRammed || kind == kHitPushed || kind == kHitFell || kind == kHitCrushed)
                    raceenv::Scripts()->AwardDrivingAction(player, 3, 0.f);
                m_respawnRecord.position = m_position;
                m_respawnRecord.line = m_navLine;
                m_respawnRecord.point = m_navPoint;
                m_respawnRecord.lap = m_lap;
                // The time stored here also marks the record as filled for the respawn in step 2.
                m_respawnMarker = raceenv::Now();
                if (PlayerControl* control = player->GetPlayerControl()) control->m_inputBits = 0;
            }
        } else {
            m_pLastCrashCar = this;
            raceenv::ChangeState(43, 0, 1);
        }
    }
    // 4.
    DrivingModel::RaceEventStep(dtMs);
}

// ---- hits ----

void RaceCar::OnHitByCar(LogicCar* other) {
    if (!other) return;
    const bool local = IsLocalPlayer();
    // 1.
    const bool protectedCar = (m_groundType & 1) || (local && raceenv::ProtectionFlag());
    // 2.
    int state = 0;
    if (!protectedCar) {
        // A push needs push time left and the other car no faster than the threshold. The local
        // car at shown level 2 wrecks the other without either condition.
        const bool push = IsNitroShown(false) && m_nitroTimers.pushMs > 0 &&
                          other->GetSpeed(false) <= m_nitroTimers.speedThreshold;
        if (push || (local && GetShownNitroLevel(false) == 2)) state = kCrashWreck;
    } else {
        state = kCrashHit;
    }
    bool crashed = false;
    if (state != 0) {
        other->RequestCrash(state, state == kCrashWreck ? kHitRammed : kHitPushed, this, false);
        // The request need not take effect, so the other car's state is read back, and the award
        // below depends on it.
        crashed = other->m_crashState == state;
    }
    // 3.
    if (!local) return;
    if (crashed) raceenv::Scripts()->AwardDrivingAction(this, 2, 0.f);
    raceenv::Records()->CarContact();
    // Setting the timer to 0 after a record spaces hits out: another one needs more than 750 ms
    // and an impact speed of at least 65. The plain contact above is counted each time.
    if (m_raceTimeMs > 750 && m_impactSpeed >= 65.f) {
        raceenv::Records()->HitRecord(other->GetCarIndex(), raceenv::Now());
        m_raceTimeMs = 0;
    }
    if (!other->IsTraffic()) {
        // The cast relies on every car that is not traffic being a RaceCar.
        const RaceCar& hitter = static_cast<const RaceCar&>(*other);
        // The state of a computer-driven car's own driver.
        const int s = hitter.GetControlMode() == kModeAI ? hitter.m_aiDriver.m_behaviourIndex : -1;
        if (s == 13 || s == 15 || s == 17 || s == 18 || s == 19) m_bAvoidance = true;
    }
}

// The steps run from the strongest case to the weakest and return once one applies, so one contact
// gives at most one driving action.
void RaceCar::OnHitByTraffic(LogicCar* traffic) {
    if (!traffic) return;
    const bool local = IsLocalPlayer();
    const bool n2 = local && GetShownNitroLevel(false) == 2;
    ScriptManager* scripts = raceenv::Scripts();
    // 1.
    if (IsProtected()) {
        raceenv::StartDespawn(*traffic);
        scripts->AwardDrivingAction(this, 2, 0.f);
        return;
    }
    // 2.
    if (RanInto(*traffic) && m_impactSpeed > 200.f) {
        // A hard hit spins the car only below shown nitro level 2; at level 2 it drives on and the
        // traffic alone is knocked away.
        if (GetShownNitroLevel(false) < 2) RequestCrash(kCrashSpin, kHitSpin, traffic, false);
        RaceCar* player = raceenv::Car(0);
        // The player's touch is passed on: an opponent that runs into traffic the player has
        // touched counts as touched by the player too.
        if (player && !local && (traffic->IsTouched(player) || IsTouched(player))) AddTouched(player);
        // Read before the despawn starts, since that call may change the answer and with it the
        // award.
        const bool active = !traffic->IsInactive();
        raceenv::StartDespawn(*traffic);
        if (n2 && active) scripts->AwardDrivingAction(this, 4, 0.f);
        return;
    }
    // 3.
    if (raceenv::Hooks().despawnCountdown && raceenv::Hooks().despawnCountdown(*traffic) > 0) return;
    // 4.
    if (n2) {
        raceenv::StartDespawn(*traffic);
        scripts->AwardDrivingAction(this, 2, 0.f);
        return;
    }
    // 5.
    if (GetSpeedRatio(traffic) >= 200.f || (traffic->m_stateWord & kStateWallScrape)) {
        // Any race car can knock traffic away here, but only the local one is awarded.
        raceenv::StartDespawn(*traffic);
        if (local) scripts->AwardDrivingAction(this, 4, 0.f);
    }
}

// ---- driving actions ----

void RaceCar::UpdateDrivingActions(int dtMs) {
    if (!IsLocalPlayer() || (m_stateWord & kStateHalted) || carenv::RaceKind() != 2) return;
    ScriptManager* scripts = raceenv::Scripts();
    const float speed = GetSpeed(false);
    // 1. Wrong side.
    if (m_navLine == NavLineManager::kCentreRoute) {
        const float lateral = NavLineManager::ManageInstance()->GetLateralOffset(0, m_navPoint, m_position);
        const bool twoWay = raceenv::Hooks().twoWayTraffic && raceenv::Hooks().twoWayTraffic();
        // The wrong side depends on the track: a lateral offset of 150 counts with two-way
        // traffic, and -150 counts without it.
        if (speed > 100.f && (twoWay ? lateral > 100.f : lateral < -100.f)) {
            if (m_actionTimerMs > 1550) {
                // Subtracting the interval instead of clearing the timer keeps the surplus. With
                // steps of 100 ms the timer reaches 1600, the next step awards and leaves 50, and
                // adding that step gives 150.
                m_actionTimerMs -= 1550;
                scripts->AwardDrivingAction(this, 25, 0.f);
            }
            m_actionTimerMs += dtMs;
        } else {
            m_actionTimerMs = 0;
        }
    }
    // 2. Drift.
    if (raceenv::Drifting(*this)) {
        // UpdateRecords builds up the drift distance; the difference from the last value seen here
        // is the part not yet scored.
        const float delta = m_actionRecordA - m_actionVec[0];
        m_actionVec[0] = m_actionRecordA;
        m_actionVec[1] += delta * 5.f;
        m_actionVec[2] += delta / 100.f * 10.f;
        // Only whole points are awarded and the fractions carry over. A first stretch of 1.5 gives
        // 7.5 and 0.15, so 7 and 0 are awarded while 0.5 and 0.15 wait for the next step.
        const float amount = std::trunc(m_actionVec[1]);
        const float bonus = std::trunc(m_actionVec[2]);
        m_actionVec[1] -= amount;
        m_actionVec[2] -= bonus;
        scripts->Award(this, 17, m_actionRecordA, amount, bonus);
        if (m_actionRecordA > 500.f && m_bActionRecordFlag) {
            // The flag lets the clip be drawn for once per drift, past 500; it is set again when
            // the car is not drifting.
            m_bActionRecordFlag = false;
            const float draw = static_cast<float>(RaceCarRandom::DrawSecond()) / 65535.f;
            if (draw < 0.8f) carenv::PlayRandomVariant(197);
        }
    } else {
        m_bActionRecordFlag = true;
    }
    // 3. Lead.
    const int lead = raceenv::Hooks().raceLeadCounter ? raceenv::Hooks().raceLeadCounter() : 0;
    if (lead > 0 && m_racePosition == 1) {
        scripts->AwardDrivingAction(this, 9, 0.f);
        if (m_lap >= 2 && m_lap > m_actionValues[2]) scripts->AwardDrivingAction(this, 10, 0.f);
    }
    // The lap is stored even when the car is not leading, so a lap gained in second place earns
    // nothing later on taking the lead.
    m_actionValues[2] = m_lap;
    // 4, 5.
    UpdateNearMisses();
    UpdateJump();
}

void RaceCar::UpdateNearMisses() {
    auto clearAll = [this] {
        for (auto& row : m_actionTrafficFlags)
            for (bool& flag : row) flag = false;
    };
    if (!(m_sinceCrashMs > 1000 && GetSpeed(false) >= 100.f)) {
        // Slowing below 100 or a recent crash drops passes already begun, so they cannot be
        // awarded afterwards.
        clearAll();
        return;
    }
    // Seven traffic cars are tracked; those past them are not scored.
    const int count = std::min(raceenv::TrafficCount(), kTrafficActionCount);
    const RaceCarRaceHooks& hooks = raceenv::Hooks();
    for (int i = 0; i < count; ++i) {
        LogicCar* traffic = raceenv::Traffic(i);
        if (!traffic || !traffic->IsActive() || traffic->IsInactive()) continue;
        if (hooks.trafficScored && hooks.trafficScored(*traffic)) continue;
        // This is a squared distance: the limits 75000 and 200000 are about 274 and 447 units. A
        // pass begins inside the first and is settled beyond the second, so hovering near one
        // limit does not settle it repeatedly.
        const float d = (traffic->m_position - m_position).getLengthSQ();
        if (d < 75000.f) {
            // An angle above a quarter turn marks row 0, which wins over row 1 when the pass is
            // settled. Row 1 needs at least 1.5 times the traffic car's speed, and row 2 only
            // notes that the car was near.
            if (GetHeadingAngleTo(*traffic) > 1.5707964f)
                m_actionTrafficFlags[0][i] = true;
            else if (GetSpeed(false) >= 1.5f * traffic->GetSpeed(false))
                m_actionTrafficFlags[1][i] = true;
            m_actionTrafficFlags[2][i] = true;
        }
        if (m_actionTrafficFlags[2][i] && d > 200000.f) {
            if (m_actionTrafficFlags[0][i]) raceenv::Scripts()->AwardDrivingAction(this, 14, 0.f);
            else if (m_actionTrafficFlags[1][i]) raceenv::Scripts()->AwardDrivingAction(this, 15, 0.f);
            if (static_cast<float>(RaceCarRandom::DrawSecond()) / 65535.f < 0.5f) carenv::PlayRandomVariant(193);
            // The mark makes the check at the top of the loop skip this car from then on.
            if (hooks.markTrafficScored) hooks.markTrafficScored(*traffic);
            for (auto& row : m_actionTrafficFlags) row[i] = false;
        }
    }
}

void RaceCar::UpdateJump() {
    // On the ground this position is renewed at each call, so in the air it holds the last point
    // before take-off.
    const vector3df takeOff(m_actionPos[0], m_actionPos[1], m_actionPos[2]);
    const float s = distance(m_position, takeOff) / 100.f;
    const bool airborne = (m_flagWord & kFlagAirborne) != 0;
    if (airborne) {
        // Entry 2 still holds the previous call's state, so this is the first step in the air.
        if (!m_bActionFlags[2]) {
            m_actionHeight = 0.f;
            m_bActionFlags[1] = false;
            m_bActionFlags[2] = false;
        }
        if (IsLocalPlayer() && m_lap >= 1) raceenv::Records()->JumpHeight((m_position.Y - takeOff.Y) / 100.f);
        if (s >= 30.f) {
            // The last distance is updated below 30 m too, so the stretch before the threshold is
            // not paid. Going from 28 to 32 m pays for 4 m: 24.8 and 1.6, or 37.2 and 2.4 with
            // nitro shown.
            const float delta = s - m_actionHeight;
            const float f = IsNitroShown(false) ? 0.015f : 0.01f;
            raceenv::Scripts()->Award(this, 13, s, 620.f * delta * f, 40.f * delta * f);
            m_actionScore += delta;
            // The long-jump award needs 100 m and nitro shown at the last step on the ground;
            // using nitro in mid-air does not qualify.
            m_bActionFlags[1] = s >= 100.f && m_bActionFlags[0];
        }
        m_actionHeight = s;
    } else {
        // On landing the distance is still measured from the old take-off point, so it must be
        // used before that point is overwritten below.
        if (m_bActionFlags[2] && m_bActionFlags[1]) raceenv::Scripts()->AwardDrivingAction(this, 12, s);
        m_bActionFlags[0] = IsNitroShown(false);
        m_actionPos[0] = m_position.X;
        m_actionPos[1] = m_position.Y;
        m_actionPos[2] = m_position.Z;
        m_actionHeight = 0.f;
    }
    m_bActionFlags[2] = airborne;
}

namespace {

// One position serves the whole file, not one per car, and all zeros stand for no previous
// position.
vector3df g_recordPosition;

} // namespace

// After clearing, the next UpdateRecords measures 0, so moving the car elsewhere in between adds
// no distance.
void RaceCar::ClearRecordPosition() { g_recordPosition.set(0.f, 0.f, 0.f); }

void RaceCar::UpdateRecords() {
    // 1.
    if ((m_stateWord & kStateHalted) || carenv::RaceKind() != 2) g_recordPosition.set(0.f, 0.f, 0.f);
    const bool none = g_recordPosition.X == 0.f && g_recordPosition.Y == 0.f && g_recordPosition.Z == 0.f;
    const float d = none ? 0.f : distance(m_position, g_recordPosition) / 100.f;
    g_recordPosition = m_position;
    RaceRecords* records = raceenv::Records();
    // 2.
    if (raceenv::Drifting(*this)) {
        // The first value is the current drift and goes back to 0 when it ends; the second keeps
        // adding up across drifts.
        m_actionRecordA += d;
        m_actionRecordB += d;
        if (IsLocalPlayer()) records->DriftDistance(m_actionRecordA);
    } else {
        records->BestDrift(m_actionRecordA);
        m_actionRecordA = 0.f;
        // Both are cleared together: with the old value left here, the next drift's first
        // difference in UpdateDrivingActions would be negative.
        m_actionVec[0] = 0.f;
    }
    // 3.
    if (m_flagWord & kFlagAirborne) {
        m_actionRecordC += d;
    } else {
        records->BestAir(m_actionRecordC);
        m_actionRecordC = 0.f;
    }
    // 4.
    for (int i = 0, n = raceenv::CarCount(); i < n; ++i) {
        const RaceCar* other = raceenv::Car(i);
        if (!other || other == this) continue;
        if (other->m_lap < m_lap && m_lapDistance < other->m_lapDistance) records->LappedOpponent();
    }
}
