// A car's drive values and torque table as the driving model uses them: read from the car's pack
// file, checked, and replaced as a whole by the default data when anything would break the step
// (docs/driving-model.md).
#pragma once

#include "race/CarPackFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class CarDataManager;

struct DriveData {
    float values[carfiles::kDriveValueCount] = {};
    // N·m per 100 rpm from 1000 rpm; never empty.
    std::vector<float> torque;
    // True when the car's own parts were refused (or missing) and these are the defaults.
    bool isDefault = false;

    float Value(int index) const { return values[index]; }
    int GearCount() const { return static_cast<int>(values[carfiles::kDriveGearCount]); }
    // Ratio of gear g (0 = first), km/h per 1000 rpm.
    float GearRatio(int g) const { return values[carfiles::kDriveGearRatios + g]; }
    // Linear between entries, the ends held.
    float TorqueAt(float rpm) const;
};

// The documented default car: a 1450 kg rear-driven coupe with six gears.
const DriveData& DefaultDriveData();

// The values of a drive or torque part: an 8-bit count and count float32 values. False (with
// why) when the part is shorter than its count.
bool ReadDriveValues(const uint8_t* bytes, size_t size, std::vector<float>& out, std::string* why);

// Checks the two parts' values; on success fills out. False with the reason when the data is
// refused: fewer than 177 drive values, no torque entry, a value that is not finite, a mass, wheel
// radius, wheelbase, track, top speed, speed factor or used gear ratio of 0 or less, a gear count
// outside 1 to 8, a negative minimum rpm or a ceiling not above it. Accepted values are brought
// into their documented ranges.
bool CheckDriveData(const std::vector<float>& drive, const std::vector<float>& torque, DriveData& out,
                    std::string* why);

// Reads record `record`'s drive and torque parts from a catalogue; any fault logs one line and
// gives the default data.
DriveData LoadDriveData(CarDataManager& catalogue, int record);
