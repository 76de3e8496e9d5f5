/*
 * Serves each clock from an installed function when one is set and from CLOCK_MONOTONIC otherwise;
 * the function-local statics are built on first use, so a setter called during static
 * initialisation works.
 */
#include "EffectClocks.h"

#include <ctime>

namespace {

std::function<uint64_t()>& frameSource() {
    static std::function<uint64_t()> source;
    return source;
}

std::function<int32_t()>& gameSource() {
    static std::function<int32_t()> source;
    return source;
}

uint64_t monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

} // namespace

uint64_t FrameClockMicros() { return frameSource() ? frameSource()() : monotonicMicros(); }

int32_t GameClockMs() {
    if (gameSource()) return gameSource()();
    // Fixed by the first call that finds no installed source, so that call returns about 0.
    static const uint64_t base = monotonicMicros();
    return static_cast<int32_t>(static_cast<uint32_t>((monotonicMicros() - base) / 1000u));
}

void SetFrameClockSource(std::function<uint64_t()> source) { frameSource() = std::move(source); }
void SetGameClockSource(std::function<int32_t()> source) { gameSource() = std::move(source); }
