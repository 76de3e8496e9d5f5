// Process-wide log front end, engine clock and random generator.
#pragma once

#include "zorvikTypes.h"

namespace zorvik {
class ILogger;
}

namespace zorvik::os {

class Log {
public:
    static void write(const char* text, s32 level);
    static void write(const char* text, const char* hint, s32 level);
    static void writef(s32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void setLevel(s32 level);
    // 4 when no logger is installed.
    static s32 getLevel();

    // The installed logger (not owned here; the device holds a reference).
    static void setLogger(ILogger* logger);
    static ILogger* getLogger();
};

// Formats to standard output and ends the line.
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

class Timer {
public:
    // Milliseconds from the wall clock, wrapping at 32 bits.
    static u32 getRealTime();
    static s64 getRealTimeMicros();
    // Milliseconds from a monotonic clock, for measuring durations.
    static u32 getMonotonicTime();

    static void startRealBase();
    static u32 getTime();
    static void setVirtualTime(u32 time);
    static void pauseVirtual();
    static void resumeVirtual();
    static bool isVirtualPaused();
    static void setVirtualSpeed(f32 factor);
    static f32 getVirtualSpeed();
    static u32 tick();
    static u32 getTickCount();

    // Puts the timer back to its program-start state (tests).
    static void resetForTesting();
    // Tests drive the wall clock through a source of their own; null returns to the real clock.
    static void setRealTimeSourceForTesting(u32 (*source)());
};

class Random {
public:
    // Advances the seed and returns it, in 1 ... 2147483398.
    static s32 next();
    static void setSeed(s32 seed);
    static s32 getSeed();
    static constexpr s32 kInitialSeed = 252645135;
};

} // namespace zorvik::os
