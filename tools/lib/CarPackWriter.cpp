/*
 * Expands one JSON description into 45 car files and nine traffic files. expandCarsDescription
 * reads the presets, overrides and word lists, then derives each car from a preset, its index and
 * its class, and measures the figures from the finished drive and torque values. Prices are handed
 * out again at the end, because that needs the figures of the whole catalogue. The build functions
 * turn the results into binary parts behind a small directory, and writeCarFiles begins writing
 * once the expansion has succeeded.
 */
#include "CarPackWriter.h"

#include "ContentFolder.h"
#include "ToolSupport.h"
#include "cars/CarPaintWriter.h"

#include "race/CarFileNames.h"
#include "race/DriveData.h"
#include "race/DriveFigures.h"
#include "scene/EffectCompiler.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace qxtools {

using namespace carfiles;

namespace {

// Copies the float's bit pattern into an integer, so floats get the same byte order as the other
// 32-bit values.
void putF32(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putU32(out, bits);
}

// Drive-part values by their description names: first index and number of values.
struct DriveField {
    const char* name;
    int index;
    // With 1 the description gives a plain number; with more it gives an array of exactly this
    // length, stored in consecutive slots from index.
    int count;
};
// readDrive accepts these names and no others, so a new drive value needs a row here before a
// description can set it.
constexpr DriveField kDriveFields[] = {
    {"mass", kDriveMass, 1},
    {"yawInertia", kDriveYawInertia, 1},
    {"wheelbase", kDriveWheelbase, 1},
    {"track", kDriveTrack, 1},
    {"wheelRadius", kDriveWheelRadius, 1},
    {"layout", kDriveLayout, 1},
    {"gearCount", kDriveGearCount, 1},
    {"gearRatios", kDriveGearRatios, kMaxGears},
    {"minRpm", kDriveMinRpm, 1},
    {"maxRpm", kDriveMaxRpm, 1},
    {"rpmCeiling", kDriveRpmCeiling, 1},
    {"rpmDrop", kDriveRpmDrop, 1},
    {"shiftMs", kDriveShiftMs, 1},
    {"brake", kDriveBrake, 1},
    {"drag", kDriveDrag, 1},
    {"rolling", kDriveRolling, 1},
    {"topSpeed", kDriveTopSpeed, 1},
    {"speedFactor", kDriveSpeedFactor, 1},
    {"boostedSpeedFactor", kDriveBoostedSpeedFactor, 1},
    {"nitroThrust", kDriveNitroThrust, 4},
    {"gripFront", kDriveGripFront, 1},
    {"gripRear", kDriveGripRear, 1},
    {"driftSlip", kDriveDriftSlip, 1},
    {"driftGrip", kDriveDriftGrip, 1},
    {"sideImpact", kDriveSideImpact, 1},
    {"spring", kDriveSpring, 1},
    {"damper", kDriveDamper, 1},
    {"suspensionRest", kDriveSuspensionRest, 1},
    {"suspensionTravel", kDriveSuspensionTravel, 1},
    {"wheelConstants", kDriveWheelConstants, 4},
    {"leanMax", kDriveLeanMax, 1},
    {"leanHeight", kDriveLeanHeight, 1},
    {"crashSpeed", kDriveCrashSpeed, 1},
    {"trafficSteerLimit", kDriveTrafficSteerLimit, 1},
    {"trafficBaseSpeed", kDriveTrafficBaseSpeed, 1},
    {"tiltFactor", kDriveTiltFactor, 1},
    {"accelReference", kDriveAccelReference, 1},
    {"steer", kDriveSteerStandstill, 5},
    {"driftSteer", kDriveDriftSteer, 3},
    {"nitroSteerFactor", kDriveNitroSteerFactor, 1},
    {"rollStiffness", kDriveRollStiffness, 1},
    {"pitchStiffness", kDrivePitchStiffness, 1},
};

// A preset of the description, read once.
struct Preset {
    // May stay empty after reading. That is refused when a car uses the preset, so a preset used
    // for traffic alone can leave it out.
    std::vector<int32_t> soundTypes;
    // Parameter number to value, laid over the derived parameters of each car that uses the
    // preset.
    std::map<int, int32_t> flags;
    // The value at class 1 and the step for each class above it.
    int32_t statsNumber[2] = {};
    // Values at class 1; each higher class adds 5, up to 100.
    int32_t stats[6] = {};
    int32_t menuOffset[3] = {};
    int32_t garageCamera[4] = {};
    // Holds kDriveValueCount values once readDrive has run, so it can be indexed by the kDrive
    // constants.
    std::vector<float> drive;
    float torquePeak = 0.f;
    float torquePeakRpm = 0.f;
    // Added to the drive part's top speed for each class above 1.
    float topSpeedPerClass = 0.f;
    // A fraction of the peak for each class above 1: 0.05 makes a class 3 car's torque 1.1 times
    // the preset's.
    float torquePerClass = 0.f;
};

// A whole number of the object, def when absent.
bool readInt(const Json::Value& v, const char* key, int32_t def, int32_t& out, std::string* error) {
    // Set before any check, so a missing key or a missing parent object such as "price" gives the
    // default.
    out = def;
    if (!v.isObject() || !v.isMember(key)) return true;
    if (!v[key].isInt()) return fail(error, std::string("\"") + key + "\" must be a whole number");
    out = v[key].asInt();
    return true;
}

bool readFloat(const Json::Value& v, const char* key, float& out, std::string* error) {
    // Unlike readInt, this leaves out as it was when the key is absent, so the field's initial
    // value acts as the default.
    if (!v.isObject() || !v.isMember(key)) return true;
    if (!v[key].isNumeric()) return fail(error, std::string("\"") + key + "\" must be a number");
    out = v[key].asFloat();
    return true;
}

bool readInts(const Json::Value& v, const char* key, int32_t* out, int count, bool required, std::string* error) {
    // An optional list that is absent succeeds and leaves the caller's values alone; a required
    // one reports the missing key.
    if (!v.isMember(key)) return !required || fail(error, std::string("\"") + key + "\" is missing");
    const Json::Value& list = v[key];
    if (!list.isArray() || static_cast<int>(list.size()) != count)
        return fail(error, std::string("\"") + key + "\" must be " + std::to_string(count) + " numbers");
    for (int k = 0; k < count; ++k) {
        if (!list[k].isInt()) return fail(error, std::string("\"") + key + "\" must hold whole numbers");
        out[k] = list[k].asInt();
    }
    return true;
}

bool readFlags(const Json::Value& v, std::map<int, int32_t>& out, std::string* error) {
    if (!v.isMember("flags")) return true;
    if (!v["flags"].isObject()) return fail(error, "\"flags\" must be an object");
    for (const std::string& key : v["flags"].getMemberNames()) {
        char* end = nullptr;
        const long n = std::strtol(key.c_str(), &end, 10);
        // The key must be a number to its last character and lie below kParamCount, because it
        // later indexes a car's parameter array directly.
        if (!end || *end || n < 0 || n >= kParamCount || !v["flags"][key].isInt())
            return fail(error, "flag \"" + key + "\" must name a parameter and hold a whole number");
        out[static_cast<int>(n)] = v["flags"][key].asInt();
    }
    return true;
}

bool readDrive(const Json::Value& v, std::vector<float>& out, std::string* error) {
    if (!v.isObject()) return fail(error, "\"drive\" must be an object");
    // Values the description does not name stay 0.
    out.assign(kDriveValueCount, 0.f);
    for (const std::string& key : v.getMemberNames()) {
        const DriveField* field = nullptr;
        for (const DriveField& f : kDriveFields)
            if (key == f.name) field = &f;
        // Refusing unknown names keeps a misspelt one from silently leaving its value at 0.
        if (!field) return fail(error, "unknown drive value \"" + key + "\"");
        const Json::Value& value = v[key];
        if (field->count == 1) {
            if (!value.isNumeric()) return fail(error, "drive value \"" + key + "\" must be a number");
            out[static_cast<size_t>(field->index)] = value.asFloat();
            continue;
        }
        if (!value.isArray() || static_cast<int>(value.size()) != field->count)
            return fail(error, "drive value \"" + key + "\" must be " + std::to_string(field->count) + " numbers");
        for (int k = 0; k < field->count; ++k) {
            if (!value[k].isNumeric()) return fail(error, "drive value \"" + key + "\" must hold numbers");
            out[static_cast<size_t>(field->index + k)] = value[k].asFloat();
        }
    }
    return true;
}

bool readPreset(const std::string& name, const Json::Value& v, Preset& p, std::string* error) {
    const std::string where = "preset \"" + name + "\": ";
    std::string inner;
    // The helpers leave their message in inner; this puts the preset's name in front, so the
    // caller knows which preset was wrong.
    auto failed = [&] { return fail(error, where + inner); };
    if (!v.isObject()) return fail(error, where + "not an object");
    if (!readDrive(v["drive"], p.drive, &inner)) return failed();
    const Json::Value& torque = v["torque"];
    if (!torque.isObject() || !torque["peak"].isNumeric() || !torque["peakRpm"].isNumeric())
        return fail(error, where + "\"torque\" needs \"peak\" and \"peakRpm\"");
    p.torquePeak = torque["peak"].asFloat();
    p.torquePeakRpm = torque["peakRpm"].asFloat();
    // Optional: without it both growth values stay 0 and each class drives with the preset's own
    // speed and torque.
    const Json::Value& scale = v["classScale"];
    if (!scale.isNull()) {
        if (!scale.isObject()) return fail(error, where + "\"classScale\" must be an object");
        if (!readFloat(scale, "topSpeed", p.topSpeedPerClass, &inner) ||
            !readFloat(scale, "torque", p.torquePerClass, &inner))
            return failed();
    }
    if (v.isMember("engineSoundTypes")) {
        const Json::Value& types = v["engineSoundTypes"];
        if (!types.isArray() || types.empty()) return fail(error, where + "\"engineSoundTypes\" must list types");
        for (const Json::Value& t : types) {
            if (!t.isInt()) return fail(error, where + "engine sound types are whole numbers");
            p.soundTypes.push_back(t.asInt());
        }
    }
    if (!readFlags(v, p.flags, &inner) || !readInts(v, "statsNumber", p.statsNumber, 2, false, &inner) ||
        !readInts(v, "stats", p.stats, 6, false, &inner) || !readInts(v, "menuOffset", p.menuOffset, 3, false, &inner) ||
        !readInts(v, "garageCamera", p.garageCamera, 4, false, &inner))
        return failed();
    return true;
}

// N·m every 100 rpm from 1000 rpm to the drive part's maximum: rising from 70 % to the peak at
// the peak's engine speed, then falling to 75 % at the maximum.
bool torqueTable(const Preset& p, float scale, std::vector<float>& out, std::string* error) {
    const float maxRpm = p.drive[kDriveMaxRpm];
    if (maxRpm < kTorqueFirstRpm) return fail(error, "\"maxRpm\" must be at least 1000");
    // Both ends are included: a maximum of 8000 rpm gives (8000 - 1000) / 100 + 1 = 71 values. A
    // maximum between two steps ends the table at the lower one.
    const int count = static_cast<int>((maxRpm - kTorqueFirstRpm) / kTorqueStepRpm) + 1;
    // buildFloatPart stores the count in a single byte and would cut off a longer table.
    if (count > 255) return fail(error, "the torque table would need more than 255 values");
    const float peak = p.torquePeak * scale;
    out.clear();
    for (int k = 0; k < count; ++k) {
        const float rpm = static_cast<float>(kTorqueFirstRpm + k * kTorqueStepRpm);
        float f;
        // With the peak at 5000 rpm and a maximum of 9000, 3000 rpm gives 0.7 + 0.3 * 2000 / 4000
        // = 0.85 and 7000 rpm gives 1 - 0.25 * 2000 / 4000 = 0.875. The test for a peak at or
        // below the first step and the lower bound of 1 on the divisor both prevent a division by
        // zero.
        if (rpm <= p.torquePeakRpm)
            f = p.torquePeakRpm <= kTorqueFirstRpm ? 1.f : 0.7f + 0.3f * (rpm - kTorqueFirstRpm) / (p.torquePeakRpm - kTorqueFirstRpm);
        else
            f = 1.f - 0.25f * (rpm - p.torquePeakRpm) / std::max(1.f, maxRpm - p.torquePeakRpm);
        // Rounded to one decimal place, so 340.26 becomes 340.3.
        out.push_back(std::round(peak * f * 10.f) / 10.f);
    }
    return true;
}

bool readRumble(const Json::Value& v, EngineSoundLayerParams& r, std::string* error) {
    if (!v.isObject() || !v["sound"].isInt() || !v["lowRevs"].isInt() || !v["fullVolumeRevs"].isInt() ||
        !v["highRevs"].isInt() || !v["blendStart"].isNumeric() || !v["blendEnd"].isNumeric())
        return fail(error, "a rumble record needs \"sound\", \"lowRevs\", \"fullVolumeRevs\", \"highRevs\", "
                           "\"blendStart\" and \"blendEnd\"");
    r.soundId = v["sound"].asInt();
    r.lowRevs = v["lowRevs"].asInt();
    r.fullVolumeRevs = v["fullVolumeRevs"].asInt();
    r.highRevs = v["highRevs"].asInt();
    r.blendStart = v["blendStart"].asFloat();
    r.blendEnd = v["blendEnd"].asFloat();
    return true;
}

bool readWords(const Json::Value& v, const char* key, std::vector<std::string>& out, std::string* error) {
    const Json::Value& list = v[key];
    // An empty list is refused because the cars pick their words by index modulo the list's size.
    if (!list.isArray() || list.empty()) return fail(error, std::string("\"") + key + "\" must list words");
    for (const Json::Value& w : list) {
        if (!w.isString() || w.asString().empty()) return fail(error, std::string("\"") + key + "\" holds words");
        out.push_back(w.asString());
    }
    return true;
}

// The figures of a car's drive and torque parts as the race's model drives them; cars of one preset
// and class share their parts, so each distinct pair is measured once a process.
bool measureFigures(const std::vector<float>& drive, const std::vector<float>& torque, DriveFigures& out,
                    std::string* error) {
    // Keyed by the exact float values, so the smallest difference in either part leads to a new
    // measurement. The map is shared by all calls without a lock, and failures are not kept in it.
    static std::map<std::pair<std::vector<float>, std::vector<float>>, DriveFigures> measured;
    const auto key = std::make_pair(drive, torque);
    if (const auto it = measured.find(key); it != measured.end()) {
        out = it->second;
        return true;
    }
    DriveData data;
    std::string why;
    // The same check also fills data, which the measurement below works on.
    if (!CheckDriveData(drive, torque, data, &why)) return fail(error, "the drive data would be refused: " + why);
    out = MeasureDriveFigures(data);
    measured.emplace(key, out);
    return true;
}

// Keeps two decimal places in a whole number: 3.456 becomes 346.
int32_t hundredths(float v) { return static_cast<int32_t>(std::lround(v * 100.f)); }

// The statistics the menus show (parameters 32 to 37 and the 0-60 mph time): the model's own
// figures; a time never reached is none (-1).
void writeFigures(const DriveFigures& f, int32_t* q) {
    q[kParamFigures + kStatAcceleration] = f.zeroTo100Kmh > 0.f ? hundredths(f.zeroTo100Kmh) : -1;
    q[kParamFigures + kStatTopSpeed] = static_cast<int32_t>(std::lround(f.topSpeedKmh));
    // Has no measured figure behind it, so it is the same for each car.
    q[kParamFigures + kStatPercent] = -1;
    q[kParamFigures + kStatNitroSpeed] = static_cast<int32_t>(std::lround(f.nitroSpeedKmh));
    q[kParamFigures + kStatGrip] = hundredths(f.gripG);
    q[kParamFigures + kStatPower] = static_cast<int32_t>(std::lround(f.powerHp));
    q[kParamAcceleration60Mph] = f.zeroTo60Mph > 0.f ? hundredths(f.zeroTo60Mph) : -1;
}

// How a car does in the four figures the menus show, 0 (the catalogue's worst in each) to 1 (its
// best in each): the mean of its places between the worst and the best car. A car at least as
// good in every figure as another scores at least as much.
std::vector<double> performanceScores(const std::vector<CarFileContents>& cars) {
    struct Figure {
        int stat;
        bool lowerIsBetter;
    };
    const Figure figures[] = {{kStatAcceleration, true}, {kStatTopSpeed, false}, {kStatNitroSpeed, false}, {kStatGrip, false}};
    std::vector<double> scores(cars.size(), 0.0);
    for (const Figure& f : figures) {
        // A time never reached (-1) counts as the slowest.
        auto value = [&](const CarFileContents& car) {
            // Turns each figure so that larger is better: 3.46 s is stored as 346 and compares as
            // -346, below a quicker car's -300.
            const int32_t v = car.params[kParamFigures + f.stat];
            return f.lowerIsBetter ? (v < 0 ? -1e9 : -double(v)) : double(v);
        };
        // Start values beyond anything value can return, so the first car replaces both.
        double lo = 1e18, hi = -1e18;
        for (const CarFileContents& car : cars) lo = std::min(lo, value(car)), hi = std::max(hi, value(car));
        // Each of the four figures adds at most a quarter: a top speed of 250 between 200 and 300
        // adds 0.5 / 4 = 0.125. If all cars are equal in a figure it adds nothing, which also
        // avoids dividing by zero.
        for (size_t i = 0; i < cars.size(); ++i)
            scores[i] += hi > lo ? (value(cars[i]) - lo) / (hi - lo) / 4.0 : 0.0;
    }
    return scores;
}

// The description's prices, cheapest first, go to the cars in the order of their performance
// (equal scores in index order): a dearer car is never worse in every shown figure than a cheaper
// one, and the catalogue keeps its prices.
void assignPricesByPerformance(std::vector<CarFileContents>& cars) {
    // Needs the prices and the measured figures of all cars in place. Prices of 30000, 10000 and
    // 20000 with scores of 0.2, 0.9 and 0.5 become 10000, 30000 and 20000. A price set through a
    // flag joins this pool too and may end up on another car.
    std::vector<int32_t> prices;
    for (const CarFileContents& car : cars) prices.push_back(car.params[kParamPrice]);
    std::sort(prices.begin(), prices.end());
    const std::vector<double> scores = performanceScores(cars);
    std::vector<size_t> order(cars.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The order must be stable, or cars with equal scores could swap prices.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] < scores[b]; });
    for (size_t rank = 0; rank < order.size(); ++rank) cars[order[rank]].params[kParamPrice] = prices[rank];
}

} // namespace

