/*
 * Turns a behaviour into driving, once per Update: the behaviour is picked, then a lane, then a
 * target speed, and then the obstacle scan and the bends ahead may change the steering or lower
 * the speed. The result is left on the car as a lane offset, a steering value and a word of input
 * bits. Distances along the track are in centimetres, and the speed limits are worked out in m/s
 * and converted back. The nitro wishes, the obstacle memory and the path and bend caches live on
 * from frame to frame, so the order of the steps in Update matters.
 */
#include "track/AIDriver.h"

#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/SceneCamera.h"
#include "track/TrackScene.h"

#include "race/CarPackFormat.h"
#include "race/CarRaceHooks.h"
#include "race/GS_Race.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"

#include "core/DebugOverlay.h"
#include "core/Game.h"

#include "line3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using zorvik::core::vector3df;

namespace raceenv {
RaceCar* Car(int i);
int CarCount();
int RaceType();
int TrafficCount();
LogicCar* Traffic(int i);
} // namespace raceenv

uint32_t AIDriver::s_randomState = 0;

// One shared set of callbacks, handed out by reference so that it can be filled in. Entries may
// stay empty: the aienv functions below and the scan test each one and fall back to the game's own
// source, or to 0 or none.
AIDriverServices& GetAIDriverServices() {
    static AIDriverServices services;
    return services;
}

namespace aienv {

// Of the state values, this code tells apart 1 for the intro, 2 for the running race and 4 for a
// cutscene.
int StateKind() {
    const AIDriverServices& s = GetAIDriverServices();
    return s.stateKind ? s.stateKind() : carenv::RaceKind();
}

bool NetworkGame() {
    const AIDriverServices& s = GetAIDriverServices();
    return s.networkGame ? s.networkGame() : carenv::NetworkGame();
}

bool MultiplayerFlag() {
    const AIDriverServices& s = GetAIDriverServices();
    if (s.multiplayerFlag) return s.multiplayerFlag();
    const GS_Race::Services& race = GS_Race::GetServices();
    return race.multiplayerFlag && race.multiplayerFlag();
}

int NetworkPlayerCount() {
    const AIDriverServices& s = GetAIDriverServices();
    if (s.networkPlayerCount) return s.networkPlayerCount();
    const RaceCarRaceHooks& race = GetRaceCarRaceHooks();
    return race.networkPlayerCount ? race.networkPlayerCount() : 0;
}

void PlaySound(int soundId) {
    const AIDriverServices& s = GetAIDriverServices();
    if (s.playRandomVariant)
        s.playRandomVariant(soundId);
    else
        carenv::PlayRandomVariant(soundId);
}

} // namespace aienv

namespace {

constexpr float kPi = 3.14159265f;

// Rows: race positions 1 to 6; columns: far behind, behind, ahead, far ahead.
using RankTable = float[6][4];
// One table per behaviour from RANKSPEED to RANKSPEED_LASTMAN, in enum order, because RankFactor
// subtracts AIBHV_RANKSPEED to find the table. A behaviour added inside that range needs a table
// at the matching place.
constexpr RankTable kRankTables[9] = {
    {{1.0f, 0.0f, 0.96f, 0.84f}, {1.04f, 1.05f, 0.95f, 0.82f}, {1.01f, 1.02f, 0.94f, 0.77f},
     {0.98f, 0.98f, 0.92f, 0.7f}, {1.0f, 1.0f, 0.89f, 0.73f}, {0.96f, 1.06f, 0.84f, 0.7f}},
    {{2.73f, 2.0f, 0.59f, 0.35f}, {2.54f, 1.91f, 0.44f, 0.34f}, {2.31f, 1.86f, 0.42f, 0.33f},
     {2.1f, 1.75f, 0.3f, 0.32f}, {1.92f, 1.66f, 0.54f, 0.31f}, {1.84f, 1.5f, 0.33f, 0.3f}},
    {{2.73f, 2.4f, 0.89f, 0.65f}, {2.54f, 2.31f, 0.64f, 0.59f}, {2.31f, 2.16f, 0.82f, 0.55f},
     {2.1f, 1.95f, 0.6f, 0.52f}, {1.92f, 1.76f, 0.84f, 0.51f}, {1.84f, 1.5f, 0.63f, 0.5f}},
    {{1.3f, 1.15f, 0.97f, 0.8f}, {1.3f, 1.15f, 0.97f, 0.7f}, {1.1f, 1.0f, 0.96f, 0.37f},
     {1.05f, 1.0f, 0.92f, 0.3f}, {1.05f, 1.0f, 0.89f, 0.33f}, {1.05f, 1.0f, 0.84f, 0.3f}},
    {{2.2f, 2.2f, 1.9f, 1.8f}, {2.2f, 2.2f, 1.9f, 1.8f}, {2.01f, 2.02f, 1.7f, 1.6f},
     {1.98f, 1.98f, 1.1f, 1.4f}, {2.0f, 2.0f, 0.9f, 1.2f}, {2.06f, 2.06f, 1.0f, 1.0f}},
    {{2.5f, 2.5f, 2.05f, 2.0f}, {2.24f, 2.23f, 1.9f, 1.8f}, {2.01f, 2.02f, 1.7f, 1.6f},
     {1.98f, 1.88f, 1.1f, 1.4f}, {1.75f, 1.4f, 0.75f, 1.1f}, {1.86f, 1.0f, 0.7f, 1.1f}},
    {{1.0f, 0.0f, 0.9f, 0.84f}, {1.04f, 1.05f, 0.86f, 0.82f}, {1.01f, 1.18f, 0.88f, 0.77f},
     {0.98f, 1.18f, 0.89f, 0.7f}, {1.0f, 1.2f, 0.9f, 0.73f}, {0.96f, 1.25f, 0.87f, 0.7f}},
    {{2.5f, 1.5f, 1.44f, 2.25f}, {2.24f, 1.35f, 1.41f, 1.8f}, {2.01f, 1.45f, 1.38f, 1.2f},
     {1.05f, 1.4f, 1.35f, 0.95f}, {1.05f, 1.25f, 1.34f, 0.7f}, {1.86f, 1.15f, 1.28f, 0.5f}},
    {{1.15f, 1.17f, 0.97f, 0.93f}, {1.1f, 1.22f, 0.95f, 0.91f}, {1.01f, 1.2f, 0.93f, 0.9f},
     {0.98f, 1.2f, 0.9f, 0.85f}, {1.0f, 1.17f, 0.91f, 0.8f}, {0.96f, 1.15f, 0.89f, 0.86f}},
};

NavLineManager& Nav() { return *NavLineManager::ManageInstance(); }

bool validLane(int32_t lane) { return lane >= 0 && lane < AIDriver::kLaneCount; }

float dotXZ(const vector3df& a, const vector3df& b) { return a.X * b.X + a.Z * b.Z; }

int screenHeight() {
    const AIDriverServices& s = GetAIDriverServices();
    return s.screenHeight ? s.screenHeight() : sScreenHeight;
}

// The race car index the active camera follows, -1 when it follows none (or a traffic car).
int followedCar() {
    TrackScene* scene = GetCurrentTrackScene();
    SceneCamera* camera = scene ? scene->GetActiveCamera() : nullptr;
    return camera && !camera->m_bFollowsTraffic ? camera->m_nFollowedCar : -1;
}

} // namespace

