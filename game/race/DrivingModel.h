// The arcade driving model of every car: engine, gears, brakes, bicycle-model steering, drift,
// nitro, the four-wheel ground step, wall contacts, crashes and respawns, the network correction
// of remote cars and the engine-less form of road traffic. SI units inside (m, s, kg, N, rad);
// outside the callers' units (100 units = 1 m, km/h, int ms). docs/driving-model.md.
#pragma once

#include "race/DriveData.h"
#include "race/DrivingWorld.h"
#include "track/PhysicsBody.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CarDataManager;

// The car's controller (the player control) as the model sees it.
class IDriveController {
public:
    virtual ~IDriveController() = default;
    // The speed-dependent steering limit, rad.
    virtual float GetMaxSteerAngle() = 0;
};

// The floor under the first wheel, as the input step hands it to the owning car.
struct DriveFloorInfo {
    uint8_t type = 0;
    uint8_t subType = 0;
    int32_t material = -1;
};

// Percent bonuses raising model values: the six kit statistics and sponsor columns 0 to 4.
struct DriveBonuses {
    float stats[6] = {};
    float sponsor[5] = {};
};

class DrivingModel : public PhysicsBody {
public:
    // State word.
    enum StateBits : uint32_t {
        kStateBraking = 0x2,
        kStateContactFront = 0x10,
        kStateContactBack = 0x20,
        kStateContactSideMinus = 0x40,
        kStateContactSidePlus = 0x80,
        kStateSteerAssist = 0x100,
        kStateWallScrape = 0x1000,
        kStateHalted = 0x2000,
        kStateRespawn = 0x4000,
        kStateRespawnHalt = 0x8000,
    };
    // Flag word.
    enum FlagBits : uint32_t {
        kFlagFrontSlide = 0x1,
        kFlagRearSlide = 0x2,
        kFlagSand = 0x10,
        kFlagGrass = 0x20,
        kFlagSnow = 0x40,
        kFlagThickSnow = 0x80,
        kFlagGravel = 0x100,
        kFlagMud = 0x200,
        kFlagHard = 0x400,
        kFlagRoughDown = 0x800,
        kFlagRoughUp = 0x1000,
        kFlagMayReverse = 0x4000,
        kFlagFrontAirborne = 0x8000,
        kFlagRearAirborne = 0x10000,
        kFlagAirborne = 0x18000,
        kFlagDrifting = 0x20000,
        kFlagLanding = 0x80000,
        kFlagShowNode = 0x100000,
        kFlagSpeedBoost = 0x400000,
        kFlagWrongWay = 0x800000,
    };
    // The controls' reverse bit in the input word.
    static constexpr uint32_t kInputReverse = 0x20;
    enum CrashState : int32_t { kCrashNone = 0, kCrashSpin = 4, kCrashHit = 6, kCrashWreck = 7, kCrashDespawn = 8 };
    enum HitKind : int32_t {
        kHitNone = 0,
        kHitRammed = 1,
        kHitPushed = 2,
        kHitFell = 3,
        kHitSpin = 4,
        kHitWall = 5,
        kHitCrushed = 6,
    };
    static constexpr int kWheelCount = 4;
    static constexpr int kPoseCount = 12;
    static constexpr int kBaseSubStepMs = 11;
    static constexpr int kCrashRespawnMs = 2500;
    static constexpr int kNoFloorCrashMs = 1500;
    static constexpr int kSurfaceKillzone = 14;
    static constexpr float kNitroReserveMax = 96.f;
    static constexpr float kGravity = 9.81f;
    // Slip angle (rad) at which a tyre gives its full grip.
    static constexpr float kPeakSlip = 0.12f;