// Writes a 16-bit part count, six bytes per part (a 32-bit offset and a 16-bit zero) and then the
// parts end to end. A negative partCount means the real number; any other value is written as
// given, while the directory still lists the parts passed in.
std::string buildPackFile(const std::vector<std::string>& parts, int partCount) {
    std::string out;
    putU16(out, static_cast<uint32_t>(partCount < 0 ? parts.size() : static_cast<size_t>(partCount)));
    // Offsets count from the first byte after the directory. Two parts of 5 and 3 bytes get the
    // offsets 0 and 5 in a file of 2 + 12 + 8 = 22 bytes.
    uint32_t offset = 0;
    for (const std::string& part : parts) {
        putU32(out, offset);
        putU16(out, 0);
        offset += static_cast<uint32_t>(part.size());
    }
    for (const std::string& part : parts) out += part;
    return out;
}

std::string buildParamPart(const int32_t (&params)[kParamCount], const EngineSoundLayerParams* rumble) {
    // One zero byte comes before the parameters, so parameter n starts at byte 1 + 4 * n.
    std::string out(1, '\0');
    for (int32_t p : params) putU32(out, static_cast<uint32_t>(p));
    // The record adds 24 bytes at the end. Nothing earlier in the part announces it, so the length
    // alone tells whether it is there.
    if (rumble) {
        putU32(out, static_cast<uint32_t>(rumble->soundId));
        putU32(out, static_cast<uint32_t>(rumble->lowRevs));
        putU32(out, static_cast<uint32_t>(rumble->fullVolumeRevs));
        putU32(out, static_cast<uint32_t>(rumble->highRevs));
        putF32(out, rumble->blendStart);
        putF32(out, rumble->blendEnd);
    }
    return out;
}