AIDriver::AIDriver() { m_remembered = ObstacleResult(); }

// Returns 0 to 65535. The state is separate from AIBehaviour's, so draws for lanes do not disturb
// the sequence of the decision nodes.
uint32_t AIDriver::Draw() {
    s_randomState = s_randomState * 389569705u + 1196435762u;
    return s_randomState >> 16;
}

// The behaviour machine gets the same car pointer, since its distance and position helpers give
// neutral answers without it. The index stays at RANKSPEED until the first Update.
void AIDriver::Init(RaceCar* car) {
    m_pCar = car;
    m_behaviour.m_pCar = car;
    m_behaviourIndex = AIBHV_RANKSPEED;
    Reset(true);
}

// Both hits and memory go to zero, or the scan would replay an obstacle from before the reset. The
// path and bend caches stay: they check the lines' revision themselves.
void AIDriver::Reset(bool resetBehaviour) {
    m_wantedNitroLevel = -1;
    m_nitroFill = 0;
    m_remembered.hits = 0;
    m_remembered.memory = 0;
    m_steerBias = 0.f;
    m_targetLane = kNoLane;
    if (resetBehaviour) m_behaviour.Reset();
    m_alignLane = -1;
    m_defensiveTimer = 0;
}

// For RANKSPEED_LASTMAN in position 2 and column 0 the ninth table's second row gives 1.1.
// Positions and columns outside the table use its nearest edge, and behaviours without a table get
// 1.
float AIDriver::RankFactor(int32_t behaviour, int32_t position, int32_t column) {
    if (behaviour < AIBHV_RANKSPEED || behaviour > AIBHV_RANKSPEED_LASTMAN) return 1.f;
    const int32_t row = std::clamp(position, 1, 6) - 1;
    return kRankTables[behaviour - AIBHV_RANKSPEED][row][std::clamp(column, 0, 3)];
}

// Distances are in centimetres, positive when this car leads. With the default limits -25000, or
// 250 m behind, is column 0, -500 is 1, 0 and 10000 are 2, and anything above 10000 is 3.
int32_t AIDriver::RankColumn(float distance, int32_t raceType) {
    float hi = 10000.f, lo = -20000.f;
    switch (raceType) {
    case 3: hi = 20000.f, lo = -34000.f; break;
    case 4: hi = 20000.f, lo = -15000.f; break;
    case 5: hi = 25000.f, lo = -10000.f; break;
    default: break;
    }
    if (distance < lo) return 0;
    if (distance < 0.f) return 1;
    return distance <= hi ? 2 : 3;
}

float AIDriver::LapFactor(int32_t lap) {
    if (lap < 0) return 1.f;
    if (lap == 0) return 0.97f;
    return lap == 1 ? 0.94f : 0.92f;
}

// Gives the speed the behaviour asks for, before obstacles, bends and steering lower it. It may
// exceed the car's top speed or be negative, as on the start line. In a network game a car past
// the last lap gets 0.
float AIDriver::ComputeTargetSpeed(float maxSpeed) {
    RaceCar* car = m_pCar;
    if (aienv::NetworkGame() && car->m_lap > carenv::LapCount()) return 0.f;
    const RaceCar* P = raceenv::Car(0);
    const float pSpeed = P ? P->GetSpeed(false) : 0.f;
    const float pMax = P ? static_cast<float>(P->m_topSpeed) : 0.f;
    // Without race car 0 the rank factor is 1 and the distance 0.
    const float d = P ? car->GetTrackDistanceToCar(P, true) : 0.f;
    // Three quarters of the player's top speed is the floor of the reference, so the cars that
    // follow it keep moving when the player stands still: a top speed of 280 gives at least 210.
    const float ref = std::max(pSpeed, 0.75f * pMax);
    const int32_t behaviour = m_behaviourIndex;
    const int32_t raceType = raceenv::RaceType();

    auto rankSpeed = [&](bool factorOne) {
        float factor = 1.f;
        // A distance of 0, as without a player or for the player's own car, keeps the factor at 1,
        // so just the lap factor acts.
        if (!factorOne && d != 0.f) factor = RankFactor(behaviour, car->m_racePosition, RankColumn(d, raceType));
        return factor * LapFactor(car->m_lap) * maxSpeed;
    };
    // With a reference of 200 a close car drives 200. One in front drops to 190 so that the player
    // can catch up, or 180 when AGGRESSIVE; one behind drives 285, or 400 when AGGRESSIVE.
    auto chaseSpeed = [&] {
        if (P && car->IsCloseTo(P)) return ref;
        const bool aggressive = behaviour == AIBHV_AGGRESSIVE;
        if (d > 0.f) return ref * (aggressive ? 0.9f : 0.95f);
        return ref + (aggressive ? 200.f : 85.f);
    };

    float target = ref;
    switch (behaviour) {
    case AIBHV_CAUTIOUS:
        target = 0.6f * maxSpeed;
        m_wantedNitroLevel = -1;
        break;
    case AIBHV_COLLECTOR: target = 0.75f * maxSpeed; break;
    case AIBHV_GODLIKE: target = maxSpeed + 100.f; break;
    case AIBHV_RANKSPEED:
    case AIBHV_RANKSPEED_UNDERPRESSURE:
    case AIBHV_RANKSPEED_BEATEMALL:
    case AIBHV_RANKSPEED_DUEL:
    case AIBHV_RANKSPEED_START_DUEL:
    case AIBHV_RANKSPEED_START:
    case AIBHV_RANKSPEED_START_COLLETOR:
    case AIBHV_RANKSPEED_START_LASTMAN:
    case AIBHV_RANKSPEED_LASTMAN: target = rankSpeed(false); break;
    case AIBHV_MAXSPEED:
    case AIBHV_WRECKLESS: target = maxSpeed; break;
    case AIBHV_AGGRESSIVE:
    case AIBHV_HUNTER:
    case AIBHV_ALIGN:
    case AIBHV_ATTACK:
    case AIBHV_TEASE: target = chaseSpeed(); break;
    case AIBHV_EVASIVE:
    case AIBHV_DEFENSIVE: target = rankSpeed(true); break;
    case AIBHV_USENITRO: target = rankSpeed(true) + 100.f; break;
    case AIBHV_CARSTART: {
        // The start line's remaining share: the car rolls onto its grid place (40 down to -10).
        NavLineManager& nav = Nav();
        const int32_t line = car->m_navLine;
        const NavLine* l = nav.GetLine(line);
        const int32_t count = nav.GetPointCount(line);
        // This creeping-back value stands when the line has fewer than two points or its length
        // tables do not match the point count, since the indexing below relies on both.
        target = -10.f;
        if (l && count >= 2 && l->remaining.size() == static_cast<size_t>(count) &&
            l->segmentLengths.size() == static_cast<size_t>(count)) {
            int32_t i = std::clamp(car->m_navPoint, 0, count - 1);
            if (i == 0) i = count - 1;
            const int32_t prev = nav.GetPrevPointIndex(line, i);
            const float t = nav.GetSegmentParameter(line, prev, true, car->m_position);
            const float last = l->segmentLengths[static_cast<size_t>(count - 1)];
            // The closing segment from the last point to the first is taken out of both lengths,
            // because the start line is driven as an open path. With half of it left the target is
            // 50 * 0.5 - 10 = 15.
            const float whole = l->remaining[0] - last;
            if (whole != 0.f) {
                const float left = (l->remaining[static_cast<size_t>(prev)] - last -
                                    l->segmentLengths[static_cast<size_t>(prev)] * t) / whole;
                target = 50.f * left - 10.f;
            }
        }
        break;
    }
    // The speed was stored by AIBehaviour::Update in this same frame: a constant for the intro,
    // the car's own current speed for the cutscene.
    case AIBHV_CUTSCENE:
    case AIBHV_INTRO: target = m_presetSpeed; break;
    case AIBHV_MULTIPLAYER: {
        target = ref;
        if (aienv::NetworkGame()) {
            const int limit = std::min(raceenv::CarCount(), aienv::NetworkPlayerCount());
            int n = 0;
            float sum = 0.f, top = 0.f;
            for (int i = 0; i < limit; ++i) {
                const RaceCar* other = raceenv::Car(i);
                if (!other) continue;
                const float speed = other->GetSpeed(false);
                // The first car found sets the top speed, so an empty place in the list does not
                // count and negative speeds are handled.
                top = n == 0 ? speed : std::max(top, speed);
                sum += speed;
                ++n;
            }
            // Halfway between the average and the fastest car: speeds of 100 and 200 give (150 +
            // 200) / 2 = 175, but not less than three quarters of the player's top speed.
            if (n > 0) target = std::max((sum / static_cast<float>(n) + top) / 2.f, 0.75f * pMax);
        }
        break;
    }
    default: break;
    }
    // The player's nitro slows every computer driver: 4, 8 or 12 %.
    if (P && P->IsNitroShown(false)) target *= 1.f - 0.04f * static_cast<float>(P->GetNitroLevel() + 1);
    return target;
}

