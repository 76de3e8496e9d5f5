/*
 * Carries the race rules of three kinds of track object, all driven by calls from the SceneObject
 * base. Gates act on a trigger in race type 2 and on an overlap elsewhere, and write time
 * differences, gaps or splits to the race HUD fields. A collectible slot fires only for a car
 * whose lap equals the slot's own lap, then belongs to that car until ReleaseCarSlots raises the
 * lap. Obstacles choose their hit sound in the range test, before the trigger counts the hit. Race
 * type, lap count, cars and HUD are read through the sceneobj functions at each call, so nothing
 * here caches them.
 */
#include "track/SceneObjectRaceTypes.h"

#include "race/GS_Race.h"
#include "race/LogicCar.h"
#include "race/RaceCar.h"
#include "race/ScriptManager.h"
#include "render/TextFormatting.h"
#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/SceneObjectTypes.h"

#include "core/RaceRules.h"

#include "os.h"
#include "scene/ISceneNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using zorvik::core::vector3df;

namespace {

constexpr int kNameLimit = 7;
// Already squared: it equals a range of 30000 units.
constexpr float kDefaultViewRangeSq = 9.0e8f;

// One generator state serves every SceneObjectType12. SetSeed, GetSeed and the sound draw all go
// through this reference, and Clear leaves the value as it is.
uint32_t& obstacleRandomState() {
    static uint32_t state = 0;
    return state;
}

// The squared distance, in a type wide enough for any two points of a track.
double distanceSq(const vector3df& a, const vector3df& b) {
    const double x = static_cast<double>(a.X) - b.X, y = static_cast<double>(a.Y) - b.Y, z = static_cast<double>(a.Z) - b.Z;
    return x * x + y * y + z * z;
}

// A missing car reads as time 0, so callers can pass RaceCarAt(0) unchecked.
int32_t chronoOf(const RaceCar* car) { return car ? car->m_chrono.GetTime() : 0; }

// Converts a view distance in hundreds to squared units: 50 becomes 5000 and returns 25,000,000.
// Only -1 selects the default; 0 gives a range of zero.
float viewRangeSqInHundreds(int32_t hundreds) {
    if (hundreds == -1) return kDefaultViewRangeSq;
    const float range = static_cast<float>(hundreds) * 100.f;
    return range * range;
}

} // namespace

// ---- checkpoint gates ----

void SceneObjectType8::LoadInstances(uint8_t enabled, int typeNumber) {
    // The base call comes first because StartRace walks the instances and changes their items.
    SceneObject::LoadInstances(enabled, typeNumber);
    StartRace();
}

// StartRace runs after the base reset so that the gate states it sets are the ones that stand.
void SceneObjectType8::ResetInstances() {
    SceneObject::ResetInstances();
    StartRace();
}

// Needs the race's lap count, cars and race type to be known already, since the sizes of the
// records and the keys of the map come from them.
void SceneObjectType8::StartRace() {
    lapRecords.clear();
    lastGate = 0;
    nextGate.clear();
    // A negative lap count is raised to 0, as the cast to size_t would otherwise ask for an
    // enormous vector.
    const int laps = std::max(0, sceneobj::LapCount());
    lapRecords.resize(static_cast<size_t>(laps));
    for (int k = 0; k < laps; ++k) lapRecords[static_cast<size_t>(k)].lap = k + 1;
    // Each car is first expected at gate 1. Cars that are not in this map are ignored by the
    // ordering part of GapRule.
    for (int i = 0; i < sceneobj::RaceCarCount(); ++i)
        if (RaceCar* car = sceneobj::RaceCarAt(i)) nextGate[car] = 1;
    const int raceType = sceneobj::RaceType();
    // Only race types 2 and 3 leave the gates armed. Even there the first gate numbered 3 starts
    // disabled, and TimedCheckpoint or GapRule arms it once a car in lap 1 passes gate 1.
    if (raceType != 2 && raceType != 3) {
        for (int i = 0; i < GetInstanceCount(); ++i) Disable(i);
    } else if (const int first = FirstGateNumbered(3); first >= 0) {
        Disable(first);
    }
}

