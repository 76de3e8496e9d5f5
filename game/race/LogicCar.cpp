/*
 * Keeps a car's place on the navigation lines, its lap, its replicated state and the pose of its
 * scene node. Update advances the clocks and the controller, while UpdateProgress follows the line
 * through UpdateProgressOnLine; SetNavPoint turns a step between points 0 and 1 into a lap change
 * through SetLap. Route distance and nearest segment are cached under the exact position they were
 * asked for. Received network state goes into m_netCorrection, not straight into m_position.
 * ComputeBodyTilt and PlaceNode shape what is seen, and m_bSnapNode, set by the resets, makes
 * PlaceNode's next turn immediate.
 */
#include "race/LogicCar.h"

#include "race/RaceCar.h"
#include "track/TrackScene.h"

#include "race/CarRaceHooks.h"
#include "race/NetCarStruct.h"
#include "race/PlayerControl.h"
#include "race/RaceCarRandom.h"
#include "track/NavLineManager.h"

#include "os.h"
#include "scene/ISceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using zorvik::core::quaternion;
using zorvik::core::vector3df;

namespace {

constexpr double kPiD = 3.14159265358979323846;
namespace logic_car {
constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = 0.017453292f;
} // namespace logic_car
constexpr int kRaceRunningState = 42;

NavLineManager& Nav() { return *NavLineManager::ManageInstance(); }

// The angle of a horizontal direction, atan2(z, x), in [0, 2 pi).
double HeadingTheta(double x, double z) {
    double t = std::atan2(z, x);
    if (t < 0.0) t += 2.0 * kPiD;
    return t;
}

// The angles between two horizontal directions a and b: the backward difference (theta b -
// theta a, in (0, 2 pi]), the forward difference (theta a - theta b, in [0, 2 pi)) and the
// smaller of the two. Directions of no length count as angle 0.
struct Angles2D {
    double smaller, clockwise, counterClockwise;
};
Angles2D AngleBetween2D(float ax, float az, float bx, float bz) {
    const double ta = HeadingTheta(ax, az), tb = HeadingTheta(bx, bz);
    // With a at 0 and b at 90 degrees, backward is 90 and forward 270. Equal directions give 360
    // and 0, so the smaller one is still 0.
    double backward = std::fmod(tb - ta, 2.0 * kPiD);
    if (backward <= 0.0) backward += 2.0 * kPiD;
    double forward = std::fmod(ta - tb, 2.0 * kPiD);
    if (forward < 0.0) forward += 2.0 * kPiD;
    return {std::min(backward, forward), backward, forward};
}

// The heading h of a horizontal direction, x = sin h and z = cos h, in (0, 2 pi].
float HeadingAngleXZ(const vector3df& v) {
    // Along +X the result is pi / 2; straight along +Z fmod gives 0, which is returned as 2 pi.
    double h = std::fmod(kPiD / 2.0 - HeadingTheta(v.X, v.Z), 2.0 * kPiD);
    if (h <= 0.0) h += 2.0 * kPiD;
    return static_cast<float>(h);
}

// fmod leaves less than a full turn either way, so one shift is enough: 3.5 becomes about -2.78. A
// value that is not finite gives 0.
float WrapPi(float a) {
    if (!std::isfinite(a)) return 0.f;
    a = std::fmod(a, 2.f * logic_car::kPi);
    if (a > logic_car::kPi) a -= 2.f * logic_car::kPi;
    if (a < -logic_car::kPi) a += 2.f * logic_car::kPi;
    return a;
}

// Stops at the target instead of passing it. The step must not be negative, or the value moves
// away.
float MoveTowards(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    if (value > target) return std::max(value - step, target);
    return value;
}

bool UsableNetValue(float v) { return std::isfinite(v) && std::fabs(v) <= LogicCar::kNetValueLimit; }

quaternion AxisRotation(float angle, const vector3df& axis) {
    quaternion q;
    q.fromAngleAxis(angle, axis);
    return q;
}

// A draw of the second generator, uniform in [0, 1].
float UnitDraw() { return static_cast<float>(RaceCarRandom::DrawSecond()) / 65535.f; }

} // namespace

// Before C++17 a static constexpr array needs this definition outside the class once it is
// odr-used, as by the range loop in PlaceAlongLine.
constexpr int LogicCar::kLaneOrder[13];

LogicCar::LogicCar(bool traffic, int carId, TrackScene* scene, int carIndex, int controlMode, const int32_t* tuning,
                   int sponsor)
    : CarModel(carIndex), DrivingModel(carId, controlMode, traffic, tuning, sponsor), m_pScene(scene) {
    m_steer = 0.f;
    m_frontWheelSpin = m_rearWheelSpin = 0.f;
    CarModel::m_frontWheelAngle = m_rearWheelAngle = 0.f;
    SetLap(0);
    SetControlMode(controlMode);
    m_navPoint = -1;
    m_navLine = 0;
    m_lapDistance = 0.f;
    // Runs last and sets m_maxLap to 0, whatever SetLap left there. It does not touch the
    // controller that SetControlMode has just made.
    ClearMembers();
}

LogicCar::~LogicCar() {
    // m_pController is an alias of m_pPlayerControl, which is the owning pointer, so it is cleared
    // and not deleted.
    m_pController = nullptr;
    delete m_pPlayerControl;
    m_pPlayerControl = nullptr;
}

void LogicCar::ClearMembers() {
    m_worldRotation.makeIdentity();
    m_lastOpponentIndex = 0;
    m_lineLockMs = 0;
    m_aiSteer = 0.f;
    m_laneOffset = 0.f;
    std::fill(std::begin(m_bodyAttitude), std::end(m_bodyAttitude), 0.f);
    std::fill(std::begin(m_bodyTiltOut), std::end(m_bodyTiltOut), 0.f);
    m_bSnapNode = true;
    m_yawOffset.makeIdentity();
    m_stateTimeMs = 0;
    m_maxLap = 0;
    m_wrongWaySoundMs = 0;
    m_simTimeMs = 0;
    m_bEnabled = true;
    std::fill(std::begin(m_netLastPos), std::end(m_netLastPos), 0.f);
    m_touchWheel = 0.f;
}

