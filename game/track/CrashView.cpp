// The crash view of a scene camera (follow kind 1): the crashed car framed for a while from a
// random point beside and above its navigation line, blended in from the view the camera showed.
#include "track/SceneCamera.h"

#include "track/CameraInterpolation.h"
#include "track/NavLineManager.h"

#include "race/LogicCar.h"
#include "race/RaceCar.h"

#include "scene/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>

namespace {

using zorvik::core::vector3df;

namespace crash_view {
// Degrees to radians, pi / 180. Angles are kept in degrees until the trigonometry and the camera's
// setters need them.
constexpr float kRadians = 0.017453292f;
} // namespace crash_view
constexpr float kCrashFov = 20.f;
// The target blends four times faster than the position.
constexpr float kPositionWeight = 1.f;
constexpr float kTargetWeight = 4.f;

// Rows of CrashViewState::pairs. StartCrashView() only raises a flag; the first complete update
// fills them.
enum Pair { kDistance = 0, kOrbit = 1, kHeight = 2, kUnused = 3, kRoll = 4, kFov = 5 };

uint32_t s_crashSeed = 0;

// The value of a (start, end) pair at time t of d: from the smaller towards the larger end.
float PairValue(const float pair[2], float t, float d) {
    const float lo = std::min(pair[0], pair[1]);
    const float hi = std::max(pair[0], pair[1]);
    // A duration near zero or a negative time gives the lower end, which also keeps the division
    // below away from zero.
    if (std::fabs(d) < 0.0001f || t < 0.f) return lo;
    if (t > d) return hi;
    // Linear in between: the pair (10, 30) at t = 500 of d = 2000 gives 10 + 20 * 500 / 2000 = 15.
    return lo + (hi - lo) * t / d;
}

// With both ends equal PairValue() returns this value at any time, so the framing stays constant
// and only the blend moves the camera.
void SetPair(float pair[2], float value) { pair[0] = pair[1] = value; }

// A zero vector comes back as it is, so a caller can still test for it.
vector3df Normalised(vector3df v) {
    if (v.getLengthSQ() != 0.f) v.normalize();
    return v;
}

// Race car i's root node, or its front point node (the root node without one).
zorvik::scene::ISceneNode* LookAtNode(int32_t index, bool second) {
    const CameraCarLinks& links = GetCameraCarLinks();
    LogicCar* car = links.car ? links.car(index, false) : nullptr;
    if (!car) return nullptr;
    if (second)
        if (auto* race = dynamic_cast<RaceCar*>(car); race && race->m_pFrontNode) return race->m_pFrontNode;
    return car->GetRootNode();
}

vector3df Ease(const vector3df& a, const vector3df& b, float d, float e) {
    return {EaseTransition(a.X, b.X, d, e), EaseTransition(a.Y, b.Y, d, e), EaseTransition(a.Z, b.Z, d, e)};
}

} // namespace

// The same seed repeats the same sequence of framings.
void SeedCrashViewRandom(uint32_t seed) { s_crashSeed = seed; }
uint32_t GetCrashViewRandomSeed() { return s_crashSeed; }

// One step of a linear congruential generator that wraps at 32 bits; the upper 16 bits become a
// fraction from 0 to 1, both included. From seed 0 the state becomes 1013904223, its upper half is
// 15470 and the fraction about 0.236.
float DrawCrashViewRandomFraction() {
    s_crashSeed = s_crashSeed * 1664525u + 1013904223u;
    return static_cast<float>(s_crashSeed >> 16) / 65535.f;
}

void SceneCamera::StartCrashView(int32_t targetCar, int32_t durationMs, bool lookAtSecondNode, int32_t secondCar) {
    m_nFollowedCar = targetCar;
    m_bFollowsTraffic = false;
    // Reset() comes before the crash view's own fields are written, so it cannot undo them.
    Reset();
    m_nFollowKind = 1;
    m_crashView.targetCar = targetCar;
    m_crashView.secondCar = secondCar;
    m_crashView.elapsed = 0;
    m_crashView.duration = durationMs;
    m_crashView.lookAtSecondNode = lookAtSecondNode;
    m_crashView.startPending = true;
}