std::string buildFloatPart(const std::vector<float>& values) {
    std::string out;
    // The count takes one byte, so values beyond the 255th are dropped. Four values make a part of
    // 1 + 4 * 4 = 17 bytes.
    const size_t count = std::min<size_t>(values.size(), 255);
    putU8(out, static_cast<uint32_t>(count));
    for (size_t k = 0; k < count; ++k) putF32(out, values[k]);
    return out;
}

std::string buildTextPart(const PackTexts& pairs) {
    std::string out;
    putU32(out, kTextPairCount);
    // Always writes kTextPairCount pairs: missing ones become two empty texts and surplus ones are
    // left out.
    for (int k = 0; k < kTextPairCount; ++k) {
        const std::string none;
        const std::string* texts[2] = {&none, &none};
        if (k < static_cast<int>(pairs.size())) {
            texts[0] = &pairs[static_cast<size_t>(k)].first;
            texts[1] = &pairs[static_cast<size_t>(k)].second;
        }
        for (const std::string* text : texts) {
            // The length leaves out the closing zero, which follows non-empty texts alone. "Ab"
            // takes 4 + 3 bytes, an empty text just the 4 bytes of its length.
            putU32(out, static_cast<uint32_t>(text->size()));
            if (text->empty()) continue;
            out += *text;
            out.push_back('\0');
        }
    }
    return out;
}

