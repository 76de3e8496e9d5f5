/*
 * Turns a car's two binary parts into the checked values and torque table that the driving model
 * uses. Loading reads each part whole, decodes it into floats, then refuses data that would break
 * the model and clamps what is merely extreme. The stages are joined by a short-circuit, so the
 * first fault leaves its reason and the car gets the complete built-in data, not a mix of both.
 * The refusals have to come before the clamping, which would otherwise hide a zero mass or top
 * speed.
 */
#include "race/DriveData.h"

#include "race/CarDataManager.h"

#include "IReadFile.h"
#include "os.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace carfiles;

namespace {

// Entries not set here stay 0 from the initialiser of values. This data does not pass through
// CheckDriveData, so a changed number must already meet its rules.
DriveData makeDefault() {
    DriveData d;
    float* v = d.values;
    v[kDriveMass] = 1450.f;
    v[kDriveYawInertia] = 1.f;
    v[kDriveWheelbase] = 2.6f;
    v[kDriveTrack] = 1.58f;
    v[kDriveWheelRadius] = 0.33f;
    v[kDriveLayout] = 0.f;
    v[kDriveGearCount] = 6.f;
    // Ratios are km/h per 1000 rpm: first gear reaches 9 x 7.2 = 64.8 km/h at 7200 rpm and sixth
    // 288. The last two slots are unused with six gears.
    const float ratios[kMaxGears] = {9.f, 14.5f, 20.5f, 27.f, 33.5f, 40.f, 0.f, 0.f};
    std::copy(ratios, ratios + kMaxGears, v + kDriveGearRatios);
    v[kDriveMinRpm] = 900.f;
    v[kDriveMaxRpm] = 7200.f;
    v[kDriveRpmCeiling] = 7500.f;
    v[kDriveRpmDrop] = 350.f;
    v[kDriveShiftMs] = 240.f;
    v[kDriveBrake] = 9.8f;
    v[kDriveDrag] = 0.00035f;
    v[kDriveRolling] = 0.15f;
    v[kDriveTopSpeed] = 230.f;
    v[kDriveSpeedFactor] = 1.f;
    v[kDriveBoostedSpeedFactor] = 1.2f;
    const float nitro[4] = {2.5f, 3.8f, 5.f, 7.f};
    std::copy(nitro, nitro + 4, v + kDriveNitroThrust);
    v[kDriveGripFront] = 1.15f;
    v[kDriveGripRear] = 1.1f;
    v[kDriveDriftSlip] = 0.14f;
    v[kDriveDriftGrip] = 0.8f;
    v[kDriveSideImpact] = 1.f;
    v[kDriveSpring] = 32000.f;
    v[kDriveDamper] = 3200.f;
    v[kDriveSuspensionRest] = 0.12f;
    v[kDriveSuspensionTravel] = 0.08f;
    for (int i = 0; i < 4; ++i) v[kDriveWheelConstants + i] = 1.f;
    v[kDriveCrashSpeed] = 125.f;
    v[kDriveTrafficSteerLimit] = 6.f;
    v[kDriveTrafficBaseSpeed] = 70.f;
    v[kDriveTiltFactor] = 0.35f;
    v[kDriveAccelReference] = 9.81f;
    const float steer[5] = {32.f, 11.f, 100.f, 5.f, 240.f};
    std::copy(steer, steer + 5, v + kDriveSteerStandstill);
    const float drift[3] = {38.f, 18.f, 9.f};
    std::copy(drift, drift + 3, v + kDriveDriftSteer);
    v[kDriveNitroSteerFactor] = 0.8f;
    v[kDriveRollStiffness] = 0.6f;
    v[kDrivePitchStiffness] = 0.55f;
    // 70 % at 1000 rpm rising to 420 N·m at 4800 rpm, then falling to 75 % at the maximum.
    for (int rpm = kTorqueFirstRpm; rpm <= 7200; rpm += kTorqueStepRpm) {
        // Both halves meet at 1 at 4800 rpm. At 2900 rpm the factor is 0.7 + 0.3 x 1900 / 3800 =
        // 0.85, or 357 N·m; at 6000 rpm it is 1 - 0.25 x 1200 / 2400 = 0.875, or 367.5 N·m.
        const float f = rpm <= 4800 ? 0.7f + 0.3f * static_cast<float>(rpm - 1000) / 3800.f
                                    : 1.f - 0.25f * static_cast<float>(rpm - 4800) / 2400.f;
        d.torque.push_back(420.f * f);
    }
    d.isDefault = true;
    return d;
}

// Both ends of the index run are included, and everything the enumeration places between them gets
// the same bounds. The gear count has no entry, as CheckDriveData accepts nothing but whole
// numbers from 1 to 8.
struct DriveRange {
    int first, last;
    float low, high;
};
// The documented range of every value the model reads (docs/driving-model.md).
const DriveRange kDriveRanges[] = {
    {kDriveMass, kDriveMass, 1.f, 100000.f},
    {kDriveYawInertia, kDriveYawInertia, 0.1f, 10.f},
    {kDriveWheelbase, kDriveWheelbase, 0.1f, 20.f},
    {kDriveTrack, kDriveTrack, 0.01f, 10.f},
    {kDriveWheelRadius, kDriveWheelRadius, 0.05f, 5.f},
    {kDriveLayout, kDriveLayout, 0.f, 2.f},
    {kDriveGearRatios, kDriveGearRatios + kMaxGears - 1, 0.f, 1000.f},
    {kDriveMinRpm, kDriveRpmDrop, 0.f, 50000.f},
    {kDriveShiftMs, kDriveShiftMs, 0.f, 10000.f},
    {kDriveBrake, kDriveBrake, 0.f, 100.f},
    {kDriveDrag, kDriveDrag, 0.f, 1.f},
    {kDriveRolling, kDriveRolling, 0.f, 50.f},
    {kDriveTopSpeed, kDriveTopSpeed, 1.f, 1000.f},
    {kDriveSpeedFactor, kDriveBoostedSpeedFactor, 0.1f, 10.f},
    {kDriveNitroThrust, kDriveNitroThrust + 3, 0.f, 100.f},
    {kDriveGripFront, kDriveGripRear, 0.01f, 10.f},
    {kDriveDriftSlip, kDriveDriftSlip, 0.001f, 1.5f},
    {kDriveDriftGrip, kDriveDriftGrip, 0.05f, 2.f},
    {kDriveSideImpact, kDriveSideImpact, 0.f, 20.f},
    {kDriveSpring, kDriveSpring, 0.f, 10000000.f},
    {kDriveDamper, kDriveDamper, 0.f, 1000000.f},
    {kDriveSuspensionRest, kDriveSuspensionTravel, 0.f, 5.f},
    {kDriveWheelConstants, kDriveWheelConstants + 3, -100.f, 100.f},
    {kDriveLeanMax, kDriveLeanMax, 0.f, 90.f},
    {kDriveLeanHeight, kDriveLeanHeight, 0.f, 1000.f},
    {kDriveCrashSpeed, kDriveCrashSpeed, 1.f, 1000.f},
    {kDriveTrafficSteerLimit, kDriveTrafficSteerLimit, 0.f, 36.f},
    {kDriveTrafficBaseSpeed, kDriveTrafficBaseSpeed, 0.f, 1000.f},
    {kDriveTiltFactor, kDriveTiltFactor, -10.f, 10.f},
    {kDriveAccelReference, kDriveAccelReference, 0.1f, 100.f},
    {kDriveSteerStandstill, kDriveSteerStandstill, 0.f, 90.f},
    {kDriveSteerAtSpeed1, kDriveSteerAtSpeed1, 0.f, 90.f},
    {kDriveSteerSpeed1, kDriveSteerSpeed1, 0.f, 1000.f},
    {kDriveSteerAtSpeed2, kDriveSteerAtSpeed2, 0.f, 90.f},
    {kDriveSteerSpeed2, kDriveSteerSpeed2, 0.f, 1000.f},
    {kDriveDriftSteer, kDriveDriftSteer + 2, 0.f, 90.f},
    {kDriveNitroSteerFactor, kDriveNitroSteerFactor, 0.f, 10.f},
    {kDriveRollStiffness, kDrivePitchStiffness, 0.f, 1.f},
};
constexpr float kMaxTorque = 100000.f;

bool refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// The whole part as bytes; empty when it cannot be read.
std::vector<uint8_t> readPart(CarDataManager& catalogue, int record, int part) {
    std::vector<uint8_t> bytes;
    if (part < 0) return bytes;
    uint32_t size = 0;
    // The false makes the pointer take over the reference from OpenPart without adding one, so
    // leaving the function releases the file.
    boost::intrusive_ptr<zorvik::io::IReadFile> file(catalogue.OpenPart(record, part, &size), false);
    if (!file) return bytes;
    bytes.resize(size);
    // A short read drops everything, so a half-filled buffer is not decoded; ReadDriveValues then
    // refuses the empty result.
    if (size != 0 && file->read(bytes.data(), size) != static_cast<zorvik::s32>(size)) bytes.clear();
    return bytes;
}

} // namespace

