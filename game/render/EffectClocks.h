// The two clocks of the post effects: the microsecond frame clock (frame deltas) and the game's
// millisecond clock (the pause flash). Both read CLOCK_MONOTONIC, so a step of the time of day
// neither stalls nor skips anything; tests install their own readings.
#pragma once

#include <cstdint>
#include <functional>

// Microseconds of the monotonic clock (or of the installed reading).
uint64_t FrameClockMicros();
// Milliseconds since the clock's first reading in the process, wrapping at 32 bits (or the
// installed reading).
int32_t GameClockMs();

// An empty function restores the monotonic clock.
void SetFrameClockSource(std::function<uint64_t()> source);
void SetGameClockSource(std::function<int32_t()> source);
