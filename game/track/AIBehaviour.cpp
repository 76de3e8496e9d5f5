/*
 * Picks, at each Update, the behaviour number a computer-driven car follows. Forced situations are
 * tested first, in a fixed order; in the running race Walk starts at node 1 of kNodes, whose
 * operations propose behaviours and name the node that follows. Nodes read what earlier nodes of
 * the same walk stored, such as m_playerDistance and m_bDecided, so their order matters. A
 * proposal goes through SetBehaviour, which may refuse it or put the race type's default in its
 * place. The tallies, the sound cooldown and the random state are static, so one car's update
 * influences the choices of the next.
 */
#include "track/AIBehaviour.h"

#include "track/AIDriver.h"
#include "track/NavLineManager.h"

#include "race/RaceCar.h"

#include <algorithm>
#include <cmath>

namespace raceenv {
RaceCar* Car(int i);
int CarCount();
int RaceType();
} // namespace raceenv

int32_t AIBehaviour::s_counters[AIBHV_COUNT] = {};
bool AIBehaviour::s_bCountersCleared = false;
int32_t AIBehaviour::s_soundCooldownMs = 0;
uint32_t AIBehaviour::s_randomState = 0;

namespace {

// Indexed by the enum value in GetName, so the order has to follow eAIBehaviour exactly; a name
// left out would shift the later ones and leave a null pointer at the end.
constexpr const char* kNames[AIBHV_COUNT] = {
    "AIBHV_CAUTIOUS",
    "AIBHV_COLLECTOR",
    "AIBHV_GODLIKE",
    "AIBHV_RANKSPEED",
    "AIBHV_RANKSPEED_UNDERPRESSURE",
    "AIBHV_RANKSPEED_BEATEMALL",
    "AIBHV_RANKSPEED_DUEL",
    "AIBHV_RANKSPEED_START_DUEL",
    "AIBHV_RANKSPEED_START",
    "AIBHV_RANKSPEED_START_COLLETOR",
    "AIBHV_RANKSPEED_START_LASTMAN",
    "AIBHV_RANKSPEED_LASTMAN",
    "AIBHV_MAXSPEED",
    "AIBHV_AGGRESSIVE",
    "AIBHV_WRECKLESS",
    "AIBHV_HUNTER",
    "AIBHV_EVASIVE",
    "AIBHV_DEFENSIVE",
    "AIBHV_ALIGN",
    "AIBHV_ATTACK",
    "AIBHV_TEASE",
    "AIBHV_USENITRO",
    "AIBHV_CARSTART",
    "AIBHV_CUTSCENE",
    "AIBHV_INTRO",
    "AIBHV_MULTIPLAYER",
};

bool valid(int32_t b) { return b >= 0 && b < AIBHV_COUNT; }

int32_t raceType() { return raceenv::RaceType(); }

// "set X": a proposal with the node's own number as its cause.
void propose(AIBehaviour& s, const ReactionNode& row, int32_t behaviour) { s.SetBehaviour(behaviour, row.node, false); }

bool draw(float limit) { return AIBehaviour::DrawUniform() <= limit; }

using Op = int32_t (*)(AIBehaviour&, const ReactionNode&);

// Splits the walk by race type: 0, 1, 4 and 5 share the distance tree at node 13, type 3 has its
// own at 42, and type 8 starts with the slot test at 5. Other types propose RANKSPEED and end the
// walk at once.
int32_t node1(AIBehaviour& s, const ReactionNode&) {
    switch (raceType()) {
    case 0:
    case 1:
    case 4:
    case 5: return 13;
    case 3: return 42;
    case 8: return 5;
    default: s.SetBehaviour(AIBHV_RANKSPEED, -1, false); return 0;
    }
}

int32_t node2(AIBehaviour&, const ReactionNode&) { return 3; }
int32_t nodeEnd(AIBehaviour&, const ReactionNode&) { return 0; }

// Slot number and distance come from the driver's obstacle scan, which runs after the behaviour
// update, so they date from the previous frame. A slot on the car's own line gives its lane to
// m_collectorLane; then 60 m leads to node 7 and 120 m to node 8.
int32_t node5(AIBehaviour& s, const ReactionNode& row) {
    AISlot slot;
    const AIDriverServices& services = GetAIDriverServices();
    const bool known = s.m_nearestSlot >= 0 && services.slot && services.slot(s.m_nearestSlot, slot);
    if (known && s.m_slotDistance < 150.f && s.m_pCar && slot.line == s.m_pCar->m_navLine) {
        s.m_collectorLane = slot.lane;
        if (s.m_slotDistance < -150.f) {
            propose(s, row, s.GetDefaultBehaviour());
            return 2;
        }
        return std::fabs(s.m_slotDistance) <= 75.f ? 7 : 8;
    }
    // Without a usable slot the lane is -1, which ChooseLane reads as no wish, and the distance is
    // put just outside the 150 m range.
    s.m_collectorLane = -1;
    s.m_slotDistance = 151.f;
    propose(s, row, s.GetDefaultBehaviour());
    return 2;
}

int32_t node7(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, draw(row.a) ? AIBHV_COLLECTOR : AIBHV_AGGRESSIVE);
    return 0;
}

