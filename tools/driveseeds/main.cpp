// Writes the seed corpus of the driving-model fuzz target: the car and traffic files of the
// sample car description (one per handling preset), and cars whose drive or torque part is damaged
// (cut short, not finite, zero mass, radius or ratio, too many gears, no torque).
// Usage: driveseeds <Cars.json> <dir>
#include "CarPackWriter.h"
#include "ContentFolder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

using namespace qxtools;
using namespace carfiles;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: driveseeds <Cars.json> <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    CarCatalogue catalogue;
    std::string error;
    if (!expandCarsDescription(argv[1], catalogue, &error)) {
        std::fprintf(stderr, "driveseeds: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    auto put = [&](const std::string& name, const std::string& bytes) {
        ok &= writeWholeFile((dir / name).string(), bytes, &error);
    };
    // One car of each distinct drive layout and gear count, and the first traffic vehicle.
    std::set<std::pair<float, float>> seen;
    for (size_t i = 0; i < catalogue.cars.size(); ++i) {
        const CarFileContents& car = catalogue.cars[i];
        if (!seen.insert({car.drive[kDriveLayout], car.drive[kDriveMass]}).second) continue;
        put("car" + std::to_string(i) + ".car", buildCarFile(car));
    }
    const CarFileContents& vehicle = catalogue.traffic.front();
    put("traffic0.traffic", buildTrafficFile(vehicle.drive, vehicle.torque));

    const CarFileContents base = catalogue.cars.front();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int index;
        float value;
    } damaged[] = {
        {"nan_mass", kDriveMass, nan},        {"zero_mass", kDriveMass, 0.f},
        {"zero_radius", kDriveWheelRadius, 0.f}, {"zero_ratio", kDriveGearRatios + 1, 0.f},
        {"nine_gears", kDriveGearCount, 9.f}, {"inf_top", kDriveTopSpeed, std::numeric_limits<float>::infinity()},
        {"huge_brake", kDriveBrake, 1e30f},   {"negative_drag", kDriveDrag, -5.f},
    };
    for (const auto& d : damaged) {
        CarFileContents car = base;
        car.drive[static_cast<size_t>(d.index)] = d.value;
        put(std::string(d.name) + ".car", buildCarFile(car));
    }
    {
        CarFileContents car = base;
        car.drive.resize(100);
        put("short_drive.car", buildCarFile(car));
        car = base;
        car.torque.clear();
        put("no_torque.car", buildCarFile(car));
        car = base;
        car.torque.assign(1, nan);
        put("nan_torque.car", buildCarFile(car));
    }
    if (!ok) {
        std::fprintf(stderr, "driveseeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
