/*
 * Serves the process-wide clock readings from one atomically swappable source pointer and falls
 * back to the system clocks while that pointer is null.
 */
#include "platform/clock/Clock.h"

#include <ctime>

namespace platform::clock {

namespace {

std::atomic<TimeSource*> g_source{nullptr};

TimeSource& Current() {
    static SystemTimeSource system;
    // The acquire load pairs with the exchange in SetTimeSource, so a thread that sees a new
    // source also sees what was written to it before it was installed.
    TimeSource* source = g_source.load(std::memory_order_acquire);
    return source ? *source : system;
}

}  // namespace

uint64_t SystemTimeSource::monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int64_t SystemTimeSource::wallMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

uint64_t MonotonicMs() { return Current().monotonicMs(); }

int64_t WallMicroseconds() { return Current().wallMicroseconds(); }

TimeSource* SetTimeSource(TimeSource* source) {
    return g_source.exchange(source, std::memory_order_acq_rel);
}

}  // namespace platform::clock