void SceneObjectType8::Rearm(int instance) {
    sAnimatedObjectItem* item = GetItem(instance);
    if (!item) return;
    item->state = 0;
    item->timer = 0;
    item->noResetClip = 0;
    PlayItemClip(instance, item, 0, false);
}

// Unlike Rearm this plays no clip and leaves the timer alone. The noResetClip mark set here is
// cleared again by Rearm.
void SceneObjectType8::Disable(int instance) {
    sAnimatedObjectItem* item = GetItem(instance);
    if (!item) return;
    item->state = 3;
    item->noResetClip = 1;
}

// Returns the lowest instance index with that gate number, so a second gate sharing the number is
// not touched by the callers; -1 when there is none.
int SceneObjectType8::FirstGateNumbered(int gate) const {
    for (int i = 0; i < GetInstanceCount(); ++i)
        if (GetGateNumber(i) == gate) return i;
    return -1;
}

void SceneObjectType8::DisableGates() {
    for (int i = 0; i < GetInstanceCount(); ++i) Disable(i);
}

// Arms disabled gates too, and with lastGate back at 0 only gate 1 can be accepted next.
void SceneObjectType8::RearmGates() {
    for (int i = 0; i < GetInstanceCount(); ++i) Rearm(i);
    lastGate = 0;
}

// Lap 1 is element 0. The pointer refers into lapRecords, so it must not be kept across StartRace
// or Clear, which empty the vector.
const SceneObjectType8::LapRecord* SceneObjectType8::GetLapRecord(int lap) const {
    return lap >= 1 && static_cast<size_t>(lap) <= lapRecords.size() ? &lapRecords[static_cast<size_t>(lap - 1)] : nullptr;
}

int SceneObjectType8::GetNextGate(const LogicCar* car) const {
    auto it = nextGate.find(car);
    return it == nextGate.end() ? 0 : it->second;
}

// Race type 2 handles its gates in OnTriggered alone; in the other types the rules run from
// OnCarOverlap.
bool SceneObjectType8::WantsOverlapTest(int) const { return sceneobj::RaceType() != 2; }

bool SceneObjectType8::IsCarInRange(int, int instance, sAnimatedObjectItem* item, LogicCar* car) {
    if (!car || !item || !item->node) return false;
    // The radius is held in 64 bits so that 30 * r * r has room. As the factor applies to the
    // square, the reach grows by about 5.5: a radius of 100 accepts a car up to roughly 548 units
    // away.
    const int64_t r = PickupRadius(GetInstanceBool(instance, GetGroundParam()), sceneobj::MultiplayerRace());
    return distanceSq(car->m_position, item->node->getPosition()) < static_cast<double>(kRangeFactor * r * r);
}

float SceneObjectType8::GetVisibleRangeSq(int, const vector3df&) const {
    return PickupVisibleRangeSq(sceneobj::DeviceModel());
}

// Race type 3 only arms the gate again here, so that the following cars can trigger it too; its
// gap is worked out in GapRule.
void SceneObjectType8::OnTriggered(int instance, LogicCar* car) {
    auto* race = dynamic_cast<RaceCar*>(car);
    if (!race) return;
    switch (sceneobj::RaceType()) {
    case 2: TimedCheckpoint(instance, *race); break;
    case 3: Rearm(instance); break;
    default: break;
    }
}

void SceneObjectType8::OnCarOverlap(int instance, LogicCar* car) {
    auto* race = dynamic_cast<RaceCar*>(car);
    if (!race) return;
    if (sceneobj::RaceType() == 3)
        GapRule(instance, *race);
    else
        SplitRule(instance, *race);
}