// ---- control ----

void LogicCar::SetControlMode(int mode) {
    m_controlMode = mode;
    // These five modes need a PlayerControl and reuse one that exists, with its state. kModeKeep
    // leaves things as they are, with or without a control; other modes delete it.
    if (mode == kModePlayer || mode == kModeAI || mode == kModeRemote || mode == kModeHostAI ||
        mode == kModeShowroom) {
        if (!m_pPlayerControl) m_pPlayerControl = new PlayerControl(this);
    } else if (mode != kModeKeep) {
        m_pController = nullptr;
        delete m_pPlayerControl;
        m_pPlayerControl = nullptr;
    }
    // Renewed on each path, so the alias cannot outlive the object it points to.
    m_pController = m_pPlayerControl;
}

void LogicCar::EnablePlayerControl() {
    if (m_pPlayerControl) m_pPlayerControl->m_bEnabled = true;
}

void LogicCar::DisablePlayerControl() {
    if (m_pPlayerControl) m_pPlayerControl->m_bEnabled = false;
}

bool LogicCar::IsLocalPlayer() const { return m_carIndex == 0 && !IsTraffic(); }

bool LogicCar::IsLocal() const { return IsLocalPlayer(); }

void LogicCar::SetEnabled(bool enabled) {
    // The flag is kept even when there is no node yet to show or hide.
    m_bEnabled = enabled;
    if (m_pRootNode) m_pRootNode->setVisible(enabled);
}

void LogicCar::SetNodeVisible(bool visible) {
    if (m_pRootNode) m_pRootNode->setVisible(visible);
}

void LogicCar::ResetDrive() {
    m_bSnapNode = true;
    DrivingModel::Reset();
}

void LogicCar::ResetRace() {
    m_bSnapNode = true;
    m_stateTimeMs = m_lastOpponentIndex = m_maxLap = m_lineLockMs = m_simTimeMs = 0;
    std::fill(std::begin(m_netLastPos), std::end(m_netLastPos), 0.f);
    m_frontWheelSpin = m_rearWheelSpin = 0.f;
    CarModel::m_frontWheelAngle = m_rearWheelAngle = 0.f;
    // SetLap acts on a change of lap, so -1 forces its body to run for lap 0. m_maxLap is already
    // 0 by then, which makes m_shownLap 1 when the race has at least one lap.
    m_lap = -1;
    SetLap(0);
}

void LogicCar::OnLapCompleted() {
    if (!m_pScene) return;
    // The lap is reported to the current track scene, and just for a car that is a RaceCar. While
    // the LogicCar constructor runs, the object is not yet a RaceCar, so the cast gives null and
    // nothing is reported.
    if (TrackScene* track = GetCurrentTrackScene())
        if (auto* car = dynamic_cast<RaceCar*>(this)) track->OnLapCompleted(car);
}

// ---- frame ----

void LogicCar::Update(int dtMs) {
    CarModel::Update(dtMs);
    m_simTimeMs += dtMs;
    // A frame of no length keeps the earlier time step.
    if (dtMs != 0) SetTimeStep(dtMs);
    // ChooseSideRoute compares this side with the side of a branching route. An offset of exactly
    // 0 counts as side 1.
    m_sideSign = Nav().GetLateralOffset(m_navLine, m_navPoint, m_position) < 0.f ? -1 : 1;
    if (m_pPlayerControl) m_pPlayerControl->Update(dtMs);
    if (carenv::StateId() == kRaceRunningState) m_stateTimeMs += dtMs;
    if (m_lineLockMs > 0) m_lineLockMs = std::max(0, m_lineLockMs - dtMs);
    FrameStep(dtMs);
}

bool LogicCar::IsCentreOrSideRoute(int line) const {
    const NavLine* l = Nav().GetLine(line);
    return l && (l->type == NAV_CENTER_ROUTE || l->type == NAV_CUSTOM_SPLINE);
}

void LogicCar::UpdateProgress(int dtMs) {
    if (m_controlMode == kModeShowroom || m_crashState != 0 || IsInactive() || !IsActive()) return;

    // While m_lineLockMs runs, the lines under the wheels cannot pull the car off the side route
    // that ChooseSideRoute has just picked.
    if (IsCentreOrSideRoute(m_navLine) && !IsTraffic() && m_lineLockMs == 0) {
        int candidate = -1, count = 0;
        for (int8_t w : m_wheelLines) {
            if (w == m_navLine) continue;
            if (candidate == -1 || candidate == w) {
                ++count;
                candidate = w;
            }
        }
        if (count >= 3 && candidate != -1) SwitchNavLine(candidate);
    }

    UpdateProgressOnLine();

    // In modes other than these three the flag is cleared, so a car whose mode changes does not
    // keep an old warning.
    if (m_controlMode != kModePlayer && m_controlMode != kModeRemote && m_controlMode != kModeHostAI) {
        m_flagWord &= ~static_cast<uint32_t>(kFlagWrongWay);
        return;
    }
    // At a speed of 50 or less the heading is not judged and the flag drops. The sound timer
    // stands still meanwhile.
    if (GetSpeed(false) <= 50.f || carenv::RaceKind() == 1) {
        m_flagWord &= ~static_cast<uint32_t>(kFlagWrongWay);
        return;
    }
    const vector3df segment = Nav().GetSegmentVectorXZ(m_navLine, m_navPoint);
    const vector3df forward = ToWorld(vector3df(0.f, 0.f, 1.f));
    const double degrees = AngleBetween2D(segment.X, segment.Z, forward.X, forward.Z).smaller * 180.0 / kPiD;
    // The smaller angle runs from 0 along the segment to 180 straight against it, so a car
    // standing across the track at 90 is not yet wrong.
    if (degrees > 135.0) {
        m_flagWord |= kFlagWrongWay;
        // The sound plays as soon as the timer has run out, then again after each
        // kWrongWayRepeatMs of wrong driving.
        if (m_wrongWaySoundMs <= 0) {
            carenv::PlayRandomVariant(kWrongWaySound);
            m_wrongWaySoundMs = kWrongWayRepeatMs;
        }
        m_wrongWaySoundMs -= dtMs;
    } else {
        m_flagWord &= ~static_cast<uint32_t>(kFlagWrongWay);
        // The timer also runs down while the car drives the right way, so a short swing back and
        // forth does not restart the sound before its interval is over.
        if (m_wrongWaySoundMs >= 1) m_wrongWaySoundMs -= dtMs;
    }
}