void SceneCamera::UpdateCrashView(int32_t frameTime) {
    CrashViewState& v = m_crashView;
    // Time runs on even when the update returns early below; startPending then stays set, and the
    // setup waits for the first update that finds both car and node.
    v.elapsed += frameTime;
    const CameraCarLinks& links = GetCameraCarLinks();
    LogicCar* car = links.car ? links.car(v.targetCar, false) : nullptr;
    zorvik::scene::ISceneNode* lookAt = LookAtNode(v.targetCar, v.lookAtSecondNode);
    if (!m_pNode || !car || !lookAt) return;

    if (v.startPending) {
        const NavLineManager* lines = NavLineManager::FindInstance();
        vector3df f;
        if (lines && car->m_navLine >= 0 && car->m_navLine < lines->GetLineCount() && car->m_navPoint >= 0) {
            const int32_t lane = lines->GetNearestLane(car->m_navLine, car->m_navPoint, car->m_position);
            f = lines->GetLaneSegmentVector(car->m_navLine, car->m_navPoint, lane);
        }
        // Without a line the car's own heading stands for it.
        if (f.getLengthSQ() == 0.f) f = car->ToWorld(vector3df(0.f, 0.f, 1.f));
        f = Normalised(f);
        // Against the line's direction the view is mirrored.
        const float s = car->ToWorld(vector3df(0.f, 0.f, 1.f)).dotProduct(f) < 0.f ? -1.f : 1.f;
        // Horizontal and square to the line; the sign s turns it round for a car facing against
        // the line.
        const vector3df r = Normalised(vector3df(f.Z, 0.f, -f.X) * s);
        vector3df u = r.crossProduct(f);
        // The sign in r also reaches this cross product, so up is forced upwards here. For f = (0,
        // 0, 1) and s = 1, u is (0, -1, 0) and becomes (0, 1, 0).
        if (u.Y < 0.f) u = -u;
        v.right = r;
        v.up = Normalised(u);
        v.forward = f;

        // Each draw advances the shared seed, so adding, removing or reordering one changes the
        // later values. The distance is negative, 1000 to 1500 units back along the line: a
        // fraction of 0.236 gives about -1118.
        SetPair(v.pairs[kDistance], -(DrawCrashViewRandomFraction() * 5.f + 10.f) * 100.f);
        // 0 to 135 degrees, to the side chosen by s.
        SetPair(v.pairs[kOrbit], DrawCrashViewRandomFraction() * 135.f * s);
        SetPair(v.pairs[kHeight], (2.f * DrawCrashViewRandomFraction() + 1.f) * 100.f);
        SetPair(v.pairs[kUnused], DrawCrashViewRandomFraction() * 100.f);
        SetPair(v.pairs[kRoll], DrawCrashViewRandomFraction() * 40.f - 20.f);
        SetPair(v.pairs[kFov], kCrashFov);

        // The blend starts from the view the camera shows now.
        v.presetBlend = GetViewModeRow();
        v.blendPosition = m_pNode->getAbsolutePosition();
        v.blendTarget = m_pNode->getTarget();
        // The blend lasts as long as the view itself.
        v.blendDuration = v.duration;
        v.blendElapsed = 0;
        v.blendRunning = true;
    }

    lookAt->updateAbsolutePosition();
    const vector3df p = lookAt->getAbsolutePosition();
    const float t = static_cast<float>(v.elapsed);
    const float d = static_cast<float>(v.duration);
    const float distance = PairValue(v.pairs[kDistance], t, d);
    const float orbit = PairValue(v.pairs[kOrbit], t, d) * crash_view::kRadians;
    const float height = PairValue(v.pairs[kHeight], t, d);
    float roll = PairValue(v.pairs[kRoll], t, d);
    float fov = PairValue(v.pairs[kFov], t, d);

    vector3df e = p + v.up * height + v.forward * distance;
    // Both offsets are taken before e.X is overwritten. The turn is about the vertical axis
    // through p, so the height stays: an offset of (0, -1000) in x and z turned by 90 degrees
    // becomes (1000, 0).
    const float dx = e.X - p.X, dz = e.Z - p.Z;
    e.X = dx * std::cos(orbit) - dz * std::sin(orbit) + p.X;
    e.Z = dx * std::sin(orbit) + dz * std::cos(orbit) + p.Z;
    vector3df target = p;

    if (v.blendElapsed < v.blendDuration) {
        const float bd = static_cast<float>(v.blendDuration);
        const float be = static_cast<float>(v.blendElapsed);
        e = Ease(v.blendPosition, e, bd, be * kPositionWeight);
        // The weight speeds up the target's clock: in a blend of 2000 ms it reads 2000 after only
        // 500 ms.
        target = Ease(v.blendTarget, target, bd, be * kTargetWeight);
        roll = EaseTransition(v.presetBlend.roll, roll, bd, be);
        fov = EaseTransition(v.presetBlend.fov, fov, bd, be);
        if (v.blendRunning) v.blendElapsed += frameTime;
        if (v.blendElapsed >= v.blendDuration) {
            // With both at -1 the comparison above fails from now on, so the blend cannot start
            // again until the next setup.
            v.blendElapsed = -1;
            v.blendDuration = -1;
        }
    }

    const float r = roll * crash_view::kRadians;
    // The up vector tilts in the world's xy plane; a roll of 0 gives (0, 1, 0).
    m_pNode->setUpVector(vector3df(-std::sin(r), std::cos(r), 0.f));
    m_pNode->setFOV(fov * crash_view::kRadians);
    m_pNode->setTarget(target);
    m_pNode->setPosition(e);
    m_pNode->updateAbsolutePosition();
    m_fRoll = roll;
    v.startPending = false;
}