// Accepts the gates strictly in the order 1, 2, 3 for the local player. An accepted gate is not
// armed again here but waits for RearmGates.
void SceneObjectType8::TimedCheckpoint(int instance, RaceCar& car) {
    const int gate = GetGateNumber(instance);
    if (car.m_lap == 1 && gate == 1)
        if (const int first = FirstGateNumbered(3); first >= 0) Rearm(first);
    // A pass by another car, before lap 1 or out of order must not use up the gate, so it is armed
    // again and lastGate stays. After gate 3 nothing is accepted until lastGate returns to 0.
    if (!car.IsLocalPlayer() || car.m_lap <= 0 || gate != lastGate + 1 || gate > kGatesPerLap) {
        Rearm(instance);
        return;
    }
    lastGate = gate;
    const int32_t t = car.m_chrono.GetTime();
    RaceHudFields* hud = sceneobj::RaceHud();
    RaceSettings* settings = sceneobj::Settings();
    if (!settings) return;
    const std::vector<int32_t>& table = settings->checkpointTimes;
    // Bounds-checked table read: outside the table it returns false and leaves the output alone,
    // so a short table just shows no difference or sets no deadline.
    auto entry = [&table](int k, int32_t& out) {
        if (k < 0 || static_cast<size_t>(k) >= table.size()) return false;
        out = table[static_cast<size_t>(k)];
        return true;
    };
    bool shown = false;
    int32_t difference = 0;
    int32_t value = 0;
    // Per-lap table, in seconds: the difference counts from the lap mark. With an entry of 30, a
    // lap mark of 60000 and a time of 92500, it is 2500 ms late; a negative result means early.
    if (!settings->wholeRaceCheckpoints) {
        if (entry(gate - 1, value)) {
            difference = t - car.m_chrono.m_lapMarkMs - value * 1000;
            shown = true;
        }
        // The modulo wraps gate 3 to entry 0, the first gate of the next lap. This deadline is
        // counted from the current time.
        if (entry(gate % kGatesPerLap, value) && hud) hud->nextGateDeadlineMs = value * 1000 + t;
    } else {
        // Whole-race table: the index runs on through all laps and the times count from the start
        // of the chronometer. The counter advances even when the table has no entry for it.
        const int k = car.m_checkpointCount++;
        if (entry(k, value)) {
            difference = t - value * 1000;
            shown = true;
        }
        const int laps = settings->LapCount();
        // No deadline follows the last gate. With 2 laps there are 6 gates: k = 4 still sets entry
        // 5, while k = 5 gives 7 > 6 and sets none.
        if (k + 2 <= kGatesPerLap * laps && entry(k + 1, value) && hud) hud->nextGateDeadlineMs = value * 1000;
    }
    if (shown && hud) {
        hud->gateTimeDifferenceMs = difference;
        hud->showGateDifference = true;
    }
}

// Times the first two cars through each gate of each lap. A pass counts only if it is the car's
// expected gate, so repeated overlaps with the same gate do nothing after the first.
void SceneObjectType8::GapRule(int instance, RaceCar& car) {
    const int lap = car.m_lap;
    if (nextGate.empty() || lap > sceneobj::LapCount()) return;
    const int gate = GetGateNumber(instance);
    auto it = nextGate.find(&car);
    if (lap >= 1 && it != nextGate.end() && it->second == gate && static_cast<size_t>(lap) <= lapRecords.size()) {
        GapGate& g = lapRecords[static_cast<size_t>(lap - 1)].gap[gate - 1];
        g.chronoMs = chronoOf(sceneobj::RaceCarAt(0));
        // Advancing the expected gate is what makes the pass count once; 3 wraps to 1.
        it->second = gate == kGatesPerLap ? 1 : gate + 1;
        const int32_t now = sceneobj::GameTime();
        if (!g.first) {
            g.first = &car;
            g.firstTimeMs = now;
        } else if (g.first != &car && !g.second) {
            // Only the second car produces a gap, since later ones find g.second set. First at
            // 61000 and second at 62400 give 1400: shown as +1400 when the second car is the local
            // player, else stored and shown as -1400.
            g.second = &car;
            if (RaceHudFields* hud = sceneobj::RaceHud()) {
                int32_t gap = now - g.firstTimeMs;
                hud->showGap = true;
                const std::string ahead = GetPositionText(g.first->m_racePosition) + " ";
                if (car.IsLocalPlayer()) {
                    hud->gapAheadText = ahead + FormatSignedNumber(gap);
                    hud->rivalNameText = FormatPlayerName(g.first, kNameLimit);
                    hud->gapBehindText.clear();
                    hud->secondNameText.clear();
                } else {
                    gap = -gap;
                    hud->gapAheadText.clear();
                    hud->rivalNameText.clear();
                    hud->gapBehindText = ahead + FormatSignedNumber(gap);
                    hud->secondNameText = FormatPlayerName(g.first, kNameLimit);
                }
                hud->gapMs = gap;
            }
        }
    }
    if (lap == 1 && gate == 1)
        if (const int first = FirstGateNumbered(3); first >= 0) Rearm(first);
}

