// The player control of a car with round drive data: the tilt curve and its dead zone across
// sensitivities, the pedal ramps, the speed-dependent steering limit, button steering, the
// control-scheme table and the settings a peer sends, the gearbox shift points and their use on
// the driving model under full throttle, the network input word and tilt steering across devices
// held in opposite landscape orientations.
#include "game/race/CarTestSupport.h"

#include "race/NetCarStruct.h"
#include "race/PlayerControl.h"

#include "core/InputKind.h"
#include "core/ItemManagers.h"
#include "core/MotionInput.h"
#include "net/CNetworkClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Everything below stays inside this file when unity builds join test files.
namespace player_control_test {

using namespace cartest;

constexpr float kHalfPi = PlayerControl::kHalfPi;

// The steering fraction of the limit a tilt of t degrees gives (0 straight, 1 the full limit), at
// rest, where the speed-dependent limit is the model's range M itself.
float TiltFraction(TestCar& car, float degrees) {
    PlayerControl& control = *car.GetPlayerControl();
    const float t = degrees * kDeg;
    // landscape orientation 3: the lateral component is x
    control.m_motion[0] = std::sin(t);
    control.m_motion[1] = 0.f;
    control.m_motion[2] = std::cos(t);
    control.m_lastSteer = 0.f;
    const float w = control.SteerByTilt();
    return (kHalfPi - w) / car.m_maxSteerAngle;
}

TEST(PlayerControl, TiltCurveDeadZoneAndFullTiltBySensitivity) {
    CarWorld world;
    world.orientation = 3;
    auto car = MakeCar(LogicCar::kModePlayer);
    ASSERT_NEAR(car->m_maxSteerAngle, 30.f * kDeg, 1e-6f);
    struct Row {
        float sensitivity, fullTiltDegrees; // T
    } rows[] = {{0.f, 25.f}, {50.f, 16.f}, {100.f, 7.f}};
    for (const Row& row : rows) {
        car->GetPlayerControl()->SetSettings(1, 2, 0, row.sensitivity, 0.f, 0.f, 0.f, 0.f, false);
        const float T = row.fullTiltDegrees;
        EXPECT_EQ(TiltFraction(*car, 1.9f), 0.f) << row.sensitivity;
        EXPECT_EQ(TiltFraction(*car, -1.9f), 0.f);
        EXPECT_NEAR(TiltFraction(*car, 0.3f * T + 2.f), 0.5f, 1e-3f) << row.sensitivity;
        EXPECT_NEAR(TiltFraction(*car, -(0.3f * T + 2.f)), -0.5f, 1e-3f);
        EXPECT_NEAR(TiltFraction(*car, T + 2.f), 1.f, 1e-3f) << row.sensitivity;
        EXPECT_NEAR(TiltFraction(*car, T + 20.f), 1.f, 1e-3f); // held at the limit
        EXPECT_EQ(car->GetPlayerControl()->m_lastSteer != 0.f, true);
    }
    // orientation 4 turns the same tilt the other way
    world.orientation = 4;
    EXPECT_NEAR(TiltFraction(*car, 9.f), -1.f, 1e-3f);
}

TEST(PlayerControl, PeerSettingsAreBroughtIntoTheirRanges) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModeRemote, 2);
    PlayerControl& control = *car->GetPlayerControl();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        int steer, pedal;
        float sensitivity;
        int steerOut, pedalOut;
        float sensitivityOut;
    } rows[] = {
        {0, 0, 40.f, 0, 0, 40.f},   {2, 2, 100.f, 2, 2, 100.f}, {3, 1, 139.f, 1, 1, 100.f},
        {0, 3, 10.f, 0, 2, 10.f},
        {-1, 5, -20.f, 1, 2, 0.f},  {1, 2, nan, 1, 2, 0.f},
    };
    for (const Row& row : rows) {
        control.m_netInput.word = 77;
        control.SetSettings(row.steer, row.pedal, 1, row.sensitivity, 1.f, 2.f, 3.f, 4.f, true);
        EXPECT_EQ(control.m_settings.steerMethod, row.steerOut);
        EXPECT_EQ(control.m_settings.pedalMode, row.pedalOut);
        EXPECT_EQ(control.m_settings.sensitivity, row.sensitivityOut);
        EXPECT_EQ(control.m_settings.gearShift, 1);
        EXPECT_EQ(control.m_settings.stabilityControl, 4.f);
        EXPECT_TRUE(control.m_settings.tractionControl);
        EXPECT_EQ(control.m_netInput.word, 0u);
        // the tilt curve stays finite at every accepted sensitivity
        control.m_settings.steerMethod = 1;
        EXPECT_TRUE(std::isfinite(TiltFraction(*car, 30.f)));
    }
}

// The device that drives, as the view's input notes it; the keyboard again afterwards.
struct DrivingDevice {
    DrivingDevice(InputKind kind, bool touchScreen) {
        SetTouchScreenPresent(touchScreen);
        NoteInputKind(kind);
    }
    ~DrivingDevice() {
        SetTouchScreenPresent(false);
        NoteInputKind(InputKind::Keyboard);
    }
    DrivingDevice(const DrivingDevice&) = delete;
    DrivingDevice& operator=(const DrivingDevice&) = delete;
};