float DriveData::TorqueAt(float rpm) const {
    if (torque.empty()) return 0.f;
    const float x = (rpm - static_cast<float>(kTorqueFirstRpm)) / static_cast<float>(kTorqueStepRpm);
    // Written as a negation so that a NaN rpm also ends here instead of reaching the cast to
    // size_t.
    if (!(x > 0.f)) return torque.front();
    const size_t last = torque.size() - 1;
    // Keeps i + 1 inside the table and the cast in range for high rpm.
    if (x >= static_cast<float>(last)) return torque.back();
    // For 1250 rpm x is 2.5, so i is 2, t is 0.5 and the result lies midway between the entries of
    // 1200 and 1300 rpm.
    const size_t i = static_cast<size_t>(x);
    const float t = x - static_cast<float>(i);
    return torque[i] + (torque[i + 1] - torque[i]) * t;
}

const DriveData& DefaultDriveData() {
    static const DriveData data = makeDefault();
    return data;
}

bool ReadDriveValues(const uint8_t* bytes, size_t size, std::vector<float>& out, std::string* why) {
    out.clear();
    if (size < 1) return refuse(why, "the part is empty");
    const size_t count = bytes[0];
    // size is at least 1 here, so the subtraction cannot wrap. A count of 177 needs 1 + 4 x 177 =
    // 709 bytes; bytes beyond the count are ignored.
    if (size - 1 < count * 4) return refuse(why, "the part is shorter than its count of " + std::to_string(count));
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        // Builds the word from its lowest byte up, so neither the machine's byte order nor
        // alignment matters: 00 00 80 3F becomes 0x3F800000, which is 1.0.
        for (int b = 0; b < 4; ++b) word |= static_cast<uint32_t>(bytes[1 + 4 * i + static_cast<size_t>(b)]) << (8 * b);
        std::memcpy(&out[i], &word, 4);
    }
    return true;
}