std::string buildCarFile(const CarFileContents& car) {
    // Sized by the layout and filled by position. A part not assigned below stays empty but still
    // gets its directory entry, so the other parts keep their numbers.
    std::vector<std::string> parts(static_cast<size_t>(kCarPartLayout.partCount));
    parts[static_cast<size_t>(kCarPartLayout.paramPart)] = buildParamPart(car.params, car.rumble ? &*car.rumble : nullptr);
    parts[static_cast<size_t>(kCarPartLayout.drivePart)] = buildFloatPart(car.drive);
    parts[static_cast<size_t>(kCarPartLayout.torquePart)] = buildFloatPart(car.torque);
    parts[static_cast<size_t>(kCarPartLayout.paintPart)] = car.paint;
    parts[static_cast<size_t>(kCarPartLayout.textPart)] = buildTextPart(car.texts);
    return buildPackFile(parts);
}

std::string buildTrafficFile(const std::vector<float>& drive, const std::vector<float>& torque) {
    // Traffic uses a layout of its own and has its drive and torque parts filled; the vehicle's
    // parameters, paint and texts are not written.
    std::vector<std::string> parts(static_cast<size_t>(kTrafficPartLayout.partCount));
    parts[static_cast<size_t>(kTrafficPartLayout.drivePart)] = buildFloatPart(drive);
    parts[static_cast<size_t>(kTrafficPartLayout.torquePart)] = buildFloatPart(torque);
    return buildPackFile(parts);
}