// Works only in network mode 2. The lap and gate checks must precede the array access below,
// because the gate number comes from instance data.
void SceneObjectType8::SplitRule(int instance, RaceCar& car) {
    if (sceneobj::NetworkMode() != 2) return;
    const int lap = car.m_lap;
    const int gate = GetGateNumber(instance);
    if (lap < 1 || lap > sceneobj::LapCount() || gate < 1 || gate > kGatesPerLap ||
        static_cast<size_t>(lap) > lapRecords.size())
        return;
    // The passes of this gate in this lap.
    SplitGate& g = lapRecords[static_cast<size_t>(lap - 1)].split[gate - 1];
    // A car overlaps a gate for several frames, so each is recorded once; the count check keeps
    // the write within the 6 places of the array.
    if (g.count >= kMaxPasses || std::find(g.passed, g.passed + g.count, &car) != g.passed + g.count) return;
    g.passed[g.count] = &car;
    RaceHudFields* hud = sceneobj::RaceHud();
    const int32_t t = car.m_chrono.GetTime();
    if (!car.IsLocalPlayer()) {
        // Overwritten by each other car that passes, so when the local player arrives it holds the
        // latest one before him. The time is read from race car 0's chronometer, not the passing
        // car's.
        g.timeAheadMs = chronoOf(sceneobj::RaceCarAt(0));
        g.positionAhead = car.m_racePosition;
        // Only the first car to follow the player is shown: a player time of 45000 and a pass at
        // 46200 give 1200 ms. Without a HUD the flag stays unset.
        if (g.playerPassed && !g.shownBehind && hud) {
            hud->gapBehindText = FormatRaceTime(t - g.playerTimeMs);
            hud->positionBehind = car.m_racePosition;
            g.shownBehind = true;
        }
    } else {
        g.playerPassed = true;
        g.playerTimeMs = t;
        if (hud) {
            if (car.m_racePosition == 1) {
                hud->gapAheadText.clear();
            } else {
                hud->gapAheadText = FormatRaceTime(g.playerTimeMs - g.timeAheadMs);
                hud->positionAhead = g.positionAhead;
            }
        }
    }
    ++g.count;
}

// The map and the lap records hold bare car pointers, so both are emptied together with the
// instances.
void SceneObjectType8::Clear() {
    SceneObject::Clear();
    nextGate.clear();
    lapRecords.clear();
    lastGate = 0;
}

// ---- collectible slots ----

bool SceneObjectType10::IsInstanceActive(int instance) const {
    // The bounds check also makes an instance that OnInstanceLoaded has not seen count as
    // inactive.
    return instance >= 0 && static_cast<size_t>(instance) < line.size() && line[static_cast<size_t>(instance)] >= 0;
}

// Frees every slot for lap 1 but keeps line, segment and lane, which depend only on the slot's
// place on the track.
void SceneObjectType10::ResetInstances() {
    SceneObject::ResetInstances();
    holders.clear();
    std::fill(slotLap.begin(), slotLap.end(), 1);
}

void SceneObjectType10::OnInstanceLoaded(int instance) {
    const size_t i = static_cast<size_t>(instance);
    // The four arrays grow together and share the instance index; other methods check the size of
    // one and then read another.
    if (slotLap.size() <= i) {
        slotLap.resize(i + 1, 1);
        line.resize(i + 1, -1);
        segment.resize(i + 1, -1);
        lane.resize(i + 1, 6);
    }
    slotLap[i] = 1;
    const NavLineManager* lines = NavLineManager::FindInstance();
    const char* name = GetInstanceString(instance, kLineParam);
    int32_t n = 0;
    if (name && *name) n = lines ? lines->FindLineByName(name) : -1;
    if (n < 0 || !lines || !lines->GetLine(n)) {
        zorvik::os::Log::writef(2, "SceneObjectType10: slot %d names the line \"%s\", which the track lacks; it stays inactive",
                                instance, name ? name : "");
        line[i] = -1;
        return;
    }
    const vector3df position = GetInstancePosition(instance);
    line[i] = n;
    segment[i] = lines->FindNearestSegment(n, position).end;
    lane[i] = segment[i] >= 0 ? lines->GetNearestLane(n, segment[i], position) : 6;
}

