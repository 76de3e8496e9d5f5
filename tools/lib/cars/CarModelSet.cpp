/*
 * Turns a cars description into the model and texture files of its vehicles. The description is
 * expanded into a catalogue; each car's drive data, parameters and the "carModels" overrides
 * become a CarModelParams, which goes to the model writer and then the texture writer. Traffic
 * vehicles follow with fixed proportions and colours, then the decal atlases if described, then
 * the reflection images the cars share. The first failure ends the run with its error text, and
 * files written before it stay on disk.
 */
#include "cars/CarModelSet.h"

#include "ToolSupport.h"
#include "cars/CarPaintWriter.h"

#include "race/CarFileNames.h"
#include "scene/EffectCompiler.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qxtools::cars {

namespace {

// A number member in [lo, hi], or the default when absent.
bool number(const Json::Value& models, const char* name, double lo, double hi, double& value, std::string* error) {
    // An absent member leaves value untouched, so the caller must have put the default in it
    // beforehand.
    if (!models.isObject() || !models.isMember(name)) return true;
    const Json::Value& v = models[name];
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!v.isNumeric() || !(v.asDouble() >= lo && v.asDouble() <= hi))
        return fail(error, std::string("carModels.") + name + ": a number from " + std::to_string(lo) + " to " +
                               std::to_string(hi));
    value = v.asDouble();
    return true;
}

// The silhouette of entry i of a list of style names ("classStyles", "trafficStyles"), or the
// fallback when the list is absent.
bool styleAt(const Json::Value& models, const char* name, int i, CarBodyStyle fallback, CarBodyStyle& out,
             std::string* error) {
    out = fallback;
    if (!models.isObject() || !models.isMember(name)) return true;
    const Json::Value& list = models[name];
    if (!list.isArray() || list.empty()) return fail(error, std::string("carModels.") + name + ": a list of style names");
    // An index past the end takes the last entry, so a short list covers the remaining vehicles:
    // with three styles and i = 7, min(7, 2) picks the third. The list is known not to be empty
    // here, and i must not be negative.
    const Json::Value& entry = list[static_cast<Json::ArrayIndex>(std::min<int>(i, static_cast<int>(list.size()) - 1))];
    if (!entry.isString() || !carBodyStyleFromName(entry.asString(), out))
        return fail(error, std::string("carModels.") + name +
                               ": styles are hatch, saloon, muscle, coupe, wedge, bike, van or truck");
    return true;
}

// Classes 1 to 10: small hatches, saloons, muscle cars, coupes, then wedge-shaped supercars.
constexpr CarBodyStyle kClassStyles[10] = {CarBodyStyle::Hatch,  CarBodyStyle::Hatch, CarBodyStyle::Saloon,
                                           CarBodyStyle::Saloon, CarBodyStyle::Muscle, CarBodyStyle::Muscle,
                                           CarBodyStyle::Coupe,  CarBodyStyle::Coupe, CarBodyStyle::Wedge,
                                           CarBodyStyle::Wedge};

} // namespace

// Works in a fixed order: checks, reset, overrides, sizes from drive data, style, and last the
// two-wheeler changes, which replace some earlier results. After a failure out may be partly
// filled and should not be used.
bool carModelParamsOf(const CarFileContents& car, int i, const Json::Value& models, CarModelParams& out,
                      std::string* error) {
    using namespace carfiles;
    if (i < 0 || i >= kCarFileCount) return fail(error, "car model: no car file " + std::to_string(i));
    if (!models.isNull() && !models.isObject()) return fail(error, "carModels must be an object");
    std::string_view file = kCarFileNames[i];
    // Clears what an earlier car left in out and sets the defaults that the number() calls below
    // keep when a member is absent.
    out = CarModelParams();
    out.BaseName = std::string(file.substr(0, file.rfind('.')));
    // These three are ratios used only below; the other overrides are written straight into out.
    double lengthOverWheelbase = 1.62, widthOverTrack = 1.18, twoWheelerWidth = 0.45;
    if (!number(models, "lengthOverWheelbase", 1.0, 4.0, lengthOverWheelbase, error) ||
        !number(models, "widthOverTrack", 0.5, 3.0, widthOverTrack, error) ||
        !number(models, "twoWheelerWidth", 0.1, 1.0, twoWheelerWidth, error) ||
        !number(models, "bodyHeight", 10, 400, out.BodyHeight, error) ||
        !number(models, "cabinHeight", 10, 400, out.CabinHeight, error) ||
        !number(models, "rideHeight", 0, 200, out.RideHeight, error) ||
        !number(models, "wheelWidth", 2, 100, out.WheelWidth, error))
        return false;
    // A drive entry that is missing, zero or negative gives the fallback, so a sparse car file
    // still gets usable sizes.
    auto drive = [&](int index, double fallback) {
        return index < static_cast<int>(car.drive.size()) && car.drive[index] > 0 ? car.drive[index] : fallback;
    };
    // Drive lengths are scaled by 100 into model units: a wheelbase of 2.7 becomes 270, and with
    // the default ratio the body is 270 * 1.62 = 437.4 long.
    out.Wheelbase = drive(kDriveWheelbase, 2.7) * 100.0;
    out.Track = drive(kDriveTrack, 1.6) * 100.0;
    out.WheelRadius = drive(kDriveWheelRadius, 0.34) * 100.0;
    out.BodyLength = out.Wheelbase * lengthOverWheelbase;
    out.BodyWidth = out.Track * widthOverTrack;
    // The clamp keeps cls - 1 a valid index into kClassStyles: class 0 is treated as 1 (Hatch),
    // class 12 as 10 (Wedge).
    const int cls = std::max(1, std::min(10, static_cast<int>(car.params[kParamClass])));
    if (!styleAt(models, "classStyles", cls - 1, kClassStyles[cls - 1], out.Style, error)) return false;
    // Runs after the general sizing because it narrows the width already derived from the track,
    // then derives a new track from that. With a track of 160 the width goes from 188.8 to 84.96
    // and the track to about 51. The length ratio and the class style are replaced here, though a
    // bad "classStyles" entry has already failed the car.
    if (car.params[kParamTwoWheeler] == 1) {
        // Two-wheelers: a narrow body over wheels close together, the wheels out in front and behind.
        out.BodyWidth *= twoWheelerWidth;
        out.Track = out.BodyWidth * 0.6;
        out.BodyLength = out.Wheelbase * 1.3;
        out.Style = CarBodyStyle::Bike;
    }
    // The preset is read as packed 0xRRGGBB, each cast keeping the low byte of the shifted value:
    // 0xE6B414 gives 230, 180, 20.
    const uint32_t paint = static_cast<uint32_t>(car.params[kParamPaintPresets]);
    out.BodyColour = {static_cast<uint8_t>(paint >> 16), static_cast<uint8_t>(paint >> 8), static_cast<uint8_t>(paint)};
    out.DriverPoses = car.params[kParamDriverPoses] == 1;
    return true;
}

