// Race cars for the race-state and award tests, built in code without models: the local player's
// car (index 0), AI and remote cars, and traffic stood in by traffic-mode logic cars. The hooks of
// the race cars answer the state the test sets, and the player's records are counted.
#pragma once

#include "race/CarRaceHooks.h"
#include "race/LogicCar.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/ScriptManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace racestate {

// A road traffic car: a traffic-mode logic car with the scored flag and despawn countdown the
// traffic manager keeps for its cars.
class TrafficDouble : public LogicCar {
public:
    explicit TrafficDouble(int index) : LogicCar(true, 0, nullptr, index, kModeAI, nullptr, -1) {}
    void SetMorphWeight(int, float) override {}
    float GetMorphWeight(int) override { return 0.f; }
    // Speed along its heading (+z), km/h as GetSpeed (not raw) reports it.
    void SetSpeed(float kmh) {
        m_velocity.set(0.f, 0.f, 1.f);
        const float perUnit = GetSpeed(false);
        m_velocity.set(0.f, 0.f, perUnit != 0.f ? kmh / perUnit : 0.f);
    }
    bool scored = false;
    int despawnMs = 0;
    int despawnCalls = 0;
};

// The records a race feeds, counted by name.
class CountingRecords : public RaceRecords {
public:
    void AddWreck() override { ++counts["wreck"]; }
    void AddTakedown() override { ++counts["takedown"]; }
    void TakedownRecord(int, int carIndex) override {
        ++counts["takedownRecord"];
        lastCar = carIndex;
    }
    void DriftTakedown() override { ++counts["driftTakedown"]; }
    void CarContact() override { ++counts["contact"]; }
    void HitRecord(int carIndex, int) override {
        ++counts["hit"];
        lastCar = carIndex;
    }
    void BestDrift(float m) override { bestDrift = std::max(bestDrift, m); }
    void BestAir(float m) override { bestAir = std::max(bestAir, m); }
    void LappedOpponent() override { ++counts["lapped"]; }
    void TopSpeed(float kmh) override { topSpeed = std::max(topSpeed, kmh); }
    bool IsShortcutKnown(int, int typeIndex) override { return known.count(typeIndex) != 0; }
    void RecordShortcut(int, int typeIndex) override { known[typeIndex] = 1; }
    void BestLap(int, int lapMs) override { lastLap = lapMs; }
    void LapPosition(int lap, int position) override { positions[lap] = position; }
    int count(const char* name) const {
        auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    std::map<std::string, int> counts;
    std::map<int, int> known;
    std::map<int, int> positions;
    int lastCar = -1;
    int lastLap = -1;
    float bestDrift = 0.f, bestAir = 0.f, topSpeed = 0.f;
};

// Sets a race car's speed (km/h as GetSpeed, not raw, reports it) along its own forward axis.
inline void SetCarSpeed(RaceCar& car, float kmh) {
    car.m_driveVelocity.set(0.f, 0.f, 1.f);
    const float perUnit = car.GetSpeed(false);
    car.m_driveVelocity.set(0.f, 0.f, perUnit != 0.f ? kmh / perUnit : 0.f);
    // Never above the speed asked for, so thresholds compare exactly.
    for (int i = 0; i < 8 && car.GetSpeed(false) > kmh; ++i)
        car.m_driveVelocity.Z = std::nextafter(car.m_driveVelocity.Z, 0.f);
}

// The race around the cars: state 42 (race running) unless set, no network game, race type 0,
// race cars and traffic as the test adds them, state changes and sounds recorded.
class RaceStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CarRaceHooks& car = GetCarRaceHooks();
        car.stateId = [this] { return StateId; };
        car.networkGame = [this] { return Network; };
        car.playRandomVariant = [this](int id) { Sounds.push_back(id); };
        RaceCarRaceHooks& race = GetRaceCarRaceHooks();
        race.raceCar = [this](int i) -> RaceCar* {
            return i >= 0 && i < static_cast<int>(Cars.size()) ? Cars[i].get() : nullptr;
        };
        race.raceCarCount = [this] { return static_cast<int>(Cars.size()); };
        race.trafficCount = [this] { return static_cast<int>(Traffic.size()); };
        race.trafficCar = [this](int i) -> LogicCar* {
            return i >= 0 && i < static_cast<int>(Traffic.size()) ? Traffic[i].get() : nullptr;
        };
        race.startDespawn = [](LogicCar& t) {
            auto& d = static_cast<TrafficDouble&>(t);
            ++d.despawnCalls;
            d.despawnMs = 2500;
        };
        race.despawnCountdown = [](const LogicCar& t) { return static_cast<const TrafficDouble&>(t).despawnMs; };
        race.trafficScored = [](const LogicCar& t) { return static_cast<const TrafficDouble&>(t).scored; };
        race.markTrafficScored = [](LogicCar& t) { static_cast<TrafficDouble&>(t).scored = true; };
        race.changeState = [this](int state, int, int) { States.push_back(state); };
        race.protectionFlag = [this] { return Protection; };
        race.raceType = [this] { return RaceType; };
        race.raceLeadCounter = [this] { return LeadCounter; };
        race.gameTime = [] { return 1000; };
        race.currentTrack = [] { return 3; };
        race.records = &Records;
        ScriptManager::GetServices().networkGame = [this] { return Network; };
        ScriptManager::GetServices().changeState = [this](int state, int, int) { States.push_back(state); };
        ScriptManager::GetServices().raceKind = [] { return carenv::RaceKind(); };
        ScriptManager::GetServices().text = [](int32_t id) { return id == (13 << 16 | 26) ? "" : "Award"; };
        Scripts = ScriptManager::ManageInstance();
        Scripts->Reset();
        Scripts->ClearMessageLines();
        Scripts->m_messageTimerMs = -1;
        RaceCar::ClearRecordPosition();
    }
    void TearDown() override {
        Cars.clear();
        Traffic.clear();
        GetCarRaceHooks() = CarRaceHooks();
        GetRaceCarRaceHooks() = RaceCarRaceHooks();
        ScriptManager::GetServices() = ScriptManager::Services();
        ScriptManager::ManageInstance(true);
    }

    // Race car i of the race (0 is the local player's), in the mode given (default: 0 for the
    // player, 1 otherwise).
    RaceCar& AddCar(int mode = -1) {
        const int index = static_cast<int>(Cars.size());
        if (mode < 0) mode = index == 0 ? 0 : 1;
        Cars.push_back(std::make_unique<RaceCar>(1000, nullptr, index, index == 0, mode, index != 0, mode != 1,
                                                 nullptr, -1, nullptr, nullptr));
        return *Cars.back();
    }
    TrafficDouble& AddTraffic() {
        Traffic.push_back(std::make_unique<TrafficDouble>(static_cast<int>(Traffic.size())));
        return *Traffic.back();
    }

    int StateId = 42;
    bool Network = false;
    bool Protection = false;
    int RaceType = 0;
    int LeadCounter = 0;
    std::vector<std::unique_ptr<RaceCar>> Cars;
    std::vector<std::unique_ptr<TrafficDouble>> Traffic;
    std::vector<int> States;
    std::vector<int> Sounds;
    CountingRecords Records;
    ScriptManager* Scripts = nullptr;
};

} // namespace racestate
