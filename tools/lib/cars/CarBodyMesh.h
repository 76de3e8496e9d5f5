// The shapes of the generated cars: the body of each level of detail lofted from cross-sections
// along the car (wheel arches cut into its sides, a glasshouse of windows on it), the tyres and
// the spoked rims, and where the lamps sit on the body's nose and tail. docs/car-models.md.
#pragma once

#include "cars/CarModelWriter.h"
#include "track/TrackMeshes.h"

namespace qxtools::cars {

// Where the body texture's areas lie (u, v in 0..1): the left side, the right side, the top
// (bonnet, roof and boot) and the glass patch in the unpainted border.
namespace bodyuv {
constexpr double kBorder = 0.03;
constexpr double kSideTop = kBorder, kSideBottom = 0.57;
constexpr double kTopFirst = 0.60, kTopLast = 1.0 - kBorder;
constexpr double kGlassU = 0.985, kGlassV = 0.5;
} // namespace bodyuv

// The lamps' places on the body of a level (model units).
struct CarLampPlaces {
    double frontZ = 0, backZ = 0;
    double headY = 0, headX = 0, headHalfWidth = 0, headHalfHeight = 0;
    double tailY = 0, tailX = 0, tailHalfWidth = 0, tailHalfHeight = 0;
};

// The glasshouse's reach along the car, the lowest belt under it and the roof's height, for the
// interior and the driver inside.
struct CarCabinPlaces {
    double backZ = 0, frontZ = 0, beltY = 0, roofY = 0;
};
CarCabinPlaces carCabinPlaces(const CarModelParams& p);

// The body of a level of detail (0 BoxRes to 3 HiRes); squash 0 pushes the front in, 1 the
// back (the morph targets; the same vertices as the plain body), -1 neither. The first material
// is always "Body_Refl".
track::MeshBuilder carBodyMesh(const CarModelParams& p, int level, int squash);
CarLampPlaces carLampPlaces(const CarModelParams& p);
// A tyre round the origin, its axle along x: tread, shoulders and side walls down to the rim.
track::MeshBuilder carTyreMesh(const CarModelParams& p, int segments);
// A rim: the dished wheel face on both sides with the spoked rim image, centred on the origin.
track::MeshBuilder carRimMesh(const CarModelParams& p, int segments);

} // namespace qxtools::cars
