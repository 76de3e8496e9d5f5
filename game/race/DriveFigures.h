// What a car's driving model does on a flat, straight road: the figures the menus show with a car
// (docs/car-files.md, "Statistics"). Measured by driving the race's own model, so a change to the
// model or to a car's drive data changes the figures with it.
#pragma once

#include "race/DriveData.h"

struct DriveFigures {
    // Highest speedometer reading (km/h) at full throttle, no nitro.
    float topSpeedKmh = 0.f;
    // Seconds from standstill to 100 km/h and to 60 mph on the speedometer; 0 when never reached.
    float zeroTo100Kmh = 0.f;
    float zeroTo60Mph = 0.f;
    // Highest speedometer reading (km/h) with the nitro held on from the top speed.
    float nitroSpeedKmh = 0.f;
    // The tyres' limit in a corner: the weaker axle's grip, g.
    float gripG = 0.f;
    // Peak engine power over the engine's speed range, hp.
    float powerHp = 0.f;
};

// Drives the data on a level road with the model's own gearbox and 11 ms steps; the same data
// gives the same figures bit for bit.
DriveFigures MeasureDriveFigures(const DriveData& data);
