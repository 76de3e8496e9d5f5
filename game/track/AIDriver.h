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
    // The debug table's screen height (its row of the race car the active camera follows is
    // drawn in colour 2).
    std::function<int()> screenHeight;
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
    // The steering input is the car's front wheel angle (rad): the driver steers onto the circle
    // through its look-ahead point (a look-ahead angle a at a look-ahead distance d asks for the
    // curvature 2 sin a / d, the wheel angle atan(wheelbase x curvature)); beyond a quarter turn
    // it asks for the tightest of those circles.
    static constexpr float kHalfTurn = 1.5707963f;
    // The wheel angle never asks for more than kSteerGrip of the cornering grip at the car's speed
    // (a bend of curvature grip / speed^2), above kSteerGripSpeed m/s: a lane change or a sharp
    // look-ahead angle at speed would otherwise spin the car. Off its course (a look-ahead angle
    // over kCourseAngle) the target is the speed at which the grip holds the circle onto the
    // look-ahead point; with the point behind the car, kTurnRoundSpeed (km/h).
    static constexpr float kSteerGrip = 1.f;
    static constexpr float kSteerGripSpeed = 5.f;
    static constexpr float kCourseAngle = 0.3f;
    static constexpr float kTurnRoundSpeed = 10.f;
    // A car that turns faster than its wheel angle asks (its rear stepping out) is steered against
    // the difference: kYawDamping x wheelbase x (yaw rate - the asked yaw rate) / speed.
    static constexpr float kYawDamping = 1.5f;
    // The circle the wheels follow runs onto a point of the car's lane kPursuitTime seconds ahead
    // at its speed when that lies beyond its look-ahead point (and no obstacle narrowed the
    // steering): from the near point alone a lane change at speed overshoots the lane.
    static constexpr float kPursuitTime = 0.7f;
    // The bends ahead on the car's path hold the target to the speed from which the car can still
    // brake down to each bend's speed: a bend of radius R (at the car's lane offset) is taken at
    // sqrt(kBendGrip x cornering grip x R), the approach counts on kBendBraking of the full braking after
    // kBendReaction seconds at the present speed. A bend's radius is measured over kBendSpan units
    // of the line; the look reaches as far as the car needs to stop, at most kBendReach units.
    static constexpr float kBendGrip = 0.8f;
    static constexpr float kBendBraking = 0.5f;
    static constexpr float kBendReaction = 0.4f;
    static constexpr float kBendSpan = 800.f;
    static constexpr float kBendReach = 40000.f;
    // The pedals leave the car up to 10 km/h over its target: the bends' target is that much lower.
    static constexpr float kBendMargin = 10.f;
    // No bend ahead limits the car.
    static constexpr float kNoBendLimit = 1e9f;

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
    // The highest speed (km/h, as the car's speed reads) at which the car can still slow down for
    // every bend of its path within its braking reach; kNoBendLimit when nothing limits it (no
    // line, a start line, a car that neither grips nor brakes).
    float ComputeBendSpeed() const;
    // The lateral acceleration (m/s^2) the car's tyres hold before either axle slides or the rear
    // slips into a drift; 0 without a car.
    float CorneringGrip() const;
    // The wheel angle (rad) at which the car at its speed asks kSteerGrip of its cornering grip;
    // kNoBendLimit at low speed.
    float SteerLimit() const;
    // The curvature (1/m) of the circle from the car onto its look-ahead point for a look-ahead
    // angle; signed as the angle. With a distance (units), onto a point that far ahead.
    float LookAheadCurvature(float angle, float distance = 0.f) const;
    // The car's look-ahead distance (units) at its speed.
    float LookAheadDistance() const;
    // The angle from the car's heading to the point of its lane `distance` units ahead along its
    // line, signed as the look-ahead angle.
    float LookAngleAt(float distance) const;
    // The radius (units) of the circle through three points in the ground plane (kNoBendLimit for
    // points in a line); inside is +1 when the circle's centre lies on the side of positive lateral
    // offsets of the direction from a to b, else -1.
    static float BendRadius(const zorvik::core::vector3df& a, const zorvik::core::vector3df& b,
                            const zorvik::core::vector3df& c, float* inside = nullptr);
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

    // While ChooseLane runs: per traffic car looked at, whether it is within reach ahead and the
    // lane it drives in there (the same for every lane asked about).
    struct TrafficLane {
        bool known = false;
        bool inReach = false;
        int32_t lane = -1;
    };
    static constexpr int kLaneCheckedTraffic = 7;
    TrafficLane m_trafficLanes[kLaneCheckedTraffic];
    bool m_choosingLane = false;
    // The obstacle candidates of the frame, kept for their storage.
    std::vector<sObstacleToCheck> m_candidates;
    // Steer's look-ahead angle and the speed it was worked out at: within the same Update nothing
    // else it reads moves, so the angle holds while the speed reads the same.
    struct KeptLookAhead {
        bool valid = false;
        float speed = 0.f;
        float angle = 0.f;
    };
    KeptLookAhead m_lookAhead;
    // The bend look-ahead's radii by their three points (line and index each), for the lines'
    // revision: the same points give the same radius, and the path ahead changes little from one
    // frame to the next.
    struct BendCache {
        static constexpr uint32_t kNoPoint = 0xFFFFFFFFu;
        static constexpr size_t kEntries = 64;
        // kNoPoint for a point the id cannot hold.
        static uint32_t PointId(int32_t line, int32_t index) {
            return line >= 0 && line < 256 && index >= 0 && index < (1 << 24)
                       ? static_cast<uint32_t>(line) << 24 | static_cast<uint32_t>(index)
                       : kNoPoint;
        }
        struct Entry {
            uint32_t a = kNoPoint, b = kNoPoint, c = kNoPoint;
            float radius = 0.f, inside = 0.f;
        };
        uint64_t revision = 0;
        Entry entries[kEntries];
    };
    mutable BendCache m_bends;
    // The bend look-ahead's path from a line and point on: each point with its id and its
    // horizontal length from the point before, count of them from first on in a ring; nextLine
    // and nextPoint give the point after the last one kept, unless the path ends there.
    struct PathCache {
        struct Point {
            float x, y, z;
            float length;
            uint32_t id;
        };
        static constexpr int32_t kMask = 255;
        // How many points on a car may have moved for the path to be taken from there.
        static constexpr int32_t kSkip = 4;
        uint64_t revision = 0;
        int32_t line = -1, point = -1;
        int32_t nextLine = -1, nextPoint = -1;
        int32_t first = 0, count = 0;
        bool ended = false;
        Point points[kMask + 1];
        Point& At(int32_t k) { return points[static_cast<size_t>((first + k) & kMask)]; }
    };
    mutable PathCache m_path;
};