    struct Wheel {
        void* wheelNode = nullptr;
        void* rimNode = nullptr;
        float restHeight = 0.f;    // units
        float zeroed[4] = {};
        float constants[4] = {};
        // This wheel's own constant (records take the wheel constants crosswise: 1, 0, 3, 2).
        float perWheelValue = 0.f;
        float suspension = 0.f;    // current suspension height, units
        float suspensionSpeed = 0.f;
        float light[3] = {1.f, 1.f, 1.f};
        int32_t groundType = 0;    // the floor's surface kind
        float floorHeight = 0.f;   // units
        bool onFloor = false;
    };

    // tuning: ten kit levels or null.
    DrivingModel(int carId, int controlMode, bool traffic, const int32_t* tuning, int sponsor);
    ~DrivingModel() override;
    DrivingModel(const DrivingModel&) = delete;
    DrivingModel& operator=(const DrivingModel&) = delete;

    // Slots 0 to 4.
    void Reset() override;
    void SetTimeStep(int milliseconds) override;
    // The floor under the four wheels through the collision world (heights and floor data into
    // the box), then each wheel's floor data (surface, light, route).
    bool ProbeFloor(bool deep, bool pickLowest) override;
    // Slots 7 to 18.
    virtual bool IsTraffic() const { return m_bTraffic; }
    virtual bool IsLocal() const { return m_bLocal; }
    virtual void OnHook() {}
    virtual void SetNitroLevel(int level);
    virtual int GetNitroLevel() const { return m_nitroLevel; }
    virtual bool IsNitroShown(bool flag) const;
    virtual void SetControlMode(int mode) { m_controlMode = mode; }
    // After the owner's crash handling: a requested crash halts the car.
    virtual void RaceEventStep(int dtMs);
    // 7 = crash; any state becomes 0 in a network game; onlyWhenFast: only at 80 km/h or more.
    virtual void SetState(int state, bool onlyWhenFast);
    virtual void DebugDraw() {}
    // Control input 0 (front deformation) or 1 (rear), 0 to 1.
    virtual void SetControlInput(int i, float value);
    virtual void OnSlot18() {}

    // Drive data: the catalogue's parts of this car (or the given data).
    void SetDriveData(const DriveData& data);
    const DriveData& GetDriveData() const { return m_data; }
    // The ten kit levels of a peer's set-up message, clamped to -1..2, then the bonuses again.
    void ApplySetup(const int32_t levels[10]);
    void ApplyBonuses(const DriveBonuses& bonuses);
    const DriveBonuses& GetBonuses() const { return m_bonuses; }

    // km/h, negative when reversing; times the normal or boosted speed factor unless raw.
    float GetSpeed(bool raw) const;
    void SetHalted(bool on);
    void CapInputs(float x);
    // 0 to pi between the two cars' horizontal forward directions.
    float GetHeadingAngleTo(const DrivingModel& other) const;
    void UpdateGroundAngles();

    // The frame: pending network correction, the sub-steps of forces and drivetrain, one body
    // integration.
    void FrameStep(int dtMs);
    // The car's input step: the local flag, pedal limits, the first wheel's floor for the owner.
    void InputStep(int dtMs, bool local, DriveFloorInfo* floor, int32_t* floorExtra, void* car);
    // While halted: spin or tumble, the respawn request after 2500 ms.
    void CrashStep(int dtMs);
    // Floor, vertical motion, pitch and roll, airborne and landing; with detail the wall contact
    // pass (scrapes, impacts, wall crashes), without it only the push out of the walls.
    void GroundStep(int dtMs, bool detail);
    // In crash state 0: clears input bits 0 to 7 and 12.
    void ClearInputs();
    // The whole frame of a car, in the race car's order: frame step, crash or ground step, race
    // event step.
    void Update(int dtMs, bool detail);

    // Respawn: crash state and kind 0, motion and damage cleared; the halt stays until released.
    void Respawn();
    // A crash with its kind and the car that caused it (null: none), through SetState.
    void RequestCrash(int state, int kind, DrivingModel* partner, bool onlyWhenFast);

