// Generated car models: the scene files of one car in the four variants the race car loads
// (".bdae", "_NoMorph.bdae", "_HiRes.bdae", "_HiResNoMorph.bdae"), with the 42 named nodes the
// race car looks up, the level-of-detail and driver morphers, and the plain body, rim and
// reflection images their materials name. Shared by the content tool and the tests; the traffic
// models use the same writer. docs/car-models.md describes the models.
#pragma once

#include "race/CarModelNames.h"

#include <json/json.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::cars {

// The silhouette of a generated car: the proportions of its bonnet, glasshouse and tail.
enum class CarBodyStyle { Hatch, Saloon, Muscle, Coupe, Wedge, Bike, Van, Truck };
// "hatch", "saloon", "muscle", "coupe", "wedge", "bike", "van", "truck".
const char* carBodyStyleName(CarBodyStyle style);
bool carBodyStyleFromName(const std::string& name, CarBodyStyle& out);

// Sizes in units (100 units = 1 m); +z forward, y up, the origin on the ground under the middle.
struct CarModelParams {
    // The model's base name; also the prefix of its body and rim textures.
    std::string BaseName;
    double BodyLength = 440, BodyWidth = 190, BodyHeight = 70;
    double CabinHeight = 50;
    double Wheelbase = 270, Track = 160;
    double WheelRadius = 34, WheelWidth = 24;
    double RideHeight = 18;
    std::array<uint8_t, 3> BodyColour = {200, 30, 30};
    std::array<uint8_t, 3> RimColour = {190, 190, 195};
    CarBodyStyle Style = CarBodyStyle::Saloon;
    // Catalogue parameter 18: the morph variants carry the twelve driver poses.
    bool DriverPoses = false;
    // The shadow plane's node ("Shadow" in the traffic models).
    std::string ShadowNodeName = "ShadowPlane";
    // A race car: its body image is the paint build's base image, with its paint mask and the
    // low-detail pair (docs/car-paint.md); otherwise a plain body of BodyColour.
    bool Paintable = true;
};

enum class CarModelVariant { Morph, NoMorph, HiResMorph, HiResNoMorph };
constexpr int kCarModelVariantCount = 4;
inline constexpr CarModelVariant kCarModelVariants[kCarModelVariantCount] = {
    CarModelVariant::Morph, CarModelVariant::NoMorph, CarModelVariant::HiResMorph, CarModelVariant::HiResNoMorph};
// ".bdae", "_NoMorph.bdae", "_HiRes.bdae", "_HiResNoMorph.bdae".
const char* carModelSuffix(CarModelVariant variant);

// The named nodes of the race car's node table, by table index.
constexpr int kCarNodeCount = carmodel::kNodeCount;
inline constexpr const char* const* kCarNodeNames = carmodel::kNodeNames;
// Whether a variant carries node i (the non-high-resolution variants have no HiRes body and no
// high-resolution wheels and rims).
bool carModelHasNode(CarModelVariant variant, int node);

// The most triangles a car shows at each level of detail (BoxRes, LowRes, FullRes, HiRes): its
// body with the wheels, lamps, interior and driver that level shows; the HiRes level counts the
// high-resolution wheels of the menus.
inline constexpr unsigned kCarTriangleBudget[4] = {120, 700, 2600, 4800};

// The bytes of one variant's scene file; false with *error on a bad parameter.
bool buildCarModel(const CarModelParams& params, CarModelVariant variant, std::string& out, std::string* error);
// The four variants as <dir>/<BaseName><suffix>.
bool writeCarModels(const CarModelParams& params, const std::string& dir, std::string* error);
// The traffic vehicle's model: the no-morph variant as <dir>/<BaseName>_IPAD2.bdae.
bool writeTrafficModel(const CarModelParams& params, const std::string& dir, std::string* error);
// The body and rim images of the car (<BaseName>_Body.tga, <BaseName>_Rim.tga) into dir, and for
// a paintable car its paint mask and low-detail body and mask.
bool writeCarTextures(const CarModelParams& params, const std::string& dir, std::string* error);
// The reflection images the race car picks from (ground-type table, garage), into dir.
bool writeCarReflectionTextures(const std::string& dir, std::string* error);
// Their file names.
const std::vector<std::string>& carReflectionTextureNames();

} // namespace qxtools::cars