void LogicCar::UpdateFrame(int dtMs, int viewport) {
    (void)dtMs;
    (void)viewport;
    PlaceNode();
}

// ---- lines and laps ----

void LogicCar::UpdateProgressOnLine() {
    NavLineManager& nav = Nav();
    const int p = nav.UpdateSegmentIndex(m_navLine, m_navPoint, m_position);
    if (p != m_navPoint) {
        // Laps are counted before ChooseSideRoute, which may replace both m_navLine and
        // m_navPoint. That is why p is compared with m_navPoint again below.
        SetNavPoint(p, true);
        if (m_controlMode == kModeAI) ChooseSideRoute();
    }
    // The route distance's own question while the car stays on this point: the kept answer when
    // it was asked since the car moved, else kept from here.
    const uint64_t revision = nav.GetRevision();
    if (p == m_navPoint && m_routeDistance.Holds(revision, m_navLine, p, m_position)) {
        m_lapDistance = m_routeDistance.distance;
        return;
    }
    // The call gets a local copy, so m_position stays as it is whatever is done to the argument.
    vector3df position = m_position;
    m_lapDistance = nav.GetDistanceAlongLine(m_navLine, p, position);
    // GetDistanceAlongRoute reads the same cache under m_navPoint, so an answer for another point
    // is not kept.
    if (p == m_navPoint) {
        m_routeDistance.distance = m_lapDistance;
        m_routeDistance.Keep(revision, m_navLine, p, m_position);
    }
}

// A lap changes solely on a step between points 0 and 1. A jump from 5 to 1 counts nothing, which
// is why PlaceAlongLine walks point by point.
void LogicCar::SetNavPoint(int point, bool countLaps) {
    const bool forward = m_navPoint == 0 && point == 1;
    const bool backward = m_navPoint == 1 && point == 0;
    if (countLaps && (forward || backward)) {
        const NavLine* line = Nav().GetLine(m_navLine);
        // A line that is not loaded is treated as a traffic line, on which no laps are counted.
        const eNavLineType type = line ? line->type : NAV_TRAFFIC;
        if (type == NAV_START) {
            SetLap(0);
        } else if (type == NAV_CENTER_ROUTE) {
            // On lap 2, a step from 0 to 1 gives lap 3 and a step from 1 to 0 gives lap 1.
            const int lap = m_lap + (forward ? 1 : -1);
            if (!carenv::NetworkGame()) {
                // In a network game the laps of cars other than the local player and AI cars are
                // left alone here. Those that do count send the lap through the hook before
                // setting it.
                SetLap(lap);
            } else if (IsLocalPlayer() || m_controlMode == kModeAI) {
                CarRaceHooks& hooks = GetCarRaceHooks();
                if (hooks.sendSetLap) hooks.sendSetLap(IsLocalPlayer() ? 0 : m_carIndex, lap);
                SetLap(lap);
            }
        }
    }
    m_navPoint = point;
}

void LogicCar::SetLap(int lap) {
    // Backing over the start line on lap 0 asks for -1 and stays at 0.
    if (lap == -1) lap = 0;
    const int lapCount = carenv::LapCount();
    const bool network = carenv::NetworkGame();
    if (lap != m_lap) {
        m_lap = lap;
        if (!network || lap <= lapCount) {
            // m_maxLap is the number of laps completed. Going from lap 1 to 2 gives 1 > 0 and
            // completes a lap; backing to lap 1 and crossing again gives 1 > 1, so the same lap is
            // not reported twice. In a network game this test is skipped beyond the last lap.
            if (lap - 1 > m_maxLap) {
                // OnLapCompleted sees m_shownLap as the lap just finished; the line after this
                // block moves it on to the lap now being driven.
                m_maxLap = m_shownLap = lap - 1;
                OnLapCompleted();
            } else {
                OnLapUnchanged();
            }
        }
        // With one lap completed and the car backed to lap 1, the largest of 1, 1 and 2 is 2, so
        // the shown lap does not fall. It stops at the lap count.
        m_shownLap = std::min(std::max({lap, 1, m_maxLap + 1}), lapCount);
    }
    // This stands outside the test for a change, so a repeated call past the last lap stops the
    // sounds again.
    if (m_lap > lapCount)
        for (int sound : {56, 57, 58, 59, 50}) carenv::StopSound(sound, 200);
    // Only the host announces the finish of an AI car, and the log line depends on the hook
    // returning true.
    if (network && carenv::NetworkHost() && m_controlMode == kModeAI && m_lap > lapCount) {
        CarRaceHooks& hooks = GetCarRaceHooks();
        if (hooks.announceAiFinish && hooks.announceAiFinish(m_carIndex)) zorvik::os::Log::writef(1, "MESSAGE_TYPE_A");
    }
}

