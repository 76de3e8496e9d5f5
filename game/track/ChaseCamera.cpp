// The chase camera of a SceneCamera in mode 3: the per-frame chase behind a car (speed widening,
// orientation, boost offset, drift shift, speed shake, springs, look-ahead, wall and floor
// correction, up vector with tilt and view roll, boost shake, view-mode transitions), the follow
// reset, the tilt roll and the boost shake.
#include "track/SceneCamera.h"

#include "track/CameraInterpolation.h"
#include "track/CollisionWorld.h"
#include "track/Scene.h"
#include "track/SceneState.h"

#include "race/CarRaceHooks.h"
#include "race/LogicCar.h"

#include "core/Game.h"
#include "core/GameAccessors.h"
#include "core/GameStatics.h"
#include "core/MotionInput.h"
#include "core/StateStack.h"

#include "line3d.h"
#include "scene/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>

namespace {

using zorvik::core::quaternion;
using zorvik::core::vector3df;

constexpr float kRadians = 0.017453292f;
namespace chase_camera {
constexpr float kPi = 3.14159265f;
} // namespace chase_camera

// Rows of the shell's camera vectors: boost offsets by level, boost shake start and end amplitudes
// by level, the speed shake amplitude.
constexpr int kBoostOffsetRow = 3;
constexpr int kBoostShakeStartRow = 7;
constexpr int kBoostShakeEndRow = 10;
constexpr int kSpeedShakeRow = 13;

// Speed widening: none up to 160 km/h, 35 degrees from 400 km/h, at most 0.25 degrees per frame.
constexpr float kWideningFrom = 160.f;
constexpr float kWideningRange = 240.f;
constexpr float kWideningMax = 35.f;
constexpr float kWideningStep = 0.25f;
constexpr float kBoostOffsetStep = 7.5f;
constexpr float kLookAheadMax = 0.15707964f;     // 9 degrees
constexpr float kLookAheadSnapRate = 0.34906587f; // 20 degrees per second
constexpr float kWallFloorSearch = 5000.f;
constexpr float kFloorLift = 50.f;
constexpr float kTiltDeadZone = 0.034906585f;     // 2 degrees
constexpr float kTiltMax = 0.5235988f;            // 30 degrees
constexpr float kTiltRate = 0.69813174f;          // 40 degrees per second

LogicCar* FollowedCar(int32_t index, bool traffic) {
    const CameraCarLinks& links = GetCameraCarLinks();
    return links.car ? links.car(index, traffic) : nullptr;
}

int32_t RaceKind() {
    const StateInfo* row = scenestate::CurrentRow();
    return row ? row->raceKind : 0;
}

// The car counts as boosting with its boost flag or its timed boost view.
bool IsBoosting(const LogicCar& car) {
    return (car.m_flagWord & DrivingModel::kFlagSpeedBoost) != 0 || car.m_bBoostCamera;
}

int BoostRow(int32_t level) { return level == 1 || level == 2 ? level : 0; }

// v turned by a rotation the way a scene node with that rotation turns its children (the node's
// matrix is the transposed one of the quaternion's own product).
vector3df Rotate(const quaternion& q, const vector3df& v) { return quaternion(-q.X, -q.Y, -q.Z, q.W) * v; }

vector3df Horizontal(const vector3df& v) { return {v.X, 0.f, v.Z}; }

// The signed angle (radians, -pi to pi) about the vertical axis that turns u's horizontal
// direction into v's.
float SignedAngle(const vector3df& u, const vector3df& v) {
    return std::atan2(u.Z * v.X - u.X * v.Z, u.X * v.X + u.Z * v.Z);
}

// v turned about the vertical axis by the angle (radians): a yaw of the body convention.
vector3df Yaw(const vector3df& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.X * c + v.Z * s, v.Y, -v.X * s + v.Z * c};
}

// The look-ahead turn of a car-frame offset in its x-z plane.
vector3df LookAheadTurn(const vector3df& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.X * c - v.Z * s, v.Y, v.X * s + v.Z * c};
}

// v turned in its x-y plane by the angle (radians).
vector3df Roll(const vector3df& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.X * c - v.Y * s, v.X * s + v.Y * c, v.Z};
}

float MoveToward(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    if (value > target) return std::max(value - step, target);
    return value;
}

