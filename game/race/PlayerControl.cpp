/*
 * Turns one frame of input into the pedals, steering, gear shifts and input word of a car's
 * driving model. Update first gathers key bits in m_inputBits and tilt in m_motion, from the
 * device for the local car, from m_netInput for a remote one, or from the model's input word for
 * an AI car. It then ramps the pedals, lets ApplySteering run one steering method, and lets
 * UpdateGearbox compare the engine speed with drawn shift points. The order matters: pedals
 * exchanged for reversing are put back before the ramp and exchanged again only after the gearbox
 * has read the throttle.
 */
#include "race/PlayerControl.h"

#include "race/CarPackFormat.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/LogicCar.h"
#include "race/NetCarStruct.h"
#include "race/RaceCarRandom.h"

#include "core/MotionInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kTwoDegrees = 0.034906585f;
constexpr float kThreeDegrees = 0.05235988f;
// 50 degrees: the largest recovery angle at which an AI car's stuck time still counts up.
constexpr float kRecoverAngle = 0.87266463f;
// The low 22 bits of the network word; the ten bits above them carry the two small values.
constexpr uint32_t kKeyBits = 0x3FFFFFu;

// Zero counts as positive, so the result can be used as a factor without ever cancelling the
// value.
float Sign(float v) { return v < 0.f ? -1.f : 1.f; }

float Finite(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.f; }

// The gentle cubic shaping of a motion component.
float Shape(float c) { return 1.08f * c * (c * c + 1.f); }

} // namespace

// Types 4 to 7 repeat types 0 to 3. Row 0 is also the fallback for types, methods and modes out of
// range, so it must stay valid.
const int32_t PlayerControl::kControlSchemes[kControlTypeCount][2] = {
    {1, 2}, {1, 0}, {2, 2}, {0, 2}, {1, 2}, {1, 0}, {2, 2}, {0, 2},
};

PlayerControl::PlayerControl(LogicCar* car) : m_pCar(car) {
    // The local car starts with the device that drives now, on a scheme that device drives.
    m_driveKind = StartKind();
    // Remembering the current count keeps the first Update from taking the starting device for a
    // new one.
    m_inputSerial = GetInputKindSerial();
    // Only the local car may write the profile's control type. A keyboard that finds tilt type 0
    // there, for example, changes it to 3. This has to happen before LoadSettings reads the type.
    if (Mode() == LogicCar::kModePlayer && !DeviceDrivesType(m_driveKind, carenv::ControlType()))
        carenv::SetControlType(DeviceControlType(m_driveKind));
    ComputeShiftPoints();
    LoadSettings();
    // This control runs the gearbox of automatic cars itself.
    Model().m_bInternalGearbox = false;
}

PlayerControl::~PlayerControl() {
    // Gives the gearbox back to the model. A non-null m_pCar must therefore still point to a
    // living car here.
    if (m_pCar) Model().m_bInternalGearbox = true;
}

// Needs a non-null car, and gives write access to the model even from const methods.
DrivingModel& PlayerControl::Model() const { return *m_pCar; }

int PlayerControl::Mode() const { return m_pCar->m_controlMode; }

bool PlayerControl::IsPlayerMode() const {
    const int mode = Mode();
    // Host AI cars count here, so they take keys and pedals like a player, although ApplySteering
    // steers them by m_aiSteer.
    return mode == LogicCar::kModePlayer || mode == LogicCar::kModeRemote || mode == LogicCar::kModeHostAI;
}

bool PlayerControl::IsDrifting() const {
    // AI cars get false even with the flag set, so their steering limit keeps the normal values in
    // a slide.
    return IsPlayerMode() && (Model().m_flagWord & DrivingModel::kFlagDrifting) != 0;
}

float PlayerControl::NetworkSteerSign(int orientation) { return orientation == 4 ? 1.f : -1.f; }

int32_t PlayerControl::DrawUpshift(int gear) const {
    // The remainder runs from 0 to 100. With a maximum of 8000 rpm, gear 2 shifts up somewhere
    // between 7860 and 7960.
    const int32_t random = static_cast<int32_t>(RaceCarRandom::Draw() % 101u);
    return static_cast<int32_t>(Model().m_maxRpm) - 20 * gear - random;
}

void PlayerControl::ComputeShiftPoints() {
    const DrivingModel& model = Model();
    std::fill(std::begin(m_upshiftRpm), std::end(m_upshiftRpm), 0);
    std::fill(std::begin(m_downshiftRpm), std::end(m_downshiftRpm), 0);
    std::fill(std::begin(m_brakeDownshiftRpm), std::end(m_brakeDownshiftRpm), 0);
    // The model's gear count is cut to the size of the arrays. Without gears all thresholds stay
    // 0.
    const int n = std::clamp(model.m_gearCount, 0, kMaxGears);
    if (n < 1) return;
    const float R = model.m_maxRpm;
    const DriveData& data = model.GetDriveData();
    // The downshift arrays have one entry less than there are gears: entry g belongs to the shift
    // from ratio g + 1 back to ratio g.
    for (int g = 0; g + 1 < n; ++g) {
        m_upshiftRpm[g] = DrawUpshift(g);
        // The engine speed in the next gear just after an upshift at R. The ratios are road speeds
        // per 1000 rpm, so the engine speed falls by r[g] / r[g + 1].
        const float next = data.GearRatio(g + 1);
        const float x = next > 0.f ? R * data.GearRatio(g) / next : 0.f;
        // With R = 8000 and ratios 10 and 16, x is 5000, so coasting shifts down at 4000 rpm and
        // braking already at 4950. The floor of 2000 also covers a next ratio of zero.
        m_downshiftRpm[g] = x - 1000.f > 2000.f ? static_cast<int32_t>(x - 1000.f) : 2000;
        m_brakeDownshiftRpm[g] = x - 50.f > 2000.f ? static_cast<int32_t>(x - 50.f) : 2000;
    }
    // UpdateGearbox indexes this array by m_gear, 0 to n - 1, so the last entry is the point for
    // shifting into top gear n.
    m_upshiftRpm[n - 1] = DrawUpshift(n - 1);
}

