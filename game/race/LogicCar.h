// The common base of every driven car (race cars and road traffic): the visual car (CarModel) and
// the driving model joined, with what makes a car a competitor on a track: its place on the
// navigation lines, its lap, its finish, the wrong-way rule, distances along the track, the
// look-ahead target, placement back on its line, car contacts, the replicated state of a network
// race, its player control per control mode, and the body attitude and node placement of what the
// player sees.
//
// Names both bases carry: m_carId and m_frontWheelAngle exist in CarModel (catalogue id, wheel
// spin angle) and in DrivingModel (model car id, steering angle); qualify them. The race reset of
// the car's main table is ResetRace; Reset is the driving model's (slot 0, the same as ResetDrive).
#pragma once

#include "race/CarModel.h"
#include "race/DrivingModel.h"

#include "quaternion.h"
#include "vector3d.h"

#include <cstdint>

class TrackScene;
class PlayerControl;
class NetCarStruct;

class LogicCar : public CarModel, public DrivingModel {
public:
    // Control modes.
    enum ControlMode : int32_t {
        kModePlayer = 0,
        kModeAI = 1,
        kModeRemote = 2,
        kModeHostAI = 3,
        kModeFrozen = 4,
        kModeShowroom = 5,
        kModeKeep = 6,
    };
    // m_bodyAttitude entries.
    enum Attitude {
        kAttLateral = 0,
        kAttLongitudinal = 1,
        kAttLateralChange = 2,
        kAttLongitudinal2 = 3,
        kAttRoll = 4,
        kAttPitch = 5,
        kAttJitterPitch = 6,
        kAttJitterRoll = 7,
        kAttJitterMs = 8,
        kAttitudeCount = 9,
    };
    static constexpr int kWrongWaySound = 155;
    static constexpr int kWrongWayRepeatMs = 10000;
    static constexpr int kSideRouteLockMs = 3500;
    // Squared distance beyond which a remote car jumps to its received place.
    static constexpr float kNetJumpDistanceSq = 4000000.f;
    static constexpr int kNetEaseMs = 300;
    static constexpr int kNetJumpMs = 600;
    // A received value beyond this magnitude (units, units/s, rpm, rad) is no car's: the whole
    // state is dropped, as one that is not finite.
    static constexpr float kNetValueLimit = 1.0e7f;
    static constexpr int kLaneOrder[13] = {6, 5, 7, 4, 8, 3, 9, 2, 10, 1, 11, 0, 12};

    // traffic: a road traffic car (no tuning, sponsor -1); scene: null for showroom cars.
    LogicCar(bool traffic, int carId, TrackScene* scene, int carIndex, int controlMode, const int32_t* tuning,
             int sponsor);
    ~LogicCar() override;
    LogicCar(const LogicCar&) = delete;
    LogicCar& operator=(const LogicCar&) = delete;

    using DrivingModel::Update;

    // Main table (CarModel's slots 0 to 10, then 11 to 28).
    void Update(int dtMs) override;
    bool IsActive() override { return m_bEnabled; }
    virtual void ResetRace();
    virtual void OnLapCompleted();
    virtual void SetEnabled(bool enabled);
    virtual void SetNodeVisible(bool visible);
    virtual void OnHook15() {}
    // Called by SetLap when a lap change does not raise the highest lap.
    virtual void OnLapUnchanged() {}
    virtual bool IsLocalPlayer() const;
    virtual void UpdateNavigation(int dtMs) { (void)dtMs; }
    virtual void UpdateProgress(int dtMs);
    // Places the scene node.
    virtual void UpdateFrame(int dtMs, int viewport);
    virtual void UpdateEffectsOnly(int dtMs, int viewport) { (void)dtMs, (void)viewport; }
    void SetControlMode(int mode) override;
    virtual void OnHitByTraffic(LogicCar* traffic) { (void)traffic; }
    virtual void OnHitByCar(LogicCar* other) { (void)other; }
    virtual bool IsOnFlaggedGround() { return false; }
    // The car's world rotation without the yaw offset; kept while the car is respawning.
    virtual zorvik::core::quaternion GetWorldRotation();
    virtual bool CanBeHit() { return true; }
    virtual void ResetDrive();

