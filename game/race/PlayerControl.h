// Turns the player's device into the pedals, gearbox and steering of a car: keys and touch
// buttons, tilt (accelerometer or gyroscope; on Linux a game controller's left stick and, for the
// tilt schemes, the arrow keys feed the accelerometer), the touch steering wheel, shaped by the
// player's control settings. The device that drives (the kind of input used last) chooses the
// desktop form of the control scheme, and the scheme of a new device is kept in the profile as
// its control type. Automatic cars get the gearbox with random shift points and the recovery from
// stuck positions. The same object carries the car's replicated input: the local car publishes
// it, a remote car is driven by it.
#pragma once

#include "core/InputKind.h"
#include "race/DrivingModel.h"

#include <cstdint>

class LogicCar;
class NetCarStruct;

struct ControlSettings {
    int32_t steerMethod = 0; // 0 buttons, 1 tilt, 2 touch wheel
    int32_t pedalMode = 0;   // 0 accelerate on the HUD pedal only, 1 held pedals, 2 accelerate unless braking
    int32_t gearShift = 0;   // 1 the player shifts
    float sensitivity = 0.f; // 0 to 100
    float steeringCalibration = 0.f;
    float throttleSensitivity = 0.f;
    float throttleCalibration = 0.f;
    float stabilityControl = 0.f;
    bool tractionControl = false;
};

struct NetInput {
    uint32_t word = 0; // bits 0-21 keys, 22-23 and 24-31 two small values
    float motion[3] = {};
    float tilt = 0.f;
    float roll = 0.f;
    float wheel = 0.f;
};

class PlayerControl : public IDriveController {
public:
    // m_inputBits.
    enum InputBits : uint32_t {
        kAccelerate = 0x1,
        kBrake = 0x2,
        kLeft = 0x4,
        kRight = 0x8,
        kReverse = 0x20,
        kGentle = 0x80,
    };
    static constexpr int kMaxGears = 8;
    static constexpr int kControlTypeCount = 8;
    // (steerMethod, pedalMode) by the profile's control type.
    static const int32_t kControlSchemes[kControlTypeCount][2];
    static constexpr float kHalfPi = 1.5707964f;
    static constexpr float kNetInputLimit = 1.0e6f;
    // The pedals of keys and controllers: the accelerate key (or the HUD's accelerate flag) is
    // the pedal, the brake key brakes and, at rest, reverses. Nothing accelerates by itself.
    static constexpr int32_t kPedalHeld = 1;
    // The button method's rates are given per frame of this length; other frame times scale them.
    static constexpr int kButtonFrameMs = 33;

    // The control types a device drives as they are: the keyboard the button schemes (3, 7) and
    // the wheel schemes (2, 6, which keep their self-accelerating pedal), a controller the tilt
    // schemes (0, 1, 4, 5) and the wheel schemes, touch the wheel and button schemes (no tilt
    // sensor on a desktop).
    static bool DeviceDrivesType(InputKind kind, int type);
    // The scheme a device takes when it starts to drive a car whose control type it does not
    // drive: keyboard 3, controller 0, touch 2.
    static int DeviceControlType(InputKind kind);
    // (steerMethod, pedalMode) of a control type as the device drives it: touch as the table
    // says; the keyboard steers by the buttons, a controller by tilt (its stick), both with held
    // pedals unless the scheme is a wheel scheme.
    static void DeviceScheme(InputKind kind, int type, int32_t& steerMethod, int32_t& pedalMode);
    // The control type a car of control type `type` driven by `from` takes when `to` starts to
    // drive it: a type that followed the device before follows the new one, a type the new device
    // does not drive gives way to the new device's own; otherwise it stays.
    static int FollowedControlType(InputKind from, InputKind to, int type);
    // The kind of input that drives the car now.
    InputKind DriveKind() const { return m_driveKind; }

    // Computes the shift points and loads the settings; takes over the gearbox of the car's model.
    explicit PlayerControl(LogicCar* car);
    ~PlayerControl() override;
    PlayerControl(const PlayerControl&) = delete;
    PlayerControl& operator=(const PlayerControl&) = delete;

    void Update(int dtMs);
    void LoadSettings();
    void ReloadSettings();
    // A remote player's settings; values outside their ranges are brought into them.
    void SetSettings(int steerMethod, int pedalMode, int gearShift, float sensitivity, float steeringCalibration,
                     float throttleSensitivity, float throttleCalibration, float stabilityControl,
                     bool tractionControl);
    // The speed-dependent steering limit, rad.
    float GetMaxSteerAngle() override;

    // Replicated input: the local car (or an AI car this device drives) writes it; a remote car
    // reads it. The two read values are the word's bits 24-31 and 22-23. A received value that
    // is not finite, or beyond kNetInputLimit, drops the whole input.
    void WriteNetInput(NetCarStruct* s, int small, int flags2);
    void ReadNetInput(const NetCarStruct* s, int* outSmall, int* outFlags2);
    void SetNetInput(uint32_t word, float mx, float my, float mz, float tilt, float roll, float wheel, int* outSmall,
                     int* outFlags2);

    // The gearbox thresholds from the car's gear count, maximum rpm and ratios.
    void ComputeShiftPoints();
    void ReadButtons();
    void ReadMotion();
    void ApplySteering();
    // Wheel angles around pi/2 by each method.
    float SteerByTilt();
    float SteerByWheel();
    float SteerByButtons();
    void UpdateGearbox();
    // The local car follows the device used last: a device that starts to drive gets its own
    // scheme when the control type was the previous device's own or is one it cannot drive (kept
    // in the profile), and the settings are loaded again.
    void FollowInputDevice();

    // The device sign of network steering: +1 for orientation 4, else -1.
    static float NetworkSteerSign(int orientation);

    // Members, in declaration order.
    bool m_bEnabled = true;
    LogicCar* m_pCar = nullptr;
    uint32_t m_inputBits = 0;
    float m_motion[3] = {};
    float m_lastSteer = 0.f;
    int32_t m_shiftWaitMs = 0;
    int32_t m_upshiftRpm[kMaxGears] = {};
    int32_t m_downshiftRpm[kMaxGears - 1] = {};
    int32_t m_brakeDownshiftRpm[kMaxGears - 1] = {};
    int32_t m_recoverMode = 0;
    int32_t m_recoverMs = 0;
    int32_t m_stuckMs = 0;
    float m_tiltCurveA = 0.f, m_tiltCurveB = 0.f;
    bool m_bTiltCurveDirty = true;
    int32_t m_buttonSteer = 0;
    bool m_bAltSteerLatched = false;
    int32_t m_altSteerMs = 0;
    ControlSettings m_settings;
    NetInput m_netInput;
    // The driving model's throttle and brake hold each other's pedal since the last update.
    bool m_bPedalsExchanged = false;
    // The device the settings are made for, and the input count it was last compared at.
    InputKind m_driveKind = InputKind::Keyboard;
    uint32_t m_inputSerial = 0;

private:
    DrivingModel& Model() const;
    int Mode() const;
    bool IsPlayerMode() const;
    bool IsDrifting() const;
    // Clamps w into [pi/2 - M, pi/2 + M] and scales it to the speed-dependent limit.
    float ScaleWheel(float w);
    int32_t DrawUpshift(int gear) const;
    // The device that drives when the control is made: the kind used last, but a click of the
    // mouse on a machine without a touch screen counts as the keyboard.
    static InputKind StartKind();
    int m_dtMs = 0;
};