// Radius of the circle through three points seen from above: the product of the sides over twice
// the cross product. A right-angled corner with sides of 1000 gives about 707. Points in a
// straight line, or two that coincide, have no such circle and return kNoBendLimit. inside becomes
// 1 or -1 for the side the path turns to and is set in those cases as well.
float AIDriver::BendRadius(const vector3df& a, const vector3df& b, const vector3df& c, float* inside) {
    const double abx = b.X - a.X, abz = b.Z - a.Z, bcx = c.X - b.X, bcz = c.Z - b.Z;
    const double cax = a.X - c.X, caz = a.Z - c.Z;
    const double cross = abx * bcz - abz * bcx;
    // The positive lateral side of a to b is (-z, x); the centre lies where the path turns.
    const double towards = -abz * (c.X - b.X) + abx * (c.Z - b.Z);
    if (inside) *inside = towards >= 0.0 ? 1.f : -1.f;
    if (std::fabs(cross) < 1e-9) return kNoBendLimit;
    const double r = std::sqrt((abx * abx + abz * abz) * (bcx * bcx + bcz * bcz) * (cax * cax + caz * caz)) /
                     (2.0 * std::fabs(cross));
    return r < kNoBendLimit ? static_cast<float>(r) : kNoBendLimit;
}

// Lateral acceleration in m/s^2 that the weaker axle can hold. With front 1.2, rear 1.3 and a
// drift slip at half the peak slip, the rear counts as 0.65 and decides the result.
float AIDriver::CorneringGrip() const {
    if (!m_pCar) return 0.f;
    const DriveData& data = m_pCar->GetDriveData();
    const float front = data.Value(carfiles::kDriveGripFront);
    // A rear that slips past the drift slip loses grip and swings the car round.
    const float drift = std::clamp(data.Value(carfiles::kDriveDriftSlip) / DrivingModel::kPeakSlip, 0.f, 1.f);
    const float rear = data.Value(carfiles::kDriveGripRear) * drift;
    return std::max(0.f, std::min(front, rear)) * DrivingModel::kGravity;
}

float AIDriver::SteerLimit() const {
    if (!m_pCar) return kNoBendLimit;
    const float u = std::fabs(m_pCar->GetSpeed(true)) / 3.6f;
    if (u <= kSteerGripSpeed) return kNoBendLimit;
    const float wheelbase = m_pCar->GetDriveData().Value(carfiles::kDriveWheelbase);
    return std::atan(wheelbase * kSteerGrip * CorneringGrip() / (u * u));
}

// In centimetres: a speed of 200 looks 20 m ahead, and below 100 it stays at 10 m. Update applies
// the same rule to the length of its obstacle rays.
float AIDriver::LookAheadDistance() const {
    if (!m_pCar) return 1000.f;
    const float speed = m_pCar->GetSpeed(false);
    return speed >= 100.f ? speed * 10.f : 1000.f;
}

// Curvature, in 1/m, of the circle that leaves along the car's heading and passes through a point
// at this angle and distance. For 0.1 rad at 20 m it is about 0.01, a radius of 100 m. A distance
// of 0 or less stands for the usual look-ahead.
float AIDriver::LookAheadCurvature(float angle, float distance) const {
    const float look = (distance > 0.f ? distance : LookAheadDistance()) / 100.f; // m
    const float a = std::clamp(angle, -kHalfTurn, kHalfTurn);
    return 2.f * std::sin(a) / look;
}

// Signed angle from the car's heading to a point further along its lane, 0 when that point lies
// dead ahead. Both vectors point backwards, which cancels out. The point index and position handed
// to AdvanceAlongLine are local copies, so the car does not move along its line.
float AIDriver::LookAngleAt(float distance) const {
    const RaceCar* car = m_pCar;
    if (!car) return 0.f;
    const vector3df heading = car->ToWorld(vector3df(0.f, 0.f, -1.f));
    int32_t point = car->m_navPoint;
    vector3df p = car->m_position;
    const vector3df target = Nav().AdvanceAlongLine(car->m_navLine, point, p, distance, car->m_laneOffset);
    const float vx = car->m_position.X - target.X, vz = car->m_position.Z - target.Z;
    return std::atan2(heading.X * vz - heading.Z * vx, heading.X * vx + heading.Z * vz);
}

