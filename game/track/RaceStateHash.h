// A digest of the race world's state after a frame: every race car's position, velocity, angles,
// lap, race position, crash and nitro state, and every traffic car's activity, line, position,
// velocity and crash state. Two runs of a race with the same seeds and steps give the same digests
// frame by frame; a headless run can write them out for comparison (one per line, hexadecimal).
#pragma once

#include <cstdint>
#include <string>

class TrackScene;

// FNV-1a, 64 bits, over the state in a fixed order; floats by their bit patterns.
uint64_t ComputeRaceStateHash(const TrackScene& scene);
// "%016llx", the form the digests are written and compared in.
std::string FormatRaceStateHash(uint64_t hash);