void LogicCar::SetNavLine(int line, bool project) {
    if (!Nav().GetLine(line)) {
        zorvik::os::Log::writef(1, "car %i: navigation line %i is not loaded; line unchanged", m_carIndex, line);
        return;
    }
    m_navLine = line;
    // Without project, m_navPoint keeps its index from the previous line, so the caller must see
    // that it fits the new one. With it, the point is looked up again and no lap is counted.
    if (project) SetNavPoint(Nav().FindNearestSegment(line, m_position).end, false);
}

void LogicCar::SwitchNavLine(int line) {
    if (line == -1) line = 0;
    if (line == m_navLine) return;
    if (line == NavLineManager::kCentreRoute && m_navLine == NavLineManager::kCentreRoute) return;
    NavLineManager& nav = Nav();
    // A line needs two points to have a segment at all; with fewer the car stays where it is.
    if (!nav.GetLine(line) || nav.GetPointCount(line) < 2) {
        zorvik::os::Log::writef(1, "car %i: navigation line %i is not loaded; line unchanged", m_carIndex, line);
        return;
    }
    int end = nav.FindNearestSegment(line, m_position).end;
    float t0 = 0.f, t1 = 0.f;
    nav.GetSegmentParameters(line, end, m_position, t0, t1);
    if (t1 > 0.9f && t1 < 1.f) end = nav.GetNextPointIndex(line, end);
    // Point 0 is replaced by 1. The order matters: SetNavPoint reads m_navLine, so a crossing is
    // judged by the type of the line being left, not of the one being entered.
    SetNavPoint(end == 0 ? 1 : end, true);
    m_navLine = line;
}

void LogicCar::ChooseSideRoute() {
    if (m_navLine != NavLineManager::kCentreRoute || carenv::RaceKind() == 1) return;
    NavLineManager& nav = Nav();
    const std::vector<int32_t> slots = nav.GetLineSlotsOfType(NAV_CUSTOM_SPLINE);
    for (int32_t slot : slots) {
        const NavLine* route = nav.GetLine(slot);
        if (!route || route->joinStart < 0) continue;
        // A route is offered just at the centre route point that follows its joinStart; past that
        // point it is no longer considered.
        if (m_navPoint != nav.GetNextPointIndex(NavLineManager::kCentreRoute, route->joinStart)) continue;
        // The route's point 2 tells on which side of the centre route it branches off, and a car
        // on the other side does not take it.
        const int side = nav.GetLateralOffset(NavLineManager::kCentreRoute, m_navPoint, nav.GetPoint(slot, 2)) < 0.f ? -1 : 1;
        if (m_sideSign != side) continue;
        if (!route->shortcutName.empty() && !carenv::ShortcutOpen(route->shortcutName.c_str()))
            continue;
        int chance = route->choicePercent;
        const bool driven = carenv::LocalCarDroveLine(slot);
        // A route the local car has not driven is cut to about a third: 50 percent becomes 16, and
        // draws 0 to 16 of 0 to 99 pass. A route at 100 is not cut.
        if (!driven && chance < 100) chance = static_cast<int>(static_cast<float>(chance) * 0.33f);
        const int r = static_cast<int>(RaceCarRandom::Draw() % 100u);
        if (r <= chance) {
            // Set before the switch, so the wheels, still partly over the centre route, do not
            // bring the car straight back in UpdateProgress.
            m_lineLockMs = kSideRouteLockMs;
            SwitchNavLine(slot);
            return;
        }
    }
}

float LogicCar::GetLateralOffset() const { return Nav().GetLateralOffset(m_navLine, m_navPoint, m_position); }

// A new revision of the navigation lines makes the answer stale even for a car that has not moved.
// 0.0 and -0.0 count as different, which costs no more than asking again.
bool LogicCar::NavAnswer::Holds(uint64_t r, int32_t l, int32_t i, const vector3df& p) const {
    const float at[3] = {p.X, p.Y, p.Z};
    // Bit for bit: the answers are functions of these floats.
    return revision == r && line == l && point == i && std::memcmp(position, at, sizeof at) == 0;
}

// Stores just the key. The caller writes the answer itself, distance or end, beside it, and the
// two must be set together.
void LogicCar::NavAnswer::Keep(uint64_t r, int32_t l, int32_t i, const vector3df& p) {
    revision = r;
    line = l;
    point = i;
    position[0] = p.X;
    position[1] = p.Y;
    position[2] = p.Z;
}

// Although const, this refills the shared cache when the car has moved, so the value can be newer
// than m_lapDistance, which changes in UpdateProgressOnLine.
float LogicCar::GetDistanceAlongRoute() const {
    NavLineManager& nav = Nav();
    const uint64_t revision = nav.GetRevision();
    if (!m_routeDistance.Holds(revision, m_navLine, m_navPoint, m_position)) {
        vector3df p = m_position;
        m_routeDistance.distance = nav.GetDistanceAlongLine(m_navLine, m_navPoint, p);
        m_routeDistance.Keep(revision, m_navLine, m_navPoint, m_position);
    }
    return m_routeDistance.distance;
}

int32_t LogicCar::GetNearestSegmentEnd(int32_t line) const {
    NavLineManager& nav = Nav();
    const uint64_t revision = nav.GetRevision();
    // The point is always 0 in this key, as the answer does not depend on m_navPoint. There is one
    // slot, so asking for two lines in turn computes both anew.
    if (!m_nearestSegment.Holds(revision, line, 0, m_position)) {
        m_nearestSegment.end = nav.FindNearestSegment(line, m_position).end;
        m_nearestSegment.Keep(revision, line, 0, m_position);
    }
    return m_nearestSegment.end;
}

// The shorter way round the loop of length L from a distance to the loop's end to another,
// negative when the other point lies ahead. (Signing by the halves of the loop alone would call a
// point less than half a loop ahead "behind" whenever the two lie in different halves without the
// way crossing the start line.)
static float shorterWayRound(float own, float theirs, float L) {
    // On a loop of 1000, a car with 100 left and another with 900 left give 800, which becomes
    // -200: the other is 200 ahead, across the start line. One correction is enough while both
    // distances lie between 0 and L.
    float r = theirs - own;
    if (r > L / 2.f)
        r -= L;
    else if (r < -L / 2.f)
        r += L;
    return r;
}