bool writeCatalogueModels(const std::string& jsonPath, const std::string& modelDir, const std::string& textureDir,
                          std::string* error) {
    Json::Value description;
    if (!scene::readJsonFile(jsonPath, description, error)) return false;
    CarCatalogue catalogue;
    if (!expandCarsDescription(jsonPath, catalogue, error)) return false;
    const Json::Value models = description.get("carModels", Json::Value());
    // The position in the catalogue also picks the file name, so reordering cars changes which
    // model each one is written to. More cars than file names fail in carModelParamsOf.
    for (size_t i = 0; i < catalogue.cars.size(); ++i) {
        CarModelParams params;
        if (!carModelParamsOf(catalogue.cars[i], static_cast<int>(i), models, params, error) ||
            !writeCarModels(params, modelDir, error) || !writeCarTextures(params, textureDir, error))
            return false;
    }
    // The traffic vehicles: one model each, sized by their drive data, with a "Shadow" node.
    static const std::array<uint8_t, 3> kTrafficColours[carfiles::kTrafficFileCount] = {
        {230, 180, 20}, {70, 120, 200}, {40, 40, 45}, {240, 200, 30}, {150, 30, 40},
        {200, 200, 205}, {20, 90, 60}, {120, 120, 130}, {235, 235, 235}};
    // The slow first vehicle is a lorry; vans, hatches and saloons make the rest.
    static const CarBodyStyle kTrafficStyles[carfiles::kTrafficFileCount] = {
        CarBodyStyle::Truck, CarBodyStyle::Hatch, CarBodyStyle::Saloon, CarBodyStyle::Van,   CarBodyStyle::Saloon,
        CarBodyStyle::Hatch, CarBodyStyle::Muscle, CarBodyStyle::Van,   CarBodyStyle::Saloon};
    // Bounded by both counts: vehicles beyond the traffic file names are ignored, and a shorter
    // list writes fewer models.
    for (size_t i = 0; i < catalogue.traffic.size() && i < static_cast<size_t>(carfiles::kTrafficFileCount); ++i) {
        const std::vector<float>& drive = catalogue.traffic[i].drive;
        auto value = [&](int index, double fallback) {
            return index < static_cast<int>(drive.size()) && drive[index] > 0 ? drive[index] : fallback;
        };
        std::string_view file = carfiles::kTrafficFileNames[i];
        CarModelParams params;
        params.BaseName = std::string(file.substr(0, file.rfind('.')));
        params.ShadowNodeName = "Shadow";
        params.Wheelbase = value(carfiles::kDriveWheelbase, 2.7) * 100.0;
        params.Track = value(carfiles::kDriveTrack, 1.6) * 100.0;
        params.WheelRadius = value(carfiles::kDriveWheelRadius, 0.34) * 100.0;
        // Traffic proportions are constants here; of the "carModels" members only "trafficStyles"
        // has an effect on these vehicles.
        params.BodyLength = params.Wheelbase * 1.62;
        params.BodyWidth = params.Track * 1.18;
        params.BodyHeight = 90;
        params.CabinHeight = 60;
        params.BodyColour = kTrafficColours[i];
        if (!styleAt(models, "trafficStyles", static_cast<int>(i), kTrafficStyles[i], params.Style, error)) return false;
        // Makes writeCarTextures write a plain body image in BodyColour in place of the paint
        // images.
        params.Paintable = false;
        if (!writeTrafficModel(params, modelDir, error) || !writeCarTextures(params, textureDir, error)) return false;
    }
    if (description.isMember("decals") && !writeDecalAtlases(description["decals"], textureDir, error)) return false;
    return writeCarReflectionTextures(textureDir, error);
}

} // namespace qxtools::cars