// Finds the highest speed now from which the car can still brake for each bend within reach, in
// the same units as GetSpeed(false). It lays out the path ahead, measures the bend around each
// point and keeps the strictest limit. kNoBendLimit means nothing ahead restricts the car, or
// there is no data to judge by.
float AIDriver::ComputeBendSpeed() const {
    const RaceCar* car = m_pCar;
    if (!car) return kNoBendLimit;
    NavLineManager& nav = Nav();
    const NavLine* line = nav.GetLine(car->m_navLine);
    const int32_t count = nav.GetPointCount(car->m_navLine);
    if (!line || line->type == NAV_START || count < 2 || nav.GetPointCount(NavLineManager::kCentreRoute) < 2)
        return kNoBendLimit;
    const DriveData& data = car->GetDriveData();
    const float lateral = kBendGrip * CorneringGrip();                    // m/s^2
    const float braking = kBendBraking * data.Value(carfiles::kDriveBrake); // m/s^2
    // Written as negated tests so that a value that is not a number also leaves here, before the
    // divisions and roots below.
    if (!(lateral > 0.f) || !(braking > 0.f)) return kNoBendLimit;
    // The car's speeds read raw times its speed factor.
    const float raw = car->GetSpeed(true);
    const float factor = std::fabs(raw) > 1.f ? car->GetSpeed(false) / raw : data.Value(carfiles::kDriveSpeedFactor);
    const float v = std::max(0.f, raw) / 3.6f; // m/s
    const float reaction = v * kBendReaction;  // m
    // Braking distance to a standstill plus the reaction distance, converted to centimetres, plus
    // one span. At 50 m/s with 10 m/s^2 the braking part is 125 m. Bends beyond that cannot matter
    // yet, and kBendReach caps the work.
    const float reach = std::min(kBendReach, (v * v / (2.f * braking) + reaction) * 100.f + kBendSpan);

    // The path ahead: the point behind the car, then the line's points from the car's point on; a
    // side route goes on along the centre route from where it rejoins it. Distances are from the
    // car, along the path.
    // Plain floats: the array is not cleared on every call.
    // Each point also has its line and index (kNoPoint for the car's own position).
    struct PathPoint {
        float x, y, z;
        float along;
        uint32_t id;
        vector3df p() const { return vector3df(x, y, z); }
    };
    PathPoint path[256];
    int32_t size = 0;
    int32_t l = car->m_navLine, i = std::clamp(car->m_navPoint, 0, count - 1);
    auto horizontal = [](const vector3df& a, const vector3df& b) {
        return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Z - b.Z) * (a.Z - b.Z));
    };
    const bool sideRoute = line->type == NAV_CUSTOM_SPLINE;
    // At the first point of a side route there is no earlier point on the line, so the car's own
    // position takes its place. It carries kNoPoint because a moving position must not serve as a
    // cache key.
    const bool behindCar = sideRoute && i == 0;
    const int32_t behindIndex = behindCar ? -1 : nav.GetPrevPointIndex(l, i);
    const vector3df behind = behindCar ? car->m_position : nav.GetPoint(l, behindIndex);
    path[size++] = {behind.X, behind.Y, behind.Z, -horizontal(behind, car->m_position),
                    behindCar ? BendCache::kNoPoint : BendCache::PointId(l, behindIndex)};
    // The points from the car's point on and the horizontal lengths between them depend on the
    // line, the point and the lines' revision alone: kept from the last call while those hold, and
    // taken further when this call reaches farther.
    // A car that moved on to one of the next points starts further along the kept path: the path
    // from a point on is the same whichever point it was reached from.
    PathCache& kept = m_path;
    // The kept path is a ring. When the car's new point is among the next kSkip entries, the start
    // moves up to it and the entries before it fall away, without reading the line again.
    if (kept.revision == nav.GetRevision() && (kept.line != l || kept.point != i)) {
        const uint32_t id = BendCache::PointId(l, i);
        for (int32_t k = 1; k < std::min(kept.count, PathCache::kSkip + 1); ++k)
            if (id != BendCache::kNoPoint && kept.At(k).id == id) {
                kept.first = (kept.first + k) & PathCache::kMask;
                kept.count -= k;
                kept.line = l;
                kept.point = i;
                break;
            }
    }
    // A changed revision, or a point not found in the ring, makes the kept points useless: they
    // are dropped and the path is read afresh from the car's point.
    if (kept.revision != nav.GetRevision() || kept.line != l || kept.point != i) {
        kept.revision = nav.GetRevision();
        kept.line = kept.nextLine = l;
        kept.point = kept.nextPoint = i;
        kept.first = 0;
        kept.count = 0;
        kept.ended = false;
    }
    float along = 0.f;
    for (int32_t k = 0; size < 256; ++k) {
        // The kept path is too short for this call, so one more point is read. nextLine and
        // nextPoint remember where to go on, including across the change from a side route to the
        // centre route.
        if (k == kept.count) {
            int32_t& nl = kept.nextLine;
            int32_t& ni = kept.nextPoint;
            const vector3df p = nav.GetPoint(nl, ni);
            PathCache::Point& q = kept.At(k);
            q = {p.X, p.Y, p.Z, 0.f, BendCache::PointId(nl, ni)};
            if (k > 0) {
                const PathCache::Point& b = kept.At(k - 1);
                q.length = horizontal(vector3df(b.x, b.y, b.z), p);
            }
            ++kept.count;
            const NavLine* current = nav.GetLine(nl);
            if (current && current->type == NAV_CUSTOM_SPLINE && ni == nav.GetPointCount(nl) - 1) {
                // A side route without a joining point ends the path here; otherwise it goes on at
                // the centre route's point after the one it joins.
                if (current->joinEnd < 0) {
                    kept.ended = true;
                } else {
                    nl = NavLineManager::kCentreRoute;
                    ni = nav.GetNextPointIndex(nl, current->joinEnd);
                }
            } else {
                ni = nav.GetNextPointIndex(nl, ni);
            }
        }
        // The stored length of the first entry runs from a point no longer in the ring, or is 0,
        // which is why that entry is measured from the car instead.
        const PathCache::Point& q = kept.At(k);
        // From the car to the first point, then from point to point.
        along += k == 0 ? horizontal(car->m_position, vector3df(q.x, q.y, q.z)) : q.length;
        path[size++] = {q.x, q.y, q.z, along, q.id};
        // The path runs half a span beyond the reach so that a point at the edge still has a
        // neighbour far enough on its other side.
        if (along > reach + kBendSpan * 0.5f) break;
        if (kept.ended && k + 1 == kept.count) break;
    }

    // Each point's bend over the span around it, where the path reaches that far on both sides.
    const float half = kBendSpan * 0.5f;
    const float offset = car->m_laneOffset;
    // The least bend speed: the root of the least square (the root keeps the order).
    float leastSquare = std::numeric_limits<float>::infinity();
    // Both indices move forward only, since the distances along the path do not decrease. The
    // whole search therefore passes over the path once instead of starting again for each point.
    int32_t lo = 0, hi = 0;
    BendCache& bends = m_bends;
    if (bends.revision != nav.GetRevision()) {
        for (BendCache::Entry& e : bends.entries) e = BendCache::Entry();
        bends.revision = nav.GetRevision();
    }
    for (int32_t j = 1; j + 1 < size; ++j) {
        if (path[j].along > reach) break;
        while (lo + 1 < j && path[j].along - path[lo + 1].along >= half) ++lo;
        // Too near the start of the path to have half a span behind it. On the far side the loop
        // ends instead, because later points would have even less path left.
        if (path[j].along - path[lo].along < half) continue;
        hi = std::max(hi, j + 1);
        while (hi < size && path[hi].along - path[j].along < half) ++hi;
        if (hi >= size) break;
        // The radius is a function of the three points alone: kept by their lines and indices.
        float inside = 1.f, radius;
        const uint32_t a = path[lo].id, b = path[j].id, c = path[hi].id;
        // Each point has one slot, chosen by its number modulo the table size. Points that share a
        // slot overwrite each other, and comparing all three numbers keeps a foreign radius from
        // being used.
        BendCache::Entry& kept = bends.entries[b % BendCache::kEntries];
        if (a != BendCache::kNoPoint && b != BendCache::kNoPoint && c != BendCache::kNoPoint && kept.a == a &&
            kept.b == b && kept.c == c) {
            radius = kept.radius;
            inside = kept.inside;
        } else {
            radius = BendRadius(path[lo].p(), path[j].p(), path[hi].p(), &inside);
            if (a != BendCache::kNoPoint && b != BendCache::kNoPoint && c != BendCache::kNoPoint)
                kept = {a, b, c, radius, inside};
        }
        if (radius >= kNoBendLimit) continue;
        // A lane on the inside of the bend drives it tighter; one outside is not counted on.
        const float driven = std::max(radius - std::max(0.f, inside * offset), 0.25f * radius) / 100.f; // m
        // Speed at which the lateral grip just holds the driven radius: 10 m/s^2 on 40 m gives 20
        // m/s.
        const float bend = std::sqrt(lateral * driven);
        const float room = std::max(0.f, path[j].along / 100.f - reaction);
        // Square of the speed now that brakes down to the bend speed in the room left. A bend at
        // 20 m/s with 100 m of room and 10 m/s^2 gives 400 + 2000, so about 49 m/s.
        const float square = bend * bend + 2.f * braking * room;
        if (square < leastSquare) leastSquare = square;
    }
    const float limit = std::min(kNoBendLimit, std::sqrt(leastSquare));
    return limit >= kNoBendLimit ? kNoBendLimit : limit * 3.6f * factor;
}