// Negative when the given point lies ahead of this car. pos must hold three floats, and point must
// be an index on line.
float LogicCar::GetTrackDistanceTo(int line, int point, const float pos[3]) const {
    NavLineManager& nav = Nav();
    const float L = nav.GetLineLength(NavLineManager::kCentreRoute);
    vector3df other(pos[0], pos[1], pos[2]);
    const float a = GetDistanceAlongRoute();
    const float b = nav.GetDistanceAlongLine(line, point, other);
    return shorterWayRound(a, b, L);
}

float LogicCar::GetTrackDistanceToCar(const LogicCar* other, bool countLaps) const {
    if (!other || other == this) return 0.f;
    if (countLaps) {
        const float L = Nav().GetLineLength(NavLineManager::kCentreRoute);
        // Progress grows with the lap and with the way already driven. On a loop of 1000, two cars
        // on lap 2 with 300 and 500 left have 3700 and 3500, so the result is 200. Positive means
        // this car leads, the same sign as without laps, but here a gap can exceed half a loop.
        const float own = static_cast<float>(m_lap + 1) * L + (L - m_lapDistance);
        const float theirs = static_cast<float>(other->m_lap + 1) * L + (L - other->m_lapDistance);
        return own - theirs;
    }
    const float L = Nav().GetLineLength(NavLineManager::kCentreRoute);
    return shorterWayRound(GetDistanceAlongRoute(), other->GetDistanceAlongRoute(), L);
}

// A percentage: 150 against 100 gives 150. A missing or standing other car gives 0, which also
// avoids the division by zero.
float LogicCar::GetSpeedRatio(const LogicCar* other) const {
    if (!other) return 0.f;
    const float theirs = other->GetSpeed(false);
    if (theirs == 0.f) return 0.f;
    return std::fabs(GetSpeed(false) / theirs) * 100.f;
}

float LogicCar::ComputeLookAheadTarget(bool allowPastEnd) const {
    NavLineManager& nav = Nav();
    // The backward axis is compared with the vector from the target to the car. Both are reversed,
    // so the angle is the one between the car's nose and the target.
    const vector3df heading = ToWorld(vector3df(0.f, 0.f, -1.f));
    const NavLine* line = nav.GetLine(m_navLine);
    const vector3df last = nav.GetPoint(m_navLine, nav.GetPointCount(m_navLine) - 1);
    vector3df target;
    if (line && line->type == NAV_START) {
        target = last;
    } else {
        const float speed = GetSpeed(false);
        // The distance grows with speed, 1500 at 150, and meets the fixed 1000 exactly at 100, so
        // the target does not jump there.
        const float look = speed >= 100.f ? speed * 10.f : 1000.f;
        int32_t point = m_navPoint;
        vector3df p = m_position;
        target = nav.AdvanceAlongLine(m_navLine, point, p, look, m_laneOffset);
        // A point index lower than the car's own means that the advance went round the end of the
        // line; the car then aims at the last point instead.
        if (!allowPastEnd && point < m_navPoint) target = last;
    }
    const float vx = m_position.X - target.X, vz = m_position.Z - target.Z;
    const Angles2D angles = AngleBetween2D(heading.X, heading.Z, vx, vz);
    float result = static_cast<float>(angles.smaller);
    if (result < 0.00001f) return 0.f;
    // The sign tells the side. With the nose along +Z and the target halfway towards +X, clockwise
    // is 315 degrees and counterClockwise 45, so the result is -45 degrees in radians.
    if (angles.clockwise > angles.counterClockwise) result = -result;
    return result;
}

void LogicCar::PlaceAlongLine(float distance, bool fullPlacement) {
    NavLineManager& nav = Nav();
    SetHalted(false);
    int32_t p = m_navPoint;
    vector3df position = m_position;
    vector3df P = nav.AdvanceAlongLine(m_navLine, p, position, distance, 0.f);
    // Each point passed is counted, so crossing the start line changes the lap.
    for (int guard = nav.GetPointCount(m_navLine) + 1; m_navPoint != p && guard > 0; --guard) {
        // The guard ends the walk after one round of the line and one step more, should p not be
        // reached.
        const int next = nav.GetAdjacentPointIndex(m_navLine, m_navPoint, distance > 0.f);
        if (next < 0) break;
        SetNavPoint(next, true);
    }
    // The walk above must come first, as lane test and heading both use the new m_navPoint. The
    // first free lane in kLaneOrder wins; if none is free the car stays on the line itself.
    for (int lane : kLaneOrder) {
        if (!nav.IsLaneFree(m_navLine, m_navPoint, lane)) continue;
        int32_t point = m_navPoint;
        // With distance 0 this adds just the sideways offset of the lane to the position found
        // before.
        P = nav.AdvanceAlongLine(m_navLine, point, P, 0.f, NavLine::LaneOffset(lane));
        break;
    }
    const float heading = HeadingAngleXZ(nav.GetSegmentDirection(m_navLine, m_navPoint, false));
    vector3df angles(0.f, heading, 0.f);
    if (fullPlacement) {
        SetPlacement(P, angles, false, true);
    } else {
        SetPosition(P);
        WrapAngles(angles, true);
    }
}

// One call serves both cars: each gets the handler that fits what hit it, and each is entered in
// the other's touched list. Calling it again with the pair swapped would run the handlers twice.
bool LogicCar::Collide(LogicCar* other) {
    if (!other || !TestContact(*other)) return false;
    if (IsTraffic())
        other->OnHitByTraffic(this);
    else
        other->OnHitByCar(this);
    if (other->IsTraffic())
        OnHitByTraffic(other);
    else
        OnHitByCar(other);
    AddTouched(other);
    other->AddTouched(this);
    return true;
}