bool expandCarsDescription(const std::string& jsonPath, CarCatalogue& out, std::string* error) {
    Json::Value d;
    if (!scene::readJsonFile(jsonPath, d, error)) return false;
    if (!d.isObject()) return fail(error, jsonPath + ": not a JSON object");
    std::string inner;
    auto failed = [&] { return fail(error, jsonPath + ": " + inner); };

    // Must stay unchanged once read: order, carPreset and tp hold pointers to its elements.
    std::map<std::string, Preset> presets;
    if (!d["presets"].isObject()) return fail(error, jsonPath + ": \"presets\" must be an object");
    for (const std::string& name : d["presets"].getMemberNames())
        if (!readPreset(name, d["presets"][name], presets[name], &inner)) return failed();
    // Gives null for an unknown name and for a value that is no string, so callers need a single
    // check.
    auto preset = [&](const Json::Value& name) -> const Preset* {
        const auto it = name.isString() ? presets.find(name.asString()) : presets.end();
        return it == presets.end() ? nullptr : &it->second;
    };

    std::vector<std::string> makers, models, palette;
    if (!readWords(d, "makers", makers, &inner) || !readWords(d, "models", models, &inner) ||
        !readWords(d, "palette", palette, &inner))
        return failed();
    std::vector<const Preset*> order;
    for (const Json::Value& name : d["presetOrder"]) {
        if (!preset(name)) return fail(error, jsonPath + ": \"presetOrder\" names an unknown preset");
        order.push_back(preset(name));
    }
    if (order.empty()) return fail(error, jsonPath + ": \"presetOrder\" must name presets");

    // Overrides by car index: a preset and extra parameter values.
    std::vector<const Preset*> carPreset(kCarFileCount, nullptr);
    std::vector<std::map<int, int32_t>> carFlags(kCarFileCount);
    for (const Json::Value& o : d["overrides"]) {
        if (!o["cars"].isArray()) return fail(error, jsonPath + ": an override needs \"cars\"");
        // An override may carry flags without a preset; the null pointer then leaves the car's
        // preset as it was.
        const Preset* p = o.isMember("preset") ? preset(o["preset"]) : nullptr;
        if (o.isMember("preset") && !p) return fail(error, jsonPath + ": an override names an unknown preset");
        std::map<int, int32_t> flags;
        if (!readFlags(o, flags, &inner)) return failed();
        for (const Json::Value& c : o["cars"]) {
            if (!c.isInt() || c.asInt() < 0 || c.asInt() >= kCarFileCount)
                return fail(error, jsonPath + ": override car indices are 0 to 44");
            const size_t i = static_cast<size_t>(c.asInt());
            if (p) carPreset[i] = p;
            // Overrides apply in the order listed. For a car named twice, the later preset wins
            // and the flags merge, with the later value winning for the same parameter.
            for (const auto& [n, value] : flags) carFlags[i][n] = value;
        }
    }

    std::map<int32_t, EngineSoundLayerParams> rumbles;
    if (d.isMember("rumble")) {
        if (!d["rumble"].isObject()) return fail(error, jsonPath + ": \"rumble\" must be an object");
        for (const std::string& key : d["rumble"].getMemberNames()) {
            char* end = nullptr;
            const long type = std::strtol(key.c_str(), &end, 10);
            if (!end || *end || key.empty()) return fail(error, jsonPath + ": rumble keys are engine sound types");
            EngineSoundLayerParams r;
            if (!readRumble(d["rumble"][key], r, &inner)) return failed();
            // Keyed by engine sound type and not by car, so all cars that end up with this type
            // share the record.
            rumbles[static_cast<int32_t>(type)] = r;
        }
    }

    int32_t firstId = 0, classCount = 10, customFrom = 0, priceBase = 0, pricePerClass = 0, pricePerIndex = 0,
            starsPerClass = 0, starsPerIndex = 0;
    if (!readInt(d, "firstId", 0, firstId, &inner) || !readInt(d, "classCount", 10, classCount, &inner) ||
        !readInt(d, "customColoursFromClass", 0, customFrom, &inner) ||
        !readInt(d["price"], "base", 0, priceBase, &inner) || !readInt(d["price"], "perClass", 0, pricePerClass, &inner) ||
        !readInt(d["price"], "perIndex", 0, pricePerIndex, &inner) ||
        !readInt(d["stars"], "perClass", 0, starsPerClass, &inner) ||
        !readInt(d["stars"], "perIndex", 0, starsPerIndex, &inner))
        return failed();
    // With no more classes than cars, no class is left empty and the division below keeps each
    // class between 1 and classCount.
    if (classCount < 1 || classCount > kCarFileCount) return fail(error, jsonPath + ": \"classCount\" is 1 to 45");
    // An index outside the catalogue simply matches no car.
    std::vector<int> bought;
    for (const Json::Value& b : d["boughtCars"]) {
        if (!b.isInt()) return fail(error, jsonPath + ": \"boughtCars\" lists car indices");
        bought.push_back(b.asInt());
    }

    // The decal data every car's paint part carries.
    std::string paint;
    if (d.isMember("decals")) {
        cars::DecalSetDescription decals;
        if (!cars::readDecalSet(d["decals"], decals, &inner)) return failed();
        paint = cars::buildDecalData(decals);
    }
    // Results start to fill here, so a failure further down leaves out incomplete, and callers
    // must not use it after false.
    out.cars.assign(kCarFileCount, CarFileContents());
    for (int i = 0; i < kCarFileCount; ++i) {
        CarFileContents& car = out.cars[static_cast<size_t>(i)];
        // A car without an override takes the presets in turn: with three in the order, car 7 gets
        // the one at 7 % 3 = 1.
        const Preset& p = carPreset[static_cast<size_t>(i)] ? *carPreset[static_cast<size_t>(i)]
                                                            : *order[static_cast<size_t>(i) % order.size()];
        if (p.soundTypes.empty()) return fail(error, jsonPath + ": a car preset needs \"engineSoundTypes\"");
        // Spreads the classes evenly by index. With 10 classes, cars 0 to 4 are class 1, car 5 is
        // 1 + 50 / 45 = 2 and car 44 is 1 + 440 / 45 = 10.
        const int cls = 1 + i * classCount / kCarFileCount;
        int32_t* q = car.params;
        q[kParamId] = firstId + i;
        q[kParamStatsNumber] = p.statsNumber[0] + p.statsNumber[1] * (cls - 1);
        const int32_t price = priceBase + pricePerClass * (cls - 1) + pricePerIndex * i;
        // Rounds to the nearest 500: 12300 becomes 12550 / 500 * 500 = 12500, while 12200 becomes
        // 12000. This is a provisional price that goes into the later redistribution.
        q[kParamPrice] = (price + 250) / 500 * 500;
        q[kParamEngineSoundType] = p.soundTypes[static_cast<size_t>(i) % p.soundTypes.size()];
        q[kParamClass] = cls;
        for (int k = 0; k < 3; ++k) q[kParamMenuOffset + k] = p.menuOffset[k];
        for (int k = 0; k < 4; ++k) q[kParamGarageCamera + k] = p.garageCamera[k];
        // A base of 80 in class 6 would give 105 and is held at 100.
        for (int k = 0; k < 6; ++k) q[kParamStats + k] = std::min(100, p.stats[k] + 5 * (cls - 1));
        // The first three pages are on for each car, the rest just for cars with an even index.
        for (int k = 0; k < kDecalPageCount; ++k) q[kParamDecalPages + k] = k < 3 || i % 2 == 0 ? 1 : 0;
        q[kParamPaintPreset] = 0;
        q[kParamDecal] = -1;
        // A customColoursFromClass of 0, the default, turns this off for all classes.
        q[kParamCustomColours] = customFrom > 0 && cls >= customFrom ? 1 : 0;
        for (int k = 0; k < kKitCount; ++k) q[kParamKitLevels + k] = -1;
        // The index part repeats every three cars. With 10 stars per class and 2 per index, car 7
        // of class 2 needs 10 + 2 * 1 = 12.
        q[kParamStarsNeeded] = starsPerClass * (cls - 1) + starsPerIndex * (i % 3);
        // The opponents draw from the first 3 + i mod 8 sets; the paint page offers all ten, so each
        // set has its colours.
        q[kParamPaintPresetCount] = 3 + i % 8;
        for (int c = 0; c < kMaxPaintPresets; ++c)
            for (int layer = 0; layer < 3; ++layer) {
                // Car 2, set 1, layer 2 gives 6 + 1 + 10 = 17, which is entry 5 of a palette of
                // 12. The wrap lets a palette of any length serve.
                const std::string& hex = palette[static_cast<size_t>(i * 3 + c + layer * 5) % palette.size()];
                // Each set takes three consecutive parameters, one per layer, so set c begins at 3
                // * c.
                q[kParamPaintPresets + 3 * c + layer] = static_cast<int32_t>(std::strtoul(hex.c_str(), nullptr, 16));
            }
        q[kParamCustomColour] = 0xFFFFFF;
        q[kParamCustomColour + 1] = 0x202020;
        q[kParamCustomColour + 2] = 0x808080;
        // Flags replace the values derived so far, and the car's own come last so that they win
        // over the preset's. The parameters written further down, the initial state and the
        // measured figures, replace any flag for them.
        for (const auto& [n, value] : p.flags) q[n] = value;
        for (const auto& [n, value] : carFlags[static_cast<size_t>(i)]) q[n] = value;
        const bool isBought = std::find(bought.begin(), bought.end(), i) != bought.end();
        // Reads the star count after the flags, so a flag that sets it to 0 also changes the
        // state. A bought car gets 3 whatever its stars.
        q[kParamInitialState] = isBought ? 3 : q[kParamStarsNeeded] == 0 ? 2 : 0;

        // Uses the sound type as the flags left it, so an override of the type also changes the
        // rumble record.
        if (const auto it = rumbles.find(q[kParamEngineSoundType]); it != rumbles.end()) car.rumble = it->second;
        car.drive = p.drive;
        // Class 1 keeps the preset's speed. A preset of 60 with 2 per class gives class 4 a speed
        // of 66, and the gear ratios below are then multiplied by 66 / 60 = 1.1. A preset speed of
        // 0 skips that step, as it would divide by zero.
        car.drive[kDriveTopSpeed] += p.topSpeedPerClass * static_cast<float>(cls - 1);
        // The gearing grows with the class's top speed, so the top gear still reaches it.
        if (p.drive[kDriveTopSpeed] > 0.f)
            for (int g = 0; g < kMaxGears; ++g)
                car.drive[kDriveGearRatios + g] *= car.drive[kDriveTopSpeed] / p.drive[kDriveTopSpeed];
        if (!torqueTable(p, 1.f + p.torquePerClass * static_cast<float>(cls - 1), car.torque, &inner)) return failed();
        DriveFigures figures;
        // Has to follow the scaling of speed, gears and torque, so that the shown figures belong
        // to the values written into the file.
        if (!measureFigures(car.drive, car.torque, figures, &inner))
            return fail(error, jsonPath + ": car " + std::to_string(i) + ": " + inner);
        writeFigures(figures, q);
        car.paint = paint;
        // Pair 1 carries maker and model and the other pairs stay empty. The maker changes with
        // each car and the model after a full round of makers: with five makers, car 7 gets maker
        // 2 and model 1.
        car.texts.assign(kTextPairCount, {});
        car.texts[1] = {makers[static_cast<size_t>(i) % makers.size()],
                        models[static_cast<size_t>(i) / makers.size() % models.size()]};
    }

    // Waits for the loop to end, because a car's score depends on the best and worst of the whole
    // catalogue.
    assignPricesByPerformance(out.cars);

    const Json::Value& traffic = d["traffic"];
    const Preset* tp = traffic.isObject() ? preset(traffic["preset"]) : nullptr;
    if (!tp) return fail(error, jsonPath + ": \"traffic\" needs a known \"preset\"");
    if (!traffic["vehicles"].isArray() || traffic["vehicles"].size() != static_cast<Json::ArrayIndex>(kTrafficFileCount))
        return fail(error, jsonPath + ": \"traffic\" needs nine \"vehicles\"");
    out.traffic.assign(kTrafficFileCount, CarFileContents());
    for (int v = 0; v < kTrafficFileCount; ++v) {
        const Json::Value& vehicle = traffic["vehicles"][v];
        if (!vehicle["steerLimit"].isNumeric() || !vehicle["baseSpeed"].isNumeric())
            return fail(error, jsonPath + ": a traffic vehicle needs \"steerLimit\" and \"baseSpeed\"");
        CarFileContents& t = out.traffic[static_cast<size_t>(v)];
        // The vehicles share one preset at its class 1 strength and differ in the two values set
        // below. Their figures are not measured and their parameters keep the defaults.
        t.drive = tp->drive;
        t.drive[kDriveTrafficSteerLimit] = vehicle["steerLimit"].asFloat();
        t.drive[kDriveTrafficBaseSpeed] = vehicle["baseSpeed"].asFloat();
        if (!torqueTable(*tp, 1.f, t.torque, &inner)) return failed();
    }
    return true;
}

bool writeCarFiles(const std::string& jsonPath, const std::string& outDir, std::string* error) {
    CarCatalogue catalogue;
    // The whole catalogue is expanded first, so a faulty description writes no file.
    if (!expandCarsDescription(jsonPath, catalogue, error)) return false;
    std::error_code ec;
    // The result is not checked here; if the folder is missing, the first writeWholeFile fails and
    // reports it.
    std::filesystem::create_directories(outDir, ec);
    const std::filesystem::path dir(outDir);
    // Car i goes to the i-th name of the list. A failure stops the run, and files already written
    // stay.
    for (int i = 0; i < kCarFileCount; ++i)
        if (!writeWholeFile((dir / kCarFileNames[i]).string(), buildCarFile(catalogue.cars[static_cast<size_t>(i)]), error))
            return false;
    for (int v = 0; v < kTrafficFileCount; ++v) {
        const CarFileContents& t = catalogue.traffic[static_cast<size_t>(v)];
        if (!writeWholeFile((dir / kTrafficFileNames[v]).string(), buildTrafficFile(t.drive, t.torque), error))
            return false;
    }
    return true;
}

} // namespace qxtools
