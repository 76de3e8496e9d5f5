// The track objects that take part in the race rules: the checkpoint gates (timed checkpoints,
// the gap between the first two cars through a gate, the split times against the cars ahead and
// behind), the collectible slots of race type 8 and the breakable obstacles with their bodies.
#pragma once

#include "track/CCollisionBody.h"
#include "track/SceneObject.h"

#include <cstdint>
#include <map>
#include <vector>

// Type 8: the checkpoint gates, numbered 1 to 3 within a lap (0 amount, 1 ground flag, 2 reset
// time, 3 model, 4 clip of state 0, 5 clip of states 1 and 2, 8 sound, 9 gate number).
class SceneObjectType8 : public SceneObject {
public:
    static constexpr int kGateParam = 9;
    static constexpr int kGatesPerLap = 3;
    static constexpr int kMaxPasses = 6;
    // The in-range test uses 30 times the squared pickup radius.
    static constexpr int64_t kRangeFactor = 30;

    // The first two cars through a gate in a lap (race type 3).
    struct GapGate {
        RaceCar* first = nullptr;
        RaceCar* second = nullptr;
        int32_t firstTimeMs = 0;
        int32_t chronoMs = 0; // race car 0's chronometer when a car passed
    };
    // The passes of a gate in a lap (split times).
    struct SplitGate {
        RaceCar* passed[kMaxPasses] = {};
        int32_t count = 0;
        int32_t timeAheadMs = 0;
        int32_t positionAhead = 0;
        bool shownBehind = false;
        int32_t playerTimeMs = -1;
        bool playerPassed = false;
    };
    struct LapRecord {
        int32_t lap = 0;
        GapGate gap[kGatesPerLap];
        SplitGate split[kGatesPerLap];
    };

    int GetModelParam() const override { return 3; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return 2; }
    int GetGroundParam() const override { return 1; }
    int GetSoundParam() const override { return 8; }
    int GetClipParam(int state) const override { return state == 0 ? 4 : state == 1 || state == 2 ? 5 : -1; }
    int GetRange(int) const override { return -1; }
    void LoadInstances(uint8_t enabled, int type) override;
    void ResetInstances() override;
    void OnTriggered(int instance, LogicCar* car) override;
    bool WantsOverlapTest(int index) const override;
    void OnCarOverlap(int instance, LogicCar* car) override;
    bool IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car) override;
    float GetVisibleRangeSq(int instance, const zorvik::core::vector3df& position) const override;
    void Clear() override;

    // The race's end: every gate in state 3, done.
    void DisableGates();
    // A lap of race type 2 completed: every gate armed again, the order starts over.
    void RearmGates();

    int GetGateNumber(int instance) const { return GetInstanceInt(instance, kGateParam); }
    // The record of a lap (1-based), null outside the race's laps.
    const LapRecord* GetLapRecord(int lap) const;
    // The next gate the car must pass (1 to 3), 0 when the car is not in the map.
    int GetNextGate(const LogicCar* car) const;
    int GetLastGate() const { return lastGate; }

private:
    // The lap records, the next-gate map and the last gate for a new race, then the gates' states
    // of the race type.
    void StartRace();
    void Rearm(int instance);
    void Disable(int instance);
    int FirstGateNumbered(int gate) const;
    void TimedCheckpoint(int instance, RaceCar& car);
    void GapRule(int instance, RaceCar& car);
    void SplitRule(int instance, RaceCar& car);

    std::vector<LapRecord> lapRecords;
    std::map<const LogicCar*, int> nextGate;
    int lastGate = 0;
};

// Type 10: the collectible slots of race type 8 (0 amount, 1 ground flag, 2 reset time, 3 model,
// 4 to 7 clips, 9 collect sound, 10 navigation line name, empty for the centre route). A slot
// taken by a car stays taken until that car completes its lap, then it can be collected again in
// the next lap.
class SceneObjectType10 : public SceneObject {
public:
    static constexpr int kRange = 500;
    static constexpr int kLineParam = 10;

    int GetModelParam() const override { return 3; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return 2; }
    int GetGroundParam() const override { return 1; }
    int GetSoundParam() const override { return 9; }
    int GetClipParam(int state) const override { return state >= 0 && state <= 3 ? 4 + state : -1; }
    int GetRange(int) const override { return kRange; }
    // A slot whose line name no navigation line has never fires and is never offered.
    bool IsInstanceActive(int instance) const override;
    void ResetInstances() override;
    void OnInstanceLoaded(int instance) override;
    bool UpdateTrigger(int instance, int dtMs, sAnimatedObjectItem* item, LogicCar* car) override;
    void OnTriggered(int instance, LogicCar* car) override;
    float GetVisibleRangeSq(int instance, const zorvik::core::vector3df& position) const override;
    void Clear() override;

    int GetSlotLap(int i) const { return slotLap[static_cast<size_t>(i)]; }
    int GetSlotLine(int i) const { return line[static_cast<size_t>(i)]; }
    int GetSlotSegment(int i) const { return segment[static_cast<size_t>(i)]; }
    int GetSlotLane(int i) const { return lane[static_cast<size_t>(i)]; }
    // The car holding the slot, null when it is free.
    LogicCar* GetHolder(int i) const;
    // The nearest free slot on the car's line (with aheadOnly only those ahead of it) and its
    // distance along the line; -1 and the largest float when there is none.
    int FindNearestFreeSlot(const LogicCar* car, float& distance, bool aheadOnly) const;
    // The car completed a lap: its slots armed again, each for the next lap.
    void ReleaseCarSlots(LogicCar* car);
    // Every racing car completed lap n: the slots of lap n or earlier are for lap n + 1.
    void AdvanceSlotLaps(int n);
    // Every slot that is not done is no longer hidden.
    void ShowFreeSlots();

private:
    void Collect(int instance, LogicCar& car);

    std::map<int, LogicCar*> holders;
    std::vector<int32_t> slotLap;
    std::vector<int32_t> line;
    std::vector<int32_t> segment;
    std::vector<int32_t> lane;
};

// Type 12: loose obstacles that fall when a car hits them (0 ground flag, 1 model, 2 clip of
// states 0 and 1, 3 clip of state 2, 4 clip of state 3, 5 hit sound, 6 its variant count, 7 radius
// or -1 for the body, 8 and 10 the body's sizes, 11 view distance in hundreds or -1). A hit
// obstacle stays down until the race restarts.
class SceneObjectType12 : public SceneObject {
public:
    static constexpr int kDrivingActionHit = 18;

    int GetModelParam() const override { return 1; }
    int GetExtraParam() const override { return -1; }
    int GetResetDelayParam() const override { return -1; }
    int GetGroundParam() const override { return 0; }
    int GetSoundParam() const override { return 5; }
    int GetClipParam(int state) const override { return state == 0 || state == 1 ? 2 : state == 2 ? 3 : state == 3 ? 4 : -1; }
    int GetRange(int instance) const override { return GetInstanceInt(instance, 7); }
    void OnInstanceLoaded(int instance) override;
    bool IsCarInRange(int timeMs, int instance, sAnimatedObjectItem* item, LogicCar* car) override;
    void OnTriggered(int instance, LogicCar* car) override;
    float GetVisibleRangeSq(int instance, const zorvik::core::vector3df& position) const override;
    void Clear() override;

    const std::vector<CCollisionBody>& GetBodies() const { return bodies; }

    // The type's generator (the game's step), zero at start; the race seeds it.
    static void SetSeed(uint32_t seed);
    static uint32_t GetSeed();

private:
    std::vector<CCollisionBody> bodies;
};