// One fourth-order Runge-Kutta step of h seconds of a damped spring; the velocity is clamped to the
// speed limit first.
void StepSpring(CameraSpring& spring, float h) {
    if (spring.mass == 0.f) return;
    const float k = spring.stiffness / spring.mass;
    const float c = spring.damping / spring.mass;
    const auto accel = [k, c](float x, float v) { return -k * x - c * v; };
    const float x0 = spring.position;
    const float v0 = std::clamp(spring.velocity, -spring.speedLimit, spring.speedLimit);
    const float k1x = v0, k1v = accel(x0, v0);
    const float k2x = v0 + 0.5f * h * k1v, k2v = accel(x0 + 0.5f * h * k1x, v0 + 0.5f * h * k1v);
    const float k3x = v0 + 0.5f * h * k2v, k3v = accel(x0 + 0.5f * h * k2x, v0 + 0.5f * h * k2v);
    const float k4x = v0 + h * k3v, k4v = accel(x0 + h * k3x, v0 + h * k3v);
    spring.position = x0 + h / 6.f * (k1x + 2.f * k2x + 2.f * k3x + k4x);
    spring.velocity = v0 + h / 6.f * (k1v + 2.f * k2v + 2.f * k3v + k4v);
}

float SpringOffset(const CameraSpring& spring) {
    return std::clamp(spring.position, -spring.lowerLimit, spring.upperLimit);
}

// The draw of the camera generator as an angle within the amplitude.
float RandomAngle(float amplitude) { return amplitude * (2.f * DrawCameraRandomFraction() - 1.f); }

} // namespace

const CameraViewMode& SceneCamera::GetViewModeRow() const {
    const int32_t mode = m_nViewMode >= 0 && m_nViewMode < kCameraPresetCount ? m_nViewMode : kDefaultViewMode;
    return sCameraPresets[mode];
}

void SceneCamera::BlendFromView(const vector3df& position, const vector3df& target, float fovDegrees,
                                int32_t blendMs) {
    LogicCar* car = FollowedCar(m_nFollowedCar, m_bFollowsTraffic);
    if (!car || blendMs <= 0) return;
    // The chase frame turns offsets by the car's rotation; its inverse takes them back.
    const quaternion q = car->GetWorldRotation();
    const quaternion inverse(-q.X, -q.Y, -q.Z, q.W);
    const vector3df offset = Rotate(inverse, position - car->m_position);
    const vector3df look = Rotate(inverse, target - car->m_position);
    CameraViewMode start{};
    start.fov = fovDegrees - m_fSpeedWidening;
    start.roll = m_fRoll;
    start.posX = offset.X;
    start.posY = offset.Y;
    start.posZ = offset.Z;
    start.targetX = look.X;
    start.targetY = look.Y;
    start.targetZ = look.Z;
    m_transitionStart = start;
    m_nTransitionDuration = blendMs;
    m_nTransitionElapsed = 0;
    m_bTransitionCounting = true;
    m_bTransitionFastTarget = false;
}