// Refreshes m_playerDistance before branching, because later nodes and the overtake sound read the
// stored value. Race position decides who is ahead; the distance here is used without its sign.
int32_t node8(AIBehaviour& s, const ReactionNode&) {
    s.m_playerDistance = s.PlayerDistance();
    const float d = std::fabs(s.m_playerDistance);
    if (s.PlayerAhead()) return d <= 20.f ? 11 : 12;
    return d > 20.f ? 9 : 10;
}

int32_t node9(AIBehaviour& s, const ReactionNode&) {
    s.SetBehaviour(s.GetDefaultBehaviour(), 8, false);
    return 0;
}

int32_t node10(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, !draw(row.a) ? s.GetDefaultBehaviour() : s.OpenDefensive());
    return 0;
}

int32_t node11(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, draw(row.a) ? AIBHV_MAXSPEED : AIBHV_AGGRESSIVE);
    return 0;
}

// Two draws share out the chances. With 0.65 and 0.2 the default gets 65 %, NitroOrMax 20 % of the
// remaining 35 %, which is 7 %, and MAXSPEED the other 28 %.
int32_t node12(AIBehaviour& s, const ReactionNode& row) {
    if (draw(row.a))
        propose(s, row, s.GetDefaultBehaviour());
    else
        propose(s, row, draw(row.b) ? s.NitroOrMax() : AIBHV_MAXSPEED);
    return 0;
}

// The distance is positive when this car is in front. With the 40 m limit: player ahead at -15
// goes to node 17, at -30 to node 22; a player close but not ahead goes to 29; this car 50 m in
// front goes to 28 and 100 m behind to 27.
int32_t node13(AIBehaviour& s, const ReactionNode&) {
    s.m_playerDistance = s.PlayerDistance();
    const float d = s.m_playerDistance;
    const float L = raceType() == 5 ? 65.f : 40.f;
    if (s.PlayerAhead() && std::fabs(d) <= L) return std::fabs(d) > 20.f ? 22 : 17;
    if (std::fabs(d) <= L) return 29;
    return d > L ? 28 : 27;
}

// Rows 14, 15 and 16 share this step and differ in the chance of TEASE over ATTACK. It acts when
// an earlier node of this walk set m_bDecided, since Update clears the flag each frame, and when
// the interval drawn for the current behaviour has run out.
int32_t nodeDecide(AIBehaviour& s, const ReactionNode& row) {
    if (s.m_bDecided && s.PlayerClose() && s.m_timeInBehaviour >= s.m_nextDecision) {
        // The next time is set before proposing, so a refused proposal is tried again 1 to 2 s
        // later, not on the next frame. An accepted one gets a new interval from SetBehaviour.
        s.m_nextDecision = s.m_timeInBehaviour + AIBehaviour::DrawInterval();
        propose(s, row, draw(row.a) ? AIBHV_TEASE : AIBHV_ATTACK);
    }
    return 0;
}

int32_t node17(AIBehaviour& s, const ReactionNode& row) {
    int32_t next = 14, alternative = 0;
    switch (raceType()) {
    case 0: alternative = 18; break;
    case 1: alternative = 20; break;
    case 4: next = 15, alternative = 19; break;
    case 5: next = 16, alternative = 21; break;
    default: break;
    }
    if (draw(row.a)) {
        // The cause is the alternative node's number, not 17. While ALIGN is held under cause 18,
        // for example, node 18's own proposals are refused as the same cause. The flag is set
        // afterwards because an accepted SetBehaviour clears it.
        s.SetBehaviour(AIBHV_ALIGN, alternative, false);
        s.m_bDecided = true;
        return next;
    }
    return alternative;
}