// out is first written after the last refusal, so a false return leaves it as it was.
bool CheckDriveData(const std::vector<float>& drive, const std::vector<float>& torque, DriveData& out,
                    std::string* why) {
    if (drive.size() < static_cast<size_t>(kDriveValueCount))
        return refuse(why, "the drive part holds " + std::to_string(drive.size()) + " values, not " +
                               std::to_string(kDriveValueCount));
    if (torque.empty()) return refuse(why, "the torque part holds no value");
    // Needs to come before the clamping, because std::clamp hands a NaN back unchanged.
    for (size_t i = 0; i < drive.size(); ++i)
        if (!std::isfinite(drive[i])) return refuse(why, "drive value " + std::to_string(i) + " is not finite");
    for (size_t i = 0; i < torque.size(); ++i)
        if (!std::isfinite(torque[i])) return refuse(why, "torque value " + std::to_string(i) + " is not finite");
    const float gears = drive[kDriveGearCount];
    // A fraction is refused because GearCount and the loops below would cut it off: 6.5 would pass
    // for 6.
    if (!(gears >= 1.f && gears <= static_cast<float>(kMaxGears)) || gears != std::floor(gears))
        return refuse(why, "the gear count must be 1 to 8");
    struct Positive {
        int index;
        const char* name;
    };
    static const Positive positives[] = {
        {kDriveMass, "mass"},           {kDriveWheelRadius, "wheel radius"},
        {kDriveWheelbase, "wheelbase"}, {kDriveTrack, "track"},
        {kDriveTopSpeed, "top speed"},  {kDriveSpeedFactor, "speed factor"},
        {kDriveBoostedSpeedFactor, "boosted speed factor"},
    };
    // Refused and not clamped: the range table would lift a mass of 0 to 1 and let the car
    // through.
    for (const Positive& p : positives)
        if (!(drive[static_cast<size_t>(p.index)] > 0.f)) return refuse(why, std::string("the ") + p.name + " must be above 0");
    // Looks at the used gears alone, so a six-gear car may hold 0 for gears 7 and 8.
    for (int g = 0; g < static_cast<int>(gears); ++g)
        if (!(drive[static_cast<size_t>(kDriveGearRatios + g)] > 0.f))
            return refuse(why, "the ratio of gear " + std::to_string(g + 1) + " must be above 0");
    if (drive[kDriveMinRpm] < 0.f) return refuse(why, "the minimum rpm must not be negative");
    if (!(drive[kDriveRpmCeiling] > drive[kDriveMinRpm])) return refuse(why, "the rpm ceiling must lie above the minimum");
    std::copy(drive.begin(), drive.begin() + kDriveValueCount, out.values);
    // Values beyond what a car can be are brought to the nearest bound, so no step overflows.
    for (const DriveRange& r : kDriveRanges)
        for (int i = r.first; i <= r.last; ++i) out.values[i] = std::clamp(out.values[i], r.low, r.high);
    // The range table allows ratios down to 0, so used gears get a higher floor here: 0.2 becomes
    // 0.5, while unused slots are left alone.
    for (int g = 0; g < static_cast<int>(gears); ++g)
        out.values[kDriveGearRatios + g] = std::max(out.values[kDriveGearRatios + g], 0.5f);
    out.torque = torque;
    for (float& t : out.torque) t = std::clamp(t, 0.f, kMaxTorque);
    out.isDefault = false;
    return true;
}

DriveData LoadDriveData(CarDataManager& catalogue, int record) {
    const std::vector<uint8_t> driveBytes = readPart(catalogue, record, catalogue.GetDrivePart());
    const std::vector<uint8_t> torqueBytes = readPart(catalogue, record, catalogue.GetTorquePart());
    std::vector<float> drive, torque;
    std::string why;
    DriveData out;
    // A part with a count of 0 decodes without error; for the torque table and the drive values
    // alike, CheckDriveData is what refuses it. why keeps the reason of the stage that failed,
    // since later stages do not run.
    if (ReadDriveValues(driveBytes.data(), driveBytes.size(), drive, &why) &&
        ReadDriveValues(torqueBytes.data(), torqueBytes.size(), torque, &why) && CheckDriveData(drive, torque, out, &why))
        return out;
    zorvik::os::Log::writef(1, "car %i: drive data refused (%s); default data used", record, why.c_str());
    return DefaultDriveData();
}