// Collects the cars, and in race type 8 the slots, near this car into candidates, then tests them
// and the walls against rays on both sides. It returns the nearest hit. The caller passes an empty
// list and hands the filled one to Steer. In race type 8 it also stores the nearest free slot for
// the behaviour machine's next update.
ObstacleResult AIDriver::ScanObstacles(int32_t dtMs, float lookAhead, float widthFactor,
                                       std::vector<sObstacleToCheck>& candidates) {
    RaceCar* car = m_pCar;
    const vector3df pos = car->m_position;
    vector3df forward = -car->ToWorld(vector3df(0.f, 0.f, -1.f));
    forward.normalize();
    vector3df side(forward.Z, 0.f, -forward.X);
    side.normalize();
    ObstacleResult result;

    const int raceCars = raceenv::CarCount();
    const int total = raceCars + raceenv::TrafficCount();
    for (int i = 0; i < total; ++i) {
        const bool race = i < raceCars;
        LogicCar* other = race ? static_cast<LogicCar*>(raceenv::Car(i)) : raceenv::Traffic(i - raceCars);
        if (!other || other == car || !other->IsActive()) continue;
        const float dist = other->GetTrackDistanceToCar(car, race);
        // Keeps cars from 5 m behind to 30 m ahead; a positive distance means the other car is in
        // front.
        if (dist <= -500.f || dist >= 3000.f) continue;
        sObstacleToCheck c;
        c.kind = race ? 0 : 1;
        c.distance = dist;
        c.lane = FindNearestLane(other, car->m_navLine, nullptr, -1, 0, true);
        c.position = other->m_position;
        candidates.push_back(c);
    }

    const int raceType = raceenv::RaceType();
    const AIDriverServices& services = GetAIDriverServices();
    if (raceType == 8) {
        const int slots = services.slotCount ? services.slotCount() : 0;
        for (int j = 0; j < slots; ++j) {
            AISlot slot;
            if (!services.slot || !services.slot(j, slot) || slot.lap != car->m_lap) continue;
            const float at[3] = {slot.position.X, slot.position.Y, slot.position.Z};
            // Negated because the call measures from this car to the slot, while the list holds
            // how far ahead the object is.
            const float dist = -car->GetTrackDistanceTo(slot.line, slot.segment, at);
            if (dist <= -100.f || dist >= 5000.f) continue;
            candidates.push_back({2, dist, slot.lane, slot.position});
        }
        float D = 0.f;
        m_behaviour.m_nearestSlot = services.nearestFreeSlot ? services.nearestFreeSlot(*car, D) : -1;
        m_behaviour.m_slotDistance = D / 100.f;
    }

    const float halfWidth = car->m_halfWidth;
    // The two rays at the car's sides look for cars and walls. Race type 8 adds two at 500 to
    // either side, 40 m long, that look for slots alone.
    const int rays = raceType == 8 ? 4 : 2;
    float best = 0.f;
    // Counts each hit but keeps the details of the nearest. On a tie the earlier one stays, so an
    // object exactly in the middle is put down to the positive side.
    auto take = [&](float range, bool positive, bool world, bool slot, float lateral) {
        const bool first = result.hits == 0;
        result.hits += 1;
        if (first || range < best) {
            best = range;
            result.onPositiveSide = positive;
            result.worldHit = world;
            result.slotObject = slot;
            result.lateral = lateral;
        }
    };
    CollisionWorld* world = CollisionWorld::GetInstance();
    for (int k = 0; k < rays; ++k) {
        const float across = k < 2 ? halfWidth : 500.f;
        const vector3df o = side * (widthFactor * across * ((k % 2) == 0 ? 1.f : -1.f));
        const vector3df A(pos.X + o.X, 0.f, pos.Z + o.Z);
        const float length = k < 2 ? lookAhead : 4000.f;
        const vector3df B(A.X + forward.X * length, 0.f, A.Z + forward.Z * length);
        const vector3df AB = B - A;
        const float ab2 = dotXZ(AB, AB);
        const float o2 = dotXZ(o, o);
        // A ray of no length or no offset (a car of half width 0) sees nothing.
        if (ab2 > 0.f && o2 > 0.f) {
            for (const sObstacleToCheck& c : candidates) {
                if ((c.kind == 2) != (k >= 2)) continue;
                const vector3df P(c.position.X, 0.f, c.position.Z);
                const float t = dotXZ(P - A, AB) / ab2;
                if (t < 0.f || t > 1.f) continue;
                const vector3df C = A + AB * t;
                // Tells where the object lies between the ray and the car's own axis: 0 on the
                // ray, 1 straight ahead. With a ray 100 to the side and an object 25 to that side
                // it is 0.75. Objects past the axis exceed 1 and are left to the other ray.
                const float q = dotXZ(C - P, o) / o2;
                if (q < 0.f || q > 1.f) continue;
                take(t * std::sqrt(ab2), k == 0 || k == 2, false, c.kind == 2, q);
            }
        }
        if (k >= 2 || !world) continue;
        // The walls between the car and the ray's end, at the car's height.
        const vector3df end(B.X, pos.Y, B.Z);
        const vector3df AB0 = end - pos;
        const float len2 = dotXZ(AB0, AB0);
        if (len2 <= 0.f) continue;
        WallLineHit hit;
        if (!world->TestWallLine(zorvik::core::line3df(pos, end), hit, false)) continue;
        const float t = dotXZ(hit.point - pos, AB0) / len2;
        if (t < 0.f || t > 1.f) continue;
        take(t * std::sqrt(len2), k == 0, true, false, 1.f);
    }

    // A hit renews the memory. Without one, the last result is returned while its time runs down,
    // so the avoidance does not flicker when an object drops out of the rays for a few frames.
    if (result.hits > 0) {
        result.memory = kObstacleMemoryMs;
        m_remembered = result;
    } else if (m_remembered.memory > 0) {
        m_remembered.memory = std::max(0, m_remembered.memory - dtMs);
        result = m_remembered;
    }
    return result;
}