// Nodes 18 to 21 and 24: a choice, the decided flag when the behaviour is now the one named, and
// the next node.
void decidedWhen(AIBehaviour& s, int32_t behaviour) {
    // Looks at the behaviour after the filter has run, so a refused proposal still counts when the
    // car already runs the named behaviour.
    if (s.m_behaviour == behaviour) s.m_bDecided = true;
}

int32_t node18(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, !draw(row.a) ? AIBHV_MAXSPEED : s.GetDefaultBehaviour());
    decidedWhen(s, s.GetDefaultBehaviour());
    return 14;
}

int32_t node19(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, draw(row.a) ? AIBHV_AGGRESSIVE : AIBHV_WRECKLESS);
    decidedWhen(s, AIBHV_AGGRESSIVE);
    return 15;
}

int32_t node20(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, !draw(row.a) ? AIBHV_WRECKLESS : s.GetDefaultBehaviour());
    decidedWhen(s, s.GetDefaultBehaviour());
    return 14;
}

int32_t node21(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, draw(row.a) ? AIBHV_AGGRESSIVE : AIBHV_WRECKLESS);
    decidedWhen(s, s.GetDefaultBehaviour());
    return 16;
}

// The arguments are the next nodes for race types 0, 1, 4 and 5, in that order; another type gets
// 0, which ends the walk.
int32_t byRaceType(int32_t t0, int32_t t1, int32_t t4, int32_t t5) {
    switch (raceType()) {
    case 0: return t0;
    case 1: return t1;
    case 4: return t4;
    case 5: return t5;
    default: return 0;
    }
}

int32_t node22(AIBehaviour&, const ReactionNode&) { return byRaceType(23, 25, 24, 26); }

// r > a: first, else the default.
int32_t aboveOrDefault(AIBehaviour& s, const ReactionNode& row, int32_t first) {
    // The row's number is the default's chance here: 0.65 in row 23 gives the first behaviour 35
    // %. In belowOrDefault the number is the first behaviour's own chance, so 0.35 in row 25 gives
    // the same split.
    propose(s, row, !draw(row.a) ? first : s.GetDefaultBehaviour());
    return 0;
}

// r <= a: first, else the default.
int32_t belowOrDefault(AIBehaviour& s, const ReactionNode& row, int32_t first) {
    propose(s, row, draw(row.a) ? first : s.GetDefaultBehaviour());
    return 0;
}

int32_t node23(AIBehaviour& s, const ReactionNode& row) { return aboveOrDefault(s, row, AIBHV_MAXSPEED); }

int32_t node24(AIBehaviour& s, const ReactionNode& row) {
    belowOrDefault(s, row, AIBHV_HUNTER);
    decidedWhen(s, s.GetDefaultBehaviour());
    return 15;
}

int32_t node25(AIBehaviour& s, const ReactionNode& row) { return belowOrDefault(s, row, AIBHV_MAXSPEED); }
int32_t node26(AIBehaviour& s, const ReactionNode& row) { return belowOrDefault(s, row, AIBHV_HUNTER); }

// Reached when the car trails by more than the limit of node 13. At 800 m or more the walk goes on
// to node 41, which proposes GODLIKE to close the gap.
int32_t node27(AIBehaviour& s, const ReactionNode& row) {
    if (s.m_playerDistance <= -800.f) return 41;
    propose(s, row, s.GetDefaultBehaviour());
    return 2;
}

int32_t node28(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, s.GetDefaultBehaviour());
    return 2;
}

int32_t node29(AIBehaviour& s, const ReactionNode&) { return s.m_playerDistance > 20.f ? 35 : 30; }
int32_t node30(AIBehaviour&, const ReactionNode&) { return byRaceType(31, 33, 32, 34); }
int32_t node31(AIBehaviour& s, const ReactionNode& row) { return aboveOrDefault(s, row, s.OpenDefensive()); }