// Not symmetric: it asks for this car's back and the other's front. Swap the two cars for the
// opposite case.
bool LogicCar::TestFlagPair(const LogicCar* other) const {
    return other && (m_stateWord & kStateContactBack) && (other->m_stateWord & kStateContactFront);
}

// ---- replicated state ----

void LogicCar::WriteNetCarStruct(NetCarStruct* s) {
    if (!s) return;
    // The order must match the member indices of NetCarStruct, kPosX to kScalar, by which
    // ApplyNetCarState reads the values back.
    const float values[NetCarStruct::kCarMemberCount] = {
        m_position.X, m_position.Y, m_position.Z, m_replicatedVelocity.X, m_replicatedVelocity.Y,
        m_replicatedVelocity.Z, m_angles.Y, m_replicatedScalar,
    };
    for (int i = 0; i < NetCarStruct::kCarMemberCount; ++i) s->m_car[i].Set(values[i]);
}

void LogicCar::ApplyNetCarState(const NetCarStruct* s) {
    if (!s || (m_controlMode != kModeRemote && m_controlMode != kModeHostAI)) return;
    float v[NetCarStruct::kCarMemberCount];
    for (int i = 0; i < NetCarStruct::kCarMemberCount; ++i) {
        v[i] = s->m_car[i].Get();
        // The values are tested before anything is stored, so one bad number drops the whole state
        // and the car keeps its former correction.
        if (!UsableNetValue(v[i])) return;
    }
    const float x = v[NetCarStruct::kPosX], y = v[NetCarStruct::kPosY], z = v[NetCarStruct::kPosZ];
    // A state with X and Z both exactly 0 is ignored, whatever its height and velocity.
    if (x == 0.f && z == 0.f) return;
    if ((m_netCorrectionMs >= 0 || v[NetCarStruct::kVelX] >= 0.001f || v[NetCarStruct::kVelZ] >= 0.001f) &&
        x == m_netLastPos[0] && z == m_netLastPos[2])
        return;
    m_netLastPos[0] = x;
    m_netLastPos[2] = z;
    m_replicatedVelocity.set(v[NetCarStruct::kVelX], v[NetCarStruct::kVelY], v[NetCarStruct::kVelZ]);
    m_replicatedScalar = v[NetCarStruct::kScalar];
    const vector3df received(x, y, z);
    const float yaw = v[NetCarStruct::kYaw];
    // m_netCorrection has two meanings. Beyond the jump distance it holds the target position and
    // yaw themselves, stored with kNetJumpMs; otherwise it holds the change per millisecond,
    // stored with kNetEaseMs.
    if (received.getDistanceFromSQ(m_position) > kNetJumpDistanceSq) {
        m_netCorrection[0] = x;
        m_netCorrection[1] = y;
        m_netCorrection[2] = z;
        m_netCorrection[3] = WrapPi(yaw);
        m_netCorrectionMs = kNetJumpMs;
        return;
    }
    const vector3df delta = (received - m_position) / static_cast<float>(kNetEaseMs);
    m_netCorrection[0] = delta.X;
    m_netCorrection[1] = delta.Y;
    m_netCorrection[2] = delta.Z;
    // Wrapping the difference turns the car the short way: from 3.0 to -3.0 the raw -6.0 becomes
    // about 0.28.
    m_netCorrection[3] = WrapPi(yaw - m_angles.Y) / static_cast<float>(kNetEaseMs);
    m_netCorrectionMs = kNetEaseMs;
}

// Takes the values directly, with no test of the control mode or of a repeated position. It has no
// jump either, so a large distance is eased over the same time as a small one.
void LogicCar::SetNetState(float x, float y, float z, float vx, float vy, float vz, float yaw, float scalar) {
    for (float value : {x, y, z, vx, vy, vz, yaw, scalar})
        if (!UsableNetValue(value)) return;
    m_replicatedVelocity.set(vx, vy, vz);
    m_replicatedScalar = scalar;
    m_netCorrection[0] = (x - m_position.X) / static_cast<float>(kNetEaseMs);
    m_netCorrection[1] = (y - m_position.Y) / static_cast<float>(kNetEaseMs);
    m_netCorrection[2] = (z - m_position.Z) / static_cast<float>(kNetEaseMs);
    m_netCorrection[3] = (yaw - m_angles.Y) / static_cast<float>(kNetEaseMs);
    m_netCorrectionMs = kNetEaseMs;
}

// ---- body attitude and node placement ----

void LogicCar::UpdateWheelSpin() {
    m_steer = -DrivingModel::m_frontWheelAngle;
    if (m_crashState != 0 && carenv::RaceKind() != 1) {
        // The flag marks that the wheel angles were set for this crash, so they are set once and
        // not on each call. The ordinary path below clears it, ready for the next crash.
        if (!(m_flags & kFlagShowroomSpin)) {
            CarModel::m_frontWheelAngle = m_rearWheelAngle = 10.f;
            m_flags |= kFlagShowroomSpin;
        }
        m_frontWheelSpin = m_rearWheelSpin = 15.f;
        return;
    }
    const float radius = m_wheelRadius;
    // Spin is speed divided by radius, and a radius of 0 gives 0. Driving forwards turns the
    // wheels negatively, reversing positively: speed 20 on radius 0.5 gives -40 or 40.
    const float front = radius > 0.f ? m_frontWheelSpeed / radius : 0.f;
    const float rear = radius > 0.f ? m_rearWheelSpeed / radius : 0.f;
    if (!m_bReversing) {
        m_frontWheelSpin = front > 0.f ? -front : 0.f;
        m_rearWheelSpin = rear > 0.f ? -rear : 0.f;
    } else {
        m_frontWheelSpin = front > 0.f ? front : 0.f;
        m_rearWheelSpin = rear > 0.f ? rear : 0.f;
    }
    m_flags &= ~static_cast<uint32_t>(kFlagShowroomSpin);
}