// Starts from the angle to the look-ahead point and lets the nearest obstacle change it. When
// neither side has room it also lowers targetSpeed, so the caller has to compute that speed first.
float AIDriver::Steer(float& targetSpeed, const ObstacleResult& obstacle,
                      const std::vector<sObstacleToCheck>& candidates) {
    const int32_t myLane = FindNearestLane();
    float steer = m_pCar->ComputeLookAheadTarget(true);
    // Update compares its final angle with this one to see whether avoidance interfered, and
    // reuses it while the speed is unchanged.
    m_lookAhead = {true, m_pCar->GetSpeed(false), steer};
    if (obstacle.hits == 0) return steer;
    const int32_t sigma = obstacle.onPositiveSide ? 1 : -1;
    float a;
    // A lane counts as blocked by a candidate from 2 m behind to 5 m ahead in it or in the lane
    // beyond.
    auto blocked = [&](int32_t l1, int32_t l2) {
        for (const sObstacleToCheck& c : candidates)
            if (c.distance > -200.f && c.distance < 500.f && (c.lane == l1 || c.lane == l2)) return true;
        return false;
    };
    if (obstacle.slotObject) {
        // For a slot object the sign is reversed and the angle shrinks as the object nears the
        // axis: at lateral 1 it is 0, at 0.5 it is a quarter turn.
        a = -static_cast<float>(sigma) * (1.f - obstacle.lateral) * kPi;
    } else {
        a = static_cast<float>(sigma) * obstacle.lateral * kPi;
        if (!obstacle.worldHit) {
            // With sigma 1 and lane 5, lanes 6 and 7 are tried first, then 4 and 3. Success drops
            // the target lane, so that the next ChooseLane picks afresh; failure on both sides
            // takes a quarter off the speed. A wall hit skips these tests.
            if (validLane(myLane + sigma) && !blocked(myLane + sigma, myLane + 2 * sigma)) {
                m_targetLane = kNoLane;
            } else {
                a = -a;
                if (validLane(myLane - sigma) && !blocked(myLane - sigma, myLane - 2 * sigma)) {
                    m_targetLane = kNoLane;
                } else {
                    targetSpeed *= 0.75f;
                    a = 0.f;
                }
            }
        }
    }
    // Avoidance only ever narrows the steering angle.
    const bool sameSign = (a < 0.f) == (steer < 0.f);
    if (sameSign && std::fabs(steer) > std::fabs(a)) steer = a;
    return steer;
}

// Without an explicit offset, the one on the requested line is measured, or the car's current one
// when the line is its own. Closed lanes are skipped unless anyLane is set, and with centreLane 5
// and minApart 1 lanes 4 to 6 are left out too. On a tie the lower lane wins; with no candidate
// the centre lane is returned.
int32_t AIDriver::FindNearestLane(const LogicCar* car, int32_t line, const float* offset, int32_t centreLane,
                                  int32_t minApart, bool anyLane) {
    const LogicCar* c = car ? car : m_pCar;
    if (!c) return NavLine::kCentreLane;
    float off;
    if (offset) {
        off = *offset;
    } else if (line < 0 || line == c->m_navLine) {
        off = c->GetLateralOffset();
    } else {
        const int32_t end = c->GetNearestSegmentEnd(line);
        off = end >= 0 ? Nav().GetLateralOffset(line, end, c->m_position) : 0.f;
    }
    int32_t best = -1;
    float bestDistance = 0.f;
    // IsLaneFree(lane, false, false) of every lane: the driver's own line and point.
    const uint32_t free = anyLane || !m_pCar ? 0u : Nav().GetFreeLanes(m_pCar->m_navLine, m_pCar->m_navPoint);
    for (int32_t lane = 0; lane < kLaneCount; ++lane) {
        if (!anyLane && !(free & (1u << lane))) continue;
        if (centreLane >= 0 && std::abs(lane - centreLane) <= minApart) continue;
        const float d = std::fabs(off - NavLine::LaneOffset(lane));
        if (best < 0 || d < bestDistance) {
            best = lane;
            bestDistance = d;
        }
    }
    return best < 0 ? NavLine::kCentreLane : best;
}

// Checks the line's own open lanes first and then, on request, the traffic up to 100 m ahead. With
// setTarget a failure caused by traffic overwrites m_targetLane with the blocking car's lane,
// which ChooseLane relies on.
bool AIDriver::IsLaneFree(int32_t lane, bool checkTraffic, bool setTarget) {
    if (!validLane(lane) || !m_pCar) return false;
    NavLineManager& nav = Nav();
    const bool open = nav.IsLaneFree(m_pCar->m_navLine, m_pCar->m_navPoint, lane);
    if (!checkTraffic || !open) return open;
    const int traffic = std::min(raceenv::TrafficCount(), kLaneCheckedTraffic);
    for (int i = 0; i < traffic; ++i) {
        TrafficLane seen;
        // During ChooseLane several lanes are tested in a row, so each traffic car's lane is kept
        // after the first test. Outside it the cars may have moved, and the lane is worked out
        // anew.
        if (m_choosingLane && m_trafficLanes[i].known) {
            seen = m_trafficLanes[i];
        } else {
            seen.known = true;
            LogicCar* other = raceenv::Traffic(i);
            const float d = other && other->IsActive() ? other->GetTrackDistanceToCar(m_pCar, false) : 0.f;
            if (d > 0.f && d < 10000.f) {
                int32_t segment = m_pCar->m_navPoint;
                vector3df p = m_pCar->m_position;
                // Moves local copies along the line to where the traffic car is, because its lane
                // has to be read at that place and not beside this car.
                nav.AdvanceAlongLine(m_pCar->m_navLine, segment, p, d, 0.f);
                seen.inReach = true;
                seen.lane = nav.GetNearestLane(m_pCar->m_navLine, segment, other->m_position);
            }
            if (m_choosingLane) m_trafficLanes[i] = seen;
        }
        if (!seen.inReach) continue;
        const int32_t otherLane = seen.lane;
        // A traffic car in lane 5 blocks 4, 5 and 6, leaving a lane of space on either side.
        if (std::abs(otherLane - lane) <= 1) {
            if (setTarget) m_targetLane = otherLane;
            return false;
        }
    }
    return true;
}