int32_t node32(AIBehaviour& s, const ReactionNode& row) {
    if (draw(row.a))
        propose(s, row, s.OpenDefensive());
    else
        propose(s, row, draw(row.b) ? s.NitroOrMax() : s.GetDefaultBehaviour());
    return 0;
}

int32_t node33(AIBehaviour& s, const ReactionNode& row) {
    if (draw(row.a))
        propose(s, row, s.GetDefaultBehaviour());
    else
        propose(s, row, draw(row.b) ? s.NitroOrMax() : s.OpenDefensive());
    return 0;
}

int32_t node35(AIBehaviour&, const ReactionNode&) { return byRaceType(37, 39, 38, 40); }
int32_t node37(AIBehaviour& s, const ReactionNode& row) { return aboveOrDefault(s, row, AIBHV_DEFENSIVE); }

// Serves rows 38, 39 and 40. Row 39, with 0.5 and 0.2, gives the default 50 %, NitroOrMax 10 % and
// CAUTIOUS 40 %.
int32_t node38(AIBehaviour& s, const ReactionNode& row) {
    if (draw(row.a))
        propose(s, row, s.GetDefaultBehaviour());
    else
        propose(s, row, draw(row.b) ? s.NitroOrMax() : AIBHV_CAUTIOUS);
    return 0;
}

int32_t node41(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, AIBHV_GODLIKE);
    return 0;
}

// The tree of race type 3. With the player ahead the steps are 20 m and 40 m, to nodes 43, 44 and
// 45; otherwise up to 40 m PlayerClose chooses between 48 and 46, and beyond that 49 proposes the
// default.
int32_t node42(AIBehaviour& s, const ReactionNode&) {
    s.m_playerDistance = s.PlayerDistance();
    const float d = std::fabs(s.m_playerDistance);
    if (s.PlayerAhead()) {
        if (d <= 20.f) return 43;
        return d <= 40.f ? 44 : 45;
    }
    if (d <= 40.f) return s.PlayerClose() ? 48 : 46;
    return 49;
}

int32_t node43(AIBehaviour& s, const ReactionNode& row) {
    if (draw(row.a))
        propose(s, row, AIBHV_TEASE);
    else
        propose(s, row, draw(row.b) ? AIBHV_ATTACK : s.GetDefaultBehaviour());
    return 0;
}

int32_t node44(AIBehaviour& s, const ReactionNode& row) { return aboveOrDefault(s, row, AIBHV_MAXSPEED); }

// At 600 m or more behind the player the choice is forced and skips both the draw and the filter,
// so a recent behaviour or a lock cannot delay it.
int32_t node45(AIBehaviour& s, const ReactionNode& row) {
    if (std::fabs(s.m_playerDistance) >= 600.f) {
        s.SetBehaviour(AIBHV_GODLIKE, -1, true);
        return 0;
    }
    return aboveOrDefault(s, row, AIBHV_GODLIKE);
}

int32_t nodeDefault(AIBehaviour& s, const ReactionNode& row) {
    propose(s, row, s.GetDefaultBehaviour());
    return 0;
}

int32_t node48(AIBehaviour& s, const ReactionNode& row) { return aboveOrDefault(s, row, AIBHV_EVASIVE); }

