/*
 * Gives the pickups and the shortcut trigger their effects when a car reaches them. The pickups
 * share one base, which derives the trigger radius and view distance; each type then changes the
 * car's nitro, boost or meter in its own handler. Some also credit race car 0 through the script
 * manager or count towards a trophy, and an installed service hook replaces the direct call for
 * the sponsor bonus and the count. The shortcut trigger gathers its zones once at load, so the
 * trigger volumes must be set and loaded before it. Afterwards its range test rolls the chance and
 * its handler reveals the shortcut.
 */
#include "track/SceneObjectTypes.h"

#include "race/LogicCar.h"
#include "race/RaceCar.h"
#include "race/ScriptManager.h"
#include "profile/TrophyManager.h"
#include "track/CollisionWorld.h"
#include "track/PhysicsBody.h"

#include "core/Game.h"
#include "core/ItemManagers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using zorvik::core::vector3df;

namespace {

constexpr float kBaseVisibleRangeSq = 9.0e8f;
constexpr float kDeviceFactors[14] = {0.5f, 1.f, 1.f, 1.f, 1.f, 0.5f, 0.5f, 1.f, 1.f, 1.f, 1.f, 2.25f, 2.25f, 2.25f};
// One km/h in metres per second (1 / 3.6).
constexpr float kKmhToBoost = 0.2777778f;
constexpr int kSponsorAction = 27;
constexpr int kMeterAction = 26;

// The milliseconds of the current time, as the generator's start-up seed.
uint32_t startupSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The remainder keeps the seed between 0 and 999.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

// The state is seeded on first use, so a draw made before any SetSeed call already has a start
// value. SetSeed then overwrites it for all instances of the type.
uint32_t& shortcutRandomState() {
    static uint32_t state = startupSeed();
    return state;
}

// The receiver is race car 0, whichever car caused the award. Without a script manager or that
// car, nothing is awarded.
void awardToRaceCar0(int action, float amount) {
    ScriptManager* scripts = ScriptManager::FindInstance();
    RaceCar* car0 = sceneobj::RaceCarAt(0);
    if (scripts && car0) scripts->AwardDrivingActionAmount(car0, action, 0.f, amount);
}

void awardSponsorBonus() {
    const SceneObjectServices& s = GetSceneObjectServices();
    // The cast drops any fraction, so a bonus below 1 becomes 0 and is not awarded.
    const int32_t bonus = s.sponsorBonus ? s.sponsorBonus() : static_cast<int32_t>(SponsorMng::GetActiveSponsorBonus(6));
    if (bonus != 0) awardToRaceCar0(kSponsorAction, static_cast<float>(bonus));
}

void countPickup() {
    const SceneObjectServices& s = GetSceneObjectServices();
    if (s.countPickup) {
        s.countPickup();
        return;
    }
    Game* game = Game::GetInstance();
    if (TrophyManager* trophies = game ? game->GetTrophyManager() : nullptr) ++trophies->m_nitroPickups;
}

// The cast yields null both for a null car and for a car that is no RaceCar, so callers may pass
// either and nothing happens.
void bonusPickup(LogicCar* car, int kind) {
    if (auto* race = dynamic_cast<RaceCar*>(car)) race->OnBonusPickup(kind);
}

} // namespace

float PickupVisibleRangeSq(int deviceModel) {
    const float factor = deviceModel >= 0 && deviceModel < 14 ? kDeviceFactors[deviceModel] : 1.f;
    return kBaseVisibleRangeSq * factor;
}

int PickupRadius(bool ground, bool wide) {
    if (wide) return ground ? 413 : 184;
    return ground ? 360 : 160;
}

int PickupObject::GetRange(int instance) const {
    return PickupRadius(GetInstanceBool(instance, GetGroundParam()), UsesWideRadius());
}

float PickupObject::GetVisibleRangeSq(int, const vector3df&) const {
    return PickupVisibleRangeSq(sceneobj::DeviceModel());
}

bool PickupObject::UsesWideRadius() const { return sceneobj::MultiplayerRace(); }