    // Car contacts.
    bool TestContact(DrivingModel& other);
    void RebuildCollisionBody();
    // The body of the car where it stands now, in the bodies' frame (x and z negated); the car is
    // left untouched.
    CCollisionBody CurrentCollisionBody() const;
    bool IsCollisionExcluded(const DrivingModel& other) const;
    // The owner's extra exclusion (pause look, protection).
    virtual bool OwnerExcludes(const DrivingModel& /*other*/) const { return false; }
    void CollisionReaction(float share, const zorvik::core::vector3df& relative, float angle, float angleAB,
                           DrivingModel* other);
    bool WasHitBy(const DrivingModel& other) const;
    bool RanInto(const DrivingModel& other) const;

    // Touched set and the map keyed by other cars, ordered by driven-car index.
    void AddTouched(DrivingModel* car);
    int CountTouched() const { return static_cast<int>(m_touched.size()); }
    bool IsTouched(const DrivingModel* car) const;
    void ClearTouched() { m_touched.clear(); }
    const std::vector<DrivingModel*>& Touched() const { return m_touched; }
    uint32_t GetCarValue(const DrivingModel* car) const;
    void SetCarValue(DrivingModel* car, uint32_t value);

    void ClearNetCorrection();

    // The collision world the cars use (null: the track's collision world).
    static void SetWorld(IDrivingWorld* world);
    static IDrivingWorld* GetWorld();
    // Where drive data comes from; unset: the car catalogue singleton and no traffic catalogue.
    static void SetCatalogues(CarDataManager* cars, CarDataManager* traffic);
    // Whether a network game runs; unset: the network clock's active flag.
    static void SetNetworkGameQuery(std::function<bool()> query);
    static bool IsNetworkGame();
    // The scene's limiter-bounce flag.
    static void SetLimiterBounce(bool on);
    // The race state's kind (1: held at the start, no crash takes effect); 2 by default.
    static void SetRaceKind(int kind);
    // Turns ten kit levels into the six kit statistics (percent); unset: the tuning kit table.
    static void SetKitBonusSource(std::function<void(const int32_t* levels, float* stats)> source);
    // The tuning kit table's six statistics of ten kit levels, in percent.
    static void KitBonusPercents(const int32_t* levels, float* stats);