// Walk uses a node number as the index and propose uses row.node as the cause, so row n must carry
// the number n. A null operation ends the walk. The floats are chances compared with fresh draws,
// and rows that share an operation differ in these alone.
const ReactionNode kNodes[AIBehaviour::kNodeCount] = {
    {0, nullptr, 0.f, 0.f, 0.f},         {1, node1, 0.f, 0.f, 0.f},
    {2, node2, 0.f, 0.f, 0.f},           {3, nodeEnd, 0.f, 0.f, 0.f},
    {4, nullptr, 0.f, 0.f, 0.f},         {5, node5, 0.f, 0.f, 0.f},
    {6, nullptr, 0.f, 0.f, 0.f},         {7, node7, 0.6f, 0.f, 0.f},
    {8, node8, 0.f, 0.f, 0.f},           {9, node9, 0.f, 0.f, 0.f},
    {10, node10, 0.35f, 0.f, 0.f},       {11, node11, 0.6f, 0.f, 0.f},
    {12, node12, 0.65f, 0.2f, 0.f},      {13, node13, 0.f, 0.f, 0.f},
    {14, nodeDecide, 0.7f, 0.f, 0.f},    {15, nodeDecide, 0.15f, 0.f, 0.f},
    {16, nodeDecide, 0.4f, 0.f, 0.f},    {17, node17, 0.99f, 0.f, 0.f},
    {18, node18, 0.45f, 0.f, 0.f},       {19, node19, 0.85f, 0.f, 0.f},
    {20, node20, 0.8f, 0.f, 0.f},        {21, node21, 0.95f, 0.f, 0.f},
    {22, node22, 0.f, 0.f, 0.f},         {23, node23, 0.65f, 0.f, 0.f},
    {24, node24, 0.35f, 0.f, 0.f},       {25, node25, 0.35f, 0.f, 0.f},
    {26, node26, 0.95f, 0.f, 0.f},       {27, node27, 0.f, 0.f, 0.f},
    {28, node28, 0.f, 0.f, 0.f},         {29, node29, 0.f, 0.f, 0.f},
    {30, node30, 0.f, 0.f, 0.f},         {31, node31, 0.85f, 0.f, 0.f},
    {32, node32, 0.6f, 0.2f, 0.f},       {33, node33, 0.6f, 0.25f, 0.f},
    {34, node32, 0.6f, 0.2f, 0.f},       {35, node35, 0.f, 0.f, 0.f},
    {36, nullptr, 0.f, 0.f, 0.f},        {37, node37, 0.9f, 0.f, 0.f},
    {38, node38, 0.75f, 0.2f, 0.f},      {39, node38, 0.5f, 0.2f, 0.f},
    {40, node38, 0.75f, 0.2f, 0.f},      {41, node41, 0.f, 0.f, 0.f},
    {42, node42, 0.f, 0.f, 0.f},         {43, node43, 0.35f, 0.15f, 0.f},
    {44, node44, 0.75f, 0.f, 0.f},       {45, node45, 0.6f, 0.f, 0.f},
    {46, nodeDefault, 0.f, 0.f, 0.f},    {47, nullptr, 0.f, 0.f, 0.f},
    {48, node48, 0.7f, 0.f, 0.f},        {49, nodeDefault, 0.f, 0.f, 0.f},
};

} // namespace

AIBehaviour::AIBehaviour()
    : m_behaviour(DefaultBehaviourFor(0)),
      m_cause(-1),
      m_pCar(nullptr),
      m_nearestSlot(-1),
      m_collectorLane(-1),
      m_slotDistance(0.f),
      m_playerDistance(0.f),
      m_lock(0),
      m_timeInBehaviour(0),
      m_bDecided(false),
      m_nextDecision(0) {
    Reset();
}

// Clearing the shared flag makes the next Update of any car zero the tallies for all of them. The
// slot fields and the car pointer are left as they are.
void AIBehaviour::Reset() {
    m_behaviour = GetDefaultBehaviour();
    m_cause = -1;
    m_playerDistance = 0.f;
    m_lock = 0;
    m_timeInBehaviour = 0;
    m_bDecided = false;
    m_nextDecision = 0;
    s_bCountersCleared = false;
    s_soundCooldownMs = 0;
}

// The multiplication wraps modulo 2^32 by design of unsigned arithmetic. The upper 16 bits are
// used because the low bits of such a generator repeat quickly; 0 maps to 0 and 65535 to exactly
// 1.
float AIBehaviour::DrawUniform() {
    s_randomState = s_randomState * 1664525u + 1013904223u;
    return static_cast<float>(s_randomState >> 16) / 65535.f;
}

int32_t AIBehaviour::DrawInterval() {
    s_randomState = s_randomState * 389569705u + 1196435762u;
    return static_cast<int32_t>((s_randomState >> 16) % 1000u) + 1000;
}

const char* AIBehaviour::GetName(int32_t behaviour) { return valid(behaviour) ? kNames[behaviour] : ""; }

int32_t AIBehaviour::GetLimit(int32_t behaviour) {
    switch (behaviour) {
    case AIBHV_COLLECTOR: return 2;
    case AIBHV_DEFENSIVE:
    case AIBHV_ALIGN:
    case AIBHV_ATTACK:
    case AIBHV_TEASE: return 1;
    default: return 0;
    }
}

bool AIBehaviour::Locks(int32_t behaviour) {
    return behaviour == AIBHV_ALIGN || behaviour == AIBHV_ATTACK || behaviour == AIBHV_TEASE;
}