void LogicCar::ComputeBodyTilt(int dtMs, float* roll, float* pitch, float* skid) {
    float* att = m_bodyAttitude;
    const DriveData& data = GetDriveData();
    const float dt = static_cast<float>(dtMs);

    // The model gives its accelerations as multiples of the reference value already.
    const float lat = 0.8f * att[kAttLateral] + 0.2f * m_lateralAccel;
    // Must come before att[kAttLateral] is overwritten, as it needs the previous value. The
    // weights apply per call and not per millisecond: from rest, an acceleration of 1 gives 0.2,
    // then 0.36.
    att[kAttLateralChange] = 0.9f * att[kAttLateralChange] + 0.1f * (lat - att[kAttLateral]);
    att[kAttLateral] = lat;
    att[kAttLongitudinal] = 0.8f * att[kAttLongitudinal] + 0.2f * m_longitudinalAccel;
    att[kAttLongitudinal2] = 0.9f * att[kAttLongitudinal2] + 0.1f * att[kAttLongitudinal];
    // These values feed into themselves, so a single NaN would otherwise stay in the tilt for
    // good.
    for (int i : {kAttLateral, kAttLateralChange, kAttLongitudinal, kAttLongitudinal2})
        if (!std::isfinite(att[i])) att[i] = 0.f;

    // 18 degrees of roll and 16 of pitch, reached at an acceleration of 1; 0.5 gives half. The
    // additions below may go beyond these limits.
    constexpr float kRollLimit = 0.31415927f, kPitchLimit = 0.27925268f;
    float rollTarget = std::clamp(att[kAttLateral] * kRollLimit, -kRollLimit, kRollLimit);
    float pitchTarget = std::clamp(-att[kAttLongitudinal] * kPitchLimit, -kPitchLimit, kPitchLimit);

    // Changes below 0.0002 are ignored. Above that the addition grows evenly to 3 degrees at 0.01;
    // a change of 0.0051 adds 1.5. Pitch below works alike, with 0.0001 and 2 degrees.
    const float change = att[kAttLateralChange];
    if (std::fabs(change) >= 0.0002f)
        rollTarget += std::copysign(
            std::min(3.f * logic_car::kDegToRad, (std::fabs(change) - 0.0002f) * 3.f * logic_car::kDegToRad / 0.0098f),
            change);
    const float lon2 = att[kAttLongitudinal2];
    if (std::fabs(lon2) >= 0.0001f)
        pitchTarget -= std::copysign(
            std::min(2.f * logic_car::kDegToRad, (std::fabs(lon2) - 0.0001f) * 2.f * logic_car::kDegToRad / 0.0099f),
            lon2);
    const float source = data.Value(carfiles::kDriveTiltFactor);
    // Maps 0.2 to 0.6 onto 0.2 to 1 and holds the ends: 0.4 gives 0.6.
    const float factor = source < 0.2f ? 0.2f : (source > 0.6f ? 1.f : (source - 0.2f) * 0.8f / 0.4f + 0.2f);
    rollTarget *= factor;
    pitchTarget *= factor;

    // New offsets are drawn about every 40 ms and held in between, so the shaking does not quicken
    // with the frame rate. A long frame causes one draw, not several.
    att[kAttJitterMs] -= dt;
    if (att[kAttJitterMs] <= 0.f) {
        att[kAttJitterMs] = 40.f;
        const float v = std::fabs(GetSpeed(false));
        const float speedScale = v < 5.f ? 0.f : (v < 200.f ? v / 200.f : 1.f);
        const uint32_t F = m_flagWord;
        // The ground type that the wheels are compared with below. Sand goes before all others; on
        // snow, grass and mud still go before thick snow.
        int kind = -1;
        if (F & kFlagSand)
            kind = 3;
        else if (F & (kFlagSnow | kFlagThickSnow))
            kind = (F & kFlagGrass) ? 2 : (F & kFlagMud) ? 9 : (F & kFlagThickSnow) ? 8 : 4;
        else if (F & kFlagGrass)
            kind = 2;
        else if (F & kFlagMud)
            kind = 9;
        float pitchOffset = 0.f, rollOffset = 0.f;
        if (kind >= 0) {
            pitchOffset = (UnitDraw() * 2.f - 1.f) * logic_car::kDegToRad * speedScale;
            rollOffset = (UnitDraw() * 2.f - 1.f) * logic_car::kDegToRad * speedScale;
            // The lean counts when one pair of wheels is on the ground type and the opposite pair
            // is not; with all four on it the pairs cancel out. Unlike the random part it is not
            // scaled by speed.
            auto on = [&](int w) { return m_wheels[w].groundType == kind; };
            const bool A = on(0) && on(2), B = on(1) && on(3);
            const bool pairAB = A != B;
            if (pairAB) pitchOffset += (A ? 5.f : -5.f) * logic_car::kDegToRad;
            const bool C = on(2) && on(3), D = on(0) && on(1);
            // With wheels 0, 2 and 3 on the ground type, A and C hold: pitch gets 5 degrees and
            // roll 1.25. Were the first pairs equal, roll would get 2.5.
            if (C != D) rollOffset += (C ? 5.f : -5.f) * logic_car::kDegToRad * (pairAB ? 0.25f : 0.5f);
        } else if (F & kFlagRoughDown) {
            pitchOffset = -UnitDraw() * 5.f * logic_car::kDegToRad * speedScale;
        } else if (F & kFlagRoughUp) {
            pitchOffset = UnitDraw() * 5.f * logic_car::kDegToRad * speedScale;
        }
        att[kAttJitterPitch] = pitchOffset;
        att[kAttJitterRoll] = rollOffset;
    }
    rollTarget += att[kAttJitterRoll];
    pitchTarget += att[kAttJitterPitch];

    // The tilt follows its target at no more than 60 degrees a second for roll and 40 for pitch,
    // here by dt: a 16 ms frame allows 0.96 degrees of roll.
    att[kAttRoll] = MoveTowards(att[kAttRoll], rollTarget, dt * 0.0010471976f);
    att[kAttPitch] = MoveTowards(att[kAttPitch], pitchTarget, dt * 0.00069813174f);

    // A stiffness of 1 gives no visible tilt and 0 gives the full one. The stored attitude stays
    // unscaled.
    const float rollOut = att[kAttRoll] * (1.f - data.Value(carfiles::kDriveRollStiffness));
    const float pitchOut = att[kAttPitch] * (1.f - data.Value(carfiles::kDrivePitchStiffness));
    m_bodyTiltOut[0] = rollOut;
    m_bodyTiltOut[1] = pitchOut;
    if (roll) *roll = rollOut;
    if (pitch) *pitch = pitchOut;
    // Adds to what the caller has in *skid, so that must be set beforehand. It starts at 5 degrees
    // and is full at 15: a roll of 10 adds 3.75, a pitch of 10 adds 7.5.
    if (skid) {
        constexpr float k5 = 5.f * logic_car::kDegToRad, k10 = 10.f * logic_car::kDegToRad;
        const float r = std::fabs(rollOut), p = std::fabs(pitchOut);
        if (r >= k5) *skid += std::min(7.5f, 7.5f * (r - k5) / k10);
        if (p >= k5) *skid += std::min(15.f, 15.f * (p - k5) / k10);
    }
}