bool SceneObjectType10::UpdateTrigger(int instance, int dtMs, sAnimatedObjectItem* item, LogicCar* car) {
    // The active check has to come before slotLap is indexed, as it rejects indices outside the
    // arrays.
    if (!car || sceneobj::RaceType() != 8 || !IsInstanceActive(instance)) return false;
    // The laps must be equal, so a slot already raised to lap 2 ignores a car still in lap 1.
    if (slotLap[static_cast<size_t>(instance)] != car->m_lap) return false;
    return SceneObject::UpdateTrigger(instance, dtMs, item, car);
}

void SceneObjectType10::OnTriggered(int instance, LogicCar* car) {
    if (car && sceneobj::RaceType() == 8) Collect(instance, *car);
}

void SceneObjectType10::Collect(int instance, LogicCar& car) {
    FaceCar(instance, &car);
    holders[instance] = &car;
    auto* race = dynamic_cast<RaceCar*>(&car);
    // Raised before the sort and the counts below, so that the lead includes this pickup.
    if (race) race->m_collectedAmount += 1.f;
    int rank = 0;
    const std::vector<RaceCar*> sorted = sceneobj::SortRacePositions(&rank);
    if (RaceHudFields* hud = sceneobj::RaceHud(); hud && !sorted.empty()) {
        const auto count = [](const RaceCar* c) { return c ? static_cast<int32_t>(c->m_collectedAmount) : 0; };
        // The lead is always measured from the first car: with amounts 5, 3 and 2, rank 1 gets 5 -
        // 3 = 2 and rank 3 gets 5 - 2 = 3. A rank outside the list leaves the old value.
        if (sorted.size() < 2)
            hud->collectLead = count(sorted[0]);
        else if (rank == 1)
            hud->collectLead = count(sorted[0]) - count(sorted[1]);
        else if (rank >= 1 && static_cast<size_t>(rank) <= sorted.size())
            hud->collectLead = count(sorted[0]) - count(sorted[static_cast<size_t>(rank - 1)]);
    }
    const sAnimatedObjectItem* item = GetItem(instance);
    if (!car.IsLocalPlayer() && item && item->soundId != -1)
        PlayItemSound(item, IsSoundUnpositioned(instance), GetInstancePosition(instance));
}

float SceneObjectType10::GetVisibleRangeSq(int, const vector3df&) const {
    return PickupVisibleRangeSq(sceneobj::DeviceModel());
}

LogicCar* SceneObjectType10::GetHolder(int i) const {
    auto it = holders.find(i);
    return it == holders.end() ? nullptr : it->second;
}

int SceneObjectType10::FindNearestFreeSlot(const LogicCar* car, float& distance, bool aheadOnly) const {
    distance = FLT_MAX;
    if (!car) return -1;
    int result = -1;
    for (int i = 0; i < GetInstanceCount() && static_cast<size_t>(i) < line.size(); ++i) {
        if (GetHolder(i) || !IsInstanceActive(i) || line[static_cast<size_t>(i)] != car->m_navLine) continue;
        const vector3df p = GetInstancePosition(i);
        const float at[3] = {p.X, p.Y, p.Z};
        // The sign is turned so that a positive d lies ahead of the car. The comparison below uses
        // the size alone, so without aheadOnly a slot 20 behind beats one 30 ahead; on a tie the
        // lower index stays.
        const float d = -car->GetTrackDistanceTo(line[static_cast<size_t>(i)], segment[static_cast<size_t>(i)], at);
        if (aheadOnly && d < 0.f) continue;
        if (std::fabs(d) < distance) {
            distance = std::fabs(d);
            result = i;
        }
    }
    return result;
}