const ReactionNode& AIBehaviour::GetNode(int32_t node) { return kNodes[node >= 0 && node < kNodeCount ? node : 0]; }

int32_t AIBehaviour::DefaultBehaviourFor(int32_t raceType) {
    switch (raceType) {
    case 1: return AIBHV_RANKSPEED_LASTMAN;
    case 3: return AIBHV_RANKSPEED_DUEL;
    case 4: return AIBHV_RANKSPEED_UNDERPRESSURE;
    case 5: return AIBHV_RANKSPEED_BEATEMALL;
    default: return AIBHV_RANKSPEED;
    }
}

int32_t AIBehaviour::StartBehaviourFor(int32_t raceType) {
    switch (raceType) {
    case 1: return AIBHV_RANKSPEED_START_LASTMAN;
    case 3: return AIBHV_RANKSPEED_START_DUEL;
    case 8: return AIBHV_RANKSPEED_START_COLLETOR;
    default: return AIBHV_RANKSPEED_START;
    }
}

int32_t AIBehaviour::GetDefaultBehaviour() const { return DefaultBehaviourFor(raceenv::RaceType()); }

// Sole filter for the nodes' proposals. For the first 15 s of a behaviour, a proposal with the
// same cause, or any proposal during a lock, is dropped without changing anything. An accepted one
// restarts the timer and draws a new decision interval, even when the behaviour stays the same.
void AIBehaviour::SetBehaviour(int32_t behaviour, int32_t cause, bool forced) {
    if (!forced && m_timeInBehaviour <= kSameCauseMs && (cause == m_cause || m_lock > 0)) return;
    // This car leaves its old entry before the limit is checked, so it does not block itself when
    // it chooses the same limited behaviour again.
    if (valid(m_behaviour)) s_counters[m_behaviour] -= 1;
    if (!valid(behaviour)) behaviour = GetDefaultBehaviour(), cause = -1;
    // ATTACK and TEASE share one place: with one car on TEASE, another that asks for ATTACK gets
    // the default instead. Cause -1 then matches no node, so the next node's proposal is not
    // refused for its cause.
    const bool paired = behaviour == AIBHV_ATTACK || behaviour == AIBHV_TEASE;
    const int32_t n = paired ? s_counters[AIBHV_ATTACK] + s_counters[AIBHV_TEASE] : s_counters[behaviour];
    const int32_t limit = GetLimit(behaviour);
    if (limit > 0 && n >= limit) {
        behaviour = GetDefaultBehaviour();
        cause = -1;
    }
    if (Locks(behaviour)) m_lock = kLockMs;
    m_behaviour = behaviour;
    m_cause = cause;
    s_counters[behaviour] += 1;
    m_timeInBehaviour = 0;
    m_nextDecision = DrawInterval();
    m_bDecided = false;
}

RaceCar* AIBehaviour::Player() const { return raceenv::Car(0); }

// A lower race position number is further ahead. False as well when the car is the player's own or
// either pointer is null, so a true result lets callers use both pointers.
bool AIBehaviour::PlayerAhead() const {
    const RaceCar* player = Player();
    return player && m_pCar && player != m_pCar && player->m_racePosition < m_pCar->m_racePosition;
}

bool AIBehaviour::PlayerClose() const {
    const RaceCar* player = Player();
    return player && m_pCar && m_pCar->IsCloseTo(player);
}

float AIBehaviour::PlayerDistance() const {
    const RaceCar* player = Player();
    if (!player || !m_pCar) return 0.f;
    return m_pCar->GetTrackDistanceToCar(player, true) / 100.f;
}

int32_t AIBehaviour::OpenDefensive() const {
    return (m_pCar && (m_pCar->m_featureWord & 1u)) ? GetDefaultBehaviour() : AIBHV_DEFENSIVE;
}

int32_t AIBehaviour::NitroOrMax() const {
    return (m_pCar && m_pCar->m_nitroReserve > 0.f) ? AIBHV_USENITRO : AIBHV_MAXSPEED;
}