InputKind PlayerControl::StartKind() {
    const InputKind kind = GetLastInputKind();
    return kind == InputKind::Touch && !HasTouchScreen() ? InputKind::Keyboard : kind;
}

bool PlayerControl::DeviceDrivesType(InputKind kind, int type) {
    if (type < 0 || type >= kControlTypeCount) return false;
    // Only the steering column decides; the pedal mode plays no part in whether a device can drive
    // a type.
    const int32_t steer = kControlSchemes[type][0];
    switch (kind) {
    case InputKind::Keyboard: return steer == 0 || steer == 2;
    case InputKind::Controller: return steer == 1 || steer == 2;
    case InputKind::Touch: return steer == 0 || steer == 2;
    }
    return false;
}

int PlayerControl::DeviceControlType(InputKind kind) {
    // Each type returned here must pass DeviceDrivesType for the same kind, or the constructor
    // would store a scheme the device cannot drive.
    switch (kind) {
    case InputKind::Keyboard: return 3;
    case InputKind::Controller: return 0;
    case InputKind::Touch: return 2;
    }
    return 3;
}

void PlayerControl::DeviceScheme(InputKind kind, int type, int32_t& steerMethod, int32_t& pedalMode) {
    if (type < 0 || type >= kControlTypeCount) type = 0;
    steerMethod = kControlSchemes[type][0];
    pedalMode = kControlSchemes[type][1];
    if (kind == InputKind::Touch) return;
    // Has to be read before the next line overwrites steerMethod. A keyboard on type 2 steers by
    // buttons but keeps pedal mode 2; on type 3 its pedal mode 2 becomes held pedals.
    const bool wheelScheme = steerMethod == 2;
    steerMethod = kind == InputKind::Keyboard ? 0 : 1;
    if (!wheelScheme) pedalMode = kPedalHeld;
}

int PlayerControl::FollowedControlType(InputKind from, InputKind to, int type) {
    // A keyboard on its own type 3 hands over to a controller as type 0, while a wheel scheme
    // chosen as type 6 stays 6. Touch on type 2 gives a keyboard type 3, although a keyboard could
    // drive type 2 as well.
    if (from == to) return type;
    // A scheme that followed the device before follows the new one; a scheme chosen in the
    // options stays while the new device drives it.
    if (type == DeviceControlType(from) || !DeviceDrivesType(to, type)) return DeviceControlType(to);
    return type;
}

void PlayerControl::FollowInputDevice() {
    const uint32_t serial = GetInputKindSerial();
    // The count tells cheaply that no new input arrived. It is stored even when the kind turns out
    // to be the same, so the comparison below runs once per change.
    if (serial == m_inputSerial) return;
    m_inputSerial = serial;
    const InputKind kind = GetLastInputKind();
    if (kind == m_driveKind) return;
    const int type = carenv::ControlType();
    // Needs the old m_driveKind, so the member is replaced only afterwards.
    const int followed = FollowedControlType(m_driveKind, kind, type);
    if (followed != type) carenv::SetControlType(followed);
    // Both the control type and this member must be set before the reload, because LoadSettings
    // builds the scheme from them.
    m_driveKind = kind;
    ReloadSettings();
}

void PlayerControl::LoadSettings() {
    int type = carenv::ControlType();
    if (type < 0 || type >= kControlTypeCount) type = 0;
    DeviceScheme(m_driveKind, type, m_settings.steerMethod, m_settings.pedalMode);
    // Finite comes before the cast because converting a NaN or an infinity to an integer is
    // undefined.
    m_settings.gearShift = static_cast<int32_t>(Finite(carenv::OptionNumber("gearShift_control")));
    m_settings.sensitivity = std::clamp(Finite(carenv::OptionNumber("control_sensitivity")), 0.f, 100.f);
    m_settings.steeringCalibration = Finite(carenv::OptionNumber("steering_calibration"));
    m_settings.throttleSensitivity = Finite(carenv::OptionNumber("throttle_sensitivity"));
    m_settings.throttleCalibration = Finite(carenv::OptionNumber("throttle_calibration"));
    m_settings.stabilityControl = Finite(carenv::OptionNumber("stabilityControl"));
    m_settings.tractionControl = Finite(carenv::OptionNumber("tractionControl")) != 0.f;
}

void PlayerControl::ReloadSettings() {
    LoadSettings();
    // The tilt curve is cached and depends on the sensitivity. The constructor can call
    // LoadSettings alone because the flag starts out true.
    m_bTiltCurveDirty = true;
}