// The car must not be null; the handlers check that first. Near the limit part of the amount is
// lost: with the limit of 96, a reserve of 80 plus 30 ends at 96. The integer copy drops the
// fraction.
void PickupObject::AddNitro(LogicCar* car, float amount) {
    car->m_nitroReserve = std::clamp(car->m_nitroReserve + amount, 0.f, DrivingModel::kNitroReserveMax);
    const int mode = car->GetControlMode();
    if (mode != 2 && mode != 3) car->m_nitroAmount = static_cast<int32_t>(car->m_nitroReserve);
}

bool SceneObjectType1::UsesWideRadius() const { return sceneobj::ViewCount() > 1; }

void SceneObjectType1::OnTriggered(int instance, LogicCar* car) {
    if (!car) return;
    FaceCar(instance, car);
    AddNitro(car, static_cast<float>(GetInstanceInt(instance, 0)));
    awardSponsorBonus();
    countPickup();
}

void SceneObjectType2::OnTriggered(int instance, LogicCar* car) {
    if (!car) return;
    FaceCar(instance, car);
    AddNitro(car, static_cast<float>(GetInstanceInt(instance, 0)));
    awardSponsorBonus();
    countPickup();
}

// Boosts add up, but the time does not: an amount of 36 adds 10 to the speed boost, a second one
// makes it 20, and the timer just starts again at kBoostMs.
void BonusPower::OnTriggered(int instance, LogicCar* car) {
    if (!car) return;
    car->m_speedBoost += static_cast<float>(GetInstanceInt(instance, 0)) * kKmhToBoost;
    car->m_boostMs = kBoostMs;
    car->m_flagWord |= DrivingModel::kFlagSpeedBoost;
}

bool SceneObjectType5::UsesWideRadius() const { return sceneobj::ViewCount() > 1; }

void SceneObjectType5::OnTriggered(int instance, LogicCar* car) {
    if (!car) return;
    FaceCar(instance, car);
    const int32_t amount = GetInstanceInt(instance, GetExtraParam());
    // The meter belongs to the car that hit the pickup and is clamped. The award and the collected
    // total below go to race car 0 with the full amount, even when the meter had no room for it.
    car->m_actionMeter = std::clamp(car->m_actionMeter + static_cast<float>(amount), 0.f, ScriptManager::kActionMeterMax);
    awardToRaceCar0(kMeterAction, static_cast<float>(amount));
    if (RaceCar* car0 = sceneobj::RaceCarAt(0)) car0->m_collectedAmount += static_cast<float>(amount);
}

void BonusEMP::OnTriggered(int, LogicCar* car) { bonusPickup(car, 2); }

void SceneObjectType7::OnTriggered(int, LogicCar* car) {
    if (!car) return;
    bonusPickup(car, 1);
    AddNitro(car, kNitro);
}

SceneObjectType11::SceneObjectType11() = default;

void SceneObjectType11::SetSeed(uint32_t seed) { shortcutRandomState() = seed; }
uint32_t SceneObjectType11::GetSeed() { return shortcutRandomState(); }

uint32_t SceneObjectType11::NextRandom() {
    uint32_t& state = shortcutRandomState();
    // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. From state 0 the next
    // state is 1196435762 and the draw 18256, which gives a chance roll of 56.
    state = state * 389569705u + 1196435762u;
    return state >> 16;
}

// Builds three lists that share the index k: the trigger's index, its growing chance bonus and its
// collision body. Each matching volume must add exactly one entry to each, or IsInZone would test
// the wrong body. Without a trigger prototype the instance simply has no zones.
void SceneObjectType11::OnInstanceLoaded(int instance) {
    std::vector<int> linked;
    std::vector<int32_t> bonuses;
    std::vector<CCollisionBody> bodies;
    const int link = GetInstanceInt(instance, 0);
    const int count = triggers ? triggers->GetInstanceCount() : 0;
    for (int t = 0; t < count; ++t) {
        if (triggers->GetInstanceInt(t, 0) != link) continue;
        linked.push_back(t);
        // The volume's footprint: width at 2 across, length at 4 along its turned forward axis.
        AddObjectCollisionBody(bodies, triggers->GetInstanceInt(t, 2), triggers->GetInstanceInt(t, 4),
                               triggers->GetInstancePosition(t), triggers->GetInstanceRotation(t), false);
        bonuses.push_back(0);
    }
    const size_t i = static_cast<size_t>(instance);
    // The arrays grow together and never shrink here, so instances may load in any order and
    // IsCarInRange can check the size of one for all.
    if (linkedTriggers.size() <= i) {
        linkedTriggers.resize(i + 1);
        chanceBonus.resize(i + 1);
        zoneBodies.resize(i + 1);
        cooldowns.resize(i + 1, 0);
    }
    linkedTriggers[i] = std::move(linked);
    chanceBonus[i] = std::move(bonuses);
    zoneBodies[i] = std::move(bodies);
    cooldowns[i] = 0;
}

