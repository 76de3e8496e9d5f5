/*
 * Joins seconds and nanoseconds: 2 s and 500000000 ns give 2.5.
 */
#include "ZudClock.h"

#include <time.h>

namespace zud {

double ClockSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace zud
