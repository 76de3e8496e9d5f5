// The car and traffic pack files (".car", ".traffic"): part roles, the parameter numbers, the
// drive-data indices and the engine rumble record. Shared by the game and the content tool;
// docs/car-files.md describes the format.
#pragma once

#include <cstdint>

namespace carfiles {

// Which part of a catalogue's files holds what; -1: the files have no such part.
struct CarPartLayout {
    int partCount;
    int paramPart;
    int modelPart;
    int torquePart;
    int drivePart;
    int paintPart;
    int textPart;
};
inline constexpr CarPartLayout kCarPartLayout = {5, 0, 0, 2, 1, 3, 4};
inline constexpr CarPartLayout kTrafficPartLayout = {3, -1, 2, 1, 0, -1, -1};

constexpr int kParamCount = 92;
constexpr int kTextPairCount = 10;
// The parameter part: one skipped byte, then the parameters.
constexpr int kParamPartSkip = 1;
constexpr int kParamBytes = kParamCount * 4;

// Parameters the game reads.
enum CarParam : int {
    kParamId = 0,
    kParamStatsNumber = 1,
    // The 0-60 mph time in 1/100 s (the project's own; -1 or 0: none, the 0-100 km/h time stands).
    kParamAcceleration60Mph = 2,
    kParamPrice = 5,
    kParamEngineSoundType = 8,
    kParamClass = 11,
    kParamModelFlag12 = 12,
    kParamTwoWheeler = 13,  // model flag and camera view column
    kParamInitialState = 14,
    kParamModelFlag15 = 15,
    kParamMorphing = 16,
    kParamModelFlag17 = 17,
    kParamDriverPoses = 18,
    kParamMenuOffset = 19,    // 3 values
    kParamGarageCamera = 22,  // 4 values
    kParamStats = 26,         // 6 ratings, 0 to 100
    kParamFigures = 32,       // 6 figures, -1 none (CarStat; their units below)
    kParamDecalPages = 38,    // 4 values
    kParamPaintPreset = 42,
    kParamDecal = 43,
    kParamCustomColours = 44,
    kParamKitLevels = 47,     // 10 values, -1 none
    kParamStarsNeeded = 57,
    kParamPaintPresetCount = 58,
    kParamPaintPresets = 59,  // 3 colours per preset, 10 presets
    kParamCustomColour = 89,  // 3 values
};
// The six statistics of a car, as ratings (kParamStats + stat) and as figures (kParamFigures +
// stat): the acceleration time (1/100 s, 0-100 km/h), the top speed (km/h), a percentage (1/10 %),
// the nitro speed (km/h), the grip (1/100 g) and the power (hp).
enum CarStat : int {
    kStatAcceleration = 0,
    kStatTopSpeed = 1,
    kStatPercent = 2,
    kStatNitroSpeed = 3,
    kStatGrip = 4,
    kStatPower = 5,
    kStatCount = 6,
};
constexpr int kKitCount = 10;
constexpr int kDecalPageCount = 4;
constexpr int kDecalsPerPage = 6;
constexpr int kMaxPaintPresets = 10;
// The colour index past the presets: the player's custom colours, which follow the presets
// (59 + 3 x 10 = 89).
constexpr int kCustomPaintIndex = 10;
// The first parameter of a colour index's three colours; an index outside the presets and the
// custom colours reads preset 0.
constexpr int PaintColourParam(int index) {
    return index >= 0 && index <= kCustomPaintIndex ? kParamPaintPresets + 3 * index : kParamPaintPresets;
}

// An engine sound type with no value of its own (-1) counts as this one.
constexpr int32_t kDefaultEngineSoundType = 8;

// The engine rumble record follows the parameters in the parameter part: sound id (-1: none),
// low revs, full-volume revs, high revs (int32), blend start and blend end (float32).
constexpr int kRumbleRecordOffset = kParamPartSkip + kParamBytes;
constexpr int kRumbleRecordBytes = 24;

// Drive-part values (float32), by index. A drive part holds at least kDriveValueCount of them.
enum DriveValue : int {
    kDriveMass = 0,
    kDriveYawInertia = 1,
    kDriveWheelbase = 2,
    kDriveTrack = 3,
    kDriveWheelRadius = 4,
    kDriveLayout = 5,          // 0 rear, 1 front, 2 all wheels
    kDriveGearCount = 6,
    kDriveGearRatios = 7,      // 8 values: km/h per 1000 rpm
    kDriveMinRpm = 15,
    kDriveMaxRpm = 16,
    kDriveRpmCeiling = 17,
    kDriveRpmDrop = 18,
    kDriveShiftMs = 19,
    kDriveBrake = 20,          // m/s^2
    kDriveDrag = 21,
    kDriveRolling = 22,
    kDriveTopSpeed = 23,       // km/h
    kDriveSpeedFactor = 24,
    kDriveBoostedSpeedFactor = 25,
    kDriveNitroThrust = 26,    // levels 0 to 2, then the super nitro
    kDriveGripFront = 30,      // g
    kDriveGripRear = 31,
    kDriveDriftSlip = 32,      // rad
    kDriveDriftGrip = 33,
    kDriveSideImpact = 34,
    kDriveSpring = 35,
    kDriveDamper = 36,
    kDriveSuspensionRest = 37,
    kDriveSuspensionTravel = 38,
    kDriveWheelConstants = 39, // 4 values
    kDriveLeanMax = 43,        // degrees
    kDriveLeanHeight = 44,
    kDriveCrashSpeed = 45,     // km/h
    kDriveTrafficSteerLimit = 46, // units of 5 degrees
    kDriveTrafficBaseSpeed = 47,  // km/h
    kDriveTiltFactor = 141,
    kDriveAccelReference = 142,
    kDriveSteerStandstill = 155,  // degrees
    kDriveSteerAtSpeed1 = 156,
    kDriveSteerSpeed1 = 157,      // km/h
    kDriveSteerAtSpeed2 = 158,
    kDriveSteerSpeed2 = 159,
    kDriveDriftSteer = 160,       // 3 values, as 155, 156 and 158 while drifting
    kDriveNitroSteerFactor = 163,
    kDriveRollStiffness = 175,
    kDrivePitchStiffness = 176,
    kDriveValueCount = 177,
};
constexpr int kMaxGears = 8;

// The torque table: N·m per 100 rpm step, the first entry at this engine speed.
constexpr int kTorqueFirstRpm = 1000;
constexpr int kTorqueStepRpm = 100;

} // namespace carfiles

// The engine rumble layer of an engine sound type, as the rumble record holds it.
struct EngineSoundLayerParams {
    int32_t soundId = -1;
    int32_t lowRevs = 0;
    int32_t fullVolumeRevs = 0;
    int32_t highRevs = 0;
    float blendStart = 0.f;
    float blendEnd = 0.f;
};