void SceneCamera::UpdateChase(int32_t dt) {
    LogicCar* car = FollowedCar(m_nFollowedCar, m_bFollowsTraffic);
    if (!car || !m_pNode) return;
    const CameraViewMode& view = GetViewModeRow();
    const bool transition = m_nTransitionElapsed < m_nTransitionDuration;
    const float duration = static_cast<float>(m_nTransitionDuration);
    const float elapsed = static_cast<float>(m_nTransitionElapsed);

    // The player's car hides once the transition into a view without it has ended.
    if (m_bHidePlayerCar && !transition) {
        if (GetCameraCarLinks().setPlayerCarVisible) GetCameraCarLinks().setPlayerCarVisible(false);
        m_bHidePlayerCar = false;
    }

    const float speed = car->GetSpeed(false);
    if (RaceKind() == 1) {
        m_fSpeedWidening = 0.f;
    } else {
        const float target =
            speed <= kWideningFrom ? 0.f : std::min((speed - kWideningFrom) * kWideningMax / kWideningRange, kWideningMax);
        m_fSpeedWidening = MoveToward(m_fSpeedWidening, target, kWideningStep);
    }
    const float viewFov = transition ? EaseTransition(m_transitionStart.fov, view.fov, duration, elapsed) : view.fov;
    m_pNode->setFOV((m_fSpeedWidening + viewFov) * kRadians);

    // Orientation: the car's, turned toward the look-at point, corrected while reversing, leaned by
    // the drift.
    const vector3df position = car->m_position;
    const vector3df right = car->ToWorld(vector3df(1.f, 0.f, 0.f));
    const vector3df backward = car->ToWorld(vector3df(0.f, 0.f, -1.f));
    quaternion q = car->GetWorldRotation();
    if (m_lookAtPoint != vector3df(0.f, 0.f, 0.f)) {
        const float a = SignedAngle(Horizontal(position - m_lookAtPoint), Horizontal(backward));
        q = q * quaternion(0.f, std::sin(-a), 0.f, std::cos(-a));
    }
    const bool reversing = speed < 0.f;
    float smoothing = 1.f;
    if (reversing) {
        const vector3df w = right * car->m_rightSpeed - backward * car->m_forwardSpeed;
        if (w.getLengthSQ() > 1.f) {
            const float b = SignedAngle(Horizontal(w), Horizontal(-backward));
            const vector3df axis = right.crossProduct(Rotate(q, vector3df(0.f, 0.f, -1.f)));
            const float s = std::sin(b * 0.5f);
            q = q * quaternion(axis.X * s, axis.Y * s, axis.Z * s, std::cos(b * 0.5f));
            smoothing = 0.35f;
        }
    }
    const float drift = car->m_driftAngle == 0.f ? 0.f : (reversing ? -car->m_driftAngle : car->m_driftAngle);
    m_fLean = 0.45f * drift;
    const float halfLean = m_fLean * kRadians * 0.5f;
    q = q * quaternion(0.f, std::sin(halfLean), 0.f, std::cos(halfLean));
    m_orientation.slerp(m_orientation, q, smoothing);

    // The camera offset of the view, eased from the start view during a transition.
    const vector3df viewOffset = m_nViewMode >= 0 && m_nViewMode < kViewOffsetCount ? m_viewOffsets[m_nViewMode]
                                                                                      : vector3df(0.f, 0.f, 0.f);
    vector3df o = vector3df(view.posX, view.posY, view.posZ) + viewOffset;
    if (transition)
        o = BlendTransitionVector(
            vector3df(m_transitionStart.posX, m_transitionStart.posY, m_transitionStart.posZ), o, 1.f);

    // Boost offset toward the level's offset while boosting, back to 0 otherwise.
    const vector3df boostTarget = IsBoosting(*car) ? sCameraVectors[kBoostOffsetRow + BoostRow(car->m_boostLevel)]
                                                   : vector3df(0.f, 0.f, 0.f);
    m_boostOffset.X = MoveToward(m_boostOffset.X, boostTarget.X, kBoostOffsetStep);
    m_boostOffset.Y = MoveToward(m_boostOffset.Y, boostTarget.Y, kBoostOffsetStep);
    m_boostOffset.Z = MoveToward(m_boostOffset.Z, boostTarget.Z, kBoostOffsetStep);
    if (car->m_bBoostCamera) {
        car->m_boostCameraMs -= dt;
        if (car->m_boostCameraMs < 0) car->m_bBoostCamera = false;
    }

    m_fLateralShift = 0.3f * m_fLean + 0.7f * (4.f * drift);

    // Speed shake: a new random target on one frame, reached on the next.
    if (m_nShakeTimer == 0) {
        m_nShakePeriod = 1;
        m_nShakeTimer = m_nShakePeriod;
        const vector3df amplitude =
            InterpolateVecClamp(vector3df(0.f, 0.f, 0.f), sCameraVectors[kSpeedShakeRow], 300.f, speed, 400.f, false);
        m_shakeFrom = m_shake;
        const float x = RandomAngle(amplitude.X);
        const float y = RandomAngle(amplitude.Y);
        const float z = RandomAngle(amplitude.Z);
        m_shakeTo = vector3df(x, y, z);
    } else {
        m_nShakeTimer = std::max(m_nShakeTimer - dt, 0);
        m_shake = InterpolateVecClamp(m_shakeTo, m_shakeFrom, 0.f, static_cast<float>(m_nShakeTimer),
                                      static_cast<float>(m_nShakePeriod), false);
    }

    const float z0 = o.Z + m_fSpeedWidening * 3.6f + m_boostOffset.Z;
    vector3df offset(o.X + m_boostOffset.X - m_fLateralShift + m_shake.X * z0 * 0.001f,
                     o.Y + m_boostOffset.Y + m_shake.Y * z0 * 0.001f, z0 + m_shake.Z * z0 * 0.001f);

    if (view.flagB) {
        const float h = static_cast<float>(dt) / 1000.f;
        for (CameraSpring& spring : m_springs) StepSpring(spring, h);
        offset.X += SpringOffset(m_springs[kSpringLateral]);
        offset.Z += SpringOffset(m_springs[kSpringDistance]);
        offset.Y += SpringOffset(m_springs[kSpringHeight]);
    }

    // Steering look-ahead.
    float rate = 1.f;
    const float topHalf = static_cast<float>(car->m_topSpeed) * 0.5f;
    float s = topHalf > 0.f ? car->m_steerAmount * std::min(speed / topHalf, 1.f) : 0.f;
    Game* game = Game::GetInstance();
    const Scene* scene = game ? game->GetScene() : nullptr;
    if (scene && scene->GetActiveCameraIndex() >= 1) {
        s *= 1.6f;
        rate = 2.f;
    }
    const float lookTarget = s * kLookAheadMax * (car->m_steerDirection >= 0 ? 1.f : -1.f);
    float& smoothed = m_lookAhead[0];
    float& raw = m_lookAhead[1];
    if (std::fabs(lookTarget - raw) > static_cast<float>(dt) / 1000.f * kLookAheadSnapRate || std::fabs(raw) > 0.001f)
        raw = lookTarget;
    const float f = static_cast<float>(dt) / 1000.f * 3.5f * rate;
    smoothed = smoothed * (1.f - f) + raw * f;

    vector3df cameraPosition = Rotate(m_orientation, LookAheadTurn(offset, smoothed)) + position;

    // Walls between the car and the camera pull it in; a floor above it lifts it.
    if (CollisionWorld* world = CollisionWorld::GetInstance()) {
        WallLineHit hit;
        if (world->TestWallLine(zorvik::core::line3df(position, cameraPosition), hit, false)) {
            cameraPosition.X = hit.point.X;
            cameraPosition.Z = hit.point.Z;
        }
        vector3df probe = cameraPosition;
        if (world->FindFloorNear(probe, kWallFloorSearch, 0.f, false, nullptr, false)) cameraPosition.Y += kFloorLift;
    }
    m_pNode->setPosition(cameraPosition);

    // Target.
    vector3df t(view.targetX, view.targetY, view.targetZ);
    if (transition)
        t = BlendTransitionVector(vector3df(m_transitionStart.targetX, m_transitionStart.targetY,
                                            m_transitionStart.targetZ),
                                  t, m_bTransitionFastTarget ? 4.f : 1.f);
    if (view.flagB) t.Y -= std::clamp(1.1f * SpringOffset(m_springs[kSpringDistance]), -12.f, 12.f);
    vector3df target = Rotate(m_orientation, LookAheadTurn(t, smoothed)) + position;
    if (m_lookAtPoint != vector3df(0.f, 0.f, 0.f)) target = m_lookAtPoint;
    m_pNode->setTarget(target);

    // Up vector: tilt roll for the tilt control types, the view's roll.
    vector3df up(0.f, 1.f, 0.f);
    if (carenv::ControlType() < 2) up = vector3df(-2.f * m_fTiltRoll, 1.f - 2.f * m_fTiltRoll * m_fTiltRoll, 0.f);
    up = Rotate(m_orientation, up);
    m_fRoll = transition ? EaseTransition(m_transitionStart.roll, view.roll, duration, elapsed) : view.roll;
    up = Roll(up, m_fRoll * kRadians);
    m_pNode->setUpVector(up);

    // Boost shake: pitch about the car's side axis, yaw about the vertical, roll of the up vector.
    if (!(scene && scene->m_bPaused)) {
        const vector3df shake = GetBoostShake();
        if (shake.X != 0.f) {
            const float angle = RandomAngle(shake.X) * kRadians;
            const float heading = car->m_angles.Y;
            vector3df rel = Yaw(m_pNode->getTarget() - cameraPosition, -heading);
            const float c = std::cos(angle), sn = std::sin(angle);
            rel = vector3df(rel.X, rel.Y * c - rel.Z * sn, rel.Y * sn + rel.Z * c);
            m_pNode->setTarget(cameraPosition + Yaw(rel, heading));
        }
        if (shake.Y != 0.f) {
            const float angle = RandomAngle(shake.Y) * kRadians;
            m_pNode->setTarget(cameraPosition + Yaw(m_pNode->getTarget() - cameraPosition, angle));
        }
        if (shake.Z != 0.f) {
            const float angle = RandomAngle(shake.Z) * kRadians;
            m_pNode->setUpVector(Roll(m_pNode->getUpVector(), angle));
        }
    }

    m_fLastSpeed = speed;
    m_pNode->updateAbsolutePosition();
    m_bSnap = false;

    if (m_nTransitionElapsed < m_nTransitionDuration) {
        if (m_bTransitionCounting) m_nTransitionElapsed += GetFrameDeltaTime();
        if (m_nTransitionElapsed >= m_nTransitionDuration) m_nTransitionDuration = m_nTransitionElapsed = -1;
    }
}