void PlayerControl::SetSettings(int steerMethod, int pedalMode, int gearShift, float sensitivity,
                                float steeringCalibration, float throttleSensitivity, float throttleCalibration,
                                float stabilityControl, bool tractionControl) {
    // A peer's values are outside input: methods and modes outside the table take control type
    // 0's, the sensitivity stays within 0 to 100 (beyond 100 the tilt curve divides by zero).
    m_settings.steerMethod = steerMethod >= 0 && steerMethod <= 2 ? steerMethod : kControlSchemes[0][0];
    m_settings.pedalMode = pedalMode >= 0 && pedalMode <= 2 ? pedalMode : kControlSchemes[0][1];
    m_settings.gearShift = gearShift;
    m_settings.sensitivity = std::clamp(Finite(sensitivity), 0.f, 100.f);
    m_settings.steeringCalibration = Finite(steeringCalibration);
    m_settings.throttleSensitivity = Finite(throttleSensitivity);
    m_settings.throttleCalibration = Finite(throttleCalibration);
    m_settings.stabilityControl = Finite(stabilityControl);
    m_settings.tractionControl = tractionControl;
    // Input received under the old settings is dropped. Until new input arrives no key counts as
    // held, which in pedal mode 2 still means accelerating.
    m_netInput = NetInput();
    m_bTiltCurveDirty = true;
}

// The limit is linear between three points: a0 at standstill, a1 at speed s1, a2 at s2 and above.
// With 20 degrees at 50 and 10 degrees at 150, a speed of 100 gives 15 degrees, returned as about
// 0.262 rad.
float PlayerControl::GetMaxSteerAngle() {
    const DrivingModel& model = Model();
    const DriveData& data = model.GetDriveData();
    const float v = std::fabs(model.GetSpeed(false));
    float a0 = data.Value(carfiles::kDriveSteerStandstill);
    float a1 = data.Value(carfiles::kDriveSteerAtSpeed1);
    const float s1 = data.Value(carfiles::kDriveSteerSpeed1);
    float a2 = data.Value(carfiles::kDriveSteerAtSpeed2);
    const float s2 = data.Value(carfiles::kDriveSteerSpeed2);
    if (IsDrifting()) {
        a0 = data.Value(carfiles::kDriveDriftSteer);
        a1 = data.Value(carfiles::kDriveDriftSteer + 1);
        a2 = data.Value(carfiles::kDriveDriftSteer + 2);
    }
    // Only the high-speed point is scaled, so nitro changes nothing below s1 and acts fully from
    // s2 on.
    if (m_pCar->GetNitroLevel() == 2) a2 *= data.Value(carfiles::kDriveNitroSteerFactor);
    float degrees;
    // The two near-zero tests keep the interpolations from dividing by zero. When s1 and s2
    // coincide, a1 holds from there up and a2 is not used.
    if (v < s1)
        degrees = std::fabs(s1) < 0.0001f ? a0 : a0 + (a1 - a0) * v / s1;
    else if (std::fabs(s2 - s1) < 0.0001f)
        degrees = a1;
    else if (v > s2)
        degrees = a2;
    else
        degrees = a1 + (a2 - a1) * (v - s1) / (s2 - s1);
    return degrees * kDegToRad;
}

float PlayerControl::ScaleWheel(float w) {
    DrivingModel& model = Model();
    const float M = model.m_maxSteerAngle;
    // Written as a negated comparison so that a NaN limit is caught too; the wheel then stands
    // straight.
    if (!(M > 0.f) || !std::isfinite(w)) {
        model.m_steerInput = kHalfPi;
        return kHalfPi;
    }
    w = std::clamp(w, kHalfPi - M, kHalfPi + M);
    // The model keeps the angle before scaling: SteerByButtons continues from it in the next
    // frame, and ApplySteering takes the sign from it. With M = 0.6 and a limit of 0.4, a
    // deviation of 0.3 is stored as it is and returned as 0.2.
    model.m_steerInput = w;
    return kHalfPi + (w - kHalfPi) * GetMaxSteerAngle() / M;
}

// ---- frame ----

