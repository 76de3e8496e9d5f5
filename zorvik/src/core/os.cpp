/*
 * Holds the process-wide logger, clock and random generator. Log calls forward to the installed
 * logger and do nothing without one. Virtual time is a stored base plus the real time between the
 * last rebase and the last tick, scaled by the speed, so while running it advances only when
 * tick() is called. Whatever changes the speed or stops the clock first folds the elapsed part
 * into the base.
 */
#include "os.h"
#include "ILogger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace zorvik::os {

namespace {
ILogger* g_logger = nullptr;

// Timer state, process-wide.
s32 g_stopCounter = 0;
u32 g_virtualTime = 0;
u32 g_lastTick = 0;
u32 g_rebaseTime = 0;
f32 g_speed = 1.0f;
u32 g_tickCount = 0;

s32 g_seed = Random::kInitialSeed;

timespec monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}
} // namespace

void Log::write(const char* text, s32 level) {
    if (g_logger) g_logger->log(text, level);
}

void Log::write(const char* text, const char* hint, s32 level) {
    if (g_logger) g_logger->log(text, hint, level);
}

void Log::writef(s32 level, const char* format, ...) {
    if (!g_logger) return;
    va_list args;
    va_start(args, format);
    g_logger->logFormatted(level, format, args);
    va_end(args);
}

void Log::setLevel(s32 level) {
    if (g_logger) g_logger->setLogLevel(level);
}

s32 Log::getLevel() { return g_logger ? g_logger->getLogLevel() : ELL_NONE; }

// Only the pointer is stored: reset it before the logger is destroyed.
void Log::setLogger(ILogger* logger) { g_logger = logger; }
ILogger* Log::getLogger() { return g_logger; }

void debugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
}

// Durations must not jump with the wall clock, so the engine clock is monotonic.
// Set by tests only.
static u32 (*g_realTimeSource)() = nullptr;

u32 Timer::getRealTime() {
    if (g_realTimeSource) return g_realTimeSource();
    const timespec ts = monotonicNow();
    // The millisecond count wraps after about 49.7 days. Differences of two readings stay right
    // across a wrap because the subtraction is unsigned.
    return static_cast<u32>(static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u);
}

s64 Timer::getRealTimeMicros() {
    const timespec ts = monotonicNow();
    return static_cast<s64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

u32 Timer::getMonotonicTime() { return getRealTime(); }

void Timer::startRealBase() {
    g_lastTick = getRealTime();
    g_rebaseTime = g_lastTick;
}

u32 Timer::getTime() {
    if (g_stopCounter != 0) return g_virtualTime;
    // With a base of 1000, 500 ms between rebase and last tick and a speed of 2, the result is
    // 2000.
    const u32 elapsed = g_lastTick - g_rebaseTime;
    return g_virtualTime + static_cast<u32>(static_cast<f32>(elapsed) * g_speed);
}

void Timer::setVirtualTime(u32 time) {
    g_rebaseTime = g_lastTick = getRealTime();
    g_virtualTime = time;
}

void Timer::pauseVirtual() {
    // Only the outermost pause stores the time, and before the counter moves, since getTime()
    // returns the stored value from then on.
    if (g_stopCounter == 0) g_virtualTime = getTime();
    --g_stopCounter;
}

// The counter is negative while paused, so two pauses need two resumes. Each call must match an
// earlier pause, because any non-zero counter stops the clock. Rebasing leaves out the paused
// time.
void Timer::resumeVirtual() {
    ++g_stopCounter;
    if (g_stopCounter == 0) g_rebaseTime = g_lastTick = getRealTime();
}

bool Timer::isVirtualPaused() { return g_stopCounter != 0; }

void Timer::setVirtualSpeed(f32 factor) {
    // Taken at the old speed, so the change does not rescale time already passed.
    g_virtualTime = getTime();
    g_rebaseTime = g_lastTick = getRealTime();
    g_speed = factor < 0.f ? 0.f : factor;
}

f32 Timer::getVirtualSpeed() { return g_speed; }

u32 Timer::tick() {
    g_lastTick = getRealTime();
    return ++g_tickCount;
}

u32 Timer::getTickCount() { return g_tickCount; }

void Timer::setRealTimeSourceForTesting(u32 (*source)()) { g_realTimeSource = source; }

void Timer::resetForTesting() {
    g_stopCounter = 0;
    g_virtualTime = 0;
    g_speed = 1.0f;
    g_tickCount = 0;
    startRealBase();
}

// Park-Miller minimal standard variant, evaluated without overflow (Schrage).
s32 Random::next() {
    // From seed 1 the values are 40692, then 1655838864. The next difference is -44073136, which
    // the correction lifts to 2103410263. Keep the seed between 1 and 2147483398: 0 would repeat
    // forever.
    s32 seed = 40692 * (g_seed % 52774) - 3791 * (g_seed / 52774);
    if (seed < 0) seed += 2147483399;
    g_seed = seed;
    return seed;
}

void Random::setSeed(s32 seed) { g_seed = seed; }
s32 Random::getSeed() { return g_seed; }

} // namespace zorvik::os