// Works in two stages: the behaviour first names the lane it wants, then that wish is checked
// against closed lanes and traffic. The result becomes the car's lane offset, which the look-ahead
// point and the bend speed use later in the same frame.
void AIDriver::ChooseLane(int32_t dtMs) {
    RaceCar* P = raceenv::Car(0);
    const int32_t playerLane = P ? P->m_aiDriver.FindNearestLane(P) : NavLine::kCentreLane;
    m_steerBias = 0.f;
    m_defensiveTimer -= dtMs;
    const int32_t b = m_behaviourIndex;
    switch (b) {
    case AIBHV_COLLECTOR:
        if (m_behaviour.m_collectorLane != -1) m_targetLane = m_behaviour.m_collectorLane;
        break;
    case AIBHV_RANKSPEED_START_DUEL:
    case AIBHV_RANKSPEED_START:
    case AIBHV_RANKSPEED_START_COLLETOR:
    case AIBHV_RANKSPEED_START_LASTMAN:
    case AIBHV_RANKSPEED_LASTMAN: m_targetLane = FindNearestLane(); break;
    case AIBHV_INTRO: m_targetLane = NavLine::kCentreLane; break;
    case AIBHV_DEFENSIVE:
        if (m_defensiveTimer <= 0) {
            m_targetLane = playerLane;
            // The player's lane is copied again after 1500 to 2999 ms, so a defending car follows
            // a lane change with a delay.
            m_defensiveTimer = static_cast<int32_t>(Draw() % 1500u) + 1500;
        }
        break;
    case AIBHV_CUTSCENE: m_targetLane = playerLane < 7 ? 9 : 3; break;
    case AIBHV_EVASIVE: m_targetLane = playerLane < 7 ? 12 : 0; break;
    case AIBHV_AGGRESSIVE:
    case AIBHV_HUNTER:
    case AIBHV_ALIGN:
    case AIBHV_ATTACK:
    case AIBHV_TEASE: {
        // The lane beside the player is kept while it is one or two lanes from the player's;
        // otherwise it is chosen again.
        if (m_alignLane == -1 || m_alignLane == playerLane || std::abs(m_alignLane - playerLane) > 2) {
            const int32_t step = b == AIBHV_ATTACK ? 1 : 2;
            // From lane 6 up the car goes to the lower side, below 6 to the higher side. A player
            // in lane 8 gives lane 6, or 7 for ATTACK; a target already on the proper side is
            // kept.
            if (playerLane >= 6 && m_targetLane <= playerLane) m_targetLane = playerLane - step;
            if (playerLane < 6 && m_targetLane >= playerLane) m_targetLane = playerLane + step;
            m_alignLane = m_targetLane;
        }
        // Close to the player an attacking car aims one lane past the player's, with a steering
        // bias added in Update. In the outermost lanes, 0 and 12, it aims at the player's own
        // lane.
        if (b == AIBHV_ATTACK && P && m_pCar->IsCloseTo(P)) {
            m_targetLane = playerLane;
            if (playerLane >= 6) {
                m_steerBias = kAttackBias;
                if (playerLane != 12) m_targetLane = playerLane + 1;
            } else {
                m_steerBias = -kAttackBias;
                if (playerLane != 0) m_targetLane = playerLane - 1;
            }
        }
        break;
    }
    default: break;
    }

    // Nothing moves while the lane is chosen: each traffic car's lane ahead is worked out once.
    for (TrafficLane& t : m_trafficLanes) t = TrafficLane();
    m_choosingLane = true;
    const int32_t current = FindNearestLane(nullptr, -1, nullptr, -1, 0, true);
    // When the car's own lane is blocked by traffic, the call has just written the blocking car's
    // lane to m_targetLane. The search below then takes the nearest open lane at least two away
    // from it. COLLECTOR skips this and keeps heading for its lane.
    if (!IsLaneFree(current, true, true) && b != AIBHV_COLLECTOR) {
        const int32_t t = m_targetLane;
        if (t == kNoLane || !validLane(t)) {
            m_targetLane = FindNearestLane();
        } else {
            const float off = NavLine::LaneOffset(t);
            m_targetLane = FindNearestLane(nullptr, -1, &off, t, 1, false);
        }
    } else if (m_targetLane == kNoLane || !validLane(m_targetLane)) {
        // A car without a lane preference keeps to the open lane it drives in.
        m_targetLane = FindNearestLane();
    } else {
        // Towards the target one lane at a time while the next lane is free.
        const int32_t goal = m_targetLane;
        // From lane 3 to 7 with traffic in 7, lanes 4 and 5 pass and 6 fails, so the car settles
        // for 5. The failing test overwrites m_targetLane, which is why the goal was copied and
        // the result is written back after the loop.
        int32_t lane = current;
        while (lane != goal) {
            const int32_t next = lane + (goal > lane ? 1 : -1);
            if (!IsLaneFree(next, true, true)) break;
            lane = next;
        }
        m_targetLane = lane;
    }
    m_choosingLane = false;
    m_pCar->m_laneOffset = NavLine::LaneOffset(std::clamp(m_targetLane, 0, kLaneCount - 1));
}