TEST(PlayerControl, ControlSchemesAndOptionsComeFromTheProfileAndTheFlashVariables) {
    CarWorld world;
    // Touch drives every scheme as the table gives it.
    DrivingDevice touch(InputKind::Touch, true);
    const int expected[8][2] = {{1, 2}, {1, 0}, {2, 2}, {0, 2}, {1, 2}, {1, 0}, {2, 2}, {0, 2}};
    int type = 0;
    GetCarRaceHooks().controlType = [&] { return type; };
    GetCarRaceHooks().optionNumber = [](const char* name) {
        const std::string n = name;
        if (n == "gearShift_control") return 1.0;
        if (n == "control_sensitivity") return 250.0;
        if (n == "tractionControl") return 1.0;
        if (n == "throttle_sensitivity") return 33.0;
        return 0.0;
    };
    for (type = -1; type <= 8; ++type) {
        auto car = MakeCar(LogicCar::kModePlayer);
        const ControlSettings& s = car->GetPlayerControl()->m_settings;
        const int row = type >= 0 && type < 8 ? type : 0;
        EXPECT_EQ(s.steerMethod, expected[row][0]) << type;
        EXPECT_EQ(s.pedalMode, expected[row][1]) << type;
        EXPECT_EQ(s.gearShift, 1);
        EXPECT_EQ(s.sensitivity, 100.f);
        EXPECT_EQ(s.throttleSensitivity, 33.f);
        EXPECT_TRUE(s.tractionControl);
    }
    // unset hooks: control type 0 and every option 0
    GetCarRaceHooks().controlType = nullptr;
    GetCarRaceHooks().optionNumber = nullptr;
    auto car = MakeCar(LogicCar::kModePlayer);
    const ControlSettings& s = car->GetPlayerControl()->m_settings;
    EXPECT_EQ(s.steerMethod, 1);
    EXPECT_EQ(s.pedalMode, 2);
    EXPECT_EQ(s.gearShift, 0);
    EXPECT_EQ(s.sensitivity, 0.f);
    EXPECT_FALSE(s.tractionControl);
}

TEST(PlayerControl, EachDeviceDrivesTheControlTypesInItsOwnForm) {
    constexpr int kHeld = PlayerControl::kPedalHeld;
    using K = InputKind;
    struct Row {
        InputKind kind;
        int type;
        bool drives;
        int steer, pedal;
    } rows[] = {
        // The keyboard: its button schemes with held pedals, the wheel schemes steered by the
        // buttons and accelerating by themselves (the player chose them in the options).
        {K::Keyboard, 3, true, 0, kHeld},     {K::Keyboard, 7, true, 0, kHeld},
        {K::Keyboard, 2, true, 0, 2},         {K::Keyboard, 6, true, 0, 2},
        {K::Keyboard, 0, false, 0, kHeld},    {K::Keyboard, 1, false, 0, kHeld},
        // A controller: the tilt schemes through its stick, its triggers the pedals.
        {K::Controller, 0, true, 1, kHeld},   {K::Controller, 4, true, 1, kHeld},
        {K::Controller, 1, true, 1, kHeld},   {K::Controller, 5, true, 1, kHeld},
        {K::Controller, 2, true, 1, 2},       {K::Controller, 3, false, 1, kHeld},
        // Touch: the table as it stands; no tilt sensor on a desktop.
        {K::Touch, 2, true, 2, 2},            {K::Touch, 3, true, 0, 2},
        {K::Touch, 0, false, 1, 2},           {K::Touch, 1, false, 1, 0},
        // Outside the table: type 0's form, driven by no device.
        {K::Keyboard, 8, false, 0, kHeld},    {K::Touch, -1, false, 1, 2},
    };
    for (const Row& row : rows) {
        int32_t steer = -1, pedal = -1;
        PlayerControl::DeviceScheme(row.kind, row.type, steer, pedal);
        EXPECT_EQ(PlayerControl::DeviceDrivesType(row.kind, row.type), row.drives) << row.type;
        EXPECT_EQ(steer, row.steer) << static_cast<int>(row.kind) << " " << row.type;
        EXPECT_EQ(pedal, row.pedal) << static_cast<int>(row.kind) << " " << row.type;
    }
    // A device's own scheme is one it drives.
    for (InputKind kind : {K::Keyboard, K::Controller, K::Touch})
        EXPECT_TRUE(PlayerControl::DeviceDrivesType(kind, PlayerControl::DeviceControlType(kind)));
}

