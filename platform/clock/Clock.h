// The process's clocks: a monotonic millisecond count for every elapsed-time check, and the time
// of day for the calendar readings. Both come from one replaceable source: the system's by default
// (CLOCK_MONOTONIC and CLOCK_REALTIME), a manual one in tests, which jumps time at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::clock {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Milliseconds from an arbitrary start; never goes back.
    virtual uint64_t monotonicMs() = 0;
    // Microseconds since the epoch (the time of day).
    virtual int64_t wallMicroseconds() = 0;
};

// The system's clocks.
class SystemTimeSource : public TimeSource {
public:
    uint64_t monotonicMs() override;
    int64_t wallMicroseconds() override;
};

// A clock moved by hand; safe to read and move from several threads.
class ManualTimeSource : public TimeSource {
public:
    explicit ManualTimeSource(uint64_t monotonicStartMs = 0, int64_t wallStartUs = 0)
        : m_monotonicMs(monotonicStartMs), m_wallUs(wallStartUs) {}
    uint64_t monotonicMs() override { return m_monotonicMs.load(std::memory_order_relaxed); }
    int64_t wallMicroseconds() override { return m_wallUs.load(std::memory_order_relaxed); }
    // Moves both clocks forward.
    void advanceMs(uint64_t ms) {
        m_monotonicMs.fetch_add(ms, std::memory_order_relaxed);
        m_wallUs.fetch_add(static_cast<int64_t>(ms) * 1000, std::memory_order_relaxed);
    }
    // Sets the time of day alone (a step of the wall clock); the monotonic count is untouched.
    void setWallMicroseconds(int64_t us) { m_wallUs.store(us, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_monotonicMs;
    std::atomic<int64_t> m_wallUs;
};

// Readings of the current source.
uint64_t MonotonicMs();
int64_t WallMicroseconds();
// Milliseconds passed since an earlier MonotonicMs() reading.
inline uint64_t ElapsedMsSince(uint64_t startMs) {
    uint64_t now = MonotonicMs();
    return now >= startMs ? now - startMs : 0;
}

// Installs a source (not owned; null restores the system's) and returns the previous one
// (null when it was the system's).
TimeSource* SetTimeSource(TimeSource* source);

// Installs a source for the lifetime of the object, then puts the previous one back.
class ScopedTimeSource {
public:
    explicit ScopedTimeSource(TimeSource* source) : m_previous(SetTimeSource(source)) {}
    ~ScopedTimeSource() { SetTimeSource(m_previous); }
    ScopedTimeSource(const ScopedTimeSource&) = delete;
    ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

private:
    TimeSource* m_previous;
};

}  // namespace platform::clock
