// The frame loop's store watchdog: clears the store after an error, after delivery, and when a
// request or payment hangs for three minutes of counted frame time.
#pragma once

#include <cstdint>

struct StoreWatchdog {
    static constexpr int32_t kTimeoutMs = 180001;
    // Frames longer than this (a pause, a load) are not counted.
    static constexpr int32_t kLongestFrameMs = 3000;

    int32_t timerMs = 0;
    int32_t lastState = 0;

    // One frame of dtMs with the game in state stateId.
    void Step(int32_t dtMs, int32_t stateId);
};