TEST(PlayerControl, TheDeviceUsedLastDrivesAndItsSchemeIsKeptAsTheControlType) {
    CarWorld world;
    DrivingDevice device(InputKind::Keyboard, false);
    int type = 0; // a new profile's
    std::vector<int> kept;
    GetCarRaceHooks().controlType = [&] { return type; };
    GetCarRaceHooks().setControlType = [&](int t) {
        type = t;
        kept.push_back(t);
    };
    // The keyboard drives from the start: its scheme replaces the tilt scheme it cannot drive.
    auto car = MakeCar(LogicCar::kModePlayer);
    PlayerControl& control = *car->GetPlayerControl();
    EXPECT_EQ(type, 3);
    EXPECT_EQ(control.m_settings.steerMethod, 0);
    EXPECT_EQ(control.m_settings.pedalMode, PlayerControl::kPedalHeld);
    struct Step {
        InputKind used;
        int chosen; // -1: the options leave the type as it is
        int type, steer, pedal;
    } steps[] = {
        {InputKind::Controller, -1, 0, 1, PlayerControl::kPedalHeld},
        {InputKind::Keyboard, -1, 3, 0, PlayerControl::kPedalHeld},
        // The wheel scheme chosen in the options keeps the self-accelerating pedal on the keys,
        // then on the controller and with touch.
        {InputKind::Keyboard, 2, 2, 0, 2},
        {InputKind::Controller, -1, 2, 1, 2},
        {InputKind::Touch, -1, 2, 2, 2},
        // Touch after a tilt scheme takes the wheel.
        {InputKind::Controller, 0, 0, 1, PlayerControl::kPedalHeld},
        {InputKind::Touch, -1, 2, 2, 2},
        {InputKind::Keyboard, -1, 3, 0, PlayerControl::kPedalHeld},
    };
    for (const Step& step : steps) {
        if (step.chosen >= 0) {
            type = step.chosen;
            control.ReloadSettings();
        }
        NoteInputKind(step.used);
        car->Update(33);
        EXPECT_EQ(type, step.type) << static_cast<int>(step.used);
        EXPECT_EQ(control.m_driveKind, step.used);
        EXPECT_EQ(control.m_settings.steerMethod, step.steer) << static_cast<int>(step.used);
        EXPECT_EQ(control.m_settings.pedalMode, step.pedal) << static_cast<int>(step.used);
    }
    // Input of the device that drives already changes nothing.
    const size_t changes = kept.size();
    NoteInputKind(InputKind::Keyboard);
    car->Update(33);
    EXPECT_EQ(kept.size(), changes);
    // Cars that no player drives leave the profile alone.
    type = 0;
    auto computer = MakeCar(LogicCar::kModeAI, 1);
    EXPECT_EQ(type, 0);
}

TEST(PlayerControl, HeldPedalsMoveTheCarOnlyWhileAKeyIsHeld) {
    CarWorld world;
    DrivingDevice device(InputKind::Keyboard, false);
    GetCarRaceHooks().controlType = [] { return 3; };
    auto car = MakeCar(LogicCar::kModePlayer, 0);
    car->Place({0, 0, 0}, 0.f);
    ASSERT_EQ(car->GetPlayerControl()->m_settings.pedalMode, PlayerControl::kPedalHeld);
    int frame = 0;
    const auto drive = [&](uint32_t keys, int frames) {
        world.keys = keys;
        for (int f = 0; f < frames; ++f, ++frame) {
            car->Update(33);
            car->GroundStep(33, false);
        }
    };
    // Nothing held: the car stands.
    drive(0, 60);
    EXPECT_EQ(car->GetSpeed(false), 0.f);
    EXPECT_EQ(car->m_throttle, 0.f);
    // The accelerate key drives it; let go, it rolls to a stop.
    drive(PlayerControl::kAccelerate, 90);
    EXPECT_GT(car->GetSpeed(false), 30.f);
    drive(0, 30);
    EXPECT_EQ(car->m_throttle, 0.f);
    const float rolling = car->GetSpeed(false);
    drive(0, 30);
    EXPECT_LT(car->GetSpeed(false), rolling);
    // The brake key stops it and, held on, backs it away: the car goes backwards within three
    // frames of standing still.
    world.keys = PlayerControl::kBrake;
    int stood = -1, backwards = -1;
    for (int f = 0; f < 300 && backwards < 0; ++f) {
        car->Update(33);
        car->GroundStep(33, false);
        if (stood < 0 && car->GetSpeed(false) < 0.5f) stood = f;
        if (car->GetSpeed(false) < -0.5f) backwards = f;
    }
    ASSERT_GE(stood, 0);
    ASSERT_GE(backwards, 0);
    EXPECT_LE(backwards - stood, 3);
    EXPECT_EQ(car->m_gear, 0);
    drive(PlayerControl::kBrake, 30);
    // A second of it reaches half the reverse gear's 30 km/h.
    EXPECT_LT(car->GetSpeed(false), -15.f);
    // The accelerate key stops the reversing car and drives it forwards again.
    drive(PlayerControl::kAccelerate, 90);
    EXPECT_GT(car->GetSpeed(false), 5.f);
    EXPECT_GE(car->m_gear, 1);
    // Pedal mode 0: the HUD's accelerator latches the accelerate key, which drives the car.
    car->Place({0, 0, 0}, 0.f);
    car->m_driveVelocity.set(0.f, 0.f, 0.f);
    car->m_throttle = car->m_brake = 0.f;
    car->GetPlayerControl()->SetSettings(1, 0, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
    drive(0, 30);
    ASSERT_EQ(car->GetSpeed(false), 0.f);
    drive(PlayerControl::kAccelerate, 60);
    EXPECT_GT(car->GetSpeed(false), 10.f);
}

TEST(PlayerControl, ButtonRatesFollowTheFrameTime) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModePlayer);
    PlayerControl& control = *car->GetPlayerControl();
    control.SetSettings(0, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
    // Two frames of 16.5 ms turn the wheel as far as one of 33 ms, and bring it back as far.
    struct Row {
        int dtMs, frames;
    } rows[] = {{33, 3}, {11, 9}, {66, 1}};
    std::vector<float> turned, back;
    for (const Row& row : rows) {
        car->m_steerInput = kHalfPi;
        world.keys = PlayerControl::kRight;
        for (int f = 0; f < row.frames; ++f) control.Update(row.dtMs);
        turned.push_back(car->m_steerInput - kHalfPi);
        world.keys = 0;
        control.Update(row.dtMs);
        back.push_back(car->m_steerInput - kHalfPi);
    }
    EXPECT_NEAR(turned[0], -3 * 4.4f * kDeg, 1e-4f);
    EXPECT_NEAR(turned[1], turned[0], 1e-4f);
    EXPECT_NEAR(turned[2], -2 * 4.4f * kDeg, 1e-4f);
    EXPECT_NEAR(back[0], turned[0] / 2.f, 1e-4f);
    EXPECT_NEAR(back[1], turned[1] * std::pow(0.5f, 1.f / 3.f), 1e-4f);
}