void PlayerControl::Update(int dtMs) {
    DrivingModel& model = Model();
    m_dtMs = dtMs;
    const float dt = static_cast<float>(dtMs);
    // May end below zero; the gearbox only tests for a positive wait.
    if (m_shiftWaitMs > 0) m_shiftWaitMs -= dtMs;

    // Runs before the input is read, since a new device can change the steering method and pedal
    // mode used this frame.
    if (Mode() == LogicCar::kModePlayer) FollowInputDevice();
    if (IsPlayerMode()) {
        ReadMotion();
        ReadButtons();
        // The pedals exchanged for reversing go back to their own places before they move, also
        // while the wheels barely turn (at rest, or pushed against a wall): otherwise each frame
        // ramps the other pedal's value and the car stands with both pedals down.
        if (m_bPedalsExchanged) {
            std::swap(model.m_throttle, model.m_brake);
            m_bPedalsExchanged = false;
        }
        // ReadButtons has just rebuilt the bits without kReverse, so the bit is set anew in each
        // frame in which the driven wheels still turn backwards.
        if ((model.m_flagWord & DrivingModel::kFlagMayReverse) && model.m_drivenWheelSpeed < -0.5f)
            m_inputBits |= kReverse;
    } else {
        // The AI driver asks through the model's input word; the gentle bit is this frame's own.
        m_inputBits = (model.m_inputWord & ~static_cast<uint32_t>(kGentle)) | (m_inputBits & kGentle);
        // Recovery holds gear 0 for 1200 ms. It begins once the recovery flag has been set for
        // 1000 ms in all with the angle within kRecoverAngle; a larger angle only pauses the
        // count.
        if (m_recoverMode == 1 && m_recoverMs > 0) {
            m_recoverMs -= dtMs;
            model.m_gear = 0;
        } else {
            m_recoverMode = 0;
            if (model.m_recoveryFlag) {
                if (std::fabs(model.m_recoveryAngle) <= kRecoverAngle) {
                    m_stuckMs += dtMs;
                    if (m_stuckMs >= 1000) {
                        m_recoverMode = 1;
                        m_recoverMs = 1200;
                        model.m_gear = 0;
                    }
                }
            } else {
                // Only a cleared flag resets the count. If the flag and the angle still hold when
                // the 1200 ms are over, the next recovery begins without another second of
                // waiting.
                m_stuckMs = 0;
            }
        }
        if (model.m_gear == 0) {
            const float speed = model.GetSpeed(false);
            if (m_recoverMode == 1) {
                m_inputBits = kAccelerate | kReverse;
                // Throttle falls linearly with the size of the speed: 15 gives 80, 75 gives 0.
                // Above 75 the value is negative until the clamp below brings it to 0.
                model.m_throttle = speed < 0.f ? 100.f * (75.f + speed) / 75.f : 100.f * (75.f - speed) / 75.f;
            } else {
                // Gear 0 outside recovery brakes until the speed is no longer positive, then
                // changes to first gear. From that frame on the brake bit is gone, so the brake
                // ramps down from 100 instead of dropping.
                m_inputBits = kReverse | kBrake;
                model.m_brake = 100.f;
                if (speed <= 0.f) {
                    model.m_gear = 1;
                    model.m_flagWord &= ~static_cast<uint32_t>(DrivingModel::kFlagMayReverse);
                    m_inputBits = kAccelerate;
                }
            }
        }
    }

    // Clears the keys, not the pedals: these run back to zero at the release rates below. Tilt,
    // touch wheel and AI steering do not depend on these bits and go on.
    if (!m_bEnabled) m_inputBits = 0;

    const bool gentle = (m_inputBits & kGentle) != 0;
    const bool pedals = m_settings.pedalMode >= 0 && m_settings.pedalMode <= 2;
    // Rates are in percent per millisecond. The brake takes about 222 ms from 0 to 100 and 667 ms
    // when gentle; the throttle takes about 667 ms, or 2 s when gentle, and 333 ms to release.
    if (pedals) model.m_brake += dt * ((m_inputBits & kBrake) ? (gentle ? 0.15f : 0.45f) : -0.45f);
    // During a shift the accelerate key is ignored and the throttle sinks slowly, by 2 points in
    // 200 ms.
    if (model.m_shift != 0)
        model.m_throttle += dt * -0.01f;
    else if (pedals)
        model.m_throttle += dt * ((m_inputBits & kAccelerate) ? (gentle ? 0.05f : 0.15f) : -0.3f);
    // The finite test comes first because std::clamp lets a NaN through.
    model.m_brake = std::clamp(std::isfinite(model.m_brake) ? model.m_brake : 0.f, 0.f, 100.f);
    model.m_throttle = std::clamp(std::isfinite(model.m_throttle) ? model.m_throttle : 0.f, 0.f, 100.f);

    ApplySteering();

    // Only a player who shifts by hand is left out; an AI car gets the automatic gearbox whatever
    // its settings say.
    if (!(IsPlayerMode() && m_settings.gearShift == 1)) UpdateGearbox();

    if (IsPlayerMode() && ((m_inputBits & kReverse) || (model.m_bReverseOnBrake && (m_inputBits & kBrake)))) {
        const uint32_t accelerate = m_inputBits & kAccelerate, brake = m_inputBits & kBrake;
        m_inputBits = (m_inputBits & ~static_cast<uint32_t>(kAccelerate | kBrake)) | (accelerate ? kBrake : 0u) |
                      (brake ? kAccelerate : 0u) | kReverse;
        // The values follow their bits: with the brake key held and the brake at 60, the model
        // sees a throttle of 60. The flag makes the next Update undo this before ramping.
        std::swap(model.m_throttle, model.m_brake);
        m_bPedalsExchanged = true;
    } else if (!m_settings.tractionControl) {
        model.m_tractionLimit = 100.f;
    } else {
        const float speed = model.GetSpeed(false);
        // Wheel speed is in m/s and road speed in km/h. At 36 km/h, which is 10 m/s, a wheel speed
        // of 22 gives a slip of 12 and lowers the limit.
        const float slip = model.m_drivenWheelSpeed - speed * (speed < 0.f ? -1.f : 1.f) / 3.6f;
        // The steps are per frame, not per millisecond: from the floor of 10 the limit needs 36
        // frames to return to 100.
        if ((m_inputBits & kAccelerate) && slip > 10.f)
            model.m_tractionLimit = std::max(10.f, model.m_tractionLimit - 2.5f);
        else
            model.m_tractionLimit = std::min(100.f, model.m_tractionLimit + 2.5f);
    }

    model.m_inputWord = m_inputBits;
    // The gentle bit lasts for one Update and must be set again to act in the next. The word just
    // published still contains it, which is why the AI branch masks it out when reading that word
    // back.
    m_inputBits &= ~static_cast<uint32_t>(kGentle);
}