void SceneCamera::ResetFollow(int32_t kind) {
    // distance, lateral, height: k, m, c, speed limit, upper and lower limit.
    static constexpr float kSprings[3][6] = {
        {90.f, 2.2f, 12.f, 100.f, 30.f, 60.f},
        {50.f, 1.3f, 10.f, 600.f, 100.f, 100.f},
        {100.f, 2.f, 12.f, 2000.f, 35.f, 2000.f},
    };
    for (int i = 0; i < 3; ++i) {
        CameraSpring& spring = m_springs[i];
        spring.position = 0.f;
        spring.velocity = 0.f;
        spring.stiffness = kSprings[i][0];
        spring.mass = kSprings[i][1];
        spring.damping = kSprings[i][2];
        spring.speedLimit = kSprings[i][3];
        spring.upperLimit = kSprings[i][4];
        spring.lowerLimit = kSprings[i][5];
    }
    m_nFollowKind = kind;
    Game* game = Game::GetInstance();
    const bool visible = kind != 0 || (game && game->m_bSharedView) || GetViewModeRow().flagC != 0;
    if (GetCameraCarLinks().setPlayerCarVisible) GetCameraCarLinks().setPlayerCarVisible(visible);
}

zorvik::core::vector3df SceneCamera::GetBoostShake() const {
    const LogicCar* car = FollowedCar(m_nFollowedCar, false);
    if (!car || RaceKind() == 1 || !IsBoosting(*car)) return {0.f, 0.f, 0.f};
    const int row = BoostRow(car->m_boostLevel);
    const vector3df amplitude =
        InterpolateVecClamp(sCameraVectors[kBoostShakeStartRow + row], sCameraVectors[kBoostShakeEndRow + row], 0.f,
                            static_cast<float>(static_cast<uint32_t>(car->m_boostMs)), 1500.f, false);
    const float speed = car->GetSpeed(false);
    const float factor = speed < 100.f ? 0.f : speed > 550.f ? 1.f : (speed - 100.f) / 450.f;
    return amplitude * factor;
}