void LogicCar::GetBodyTiltRotation(int dtMs, quaternion* out, float scale) {
    float roll = 0.f, pitch = 0.f, skid = 0.f;
    // Each call moves the filters and the jitter timer on, even with a null out, so a second call
    // in a frame would advance the tilt twice. The scale affects the rotation but not the stored
    // tilt.
    ComputeBodyTilt(dtMs, &roll, &pitch, &skid);
    if (out) out->setFromEuler(pitch * scale, 0.0, roll * scale);
}

void LogicCar::GetBodyOrientationRotation(quaternion* out, bool withPitch, bool withRoll) {
    if (!out) return;
    float a, b;
    // PlaceNode normally tilts the node by the chassis angles, so other cars get just the
    // difference between body and chassis here. Two-wheelers and traffic get the full body angles.
    if ((m_featureWord & 0x1) || IsTraffic()) {
        a = m_bodyPitch;
        b = m_bodyRoll;
    } else {
        a = m_bodyPitch - m_chassisPitch;
        b = m_bodyRoll - m_chassisRoll;
    }
    out->makeIdentity();
    if (withPitch) *out = AxisRotation(a, vector3df(1.f, 0.f, 0.f));
    if (withRoll) *out = *out * AxisRotation(b, vector3df(0.f, 0.f, 1.f));
}

void LogicCar::PlaceNode() {
    // A respawn marker other than -1 freezes the node; GetWorldRotation then returns its last
    // result too.
    if (m_controlMode == kModeShowroom || m_respawnMarker != -1) return;
    quaternion q;
    if (m_bFullRotation) {
        q.setFromEuler(-static_cast<double>(m_angles.X), -static_cast<double>(m_angles.Y),
                       -static_cast<double>(m_angles.Z));
    } else {
        const float yaw = -m_angles.Y;
        const float pitch = m_controlMode == kModeKeep ? -m_angles.X : -m_chassisPitch;
        const float roll = m_controlMode == kModeKeep ? -m_angles.Z : m_chassisRoll;
        q = AxisRotation(yaw, vector3df(0.f, 1.f, 0.f)) * AxisRotation(pitch, vector3df(1.f, 0.f, 0.f)) *
            AxisRotation(roll, vector3df(0.f, 0.f, 1.f));
    }
    const bool twoWheeler = (m_featureWord & 0x1) != 0;
    // Set before the test for a node, because GetWorldRotation reads it with or without one.
    m_yawOffset = AxisRotation((m_yawOffsets[0] + m_yawOffsets[1]) * logic_car::kDegToRad, vector3df(0.f, 1.f, 0.f));
    if (twoWheeler) m_yawOffset = m_yawOffset * AxisRotation(m_leanAngle * logic_car::kDegToRad, vector3df(0.f, 0.f, 1.f));
    if (!m_pRootNode) return;
    quaternion rotation;
    // A call covers a quarter of the remaining turn, whatever the frame time: 40 degrees off
    // becomes 30, then 22.5. The snap request is cleared after use, so without a node it stays
    // pending. The position is not eased.
    rotation.slerp(m_pRootNode->getRotation(), m_yawOffset * q, m_bSnapNode ? 1.f : 0.25f);
    m_bSnapNode = false;
    m_pRootNode->setRotation(rotation);
    vector3df position = m_position;
    // Raises the leaning node by the sine of the lean: half of m_leanHeight at 30 degrees.
    if (twoWheeler) position.Y += std::sin(m_leanAngle * logic_car::kDegToRad) * m_leanHeight;
    m_pRootNode->setPosition(position);
}

quaternion LogicCar::GetWorldRotation() {
    if (m_respawnMarker != -1) return m_worldRotation;
    const quaternion Y = m_yawOffset;
    const quaternion R = m_pRootNode ? m_pRootNode->getRotation() : quaternion();
    // The product of the conjugate of Y and R, written out. A node standing exactly at the yaw
    // offset gives the identity, so the offset does not appear in the result.
    m_worldRotation.set(Y.W * R.X - Y.X * R.W - Y.Y * R.Z + Y.Z * R.Y, Y.W * R.Y - Y.Y * R.W - Y.Z * R.X + Y.X * R.Z,
                        Y.W * R.Z - Y.Z * R.W - Y.X * R.Y + Y.Y * R.X, Y.W * R.W + Y.X * R.X + Y.Y * R.Y + Y.Z * R.Z);
    return m_worldRotation;
}
