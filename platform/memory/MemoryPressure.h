// Memory pressure on Linux: the memory the kernel still has for the program (MemAvailable of
// /proc/meminfo) and the stall its cgroup reports (memory.pressure of cgroup v2). Not here: the
// kernel's out-of-memory events and swap accounting.
#pragma once

#include <cstdint>
#include <string>

namespace platform::memory {

// The "MemTotal" and "MemAvailable" lines of /proc/meminfo, in kB; false when either is missing.
bool parseMeminfo(const std::string& text, uint64_t& totalKb, uint64_t& availableKb);
// The "some avg10=" figure of a memory.pressure file (percent of the last 10 s that tasks
// stalled on memory); false when there is none.
bool parsePressure(const std::string& text, double& someAvg10);

struct MemoryReading {
    bool meminfo = false;
    uint64_t totalKb = 0;
    uint64_t availableKb = 0;
    bool pressure = false;
    double someAvg10 = 0.0;
};

// Low memory: less available than 5% of the total or 128 MB, whichever is larger, or tasks
// stalled on memory 10% of the last 10 s or more.
bool isLowMemory(const MemoryReading& reading);

// Reads the files (the cgroup's own memory.pressure, found through /proc/self/cgroup).
MemoryReading readMemory();

// One warning per episode of low memory: the first poll that finds memory low warns, and the
// next warning waits until memory was not low at a poll in between. Reads at most once a second.
class MemoryPressureWatch {
public:
    // The reading of a poll (tests give their own; the default reads the files).
    using Reader = MemoryReading (*)();
    explicit MemoryPressureWatch(Reader reader = readMemory) : m_reader(reader) {}
    bool poll(uint64_t nowMs);

    static constexpr uint64_t kIntervalMs = 1000;

private:
    Reader m_reader;
    bool m_low = false;
    bool m_polled = false;
    uint64_t m_lastMs = 0;
};

} // namespace platform::memory