TEST(PlayerControl, TheArrowKeysKeepTheirRateInASlide) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModePlayer);
    PlayerControl& control = *car->GetPlayerControl();
    control.SetSettings(0, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
    car->m_flagWord |= DrivingModel::kFlagDrifting;
    // The touch buttons turn the wheel by the drift rule (110 / 225 degrees a frame) ...
    {
        DrivingDevice touch(InputKind::Touch, true);
        control.m_driveKind = InputKind::Touch;
        world.keys = PlayerControl::kRight;
        control.Update(33); // the drift entry
        const float before = car->m_steerInput;
        control.Update(33);
        EXPECT_NEAR(before - car->m_steerInput, 110.f / 225.f * kDeg, 1e-4f);
    }
    // ... the arrow keys at the wheel's constant rate (110 / 25 degrees a frame).
    control.m_driveKind = InputKind::Keyboard;
    car->m_steerInput = kHalfPi;
    control.Update(33);
    const float before = car->m_steerInput;
    control.Update(33);
    EXPECT_NEAR(before - car->m_steerInput, 4.4f * kDeg, 1e-4f);
}

TEST(PlayerControl, PedalsRampByTheirRatesAndFallWhenControlIsDisabled) {
    CarWorld world;
    struct Row {
        bool enabled;
        uint32_t keys;
        bool gentle;
        float throttleStep, brakeStep; // per ms
    } rows[] = {
        {false, 0x1, false, -0.3f, -0.45f}, // disabled: both fall whatever is held
        {true, 0x0, false, 0.15f, -0.45f},  // pedal mode 2 accelerates unless braking
        {true, 0x2, false, -0.3f, 0.45f},
        {true, 0x0, true, 0.05f, -0.45f},
        {true, 0x2, true, -0.3f, 0.15f},
    };
    for (const Row& row : rows) {
        auto car = MakeCar(LogicCar::kModePlayer);
        PlayerControl& control = *car->GetPlayerControl();
        control.SetSettings(0, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
        control.m_bEnabled = row.enabled;
        world.keys = row.keys;
        car->m_throttle = car->m_brake = 50.f;
        if (row.gentle) control.m_inputBits |= PlayerControl::kGentle;
        control.Update(10);
        EXPECT_NEAR(car->m_throttle, 50.f + 10.f * row.throttleStep, 1e-4f) << row.enabled << " " << row.keys;
        EXPECT_NEAR(car->m_brake, 50.f + 10.f * row.brakeStep, 1e-4f) << row.enabled << " " << row.keys;
        EXPECT_EQ(control.m_inputBits & PlayerControl::kGentle, 0u); // gentle lasts one frame
        if (!row.enabled) EXPECT_EQ(car->m_inputWord, 0u);
    }
}

TEST(PlayerControl, SteeringLimitFollowsSpeedDriftAndNitro) {
    CarWorld world;
    struct Row {
        int mode;
        float kmh;
        bool drifting;
        int nitro;
        float s1, s2; // overrides of the steering speeds (0: keep 100 and 200)
        float expectedDegrees;
    } rows[] = {
        {0, 0.f, false, -1, 0.f, 0.f, 30.f},   {0, 50.f, false, -1, 0.f, 0.f, 25.f},
        {0, -50.f, false, -1, 0.f, 0.f, 25.f}, {0, 100.f, false, -1, 0.f, 0.f, 20.f},
        {0, 150.f, false, -1, 0.f, 0.f, 15.f}, {0, 250.f, false, -1, 0.f, 0.f, 10.f},
        {0, 250.f, false, 2, 0.f, 0.f, 15.f},  {0, 150.f, false, 2, 0.f, 0.f, 17.5f},
        {0, 50.f, true, -1, 0.f, 0.f, 37.5f},  {2, 250.f, true, -1, 0.f, 0.f, 30.f},
        {1, 50.f, true, -1, 0.f, 0.f, 25.f},   // AI cars keep the normal angles while drifting
        {0, 500.f, false, -1, 120.f, 120.f, 20.f}, // s1 = s2: a1 at any speed above s1
        {0, 20.f, false, -1, 120.f, 120.f, 30.f - 10.f * 20.f / 120.f},
    };
    for (const Row& row : rows) {
        auto car = MakeCar(row.mode, 1);
        if (row.s1 != 0.f) {
            DriveData d = TestDriveData();
            d.values[carfiles::kDriveSteerSpeed1] = row.s1;
            d.values[carfiles::kDriveSteerSpeed2] = row.s2;
            car->SetDriveData(d);
        }
        car->SetSpeed(row.kmh);
        if (row.drifting) car->m_flagWord |= DrivingModel::kFlagDrifting;
        car->SetNitroLevel(row.nitro);
        car->m_nitroReserve = 0.f; // the level counts; no boost changes the speed read
        EXPECT_NEAR(car->GetPlayerControl()->GetMaxSteerAngle() / kDeg, row.expectedDegrees, 1e-3f)
            << row.mode << " at " << row.kmh;
    }
}

TEST(PlayerControl, ButtonsTurnTheWheelAtAConstantRateAndLetItReturn) {
    CarWorld world;
    // The touch buttons: their drift rule too.
    DrivingDevice touch(InputKind::Touch, true);
    auto car = MakeCar(LogicCar::kModePlayer);
    PlayerControl& control = *car->GetPlayerControl();
    control.SetSettings(0, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
    const float M = car->m_maxSteerAngle;
    // N = 25 at sensitivity 50: 110 / 25 = 4.4 degrees a frame
    const float rate = 4.4f * kDeg;
    struct Step {
        uint32_t keys;
        float expectedW; // relative to the centre, before scaling
    } steps[] = {
        {0x8, -rate}, {0x8, -2 * rate}, {0x8, -3 * rate}, {0x8, -4 * rate}, // right held: constant rate
        {0x0, -2 * rate},                                                   // released: halfway back
        {0x0, 0.f},                                                         // within 4.5 degrees: centred
        {0x0, 0.f},
        {0x4, rate},                                                        // left
        {0x8, 0.f - rate},                                                  // right while left of centre: centre first
        {0xC, -2 * rate},                                                   // both: right counts
    };
    int k = 0;
    for (const Step& step : steps) {
        world.keys = step.keys;
        control.Update(33);
        EXPECT_NEAR(car->m_steerInput - kHalfPi, step.expectedW, 1e-4f) << "step " << k;
        // the model's steering follows the wheel: right is negative
        EXPECT_NEAR(car->m_steering, step.expectedW, 1e-4f) << "step " << k;
        ++k;
    }
    // held long enough the wheel stops at the limit
    world.keys = 0x4;
    for (int f = 0; f < 40; ++f) control.Update(33);
    EXPECT_NEAR(car->m_steerInput, kHalfPi + M, 1e-5f);
    EXPECT_NEAR(car->m_steering, M, 1e-5f);

    // entering a drift: the wheel is set just off the centre on the steering's side, latched
    car->m_flagWord |= DrivingModel::kFlagDrifting;
    world.keys = 0;
    control.m_buttonSteer = 40;
    control.Update(33);
    EXPECT_TRUE(control.m_bAltSteerLatched);
    EXPECT_EQ(control.m_buttonSteer, 0);
    EXPECT_EQ(control.m_altSteerMs, 200 - 33);
    EXPECT_EQ(control.m_lastSteer, 0.f);
    // then the drift keeps the latch; leaving it releases the latch
    control.Update(33);
    EXPECT_EQ(control.m_altSteerMs, 200 - 66);
    car->m_flagWord &= ~DrivingModel::kFlagDrifting;
    control.Update(33);
    EXPECT_FALSE(control.m_bAltSteerLatched);
}

TEST(PlayerControl, DriftEntrySetsTheWheelOnTheSteeringSide) {
    CarWorld world;
    DrivingDevice touch(InputKind::Touch, true);
    for (float steering : {0.2f, 0.f, -0.2f}) {
        auto car = MakeCar(LogicCar::kModePlayer);
        PlayerControl& control = *car->GetPlayerControl();
        control.SetSettings(0, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
        car->m_steering = steering;
        car->m_flagWord |= DrivingModel::kFlagDrifting;
        car->m_driftAmount = 0.1f; // between the two drift bounds: the wheel stays
        control.SteerByButtons();
        EXPECT_FLOAT_EQ(car->m_steerInput, steering >= 0.f ? 1.5709709f : 1.5706218f) << steering;
    }
}

TEST(PlayerControl, ShiftPointsForOneAndEightGears) {
    CarWorld world;
    for (int gears : {1, 8}) {
        auto car = MakeCar(LogicCar::kModeAI, 1);
        DriveData d = TestDriveData();
        d.values[carfiles::kDriveGearCount] = static_cast<float>(gears);
        for (int g = 0; g < 8; ++g) d.values[carfiles::kDriveGearRatios + g] = 10.f + 5.f * g;
        d.values[carfiles::kDriveMaxRpm] = 7000.f;
        car->SetDriveData(d);
        RaceCarRandom::SetSeed(777u);
        PlayerControl& control = *car->GetPlayerControl();
        control.ComputeShiftPoints();
        RaceCarRandom::SetSeed(777u);
        for (int g = 0; g < 8; ++g) {
            if (g >= gears) {
                EXPECT_EQ(control.m_upshiftRpm[g], 0) << gears << " " << g;
                continue;
            }
            const int random = static_cast<int>(RaceCarRandom::Draw() % 101u);
            EXPECT_EQ(control.m_upshiftRpm[g], 7000 - 20 * g - random) << gears << " " << g;
            EXPECT_LE(control.m_upshiftRpm[g], 7000 - 20 * g);
            EXPECT_GE(control.m_upshiftRpm[g], 7000 - 20 * g - 100);
        }
        for (int g = 0; g < 7; ++g) {
            if (g + 1 >= gears) {
                EXPECT_EQ(control.m_downshiftRpm[g], 0);
                EXPECT_EQ(control.m_brakeDownshiftRpm[g], 0);
                continue;
            }
            // the engine speed in gear g + 1 after an upshift at 7000
            const float x = 7000.f * (10.f + 5.f * g) / (15.f + 5.f * g);
            EXPECT_EQ(control.m_downshiftRpm[g], x - 1000.f > 2000.f ? static_cast<int>(x - 1000.f) : 2000) << g;
            EXPECT_EQ(control.m_brakeDownshiftRpm[g], static_cast<int>(x - 50.f)) << g;
        }
    }
}

TEST(PlayerControl, FullThrottleShiftsUpAtTheUpshiftPoints) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModeAI, 1);
    car->Place({0, 0, 0}, 0.f);
    PlayerControl& control = *car->GetPlayerControl();
    int shifts = 0;
    for (int f = 0; f < 30 * 40 && car->m_gear < car->m_gearCount; ++f) {
        car->m_inputWord = PlayerControl::kAccelerate; // the AI asks for full throttle
        const int gear = car->m_gear;
        const float rpm = car->m_rpm;
        const int32_t point = gear < car->m_gearCount ? control.m_upshiftRpm[gear] : 0;
        const bool free = car->m_shift == 0 && control.m_shiftWaitMs <= 0;
        car->Update(33);
        car->GroundStep(33, false);
        const bool shifted = car->m_shift > 0 || car->m_gear > gear;
        if (!free) continue;
        if (shifted) {
            ++shifts;
            EXPECT_GE(rpm, static_cast<float>(point)) << "gear " << gear;
            EXPECT_EQ(control.m_shiftWaitMs, std::max(1, car->m_shiftTime));
        } else {
            EXPECT_LT(rpm, static_cast<float>(point)) << "gear " << gear << " frame " << f;
        }
    }
    EXPECT_GE(shifts, 3);
    EXPECT_GE(car->m_gear, 4);
}

TEST(PlayerControl, NetworkInputWordPacksKeysAndTheTwoSmallValues) {
    CarWorld world;
    world.keys = 0x5 | 0x400000u; // a bit above the 22 key bits is dropped
    auto local = MakeCar(LogicCar::kModePlayer);
    NetCarStruct s;
    local->GetPlayerControl()->WriteNetInput(&s, 0xAB, 6);
    const uint32_t word = (2u << 22) | (0xABu << 24) | 0x5u;
    EXPECT_EQ(static_cast<uint32_t>(s.m_inputWord.Get()), word);
    EXPECT_EQ(local->GetPlayerControl()->m_netInput.word, word);
    const uint64_t stamp = s.m_inputWord.GetStamp();
    local->GetPlayerControl()->WriteNetInput(&s, 0xAB, 6);
    EXPECT_EQ(s.m_inputWord.GetStamp(), stamp); // unchanged: not marked again

    struct Row {
        int mode;
        bool taken;
    } rows[] = {{LogicCar::kModeRemote, true}, {LogicCar::kModeHostAI, true}, {LogicCar::kModeAI, false},
                {LogicCar::kModePlayer, false}};
    s.m_input[NetCarStruct::kTilt].Set(0.25f);
    for (const Row& row : rows) {
        auto car = MakeCar(row.mode, 2);
        int small = -1, flags2 = -1;
        car->GetPlayerControl()->ReadNetInput(&s, &small, &flags2);
        EXPECT_EQ(small, row.taken ? 0xAB : -1) << row.mode;
        EXPECT_EQ(flags2, row.taken ? 2 : -1) << row.mode;
        if (row.mode == LogicCar::kModeRemote) EXPECT_EQ(car->GetPlayerControl()->m_netInput.word, word);
        if (row.mode == LogicCar::kModeHostAI) {
            EXPECT_EQ(car->GetPlayerControl()->m_inputBits, 0x5u);
            EXPECT_EQ(car->m_aiSteer, 0.25f);
        }
    }
    // an AI car this device drives publishes its model's input word and its steering
    auto ai = MakeCar(LogicCar::kModeAI, 3);
    ai->m_inputWord = 0x21;
    ai->m_aiSteer = -0.125f;
    ai->GetPlayerControl()->WriteNetInput(&s, 1, 1);
    EXPECT_EQ(static_cast<uint32_t>(s.m_inputWord.Get()), (1u << 22) | (1u << 24) | 0x21u);
    EXPECT_EQ(s.m_input[NetCarStruct::kTilt].Get(), -0.125f);
    // a received input with a value that is not finite is dropped whole
    auto remote = MakeCar(LogicCar::kModeRemote, 2);
    int small = -1, flags2 = -1;
    remote->GetPlayerControl()->SetNetInput(word, 0.f, std::numeric_limits<float>::infinity(), 0.f, 0.f, 0.f, 0.f,
                                            &small, &flags2);
    EXPECT_EQ(remote->GetPlayerControl()->m_netInput.word, 0u);
    EXPECT_EQ(small, -1);
}

TEST(PlayerControl, DevicesInOppositeLandscapeOrientationsSteerTheSameWay) {
    CarWorld world;
    world.network = true;
    Accelerometer* accelerometer = Accelerometer::ManageInstance();
    for (float tilt : {12.f, -12.f}) {
        for (int ownOrientation : {3, 4}) {
            const int otherOrientation = ownOrientation == 3 ? 4 : 3;
            // the owner's device: its local car, tilted as its orientation shows a right turn
            world.orientation = ownOrientation;
            const float t = (ownOrientation == 4 ? -tilt : tilt) * kDeg;
            accelerometer->m_fX = std::sin(t);
            accelerometer->m_fY = 0.f;
            accelerometer->m_fZ = std::cos(t);
            auto local = MakeCar(LogicCar::kModePlayer);
            local->GetPlayerControl()->SetSettings(1, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
            local->GetPlayerControl()->Update(33);
            NetCarStruct s;
            local->GetPlayerControl()->WriteNetInput(&s, 0, 0);
            // the other device, held the other way round, drives the owner's car from the input
            world.orientation = otherOrientation;
            auto remote = MakeCar(LogicCar::kModeRemote, 1);
            remote->GetPlayerControl()->SetSettings(1, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
            remote->GetPlayerControl()->ReadNetInput(&s, nullptr, nullptr);
            remote->GetPlayerControl()->Update(33);
            ASSERT_NE(local->m_steering, 0.f);
            // a tilt to the right (as the owner's orientation shows it) steers right: negative
            EXPECT_EQ(local->m_steering < 0.f, tilt > 0.f) << ownOrientation;
            EXPECT_EQ(remote->m_steering > 0.f, local->m_steering > 0.f) << ownOrientation << " tilt " << tilt;
            EXPECT_NE(remote->m_steering, 0.f);
        }
    }
    Accelerometer::ManageInstance(true);
}

TEST(PlayerControl, AutomaticCarsRecoverFromAStuckPosition) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModeAI, 1);
    PlayerControl& control = *car->GetPlayerControl();
    car->m_recoveryFlag = 1;
    car->m_recoveryAngle = 0.8f; // within 50 degrees
    car->m_inputWord = PlayerControl::kAccelerate;
    for (int t = 0; t < 990; t += 33) control.Update(33);
    EXPECT_EQ(control.m_recoverMode, 0);
    control.Update(33);
    EXPECT_EQ(control.m_recoverMode, 1);
    EXPECT_EQ(control.m_recoverMs, 1200);
    EXPECT_EQ(car->m_gear, 0);
    EXPECT_EQ(car->m_inputWord, PlayerControl::kAccelerate | PlayerControl::kReverse);
    // reversing out for 1200 ms, then braking to a stop and forward again
    car->m_recoveryFlag = 0;
    for (int t = 0; t < 1200; t += 50) control.Update(50);
    EXPECT_EQ(car->m_gear, 0);
    car->SetSpeed(5.f);
    control.Update(50);
    EXPECT_EQ(car->m_gear, 0);
    EXPECT_EQ(car->m_inputWord, PlayerControl::kReverse | PlayerControl::kBrake);
    car->SetSpeed(0.f);
    control.Update(50);
    EXPECT_EQ(car->m_gear, 1);
    EXPECT_EQ(car->m_inputWord & PlayerControl::kAccelerate, PlayerControl::kAccelerate);
    // beyond 50 degrees the stuck time does not grow
    auto other = MakeCar(LogicCar::kModeAI, 2);
    other->m_recoveryFlag = 1;
    other->m_recoveryAngle = 1.f;
    for (int t = 0; t < 3000; t += 50) other->GetPlayerControl()->Update(50);
    EXPECT_EQ(other->GetPlayerControl()->m_stuckMs, 0);
    EXPECT_EQ(other->GetPlayerControl()->m_recoverMode, 0);
}

TEST(PlayerControl, ReverseSwapsThePedalsAndTractionControlTrimsWheelspin) {
    CarWorld world;
    struct Row {
        int mode;
        uint32_t keys;
        bool mayReverse, reverseOnBrake, traction;
        float wheelSpeed, kmh, limitBefore;
        uint32_t bits;
        float limitAfter;
    } rows[] = {
        // rolling back with reverse allowed: the brake key drives backwards
        {0, 0x2, true, false, false, -1.f, -3.6f, 50.f, 0x21, 50.f},
        {0, 0x2, false, true, false, 0.f, 0.f, 50.f, 0x21, 50.f},  // braking reverses this car
        {1, 0x2, true, true, false, -1.f, -3.6f, 50.f, 0x2, 100.f}, // not for automatic cars
        {0, 0x1, false, false, false, 20.f, 36.f, 50.f, 0x1, 100.f},  // without traction control: 100
        {0, 0x1, false, false, true, 21.1f, 36.f, 50.f, 0x1, 47.5f},  // spinning more than 10 m/s: less
        {0, 0x1, false, false, true, 11.f, 36.f, 50.f, 0x1, 52.5f},   // gripping: more
        {0, 0x1, false, false, true, 30.f, 36.f, 11.f, 0x1, 10.f},    // never below 10
        {0, 0x2, false, false, true, 30.f, 36.f, 99.f, 0x2, 100.f},   // braking: never above 100
    };
    for (const Row& row : rows) {
        auto car = MakeCar(row.mode, row.mode == 0 ? 0 : 1);
        PlayerControl& control = *car->GetPlayerControl();
        control.SetSettings(0, 2, 1, 50.f, 0.f, 0.f, 0.f, 0.f, row.traction);
        world.keys = row.keys;
        if (row.mode == 1) car->m_inputWord = row.keys;
        if (row.mayReverse) car->m_flagWord |= DrivingModel::kFlagMayReverse;
        car->m_bReverseOnBrake = row.reverseOnBrake;
        car->m_drivenWheelSpeed = row.wheelSpeed;
        car->SetSpeed(row.kmh);
        car->m_tractionLimit = row.limitBefore;
        car->m_throttle = 0.f;
        car->m_brake = 0.f;
        control.Update(10);
        EXPECT_EQ(car->m_inputWord, row.bits) << row.mode << " keys " << row.keys;
        EXPECT_NEAR(car->m_tractionLimit, row.limitAfter, 1e-4f) << row.mode << " keys " << row.keys;
        if (row.bits & PlayerControl::kReverse) {
            // the brake key's ramp went to the throttle
            EXPECT_NEAR(car->m_throttle, 4.5f, 1e-4f);
            EXPECT_EQ(car->m_brake, 0.f);
        }
    }
}

TEST(PlayerControl, HoldingTheBrakeAtAStandstillReversesAndTheThrottleDrivesOnAgain) {
    CarWorld world;
    auto car = MakeCar(LogicCar::kModePlayer, 0);
    car->Place({0, 0, 0}, 0.f);
    // Pedal mode 2: the car accelerates unless the brake key is held.
    car->GetPlayerControl()->SetSettings(0, 2, 0, 50.f, 0.f, 0.f, 0.f, 0.f, false);
    const auto drive = [&](uint32_t keys, int frames) {
        world.keys = keys;
        for (int f = 0; f < frames; ++f) {
            car->Update(33);
            car->GroundStep(33, false);
        }
    };
    // From rest the brake reverses: gear 0, backwards.
    drive(PlayerControl::kBrake, 60);
    EXPECT_LT(car->GetSpeed(false), -5.f);
    EXPECT_EQ(car->m_gear, 0);
    EXPECT_TRUE(car->m_bReverseOnBrake);
    // Off the brake the car stops and drives forwards in a forward gear.
    drive(0, 150);
    EXPECT_GT(car->GetSpeed(false), 20.f);
    EXPECT_GE(car->m_gear, 1);
    EXPECT_FALSE(car->m_bReverseOnBrake);
    // At speed the brake only brakes.
    const float before = car->GetSpeed(false);
    drive(PlayerControl::kBrake, 15);
    EXPECT_LT(car->GetSpeed(false), before);
    EXPECT_GT(car->GetSpeed(false), 0.f);
    EXPECT_GE(car->m_gear, 1);
    // An automatic car's driving model never reverses on its own.
    auto automatic = MakeCar(LogicCar::kModeAI, 1);
    automatic->Place({0, 0, 0}, 0.f);
    for (int f = 0; f < 30; ++f) {
        automatic->m_inputWord = PlayerControl::kBrake;
        automatic->Update(33);
        automatic->GroundStep(33, false);
    }
    EXPECT_EQ(automatic->m_gear, 1);
    EXPECT_FALSE(automatic->m_bReverseOnBrake);
    EXPECT_GE(automatic->GetSpeed(false), 0.f);
}

TEST(SponsorMng, SponsorsCountOnlyOutsideNetworkGames) {
    struct FixedClock : CNetworkClock {
        uint32_t GetTimeSource() override { return 0; }
    };
    SponsorMng* sponsors = SponsorMng::ManageInstance();
    sponsors->Init();
    EXPECT_FALSE(SponsorMng::IsSponsorActive());
    sponsors->SetActiveSponsor(2);
    EXPECT_TRUE(SponsorMng::IsSponsorActive());
    auto* clock = new FixedClock();
    CNetworkClock::SetInstance(clock);
    clock->SetNetworkGameActive(true);
    EXPECT_FALSE(SponsorMng::IsSponsorActive());
    clock->SetNetworkGameActive(false);
    EXPECT_TRUE(SponsorMng::IsSponsorActive());
    CNetworkClock::SetInstance(nullptr);
    sponsors->SetActiveSponsor(-1);
    EXPECT_FALSE(SponsorMng::IsSponsorActive());
    SponsorMng::ManageInstance(true);
    EXPECT_FALSE(SponsorMng::IsSponsorActive()); // no sponsor list: none active
}

} // namespace player_control_test