void PlayerControl::ReadButtons() {
    const bool local = Mode() == LogicCar::kModePlayer;
    // The two small values in the upper bits of a received word are masked off, leaving the keys.
    const uint32_t keys = local ? carenv::HeldKeys() : (m_netInput.word & kKeyBits);
    const bool accelerateKey = (keys & kAccelerate) != 0, brakeKey = (keys & kBrake) != 0;
    bool accelerate = accelerateKey, brake = false;
    if (m_settings.pedalMode == 2) {
        // With both keys held, accelerate and brake are both set; without any key the car
        // accelerates.
        accelerate = !brakeKey || accelerateKey;
        brake = brakeKey;
    } else if (m_settings.pedalMode == kPedalHeld) {
        brake = brakeKey;
    }
    // Pedal mode 0 has no brake; its pedal is the HUD's accelerator, which latches the accelerate
    // key (the flag alone is written by nothing, and the car could never move). The head-up
    // display's flag is this device's: it drives only the local car (a remote car's flag arrives
    // in its key word).
    if (local && carenv::HudAccelerate()) accelerate = true;
    // Held keys use the same bit positions as InputBits, so left and right are copied directly.
    // Apart from the gentle bit nothing survives from the last frame, kReverse included.
    m_inputBits = (accelerate ? kAccelerate : 0u) | (brake ? kBrake : 0u) | (keys & kLeft) | (keys & kRight) |
                  (m_inputBits & kGentle);
}

void PlayerControl::ReadMotion() {
    // While paused, m_motion keeps its last value, so the smoothing resumes from there.
    if (m_settings.steerMethod != 1 || carenv::StatePaused()) return;
    const int mode = Mode();
    // Stays zero for cars other than the local one and when no sensor instance exists.
    float v[3] = {0.f, 0.f, 0.f};
    if (mode == LogicCar::kModePlayer) {
        if (carenv::GyroscopeSteering()) {
            if (const Gyroscope* gyro = Gyroscope::FindInstance()) {
                v[0] = gyro->m_fX;
                v[1] = gyro->m_fY;
                v[2] = gyro->m_fZ;
            }
        } else if (const Accelerometer* accel = Accelerometer::FindInstance()) {
            v[0] = accel->m_fX;
            v[1] = accel->m_fY;
            v[2] = accel->m_fZ;
        }
        for (float& c : v)
            if (!std::isfinite(c)) c = 0.f;
    }
    if (!carenv::NetworkGame()) {
        const bool external = carenv::ExternalDisplay();
        // The device's own display gets smoothing: after a sudden change about 92 percent is
        // reached in five frames. An external display gets the unsmoothed cubic, where 0.5 becomes
        // 0.675.
        for (int i = 0; i < 3; ++i) m_motion[i] = external ? Shape(v[i]) : 0.4f * v[i] + 0.6f * m_motion[i];
        return;
    }
    // Sender and receiver each multiply by their own sign. Two devices in the same orientation
    // thus cancel out, while one at 4 and one at 3 turn the vector round.
    const float sign = NetworkSteerSign(carenv::Orientation());
    if (mode == LogicCar::kModePlayer) {
        for (int i = 0; i < 3; ++i) {
            // The vector is sent without the shaping, which is applied only to the local copy.
            m_netInput.motion[i] = v[i] * sign;
            m_motion[i] = Shape(v[i]);
        }
    } else {
        for (int i = 0; i < 3; ++i) m_motion[i] = m_netInput.motion[i] * sign;
    }
}

// ---- steering ----

void PlayerControl::ApplySteering() {
    DrivingModel& model = Model();
    const int mode = Mode();
    const float M = model.m_maxSteerAngle;
    float s;
    if (mode == LogicCar::kModePlayer || mode == LogicCar::kModeRemote || mode == LogicCar::kModeKeep) {
        float w;
        switch (m_settings.steerMethod) {
        case 1: w = SteerByTilt(); break;
        case 2: w = SteerByWheel(); break;
        default: w = SteerByButtons(); break;
        }
        const float stored = model.m_steerInput;
        // The method just run has stored its unscaled wheel angle; the side of pi/2 gives the sign
        // and w the size. Left keys raise the angle, so left is positive: w = pi/2 + 0.2 gives
        // 0.2.
        s = stored == kHalfPi ? 0.f : std::fabs(w - kHalfPi) * (stored < kHalfPi ? -1.f : 1.f);
    } else if (mode == LogicCar::kModeAI || mode == LogicCar::kModeHostAI) {
        s = m_pCar->m_aiSteer;
        // Gear 0 drives backwards, so the AI's steering is mirrored there.
        if (model.m_gear == 0) s = -s;
    } else {
        // Other modes leave m_steering as it was.
        return;
    }
    if (std::fabs(model.m_steerOffset) > 0.001f) s += model.m_steerOffset;
    if (!std::isfinite(s)) s = 0.f;
    // The absolute values keep the lower bound below the upper one, which std::clamp requires.
    model.m_steering = std::clamp(s, -std::fabs(M), std::fabs(M));
}

