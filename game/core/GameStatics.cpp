/*
 * Provides a millisecond clock and two random generators that work on a state passed in by the
 * caller, followed by constant tables. The clock's base and the generators' seed live in that
 * state, so separate states run independently. MakeFileClockState ties the two together by seeding
 * from the clock.
 */
#include "core/GameStatics.h"

#include <sys/time.h>

// The first call stores the current whole second as the base, so results count from the start of
// that second. A first call at 100.250 s gives 250, and one at 103.040 s gives 3040. The result
// turns negative after about 24.8 days, so compare times by their difference. It follows the
// system's wall clock and jumps when that is set.
int32_t GetTimeMs(FileClockState& state) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    const int32_t seconds = static_cast<int32_t>(tv.tv_sec);
    if (!state.baseSet) {
        state.base = seconds;
        state.baseSet = true;
    }
    // Wraps like the 32-bit arithmetic it stands for.
    const uint32_t ms = static_cast<uint32_t>(seconds - state.base) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
    return static_cast<int32_t>(ms);
}

uint32_t GetRandomInt(FileClockState& state) {
    // Unsigned overflow wraps and is part of the sequence. The upper 16 bits are returned, 0 to
    // 65535: seed 0 becomes 1196435762 and gives 18256.
    state.seed = state.seed * 389569705u + 1196435762u;
    return state.seed >> 16;
}

float GetRandomFloat(FileClockState& state, float low, float high) {
    // Uses other constants than GetRandomInt but advances the same seed, so a call to either
    // changes what both return next.
    state.seed = state.seed * 1664525u + 1013904223u;
    // The factor is 1/65535, which maps the 16-bit value onto low to high with both ends
    // reachable. From seed 0 the value is 15470, so a range of 10 to 20 gives about 12.36.
    return low + static_cast<float>(state.seed >> 16) * 1.5259022e-05f * (high - low);
}

FileClockState MakeFileClockState() {
    FileClockState state;
    state.seed = static_cast<uint32_t>(GetTimeMs(state));
    return state;
}

// Rows are told apart only by position, so inserting or moving one shifts the index of those after
// it.
const CameraPreset sCameraPresets[kCameraPresetCount] = {
    {70, 0, 0, 100, 50, 0, 0, 300, 0, 0, 1},
    {70, 0, 10, 102.5f, 10, 0, 0, 300, 0, 0, 1},
    {70, 0, 0, 160, -40, 0, 0, 300, 0, 0, 1},
    {60, 0, 0, 200, -480, 0, 130, 305, 1, 1, 1},
    {60, 0, 0, 200, -600, 0, 130, 305, 1, 1, 1},
    {40, 0, 0, 150, -440, 0, 20, 305, 0, 0, 1},
    {60, 0, 0, 90, 200, 0, 90, 2000, 1, 0, 0},
    {70, 0, 0, 1000, 0, 0, 140, 300, 0, 0, 1},
    {70, 0, 0, 2500, 0, 0, 140, 700, 0, 0, 1},
    {70, 0, 0, 4000, 0, 0, 140, 1000, 0, 0, 1},
    {45, -10, -125, 100, -400, 25, 75, 100, 0, 0, 1},
    {80, -15, -170, 70, -240, -70, 50, 310, 0, 0, 1},
    {30, -20, 80, 100, -450, 0, 0, 600, 0, 0, 1},
    {45, 0, -200, 100, 350, 500, 140, -440, 0, 0, 1},
    {45, 0, 50, 75, 450, -250, 125, -200, 0, 0, 1},
    {70, 0, 0, 100, 270, 0, 0, 0, 0, 0, 1},
    {85, 20, 150, 150, -270, 0, 0, -100, 0, 0, 1},
    {45, 10, -420, 300, 650, 0, 75, 150, 0, 0, 1},
    {45, -15, 75, 75, 400, 75, 125, -300, 0, 0, 1},
    {45, 0, 150, 75, 450, -250, 125, -200, 0, 0, 1},
    {45, 10, 150, 200, -500, 50, 100, 0, 0, 0, 1},
    {30, -10, -175, 75, 300, 1, 100, 50, 0, 0, 1},
    {45, -20, -175, 75, 300, 1, 100, 50, 0, 0, 1},
    {70, -5, 50, 75, 300, 1, 1, 1, 0, 0, 1},
    {70, -5, 175, 100, 275, 1, 1, 1, 0, 0, 1},
    {60, -5, 150, 100, -350, 1, 1, 1, 0, 0, 1},
    {60, -5, 1, 200, -350, 1, 1, 1, 0, 0, 1},
    {70, 0, 100, 250, -1000, 1, 1, 1, 0, 0, 1},
    {45, 0, 200, 40, -100, 50, 40, 100, 0, 0, 1},
    {45, 0, 200, 40, 0, 50, 40, 100, 0, 0, 1},
    {35, 15, 150, 50, 0, 0, 75, 250, 0, 0, 1},
    {35, 15, 150, 50, -100, 0, 75, 250, 0, 0, 1},
    {60, 0, 0, 200, -380, 0, 130, 305, 1, 1, 1},
};

const zorvik::core::vector3df sCameraVectors[kCameraVectorCount] = {
    {0, 0, 0},       {0, 0, 0},     {0, 0, 0},     {0, 10, -15},   {0, 10, -25},
    {0, 0, -10},     {0.3f, 0.3f, 0.25f}, {0.1f, 2.5f, 0}, {0.2f, 3.5f, 0}, {0.3f, 4, 0},
    {0.25f, 0, 0},   {0.5f, 0, 0},  {0.65f, 0, 0}, {9, 0, 6},
};

// Components here are fractions from 0 to 1, unlike the whole numbers up to 255 in the two tables
// below.
const zorvik::video::SColorf sCarColors[kCarColorCount] = {
    {0.9f, 0.75f, 0.4f, 1},  {1, 1, 1, 1},           {0.8f, 0.8f, 0.85f, 1},
    {0.4f, 0.25f, 0.1f, 1},  {0.27f, 0.47f, 0.12f, 1}, {1, 0.9f, 0.7f, 1},
    {0.455f, 0.313f, 1, 1}, {0.39f, 1, 0.47f, 1},    {0.125f, 0.47f, 1, 1},
};

const zorvik::video::SColor sFlareColors[kFlareColorCount] = {
    {153, 153, 204, 255}, {153, 153, 204, 255}, {204, 204, 255, 128}, {230, 128, 102, 26},
    {186, 128, 237, 209}, {153, 128, 204, 128}, {128, 128, 179, 128},
};

const zorvik::video::SColor sMarkerColors[kMarkerColorCount] = {{0, 100, 255, 255}, {200, 10, 10, 100}};

// The array size is fixed by the constant: too many names do not compile, while too few leave null
// pointers at the end.
const char* const kGameMessageTypeNames[kGameMessageTypeCount] = {
    "MsgCarControl",  "MsgCarInput",   "MsgCarState",         "MsgLoadRace",       "MsgLobbyReady",
    "MsgGetLobbyUserInfo", "MsgLobbyUserInfo", "MsgPauseGame", "MsgQuitToLobby", "MsgResumeGame",
    "MsgSkipTrackPreview", "MsgStartRace", "MsgSyncPing",      "MsgTotalTime",      "MsgSetNitroLevel",
    "MsgSetLap",
};
