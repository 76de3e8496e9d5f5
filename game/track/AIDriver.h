// The AI driver every race car embeds. It is bound to its car once and, while the car is in
// control mode 1, drives it each frame: its behaviour machine picks a behaviour, which becomes a
// target speed, a target lane, a steering angle, pedal bits and nitro use written into the car's
// inputs. It reads the other race cars, the road traffic, the navigation lines and, in race type
// 8, the collectible slots.
#pragma once

#include "track/AIBehaviour.h"

#include "vector3d.h"

#include <cstdint>
#include <functional>
#include <vector>

class LogicCar;
class RaceCar;

// What the driver scans and steers away from.
struct ObstacleResult {
    int32_t hits = 0;
    bool onPositiveSide = false;
    bool worldHit = false;
    bool slotObject = false;
    float lateral = 0.f;
    int32_t memory = 0;
};

// One candidate obstacle of an update.
struct sObstacleToCheck {
    int32_t kind = 0; // 0 race car, 1 traffic car, 2 collectible slot
    float distance = 0.f;
    int32_t lane = 0;
    zorvik::core::vector3df position;
};

// A collectible slot as the driver sees it.
struct AISlot {
    int32_t lap = 0;
    int32_t line = 0;
    int32_t segment = 0;
    int32_t lane = 6;
    zorvik::core::vector3df position;
};

// What the driver and its behaviour machine ask of areas outside the track world. Each entry left
// unset answers from the game: the state table's race kind, the network clock's game flag, the race
// state's multiplayer flag, the race hooks' network player count, the game's sound, the debug
// queue on the game's screen; no collectible slots.
struct AIDriverServices {
    std::function<int()> stateKind;
    std::function<bool()> networkGame;
    std::function<bool()> multiplayerFlag;
    std::function<int()> networkPlayerCount;
    std::function<void(int soundId)> playRandomVariant;
    // The collectible slots of race type 8, the nearest free one ahead of a car (its index and
    // distance), -1 when none.
    std::function<int()> slotCount;
    std::function<bool(int i, AISlot& out)> slot;
    std::function<int(const RaceCar& car, float& distance)> nearestFreeSlot;
    // The debug table: the screen height and the race car index the active camera follows.
    std::function<int()> screenHeight;
    std::function<int()> followedCar;
};
AIDriverServices& GetAIDriverServices();

// The answers, through the services or their defaults.
namespace aienv {
int StateKind();
bool NetworkGame();
bool MultiplayerFlag();
int NetworkPlayerCount();
void PlaySound(int soundId);
} // namespace aienv

class AIDriver {
public:
    static constexpr int kNoLane = 13;
    static constexpr int kLaneCount = 13;
    static constexpr int32_t kObstacleMemoryMs = 500;
    static constexpr float kAttackBias = 0.0436332f;
    // The look-ahead angle and the bias count towards the higher lanes; a positive steering input
    // of the car turns it the other way (clockwise seen from above).
    static constexpr float kSteerSign = -1.f;
    // The steering input is the car's front wheel angle (rad): the driver's steering value is
    // scaled onto it, so a look-ahead angle of a becomes a wheel angle of 1.5 a.
    static constexpr float kSteerToWheel = 12.f;
    // Above this speed (km/h) and look-ahead angle (rad) the target stays this far under the speed.
    static constexpr float kCornerSpeed = 90.f;
    static constexpr float kCornerAngle = 0.3f;
    static constexpr float kCornerSlowdown = 20.f;

    AIDriver();
    virtual ~AIDriver() = default;
    AIDriver(const AIDriver&) = delete;
    AIDriver& operator=(const AIDriver&) = delete;

    void Init(RaceCar* car);
    RaceCar* GetCar() const { return m_pCar; }
    virtual void Update(int32_t dtMs);
    virtual void Reset(bool resetBehaviour);
    virtual void DrawDebugRow();

    float ComputeTargetSpeed(float maxSpeed);
    ObstacleResult ScanObstacles(int32_t dtMs, float lookAhead, float widthFactor,
                                 std::vector<sObstacleToCheck>& candidates);
    float Steer(float& targetSpeed, const ObstacleResult& obstacle, const std::vector<sObstacleToCheck>& candidates);
    // car null: this car; line -1: the car's own line; offset null: the car's own offset; centre -1:
    // no centre lane.
    int32_t FindNearestLane(const LogicCar* car = nullptr, int32_t line = -1, const float* offset = nullptr,
                            int32_t centreLane = -1, int32_t minApart = 0, bool anyLane = false);
    bool IsLaneFree(int32_t lane, bool checkTraffic, bool setTarget);
    void ChooseLane(int32_t dtMs);

    // The rank table factor of a behaviour (3 to 11) for a race position (held to 1-6) and column
    // (0 far behind, 1 behind, 2 ahead, 3 far ahead).
    static float RankFactor(int32_t behaviour, int32_t position, int32_t column);
    // The column of a distance to the player in a race type.
    static int32_t RankColumn(float distance, int32_t raceType);
    static float LapFactor(int32_t lap);

    // The driver's random state (the game's step).
    static void SetRandomState(uint32_t state) { s_randomState = state; }
    static uint32_t GetRandomState() { return s_randomState; }
    static uint32_t Draw();

    // The formatted debug row and header of the last DrawDebugRow.
    static int FormatDebugRow(char* out, size_t size, int position, int carId, int lane, int speed, int target,
                              int maxSpeed, int distance, int nitroLevel, int behaviour);

    // Fields, in order.
    RaceCar* m_pCar = nullptr;
    float m_presetSpeed = 0.f;
    ObstacleResult m_remembered;
    int32_t m_nitroFill = 0;
    int32_t m_wantedNitroLevel = -1;
    int32_t m_targetLane = kNoLane;
    int32_t m_behaviourIndex = AIBHV_RANKSPEED;
    AIBehaviour m_behaviour;
    int32_t m_alignLane = -1;
    float m_steerBias = 0.f;
    int32_t m_defensiveTimer = 0;
    int32_t m_wantedSpeed = 0;
    // Set for every race car while the outro runs.
    bool m_bOutro = false;

private:
    static uint32_t s_randomState;
};