float PlayerControl::SteerByTilt() {
    DrivingModel& model = Model();
    const float M = model.m_maxSteerAngle;
    const bool local = Mode() == LogicCar::kModePlayer;
    const int orientation = carenv::Orientation();
    float t;
    if (carenv::GyroscopeSteering()) {
        const Gyroscope* gyro = Gyroscope::FindInstance();
        if (local) {
            t = gyro ? -gyro->m_fRoll : 0.f;
            m_netInput.roll = t;
        } else {
            t = m_netInput.roll;
        }
    } else {
        // The tilt about the device's long axis: the lateral component over the other two. Held
        // in landscape (3, 4) the lateral axis is the device's x, upright its y.
        const bool landscape = orientation == 3 || orientation == 4;
        const float lateral = landscape ? m_motion[0] : m_motion[1];
        const float a = landscape ? m_motion[1] : m_motion[0];
        // The root is never negative, so the angle stays within plus or minus 90 degrees: lateral
        // 0.5 against 0.866 gives 30 degrees. An all-zero vector gives 0, which is straight ahead.
        t = std::atan2(lateral, std::sqrt(a * a + m_motion[2] * m_motion[2]));
    }
    if (orientation == 4) t = -t;
    if (!std::isfinite(t)) t = 0.f;
    if (local) m_netInput.tilt = t;

    const float sensitivity = m_settings.sensitivity;
    float target;
    if (IsDrifting()) {
        // T is the tilt beyond the dead zone that gives full lock in a slide. From sensitivity 0
        // to 100 it falls from 35 to 17 degrees with the lower setting, otherwise from 42 to 12.
        const bool lower = g_deviceDetailSettings.pvrtc2Textures;
        const float T = lower ? (100.f - sensitivity) * 0.3141593f / 100.f + 0.296706f
                              : (100.f - sensitivity) * 0.5235988f / 100.f + 0.20943952f;
        t = std::clamp(t, -(T + kThreeDegrees), T + kThreeDegrees);
        if (std::fabs(t) <= kThreeDegrees) {
            m_lastSteer = 0.f;
            return ScaleWheel(kHalfPi);
        }
        // Taking off the dead zone lets the steering grow from zero at its edge and reach M
        // exactly at the clamp.
        t -= Sign(t) * kThreeDegrees;
        target = Sign(t) * M * std::fabs(t) / T;
    } else {
        // Outside a slide full lock needs 25 degrees at sensitivity 0 and 7 degrees at 100, plus
        // the dead zone.
        const float T = (100.f - sensitivity) * 0.31415927f / 100.f + 0.122173056f;
        t = std::clamp(t, -(T + kTwoDegrees), T + kTwoDegrees);
        if (std::fabs(t) <= kTwoDegrees) {
            m_lastSteer = 0.f;
            return ScaleWheel(kHalfPi);
        }
        t -= Sign(t) * kTwoDegrees;
        if (m_bTiltCurveDirty) {
            // Fits A * t * t + B * t through zero, half of M at 30 percent of T, and M at T, so
            // small tilts already steer strongly. The result depends on M and the sensitivity and
            // is reused until the flag is set again.
            m_tiltCurveA = (0.5f * M - 0.3f * M) / ((0.3f * T) * (0.3f * T) - 0.3f * T * T);
            m_tiltCurveB = M / T - m_tiltCurveA * T;
            m_bTiltCurveDirty = false;
        }
        target = Sign(t) * (m_tiltCurveA * t * t + m_tiltCurveB * std::fabs(t));
    }
    float w;
    // One frame moves the wheel by at most pi/2. From -1 to a target of 1 it first goes to about
    // 0.57 and arrives in the next frame.
    if (std::fabs(target - m_lastSteer) > kHalfPi) {
        m_lastSteer += Sign(target - m_lastSteer) * kHalfPi;
        w = kHalfPi - m_lastSteer;
    } else {
        w = kHalfPi - target;
        m_lastSteer = target;
    }
    return ScaleWheel(w);
}

float PlayerControl::SteerByWheel() {
    const float M = Model().m_maxSteerAngle;
    float p;
    if (Mode() == LogicCar::kModePlayer) {
        p = m_pCar->m_touchWheel * M;
        if (!std::isfinite(p)) p = 0.f;
        // What is sent is the angle, already multiplied by this car's M; the receiver only clamps
        // it in ScaleWheel.
        m_netInput.wheel = p;
    } else {
        p = m_netInput.wheel;
    }
    // Unlike with tilt, the dead zone is not subtracted, so the wheel goes from centre straight to
    // just over two degrees.
    if (std::fabs(p) <= kTwoDegrees) return ScaleWheel(kHalfPi);
    m_lastSteer = p;
    return ScaleWheel(kHalfPi - p);
}

