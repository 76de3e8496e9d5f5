// The behaviour machine of a computer-driven race car: once a frame it picks which of the 26
// behaviours the car's AIDriver follows. Forced situations (start line, intro, cutscene,
// multiplayer, the first 30 s of racing) come first; in the running race a table of 50 numbered
// decision nodes, walked from node 1, proposes behaviours with fixed chances, and SetBehaviour
// filters the proposals (15 s per cause, locks, per-behaviour car limits). The counters, the
// counters-cleared flag, the overtake-sound cooldown and the random state are shared by all cars.
#pragma once

#include <cstdint>

class RaceCar;

enum eAIBehaviour : int32_t {
    AIBHV_CAUTIOUS = 0,
    AIBHV_COLLECTOR = 1,
    AIBHV_GODLIKE = 2,
    AIBHV_RANKSPEED = 3,
    AIBHV_RANKSPEED_UNDERPRESSURE = 4,
    AIBHV_RANKSPEED_BEATEMALL = 5,
    AIBHV_RANKSPEED_DUEL = 6,
    AIBHV_RANKSPEED_START_DUEL = 7,
    AIBHV_RANKSPEED_START = 8,
    AIBHV_RANKSPEED_START_COLLETOR = 9,
    AIBHV_RANKSPEED_START_LASTMAN = 10,
    AIBHV_RANKSPEED_LASTMAN = 11,
    AIBHV_MAXSPEED = 12,
    AIBHV_AGGRESSIVE = 13,
    AIBHV_WRECKLESS = 14,
    AIBHV_HUNTER = 15,
    AIBHV_EVASIVE = 16,
    AIBHV_DEFENSIVE = 17,
    AIBHV_ALIGN = 18,
    AIBHV_ATTACK = 19,
    AIBHV_TEASE = 20,
    AIBHV_USENITRO = 21,
    AIBHV_CARSTART = 22,
    AIBHV_CUTSCENE = 23,
    AIBHV_INTRO = 24,
    AIBHV_MULTIPLAYER = 25,
    AIBHV_COUNT = 26,
};

class AIBehaviour;

// One row of the decision table: its number, its operation (the next node, 0 ends the walk) and
// its probabilities (c is never read).
struct ReactionNode {
    int32_t node;
    int32_t (*operation)(AIBehaviour& self, const ReactionNode& row);
    float a;
    float b;
    float c;
};

class AIBehaviour {
public:
    static constexpr int kNodeCount = 50;
    static constexpr int32_t kSameCauseMs = 14999;
    static constexpr int32_t kLockMs = 3000;
    static constexpr int32_t kStartPhaseMs = 30000;
    static constexpr float kIntroSpeed = 225.f;
    static constexpr int32_t kOvertakeSoundMs = 8000;
    static constexpr int kOvertakeSound = 113;

    AIBehaviour();

    void Reset();
    void SetBehaviour(int32_t behaviour, int32_t cause, bool forced);
    int32_t Update(int32_t dtMs);
    void UpdateOvertakeSound(int32_t dtMs);
    // The default behaviour of the current race type.
    int32_t GetDefaultBehaviour() const;
    static int32_t DefaultBehaviourFor(int32_t raceType);
    // The behaviour held for the first 30 s of racing in a race type.
    static int32_t StartBehaviourFor(int32_t raceType);

    static const char* GetName(int32_t behaviour);
    // How many cars may run a behaviour at once (0: no limit); whether it locks the choice.
    static int32_t GetLimit(int32_t behaviour);
    static bool Locks(int32_t behaviour);
    static const ReactionNode& GetNode(int32_t node);

    // The shared counters, their cleared flag and the overtake-sound cooldown.
    static int32_t s_counters[AIBHV_COUNT];
    static bool s_bCountersCleared;
    static int32_t s_soundCooldownMs;

    // The machine's random state: a uniform draw (0 to 1) and an interval draw (1000-1999 ms).
    static void SetRandomState(uint32_t state) { s_randomState = state; }
    static uint32_t GetRandomState() { return s_randomState; }
    static float DrawUniform();
    static int32_t DrawInterval();

    // Fields, in order.
    int32_t m_behaviour;
    int32_t m_cause;
    RaceCar* m_pCar;
    int32_t m_nearestSlot;
    int32_t m_collectorLane;
    float m_slotDistance;
    float m_playerDistance;
    int32_t m_lock;
    int32_t m_timeInBehaviour;
    bool m_bDecided;
    int32_t m_nextDecision;

    // The node numbers the last walk visited, in order (at most 50).
    int32_t m_walk[kNodeCount] = {};
    int32_t m_walkLength = 0;

    // Helpers of the decision nodes.
    RaceCar* Player() const;
    // The player's race position is ahead of this car's.
    bool PlayerAhead() const;
    bool PlayerClose() const;
    // This car's distance to the player along the track with laps, metres (0 without a player).
    float PlayerDistance() const;
    int32_t OpenDefensive() const;
    int32_t NitroOrMax() const;
    // Walks the decision table from node 1.
    void Walk();

private:
    static uint32_t s_randomState;
};