// Each visited number is recorded in m_walk, and the length test that ends a looping walk also
// keeps the writes inside that array.
void AIBehaviour::Walk() {
    m_walkLength = 0;
    int32_t node = 1;
    // The walk ends at node 0, at a number without an operation, or after 50 nodes.
    while (node > 0 && node < kNodeCount && kNodes[node].operation && m_walkLength < kNodeCount) {
        m_walk[m_walkLength++] = node;
        node = kNodes[node].operation(*this, kNodes[node]);
    }
}

int32_t AIBehaviour::Update(int32_t dtMs) {
    // The first car to update after a Reset zeroes the shared tallies; the flag stops the cars
    // after it from wiping entries made in the same race.
    if (!s_bCountersCleared) {
        for (int32_t& counter : s_counters) counter = 0;
        s_bCountersCleared = true;
        s_soundCooldownMs = 0;
    }
    m_lock -= dtMs;
    m_timeInBehaviour += dtMs;
    m_bDecided = false;
    const int cars = raceenv::CarCount();
    // The cooldown is shared and each car takes off its part of the frame: 33 ms with 6 cars is 5
    // ms each, about 30 per frame. At least 1 is taken, or short frames would round to 0 and never
    // end it.
    s_soundCooldownMs -= std::max(1, cars > 0 ? dtMs / cars : dtMs);
    if (m_lock < 0) m_lock = 0;
    m_walkLength = 0;

    const int kind = aienv::StateKind();
    const NavLine* line = m_pCar ? NavLineManager::ManageInstance()->GetLine(m_pCar->m_navLine) : nullptr;
    // The start line wins over the other cases. Order matters below as well: intro, then the local
    // player's cutscene, then multiplayer, and the race logic comes last.
    if (line && line->type == NAV_START) {
        m_behaviour = AIBHV_CARSTART;
    } else if (kind == 1) {
        SetBehaviour(AIBHV_INTRO, -1, true);
        if (m_pCar) m_pCar->m_aiDriver.m_presetSpeed = kIntroSpeed;
    } else if (kind == 4 && m_pCar && m_pCar->IsLocalPlayer()) {
        SetBehaviour(AIBHV_CUTSCENE, -1, true);
        m_pCar->m_aiDriver.m_presetSpeed = m_pCar->GetSpeed(false);
    } else if (aienv::NetworkGame() && aienv::MultiplayerFlag()) {
        m_behaviour = AIBHV_MULTIPLAYER;
    } else {
        const int type = raceenv::RaceType();
        // Race types 4 and 5 skip the 30 s start phase and walk the table at once. In a state
        // other than 2 the car keeps its behaviour.
        if ((m_pCar && m_pCar->m_stateTimeMs > kStartPhaseMs) || type == 4 || type == 5) {
            if (kind == 2) Walk();
        } else {
            const int32_t start = StartBehaviourFor(type);
            SetBehaviour(start, -1, true);
            m_behaviour = start;
        }
    }
    UpdateOvertakeSound(dtMs);
    // WRECKLESS, HUNTER and EVASIVE, which nodes may have just proposed, are handed back to the
    // default here. The change is unforced, so the filter still applies.
    if (m_behaviour == AIBHV_WRECKLESS || m_behaviour == AIBHV_HUNTER || m_behaviour == AIBHV_EVASIVE ||
        !valid(m_behaviour))
        SetBehaviour(GetDefaultBehaviour(), -1, false);
    return m_behaviour;
}

void AIBehaviour::UpdateOvertakeSound(int32_t /*dtMs*/) {
    if (std::fabs(m_playerDistance) > 22.f || !PlayerAhead() || s_soundCooldownMs > 0) return;
    // The cooldown starts before the coin toss, so a lost toss also means 8 s of silence and the
    // chance is not retried on the next frame.
    s_soundCooldownMs = kOvertakeSoundMs;
    if (DrawUniform() > 0.5f) return;
    const RaceCar* player = Player();
    const float theirs = player->GetSpeed(false);
    if (theirs == 0.f) return;
    // This car's speed as a percentage of the player's: 180 against 150 gives 120 and passes,
    // while equal speeds give 100 and do not. The sound thus needs a car that is closing in on the
    // same line.
    const float ratio = 100.f * m_pCar->GetSpeed(false) / theirs;
    if (ratio < 101.f || ratio > 200.f || m_pCar->m_navLine != player->m_navLine) return;
    aienv::PlaySound(kOvertakeSound);
}