float PlayerControl::SteerByButtons() {
    DrivingModel& model = Model();
    const float M = model.m_maxSteerAngle;
    const int dt = m_dtMs;
    float w = model.m_steerInput;
    // The keyboard's arrows keep the wheel's constant rate in a slide too: the drift rule's much
    // slower rate leaves a key held against a slide without an answer, and the car spins.
    const bool drifting = IsDrifting() && !(Mode() == LogicCar::kModePlayer && m_driveKind == InputKind::Keyboard);
    const float sensitivity = m_settings.sensitivity;

    int step = 0;
    // Whole steps that grow with the frame time: 33 ms gives 6. Right is tested last, so it wins
    // when both keys are held.
    if (m_inputBits & kLeft) step = -((3 * dt) / 16);
    if (m_inputBits & kRight) step = (3 * dt) / 16;
    const bool left = (m_inputBits & kLeft) && !(m_inputBits & kRight);
    const bool right = (m_inputBits & kRight) != 0;
    // Pressing against the side the wheel is on centres it at once, except in a slide, where it
    // has to turn back through the angles.
    if ((left && w < kHalfPi) || (right && w > kHalfPi)) {
        if (!drifting) w = kHalfPi;
        if ((m_buttonSteer < 0) != (step < 0)) m_buttonSteer = 0;
    }

    // The rates are per frame of kButtonFrameMs: a window's frames come at any rate.
    const float frames = dt > 0 ? static_cast<float>(dt) / static_cast<float>(kButtonFrameMs) : 0.f;
    // The rule of a held button: the wheel turns at a constant rate of 110 / limit degrees.
    auto stepRule = [&](int amount, int limit) {
        const float t = std::abs(limit) < 1 ? 0.f
                                            : Sign(static_cast<float>(amount)) * M * std::fabs(static_cast<float>(amount)) /
                                                  static_cast<float>(limit);
        if (t - m_lastSteer == 0.f) {
            w -= t;
            m_lastSteer = 0.f;
        } else {
            // Limit 10 turns the wheel 11 degrees per 33 ms frame, limit 40 only 2.75. The sign of
            // t alone sets the direction: right lowers w, left raises it.
            const float r = limit != 0 ? 110.f / static_cast<float>(limit) * kDegToRad * frames : 0.f;
            m_lastSteer += t > m_lastSteer ? r : -r;
            if (t > 0.f)
                w -= r;
            else if (t < 0.f)
                w += r;
        }
    };

    // Runs once when a slide begins. The wheel is put 0.01 degrees off centre on the side it was
    // steering to, so the direction is kept while the angle is almost gone.
    if (drifting && !m_bAltSteerLatched) {
        m_buttonSteer = 0;
        w = model.m_steering >= 0.f ? 1.5709709f : 1.5706218f;
        m_lastSteer = 0.f;
        m_bAltSteerLatched = true;
        m_altSteerMs = 200;
    }
    bool clampWheel = true;
    if (drifting) {
        const int g = model.m_driftDirection >= 0.f ? 1 : -1;
        const bool against = step != 0 && (step < 0 ? -1 : 1) != g;
        if (step == 0 || against) model.m_driftCleared = 0.f;
        m_altSteerMs -= dt;
        const bool lower = g_deviceDetailSettings.pvrtc2Textures;
        int L = lower ? static_cast<int>((100.f - sensitivity) * 80.f / 100.f + 120.f)
                      : static_cast<int>((100.f - sensitivity) * 150.f / 100.f + 150.f);
        // Steering against the slide is a little slower: at sensitivity 50 without the lower
        // setting, L goes from 225 to 247, or from about 0.49 to 0.45 degrees per frame.
        if (against) L = static_cast<int>(static_cast<float>(L) * (lower ? 1.15f : 1.1f));
        m_buttonSteer = std::clamp(m_buttonSteer + step, -L, L);
        if (step == 0) {
            // Without a key the wheel moves by itself, towards the slide's sign while the drift is
            // small and away from it when large; between 0.06 and 0.26 it holds. The factor
            // applies to w itself, so a frame near the centre moves about 0.45 degrees.
            if (model.m_bDriftTest || model.m_driftAmount < 0.06f)
                w *= g == 1 ? 1.005f : 0.995f;
            else if (model.m_driftAmount > 0.26f)
                w *= g == 1 ? 0.995f : 1.005f;
        } else {
            stepRule(m_buttonSteer, L);
        }
    } else {
        m_bAltSteerLatched = false;
        // From 40 at sensitivity 0 down to 10 at 100; a smaller limit makes a faster wheel.
        const int N = static_cast<int>((100.f - sensitivity) * 30.f / 100.f + 10.f);
        if (step != 0) {
            stepRule(step, N);
        } else {
            // Halfway back to the centre each frame.
            w = dt == kButtonFrameMs ? (32.f * w + 16.f * kPi) / 64.f
                                     : kHalfPi + (w - kHalfPi) * std::pow(0.5f, frames);
            // Halving would never quite arrive, and ApplySteering tests for exactly pi/2, so the
            // last 4.5 degrees are dropped. A deviation of 0.3 goes to 0.15, and the next frame's
            // 0.075 becomes centre.
            if (std::fabs(w - kHalfPi) < 0.07853982f) w = kHalfPi;
            clampWheel = false;
        }
    }
    if (!clampWheel) {
        model.m_steerInput = w;
        // The scaling of ScaleWheel without its clamp; a limit that is not positive gives a
        // straight wheel.
        const float scale = M > 0.f ? GetMaxSteerAngle() / M : 0.f;
        return kHalfPi + (w - kHalfPi) * scale;
    }
    return ScaleWheel(w);
}

// ---- gearbox ----