// The order is fixed by what each step reads: ChooseLane and the target speed need the new
// behaviour, the scan and Steer need the lane offset, and the limits come after Steer, whose angle
// they use. Nitro wishes formed at the end are carried out in the next call.
void AIDriver::Update(int32_t dtMs) {
    RaceCar* car = m_pCar;
    if (!car) return;
    m_behaviourIndex = m_behaviour.Update(dtMs);
    const int32_t b = m_behaviourIndex;
    if (b != AIBHV_ALIGN && b != AIBHV_ATTACK && b != AIBHV_TEASE) m_alignLane = -1;
    ChooseLane(dtMs);
    float target = ComputeTargetSpeed(static_cast<float>(car->m_topSpeed));
    const float speed = car->GetSpeed(false);
    const float lookAhead = speed < 100.f ? 1000.f : 10.f * speed;
    // A half width of 100 gives a factor of 2.5, which puts the outer rays 250 from the car's
    // axis.
    const float widthFactor = car->m_halfWidth / 100.f * 2.f + 0.5f;
    std::vector<sObstacleToCheck>& candidates = m_candidates;
    candidates.clear();
    const ObstacleResult obstacle = ScanObstacles(dtMs, lookAhead, widthFactor, candidates);
    const float steer = Steer(target, obstacle, candidates);
    auto keptLookAhead = [&]() {
        return m_lookAhead.valid && car->GetSpeed(false) == m_lookAhead.speed ? m_lookAhead.angle
                                                                               : car->ComputeLookAheadTarget(true);
    };

    if (b != AIBHV_CUTSCENE) {
        // Applies the fill requested in the previous frame; the 100 written below is cut to 96
        // here. Remote and host-driven cars get the reserve but keep their own nitro amount.
        if (m_nitroFill != 0) {
            const float amount = static_cast<float>(std::clamp(m_nitroFill, 0, 96));
            car->m_nitroReserve = amount;
            if (car->m_controlMode != LogicCar::kModeRemote && car->m_controlMode != LogicCar::kModeHostAI)
                car->m_nitroAmount = static_cast<int32_t>(amount);
            m_nitroFill = 0;
        }
        if (m_wantedNitroLevel != car->GetNitroLevel()) {
            car->SetNitroLevel(m_wantedNitroLevel);
            if (car->m_nitroReserve == 0.f) m_wantedNitroLevel = -1;
        }
    }

    // The bends ahead hold the target to what the tyres and the brakes allow, and so does a
    // look-ahead point the car cannot turn onto at its speed.
    target = std::min(target, ComputeBendSpeed() - kBendMargin);
    // Taken from the normal look-ahead distance even when the wheels later follow the farther
    // point, since the speed limit below is about the turn the car has to make now.
    const float curvature = LookAheadCurvature(steer);
    const float grip = kSteerGrip * CorneringGrip();
    // The wheels' circle: onto the farther point of the lane at speed, unless avoidance steers.
    float pursuit = curvature;
    const NavLine* line = Nav().GetLine(car->m_navLine);
    const float farther = std::max(0.f, car->GetSpeed(true)) / 3.6f * kPursuitTime * 100.f;
    if (line && line->type != NAV_START && farther > LookAheadDistance() && steer == keptLookAhead())
        pursuit = LookAheadCurvature(LookAngleAt(farther), farther);
    if (std::fabs(steer) > kHalfTurn) {
        target = std::min(target, kTurnRoundSpeed);
    } else if (std::fabs(steer) > kCourseAngle && grip > 0.f) {
        const float raw = car->GetSpeed(true);
        const float factor = std::fabs(raw) > 1.f ? speed / raw : 1.f;
        // Speed at which the grip holds the circle onto the look-ahead point: 10 m/s^2 at a
        // curvature of 0.1 gives 10 m/s, or 36 before the car's speed factor. The angle is above
        // kCourseAngle here, so the curvature is not 0.
        target = std::min(target, std::sqrt(grip / std::fabs(curvature)) * 3.6f * factor - kBendMargin);
    }
    const float wheelbase = car->GetDriveData().Value(carfiles::kDriveWheelbase);
    const float limit = SteerLimit();
    // The wheel angle that drives a given curvature is atan(wheelbase * curvature): 2.5 m and 0.02
    // give about 0.05 rad. The attack bias is added before the clamp, so it too stays within the
    // grip limit.
    float input = kSteerSign * std::clamp(m_steerBias + std::atan(wheelbase * pursuit), -limit, limit);
    // A positive input turns the car at the yaw rate u tan(input) / wheelbase.
    const float u = car->GetSpeed(true) / 3.6f;
    if (u > kSteerGripSpeed && wheelbase > 0.f) {
        const float asked = u * std::tan(input) / wheelbase;
        // How much faster the car turns than the wheels ask for. The correction is divided by the
        // speed, which the test above keeps away from 0.
        const float excess = car->m_yawRate - asked;
        // Only a turn beyond the asked one, in the car's own direction of turning.
        if (excess * car->m_yawRate > 0.f) input -= kYawDamping * wheelbase * excess / u;
    }
    // The car is about to move, so an angle kept beyond this call would belong to an old position.
    m_lookAhead.valid = false;
    car->m_aiSteer = input;
    // Steering is stored before the control check, so a car without an enabled control still
    // steers but gets no pedal input.
    car->m_inputWord = 0;
    const PlayerControl* control = car->GetPlayerControl();
    if (!control || !control->m_bEnabled) return;
    const float diff = target - speed;
    m_wantedSpeed = static_cast<int32_t>(target);
    uint32_t bits = 0;
    // Above the current speed by 5 means gentle acceleration; by 60, full acceleration, a nitro
    // refill and level 0; by 75 level 1 and by 90 level 2. From 0 down to -10 the car coasts and
    // no bit is set.
    if (diff > 0.f) {
        if (diff > 10.f) m_nitroFill = 100;
        if (diff > 80.f)
            m_wantedNitroLevel = 2;
        else if (diff > 70.f)
            m_wantedNitroLevel = 1;
        else if (diff > 50.f)
            m_wantedNitroLevel = 0;
        bits = PlayerControl::kAccelerate | (diff < 10.f ? PlayerControl::kGentle : 0u);
        // Outside the running race the refill and the level are taken back, so a large speed gap
        // in the intro or a cutscene starts no nitro.
        if (aienv::StateKind() != 2) {
            m_nitroFill = 0;
            m_wantedNitroLevel = -1;
        }
    } else if (diff < -10.f) {
        m_wantedNitroLevel = -1;
        // A car 15 too fast brakes gently, one 25 too fast brakes fully.
        bits = PlayerControl::kBrake | (diff > -20.f ? PlayerControl::kGentle : 0u);
    }
    car->m_inputWord |= bits;
}

// Returns snprintf's count, the length the full row would have, which can exceed the buffer when
// the text was cut. Levels other than 0 to 2 leave the nitro column empty.
int AIDriver::FormatDebugRow(char* out, size_t size, int position, int carId, int lane, int speed, int target,
                             int maxSpeed, int distance, int nitroLevel, int behaviour) {
    const char* nitro = nitroLevel == 0 ? "N1" : nitroLevel == 1 ? "N2" : nitroLevel == 2 ? "N3" : "";
    return std::snprintf(out, size, "%d.#%i   #%d\t %dmph\t %dmph\t  %dmph\t %dm\t %s\t %s\t", position, carId, lane,
                         speed, target, maxSpeed, distance, nitro, AIBehaviour::GetName(behaviour));
}

void AIDriver::DrawDebugRow() {
    RaceCar* car = m_pCar;
    if (!car) return;
    const RaceCar* P = raceenv::Car(0);
    const int count = raceenv::CarCount();
    const int height = screenHeight();
    char row[256];
    FormatDebugRow(row, sizeof(row), car->m_racePosition, car->CarModel::m_carId, m_targetLane,
                   static_cast<int>(car->GetSpeed(false)), m_wantedSpeed, car->m_topSpeed,
                   P ? static_cast<int>(car->GetTrackDistanceToCar(P, true) / 100.f) : 0, m_wantedNitroLevel,
                   m_behaviourIndex);
    const int colour = followedCar() == car->GetCarIndex() ? 2 : 4;
    // Rows stack up from the bottom by race position. With a height of 600 and 6 cars, position 6
    // is drawn at 586, position 1 at 516 and the header at 502, just above them. Each car draws
    // its own row and draws the header again at the same place.
    PrintScreenDebug(row, 10, height - 14 * (count - car->m_racePosition) - 14, colour);
    char header[128];
    std::snprintf(header, sizeof(header), "%s.#%s %s\t %s\t %s\t  %s\t %s\t %s\t %s\t", "Rk", "Id", "Lane", "Speed",
                  "target", "maxSpd", "dist", "nitro", "behavior");
    PrintScreenDebug(header, 10, height - 14 * count - 14, 0);
}