bool SceneObjectType11::IsInZone(int instance, size_t k, const LogicCar* car) const {
    const int t = linkedTriggers[static_cast<size_t>(instance)][k];
    const int32_t r = triggers->GetInstanceInt(t, 1);
    // A radius of -1 selects the box test further down. Otherwise the squared distance is
    // compared, which spares a root: radius 500 accepts anything strictly below 250000.
    if (r != -1) {
        const float rf = static_cast<float>(r);
        return car->m_position.getDistanceFromSQ(triggers->GetInstancePosition(t)) < rf * rf;
    }
    // The car's body where it stands now: its stored one is brought up to date only by the car
    // contacts, which a car alone on the track never runs.
    return CollisionWorld::TestBodyPair(zoneBodies[static_cast<size_t>(instance)][k], car->CurrentCollisionBody(),
                                        vector3df(0.f, 0.f, 0.f), vector3df(0.f, 0.f, 0.f), 1.f, 1.f);
}

bool SceneObjectType11::IsCarInRange(int timeMs, int instance, sAnimatedObjectItem*, LogicCar* car) {
    const size_t i = static_cast<size_t>(instance);
    if (!car || !triggers || i >= linkedTriggers.size()) return false;
    // The wait runs down only in these calls, and the call that brings it to 0 still returns
    // false.
    if (cooldowns[i] > 0) {
        cooldowns[i] = std::max(0, cooldowns[i] - timeMs);
        return false;
    }
    for (size_t k = 0; k < linkedTriggers[i].size(); ++k) {
        // The first zone that holds the car decides the result, since every path below returns.
        // Overlapping zones are therefore ranked by their order among the trigger volumes.
        if (!IsInZone(instance, k, car)) continue;
        const int t = linkedTriggers[i][k];
        const int32_t p = triggers->GetInstanceInt(t, 5);
        const bool local = car->IsLocalPlayer();
        const int32_t required = triggers->GetInstanceInt(t, 7);
        // A required value of 1 matches when m_lap is 3; -1 sets no condition. The condition binds
        // the local player alone.
        const bool forbidden = local && required != -1 && required != 4 - car->m_lap;
        int32_t& bonus = chanceBonus[i][k];
        if (local && p <= 99) {
            const int32_t roll = static_cast<int32_t>(NextRandom() % 100);
            // With chance 30 and no bonus, rolls 0 to 29 win. After a miss with an increase of 20,
            // rolls 0 to 49 win next time, once the cooldown has passed. A win clears the bonus
            // even if the required value then forbids the trigger.
            if (bonus + p > roll) {
                bonus = 0;
                return !forbidden;
            }
            bonus += triggers->GetInstanceInt(t, 6);
            cooldowns[i] = kCooldownMs;
            return false;
        }
        // Cars other than the local player never roll: they pass just when the chance is 100 or
        // more.
        if (p < 100) return false;
        bonus = 0;
        return !forbidden;
    }
    return false;
}

void SceneObjectType11::OnTriggered(int instance, LogicCar*) {
    if (sceneobj::NetworkMode() == 1) return;
    const char* cameraA = GetInstanceString(instance, 9);
    const char* cameraB = GetInstanceString(instance, 10);
    // Both camera names must be present and not empty, otherwise nothing is revealed.
    if (!cameraA || !*cameraA || !cameraB || !*cameraB) return;
    ScriptManager* scripts = ScriptManager::FindInstance();
    if (!scripts) return;
    const vector3df position = GetInstancePosition(instance);
    const float point[3] = {position.X, position.Y, position.Z};
    scripts->RevealShortcut(GetInstanceString(instance, 11), point, cameraA, cameraB, nullptr);
}

// The pointer to the trigger volumes is not owned and stays set; the data collected from them
// goes.
void SceneObjectType11::Clear() {
    SceneObject::Clear();
    cooldowns.clear();
    linkedTriggers.clear();
    chanceBonus.clear();
    zoneBodies.clear();
}