void PlayerControl::UpdateGearbox() {
    DrivingModel& model = Model();
    const float raw = std::fabs(model.GetSpeed(true));
    const float speed = model.GetSpeed(false);
    // The ratio of driven wheel speed to road speed. Above 1.5 the wheels are spinning and no
    // shift starts; at standstill it counts as 0, so pulling away is not blocked.
    const float spin = speed == 0.f || raw == 0.f ? 0.f : model.m_drivenWheelSpeed / (raw / 3.6f);
    if (m_shiftWaitMs > 0 || model.m_shift != 0 || spin > 1.5f) return;
    const int g = model.m_gear;
    const int n = std::min(model.m_gearCount, kMaxGears);
    const DriveData& data = model.GetDriveData();
    int shift = 0;
    // Gears 0 and 1 never shift down here. Ratios are indexed from 0, so gear g uses ratio g - 1.
    if (g >= 2 && g <= n) {
        // The engine speed the driven wheels give in this gear (ratios in km/h per 1000 rpm).
        const float ratio = data.GearRatio(g - 1);
        // 20 m/s is 72 km/h, which with a ratio of 12 gives 6000 rpm.
        const float wheelRpm = ratio > 0.f ? 1000.f * std::fabs(model.m_drivenWheelSpeed) * 3.6f / ratio : 0.f;
        const bool stalling = data.Value(carfiles::kDriveMinRpm) > wheelRpm;
        const bool braking = (m_inputBits & kBrake) != 0;
        const int32_t limit = braking ? m_brakeDownshiftRpm[g - 2] : m_downshiftRpm[g - 2];
        // Wheels too slow for the minimum engine speed force a downshift even under throttle.
        // Otherwise the throttle must be fully released, and braking uses the higher limit, so it
        // shifts down earlier.
        if (stalling || (model.m_throttle == 0.f && model.m_rpm <= static_cast<float>(limit))) shift = -1;
    }
    if (shift == 0 && g >= 0 && g < n && model.m_throttle > 0.f && model.m_rpm >= static_cast<float>(m_upshiftRpm[g])) {
        // Draws a new point for this gear, so that the next upshift from it comes at a slightly
        // different engine speed.
        m_upshiftRpm[g] = DrawUpshift(g);
        shift = 1;
    }
    if (shift == 0) return;
    // At least 1, because a zero m_shift would lose the direction and mean that no shift is
    // running.
    const int32_t time = std::max(1, model.m_shiftTime);
    // The sign carries the direction and the size the duration; m_gear is not changed here.
    model.m_shift = shift * time;
    m_shiftWaitMs = time;
}

// ---- network input ----

void PlayerControl::WriteNetInput(NetCarStruct* s, int small, int flags2) {
    uint32_t bits;
    if (Mode() == LogicCar::kModeAI) {
        bits = Model().m_inputWord;
    } else {
        bits = carenv::HeldKeys();
        // The head-up display's accelerate flag travels as the accelerate key.
        if (carenv::HudAccelerate()) bits |= kAccelerate;
    }
    // Keys 9, flags2 2 and small 5 pack into 0x05800009. Bits of small above the lowest eight are
    // shifted out.
    const uint32_t word = ((static_cast<uint32_t>(flags2) & 3u) << 22) | (static_cast<uint32_t>(small) << 24) |
                          (bits & kKeyBits);
    // Stored before the null test, so this control's own copy is current even without a structure
    // to fill.
    m_netInput.word = word;
    if (!s) return;
    s->m_inputWord.Set(static_cast<int>(word));
    for (int i = 0; i < 3; ++i) s->m_input[NetCarStruct::kMotionX + i].Set(m_netInput.motion[i]);
    // For an AI car this slot carries its steering, which SetNetInput on a host AI car puts back
    // into m_aiSteer.
    s->m_input[NetCarStruct::kTilt].Set(Mode() == LogicCar::kModeAI ? m_pCar->m_aiSteer : m_netInput.tilt);
    s->m_input[NetCarStruct::kRoll].Set(m_netInput.roll);
    s->m_input[NetCarStruct::kWheel].Set(m_netInput.wheel);
}

void PlayerControl::ReadNetInput(const NetCarStruct* s, int* outSmall, int* outFlags2) {
    // Without a structure the two outputs keep the caller's values, as they do when SetNetInput
    // refuses the input.
    if (!s) return;
    SetNetInput(static_cast<uint32_t>(s->m_inputWord.Get()), s->m_input[NetCarStruct::kMotionX].Get(),
                s->m_input[NetCarStruct::kMotionY].Get(), s->m_input[NetCarStruct::kMotionZ].Get(),
                s->m_input[NetCarStruct::kTilt].Get(), s->m_input[NetCarStruct::kRoll].Get(),
                s->m_input[NetCarStruct::kWheel].Get(), outSmall, outFlags2);
}

void PlayerControl::SetNetInput(uint32_t word, float mx, float my, float mz, float tilt, float roll, float wheel,
                                int* outSmall, int* outFlags2) {
    const int mode = Mode();
    if (mode != LogicCar::kModeRemote && mode != LogicCar::kModeHostAI) return;
    // All six values are checked before the first is stored, so one bad value leaves the previous
    // input whole.
    for (float v : {mx, my, mz, tilt, roll, wheel})
        if (!std::isfinite(v) || std::fabs(v) > kNetInputLimit) return;
    if (mode == LogicCar::kModeRemote) {
        m_netInput.word = word;
        m_netInput.motion[0] = mx;
        m_netInput.motion[1] = my;
        m_netInput.motion[2] = mz;
        m_netInput.tilt = tilt;
        m_netInput.roll = roll;
        m_netInput.wheel = wheel;
    } else {
        m_netInput.word = word;
        // Both copies are needed: ReadButtons takes the keys from m_netInput.word but the gentle
        // bit from m_inputBits.
        m_inputBits = word & kKeyBits;
        m_pCar->m_aiSteer = tilt;
    }
    if (outSmall) *outSmall = static_cast<int>(word >> 24);
    if (outFlags2) *outFlags2 = static_cast<int>((word >> 22) & 3u);
}