void SceneCamera::UpdateTiltRoll(int32_t dt) {
    if (RaceKind() != 2) {
        m_fTiltRoll = 0.f;
        return;
    }
    Game* game = Game::GetInstance();
    float u = 0.f;
    if ((game && game->m_bSharedView) || carenv::ExternalDisplay()) {
        u = 0.f;
    } else if (carenv::GyroscopeSteering()) {
        const Gyroscope* gyroscope = Gyroscope::FindInstance();
        u = gyroscope ? -gyroscope->m_fRoll : 0.f;
    } else {
        const Accelerometer* accelerometer = Accelerometer::FindInstance();
        const vector3df reading = accelerometer ? vector3df(accelerometer->m_fX, accelerometer->m_fY, accelerometer->m_fZ)
                                                : vector3df(0.f, 0.f, 0.f);
        m_filteredAcceleration = reading * 0.5f + m_filteredAcceleration * 0.5f;
        const vector3df& a = m_filteredAcceleration;
        u = std::atan2(a.Y, std::sqrt(a.X * a.X + a.Z * a.Z));
    }
    // The tilt calibration in degrees; a value that is not a number counts as none.
    const double calibration = carenv::OptionNumber("horizonCalibration");
    if (std::isfinite(calibration)) u -= static_cast<float>(calibration) * chase_camera::kPi / 180.f;
    if (std::fabs(u) <= kTiltDeadZone)
        u = 0.f;
    else
        u = u > 0.f ? u - kTiltDeadZone : u + kTiltDeadZone;
    float target = std::clamp(u * 0.5f, -kTiltMax, kTiltMax);
    if (carenv::Orientation() == 3) target = -target;

    m_fTiltRoll = std::clamp(m_fTiltRoll, -kTiltMax, kTiltMax);
    const float delta = target - m_fTiltRoll;
    const float deltaDegrees = delta / kRadians;
    const float step = std::min({std::fabs(delta), deltaDegrees * deltaDegrees / 10.f * kRadians,
                                 static_cast<float>(dt) * kTiltRate / 1000.f});
    if (step != 0.f) m_fTiltRoll += delta < 0.f ? -step : step;
    m_fTiltRoll = std::clamp(m_fTiltRoll, -kTiltMax, kTiltMax);
}