    // Identity and mode.
    int32_t m_carId = 0;
    int32_t m_controlMode = 0;
    int32_t m_drivenIndex = 0; // order of the touched set and the car map
    bool m_bTraffic = false;
    bool m_bLocal = false;
    int32_t m_sponsor = -1;
    int32_t m_kitLevels[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    IDriveController* m_pController = nullptr;
    // The model shifts its gears itself (the player control clears it when it runs the gearbox).
    bool m_bInternalGearbox = true;
    uint32_t m_featureWord = 0;

    // Words.
    uint32_t m_stateWord = 0;
    uint32_t m_flagWord = 0;
    uint32_t m_contactWord = 0;
    float m_contactHeight = 0.f;
    uint32_t m_contactFlags = 0; // side flags own | other << 4; bit 14 locked
    uint32_t m_inputWord = 0;

    // Kinematics.
    float m_mass = 0.f;
    zorvik::core::vector3df m_driveVelocity;      // local, m/s (x side, z forward)
    float m_verticalSpeed = 0.f;                  // m/s
    float m_yawRate = 0.f;                        // rad/s
    zorvik::core::vector3df m_replicatedVelocity; // units/s
    float m_replicatedScalar = 0.f;               // rpm
    float m_heading[2] = {0.f, 1.f};              // x, z
    int32_t m_sideSign = 1;
    float m_lateralAccel = 0.f;                   // g
    float m_longitudinalAccel = 0.f;              // g
    float m_accelReference = kGravity;
    float m_rightSpeed = 0.f;                     // units/s
    float m_forwardSpeed = 0.f;                   // units/s
    float m_driftAngle = 0.f;                     // degrees
    float m_steerAmount = 0.f;
    int32_t m_steerDirection = 0;
    int32_t m_topSpeed = 0;                       // km/h
    float m_halfWidth = 0.f;                      // units
    float m_lateralOffset = 0.f;

    // Wheels.
    Wheel m_wheels[kWheelCount];
    int8_t m_wheelLines[kWheelCount] = {-1, -1, -1, -1};
    float m_frontWheelSpeed = 0.f;                // m/s
    float m_rearWheelSpeed = 0.f;
    float m_wheelRadius = 0.f;                    // m
    float m_frontSlip = 0.f;
    float m_rearSlip = 0.f;
    float m_wheelSlide[2] = {};
    int32_t m_contactIndex = -1;
    float m_frontWheelAngle = 0.f;                // rad
    float m_maxSteerAngle = 0.f;                  // rad (M)
    float m_visualSteerOffset = 0.f;              // degrees
    float m_bodyHeight = 0.f;                     // units
    float m_suspensionOffset = 0.f;
    float m_heightAboveGround = 0.f;              // units
    float m_chassisPitch = 0.f, m_chassisRoll = 0.f, m_bodyPitch = 0.f, m_bodyRoll = 0.f;
    float m_yawOffsets[2] = {};
    float m_leanAngle = 0.f, m_leanHeight = 0.f;
    bool m_bFullRotation = false;
    bool m_bReversing = false;

    // Engine and pedals.
    float m_rpm = 0.f;
    float m_maxRpm = 0.f;
    float m_rpmCeiling = 0.f;
    float m_rpmDrop = 0.f;
    float m_limiterTarget = 0.f;
    int32_t m_limiterMs = 0;
    int32_t m_gear = 1;                           // 1 first, 0 reverse
    int32_t m_gearCount = 0;
    int32_t m_shiftTime = 0;                      // ms
    int32_t m_shift = 0;                          // + up, - down, remaining ms
    float m_throttle = 0.f;                       // 0 to 100
    float m_brake = 0.f;
    float m_steerInput = 1.5707964f;              // wheel angle w, pi/2 straight
    float m_steering = 0.f;                       // signed rad
    float m_steerOffset = 0.f;
    float m_tractionLimit = 100.f;                // 10 to 100
    float m_drivenWheelSpeed = 0.f;               // m/s
    // Braking reverses: set for a player's car while it stands with the brake held (the may-reverse
    // flag), so the controls turn the brake into the reverse pedal.
    bool m_bReverseOnBrake = false;
    // The reverse input has put the car into gear 0; first gear comes back when the input ends.
    bool m_bReverseEngaged = false;
    // Steering in steps (keys, a controller's stick): the model holds the wheel to what the tyres
    // can use, turns the car at the rate the steering asks for and lets the rear go gently. The
    // player control sets it for keyboard and controller drivers, never for the AI or a touch
    // screen's schemes.
    bool m_bDriveAssist = false;

    // Nitro and boost.
    int32_t m_nitroLevel = -1;
    float m_nitroReserve = 0.f;
    int32_t m_nitroAmount = 0;
    float m_actionMeter = 0.f;
    float m_shownNitro = 0.f;
    int32_t m_boostLevel = 0;
    int32_t m_boostMs = 0;
    // Speed added by the speed-boost pickups (km/h / 3.6 per pickup).
    float m_speedBoost = 0.f;
    // The timed boost view of the chase camera: while set, the camera counts the timer (ms) down
    // by its frame time and clears the flag once the timer falls below 0.
    bool m_bBoostCamera = false;
    int32_t m_boostCameraMs = 0;

    // Drift.
    int32_t m_driftValue = 250;                   // ms since the drift condition held
    float m_driftDirection = 0.f;
    float m_driftAmount = 0.f;
    float m_driftCleared = 0.f;
    bool m_bDriftTest = false;
    float m_specialValue = 0.f;
    bool m_bSpecialFlag = false;
    // Set when a car that hit this one was avoiding (its AI in an evasive state).
    bool m_bAvoidance = false;

    // Deformation and poses.
    float m_controlInputs[2] = {};
    uint32_t m_inputDirty = 0;
    uint32_t m_morphChangeMask = 0;
    float m_morphWeights[2] = {};
    uint32_t m_poseChangeMask = 0;
    float m_poseWeights[kPoseCount] = {};

    // Crash, hits and respawn.
    int32_t m_crashState = 0;
    int32_t m_hitKind = 0;
    DrivingModel* m_crashPartner = nullptr;
    bool m_bLocalCaused = false;
    int32_t m_crashMs = 0;
    zorvik::core::vector3df m_impactPosition;
    zorvik::core::vector3df m_impactDirection;
    float m_impactSpeed = 0.f;                    // km/h
    int32_t m_hitTimerMs = 0;
    float m_hitValues[3] = {};
    int32_t m_hitIds[3] = {-1, -1, -1};
    float m_hitAngles[3] = {};
    int32_t m_sinceCrashMs = 0;
    struct RespawnRecord {
        zorvik::core::vector3df position;
        int32_t line = 0, point = 0, lap = 0;
    } m_respawnRecord;
    int32_t m_respawnMarker = -1;
    int32_t m_recoveryMs = 0;
    uint8_t m_recoveryFlag = 0;
    float m_recoveryAngle = 0.f;
    int32_t m_impactCountdown = 0;
    float m_sideImpact = 0.f;
    int32_t m_notCollidable = 0;
    uint8_t m_stateByte = 0;                      // 0x40: no collisions
    DrivingModel* m_lastContact = nullptr;
    int32_t m_noFloorMs = 0;
    // How long no wheel has been over a floor of the track (ms).
    int32_t m_offTrackMs = 0;
    int32_t m_timeAccumulators[2] = {};

    // Network correction: target (timer 600) or per-ms deltas (timer 300 counting down); -1 none.
    float m_netCorrection[4] = {};
    int32_t m_netCorrectionMs = -1;

    // Traffic.
    float m_trafficTargetSpeed = 0.f;
    float m_trafficSteerLimit = 0.f;              // rad
    zorvik::core::vector3df m_externalAccel;
    int32_t m_spawnAgeMs = 0;
    bool m_bDespawn = false;
    float m_trafficBaseSpeed = 0.f;               // km/h

    // Reset values: shown nitro, nitro reserve, action meter.
    float m_resetValues[3] = {32.1f, 32.f, 0.f};

    // Sub-step carry, ms.
    int32_t m_stepCarryMs = 0;

private:
    void ApplyData();
    void SubStep(float h);
    void Drivetrain(float h, bool grounded);
    void Lateral(float h, bool grounded);
    void AutoGearbox();
    void WallPass(bool detail, const zorvik::core::vector3df& worldVelocity);
    void UpdatePoses();
    float CurrentMaxSteer() const;
    // The mean grip factor of the surfaces under the wheels on the floor; 1 with none.
    float SurfaceGrip() const;
    bool Boosted() const;
    int SubStepMs() const;

    DriveData m_data;
    DriveBonuses m_bonuses;
    std::vector<DrivingModel*> m_touched;
    std::vector<std::pair<DrivingModel*, uint32_t>> m_carValues;
    bool m_bAirborne = false;
    bool m_bWallContact = false;
    float m_gripBonus = 1.f, m_powerBonus = 1.f, m_brakeBonus = 1.f, m_nitroBonus = 1.f, m_topBonus = 1.f;
    float m_driftBonus = 1.f;
    // What the collision body was last made from; a rebuild from the same is left out (the pair
    // loop asks again for every pair).
    struct BodySource {
        bool kept = false;
        uint32_t boxRevision = 0;
        zorvik::core::vector3df position;
        zorvik::core::vector3df referencePoints[4];
        zorvik::core::matrix4 heading;
    };
    BodySource m_bodySource;
};
