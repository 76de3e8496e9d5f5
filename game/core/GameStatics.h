// Constants, tables and small utilities that the game's sources share: the half vector, the
// millisecond clock and random draws (one clock base and seed per including source file), the
// camera presets and vectors, the colour tables and the multiplayer message type names.
#pragma once

#include "vector3d.h"
#include "video/SColor.h"

#include <cstdint>

// The clock base and random seed of one source file.
struct FileClockState {
    int32_t base = 0;
    bool baseSet = false;
    uint32_t seed = 0;
};

// Milliseconds since the wall-clock second of this state's first call: (s - base) * 1000 + us / 1000.
int32_t GetTimeMs(FileClockState& state);
// seed = seed * 389569705 + 1196435762; seed >> 16 (0 to 65535).
uint32_t GetRandomInt(FileClockState& state);
// seed = seed * 1664525 + 1013904223; low + (seed >> 16) / 65535 * (high - low).
float GetRandomFloat(FileClockState& state, float low, float high);
// A fresh state: the first clock call sets the base and its value becomes the seed.
FileClockState MakeFileClockState();

// Each including file owns its clock and its random sequence.
static FileClockState sFileClock = MakeFileClockState();
static inline int32_t GetTimeMs() { return GetTimeMs(sFileClock); }
static inline uint32_t GetRandomInt() { return GetRandomInt(sFileClock); }
static inline float GetRandomFloat(float low, float high) { return GetRandomFloat(sFileClock, low, high); }

inline const zorvik::core::vector3df kHalfVector(0.5f, 0.5f, 0.5f);

struct CameraPreset {
    float fov;   // degrees
    float roll;  // degrees
    float posX, posY, posZ;
    float targetX, targetY, targetZ;
    uint8_t flagA, flagB, flagC;
};

constexpr int kCameraPresetCount = 33;
extern const CameraPreset sCameraPresets[kCameraPresetCount];

constexpr int kCameraVectorCount = 14;
extern const zorvik::core::vector3df sCameraVectors[kCameraVectorCount];

constexpr int kCarColorCount = 9;
extern const zorvik::video::SColorf sCarColors[kCarColorCount];
constexpr int kFlareColorCount = 7;
extern const zorvik::video::SColor sFlareColors[kFlareColorCount];
constexpr int kMarkerColorCount = 2;
extern const zorvik::video::SColor sMarkerColors[kMarkerColorCount];

// The multiplayer message types in registration order: the index is the type id.
constexpr int kGameMessageTypeCount = 16;
extern const char* const kGameMessageTypeNames[kGameMessageTypeCount];