void SceneObjectType10::ReleaseCarSlots(LogicCar* car) {
    // Once the car is beyond the last lap its slots stay held and are not armed again.
    if (!car || car->m_lap > sceneobj::LapCount()) return;
    for (auto it = holders.begin(); it != holders.end();) {
        if (it->second != car) {
            ++it;
            continue;
        }
        const int i = it->first;
        if (sAnimatedObjectItem* item = GetItem(i)) {
            item->state = 0;
            item->timer = 0;
            item->noResetClip = 0;
            PlayItemClip(i, item, 0, false);
        }
        // A slot taken in lap 1 moves to lap 2, which UpdateTrigger then compares with the car's
        // lap.
        if (static_cast<size_t>(i) < slotLap.size()) ++slotLap[static_cast<size_t>(i)];
        // Erasing invalidates the current iterator, so the loop goes on from the one returned.
        it = holders.erase(it);
    }
}

// With n = 2, slots of lap 1 or 2 become 3 and a slot already at 3 stays, so a repeated call
// changes nothing.
void SceneObjectType10::AdvanceSlotLaps(int n) {
    for (int32_t& lap : slotLap)
        if (lap <= n) lap = n + 1;
}

void SceneObjectType10::ShowFreeSlots() {
    for (sAnimatedObjectItem* item : items)
        if (item && !item->noResetClip) item->culled = 0;
}

void SceneObjectType10::Clear() {
    SceneObject::Clear();
    holders.clear();
    slotLap.clear();
    line.clear();
    segment.clear();
    lane.clear();
}

// ---- obstacles ----

void SceneObjectType12::SetSeed(uint32_t seed) { obstacleRandomState() = seed; }
uint32_t SceneObjectType12::GetSeed() { return obstacleRandomState(); }

void SceneObjectType12::OnInstanceLoaded(int instance) {
    // IsCarInRange passes the instance number to TestBodies along with this list, so the bodies
    // have to be added in instance order.
    AddObjectCollisionBody(bodies, GetInstanceInt(instance, 8), GetInstanceInt(instance, 10),
                           GetInstancePosition(instance), GetInstanceRotation(instance), false);
}

// Besides testing the range, a positive result picks the hit sound and stores it in the item. Each
// such result with variants takes one number from the generator, so an extra call shifts all later
// draws.
bool SceneObjectType12::IsCarInRange(int, int instance, sAnimatedObjectItem* item, LogicCar* car) {
    if (!car) return false;
    const int32_t r = GetInstanceInt(instance, 7);
    bool in;
    if (r != -1) {
        const double rr = static_cast<double>(r);
        in = distanceSq(car->m_position, GetInstancePosition(instance)) < rr * rr;
    } else {
        in = CollisionWorld::TestBodies(bodies, static_cast<unsigned int>(instance), *car);
    }
    if (!in) return false;
    int32_t id = sceneobj::FindSoundId(GetInstanceString(instance, 5));
    const int32_t variants = GetInstanceInt(instance, 6);
    if (variants >= 1) {
        // The draw is made even when the sound was not found, so the generator advances equally
        // either way. With 3 variants, a draw of 2 turns id 40 into 42.
        const int32_t draw = static_cast<int32_t>(sceneobj::NextGameRandom(obstacleRandomState())) % variants;
        if (id != -1) id += draw;
    }
    if (item) item->soundId = id;
    return true;
}

void SceneObjectType12::OnTriggered(int instance, LogicCar* car) {
    // In network mode 1 a hit has no effect here: no count, no turn towards the car and no award.
    if (!car || sceneobj::NetworkMode() == 1) return;
    if (car == sceneobj::RaceCarAt(0)) {
        // An installed countObstacleHit replaces the race's own counter, so a hit by race car 0 is
        // counted in one place only.
        const SceneObjectServices& s = GetSceneObjectServices();
        if (s.countObstacleHit)
            s.countObstacleHit();
        else if (GS_Race* race = GS_Race::FindInstance())
            ++race->m_obstacleHits;
    }
    FaceCar(instance, car);
    auto* race = dynamic_cast<RaceCar*>(car);
    ScriptManager* scripts = ScriptManager::FindInstance();
    if (race && scripts) scripts->AwardDrivingAction(race, kDrivingActionHit, 0.f);
}

float SceneObjectType12::GetVisibleRangeSq(int instance, const vector3df&) const {
    return viewRangeSqInHundreds(GetInstanceInt(instance, 11));
}

void SceneObjectType12::Clear() {
    bodies.clear();
    SceneObject::Clear();
}