    // Driving-model table overrides.
    void Reset() override { ResetDrive(); }
    bool IsLocal() const override;
    void OnHook() override {}

    void EnablePlayerControl();
    void DisablePlayerControl();
    PlayerControl* GetPlayerControl() const { return m_pPlayerControl; }

    // Race progress.
    void SetLap(int lap);
    void SetNavPoint(int point, bool countLaps);
    // A slot the track did not load leaves the line unchanged (logged).
    void SetNavLine(int line, bool project);
    void SwitchNavLine(int line);
    void UpdateProgressOnLine();
    void ChooseSideRoute();
    float GetLateralOffset() const;
    float GetTrackDistanceTo(int line, int point, const float pos[3]) const;
    float GetTrackDistanceToCar(const LogicCar* other, bool countLaps) const;
    // The car's distance to the end of the loop (NavLineManager::GetDistanceAlongLine of its line,
    // point and position) and its nearest segment's end on a line: every racer asks them of every
    // car in a frame, so the last answer is kept while the question and the lines stay the same.
    float GetDistanceAlongRoute() const;
    int32_t GetNearestSegmentEnd(int32_t line) const;
    float GetSpeedRatio(const LogicCar* other) const;
    float ComputeLookAheadTarget(bool allowPastEnd) const;
    void PlaceAlongLine(float distance, bool fullPlacement);
    bool Collide(LogicCar* other);
    bool TestFlagPair(const LogicCar* other) const;

    // Replicated state. A received state with a value that is not finite, or beyond
    // kNetValueLimit, is dropped.
    void WriteNetCarStruct(NetCarStruct* s);
    void ApplyNetCarState(const NetCarStruct* s);
    void SetNetState(float x, float y, float z, float vx, float vy, float vz, float yaw, float scalar);

    // Body attitude and node placement.
    void UpdateWheelSpin();
    void ComputeBodyTilt(int dtMs, float* roll, float* pitch, float* skid);
    void GetBodyTiltRotation(int dtMs, zorvik::core::quaternion* out, float scale);
    void GetBodyOrientationRotation(zorvik::core::quaternion* out, bool withPitch, bool withRoll);
    void PlaceNode();

    TrackScene* GetScene() const { return m_pScene; }
    int GetControlMode() const { return m_controlMode; }

    // Members, in declaration order.
    zorvik::core::quaternion m_worldRotation;
    PlayerControl* m_pPlayerControl = nullptr;
    TrackScene* m_pScene = nullptr;
    int32_t m_lastOpponentIndex = 0;
    float m_lapDistance = 0.f;
    int32_t m_navLine = 0;
    int32_t m_navPoint = -1;
    int32_t m_lineLockMs = 0;
    int32_t m_lap = 0;
    int32_t m_shownLap = 1;
    float m_aiSteer = 0.f;
    float m_laneOffset = 0.f;
    float m_bodyAttitude[kAttitudeCount] = {};
    bool m_bSnapNode = true;
    zorvik::core::quaternion m_yawOffset;
    int32_t m_stateTimeMs = 0;
    int32_t m_maxLap = 0;
    int32_t m_wrongWaySoundMs = 0;
    int32_t m_simTimeMs = 0;
    bool m_bEnabled = true;
    float m_netLastPos[3] = {};
    float m_touchWheel = 0.f;
    // The last two outputs of ComputeBodyTilt (roll, pitch), rad.
    float m_bodyTiltOut[2] = {};

private:
    void ClearMembers();
    bool IsCentreOrSideRoute(int line) const;

    // A kept answer: the lines' revision (0: none), the line, point and position it was for.
    struct NavAnswer {
        uint64_t revision = 0;
        int32_t line = 0;
        int32_t point = 0;
        float position[3] = {};
        float distance = 0.f;
        int32_t end = -1;
        bool Holds(uint64_t r, int32_t l, int32_t i, const zorvik::core::vector3df& p) const;
        void Keep(uint64_t r, int32_t l, int32_t i, const zorvik::core::vector3df& p);
    };
    mutable NavAnswer m_routeDistance;
    mutable NavAnswer m_nearestSegment;
};
